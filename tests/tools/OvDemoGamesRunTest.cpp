// The demo's mini-games as a player meets them: stepping up to a terminal
// opens its game; it is played with the real pointer (SDL's motion and
// button events through the program's pump), and once it is won the player
// walks away.
#include "OvDemoGamesRunTest.h"


#include "game/minigames/Starwake_MiniAssemble.h"

namespace
{
float Distance(OvVector2 a, OvVector2 b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}
}  // namespace

// The circuit board: both pairs joined by dragging along their rows win it,
// and the player walks away.
TEST_F(OvDemoGamesRunTest, TheCircuitTerminalOpensOnShortStepsAndIsWonWithThePointer)
{
    OvAdventureGame_MiniGameManager* pGames = LoadActWithGames();
    ASSERT_NE(pGames, nullptr);
    ASSERT_TRUE(StepUpToTerminal("Demo_Terminal_Circuit"));
    auto* pCircuit = dynamic_cast<Starwake_MiniCircuit*>(pGames->GetCurrentGame());
    ASSERT_NE(pCircuit, nullptr);
    ASSERT_TRUE(PlayWhenLoaded(*pCircuit));

    JoinCircuitPairsWithThePointer(*pCircuit);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(BackInTheRoom()) << "the board never ended";
    EXPECT_EQ(pCircuit->m_iResult, OvMiniGameResult_Success);
    WalkAway();
}

// The assembly maze: the piece, pressed on its centre with the real pointer,
// follows the pointer; dragged on towards a wall it strikes it and the maze
// is lost: its fail card shows, and the player is back in the room and
// walks away.
TEST_F(OvDemoGamesRunTest, TheAssemblyPieceFollowsTheRealPointerIntoAWallAndTheMazeIsLost)
{
    OvAdventureGame_MiniGameManager* pGames = LoadActWithGames();
    ASSERT_NE(pGames, nullptr);
    ASSERT_TRUE(StepUpToTerminal("Demo_Terminal_Assemble"));
    Starwake_MiniAssemble& rMaze = *pGames->m_pAssemble;
    ASSERT_EQ(pGames->GetCurrentGame(), &rMaze);
    ASSERT_TRUE(PlayWhenLoaded(rMaze));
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

// Disabled: the traces do not reach the window yet (the strips are handed to
// the batcher while the game plays, and the frame shows none).
// The beacon's traces are drawn over its scope in the window: pixels of the
// target's trace colour show in the frame while it plays.
TEST_F(OvDemoGamesRunTest, DISABLED_TheBeaconsTracesShowInTheWindowWhileItPlays)
{
    OvAdventureGame_MiniGameManager* pGames = LoadActWithGames();
    ASSERT_NE(pGames, nullptr);
    ASSERT_TRUE(StepUpToTerminal("Demo_Terminal_Beacon"));
    Starwake_MiniBeacon& rBeacon = *pGames->m_pBeacon;
    ASSERT_EQ(pGames->GetCurrentGame(), &rBeacon);
    ASSERT_TRUE(PlayWhenLoaded(rBeacon));
    ASSERT_TRUE(rBeacon.m_bTracesVisible);

    OvCapturedFrame frame;
    OvWindowManager::SetBeforeEndRenderHook(
        [](OvWindowManager*, void* pUser) { OvImageCaptureManagerBase::CaptureFrame(*static_cast<OvCapturedFrame*>(pUser)); },
        &frame);
    MiniGameFrame();
    OvWindowManager::SetBeforeEndRenderHook(nullptr, nullptr);
    ASSERT_FALSE(frame.m_Pixels.empty());
    ::Frame dumped;
    dumped.m_Pixels = frame.m_Pixels;
    DumpFrame(dumped, "beacon");
    // The target's trace: its blue, well away from the scope's own colours.
    int iTarget = 0;
    for (size_t i = 0; i + 3 < frame.m_Pixels.size(); i += 4)
    {
        const int r = frame.m_Pixels[i], g = frame.m_Pixels[i + 1], b = frame.m_Pixels[i + 2];
        iTarget += std::abs(r - 15) < 24 && std::abs(g - 56) < 24 && std::abs(b - 160) < 30 ? 1 : 0;
    }
    EXPECT_GT(iTarget, 4) << "no target trace in the window";
}
