#pragma once
// OvParticleContainerStatic: the pool of Static particle records a particle
// system owns (one per system, at the Static type's pool index). It ages the
// records (colour blend, alpha and scale curves, tile animation; no motion and
// no affectors), removes the dead ones, writes one camera-facing or axis-locked
// quad per drawn record and labels the records in the debug view.
//
// Ownership: owned by its system (see OvParticlePool). Thread: main thread.
// Errors: none reported.
#include "fx/OvParticlePool.h"

class OvParticleContainerStatic : public OvParticlePool<OvSgStaticParticle>
{
public:
    using OvParticlePool::OvParticlePool;

    void UpdateAll(OvSgParticleSystemNode* pSystem) override;
    void BuildGeometry() override;
    // Character 241 in half-transparent white at every live record.
    void DebugDraw() override;
    OvParticleContainerBase* Create(int32_t iSizeHint, uint32_t uiGrowStep) override
    {
        return new OvParticleContainerStatic(uiGrowStep);
    }

    static void UpdateLiving(OvSgStaticParticle& rRecord, float fStep);
    static void UpdateDying(OvSgStaticParticle& rRecord, float fStep);
};

inline constexpr uint32_t OV_PARTICLE_STATIC_LABEL_COLOUR = 0x80FFFFFFu;
