#include "runtime/OvThreadWorkerProcessor.h"

#include <cstdio>

#include "core/OvNodeBase.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManagerBase.h"
#include "runtime/OvThreadManagerBase.h"

OvThreadWorkerProcessor::OvThreadWorkerProcessor(OvThreadManagerBase* pManager) : m_pManager(pManager)
{
    // Built running only when it is to run as the GPU thread.
    m_bRunning.store(UseGpuThread, std::memory_order_relaxed);
    m_bExited.store(UseGpuThread ? 0 : 1, std::memory_order_relaxed);
}

OvThreadWorkerProcessor::~OvThreadWorkerProcessor() = default;

void OvThreadWorkerProcessor::RunPendingJobs()
{
    const uint32_t uiBank = m_uiRunningBank;
    // Count and bank are re-read every step: nobody posts into the running bank,
    // but a job may ask for the worker's state.
    for (int32_t i = 0; i < m_aiJobCounts[uiBank].load(std::memory_order_acquire); ++i)
    {
        const OvWorkerJob& rJob = m_aJobs[uiBank][i];
        if (rJob.m_pObject)
            rJob.m_pObject->Run(this);
        OvThreadYield();
    }
    m_aiJobCounts[uiBank].store(0, std::memory_order_release);
    m_iPending.store(0, std::memory_order_release);
    OvThreadYield();
}

void OvThreadWorkerProcessor::Run()
{
    do
    {
        if (m_iPending.load(std::memory_order_acquire) == 0)
            OvThreadYield();
        else
            RunPendingJobs();
    } while (m_bRunning.load(std::memory_order_acquire) != 0);
    m_bExited.store(1, std::memory_order_release);
    if (m_pManager)
        m_pManager->OnThreadExit();
}

int OvThreadWorkerProcessor::PostJob(OvNodeBase* pObject, uint32_t uiArgument)
{
    if (!pObject)
    {
        std::fprintf(stderr, "PostJob: no object, job dropped\n");
        return 0;
    }
    m_BankLock.LockWith(nullptr);
    const uint32_t uiBank = m_uiPostingBank;
    const int32_t iCount = m_aiJobCounts[uiBank].load(std::memory_order_relaxed);
    if (iCount < 0 || uint32_t(iCount) >= OV_WORKER_BANK_SIZE)
    {
        m_BankLock.Unlock();
        std::fprintf(stderr, "PostJob: job bank full, job dropped (%s)\n", pObject->GetNameOrDefault());
        return 0;
    }
    m_aJobs[uiBank][iCount].m_pObject = pObject;
    m_aJobs[uiBank][iCount].m_uiArgument = uiArgument;
    m_aiJobCounts[uiBank].fetch_add(1, std::memory_order_acq_rel);
    m_BankLock.Unlock();
    return 1;
}

void OvThreadWorkerProcessor::EndFrame()
{
    // 1. The previous frame's jobs. A worker running as the GPU thread drains them
    //    itself: wait until it has.
    if (!UseGpuThread || !IsStarted())
        Run();
    else
    {
        while (m_iPending.load(std::memory_order_acquire) != 0)
            OvThreadYield();
    }

    // 2. - 7. Under the bank lock: the end-of-frame managers, the deferred
    //    deletions of the other bank, the index flip, and the bank swap (under the
    //    lock too, so a poster on another thread never reads the bank indices
    //    while they change). What was posted this frame runs at the next EndFrame.
    m_BankLock.LockWith(nullptr);
    OvApp* pApp = OvGetApp();
    if (pApp)
    {
        pApp->EndFrameManagers();
        pApp->FlushDeferredDeletions();
    }
    if (m_pManager)
        m_pManager->FlipFrameIndex();
    m_uiRunningBank = 1u - m_uiRunningBank;
    m_uiPostingBank = 1u - m_uiPostingBank;
    m_iPending.store(m_aiJobCounts[m_uiRunningBank].load(std::memory_order_acquire), std::memory_order_release);
    m_BankLock.Unlock();

    // 8. The registered definitions' animated attributes, by the step of the frame
    //    that is ending; 9. the clock tick, last.
    OvClockManagerBase* pClock = m_pManager ? m_pManager->GetClock() : nullptr;
    if (m_pManager)
        m_pManager->UpdateRegisteredDefNodes(pClock ? pClock->m_fFrameTime : 0.0f);
    if (pClock)
        pClock->ClockTick();
}

void OvThreadWorkerProcessor::ClearBanks()
{
    m_BankLock.LockWith(&OvThreadYield);
    m_aiJobCounts[0].store(0, std::memory_order_release);
    m_aiJobCounts[1].store(0, std::memory_order_release);
    m_iPending.store(0, std::memory_order_release);
    m_BankLock.Unlock();
}
