// The options hub and the audio, control and display options over their
// written packages, run by the menu manager frame by frame with a real pointer,
// an audio manager for the user volumes, a narrative manager double for the
// subtitle mode and a window manager double for the display modes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>

#include "OvMenuScreenTestFixture.h"
#include "audio/OvAudioManager.h"
#include "game/OvAdventureGameNarrative.h"
#include "render/gl/OvWindowManagerBase.h"
#include "tools/pack/OvUiFrontEndPackages.h"
#include "ui/CObjectEntry.h"
#include "ui/CTextObject.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/UiText.h"

namespace
{
using State = OvAdventureGame_MenuBase::State;
using AS = Starwake_AudioScreen;

// Layout centres of the hub's five entries.
constexpr float kHub[5][2] = {{248.8f, 176.1f}, {236.8f, 215.7f}, {228.8f, 256.0f}, {276.8f, 295.9f},
                              {221.7f, 356.2f}};
// Centres of a bar's five steps from left to right. Index i sets (i + 1) / 5 of the full volume,
// so kStepXs[2] gives 0.6.
constexpr float kStepXs[5] = {479.0f, 515.1f, 549.8f, 584.9f, 619.9f};
// Rows of the music, effects and voice bars, in the order of the audio categories 1, 2 and 3.
constexpr float kBarYs[3] = {177.0f, 214.8f, 252.0f};

// Holds the subtitle mode and nothing else: lines are reported as finished at once and the display
// calls do nothing. It is also an OvNodeBase because the manager slot that the fixture fills takes
// a pointer of that type.
class NarrativeDouble : public OvNodeBase, public OvAdventureGameNarrative
{
public:
    int32_t SayLine(const char*, float, float, OvSgActorNode*, bool) override { return -1; }
    void FinishLine(int32_t) override {}
    void FinishAllLines() override {}
    bool IsLineFinished(int32_t) const override { return true; }
    bool IsSpeechIdIgnored(int32_t) const override { return false; }
    int32_t GetSubtitleType() const override { return m_iMode; }
    void SetSubtitleType(int32_t iType) override { m_iMode = iType; }
    void ShowSubtitleBox(bool) override {}
    void SetHideRequest(const void*, bool) override {}
    void ShutdownDisplay() override {}
    void ResetNarrative() override {}
    // 1 is subtitles on and 0 off. The tests set it before a screen opens and read it back after a
    // choice.
    int32_t m_iMode = 1;
};

// Puts an audio manager and the narrative double in place of the global ones for each test, then
// opens screens and clicks their controls. The option tests further down build on it, so their
// SetUp and TearDown have to call these.
class OptionScreensTest : public MenuScreenFixture
{
protected:
    void SetUp() override
    {
        MenuScreenFixture::SetUp();
        // A fatal failure in the base SetUp() only returns from that function, so it is asked for
        // here before anything is built on a fixture that did not start.
        if (HasFatalFailure())
            return;
        // The former pointers are kept, so that TearDown() can put back exactly what was there
        // before the test.
        m_pSavedAudio = OvAudioManager::s_pInstance;
        m_pAudio = std::make_unique<OvAudioManager>();
        // Both managers belong to the fixture, not to the engine. Each gets its Bnf_Static flag
        // before its address is put where the engine finds it.
        m_pAudio->m_uiExtFlags |= Bnf_Static;
        OvAudioManager::s_pInstance = m_pAudio.get();
        m_Narrative.m_uiExtFlags |= Bnf_Static;
        m_pSavedNarrative = g_pNarrativeManagerSlot;
        g_pNarrativeManagerSlot = &m_Narrative;
    }
    void TearDown() override
    {
        // The order matters. The base is taken down while the test's audio manager still exists,
        // and the global pointer is restored before that manager is destroyed, so it never points
        // at a dead object.
        g_pNarrativeManagerSlot = m_pSavedNarrative;
        MenuScreenFixture::TearDown();
        OvAudioManager::s_pInstance = m_pSavedAudio;
        m_pAudio.reset();
    }

    Starwake_OptionMenu& Hub() { return *dynamic_cast<Starwake_OptionMenu*>(m_pMenus->GetScreen(OV_MENU_OPTIONS)); }
    AS& Audio() { return *dynamic_cast<AS*>(m_pMenus->GetScreen(OV_MENU_AUDIO)); }

    // Frames until the screen is current and active, with its title done when bTitleDone.
    bool UntilActive(OvAdventureGame_MenuBase& rScreen, const char* pcTitle, bool bTitleDone = true)
    {
        // The condition is tested before a frame is run, so a screen that is ready already costs
        // none. After 600 frames the answer is false, and the caller's assertion reports it.
        for (int i = 0; i < 600; ++i)
        {
            // With bTitleDone false this returns on the first active frame, usually with the title
            // still running, which is what the tests of input during the intro need.
            if (m_pMenus->GetCurrentScreen() == &rScreen && rScreen.m_iState == State::STATE_ACTIVE &&
                (!bTitleDone || SceneManager::Get().IsObjectAnimationDone(StringIdHash(pcTitle))))
                return true;
            Frame();
        }
        return false;
    }
    void OpenScreen(int32_t iIndex)
    {
        // Lets a test jump from any screen to any other: the current one is set idle without its
        // closing, so no wait for its exit is needed.
        if (m_pMenus->GetCurrentScreen())
            m_pMenus->GetCurrentScreen()->m_iState = State::STATE_IDLE;
        m_pMenus->OpenScreen(iIndex);
    }
    void OpenHub()
    {
        OpenScreen(OV_MENU_OPTIONS);
        ASSERT_TRUE(UntilActive(Hub(), "OPTIONS\\SCREENTITLE"));
    }
    void OpenAudio()
    {
        OpenScreen(OV_MENU_AUDIO);
        ASSERT_TRUE(UntilActive(Audio(), "AUDIO\\SCREENTITLE"));
    }
    void PressBack()
    {
        // Down for one frame only. Several tests press back twice in a row, the first to close a
        // list and the second to leave, and need the two presses seen apart.
        m_pPad->m_uiPressed = 128;
        Frame();
        m_pPad->m_uiPressed = 0;
    }
    // The audio screen's control at its layout centre.
    void ClickControl(int32_t iControl)
    {
        // The position is read from the live control, so the click follows it if the layout moves.
        // Audio controls are numbered bar * 7 + slot, where slot 0 is the left arrow, 1 to 5 are
        // the steps and 6 is the right arrow.
        const UI_Button& r = *dynamic_cast<UI_Button*>(Audio().m_ppControls[iControl]);
        ClickAt(r.m_fPosX, r.m_fPosY);
    }
    // Categories are 1 for music, 2 for effects and 3 for voice, one more than the bar's index.
    float UserVolume(uint32_t uiCategory) { return m_pAudio->GetCategoryUserVolume(uiCategory); }

    std::unique_ptr<OvAudioManager> m_pAudio;
    OvNodeBase* m_pSavedAudio = nullptr;
    NarrativeDouble m_Narrative;
    OvNodeBase* m_pSavedNarrative = nullptr;
};

// The layout's element of that path; a failure, and an empty element, when
// the layout lacks it.
OvUiScreenElement ElementOf(const OvUiScreenDesc& rDesc, const std::string& path)
{
    // Returns a copy of the first element with that path, so the result stays valid after the
    // description is gone.
    for (const OvUiScreenElement& r : rDesc.m_Elements)
        if (r.m_Path == path)
            return r;
    // ADD_FAILURE() records the failure and goes on. An ASSERT macro cannot stand here, because it
    // returns without a value.
    ADD_FAILURE() << path << " is not in the layout";
    return OvUiScreenElement();
}
}  // namespace

TEST_F(OptionScreensTest, TheHubsEntriesCloseTowardsTheirScreens)
{
    // In the order of the entries in kHub, from top to bottom.
    const int32_t aiNext[5] = {OV_MENU_CONTROLS, OV_MENU_DISPLAY, OV_MENU_AUDIO, OV_MENU_PROFILES, OV_MENU_MAIN};
    for (int32_t iEntry = 0; iEntry < 5; ++iEntry)
    {
        // Cleared in each pass, because the profiles entry raises it and the pass for the last
        // entry expects 0 again.
        Profiles().m_bOpenedFromOptions = 0;
        OpenHub();
        ClickAt(kHub[iEntry][0], kHub[iEntry][1]);
        // The sounds add up over the loop, so entry 0 expects 1 and entry 4 expects 5.
        EXPECT_EQ(m_Neighbours.Count("PlayScreenSound(8)"), iEntry + 1);
        for (int i = 0; i < 20 && m_pMenus->GetCurrentScreen() == &Hub(); ++i)
            Frame();
        EXPECT_EQ(m_pMenus->GetCurrentScreen(), m_pMenus->GetScreen(aiNext[iEntry])) << "entry " << iEntry;
        EXPECT_EQ(Profiles().m_bOpenedFromOptions, iEntry == 3 ? 1 : 0) << "entry " << iEntry;
    }
}

TEST_F(OptionScreensTest, AClickOrTheBackKeyDuringTheTitleFinishesTheIntrosAndIsTaken)
{
    // The player who comes back with Escape and clicks at once: one click opens the entry.
    OpenScreen(OV_MENU_OPTIONS);
    ASSERT_TRUE(UntilActive(Hub(), "OPTIONS\\SCREENTITLE", false));
    // Makes sure the click below really falls into the title's run; with the title over, the test
    // would only repeat the ordinary case.
    ASSERT_FALSE(SceneManager::Get().IsObjectAnimationDone(StringIdHash("OPTIONS\\SCREENTITLE")));
    ClickAt(kHub[2][0], kHub[2][1]);
    // The state has to change in this one click. The menu neither drops it nor needs a second one
    // after the intros have been finished.
    EXPECT_NE(Hub().m_iState, State::STATE_ACTIVE);
    EXPECT_EQ(Hub().m_iNextScreen, OV_MENU_AUDIO);

    OpenScreen(OV_MENU_OPTIONS);
    ASSERT_TRUE(UntilActive(Hub(), "OPTIONS\\SCREENTITLE", false));
    PressBack();
    EXPECT_EQ(Hub().m_iNextScreen, OV_MENU_MAIN);
    Frame(3);
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), &Main());
}

// The update is called directly with chosen frame numbers, because a normal run advances too
// evenly to pass several cues at once. A cue c counts as passed when last <= c < now: from 88 to
// 91 the cue at 91 is still ahead, and from 91 to 92 it sounds.
TEST_F(OptionScreensTest, AnUpdatePassingTitleCuesTicksOnce)
{
    OpenScreen(OV_MENU_OPTIONS);
    ASSERT_TRUE(UntilActive(Hub(), "OPTIONS\\SCREENTITLE", false));
    CObjectEntry* pTitle = ObjectManager::Get().Find(StringIdHash("OPTIONS\\SCREENTITLE"));
    ASSERT_NE(pTitle, nullptr);
    struct Case
    {
        uint32_t m_uiLast, m_uiNow;
        int m_iTicks;
    };
    // 57, 67 and 75 at once; none from 58 to 66; 91 is passed only once left.
    for (const Case& c : {Case{50, 80, 1}, Case{58, 66, 0}, Case{88, 91, 0}, Case{91, 92, 1}})
    {
        const int iBefore = m_Neighbours.Count("PlayScreenSound(7)");
        // Both ends of the interval are set by hand: the frame handled last and the frame the
        // title stands on now.
        Hub().m_uiLastFrame = c.m_uiLast;
        pTitle->m_uiFrame = c.m_uiNow;
        Hub().OnActive();
        EXPECT_EQ(m_Neighbours.Count("PlayScreenSound(7)") - iBefore, c.m_iTicks) << c.m_uiLast << " to " << c.m_uiNow;
        // The update ends by remembering the current frame, so the next one starts there and no
        // cue sounds twice.
        EXPECT_EQ(Hub().m_uiLastFrame, c.m_uiNow);
    }
}

TEST_F(OptionScreensTest, TheHighlightFollowsTheHoveredEntryAndHidesAtKeyFrame0OverNothing)
{
    OpenHub();
    g_bPointerMode = 1;
    MoveToLayout(kHub[2][0], kHub[2][1]);
    Frame(2);
    EXPECT_EQ(Hub().m_iSelection, 2);
    // The frame is the entry's index plus one: entry 2 gives 3. Frame 0 is kept for no entry and
    // is hidden as well.
    EXPECT_EQ(FrameOf("OPTIONS\\HILITE_POS"), 3u) << "OPT03";
    EXPECT_EQ(FrameOf("OPTIONS\\HILITE_STATUS"), 3u) << "OPT03";
    EXPECT_TRUE(Visible("OPTIONS\\HILITE_POS"));
    EXPECT_EQ(m_Neighbours.Count("PlayScreenSound(6)"), 1);
    MoveToLayout(900.0f, 600.0f);
    Frame(2);
    EXPECT_EQ(Hub().m_iSelection, -1);
    EXPECT_EQ(FrameOf("OPTIONS\\HILITE_POS"), 0u) << "KEYFRAME_0";
    EXPECT_FALSE(Visible("OPTIONS\\HILITE_POS"));
}

// A volume is one of 0, 0.2, 0.4, 0.6, 0.8 and 1. An arrow moves it by 0.2 and step n sets n / 5,
// so three clicks on the left arrow from 1 give 0.4. At either end the arrow that would lead
// further is hidden and disabled.
TEST_F(OptionScreensTest, TheBarsTakeSixValuesAndOfferOnlyArrowsThatLeadSomewhere)
{
    struct Case
    {
        int32_t m_iBar;
        float m_fStart;
        std::vector<int32_t> m_Clicks;   // slots: 0 left arrow, 1..5 steps, 6 right arrow
        float m_fValue;
    };
    const Case aCases[] = {
        {0, 0.0f, {}, 0.0f},
        {0, 0.0f, {6}, 0.2f},
        {0, 0.0f, {6, 6, 6, 6, 6}, 1.0f},
        {0, 1.0f, {3}, 0.6f},
        {0, 0.2f, {0}, 0.0f},
        {0, 1.0f, {0, 0, 0}, 0.4f},
        {1, 0.4f, {6}, 0.6f},
        {1, 0.0f, {1}, 0.2f},
        {2, 0.6f, {5}, 1.0f},
        {2, 0.8f, {0}, 0.6f},
    };
    for (const Case& c : aCases)
    {
        const uint32_t uiCategory = uint32_t(c.m_iBar + 1);
        // Set before the screen opens, since the cases without clicks expect the bar to show the
        // volume found at opening.
        m_pAudio->SetUserVolume(uiCategory, c.m_fStart);
        OpenAudio();
        // For example, slot 6 of bar 1 is control 1 * 7 + 6 = 13, the right arrow of the effects.
        for (int32_t iSlot : c.m_Clicks)
            ClickControl(c.m_iBar * 7 + iSlot);
        const std::string where = "bar " + std::to_string(c.m_iBar) + " from " + std::to_string(c.m_fStart) +
                                  " clicks " + std::to_string(c.m_Clicks.size());
        EXPECT_FLOAT_EQ(Audio().m_afVolumes[c.m_iBar], c.m_fValue) << where;
        // The screen's own value and the audio manager's are both checked: the bar has to set the
        // sound, not only its picture.
        EXPECT_FLOAT_EQ(UserVolume(uiCategory), c.m_fValue) << where;
        const std::string bar = std::to_string(c.m_iBar + 1);
        // The lights' frame is the number of lit steps: 0.6 * 5 gives frame 3. Rounding keeps a
        // small float error from dropping a step.
        EXPECT_EQ(FrameOf(("AUDIO\\SETTINGSBAR_OPT0" + bar + "_LIGHTSON").c_str()),
                  uint32_t(std::lround(c.m_fValue * 5.0f)))
            << where;
        const bool bLeft = c.m_fValue > 0.0f, bRight = c.m_fValue < 1.0f;
        EXPECT_EQ(Visible(("AUDIO\\SBAR_ARROWL_OPT0" + bar + "_ANIMS").c_str()), bLeft) << where;
        EXPECT_EQ(Audio().m_ppControls[c.m_iBar * 7]->m_bEnabled, bLeft ? 1 : 0) << where;
        EXPECT_EQ(Visible(("AUDIO\\SBAR_ARROWR_OPT0" + bar + "_ANIMS").c_str()), bRight) << where;
        EXPECT_EQ(Audio().m_ppControls[c.m_iBar * 7 + 6]->m_bEnabled, bRight ? 1 : 0) << where;
    }
    // One more click on the right arrow at 1 finds nothing to press.
    m_pAudio->SetUserVolume(1, 1.0f);
    OpenAudio();
    // The arrow is disabled at full volume, so the click has to leave the volume at 1, neither
    // going beyond it nor wrapping round.
    ClickControl(AS::MUSIC_UP);
    EXPECT_FLOAT_EQ(UserVolume(1), 1.0f);
}

TEST_F(OptionScreensTest, TheDropDownSetsTheSubtitleModeAndAnyClickClosesIt)
{
    // Given before the opening, because the box takes its first text from the mode in force at
    // that time.
    m_Narrative.m_iMode = 0;
    OpenAudio();
    EXPECT_EQ(TextOf("AUDIO\\DD_STRING_OPT04"), "OFF") << "read at opening";
    EXPECT_EQ(Audio().m_ppControls[AS::SUBTITLES_ON]->m_bEnabled, 0);
    for (const auto& [iEntry, iMode, pcText] : {std::tuple{AS::SUBTITLES_ON, 1, "ON"}, std::tuple{AS::SUBTITLES_OFF, 0, "OFF"}})
    {
        ClickControl(AS::DROPDOWN);
        // m_iDropDown holds the index of the open list, 0 for this screen's only one, and -1 while
        // none is open.
        EXPECT_EQ(Audio().m_iDropDown, 0);
        // Head and lines change places: the head is off while the list is open, and the lines can
        // be pressed only then.
        EXPECT_EQ(Audio().m_ppControls[AS::DROPDOWN]->m_bEnabled, 0);
        EXPECT_EQ(Audio().m_ppControls[iEntry]->m_bEnabled, 1);
        EXPECT_FALSE(Visible("AUDIO\\DD_ARROWDOWN_OPT04_ANIMS"));
        // The list's group stands on frame 32 while open and on 31 while closed; the other option
        // screens use the same two frames.
        EXPECT_EQ(FrameOf("AUDIO\\DROPDOWN_OPT04"), 32u) << "ON";
        ClickControl(iEntry);
        EXPECT_EQ(m_Narrative.m_iMode, iMode);
        EXPECT_EQ(TextOf("AUDIO\\DD_STRING_OPT04"), pcText);
        EXPECT_EQ(Audio().m_iDropDown, -1);
        EXPECT_EQ(FrameOf("AUDIO\\DROPDOWN_OPT04"), 31u) << "OFF";
    }
    // An arrow clicked with the list open closes it and changes the volume in the same click.
    m_pAudio->SetUserVolume(1, 0.4f);
    OpenAudio();
    ClickControl(AS::DROPDOWN);
    // One click does both jobs: it closes the list and still reaches the arrow, so the volume goes
    // from 0.4 to 0.6.
    ClickControl(AS::MUSIC_UP);
    EXPECT_EQ(Audio().m_iDropDown, -1);
    EXPECT_EQ(Audio().m_ppControls[AS::DROPDOWN]->m_bEnabled, 1);
    EXPECT_EQ(Audio().m_ppControls[AS::SUBTITLES_ON]->m_bEnabled, 0);
    EXPECT_EQ(Audio().m_ppControls[AS::SUBTITLES_OFF]->m_bEnabled, 0);
    EXPECT_FLOAT_EQ(UserVolume(1), 0.6f);
}

TEST_F(OptionScreensTest, TheAudioControlsTakeInputDuringTheIntroAndBackReturnsToTheHub)
{
    OpenScreen(OV_MENU_AUDIO);
    ASSERT_TRUE(UntilActive(Audio(), "AUDIO\\SCREENTITLE", false));
    // The middle step of the effects bar, hence 0.6 in category 2.
    ClickAt(kStepXs[2], kBarYs[1]);
    // Asserted after the click, so the click's own frames are known to lie within the intro. Here
    // the intro goes on, while the hub finishes its own when clicked.
    ASSERT_FALSE(SceneManager::Get().IsObjectAnimationDone(StringIdHash("AUDIO\\SCREENTITLE")));
    EXPECT_FLOAT_EQ(UserVolume(2), 0.6f);
    PressBack();
    EXPECT_EQ(Audio().m_iNextScreen, OV_MENU_OPTIONS);
    ASSERT_TRUE(UntilActive(Hub(), "OPTIONS\\SCREENTITLE", false));

    OpenAudio();
    ClickControl(AS::BACK);
    EXPECT_EQ(Audio().m_iNextScreen, OV_MENU_OPTIONS);
    ASSERT_TRUE(UntilActive(Hub(), "OPTIONS\\SCREENTITLE", false));
}

TEST_F(OptionScreensTest, AMusicStepChosenFromTheMainMenuIsKeptInTheProfile)
{
    UseProfile("Ria", 0, 0);
    m_pAudio->SetUserVolume(1, 1.0f);
    OpenScreen(OV_MENU_MAIN);
    ASSERT_TRUE(UntilReady(Main()));
    ClickAt(237.7f, 402.8f);   // options
    ASSERT_TRUE(UntilActive(Hub(), "OPTIONS\\SCREENTITLE"));
    ClickAt(kHub[2][0], kHub[2][1]);   // audio
    ASSERT_TRUE(UntilActive(Audio(), "AUDIO\\SCREENTITLE", false));
    ClickAt(kStepXs[2], kBarYs[0]);
    EXPECT_FLOAT_EQ(UserVolume(1), 0.6f);
    ClickControl(AS::BACK);
    ASSERT_TRUE(UntilActive(Hub(), "OPTIONS\\SCREENTITLE"));
    ClickAt(kHub[4][0], kHub[4][1]);
    ASSERT_TRUE(UntilReady(Main()));

    ASSERT_TRUE(m_pGame->SaveProfile(m_pGame->m_iProfile, 1));
    EXPECT_EQ(OvAdventureGameManager::GetProfileInt(m_pGame->m_Profiles[size_t(m_pGame->m_iProfile)],
                                                    "OV_AUDIO_USER_VOL_MUSIC", -1),
              60);
    // The live volume is spoiled first, so the 0.6 checked below can only have come from the saved
    // profile.
    m_pAudio->SetUserVolume(1, 0.0f);
    m_pGame->SelectProfile(m_pGame->m_iProfile);
    EXPECT_FLOAT_EQ(UserVolume(1), 0.6f);
}

namespace
{
using CS = Starwake_ControlScreen;

// Adds shortcuts for the controls screen. Control numbers index m_ppControls; the sensitivity
// steps 7 to 11 set the levels 1 to 5, so a plain 9 in a test means level 3.
class ControlScreenTest : public OptionScreensTest
{
protected:
    CS& Controls() { return *dynamic_cast<CS*>(m_pMenus->GetScreen(OV_MENU_CONTROLS)); }
    void OpenControls()
    {
        OpenScreen(OV_MENU_CONTROLS);
        ASSERT_TRUE(UntilActive(Controls(), "CONTROLS\\SCREENTITLE"));
    }
    void Click(int32_t iControl)
    {
        const UI_Button& r = *dynamic_cast<UI_Button*>(Controls().m_ppControls[iControl]);
        ClickAt(r.m_fPosX, r.m_fPosY);
    }
    // 1 when the control can be pressed and 0 when it cannot. It says nothing about whether the
    // control's picture is shown, which Visible() tells.
    int32_t Enabled(int32_t iControl) { return Controls().m_ppControls[iControl]->m_bEnabled; }
};
}  // namespace

// The level is a whole number from 0 to 5, also used directly as the lights' frame. Each case
// starts from a level in the game, clicks, and expects the screen and the game to agree; at 0 the
// left arrow is off, at 5 the right one.
TEST_F(ControlScreenTest, TheSensitivityBarOffersOnlyArrowsThatLeadSomewhere)
{
    struct Case
    {
        int32_t m_iStart;
        std::vector<int32_t> m_Clicks;
        int32_t m_iValue;
    };
    const Case aCases[] = {
        {0, {}, 0}, {0, {CS::SENSITIVITY_UP}, 1}, {4, {CS::SENSITIVITY_UP}, 5}, {5, {CS::SENSITIVITY_DOWN}, 4},
        {2, {9}, 3}, {5, {7}, 1},
    };
    for (const Case& c : aCases)
    {
        // The screen reads the level from the game when it opens, so it is set first.
        m_pGame->m_uiMouseSensitivity = c.m_iStart;
        OpenControls();
        for (int32_t iControl : c.m_Clicks)
            Click(iControl);
        const std::string where = "from " + std::to_string(c.m_iStart);
        EXPECT_EQ(Controls().m_iSensitivity, c.m_iValue) << where;
        EXPECT_EQ(m_pGame->m_uiMouseSensitivity, c.m_iValue) << where;
        EXPECT_EQ(FrameOf("CONTROLS\\SETTINGSBAR_OPT03_LIGHTSON"), uint32_t(c.m_iValue)) << where;
        EXPECT_EQ(Enabled(CS::SENSITIVITY_DOWN), c.m_iValue != 0 ? 1 : 0) << where;
        EXPECT_EQ(Visible("CONTROLS\\SBAR_ARROWL_OPT03_ANIMS"), c.m_iValue != 0) << where;
        EXPECT_EQ(Enabled(CS::SENSITIVITY_UP), c.m_iValue != 5 ? 1 : 0) << where;
        EXPECT_EQ(Visible("CONTROLS\\SBAR_ARROWR_OPT03_ANIMS"), c.m_iValue != 5) << where;
    }
    // The invert-X list covers the arrows; closing it at 0 leaves the left one off.
    m_pGame->m_uiMouseSensitivity = 0;
    OpenControls();
    // At level 0 the right arrow would normally be enabled, so finding it off shows that the open
    // list did it.
    Click(CS::INVERT_X_LIST);
    EXPECT_EQ(Enabled(CS::SENSITIVITY_UP), 0);
    Click(CS::INVERT_X_OFF);
    // Closing the list must not simply switch both arrows on again. Each is worked out anew from
    // the level, and at 0 the left one stays off.
    EXPECT_EQ(Enabled(CS::SENSITIVITY_DOWN), 0);
    EXPECT_EQ(Enabled(CS::SENSITIVITY_UP), 1);
}

TEST_F(ControlScreenTest, TheListsWriteTheLiveOptionsAndShowTheChoice)
{
    // The two options start different, so a box that showed the other one's value would be
    // noticed.
    m_pGame->m_bInvertMouseY = 0;
    m_pGame->m_bInvertMouseX = 1;
    OpenControls();
    EXPECT_EQ(TextOf("CONTROLS\\DD_STRING_OPT01"), "OFF");
    EXPECT_EQ(TextOf("CONTROLS\\DD_STRING_OPT02"), "ON");
    EXPECT_EQ(TextOf("CONTROLS\\STRING_LOOK_CONTROLS"), "LOOK: MOVE THE MOUSE");
    EXPECT_EQ(TextOf("CONTROLS\\STRING_DIALOGUE_CONTROLS"), "DIALOGUE: 1 TO 4, E SKIPS A LINE");
    struct Case
    {
        int32_t m_iList, m_iLine;
        // Points at the game's own field, so the check reads what the game uses and not a copy
        // held by the screen.
        uint32_t* m_puiOption;
        uint32_t m_uiValue;
        const char* m_pcShown;
        const char* m_pcText;
    };
    const Case aCases[] = {
        {CS::INVERT_Y_LIST, CS::INVERT_Y_ON, &m_pGame->m_bInvertMouseY, 1, "CONTROLS\\DD_STRING_OPT01", "ON"},
        {CS::INVERT_Y_LIST, CS::INVERT_Y_OFF, &m_pGame->m_bInvertMouseY, 0, "CONTROLS\\DD_STRING_OPT01", "OFF"},
        {CS::INVERT_X_LIST, CS::INVERT_X_OFF, &m_pGame->m_bInvertMouseX, 0, "CONTROLS\\DD_STRING_OPT02", "OFF"},
        {CS::INVERT_X_LIST, CS::INVERT_X_ON, &m_pGame->m_bInvertMouseX, 1, "CONTROLS\\DD_STRING_OPT02", "ON"},
    };
    for (const Case& c : aCases)
    {
        Click(c.m_iList);
        // This screen numbers its lists from the top: 0 for invert Y and 1 for invert X.
        EXPECT_EQ(Controls().m_iDropDown, c.m_iList == CS::INVERT_Y_LIST ? 0 : 1);
        EXPECT_EQ(Enabled(c.m_iList), 0);
        Click(c.m_iLine);
        // The option is written as the line is clicked; the screen has not been left yet.
        EXPECT_EQ(*c.m_puiOption, c.m_uiValue) << c.m_iLine;
        EXPECT_EQ(TextOf(c.m_pcShown), c.m_pcText) << c.m_iLine;
        EXPECT_EQ(Controls().m_iDropDown, -1);
        EXPECT_EQ(Enabled(c.m_iList), 1);
        EXPECT_EQ(Enabled(c.m_iLine), 0);
    }
    // A step clicked with a list open closes it and sets the value in the same click.
    Click(CS::TUTORIALS_LIST);
    // Control 10 is the step for level 4. The click closes the tutorials list without choosing a
    // line and then sets the level.
    Click(10);
    EXPECT_EQ(Controls().m_iDropDown, -1);
    EXPECT_EQ(Enabled(CS::TUTORIALS_ON), 0);
    EXPECT_EQ(m_pGame->m_uiMouseSensitivity, 4);
}

// The on/off lists of the controls and audio screens open as the display
// screen's do: below their box, which keeps the value in force in view (a list
// over its box read "INVERT X  ON" with the inversion off); a click low on a
// line takes that line, not the next; a click beside the open list, or back,
// closes it with nothing changed, and only a second back leaves.
TEST_F(ControlScreenTest, OnOffListsHangBelowTheirBoxAndAClickBesideOrBackClosesThemUnchanged)
{
    // One case per on/off list on two screens, so the same checks run on each of them.
    struct Case
    {
        int32_t m_iScreen;
        const char* m_pcScene;
        // The ON line's control. The OFF line is the next one, which is why the lines are reached
        // as m_iOn + k.
        int32_t m_iHead, m_iOn;
        const char* m_pcNumber;   // the box's: DD_FACE_OPT<nn>, its lines' DD_STRING0<k>L_OPT<nn>
        const char* m_pcShown;
        // Reads the option where it lives, in the game, the overlay or the narrative double,
        // always as a number with 1 for on.
        std::function<uint32_t()> m_Value;
    };
    // All four options start off, so a list closed without a choice has to leave both the value 0
    // and the word OFF.
    m_pGame->m_bInvertMouseY = 0;
    m_pGame->m_bInvertMouseX = 0;
    m_pOverlay->m_bTutorialsOn = 0;
    m_Narrative.m_iMode = 0;
    const Case aCases[] = {
        {OV_MENU_CONTROLS, "CONTROLS", CS::INVERT_Y_LIST, CS::INVERT_Y_ON, "01", "CONTROLS\\DD_STRING_OPT01",
         [&] { return m_pGame->m_bInvertMouseY; }},
        {OV_MENU_CONTROLS, "CONTROLS", CS::INVERT_X_LIST, CS::INVERT_X_ON, "02", "CONTROLS\\DD_STRING_OPT02",
         [&] { return m_pGame->m_bInvertMouseX; }},
        {OV_MENU_CONTROLS, "CONTROLS", CS::TUTORIALS_LIST, CS::TUTORIALS_ON, "03", "CONTROLS\\DD_STRING_OPT04",
         [&] { return m_pOverlay->GetTutorialsOn(); }},
        {OV_MENU_AUDIO, "AUDIO", AS::DROPDOWN, AS::SUBTITLES_ON, "04", "AUDIO\\DD_STRING_OPT04",
         [&] { return uint32_t(m_Narrative.m_iMode); }},
    };
    for (const Case& c : aCases)
    {
        // The written layout is compared with the live controls: words and plates come from the
        // description, hit areas from the screen.
        const OvUiScreenDesc desc = c.m_iScreen == OV_MENU_AUDIO ? OvMakeAudioScreenDesc() : OvMakeControlsScreenDesc();
        auto Element = [&](const std::string& path) { return ElementOf(desc, path); };
        const std::string scene = c.m_pcScene;
        const OvUiScreenElement face = Element(scene + "\\DD_FACE_OPT" + c.m_pcNumber);
        auto& rScreen = *dynamic_cast<OvFrontEndScreen*>(m_pMenus->GetScreen(c.m_iScreen));
        // k is 0 for the ON line and 1 for the OFF line.
        auto Line = [&](int32_t k) -> const UI_Button& {
            return *dynamic_cast<UI_Button*>(rScreen.m_ppControls[c.m_iOn + k]);
        };
        // Opens the screen afresh and then the list. An assertion failing inside ends only this
        // lambda, not the test.
        const auto Open = [&] {
            OpenScreen(c.m_iScreen);
            ASSERT_TRUE(UntilActive(rScreen, (scene + "\\SCREENTITLE").c_str()));
            const UI_Button& rHead = *dynamic_cast<UI_Button*>(rScreen.m_ppControls[c.m_iHead]);
            ClickAt(rHead.m_fPosX, rHead.m_fPosY);
            ASSERT_GE(rScreen.m_iDropDown, 0) << c.m_pcShown;
        };
        Open();
        EXPECT_EQ(TextOf(c.m_pcShown), "OFF") << "the box keeps the value in force, " << c.m_pcShown;
        EXPECT_TRUE(Visible(c.m_pcShown)) << c.m_pcShown;
        for (int32_t k = 0; k < 2; ++k)
        {
            // Each line's words and hit area stand below the box, together.
            const std::string where = std::string(c.m_pcShown) + ", line " + std::to_string(k + 1);
            const OvUiScreenElement text =
                Element(scene + "\\DD_STRING0" + std::to_string(k + 1) + "L_OPT" + c.m_pcNumber);
            EXPECT_GE(text.m_fY, face.m_fY + face.m_fHeight) << where;
            // A line's hit area reaches 12 above and below its centre. The hundredth allows for
            // float rounding where the area meets the box's lower edge exactly.
            EXPECT_GE(Line(k).m_fPosY - 12.0f, face.m_fY + face.m_fHeight - 0.01f) << where;
            // The words, counted as 16 high, have to lie wholly inside the 24 high hit area, so
            // that a click on any part of them takes this line.
            EXPECT_TRUE(Line(k).m_fPosY - 12.0f <= text.m_fY && text.m_fY + 16.0f <= Line(k).m_fPosY + 12.0f) << where;
        }
        const OvUiScreenElement panel = Element(scene + "\\DD_LIST_OPT" + c.m_pcNumber);
        EXPECT_NEAR(panel.m_fY, face.m_fY + face.m_fHeight, 0.6f) << "the panel from the box's foot, " << c.m_pcShown;
        // The panel has to reach at least the foot of the second line, or the row behind would
        // show through beside it.
        EXPECT_GE(panel.m_fY + panel.m_fHeight, Line(1).m_fPosY + 12.0f - 0.01f) << c.m_pcShown;

        // Beside the list (a corner of the screen), then back: closed, nothing changed.
        ClickAt(1200.0f, 680.0f);
        // The corner holds no control, so this click can only close the list; value, word and head
        // are then checked for being as before.
        EXPECT_EQ(rScreen.m_iDropDown, -1) << c.m_pcShown;
        EXPECT_EQ(c.m_Value(), 0u) << c.m_pcShown;
        EXPECT_EQ(TextOf(c.m_pcShown), "OFF") << c.m_pcShown;
        EXPECT_EQ(rScreen.m_ppControls[c.m_iHead]->m_bEnabled, 1) << c.m_pcShown;
        const UI_Button& rHead = *dynamic_cast<UI_Button*>(rScreen.m_ppControls[c.m_iHead]);
        ClickAt(rHead.m_fPosX, rHead.m_fPosY);
        ASSERT_GE(rScreen.m_iDropDown, 0);
        PressBack();
        EXPECT_EQ(rScreen.m_iDropDown, -1) << c.m_pcShown;
        EXPECT_EQ(c.m_Value(), 0u) << c.m_pcShown;
        EXPECT_EQ(rScreen.m_iState, State::STATE_ACTIVE) << "back closed the list only, " << c.m_pcShown;
        // No next screen has been set: the first back was used up by the list.
        EXPECT_EQ(rScreen.m_iNextScreen, 0) << c.m_pcShown;
        PressBack();
        EXPECT_EQ(rScreen.m_iNextScreen, OV_MENU_OPTIONS) << "a second back leaves, " << c.m_pcShown;

        // A click in the middle of a line's lowest 4 pixels takes that line.
        for (int32_t k = 0; k < 2; ++k)
        {
            // The list is opened anew for each line. The ON line runs first, so the OFF line then
            // makes a real change back from 1 to 0.
            Open();
            // 10 below the centre of an area that ends at 12, so the point lies between 8 and 12,
            // close to the next line.
            ClickAt(Line(k).m_fPosX, Line(k).m_fPosY + 10.0f);
            EXPECT_EQ(rScreen.m_iDropDown, -1) << c.m_pcShown << ", line " << k + 1;
            EXPECT_EQ(c.m_Value(), k == 0 ? 1u : 0u) << c.m_pcShown << ", line " << k + 1;
            EXPECT_EQ(TextOf(c.m_pcShown), k == 0 ? "ON" : "OFF") << c.m_pcShown << ", line " << k + 1;
        }
    }
}

// The invert-Y list covers the invert-X box and the invert-X list the
// sensitivity bar: what lies under an open list is out of reach until it closes.
TEST_F(ControlScreenTest, WhatAnOpenListCoversIsOutOfReach)
{
    // A level away from both ends, so both arrows are normally on and an arrow found off can only
    // be the open list's doing.
    m_pGame->m_uiMouseSensitivity = 2;
    OpenControls();
    Click(CS::INVERT_Y_LIST);
    EXPECT_EQ(Enabled(CS::INVERT_X_LIST), 0);
    Click(CS::INVERT_Y_OFF);
    EXPECT_EQ(Enabled(CS::INVERT_X_LIST), 1);
    Click(CS::INVERT_X_LIST);
    // Covers the whole bar: the left arrow, the five steps and the right arrow lie next to each
    // other in the numbering.
    for (int32_t i = CS::SENSITIVITY_DOWN; i <= CS::SENSITIVITY_UP; ++i)
        EXPECT_EQ(Enabled(i), 0) << i;
    EXPECT_FALSE(Visible("CONTROLS\\SBAR_ARROWL_OPT03_ANIMS"));
    // A click on the bar's place beside the list's lines closes it and sets nothing.
    ClickAt(660.0f, 391.7f);
    EXPECT_EQ(Controls().m_iDropDown, -1);
    // The click fell where the bar is drawn, yet it is used up by closing the list and the level
    // stays at 2.
    EXPECT_EQ(m_pGame->m_uiMouseSensitivity, 2u);
    // Once the list is closed the whole bar works again, both arrows included, because the level 2
    // can move either way.
    for (int32_t i = CS::SENSITIVITY_DOWN; i <= CS::SENSITIVITY_UP; ++i)
        EXPECT_EQ(Enabled(i), 1) << i;
    EXPECT_TRUE(Visible("CONTROLS\\SBAR_ARROWL_OPT03_ANIMS"));
    EXPECT_TRUE(Visible("CONTROLS\\SBAR_ARROWR_OPT03_ANIMS"));
}

TEST_F(ControlScreenTest, ATutorialsLineTakesTheSwitchFromTheScripts)
{
    // Tutorials are on and under the scripts' control, so choosing ON below changes no value, only
    // who holds the switch.
    m_pOverlay->m_bTutorialsOn = 1;
    m_pOverlay->m_bTutorialsOnManualControl = 0;
    OpenControls();
    Click(CS::TUTORIALS_LIST);
    Click(CS::TUTORIALS_ON);
    EXPECT_EQ(TextOf("CONTROLS\\DD_STRING_OPT04"), "ON");
    // Raised by choosing a line, even one that repeats the value in force.
    EXPECT_EQ(m_pOverlay->GetTutorialsOnManualControl(), 1u);
    // The call a script would make. With the player's choice in force it has no effect, while the
    // list's OFF line further down still switches the tutorials off.
    m_pOverlay->TutorialsOff();
    EXPECT_EQ(m_pOverlay->GetTutorialsOn(), 1u) << "the player's choice holds";
    Click(CS::TUTORIALS_LIST);
    Click(CS::TUTORIALS_OFF);
    EXPECT_EQ(m_pOverlay->GetTutorialsOn(), 0u);
    EXPECT_EQ(TextOf("CONTROLS\\DD_STRING_OPT04"), "OFF");
}

TEST_F(ControlScreenTest, TheBackKeyAndTheBackEntryReturnToTheHub)
{
    OpenControls();
    PressBack();
    EXPECT_EQ(Controls().m_iNextScreen, OV_MENU_OPTIONS);
    // The hub has to be reached before the screen is opened again, so the second half starts from
    // a finished return.
    ASSERT_TRUE(UntilActive(Hub(), "OPTIONS\\SCREENTITLE", false));
    OpenControls();
    Click(CS::BACK);
    EXPECT_EQ(Controls().m_iNextScreen, OV_MENU_OPTIONS);
    ASSERT_TRUE(UntilActive(Hub(), "OPTIONS\\SCREENTITLE", false));
}

namespace
{
// One run of the program for the restart test: a fixture of its own, so each run
// has a new application object with new managers (the game's, the audio, the
// overlay, the narrative), all over the profiles folder the test keeps.
class ControlScreenRun : public ControlScreenTest
{
public:
    // Nothing in the test framework runs this object, so the constructor does its work: the
    // suite's setup, then SetUp(). A fatal failure leaves m_bStarted false, and the test then uses
    // none of the run's methods.
    explicit ControlScreenRun(const std::filesystem::path& profiles)
    {
        SetUpTestSuite();
        SetUp();
        if (HasFatalFailure())
            return;
        // Folder and variable are put in place before any profile is made or read by the run, so
        // that both runs work on the same folder.
        std::filesystem::create_directories(profiles);
        ::setenv("XDG_CONFIG_HOME", profiles.c_str(), 1);
        m_bStarted = true;
    }
    // Taking down in the destructor ends the run with its scope, so the first set of managers is
    // gone before the second is built.
    ~ControlScreenRun() override { TearDown(); }
    // Test declares this as pure virtual; without a body the class could not be created as a plain
    // object.
    void TestBody() override {}

    // Every option set on its screen, one screen left by the back key and the
    // other by its BACK entry, with no exit in between.
    void SetEveryOption()
    {
        // The profile comes first, because the options chosen below are expected to be kept in it.
        UseProfile("Ria", 0, 0);
        OpenControls();
        Click(CS::INVERT_Y_LIST);
        Click(CS::INVERT_Y_ON);
        Click(CS::INVERT_X_LIST);
        Click(CS::INVERT_X_ON);
        Click(11);   // sensitivity 5
        Click(CS::TUTORIALS_LIST);
        Click(CS::TUTORIALS_OFF);
        PressBack();
        ASSERT_TRUE(UntilActive(Hub(), "OPTIONS\\SCREENTITLE", false));
        OpenAudio();
        // Each bar gets another volume, so a mix-up of two categories on the way to the file and
        // back would show.
        ClickAt(kStepXs[0], kBarYs[0]);   // music 0.2
        ClickAt(kStepXs[1], kBarYs[1]);   // effects 0.4
        ClickAt(kStepXs[3], kBarYs[2]);   // voice 0.8
        ClickControl(AS::DROPDOWN);
        ClickControl(AS::SUBTITLES_OFF);
        ClickControl(AS::BACK);
        // The run ends here without a save being called, so whatever the second run finds was
        // stored by the screens themselves.
        ASSERT_TRUE(UntilActive(Hub(), "OPTIONS\\SCREENTITLE", false));
    }

    // The next start reads the profiles folder as the splash has it do: the
    // profile used last is current with every option in force.
    void CheckEveryOption()
    {
        // Checked before the profiles are loaded. If the new game object already held these
        // values, they would have survived in memory and the checks below would prove nothing
        // about the file.
        EXPECT_FALSE(m_pGame->m_uiMouseSensitivity == 5 && m_pGame->m_bInvertMouseX == 1)
            << "the options outlived the program: no restart";
        m_pGame->LoadProfiles();
        // The profile is the only one in the folder, so its index has to be 0. Fatal, since the
        // values below mean nothing without it.
        ASSERT_EQ(m_pGame->m_Profiles.size(), 1u);
        EXPECT_EQ(m_pGame->m_iProfile, 0) << "the profile used last is current";
        EXPECT_EQ(m_pGame->m_bInvertMouseY, 1u);
        EXPECT_EQ(m_pGame->m_bInvertMouseX, 1u);
        EXPECT_EQ(m_pGame->m_uiMouseSensitivity, 5);
        EXPECT_EQ(m_pOverlay->GetTutorialsOn(), 0u);
        // The player's hold on the tutorials is kept along with their value, so scripts cannot
        // switch them after a restart either.
        EXPECT_EQ(m_pOverlay->GetTutorialsOnManualControl(), 1u);
        EXPECT_FLOAT_EQ(UserVolume(1), 0.2f);
        EXPECT_FLOAT_EQ(UserVolume(2), 0.4f);
        EXPECT_FLOAT_EQ(UserVolume(3), 0.8f);
        EXPECT_EQ(m_Narrative.m_iMode, 0);
    }

    bool m_bStarted = false;
};
}  // namespace

// Every option set on its screens, the program ended and started again (a new
// application object over the same profiles folder): every option is in force.
TEST(ControlScreenRestartTest, EveryOptionSetOnItsScreenIsInForceAfterARestart)
{
    // The process number in the name keeps test programs running at the same time out of each
    // other's folder.
    const std::filesystem::path profiles =
        std::filesystem::temp_directory_path() / ("options-restart-" + std::to_string(::getpid()));
    // A folder left under this name by an ended process would bring its own profiles into the
    // count.
    std::filesystem::remove_all(profiles);
    {
        // The braces around the run are the restart: leaving them destroys the application and its
        // managers, and only the folder stays.
        ControlScreenRun run(profiles);
        if (run.m_bStarted)
            run.SetEveryOption();
    }
    // The second run is skipped when the first failed fatally, because there would be nothing
    // meaningful on disk to check.
    if (!testing::Test::HasFatalFailure())
    {
        ControlScreenRun run(profiles);
        if (run.m_bStarted)
            run.CheckEveryOption();
    }
    std::filesystem::remove_all(profiles);
}

namespace
{
using DS = Starwake_DisplayScreen;

// The window manager as the display options and the settings file see it: a
// mode list, a current mode and the OpenGL version the quality clamp reads.
class DisplayWindowDouble : public OvWindowManagerBase
{
public:
    DisplayWindowDouble()
    {
        m_uiExtFlags |= Bnf_Static;
        // With major version 2 all four qualities can be chosen; a test that needs the lower limit
        // sets 1 itself.
        m_iOpenGLMajorVersion = 2;
    }
    // Emptying the list frees the modes, which this object allocated.
    ~DisplayWindowDouble() override { SetModes(0); }
    // iCount modes, 640 x 480 and every next one 160 wider and 90 higher.
    void SetModes(int32_t iCount)
    {
        // The old modes are released and the count set to 0 before the new ones are appended, so a
        // test may change the list as often as it likes.
        for (uint32_t i = 0; i < m_DisplayModes.m_uiCount; ++i)
            std::free(m_DisplayModes.m_ppItems[i]);
        m_DisplayModes.m_uiCount = 0;
        for (int32_t i = 0; i < iCount; ++i)
        {
            // Zeroed memory leaves the fields not set below at 0. It comes from calloc because the
            // modes are given back with free.
            auto* pMode = static_cast<DisplayMode*>(std::calloc(1, sizeof(DisplayMode)));
            // Index 1 is 800 x 570, index 2 is 960 x 660 and index 3 is 1120 x 750.
            pMode->m_uiWidth = 640u + 160u * uint32_t(i);
            pMode->m_uiHeight = 480u + 90u * uint32_t(i);
            m_DisplayModes.Append(pMode);
        }
    }
};

// The text the screen should show for a mode. It repeats the sizes made by SetModes(), so the two
// have to be changed together.
std::string ModeLabel(int32_t iMode)
{
    return std::to_string(640 + 160 * iMode) + " x " + std::to_string(480 + 90 * iMode);
}

class DisplayScreenTest : public OptionScreensTest
{
protected:
    void SetUp() override
    {
        OptionScreensTest::SetUp();
        if (HasFatalFailure())
            return;
        // Two modes to begin with; tests that need scrolling or an empty list set their own number
        // before opening the screen.
        m_Windows.SetModes(2);
        // The application finds its window manager through this slot, so the double has to be in
        // it before the display screen opens.
        App().m_apCachedManagers[OvCached_Window] = &m_Windows;
    }
    void TearDown() override
    {
        // Taken out before the rest is torn down, so the application no longer holds a pointer to
        // a member of this fixture.
        App().m_apCachedManagers[OvCached_Window] = nullptr;
        OptionScreensTest::TearDown();
    }
    DS& Display() { return *dynamic_cast<DS*>(m_pMenus->GetScreen(OV_MENU_DISPLAY)); }
    void OpenDisplay()
    {
        OpenScreen(OV_MENU_DISPLAY);
        ASSERT_TRUE(UntilActive(Display(), "DISPLAY\\SCREENTITLE"));
    }
    void Click(int32_t iControl)
    {
        const UI_Button& r = *dynamic_cast<UI_Button*>(Display().m_ppControls[iControl]);
        ClickAt(r.m_fPosX, r.m_fPosY);
    }
    int32_t Enabled(int32_t iControl) { return Display().m_ppControls[iControl]->m_bEnabled; }
    // The text an element shows, its live text first.
    static std::string Shown(const char* pcPath)
    {
        auto* pText = dynamic_cast<CTextObject*>(Find(pcPath));
        // An element without a generator holds its text itself and is read the ordinary way.
        if (!pText || !pText->m_pGenerator)
            return TextOf(pcPath);
        // The generator writes into a buffer of full size; returning it through c_str() cuts the
        // result at the first zero, so it compares cleanly with a short label.
        std::string buffer(UI_TEXT_BUFFER_UNITS, '\0');
        pText->m_pGenerator->Generate(buffer.data());
        return buffer.c_str();
    }
    // A value of the settings file as written, "" when the file or key is missing.
    std::string Setting(const char* pcKey)
    {
        // The file is read anew in each call, so a test sees what is on disk at that moment. A
        // missing file gives an empty text and therefore "".
        std::ifstream in(App().GetSettingsPath().GetCString());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::smatch match;
        // Takes the text between the first tag beginning with the key and the next tag, skipping
        // any attributes: a width element holding 960 gives "960".
        if (!std::regex_search(text, match, std::regex(std::string("<") + pcKey + "[^>]*>([^<]*)<")))
            return "";
        return match[1].str();
    }

    DisplayWindowDouble m_Windows;
};
}  // namespace

TEST_F(DisplayScreenTest, TheListShowsTheModesItHasAndOffersScrollingOnlyWhereItLeads)
{
    struct Case
    {
        int32_t m_iModes, m_iCurrent;
        const char* m_pcSelected;
    };
    // A current mode outside the list shows mode 0; without modes nothing shows.
    for (const Case& c : {Case{2, 1, "800 x 570"}, Case{2, 7, "640 x 480"}, Case{2, -1, "640 x 480"},
                          Case{0, 0, ""}})
    {
        const std::string where = std::to_string(c.m_iModes) + " modes, current " + std::to_string(c.m_iCurrent);
        // Modes and current mode are set before the opening, when the screen picks the size to
        // show: current mode 1 gives 800 x 570, while 7 and -1 fall back to 640 x 480.
        m_Windows.SetModes(c.m_iModes);
        m_Windows.m_iCurrentDisplayMode = c.m_iCurrent;
        OpenDisplay();
        EXPECT_EQ(Shown("DISPLAY\\DD_STRING_OPT01"), c.m_pcSelected) << where;
        Click(DS::RESOLUTION_LIST);
        EXPECT_EQ(Display().m_iDropDown, 0) << where;
        EXPECT_EQ(FrameOf("DISPLAY\\DROPDOWN_OPT01"), 32u) << "ON, " << where;
        for (int32_t k = 0; k < 4; ++k)
        {
            const std::string line = "DISPLAY\\DD_STRING0" + std::to_string(k + 1) + "L_OPT01";
            EXPECT_EQ(Shown(line.c_str()), k < c.m_iModes ? ModeLabel(k) : "") << line << ", " << where;
            EXPECT_EQ(Enabled(DS::RESOLUTION_LINE + k), k < c.m_iModes ? 1 : 0) << line << ", " << where;
            // A line without a mode draws no plate over the rows below the list.
            const std::string plate = "DISPLAY\\DD_LIST0" + std::to_string(k + 1) + "L_OPT01";
            EXPECT_EQ(Visible(plate.c_str()), k < c.m_iModes) << plate << ", " << where;
        }
        // The casts give both entries the same type, which the braced list needs.
        for (int32_t iScroll : {int32_t(DS::SCROLL_UP), int32_t(DS::SCROLL_DOWN)})
            EXPECT_EQ(Enabled(iScroll), 0) << where;
        EXPECT_FALSE(Visible("DISPLAY\\DD_ARROWDOWN_OPT01_ANIMS")) << where;
        EXPECT_FALSE(Visible("DISPLAY\\DD_ARROWUP_OPT01_ANIMS")) << where;
    }
}

// A click beside an open list, or back, closes it with nothing chosen; only a
// second back leaves the screen, and, nothing having changed, asks nothing.
TEST_F(DisplayScreenTest, AClickBesideAnOpenListOrBackClosesItUnchanged)
{
    m_Windows.SetModes(3);
    OpenDisplay();
    // Kept to compare at the end, after both lists have been opened and closed in two ways.
    const int32_t iResolution = Display().m_iSelectedResolution;
    const int32_t iQuality = Display().m_iGraphicsQuality;
    for (int32_t iHead : {int32_t(DS::RESOLUTION_LIST), int32_t(DS::QUALITY_LIST)})
    {
        Click(iHead);
        ASSERT_GE(Display().m_iDropDown, 0) << iHead;
        ClickAt(1200.0f, 680.0f);
        EXPECT_EQ(Display().m_iDropDown, -1) << iHead;
        EXPECT_EQ(Enabled(iHead), 1) << iHead;
        Click(iHead);
        ASSERT_GE(Display().m_iDropDown, 0) << iHead;
        // Only the list closes; the screen has to stay active, or the next pass could not click
        // its second head.
        PressBack();
        EXPECT_EQ(Display().m_iDropDown, -1) << iHead;
        EXPECT_EQ(Display().m_iState, State::STATE_ACTIVE) << iHead;
    }
    EXPECT_EQ(Display().m_iSelectedResolution, iResolution);
    EXPECT_EQ(Display().m_iGraphicsQuality, iQuality);
    // Opening a list does not count as a change, so leaving asks for no restart.
    EXPECT_EQ(Display().m_bChangesMade, 0);
    PressBack();
    EXPECT_EQ(Display().m_iNextScreen, OV_MENU_OPTIONS);
    EXPECT_FALSE(Overlay().IsPopupOpen()) << "nothing changed, no restart asked for";
}

// Ten modes in four lines leave 10 - 4 = 6 as the last first line: the list then shows modes 6 to
// 9 and scroll-down goes off. Six clicks on scroll-up lead back to mode 0.
TEST_F(DisplayScreenTest, TenModesScrollToTheEndAndBackAndTheScrollControlsWinOverTheLines)
{
    m_Windows.SetModes(10);
    OpenDisplay();
    Click(DS::RESOLUTION_LIST);
    EXPECT_EQ(Enabled(DS::SCROLL_UP), 0);
    EXPECT_EQ(Enabled(DS::SCROLL_DOWN), 1);
    // Scroll-down lies over the fourth line; it wins there.
    for (int i = 0; i < 6; ++i)
        Click(DS::SCROLL_DOWN);
    EXPECT_EQ(Display().m_iFirstVisible, 6);
    EXPECT_EQ(Display().m_iDropDown, 0) << "scrolling keeps the list open";
    EXPECT_EQ(Enabled(DS::SCROLL_DOWN), 0);
    // The arrow pictures are named the other way round from the controls: DD_ARROWUP goes with
    // scroll-down, and DD_ARROWDOWN, shown here, goes with scroll-up.
    EXPECT_FALSE(Visible("DISPLAY\\DD_ARROWUP_OPT01_ANIMS"));
    EXPECT_EQ(Shown("DISPLAY\\DD_STRING01L_OPT01"), ModeLabel(6));
    EXPECT_EQ(Shown("DISPLAY\\DD_STRING04L_OPT01"), ModeLabel(9));
    EXPECT_TRUE(Visible("DISPLAY\\DD_ARROWDOWN_OPT01_ANIMS"));

    // Where scroll-up overlaps the first line, it is the one hovered.
    g_bPointerMode = 1;
    // The reference is used again after scrolling back, to hover the same spot once scroll-up is
    // off.
    const UI_Button& rUp = *dynamic_cast<UI_Button*>(Display().m_ppControls[DS::SCROLL_UP]);
    MoveToLayout(rUp.m_fPosX, rUp.m_fPosY);
    Frame(2);
    // The spot belongs to the first line as well, but scroll-up is taken while it is enabled.
    EXPECT_EQ(Display().m_iSelection, DS::SCROLL_UP);
    for (int i = 0; i < 6; ++i)
        Click(DS::SCROLL_UP);
    EXPECT_EQ(Display().m_iFirstVisible, 0);
    EXPECT_EQ(Enabled(DS::SCROLL_UP), 0);
    EXPECT_FALSE(Visible("DISPLAY\\DD_ARROWDOWN_OPT01_ANIMS"));
    EXPECT_EQ(Shown("DISPLAY\\DD_STRING01L_OPT01"), ModeLabel(0));
    MoveToLayout(rUp.m_fPosX, rUp.m_fPosY);
    Frame(2);
    EXPECT_EQ(Display().m_iSelection, DS::RESOLUTION_LINE) << "without scroll-up the line is hovered";
    // A hovered line moves the list's highlight to it.
    const UI_Button& rSecond = *dynamic_cast<UI_Button*>(Display().m_ppControls[DS::RESOLUTION_LINE + 1]);
    MoveToLayout(rSecond.m_fPosX, rSecond.m_fPosY);
    Frame(2);
    EXPECT_EQ(Display().m_iSelection, DS::RESOLUTION_LINE + 1);
    EXPECT_TRUE(Visible("DISPLAY\\DDHILITE01_POS"));
    // The frame counts the visible lines from one, so the second line gives 2.
    EXPECT_EQ(FrameOf("DISPLAY\\DDHILITE01_POS"), 2u) << "OPT02";
}

// An open list hangs below its head, which keeps showing its value in view,
// and each line is taken anywhere on the plate it is drawn on: a list laid
// over its head read, with one line, as the head lit up. The size list's
// panel hides the quality's row whole, never half its value.
TEST_F(DisplayScreenTest, AnOpenListHangsBelowItsHeadAndEachLineIsTakenOnItsPlate)
{
    const OvUiScreenDesc desc = OvMakeDisplayScreenDesc();
    // Finds elements in the layout as written; the clicks further down then test the live controls
    // against these drawn places.
    auto Element = [&](const std::string& path) { return ElementOf(desc, path); };
    struct Case
    {
        const char* m_pcNumber;
        int32_t m_iHead;
        const char* m_pcHeadText;
    };
    const Case aCases[] = {{"01", DS::RESOLUTION_LIST, "DISPLAY\\DD_STRING_OPT01"},
                           {"04", DS::QUALITY_LIST, "DISPLAY\\DD_STRING_OPT04"}};
    const OvUiScreenElement sizePanel = Element("DISPLAY\\DD_LIST_OPT01");
    const OvUiScreenElement sizeFace = Element("DISPLAY\\DD_FACE_OPT01");
    const OvUiScreenElement qualityFace = Element("DISPLAY\\DD_FACE_OPT04");
    EXPECT_GE(sizePanel.m_fY, sizeFace.m_fY + sizeFace.m_fHeight - 0.01f) << "the panel hangs below the head";
    // The bottom edges are compared because a panel ending halfway down the row would cut the
    // quality's value in two.
    EXPECT_GE(sizePanel.m_fY + sizePanel.m_fHeight, qualityFace.m_fY + qualityFace.m_fHeight)
        << "the panel covers the quality's row whole";
    m_Windows.SetModes(4);
    m_Windows.m_iOpenGLMajorVersion = 2;
    // Every point is tried in a second window size with another shape, so the mapping from window
    // to layout is tested along with the hit areas.
    for (const auto& [iWidth, iHeight] : {std::pair{1280, 720}, std::pair{800, 600}})
    {
        UseWindow(iWidth, iHeight);
        OpenDisplay();
        for (const Case& c : aCases)
        {
            const OvUiScreenElement face = Element(std::string("DISPLAY\\DD_FACE_OPT") + c.m_pcNumber);
            const OvUiScreenElement headText = Element(c.m_pcHeadText);
            EXPECT_GE(headText.m_fY, face.m_fY) << c.m_pcHeadText;
            EXPECT_LT(headText.m_fY, face.m_fY + face.m_fHeight) << c.m_pcHeadText;
            for (int32_t k = 0; k < 4; ++k)
            {
                const std::string number = std::to_string(k + 1) + "L_OPT" + c.m_pcNumber;
                const OvUiScreenElement plate = Element("DISPLAY\\DD_LIST0" + number);
                const OvUiScreenElement text = Element("DISPLAY\\DD_STRING0" + number);
                const float fTop = plate.m_fY, fBottom = plate.m_fY + plate.m_fHeight;
                EXPECT_GE(fTop, face.m_fY + face.m_fHeight - 0.01f) << "below the head, line " << number;
                // The upper edge belongs to the plate and the lower one does not, so a text
                // starting exactly on the lower edge counts as the next line's.
                EXPECT_TRUE(fTop <= text.m_fY && text.m_fY < fBottom) << "the text on its plate, line " << number;
                // Near the plate's top left, its middle and its bottom right.
                const float afAt[3][2] = {{plate.m_fX + 4.0f, fTop + 2.0f},
                                          {plate.m_fX + 0.5f * plate.m_fWidth, 0.5f * (fTop + fBottom)},
                                          {plate.m_fX + plate.m_fWidth - 4.0f, fBottom - 2.0f}};
                for (const auto& at : afAt)
                {
                    const std::string where = "line " + number + " at " + std::to_string(at[0]) + ", " +
                                              std::to_string(at[1]) + " in " + std::to_string(iWidth) + " x " +
                                              std::to_string(iHeight);
                    // The list has to be opened for every point, because the tap before it closed
                    // it.
                    Click(c.m_iHead);
                    ASSERT_EQ(Display().m_iDropDown, c.m_iHead == DS::RESOLUTION_LIST ? 0 : 1) << where;
                    EXPECT_TRUE(Visible(("DISPLAY\\DD_LIST0" + number).c_str())) << where;
                    EXPECT_TRUE(Visible(c.m_pcHeadText)) << "the head keeps its value in view, " << where;
                    TapAt(at[0], at[1]);
                    EXPECT_EQ(Display().m_iDropDown, -1) << "taken and closed, " << where;
                    // The line index is the value itself: line k of the size list is mode k, as
                    // nothing is scrolled, and line k of the quality list is quality k.
                    EXPECT_EQ(c.m_iHead == DS::RESOLUTION_LIST ? Display().m_iSelectedResolution
                                                               : Display().m_iGraphicsQuality,
                              k)
                        << where;
                    // The pointer left, the closed list's lines draw no highlight
                    // over the rows below the head.
                    MoveToLayout(10.0f, 10.0f);
                    // The pointer was still over the place of the line just taken, so it is moved
                    // away first and the screen gets two frames to react.
                    Frame(2);
                    EXPECT_FALSE(Visible((std::string("DISPLAY\\DDHILITE") + c.m_pcNumber + "_POS").c_str())) << where;
                }
            }
        }
    }
}

TEST_F(DisplayScreenTest, ChoosingALineWritesTheSizeAtOnceAndClosesTheList)
{
    m_Windows.SetModes(3);
    m_Windows.m_iCurrentDisplayMode = 0;
    OpenDisplay();
    Click(DS::RESOLUTION_LIST);
    Click(DS::RESOLUTION_LINE + 2);
    // Already in the settings file, without the screen being left: mode 2 is 640 + 2 * 160 = 960
    // wide and 480 + 2 * 90 = 660 high.
    EXPECT_EQ(Setting("m_uiWidth"), "960");
    EXPECT_EQ(Setting("m_uiHeight"), "660");
    EXPECT_EQ(App().m_iWidth, 960);
    EXPECT_EQ(Shown("DISPLAY\\DD_STRING_OPT01"), ModeLabel(2));
    EXPECT_EQ(Display().m_iDropDown, -1);
    EXPECT_EQ(FrameOf("DISPLAY\\DROPDOWN_OPT01"), 31u) << "OFF";
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(Enabled(DS::RESOLUTION_LINE + k), 0) << k;
    EXPECT_EQ(Enabled(DS::RESOLUTION_LIST), 1);
    EXPECT_EQ(Enabled(DS::QUALITY_LIST), 1);
    // The running display keeps its mode: reopened, the screen shows it again.
    OpenDisplay();
    // The choice is for the next start. The window manager still runs mode 0, and that is what the
    // screen reads when it opens.
    EXPECT_EQ(Shown("DISPLAY\\DD_STRING_OPT01"), ModeLabel(0));
}

// A restart is asked for only when the size or the quality left differs from
// the one shown at the opening: a list opened and closed, or a value chosen
// again as it stood, changes nothing the next start would show.
TEST_F(DisplayScreenTest, LeavingAfterAChangeByTheEntryOrTheKeyShowsTheRestartNotice)
{
    struct Case
    {
        const char* m_pcWhat;
        std::vector<int32_t> m_Clicks;
        bool m_bBackKey;
        // Whether the restart notice is expected. It follows the values left at the end, not the
        // number of clicks: a size chosen and then put back expects none.
        bool m_bNotice;
        // The quality saved on an earlier visit, for the next start.
        int32_t m_iSaved = 2;
    };
    const Case aCases[] = {
        {"a resolution chosen", {DS::RESOLUTION_LIST, DS::RESOLUTION_LINE + 1}, false, true},
        {"a quality chosen", {DS::QUALITY_LIST, DS::QUALITY_LINE + 3}, false, true},
        {"defaults", {DS::DEFAULTS}, false, true},
        {"the quality list opened", {DS::QUALITY_LIST}, false, false},
        {"the resolution list opened", {DS::RESOLUTION_LIST}, false, false},
        {"the running resolution chosen again", {DS::RESOLUTION_LIST, DS::RESOLUTION_LINE}, false, false},
        {"the quality chosen as it was", {DS::QUALITY_LIST, DS::QUALITY_LINE + 2}, false, false},
        {"a resolution chosen and put back",
         {DS::RESOLUTION_LIST, DS::RESOLUTION_LINE + 1, DS::RESOLUTION_LIST, DS::RESOLUTION_LINE}, false, false},
        {"nothing", {}, false, false},
        {"a resolution chosen, back key", {DS::RESOLUTION_LIST, DS::RESOLUTION_LINE + 1}, true, true},
        {"the quality list opened, back key", {DS::QUALITY_LIST}, true, false},
        {"nothing, back key", {}, true, false},
        // The bars change the picture at once: there is nothing for a restart to do.
        {"brightness and contrast moved", {DS::BAR2_LEFT + 6, DS::BAR3_LEFT + 1}, false, false},
        // LOW chosen on an earlier visit: the running HIGH chosen back needs no
        // restart, LOW chosen again still does.
        {"the running quality chosen back", {DS::QUALITY_LIST, DS::QUALITY_LINE + 2}, false, false, 0},
        {"the saved quality chosen again", {DS::QUALITY_LIST, DS::QUALITY_LINE + 0}, false, true, 0},
    };
    for (const Case& c : aCases)
    {
        // The running size is the first mode, the running quality HIGH (2).
        m_Windows.m_iCurrentDisplayMode = 0;
        // The running quality and the one saved for the next start are set apart. With 0 saved and
        // 2 running, choosing 2 brings the two together and needs no restart, while choosing 0
        // again keeps them different.
        m_Windows.m_Graphics.m_uiGraphicsQuality = 2;
        m_Windows.SetPendingGraphicsQuality(c.m_iSaved);
        // Opened after all three values are set, because the screen compares against what it finds
        // at this moment.
        OpenDisplay();
        for (int32_t iControl : c.m_Clicks)
            Click(iControl);
        if (c.m_bBackKey)
        {
            // The first back closes a list left open; the next leaves.
            if (Display().m_iDropDown >= 0)
                PressBack();
            PressBack();
        }
        else
            Click(DS::BACK);
        EXPECT_EQ(Display().m_iNextScreen, OV_MENU_OPTIONS) << c.m_pcWhat;
        // The same wait serves both answers: a popup within 10 frames where one is expected, and
        // none in that time where it is not.
        EXPECT_EQ(UntilPopup(10), c.m_bNotice) << c.m_pcWhat;
        if (c.m_bNotice)
        {
            EXPECT_EQ(TextOf("POPUP\\HEADER_GENERIC"), "ATTENTION");
            EXPECT_EQ(TextOf("POPUP\\STRING_GENERIC"), "Restart the game for the changes to take effect.");
            ASSERT_TRUE(AnswerPopup(1)) << c.m_pcWhat;
        }
        // With or without the notice the way ends at the hub, which also readies the next case.
        EXPECT_TRUE(UntilActive(Hub(), "OPTIONS\\SCREENTITLE", false)) << c.m_pcWhat;
    }
}

// The limit depends on the OpenGL version. With version 1, VERY HIGH (3) becomes MEDIUM (1) and
// the defaults give LOW (0); with version 2 the choice of 3 stands and the defaults give MEDIUM.
// LOW is kept in both.
TEST_F(DisplayScreenTest, TheQualityIsClampedToWhatOpenGLDrawsAndSavedAsShown)
{
    struct Case
    {
        int32_t m_iOpenGL, m_iControl, m_iStored;
        const char* m_pcShown;
    };
    const Case aCases[] = {
        {1, DS::QUALITY_LINE + 3, 1, "MEDIUM"}, {2, DS::QUALITY_LINE + 3, 3, "VERY HIGH"},
        {2, DS::QUALITY_LINE + 0, 0, "LOW"},    {1, DS::QUALITY_LINE + 0, 0, "LOW"},
        {2, DS::DEFAULTS, 1, "MEDIUM"},         {1, DS::DEFAULTS, 0, "LOW"},
    };
    for (const Case& c : aCases)
    {
        const std::string where = "OpenGL " + std::to_string(c.m_iOpenGL) + ", control " + std::to_string(c.m_iControl);
        m_Windows.m_iOpenGLMajorVersion = c.m_iOpenGL;
        // Written straight to the field, so HIGH is in force even with OpenGL 1. It is shown as it
        // stands at opening; the limit is applied once something is chosen.
        m_Windows.m_Graphics.m_uiPendingGraphicsQuality = 2;
        OpenDisplay();
        EXPECT_EQ(TextOf("DISPLAY\\DD_STRING_OPT04"), "HIGH") << "read at opening, " << where;
        // The defaults are a control of their own outside the lists, so no list is opened for
        // them.
        if (c.m_iControl != DS::DEFAULTS)
        {
            Click(DS::QUALITY_LIST);
            EXPECT_EQ(Display().m_iDropDown, 1) << where;
            EXPECT_FALSE(Visible("DISPLAY\\DD_ARROWUP_OPT04_ANIMS")) << where;
            EXPECT_EQ(Enabled(DS::QUALITY_LIST), 0) << where;
        }
        Click(c.m_iControl);
        // The limited value has to be the same in the window manager, on the screen and in the
        // file, so the player never reads a quality other than the one saved.
        EXPECT_EQ(m_Windows.GetPendingGraphicsQuality(), c.m_iStored) << where;
        EXPECT_EQ(Display().m_iGraphicsQuality, c.m_iStored) << where;
        EXPECT_EQ(Setting("m_uiGraphicsQuality"), std::to_string(c.m_iStored)) << where;
        EXPECT_EQ(TextOf("DISPLAY\\DD_STRING_OPT04"), c.m_pcShown) << where;
        EXPECT_EQ(Display().m_iDropDown, -1) << where;
        EXPECT_EQ(Enabled(DS::QUALITY_LIST), 1) << where;
        EXPECT_TRUE(Visible("DISPLAY\\DD_ARROWUP_OPT04_ANIMS")) << "the closed list's arrows, " << where;
        EXPECT_TRUE(Visible("DISPLAY\\DD_ARROWDOWN_OPT04_ANIMS")) << where;
    }
}

// Both bars have levels from 0 to 5. From 3, three clicks on the right arrow give 5: the third
// finds the arrow off and does nothing. From 3, three clicks on the left arrow reach 0, and step n
// sets level n directly.
TEST_F(DisplayScreenTest, BrightnessAndContrastShowTheirLevelWhichTheirArrowsAndStepsMove)
{
    struct Case
    {
        int32_t m_iBar;
        int32_t m_iStart;
        std::vector<int32_t> m_Clicks;   // slots: 0 left arrow, 1..5 steps, 6 right arrow
        int32_t m_iLevel;
    };
    const Case aCases[] = {
        {0, OV_DISPLAY_BAR_START, {}, OV_DISPLAY_BAR_START},
        {1, OV_DISPLAY_BAR_START, {}, OV_DISPLAY_BAR_START},
        {0, 3, {6}, 4},
        {0, 3, {6, 6, 6}, 5},
        {0, 3, {0, 0, 0}, 0},
        {0, 1, {0}, 0},
        {1, 3, {1}, 1},
        {1, 0, {5}, 5},
        {1, 5, {0}, 4},
    };
    for (const Case& c : aCases)
    {
        // The screen reads both levels from the window manager at opening.
        m_Windows.SetPictureLevels(c.m_iBar == 0 ? c.m_iStart : 3, c.m_iBar == 1 ? c.m_iStart : 3);
        OpenDisplay();
        // Bar 0 is the brightness and begins at BAR2_LEFT, bar 1 is the contrast and begins at
        // BAR3_LEFT. The elements carry the same 2 and 3 in their names, hence the + 2 below.
        const int32_t iFirst = c.m_iBar == 0 ? DS::BAR2_LEFT : DS::BAR3_LEFT;
        for (int32_t iSlot : c.m_Clicks)
            Click(iFirst + iSlot);
        const std::string bar = std::to_string(c.m_iBar + 2);
        const std::string where = "bar " + bar + " from " + std::to_string(c.m_iStart) + ", " +
                                  std::to_string(c.m_Clicks.size()) + " clicks";
        EXPECT_EQ(Display().m_aiBars[c.m_iBar], c.m_iLevel) << where;
        // The picture follows: the window manager draws the level from the next frame.
        const OvPictureLevels& rLevels = m_Windows.GetPictureLevels();
        EXPECT_EQ(c.m_iBar == 0 ? rLevels.m_iBrightness : rLevels.m_iContrast, c.m_iLevel) << where;
        // The other bar was started at 3 and has to stay there, so a click that reached the wrong
        // bar is caught.
        EXPECT_EQ(c.m_iBar == 0 ? rLevels.m_iContrast : rLevels.m_iBrightness, 3) << "the other bar, " << where;
        EXPECT_EQ(FrameOf(("DISPLAY\\SETTINGSBAR_OPT0" + bar + "_LIGHTSON").c_str()), uint32_t(c.m_iLevel)) << where;
        const bool bLeft = c.m_iLevel > 0, bRight = c.m_iLevel < 5;
        EXPECT_EQ(Visible(("DISPLAY\\SBAR_ARROWL_OPT0" + bar + "_ANIMS").c_str()), bLeft) << where;
        EXPECT_EQ(Enabled(iFirst), bLeft ? 1 : 0) << where;
        EXPECT_EQ(Visible(("DISPLAY\\SBAR_ARROWR_OPT0" + bar + "_ANIMS").c_str()), bRight) << where;
        EXPECT_EQ(Enabled(iFirst + 6), bRight ? 1 : 0) << where;
        Click(DS::BACK);
        // The hub is reached without any popup being answered, since picture levels need no
        // restart.
        ASSERT_TRUE(UntilActive(Hub(), "OPTIONS\\SCREENTITLE", false)) << where;
    }
    // The level stays for the next visit.
    m_Windows.SetPictureLevels(2, 3);
    OpenDisplay();
    // The right arrow takes the brightness from 2 to 3, and the second opening has to read that 3
    // back.
    Click(DS::BAR2_LEFT + 6);
    Click(DS::BACK);
    ASSERT_TRUE(UntilActive(Hub(), "OPTIONS\\SCREENTITLE", false));
    OpenDisplay();
    EXPECT_EQ(FrameOf("DISPLAY\\SETTINGSBAR_OPT02_LIGHTSON"), 3u);
}

// Both lists show their value but are no controls: clicks on their places select nothing and no
// choice sound is played.
TEST_F(DisplayScreenTest, TheHeldListsShowOffAndCannotBeOperated)
{
    OpenDisplay();
    EXPECT_EQ(TextOf("DISPLAY\\DD_STRING_OPT05"), "OFF");
    EXPECT_EQ(TextOf("DISPLAY\\DD_STRING_OPT06"), "OFF");
    // Over the right-hand lists the pointer finds nothing.
    g_bPointerMode = 1;
    for (float fY : {248.0f, 284.0f})
    {
        ClickAt(960.0f, fY);
        EXPECT_EQ(Display().m_iSelection, -1) << fY;
    }
    EXPECT_EQ(m_Neighbours.Count("PlayScreenSound(8)"), 0);
}

// Goes the player's way through the main menu and the hub, answers the restart notice, and then
// lets the application load its settings as a new start would. Mode 1 has to come back as 800 x
// 570.
TEST_F(DisplayScreenTest, AResolutionChosenThroughTheHubIsInTheSettingsForTheNextStart)
{
    m_Windows.SetModes(3);
    OpenScreen(OV_MENU_MAIN);
    ASSERT_TRUE(UntilReady(Main()));
    ClickAt(237.7f, 402.8f);   // options
    ASSERT_TRUE(UntilActive(Hub(), "OPTIONS\\SCREENTITLE"));
    ClickAt(kHub[1][0], kHub[1][1]);   // display
    ASSERT_TRUE(UntilActive(Display(), "DISPLAY\\SCREENTITLE"));
    Click(DS::RESOLUTION_LIST);
    Click(DS::RESOLUTION_LINE + 1);
    Click(DS::BACK);
    ASSERT_TRUE(UntilPopup());
    ASSERT_TRUE(AnswerPopup(1));
    ASSERT_TRUE(UntilActive(Hub(), "OPTIONS\\SCREENTITLE"));
    ClickAt(kHub[4][0], kHub[4][1]);
    ASSERT_TRUE(UntilReady(Main()));

    // The next start reads what the screen wrote (the graphics left alone).
    EXPECT_EQ(Setting("m_uiGraphicsQuality"), std::to_string(m_Windows.GetPendingGraphicsQuality()));
    // The window manager is taken away and both sizes are set to 0, so that 800 and 570 can only
    // come from the file.
    App().m_apCachedManagers[OvCached_Window] = nullptr;
    App().m_iWidth = 0;
    App().m_iHeight = 0;
    App().LoadSettings();
    EXPECT_EQ(App().m_iWidth, 800);
    EXPECT_EQ(App().m_iHeight, 570);
}

// Here the points come from the drawn layout, not from the controls: the middle of the box opens
// the list and the middle of the second line's words chooses it. A line drawn in one place but
// pressed in another fails, in either window size.
TEST_F(DisplayScreenTest, EachDropDownOpensAtItsBoxAndTakesItsSecondLineWhereTheLineIsDrawn)
{
    struct Case
    {
        int32_t m_iScreen;
        const char* m_pcTitle;
        OvUiScreenDesc (*m_pfDesc)();
        const char* m_pcFace;    // the box clicked to open the list
        const char* m_pcGroup;   // the list's group: "ON" open, "OFF" closed
        const char* m_pcLine;    // the second line, clicked
        const char* m_pcShown;   // the choice the box shows
        const char* m_pcHilite;  // the hovered line's flash; its placed strip is <name>_POS
    };
    const Case aCases[] = {
        {OV_MENU_CONTROLS, "CONTROLS\\SCREENTITLE", OvMakeControlsScreenDesc, "CONTROLS\\DD_FACE_OPT01",
         "CONTROLS\\DROPDOWN_OPT01", "CONTROLS\\DD_STRING02L_OPT01", "CONTROLS\\DD_STRING_OPT01",
         "CONTROLS\\DDHILITE01"},
        {OV_MENU_CONTROLS, "CONTROLS\\SCREENTITLE", OvMakeControlsScreenDesc, "CONTROLS\\DD_FACE_OPT02",
         "CONTROLS\\DROPDOWN_OPT02", "CONTROLS\\DD_STRING02L_OPT02", "CONTROLS\\DD_STRING_OPT02",
         "CONTROLS\\DDHILITE02"},
        {OV_MENU_CONTROLS, "CONTROLS\\SCREENTITLE", OvMakeControlsScreenDesc, "CONTROLS\\DD_FACE_OPT03",
         "CONTROLS\\DROPDOWN_OPT04", "CONTROLS\\DD_STRING02L_OPT03", "CONTROLS\\DD_STRING_OPT04",
         "CONTROLS\\DDHILITE04"},
        {OV_MENU_AUDIO, "AUDIO\\SCREENTITLE", OvMakeAudioScreenDesc, "AUDIO\\DD_FACE_OPT04", "AUDIO\\DROPDOWN_OPT04",
         "AUDIO\\DD_STRING02L_OPT04", "AUDIO\\DD_STRING_OPT04", "AUDIO\\DDHILITE04"},
        {OV_MENU_DISPLAY, "DISPLAY\\SCREENTITLE", OvMakeDisplayScreenDesc, "DISPLAY\\DD_FACE_OPT01",
         "DISPLAY\\DROPDOWN_OPT01", "DISPLAY\\DD_STRING02L_OPT01", "DISPLAY\\DD_STRING_OPT01",
         "DISPLAY\\DDHILITE01"},
        {OV_MENU_DISPLAY, "DISPLAY\\SCREENTITLE", OvMakeDisplayScreenDesc, "DISPLAY\\DD_FACE_OPT04",
         "DISPLAY\\DROPDOWN_OPT04", "DISPLAY\\DD_STRING02L_OPT04", "DISPLAY\\DD_STRING_OPT04",
         "DISPLAY\\DDHILITE04"},
    };
    // Whether a highlight draws on the point: shown, and its rectangle (where its label placed
    // it; its size a share of the scene's) holds the point. One of no size draws nowhere.
    auto DrawsOn = [](const std::string& path, float fX, float fY) {
        CObjectEntry* p = Find(path.c_str());
        // A highlight that is missing, hidden or outside any scene draws nothing.
        if (!p || !p->m_bVisible || !p->m_pScene)
            return false;
        float fLeft = 0.0f, fTop = 0.0f;
        p->GetPosition(fLeft, fTop);
        // Width and height are shares of the scene, so they are multiplied by its size before
        // being added to the position: a width of 0.25 in a scene 1280 wide covers 320.
        return fLeft <= fX && fX <= fLeft + p->GetWidth() * p->m_pScene->m_fSceneWidth && fTop <= fY &&
               fY <= fTop + p->GetHeight() * p->m_pScene->m_fSceneHeight;
    };
    // The weaker condition, for the flash itself: it may be missing, hidden or without size, but
    // if it draws at all it has to cover the point.
    auto DrawsNowhereElse = [&](const std::string& path, float fX, float fY) {
        CObjectEntry* p = Find(path.c_str());
        return !p || !p->m_bVisible || p->GetWidth() * p->GetHeight() == 0.0f || DrawsOn(path, fX, fY);
    };
    for (const auto& [iWidth, iHeight] : {std::pair{1280, 720}, std::pair{800, 600}})
    {
        UseWindow(iWidth, iHeight);
        // Every list starts on its first line, so its second is a change.
        m_pGame->m_bInvertMouseY = m_pGame->m_bInvertMouseX = 1;
        // These are reset for each window size, because the pass before left every option on its
        // second line.
        m_pOverlay->m_bTutorialsOn = 1;
        m_Narrative.m_iMode = 1;
        m_Windows.m_iCurrentDisplayMode = 0;
        m_Windows.m_iOpenGLMajorVersion = 2;
        // LOW is the first line and MEDIUM the second, which is why 1 is expected once the lists
        // have been used.
        m_Windows.m_Graphics.m_uiPendingGraphicsQuality = 0;
        for (const Case& c : aCases)
        {
            const std::string where = std::string(c.m_pcLine) + " at " + std::to_string(iWidth) + " x " +
                                      std::to_string(iHeight);
            OvAdventureGame_MenuBase& rScreen = *m_pMenus->GetScreen(c.m_iScreen);
            OpenScreen(c.m_iScreen);
            ASSERT_TRUE(UntilActive(rScreen, c.m_pcTitle)) << where;
            const OvUiScreenDesc desc = c.m_pfDesc();
            float fX = 0.0f, fY = 0.0f;
            // The point is worked out from the layout's description. It fails the test here when
            // the element has no drawn place to click.
            ASSERT_TRUE(DrawnMiddle(desc, c.m_pcFace, &fX, &fY)) << where;
            TapAt(fX, fY);
            EXPECT_EQ(FrameOf(c.m_pcGroup), 32u) << "open, " << where;
            const std::string before = Shown(c.m_pcShown);
            // The second line's words are read while the list is open and compared with the box
            // after the tap, so the test needs no fixed text for each list.
            const std::string picked = Shown(c.m_pcLine);
            EXPECT_NE(picked, before) << where;
            ASSERT_TRUE(DrawnMiddle(desc, c.m_pcLine, &fX, &fY)) << where;
            // Hovered, the line is highlighted where it is drawn.
            MoveToLayout(fX, fY);
            // Gives the hovered line time to place its highlight before its position is read.
            Frame(12);
            EXPECT_TRUE(DrawsOn(std::string(c.m_pcHilite) + "_POS", fX, fY)) << where;
            EXPECT_TRUE(DrawsNowhereElse(c.m_pcHilite, fX, fY)) << where;
            TapAt(fX, fY);
            EXPECT_EQ(FrameOf(c.m_pcGroup), 31u) << "closed, " << where;
            EXPECT_EQ(Shown(c.m_pcShown), picked) << where;
        }
        // The options behind the lists took the choices.
        const std::string size = std::to_string(iWidth) + " x " + std::to_string(iHeight);
        EXPECT_EQ(m_pGame->m_bInvertMouseY, 0u) << size;
        EXPECT_EQ(m_pGame->m_bInvertMouseX, 0u) << size;
        EXPECT_EQ(m_pOverlay->m_bTutorialsOn, 0u) << size;
        EXPECT_EQ(m_Narrative.m_iMode, 0) << size;
        // The second mode is 800 wide. The check comes after all the lists, so a later choice on
        // another screen must not have undone it.
        EXPECT_EQ(App().m_iWidth, 800) << size;
        EXPECT_EQ(m_Windows.GetPendingGraphicsQuality(), 1) << size;
    }
}

// Each option screen's hovered control: its highlight stands at the control's
// label (an entry's status lamp with it), flashes in and then keeps looping,
// and the highlight is hidden once the screen has been left by the back key.
TEST_F(DisplayScreenTest, TheHoveredControlsHighlightStandsAtItsLabelLoopsAndHidesAsTheScreenIsLeft)
{
    struct Case
    {
        int32_t m_iScreen;
        const char* m_pcTitle;
        int32_t m_iControl;
        const char* m_pcPos;       // the placed strip
        uint32_t m_uiPosFrame;     // the label's frame there
        // Null for the drop-down heads, which have no status lamp; the check is then left out.
        const char* m_pcStatus;    // entries only
        uint32_t m_uiStatusFrame;
        const char* m_pcFlash;     // "LOOP_START"/"HILITELOOP_START" at 11, the end at 41
        const char* m_pcHidden;    // hidden after the back key
    };
    const Case aCases[] = {
        {OV_MENU_AUDIO, "AUDIO\\SCREENTITLE", AS::BACK, "AUDIO\\HILITE_POS", 5, "AUDIO\\HILITE_STATUS", 1,
         "AUDIO\\HILITE", "AUDIO\\HILITE"},
        {OV_MENU_AUDIO, "AUDIO\\SCREENTITLE", AS::DROPDOWN, "AUDIO\\DROPBOX_HILITE_POS", 0, nullptr, 0,
         "AUDIO\\DROPBOX_HILITE", "AUDIO\\HILITE"},
        {OV_MENU_CONTROLS, "CONTROLS\\SCREENTITLE", CS::BACK, "CONTROLS\\HILITE_POS", 5, "CONTROLS\\HILITE_STATUS", 1,
         "CONTROLS\\HILITE", "CONTROLS\\HILITE"},
        {OV_MENU_CONTROLS, "CONTROLS\\SCREENTITLE", CS::TUTORIALS_LIST, "CONTROLS\\DROPBOX_HILITE_POS", 2, nullptr, 0,
         "CONTROLS\\DROPBOX_HILITE", "CONTROLS\\HILITE"},
        {OV_MENU_DISPLAY, "DISPLAY\\SCREENTITLE", DS::DEFAULTS, "DISPLAY\\HILITE_POS", 7, "DISPLAY\\HILITE_STATUS", 1,
         "DISPLAY\\HILITE", "DISPLAY\\HILITE"},
        {OV_MENU_DISPLAY, "DISPLAY\\SCREENTITLE", DS::BACK, "DISPLAY\\HILITE_POS", 8, "DISPLAY\\HILITE_STATUS", 2,
         "DISPLAY\\HILITE", "DISPLAY\\HILITE"},
        {OV_MENU_DISPLAY, "DISPLAY\\SCREENTITLE", DS::QUALITY_LIST, "DISPLAY\\DROPBOX_HILITE_POS", 1, nullptr, 0,
         "DISPLAY\\DROPBOX_HILITE", "DISPLAY\\DROPBOX_HILITE_POS"},
    };
    for (const Case& c : aCases)
    {
        const std::string where = std::string(c.m_pcPos) + " of control " + std::to_string(c.m_iControl);
        OvAdventureGame_MenuBase& rScreen = *m_pMenus->GetScreen(c.m_iScreen);
        OpenScreen(c.m_iScreen);
        ASSERT_TRUE(UntilActive(rScreen, c.m_pcTitle)) << where;
        g_bPointerMode = 1;
        // Sounds add up over the cases, so only the difference made by this hover is compared.
        const int iHovers = m_Neighbours.Count("PlayScreenSound(6)");
        const UI_Button& rControl = *dynamic_cast<UI_Button*>(rScreen.m_ppControls[c.m_iControl]);
        MoveToLayout(rControl.m_fPosX, rControl.m_fPosY);
        Frame(2);
        ASSERT_EQ(rScreen.m_iSelection, c.m_iControl) << where;
        EXPECT_EQ(m_Neighbours.Count("PlayScreenSound(6)") - iHovers, 1) << where;
        EXPECT_TRUE(Visible(c.m_pcPos)) << where;
        EXPECT_EQ(FrameOf(c.m_pcPos), c.m_uiPosFrame) << where;
        if (c.m_pcStatus)
        {
            EXPECT_EQ(FrameOf(c.m_pcStatus), c.m_uiStatusFrame) << where;
        }
        // Waits for the frame where the loop begins, 11, for at most 120 frames. The checks after
        // it then hold the flash between 11 and 41.
        for (int i = 0; i < 120 && FrameOf(c.m_pcFlash) < 11u; ++i)
            Frame();
        EXPECT_GE(FrameOf(c.m_pcFlash), 11u) << "the flash went on into its loop, " << where;
        EXPECT_LE(FrameOf(c.m_pcFlash), 41u) << where;
        PressBack();
        EXPECT_EQ(rScreen.m_iNextScreen, OV_MENU_OPTIONS) << where;
        // Checked right after the single frame of the back press, before the hub is waited for, so
        // the highlight has to go as the leaving starts.
        EXPECT_FALSE(Visible(c.m_pcHidden)) << where;
        ASSERT_TRUE(UntilActive(Hub(), "OPTIONS\\SCREENTITLE", false)) << where;
    }
}
