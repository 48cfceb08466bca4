// The beacon mini-game over its written package, run by the real manager: the
// new-wave draws, the countdown, the lock, the danger rule, pointer and pad
// input with the detent clicks, the meter and the continuous sounds, the
// display rows and the traces handed to the prim manager.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "OvMiniBeaconTestFixture.h"
#include "core/OvStringIdHash.h"
#include "render/gl/OvDefMaterialNode.h"
#include "ui/CLayoutView.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/SceneManager.h"

namespace
{
constexpr float kPi = 3.14159265f;

void Draws(std::initializer_list<int> draws)
{
    ScriptedDraws().assign(draws.begin(), draws.end());
}
}  // namespace

class MiniBeaconTest : public MiniBeaconHackTest
{
protected:
    // The pointer at the game's knob angle theta (degrees) round the control, r pixels out.
    void PointAtKnob(int32_t iControl, float fTheta, float fRadius = 30.0f)
    {
        const float fX = Beacon().m_ppControls[iControl]->m_fPosX, fY = Beacon().m_ppControls[iControl]->m_fPosY;
        const float fRad = fTheta * kPi / 180.0f;
        MoveToLayout(fX - std::sin(fRad) * fRadius, fY - std::cos(fRad) * fRadius);
    }
    // Opens the beacon and runs it until the scope's intro is over.
    void OpenBeacon()
    {
        Open(Beacon());
        ASSERT_TRUE(FramesUntil([&] { return Beacon().m_bTracesVisible != 0; }));
    }
    // A frame with the scope drawn as the manager's render hook would.
    void PlayFrame()
    {
        Frame();
        if (Beacon().m_iState == OvMiniGameState_Playing)
            Beacon().Render();
    }
    // Knob values matched within the allowances, the slider near the target's shift.
    void NearTarget()
    {
        Beacon().m_fPlayerFrequency = Beacon().m_fTargetFrequency - 0.05f;
        Beacon().m_fPlayerAmplitude = Beacon().m_fTargetAmplitude - 0.05f;
    }
    void SetTarget(float fFrequency, float fAmplitude, float fShift)
    {
        Beacon().SetTargetFrequency(fFrequency);
        Beacon().SetTargetAmplitude(fAmplitude);
        Beacon().SetTargetPhaseShift(fShift);
    }
};

TEST_F(MiniBeaconTest, GenerateNewWaveRaisesTheValuesKeepsDangerClearAndDrawsTheTimerAndShift)
{
    struct Case
    {
        std::initializer_list<int> m_Draws;   // amplitude, frequency, danger, timer, shift
        float m_fAmplitude, m_fFrequency, m_fDanger;
        int32_t m_iMaxTimer;
        float m_fShift;
    };
    const Case cases[] = {
        // A mark drawn at the knob's end comes back within its reach.
        {{100, 50, 999, 0, 50}, 0.2f, 0.2f, OV_BEACON_MAX_DANGER, 360, 0.0f},
        {{999, 50, 999, 0, 50}, 0.799f, 0.2f, OV_BEACON_MAX_DANGER, 360, 0.0f},
        {{900, 500, 500, 999, 0}, 0.65f, 0.5f, 0.75f, 180, -0.125f},
        {{5000, 1999, 300, 500, 100}, 0.2f - 0.0005f, 0.999f, 0.3f + 0.0005f, 270, 0.125f},
        {{1000, 1000, 1000, 1, 201}, 0.2f - 0.05f, 0.2f, 0.2f + 0.05f, 359, 0.125f},
        {{250, 999, 800, 555, 77}, 0.25f, 0.999f, 0.8f, 260, 0.0675f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_iMaxTimer);
        Draws(c.m_Draws);
        Beacon().GenerateNewWave();
        EXPECT_TRUE(ScriptedDraws().empty()) << "five draws";
        EXPECT_NEAR(Beacon().m_fTargetAmplitude, c.m_fAmplitude, 0.0015f);
        EXPECT_NEAR(Beacon().m_fTargetFrequency, c.m_fFrequency, 1e-5f);
        EXPECT_NEAR(Beacon().m_fDangerAmplitude, c.m_fDanger, 0.0015f);
        EXPECT_GT(Beacon().m_fDangerAmplitude - Beacon().m_fWarningAllowance, Beacon().m_fTargetAmplitude)
            << "never within the warning allowance";
        EXPECT_EQ(Beacon().m_iMaxTimer, c.m_iMaxTimer);
        EXPECT_EQ(Beacon().m_fTimeLeft, float(c.m_iMaxTimer));
        EXPECT_EQ(Beacon().m_iWarningTimer, 10);
        EXPECT_NEAR(Beacon().m_fTargetPhaseShift, c.m_fShift, 1e-6f);
    }
}

// Whatever wave is drawn, turning the amplitude knob up with the pad passes the
// danger mark before the knob's end, and the round is lost there.
TEST_F(MiniBeaconTest, EveryDrawnWaveIsLostByTurningTheAmplitudePastTheMark)
{
    // Target amplitude and danger draws at the ends and the middle of their ranges.
    const std::pair<int, int> draws[] = {{0, 0},     {0, 999},   {999, 0},   {999, 999}, {500, 500},
                                         {850, 900}, {100, 950}, {700, 200}, {999, 880}};
    for (const auto& [iAmplitude, iDanger] : draws)
    {
        SCOPED_TRACE(std::to_string(iAmplitude) + ", " + std::to_string(iDanger));
        Draws({iAmplitude, 400, iDanger, 500, 50});
        Beacon().GenerateNewWave();
        ASSERT_LT(Beacon().m_fDangerAmplitude, 1.0f) << "beyond the knob's end";
        EXPECT_GT(Beacon().m_fDangerAmplitude - Beacon().m_fWarningAllowance, Beacon().m_fTargetAmplitude);
        EXPECT_GE(Beacon().m_fTargetAmplitude, 0.1f);
        OpenBeacon();
        g_bPointerMode = 0;
        ASSERT_EQ(Beacon().m_iSelection, OV_BEACON_LEFT_KNOB);
        m_pPad->m_uiHeld = 1;   // up
        ASSERT_TRUE(FramesUntil([&] { return Beacon().m_iResult == OvMiniGameResult_Fail; }, 260))
            << "the amplitude stopped at " << Beacon().m_fPlayerAmplitude;
        m_pPad->m_uiHeld = 0;
        EXPECT_GT(Beacon().m_fPlayerAmplitude, Beacon().m_fDangerAmplitude);
        EXPECT_LE(Beacon().m_fPlayerAmplitude, 1.0f);
        m_pGames->Reset(nullptr);
        Frame();
    }
}

TEST_F(MiniBeaconTest, TheCountdownShowsRunsFlashesWarnsAndFailsOnlyWhileActive)
{
    char acText[32];
    const std::pair<int32_t, const char*> times[] = {
        {185, "00:03:05"}, {0, "00:00:00"}, {59, "00:00:59"}, {3600, "01:00:00"}, {36000 + 610, "10:10:10"}};
    for (const auto& [iSeconds, pcText] : times)
    {
        Starwake_MiniBeacon::FormatTime(iSeconds, acText, sizeof(acText));
        EXPECT_STREQ(acText, pcText);
    }

    // Inactive: the text hidden and the time standing.
    Beacon().SetMaxTimer(185);
    SetTarget(0.5f, 0.5f, 0.05f);
    OpenBeacon();
    PlayFrame();
    EXPECT_FALSE(Find("MINIGAME_OSC\\TIMER_STRING")->m_bVisible);
    EXPECT_EQ(Beacon().m_fTimeLeft, 185.0f);

    m_pGames->StartMiniGame(nullptr, false);
    Beacon().m_iState = OvMiniGameState_Idle;
    Frame();
    Beacon().SetTimerActive(1);
    Beacon().SetWarningTimer(10);
    OpenBeacon();
    EXPECT_TRUE(Find("MINIGAME_OSC\\TIMER_STRING")->m_bVisible);
    Beacon().m_fTimeLeft = 185.0f;
    // The open game holds the game clock, whose frame time is then 0: the
    // countdown runs on the screens' time.
    const float fGameFrameTime = OvClockManager::Get()->m_fFrameTime;
    OvClockManager::Get()->m_fFrameTime = 0.0f;
    PlayFrame();
    OvClockManager::Get()->m_fFrameTime = fGameFrameTime;
    EXPECT_STREQ(Beacon().m_TimerText.GetText(), "00:03:05");
    EXPECT_NEAR(Beacon().m_fTimeLeft, 185.0f - m_fStep, 1e-4f);
    EXPECT_EQ(m_Bank.Count(OV_BEACON_SOUND_WARNING), 0);

    Beacon().m_fTimeLeft = 10.5f;
    m_fStep = 1.0f;
    PlayFrame();
    EXPECT_EQ(m_Bank.Count(OV_BEACON_SOUND_WARNING), 1) << "below the warning time";
    EXPECT_FALSE(SceneManager::Get().IsObjectAnimationDone(StringIdHash("MINIGAME_OSC\\TIMER"))) << "flashing";
    EXPECT_EQ(Beacon().m_iResult, OvMiniGameResult_Running);
    Beacon().m_fTimeLeft = 0.5f;
    PlayFrame();
    EXPECT_EQ(Beacon().m_fTimeLeft, 0.0f);
    EXPECT_EQ(Beacon().m_iResult, OvMiniGameResult_Fail);
}

TEST_F(MiniBeaconTest, MatchedValuesLockOnlyWithTheSliderNearTheShiftAndFiveLockedSecondsWinWhileTheTimerRuns)
{
    SetTarget(0.5f, 0.5f, 0.05f);
    Beacon().SetTimerActive(1);
    Beacon().SetMaxTimer(300);
    OpenBeacon();
    NearTarget();
    Beacon().m_fPhaseSpeed = 0.05f + 0.09f;
    for (int i = 0; i < 400; ++i)
    {
        PlayFrame();
        ASSERT_EQ(Beacon().m_fLockTime, 0.0f) << "frame " << i;
    }
    EXPECT_EQ(m_Bank.Count(OV_BEACON_SOUND_SIGNAL_FOUND), 0);

    // Within the phase allowance the phases drift together and lock; they
    // stop advancing while locked.
    Beacon().m_fPhaseSpeed = 0.05f + 0.07f;
    ASSERT_TRUE(FramesUntil([&] { return Beacon().m_fLockTime > 0.0f; }));
    EXPECT_LE(std::fabs(Beacon().m_fTargetPhase - Beacon().m_fPlayerPhase), 0.05f);
    EXPECT_GE(m_Bank.Count(OV_BEACON_SOUND_SIGNAL_FOUND), 1);
    const float fPhase = Beacon().m_fPlayerPhase;
    const float fTimeAtLock = Beacon().m_fTimeLeft;
    ASSERT_TRUE(FramesUntil([&] { return Beacon().m_iResult != OvMiniGameResult_Running; }, 400));
    EXPECT_EQ(Beacon().m_iResult, OvMiniGameResult_Success);
    EXPECT_EQ(Beacon().m_fPlayerPhase, fPhase);
    EXPECT_GT(std::fabs(Beacon().m_fPlayerFrequency - 0.5f), 0.01f) << "won by time, not by the values";
    EXPECT_NEAR(Beacon().m_fPlayerFrequency, 0.45f + 300 * 0.0001f, 0.002f) << "pulled 0.0001 a frame";
    EXPECT_NEAR(fTimeAtLock - Beacon().m_fTimeLeft, 5.0f, 0.1f) << "the countdown ran through the lock";
}

TEST_F(MiniBeaconTest, AnExactMatchWinsAtOnceAndAZeroShiftNeedsEqualPhases)
{
    struct Case
    {
        float m_fShift;
        float m_fPhaseOffset;
        bool m_bWins;
    };
    const Case cases[] = {{0.02f, 0.01f, true}, {0.0f, 0.0f, true}, {0.0f, 0.001f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_fPhaseOffset);
        SetTarget(0.4f, 0.3f, c.m_fShift);
        OpenBeacon();
        Beacon().m_fPlayerFrequency = 0.4f;
        Beacon().m_fPlayerAmplitude = 0.3f;
        Beacon().m_fPhaseSpeed = c.m_fShift;
        Beacon().m_fPlayerPhase = Beacon().m_fTargetPhase + c.m_fPhaseOffset;
        Frame(3);
        EXPECT_EQ(Beacon().m_iResult, c.m_bWins ? OvMiniGameResult_Success : OvMiniGameResult_Running);
        EXPECT_LT(Beacon().m_fLockTime, 1.0f);
        m_pGames->StartMiniGame(nullptr, false);
        Beacon().m_iState = OvMiniGameState_Idle;
        Frame();
        CloseCard();
    }
}

TEST_F(MiniBeaconTest, AmplitudeAboveTheDangerFailsAtOnceAndTheGameRestartsAtZeroWithTheSameTarget)
{
    SetTarget(0.35f, 0.4f, 0.025f);
    Beacon().SetDangerAmplitude(0.6f);
    OpenBeacon();
    PlayFrame();
    EXPECT_NEAR(StateOf("MINIGAME_OSC\\DANGERLINE_BTM")->m_fY * 720.0f, 345.0f, 0.01f);
    EXPECT_NEAR(StateOf("MINIGAME_OSC\\DANGERLINE_TOP")->m_fY * 720.0f, 225.0f, 0.01f);

    Beacon().m_fPlayerAmplitude = 0.55f;
    Beacon().m_fPlayerFrequency = 0.2f;
    PlayFrame();
    EXPECT_EQ(Beacon().m_bDanger, 1) << "within the warning band";
    EXPECT_EQ(Beacon().m_iResult, OvMiniGameResult_Running);
    EXPECT_GE(m_Bank.Count(OV_BEACON_SOUND_WARNING), 1);

    Beacon().m_fPlayerAmplitude = 0.61f;
    PlayFrame();
    EXPECT_EQ(Beacon().m_iResult, OvMiniGameResult_Fail);
    EXPECT_EQ(Beacon().m_iState, OvMiniGameState_Finishing);
    EXPECT_FALSE(m_Bank.Playing(OV_BEACON_SOUND_STATIC)) << "the game's sounds stopped";
    ASSERT_TRUE(FramesUntil([&] { return Overlay().IsPopupOpen(); })) << "the fail card";
    CloseCard();
    ASSERT_TRUE(FramesUntil([&] { return Beacon().m_iState == OvMiniGameState_Playing; }));
    EXPECT_EQ(Beacon().m_iResult, OvMiniGameResult_Running);
    EXPECT_EQ(Beacon().m_fPlayerAmplitude, 0.0f);
    EXPECT_EQ(Beacon().m_fPlayerFrequency, 0.0f);
    EXPECT_EQ(Beacon().GetTargetFrequency(), 0.35f);
    EXPECT_EQ(Beacon().GetTargetAmplitude(), 0.4f);
    EXPECT_EQ(Beacon().GetTargetPhaseShift(), 0.025f);
    EXPECT_FALSE(Overlay().IsPopupOpen()) << "no second intro card";
}

// A player who overloads the scope is still holding the amplitude knob when
// the round ends, and lets the mouse go elsewhere. The next round, retried at
// once or opened again after a script ended the game, starts as the first
// did: both knobs and the slider at zero and the trace flat on its rest line,
// however the pointer then moves, until a knob is taken again.
TEST_F(MiniBeaconTest, ARoundAfterAnOverloadWithTheKnobHeldStartsWithTheKnobsAndTraceAtRest)
{
    g_bPointerMode = 1;
    m_fStep = 0.25f;
    const float fRestY = 285.0f / 720.0f * 1000.0f;
    const auto flat = [&](const Starwake_BeaconPoint& rPoint) { return std::fabs(rPoint.y - fRestY) < 1e-3f; };
    for (const bool bOpenedAgain : {false, true})
    {
        SCOPED_TRACE(bOpenedAgain ? "opened again" : "retried");
        SetTarget(0.35f, 0.4f, 0.025f);
        Beacon().SetDangerAmplitude(0.6f);
        OpenBeacon();
        // The frequency knob a fifth of a turn on and let go, then the
        // amplitude knob turned clockwise past the mark without letting go.
        for (int32_t iKnob : {OV_BEACON_RIGHT_KNOB, OV_BEACON_LEFT_KNOB})
        {
            PointAtKnob(iKnob, 0.0f, 35.0f);
            Frame();
            Click(true);
            Frame();
            ASSERT_EQ(Beacon().m_bGrab, 1);
            for (int i = 1; i <= (iKnob == OV_BEACON_LEFT_KNOB ? 8 : 2) && Beacon().m_iResult == OvMiniGameResult_Running;
                 ++i)
            {
                PointAtKnob(iKnob, std::fmod(360.0f - 36.0f * float(i), 360.0f), 60.0f);
                Frame();
            }
            if (iKnob == OV_BEACON_RIGHT_KNOB)
            {
                Click(false);
                Frame();
            }
        }
        ASSERT_EQ(Beacon().m_iResult, OvMiniGameResult_Fail);
        if (bOpenedAgain)
            m_pGames->StartMiniGame(nullptr, false);
        // Let go a quarter turn on clockwise from where the knob was last
        // seen held (108 degrees).
        PointAtKnob(OV_BEACON_LEFT_KNOB, 20.0f, 150.0f);
        Click(false);
        ASSERT_TRUE(FramesUntil([&] { return Overlay().IsPopupOpen(); })) << "the fail card";
        CloseCard();
        if (bOpenedAgain)
        {
            ASSERT_TRUE(FramesUntil([&] { return !m_pGames->IsRunning(); })) << "the game ended";
            OpenBeacon();
        }
        ASSERT_TRUE(FramesUntil([&] { return Beacon().m_bTracesVisible != 0; }));
        for (float fTheta : {20.0f, 300.0f, 250.0f})
        {
            SCOPED_TRACE(fTheta);
            PointAtKnob(OV_BEACON_LEFT_KNOB, fTheta, 150.0f);
            Frame();
            EXPECT_EQ(Beacon().m_iResult, OvMiniGameResult_Running);
            EXPECT_EQ(Beacon().m_bGrab, 0);
            EXPECT_EQ(Beacon().m_fPlayerAmplitude, 0.0f);
            EXPECT_EQ(Beacon().m_fPlayerFrequency, 0.0f);
            EXPECT_EQ(Beacon().m_fPhaseSpeed, 0.0f);
            EXPECT_TRUE(std::all_of(std::begin(Beacon().m_aPlayerTrace[0]), std::end(Beacon().m_aPlayerTrace[0]), flat))
                << "the player's trace at rest";
        }
    }
}

TEST_F(MiniBeaconTest, PointerDragsTurnTheKnobsWithoutJumpingAtTheTopAndMoveTheSlider)
{
    SetTarget(0.9f, 0.9f, 0.1f);
    OpenBeacon();
    g_bPointerMode = 1;
    // Clockwise from the bottom up to the top: 170 degrees, that share of the range.
    PointAtKnob(OV_BEACON_LEFT_KNOB, 180.0f);
    Frame();
    EXPECT_EQ(Beacon().m_iSelection, OV_BEACON_LEFT_KNOB) << "hovered";
    Click(true);
    Frame();
    ASSERT_EQ(Beacon().m_bGrab, 1);
    const auto turn = [&](float fFrom, float fTo) {
        for (float fTheta = fFrom; fFrom > fTo ? fTheta >= fTo : fTheta <= fTo; fTheta += fFrom > fTo ? -10.0f : 10.0f)
        {
            PointAtKnob(OV_BEACON_LEFT_KNOB, fTheta);
            Frame();
        }
    };
    turn(170.0f, 10.0f);
    EXPECT_NEAR(Beacon().m_fPlayerAmplitude, 170.0f / 360.0f, 0.01f);
    // Across the top the step counts the short way round (20 degrees on),
    // never as a whole turn back.
    const float fBefore = Beacon().m_fPlayerAmplitude;
    PointAtKnob(OV_BEACON_LEFT_KNOB, 350.0f);
    Frame();
    EXPECT_NEAR(Beacon().m_fPlayerAmplitude - fBefore, 20.0f / 360.0f, 0.005f);
    turn(340.0f, 260.0f);
    EXPECT_NEAR(Beacon().m_fPlayerAmplitude - fBefore, 110.0f / 360.0f, 0.01f) << "on clockwise";
    turn(270.0f, 350.0f);
    EXPECT_NEAR(Beacon().m_fPlayerAmplitude - fBefore, 20.0f / 360.0f, 0.01f) << "back anticlockwise";
    Click(false);
    Frame();
    EXPECT_EQ(Beacon().m_bGrab, 0);

    // The slider: 1 / (1280 x 0.11887) per pixel, within -0.5..0.5.
    MoveToLayout(Beacon().m_ppControls[OV_BEACON_SLIDER]->m_fPosX, 480.0f);
    Frame();
    ASSERT_EQ(Beacon().m_iSelection, OV_BEACON_SLIDER);
    Click(true);
    Frame();
    const float fStart = Beacon().m_fPhaseSpeed;
    const float fAnchor = Beacon().m_fLastPointerX;
    MoveToLayout(fAnchor + 60.0f, 480.0f);
    Frame();
    EXPECT_NEAR(Beacon().m_fPhaseSpeed - fStart, 60.0f / (1280.0f * 0.11887f), 1e-3f);
    EXPECT_NEAR(Beacon().m_ppControls[OV_BEACON_SLIDER]->m_fPosX, (Beacon().m_fPhaseSpeed + 0.5f) * 118.87f + 465.86f,
                1e-3f)
        << "the slider's control follows";
    MoveToLayout(fAnchor + 200.0f, 480.0f);
    Frame();
    EXPECT_EQ(Beacon().m_fPhaseSpeed, 0.5f);
    MoveToLayout(fAnchor - 300.0f, 480.0f);
    Frame();
    EXPECT_EQ(Beacon().m_fPhaseSpeed, -0.5f);
    Click(false);
    Frame();
}

// A player circling a knob quickly, or on a slow machine, gives the game few
// pointer samples a turn: at 10 a turn (36 degrees apart) and four frames a
// second, 120 pixels out, each knob follows the angle swept, the first step
// already across the top, clockwise raising and anticlockwise lowering.
TEST_F(MiniBeaconTest, ACircularDragOfTenSamplesATurnTurnsEachKnobByTheAngleSwept)
{
    SetTarget(0.9f, 0.9f, 0.1f);
    OpenBeacon();
    g_bPointerMode = 1;
    m_fStep = 0.25f;
    for (int32_t iKnob : {OV_BEACON_LEFT_KNOB, OV_BEACON_RIGHT_KNOB})
    {
        const float& rfValue =
            iKnob == OV_BEACON_LEFT_KNOB ? Beacon().m_fPlayerAmplitude : Beacon().m_fPlayerFrequency;
        PointAtKnob(iKnob, 0.0f, 35.0f);
        Frame();
        ASSERT_EQ(Beacon().m_iSelection, iKnob) << "hovered";
        Click(true);
        Frame();
        ASSERT_EQ(Beacon().m_bGrab, 1);
        const auto sample = [&](int iStep) {
            PointAtKnob(iKnob, std::fmod(360.0f - 36.0f * float(iStep), 360.0f), 120.0f);
            Frame();
        };
        for (int i = 1; i <= 5; ++i)
            sample(i);
        EXPECT_NEAR(rfValue, 0.5f, 0.01f) << "knob " << iKnob << ": half a turn clockwise";
        for (int i = 4; i >= 2; --i)
            sample(i);
        EXPECT_NEAR(rfValue, 0.2f, 0.01f) << "knob " << iKnob << ": three tenths back";
        Click(false);
        Frame();
        EXPECT_EQ(Beacon().m_bGrab, 0);
    }
    EXPECT_EQ(Beacon().m_iResult, OvMiniGameResult_Running);
}

// In a 4:3 window the layout is stretched about its middle: the knob is hit
// and turned round the same stretched centre, so a quarter turn round it is a
// quarter of the range.
TEST_F(MiniBeaconTest, InAFourByThreeWindowTheKnobTurnsRoundTheCentreItIsHitAt)
{
    SetTarget(0.9f, 0.9f, 0.1f);
    OpenBeacon();
    g_bPointerMode = 1;
    CLayoutView& rView = GetUiLayoutView();
    const float fSavedScale = rView.m_fUiScale;
    rView.m_fUiScale = 1.7777778f / (4.0f / 3.0f);
    const OvAdventureGame_VelaControl& rKnob = *Beacon().m_ppControls[OV_BEACON_LEFT_KNOB];
    // The pointer circles the knob as drawn: 30 window-scaled pixels about its
    // centre (the layout point maps through the UI's stretch).
    const float fCentreX = rKnob.m_fPosX, fCentreY = rKnob.m_fPosY;
    const auto pointAt = [&](float fTheta) {
        const float fRad = fTheta * kPi / 180.0f;
        MoveToLayout(fCentreX - std::sin(fRad) * 30.0f / rView.m_fUiScale, fCentreY - std::cos(fRad) * 30.0f);
    };
    pointAt(300.0f);
    Frame();
    EXPECT_EQ(Beacon().m_iSelection, OV_BEACON_LEFT_KNOB) << "hovered";
    Click(true);
    Frame();
    EXPECT_EQ(Beacon().m_bGrab, 1);
    for (float fTheta = 290.0f; fTheta >= 210.0f; fTheta -= 10.0f)
    {
        pointAt(fTheta);
        Frame();
    }
    Click(false);
    Frame();
    rView.m_fUiScale = fSavedScale;
    EXPECT_NEAR(Beacon().m_fPlayerAmplitude, 0.25f, 0.02f);
}

TEST_F(MiniBeaconTest, PadAcceptCyclesTheItemsDirectionsStepByAFiveThousandthAndKnobsClickAtTenths)
{
    SetTarget(0.9f, 0.9f, 0.1f);
    OpenBeacon();
    g_bPointerMode = 0;
    ASSERT_EQ(Beacon().m_iSelection, OV_BEACON_LEFT_KNOB);
    const int32_t aiOrder[3] = {OV_BEACON_SLIDER, OV_BEACON_RIGHT_KNOB, OV_BEACON_LEFT_KNOB};
    for (int32_t iNext : aiOrder)
    {
        m_pPad->m_uiPressed = 32;
        Frame();
        m_pPad->m_uiPressed = 0;
        EXPECT_EQ(Beacon().m_iSelection, iNext);
        m_fStep = 0.6f;   // past the repeat delay
        Frame();
        m_fStep = 1.0f / 60.0f;
    }

    // Up on the left knob: 0.005 a frame, a click at each tenth and at the clamped end only.
    std::vector<float> clicks;
    m_pPad->m_uiHeld = 1;
    for (int i = 0; i < 210; ++i)
    {
        const int iBefore = m_Bank.Count(OV_BEACON_SOUND_CLICK);
        Frame();
        if (m_Bank.Count(OV_BEACON_SOUND_CLICK) > iBefore)
            clicks.push_back(Beacon().m_fPlayerAmplitude);
        if (i == 9)
        {
            EXPECT_NEAR(Beacon().m_fPlayerAmplitude, 0.05f, 1e-4f);
        }
    }
    m_pPad->m_uiHeld = 0;
    EXPECT_EQ(Beacon().m_fPlayerAmplitude, 1.0f);
    for (int k = 1; k <= 10; ++k)
        EXPECT_TRUE(std::any_of(clicks.begin(), clicks.end(), [&](float v) { return std::fabs(v - 0.1f * k) < 0.006f; }))
            << "tenth " << k;
    for (float v : clicks)
        EXPECT_LT(std::fabs(v * 10.0f - std::round(v * 10.0f)), 0.06f) << v;
    EXPECT_EQ(std::count(clicks.begin(), clicks.end(), 1.0f), 1) << "the end clicks once";

    // The slider: left and right, and up does nothing.
    Beacon().m_iSelection = OV_BEACON_SLIDER;
    const float fSpeed = Beacon().m_fPhaseSpeed;
    for (const auto& [uiHeld, fChange] : {std::pair<uint32_t, float>{8, 0.05f}, {4, -0.05f}, {1, 0.0f}})
    {
        const float fFrom = Beacon().m_fPhaseSpeed;
        m_pPad->m_uiHeld = uiHeld;
        Frame(10);
        m_pPad->m_uiHeld = 0;
        EXPECT_NEAR(Beacon().m_fPhaseSpeed - fFrom, fChange, 1e-4f) << uiHeld;
    }
    EXPECT_NEAR(Beacon().m_fPhaseSpeed, fSpeed, 1e-4f);
}

TEST_F(MiniBeaconTest, ContinuousSoundsFollowTheSignalsAndTheMeterAnnouncesBandChanges)
{
    SetTarget(0.5f, 0.5f, 0.1f);
    OpenBeacon();
    Draws({500});
    PlayFrame();
    EXPECT_TRUE(m_Bank.Playing(OV_BEACON_SOUND_TARGET_WAVE));
    EXPECT_TRUE(m_Bank.Playing(OV_BEACON_SOUND_STATIC));
    EXPECT_FALSE(m_Bank.Playing(OV_BEACON_SOUND_WAVE)) << "both knobs at 0";
    EXPECT_FLOAT_EQ(m_Bank.m_Volumes[OV_BEACON_SOUND_TARGET_WAVE], 0.5f);
    EXPECT_FLOAT_EQ(m_Bank.m_Pitches[OV_BEACON_SOUND_TARGET_WAVE], 0.5f * 4.0f + 0.5f);
    EXPECT_FLOAT_EQ(m_Bank.m_Volumes[OV_BEACON_SOUND_STATIC], 1.0f * 0.75f);
    EXPECT_FLOAT_EQ(m_Bank.m_Pitches[OV_BEACON_SOUND_STATIC], 1.75f) << "a positive wobble";
    for (int iDraw : {0, 999})
    {
        Draws({iDraw});
        PlayFrame();
        EXPECT_FLOAT_EQ(m_Bank.m_Pitches[OV_BEACON_SOUND_STATIC], 2.0f - 0.5f * float(iDraw) / 1000.0f);
    }
    EXPECT_EQ(m_Bank.Count(OV_BEACON_SOUND_TARGET_WAVE), 1) << "started once and held";

    Beacon().m_fPlayerAmplitude = 0.3f;
    Beacon().m_fPlayerFrequency = 0.25f;
    PlayFrame();
    EXPECT_TRUE(m_Bank.Playing(OV_BEACON_SOUND_WAVE));
    EXPECT_FLOAT_EQ(m_Bank.m_Volumes[OV_BEACON_SOUND_WAVE], 0.6f);
    EXPECT_FLOAT_EQ(m_Bank.m_Pitches[OV_BEACON_SOUND_WAVE], 0.25f * 4.0f + 0.5f);
    Beacon().m_fPlayerFrequency = 0.0f;
    PlayFrame();
    EXPECT_FALSE(m_Bank.Playing(OV_BEACON_SOUND_WAVE));

    // The meter: 0.5 is band "03", 0.3 "04"; static alpha follows the error.
    const auto setError = [&](float fError) {
        Beacon().m_fPlayerAmplitude = 0.5f;
        Beacon().m_fPlayerFrequency = 0.5f - fError;
        PlayFrame();
    };
    const auto meterX = [&] { return std::lround(StateOf("MINIGAME_OSC\\SIGNAL_STRENGTH")->m_fX * 1280.0f); };
    setError(0.5f);
    ASSERT_TRUE(FramesUntil([&] { return SceneManager::Get().IsObjectAnimationDone(StringIdHash("MINIGAME_OSC\\SIGNAL_STRENGTH")); }));
    PlayFrame();
    EXPECT_EQ(meterX(), 940) << "\"03\"";
    EXPECT_EQ(StateOf("MINIGAME_OSC\\STATIC")->m_ucAlpha, 63);
    m_Bank.Clear();
    setError(0.3f);
    EXPECT_EQ(meterX(), 960) << "\"04\"";
    EXPECT_EQ(m_Bank.Count(OV_BEACON_SOUND_SIGNAL_UP), 1);
    EXPECT_EQ(m_Bank.Count(OV_BEACON_SOUND_SIGNAL_DW), 0);
    setError(0.25f);
    EXPECT_EQ(m_Bank.Count(OV_BEACON_SOUND_SIGNAL_UP) + m_Bank.Count(OV_BEACON_SOUND_SIGNAL_DW), 1) << "same band";
    setError(0.5f);
    EXPECT_EQ(m_Bank.Count(OV_BEACON_SOUND_SIGNAL_DW), 1);

    // A change while the meter animates is not announced, and the next
    // comparison starts from the new error.
    m_Bank.Clear();
    const Starwake_MiniBeaconIds& ids = GetMiniBeaconIds();
    SceneManager::Get().PlayObjectLabels(ids.m_uiSignalStrength, ids.m_auiSignalBands[0], ids.m_auiSignalBands[4], 0,
                                         true);
    setError(0.1f);
    ASSERT_TRUE(FramesUntil([&] { return SceneManager::Get().IsObjectAnimationDone(ids.m_uiSignalStrength); }));
    PlayFrame();
    EXPECT_EQ(m_Bank.Count(OV_BEACON_SOUND_SIGNAL_UP) + m_Bank.Count(OV_BEACON_SOUND_SIGNAL_DW), 0);
}

TEST_F(MiniBeaconTest, TheHighlightedRightKnobReplaysItsFrameSegment)
{
    SetTarget(0.5f, 0.5f, 0.1f);
    OpenBeacon();
    g_bPointerMode = 0;
    Beacon().m_iSelection = OV_BEACON_RIGHT_KNOB;
    Frame();
    CObjectEntry* pFrame = Find("MINIGAME_OSC\\HILIGHT");
    ASSERT_NE(pFrame, nullptr);
    EXPECT_TRUE(pFrame->m_bVisible);
    EXPECT_EQ(pFrame->m_uiStartFrame, 40u) << "\"HILITE03_START\"";
    EXPECT_EQ(pFrame->m_uiEndFrame, 50u) << "\"HILITE03_END\"";
    // Each time the segment ends it starts again from "HILITE03_START".
    int iReplays = 0;
    uint32_t uiLast = pFrame->m_uiFrame;
    for (int i = 0; i < 60; ++i)
    {
        Frame();
        iReplays += pFrame->m_uiFrame < uiLast && pFrame->m_uiStartFrame == 40u;
        uiLast = pFrame->m_uiFrame;
    }
    EXPECT_GE(iReplays, 2);
    Beacon().OnSelect(-1);
    EXPECT_FALSE(pFrame->m_bVisible);
}

// First the scope's screen face, an opaque quad under the traces (nothing of
// the room shows behind them), then the fourteen strips.
TEST_F(MiniBeaconTest, RenderHandsFourteenStripsOfTheTracesToThePrimManager)
{
    SetTarget(0.6f, 0.4f, 0.0f);
    OpenBeacon();
    Beacon().m_fPlayerAmplitude = 0.2f;
    Beacon().m_fPlayerFrequency = 0.9f;
    Beacon().m_fPlayerPhase = Beacon().m_fTargetPhase = 0.0f;
    Frame();
    m_pPrims->m_Strips.clear();
    Beacon().Render();
    ASSERT_EQ(m_pPrims->m_Strips.size(), 15u);
    OvDefMaterialNode* pMaterial = OvFindMaterialByName("Ov_Material_OvROS_Tex2D");
    const RecordedStrip& rFace = m_pPrims->m_Strips[0];
    EXPECT_EQ(rFace.m_uiKind, 4u);
    EXPECT_EQ(rFace.m_uiList, 9u);
    EXPECT_EQ(rFace.m_uiPrimitives, 2u);
    ASSERT_EQ(rFace.m_Positions.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(rFace.m_Colours[i] >> 24, 0xFFu) << "opaque";
    }
    // It spans the screen (x 300 to 980, y 180 to 390 of the layout) and so
    // every trace point.
    EXPECT_LE(rFace.m_Positions[0].x, 300.0f / 1280.0f * 1000.0f);
    EXPECT_GE(rFace.m_Positions[3].x, 980.0f / 1280.0f * 1000.0f);
    EXPECT_LE(rFace.m_Positions[0].y, 180.0f / 720.0f * 1000.0f);
    EXPECT_GE(rFace.m_Positions[3].y, 390.0f / 720.0f * 1000.0f);
    for (uint32_t s = 0; s < 14; ++s)
    {
        SCOPED_TRACE(s);
        const RecordedStrip& rStrip = m_pPrims->m_Strips[s + 1];
        const uint32_t k = s / 2;
        const bool bPlayer = s % 2 == 0;
        EXPECT_EQ(rStrip.m_pMaterial, static_cast<OvNodeBase*>(pMaterial));
        EXPECT_EQ(rStrip.m_uiKind, 2u);
        EXPECT_EQ(rStrip.m_uiList, 9u);
        EXPECT_EQ(rStrip.m_uiVertices, 200u);
        EXPECT_EQ(rStrip.m_uiIndices, 200u);
        EXPECT_EQ(rStrip.m_uiCommittedVertices, 200u);
        EXPECT_EQ(rStrip.m_uiPrimitives, 199u);
        ASSERT_EQ(rStrip.m_Positions.size(), 200u);
        const float fAmplitude = bPlayer ? 0.2f : 0.4f, fFrequency = bPlayer ? 0.9f : 0.6f;
        for (uint32_t i = 0; i < 200; i += 37)
        {
            const float fY = (fAmplitude * std::sin(float(i) * fFrequency * 0.25f) * 100.0f + 285.0f) / 720.0f * 1000.0f +
                             (3.0f - float(k)) * 0.25f;
            EXPECT_NEAR(rStrip.m_Positions[i].y, fY, 1e-3f) << i;
            EXPECT_NEAR(rStrip.m_Positions[i].x, (310.0f + 2.19f * float(i)) / 1280.0f * 1000.0f, 1e-3f);
            EXPECT_EQ(rStrip.m_Positions[i].z, bPlayer ? 0.0f : 1.0f);
            EXPECT_EQ(rStrip.m_Colours[i], bPlayer ? 0xFF0695CCu : 0xFF0F38A0u);
            EXPECT_EQ(rStrip.m_Uvs[2 * i], 0.96875f);
            EXPECT_EQ(rStrip.m_Uvs[2 * i + 1], 0.53125f);
            EXPECT_EQ(rStrip.m_Indices[i], i);
        }
    }
    // Drawn again with no update between (the pause screen over the game):
    // the same strips, not each one further off its trace.
    const std::vector<RecordedStrip> first = m_pPrims->m_Strips;
    m_pPrims->m_Strips.clear();
    Beacon().Render();
    ASSERT_EQ(m_pPrims->m_Strips.size(), first.size());
    for (size_t s = 1; s < first.size(); ++s)
        EXPECT_EQ(m_pPrims->m_Strips[s].m_Positions[100].y, first[s].m_Positions[100].y) << s;
    if (pMaterial)
        OvNodeBase::Release(pMaterial);
}
