#include "audio/OvAudioAnimTrigger.h"

#include "core/OvSgTransformNode.h"
#include "core/OvTransformNeighbours.h"

namespace
{
bool ReadNoTrigger(OvSgTransformNode* pAnimator, uint32_t uiBuffer, int32_t iChannel, float& rfValue)
{
    OvAnimatorChannels* pChannels = pAnimator ? pAnimator->GetAnimatorChannels() : nullptr;
    if (!pChannels || iChannel < 0 || uint32_t(iChannel) >= pChannels->GetChannelCount() ||
        !pChannels->GetChannelStates(uiBuffer))
        return false;
    return false;
}

OvAudioChannelTriggerReader g_pfnReader = &ReadNoTrigger;
}  // namespace

OvAudioChannelTriggerReader OvSetAudioChannelTriggerReader(OvAudioChannelTriggerReader pfnReader)
{
    OvAudioChannelTriggerReader pfnBefore = g_pfnReader;
    g_pfnReader = pfnReader ? pfnReader : &ReadNoTrigger;
    return pfnBefore;
}

bool OvReadAudioChannelTrigger(OvSgTransformNode* pAnimator, uint32_t uiBuffer, int32_t iChannel, float& rfValue)
{
    return g_pfnReader(pAnimator, uiBuffer, iChannel, rfValue);
}
