// The menu manager walked over a test screen in entry 11: closing results, the
// pop-up freeze, the load screen, the collections
// request, the HUD hold, the background by the next screen's wish and the
// "menu is current" query.
#include <gtest/gtest.h>

#include "OvMenuTestFixture.h"
#include "game/hud/OvAdventureGame_OverlayManager.h"
#include "core/OvClassMatrix.h"
#include "script/LuaBoundObject.h"
#include "script/OvLuaScriptManager.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "ui/CObjectEntry.h"

namespace
{
using State = OvAdventureGame_MenuBase::State;

// Puts a MenuTestScreen into the help entry, so a test decides when that screen closes and which
// screen comes next. The other entries keep the screens the manager was built with.
class MenuManagerTest : public MenuFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since m_pMenus is used on the next line.
        MenuFixture::SetUp();
        m_pMenus->SetScreen(OV_MENU_HELP, std::make_unique<MenuTestScreen>(OV_MENU_HELP));
    }
    // Opens the screen and lets it go active.
    void OpenActive(int32_t iIndex)
    {
        m_pMenus->OpenScreen(iIndex);
        // One frame has to be enough for the opened screen to become current and active; the
        // asserts below hold the manager and the test screen to that.
        Frame();
        ASSERT_EQ(m_pMenus->GetCurrentScreen(), m_pMenus->GetScreen(iIndex));
        ASSERT_EQ(m_pMenus->GetCurrentScreen()->m_iState, State::STATE_ACTIVE);
    }
    // The current test screen closes towards iNext in its next input step.
    void CloseTowards(int32_t iNext) { dynamic_cast<MenuTestScreen&>(*m_pMenus->GetCurrentScreen()).RequestClose(iNext); }
};
}  // namespace

TEST_F(MenuManagerTest, TheTableHoldsTheScreensByIndexWithTheirBackgroundWishes)
{
    // Background wish by screen index, with -1 for an index that holds no screen. So 0 and 10 must
    // be null, while 1 (splash) and 5 (load screen) exist but want no background.
    const int32_t aiWants[OV_MENU_SCREEN_COUNT] = {-1, 0, 1, 1, 1, 0, 1, 1, 1, 1, -1, 1};
    for (int32_t i = 0; i < OV_MENU_SCREEN_COUNT; ++i)
    {
        OvAdventureGame_MenuBase* pScreen = m_pMenus->GetScreen(i);
        if (aiWants[i] < 0)
        {
            EXPECT_EQ(pScreen, nullptr) << i;
            continue;
        }
        ASSERT_NE(pScreen, nullptr) << i;
        // The audio and control screens are built without their index.
        EXPECT_EQ(pScreen->m_iScreenId, i == OV_MENU_AUDIO || i == OV_MENU_CONTROLS ? 0 : i);
        EXPECT_EQ(pScreen->m_bWantsBackground, aiWants[i]) << i;
    }
    // The casts check the concrete class behind an index, which the id and the background wish
    // alone would not show.
    EXPECT_NE(dynamic_cast<Starwake_SplashScreen*>(m_pMenus->GetScreen(1)), nullptr);
    EXPECT_NE(dynamic_cast<Starwake_MainMenu*>(m_pMenus->GetScreen(3)), nullptr);
    EXPECT_NE(dynamic_cast<Starwake_EpisodeMenu*>(m_pMenus->GetScreen(4)), nullptr);
    EXPECT_NE(dynamic_cast<Starwake_LoadScreen*>(m_pMenus->GetScreen(5)), nullptr);
    // Filling the table makes no screen current. Opening an index without a screen must leave it
    // that way.
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), nullptr);
    m_pMenus->OpenScreen(10);
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), nullptr) << "10 is no screen of the table";
}

TEST_F(MenuManagerTest, AClosedScreenWithNextMinusOneStopsTheApplication)
{
    OpenActive(OV_MENU_HELP);
    CloseTowards(-1);
    // The request is carried out in the screen's next input step, so the frames cover that step,
    // the closing and the manager's answer to the closed screen.
    Frame(3);
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), nullptr);
    // The manager puts a screen it has finished with back to idle rather than leaving it closed.
    EXPECT_EQ(TestScreen(OV_MENU_HELP).m_iState, State::STATE_IDLE);
    EXPECT_EQ(m_pOwnApp->GetRunState(), OV_RUN_STATE_STOPPED);
    EXPECT_EQ(m_pMenus->m_bWantsBackground, 0);
}

TEST_F(MenuManagerTest, AClosedScreenWithNextZeroLeavesNoScreenAndTheGameRunning)
{
    OpenActive(OV_MENU_HELP);
    // The same walk as for -1 with only the next screen changed: 0 also ends with no current
    // screen, but the application must keep running.
    CloseTowards(0);
    Frame(3);
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), nullptr);
    EXPECT_EQ(m_pOwnApp->GetRunState(), OV_RUN_STATE_RUNNING);
}

TEST_F(MenuManagerTest, APopupFreezesTheCurrentScreenWhileTheBackgroundStillAnimates)
{
    OvAdventureGame_OverlayManager overlay;
    overlay.m_uiExtFlags |= Bnf_Static;
    // The overlay manager is a local of this test, so the global slot must get its old pointer
    // back before the test returns.
    OvNodeBase* pSaved = g_pOverlayManagerSlot;
    g_pOverlayManagerSlot = &overlay;

    OpenActive(OV_MENU_HELP);
    Starwake_MenuBG& rBackground = m_pMenus->GetBackground();
    // The background starts opening in the same frame in which the screen goes active, so it is
    // still on its way when the pop-up comes up.
    ASSERT_EQ(rBackground.m_iState, State::STATE_OPENING);
    overlay.m_Overlays.m_bPopupOpen = 1;
    // The close is requested while the pop-up is already open. It stays pending, because a frozen
    // screen gets no input step to carry it out.
    CloseTowards(OV_MENU_DISPLAY);
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(TestScreen(OV_MENU_HELP).m_iState, State::STATE_ACTIVE) << "no input step while frozen";
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), m_pMenus->GetScreen(OV_MENU_HELP));
    EXPECT_EQ(rBackground.m_iState, State::STATE_ACTIVE);
    // A frame number above 0 shows that the background's own animation kept moving during the
    // freeze.
    const CObjectEntry* pLogo = Find("LOGO\\LOGO_ANIM");
    ASSERT_NE(pLogo, nullptr);
    EXPECT_GT(pLogo->m_uiFrame, 0u) << "the logo plays in";

    // One flag is cleared and the other set with no frame between them, so the pending close never
    // meets an unfrozen frame.
    overlay.m_Overlays.m_bPopupOpen = 0;
    overlay.m_Overlays.m_bTutorialOpen = 1;
    Frame(3);
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), m_pMenus->GetScreen(OV_MENU_HELP)) << "the tutorial pop-up freezes too";
    overlay.m_Overlays.m_bTutorialOpen = 0;
    // With both flags clear the request made before the freeze is finally carried out, and the
    // display screen takes over.
    Frame(3);
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), m_pMenus->GetScreen(OV_MENU_DISPLAY));
    g_pOverlayManagerSlot = pSaved;
}

TEST_F(MenuManagerTest, OpenLoadScreenDropsTheCurrentScreenAndTakesTheCurrentEpisodeForMinusOne)
{
    OpenActive(OV_MENU_HELP);
    // A value that differs from the -1 passed below, so the episode on the load screen can be
    // traced back to the game.
    m_pGame->m_iEpisode = 4;
    m_pMenus->OpenLoadScreen(-1);
    // No frame has run since the call: the old screen is reset and the load screen made current
    // inside OpenLoadScreen itself.
    EXPECT_EQ(TestScreen(OV_MENU_HELP).m_iState, State::STATE_IDLE);
    EXPECT_EQ(TestScreen(OV_MENU_HELP).m_iNextScreen, 0);
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), &Loading());
    EXPECT_EQ(Loading().m_iEpisode, 4);
    EXPECT_EQ(m_pMenus->m_bWantsBackground, 0);
}

TEST_F(MenuManagerTest, NextScreenTenAsksForTheCollectionsEveryFrameUntilAnotherScreenOpens)
{
    OpenActive(OV_MENU_HELP);
    CloseTowards(OV_MENU_COLLECTIONS);
    Frame();
    // Entry 10 has no screen whose wish could be read, yet the manager must still want the
    // background for it.
    EXPECT_EQ(m_pMenus->m_bWantsBackground, 1);
    Frame(4);
    // Five frames have run since the request. The count is a lower bound because the first of them
    // go into closing the screen.
    EXPECT_GE(m_Neighbours.Count("OpenCollections(1,2)"), 3);
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), m_pMenus->GetScreen(OV_MENU_HELP));
    m_pMenus->OpenScreen(OV_MENU_HELP);
    // Counted after the new screen has opened; an equal count three frames later shows that the
    // asking has stopped.
    const int iAsked = m_Neighbours.Count("OpenCollections(1,2)");
    Frame(3);
    EXPECT_EQ(m_Neighbours.Count("OpenCollections(1,2)"), iAsked);
}

TEST_F(MenuManagerTest, TheManagerHoldsTheHudAndTheSubtitlesWhileAScreenIsCurrentAndAnswersTheMenuQuery)
{
    EXPECT_FALSE(IsUiMenuScreenOpen());
    OpenActive(OV_MENU_HELP);
    EXPECT_TRUE(HudHeldByMenus());
    EXPECT_TRUE(IsUiMenuScreenOpen());
    EXPECT_TRUE(m_pGame->Screens().IsMenuScreenOpen());
    EXPECT_GT(m_Neighbours.m_iSubtitleHides, 0);
    CloseTowards(0);
    Frame(4);
    EXPECT_FALSE(HudHeldByMenus());
    EXPECT_FALSE(IsUiMenuScreenOpen());
    // Released every frame: another requester's hold is not the manager's to keep.
    m_pHud->ShowHud(m_pMenus.get(), false);
    // The hide above was made in the manager's own name, so one frame without a current screen
    // must take it away again.
    Frame();
    EXPECT_FALSE(HudHeldByMenus());

    // The load screen keeps the HUD hidden and, while it is up, the subtitle
    // scene too (the act's first lines are said under it); it leaves the box
    // alone, and lets the scene go once, when it has gone.
    EXPECT_EQ(m_Neighbours.Count("HideSubtitles(load screen)"), 0);
    m_Neighbours.m_pLoadScreen = m_pMenus->GetScreen(OV_MENU_LOADING);
    m_pMenus->OpenLoadScreen(1);
    // Read after the load screen has opened, so the comparison covers just the two frames it is
    // up. The help screen, by contrast, raised this counter above 0.
    const int32_t iHides = m_Neighbours.m_iSubtitleHides;
    Frame(2);
    EXPECT_TRUE(HudHeldByMenus());
    EXPECT_EQ(m_Neighbours.m_iSubtitleHides, iHides);
    EXPECT_EQ(m_Neighbours.Count("HideSubtitles(load screen)"), 1);
    EXPECT_EQ(m_Neighbours.Count("ShowSubtitles(load screen)"), 0);
    // The state is set by hand, so the manager sees a closed load screen without an act having to
    // load.
    m_pMenus->GetScreen(OV_MENU_LOADING)->m_iState = State::STATE_CLOSED;
    Frame(3);
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), nullptr);
    EXPECT_EQ(m_Neighbours.Count("ShowSubtitles(load screen)"), 1);
    // Still 1 after all these frames: the scene is hidden once and shown once, not once per frame.
    EXPECT_EQ(m_Neighbours.Count("HideSubtitles(load screen)"), 1);
}

TEST_F(MenuManagerTest, TheBackgroundOpensAndClosesByTheNextScreensWish)
{
    Starwake_MenuBG& rBackground = m_pMenus->GetBackground();
    m_pMenus->OpenScreen(OV_MENU_SPLASH);
    Frame(2);
    EXPECT_EQ(rBackground.m_iState, State::STATE_IDLE) << "the splash wants none";
    m_pMenus->OpenScreen(OV_MENU_HELP);
    Frame();
    // The background needs several frames for its opening, so the wait is bounded at 20 instead of
    // expecting it active at once.
    ASSERT_TRUE(FramesUntilState(rBackground, State::STATE_ACTIVE, 20));
    EXPECT_EQ(m_Neighbours.Count("PlayMenuSound(1)"), 1) << "the menu music";
    EXPECT_TRUE(rBackground.m_bSceneShown);

    // Towards a screen that wants it: it stays.
    CloseTowards(OV_MENU_HELP);
    // The help screen closes towards itself. The wish of the next screen is 1, so the background
    // must not start closing in between.
    Frame(3);
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), m_pMenus->GetScreen(OV_MENU_HELP));
    EXPECT_EQ(rBackground.m_iState, State::STATE_ACTIVE);
    // Towards nothing: it closes with its animation, then rests closed.
    CloseTowards(0);
    Frame();
    EXPECT_EQ(rBackground.m_iState, State::STATE_CLOSING);
    // The closing animation gets up to 120 frames. The two frames after it show that the
    // background stays closed and is not opened again by itself.
    ASSERT_TRUE(FramesUntilState(rBackground, State::STATE_CLOSED, 120));
    Frame(2);
    EXPECT_EQ(rBackground.m_bSceneShown, 0);
    EXPECT_EQ(m_pOwnApp->GetRunState(), OV_RUN_STATE_RUNNING);
    // Wanted again: it reopens from closed.
    m_pMenus->OpenScreen(OV_MENU_DISPLAY);
    Frame();
    EXPECT_EQ(rBackground.m_iState, State::STATE_OPENING);
}

TEST_F(MenuManagerTest, AStartedEpisodeShowsTheLoadScreenUntilTheActIsReady)
{
    // The first argument is not the episode number: StartEpisode(2, 0) puts episode 1 on the load
    // screen, leads to LoadEpisodeAct(1,1) and ends with the game in episode 1, act 1.
    m_pGame->StartEpisode(2, 0);
    ASSERT_EQ(m_pMenus->GetCurrentScreen(), &Loading());
    EXPECT_EQ(Loading().m_iEpisode, 1);
    ASSERT_TRUE(FramesUntilState(Loading(), State::STATE_ACTIVE, 50));
    // The test starts the act's load itself, with the request that StartEpisode left in the game.
    m_pGame->BeginActLoad(m_pGame->m_iRequestedEpisodeIndex, m_pGame->m_iRequestedAct);
    EXPECT_EQ(m_Engine.m_Calls, std::vector<std::string>{"LoadEpisodeAct(1,1)"});
    // Sixty frames with the restore still under way: the load screen must not leave merely because
    // time has passed.
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), &Loading()) << "the act's data is still being applied";
    m_pGame->SetRestoring(0);
    // The limit turns a load screen that never leaves into a failed expectation instead of an
    // endless loop.
    for (int i = 0; i < 200 && m_pMenus->GetCurrentScreen(); ++i)
        Frame();
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), nullptr);
    EXPECT_EQ(m_pOwnApp->GetRunState(), OV_RUN_STATE_RUNNING);
    EXPECT_EQ(m_pGame->m_iEpisode, 1);
    EXPECT_EQ(m_pGame->m_iAct, 1);
}

TEST_F(MenuManagerTest, ScriptsSetAndReadTheFrontEndAnimation)
{
    // A script manager of this test's own (the fixture's application makes none);
    // the application's update list keeps it to the end.
    OvClassMatrix::NumberClasses(nullptr);
    auto* pOwnLua = new OvLuaScriptManager;
    // This reference is the test's own and is given back by the Release at the end.
    pOwnLua->AddRef();
    OvNodeBase* pSavedLua = OvLuaScriptManager::s_pInstance;
    OvLuaScriptManager::s_pInstance = pOwnLua;
    ASSERT_EQ(pOwnLua->Open(), 1);
    lua_State* pState = pOwnLua->GetState();
    // The menu manager goes on the Lua stack and lua_setglobal pops it into the name the script
    // uses.
    LuaPushNode(pState, m_pMenus.get());
    lua_setglobal(pState, "menus");
    // Loading only compiles the chunk. On failure the error text is on top of the stack, which is
    // what the message prints.
    ASSERT_EQ(luaL_loadstring(pState, "menus:SetFEAnimation(3) return menus:GetFEAnimation()"), 0)
        << lua_tolstring(pState, -1, nullptr);
    // The call takes the chunk off the stack and leaves one result, the value read back by the
    // script.
    EXPECT_EQ(lua_pcall(pState, 0, 1, 0), 0) << lua_tolstring(pState, -1, nullptr);
    EXPECT_EQ(lua_tointeger(pState, -1), 3);
    // The same value through the C++ getter shows that the script reached this manager.
    EXPECT_EQ(m_pMenus->GetFEAnimation(), 3);
    lua_settop(pState, 0);
    pOwnLua->Close();
    OvLuaScriptManager::s_pInstance = pSavedLua;
    OvNodeBase::Release(pOwnLua);
}
