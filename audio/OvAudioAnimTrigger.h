#pragma once
// How an audio instance bound to an animator channel reads that channel's trigger
// value in a frame buffer: a reader function answers whether the channel carries a
// trigger value, and the value.
//
// Stand-in: the default reader finds the animator's channel states but no trigger
// value in them (the channel state's trigger value belongs to the animation streams
// issue, which installs its reader here); tests install their own.
// Thread: main thread. Errors: false for anything missing.
#include <cstdint>

class OvSgTransformNode;

using OvAudioChannelTriggerReader = bool (*)(OvSgTransformNode* pAnimator, uint32_t uiBuffer, int32_t iChannel,
                                             float& rfValue);

// Installs a reader (null restores the default); answers the one before.
OvAudioChannelTriggerReader OvSetAudioChannelTriggerReader(OvAudioChannelTriggerReader pfnReader);
// The channel's trigger value through the installed reader.
bool OvReadAudioChannelTrigger(OvSgTransformNode* pAnimator, uint32_t uiBuffer, int32_t iChannel, float& rfValue);
