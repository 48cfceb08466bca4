#pragma once
// OvDefParticleEmitterExtendedNode ('OPEX'): the definition of an extended
// emitter, which spawns in cycles of EmitterLifetime seconds separated by
// pauses of SpawnDelay seconds; over a cycle the spawn rate and the launch
// speed follow one of the five curves of the particle strategies. Placement is
// the generic emitter's.
//
// Ownership: a counted definition listed by the particle manager.
// Thread: main thread. Errors: nothing is reported; an instance made with no
// particle system above it is not handed to the caller.
#include "fx/classic/OvDefParticleEmitterNode.h"

class OvDefParticleEmitterExtendedNode : public OvDefParticleEmitterNode
{
    OV_DECLARE_NODE_CLASS(OvDefParticleEmitterExtendedNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The extended instance with one reference, or null without a system above it.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    uint32_t SpawnVelocityStrategy = 0;   // curve of the speed factor (0 to 4)
    uint32_t SpawnRateStrategy = 0;       // curve of the rate (0 to 4)
    float EmitterLifetime = 0.0f;         // seconds per cycle
};
