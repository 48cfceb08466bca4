// Shapes against answers worked out by hand: crossings, rays, inside tests,
// distances and normals of the five kinds, scaled axes, null frames; and their
// debug drawing through the recording sinks.
#include "logic/OvShapeBase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "OvLogicDrawRecorder.h"
#include "core/OvMatrix44.h"

using ::testing::ElementsAre;

namespace
{
// Builds an axis-aligned frame: rows 0 to 2 are the X, Y and Z axes, each of length fScale, and
// the translation is the origin. With a scale other than 1 the axes are not unit vectors, which
// the scaled test relies on.
OvMatrix44 Frame(const OvVector3& origin, float fScale = 1.0f)
{
    OvMatrix44 m;
    m.SetRow(0, OvVector3(fScale, 0.0f, 0.0f));
    m.SetRow(1, OvVector3(0.0f, fScale, 0.0f));
    m.SetRow(2, OvVector3(0.0f, 0.0f, fScale));
    m.SetTranslation(origin);
    return m;
}

// Shapes are given the address of a frame, so this one lives at namespace scope and outlasts the
// shapes built on it.
const OvMatrix44 g_Origin = Frame(OvVector3(0.0f, 0.0f, 0.0f));

TEST(ShapeTest, CrossingsOfEachKind)
{
    // bOneWay is the answer expected when the last argument of CrossesSegment is false, where only
    // entering, or going against the normal, counts. bBothWays is the answer when it is true and
    // leaving counts too.
    struct Case
    {
        const char* pcName;
        const OvShapeBase* pShape;
        OvVector3 a;
        OvVector3 b;
        bool bOneWay;
        bool bBothWays;
    };
    const OvShapeSphere sphere(&g_Origin, 1.0f);
    const OvShapePlane plane(&g_Origin);
    const OvShapeDisk disk(&g_Origin, 1.0f);
    const OvShapePlaneQuad quad(&g_Origin, 2.0f, 1.0f);
    const OvShapeCylinder cylinder(&g_Origin, 1.0f, 2.0f);
    // The frame's Z axis is the normal of the flat shapes, so z from 1 to -1 counts one way and -1
    // to 1 does not. The limits differ by kind: a disk of radius 1 rejects a crossing at exactly x
    // = 1, while the 2 by 1 quad accepts its corner (2, 1). The cylinder's 2.0 is a half height,
    // so z = 2.5 passes above the cap.
    const Case aCases[] = {
        {"sphere entering", &sphere, {2, 0, 0}, {0, 0, 0}, true, true},
        {"sphere leaving", &sphere, {0, 0, 0}, {2, 0, 0}, false, true},
        {"sphere passing through", &sphere, {-2, 0.5f, 0}, {2, 0.5f, 0}, true, true},
        {"sphere missed", &sphere, {1.5f, 0, 0}, {5, 0, 0}, false, false},
        {"sphere standing inside", &sphere, {0.1f, 0, 0}, {0.2f, 0, 0}, false, false},
        {"plane against z", &plane, {0, 0, 1}, {0, 0, -1}, true, true},
        {"plane along z", &plane, {0, 0, -1}, {0, 0, 1}, false, true},
        {"plane same side", &plane, {0, 0, 1}, {0, 0, 2}, false, false},
        {"disk inside", &disk, {0.5f, 0, 1}, {0.5f, 0, -1}, true, true},
        {"disk outside", &disk, {1.5f, 0, 1}, {1.5f, 0, -1}, false, false},
        {"disk exactly at r", &disk, {1, 0, 1}, {1, 0, -1}, false, false},
        {"quad at its corner", &quad, {2, 1, 1}, {2, 1, -1}, true, true},
        {"quad beside", &quad, {2.5f, 0, 1}, {2.5f, 0, -1}, false, false},
        {"cylinder entering the side", &cylinder, {3, 0, 0}, {0, 0, 0}, true, true},
        {"cylinder leaving", &cylinder, {0, 0, 1}, {0, 0, 3}, false, true},
        {"cylinder passing through", &cylinder, {-3, 0, 1}, {3, 0, 1}, true, true},
        {"cylinder above the cap", &cylinder, {-3, 0, 2.5f}, {3, 0, 2.5f}, false, false},
        {"cylinder through both caps", &cylinder, {0.5f, 0, 5}, {0.5f, 0, -5}, true, true},
        {"cylinder beside", &cylinder, {-3, 1.5f, 0}, {3, 1.5f, 0}, false, false},
    };
    for (const Case& c : aCases)
    {
        // Names the row in a failure message, since the rows share the same two expectations.
        SCOPED_TRACE(c.pcName);
        EXPECT_EQ(c.pShape->CrossesSegment(c.a, c.b, false), c.bOneWay);
        EXPECT_EQ(c.pShape->CrossesSegment(c.a, c.b, true), c.bBothWays);
    }
}

TEST(ShapeTest, RaysDistancesAndNormals)
{
    const OvShapeSphere sphere(&g_Origin, 1.0f);
    float t = -1.0f;
    // The sphere reports a distance, not a multiple of the direction. From z = -5 the surface at z
    // = -1 is 4 away, and t is 4 although the direction has length 2.
    EXPECT_TRUE(sphere.IntersectRay(t, OvVector3(0, 0, -5), OvVector3(0, 0, 2)));
    EXPECT_FLOAT_EQ(t, 4.0f);
    // From the centre the ray's line meets the sphere at -1 and +1, and the nearer root, behind
    // the start, is reported. A true result therefore does not mean that t is positive, and a
    // caller has to check the sign.
    EXPECT_TRUE(sphere.IntersectRay(t, OvVector3(0, 0, 0), OvVector3(1, 0, 0)));
    EXPECT_LT(t, 0.0f);
    EXPECT_FALSE(sphere.IntersectRay(t, OvVector3(0, 5, 0), OvVector3(1, 0, 0)));
    // A direction of zero length is answered with false.
    EXPECT_FALSE(sphere.IntersectRay(t, OvVector3(0, 0, -5), OvVector3(0, 0, 0)));
    EXPECT_FLOAT_EQ(sphere.SignedDistance(OvVector3(3, 0, 0)), 2.0f);
    EXPECT_FLOAT_EQ(sphere.SignedDistance(OvVector3(0, 0, 0)), -1.0f);
    EXPECT_EQ(sphere.GetNormal(OvVector3(0, 4, 0)), OvVector4(0, 1, 0, 0));

    const OvShapePlane plane(&g_Origin);
    EXPECT_TRUE(plane.IntersectRay(t, OvVector3(0, 0, 3), OvVector3(0, 0, -1)));
    EXPECT_FLOAT_EQ(t, 3.0f);
    // The plane lies behind this ray, which counts as a miss, unlike the sphere hit behind its
    // start above.
    EXPECT_FALSE(plane.IntersectRay(t, OvVector3(0, 0, 3), OvVector3(0, 0, 1)));
    EXPECT_FLOAT_EQ(plane.SignedDistance(OvVector3(7, 7, -2)), -2.0f);
    EXPECT_EQ(plane.GetNormal(OvVector3(1, 2, 3)), OvVector4(0, 0, 1, 0));

    const OvShapePlaneQuad quad(&g_Origin, 2.0f, 1.0f);
    // Resetting t shows that the next call writes it even though it returns false: t becomes 4,
    // the distance to the quad's plane. After a miss t may thus have changed. The ray test
    // excludes the corner that CrossesSegment includes.
    t = -1.0f;
    EXPECT_FALSE(quad.IntersectRay(t, OvVector3(2, 1, 4), OvVector3(0, 0, -1)));   // strict at the corner
    EXPECT_FLOAT_EQ(t, 4.0f);
    // Here t is in units of the direction: 4 down at 2 per unit gives 2. The sphere would report
    // the plain distance instead.
    EXPECT_TRUE(quad.IntersectRay(t, OvVector3(1, 0.5f, 4), OvVector3(0, 0, -2)));
    EXPECT_FLOAT_EQ(t, 2.0f);

    const OvShapeDisk disk(&g_Origin, 1.0f);
    EXPECT_FALSE(disk.IntersectRay(t, OvVector3(1.5f, 0, 2), OvVector3(0, 0, -1)));
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_TRUE(disk.IntersectRay(t, OvVector3(0.5f, 0, 2), OvVector3(0, 0, -1)));

    const OvShapeCylinder cylinder(&g_Origin, 1.0f, 2.0f);
    // Beside the cylinder the distance is measured to the side, 3 - 1 = 2. On the axis above it,
    // it is measured to the cap, 5 - 2 = 3.
    EXPECT_FLOAT_EQ(cylinder.SignedDistance(OvVector3(3, 0, 0)), 2.0f);
    EXPECT_FLOAT_EQ(cylinder.SignedDistance(OvVector3(0, 0, 5)), 3.0f);
    EXPECT_TRUE(cylinder.IntersectRay(t, OvVector3(0, 0, 5), OvVector3(0, 0, -1)));
    EXPECT_FLOAT_EQ(t, 3.0f);
    // x falls from 5 to the radius 1 in 4 steps of the direction, so t = 4. Scaling the direction
    // to unit length first would give about 4.02, so the check also pins the unit of t.
    EXPECT_TRUE(cylinder.IntersectRay(t, OvVector3(5, 0, 10), OvVector3(-1, 0, -0.1f)));
    EXPECT_FLOAT_EQ(t, 4.0f);
    EXPECT_FLOAT_EQ(10.0f - 0.1f * t, 9.6f);   // the side point lies above the cap
    EXPECT_FALSE(cylinder.IntersectRay(t, OvVector3(5, 0, 10), OvVector3(-1, 0, 0)));
    EXPECT_EQ(cylinder.GetNormal(OvVector3(0, 3, 0)), OvVector4(0, 1, 0, 0));
    // Beyond a cap the normal is the cap's, with the sign of z. Beside the cylinder it points
    // straight out from the axis.
    EXPECT_EQ(cylinder.GetNormal(OvVector3(0, 0, -5)), OvVector4(0, 0, -1, 0));
    EXPECT_TRUE(cylinder.Contains(OvVector3(0.5f, 0, 1.9f)));
    // Contains is strict at both limits: a point exactly on the cap at z = 2 or on the side at x =
    // 1 is outside.
    EXPECT_FALSE(cylinder.Contains(OvVector3(0.5f, 0, 2.0f)));
    EXPECT_FALSE(cylinder.Contains(OvVector3(1.0f, 0, 0)));
}

TEST(ShapeTest, ScaledAxesScaleTheAnswersAndANullFrameAnswersNothing)
{
    const OvMatrix44 doubled = Frame(OvVector3(10, 0, 0), 2.0f);
    const OvShapePlane plane(&doubled);
    // The offset of 3 is projected on a Z axis of length 2, which gives 6, so on a scaled frame
    // the result is not a world distance. GetNormal still returns a unit vector.
    EXPECT_FLOAT_EQ(plane.SignedDistance(OvVector3(10, 0, 3)), 6.0f);
    EXPECT_EQ(plane.GetNormal(OvVector3()), OvVector4(0, 0, 1, 0));
    const OvShapeCylinder cylinder(&doubled, 1.0f, 1.0f);   // radius 2, half height 2 in the world
    // Measured from the centre at x = 10, 11.9 is 1.9 away and inside the scaled radius of 2,
    // while 12.1 is 2.1 away and outside.
    EXPECT_TRUE(cylinder.Contains(OvVector3(11.9f, 0, 1.9f)));
    EXPECT_FALSE(cylinder.Contains(OvVector3(12.1f, 0, 0)));
    const OvShapePlaneQuad quad(&doubled, 1.0f, 1.0f);
    // The half sizes of 1 also grow to 2, so a crossing 1.5 from the centre in both X and Y still
    // hits.
    EXPECT_TRUE(quad.CrossesSegment(OvVector3(11.5f, 1.5f, 1), OvVector3(11.5f, 1.5f, -1), false));

    // One shape of each kind without a frame, held through the base class so that the loop can put
    // the same questions to all five.
    std::unique_ptr<OvShapeBase> apShapes[] = {
        std::make_unique<OvShapeSphere>(nullptr, 1.0f), std::make_unique<OvShapeCylinder>(nullptr, 1.0f, 1.0f),
        std::make_unique<OvShapeDisk>(nullptr, 1.0f), std::make_unique<OvShapePlane>(nullptr),
        std::make_unique<OvShapePlaneQuad>(nullptr, 1.0f, 1.0f)};
    OvLogicDrawRecorder recorder;
    for (const auto& pShape : apShapes)
    {
        // 7 is a marker value. Without a frame IntersectRay has to leave t untouched, unlike the
        // flat shapes' misses above, which write it.
        float t = 7.0f;
        EXPECT_FALSE(pShape->IntersectRay(t, OvVector3(0, 0, 5), OvVector3(0, 0, -1)));
        EXPECT_EQ(t, 7.0f);
        EXPECT_FALSE(pShape->CrossesSegment(OvVector3(0, 0, 5), OvVector3(0, 0, -5), true));
        EXPECT_FALSE(pShape->Contains(OvVector3()));
        EXPECT_EQ(pShape->SignedDistance(OvVector3(1, 2, 3)), 0.0f);
        EXPECT_EQ(pShape->GetNormal(OvVector3(1, 2, 3)), OvVector4());
        pShape->DebugDraw();
    }
    // The recorder was created before the loop, so these two checks cover the drawing of all five
    // shapes.
    EXPECT_TRUE(recorder.m_Calls.empty());
    EXPECT_TRUE(recorder.Texts().empty());
}

TEST(ShapeTest, DebugDrawingOfEachKind)
{
    // The three coordinates differ, so a swapped axis shows up in the recorded text.
    const OvMatrix44 frame = Frame(OvVector3(1, 2, 3));
    const uint32_t uiGrey = 0x80808080u;
    {
        // Each kind gets a recorder in a block of its own, so the calls recorded for one shape do
        // not mix with those of the next.
        OvLogicDrawRecorder recorder;
        OvShapeSphere(&frame, 2.0f).DebugDraw();
        EXPECT_THAT(recorder.m_Calls, ElementsAre("sphere (1,2,3) r2.000000 s16"));
        ASSERT_EQ(recorder.Texts().size(), 1u);
        EXPECT_EQ(recorder.Texts()[0].m_Text, "\xEE");
        EXPECT_EQ(recorder.Texts()[0].m_iMode, 4);
        EXPECT_EQ(recorder.Texts()[0].m_uiColour, uiGrey);
        EXPECT_FLOAT_EQ(recorder.Texts()[0].m_Point.z, 3.0f);
    }
    {
        OvLogicDrawRecorder recorder;
        OvShapeCylinder(&frame, 1.0f, 2.0f).DebugDraw();
        // After the push the coordinates are local: four side lines run from z = -2 to 2 and a
        // circle sits on each cap. The list is exact and ordered, so the closing pop is checked
        // too, without which later drawing would stay in this frame.
        EXPECT_THAT(recorder.m_Calls,
                    ElementsAre("push (1,2,3)", "line 80208000 (1,0,-2) -> (1,0,2)", "line 80208000 (-1,0,-2) -> (-1,0,2)",
                                "line 80208000 (0,1,-2) -> (0,1,2)", "line 80208000 (0,-1,-2) -> (0,-1,2)",
                                "circle (0,0,2) 80208000 r1.000000 s16 d1 a3",
                                "circle (0,0,-2) 80208000 r1.000000 s16 d1 a3", "pop"));
        EXPECT_EQ(recorder.Texts().size(), 1u);
    }
    {
        OvLogicDrawRecorder recorder;
        OvShapeDisk(&frame, 1.0f).DebugDraw();
        // Sixteen triangles make up the disk, the first starting at the local centre and the rim
        // point (1, 0, 0). The normal line is given in world coordinates instead, one unit along Z
        // from (1, 2, 3).
        EXPECT_EQ(recorder.Of("triangle").size(), 16u);
        EXPECT_EQ(recorder.m_Calls.front(), "push (1,2,3)");
        EXPECT_EQ(recorder.m_Calls[1].substr(0, 24), "triangle (0,0,0) (1,0,0)");
        EXPECT_THAT(recorder.Of("line2"), ElementsAre("line2 80808080 80008000 (1,2,3) -> (1,2,4)"));
    }
    {
        OvLogicDrawRecorder recorder;
        OvShapePlane(&frame).DebugDraw();
        // The endless plane is drawn as a quad reaching 10000 to each side of its origin: 1 +
        // 10000 = 10001 in X, and 2 - 10000 = -9998 in Y.
        EXPECT_THAT(recorder.Of("quad"),
                    ElementsAre("quad (10001,10002,3) (-9999,10002,3) (-9999,-9998,3) (10001,-9998,3)"));
        EXPECT_EQ(recorder.Of("line2").size(), 1u);
        EXPECT_EQ(recorder.Texts().size(), 1u);
    }
    {
        OvLogicDrawRecorder recorder;
        OvShapePlaneQuad(&frame, 2.0f, 1.0f).DebugDraw();
        // The corners are the origin plus and minus the half sizes: X is 1 ± 2, so 3 and -1, and Y
        // is 2 ± 1, so 3 and 1. Unlike the plane, the quad draws no text.
        EXPECT_THAT(recorder.m_Calls, ElementsAre("quad (3,3,3) (-1,3,3) (-1,1,3) (3,1,3)",
                                                  "line2 ffffffff ff00ff00 (1,2,3) -> (1,2,4)"));
        EXPECT_TRUE(recorder.Texts().empty());
    }
}
}  // namespace
