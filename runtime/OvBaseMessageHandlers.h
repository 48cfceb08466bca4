#pragma once
// The message manager's three basic channels:
//   "CALLBACK" (OvMessageBaseCallbackHandler): trigger, stop-trigger or reset the target;
//   "BASEOUT"  (OvMessageBaseOutHandler): clear the target's Enabled / ActiveUpdate /
//              ActiveRender flags, or stop-trigger it;
//   "BASEIN"   (OvMessageBaseInHandler): set those flags, or trigger the target.
// Each builds its message list at construction; a message id is the index of an
// entry in that list, and the entry's code says what to do.
//
// Ownership: embedded by value in OvMessageManager, which registers them in its
// channel list when it opens. Lifetime: the manager's.
// Thread: main thread (they act on nodes).
// Errors: a message without a target, with an id beyond the list, or with a code
// the channel does not act on is ignored without a word.
#include <cstdint>

#include "core/OvMessage.h"

// Codes of the basic channels' message entries.
inline constexpr uint32_t OV_MSG_CODE_INVALID = 0;
inline constexpr uint32_t OV_MSG_CODE_TRIGGER = 9;
inline constexpr uint32_t OV_MSG_CODE_STOP_TRIGGER = 10;
inline constexpr uint32_t OV_MSG_CODE_ENABLE = 11;
inline constexpr uint32_t OV_MSG_CODE_ENABLE_ACTIVEUPDATE = 12;
inline constexpr uint32_t OV_MSG_CODE_ENABLE_ACTIVERENDER = 13;
inline constexpr uint32_t OV_MSG_CODE_ENABLE_ACTIVEUPDATE_ACTIVERENDER = 14;
inline constexpr uint32_t OV_MSG_CODE_ACTIVEUPDATE = 15;
inline constexpr uint32_t OV_MSG_CODE_ACTIVERENDER = 16;
inline constexpr uint32_t OV_MSG_CODE_ACTIVEUPDATE_ACTIVERENDER = 17;   // listed, but acts on nothing
inline constexpr uint32_t OV_MSG_CODE_RESET = 19;

// The base-flag mask a code stands for (codes 11 to 16), 0 for any other code.
// Code 17 stays without a mask: the channels have always listed it without acting
// on it, and data that names it relies on that.
uint32_t OvBaseFlagMaskOfCode(uint32_t uiCode);

// "CALLBACK": 0 "INVALID" 0, 1 "TRIGGER" 9, 2 "STOPTRIGGER" 10, 3 "RESET" 19.
class OvMessageBaseCallbackHandler : public OvMessageHandlerBase
{
public:
    explicit OvMessageBaseCallbackHandler(OvNodeBase* pOwner = nullptr);
    // 9: the target's Trigger; 10: StopTrigger; 19: Reset.
    void HandleMessage(OvMessage* pMessage) override;
};

// "BASEOUT": 0 "INVALID", 1-7 the flag sets (codes 11-17), 8 "STOP_TRIGGER" 10.
class OvMessageBaseOutHandler : public OvMessageHandlerBase
{
public:
    explicit OvMessageBaseOutHandler(OvNodeBase* pOwner = nullptr);
    // 10: the target's StopTrigger; 11-16: clears the code's mask from the base flags.
    void HandleMessage(OvMessage* pMessage) override;
};

// "BASEIN": 0 "INVALID", 1-7 the flag sets (codes 11-17), 8 "TRIGGER" 9.
class OvMessageBaseInHandler : public OvMessageHandlerBase
{
public:
    explicit OvMessageBaseInHandler(OvNodeBase* pOwner = nullptr);
    // 9: the target's Trigger; 11-16: sets the code's mask in the base flags.
    void HandleMessage(OvMessage* pMessage) override;
};
