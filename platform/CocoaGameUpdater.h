#pragma once
// CocoaGameUpdater: the software-update framework of the shell. The game has no
// update service on this platform, so the check finds nothing and reports that
// its update driver has finished at once; the shell still waits for that report
// before it starts the engine. A test installs an updater that reports later, or
// never.
//
// Ownership: the shared updater is a static object unless one is installed; an
// installed updater is not owned. Thread: CheckForUpdatesInBackground is called
// on the main thread; the report may be posted from any thread.
// Errors: none.

// Posted (through CocoaGameApplication) when the update check has finished.
inline constexpr const char* COCOAGAME_UPDATE_DRIVER_FINISHED = "OvUpdateDriverFinishedNotification";

class CocoaGameUpdater
{
public:
    virtual ~CocoaGameUpdater() = default;
    // Starts the check without blocking the caller; posts
    // COCOAGAME_UPDATE_DRIVER_FINISHED when it is over. Here: at once.
    virtual void CheckForUpdatesInBackground();

    // The updater the shell connects to its delegate; null restores the default.
    // Answers the one installed before.
    static CocoaGameUpdater* SetShared(CocoaGameUpdater* pUpdater);
    static CocoaGameUpdater* GetShared();
};
