#pragma once
// Test engine classes, test bindings and the scene fixture shared by the script
// instance and binding tests.
//
// Classes: TestRenderNode (record name "OvSgRenderNode", what "model" looks for),
// TestPropNode (with a method table: stand-ins for "__eq" and "__gc" and two
// members), TestVineNode (a prop without a table of its own), TestPlainNode (no
// table anywhere; counts the messages it handles), and two mini-game objects
// bound to the classes OvAdventureGame_MiniGameBase and Starwake_MiniBeacon.
//
// Bindings (registered on every opened state by a registrar, after the
// engine's): globals named Test... that record, wait, call into script nodes and
// echo every parameter and result kind; the prop table (stand-ins for "__eq" and
// "__gc", "SetValue", "GetValue", "Kind"); and, only while no real node method
// table is registered, a stand-in node table ("__eq", "__gc", "IsEqual").
//
// The fixture opens the script manager on the test application, with a scene
// root updated by RunFrame, the clock running, the message lines empty and the
// manager findable as the message channels' owner.
// Ownership: the fixture holds one reference on each node it made and unlinks
// the scene at the end. Thread: the test's thread. Errors: none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvScriptTestApp.h"
#include "core/OvSgNode.h"
#include "script/OvLuaWrapper.h"

class OvDefLuaScriptNode;
class OvLuaScriptManager;
class OvSgLuaScriptNode;
class OvClockManager;

class TestRenderNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(TestRenderNode)
};

class TestPropNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(TestPropNode)

public:
    void SetValue(int32_t iValue) { m_iValue = iValue; }
    int32_t GetValue() const { return m_iValue; }
    virtual int32_t Kind() const { return 1; }
    int32_t m_iValue = 0;
};

class TestVineNode : public TestPropNode
{
    OV_DECLARE_NODE_CLASS(TestVineNode)

public:
    int32_t Kind() const override { return 2; }
};

class TestPlainNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(TestPlainNode)

public:
    void HandleMessage(OvMessage* pMessage) override
    {
        ++m_iMessages;
        OvSgNode::HandleMessage(pMessage);
    }
    int m_iMessages = 0;
};

class TestMiniBase
{
public:
    virtual ~TestMiniBase() = default;
};

class TestMiniBeacon : public TestMiniBase
{
public:
    int32_t Lit() const { return 23; }
};

template <>
struct OvLuaBoundClass<TestMiniBase>
{
    static OvLuaBindingClass* Get() { return &g_MiniGameBaseBindingClass; }
};
template <>
struct OvLuaBoundClass<TestMiniBeacon>
{
    static OvLuaBindingClass* Get() { return &g_MiniBeaconBindingClass; }
};

// What the test bindings saw.
struct TestBindingLog
{
    std::vector<std::string> m_Records;      // TestRecord texts, in order
    std::vector<int> m_WaitStatuses;         // lua_status seen by each TestWaitOne call
    std::vector<int> m_WaitTops;             // lua_gettop seen by each TestWaitSeconds call
    std::string m_EngineString;              // the last TestEchoEngineString argument
    OvVector3 m_Vector;                      // the last TestEchoVector argument
};
extern TestBindingLog g_TestLog;
extern TestMiniBase g_TestMiniBase;
extern TestMiniBeacon g_TestMiniBeacon;
// What TestCountedProp returns (with a reference added for the wrapper).
extern TestPropNode* g_pTestCountedProp;

class ScriptSceneFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A definition named pcName of the file, whose text the application serves.
    OvDefLuaScriptNode* MakeDef(const char* pcName, const char* pcFile, const char* pcText);
    // An instance under the parent (the scene root by default), held by the fixture.
    OvSgLuaScriptNode* MakeInstance(OvDefLuaScriptNode* pDef, const char* pcName, OvSgNode* pParent = nullptr);
    // A node of the class, linked under the parent when one is given, held by the fixture.
    template <class T>
    T* MakeNode(const char* pcName, OvSgNode* pParent)
    {
        T* pNode = new T;
        pNode->AddRef();
        pNode->SetName(pcName);
        m_Nodes.push_back(pNode);
        if (pParent)
            pParent->AddChild(pNode);
        return pNode;
    }
    void Frames(int iCount = 1);
    // The message lines, in line order, without empty ones.
    std::vector<std::string> Lines() const;
    void ClearLines();
    // Runs the text on the main thread: "" when it succeeds, else the message.
    std::string Run(const char* pcText);
    // The type of env[key] and, for strings and numbers, its text.
    int EnvType(OvSgLuaScriptNode* pNode, const char* pcKey);
    std::string EnvText(OvSgLuaScriptNode* pNode, const char* pcKey);
    // The node env[key] holds, or null.
    OvNodeBase* EnvNode(OvSgLuaScriptNode* pNode, const char* pcKey);

    OvScriptTestApp m_App;
    OvLuaScriptManager* m_pManager = nullptr;
    OvClockManager* m_pClock = nullptr;
    lua_State* m_pState = nullptr;
    OvSgNode* m_pRoot = nullptr;
    std::vector<OvNodeBase*> m_Nodes;
};
