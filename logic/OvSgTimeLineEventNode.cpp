/*
 * Turns the start and end of a timeline event into two messages. The base class's Update decides
 * when OnStart and OnEnd run; each then looks up the definition and passes its message along with
 * the instance's own, which InitFromDefinition has copied.
 */
#include "logic/OvSgTimeLineEventNode.h"

#include "core/OV_RTTI.h"
#include "logic/OvDefTimeLineEventNode.h"
#include "logic/OvTimelineManager.h"

OV_RTTI OvSgTimeLineEventNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTimeLineEventNode",
                                      &OvSgTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OEBS"), 0, 272,
                                      &OvTimelineManager::s_pInstance, &OvNewObject<OvSgTimeLineEventNode>);

OvSgTimeLineEventNode::OvSgTimeLineEventNode() = default;

OvSgTimeLineEventNode::~OvSgTimeLineEventNode() = default;

void OvSgTimeLineEventNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvTimeLineEventNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvTimeLineEventNode.bmp";
    DeclareSgEventMessage(pRoot, m_StartMessage, "Start", "Activation Message");
    DeclareSgEventMessage(pRoot, m_EndMessage, "End", "Deactivation Message");
}

void OvSgTimeLineEventNode::InitFromDefinition()
{
    // Done outside the class check, as is the base call below, so both happen with a definition of
    // another kind too.
    m_uiBaseFlags &= ~Bnf_ActiveRender;
    if (const auto* pDef = dynamic_cast<const OvDefTimeLineEventNode*>(GetDefinition()))
    {
        m_StartMessage.CopyFromDef(pDef->m_StartMessage);
        m_EndMessage.CopyFromDef(pDef->m_EndMessage);
    }
    OvSgTimeLineEventNodeBase::InitFromDefinition();
}

void OvSgTimeLineEventNode::OnStart()
{
    // With another kind of definition nothing is sent, yet the base still marks the event active
    // afterwards.
    if (const auto* pDef = dynamic_cast<const OvDefTimeLineEventNode*>(GetDefinition()))
        SendEventMessage(m_StartMessage, pDef->m_StartMessage, this, nullptr);
}

void OvSgTimeLineEventNode::OnEnd()
{
    // IsActive is still true here; the base clears it after this call.
    if (const auto* pDef = dynamic_cast<const OvDefTimeLineEventNode*>(GetDefinition()))
        SendEventMessage(m_EndMessage, pDef->m_EndMessage, this, nullptr);
}
