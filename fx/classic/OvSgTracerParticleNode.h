#pragma once
// OvSgTracerParticleNode ('OPPt'): an instance of the Tracer particle type
// below an emitter. It spawns into the Tracer pool of the emitter's system: the
// record is launched by the emitter, filled as a Basic record, and its whole
// history set to its position, so a new ribbon has no length. The 2D tracer
// instance derives from it.
//
// Ownership: as OvSgBasicParticleNode. Thread: main thread.
// Errors: nothing is reported; a refused spawn does nothing.
#include <cstdint>

#include "fx/OvSgBasicParticleNode.h"

struct OvSgTracerParticle;

class OvSgTracerParticleNode : public OvSgBasicParticleNode
{
    OV_DECLARE_NODE_CLASS(OvSgTracerParticleNode)

public:
    // The type's pool position in every system; -1 until its prototype is entered.
    static int32_t s_iPoolIndex;

    // The icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The Basic type's marker while Enabled.
    void DebugRender() override { DrawDebugMarker(); }
    void SpawnParticle(OvSgParticleEmitterNode* pEmitter) override;
    // The Basic fill, then every history point at the position (the timer kept).
    virtual void InitTracerParticle(OvSgTracerParticle* pParticle);

protected:
    // The spawn into the pool at iPoolIndex, the record filled by InitTracerParticle.
    OvSgTracerParticle* SpawnTracer(OvSgParticleEmitterNode* pEmitter, int32_t iPoolIndex);
};
