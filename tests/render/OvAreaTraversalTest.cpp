/*
 * Drives area nodes through their update and render traversals and compares the resulting log, so
 * the expected vectors pin down both which nodes ran and in what order. Areas, logging children
 * and the recording portal system append to the same m_Log, which is why a test clears it between
 * traversals. Updates run inside the call while the worker count is zero, as the fixture leaves
 * it; with workers they wait in a ring until Join. The render tests turn the portal system's
 * built-in behaviour off to isolate what an area's own traversal draws.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/OvAreaTestFixture.h"

namespace
{
// A node whose Run counts, for the worker rings.
class CountingJob : public OvNodeBase
{
public:
    void Run(OvThreadBase*) override { ++m_iRuns; }
    // A plain counter, which the tests read after Join, once the posted jobs have run.
    int m_iRuns = 0;
};
}  // namespace

// Adds a root node to the fixture, so that areas made under it are siblings and the rules for
// walking sibling runs can be exercised.
class AreaTraversalTest : public OvAreaTest
{
protected:
    void SetUp() override
    {
        OvAreaTest::SetUp();
        m_pRoot = Keep(new OvSgNode);
        m_pRoot->AddRef();
        m_pRoot->SetName("Root");
        m_pRoot->m_uiBaseFlags &= ~Bnf_ResetPending;
    }

    // Makes a child that logs into the same m_Log as the areas, which lets one vector show the
    // order of child and area. Reset pending is cleared here as MakeArea does for areas.
    OvLoggingChild* MakeChild(const char* pcName, OvSgNode* pParent)
    {
        auto* pChild = Keep(new OvLoggingChild(pcName, &m_Log));
        pChild->AddRef();
        pChild->m_uiBaseFlags &= ~Bnf_ResetPending;
        pParent->AddChild(pChild);
        return pChild;
    }

    OvSgNode* m_pRoot = nullptr;
};

// --- Update ----------------------------------------------------------------------------------

TEST_F(AreaTraversalTest, TheUpdateRunsTheChildrenFirstAsTheUpdateAreaWithoutHooks)
{
    OvLoggingArea* pArea = MakeArea("Room", MakeAreaDefinition("Room", 2), m_pRoot);
    OvLoggingChild* pChild = MakeChild("Lamp", pArea);
    // The hook node is in no tree, so it could reach the log just through its "prehook" and
    // "posthook" entries. Their absence from the expected log shows that an area's update leaves
    // both hooks uncalled.
    OvLoggingChild* pHook = Keep(new OvLoggingChild("Hook", &m_Log));
    pHook->AddRef();
    pArea->SetPreUpdateHook(pHook);
    pArea->SetPostUpdateHook(pHook);
    OvSgNode* pOuterScope = m_pRoot;
    // Scope and update area start as the root rather than null, so the checks after the traversal
    // can tell restoring the former value from merely clearing it.
    OvSgNode::CurrentUpdateScope = pOuterScope;
    OvSgNode* pOuterArea = m_pRoot;
    m_pScenes->m_pUpdatingArea = pOuterArea;
    m_pRoot->m_uiExtFlags |= Bnf_WorldChangedLastFrame;

    pArea->UpdateTree(OV_UPDATE_MASK);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"update Lamp", "update Room"}))
        << "an area with portals updates from its first frame: 0x400 is set at construction";
    EXPECT_EQ(pChild->m_pSeenArea, pArea);
    EXPECT_EQ(pChild->m_pSeenScope, pArea) << "areas are local-scope nodes";
    EXPECT_EQ(m_pScenes->m_pUpdatingArea, pOuterArea);
    EXPECT_EQ(OvSgNode::CurrentUpdateScope, pOuterScope);
    EXPECT_EQ(pArea->m_uiUpdateMask, OV_UPDATE_MASK);
    EXPECT_NE(pArea->m_uiExtFlags & Bnf_WorldChanged, 0u) << "a changed parent marks the area";
    EXPECT_EQ(m_App.m_DirtyTransforms, std::vector<OvSgNode*>{pArea});
    // CurrentUpdateScope is static and would carry a pointer to this test's root into the next
    // test.
    OvSgNode::CurrentUpdateScope = nullptr;
    m_pScenes->m_pUpdatingArea = nullptr;
}

TEST_F(AreaTraversalTest, AnAreaWithPortalsUpdatesItsSubtreeOnlyWhileSeenThroughAPortal)
{
    struct Case
    {
        uint32_t m_uiPortals;
        bool m_bSeen;
        bool m_bUpdates;
    };
    // Seen with two portals updates; unseen with two portals silences the area and its child
    // alike; with the portal flag cleared, being unseen no longer matters.
    for (const Case& c : {Case{2, true, true}, Case{2, false, false}, Case{0, false, true}})
    {
        m_Log.clear();
        OvLoggingArea* pArea = MakeArea("Room", MakeAreaDefinition("Room", c.m_uiPortals), m_pRoot);
        MakeChild("Lamp", pArea);
        // A new area carries this flag even with zero portals, until its first render traversal
        // finds none and clears it. No render runs here, so it is cleared by hand.
        if (c.m_uiPortals == 0)
            pArea->m_uiBaseFlags &= ~OV_AREA_HAS_PORTALS;   // as the first render leaves it
        if (!c.m_bSeen)
            pArea->m_uiBaseFlags &= ~OV_AREA_SEEN_THROUGH_PORTAL;
        pArea->UpdateTree(OV_UPDATE_MASK);
        EXPECT_EQ(!m_Log.empty(), c.m_bUpdates) << c.m_uiPortals << " " << c.m_bSeen;
        // Leaves the root empty, so the next round's area is again its sole child.
        pArea->RemoveFromTree(1, 0);
    }
}

TEST_F(AreaTraversalTest, OnlyTheFirstOfARunOfSiblingsWalksTheFollowingOnes)
{
    OvDefAreaNode* pDef = MakeAreaDefinition("Room", 0);
    MakeArea("A", pDef, m_pRoot);
    OvLoggingArea* pB = MakeArea("B", pDef, m_pRoot);
    MakeArea("C", pDef, m_pRoot);
    // B is not the first child, so the call stays with B, while the call on A below goes on to B
    // and C. If each call walked the following siblings, calling all three in turn would update A
    // once, B twice and C three times.
    pB->UpdateTree(OV_UPDATE_MASK);
    EXPECT_EQ(m_Log, std::vector<std::string>{"update B"});
    m_Log.clear();
    m_pRoot->GetFirstChild()->UpdateTree(OV_UPDATE_MASK);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"update A", "update B", "update C"}));
}

TEST_F(AreaTraversalTest, AnAreaUnderLoadOrWithoutTheMaskIsSkipped)
{
    OvDefAreaNode* pDef = MakeAreaDefinition("Room", 0);
    OvLoggingArea* pArea = MakeArea("Room", pDef, m_pRoot);
    pArea->m_uiExtFlags |= Bnf_AsyncOutOfService;
    pArea->UpdateTree(OV_UPDATE_MASK);
    // Cleared before the second call, so that one can be skipped solely for the missing update
    // bit.
    pArea->m_uiExtFlags &= ~Bnf_AsyncOutOfService;
    pArea->m_uiBaseFlags &= ~Bnf_ActiveUpdate;
    pArea->UpdateTree(OV_UPDATE_MASK);
    EXPECT_TRUE(m_Log.empty());
}

TEST_F(AreaTraversalTest, PostedUpdatesRunAtTheJoinAndTheJobPathOffRunsThemAtOnce)
{
    OvAreaWorkers& rWorkers = OvAreaWorkers::Get();
    rWorkers.SetWorkerCount(2);
    OvLoggingArea* pArea = MakeArea("Room", MakeAreaDefinition("Room", 0), m_pRoot);
    pArea->UpdateTree(OV_UPDATE_MASK);
    EXPECT_TRUE(m_Log.empty()) << "posted to a worker";
    EXPECT_EQ(rWorkers.GetWorker(0).m_uiPending.load(), 1u);
    rWorkers.Join();
    EXPECT_EQ(m_Log, std::vector<std::string>{"update Room"});
    EXPECT_EQ(rWorkers.GetWorker(0).m_uiPending.load(), 0u);

    m_Log.clear();
    // The two workers are still there, so the switch alone makes the update run inside the call.
    // SetUp turns it on again for the next test.
    rWorkers.m_bJobPath = false;
    pArea->UpdateTree(OV_UPDATE_MASK);
    EXPECT_EQ(m_Log, std::vector<std::string>{"update Room"});
}

TEST_F(AreaTraversalTest, AJobGoesToTheFirstIdleWorkerElseToTheOneAfterTheLastUsed)
{
    OvAreaWorkers& rWorkers = OvAreaWorkers::Get();
    CountingJob job;
    job.m_uiExtFlags |= Bnf_Static;
    struct Case
    {
        std::vector<uint32_t> m_Pending;
        uint32_t m_uiLastUsed;
        uint32_t m_uiChosen;
    };
    // With all five busy the choice is the last used plus one, wrapping round: 4 gives 0, and 1
    // gives 2. An idle worker wins whatever was used last, so both rows with just worker 2 idle
    // give 2. With 0 and 2 idle, 0 is taken.
    const Case cases[] = {
        {{1, 1, 1, 1, 1}, 4, 0},
        {{1, 1, 1, 1, 1}, 1, 2},
        {{1, 1, 0, 1, 1}, 4, 2},
        {{1, 1, 0, 1, 1}, 0, 2},
        {{0, 1, 0, 1, 1}, 3, 0},
    };
    for (const Case& c : cases)
    {
        rWorkers.SetWorkerCount(uint32_t(c.m_Pending.size()));
        // Pending counts are written directly, so a worker looks busy without holding a job. The
        // queued count checked below therefore reflects just the one real post.
        for (uint32_t i = 0; i < c.m_Pending.size(); ++i)
            rWorkers.GetWorker(i).m_uiPending.store(c.m_Pending[i]);
        rWorkers.m_uiLastUsed = c.m_uiLastUsed;
        ASSERT_TRUE(rWorkers.Post(&job, 0));
        EXPECT_EQ(rWorkers.m_uiLastUsed, c.m_uiChosen);
        EXPECT_EQ(rWorkers.GetWorker(c.m_uiChosen).m_uiQueued, 1u);
        rWorkers.Join();
    }
    EXPECT_EQ(job.m_iRuns, 5);
}

TEST_F(AreaTraversalTest, AFullRingRunsTheAreaUpdateAtOnceAndLosesNoJob)
{
    OvAreaWorkers& rWorkers = OvAreaWorkers::Get();
    rWorkers.SetWorkerCount(1);
    CountingJob job;
    job.m_uiExtFlags |= Bnf_Static;
    for (uint32_t i = 0; i < OV_AREA_JOB_RING_SIZE; ++i)
        ASSERT_TRUE(rWorkers.Post(&job, i)) << i;
    // After exactly OV_AREA_JOB_RING_SIZE posts the index is back at 0, the same value as in an
    // empty ring, so it cannot by itself tell full from empty. The refused post shows that the two
    // are still told apart.
    EXPECT_EQ(rWorkers.GetWorker(0).m_uiWriteIndex.load(), 0u) << "the write index wrapped";
    EXPECT_FALSE(rWorkers.Post(&job, 0)) << "a full ring takes no more";

    OvLoggingArea* pArea = MakeArea("Room", MakeAreaDefinition("Room", 0), m_pRoot);
    pArea->UpdateTree(OV_UPDATE_MASK);
    EXPECT_EQ(m_Log, std::vector<std::string>{"update Room"}) << "ran at once";
    rWorkers.Join();
    EXPECT_EQ(job.m_iRuns, int(OV_AREA_JOB_RING_SIZE)) << "every queued job ran once";
    // Still one entry after Join: the update that ran at once was not queued as well.
    EXPECT_EQ(m_Log.size(), 1u);
    ASSERT_TRUE(rWorkers.Post(&job, 0)) << "a drained ring takes jobs again";
    rWorkers.Join();
    EXPECT_EQ(job.m_iRuns, int(OV_AREA_JOB_RING_SIZE) + 1);
}

// --- Render ----------------------------------------------------------------------------------

TEST_F(AreaTraversalTest, AnAreaWithoutPortalsDrawsItselfAfterItsFirstTraversalAsksThePortalsOnce)
{
    OvLoggingArea* pArea = MakeArea("Yard", MakeAreaDefinition("Yard", 0), m_pRoot);
    MakeChild("Tree", pArea);
    // The recorder now just logs, so a "render" entry can come from nowhere but the area's own
    // traversal. Tree stays out of the log because OvLoggingChild logs updates, not renders.
    m_pPortalSystem->m_bBuiltIn = false;
    OvSgNode::VisitSceneNode(pArea, OV_RENDER_MASK);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"clip Yard", "render Yard"}));
    EXPECT_EQ(pArea->m_uiBaseFlags & OV_AREA_HAS_PORTALS, 0u);
    EXPECT_NE(pArea->m_uiBaseFlags & OV_AREA_VISIBLE, 0u);
    EXPECT_TRUE(pArea->m_bRenderedAsCurrent);
    EXPECT_EQ(m_pScenes->m_pRenderingArea, nullptr);
    m_Log.clear();
    OvSgNode::VisitSceneNode(pArea, OV_RENDER_MASK);
    EXPECT_EQ(m_Log, std::vector<std::string>{"render Yard"}) << "the portals are asked no more";
}

TEST_F(AreaTraversalTest, AnAreaWithPortalsIsDrawnOnlyThroughThePortalSystem)
{
    OvLoggingArea* pArea = MakeArea("Hall", MakeAreaDefinition("Hall", 1), m_pRoot);
    // Set at construction, so it is cleared first; otherwise the last check could not show that
    // the portal system sets it.
    pArea->m_uiBaseFlags &= ~OV_AREA_SEEN_THROUGH_PORTAL;
    m_pPortalSystem->m_bBuiltIn = false;
    OvSgNode::VisitSceneNode(pArea, OV_RENDER_MASK);
    EXPECT_EQ(m_Log, std::vector<std::string>{"clip Hall"}) << "its own traversal does not draw it";
    EXPECT_EQ(pArea->m_uiBaseFlags & OV_AREA_VISIBLE, 0u);
    EXPECT_EQ(m_pPortalSystem->m_uiMask, OV_RENDER_MASK);

    m_Log.clear();
    m_pPortalSystem->m_bBuiltIn = true;
    m_pClock->m_uiFrameCount++;
    OvSgNode::VisitSceneNode(pArea, OV_RENDER_MASK);
    EXPECT_EQ(m_Log, std::vector<std::string>{"clip Hall"}) << "no camera stands in it";

    // The walk starts from the area the active camera stands in.
    auto* pCamera = Keep(new OvTestPlaneCamera);
    // The camera is not moved, and MakeArea's default box spans -1 to 1 on each axis, so the
    // camera counts as standing in the hall.
    pCamera->AddRef();
    OvTestDisplayWindow::SetField(m_pCameras->m_pActiveCamera, pCamera);
    m_Log.clear();
    m_pClock->m_uiFrameCount++;
    OvSgNode::VisitSceneNode(pArea, OV_RENDER_MASK);
    EXPECT_EQ(pCamera->GetCurrentArea(), pArea) << "the camera's area is found by its bounds";
    // Unhooks the camera while it and the area still exist. The checks below read the log and the
    // area, which this leaves unchanged.
    pCamera->SetCurrentArea(nullptr);
    OvTestDisplayWindow::ReleaseField(m_pCameras->m_pActiveCamera);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"clip Hall", "render Hall"}));
    EXPECT_NE(pArea->m_uiBaseFlags & OV_AREA_SEEN_THROUGH_PORTAL, 0u) << "the portal system marks what it drew";
    EXPECT_TRUE(pArea->m_bRenderedAsCurrent);
}

TEST_F(AreaTraversalTest, WithPortalsOffOrInAShadowWindowEveryAreaDrawsItself)
{
    OvDefAreaNode* pDef = MakeAreaDefinition("Hall", 1);
    OvLoggingArea* pArea = MakeArea("Hall", pDef, m_pRoot);
    m_pPortalSystem->m_bBuiltIn = false;
    // With portals disabled the portal system is still asked, but the area then draws itself. The
    // shadow window further down skips even the question.
    m_pPortals->m_uiBaseFlags &= ~Bnf_Enabled;
    OvSgNode::VisitSceneNode(pArea, OV_RENDER_MASK);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"clip Hall", "render Hall"}));

    m_Log.clear();
    // Enabled again, so the shadow window is the one remaining reason for the area to draw itself.
    m_pPortals->m_uiBaseFlags |= Bnf_Enabled;
    m_pWindow->SetFlags(OV_WINDOW_SHADOW_MAP, OV_WINDOW_SHADOW_MAP);
    OvSgNode::VisitSceneNode(pArea, OV_RENDER_MASK);
    EXPECT_EQ(m_Log, std::vector<std::string>{"render Hall"}) << "no portal system in a shadow window";
    m_pWindow->SetFlags(0, OV_WINDOW_SHADOW_MAP);
}

TEST_F(AreaTraversalTest, ASkyBoxFollowsTheActiveCameraEveryFrame)
{
    OvLoggingArea* pArea = MakeArea("Sky", MakeAreaDefinition("Sky", 0), m_pRoot);
    OvDefAreaNode* pDef = pArea->GetAreaDefinition();
    pDef->InitInstance(pArea, -1);
    // An offset unlike either camera position shows that the camera's place replaces the area's
    // own: for the camera at (1, 2, 3) the result is (1, 2, 3), not (51, 62, 73).
    pArea->m_LocalToWorld.SetTranslation(OvVector3(50, 60, 70));
    pArea->SkyBox = 1;
    OvLoggingChild* pStar = MakeChild("Star", pArea);
    (void)pStar;
    auto* pCamera = Keep(new OvSgCameraNode);
    pCamera->AddRef();
    m_pCameras->SetActiveCamera(pCamera);
    for (const OvVector3& at : {OvVector3(1, 2, 3), OvVector3(-4, 5, 9)})
    {
        pCamera->WorldMatrix().SetTranslation(at);
        OvSgNode::VisitSceneNode(pArea, OV_RENDER_MASK);
        const OvVector3 world = pArea->WorldMatrix().GetTranslation();
        EXPECT_FLOAT_EQ(world.x, at.x);
        EXPECT_FLOAT_EQ(world.y, at.y);
        EXPECT_FLOAT_EQ(world.z, at.z);
        EXPECT_FLOAT_EQ(pArea->m_LocalToWorld.m[3][3], 1.0f);
    }
    m_pCameras->SetActiveCamera(nullptr);
}

TEST_F(AreaTraversalTest, TheWindowsCurrentCameraIsPreferredToTheActiveCamera)
{
    OvLoggingArea* pArea = MakeArea("Hall", MakeAreaDefinition("Hall", 1), m_pRoot);
    m_pPortalSystem->m_bBuiltIn = false;
    auto* pActive = Keep(new OvSgCameraNode);
    pActive->AddRef();
    auto* pWindowCamera = Keep(new OvSgCameraNode);
    pWindowCamera->AddRef();
    m_pCameras->SetActiveCamera(pActive);

    OvSgNode::VisitSceneNode(pArea, OV_RENDER_MASK);
    OvBuiltInAreaWindow* pWindow = UseStandInWindow();
    OvGetAreaWindowServices()->SetCurrentCamera(pWindow, pWindowCamera);
    OvSgNode::VisitSceneNode(pArea, OV_RENDER_MASK);
    // One camera is recorded per visit: the active one while the window has none of its own, then
    // the window's, although the active one is still set.
    EXPECT_EQ(m_pPortalSystem->m_Cameras, (std::vector<OvNodeBase*>{pActive, pWindowCamera}));
    OvGetAreaWindowServices()->SetCurrentCamera(pWindow, nullptr);
    m_pCameras->SetActiveCamera(nullptr);
}

TEST_F(AreaTraversalTest, RenderingThroughAPortalVisitsNoSiblings)
{
    OvDefAreaNode* pDef = MakeAreaDefinition("Room", 0);
    OvLoggingArea* pFirst = MakeArea("First", pDef, m_pRoot);
    OvLoggingArea* pSecond = MakeArea("Second", pDef, m_pRoot);
    // First heads the sibling run, so its own traversal would go on to Second. This path draws it
    // alone and, though its portal flag is still set, does not ask the portal system.
    pFirst->RenderThroughPortal(OV_RENDER_MASK);
    EXPECT_EQ(m_Log, std::vector<std::string>{"render First"});
    m_Log.clear();
    // Cleared by hand so that neither area asks the portal system on its first traversal, which
    // would add "clip" entries to the log.
    pFirst->m_uiBaseFlags &= ~OV_AREA_HAS_PORTALS;
    pSecond->m_uiBaseFlags &= ~OV_AREA_HAS_PORTALS;
    m_pPortalSystem->m_bBuiltIn = false;
    OvSgNode::VisitSceneNode(pFirst, OV_RENDER_MASK);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"render First", "render Second"})) << "the own traversal walks them";
}
