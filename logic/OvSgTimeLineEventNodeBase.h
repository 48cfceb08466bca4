#pragma once
// OvSgTimeLineEventNodeBase: the instance base of every timeline event, active
// for an interval of its timeline's time. Its Update is the firing rule: OnStart
// on the first update whose time is strictly after Start, OnEnd on the first
// whose time reaches the end of the interval (clamped to the timeline's length);
// moving the time back before Start deactivates it silently. Kinds override
// InitFromDefinition, OnStart and OnEnd; a kind that overrides Update calls this
// one first. The node's local time is the time since the start.
//
// Ownership: reference counted; listed by the timeline manager. Holds a counted
// reference on its timeline (the nearest timeline ancestor, found on the first
// update, dropped by Reset). Thread: main thread. Errors: nothing is reported;
// an event with no timeline ancestor does nothing.
#include <cstdint>

#include "core/OvAttribute.h"
#include "core/OvSgNode.h"

class OvSgTimelineNode;

class OvSgTimeLineEventNodeBase : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvSgTimeLineEventNodeBase)

public:
    OvSgTimeLineEventNodeBase();
    // Releases the timeline.
    ~OvSgTimeLineEventNodeBase() override;

    // "For Debug", "m_uiIsActive" (not saved), "Event Time", "Start", "Duration",
    // "End" (not saved).
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int CreateRuntimeData() override { return 1; }
    // Inactive, timeline dropped, then the plain instance reset; no OnEnd. Returns 1.
    int Reset(OvMessage* pMessage) override;
    // The firing rule.
    void Update() override;

    // Copies Start and Duration from the definition (when it is an event definition).
    virtual void InitFromDefinition();
    virtual void OnStart() {}
    virtual void OnEnd() {}
    virtual OvNodeBase* GetEventTarget() { return nullptr; }
    virtual OvNodeBase* GetEventLocation() { return nullptr; }

    // Duration = fSeconds, End = Start + fSeconds (the timeline's length does not grow).
    void SetDuration(float fSeconds)
    {
        m_fDuration = fSeconds;
        m_fEnd = m_fStart + fSeconds;
    }
    // The ramp of the kinds that fade: rises from 0 to 1 over the lead-in, holds,
    // and falls over the last lead-out seconds of the duration (a lead time of 0
    // or less: no ramp on that side).
    static float RampLevel(float fElapsed, float fLeadIn, float fLeadOut, float fDuration);
    // An f32 attribute type with these bounds.
    static OvAttributeType RangedFloatType(float fMin, float fMax);
    float GetStart() const { return m_fStart; }
    float GetDuration() const { return m_fDuration; }
    bool IsActive() const { return (m_uiIsActive & 1u) != 0; }
    OvSgTimelineNode* GetTimeline() const { return m_pTimeline; }

    uint32_t m_uiIsActive = 0;               // bit 0: between start and end
    OvSgTimelineNode* m_pTimeline = nullptr; // counted
    float m_fStart = 0.0f;                   // seconds
    float m_fDuration = 1.0f;                // seconds
    float m_fEnd = 1.0f;                     // Start + Duration as last set by SetDuration; shown only
};
