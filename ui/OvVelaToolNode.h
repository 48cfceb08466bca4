#pragma once
// OvVelaToolNode ("VelaTool_Renderer", under "OverlayScene"): keeps the load jobs
// of the UI packages, steps the UI at a fixed tick and draws it through the prim
// manager.
//
// Jobs: a screen asks for its package by path (AcquireFileJob) and shares one
// reference-counted VelaToolFileJob per path (matched by id and by the whole path
// ignoring case). The loader thread only reads and checks the package; the job
// pass of Update links it on the main thread in a later frame and then sets
// m_bLoaded. A job whose last holder lets go is freed and destroyed once its
// read has finished, never while the loader thread may still run it.
//
// Ownership: the node owns its jobs; each job owns its package. g_pVelaToolNode is
// a plain pointer to the one node, cleared when it goes.
// Thread: everything here runs on the main thread except VelaToolFileJob::Run.
// Errors: none reported here (refused package sets are reported by the loader).
#include <atomic>
#include <cstdint>
#include <string>

#include "core/OvPtrArray.h"
#include "core/OvSgNode.h"
#include "runtime/OvAsyncFileJob.h"

class OvDefAsyncFileHandle;
class UiPackage;

class VelaToolFileJob : public OvUserAsyncFileJob
{
public:
    VelaToolFileJob() = default;
    ~VelaToolFileJob() override;

    // Loader thread: opens the package in the language captured at request time
    // and checks its sets.
    void Run() override;
    // Run has finished, or the file manager finished the request without running it.
    bool IsReadFinished() const;

    VelaToolFileJob* m_pSelf = nullptr;
    std::atomic<int32_t> m_bLoaded{0};     // linked; set by the main thread (release)
    std::atomic<int32_t> m_bReadDone{0};   // Run finished; set by the loader thread (release)
    int32_t m_iRefCount = 1;
    uint32_t m_uiPathId = 0;
    UiPackage* m_pPackage = nullptr;       // written by Run before m_bReadDone
    std::string m_Path;
    int32_t m_iLanguageIndex = 0;
    uint32_t m_uiRequestUpdate = 0;        // the node's update count when requested
    OvDefAsyncFileHandle* m_pRequest = nullptr;   // counted
};

// Length of one fixed UI tick in seconds; 0 until the first update chooses it.
extern float g_fUiTickSeconds;

class OvVelaToolNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvVelaToolNode)
public:
    OvVelaToolNode();
    ~OvVelaToolNode() override;

    void Update() override;
    void Render() override;
    void Draw(void* pDisplayListEntry) override {}
    virtual int32_t GetStatus() const { return m_iStatus; }

    // The caller becomes a holder of the path's job; never null.
    VelaToolFileJob* AcquireFileJob(const char* pcPath);
    // The caller stops being a holder; null is ignored.
    void ReleaseFileJob(VelaToolFileJob* pJob);

    // Update's steps: the job pass, then the fixed ticks of fFrameSeconds (the
    // clock's real frame time before pausing, times its scale, counted up to
    // half a second). Answers the ticks run.
    void RunJobPass();
    uint32_t AdvanceTime(float fFrameSeconds);

    uint32_t GetJobCount() const { return m_FileJobs.GetCount(); }
    VelaToolFileJob* GetJob(uint32_t i) const { return static_cast<VelaToolFileJob*>(m_FileJobs.Get(i)); }

    OvPtrArray m_FileJobs;              // VelaToolFileJob*, owned
    float m_fTimeAccumulator = 0.0f;    // seconds not yet consumed by ticks
    int32_t m_bVisible = 1;
    int32_t m_iStatus = 0;
    uint32_t m_uiUpdateCount = 0;

private:
    void FinishJob(uint32_t uiIndex);
};

extern OvVelaToolNode* g_pVelaToolNode;
