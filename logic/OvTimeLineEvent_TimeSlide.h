#pragma once
// OvDefTimeLineEvent_TimeSlide ('OE15') and OvSgTimeLineEvent_TimeSlide ('OE16'):
// a timeline event that ramps a time multiplier from 1 to TargetTimeScale over
// LeadInTime and back over the last LeadOutTime seconds, on one node's time scale
// or, without a node, on the game clock's. The clock's scale is 1 again at the
// end; a node keeps its last value until a reset.
//
// Ownership: reference counted; listed by the timeline manager.
// NodeToSetTimeMulOn is a counted reference. Thread: main thread. Errors: none.
#include <cstdint>

#include "logic/OvDefTimeLineEventNodeBase.h"
#include "logic/OvSgTimeLineEventNodeBase.h"

class OvDefTimeLineEvent_TimeSlide : public OvDefTimeLineEventNodeBase
{
    OV_DECLARE_NODE_CLASS(OvDefTimeLineEvent_TimeSlide)
public:
    OvDefTimeLineEvent_TimeSlide() { SetDuration(2.0f); }
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgTimeLineEvent_TimeSlide : public OvSgTimeLineEventNodeBase
{
    OV_DECLARE_NODE_CLASS(OvSgTimeLineEvent_TimeSlide)
public:
    OvSgTimeLineEvent_TimeSlide();
    ~OvSgTimeLineEvent_TimeSlide() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // End, inactive, the event base's reset, then a node target's scale back to 1.
    int Reset(OvMessage* pMessage) override;
    // The firing rule, then the multiplier while active.
    void Update() override;
    // The clock's time scale back to 1.
    void OnEnd() override;

    float m_fTargetTimeScale = 1.0f;
    float m_fLeadInTime = 0.0f;          // seconds
    float m_fLeadOutTime = 0.0f;         // seconds
    OvNodeBase* m_pNodeToSetTimeMulOn = nullptr;   // counted
};
