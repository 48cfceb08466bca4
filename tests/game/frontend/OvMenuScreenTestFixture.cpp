/*
 * Builds the world the front-end screen tests run in and gives them the steps to drive it. SetUp
 * writes the screens' packages and puts a test mouse, an overlay manager and a Lua script manager
 * with a small front-end script beside the menu manager. Script calls end up in g_MenuRecords and
 * process launches in s_Launched, where a test can read them. The helpers lay out episodes,
 * profiles and saves on disk or in the game, send pointer events and run frames until a screen or
 * pop-up is ready. Process-wide state replaced in SetUp is put back in TearDown.
 */
#include "OvMenuScreenTestFixture.h"

#include "OvTestWindow.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/OvClassMatrix.h"
#include "core/OV_RTTI.h"
#include "game/frontend/OvFrontEndReach.h"
#include "script/OvDefLuaScriptNode.h"
#include "script/OvLuaBindingRegistrar.h"
#include "script/OvLuaWrapper.h"
#include "tools/pack/OvUiFrontEndPackages.h"
#include "tools/pack/OvUiProfileMenuPackage.h"
#include "ui/CLayoutView.h"

// Filled by the Lua function MenuRecord. It is a global because the bound function is a plain
// function with no fixture to reach; SetUp and TearDown both clear it.
std::vector<std::string> g_MenuRecords;

namespace
{
namespace fs = std::filesystem;

void MenuRecord(const char* pcText)
{
    // A null text is kept as an empty string, since a std::string must not be built from a null
    // pointer.
    g_MenuRecords.push_back(pcText ? pcText : "");
}

void RegisterMenuTestBindings(lua_State* pState, int*)
{
    // The globals table goes on the stack as the place for the new function; the pop below takes
    // it off again.
    lua_pushvalue(pState, LUA_GLOBALSINDEX);
    OvLuaRegisterFunction(pState, "MenuRecord", &MenuRecord);
    lua_pop(pState, 1);
}
// Constructed during static initialisation, so the binding is registered before a test opens a Lua
// state.
const OvLuaBindingRegistrar g_MenuTestBindings(OV_LUA_BINDINGS_GAME, "menu tests", &RegisterMenuTestBindings);

// The front-end scene's script: each function records its own name.
const char kStartupScript[] = "global function ExitHalcyx() MenuRecord('ExitHalcyx') end\n"
                              "global function EnterHalcyx() MenuRecord('EnterHalcyx') end\n";

void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of the statement, so the file is complete on
    // return. Binary mode keeps the line ends as written.
    std::ofstream(path, std::ios::binary) << text;
}

// Points at the fixture's list while a test runs and is null otherwise. RecordLaunch is a bare
// function pointer, so it needs this way to the list.
std::vector<std::vector<std::string>>* g_pLaunched = nullptr;

// Stands in for the launcher: it starts no process, copies the arguments up to the closing null
// pointer and returns 1. A null list is recorded as a launch without arguments.
int RecordLaunch(const char* const* ppcArgv)
{
    std::vector<std::string> args;
    for (; ppcArgv && *ppcArgv; ++ppcArgv)
        args.emplace_back(*ppcArgv);
    if (g_pLaunched)
        g_pLaunched->push_back(args);
    return 1;
}
}  // namespace

void MenuScreenFixture::SetUpTestSuite()
{
    // Only the script classes: other managers' singletons stay unmade, as the
    // other front-end suites expect.
    for (OV_RTTI* pRecord : {&OvLuaScriptManager::s_Rtti, &OvDefLuaScriptNode::s_Rtti, &OvSgLuaScriptNode::s_Rtti})
        if (!pRecord->IsAttributeTreeBuilt())
            pRecord->BuildClassAttributes(nullptr);
    // The numbering comes after the loop, when the attribute trees of the three script classes
    // exist.
    OvClassMatrix::NumberClasses(nullptr);
}

void MenuScreenFixture::SetUp()
{
    // The list is static and outlives a single test, so launches of the test before have to be
    // dropped.
    s_Launched.clear();
    g_pLaunched = &s_Launched;
    // Replaced before the base set-up, so a launch made in there would be recorded too.
    m_pfnSavedLauncher = Starwake_OvApp::SetLauncher(&RecordLaunch);
    MenuFixture::SetUp();
    // A failed ASSERT in the base set-up returns from that function alone; without this check the
    // lines below would work on objects that were never made.
    if (HasFatalFailure())
        return;
    m_pOwnApp->m_apCachedManagers[OvCached_File] = &m_Files;
    // The value is copied, because a later setenv may invalidate the pointer. The flag keeps an
    // unset variable apart from one set to an empty text.
    if (const char* pcConfig = std::getenv("XDG_CONFIG_HOME"))
    {
        m_bHadConfig = true;
        m_SavedConfig = pcConfig;
    }
    // The configuration folder is moved under the test's root, so the tests neither read nor
    // change the user's own settings.
    fs::create_directories(m_Root / "config");
    ::setenv("XDG_CONFIG_HOME", (m_Root / "config").c_str(), 1);

    std::string error;
    // Each package is written where its layout path points. The pop-up's must exist before the
    // overlay manager opens further down, and the first failed write ends the set-up with the
    // writer's error.
    ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeMainMenuScreenDesc(), OV_MAIN_MENU_LAYOUT_PATH, error)) << error;
    ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeEpisodeMenuScreenDesc(), OV_EPISODE_MENU_LAYOUT_PATH, error)) << error;
    ASSERT_TRUE(OvWriteUiScreenPackage(OvMakePopupScreenDesc(), OV_POPUP_LAYOUT_PATH, error)) << error;
    ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeProfileMenuScreenDesc(), OV_PROFILE_MENU_LAYOUT_PATH, error)) << error;
    ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeOptionsScreenDesc(), OV_OPTION_MENU_LAYOUT_PATH, error)) << error;
    ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeAudioScreenDesc(), OV_AUDIO_SCREEN_LAYOUT_PATH, error)) << error;
    ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeControlsScreenDesc(), OV_CONTROL_SCREEN_LAYOUT_PATH, error)) << error;
    ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeDisplayScreenDesc(), OV_DISPLAY_SCREEN_LAYOUT_PATH, error)) << error;

    m_SavedMode = CocoaGame_GetVideoConfig()->mode;
    // A fixed mode makes the tests independent of the one configured before; the old mode is kept
    // for TearDown.
    CocoaGame_GetVideoConfig()->mode = CocoaGameVideoMode{1280, 720, 32};
    OvMouse::SetVirtualScreenSize(1000.0f, 1000.0f);
    m_pInput->AddDevice(new OvTestMouse);
    // The new mouse was added at the end of the array and is swapped to the front: with one mouse
    // already there it moves from index 1 to 0. The cast below proves that it arrived.
    std::swap(m_pInput->m_apMice[0], m_pInput->m_apMice[m_pInput->m_uiMouseCount - 1]);
    m_pPointer = dynamic_cast<OvTestMouse*>(m_pInput->m_apMice[0]);
    ASSERT_NE(m_pPointer, nullptr);

    m_pOverlay = std::make_unique<OvAdventureGame_OverlayManager>();
    m_pOverlay->m_uiExtFlags |= Bnf_Static;
    m_pSavedOverlaySlot = g_pOverlayManagerSlot;
    g_pOverlayManagerSlot = m_pOverlay.get();
    m_pOverlay->CreateRuntimeData();
    m_pOverlay->Open();
    // The stepper is given the overlay's Update to run while it serves, and the pop-up package
    // must be loaded by the time this returns.
    m_pStepper->Serving([this] { m_pOverlay->Update(); });
    ASSERT_EQ(Overlay().m_bLoaded, 1);

    m_pLua = OvLuaScriptManager::Get();
    ASSERT_NE(m_pLua, nullptr);
    m_pLua->SuspendScripts(0);
    ASSERT_EQ(m_pLua->Open(), 1);
    m_pLua->CreateRuntimeData();
    const fs::path script = m_Root / "Startup_Script.lua";
    WriteFile(script, kStartupScript);
    auto* pDef = static_cast<OvDefLuaScriptNode*>(m_pLua->CreateNode(script.c_str(), &OvDefLuaScriptNode::s_Rtti));
    ASSERT_NE(pDef, nullptr);
    pDef->SetScriptFilename(script.c_str());
    m_pScript = static_cast<OvSgLuaScriptNode*>(pDef->CreateInstance(0, OV_FRONT_END_SCRIPT, nullptr, 0));
    // The definition was needed just to make the instance; from here on the fixture holds the
    // instance alone.
    OvNodeBase::Release(pDef);
    ASSERT_NE(m_pScript, nullptr);
    // One update has to bring the script to idle, with its two recording functions defined.
    m_pScript->ScriptNodeUpdate();
    ASSERT_EQ(m_pScript->GetRunState(), OV_SCRIPT_STATE_IDLE);
    m_pMenus->m_pNextManager = m_pLua;
    OvNodeBase* pFound = m_pOwnApp->FindNodeByName(OV_FRONT_END_SCRIPT);
    ASSERT_EQ(pFound, m_pScript) << "the application finds the script by its name";
    // The lookup hands out a reference, which is given back here.
    OvNodeBase::Release(pFound);
    // What the set-up itself recorded is dropped, so a test starts with an empty list.
    g_MenuRecords.clear();
}

// Runs even when SetUp stopped at a failed ASSERT, hence the null checks on what may not have been
// made. Users are taken down before what they use: the script before Lua, the overlay before the
// base fixture.
void MenuScreenFixture::TearDown()
{
    HoldWorkspace(false);
    if (m_pMenus)
        m_pMenus->m_pNextManager = nullptr;
    if (m_pScript)
    {
        m_pScript->RemoveFromTree(1, 0);
        OvNodeBase::Release(m_pScript);
        m_pScript = nullptr;
    }
    if (m_pLua)
    {
        // Collected after the script node is gone and before the state closes, while there is
        // still a state to collect in.
        m_pLua->CollectGarbage();
        m_pLua->Close();
    }
    if (m_pOverlay)
    {
        // The pop-up is closed and the game's modal entry withdrawn while the overlay still
        // exists, so the game is not left pointing at a destroyed object.
        Overlay().ClosePopup(true);
        m_pGame->SetModalScreen(&Overlay(), 0);
        m_pOverlay->Close();
        m_pOverlay->m_Overlays.Shutdown();
        // Emptied before the reset below, since the list must not keep an entry for the overlay
        // past its life.
        m_pOwnApp->m_UpdateList.Empty();
        m_pOverlay.reset();
        g_pOverlayManagerSlot = m_pSavedOverlaySlot;
    }
    OvMouse::SetVirtualScreenSize(0.0f, 0.0f);
    GetUiLayoutView().m_fUiScale = 1.0f;
    CocoaGame_GetVideoConfig()->mode = m_SavedMode;
    MenuFixture::TearDown();
    // An unset variable is removed again rather than set to an empty text, which other code could
    // tell apart.
    if (m_bHadConfig)
        ::setenv("XDG_CONFIG_HOME", m_SavedConfig.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    Starwake_OvApp::SetLauncher(m_pfnSavedLauncher);
    g_pLaunched = nullptr;
    g_MenuRecords.clear();
}

// Writes three small act files. Episode 2, for example, gets
// Data/Episode_2/Workspace/Episode2_Act1.Rur up to Episode2_Act3.Rur under the root.
void MenuScreenFixture::InstallEpisode(int32_t iEpisode)
{
    for (int32_t iAct = 1; iAct <= 3; ++iAct)
        WriteFile(m_Root / ("Data/Episode_" + std::to_string(iEpisode)) /
                      ("Workspace/Episode" + std::to_string(iEpisode) + "_Act" + std::to_string(iAct) + ".Rur"),
                  "<OrvaneKilnWorkspace/>\n");
}

void MenuScreenFixture::UseProfile(const char* pcName, int32_t iEpisode, int32_t iProgress)
{
    ProfileTree tree;
    tree.SetEntry("Name", PROFILE_STRING, pcName, false);
    // A progress of 0 writes no entry, which gives a profile that has no progress stored for the
    // episode.
    if (iProgress != 0)
        tree.SetEpisodeProgress(iEpisode, iProgress);
    m_pGame->m_Profiles.push_back(std::move(tree));
    // The new profile becomes the current one: added as the third, it gets index 2.
    m_pGame->m_iProfile = int32_t(m_pGame->m_Profiles.size()) - 1;
}

void MenuScreenFixture::WriteSave(int32_t iEpisode)
{
    // The path depends on the current profile, so a profile has to be chosen before a save is
    // written.
    const OvString path = m_pGame->GetSaveGamePath(m_pGame->m_iProfile, iEpisode);
    ASSERT_FALSE(path.IsEmpty());
    WriteFile(path.GetCString(), "<SaveGame/>\n");
}

// Gives the engine a front-end workspace or takes it away. TearDown calls it with false whether or
// not a test held one.
void MenuScreenFixture::HoldWorkspace(bool bHold)
{
    if (!bHold)
    {
        m_Engine.SetFrontEndCutscene(nullptr);
        return;
    }
    OvNodeBase* pRoot = m_Engine.LoadWorkspace("front end");
    m_Engine.SetFrontEndCutscene(pRoot);
    OvNodeBase::Release(pRoot);
}

void MenuScreenFixture::UseWindow(int32_t iWidth, int32_t iHeight)
{
    m_iWindowWidth = iWidth;
    // The height is kept because MoveToLayout needs it to turn the y axis round; set the window
    // before moving the pointer.
    m_iWindowHeight = iHeight;
    OvUseTestWindow(iWidth, iHeight);
}

void MenuScreenFixture::MoveToLayout(float fX, float fY)
{
    int32_t iX = 0, iY = 0;
    OvLayoutToWindow(fX, fY, &iX, &iY);
    m_iPointerX = iX;
    // The event's y runs opposite to the window's: in a window 720 high, a window y of 200 is sent
    // as 520. The position is stored so that Press reports the same place.
    m_iPointerY = m_iWindowHeight - iY;
    OvPlatformEvent event{};
    event.m_iKind = OV_PLATFORM_EVENT_MOUSE_MOVE;
    event.m_auiData[1] = uint32_t(m_iPointerX);
    event.m_auiData[2] = uint32_t(m_iPointerY);
    m_pPointer->HandlePlatformEvent(&event);
}

void MenuScreenFixture::Press(bool bDown)
{
    // As the platform reports it: where the pointer is.
    OvPlatformEvent event{};
    event.m_iKind = bDown ? OV_PLATFORM_EVENT_MOUSE_DOWN : OV_PLATFORM_EVENT_MOUSE_UP;
    event.m_auiData[1] = uint32_t(m_iPointerX);
    event.m_auiData[2] = uint32_t(m_iPointerY);
    m_pPointer->HandlePlatformEvent(&event);
}

// A frame runs after the move, the press and the release, so the menus see each of them in a frame
// of its own.
void MenuScreenFixture::ClickAt(float fX, float fY)
{
    g_bPointerMode = 1;
    MoveToLayout(fX, fY);
    Frame();
    Press(true);
    Frame();
    Press(false);
    Frame();
}

// Unlike ClickAt, press and release arrive with no frame between them, as in a tap shorter than
// one frame.
void MenuScreenFixture::TapAt(float fX, float fY)
{
    g_bPointerMode = 1;
    MoveToLayout(fX, fY);
    Frame();
    Press(true);
    Press(false);
    Frame();
    Frame();
}

bool MenuScreenFixture::DrawnMiddle(const OvUiScreenDesc& rDesc, const char* pcPath, float* pfX, float* pfY)
{
    return OvDrawnMiddle(rDesc, pcPath, pfX, pfY);
}

bool MenuScreenFixture::UntilReady(OvAdventureGame_MenuBase& rScreen, uint32_t uiLimit)
{
    for (uint32_t i = 0; i < uiLimit; ++i)
    {
        // Checked before stepping, so a screen that is ready already costs no frame. An open
        // pop-up counts as not ready, even over an active screen.
        if (m_pMenus->GetCurrentScreen() == &rScreen && rScreen.m_iState == OvAdventureGame_MenuBase::STATE_ACTIVE &&
            !Overlay().IsPopupOpen())
        {
            // The title and every intro of either menu have run out.
            bool bDone = true;
            // All four animations must report done, whichever of the two menus is current.
            for (const char* pcPath : {"MAIN_MENU\\SCREENTITLE", "MAIN_MENU\\ANIM_OPT07", "EPISODE_PROGRESS\\SCREENTITLE",
                                       "EPISODE_PROGRESS\\ANIM_OPT05"})
                bDone = bDone && SceneManager::Get().IsObjectAnimationDone(StringIdHash(pcPath));
            if (bDone)
                return true;
        }
        Frame();
    }
    return false;
}

bool MenuScreenFixture::UntilPopup(uint32_t uiLimit)
{
    for (uint32_t i = 0; i < uiLimit && !Overlay().IsPopupOpen(); ++i)
        Frame();
    // Asked again after the loop, so a pop-up that opens in the last allowed frame still counts.
    return Overlay().IsPopupOpen();
}

bool MenuScreenFixture::AnswerPopup(int32_t iButton)
{
    // The pop-up's animation has to finish before the click; if it does not, no click is sent and
    // the answer is false.
    if (!m_pStepper->UntilDone(StringIdHash("POPUP\\POPUP_GENERIC")))
        return false;
    // Button 0 is clicked at x 344 and any other number at x 913, both at height 475 in layout
    // units.
    ClickAt(iButton == 0 ? 344.0f : 913.0f, 475.0f);
    for (int i = 0; i < 120 && Overlay().IsPopupOpen(); ++i)
        Frame();
    return !Overlay().IsPopupOpen();
}
