/*
 * Defines a scene definition that holds a script file name and produces OvSgScriptNode instances.
 * The class record ties it to the script manager and to its factory function.
 */
#include "script/OvDefScriptNode.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "script/OvScriptManager.h"
#include "script/OvSgScriptNode.h"

OV_RTTI OvDefScriptNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefScriptNode", &OvDefNode::s_Rtti, OvMakeClassId("OSPD"), 0,
                                224, &OvScriptManager::s_pInstance, &OvNewObject<OvDefScriptNode>);

OvDefScriptNode::OvDefScriptNode() = default;

OvDefScriptNode::~OvDefScriptNode() = default;

void OvDefScriptNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // Both icon paths go into the shared class record, not into this definition, so they apply to
    // the whole class.
    s_Rtti.m_pcIcon = "Icons/OvScriptNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvScriptNode.bmp";
    pRoot->AddAttribute("ScriptFilename", MakeAttributeType(ATTR_TYPE_FILE_NAME), &m_ScriptFilename);
}

OvSgNode* OvDefScriptNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    OvSgScriptNode* pInstance = new OvSgScriptNode;
    // The caller's reference is taken before Instantiate runs, so the node is already held while
    // it is being set up.
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    return pInstance;
}
