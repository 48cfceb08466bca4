/*
 * Publishes a hole definition's radius and creates hole instances, each attached first and then
 * given its starting state from the definition.
 */
#include "actor/OvDefNavMeshHoleNode.h"

#include "actor/OvNavMeshManager.h"
#include "actor/OvSgNavMeshHoleNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"

OV_RTTI OvDefNavMeshHoleNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefNavMeshHoleNode", &OvDefTransformNode::s_Rtti,
                                     OvMakeClassId("ONHD"), 0, 0, &OvNavMeshManager::s_pInstance,
                                     &OvNewObject<OvDefNavMeshHoleNode>);

void OvDefNavMeshHoleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The exact class test means a derived class gets no "Radius" from here and must declare it
    // itself.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    pRoot->AddAttribute("Radius", MakeAttributeType(ATTR_TYPE_F32), &Radius);
}

OvSgNode* OvDefNavMeshHoleNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int)
{
    auto* pHole = new OvSgNavMeshHoleNode;
    pHole->AddRef();
    // The caller's wish for children is ignored: 0 is passed whatever it asked for.
    Instantiate(pHole, uiId, pcName, pParent, 0, 1);
    InitInstance(pHole, -1);
    return pHole;
}

