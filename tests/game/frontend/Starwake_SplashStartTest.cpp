// The front end in the game's own application: started without "-Episode" it
// opens on the splash and moves on by itself; a started episode loads its act
// through the application's act load.
#include <gtest/gtest.h>

#include "OvMenuScreenTestFixture.h"

namespace
{
using State = OvAdventureGame_MenuBase::State;

class SplashStartTest : public MenuScreenFixture
{
};
}  // namespace

TEST_F(SplashStartTest, StartedWithoutAnEpisodeTheGameOpensOnTheSplashAndMovesOnToTheProfiles)
{
    ASSERT_EQ(m_pMenus->GetCurrentScreen(), nullptr);
    ASSERT_EQ(App().OnStart(), 1);
    ASSERT_EQ(m_pMenus->GetCurrentScreen(), m_pMenus->GetScreen(OV_MENU_SPLASH));
    for (int i = 0; i < 2000 && m_pMenus->GetCurrentScreen() == m_pMenus->GetScreen(OV_MENU_SPLASH); ++i)
        Frame();
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), m_pMenus->GetScreen(OV_MENU_PROFILES));
    EXPECT_GE(m_Neighbours.Count("PlayMenuSound(1)"), 1) << "the splash's music cue";
    EXPECT_EQ(m_Neighbours.Count("LoadProfiles()"), 1);
    EXPECT_EQ(m_pOwnApp->GetRunState(), OV_RUN_STATE_RUNNING);
}

TEST_F(SplashStartTest, AStartedEpisodeLoadsItsActThroughTheGamesApplication)
{
    InstallEpisode(1);
    // The application finds the game manager among its managers, as in the game.
    ASSERT_EQ(m_pLua->m_pNextManager, nullptr);
    m_pLua->m_pNextManager = m_pGame.get();
    struct Unlist
    {
        OvManagerBase* p;
        ~Unlist() { p->m_pNextManager = nullptr; }
    } unlist{m_pLua};
    m_pGame->SetEngine(nullptr);   // the game's own: it asks the application
    m_pGame->StartEpisode(2, 0);
    ASSERT_EQ(m_pMenus->GetCurrentScreen(), m_pMenus->GetScreen(OV_MENU_LOADING));
    ASSERT_TRUE(FramesUntilState(*m_pMenus->GetScreen(OV_MENU_LOADING), State::STATE_ACTIVE, 50));
    m_pGame->BeginActLoad(m_pGame->m_iRequestedEpisodeIndex, m_pGame->m_iRequestedAct);
    EXPECT_EQ(App().m_iEpisode, 1);
    EXPECT_EQ(App().m_iAct, 1);
    EXPECT_NE(App().m_pPendingLoad, nullptr) << "the act's workspace is asked of the file manager";
    EXPECT_EQ(App().m_bLoadPending, 1);
    EXPECT_EQ(m_pGame->IsRestoring(), 1);
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), m_pMenus->GetScreen(OV_MENU_LOADING)) << "restoring keeps it up";
    m_pGame->SetRestoring(0);
    for (int i = 0; i < 200 && m_pMenus->GetCurrentScreen(); ++i)
        Frame();
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), nullptr);
    EXPECT_EQ(m_pOwnApp->GetRunState(), OV_RUN_STATE_RUNNING);
    m_pGame->SetEngine(&m_Engine);
}
