#pragma once
// OvSgRamp: a ramp instance. It runs a transition of its curve input from
// StartInputValue to EndInputValue over TransitionTime seconds of node time and
// each frame writes the definition's curve, scaled into the output range, into a
// named u32 or f32 attribute of its target (the node named TargetUid, or its
// parent). Trigger restarts the transition; GetValue evaluates without writing and
// can blend with a first child ramp.
//
// Ownership: reference counted; listed by the ramp manager. Holds a counted
// reference on its resolved target (released before each new resolution and at
// destruction); the resolved attribute belongs to the target's class record.
// Thread: main thread. Errors: nothing is reported; without a target or a
// matching attribute the ramp stays silent (and keeps searching by name).
#include <cstdint>

#include "core/OvSgNode.h"
#include "core/OvString.h"

class OvAttribute;
class OvDefRamp;

enum : uint32_t
{
    OV_RAMP_BLEND_NONE = 0,
    OV_RAMP_BLEND_MULTIPLY = 1,
    OV_RAMP_BLEND_ADD = 2,
    OV_RAMP_BLEND_SUBTRACT = 3,
    OV_RAMP_BLEND_DIVIDE = 4,
};

class OvSgRamp : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvSgRamp)

public:
    OvSgRamp();
    // Releases the target.
    ~OvSgRamp() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Restarts the transition when AttributeName is set (see the .cpp). Returns 1.
    int Reset(OvMessage* pMessage) override;
    // One step of the transition.
    void Update() override;
    // Resolves the target again and captures its value when asked to.
    void PostResetUpdate() override;
    // The flags of OvNodeBase::Trigger, then the transition from its start.
    int Trigger(OvMessage* pMessage) override;

    // Writes the value for curve input x into the target.
    virtual void ApplyValue(float x);
    // The value for input x, blended with the first child ramp; writes nothing.
    virtual float GetValue(float x, int bSkipInputMapping, int bSkipOutputMapping);

    // Finds the target node and attribute unless a target is held.
    void ResolveTarget();
    OvDefRamp* GetRampDef() const;
    OvNodeBase* GetTarget() const { return m_pTarget; }
    OvAttribute* GetResolvedAttribute() const { return m_pAttribute; }

    float StartInputValue = 0.0f;
    float EndInputValue = 1.0f;
    float TransitionTime = 1.0f;        // seconds
    float m_fElapsed = 0.0f;            // seconds since the transition started
    uint32_t Loop = 0;
    OvString AttributeName;
    OvAttribute* m_pAttribute = nullptr;  // of the target's class, not owned
    float RampValueMultiplier = 1.0f;
    float RampValueOffset = 0.0f;
    uint32_t m_uiRunning = 1;
    OvString TargetUid;
    OvNodeBase* m_pTarget = nullptr;    // counted
    uint32_t TakeAttributeValueAsOutputMax = 0;
    float m_fCapturedValue = 0.0f;
    uint32_t BlendChildMode = OV_RAMP_BLEND_NONE;

protected:
    // Writes value + offset into the target.
    void Write(float fValue);
    // Takes the target's current value when TakeAttributeValueAsOutputMax is set.
    void CaptureValue();
    // The end-of-range write of a curve value c (without the captured value).
    float MappedValue(float c) const;
};
