#pragma once
// OvParticleContainerBasicSingleMat: the pool of basic single-material records
// a particle system owns. Its records age and move as Basic ones (the animated
// tile mirrored by the single-material mapping). It draws them all as triangle
// strips of up to 500 quads, 6n - 2 vertices each, joined by repeated vertices,
// with the material, list code and lock axis of the definition of the record at
// position 0; a dead or hidden record keeps its place as a zero-area quad at the
// origin with colour 0, so each strip writes exactly what it reserved. It draws
// nothing in the debug view.
//
// Ownership: owned by its system (see OvParticlePool). Thread: main thread.
// Errors: none reported; a strip the primitive manager refuses is skipped.
#include "fx/OvParticleContainerBasic.h"

class OvParticleContainerBasicSingleMat : public OvParticleContainerBasic
{
public:
    using OvParticleContainerBasic::OvParticleContainerBasic;

    void UpdateAll(OvSgParticleSystemNode* pSystem) override;
    void BuildGeometry() override { BuildJoinedStrips(STRIP_SYSTEM_SPACE); }
    void DebugDraw() override {}
    OvParticleContainerBase* Create(int32_t iSizeHint, uint32_t uiGrowStep) override
    {
        return new OvParticleContainerBasicSingleMat(uiGrowStep);
    }
};
