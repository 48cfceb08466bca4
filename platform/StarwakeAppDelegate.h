#pragma once
// StarwakeAppDelegate: the game's application delegate, the one the application
// makes. On launch it waits for the update framework to report that its check
// has finished, then schedules the engine start on the main thread; before the
// engine starts it changes into the data folder and refuses an old or missing
// data installation; at exit it opens the web page the game asked for.
//
// Data folder: the folder named by STARWAKE_DATA_FOLDER when set, else the folder
// above the executable's; it becomes the working directory when it holds "Data".
//
// Ownership: updater is not owned (connected by the application main).
// Thread: main thread, except updateDriverFinished, which may run on the thread
// that posted the report and only schedules.
// Errors: an installation error is shown in an alert and ends the process with
// status 1.
#include <cstdint>
#include <ctime>
#include <string>

#include "platform/MacAppDelegate.h"

class CocoaGameUpdater;

// Environment variable naming the folder that holds "Data".
inline constexpr const char* STARWAKE_DATA_FOLDER_VARIABLE = "STARWAKE_DATA_FOLDER";
// The installation stamp, relative to the data folder, and the time it must be
// later than (2010-07-15 07:38:07 UTC).
inline constexpr const char* STARWAKE_INSTALLATION_STAMP = "Data/Common/VelaTool/MainMenu/MainMenu.dat";
inline constexpr time_t STARWAKE_INSTALLATION_TIME = 1279179487;
inline constexpr const char* STARWAKE_INSTALLATION_ERROR_TITLE = "An installation error has occurred.";
inline constexpr const char* STARWAKE_INSTALLATION_ERROR_TEXT =
    "Please re-install the game using the current versions of the installers from the ORV website.";

class StarwakeAppDelegate : public MacAppDelegate
{
public:
    StarwakeAppDelegate* init() override;
    // Registers for the update report, then starts the background check.
    void applicationDidFinishLaunching(void* pNotification) override;
    // Stops observing and schedules runOrvane: on the main thread.
    void updateDriverFinished(void* pNotification);
    // "runOrvane:": the scheduled start (the argument is ignored).
    void runOrvane(void* pArgument);
    // Data folder, installation check, then the engine's loop.
    [[noreturn]] void runOrvane() override;
    void chdirToDataDirectory();
    void checkDataTimestamps();
    // Opens the pending web page of the game's application.
    void willExitAbnormally() override;

    CocoaGameUpdater* updater = nullptr;
    // The folder the data was looked for in (with a trailing '/'), empty when
    // the program's own folder is unknown.
    std::string dataFolder;
};
