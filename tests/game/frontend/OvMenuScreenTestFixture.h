#pragma once
// The menu screens' world: the front-end world of the menu tests running in the
// game's own application (its graphics notice and web-page request), with the
// MainMenu, EpisodeMenu, ProfileMenu and Popup packages written, the overlay manager for the
// confirmations, a real mouse fed with the platform's pointer events in a
// 1280 x 720 video mode, a recording launcher, the script manager with a
// "Startup_Script" that records its calls, episode act workspaces written into
// the data folder and profiles and saves in a temporary preferences folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvMenuTestFixture.h"
#include "OvTestMouse.h"
#include "game/ProfileTree.h"
#include "game/hud/OvAdventureGame_OverlayManager.h"
#include "platform/CocoaGame.h"
#include "runtime/Starwake_OvApp.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvSgLuaScriptNode.h"
#include "tools/pack/OvUiPopupPackage.h"

// The texts the scripts' MenuRecord received, in order.
extern std::vector<std::string> g_MenuRecords;

class MenuScreenFixture : public MenuFixture
{
protected:
    // The script manager's class record and singleton.
    static void SetUpTestSuite();
    std::unique_ptr<OvApp> MakeApp() override { return std::make_unique<Starwake_OvApp>(); }

    void SetUp() override;
    void TearDown() override;

    Starwake_OvApp& App() { return static_cast<Starwake_OvApp&>(*m_pOwnApp); }
    Starwake_MainMenu& Main() { return *dynamic_cast<Starwake_MainMenu*>(m_pMenus->GetScreen(OV_MENU_MAIN)); }
    Starwake_EpisodeMenu& Episodes() { return *dynamic_cast<Starwake_EpisodeMenu*>(m_pMenus->GetScreen(OV_MENU_EPISODES)); }
    OvAdventureGame_Overlays& Overlay() { return m_pOverlay->m_Overlays; }

    // Writes the three act workspaces of a data-folder episode.
    void InstallEpisode(int32_t iEpisode);
    // A profile named pcName, made current, with the episode's progress (none for 0).
    void UseProfile(const char* pcName, int32_t iEpisode, int32_t iProgress);
    // An empty save game file of the current profile (-1: the default profile).
    void WriteSave(int32_t iEpisode);
    // The front end holds a workspace (what the splash loads), or lets it go.
    void HoldWorkspace(bool bHold);

    // The window the pointer moves in (1280 x 720 until changed), and the UI's
    // horizontal stretch that its aspect gives.
    void UseWindow(int32_t iWidth, int32_t iHeight);
    // The pointer moves to where the layout point is drawn in the window.
    void MoveToLayout(float fX, float fY);
    void Press(bool bDown);
    // A click at a layout point: the pointer moves there, then a press and a
    // release in the following frames (accept counts on the release).
    void ClickAt(float fX, float fY);
    // A tap at a layout point: pressed and released between two frames.
    void TapAt(float fX, float fY);
    // The middle of an element as the written package draws it: a text's
    // measured width (a font unit is a layout pixel) and half a line down, a
    // quad's rectangle. False when the package or the scene lacks it.
    static bool DrawnMiddle(const OvUiScreenDesc& rDesc, const char* pcPath, float* pfX, float* pfY);
    // Runs frames until the screen is current and active with its intros done.
    bool UntilReady(OvAdventureGame_MenuBase& rScreen, uint32_t uiLimit = 600);
    // Frames until the pop-up is open (true) or the limit.
    bool UntilPopup(uint32_t uiLimit = 60);
    // Presses the pop-up's button (0 first, 1 second) and runs frames until it has closed.
    bool AnswerPopup(int32_t iButton);

    std::unique_ptr<OvAdventureGame_OverlayManager> m_pOverlay;
    OvNodeBase* m_pSavedOverlaySlot = nullptr;
    OvTestMouse* m_pPointer = nullptr;
    CocoaGameVideoMode m_SavedMode{};
    OvLuaScriptManager* m_pLua = nullptr;
    OvSgLuaScriptNode* m_pScript = nullptr;   // counted
    std::string m_SavedConfig;
    bool m_bHadConfig = false;
    Starwake_Launcher m_pfnSavedLauncher = nullptr;
    int32_t m_iWindowWidth = 1280;
    int32_t m_iWindowHeight = 720;
    int32_t m_iPointerX = 0, m_iPointerY = 0;   // the last move's window pixel, y from the bottom
    static inline std::vector<std::vector<std::string>> s_Launched;
};
