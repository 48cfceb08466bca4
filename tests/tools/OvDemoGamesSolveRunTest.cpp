// The demo's assembly, nano and lights games solved as a player solves them:
// the player steps up to the terminal in half-second steps and stops, the game
// opens, it is played through the program's own pointer events (SDL motion
// and button events pumped by the program) until it is won, and the player is
// back in the room and walks away.
#include "OvDemoGamesRunTest.h"

#include <array>
#include <cmath>
#include <deque>
#include <vector>

#include "game/minigames/OvMiniGameRandom.h"
#include "game/minigames/Starwake_MiniAssemble.h"
#include "game/minigames/Starwake_MiniLights.h"
#include "game/minigames/Starwake_MiniNano.h"
#include "ui/CObjectEntry.h"
#include "ui/SceneManager.h"

namespace
{
float Distance(OvVector2 a, OvVector2 b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Every draw the same: the games' random set-ups come out the same each run.
int FirstDraw()
{
    return 0;
}
}  // namespace

class OvDemoGamesSolveRunTest : public OvDemoGamesRunTest
{
protected:
    void TearDown() override
    {
        OvSetMiniGameRandSource(nullptr);
        OvDemoGamesRunTest::TearDown();
    }

    // Where a window pixel lands in the layout, as the maze reads the pointer:
    // measured at two pixels (twice round, as the platform layer may hold back
    // the first motion); the mapping is affine on each axis.
    struct PixelMap
    {
        float m_afOrigin[2] = {};
        float m_afScale[2] = {};
        OvVector2 At(int32_t iX, int32_t iY) const
        {
            return OvVector2(m_afOrigin[0] + m_afScale[0] * float(iX), m_afOrigin[1] + m_afScale[1] * float(iY));
        }
        std::array<int32_t, 2> PixelOf(OvVector2 point) const
        {
            return {int32_t(std::lround((point.x - m_afOrigin[0]) / m_afScale[0])),
                    int32_t(std::lround((point.y - m_afOrigin[1]) / m_afScale[1]))};
        }
    };
    PixelMap MeasureMazePointer(const Starwake_MiniAssemble& rMaze)
    {
        constexpr int32_t aiPixels[2] = {kPictureSize / 4, kPictureSize * 3 / 4};
        OvVector2 at[2];
        for (int iRound = 0; iRound < 2; ++iRound)
            for (int i = 0; i < 2; ++i)
            {
                SdlPointerToPixel(aiPixels[i], aiPixels[i]);
                MiniGameFrame();
                at[i] = rMaze.m_Pointer;
            }
        PixelMap map;
        const float fSpan = float(aiPixels[1] - aiPixels[0]);
        map.m_afScale[0] = (at[1].x - at[0].x) / fSpan;
        map.m_afScale[1] = (at[1].y - at[0].y) / fSpan;
        map.m_afOrigin[0] = at[0].x - map.m_afScale[0] * float(aiPixels[0]);
        map.m_afOrigin[1] = at[0].y - map.m_afScale[1] * float(aiPixels[0]);
        return map;
    }

    // The pointer's way, pixel by pixel, that drags a piece held with the grab
    // offset from its start into the tray without touching a section or a
    // wall (searched with the game's own collision test over the board with
    // its pulses left out: the drag waits for them). Empty when there is none.
    static std::vector<std::array<int32_t, 2>> MazeWay(const Starwake_MiniAssemble& rMaze, const PixelMap& map,
                                                       std::array<int32_t, 2> start, OvVector2 grab, float fRadius)
    {
        Starwake_MazeBoard board = *rMaze.m_pBoard;
        for (Starwake_MazePulse& pulse : board.m_aPulses)
            pulse.m_bOn = 0;
        const auto piece = [&](int32_t iX, int32_t iY) { return map.At(iX, iY) - grab; };
        const auto free = [&](int32_t iX, int32_t iY) {
            const OvVector2 at = piece(iX, iY);
            // Out of the maze and away from the tray the piece would be sent home.
            if (Distance(at, STARWAKE_MAZE_CENTRE) > 247.0f &&
                Distance(at, STARWAKE_ASSEMBLY_TRAY_ZONE) > STARWAKE_ASSEMBLY_TRAY_ZONE_RADIUS)
                return false;
            return !Starwake_MoveBlocked(board, at, fRadius, at).m_bHit;
        };
        const int32_t n = kPictureSize;
        std::vector<int32_t> from(size_t(n * n), -1);
        std::deque<int32_t> open = {start[1] * n + start[0]};
        from[size_t(open.front())] = open.front();
        while (!open.empty())
        {
            const int32_t iCell = open.front();
            open.pop_front();
            const int32_t iX = iCell % n, iY = iCell / n;
            if (Distance(piece(iX, iY), rMaze.m_Tray) < rMaze.m_fTrayRadius - 4.0f)
            {
                std::vector<std::array<int32_t, 2>> way;
                for (int32_t i = iCell; i != start[1] * n + start[0]; i = from[size_t(i)])
                    way.insert(way.begin(), {i % n, i / n});
                return way;
            }
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                {
                    const int32_t iToX = iX + dx, iToY = iY + dy;
                    if ((!dx && !dy) || iToX < 0 || iToY < 0 || iToX >= n || iToY >= n ||
                        from[size_t(iToY * n + iToX)] >= 0 || !free(iToX, iToY) ||
                        Starwake_MoveBlocked(board, piece(iX, iY), fRadius, piece(iToX, iToY)).m_bHit)
                        continue;
                    from[size_t(iToY * n + iToX)] = iCell;
                    open.push_back(iToY * n + iToX);
                }
        }
        return {};
    }

    // Whether the piece may wait where it stands however the pulses turn: no
    // pulse reaches it even standing on its angle.
    static bool SafeToWait(const Starwake_MiniAssemble& rMaze, OvVector2 at, float fRadius)
    {
        Starwake_MazeBoard board = *rMaze.m_pBoard;
        for (Starwake_MazePulse& pulse : board.m_aPulses)
            pulse.m_fAngle = Starwake_MazeAngleOf(at);
        return !Starwake_MoveBlocked(board, at, fRadius, at).m_bHit;
    }
    // Whether the pulses leave the piece alone through the next second of the
    // way (one step a frame, the pulses turned as the game turns them, a few
    // degrees to spare either side).
    bool PulsesClear(const Starwake_MiniAssemble& rMaze, const std::vector<OvVector2>& pieces, size_t uiFirst,
                     float fRadius) const
    {
        OvVector2 from = rMaze.m_Items[0].m_Position;
        for (size_t j = uiFirst; j < pieces.size() && j < uiFirst + 60; ++j)
        {
            for (float fSpare : {-8.0f, 0.0f, 8.0f})
            {
                Starwake_MazeBoard board = *rMaze.m_pBoard;
                for (Starwake_MazePulse& pulse : board.m_aPulses)
                    pulse.m_fAngle = std::fmod(
                        pulse.m_fAngle + pulse.m_fSpeed * m_fFrameSeconds * float(j - uiFirst + 1) + fSpare + 720.0f,
                        360.0f);
                if (Starwake_MoveBlocked(board, from, fRadius, pieces[j]).m_bHit ||
                    Starwake_MoveBlocked(board, pieces[j], fRadius, pieces[j]).m_bHit)
                    return false;
            }
            from = pieces[j];
        }
        return true;
    }

    // What the board does if the catalyst ring rests at a step from now on:
    // the molecules turned frame by frame from where they stand, each meeting
    // a catalyst within 3 layout units taking its colour once a pass, as a
    // player expects them to.
    struct NanoForecast
    {
        bool m_bExplodes = false;
        int m_iWonAfter = -1;   // frames until the rule holds; -1 never
    };
    static NanoForecast Forecast(const Starwake_MiniNano& rNano, int32_t iStep, int iFrames)
    {
        constexpr float kRadians = 3.14159265f / 180.0f;
        struct Slot
        {
            NanoMolecule m_Molecule;
            uint32_t m_uiRing;
            float m_fAngle;
        };
        std::vector<Slot> slots;
        float afRingAngle[NANO_RING_COUNT] = {};
        for (uint32_t r = 0; r < NANO_RING_COUNT; ++r)
        {
            const NanoMoleculeRing& rRing = rNano.m_pRings[r];
            afRingAngle[r] = rRing.m_fAngle;
            for (uint32_t j = 0; rRing.m_uiActive && j < rRing.m_uiMoleculeCount; ++j)
                if (rRing.m_pMolecules[j].m_uiActive)
                    slots.push_back({rRing.m_pMolecules[j], r, 360.0f / float(rRing.m_uiMoleculeCount) * float(j)});
        }
        NanoForecast forecast;
        for (int iFrame = 0; iFrame < iFrames; ++iFrame)
        {
            uint32_t auiCount[NANO_COLOUR_COUNT] = {};
            for (Slot& rSlot : slots)
            {
                const NanoMoleculeRing& rRing = rNano.m_pRings[rSlot.m_uiRing];
                const float t = (rSlot.m_fAngle + afRingAngle[rSlot.m_uiRing]) * kRadians;
                const float fX = rRing.m_fCentreX + rRing.m_fRadius * std::sin(t);
                const float fY = rRing.m_fCentreY - rRing.m_fRadius * std::cos(t);
                bool bTouching = false;
                for (uint32_t k = 0; k < rNano.m_uiCatalystCount && !bTouching; ++k)
                {
                    const NanoCatalyst& rCatalyst = rNano.m_pCatalysts[k];
                    const float u = (45.0f * float(k) + 45.0f * float(iStep)) * kRadians;
                    const float fDX = rNano.m_fCatalystCentreX + rNano.m_fCatalystRadius * std::sin(u) - fX;
                    const float fDY = rNano.m_fCatalystCentreY - rNano.m_fCatalystRadius * std::cos(u) - fY;
                    if (!rCatalyst.m_uiActive || fDX * fDX + fDY * fDY > 9.0f)
                        continue;
                    bTouching = true;
                    if (rSlot.m_Molecule.m_uiTouching)
                        continue;
                    if (rSlot.m_Molecule.m_uiVolatile || rCatalyst.m_uiVolatile)
                    {
                        forecast.m_bExplodes = true;
                        return forecast;
                    }
                    rSlot.m_Molecule.m_uiColour = rCatalyst.m_uiColour;
                }
                rSlot.m_Molecule.m_uiTouching = bTouching ? 1u : 0u;
                if (!rSlot.m_Molecule.m_uiVolatile && rSlot.m_Molecule.m_uiColour < NANO_COLOUR_COUNT)
                    ++auiCount[rSlot.m_Molecule.m_uiColour];
            }
            bool bHolds = !rNano.m_Conditions.empty();
            for (const NanoRuleCondition& c : rNano.m_Conditions)
                bHolds = bHolds && c.m_uiColourA < NANO_COLOUR_COUNT && c.m_uiColourB < NANO_COLOUR_COUNT &&
                         c.m_uiColourC < NANO_COLOUR_COUNT &&
                         Starwake_MiniNano::Compare(c.m_uiOperator1, auiCount[c.m_uiColourA], auiCount[c.m_uiColourB]) &&
                         Starwake_MiniNano::Compare(c.m_uiOperator2, auiCount[c.m_uiColourB], auiCount[c.m_uiColourC]);
            // Won: nothing after it counts.
            if (bHolds)
            {
                forecast.m_iWonAfter = iFrame;
                return forecast;
            }
            for (uint32_t r = 0; r < NANO_RING_COUNT; ++r)
                afRingAngle[r] += rNano.m_pRings[r].m_fSpeed;
        }
        return forecast;
    }

    // The game ends won, the player is back in the room once the result card
    // has closed and, a second later (the room's hold on the player ends with
    // the card's closing), walks away.
    void WonAndWalksAway(const OvAdventureGame_MiniGameBase& rGame, int iFrames)
    {
        ASSERT_TRUE(MiniGameFramesUntil([&] { return rGame.m_iResult != OvMiniGameResult_Running; }, iFrames));
        EXPECT_EQ(rGame.m_iResult, OvMiniGameResult_Success);
        ASSERT_TRUE(BackInTheRoom()) << "the game never ended";
        for (int i = 0; i < 60; ++i)
            MiniGameFrame();
        WalkAway();
    }
};

// The assembly maze: the layout's tray stands where the game's tray is; the
// piece, pressed on its centre with the pointer, is dragged out through the
// open sections past the pulse and let go in the tray, which wins the maze.
TEST_F(OvDemoGamesSolveRunTest, TheAssemblyPieceIsDraggedIntoTheTrayWithThePointer)
{
    auto* pMaze = dynamic_cast<Starwake_MiniAssemble*>(PlayAtTerminal("Demo_Terminal_Assemble"));
    ASSERT_NE(pMaze, nullptr);
    Starwake_MiniAssemble& rMaze = *pMaze;
    ASSERT_EQ(rMaze.m_Items.size(), 1u);

    CObjectEntry* pTray = SceneManager::Get().FindObject(StringIdHash("MINIGAME_VORKAN_AS\\TRAY"));
    ASSERT_NE(pTray, nullptr) << "the layout has no tray";
    ASSERT_NE(pTray->m_pScene, nullptr);
    EXPECT_TRUE(pTray->m_bVisible);
    EXPECT_TRUE(pTray->m_bInDrawList);
    float fTrayX = 0.0f, fTrayY = 0.0f;
    pTray->GetPosition(fTrayX, fTrayY);
    const float fToLayoutX = 1280.0f / pTray->m_pScene->m_fSceneWidth;
    const float fToLayoutY = 720.0f / pTray->m_pScene->m_fSceneHeight;
    // Its size is a fraction of the layout's.
    const OvVector2 trayCentre(fTrayX * fToLayoutX + 0.5f * pTray->GetWidth() * 1280.0f,
                               fTrayY * fToLayoutY + 0.5f * pTray->GetHeight() * 720.0f);
    EXPECT_LT(Distance(trayCentre, rMaze.m_Tray), 1.0f) << trayCentre.x << ", " << trayCentre.y;
    EXPECT_NEAR(pTray->GetWidth() * 1280.0f, 2.0f * rMaze.m_fTrayRadius, 1.0f);

    const PixelMap map = MeasureMazePointer(rMaze);
    ASSERT_GT(std::fabs(map.m_afScale[0]), 1.0f) << "the maze does not follow the pointer";
    ASSERT_GT(std::fabs(map.m_afScale[1]), 1.0f) << "the maze does not follow the pointer";
    const Starwake_MazeObject& rPiece = rMaze.m_Items[0];
    const std::array<int32_t, 2> start = map.PixelOf(rPiece.m_Position);
    SdlPointerToPixel(start[0], start[1]);
    MiniGameFrame();
    SdlLeftButton(true);
    MiniGameFrame();
    ASSERT_EQ(rMaze.m_iHeldItem, 0) << "the press on the piece's centre does not take it";
    const OvVector2 grab = rMaze.m_GrabOffset;

    const std::vector<std::array<int32_t, 2>> way = MazeWay(rMaze, map, start, grab, rPiece.m_fRadius);
    ASSERT_FALSE(way.empty()) << "no way out of the maze at this window's pointer steps";
    std::vector<OvVector2> pieces;
    for (const std::array<int32_t, 2>& pixel : way)
        pieces.push_back(map.At(pixel[0], pixel[1]) - grab);
    for (size_t i = 0; i < way.size(); ++i)
    {
        const OvVector2 next = pieces[i];
        // Where the piece may wait, it waits until the pulses let the next
        // second of the way through.
        if (SafeToWait(rMaze, rPiece.m_Position, rPiece.m_fRadius))
        {
            bool bClear = PulsesClear(rMaze, pieces, i, rPiece.m_fRadius);
            for (int iWait = 0; iWait < 600 && !bClear; ++iWait)
            {
                MiniGameFrame();
                bClear = PulsesClear(rMaze, pieces, i, rPiece.m_fRadius);
            }
            ASSERT_TRUE(bClear) << "the pulses never let step " << i << " through";
        }
        SdlPointerToPixel(way[i][0], way[i][1]);
        MiniGameFrame();
        ASSERT_EQ(rMaze.m_iResult, OvMiniGameResult_Running) << "step " << i << " of " << way.size();
        ASSERT_EQ(rMaze.m_iHeldItem, 0) << "step " << i;
        ASSERT_LT(Distance(rPiece.m_Position, next), 0.01f) << "the piece does not follow the pointer, step " << i;
    }
    SdlLeftButton(false);
    WonAndWalksAway(rMaze, 120);
}

// The nano puzzle as the demo sets it up ("Easy", a bomb on the inner ring),
// solved as a player reads the board: the catalyst ring is turned to the step
// from which the molecules' own turning meets the rule without a catalyst on
// the bomb's way, and each click waits until the step it rests on leaves the
// bomb alone.
TEST_F(OvDemoGamesSolveRunTest, TheNanoRingsAreSolvedByTurningTheCatalystsAroundTheBomb)
{
    OvSetMiniGameRandSource(&FirstDraw);
    auto* pNano = dynamic_cast<Starwake_MiniNano*>(PlayAtTerminal("Demo_Terminal_Nano"));
    ASSERT_NE(pNano, nullptr);
    Starwake_MiniNano& rNano = *pNano;
    ASSERT_TRUE(MiniGameFramesUntil([&] { return rNano.m_iPhase == NanoPhase_Running; }))
        << "the molecules never arrive";
    bool bBomb = false;
    for (uint32_t j = 0; j < NANO_MOLECULE_COUNT; ++j)
        bBomb = bBomb || (rNano.m_pRings[1].m_pMolecules[j].m_uiActive && rNano.m_pRings[1].m_pMolecules[j].m_uiVolatile);
    EXPECT_TRUE(bBomb) << "the demo's inner ring holds no bomb";

    const auto step = [&] { return int32_t(rNano.m_fCatalystAngle) / 45 % 8; };
    int iClicks = 0;
    for (int iRound = 0; iRound < 12 && rNano.m_iResult == OvMiniGameResult_Running; ++iRound)
    {
        int32_t iTarget = -1;
        for (int32_t iTurn : {0, -1, 1, -2, 2, -3, 3, 4})
        {
            const int32_t iStep = (step() + iTurn + 8) % 8;
            const NanoForecast forecast = Forecast(rNano, iStep, 1500);
            if (!forecast.m_bExplodes && forecast.m_iWonAfter >= 0)
            {
                iTarget = iStep;
                break;
            }
        }
        ASSERT_GE(iTarget, 0) << "no step of the catalyst ring solves the board from here";
        if (iTarget == step())
            break;
        // The next step on the short way; the click waits until resting there
        // for the turn and the input delay leaves the bomb alone.
        const int32_t iWay = (iTarget - step() + 8) % 8 <= 4 ? 1 : -1;
        const int32_t iNext = (step() + iWay + 8) % 8;
        ASSERT_TRUE(MiniGameFramesUntil([&] { return !Forecast(rNano, iNext, 200).m_bExplodes; }, 1500))
            << "step " << iNext << " never leaves the bomb alone";
        const float fBefore = rNano.m_fCatalystAngle;
        // BTN_BTM turns on by 45 degrees, BTN_TOP back.
        if (iWay > 0)
            PointAtLayout(920.6f, 304.5f);
        else
            PointAtLayout(943.8f, 177.3f);
        MiniGameFrame();
        ClickLeft();
        ++iClicks;
        ASSERT_NE(rNano.m_fCatalystAngle, fBefore)
            << "click " << iClicks << " did not turn the catalysts; state " << rNano.m_iState << ", phase "
            << rNano.m_iPhase << ", selection " << rNano.m_iSelection;
        ASSERT_EQ(step(), iNext);
        ASSERT_TRUE(MiniGameFramesUntil([] {
            return SceneManager::Get().IsObjectAnimationDone(StringIdHash("MINIGAME_NANO\\CATALYSTS"));
        }));
        // Past the input delay before the next click.
        for (int i = 0; i < 40; ++i)
            MiniGameFrame();
    }
    EXPECT_GT(iClicks, 0) << "the board was solved without a turn";
    EXPECT_NE(rNano.m_iPhase, NanoPhase_Exploding) << "the bomb met a catalyst";
    WonAndWalksAway(rNano, 1500);
}

// The ring of lights: the pointer rests on the button until the running light
// enters the win window, and a click there wins.
TEST_F(OvDemoGamesSolveRunTest, TheLightsAreStoppedInTheWinWindowWithAClick)
{
    auto* pLights = dynamic_cast<Starwake_MiniLights*>(PlayAtTerminal("Demo_Terminal_Lights"));
    ASSERT_NE(pLights, nullptr);
    Starwake_MiniLights& rLights = *pLights;

    PointAtLayout(634.1f, 591.1f);
    MiniGameFrame();
    ASSERT_EQ(rLights.m_iPreviousSelection, 0) << "the pointer is not on the button";
    const auto inWindow = [&] { return Starwake_MiniLights::InWindow(rLights.GetInnerPosition(), rLights.m_aiWinWindow); };
    // From outside the window to its first position, so the click lands well inside it.
    ASSERT_TRUE(MiniGameFramesUntil([&] { return !inWindow(); }));
    ASSERT_TRUE(MiniGameFramesUntil(inWindow));
    ClickLeft();
    WonAndWalksAway(rLights, 30);
}

// The ring of lights' first press after its intro, at a frame rate: the card
// closed as its OK button closes it, the pointer on STOP and clicked once on
// the first frame the lights run: that first click stops the lights (the round
// ends, won or lost).
class OvDemoGamesFirstPressRunTest : public OvDemoGamesSolveRunTest
{
protected:
    void FirstClickStopsTheLights(float fFrameSeconds)
    {
        OvAdventureGame_MiniGameManager* pGames = LoadActWithGames();
        ASSERT_NE(pGames, nullptr);
        // Opened as the terminal opens it: the walk up is not what this run is about.
        auto* pScript = dynamic_cast<OvSgLuaScriptNode*>(InstanceOf(kDemoMiniGameScriptName));
        ASSERT_NE(pScript, nullptr);
        pScript->CallScriptFunction("StartLights", 1);
        auto* pLights = dynamic_cast<Starwake_MiniLights*>(pGames->GetCurrentGame());
        ASSERT_NE(pLights, nullptr);
        OvAdventureGame_Overlays& rOverlay = OvAdventureGame_OverlayManager::Get()->m_Overlays;
        m_fFrameSeconds = fFrameSeconds;
        for (int i = 0; i < 600 && !rOverlay.IsPopupOpen(); ++i)
            MiniGameFrame();
        ASSERT_TRUE(rOverlay.IsPopupOpen()) << "no intro card";
        const uint32_t uiCard = StringIdHash("POPUP\\POPUP_GENERIC");
        for (int i = 0; i < 600 && !SceneManager::Get().IsObjectAnimationDone(uiCard); ++i)
            MiniGameFrame();
        // Closed as its OK button closes it; the pointer already rests on STOP.
        PointAtLayout(634.1f, 591.1f);
        MiniGameFrame();
        rOverlay.ClosePopup(true);
        for (int i = 0; i < 600 && pLights->m_iState != OvMiniGameState_Playing; ++i)
            MiniGameFrame();
        ASSERT_EQ(pLights->m_iState, OvMiniGameState_Playing) << "the lights do not run once the card is down";
        ClickLeft();
        EXPECT_EQ(pLights->m_fCurrentSpeed, 0.0f) << "the first click on STOP did nothing";
        EXPECT_NE(pLights->m_iResult, OvMiniGameResult_Running);
    }
};

TEST_F(OvDemoGamesFirstPressRunTest, AtFourFramesASecondTheFirstClickOnTheLightsButtonAfterTheIntroCounts)
{
    FirstClickStopsTheLights(0.25f);
}

TEST_F(OvDemoGamesFirstPressRunTest, AtFifteenFramesASecondTheFirstClickOnTheLightsButtonAfterTheIntroCounts)
{
    FirstClickStopsTheLights(1.0f / 15.0f);
}

TEST_F(OvDemoGamesFirstPressRunTest, AtSixtyFramesASecondTheFirstClickOnTheLightsButtonAfterTheIntroCounts)
{
    FirstClickStopsTheLights(1.0f / 60.0f);
}
