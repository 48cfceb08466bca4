#pragma once
// OvDefAsyncFileHandle: the request record of a load ("OvDefAsyncFileHandle",
// 'OVFH'). The file manager makes one for every queued job (QueueLoad) and every
// asynchronous named request (RequestFileLoad with flag 0x10), and a short-lived
// one for a named image loaded at once. Callers poll IsDone or GetState, or call
// Wait, and then read the result (definition requests) or their own job object
// (user jobs).
//
// A queued definition request is carried out in two halves: the loader thread
// reads and checks the file and keeps what it read in the record (the pending
// read); the main thread, in the file manager's Update (or in a Wait on the main
// thread), builds the nodes from it through Run, stores the result and sets state
// 4. A user job runs whole on the loader thread, which then sets the tag "Done"
// and state 4.
//
// Ownership: reference counted like every node; it is in no manager's list. The
// caller holds one reference, each queue node one, the loader one until the job
// has finished. The result is a counted reference. The user job is the caller's.
// The pending read is owned and destroyed with the record when nobody built it.
// Thread: made and filled in by the requesting thread; then state, result, tag
// and pending read are written only by the side that holds the job (loader or
// main thread), and published by the state (see OvAsyncFileJob).
// Errors: a definition request that produced nothing ends in state 4 with a null
// result (passing through 5).
#include <cstdint>
#include <memory>

#include "core/OvDefNode.h"
#include "core/OvString.h"
#include "runtime/OvAsyncFileJob.h"

class OvFileManagerBase;

// What the loader thread read for a definition request, waiting for the main
// thread to build from it. The file manager derives one per kind of load.
class OvPendingFileLoad
{
public:
    virtual ~OvPendingFileLoad() = default;
};

class OvDefAsyncFileHandle : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefAsyncFileHandle)

public:
    // State 0, tag "NoTag", no user job, no result.
    OvDefAsyncFileHandle();
    // Releases the result; the job releases its nodes.
    ~OvDefAsyncFileHandle() override;

    // Declares nothing.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}

    // --- Request operations -----------------------------------------------------------
    // The work of a definition request on the calling thread: builds from the
    // pending read when the loader thread left one, else loads the file at once
    // with the file manager's RequestFileLoad (synchronous). Stores the node as the
    // result and sets state 5 when there is none. Returns the result (no reference
    // added). The thread-job Run of the base stays visible and does nothing: a
    // request runs only through this one.
    using OvNodeBase::Run;
    virtual OvNodeBase* Run();
    virtual int Wait() { return m_Job.Wait(); }
    virtual int32_t GetState() const { return m_Job.GetState(); }
    virtual int IsDone() const { return m_Job.IsDone(); }

    // Replaces the counted result (null for none).
    void SetResult(OvNodeBase* pNode);
    // Hands the result's reference to the caller and clears the field.
    OvNodeBase* TakeResult();
    OvNodeBase* GetResult() const { return m_pResult; }
    const char* GetTagText() const { return m_Tag.GetCString(); }

    void SetPendingLoad(std::unique_ptr<OvPendingFileLoad> pPending) { m_pPending = std::move(pPending); }
    std::unique_ptr<OvPendingFileLoad> TakePendingLoad() { return std::move(m_pPending); }
    bool HasPendingLoad() const { return m_pPending != nullptr; }

    // The file manager that serves the request: the one it was queued with, else
    // the application's.
    OvFileManagerBase* GetFileManager() const;

    // --- Fields, in the engine's order ----------------------------------------------
    OvAsyncFileJob m_Job;
    OvUserAsyncFileJob* m_pUserJob = nullptr;   // the caller's; not owned
    OvNodeBase* m_pResult = nullptr;            // counted: the loaded node
    OvString m_Tag;                             // caller's label; "Done" after a user job ran

private:
    std::unique_ptr<OvPendingFileLoad> m_pPending;  // the loader thread's read, until built
};
