#pragma once
// OvDefBasicParticleNode ('OPPB'): the definition of the Basic particle type,
// moving particles drawn as textured quads. On top of the Static definition it
// holds the rotation, acceleration and affector-strength ranges, which affector
// lists act on the particles and their global group, and the scale growth per
// second. The 2D, single-material, death-trigger, lit, orientated, refraction
// and tracer definitions derive from it.
//
// Ownership: a counted definition listed by the particle manager (material as
// the Static definition's). Thread: main thread. Errors: nothing is reported.
#include <cstdint>

#include "core/OvVector3.h"
#include "fx/OvDefStaticParticleNode.h"

class OvDefBasicParticleNode : public OvDefStaticParticleNode
{
    OV_DECLARE_NODE_CLASS(OvDefBasicParticleNode)

public:
    // Icon and the thirteen attributes of this type.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A Basic instance attached to its emitter; one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    // --- Fields, in order -------------------------------------------------------------
    float ZRotMin = 0.0f;              // turns per second (speed) and radians (start)
    float ZrotMax = 0.0f;
    float AccMin = 0.0f;               // relative rate per second
    float AccMax = 0.0f;
    uint32_t UseGlobalParticleColls = 1;
    uint32_t UseGlobalParticleAffectors = 1;
    uint32_t UseLocalParticleColls = 1;
    uint32_t UseLocalParticleAffectors = 1;
    OvVector3 AddScalePerSecond;
    uint32_t GlobalAffectorGroupId = 0;    // read as signed
    float AffectorForceMultiplierMin = 1.0f;
    float AffectorForceMultiplierMax = 1.0f;
    uint32_t m_bDyingMotion = 1;       // dying particles move and meet affectors; no attribute
    uint32_t RotateWithVelocity = 0;
};
