#pragma once
// OvSgStaticParticleNode ('OPPs'): an instance of the Static particle type below
// an emitter. When its emitter spawns, it takes a record from the Static pool of
// the emitter's system, lets the emitter place it and fills the rest from its
// definition (colour, life, scale, tile, mirror code). Static particles do not
// move; the pool ages and draws them.
//
// Ownership: a counted instance held by its emitter; its records hold a plain
// pointer to it and leave their pools when it goes (the base's contract).
// Thread: main thread. Errors: nothing is reported; a refused spawn does nothing.
#include <cstdint>

#include "fx/OvSgParticleNodeBase.h"

struct OvSgStaticParticle;

class OvSgStaticParticleNode : public OvSgParticleNodeBase
{
    OV_DECLARE_NODE_CLASS(OvSgStaticParticleNode)

public:
    // The Static pool's position in every system (the prototype's list position).
    static int32_t s_iPoolIndex;

    // Icon and "ScaleMultiplier".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // While Enabled: the marker character at the instance's world position.
    void DebugRender() override;
    // One Static record: live count raised, the record taken from the emitter's
    // system, placed by the emitter, filled by InitParticle.
    void SpawnParticle(OvSgParticleEmitterNode* pEmitter) override;

    using OvSgParticleNodeBase::InitParticle;
    // Fills a Static record (every field but state and position); see the .cpp
    // for the order of the draws.
    virtual void InitParticle(OvSgStaticParticle* pParticle);

    float ScaleMultiplier = 1.0f;   // on the scale of this instance's new particles
};

// The debug marker of a particle type: character 241 of the overlay font.
inline constexpr const char OV_PARTICLE_TYPE_MARKER[] = "\xF1";
inline constexpr uint32_t OV_PARTICLE_TYPE_MARKER_COLOUR = 0xFFFFFFFFu;
