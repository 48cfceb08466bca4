#pragma once
// OvSgParticleEmitterExtendedNode ('OPEx'): an extended emitter in the scene. Its
// Update replaces the generic timing: the emitter's age runs through a cycle,
// the current rate (S x P x G x the rate curve) and speed factor (the speed
// curve) follow it, and a cycle's end starts the pause before the next one;
// bursts count cycles against NumSpawnings. It ignores the manager's
// m_uiDisableParticles and never works out an emitter velocity.
//
// Ownership and thread: as the generic emitter. Errors: none reported.
#include "fx/classic/OvSgParticleEmitterNode.h"

class OvSgParticleEmitterExtendedNode : public OvSgParticleEmitterNode
{
    OV_DECLARE_NODE_CLASS(OvSgParticleEmitterExtendedNode)

public:
    // The three "Internal..." state attributes (not saved).
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The transform reset, both timers 0, the generic reset steps with a
    // definition, then age, rate and speed factor 0. Returns 1.
    int Reset(OvMessage* pMessage) override;
    // The cycle (see the .cpp).
    void Update() override;
    // The generic trigger and a new cycle at age 0. Returns 1.
    int Trigger(OvMessage* pMessage) override;
    // The generic launch, the velocity then scaled by the current speed factor.
    void InitParticleMotion(OvSgBasicParticle* pParticle) override;

    float InternalCurrentSpawnVelocity = 0.0f;   // speed factor
    float InternalCurrentSpawnRate = 0.0f;       // particles per second
    float InternalEmitterAge = 0.0f;             // seconds into the cycle
};

// The factor of curve uiStrategy (0 to 4) at t; false for other values.
bool OvEmitterCurve(uint32_t uiStrategy, float t, float& rfFactor);
