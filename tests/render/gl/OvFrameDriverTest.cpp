/*
 * Runs whole frames of the window manager against recording nodes, windows and managers, and
 * checks what each frame does and in which order. A test builds its scenes, windows and cameras,
 * calls RunFrames, then compares the shared text log, or reads cameras, flags, counts and
 * reference counts from the manager. Within a frame the scene update comes first, then world
 * matrices, projectors and shadows, then the windows in list order, then the end of frame. Work
 * handed over between those stages, such as queued cameras, render passes and posted area updates,
 * is tested by when it takes effect. The log keeps growing across RunFrames calls, so a test that
 * compares a second run clears it first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/OvAreaWindowServices.h"
#include "render/OvAreaWorkers.h"
#include "render/OvSgAreaNode.h"
#include "render/gl/OvWindowTestFixture.h"

using frametest::Log;
using frametest::RecordingNode;
using frametest::RecordingWindow;

namespace
{
// What the update and render callbacks of a test reach.
OvWindowManagerBase* g_pManager = nullptr;
// The callback lambdas capture nothing, so they reach the camera through this pointer. Each
// callback sets it to null after queueing, which makes a camera go into the queue once however
// many frames run.
OvSgCameraNode* g_pQueued = nullptr;
}  // namespace

// Adds scenes to the frame fixture. The scenes hang in the scene graph manager's tree, so they
// have to be taken out again before the base fixture tears down.
class FrameDriverTest : public FrameTest
{
protected:
    void SetUp() override
    {
        // The base SetUp has to run first, because the manager pointer copied on the next line is
        // read from the fixture's member.
        FrameTest::SetUp();
        g_pManager = m_pManager.get();
        g_pQueued = nullptr;
    }

    void TearDown() override
    {
        // m_Scenes holds plain pointers; the reference that keeps each scene alive is the one in
        // m_Held. The scenes therefore leave the tree here, while the base fixture still stands.
        for (OvSgSceneNode* pScene : m_Scenes)
            pScene->RemoveFromTree(1, 0);
        m_Scenes.clear();
        g_pManager = nullptr;
        FrameTest::TearDown();
    }

    // A scene of the scene graph manager with one logging child.
    OvSgSceneNode* AddSceneWithChild(const char* pcScene, RecordingNode* pChild, bool bUpdating = true)
    {
        OvSgSceneNode* pScene = m_pScenes->CreateScene();
        m_Held.push_back(pScene);   // CreateScene's reference
        pScene->SetName(pcScene);
        pScene->m_uiBaseFlags &= ~Bnf_ResetPending;
        // A scene without the active-update flag is skipped by the scene update, so its child
        // writes no "update" entry. The step-order test relies on this: "u2" never appears in its
        // log.
        if (!bUpdating)
            pScene->m_uiBaseFlags &= ~Bnf_ActiveUpdate;
        pScene->AddChild(pChild);
        m_Scenes.push_back(pScene);
        return pScene;
    }

    std::vector<OvSgSceneNode*> m_Scenes;
};

// The input manager is a precondition for the whole frame: without it nothing is logged, the clock
// and the bank index stand still, and the moved node stays in the dirty list for a later frame.
TEST_F(FrameDriverTest, WithoutAnInputManagerAFrameHasNoEffect)
{
    AddWindow("A");
    RecordingNode* pMoved = MakeNode("w");
    m_pManager->AppendDirtyTransform(pMoved);
    m_pApp->m_apCachedManagers[OvCached_Input] = nullptr;
    const uint32_t uiFrames = m_pClock->m_uiFrameCount;
    RunFrames(2);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(FrameBufferIndex.load(), 0u);
    EXPECT_EQ(m_pClock->m_uiFrameCount, uiFrames);
    EXPECT_EQ(m_pManager->m_WorldMatrixList.m_uiCount, 1u);
}

TEST_F(FrameDriverTest, OneFrameRunsItsStepsInOrder)
{
    // Two scenes that differ only in their update flag, and two moved nodes that differ only in
    // bit 0x80, so that each missing or additional log entry has one cause.
    AddSceneWithChild("Updating", MakeNode("u1"));
    AddSceneWithChild("Still", MakeNode("u2"), false);
    AddWindow("A");
    AddWindow("B");
    RecordingNode* pPlain = MakeNode("w1");
    pPlain->m_uiExtFlags |= Bnf_WorldChanged;
    RecordingNode* pSecondStep = MakeNode("w2");
    pSecondStep->m_uiExtFlags |= 0x80u | Bnf_WorldChanged;
    m_pManager->AppendDirtyTransform(pPlain);
    m_pManager->AppendDirtyTransform(pSecondStep);
    m_pManager->RegisterProjector(MakeNode("p1"));

    RunFrames(1);
    // Both world matrices are done before the second step of w2 begins. "overlay" precedes "render
    // A" because the default window, which the overlay follows, is ahead of the added windows in
    // the render list. The built-in windows do not record, so they have no "render" entry.
    const std::vector<std::string> expected = {
        "update managers",
        "update u1",
        "world matrix w1",
        "world matrix w2",
        "second step w2",
        "post-update",
        "projector p1",
        "shadow pre-update",
        "shadow cascades",
        "listener OvDefaultCamera",
        "overlay",
        "render A",
        "render B",
        "end of frame, update bank 0",
        "vparticle end of frame",
    };
    EXPECT_EQ(Log(), expected);
    // An ordinary moved node trades its changed flag for the changed-last-frame flag. The node
    // with bit 0x80 still carries the changed flag after the frame, although the dirty list is
    // empty by then.
    EXPECT_EQ(pPlain->m_uiExtFlags & (Bnf_WorldChanged | Bnf_WorldChangedLastFrame), Bnf_WorldChangedLastFrame);
    EXPECT_EQ(pSecondStep->m_uiExtFlags & Bnf_WorldChanged, Bnf_WorldChanged);
    EXPECT_EQ(m_pManager->m_WorldMatrixList.m_uiCount, 0u);
    EXPECT_EQ(m_pManager->m_ProjectorList.m_uiCount, 0u);
    EXPECT_EQ(m_pManager->GetCurrentWindowNode(), nullptr);
    EXPECT_EQ(m_pManager->m_bRendering, 0);
    // The index moves on during the end of the frame: the log above still names bank 0, and the
    // next frame writes bank 1.
    EXPECT_EQ(FrameBufferIndex.load(), 1u);
}

TEST_F(FrameDriverTest, OverlayFollowsItsTargetOrTheDefaultWindowEvenWhenDisabled)
{
    AddWindow("A");
    RecordingWindow* pB = AddWindow("B");
    // Disabling the default window stops its rendering but not the overlay that comes after its
    // place in the list.
    m_pManager->GetDefaultWindow()->m_uiBaseFlags &= ~Bnf_Enabled;
    RunFrames(1);
    EXPECT_EQ(Filtered("overlay").size(), 1u);
    EXPECT_EQ(Filtered("shadow").size(), 0u);   // the disabled default window did not render
    std::vector<std::string> order;
    for (const std::string& s : Log())
    {
        // rfind with position 0 can match only at the start of the string, so this is a "starts
        // with" test.
        if (s == "overlay" || s.rfind("render ", 0) == 0)
            order.push_back(s);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"overlay", "render A", "render B"}));

    Log().clear();
    // With B as the target the overlay moves from the default window's place to after B, the last
    // window in the list.
    pB->SetAsOverlayTarget();
    RunFrames(1);
    order.clear();
    for (const std::string& s : Log())
    {
        if (s == "overlay" || s.rfind("render ", 0) == 0)
            order.push_back(s);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"render A", "render B", "overlay"}));

    // A target whose bit 17 is set has no overlay after it.
    Log().clear();
    pB->m_uiBaseFlags |= OV_WINDOW_BASE_NO_OVERLAY;
    RunFrames(1);
    EXPECT_TRUE(Filtered("overlay").empty());
}

TEST_F(FrameDriverTest, PassesOfFrameNAreExecutedAtTheEndOfFrameNPlusOneFromTheBankWrittenInN)
{
    // The submitter changes its key each frame, so the key in an "execute" entry tells which frame
    // wrote the pass, and the bank tells where it was read from.
    RecordingWindow* pWindow = AddWindow("A");
    RecordingNode* pSubmitter = MakeNode("n");
    pSubmitter->m_bSubmit = 1;
    pWindow->AddScene(pSubmitter);

    std::vector<uint32_t> writtenBanks;
    for (int iFrame = 1; iFrame <= 4; ++iFrame)
    {
        pSubmitter->m_fKey = float(iFrame);
        // The bank has to be noted before the frame runs, since the frame itself switches the
        // index.
        writtenBanks.push_back(FrameBufferIndex.load());
        RunFrames(1);
    }
    const std::vector<std::string> executions = Filtered("execute A");
    // Four frames give three executions: frame 1 has nothing earlier to execute, and the passes of
    // frame 4 are still waiting when the loop ends.
    ASSERT_EQ(executions.size(), 3u);
    for (size_t i = 0; i < executions.size(); ++i)
    {
        // Entry i belongs to frame i + 1. For i = 0 that is key 1 from bank 0, executed while
        // frame 2 was writing bank 1.
        EXPECT_EQ(executions[i], "execute A bank " + std::to_string(writtenBanks[i]) + " key " + std::to_string(i + 1));
    }
    // The first end of frame ran no job; later ones run the window's job, then the
    // render job, before the end-of-frame managers.
    std::vector<std::string> order;
    for (const std::string& s : Log())
    {
        if (s.rfind("execute", 0) == 0 || s == "present" || s.rfind("end of frame", 0) == 0)
            order.push_back(s);
    }
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order[0], "end of frame, update bank 0");
    EXPECT_EQ(order[1], "execute A bank 0 key 1");
    EXPECT_EQ(order[2], "present");
    EXPECT_EQ(order[3], "end of frame, update bank 1");
}

TEST_F(FrameDriverTest, AWindowAddedTwiceRendersOncePerFrame)
{
    RecordingWindow* pWindow = AddWindow("A");
    const uint32_t uiCount = m_pManager->GetRenderListCount();
    // AddWindow has already put the window in the list, so this second add must leave the count
    // alone. A duplicate entry would give four renders in two frames instead of two.
    m_pManager->AddWindowToRenderList(pWindow);
    EXPECT_EQ(m_pManager->GetRenderListCount(), uiCount);
    RunFrames(2);
    EXPECT_EQ(Filtered("render A").size(), 2u);
}

TEST_F(FrameDriverTest, BuiltInWindowsShowTheDefaultCameraInListOrder)
{
    ASSERT_GE(m_pManager->GetRenderListCount(), 2u);
    OvSgWindowNodeBase* pDefault = m_pManager->GetRenderListWindow(0);
    OvSgWindowNodeBase* pOverlay = m_pManager->GetRenderListWindow(1);
    EXPECT_EQ(pDefault, m_pManager->GetDefaultWindow());
    EXPECT_EQ(pOverlay, m_pManager->GetOverlayWindow());
    EXPECT_STREQ(pDefault->GetName(), "OvDefaultWindow");
    EXPECT_STREQ(pOverlay->GetName(), "OverlayWindow");
    const uint32_t uiBits = (1u << 12) | (1u << 13) | (1u << 18);
    EXPECT_EQ(pDefault->m_uiFlags & uiBits, uiBits);
    // The mask 0x3003 looks at bits 0, 1, 12 and 13. The result 0x3002 means bits 1, 12 and 13 are
    // set and bit 0 is clear.
    EXPECT_EQ(pOverlay->m_uiFlags & 0x3003u, 0x3002u);
    EXPECT_STREQ(pDefault->GetActiveCamera()->GetName(), "OvDefaultCamera");
    EXPECT_EQ(pOverlay->GetActiveCamera(), pDefault->GetActiveCamera());
    // The scene graph manager's built-in scenes went to these windows.
    ASSERT_EQ(pDefault->GetSceneList().m_uiCount, 1u);
    EXPECT_STREQ(static_cast<OvSgNode*>(pDefault->GetSceneList().Get(0))->GetName(), "OvDefaultScene");
    ASSERT_EQ(pOverlay->GetSceneList().m_uiCount, 1u);
    EXPECT_STREQ(static_cast<OvSgNode*>(pOverlay->GetSceneList().Get(0))->GetName(), "OverlayScene");
    EXPECT_EQ(m_pManager->m_iPriority, -970);
}

// --- Camera queues ----------------------------------------------------------------------

TEST_F(FrameDriverTest, PlayerViewCameraQueuedDuringTheSceneUpdateRendersThatFrame)
{
    OvSgCameraNode* pCamera = MakeCamera("Cut");
    g_pQueued = pCamera;
    RecordingNode* pScript = MakeNode("script");
    // The scene update runs before the windows render, so a camera queued here is already active
    // when the player-view window draws in the same frame.
    pScript->m_pOnUpdate = [](RecordingNode*) {
        if (g_pQueued)
            g_pManager->QueuePlayerViewCamera(g_pQueued);
        g_pQueued = nullptr;
    };
    AddSceneWithChild("Scripts", pScript);
    RecordingWindow* pPlayer = AddWindow("Player");
    pPlayer->SetFlags(OV_WINDOW_PLAYER_VIEW, OV_WINDOW_PLAYER_VIEW);
    RecordingWindow* pOther = AddWindow("Other");

    RunFrames(1);
    ASSERT_EQ(pPlayer->m_RenderedWith.size(), 1u);
    EXPECT_EQ(pPlayer->m_RenderedWith[0], pCamera);
    // The default window takes the camera too, so it counts as a player view. The window without
    // the flag keeps the default camera.
    EXPECT_EQ(m_pManager->GetDefaultWindow()->GetActiveCamera(), pCamera);
    EXPECT_STREQ(pOther->m_RenderedWith[0]->GetName(), "OvDefaultCamera");
    EXPECT_EQ(pPlayer->GetPendingCamera(), nullptr);
}

TEST_F(FrameDriverTest, CameraQueuedDuringAWindowsRenderWaitsAFrame)
{
    OvSgCameraNode* pCamera = MakeCamera("Late");
    g_pQueued = pCamera;
    RecordingWindow* pPlayer = AddWindow("Player");
    pPlayer->SetFlags(OV_WINDOW_PLAYER_VIEW, OV_WINDOW_PLAYER_VIEW);
    // By the time a window renders, this frame's camera queues have been applied. The camera
    // queued here is used from the second frame on.
    pPlayer->m_pOnRender = [](RecordingWindow*) {
        if (g_pQueued)
            g_pManager->QueuePlayerViewCamera(g_pQueued);
        g_pQueued = nullptr;
    };
    RunFrames(2);
    ASSERT_EQ(pPlayer->m_RenderedWith.size(), 2u);
    EXPECT_STREQ(pPlayer->m_RenderedWith[0]->GetName(), "OvDefaultCamera");
    EXPECT_EQ(pPlayer->m_RenderedWith[1], pCamera);
}

TEST_F(FrameDriverTest, ReleaseReachesPendingCamerasAndPlayerViewActiveCameras)
{
    OvSgCameraNode* pX = MakeCamera("X");
    OvSgCameraNode* pDefault = m_pCameras->GetDefaultCamera();
    RecordingWindow* pPlayer = AddWindow("Player");
    pPlayer->SetFlags(OV_WINDOW_PLAYER_VIEW, OV_WINDOW_PLAYER_VIEW);
    pPlayer->SetActiveCamera(pX);
    RecordingWindow* pShowing = AddWindow("ShowingX");
    pShowing->SetActiveCamera(pX);
    RecordingWindow* pPending = AddWindow("PendingX");
    pPending->SetPendingCamera(pX);

    // Three windows refer to X in different ways. The player view showing it falls back to the
    // default camera, and so does the window that only had it pending. The window showing it
    // without the player-view flag keeps it.
    m_pManager->QueueCameraRelease(pX);
    RunFrames(1);
    EXPECT_EQ(pPlayer->GetActiveCamera(), pDefault);
    EXPECT_EQ(pShowing->GetActiveCamera(), pX);
    EXPECT_EQ(pPending->GetActiveCamera(), pDefault);

    // From the default camera: every window showing it gets the camera.
    OvSgCameraNode* pY = MakeCamera("Y");
    m_pManager->QueueCameraFromDefault(pY);
    RunFrames(1);
    EXPECT_EQ(pPlayer->GetActiveCamera(), pY);
    EXPECT_EQ(pShowing->GetActiveCamera(), pX);
    EXPECT_EQ(pPending->GetActiveCamera(), pDefault);   // not a player view, no pending default
}

TEST_F(FrameDriverTest, EmptiedQueuesGiveEveryCameraItsCountBack)
{
    OvSgCameraNode* pX = MakeCamera("X");
    OvSgCameraNode* pY = MakeCamera("Y");
    // The counts are read after creation and before queueing, so the checks below measure just
    // what the queues and windows add.
    const int32_t iX = pX->GetRefCount();
    const int32_t iY = pY->GetRefCount();
    for (int i = 0; i < 5; ++i)   // past the first growth
        m_pManager->QueueCameraRelease(pX);
    m_pManager->QueueCameraFromDefault(pY);
    // Each queue entry holds its own reference, even when the same camera is queued repeatedly:
    // five entries add five.
    EXPECT_EQ(pX->GetRefCount(), iX + 5);
    RunFrames(1);
    EXPECT_EQ(pX->GetRefCount(), iX);
    // Y is now the default window's camera (the one window that showed the
    // default camera); its queue reference is gone.
    EXPECT_EQ(m_pManager->GetDefaultWindow()->GetActiveCamera(), pY);
    EXPECT_EQ(pY->GetRefCount(), iY + 1);
    EXPECT_EQ(m_pManager->m_ReleaseQueue.m_uiCount, 0u);
    EXPECT_EQ(m_pManager->m_FromDefaultQueue.m_uiCount, 0u);
}

TEST_F(FrameDriverTest, ReplaceCameraAppliesAtOnce)
{
    OvSgCameraNode* pX = MakeCamera("X");
    OvSgCameraNode* pDefault = m_pCameras->GetDefaultCamera();
    // The new camera comes first and the one it replaces second. No frame is run: the new camera
    // is pending straight away on the player-view window that shows the old one.
    m_pManager->ReplaceCamera(pX, pDefault);
    EXPECT_EQ(m_pManager->GetDefaultWindow()->GetPendingCamera(), pX);
    EXPECT_EQ(m_pManager->GetOverlayWindow()->GetPendingCamera(), nullptr);   // not a player view
}

// --- Debug render-list selection ------------------------------------------------------

TEST_F(FrameDriverTest, DebugSelectionStepsAndWrapsOnlyWhenEveryConditionHolds)
{
    // The manager gets a plain pointer to this local object. The last condition below sets that
    // pointer to null, so the manager does not keep it past the end of the test.
    frametest::FakeKeyboard keyboard;
    m_pManager->m_pKeyboard = &keyboard;
    m_pOverlay->m_bDebug = 1;
    keyboard.m_bSpace = 1;
    struct Case
    {
        int32_t iStart;
        int bControl;
        int bShift;
        int32_t iExpected;
    };
    // The selector runs from -1 to 34 and wraps at both ends. Control steps up (34 goes to -1),
    // shift steps down (-1 goes to 34), and both or neither leave it unchanged.
    const Case aCases[] = {
        {-1, 1, 0, 0}, {34, 1, 0, -1}, {-1, 0, 1, 34}, {0, 0, 1, -1}, {5, 1, 1, 5}, {5, 0, 0, 5},
    };
    uint32_t uiFrame = 100;
    for (const Case& c : aCases)
    {
        OvSetDisplayListSelector(c.iStart);
        keyboard.m_bControl = c.bControl;
        keyboard.m_bShift = c.bShift;
        // The manager steps at most once per clock frame, so each case needs a new frame number or
        // its Update would be ignored.
        m_pClock->m_uiFrameCount = ++uiFrame;
        m_pManager->Update();
        EXPECT_EQ(OvGetDisplayListSelector(), c.iExpected) << c.iStart << " " << c.bControl << c.bShift;
    }

    // Once per clock frame.
    OvSetDisplayListSelector(0);
    keyboard.m_bControl = 1;
    keyboard.m_bShift = 0;
    m_pClock->m_uiFrameCount = ++uiFrame;
    m_pManager->Update();
    // This second call sees the same frame number, so the selector stays at 1 and does not reach
    // 2.
    m_pManager->Update();
    EXPECT_EQ(OvGetDisplayListSelector(), 1);

    // Each missing condition stops it.
    auto expectUnchanged = [&](const char* pcWhy) {
        // Control is still held from above, so with every condition met the selector would go from
        // 3 to 4. Each condition is put back before the next one is removed, so that only one is
        // missing at a time.
        OvSetDisplayListSelector(3);
        m_pClock->m_uiFrameCount = ++uiFrame;
        m_pManager->Update();
        EXPECT_EQ(OvGetDisplayListSelector(), 3) << pcWhy;
    };
    keyboard.m_bSpace = 0;
    expectUnchanged("no space");
    keyboard.m_bSpace = 1;
    m_pOverlay->m_bDebug = 0;
    expectUnchanged("overlay not in debug mode");
    m_pOverlay->m_bDebug = 1;
    m_pApp->m_uiAppFlags &= ~OV_APP_DEBUG_SELECTION_BIT;
    expectUnchanged("no debug bit");
    m_pApp->m_uiAppFlags |= OV_APP_DEBUG_SELECTION_BIT;
    m_pManager->m_pKeyboard = nullptr;
    expectUnchanged("no keyboard");
}

TEST_F(FrameDriverTest, TheWorldReachesTheWindowsThroughTheWindowRecord)
{
    OvWorldWindow& rWorld = OvGetWorldWindow();
    // The cast gives the address of the interface part of the manager, which is what the record
    // stores and need not equal the address of the manager itself.
    EXPECT_EQ(rWorld.m_pServices, static_cast<OvWorldWindowServices*>(m_pManager.get()));
    EXPECT_EQ(rWorld.HasWindows(), 1);

    // A camera switch asked for by the world is queued like any other.
    OvSgCameraNode* pCamera = MakeCamera("FromWorld");
    rWorld.QueueCameraFromDefault(pCamera);
    RunFrames(1);
    EXPECT_EQ(m_pManager->GetDefaultWindow()->GetActiveCamera(), pCamera);
    rWorld.QueueCameraRelease(pCamera);
    RunFrames(1);
    EXPECT_EQ(m_pManager->GetDefaultWindow()->GetActiveCamera(), m_pCameras->GetDefaultCamera());

    // A scene that leaves the tree leaves the windows.
    OvSgSceneNode* pScene = m_pScenes->GetDefaultScene();
    rWorld.RemoveSceneFromWindows(pScene);
    // No frame is run before this check: the scene leaves the window's list during the call.
    EXPECT_EQ(m_pManager->GetDefaultWindow()->GetSceneList().m_uiCount, 0u);

    // The display values and the current window's flags are published.
    m_pManager->DefaultTargetWidth = 1024;
    m_pManager->DefaultTargetHeight = 576;
    // The target size reaches the record when a frame runs, whereas SetCurrentWindow below
    // publishes its flags during the call.
    RunFrames(1);
    EXPECT_EQ(rWorld.DefaultTargetWidth, 1024u);
    EXPECT_EQ(rWorld.DefaultTargetHeight, 576u);
    m_pManager->SetCurrentWindow(m_pManager->GetDefaultWindow());
    EXPECT_EQ(rWorld.m_bHasCurrentWindow, 1);
    EXPECT_EQ(rWorld.m_uiCurrentWindowFlags, m_pManager->GetDefaultWindow()->m_uiFlags);
    m_pManager->SetCurrentWindow(nullptr);
    EXPECT_EQ(rWorld.m_bHasCurrentWindow, 0);
}

TEST_F(FrameDriverTest, DeleteRuntimeDataLetsGoOfEveryWindowQueuedCameraAndPoolItem)
{
    RecordingWindow* pWindow = AddWindow("A");
    // Takes the window's entry off the fixture's list, so the Release below is not repeated at
    // teardown. This works only while the window is the last thing held, hence before the camera
    // is made.
    m_Held.pop_back();
    OvNodeBase::Release(pWindow);   // the render list's reference is the last
    OvSgCameraNode* pCamera = MakeCamera("X");
    m_pManager->QueuePlayerViewCamera(pCamera);
    // One reference from the fixture and one from the queue. After the delete only the fixture's
    // is left.
    EXPECT_EQ(pCamera->GetRefCount(), 2);
    OvSgWindowNodeBase* pTemp = m_pManager->AcquireTempWindow();
    m_pManager->AllocateRect();
    // Read beforehand, because the getter returns null once the runtime data is gone.
    OvSgWindowNodeBase* pDefault = m_pManager->GetDefaultWindow();

    m_pManager->DeleteRuntimeData();
    EXPECT_EQ(m_pManager->GetRenderListCount(), 0u);
    EXPECT_EQ(m_pManager->GetDefaultWindow(), nullptr);
    EXPECT_EQ(m_pManager->GetOverlayWindow(), nullptr);
    EXPECT_TRUE(pWindow->IsDeletePending());
    EXPECT_TRUE(pDefault->IsDeletePending());
    EXPECT_TRUE(pTemp->IsDeletePending());
    EXPECT_EQ(pCamera->GetRefCount(), 1);
    EXPECT_EQ(m_pManager->m_WindowPool.GetInUseCount(), 0u);
    EXPECT_EQ(m_pManager->m_RectPool.GetFreeHead(), nullptr);
    EXPECT_EQ(m_pManager->HasBuiltInWindows(), 0);
}

TEST_F(FrameDriverTest, AreaUpdatesPostedDuringTheSceneUpdateRunAtTheWorkerJoin)
{
    // Open made the worker records the areas post to.
    ASSERT_TRUE(OvAreaWorkers::Get().CanPost());
    // The area comes first in its scene, so run at once its child would update
    // before the area's sibling.
    OvSgSceneNode* pScene = AddSceneWithChild("Rooms", MakeNode("sibling"));
    auto* pArea = Hold(new OvSgAreaNode);
    pArea->SetName("Room");
    pScene->AddChildFirst(pArea);
    pArea->AddChild(MakeNode("inside"));
    ASSERT_EQ(pScene->GetFirstChild(), pArea);

    RunFrames(1);
    // "inside" comes last although its area is the first child: the area only posts its update,
    // and the posted work runs at the join, after the whole scene has been walked.
    const std::vector<std::string> expected = {"update managers", "update sibling", "update inside"};
    EXPECT_EQ(Filtered("update "), expected);
    const std::vector<std::string>& log = Log();
    const auto itInside = std::find(log.begin(), log.end(), "update inside");
    const auto itPost = std::find(log.begin(), log.end(), "post-update");
    EXPECT_LT(itInside, itPost) << "the join runs before the post-update";
    // The join has to leave no posted work behind for the next frame.
    EXPECT_EQ(OvAreaWorkers::Get().GetWorker(0).m_uiPending.load(), 0u);
}

TEST_F(FrameDriverTest, OpenInstallsTheAreaServicesAndWorkerRecordsAndCloseTakesThemOut)
{
    EXPECT_EQ(OvGetAreaWindowServices(), m_pManager->GetAreaWindowServices());
    EXPECT_EQ(OvAreaWorkers::Get().GetWorkerCount(), 1u);
    m_pManager->Close();
    EXPECT_NE(OvGetAreaWindowServices(), m_pManager->GetAreaWindowServices());
    EXPECT_NE(OvGetAreaWindowServices(), nullptr) << "the built-in stand-in serves again";
    EXPECT_EQ(OvAreaWorkers::Get().GetWorkerCount(), 0u);
    // Opening again after a Close has to install the services once more, and it leaves the manager
    // open for teardown, as it was when the test began.
    ASSERT_EQ(m_pManager->Open(), 1);
    EXPECT_EQ(OvGetAreaWindowServices(), m_pManager->GetAreaWindowServices());
}
