#pragma once
// OvDefParticleSystemNode ('OPSD'): the definition of a classic particle system,
// the transform node below which emitters, particle types and local affectors
// are placed. Its instance (OvSgParticleSystemNode) gets one pool per registered
// particle type, in pool-prototype order.
//
// Ownership: a counted definition listed by the particle manager.
// Thread: main thread. Errors: nothing is reported.
#include <cstdint>

#include "core/OvDefTransformNode.h"

inline constexpr int32_t OV_PARTICLE_POOL_SIZE_HINT = 2048;

class OvDefParticleSystemNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefParticleSystemNode)

public:
    // Icon, "SystemSpace" and the "Particle System Menu".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A new system placed by InitInstance with one pool per prototype, each made
    // with the size hint and grow step 16 and owned by the system; one reference
    // for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    int32_t m_iPoolSizeHint = OV_PARTICLE_POOL_SIZE_HINT;   // passed to every prototype; not an attribute
    uint32_t SystemSpace = 0;   // particle positions are relative to the system
};
