#pragma once
// OvSgRefractionParticleNode ('OPPr'): an instance of the Refraction particle type below an
// emitter. It spawns into the Refraction pool of the emitter's system and fills the
// record as the Basic type does; the pool moves and draws it.
//
// Ownership: as OvSgBasicParticleNode. Thread: main thread.
// Errors: nothing is reported; a refused spawn does nothing.
#include <cstdint>

#include "fx/OvSgBasicParticleNode.h"

class OvSgRefractionParticleNode : public OvSgBasicParticleNode
{
    OV_DECLARE_NODE_CLASS(OvSgRefractionParticleNode)

public:
    // The type's pool position in every system; -1 until its prototype is entered.
    static int32_t s_iPoolIndex;

    // The icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The Basic type's marker while Enabled.
    void DebugRender() override { DrawDebugMarker(); }
    // One record of this type's pool: launched by the emitter, then InitRefractionParticle.
    void SpawnParticle(OvSgParticleEmitterNode* pEmitter) override;
    // The type's own fill of a new record: the Basic one.
    virtual void InitRefractionParticle(OvSgBasicParticle* pParticle) { OvSgBasicParticleNode::InitParticle(pParticle); }
};
