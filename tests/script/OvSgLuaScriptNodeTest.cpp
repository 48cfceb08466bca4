// Script instances run through the scene update: the main chunk, "Init" and
// "Idle"; the instruction limit; errors and their message lines; environments
// and "model"; calls into scripts; the "LUA" category; waits; calls on the
// running instance; values of destroyed instances.
#include "script/OvSgLuaScriptNode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvScriptTestClasses.h"
#include "core/OvAttribute.h"
#include "core/OvMemoryFile.h"
#include "core/OvMessage.h"
#include "core/OvXmlDocument.h"
#include "runtime/OvClockManager.h"
#include "runtime/OvMessageManager.h"
#include "script/LuaBoundObject.h"
#include "script/OvDefLuaScriptNode.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvLuaScriptMessageHandler.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"

using ::testing::ElementsAre;

namespace
{
using Strings = std::vector<std::string>;

// The fixture's scene and application serve every test below. Records() returns the shared log
// itself by reference, so clear() on it empties what TestRecord has written so far, and later
// checks see only what came after.
class LuaScriptInstanceTest : public ScriptSceneFixture
{
protected:
    Strings& Records() { return g_TestLog.m_Records; }
};

// Each run of the chunk leaves "main", each call of "Init" leaves "init" and each call of "Idle"
// leaves "idle", so the order of the records shows which stage ran when. The two functions exist
// only once the chunk has run.
const char kCounting[] = R"(
TestRecord("main")
global function Init() TestRecord("init") end
global function Idle() TestRecord("idle") end
)";

// Nothing here calls the compiler or Reset. The first update has to see the compile state 0,
// compile the definition and start both instances that already exist. The main chunk and "Init"
// then run within that one update, one instance after the other, which gives main, init, main,
// init and not main, main, init, init.
TEST_F(LuaScriptInstanceTest, FirstUpdateCompilesResetsEveryInstanceAndRunsMainThenInit)
{
    OvDefLuaScriptNode* pDef = MakeDef("script_door", "Scripts\\door.lua", kCounting);
    OvSgLuaScriptNode* pA = MakeInstance(pDef, "DoorA");
    OvSgLuaScriptNode* pB = MakeInstance(pDef, "DoorB");
    EXPECT_EQ(pA->GetScriptRunState(), OV_SCRIPT_RUN_IDLE);   // constructed idle
    EXPECT_EQ(pDef->GetCompileState(), 0);

    Frames(1);
    EXPECT_EQ(pDef->GetCompileState(), 1);
    EXPECT_THAT(Records(), ElementsAre("main", "init", "main", "init"));
    EXPECT_EQ(pA->GetScriptRunState(), OV_SCRIPT_RUN_IDLE);
    EXPECT_EQ(pB->GetScriptRunState(), OV_SCRIPT_RUN_IDLE);

    // One update finds "Idle", the next runs it.
    Records().clear();
    // Finding and running alternate, so six updates are three pairs: 3 runs of "Idle" for each of
    // 2 instances, 6 records. An odd count would end with a call found but not yet run.
    Frames(6);
    EXPECT_EQ(Records().size(), 6u);   // three runs for each instance
    EXPECT_EQ(pA->GetRunState(), OV_SCRIPT_STATE_IDLE);
}

// The limit is a written attribute, while the error text is state of the current run and must stay
// out of the file. Both members are set before writing, so the missing text is not just an empty
// string that was left out.
TEST_F(LuaScriptInstanceTest, AttributesWriteTheLimitButNeverTheError)
{
    OvDefLuaScriptNode* pDef = MakeDef("script_attr", "attr.lua", "");
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Attributed");
    EXPECT_EQ(pNode->m_iMaxNumInstrs, 10000);
    pNode->m_iMaxNumInstrs = 1234;
    pNode->m_Error = "boom happened";
    OvAttribute tree;
    pNode->WriteAttributes(&tree, 0);
    OvMemoryFile file;
    ASSERT_EQ(OvAttribute::WriteXml(&tree, &file), 1);
    EXPECT_NE(file.Text().find("MaxNumInstrs"), std::string::npos) << file.Text();
    // Integers are written as eight hexadecimal digits: 1234 is 4 * 256 + 13 * 16 + 2, hence
    // 000004d2.
    EXPECT_NE(file.Text().find("000004d2"), std::string::npos) << file.Text();   // 1234
    EXPECT_EQ(file.Text().find("boom happened"), std::string::npos) << file.Text();
}

// Neither "Init" nor "Idle" is required. Without them the instance goes back to idle after the
// main chunk, and the lookup of "Idle" is repeated on later updates, so a function that appears
// afterwards is still picked up.
TEST_F(LuaScriptInstanceTest, WithoutIdleAnInstanceStaysIdleAndKeepsLookingItUp)
{
    OvDefLuaScriptNode* pDef = MakeDef("script_noidle", "noidle.lua", "TestRecord('main')\n");
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "NoIdle");
    Frames(1);
    EXPECT_THAT(Records(), ElementsAre("main"));
    EXPECT_EQ(pNode->GetScriptRunState(), OV_SCRIPT_RUN_IDLE);
    EXPECT_TRUE(Lines().empty());   // a missing "Init" is not reported

    // "Idle" defined later (here through the environment) is found on the next update.
    lua_rawgeti(m_pState, LUA_REGISTRYINDEX, pNode->GetEnvironmentRef());
    // The loaded text is itself a function. Calling it once leaves the inner function on the
    // stack, above the environment table that was pushed before it.
    ASSERT_EQ(luaL_loadstring(m_pState, "return function() TestRecord('late idle') end"), 0);
    ASSERT_EQ(lua_pcall(m_pState, 0, 1, 0), 0);
    // The environment is at -2 because the new function lies on top. lua_setfield pops the
    // function, so the single pop that follows removes the environment and leaves the stack
    // balanced.
    lua_setfield(m_pState, -2, "Idle");
    lua_pop(m_pState, 1);
    Frames(1);
    // The update that finds "Idle" only marks the call as pending; a second update is needed
    // before "late idle" is recorded.
    EXPECT_EQ(pNode->GetScriptRunState(), OV_SCRIPT_RUN_CALL_PENDING);
    Frames(1);
    EXPECT_THAT(Records(), ElementsAre("main", "late idle"));
}

TEST_F(LuaScriptInstanceTest, RunawayLoopStopsInTheUpdateThatPassesTheLimit)
{
    // Each update runs one slice of about 400 instructions and then yields.
    const char* pcScript = R"(
global function Init()
  while true do
    for i = 1, 400 do end
    coroutine.yield()
  end
end
)";
    OvDefLuaScriptNode* pDef = MakeDef("script_loop", "Scripts\\door.lua", pcScript);
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Door");
    // Three slices of about 400 instructions stay below the limit of 10000, so the instance is
    // merely suspended inside "Init" and reports nothing.
    Frames(3);
    EXPECT_EQ(pNode->GetScriptRunState(), OV_SCRIPT_RUN_CALL_SUSPENDED);

    // A lower limit stops the same slice in the next update.
    pNode->m_iMaxNumInstrs = 100;
    // The new limit applies without a reset: the thread is resumed where it yielded, and the next
    // pass of the inner loop goes beyond 100 instructions before it reaches the yield.
    Frames(1);
    EXPECT_EQ(pNode->GetScriptRunState(), OV_SCRIPT_RUN_ERROR);
    EXPECT_EQ(pNode->GetRunState(), OV_SCRIPT_STATE_ERROR);
    EXPECT_STREQ(pNode->m_Error.GetCString(), "script ran for too long, possibly stuck in an infinite loop");
    // The text after the first ':' of the error is what follows "line ". This message has no ':',
    // so the printed line ends right there.
    EXPECT_THAT(Lines(), ElementsAre("door.lua(Door):line "));

    // Stopped: later updates do nothing.
    Frames(2);
    EXPECT_EQ(pNode->GetScriptRunState(), OV_SCRIPT_RUN_ERROR);
    EXPECT_EQ(Lines().size(), 1u);
}

// The loop takes 200000 passes of at least two instructions each, far more than the default limit
// of 10000 allows. Reaching the final TestRecord in a single update therefore shows that 0 and
// negative values lift the limit.
TEST_F(LuaScriptInstanceTest, LimitOfZeroOrLessSetsNoPracticalLimit)
{
    const char* pcScript = "local n = 0\nfor i = 1, 200000 do n = n + 1 end\nTestRecord(tostring(n))\n";
    for (int32_t iLimit : {0, -5})
    {
        // The instance of the first pass is still in the scene during the second. It has finished
        // its chunk and has no "Idle", so it adds nothing to the cleared records.
        Records().clear();
        OvDefLuaScriptNode* pDef = MakeDef("script_long", "long.lua", pcScript);
        OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Long");
        pNode->m_iMaxNumInstrs = iLimit;
        Frames(1);
        EXPECT_THAT(Records(), ElementsAre("200000")) << iLimit;
        EXPECT_EQ(pNode->GetScriptRunState(), OV_SCRIPT_RUN_IDLE) << iLimit;
    }
}

// While the clock is paused, scripts run only in a frame that starts with a step count of 1; with
// 0 and 2 they are held. The compile is held back as well, as the state 0 after three frames
// shows, and the first frame let through does all of it: compile, main chunk and "Init".
TEST_F(LuaScriptInstanceTest, PausedClockRunsScriptsOnlyInItsSteppingFrame)
{
    OvDefLuaScriptNode* pDef = MakeDef("script_pause", "pause.lua", kCounting);
    MakeInstance(pDef, "Paused");
    m_pClock->m_bPaused = 1;
    m_pClock->m_iStepFrames = 0;
    Frames(3);
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(pDef->GetCompileState(), 0);
    m_pClock->m_iStepFrames = 2;   // the frame before the stepping one
    Frames(1);
    EXPECT_TRUE(Records().empty());
    m_pClock->m_iStepFrames = 1;
    Frames(1);
    EXPECT_THAT(Records(), ElementsAre("main", "init"));
}

// A covering screen's answer reaches its script while the screen holds the
// clock; an ordinary call waits for the clock.
TEST_F(LuaScriptInstanceTest, ACallWhileHeldRunsAtOnceWhereAnOrdinaryCallWaitsForTheClock)
{
    OvDefLuaScriptNode* pDef = MakeDef("script_held", "held.lua", kCounting);
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Held");
    Frames(1);
    Records().clear();
    m_pClock->m_bPaused = 1;
    m_pClock->m_iStepFrames = 0;
    // True means that the function was found and its call accepted, not that it has run. With the
    // clock held, the two updates that follow leave it waiting.
    EXPECT_TRUE(pNode->CallScriptFunction("Idle", 1));
    Frames(2);
    EXPECT_TRUE(Records().empty());
    // This variant runs the function before it returns, so the record is there without another
    // frame. It lets through this one call only; the updates after it are still held by the clock.
    EXPECT_TRUE(pNode->CallScriptFunctionWhileHeld("Init", 1));
    EXPECT_THAT(Records(), ElementsAre("init"));
    Frames(1);
    EXPECT_THAT(Records(), ElementsAre("init")) << "the later updates stay held";
    m_pClock->m_bPaused = 0;
}

// Suspending puts the first run off and does not lose it: the first update after the release still
// runs the main chunk and "Init", each once.
TEST_F(LuaScriptInstanceTest, SuspendedScriptsDoNotRun)
{
    OvDefLuaScriptNode* pDef = MakeDef("script_suspend", "suspend.lua", kCounting);
    MakeInstance(pDef, "Suspended");
    m_pManager->SuspendScripts(1);
    Frames(2);
    EXPECT_TRUE(Records().empty());
    m_pManager->SuspendScripts(0);
    Frames(1);
    EXPECT_THAT(Records(), ElementsAre("main", "init"));
}

// A compile starts the instances that exist at that moment. One made later finds the definition
// already compiled, so no start is due for it and updates leave it idle. It takes Reset or
// OnAttributesChanged to put it into the start state.
TEST_F(LuaScriptInstanceTest, InstanceMadeAfterTheCompileStaysIdleUntilResetOrChanged)
{
    OvDefLuaScriptNode* pDef = MakeDef("script_late", "late.lua", "TestRecord('main')\n");
    MakeInstance(pDef, "First");
    Frames(1);
    ASSERT_THAT(Records(), ElementsAre("main"));

    OvSgLuaScriptNode* pLate = MakeInstance(pDef, "Late");
    Frames(2);
    EXPECT_THAT(Records(), ElementsAre("main"));
    EXPECT_EQ(pLate->GetScriptRunState(), OV_SCRIPT_RUN_IDLE);

    // Reset only requests the start. The chunk itself runs in the next update, which is why the
    // second "main" appears after Frames(1).
    pLate->Reset(nullptr);
    EXPECT_EQ(pLate->GetScriptRunState(), OV_SCRIPT_RUN_START);
    Frames(1);
    EXPECT_THAT(Records(), ElementsAre("main", "main"));

    // In addition to requesting a start, this drops the environment. Until the next update builds
    // a new one there is no table to look functions up in, so a call returns false even when it is
    // asked to report.
    pLate->OnAttributesChanged(0);
    EXPECT_EQ(pLate->GetScriptRunState(), OV_SCRIPT_RUN_START);
    EXPECT_EQ(pLate->GetEnvironmentRef(), OV_SCRIPT_NO_REF);
    EXPECT_FALSE(pLate->CallScriptFunction("Init", 1));   // no environment until the next update
    Frames(1);
    EXPECT_THAT(Records(), ElementsAre("main", "main", "main"));
}

// Two separate conditions are covered. A pending save document makes the instance skip "Init"
// after its main chunk, and the restoring flag holds back the lookup of "Idle", so the state stays
// idle and does not become call pending. Once both are cleared, "Init" is not made up for: two
// updates find and run "Idle".
TEST_F(LuaScriptInstanceTest, PendingSavedGameSkipsInitAndIdleWaitsWhileRestoring)
{
    OvXmlDocument document;
    // The manager is given the address of a local object. It must be set back to null before the
    // test returns, or the manager would be left pointing at a destroyed document.
    m_pManager->m_pPendingSaveDocument = &document;
    OvDefLuaScriptNode* pDef = MakeDef("script_saved", "saved.lua", kCounting);
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Saved");
    m_pManager->SetRestoring(1);
    Frames(3);
    EXPECT_THAT(Records(), ElementsAre("main"));
    EXPECT_EQ(pNode->GetScriptRunState(), OV_SCRIPT_RUN_IDLE);
    m_pManager->SetRestoring(0);
    m_pManager->m_pPendingSaveDocument = nullptr;
    Frames(2);
    EXPECT_THAT(Records(), ElementsAre("main", "idle"));
}

// A run-time error stops the updates of the instance but keeps its environment. That is why
// "Again", defined by the chunk before "Init" failed, can still be found, and why calling it takes
// the instance out of the error state.
TEST_F(LuaScriptInstanceTest, RunTimeErrorStopsTheInstanceAndALaterCallRestartsIt)
{
    const char* pcScript = "global function Init()\n  local t = nil\n  TestRecord(t.x)\nend\n"
                           "global function Again() TestRecord('again') end\n";
    OvDefLuaScriptNode* pDef = MakeDef("script_err", "C:\\Game\\Scripts\\crate.lua", pcScript);
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Crate");
    Frames(1);
    EXPECT_EQ(pNode->GetScriptRunState(), OV_SCRIPT_RUN_ERROR);
    const std::string error = pNode->m_Error.GetCString();
    EXPECT_EQ(error.rfind("C:\\Game\\Scripts\\crate.lua:3:", 0), 0u) << error;
    // The file part follows the last '\'; the line part follows the first ':'.
    const std::string line = "crate.lua(Crate):line " + error.substr(error.find(':') + 1);
    EXPECT_THAT(Lines(), ElementsAre(line));
    Frames(2);
    EXPECT_EQ(pNode->GetScriptRunState(), OV_SCRIPT_RUN_ERROR);

    EXPECT_TRUE(pNode->CallScriptFunction("Again", 1));
    EXPECT_THAT(Records(), ElementsAre("again"));
    EXPECT_EQ(pNode->GetScriptRunState(), OV_SCRIPT_RUN_IDLE);
}

TEST_F(LuaScriptInstanceTest, ErrorReportNamesUnnamedNodesAndKeepsNamesWithoutSeparators)
{
    const struct
    {
        const char* pcFile;
        const char* pcShown;
    } cases[] = {
        {"plain.lua", "plain.lua"},
        {"\\rooted.lua", "\\rooted.lua"},   // a '\' in the first position does not count
        {"a\\b\\c.lua", "c.lua"},
    };
    for (const auto& c : cases)
    {
        ClearLines();
        OvDefLuaScriptNode* pDef = MakeDef("script_named", c.pcFile, "error('boom')\n");
        OvSgLuaScriptNode* pNode = MakeInstance(pDef, nullptr);
        pNode->SetName(nullptr);
        Frames(1);
        // Instances of earlier passes are still in the scene, but they stopped with their error
        // and report nothing more, so each pass adds exactly one line.
        ASSERT_EQ(Lines().size(), 1u) << c.pcFile;
        EXPECT_EQ(Lines()[0], std::string(c.pcShown) + "(NoName):line 1: boom") << c.pcFile;
    }
}

// Each instance counts for itself: the chunk sets 0 + 1 and "Init" adds 10, giving 11. With one
// shared table the second instance would go on from 11 and both would read 22. Names that the
// environment lacks, such as string, are read from the shared globals.
TEST_F(LuaScriptInstanceTest, InstancesKeepSeparateGlobalsAndReadTheSharedOnes)
{
    const char* pcScript = R"(
global counter
counter = (counter or 0) + 1
global function Init() counter = counter + 10 end
TestRecord(type(string.format))
)";
    OvDefLuaScriptNode* pDef = MakeDef("script_env", "env.lua", pcScript);
    OvSgLuaScriptNode* pA = MakeInstance(pDef, "EnvA");
    OvSgLuaScriptNode* pB = MakeInstance(pDef, "EnvB");
    Frames(1);
    EXPECT_THAT(Records(), ElementsAre("function", "function"));
    EXPECT_EQ(EnvText(pA, "counter"), "11");
    EXPECT_EQ(EnvText(pB, "counter"), "11");
    EXPECT_NE(pA->GetEnvironmentRef(), pB->GetEnvironmentRef());
    // Nothing leaked into the shared globals.
    lua_getglobal(m_pState, "counter");
    EXPECT_TRUE(lua_isnil(m_pState, -1));
    lua_pop(m_pState, 1);

    // script_node is the instance; its "script" field is the environment.
    EXPECT_EQ(EnvNode(pA, "script_node"), pA);
    lua_rawgeti(m_pState, LUA_REGISTRYINDEX, pA->GetEnvironmentRef());
    lua_getfield(m_pState, -1, "script_node");
    lua_getfield(m_pState, -1, "script");
    // Three values are on the stack: the environment at -3, script_node at -2 and its "script"
    // field at -1. The raw comparison asks for the same table, not for an equal one, and the pop
    // of 3 removes them all.
    EXPECT_TRUE(lua_rawequal(m_pState, -1, -3));
    lua_pop(m_pState, 3);
    EXPECT_EQ(EnvType(pA, "__node"), LUA_TLIGHTUSERDATA);
}

// The search for "model" climbs the parents. From "folder", which is not a render node, it goes on
// to "outer"; from the scene root it finds none and leaves nil. The value is not fixed when the
// instance starts: after the move an update is enough, without a reset.
TEST_F(LuaScriptInstanceTest, ModelIsTheNearestRenderNodeAndFollowsSetParent)
{
    TestRenderNode* pOuter = MakeNode<TestRenderNode>("outer", m_pRoot);
    TestPlainNode* pFolder = MakeNode<TestPlainNode>("folder", pOuter);
    TestRenderNode* pOther = MakeNode<TestRenderNode>("other", m_pRoot);
    OvDefLuaScriptNode* pDef = MakeDef("script_model", "model.lua", "");
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Modelled", pFolder);
    OvSgLuaScriptNode* pTop = MakeInstance(pDef, "Top");
    Frames(1);
    EXPECT_EQ(EnvNode(pNode, "model"), pOuter);
    EXPECT_EQ(EnvType(pTop, "model"), LUA_TNIL);

    // Between the two calls the node has no parent. The reference held by the fixture keeps it
    // alive until "other" takes it in.
    pNode->RemoveFromTree(0, 1);
    pOther->AddChild(pNode);
    Frames(1);
    EXPECT_EQ(EnvNode(pNode, "model"), pOther);
}

// A plain yield lasts until the next update. The yielded 5 goes nowhere and the resume passes
// nothing back, so x is nil and is recorded as "nil". While it waits, the main chunk counts as
// suspended and the run state as busy.
TEST_F(LuaScriptInstanceTest, CoroutineYieldContinuesOnTheNextUpdateWithNoValues)
{
    const char* pcScript = "TestRecord('a')\nlocal x = coroutine.yield(5)\nTestRecord(tostring(x))\n";
    OvDefLuaScriptNode* pDef = MakeDef("script_yield", "yield.lua", pcScript);
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Yielder");
    Frames(1);
    EXPECT_THAT(Records(), ElementsAre("a"));
    EXPECT_EQ(pNode->GetScriptRunState(), OV_SCRIPT_RUN_MAIN_SUSPENDED);
    EXPECT_EQ(pNode->GetRunState(), OV_SCRIPT_STATE_BUSY);
    Frames(1);
    EXPECT_THAT(Records(), ElementsAre("a", "nil"));
}

// The arguments of print do not reach the standard output, but each call still ends its line: two
// calls give two newlines, with or without arguments. The capture spans just the one frame,
// because other output would break the exact comparison.
TEST_F(LuaScriptInstanceTest, PrintWritesOnlyItsNewline)
{
    OvDefLuaScriptNode* pDef = MakeDef("script_print", "print.lua", "print('hello', 1)\nprint()\n");
    MakeInstance(pDef, "Printer");
    testing::internal::CaptureStdout();
    Frames(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\n");
}

// Reset goes down one level, to children that are script instances themselves. "GrandChild" hangs
// below a plain node, which does not pass the reset on, so it stays idle and the next update
// records two runs instead of three.
TEST_F(LuaScriptInstanceTest, ResetRestartsTheInstanceAndItsChildLuaInstances)
{
    OvDefLuaScriptNode* pDef = MakeDef("script_reset", "reset.lua", "global script_node\nTestRecord(script_node and 'main' or '?')\n");
    OvSgLuaScriptNode* pParent = MakeInstance(pDef, "Parent");
    TestPlainNode* pPlain = MakeNode<TestPlainNode>("plain", pParent);
    OvSgLuaScriptNode* pChild = MakeInstance(pDef, "Child", pParent);
    OvSgLuaScriptNode* pGrandChild = MakeInstance(pDef, "GrandChild", pPlain);
    Frames(1);
    ASSERT_EQ(Records().size(), 3u);
    const int iOldEnv = pParent->GetEnvironmentRef();

    Records().clear();
    pParent->Reset(nullptr);
    EXPECT_EQ(pParent->GetScriptRunState(), OV_SCRIPT_RUN_START);
    EXPECT_EQ(pChild->GetScriptRunState(), OV_SCRIPT_RUN_START);
    EXPECT_EQ(pGrandChild->GetScriptRunState(), OV_SCRIPT_RUN_IDLE);   // only direct children
    // Reset leaves the instance with an environment at once, whereas OnAttributesChanged leaves it
    // without one until the next update.
    EXPECT_NE(pParent->GetEnvironmentRef(), OV_SCRIPT_NO_REF);
    (void)iOldEnv;
    Frames(1);
    EXPECT_EQ(Records().size(), 2u);
}

// The lookup by name does not fall through to the shared globals, although scripts themselves can
// read them. "print" is therefore not found here. The second argument decides whether a missing
// function is reported: 0 is silent, 1 prints the line.
TEST_F(LuaScriptInstanceTest, CallsLookOnlyInTheEnvironment)
{
    OvDefLuaScriptNode* pDef = MakeDef("script_calls", "calls.lua", "global function Foo() TestRecord('foo') end\n");
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Caller");
    Frames(1);
    EXPECT_TRUE(pNode->CallScriptFunction("Foo", 1));
    EXPECT_THAT(Records(), ElementsAre("foo"));

    EXPECT_FALSE(pNode->CallScriptFunction("print", 0));   // only in the globals
    EXPECT_TRUE(Lines().empty());
    EXPECT_FALSE(pNode->CallScriptFunction("print", 1));
    EXPECT_THAT(Lines(), ElementsAre("Unable to find function: \"print\" (Caller) - Please note that script "
                                     "functions cannot be found if the node is disabled\n"));

    // Without an environment: false, nothing printed.
    ClearLines();
    // This instance belongs to no definition and has not been updated, so it has no environment.
    // That case returns false before the report is reached, even with 1 as the second argument.
    OvSgLuaScriptNode* pBare = new OvSgLuaScriptNode;
    pBare->AddRef();
    m_Nodes.push_back(pBare);
    EXPECT_FALSE(pBare->CallScriptFunction("Foo", 1));
    pNode->DeleteRuntimeData();
    EXPECT_FALSE(pNode->CallScriptFunction("Foo", 1));
    EXPECT_TRUE(Lines().empty());
}

// The trigger works on the flags and the script function independently: a missing "Trigger" is
// reported, yet the call returns 1, sets the trigger bits and clears the paused bit. StopTrigger
// clears the trigger bits again and, unlike Trigger, is silent when its function is missing.
TEST_F(LuaScriptInstanceTest, TriggerOfADisabledInstanceReportsAndStillSetsTheFlags)
{
    OvDefLuaScriptNode* pDef =
        MakeDef("script_trig", "trig.lua", "handler Trigger() TestRecord(tostring(self)) end\n");
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Switch");
    // Clearing the trigger bits and setting the paused bit disables the instance, so the updates
    // skip it and the handler does not come to exist.
    pNode->m_uiBaseFlags = (pNode->m_uiBaseFlags & ~Bnf_TriggerMask) | Bnf_Paused;
    Frames(2);
    EXPECT_TRUE(Records().empty());   // disabled: the chunk never ran

    EXPECT_EQ(pNode->Trigger(nullptr), 1);
    EXPECT_THAT(Lines(), ElementsAre("Unable to find function: \"Trigger\" (Switch) - Please note that script "
                                     "functions cannot be found if the node is disabled\n"));
    EXPECT_EQ(pNode->m_uiBaseFlags & Bnf_TriggerMask, Bnf_TriggerMask);
    EXPECT_EQ(pNode->m_uiBaseFlags & Bnf_Paused, 0u);
    EXPECT_TRUE(Records().empty());

    // Enabled, the chunk runs; the handler gets no arguments, so self is nil.
    pNode->Reset(nullptr);
    pNode->m_uiBaseFlags |= Bnf_TriggerMask;
    Frames(1);
    EXPECT_EQ(pNode->Trigger(nullptr), 1);
    EXPECT_THAT(Records(), ElementsAre("nil"));

    ClearLines();
    EXPECT_EQ(pNode->StopTrigger(nullptr), 1);   // no "StopTrigger": nothing printed
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(pNode->m_uiBaseFlags & Bnf_TriggerMask, 0u);
}

// References are plain numbers that mean something only in the state that issued them. Closing
// must reset them to "none": released later on a new state, an old number could free a slot that
// belongs to someone else.
TEST_F(LuaScriptInstanceTest, ReferencesOfAClosedStateAreForgottenNotReleased)
{
    OvDefLuaScriptNode* pDef = MakeDef("script_reopen", "reopen.lua", kCounting);
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Reopened");
    Frames(1);
    ASSERT_THAT(Records(), ElementsAre("main", "init"));

    m_pManager->Close();
    EXPECT_EQ(pNode->GetEnvironmentRef(), OV_SCRIPT_NO_REF);
    EXPECT_EQ(pNode->GetThread(), nullptr);
    ASSERT_EQ(m_pManager->Open(), 1);
    // The pointer held by the fixture refers to the closed state, so it must be taken again before
    // a helper uses it.
    m_pState = m_pManager->GetState();
    EXPECT_FALSE(pNode->CallScriptFunction("Init", 1));
    EXPECT_TRUE(Lines().empty());
    // The definition compiles again on the new state and restarts its instances.
    Frames(1);
    // The records live outside Lua and survive the reopening, so the second start shows up behind
    // the first.
    EXPECT_THAT(Records(), ElementsAre("main", "init", "main", "init"));
}

class LuaMessageTest : public LuaScriptInstanceTest
{
protected:
    // Hands a message directly to the node's handler, without a queue, so its effects can be
    // checked as soon as Send returns. The message is a local and is gone by then. Without a
    // handler given, it counts as a message of the manager's "LUA" channel.
    void Send(OvSgNode* pTarget, uint16_t uiId, const char* pcText, OvNodeBase* pSender = nullptr,
              OvMessageHandlerBase* pHandler = nullptr)
    {
        OvMessage message;
        message.m_pHandler = pHandler ? pHandler : m_pManager->GetMessageHandler();
        message.SetCommand(1, uiId);   // the record's own flag must not matter
        message.m_Text = pcText;
        message.m_pSender = pSender;
        pTarget->HandleMessage(&message);
    }
};

// The code of each message equals its position in the channel, 0 to 2, so an index and a code can
// stand for each other here.
TEST_F(LuaMessageTest, TheLuaChannelIsFoundWithItsThreeMessages)
{
    int32_t iIndex = -1;
    OvMessageHandlerBase* pFound = FindMessageHandler("LUA", &iIndex);
    ASSERT_EQ(pFound, m_pManager->GetMessageHandler());
    EXPECT_EQ(iIndex, 0);
    ASSERT_EQ(pFound->GetMessageCount(), 3);
    const char* apcNames[] = {"INVALID", "FUNCTION", "CALLBACK"};
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_STREQ(pFound->GetMessage(i)->m_Name.GetCString(), apcNames[i]);
        EXPECT_EQ(pFound->GetMessage(i)->m_uiCode, uint32_t(i));
    }
    // Opening again does not add the channel twice.
    m_pManager->CreateRuntimeData();
    EXPECT_EQ(m_pManager->m_MessageHandlers.GetCount(), 1u);
}

// Only FUNCTION messages call something. An empty name is reported with sender and target, where a
// null sender is shown as NoName; an unknown name gives the same line as a direct call. CALLBACK
// and INVALID neither call nor report, even though "Open" exists.
TEST_F(LuaMessageTest, FunctionMessagesCallAndReportMissingNames)
{
    OvDefLuaScriptNode* pDef = MakeDef("script_msg", "msg.lua", "global function Open() TestRecord('open') end\n");
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Gate");
    TestPlainNode* pSender = MakeNode<TestPlainNode>("Lever", nullptr);
    Frames(1);
    Send(pNode, OV_LUA_MSG_FUNCTION, "Open", pSender);
    EXPECT_THAT(Records(), ElementsAre("open"));

    Send(pNode, OV_LUA_MSG_FUNCTION, "", pSender);
    Send(pNode, OV_LUA_MSG_FUNCTION, "");
    EXPECT_THAT(Lines(), ElementsAre("Lua function message sent but missing function name, sent from Lever to Gate\n",
                                     "Lua function message sent but missing function name, sent from NoName to Gate\n"));
    ClearLines();
    Send(pNode, OV_LUA_MSG_FUNCTION, "Close");
    EXPECT_THAT(Lines(), ElementsAre("Unable to find function: \"Close\" (Gate) - Please note that script functions "
                                     "cannot be found if the node is disabled\n"));
    ClearLines();
    Send(pNode, OV_LUA_MSG_CALLBACK, "Open");
    Send(pNode, OV_LUA_MSG_INVALID, "Open");
    EXPECT_THAT(Records(), ElementsAre("open"));
    EXPECT_TRUE(Lines().empty());
}

// The flag belongs to the definition, so each instance decides by its own definition whether its
// children get the message. It applies to handled messages too: "Top" has a "Ping" of its own and
// still passes it on.
TEST_F(LuaMessageTest, PassingToChildrenFollowsEachDefinitionsFlag)
{
    OvDefLuaScriptNode* pPassing = MakeDef("script_pass", "pass.lua", "global function Ping() TestRecord('pass') end\n");
    pPassing->m_uiPassUnhandledMessages = 1;
    OvDefLuaScriptNode* pKeeping = MakeDef("script_keep", "keep.lua", "global function Ping() TestRecord('keep') end\n");

    OvSgLuaScriptNode* pTop = MakeInstance(pPassing, "Top");
    OvSgLuaScriptNode* pChild1 = MakeInstance(pPassing, "Child1", pTop);
    OvSgLuaScriptNode* pGrand1 = MakeInstance(pKeeping, "Grand1", pChild1);
    OvSgLuaScriptNode* pChild2 = MakeInstance(pKeeping, "Child2", pTop);
    MakeInstance(pKeeping, "Grand2", pChild2);
    TestPlainNode* pPlain = MakeNode<TestPlainNode>("Plain", pTop);
    // Child1's first compile resets its children after Grand1 ran: Grand1 starts
    // again in the second frame.
    Frames(2);
    ASSERT_EQ(pGrand1->GetScriptRunState(), OV_SCRIPT_RUN_IDLE);

    // Children follow in order; Grand1 gets it through Child1's flag, Grand2 not.
    // (AddChild links behind the last child: Child1, Child2, Plain.)
    Send(pTop, OV_LUA_MSG_FUNCTION, "Ping");
    // Top and Child1 record "pass", then Grand1 "keep", reached before Child2 because a child's
    // subtree is finished first. Child2 adds the last "keep" and stops there, so Grand2 adds none.
    EXPECT_THAT(Records(), ElementsAre("pass", "pass", "keep", "keep"));
    EXPECT_EQ(pPlain->m_iMessages, 1);

    Records().clear();
    Send(pTop, OV_LUA_MSG_FUNCTION, "");
    Send(pTop, OV_LUA_MSG_CALLBACK, "Ping");
    Send(pTop, OV_LUA_MSG_INVALID, "Ping");
    EXPECT_TRUE(Records().empty());
    // The empty name, CALLBACK and INVALID call nothing but are passed on all the same: 1 message
    // from before plus 3 makes 4.
    EXPECT_EQ(pPlain->m_iMessages, 4);

    // Another category goes straight to the node model's handling.
    OvMessageHandlerBase other;
    other.m_Name = "OTHER";
    Send(pTop, OV_LUA_MSG_FUNCTION, "Ping", nullptr, &other);
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(pPlain->m_iMessages, 4);
}

// A waiting binding is called a second time when its thread is resumed, and the script goes on
// only after that call. The second update finishes the main chunk and starts "Init" at once, which
// meets its own wait, so the state changes from main suspended to call suspended within one
// update.
TEST_F(LuaScriptInstanceTest, WaitOneResumeContinuesOnTheNextUpdate)
{
    const char* pcScript = "TestRecord('before')\nTestWaitOne()\nTestRecord('after')\n"
                           "global function Init() TestWaitOne() TestRecord('init done') end\n";
    OvDefLuaScriptNode* pDef = MakeDef("script_wait", "wait.lua", pcScript);
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Waiter");
    Frames(1);
    EXPECT_THAT(Records(), ElementsAre("before"));
    EXPECT_EQ(pNode->GetScriptRunState(), OV_SCRIPT_RUN_MAIN_SUSPENDED);
    Frames(1);
    EXPECT_THAT(Records(), ElementsAre("before", "after"));
    EXPECT_EQ(pNode->GetScriptRunState(), OV_SCRIPT_RUN_CALL_SUSPENDED);
    Frames(1);
    EXPECT_THAT(Records(), ElementsAre("before", "after", "init done"));
    // The second call of each wait sees status 2.
    EXPECT_THAT(g_TestLog.m_WaitStatuses, ElementsAre(0, 2, 0, 2));
}

// Even a wait of 0 or less takes one resume. The elapsed time is kept as a second stack value, so
// the first call of a wait sees one value and later calls see two.
TEST_F(LuaScriptInstanceTest, TimedWaitsKeepStateOnTheStackAndLastAtLeastOneResume)
{
    const char* pcScript = R"(
global function Init()
  TestWaitSeconds(0) TestRecord('zero')
  TestWaitSeconds(-1) TestRecord('negative')
  TestWaitSeconds(0.5) TestRecord('half')
end
)";
    m_App.m_fFrameTime = 0.2f;
    OvDefLuaScriptNode* pDef = MakeDef("script_timed", "timed.lua", pcScript);
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Timer");
    Frames(1);
    EXPECT_TRUE(Records().empty());
    Frames(1);
    EXPECT_THAT(Records(), ElementsAre("zero"));
    Frames(1);
    EXPECT_THAT(Records(), ElementsAre("zero", "negative"));
    Frames(2);
    // After two more updates the third wait has counted 0.2 + 0.2 = 0.4 seconds, still below 0.5.
    EXPECT_EQ(Records().size(), 2u);
    EXPECT_EQ(pNode->GetScriptRunState(), OV_SCRIPT_RUN_CALL_SUSPENDED);
    Frames(1);   // 0.2 + 0.2 + 0.2 >= 0.5
    EXPECT_THAT(Records(), ElementsAre("zero", "negative", "half"));
    // Later calls see the elapsed time above the argument and pass the count check.
    EXPECT_THAT(g_TestLog.m_WaitTops, ElementsAre(1, 2, 1, 2, 1, 2, 2, 2));
}

// An argument of the wrong type raises a Lua error in the binding. The position put in front is
// that of the calling script line, here 2, so the report can be split at the first ':' like that
// of an ordinary run-time error.
TEST_F(LuaScriptInstanceTest, BindingErrorCarriesTheCallingLineAndStopsTheInstance)
{
    const char* pcScript = "global function Init()\n  TestEchoInt('x')\nend\n";
    OvDefLuaScriptNode* pDef = MakeDef("script_bind", "bind.lua", pcScript);
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Bound");
    Frames(1);
    EXPECT_EQ(pNode->GetScriptRunState(), OV_SCRIPT_RUN_ERROR);
    EXPECT_STREQ(pNode->m_Error.GetCString(), "bind.lua:2: arg 1 is string but it should be number [int]");
    EXPECT_THAT(Lines(), ElementsAre("bind.lua(Bound):line 2: arg 1 is string but it should be number [int]"));
}

// A bound function that starts a function on its own instance: the call waits
// for the next update, and the thread it was called on is not freed under it.
TEST_F(LuaScriptInstanceTest, CallOnTheRunningInstanceWaitsForTheNextUpdate)
{
    // "Init" asks for "Other" on its own instance and gets true, but goes on running until it
    // yields. The waiting call then takes the place of the suspended "Init", so "never" is not
    // recorded. The collection inside "Init" would expose a running thread that nothing refers to
    // any more.
    const char* pcScript = R"(
global script_node
global function Init()
  TestRecord(tostring(TestCall(script_node, "Other")))
  collectgarbage()
  TestRecord("init goes on")
  TestWaitOne()
  TestRecord("never")
end
global function Other() TestRecord("other") end
)";
    OvDefLuaScriptNode* pDef = MakeDef("script_self", "self.lua", pcScript);
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Self");
    Frames(1);
    EXPECT_THAT(Records(), ElementsAre("true", "init goes on"));
    EXPECT_EQ(pNode->GetScriptRunState(), OV_SCRIPT_RUN_CALL_PENDING);
    // A full collection between the request and its run must not take away the pending call.
    m_pManager->CollectGarbage();
    Frames(1);
    EXPECT_THAT(Records(), ElementsAre("true", "init goes on", "other"));
    EXPECT_EQ(pNode->GetScriptRunState(), OV_SCRIPT_RUN_IDLE);
    Frames(2);
    // The abandoned "Init" is not resumed after "Other" has ended; the count stays at 3.
    EXPECT_EQ(Records().size(), 3u);

    // A call on another instance from inside a script runs at once.
    OvDefLuaScriptNode* pCallerDef =
        MakeDef("script_other", "other.lua", "global function Init() TestCall(TestTarget, 'Other') TestRecord('back') end\n");
    // The node goes into the shared globals, which the other script reads through its environment.
    lua_pushvalue(m_pState, LUA_GLOBALSINDEX);
    LuaPushNode(m_pState, pNode);
    lua_setfield(m_pState, -2, "TestTarget");
    lua_pop(m_pState, 1);
    // The definition is compiled before it has an instance, so the compile starts none. The
    // instance made afterwards needs the explicit Reset to run.
    ASSERT_EQ(pCallerDef->CompileText(m_App.m_Files["other.lua"].c_str()), 1);
    OvSgLuaScriptNode* pCaller = MakeInstance(pCallerDef, "Caller");
    pCaller->Reset(nullptr);
    Records().clear();
    Frames(1);
    // "other" comes before "back", so the called function ran to its end inside the TestCall.
    EXPECT_THAT(Records(), ElementsAre("other", "back"));
}

// A value of a script instance node holds no reference and may outlive it: once
// the node is destroyed the value reads as no node.
TEST_F(LuaScriptInstanceTest, ValuesOfADestroyedInstanceReadAsNoNode)
{
    OvDefLuaScriptNode* pDef = MakeDef("script_dead", "dead.lua", "");
    // MakeInstance is not used because the fixture would hold a reference of its own, and the
    // single Release below could then not destroy the node.
    OvSgLuaScriptNode* pNode = static_cast<OvSgLuaScriptNode*>(pDef->CreateInstance(0, "Doomed", nullptr, 0));
    const int32_t iCount = pNode->GetRefCount();
    lua_pushvalue(m_pState, LUA_GLOBALSINDEX);
    LuaPushNode(m_pState, pNode);
    lua_setfield(m_pState, -2, "g_kept");
    lua_pop(m_pState, 1);
    // Pushing the node into Lua leaves its count unchanged, so the value kept in g_kept does not
    // keep the node alive.
    EXPECT_EQ(pNode->GetRefCount(), iCount);
    EXPECT_EQ(Run("assert(TestTakeScriptNode(g_kept))"), "");

    OvNodeBase::Release(pNode);
    // The checks for a dead node come only after both the release and this flush of the
    // application's deferred work.
    m_App.FlushDeferred();
    EXPECT_EQ(Run("TestTakeScriptNode(g_kept)"),
              "[string \"TestTakeScriptNode(g_kept)\"]:1: arg 1 is not a Orvane object");
    lua_getglobal(m_pState, "g_kept");
    // The lookup from C++ answers false for the dead value, where the binding raises a script
    // error.
    EXPECT_FALSE(LuaGetBoundNode(m_pState, -1, nullptr));
    lua_pop(m_pState, 1);
    // The value is collected after its node is gone, so its cleanup must manage without the node.
    EXPECT_EQ(Run("g_kept = nil collectgarbage()"), "");
}
}  // namespace
