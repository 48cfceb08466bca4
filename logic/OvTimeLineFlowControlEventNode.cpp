/*
 * Repeats a stretch of the parent's timeline by setting the parent's time back. Update arms the
 * node when the parent's time is inside the region, counts one pass when the time leaves it, and
 * jumps to the start while passes remain. The loop settings come from the definition and are
 * copied into each instance by CreateInstance; the running count exists only in the instance.
 */
#include "logic/OvTimeLineFlowControlEventNode.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "logic/OvTimelineManager.h"

OV_RTTI OvDefTimeLineFlowControlEventNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTimeLineFlowControlEventNode",
                                                  &OvDefTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OEFD"), 0, 224,
                                                  &OvTimelineManager::s_pInstance,
                                                  &OvNewObject<OvDefTimeLineFlowControlEventNode>);
OV_RTTI OvSgTimeLineFlowControlEventNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTimeLineFlowControlEventNode",
                                                 &OvSgTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OEFS"), 0, 272,
                                                 &OvTimelineManager::s_pInstance,
                                                 &OvNewObject<OvSgTimeLineFlowControlEventNode>);

namespace
{
const char g_acIcon[] = "Icons/OvTimelineNode.bmp";

// The flags word is declared twice, once as the single AutoLoopCountReset bit and once whole as
// m_uiFlags, so both attributes edit the same storage.
void DeclareLoopSettings(OvAttribute* pRoot, const char* pcGroup, uint32_t* puiFlags, int32_t* piLoopCount)
{
    pRoot->AddAttribute(pcGroup, MakeAttributeType(ATTR_KIND_GROUP_HEADER), nullptr, -1);
    pRoot->AddAttribute("AutoLoopCountReset", MakeAttributeType(ATTR_KIND_FLAG_BIT), puiFlags, 1, 1);
    pRoot->AddAttribute("LoopCount", MakeAttributeType(ATTR_TYPE_S32), piLoopCount);
    pRoot->AddAttribute("m_uiFlags", MakeAttributeType(ATTR_EDITOR_HINT | ATTR_TYPE_U32), puiFlags);
}
}  // namespace

// --- Definition ------------------------------------------------------------------------

OvDefTimeLineFlowControlEventNode::OvDefTimeLineFlowControlEventNode() = default;

OvDefTimeLineFlowControlEventNode::~OvDefTimeLineFlowControlEventNode() = default;

void OvDefTimeLineFlowControlEventNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = g_acIcon;
    s_Rtti.m_pcIcon2 = g_acIcon;
    DeclareLoopSettings(pRoot, "Flow Control", &m_uiFlags, &m_iLoopCount);
}

OvSgNode* OvDefTimeLineFlowControlEventNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                            int bWithChildren)
{
    auto* pInstance = new OvSgTimeLineFlowControlEventNode;
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    pInstance->InitFromDefinition();
    // Done after the initialisation calls, so that nothing in them can set the flag again.
    pInstance->m_uiBaseFlags &= ~Bnf_ActiveRender;
    // The instance works on its own copies, so overriding them there leaves the definition alone.
    pInstance->m_uiFlags = m_uiFlags;
    pInstance->m_iLoopCount = m_iLoopCount;
    return pInstance;
}

// --- Instance --------------------------------------------------------------------------

OvSgTimeLineFlowControlEventNode::OvSgTimeLineFlowControlEventNode() = default;

OvSgTimeLineFlowControlEventNode::~OvSgTimeLineFlowControlEventNode() = default;

void OvSgTimeLineFlowControlEventNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = g_acIcon;
    s_Rtti.m_pcIcon2 = g_acIcon;
    pRoot->AddAttribute("Current State", MakeAttributeType(ATTR_KIND_GROUP_HEADER), nullptr, -1);
    pRoot->AddAttribute("CurrentCount", MakeAttributeType(ATTR_NOT_SAVED | ATTR_READ_ONLY | ATTR_TYPE_S32),
                        &m_uiCurrentCount);
    DeclareLoopSettings(pRoot, "Flow Control Override", &m_uiFlags, &m_iLoopCount);
}

int OvSgTimeLineFlowControlEventNode::Reset(OvMessage* pMessage)
{
    m_uiCurrentCount = 0;
    return OvSgTimeLineEventNodeBase::Reset(pMessage);
}

// The base's Update is not called: activity follows the parent's time here, and OnStart and OnEnd
// are not invoked from this method.
void OvSgTimeLineFlowControlEventNode::Update()
{
    OvSgNode* pParent = GetParent();
    if (!GetDefinition() || !pParent)
        return;
    const float t = pParent->GetNodeTime();
    const float fStart = m_fStart;
    const float fEnd = m_fStart + m_fDuration;
    // Both comparisons are strict, so a time exactly on a border neither arms nor ends a pass. A
    // step that crosses the whole region at once does not arm it either.
    if (t > fStart && t < fEnd && !IsActive())
        m_uiIsActive = 1;
    if (!IsActive() || !(t > fEnd || t < fStart))
        return;
    // Leaving the region either way is one pass.
    m_uiIsActive = 0;
    // LoopCount is the number of jumps back: with 2 the region plays three times. -1 repeats
    // without end. Other negative counts turn into huge unsigned numbers, -2 into 4294967294.
    if (m_uiCurrentCount < uint32_t(m_iLoopCount) || m_iLoopCount == -1)
    {
        ++m_uiCurrentCount;
        // Any overshoot is dropped: in a region from 2 to 5, a time of 5.1 returns to 2, not 2.1.
        // The node is armed again once the time has moved past the start.
        pParent->LocalTime = fStart;
    }
    else if (m_uiFlags & OV_FLOW_AUTO_LOOP_COUNT_RESET)
    {
        // Lets a later entry into the region loop afresh. Without the flag the count stays at its
        // limit, and the region is passed straight through until Reset.
        m_uiCurrentCount = 0;
    }
}
