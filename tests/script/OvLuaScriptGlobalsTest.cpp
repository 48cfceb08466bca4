// Saved script globals: the "LuaData" tree a save writes, the round trip through
// the XML form, the read failures and their messages, the frames a load spans and
// which instances it waits for, and saves that would hang, loop or overflow.
#include "script/OvLuaScriptGlobals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OvFakeAdventureGameDriver.h"
#include "OvScriptTestClasses.h"
#include "core/OvAttribute.h"
#include "core/OvXmlDocument.h"
#include "script/LuaBoundObject.h"
#include "script/OvDefLuaScriptNode.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvSgLuaScriptNode.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace
{
// Puts a driver on top of the scene fixture: tests step frames, write saves and load them through
// the driver, then read the outcome back out of the Lua state of the script manager.
class ScriptGlobalsTest : public ScriptSceneFixture
{
protected:
    void SetUp() override
    {
        ScriptSceneFixture::SetUp();
        m_App.m_bFindInManagers = true;
        m_pDriver = std::make_unique<OvFakeAdventureGameDriver>(m_App, m_pManager);
    }
    void TearDown() override
    {
        // The driver was built over m_App and the script manager of the base, so it has to go
        // before the base takes those down.
        m_pDriver.reset();
        ScriptSceneFixture::TearDown();
    }

    // Frames through the driver (the script manager's update, then the scene).
    void DriverFrames(int iCount) { m_pDriver->Frames(iCount); }

    // Pushes env[key] of the instance; the caller pops 2.
    void PushEnv(OvSgLuaScriptNode* pNode, const char* pcKey)
    {
        ASSERT_NE(pNode->GetEnvironmentRef(), OV_SCRIPT_NO_REF);
        lua_rawgeti(m_pState, LUA_REGISTRYINDEX, pNode->GetEnvironmentRef());
        // The environment now lies at -2 and the value at -1. Both stay, which is why callers pop
        // two slots for one value.
        lua_getfield(m_pState, -1, pcKey);
    }
    // Runs an expression over the instance's environment: its result as text
    // (tostring), or the error. Compiled on a thread whose globals are the
    // environment, so the strict names see the script's globals.
    std::string Eval(OvSgLuaScriptNode* pNode, const std::string& expression)
    {
        const int iTop = lua_gettop(m_pState);
        std::string result;
        // The tostring call matters for nil and booleans, for which lua_tolstring returns null.
        // With it a missing value reads as "nil" and false as "false".
        const std::string text = "return tostring(" + expression + ")";
        // The new thread stays on the main stack while it is in use, because a thread that nothing
        // refers to could be collected in the middle of the call.
        lua_State* pThread = lua_newthread(m_pState);
        lua_rawgeti(pThread, LUA_REGISTRYINDEX, pNode->GetEnvironmentRef());
        // Replaces the globals of this thread only. It has to precede luaL_loadstring, since a
        // chunk takes the globals its thread has at load time as its environment.
        lua_replace(pThread, LUA_GLOBALSINDEX);
        // A compile error and a runtime error both leave their message on top of the thread's
        // stack, so one branch can report either. If compiling fails, the short circuit skips the
        // call.
        if (luaL_loadstring(pThread, text.c_str()) != 0 || lua_pcall(pThread, 0, 1, 0) != 0)
            result = std::string("(error) ") + lua_tolstring(pThread, -1, nullptr);
        else
            result = lua_tolstring(pThread, -1, nullptr);
        // The text is already copied into the std::string. Cutting the stack drops the last hold
        // on the thread, and Lua may then free the string that lua_tolstring pointed at.
        lua_settop(m_pState, iTop);
        return result;
    }
    double EnvNumber(OvSgLuaScriptNode* pNode, const char* pcKey)
    {
        PushEnv(pNode, pcKey);
        // A missing value and one that is not numeric both read as 0 here; Eval tells such cases
        // apart.
        const double d = lua_tonumber(m_pState, -1);
        lua_pop(m_pState, 2);
        return d;
    }

    std::unique_ptr<OvFakeAdventureGameDriver> m_pDriver;
};

// The value node of the pair whose key is the string, in a "table" node.
const OvAttribute* FindPairValue(const OvAttribute* pTable, const char* pcKey)
{
    // Keys sit at even positions, each followed by its value: children 0 and 1 form the first
    // pair, 2 and 3 the second. The i + 1 bound leaves out a last key without a value.
    for (int32_t i = 0; i + 1 < pTable->GetChildCount(); i += 2)
    {
        const OvAttribute* pKey = pTable->GetChild(i);
        // Number keys such as the 3 in shared[3] never match. The caller gets the "value" node
        // itself, so null means the key is absent, while a node without children means the key was
        // written but its value was not.
        if (pKey->GetChildCount() == 1 && pKey->GetChild(0)->IsNamed("string") &&
            pKey->GetChild(0)->m_Text.IsEqualCString(pcKey))
            return pTable->GetChild(i + 1);
    }
    return nullptr;
}

// The environment's "table" node of the saved instance, or null.
const OvAttribute* FindSavedEnvironment(const OvXmlDocument& document, const char* pcNode)
{
    const OvAttribute* pLuaData = document.GetRoot().FindChild("LuaData");
    if (!pLuaData)
        return nullptr;
    for (int32_t i = 0; i < pLuaData->GetChildCount(); ++i)
    {
        const OvAttribute* pGlobals = pLuaData->GetChild(i);
        // An entry is an outer "Globals" with two children: the instance's name, then an inner
        // "Globals" that holds the saved environment.
        if (pGlobals->GetChildCount() == 2 && pGlobals->GetChild(0)->m_Text.IsEqualCString(pcNode))
        {
            const OvAttribute* pInner = pGlobals->GetChild(1);
            // The only child is a "table", or a "nil" for an instance saved without an
            // environment, so callers check its name before they read pairs.
            return pInner->GetChildCount() == 1 ? pInner->GetChild(0) : nullptr;
        }
    }
    return nullptr;
}

int CountNamed(const OvAttribute* pRoot, const char* pcName)
{
    // The root counts too, and the recursion covers the whole subtree, so a "ref" buried in nested
    // tables is found as well.
    int iCount = pRoot->IsNamed(pcName) ? 1 : 0;
    for (int32_t i = 0; i < pRoot->GetChildCount(); ++i)
        iCount += CountNamed(pRoot->GetChild(i), pcName);
    return iCount;
}

// One table is reachable by four routes (shared, other, nested.a and nested.b), which exercises
// the references. Progress moves the plain values away from what the main chunk assigns, so a
// later check can tell a restored value from a freshly initialised one. Init records how many
// arguments it was given.
const char kAdventure[] = R"(
global shared, other, nested, flag, title, count, small, tiny, big, unset, Helper, Progress, Init, Idle
shared = { 1, 2 }
other = shared
nested = { a = shared, b = shared, inner = { deep = "x" } }
flag = true
title = "start"
count = 3
small = 1
tiny = 1
big = 1
global function Helper() return "main chunk helper" end
handler OnUse() return "main chunk handler" end
global function Progress()
  count = 7
  flag = false
  title = "door open"
  shared[3] = 9
  small = 0.1234567
  tiny = 1e-7
  big = 1e60
end
global function Init(...) TestRecord("init " .. select('#', ...)) end
global function Idle() TestRecord("idle") end
TestRecord("main")
)";

// Checks the save as a tree first, then writes it as text, loads that and compares the live
// environment. Loading runs the main chunk again, so functions come from that run and saved values
// are laid over its results.
TEST_F(ScriptGlobalsTest, RoundTripThroughTheXmlFormRestoresValuesSharedTablesAndNodes)
{
    TestRenderNode* pLamp = MakeNode<TestRenderNode>("Lamp", m_pRoot);
    // A saved node is just a name and a type, so the restore can get the lamp back only by looking
    // it up under its name.
    m_App.AddNamedNode(pLamp);
    OvDefLuaScriptNode* pDef = MakeDef("script_adventure", "adventure.lua", kAdventure);
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Adventure", pLamp);
    DriverFrames(1);
    ASSERT_TRUE(pNode->CallScriptFunction("Progress", 1));

    // The tree: one table written, later sightings "ref"; the function's value left empty.
    OvXmlDocument tree;
    m_pDriver->WriteSaveTree(tree);
    const OvAttribute* pEnv = FindSavedEnvironment(tree, "Adventure");
    ASSERT_NE(pEnv, nullptr);
    ASSERT_TRUE(pEnv->IsNamed("table"));
    const OvAttribute* pHelper = FindPairValue(pEnv, "Helper");
    ASSERT_NE(pHelper, nullptr);
    EXPECT_EQ(pHelper->GetChildCount(), 0);
    ASSERT_NE(FindPairValue(pEnv, "OnUse"), nullptr);
    EXPECT_EQ(FindPairValue(pEnv, "OnUse")->GetChildCount(), 0);
    EXPECT_EQ(FindPairValue(pEnv, "unset"), nullptr);   // declared, never assigned: absent
    // Table iteration has no fixed order, so any of the four routes may be the one that holds the
    // full table. Counting the references avoids depending on which: 4 sightings less 1 written
    // table is 3.
    EXPECT_EQ(CountNamed(pEnv, "ref"), 3);              // shared seen four times
    const OvAttribute* pModel = FindPairValue(pEnv, "model");
    ASSERT_NE(pModel, nullptr);
    ASSERT_EQ(pModel->GetChildCount(), 1);
    EXPECT_TRUE(pModel->GetChild(0)->IsNamed("node"));
    EXPECT_STREQ(pModel->GetChild(0)->GetChild(0)->m_Text.GetCString(), "Lamp");
    EXPECT_STREQ(pModel->GetChild(0)->GetChild(1)->m_Text.GetCString(), "OvSgRenderNode");
    // "%f" keeps six decimals, so 0.1234567 is rounded to 0.123457 in the save.
    EXPECT_STREQ(FindPairValue(pEnv, "small")->GetChild(0)->m_Text.GetCString(), "0.123457");

    const std::string text = m_pDriver->WriteSave();
    ASSERT_EQ(m_pDriver->m_iLastWriteResult, 1);
    // Drops the records of the first run, so that index 0 below belongs to the main chunk's run
    // after the load.
    g_TestLog.m_Records.clear();
    m_pDriver->LoadSave(text);
    // One frame runs the main chunk and the next restores and starts "Init". The third may already
    // add an "idle" record, which is why only the first two records are compared.
    DriverFrames(3);
    EXPECT_FALSE(m_pDriver->IsLoading());
    EXPECT_TRUE(Lines().empty());

    EXPECT_EQ(EnvNumber(pNode, "count"), 7);
    EXPECT_EQ(Eval(pNode, "flag"), "false");
    EXPECT_EQ(Eval(pNode, "title"), "door open");
    EXPECT_DOUBLE_EQ(EnvNumber(pNode, "small"), 0.123457);
    // 1e-7 with six decimals is written as 0.000000, so the saved value is exactly zero.
    EXPECT_EQ(EnvNumber(pNode, "tiny"), 0.0);
    // Written with "%f", 1e60 takes 61 digits, a point and 6 decimals: 68 characters.
    EXPECT_EQ(EnvNumber(pNode, "big"), 1e60);   // "%f" in full, not cut at 49 characters
    EXPECT_EQ(Eval(pNode, "shared[3]"), "9");
    // rawequal compares identity, so equal copies would fail. The four routes must lead to one
    // table again after the load.
    EXPECT_EQ(Eval(pNode, "rawequal(shared, other)"), "true");
    EXPECT_EQ(Eval(pNode, "rawequal(shared, nested.a) and rawequal(nested.a, nested.b)"), "true");
    EXPECT_EQ(Eval(pNode, "nested.inner.deep"), "x");
    EXPECT_EQ(Eval(pNode, "Helper()"), "main chunk helper");
    EXPECT_EQ(Eval(pNode, "OnUse(nil)"), "main chunk handler");
    EXPECT_EQ(EnvNode(pNode, "script_node"), pNode);
    EXPECT_EQ(EnvNode(pNode, "model"), pLamp);
    // The main chunk ran again, then the restore started "Init" with no arguments.
    ASSERT_GE(g_TestLog.m_Records.size(), 2u);
    EXPECT_EQ(g_TestLog.m_Records[0], "main");
    EXPECT_EQ(g_TestLog.m_Records[1], "init 0");
}

// "Parented" and "Orphan" share one definition and differ only in having a parent, so a difference
// between them can come only from that.
TEST_F(ScriptGlobalsTest, InstancesWithoutParentAreNeitherSavedNorWaitedFor)
{
    // Three yields split the main chunk over four updates, long enough for the polls to show who
    // is waited for.
    OvDefLuaScriptNode* pDef = MakeDef("script_orphan", "orphan.lua", "global v\nv = 1\nfor i = 1, 3 do coroutine.yield() end\n");
    MakeInstance(pDef, "Parented");
    OvSgNode* pOrphan = pDef->CreateInstance(0, "Orphan", nullptr, 0);
    m_Nodes.push_back(pOrphan);
    DriverFrames(6);

    OvXmlDocument tree;
    m_pDriver->WriteSaveTree(tree);
    EXPECT_NE(FindSavedEnvironment(tree, "Parented"), nullptr);
    EXPECT_EQ(FindSavedEnvironment(tree, "Orphan"), nullptr);
    EXPECT_EQ(tree.GetRoot().FindChild("LuaData")->GetChildCount(), 1);

    // The orphan is reset (state 0, busy) and never updated; only the parented one is waited for.
    m_pDriver->LoadSave(m_pDriver->WriteSave());
    DriverFrames(6);
    // The poll of a frame comes before that frame's script update. Four updates therefore give
    // four zeros, and the fifth poll answers 1. Six frames ran, but a finished load is not polled
    // again.
    EXPECT_THAT(m_pDriver->m_Polls, ElementsAre(0, 0, 0, 0, 1));
}

// Both globals start as "main", so a test sees at once whether a restore reached them. Init leaves
// one record for each start.
const char kCounting[] = R"(
global x, y
x = "main"
y = "main"
global function Init(...) TestRecord("init") end
)";

std::string Save(const std::string& globals) { return "<Starwake_SaveGame><LuaData>" + globals + "</LuaData></Starwake_SaveGame>"; }
// The inner text goes in as it is, so a test can place malformed content exactly where the
// environment's table belongs.
std::string GlobalsOf(const char* pcNode, const std::string& inner)
{
    return std::string("<Globals><Node>") + pcNode + "</Node><Globals>" + inner + "</Globals></Globals>";
}
// Nothing is escaped or checked. An empty argument yields a key or value element without children,
// which the test of skipped pairs relies on.
std::string Pair(const std::string& key, const std::string& value)
{
    return "<key>" + key + "</key><value>" + value + "</value>";
}
std::string XIs(const std::string& value) { return "<table>" + Pair("<string>x</string>", value) + "</table>"; }

// The message is kept without the "LoadScriptGlobals: " prefix and the line break, both of which
// the comparison adds.
struct ReadFailureCase
{
    const char* pcWhat;
    std::string badGlobals;   // the "Globals" entry of the second instance
    const char* pcMessage;
};

// Entries are restored in document order. GoodA comes before the bad entry and keeps its saved
// value, BadB fails, and GoodC comes after it and is never reached. "Init" must still start for
// all three.
TEST_F(ScriptGlobalsTest, EveryReadFailureEndsTheRestoreKeepsWhatWasRestoredAndStillCallsInit)
{
    const std::string good = "<string>restored</string>";
    // Each case breaks one thing, so its message points to one check. Child numbers in the
    // messages count from zero: "#1" of a node is its type. The last case reads "nan" as a number
    // but rejects it as a key, because Lua tables cannot hold a NaN key.
    const std::vector<ReadFailureCase> cases = {
        {"bool", GlobalsOf("BadB", XIs("<bool>yes</bool>")), "invalid bool value \"yes\"."},
        {"number", GlobalsOf("BadB", XIs("<number>1.5x</number>")), "invalid number \"1.5x\"."},
        {"odd table", GlobalsOf("BadB", "<table><key><string>x</string></key></table>"),
         "xml-node for table has invalid number of xml-elements"},
        {"key name", GlobalsOf("BadB", "<table><kee><string>x</string></kee><value>" + good + "</value></table>"),
         "expected \"key\" attribute, got \"kee\"."},
        {"value name", GlobalsOf("BadB", "<table><key><string>x</string></key><valu>" + good + "</valu></table>"),
         "expected \"value\" attribute, got \"valu\"."},
        {"missing node", GlobalsOf("BadB", XIs("<node><name>Nowhere</name><type>TestPropNode</type></node>")),
         "failed to find node \"Nowhere\"."},
        {"node type", GlobalsOf("BadB", XIs("<node><name>Lamp</name><type>TestPropNode</type></node>")),
         "expected type \"TestPropNode\", got class \"OvSgRenderNode\" for node \"Lamp\"."},
        {"bad ref", GlobalsOf("BadB", XIs("<ref>2x</ref>")), "bad ref \"2x\"."},
        {"unknown", GlobalsOf("BadB", XIs("<function></function>")), "unknown xml-node type \"function\"."},
        {"node children count", GlobalsOf("BadB", XIs("<node><name>Lamp</name></node>")),
         "Expected 2 xml-children for \"node\", got 1."},
        {"node child name", GlobalsOf("BadB", XIs("<node><name>Lamp</name><kind>x</kind></node>")),
         "Expected \"type\" for xml-child #1 of \"node\", got \"kind\"."},
        {"globals children", "<Globals><Node>BadB</Node></Globals>", "Expected 2 xml-children for \"Globals\", got 1."},
        {"missing script node", GlobalsOf("Ghost", XIs(good)), "failed to find script node \"Ghost\"."},
        {"not a script node", GlobalsOf("Lamp", XIs(good)),
         "\"Lamp\" is OvSgRenderNode; should be a OvSgLuaScriptNode."},
        {"saved without environment", GlobalsOf("BadB", "<nil></nil>"),
         "Expected \"table\" for xml-child #0 of \"Globals\", got \"nil\"."},
        {"nil key", GlobalsOf("BadB", "<table>" + Pair("<nil></nil>", good) + "</table>"),
         "table key is nil or not a number."},
        {"NaN key", GlobalsOf("BadB", "<table>" + Pair("<number>nan</number>", good) + "</table>"),
         "table key is nil or not a number."},
    };
    TestRenderNode* pLamp = MakeNode<TestRenderNode>("Lamp", m_pRoot);
    m_App.AddNamedNode(pLamp);
    OvDefLuaScriptNode* pDef = MakeDef("script_fail", "fail.lua", kCounting);
    OvSgLuaScriptNode* pA = MakeInstance(pDef, "GoodA");
    OvSgLuaScriptNode* pB = MakeInstance(pDef, "BadB");
    OvSgLuaScriptNode* pC = MakeInstance(pDef, "GoodC");
    DriverFrames(1);

    for (const ReadFailureCase& c : cases)
    {
        SCOPED_TRACE(c.pcWhat);
        // Lines, records and polls pile up otherwise, and the exact comparisons below would see
        // those of earlier cases too.
        ClearLines();
        g_TestLog.m_Records.clear();
        m_pDriver->m_Polls.clear();
        m_pDriver->LoadSave(Save(GlobalsOf("GoodA", XIs(good)) + c.badGlobals + GlobalsOf("GoodC", XIs(good))));
        DriverFrames(2);
        // The first poll comes before the main chunks have run again; the second does the restore.
        // A failed restore answers 1 like a good one, so the load ends either way.
        EXPECT_THAT(m_pDriver->m_Polls, ElementsAre(0, 1));
        EXPECT_THAT(Lines(), ElementsAre(std::string("LoadScriptGlobals: ") + c.pcMessage + "\n"));
        EXPECT_EQ(Eval(pA, "x"), "restored");
        // The main chunk sets x to "main" again in every load, so a value left over from an
        // earlier case cannot pass for this one's result.
        EXPECT_EQ(Eval(pB, "x"), "main");
        EXPECT_EQ(Eval(pC, "x"), "main");
        EXPECT_THAT(g_TestLog.m_Records, ElementsAre("init", "init", "init"));
    }
}

TEST_F(ScriptGlobalsTest, FailedRestoreIsAlsoWrittenToTheErrorStream)
{
    OvDefLuaScriptNode* pDef = MakeDef("script_log", "log.lua", kCounting);
    MakeInstance(pDef, "Logged");
    DriverFrames(1);
    m_pDriver->LoadSave(Save(GlobalsOf("Logged", XIs("<bool>maybe</bool>"))));
    ::testing::internal::CaptureStderr();
    // The message is written by the restore in the second of these frames, not by LoadSave, so it
    // is early enough to start the capture just before them.
    DriverFrames(2);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("LoadScriptGlobals: invalid bool value \"maybe\"."));
}

// Texts the reader accepts or passes over without a message, in contrast to the failing texts
// above.
TEST_F(ScriptGlobalsTest, ValueTextsAtTheEdgesOfTheReader)
{
    struct Case
    {
        std::string value;
        const char* pcExpected;   // tostring of the restored x
    };
    // A number may be followed by a space and further words, whereas "1.5x" above fails. An empty
    // number reads as 0. A well-formed reference to no finished table stores nothing and is not an
    // error. 4294967296 is 2 to the 32nd, which would become 0 if it were cut to 32 bits.
    const std::vector<Case> cases = {
        {"<number>2.5</number>", "2.5"},
        {"<number>2.5 trailing words</number>", "2.5"},
        {"<number>0x10</number>", "16"},
        {"<number></number>", "0"},
        {"<bool>true</bool>", "true"},
        {"<bool>false</bool>", "false"},
        {"<string>with &lt;markup&gt; &amp; spaces</string>", "with <markup> & spaces"},
        // A nil value stores nothing, so the main chunk's value stays.
        {"<nil></nil>", "main"},
        {"<ref>0</ref>", "main"},            // no table completed yet
        {"<ref>-1</ref>", "main"},
        {"<ref>4294967296</ref>", "main"},   // never wraps onto an existing table
    };
    OvDefLuaScriptNode* pDef = MakeDef("script_edges", "edges.lua", kCounting);
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Edges");
    DriverFrames(1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        ClearLines();
        m_pDriver->LoadSave(Save(GlobalsOf("Edges", XIs(c.value))));
        DriverFrames(2);
        EXPECT_TRUE(Lines().empty());
        EXPECT_EQ(Eval(pNode, "x"), c.pcExpected);
    }
}

TEST_F(ScriptGlobalsTest, PairsWithoutExactlyOneChildAreSkippedAndRefsNameCompletedTables)
{
    OvDefLuaScriptNode* pDef = MakeDef("script_refs", "refs.lua", kCounting);
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Refs");
    DriverFrames(1);
    std::string tables;
    // Builds x[1] to x[4] as tables whose id equals their index, so the id shows which table a
    // reference resolved to.
    for (int i = 1; i <= 4; ++i)
        tables += Pair("<number>" + std::to_string(i) + "</number>",
                       "<table>" + Pair("<string>id</string>", "<number>" + std::to_string(i) + "</number>") + "</table>");
    // References count from zero in the order in which tables are completed, so "3" names the
    // fourth inner table, the one with id 4. The table holding them is completed after its
    // contents.
    const std::string inner = "<table>" + tables + Pair("<number>5</number>", "<ref>3</ref>") + "</table>";
    // Three pairs are malformed: y with an empty value, a key element with two children, and a
    // value under an empty key. They are passed over without ending the restore.
    const std::string env = "<table>" + Pair("<string>x</string>", inner) +
                            Pair("<string>y</string>", "") +                              // empty value
                            "<key><string>y</string><string>z</string></key><value><string>v</string></value>" +
                            Pair("", "<string>lost</string>") + "</table>";
    m_pDriver->LoadSave(Save(GlobalsOf("Refs", env)));
    DriverFrames(2);
    EXPECT_TRUE(Lines().empty());
    // Tables 0 to 3 are the four inner ones, 4 the table that holds them.
    EXPECT_EQ(Eval(pNode, "x[5].id"), "4");
    // The reference must give the same table, not a second one with equal contents.
    EXPECT_EQ(Eval(pNode, "rawequal(x[5], x[4])"), "true");
    EXPECT_EQ(Eval(pNode, "y"), "main");
}

TEST_F(ScriptGlobalsTest, RestoreSetsRawAfterTheMainChunkAndUnknownKeysOnlySitInTheEnvironment)
{
    // The last statement swaps in a __newindex that records, after the chunk's own assignments are
    // done. An ordinary store of an absent key during the restore would then leave a "newindex"
    // record.
    const char* pcScript = R"(
global x, y
x = "main"
y = "main"
global function Init() TestRecord("init") end
getmetatable(getfenv(1)).__newindex = function(t, k, v) TestRecord("newindex " .. tostring(k)) end
)";
    OvDefLuaScriptNode* pDef = MakeDef("script_raw", "raw.lua", pcScript);
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Raw");
    DriverFrames(1);
    g_TestLog.m_Records.clear();
    const std::string env = "<table>" + Pair("<string>x</string>", "<string>saved</string>") +
                            Pair("<string>stranger</string>", "<number>5</number>") + "</table>";
    m_pDriver->LoadSave(Save(GlobalsOf("Raw", env)));
    DriverFrames(2);
    EXPECT_EQ(Eval(pNode, "x"), "saved");
    EXPECT_EQ(Eval(pNode, "y"), "main");   // not in the save: the main chunk's value
    // rawget goes past the metatable, so the value can be read although the script never declared
    // the name.
    EXPECT_EQ(Eval(pNode, "rawget(getfenv(1), 'stranger')"), "5");
    // "stranger" was absent from the environment, so storing it through the metatable would have
    // added a record ahead of "init".
    EXPECT_THAT(g_TestLog.m_Records, ElementsAre("init"));
}

TEST_F(ScriptGlobalsTest, InstanceWithoutEnvironmentSavesNilAndItsRestoreFails)
{
    OvDefLuaScriptNode* pDef = MakeDef("script_noenv", "noenv.lua", kCounting);
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "NoEnv");
    DriverFrames(1);
    pNode->OnAttributesChanged(0);   // environment gone until the next update
    OvXmlDocument tree;
    m_pDriver->WriteSaveTree(tree);
    const OvAttribute* pGlobals = tree.GetRoot().FindChild("LuaData")->GetChild(0);
    ASSERT_EQ(pGlobals->GetChild(1)->GetChildCount(), 1);
    EXPECT_TRUE(pGlobals->GetChild(1)->GetChild(0)->IsNamed("nil"));

    // The environment is still gone when this save is written, so the text carries the same "nil"
    // entry as the tree above, and the restore rejects it in place of a table.
    m_pDriver->LoadSave(m_pDriver->WriteSave());
    DriverFrames(2);
    EXPECT_THAT(Lines(),
                ElementsAre("LoadScriptGlobals: Expected \"table\" for xml-child #0 of \"Globals\", got \"nil\".\n"));
}

TEST_F(ScriptGlobalsTest, LoadSpansFramesMainChunksRunWithoutInitOrIdleUntilTheRestore)
{
    const char* pcScript = R"(
global x, kept
x = "main"
kept = "main"
TestRecord("main")
global function Init() TestRecord("init") end
global function Idle() TestRecord("idle") end
)";
    OvDefLuaScriptNode* pDef = MakeDef("script_frames", "frames.lua", pcScript);
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Frames");
    // Enough frames for the first start to be over; its records are cleared before the load.
    DriverFrames(4);
    g_TestLog.m_Records.clear();
    const std::string env = "<table>" + Pair("<string>x</string>", "<string>saved</string>") + "</table>";
    m_pDriver->LoadSave(Save(GlobalsOf("Frames", env)));
    // LoadSave only begins the load: the instance is back in its start state and the restore has
    // yet to happen.
    EXPECT_EQ(OvLuaScriptGlobals::IsLoadComplete(m_pManager), 0);
    EXPECT_EQ(pNode->GetScriptRunState(), OV_SCRIPT_RUN_START);

    // The poll comes first and finds the instance not yet started, so it answers 0. Only then does
    // the scene update run the main chunk, which puts x back to "main".
    DriverFrames(1);   // the main chunk runs; "Init" waits for the restore
    EXPECT_THAT(m_pDriver->m_Polls, ElementsAre(0));
    EXPECT_THAT(g_TestLog.m_Records, ElementsAre("main"));
    EXPECT_EQ(Eval(pNode, "x"), "main");

    // This poll finds the main chunk finished and restores, and the same frame's update then
    // starts "Init". So "Init" sees restored values, never those of the main chunk.
    DriverFrames(1);   // restore, then "Init"
    EXPECT_THAT(m_pDriver->m_Polls, ElementsAre(0, 1));
    EXPECT_THAT(g_TestLog.m_Records, ElementsAre("main", "init"));
    EXPECT_EQ(Eval(pNode, "x"), "saved");
    EXPECT_EQ(Eval(pNode, "kept"), "main");
    EXPECT_EQ(OvLuaScriptGlobals::IsLoadComplete(m_pManager), 1);

    DriverFrames(2);   // loading over: "Idle" again
    EXPECT_THAT(g_TestLog.m_Records, ElementsAre("main", "init", "idle"));
}

// Clears a base flag so that it stays cleared over the reset of a load.
void ClearKeptFlag(OvSgNode* pNode, uint32_t uiFlag)
{
    // Both words must lose the flag: with the live one alone, the reset of a load would bring it
    // back.
    pNode->m_uiBaseFlags &= ~uiFlag;
    pNode->m_uiResetBaseFlags &= ~uiFlag;
}

TEST_F(ScriptGlobalsTest, OnlyInstancesTheSceneUpdatesAndThatCanFinishAreWaitedFor)
{
    // "Slow" needs four updates for its main chunk after the reset.
    const char* pcSlow = "global v\nv = 1\nfor i = 1, 3 do coroutine.yield() end\n";
    // The set-up is a plain function pointer, so the lambdas in the table cannot capture anything
    // and get the instance and its group as arguments.
    struct Case
    {
        const char* pcWhat;
        const char* pcScript;
        std::vector<int> polls;
        void (*pfnSetUp)(OvSgLuaScriptNode* pNode, OvSgNode* pGroup);
    };
    // A poll list of {1} means the load had nothing to wait for. The error case gives {0, 1}: the
    // first poll precedes the update in which the script fails, and the second no longer waits for
    // it. "counted" is the control, with four updates and so four zeros.
    const std::vector<Case> cases = {
        {"counted", pcSlow, {0, 0, 0, 0, 1}, [](OvSgLuaScriptNode*, OvSgNode*) {}},
        {"not enabled", pcSlow, {1}, [](OvSgLuaScriptNode* p, OvSgNode*) { ClearKeptFlag(p, Bnf_Enabled); }},
        {"not active", pcSlow, {1}, [](OvSgLuaScriptNode* p, OvSgNode*) { ClearKeptFlag(p, Bnf_ActiveUpdate); }},
        {"update disabled", pcSlow, {1}, [](OvSgLuaScriptNode* p, OvSgNode*) { p->m_uiExtFlags |= Bnf_DisableUpdate; }},
        {"ancestor disabled", pcSlow, {1}, [](OvSgLuaScriptNode*, OvSgNode* g) { g->m_uiBaseFlags &= ~Bnf_Enabled; }},
        {"ancestor inactive", pcSlow, {1},
         [](OvSgLuaScriptNode*, OvSgNode* g) { g->m_uiBaseFlags &= ~Bnf_ActiveUpdate; }},
        // Stopped by an error after the reset: waited for, it would hold the load forever.
        {"error state", "error('boom')", {0, 1}, [](OvSgLuaScriptNode*, OvSgNode*) {}},
        // Its definition never compiles, so it never leaves state 0.
        {"compile failed", "this is not a script", {1}, [](OvSgLuaScriptNode*, OvSgNode*) {}},
    };
    int iCase = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcWhat);
        // Instances of earlier cases stay in the scene, so each case gets names of its own for its
        // group, definition, script and instance.
        const std::string name = "Slow" + std::to_string(iCase++);
        OvSgNode* pGroup = MakeNode<OvSgNode>((name + "Group").c_str(), m_pRoot);
        OvDefLuaScriptNode* pDef = MakeDef(("script_" + name).c_str(), (name + ".lua").c_str(), c.pcScript);
        OvSgLuaScriptNode* pNode = MakeInstance(pDef, name.c_str(), pGroup);
        DriverFrames(6);
        c.pfnSetUp(pNode, pGroup);
        m_pDriver->m_Polls.clear();
        // The save holds no entries, so the polls depend on the waiting alone and not on anything
        // being restored.
        m_pDriver->LoadSave(Save(""));
        DriverFrames(6);
        EXPECT_EQ(m_pDriver->m_Polls, c.polls);
        // Out of the way of the next case.
        pGroup->m_uiBaseFlags &= ~Bnf_Enabled;
        // The next load looks at all instances of the manager. Left enabled, this one would be
        // waited for as well and add zeros to the next case's polls.
        ClearKeptFlag(pNode, Bnf_Enabled);
        ClearLines();
    }
}

TEST_F(ScriptGlobalsTest, TableThatHoldsItselfIsWrittenOnceAndOtherTablesKeepTheirNumbers)
{
    // loop.me and loop.child.parent refer to a table that is still being written when they are
    // met. Such a table has no number yet, so there is nothing a reference could name.
    const char* pcScript = R"(
global loop, list
loop = { name = "loop" }
loop.me = loop
loop.child = { parent = loop, n = 5 }
local shared = { v = 1 }
-- A pair whose value is not saved: its table key must not take a number either.
list = { { [{}] = print }, shared, shared }
)";
    OvDefLuaScriptNode* pDef = MakeDef("script_loop", "loop.lua", pcScript);
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Loop");
    DriverFrames(1);
    const std::string text = m_pDriver->WriteSave();
    ASSERT_EQ(m_pDriver->m_iLastWriteResult, 1);

    m_pDriver->LoadSave(text);
    DriverFrames(2);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(Eval(pNode, "loop.name"), "loop");
    // The reference back to the unfinished table was left out, while name and child.n beside it
    // survived.
    EXPECT_EQ(Eval(pNode, "loop.me"), "nil");
    EXPECT_EQ(Eval(pNode, "loop.child.n"), "5");
    EXPECT_EQ(Eval(pNode, "loop.child.parent"), "nil");
    // The table itself comes back, but empty, because its only pair had a function as its value.
    EXPECT_EQ(Eval(pNode, "next(list[1])"), "nil");
    EXPECT_EQ(Eval(pNode, "list[2].v"), "1");
    // The reader skips a pair without a value, key table included. If the writer had counted that
    // key table, every later number would be one too high, and list[3] would not resolve to the
    // table in list[2].
    EXPECT_EQ(Eval(pNode, "rawequal(list[2], list[3])"), "true");
}

// A chain of nested tables "next" below a "table" node, iDepth tables in all.
OvAttribute* AddChain(OvAttribute* pParent, int iDepth)
{
    for (int i = 0; i < iDepth; ++i)
    {
        OvAttribute* pTable = pParent->AddAttribute("table", MakeAttributeType(ATTR_TYPE_STRING), nullptr, -1);
        // The innermost table stays empty. A depth of 3 gives three tables joined by two "next"
        // pairs.
        if (i + 1 == iDepth)
            break;
        pTable->AddAttribute("key", MakeAttributeType(ATTR_TYPE_STRING), nullptr, -1)
            ->AddAttribute("string", MakeAttributeType(ATTR_TYPE_STRING), nullptr, -1)
            ->SetText("next");
        // The next table goes inside this value node, so each round descends one level.
        pParent = pTable->AddAttribute("value", MakeAttributeType(ATTR_TYPE_STRING), nullptr, -1);
    }
    return pParent;
}

TEST_F(ScriptGlobalsTest, EditedSaveNestedTooDeepFailsWithAMessageInsteadOfOverflowing)
{
    OvDefLuaScriptNode* pDef = MakeDef("script_deep", "deep.lua", kCounting);
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Deep");
    DriverFrames(1);
    // Exactly at the limit must load, one more must fail, and 1000 is far beyond it. The expected
    // message spells the limit out as 120, so it has to change together with the constant.
    for (int iDepth : {OV_SCRIPT_SAVE_MAX_TABLE_DEPTH, OV_SCRIPT_SAVE_MAX_TABLE_DEPTH + 1, 1000})
    {
        SCOPED_TRACE(iDepth);
        ClearLines();
        // The document is built node by node, so the depth reaches the restore as it stands,
        // without passing through the text form.
        auto pDocument = std::make_unique<OvXmlDocument>();
        OvAttribute& root = pDocument->GetRoot();
        root.SetName("Starwake_SaveGame");
        OvAttribute* pGlobals = root.AddAttribute("LuaData", MakeAttributeType(ATTR_TYPE_STRING), nullptr, -1)
                                    ->AddAttribute("Globals", MakeAttributeType(ATTR_TYPE_STRING), nullptr, -1);
        pGlobals->AddAttribute("Node", MakeAttributeType(ATTR_TYPE_STRING), nullptr, -1)->SetText("Deep");
        AddChain(pGlobals->AddAttribute("Globals", MakeAttributeType(ATTR_TYPE_STRING), nullptr, -1), iDepth);
        m_pDriver->LoadDocument(std::move(pDocument));
        DriverFrames(2);
        EXPECT_FALSE(m_pDriver->IsLoading());
        if (iDepth <= OV_SCRIPT_SAVE_MAX_TABLE_DEPTH)
        {
            EXPECT_TRUE(Lines().empty());
            // The outermost table is the environment itself, so its "next" key hides Lua's
            // function of that name. Had nothing been restored, the type would be "function".
            EXPECT_EQ(Eval(pNode, "type(next)"), "table");
        }
        else
        {
            EXPECT_THAT(Lines(), ElementsAre("LoadScriptGlobals: tables nested deeper than 120 levels.\n"));
        }
    }
}

TEST_F(ScriptGlobalsTest, DeeplyNestedScriptTableSavesTheLevelsTheXmlFormHolds)
{
    // Makes 201 tables in a row, "deep" and 200 below it, well beyond the levels a save holds.
    const char* pcScript = R"(
global deep
deep = {}
local t = deep
for i = 1, 200 do t.next = {} t = t.next end
)";
    OvDefLuaScriptNode* pDef = MakeDef("script_chain", "chain.lua", pcScript);
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Chain");
    DriverFrames(1);
    const std::string text = m_pDriver->WriteSave();
    // Leaving out the deeper levels does not count as a failed write.
    ASSERT_EQ(m_pDriver->m_iLastWriteResult, 1);
    m_pDriver->LoadSave(text);
    DriverFrames(2);
    // The writer stops at the depth the reader accepts, so a script's own deep table never sets
    // off the nesting error when its save is loaded.
    EXPECT_TRUE(Lines().empty());
    // The environment is level 1, so "deep" and 118 tables below it come back.
    EXPECT_EQ(Eval(pNode, "(function() local n, t = 0, deep while t do n = n + 1 t = t.next end return n end)()"),
              std::to_string(OV_SCRIPT_SAVE_MAX_TABLE_DEPTH - 1));
}
}  // namespace

// Here the save and load slots of the manager base class are called directly, without the driver.
TEST_F(ScriptGlobalsTest, TheManagersSaveSlotsCarryTheGlobalsOfASavedGame)
{
    TestRenderNode* pLamp = MakeNode<TestRenderNode>("Lamp", m_pRoot);
    m_App.AddNamedNode(pLamp);
    OvDefLuaScriptNode* pDef = MakeDef("script_adventure", "adventure.lua", kAdventure);
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Adventure", pLamp);
    DriverFrames(1);

    // The save's document gets the globals' group through the manager's save slot.
    OvManagerBase* pSlots = m_pManager;
    OvXmlDocument save;
    // The root has another name than in the saves above; the globals are looked for by the
    // "LuaData" child alone.
    save.GetRoot().SetName("OrvaneKilnProject");
    pSlots->SaveState(&save);
    ASSERT_NE(FindSavedEnvironment(save, "Adventure"), nullptr);
    // Changes the live values after the save was taken: count is now 7, while the document still
    // holds 3.
    ASSERT_TRUE(pNode->CallScriptFunction("Progress", 1));
    EXPECT_EQ(EnvNumber(pNode, "count"), 7);

    // The load slot restores them over the next frames; the restore waits for it.
    pSlots->SetRestoring(1);
    pSlots->LoadState(&save);
    EXPECT_EQ(pSlots->IsStateLoaded(), 0);
    // The bound of five rounds keeps a load that never completes from hanging the test; the check
    // after the loop tells whether it really finished.
    for (int i = 0; i < 5 && !pSlots->IsStateLoaded(); ++i)
    {
        // Takes the place of the driver's poll: the restore is tried first, then the frame runs
        // the scripts, so the first round comes before the main chunk has run again.
        OvLuaScriptGlobals::LoadScriptGlobals(m_pManager);
        m_App.RunFrame();
    }
    EXPECT_EQ(pSlots->IsStateLoaded(), 1);
    pSlots->SetRestoring(0);
    EXPECT_EQ(EnvNumber(pNode, "count"), 3);
    EXPECT_EQ(Eval(pNode, "title"), "start");
}
