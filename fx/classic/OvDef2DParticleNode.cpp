/*
 * Declares the 2D particle class and builds its instances by passing a new OvSg2DParticleNode to
 * InstantiateType along with the caller's id, name and parent.
 */
#include "fx/classic/OvDef2DParticleNode.h"

#include "core/OV_RTTI.h"
#include "fx/classic/OvSg2DParticleNode.h"

void OvDef2DParticleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot);
}

OvSgNode* OvDef2DParticleNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    return InstantiateType(new OvSg2DParticleNode, uiId, pcName, pParent, bWithChildren);
}
