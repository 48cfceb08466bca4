#include "platform/MacAppDelegate.h"

#include <atomic>
#include <thread>

#include "core/OvManagerBase.h"
#include "platform/CocoaGame.h"
#include "platform/CocoaGameApplication.h"
#include "platform/CocoaGameState.h"
#include "runtime/OvApp.h"
#include "runtime/OvCommandLine.h"
#include "runtime/OvGameNeighbours.h"

namespace
{
std::atomic<bool> g_bMultiThreaded{false};
}  // namespace

bool MacAppDelegate::IsMultiThreaded()
{
    return g_bMultiThreaded.load();
}

MacAppDelegate* MacAppDelegate::init()
{
    std::thread thread(&MacAppDelegate::dummyThread, nullptr);
    g_bMultiThreaded = true;
    thread.detach();
    COCOAGAME_REQUIRE(IsMultiThreaded(), "[NSThread isMultiThreaded]");
    return this;
}

void MacAppDelegate::applicationDidFinishLaunching(void* pNotification)
{
    runOrvane();
}

void MacAppDelegate::runOrvane()
{
    ParseEngineCommandLine(g_iKeptArgc, g_ppcKeptArgv);
    OvApp* pApp = OvGetApp();
    // A failed start has already shut the layer down: nothing of it may be used.
    if (!pApp || pApp->Start() != 1)
    {
        // With no display the layer has said so in one line; an alert could not
        // be shown anyway.
        if (CocoaGame_HasNoDisplay())
            CocoaGameExitProcess(1);
        CocoaGame_ShowAlert(COCOAGAME_START_FAILED_TITLE, COCOAGAME_START_FAILED_TEXT);
        CocoaGameExitProcess(1);
    }
    CocoaGame_SetQuitOnEscape(0);
    // The post-processing manager's screen target would be made here; that
    // manager does not exist yet.

    for (;;)
    {
        if (CocoaGame_IsQuitRequested())
        {
            pApp->m_iRunState = OV_RUN_STATE_STOPPED;
            CocoaGame_SetQuitRequested(0);
        }
        CocoaGame_BeginRender();
        if (!pApp->RunFrame())
            break;
        // The window manager's end-of-frame hook is empty on this platform.
    }

    CocoaGame_Shutdown();
    if (OvManagerBase* pAdventure = pApp->FindManager(OV_ADVENTURE_GAME_MANAGER_NAME))
        pAdventure->Close();
    willExitAbnormally();
    CocoaGameExitProcess(0);
}
