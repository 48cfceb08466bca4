/*
 * Drives the emission rate that OvSgMdlParticleNode reads each frame and shuts the emitter down
 * after a stop. CreateRuntimeData takes the rate and optional channel from the definition and
 * joins the system, which LinkParticleShapes needs before it can reach any shape. Update then
 * samples the channel into m_fCurrentRate. A stop works in two stages: m_bStopped halts births at
 * once, while m_uiDisablePending keeps Update checking until the living particles are gone.
 */
#include "fx/imported/OvSgMdlEmitterNode.h"

#include <algorithm>
#include <vector>

#include "core/OV_RTTI.h"
#include "fx/imported/OvDefMdlParticleNodes.h"
#include "fx/imported/OvSgMdlParticleNode.h"
#include "fx/imported/OvSgMdlParticleSystemNode.h"
#include "runtime/OvClockManager.h"

namespace
{
// The type code a channel must carry before its samples may replace the emission rate.
constexpr uint32_t kF32 = 7;

// A missing clock manager counts as running.
bool ClockFrozen()
{
    const OvClockManager* pClock = OvClockManager::Get();
    return pClock && pClock->IsFrozen();
}

// The channel's value at t (0 <= t); its key index moves to the segment found.
float SampleChannel(const OvMdlRateChannel& channel, float fTime, uint32_t& ruiKeyIndex)
{
    const std::vector<float>& times = channel.m_Times;
    const std::vector<float>& values = channel.m_Values;
    // The highest index this function reads; a time past it holds that key's value.
    const uint32_t uiLast = channel.GetKeyCount() - 1;   // n - 2
    if (fTime > times[uiLast])
    {
        ruiKeyIndex = uiLast;
        return values[uiLast];
    }
    // The search starts at the segment of the previous call, so steady playback moves a key or so;
    // the backward walk serves a channel that has looped or been reset.
    uint32_t i = std::min(ruiKeyIndex, uiLast);
    while (i > 0 && fTime < times[i])
        --i;
    while (i < uiLast && fTime > times[i + 1])
        ++i;
    ruiKeyIndex = i;
    if (i >= uiLast)
        return values[i];
    const float fSpan = times[i + 1] - times[i];
    // Two keys at the same time give a zero span; fraction 0 then avoids the division. Between
    // keys at 1 and 3 with values 20 and 40, time 2 gives 0.5 and so 30.
    const float fFraction = fSpan > 0.0f ? (fTime - times[i]) / fSpan : 0.0f;
    return values[i] + (values[i + 1] - values[i]) * fFraction;
}
}  // namespace

OvSgMdlEmitterNode::~OvSgMdlEmitterNode()
{
    if (m_pSystem)
        m_pSystem->RemoveEmitter(this);
}

void OvSgMdlEmitterNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    OvSetMdlParticleIcon(s_Rtti, GetRtti(), OV_MDL_FIELD_ICON);
}

int OvSgMdlEmitterNode::CreateRuntimeData()
{
    auto* pDef = dynamic_cast<OvDefMdlEmitterNode*>(GetDefinition());
    if (!pDef)
        return 0;
    m_bInitialised = 1;
    m_bStopped = 0;
    m_fCurrentRate = pDef->m_fRate;
    m_uiDisablePending = 0;
    // Points into the definition, so it is valid only while this node holds that definition.
    m_pRateChannel = pDef->m_RateChannel.m_bPresent ? &pDef->m_RateChannel : nullptr;
    OvSgTransformNode::CreateRuntimeData();
    // An emitter with no system above it still initialises and returns 1; it just links to no
    // shapes.
    if (OvSgMdlParticleSystemNode* pSystem = OvSgMdlParticleSystemNode::FindSystemOf(this))
        pSystem->AddEmitter(this);
    return 1;
}

void OvSgMdlEmitterNode::DeleteRuntimeData()
{
    if (m_pSystem)
        m_pSystem->RemoveEmitter(this);
    OvSgTransformNode::DeleteRuntimeData();
}

int OvSgMdlEmitterNode::Reset(OvMessage* pMessage)
{
    auto* pDef = dynamic_cast<OvDefMdlEmitterNode*>(GetDefinition());
    if (!pDef)
        return 0;
    m_bStopped = 0;
    m_fCurrentRate = pDef->m_fRate;
    m_uiDisablePending = 0;
    m_fChannelTime = 0.0f;
    m_fLastSampledRate = 0.0f;
    m_uiKeyIndex = 0;
    m_bSampled = false;
    return OvSgTransformNode::Reset(pMessage);
}

int OvSgMdlEmitterNode::Trigger(OvMessage*)
{
    Reset(nullptr);
    m_uiBaseFlags = (m_uiBaseFlags | Bnf_TriggerMask) & ~Bnf_Paused;
    return 1;
}

int OvSgMdlEmitterNode::StopTrigger(OvMessage*)
{
    // The trigger flags stay set here: Update must go on running to see the last particles die.
    m_bStopped = 1;
    m_uiDisablePending = 1;
    return 1;
}

void OvSgMdlEmitterNode::Update()
{
    auto* pDef = dynamic_cast<OvDefMdlEmitterNode*>(GetDefinition());
    if (ClockFrozen() || !pDef)
        return;
    if (const OvMdlRateChannel* pChannel = m_pRateChannel)
    {
        m_uiLoop = pDef->m_uiFlags & 1u;
        const float fStep = GetDeltaTime();
        if (pChannel->m_bAnimated)
        {
            float t = std::max(m_fChannelTime + fStep, 0.0f);
            m_fChannelTime = t;
            bool bSample = true;
            if (t > pChannel->m_fLength)
            {
                if (m_uiLoop)
                {
                    // The overshoot is kept: with length 2, time 1.9 and step 0.3, sampling goes
                    // on at 0.2, not at 0.
                    t -= pChannel->m_fLength;
                    m_fChannelTime = t;
                }
                else
                    bSample = false;   // the last sampled rate stays
            }
            if (bSample)
            {
                const float fValue = SampleChannel(*pChannel, t, m_uiKeyIndex);
                if (pChannel->m_uiTypeCode == kF32)
                {
                    m_fLastSampledRate = fValue;
                    m_bSampled = true;
                }
            }
        }
        // A plain "rate" chunk (or a channel of another type) leaves the
        // definition's rate in force instead of zeroing it every frame.
        if (m_bSampled)
            m_fCurrentRate = m_fLastSampledRate;
    }
    if (!m_uiDisablePending)
        return;
    for (OvSgNode* pChild = GetFirstChild(); pChild;)
    {
        // The reference keeps the child alive while it is inspected; the next sibling is read
        // before Release because that may drop the last reference.
        pChild->AddRef();
        // The exact class is compared, so children of other classes, derived ones included, don't
        // delay the switch-off.
        const auto* pShape = pChild->GetRtti() == &OvSgMdlParticleNode::s_Rtti
                                 ? static_cast<const OvSgMdlParticleNode*>(pChild)
                                 : nullptr;
        const bool bLiving = pShape && pShape->GetLiveCount() > 0;
        OvSgNode* pNext = pChild->GetNextSibling();
        OvNodeBase::Release(pChild);
        if (bLiving)
            return;   // looked at again next frame
        pChild = pNext;
    }
    m_uiBaseFlags &= ~Bnf_TriggerMask;
    m_uiDisablePending = 0;
}

void OvSgMdlEmitterNode::LinkParticleShapes()
{
    auto* pDef = dynamic_cast<OvDefMdlEmitterNode*>(GetDefinition());
    if (!pDef || !m_pSystem)
        return;
    for (OvSgMdlParticleNode* pShape : m_pSystem->FindNamedShapes(pDef->m_ParticleNames))
        pShape->m_pSourceEmitter = this;   // a later emitter overwrites
}
