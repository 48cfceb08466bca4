// The demo's mini-games lost and won as a player meets them, and left: the
// player steps up to a terminal, plays with the real pointer (SDL's motion and
// button events through the program's pump), sees the result card, and is
// back in the room and walks away. A lost game never holds the player.
#include "OvDemoGamesRunTest.h"

#include <cmath>

#include "game/minigames/OvMiniGameRandom.h"
#include "platform/OvPointerMode.h"
#include "game/minigames/Starwake_MiniBeacon.h"
#include "game/minigames/Starwake_MiniHack.h"
#include "game/minigames/Starwake_MiniLights.h"
#include "game/minigames/Starwake_MiniNano.h"
#include "game/minigames/Starwake_MiniPanel.h"
#include "tools/demo/OvDemoPanelLights.h"
#include "ui/CObjectEntry.h"
#include "ui/SceneManager.h"

namespace
{
// The hack's seven glyph buttons and the keypad's nine keys, in layout pixels.
constexpr float kHackButtonX[7] = {417.76f, 548.0f, 684.0f, 823.0f, 483.59f, 615.94f, 753.92f};
constexpr float kHackButtonY[7] = {420.0f, 420.0f, 420.0f, 420.0f, 485.0f, 485.0f, 485.0f};
float KeyX(int32_t iKey)
{
    return 510.0f + 119.0f * float(iKey % 3);
}
float KeyY(int32_t iKey)
{
    return 264.0f + 113.0f * float(iKey / 3);
}
constexpr float kLightsButton[2] = {634.1f, 591.1f};
constexpr float kPi = 3.14159265f;

// Every draw the same middling figure: the beacon's danger line then stands
// in reach of the knob, and the nano's catalysts come out as the demo's.
int MiddleDraw()
{
    return 500;
}
int ZeroDraw()
{
    return 0;
}
}  // namespace

class OvDemoGamesLeaveRunTest : public OvDemoGamesRunTest
{
protected:
    void TearDown() override
    {
        OvSetMiniGameRandSource(nullptr);
        OvDemoGamesRunTest::TearDown();
    }

    OvAdventureGame_MiniGameBase* Current() const { return m_pMiniGames->GetCurrentGame(); }
    bool Running(const OvAdventureGame_MiniGameBase& rGame) const
    {
        return rGame.m_iResult == OvMiniGameResult_Running;
    }

public:
    // The beacon: the left knob taken at its centre and turned clockwise round
    // it until the amplitude passes the danger line.
    void LoseTheBeacon()
    {
        Starwake_MiniBeacon& rBeacon = *m_pMiniGames->m_pBeacon;
        ASSERT_LT(rBeacon.GetDangerAmplitude(), 0.9f) << "the danger line out of the knob's reach";
        const OvAdventureGame_VelaControl* pKnob = rBeacon.m_ppControls[OV_BEACON_LEFT_KNOB];
        ASSERT_NE(pKnob, nullptr);
        PointAtLayout(pKnob->m_fPosX, pKnob->m_fPosY);
        MiniGameFrame();
        SdlLeftButton(true);
        MiniGameFrame();
        ASSERT_EQ(rBeacon.m_bGrab, 1) << "the press on the knob does not take it";
        // Ten window pixels out (a window pixel is 20 layout pixels here), in
        // steps of 15 degrees; the step across the top counts nothing.
        for (int i = 0; i < 80 && Running(rBeacon); ++i)
        {
            const float fRad = std::fmod(165.0f - 15.0f * float(i) + 720.0f, 360.0f) * kPi / 180.0f;
            PointAtLayout(pKnob->m_fPosX - std::sin(fRad) * 200.0f, pKnob->m_fPosY - std::cos(fRad) * 200.0f);
            MiniGameFrame();
        }
        SdlLeftButton(false);
        MiniGameFrame();
    }

    // The hack: a button with another glyph than the one in flight is taken,
    // so the glyph arrives unmatched and its one life is gone.
    void LoseTheHack()
    {
        Starwake_MiniHack& rHack = *m_pMiniGames->m_pHacking;
        ASSERT_TRUE(MiniGameFramesUntil([&] { return rHack.m_aLanes[0].m_bActive != 0; }));
        int32_t iOther = -1;
        for (int32_t i = 0; i < 7 && iOther < 0; ++i)
            if (rHack.m_aButtons[i].m_uiGlyph != rHack.m_aLanes[0].m_uiGlyph)
                iOther = i;
        ASSERT_GE(iOther, 0);
        ClickLayout(kHackButtonX[iOther], kHackButtonY[iOther]);
        EXPECT_EQ(rHack.m_iSelected, iOther) << "the click does not take the button";
        MiniGameFramesUntil([&] { return !Running(rHack); });
    }

    // The keypad: once its order has flashed, a key that is not the first.
    void LoseTheKeypad()
    {
        Starwake_MiniPanel& rPanel = *m_pMiniGames->m_pPanel;
        ASSERT_TRUE(WaitForTheKeypadsOrder(rPanel));
        const int32_t iWrong = (rPanel.m_Sequence[0] + 4) % 9;
        ClickLayout(KeyX(iWrong), KeyY(iWrong));
        for (int i = 0; i < 30 && Running(rPanel); ++i)
            MiniGameFrame();
    }
    bool WaitForTheKeypadsOrder(const Starwake_MiniPanel& rPanel)
    {
        return MiniGameFramesUntil([&] {
            return rPanel.m_iMode == Starwake_MiniPanel::MODE_WAITING && !rPanel.m_Sequence.empty() &&
                   rPanel.m_iShown == int32_t(rPanel.m_Sequence.size());
        });
    }

    // The lights: the button pressed while the running light is well away
    // from the target and its band.
    void LoseTheLights()
    {
        Starwake_MiniLights& rLights = *m_pMiniGames->m_pLights;
        PointAtLayout(kLightsButton[0], kLightsButton[1]);
        const auto farFromTheTarget = [&] {
            const int32_t n = rLights.GetInnerPosition();
            for (int32_t d = -4; d <= 4; ++d)
            {
                const int32_t m = (n + d + OV_MINI_LIGHTS_RING) % OV_MINI_LIGHTS_RING;
                if (Starwake_MiniLights::InWindow(m, rLights.m_aiSafeWindow) ||
                    Starwake_MiniLights::InWindow(m, rLights.m_aiWinWindow))
                    return false;
            }
            return true;
        };
        ASSERT_TRUE(MiniGameFramesUntil(farFromTheTarget));
        SdlLeftButton(true);
        MiniGameFrame();
        SdlLeftButton(false);
        for (int i = 0; i < 30 && Running(rLights); ++i)
            MiniGameFrame();
    }

    // The nano: the catalyst ring turned on by its lower button, onto the
    // path of the bomb in the inner ring.
    void LoseTheNano()
    {
        Starwake_MiniNano& rNano = *m_pMiniGames->m_pNano;
        const float fBefore = rNano.m_fCatalystAngle;
        ClickLayout(920.6f, 304.5f);
        EXPECT_NE(rNano.m_fCatalystAngle, fBefore) << "the click does not turn the ring";
        MiniGameFramesUntil([&] { return !Running(rNano); }, 1200);
    }

    // With the game over and back in the room, the player backs off the
    // terminal with "s" in short steps until it is well out of the volume,
    // and no game opens. (It stops short of the neighbouring terminals: from
    // the hack's box "s" leads on into the keypad's volume a metre further.)
    void WalkAwayFrom(const char* pcTerminal)
    {
        ASSERT_FALSE(m_pMiniGames->IsRunning()) << "the game still runs";
        for (uint32_t i = 0; i < m_pAdventure->GetModalScreenCount(); ++i)
            ASSERT_NE(m_pAdventure->m_ModalScreens.Get(i), m_pMiniGames) << "the game still holds the room";
        for (int i = 0; i < 12 && FromTerminal(pcTerminal) < kDemoTerminalRadius + 0.3f; ++i)
            ASSERT_FALSE(Step('s', 15)) << "walking away opened a game";
        EXPECT_GT(FromTerminal(pcTerminal), kDemoTerminalRadius + 0.3f) << "the player does not walk away";
    }

    struct Loss
    {
        const char* m_pcTerminal;
        void (OvDemoGamesLeaveRunTest::*m_pfnLose)();
        OvMiniGameRandFn m_pfnDraws;   // null: the library's draws
    };

    // The act loaded fresh, the player steps up to the terminal and loses its
    // game through the pointer: the fail card shows, the game ends, and the
    // player is back in the room and walks away.
    void LoseAndWalkAway(const Loss& loss)
    {
        OvSetMiniGameRandSource(loss.m_pfnDraws);
        OvAdventureGame_MiniGameBase* pGame = PlayAtTerminal(loss.m_pcTerminal);
        ASSERT_NE(pGame, nullptr);
        (this->*loss.m_pfnLose)();
        ASSERT_EQ(pGame->m_iResult, OvMiniGameResult_Fail);
        ASSERT_TRUE(FailCardThenBackInTheRoom());
        EXPECT_EQ(pGame->m_iState, OvMiniGameState_Idle) << "started again";
        EXPECT_EQ(pGame->m_bLoaded, 0);
        WalkAwayFrom(loss.m_pcTerminal);
    }
};

// Each game lost through the pointer lets the player go. (The assembly maze's
// loss is played in OvDemoGamesRunTest.)
TEST_F(OvDemoGamesLeaveRunTest, TheLostBeaconShowsItsFailCardAndLetsThePlayerWalkAway)
{
    LoseAndWalkAway({"Demo_Terminal_Beacon", &OvDemoGamesLeaveRunTest::LoseTheBeacon, &MiddleDraw});
}
TEST_F(OvDemoGamesLeaveRunTest, TheLostHackShowsItsFailCardAndLetsThePlayerWalkAway)
{
    LoseAndWalkAway({"Demo_Terminal_Hack", &OvDemoGamesLeaveRunTest::LoseTheHack, nullptr});
}
TEST_F(OvDemoGamesLeaveRunTest, TheLostKeypadShowsItsFailCardAndLetsThePlayerWalkAway)
{
    LoseAndWalkAway({kDemoPanelTerminal, &OvDemoGamesLeaveRunTest::LoseTheKeypad, nullptr});
}
TEST_F(OvDemoGamesLeaveRunTest, TheLostLightsShowTheirFailCardAndLetThePlayerWalkAway)
{
    LoseAndWalkAway({kDemoLightsTerminal, &OvDemoGamesLeaveRunTest::LoseTheLights, nullptr});
}
TEST_F(OvDemoGamesLeaveRunTest, TheLostNanoShowsItsFailCardAndLetsThePlayerWalkAway)
{
    LoseAndWalkAway({"Demo_Terminal_Nano", &OvDemoGamesLeaveRunTest::LoseTheNano, &ZeroDraw});
}

// After a lost game the player stands against the box, where the game let it
// go: standing there, or a short step back off it, opens nothing; a step into
// the box opens it again, without leaving its reach first.
TEST_F(OvDemoGamesLeaveRunTest, AnEndedTerminalOpensAgainWhenThePlayerWalksIntoIt)
{
    OvAdventureGame_MiniGameBase* pGame = PlayAtTerminal(kDemoPanelTerminal);
    ASSERT_NE(pGame, nullptr);
    LoseTheKeypad();
    ASSERT_TRUE(FailCardThenBackInTheRoom());
    ASSERT_LT(FromTerminalFace(kDemoPanelTerminal), FloorReach()) << FromTerminal(kDemoPanelTerminal) << " m from the box";
    for (int i = 0; i < 30; ++i)
    {
        MiniGameFrame();
        ASSERT_FALSE(m_pMiniGames->IsRunning()) << "standing against the box opened the game again";
    }
    ASSERT_FALSE(Step('s', 8)) << "a step back off the box opened the game again";
    EXPECT_TRUE(Step('w', 30)) << "a step into the box did not open it again, " << FromTerminal(kDemoPanelTerminal)
                               << " m from the box";
    EXPECT_EQ(Current(), pGame);
}

// The hack won with the pointer: each glyph in flight is matched by taking
// the button with its glyph and turning it the glyph's way before it arrives.
TEST_F(OvDemoGamesLeaveRunTest, TheHackIsWonWithThePointerAndThePlayerWalksAway)
{
    ASSERT_NE(LoadActWithGames(), nullptr);
    ASSERT_TRUE(StepUpToTerminal("Demo_Terminal_Hack"));
    Starwake_MiniHack& rHack = *m_pMiniGames->m_pHacking;
    ASSERT_EQ(Current(), &rHack);
    ASSERT_TRUE(PlayWhenLoaded(rHack));
    // The glyph that arrives next: the one furthest down its lane.
    const auto next = [&]() -> const Starwake_HackLane* {
        const Starwake_HackLane* pNext = nullptr;
        for (const Starwake_HackLane& rLane : rHack.m_aLanes)
            if (rLane.m_bActive && (!pNext || rLane.m_fProgress > pNext->m_fProgress))
                pNext = &rLane;
        return pNext;
    };
    for (int i = 0; i < 3000 && Running(rHack); ++i)
    {
        const Starwake_HackLane* pLane = next();
        if (!pLane)
        {
            MiniGameFrame();
            continue;
        }
        int32_t iButton = -1;
        for (int32_t b = 0; b < 7 && iButton < 0; ++b)
            if (rHack.m_aButtons[b].m_uiGlyph == pLane->m_uiGlyph)
                iButton = b;
        ASSERT_GE(iButton, 0) << "no button has the glyph in flight";
        if (rHack.m_iSelected == iButton && rHack.m_aButtons[iButton].m_uiRotation == pLane->m_uiRotation)
            MiniGameFrame();
        else
            ClickLayout(kHackButtonX[iButton], kHackButtonY[iButton]);
    }
    EXPECT_EQ(rHack.m_iResult, OvMiniGameResult_Success) << rHack.GetNumLives() << " lives";
    ASSERT_TRUE(BackInTheRoom()) << "the won hack never ended";
    WalkAwayFrom("Demo_Terminal_Hack");
}

// The keypad won with the pointer: once its order has flashed, its keys are
// clicked in that order.
TEST_F(OvDemoGamesLeaveRunTest, TheKeypadIsWonWithThePointerAndThePlayerWalksAway)
{
    ASSERT_NE(LoadActWithGames(), nullptr);
    ASSERT_TRUE(StepUpToTerminal(kDemoPanelTerminal));
    Starwake_MiniPanel& rPanel = *m_pMiniGames->m_pPanel;
    ASSERT_EQ(Current(), &rPanel);
    ASSERT_TRUE(PlayWhenLoaded(rPanel));
    ASSERT_TRUE(WaitForTheKeypadsOrder(rPanel));
    ASSERT_EQ(rPanel.m_Sequence.size(), size_t(kDemoPanelKeys));
    const std::vector<int32_t> order = rPanel.m_Sequence;
    for (size_t i = 0; i < order.size(); ++i)
    {
        ClickLayout(KeyX(order[i]), KeyY(order[i]));
        if (i + 1 < order.size())
        {
            EXPECT_EQ(rPanel.m_iEntered, int32_t(i + 1))
                << "key " << order[i] + 1 << " not taken; pointer mode " << g_bPointerMode << ", selection "
                << rPanel.m_iSelection;
        }
    }
    for (int i = 0; i < 60 && Running(rPanel); ++i)
        MiniGameFrame();
    EXPECT_EQ(rPanel.m_iResult, OvMiniGameResult_Success);
    ASSERT_TRUE(BackInTheRoom()) << "the opened keypad never ended";
    WalkAwayFrom(kDemoPanelTerminal);
}

// The hack lost, left and walked into again: its intro card comes first and
// holds the game; the new attempt starts with empty lanes, and at four frames
// a second its first glyph is drawn down its lane to the target, where it is
// judged: a click on the button with its glyph (turned its way) about a
// second before it gets there counts.
TEST_F(OvDemoGamesLeaveRunTest, TheHackComeBackToAfterALossJudgesItsGlyphAtTheTargetAtFourFramesASecond)
{
    ASSERT_NE(PlayAtTerminal("Demo_Terminal_Hack"), nullptr);
    Starwake_MiniHack& rHack = *m_pMiniGames->m_pHacking;
    LoseTheHack();
    ASSERT_EQ(rHack.m_iResult, OvMiniGameResult_Fail);
    ASSERT_TRUE(FailCardThenBackInTheRoom());
    WalkAwayFrom("Demo_Terminal_Hack");
    bool bOpened = false;
    for (int i = 0; i < 12 && !bOpened; ++i)
        bOpened = Step('w');
    ASSERT_TRUE(bOpened) << "walking back in does not open the hack";
    ASSERT_EQ(Current(), &rHack);
    ASSERT_TRUE(OvAdventureGame_OverlayManager::Get()->m_Overlays.IsPopupOpen()) << "no intro card";
    for (int i = 0; i < 30; ++i)
        MiniGameFrame();
    EXPECT_EQ(rHack.m_iSpawned, 0) << "glyphs sent under the intro card";

    ASSERT_TRUE(MiniGameFramesUntil([&] { return rHack.m_iState == OvMiniGameState_Playing; }));
    const auto laneElement = [](int32_t iLane) {
        return SceneManager::Get().FindObject(GetMiniHackIds().m_auiGlyphs[iLane]);
    };
    for (int32_t i = 0; i < OV_HACK_LANES; ++i)
    {
        ASSERT_NE(laneElement(i), nullptr);
        EXPECT_FALSE(laneElement(i)->m_bVisible) << "lane " << i << " shows a glyph of the lost game";
    }
    ASSERT_TRUE(MiniGameFramesUntil([&] { return rHack.m_aLanes[0].m_bActive != 0; }));

    m_fFrameSeconds = 0.25f;
    const Starwake_HackLane& rLane = rHack.m_aLanes[0];
    int32_t iButton = -1;
    for (int32_t b = 0; b < 7 && iButton < 0; ++b)
        if (rHack.m_aButtons[b].m_uiGlyph == rLane.m_uiGlyph)
            iButton = b;
    ASSERT_GE(iButton, 0);
    rHack.m_aButtons[iButton].m_uiRotation = rLane.m_uiRotation;
    float fDrawnX = 0.0f, fClickedAt = -1.0f;
    for (int i = 0; i < 60 && rLane.m_bActive; ++i)
    {
        if (fClickedAt < 0.0f && rLane.m_fProgress >= 0.8f)
        {
            fClickedAt = rLane.m_fProgress;
            ClickLayout(kHackButtonX[iButton], kHackButtonY[iButton]);
            continue;
        }
        if (laneElement(0)->m_bVisible)
            fDrawnX = SceneManager::Get().EditObjectRenderState(GetMiniHackIds().m_auiGlyphs[0])->m_fX * 1280.0f;
        MiniGameFrame();
    }
    m_fFrameSeconds = 1.0f / 60.0f;
    ASSERT_FALSE(rLane.m_bActive) << "the glyph never arrived";
    EXPECT_GT(fClickedAt, 0.0f);
    EXPECT_EQ(rHack.m_iSelected, iButton) << "the click does not take the button";
    EXPECT_NEAR(fDrawnX, 379.0f, 0.5f) << "where the glyph was last drawn before it was judged";
    EXPECT_EQ(rHack.GetNumLives(), 1) << "the matched glyph cost the life";
    EXPECT_NE(rHack.m_iResult, OvMiniGameResult_Fail);
}
