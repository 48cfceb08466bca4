#pragma once
// OvDeferredDeleteList: nodes whose last reference went and that no manager
// took wait here until the end of the frame after the one in which they were
// queued, so that no node is destroyed while a traversal or the frame's render
// job may still use it.
//
// Two banks: bank i is filled while FrameBufferIndex is i. The end-of-frame step
// calls FlushCurrent, which destroys the other bank, just before the indices
// flip; so a node queued in frame N is destroyed at the end of frame N + 1. A
// node released by a Destroy during a flush is queued in the bank being filled
// and waits one more frame.
//
// Ownership: a member of the application object. The banks hold no references; a
// queued node carries the extension flag delete pending and belongs to the list
// until it is destroyed. The bank storage is the list's; the owner flushes
// (FlushAll) before destroying the list, which frees only the storage.
// Thread: Add from any thread (under the list's spin lock, including the
// selection test); flushes on the main thread only.
// Errors: nothing is reported. A null node, a node already delete pending and a
// bank number other than 0, 1 or -1 are ignored.
#include <cstdint>

#include "core/OvPtrArray.h"
#include "core/OvSpinLock.h"

class OvNodeBase;

// Room of each bank when the list is made.
inline constexpr uint32_t OV_DEFERRED_DELETE_CAPACITY = 1000;

class OvDeferredDeleteList
{
public:
    OvDeferredDeleteList();
    ~OvDeferredDeleteList();
    OvDeferredDeleteList(const OvDeferredDeleteList&) = delete;
    OvDeferredDeleteList& operator=(const OvDeferredDeleteList&) = delete;

    // Queues the node in bank FrameBufferIndex: sets delete pending and clears the
    // application's selection when it is this node.
    void Add(OvNodeBase* pNode);
    // Destroys every node of bank 0 or 1 (each gets extension bit 6 first), nodes
    // appended to that bank meanwhile included, and empties it; the storage stays.
    // -1 flushes 0 then 1, and again while bank 0 is not empty.
    void FlushBank(int32_t iBank);
    // Flushes both banks while either is not empty (the application's last step).
    void FlushAll();
    // Flushes bank OtherFrameBufferIndex (the end-of-frame step, before the flip).
    void FlushCurrent();

    uint32_t GetCount(uint32_t uiBank) const;
    // Whether the node waits in a bank (a linear search, for tests and checks).
    bool Contains(const OvNodeBase* pNode) const;

    // Fields, in the engine's order.
    OvPtrArray m_Banks[2];   // OvNodeBase*, no references held
    mutable OvSpinLock m_Lock;
};
