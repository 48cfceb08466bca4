// The demo's mini-games as a player meets them: stepping up to a terminal
// opens its game; it is played with the real pointer (SDL's motion and
// button events through the program's pump), and once it is won the player
// walks away.
#include "OvDemoGamesRunTest.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>


#include "game/minigames/Starwake_MiniAssemble.h"
#include "game/minigames/Starwake_MiniBeacon.h"
#include "game/minigames/Starwake_MiniNano.h"
#include "game/minigames/Starwake_MiniNanoIds.h"
#include "ui/UiDrawnQuads.h"
#include "ui/UiWindowCapture.h"

namespace
{
float Distance(OvVector2 a, OvVector2 b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}
constexpr float kDegrees = 3.14159265f / 180.0f;
}  // namespace

// The beacon played with the real pointer.
class OvDemoBeaconRunTest : public OvDemoGamesRunTest
{
protected:
    // The knob at (fX, fY) (layout pixels) turned until rfValue is within 0.04
    // of fGoal: pressed just below its centre, drawn down to a circle round it
    // (the angle stays), then carried round the circle, a turn against the
    // clock raising the value.
    void TurnKnob(float fX, float fY, const float& rfValue, float fGoal)
    {
        constexpr float kRadius = 60.0f;
        PointAtLayout(fX, fY + 25.0f);
        MiniGameFrame();
        SdlLeftButton(true);
        MiniGameFrame();
        float fAngle = 0.0f;   // degrees round the centre, 0 straight below it
        for (int i = 0; i < 400 && std::fabs(fGoal - rfValue) > 0.04f; ++i)
        {
            const float fError = fGoal - rfValue;
            fAngle += (fError > 0.0f ? -1.0f : 1.0f) * std::clamp(std::fabs(fError) * 360.0f, 4.0f, 20.0f);
            PointAtLayout(fX + kRadius * std::sin(fAngle * kDegrees), fY + kRadius * std::cos(fAngle * kDegrees));
            MiniGameFrame();
        }
        SdlLeftButton(false);
        MiniGameFrame();
        EXPECT_NEAR(rfValue, fGoal, 0.04f) << "the knob at " << fX << " does not reach its goal";
    }
};

// The circuit board: both pairs joined by dragging along their rows win it,
// and the player walks away.
TEST_F(OvDemoGamesRunTest, TheCircuitTerminalOpensOnShortStepsAndIsWonWithThePointer)
{
    auto* pCircuit = dynamic_cast<Starwake_MiniCircuit*>(PlayAtTerminal("Demo_Terminal_Circuit"));
    ASSERT_NE(pCircuit, nullptr);

    JoinCircuitPairsWithThePointer(*pCircuit);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(BackInTheRoom()) << "the board never ended";
    EXPECT_EQ(pCircuit->m_iResult, OvMiniGameResult_Success);
    WalkAway();
}

// The circuit board played with the real pointer.
class OvDemoCircuitRunTest : public OvDemoGamesRunTest
{
protected:
    // A wire drawn with the pointer: pressed on the first cell's centre, moved
    // cell by cell through the rest (a frame each), let go.
    void DrawWire(const Starwake_MiniCircuit& rCircuit, const std::vector<std::array<int32_t, 2>>& cells)
    {
        const auto pointAt = [&](const std::array<int32_t, 2>& cell) {
            PointAtLayout((float(cell[0]) + 0.5f) * float(rCircuit.m_iPitch) + 346.0f,
                          (float(cell[1]) + 0.5f) * float(rCircuit.m_iPitch) + 168.0f);
            MiniGameFrame();
        };
        pointAt(cells.front());
        SdlLeftButton(true);
        MiniGameFrame();
        for (size_t i = 1; i < cells.size(); ++i)
            pointAt(cells[i]);
        SdlLeftButton(false);
        MiniGameFrame();
    }
    // The two wires of a colour on the board, left one first.
    static std::array<CircuitWire, 2> Pair(const Starwake_MiniCircuit& rCircuit, int32_t iColour)
    {
        std::vector<CircuitWire> pair;
        for (const CircuitWire& rWire : rCircuit.m_Wires)
            if (rWire.m_iColour == iColour)
                pair.push_back(rWire);
        EXPECT_EQ(pair.size(), 2u) << "colour " << iColour;
        pair.resize(2);
        if (pair[1].m_iX < pair[0].m_iX)
            std::swap(pair[0], pair[1]);
        return {pair[0], pair[1]};
    }
};

// The circuit board lost as a player loses it: the pair whose row runs
// beside the heat sensor, joined straight, makes one powered wire there,
// which the sensor holds; the other pair, drawn round a bend past the sensor,
// makes a second, the sensor trips and the board is lost: its fail card
// shows, the player is back in the room and walks away.
TEST_F(OvDemoCircuitRunTest, TheCircuitIsLostWhenASecondWireIsDrawnBesideTheHeatSensor)
{
    auto* pCircuit = dynamic_cast<Starwake_MiniCircuit*>(PlayAtTerminal("Demo_Terminal_Circuit"));
    ASSERT_NE(pCircuit, nullptr);
    Starwake_MiniCircuit& rCircuit = *pCircuit;

    const CircuitPlacement* pSensor = nullptr;
    for (const CircuitPlacement& rPlacement : rCircuit.m_Placements)
        if (rPlacement.m_Component.m_iKind == CircuitKind_Sensor)
            pSensor = &rPlacement;
    ASSERT_NE(pSensor, nullptr) << "the demo board has no heat sensor";
    EXPECT_EQ(pSensor->m_Component.m_iHeatLimit, 1);
    const auto besideSensor = [&](const std::array<int32_t, 2>& cell) {
        return std::abs(cell[0] - pSensor->m_iX) <= 1 && std::abs(cell[1] - pSensor->m_iY) <= 1;
    };
    const std::array<CircuitWire, 2> blue = Pair(rCircuit, 0), red = Pair(rCircuit, 3);
    ASSERT_EQ(blue[0].m_iY, blue[1].m_iY);
    ASSERT_EQ(red[0].m_iY, red[1].m_iY);
    const bool bRedBeside = std::abs(red[0].m_iY - pSensor->m_iY) <= 1;
    ASSERT_NE(bRedBeside, std::abs(blue[0].m_iY - pSensor->m_iY) <= 1) << "one row runs beside the sensor";
    const std::array<CircuitWire, 2>& straight = bRedBeside ? red : blue;
    const std::array<CircuitWire, 2>& bent = bRedBeside ? blue : red;

    std::vector<std::array<int32_t, 2>> straightWay;
    for (int32_t iX = straight[0].m_iX; iX <= straight[1].m_iX; ++iX)
        straightWay.push_back({iX, straight[0].m_iY});
    DrawWire(rCircuit, straightWay);
    for (int i = 0; i < 10; ++i)
        MiniGameFrame();
    EXPECT_EQ(std::count_if(rCircuit.m_Wires.begin(), rCircuit.m_Wires.end(),
                            [](const CircuitWire& rWire) { return rWire.m_iLink >= 0; }),
              2)
        << "the straight pair is not joined";
    ASSERT_EQ(rCircuit.m_iResult, OvMiniGameResult_Running) << "one wire beside the sensor ends the board";

    // The other pair along its row, a row towards the sensor past it, and back.
    const int32_t iRow = bent[0].m_iY, iBend = iRow + (pSensor->m_iY > iRow ? 1 : -1);
    std::vector<std::array<int32_t, 2>> bentWay;
    for (int32_t iX = bent[0].m_iX; iX <= pSensor->m_iX - 1; ++iX)
        bentWay.push_back({iX, iRow});
    for (int32_t iX = pSensor->m_iX - 1; iX <= pSensor->m_iX + 1; ++iX)
        bentWay.push_back({iX, iBend});
    for (int32_t iX = pSensor->m_iX + 1; iX <= bent[1].m_iX; ++iX)
        bentWay.push_back({iX, iRow});
    ASSERT_TRUE(besideSensor({pSensor->m_iX, iBend})) << "the bend does not pass the sensor";
    DrawWire(rCircuit, bentWay);
    ASSERT_TRUE(MiniGameFramesUntil([&] { return rCircuit.m_iResult != OvMiniGameResult_Running; }, 60))
        << "the second wire beside the sensor does not trip it";
    EXPECT_EQ(rCircuit.m_iResult, OvMiniGameResult_Fail);
    ASSERT_TRUE(FailCardThenBackInTheRoom());
    WalkAway();
}

// The assembly maze: the piece, pressed on its centre with the real pointer,
// follows the pointer; dragged on towards a wall it strikes it and the maze
// is lost: its fail card shows, and the player is back in the room and
// walks away.
TEST_F(OvDemoGamesRunTest, TheAssemblyPieceFollowsTheRealPointerIntoAWallAndTheMazeIsLost)
{
    auto* pMaze = dynamic_cast<Starwake_MiniAssemble*>(PlayAtTerminal("Demo_Terminal_Assemble"));
    ASSERT_NE(pMaze, nullptr);
    Starwake_MiniAssemble& rMaze = *pMaze;
    ASSERT_FALSE(rMaze.m_Items.empty());

    const OvVector2 start = rMaze.m_Items[0].m_Position;
    PointAtLayout(start.x, start.y);
    MiniGameFrame();
    SdlLeftButton(true);
    MiniGameFrame();
    ASSERT_EQ(rMaze.m_iHeldItem, 0) << "the press on the piece's centre does not take it";
    // Two window pixels down and right (a window pixel is 20 layout pixels
    // here): the piece goes that way until a wall of the maze stops it.
    for (int i = 1; i <= 4 && rMaze.m_iResult == OvMiniGameResult_Running; ++i)
    {
        PointAtLayout(start.x + 20.0f * float(i), start.y + 20.0f * float(i));
        MiniGameFrame();
    }
    SdlLeftButton(false);
    MiniGameFrame();
    const OvVector2 moved = rMaze.m_Items[0].m_Position;
    EXPECT_GT(Distance(moved, start), 10.0f) << "the piece stays where it was";
    EXPECT_GT(moved.x - start.x, 5.0f);
    EXPECT_GT(moved.y - start.y, 5.0f);
    EXPECT_EQ(rMaze.m_iResult, OvMiniGameResult_Fail) << "no wall on the way";
    ASSERT_TRUE(FailCardThenBackInTheRoom());
    WalkAway();
}

// The beacon's traces are drawn under its layout, through the scope's open
// screen: in the captured window the screen holds the traces' blue.
TEST_F(OvDemoGamesRunTest, TheBeaconsTracesShowInTheWindowWhileItPlays)
{
    auto* pBeacon = dynamic_cast<Starwake_MiniBeacon*>(PlayAtTerminal("Demo_Terminal_Beacon"));
    ASSERT_NE(pBeacon, nullptr);
    ASSERT_TRUE(pBeacon->m_bTracesVisible);

    OvCapturedFrame frame;
    OvWindowManager::SetBeforeEndRenderHook(
        [](OvWindowManager*, void* pUser) { OvImageCaptureManagerBase::CaptureFrame(*static_cast<OvCapturedFrame*>(pUser)); },
        &frame);
    MiniGameFrame();
    OvWindowManager::SetBeforeEndRenderHook(nullptr, nullptr);
    ASSERT_GT(frame.m_uiWidth, 0u);
    ASSERT_EQ(frame.m_Pixels.size(), size_t(frame.m_uiWidth) * frame.m_uiHeight * 4u);
    UiDumpFrame(frame, "beacon");

    // The blue pixels inside the scope's screen (layout 300-980 by 180-390 of
    // 1280 by 720).
    const auto column = [&](float fLayoutX) { return int(fLayoutX / 1280.0f * float(frame.m_uiWidth)); };
    const auto row = [&](float fLayoutY) { return int(fLayoutY / 720.0f * float(frame.m_uiHeight)); };
    int iBlue = 0;
    for (int y = row(180.0f) + 1; y < row(390.0f); ++y)
        for (int x = column(300.0f) + 1; x < column(980.0f); ++x)
        {
            const UiPixel pixel = UiPixelAt(frame, x, y);
            iBlue += pixel.b > pixel.r + 50 && pixel.b > pixel.g + 20 ? 1 : 0;
        }
    EXPECT_GT(iBlue, (column(980.0f) - column(300.0f)) / 2) << "no trace shows in the scope";
}

// The beacon solved as a player does: the left knob turned to the target's
// amplitude, the right one to its frequency and the slider dragged towards
// its drift, all with the real pointer; the signal locks, the game is won and
// the player walks away.
TEST_F(OvDemoBeaconRunTest, TheBeaconIsTunedWithThePointerUntilItLocksAndIsWon)
{
    auto* pBeacon = dynamic_cast<Starwake_MiniBeacon*>(PlayAtTerminal("Demo_Terminal_Beacon"));
    ASSERT_NE(pBeacon, nullptr);
    Starwake_MiniBeacon& rBeacon = *pBeacon;

    TurnKnob(350.0f, 480.0f, rBeacon.m_fPlayerAmplitude, rBeacon.m_fTargetAmplitude);
    TurnKnob(706.0f, 480.0f, rBeacon.m_fPlayerFrequency, rBeacon.m_fTargetFrequency);
    ASSERT_EQ(rBeacon.m_iResult, OvMiniGameResult_Running) << "turning the knobs ended the game";

    // The slider, one window pixel (about 20 layout pixels, 0.13 of its
    // range) at a time from where the pointer stands, towards the drift: it
    // ends within about half a step of it.
    const float fSliderX = (rBeacon.m_fPhaseSpeed + 0.5f) * 118.87f + 465.86f, fSliderY = 480.28f;
    PointAtLayout(fSliderX, fSliderY);
    MiniGameFrame();
    SdlLeftButton(true);
    MiniGameFrame();
    for (int i = 1; i <= 12 && std::fabs(rBeacon.m_fTargetPhaseShift - rBeacon.m_fPhaseSpeed) > 0.07f; ++i)
    {
        const int32_t iWay = rBeacon.m_fTargetPhaseShift > rBeacon.m_fPhaseSpeed ? 1 : -1;
        SdlPointerToPixel(m_aiSdlPixel[0] + iWay, m_aiSdlPixel[1]);
        MiniGameFrame();
    }
    SdlLeftButton(false);
    MiniGameFrame();
    EXPECT_LE(std::fabs(rBeacon.m_fTargetPhaseShift - rBeacon.m_fPhaseSpeed), 0.08f) << "the slider is off the drift";

    // The phases drift together and the lock holds for its five seconds.
    // Watched until the round ends, whatever state the game reports meanwhile;
    // the lock may show only in the frame it wins, and a win comes only
    // through the lock.
    bool bLocked = rBeacon.m_bLocked;
    for (int i = 0; i < 3000 && rBeacon.m_iResult == OvMiniGameResult_Running; ++i)
    {
        MiniGameFrame();
        bLocked = bLocked || rBeacon.m_bLocked || rBeacon.m_iResult == OvMiniGameResult_Success;
    }
    EXPECT_TRUE(bLocked) << "the signal never locked";
    ASSERT_TRUE(BackInTheRoom()) << "the beacon never ended";
    EXPECT_EQ(rBeacon.m_iResult, OvMiniGameResult_Success);
    WalkAway();
}

// A game in front owns the pointer: the same sweep of the real pointer that
// turns the room's camera before the beacon opens leaves it where it stood
// while the beacon plays.
TEST_F(OvDemoBeaconRunTest, MovingThePointerOverAGameLeavesTheRoomsCameraWhereItWas)
{
    OvAdventureGame_MiniGameManager* pGames = LoadActWithGames();
    ASSERT_NE(pGames, nullptr);
    OvSgAdventureGame_CameraController* pCamera = m_pAdventure->m_pCameraController;
    ASSERT_NE(pCamera, nullptr);
    // The pointer swept to and fro across the window; the largest turn of
    // the camera's bearing and elevation it caused.
    const auto sweep = [&] {
        const float fBearing = pCamera->m_BearingSpring.m_fValue, fElevation = pCamera->m_ElevationSpring.m_fValue;
        float fTurn = 0.0f;
        for (int i = 0; i < 24; ++i)
        {
            SdlPointerMoveToPixel(i % 2 ? kPictureSize / 4 : kPictureSize * 3 / 4,
                                  i % 3 ? kPictureSize / 4 : kPictureSize * 3 / 4);
            MiniGameFrame();
            fTurn = std::max({fTurn, std::fabs(pCamera->m_BearingSpring.m_fValue - fBearing),
                              std::fabs(pCamera->m_ElevationSpring.m_fValue - fElevation)});
        }
        return fTurn;
    };
    EXPECT_GT(sweep(), 1e-3f) << "the pointer does not turn the camera in the room";

    ASSERT_TRUE(StepUpToTerminal("Demo_Terminal_Beacon"));
    Starwake_MiniBeacon& rBeacon = *pGames->m_pBeacon;
    ASSERT_TRUE(PlayWhenLoaded(rBeacon));
    EXPECT_EQ(sweep(), 0.0f) << "the pointer turns the room's camera behind the game";
    EXPECT_EQ(rBeacon.m_iState, OvMiniGameState_Playing);
}

// The nano at its terminal, drawn as the program draws it (the game's update
// after the frame's draw): its molecules go round, each drawn upright on its
// slot, and the bomb among them.
TEST_F(OvDemoGamesRunTest, TheNanosMoleculesAreDrawnUprightGoingRoundAtItsTerminal)
{
    auto* pNano = dynamic_cast<Starwake_MiniNano*>(PlayAtTerminal("Demo_Terminal_Nano"));
    ASSERT_NE(pNano, nullptr);
    ASSERT_TRUE(MiniGameFramesUntil([&] { return pNano->m_iPhase == NanoPhase_Running; }));
    std::vector<std::map<uint32_t, UiDrawnQuad>> frames;
    for (int i = 0; i < 2; ++i)
    {
        for (int k = 0; k < 30; ++k)
            MiniGameFrame();
        frames.push_back(UiDrawnQuads([&] { MiniGameFrame(); }));
    }
    size_t uiMolecules = 0;
    for (uint32_t r = 0; r < NANO_RING_COUNT; ++r)
        for (uint32_t j = 0; j < NANO_MOLECULE_COUNT; ++j)
        {
            if (!pNano->m_pRings[r].m_pMolecules[j].m_uiActive)
                continue;
            const uint32_t uiImage = g_NanoIds.m_auiMoleculeImages[r][j];
            ASSERT_TRUE(frames[0].count(uiImage) && frames[1].count(uiImage)) << "molecule " << r << ", " << j;
            ++uiMolecules;
            const UiDrawnQuad& at = frames[0].at(uiImage);
            const UiDrawnQuad& later = frames[1].at(uiImage);
            EXPECT_GT(std::hypot(later.m_fX - at.m_fX, later.m_fY - at.m_fY), 8.0f) << "molecule " << r << ", " << j;
            EXPECT_LT(later.m_fTilt, 0.02f) << "molecule " << r << ", " << j << " leans with its ring";
        }
    EXPECT_EQ(uiMolecules, 7u) << "the demo's six molecules and its bomb";
}
