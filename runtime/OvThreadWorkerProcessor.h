#pragma once
// OvThreadWorkerProcessor: the render worker. A thread with two banks of up to
// 1,024 jobs: jobs posted during frame N go into the posting bank, the banks
// swap at the end of frame N, and the jobs run (in posting order) at the start
// of frame N + 1's EndFrame. A job is a node and an argument word; running it
// calls the node's Run with this worker.
//
// With the GPU thread switched off (always, in this program) the worker never
// runs as a thread: it is built not running and already exited, and EndFrame
// runs the pending jobs inline on the main thread.
//
// EndFrame, once per frame after the frame's render jobs were posted:
//   1. the jobs of the previous frame (one pass of the worker loop);
//   2. the bank lock (pure spin);
//   3. the application's end-of-frame managers;
//   4. the deferred deletions of bank OtherFrameBufferIndex;
//   5. the thread manager's FlipFrameIndex;
//   6. the bank swap (still under the lock, so a poster on another thread never
//      sees the bank indices change under it);
//   7. the bank lock released;
//   8. UpdateAnimatedAttributes of every registered definition with the clock's
//      frame time (under the thread manager's lock);
//   9. the clock's ClockTick.
// Steps 3 and 4 go to the installed application (OvGetApp), steps 5 and 8 to
// the owning thread manager, step 9 to its clock (GetClock); what is missing is
// skipped.
//
// Ownership: made and destroyed by the thread manager (OvThreadManager), which
// owns it. The banks hold no references: a poster keeps its node alive until the
// job has run. Thread: PostJob from any thread; EndFrame, ClearBanks and HasWork
// on the main thread. Errors: PostJob refuses a job once a bank holds 1,024
// ("PostJob: job bank full, job dropped (%s)\n") and answers 0.
#include <atomic>
#include <cstdint>

#include "core/OvSpinLock.h"
#include "runtime/OvThreadBase.h"

class OvNodeBase;
class OvThreadManagerBase;

// Jobs one bank holds.
inline constexpr uint32_t OV_WORKER_BANK_SIZE = 1024;

// One job: the node whose Run runs, and a word no one reads (posters pass 0).
struct OvWorkerJob
{
    OvNodeBase* m_pObject = nullptr;
    uint32_t m_uiArgument = 0;
};

class OvThreadWorkerProcessor : public OvThreadBase
{
public:
    // The worker of pManager (its thread manager; may be null in tools and tests:
    // then the steps that need it are skipped).
    explicit OvThreadWorkerProcessor(OvThreadManagerBase* pManager);
    ~OvThreadWorkerProcessor() override;

    // The worker loop: runs the pending jobs of the running bank, sleeping 1
    // microsecond after each and between passes, while the running flag is set;
    // a single pass when it is not. Then marks the thread exited and tells the
    // thread manager (OnThreadExit).
    void Run() override;

    // The end-of-frame step (see the file comment).
    virtual void EndFrame();
    // Empties both banks without running them.
    virtual void ClearBanks();
    // Appends the job to the posting bank; 1, or 0 (reported) when the bank is full
    // or the object is null.
    virtual int PostJob(OvNodeBase* pObject, uint32_t uiArgument);
    // 1 while jobs of the running bank wait to run.
    virtual int HasWork() const { return m_iPending.load(std::memory_order_acquire) != 0 ? 1 : 0; }

    int32_t GetJobCount(uint32_t uiBank) const { return m_aiJobCounts[uiBank & 1u].load(std::memory_order_acquire); }
    uint32_t GetRunningBank() const { return m_uiRunningBank; }
    uint32_t GetPostingBank() const { return m_uiPostingBank; }
    OvThreadManagerBase* GetManager() const { return m_pManager; }

    // --- Fields, in the engine's order -------------------------------------------
    OvWorkerJob m_aJobs[2][OV_WORKER_BANK_SIZE];
    std::atomic<int32_t> m_aiJobCounts[2] = {0, 0};
    uint32_t m_uiRunningBank = 1;      // the bank that runs next
    uint32_t m_uiPostingBank = 0;      // the bank that receives jobs
    OvSpinLock m_BankLock;             // guards the counts and both indices
    std::atomic<int32_t> m_iPending{0};  // jobs of the running bank still to run; 0: nothing to do

private:
    // One pass over the running bank.
    void RunPendingJobs();

    OvThreadManagerBase* m_pManager;   // not owned
};
