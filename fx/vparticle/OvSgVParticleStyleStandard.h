#pragma once
// OvSgVParticleStyleStandard ('OVPd'): the standard style's instance. After
// creation and after every reset its first update traversal leaves its pool and
// joins again (a changed material or system takes effect); its particles live in
// the standard container (type index of OvVParticleTypeContainerStandard).
// Spawning allocates rows in its pool, lets the emitter place them and writes
// their life, scale, acceleration, colours and tiles from the definition, with
// random values from the V-particle manager's shared tables.
//
// Ownership, thread and errors: as OvSgVParticleStyleBase.
#include <cstdint>

#include "core/OvVector4.h"
#include "fx/vparticle/OvSgVParticleStyleBase.h"

class OvSgVParticleStyleStandard : public OvSgVParticleStyleBase
{
    OV_DECLARE_NODE_CLASS(OvSgVParticleStyleStandard)

public:
    // The base's "LifeMul", then "ScaleMul" and "ColourMul".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Leaves ActiveDebugRender as it is.
    void DebugRender() override {}
    // LeavePool, then JoinPool.
    void PostResetUpdate() override;
    int32_t QueryStyleWord() const override { return 0; }
    int32_t GetTypeIndex() const override;
    // The definition's "ReferenceMaterial", else the manager's default 2D material.
    OvDefMaterialNode* GetMaterial() const override;
    // Up to uiCount new particles in the pool, no more than the container's
    // limit; nothing without a container, with "LifeMul" 0 or both lives 0.
    void Spawn(uint32_t uiCount, OvSgVParticleEmitterNode* pEmitter, float fTimeStep) override;

    // --- Attributes, in order -------------------------------------------------------------
    float ScaleMul = 1.0f;
    OvVector4 ColourMul{1.0f, 1.0f, 1.0f, 1.0f};
};
