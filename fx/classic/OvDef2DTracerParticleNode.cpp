/*
 * Declares the 2D tracer class, ignoring the helper's result because no attributes follow, and has
 * InstantiateType set up each new OvSg2DTracerParticleNode under the given parent.
 */
#include "fx/classic/OvDef2DTracerParticleNode.h"

#include "core/OV_RTTI.h"
#include "fx/classic/OvSg2DTracerParticleNode.h"

void OvDef2DTracerParticleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot);
}

OvSgNode* OvDef2DTracerParticleNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                    int bWithChildren)
{
    return InstantiateType(new OvSg2DTracerParticleNode, uiId, pcName, pParent, bWithChildren);
}
