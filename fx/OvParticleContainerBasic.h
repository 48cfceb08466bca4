#pragma once
// OvParticleContainerBasic: the pool of Basic particle records a particle system
// owns (at the Basic type's pool index). It ages and moves the records (curves,
// tile animation, affectors, acceleration, spin), removes the dead ones, writes
// one quad per drawn record (camera-facing, axis-locked or stretched along the
// motion) and draws each record's velocity in the debug view. The containers of
// the types derived from Basic run the same per-record updates.
//
// Ownership: owned by its system (see OvParticlePool). Thread: main thread.
// Errors: none reported.
#include "fx/OvParticleCurves.h"
#include "fx/OvParticlePool.h"

struct OvParticleCameraAxes;

class OvParticleContainerBasic : public OvParticlePool<OvSgBasicParticle>
{
public:
    using OvParticlePool::OvParticlePool;

    void UpdateAll(OvSgParticleSystemNode* pSystem) override;
    void BuildGeometry() override;
    // A white line from every live record (dead ones included) along 0.05 s of
    // its velocity.
    void DebugDraw() override;
    OvParticleContainerBase* Create(int32_t iSizeHint, uint32_t uiGrowStep) override
    {
        return new OvParticleContainerBasic(uiGrowStep);
    }

    // The living and dying updates of one record in the system's step; the
    // animated tile is mirrored by pfnFlip.
    static void UpdateParticleLife(OvSgBasicParticle* pRecord, OvSgParticleSystemNode* pSystem,
                                   OvParticleFlipFn pfnFlip = &OvApplyParticleFlip);
    static void UpdateDyingParticle(OvSgBasicParticle* pRecord, OvSgParticleSystemNode* pSystem);
    // The global forces of the particle's group, the system's forces, then the
    // anti-collision volumes and collision shapes of each scope, as the type allows.
    static void ApplyAffectors(OvSgBasicParticle* pRecord, OvSgParticleSystemNode* pSystem);
    // The half axes of a record's quad by the definition's lock mode.
    static void ComputeHalfAxes(const OvSgBasicParticle& rRecord, uint32_t uiLockAxis, const OvParticleCameraAxes& rAxes,
                                const OvVector3& rCentre, OvVector3& rA, OvVector3& rB);

protected:
    // How the batched types place their quads in the joined strips.
    enum : uint32_t
    {
        // Centres through the system's space when its particles live there (else
        // the owner's local translation plus the position, always).
        STRIP_SYSTEM_SPACE = 0x1u,
        // Dead and hidden records keep their size around the origin (else they
        // shrink to a point there); either way their colour is 0.
        STRIP_HIDDEN_SIZED = 0x2u,
    };
    // Every live record as one quad of joined strips of up to 500, drawn with
    // the material, list code and lock axis of the definition of the record at
    // position 0, so each strip writes exactly what it reserved.
    void BuildJoinedStrips(uint32_t uiStyle);
};

// Squared speeds below this count as rest.
inline constexpr float OV_PARTICLE_REST_SPEED_SQUARED = 1.4210855e-14f;
inline constexpr float OV_PARTICLE_DEBUG_VELOCITY_SCALE = 0.05f;
