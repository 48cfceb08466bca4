#pragma once
// OvAsyncFileJob: the job part of a load request. It is always embedded in an
// OvDefAsyncFileHandle (the request record) and carries what the loader needs to
// carry out the request (file name, request flags, the parent and attach nodes,
// the out slot) and the job state that callers watch.
//
// OvUserAsyncFileJob: the base of jobs of the caller's making, queued with the
// file manager's QueueLoad and run on the loader thread.
//
// Job states: 0 constructed, 1 being filled in, 2 queued, 3 running, 4 finished
// (whatever the outcome), 5 a definition request produced nothing (replaced by 4
// when the request finishes). The state is an atomic word: the side that
// finishes a job writes every other field first and the state last, so a caller
// that saw state 4 may read the record's result and tag.
//
// Ownership: the job holds counted references on the parent and attach nodes and
// releases them when destroyed. It does not own the out slot, nor the file
// manager it was queued with (which outlives every job it serves). A user job
// belongs to the caller, who keeps it alive until it has run.
// Thread: filled in by the requesting thread before it is queued; afterwards the
// loader and the main thread write the state, callers only read it.
// Errors: Wait answers 0 at once for a job that was never queued (state 0 or 1).
#include <atomic>
#include <cstdint>

#include "core/OvString.h"

class OvFileManagerBase;
class OvNodeBase;

// Job states.
inline constexpr int32_t OV_JOB_CONSTRUCTED = 0;
inline constexpr int32_t OV_JOB_FILLING = 1;
inline constexpr int32_t OV_JOB_QUEUED = 2;
inline constexpr int32_t OV_JOB_RUNNING = 3;
inline constexpr int32_t OV_JOB_FINISHED = 4;
inline constexpr int32_t OV_JOB_FAILED = 5;

// Request flags: bits 24 to 31 are the queue priority; the loader's own bits
// (asynchronous 0x10, no reuse 0x20, instances 0x2 and the root's flags 0x4 and
// 0x8) are OV_LOAD_* in runtime/OvDefImageFormat.h.
inline constexpr uint32_t OV_LOAD_PRIORITY_SHIFT = 24;
inline constexpr uint32_t OV_LOAD_QUEUE_COUNT = 6;        // priorities 0 to 5; 5 is served first

// The queue priority of a set of request flags: bits 24 to 31, held to 0..5 so a
// caller's out-of-range priority never reaches past the last queue.
inline constexpr uint32_t OvLoadPriorityOf(uint32_t uiFlags)
{
    const uint32_t uiPriority = uiFlags >> OV_LOAD_PRIORITY_SHIFT;
    return uiPriority < OV_LOAD_QUEUE_COUNT ? uiPriority : OV_LOAD_QUEUE_COUNT - 1;
}
// Request flags that carry a queue priority.
inline constexpr uint32_t OvLoadPriorityFlags(uint32_t uiPriority)
{
    return uiPriority << OV_LOAD_PRIORITY_SHIFT;
}

class OvAsyncFileJob
{
public:
    OvAsyncFileJob();
    // Releases the attach node and the parent.
    virtual ~OvAsyncFileJob();
    OvAsyncFileJob(const OvAsyncFileJob&) = delete;
    OvAsyncFileJob& operator=(const OvAsyncFileJob&) = delete;

    // Returns once IsDone is true (1), sleeping a microsecond between tests. On
    // the thread that runs the file manager's main-thread steps it runs the
    // pending ones meanwhile, since the job may be waiting for one of them.
    // Answers 0 at once for a job that was never queued (state 0 or 1).
    virtual int Wait();
    virtual int32_t GetState() const { return m_iState.load(std::memory_order_acquire); }
    // 1 when the state is 4.
    virtual int IsDone() const { return GetState() == OV_JOB_FINISHED ? 1 : 0; }
    virtual void ReservedJobHook() {}

    // Publishes a state; everything written before it is visible to a thread that reads it.
    void SetState(int32_t iState) { m_iState.store(iState, std::memory_order_release); }
    // Replace the counted parent or attach node (null for none).
    void SetParent(OvNodeBase* pNode);
    void SetAttachNode(OvNodeBase* pNode);

    // --- Fields, in the engine's order ----------------------------------------------
    OvString m_Text;                        // a second text, left empty
    OvString m_FileName;                    // file to load (definition requests)
    std::atomic<int32_t> m_iState{OV_JOB_CONSTRUCTED};
    uint32_t m_uiWord = 0;                  // always 0
    uint32_t m_uiFlags = 0;                 // request flags
    OvNodeBase* m_pParent = nullptr;        // counted: window or parent node for instances
    OvNodeBase* m_pAttachNode = nullptr;    // counted: adopts a scene instance when there is no window
    OvNodeBase** m_ppOut = nullptr;         // the caller's variable for the scene instance (synchronous images)

    // The file manager the job was queued with; not counted. Wait runs its
    // main-thread steps.
    OvFileManagerBase* m_pFileManager = nullptr;
};

class OvUserAsyncFileJob
{
public:
    OvUserAsyncFileJob() = default;
    virtual ~OvUserAsyncFileJob() = default;
    OvUserAsyncFileJob(const OvUserAsyncFileJob&) = delete;
    OvUserAsyncFileJob& operator=(const OvUserAsyncFileJob&) = delete;

    // The caller's work, run on the loader thread. It must not touch the scene,
    // the attribute trees or the managers' node lists: those belong to the main
    // thread.
    virtual void Run() = 0;
};
