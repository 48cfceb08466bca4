// The assembly maze run by the real mini-game manager over its written
// package: the five mazes, the board a script keeps, the dressing of the
// elements, dragging with the mouse (SDL events) and the pad, placement and
// sockets, the pulses, the sounds, failure and success.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "OvMiniAssembleMaze0Path.h"
#include "OvMiniAssembleTestFixture.h"
#include "core/OvStringIdHash.h"

namespace
{
// Gives the indices of the elements whose solid flag equals bWanted: 0 collects the open sections,
// 1 the walls that are present. Sets let the expected tables be compared whatever the order.
std::set<int32_t> Flags(const std::vector<Starwake_MazeElement>& elements, int32_t bWanted)
{
    std::set<int32_t> indices;
    for (size_t i = 0; i < elements.size(); ++i)
        if (elements[i].m_bSolid == bWanted)
            indices.insert(int32_t(i));
    return indices;
}

// The indices from 0 to iCount - 1, for table entries that mean the whole ring.
std::set<int32_t> All(int32_t iCount)
{
    std::set<int32_t> indices;
    for (int32_t i = 0; i < iCount; ++i)
        indices.insert(i);
    return indices;
}

// A point at an angle clockwise from straight up and a distance from the maze's centre. Screen y
// grows downwards, hence the minus before the cosine: 0 degrees at 180 gives (640, 180), 90
// degrees at 180 gives (820, 360).
OvVector2 Polar(float fDegrees, float fDistance)
{
    const float a = fDegrees * 3.14159265f / 180.0f;
    return OvVector2(640.0f + fDistance * std::sin(a), 360.0f - fDistance * std::cos(a));
}

}  // namespace

// Adds dragging by mouse events and a board of the script's own to the shared fixture; the tests
// here drive whole updates and then read the game's state, sounds and screen elements.
class AssemblyGameTest : public AssemblyTest
{
protected:
    // The mouse held down on the first point, then moved through the points,
    // one update a step, while the piece stays held.
    void DragAlong(const OvVector2* pPoints, size_t uiCount)
    {
        const std::vector<OvVector2> steps = AssemblyDragSteps(pPoints, uiCount);
        SdlMoveToLayout(steps[0].x, steps[0].y);
        SdlPressLeft(true);
        // The press needs an update of its own: the loop below runs while an item is held, and
        // without this frame it would end before its first step.
        Frame();
        // Stops as soon as the piece is let go, for instance when a collision fails the game. The
        // button stays down in either case, so the caller has to release it.
        for (size_t i = 1; i < steps.size() && Game().m_iHeldItem >= 0; ++i)
        {
            SdlMoveToLayout(steps[i].x, steps[i].y);
            Frame();
        }
    }
    // A board of the script's own: maze 7, everything solid, no items.
    void StartCustomBoard()
    {
        // The reset leaves the pulses' on flags as they are, so a test that ran another maze
        // before has to stop the game first. Items and openings are added after this call, then
        // StartMaze(7) runs the board.
        Game().ResetConditions();
        Game().m_iCurrentMaze = 7;
    }
};

TEST_F(AssemblyGameTest, TheFiveMazesBuildTheirTables)
{
    // One maze's expected tables. m_aOpen lists open sections for all four rings, while m_aWalls
    // lists the walls present in rings 0 to 2; ring 3's single wall is expected in each maze and
    // so has no entry.
    struct Maze
    {
        int32_t m_iMode;
        std::set<int32_t> m_aOpen[4];
        std::set<int32_t> m_aWalls[3];
        std::vector<std::vector<float>> m_Pulses;   // ring, angle, speed
        std::vector<std::vector<float>> m_Items;    // x, y, radius, kind
        std::vector<std::vector<float>> m_Holes;    // x, y, radius
    };
    // The two mode 0 mazes have one item and one hole, both at the centre. The mode 1 mazes have
    // as many holes as items, and the items start 16 from the tray's centre, spread evenly: with
    // three items the second is at 120 degrees, 265 + 8 = 273 down and 875 + 13.856 = 888.856
    // across.
    const Maze mazes[5] = {
        {0,
         {{2, 3}, {0, 5, 6, 10, 13, 14, 15}, {1, 2, 4}, {3}},
         {{1, 6, 11, 15}, {0, 2, 3, 5, 7}, {1, 3}},
         {{3, 0, 100}},
         {{640, 360, 16, 0}},
         {{640, 360, 24}}},
        {1,
         {{2, 3}, {4, 5, 6, 7, 9, 10, 14}, {1, 3, 4, 6}, {1, 3}},
         {{5, 8, 10, 14}, {2, 3, 4, 5, 7}, {1, 3}},
         {{1, 180, 100}, {2, 0, -100}},
         {{875, 249, 16, 1}, {875, 281, 16, 2}},
         {{610, 568, 24}, {470, 240, 24}}},
        {1,
         {{2, 3}, {1, 2, 4, 8, 11, 12, 14}, {1, 3, 4, 6}, All(4)},
         {{2, 4, 8, 12, 15}, {1, 2, 4, 5, 6, 7}, All(4)},
         {{1, 0, 100}, {2, 180, -100}, {3, 0, 100}},
         {{875, 249, 16, 3}, {888.856f, 273, 16, 4}, {861.144f, 273, 16, 5}},
         {{670, 575, 24}, {590, 155, 24}, {515, 440, 24}}},
        {0,
         {{2, 3}, {1, 5, 6, 13, 14, 15}, {0, 1, 5, 6, 7}, {1}},
         {{2, 6, 14}, {0, 1, 3, 6, 7}, {0, 1, 3}},
         {{2, 90, -100}},
         {{640, 360, 16, 1}},
         {{640, 360, 24}}},
        {1,
         {{2, 3}, All(16), {1, 5}, {1, 3}},
         {{1, 2, 4, 5, 7, 9, 11, 13, 15}, All(8), {1, 3}},
         {{1, 270, 100}, {3, 180, 100}},
         {{875, 249, 16, 1}, {875, 281, 16, 6}},
         {{754, 178, 24}, {850, 405, 24}}},
    };
    for (int32_t m = 0; m < 5; ++m)
    {
        SCOPED_TRACE("maze " + std::to_string(m));
        // Every pulse off first, so only the maze's own are on.
        Game().Stop();
        Game().m_iCurrentMaze = m;
        Game().Start();
        const Maze& maze = mazes[m];
        const Starwake_MazeBoard& board = *Game().m_pBoard;
        EXPECT_EQ(Game().m_iMode, maze.m_iMode);
        for (int32_t r = 0; r < 4; ++r)
        {
            EXPECT_EQ(Flags(board.m_aRings[r].m_Sections, 0), maze.m_aOpen[r]) << "ring " << r;
            EXPECT_EQ(Flags(board.m_aRings[r].m_Walls, 1), r < 3 ? maze.m_aWalls[r] : All(1)) << "ring " << r;
        }
        std::vector<std::vector<float>> pulses;
        // Read before any update has turned the pulses, so these are the starting angles.
        for (int32_t r = 0; r < 4; ++r)
            if (board.m_aPulses[r].m_bOn)
                pulses.push_back({float(r), board.m_aPulses[r].m_fAngle, board.m_aPulses[r].m_fSpeed});
        EXPECT_EQ(pulses, maze.m_Pulses);
        std::vector<std::vector<float>> items, holes;
        for (const Starwake_MazeObject& item : Game().m_Items)
        {
            items.push_back({item.m_Start.x, item.m_Start.y, item.m_fRadius, float(item.m_iKind)});
            EXPECT_EQ(item.m_Position, item.m_Start) << "each attempt starts the items at their start";
        }
        for (const Starwake_MazeObject& hole : Game().m_Holes)
            holes.push_back({hole.m_Position.x, hole.m_Position.y, hole.m_fRadius});
        EXPECT_EQ(items, maze.m_Items);
        EXPECT_EQ(holes, maze.m_Holes);
        EXPECT_EQ(Game().m_Tray, OvVector2(875.0f, 265.0f));
        EXPECT_EQ(Game().m_fTrayRadius, 32.0f);
        CloseCard();
    }
}

TEST_F(AssemblyGameTest, ARestartKeepsPulsesOnAndOtherMazeNumbersKeepTheScriptsBoard)
{
    Game().m_iCurrentMaze = 0;
    Game().Start();
    CloseCard();
    // An angle no maze sets, so that the 0 found after the restart can only come from the reset.
    Game().m_pBoard->m_aPulses[3].m_fAngle = 123.0f;
    Game().m_iCurrentMaze = 1;
    Game().Start();
    const Starwake_MazePulse& ring3 = Game().m_pBoard->m_aPulses[3];
    EXPECT_EQ(ring3.m_bOn, 1) << "maze 0 switched it on and the reset keeps on flags";
    EXPECT_EQ(ring3.m_fAngle, 0.0f);
    EXPECT_EQ(ring3.m_fSpeed, 0.0f);

    // The reset: items and holes gone, all solid, pulses at rest, on flags kept.
    Game().ResetConditions();
    EXPECT_TRUE(Game().m_Items.empty());
    EXPECT_TRUE(Game().m_Holes.empty());
    for (int32_t r = 0; r < 4; ++r)
    {
        EXPECT_TRUE(Flags(Game().m_pBoard->m_aRings[r].m_Sections, 0).empty());
        EXPECT_TRUE(Flags(Game().m_pBoard->m_aRings[r].m_Walls, 0).empty());
        EXPECT_EQ(Game().m_pBoard->m_aPulses[r].m_fAngle, 0.0f);
        EXPECT_EQ(Game().m_pBoard->m_aPulses[r].m_fSpeed, 0.0f);
    }
    EXPECT_EQ(Game().m_pBoard->m_aPulses[1].m_bOn, 1);

    // Maze 7: the script's own board and mode 0.
    Game().m_pBoard->m_aRings[1].m_Sections[4].m_bSolid = 0;
    Game().m_pBoard->m_aRings[0].m_Walls[9].m_bSolid = 0;
    ASSERT_TRUE(Game().AddItem(700.0f, 300.0f, 16.0f, 3));
    ASSERT_TRUE(Game().AddHole(600.0f, 400.0f, 24.0f));
    Game().m_iCurrentMaze = 7;
    // Set to 1 so that the 0 after the start is seen to be written by it.
    Game().m_iMode = 1;
    Game().Start();
    EXPECT_EQ(Game().m_iMode, 0);
    EXPECT_EQ(Flags(Game().m_pBoard->m_aRings[1].m_Sections, 0), (std::set<int32_t>{4}));
    EXPECT_EQ(Flags(Game().m_pBoard->m_aRings[0].m_Walls, 0), (std::set<int32_t>{9}));
    ASSERT_EQ(Game().m_Items.size(), 1u);
    EXPECT_EQ(Game().m_Items[0].m_Position, OvVector2(700.0f, 300.0f));
    EXPECT_EQ(Game().m_Holes.size(), 1u);

    // Only three items and six holes have elements.
    EXPECT_TRUE(Game().AddItem(1, 1, 16, 0));
    EXPECT_TRUE(Game().AddItem(2, 2, 16, 0));
    EXPECT_FALSE(Game().AddItem(3, 3, 16, 0));
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_TRUE(Game().AddHole(1, 1, 24));
    EXPECT_FALSE(Game().AddHole(1, 1, 24));
    EXPECT_EQ(Game().m_Items.size(), 3u);
    EXPECT_EQ(Game().m_Holes.size(), 6u);
}

TEST_F(AssemblyGameTest, SetUpShowsTheMazesObjectPiecesSocketsAndPulses)
{
    // Maze 1 has two items, two holes and the pulses of rings 1 and 2, so the third item and hole
    // and the other two pulses must be hidden.
    ASSERT_TRUE(StartMaze(1));
    EXPECT_TRUE(Shown("THRENIX"));
    EXPECT_FALSE(Shown("VORKANHEAD"));
    EXPECT_FALSE(Shown("COIL"));
    EXPECT_EQ(Texture("MAZE01_XL"), StringIdHash("maze_xl02.tga"));
    EXPECT_EQ(Texture("MAZE01_GLOW_XL"), StringIdHash("maze_xl02.tga"));
    EXPECT_TRUE(Shown("TARGETOBJ_01"));
    EXPECT_TRUE(Shown("TARGETOBJ_02"));
    EXPECT_FALSE(Shown("TARGETOBJ_03"));
    EXPECT_EQ(Texture("TARGET01_BASE"), StringIdHash("threnix_targetobj_01.tga"));
    EXPECT_EQ(Texture("TARGET02_BASE"), StringIdHash("threnix_targetobj_02.tga"));
    EXPECT_TRUE(Shown("OBJ_HOLE_02"));
    EXPECT_FALSE(Shown("OBJ_HOLE_03"));
    EXPECT_EQ(Texture("OBJ_HOLE_01"), StringIdHash("threnix_object_hole.tga"));
    // Element positions are fractions of the screen, scaled here to 1280 by 720. They name the
    // upper left corner, so the hole's radius is taken from its centre: 610 - 24 = 586 and 568 -
    // 24 = 544.
    EXPECT_NEAR(Element("OBJ_HOLE_01")->m_State.m_fX * 1280.0f, 610.0f - 24.0f, 1e-3f);
    EXPECT_NEAR(Element("OBJ_HOLE_01")->m_State.m_fY * 720.0f, 568.0f - 24.0f, 1e-3f);
    // The names count against the rings, from the inside out: ring 1 is number 3, ring 2 is number
    // 2, and ring 0 is number 4.
    EXPECT_EQ(Texture("PULSE_03_XL"), StringIdHash("threnix_electric_current.tga")) << "ring 1's pulse is on";
    EXPECT_EQ(Texture("PULSE_02_GLOW_XL"), StringIdHash("threnix_electric_current.tga"));
    EXPECT_FALSE(Shown("PULSE04_XL")) << "ring 0's pulse is off";
    EXPECT_FALSE(Shown("PULSE01_XL"));
    Frame();
    EXPECT_FALSE(SceneManager::Get().IsObjectAnimationDone(StringIdHash("MINIGAME_VORKAN_AS\\MAZE_01_XL")))
        << "the glow plays, again whenever it has finished";
    EXPECT_NEAR(Element("TARGETOBJ_02")->m_State.m_fX * 1280.0f, 875.0f - 16.0f, 1e-3f) << "items drawn where they are";
    EXPECT_NEAR(Element("TARGETOBJ_02")->m_State.m_fY * 720.0f, 281.0f - 16.0f, 1e-2f);
    // A piece's picture is drawn through its group: it stands where the piece is.
    const CObjectEntry* pGroup = Element("TARGETOBJ_02");
    ASSERT_NE(pGroup->m_pScene, nullptr);
    float fX = 0.0f, fY = 0.0f;
    // GetPosition answers in the scene's own units, so the result is divided by the scene's size
    // before it is scaled to the layout.
    Element("TARGET02_BASE")->GetPosition(fX, fY);
    EXPECT_NEAR(fX / pGroup->m_pScene->m_fSceneWidth * 1280.0f, 875.0f - 16.0f, 1e-2f);
    EXPECT_NEAR(fY / pGroup->m_pScene->m_fSceneHeight * 720.0f, 281.0f - 16.0f, 1e-2f);
}

TEST_F(AssemblyGameTest, MazeZeroFailsAgainstTheSolidRingAndIsSolvedWithTheMouse)
{
    UseSdlPointer(1280, 720);
    g_bPointerMode = 1;
    OvSgLuaScriptNode* pWin = MakeScript("assembly_win", "global function Won() PropRecord('won') end\n");
    // The callback records a line, so the records tell whether and how often the manager has
    // called it.
    m_pGames->SetCallback(pWin, "Won");
    g_PropRecords.clear();
    ASSERT_TRUE(StartMaze(0));
    EXPECT_EQ(Heard(Starwake_AssemblySound_Start), 1u);
    EXPECT_EQ(m_Sounds.m_Played.front(), std::make_pair(int32_t(Starwake_AssemblySound_Start), 1))
        << "the start sound may overlap itself";

    // Straight up from the centre: ring 3's first section is solid.
    const OvVector2 up[] = {{640, 360}, {640, 280}};
    DragAlong(up, 2);
    EXPECT_EQ(Game().m_iResult, OvMiniGameResult_Fail);
    EXPECT_EQ(Heard(Starwake_AssemblySound_Fail), 1u);
    EXPECT_EQ(Game().m_iHeldItem, -1);
    // The piece did move before it hit, so its return to the centre after the restart below is a
    // real change.
    EXPECT_GT(Starwake_MazeLength(Game().m_Items[0].m_Position - OvVector2(640, 360)), 0.0f);
    SdlPressLeft(false);
    SetFrameTime(0.5f);
    // Four updates of 0.5 s make up the 2 s, and the result still stands; the fifth starts the
    // attempt again.
    Frame(4);
    EXPECT_EQ(Game().m_iState, OvMiniGameState_Result) << "2 s of delay";
    EXPECT_FALSE(Overlay().IsPopupOpen());
    Frame();
    EXPECT_EQ(Game().m_iState, OvMiniGameState_Starting) << "started again";
    EXPECT_EQ(Game().m_Items[0].m_Position, OvVector2(640, 360)) << "the board rebuilt from maze 0";
    EXPECT_TRUE(Overlay().IsPopupOpen()) << "the fail card, no intro card";
    CloseCard();
    SetFrameTime(0.0f);
    ASSERT_TRUE(FramesUntil([&] { return Game().m_iState == OvMiniGameState_Playing; }));
    // The failure has not called the callback, so the single record later comes from the success.
    EXPECT_TRUE(g_PropRecords.empty());

    DragAlong(kAssemblyMaze0Path, std::size(kAssemblyMaze0Path));
    // Both checks come before the button is released: the piece has to arrive still held, because
    // it is the release that places it and decides the game.
    ASSERT_EQ(Game().m_iResult, OvMiniGameResult_Running) << "the path touches nothing";
    ASSERT_EQ(Game().m_iHeldItem, 0);
    SdlPressLeft(false);
    Frame();
    EXPECT_EQ(Game().m_iResult, OvMiniGameResult_Success);
    EXPECT_EQ(Heard(Starwake_AssemblySound_Drop), 1u);
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"won"})) << "the manager fires the success callback";
    EXPECT_FALSE(SceneManager::Get().IsObjectAnimationDone(StringIdHash("MINIGAME_VORKAN_AS\\FINISH_LIGHT")))
        << "the success light plays";
    ASSERT_TRUE(FramesUntil([&] { return Overlay().IsPopupOpen(); })) << "the success card";
    CloseCard();
    ASSERT_TRUE(FramesUntil([&] { return !m_pGames->IsRunning(); }));
    // Stopping unloads the game but keeps the maze number.
    EXPECT_EQ(Game().m_iCurrentMaze, 0);
    EXPECT_EQ(Game().m_iState, OvMiniGameState_Idle);
    EXPECT_EQ(Game().m_bLoaded, 0) << "stopped";
    // Closing the card and stopping have not called the callback again.
    EXPECT_EQ(g_PropRecords.size(), 1u);
}

TEST_F(AssemblyGameTest, PiecesStayInsideTheMazeReturnToTheTrayAndSlideIntoSockets)
{
    // Ring 0 open beside the tray, as in the built-in mazes, so the tray's
    // slot at angle 180 does not overlap a solid section.
    StartCustomBoard();
    Game().Board().m_aRings[0].m_Sections[2].m_bSolid = 0;
    Game().Board().m_aRings[0].m_Sections[3].m_bSolid = 0;
    // Halfway between ring 2 at 114 and ring 1 at 180, so the piece of radius 16 lies 33 from both
    // and touches neither.
    const OvVector2 inside = Polar(20.0f, 147.0f);
    ASSERT_TRUE(Game().AddItem(inside.x, inside.y, 16.0f, 0));
    ASSERT_TRUE(Game().AddItem(1000.0f, 250.0f, 16.0f, 1));
    ASSERT_TRUE(StartMaze(7));
    // Two items share the tray at 0 and 180 degrees, 16 from its centre (875, 265), so the second
    // belongs straight below it at y = 281.
    const OvVector2 home{875.0f, 265.0f + 16.0f};
    const float fBefore = Starwake_MazeLength(home - Game().m_Items[1].m_Position);
    Frame();
    EXPECT_EQ(Game().m_Items[0].m_Position, inside) << "inside the maze it stays";
    // Item 1 of 2 goes home to angle 180 in the tray, 1 unit an update.
    EXPECT_EQ(Game().m_Items[1].m_bReturning, 1);
    EXPECT_NEAR(Starwake_MazeLength(home - Game().m_Items[1].m_Position), fBefore - 1.0f, 1e-3f);
    EXPECT_NE(Game().m_iResult, OvMiniGameResult_Success) << "item 0 is not in the tray";
    // The way home is about 128.8 units, so at 1 unit an update this takes some 129 updates.
    ASSERT_TRUE(FramesUntil([&] { return Game().m_Items[1].m_bReturning == 0; }));
    EXPECT_NEAR(Game().m_Items[1].m_Position.x, home.x, 1e-3f);
    EXPECT_NEAR(Game().m_Items[1].m_Position.y, home.y, 1e-3f);

    // Mode 1: a socket inside ring 0 wants exactly one resting piece.
    Game().m_Items.pop_back();
    // Ten units beside the socket's centre, within its radius of 24, so the piece is drawn in. At
    // 1 unit an update it needs about ten updates, well under the limit of 30.
    Game().m_Items[0].m_Position = inside + OvVector2(10.0f, 0.0f);
    Game().AddHole(inside.x, inside.y, 24.0f);
    Game().m_iMode = 1;
    Frame();
    EXPECT_EQ(Game().m_Items[0].m_bReturning, 1);
    EXPECT_EQ(Heard(Starwake_AssemblySound_Socket), 1u);
    EXPECT_EQ(Game().m_iResult, OvMiniGameResult_Running) << "sliding does not count";
    ASSERT_TRUE(FramesUntil([&] { return Game().m_iResult == OvMiniGameResult_Success; }, 30));
    // Compared exactly: the slide ends on the socket's centre itself, not merely near it.
    EXPECT_EQ(Game().m_Items[0].m_Position, inside);
    EXPECT_EQ(Heard(Starwake_AssemblySound_Socket), 1u) << "played once";
}

TEST_F(AssemblyGameTest, PulsesTurnWrapAndCatchAPieceParkedInAGap)
{
    ASSERT_TRUE(StartMaze(3));
    SetFrameTime(1.0f);
    Frame();
    EXPECT_EQ(Game().m_pBoard->m_aPulses[2].m_fAngle, 350.0f) << "90 - 100, wrapped";
    SetFrameTime(0.25f);
    Frame();
    EXPECT_EQ(Game().m_pBoard->m_aPulses[2].m_fAngle, 325.0f);
    const CObjectEntry* pArc = Element("PULSE02_XL");
    ASSERT_NE(pArc, nullptr);
    EXPECT_TRUE(pArc->m_bVisible);
    // 325 / 360 of 36 frames is 32.5, and the start frame is a whole number, hence the tolerance
    // of one frame.
    EXPECT_NEAR(float(pArc->m_uiStartFrame), 325.0f / 360.0f * 36.0f, 1.0f) << "held at angle / 360 of the loop";
    SetFrameTime(0.0f);
    // Stopping switches maze 3's pulse on ring 2 off. ResetConditions would keep it on, and it
    // would turn on the custom board as well.
    Game().Stop();

    // Ring 1 all open and no walls, its pulse from 0 at 100 degrees a second;
    // a piece on the ring at 24.
    StartCustomBoard();
    for (Starwake_MazeElement& section : Game().Board().m_aRings[1].m_Sections)
        section.m_bSolid = 0;
    // Walls of rings 0 to 2 go as well, so that ring 1's pulse is the one thing that can catch the
    // piece.
    for (int32_t r = 0; r < 3; ++r)
        for (Starwake_MazeElement& wall : Game().Board().m_aRings[r].m_Walls)
            wall.m_bSolid = 0;
    const OvVector2 parked = Polar(24.0f, 180.0f);
    Game().AddItem(parked.x, parked.y, 16.0f, 0);
    ASSERT_TRUE(StartMaze(7));
    Starwake_MazePulse& pulse = Game().m_pBoard->m_aPulses[1];
    pulse.m_bOn = 1;
    pulse.m_fAngle = 0.0f;
    pulse.m_fSpeed = 100.0f;
    SetFrameTime(0.1f);
    // The piece is tested before the pulse turns: this update tests at angle 0, 24 away, and then
    // turns it by 0.1 * 100 = 10. The next one tests at 10, which is 14 away and within the limit.
    Frame();
    EXPECT_EQ(Game().m_iResult, OvMiniGameResult_Running) << "24 degrees away";
    Frame();
    EXPECT_EQ(Game().m_iResult, OvMiniGameResult_Fail) << "within 15";
    EXPECT_EQ(Heard(Starwake_AssemblySound_Fail), 1u);
}

TEST_F(AssemblyGameTest, ThePadMovesThePointerAndPicksTheLastFreePiece)
{
    ASSERT_TRUE(StartMaze(1));
    g_bPointerMode = 0;
    Game().m_Pointer = OvVector2(100.0f, 100.0f);
    // The stick's y is positive upwards and the screen's downwards, hence the change of sign: 100
    // - 5 * 0.2 = 99.
    m_afStick[0] = 0.5f;
    m_afStick[1] = 0.2f;
    Frame();
    EXPECT_EQ(Game().m_Pointer, OvVector2(102.5f, 99.0f)) << "5 x (x, -y) an update";
    // The stick is let go so that it cannot move the pointer off the piece it is about to jump to.
    m_afStick[0] = m_afStick[1] = 0.0f;

    // Nothing held before: the last unplaced item in list order (mode 1: none is in a socket).
    m_uiPadHeld = 32;
    Frame();
    EXPECT_EQ(Game().m_iHeldItem, 1);
    EXPECT_EQ(Game().m_Pointer, Game().m_Items[1].m_Position) << "the pointer jumps to it";
    EXPECT_EQ(Heard(Starwake_AssemblySound_Pick), 1u);
    // Clearing the held buttons is the release; the update after it drops the piece.
    m_uiPadHeld = 0;
    Frame();
    EXPECT_EQ(Game().m_iHeldItem, -1);
    EXPECT_EQ(Heard(Starwake_AssemblySound_Drop), 1u);
    // Item 0 was held last: it is taken again while unplaced.
    Game().m_iLastHeldItem = 0;
    m_uiPadHeld = 32;
    Frame();
    EXPECT_EQ(Game().m_iHeldItem, 0);
    m_uiPadHeld = 0;
    Frame();
    // Each record is a sound slot and its overlap flag. The start sound is left out because it is
    // played with the flag set.
    for (const auto& played : m_Sounds.m_Played)
        if (played.first != Starwake_AssemblySound_Start)
        {
            EXPECT_EQ(played.second, 0) << "slot " << played.first << " never overlaps itself";
        }

    // The cursor: a hand over a piece with nothing held, else the arrow.
    g_bPointerMode = 1;
    MoveToLayout(875.0f, 249.0f);
    Frame();
    EXPECT_EQ(Overlay().m_iCursorMode, 1);
    MoveToLayout(300.0f, 300.0f);
    Frame();
    EXPECT_EQ(Overlay().m_iCursorMode, 0);
}

namespace
{
// 300 is a multiple of 100 and sets the ambience off, and 13 then chooses which one; the last two
// must set nothing off.
int s_aDraws[] = {300, 13, 7, 5};
size_t s_uiDraw = 0;
// Passed on as a plain function pointer, so its place in the list lives in a static that the test
// resets. The remainder wraps around, so extra draws start over instead of running off the end.
int ScriptedDraws()
{
    return s_aDraws[s_uiDraw++ % std::size(s_aDraws)];
}
}  // namespace

TEST_F(AssemblyGameTest, AmbiencePlaysWhenADrawIsDivisibleByAHundred)
{
    ASSERT_TRUE(StartMaze(1));
    // Sounds from the start of the maze are dropped, so that what is counted comes from the two
    // updates below.
    m_Sounds.m_Played.clear();
    s_uiDraw = 0;
    // Installed after StartMaze, so draws made while the maze is set up cannot use up the 300.
    OvSetMiniGameRandSource(&ScriptedDraws);
    Frame(2);
    // 300: ambience 48 + 13 % 8 = 53; then 7 and 5 are no hundreds.
    std::vector<int32_t> ambience;
    for (const auto& played : m_Sounds.m_Played)
        if (played.first >= 48 && played.first <= 55)
            ambience.push_back(played.first);
    EXPECT_EQ(ambience, (std::vector<int32_t>{53}));
}
