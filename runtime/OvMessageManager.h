#pragma once
// OvMessageManager: the manager singleton that delivers messages between nodes,
// at once or at a due game time. It owns the queue of timed messages (sorted by
// due time from the latest, first element, to the earliest, last element), the
// fixed 10,240-byte pool those messages come from, and the three basic channels
// "BASEIN", "BASEOUT" and "CALLBACK". It joins the frame's update phase, where
// Update delivers every queued message that has come due.
//
// Time: "now" is the clock's published game time of the previous tick, read
// through the application interface (GetSeconds + GetSecondFraction); without an
// application it is 0. Tests set those values on their test application.
//
// Ownership: made by its class record (static singleton, stored in s_pInstance,
// the global message-manager slot). A queued message is owned by the manager from
// PostMessage on; it holds counted references on its target and sender until it
// is delivered or dropped, and its record then goes back to the pool. Messages
// sent at once are built by their senders (as a rule on the stack).
// Thread: PostMessage may be called from any thread; everything else runs on the
// main thread. m_QueueLock guards the queue and the recycled entries and is never
// held while a message is delivered or a node is released, so a handler may post
// or send messages itself.
// Errors: the send operations answer 0 when their target, channel or manager is
// missing; AllocMessage answers null when the pool is full or not open. Posting a
// record that does not come from the pool is a programmer error (assertion).
#include <cstdint>

#include "core/OvManagerBase.h"
#include "core/OvSpinLock.h"
#include "runtime/OvBaseMessageHandlers.h"
#include "runtime/OvStdAllocator.h"

class OvMessage;
class OvMessageHandlerBase;
class OvStringArray;

// Bytes of the message pool.
inline constexpr uint32_t OV_MESSAGE_POOL_SIZE = 10240;

// A queued message: allocated one by one and recycled through the free list
// (which links them by m_pNext).
struct OvMessageQueueEntry
{
    OvMessage* m_pMessage = nullptr;
    OvMessageQueueEntry* m_pNext = nullptr;
    OvMessageQueueEntry* m_pPrev = nullptr;
    float m_fDue = 0.0f;   // due time in seconds: whole seconds plus fraction
};

class OvMessageManager : public OvManagerBase
{
public:
    // "OvMessageManager", 'OVMM', 448 bytes, parent OvManagerBase, manager singleton.
    static OV_RTTI s_Rtti;
    // The global message-manager slot: the singleton once built.
    static OvNodeBase* s_pInstance;
    // The singleton, or null before the class records are built.
    static OvMessageManager* Get();

    OvMessageManager();
    ~OvMessageManager() override;

    // --- Node-base and manager operations replaced here ----------------------
    // No attributes; category "Core".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvNodeBase* CreateNew() override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    int CreateRuntimeData() override { return 1; }
    // Drops every queued message without delivering it; returns 1.
    int Reset(OvMessage* pMessage) override;
    // DispatchDueMessages.
    void Update() override;
    // Joins the application's update list, gives the pool its block and lists the
    // channels "BASEIN", "BASEOUT", "CALLBACK"; returns 1. A second Open changes
    // nothing.
    int Open() override;
    // Drops the queued messages without delivering them, frees the pool block,
    // empties the channel list and frees every queue entry. Keeps the name.
    void Close() override;

    // --- Message operations --------------------------------------------------
    // Delivers a message at once (text, parameter) to the manager that lists the
    // class id; 0 when no manager lists it, else 1.
    virtual int SendToManager(OvClassId cClassId, const char* pcText, uint32_t uiParam);
    // Delivers at once: to the target's HandleMessage when there is a target (the
    // node passes a channel message on to its channel), else to the channel's
    // HandleMessage, else nowhere. The sender is not asked.
    virtual void DeliverMessage(OvMessage* pMessage);
    // Delivers at once a message stamped with the current time, without target,
    // with command word (id mod 32768) * 2 + (flag & 1), the kind, *puiParam (0
    // for null) and an empty text. 0 when no channel is given, else 1.
    virtual int SendToChannel(uint32_t uiFlag, uint16_t uiKind, uint32_t uiId, const uint32_t* puiParam,
                              OvMessageHandlerBase* pChannel, OvNodeBase* pSender);
    // The same with a target and no channel. 0 when no target is given, else 1.
    virtual int SendToNode(uint32_t uiFlag, uint16_t uiKind, uint32_t uiId, const uint32_t* puiParam,
                           OvNodeBase* pTarget, OvNodeBase* pSender);
    // Takes over a message from AllocMessage. A negative due fraction, or a due
    // time not later than now, delivers it at once (after the queue lock is
    // released) and gives the record back to the pool; otherwise it is queued
    // behind every message due earlier or at the same time. Null is ignored.
    virtual void PostMessage(OvMessage* pMessage);

    // Delivers, in due order, every queued message whose due time is not later
    // than now; a message whose sender's FilterMessage answers other than 1 is
    // dropped instead. The due entries are taken off the queue under the lock and
    // delivered outside it.
    void DispatchDueMessages();

    // A fresh message record from the pool (all fields zero, no references), for
    // PostMessage; null when the pool is full or the manager is not open.
    OvMessage* AllocMessage();
    // Gives a record from AllocMessage back unposted: releases its references and
    // text. Null is ignored.
    void FreeMessage(OvMessage* pMessage);

    // Queued messages, and the due time of entry i (0 the latest, count - 1 the
    // earliest; i must be below the count).
    int32_t GetQueueCount() const { return m_iQueueCount; }
    float GetQueuedDue(int32_t i) const;
    const OvMessage* GetQueuedMessage(int32_t i) const;
    // The allocator over the pool block (for statistics and checks).
    OvStdAllocator& GetPool() { return m_Pool; }
    // Game time now, as one float in seconds.
    static float GetNow();

    // --- Fields, in the engine's order ----------------------------------------
    OvMessageBaseInHandler m_BaseIn;
    OvMessageBaseOutHandler m_BaseOut;
    OvMessageBaseCallbackHandler m_Callback;

private:
    // Takes the entries off the queue, earliest first, under the lock: all of them,
    // or (bOnlyDue) those due at or before fNow. Answers them linked by m_pNext.
    OvMessageQueueEntry* TakeEntries(bool bOnlyDue, float fNow);
    // Puts a chain linked by m_pNext on the recycling list, under the lock.
    void RecycleEntries(OvMessageQueueEntry* pChain);
    // Releases the message's references and text, clears its channel and gives the
    // record back to the pool.
    void ReturnToPool(OvMessage* pMessage);
    // Drops every queued message without delivering it.
    void DropQueue();
    void FreeRecycledEntries();
    bool IsPoolRecord(const OvMessage* pMessage) const;

    OvMessageQueueEntry* m_pFreeEntries = nullptr;   // recycled entries
    int32_t m_iQueueCount = 0;
    int32_t m_iQueueCapacity = 0;                   // grows by exactly one entry
    OvMessageQueueEntry** m_ppQueue = nullptr;      // latest due first
    OvStdAllocator m_Pool;
    OvSpinLock m_QueueLock;                         // guards the queue and m_pFreeEntries
    uint8_t* m_pPoolBlock = nullptr;                // the OV_MESSAGE_POOL_SIZE bytes m_Pool manages
};

// DeliverMessage on the message manager; nothing without one.
void DeliverMessageNow(OvMessage* pMessage);

// The first channel of that exact name, walking the application's managers in
// list order and each manager's channels in order; *piIndex (when given)
// receives its position counted from 0 across all managers. Null, with the index
// left alone, when no channel has the name.
OvMessageHandlerBase* FindMessageHandler(const char* pcName, int32_t* piIndex);
// Appends the names of every channel of every manager, in the same order.
void ListMessageHandlerNames(OvStringArray& rList);
