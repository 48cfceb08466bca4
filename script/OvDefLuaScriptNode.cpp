/*
 * Implements the Lua script definition: it tidies the script file name, hands source text to the
 * script manager for compiling, and creates the instances. The compiled chunk sits in the Lua
 * registry under m_iChunkRef, which ties its release to the manager's state still being open.
 */
#include "script/OvDefLuaScriptNode.h"

#include <strings.h>

#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvSgLuaScriptNode.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"

OV_RTTI OvDefLuaScriptNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefLuaScriptNode", &OvDefScriptNode::s_Rtti,
                                   OvMakeClassId("OSLD"), 0, 248, &OvLuaScriptManager::s_pInstance,
                                   &OvNewObject<OvDefLuaScriptNode>);

OvDefLuaScriptNode::OvDefLuaScriptNode() : m_iChunkRef(OV_SCRIPT_NO_REF) {}

OvDefLuaScriptNode::~OvDefLuaScriptNode()
{
    // The chunk would otherwise stay in the registry until the state closes.
    OvLuaScriptManager* pManager = OvLuaScriptManager::Get();
    // The reference number means something only in the manager's open state, so without one there
    // is nothing to give back.
    if (m_iChunkRef != OV_SCRIPT_NO_REF && pManager && pManager->GetState())
        luaL_unref(pManager->GetState(), LUA_REGISTRYINDEX, m_iChunkRef);
}

void OvDefLuaScriptNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvLuaNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvLuaNode.bmp";
    pRoot->AddAttribute("PassUnhandledMessagesToChildren",
                        MakeAttributeType(ATTR_TYPE_U32 | (ATTR_WIDGET_FLAG_BIT << ATTR_WIDGET_SHIFT)),
                        &m_uiPassUnhandledMessages);
}

int OvDefLuaScriptNode::Reset(OvMessage* pMessage)
{
    m_uiBaseFlags |= Bnf_ResetPending;
    return 1;
}

OvString OvDefLuaScriptNode::NormaliseScriptFilename(const OvString& name)
{
    const char* pcName = name.GetCString();
    if (pcName[0] == '\0')
        return name;
    for (const char* pc = pcName; *pc; ++pc)
    {
        // The match may be anywhere in the name, so "door.LUA.bak" is returned unchanged.
        if (strncasecmp(pc, ".lua", 4) == 0)
            return name;
    }
    // Cuts at the first dot: "door.v2.txt" becomes "door.lua", and "door" without a dot becomes
    // "door.lua" as well.
    const char* pcDot = std::strchr(pcName, '.');
    OvString normalised = pcDot ? OvString(pcName, uint32_t(pcDot - pcName)) : name;
    normalised.AppendCString(".lua");
    return normalised;
}

void OvDefLuaScriptNode::OnAttributesChanged(int iReason)
{
    // Done first so that the base class works with the normalised name. Repeating it is harmless,
    // because a result already holds ".lua".
    SetScriptFilename(NormaliseScriptFilename(GetScriptFilename()));
    OvDefScriptNode::OnAttributesChanged(iReason);
}

OvSgNode* OvDefLuaScriptNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    OvSgLuaScriptNode* pInstance = new OvSgLuaScriptNode;
    // The caller's reference is taken before Instantiate, so the node is already held while it is
    // being set up.
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    return pInstance;
}

int OvDefLuaScriptNode::CompileText(const char* pcText)
{
    OvLuaScriptManager* pManager = OvLuaScriptManager::Get();
    if (!pManager)
        return 0;
    return pManager->CompileDefinitionText(this, pcText) ? 1 : 0;
}
