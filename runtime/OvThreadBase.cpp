#include "runtime/OvThreadBase.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/OvNodeBase.h"
#include "core/OvPtrArray.h"
#include "runtime/OvThreadManagerBase.h"

namespace
{
std::atomic<OvThreadCreateFunction> g_pfnCreateThread{&pthread_create};

// How long the exit handler waits for one thread to finish its loop, in
// microseconds, before it lets the process end under it.
constexpr uint32_t EXIT_WAIT_MICROSECONDS = 2000000;
constexpr uint32_t EXIT_WAIT_STEP = 100;
}  // namespace

// The threads that were started and not joined yet. Plain words and a plain
// array, so static destruction never touches them; the exit handler that the
// first start installs runs before any static object is destroyed.
struct OvThreadExitRegistry
{
    static OvSpinLock s_Lock;
    static OvPtrArray s_Threads;
    static std::atomic<bool> s_bHandlerInstalled;

    static void Add(OvThreadBase* pThread)
    {
        if (!s_bHandlerInstalled.exchange(true))
            std::atexit(&AtExit);
        OvSpinLockGuard guard(s_Lock);
        s_Threads.Append(static_cast<void*>(pThread));
    }

    // True when the thread was listed: the caller then owns its join.
    static bool Remove(OvThreadBase* pThread)
    {
        OvSpinLockGuard guard(s_Lock);
        for (uint32_t i = 0; i < s_Threads.GetCount(); ++i)
        {
            if (s_Threads.Get(i) == pThread)
            {
                s_Threads.RemoveAt(i);
                return true;
            }
        }
        return false;
    }

    static OvThreadBase* TakeAny()
    {
        OvSpinLockGuard guard(s_Lock);
        const uint32_t uiCount = s_Threads.GetCount();
        if (uiCount == 0)
            return nullptr;
        OvThreadBase* pThread = static_cast<OvThreadBase*>(s_Threads.Get(uiCount - 1));
        s_Threads.RemoveAt(uiCount - 1);
        return pThread;
    }

    // The program ends without the managers closing: ask every started thread to
    // stop, give it a moment to leave its loop, and join it. One that does not
    // finish is detached; the process ends under it.
    static void AtExit()
    {
        while (OvThreadBase* pThread = TakeAny())
        {
            pThread->m_bRunning.store(0, std::memory_order_release);
            uint32_t uiWaited = 0;
            while (!pThread->HasExited() && uiWaited < EXIT_WAIT_MICROSECONDS)
            {
                OvThreadSleepMicroseconds(EXIT_WAIT_STEP);
                uiWaited += EXIT_WAIT_STEP;
            }
            if (pThread->HasExited())
                pthread_join(pThread->m_Handle, nullptr);
            else
                pthread_detach(pThread->m_Handle);
            pThread->m_bStarted.store(false, std::memory_order_release);
        }
    }
};

OvSpinLock OvThreadExitRegistry::s_Lock;
OvPtrArray OvThreadExitRegistry::s_Threads;
std::atomic<bool> OvThreadExitRegistry::s_bHandlerInstalled{false};

OvThreadCreateFunction OvSetThreadCreateFunction(OvThreadCreateFunction pfnCreate)
{
    return g_pfnCreateThread.exchange(pfnCreate ? pfnCreate : &pthread_create);
}

OvThreadBase::OvThreadBase() : m_Name("NoName") {}

OvThreadBase::~OvThreadBase()
{
    // A thread must not outlive the object it runs on: stop it first.
    if (IsStarted())
    {
        m_bRunning.store(0, std::memory_order_release);
        while (!HasExited())
            OvThreadYield();
        JoinPlatformThread();
    }
}

void OvThreadBase::Run()
{
    if (m_pRunTarget)
        m_pRunTarget->Run(this);
}

void* OvThreadBase::Entry(void* pArg)
{
    OvThreadBase* pThread = static_cast<OvThreadBase*>(pArg);
    pThread->Run();
    // The loops mark themselves exited; this covers a Run that does not, so
    // that Stop never waits for ever.
    pThread->m_bExited.store(1, std::memory_order_release);
    return nullptr;
}

bool OvThreadBase::StartPlatformThread()
{
    if (IsStarted())
    {
        std::fprintf(stderr, "Thread %s is already started\n", GetName());
        return false;
    }
    m_bExited.store(0, std::memory_order_release);
    pthread_t handle{};
    const int iError = g_pfnCreateThread.load()(&handle, nullptr, &OvThreadBase::Entry, this);
    if (iError != 0)
    {
        std::fprintf(stderr, "Failed to create thread %s (%s)\n", GetName(), std::strerror(iError));
        m_bExited.store(1, std::memory_order_release);
        m_bRunning.store(0, std::memory_order_release);
        return false;
    }
    m_Handle = handle;
    m_bStarted.store(true, std::memory_order_release);
    OvThreadExitRegistry::Add(this);
    return true;
}

void OvThreadBase::JoinPlatformThread()
{
    if (!IsStarted())
        return;
    // Whoever takes the thread off the exit registry joins it.
    if (OvThreadExitRegistry::Remove(this))
    {
        if (pthread_equal(m_Handle, pthread_self()))
            pthread_detach(m_Handle);
        else
            pthread_join(m_Handle, nullptr);
    }
    m_bStarted.store(false, std::memory_order_release);
}

void OvThreadBase::Stop()
{
    if (m_bRunning.load(std::memory_order_acquire) != 1)
        return;
    m_bRunning.store(0, std::memory_order_release);
    if (IsStarted())
    {
        // A thread stopping itself cannot wait for its own exit.
        if (!pthread_equal(m_Handle, pthread_self()))
        {
            while (!HasExited())
                OvThreadYield();
        }
        JoinPlatformThread();
    }
    else
    {
        // Never started: there is no loop to leave.
        m_bExited.store(1, std::memory_order_release);
    }
    if (m_pOwner)
        m_pOwner->RemoveThread(this);
}
