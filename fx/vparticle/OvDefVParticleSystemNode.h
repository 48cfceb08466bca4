#pragma once
// OvDefVParticleSystemNode ('OVPS'): the definition of a V-particle system, the
// transform node below which emitters, styles and forces are placed. It holds
// what every container of the system shares: the particle budget and the
// reservation (not attributes: they come only from definition images), the
// simulation space and the batches' lighting, bloom, glow, accumulation and
// display-list switches.
//
// Ownership: a counted definition listed by the V-particle manager.
// Thread: main thread. Errors: nothing is reported.
#include <cstdint>

#include "core/OvDefTransformNode.h"

inline constexpr uint32_t OV_VPARTICLE_SYSTEM_MAX_PARTICLES = 2048;
// "RenderListOverride" choices: "No Override (-1)", then the 35 display lists.
inline constexpr uint32_t OV_VPARTICLE_RENDER_LIST_CHOICES = 36;
inline constexpr const char* OV_VPARTICLE_NO_OVERRIDE = "No Override (-1)";

class OvDefVParticleSystemNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefVParticleSystemNode)

public:
    // Icons, then "SystemSpace", "LitParticles", "PLSLitParticles",
    // "BloomParticles", "GlowParticles", "AccumulateParticles" (check boxes) and
    // "RenderListOverride" (a choice list).
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A system below pParent with one empty container row per registered
    // container class, placed by InitInstance; one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    // --- Fields, in order --------------------------------------------------------------
    uint32_t m_uiMaxParticles = OV_VPARTICLE_SYSTEM_MAX_PARTICLES;   // all containers together
    uint32_t m_uiParticleReservation = 0;   // rows reserved at reset, shared evenly by the containers
    uint32_t SystemSpace = 0;          // particles in the system's space, batches follow its transform
    uint32_t LitParticles = 0;
    uint32_t PLSLitParticles = 0;      // 0: the batches skip PLS lighting
    uint32_t AccumulateParticles = 0;
    uint32_t GlowParticles = 0;
    uint32_t BloomParticles = 0;
    int32_t RenderListOverride = 0;    // display list + 1; 0: the batches' own list
};
