#pragma once
// The 3D style ('OVPT'/'OVPt') and the fixed-buffer 3D style ('OVPQ'/'OVPq'):
// standard styles whose particles live in a 3D container (oriented quads from
// three axes the emitter writes) or in a fixed-buffer 3D container (the same
// quads in a 500-row ring). They add no attributes; each instance reports its
// container class's registry row, and the fixed-buffer 3D instance splits its
// spawning at the end of the ring.
//
// Ownership, thread and errors: as the standard style's definition and instance.
#include <cstdint>

#include "fx/vparticle/OvDefVParticleStyleStandard.h"
#include "fx/vparticle/OvSgVParticleStyleStandard.h"

class OvSgVParticleStyle3D : public OvSgVParticleStyleStandard
{
    OV_DECLARE_NODE_CLASS(OvSgVParticleStyle3D)

public:
    // Only the icons of its own record.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int32_t GetTypeIndex() const override;
};

class OvDefVParticleStyle3D : public OvDefVParticleStyleStandard
{
    OV_DECLARE_NODE_CLASS(OvDefVParticleStyle3D)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A 3D style instance below pParent, one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgVParticleStyleFixedBuffer3D : public OvSgVParticleStyleStandard
{
    OV_DECLARE_NODE_CLASS(OvSgVParticleStyleFixedBuffer3D)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int32_t GetTypeIndex() const override;
    // The standard spawning, split at the end of the ring.
    void Spawn(uint32_t uiCount, OvSgVParticleEmitterNode* pEmitter, float fTimeStep) override;
};

class OvDefVParticleStyleFixedBuffer3D : public OvDefVParticleStyleStandard
{
    OV_DECLARE_NODE_CLASS(OvDefVParticleStyleFixedBuffer3D)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};
