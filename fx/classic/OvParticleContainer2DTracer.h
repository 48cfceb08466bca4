#pragma once
// OvParticleContainer2DTracer: the pool of 2D tracer records a particle system
// owns. Every update shifts each record's history once 0.001 s has gathered
// (whatever its state, before its Basic living or dying update), so the history
// holds the positions of the last five updates. Each drawn record is one
// ribbon of 16 vertices laid flat in the XY plane, its width across the path
// within XY, tapering to a point with "TracerTaper"; the whole texture runs
// from the head (V 1) to the tail (V 0). Without any material a record draws
// nothing. The debug view draws nothing.
//
// Ownership: owned by its system (see OvParticlePool). Thread: main thread.
// Errors: none reported; a refused reservation draws nothing for that particle.
#include "fx/OvParticlePool.h"
#include "fx/classic/OvSgTracerParticle.h"

// The fixed time between two history shifts of the 2D tracer, seconds.
inline constexpr float OV_2D_TRACER_HISTORY_STEP = 0.001f;

class OvParticleContainer2DTracer : public OvParticlePool<OvSg2DTracerParticle>
{
public:
    using OvParticlePool::OvParticlePool;

    void UpdateAll(OvSgParticleSystemNode* pSystem) override;
    void BuildGeometry() override;
    void DebugDraw() override {}
    OvParticleContainerBase* Create(int32_t iSizeHint, uint32_t uiGrowStep) override
    {
        return new OvParticleContainer2DTracer(uiGrowStep);
    }
};
