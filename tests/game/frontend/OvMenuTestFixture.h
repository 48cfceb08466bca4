/*
 * Lets tests drive the menu manager frame by frame and read back what it asked of its
 * surroundings. SetUp builds the HUD world first, then the game, input, clock and menu managers,
 * saving each global slot's old value before putting its own object there. A test sets fields on
 * the devices, the neighbours double or the engine double, runs Frame(), and checks screen states
 * or the doubles' recorded call texts. TearDown takes the menu manager down before the clock,
 * input and game managers and puts the saved slots back, so one test's objects never stay
 * reachable from the next.
 */
#pragma once
// The front-end tests' world: the HUD fixture's own application, file manager,
// UI tool node and HUD manager, with the Splash, Logo and Loading packages
// written into its data folder; an adventure-game manager made in place whose
// engine holds the front-end workspace and records its calls; the menu
// manager singleton with recording neighbours; and an input manager with a
// mouse and a pad whose held buttons the test sets. Frame() runs one frame of
// the application's manager updates (the HUD's and the menu manager's).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OvHudTestFixture.h"
#include "OvMenuTestScreen.h"
#include "core/OvSgNode.h"
#include "game/OvAdventureGameEngine.h"
#include "game/OvAdventureGameManager.h"
#include "game/frontend/OvAdventureGame_MenuBase.h"
#include "game/frontend/OvAdventureGame_MenuManager.h"
#include "game/frontend/Starwake_AudioScreen.h"
#include "game/frontend/Starwake_ControlScreen.h"
#include "game/frontend/Starwake_DisplayScreen.h"
#include "game/frontend/Starwake_EpisodeMenu.h"
#include "game/frontend/Starwake_LoadScreen.h"
#include "game/frontend/Starwake_MainMenu.h"
#include "game/frontend/Starwake_MenuBG.h"
#include "game/frontend/Starwake_OptionMenu.h"
#include "game/frontend/Starwake_ProfileScreen.h"
#include "game/frontend/Starwake_SplashScreen.h"
#include "platform/OvInputDevice.h"
#include "platform/OvInputManager.h"
#include "platform/OvPlayerInputOptions.h"
#include "platform/OvPointerMode.h"
#include "runtime/OvClockManager.h"
#include "tools/pack/OvUiFrontEndPackages.h"
#include "ui/CTextObject.h"
#include "ui/CTextureObject.h"
#include "ui/CustomTextureManager.h"

// Both overrides are empty, so the device itself neither polls hardware nor changes its buttons:
// bits a test writes stay held until the test clears them.
class MenuTestDevice : public OvInputDevice
{
public:
    explicit MenuTestDevice(uint32_t uiKind)
    {
        m_uiKind = uiKind;
        m_uiActive = 1;
    }
    void InitMappings() override {}
    void Update() override {}
};

// Turns calls to the menus' neighbours into texts that a test can compare. Flags are written
// through std::to_string, so an open with mode 2 reads "OpenCollections(1,2)".
class MenuNeighboursDouble : public OvMenuNeighbours
{
public:
    void OpenCollections(bool bOpen, int32_t iMode) override
    {
        m_Calls.push_back("OpenCollections(" + std::to_string(bOpen) + "," + std::to_string(iMode) + ")");
    }
    // Counts each call whatever bShow holds, and adds no text to m_Calls.
    void ShowSubtitleBox(bool bShow) override { ++m_iSubtitleHides; }
    // The screen is told apart by address alone. Until a test sets m_pLoadScreen it is null, so a
    // real screen is recorded as "other)".
    void HideSubtitles(const void* pScreen, bool bHide) override
    {
        m_Calls.push_back(std::string(bHide ? "HideSubtitles(" : "ShowSubtitles(") +
                          (pScreen == m_pLoadScreen ? "load screen)" : "other)"));
    }
    void PlayMenuSound(int32_t iIndex) override
    {
        m_Calls.push_back("PlayMenuSound(" + std::to_string(iIndex) + ")");
        // The call is recorded in both cases; the flag only decides whether the base class plays
        // it as well.
        if (m_bMenuSoundsToBank)
            OvMenuNeighbours::PlayMenuSound(iIndex);
    }
    void StopAllMenuSounds() override { m_Calls.push_back("StopAllMenuSounds()"); }
    void PlayScreenSound(OvAdventureGame_VelaBase& rScreen, int32_t iIndex) override
    {
        m_Calls.push_back("PlayScreenSound(" + std::to_string(iIndex) + ")");
    }
    void LoadProfiles() override { m_Calls.push_back("LoadProfiles()"); }
    int32_t GetGraphicsQuality() override { return m_iQuality; }
    void LoadShaderCache() override { m_Calls.push_back("LoadShaderCache()"); }
    void ClearToBlack() override { m_Calls.push_back("ClearToBlack()"); }
    void QueuePlayerViewCamera(OvSgCameraNode* pCamera) override { m_Calls.push_back("QueuePlayerViewCamera()"); }
    // Matches the whole text, arguments included: "PlayScreenSound(6)" does not count a recorded
    // "PlayScreenSound(5)".
    int Count(const std::string& call) const { return int(std::count(m_Calls.begin(), m_Calls.end(), call)); }

    std::vector<std::string> m_Calls;
    bool m_bMenuSoundsToBank = false;   // also the real menu-sound list and bank
    int32_t m_iQuality = 3;
    int32_t m_iSubtitleHides = 0;
    const void* m_pLoadScreen = nullptr;
};

// The application's part: it holds the front-end workspace by a counted reference.
class FrontEndEngine : public OvAdventureGameEngine
{
public:
    ~FrontEndEngine() override { OvNodeBase::Release(m_pWorkspace); }
    // Hands the caller a reference of its own, which the caller has to release; with no workspace
    // held it returns null and counts nothing.
    OvNodeBase* GetFrontEndCutscene() override
    {
        if (m_pWorkspace)
            m_pWorkspace->AddRef();
        return m_pWorkspace;
    }
    void SetFrontEndCutscene(OvNodeBase* pNode) override
    {
        m_Calls.push_back(pNode ? "SetFrontEndCutscene(node)" : "SetFrontEndCutscene(null)");
        // The new node gains its reference before the old one loses its own. If the same node is
        // set again with a count of 1, it goes to 2 and back to 1 instead of reaching 0 while
        // still in use.
        if (pNode)
            pNode->AddRef();
        OvNodeBase::Release(m_pWorkspace);
        m_pWorkspace = pNode;
    }
    OvNodeBase* LoadWorkspace(const char* pcPath) override
    {
        // The attempt is recorded before the failure switch is looked at, so a test can see a load
        // that returned null. On success the caller receives a fresh node with one reference added
        // for it.
        m_Calls.push_back(std::string("LoadWorkspace(") + pcPath + ")");
        if (!m_bWorkspaceLoads)
            return nullptr;
        auto* pRoot = new OvSgNode;
        pRoot->AddRef();
        return pRoot;
    }
    void DisableMirrorOutput() override { m_Calls.push_back("DisableMirrorOutput()"); }
    void CollectScriptGarbage() override { m_Calls.push_back("CollectScriptGarbage()"); }
    // The application's part of an act load: it sets the act and raises the
    // restoring mark while it applies the act's data.
    void LoadEpisodeAct(int32_t iEpisode, int32_t iAct) override
    {
        m_Calls.push_back("LoadEpisodeAct(" + std::to_string(iEpisode) + "," + std::to_string(iAct) + ")");
        // Works on the manager in the global slot, not on a stored pointer, so the fixture must
        // have installed it. Without one only the call text is left.
        if (OvAdventureGameManager* pGame = OvAdventureGameManager::Get())
        {
            pGame->m_iEpisode = iEpisode;
            pGame->m_iAct = iAct;
            pGame->SetRestoring(1);
        }
    }
    bool IsQuitRequested() override { return false; }

    OvNodeBase* m_pWorkspace = nullptr;   // counted
    bool m_bWorkspaceLoads = true;
    std::vector<std::string> m_Calls;
};

// Owns the managers through unique_ptr and holds the two doubles by value, so the doubles outlive
// TearDown, where the managers that point at them are destroyed.
class MenuFixture : public ::testing::Test, public HudFixture
{
protected:
    // The application the world runs in.
    virtual std::unique_ptr<OvApp> MakeApp() { return std::make_unique<OvApp>(); }

    void SetUp() override
    {
        // Comes first because the packages below are written into the data folder that the HUD
        // world provides.
        SetUpHud(true, true, MakeApp());
        FirstUpdate();
        std::string error;
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeSplashScreenDesc(), OV_SPLASH_LAYOUT_PATH, error)) << error;
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeLogoScreenDesc(), OV_LOGO_LAYOUT_PATH, error)) << error;
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeLoadingScreenDesc(), OV_LOADING_LAYOUT_PATH, error)) << error;

        m_pGame = std::make_unique<OvAdventureGameManager>();
        m_pGame->m_uiExtFlags |= Bnf_Static;
        m_pSavedGameSlot = g_pAdventureGameManagerSlot;
        g_pAdventureGameManagerSlot = m_pGame.get();
        m_pGame->SetEngine(&m_Engine);

        m_pInput = std::make_unique<OvInputManager>();
        m_pInput->m_uiExtFlags |= Bnf_Static;
        ASSERT_EQ(m_pInput->Open(), 1);
        m_pSavedInput = OvInputManager::s_pInstance;
        OvInputManager::s_pInstance = m_pInput.get();
        m_pMouse = new MenuTestDevice(OV_INPUT_MOUSE);
        m_pInput->AddDevice(m_pMouse);
        // The mouse just added is the last one counted; the swap brings it to entry 0. With two
        // mice, entries 0 and 1 trade places; with one, nothing changes.
        std::swap(m_pInput->m_apMice[0], m_pInput->m_apMice[m_pInput->m_uiMouseCount - 1]);
        m_pPad = new MenuTestDevice(OV_INPUT_GAMEPAD);
        m_pInput->AddDevice(m_pPad);
        g_bPointerMode = 0;

        m_pClock = std::make_unique<OvClockManager>();
        m_pClock->m_uiExtFlags |= Bnf_Static;
        m_pSavedClock = OvClockManager::s_pInstance;
        OvClockManager::s_pInstance = m_pClock.get();
        m_pClock->m_fFrameTime = 0.0f;
        m_pClock->m_fRawFrameTime = 0.0f;
        m_pClock->m_fRealFrameTime = 0.0f;

        m_pMenus = std::make_unique<OvAdventureGame_MenuManager>();
        m_pMenus->m_uiExtFlags |= Bnf_Static;
        m_pSavedMenuSlot = g_pMenuManagerSlot;
        g_pMenuManagerSlot = m_pMenus.get();
        // Set before the runtime data is made and the manager opened, so calls made to the
        // neighbours during those steps already reach the double.
        m_pMenus->SetNeighbours(&m_Neighbours);
        m_pMenus->CreateRuntimeData();
        m_pMenus->Open();
        // Found by class name, as the adventure-game manager's screens find it.
        m_pOwnApp->m_pFirstManager = m_pMenus.get();
    }
    void TearDown() override
    {
        // Loads still queued end before the tool node waits for them.
        m_pStepper->Serving([] {});
        // Queued tool jobs are run while the managers still exist.
        m_Tools.GetToolNode()->RunJobPass();
        // The update list holds the managers made here: let them go first.
        m_pOwnApp->m_UpdateList.Empty();
        m_pOwnApp->m_pFirstManager = nullptr;
        m_pMenus->Close();
        // Ends modal input while the background still exists; the global modal count is also
        // zeroed further down, so a test that stops with a modal screen open leaves nothing for
        // the next one.
        m_pMenus->GetBackground().EndModalInput();
        m_pMenus.reset();
        g_pMenuManagerSlot = m_pSavedMenuSlot;
        OvClockManager::s_pInstance = m_pSavedClock;
        m_pClock.reset();
        OvInputManager::s_pInstance = m_pSavedInput;
        m_pInput->Close();
        m_pInput.reset();
        g_bPointerMode = 0;
        g_iModalInputCount = 0;
        // Detaches the engine double before the game manager is destroyed, so its destruction no
        // longer sees the double.
        m_pGame->SetEngine(nullptr);
        m_pGame.reset();
        g_pAdventureGameManagerSlot = m_pSavedGameSlot;
        TearDownHud();
    }

    void Frame(uint32_t uiCount = 1)
    {
        for (uint32_t i = 0; i < uiCount; ++i)
            m_pStepper->Frame();
    }
    // Frames until the screen's state is reached; false after the limit.
    bool FramesUntilState(const OvAdventureGame_MenuBase& rScreen, int32_t iState, uint32_t uiLimit = 900)
    {
        // The state is tested before each frame, so a state already reached costs no frame, and
        // again after the loop, so one reached in the very last frame still counts.
        for (uint32_t i = 0; i < uiLimit && rScreen.m_iState != iState; ++i)
            Frame();
        return rScreen.m_iState == iState;
    }
    // The text an element shows, and the id of the texture it draws.
    static std::string TextOf(const char* pcPath)
    {
        auto* pText = dynamic_cast<CTextObject*>(Find(pcPath));
        return pText && pText->m_pcString ? pText->m_pcString : "<none>";
    }
    static uint32_t TextureOf(const char* pcPath)
    {
        auto* pQuad = dynamic_cast<CTextureObject*>(Find(pcPath));
        return pQuad && pQuad->m_pTexture ? pQuad->m_pTexture->m_uiId : 0;
    }
    // The entry must already hold a screen of the named type, because the cast's result is
    // dereferenced directly; the same holds for the accessors below.
    MenuTestScreen& TestScreen(int32_t iIndex) { return *dynamic_cast<MenuTestScreen*>(m_pMenus->GetScreen(iIndex)); }
    Starwake_ProfileScreen& Profiles() { return *dynamic_cast<Starwake_ProfileScreen*>(m_pMenus->GetScreen(OV_MENU_PROFILES)); }
    Starwake_LoadScreen& Loading() { return *dynamic_cast<Starwake_LoadScreen*>(m_pMenus->GetScreen(OV_MENU_LOADING)); }
    Starwake_SplashScreen& Splash() { return *dynamic_cast<Starwake_SplashScreen*>(m_pMenus->GetScreen(OV_MENU_SPLASH)); }
    // Looks for the menu manager's own address among the requesters, so a HUD hidden by somebody
    // else does not count.
    bool HudHeldByMenus() const
    {
        for (uint32_t i = 0; i < m_pHud->m_HideRequesters.GetCount(); ++i)
            if (m_pHud->m_HideRequesters.Get(i) == m_pMenus.get())
                return true;
        return false;
    }

    std::unique_ptr<OvAdventureGame_MenuManager> m_pMenus;
    std::unique_ptr<OvAdventureGameManager> m_pGame;
    std::unique_ptr<OvInputManager> m_pInput;
    std::unique_ptr<OvClockManager> m_pClock;
    // Made with new and handed to the input manager; the fixture keeps these pointers only to set
    // buttons and never deletes them.
    MenuTestDevice* m_pMouse = nullptr;
    MenuTestDevice* m_pPad = nullptr;
    MenuNeighboursDouble m_Neighbours;
    FrontEndEngine m_Engine;
    // The slots' earlier values, kept only to be put back in TearDown.
    OvNodeBase* m_pSavedMenuSlot = nullptr;
    OvNodeBase* m_pSavedGameSlot = nullptr;
    OvNodeBase* m_pSavedInput = nullptr;
    OvNodeBase* m_pSavedClock = nullptr;
};
