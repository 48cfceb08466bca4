/*
 * Drives a dialogue choice from its options to the script function it calls. Options are added to
 * the manager, Start opens the button screen, and a digit key, pad or pointer picks a button; once
 * the buttons have gone out, the chosen option's Lua function runs and the options are cleared.
 * Tests wait for the buttons to come in before sending input, then wait for the choice to close
 * before looking for the call. Calls show up in g_PropRecords and refusals in the captured lines,
 * so both must start empty for the exact comparisons to hold.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvNarrativeTestFixture.h"
#include "script/LuaBoundObject.h"
#include "script/OvLuaScriptManager.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "ui/SceneManager.h"

extern std::vector<std::string> g_PropRecords;

namespace
{
// The pause and collections screens' open flags, which the choice defers to.
class ChoiceServices : public OvActorGameServices
{
public:
    // Answers from two plain flags, so a test can open and close either screen in the middle of a
    // choice.
    bool IsPauseOpen() override { return m_bPause; }
    bool IsCollectionsOpen() override { return m_bCollections; }
    bool m_bPause = false, m_bCollections = false;
};

// Global because the menu query is handed over as a plain function pointer, which cannot carry
// state of its own.
bool g_bMenuOpen = false;
bool MenuOpen()
{
    return g_bMenuOpen;
}
}  // namespace

// Gives each test a script with two recording functions and helpers that run frames until the
// choice has opened or closed.
class DecisionTest : public NarrativeTest
{
protected:
    void SetUp() override
    {
        // The base goes first, since the script is made with what it sets up.
        NarrativeTest::SetUp();
        g_bPointerMode = 0;
        m_pScript = MakeScript("chooser", (RecordingScript("chooser") +
                                           "global function PickA() PropRecord(\"A\") end\n"
                                           "global function PickB() PropRecord(\"B\") end\n")
                                              .c_str());
        // Drops the lines printed during set-up; the tests compare the whole list of lines, not
        // just the last one.
        ClearLines();
    }
    void TearDown() override
    {
        // Pointer mode is shared by all tests and the pad belongs to the base fixture, so both are
        // put back before the base is torn down.
        g_bPointerMode = 0;
        m_pPad->m_uiHeld = 0;
        NarrativeTest::TearDown();
    }
    OvAdventureGame_DecisionUi& Screen() { return m_pDecision->m_Screen; }
    void TwoOptions()
    {
        m_pDecision->AddOption("Q_A", "ANSWER_A", m_pScript, "PickA");
        m_pDecision->AddOption("Q_B", "ANSWER_B", m_pScript, "PickB");
    }
    // Frames until the buttons have come in.
    bool Settled()
    {
        // Input tests call this first. The bound of 200 frames makes a transition that never ends
        // return false instead of hanging.
        for (int32_t i = 0; i < 200 && Screen().m_bTransitionPending; ++i)
            NarrativeFrame();
        return !Screen().m_bTransitionPending;
    }
    bool Fired()
    {
        // Waits only for the choice to close, which a reset would also do; whether a function ran
        // must be read from g_PropRecords.
        for (int32_t i = 0; i < 300 && m_pDecision->IsChoiceOpen(); ++i)
            NarrativeFrame();
        return !m_pDecision->IsChoiceOpen();
    }
    bool Enabled(int32_t i) { return Screen().m_ppControls[i]->m_bEnabled != 0; }

    OvSgLuaScriptNode* m_pScript = nullptr;
};

TEST_F(DecisionTest, RefusedRequestsPrintTheirLineAndChangeNothing)
{
    // Expects exactly one line and then clears it, so each refusal is matched with the request
    // just made.
    const auto expectLine = [&](const char* pcLine) {
        EXPECT_EQ(Lines(), (std::vector<std::string>{pcLine}));
        ClearLines();
    };
    m_pDecision->Start();
    expectLine("OvAdventureGame_DecisionManager Start, unable to start, not enough options\n");
    // The fifth option finds the four places taken: the count stays at 4 and one line is printed.
    for (int32_t i = 0; i < 5; ++i)
        m_pDecision->AddOption("Q", "ANSWER_A", m_pScript, "PickA");
    EXPECT_EQ(m_pDecision->m_ucOptionCount, 4);
    expectLine("OvAdventureGame_DecisionManager AddOption, unable to add option, no more space\n");
    m_pDecision->Start();
    EXPECT_TRUE(Lines().empty());
    m_pDecision->Start();
    expectLine("OvAdventureGame_DecisionManager Start, unable to start, it's already started\n");
    // The list is full and the choice is open at this point; the line shows that being open is the
    // reason reported.
    m_pDecision->AddOption("Q", "ANSWER_B", m_pScript, "PickB");
    EXPECT_EQ(m_pDecision->m_ucOptionCount, 4);
    expectLine("OvAdventureGame_DecisionManager AddOption, unable to add option UI has started\n");
    // Descriptions count from one, so the option at index 1 is called Option 2.
    EXPECT_EQ(m_pDecision->m_aOptions[1].m_Description, "Option: 2\t Q, ANSWER_A");
    ASSERT_TRUE(Settled());
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(Enabled(i)) << i;
}

// Scripts reach the same requests through the manager's table.
TEST_F(DecisionTest, ScriptsAddOptionsAndStartThroughTheManagersTable)
{
    lua_State* pState = OvLuaScriptManager::Get()->GetState();
    ASSERT_NE(pState, nullptr);
    LuaPushNode(pState, m_pDecision.get());
    lua_setglobal(pState, "decision");
    LuaPushNode(pState, m_pScript);
    lua_setglobal(pState, "chooser");
    // This call only compiles the chunk. Its five adds and two starts run in the protected call
    // below, each with one request too many.
    ASSERT_EQ(luaL_loadstring(pState, "for i = 1, 5 do decision:AddOption('Q', 'ANSWER_B', chooser, 'PickB') end\n"
                                      "decision:Start()\ndecision:Start()\n"),
              0)
        << lua_tolstring(pState, -1, nullptr);
    EXPECT_EQ(lua_pcall(pState, 0, 0, 0), 0) << lua_tolstring(pState, -1, nullptr);
    // Clears an error message that a failed call would have left on the stack.
    lua_settop(pState, 0);
    // The bound values go before the fixture's manager does.
    for (const char* pcGlobal : {"decision", "chooser"})
    {
        lua_pushnil(pState);
        lua_setglobal(pState, pcGlobal);
    }
    // Setting the globals to nil only drops the references; the full collection frees the bound
    // values now, while the nodes they stand for still exist.
    lua_gc(pState, LUA_GCCOLLECT, 0);
    EXPECT_EQ(m_pDecision->m_ucOptionCount, 4);
    EXPECT_TRUE(m_pDecision->IsChoiceOpen());
    EXPECT_EQ(m_pDecision->m_aOptions[3].m_Function, "PickB");
    EXPECT_EQ(m_pDecision->m_aOptions[3].m_Description, "Option: 4\t Q, ANSWER_B");
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "OvAdventureGame_DecisionManager AddOption, unable to add option, no more space\n",
                           "OvAdventureGame_DecisionManager Start, unable to start, it's already started\n"}));
}

TEST_F(DecisionTest, WithoutADialogueScreenStartRefusesSoNoChoiceHoldsThePlayer)
{
    m_pDecision->ShutdownUi();
    Screen().m_bInitialised = 0;
    // Two options are enough to start, so the refusal can only come from the missing screen.
    TwoOptions();
    m_pDecision->Start();
    EXPECT_FALSE(m_pGame->IsChoiceOpen());
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "OvAdventureGame_DecisionManager Start, unable to start, no dialogue screen\n"}));
}

TEST_F(DecisionTest, TwoOptionsShowTwoButtonsAndTheDigitKeyChoosesAtOnce)
{
    TwoOptions();
    m_pDecision->Start();
    EXPECT_TRUE(m_pGame->IsChoiceOpen());
    // The player control hands its input over through the adventure-game manager.
    ActorInputSnapshot input{};
    input.move[2] = 1.0f;
    m_pGame->FeedChoiceInput(input);
    EXPECT_EQ(Screen().m_Input.move[2], 1.0f);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Screen().m_aSlots[0].m_uiTextId, StringIdHash("ANSWER_A"));
    EXPECT_EQ(Screen().m_aSlots[1].m_uiTextId, StringIdHash("ANSWER_B"));
    EXPECT_TRUE(Enabled(0));
    EXPECT_TRUE(Enabled(1));
    EXPECT_FALSE(Enabled(2));
    EXPECT_FALSE(Enabled(3));
    // The unused third button still exists in the scene and is only hidden, so the lookup must
    // succeed before its visibility is read.
    const CObjectEntry* pThird = SceneManager::Get().FindObject(OvDecisionAnimId(2));
    ASSERT_NE(pThird, nullptr);
    EXPECT_FALSE(pThird->m_bVisible);

    // The digit of a button that is not enabled must leave the choice open and nothing chosen.
    TapCharacter('3');
    EXPECT_FALSE(Screen().m_bChoiceMade);
    EXPECT_EQ(Screen().m_iChosen, -1);

    // Pressed and released by hand around one frame, so the state can be checked right after the
    // press, while the buttons are still on screen.
    SendKey('2', true);   // usage 31
    NarrativeFrame();
    SendKey('2', false);
    EXPECT_TRUE(Screen().m_bChoiceMade);
    EXPECT_EQ(Screen().m_iChosen, 1);
    // The function waits for the press and the out-animations, then runs once.
    EXPECT_TRUE(g_PropRecords.empty());
    EXPECT_TRUE(m_pDecision->IsChoiceOpen());
    ASSERT_TRUE(Fired());
    EXPECT_FALSE(Screen().m_bShown);
    EXPECT_FALSE(Screen().m_bTransitionPending);
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"B"}));
    // Twenty more frames would reveal a second call.
    NarrativeFrame(20);
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"B"}));
    // A fired choice leaves no options and no hold on the script node, so the next choice starts
    // from an empty list.
    EXPECT_EQ(m_pDecision->m_ucOptionCount, 0);
    EXPECT_EQ(m_pDecision->m_aOptions[1].m_Node.Get(), nullptr);
}

TEST_F(DecisionTest, TheKeypadDigitChoosesToo)
{
    TwoOptions();
    m_pDecision->Start();
    ASSERT_TRUE(Settled());
    // Keypad digits have usage codes of their own: 88 plus the digit, so 89 is keypad 1 and picks
    // index 0.
    TapUsage(88 + 1);
    EXPECT_EQ(Screen().m_iChosen, 0);
    ASSERT_TRUE(Fired());
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"A"}));
}

// A digit the debug overlay holds (in debug mode 1 shows its statistics
// window) chooses nothing; once it lets go, the digit chooses again.
TEST_F(DecisionTest, ADigitTheDebugOverlayHoldsChoosesNothing)
{
    TwoOptions();
    m_pDecision->Start();
    ASSERT_TRUE(Settled());
    // 0x1E is the usage code of the 1 key. While the overlay claims it, the tap below must not
    // reach the choice.
    m_pKeyboard->m_aucOverlayKeys[0x1E] = 1;
    TapCharacter('1');
    EXPECT_FALSE(Screen().m_bChoiceMade);
    EXPECT_EQ(Screen().m_iChosen, -1);
    m_pKeyboard->m_aucOverlayKeys[0x1E] = 0;
    TapCharacter('1');
    EXPECT_EQ(Screen().m_iChosen, 0);
}

TEST_F(DecisionTest, PadMovesStopAtTheEndsAndWaitOutTheLockWhileKeysAndAcceptWork)
{
    for (const char* pcText : {"ANSWER_A", "ANSWER_B", "ANSWER_A", "ANSWER_B"})
        m_pDecision->AddOption("Q", pcText, m_pScript, "PickA");
    m_pDecision->Start();
    ASSERT_TRUE(Settled());
    // The buttons are in but the lock still runs, which is the state the next steps need.
    ASSERT_GT(Screen().m_uiInputLock, 0u);
    NarrativeFrame();
    EXPECT_EQ(Screen().m_iFocus, 0);
    m_pPad->m_uiHeld = 2;   // down, during the lock
    NarrativeFrame();
    EXPECT_EQ(Screen().m_iFocus, 0);
    m_pPad->m_uiHeld = 0;
    NarrativeFrame(30);
    ASSERT_EQ(Screen().m_uiInputLock, 0u);

    struct Step
    {
        uint32_t m_uiHeld;
        int32_t m_iFocus;
    };
    // 1 up, 2 down.
    for (const Step& s : {Step{1, 0}, Step{2, 1}, Step{2, 2}, Step{2, 3}, Step{2, 3}, Step{1, 2}})
    {
        // Forgetting the last move lifts the repeat delay, so each step is judged by itself in one
        // frame.
        Screen().m_LastPadMove = {};
        m_pPad->m_uiHeld = s.m_uiHeld;
        NarrativeFrame();
        EXPECT_EQ(Screen().m_iFocus, s.m_iFocus) << "held " << s.m_uiHeld;
    }
    // A second move at once waits for the repeat delay.
    m_pPad->m_uiHeld = 1;
    NarrativeFrame();
    EXPECT_EQ(Screen().m_iFocus, 2);
    m_pPad->m_uiHeld = 0;
    NarrativeFrame();
    m_pPad->m_uiPressed = 32;   // accept
    NarrativeFrame();
    m_pPad->m_uiPressed = 0;
    EXPECT_EQ(Screen().m_iChosen, 2);
}

TEST_F(DecisionTest, AcceptWorksDuringTheLock)
{
    TwoOptions();
    m_pDecision->Start();
    ASSERT_TRUE(Settled());
    ASSERT_GT(Screen().m_uiInputLock, 0u);
    m_pPad->m_uiPressed = 32;
    NarrativeFrame();
    m_pPad->m_uiPressed = 0;
    EXPECT_EQ(Screen().m_iChosen, 0);
}

TEST_F(DecisionTest, ThePointerFocusesTheButtonUnderIt)
{
    TwoOptions();
    m_pDecision->Start();
    ASSERT_TRUE(Settled());
    g_bPointerMode = 1;
    // The two points differ only in height: the first lies on the second button, the other 70
    // units on, where the third would be. A disabled button takes no focus and the old focus is
    // dropped, hence -1.
    MoveToLayout(360.8f, 384.0f);
    NarrativeFrame();
    EXPECT_EQ(Screen().m_iFocus, 1);
    MoveToLayout(360.8f, 454.0f);   // the third button is disabled
    NarrativeFrame();
    EXPECT_EQ(Screen().m_iFocus, -1);
}

TEST_F(DecisionTest, NoInputWhileAnotherScreenIsUp)
{
    ChoiceServices services;
    TwoOptions();
    m_pDecision->Start();
    ASSERT_TRUE(Settled());
    SetUiMenuScreenOpenQuery(&MenuOpen);
    struct Case
    {
        const char* m_pcName;
        bool* m_pbFlag;
    };
    // In the menu case the two service flags stay false, so the menu query alone blocks the digit.
    for (const Case& c : {Case{"pause", &services.m_bPause}, Case{"collections", &services.m_bCollections},
                          Case{"menu", &g_bMenuOpen}})
    {
        SCOPED_TRACE(c.m_pcName);
        OvActorGameServices* pBefore = OvSetActorGameServices(&services);
        *c.m_pbFlag = true;
        TapCharacter('1');
        // An EXPECT, so a failure still reaches the lines that put the flag and the old services
        // back; the services object lives on this test's stack and must not stay registered.
        EXPECT_FALSE(Screen().m_bChoiceMade);
        *c.m_pbFlag = false;
        OvSetActorGameServices(pBefore);
    }
    SetUiMenuScreenOpenQuery(nullptr);
    // The same key now chooses, which proves that the open screens were what blocked it before.
    TapCharacter('1');
    EXPECT_TRUE(Screen().m_bChoiceMade);
}

TEST_F(DecisionTest, ResetReturnsToIdleWithoutCallingAFunction)
{
    TwoOptions();
    m_pDecision->Start();
    ASSERT_TRUE(Settled());
    m_pDecision->Reset(nullptr);
    EXPECT_FALSE(m_pGame->IsChoiceOpen());
    // Gives a late call from the closing buttons time to appear before the records are checked.
    NarrativeFrame(60);
    EXPECT_TRUE(g_PropRecords.empty());
    // The choice must also give back its hold on modal input, or the player would stay blocked
    // after a reset.
    EXPECT_EQ(g_iModalInputCount, 0);
}
