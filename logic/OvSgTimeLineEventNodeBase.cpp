/*
 * Decides when a timeline event starts and ends by comparing its timeline's node time with the
 * event's own interval. Update finds the timeline among the node's ancestors once and keeps it
 * until Reset, then calls the OnStart and OnEnd hooks as the time enters and leaves the interval.
 * The active bit remembers between frames which of the two is due.
 */
#include "logic/OvSgTimeLineEventNodeBase.h"

#include <algorithm>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvDefNode.h"
#include "logic/OvDefTimeLineEventNodeBase.h"
#include "logic/OvSgTimelineNode.h"
#include "logic/OvTimelineManager.h"

OV_RTTI OvSgTimeLineEventNodeBase::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTimeLineEventNodeBase", &OvSgNode::s_Rtti,
                                          OvMakeClassId("OE00"), 0, 256, &OvTimelineManager::s_pInstance,
                                          &OvNewObject<OvSgTimeLineEventNodeBase>);

OvSgTimeLineEventNodeBase::OvSgTimeLineEventNodeBase() = default;

OvSgTimeLineEventNodeBase::~OvSgTimeLineEventNodeBase()
{
    OvSetCountedLink(m_pTimeline, static_cast<OvSgTimelineNode*>(nullptr));
}

void OvSgTimeLineEventNodeBase::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    pRoot->AddAttribute("For Debug", MakeAttributeType(ATTR_KIND_GROUP_HEADER), nullptr, -1);
    pRoot->AddAttribute("m_uiIsActive", MakeAttributeType(ATTR_KIND_FLAG_BIT), &m_uiIsActive, 1, 0);
    pRoot->AddAttribute("Event Time", MakeAttributeType(ATTR_KIND_GROUP_HEADER), nullptr, -1);
    pRoot->AddAttribute("Start", MakeAttributeType(ATTR_TYPE_F32), &m_fStart);
    pRoot->AddAttribute("Duration", MakeAttributeType(ATTR_TYPE_F32), &m_fDuration);
    // Shown only: the flag goes on after the float bounds are set.
    if (OvAttribute* pEnd = pRoot->AddAttribute("End", MakeAttributeType(ATTR_TYPE_F32), &m_fEnd))
        pEnd->m_Type.m_uiKind |= ATTR_NOT_SAVED;
}

int OvSgTimeLineEventNodeBase::Reset(OvMessage* pMessage)
{
    m_uiIsActive = 0;
    // Dropping the link makes the next Update search the ancestors again, so a node moved under
    // another timeline follows the new one after a reset.
    OvSetCountedLink(m_pTimeline, static_cast<OvSgTimelineNode*>(nullptr));
    OvSgNode::Reset(pMessage);
    return 1;
}

void OvSgTimeLineEventNodeBase::InitFromDefinition()
{
    if (const auto* pDef = dynamic_cast<const OvDefTimeLineEventNodeBase*>(GetDefinition()))
    {
        m_fStart = pDef->m_fStart;
        m_fDuration = pDef->m_fDuration;
    }
}

void OvSgTimeLineEventNodeBase::Update()
{
    if (!m_pTimeline)
    {
        auto* pTimeline =
            static_cast<OvSgTimelineNode*>(OvSgNode::FindParentOfClass(this, &OvSgTimelineNode::s_Rtti));
        if (!pTimeline)
            return;
        OvSetCountedLink(m_pTimeline, pTimeline);
    }
    const float t = m_pTimeline->GetNodeTime();
    const float fStart = m_fStart;
    // SetDuration can push the end past the timeline's length: with Start 4, Duration 3 and length
    // 5 the event finishes at 5, not 7.
    const float fFinish = std::min(m_fStart + m_fDuration, m_pTimeline->GetLength());
    if (t < fStart)
    {
        m_uiIsActive = 0;   // moved back before the event: no end
        return;
    }
    // Both bounds are strict, so an event with Start 0 begins on the first update whose time is
    // above 0.
    if (t > fStart && t < fFinish)
    {
        if (!IsActive())
        {
            // The bit is set after the hook, so OnStart itself still sees IsActive as false.
            OnStart();
            m_uiIsActive = 1;
        }
        return;
    }
    if (t >= fFinish && IsActive())
    {
        // OnEnd comes before the rewind, so it can still read the event's elapsed local time.
        OnEnd();
        LocalTime = 0.0f;
        m_uiIsActive = 0;
    }
}

float OvSgTimeLineEventNodeBase::RampLevel(float fElapsed, float fLeadIn, float fLeadOut, float fDuration)
{
    const float fIn = fLeadIn > 0.0f ? std::min(fElapsed / fLeadIn, 1.0f) : 1.0f;
    // With lead-in 2, lead-out 4, duration 10 and 9 elapsed, fIn is 1 and fOut is (4 + 9 - 10) / 4
    // = 0.75, giving 0.25. fOut has no upper clamp, so with a lead-out the result is negative once
    // fElapsed passes fDuration.
    const float fOut = fLeadOut > 0.0f ? std::max((fLeadOut + fElapsed - fDuration) / fLeadOut, 0.0f) : 0.0f;
    return fIn - fOut;
}

OvAttributeType OvSgTimeLineEventNodeBase::RangedFloatType(float fMin, float fMax)
{
    OvAttributeType type = MakeAttributeType(ATTR_TYPE_F32);
    // Copies the bits of the bounds instead of assigning them, so no numeric conversion can alter
    // them.
    std::memcpy(&type.m_Min, &fMin, sizeof(float));
    std::memcpy(&type.m_Max, &fMax, sizeof(float));
    return type;
}
