// The options hub and the audio options over their written packages, run by
// the menu manager frame by frame with a real pointer, an audio manager for the
// user volumes and a narrative manager double for the subtitle mode.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "OvMenuScreenTestFixture.h"
#include "audio/OvAudioManager.h"
#include "game/OvAdventureGameNarrative.h"
#include "ui/CObjectEntry.h"
#include "ui/OvAdventureGame_VelaControl.h"

namespace
{
using State = OvAdventureGame_MenuBase::State;
using AS = Starwake_AudioScreen;

// Layout centres of the hub's five entries.
constexpr float kHub[5][2] = {{248.8f, 176.1f}, {236.8f, 215.7f}, {228.8f, 256.0f}, {276.8f, 295.9f},
                              {221.7f, 356.2f}};
constexpr float kStepXs[5] = {479.0f, 515.1f, 549.8f, 584.9f, 619.9f};
constexpr float kBarYs[3] = {177.0f, 214.8f, 252.0f};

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
    void ShutdownDisplay() override {}
    void ResetNarrative() override {}
    int32_t m_iMode = 1;
};

class OptionScreensTest : public MenuScreenFixture
{
protected:
    void SetUp() override
    {
        MenuScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_pSavedAudio = OvAudioManager::s_pInstance;
        m_pAudio = std::make_unique<OvAudioManager>();
        m_pAudio->m_uiExtFlags |= Bnf_Static;
        OvAudioManager::s_pInstance = m_pAudio.get();
        m_Narrative.m_uiExtFlags |= Bnf_Static;
        m_pSavedNarrative = g_pNarrativeManagerSlot;
        g_pNarrativeManagerSlot = &m_Narrative;
    }
    void TearDown() override
    {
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
        for (int i = 0; i < 600; ++i)
        {
            if (m_pMenus->GetCurrentScreen() == &rScreen && rScreen.m_iState == State::STATE_ACTIVE &&
                (!bTitleDone || SceneManager::Get().IsObjectAnimationDone(StringIdHash(pcTitle))))
                return true;
            Frame();
        }
        return false;
    }
    void OpenScreen(int32_t iIndex)
    {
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
        m_pPad->m_uiPressed = 128;
        Frame();
        m_pPad->m_uiPressed = 0;
    }
    // The audio screen's control at its layout centre.
    void ClickControl(int32_t iControl)
    {
        const UI_Button& r = *dynamic_cast<UI_Button*>(Audio().m_ppControls[iControl]);
        ClickAt(r.m_fPosX, r.m_fPosY);
    }
    float UserVolume(uint32_t uiCategory) { return m_pAudio->GetCategoryUserVolume(uiCategory); }

    std::unique_ptr<OvAudioManager> m_pAudio;
    OvNodeBase* m_pSavedAudio = nullptr;
    NarrativeDouble m_Narrative;
    OvNodeBase* m_pSavedNarrative = nullptr;
};
}  // namespace

TEST_F(OptionScreensTest, TheHubsEntriesCloseTowardsTheirScreens)
{
    const int32_t aiNext[5] = {OV_MENU_CONTROLS, OV_MENU_DISPLAY, OV_MENU_AUDIO, OV_MENU_PROFILES, OV_MENU_MAIN};
    for (int32_t iEntry = 0; iEntry < 5; ++iEntry)
    {
        Profiles().m_bOpenedFromOptions = 0;
        OpenHub();
        ClickAt(kHub[iEntry][0], kHub[iEntry][1]);
        EXPECT_EQ(m_Neighbours.Count("PlayScreenSound(8)"), iEntry + 1);
        for (int i = 0; i < 20 && m_pMenus->GetCurrentScreen() == &Hub(); ++i)
            Frame();
        EXPECT_EQ(m_pMenus->GetCurrentScreen(), m_pMenus->GetScreen(aiNext[iEntry])) << "entry " << iEntry;
        EXPECT_EQ(Profiles().m_bOpenedFromOptions, iEntry == 3 ? 1 : 0) << "entry " << iEntry;
    }
}

TEST_F(OptionScreensTest, TheBackKeyLeadsToTheMainMenuButNotWhileTheTitleAnimates)
{
    OpenScreen(OV_MENU_OPTIONS);
    ASSERT_TRUE(UntilActive(Hub(), "OPTIONS\\SCREENTITLE", false));
    ASSERT_FALSE(SceneManager::Get().IsObjectAnimationDone(StringIdHash("OPTIONS\\SCREENTITLE")));
    PressBack();
    ClickAt(kHub[2][0], kHub[2][1]);
    EXPECT_EQ(Hub().m_iState, State::STATE_ACTIVE);
    EXPECT_EQ(Hub().m_iSelection, -1);
    ASSERT_TRUE(UntilActive(Hub(), "OPTIONS\\SCREENTITLE"));
    PressBack();
    EXPECT_EQ(Hub().m_iNextScreen, OV_MENU_MAIN);
    Frame(3);
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), &Main());
}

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
        Hub().m_uiLastFrame = c.m_uiLast;
        pTitle->m_uiFrame = c.m_uiNow;
        Hub().OnActive();
        EXPECT_EQ(m_Neighbours.Count("PlayScreenSound(7)") - iBefore, c.m_iTicks) << c.m_uiLast << " to " << c.m_uiNow;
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
        m_pAudio->SetUserVolume(uiCategory, c.m_fStart);
        OpenAudio();
        for (int32_t iSlot : c.m_Clicks)
            ClickControl(c.m_iBar * 7 + iSlot);
        const std::string where = "bar " + std::to_string(c.m_iBar) + " from " + std::to_string(c.m_fStart) +
                                  " clicks " + std::to_string(c.m_Clicks.size());
        EXPECT_FLOAT_EQ(Audio().m_afVolumes[c.m_iBar], c.m_fValue) << where;
        EXPECT_FLOAT_EQ(UserVolume(uiCategory), c.m_fValue) << where;
        const std::string bar = std::to_string(c.m_iBar + 1);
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
    ClickControl(AS::MUSIC_UP);
    EXPECT_FLOAT_EQ(UserVolume(1), 1.0f);
}

TEST_F(OptionScreensTest, TheDropDownSetsTheSubtitleModeAndAnyClickClosesIt)
{
    m_Narrative.m_iMode = 0;
    OpenAudio();
    EXPECT_EQ(TextOf("AUDIO\\DD_STRING_OPT04"), "OFF") << "read at opening";
    EXPECT_EQ(Audio().m_ppControls[AS::SUBTITLES_ON]->m_bEnabled, 0);
    for (const auto& [iEntry, iMode, pcText] : {std::tuple{AS::SUBTITLES_ON, 1, "ON"}, std::tuple{AS::SUBTITLES_OFF, 0, "OFF"}})
    {
        ClickControl(AS::DROPDOWN);
        EXPECT_EQ(Audio().m_iDropDown, 0);
        EXPECT_EQ(Audio().m_ppControls[AS::DROPDOWN]->m_bEnabled, 0);
        EXPECT_EQ(Audio().m_ppControls[iEntry]->m_bEnabled, 1);
        EXPECT_FALSE(Visible("AUDIO\\DD_ARROWDOWN_OPT04_ANIMS"));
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
    ClickAt(kStepXs[2], kBarYs[1]);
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
    m_pAudio->SetUserVolume(1, 0.0f);
    m_pGame->SelectProfile(m_pGame->m_iProfile);
    EXPECT_FLOAT_EQ(UserVolume(1), 0.6f);
}

namespace
{
using CS = Starwake_ControlScreen;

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
    int32_t Enabled(int32_t iControl) { return Controls().m_ppControls[iControl]->m_bEnabled; }
};
}  // namespace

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
    Click(CS::INVERT_X_LIST);
    EXPECT_EQ(Enabled(CS::SENSITIVITY_UP), 0);
    Click(CS::INVERT_X_OFF);
    EXPECT_EQ(Enabled(CS::SENSITIVITY_DOWN), 0);
    EXPECT_EQ(Enabled(CS::SENSITIVITY_UP), 1);
}

TEST_F(ControlScreenTest, TheListsWriteTheLiveOptionsAndShowTheChoice)
{
    m_pGame->m_bInvertMouseY = 0;
    m_pGame->m_bInvertMouseX = 1;
    OpenControls();
    EXPECT_EQ(TextOf("CONTROLS\\DD_STRING_OPT01"), "OFF");
    EXPECT_EQ(TextOf("CONTROLS\\DD_STRING_OPT02"), "ON");
    EXPECT_EQ(TextOf("CONTROLS\\STRING_LOOK_CONTROLS"), "LOOK: MOVE THE MOUSE");
    EXPECT_EQ(TextOf("CONTROLS\\STRING_DIALOGUE_CONTROLS"), "DIALOGUE: 1 TO 4");
    struct Case
    {
        int32_t m_iList, m_iLine;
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
        EXPECT_EQ(Controls().m_iDropDown, c.m_iList == CS::INVERT_Y_LIST ? 0 : 1);
        EXPECT_EQ(Enabled(c.m_iList), 0);
        Click(c.m_iLine);
        EXPECT_EQ(*c.m_puiOption, c.m_uiValue) << c.m_iLine;
        EXPECT_EQ(TextOf(c.m_pcShown), c.m_pcText) << c.m_iLine;
        EXPECT_EQ(Controls().m_iDropDown, -1);
        EXPECT_EQ(Enabled(c.m_iList), 1);
        EXPECT_EQ(Enabled(c.m_iLine), 0);
    }
    // A step clicked with a list open closes it and sets the value in the same click.
    Click(CS::TUTORIALS_LIST);
    Click(10);
    EXPECT_EQ(Controls().m_iDropDown, -1);
    EXPECT_EQ(Enabled(CS::TUTORIALS_ON), 0);
    EXPECT_EQ(m_pGame->m_uiMouseSensitivity, 4);
}

TEST_F(ControlScreenTest, ATutorialsLineTakesTheSwitchFromTheScripts)
{
    m_pOverlay->m_bTutorialsOn = 1;
    m_pOverlay->m_bTutorialsOnManualControl = 0;
    OpenControls();
    Click(CS::TUTORIALS_LIST);
    Click(CS::TUTORIALS_ON);
    EXPECT_EQ(TextOf("CONTROLS\\DD_STRING_OPT04"), "ON");
    EXPECT_EQ(m_pOverlay->GetTutorialsOnManualControl(), 1u);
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
    ASSERT_TRUE(UntilActive(Hub(), "OPTIONS\\SCREENTITLE", false));
    OpenControls();
    Click(CS::BACK);
    EXPECT_EQ(Controls().m_iNextScreen, OV_MENU_OPTIONS);
    ASSERT_TRUE(UntilActive(Hub(), "OPTIONS\\SCREENTITLE", false));
}

TEST_F(OptionScreensTest, TheBackKeyLeavesTheStandInsTowardsTheScreenThatLeadsThere)
{
    for (const auto& [iStandIn, iBack] : {std::pair{OV_MENU_DISPLAY, OV_MENU_OPTIONS}, std::pair{OV_MENU_HELP, OV_MENU_MAIN}})
    {
        OpenScreen(iStandIn);
        Frame(2);
        ASSERT_EQ(m_pMenus->GetCurrentScreen(), m_pMenus->GetScreen(iStandIn));
        PressBack();
        Frame(2);
        EXPECT_EQ(m_pMenus->GetCurrentScreen(), m_pMenus->GetScreen(iBack)) << iStandIn;
    }
}
