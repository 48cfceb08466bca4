/*
 * Takes a record from this type's pool, lets the emitter place and launch it, then runs the lit
 * setup on it; a refused allocation ends the spawn there.
 */
#include "fx/classic/OvSgLitParticleNode.h"

#include "core/OV_RTTI.h"
#include "fx/OvDefParticleNodeBase.h"
#include "fx/OvSgBasicParticle.h"
#include "fx/classic/OvSgParticleEmitterNode.h"

void OvSgLitParticleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot);
}

void OvSgLitParticleNode::SpawnParticle(OvSgParticleEmitterNode* pEmitter)
{
    auto* pRecord = static_cast<OvSgBasicParticle*>(AllocateSpawnRecord(pEmitter, s_iPoolIndex));
    if (!pRecord)
        return;
    pEmitter->InitParticleMotion(pRecord);
    InitLitParticle(pRecord);
}
