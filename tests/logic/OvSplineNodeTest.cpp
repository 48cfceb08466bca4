// Spline nodes: the twelve curves from the way-point children, the selected kind,
// dropped and kept points, rebuilds on attribute changes and resets, lengths, the
// spin-lock word; way points added and moved at the debug camera by key 40.
#include "logic/OvSplineNode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "OvLogicDrawRecorder.h"
#include "OvLogicTestFixture.h"
#include "core/OV_RTTI.h"
#include "core/OvFrameBufferIndex.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

namespace
{
// The time the spline code sees through TestClock. Tests move it by hand, so key repeat delays are
// checked without waiting.
double g_dNow = 0.0;
double TestClock()
{
    return g_dNow;
}

class SplineNodeTest : public LogicSceneFixture
{
protected:
    void SetUp() override
    {
        LogicSceneFixture::SetUp();
        m_App.m_bFindInManagers = true;
        m_pSplineDef = Adopt(new OvDefSplineNode);
        m_pSplineDef->AddRef();
        m_pSplineDef->SetName("path");
        m_pWayDef = Adopt(new OvDefSplineElementNode);
        m_pWayDef->AddRef();
        m_pWayDef->SetName("way");
        // The previous clock is returned by the setter and kept, so that TearDown can put it back
        // for later tests.
        m_pOldClock = OvSetSplineWallClock(&TestClock);
        g_dNow = 100.0;
        m_pCameras = OvCameraManager::Get();
        ASSERT_NE(m_pCameras, nullptr);
        m_pSavedDebugCamera = m_pCameras->m_pDebugCamera;
        m_pDebugCamera = MakeNode<OvSgCameraNode>("OvDebugCamera", nullptr);
        // This extra reference stands for the one the manager would own. TearDown gives it back
        // through the manager's pointer.
        m_pDebugCamera->AddRef();   // the manager's reference
        m_pCameras->m_pDebugCamera = m_pDebugCamera;
    }
    void TearDown() override
    {
        // The camera is released before the pointer is overwritten, as the pointer is how the
        // reference is given back. The base class's TearDown comes last, when the manager no
        // longer refers to the test's camera.
        OvNodeBase::Release(m_pCameras->m_pDebugCamera);
        m_pCameras->m_pDebugCamera = m_pSavedDebugCamera;
        OvSetSplineWallClock(m_pOldClock);
        LogicSceneFixture::TearDown();
    }
    OvSgSplineNode* MakeSpline(OvSgNode* pParent = nullptr)
    {
        return Adopt(static_cast<OvSgSplineNode*>(m_pSplineDef->CreateInstance(0, "path", pParent ? pParent : m_pRoot, 0)));
    }
    OvSgSplineElementNode* MakeWay(OvSgNode* pParent, const OvVector3& at, float fYawDegrees = 0.0f)
    {
        auto* pWay = Adopt(static_cast<OvSgSplineElementNode*>(m_pWayDef->CreateInstance(0, nullptr, pParent, 0)));
        pWay->Translate = at;
        pWay->Rotation = OvVector3(0, fYawDegrees, 0);
        // The qualified call runs just the transform part and bypasses the way point's own
        // override, which would rebuild the parent spline. New way points therefore do not reach
        // the curves until a test asks for it, and several tests rely on that.
        pWay->OvSgTransformNode::OnAttributesChanged(0);
        return pWay;
    }
    static OvVector3 V(const OvVector4& v) { return OvVector3(v.x, v.y, v.z); }
    static void ExpectNear(const OvVector3& a, const OvVector3& b)
    {
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }
    // Collects the direct children that are way points, in sibling order, and skips nodes of other
    // types.
    std::vector<OvSgSplineElementNode*> WayPoints(OvSgSplineNode* pSpline)
    {
        std::vector<OvSgSplineElementNode*> ways;
        for (OvSgNode* p = pSpline->GetFirstChild(); p; p = p->GetNextSibling())
            if (auto* pWay = dynamic_cast<OvSgSplineElementNode*>(p))
                ways.push_back(pWay);
        return ways;
    }

    OvDefSplineNode* m_pSplineDef = nullptr;
    OvDefSplineElementNode* m_pWayDef = nullptr;
    OvWallClockFunction m_pOldClock = nullptr;
    OvCameraManager* m_pCameras = nullptr;
    OvSgCameraNode* m_pSavedDebugCamera = nullptr;
    OvSgCameraNode* m_pDebugCamera = nullptr;
};

TEST_F(SplineNodeTest, CurvesFollowTheEnabledWayPointsAndTheSelectedKind)
{
    OvSgSplineNode* pSpline = MakeSpline();
    EXPECT_EQ(pSpline->SplineType, OV_SPLINE_SMOOTHED);
    MakeWay(pSpline, {0, 0, 0});
    OvSgSplineElementNode* pMiddle = MakeWay(pSpline, {5, 0, 0});
    MakeWay(pSpline, {10, 0, 0});
    // A disabled way point stays a child of the spline but is left out when the curves are
    // rebuilt, so two of the three remain.
    pMiddle->m_uiBaseFlags &= ~Bnf_Enabled;
    pSpline->Rebuild();
    EXPECT_EQ(pSpline->GetCurve(0, OV_SPLINE_SMOOTHED).GetCount(), 2);
    // With only two points the smoothed kind gives the first point even at 0.7.
    ExpectNear(V(pSpline->Sample(0.7f, 0).m_Position), OvVector3(0, 0, 0));

    pMiddle->m_uiBaseFlags |= Bnf_Enabled;
    pMiddle->Translate = OvVector3(5, 4, 0);
    // Called without a class name, so this runs the way point's override, unlike the call in
    // MakeWay.
    pMiddle->OnAttributesChanged(0);   // rebuilds the parent
    EXPECT_EQ(pSpline->GetCurve(0, OV_SPLINE_SMOOTHED).GetCount(), 3);
    const OvVector3 smoothed = V(pSpline->Sample(0.25f, 0).m_Position);
    // A rebuild fills the curves of every kind, and SplineType only selects which one is read. The
    // same parameter then gives a different place at once.
    pSpline->SplineType = OV_SPLINE_LINEAR;   // no rebuild needed
    const OvVector3 linear = V(pSpline->Sample(0.25f, 0).m_Position);
    EXPECT_GT((smoothed - linear).Length(), 1e-3f);
    ExpectNear(linear, V(pSpline->GetCurve(0, OV_SPLINE_LINEAR).Evaluate(0.25f, nullptr)));
    EXPECT_FLOAT_EQ(pSpline->GetLength(), pSpline->GetCurve(0, OV_SPLINE_LINEAR).GetTotal());
    pSpline->SplineType = OV_SPLINE_TIME_STEPPED;
    // For the time-stepped kind length means duration, so ParamToDistance(0.5) is half of 2
    // seconds.
    EXPECT_FLOAT_EQ(pSpline->GetLength(), 2.0f);   // two periods of 1 s
    EXPECT_FLOAT_EQ(pSpline->ParamToDistance(0.5f), 1.0f);

    // 7 selects none of the four kinds. Samples come back marked invalid, lengths are 0 and
    // nothing is drawn.
    pSpline->SplineType = 7;
    EXPECT_EQ(pSpline->Sample(0.5f, 0).m_uiValid, 0u);
    EXPECT_EQ(pSpline->SampleFacing(0.5f, 2).m_uiValid, 0u);
    EXPECT_EQ(pSpline->GetLength(), 0.0f);
    EXPECT_EQ(pSpline->ParamToDistance(0.5f), 0.0f);
    OvLogicDrawRecorder recorder;
    pSpline->DebugRender();
    EXPECT_TRUE(recorder.m_Calls.empty());
}

TEST_F(SplineNodeTest, APointOnThePreviousOneIsDroppedOnlyWhereItCoincides)
{
    OvSgSplineNode* pSpline = MakeSpline();
    MakeWay(pSpline, {0, 0, 0});
    // Turning the point on the spot changes its Z axis but not its place. Curve set 1 follows that
    // axis and keeps the point, while sets 0 and 2 drop it, for counts of 2, 3 and 2. The same
    // index can thus mean different way points in different sets.
    OvSgSplineElementNode* pTurned = MakeWay(pSpline, {0, 0, 0}, 90.0f);   // same place, facing sideways
    MakeWay(pSpline, {3, 0, 0});
    pSpline->Rebuild();
    EXPECT_EQ(pSpline->GetCurve(0, OV_SPLINE_ROUNDED).GetCount(), 2);
    EXPECT_EQ(pSpline->GetCurve(1, OV_SPLINE_ROUNDED).GetCount(), 3);
    ExpectNear(V(pSpline->GetCurve(1, OV_SPLINE_ROUNDED).GetPoint(1).m_Position),
               pTurned->GetWorldMatrix(FrameBufferIndex.load()).GetRow(2));
    // Checks the expected value itself: the axis really points sideways, so the comparison above
    // cannot pass with an unturned way point.
    EXPECT_GT(std::fabs(pTurned->GetWorldMatrix(FrameBufferIndex.load()).GetRow(2).x), 0.99f);
    EXPECT_EQ(pSpline->GetCurve(2, OV_SPLINE_ROUNDED).GetCount(), 2);
}

TEST_F(SplineNodeTest, RebuildsFollowResetsAndOnlySplineParents)
{
    OvSgSplineNode* pSpline = MakeSpline();
    MakeWay(pSpline, {0, 0, 0});
    MakeWay(pSpline, {1, 0, 0});
    // Creating way points does not fill the curves. The first frame does, because the new spline
    // still has its reset pending.
    EXPECT_EQ(pSpline->GetCurve(0, OV_SPLINE_SMOOTHED).GetCount(), 0);
    Frames(1);   // the first update after creation (reset pending) rebuilds
    EXPECT_EQ(pSpline->GetCurve(0, OV_SPLINE_SMOOTHED).GetCount(), 2);
    MakeWay(pSpline, {2, 0, 0});
    Frames(1);
    // A way point added later does not show up by itself even after a frame. It takes a reset, as
    // here, a direct rebuild or an attribute change on a way point.
    EXPECT_EQ(pSpline->GetCurve(0, OV_SPLINE_SMOOTHED).GetCount(), 2);
    pSpline->Reset(nullptr);
    Frames(1);
    EXPECT_EQ(pSpline->GetCurve(0, OV_SPLINE_SMOOTHED).GetCount(), 3);

    // A way point under a plain node rebuilds nothing.
    OvSgNode* pPlain = MakeNode<OvSgTransformNode>("plain", m_pRoot);
    OvSgSplineElementNode* pStray = MakeWay(pPlain, {0, 0, 0});
    pStray->Translate = OvVector3(4, 0, 0);
    // This runs the override that rebuilds a parent spline, but the parent here is a plain node,
    // so the count stays at 3.
    pStray->OnAttributesChanged(0);
    EXPECT_EQ(pSpline->GetCurve(0, OV_SPLINE_SMOOTHED).GetCount(), 3);
}

TEST_F(SplineNodeTest, TheLockWordGuardsRebuildSampleAndDrawing)
{
    OvSgSplineNode* pSpline = MakeSpline();
    MakeWay(pSpline, {0, 0, 0});
    MakeWay(pSpline, {1, 0, 0});
    // Only 1 means locked. Any other value would not be enough to show this, so 2 is tried, and
    // after the rebuild the word is back at 0.
    pSpline->LockWord() = 2;   // counts as free
    pSpline->Rebuild();
    EXPECT_EQ(pSpline->LockWord().load(), 0u);

    for (int iOperation = 0; iOperation < 3; ++iOperation)
    {
        SCOPED_TRACE(iOperation);
        // The lock is taken before the worker starts, so the worker is certain to find it held.
        pSpline->LockWord() = 1;
        std::atomic<bool> bDone{false};
        std::thread worker([&] {
            if (iOperation == 0)
                pSpline->Rebuild();
            else if (iOperation == 1)
                pSpline->Sample(0.5f, 0);
            else
                pSpline->DebugRender();
            bDone = true;
        });
        // Gives the worker time to finish if its operation did not wait for the lock. Still not
        // being done shows that it is waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(bDone.load());
        EXPECT_GT(pSpline->GetLength(), 0.0f);   // reads without the lock: no wait here
        // Storing 0 lets the worker through. It captures local variables by reference, so it has
        // to be joined before they go out of scope.
        pSpline->LockWord() = 0;
        worker.join();
        EXPECT_TRUE(bDone.load());
    }
}

TEST_F(SplineNodeTest, KeyFortyAddsWayPointsAtTheDebugCamera)
{
    OvSgSplineNode* pSpline = MakeSpline();
    pSpline->SetName("rail");
    // The spline stands away from the origin, so world and local places differ. A way point placed
    // at world X 3 needs a local X of 3 - 10 = -7, and a camera place copied without that
    // conversion fails the check below.
    pSpline->Translate = OvVector3(10, 0, 0);
    pSpline->OvSgTransformNode::OnAttributesChanged(0);
    pSpline->UpdateWorldMatrix();
    m_pDebugCamera->GetWorldMatrix(FrameBufferIndex.load()).SetTranslation(OvVector3(3, 4, 5));
    m_pDebugCamera->HorizFov = 70.0f;
    m_pDebugCamera->VertFov = 50.0f;
    m_pDebugCamera->NearZ = 0.5f;
    m_pDebugCamera->FarZ = 900.0f;
    // Set here so that the later check can show that placing a way point clears it.
    OvOverlayRayHitValid() = 1;

    pSpline->OnEditorKey(OV_EDITOR_KEY_PLACE);
    // The presses come at 100.0, 100.1 and 100.4 seconds. The second follows too soon and is
    // ignored, the third counts, and key 39 does nothing, which leaves two way points.
    g_dNow += 0.1;
    pSpline->OnEditorKey(OV_EDITOR_KEY_PLACE);
    ASSERT_EQ(WayPoints(pSpline).size(), 1u);
    g_dNow += 0.3;
    pSpline->OnEditorKey(OV_EDITOR_KEY_PLACE);
    pSpline->OnEditorKey(39);
    const auto ways = WayPoints(pSpline);
    ASSERT_EQ(ways.size(), 2u);
    // The name is made from the spline's name and the class name, and the second way point gets a
    // number at the end to keep the two apart.
    EXPECT_STREQ(ways[0]->GetName(), "rail_OvSgSplineElementNode:");
    EXPECT_STREQ(ways[1]->GetName(), "rail_OvSgSplineElementNode:0");
    EXPECT_FALSE(OvOverlayRayHitValid());
    for (OvSgSplineElementNode* pWay : ways)
    {
        // The spline created these nodes itself, so they have not gone through Adopt as those from
        // MakeWay have.
        Hold(pWay);
        ExpectNear(pWay->GetWorldMatrix(FrameBufferIndex.load()).GetTranslation(), OvVector3(3, 4, 5));
        EXPECT_FLOAT_EQ(pWay->m_fFovX, 70.0f);
        EXPECT_FLOAT_EQ(pWay->m_fFovY, 50.0f);
        EXPECT_FLOAT_EQ(pWay->m_fNearZ, 0.5f);
        EXPECT_FLOAT_EQ(pWay->m_fFarZ, 900.0f);
    }
    // Both way points stand at the same camera place, so the second is dropped from the curve
    // although both nodes exist.
    EXPECT_EQ(pSpline->GetCurve(0, OV_SPLINE_LINEAR).GetCount(), 1);

    // A way point's own key moves it to the camera and rebuilds its spline.
    MakeWay(pSpline, {20, 0, 0});
    pSpline->Rebuild();
    EXPECT_EQ(pSpline->GetCurve(0, OV_SPLINE_LINEAR).GetCount(), 2);
    m_pDebugCamera->GetWorldMatrix(FrameBufferIndex.load()).SetTranslation(OvVector3(-6, 0, 2));
    ways[1]->OnEditorKey(OV_EDITOR_KEY_PLACE);
    ExpectNear(ways[1]->GetWorldMatrix(FrameBufferIndex.load()).GetTranslation(), OvVector3(-6, 0, 2));
    // After the move the second way point no longer coincides with the first, so it is kept and
    // becomes point 1 of the curve. Its world place is what the curve stores, not its place
    // relative to the spline.
    ExpectNear(V(pSpline->GetCurve(0, OV_SPLINE_LINEAR).GetPoint(1).m_Position), OvVector3(-6, 0, 2));
}

TEST_F(SplineNodeTest, AttributesOfTheSplineClasses)
{
    // Lists the names of the direct children in order, so the expectations below pin the order of
    // the attributes as well as their names.
    auto names = [](const OvAttribute& root) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < root.GetChildCount(); ++i)
            out.push_back(root.GetChild(i)->m_Name.GetCString());
        return out;
    };
    EXPECT_THAT(names(OvSgSplineNode::s_Rtti.m_RootAttribute),
                ::testing::ElementsAre("SplineType", "ClosedSpline", "DebugSampleStepTotal", "m_fTime"));
    EXPECT_THAT(names(OvSgSplineElementNode::s_Rtti.m_RootAttribute),
                ::testing::ElementsAre("m_fFovX", "m_fFovY", "m_fFocalDistance", "m_fNearZ", "m_fFarZ",
                                       "m_fTimePeriod", "m_fTimeMul"));
    EXPECT_STREQ(OvSplineManager::s_Rtti.m_pcCategory, "Gfx");
    EXPECT_STREQ(OvSgSplineElementNode::s_Rtti.m_pcIcon, "Icons/OvLocatorNode.bmp");
}
}  // namespace
