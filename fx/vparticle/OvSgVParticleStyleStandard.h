#pragma once
// OvSgVParticleStyleStandard ('OVPd'): the standard style's instance. After
// creation and after every reset its first update traversal leaves its pool and
// joins again (a changed material or system takes effect); its particles live in
// the standard container (type index of OvVParticleTypeContainerStandard).
// Its spawning is still to come.
//
// Ownership, thread and errors: as OvSgVParticleStyleBase.
#include <cstdint>

#include "fx/vparticle/OvSgVParticleStyleBase.h"

class OvSgVParticleStyleStandard : public OvSgVParticleStyleBase
{
    OV_DECLARE_NODE_CLASS(OvSgVParticleStyleStandard)

public:
    // LeavePool, then JoinPool.
    void PostResetUpdate() override;
    int32_t QueryStyleWord() const override { return 0; }
    int32_t GetTypeIndex() const override;
    // STAND-IN until the standard style's attributes are built: the manager's
    // default 2D material (the definition's "ReferenceMaterial" will come first).
    OvDefMaterialNode* GetMaterial() const override;
};
