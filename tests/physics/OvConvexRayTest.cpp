// The convex ray cast: the worked sphere case, starts inside, segments moving away,
// and random rays against boxes, spheres and Y-axis cylinders with analytic hits.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "OvGJKTestShapes.h"
#include "physics/OvCollShapeBox.h"
#include "physics/OvCollShapeCylinder.h"
#include "physics/OvCollShapeSphere.h"
#include "physics/OvConvexRayCast.h"
#include "physics/OvRayResult.h"

namespace
{
// The tolerance applies to each component on its own, not to the distance between the points. A
// tolerance of 0 demands equal values.
void ExpectVec(const OvVector3& a, const OvVector3& b, float fTol)
{
    EXPECT_NEAR(a.x, b.x, fTol);
    EXPECT_NEAR(a.y, b.y, fTol);
    EXPECT_NEAR(a.z, b.z, fTol);
}
}  // namespace

TEST(OvConvexRay, SphereAheadIsHitBeyondTheSegmentEnd)
{
    const OvCollShapeSphere sphere(1.0f);
    OvRayResult result;
    // The near surface is at x = 3 - 1 = 2 and delta is one unit long, so the fraction is 2.
    // Fractions are not cut off at 1.
    CastRayAgainstConvex(result, sphere, OvVector3(0, 0, 0), OvVector3(1, 0, 0), OvGJKTranslation(OvVector3(3, 0, 0)));
    EXPECT_NEAR(result.m_fFraction, 2.0f, 1e-5f);
    ExpectVec(result.m_vHitPoint, OvVector3(2, 0, 0), 1e-5f);
    ExpectVec(result.m_vHitNormal, OvVector3(-1, 0, 0), 1e-5f);
    EXPECT_EQ(result.m_pHitTriangle, nullptr);
}

TEST(OvConvexRay, StartInsideHitsAtZeroAndTheNormalFallsBackToMinusDelta)
{
    const OvCollShapeSphere sphere(1.0f);
    const OvMatrix44 place = OvGJKTranslation(OvVector3(3, 0, 0));
    {
        OvRayResult result;
        // The start is about 0.22 from the centre, well inside the radius of 1. The hit point must
        // equal the start exactly, hence the zero tolerance.
        CastRayAgainstConvex(result, sphere, OvVector3(3.2f, 0.1f, 0), OvVector3(1, 0, 0), place);
        EXPECT_EQ(result.m_fFraction, 0.0f);
        ExpectVec(result.m_vHitPoint, OvVector3(3.2f, 0.1f, 0), 0.0f);
    }
    {
        // Starting on the support point along delta: no iteration sets n.
        OvRayResult result;
        // Delta has length 2, so the expected normal (0, 0, -1) also shows that the fallback is
        // normalised.
        CastRayAgainstConvex(result, sphere, OvVector3(3, 0, 1), OvVector3(0, 0, 2), place);
        EXPECT_EQ(result.m_fFraction, 0.0f);
        ExpectVec(result.m_vHitPoint, OvVector3(3, 0, 1), 0.0f);
        ExpectVec(result.m_vHitNormal, OvVector3(0, 0, -1), 0.0f);
    }
}

TEST(OvConvexRay, SegmentMovingAwayLeavesTheResultUntouched)
{
    const OvCollShapeSphere sphere(1.0f);
    const OvCollShapeBox box(OvVector3(1, 2, 3));
    OvRayResult result;
    // Marker values: a cast that misses must not write to either field. The pointer is only
    // compared with null, never followed.
    result.m_vHitNormal = OvVector3(7, 7, 7);
    result.m_pHitTriangle = reinterpret_cast<OvCollMeshTriangle*>(&result);
    CastRayAgainstConvex(result, sphere, OvVector3(0, 0, 0), OvVector3(-1, 0, 0), OvGJKTranslation(OvVector3(3, 0, 0)));
    // The box top is at y = 2, and the segment starts at y = 5 going up.
    CastRayAgainstConvex(result, box, OvVector3(0, 5, 0), OvVector3(0, 1, 0), OvMatrix44::Identity);
    EXPECT_EQ(result.m_fFraction, OV_RAY_NO_HIT);
    EXPECT_EQ(result.m_vHitNormal.x, 7.0f);
    EXPECT_NE(result.m_pHitTriangle, nullptr);
}

namespace
{
// Analytic first hit (t >= 0 along the whole line) in the shape's frame; normal local.
bool HitBox(const OvVector3& h, const OvVector3& o, const OvVector3& d, float& t, OvVector3& n, float& fEdge)
{
    // Slab method: tIn is the latest entry over the three axes and tOut the earliest exit. With
    // h.x = 0.8, o = (-4, 0, 0) and d = (2, 0, 0), the x slab gives 1.6 and 2.4, so t = 1.6 and
    // the normal is (-1, 0, 0).
    float tIn = -1e30f, tOut = 1e30f;
    int iAxis = -1;
    // Indexing from x relies on x, y and z lying next to each other as floats.
    const float* po = &o.x;
    const float* pd = &d.x;
    const float* ph = &h.x;
    for (int k = 0; k < 3; ++k)
    {
        // Parallel to this slab: dividing would blow up. The line misses if it starts outside the
        // slab; otherwise this axis sets no limit.
        if (std::fabs(pd[k]) < 1e-9f)
        {
            if (std::fabs(po[k]) > ph[k])
                return false;
            continue;
        }
        float t1 = (-ph[k] - po[k]) / pd[k], t2 = (ph[k] - po[k]) / pd[k];
        if (t1 > t2)
            std::swap(t1, t2);
        if (t1 > tIn)
        {
            tIn = t1;
            iAxis = k;
        }
        tOut = std::fmin(tOut, t2);
    }
    // A negative tIn covers a box behind the start and a start inside the box. iAxis stays -1 when
    // every component of d is near zero.
    if (tIn > tOut || tIn < 0 || iAxis < 0)
        return false;
    t = tIn;
    n = OvVector3();
    (&n.x)[iAxis] = pd[iAxis] > 0 ? -1.0f : 1.0f;
    const OvVector3 p = o + d * t;
    // Distance from the hit to the nearest edge of its face, over the two other axes. On an x face
    // with half extents 0.5 and 1.2, a hit at y = 0.4, z = 0 gives 0.1.
    fEdge = 1e30f;
    for (int k = 0; k < 3; ++k)
        if (k != iAxis)
            fEdge = std::fmin(fEdge, ph[k] - std::fabs((&p.x)[k]));
    return true;
}

bool HitSphere(float r, const OvVector3& o, const OvVector3& d, float& t, OvVector3& n)
{
    // Solves |o + d t| = r for t. With r = 0.9, o = (-4, 0, 0) and d = (1, 0, 0): b = -8, c =
    // 15.19, disc = 3.24, so t = (8 - 1.8) / 2 = 3.1. d must not be zero.
    const float a = d.Dot(d), b = 2 * o.Dot(d), c = o.Dot(o) - r * r;
    const float disc = b * b - 4 * a * c;
    if (disc < 0)
        return false;
    t = (-b - std::sqrt(disc)) / (2 * a);
    if (t < 0)
        return false;
    n = (o + d * t) * (1.0f / r);
    return true;
}

bool HitCylinder(float r, float h, const OvVector3& o, const OvVector3& d, float& t, OvVector3& n, float& fEdge)
{
    float tBest = 1e30f;
    const float a = d.x * d.x + d.z * d.z;
    // A ray along Y has a = 0 and can only enter through a cap.
    if (a > 1e-12f)
    {
        const float b = 2 * (o.x * d.x + o.z * d.z), c = o.x * o.x + o.z * o.z - r * r;
        const float disc = b * b - 4 * a * c;
        if (disc >= 0)
        {
            // Only the entry root matters. If it lies above or below the side wall, a ray that
            // still gets in does so through a cap, handled below.
            const float ts = (-b - std::sqrt(disc)) / (2 * a);
            const float y = o.y + d.y * ts;
            if (ts >= 0 && std::fabs(y) <= h)
            {
                tBest = ts;
                const OvVector3 p = o + d * ts;
                n = OvVector3(p.x / r, 0, p.z / r);
                fEdge = h - std::fabs(y);
            }
        }
    }
    if (std::fabs(d.y) > 1e-9f)
    {
        for (float fCap : {-h, h})
        {
            const float tc = (fCap - o.y) / d.y;
            const OvVector3 p = o + d * tc;
            const float fRad = std::sqrt(p.x * p.x + p.z * p.z);
            // Comparing with tBest keeps the nearest of the side and both caps, whatever order the
            // caps are tried in.
            if (tc >= 0 && tc < tBest && fRad <= r)
            {
                tBest = tc;
                n = OvVector3(0, fCap > 0 ? 1.0f : -1.0f, 0);
                fEdge = r - fRad;
            }
        }
    }
    // Exact comparison works because tBest still holds the same constant if nothing was hit.
    if (tBest == 1e30f)
        return false;
    t = tBest;
    return true;
}
}  // namespace

TEST(OvConvexRay, RandomRaysMatchAnalyticHits)
{
    const OvCollShapeBox box(OvVector3(0.8f, 0.5f, 1.2f));
    const OvCollShapeSphere sphere(0.9f);
    const OvCollShapeCylinder cylinder(0.6f, 1.0f);
    std::mt19937 rng(261);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    int aiHits[3] = {};
    int aiClose[3] = {};
    int iCaps = 0;
    for (int iTrial = 0; iTrial < 3000; ++iTrial)
    {
        const int iShape = iTrial % 3;
        const OvMatrix44 place = OvGJKRotationY(3.0f * u(rng), OvVector3(u(rng), u(rng), u(rng)));
        OvVector3 dir(u(rng), u(rng), u(rng));
        if (dir.Length() < 0.2f)
            continue;
        dir.Normalise();
        // Start 4 m out, aim near the shape's centre, length 2 to 6 m.
        const OvVector3 aim = place.GetTranslation() + OvVector3(u(rng), u(rng), u(rng)) * 0.9f;
        const OvVector3 start = aim - dir * 4.0f;
        const OvVector3 delta = dir * (4.0f + 2.0f * u(rng));

        // The references work in the shape's own frame. Only the start is shifted, as delta is a
        // direction; a rigid transform leaves t unchanged.
        const OvVector3 o = RotateVectorInverse(start - place.GetTranslation(), place);
        const OvVector3 d = RotateVectorInverse(delta, place);
        // HitSphere does not set fEdge, so this large value lets spheres through the edge filter.
        float t = 0, fEdge = 1e30f;
        OvVector3 n;
        bool bHit = false;
        const OvCollShapeConvex* pShape = nullptr;
        if (iShape == 0)
        {
            pShape = &box;
            bHit = HitBox(box.GetHalfExtents(), o, d, t, n, fEdge);
        }
        else if (iShape == 1)
        {
            pShape = &sphere;
            bHit = HitSphere(0.9f, o, d, t, n);
        }
        else
        {
            pShape = &cylinder;
            bHit = HitCylinder(0.6f, 1.0f, o, d, t, n, fEdge);
        }
        OvRayResult result;
        CastRayAgainstConvex(result, *pShape, start, delta, place);
        if (!bHit)
            continue;  // near misses may still advance; misses are covered above
        // n and d are both local here, so no transform is needed. A cosine of 0.2 is about 78
        // degrees off the normal.
        const float fCos = std::fabs(n.Dot(d)) / d.Length();
        if (fCos < 0.2f || fEdge < 0.02f)
            continue;  // grazing or on an edge: too slow to converge for a fair comparison
        ++aiHits[iShape];
        // Side normals have y = 0 and cap normals exactly 1 or -1, so this counts cap hits only.
        iCaps += iShape == 2 && std::fabs(n.y) == 1.0f;
        SCOPED_TRACE(testing::Message() << "trial " << iTrial << " shape " << iShape);
        ASSERT_NE(result.m_fFraction, OV_RAY_NO_HIT);
        // Conservative advancement stops short of the surface, never past it. The
        // 32-step limit can end it early: millimetres on boxes and spheres, up to a
        // few centimetres on the cylinder, whose supports all lie on its rims.
        const float fShort = (t - result.m_fFraction) * delta.Length();
        // fShort is in metres: t = 1.5 against a fraction of 1.499 with a 2 m delta is 2 mm short.
        const float fMaxShort = iShape == 2 ? 3e-2f : 5e-3f;
        EXPECT_GE(fShort, -1e-3f);
        EXPECT_LE(fShort, fMaxShort);
        aiClose[iShape] += fShort < 2e-3f;
        const OvVector3 expected = start + delta * t;
        ExpectVec(result.m_vHitPoint, expected, fMaxShort);
        EXPECT_NEAR(result.m_vHitNormal.Length(), 1.0f, 1e-4f);
        EXPECT_EQ(result.m_pHitTriangle, nullptr);
    }
    for (int k = 0; k < 3; ++k)
    {
        // Guards against the filters above discarding so many rays that the comparison proves
        // little.
        EXPECT_GT(aiHits[k], 200) << k;
        EXPECT_GT(aiClose[k], aiHits[k] * 3 / 4) << k;  // most within 2 mm
    }
    // Makes sure the cap branch of HitCylinder was really exercised.
    EXPECT_GT(iCaps, 20);
}
