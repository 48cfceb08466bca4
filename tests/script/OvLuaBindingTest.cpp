// Binding classes and engine objects in scripts: the nine binding classes and
// their tables, pushing and recognising nodes and mini-game objects, the
// per-class method tables, and the wrappers' argument protocol.
#include "script/LuaBoundObject.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvScriptTestClasses.h"
#include "script/OvDefLuaScriptNode.h"
#include "script/OvLuaBindingClass.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvLuaWrapper.h"
#include "script/OvSgLuaScriptNode.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"

namespace
{
// Checks how binding classes, mini-game objects and engine nodes look from a script. The helpers
// put values into globals, run one chunk of text and turn its outcome into a string, so most
// checks compare a result or an exact error message. Where text cannot show what matters, such as
// table identity or metatables, a test works on the stack of m_pState directly and pops what it
// pushed. The helpers and the tests share that one state, and a test that reopens the manager must
// fetch it again before using them.
class LuaBindingTest : public ScriptSceneFixture
{
protected:
    // Sets a global to the node's value (the global then exists for strict names).
    void SetGlobalNode(const char* pcName, OvNodeBase* pNode)
    {
        // The globals table is pushed as an ordinary value, so it sits at -2 once the node lies
        // above it. lua_setfield consumes the node, and the last pop removes the table.
        lua_pushvalue(m_pState, LUA_GLOBALSINDEX);
        LuaPushNode(m_pState, pNode);
        lua_setfield(m_pState, -2, pcName);
        lua_pop(m_pState, 1);
    }
    void SetGlobalNumber(const char* pcName, double d)
    {
        lua_pushnumber(m_pState, d);
        lua_setglobal(m_pState, pcName);
    }
    // The error of the text without the script position in front.
    std::string Error(const char* pcText)
    {
        const std::string error = Run(pcText);
        const size_t uiAt = error.find("]:1: ");
        return uiAt == std::string::npos ? "(no position) " + error : error.substr(uiAt + 5);
    }
    // Runs "return <expression>" and gives the result as text (or the error).
    std::string Eval(const char* pcExpression)
    {
        // tostring lets nil, booleans and numbers come back as comparable text, so a nil result
        // reads "nil".
        const std::string text = std::string("g_result = tostring(") + pcExpression + ")";
        lua_pushnil(m_pState);
        lua_setglobal(m_pState, "g_result");
        // False is stored because storing nil would remove the key from the globals table.
        lua_pushboolean(m_pState, 0);
        lua_setglobal(m_pState, "g_result");   // exists, so strict names accept it
        const std::string error = Run(text.c_str());
        // The "error: " prefix keeps a failed run from being taken for a result.
        if (!error.empty())
            return "error: " + error;
        lua_getglobal(m_pState, "g_result");
        // The text is copied into a std::string before the pop, since Lua guarantees the pointer
        // only while the value is on the stack. tostring gave a string, so the pointer is not
        // null.
        std::string result = lua_tolstring(m_pState, -1, nullptr);
        lua_pop(m_pState, 1);
        return result;
    }
};

TEST_F(LuaBindingTest, NineClassesAreNumberedInOrderWithTheirIdentities)
{
    OvLuaBindingClass* apClasses[] = {&g_OrvaneObjectBindingClass, &g_MiniGameBaseBindingClass,
                                      &g_MiniBeaconBindingClass,   &g_MiniNanoBindingClass,
                                      &g_MiniCircuitBindingClass,  &g_MiniAssembleBindingClass,
                                      &g_MiniHackBindingClass,     &g_MiniPanelBindingClass,
                                      &g_MiniLightsBindingClass};
    const char* apcNames[] = {"Orvane object",         "OvAdventureGame_MiniGameBase", "Starwake_MiniBeacon",
                              "Starwake_MiniNano",     "Starwake_MiniCircuit",         "Starwake_MiniAssemble",
                              "Starwake_MiniHack",     "Starwake_MiniPanel",           "Starwake_MiniLights"};
    // The list runs from the last initialised record to the first.
    OvLuaBindingClass* pListed = OvLuaBindingClass::GetFirst();
    // The walk meets the lights class first, at i = 8, and the Orvane object class last, at i = 0.
    for (int i = 8; i >= 0; --i, pListed = pListed->m_pNext)
        EXPECT_EQ(pListed, apClasses[i]);
    for (int i = 0; i < 9; ++i)
    {
        OvLuaBindingClass* pClass = apClasses[i];
        // Class indices start at 1, so the array position is one less than m_iIndex.
        EXPECT_EQ(pClass->m_iIndex, i + 1);
        EXPECT_STREQ(pClass->m_pcName, apcNames[i]);
        // The first two classes are roots; the seven from i = 2 on derive from the mini-game base.
        // The same split gives the key counts further down: 2 for a derived class, 1 for a root.
        EXPECT_EQ(pClass->m_pParent, i >= 2 ? &g_MiniGameBaseBindingClass : nullptr);
        // The identity table holds its own table and each ancestor's, as keys and values.
        pClass->PushIdentityTable(m_pState);
        int iKeys = 0;
        // A nil key starts lua_next. The loop pops the value and leaves the key for the next call;
        // at the end lua_next pushes nothing, so the identity table is on top again.
        lua_pushnil(m_pState);
        while (lua_next(m_pState, -2))
        {
            EXPECT_TRUE(lua_rawequal(m_pState, -1, -2));
            ++iKeys;
            lua_pop(m_pState, 1);
        }
        EXPECT_EQ(iKeys, i >= 2 ? 2 : 1) << apcNames[i];
        // Pushes the identity table a second time to serve as the key looked up in itself. The raw
        // read replaces that key with the value found.
        pClass->PushIdentityTable(m_pState);
        lua_rawget(m_pState, -2);
        EXPECT_FALSE(lua_isnil(m_pState, -1));
        lua_pop(m_pState, 1);
        // The method table is its own "__index".
        pClass->PushMethodTable(m_pState);
        lua_getfield(m_pState, -1, "__index");
        EXPECT_TRUE(lua_rawequal(m_pState, -1, -2));
        // Removes the "__index" value, the method table and the identity table left from the start
        // of the pass, so the stack does not grow from class to class.
        lua_pop(m_pState, 3);
    }
}

// The number returned shows whose entry a call reached: 1 stands for the base's registration, 2
// for the beacon's.
int ReturnOne(lua_State* pState)
{
    lua_pushinteger(pState, 1);
    return 1;
}
int ReturnTwo(lua_State* pState)
{
    lua_pushinteger(pState, 2);
    return 1;
}
// Runs with the class's method table on top of the stack. After a function is pushed the table is
// at -2, and lua_setfield pops the function, so the table is on top again for the next entry.
void RegisterBaseMethods(lua_State* pState)
{
    lua_pushcfunction(pState, &ReturnOne);
    lua_setfield(pState, -2, "Shared");
    lua_pushcfunction(pState, &ReturnOne);
    lua_setfield(pState, -2, "BaseOnly");
}
// Registers "Shared" under the same name as the base does, to show that the derived class's entry
// wins, and leaves "BaseOnly" to be inherited.
void RegisterBeaconMethods(lua_State* pState)
{
    lua_pushcfunction(pState, &ReturnTwo);
    lua_setfield(pState, -2, "Shared");
    OvLuaRegisterMethod(pState, "Lit", &TestMiniBeacon::Lit);
}

TEST_F(LuaBindingTest, MethodTablesHoldTheAncestorsMethodsAndTheClassOverridesThem)
{
    // Opening the manager builds the method tables, so the registration hooks must be set between
    // Close and Open. Hooks set on an open manager would not show in its tables.
    m_pManager->Close();
    g_MiniGameBaseBindingClass.m_pfnRegisterMethods = &RegisterBaseMethods;
    g_MiniBeaconBindingClass.m_pfnRegisterMethods = &RegisterBeaconMethods;
    ASSERT_EQ(m_pManager->Open(), 1);
    // The fixture's pointer belongs to the state that was closed, so it is read again before any
    // helper runs.
    m_pState = m_pManager->GetState();
    // The binding classes are global records that outlive this test, so the hooks are taken out
    // once the tables are built.
    g_MiniGameBaseBindingClass.m_pfnRegisterMethods = nullptr;
    g_MiniBeaconBindingClass.m_pfnRegisterMethods = nullptr;

    // The result joins two calls: "2" from the beacon's own Shared and "1" from the inherited
    // BaseOnly.
    EXPECT_EQ(Eval("TestGetBeacon():Shared() .. TestGetBeacon():BaseOnly()"), "21");
    EXPECT_EQ(Eval("TestGetMiniBase():Shared()"), "1");
    EXPECT_EQ(Eval("TestGetMiniBase().Nothing"), "nil");
    // A mini-game method checks its object with the binding-class test.
    EXPECT_EQ(Eval("TestGetBeacon():Lit()"), "23");
    // Taking the function out and calling it without ':' lets the script pass any value as the
    // object, which the messages number -1.
    EXPECT_EQ(Error("local f = TestGetBeacon().Lit f({})"), "arg -1 is not a Starwake_MiniBeacon [not userdata]");
    // The test goes one way: a beacon passes as its base, but a base object lacks the beacon's
    // identity and is refused.
    EXPECT_EQ(Error("local f = TestGetBeacon().Lit f(TestGetMiniBase())"),
              "arg -1 is not a Starwake_MiniBeacon [wrong env]");
    // The method has no parameters of its own, yet one argument is expected, because the object
    // counts as one.
    EXPECT_EQ(Error("local f = TestGetBeacon().Lit f()"), "wrong number of args for function -- expecting 1 ([thkttf0f]");
}

TEST_F(LuaBindingTest, PushingANullNodeGivesNil)
{
    const int iTop = lua_gettop(m_pState);
    LuaPushNode(m_pState, nullptr);
    EXPECT_EQ(lua_gettop(m_pState), iTop + 1);
    EXPECT_TRUE(lua_isnil(m_pState, -1));
    // The out pointer may be null when just the yes or no answer is wanted.
    EXPECT_FALSE(LuaGetBoundNode(m_pState, -1, nullptr));
    lua_pop(m_pState, 1);
}

TEST_F(LuaBindingTest, EachPushIsANewValueEqualByEqualityAndHoldsAReference)
{
    TestPropNode* pProp = MakeNode<TestPropNode>("prop", m_pRoot);
    const int32_t iCount = pProp->GetRefCount();
    SetGlobalNode("a", pProp);
    SetGlobalNode("b", pProp);
    // Two pushes of one node take two references, one for each script value.
    EXPECT_EQ(pProp->GetRefCount(), iCount + 2);
    // rawequal skips "__eq", so it sees two separate values where == sees one node.
    EXPECT_EQ(Eval("rawequal(a, b)"), "false");
    EXPECT_EQ(Eval("a == b"), "true");
    // Dropping the globals is not enough by itself: the references come back when the collector
    // finalises the values, so the collection must run before the count is read.
    EXPECT_EQ(Run("a = nil b = nil"), "");
    m_pManager->CollectGarbage();
    EXPECT_EQ(pProp->GetRefCount(), iCount);

    // A field of a node value cannot be assigned.
    SetGlobalNode("a", pProp);
    EXPECT_NE(Run("a.x = 1"), "");
}

TEST_F(LuaBindingTest, ScriptInstanceValuesTakeNoReferenceAndCarryTheOwnMetatable)
{
    OvDefLuaScriptNode* pDef = MakeDef("script_value", "value.lua", "");
    OvSgLuaScriptNode* pNode = MakeInstance(pDef, "Valued");
    const int32_t iCount = pNode->GetRefCount();
    SetGlobalNode("a", pNode);
    SetGlobalNode("b", pNode);
    EXPECT_EQ(pNode->GetRefCount(), iCount);
    lua_getglobal(m_pState, "a");
    ASSERT_TRUE(lua_getmetatable(m_pState, -1));
    // Fetches the instance's own metatable by its registry reference, to compare it by identity
    // with the one found on the value.
    lua_rawgeti(m_pState, LUA_REGISTRYINDEX, pNode->GetOwnMetatableRef());
    EXPECT_TRUE(lua_rawequal(m_pState, -1, -2));
    lua_pop(m_pState, 3);
    // No "__eq" on the own metatable; the class's "IsEqual" still finds the node.
    EXPECT_EQ(Eval("a == b"), "false");
    EXPECT_EQ(Eval("a:IsEqual(b)"), "true");
    EXPECT_EQ(Eval("a.script == b.script"), "true");
}

TEST_F(LuaBindingTest, ClassWithoutATableUsesItsNearestAncestorsTable)
{
    TestVineNode* pVine = MakeNode<TestVineNode>("vine", m_pRoot);
    TestPlainNode* pPlain = MakeNode<TestPlainNode>("plain", m_pRoot);
    SetGlobalNode("vine", pVine);
    SetGlobalNode("plain", pPlain);
    // Equal references mean that the derived class shares its ancestor's table and has no copy of
    // it.
    EXPECT_EQ(m_pManager->GetClassMethodTableRef(&TestVineNode::s_Rtti),
              m_pManager->GetClassMethodTableRef(&TestPropNode::s_Rtti));
    EXPECT_EQ(Run("vine:SetValue(7)"), "");
    EXPECT_EQ(pVine->m_iValue, 7);
    // A virtual member dispatches to the object's override.
    EXPECT_EQ(Eval("vine:Kind()"), "2");
    // Reading a method that the class lacks gives nil and raises no error; calling it would be the
    // error.
    EXPECT_EQ(Eval("plain.SetValue"), "nil");
}

TEST_F(LuaBindingTest, MiniGameObjectsAndNodesAreNeverTakenForEachOther)
{
    TestPropNode* pProp = MakeNode<TestPropNode>("prop", m_pRoot);
    SetGlobalNode("prop", pProp);
    EXPECT_EQ(Eval("TestTakeMiniBase(TestGetBeacon())"), "true");
    EXPECT_EQ(Eval("TestTakeBeacon(TestGetBeacon())"), "true");
    EXPECT_EQ(Error("TestTakeBeacon(TestGetMiniBase())"), "arg 1 is not a Starwake_MiniBeacon [wrong env]");
    // A node is a userdata but not a mini-game object, hence "wrong env"; the plain table on the
    // next line already fails as "not userdata".
    EXPECT_EQ(Error("TestTakeMiniBase(prop)"), "arg 1 is not a OvAdventureGame_MiniGameBase [wrong env]");
    EXPECT_EQ(Error("TestTakeMiniBase({})"), "arg 1 is not a OvAdventureGame_MiniGameBase [not userdata]");
    EXPECT_EQ(Error("TestTakeProp(TestGetBeacon())"), "arg 1 is not a Orvane object");
    EXPECT_EQ(Eval("TestNullMiniGame()"), "nil");

    lua_pushvalue(m_pState, LUA_GLOBALSINDEX);
    LuaPushBoundObject(m_pState, &g_MiniBeaconBindingClass, &g_TestMiniBeacon);
    EXPECT_FALSE(LuaGetBoundNode(m_pState, -1, nullptr));
    void* pObject = nullptr;
    // The beacon's identity includes its base, so the test against the base succeeds and hands
    // back the address that was pushed.
    EXPECT_EQ(LuaTestBoundObject(m_pState, -1, &g_MiniGameBaseBindingClass, &pObject), OvLuaBinding_Ok);
    EXPECT_EQ(pObject, &g_TestMiniBeacon);
    // Lua counts a light userdata as a userdata, but it carries no environment of its own. The
    // expected answer is therefore WrongEnv, not the one for other types.
    lua_pushlightuserdata(m_pState, pProp);
    EXPECT_FALSE(LuaGetBoundNode(m_pState, -1, nullptr));
    EXPECT_EQ(LuaTestBoundObject(m_pState, -1, &g_MiniGameBaseBindingClass, nullptr), OvLuaBinding_WrongEnv);
    lua_pop(m_pState, 3);
}

TEST_F(LuaBindingTest, SignatureCodesAndTheExactCountMessage)
{
    // After "thk" the code holds a letter each for member, const and void, then the parameter
    // count and a letter for the state. A const member with one parameter and a result gives
    // "thkttf1f".
    const struct
    {
        bool bMember, bConst, bVoid;
        int iParams;
        bool bState;
        const char* pcCode;
    } cases[] = {
        {false, false, true, 1, false, "thkfft1f"},
        {true, false, false, 0, false, "thktff0f"},
        {false, false, true, 2, true, "thkfft2t"},
        {true, true, false, 1, false, "thkttf1f"},
    };
    for (const auto& c : cases)
    {
        char acCode[16];
        OvLuaSignatureCode(acCode, sizeof(acCode), c.bMember, c.bConst, c.bVoid, c.iParams, c.bState);
        EXPECT_STREQ(acCode, c.pcCode);
    }

    TestPropNode* pProp = MakeNode<TestPropNode>("prop", m_pRoot);
    SetGlobalNode("prop", pProp);
    EXPECT_EQ(Error("TestEchoInt()"), "wrong number of args for function -- expecting 1 ([thkfff1f]");
    EXPECT_EQ(Error("TestEchoInt(1, 2)"), "wrong number of args for function -- expecting 1 ([thkfff1f]");
    EXPECT_EQ(Error("TestThree(1, true)"), "wrong number of args for function -- expecting 3 ([thkfft3f]");
    // The code counts the lua_State parameter, 2 here, but the script does not supply it, so the
    // message asks for 1. TestTopCount shows the same with 1 and 0.
    EXPECT_EQ(Error("TestWaitSeconds()"), "wrong number of args for function -- expecting 1 ([thkfft2t]");
    EXPECT_EQ(Error("TestTopCount(1)"), "wrong number of args for function -- expecting 0 ([thkfff1t]");
    EXPECT_EQ(Eval("TestTopCount()"), "0");
    // A method called with '.' misses its object: the count fails first.
    EXPECT_EQ(Error("prop.SetValue(5)"), "wrong number of args for function -- expecting 2 ([thktft1f]");
    // For a method it is the other way round: the code counts 0 parameters, and the object raises
    // the expected number to 1.
    EXPECT_EQ(Error("prop.GetValue()"), "wrong number of args for function -- expecting 1 ([thkttf0f]");
}

TEST_F(LuaBindingTest, ParameterKindsConvertAndRefuse)
{
    const struct
    {
        const char* pcExpression;
        const char* pcResult;
    } cases[] = {
        {"TestEchoInt('42')", "42"},                    // numeric strings pass as numbers
        {"TestEchoUnsigned(-1)", "-1"},                 // 0xFFFFFFFF, pushed back as a 32-bit integer
        {"TestEchoUnsigned(7)", "7"},
        {"TestEchoFloat(0.1) == 0.1", "false"},         // rounded to a 32-bit float
        {"TestEchoFloat(0.5)", "0.5"},
        {"TestEchoString(12)", "12"},                   // numbers pass as strings
        {"TestEchoEngineString(3.5)", "3.5"},
        {"TestEchoBool(false)", "false"},
        {"TestZero() and 'true value'", "true value"},  // an int result of 0 is true
        {"TestNullString()", "nil"},
        {"TestStackIndex(1, {})", "2"},
        {"#TestEchoVector({1, 2, 3, x = 1})", "3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.pcExpression), c.pcResult) << c.pcExpression;

    // The messages give the Lua type found and the type wanted. Length is what decides for
    // vectors: {1, 2} and {1, 2, 3, 4} are refused, while {1, 2, 3, x = 1} passed above because
    // its length is 3.
    const struct
    {
        const char* pcText;
        const char* pcError;
    } errors[] = {
        {"TestEchoBool(nil)", "arg 1 is nil but it should be bool"},
        {"TestEchoBool(1)", "arg 1 is number but it should be bool"},
        {"TestEchoInt('x')", "arg 1 is string but it should be number [int]"},
        {"TestEchoUnsigned({})", "arg 1 is table but it should be number [unsigned int]"},
        {"TestEchoFloat(true)", "arg 1 is boolean but it should be number [float]"},
        {"TestEchoString({})", "arg 1 is table but it should be string"},
        {"TestEchoEngineString(nil)", "arg 1 is nil but it should be string"},
        {"TestEchoVector({1, 2})", "arg 1 is table but it should be table of length 3"},
        {"TestEchoVector({1, 2, 3, 4})", "arg 1 is table but it should be table of length 3"},
        {"TestEchoVector(3)", "arg 1 is number but it should be table of length 3"},
        {"TestEchoNode(nil)", "arg 1 is not a Orvane object"},
        {"TestEchoNode({})", "arg 1 is not a Orvane object"},
        // The highest bad argument is reported first.
        {"TestThree('x', nil, 'y')", "arg 3 is string but it should be number [float]"},
        {"TestThree('x', nil, 1)", "arg 2 is nil but it should be bool"},
    };
    for (const auto& e : errors)
        EXPECT_EQ(Error(e.pcText), e.pcError) << e.pcText;
}

TEST_F(LuaBindingTest, VectorsAndNodesAsParametersAndResults)
{
    // Puts a known table in the slot for the vector metatable, so that the result's metatable can
    // be compared with it below.
    int* piSlot = m_pManager->GetVectorMetatableRefSlot();
    lua_newtable(m_pState);
    OvLuaScriptManager::StoreRegistryRef(m_pState, piSlot);

    // The wrapper checks the table's length but not the kind of its elements: 'a' is no number and
    // arrives as 0.
    EXPECT_EQ(Run("local v = TestEchoVector({1.5, 'a', -3})\n"
                  "assert(v[1] == 1.5 and v[2] == 0 and v[3] == -3 and #v == 3)"),
              "");
    EXPECT_EQ(g_TestLog.m_Vector.x, 1.5f);
    EXPECT_EQ(g_TestLog.m_Vector.y, 0.0f);
    EXPECT_EQ(g_TestLog.m_Vector.w, 0.0f);
    // Called through the C API, since the test needs the returned table itself on the stack to
    // look at its metatable.
    lua_getglobal(m_pState, "TestEchoVector");
    lua_createtable(m_pState, 3, 0);
    for (int i = 1; i <= 3; ++i)
    {
        lua_pushinteger(m_pState, i);
        lua_rawseti(m_pState, -2, i);
    }
    ASSERT_EQ(lua_pcall(m_pState, 1, 1, 0), 0);
    ASSERT_TRUE(lua_getmetatable(m_pState, -1));
    lua_rawgeti(m_pState, LUA_REGISTRYINDEX, *piSlot);
    EXPECT_TRUE(lua_rawequal(m_pState, -1, -2));
    lua_pop(m_pState, 3);

    TestPropNode* pProp = MakeNode<TestPropNode>("prop", m_pRoot);
    TestPlainNode* pPlain = MakeNode<TestPlainNode>("plain", m_pRoot);
    pProp->m_iValue = 9;
    SetGlobalNode("prop", pProp);
    SetGlobalNode("plain", pPlain);
    EXPECT_EQ(Eval("TestTakeProp(prop)"), "9");
    // A node of the wrong class gets the same message as a value that is no node at all.
    EXPECT_EQ(Error("TestTakeProp(plain)"), "arg 1 is not a Orvane object");
    EXPECT_EQ(Eval("TestEchoNode(plain) == plain"), "true");
    // A bad object is reported before any argument.
    EXPECT_EQ(Error("local f = prop.SetValue f(plain, 'x')"), "arg -1 is not a Orvane object");
    EXPECT_EQ(Error("local f = prop.SetValue f(prop, 'x')"), "arg 1 is string but it should be number [int]");

    // A counted result: only the script value keeps the reference.
    g_pTestCountedProp = pProp;
    // This count already includes the reference held by the script's global "prop". Replacing that
    // value swaps one reference for another, so the count must stay the same; a reference left
    // over from the counted result would show as one more.
    const int32_t iCount = pProp->GetRefCount();
    EXPECT_EQ(Run("prop = TestCountedProp()"), "");
    m_pManager->CollectGarbage();   // the replaced value gives its reference back
    EXPECT_EQ(pProp->GetRefCount(), iCount);
    EXPECT_EQ(Run("prop = nil"), "");
    m_pManager->CollectGarbage();
    // One less than at the start, because the script's own reference was part of the starting
    // count.
    EXPECT_EQ(pProp->GetRefCount(), iCount - 1);
    g_pTestCountedProp = nullptr;
}

TEST_F(LuaBindingTest, TypeErrorNamesTheObjectAndResultForms)
{
    const struct
    {
        int iArg;
        const char* pcMessage;
    } cases[] = {
        {-1, "`this' pointer is table but it should be Thing"},
        {-2, "result is table but it should be Thing"},
        {4, "arg 4 is table but it should be Thing"},
    };
    for (const auto& c : cases)
    {
        lua_pushinteger(m_pState, c.iArg);
        // The argument number travels as the closure's upvalue, because a lambda used as a C
        // function cannot capture it.
        lua_pushcclosure(
            m_pState,
            [](lua_State* pState) -> int {
                lua_newtable(pState);
                // Raises a Lua error and does not come back, so the lambda needs no return
                // statement.
                LuaRaiseBindingTypeError(pState, -1, int(lua_tointeger(pState, lua_upvalueindex(1))), "Thing");
            },
            1);
        ASSERT_NE(lua_pcall(m_pState, 0, 0, 0), 0);
        EXPECT_STREQ(lua_tolstring(m_pState, -1, nullptr), c.pcMessage);
        lua_pop(m_pState, 1);
    }
    NewClassMethodTable(m_pState);
    lua_getfield(m_pState, -1, "__index");
    EXPECT_TRUE(lua_rawequal(m_pState, -1, -2));
    // The raw read looks at the table's own entries; an ordinary read could fall back on
    // "__index". The table is at -3, under the "__index" value and this key.
    lua_pushstring(m_pState, "__newindex");
    lua_rawget(m_pState, -3);
    EXPECT_TRUE(lua_isnil(m_pState, -1));
    lua_pop(m_pState, 3);
}
}  // namespace
