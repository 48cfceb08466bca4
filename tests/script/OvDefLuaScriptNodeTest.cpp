// Script definitions and library nodes: file-name normalisation, compiling files
// and texts on the script state, the errors on the way, strict names against the
// opened globals, and `require` answered from library nodes.
#include "script/OvDefLuaScriptNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvScriptTestApp.h"
#include "core/OV_RTTI.h"
#include "script/OvDefLuaLibraryScriptNode.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvSgLuaScriptNode.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"

namespace
{
// The table pins rules that a quick look would miss. The cut is made at the first dot of the whole
// path, so "a.b.c" gives "a.lua" and the dot of a folder in "Act.1\door" gives "Act.lua". A name
// that holds ".lua" in either case, even in the middle as in "x.lua.bak", is left as it is, and an
// empty name gets no extension.
TEST(ScriptFilenameTest, NamesAreNormalisedToLua)
{
    const struct
    {
        const char* pcIn;
        const char* pcOut;
    } cases[] = {
        {"a.LUA", "a.LUA"},
        {"a", "a.lua"},
        {"a.b.c", "a.lua"},
        {"Scripts\\door.txt", "Scripts\\door.lua"},
        {"Scripts\\door", "Scripts\\door.lua"},
        {"Act.1\\door", "Act.lua"},
        {"x.lua.bak", "x.lua.bak"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(OvDefLuaScriptNode::NormaliseScriptFilename(c.pcIn).GetCString(), c.pcOut) << c.pcIn;
}

class LuaScriptDefinitionTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so the classes are ready when MakeDef hands a
    // T::s_Rtti to CreateNode.
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        m_pManager = OvLuaScriptManager::Get();
        ASSERT_NE(m_pManager, nullptr);
        ASSERT_EQ(m_pManager->Open(), 1);
        m_pState = m_pManager->GetState();
    }
    void TearDown() override
    {
        // A definition's m_iChunkRef is an index into the registry of the manager's state, so the
        // nodes are released while that state is still open.
        for (OvNodeBase* pNode : m_Nodes)
            OvNodeBase::Release(pNode);
        m_pManager->Close();
    }
    template <class T = OvDefLuaScriptNode>
    T* MakeDef(const char* pcName, const char* pcFile)
    {
        // The cast is unchecked and relies on CreateNode building the class named by the Rtti. The
        // reference belongs to m_Nodes, so a test must not release the node itself. The file need
        // not exist yet, because tests add it to m_App.m_Files before or after this call.
        T* pDef = static_cast<T*>(m_pManager->CreateNode(pcName, &T::s_Rtti));
        m_Nodes.push_back(pDef);
        pDef->SetScriptFilename(pcFile);
        return pDef;
    }
    // Runs the text on the main thread: "" and the results, or the error.
    std::string Run(const char* pcText, int iResults = 1)
    {
        // If loading fails, the call is skipped, so either failure leaves one error message on top
        // of the stack. On success the iResults values stay there for the test to read and pop.
        if (luaL_loadstring(m_pState, pcText) != 0 || lua_pcall(m_pState, 0, iResults, 0) != 0)
        {
            // The text is copied before the pop, since Lua may collect the string once it is off
            // the stack.
            std::string error = lua_tolstring(m_pState, -1, nullptr);
            lua_pop(m_pState, 1);
            return error;
        }
        return "";
    }

    OvScriptTestApp m_App;
    OvLuaScriptManager* m_pManager = nullptr;
    // Borrowed from the manager and usable only between Open in SetUp and Close in TearDown.
    lua_State* m_pState = nullptr;
    std::vector<OvNodeBase*> m_Nodes;
};

TEST_F(LuaScriptDefinitionTest, AttributeChangeNormalisesTheFileName)
{
    OvDefLuaScriptNode* pDef = MakeDef("script_door", "Scripts\\door.txt");
    pDef->OnAttributesChanged(0);
    EXPECT_STREQ(pDef->GetScriptFilename().GetCString(), "Scripts\\door.lua");
    // -2 is LUA_NOREF, meaning no chunk is held. Normalising the name compiles nothing, so the
    // state stays 0; a success makes it 1 and a failure 2.
    EXPECT_EQ(pDef->m_iChunkRef, -2);
    EXPECT_EQ(pDef->GetCompileState(), 0);
    EXPECT_EQ(pDef->m_uiPassUnhandledMessages, 0u);
}

TEST_F(LuaScriptDefinitionTest, MissingFileFailsAndIsNotTriedAgainUntilCompileText)
{
    OvDefLuaScriptNode* pDef = MakeDef("script_missing", "missing.lua");
    EXPECT_FALSE(m_pManager->EnsureDefinitionCompiled(pDef));
    EXPECT_EQ(pDef->GetCompileState(), 2);
    EXPECT_STREQ(pDef->GetErrorText().GetCString(), "couldn't open file.");

    // The file now exists and would compile, yet the definition stays at 2: a failed state is
    // final for EnsureDefinitionCompiled, and a successful CompileText is what clears it together
    // with the error text.
    m_App.m_Files["missing.lua"] = "return 1";
    EXPECT_FALSE(m_pManager->EnsureDefinitionCompiled(pDef));
    EXPECT_EQ(pDef->GetCompileState(), 2);

    EXPECT_EQ(pDef->CompileText("return 2"), 1);
    EXPECT_EQ(pDef->GetCompileState(), 1);
    EXPECT_TRUE(pDef->GetErrorText().IsEmpty());
    EXPECT_TRUE(m_pManager->EnsureDefinitionCompiled(pDef));
}

TEST_F(LuaScriptDefinitionTest, SyntaxErrorKeepsTheCompilerMessageWithFileAndLine)
{
    // A ':' in the first line must not move the position of the error.
    m_App.m_Files["bad.lua"] = "-- note: first line\nlocal x = = 1\n";
    OvDefLuaScriptNode* pDef = MakeDef("script_bad", "bad.lua");
    EXPECT_FALSE(m_pManager->EnsureDefinitionCompiled(pDef));
    EXPECT_EQ(pDef->GetCompileState(), 2);
    EXPECT_EQ(pDef->m_iChunkRef, -2);
    const std::string error = pDef->GetErrorText().GetCString();
    // rfind with position 0 returns 0 only if the error begins with this prefix.
    EXPECT_EQ(error.rfind("bad.lua:2:", 0), 0u) << error;

    // A text has no file, so its errors carry the node's name instead: "script_bad:1:".
    EXPECT_EQ(pDef->CompileText("local y = = 2"), 0);
    const std::string textError = pDef->GetErrorText().GetCString();
    EXPECT_EQ(textError.rfind("script_bad:1:", 0), 0u) << textError;
    EXPECT_EQ(pDef->GetCompileState(), 2);
}

TEST_F(LuaScriptDefinitionTest, WholeFileIsCompiledPastAZeroByte)
{
    // The length is given because the plain constructor would stop at the zero byte: 8 characters,
    // the zero and 12 more make 21. "return 1" alone would compile, so the failure shows that the
    // bytes after the zero reached the compiler.
    m_App.m_Files["zero.lua"] = std::string("return 1\0 and garbage", 21);
    OvDefLuaScriptNode* pDef = MakeDef("script_zero", "zero.lua");
    EXPECT_FALSE(m_pManager->EnsureDefinitionCompiled(pDef));
    EXPECT_EQ(pDef->GetCompileState(), 2);
}

TEST_F(LuaScriptDefinitionTest, SuccessKeepsAChunkAndLeavesTheStackAlone)
{
    m_App.m_Files["good.lua"] = "local t = {}\nreturn 40 + 2\n";
    OvDefLuaScriptNode* pDef = MakeDef("script_good", "good.lua");
    const int iTop = lua_gettop(m_pState);
    EXPECT_TRUE(m_pManager->EnsureDefinitionCompiled(pDef));
    EXPECT_EQ(lua_gettop(m_pState), iTop);
    EXPECT_EQ(pDef->GetCompileState(), 1);
    ASSERT_GE(pDef->m_iChunkRef, 1);
    // Fetches the kept chunk by its reference and runs it, which proves that the reference leads
    // to this file's function.
    lua_rawgeti(m_pState, LUA_REGISTRYINDEX, pDef->m_iChunkRef);
    ASSERT_EQ(lua_pcall(m_pState, 0, 1, 0), 0);
    EXPECT_EQ(lua_tointeger(m_pState, -1), 42);
    lua_pop(m_pState, 1);
}

TEST_F(LuaScriptDefinitionTest, CompilingResetsTheLuaInstances)
{
    OvDefLuaScriptNode* pDef = MakeDef("script_inst", "inst.lua");
    OvSgNode* pInstance = pDef->CreateInstance(0, "script_inst_1", nullptr, 0);
    ASSERT_NE(pInstance, nullptr);
    EXPECT_EQ(pInstance->GetRtti(), &OvSgLuaScriptNode::s_Rtti);
    // Cleared first, so that finding the flag set afterwards can only be due to CompileText.
    pInstance->m_uiBaseFlags &= ~Bnf_ResetPending;
    EXPECT_EQ(pDef->CompileText("return 1"), 1);
    EXPECT_NE(pInstance->m_uiBaseFlags & Bnf_ResetPending, 0u);
    OvNodeBase::Release(pInstance);
}

TEST_F(LuaScriptDefinitionTest, StrictNamesSeeTheOpenedGlobals)
{
    OvDefLuaScriptNode* pDef = MakeDef("script_strict", "strict.lua");
    EXPECT_EQ(pDef->CompileText("print(string.format('%d', 1))"), 1) << pDef->GetErrorText().GetCString();
    // Plain Lua would accept this assignment as a new global; here the unknown name already fails
    // the compile.
    EXPECT_EQ(pDef->CompileText("foo = 1"), 0);
    const std::string error = pDef->GetErrorText().GetCString();
    EXPECT_NE(error.find("unknown variable \"foo\""), std::string::npos) << error;
}

TEST_F(LuaScriptDefinitionTest, RequireLoadsALibraryNodeOnceAndCachesIt)
{
    m_App.m_Files["x.lua"] = "local m = {}\nm.v = 42\nreturn m\n";
    // The upper-case name is deliberate: require 'x' looks for "library_x" and must find this node
    // regardless of case.
    OvDefLuaLibraryScriptNode* pLibrary = MakeDef<OvDefLuaLibraryScriptNode>("LIBRARY_X", "x.lua");
    EXPECT_EQ(pLibrary->CreateInstance(0, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(pLibrary->GetCompileState(), 0);

    ASSERT_EQ(Run("return require('x').v"), "");
    EXPECT_EQ(lua_tointeger(m_pState, -1), 42);
    lua_pop(m_pState, 1);
    // The library was still at 0 after its creation, so require itself compiled it on demand.
    EXPECT_EQ(pLibrary->GetCompileState(), 1);

    // A second require comes from package.loaded: a changed chunk is not run.
    ASSERT_EQ(pLibrary->CompileText("return { v = 7 }"), 1);
    ASSERT_EQ(Run("return require('x').v"), "");
    EXPECT_EQ(lua_tointeger(m_pState, -1), 42);
    lua_pop(m_pState, 1);
}

TEST_F(LuaScriptDefinitionTest, LoaderGivesAFreshClosureEachTime)
{
    OvDefLuaLibraryScriptNode* pLibrary = MakeDef<OvDefLuaLibraryScriptNode>("library_fresh", "fresh.lua");
    ASSERT_EQ(pLibrary->CompileText("return 1"), 1);
    const int iTop = lua_gettop(m_pState);
    for (int i = 0; i < 2; ++i)
    {
        // Calls the loader directly, without require, so package.loaded cannot answer the second
        // round.
        lua_pushcfunction(m_pState, &OvLuaScriptManager::ScriptLibraryLoader);
        lua_pushstring(m_pState, "fresh");
        ASSERT_EQ(lua_pcall(m_pState, 1, 1, 0), 0);
        ASSERT_EQ(lua_type(m_pState, -1), LUA_TFUNCTION);
    }
    // The stack now holds the first closure at -3, the second at -2 and the kept chunk at -1. Raw
    // equality compares identity, so all three must be distinct function objects.
    lua_rawgeti(m_pState, LUA_REGISTRYINDEX, pLibrary->m_iChunkRef);
    EXPECT_FALSE(lua_rawequal(m_pState, -3, -2));
    EXPECT_FALSE(lua_rawequal(m_pState, -3, -1));
    EXPECT_FALSE(lua_rawequal(m_pState, -2, -1));
    lua_settop(m_pState, iTop);
}

TEST_F(LuaScriptDefinitionTest, RequireReportsWhyAModuleIsNotFound)
{
    // Made as an ordinary script definition: the name is found, but the class is wrong.
    MakeDef("library_plain", "plain.lua");
    m_App.m_Files["broken.lua"] = "return = 1";
    OvDefLuaLibraryScriptNode* pBroken = MakeDef<OvDefLuaLibraryScriptNode>("library_broken", "broken.lua");
    const struct
    {
        const char* pcScript;
        const char* pcMessage;
    } cases[] = {
        {"require 'plain'", "node \"library_plain\" is not a script library node."},
        {"require 'absent'", "could not find node \"library_absent\"."},
        {"require 'broken'", "node \"library_broken\" has invalid script."},
    };
    for (const auto& c : cases)
    {
        const std::string error = Run(c.pcScript, 0);
        EXPECT_NE(error.find("module"), std::string::npos) << error;
        EXPECT_NE(error.find(c.pcMessage), std::string::npos) << error;
    }
    // The failed library keeps its compiler message.
    EXPECT_EQ(pBroken->GetCompileState(), 2);
    EXPECT_EQ(std::string(pBroken->GetErrorText().GetCString()).rfind("broken.lua:1:", 0), 0u);
}

TEST_F(LuaScriptDefinitionTest, LongModuleNamesAreCutInTheNodeName)
{
    // "library_" has 8 characters, so this node's name has 99. The require below asks for 95
    // characters, which would make 103; cut to 99, the trailing "xyzw" is lost and the name
    // matches.
    const std::string module91(91, 'm');
    OvDefLuaLibraryScriptNode* pLibrary =
        MakeDef<OvDefLuaLibraryScriptNode>(("library_" + module91).c_str(), "long.lua");
    ASSERT_EQ(pLibrary->CompileText("return 'long'"), 1);
    ASSERT_EQ(Run(("return require('" + module91 + "xyzw')").c_str()), "");
    EXPECT_STREQ(lua_tolstring(m_pState, -1, nullptr), "long");
    lua_pop(m_pState, 1);
}
}  // namespace
