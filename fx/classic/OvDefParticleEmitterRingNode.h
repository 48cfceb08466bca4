#pragma once
// OvDefParticleEmitterRingNode ('OPER'): the definition of a ring emitter, which
// places new particles on an arc of a circle in the emitter's XY plane around a
// random point of the spawn box and launches them in the ring's own frame
// (x away from the centre, y along the ring, z along its axis). Spawn timing
// and type choice are the generic emitter's.
//
// Ownership: a counted definition listed by the particle manager.
// Thread: main thread. Errors: nothing is reported; an instance made with no
// particle system above it is not handed to the caller.
#include "fx/classic/OvDefParticleEmitterNode.h"

class OvDefParticleEmitterRingNode : public OvDefParticleEmitterNode
{
    OV_DECLARE_NODE_CLASS(OvDefParticleEmitterRingNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The ring instance with one reference, or null without a system above it.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    float Radius = 1.0f;
    float RingStartAngle = 0.0f;        // radians
    float RingEndAngle = 6.2831855f;
};
