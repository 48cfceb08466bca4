/*
 * Spawns one record into the pool at s_iPoolIndex: the emitter sets its motion first, then
 * InitRefractionParticle fills it, and a refused allocation ends the spawn before either step.
 */
#include "fx/classic/OvSgRefractionParticleNode.h"

#include "core/OV_RTTI.h"
#include "fx/OvDefParticleNodeBase.h"
#include "fx/OvSgBasicParticle.h"
#include "fx/classic/OvSgParticleEmitterNode.h"

void OvSgRefractionParticleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot);
}

void OvSgRefractionParticleNode::SpawnParticle(OvSgParticleEmitterNode* pEmitter)
{
    auto* pRecord = static_cast<OvSgBasicParticle*>(AllocateSpawnRecord(pEmitter, s_iPoolIndex));
    if (!pRecord)
        return;
    pEmitter->InitParticleMotion(pRecord);
    InitRefractionParticle(pRecord);
}
