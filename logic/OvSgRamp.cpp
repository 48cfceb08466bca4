/*
 * Drives a numeric attribute of another node along the definition's curve over TransitionTime, and
 * also answers direct queries through GetValue. Reset finds the target and starts the ramp,
 * PostResetUpdate looks it up again and captures its value, and Update then writes one value per
 * call until the time is up. Trigger restarts the run. The elapsed time, the running flag and the
 * captured value are the state these steps share.
 */
#include "logic/OvSgRamp.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvDefNode.h"
#include "logic/OvAttributeTarget.h"
#include "logic/OvDefRamp.h"
#include "logic/OvRampManager.h"
#include "runtime/OvClockManager.h"

OV_RTTI OvSgRamp::s_Rtti(OV_CLASS_KIND_NODE, "OvSgRamp", &OvSgNode::s_Rtti, OvMakeClassId("ORRI"), 0, 288,
                         &OvRampManager::s_pInstance, &OvNewObject<OvSgRamp>);

OvSgRamp::OvSgRamp() = default;

OvSgRamp::~OvSgRamp()
{
    OvSetCountedLink(m_pTarget, static_cast<OvNodeBase*>(nullptr));
}

void OvSgRamp::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvRampNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvRampNode.bmp";
    pRoot->AddAttribute("TargetUid", MakeAttributeType(ATTR_TYPE_STRING), &TargetUid);
    pRoot->AddAttribute("AttributeName", MakeAttributeType(ATTR_TYPE_STRING), &AttributeName);
    pRoot->AddAttribute("TakeAttributeValueAsOutputMax", MakeAttributeType(0x405u), &TakeAttributeValueAsOutputMax);
    pRoot->AddAttribute("StartInputValue", MakeAttributeType(ATTR_TYPE_F32), &StartInputValue);
    pRoot->AddAttribute("EndInputValue", MakeAttributeType(ATTR_TYPE_F32), &EndInputValue);
    pRoot->AddAttribute("TransitionTime", MakeAttributeType(ATTR_TYPE_F32), &TransitionTime);
    pRoot->AddAttribute("Loop", MakeAttributeType(0x405u), &Loop);
    pRoot->AddAttribute("RampValueMultiplier", MakeAttributeType(ATTR_TYPE_F32), &RampValueMultiplier);
    pRoot->AddAttribute("RampValueOffset", MakeAttributeType(ATTR_TYPE_F32), &RampValueOffset);
    OvAttribute* pBlend = pRoot->AddAttribute("BlendChildMode", MakeAttributeType(0x705u), &BlendChildMode);
    for (const char* pcName : {"None", "Multiply", "Add", "Subtract", "Divide"})
        pBlend->AddEnumName(pcName);
}

OvDefRamp* OvSgRamp::GetRampDef() const
{
    return dynamic_cast<OvDefRamp*>(GetDefinition());
}

void OvSgRamp::ResolveTarget()
{
    // Update calls this each time it runs, so a held target must cost nothing, and one that could
    // not be found earlier is picked up later.
    if (m_pTarget)
        return;
    OvNodeBase* pCandidate = FindAttributeTargetNode(this, TargetUid);
    if (!pCandidate)
        return;
    m_pAttribute = FindClassAttribute(pCandidate, AttributeName);
    OvSetCountedLink(m_pTarget, pCandidate);
}

void OvSgRamp::Write(float fValue)
{
    // The offset is added here, so captured and mapped values both receive it.
    WriteAttributeValue(m_pAttribute, m_pTarget, fValue + RampValueOffset);
}

void OvSgRamp::CaptureValue()
{
    if (TakeAttributeValueAsOutputMax && m_pAttribute)
        ReadAttributeValue(m_pAttribute, m_pTarget, m_fCapturedValue);
}

float OvSgRamp::MappedValue(float c) const
{
    const OvDefRamp* pDef = GetRampDef();
    return pDef ? (pDef->OutputMax - pDef->OutputMin) * RampValueMultiplier * (pDef->OutputMin + c) : 0.0f;
}

void OvSgRamp::ApplyValue(float x)
{
    OvDefRamp* pDef = GetRampDef();
    if (!pDef)
        return;
    const float c = pDef->Curve(x);
    // In capture mode the curve scales the captured value and the output range plays no part: 8
    // captured, a multiplier of 1 and c = 0.25 give 2 before the offset.
    Write(TakeAttributeValueAsOutputMax ? RampValueMultiplier * m_fCapturedValue * c : MappedValue(c));
}

void OvSgRamp::Update()
{
    // While the clock is frozen nothing is written and m_fElapsed stands still, so the ramp goes
    // on from the same point afterwards.
    if (const OvClockManager* pClock = OvClockManager::Get(); pClock && pClock->IsFrozen())
        return;
    ResolveTarget();
    OvDefRamp* pDef = GetRampDef();
    // A TransitionTime of 0 leaves here, which also keeps the division below from dividing by
    // zero.
    if (!m_uiRunning || TransitionTime == 0.0f || !m_pTarget || !pDef)
        return;
    if (TransitionTime > m_fElapsed)
    {
        // Going from 0 to 1 over 2 seconds, an elapsed 0.5 gives an input of 0.25. The time is
        // advanced after the write, so the first update writes the value at StartInputValue.
        ApplyValue(StartInputValue + (EndInputValue - StartInputValue) * (m_fElapsed / TransitionTime));
        m_fElapsed += GetDeltaTime();
        return;
    }
    // The transition is over: the end value, whatever was captured.
    Write(MappedValue(pDef->Curve(EndInputValue)));
    // A looping ramp starts again from zero at the next update; time past the end is not carried
    // over. A single run stops and leaves the end value in the attribute.
    if (Loop)
        m_fElapsed = 0.0f;
    else
        m_uiRunning = 0;
}

int OvSgRamp::Trigger(OvMessage* pMessage)
{
    OvSgNode::Trigger(pMessage);
    m_fElapsed = 0.0f;
    m_uiRunning = 1;
    if (TakeAttributeValueAsOutputMax && m_pAttribute)
    {
        // The read must come before the write below, or the ramp would capture its own output. The
        // curve's value at input 0 is then written at once, without waiting for Update.
        CaptureValue();
        ApplyValue(0.0f);
    }
    return 1;
}

int OvSgRamp::Reset(OvMessage* pMessage)
{
    m_fElapsed = 0.0f;
    m_pAttribute = nullptr;
    // With no attribute named, the running flag and the held target stay as they were, and the
    // base reset is not called.
    if (AttributeName.IsEmpty())
        return 1;
    // ResolveTarget does nothing while a target is held, so the link has to go before the new
    // lookup.
    OvSetCountedLink(m_pTarget, static_cast<OvNodeBase*>(nullptr));
    ResolveTarget();
    // A reset starts the ramp by itself; no trigger is needed.
    m_uiRunning = 1;
    OvSgNode::Reset(pMessage);
    return 1;
}

void OvSgRamp::PostResetUpdate()
{
    OvSetCountedLink(m_pTarget, static_cast<OvNodeBase*>(nullptr));
    ResolveTarget();
    // The capture follows the lookup because it reads through the target and attribute found
    // there.
    CaptureValue();
}

float OvSgRamp::GetValue(float x, int bSkipInputMapping, int bSkipOutputMapping)
{
    OvDefRamp* pDef = GetRampDef();
    // The multiplier and offset apply even when output mapping is skipped. Without a definition
    // only the offset is left.
    float v = pDef ? pDef->Evaluate(x, bSkipInputMapping, bSkipOutputMapping) * RampValueMultiplier + RampValueOffset
                   : RampValueOffset;
    if (BlendChildMode == OV_RAMP_BLEND_NONE)
        return v;
    // Only the first child takes part, but its GetValue blends with its own first child in turn,
    // so a chain of ramps is worked out from the bottom up.
    auto* pChild = dynamic_cast<OvSgRamp*>(GetFirstChild());
    if (!pChild)
        return v;
    const float o = pChild->GetValue(x, bSkipInputMapping, bSkipOutputMapping);
    switch (BlendChildMode)
    {
    case OV_RAMP_BLEND_MULTIPLY:
        return v * o;
    case OV_RAMP_BLEND_ADD:
        return v + o;
    // The child is the right-hand operand here and in the division: v = 6 and o = 3 give 3 and 2.
    case OV_RAMP_BLEND_SUBTRACT:
        return v - o;
    case OV_RAMP_BLEND_DIVIDE:
        return v / o;
    default:
        return v;
    }
}
