// The assembly game's script methods in the real script state: the table and
// its order, stored values, the bounds of rings, sections, walls, items and
// holes, and a script that sets up a board of its own and starts it through
// the mini-game manager.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "OvMiniAssembleTestFixture.h"
#include "script/LuaBoundObject.h"
#include "script/OvLuaBindingClass.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvLuaTestHelpers.h"
#include "script/OvSgLuaScriptNode.h"
#include "script/lang/lua.h"

namespace
{
// The expected names in registration order. The first test uses the list twice, as a set against
// the method table and as a sequence against the order of registration, so a new method has to be
// entered at its own place.
const std::vector<std::string> kMethods = {"GetMode",          "SetMode",       "GetSectionActive", "SetSectionActive",
                                           "GetWallActive",    "SetWallActive", "AddItem",          "AddHole",
                                           "ResetConditions",  "GetCurrentMaze", "SetCurrentMaze"};
}  // namespace

class AssemblyBindingsTest : public AssemblyTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the Lua state, the assembly game and the manager
        // used below come from it.
        AssemblyTest::SetUp();
        m_pState = m_pLua->GetState();
        LuaPushBoundObject(m_pState, &g_MiniAssembleBindingClass, &Game());
        lua_setglobal(m_pState, "game");
        LuaPushNode(m_pState, m_pGames.get());
        lua_setglobal(m_pState, "g_OvAdventureGame_MiniGameManager");
    }
    void TearDown() override
    {
        // The globals let go of the bound objects and the garbage is collected while the Lua state
        // is still there, so this has to come before the base class's TearDown.
        for (const char* pcGlobal : {"game", "g_OvAdventureGame_MiniGameManager", "order"})
        {
            lua_pushnil(m_pState);
            lua_setglobal(m_pState, pcGlobal);
        }
        m_pLua->CollectGarbage();
        AssemblyTest::TearDown();
    }
    // Gives the error text of the script, or an empty string when it ran through, so tests compare
    // with "" for success and search the text for a failure.
    std::string Run(const std::string& text) { return OvTestRunLua(m_pState, text); }

    lua_State* m_pState = nullptr;
};

TEST_F(AssemblyBindingsTest, TheTableHoldsTheElevenMethodsInOrder)
{
    g_MiniAssembleBindingClass.PushMethodTable(m_pState);
    ASSERT_TRUE(lua_istable(m_pState, -1));
    std::set<std::string> names;
    // lua_next starts from a nil key. Each round leaves the key at -2 and the value at -1.
    lua_pushnil(m_pState);
    while (lua_next(m_pState, -2))
    {
        // This relies on string keys: lua_tolstring changes a number key in place, and lua_next
        // would then lose its way.
        const std::string name = lua_tolstring(m_pState, -2, nullptr);
        if (name != "__index")
            names.insert(name);
        // Pops the value and leaves the key, from which lua_next goes on. After the last round
        // nothing is left of the pair, and the pop below the loop removes the table itself.
        lua_pop(m_pState, 1);
    }
    lua_pop(m_pState, 1);
    // A set, since lua_next promises no order; the sequence is checked separately below.
    EXPECT_EQ(names, std::set<std::string>(kMethods.begin(), kMethods.end()));

    // The order: the registration into a table that records each new key
    // (names are resolved when a script compiles, so both globals exist first).
    for (const char* pcGlobal : {"order", "recorder"})
    {
        lua_newtable(m_pState);
        lua_setglobal(m_pState, pcGlobal);
    }
    // __newindex runs for keys the table does not hold yet, so each new name is appended to order.
    // The rawset then stores the method without calling the handler again.
    ASSERT_EQ(Run("recorder = setmetatable({}, {__newindex = function(t, k, v) order[#order + 1] = k rawset(t, k, v) end})\n"),
              "");
    lua_getglobal(m_pState, "recorder");
    // The methods go into the table on top of the stack, here the recorder, which sees them
    // because they are set with metamethods and not raw.
    RegisterMiniAssembleMethods(m_pState);
    lua_pop(m_pState, 1);
    lua_getglobal(m_pState, "order");
    std::vector<std::string> order;
    // Reads one place past the expected eleven, so a twelfth method would show up as an extra
    // name; normally that place is nil and is skipped.
    for (int i = 1; i <= int(kMethods.size()) + 1; ++i)
    {
        lua_rawgeti(m_pState, -1, i);
        if (lua_isstring(m_pState, -1))
            order.push_back(lua_tolstring(m_pState, -1, nullptr));
        lua_pop(m_pState, 1);
    }
    lua_pop(m_pState, 1);
    EXPECT_EQ(order, kMethods);
    // The recorder is dropped here because TearDown does not clear that name.
    lua_pushnil(m_pState);
    lua_setglobal(m_pState, "recorder");

    // The dot call passes the argument as the object itself: a number is no userdata, and another
    // mini-game's object belongs to another class.
    EXPECT_NE(Run("game.GetMode(5)").find("[not userdata]"), std::string::npos);
    EXPECT_NE(Run("game.GetMode(g_OvAdventureGame_MiniGameManager:GetNanoMiniGame())").find("[wrong env]"),
              std::string::npos);
}

TEST_F(AssemblyBindingsTest, ValuesAreStoredAndBadIndicesRaiseWithoutWriting)
{
    // ResetConditions comes after the mode and maze are set, which shows that it leaves both
    // alone. The indices are the last valid ones: section 3 of ring 3, wall 15 of ring 0 and wall
    // 3 of ring 2. A Lua error from any of the checks makes the returned text non-empty.
    EXPECT_EQ(Run("game:SetMode(1) game:SetCurrentMaze(7)\n"
                  "game:ResetConditions()\n"
                  "game:SetSectionActive(3, 3, 0) game:SetWallActive(0, 15, 0)\n"
                  "if game:GetMode() ~= 1 or game:GetCurrentMaze() ~= 7 then error('fields') end\n"
                  "if game:GetSectionActive(3, 3) ~= 0 or game:GetSectionActive(3, 2) ~= 1 then error('sections') end\n"
                  "if game:GetWallActive(0, 15) ~= 0 or game:GetWallActive(2, 3) ~= 1 then error('walls') end\n"
                  "game:AddItem(700.5, 300.25, 16, 4) game:AddHole(600, 400, 24)\n"),
              "");
    EXPECT_EQ(Game().m_iMode, 1);
    EXPECT_EQ(Game().m_iCurrentMaze, 7);
    ASSERT_EQ(Game().m_Items.size(), 1u);
    // AddItem puts the given point in m_Start; the position stays at the centre of the maze until
    // a start copies it over.
    EXPECT_EQ(Game().m_Items[0].m_Position, OvVector2(640.0f, 360.0f));
    EXPECT_EQ(Game().m_Items[0].m_Start, OvVector2(700.5f, 300.25f));
    EXPECT_EQ(Game().m_Items[0].m_iKind, 4);
    ASSERT_EQ(Game().m_Holes.size(), 1u);
    EXPECT_EQ(Game().m_Holes[0].m_fRadius, 24.0f);
    EXPECT_NE(Run("game:SetMode('one')").find("number"), std::string::npos) << "the wrappers' type error";

    struct Bad
    {
        const char* m_pcCall;
        const char* m_pcMessage;
    };
    // Most entries are one past the end: ring 2 has sections 0 to 7, ring 3 has sections 0 to 3
    // and one wall, ring 1 has walls 0 to 7. The index is reported as unsigned 32-bit, so -1
    // appears as 4294967295.
    const Bad bad[] = {
        {"game:SetSectionActive(4, 0, 0)", "SetSectionActive: ring 4"},
        {"game:SetSectionActive(2, 8, 0)", "SetSectionActive: section 8"},
        {"game:SetSectionActive(0, -1, 0)", "SetSectionActive: section 4294967295"},
        {"game:GetSectionActive(3, 4)", "GetSectionActive: section 4"},
        {"game:GetWallActive(3, 1)", "GetWallActive: wall 1"},
        {"game:GetWallActive(1, 8)", "GetWallActive: wall 8"},
        {"game:SetWallActive(7, 0, 0)", "SetWallActive: ring 7"},
    };
    for (const Bad& b : bad)
    {
        const std::string error = Run(b.m_pcCall);
        EXPECT_NE(error.find(b.m_pcMessage), std::string::npos) << b.m_pcCall << ": " << error;
    }
    // The one open section is section 3 of ring 3, opened by the script above. The loop has no
    // index, so the section is recognised by its address.
    for (int32_t r = 0; r < 4; ++r)
        for (const Starwake_MazeElement& section : Game().m_pBoard->m_aRings[r].m_Sections)
            EXPECT_EQ(section.m_bSolid, r == 3 && &section == &Game().m_pBoard->m_aRings[3].m_Sections[3] ? 0 : 1)
                << "nothing written";

    // One item is there already, so these two fill the three places and the next one is refused
    // with its index, 3. Likewise one hole and five more make six, and the next is index 6.
    EXPECT_EQ(Run("game:AddItem(1, 1, 16, 0) game:AddItem(2, 2, 16, 0)"), "");
    std::string error = Run("game:AddItem(3, 3, 16, 0)");
    EXPECT_NE(error.find("AddItem: item 3"), std::string::npos) << error;
    EXPECT_EQ(Game().m_Items.size(), 3u);
    EXPECT_EQ(Run("for i = 1, 5 do game:AddHole(i, i, 24) end"), "");
    error = Run("game:AddHole(9, 9, 24)");
    EXPECT_NE(error.find("AddHole: hole 6"), std::string::npos) << error;
    EXPECT_EQ(Game().m_Holes.size(), 6u);
}

TEST_F(AssemblyBindingsTest, AScriptSetsUpItsOwnBoardAndStartsIt)
{
    // The reset has to precede the openings, items and hole, since it makes everything solid and
    // empties both lists. Maze number 7 then makes StartMiniGame keep this board instead of
    // building one of the five mazes.
    OvSgLuaScriptNode* pScript =
        MakeScript("assembly_setup",
                   "global function Setup()\n"
                   "  local m = g_OvAdventureGame_MiniGameManager\n"
                   "  local g = m:GetAssembleMiniGame()\n"
                   "  g:SetCurrentMaze(7)\n"
                   "  g:ResetConditions()\n"
                   "  g:SetSectionActive(3, 1, 0) g:SetSectionActive(2, 2, 0)\n"
                   "  g:SetWallActive(0, 4, 0)\n"
                   "  g:SetSectionActive(0, 2, 0) g:SetSectionActive(0, 3, 0)\n"
                   "  g:AddItem(640, 360, 16, 0) g:AddItem(875, 265, 16, 1)\n"
                   "  g:AddHole(640, 360, 24)\n"
                   "  m:StartMiniGame(g)\n"
                   "end\n"
                   "global function Mode()\n"
                   "  PropRecord('mode ' .. g_OvAdventureGame_MiniGameManager:GetAssembleMiniGame():GetMode())\n"
                   "end\n");
    g_PropRecords.clear();
    ASSERT_TRUE(pScript->CallScriptFunction("Setup", 1));
    EXPECT_EQ(m_pGames->GetCurrentGame(), &Game());
    CloseCard();
    ASSERT_TRUE(FramesUntil([&] { return Game().m_iState == OvMiniGameState_Playing; }));
    const Starwake_MazeBoard& board = *Game().m_pBoard;
    EXPECT_EQ(board.m_aRings[3].m_Sections[1].m_bSolid, 0);
    EXPECT_EQ(board.m_aRings[2].m_Sections[2].m_bSolid, 0);
    // A control: the script opened section 2 of rings 2 and 0 but not of ring 1, so an index
    // landing in the wrong ring would show here.
    EXPECT_EQ(board.m_aRings[1].m_Sections[2].m_bSolid, 1);
    EXPECT_EQ(board.m_aRings[0].m_Walls[4].m_bSolid, 0);
    ASSERT_EQ(Game().m_Items.size(), 2u);
    EXPECT_EQ(Game().m_Items[0].m_Position, OvVector2(640.0f, 360.0f)) << "each item starts at its start";
    EXPECT_EQ(Game().m_Items[1].m_Start, OvVector2(875.0f, 265.0f));
    EXPECT_EQ(Game().m_Holes.size(), 1u);
    // Element numbers start at 1, so TARGETOBJ_02 is the item at index 1.
    EXPECT_TRUE(Shown("TARGETOBJ_02"));
    for (const char* pcTexture : {"maze_xl01.tga", "maze_xl02.tga", "maze_xl03.tga", "maze_xl04.tga", "maze_xl05.tga"})
        EXPECT_NE(Texture("MAZE01_XL"), StringIdHash(pcTexture)) << "maze 7 keeps the layout's own picture";
    ASSERT_TRUE(pScript->CallScriptFunction("Mode", 1));
    // The script never sets a mode; starting maze 7 gives mode 0.
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"mode 0"}));
}
