// The menu screen base over a written package: the state dispatch, input in the
// frame a screen goes active, the selection notices' order and the idle rule on
// a clock the test drives.
#include <gtest/gtest.h>

#include "OvMenuTestFixture.h"

namespace
{
// The splash's package under a screen that records its hooks and goes active
// once loaded.
class RecordingScreen : public OvAdventureGame_MenuBase
{
public:
    RecordingScreen() : OvAdventureGame_MenuBase(7)
    {
        m_sLayoutPath = OV_SPLASH_LAYOUT_PATH;
        m_uiSceneId = StringIdHash("SPLASH");
        Init();
    }
    void OnOpening() override
    {
        OvAdventureGame_MenuBase::OnOpening();
        m_Calls.push_back("OnOpening");
        if (m_bLoaded)
            m_iState = STATE_ACTIVE;
    }
    void OnIdle() override { m_Calls.push_back("OnIdle"); }
    void OnSelect(int32_t iIndex) override { m_Calls.push_back("OnSelect(" + std::to_string(iIndex) + ")"); }
    void OnDeselect(int32_t iIndex) override { m_Calls.push_back("OnDeselect(" + std::to_string(iIndex) + ")"); }
    void HandleInput() override { m_Calls.push_back("HandleInput"); }
    std::vector<std::string> m_Calls;
};

class MenuBaseTest : public MenuFixture
{
protected:
    void TearDown() override
    {
        m_Screen.Shutdown();
        MenuFixture::TearDown();
    }
    void Step(uint32_t uiCount = 1)
    {
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            m_pStepper->Frame();
            m_Screen.Update();
        }
    }
    // Opens the screen and steps until it is active.
    void OpenActive()
    {
        m_Screen.Open();
        for (int i = 0; i < 100 && m_Screen.m_iState != OvAdventureGame_MenuBase::STATE_ACTIVE; ++i)
            Step();
        ASSERT_EQ(m_Screen.m_iState, OvAdventureGame_MenuBase::STATE_ACTIVE);
        m_Screen.m_Calls.clear();
    }
    RecordingScreen m_Screen;
};
}  // namespace

TEST_F(MenuBaseTest, ConstructionAndOpenSetTheDocumentedStartValues)
{
    EXPECT_EQ(m_Screen.m_iSelection, -1);
    EXPECT_EQ(m_Screen.m_iPrevSelection, -1);
    EXPECT_EQ(m_Screen.m_iState, 0);
    EXPECT_EQ(m_Screen.m_iNextScreen, 0);
    EXPECT_EQ(m_Screen.m_bWantsBackground, 1);
    m_Screen.m_fIdleTime = 50.0f;
    m_Screen.Open();
    EXPECT_EQ(m_Screen.m_iState, 1);
    EXPECT_EQ(m_Screen.m_fIdleTime, 0.0f);
}

TEST_F(MenuBaseTest, AScreenWhosePackageIsLoadingStaysOpening)
{
    m_Screen.Open();
    m_Screen.Update();   // no job served yet: the package is still loading
    EXPECT_EQ(m_Screen.m_bLoaded, 0);
    EXPECT_EQ(m_Screen.m_iState, 1);
    EXPECT_EQ(m_Screen.m_iNextScreen, -1) << "the base opening marks -1 until a screen decides";
}

TEST_F(MenuBaseTest, HandleInputRunsInTheFrameTheOpeningGoesActive)
{
    m_Screen.Open();
    for (int i = 0; i < 100 && m_Screen.m_iState != 2; ++i)
    {
        m_Screen.m_Calls.clear();
        Step();
    }
    ASSERT_EQ(m_Screen.m_iState, 2);
    EXPECT_EQ(m_Screen.m_Calls, (std::vector<std::string>{"OnOpening", "HandleInput"}));
}

TEST_F(MenuBaseTest, StatesOutsideTheTableBehaveAsIdle)
{
    for (int32_t iState : {0, 7, -3})
    {
        m_Screen.m_Calls.clear();
        m_Screen.m_iState = iState;
        m_Screen.Update();
        EXPECT_EQ(m_Screen.m_Calls, std::vector<std::string>{"OnIdle"}) << iState;
    }
}

TEST_F(MenuBaseTest, ASelectionChangeNotifiesTheNewIndexBeforeTheOld)
{
    OpenActive();
    m_Screen.m_iSelection = 3;
    m_Screen.Update();
    m_Screen.m_Calls.clear();
    m_Screen.m_iSelection = 5;
    m_Screen.Update();
    EXPECT_EQ(m_Screen.m_Calls, (std::vector<std::string>{"HandleInput", "OnSelect(5)", "OnDeselect(3)"}));
    m_Screen.m_Calls.clear();
    m_Screen.m_iSelection = -1;
    m_Screen.Update();
    EXPECT_EQ(m_Screen.m_Calls, (std::vector<std::string>{"HandleInput", "OnSelect(-1)", "OnDeselect(5)"}));
    EXPECT_EQ(m_Screen.m_iPrevSelection, -1);
}

TEST_F(MenuBaseTest, TheInputDelayRunsOnRealTime)
{
    OpenActive();
    m_Screen.m_fInputDelay = OV_MENU_CLICK_DELAY;
    m_pClock->m_fFrameTime = 0.0f;       // paused game clock
    m_pClock->m_fRawFrameTime = 0.08f;   // a slow frame's limited sample
    m_pClock->m_fRealFrameTime = 0.4f;   // what it took
    m_Screen.Update();
    EXPECT_NEAR(m_Screen.m_fInputDelay, 0.1f, 1e-6f);
}

TEST_F(MenuBaseTest, TwoMinutesWithoutPointerOrPadMakeTheScreenInactiveAndTheMouseWakesIt)
{
    OpenActive();
    m_pClock->m_fFrameTime = 30.0f;
    for (int i = 0; i < 3; ++i)
        m_Screen.Update();
    EXPECT_EQ(m_Screen.m_iState, 2) << "90 s";
    m_Screen.Update();
    EXPECT_EQ(m_Screen.m_iState, 6) << "120 s";

    // Inactive: no input is handled until the mouse moves or presses.
    m_Screen.m_Calls.clear();
    m_Screen.Update();
    EXPECT_EQ(m_Screen.m_Calls, std::vector<std::string>{});
    m_pMouse->m_uiHeld = 32;
    m_Screen.Update();
    EXPECT_EQ(m_Screen.m_iState, 2);
    EXPECT_EQ(m_Screen.m_Calls, std::vector<std::string>{"HandleInput"}) << "in the waking frame";
    // The wake left the idle time as it was: without pointer mode the next frame times out again.
    m_pMouse->m_uiHeld = 0;
    m_Screen.Update();
    EXPECT_EQ(m_Screen.m_iState, 6);
}

TEST_F(MenuBaseTest, TheIdleTimeStandsStillWhilePausedOrInPointerModeAndPadInputResetsIt)
{
    OpenActive();
    m_pClock->m_fFrameTime = 0.0f;   // paused
    for (int i = 0; i < 10; ++i)
        m_Screen.Update();
    EXPECT_EQ(m_Screen.m_fIdleTime, 0.0f);

    m_pClock->m_fFrameTime = 100.0f;
    g_bPointerMode = 1;
    m_Screen.Update();
    EXPECT_EQ(m_Screen.m_fIdleTime, 0.0f);
    EXPECT_EQ(m_Screen.m_iState, 2);

    g_bPointerMode = 0;
    m_Screen.Update();
    EXPECT_EQ(m_Screen.m_fIdleTime, 100.0f);
    m_pPad->m_uiHeld = 1;
    m_Screen.Update();
    EXPECT_EQ(m_Screen.m_fIdleTime, 0.0f);
    m_pPad->m_uiHeld = 0;
}
