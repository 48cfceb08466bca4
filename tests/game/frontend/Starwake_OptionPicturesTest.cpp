// The option screens as the player sees them: the controls and audio screens
// with the packages the demo writes, run by their own updates, drawn by the UI
// tool node into a 1280 x 720 window (one window pixel a layout pixel) and read
// back. Each control shows its value: the drop-down boxes hold the word and a
// tick (lit for ON, empty for OFF) and keep their lines folded away; a bar's
// lit length grows with its level.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "OvHudPictureFixture.h"
#include "game/frontend/Starwake_AudioScreen.h"
#include "game/frontend/Starwake_ControlScreen.h"
#include "tools/pack/OvUiFrontEndPackages.h"
#include "ui/UiWindowCapture.h"

namespace
{
constexpr uint32_t kTick = 0xF0F0F0u;       // a tick
constexpr uint32_t kTickHole = 0x101820u;   // an empty tick box
constexpr uint32_t kWhite = 0xFFFFFFu;      // text

class OptionPicturesTest : public HudPictureFixture
{
protected:
    std::unique_ptr<OvApp> MakeApp() override { return std::make_unique<UiSizedPictureApp<OvApp>>(1280, 720); }
    void SetUp() override
    {
        SetUpHudPicture(true);
        if (IsSkipped() || HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeControlsScreenDesc(), OV_CONTROL_SCREEN_LAYOUT_PATH, error)) << error;
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeAudioScreenDesc(), OV_AUDIO_SCREEN_LAYOUT_PATH, error)) << error;
    }
    void TearDown() override
    {
        if (m_pScreen)
        {
            m_pScreen->Close();
            m_pScreen->Shutdown();
            m_pScreen.reset();
        }
        HudPictureFixture::TearDown();
    }

    // The screen made, opened and run until its intros have played.
    template <class Screen>
    Screen& OpenScreen()
    {
        auto pScreen = std::make_unique<Screen>();
        Screen& r = *pScreen;
        m_pScreen = std::move(pScreen);
        r.Init();
        r.Open();
        Show(140);
        EXPECT_EQ(r.m_iState, OvAdventureGame_MenuBase::STATE_ACTIVE);
        return r;
    }
    void Frame()
    {
        UiFrame([this] { m_pScreen->Update(); });
    }
    OvCapturedFrame Show(int iFrames = 3)
    {
        OvCapturedFrame frame = UiCaptureFrames(*m_pWindows, [this] { Frame(); }, iFrames);
        UiDumpFrame(frame, std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                               std::to_string(m_iShown++));
        return frame;
    }
    int m_iShown = 0;

    // The lit length of the bar whose lights span 462 to 636 on row fY: its
    // bright blue pixels (the dark frame and the grey arrows are not).
    static int LitLength(const OvCapturedFrame& frame, float fY)
    {
        int iLit = 0;
        for (int x = 455; x <= 645; ++x)
        {
            const UiPixel p = UiPixelAt(frame, x, int(fY));
            iLit += p.b >= 200 && p.r <= 150 ? 1 : 0;
        }
        return iLit;
    }
    // What a drop-down's box shows on row fY: its tick's colour and how much
    // of its word is lit.
    struct BoxView
    {
        bool m_bTicked = false, m_bEmpty = false;
        int m_iWordPixels = 0, m_iWordWidth = 0;
    };
    static BoxView ViewBox(const OvCapturedFrame& frame, float fY)
    {
        BoxView view;
        const UiPixel tick = UiPixelAt(frame, 614, int(fY));
        view.m_bTicked = UiNear(tick, kTick, 24);
        view.m_bEmpty = UiNear(tick, kTickHole, 24);
        const UiPixelBox word = UiBoxOfColour(frame, kWhite, 450, int(fY) - 10, 600, int(fY) + 10, 60);
        view.m_iWordPixels = word.iCount;
        view.m_iWordWidth = word.Width();
        return view;
    }
    // Text right of the boxes, where folded lists must leave nothing.
    static int TextRightOfTheBoxes(const OvCapturedFrame& frame, int iTop, int iBottom)
    {
        return UiBoxOfColour(frame, kWhite, 665, iTop, 960, iBottom, 60).iCount;
    }

    std::unique_ptr<OvAdventureGame_MenuBase> m_pScreen;
};

using CS = Starwake_ControlScreen;
using AS = Starwake_AudioScreen;
}  // namespace

TEST_F(OptionPicturesTest, TheControlsBoxesShowTheirWordAndTickAndTheListsStayFolded)
{
    CS& rScreen = OpenScreen<CS>();
    const struct
    {
        const char* m_pcName;
        int32_t m_iList, m_iOn, m_iOff;
        float m_fY;
    } aBoxes[] = {{"invert Y", CS::INVERT_Y_LIST, CS::INVERT_Y_ON, CS::INVERT_Y_OFF, 316.7f},
                  {"invert X", CS::INVERT_X_LIST, CS::INVERT_X_ON, CS::INVERT_X_OFF, 354.5f},
                  {"tutorials", CS::TUTORIALS_LIST, CS::TUTORIALS_ON, CS::TUTORIALS_OFF, 426.7f}};
    for (const auto& box : aBoxes)
    {
        SCOPED_TRACE(box.m_pcName);
        BoxView aViews[2];
        for (int bOn = 0; bOn < 2; ++bOn)
        {
            rScreen.Activate(box.m_iList);
            const OvCapturedFrame open = Show();
            // The box keeps its word in view; the list's two lines hang below it.
            const int y = int(box.m_fY);
            EXPECT_GT(UiBoxOfColour(open, kWhite, 450, y - 7, 600, y + 7, 60).iCount, 0)
                << "the open list hides the box's word";
            EXPECT_GT(UiBoxOfColour(open, kWhite, 450, y + 19, 600, y + 31, 60).iCount, 0)
                << "the open list shows no first line under the box";
            EXPECT_GT(UiBoxOfColour(open, kWhite, 450, y + 43, 600, y + 55, 60).iCount, 0)
                << "the open list shows no second line under the first";
            // Between the lines' words, where the next row's word stands, the
            // open list's panel hides that word.
            EXPECT_EQ(UiBoxOfColour(open, kWhite, 450, y + 39, 600, y + 43, 60).iCount, 0)
                << "a word behind the open list shows between its lines";
            rScreen.Activate(bOn ? box.m_iOn : box.m_iOff);
            const OvCapturedFrame frame = Show();
            aViews[bOn] = ViewBox(frame, box.m_fY);
            EXPECT_EQ(aViews[bOn].m_bTicked, bOn == 1) << "on " << bOn;
            EXPECT_EQ(aViews[bOn].m_bEmpty, bOn == 0) << "on " << bOn;
            EXPECT_GT(aViews[bOn].m_iWordPixels, 0) << "no word in the box, on " << bOn;
            EXPECT_EQ(TextRightOfTheBoxes(frame, 290, 460), 0) << "words beside the boxes, on " << bOn;
        }
        // "OFF" is a letter longer than "ON".
        EXPECT_GT(aViews[0].m_iWordWidth, aViews[1].m_iWordWidth);
    }
}

TEST_F(OptionPicturesTest, TheSensitivityBarsLitLengthGrowsWithItsLevel)
{
    CS& rScreen = OpenScreen<CS>();
    const float fY = 391.7f;
    int aiLength[2] = {};
    const int32_t aiLevels[2] = {1, 4};
    for (int i = 0; i < 2; ++i)
    {
        // Steps 7 .. 11 set the levels 1 .. 5.
        rScreen.Activate(CS::SENSITIVITY_DOWN + aiLevels[i]);
        ASSERT_EQ(rScreen.m_iSensitivity, aiLevels[i]);
        aiLength[i] = LitLength(Show(), fY);
        EXPECT_NEAR(aiLength[i], 174.0 * aiLevels[i] / 5.0, 3.0) << "level " << aiLevels[i];
    }
    EXPECT_GT(aiLength[1], aiLength[0]);
}

TEST_F(OptionPicturesTest, TheAudioBarsLitLengthsFollowTheirLevelsAndTheSubtitleBoxItsChoice)
{
    AS& rScreen = OpenScreen<AS>();
    const struct
    {
        const char* m_pcName;
        int32_t m_iDown;
        float m_fY;
    } aBars[] = {{"music", AS::MUSIC_DOWN, 177.0f}, {"effects", AS::EFFECTS_DOWN, 214.8f},
                 {"voice", AS::VOICE_DOWN, 252.0f}};
    for (const auto& bar : aBars)
    {
        SCOPED_TRACE(bar.m_pcName);
        int aiLength[2] = {};
        const int32_t aiSteps[2] = {1, 4};
        for (int i = 0; i < 2; ++i)
        {
            rScreen.Activate(bar.m_iDown + aiSteps[i]);
            aiLength[i] = LitLength(Show(), bar.m_fY);
            EXPECT_NEAR(aiLength[i], 174.0 * aiSteps[i] / 5.0, 3.0) << "step " << aiSteps[i];
        }
        EXPECT_GT(aiLength[1], aiLength[0]);
    }
    for (int bOn = 0; bOn < 2; ++bOn)
    {
        rScreen.Activate(AS::DROPDOWN);
        rScreen.Activate(bOn ? AS::SUBTITLES_ON : AS::SUBTITLES_OFF);
        const OvCapturedFrame frame = Show();
        const BoxView view = ViewBox(frame, 287.0f);
        EXPECT_EQ(view.m_bTicked, bOn == 1) << "subtitles on " << bOn;
        EXPECT_EQ(view.m_bEmpty, bOn == 0) << "subtitles on " << bOn;
        EXPECT_EQ(TextRightOfTheBoxes(frame, 270, 330), 0) << "subtitles on " << bOn;
    }
}
