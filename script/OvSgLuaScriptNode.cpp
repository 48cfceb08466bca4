#include "script/OvSgLuaScriptNode.h"

#include "core/OV_RTTI.h"
#include "script/OvLuaScriptManager.h"

// Stand-in: the stored size is settled when the instance's fields are built.
OV_RTTI OvSgLuaScriptNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgLuaScriptNode", &OvSgScriptNode::s_Rtti,
                                  OvMakeClassId("OSLS"), 0, 288, &OvLuaScriptManager::s_pInstance,
                                  &OvNewObject<OvSgLuaScriptNode>);

OvSgLuaScriptNode::OvSgLuaScriptNode() = default;

OvSgLuaScriptNode::~OvSgLuaScriptNode() = default;

void OvSgLuaScriptNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvLuaNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvLuaNode.bmp";
}
