#pragma once
// OvParticleContainerLit: the pool of Lit records a particle system owns. Its
// records age and move as Basic ones. It draws them all as joined triangle
// strips of up to 500 quads (6n - 2 vertices each) with the material, list code
// and lock axis of the definition of the record at position 0; each centre is
// the owner's local translation plus the particle position (the system's space
// is not read), and a dead or hidden record keeps its size as a quad of colour
// 0 around the origin, so each strip writes exactly what it reserved. It draws
// nothing in the debug view.
//
// Ownership: owned by its system (see OvParticlePool). Thread: main thread.
// Errors: none reported; a strip the primitive manager refuses is skipped.
#include "fx/OvParticleContainerBasic.h"

class OvParticleContainerLit : public OvParticleContainerBasic
{
public:
    using OvParticleContainerBasic::OvParticleContainerBasic;

    void BuildGeometry() override { BuildJoinedStrips(STRIP_HIDDEN_SIZED); }
    void DebugDraw() override {}
    OvParticleContainerBase* Create(int32_t iSizeHint, uint32_t uiGrowStep) override
    {
        return new OvParticleContainerLit(uiGrowStep);
    }
};
