// The episode menu over its written package: the entries the profile's
// progress and save game offer, the immediate start of a fresh episode, the
// overwrite warning, continue and back; and the walk from the main menu to the
// load screen over the generated demo data.
#include <gtest/gtest.h>

#include <filesystem>

#include "OvMenuScreenTestFixture.h"
#include "tools/demo/OvDemoEpisode.h"
#include "tools/pack/OvUiProfileMenuPackage.h"
#include "ui/CObjectEntry.h"
#include "ui/OvAdventureGame_VelaControl.h"

namespace
{
using State = OvAdventureGame_MenuBase::State;
namespace fs = std::filesystem;

// Layout centres of the five entries, and of the main menu's second episode.
constexpr float kEntries[5][2] = {{276.0f, 175.2f}, {236.9f, 216.2f}, {238.9f, 256.2f}, {248.8f, 295.9f},
                                  {221.7f, 356.1f}};
constexpr float kMainPosition2[2] = {370.1f, 228.5f};

// Opens the episode menu directly, without the walk through the main menu, and reads back what it
// offers and where it leads.
class EpisodeMenuTest : public MenuScreenFixture
{
protected:
    // Opens the episode menu for a position, as the menu manager does after the main menu.
    void OpenEpisodes(int32_t iPosition)
    {
        // The table test opens the menu again for each row while a screen of the last row may
        // still be current; forcing that screen to idle drops whatever state it was left in. On
        // the first opening there may be no screen at all.
        if (m_pMenus->GetCurrentScreen())
            m_pMenus->GetCurrentScreen()->m_iState = State::STATE_IDLE;
        // The position must be set before the opening, which already decides the entries:
        // Offered() is read with no frame in between. Positions are not folder numbers: position 1
        // stands for data folder 2, position 2 for folder 1.
        Episodes().m_iPosition = iPosition;
        m_pMenus->OpenScreen(OV_MENU_EPISODES);
    }
    // One flag for each control in the order continue, act 1, act 2, act 3, back, so {0, 1, 1, 0,
    // 1} means that acts 1 and 2 and back can be chosen.
    std::vector<int32_t> Offered()
    {
        std::vector<int32_t> enabled;
        for (int32_t i = 0; i < OV_EPISODE_MENU_CONTROLS; ++i)
            enabled.push_back(Episodes().m_ppControls[i]->m_bEnabled);
        return enabled;
    }
    // iEntry counts in the same order as Offered(): 0 is continue, 1 to 3 are the acts and 4 is
    // back.
    void Choose(int32_t iEntry) { ClickAt(kEntries[iEntry][0], kEntries[iEntry][1]); }
    // Frames until the load screen is current (false after the limit).
    bool UntilLoading(uint32_t uiLimit = 60)
    {
        for (uint32_t i = 0; i < uiLimit && m_pMenus->GetCurrentScreen() != &Loading(); ++i)
            Frame();
        return m_pMenus->GetCurrentScreen() == &Loading();
    }
    // Clears the profiles in memory and the config folder on disk together, so no profile or save
    // of an earlier row is found again. The default profile is not touched here; the caller clears
    // it.
    void ForgetProfiles()
    {
        m_pGame->m_Profiles.clear();
        m_pGame->m_iProfile = -1;
        fs::remove_all(m_Root / "config");
    }
    int Records(const char* pcName) const { return int(std::count(g_MenuRecords.begin(), g_MenuRecords.end(), pcName)); }
};
}  // namespace

// Each row sets up progress and save, opens the menu and compares the offered entries at once. It
// then follows either the immediate start to the load screen or the list until it is ready.
TEST_F(EpisodeMenuTest, TheProgressAndTheSaveGameChooseTheEntriesOrStartActOneAtOnce)
{
    struct Case
    {
        int32_t m_iProgress;   // -2: no current profile
        bool m_bSave;
        std::vector<int32_t> m_Offered;   // continue, acts 1-3, back
        bool m_bImmediate;
        // With no profile made (a start with "-Episode"): the default
        // profile's record of the acts the run reached, 0 for none.
        int32_t m_iDefaultProgress = 0;
    };
    // A start at once needs nothing to choose between: progress 1 without a save leaves only act
    // 1, but with a save there is continue against restart, so the list shows. Progress 2 adds act
    // 2, and 3 and 4 both offer all three acts. Values outside 0 to 4 offer no act and never start
    // one, even when a save enables continue. With no profile and no record, act 1 starts even
    // beside a save.
    const Case aCases[] = {
        {0, false, {0, 0, 0, 0, 1}, true},       {1, false, {0, 1, 0, 0, 1}, true},
        {1, true, {1, 1, 0, 0, 1}, false},       {2, false, {0, 1, 1, 0, 1}, false},
        {3, false, {0, 1, 1, 1, 1}, false},      {4, false, {0, 1, 1, 1, 1}, false},
        {4, true, {1, 1, 1, 1, 1}, false},       {-1, false, {0, 0, 0, 0, 1}, false},
        {5, true, {1, 0, 0, 0, 1}, false},       {-2, false, {0, 0, 0, 0, 1}, true},
        {-2, true, {1, 0, 0, 0, 1}, true},       {-2, false, {0, 1, 0, 0, 1}, true, 1},
        {-2, true, {1, 1, 0, 0, 1}, false, 1},   {-2, false, {0, 1, 1, 0, 1}, false, 2},
        {-2, true, {1, 1, 1, 1, 1}, false, 3},
    };
    for (const Case& c : aCases)
    {
        const std::string where = "progress " + std::to_string(c.m_iProgress) + (c.m_bSave ? " with a save" : "") +
                                  ", the default profile's " + std::to_string(c.m_iDefaultProgress);
        ForgetProfiles();
        m_pGame->m_DefaultProfile.Clear();
        // Row value 0 writes nothing, so the cleared default profile stays without a record for
        // the episode.
        if (c.m_iDefaultProgress > 0)
            m_pGame->m_DefaultProfile.SetEpisodeProgress(2, c.m_iDefaultProgress);
        // Set back to -1 so that a row that must not start anything can prove it by finding -1
        // still there.
        m_pGame->m_iRequestedEpisodeIndex = -1;
        if (c.m_iProgress != -2)
        {
            // Position 1 is data folder 2: its progress and save; folder 1's are not looked at.
            UseProfile("Ann", 2, c.m_iProgress);
            // Folder 1 gets full progress as a decoy: a menu reading the wrong folder would offer
            // all three acts in the row with progress 0.
            ProfileTree& rTree = m_pGame->m_Profiles.back();
            rTree.SetEpisodeProgress(1, 4);
            // The values -1 and 5 are written straight into the entry as text, so the menu meets
            // them whatever the progress setter does with numbers outside its range.
            if (c.m_iProgress < 0 || c.m_iProgress > 4)
                rTree.SetEntry("EPISODE_2", PROFILE_STRING, std::to_string(c.m_iProgress).c_str(), true);
        }
        // A row without a save still gets one for folder 1, so continue must stay off although a
        // save file exists.
        if (c.m_bSave)
            WriteSave(2);
        else
            WriteSave(1);
        OpenEpisodes(1);
        EXPECT_EQ(Offered(), c.m_Offered) << where;
        if (c.m_bImmediate)
        {
            // Checked before any frame has run: the opening itself already begins the close
            // towards the load screen.
            EXPECT_EQ(Episodes().m_iState, State::STATE_CLOSING) << where;
            ASSERT_TRUE(UntilLoading()) << where;
            EXPECT_EQ(Episodes().m_bSceneShown, 0) << where << ": the list never shows";
            EXPECT_EQ(m_pGame->m_iRequestedEpisodeIndex, 1) << where;
            // The requested act counts from 0, so 0 is act 1, while the requested episode is the
            // menu position and not the folder.
            EXPECT_EQ(m_pGame->m_iRequestedAct, 0) << where;
        }
        else
        {
            ASSERT_TRUE(UntilReady(Episodes())) << where;
            EXPECT_EQ(m_pGame->m_iRequestedEpisodeIndex, -1) << where;
            EXPECT_EQ(TextOf("EPISODE_PROGRESS\\SCREENHEADER"), "The Vorkan Deep") << where;
        }
    }
}

// Act 2 is chosen twice over an existing save: NO must leave the list active and nothing
// requested, and YES must start the act only after the enter animation.
TEST_F(EpisodeMenuTest, ARestartAsksFirstNoReturnsToTheListAndYesStartsTheAct)
{
    HoldWorkspace(true);
    UseProfile("Ann", 1, 2);
    WriteSave(1);
    OpenEpisodes(2);
    ASSERT_TRUE(UntilReady(Episodes()));
    Choose(2);
    ASSERT_TRUE(UntilPopup());
    EXPECT_EQ(TextOf("POPUP\\HEADER_GENERIC"), "WARNING");
    EXPECT_EQ(TextOf("POPUP\\DESC_GENERIC"), "RESTART ACT");
    EXPECT_EQ(TextOf("POPUP\\PC_STRING_BTN01"), "NO");
    EXPECT_EQ(TextOf("POPUP\\STRING_BTN02_GENERIC"), "YES");
    ASSERT_TRUE(AnswerPopup(0));
    Frame(3);
    EXPECT_EQ(Episodes().m_iState, State::STATE_ACTIVE);
    // The pending mark has to be gone, or the second choice below would begin with a confirmation
    // still open.
    EXPECT_EQ(Episodes().m_bConfirmPending, 0);
    EXPECT_EQ(m_pGame->m_iRequestedEpisodeIndex, -1) << "nothing started";
    EXPECT_EQ(Records("EnterHalcyx"), 0);

    Choose(2);
    ASSERT_TRUE(UntilPopup());
    // Raised before YES is pressed so that the animation counts as running when the answer
    // arrives. While it is held the screen stays closing and the request stays -1; clearing it
    // below lets the start go through.
    m_pMenus->SetFEAnimation(1);
    ASSERT_TRUE(AnswerPopup(1));
    Frame(5);
    EXPECT_EQ(Records("EnterHalcyx"), 1);
    EXPECT_EQ(Episodes().m_iState, State::STATE_CLOSING) << "the enter animation runs first";
    EXPECT_EQ(m_pGame->m_iRequestedEpisodeIndex, -1);
    m_pMenus->SetFEAnimation(0);
    ASSERT_TRUE(UntilLoading());
    // The same episode appears in two numberings: position 2 in the request, data folder 1 on the
    // load screen. Act 2 is requested as 1.
    EXPECT_EQ(m_pGame->m_iRequestedEpisodeIndex, 2);
    EXPECT_EQ(m_pGame->m_iRequestedAct, 1);
    EXPECT_EQ(Loading().m_iEpisode, 1);
}

// With progress 3 and a save, continue passes on its own act value in place of an act number, and
// it replaces nothing, so no warning opens.
TEST_F(EpisodeMenuTest, ContinueStartsTheEpisodeFromItsSave)
{
    UseProfile("Ann", 1, 3);
    WriteSave(1);
    OpenEpisodes(2);
    ASSERT_TRUE(UntilReady(Episodes()));
    Choose(0);
    ASSERT_TRUE(UntilLoading());
    EXPECT_EQ(m_pGame->m_iRequestedEpisodeIndex, 2);
    EXPECT_EQ(m_pGame->m_iRequestedAct, OV_ACT_CONTINUE);
    EXPECT_FALSE(Overlay().IsPopupOpen()) << "no warning";
    EXPECT_EQ(Episodes().m_iNextScreen, 0) << "the manager started the episode in its place";

    // Asked again while it is current: nothing changes, not even the episode.
    const int32_t iState = Loading().m_iState;
    // Position 4 differs from the current one, so a reopened load screen would show up in the
    // episode number or the state.
    m_pMenus->OpenLoadScreen(4);
    EXPECT_EQ(Loading().m_iEpisode, 1);
    EXPECT_EQ(Loading().m_iState, iState);
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), &Loading());
}

TEST_F(EpisodeMenuTest, BackDuringTheTitleFinishesTheIntrosAndReturnsToTheMainMenu)
{
    UseProfile("Ann", 1, 3);
    OpenEpisodes(2);
    for (int i = 0; i < 20 && Episodes().m_iState != State::STATE_ACTIVE; ++i)
        Frame();
    // Guards the test's premise: the menu must be active while its title still animates, otherwise
    // the back press would not meet a running intro.
    ASSERT_FALSE(SceneManager::Get().IsObjectAnimationDone(StringIdHash("EPISODE_PROGRESS\\SCREENTITLE")));
    m_pPad->m_uiPressed = 128;
    Frame();
    // The test device keeps its bits until told otherwise, so clearing them here makes the press
    // last exactly one frame.
    m_pPad->m_uiPressed = 0;
    EXPECT_EQ(Episodes().m_iNextScreen, OV_MENU_MAIN) << "the press is not lost to the title";
    for (int i = 0; i < 20 && m_pMenus->GetCurrentScreen() == &Episodes(); ++i)
        Frame();
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), &Main());
    EXPECT_EQ(m_pGame->m_iRequestedEpisodeIndex, -1);
}

// With progress 3 and no save, act 3 can be hovered but continue cannot, which gives one entry
// that takes the highlight and one that drops it.
TEST_F(EpisodeMenuTest, TheHighlightFollowsTheHoveredEntryAndJumpsBackOffThem)
{
    UseProfile("Ann", 1, 3);
    OpenEpisodes(2);
    ASSERT_TRUE(UntilReady(Episodes()));
    g_bPointerMode = 1;
    MoveToLayout(kEntries[3][0], kEntries[3][1]);
    Frame(2);
    EXPECT_EQ(Episodes().m_iSelection, 3);
    // The highlight's frame is the selection plus one: selection 3 gives frame 4, and selection -1
    // gives frame 0, where it is hidden.
    EXPECT_EQ(FrameOf("EPISODE_PROGRESS\\HILITE_POS"), 4u) << "OPT04";
    EXPECT_EQ(FrameOf("EPISODE_PROGRESS\\HILITE_STATUS"), 4u) << "OPT04";
    EXPECT_TRUE(Visible("EPISODE_PROGRESS\\HILITE_POS"));
    // Two frames ran over the same entry, yet the sound is counted once: it belongs to the change
    // of selection, not to each frame of hovering.
    EXPECT_EQ(m_Neighbours.Count("PlayScreenSound(6)"), 1);
    EXPECT_EQ(FrameOf("EPISODE_PROGRESS\\MENUOPT01"), 1u) << "continue: no save, UNAVAILABLE";
    EXPECT_EQ(FrameOf("EPISODE_PROGRESS\\MENUOPT04"), 0u) << "act 3: AVAILABLE";
    MoveToLayout(kEntries[0][0], kEntries[0][1]);   // continue is not offered
    Frame(2);
    EXPECT_EQ(Episodes().m_iSelection, -1);
    EXPECT_EQ(FrameOf("EPISODE_PROGRESS\\HILITE_POS"), 0u) << "KEYFRAME_0";
    EXPECT_FALSE(Visible("EPISODE_PROGRESS\\HILITE_POS"));
}

// --- From the main menu to the act's load, over the demo's data ------------------------------------

class MenuWalkTest : public EpisodeMenuTest
{
protected:
    // A failed ASSERT in the base SetUp only returns from that function, so the failure is asked
    // for here before the demo is written into a world that may be half built.
    void SetUp() override
    {
        EpisodeMenuTest::SetUp();
        if (HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(OvWriteDemoEpisode(m_Root.string(), &error)) << error;
    }
    // The profile screen leads to the main menu (its first row, then continue);
    // a click on the main menu's second position.
    void ChooseEpisodeOne()
    {
        ReachMainMenu();
        ClickAt(kMainPosition2[0], kMainPosition2[1]);
    }
    void ReachMainMenu()
    {
        HoldWorkspace(true);
        m_pMenus->OpenScreen(OV_MENU_PROFILES);
        ASSERT_TRUE(FramesUntilState(Profiles(), State::STATE_ACTIVE, 100));
        // Runs past the end of the profile screen's opening animation before the first click.
        Frame(OV_PROFILE_MENU_ANIMIN_END + 2);
        ClickAt(453.4f, 219.0f);
        ClickAt(680.0f, 395.0f);
        ASSERT_TRUE(UntilReady(Main()));
        EXPECT_EQ(Main().m_aiEpisodeStates, (std::array<int32_t, 4>{1, 4, 1, 1})) << "the demo installs folder 1";
    }
    // The load screen names position 2; the act load the adventure-game manager asks for.
    void ExpectActLoad(int32_t iAct)
    {
        ASSERT_TRUE(UntilLoading(200));
        EXPECT_EQ(Loading().m_iEpisode, 1);
        ASSERT_TRUE(FramesUntilState(Loading(), State::STATE_ACTIVE, 50));
        EXPECT_EQ(TextOf("LOADING\\HEADER02"), "Winterfall");
        // The test makes this call itself, with the two values the menus left behind. Position 2
        // and act 0 become LoadEpisodeAct(1,1): the position is turned into its folder and the act
        // into a count from 1. It must also be the engine's latest call.
        m_pGame->BeginActLoad(m_pGame->m_iRequestedEpisodeIndex, m_pGame->m_iRequestedAct);
        EXPECT_EQ(m_Engine.m_Calls.back(), "LoadEpisodeAct(1," + std::to_string(iAct) + ")");
    }
};

// No progress is stored for the profile, so the episode menu is passed through without its list
// being drawn.
TEST_F(MenuWalkTest, AnEpisodeNeverPlayedStartsActOneAtOnce)
{
    UseProfile("Ann", 0, 0);
    ChooseEpisodeOne();
    ExpectActLoad(1);
    EXPECT_EQ(Episodes().m_bSceneShown, 0) << "no list shown";
}

// Both halves of the tap arrive before a single frame, so the menus have to notice a button that
// is already up again, and two screens have to hand over without spending a frame each.
TEST_F(MenuWalkTest, ATapOnTheEpisodeRowShowsTheLoadScreenWithinTwoFrames)
{
    UseProfile("Ann", 0, 0);
    ReachMainMenu();
    g_bPointerMode = 1;
    MoveToLayout(kMainPosition2[0], kMainPosition2[1]);
    // One frame with the pointer resting on the row, so the tap is not mixed with the move.
    Frame();
    // Pressed and released between two frames; the first frame reads it.
    Press(true);
    Press(false);
    Frame();
    // Kept from the first frame because the load screen may come up in either of the two; the
    // check after the second frame accepts both.
    const bool bFirst = m_pMenus->GetCurrentScreen() == &Loading();
    Frame();
    EXPECT_TRUE(bFirst || m_pMenus->GetCurrentScreen() == &Loading()) << "the main and episode menus hand over at once";
    ASSERT_EQ(m_pMenus->GetCurrentScreen(), &Loading());
    EXPECT_EQ(Loading().m_bSceneShown, 1) << "drawn in the second frame";
    EXPECT_EQ(Loading().m_iState, State::STATE_ACTIVE);
    EXPECT_EQ(Episodes().m_bSceneShown, 0) << "no list shown on the way";
    ExpectActLoad(1);
}

// Progress 2 with a save brings up the list and the warning. YES on entry 2 requests act 1,
// counted from 0, which reaches the engine as LoadEpisodeAct(1,2).
TEST_F(MenuWalkTest, ARestartedSecondActLoadsAfterYes)
{
    UseProfile("Ann", 1, 2);
    WriteSave(1);
    ChooseEpisodeOne();
    ASSERT_TRUE(UntilReady(Episodes()));
    Choose(2);
    ASSERT_TRUE(UntilPopup());
    ASSERT_TRUE(AnswerPopup(1));
    ExpectActLoad(2);
}
