// The engine bindings' assembly: which classes get a table and what each holds,
// the managers' "g_" globals, and the transform's world position.
#include "script/OvLuaEngineBindings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OvScriptTestClasses.h"
#include "core/OV_RTTI.h"
#include "core/OvChunkHeaderBase.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvManagerBase.h"
#include "core/OvSgTransformNode.h"
#include "script/LuaBoundObject.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvLuaTestHelpers.h"
#include "script/OvSgLuaScriptNode.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"

namespace
{
// A manager of the application's list.
class TestListManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
};
// The parent record ties the class to the manager base. The class has no method table of its own,
// so a script call such as GetName on it is answered from an ancestor's table.
OV_RTTI TestListManager::s_Rtti(OV_CLASS_KIND_NODE, "TestListManager", &OvManagerBase::s_Rtti, OvMakeClassId("QTLM"),
                                0, 192, nullptr, nullptr);

// Walks the linked list of class records. A record without a name is passed over before the
// comparison, since a std::string must not be built from null. Null is a valid answer here: it
// shows that this program has no such class.
const OV_RTTI* FindRecord(const char* pcName)
{
    for (const OV_RTTI* p = OV_RTTI::GetFirstClass(); p; p = OV_RTTI::GetNextClass(p))
        if (p->GetName() && std::string(p->GetName()) == pcName)
            return p;
    return nullptr;
}

class LuaEngineBindingsTest : public ScriptSceneFixture
{
protected:
    // The entries of the table behind the registry reference, without "__index"
    // (-1: no table).
    int CountTable(int iRef)
    {
        // -1 keeps a missing table apart from an empty one, which counts 0, as the chunk header's
        // does.
        if (iRef == OV_SCRIPT_NO_REF)
            return -1;
        lua_rawgeti(m_pState, LUA_REGISTRYINDEX, iRef);
        const int iCount = OvTestCountMethods(m_pState, -1);
        lua_pop(m_pState, 1);
        return iCount;
    }
    // Runs the text as a chunk whose result stays on the stack, so no global is needed. A failed
    // load skips the call, and either failure leaves its message on top; lua_settop then restores
    // the height on both paths.
    std::string Eval(const char* pcExpression)
    {
        const std::string text = std::string("return tostring(") + pcExpression + ")";
        const int iTop = lua_gettop(m_pState);
        std::string result;
        if (luaL_loadstring(m_pState, text.c_str()) != 0 || lua_pcall(m_pState, 0, 1, 0) != 0)
            result = std::string("error: ") + lua_tolstring(m_pState, -1, nullptr);
        else
            result = lua_tolstring(m_pState, -1, nullptr);
        lua_settop(m_pState, iTop);
        return result;
    }
    // Takes a reference on behalf of the fixture and enters the manager in m_Nodes. A null name
    // leaves the manager unnamed, which is how the "g_NoName" case is made.
    TestListManager* Hold(TestListManager* pManager, const char* pcName)
    {
        pManager->AddRef();
        if (pcName)
            pManager->SetName(pcName);
        m_Nodes.push_back(pManager);
        return pManager;
    }
    // The node a global stands for, or null.
    OvNodeBase* GlobalNode(const std::string& name)
    {
        // A missing global reads as nil, which is not a node, so it gives null just as a value of
        // another kind does.
        lua_getglobal(m_pState, name.c_str());
        OvNodeBase* pNode = nullptr;
        if (!LuaGetBoundNode(m_pState, -1, &pNode))
            pNode = nullptr;
        lua_pop(m_pState, 1);
        return pNode;
    }
};
}  // namespace

TEST_F(LuaEngineBindingsTest, TheClassTablesAreBuiltInTheirOrderWithTheirOwnAndInheritedMethods)
{
    const std::vector<std::string> expectedOrder = {
        "OvChunkHeaderBase", "OvNodeBase", "OvSgNode", "OvSgTransformNode", "OvSgLuaScriptNode", "OvSgActorNode",
        "Starwake_SgVorkanActorNode", "OvSgPropNode", "OvSgPropSharkNode", "OvSgPropVisEyeNode", "OvSgTimelineNode",
        "OvSgCameraNode", "OvDefAnimStreamNode", "OvSgInteractableNode", "OvAdventureGame_MiniGameManager",
        "OvAdventureGame_DecisionManager", "OvAdventureGame_OverlayManager", "OvAdventureGame_CollectablesManager",
        "OvAdventureGame_MenuManager"};
    // The order matters as well as the names, so the two lists are compared as sequences. The test
    // stops here if they differ.
    ASSERT_EQ(std::vector<std::string>(g_apcLuaBoundClasses, g_apcLuaBoundClasses + g_uiLuaBoundClassCount),
              expectedOrder);

    // What this program holds of them (the prop and timeline classes are the
    // tests' stand-ins); a class this program lacks has no record and no table.
    struct Case
    {
        const char* pcClass;
        int iEntries;   // -1: no table
    };
    // Each sum adds a class's own methods to those it inherits: the transform node has 28 + 9 + 1
    // = 38 entries. The prop row leaves out the transform's 1, while the timeline row includes it.
    const Case cases[] = {
        {"OvChunkHeaderBase", 0},
        {"OvNodeBase", 28},
        {"OvSgNode", 28 + 9},
        {"OvSgTransformNode", 28 + 9 + 1},
        {"OvSgPropNode", 28 + 9 + 18},
        {"OvSgTimelineNode", 28 + 9 + 1 + 2},
        {"OvSgRenderNode", 28 + 9},   // no table of its own: the scene node's
    };
    for (const Case& c : cases)
    {
        const OV_RTTI* pRecord = FindRecord(c.pcClass);
        // The record is needed for the lookup on the next line, so a missing one ends the test.
        ASSERT_NE(pRecord, nullptr) << c.pcClass;
        EXPECT_EQ(CountTable(m_pManager->GetClassMethodTableRef(pRecord)), c.iEntries) << c.pcClass;
    }
    EXPECT_EQ(FindRecord("OvAdventureGame_DecisionManager"), nullptr);
    EXPECT_EQ(CountTable(m_pManager->GetClassMethodTableRef(&OvChunkHeaderBase::s_Rtti)), 0);
    EXPECT_NE(m_pManager->GetClassMethodTableRef(&OvChunkHeaderBase::s_Rtti),
              m_pManager->GetClassMethodTableRef(&OvNodeBase::s_Rtti))
        << "the chunk header has a table of its own";
}

TEST_F(LuaEngineBindingsTest, EveryManagerOfTheListAtOpeningGetsItsGlobal)
{
    auto* pNamed = Hold(new TestListManager, "OvAdventureGameManager");
    auto* pUnnamed = Hold(new TestListManager, nullptr);
    auto* pLate = Hold(new TestListManager, "LateManager");
    // The globals are made while the manager opens, so it is closed first and the list is built as
    // named, unnamed, script manager.
    m_pManager->Close();
    m_App.m_pFirstManager = pNamed;
    pNamed->m_pNextManager = pUnnamed;
    pUnnamed->m_pNextManager = m_pManager;
    m_pManager->m_pNextManager = nullptr;
    ASSERT_EQ(m_pManager->Open(), 1);
    m_pState = m_pManager->GetState();
    // Joins the list after opening, so its name must stay unknown to the scripts.
    m_pManager->m_pNextManager = pLate;

    EXPECT_EQ(GlobalNode("g_OvAdventureGameManager"), pNamed);
    EXPECT_EQ(GlobalNode("g_NoName"), pUnnamed);
    EXPECT_EQ(GlobalNode(std::string("g_") + m_pManager->GetNameOrDefault()), m_pManager);
    EXPECT_EQ(Eval("g_OvAdventureGameManager:GetName()"), "OvAdventureGameManager");
    // rawget reads the globals table without metamethods, so the answer is nil whatever the table
    // does about unknown names.
    EXPECT_EQ(Eval("rawget(_G, 'g_LateManager')"), "nil") << "a manager joining later gets none";

    // Strict names know the globals made at opening.
    OvString error;
    int iChunk = OV_SCRIPT_NO_REF;
    const char* pcKnown = "local m = g_OvAdventureGameManager";
    EXPECT_TRUE(m_pManager->CompileScriptText(pcKnown, std::strlen(pcKnown), "=known", error, &iChunk))
        << error.GetCString();
    // A successful compile hands back a registry reference to the chunk, which the caller must
    // release.
    luaL_unref(m_pState, LUA_REGISTRYINDEX, iChunk);
    const char* pcLate = "local m = g_LateManager";
    EXPECT_FALSE(m_pManager->CompileScriptText(pcLate, std::strlen(pcLate), "=late", error, &iChunk));

    // Takes the test's managers out of the list again, so that the application does not reach them
    // once the fixture lets them go.
    m_pManager->m_pNextManager = nullptr;
    m_App.m_pFirstManager = m_pManager;
}

TEST_F(LuaEngineBindingsTest, GetWorldPositionReadsThisFramesWorldTranslation)
{
    OvSgTransformNode* pNode = MakeNode<OvSgTransformNode>("marker", nullptr);
    // The low bit of the frame index picks the buffer in use. The other buffer gets 9, 9, 9, so
    // reading the wrong one would show at once.
    const uint32_t b = FrameBufferIndex.load() & 1u;
    pNode->GetWorldMatrix(b).SetTranslation(OvVector3(1.5f, -2.0f, 7.25f));
    pNode->GetWorldMatrix(b ^ 1u).SetTranslation(OvVector3(9.0f, 9.0f, 9.0f));
    LuaPushNode(m_pState, pNode);
    lua_setglobal(m_pState, "marker");
    // The inner function fetches the vector once and joins its three parts into one text. The
    // numbers are exact in binary, so they print without rounding.
    EXPECT_EQ(Eval("(function() local v = marker:GetWorldPosition() return v[1] .. ' ' .. v[2] .. ' ' .. v[3] end)()"),
              "1.5 -2 7.25");
    EXPECT_EQ(Eval("getmetatable(marker:GetWorldPosition()) ~= nil"), "true") << "a script vector";
    // Drops the script's value so that the global no longer refers to the node.
    lua_pushnil(m_pState);
    lua_setglobal(m_pState, "marker");
}
