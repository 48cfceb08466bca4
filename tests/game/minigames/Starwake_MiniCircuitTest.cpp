// The circuit mini-game: its data files, its cell rules, the links and the
// component checks, pad and pointer input, the wire pieces and the cell
// animations, its element ids and script methods, and a board played end to
// end from a script with SDL mouse events.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "OvMiniCircuitTestFixture.h"
#include "OvPropTestFixture.h"
#include "core/OvStringIdHash.h"
#include "script/LuaBoundObject.h"
#include "script/OvLuaBindingClass.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvLuaTestHelpers.h"
#include "script/OvSgLuaScriptNode.h"
#include "script/lang/lua.h"
#include "tools/pack/OvUiCircuitPackage.h"
#include "ui/CObjectEntry.h"

namespace
{
// The part of a wire that a board file decides. Paths and links are left out, because they come
// from play. Colour is -1 for a gate's terminals, which have none of their own; component is -1
// for a plain wire and otherwise the index of the placement that owns the terminal.
struct WireExpect
{
    int32_t m_iX, m_iY, m_iColour, m_iComponent;
};

// Keeps the order of m_Wires, so comparing two of these lists checks the load order as well as the
// contents. The order matters because links and gate terminals refer to wires by index.
std::vector<WireExpect> WiresOf(const Starwake_MiniCircuit& rGame)
{
    std::vector<WireExpect> wires;
    for (const CircuitWire& rWire : rGame.m_Wires)
        wires.push_back({rWire.m_iX, rWire.m_iY, rWire.m_iColour, rWire.m_iComponent});
    return wires;
}

// Lives in the same unnamed namespace as WireExpect so that argument-dependent lookup finds it
// when std::vector compares its elements inside EXPECT_EQ.
bool operator==(const WireExpect& a, const WireExpect& b)
{
    return a.m_iX == b.m_iX && a.m_iY == b.m_iY && a.m_iColour == b.m_iColour && a.m_iComponent == b.m_iComponent;
}

// GoogleTest picks this up to print the elements of a wire list that differs; without it a failure
// would show raw bytes.
std::ostream& operator<<(std::ostream& rOut, const WireExpect& w)
{
    return rOut << "(" << w.m_iX << ", " << w.m_iY << ", colour " << w.m_iColour << ", component " << w.m_iComponent
                << ")";
}

// Globals a test sets, emptied and collected when it ends however it ends,
// before the nodes they hold go.
class ScriptGlobals
{
public:
    // Keeps the name pointers and the manager pointer without owning what they point to, so both
    // must outlive this object. The callers pass string literals.
    ScriptGlobals(OvLuaScriptManager* pLua, std::vector<const char*> names) : m_pLua(pLua), m_Names(std::move(names)) {}
    ~ScriptGlobals()
    {
        // The globals become nil before the collection runs. Collected the other way round, the
        // values would still be reachable from the global table and would survive. As a destructor
        // this also runs when an ASSERT leaves the test early.
        for (const char* pcName : m_Names)
        {
            lua_pushnil(m_pLua->GetState());
            lua_setglobal(m_pLua->GetState(), pcName);
        }
        m_pLua->CollectGarbage();
    }

private:
    OvLuaScriptManager* m_pLua;
    std::vector<const char*> m_Names;
};

// A board with a header of the whole grid (no offsets) and these sections.
std::string FullBoard(const std::string& wires, const std::string& components = "")
{
    // An 18 by 12 header makes the offsets (18 - 18) / 2 and (12 - 12) / 2, both 0, so numbers in
    // the sections are grid cells directly. Each wire line is colour, column, row. The wires text
    // must end in a newline or be empty, because the closing star follows it directly.
    return "Board\n18,12,36\nWIRES\n" + wires + "*\nCOMPONENTS\n" + components;
}
}  // namespace

// --- Files ---------------------------------------------------------------------------------------

TEST_F(CircuitTest, BoardFilesReadIntoWiresAndPlacements)
{
    // Types load before any board, since a component line names its type and is dropped when that
    // name is not known.
    ASSERT_TRUE(m_pCircuit->LoadComponentTypes());
    struct Case
    {
        // Goes to SCOPED_TRACE, so that a failure inside the shared loop names the case it came
        // from.
        const char* m_pcName;
        std::string m_Text;
        bool m_bResult;
        std::vector<WireExpect> m_Wires;
        size_t m_uiPlacements;
    };
    const std::string h = "Board\n10,8,36\n";   // offsets 4 and 2
    // The board is centred on the 18 by 12 grid: (18 - 10) / 2 = 4 and (12 - 8) / 2 = 2 are added
    // to the cells read. So "3,,1,,,2" is colour 3 at (1 + 4, 2 + 2) = (5, 4). The fuse at 5,3
    // lands on (9, 5), and its terminal offsets -1,0 and 1,0 give the two wires at (8, 5) and (10,
    // 5). A skipped component takes no index, so the one bridge kept from three component lines
    // owns its terminals as component 0.
    const Case cases[] = {
        {"a wire after the header, no wire types, no components", h + "WIRES\n0,0,0\n*\n", true, {{4, 2, 0, -1}}, 0},
        {"consecutive commas count as one", h + "WIRES\n3,,1,,,2\n", true, {{5, 4, 3, -1}}, 0},
        {"CR LF ends", "Board\r\n10,8,36\r\nWIRES\r\n0,0,0\r\n*\r\n", true, {{4, 2, 0, -1}}, 0},
        {"wire types are skipped", h + "WIRE_TYPES\n1,2\n*\nWIRES\n1,0,0\n*\nCOMPONENTS\n", true, {{4, 2, 1, -1}}, 0},
        {"a fuse makes its two terminals", h + "COMPONENTS\n5,3,0,3,fuse,1,-1,0,1,0,2\n", true,
         {{8, 5, -1, 0}, {10, 5, -1, 0}}, 1},
        {"lines after the component star are components", h + "COMPONENTS\n0,0,0,0,block\n*\n1,1,0,0,block\n", true,
         {}, 2},
        {"an unexpected keyword stops and keeps what was read", h + "WIRES\n0,0,0\n*\nWIRES\n1,1,1\n", false,
         {{4, 2, 0, -1}}, 0},
        {"an unknown type is skipped", h + "COMPONENTS\n0,0,0,0,nothing\n1,1,0,0,block\n", true, {}, 1},
        // Faults: nothing outside the grid, nothing read past a line's fields.
        {"a header wider than the grid", "Board\n19,8,36\nWIRES\n0,0,0\n", false, {}, 0},
        {"a header taller than the grid", "Board\n10,13,36\nWIRES\n0,0,0\n", false, {}, 0},
        {"a pitch of zero", "Board\n10,8,0\nWIRES\n0,0,0\n", false, {}, 0},
        {"a short header", "Board\n10,8\nWIRES\n0,0,0\n", false, {}, 0},
        {"short lines", h + "WIRES\n0,1\n0,2,2\n*\nCOMPONENTS\n0,0,0,1,led\n0,0,0,3,bridge,0,1,0\n0,0,0\n", true,
         {{6, 4, 0, -1}}, 0},
        {"cells outside the grid",
         "Board\n18,12,36\nWIRES\n0,18,0\n0,0,12\n0,-1,0\n7,0,0\n*\nCOMPONENTS\n17,0,0,0,wide\n0,0,0,3,bridge,0,-1,0,1,"
         "0\n5,5,0,3,bridge,0,-1,0,1,0\n",
         true,
         {{4, 5, -1, 0}, {6, 5, -1, 0}},
         1},
        {"unknown kinds and variants", h + "COMPONENTS\n0,0,0,5,block\n0,0,0,2,sensor,1,3\n0,0,0,3,bridge,2,0,1,0,-1\n"
                                           "1,1,0,2,sensor,0,3\n",
         true, {}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcName);
        // Both lists are emptied so that the comparison sees only what this case's file adds, not
        // what an earlier case left behind.
        m_pCircuit->m_Wires.clear();
        m_pCircuit->m_Placements.clear();
        WriteFile("/board1.txt", c.m_Text);
        // Board index 0 reads board1.txt. The result and the contents are checked apart because
        // they can disagree: the unexpected keyword case returns false yet keeps the wire read
        // before it.
        EXPECT_EQ(m_pCircuit->LoadBoard(0), c.m_bResult);
        EXPECT_EQ(WiresOf(*m_pCircuit), c.m_Wires);
        EXPECT_EQ(m_pCircuit->m_Placements.size(), c.m_uiPlacements);
    }

    // The fuse's record: its terminals' wires and the one colour it passes.
    m_pCircuit->m_Wires.clear();
    m_pCircuit->m_Placements.clear();
    // The plain wire comes first here so that the fuse's terminals do not start at index 0: the
    // wire is 0 and the terminals become 1 and 2, which is what m_iWireA and m_iWireB must hold.
    WriteFile("/board2.txt", h + "WIRES\n0,0,0\n*\nCOMPONENTS\n5,3,0,3,fuse,1,-1,0,1,0,2\n1,1,0,2,sensor,0,3\n");
    ASSERT_TRUE(m_pCircuit->LoadBoard(1));
    EXPECT_EQ(m_pCircuit->m_iOffsetX, 4);
    EXPECT_EQ(m_pCircuit->m_iOffsetY, 2);
    EXPECT_EQ(m_pCircuit->m_iPitch, 36);
    ASSERT_EQ(m_pCircuit->m_Placements.size(), 2u);
    const CircuitPlacement& rFuse = m_pCircuit->m_Placements[0];
    EXPECT_EQ(rFuse.m_iX, 9);
    EXPECT_EQ(rFuse.m_iY, 5);
    EXPECT_EQ(rFuse.m_Component.m_iKind, CircuitKind_Gate);
    EXPECT_EQ(rFuse.m_Component.m_iVariant, CircuitGate_Fuse);
    EXPECT_EQ(rFuse.m_Component.m_iFuseColour, 2);
    EXPECT_EQ(rFuse.m_Component.m_iWireA, 1);
    EXPECT_EQ(rFuse.m_Component.m_iWireB, 2);
    EXPECT_EQ(rFuse.m_Component.m_Anim, "Fuse_Vert");
    // In "sensor,0,3" the number after the type name is the variant and the next one the heat
    // limit.
    EXPECT_EQ(m_pCircuit->m_Placements[1].m_Component.m_iHeatLimit, 3);
    EXPECT_EQ(m_pCircuit->m_Placements[1].m_Component.m_FailText, "Heat Fail");
    EXPECT_FALSE(m_pCircuit->LoadBoard(2)) << "only boards 0 and 1 have files";
}

TEST_F(CircuitTest, ComponentTypesFollowTheBuiltInTypeAndAMissingFileLeavesOnlyIt)
{
    ASSERT_TRUE(m_pCircuit->LoadComponentTypes());
    const std::vector<CircuitComponent>& types = m_pCircuit->m_Types;
    // Index 0 is the built-in type, so the first type from the data file sits at index 1 and the
    // nine entries are one built in and eight read.
    ASSERT_EQ(types.size(), 9u);
    EXPECT_EQ(types[0].m_iKind, CircuitKind_Blockade);
    EXPECT_EQ(types[0].m_uiImage, StringIdHash("empty.png"));
    EXPECT_EQ(types[0].m_Name, "");
    EXPECT_EQ(types[2].m_iWidth, 2);
    EXPECT_EQ(types[3].m_iKind, CircuitKind_Led);
    EXPECT_EQ(types[3].m_uiOnImage, StringIdHash("led_on.tga"));
    EXPECT_EQ(types[4].m_IdleText, "Heat Idle");
    EXPECT_EQ(types[5].m_iVariant, CircuitGate_Bridge);
    EXPECT_EQ(types[5].m_Anim, "Fuse_Horiz");
    EXPECT_EQ(types[6].m_iVariant, CircuitGate_Fuse);
    EXPECT_EQ(types[8].m_iKind, CircuitKind_Buzzer);
    EXPECT_EQ(types[8].m_uiImage, StringIdHash("buzzer.tga"));

    // Two types of one name: the first is used.
    std::vector<OvCircuitTypeDesc> dup = {{"Blockade", "dup", 1, 1, "a.tga"}, {"Blockade", "dup", 3, 1, "b.tga"}};
    WriteFile("/data.xml", OvMakeCircuitDataXml(dup));
    ASSERT_TRUE(m_pCircuit->LoadComponentTypes());
    WriteFile("/board1.txt", FullBoard("", "0,0,0,0,dup\n"));
    m_pCircuit->m_Placements.clear();
    m_pCircuit->LoadBoard(0);
    ASSERT_EQ(m_pCircuit->m_Placements.size(), 1u);
    // The two types differ in width, 1 against 3, so the width tells which of them the board line
    // was given.
    EXPECT_EQ(m_pCircuit->m_Placements[0].m_Component.m_iWidth, 1);

    // No data file: only the built-in type, every component line ignored, and
    // the file tried again at the next start.
    m_pCircuit->Shutdown();
    std::filesystem::remove(m_Folder + "/data.xml");
    // Two open pairs keep this board from being won at once. The start still succeeds without a
    // data file; only the component line is lost.
    ASSERT_TRUE(Play(FullBoard("0,1,1\n0,3,1\n3,1,3\n3,3,3\n", "5,5,0,0,block\n")));
    EXPECT_EQ(m_pCircuit->m_bTypesLoaded, 0);
    EXPECT_EQ(m_pCircuit->m_Types.size(), 1u);
    EXPECT_TRUE(m_pCircuit->m_Placements.empty());
    WriteFile("/data.xml", OvMakeCircuitDataXml(CircuitTestTypes()));
    // The same board text as before, so the data file is the only difference between no placement
    // and one.
    ASSERT_TRUE(Play(FullBoard("0,1,1\n0,3,1\n3,1,3\n3,3,3\n", "5,5,0,0,block\n")));
    EXPECT_EQ(m_pCircuit->m_bTypesLoaded, 1);
    EXPECT_EQ(m_pCircuit->m_Placements.size(), 1u);
}

// Numbers met in the wild, each far past the grid: added to the board offset,
// a type's width or a gate's terminals they once overflowed. Each is refused
// with the board's file and line, and nothing off the grid is kept.
TEST_F(CircuitTest, FileNumbersFarOffTheGridAreRefusedWithTheirLine)
{
    struct Case
    {
        // Each input file holds a whole data.xml, then a marker line, then the board text, so that
        // a type and the board line that uses it stay together.
        const char* m_pcInput;
        const char* m_pcMessage;
    };
    const Case cases[] = {
        {"wire-offset-overflow.txt", "board1.txt: line 4: wire colour or cell out of range"},
        {"placement-offset-overflow.txt", "board1.txt: line 4: component skipped: cell outside the grid"},
        {"type-width-overflow.txt", "board1.txt: line 4: component skipped: cell outside the grid"},
        {"gate-terminal-overflow.txt", "board1.txt: line 4: component skipped: terminal outside the grid"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcInput);
        std::ifstream in(std::string(OV_SOURCE_DIR) + "/tests/game/minigames/bad-inputs/" + c.m_pcInput);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that cannot be opened reads as an empty string, so the marker is not found and
        // the test stops here instead of passing on empty input.
        const size_t uiBoard = text.find("%%BOARD%%\n");
        ASSERT_NE(uiBoard, std::string::npos);
        WriteFile("/data.xml", text.substr(0, uiBoard));
        // Skips the marker itself: nine characters and its newline make 10.
        WriteFile("/board1.txt", text.substr(uiBoard + 10));
        m_pCircuit->m_Wires.clear();
        m_pCircuit->m_Placements.clear();
        // The capture starts before the types load and ends after the board has, so messages of
        // both steps are in the output searched below.
        testing::internal::CaptureStdout();
        ASSERT_TRUE(m_pCircuit->LoadComponentTypes());
        // The return value is not looked at. What counts is the message, and that neither list has
        // gained an entry.
        m_pCircuit->LoadBoard(0);
        const std::string output = testing::internal::GetCapturedStdout();
        // A substring search, so other messages around the expected one do no harm. The whole
        // output is printed when it is not found.
        EXPECT_NE(output.find(c.m_pcMessage), std::string::npos) << output;
        EXPECT_TRUE(m_pCircuit->m_Wires.empty());
        EXPECT_TRUE(m_pCircuit->m_Placements.empty());
    }
}

// The board's pitch is a file number too: the cells and the marker are placed
// by it without overflowing.
TEST_F(CircuitTest, AHugePitchPlacesTheCellsAndTheMarkerWithoutOverflow)
{
    // 2147483647 is the largest int32_t. Even column 2 times this pitch does not fit in 32 bits,
    // so the placement must be computed in a wider or floating type.
    ASSERT_TRUE(Play("Board\n18,12,2147483647\nWIRES\n0,2,5\n0,6,5\n*\nCOMPONENTS\n"));
    // Column 17 and row 11 are the last cell of the grid, where the product of cell and pitch is
    // largest.
    m_pCircuit->m_iCursorX = 17;
    m_pCircuit->m_iCursorY = 11;
    Frame();
    // The pitch is kept as read and not clamped, so the arithmetic that places cells has to cope
    // with it.
    EXPECT_EQ(m_pCircuit->m_iPitch, 2147483647);
}

TEST_F(CircuitTest, AMissingBoardIsEmptyAndSolvedAtTheFirstPlayFrame)
{
    // Index 1 stands for board2.txt, which this test never writes. The game is started through the
    // manager here instead of with Play, which takes the text of a board.
    m_pCircuit->SetBoard(1);
    m_pGames->StartMiniGame(m_pCircuit, true);
    // Waits only until the start phase is over, not for the playing state, because this board is
    // decided as soon as play begins.
    CloseCardAndWait([&] { return m_pCircuit->m_iState != OvMiniGameState_Starting; });
    Frame();
    EXPECT_TRUE(m_pCircuit->m_Wires.empty());
    // With an empty wire list there is nothing left to link, so the check for a solved board
    // succeeds at once.
    EXPECT_EQ(m_pCircuit->m_iResult, OvMiniGameResult_Success);
    EXPECT_EQ(m_pCircuit->m_iState, OvMiniGameState_Finishing);
}

// --- Rules ---------------------------------------------------------------------------------------

TEST_F(CircuitTest, CanEnterCellRefusesObstaclesAndOtherWiresAndAllowsFreeEndsAndSteppingBack)
{
    ASSERT_TRUE(m_pCircuit->LoadComponentTypes());
    // 16 x 10 cells from (1, 1): blue ends 0, 1 and 3, red end 2; a wide blockade
    // over (5, 5) and (6, 5); a bridge at (10, 10) with terminals 4 and 5.
    WriteFile("/board1.txt", "Board\n16,10,36\nWIRES\n0,1,1\n0,7,1\n3,1,5\n0,1,8\n*\nCOMPONENTS\n4,4,0,0,wide\n"
                             "9,9,0,3,bridge,0,-1,0,1,0\n");
    ASSERT_TRUE(m_pCircuit->LoadBoard(0));
    // Four wires from the WIRES section and two bridge terminals after them. The terminals follow
    // at 4 and 5 because components are read later, and the cases below rely on these indexes.
    ASSERT_EQ(m_pCircuit->m_Wires.size(), 6u);
    auto& wires = m_pCircuit->m_Wires;
    // Paths are written by hand, so the rule is tested without any input. A path begins with the
    // wire's own start cell and ends with its head, so this wire's head is (4, 2).
    wires[0].m_Path = {{2, 2}, {3, 2}, {4, 2}};
    wires[2].m_Path = {{2, 6}, {3, 6}};
    wires[3].m_Path = {{2, 9}, {3, 9}, {4, 9}};
    wires[3].m_iLink = 0;   // a wire drawn to the selected one's start
    // CanEnterCell judges a step of the selected wire; "own", "partner" and "another" in the cases
    // are all seen from wire 0.
    m_pCircuit->m_iSelected = 0;

    struct Case
    {
        const char* m_pcName;
        int32_t m_iX, m_iY;
        bool m_bAllowed;
        // What the report should say: the wire found on the cell, the index in its path, and where
        // in the wire it is. The last is 0 for a start cell or for no wire, 1 for a cell inside a
        // path and 2 for a head.
        int32_t m_iWire, m_iIndex, m_iWhere;
    };
    // With offsets of 1 the board covers columns 1 to 16 and rows 1 to 10, so column 17 and row 11
    // are already outside although the grid has them. The blockade's anchor at 4,4 becomes (5, 5),
    // and its width of 2 also covers (6, 5).
    const Case cases[] = {
        {"left of the board", 0, 0, false, -1, -1, 0},
        {"right of the board", 17, 5, false, -1, -1, 0},
        {"below the board", 1, 11, false, -1, -1, 0},
        {"a footprint's anchor", 5, 5, false, -1, -1, 0},
        {"a footprint's second cell", 6, 5, false, -1, -1, 0},
        {"a red start for a blue wire", 2, 6, false, 2, 0, 0},
        {"a free blue start", 8, 2, true, 1, 0, 0},
        {"a gate terminal", 9, 10, true, 4, 0, 0},
        {"a free cell", 10, 3, true, -1, -1, 0},
        {"the own path one back", 3, 2, true, 0, 1, 1},
        {"the own head", 4, 2, false, 0, 2, 2},
        {"the own start two back", 2, 2, false, 0, 0, 0},
        {"another wire's head", 3, 6, false, 2, 1, 2},
        {"the partner's path at index 1", 3, 9, true, 3, 1, 1},
        {"the partner's path at index 2", 4, 9, false, 3, 2, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcName);
        CircuitCellReport report;
        EXPECT_EQ(m_pCircuit->CanEnterCell(c.m_iX, c.m_iY, &report), c.m_bAllowed);
        // For a free cell that may be entered, the report is left unchecked, so no caller should
        // read one in that case on the strength of this test.
        if (c.m_iWire >= 0 || !c.m_bAllowed)
        {
            EXPECT_EQ(report.m_iWire, c.m_iWire);
            EXPECT_EQ(report.m_iPathIndex, c.m_iIndex);
            EXPECT_EQ(report.m_iWhere, c.m_iWhere);
        }
    }
    // Stepping back onto the own start from the second cell.
    wires[0].m_Path.pop_back();
    // The path is now (2, 2), (3, 2), so the start is the last cell but one and may be entered. In
    // the table above the same cell was two back and refused: only the cell directly behind the
    // head counts as stepping back.
    EXPECT_TRUE(m_pCircuit->CanEnterCell(2, 2));
    // A linked or drawn end is no longer free.
    wires[1].m_iLink = 5;
    // The same cell was allowed in the table above. The link alone closes it, since this wire's
    // path is still empty.
    EXPECT_FALSE(m_pCircuit->CanEnterCell(8, 2));
}

TEST_F(CircuitTest, ABlueLinkLightsTheBlueLedsAndWinsAfterTheOneShotsAndHalfASecond)
{
    // Colour 0 is blue and colour 3 is red. The last number on each LED line is the colour it
    // answers to, so linking the blue pair must light the first LED and leave the second dark.
    ASSERT_TRUE(Play(FullBoard("0,2,5\n0,6,5\n", "8,8,0,1,led,0\n9,8,0,1,led,3\n")));
    Grab(2, 5);
    EXPECT_EQ(m_pCircuit->m_bDragging, 1);
    EXPECT_EQ(Heard(OV_CIRCUIT_SOUND_GRAB), 1u);
    for (int32_t i = 0; i < 4; ++i)
        PadStep(kCircuitPadRight);
    const auto& wires = m_pCircuit->m_Wires;
    EXPECT_EQ(wires[0].m_iLink, 1);
    EXPECT_EQ(wires[1].m_iLink, 0);
    // Four steps from column 2 to column 6 and the start cell itself make five cells.
    EXPECT_EQ(wires[0].m_Path.size(), 5u);
    EXPECT_EQ(Heard(OV_CIRCUIT_SOUND_SUCCESS), 1u);
    // One move sound for each step, including the last one that also makes the link.
    EXPECT_EQ(Heard(OV_CIRCUIT_SOUND_MOVE), 4u);
    EXPECT_EQ(m_pCircuit->m_Placements[0].m_Component.m_bLit, 1);
    EXPECT_EQ(Texture(8, 8), StringIdHash("led_on.tga"));
    EXPECT_EQ(m_pCircuit->m_Placements[1].m_Component.m_bLit, 0) << "the red LED";
    EXPECT_EQ(Texture(9, 8), StringIdHash("led.tga"));
    EXPECT_EQ(m_pCircuit->m_iResult, OvMiniGameResult_Success) << "blue was the only colour";
    EXPECT_EQ(m_pCircuit->m_iState, OvMiniGameState_Finishing) << "no more input";

    // The outro waits for a running one-shot, then half a second.
    m_pPad->m_uiHeld = 0;
    // Added by hand after the win, because this board has nothing that would start a one-shot. Its
    // 23 frames of 2 steps each last 46 game frames, whatever the frame time is.
    m_pCircuit->AddCellAnim(0, 0, g_CircuitIds.m_auiFuseHoriz, 2, 23, false);
    SetFrameTime(0.1f);
    uint32_t uiFrames = 0;
    // The cap on frames turns an outro that never ends into a failed check instead of a hanging
    // test.
    while (m_pCircuit->m_iState == OvMiniGameState_Finishing && uiFrames < 200)
    {
        Frame();
        ++uiFrames;
    }
    // 46 frames for the animation, then 0.5 s at 0.1 s a frame for 5 more. The two spare frames in
    // the upper bound leave room for the frame on which the wait begins and for rounding in the
    // summed time.
    EXPECT_GE(uiFrames, 46u + 5u);
    EXPECT_LE(uiFrames, 46u + 7u);
    EXPECT_TRUE(CloseCardAndWait([&] { return !m_pGames->IsRunning(); }));
    EXPECT_EQ(m_pCircuit->m_iState, OvMiniGameState_Idle) << "the result stopped the game";
    EXPECT_EQ(m_pCircuit->m_bInitialised, 0);
}

TEST_F(CircuitTest, SteppingBackUnlinksTheFinishedWireIsTakenAtItsHeadAndLooseWiresRetract)
{
    // A red pair keeps the board unsolved.
    ASSERT_TRUE(Play(FullBoard("0,2,5\n0,6,5\n3,2,8\n3,6,8\n", "8,8,0,1,led,0\n")));
    Grab(2, 5);
    for (int32_t i = 0; i < 4; ++i)
        PadStep(kCircuitPadRight);
    ASSERT_EQ(m_pCircuit->m_Wires[0].m_iLink, 1);
    EXPECT_EQ(Heard(OV_CIRCUIT_SOUND_SUCCESS), 1u);
    // The link ended the drag; the accept still held on the partner's end takes
    // the finished wire again at its head, as a press there would.
    EXPECT_EQ(m_pCircuit->m_iSelected, 0);
    EXPECT_EQ(Heard(OV_CIRCUIT_SOUND_GRAB), 2u);
    PadStep(kCircuitPadRight);
    EXPECT_EQ(m_pCircuit->m_bDragging, 0) << "a linked head goes no further";
    // The step to the right left the path as it was, with its five cells and its head on the
    // partner's start.
    EXPECT_EQ(m_pCircuit->m_Wires[0].m_Path.size(), 5u);
    Release();

    // Accept on the drawn wire's own start only grabs: its partner's path is empty.
    const size_t uiGrabs = Heard(OV_CIRCUIT_SOUND_GRAB);
    // This end was the start of the drawing, so the path belongs to wire 0 itself. Only the
    // partner's end leads to a drag, which is what the next grab shows.
    Grab(2, 5);
    EXPECT_EQ(Heard(OV_CIRCUIT_SOUND_GRAB), uiGrabs + 1);
    EXPECT_EQ(m_pCircuit->m_bDragging, 0);
    Release();

    // Accept on the partner's start takes the drawn wire at its head.
    Grab(6, 5);
    EXPECT_EQ(m_pCircuit->m_bDragging, 1);
    // The press was on wire 1's cell, but the selected wire is 0, because the path lies in wire 0
    // and its head is on that cell.
    EXPECT_EQ(m_pCircuit->m_iSelected, 0);
    PadStep(kCircuitPadLeft);
    const auto& wires = m_pCircuit->m_Wires;
    // Both links are cleared together. A link is stored on either side, and one left behind would
    // keep the partner's start closed to new wires.
    EXPECT_EQ(wires[0].m_iLink, -1);
    EXPECT_EQ(wires[1].m_iLink, -1);
    // Stepping from (6, 5) back to (5, 5) removes the head, so five cells become four.
    EXPECT_EQ(wires[0].m_Path.size(), 4u);
    EXPECT_EQ(Heard(OV_CIRCUIT_SOUND_DISCONNECT), 1u);
    EXPECT_EQ(m_pCircuit->m_Placements[0].m_Component.m_bLit, 0);
    EXPECT_EQ(Texture(8, 8), StringIdHash("led.tga"));
    EXPECT_EQ(Texture(6, 5), WireTexture(1, CircuitPiece_Start01)) << "the partner's start again";

    // Let go mid-drag: the path stays, then loses a cell every 0.1 s.
    Release();
    EXPECT_EQ(wires[0].m_Path.size(), 4u) << "no time has passed";
    SetFrameTime(0.05f);
    // Counted after the release, so the differences below hold only the sounds of the retracting
    // wire.
    const size_t uiMoves = Heard(OV_CIRCUIT_SOUND_MOVE);
    Frame();
    EXPECT_EQ(wires[0].m_Path.size(), 4u) << "half a period";
    Frame();
    EXPECT_EQ(wires[0].m_Path.size(), 3u);
    EXPECT_EQ(Texture(5, 5), g_CircuitIds.m_uiEmptyCell);
    EXPECT_EQ(Heard(OV_CIRCUIT_SOUND_MOVE), uiMoves + 1);
    Frame(6);
    // Six frames of 0.05 s are 0.3 s, enough for the three cells that were left. The start cell
    // goes from the path as well, so the path is empty and not one cell long.
    EXPECT_TRUE(wires[0].m_Path.empty());
    // One sound for the first cell and three for the rest.
    EXPECT_EQ(Heard(OV_CIRCUIT_SOUND_MOVE), uiMoves + 4);
    EXPECT_EQ(Texture(2, 5), WireTexture(1, CircuitPiece_Start01)) << "the start keeps its picture";
}

TEST_F(CircuitTest, GatesBlowOnMixedColoursOrAColourTheFuseRefusesAndTheBoardStartsAgain)
{
    // Blue from (2, 5) and red or blue from (2, 7) to the gate's terminals (5, 5)
    // and (5, 7); a yellow pair keeps the board unsolved.
    struct Case
    {
        // The gate stands at (5, 6), and its offsets 0,-1 and 0,1 put terminal A on (5, 5) and B
        // on (5, 7). The wires are 0 and 1 for the two starts, 2 and 3 for the yellow pair, and 4
        // and 5 for the terminals.
        const char* m_pcName;
        const char* m_pcGate;
        int32_t m_iSecondColour;
        bool m_bBlown;
        bool m_bAnimated;
    };
    // The last number on a fuse line is the colour it lets through: 2 is purple, so blue blows it,
    // and -1 lets blue pass. A bridge has no such number and blows only when its two sides carry
    // different colours. The plain fuse fails like the other one but has no animation to show for
    // it.
    const Case cases[] = {
        {"red and blue through a bridge", "5,6,0,3,bridge,0,0,-1,0,1\n", 3, true, true},
        {"blue through a fuse for purple", "5,6,0,3,fuse,1,0,-1,0,1,2\n", 0, true, true},
        {"blue through a fuse for any colour", "5,6,0,3,fuse,1,0,-1,0,1,-1\n", 0, false, false},
        {"blue through a fuse with no picture", "5,6,0,3,plainfuse,1,0,-1,0,1,2\n", 0, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcName);
        ASSERT_TRUE(Play(FullBoard("0,2,5\n" + std::to_string(c.m_iSecondColour) + ",2,7\n4,10,10\n4,14,10\n",
                                   c.m_pcGate)));
        Grab(2, 5);
        PadStep(kCircuitPadRight);
        PadStep(kCircuitPadRight);
        PadStep(kCircuitPadRight);
        Release();
        // Three steps take the head from column 2 to the terminal in column 5. Reaching a terminal
        // links like reaching a plain partner, and 4 is terminal A's wire index.
        EXPECT_EQ(m_pCircuit->m_Wires[0].m_iLink, 4) << "linked to terminal A";
        EXPECT_EQ(Heard(OV_CIRCUIT_SOUND_SUCCESS), 0u) << "the other side is open";
        EXPECT_EQ(m_pCircuit->m_iResult, OvMiniGameResult_Running);
        Grab(2, 7);
        PadStep(kCircuitPadRight);
        PadStep(kCircuitPadRight);
        PadStep(kCircuitPadRight);
        Release();
        EXPECT_EQ(m_pCircuit->m_iResult, c.m_bBlown ? OvMiniGameResult_Fail : OvMiniGameResult_Running);
        // The animation list tells a gate that blew with a picture from one that blew without; the
        // result is Fail in both cases.
        EXPECT_EQ(m_pCircuit->m_Animations.size(), c.m_bAnimated ? 1u : 0u);
        if (!c.m_bBlown)
        {
            EXPECT_EQ(Heard(OV_CIRCUIT_SOUND_SUCCESS), 1u) << "a colour through a gate that passes it";
            // Heard counts over the whole recording, so the list is emptied here and at the end of
            // the loop. Otherwise the next case would not find zero success sounds after its first
            // link.
            m_HeardSounds.m_Played.clear();
            continue;
        }
        EXPECT_TRUE(FramesUntil([&] { return Overlay().IsPopupOpen(); })) << "the fail card after the outro";
        // The same board again, every wire free, without a second intro card.
        ASSERT_TRUE(CloseCardAndWait([&] { return m_pCircuit->m_iState == OvMiniGameState_Playing; }));
        EXPECT_EQ(m_pCircuit->m_iResult, OvMiniGameResult_Running);
        // Two starts, the yellow pair and the gate's two terminals, so the restart neither lost
        // wires nor added the terminals twice.
        EXPECT_EQ(m_pCircuit->m_Wires.size(), 6u);
        for (const CircuitWire& rWire : m_pCircuit->m_Wires)
        {
            EXPECT_EQ(rWire.m_iLink, -1);
            EXPECT_TRUE(rWire.m_Path.empty());
        }
        m_HeardSounds.m_Played.clear();
    }
}

TEST_F(CircuitTest, ASensorTripsPastItsLimitCountingGateWiresOnlyWhileTheGateIsClosed)
{
    // Limit 1 at (8, 4): two blue wires pass above and below it.
    ASSERT_TRUE(Play(FullBoard("0,6,3\n0,10,3\n0,6,5\n0,10,5\n4,1,11\n4,3,11\n", "8,4,0,2,sensor,0,1\n")));
    EXPECT_EQ(m_pCircuit->m_Animations.size(), 1u) << "the idle sensor";
    for (int32_t iRow : {3, 5})
    {
        // Each wire runs from column 6 to column 10 and passes the sensor in column 8. The first
        // one, in row 3, brings the heat to 1, which is not more than the limit of 1. The second,
        // in row 5, makes it 2, and the sensor trips.
        Grab(6, iRow);
        for (int32_t i = 0; i < 4; ++i)
            PadStep(kCircuitPadRight);
        Release();
        EXPECT_EQ(m_pCircuit->m_iResult, iRow == 3 ? OvMiniGameResult_Running : OvMiniGameResult_Fail) << iRow;
    }
    ASSERT_EQ(m_pCircuit->m_Animations.size(), 1u);
    // The frame tables are compared by address, which tells which animation is running. The size
    // is still 1 because a cell has at most one animation.
    EXPECT_EQ(m_pCircuit->m_Animations[0].m_puiFrames, g_CircuitIds.m_auiSensorPop) << "the pop replaced the idle";

    // Limit 0: a wire beside it to a bridge counts once the bridge's far side is linked.
    ASSERT_TRUE(CloseCardAndWait([&] { return m_pCircuit->m_iState == OvMiniGameState_Playing; }));
    // The bridge at (12, 4) has its terminals at (11, 4) and (13, 4), with the wire indexes 4 and
    // 5 after the four listed wires. With a limit of 0, a single powered wire beside the sensor is
    // enough to trip it.
    ASSERT_TRUE(Play(FullBoard("0,6,3\n0,15,4\n4,1,11\n4,3,11\n", "8,4,0,2,sensor,0,0\n12,4,0,3,bridge,0,-1,0,1,0\n")));
    // Five steps right along row 3 pass above the sensor and reach column 11; one step down then
    // enters the terminal from above.
    Grab(6, 3);
    for (int32_t i = 0; i < 5; ++i)
        PadStep(kCircuitPadRight);
    PadStep(kCircuitPadDown);
    Release();
    EXPECT_EQ(m_pCircuit->m_Wires[0].m_iLink, 4) << "to terminal A at (11, 4)";
    EXPECT_EQ(m_pCircuit->m_iResult, OvMiniGameResult_Running) << "the bridge is open";
    // From (15, 4), two steps left reach the other terminal at (13, 4). This wire is nowhere near
    // the sensor. It trips it by closing the bridge, which makes the wire laid first count.
    Grab(15, 4);
    PadStep(kCircuitPadLeft);
    PadStep(kCircuitPadLeft);
    Release();
    EXPECT_EQ(m_pCircuit->m_iResult, OvMiniGameResult_Fail) << "a closed bridge powers the wire";
}

// A sensor reads cool until it trips: on a fresh board and again on the
// board started afresh after it tripped, its cell shows only cool pictures
// (blue over red) before any wire is laid; the tripped one pops hot and is
// still glowing hot (bright, red far over blue) when the fail card comes.
TEST_F(CircuitTest, ASensorIsCoolOnAFreshBoardAndOnItsRetryAfterTripping)
{
    // The screen description pairs texture names with their colours. A cell knows its texture only
    // as a hash, so the lambda below hashes each name until one matches.
    const OvUiScreenDesc desc = OvMakeCircuitScreenDesc(CircuitTestTypes());
    const auto colourOf = [&](uint32_t uiTexture) {
        for (const auto& [name, uiColour] : desc.m_Textures)
            if (StringIdHash(name.c_str()) == uiTexture)
                return uiColour;
        // An unknown texture is recorded as a failure before 0 is returned, because 0 is black and
        // would pass the check for cool colours.
        ADD_FAILURE() << "no texture " << uiTexture;
        return 0u;
    };
    const auto cool = [&](uint32_t uiTexture) {
        const uint32_t c = colourOf(uiTexture);
        // Red is in bits 16 to 23 and blue in the lowest 8. Equal values count as cool, so a grey
        // picture is not taken for a hot one.
        return (c & 0xFFu) >= ((c >> 16) & 0xFFu);
    };
    ASSERT_TRUE(Play(FullBoard("0,6,3\n0,10,3\n0,6,5\n0,10,5\n4,1,11\n4,3,11\n", "8,4,0,2,sensor,0,1\n")));
    for (int iAttempt = 0; iAttempt < 2; ++iAttempt)
    {
        // Two turns of the idle blink.
        for (int i = 0; i < 80; ++i)
        {
            // The idle animation holds each of its two pictures for 20 frames, so one turn is 40
            // frames and the 80 frames of this loop show both pictures twice.
            EXPECT_TRUE(cool(Texture(8, 4))) << "attempt " << iAttempt << ", frame " << i;
            Frame();
        }
        // The second attempt only has to show that the retried board starts cool, so it ends
        // before laying any wires.
        if (iAttempt == 1)
            break;
        for (int32_t iRow : {3, 5})
        {
            Grab(6, iRow);
            for (int32_t i = 0; i < 4; ++i)
                PadStep(kCircuitPadRight);
            Release();
        }
        ASSERT_EQ(m_pCircuit->m_iResult, OvMiniGameResult_Fail);
        // Once it glows, every picture the tripped sensor shows until the fail
        // card is a bright hot one (red far over blue), the one it holds too.
        const auto glowing = [&](uint32_t uiTexture) {
            const uint32_t c = colourOf(uiTexture);
            const uint32_t r = (c >> 16) & 0xFFu, g = (c >> 8) & 0xFFu, b = c & 0xFFu;
            // All three conditions must hold. For example 0xFF6000 has red 255, blue 0 and a sum
            // of 351, above 0x140 = 320, so it glows. A plain 0xE00000 is red enough, but its sum
            // of 224 is too dark.
            return r >= 0xE0u && r >= b + 0x60u && r + g + b >= 0x140u;
        };
        // The empty cell picture is left out of the check, since a moment without a sensor picture
        // says nothing about how hot it looks.
        const uint32_t uiEmpty = StringIdHash("empty_sq.tga");
        bool bHot = false;
        int iGlowing = 0;
        ASSERT_TRUE(FramesUntil([&] {
            const uint32_t uiShown = Texture(8, 4);
            // Stays true once a hot picture has been seen. Cool pictures before that moment are
            // accepted, but one shown afterwards fails the check below.
            bHot = bHot || !cool(uiShown);
            if (bHot && uiShown != uiEmpty)
            {
                EXPECT_TRUE(glowing(uiShown)) << std::hex << "the tripped sensor shows 0x" << colourOf(uiShown);
                ++iGlowing;
            }
            return Overlay().IsPopupOpen();
        }));
        EXPECT_TRUE(bHot) << "the tripped sensor never glowed";
        // A minimum number of glowing frames, so that a single hot picture flashing past before
        // the card does not satisfy the test.
        EXPECT_GE(iGlowing, 20) << "the pop and the picture it holds";
        // Closing the fail card starts the same board again, which is what the second turn of the
        // loop looks at.
        ASSERT_TRUE(CloseCardAndWait([&] { return m_pCircuit->m_iState == OvMiniGameState_Playing; }));
    }
}

// --- Input ---------------------------------------------------------------------------------------

TEST_F(CircuitTest, ThePadCursorStaysOnTheBoardAndRepeatsEveryHalfSecond)
{
    // 10 x 8 cells from (4, 2).
    ASSERT_TRUE(Play("Board\n10,8,36\nWIRES\n0,0,0\n0,9,7\n*\n"));
    // The cell (0, 0) lies outside this board. The step to the left therefore has to bring both
    // coordinates onto it, the row included, although only the column was asked to move.
    m_pCircuit->m_iCursorX = m_pCircuit->m_iCursorY = 0;
    PadStep(kCircuitPadLeft, false);
    EXPECT_EQ(m_pCircuit->m_iCursorX, 4);
    EXPECT_EQ(m_pCircuit->m_iCursorY, 2);
    PadStep(kCircuitPadUp, false);
    EXPECT_EQ(m_pCircuit->m_iCursorY, 2) << "the top row is the limit";

    SetFrameTime(0.25f);
    // With no time left on the repeat countdown, the first frame of the held button moves the
    // cursor at once instead of waiting out an earlier step.
    m_pCircuit->m_fCountdown = 0.0f;
    m_pPad->m_uiHeld = kCircuitPadRight;
    std::vector<int32_t> columns;
    for (int32_t i = 0; i < 6; ++i)
    {
        Frame();
        columns.push_back(m_pCircuit->m_iCursorX);
    }
    // Each frame is 0.25 s, so the cursor moves on the first, third and fifth frames: 4 to 5, then
    // 6, then 7.
    EXPECT_EQ(columns, (std::vector<int32_t>{5, 5, 6, 6, 7, 7})) << "one cell per 0.5 s";
    m_pCircuit->m_iCursorX = 12;
    // Eight frames are 2 s, time for four moves from column 12. The cursor makes one and stops at
    // 4 + 10 - 1 = 13.
    Frame(8);
    EXPECT_EQ(m_pCircuit->m_iCursorX, 13) << "the right column is the limit";
}

TEST_F(CircuitTest, LedsOfTheDrawnColourBlinkAndReturnToTheirImageWhenTheDragEnds)
{
    // Both ends and the first LED have colour 1, the second LED colour 0, so drawing this wire
    // concerns only the LED at (5, 8).
    ASSERT_TRUE(Play(FullBoard("1,2,5\n1,8,5\n", "5,8,0,1,led,1\n6,8,0,1,led,0\n")));
    const uint32_t uiOff = StringIdHash("led.tga"), uiOn = StringIdHash("led_on.tga");
    SetFrameTime(0.25f);
    Grab(2, 5);
    std::vector<uint32_t> seen;
    for (int32_t i = 0; i < 8; ++i)
    {
        Frame();
        seen.push_back(Texture(5, 8));
        EXPECT_EQ(Texture(6, 8), uiOff) << "a blue LED stays";
    }
    // The picture changes after every second frame, which is 0.5 s at 0.25 s a frame. Eight frames
    // show four changes, so the blink is seen going on and off twice.
    EXPECT_EQ(seen, (std::vector<uint32_t>{uiOff, uiOn, uiOn, uiOff, uiOff, uiOn, uiOn, uiOff}));
    Release();
    EXPECT_EQ(Texture(5, 8), uiOff) << "unlit again";
    // The flag must drop with the drag. The picture alone would not show it, since a blinking LED
    // is also dark half the time.
    EXPECT_EQ(m_pCircuit->m_Placements[0].m_Component.m_bBlinking, 0);
}

TEST_F(CircuitTest, PointerMotionStepsTheHeadAlongItsDominantAxisAndRefusedStepsAskThePointerBack)
{
    ASSERT_TRUE(Play(FullBoard("0,2,6\n0,8,6\n3,2,9\n3,8,9\n", "5,6,0,0,block\n")));
    // Set by hand, because Frame does not work out the pointer mode from the devices; the end to
    // end test has to call UpdatePointerMode for that.
    g_bPointerMode = 1;
    // The centre of a cell in the 1000-unit space (the UI scale is 1).
    auto centreX = [](int32_t iX) { return ((float(iX) + 0.5f) * 36.0f + 346.0f) / 1280.0f * 1000.0f; };
    // Pixels over the screen height, scaled to 1000: row 6 gives (6.5 * 36 + 168) / 720 * 1000,
    // about 558.3. One cell is 50 units high but only 28.125 wide, because the width is divided by
    // 1280.
    auto centreY = [](int32_t iY) { return ((float(iY) + 0.5f) * 36.0f + 168.0f) / 720.0f * 1000.0f; };
    m_pMouse->m_fX = centreX(2);
    m_pMouse->m_fY = centreY(6);
    Frame();
    EXPECT_EQ(Overlay().m_iCursorMode, 1) << "HAND over a free end";
    // The button goes down a frame after the pointer arrived, so the press falls on a cell the
    // game already has under the pointer.
    m_pMouse->m_uiButtons = 1;
    Frame();
    ASSERT_EQ(m_pCircuit->m_bDragging, 1);

    // Mostly along x: one cell right, and the pointer asked to its centre.
    m_pMouse->m_fX = centreX(3);
    m_pMouse->m_fY = centreY(6) + 3.0f;
    Frame();
    // A reference into the wire list. It stays good through the steps below because they change
    // the path but do not add or remove wires.
    const auto& path = m_pCircuit->m_Wires[0].m_Path;
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path.back(), (CircuitCell{3, 6}));
    // The game writes the position back to the mouse, so the 3 units of drift are gone. Without
    // this, small errors would add up over a long drag until the wrong axis won.
    EXPECT_FLOAT_EQ(m_pMouse->m_fY, centreY(6));

    // As much along y as along x: no step, the pointer asked back to the head.
    m_pMouse->m_fX = centreX(3) + 8.0f;
    m_pMouse->m_fY = centreY(6) + 8.0f;
    Frame();
    EXPECT_EQ(path.size(), 2u);
    EXPECT_FLOAT_EQ(m_pMouse->m_fX, centreX(3));
    EXPECT_FLOAT_EQ(m_pMouse->m_fY, centreY(6));

    // Into the blockade: refused, the pointer asked back.
    m_pMouse->m_fX = centreX(4);
    Frame();
    EXPECT_EQ(path.size(), 3u);
    m_pMouse->m_fX = centreX(5);
    Frame();
    EXPECT_EQ(path.size(), 3u) << "the blockade";
    // Back to column 4, where the head still is. The pointer cannot run ahead of the wire while an
    // obstacle stops it.
    EXPECT_FLOAT_EQ(m_pMouse->m_fX, centreX(4));
    m_pMouse->m_uiButtons = 0;
    Frame();
    EXPECT_EQ(m_pCircuit->m_bDragging, 0);
}

// --- Drawing -------------------------------------------------------------------------------------

TEST_F(CircuitTest, EachPathCellTakesItsPieceAndMirroring)
{
    struct Expect
    {
        // The row is the wire's colour plus one, since row 0 holds the blank pictures for colour
        // -1: blue is row 1, red 4 and yellow 5.
        int32_t m_iRow, m_iPiece;
        float m_fScaleX, m_fScaleY;
    };
    // Asks for the piece at one index of wire 0's path. ChoosePiece works from the wire and
    // placement lists alone, so these can be filled by hand with no board loaded.
    auto check = [&](size_t uiIndex, const Expect& e) {
        const CircuitPieceChoice choice = m_pCircuit->ChoosePiece(0, uiIndex);
        EXPECT_EQ(choice.m_iRow, e.m_iRow) << uiIndex;
        EXPECT_EQ(choice.m_iPiece, e.m_iPiece) << uiIndex;
        EXPECT_EQ(choice.m_fScaleX, e.m_fScaleX) << uiIndex;
        EXPECT_EQ(choice.m_fScaleY, e.m_fScaleY) << uiIndex;
    };
    auto& wires = m_pCircuit->m_Wires;
    auto& placements = m_pCircuit->m_Placements;

    // A straight wire onto a plain partner.
    wires.assign(2, CircuitWire{});
    // The fields are the start cell, the path, the linked wire, the owning component and the
    // colour.
    wires[0] = {2, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}, 1, -1, 0};
    wires[1] = {6, 5, {}, 0, -1, 0};
    // The last cell shows the partner's start with the wire running into it from the left, so the
    // exposed start picture is mirrored in x.
    const Expect straight[] = {{1, CircuitPiece_Start02Horiz, 1, 1},
                               {1, CircuitPiece_Horiz, 1, 1},
                               {1, CircuitPiece_Horiz, 1, 1},
                               {1, CircuitPiece_Horiz, 1, 1},
                               {1, CircuitPiece_StartExposedHoriz, -1, 1}};
    for (size_t i = 0; i < 5; ++i)
        check(i, straight[i]);
    // A corner and an unlinked head below it; a start leaving to the left and downwards.
    wires[0] = {2, 2, {{2, 2}, {3, 2}, {3, 3}}, -1, -1, 3};
    // Colour 3 gives row 4. The start picture is drawn leaving to the right, so it needs no
    // mirroring here.
    check(0, {4, CircuitPiece_Start02Horiz, 1, 1});
    // The corner is chosen from both neighbours: (3, 2) joins the cell on its left and the one
    // below it.
    check(1, {4, CircuitPiece_Tr, 1, 1});
    check(2, {4, CircuitPiece_EndVert, 1, -1});
    // Goes left, down, right and down again, so one path covers a start leaving left and three
    // corners. Each corner is picked by the two sides it joins, not by the direction of travel.
    wires[0].m_Path = {{3, 2}, {2, 2}, {2, 3}, {3, 3}, {3, 4}};
    check(0, {4, CircuitPiece_Start02Horiz, -1, 1});
    check(1, {4, CircuitPiece_Tl, 1, 1});
    check(2, {4, CircuitPiece_Bl, 1, 1});
    check(3, {4, CircuitPiece_Tr, 1, 1});
    wires[0].m_Path = {{2, 2}, {2, 3}};
    check(0, {4, CircuitPiece_Start02Vert, 1, -1});
    wires[0].m_Path = {{2, 2}};
    // A path of one cell has no next cell to take a direction from, so no path piece is chosen.
    check(0, {4, CircuitPiece_None, 1, 1});
    wires[0].m_Path = {{2, 2}, {3, 3}};
    // The two cells touch only diagonally. That is neither a horizontal nor a vertical step, so
    // again no piece is chosen.
    check(1, {4, CircuitPiece_None, 1, 1});

    // A wire reaching a terminal of a bridge at (5, 5): the previous cell and the
    // terminal against the gate.
    placements.assign(1, CircuitPlacement{});
    // The gate is set up by hand at (5, 5), with wire 1 as its terminal A, so the position of wire
    // 1 relative to this cell decides the picture.
    placements[0].m_iX = placements[0].m_iY = 5;
    placements[0].m_Component.m_iKind = CircuitKind_Gate;
    placements[0].m_Component.m_iWireA = 1;
    struct GateCase
    {
        CircuitCell m_Prev, m_Terminal;
        Expect m_Expect;
    };
    // The expected row is 0 although wire 0 is blue: the last cell is drawn in the terminal's
    // colour, which is -1 for a bridge. Where the previous cell is diagonal to the gate a corner
    // piece is used, and where it is in line with the gate a straight one.
    const GateCase gateCases[] = {
        {{4, 4}, {5, 4}, {0, CircuitPiece_CornerHorizUpLeft, 1, 1}},
        {{4, 4}, {4, 5}, {0, CircuitPiece_CornerVertUp, -1, 1}},
        {{4, 6}, {5, 6}, {0, CircuitPiece_CornerHorizDownLeft, 1, 1}},
        {{4, 6}, {4, 5}, {0, CircuitPiece_CornerVertDown, 1, 1}},
        {{6, 4}, {5, 4}, {0, CircuitPiece_CornerHorizUpRight, 1, 1}},
        {{6, 4}, {6, 5}, {0, CircuitPiece_CornerVertUp, 1, 1}},
        {{6, 6}, {5, 6}, {0, CircuitPiece_CornerHorizDownRight, 1, 1}},
        {{6, 6}, {6, 5}, {0, CircuitPiece_CornerVertDown, -1, 1}},
        {{5, 3}, {5, 4}, {0, CircuitPiece_FuseConnectedVert, 1, 1}},
        {{5, 7}, {5, 6}, {0, CircuitPiece_FuseConnectedVert, 1, -1}},
        {{3, 5}, {4, 5}, {0, CircuitPiece_FuseConnectedHoriz, 1, 1}},
        {{7, 5}, {6, 5}, {0, CircuitPiece_FuseConnectedHoriz, -1, 1}},
    };
    for (const GateCase& c : gateCases)
    {
        SCOPED_TRACE(testing::Message() << "prev (" << c.m_Prev.m_iX << ", " << c.m_Prev.m_iY << "), terminal ("
                                        << c.m_Terminal.m_iX << ", " << c.m_Terminal.m_iY << ")");
        // The cell on the far side of the previous one, so the wire runs straight into the
        // terminal: previous (4, 4) and terminal (5, 4) give a start of (3, 4).
        const CircuitCell start{2 * c.m_Prev.m_iX - c.m_Terminal.m_iX, 2 * c.m_Prev.m_iY - c.m_Terminal.m_iY};
        wires[0] = {start.m_iX, start.m_iY, {start, c.m_Prev, c.m_Terminal}, 1, -1, 0};
        // The terminal is linked back to wire 0 and belongs to component 0, which is how the piece
        // choice finds the gate.
        wires[1] = {c.m_Terminal.m_iX, c.m_Terminal.m_iY, {}, 0, 0, -1};
        check(2, c.m_Expect);
        // The terminal's own piece, beside or above its gate.
        const CircuitPieceChoice start2 = m_pCircuit->ChooseStartPiece(1);
        const bool bBeside = c.m_Terminal.m_iY == 5;
        const bool bCorner = c.m_Terminal.m_iX != 5 && c.m_Terminal.m_iY != 5;
        if (!bCorner)
        {
            // A terminal in the gate's own row takes the horizontal piece, one in its column the
            // vertical piece. The pictures fit a terminal to the left or above, so those to the
            // right are mirrored in x and those below in y.
            EXPECT_EQ(start2.m_iPiece, bBeside ? CircuitPiece_FuseHoriz : CircuitPiece_FuseVert);
            EXPECT_EQ(start2.m_fScaleX, bBeside && c.m_Terminal.m_iX > 5 ? -1.0f : 1.0f);
            EXPECT_EQ(start2.m_fScaleY, !bBeside && c.m_Terminal.m_iY > 5 ? -1.0f : 1.0f);
        }
    }
    // A fuse for yellow draws its terminals in the yellow row.
    placements[0].m_Component.m_iVariant = CircuitGate_Fuse;
    placements[0].m_Component.m_iFuseColour = 4;
    // The fuse's colour 4 replaces the terminal's -1, giving 4 + 1 = 5 for the wire's last cell
    // and, below, for the terminal's own piece.
    EXPECT_EQ(m_pCircuit->ChoosePiece(0, 2).m_iRow, 5);
    EXPECT_EQ(m_pCircuit->ChooseStartPiece(1).m_iRow, 5);
}

TEST_F(CircuitTest, ThePackageShowsPiecesComponentsAndTheMarkerOnItsCells)
{
    ASSERT_TRUE(Play(FullBoard("0,2,5\n0,6,5\n3,2,8\n3,6,8\n", "10,3,1,0,wide\n10,7,0,0,wide\n")));
    // Turned an odd number of quarter turns, the wide blockade swaps its centring.
    const KeyFrame& rTurned = Cell(10, 3)->m_State;
    // The third number of a component line is the count of quarter turns, 1 for this blockade and
    // 0 for the one in row 7.
    EXPECT_EQ(Texture(10, 3), StringIdHash("wide.tga"));
    EXPECT_FLOAT_EQ(rTurned.m_fScaleX, 2.0f);
    EXPECT_FLOAT_EQ(rTurned.m_fRotation, 1.5707964f);
    EXPECT_FLOAT_EQ(rTurned.m_fX, 0.0f);
    // A part two cells wide has to move by half a cell, 18 units, to lie centred over both. Turned
    // by a quarter it extends down the column, so the 18 is added to y and x stays 0; the flat one
    // below has them the other way round.
    EXPECT_FLOAT_EQ(rTurned.m_fY, (3.0f * 36.0f + 18.0f) / 720.0f);
    const KeyFrame& rFlat = Cell(10, 7)->m_State;
    EXPECT_FLOAT_EQ(rFlat.m_fX, 18.0f / 1280.0f);
    EXPECT_FLOAT_EQ(rFlat.m_fY, 7.0f * 36.0f / 720.0f);

    // The marker: on the cursor's cell in pad mode, hidden in pointer mode.
    m_pCircuit->m_iCursorX = 4;
    m_pCircuit->m_iCursorY = 6;
    Frame();
    EXPECT_EQ(Texture(0, 0), g_CircuitIds.m_uiEmptyCell);
    EXPECT_EQ(Texture(2, 5), WireTexture(1, CircuitPiece_Start01));
    EXPECT_EQ(Texture(2, 8), WireTexture(4, CircuitPiece_Start01));
    CObjectEntry* pMarker = SceneManager::Get().FindObject(g_CircuitIds.m_uiMarker);
    ASSERT_NE(pMarker, nullptr);
    EXPECT_TRUE(pMarker->m_bVisible);
    // Cells start at 346 and 168 in the layout, as in the pointer test, so 333 and 155 put the
    // marker 13 units to the left of and above its cell's corner.
    EXPECT_FLOAT_EQ(pMarker->m_State.m_fX, (4.0f * 36.0f + 333.0f) / 1280.0f);
    EXPECT_FLOAT_EQ(pMarker->m_State.m_fY, (6.0f * 36.0f + 155.0f) / 720.0f);
    g_bPointerMode = 1;
    Frame();
    EXPECT_FALSE(pMarker->m_bVisible);
    // Back to pad mode, because the grab and the steps that follow come from the pad.
    g_bPointerMode = 0;

    // A drawn wire's pieces, mirrored where it turns back; its cells empty again
    // as it retracts.
    Grab(6, 5);
    // This time the wire is drawn from the pair's second entry, so wire 1 owns the path: left to
    // (5, 5), then down to (5, 6).
    PadStep(kCircuitPadLeft);
    PadStep(kCircuitPadDown);
    EXPECT_EQ(Texture(6, 5), WireTexture(1, CircuitPiece_Start02Horiz));
    EXPECT_FLOAT_EQ(Cell(6, 5)->m_State.m_fScaleX, -1.0f);
    // This cell joins its right neighbour and the one below, which is the same corner as a path
    // coming the other way would have.
    EXPECT_EQ(Texture(5, 5), WireTexture(1, CircuitPiece_Tl));
    EXPECT_EQ(Texture(5, 6), WireTexture(1, CircuitPiece_EndVert));
    EXPECT_FLOAT_EQ(Cell(5, 6)->m_State.m_fScaleY, -1.0f);
    Release();
    SetFrameTime(0.1f);
    // Three frames of 0.1 s take back the three cells of the path, the start cell among them.
    Frame(3);
    EXPECT_EQ(Texture(5, 6), g_CircuitIds.m_uiEmptyCell);
    EXPECT_EQ(Texture(5, 5), g_CircuitIds.m_uiEmptyCell);
    // The mirroring has to be undone along with the picture, or the next picture put on this cell
    // would appear upside down.
    EXPECT_FLOAT_EQ(Cell(5, 6)->m_State.m_fScaleY, 1.0f);
    EXPECT_EQ(Texture(6, 5), WireTexture(1, CircuitPiece_Start01));
}

TEST_F(CircuitTest, CellAnimationsCountFramesLoopOrEndAndAreReplacedPerCell)
{
    // Refers to the game's own list. Entries move when others are removed, so the checks index it
    // afresh instead of holding on to an element.
    std::vector<CircuitCellAnim>& anims = m_pCircuit->m_Animations;
    // The idle sensor changes picture every 20 frames.
    m_pCircuit->AddCellAnim(3, 3, g_CircuitIds.m_auiSensorIdle, 20, 2, true);
    std::vector<int32_t> frames;
    for (int32_t i = 0; i < 41; ++i)
    {
        m_pCircuit->StepCellAnims();
        frames.push_back(anims[0].m_iFrame);
    }
    // Entry 18 is the state after 19 steps and still shows the first picture. The 20th step
    // changes to the second, and the 40th wraps back to the first.
    EXPECT_EQ(frames[18], 0);
    EXPECT_EQ(frames[19], 1);
    EXPECT_EQ(frames[38], 1);
    EXPECT_EQ(frames[39], 0);
    EXPECT_EQ(m_pCircuit->m_bOneShotRunning, 0) << "a loop is no one-shot";

    // A new animation on the cell restarts it with the new table.
    m_pCircuit->AddCellAnim(3, 3, g_CircuitIds.m_auiFuseHoriz, 2, 23, false);
    // Still one entry: the cell's loop was replaced, not joined by a second animation that would
    // fight over the same picture.
    ASSERT_EQ(anims.size(), 1u);
    EXPECT_EQ(anims[0].m_puiFrames, g_CircuitIds.m_auiFuseHoriz);
    EXPECT_EQ(anims[0].m_iFrame, 0);
    EXPECT_EQ(anims[0].m_iTick, 0);

    // Two fuses started together both play to their last frame; the one-shot
    // flag holds until the last has finished.
    m_pCircuit->AddCellAnim(4, 4, g_CircuitIds.m_auiFuseVert, 2, 23, false);
    uint32_t uiSteps = 0;
    do
    {
        m_pCircuit->StepCellAnims();
        ++uiSteps;
    } while (m_pCircuit->m_bOneShotRunning && uiSteps < 100);
    // 23 frames of 2 steps each are 46. Both started at frame 0, tick 0, so they end on the same
    // step; the first one was restarted by the replacement just before.
    EXPECT_EQ(uiSteps, 46u);
    EXPECT_TRUE(anims.empty()) << "both removed in the same pass";

    // A finished one-shot's place goes to the last entry, stepped in the same pass.
    m_pCircuit->AddCellAnim(1, 1, g_CircuitIds.m_auiSensorPop, 1, 1, false);
    m_pCircuit->AddCellAnim(2, 2, g_CircuitIds.m_auiSensorIdle, 20, 2, true);
    m_pCircuit->StepCellAnims();
    // The pop has one frame of one step, so it ends in this first pass and the idle animation
    // moves into its place. A tick of 1 proves that the moved entry was not skipped; had the loop
    // gone straight on, it would still be 0.
    ASSERT_EQ(anims.size(), 1u);
    EXPECT_EQ(anims[0].m_iX, 2);
    EXPECT_EQ(anims[0].m_iTick, 1);

    // No frame table: nothing to draw, so nothing is added.
    m_pCircuit->AddCellAnim(5, 5, nullptr, 5, 0, true);
    EXPECT_EQ(anims.size(), 1u);
}

// --- Element ids and script methods --------------------------------------------------------------

TEST(OvMiniCircuitIdsTest, EveryIdIsTheHashOfItsListedName)
{
    // Gathers pairs of name and stored id first and compares them in one loop at the end, so a
    // wrong id is reported with the name it should have had.
    std::vector<std::pair<std::string, uint32_t>> ids = {{"MINIGAME_CIRCUIT", g_CircuitIds.m_uiScene},
                                                         {"MINIGAME_CIRCUIT\\GRID_MARKER", g_CircuitIds.m_uiMarker},
                                                         {"empty_sq.tga", g_CircuitIds.m_uiEmptyCell}};
    for (int32_t x = 1; x <= 18; ++x)
        for (int32_t y = 1; y <= 12; ++y)
        {
            char acName[32];
            std::snprintf(acName, sizeof(acName), "MINIGAME_CIRCUIT\\%02d_%02d", int(x), int(y));
            // The names count from 1, the table from 0. The table is stored column by column, 12
            // rows each, so 18_12 is (18 - 1) * 12 + 11 = 215.
            ids.emplace_back(acName, g_CircuitIds.m_auiCells[(x - 1) * 12 + (y - 1)]);
        }
    // The order is the row number used by the piece choice: blank for colour -1, then colours 0 to
    // 4.
    const char* const colours[] = {"blank", "blu", "gre", "pur", "red", "yel"};
    // The order fixes each piece's column in the wire table, so a piece added or moved here must
    // change in the table in the same way.
    const char* const pieces[] = {"start01",
                                  "start02_horiz",
                                  "start02_vert",
                                  "end_horiz",
                                  "end_vert",
                                  "horiz",
                                  "vert",
                                  "bl",
                                  "br",
                                  "tl",
                                  "tr",
                                  "start_exposed_horiz",
                                  "start_exposed_vert",
                                  "fuse_horiz",
                                  "fuse_vert",
                                  "fuse_connected_horiz",
                                  "fuse_connected_vert",
                                  "fuse_connected_corner_horizdownleft",
                                  "fuse_connected_corner_horizdownright",
                                  "fuse_connected_corner_horizupleft",
                                  "fuse_connected_corner_horizupright",
                                  "fuse_connected_corner_vertdown",
                                  "fuse_connected_corner_vertup"};
    // Six rows of 23 pieces: the last entry is 5 * 23 + 22 = 137.
    for (int32_t c = 0; c < 6; ++c)
        for (int32_t k = 0; k < 23; ++k)
            ids.emplace_back(std::string("wire_") + colours[c] + "_" + pieces[k] + ".tga",
                             g_CircuitIds.m_auiWires[c * 23 + k]);
    for (int32_t i = 0; i < 23; ++i)
    {
        // The first two frames are single pictures and the other 21 repeat the blown one, so the
        // fuse holds its end state for most of the animation.
        ids.emplace_back(i == 0 ? "fuse_01.tga" : i == 1 ? "fuse_02.tga" : "fuse_blown.tga",
                         g_CircuitIds.m_auiFuseHoriz[i]);
        ids.emplace_back(i == 0 ? "fuse_01_vert.tga" : i == 1 ? "fuse_02_vert.tga" : "fuse_blown_vert.tga",
                         g_CircuitIds.m_auiFuseVert[i]);
    }
    ids.emplace_back("heatsensor.tga", g_CircuitIds.m_auiSensorIdle[0]);
    ids.emplace_back("heatsensor_on.tga", g_CircuitIds.m_auiSensorIdle[1]);
    const char* const pop[] = {"heatsensor_on.tga",    "heatsensor_pop01.tga", "heatsensor_pop.tga",
                               "heatsensor_pop03.tga", "heatsensor_pop.tga",   "heatsensor_pop01.tga"};
    // Six pictures of popping, then the blown sensor for the remaining 21 frames.
    for (int32_t i = 0; i < 27; ++i)
        ids.emplace_back(i < 6 ? pop[i] : "heatsensor_blown.tga", g_CircuitIds.m_auiSensorPop[i]);
    for (const auto& [name, uiId] : ids)
        EXPECT_EQ(uiId, StringIdHash(name.c_str())) << name;
    // Adds up to 432. It catches a loop bound above that was cut short, which would otherwise just
    // compare fewer ids.
    EXPECT_EQ(ids.size(), 3u + 216u + 138u + 46u + 2u + 27u);
    // First and last entries with names written out in full, so these do not depend on the index
    // arithmetic and name building in the loops above.
    EXPECT_EQ(g_CircuitIds.m_auiCells[0], StringIdHash("MINIGAME_CIRCUIT\\01_01"));
    EXPECT_EQ(g_CircuitIds.m_auiCells[215], StringIdHash("MINIGAME_CIRCUIT\\18_12"));
    EXPECT_EQ(g_CircuitIds.m_auiWires[137], StringIdHash("wire_yel_fuse_connected_corner_vertup.tga"));
}

TEST_F(CircuitTest, ScriptsSetTheBoardBackgroundAndTextNumbersThroughSixMethods)
{
    lua_State* pState = m_pLua->GetState();
    // Declared before the globals are set, so they are cleared even if one of the ASSERTs below
    // ends the test.
    ScriptGlobals globals(m_pLua, {"g_OvAdventureGame_MiniGameManager", "order", "recorder"});
    // Registration order, heard through a table that records new keys.
    ASSERT_EQ(OvTestRunLua(pState, "global order, recorder\n"
                                   "order = {}\n"
                                   "recorder = setmetatable({}, {__newindex = function(t, k, v)\n"
                                   "  rawset(t, k, v) order[#order + 1] = k end})\n"),
              "");
    // The registration writes into the table on top of the stack. With the recorder there, each
    // new key passes through its __newindex, which stores it with rawset and notes the order.
    lua_getglobal(pState, "recorder");
    RegisterMiniCircuitMethods(pState);
    lua_pop(pState, 1);
    // OvTestRunLua returns an empty string when the script ran through and the error text
    // otherwise, so error() in the script names the check that did not hold.
    EXPECT_EQ(OvTestRunLua(pState, "local want = {'GetBoard', 'SetBoard', 'GetBackground', 'SetBackground',\n"
                                   "  'GetText', 'SetText'}\n"
                                   "if #order ~= #want then error('count ' .. #order) end\n"
                                   "for i = 1, #want do if order[i] ~= want[i] then error(order[i]) end end\n"),
              "");
    g_MiniCircuitBindingClass.PushMethodTable(pState);
    ASSERT_TRUE(lua_istable(pState, -1));
    // The recorder only showed what a registration writes. This looks at the binding class's own
    // table, which the scripts use.
    EXPECT_EQ(OvTestCountMethods(pState, -1), 6) << "the class's table holds the six";
    lua_pop(pState, 1);

    LuaPushNode(pState, m_pGames.get());
    lua_setglobal(pState, "g_OvAdventureGame_MiniGameManager");
    // SetBackground is given 2.7 and reads back 2, so a fraction is cut off and not rounded.
    EXPECT_EQ(OvTestRunLua(pState, "local c = g_OvAdventureGame_MiniGameManager:GetCircuitMiniGame()\n"
                                   "c:SetBoard(1) c:SetBackground(2.7) c:SetText(7)\n"
                                   "if c:GetBoard() ~= 1 then error('board') end\n"
                                   "if c:GetBackground() ~= 2 then error('background') end\n"
                                   "if c:GetText() ~= 7 then error('text') end\n"),
              "");
    EXPECT_EQ(m_pCircuit->m_iBoard, 1);
    EXPECT_EQ(m_pCircuit->m_iBackground, 2);
    EXPECT_EQ(m_pCircuit->m_iText, 7);
    // A string that is no number is refused with the expected type in the message.
    const std::string typeError =
        OvTestRunLua(pState, "g_OvAdventureGame_MiniGameManager:GetCircuitMiniGame():SetBoard('one')");
    EXPECT_NE(typeError.find("number [unsigned int]"), std::string::npos) << typeError;
    // Called with a dot, so 5 arrives where the object should be and is refused as not being
    // userdata.
    const std::string selfError =
        OvTestRunLua(pState, "local c = g_OvAdventureGame_MiniGameManager:GetCircuitMiniGame() c.GetBoard(5)");
    EXPECT_NE(selfError.find("[not userdata]"), std::string::npos) << selfError;
    // The panel game is userdata but of another class. The check has to tell the two apart, or a
    // circuit method would run on the wrong kind of object.
    const std::string envError = OvTestRunLua(
        pState, "local m = g_OvAdventureGame_MiniGameManager m:GetCircuitMiniGame().GetBoard(m:GetPanelMiniGame())");
    EXPECT_NE(envError.find("[wrong env]"), std::string::npos) << envError;
}

// --- End to end ----------------------------------------------------------------------------------

TEST_F(CircuitTest, AScriptOpensTheBoardItChoseAndTheMouseDrawsAWireToItsPartner)
{
    UseSdlPointer(1280, 720);
    // The offsets are (18 - 12) / 2 and (12 - 6) / 2, so the wires 0,1,2 and 0,4,2 stand on (4, 5)
    // and (7, 5). The script picks this file with SetBoard(1).
    WriteFile("/board2.txt", "Script board\r\n12,6,36\r\nWIRES\r\n0,1,2\r\n0,4,2\r\n*\r\n");   // offsets 3 and 3
    OvSgLuaScriptNode* pScript =
        MakeScript("circuit_script", "global function Won() PropRecord('won') end\n"
                                     "global function Lost() PropRecord('lost') end\n");
    lua_State* pState = m_pLua->GetState();
    ScriptGlobals globals(m_pLua, {"g_OvAdventureGame_MiniGameManager", "script"});
    LuaPushNode(pState, m_pGames.get());
    lua_setglobal(pState, "g_OvAdventureGame_MiniGameManager");
    LuaPushNode(pState, pScript);
    lua_setglobal(pState, "script");
    ASSERT_EQ(OvTestRunLua(pState, "local m = g_OvAdventureGame_MiniGameManager\n"
                                   "local c = m:GetCircuitMiniGame()\n"
                                   "c:SetBoard(1)\n"
                                   "m:SetCallback(script, 'Won') m:SetFailCallback(script, 'Lost')\n"
                                   "m:StartMiniGame(c)\n"),
              "");
    // Waits for the popups to settle as well as for the playing state, so the first mouse press
    // goes to the board and not to a closing card.
    ASSERT_TRUE(CloseCardAndWait([&] { return m_pCircuit->m_iState == OvMiniGameState_Playing && PopupsSettled(); }));
    ASSERT_EQ(m_pCircuit->m_Wires.size(), 2u);

    // The game's frame as the running game has it: the pointer mode follows the devices.
    auto frame = [&] {
        // Runs before Frame, so the mode already follows the mouse event in the frame that handles
        // it.
        UpdatePointerMode();
        Frame();
    };
    // Press on (4, 5), drag right across (5, 5) and (6, 5) to the partner at (7, 5).
    auto layoutX = [](int32_t iX) { return (float(iX) + 0.5f) * 36.0f + 346.0f; };
    // The centre of row 5 in layout pixels, 366. These are not the 1000-unit coordinates of the
    // pointer test, because here the positions go in as SDL events.
    const float fRowY = 5.5f * 36.0f + 168.0f;
    SdlMoveToLayout(layoutX(4), fRowY);
    frame();
    EXPECT_EQ(g_bPointerMode, 1);
    SdlPressLeft(true);
    frame();
    // One cell for each frame, so that each move is a single clear step along the row.
    for (int32_t iX : {5, 6, 7})
    {
        SdlMoveToLayout(layoutX(iX), fRowY);
        frame();
    }
    // Reaching the partner made the link while the button was still down; the release further on
    // is not needed for it.
    EXPECT_EQ(m_pCircuit->m_Wires[0].m_iLink, 1);
    EXPECT_EQ(Texture(4, 5), WireTexture(1, CircuitPiece_Start02Horiz));
    EXPECT_EQ(Texture(5, 5), WireTexture(1, CircuitPiece_Horiz));
    EXPECT_EQ(Texture(6, 5), WireTexture(1, CircuitPiece_Horiz));
    EXPECT_EQ(Texture(7, 5), WireTexture(1, CircuitPiece_StartExposedHoriz));
    EXPECT_FLOAT_EQ(Cell(7, 5)->m_State.m_fScaleX, -1.0f);
    SdlPressLeft(false);

    // Lets time pass, so that the outro's half second runs out and the result card can come up.
    SetFrameTime(0.1f);
    ASSERT_TRUE(CloseCardAndWait([&] { return !m_pGames->IsRunning(); }));
    // Comparing the whole list also shows that the fail callback was not called.
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"won"})) << "the success callback, once";
}
