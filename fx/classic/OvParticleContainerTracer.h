#pragma once
// OvParticleContainerTracer: the pool of Tracer records a particle system
// owns. Every frame each record first takes a history sample once its timer
// reaches the definition's "HistStepLength" (at most one a frame, the timer
// restarting from 0), then ages and moves as a Basic record. Each drawn record
// is one camera-facing ribbon of 16 vertices through its position and history,
// tapered and laid out in V as its definition says. In a system whose
// particles live in its space, the ribbon's points are carried into the world
// when drawn, so the history and the head stay in one space. Without any
// material a record draws nothing. The debug view draws nothing.
//
// Ownership: owned by its system (see OvParticlePool). Thread: main thread.
// Errors: none reported; a refused reservation draws nothing for that particle.
#include "fx/OvParticlePool.h"
#include "fx/classic/OvSgTracerParticle.h"

class OvParticleContainerTracer : public OvParticlePool<OvSgTracerParticle>
{
public:
    using OvParticlePool::OvParticlePool;

    void UpdateAll(OvSgParticleSystemNode* pSystem) override;
    void BuildGeometry() override;
    void DebugDraw() override {}
    OvParticleContainerBase* Create(int32_t iSizeHint, uint32_t uiGrowStep) override
    {
        return new OvParticleContainerTracer(uiGrowStep);
    }
};
