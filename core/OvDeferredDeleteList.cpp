#include "core/OvDeferredDeleteList.h"

#include <cstdlib>

#include "core/OvApplicationInterface.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvNodeBase.h"

OvDeferredDeleteList::OvDeferredDeleteList()
{
    for (OvPtrArray& bank : m_Banks)
    {
        GrowArrayInit(&bank);
        // Room for a busy frame up front; if the allocation fails the bank simply
        // grows on its first append.
        void** ppItems = static_cast<void**>(std::malloc(OV_DEFERRED_DELETE_CAPACITY * sizeof(void*)));
        if (ppItems)
        {
            bank.m_ppItems = ppItems;
            bank.m_uiCapacity = OV_DEFERRED_DELETE_CAPACITY;
        }
        bank.m_uiGrowStep = 1;
    }
}

OvDeferredDeleteList::~OvDeferredDeleteList()
{
    for (OvPtrArray& bank : m_Banks)
        GrowArrayFree(&bank);
}

void OvDeferredDeleteList::Add(OvNodeBase* pNode)
{
    if (!pNode)
        return;
    OvSpinLockGuard guard(m_Lock);
    // Queued once only: a second entry would destroy the node twice.
    if (pNode->IsDeletePending())
        return;
    pNode->m_uiExtFlags |= Bnf_DeletePending;
    if (OvApplicationInterface* pApp = OvGetApplication())
    {
        if (pApp->GetSelectedNode() == pNode)
            pApp->SetSelectedNode(nullptr);
    }
    m_Banks[FrameBufferIndex.load(std::memory_order_acquire) & 1u].Append(pNode);
}

void OvDeferredDeleteList::FlushBank(int32_t iBank)
{
    if (iBank == -1)
    {
        do
        {
            FlushBank(0);
            FlushBank(1);
        } while (GetCount(0) != 0);
        return;
    }
    if (iBank != 0 && iBank != 1)
        return;
    OvPtrArray& bank = m_Banks[iBank];
    uint32_t i = 0;
    for (;;)
    {
        // Items are read under the lock: during a flush at shutdown this may be
        // the bank that Add appends to, and an append may move the storage. The
        // node is destroyed outside it, since its Destroy may queue other nodes.
        m_Lock.Lock();
        if (i >= bank.m_uiCount)
        {
            // Only now, with nothing left unread, is the bank emptied, so a node
            // appended meanwhile is never dropped.
            bank.m_uiCount = 0;
            m_Lock.Unlock();
            return;
        }
        OvNodeBase* pNode = static_cast<OvNodeBase*>(bank.m_ppItems[i++]);
        m_Lock.Unlock();
        if (!pNode)
            continue;
        pNode->m_uiExtFlags |= Bnf_Flushing;
        pNode->Destroy();
    }
}

void OvDeferredDeleteList::FlushAll()
{
    // Both banks are tested: with only bank 1 holding nodes, testing bank 0 alone
    // left them queued and a caller waiting for an empty list spun for ever.
    while (GetCount(0) != 0 || GetCount(1) != 0)
        FlushBank(-1);
}

void OvDeferredDeleteList::FlushCurrent()
{
    FlushBank(int32_t(OtherFrameBufferIndex.load(std::memory_order_acquire) & 1u));
}

uint32_t OvDeferredDeleteList::GetCount(uint32_t uiBank) const
{
    if (uiBank > 1)
        return 0;
    OvSpinLockGuard guard(m_Lock);
    return m_Banks[uiBank].m_uiCount;
}

bool OvDeferredDeleteList::Contains(const OvNodeBase* pNode) const
{
    OvSpinLockGuard guard(m_Lock);
    for (const OvPtrArray& bank : m_Banks)
    {
        for (uint32_t i = 0; i < bank.m_uiCount; ++i)
        {
            if (bank.m_ppItems[i] == pNode)
                return true;
        }
    }
    return false;
}
