/*
 * Defines a timeline event's two messages, one for its start and one for its end, and makes the
 * scene nodes that send them. Each message exists as saved names and as working indices. The
 * constructor and ReadAttributes turn names into indices, while WriteAttributes goes the other way
 * before the base class writes. CreateInstance hands its caller a node that already carries one
 * reference.
 */
#include "logic/OvDefTimeLineEventNode.h"

#include "core/OV_RTTI.h"
#include "core/OvMenu.h"
#include "logic/OvSgTimeLineEventNode.h"
#include "logic/OvTimelineManager.h"

OV_RTTI OvDefTimeLineEventNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTimeLineEventNode",
                                       &OvDefTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OEVD"), 0, 288,
                                       &OvTimelineManager::s_pInstance, &OvNewObject<OvDefTimeLineEventNode>);

OvDefTimeLineEventNode::OvDefTimeLineEventNode()
{
    m_StartMessage.SetLuaFunctionDefault(OV_EVENT_DEST_INSTANCE);
    m_EndMessage.SetLuaFunctionDefault(OV_EVENT_DEST_INSTANCE);
}

OvDefTimeLineEventNode::~OvDefTimeLineEventNode() = default;

void OvDefTimeLineEventNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvTimeLineEventNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvTimeLineEventNode.bmp";
    // The prefix "Start" produces the names "StartMessage" and "StartMessageParam", which
    // PrepareEditorAttributes looks up by text, so the two places must change together.
    DeclareDefEventMessage(pRoot, m_StartMessage, "Start", "Activation Message", false);
    DeclareDefEventMessage(pRoot, m_EndMessage, "End", "Deactivation Message", false);
    if (pMenu)
    {
        OvMenuEntry* pSub = AddMenuEntry(pMenu->GetRoot(), "Add Event", 0, 0, 0, 0, 0);
        AddMenuEntry(pSub, "Add Event ( No Duration )", 1, 1, 1, OvMakeClassId("OEvD"), 0);
        AddMenuEntry(pMenu->GetRoot(), "Add Director Node", 1, 1, 1, OvMakeClassId("ODID"), 0);
        AddMenuEntry(pMenu->GetRoot(), "Add Audio Node", 1, 1, 1, OvMakeClassId("OAUD"), 0);
    }
}

void OvDefTimeLineEventNode::WriteAttributes(OvAttribute* pTree, int bStateOnly)
{
    m_StartMessage.UpdateNames();
    m_EndMessage.UpdateNames();
    OvDefTimeLineEventNodeBase::WriteAttributes(pTree, bStateOnly);
}

void OvDefTimeLineEventNode::ReadAttributes(OvAttribute* pTree)
{
    OvDefTimeLineEventNodeBase::ReadAttributes(pTree);
    // The names are only current once the base class has read them; resolving earlier would use
    // the previous ones.
    m_StartMessage.ResolveIds();
    m_EndMessage.ResolveIds();
}

void OvDefTimeLineEventNode::PrepareEditorAttributes()
{
    // The attribute tree belongs to the class, not to one object, so its lists fit the definition
    // that was prepared last.
    m_StartMessage.FillEditorEnums(&s_Rtti.m_RootAttribute, "StartMessage", "StartMessageParam");
    m_EndMessage.FillEditorEnums(&s_Rtti.m_RootAttribute, "EndMessage", "EndMessageParam");
}

OvSgNode* OvDefTimeLineEventNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                 int bWithChildren)
{
    OvSgTimeLineEventNode* pInstance = new OvSgTimeLineEventNode;
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    pInstance->InitFromDefinition();
    return pInstance;
}
