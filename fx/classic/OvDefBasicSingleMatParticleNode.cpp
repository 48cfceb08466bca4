/*
 * Declares the single-material class without attributes of its own and makes instances by handing
 * a new OvSgBasicSingleMatParticleNode to InstantiateType, whose result goes straight back to the
 * caller.
 */
#include "fx/classic/OvDefBasicSingleMatParticleNode.h"

#include "core/OV_RTTI.h"
#include "fx/classic/OvSgBasicSingleMatParticleNode.h"

void OvDefBasicSingleMatParticleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot);
}

OvSgNode* OvDefBasicSingleMatParticleNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                          int bWithChildren)
{
    return InstantiateType(new OvSgBasicSingleMatParticleNode, uiId, pcName, pParent, bWithChildren);
}
