#pragma once
// The fixed-buffer style ('OVPF'/'OVPf'): a standard style whose particles live
// in a fixed-buffer container, a ring of 500 rows per pool that new particles
// overwrite oldest first and that is drawn newest first as camera-facing quads.
// It adds no attributes; the instance reports its container class's registry
// row and splits its spawning at the end of the ring.
//
// Ownership, thread and errors: as the standard style's definition and instance.
#include <cstdint>

#include "fx/vparticle/OvDefVParticleStyleStandard.h"
#include "fx/vparticle/OvSgVParticleStyleStandard.h"

class OvSgVParticleStyleFixedBuffer : public OvSgVParticleStyleStandard
{
    OV_DECLARE_NODE_CLASS(OvSgVParticleStyleFixedBuffer)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int32_t GetTypeIndex() const override;
    // The standard spawning, split at the end of the ring.
    void Spawn(uint32_t uiCount, OvSgVParticleEmitterNode* pEmitter, float fTimeStep) override;

    // For a style on a ring pool with cursor c and size N: when n + c passes N,
    // N - c particles through the standard spawning, then the rest; else n at once.
    static void SpawnIntoRing(OvSgVParticleStyleStandard& rStyle, uint32_t uiCount, OvSgVParticleEmitterNode* pEmitter,
                              float fTimeStep);
};

class OvDefVParticleStyleFixedBuffer : public OvDefVParticleStyleStandard
{
    OV_DECLARE_NODE_CLASS(OvDefVParticleStyleFixedBuffer)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};
