#pragma once
// OvLuaScriptMessageHandler: the "LUA" message channel, through which nodes ask a
// script instance to run one of its functions ("FUNCTION", the string parameter
// naming the function). Messages: "INVALID" 0, "FUNCTION" 1, "CALLBACK" 2. The
// channel itself carries nothing out: the script instance node handles "LUA"
// messages in its own HandleMessage; a message no target handles is dropped.
//
// Ownership: one object embedded in the script manager, which appends it to its
// message channels when it creates its runtime data. Not a node.
// Thread: main thread. Errors: none.
#include <cstdint>

#include "core/OvMessage.h"

// Message codes of the channel, and the masked id word that reads as each.
enum : uint32_t
{
    OV_LUA_MSG_INVALID = 0,
    OV_LUA_MSG_FUNCTION = 1,
    OV_LUA_MSG_CALLBACK = 2,
};
// Bit 0 of the id word is the record's own flag.
inline constexpr uint32_t OV_LUA_MSG_ID_MASK = 0xFFFEu;

class OvLuaScriptMessageHandler : public OvMessageHandlerBase
{
public:
    explicit OvLuaScriptMessageHandler(OvNodeBase* pOwner = nullptr);
    ~OvLuaScriptMessageHandler() override;

    // Nothing: script instances handle the category themselves.
    void HandleMessage(OvMessage* pMessage) override {}

    // The code of a message of this channel (the id word masked, halved).
    static uint32_t GetCode(const OvMessage* pMessage) { return (pMessage->m_uiCommand & OV_LUA_MSG_ID_MASK) >> 1; }
};
