// The ray test against mesh triangles: edges, grazing, culling, nearest hit, the
// owner's frame, and random rays against a plane-and-barycentric reference.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "OvCollMeshTestData.h"
#include "OvGJKTestShapes.h"
#include "physics/OvCollisionObject.h"
#include "physics/OvCollShapeMesh.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvRayResult.h"
#include "physics/OvTriangleRayCallBack.h"

namespace
{
// A mesh of the given triangles under one empty root node.
struct TriangleMesh
{
    // Hit triangles are compared by their address in here, so the mesh has to outlive every result
    // that is checked against it.
    OvCollTestMesh m;
    explicit TriangleMesh(std::initializer_list<std::array<OvVector3, 3>> triangles)
    {
        for (const auto& t : triangles)
            m.AddTriangle(t[0], t[1], t[2]);
        // The last three arguments are two children and a triangle; -1 leaves each unset. The
        // tests using this type pass triangles straight to ProcessTriangle, so the node never has
        // to lead to them.
        m.AddNode(OvVector3(), OvVector3(100, 100, 100), -1, -1, -1);
        // EXPECT and not ASSERT: a fatal assertion returns from the function, which gtest cannot
        // do in a constructor.
        EXPECT_TRUE(m.Finish());
    }
    OvCollMeshTriangle* T(uint32_t i) { return &m.m_Triangles[i]; }
};

// Counter-clockwise seen from +z, so the normal is (0, 0, 1) and a ray going down meets the front.
// A point of the triangle has u = x and v = y, which the case names below rely on.
const std::array<OvVector3, 3> kUnit = {OvVector3(0, 0, 0), OvVector3(1, 0, 0), OvVector3(0, 1, 0)};

std::array<OvVector3, 3> Lifted(float z)
{
    return {OvVector3(0, 0, z), OvVector3(1, 0, z), OvVector3(0, 1, z)};
}
}  // namespace

TEST(OvTriangleRay, EdgesGrazingAndCullingTable)
{
    TriangleMesh mesh({kUnit});
    struct Case
    {
        const char* pcName;
        OvVector3 start;
        OvVector3 delta;
        bool bCull;
        bool bHit;
        // Hit position as a share of delta, not a distance; read only when bHit is set.
        float fFraction;
    };
    // The grazing and the shallow ray both cross the plane halfway at (0.2, 0.2), well inside the
    // triangle. Only the size of the determinant separates them, so the pair brackets the limit
    // between 9e-7 and 2e-6. The segment's end is inclusive: starting at z = 2 gives fraction 1
    // and a hit, while 2.01 gives 1.005 and a miss.
    const Case aCases[] = {
        {"inside", OvVector3(0.25f, 0.25f, 1), OvVector3(0, 0, -2), true, true, 0.5f},
        {"edge u = 0", OvVector3(0, 0.5f, 1), OvVector3(0, 0, -2), true, true, 0.5f},
        {"edge u + v = 1", OvVector3(0.5f, 0.5f, 1), OvVector3(0, 0, -2), true, true, 0.5f},
        {"vertex", OvVector3(1, 0, 1), OvVector3(0, 0, -2), true, true, 0.5f},
        {"just past u + v = 1", OvVector3(0.5f, 0.5001f, 1), OvVector3(0, 0, -2), true, false, 0},
        {"just past u = 0", OvVector3(-0.0001f, 0.5f, 1), OvVector3(0, 0, -2), true, false, 0},
        {"ends on the plane", OvVector3(0.25f, 0.25f, 2), OvVector3(0, 0, -2), true, true, 1.0f},
        {"stops short", OvVector3(0.25f, 0.25f, 2.01f), OvVector3(0, 0, -2), true, false, 0},
        {"parallel", OvVector3(-0.5f, 0.2f, 0), OvVector3(1, 0, 0), false, false, 0},
        {"grazing, det 9e-7", OvVector3(-0.3f, 0.2f, 0.45e-6f), OvVector3(1, 0, -0.9e-6f), false, false, 0},
        {"shallow, det 2e-6", OvVector3(-0.3f, 0.2f, 1e-6f), OvVector3(1, 0, -2e-6f), false, true, 0.5f},
        {"from the back, culled", OvVector3(0.25f, 0.25f, -1), OvVector3(0, 0, 2), true, false, 0},
        {"from the back, two-sided", OvVector3(0.25f, 0.25f, -1), OvVector3(0, 0, 2), false, true, 0.5f},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        OvRayResult result;
        // Without an owner the ray and the triangle share one frame, so the expected values can be
        // read straight from the table.
        OvRayCastTriangleCallBack cb(c.bCull, c.start, c.delta, &result, nullptr);
        cb.ProcessTriangle(mesh.T(0));
        if (!c.bHit)
        {
            // A miss must leave the result as it was constructed, so no partial hit data may be
            // written before the last rejection.
            EXPECT_EQ(result.m_fFraction, OV_RAY_NO_HIT);
            EXPECT_EQ(result.m_pHitTriangle, nullptr);
            continue;
        }
        EXPECT_NEAR(result.m_fFraction, c.fFraction, 1e-5f);
        EXPECT_EQ(result.m_pHitTriangle, mesh.T(0));
        // Holds for the two-sided hit from behind as well: the normal is the triangle's own and is
        // not turned towards the ray.
        EXPECT_EQ(result.m_vHitNormal.z, 1.0f);
        EXPECT_NEAR(result.m_vHitPoint.z, 0.0f, 1e-5f);
        EXPECT_EQ(result.m_vHitPoint.w, 0.0f);
    }
}

TEST(OvTriangleRay, NearestHitWinsInEitherOrderAndTiesAreIgnored)
{
    TriangleMesh mesh({Lifted(0.4f), Lifted(-0.2f)});  // fractions 0.3 and 0.6
    // Order 0 offers the near triangle first, so the far one must be refused; order 1 offers the
    // far one first, so the near one must replace all of its data.
    for (int iOrder = 0; iOrder < 2; ++iOrder)
    {
        OvRayResult result;
        OvRayCastTriangleCallBack cb(true, OvVector3(0.25f, 0.25f, 1), OvVector3(0, 0, -2), &result, nullptr);
        cb.ProcessTriangle(mesh.T(iOrder));
        cb.ProcessTriangle(mesh.T(1 - iOrder));
        EXPECT_NEAR(result.m_fFraction, 0.3f, 1e-6f);
        EXPECT_EQ(result.m_pHitTriangle, mesh.T(0));
        EXPECT_NEAR(result.m_vHitPoint.z, 0.4f, 1e-6f);

        // The same hit again is not strictly nearer: nothing is written.
        result.m_pHitTriangle = nullptr;
        // A marker no real hit here could produce. The fraction stays at 0.3, and an equal
        // fraction must not pass as nearer, so the marker has to survive.
        result.m_vHitPoint = OvVector3(9, 9, 9);
        cb.ProcessTriangle(mesh.T(0));
        EXPECT_EQ(result.m_pHitTriangle, nullptr);
        EXPECT_EQ(result.m_vHitPoint.x, 9.0f);
    }
}

TEST(OvTriangleRay, MeshWalkReportsTheNearestTriangle)
{
    // Two stacked triangles as leaves of one tree, walked with the segment's box.
    OvCollTestMesh m;
    // The farther triangle comes first and hangs under the first child. A walk that took the
    // children in order and stopped at its first hit would report 0.6 instead of 0.3.
    m.AddTriangle(OvVector3(0, 0, -0.2f), OvVector3(1, 0, -0.2f), OvVector3(0, 1, -0.2f));
    m.AddTriangle(OvVector3(0, 0, 0.4f), OvVector3(1, 0, 0.4f), OvVector3(0, 1, 0.4f));
    // Nodes are a centre, half extents, two child indices and a triangle index. The root spans z
    // from -0.2 to 0.4 and refers to the two leaves by the order in which they are added.
    m.AddNode(OvVector3(0.5f, 0.5f, 0.1f), OvVector3(0.5f, 0.5f, 0.3f), 1, 2, -1);
    m.AddNode(OvVector3(0.5f, 0.5f, -0.2f), OvVector3(0.5f, 0.5f, 0.01f), -1, -1, 0);
    m.AddNode(OvVector3(0.5f, 0.5f, 0.4f), OvVector3(0.5f, 0.5f, 0.01f), -1, -1, 1);
    ASSERT_TRUE(m.Finish());
    OvCollShapeMesh shape(m.m_pMesh.get());

    const OvVector3 start(0.25f, 0.25f, 1);
    const OvVector3 delta(0, 0, -2);
    OvCollisionBounds box;
    box.GrowFirst(start);
    // The box covers both ends of the segment: z from -1 to 1, with no width at x = y = 0.25. It
    // overlaps both leaves, so the choice of the nearest is left to the callback.
    box.GrowFirst(start + delta);
    box.CopyFirstToSecond();
    OvRayResult result;
    OvRayCastTriangleCallBack cb(true, start, delta, &result, nullptr);
    shape.ProcessTriangles(box, &cb, 0xFFFFFFFFu);
    EXPECT_NEAR(result.m_fFraction, 0.3f, 1e-6f);
    EXPECT_EQ(result.m_pHitTriangle, &m.m_Triangles[1]);
}

TEST(OvTriangleRay, OwnerFrameGivesWorldHitAndScaledNormal)
{
    TriangleMesh mesh({kUnit});
    // Rotation about Y by 30 degrees, scale 2, then a translation.
    OvMatrix44 world = OvGJKRotationY(0.5235988f, OvVector3(5, 1, -3));
    // Only the three axis rows are scaled. Row 3 holds the translation and must stay at (5, 1,
    // -3).
    for (int r = 0; r < 3; ++r)
        world.SetRow(r, world.GetRow(r) * 2.0f);
    OvCollisionObject owner;
    owner.SetTransform(world, false);

    // An affine map keeps ratios along a line, so the fraction of 0.5 known in the local frame
    // must come back unchanged for the world ray.
    const OvVector3 localStart(0.25f, 0.25f, 1);
    const OvVector3 localDelta(0, 0, -2);
    OvRayResult result;
    OvRayCastTriangleCallBack cb(true, TransformPoint(localStart, world), RotateVector(localDelta, world), &result,
                                 &owner);
    cb.ProcessTriangle(mesh.T(0));
    EXPECT_NEAR(result.m_fFraction, 0.5f, 1e-5f);
    const OvVector3 hit = TransformPoint(OvVector3(0.25f, 0.25f, 0), world);
    const OvVector3 normal = RotateVector(OvVector3(0, 0, 1), world);
    EXPECT_NEAR(result.m_vHitPoint.x, hit.x, 1e-4f);
    EXPECT_NEAR(result.m_vHitPoint.y, hit.y, 1e-4f);
    EXPECT_NEAR(result.m_vHitPoint.z, hit.z, 1e-4f);
    EXPECT_NEAR(result.m_vHitNormal.x, normal.x, 1e-5f);
    EXPECT_NEAR(result.m_vHitNormal.z, normal.z, 1e-5f);
    EXPECT_NEAR(result.m_vHitNormal.Length(), 2.0f, 1e-5f);  // not normalised again

    // The cofactor inverse undoes the matrix.
    const OvMatrix44 inverse = OvRayCastTriangleCallBack::InverseAffine(world);
    // A plain transpose would undo a rotation, but with scale 2 it would leave a factor of 4.
    // Three different coordinates also expose swapped axes.
    const OvVector3 back = TransformPoint(TransformPoint(OvVector3(1, 2, 3), world), inverse);
    EXPECT_NEAR(back.x, 1.0f, 1e-5f);
    EXPECT_NEAR(back.y, 2.0f, 1e-5f);
    EXPECT_NEAR(back.z, 3.0f, 1e-5f);
}

TEST(OvTriangleRay, RandomRaysMatchPlaneAndBarycentricReference)
{
    std::mt19937 rng(2026);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    int iHits = 0;
    int iCompared = 0;
    for (int iTrial = 0; iTrial < 2000; ++iTrial)
    {
        const OvVector3 a(u(rng), u(rng), u(rng));
        const OvVector3 b(u(rng), u(rng), u(rng));
        const OvVector3 c(u(rng), u(rng), u(rng));
        TriangleMesh mesh({{a, b, c}});
        // Rays start in a wide cube, aim at a small one around the centre and run half as far
        // again beyond the aim point, which yields both hits and misses.
        const OvVector3 start(2 * u(rng), 2 * u(rng), 2 * u(rng));
        const OvVector3 end(u(rng) * 0.5f, u(rng) * 0.5f, u(rng) * 0.5f);
        const OvVector3 delta = (end - start) * 1.5f;

        // Reference in double: plane hit, then barycentric areas.
        const double n[3] = {double((b - a).y) * (c - a).z - double((b - a).z) * (c - a).y,
                             double((b - a).z) * (c - a).x - double((b - a).x) * (c - a).z,
                             double((b - a).x) * (c - a).y - double((b - a).y) * (c - a).x};
        const double nd = n[0] * delta.x + n[1] * delta.y + n[2] * delta.z;
        const double nLen = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const double dLen = delta.Length();
        // The ratio is the sine of the angle between ray and plane, so rays within about 0.57
        // degrees of the plane are skipped. There a small rounding error moves the hit point a
        // long way.
        if (std::fabs(nd) < 1e-2 * nLen * dLen)
            continue;  // too close to grazing for a fair comparison
        // Solves n . (start + t * delta - a) = 0 for t, the same fraction the callback reports.
        const double t = (n[0] * (a.x - start.x) + n[1] * (a.y - start.y) + n[2] * (a.z - start.z)) / nd;
        const double p[3] = {start.x + t * delta.x, start.y + t * delta.y, start.z + t * delta.z};
        // Signed area of the triangle p, q0, q1 as a share of the whole, negative when p is beyond
        // that edge. For the unit triangle and p = (0.25, 0.25, 0) the three weights are 0.5, 0.25
        // and 0.25.
        auto Area = [&](const OvVector3& q0, const OvVector3& q1) {
            const double e0[3] = {q0.x - p[0], q0.y - p[1], q0.z - p[2]};
            const double e1[3] = {q1.x - p[0], q1.y - p[1], q1.z - p[2]};
            return ((e0[1] * e1[2] - e0[2] * e1[1]) * n[0] + (e0[2] * e1[0] - e0[0] * e1[2]) * n[1] +
                    (e0[0] * e1[1] - e0[1] * e1[0]) * n[2]) /
                   (nLen * nLen);
        };
        const double w0 = Area(b, c), w1 = Area(c, a), w2 = Area(a, b);
        const double fMargin = 1e-4;
        const bool bClearlyIn = w0 > fMargin && w1 > fMargin && w2 > fMargin && t > fMargin && t < 1 - fMargin;
        const bool bClearlyOut = w0 < -fMargin || w1 < -fMargin || w2 < -fMargin || t < -fMargin || t > 1 + fMargin;
        // Within the margin of an edge or of a segment end, float and double may rightly disagree.
        // Past this line, not clearly in means clearly out, which the comparison below depends on.
        if (!bClearlyIn && !bClearlyOut)
            continue;
        ++iCompared;
        OvRayResult result;
        // No culling, since random triangles face either way and the reference does not tell front
        // from back.
        OvRayCastTriangleCallBack cb(false, start, delta, &result, nullptr);
        cb.ProcessTriangle(mesh.T(0));
        EXPECT_EQ(result.m_fFraction != OV_RAY_NO_HIT, bClearlyIn) << iTrial;
        if (bClearlyIn)
        {
            ++iHits;
            EXPECT_NEAR(result.m_fFraction, t, 1e-4) << iTrial;
        }
    }
    // Guards against an empty success: if the skips above swallowed nearly all trials, the
    // comparisons would pass without having tested anything.
    EXPECT_GT(iHits, 100);
    EXPECT_GT(iCompared, 1000);
}
