#pragma once
// A real animator (anim/) for the audio tests, made from a rig in code. Its own
// translation unit keeps the animation headers apart from the audio ones: both
// folders declare a queue template of one name.
#include <cstdint>

class OvSgTransformNode;

// An animator instance of uiChannels identity channels and uiExtras extra
// entries; one reference for the caller (its definition is held by it).
OvSgTransformNode* OvTestMakeAnimator(uint32_t uiChannels, uint16_t uiExtras);
// Writes the channel's state in both banks as a stream's step curve on the
// trigger word leaves it: the value, and the trigger bit when bCarried.
void OvTestSetChannelTrigger(OvSgTransformNode* pAnimator, uint32_t uiChannel, float fValue, bool bCarried);
uint32_t OvTestAnimatorChannelCount(OvSgTransformNode* pAnimator);
