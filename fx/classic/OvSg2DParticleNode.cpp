/*
 * Declares the 2D particle class and sends each spawn to the pool at the type's own index.
 */
#include "fx/classic/OvSg2DParticleNode.h"

#include "core/OV_RTTI.h"
#include "fx/OvDefParticleNodeBase.h"

void OvSg2DParticleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot);
}

void OvSg2DParticleNode::SpawnParticle(OvSgParticleEmitterNode* pEmitter)
{
    SpawnInto(pEmitter, s_iPoolIndex);
}
