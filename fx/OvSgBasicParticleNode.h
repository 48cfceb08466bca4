#pragma once
// OvSgBasicParticleNode ('OPPb'): an instance of the Basic particle type below an
// emitter. When its emitter spawns, it takes a record from the Basic pool of the
// emitter's system, lets the emitter place and launch it, and fills the rest
// from its definition (colour, life, size, tile, mirror code, rotation,
// acceleration, affector strength). The pool then moves, ages and draws it.
//
// Ownership: as OvSgStaticParticleNode. Thread: main thread.
// Errors: nothing is reported; a refused spawn does nothing.
#include <cstdint>

#include "fx/OvSgStaticParticleNode.h"

class OvSgBasicParticleNode : public OvSgStaticParticleNode
{
    OV_DECLARE_NODE_CLASS(OvSgBasicParticleNode)

public:
    static int32_t s_iPoolIndex;

    // Icon and "GlobalAffectorGroupIdOverride".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // One Basic record: live count raised, the record taken from the emitter's
    // system, launched by the emitter, filled by InitParticle.
    void SpawnParticle(OvSgParticleEmitterNode* pEmitter) override;

    using OvSgStaticParticleNode::InitParticle;
    // Fills a Basic record (every field but state, position and velocity); see
    // the .cpp for the order of the draws.
    void InitParticle(OvSgBasicParticle* pParticle) override;

    // The spawn of the Basic family into the pool at iPoolIndex: the record
    // taken, launched by the emitter (InitParticleMotion), then filled by
    // InitParticle. Nothing when the instance may not spawn or the pool gives none.
    void SpawnInto(OvSgParticleEmitterNode* pEmitter, int32_t iPoolIndex);
    // InitParticle's body; bSingleMat takes the single-material type's tile
    // rule (TileToUse) and mirror mapping.
    void InitBasicRecord(OvSgBasicParticle* pParticle, bool bSingleMat);

    // While Enabled, the overlay font's particle marker in white at the node's
    // world position (the debug view of the Basic family).
    void DrawDebugMarker();

    // The particles' group for the global forces: the override when not
    // negative, else the definition's.
    int32_t GetGroupId() const;

    uint32_t GlobalAffectorGroupIdOverride = 0xFFFFFFFFu;   // read as signed; negative: none
};
