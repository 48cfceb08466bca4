// Logic's debug shapes reach the debug-draw manager through the sink installed by
// default: each shape arrives as the manager's own operation with its points,
// colours and sizes, and nothing is drawn (or crashes) without a manager.
#include <gtest/gtest.h>

#include "core/OvVector3.h"
#include "logic/OvDebugShapeSink.h"
#include "logic/OvLogicDebugDraw.h"

#include "render/debug/OvRecordingDebugManager.h"

namespace
{
// Builds a point with w = 1, the form in which the manager's records hold positions, so an
// OvVector3 handed to the sink can be compared directly with what arrived.
OvVector4 P(float x, float y, float z)
{
    return OvVector4(x, y, z, 1.0f);
}

TEST(OvLogicDebugDrawTest, TheDefaultSinkForwardsEveryShapeToTheManager)
{
    // Stops the test here if another sink is installed, because the next line dereferences the
    // pointer. A test that swaps the sink therefore has to put the old one back.
    ASSERT_EQ(GetDebugShapeSink(), &OvLogicDebugDraw::Shared());
    OvDebugShapeSink& rSink = *GetDebugShapeSink();
    // Nothing passes this object to the sink, yet the shapes arrive in its m_Calls. It has to
    // exist before the first draw call.
    OvRecordingDebugManager debug;
    OvMatrix44 frame;
    frame.m[0][0] = 2.0f;   // row 0 twice as long: axes are drawn as the rows are
    frame.m[3][0] = 1.0f;
    frame.m[3][1] = 2.0f;
    frame.m[3][2] = 3.0f;

    rSink.DrawLineTwoColour(0xFF112233u, 0xFF445566u, OvVector3(1, 2, 3), OvVector3(4, 5, 6));
    rSink.DrawTriangle(OvVector3(0, 0, 0), OvVector3(1, 0, 0), OvVector3(0, 1, 0));
    rSink.DrawQuad(OvVector3(0, 0, 0), OvVector3(1, 0, 0), OvVector3(1, 1, 0), OvVector3(0, 1, 0));
    rSink.DrawWireSphere(OvVector3(1, 2, 3), 0.5f, 16);
    rSink.PushTransform(frame);
    rSink.PopTransform();
    rSink.DrawAxes(frame, 0.5f);

    const std::vector<OvRecordingDebugManager::Call>& calls = debug.m_Calls;
    // Seven calls give nine records: one for each of the first six, then three lines from DrawAxes
    // at indices 6 to 8. The assertion also protects the indexing below.
    ASSERT_EQ(calls.size(), 9u);
    EXPECT_EQ(calls[0].m_Name, "DrawLineTwoColour");
    EXPECT_EQ(calls[0].m_Colours, (std::vector<uint32_t>{0xFF112233u, 0xFF445566u}));
    EXPECT_EQ(calls[0].m_Points, (std::vector<OvVector4>{P(1, 2, 3), P(4, 5, 6)}));
    EXPECT_EQ(calls[1].m_Name, "DrawTriangleFaces");
    EXPECT_EQ(calls[1].m_Points, (std::vector<OvVector4>{P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)}));
    EXPECT_EQ(calls[2].m_Name, "DrawQuadFaces");
    EXPECT_EQ(calls[2].m_Points[2], P(1, 1, 0));
    EXPECT_EQ(calls[3].m_Name, "DrawSphereRingsRGB");
    EXPECT_EQ(calls[3].m_Points[0], P(1, 2, 3));
    EXPECT_EQ(calls[3].m_Values, (std::vector<float>{0.5f, 16.0f}));
    EXPECT_EQ(calls[4].m_Name, "SetTransform");
    EXPECT_EQ(calls[4].m_Matrix.m[3][2], 3.0f);
    EXPECT_EQ(calls[5].m_Name, "ResetTransform");
    // Axes: red, green and blue from the frame's position along its rows.
    const uint32_t auiAxisColours[3] = {OV_DEBUG_RED, OV_DEBUG_GREEN, OV_DEBUG_BLUE};
    // Each end is the position (1, 2, 3) plus 0.5 times a row. Row 0 has length 2 and adds 1 to x,
    // giving (2, 2, 3); the other two rows have length 1 and add 0.5.
    const OvVector4 aEnds[3] = {P(2, 2, 3), P(1, 2.5f, 3), P(1, 2, 3.5f)};
    for (int i = 0; i < 3; ++i)
    {
        const OvRecordingDebugManager::Call& rAxis = calls[6 + i];
        EXPECT_EQ(rAxis.m_Name, "DrawLine");
        EXPECT_EQ(rAxis.m_Colours[0], auiAxisColours[i]);
        EXPECT_EQ(rAxis.m_Points, (std::vector<OvVector4>{P(1, 2, 3), aEnds[i]})) << "axis " << i;
    }
}

TEST(OvLogicDebugDrawTest, CirclesLieAcrossTheirAxisAndTheirDiametersInTheCirclesPlane)
{
    struct Case
    {
        // Counts from 1: 1 is x, 2 is y and 3 is z.
        int32_t iAxis;
        OvVector4 diameterA;   // end points of the two diameters, from a centre at the origin
        OvVector4 diameterB;
    };
    const Case aCases[] = {
        {1, P(0, 2, 0), P(0, 0, 2)},
        {2, P(2, 0, 0), P(0, 0, 2)},
        {3, P(2, 0, 0), P(0, 2, 0)},
    };
    for (const Case& c : aCases)
    {
        OvRecordingDebugManager debug;
        OvLogicDebugDraw::Shared().DrawCircle(OvVector3(), 0xFF00FF00u, 2.0f, 8, 1, c.iAxis);
        ASSERT_EQ(debug.m_Calls.size(), 3u) << "axis " << c.iAxis;
        EXPECT_EQ(debug.m_Calls[0].m_Name, "DrawLineStrip");
        ASSERT_EQ(debug.m_Calls[0].m_Points.size(), 9u);   // closed: 8 segments
        // Reads the component along the circle's axis, hence the minus one. It has to be zero for
        // the ring to lie across that axis; the tolerance leaves room for rounding in the computed
        // points.
        for (const OvVector4& p : debug.m_Calls[0].m_Points)
            EXPECT_NEAR((&p.x)[c.iAxis - 1], 0.0f, 1e-5f) << "axis " << c.iAxis;
        EXPECT_EQ(debug.m_Calls[1].m_Points[0], c.diameterA);
        EXPECT_EQ(debug.m_Calls[2].m_Points[0], c.diameterB);
        EXPECT_EQ(debug.m_Calls[2].m_Colours[0], 0xFF00FF00u);
    }
    OvRecordingDebugManager debug;
    OvLogicDebugDraw::Shared().DrawCircle(OvVector3(), 0xFF00FF00u, 2.0f, 8, 0, 3);
    EXPECT_EQ(debug.m_Calls.size(), 1u);   // without the diameters
    // Both calls go to the same recorder as the one before, so a count that stays at 1 shows that
    // neither added a record.
    OvLogicDebugDraw::Shared().DrawCircle(OvVector3(), 0xFF00FF00u, 2.0f, 0, 1, 3);
    OvLogicDebugDraw::Shared().DrawCircle(OvVector3(), 0xFF00FF00u, 2.0f, 8, 1, 4);
    EXPECT_EQ(debug.m_Calls.size(), 1u);   // no segments, no such axis: nothing
}

TEST(OvLogicDebugDrawTest, WithoutAManagerNothingIsDrawn)
{
    // The instance pointer is shared by the whole test program, so it is saved here and restored
    // on the last line. Nothing in between may return early. There are no expectations: the test
    // passes by getting through the calls without a crash.
    OvNodeBase* pSaved = OvDebugManager::s_pInstance;
    OvDebugManager::s_pInstance = nullptr;
    OvDebugShapeSink& rSink = OvLogicDebugDraw::Shared();
    rSink.DrawLineTwoColour(1, 2, OvVector3(), OvVector3(1, 0, 0));
    rSink.DrawCircle(OvVector3(), 1, 1.0f, 8, 1, 3);
    rSink.DrawTriangle(OvVector3(), OvVector3(), OvVector3());
    rSink.DrawQuad(OvVector3(), OvVector3(), OvVector3(), OvVector3());
    rSink.DrawWireSphere(OvVector3(), 1.0f, 8);
    rSink.DrawAxes(OvMatrix44::Identity, 1.0f);
    rSink.PushTransform(OvMatrix44::Identity);
    rSink.PopTransform();
    OvDebugManager::s_pInstance = pSaved;
}
}  // namespace
