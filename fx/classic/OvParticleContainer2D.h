#pragma once
// OvParticleContainer2D: the pool of 2D particle records a particle system
// owns. Records age, move, meet affectors and are removed as Basic ones; the
// pool writes no geometry and draws nothing in the debug view.
//
// Ownership: owned by its system (see OvParticlePool). Thread: main thread.
// Errors: none reported.
#include "fx/OvParticleContainerBasic.h"

class OvParticleContainer2D : public OvParticleContainerBasic
{
public:
    using OvParticleContainerBasic::OvParticleContainerBasic;

    void BuildGeometry() override {}
    void DebugDraw() override {}
    OvParticleContainerBase* Create(int32_t iSizeHint, uint32_t uiGrowStep) override
    {
        return new OvParticleContainer2D(uiGrowStep);
    }
};
