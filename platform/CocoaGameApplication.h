#pragma once
// CocoaGameApplication: the desktop application around the engine. It keeps the
// work queued for the main thread and runs it (the run loop the shell's delegate
// schedules the engine start on), and delivers named notifications to their
// observers. CocoaGameApplicationMain is the program's application main: it
// installs the platform layer into the runtime, makes the game's delegate,
// connects the updater and runs until the engine ends the process.
//
// Ownership: queued work and observers are copies held until run or removed.
// Lifetime: the shared application is a static object.
// Thread: PerformOnMainThread and PostNotification may be called from any thread
// (observers run on the posting thread); Run and RunQueued on the main thread.
// Errors: none; a process that must end goes through CocoaGameExitProcess.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class CocoaGameApplication
{
public:
    using Work = std::function<void()>;

    static CocoaGameApplication& Shared();

    // Queues work for the main thread's run loop.
    void PerformOnMainThread(Work work);
    // Registers a handler for a notification name, keyed by the observer.
    void AddObserver(const void* pObserver, const char* pcName, Work handler);
    // Removes the observer's handlers for that name.
    void RemoveObserver(const void* pObserver, const char* pcName);
    // Calls every handler registered for the name, on the calling thread.
    void PostNotification(const char* pcName);

    // The main thread's run loop: runs queued work, waiting when there is none.
    // It returns only when the queue is empty and bReturnWhenIdle is set.
    void Run(bool bReturnWhenIdle = false);

private:
    struct Observer
    {
        const void* pObserver;
        std::string name;
        Work handler;
    };

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<Work> m_Queue;
    std::vector<Observer> m_Observers;
};

// The application main: see above. It does not return while the engine runs.
int CocoaGameApplicationMain(int argc, char** argv);
// The process's main: keeps argc and argv for the shell and runs
// CocoaGameApplicationMain.
int PlatformMain(int argc, char** argv);
// Ends the process at once with the status, without exit handlers or static
// destructors (threads of the engine may still run); output is flushed first.
[[noreturn]] void CocoaGameExitProcess(int iStatus);
// Shuts the platform layer down, shows the text in an alert titled "Information"
// and ends the process with status 1.
[[noreturn]] void ShowInformationAlertAndExit(const char* pcText);
