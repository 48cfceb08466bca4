#pragma once
// OvDefVParticleSystemNode ('OVPS'): the definition of a V-particle system, the
// transform node below which emitters, styles and forces are placed.
// STAND-IN until the system node is built: it carries the particle limit and
// the reserve count of a new definition, the render switches the containers
// read (plain fields, not yet declared as attributes) and makes instances whose
// container rows match the registry.
//
// Ownership: a counted definition listed by the V-particle manager.
// Thread: main thread. Errors: nothing is reported.
#include <cstdint>

#include "core/OvDefTransformNode.h"

inline constexpr uint32_t OV_VPARTICLE_SYSTEM_MAX_PARTICLES = 2048;

class OvDefVParticleSystemNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefVParticleSystemNode)

public:
    // A system below pParent with one container row per registered container
    // class, placed by InitInstance; one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    uint32_t m_uiMaxParticles = OV_VPARTICLE_SYSTEM_MAX_PARTICLES;   // all containers together
    uint32_t m_uiReserveCount = 0;                                    // rows reserved at reset
    uint32_t SystemSpace = 0;          // particles in the system's space, batches follow its transform
    int32_t RenderListOverride = 0;    // display list + 1; 0: the default list
    uint32_t LitParticles = 0;
    uint32_t PLSLitParticles = 0;
    uint32_t BloomParticles = 0;
    uint32_t GlowParticles = 0;
    uint32_t AccumulateParticles = 0;
};
