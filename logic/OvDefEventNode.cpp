/*
 * Builds event nodes from a definition that owns one message record. The record is kept both as
 * names, which the attribute tree stores, and as ids, so writing refreshes the names first and
 * reading resolves the ids last. CreateInstance passes the message on to each new instance.
 */
#include "logic/OvDefEventNode.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvMenu.h"
#include "logic/OvTimelineManager.h"
#include "logic/OvSgEventNode.h"

OV_RTTI OvDefEventNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefEventNode", &OvDefNode::s_Rtti, OvMakeClassId("OEvD"), 0, 240,
                               &OvTimelineManager::s_pInstance, &OvNewObject<OvDefEventNode>);

OvDefEventNode::OvDefEventNode() = default;

OvDefEventNode::~OvDefEventNode() = default;

void OvDefEventNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvEventNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvEventNode.bmp";
    DeclareDefEventMessage(pRoot, m_Message, "", nullptr, true);
    if (pMenu)
    {
        OvMenuEntry* pSub = AddMenuEntry(pMenu->GetRoot(), "Add Event", 0, 0, 0, 0, 0);
        // The class id has to match the one in s_Rtti for the entry to name this class.
        AddMenuEntry(pSub, "Event ( No Duration )", 1, 1, 1, OvMakeClassId("OEvD"), 0);
    }
}

void OvDefEventNode::WriteAttributes(OvAttribute* pTree, int bStateOnly)
{
    m_Message.UpdateNames();
    OvDefNode::WriteAttributes(pTree, bStateOnly);
}

void OvDefEventNode::ReadAttributes(OvAttribute* pTree)
{
    OvDefNode::ReadAttributes(pTree);
    m_Message.ResolveIds();
}

void OvDefEventNode::PrepareEditorAttributes()
{
    m_Message.FillEditorEnums(&s_Rtti.m_RootAttribute, "Message", "MessageParam");
}

void OvDefEventNode::OnAttributesChanged(int iReason)
{
    OvDefNode::OnAttributesChanged(iReason);
    PrepareEditorAttributes();
}

OvSgNode* OvDefEventNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    OvSgEventNode* pInstance = new OvSgEventNode;
    // Taken before Instantiate, so a balanced AddRef and Release in there cannot drop the count to
    // zero.
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    // Cleared after Instantiate, so the flags that call leaves cannot bring the bit back.
    pInstance->m_uiBaseFlags &= ~Bnf_ActiveRender;
    pInstance->m_Message.CopyFromDef(m_Message);
    return pInstance;
}
