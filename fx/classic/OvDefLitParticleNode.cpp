/*
 * Sets up the class record and hands new OvSgLitParticleNode instances to InstantiateType; the
 * declaration result is ignored because no attributes follow it.
 */
#include "fx/classic/OvDefLitParticleNode.h"

#include "core/OV_RTTI.h"
#include "fx/classic/OvSgLitParticleNode.h"

void OvDefLitParticleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot);
}

OvSgNode* OvDefLitParticleNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    return InstantiateType(new OvSgLitParticleNode, uiId, pcName, pParent, bWithChildren);
}
