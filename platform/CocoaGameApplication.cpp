/*
 * Queued work runs in first-in, first-out order on the thread inside Run, while notification
 * handlers run directly on the posting thread. One mutex guards both the queue and the observer
 * list, and it is released before any work or handler is called. The application main prepares the
 * delegate first and then stays in the loop, so the process ends through the exit function and not
 * by returning.
 */
#include "platform/CocoaGameApplication.h"

#include <cstdio>
#include <unistd.h>

#include "platform/CocoaGame.h"
#include "platform/CocoaGamePlatform.h"
#include "platform/CocoaGameUpdater.h"
#include "platform/StarwakeAppDelegate.h"
#include "runtime/OvCommandLine.h"
#include "runtime/Starwake_OvApp.h"

CocoaGameApplication& CocoaGameApplication::Shared()
{
    static CocoaGameApplication s_Application;
    return s_Application;
}

void CocoaGameApplication::PerformOnMainThread(Work work)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Queue.push_back(std::move(work));
    }
    m_Wake.notify_one();
}

void CocoaGameApplication::AddObserver(const void* pObserver, const char* pcName, Work handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Duplicates are kept: the same observer and name added twice is called twice per post, and
    // one removal drops both.
    m_Observers.push_back(Observer{pObserver, pcName ? pcName : "", std::move(handler)});
}

void CocoaGameApplication::RemoveObserver(const void* pObserver, const char* pcName)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::string name = pcName ? pcName : "";
    // A post that has already copied its handlers still calls them after this removal.
    std::erase_if(m_Observers, [&](const Observer& rEntry) { return rEntry.pObserver == pObserver && rEntry.name == name; });
}

void CocoaGameApplication::PostNotification(const char* pcName)
{
    // Handlers run outside the lock: they may remove themselves or queue work.
    std::vector<Work> handlers;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const std::string name = pcName ? pcName : "";
        for (const Observer& rEntry : m_Observers)
        {
            if (rEntry.name == name)
                handlers.push_back(rEntry.handler);
        }
    }
    for (Work& rHandler : handlers)
        rHandler();
}

void CocoaGameApplication::Run(bool bReturnWhenIdle)
{
    for (;;)
    {
        Work work;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            if (m_Queue.empty() && bReturnWhenIdle)
                return;
            // The predicate is tested before sleeping and after each wake, so work queued earlier
            // is not missed and a spurious wake never reaches front() on an empty queue.
            m_Wake.wait(lock, [this] { return !m_Queue.empty(); });
            work = std::move(m_Queue.front());
            m_Queue.pop_front();
        }
        // The lock is released by now, so work may queue more work without deadlocking on the
        // non-recursive mutex.
        work();
    }
}

void CocoaGameExitProcess(int iStatus)
{
    // _exit does not flush stdio buffers, so pending output would be lost without this.
    std::fflush(nullptr);
    _exit(iStatus);
}

void ShowInformationAlertAndExit(const char* pcText)
{
    // The display is given back before the alert shows.
    if (CocoaGame_IsInitialised())
        CocoaGame_Shutdown();
    CocoaGame_ShowAlert("Information", pcText);
    CocoaGameExitProcess(1);
}

int CocoaGameApplicationMain(int argc, char** argv)
{
    CocoaGamePlatform::Install();
    Starwake_OvApp::SetInformationAlert(&ShowInformationAlertAndExit);

    // The delegate the application's interface description names, and its
    // updater, connected from outside the delegate's code.
    static StarwakeAppDelegate s_Delegate;
    s_Delegate.updater = CocoaGameUpdater::GetShared();
    s_Delegate.init();
    s_Delegate.applicationDidFinishLaunching(nullptr);
    CocoaGameApplication::Shared().Run();
    return 0;
}

int PlatformMain(int argc, char** argv)
{
    return PlatformMain(argc, argv, &CocoaGameApplicationMain);
}
