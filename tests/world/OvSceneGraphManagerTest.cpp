/*
 * Exercises the scene graph manager and its scenes against the shared window lists and light
 * stacks: where the built-in scenes are shown, what a scene pushes and pops around rendering, the
 * order of updates, and which root each index answers. The fixture gives each test a fresh
 * manager, installed as the global instance, and resets the window and light-stack globals. Tests
 * that need the built-in scenes call CreateRuntimeData themselves, while the others build on
 * CreateScene alone. Nodes passed through Hold stay referenced until TearDown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/OvSgNode.h"
#include "core/OvTestApplication.h"
#include "world/OvWorldRecords.h"
#include "world/OvSceneGraphManager.h"
#include "world/OvSgSceneNode.h"

namespace
{
// A light as a scene reads it.
class TestLight : public OvSgNode, public OvSceneLight
{
public:
    int HasLightDefinition() const override { return m_bHasDefinition; }
    float GetCurrentStrength() const override { return m_fStrength; }
    uint32_t GetDefinitionLightFlags() const override { return m_uiFlags; }
    // These defaults describe a light that a scene puts in the local array; each test case changes
    // only what it needs.
    int m_bHasDefinition = 1;
    float m_fStrength = 1.0f;
    uint32_t m_uiFlags = 0;
};

// A node that records the order of updates and scene updates.
class Recorder : public OvSgNode
{
public:
    // The log is borrowed. Held recorders live until TearDown, longer than a log local to the test
    // body, so no update may reach them after that body ends.
    explicit Recorder(std::vector<std::string>* pLog, const char* pcTag) : m_pLog(pLog), m_Tag(pcTag) {}
    void Update() override { m_pLog->push_back(m_Tag); }
    // The prefix tells the two hooks apart: a recorder tagged "c" writes "c" when updated as a
    // node and "client:c" when called as a scene's client.
    void OnSceneUpdate() override { m_pLog->push_back("client:" + m_Tag); }
    std::vector<std::string>* m_pLog;
    std::string m_Tag;
};

class SceneTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        m_pSaved = OvSceneGraphManager::s_pInstance;
        m_pManager = std::make_unique<OvSceneGraphManager>();
        OvSceneGraphManager::s_pInstance = m_pManager.get();
        // These globals outlive a test. Without the reset, the light counts one test leaves at
        // their maximum, or the window flag another clears, would carry over into the next.
        OvGetWorldWindow() = OvWorldWindow();
        OvGetLightStacks() = OvLightStacks();
    }
    void TearDown() override
    {
        // References are dropped first, while the manager still exists and is still the installed
        // instance; only then does it delete its runtime data and go away.
        for (OvNodeBase* pNode : m_Held)
            OvNodeBase::Release(pNode);
        m_pManager->DeleteRuntimeData();
        m_pManager.reset();
        OvSceneGraphManager::s_pInstance = m_pSaved;
    }
    template <class T>
    T* Hold(T* pNode)
    {
        // Takes a reference that TearDown gives back. For a node that already carries one from
        // CreateScene, call Hold before releasing that one, so the count never reaches zero in
        // between.
        pNode->AddRef();
        m_Held.push_back(pNode);
        return pNode;
    }

    std::unique_ptr<OvSceneGraphManager> m_pManager;
    std::vector<OvNodeBase*> m_Held;
    OvNodeBase* m_pSaved = nullptr;
};
}  // namespace

TEST_F(SceneTest, BuiltInScenesAreShownByTheirWindows)
{
    EXPECT_EQ(m_pManager->m_iPriority, -945);
    ASSERT_EQ(m_pManager->CreateRuntimeData(), 1);
    OvWorldWindow& windows = OvGetWorldWindow();
    // ASSERT stops the test here, since the next line reads element 0 and would run off an empty
    // list.
    ASSERT_EQ(windows.m_DefaultWindowScenes.size(), 1u);
    EXPECT_STREQ(windows.m_DefaultWindowScenes[0]->GetName(), "OvDefaultScene");
    ASSERT_EQ(windows.m_OverlayWindowScenes.size(), 1u);
    EXPECT_STREQ(windows.m_OverlayWindowScenes[0]->GetName(), "OverlayScene");
    OvSgSceneNode* pScene = m_pManager->GetDefaultScene();
    // Comparing with the whole mask requires every bit in it: with a mask of 0x3, a scene having
    // only 0x1 would fail, though a plain nonzero test would pass.
    EXPECT_EQ(pScene->m_uiExtFlags & OV_SCENE_EXT_FLAGS, OV_SCENE_EXT_FLAGS);
    EXPECT_EQ(m_pManager->GetRootNode(OV_SCENE_ROOT_ATTACH_INDEX), pScene);

    OvSgNode* pChild = Hold(new OvSgNode);
    m_pManager->AddToDefaultScene(pChild);
    EXPECT_EQ(pScene->GetFirstChild(), pChild);
}

TEST_F(SceneTest, StartUpFailsWithoutTheWindows)
{
    OvGetWorldWindow().m_bHasWindows = 0;
    EXPECT_EQ(m_pManager->CreateRuntimeData(), 0);
}

TEST_F(SceneTest, DefaultSettingsPushNoFogOrScatteringAndPositiveFarPushesFog)
{
    OvSgSceneNode* pScene = Hold(m_pManager->CreateScene());
    OvNodeBase::Release(pScene);   // CreateScene's reference; Hold keeps one
    OvLightStacks& lights = OvGetLightStacks();
    pScene->PushRenderState();
    EXPECT_TRUE(lights.m_FogStack.empty());
    EXPECT_TRUE(lights.m_ScatterStack.empty());
    pScene->PopRenderState();

    // A positive far distance alone is enough for fog to be pushed.
    pScene->m_Fog.FogFar = 50.0f;   // FogNear stays -1
    pScene->m_Scatter.RaylieghHeight = 2.0f;
    pScene->PushRenderState();
    ASSERT_EQ(lights.m_FogStack.size(), 1u);
    // The stack holds the address of the scene's own fog settings, so the scene must stay alive
    // until the matching pop.
    EXPECT_EQ(lights.m_FogStack[0], &pScene->m_Fog);
    EXPECT_EQ(lights.m_ScatterStack.size(), 1u);
    pScene->PopRenderState();
    EXPECT_TRUE(lights.m_FogStack.empty());
    EXPECT_TRUE(lights.m_ScatterStack.empty());
}

TEST_F(SceneTest, LightsAreSortedFilteredAndDroppedWhenArraysAreFull)
{
    OvSgSceneNode* pScene = Hold(m_pManager->CreateScene());
    OvNodeBase::Release(pScene);
    struct Case
    {
        float fStrength;
        uint32_t uiFlags;
        int bEnabled;
        int bDefinition;
        int iGoes;   // 0 nowhere, 1 local, 2 global
    };
    // Row numbers match the "case" in a failure message. Strength 0.0009765625 (1/1024) is still
    // accepted while 0.0009 is not; either of the top two flag bits sends a light to the global
    // array, but 0x20000000 leaves it local. A disabled light or one without a definition goes
    // nowhere.
    const Case aCases[] = {{1.0f, 0, 1, 1, 1},           {0.0009765625f, 0, 1, 1, 1}, {0.0009f, 0, 1, 1, 0},
                           {1.0f, 0x80000000u, 1, 1, 2}, {1.0f, 0x40000000u, 1, 1, 2}, {1.0f, 0x20000000u, 1, 1, 1},
                           {1.0f, 0, 0, 1, 0},           {1.0f, 0, 1, 0, 0}};
    std::vector<TestLight*> apLights;
    for (const Case& c : aCases)
    {
        TestLight* pLight = Hold(new TestLight);
        pLight->m_fStrength = c.fStrength;
        pLight->m_uiFlags = c.uiFlags;
        pLight->m_bHasDefinition = c.bDefinition;
        if (!c.bEnabled)
            pLight->m_uiBaseFlags &= ~Bnf_Enabled;
        // TestLight has two bases, so the cast settles which base's address is stored; the search
        // below compares the same kind of pointer.
        pScene->m_Lights.Append(static_cast<OvNodeBase*>(pLight));
        apLights.push_back(pLight);
    }
    OvLightStacks& lights = OvGetLightStacks();
    pScene->PushRenderState();
    for (size_t i = 0; i < apLights.size(); ++i)
    {
        OvNodeBase* pNode = apLights[i];
        const bool bLocal = std::find(lights.m_apLocal, lights.m_apLocal + lights.m_uiLocalCount, pNode) !=
                            lights.m_apLocal + lights.m_uiLocalCount;
        const bool bGlobal = std::find(lights.m_apGlobal, lights.m_apGlobal + lights.m_uiGlobalCount, pNode) !=
                             lights.m_apGlobal + lights.m_uiGlobalCount;
        EXPECT_EQ(bLocal ? 1 : bGlobal ? 2 : 0, aCases[i].iGoes) << "case " << i;
    }
    pScene->PopRenderState();

    // Full arrays drop the scene's lights and projectors; the pops restore them.
    lights.m_uiLocalCount = OV_MAX_ACTIVE_LIGHTS;
    // One global slot is left for two candidates, rows 3 and 4, so one fits and the other is
    // dropped. The pop must then take off one entry, not two, to get back to the maximum minus
    // one.
    lights.m_uiGlobalCount = OV_MAX_ACTIVE_LIGHTS - 1;
    lights.m_uiProjectorCount = OV_MAX_ACTIVE_PROJECTORS;
    pScene->m_Projectors.Append(static_cast<OvNodeBase*>(apLights[0]));
    pScene->PushRenderState();
    pScene->PushProjectors();
    EXPECT_EQ(lights.m_uiLocalCount, OV_MAX_ACTIVE_LIGHTS);
    EXPECT_EQ(lights.m_uiGlobalCount, OV_MAX_ACTIVE_LIGHTS);
    EXPECT_EQ(lights.m_uiProjectorCount, OV_MAX_ACTIVE_PROJECTORS);
    pScene->PopProjectors();
    pScene->PopRenderState();
    EXPECT_EQ(lights.m_uiLocalCount, OV_MAX_ACTIVE_LIGHTS);
    EXPECT_EQ(lights.m_uiGlobalCount, OV_MAX_ACTIVE_LIGHTS - 1);
    EXPECT_EQ(lights.m_uiProjectorCount, OV_MAX_ACTIVE_PROJECTORS);
}

TEST_F(SceneTest, ScenesUpdateNewestFirstWithTheirClientsAndSkipLoadMarkedOnes)
{
    ASSERT_EQ(m_pManager->CreateRuntimeData(), 1);
    OvSgSceneNode* pNewest = Hold(m_pManager->CreateScene());
    OvNodeBase::Release(pNewest);
    std::vector<std::string> log;
    Recorder* pInDefault = Hold(new Recorder(&log, "default"));
    Recorder* pInOverlay = Hold(new Recorder(&log, "overlay"));
    Recorder* pInNewest = Hold(new Recorder(&log, "newest"));
    // Attached with AddClient rather than as a child, so it is logged once, after the scene's own
    // children and before the next scene.
    Recorder* pClient = Hold(new Recorder(&log, "c"));
    m_pManager->GetDefaultScene()->AddChild(pInDefault);
    m_pManager->GetOverlayScene()->AddChild(pInOverlay);
    pNewest->AddChild(pInNewest);
    pNewest->AddClient(pClient);

    m_pManager->UpdateAllScenes();
    EXPECT_EQ(log, (std::vector<std::string>{"newest", "client:c", "overlay", "default"}));
    EXPECT_EQ(m_pManager->m_pUpdatingScene, nullptr);

    log.clear();
    pNewest->m_uiExtFlags |= Bnf_AsyncOutOfService;
    // Any node will do as a stale entry, because only the list's count is checked after the
    // skipped update.
    pNewest->m_Lights.Append(static_cast<OvNodeBase*>(pClient));
    m_pManager->UpdateAllScenes();
    EXPECT_EQ(log, (std::vector<std::string>{"overlay", "default"}));
    // The skipped update leaves no stale light behind.
    EXPECT_EQ(pNewest->m_Lights.m_uiCount, 0u);

    OvLightStacks& lights = OvGetLightStacks();
    pNewest->m_Fog.FogFar = 10.0f;
    pNewest->VisitRender(Bnf_Enabled);
    EXPECT_TRUE(lights.m_FogStack.empty());

    pNewest->RemoveFromTree(1, 1);
    pNewest->DeleteRuntimeData();
    EXPECT_EQ(pNewest->GetClients().GetCount(), 0u);
}

TEST_F(SceneTest, SkippedUpdateEmptiesTheFrameLists)
{
    OvSgSceneNode* pScene = Hold(m_pManager->CreateScene());
    OvNodeBase::Release(pScene);
    TestLight* pLight = Hold(new TestLight);
    pScene->m_Lights.Append(static_cast<OvNodeBase*>(pLight));
    pScene->m_Projectors.Append(static_cast<OvNodeBase*>(pLight));
    // This skip comes from a cleared base flag, not the extended flag used in the previous test,
    // and must empty both lists just the same.
    pScene->m_uiBaseFlags &= ~Bnf_ActiveUpdate;
    m_pManager->UpdateAllScenes();
    EXPECT_EQ(pScene->m_Lights.m_uiCount, 0u);
    EXPECT_EQ(pScene->m_Projectors.m_uiCount, 0u);
    pScene->m_Lights.Append(static_cast<OvNodeBase*>(pLight));
    // Calling the scene directly, without the manager's loop, shows that the scene's own update
    // path does the emptying.
    pScene->UpdateTree(OV_SCENE_UPDATE_MASK);
    EXPECT_EQ(pScene->m_Lights.m_uiCount, 0u);
}

TEST_F(SceneTest, RemovedSceneLeavesEveryWindow)
{
    OvSgSceneNode* pScene = Hold(m_pManager->CreateScene());
    OvNodeBase::Release(pScene);
    OvWorldWindow& windows = OvGetWorldWindow();
    // CreateRuntimeData is not called here, so this scene is the only entry in either list and an
    // empty list proves its removal.
    windows.m_DefaultWindowScenes.push_back(pScene);
    windows.m_OverlayWindowScenes.push_back(pScene);
    pScene->RemoveFromTree(1, 1);
    EXPECT_TRUE(windows.m_DefaultWindowScenes.empty());
    EXPECT_TRUE(windows.m_OverlayWindowScenes.empty());
}

// The manager's own roots are its built-in scenes (default first, overlay
// second) however many scenes are made in front of them in its list; it has no
// third root, so the index the application attaches previews to answers the
// default scene. Before the built-in scenes exist every root is null.
TEST_F(SceneTest, RootNodesAreTheBuiltInScenesWhateverElseIsListed)
{
    const OvSceneGraphManagerInterface& roots = *m_pManager;
    for (int iIndex : {-1, 0, 1, OV_SCENE_ROOT_ATTACH_INDEX, 3})
        EXPECT_EQ(roots.GetRootNode(iIndex), nullptr) << iIndex;
    ASSERT_EQ(m_pManager->CreateRuntimeData(), 1);
    // Fetched once before the loop, so each round compares against the same two nodes even as up
    // to three more scenes are added.
    OvSgNode* pDefault = m_pManager->GetDefaultScene();
    OvSgNode* pOverlay = m_pManager->GetOverlayScene();
    for (int iExtra = 0; iExtra <= 3; ++iExtra)
    {
        SCOPED_TRACE(iExtra);
        if (iExtra > 0)
            OvNodeBase::Release(Hold(m_pManager->CreateScene()));
        EXPECT_EQ(roots.GetRootNode(0), pDefault);
        EXPECT_EQ(roots.GetRootNode(1), pOverlay);
        EXPECT_EQ(roots.GetRootNode(OV_SCENE_ROOT_ATTACH_INDEX), pDefault);
        EXPECT_EQ(roots.GetRootNode(3), nullptr);
        EXPECT_EQ(roots.GetRootNode(-1), nullptr);
    }
}
