/*
 * Supplies the scene and the script-callable functions that the Lua script tests run against. A
 * static registrar hands RegisterTestBindings to the binding system, which gives scripts echo,
 * wait and object functions plus a method table for the test prop class; several of these note
 * what reached C++ in g_TestLog. The fixture opens the shared script manager, builds a root node,
 * and makes definitions whose source text comes from the test application's in-memory files. Its
 * helpers then run frames or Lua text and read back message lines and script environments. SetUp
 * must come first, and TearDown lets go of nodes and Lua objects before it closes the manager.
 */
#include "OvScriptTestClasses.h"

#include "core/OV_RTTI.h"
#include "core/OvSgManager.h"
#include "runtime/OvClockManager.h"
#include "script/LuaBoundObject.h"
#include "script/OvDefLuaScriptNode.h"
#include "script/OvLuaBindingRegistrar.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvSgLuaScriptNode.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"

// Registered as "OvSgRenderNode", unlike the other test classes, whose registered names equal
// their C++ names.
OV_RTTI TestRenderNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgRenderNode", &OvSgNode::s_Rtti, OvMakeClassId("ORRN"), 0, 240,
                               &OvSgManager::s_pInstance, &OvNewObject<TestRenderNode>);
OV_RTTI TestPropNode::s_Rtti(OV_CLASS_KIND_NODE, "TestPropNode", &OvSgNode::s_Rtti, OvMakeClassId("OTPN"), 0, 240,
                             &OvSgManager::s_pInstance, &OvNewObject<TestPropNode>);
// Derives from the test prop class but is given no method table of its own below.
OV_RTTI TestVineNode::s_Rtti(OV_CLASS_KIND_NODE, "TestVineNode", &TestPropNode::s_Rtti, OvMakeClassId("OTVN"), 0, 240,
                             &OvSgManager::s_pInstance, &OvNewObject<TestVineNode>);
OV_RTTI TestPlainNode::s_Rtti(OV_CLASS_KIND_NODE, "TestPlainNode", &OvSgNode::s_Rtti, OvMakeClassId("OTXN"), 0, 240,
                              &OvSgManager::s_pInstance, &OvNewObject<TestPlainNode>);

TestBindingLog g_TestLog;
TestMiniBase g_TestMiniBase;
TestMiniBeacon g_TestMiniBeacon;
// A test must point this at a live prop before a script calls TestCountedProp, which uses it
// unchecked.
TestPropNode* g_pTestCountedProp = nullptr;

namespace
{
void TestRecord(const char* pcText)
{
    g_TestLog.m_Records.push_back(pcText);
}

// Waits one resume.
void TestWaitOne(lua_State* pState)
{
    // Noted on every entry, so one complete wait leaves two statuses: one from the first call,
    // which yields, and one from the call made again on resume, which returns to the script.
    g_TestLog.m_WaitStatuses.push_back(lua_status(pState));
    if (lua_isfirstcall(pState))
        lua_yield2(pState);
}

// Waits a time, keeping the elapsed seconds on the stack above its argument.
void TestWaitSeconds(lua_State* pState, float fSeconds)
{
    // Taken before the kept number is popped, so on a resumed call the count includes it.
    g_TestLog.m_WaitTops.push_back(lua_gettop(pState));
    double dElapsed = 0.0;
    if (!lua_isfirstcall(pState))
    {
        // The time so far was left on top by the previous yield. For a wait of 1 second at 0.5
        // seconds a frame, the first call keeps 0, the second keeps 0.5, and the third reaches 1.0
        // and returns. Popping the old value first stops the stack from growing by one number per
        // frame.
        dElapsed = lua_tonumber(pState, -1);
        lua_pop(pState, 1);
        dElapsed += OvGetApplication() ? OvGetApplication()->GetFrameTime() : 0.0f;
        if (dElapsed >= double(fSeconds))
            return;
    }
    // The first call gets here whatever the time asked for, so even a wait of 0 seconds yields
    // once.
    lua_pushnumber(pState, dElapsed);
    lua_yield2(pState);
}

bool TestCall(OvSgLuaScriptNode* pNode, const char* pcName)
{
    return pNode->CallScriptFunction(pcName, 1);
}

void TestReset(OvSgLuaScriptNode* pNode)
{
    pNode->Reset(nullptr);
}

bool TestTakeScriptNode(OvSgLuaScriptNode* pNode)
{
    return pNode != nullptr;
}

int32_t TestEchoInt(int32_t i)
{
    return i;
}
uint32_t TestEchoUnsigned(uint32_t u)
{
    return u;
}
float TestEchoFloat(float f)
{
    return f;
}
bool TestEchoBool(bool b)
{
    return b;
}
const char* TestEchoString(const char* pc)
{
    // Hands back the very pointer it was given, so the argument's text must stay alive until the
    // result has been read.
    return pc;
}
OvString TestEchoEngineString(const OvString& s)
{
    // Keeps what C++ received, so a test can tell a fault in converting the argument from one in
    // converting the result.
    g_TestLog.m_EngineString = s.GetCString();
    return s;
}
OvVector3 TestEchoVector(const OvVector3& v)
{
    g_TestLog.m_Vector = v;
    return v;
}
OvSgNode* TestEchoNode(OvSgNode* pNode)
{
    return pNode;
}
// Does nothing with its values; a call exercises just the conversion of three differently typed
// arguments.
void TestThree(int32_t, bool, float) {}
int32_t TestZero()
{
    return 0;
}
const char* TestNullString()
{
    return nullptr;
}
int32_t TestTakeProp(TestPropNode* pProp)
{
    return pProp->GetValue();
}
OvLuaCountedRef<TestPropNode> TestCountedProp()
{
    // Takes an extra reference for the returned OvLuaCountedRef to carry, so the reference held by
    // the test is not the one given away.
    g_pTestCountedProp->AddRef();
    return {g_pTestCountedProp};
}
int32_t TestTopCount(lua_State* pState)
{
    return lua_gettop(pState);
}
int32_t TestStackIndex(int32_t, OvLuaStackIndex index)
{
    // Returns the stack position that the binding filled in for its second parameter, making it
    // visible to the script.
    return index.m_iIndex;
}
TestMiniBeacon* TestGetBeacon()
{
    return &g_TestMiniBeacon;
}
TestMiniBase* TestGetMiniBase()
{
    return &g_TestMiniBase;
}
TestMiniBase* TestNullMiniGame()
{
    return nullptr;
}
bool TestTakeMiniBase(TestMiniBase* p)
{
    // Accepts either object. The beacon's address is converted to its base type before the
    // comparison, so the test also holds if the base part does not start at the object's own
    // address.
    return p == &g_TestMiniBase || p == &g_TestMiniBeacon;
}
bool TestTakeBeacon(TestMiniBeacon* p)
{
    return p == &g_TestMiniBeacon;
}

// "__eq" and "__gc" for the test prop class, which has no real method table.
int StandInNodeEq(lua_State* pState)
{
    OvNodeBase* pA = nullptr;
    OvNodeBase* pB = nullptr;
    const bool bA = LuaGetBoundNode(pState, 1, &pA);
    const bool bB = LuaGetBoundNode(pState, 2, &pB);
    // Both values must be bound nodes: without bA and bB, two values that are not nodes could
    // compare equal through their null pointers.
    lua_pushboolean(pState, bA && bB && pA == pB);
    return 1;
}
int StandInNodeGc(lua_State* pState)
{
    // Gives back the node reference held by the Lua value when that value is collected; the 0
    // below tells Lua there are no results.
    LuaReleaseBoundNode(pState, 1);
    return 0;
}

void RegisterTestBindings(lua_State* pState, int*)
{
    // The registrations below need their target table on top of the stack. Here it is the globals
    // table, which makes the functions callable by plain name; the pop after the last one restores
    // the stack.
    lua_pushvalue(pState, LUA_GLOBALSINDEX);
    OvLuaRegisterFunction(pState, "TestRecord", &TestRecord);
    OvLuaRegisterFunction(pState, "TestWaitOne", &TestWaitOne);
    OvLuaRegisterFunction(pState, "TestWaitSeconds", &TestWaitSeconds);
    OvLuaRegisterFunction(pState, "TestCall", &TestCall);
    OvLuaRegisterFunction(pState, "TestReset", &TestReset);
    OvLuaRegisterFunction(pState, "TestTakeScriptNode", &TestTakeScriptNode);
    OvLuaRegisterFunction(pState, "TestEchoInt", &TestEchoInt);
    OvLuaRegisterFunction(pState, "TestEchoUnsigned", &TestEchoUnsigned);
    OvLuaRegisterFunction(pState, "TestEchoFloat", &TestEchoFloat);
    OvLuaRegisterFunction(pState, "TestEchoBool", &TestEchoBool);
    OvLuaRegisterFunction(pState, "TestEchoString", &TestEchoString);
    OvLuaRegisterFunction(pState, "TestEchoEngineString", &TestEchoEngineString);
    OvLuaRegisterFunction(pState, "TestEchoVector", &TestEchoVector);
    OvLuaRegisterFunction(pState, "TestEchoNode", &TestEchoNode);
    OvLuaRegisterFunction(pState, "TestThree", &TestThree);
    OvLuaRegisterFunction(pState, "TestZero", &TestZero);
    OvLuaRegisterFunction(pState, "TestNullString", &TestNullString);
    OvLuaRegisterFunction(pState, "TestTakeProp", &TestTakeProp);
    OvLuaRegisterFunction(pState, "TestCountedProp", &TestCountedProp);
    OvLuaRegisterFunction(pState, "TestStackIndex", &TestStackIndex);
    OvLuaRegisterFunction(pState, "TestTopCount", &TestTopCount);
    OvLuaRegisterFunction(pState, "TestGetBeacon", &TestGetBeacon);
    OvLuaRegisterFunction(pState, "TestGetMiniBase", &TestGetMiniBase);
    OvLuaRegisterFunction(pState, "TestNullMiniGame", &TestNullMiniGame);
    OvLuaRegisterFunction(pState, "TestTakeMiniBase", &TestTakeMiniBase);
    OvLuaRegisterFunction(pState, "TestTakeBeacon", &TestTakeBeacon);
    lua_pop(pState, 1);

    OvLuaScriptManager* pManager = OvLuaScriptManager::Get();
    // From here the target is the new method table. After each push the function is at -1 and the
    // table at -2, hence the index given to lua_setfield.
    NewClassMethodTable(pState);
    lua_pushcfunction(pState, &StandInNodeEq);
    lua_setfield(pState, -2, "__eq");
    lua_pushcfunction(pState, &StandInNodeGc);
    lua_setfield(pState, -2, "__gc");
    OvLuaRegisterMethod(pState, "SetValue", &TestPropNode::SetValue);
    OvLuaRegisterMethod(pState, "GetValue", &TestPropNode::GetValue);
    OvLuaRegisterMethod(pState, "Kind", &TestPropNode::Kind);
    // Done last, once the table holds its metamethods and methods, and attaches it to the prop's
    // class record.
    pManager->SetClassMethodTable(pState, &TestPropNode::s_Rtti);
}
// Constructed during static initialisation, before any test runs, so the bindings are announced
// before the fixture first opens the manager.
const OvLuaBindingRegistrar g_TestBindings(OV_LUA_BINDINGS_GAME, "script tests", &RegisterTestBindings);
}  // namespace

void ScriptSceneFixture::SetUpTestSuite()
{
    OvTestBuildAndNumberClasses();
}

void ScriptSceneFixture::SetUp()
{
    m_pManager = OvLuaScriptManager::Get();
    ASSERT_NE(m_pManager, nullptr);
    // The manager and the clock are shared between tests, so a suspension, pause or frame step
    // left by an earlier one is undone here.
    m_pManager->SuspendScripts(0);
    ASSERT_EQ(m_pManager->Open(), 1);
    m_pManager->CreateRuntimeData();
    // Fetched only after Open has succeeded; the pointer is good for this test and must not be
    // used after TearDown closes the manager.
    m_pState = m_pManager->GetState();
    m_App.m_pFirstManager = m_pManager;
    m_pClock = OvClockManager::Get();
    ASSERT_NE(m_pClock, nullptr);
    m_pClock->m_bPaused = 0;
    m_pClock->m_iStepFrames = 0;
    ClearLines();
    g_TestLog = TestBindingLog();
    m_pRoot = MakeNode<OvSgNode>("root", nullptr);
    m_App.m_SceneRoots.push_back(m_pRoot);
}

void ScriptSceneFixture::TearDown()
{
    // The root is null if an assertion stopped SetUp early, and TearDown still runs then.
    if (m_pRoot)
        m_pRoot->RemoveFromTree(1, 0);
    // Released in reverse order of making, so instances go before the definitions they were made
    // from.
    for (auto it = m_Nodes.rbegin(); it != m_Nodes.rend(); ++it)
        OvNodeBase::Release(*it);
    m_Nodes.clear();
    // Two rounds, because finalizers run by the first collection release nodes, and flushing those
    // can free further Lua values that only a second collection picks up.
    for (int i = 0; i < 2; ++i)
    {
        m_pManager->CollectGarbage();
        m_App.FlushDeferred();
    }
    // Cleared by hand, without a release, so the shared manager does not carry the pointer into
    // the next test.
    m_pManager->m_pPendingSaveDocument = nullptr;
    m_pManager->Close();
    m_App.FlushDeferred();
    m_App.m_pFirstManager = nullptr;
    ClearLines();
}

OvDefLuaScriptNode* ScriptSceneFixture::MakeDef(const char* pcName, const char* pcFile, const char* pcText)
{
    OvDefLuaScriptNode* pDef =
        static_cast<OvDefLuaScriptNode*>(m_pManager->CreateNode(pcName, &OvDefLuaScriptNode::s_Rtti));
    // The list owns the reference and TearDown releases it; callers must not release the returned
    // definition.
    m_Nodes.push_back(pDef);
    pDef->SetScriptFilename(pcFile);
    // Makes the text available under the exact name the definition will ask for. Using the same
    // file name again replaces the earlier text for both definitions.
    m_App.m_Files[pcFile] = pcText;
    return pDef;
}

OvSgLuaScriptNode* ScriptSceneFixture::MakeInstance(OvDefLuaScriptNode* pDef, const char* pcName, OvSgNode* pParent)
{
    // Without a parent the instance goes under the fixture's root, which puts it in the scene that
    // Frames updates. As with MakeDef, the fixture keeps the reference.
    OvSgNode* pInstance = pDef->CreateInstance(0, pcName, pParent ? pParent : m_pRoot, 0);
    m_Nodes.push_back(pInstance);
    return static_cast<OvSgLuaScriptNode*>(pInstance);
}

void ScriptSceneFixture::Frames(int iCount)
{
    for (int i = 0; i < iCount; ++i)
        m_App.RunFrame();
}

std::vector<std::string> ScriptSceneFixture::Lines() const
{
    std::vector<std::string> lines;
    for (int i = 0; i < OV_SCRIPT_MESSAGE_LINES; ++i)
    {
        // Empty slots are skipped, so positions in the result are not slot numbers: slots "a", "",
        // "b" give two lines, "a" and "b".
        if (!m_pManager->GetMessageLine(i).IsEmpty())
            lines.push_back(m_pManager->GetMessageLine(i).GetCString());
    }
    return lines;
}

void ScriptSceneFixture::ClearLines()
{
    for (auto& line : m_pManager->m_aLines)
        line.m_Text = "";
}

// Runs a chunk and returns an empty string on success, otherwise the error text.
std::string ScriptSceneFixture::Run(const char* pcText)
{
    const int iTop = lua_gettop(m_pState);
    std::string error;
    // The chunk is called only if it compiled. Either failure leaves one error value on top of the
    // stack, so a single branch reads both.
    if (luaL_loadstring(m_pState, pcText) != 0 || lua_pcall(m_pState, 0, 0, 0) != 0)
    {
        const char* pc = lua_tolstring(m_pState, -1, nullptr);
        // Copied before the stack is cut back, since Lua may free the string once nothing refers
        // to it. An error value such as a table has no text and gets the fixed wording.
        error = pc ? pc : "(non-string error)";
    }
    lua_settop(m_pState, iTop);
    return error;
}

int ScriptSceneFixture::EnvType(OvSgLuaScriptNode* pNode, const char* pcKey)
{
    // LUA_TNONE means the node has no environment at all, which differs from LUA_TNIL for an
    // environment without that key.
    if (pNode->GetEnvironmentRef() == OV_SCRIPT_NO_REF)
        return LUA_TNONE;
    lua_rawgeti(m_pState, LUA_REGISTRYINDEX, pNode->GetEnvironmentRef());
    lua_pushstring(m_pState, pcKey);
    // A raw read bypasses metatables, so a name reachable only through an __index fallback counts
    // as nil here.
    lua_rawget(m_pState, -2);
    const int iType = lua_type(m_pState, -1);
    // Removes the value and the environment table, leaving the stack as it was found.
    lua_pop(m_pState, 2);
    return iType;
}

std::string ScriptSceneFixture::EnvText(OvSgLuaScriptNode* pNode, const char* pcKey)
{
    if (pNode->GetEnvironmentRef() == OV_SCRIPT_NO_REF)
        return "(no environment)";
    lua_rawgeti(m_pState, LUA_REGISTRYINDEX, pNode->GetEnvironmentRef());
    lua_pushstring(m_pState, pcKey);
    lua_rawget(m_pState, -2);
    // lua_isstring also accepts numbers, so a variable holding 5 reads as "5"; the conversion
    // changes the copy on the stack, not the script's variable.
    const char* pc = lua_isstring(m_pState, -1) ? lua_tolstring(m_pState, -1, nullptr) : nullptr;
    std::string text = pc ? pc : "(not a string)";
    lua_pop(m_pState, 2);
    return text;
}

OvNodeBase* ScriptSceneFixture::EnvNode(OvSgLuaScriptNode* pNode, const char* pcKey)
{
    if (pNode->GetEnvironmentRef() == OV_SCRIPT_NO_REF)
        return nullptr;
    lua_rawgeti(m_pState, LUA_REGISTRYINDEX, pNode->GetEnvironmentRef());
    // Unlike the raw reads in EnvType and EnvText, this lookup follows metatables, so it can also
    // find a node the environment reaches through __index.
    lua_getfield(m_pState, -1, pcKey);
    OvNodeBase* pFound = nullptr;
    LuaGetBoundNode(m_pState, -1, &pFound);
    lua_pop(m_pState, 2);
    return pFound;
}
