// The main menu over its written package, run by the menu manager frame by
// frame with the overlay's confirmations, a real pointer, the front-end script
// and the game's application.
#include <gtest/gtest.h>

#include <filesystem>

#include "OvMenuScreenTestFixture.h"
#include "ui/OvAdventureGame_VelaControl.h"

namespace
{
using State = OvAdventureGame_MenuBase::State;

// Layout centres of the seven options.
constexpr float kOptions[7][2] = {{347.0f, 169.2f}, {370.1f, 228.5f}, {317.3f, 288.7f}, {366.1f, 350.0f},
                                  {237.7f, 402.8f}, {219.9f, 451.2f}, {219.9f, 499.5f}};

// Drives the menu through its real inputs: the helpers move the pointer or press the pad and then
// run frames, so hover, choice and closing all pass through the menu manager. Option numbers are
// indices into kOptions: 0 to 3 are the episode positions 1 to 4, 4 is options, 5 help and 6 quit.
class MainMenuTest : public MenuScreenFixture
{
protected:
    // Opens the main menu and waits until it takes input with its intros done.
    void OpenMain()
    {
        // Tests that open the menu more than once still have a screen up here. It is put to idle
        // directly, without playing its closing, before the next one is opened.
        if (m_pMenus->GetCurrentScreen())
            m_pMenus->GetCurrentScreen()->m_iState = State::STATE_IDLE;
        m_pMenus->OpenScreen(OV_MENU_MAIN);
        // A fatal failure here leaves only this helper; the calling test goes on to its next line.
        ASSERT_TRUE(UntilReady(Main()));
    }
    void Hover(int32_t iOption)
    {
        // Pointer mode is switched on before the move, and two frames follow so that the menu has
        // updates in which to see the new position.
        g_bPointerMode = 1;
        MoveToLayout(kOptions[iOption][0], kOptions[iOption][1]);
        Frame(2);
    }
    void Choose(int32_t iOption) { ClickAt(kOptions[iOption][0], kOptions[iOption][1]); }
    void PressBack()
    {
        // The button is down for exactly one frame and cleared afterwards, so a later Frame() does
        // not see a second press.
        m_pPad->m_uiPressed = 128;
        Frame();
        m_pPad->m_uiPressed = 0;
    }
    // Counts over the whole record list, which nothing here clears, so expected numbers add up
    // within a test: 1, then 3 after two more calls.
    int Records(const char* pcName) const { return int(std::count(g_MenuRecords.begin(), g_MenuRecords.end(), pcName)); }
};
}  // namespace

// An installed folder decides first, then the released count. Positions 1, 2, 3, 4 read folders 2,
// 1, 4, 3, so folder 1 alone makes position 2 playable and leaves position 1 locked. Without its
// folder a position up to the released count offers the download: with 2 released, position 2
// gives state 2 and position 3 gives state 1.
TEST_F(MainMenuTest, EachPositionShowsItsEpisodeByTheDataFolderInstalledAndThePositionReleased)
{
    struct Case
    {
        std::vector<int32_t> m_Installed;   // data folders
        int32_t m_iReleased;
        int32_t m_iPosition;
        // 1 is unavailable, 2 download and 4 playable. The number also indexes auiLabelFrame, so
        // state 2 expects label frame 12 and state 4 expects frame 13.
        int32_t m_iState;
        const char* m_pcStatus;
        const char* m_pcTitle;
        const char* m_pcPicture;
    };
    const Case aCases[] = {
        {{2}, 0, 1, 4, "PLAY", "EPISODE 1", "bubble_vorkan.tga"},
        {{1}, 0, 2, 4, "PLAY", "EPISODE 2", "bubble_skarn.tga"},
        {{4}, 0, 3, 4, "PLAY", "EPISODE 3", "bubble_entity.tga"},
        {{3}, 0, 4, 4, "PLAY", "EPISODE 4", "bubble_umbrel.tga"},
        {{1}, 0, 1, 1, "COMING SOON", "EPISODE 1 (LOCKED)", "bubble_locked.tga"},
        {{3}, 1, 4, 4, "PLAY", "EPISODE 4", "bubble_umbrel.tga"},   // installed beyond the released count
        {{}, 2, 2, 2, "DOWNLOAD", "EPISODE 2 (LOCKED)", "bubble_locked.tga"},
        {{}, 2, 3, 1, "COMING SOON", "EPISODE 3 (LOCKED)", "bubble_locked.tga"},
        {{}, 4, 4, 2, "DOWNLOAD", "EPISODE 4 (LOCKED)", "bubble_locked.tga"},
        {{}, -1, 1, 1, "COMING SOON", "EPISODE 1 (LOCKED)", "bubble_locked.tga"},
    };
    // The state animation's label frames in the written package.
    const uint32_t auiLabelFrame[5] = {0, 11, 12, 0, 13};
    for (const Case& c : aCases)
    {
        // Each case starts without any episode folder; one installed by an earlier case would
        // otherwise still count as playable.
        std::filesystem::remove_all(m_Root / "Data/Episode_1");
        for (int32_t iFolder = 2; iFolder <= 4; ++iFolder)
            std::filesystem::remove_all(m_Root / ("Data/Episode_" + std::to_string(iFolder)));
        for (int32_t iFolder : c.m_Installed)
            InstallEpisode(iFolder);
        m_pGame->SetReleasedEpisodeCount(c.m_iReleased);
        // The folders and the released count must be in place before this call, because the menu
        // works out the states as it opens.
        OpenMain();
        const std::string n = std::to_string(c.m_iPosition);
        const std::string where = "position " + n + " released " + std::to_string(c.m_iReleased);
        EXPECT_EQ(Main().m_aiEpisodeStates[size_t(c.m_iPosition - 1)], c.m_iState) << where;
        EXPECT_EQ(TextOf(("MAIN_MENU\\OPT0" + n).c_str()), c.m_pcStatus) << where;
        EXPECT_EQ(TextOf(("MAIN_MENU\\OPTTITLE0" + n).c_str()), c.m_pcTitle) << where;
        EXPECT_EQ(TextureOf(("MAIN_MENU\\BUBBLE_OPT0" + n).c_str()), StringIdHash(c.m_pcPicture)) << where;
        // Only the unavailable state switches the option off. A download stays enabled, since a
        // click on it has to open the confirmation.
        EXPECT_EQ(Main().m_ppControls[c.m_iPosition - 1]->m_bEnabled, c.m_iState != 1 ? 1 : 0) << where;
        EXPECT_EQ(FrameOf(("MAIN_MENU\\MENUOPT0" + n).c_str()), auiLabelFrame[c.m_iState]) << where;
    }
}

// Raising the released count from 0 to 1 leaves position 1 unavailable and disabled while the menu
// stays up; the next opening turns it into a download.
TEST_F(MainMenuTest, TheStatesAreReadWhenTheMenuOpensAndCheckUntilThen)
{
    m_pGame->SetReleasedEpisodeCount(0);
    EXPECT_EQ(Main().m_aiEpisodeStates[0], Starwake_MainMenu::EPISODE_CHECKING);
    OpenMain();
    EXPECT_EQ(Main().m_aiEpisodeStates[0], Starwake_MainMenu::EPISODE_UNAVAILABLE);
    m_pGame->SetReleasedEpisodeCount(1);
    Frame(5);
    EXPECT_EQ(Main().m_aiEpisodeStates[0], Starwake_MainMenu::EPISODE_UNAVAILABLE) << "not while the menu is up";
    EXPECT_EQ(Main().m_ppControls[0]->m_bEnabled, 0);
    OpenMain();
    EXPECT_EQ(Main().m_aiEpisodeStates[0], Starwake_MainMenu::EPISODE_DOWNLOAD);
    EXPECT_EQ(Main().m_ppControls[0]->m_bEnabled, 1);
}

// Two gates are told apart. The title's animation holds back the selection itself, while the
// highlight waits longer, until the last option's intro is done.
TEST_F(MainMenuTest, NothingIsChosenWhileTheTitleRunsAndTheHighlightWaitsForEveryIntro)
{
    InstallEpisode(2);
    m_pMenus->OpenScreen(OV_MENU_MAIN);
    // Stops at the first active frame, so that the title is still running for the hover below. The
    // bound of 20 makes a menu that never gets active fail instead of hanging the test.
    for (int i = 0; i < 20 && Main().m_iState != State::STATE_ACTIVE; ++i)
        Frame();
    ASSERT_EQ(Main().m_iState, State::STATE_ACTIVE);
    ASSERT_FALSE(SceneManager::Get().IsObjectAnimationDone(StringIdHash("MAIN_MENU\\SCREENTITLE")));
    Hover(4);
    EXPECT_EQ(Main().m_iSelection, -1) << "no hover while the title runs";
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), &Main());
    EXPECT_EQ(m_Neighbours.Count("PlayScreenSound(8)"), 0);

    // The title is done before the last option's intro: hovered, yet no highlight.
    ASSERT_TRUE(m_pStepper->UntilDone(StringIdHash("MAIN_MENU\\SCREENTITLE")));
    Hover(4);
    // Checked after the hover, which proves that its frames ran before the last intro ended;
    // otherwise the missing highlight would show nothing.
    ASSERT_FALSE(SceneManager::Get().IsObjectAnimationDone(StringIdHash("MAIN_MENU\\ANIM_OPT07")));
    EXPECT_EQ(Main().m_iSelection, 4);
    EXPECT_EQ(FrameOf("MAIN_MENU\\HILITE_POS"), 0u) << "OFF";
    // The hover sound belongs to the selection and has played already, although no highlight is
    // drawn yet.
    EXPECT_EQ(m_Neighbours.Count("PlayScreenSound(6)"), 1);
    ASSERT_TRUE(UntilReady(Main()));
    Frame();
    // The frame is the option's index plus one, here 4 + 1; frame 0 stands for no highlight.
    EXPECT_EQ(FrameOf("MAIN_MENU\\HILITE_POS"), 5u) << "OPT05";
    EXPECT_EQ(FrameOf("MAIN_MENU\\HILITE_STATUS"), 2u) << "OPTIONS";
}

// The hover sound is expected three times, for options 0, 6 and 5. Moving onto the disabled option
// 1 or off all the options clears the selection silently.
TEST_F(MainMenuTest, HoveringHighlightsEnabledOptionsOnlyAndAPointerOffThemClearsTheSelection)
{
    m_pGame->SetReleasedEpisodeCount(1);
    OpenMain();
    Hover(0);
    EXPECT_EQ(Main().m_iSelection, 0);
    EXPECT_EQ(FrameOf("MAIN_MENU\\HILITE_POS"), 1u);
    EXPECT_EQ(FrameOf("MAIN_MENU\\HILITE_STATUS"), 1u) << "DL";
    EXPECT_EQ(m_Neighbours.Count("PlayScreenSound(6)"), 1);
    Hover(6);
    EXPECT_EQ(FrameOf("MAIN_MENU\\HILITE_STATUS"), 3u) << "QUIT";
    Hover(1);   // coming soon: disabled
    EXPECT_EQ(Main().m_iSelection, -1);
    EXPECT_EQ(FrameOf("MAIN_MENU\\HILITE_POS"), 0u);
    Hover(5);
    MoveToLayout(900.0f, 600.0f);
    Frame();
    EXPECT_EQ(Main().m_iSelection, -1);
    EXPECT_EQ(m_Neighbours.Count("PlayScreenSound(6)"), 3);
}

// Option 2 is position 3, which reads folder 4, so folder 4 is installed while the episode menu is
// expected to receive 3, the position counted from one.
TEST_F(MainMenuTest, AnInstalledEpisodeLeadsToTheEpisodeMenuWithItsPosition)
{
    InstallEpisode(4);
    // Two acts reached (with no profile made, the default profile's record):
    // the act menu shows rather than starting act 1 at once.
    m_pGame->m_DefaultProfile.SetEpisodeProgress(4, 2);
    OpenMain();
    Choose(2);
    EXPECT_EQ(m_Neighbours.Count("PlayScreenSound(8)"), 1);
    // Closing takes some frames. The loop ends as soon as another screen is current, and after 30
    // frames at the latest, so a menu that stays up fails the check below.
    for (int i = 0; i < 30 && m_pMenus->GetCurrentScreen() == &Main(); ++i)
        Frame();
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), &Episodes());
    EXPECT_EQ(Episodes().m_iPosition, 3);
    EXPECT_EQ(Main().m_iChosenEpisode, 3);
    EXPECT_EQ(m_pMenus->GetBackground().m_iState, State::STATE_ACTIVE) << "the logo stays";
}

TEST_F(MainMenuTest, OptionsAndHelpCloseTowardsTheirScreens)
{
    for (const auto& [iOption, iScreen] : {std::pair{4, OV_MENU_OPTIONS}, std::pair{5, OV_MENU_HELP}})
    {
        OpenMain();
        Choose(iOption);
        for (int i = 0; i < 30 && m_pMenus->GetCurrentScreen() == &Main(); ++i)
            Frame();
        EXPECT_EQ(m_pMenus->GetCurrentScreen(), m_pMenus->GetScreen(iScreen)) << iOption;
    }
}

TEST_F(MainMenuTest, BackAndQuitOpenTheSameConfirmationAndNoReturnsWithNothingHovered)
{
    OpenMain();
    // The second pass runs on the menu that the first one returned to, without reopening it, so it
    // also shows that NO leaves a menu that still takes a click.
    for (bool bBack : {true, false})
    {
        if (bBack)
            PressBack();
        else
            Choose(6);
        ASSERT_TRUE(UntilPopup()) << bBack;
        EXPECT_EQ(Main().m_iPrompt, Starwake_MainMenu::PROMPT_QUIT);
        EXPECT_EQ(TextOf("POPUP\\HEADER_GENERIC"), "WARNING");
        EXPECT_EQ(TextOf("POPUP\\STRING_GENERIC"), "Are you sure you want to quit?");
        EXPECT_EQ(TextOf("POPUP\\PC_STRING_BTN01"), "NO");
        EXPECT_EQ(TextOf("POPUP\\STRING_BTN02_GENERIC"), "YES");
        // Answer 0 is the first button, NO here, and 1 is the second, YES.
        ASSERT_TRUE(AnswerPopup(0));
        Frame();
        EXPECT_EQ(Main().m_iPrompt, Starwake_MainMenu::PROMPT_NONE);
        EXPECT_EQ(Main().m_iSelection, -1);
        EXPECT_EQ(Main().m_iState, State::STATE_ACTIVE);
        EXPECT_EQ(m_pOwnApp->GetRunState(), OV_RUN_STATE_RUNNING);
    }
    EXPECT_EQ(Records("EnterHalcyx"), 0);
}

// The quit is held back by the animation flag: ten frames with it up leave the menu closing and
// the application running, and a few frames after it clears no screen is current and the run state
// is stopped.
TEST_F(MainMenuTest, YesPlaysEnterHalcyxAndTheGameStopsOnceTheFrontEndAnimationEnds)
{
    HoldWorkspace(true);
    OpenMain();
    Choose(6);
    ASSERT_TRUE(UntilPopup());
    m_pMenus->SetFEAnimation(1);   // as the script's "SetFEAnimation" raises it
    ASSERT_TRUE(AnswerPopup(1));
    Frame(10);
    EXPECT_EQ(Records("EnterHalcyx"), 1);
    EXPECT_EQ(Main().m_iState, State::STATE_CLOSING) << "waits for the animation";
    // With -1 no screen follows, which is why the current screen is null once the closing ends.
    EXPECT_EQ(Main().m_iNextScreen, -1);
    EXPECT_EQ(m_pOwnApp->GetRunState(), OV_RUN_STATE_RUNNING);
    m_pMenus->SetFEAnimation(0);
    Frame(3);
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), nullptr);
    EXPECT_EQ(m_pOwnApp->GetRunState(), OV_RUN_STATE_STOPPED);
}

TEST_F(MainMenuTest, WithoutAFrontEndWorkspaceQuittingStopsAtOnce)
{
    OpenMain();
    Choose(6);
    ASSERT_TRUE(UntilPopup());
    // The same flag that delays the quit when the workspace is held. It stays up to the end here,
    // so the stop shows that nothing waits for it.
    m_pMenus->SetFEAnimation(1);
    ASSERT_TRUE(AnswerPopup(1));
    Frame(6);
    EXPECT_EQ(Records("EnterHalcyx"), 0);
    EXPECT_EQ(m_pOwnApp->GetRunState(), OV_RUN_STATE_STOPPED);
}

// With 2 released and no folder for it, position 2 is a download. OK only notes the page, index 1,
// and stops the game; the browser is started later by OpenPendingUrl().
TEST_F(MainMenuTest, CancellingADownloadLeavesTheMenuAndOkQuitsWithTheEpisodesPage)
{
    m_pGame->SetReleasedEpisodeCount(2);
    OpenMain();
    Choose(1);
    ASSERT_TRUE(UntilPopup());
    EXPECT_EQ(Main().m_iPrompt, Starwake_MainMenu::PROMPT_DOWNLOAD);
    EXPECT_EQ(TextOf("POPUP\\PC_STRING_BTN01"), "CANCEL");
    EXPECT_EQ(TextOf("POPUP\\STRING_BTN02_GENERIC"), "OK");
    ASSERT_TRUE(AnswerPopup(0));
    Frame();
    EXPECT_EQ(Overlay().GetPressedResult(), 0) << "reset to 0";
    EXPECT_EQ(Main().m_iPrompt, Starwake_MainMenu::PROMPT_NONE);
    EXPECT_EQ(Main().m_iState, State::STATE_ACTIVE);
    EXPECT_EQ(App().m_WebPage.m_iRequest, 0);

    Choose(1);
    ASSERT_TRUE(UntilPopup());
    ASSERT_TRUE(AnswerPopup(1));
    Frame(6);
    EXPECT_EQ(App().m_WebPage.m_iRequest, 1);
    EXPECT_EQ(App().m_WebPage.m_iIndex, 1);
    EXPECT_EQ(m_pOwnApp->GetRunState(), OV_RUN_STATE_STOPPED);
    // What the application does as it exits.
    App().OpenPendingUrl();
    ASSERT_EQ(s_Launched.size(), 1u);
    EXPECT_EQ(s_Launched[0], (std::vector<std::string>{"xdg-open", g_apcStarwakeWebPages[1]}));
}

// The call is repeated in each frame in which the workspace is held, the script idle and the flag
// clear: one frame gives 1 record, two more give 3. Each condition is taken away in turn to show
// that it alone stops the calls.
TEST_F(MainMenuTest, ExitHalcyxIsCalledWheneverTheScriptIsIdleAndTheFlagClear)
{
    HoldWorkspace(true);
    m_pScript->m_iRunState = OV_SCRIPT_RUN_CALL_SUSPENDED;   // busy
    OpenMain();
    EXPECT_EQ(Records("ExitHalcyx"), 0);
    m_pScript->m_iRunState = OV_SCRIPT_RUN_IDLE;
    m_pMenus->SetFEAnimation(1);
    Frame(3);
    EXPECT_EQ(Records("ExitHalcyx"), 0) << "the animation flag is up";
    m_pMenus->SetFEAnimation(0);
    Frame();
    EXPECT_EQ(Records("ExitHalcyx"), 1);
    Frame(2);
    EXPECT_EQ(Records("ExitHalcyx"), 3) << "again while both hold";
    HoldWorkspace(false);
    Frame(2);
    EXPECT_EQ(Records("ExitHalcyx"), 3) << "no front-end workspace";
}

TEST_F(MainMenuTest, TheGraphicsNoticeShowsOncePerRaise)
{
    App().m_bQualityNotice = 1;
    // Opened directly, not with OpenMain(), because the notice has to be answered before the menu
    // is waited for.
    m_pMenus->OpenScreen(OV_MENU_MAIN);
    ASSERT_TRUE(UntilPopup());
    EXPECT_EQ(App().m_bQualityNotice, 0);
    EXPECT_EQ(TextOf("POPUP\\HEADER_GENERIC"), "ATTENTION");
    EXPECT_EQ(TextOf("POPUP\\STRING_GENERIC"), "The graphics quality is set to MEDIUM, the default.");
    ASSERT_TRUE(AnswerPopup(1));
    ASSERT_TRUE(UntilReady(Main()));
    // The second opening finds the flag already cleared by the first showing, so no notice comes
    // up.
    OpenMain();
    Frame(3);
    EXPECT_FALSE(Overlay().IsPopupOpen());
}

TEST_F(MainMenuTest, TheGraphicsNoticeTakesTheClicksWhileUpAndTheFirstClickAfterItReachesTheMenu)
{
    App().m_bQualityNotice = 1;
    m_pMenus->OpenScreen(OV_MENU_MAIN);
    ASSERT_TRUE(UntilPopup());
    Frame(120);
    Choose(4);
    Frame(30);
    EXPECT_TRUE(Overlay().IsPopupOpen()) << "a click beside the notice closed it";
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), &Main()) << "the options entry under the notice was chosen";

    ASSERT_TRUE(AnswerPopup(1));
    // Clicked straight after the answer, with no frames run by the test in between, so the very
    // first click is the one that has to open the options.
    Choose(4);
    for (int i = 0; i < 30 && m_pMenus->GetCurrentScreen() == &Main(); ++i)
        Frame();
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), m_pMenus->GetScreen(OV_MENU_OPTIONS))
        << "the first click after the notice was lost";
}
