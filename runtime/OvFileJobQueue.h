#pragma once
// OvFileJobQueue: one of the file manager's six priority queues of load requests.
// A doubly linked list of queue nodes, served first in, first out, with a list of
// spare nodes: a node is allocated once, recycled through the spare list and
// freed only when the queue is emptied at the file manager's destruction.
//
// Ownership: each queued node holds a counted reference on its request record;
// Pop hands that reference to the caller. The queue owns its nodes.
// Thread: any thread may push and pop; the queue's spin lock (SpinYield back-off)
// is held only while a node is linked or unlinked, never while a record is
// released.
// Errors: none; a null record is not queued.
#include <cstdint>

#include "core/OvSpinLock.h"

class OvDefAsyncFileHandle;

struct OvFileJobQueueNode
{
    OvDefAsyncFileHandle* m_pJob = nullptr;  // counted
    OvFileJobQueueNode* m_pNext = nullptr;
    OvFileJobQueueNode* m_pPrev = nullptr;
};

class OvFileJobQueue
{
public:
    OvFileJobQueue() = default;
    // Empty.
    ~OvFileJobQueue();
    OvFileJobQueue(const OvFileJobQueue&) = delete;
    OvFileJobQueue& operator=(const OvFileJobQueue&) = delete;

    // Links the record at the tail in a node from the spare list (a new one when
    // the list is empty); the node takes a counted reference.
    void Push(OvDefAsyncFileHandle* pJob);
    // Unlinks the head and puts its node on the spare list. Answers its record
    // with the node's reference, which the caller releases; null when empty.
    OvDefAsyncFileHandle* Pop();
    // Frees the queued and the spare nodes and releases the queued records.
    void Empty();

    bool IsEmpty() const;
    // Queued and spare node counts, walked under the lock.
    uint32_t GetCount() const;
    uint32_t GetSpareCount() const;

    // --- Fields, in the engine's order ----------------------------------------------
    OvFileJobQueueNode* m_pHead = nullptr;
    OvFileJobQueueNode* m_pTail = nullptr;
    OvFileJobQueueNode* m_pSpare = nullptr;   // linked through m_pNext
    mutable OvSpinLock m_Lock;
};
