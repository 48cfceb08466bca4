#pragma once
// OvMessage and OvMessageHandlerBase: the message record nodes send each other,
// and the base of a message channel (a named category of messages with its own
// list of message names and codes, which knows how to carry a message out).
//
// Ownership: a message holds counted references on its target and sender once
// they are set with SetTarget / SetSender; ReleaseNodes drops them (the record's
// destructor does not, because messages delivered at once are built on the
// stack by senders that keep their own references). A channel belongs to the
// manager that owns it; it has no class record and is not a node.
// Thread: main thread; the message manager's queue has its own lock.
// Errors: none.
#include <cstdint>
#include <vector>

#include "core/OvString.h"

class OvMessageHandlerBase;
class OvNodeBase;
class OvStringArray;

class OvMessage
{
public:
    OvMessage() = default;
    OvMessage(const OvMessage&) = delete;
    OvMessage& operator=(const OvMessage&) = delete;

    // Bit 0 of the command word is the flag, bits 1 to 15 the message id.
    uint16_t GetFlag() const { return uint16_t(m_uiCommand & 1u); }
    uint16_t GetId() const { return uint16_t(m_uiCommand >> 1); }
    void SetCommand(uint16_t uiFlag, uint16_t uiId) { m_uiCommand = uint16_t((uiFlag & 1u) + 2u * (uiId & 0x7FFFu)); }

    // Replace the target or sender, adding a reference to the new node and
    // releasing the old one.
    void SetTarget(OvNodeBase* pNode);
    void SetSender(OvNodeBase* pNode);
    // Releases the target and sender references and clears both.
    void ReleaseNodes();

    uint32_t m_uiDueSeconds = 0;                 // due time, whole seconds of game time
    float m_fDueFraction = 0.0f;                 // fraction of the second; negative: deliver at once
    OvNodeBase* m_pTarget = nullptr;             // counted reference
    OvNodeBase* m_pSender = nullptr;             // counted reference
    OvMessageHandlerBase* m_pHandler = nullptr;  // channel; null for a plain node message
    uint16_t m_uiCommand = 0;                    // bit 0 flag, bits 1-15 message id
    uint16_t m_uiKind = 0;                       // plain node messages: 2 set, 3 clear base flags, 4 command
    uint32_t m_uiParam = 0;                      // integer parameter (the flag mask for kinds 2 and 3)
    OvString m_Text;                             // text parameter
};

// One entry of a channel's message list; its position is the message id.
struct OvMessageEntry
{
    OvString m_Name;
    uint32_t m_uiCode = 0;
};

class OvMessageHandlerBase
{
public:
    explicit OvMessageHandlerBase(OvNodeBase* pOwner = nullptr);
    virtual ~OvMessageHandlerBase();
    OvMessageHandlerBase(const OvMessageHandlerBase&) = delete;
    OvMessageHandlerBase& operator=(const OvMessageHandlerBase&) = delete;

    // Carries a message of this channel out on its target. Empty in the base.
    virtual void HandleMessage(OvMessage* pMessage) {}

    // Appends an entry to the message list (grown like the pointer array) and
    // returns its index, the message id that refers to it.
    int32_t AddMessage(const char* pcName, uint32_t uiCode);
    int32_t GetMessageCount() const { return int32_t(m_Messages.size()); }
    const OvMessageEntry* GetMessage(int32_t iIndex) const;
    // The index of the first entry whose name is exactly the text; 0, the
    // "INVALID" entry of every channel, when there is none (or for null).
    int32_t FindMessageIndex(const char* pcName) const;
    // Appends every entry's name to the list, in entry order.
    void ListMessageNames(OvStringArray& rList) const;

    OvNodeBase* m_pOwner = nullptr;   // the manager the channel belongs to; may be null
    OvString m_Name;                  // "Invalid" until the subclass names the channel
    std::vector<OvMessageEntry> m_Messages;
    uint16_t m_uiGrowStep = 1;        // entries added at the next growth
};
