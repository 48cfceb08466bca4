/*
 * Spawns tracer records in two stages: SpawnTracer takes a record from the given pool and has the
 * emitter launch it, then InitTracerParticle fills it. The launch must come first, because the
 * history is seeded from the record's position.
 */
#include "fx/classic/OvSgTracerParticleNode.h"

#include "core/OV_RTTI.h"
#include "fx/OvDefParticleNodeBase.h"
#include "fx/classic/OvSgParticleEmitterNode.h"
#include "fx/classic/OvSgTracerParticle.h"

void OvSgTracerParticleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot);
}

void OvSgTracerParticleNode::SpawnParticle(OvSgParticleEmitterNode* pEmitter)
{
    if (OvSgTracerParticle* pRecord = SpawnTracer(pEmitter, s_iPoolIndex))
        InitTracerParticle(pRecord);
}

// Returns null when no record was allocated; a returned record still needs InitTracerParticle.
OvSgTracerParticle* OvSgTracerParticleNode::SpawnTracer(OvSgParticleEmitterNode* pEmitter, int32_t iPoolIndex)
{
    auto* pRecord = static_cast<OvSgTracerParticle*>(AllocateSpawnRecord(pEmitter, iPoolIndex));
    if (pRecord)
        pEmitter->InitParticleMotion(pRecord);
    return pRecord;
}

void OvSgTracerParticleNode::InitTracerParticle(OvSgTracerParticle* pParticle)
{
    if (!pParticle)
        return;
    OvSgBasicParticleNode::InitParticle(pParticle);
    pParticle->ResetHistory();
}
