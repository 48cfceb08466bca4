/*
 * Gives each prop test a fresh scene below one root, with the Lua state opened, a fixed random
 * seed and a fake game behind the props. The Make helpers create nodes and place them directly,
 * Frames runs the scene from the root, and scripts report back through PropRecord into
 * g_PropRecords. TearDown first cuts the links that managers, the window and the actors hold to
 * scene nodes and then releases the scene, so nothing is left pointing at freed nodes.
 */
#include "OvPropTestFixture.h"

#include "script/OvSceneTestSupport.h"

#include "actor/OvActorStateBase.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvRandom.h"
#include "render/OvSgEntityNode.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvClockManager.h"
#include "script/OvDefLuaScriptNode.h"
#include "script/OvLuaBindingRegistrar.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvLuaWrapper.h"
#include "script/OvSgLuaScriptNode.h"
#include "world/OvSgCameraNode.h"

// Shared by all tests in the program, as the Lua binding is a plain function; SetUp empties it.
std::vector<std::string> g_PropRecords;

namespace
{
void PropRecord(const char* pcText)
{
    // A null text is recorded as an empty string, so the call still counts as an entry.
    g_PropRecords.push_back(pcText ? pcText : "");
}

void RegisterPropTestBindings(lua_State* pState, int*)
{
    // The globals table is pushed as the table to register into, and popped afterwards to leave
    // the Lua stack as it was.
    lua_pushvalue(pState, LUA_GLOBALSINDEX);
    OvLuaRegisterFunction(pState, "PropRecord", &PropRecord);
    lua_pop(pState, 1);
}
// A global object, so the binding is registered at program start, before a fixture opens the Lua
// state.
const OvLuaBindingRegistrar g_PropTestBindings(OV_LUA_BINDINGS_GAME, "prop tests", &RegisterPropTestBindings);
// Not reset between tests, so each script gets a file name that is new in the whole run:
// prop_1.lua, prop_2.lua and so on.
int g_iScriptCount = 0;

// A behaviour that only reports its id.
class IdState : public OvActorStateBase
{
public:
    explicit IdState(int32_t iId) { m_iId = iId; }
    OvActorStateBase* Clone() const override { return new IdState(m_iId); }
};
}  // namespace

OvMatrix44 Translation(float x, float y, float z)
{
    OvMatrix44 m;
    m.SetTranslation(OvVector3(x, y, z));
    return m;
}

OvMatrix44 RotationY(float fDegrees, const OvVector3& at)
{
    OvMatrix44 m;
    m.SetRotationEulerDegrees(OvVector3(0.0f, fDegrees, 0.0f));
    m.SetTranslation(at);
    return m;
}

void ExpectMatrixNear(const OvMatrix44& a, const OvMatrix44& b, float fTolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], fTolerance) << "row " << r << " column " << c;
}

void PropSceneFixture::SetUpTestSuite()
{
    OvTestBuildAndNumberClasses();
}

void PropSceneFixture::SetUp()
{
    m_pLua = OvLuaScriptManager::Get();
    ASSERT_NE(m_pLua, nullptr);
    m_pLua->SuspendScripts(0);
    ASSERT_EQ(m_pLua->Open(), 1);
    m_pLua->CreateRuntimeData();
    SetPaused(false);
    SetFrameTime(0.1f);
    // The same seed each time makes random choices repeat from run to run and independent of the
    // order of tests.
    OvRandom::Engine().Seed(1);
    ClearLines();
    g_PropRecords.clear();
    // The previous services are kept, and TearDown installs them again.
    m_pSavedGame = OvSetPropGameServices(&m_Game);
    m_pRoot = MakeNode<OvSgNode>("root", nullptr);
    m_App.m_SceneRoots.push_back(m_pRoot);
}

void PropSceneFixture::TearDown()
{
    OvSetPropGameServices(m_pSavedGame);
    if (OvWindowManagerBase* pWindows = OvWindowManagerBase::Get())
    {
        OvSetCountedLink(pWindows->m_pDefaultWindow, static_cast<OvSgWindowNodeBase*>(nullptr));
        OvSetCountedLink(pWindows->m_pCurrentWindow, static_cast<OvSgWindowNodeBase*>(nullptr));
        // Empties the list by its count alone, so that no entry for a node of this scene is left
        // to run later.
        pWindows->m_LateUpdateList.m_uiCount = 0;
    }
    if (m_pWindow)
        OvSetCountedLink(m_pWindow->Active_Camera, static_cast<OvSgCameraNode*>(nullptr));
    // The instance list is made of plain pointers from actor to actor, so it is cut while all of
    // them still exist.
    for (OvSgActorNode* pActor : m_Actors)
        pActor->m_pNextInstance = nullptr;
    m_Actors.clear();
    // A new fake game forgets the first actor and the player, which are about to be released.
    m_Game = FakePropGame();
    m_pWindow = nullptr;
    m_App.ClearNamedNodes();
    OvTestReleaseScene(m_App, *m_pLua, m_pRoot, m_Nodes);
    ClearLines();
    SetPaused(false);
}

OvSgEntityNode* PropSceneFixture::MakeEntity(const char* pcName, const OvMatrix44& local)
{
    OvSgEntityNode* pEntity = MakeNode<OvSgEntityNode>(pcName, m_pRoot);
    Place(pEntity, local);
    return pEntity;
}

OvSgTransformNode* PropSceneFixture::MakeMarker(const char* pcName, const OvMatrix44& world)
{
    OvSgTransformNode* pNode = MakeNode<OvSgTransformNode>(pcName, m_pRoot);
    Place(pNode, world);
    return pNode;
}

// Writes the local matrix and both world matrices, so a read before the first update already finds
// the node in place. Using one matrix for both fits nodes directly below the root, which adds no
// transform.
void PropSceneFixture::Place(OvSgTransformNode* pNode, const OvMatrix44& world)
{
    *pNode->GetLocalMatrixForWrite() = world;
    pNode->GetWorldMatrix(0) = world;
    pNode->GetWorldMatrix(1) = world;
}

// The actor has no parent and its position is that of a separate "<name>_model" marker below the
// root. Actors are chained in the order they are made: for a third one, the second gets the link,
// while m_pFirst stays on the first.
OvSgActorNode* PropSceneFixture::MakeActor(const char* pcName, uint32_t uiRelationship, const OvVector3& position)
{
    OvSgActorNode* pActor = MakeNode<OvSgActorNode>(pcName, nullptr);
    std::string model = std::string(pcName) + "_model";
    OvSgTransformNode* pModel = MakeMarker(model.c_str(), Translation(position.x, position.y, position.z));
    pActor->SetTransformNode(pModel);
    pActor->BuildStateMachines();
    pActor->m_uiRelationshipToHumanPlayer = uiRelationship;
    if (!m_Actors.empty())
        m_Actors.back()->m_pNextInstance = pActor;
    else
        m_Game.m_pFirst = pActor;
    m_Actors.push_back(pActor);
    return pActor;
}

void PropSceneFixture::MakePlayer(OvSgActorNode* pActor, int32_t iBehaviour)
{
    m_Game.m_pPlayer = pActor;
    // A negative id just makes the actor the player and leaves its state machine alone.
    if (iBehaviour < 0)
        return;
    pActor->m_BehaviourMachine.RegisterState(new IdState(iBehaviour));
    pActor->m_BehaviourMachine.ChangeState(iBehaviour, 0, 1);
}

OvSgLuaScriptNode* PropSceneFixture::MakeScript(const char* pcName, const char* pcText)
{
    const std::string file = "prop_" + std::to_string(++g_iScriptCount) + ".lua";
    auto* pDef = static_cast<OvDefLuaScriptNode*>(m_pLua->CreateNode(file.c_str(), &OvDefLuaScriptNode::s_Rtti));
    Adopt(pDef);
    pDef->SetScriptFilename(file.c_str());
    // The text goes into the application's table of files under the new name, so no file on disk
    // is needed. It is there before the instance is made and updated.
    m_App.m_Files[file] = pcText;
    auto* pScript = Adopt(static_cast<OvSgLuaScriptNode*>(pDef->CreateInstance(0, pcName, m_pRoot, 0)));
    // Updated once here, so the caller need not run a frame first.
    pScript->ScriptNodeUpdate();
    return pScript;
}

OvSgCameraNode* PropSceneFixture::MakeDefaultCamera(const OvMatrix44& world)
{
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    // The window is made once per test. A second call adds another camera and makes that one
    // active, while the earlier camera stays in the scene.
    if (!m_pWindow)
    {
        m_pWindow = MakeNode<OvSgWindowNodeBase>("OvDefaultWindow", nullptr);
        OvSetCountedLink(pWindows->m_pDefaultWindow, m_pWindow);
    }
    OvSgCameraNode* pCamera = MakeNode<OvSgCameraNode>("camera", m_pRoot);
    Place(pCamera, world);
    OvSetCountedLink(m_pWindow->Active_Camera, pCamera);
    return pCamera;
}

void PropSceneFixture::ResetProp(OvSgNode* pProp)
{
    pProp->Reset(nullptr);
    pProp->PostReset();
}

// Runs from m_pRoot. Actors made by MakeActor have no parent and so are not below it, though their
// model markers are.
void PropSceneFixture::Frames(int iCount)
{
    OvTestRunSceneFrames(m_App, {m_pRoot}, iCount);
}

std::vector<std::string> PropSceneFixture::Lines() const
{
    return OvTestScriptLines(*m_pLua);
}

// Blanks the lines in place and keeps their number, so m_pLua must be set before the call.
void PropSceneFixture::ClearLines()
{
    for (auto& line : m_pLua->m_aLines)
        line.m_Text = "";
}

// Does nothing when there is no clock manager. The step count is written in both cases, so
// unpausing replaces an earlier one too.
void PropSceneFixture::SetPaused(bool bPaused, int32_t iStepFrames)
{
    if (OvClockManager* pClock = OvClockManager::Get())
    {
        pClock->m_bPaused = bPaused ? 1 : 0;
        pClock->m_iStepFrames = iStepFrames;
    }
}
