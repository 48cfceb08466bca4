/*
 * Reads an animator channel's trigger value through a replaceable function pointer. The pointer
 * starts at the default reader and null restores it, so it can be called unchecked.
 */
#include "audio/OvAudioAnimTrigger.h"

#include "anim/OvSgAnimatorNode.h"

namespace
{
OvAudioChannelTriggerReader g_pfnReader = &OvReadAnimatorChannelTrigger;
}  // namespace

bool OvReadAnimatorChannelTrigger(OvSgTransformNode* pAnimator, uint32_t uiBuffer, int32_t iChannel, float& rfValue)
{
    const auto* pNode = dynamic_cast<const OvSgAnimatorNode*>(pAnimator);
    if (!pNode || iChannel < 0 || uint32_t(iChannel) >= pNode->GetChannelCount())
        return false;
    // Only the lowest bit selects the buffer: 2 reads state set 0, 3 reads set 1.
    const std::vector<OvAnimChannelState>& states = pNode->m_aStates[uiBuffer & 1u];
    // The state list has its own length, so the channel count alone does not bound the index.
    if (uint32_t(iChannel) >= states.size())
        return false;
    return states[uint32_t(iChannel)].GetTrigger(rfValue);
}

OvAudioChannelTriggerReader OvSetAudioChannelTriggerReader(OvAudioChannelTriggerReader pfnReader)
{
    OvAudioChannelTriggerReader pfnBefore = g_pfnReader;
    g_pfnReader = pfnReader ? pfnReader : &OvReadAnimatorChannelTrigger;
    return pfnBefore;
}

bool OvReadAudioChannelTrigger(OvSgTransformNode* pAnimator, uint32_t uiBuffer, int32_t iChannel, float& rfValue)
{
    return g_pfnReader(pAnimator, uiBuffer, iChannel, rfValue);
}
