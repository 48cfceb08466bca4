#pragma once
// OvSgBasicSingleMatParticleNode ('OPPm'): an instance of the basic
// single-material particle type below an emitter. It spawns into its own pool
// of the emitter's system and fills a record as the Basic type does, except
// that "TileToUse" picks the tile of a texture sheet and the mirror code maps
// the other way round in V.
//
// Ownership: as OvSgBasicParticleNode. Thread: main thread.
// Errors: nothing is reported; a refused spawn does nothing.
#include <cstdint>

#include "fx/OvSgBasicParticleNode.h"

class OvSgBasicSingleMatParticleNode : public OvSgBasicParticleNode
{
    OV_DECLARE_NODE_CLASS(OvSgBasicSingleMatParticleNode)

public:
    // The type's pool position in every system; -1 until its prototype is entered.
    static int32_t s_iPoolIndex;

    // The icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // One record of this type's pool: launched by the emitter, then
    // InitSingleMatParticle.
    void SpawnParticle(OvSgParticleEmitterNode* pEmitter) override;
    // The Basic fill with the single-material tile rule and mirror mapping.
    virtual void InitSingleMatParticle(OvSgBasicParticle* pParticle);
};
