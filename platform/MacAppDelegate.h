#pragma once
// MacAppDelegate: the engine's application delegate. Once the application has
// finished launching it runs the engine on the main thread: the engine's switches
// from the kept command line, the application's start, then one frame after
// another until a frame reports that the application stopped, and the exit
// sequence (layer shut down, the adventure-game manager closed when it exists,
// willExitAbnormally, process end with status 0). The loop never returns.
//
// Ownership: no fields; the application object is the global one.
// Thread: main thread; the frameworks' own threads never touch the engine.
// Errors: a start that fails is shown in an alert and ends the process with
// status 1 without touching the platform layer again (the start shut it down).

class MacAppDelegate
{
public:
    virtual ~MacAppDelegate() = default;

    // Starts (and lets end) one thread, so the frameworks run multi-threaded.
    virtual MacAppDelegate* init();
    virtual void applicationDidFinishLaunching(void* pNotification);
    // The frame loop and the exit sequence; ends the process.
    [[noreturn]] virtual void runOrvane();
    // Sent just before the process ends, on every exit of the loop.
    virtual void willExitAbnormally() {}
    // The body of the thread init starts: nothing.
    static void dummyThread(void* pArgument) {}

    // True once a second thread has been started in this process.
    static bool IsMultiThreaded();
};

// The alert of a failed start.
inline constexpr const char* COCOAGAME_START_FAILED_TITLE = "The game could not start.";
inline constexpr const char* COCOAGAME_START_FAILED_TEXT =
    "Start-up failed: the display, the OpenGL context or a part of the engine could not be opened.";
