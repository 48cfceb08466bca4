// The lights game over its written package and the real mini-game manager:
// the target and start draws, the win and tolerance windows (also across 0),
// the middle ring's colours and brightness, the running lights and their
// trail, the near miss that restarts silently, the loss with its card, and
// the element ids.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "OvMiniPanelLightsTestFixture.h"
#include "render/OvEntityStandIns.h"
#include "ui/KeyFrame.h"

namespace
{
namespace Ids = StarwakeLightsIds;

class MiniLightsTest : public MiniPanelLightsTest
{
protected:
    // A round with target T (middle positions) and the start draw, the game's
    // own start without the manager.
    void StartWith(int iTargetDraw, int iStartDraw)
    {
        ScriptedDraws() = {iTargetDraw, iStartDraw};
        Lights().Start();
    }
    // The lights stand with the inner light at ring position n; a press.
    int32_t PressAt(int32_t n)
    {
        Lights().m_iState = OvMiniGameState_Playing;
        Lights().m_iResult = OvMiniGameResult_Running;
        Lights().m_fPosition = float(Lights().m_iTarget / 2 - n);
        Lights().EvaluateRingPosition();
        return Lights().m_iResult;
    }
    // The pointer's button pressed and released where it stands.
    void Press()
    {
        Click(true);
        Frame();
        Click(false);
        Frame();
    }
};

struct LampColour
{
    uint8_t m_ucRed, m_ucGreen, m_ucBlue;
};
constexpr LampColour kGreen = {0x30, 0xE0, 0x00}, kYellow = {0xFC, 0xEA, 0x0B}, kRed = {0xED, 0x1C, 0x24};
}  // namespace

TEST_F(MiniLightsTest, TheTargetIsEvenAndTheLightsStartNineToTwentySixPositionsAway)
{
    struct Case
    {
        int m_iTargetDraw, m_iStartDraw;
        int32_t m_iTarget;
        float m_fPosition;
    };
    const Case cases[] = {{0, 0, 0, 9.0f},      {71, 17, 0, 26.0f}, {72 + 33, 18, 34, 9.0f},
                          {70, 35, 70, 26.0f}, {1, 9, 2, 18.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_iTargetDraw);
        StartWith(c.m_iTargetDraw, c.m_iStartDraw);
        EXPECT_EQ(Lights().m_iTarget, c.m_iTarget);
        EXPECT_FLOAT_EQ(Lights().m_fPosition, c.m_fPosition);
    }
}

TEST_F(MiniLightsTest, PressesWinInTheWinWindowRestartInTheBandAndFailOutside)
{
    // Target ring position h = T / 2; offsets are ring positions from it.
    struct Case
    {
        int m_iTargetDraw;
        uint32_t m_uiWin, m_uiSafe;
        int32_t m_aiWin[2], m_aiSafe[2];
        std::vector<std::pair<int32_t, int32_t>> m_Presses;   // lit position, result
    };
    const Case cases[] = {
        // The construction sizes: only the target itself wins, no band.
        {20, 1, 1, {10, 10}, {10, 10}, {{10, 1}, {9, 2}, {11, 2}}},
        {20, 4, 4, {8, 12}, {6, 14}, {{8, 1}, {12, 1}, {7, 3}, {6, 3}, {13, 3}, {14, 3}, {5, 2}, {15, 2}}},
        // Target position 1 with win size 6: the window crosses 0.
        {2, 6, 2, {34, 4}, {33, 5}, {{34, 1}, {35, 1}, {0, 1}, {4, 1}, {33, 3}, {5, 3}, {32, 2}, {6, 2}}},
        // Position 35 with win size 2: the window ends past 35.
        {70, 2, 2, {34, 0}, {33, 1}, {{0, 1}, {34, 1}, {1, 3}, {2, 2}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.m_iTargetDraw) + " win " + std::to_string(c.m_uiWin));
        Lights().SetWinSize(c.m_uiWin);
        Lights().SetSafeSize(c.m_uiSafe);
        StartWith(c.m_iTargetDraw, 0);
        EXPECT_EQ(Lights().m_aiWinWindow[0], c.m_aiWin[0]);
        EXPECT_EQ(Lights().m_aiWinWindow[1], c.m_aiWin[1]);
        EXPECT_EQ(Lights().m_aiSafeWindow[0], c.m_aiSafe[0]);
        EXPECT_EQ(Lights().m_aiSafeWindow[1], c.m_aiSafe[1]);
        for (const auto& [n, iResult] : c.m_Presses)
            EXPECT_EQ(PressAt(n), iResult) << "lit at " << n;
    }
    // Sizes no ring can hold neither overflow nor stall.
    Lights().SetWinSize(0xFFFFFFFFu);
    Lights().SetSafeSize(0xFFFFFFFFu);
    StartWith(20, 0);
    EXPECT_GE(Lights().m_aiWinWindow[0], 0);
    EXPECT_LE(Lights().m_aiWinWindow[1], 35);
}

TEST_F(MiniLightsTest, TheMiddleRingShowsTheZonesAndTheBrightnessTable)
{
    Lights().SetWinSize(2);
    Lights().SetSafeSize(3);
    StartWith(0, 0);
    struct Case
    {
        int32_t m_iPair;   // the even middle position m
        int32_t m_iC;      // its distance: 2r - 1, or 2r across the seam
        LampColour m_Colour;
        float m_fFirst, m_fSecond;
    };
    const Case cases[] = {{0, 0, kGreen, 1.0f, 1.0f},   {2, 1, kGreen, 1.0f, 1.0f},   {70, 2, kGreen, 1.0f, 1.0f},
                          {4, 3, kYellow, 1.0f, 1.0f},  {68, 4, kYellow, 1.0f, 1.0f}, {6, 5, kYellow, 1.0f, 1.0f},
                          {8, 7, kRed, 1.0f, 1.0f},     {18, 17, kRed, 0.55f, 0.5f},  {50, 22, kRed, 0.3f, 0.25f},
                          {46, 26, kRed, 0.16f, 0.14f}, {40, 32, kRed, 0.07f, 0.06f}, {36, 35, kRed, 0.04f, 0.03f},
                          {38, 34, kRed, 0.05f, 0.04f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_iPair);
        for (int32_t j : {c.m_iPair, c.m_iPair + 1})
        {
            const LightsLamp& r = Lights().m_aMiddle[j];
            EXPECT_EQ(r.m_ucRed, c.m_Colour.m_ucRed);
            EXPECT_EQ(r.m_ucGreen, c.m_Colour.m_ucGreen);
            EXPECT_EQ(r.m_ucBlue, c.m_Colour.m_ucBlue);
            EXPECT_EQ(r.m_ucAlpha, 255);
        }
        EXPECT_NEAR(Lights().m_aMiddle[c.m_iPair].m_fBrightness, c.m_fFirst, 1e-5f);
        EXPECT_NEAR(Lights().m_aMiddle[c.m_iPair + 1].m_fBrightness, c.m_fSecond, 1e-5f);
    }
    for (const LightsLamp* pRing : {Lights().m_aInner, Lights().m_aOuter})
        for (int32_t i = 0; i < OV_MINI_LIGHTS_RING; ++i)
        {
            EXPECT_EQ(pRing[i].m_ucGreen, kGreen.m_ucGreen);
            EXPECT_FLOAT_EQ(pRing[i].m_fBrightness, 0.1f);
            EXPECT_FLOAT_EQ(pRing[i].m_fResting, 0.1f);
        }
}

TEST_F(MiniLightsTest, TheLightsRunMirroredLeaveAFadingTrailAndDrawIntoTheirElements)
{
    Lights().SetSpeed(0.0f);
    ScriptedDraws() = {10, 0};
    StartAndPlay(Lights());
    // h = 5, position 9: inner at 5 - 9 = -4 (32), outer at 14.
    Frame();
    EXPECT_FLOAT_EQ(Lights().m_fPosition, 9.0f) << "speed 0 stands";
    EXPECT_EQ(Lights().GetInnerPosition(), 32);
    EXPECT_EQ(Lights().GetOuterPosition(), 14);
    EXPECT_FLOAT_EQ(Lights().m_aInner[32].m_fBrightness, 1.0f);
    EXPECT_FLOAT_EQ(Lights().m_aOuter[14].m_fBrightness, 1.0f);
    EXPECT_FLOAT_EQ(Lights().m_aInner[31].m_fBrightness, 0.1f);
    Frame();
    const KeyFrame* pLit = SceneManager::Get().EditObjectRenderState(Ids::LightId(Ids::RING_INNER, 33));
    ASSERT_NE(pLit, nullptr);
    EXPECT_EQ(pLit->m_ucAlpha, 255);
    EXPECT_EQ(pLit->m_ucGreen, 0xE0);
    const KeyFrame* pRest = SceneManager::Get().EditObjectRenderState(Ids::LightId(Ids::RING_INNER, 1));
    ASSERT_NE(pRest, nullptr);
    EXPECT_EQ(pRest->m_ucAlpha, 25) << "255 x 0.1, truncated";

    // One position on: the old light drops to a half and fades to rest.
    Lights().m_fPosition = 10.0f;
    Frame();
    EXPECT_FLOAT_EQ(Lights().m_aInner[31].m_fBrightness, 1.0f);
    EXPECT_NEAR(Lights().m_aInner[32].m_fBrightness, 0.5f - 0.75f / 60.0f, 1e-5f);
    Frame(60);
    EXPECT_FLOAT_EQ(Lights().m_aInner[32].m_fBrightness, 0.1f);

    // Speed in ring positions per second; a negative speed runs the other way
    // and whole turns bring the position back.
    for (float fSpeed : {6.0f, -6.0f})
    {
        SCOPED_TRACE(fSpeed);
        Lights().m_fPosition = 10.0f;
        Lights().m_fCurrentSpeed = fSpeed;
        Frame(60);
        EXPECT_NEAR(Lights().m_fPosition, 10.0f + fSpeed, 1e-3f);
    }
    Lights().m_fPosition = 1.0f;
    Lights().m_fCurrentSpeed = -60.0f;
    Frame(3);
    EXPECT_GE(Lights().m_fPosition, -1.0f - 1e-3f);
    EXPECT_LT(Lights().m_fPosition, 36.0f);
}

TEST_F(MiniLightsTest, ANearMissRestartsSilentlyAndAMissFailsWithTheCardAndTheCallback)
{
    m_pGames->SetCallback(MakeScript("won", "global function Won() PropRecord('won') end\n"), "Won");
    m_pGames->SetFailCallback(MakeScript("lost", "global function Lost() PropRecord('lost') end\n"), "Lost");
    Lights().SetWinSize(1);
    Lights().SetSafeSize(4);
    ScriptedDraws() = {20, 0, 40, 5};
    StartAndPlay(Lights());
    // From now on the game has a name, so the overlay would show its cards.
    m_Neighbours.m_MiniGame = "BEACON";

    // The band: h = 10, lit at 9.
    g_bPointerMode = 1;
    MoveToLayout(634.1f, 591.1f);
    Frame();
    Lights().m_fPosition = 1.0f;
    Press();
    EXPECT_EQ(Lights().m_iResult, OV_MINI_LIGHTS_RESULT_NEAR_MISS);
    EXPECT_FLOAT_EQ(Lights().m_fCurrentSpeed, 0.0f);
    ASSERT_TRUE(FramesUntil([&] { return Lights().m_iState == OvMiniGameState_Playing; }));
    EXPECT_EQ(Lights().m_iTarget, 40) << "a new round";
    EXPECT_FLOAT_EQ(Lights().m_fPosition, 14.0f);
    EXPECT_FALSE(Overlay().IsPopupOpen()) << "no card";
    EXPECT_TRUE(g_PropRecords.empty()) << "no callback";

    // Outside the band: lost, with the fail card and the callback.
    Lights().m_fPosition = 10.0f;
    Press();
    EXPECT_EQ(Lights().m_iResult, OvMiniGameResult_Fail);
    // A second press after the stop changes nothing.
    Lights().m_fPosition = 0.0f;
    Press();
    EXPECT_EQ(Lights().m_iResult, OvMiniGameResult_Fail);
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"lost"}));
    ASSERT_TRUE(FramesUntil([&] { return Overlay().IsPopupOpen(); })) << "the fail card";
    Overlay().ClosePopup(true);
    ASSERT_TRUE(FramesUntil([&] { return !m_pGames->IsRunning(); }));
    EXPECT_EQ(Lights().m_iState, OvMiniGameState_Idle);
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"lost"}));
}

TEST_F(MiniLightsTest, APressOnTheTargetWinsAndNoPositionIsPrintedOverThePlayersPicture)
{
    m_pGames->SetCallback(MakeScript("won", "global function Won() PropRecord('won') end\n"), "Won");
    ScriptedDraws() = {20, 0};
    StartAndPlay(Lights());
    // The running position is a developer read-out: outside the debug overlay's mode nothing is printed.
    OvGetDebugTextStandIn().m_Entries.clear();
    OvGetDebugTextStandIn().m_bRecording = true;
    m_pGames->m_pCurrent->Render();
    OvGetDebugTextStandIn().m_bRecording = false;
    EXPECT_TRUE(OvGetDebugTextStandIn().m_Entries.empty());

    g_bPointerMode = 1;
    MoveToLayout(634.1f, 591.1f);
    Frame();
    EXPECT_EQ(Lights().m_iPreviousSelection, 0) << "the pointer is on the button";
    Lights().m_fPosition = 0.0f;
    Press();
    EXPECT_EQ(Lights().m_iResult, OvMiniGameResult_Success);
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"won"}));
    ASSERT_TRUE(FramesUntil([&] { return !m_pGames->IsRunning(); }));
    EXPECT_EQ(Lights().m_iState, OvMiniGameState_Idle);
}

TEST(MiniLightsIdsTest, EveryIdIsTheHashOfItsNameAndTheLightsAreNamedByNumber)
{
    const std::pair<const char*, uint32_t> table[] = {
        {"MINIGAME_POSLIGHTS", Ids::SCENE},
        {"PRESS_START", Ids::PRESS_START},
        {"PRESS_END", Ids::PRESS_END},
        {"OFF", Ids::OFF},
        {"ON", Ids::ON},
        {"MINIGAME_POSLIGHTS\\MAINBTN", Ids::MAINBTN},
        {"MINIGAME_POSLIGHTS\\CENTRERING01_ANIM", Ids::CENTRERING01_ANIM},
        {"MINIGAME_POSLIGHTS\\CENTRERING02_ANIM", Ids::CENTRERING02_ANIM},
        {"MINIGAME_POSLIGHTS\\CORNERAREA", Ids::CORNERAREA},
        {"MINIGAME_POSLIGHTS\\CENTRERINGCROSS", Ids::CENTRERINGCROSS},
        {"MINIGAME_POSLIGHTS\\MIDDLERINGS_COLOUR", Ids::MIDDLERINGS_COLOUR},
        {"LOOP_START", Ids::LOOP_START},
        {"LOOP_END", Ids::LOOP_END},
        {"WIN_START", Ids::WIN_START},
        {"WIN_END", Ids::WIN_END},
        {"LOSE_START", Ids::LOSE_START},
        {"LOSE_END", Ids::LOSE_END},
        {"MINIGAME_POSLIGHTS\\LIGHTSPANEL", Ids::LIGHTSPANEL},
    };
    for (const auto& [pcName, uiId] : table)
        EXPECT_EQ(uiId, StringIdHash(pcName)) << pcName;

    char acName[64];
    Ids::FormatLightName(acName, sizeof(acName), Ids::RING_INNER, 5);
    EXPECT_STREQ(acName, "MINIGAME_POSLIGHTS\\IN05");
    Ids::FormatLightName(acName, sizeof(acName), Ids::RING_INNER, 12);
    EXPECT_STREQ(acName, "MINIGAME_POSLIGHTS\\IN12");

    // Every lamp's element, from the patterns.
    Starwake_MiniLights lights;
    lights.Init();
    const struct
    {
        const char* m_pcRing;
        const LightsLamp* m_pLamps;
        int m_iCount;
    } rings[] = {{"IN", lights.m_aInner, 36}, {"MID", lights.m_aMiddle, 72}, {"OUT", lights.m_aOuter, 36}};
    for (const auto& ring : rings)
        for (int i = 0; i < ring.m_iCount; ++i)
        {
            std::snprintf(acName, sizeof(acName), "MINIGAME_POSLIGHTS\\%s%02d", ring.m_pcRing, i + 1);
            EXPECT_EQ(ring.m_pLamps[i].m_uiElementId, StringIdHash(acName)) << acName;
        }
}
