// The nano game's script methods in the real script state: the table, the
// values each method stores and answers, the index checks, and a script that
// prepares, plays and prepares again through them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvMiniNanoTestFixture.h"
#include "game/minigames/OvMiniGameBindingClasses.h"
#include "script/LuaBoundObject.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvLuaTestHelpers.h"

namespace
{
// The table test pairs this list with a count of 21, so both a missing name and an extra one fail
// it.
const char* const kNanoMethods[21] = {
    "AddSingleCondition", "AddDoubleCondition", "ResetConditions", "GetCatalystColour", "SetCatalystColour",
    "GetCatalystActive",  "SetCatalystActive",  "GetTargetColour", "SetTargetColour",   "GetTargetActive",
    "SetTargetActive",    "GetTargetVolatile",  "SetTargetVolatile", "GetTargetSpeed",  "SetTargetSpeed",
    "GetEnvironment",     "SetEnvironment",     "Easy",            "Medium",            "Hard",
    "Tutorial"};
}  // namespace

// Tests drive one game from two sides: scripts reach it through the global nano, while C++ reads
// the same object through Nano(). Run is for statements and gives "" when nothing failed; Eval is
// for a single expression and gives its text.
class MiniNanoScriptTest : public MiniNanoTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the pushes below need its game and its m_pGames.
        MiniNanoTest::SetUp();
        ASSERT_NE(OvLuaScriptManager::Get(), nullptr);
        m_pState = OvLuaScriptManager::Get()->GetState();
        ASSERT_NE(m_pState, nullptr);
        LuaPushBoundObject(m_pState, &g_MiniNanoBindingClass, &Nano());
        lua_setglobal(m_pState, "nano");
        LuaPushBoundObject(m_pState, &g_MiniPanelBindingClass, m_pGames->GetPanelMiniGame());
        lua_setglobal(m_pState, "panel");
        LuaPushNode(m_pState, m_pGames.get());
        lua_setglobal(m_pState, "g_OvAdventureGame_MiniGameManager");
    }
    void TearDown() override
    {
        // The globals must be nil before the collection below; a value still reachable from a
        // global would not be collected. The base teardown comes last, once no script value refers
        // to its objects.
        lua_pushnil(m_pState);
        lua_setglobal(m_pState, "nano");
        lua_pushnil(m_pState);
        lua_setglobal(m_pState, "panel");
        lua_pushnil(m_pState);
        lua_setglobal(m_pState, "g_OvAdventureGame_MiniGameManager");
        // The manager's value lets its node reference go before the manager does.
        OvLuaScriptManager::Get()->CollectGarbage();
        MiniNanoTest::TearDown();
    }
    std::string Run(const std::string& text) { return OvTestRunLua(m_pState, text); }
    // The value of an expression as text, or "error: …".
    std::string Eval(const std::string& expression)
    {
        // For nano:GetTargetSpeed(1) the chunk is "return tostring(nano:GetTargetSpeed(1))", so
        // numbers come back in Lua's own formatting.
        const std::string text = "return tostring(" + expression + ")";
        const int iTop = lua_gettop(m_pState);
        std::string result;
        // A failed load and a failed call both leave their message where the result would be, so
        // one read below serves all outcomes.
        if (luaL_loadbuffer(m_pState, text.c_str(), text.size(), "=test") != 0 || lua_pcall(m_pState, 0, 1, 0) != 0)
            result = "error: ";
        // The pointer belongs to the value on the Lua stack, so the text is copied before the
        // stack is cut back.
        const char* pcText = lua_tolstring(m_pState, -1, nullptr);
        result += pcText ? pcText : "";
        lua_settop(m_pState, iTop);
        return result;
    }
    std::vector<std::vector<uint32_t>> Conditions()
    {
        std::vector<std::vector<uint32_t>> list;
        // The words are listed as A, B, C, first operator, second operator, which is not the order
        // in which a script passes them.
        for (const NanoRuleCondition& c : Nano().m_Conditions)
            list.push_back({c.m_uiColourA, c.m_uiColourB, c.m_uiColourC, c.m_uiOperator1, c.m_uiOperator2});
        return list;
    }

    lua_State* m_pState = nullptr;
};

TEST_F(MiniNanoScriptTest, TheTableHoldsExactlyTheTwentyOneMethods)
{
    g_MiniNanoBindingClass.PushMethodTable(m_pState);
    ASSERT_TRUE(lua_istable(m_pState, -1));
    // The table stays at index -1 throughout; each lookup in the loop pops what it pushed, so the
    // same index keeps working.
    EXPECT_EQ(OvTestCountMethods(m_pState, -1), 21);
    for (const char* pcName : kNanoMethods)
    {
        lua_getfield(m_pState, -1, pcName);
        EXPECT_TRUE(lua_isfunction(m_pState, -1)) << pcName;
        lua_pop(m_pState, 1);
    }
    lua_pop(m_pState, 1);
}

TEST_F(MiniNanoScriptTest, MethodsStoreAndAnswerTheGamesFields)
{
    EXPECT_FALSE(Nano().HasArrays());
    // This gives ResetConditions something to clear, so the empty list checked below is not merely
    // the starting state.
    EXPECT_EQ(Run("nano:AddSingleCondition(7, 7, 7)"), "");
    EXPECT_EQ(Run("nano:ResetConditions()"), "");
    EXPECT_TRUE(Nano().HasArrays()) << "a game never shown is initialised first";
    EXPECT_TRUE(Nano().m_Conditions.empty());

    EXPECT_EQ(Run("nano:AddDoubleCondition(1, 2, 3, 4, 5) nano:AddSingleCondition(1, 2, 3)"), "");
    // Scripts write a rule as it reads: A, operator, B, operator, C. So (1, 2, 3, 4, 5) is stored
    // as A 1, B 3, C 5 with operators 2 and 4, and the single form leaves C and the second
    // operator at 0.
    EXPECT_EQ(Conditions(), (std::vector<std::vector<uint32_t>>{{1, 3, 5, 2, 4}, {1, 3, 0, 2, 0}}));

    struct Case
    {
        const char* m_pcSet;
        const char* m_pcGet;
        const char* m_pcAnswer;
    };
    // Catalyst 7 and cell 11 are the last valid indexes. The speed 0.1 is kept in single
    // precision, which shows in the 14 digits Lua prints, and the colour 2.7 is cut to 2.
    const Case cases[] = {
        {"nano:SetCatalystColour(7, 6)", "nano:GetCatalystColour(7)", "6"},
        {"nano:SetCatalystActive(0, 1)", "nano:GetCatalystActive(0)", "1"},
        {"nano:SetTargetColour(1, 11, 4)", "nano:GetTargetColour(1, 11)", "4"},
        {"nano:SetTargetVolatile(0, 3, 1)", "nano:GetTargetVolatile(0, 3)", "1"},
        {"nano:SetTargetSpeed(1, 0.1)", "nano:GetTargetSpeed(1)", "0.10000000149012"},
        {"nano:SetEnvironment(1)", "nano:GetEnvironment()", "1"},
        {"nano:SetTargetColour(0, 0, 2.7)", "nano:GetTargetColour(0, 0)", "2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcSet);
        EXPECT_EQ(Run(c.m_pcSet), "");
        EXPECT_EQ(Eval(c.m_pcGet), c.m_pcAnswer);
    }
    // Reading the fields directly catches a setter and getter that share the same wrong slot and
    // would still agree with each other.
    EXPECT_EQ(Nano().m_pCatalysts[7].m_uiColour, 6u);
    EXPECT_EQ(Nano().m_pSetupRings[1].m_pMolecules[11].m_uiColour, 4u);
    EXPECT_EQ(Nano().m_pSetupRings[1].m_fSpeed, 0.1f);

    // The target's own flag, whatever the cell; setting a cell's flag leaves it.
    EXPECT_EQ(Run("nano:SetTargetActive(0, 5, 0)"), "");
    EXPECT_EQ(Nano().m_pSetupRings[0].m_pMolecules[5].m_uiActive, 0u);
    // Cell 5 is now off and cell 6 on, yet the getter must answer 1 for both, because it reads the
    // ring's flag and uses the cell only for its range check.
    Nano().m_pSetupRings[0].m_pMolecules[6].m_uiActive = 1;
    for (const char* pcCell : {"0", "5", "6", "11"})
        EXPECT_EQ(Eval(std::string("nano:GetTargetActive(0, ") + pcCell + ")"), "1") << pcCell;
    // With cell 6 still on, only the ring's flag can turn the answer to 0.
    Nano().m_pSetupRings[0].m_uiActive = 0;
    EXPECT_EQ(Eval("nano:GetTargetActive(0, 6)"), "0");
}

TEST_F(MiniNanoScriptTest, AnIndexOutsideItsArrayIsAScriptErrorNamingMethodAndIndexAndWritesNothing)
{
    struct Case
    {
        const char* m_pcCall;
        const char* m_pcMessage;
    };
    // The limits are 8 catalysts, 2 targets and 12 cells, so 8, 2 and 12 are the first values past
    // the end.
    const Case cases[] = {
        {"nano:SetCatalystColour(8, 1)", "SetCatalystColour: catalyst 8"},
        {"nano:GetCatalystActive(8)", "GetCatalystActive: catalyst 8"},
        {"nano:SetTargetColour(2, 0, 1)", "SetTargetColour: target 2"},
        {"nano:SetTargetActive(0, 12, 1)", "SetTargetActive: cell 12"},
        {"nano:GetTargetActive(0, 12)", "GetTargetActive: cell 12"},
        {"nano:SetTargetVolatile(1, 100, 1)", "SetTargetVolatile: cell 100"},
        {"nano:SetTargetSpeed(2, 1.5)", "SetTargetSpeed: target 2"},
        {"nano:GetTargetSpeed(5)", "GetTargetSpeed: target 5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcCall);
        const std::string error = Run(c.m_pcCall);
        EXPECT_NE(error.find(c.m_pcMessage), std::string::npos) << error;
        // A valid setter call initialises a game without arrays, so this shows that the index is
        // checked before that happens.
        EXPECT_FALSE(Nano().HasArrays()) << "nothing written, not even the arrays";
    }
    // The dot call passes self by hand: first a bound object of another class, then a plain
    // number, which fail with different messages.
    EXPECT_NE(Run("nano.GetEnvironment(panel)").find("[wrong env]"), std::string::npos);
    EXPECT_NE(Run("nano.GetEnvironment(5)").find("[not userdata]"), std::string::npos);
    // The argument number does not count self: the environment is argument 1.
    const std::string typeError = Run("nano:SetEnvironment('lab')");
    EXPECT_NE(typeError.find("arg 1"), std::string::npos) << typeError;
    EXPECT_EQ(Nano().m_iEnvironment, 0);
}

TEST_F(MiniNanoScriptTest, AScriptPreparesTheGameWinsItAndPreparesTheNextAfterTheSetupIsFreed)
{
    const std::string game = "local nano = g_OvAdventureGame_MiniGameManager:GetNanoMiniGame()\n";
    EXPECT_EQ(Run(game + "nano:Medium()"), "");
    EXPECT_EQ(Nano().m_iDifficulty, NanoDifficulty_Medium);
    EXPECT_EQ(Eval("nano:GetTargetColour(0, 5)"), "5");
    EXPECT_EQ(Eval("nano:GetTargetSpeed(1)"), "-0.60000002384186");
    EXPECT_EQ(Eval("nano:GetCatalystColour(3)"), "1");

    // Medium's rings hold two of colour 6, one of 1 and three of 5: a rule the script adds decides.
    EXPECT_EQ(Run(game + "nano:ResetConditions() nano:AddDoubleCondition(6, 3, 1, 6, 5)\n"
                         "g_OvAdventureGame_MiniGameManager:StartMiniGame(nano)"),
              "");
    // The rule just added is A 6, operator 3 (greater), B 1, operator 6 (less or equal), C 5, so
    // it holds as 2 > 1 and 1 <= 3.
    EXPECT_EQ(m_pGames->GetCurrentGame(), &Nano());
    ASSERT_TRUE(FramesUntilNano([&] { return Nano().m_iState == OvMiniGameState_Playing; }));
    Frame();
    EXPECT_EQ(Nano().m_iResult, OvMiniGameResult_Success) << "count(6) > count(1) <= count(5)";
    ASSERT_TRUE(FramesUntilNano([&] { return Nano().m_iState == OvMiniGameState_Idle; }));
    m_pGames->Update();
    // Winning frees the setup, so the script below starts with no arrays, as for a game never
    // shown.
    EXPECT_FALSE(Nano().HasArrays());

    EXPECT_EQ(Run(game + "nano:SetTargetColour(1, 2, 5)"), "");
    ASSERT_TRUE(Nano().HasArrays()) << "initialised before the write";
    // Count(5) equals itself whatever the board holds, so this rule is true from the start.
    EXPECT_EQ(Run(game + "nano:SetTargetActive(1, 2, 1) nano:AddSingleCondition(5, 1, 5)"), "");
    ASSERT_TRUE(OpenUntilPlaying());
    // These are the live rings, not the setup rings the script wrote, so the opening must have
    // copied the cell across.
    EXPECT_EQ(Nano().m_pRings[1].m_pMolecules[2].m_uiActive, 1u);
    EXPECT_EQ(Nano().m_pRings[1].m_pMolecules[2].m_uiColour, 5u) << "the next opening plays that setup";
    // Medium filled cells 2, 4, 5, 6 and 10 of this ring; any of them surviving the freed setup
    // would show up here.
    for (uint32_t j = 0; j < NANO_MOLECULE_COUNT; ++j)
        if (j != 2)
        {
            EXPECT_EQ(Nano().m_pRings[1].m_pMolecules[j].m_uiActive, 0u) << j;
        }
}
