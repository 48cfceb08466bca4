/*
 * Defines a particle type whose class declaration adds no attributes of its own and whose
 * instances come from the shared InstantiateType helper with a new OvSgRefractionParticleNode.
 */
#include "fx/classic/OvDefRefractionParticleNode.h"

#include "core/OV_RTTI.h"
#include "fx/classic/OvSgRefractionParticleNode.h"

void OvDefRefractionParticleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot);
}

OvSgNode* OvDefRefractionParticleNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    return InstantiateType(new OvSgRefractionParticleNode, uiId, pcName, pParent, bWithChildren);
}
