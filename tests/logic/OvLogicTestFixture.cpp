/*
 * Builds a small running scene around the script manager for each test and takes it apart
 * afterwards. SetUp opens the script manager, chains it behind the test manager and creates the
 * root under which scripts are placed; Frames and LateFrames then advance the application. Scripts
 * report back through LogicRecord into g_LogicRecords, which SetUp empties. Classes are numbered
 * once for the suite, before the first node is made.
 */
#include "OvLogicTestFixture.h"

#include "script/OvSceneTestSupport.h"

#include "core/OvFrameBufferIndex.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvClockManager.h"
#include "runtime/OvMessageManager.h"
#include "script/OvDefLuaScriptNode.h"
#include "script/OvLuaBindingRegistrar.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvLuaWrapper.h"
#include "script/OvSgLuaScriptNode.h"

std::vector<std::string> g_LogicRecords;

namespace
{
void LogicRecord(const char* pcText)
{
    // A null text is recorded as an empty string, since std::string must not be built from null.
    g_LogicRecords.push_back(pcText ? pcText : "");
}

void RegisterLogicTestBindings(lua_State* pState, int*)
{
    // The globals table is pushed for the registration and popped again, which leaves the Lua
    // stack as it was.
    lua_pushvalue(pState, LUA_GLOBALSINDEX);
    OvLuaRegisterFunction(pState, "LogicRecord", &LogicRecord);
    lua_pop(pState, 1);
}
// Registers through its constructor during static initialisation, so no test has to call anything.
const OvLuaBindingRegistrar g_LogicTestBindings(OV_LUA_BINDINGS_GAME, "logic tests", &RegisterLogicTestBindings);
// Not reset between tests, so a script file name such as "logic_1.lua" is used once per run.
int g_iScriptCount = 0;
}  // namespace

void LogicSceneFixture::SetUpTestSuite()
{
    OvTestBuildAndNumberClasses();
}

void LogicSceneFixture::SetUp()
{
    m_pLua = OvLuaScriptManager::Get();
    ASSERT_NE(m_pLua, nullptr);
    m_pLua->SuspendScripts(0);
    ASSERT_EQ(m_pLua->Open(), 1);
    m_pLua->CreateRuntimeData();
    m_TestManager.m_MessageHandlers.Append(&m_Alpha);
    m_TestManager.m_MessageHandlers.Append(&m_Beta);
    m_TestManager.m_pNextManager = m_pLua;
    m_App.m_pFirstManager = &m_TestManager;
    OvClockManager* pClock = OvClockManager::Get();
    ASSERT_NE(pClock, nullptr);
    pClock->m_bPaused = 0;
    pClock->m_iStepFrames = 0;
    // The script manager outlives the test, so its message lines could otherwise carry over.
    for (auto& line : m_pLua->m_aLines)
        line.m_Text = "";
    g_LogicRecords.clear();
    m_pRoot = MakeNode<OvSgNode>("root", nullptr);
    m_App.m_SceneRoots.push_back(m_pRoot);
}

void LogicSceneFixture::TearDown()
{
    OvTestReleaseScene(m_App, *m_pLua, m_pRoot, m_Nodes);
    m_App.m_pFirstManager = nullptr;
    m_TestManager.m_MessageHandlers.m_uiCount = 0;
    for (auto& line : m_pLua->m_aLines)
        line.m_Text = "";
}

OvSgLuaScriptNode* LogicSceneFixture::MakeScript(const char* pcName, const char* pcText, OvSgNode* pParent)
{
    const std::string file = "logic_" + std::to_string(++g_iScriptCount) + ".lua";
    auto* pDef = static_cast<OvDefLuaScriptNode*>(m_pLua->CreateNode(file.c_str(), &OvDefLuaScriptNode::s_Rtti));
    Adopt(pDef);
    pDef->SetScriptFilename(file.c_str());
    // The text has to be in the application's files before the instance is created from the
    // definition.
    m_App.m_Files[file] = pcText;
    return Adopt(static_cast<OvSgLuaScriptNode*>(pDef->CreateInstance(0, pcName, pParent ? pParent : m_pRoot, 0)));
}

void LogicSceneFixture::Frames(int iCount)
{
    for (int i = 0; i < iCount; ++i)
        m_App.RunFrame();
}

void LogicSceneFixture::LateFrames(int iCount)
{
    OvTestRunSceneFrames(m_App, m_App.m_SceneRoots, iCount);
}

std::vector<std::string> LogicSceneFixture::Lines() const
{
    return OvTestScriptLines(*m_pLua);
}

int32_t LogicSceneFixture::IndexOf(const char* pcChannel)
{
    int32_t iIndex = -1;
    FindMessageHandler(pcChannel, &iIndex);
    return iIndex;
}
