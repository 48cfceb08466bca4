#pragma once
// OvThreadBase: a named platform thread that runs one node's Run until it is
// told to stop. A manager that owns a thread embeds one, sets the running flag
// to 1 and the run target to itself, and hands it to the thread manager's
// AddThread, which names, lists and starts it. The owner's Run loops while
// m_bRunning is 1 and sets m_bExited as its last act; Stop clears the running
// flag, waits for the exit and takes the thread off the manager's list.
//
// The platform thread is a POSIX thread. Its entry calls Run and then marks the
// thread exited (so a Run that forgets to do so never leaves Stop waiting). A
// started thread is joined by Stop, or by the handler the first start installs
// with atexit: when the program ends without closing its managers, that
// handler asks every thread still started to stop, waits a little for each and
// joins it (or detaches one that does not finish), before any static object is
// destroyed.
//
// Ownership: the owner embeds the object and keeps it alive until Stop returned.
// Destroying a started thread stops and joins it first.
// Thread: Stop and StartPlatformThread on the owner's thread (the main thread);
// the flags are atomic words polled by both sides.
// Errors: a thread that cannot be created is reported ("Failed to create thread
// %s (%s)\n") and left exited and not running; StartPlatformThread answers false.
#include <atomic>
#include <cstdint>
#include <pthread.h>

#include "core/OvSpinLock.h"  // the sleeps thread loops use
#include "core/OvString.h"

class OvNodeBase;
class OvThreadManagerBase;

// Creates a platform thread as pthread_create does (0 on success, an error
// number otherwise). Tests install one that fails.
using OvThreadCreateFunction = int (*)(pthread_t* pHandle, const pthread_attr_t* pAttr, void* (*pfnEntry)(void*),
                                       void* pArg);
// Installs the creation function (null restores pthread_create); answers the one before.
OvThreadCreateFunction OvSetThreadCreateFunction(OvThreadCreateFunction pfnCreate);

class OvThreadBase
{
public:
    OvThreadBase();
    virtual ~OvThreadBase();
    OvThreadBase(const OvThreadBase&) = delete;
    OvThreadBase& operator=(const OvThreadBase&) = delete;

    virtual void SetName(const OvString& name) { m_Name = name; }
    virtual void ClearName() { m_Name = OvString(); }
    // The thread's body: the run target's Run (target, this) when a target is set.
    virtual void Run();
    // Returns at once unless the running flag is 1. Otherwise clears it, waits
    // (1 microsecond at a time) until the thread has exited, joins it and takes it
    // off its thread manager's list. A thread that was never started has nothing
    // to wait for: it is marked exited at once.
    virtual void Stop();
    virtual void ReservedHook() {}

    // Starts the platform thread (default attributes; the entry runs Run). False
    // when it cannot be created: reported, marked exited and not running.
    bool StartPlatformThread();
    // Whether a platform thread was started and not joined yet.
    bool IsStarted() const { return m_bStarted.load(std::memory_order_acquire); }

    const char* GetName() const { return m_Name.GetCString(); }
    int32_t IsRunning() const { return m_bRunning.load(std::memory_order_acquire); }
    int32_t HasExited() const { return m_bExited.load(std::memory_order_acquire); }

    // --- Fields, in the engine's order -------------------------------------------
    OvString m_Name;                     // "NoName" until named
    std::atomic<int32_t> m_bRunning{1};  // keep running; only Stop clears it
    std::atomic<int32_t> m_bExited{0};   // the loop has ended
    pthread_t m_Handle{};                // valid while IsStarted
    OvNodeBase* m_pRunTarget = nullptr;  // node whose Run the default Run calls; not counted
    int32_t m_iIndex = 0;                // number under which the thread manager started it
    // The manager whose list holds the thread (set by AddThread), or null.
    OvThreadManagerBase* m_pOwner = nullptr;

private:
    friend struct OvThreadExitRegistry;
    static void* Entry(void* pArg);
    // Joins the platform thread unless the exit handler already did.
    void JoinPlatformThread();

    std::atomic<bool> m_bStarted{false};
};
