#pragma once
// How an audio instance bound to an animator channel reads that channel's trigger
// value in a frame buffer: a reader function answers whether the channel carries a
// trigger value, and the value.
//
// The default reader reads the animator's channel state of that buffer (a state
// carries a trigger value when bit 15 of its flags word is set; the value is its
// word 15, which a stream's step curve on that word writes). Only the rig's
// channels count, not its extra entries. Tests may install their own reader.
// Thread: main thread. Errors: false for anything missing.
#include <cstdint>

class OvSgTransformNode;

using OvAudioChannelTriggerReader = bool (*)(OvSgTransformNode* pAnimator, uint32_t uiBuffer, int32_t iChannel,
                                             float& rfValue);

// Installs a reader (null restores the default); answers the one before.
OvAudioChannelTriggerReader OvSetAudioChannelTriggerReader(OvAudioChannelTriggerReader pfnReader);
// The channel's trigger value through the installed reader.
bool OvReadAudioChannelTrigger(OvSgTransformNode* pAnimator, uint32_t uiBuffer, int32_t iChannel, float& rfValue);
// The default reader: the animator's own channel state.
bool OvReadAnimatorChannelTrigger(OvSgTransformNode* pAnimator, uint32_t uiBuffer, int32_t iChannel, float& rfValue);
