// Node and prop methods: the seven class tables and their signatures, the
// relative class and tag searches, the flag methods, the wait on a trigger,
// identity and collection of node values, the attribute setters, and the
// prop, shark, vis-eye, timeline and interactable methods against fakes.
#include "script/OvLuaNodeMethods.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvScriptPropFakes.h"
#include "OvScriptTestClasses.h"
#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvRGBA.h"
#include "core/OvSgManager.h"
#include "core/OvVector2.h"
#include "core/OvVector4.h"
#include "core/OvfRGBA.h"
#include "runtime/OvDefFileNode.h"
#include "script/LuaBoundObject.h"
#include "script/OvDefLuaScriptNode.h"
#include "script/OvLuaEngineBindings.h"
#include "script/OvLuaTestHelpers.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvSgLuaScriptNode.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A node with one attribute of every kind the setters know, and some they refuse.
class AttrTestNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(AttrTestNode)

public:
    // The node pointer setter leaves a counted reference in this field, so the node has to give it
    // back when it is destroyed.
    ~AttrTestNode() override { OvNodeBase::Release(m_pNodeField); }
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override
    {
        // Nothing is declared without a root, or when GetRtti does not give exactly this class's
        // record. A class derived from this one with its own record would therefore skip the whole
        // list.
        if (!pRoot || GetRtti() != &s_Rtti)
            return;
        const OvAttributeDeclarer decl{pRoot};
        decl.Add("F", ATTR_TYPE_F32, &m_fF);
        decl.Add("S", ATTR_TYPE_S32, &m_iS);
        decl.Add("U", ATTR_TYPE_U32, &m_uiU);
        // The last argument is the bit's index: 3 selects mask 0x8 of m_uiFlags. The field starts
        // at 0x1, so a setter that overwrote the whole word instead of one bit would be noticed.
        decl.Add("Bit", ATTR_KIND_FLAG_BIT, &m_uiFlags, 3);
        decl.Add("V2", ATTR_TYPE_VECTOR2, &m_V2);
        decl.Add("V3", ATTR_TYPE_VECTOR3, &m_V3);
        decl.Add("V4", ATTR_TYPE_VECTOR4, &m_V4);
        decl.Add("FC", ATTR_TYPE_FRGBA, &m_FC);
        decl.Add("BC", ATTR_TYPE_RGBA, &m_uiBC);
        // Str and File have the same member type and differ only in their attribute type, so the
        // pair shows that a setter decides by the declared type and not by the storage behind it.
        decl.Add("Str", ATTR_TYPE_STRING, &m_Str);
        decl.Add("File", ATTR_TYPE_FILE_NAME, &m_File);
        decl.Add("NodeField", ATTR_TYPE_NODE_POINTER, &m_pNodeField);
        // This field is an ordinary float except for its flag. SetAttr accepts F and has to refuse
        // this one, so the flag alone makes the difference.
        decl.Add("ReadOnly", ATTR_TYPE_F32 | ATTR_READ_ONLY, &m_fReadOnly);
        // The address is that of a static member, which lies outside the instance. The setter has
        // to leave it alone, and a stray write would stay visible to later tests because the value
        // is shared by all instances.
        decl.Add("Absolute", ATTR_TYPE_F32 | ATTR_ABSOLUTE, &s_fAbsolute);
    }

    float m_fF = 0.0f;
    int32_t m_iS = 0;
    uint32_t m_uiU = 0;
    // Bit 0 is set from the start and belongs to no declared attribute, so it must survive each
    // change of "Bit".
    uint32_t m_uiFlags = 0x1;
    float m_V2[2] = {0, 0};
    OvVector3 m_V3;
    float m_V4[4] = {0, 0, 0, 0};
    OvfRGBA m_FC;
    uint32_t m_uiBC = 0;
    OvString m_Str;
    OvString m_File;
    OvNodeBase* m_pNodeField = nullptr;
    float m_fReadOnly = 0.0f;
    static float s_fAbsolute;
};
float AttrTestNode::s_fAbsolute = 0.0f;
// The record names OvSgNode's record as the parent and hands over the function that creates an
// instance. The setter tests rely on inherited attributes such as LocalTimeScale being found on
// this class too.
OV_RTTI AttrTestNode::s_Rtti(OV_CLASS_KIND_NODE, "AttrTestNode", &OvSgNode::s_Rtti, OvMakeClassId("OQAT"), 0, 240,
                             &OvSgManager::s_pInstance, &OvNewObject<AttrTestNode>);

namespace
{
// A node whose trigger leaves Enabled clear (no class record of its own).
class ReluctantNode : public OvSgNode
{
public:
    int Trigger(OvMessage* pMessage) override
    {
        ++m_iTriggers;
        // The base method is not called, so the other flag bits stay as they were. With Enabled
        // clear straight after the trigger, TriggerAndWait has nothing to wait for.
        m_uiBaseFlags &= ~Bnf_Enabled;
        return 1;
    }
    // Counts the call instead of computing a matrix, which lets a test see that SyncDataFromDef
    // asked for exactly one update.
    void UpdateWorldMatrix() override { ++m_iWorldUpdates; }
    int m_iTriggers = 0;
    int m_iWorldUpdates = 0;
};

// Shared base of the tests here. It connects the engine services to fakes that live in the
// fixture, and its helpers carry nodes into Lua globals and bring results back as text, node
// pointers or method counts.
class LuaNodeMethodsTest : public ScriptSceneFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the lines below already use m_pState.
        ScriptSceneFixture::SetUp();
        // Other test bindings of this executable declare stand-in tables; the
        // engine's tables are declared again over them.
        RegisterClassTables(m_pState);
        // The services are global and keep plain pointers to members of this fixture. They are
        // valid just as long as the fixture lives, which is why TearDown resets them.
        OvGetScriptPropServices().m_pProjects = &m_Projects;
        OvGetScriptPropServices().m_pLights = &m_Lights;
        // The call log is global and shared by the tests. Without clearing it, the exact
        // comparisons with ElementsAre would also see calls from an earlier test.
        g_PropCalls.clear();
    }
    void TearDown() override
    {
        // Drops the pointers to m_Projects and m_Lights before the fixture dies, so a later test
        // cannot reach destroyed fakes.
        OvGetScriptPropServices() = OvScriptPropServices();
        // Trees built outside the scene root keep themselves alive by their links.
        for (OvNodeBase* pNode : m_Nodes)
        {
            // The list also takes nodes that are not scene graph nodes, such as file definitions.
            // The cast gives null for those and they are passed over.
            OvSgNode* pSg = dynamic_cast<OvSgNode*>(pNode);
            // Only the top of a detached tree is taken apart: a node with a parent is reached
            // through its top, a node without children has no links to undo, and the scene root is
            // left alone. This has to happen before the base tear-down deals with the nodes.
            if (pSg && pSg != m_pRoot && !pSg->GetParent() && pSg->GetFirstChild())
                pSg->RemoveFromTree(1, 0);
        }
        ScriptSceneFixture::TearDown();
    }

    void SetGlobalNode(const char* pcName, OvNodeBase* pNode)
    {
        // The globals table is pushed first, so it sits at index -2 once the node value is on top.
        // lua_setfield pops the value and lua_pop the table, which leaves the stack as it was.
        // Each call pushes a new Lua value, even for a node that already has one.
        lua_pushvalue(m_pState, LUA_GLOBALSINDEX);
        LuaPushNode(m_pState, pNode);
        lua_setfield(m_pState, -2, pcName);
        lua_pop(m_pState, 1);
    }
    // tostring of the expression, or "error: " and the message.
    std::string Eval(const char* pcExpression)
    {
        // Gives g_result a known value before the chunk assigns to it, so a result from an earlier
        // call cannot be mistaken for this one.
        lua_pushboolean(m_pState, 0);
        lua_setglobal(m_pState, "g_result");
        const std::string text = std::string("g_result = tostring(") + pcExpression + ")";
        // Run returns an empty text when the chunk succeeds and the error message otherwise. The
        // callers use the same convention when they compare with an empty string.
        const std::string error = Run(text.c_str());
        if (!error.empty())
            return "error: " + error;
        lua_getglobal(m_pState, "g_result");
        // The text is copied before the pop, since Lua guarantees the pointer only while the value
        // is still on the stack.
        std::string result = lua_tolstring(m_pState, -1, nullptr);
        lua_pop(m_pState, 1);
        return result;
    }
    // The node the expression gives, or null.
    OvNodeBase* EvalNode(const char* pcExpression)
    {
        // The chunk returns the value directly instead of going through a global, so no variable
        // is left behind that would keep the node referenced after the call.
        const std::string text = std::string("return ") + pcExpression;
        OvNodeBase* pNode = nullptr;
        // Loading and calling each leave exactly one value, either the result or the error
        // message, so the single pop below fits every path. A failure is reported to the test and
        // gives null. The pointer returned is not counted for the caller.
        if (luaL_loadstring(m_pState, text.c_str()) == 0 && lua_pcall(m_pState, 0, 1, 0) == 0)
            LuaGetBoundNode(m_pState, -1, &pNode);
        else
            ADD_FAILURE() << lua_tolstring(m_pState, -1, nullptr);
        lua_pop(m_pState, 1);
        return pNode;
    }
    // The number of methods in the metatable of the node's values ("__index" not counted).
    int CountMethods(OvNodeBase* pNode)
    {
        // Two values are on the stack once the metatable has been fetched, hence the pop of two at
        // the end. Without a metatable lua_getmetatable pushes nothing, so that path pops one and
        // returns -1, which no real count can equal.
        LuaPushNode(m_pState, pNode);
        if (!lua_getmetatable(m_pState, -1))
        {
            lua_pop(m_pState, 1);
            return -1;
        }
        const int iCount = OvTestCountMethods(m_pState, -1);
        lua_pop(m_pState, 2);
        return iCount;
    }

    FakeProjects m_Projects;
    FakeLights m_Lights;
};

// --- Tables and signatures -------------------------------------------------------------

TEST_F(LuaNodeMethodsTest, EachClassTableHoldsItsMethodsAndThoseOfItsAncestors)
{
    struct Case
    {
        OvNodeBase* pNode;
        int iMethods;
    };
    OvDefFileNode* pFile = new OvDefFileNode;
    // The test takes its own reference before any Lua value exists, so the count cannot fall to
    // zero when the script's values are collected.
    pFile->AddRef();
    m_Nodes.push_back(pFile);
    // Each addend is the size of one class table on the way up to the base. A shark has 28 + 9 +
    // 18 + 6 = 61 methods, a timeline 28 + 9 + 1 + 2 = 40. Adding a method to a table changes each
    // row that contains its addend: one more prop method alters the prop, shark and eye rows.
    const Case aCases[] = {
        {pFile, 28},
        {MakeNode<OvSgNode>("sg", nullptr), 28 + 9},
        {MakeNode<FakeEntityNode>("transform", nullptr), 28 + 9 + 1},
        {MakeNode<FakePropNode>("prop", nullptr), 28 + 9 + 18},
        {MakeNode<FakeSharkNode>("shark", nullptr), 28 + 9 + 18 + 6},
        {MakeNode<FakeVisEyeNode>("eye", nullptr), 28 + 9 + 18 + 2},
        {MakeNode<FakeTimelineNode>("timeline", nullptr), 28 + 9 + 1 + 2},
        {MakeNode<FakeInteractableNode>("interactable", nullptr), 28 + 9 + 2},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(CountMethods(c.pNode), c.iMethods) << c.pNode->GetClassRtti()->GetName();
}

TEST_F(LuaNodeMethodsTest, EveryMethodReportsItsArgumentCountAndSignatureCode)
{
    struct Case
    {
        const char* pcObject;
        const char* pcMethod;
        // This count includes the object itself: SetAttr takes the object, a name and a number, so
        // 3. The digit in the code can differ from it; Face expects 4 arguments while its code
        // carries 3.
        int iExpected;
        const char* pcCode;
    };
    SetGlobalNode("node", MakeNode<OvSgNode>("node", nullptr));
    // The shark stands in for the prop table as well. The rows from GetTransform to AttachToCamera
    // are prop methods reached by inheritance, and the rows from SetSpline on are its own.
    SetGlobalNode("shark", MakeNode<FakeSharkNode>("shark", nullptr));
    SetGlobalNode("eye", MakeNode<FakeVisEyeNode>("eye", nullptr));
    SetGlobalNode("timeline", MakeNode<FakeTimelineNode>("timeline", nullptr));
    SetGlobalNode("interactable", MakeNode<FakeInteractableNode>("interactable", nullptr));
    const Case aCases[] = {
        {"node", "__gc", 1, "thkfft1f"},
        {"node", "__eq", 2, "thkfff2f"},
        {"node", "IsEqual", 2, "thkfff2f"},
        {"node", "GetName", 1, "thkttf0f"},
        {"node", "GetTag", 1, "thkttf0f"},
        {"node", "TriggerAndWait", 1, "thkfft2t"},
        {"node", "Trigger", 1, "thkfft1f"},
        {"node", "StopTrigger", 1, "thkfft1f"},
        {"node", "Hide", 1, "thktft0f"},
        {"node", "Sleep", 1, "thkfft1f"},
        {"node", "Show", 1, "thktft0f"},
        {"node", "Wake", 1, "thktft0f"},
        {"node", "IsShown", 1, "thkttf0f"},
        {"node", "IsAwake", 1, "thkttf0f"},
        {"node", "IsEnabled", 1, "thkttf0f"},
        {"node", "SyncDataFromDef", 1, "thkfft1f"},
        {"node", "SetAttr", 3, "thkfft3f"},
        {"node", "SetAttrVector", 3, "thkfft3f"},
        {"node", "SetAttrNodePointer", 3, "thkfft3f"},
        {"node", "SetAttrF2", 4, "thkfft4f"},
        {"node", "SetAttrF3", 5, "thkfft5f"},
        {"node", "SetAttrF4", 6, "thkfft6f"},
        {"node", "SetAttrString", 3, "thkfft3f"},
        {"node", "DisableNode", 1, "thkfft1f"},
        {"node", "EnableNode", 1, "thktft0f"},
        {"node", "ResetProjectBlindData", 1, "thkfft1f"},
        {"node", "EnablePlsVolumes", 1, "thkfft1f"},
        {"node", "DisablePlsVolumes", 1, "thkfft1f"},
        {"node", "FindActor", 1, "thkfff1f"},
        {"node", "FindProp", 1, "thkfff1f"},
        {"node", "FindInventoryItem", 1, "thkfff1f"},
        {"node", "FindCollectableItem", 1, "thkfff1f"},
        {"node", "FindTransform", 1, "thkfff1f"},
        {"node", "FindNodeByTag", 2, "thkfff2f"},
        {"node", "GetAncestorEntity", 1, "thkfff1f"},
        {"node", "SetNodeParent", 2, "thkfft2f"},
        {"node", "FindChildNodeByPartialName", 2, "thkfff2f"},
        {"shark", "GetTransform", 1, "thktff0f"},
        {"shark", "Teleport", 2, "thktft1f"},
        {"shark", "TeleportToOrigin", 1, "thktft0f"},
        {"shark", "SetCallback", 3, "thktft2f"},
        {"shark", "Face", 4, "thktft3f"},
        {"shark", "Move", 4, "thktft3f"},
        {"shark", "MoveToOrigin", 3, "thktft2f"},
        {"shark", "MoveOnPivot", 5, "thktft4f"},
        {"shark", "MoveToOriginOnPivot", 4, "thktft3f"},
        {"shark", "PlayAnim", 4, "thktft3f"},
        {"shark", "WaterBob", 2, "thktft1f"},
        {"shark", "WaterBobSide", 2, "thktft1f"},
        {"shark", "Bounce", 5, "thktft4f"},
        {"shark", "Spin1", 5, "thktft4f"},
        {"shark", "Spin2", 5, "thktft4f"},
        {"shark", "Fade", 4, "thktft3f"},
        {"shark", "DetachFromCamera", 1, "thktft0f"},
        {"shark", "AttachToCamera", 1, "thktft0f"},
        {"shark", "SetSpline", 2, "thktft1f"},
        {"shark", "Charge", 2, "thktft1f"},
        {"shark", "Reverse", 1, "thktft0f"},
        {"shark", "Swim", 1, "thktft0f"},
        {"shark", "SetChargeCallback", 3, "thktft2f"},
        {"shark", "TeleportToStartAttackLocation", 1, "thktft0f"},
        {"eye", "SetLevel", 2, "thktft1f"},
        {"eye", "CutsceneReset", 1, "thktft0f"},
        {"timeline", "PauseAt", 2, "thktft1f"},
        {"timeline", "ClearPause", 1, "thktft0f"},
        {"interactable", "ScaleDownOff", 2, "thktft1f"},
        {"interactable", "SetCallback", 3, "thktft2f"},
    };
    for (const Case& c : aCases)
    {
        // Nine nils are more than any method in the table takes, the largest being SetAttrF4 with
        // 6, so each call fails on the count before its arguments matter. The dot instead of a
        // colon keeps the object from being added as a tenth argument.
        const std::string text =
            std::string(c.pcObject) + "." + c.pcMethod + "(nil, nil, nil, nil, nil, nil, nil, nil, nil)";
        const std::string expected = "wrong number of args for function -- expecting " +
                                     std::to_string(c.iExpected) + " ([" + c.pcCode + "]";
        EXPECT_THAT(Run(text.c_str()), HasSubstr(expected)) << c.pcMethod;
    }
}

TEST_F(LuaNodeMethodsTest, MemberMethodsCheckTheirObjectAndFreeOnesTheirFirstArgument)
{
    SetGlobalNode("node", MakeNode<OvSgNode>("node", nullptr));
    SetGlobalNode("prop", MakeNode<FakePropNode>("prop", nullptr));
    // The number shows where the object is checked. A member method such as Hide reports its
    // object as arg -1 and counts its parameters from 1. A free method such as Sleep treats the
    // object as arg 1, so the value given to SetAttr is arg 3. An object of the wrong class gets
    // the same message as a value that is no object at all.
    EXPECT_THAT(Run("prop.TeleportToOrigin(node)"), HasSubstr("arg -1 is not a Orvane object"));
    EXPECT_THAT(Run("node.Hide({})"), HasSubstr("arg -1 is not a Orvane object"));
    EXPECT_THAT(Run("node.Sleep(5)"), HasSubstr("arg 1 is not a Orvane object"));
    EXPECT_THAT(Run("node:SetAttr('F', 'x')"), HasSubstr("arg 3 is string but it should be number [float]"));
    // The rejected TeleportToOrigin must not have reached the prop, so nothing may have been
    // logged.
    EXPECT_TRUE(g_PropCalls.empty());
}

// --- Names, flags, identity, collection -----------------------------------------------------

TEST_F(LuaNodeMethodsTest, NamesAndTagsFallBackToNoNameAndNoTag)
{
    OvSgNode* pNamed = MakeNode<OvSgNode>("Door", nullptr);
    pNamed->SetTag("Exit");
    SetGlobalNode("named", pNamed);
    // A node without name and tag gives fixed texts instead of nil. That is what lets a script
    // join them with the .. operator, as the expression below does, without an error.
    SetGlobalNode("bare", MakeNode<OvSgNode>(nullptr, nullptr));
    EXPECT_EQ(Eval("named:GetName() .. '/' .. named:GetTag()"), "Door/Exit");
    EXPECT_EQ(Eval("bare:GetName() .. '/' .. bare:GetTag()"), "NoName/NoTag");
}

TEST_F(LuaNodeMethodsTest, FlagQueriesNeedEnabledAndAnswerNumbersThatAreAlwaysTrue)
{
    struct Case
    {
        uint32_t uiFlags;
        const char* pcExpected;   // IsShown, IsAwake, IsEnabled
    };
    // IsShown needs Enabled together with ActiveRender, and IsAwake needs Enabled together with
    // ActiveUpdate. The second row has both active bits but not Enabled, so even the first two
    // answers are 0.
    const Case aCases[] = {
        {Bnf_Enabled | Bnf_ActiveRender | Bnf_ActiveUpdate, "1 1 1"},
        {Bnf_ActiveRender | Bnf_ActiveUpdate, "0 0 0"},
        {Bnf_Enabled | Bnf_ActiveRender, "1 0 1"},
        {Bnf_Enabled, "0 0 1"},
    };
    OvSgNode* pNode = MakeNode<OvSgNode>("flags", nullptr);
    SetGlobalNode("n", pNode);
    for (const Case& c : aCases)
    {
        // The whole word is written, so no bit from the previous row can affect this one.
        pNode->m_uiBaseFlags = c.uiFlags;
        EXPECT_EQ(Eval("n:IsShown() .. ' ' .. n:IsAwake() .. ' ' .. n:IsEnabled()"), c.pcExpected);
    }
    // Shown but not enabled: 0, which a script takes as true.
    pNode->m_uiBaseFlags = Bnf_ActiveRender;
    EXPECT_EQ(Eval("n:IsShown() and 'yes' or 'no'"), "yes");
}

TEST_F(LuaNodeMethodsTest, FlagMethodsSetAndClearTheirBits)
{
    struct Case
    {
        const char* pcCall;
        uint32_t uiBefore;
        uint32_t uiAfter;
    };
    const uint32_t kAll = Bnf_Enabled | Bnf_ActiveRender | Bnf_ActiveUpdate;
    // Methods that clear a bit start from all three bits and methods that set one start from none,
    // so a change to a neighbouring bit would show. Trigger sets the three bits and also removes
    // Bnf_Paused, whereas StopTrigger clears the three and leaves Bnf_Paused standing.
    const Case aCases[] = {
        {"n:Hide()", kAll, Bnf_Enabled | Bnf_ActiveUpdate},
        {"n:Show()", 0, Bnf_ActiveRender},
        {"n:Sleep()", kAll, Bnf_Enabled | Bnf_ActiveRender},
        {"n:Wake()", 0, Bnf_ActiveUpdate},
        {"n:DisableNode()", kAll, Bnf_ActiveRender | Bnf_ActiveUpdate},
        {"n:EnableNode()", 0, Bnf_Enabled},
        {"n:Trigger()", Bnf_Paused, kAll},
        {"n:StopTrigger()", kAll | Bnf_Paused, Bnf_Paused},
    };
    OvSgNode* pNode = MakeNode<OvSgNode>("flags", nullptr);
    SetGlobalNode("n", pNode);
    for (const Case& c : aCases)
    {
        pNode->m_uiBaseFlags = c.uiBefore;
        EXPECT_EQ(Run(c.pcCall), "");
        EXPECT_EQ(pNode->m_uiBaseFlags, c.uiAfter) << c.pcCall;
    }
}

TEST_F(LuaNodeMethodsTest, EqualityAndIsEqualAgreeOnTheNode)
{
    OvSgNode* pA = MakeNode<OvSgNode>("a", nullptr);
    SetGlobalNode("a1", pA);
    SetGlobalNode("a2", pA);
    SetGlobalNode("b", MakeNode<OvSgNode>("b", nullptr));
    SetGlobalNode("prop", MakeNode<FakePropNode>("prop", nullptr));
    // Pushing the same node twice gives two separate Lua values. The plain comparison therefore
    // fails, and == succeeds only because __eq compares the nodes behind the values.
    EXPECT_EQ(Eval("rawequal(a1, a2)"), "false");
    EXPECT_EQ(Eval("a1 == a2"), "true");
    EXPECT_EQ(Eval("a1:IsEqual(a2)"), "true");
    EXPECT_EQ(Eval("a1 == b"), "false");
    EXPECT_EQ(Eval("a1:IsEqual(b)"), "false");
    // A plain node and a prop have different metatables. Both ways of comparing must still answer
    // false and not raise an error.
    EXPECT_EQ(Eval("a1 == prop"), "false");
    EXPECT_EQ(Eval("a1:IsEqual(prop)"), "false");
}

TEST_F(LuaNodeMethodsTest, GcGivesTheReferenceBackOnceAndTheValueStopsBeingANode)
{
    OvSgNode* pNode = MakeNode<OvSgNode>("held", nullptr);
    // The count is taken before any Lua value exists. Each of the two globals then adds one
    // reference, which gives iCount + 2.
    const int32_t iCount = pNode->GetRefCount();
    SetGlobalNode("n", pNode);
    SetGlobalNode("other", pNode);
    EXPECT_EQ(pNode->GetRefCount(), iCount + 2);

    // Calling __gc by hand gives the reference back at once but leaves the value in the global.
    // From then on the value must count as emptied, or the collector would release the same
    // reference a second time.
    EXPECT_EQ(Run("n:__gc()"), "");
    EXPECT_EQ(pNode->GetRefCount(), iCount + 1);
    EXPECT_EQ(Run("n:__gc()"), "");   // a second call does nothing
    EXPECT_EQ(Run("n.__gc(n)"), "");
    EXPECT_EQ(pNode->GetRefCount(), iCount + 1);

    // The emptied value fails the object check of each method: as arg -1 in a member method, as
    // arg 1 in a free one, and as arg 2 when it is the node to compare with.
    EXPECT_THAT(Run("local s = n:GetName()"), HasSubstr("arg -1 is not a Orvane object"));
    EXPECT_THAT(Run("n:Sleep()"), HasSubstr("arg 1 is not a Orvane object"));
    EXPECT_THAT(Run("local same = other:IsEqual(n)"), HasSubstr("arg 2 is not a Orvane object"));
    // An emptied value is accepted silently by __gc, but something that never was a node is still
    // an error.
    EXPECT_THAT(Run("n.__gc(5)"), HasSubstr("arg 1 is not a Orvane object"));
    // The second value has its own reference, so emptying the first one does not affect it.
    EXPECT_EQ(Eval("other:GetName()"), "held");

    // The collector's own call finds nothing left to give back.
    EXPECT_EQ(Run("n = nil"), "");
    m_pManager->CollectGarbage();
    EXPECT_EQ(pNode->GetRefCount(), iCount + 1);
    EXPECT_EQ(Run("other = nil"), "");
    m_pManager->CollectGarbage();
    EXPECT_EQ(pNode->GetRefCount(), iCount);
}

// --- Waiting on a trigger --------------------------------------------------------------------

TEST_F(LuaNodeMethodsTest, TriggerAndWaitReturnsAtOnceWhenTheTriggerLeavesEnabledClear)
{
    ReluctantNode* pNode = MakeNode<ReluctantNode>("reluctant", nullptr);
    SetGlobalNode("target", pNode);
    OvDefLuaScriptNode* pDef = MakeDef("script_wait1", "wait1.lua", "global done\ndone = 0\ntarget:TriggerAndWait()\ndone = 1\n");
    OvSgLuaScriptNode* pScript = MakeInstance(pDef, "Waiter");
    // The single frame runs the script to its end. If TriggerAndWait had suspended the script,
    // "done" would still read 0 here.
    Frames(1);
    EXPECT_EQ(pNode->m_iTriggers, 1);
    EXPECT_EQ(EnvText(pScript, "done"), "1");
}

TEST_F(LuaNodeMethodsTest, TriggerAndWaitChecksOncePerResumeUntilEnabledClears)
{
    OvSgNode* pNode = MakeNode<OvSgNode>("door", nullptr);
    // With all flags clear beforehand, the Enabled bit checked after the first frame can only come
    // from the trigger in the script.
    pNode->m_uiBaseFlags = 0;
    SetGlobalNode("target", pNode);
    OvDefLuaScriptNode* pDef =
        MakeDef("script_wait2", "wait2.lua", "global done\ndone = 0\ntarget:TriggerAndWait()\ndone = 1\n");
    OvSgLuaScriptNode* pScript = MakeInstance(pDef, "Waiter");
    Frames(1);
    EXPECT_EQ(pNode->m_uiBaseFlags & Bnf_Enabled, Bnf_Enabled);
    EXPECT_EQ(EnvText(pScript, "done"), "0");
    // The node stays enabled during these frames. The script is looked at again on each resume and
    // has to go back to waiting each time.
    Frames(2);
    EXPECT_EQ(EnvText(pScript, "done"), "0");
    // Clearing the bit from outside plays the part of a node that has finished its work. Nothing
    // wakes the script at this moment; the change is noticed on the resume in the next frame.
    pNode->m_uiBaseFlags &= ~Bnf_Enabled;
    Frames(1);
    EXPECT_EQ(EnvText(pScript, "done"), "1");
}

TEST_F(LuaNodeMethodsTest, TriggerAndWaitInsideAScriptsOwnCoroutineSuspendsTheWholeInstance)
{
    OvSgNode* pNode = MakeNode<OvSgNode>("door", nullptr);
    pNode->m_uiBaseFlags = 0;
    SetGlobalNode("target", pNode);
    // The wait happens inside a coroutine the script created itself. An ordinary yield would
    // return control to coroutine.resume, and "done = 1" would run in the same frame. This wait
    // has to suspend the outer script too, so neither assignment after the resume may happen yet.
    OvDefLuaScriptNode* pDef = MakeDef("script_wait3", "wait3.lua",
                                       "global done, resumed\n"
                                       "done = 0\n"
                                       "local co = coroutine.create(function() target:TriggerAndWait() end)\n"
                                       "resumed = coroutine.resume(co)\n"
                                       "done = 1\n");
    OvSgLuaScriptNode* pScript = MakeInstance(pDef, "Waiter");
    Frames(2);
    EXPECT_EQ(EnvText(pScript, "done"), "0");
    pNode->m_uiBaseFlags &= ~Bnf_Enabled;
    Frames(1);
    EXPECT_EQ(EnvText(pScript, "done"), "1");
    // Having a boolean here shows that coroutine.resume did return once the wait was over. Until
    // then "resumed" was only declared.
    EXPECT_EQ(EnvType(pScript, "resumed"), LUA_TBOOLEAN);
}

TEST_F(LuaNodeMethodsTest, TriggerAndWaitOutsideACoroutineIsTheBoundaryError)
{
    OvSgNode* pNode = MakeNode<OvSgNode>("door", nullptr);
    SetGlobalNode("target", pNode);
    // The chunk started by Run is not inside a coroutine, so there is nothing that could be
    // suspended and resumed later. The wait therefore ends in an error instead of blocking.
    EXPECT_THAT(Run("target:TriggerAndWait()"), HasSubstr("attempt to yield2 across metamethod/C-call boundary"));
}

TEST_F(LuaNodeMethodsTest, SyncDataFromDefUpdatesTheWorldMatrix)
{
    ReluctantNode* pNode = MakeNode<ReluctantNode>("moved", nullptr);
    SetGlobalNode("n", pNode);
    EXPECT_EQ(Run("n:SyncDataFromDef()"), "");
    EXPECT_EQ(pNode->m_iWorldUpdates, 1);
}

// --- Relative class search -------------------------------------------------------------------

class RelativeSearchTest : public LuaNodeMethodsTest
{
protected:
    // root
    //   parent
    //     first (plain)
    //     self (actor)
    //     later (actor)
    //       deep (prop)
    //   uncle (inventory item)
    void SetUp() override
    {
        // The tree hangs below m_pRoot and its nodes become Lua globals, so the base set-up has to
        // be done before the first MakeNode.
        LuaNodeMethodsTest::SetUp();
        m_pParent = MakeNode<OvSgNode>("parent", m_pRoot);
        // The order in which the children are made matters: "self" comes before "later" among the
        // siblings, and that decides which of the two actors a search meets first.
        m_pFirst = MakeNode<OvSgNode>("first", m_pParent);
        m_pSelf = MakeNode<FakeActorNode>("self", m_pParent);
        m_pLater = MakeNode<FakeActorNode>("later", m_pParent);
        // This is the only prop in the tree, as "uncle" is the only inventory item, so a search
        // for either class has just one correct answer.
        m_pDeep = MakeNode<FakePropNode>("deep", m_pLater);
        m_pUncle = MakeNode<FakeInventoryItemNode>("uncle", m_pRoot);
        SetGlobalNode("self", m_pSelf);
        SetGlobalNode("first", m_pFirst);
    }
    OvSgNode* m_pParent = nullptr;
    OvSgNode* m_pFirst = nullptr;
    OvSgNode* m_pSelf = nullptr;
    OvSgNode* m_pLater = nullptr;
    OvSgNode* m_pDeep = nullptr;
    OvSgNode* m_pUncle = nullptr;
};

TEST_F(RelativeSearchTest, AnActorFindsItselfAmongItsParentsChildren)
{
    // The search does not skip the node it starts from. It goes to the parent, looks through the
    // parent's children and meets "self" there as the first actor.
    EXPECT_EQ(EvalNode("self:FindActor()"), m_pSelf);
    // An earlier sibling that is an actor comes first.
    SetGlobalNode("later", m_pLater);
    EXPECT_EQ(EvalNode("later:FindActor()"), m_pSelf);
    // So does an actor parent.
    FakeActorNode* pTop = MakeNode<FakeActorNode>("top", m_pRoot);
    FakeActorNode* pChild = MakeNode<FakeActorNode>("child", pTop);
    SetGlobalNode("child", pChild);
    EXPECT_EQ(EvalNode("child:FindActor()"), pTop);
}

TEST_F(RelativeSearchTest, AncestorsAndTheirChildrenComeBeforeWhatLiesBelow)
{
    // "first" has nothing below; going up, the parent's children hold the actor.
    EXPECT_EQ(EvalNode("first:FindActor()"), m_pSelf);
    // The root's children: the inventory item beside the parent.
    EXPECT_EQ(EvalNode("first:FindInventoryItem()"), m_pUncle);
    // Nothing up there is a prop: below "first" nothing, then below its siblings.
    EXPECT_EQ(EvalNode("first:FindProp()"), m_pDeep);
}

TEST_F(RelativeSearchTest, WithoutAParentOnlyWhatLiesBelowIsSearched)
{
    FakeActorNode* pLone = MakeNode<FakeActorNode>("lone", nullptr);
    SetGlobalNode("lone", pLone);
    // The node is an actor, but a search counts the starting node only when it is met among a
    // parent's children. Without a parent that never happens, so the result is nil.
    EXPECT_EQ(Eval("lone:FindActor()"), "nil");
    EXPECT_THAT(Lines(), ElementsAre("FindActor error: failed to find actor (lone)\n"));

    ClearLines();
    OvSgNode* pA = MakeNode<OvSgNode>("a", pLone);
    MakeNode<OvSgNode>("b", pLone);
    FakeActorNode* pDeepActor = MakeNode<FakeActorNode>("deep actor", pA);
    // The actor lies two levels down, below "a", so the downward search has to go deeper than the
    // direct children. A successful search prints nothing.
    EXPECT_EQ(EvalNode("lone:FindActor()"), pDeepActor);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(RelativeSearchTest, MisssesPrintTheirMessagesWithTheNodesName)
{
    struct Case
    {
        const char* pcCall;
        const char* pcLine;
    };
    // The node has no name, no parent and no children, so each search must fail, and the messages
    // use the same NoName text that GetName gives.
    SetGlobalNode("bare", MakeNode<OvSgNode>(nullptr, nullptr));
    const Case aCases[] = {
        {"bare:FindActor()", "FindActor error: failed to find actor (NoName)\n"},
        {"bare:FindProp()", "FindProp error: failed to find prop (NoName)\n"},
        {"bare:FindInventoryItem()", "FindInventoryItem error: failed to find inventory item (NoName)\n"},
        {"bare:FindCollectableItem()", "FindCollectableItem error: failed to find collectable item (NoName)\n"},
        {"bare:FindTransform()", "FindTransform error: failed to find transform node (NoName)\n"},
        {"self:FindCollectableItem()", "FindCollectableItem error: failed to find collectable item (self)\n"},
    };
    for (const Case& c : aCases)
    {
        // The printed lines pile up over the rows, and ElementsAre expects exactly one.
        ClearLines();
        EXPECT_EQ(Eval(c.pcCall), "nil");
        EXPECT_THAT(Lines(), ElementsAre(c.pcLine));
    }
}

TEST_F(RelativeSearchTest, AncestorEntityStartsAtTheParentAndSaysNothingWhenMissing)
{
    FakeEntityNode* pOuter = MakeNode<FakeEntityNode>("outer", m_pRoot);
    FakeEntityNode* pInner = MakeNode<FakeEntityNode>("inner", pOuter);
    OvSgNode* pLeaf = MakeNode<OvSgNode>("leaf", pInner);
    SetGlobalNode("leaf", pLeaf);
    SetGlobalNode("inner", pInner);
    EXPECT_EQ(EvalNode("leaf:GetAncestorEntity()"), pInner);
    // The inner node is an entity itself and still gets the outer one, because the search begins
    // one step above the starting node.
    EXPECT_EQ(EvalNode("inner:GetAncestorEntity()"), pOuter);
    // Above "first" are only "parent" and the root, neither of them an entity. The result is nil
    // and, unlike the Find methods, no message is printed.
    EXPECT_EQ(Eval("first:GetAncestorEntity()"), "nil");
    EXPECT_TRUE(Lines().empty());
    // Entities are transform nodes too.
    EXPECT_EQ(EvalNode("leaf:FindTransform()"), pInner);
}

// --- Tag search --------------------------------------------------------------------------------

TEST_F(LuaNodeMethodsTest, TagSearchIgnoresCaseBelowTheSiblingsButNotOnThem)
{
    // parent (tag "Hall")
    //   self (tag "me")
    //   door (tag "Door")
    //     handle (tag "knob")
    //   room (untagged)
    //     chair (untagged)
    OvSgNode* pParent = MakeNode<OvSgNode>("parent", m_pRoot);
    pParent->SetTag("Hall");
    OvSgNode* pSelf = MakeNode<OvSgNode>("self", pParent);
    pSelf->SetTag("me");
    OvSgNode* pDoor = MakeNode<OvSgNode>("door", pParent);
    pDoor->SetTag("Door");
    OvSgNode* pHandle = MakeNode<OvSgNode>("handle", pDoor);
    pHandle->SetTag("knob");
    // Both "room" and "chair" are untagged, so both answer to "NoTag". The search for 'notag' has
    // to pass over "room", a sibling compared with exact case, and stop at "chair" one level
    // lower, where case is ignored.
    OvSgNode* pRoom = MakeNode<OvSgNode>("room", pParent);
    OvSgNode* pChair = MakeNode<OvSgNode>("chair", pRoom);
    SetGlobalNode("self", pSelf);

    // The handle is a child of a sibling, which is the level where 'KNOB' may match "knob".
    EXPECT_EQ(EvalNode("self:FindNodeByTag('KNOB')"), pHandle);
    EXPECT_EQ(EvalNode("self:FindNodeByTag('Door')"), pDoor);
    EXPECT_EQ(EvalNode("self:FindNodeByTag('me')"), pSelf);
    // The parent itself is a candidate too, not just its children.
    EXPECT_EQ(EvalNode("self:FindNodeByTag('Hall')"), pParent);
    // Untagged nodes answer to "NoTag", below the siblings without case.
    EXPECT_EQ(EvalNode("self:FindNodeByTag('notag')"), pChair);
    EXPECT_TRUE(Lines().empty());

    // A sibling whose tag differs only in case is not found.
    EXPECT_EQ(Eval("self:FindNodeByTag('DOOR')"), "nil");
    // The message names the tag that was searched for, in the spelling given, followed by the name
    // of the node where the search began.
    EXPECT_THAT(Lines(), ElementsAre("FindNodeByTag error: failed to find node by tag: DOOR (self)\n"));
}

TEST_F(LuaNodeMethodsTest, TagSearchFromANodeWithoutParentFindsNothingEvenItself)
{
    OvSgNode* pLone = MakeNode<OvSgNode>("lone", nullptr);
    pLone->SetTag("solo");
    // The child has the tag too and is still not found. The tag search depends on a parent to
    // start from, while the class search falls back to what lies below.
    MakeNode<OvSgNode>("kid", pLone)->SetTag("solo");
    SetGlobalNode("lone", pLone);
    EXPECT_EQ(Eval("lone:FindNodeByTag('solo')"), "nil");
    EXPECT_THAT(Lines(), ElementsAre("FindNodeByTag error: failed to find node by tag: solo (lone)\n"));
}

// --- Children by partial name, moving nodes ----------------------------------------------------------

TEST_F(LuaNodeMethodsTest, PartialNameMatchesAnywhereWithoutCaseAmongDirectChildren)
{
    OvSgNode* pParent = MakeNode<OvSgNode>("parent", m_pRoot);
    // The part of the name sits in the middle here, and "crate_02" would match as well, so the
    // first matching child in sibling order is the answer.
    OvSgNode* pCrate = MakeNode<OvSgNode>("wooden_crate_01", pParent);
    MakeNode<OvSgNode>("crate_02", pParent);
    // This node is a grandchild of "parent". Searching for its full name must fail, since only
    // direct children are compared.
    MakeNode<OvSgNode>("hidden", pCrate);
    SetGlobalNode("parent", pParent);
    const int32_t iCount = pCrate->GetRefCount();

    EXPECT_EQ(EvalNode("parent:FindChildNodeByPartialName('CRATE')"), pCrate);
    // The node value returned by the search is garbage by now. Collecting it must bring the count
    // back to where it was, or the method would have leaked a reference.
    m_pManager->CollectGarbage();
    EXPECT_EQ(pCrate->GetRefCount(), iCount);   // only the script value held it
    EXPECT_TRUE(Lines().empty());

    struct Case
    {
        const char* pcPart;
        const char* pcLine;
    };
    const Case aCases[] = {
        {"''", "FindChildNodeByPartialName error: unable to find - \n"},
        {"'hidden'", "FindChildNodeByPartialName error: unable to find - hidden\n"},
    };
    for (const Case& c : aCases)
    {
        ClearLines();
        const std::string text = std::string("parent:FindChildNodeByPartialName(") + c.pcPart + ")";
        EXPECT_EQ(Eval(text.c_str()), "nil");
        EXPECT_THAT(Lines(), ElementsAre(c.pcLine));
    }
}

TEST_F(LuaNodeMethodsTest, SetNodeParentMovesTheChildToTheFrontOfItsNewParent)
{
    OvSgNode* pOld = MakeNode<OvSgNode>("old", m_pRoot);
    OvSgNode* pNew = MakeNode<OvSgNode>("new", m_pRoot);
    OvSgNode* pExisting = MakeNode<OvSgNode>("existing", pNew);
    OvSgNode* pChild = MakeNode<OvSgNode>("child", pOld);
    OvSgNode* pGrandChild = MakeNode<OvSgNode>("grandchild", pChild);
    SetGlobalNode("child", pChild);
    SetGlobalNode("new", pNew);
    SetGlobalNode("grandchild", pGrandChild);

    EXPECT_EQ(Run("child:SetNodeParent(new)"), "");
    EXPECT_EQ(pChild->GetParent(), pNew);
    // "existing" was there first and is now second, so the child is linked in at the head of the
    // list and not at its end.
    EXPECT_EQ(pNew->GetFirstChild(), pChild);
    EXPECT_EQ(pChild->GetNextSibling(), pExisting);
    EXPECT_EQ(pOld->GetFirstChild(), nullptr);
    EXPECT_EQ(pGrandChild->GetParent(), pChild);   // the children move with it

    // Below itself or its own descendant it would become a cycle: refused.
    EXPECT_EQ(Run("child:SetNodeParent(grandchild)"), "");
    EXPECT_EQ(Run("child:SetNodeParent(child)"), "");
    // Both refused calls must leave the links exactly as they were, on the child's side as well as
    // on the grandchild's.
    EXPECT_EQ(pChild->GetParent(), pNew);
    EXPECT_EQ(pGrandChild->GetParent(), pChild);
    EXPECT_EQ(pGrandChild->GetFirstChild(), nullptr);
    // A refusal is not a script error, as both calls return normally. It shows only as one printed
    // line for each of the two calls.
    EXPECT_EQ(Lines().size(), 2u);
}

// --- Attribute setters -----------------------------------------------------------------------------

class AttributeSetterTest : public LuaNodeMethodsTest
{
protected:
    void SetUp() override
    {
        LuaNodeMethodsTest::SetUp();
        m_pNode = MakeNode<AttrTestNode>("attrs", nullptr);
        SetGlobalNode("n", m_pNode);
    }
    AttrTestNode* m_pNode = nullptr;
};

TEST_F(AttributeSetterTest, NumbersConvertByTheAttributesType)
{
    struct Case
    {
        const char* pcCall;
        float fF;
        int32_t iS;
        uint32_t uiU;
    };
    // Integers are cut toward zero, so 3.7 gives 3 and -3.7 gives -3. Values out of range stop at
    // the limit: 1e10 becomes INT32_MAX or 0xFFFFFFFF, and a negative number for U becomes 0. The
    // expression 0/0 is not a number and also gives 0.
    const Case aCases[] = {
        {"n:SetAttr('F', 3.7)", 3.7f, 0, 0},
        {"n:SetAttr('S', 3.7)", 0, 3, 0},
        {"n:SetAttr('S', -3.7)", 0, -3, 0},
        {"n:SetAttr('S', 1e10)", 0, INT32_MAX, 0},
        {"n:SetAttr('U', 3.7)", 0, 0, 3},
        {"n:SetAttr('U', -2.5)", 0, 0, 0},
        {"n:SetAttr('U', 1e10)", 0, 0, 0xFFFFFFFFu},
        {"n:SetAttr('U', 0/0)", 0, 0, 0},
    };
    for (const Case& c : aCases)
    {
        // All three fields are reset and compared in each row, so a value written to the wrong
        // attribute would be caught.
        m_pNode->m_fF = 0;
        m_pNode->m_iS = 0;
        m_pNode->m_uiU = 0;
        EXPECT_EQ(Run(c.pcCall), "");
        EXPECT_EQ(m_pNode->m_fF, c.fF) << c.pcCall;
        EXPECT_EQ(m_pNode->m_iS, c.iS) << c.pcCall;
        EXPECT_EQ(m_pNode->m_uiU, c.uiU) << c.pcCall;
    }
}

TEST_F(AttributeSetterTest, AOneBitAttributeIsSetByAnyNonZeroValue)
{
    m_pNode->m_uiFlags = 0x1;
    EXPECT_EQ(Run("n:SetAttr('Bit', 0.5)"), "");   // truncates to 0
    EXPECT_EQ(m_pNode->m_uiFlags, 0x1u);
    EXPECT_EQ(Run("n:SetAttr('Bit', 7)"), "");
    // Any value that is not zero after truncation sets just the one bit: 0x1 | 0x8 = 0x9. The 7
    // itself is not stored, and bit 0 stays.
    EXPECT_EQ(m_pNode->m_uiFlags, 0x9u);
    EXPECT_EQ(Run("n:SetAttr('Bit', 0)"), "");
    EXPECT_EQ(m_pNode->m_uiFlags, 0x1u);
    // Attributes of ancestor classes are found too.
    EXPECT_EQ(Run("n:SetAttr('m_Enabled', 0)"), "");
    EXPECT_EQ(m_pNode->m_uiBaseFlags & Bnf_Enabled, 0u);
    EXPECT_EQ(Run("n:SetAttr('LocalTimeScale', 2)"), "");
    EXPECT_EQ(m_pNode->LocalTimeScale, 2.0f);
}

TEST_F(AttributeSetterTest, VectorsFillTheComponentsTheirTypeHolds)
{
    // The fourth components get a marker value that the calls below do not contain, which shows
    // whether they are written. A three-component set clears w of a V3 but leaves the fourth float
    // of a V4 at 7. A V2 takes 8 and 9 and drops the 10.
    m_pNode->m_V3.w = 7;
    m_pNode->m_V4[3] = 7;
    EXPECT_EQ(Run("n:SetAttrVector('V3', {1, 2, 3}) n:SetAttrVector('V4', {4, 5, 6}) n:SetAttrVector('V2', {8, 9, 10})"),
              "");
    EXPECT_EQ(m_pNode->m_V3.x, 1);
    EXPECT_EQ(m_pNode->m_V3.z, 3);
    EXPECT_EQ(m_pNode->m_V3.w, 0);
    EXPECT_THAT(m_pNode->m_V4, ElementsAre(4, 5, 6, 7));
    EXPECT_THAT(m_pNode->m_V2, ElementsAre(8, 9));

    // Two values change only the first two floats of the V4, so {4, 5, 6, 7} becomes {-1, -2, 6,
    // 7}. Four values fill a float colour including its alpha.
    EXPECT_EQ(Run("n:SetAttrF2('V4', -1, -2) n:SetAttrF4('FC', 0.1, 0.2, 0.3, 0.4)"), "");
    EXPECT_THAT(m_pNode->m_V4, ElementsAre(-1, -2, 6, 7));
    EXPECT_EQ(m_pNode->m_FC.a, 0.4f);
    m_pNode->m_V3.w = 7;
    // The V3 has its w cleared again, now through SetAttrF3. The colour behaves differently: its
    // alpha keeps the 0.4 from the call before.
    EXPECT_EQ(Run("n:SetAttrF3('V3', 5, 6, 7) n:SetAttrF3('FC', 1, 2, 3)"), "");
    EXPECT_EQ(m_pNode->m_V3.x, 5);
    EXPECT_EQ(m_pNode->m_V3.w, 0);
    EXPECT_EQ(m_pNode->m_FC.r, 1);
    EXPECT_EQ(m_pNode->m_FC.b, 3);
    EXPECT_EQ(m_pNode->m_FC.a, 0.4f);
}

TEST_F(AttributeSetterTest, ByteColoursScaleClampAndKeepAlphaUnlessGiven)
{
    m_pNode->m_uiBC = 0x80000000u;
    // Each component is limited to the range 0 to 1, multiplied by 255 and cut: 1.5 gives 255, 0.5
    // gives 127.5 and so 127, and -1 gives 0.
    EXPECT_EQ(Run("n:SetAttrF3('BC', 1.5, 0.5, -1)"), "");
    EXPECT_EQ(m_pNode->m_uiBC, 0x80FF7F00u);   // alpha stays, red 255, green 127, blue 0
    // Alpha sits in the highest byte and blue in the lowest. An alpha of 0.25 gives 63.75, cut to
    // 63 or 0x3F, and the full blue gives 0xFF.
    EXPECT_EQ(Run("n:SetAttrF4('BC', 0, 0, 1, 0.25)"), "");
    EXPECT_EQ(m_pNode->m_uiBC, 0x3F0000FFu);
}

TEST_F(AttributeSetterTest, StringsAndNodePointers)
{
    OvSgNode* pTarget = MakeNode<OvSgNode>("target", nullptr);
    SetGlobalNode("target", pTarget);
    // Taken after the Lua global exists, so the one reference added below belongs to the attribute
    // field alone.
    const int32_t iCount = pTarget->GetRefCount();
    EXPECT_EQ(Run("n:SetAttrString('Str', 'hello') n:SetAttrNodePointer('NodeField', target)"), "");
    EXPECT_STREQ(m_pNode->m_Str.GetCString(), "hello");
    EXPECT_EQ(m_pNode->m_pNodeField, pTarget);
    EXPECT_EQ(pTarget->GetRefCount(), iCount + 1);
    SetGlobalNode("other", MakeNode<OvSgNode>("other", nullptr));
    // Storing another node has to release the previous one, which brings the target back to its
    // earlier count.
    EXPECT_EQ(Run("n:SetAttrNodePointer('NodeField', other)"), "");
    EXPECT_EQ(pTarget->GetRefCount(), iCount);
    // A file name is not a string attribute for the setter.
    EXPECT_EQ(Run("n:SetAttrString('File', 'x.lua')"), "");
    EXPECT_TRUE(m_pNode->m_File.IsEmpty());
}

TEST_F(AttributeSetterTest, UnknownFlaggedAndUnhandledAttributesStaySilentlyUnchanged)
{
    const int32_t iCount = m_pNode->GetRefCount();
    // The calls fail for different reasons: an unknown name, a flagged attribute, or a type the
    // chosen setter does not handle. The last kind includes pairs that look close: a float colour
    // is taken by SetAttrF3 and SetAttrF4 but not by SetAttrVector or SetAttrF2, and a V3 is
    // refused by SetAttrF4.
    const char* apcCalls[] = {
        "n:SetAttr('NoSuchThing', 1)",
        "n:SetAttr('ReadOnly', 1)",
        "n:SetAttr('Absolute', 1)",
        "n:SetAttr('m_uiRefCount', 99)",
        "n:SetAttr('Str', 1)",
        "n:SetAttr('V3', 1)",
        "n:SetAttrString('F', 'x')",
        "n:SetAttrVector('FC', {1, 1, 1})",
        "n:SetAttrF2('FC', 1, 1)",
        "n:SetAttrF4('V3', 1, 1, 1, 1)",
        "n:SetAttrNodePointer('F', n)",
        "n:SetAttr('AttrTestNode', 1)",
    };
    for (const char* pcCall : apcCalls)
        EXPECT_EQ(Run(pcCall), "") << pcCall;
    EXPECT_EQ(m_pNode->m_fReadOnly, 0.0f);
    EXPECT_EQ(AttrTestNode::s_fAbsolute, 0.0f);
    // Covers two of the calls at once: the attempt to write 99 into the reference count, and the
    // node pointer offered to a float field, which must not leave a reference behind.
    EXPECT_EQ(m_pNode->GetRefCount(), iCount);
    EXPECT_TRUE(m_pNode->m_Str.IsEmpty());
    EXPECT_EQ(m_pNode->m_fF, 0.0f);
    EXPECT_EQ(m_pNode->m_V3.x, 0.0f);
    EXPECT_EQ(m_pNode->m_FC.r, 0.0f);
    EXPECT_TRUE(Lines().empty());
}

// --- Engine services ---------------------------------------------------------------------------------

TEST_F(LuaNodeMethodsTest, ProjectResetAndLightSampleVolumesGoToTheirManagers)
{
    OvDefFileNode* pFile = new OvDefFileNode;
    pFile->AddRef();
    pFile->SetName("level");
    m_Nodes.push_back(pFile);
    SetGlobalNode("file", pFile);
    SetGlobalNode("plain", MakeNode<OvSgNode>("plain", nullptr));
    // The volume methods also exist on a plain scene node and run without an error there, but they
    // must not reach the manager. The expected log therefore holds only the three calls made on
    // the file node.
    EXPECT_EQ(Run("file:ResetProjectBlindData() file:EnablePlsVolumes() file:DisablePlsVolumes()\n"
                  "plain:EnablePlsVolumes() plain:DisablePlsVolumes()"),
              "");
    EXPECT_THAT(g_PropCalls, ElementsAre("ResetProjectNodes level", "SetPlsVolumesEnabled level 1",
                                         "SetPlsVolumesEnabled level 0"));
    // Without the managers nothing happens.
    OvGetScriptPropServices() = OvScriptPropServices();
    // The log still holds the calls from the first half, so it is emptied before checking that
    // nothing is added.
    g_PropCalls.clear();
    EXPECT_EQ(Run("file:ResetProjectBlindData() file:EnablePlsVolumes()"), "");
    EXPECT_TRUE(g_PropCalls.empty());
}

// --- Props, shark, vis-eye, timeline, interactable -------------------------------------------------------

class PropMethodsTest : public LuaNodeMethodsTest
{
protected:
    void SetUp() override
    {
        LuaNodeMethodsTest::SetUp();
        m_pProp = MakeNode<FakePropNode>("prop", nullptr);
        m_pShark = MakeNode<FakeSharkNode>("shark", nullptr);
        m_pTarget = MakeNode<OvSgTransformNode>("target", nullptr);
        m_pPivot = MakeNode<OvSgTransformNode>("pivot", nullptr);
        // The script instance serves as a callback target. The tests below look at the stored
        // reference and function name and do not run a callback.
        m_pScriptDef = MakeDef("script_cb", "cb.lua", "");
        m_pScript = MakeInstance(m_pScriptDef, "Callbacks");
        SetGlobalNode("prop", m_pProp);
        SetGlobalNode("shark", m_pShark);
        SetGlobalNode("target", m_pTarget);
        SetGlobalNode("pivot", m_pPivot);
        SetGlobalNode("script", m_pScript);
        // A valid node that is neither a transform, a spline, an animation stream nor a script. It
        // is used to show that parameters are checked by class and not just for being a node.
        SetGlobalNode("plain", MakeNode<OvSgNode>("plain", nullptr));
        SetGlobalNode("spline", MakeNode<FakeSplineNode>("spline", nullptr));
        SetGlobalNode("stream", MakeNode<FakeAnimStreamDefNode>("stream", nullptr));
    }
    FakePropNode* m_pProp = nullptr;
    FakeSharkNode* m_pShark = nullptr;
    OvSgTransformNode* m_pTarget = nullptr;
    OvSgTransformNode* m_pPivot = nullptr;
    OvDefLuaScriptNode* m_pScriptDef = nullptr;
    OvSgLuaScriptNode* m_pScript = nullptr;
};

TEST_F(PropMethodsTest, PropMethodsPassTheirArgumentsToTheProp)
{
    // The fakes log each call as text with its arguments in order. The numbers within a call
    // differ from each other, so two swapped parameters would change the line. Note the place of
    // the pivot: last in the two pivot moves, first in the two spins.
    EXPECT_EQ(Run("prop:Teleport(target)\n"
                  "prop:TeleportToOrigin()\n"
                  "prop:Face(target, 1.5, 'lerp')\n"
                  "prop:Move(target, 2, 'acc')\n"
                  "prop:MoveToOrigin(0.5, 'sine')\n"
                  "prop:MoveOnPivot(target, 3, 'sine_top', pivot)\n"
                  "prop:MoveToOriginOnPivot(4, 'sine_bottom', pivot)\n"
                  "prop:PlayAnim(stream, 1, 0.25)\n"
                  "prop:WaterBob(0.5)\n"
                  "prop:WaterBobSide(0.75)\n"
                  "prop:Bounce(target, 2, 0.5, -9.81)\n"
                  "prop:Spin1(pivot, 3, 2, 'lerp')\n"
                  "prop:Spin2(pivot, -1, 1, 'acc')\n"
                  "prop:Fade(0.5, 2, 'lerp')\n"
                  "prop:DetachFromCamera()\n"
                  "prop:AttachToCamera()\n"),
              "");
    EXPECT_THAT(g_PropCalls,
                ElementsAre("Teleport target", "TeleportToOrigin", "Face target 1.5 'lerp'", "Move target 2 'acc'",
                            "MoveToOrigin 0.5 'sine'", "MoveOnPivot target 3 'sine_top' pivot",
                            "MoveToOriginOnPivot 4 'sine_bottom' pivot", "PlayAnim stream 1 0.25", "WaterBob 0.5",
                            "WaterBobSide 0.75", "Bounce target 2 0.5 -9.81", "Spin1 pivot 3 2 'lerp'",
                            "Spin2 pivot -1 1 'acc'", "Fade 0.5 2 'lerp'", "DetachFromCamera", "AttachToCamera"));
}

TEST_F(PropMethodsTest, GetTransformGivesTheRenderEntityOrNil)
{
    // A missing render entity comes back as nil, so a script can test for it directly.
    EXPECT_EQ(Eval("prop:GetTransform()"), "nil");
    m_pProp->m_pRenderEntity = m_pTarget;
    EXPECT_EQ(EvalNode("prop:GetTransform()"), m_pTarget);
}

TEST_F(PropMethodsTest, NodeParametersAreCheckedByTheirClass)
{
    // The object is not counted in these numbers because they are member methods: the target is
    // arg 1, and the pivot of MoveOnPivot is arg 4, after target, time and curve name.
    EXPECT_THAT(Run("prop:Teleport(plain)"), HasSubstr("arg 1 is not a Orvane object"));
    EXPECT_THAT(Run("prop:PlayAnim(plain, 1, 0)"), HasSubstr("arg 1 is not a Orvane object"));
    EXPECT_THAT(Run("prop:SetCallback(plain, 'f')"), HasSubstr("arg 1 is not a Orvane object"));
    EXPECT_THAT(Run("shark:SetSpline(plain)"), HasSubstr("arg 1 is not a Orvane object"));
    EXPECT_THAT(Run("shark:Charge(plain)"), HasSubstr("arg 1 is not a Orvane object"));
    EXPECT_THAT(Run("prop:MoveOnPivot(target, 1, 'lerp', plain)"), HasSubstr("arg 4 is not a Orvane object"));
    EXPECT_TRUE(g_PropCalls.empty());
}

TEST_F(PropMethodsTest, SharkAnswersItsOwnAndThePropMethods)
{
    EXPECT_EQ(Run("shark:SetSpline(spline) shark:Charge(target) shark:Reverse() shark:Swim()\n"
                  "shark:TeleportToStartAttackLocation() shark:Teleport(pivot)"),
              "");
    EXPECT_THAT(g_PropCalls, ElementsAre("SetSpline spline", "Charge target", "Reverse", "Swim",
                                         "TeleportToStartAttackLocation", "Teleport pivot"));
    // Methods are inherited downward only. A prop has no Swim, so Lua's own error for calling a
    // missing method appears, not one from the argument check.
    EXPECT_THAT(Run("prop:Swim()"), HasSubstr("attempt to call method 'Swim'"));
}

TEST_F(PropMethodsTest, CallbacksKeepTheScriptNodeByACountedReference)
{
    const int32_t iCount = m_pScript->GetRefCount();
    EXPECT_EQ(Run("prop:SetCallback(script, 'OnMoved') shark:SetChargeCallback(script, 'OnCharged')"), "");
    // One reference is held by the prop and one by the shark. The function is kept by name, as the
    // next two lines show.
    EXPECT_EQ(m_pScript->GetRefCount(), iCount + 2);
    EXPECT_EQ(m_pProp->m_CallbackFunction, "OnMoved");
    EXPECT_EQ(m_pShark->m_ChargeFunction, "OnCharged");
    // Script values of an instance take no reference, so only the props hold it.
    EXPECT_EQ(Run("script = nil"), "");
    m_pManager->CollectGarbage();
    EXPECT_EQ(m_pScript->GetRefCount(), iCount + 2);
    // Emptying each holder gives back its single reference, which accounts for both that were
    // added.
    m_pProp->m_Callback.Set(nullptr);
    m_pShark->m_ChargeCallback.Set(nullptr);
    EXPECT_EQ(m_pScript->GetRefCount(), iCount);
}

TEST_F(PropMethodsTest, VisEyeTakesLevelsZeroToTwoAndIgnoresNegativeOnes)
{
    FakeVisEyeNode* pEye = MakeNode<FakeVisEyeNode>("eye", nullptr);
    SetGlobalNode("eye", pEye);
    EXPECT_EQ(Run("eye:SetLevel(2)"), "");
    EXPECT_EQ(pEye->m_uiLevel, 2u);
    // The method passes the number on without a range check, as the log shows: -1 arrives as the
    // unsigned value 4294967295 and 3 arrives unchanged. Neither is taken over as the level, which
    // stays at 2.
    EXPECT_EQ(Run("eye:SetLevel(-1) eye:SetLevel(3) eye:CutsceneReset()"), "");
    EXPECT_EQ(pEye->m_uiLevel, 2u);
    EXPECT_THAT(g_PropCalls, ElementsAre("SetLevel 2", "SetLevel 4294967295", "SetLevel 3", "CutsceneReset"));
}

TEST_F(PropMethodsTest, TimelineAndInteractableMethods)
{
    FakeTimelineNode* pTimeline = MakeNode<FakeTimelineNode>("timeline", nullptr);
    FakeInteractableNode* pInteractable = MakeNode<FakeInteractableNode>("lever", nullptr);
    SetGlobalNode("timeline", pTimeline);
    SetGlobalNode("lever", pInteractable);
    EXPECT_EQ(Run("timeline:PauseAt(3.5)"), "");
    EXPECT_EQ(pTimeline->m_fPauseAt, 3.5f);
    EXPECT_EQ(Run("timeline:ClearPause() lever:ScaleDownOff(target) lever:SetCallback(script, 'Pulled')"), "");
    // Clearing the pause puts the time back to 0, the same value as a pause at the very start
    // would have.
    EXPECT_EQ(pTimeline->m_fPauseAt, 0.0f);
    EXPECT_EQ(pInteractable->m_Callback.Get(), m_pScript);
    EXPECT_THAT(g_PropCalls, ElementsAre("PauseAt 3.5", "ClearPause", "ScaleDownOff target",
                                         "Interactable SetCallback Callbacks 'Pulled'"));
    // Gives the script node's reference back while both nodes still exist, before the tear-down
    // starts.
    pInteractable->m_Callback.Set(nullptr);
}
}  // namespace
