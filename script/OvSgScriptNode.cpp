/*
 * Defines the class record that links the script node to its parent record, the script manager's
 * instance pointer and a factory, and sets that record's two icon paths.
 */
#include "script/OvSgScriptNode.h"

#include "core/OV_RTTI.h"
#include "script/OvScriptManager.h"

OV_RTTI OvSgScriptNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgScriptNode", &OvSgNode::s_Rtti, OvMakeClassId("OSPS"), 0,
                               240, &OvScriptManager::s_pInstance, &OvNewObject<OvSgScriptNode>);

OvSgScriptNode::OvSgScriptNode() = default;

OvSgScriptNode::~OvSgScriptNode() = default;

void OvSgScriptNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvScriptNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvScriptNode.bmp";
}
