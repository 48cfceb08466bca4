#pragma once
// OvAreaWorkers: the worker records that area update jobs are posted to: per
// worker a ring of 1024 job entries {object, argument}, a write index, a pending
// flag and a lock word, plus the worker count, the last-used worker index and the
// job-path switch. The frame's join step (Join) runs every pending job on the
// calling thread, in the order posted, by calling the object's Run.
//
// The window manager makes one record per processor when it opens (none again
// when it closes) and its frame driver calls Join at the worker-join step, after
// the scene update. With no records (tools, tests) area updates run at once.
//
// A ring never overwrites a job that has not run: Post answers false when the
// chosen worker's ring is full, and the poster runs the job itself.
//
// Ownership: a posted job holds a reference on its object until it has run.
// Thread: a ring's entries are guarded by its lock word (a compare-and-swap spin
// without sleeping), so a worker may drain while the poster writes; the choice of
// worker (m_uiLastUsed) is made by the one thread that runs the scene update.
// Join and the settings on the main thread.
// Errors: none reported.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class OvNodeBase;

inline constexpr uint32_t OV_AREA_JOB_RING_SIZE = 1024;

struct OvAreaJob
{
    OvNodeBase* m_pObject = nullptr;   // counted while queued
    uintptr_t m_uiArgument = 0;
};

struct OvAreaWorkerRecord
{
    OvAreaJob m_aJobs[OV_AREA_JOB_RING_SIZE];
    std::atomic<uint32_t> m_uiWriteIndex{0};
    uint32_t m_uiQueued = 0;              // entries not yet run (under the lock)
    std::atomic<uint32_t> m_uiPending{0};
    std::atomic<uint32_t> m_uiLock{0};
};

class OvAreaWorkers
{
public:
    static OvAreaWorkers& Get();

    // Makes uiCount empty worker records (jobs still queued are run first).
    void SetWorkerCount(uint32_t uiCount);
    uint32_t GetWorkerCount() const { return uint32_t(m_Workers.size()); }
    OvAreaWorkerRecord& GetWorker(uint32_t i) { return *m_Workers[i]; }

    // Whether jobs may be posted: the job path is on and a worker record exists.
    bool CanPost() const { return m_bJobPath && !m_Workers.empty(); }
    // The first worker without pending jobs, else the one after the last used
    // (wrapping); it becomes the last used.
    uint32_t ChooseWorker();
    // Posts {object, argument} to the chosen worker; false (nothing queued) when the
    // job path is off, there is no worker or the worker's ring is full.
    bool Post(OvNodeBase* pObject, uintptr_t uiArgument);
    // Runs every pending worker's jobs in posting order and clears the flags.
    void Join();

    bool m_bJobPath = true;               // the thread manager's UseWorkerJobs
    uint32_t m_uiLastUsed = 0;

private:
    static void Lock(OvAreaWorkerRecord& rWorker);
    static void Unlock(OvAreaWorkerRecord& rWorker) { rWorker.m_uiLock.store(0, std::memory_order_release); }

    std::vector<std::unique_ptr<OvAreaWorkerRecord>> m_Workers;
};
