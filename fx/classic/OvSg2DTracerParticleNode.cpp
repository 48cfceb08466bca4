/*
 * Spawns tracer records from the 2D tracer pool and runs the type's own fill step only when a
 * record was granted.
 */
#include "fx/classic/OvSg2DTracerParticleNode.h"

#include "core/OV_RTTI.h"
#include "fx/OvDefParticleNodeBase.h"
#include "fx/classic/OvSgTracerParticle.h"

void OvSg2DTracerParticleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot);
}

void OvSg2DTracerParticleNode::SpawnParticle(OvSgParticleEmitterNode* pEmitter)
{
    if (OvSgTracerParticle* pRecord = SpawnTracer(pEmitter, s_iPoolIndex))
        Init2DTracerParticle(pRecord);
}
