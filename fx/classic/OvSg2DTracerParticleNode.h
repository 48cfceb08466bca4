#pragma once
// OvSg2DTracerParticleNode ('OPPa'): an instance of the 2D tracer particle
// type below an emitter. It spawns into the 2D tracer pool of the emitter's
// system as the Tracer instance does into its own; it draws nothing in the
// debug view.
//
// Ownership: as OvSgBasicParticleNode. Thread: main thread.
// Errors: nothing is reported; a refused spawn does nothing.
#include <cstdint>

#include "fx/classic/OvSgTracerParticleNode.h"

class OvSg2DTracerParticleNode : public OvSgTracerParticleNode
{
    OV_DECLARE_NODE_CLASS(OvSg2DTracerParticleNode)

public:
    // The type's pool position in every system; -1 until its prototype is entered.
    static int32_t s_iPoolIndex;

    // The icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void DebugRender() override {}
    void SpawnParticle(OvSgParticleEmitterNode* pEmitter) override;
    // The Tracer fill, unchanged.
    virtual void Init2DTracerParticle(OvSgTracerParticle* pParticle) { InitTracerParticle(pParticle); }
};
