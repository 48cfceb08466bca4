#pragma once
// OvThreadManagerBase: the thread manager's platform-independent part. It keeps
// the threads that other managers started through AddThread, owns the render
// worker (made by the platform class) and room for CPU workers (none is ever
// made), flips the global frame-buffer index once per frame, and keeps the
// registry of loaded definitions whose animated attributes advance every frame.
//
// Switches: UseWorkerThreads 0, UseGpuThread 0, UseWorkerJobs 1 and one
// processor, fixed for this program. So no CPU worker and no GPU thread is ever
// started; render jobs are posted into the worker's banks and run inline on the
// main thread at the end of the next frame.
//
// Ownership: the one thread manager is made by OvThreadManager's class record.
// The thread list and the registry hold plain pointers and no references: a
// thread's owner keeps it alive until it has stopped, a loaded definition
// unregisters itself before it goes.
// Thread: AddThread, Close and FlipFrameIndex on the main thread. m_Lock (the
// manager lock, SpinYield back-off) guards the registry and the thread list; it
// is never held while another lock of this manager is taken.
// Errors: none here; see AddThread of the platform class.
#include <cstdint>

#include "core/OvManagerBase.h"
#include "core/OvPtrArray.h"

class OvClockManagerBase;
class OvDefNode;
class OvThreadBase;
class OvThreadWorkerProcessor;

// Fixed switches of this program.
inline constexpr int32_t UseWorkerThreads = 0;   // CPU workers run area update jobs
inline constexpr int32_t UseGpuThread = 0;       // the render worker runs as a thread
inline constexpr int32_t UseWorkerJobs = 1;      // render jobs go through the worker's banks
// Processors the platform thread manager reports.
inline constexpr uint32_t OV_PROCESSOR_COUNT = 1;

// Open priority of the thread manager: after every other manager.
inline constexpr int32_t OV_THREAD_MANAGER_PRIORITY = 0xFFFFFF;

class OvThreadManagerBase : public OvManagerBase
{
public:
    OvThreadManagerBase();
    ~OvThreadManagerBase() override;

    // --- Manager operations replaced here ----------------------------------------
    // Rewinds the animated attributes of every registered definition; returns 1.
    int Reset(OvMessage* pMessage) override;
    void DebugRender() override {}
    int Open() override = 0;
    // Stops every listed thread (each Stop takes it off the list) and clears its
    // name, frees the list, runs the manager base's Close, then stops the workers
    // that run as threads.
    void Close() override;

    // --- Thread-manager operations -------------------------------------------------
    // Names, lists and starts the thread; 1 when it started.
    virtual int AddThread(OvThreadBase* pThread, const OvString& name, int32_t iValue) = 0;
    // Toggles FrameBufferIndex and OtherFrameBufferIndex; answers the new FrameBufferIndex.
    virtual uint32_t FlipFrameIndex();
    // A thread's loop calls it as its last act, from that thread; does nothing.
    virtual void OnThreadExit() {}

    // The definition-node registry, in registration order, under m_Lock.
    void RegisterDefNode(OvDefNode* pNode);
    // Removes the first entry equal to the node (the last entry takes its place);
    // nothing for a node not registered.
    void UnregisterDefNode(OvDefNode* pNode);
    uint32_t GetDefNodeCount() const { return m_DefNodes.GetCount(); }
    OvDefNode* GetDefNode(uint32_t uiIndex) const { return static_cast<OvDefNode*>(m_DefNodes.Get(uiIndex)); }
    // UpdateAnimatedAttributes (fTimeStep) of every registered definition, under m_Lock.
    void UpdateRegisteredDefNodes(float fTimeStep);

    // Takes a stopped thread off the list (the first entry equal to it; the last
    // entry takes its place), under m_Lock. OvThreadBase::Stop calls it.
    void RemoveThread(OvThreadBase* pThread);
    uint32_t GetThreadCount() const { return m_Threads.GetCount(); }
    OvThreadBase* GetThread(uint32_t uiIndex) const { return static_cast<OvThreadBase*>(m_Threads.Get(uiIndex)); }

    OvThreadWorkerProcessor* GetRenderWorker() const { return m_pRenderWorker; }
    // The clock the end of frame ticks: the one set here, else the global clock.
    OvClockManagerBase* GetClock() const;
    void SetClock(OvClockManagerBase* pClock) { m_pClock = pClock; }

    // --- Fields, in the engine's order -------------------------------------------
    uint32_t m_uiCpuWorkerCount = 0;
    OvThreadWorkerProcessor* m_pRenderWorker = nullptr;  // owned; made by the platform class
    OvThreadBase** m_ppCpuWorkers = nullptr;             // none is ever made
    OvPtrArray m_Threads;                                // OvThreadBase*, started and not stopped
    uint32_t m_uiNextCpuWorker = 0;                      // round robin of the area update jobs
    int32_t m_iThreadCounter = 0;                        // index of the next started thread
    uint32_t m_uiProcessorCount = 0;                     // 1 in the platform class
    OvPtrArray m_DefNodes;                               // OvDefNode*, the registry

private:
    OvClockManagerBase* m_pClock = nullptr;              // not owned; null: the global clock
};
