// Camera timeline events: the shake envelope and the shake record; cuts that
// remember, queue and give back cameras; the static cut's placement and lens; the
// follow path's easing, look modes, look-at, lens, commit and invalid samples.
#include "logic/OvCameraTimelineEvents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "OvLogicTestFixture.h"
#include "core/OvFrameBufferIndex.h"
#include "logic/OvDefTimelineNode.h"
#include "logic/OvSgTimelineNode.h"
#include "logic/OvSplineNode.h"
#include "render/gl/OvSgWindowNode.h"
#include "render/gl/OvWindowManagerBase.h"
#include "script/OvScriptGameServices.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

namespace
{
// Counts the follow-camera resets the camera cut asks of the game.
class CountingGame : public OvScriptAdventureGame
{
public:
    // Records the mode of each request in call order, so a test can check both how many resets
    // were asked for and with which mode. The list is not emptied between the steps of a test.
    void ResetPlayerCamera(int32_t iMode) override { m_Modes.push_back(iMode); }
    std::vector<int32_t> m_Modes;

    // These overrides give neutral answers or do nothing, and none of them leaves a trace. A test
    // that must notice one of these calls has to record it first, as ResetPlayerCamera does.
    int32_t GetCutSceneFlag() const override { return 0; }
    void SetCutSceneFlag(int32_t) override {}
    OvSgNode* GetFirstInstance() const override { return nullptr; }
    int32_t GetEpisode() const override { return -1; }
    int32_t GetAct() const override { return -1; }
    OvSgNode* GetPlayerActor() const override { return nullptr; }
    void RequestEndAct() override {}
    void WriteSaveGame() override {}
    void ShowTitleText(int32_t) override {}
    void ShowEndCredits() override {}
    void HideEndCredits() override {}
    void LockActorCamera() override {}
    void FreeActorCamera() override {}
    OvScriptFollowCamera* GetFollowCamera() override { return nullptr; }
};

// Runs camera events against the real camera and window managers, with this test's own default
// window, default camera and game put in their place. The managers outlive the test, so whatever
// SetUp replaces must be saved first and given back in TearDown.
class CameraEventTest : public LogicSceneFixture
{
protected:
    void SetUp() override
    {
        LogicSceneFixture::SetUp();
        m_pCameras = OvCameraManager::Get();
        m_pWindows = OvWindowManagerBase::Get();
        ASSERT_NE(m_pCameras, nullptr);
        ASSERT_NE(m_pWindows, nullptr);
        m_pWindow = MakeNode<OvSgWindowNode>("OvDefaultWindow", nullptr);
        m_pSavedWindow = m_pWindows->m_pDefaultWindow;
        m_pWindows->m_pDefaultWindow = m_pWindow;
        m_pSavedDefault = m_pCameras->m_pDefaultCamera;
        m_pDefaultCamera = MakeNode<OvSgCameraNode>("OvDefaultCamera", nullptr);
        m_pCameras->m_pDefaultCamera = m_pDefaultCamera;
        m_pSavedGame = OvGetScriptGameServices().m_pAdventureGame;
        OvGetScriptGameServices().m_pAdventureGame = &m_Game;
        m_pTimelineDef = Adopt(new OvDefTimelineNode);
        m_pTimelineDef->AddRef();
        m_pTimeline = Adopt(static_cast<OvSgTimelineNode*>(m_pTimelineDef->CreateInstance(0, "tl", m_pRoot, 0)));
        m_pTimeline->m_fLength = 100.0f;
        // An Update moves an active event on by this frame time, not by the timeline's LocalTime.
        // The worked times below rest on it: one update makes 0.5 s elapsed, two make 1 s.
        m_App.m_fFrameTime = 0.5f;
    }
    void TearDown() override
    {
        // The queue holds cameras made by this test, so it is emptied while they are still in use.
        // The swapped pointers go back before the base class tears down, because the managers and
        // services would otherwise keep pointing at this test's nodes and at m_Game, which dies
        // with the fixture.
        m_pWindows->m_PlayerViewQueue.Empty();
        m_pWindows->m_pDefaultWindow = m_pSavedWindow;
        m_pCameras->m_pDefaultCamera = m_pSavedDefault;
        OvGetScriptGameServices().m_pAdventureGame = m_pSavedGame;
        OvClearCameraShake();
        LogicSceneFixture::TearDown();
    }
    // D is the definition class and S the instance class it creates; the cast is unchecked, so the
    // two must belong together. The times are set on the definition before CreateInstance because
    // the new event takes them over from there. The event becomes a child of m_pTimeline, whose
    // LocalTime decides when it starts.
    template <class D, class S>
    S* Event(float fStart, float fDuration)
    {
        D* pDef = Adopt(new D);
        pDef->AddRef();
        pDef->m_fStart = fStart;
        pDef->m_fDuration = fDuration;
        return Adopt(static_cast<S*>(pDef->CreateInstance(0, nullptr, m_pTimeline, 0)));
    }
    // Copies the queue into a vector, so a matcher can check its length, content and order in one
    // go. The result is a snapshot and does not follow later changes to the queue.
    std::vector<OvSgCameraNode*> Queued() const
    {
        const OvCameraQueue& q = m_pWindows->m_PlayerViewQueue;
        return std::vector<OvSgCameraNode*>(q.m_ppItems, q.m_ppItems + q.m_uiCount);
    }
    static void ExpectNear(const OvVector3& a, const OvVector3& b, float fTolerance = 1e-4f)
    {
        EXPECT_NEAR(a.x, b.x, fTolerance);
        EXPECT_NEAR(a.y, b.y, fTolerance);
        EXPECT_NEAR(a.z, b.z, fTolerance);
    }

    OvCameraManager* m_pCameras = nullptr;
    OvWindowManagerBase* m_pWindows = nullptr;
    OvSgWindowNode* m_pWindow = nullptr;
    OvSgWindowNodeBase* m_pSavedWindow = nullptr;
    OvSgCameraNode* m_pSavedDefault = nullptr;
    OvSgCameraNode* m_pDefaultCamera = nullptr;
    OvScriptAdventureGame* m_pSavedGame = nullptr;
    // The script services hold the address of this member from SetUp until TearDown puts the saved
    // game back.
    CountingGame m_Game;
    OvDefTimelineNode* m_pTimelineDef = nullptr;
    OvSgTimelineNode* m_pTimeline = nullptr;
};

TEST_F(CameraEventTest, TheShakeRisesHoldsAndFalls)
{
    auto* pShake = Event<OvDefTimeLineEvent_CameraShake, OvSgTimeLineEvent_CameraShake>(0.0f, 4.0f);
    pShake->LeadInTime = 1.0f;
    pShake->LeadOutTime = 1.0f;
    // Pairs of elapsed time and expected strength for a shake of 4 s with ramps of 1 s. At 0.5 s
    // the lead-in gives 0.5 / 1; at 3.5 s the lead-out gives (4 - 3.5) / 1 = 0.5; between the
    // ramps the strength stays 1.
    const float aafTable[][2] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {2.0f, 1.0f}, {3.5f, 0.5f}, {4.0f, 0.0f}};
    for (const auto& row : aafTable)
        EXPECT_FLOAT_EQ(pShake->Envelope(row[0]), row[1]) << row[0];
    // Ramps longer than the shake overlap. At 2 s the lead-in has reached 2 / 4 = 0.5, which is
    // 0.5 short of full, and the lead-out is a whole 1 short, so 1 - 0.5 - 1 = -0.5. The result is
    // not clamped at zero.
    pShake->LeadInTime = 4.0f;
    pShake->LeadOutTime = 4.0f;
    pShake->m_fDuration = 2.0f;
    EXPECT_FLOAT_EQ(pShake->Envelope(2.0f), -0.5f);

    // Over frames: the amplitudes follow k; a rewind leaves them; end clears them.
    pShake->LeadInTime = 1.0f;
    pShake->LeadOutTime = 0.0f;
    pShake->m_fDuration = 4.0f;
    pShake->MaxRotationAmplitude = OvVector3(10, 0, 0);
    pShake->MaxTranslationAmplitude = OvVector3(0, 2, 0);
    // LocalTime only has to be past the start at 0; the strength comes from the elapsed 0.5 s.
    // With a lead-in of 1 s that is k = 0.5, so the maxima 10 and 2 become 5 and 1.
    m_pTimeline->LocalTime = 0.25f;
    pShake->Update();   // starts, elapsed 0.5
    ExpectNear(m_pCameras->m_ShakeAngles, OvVector3(5, 0, 0));
    ExpectNear(m_pCameras->m_ShakeOffsets, OvVector3(0, 1, 0));
    // Moving the start to 1 puts LocalTime 0.5 ahead of it, as a rewind would. The update must
    // then leave the last amplitudes in the manager; clearing them is the work of OnEnd and Reset.
    pShake->m_fStart = 1.0f;
    m_pTimeline->LocalTime = 0.5f;   // moved back before the start
    pShake->Update();
    ExpectNear(m_pCameras->m_ShakeAngles, OvVector3(5, 0, 0));
    // A planted frame number, so the -1 found afterwards must have been written by OnEnd.
    m_pCameras->m_iLastShakeFrame = 12;
    pShake->OnEnd();
    ExpectNear(m_pCameras->m_ShakeAngles, OvVector3(0, 0, 0));
    EXPECT_EQ(m_pCameras->m_iLastShakeFrame, -1);

    // OnEnd has already zeroed the record, so a nonzero value is planted to show that Reset clears
    // it too.
    m_pCameras->m_ShakeAngles = OvVector3(1, 1, 1);
    pShake->Reset(nullptr);
    ExpectNear(m_pCameras->m_ShakeAngles, OvVector3(0, 0, 0));
    EXPECT_FALSE(pShake->IsActive());
}

TEST_F(CameraEventTest, CutsRememberQueueAndGiveBackCameras)
{
    // The camera must carry this name and be registered before the event is created, because a new
    // cut looks up its default camera at that point. The first check below relies on it.
    auto* pCutCamera = MakeNode<OvSgCameraNode>("CutSceneCamera_0", nullptr);
    m_App.AddNamedNode(pCutCamera);
    auto* pPlayerCamera = MakeNode<OvSgCameraNode>("player", nullptr);
    m_pWindow->SetActiveCamera(pPlayerCamera);

    auto* pCut = Event<OvDefTimeLineEvent_CameraCut, OvSgTimeLineEvent_CameraCut>(0.0f, 1.0f);
    EXPECT_EQ(pCut->CameraToCutTo, pCutCamera);
    // Starting does two things: it remembers the window's active camera for a later restore, and
    // it puts the cut camera in the player view queue.
    pCut->OnStart();
    EXPECT_EQ(pCut->GetPreviousCamera(), pPlayerCamera);
    EXPECT_THAT(Queued(), ::testing::ElementsAre(pCutCamera));
    m_pWindows->m_PlayerViewQueue.Empty();

    // The test makes the cut camera active by hand, so the restore has something to change back.
    m_pWindow->SetActiveCamera(pCutCamera);
    // Restoring the camera is the default, as no flag has been set so far. The remembered camera
    // becomes active in the window at once and is queued as well, and the game is not asked for a
    // reset.
    pCut->OnEnd();   // restores the camera
    EXPECT_EQ(m_pWindow->GetActiveCamera(), pPlayerCamera);
    EXPECT_THAT(Queued(), ::testing::ElementsAre(pPlayerCamera));
    EXPECT_TRUE(m_Game.m_Modes.empty());
    m_pWindows->m_PlayerViewQueue.Empty();

    // With the game flag alone, the remembered camera plays no part: the manager's default camera
    // is queued and the game gets one reset, with mode 1.
    pCut->RestoreCameraOnEnd = 0;
    pCut->RestoreGameOnEnd = 1;
    pCut->OnEnd();   // gives the camera back to the game
    EXPECT_THAT(Queued(), ::testing::ElementsAre(m_pDefaultCamera));
    EXPECT_THAT(m_Game.m_Modes, ::testing::ElementsAre(1));
    m_pWindows->m_PlayerViewQueue.Empty();

    pCut->RestoreGameOnEnd = 0;
    m_pWindow->SetActiveCamera(pCutCamera);
    pCut->OnEnd();   // neither: the cut camera stays
    EXPECT_EQ(m_pWindow->GetActiveCamera(), pCutCamera);
    EXPECT_TRUE(Queued().empty());

    // Reset queues the default camera although both restore flags are off at this point, so a
    // reset timeline does not stay on the cut camera.
    pCut->Reset(nullptr);
    EXPECT_THAT(Queued(), ::testing::ElementsAre(m_pDefaultCamera));

    // Without a camera to cut to, a start does nothing.
    m_pWindows->m_PlayerViewQueue.Empty();
    pCut->SetCameraToCutTo(nullptr);
    pCut->OnStart();
    EXPECT_TRUE(Queued().empty());
}

TEST_F(CameraEventTest, TheStaticCutPlacesAimsAndZooms)
{
    auto* pCamera = MakeNode<OvSgCameraNode>("cut", nullptr);
    auto* pStatic = Event<OvDefTimeLineEvent_CameraCutStatic, OvSgTimeLineEvent_CameraCutStatic>(0.0f, 1.0f);
    pStatic->SetCameraToCutTo(pCamera);
    auto* pPlace = MakeNode<OvSgTransformNode>("place", nullptr);
    // The placing node is given through its local matrix, the look-at node through its world
    // matrix for the current frame buffer. From (0, 0, 0) to (0, 3, 4) is a distance of 5, which
    // makes the forward row (0, 0.6, 0.8).
    pPlace->GetLocalMatrixForWrite()->SetTranslation(OvVector3(0, 0, 0));
    auto* pLook = MakeNode<OvSgTransformNode>("look", nullptr);
    pLook->GetWorldMatrix(FrameBufferIndex.load()).SetTranslation(OvVector3(0, 3, 4));
    OvSetCountedLink(pStatic->CameraTransform, static_cast<OvNodeBase*>(pPlace));
    OvSetCountedLink(pStatic->CameraLookAt, static_cast<OvNodeBase*>(pLook));
    // Cleared so that the 1 expected after ApplyCamera can only come from the lens change.
    pCamera->m_bProjectionDirty = 0;
    pStatic->fFovY = 60.0f;   // as the camera's: not copied
    pStatic->fFovX = 40.0f;
    pStatic->OnStart();
    EXPECT_EQ(pStatic->m_uiApplying, 1u);
    pStatic->ApplyCamera();
    const OvMatrix44& l = *pCamera->GetLocalMatrix();
    ExpectNear(l.GetRow(2), OvVector3(0, 0.6f, 0.8f));
    ExpectNear(l.GetRow(0), OvVector3(0.8f, 0, 0));   // up x forward, not normalised
    // Forward x right = (0, 0.6, 0.8) x (0.8, 0, 0) = (0, 0.64, -0.48). It inherits the length 0.8
    // of the right row, so these axes shrink as the view tilts away from the horizontal.
    ExpectNear(l.GetRow(1), OvVector3(0, 0.64f, -0.48f));
    EXPECT_FLOAT_EQ(pCamera->HorizFov, 40.0f);
    EXPECT_EQ(pCamera->m_bProjectionDirty, 1u);
    pCamera->m_bProjectionDirty = 0;
    // Applying the same lens again must not mark the projection; the flag is raised when a field
    // of view differs from the camera's.
    pStatic->ApplyCamera();
    EXPECT_EQ(pCamera->m_bProjectionDirty, 0u);

    // Without a look-at: the transform's own rows.
    OvSetCountedLink(pStatic->CameraLookAt, static_cast<OvNodeBase*>(nullptr));
    pPlace->GetLocalMatrixForWrite()->SetRotationEulerDegrees(OvVector3(0, 90, 0));
    pPlace->GetLocalMatrixForWrite()->SetTranslation(OvVector3(1, 2, 3));
    pStatic->ApplyCamera();
    ExpectNear(pCamera->GetLocalMatrix()->GetRow(2), pPlace->GetLocalMatrix()->GetRow(2));
    ExpectNear(pCamera->GetLocalMatrix()->GetTranslation(), OvVector3(1, 2, 3));
    pStatic->OnEnd();
    EXPECT_EQ(pStatic->m_uiApplying, 0u);
}

// Adds a straight path and a camera that follows it to the camera event fixture. The numbers are
// chosen so that results can be read off: at progress p the follower stands at x = 10p and its
// horizontal field of view is 30 + 10p.
class FollowPathTest : public CameraEventTest
{
protected:
    void SetUp() override
    {
        CameraEventTest::SetUp();
        m_pSplineDef = Adopt(new OvDefSplineNode);
        m_pSplineDef->AddRef();
        m_pWayDef = Adopt(new OvDefSplineElementNode);
        m_pWayDef->AddRef();
        m_pPath = Adopt(static_cast<OvSgSplineNode*>(m_pSplineDef->CreateInstance(0, "path", nullptr, 0)));
        for (float x : {0.0f, 5.0f, 10.0f})
        {
            auto* pWay = Adopt(static_cast<OvSgSplineElementNode*>(m_pWayDef->CreateInstance(0, nullptr, m_pPath, 0)));
            pWay->Translate = OvVector3(x, 0, 0);
            pWay->Rotation = OvVector3(0, 90, 0);
            pWay->m_fFovX = 30.0f + x;
            // The qualified name calls the transform's own version directly and bypasses any
            // override further down the class tree.
            pWay->OvSgTransformNode::OnAttributesChanged(0);
        }
        m_pPath->SplineType = OV_SPLINE_LINEAR;
        // Rebuild comes after the waypoints and the spline type are in place, since the samples
        // depend on both.
        m_pPath->Rebuild();
        m_pFollower = MakeNode<OvSgCameraNode>("follower", nullptr);
        m_pFollow = Event<OvDefTimeLineEvent_FollowPath, OvSgTimeLineEvent_FollowPath>(0.0f, 2.0f);
        OvSetCountedLink(m_pFollow->PathToFollow, static_cast<OvNodeBase*>(m_pPath));
        OvSetCountedLink(m_pFollow->ObjectToFollowPath, static_cast<OvNodeBase*>(m_pFollower));
    }
    OvVector3 FollowerPosition() const { return m_pFollower->GetLocalMatrix()->GetTranslation(); }

    OvDefSplineNode* m_pSplineDef = nullptr;
    OvDefSplineElementNode* m_pWayDef = nullptr;
    OvSgSplineNode* m_pPath = nullptr;
    OvSgCameraNode* m_pFollower = nullptr;
    OvSgTimeLineEvent_FollowPath* m_pFollow = nullptr;
};

TEST_F(FollowPathTest, BlendShapesTheProgress)
{
    const float kSin45 = std::sin(3.14159265f / 4.0f);
    struct Case
    {
        uint32_t uiBlend;
        float af[3];   // at u = 0, 0.5, 1
    };
    // Blends 4 to 7 are blends 0 to 3 turned round, each value being 1 minus its partner: blend 2
    // gives 0.7071 halfway, blend 6 gives 0.2929. The unknown blend 9 gives the plain 0, 0.5, 1.
    // Three samples cannot tell blend 0 from 1, or 4 from 5.
    const Case aCases[] = {{0, {0, 0.5f, 1}},          {1, {0, 0.5f, 1}},         {2, {0, kSin45, 1}},
                           {3, {0, 1 - kSin45, 1}},    {4, {1, 0.5f, 0}},         {5, {1, 0.5f, 0}},
                           {6, {1, 1 - kSin45, 0}},    {7, {1, kSin45, 0}},       {9, {0, 0.5f, 1}}};
    for (const Case& c : aCases)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(OvShapeFollowProgress(c.uiBlend, 0.5f * float(i)), c.af[i], 1e-5f) << c.uiBlend << " " << i;

    // A reversed blend begins at progress 1, and OnStart already places the follower, so it stands
    // at the far end before any update.
    m_pFollow->Blend = 4;
    m_pFollow->OnStart();
    ExpectNear(FollowerPosition(), OvVector3(10, 0, 0));
}

TEST_F(FollowPathTest, ProgressWaitsForTheDelayAndReachesTheEnd)
{
    m_pFollow->OnStart();
    ExpectNear(FollowerPosition(), OvVector3(0, 0, 0));
    // Two updates of 0.5 s make 1 s of the 2 s duration, so progress is 0.5: x = 5 and a lens of
    // 30 + 5 = 35.
    m_pTimeline->LocalTime = 0.5f;
    for (int i = 0; i < 2; ++i)
        m_pFollow->Update();
    ExpectNear(FollowerPosition(), OvVector3(5, 0, 0));   // 1 s of 2
    EXPECT_FLOAT_EQ(m_pFollower->HorizFov, 35.0f);          // the sample's lens

    // The delay is as long as the whole event, which leaves no time to travel. Six updates add up
    // to 3 s, past the end, and the follower must still be at the start.
    m_pFollow->TriggerDelay = 2.0f;   // never moves
    m_pFollow->OnEnd();
    m_pFollow->OnStart();
    for (int i = 0; i < 6; ++i)
        m_pFollow->Update();
    ExpectNear(FollowerPosition(), OvVector3(0, 0, 0));

    // End commits: both buffers agree.
    m_pFollow->OnEnd();
    // The follower keeps one world matrix for each of two frame buffers. If OnEnd wrote just the
    // current one, the camera would jump back when the buffers swap.
    ExpectNear(m_pFollower->GetWorldMatrix(0).GetTranslation(), m_pFollower->GetWorldMatrix(1).GetTranslation());
    EXPECT_EQ(m_pFollow->m_uiFollowing, 0u);
}

TEST_F(FollowPathTest, LookModesAndTheLookAtNode)
{
    m_pFollow->Look = OV_FOLLOW_LOOK_NODES;
    m_pFollow->OnStart();
    // At progress 0 the sample lies on the first waypoint, so in this mode the follower must show
    // that waypoint's forward row.
    const OvVector3 wayZ = m_pPath->GetFirstChild()->GetTransformNode()->GetLocalMatrix()->GetRow(2);
    ExpectNear(m_pFollower->GetLocalMatrix()->GetRow(2), wayZ);
    m_pFollow->Look = OV_FOLLOW_LOOK_SPLINE_WITHOUT_UP;
    // Apply is called directly, without an update, so progress stays put and only the look mode
    // differs. The path runs along x, hence forward (1, 0, 0).
    m_pFollow->Apply();
    ExpectNear(m_pFollower->GetLocalMatrix()->GetRow(2), OvVector3(1, 0, 0));

    // A look-at straight above: identity axes.
    auto* pAbove = MakeNode<OvSgTransformNode>("above", nullptr);
    // The follower is at the origin, so the direction to this node is parallel to the up axis. Up
    // x forward is then zero and gives no right axis, which is why fixed axes are expected.
    pAbove->GetWorldMatrix(FrameBufferIndex.load()).SetTranslation(OvVector3(0, 9, 0));
    OvSetCountedLink(m_pFollow->ObjectToLookAt, static_cast<OvNodeBase*>(pAbove));
    m_pFollow->Apply();
    ExpectNear(m_pFollower->GetLocalMatrix()->GetRow(0), OvVector3(1, 0, 0));
    ExpectNear(m_pFollower->GetLocalMatrix()->GetRow(2), OvVector3(0, 0, 1));
    // Reading the look-at node's world matrix marks that node, although the event does not move
    // it.
    EXPECT_NE(pAbove->m_uiExtFlags & Bnf_WorldChanged, 0u);

    // An invalid sample leaves the follower.
    m_pPath->SplineType = 7;
    // The path has no point with these coordinates, so a position written by Apply would show at
    // once.
    m_pFollower->GetLocalMatrixForWrite()->SetTranslation(OvVector3(-3, -3, -3));
    m_pFollow->Apply();
    ExpectNear(FollowerPosition(), OvVector3(-3, -3, -3));
}
}  // namespace
