/*
 * Keeps two lists of plain pointers, the started threads and the registered definitions, and
 * guards changes to both with m_Lock. Threads leave their list through RemoveThread, called by
 * their own Stop or by Close. Definitions stay registered until they are removed, and Reset and
 * the per-frame update walk them with the lock held.
 */
#include "runtime/OvThreadManagerBase.h"

#include "core/OvDefNode.h"
#include "core/OvFrameBufferIndex.h"
#include "runtime/OvClockManager.h"
#include "runtime/OvThreadBase.h"
#include "runtime/OvThreadWorkerProcessor.h"

namespace
{
// The first entry equal to pItem goes; the last entry takes its place and its
// slot is cleared.
bool RemoveFirst(OvPtrArray& rArray, const void* pItem)
{
    for (uint32_t i = 0; i < rArray.GetCount(); ++i)
    {
        if (rArray.Get(i) == pItem)
        {
            const uint32_t uiLast = rArray.GetCount() - 1;
            // Removing A from {A, B, C} leaves {C, B} and a null third slot; uiLast is taken first
            // because the count shrinks here.
            rArray.RemoveAt(i);
            rArray.m_ppItems[uiLast] = nullptr;
            return true;
        }
    }
    return false;
}
}  // namespace

OvThreadManagerBase::OvThreadManagerBase()
{
    GrowArrayInit(&m_Threads);
    GrowArrayInit(&m_DefNodes);
}

OvThreadManagerBase::~OvThreadManagerBase()
{
    GrowArrayFree(&m_Threads);
    GrowArrayFree(&m_DefNodes);
}

int OvThreadManagerBase::Reset(OvMessage* pMessage)
{
    // The lock stays held during the calls below, so a definition must not register or unregister
    // from inside them.
    OvSpinLockGuard guard(m_Lock);
    for (uint32_t i = 0; i < m_DefNodes.GetCount(); ++i)
    {
        if (OvDefNode* pDef = GetDefNode(i))
            pDef->ResetAnimatedAttributes();
    }
    return 1;
}

void OvThreadManagerBase::Close()
{
    // Each Stop takes its thread off the list. A thread that is not running any
    // more stays listed after its Stop; take it off here so the loop ends.
    while (m_Threads.GetCount() != 0)
    {
        // Index 0 is enough to reach every thread, since each removal moves the last entry into
        // the freed slot. m_Lock is not held here because Stop takes it through RemoveThread.
        OvThreadBase* pThread = GetThread(0);
        const uint32_t uiBefore = m_Threads.GetCount();
        if (pThread)
        {
            pThread->Stop();
            pThread->ClearName();
        }
        // An unchanged count with the same thread in front means Stop did not unlist it, as when
        // m_bRunning was already 0.
        if (m_Threads.GetCount() == uiBefore && GetThread(0) == pThread)
            RemoveThread(pThread);
    }
    GrowArrayFree(&m_Threads);
    OvManagerBase::Close();
    if (UseWorkerThreads)
    {
        for (uint32_t i = 0; i < m_uiCpuWorkerCount && m_ppCpuWorkers; ++i)
        {
            if (m_ppCpuWorkers[i])
                m_ppCpuWorkers[i]->Stop();
        }
    }
    if (UseGpuThread && m_pRenderWorker)
        m_pRenderWorker->Stop();
}

uint32_t OvThreadManagerBase::FlipFrameIndex()
{
    OvFlipFrameBufferIndex();
    return FrameBufferIndex.load(std::memory_order_acquire);
}

void OvThreadManagerBase::RegisterDefNode(OvDefNode* pNode)
{
    OvSpinLockGuard guard(m_Lock);
    // Duplicates are not filtered: a node registered twice is updated twice per pass and needs two
    // removals.
    m_DefNodes.Append(static_cast<void*>(pNode));
}

void OvThreadManagerBase::UnregisterDefNode(OvDefNode* pNode)
{
    // Waits for a running reset or update pass, so entries do not move under its loop.
    OvSpinLockGuard guard(m_Lock);
    RemoveFirst(m_DefNodes, pNode);
}

void OvThreadManagerBase::UpdateRegisteredDefNodes(float fTimeStep)
{
    OvSpinLockGuard guard(m_Lock);
    for (uint32_t i = 0; i < m_DefNodes.GetCount(); ++i)
    {
        if (OvDefNode* pDef = GetDefNode(i))
            pDef->UpdateAnimatedAttributes(fTimeStep);
    }
}

void OvThreadManagerBase::RemoveThread(OvThreadBase* pThread)
{
    OvSpinLockGuard guard(m_Lock);
    RemoveFirst(m_Threads, pThread);
}

OvClockManagerBase* OvThreadManagerBase::GetClock() const
{
    // The fallback is looked up on each call, so a global clock created later is still found.
    return m_pClock ? m_pClock : OvClockManager::Get();
}
