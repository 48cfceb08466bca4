// Spline curves against answers worked out independently: tangents, clamped and
// wrapped parameters, the segment search, dropped points, time-stepped closing
// segments, the Hermite formula, the lagged smoothing pass; camera samples; and
// the debug drawing with its preview camera.
#include "logic/OvSplineBase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "OvLogicDrawRecorder.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvSgManager.h"
#include "core/OvSgTransformNode.h"
#include "core/OvTestApplication.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

// A way point with a lens, as the spline's element nodes have.
class TestLensNode : public OvSgTransformNode
{
    // Declares the class's run-time type record, which is defined below the class.
    OV_DECLARE_NODE_CLASS(TestLensNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override
    {
        // These are the names under which OvSgSplineElementNode registers its own field of view,
        // so this node can stand for a way point. CameraSamples reads both values back through a
        // curve.
        pRoot->AddAttribute("m_fFovX", MakeAttributeType(ATTR_TYPE_F32), &m_fFovX);
        pRoot->AddAttribute("m_fFovY", MakeAttributeType(ATTR_TYPE_F32), &m_fFovY);
    }
    float m_fFovX = 60.0f;
    float m_fFovY = 60.0f;
};
// The record links to the transform node's record as its parent class and carries the function
// that creates an instance.
OV_RTTI TestLensNode::s_Rtti(OV_CLASS_KIND_NODE, "TestLensNode", &OvSgTransformNode::s_Rtti, OvMakeClassId("OTLN"), 0,
                             600, &OvSgManager::s_pInstance, &OvNewObject<TestLensNode>);

namespace
{
class SplineTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite, so the class records are ready when the tests
    // create nodes.
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    // TearDown runs before the fixture's members are destroyed, so the application object m_App
    // still exists while the nodes are released.
    void TearDown() override
    {
        for (OvNodeBase* pNode : m_Held)
            OvNodeBase::Release(pNode);
    }
    // A way point held by the test until its end.
    TestLensNode& Lens()
    {
        // The reference taken here is the test's own and lasts until TearDown. A node that no
        // curve holds therefore has a count of exactly 1, which the dropped-point test checks.
        auto* pNode = new TestLensNode;
        pNode->AddRef();
        m_Held.push_back(pNode);
        return *pNode;
    }
    std::vector<OvNodeBase*> m_Held;
    // Shows the order a curve is built in: make room for the points, add them, finalise, then
    // smooth. The points carry no node and a period of 0, so this suits curves that need neither.
    void Fill(OvSplineBase& curve, std::initializer_list<OvVector3> points, bool bClosed, int iSmooth = 0)
    {
        curve.ResizePoints(uint32_t(points.size()));
        for (const OvVector3& p : points)
            curve.AddPoint(p, nullptr, 0.0f);
        curve.Finalise(bClosed);
        for (int i = 0; i < iSmooth; ++i)
            curve.SmoothTangents();
    }
    static OvVector3 V(const OvVector4& v) { return OvVector3(v.x, v.y, v.z); }
    static void ExpectNear(const OvVector3& a, const OvVector3& b, float fTolerance = 1e-5f)
    {
        EXPECT_NEAR(a.x, b.x, fTolerance);
        EXPECT_NEAR(a.y, b.y, fTolerance);
        EXPECT_NEAR(a.z, b.z, fTolerance);
    }
    OvTestApplication m_App;
};

TEST_F(SplineTest, RoundedCurvesThroughALineAndASquare)
{
    OvSpline_RNS line;
    Fill(line, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false);
    // With unit spacing the inner tangent is (1, 0, 0), and the end formula below gives (3 * 1 -
    // 1) / 2 = 1, so the curve runs along the line at an even pace.
    ExpectNear(V(line.GetPoint(1).m_Tangent), OvVector3(1, 0, 0));
    ExpectNear(V(line.GetPoint(0).m_Tangent), OvVector3(1, 0, 0));   // (3 (P1 - P0) / 1 - T1) / 2
    ExpectNear(V(line.GetPoint(2).m_Tangent), OvVector3(1, 0, 0));
    ExpectNear(V(line.Evaluate(0.5f, nullptr)), OvVector3(1, 0, 0));
    ExpectNear(V(line.Evaluate(1.0f, nullptr)), OvVector3(2, 0, 0));
    // An open curve clamps a parameter beyond 1 to its end. The closed square below wraps it, so
    // 1.25 gives the same place as 0.25.
    ExpectNear(V(line.Evaluate(1.5f, nullptr)), OvVector3(2, 0, 0));

    OvSpline_RNS square;
    Fill(square, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true);
    EXPECT_TRUE(square.IsClosed());
    // The closing side from the last point to the first counts towards the total: four sides of
    // length 1.
    EXPECT_FLOAT_EQ(square.GetTotal(), 4.0f);
    ExpectNear(V(square.Evaluate(1.0f, nullptr)), OvVector3(0, 0, 0));
    ExpectNear(V(square.Evaluate(1.25f, nullptr)), V(square.Evaluate(0.25f, nullptr)));

    // A parameter exactly on point 2, the end of segment 1, reports segment 1 with u = 1.
    int32_t i = -1;
    float u = -1.0f;
    // 0.5 of the total length 4 is a distance of 2, exactly where segment 1 ends and segment 2
    // starts. The search settles on the earlier segment.
    square.FindSegment(0.5f, i, u);
    EXPECT_EQ(i, 1);
    EXPECT_FLOAT_EQ(u, 1.0f);
    line.FindSegment(0.0f, i, u);
    EXPECT_EQ(i, 0);
    EXPECT_FLOAT_EQ(u, 0.0f);
}

TEST_F(SplineTest, PointsTooCloseAreDroppedAndTimeSteppedSegmentsLastTheirPeriods)
{
    TestLensNode& first = Lens();
    TestLensNode& second = Lens();
    // Both curve kinds go through the same steps, because the rule for close points has to hold
    // whether a segment is measured by length or by period.
    for (OvSplineBase* pCurve : {static_cast<OvSplineBase*>(new OvSplineBase), static_cast<OvSplineBase*>(new OvSpline_TNS)})
    {
        pCurve->ResizePoints(3);
        pCurve->AddPoint(OvVector3(1, 2, 3), &first, 2.0f);
        // The Z value differs from 3 by about 5e-7, which a float can still tell apart, so points
        // are dropped by closeness and not only when equal. The earlier point and its node are the
        // ones kept.
        pCurve->AddPoint(OvVector3(1, 2, 3.0000005f), &second, 2.0f);
        EXPECT_EQ(pCurve->GetCount(), 1);
        EXPECT_EQ(pCurve->GetElement(), &first);
        EXPECT_EQ(pCurve->GetTotal(), 0.0f);
        delete pCurve;
    }
    // Whatever references the deleted curves took are gone again, and the one from Lens() is all
    // that is left on each node.
    EXPECT_EQ(first.GetRefCount(), 1);
    EXPECT_EQ(second.GetRefCount(), 1);

    // A point's period belongs to the segment that ends at it, so the 9 of the first point has no
    // effect and the segments last 2 and 5. No point gives a period for the closing segment, which
    // takes its length instead, 5 for sides of 3 and 4. The total is 2 + 5 + 5 = 12.
    OvSpline_TNS timed;
    timed.ResizePoints(3);
    timed.AddPoint(OvVector3(0, 0, 0), nullptr, 9.0f);
    timed.AddPoint(OvVector3(3, 0, 0), nullptr, 2.0f);
    timed.AddPoint(OvVector3(3, 4, 0), nullptr, 5.0f);
    timed.Finalise(true);
    EXPECT_FLOAT_EQ(timed.GetPoint(0).m_fSegment, 2.0f);
    EXPECT_FLOAT_EQ(timed.GetPoint(1).m_fSegment, 5.0f);
    EXPECT_FLOAT_EQ(timed.GetPoint(2).m_fSegment, 5.0f);   // the closing segment: its length
    EXPECT_FLOAT_EQ(timed.GetTotal(), 12.0f);
}

TEST_F(SplineTest, HermiteSegmentsMatchTheFormula)
{
    const OvVector3 p0(1, 2, 3), t0(0.5f, -1, 2), p1(-4, 0, 1), t1(3, 1, -1);
    for (float u : {0.0f, 0.3f, 0.5f, 0.9f, 1.0f})
    {
        const float u2 = u * u, u3 = u2 * u;
        // The weights of the two points and their tangents. At u = 0.5 they are 0.5, 0.125, 0.5
        // and -0.125, so X comes to 0.5 + 0.0625 - 2 - 0.375 = -1.8125. At u = 0 and u = 1 just p0
        // and p1 remain.
        const float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
        const OvVector3 expected = p0 * h00 + t0 * h10 + p1 * h01 + t1 * h11;
        ExpectNear(EvaluateHermiteSegment(p0, t0, p1, t1, u), expected, 1e-4f);
    }
}

TEST_F(SplineTest, TheClosedSmoothingPassLagsItsWrites)
{
    // The four sides have different lengths, 2, 1, about 2.83 and 3, so a mix-up of the length
    // weights changes the result.
    const OvVector3 aP[4] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 3, 0}};
    OvSpline_SNS curve;
    Fill(curve, {aP[0], aP[1], aP[2], aP[3]}, true);
    float aL[4];
    OvVector3 aT[4];
    for (int i = 0; i < 4; ++i)
    {
        // Lengths and tangents are copied before the pass, because SmoothTangents overwrites the
        // tangents in place and the expected values need the old ones.
        aL[i] = curve.GetPoint(i).m_fSegment;
        aT[i] = V(curve.GetPoint(i).m_Tangent);
    }
    auto next = [](int i) { return (i + 1) % 4; };
    // Adding 3 instead of subtracting 1 keeps the index from going negative: 0 gives 3.
    auto prev = [](int i) { return (i + 3) % 4; };
    auto start = [&](int i, const OvVector3* pT) { return ((aP[next(i)] - aP[i]) * (3.0f / aL[i]) - pT[next(i)]) * 0.5f; };
    auto end = [&](int i, const OvVector3* pT) { return ((aP[i] - aP[prev(i)]) * (3.0f / aL[prev(i)]) - pT[prev(i)]) * 0.5f; };
    // Blends the tangent that suits the incoming segment with the one that suits the outgoing
    // segment, each weighted by the other's length, so the shorter one counts more. At point 1 the
    // lengths are 2 and 1, so the weights are 1/3 and 2/3. The two tangent arrays let each side
    // read a different state of the pass.
    auto smooth = [&](int i, const OvVector3* pStartT, const OvVector3* pEndT) {
        return (end(i, pEndT) * aL[i] + start(i, pStartT) * aL[prev(i)]) * (1.0f / (aL[prev(i)] + aL[i]));
    };
    OvVector3 aExpected[4];
    // The last point comes first, then 0, 1 and 2. Points 0 and 1 still read the old tangent of
    // the point before them, although its new value has already been worked out.
    aExpected[3] = smooth(3, aT, aT);
    aExpected[0] = smooth(0, aT, aT);
    aExpected[1] = smooth(1, aT, aT);
    OvVector3 aSeen[4] = {aT[0], aT[1], aT[2], aExpected[3]};   // N(2) sees the new T[3]
    // Only the outgoing side sees the new tangent of point 3. The incoming side still reads the
    // old tangent of point 1, so updating strictly in place would give another result.
    aExpected[2] = smooth(2, aSeen, aT);
    curve.SmoothTangents();
    for (int i = 0; i < 4; ++i)
        ExpectNear(V(curve.GetPoint(i).m_Tangent), aExpected[i], 1e-4f);

    // The constraining factor 4ab / (a + b)^2 of a time-stepped curve.
    OvSpline_TNS timed;
    timed.ResizePoints(3);
    timed.AddPoint(OvVector3(0, 0, 0), nullptr, 0.0f);
    timed.AddPoint(OvVector3(2, 0, 0), nullptr, 1.0f);   // speed 2
    timed.AddPoint(OvVector3(2, 4, 0), nullptr, 1.0f);   // speed 4
    timed.Finalise(false);
    const OvVector3 before = V(timed.GetPoint(1).m_Tangent);
    timed.ConstrainTangents();
    // With speeds a = 2 and b = 4 the factor is 32 / 36, about 0.89. It would be 1 for equal
    // speeds and shrinks as they move apart.
    ExpectNear(V(timed.GetPoint(1).m_Tangent), before * (4.0f * 2.0f * 4.0f / 36.0f));
}

TEST_F(SplineTest, CameraSamples)
{
    // One point from a way point: its place, Z axis, lens and orientation.
    TestLensNode& way = Lens();
    // Both values differ from the default of 60, so a sample that ignores the node's lens fails.
    way.m_fFovX = 45.0f;
    way.m_fFovY = 30.0f;
    OvMatrix44* pLocal = way.GetLocalMatrixForWrite();
    pLocal->SetRotationEulerDegrees(OvVector3(0, 90, 0));
    pLocal->SetTranslation(OvVector3(5, 6, 7));
    // With a single point there is nothing to blend, so the node's lens and orientation come back
    // with or without the lens flag, and the parameter 0.7 plays no part.
    for (uint32_t uiFlags : {0u, OV_SPLINE_SAMPLE_LENS})
    {
        OvSpline_SNS single;
        single.ResizePoints(1);
        single.AddPoint(OvVector3(5, 6, 7), &way, 0.0f);
        const OvSplineSample sample = single.SampleCamera(0.7f, uiFlags);
        EXPECT_EQ(sample.m_uiValid, 1u);
        ExpectNear(V(sample.m_Position), OvVector3(5, 6, 7));
        ExpectNear(V(sample.m_Direction), pLocal->GetRow(2));
        EXPECT_FLOAT_EQ(sample.m_fFovX, 45.0f);
        EXPECT_FLOAT_EQ(sample.m_fFovY, 30.0f);
        ExpectNear(sample.m_Matrix.GetRow(0), pLocal->GetRow(0));
    }

    // A tiny curve looks ahead over the whole curve.
    OvSpline_RNS tiny;
    // The whole curve is 0.005 long. All points lie on the X axis, so the expected direction, a
    // difference of about 0.001 divided by its own length, is a unit vector along X.
    Fill(tiny, {{0, 0, 0}, {0.0025f, 0, 0}, {0.005f, 0, 0}}, false);
    const OvSplineSample tinySample = tiny.SampleCamera(0.2f, 0);
    const OvVector3 expected = V(tiny.Evaluate(0.2f, nullptr)) - V(tiny.Evaluate(0.0f, nullptr));
    ExpectNear(V(tinySample.m_Direction), expected * (1.0f / expected.Length()));

    // Without flag 2: identity and 60 / 60, even with lenses on the points.
    OvSpline_RNS lensed;
    lensed.ResizePoints(3);
    // All three points share one node, so a blended lens is 45 at every parameter and only the
    // flag decides between 45 and 60.
    for (float x : {0.0f, 1.0f, 2.0f})
        lensed.AddPoint(OvVector3(x, 0, 0), &way, 0.0f);
    lensed.Finalise(false);
    const OvSplineSample plain = lensed.SampleCamera(0.5f, 0);
    ExpectNear(plain.m_Matrix.GetRow(0), OvVector3(1, 0, 0));
    EXPECT_EQ(plain.m_fFovX, 60.0f);
    EXPECT_FLOAT_EQ(lensed.SampleCamera(0.5f, OV_SPLINE_SAMPLE_LENS).m_fFovX, 45.0f);

    // Orientations with a negative dot product blend on the shorter arc.
    TestLensNode& a = Lens();
    TestLensNode& b = Lens();
    // 170 and -170 degrees are 20 degrees apart through 180. Halfway on the short arc is 180,
    // where the Z axis has z = -1. The long way round would pass through 0 and give +1.
    a.GetLocalMatrixForWrite()->SetRotationEulerDegrees(OvVector3(0, 170, 0));
    b.GetLocalMatrixForWrite()->SetRotationEulerDegrees(OvVector3(0, -170, 0));
    OvSplineBase turning;
    turning.ResizePoints(3);
    turning.AddPoint(OvVector3(0, 0, 0), &a, 0.0f);
    turning.AddPoint(OvVector3(1, 0, 0), &b, 0.0f);
    turning.AddPoint(OvVector3(2, 0, 0), &b, 0.0f);
    turning.Finalise(false);
    // 0.25 of the total length 2 is a distance of 0.5, the middle of the first segment, where the
    // turn takes place.
    const OvMatrix44 halfway = turning.SampleCamera(0.25f, OV_SPLINE_SAMPLE_LENS).m_Matrix;
    EXPECT_NEAR(halfway.GetRow(2).z, -1.0f, 1e-4f);

    // A zero look-ahead (a linear curve sampled past its end) takes the chord.
    OvSplineBase linear;
    Fill(linear, {{0, 0, 0}, {0, 3, 0}, {0, 3, 4}}, false);
    // The parameter 1.5 is clamped to the end, so looking ahead reaches no new place. The chord
    // from first to last point is (0, 3, 4), of length 5, which gives (0, 0.6, 0.8). The last
    // segment alone would give (0, 0, 1).
    ExpectNear(V(linear.SampleCamera(1.5f, 0).m_Direction), OvVector3(0, 0.6f, 0.8f));

    OvSplineBase empty;
    EXPECT_EQ(empty.SampleCamera(0.5f, OV_SPLINE_SAMPLE_LENS).m_uiValid, 0u);
}

TEST_F(SplineTest, DebugDrawingAndThePreviewCamera)
{
    OvCameraManager* pCameras = OvCameraManager::Get();
    ASSERT_NE(pCameras, nullptr);
    // The camera manager outlives this test, so its preview camera is kept here and put back at
    // the end.
    OvSgCameraNode* pSaved = pCameras->m_pUserTestCamera;
    auto* pCamera = new OvSgCameraNode;
    pCamera->AddRef();
    pCameras->m_pUserTestCamera = pCamera;

    const uint32_t uiColour = 0xFF123456u;
    OvSpline_RNS curve;
    Fill(curve, {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, {4, 0, 0}}, false);
    {
        OvLogicDrawRecorder recorder;
        curve.DrawDebug(uiColour);
        const auto lines = recorder.Of("line");
        // Five points make four straight connecting lines, picked out by their colour.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& s) { return s.find("ff0000ff") != std::string::npos; }), 4);
        std::vector<std::string> curveLines;
        for (const std::string& line : lines)
            if (line.find("ff123456") != std::string::npos)
                curveLines.push_back(line);
        // 20 samples draw 21 lines, because the first one runs from the start point to itself.
        ASSERT_EQ(curveLines.size(), 21u);
        EXPECT_EQ(curveLines[0], "line ff123456 (0,0,0) -> (0,0,0)");
        EXPECT_EQ(curve.m_uiDebugSamples, 20u);
        // Each point is labelled with its index, counted from 0, so the fifth reads 4.
        ASSERT_EQ(recorder.Texts().size(), 5u);
        EXPECT_EQ(recorder.Texts()[4].m_Text, "4");
        EXPECT_EQ(recorder.Texts()[4].m_uiColour, 0xFFFFFFFFu);
        EXPECT_EQ(recorder.Of("axes").size(), 1u);
        // One drawing moves the preview parameter on by 0.001. The camera then stands at the
        // sample for the new value, which the expectations after this block check.
        EXPECT_FLOAT_EQ(curve.m_fPreview, 0.001f);
    }
    const OvSplineSample sample = curve.SampleCamera(0.001f, 0);
    ExpectNear(pCamera->GetLocalMatrix()->GetTranslation(), V(sample.m_Position));
    ExpectNear(pCamera->GetLocalMatrix()->GetRow(2), V(sample.m_Direction));
    // The drawing also has to bring the world matrix up to date, not just the local one.
    ExpectNear(pCamera->WorldMatrix().GetTranslation(), pCamera->GetLocalMatrix()->GetTranslation());

    // The sample count is cut to 3000. The preview parameter wraps and keeps its remainder: 0.9995
    // + 0.001 = 1.0005 becomes 0.0005 rather than 0.
    curve.m_uiDebugSamples = 5000;
    curve.m_fPreview = 0.9995f;
    {
        OvLogicDrawRecorder recorder;
        curve.DrawDebug(uiColour);
        EXPECT_EQ(curve.m_uiDebugSamples, 3000u);
        EXPECT_NEAR(curve.m_fPreview, 0.0005f, 1e-6f);
    }

    OvSpline_RNS closed;
    Fill(closed, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true);
    {
        OvLogicDrawRecorder recorder;
        closed.DrawDebug(uiColour);
        EXPECT_THAT(recorder.Of("line2"), ::testing::ElementsAre("line2 ff0000ff ffff0000 (1,1,0) -> (0,0,0)"));
        EXPECT_TRUE(recorder.Of("axes").empty());   // three points: no curve, no marker
    }
    // The manager gets its old camera back before the test's camera is released, so it does not
    // point at a released node.
    pCameras->m_pUserTestCamera = pSaved;
    OvNodeBase::Release(pCamera);
}
}  // namespace
