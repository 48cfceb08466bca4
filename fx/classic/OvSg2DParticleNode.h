#pragma once
// OvSg2DParticleNode ('OPPw'): an instance of the 2D particle type. It spawns
// into its own pool of the emitter's system and fills records as the Basic type
// does; it has no debug drawing.
//
// Ownership: as OvSgBasicParticleNode. Thread: main thread.
// Errors: nothing is reported; a refused spawn does nothing.
#include <cstdint>

#include "fx/OvSgBasicParticleNode.h"

class OvSg2DParticleNode : public OvSgBasicParticleNode
{
    OV_DECLARE_NODE_CLASS(OvSg2DParticleNode)

public:
    static int32_t s_iPoolIndex;

    // The icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void DebugRender() override {}
    // One record of this type's pool, filled as a Basic particle.
    void SpawnParticle(OvSgParticleEmitterNode* pEmitter) override;
};
