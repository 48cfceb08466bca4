/*
 * Queues area update jobs in per-worker rings and runs them later on the thread that calls Join.
 * Post picks a ring, takes a reference on the object and writes the entry under the ring's lock.
 * Join empties each pending ring under the same lock, then runs the jobs and drops their
 * references. The pending flag changes only while the lock is held, so it agrees with the queued
 * count.
 */
#include "render/OvAreaWorkers.h"

#include "core/OvNodeBase.h"

OvAreaWorkers& OvAreaWorkers::Get()
{
    static OvAreaWorkers s_Workers;
    return s_Workers;
}

void OvAreaWorkers::SetWorkerCount(uint32_t uiCount)
{
    // Must come before the clear, which destroys the rings along with whatever they hold.
    Join();
    m_Workers.clear();
    for (uint32_t i = 0; i < uiCount; ++i)
        m_Workers.push_back(std::make_unique<OvAreaWorkerRecord>());
    m_uiLastUsed = 0;
}

void OvAreaWorkers::Lock(OvAreaWorkerRecord& rWorker)
{
    uint32_t uiExpected = 0;
    while (!rWorker.m_uiLock.compare_exchange_weak(uiExpected, 1, std::memory_order_acquire))
        uiExpected = 0;
}

uint32_t OvAreaWorkers::ChooseWorker()
{
    const uint32_t uiCount = GetWorkerCount();
    uint32_t uiChosen = uiCount;
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        if (m_Workers[i]->m_uiPending.load(std::memory_order_acquire) == 0)
        {
            uiChosen = i;
            break;
        }
    }
    // With 4 workers all pending, last used 1 gives 2, and last used 3 wraps to 0.
    if (uiChosen == uiCount)
        uiChosen = m_uiLastUsed + 1 < uiCount ? m_uiLastUsed + 1 : 0;
    m_uiLastUsed = uiChosen;
    return uiChosen;
}

bool OvAreaWorkers::Post(OvNodeBase* pObject, uintptr_t uiArgument)
{
    if (!CanPost())
        return false;
    OvAreaWorkerRecord& rWorker = *m_Workers[ChooseWorker()];
    Lock(rWorker);
    if (rWorker.m_uiQueued >= OV_AREA_JOB_RING_SIZE)
    {
        // Writing on would overwrite a job that has not run.
        Unlock(rWorker);
        return false;
    }
    const uint32_t uiIndex = rWorker.m_uiWriteIndex.load(std::memory_order_relaxed);
    if (pObject)
        pObject->AddRef();
    rWorker.m_aJobs[uiIndex] = OvAreaJob{pObject, uiArgument};
    // Index 1022 advances to 1023, and 1023 goes back to 0, so the index always names a valid
    // slot.
    if (uiIndex <= OV_AREA_JOB_RING_SIZE - 2)
        rWorker.m_uiWriteIndex.fetch_add(1, std::memory_order_relaxed);
    else
        rWorker.m_uiWriteIndex.store(0, std::memory_order_relaxed);
    ++rWorker.m_uiQueued;
    rWorker.m_uiPending.store(1, std::memory_order_release);
    Unlock(rWorker);
    return true;
}

void OvAreaWorkers::Join()
{
    for (std::unique_ptr<OvAreaWorkerRecord>& rpWorker : m_Workers)
    {
        OvAreaWorkerRecord& rWorker = *rpWorker;
        if (!rWorker.m_uiPending.load(std::memory_order_acquire))
            continue;
        // Take the jobs out under the lock, run them without it: a job may post again.
        std::vector<OvAreaJob> jobs;
        Lock(rWorker);
        const uint32_t uiWrite = rWorker.m_uiWriteIndex.load(std::memory_order_relaxed);
        // The oldest entry lies m_uiQueued slots behind the write index. With write index 3 and 5
        // queued, the start is 1022 and the order is 1022, 1023, 0, 1, 2. Adding the ring size
        // first keeps the unsigned subtraction from wrapping.
        const uint32_t uiStart = (uiWrite + OV_AREA_JOB_RING_SIZE - rWorker.m_uiQueued) % OV_AREA_JOB_RING_SIZE;
        for (uint32_t i = 0; i < rWorker.m_uiQueued; ++i)
        {
            OvAreaJob& rJob = rWorker.m_aJobs[(uiStart + i) % OV_AREA_JOB_RING_SIZE];
            jobs.push_back(rJob);
            rJob = OvAreaJob();
        }
        rWorker.m_uiQueued = 0;
        // Cleared before the jobs run, so a job that posts to this ring sets the flag anew and its
        // entry waits for the next Join.
        rWorker.m_uiPending.store(0, std::memory_order_release);
        Unlock(rWorker);
        for (OvAreaJob& rJob : jobs)
        {
            if (rJob.m_pObject)
            {
                rJob.m_pObject->Run(nullptr);
                OvNodeBase::Release(rJob.m_pObject);
            }
        }
    }
}
