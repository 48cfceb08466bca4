/*
 * Keeps the clock that timeline events read. Reset clears the length and PostReset then rebuilds
 * it from the intervals of nearby events, so the two belong in that order. Each Update either
 * advances the local time or, once the node time has reached the length, runs the end step: set
 * the enabled flag, rewind, and save if asked.
 */
#include "logic/OvSgTimelineNode.h"

#include <algorithm>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "logic/OvSgTimeLineEventNodeBase.h"
#include "logic/OvTimelineManager.h"
#include "runtime/OvApp.h"

OV_RTTI OvSgTimelineNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTimelineNode", &OvSgTransformNode::s_Rtti,
                                 OvMakeClassId("OTLS"), 0, 672, &OvTimelineManager::s_pInstance,
                                 &OvNewObject<OvSgTimelineNode>);

namespace
{
// The latest end among the direct children of pNode that are timeline events.
float LatestEventEnd(const OvSgNode* pNode)
{
    float fLatest = 0.0f;
    for (const OvSgNode* pChild = pNode->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
    {
        if (OV_RTTI::IsKindOf(pChild->GetRtti(), &OvSgTimeLineEventNodeBase::s_Rtti))
        {
            const auto* pEvent = static_cast<const OvSgTimeLineEventNodeBase*>(pChild);
            fLatest = std::max(fLatest, pEvent->GetStart() + pEvent->GetDuration());
        }
    }
    return fLatest;
}

// Time frames that keep a time of their own, which the timeline advances and rewinds.
bool HasOwnTime(uint32_t uiFrame)
{
    // In the other frames LocalTime is not the timeline's to change, so Update neither advances
    // nor rewinds it.
    return uiFrame == OV_TIME_FRAME_LOCAL || uiFrame == OV_TIME_FRAME_PARENT_PLUS_LOCAL ||
           uiFrame == OV_TIME_FRAME_GLOBAL_PLUS_LOCAL || uiFrame == OV_TIME_FRAME_GLOBAL_PLUS_PARENT_PLUS_LOCAL;
}
}  // namespace

OvSgTimelineNode::OvSgTimelineNode() = default;

OvSgTimelineNode::~OvSgTimelineNode() = default;

void OvSgTimelineNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvClipperBoard.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvClipperBoard.bmp";
    // Saved flags: each word has no other attribute that would save it.
    const uint32_t uiSavedFlag = ATTR_KIND_FLAG_BIT & ~ATTR_NOT_SAVED;
    pRoot->AddAttribute("SaveOnEnd", MakeAttributeType(uiSavedFlag), &m_uiSaveOnEnd, 1, 0);
    pRoot->AddAttribute("TimeLineEndBehavior", MakeAttributeType(ATTR_KIND_GROUP_HEADER), nullptr, -1);
    pRoot->AddAttribute("DisableAtEnd", MakeAttributeType(uiSavedFlag), &m_uiDisableAtEnd, 1, 0);
}

int OvSgTimelineNode::Reset(OvMessage* pMessage)
{
    // ComputeLength only raises the stored length, so without this zero a shortened event would
    // keep the old, longer timeline.
    m_fLength = 0.0f;
    m_fPauseAt = 0.0f;
    OvSgTransformNode::Reset(pMessage);
    return 1;
}

void OvSgTimelineNode::PostReset()
{
    OvSgTransformNode::PostReset();
    ComputeLength();
}

void OvSgTimelineNode::ComputeLength()
{
    m_fLength = std::max(m_fLength, LatestEventEnd(this));
    // The second level covers events grouped under a child node. A child event ending at 3 and a
    // grandchild ending at 7 give 7; events nested deeper do not count.
    for (const OvSgNode* pChild = GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
        m_fLength = std::max(m_fLength, LatestEventEnd(pChild));
}

void OvSgTimelineNode::Update()
{
    const uint32_t uiFrame = GetTimeFrame();
    // Tested before advancing: a time that reaches the length is stored in one frame, the events
    // see it in the next and can run OnEnd, and only then is it rewound.
    if (m_fLength != 0.0f && GetNodeTime() >= m_fLength)
    {
        // The end step: the time does not advance in this frame.
        if (m_uiDisableAtEnd & 1u)
            m_uiBaseFlags &= ~Bnf_Enabled;
        else
            m_uiBaseFlags |= Bnf_Enabled;
        if (HasOwnTime(uiFrame))
            LocalTime = 0.0f;
        if (m_uiSaveOnEnd & 1u)
        {
            if (OvApp* pApp = dynamic_cast<OvApp*>(OvGetApplication()))
                pApp->SaveGame();
        }
        return;
    }
    if (!HasOwnTime(uiFrame))
        return;
    float fNew = LocalTime + GetTimeFrameDeltaTime();
    // With a pause at 2, a local time of 1.9 and a step of 0.25, the new time is 2 instead of
    // 2.15, and it stays there until ClearPause or a later pause point. A time already past the
    // point is not pulled back. The comparison uses LocalTime, not the node time.
    if (m_fPauseAt != 0.0f && LocalTime <= m_fPauseAt)
        fNew = std::min(fNew, m_fPauseAt);
    LocalTime = fNew;
}
