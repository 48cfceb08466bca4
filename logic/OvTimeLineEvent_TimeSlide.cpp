/*
 * Ramps a time multiplier away from 1 and back while the event is active. Update derives it from
 * LocalTime and writes it to one place: the chosen node's LocalTimeScale or, without such a node,
 * the global clock. OnEnd restores the clock, whereas a node's scale is restored only in Reset.
 */
#include "logic/OvTimeLineEvent_TimeSlide.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "logic/OvTimelineManager.h"
#include "runtime/OvClockManager.h"

OV_RTTI OvDefTimeLineEvent_TimeSlide::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTimeLineEvent_TimeSlide",
                                             &OvDefTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE15"), 0, 224,
                                             &OvTimelineManager::s_pInstance,
                                             &OvNewObject<OvDefTimeLineEvent_TimeSlide>);
OV_RTTI OvSgTimeLineEvent_TimeSlide::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTimeLineEvent_TimeSlide",
                                            &OvSgTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE16"), 0, 272,
                                            &OvTimelineManager::s_pInstance,
                                            &OvNewObject<OvSgTimeLineEvent_TimeSlide>);

namespace
{
// Does nothing while there is no clock manager.
void SetClockScale(float fScale)
{
    if (OvClockManager* pClock = OvClockManager::Get())
        pClock->m_fTimeScale = fScale;
}
}  // namespace

OvSgNode* OvDefTimeLineEvent_TimeSlide::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                       int bWithChildren)
{
    auto* pInstance = new OvSgTimeLineEvent_TimeSlide;
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    pInstance->InitFromDefinition();
    return pInstance;
}

OvSgTimeLineEvent_TimeSlide::OvSgTimeLineEvent_TimeSlide()
{
    SetDuration(2.0f);
}

OvSgTimeLineEvent_TimeSlide::~OvSgTimeLineEvent_TimeSlide()
{
    OvSetCountedLink(m_pNodeToSetTimeMulOn, static_cast<OvNodeBase*>(nullptr));
}

void OvSgTimeLineEvent_TimeSlide::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    pRoot->AddAttribute("TargetTimeScale", RangedFloatType(0.01f, 3.4e37f), &m_fTargetTimeScale);
    pRoot->AddAttribute("LeadInTime", MakeAttributeType(ATTR_TYPE_F32), &m_fLeadInTime);
    pRoot->AddAttribute("LeadOutTime", MakeAttributeType(ATTR_TYPE_F32), &m_fLeadOutTime);
    pRoot->AddAttribute("NodeToSetTimeMulOn", MakeAttributeType(ATTR_TYPE_NODE_POINTER), &m_pNodeToSetTimeMulOn);
}

int OvSgTimeLineEvent_TimeSlide::Reset(OvMessage* pMessage)
{
    OnEnd();
    m_uiIsActive = 0;
    const int iResult = OvSgTimeLineEventNodeBase::Reset(pMessage);
    // OnEnd above deals with the clock alone, so a node's scale has to be put back here.
    if (auto* pNode = dynamic_cast<OvSgNode*>(m_pNodeToSetTimeMulOn))
        pNode->LocalTimeScale = 1.0f;
    return iResult;
}

void OvSgTimeLineEvent_TimeSlide::Update()
{
    OvSgTimeLineEventNodeBase::Update();
    if (!IsActive() || m_fDuration <= 0.0f)
        return;
    LocalTime += GetDeltaTime();
    const float fLevel = RampLevel(LocalTime, m_fLeadInTime, m_fLeadOutTime, m_fDuration);
    // Blends from 1 to the target by the level: a target of 0.25 at level 0.5 gives 1 - 0.75 x 0.5
    // = 0.625. Level 0 gives exactly 1, so the ramp joins normal speed without a jump.
    const float fMul = 1.0f + (m_fTargetTimeScale - 1.0f) * fLevel;
    if (auto* pNode = dynamic_cast<OvSgNode*>(m_pNodeToSetTimeMulOn))
        pNode->LocalTimeScale = fMul;
    else
        SetClockScale(fMul);
}

void OvSgTimeLineEvent_TimeSlide::OnEnd()
{
    // Writes 1 rather than a remembered earlier scale, and does so even when a node was the
    // target.
    SetClockScale(1.0f);
}
