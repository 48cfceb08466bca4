/*
 * Declares the death trigger class with no attributes added here, and chooses
 * OvSgDeathTriggerParticleNode as the instance type that InstantiateType sets up with the caller's
 * id, name and parent.
 */
#include "fx/classic/OvDefDeathTriggerParticleNode.h"

#include "core/OV_RTTI.h"
#include "fx/classic/OvSgDeathTriggerParticleNode.h"

void OvDefDeathTriggerParticleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot);
}

OvSgNode* OvDefDeathTriggerParticleNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                        int bWithChildren)
{
    return InstantiateType(new OvSgDeathTriggerParticleNode, uiId, pcName, pParent, bWithChildren);
}
