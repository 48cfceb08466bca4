/*
 * Holds the engine back until the update check has reported, then starts it from the data folder.
 * The launch handler registers for the report, the report schedules runOrvane on the main thread,
 * and runOrvane enters the folder, checks the stamp file and hands over to the base class loop.
 * dataFolder links the middle two steps: the first fills it and the second names it in its error
 * message.
 */
#include "platform/StarwakeAppDelegate.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CocoaGame.h"
#include "platform/CocoaGameApplication.h"
#include "platform/CocoaGameUpdater.h"
#include "runtime/OvApp.h"
#include "runtime/Starwake_OvApp.h"

StarwakeAppDelegate* StarwakeAppDelegate::init()
{
    MacAppDelegate::init();
    return this;
}

void StarwakeAppDelegate::applicationDidFinishLaunching(void* pNotification)
{
    // The observer is added before the check starts, so a report that comes quickly is not missed.
    CocoaGameApplication::Shared().AddObserver(this, COCOAGAME_UPDATE_DRIVER_FINISHED,
                                               [this] { updateDriverFinished(nullptr); });
    if (updater)
        updater->CheckForUpdatesInBackground();
}

void StarwakeAppDelegate::updateDriverFinished(void* pNotification)
{
    CocoaGameApplication& rApplication = CocoaGameApplication::Shared();
    // Observing stops first, so a second report cannot schedule a second engine start. The
    // scheduled call captures this, so the delegate must live until it has run.
    rApplication.RemoveObserver(this, COCOAGAME_UPDATE_DRIVER_FINISHED);
    rApplication.PerformOnMainThread([this] { runOrvane(nullptr); });
}

void StarwakeAppDelegate::runOrvane(void* pArgument)
{
    runOrvane();
}

void StarwakeAppDelegate::runOrvane()
{
    // The order matters: the stamp path is relative and is looked up from the folder entered here.
    chdirToDataDirectory();
    checkDataTimestamps();
    MacAppDelegate::runOrvane();
}

void StarwakeAppDelegate::chdirToDataDirectory()
{
    std::string& folder = dataFolder;
    folder.clear();
    // An empty variable counts as unset. A set one wins even if it holds no Data, and no other
    // folder is then tried.
    const char* pcOverride = std::getenv(STARWAKE_DATA_FOLDER_VARIABLE);
    if (pcOverride && pcOverride[0])
    {
        folder = pcOverride;
        if (folder.back() != '/')
            folder += '/';
    }
    else
    {
        char* pcBase = SDL_GetBasePath();
        if (!pcBase)
            return;
        // SDL's base path ends in a separator, so "/opt/game/bin/" becomes "/opt/game/bin/../".
        // The string is the caller's and has to go back through SDL_free.
        folder = pcBase;
        SDL_free(pcBase);
        folder += "../";
    }
    struct stat status;
    if (stat((folder + "Data").c_str(), &status) != 0)
        return;
    // A folder that cannot be entered leaves the working directory as it was.
    if (chdir(folder.c_str()) != 0)
        return;
}

void StarwakeAppDelegate::checkDataTimestamps()
{
    struct stat status;
    std::memset(&status, 0, sizeof(status));
    // A stamp whose time equals the limit is refused too; it has to be later.
    if (stat(STARWAKE_INSTALLATION_STAMP, &status) != 0 || status.st_mtime <= STARWAKE_INSTALLATION_TIME)
    {
        // The alert alone does not say where the program looked, nor how to
        // point it elsewhere.
        const std::string where = dataFolder.empty() ? std::string("the working folder") : dataFolder;
        std::fprintf(stderr,
                     "No current data installation in %s (%s%s is missing or too old). Set %s to the folder "
                     "that holds Data/ (\"ovdemo <folder>\" writes the demo episode there).\n",
                     where.c_str(), dataFolder.c_str(), STARWAKE_INSTALLATION_STAMP, STARWAKE_DATA_FOLDER_VARIABLE);
        // Flushed before the alert, so the details are readable while it is up and are not lost
        // when the process ends.
        std::fflush(stderr);
        CocoaGame_ShowAlert(STARWAKE_INSTALLATION_ERROR_TITLE, STARWAKE_INSTALLATION_ERROR_TEXT);
        CocoaGameExitProcess(1);
    }
}

void StarwakeAppDelegate::willExitAbnormally()
{
    // The cast gives null when there is no application or it is of another class, and then nothing
    // is opened.
    if (auto* pGame = dynamic_cast<Starwake_OvApp*>(OvGetApp()))
        pGame->OpenPendingUrl();
}
