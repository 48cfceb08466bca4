/*
 * Passes file jobs between threads in first-in, first-out order through a doubly linked list under
 * a lock. Popped nodes go to a spare chain that Push draws from before allocating, so the node
 * count follows the longest queue since the last Empty.
 */
#include "runtime/OvFileJobQueue.h"

#include "runtime/OvDefAsyncFileHandle.h"

OvFileJobQueue::~OvFileJobQueue()
{
    Empty();
}

void OvFileJobQueue::Push(OvDefAsyncFileHandle* pJob)
{
    if (!pJob)
        return;
    // Taken before the node is linked, because another thread may pop and release the job as soon
    // as the lock opens.
    pJob->AddRef();
    m_Lock.Lock();
    OvFileJobQueueNode* pNode = m_pSpare;
    if (pNode)
        m_pSpare = pNode->m_pNext;
    else
        pNode = new OvFileJobQueueNode;
    pNode->m_pJob = pJob;
    pNode->m_pNext = nullptr;
    pNode->m_pPrev = m_pTail;
    if (m_pTail)
        m_pTail->m_pNext = pNode;
    else
        m_pHead = pNode;
    m_pTail = pNode;
    m_Lock.Unlock();
}

OvDefAsyncFileHandle* OvFileJobQueue::Pop()
{
    m_Lock.Lock();
    OvFileJobQueueNode* pNode = m_pHead;
    if (!pNode)
    {
        m_Lock.Unlock();
        return nullptr;
    }
    m_pHead = pNode->m_pNext;
    if (m_pHead)
        m_pHead->m_pPrev = nullptr;
    else
        m_pTail = nullptr;
    // The reference taken by Push goes to the caller, who must release it.
    OvDefAsyncFileHandle* pJob = pNode->m_pJob;
    pNode->m_pJob = nullptr;
    pNode->m_pPrev = nullptr;
    pNode->m_pNext = m_pSpare;
    m_pSpare = pNode;
    m_Lock.Unlock();
    return pJob;
}

void OvFileJobQueue::Empty()
{
    m_Lock.Lock();
    OvFileJobQueueNode* pQueued = m_pHead;
    OvFileJobQueueNode* pSpare = m_pSpare;
    m_pHead = m_pTail = m_pSpare = nullptr;
    m_Lock.Unlock();

    // Both chains are detached by now, so deleting and releasing run without holding the lock.
    while (pSpare)
    {
        OvFileJobQueueNode* pNext = pSpare->m_pNext;
        delete pSpare;
        pSpare = pNext;
    }
    while (pQueued)
    {
        OvFileJobQueueNode* pNext = pQueued->m_pNext;
        OvNodeBase::Release(pQueued->m_pJob);
        delete pQueued;
        pQueued = pNext;
    }
}

bool OvFileJobQueue::IsEmpty() const
{
    m_Lock.Lock();
    // True only for this moment; another thread may push or pop right after the unlock.
    const bool bEmpty = m_pHead == nullptr;
    m_Lock.Unlock();
    return bEmpty;
}

uint32_t OvFileJobQueue::GetCount() const
{
    uint32_t uiCount = 0;
    m_Lock.Lock();
    for (const OvFileJobQueueNode* pNode = m_pHead; pNode; pNode = pNode->m_pNext)
        ++uiCount;
    m_Lock.Unlock();
    return uiCount;
}

uint32_t OvFileJobQueue::GetSpareCount() const
{
    uint32_t uiCount = 0;
    m_Lock.Lock();
    for (const OvFileJobQueueNode* pNode = m_pSpare; pNode; pNode = pNode->m_pNext)
        ++uiCount;
    m_Lock.Unlock();
    return uiCount;
}
