/*
 * Checks how frustums are built from cameras and from hand-set points, and how segments, faces and
 * slices are taken from them. A plane is a normal and a w, and a point is inside when the plane's
 * value there is zero or more. In the six-plane form points 0 to 3 are the far corners and 4 to 7
 * the near ones, while planes 0 to 3 are the sides, 4 is near and 5 is far. Camera tests change
 * fields and then call the update that rebuilds m_Frustum; the builder tests fill an OvFrustum
 * themselves.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "OvCameraTestFixture.h"
#include "world/OvFrustum.h"

namespace
{
// The sign tells the side in every case, but the value is a distance in world units only when the
// plane's normal has length 1.
float PlaneDistance(const OvVector4& plane, const OvVector3& p)
{
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

// Uses the frustum's own plane count, so it also works for polygon frustums. A point on a plane
// counts as inside, and an all-zero plane gives 0 for every point and so excludes nothing.
bool InsideAll(const OvFrustum& f, const OvVector3& p)
{
    for (uint32_t i = 0; i < f.m_uiPlaneCount; ++i)
        if (PlaneDistance(f.m_aPlanes[i], p) < 0.0f)
            return false;
    return true;
}

// The tolerance for w is wider because w grows with the distances involved, up to 1000 here, and
// float precision shrinks with it.
void ExpectPlane(const OvVector4& actual, const OvVector4& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
    EXPECT_NEAR(actual.w, expected.w, 1e-3f);
}

// Divides w along with the normal, so the plane stays where it is: (0, 0, 2, -4) becomes (0, 0, 1,
// -2). The normal must not be zero.
OvVector4 Normalised(float a, float b, float c, float d)
{
    const float fLen = std::sqrt(a * a + b * b + c * c);
    return OvVector4(a / fLen, b / fLen, c / fLen, d / fLen);
}
}  // namespace

using FrustumTest = CameraTest;

TEST_F(FrustumTest, DefaultCameraAtOriginHasNearAndFarPlanes)
{
    OvSgCameraNode* pCamera = MakeCamera();
    const OvFrustum& f = pCamera->m_Frustum;
    ASSERT_EQ(f.m_uiPlaneCount, 6u);
    EXPECT_EQ(f.m_uiPointCount, 8u);
    EXPECT_EQ(f.m_bValid, 1u);
    // Reads as z - 0.1 >= 0 for the near plane and 1000 - z >= 0 for the far one.
    ExpectPlane(f.m_aPlanes[4], OvVector4(0, 0, 1, -0.1f));
    ExpectPlane(f.m_aPlanes[5], OvVector4(0, 0, -1, 1000));
    // The eye itself lies outside, 0.1 behind the near plane.
    EXPECT_LT(PlaneDistance(f.m_aPlanes[4], OvVector3()), 0.0f);
    EXPECT_TRUE(InsideAll(f, OvVector3(0.5f, -0.5f, 20.0f)));
    EXPECT_FALSE(InsideAll(f, OvVector3(0.0f, 0.0f, -1.0f)));
    EXPECT_FALSE(InsideAll(f, OvVector3(0.0f, 0.0f, 1001.0f)));
    // The picture's right edge is the camera's -X side: plane 0 bounds it.
    EXPECT_LT(PlaneDistance(f.m_aPlanes[0], OvVector3(-100.0f, 0.0f, 10.0f)), 0.0f);
    // Plane 1 bounds the +X side, plane 2 the +Y side and plane 3 the -Y side; each point is far
    // beyond just the side being tested.
    EXPECT_LT(PlaneDistance(f.m_aPlanes[1], OvVector3(100.0f, 0.0f, 10.0f)), 0.0f);
    EXPECT_LT(PlaneDistance(f.m_aPlanes[2], OvVector3(0.0f, 100.0f, 10.0f)), 0.0f);
    EXPECT_LT(PlaneDistance(f.m_aPlanes[3], OvVector3(0.0f, -100.0f, 10.0f)), 0.0f);
}

// The six planes, up to scale, are the ones read off the view-projection
// matrix's columns (clip volume -w <= x, y, z <= w).
TEST_F(FrustumTest, PlanesMatchThoseOfTheViewProjectionMatrix)
{
    OvMatrix44 local;
    // Turned about all three axes and moved, so no plane lines up with a world axis and a sign or
    // axis mistake cannot cancel out.
    local.SetRotationEulerDegrees(OvVector3(20.0f, -35.0f, 10.0f));
    local.SetTranslation(OvVector3(3.0f, -2.0f, 7.0f));
    OvSgCameraNode* pCamera = MakeCamera(local);
    pCamera->SetAspectRatio(0.75f);
    pCamera->HorizFov = 75.0f;
    pCamera->FarZ = 300.0f;
    // The field of view and far distance are plain field writes; this call brings both the matrix
    // and the frustum up to date with them.
    pCamera->UpdateWorldMatrix();
    const OvMatrix44& m = pCamera->m_ViewProjection;
    // A point is a row vector here, so its clip coordinates are its products with the matrix
    // columns. The condition w + x >= 0 is then a plane made of column 3 plus column 0, and a sign
    // of -1 gives w - x >= 0.
    auto column = [&](int c, float fSign) {
        return Normalised(m.m[0][3] + fSign * m.m[0][c], m.m[1][3] + fSign * m.m[1][c],
                          m.m[2][3] + fSign * m.m[2][c], m.m[3][3] + fSign * m.m[3][c]);
    };
    const OvVector4 aExpected[6] = {column(0, 1), column(0, -1), column(1, 1),
                                    column(1, -1), column(2, 1), column(2, -1)};
    const OvFrustum& f = pCamera->m_Frustum;
    // Looks for each expected plane at any index, so this test does not depend on the plane order.
    for (const OvVector4& expected : aExpected)
    {
        bool bFound = false;
        for (uint32_t i = 0; i < 6 && !bFound; ++i)
        {
            const OvVector4& p = f.m_aPlanes[i];
            // The tolerance for w grows with its size: an expected w of 300 allows 0.3, while
            // values up to 1 allow 0.001.
            bFound = std::fabs(p.x - expected.x) < 1e-3f && std::fabs(p.y - expected.y) < 1e-3f &&
                     std::fabs(p.z - expected.z) < 1e-3f && std::fabs(p.w - expected.w) < 1e-3f * std::fmax(1.0f, std::fabs(expected.w));
        }
        EXPECT_TRUE(bFound) << expected.x << " " << expected.y << " " << expected.z << " " << expected.w << " vs far "
                            << f.m_aPlanes[5].x << " " << f.m_aPlanes[5].y << " " << f.m_aPlanes[5].z << " "
                            << f.m_aPlanes[5].w;
    }
}

// Four equal far corners span no face, so no normal can be computed from them, and the builder
// must give (0, 0, 1, 0) without dividing by a zero length.
TEST(FrustumBuilders, CoincidingFarCornersGiveTheFallbackPlane)
{
    OvFrustum f;
    for (int k = 0; k < 4; ++k)
        f.m_aPoints[k] = OvVector3(0.0f, 0.0f, 10.0f);
    // The near corners form a proper square at z = 1, so plane 4 is still computed normally as z -
    // 1.
    f.m_aPoints[4] = OvVector3(-1, -1, 1);
    f.m_aPoints[5] = OvVector3(-1, 1, 1);
    f.m_aPoints[6] = OvVector3(1, 1, 1);
    f.m_aPoints[7] = OvVector3(1, -1, 1);
    BuildFrustumPlanes(f, OvVector3());
    ExpectPlane(f.m_aPlanes[5], OvVector4(0, 0, 1, 0));
    // This side plane depends on the coinciding far corners too and takes the same fallback.
    ExpectPlane(f.m_aPlanes[2], OvVector4(0, 0, 1, 0));
    ExpectPlane(f.m_aPlanes[4], OvVector4(0, 0, 1, -1));
}

// Each edge of the polygon gives one plane through the eye. Points 1 and 2 are equal, so their
// edge has no length and its plane is all zeros, while the count stays at five.
TEST(FrustumBuilders, PolygonWithARepeatedPointGivesOneZeroPlane)
{
    OvFrustum f;
    f.m_Eye = OvVector3();
    const OvVector3 aPoints[5] = {OvVector3(-1, -1, 10), OvVector3(-1, 1, 10), OvVector3(-1, 1, 10),
                                  OvVector3(1, 1, 10), OvVector3(1, -1, 10)};
    for (int i = 0; i < 5; ++i)
        f.m_aPoints[i] = aPoints[i];
    f.m_uiPointCount = 5;
    BuildPolygonFrustum(f);
    ASSERT_EQ(f.m_uiPlaneCount, 5u);
    int iZero = 0;
    for (uint32_t i = 0; i < 5; ++i)
    {
        const OvVector4& p = f.m_aPlanes[i];
        // Compared exactly, because the repeated point must give true zeros and not merely a small
        // normal.
        if (p.x == 0.0f && p.y == 0.0f && p.z == 0.0f && p.w == 0.0f)
            ++iZero;
    }
    EXPECT_EQ(iZero, 1);
    EXPECT_TRUE(InsideAll(f, OvVector3(0, 0, 10)));
    // Inside although it lies well behind the polygon at z = 10: the planes bound only the sides,
    // not the depth.
    EXPECT_TRUE(InsideAll(f, OvVector3(0, 0, 50)));
    // At z = 10 the polygon reaches from -1 to 1 on both axes, so each point is beyond a different
    // side.
    for (const OvVector3& outside : {OvVector3(5, 0, 10), OvVector3(-5, 0, 10), OvVector3(0, 5, 10),
                                     OvVector3(0, -5, 10)})
        EXPECT_FALSE(InsideAll(f, outside));
    // The box reaches 1000 units out along each point's direction.
    EXPECT_GT(f.m_BoxMax.z, 990.0f);
    // The eye at the origin is part of the box, hence the 0. At the other end, 1000 units along
    // (1, 1, 10) reach z = 10000 / sqrt(102), about 990.1, which explains the bound of 990.
    EXPECT_FLOAT_EQ(f.m_BoxMin.z, 0.0f);
}

TEST_F(FrustumTest, ClipSegmentToPlanes)
{
    OvSgCameraNode* pCamera = MakeCamera();
    const OvFrustum& f = pCamera->m_Frustum;
    OvVector3 a(9, 9, 9), b(9, 9, 9);

    // Both ends are inside, so they come back as given.
    ASSERT_EQ(ClipSegmentToPlanes(f, OvVector3(0, 0, 5), OvVector3(1, 1, 50), a, b), 1);
    EXPECT_FLOAT_EQ(a.z, 5.0f);
    EXPECT_FLOAT_EQ(b.x, 1.0f);
    EXPECT_FLOAT_EQ(b.z, 50.0f);

    // Marker values show that a rejected segment leaves both outputs unwritten; this one lies
    // wholly behind the near plane.
    OvVector3 untouchedA(7, 7, 7), untouchedB(8, 8, 8);
    EXPECT_EQ(ClipSegmentToPlanes(f, OvVector3(0, 0, -5), OvVector3(0, 0, -1), untouchedA, untouchedB), 0);
    EXPECT_FLOAT_EQ(untouchedA.x, 7.0f);
    EXPECT_FLOAT_EQ(untouchedB.x, 8.0f);

    // Enters through the near plane and leaves through the far one, so both ends are moved, to z =
    // 0.1 and z = 1000.
    ASSERT_EQ(ClipSegmentToPlanes(f, OvVector3(0, 0, -5), OvVector3(0, 0, 2000), a, b), 1);
    EXPECT_NEAR(a.z, 0.1f, 1e-4f);
    EXPECT_NEAR(b.z, 1000.0f, 1e-2f);
    EXPECT_EQ(a.w, 0.0f);
}

TEST_F(FrustumTest, FaceCornersFollowPlaneOrderAndIgnoreUnknownFaces)
{
    OvSgCameraNode* pCamera = MakeCamera();
    OvVector3 aOut[4];
    // Face 4 is the near plane, so all four corners lie at its depth of 0.1.
    GetFrustumFaceCorners(pCamera->m_Frustum, 4, aOut);
    for (const OvVector3& p : aOut)
        EXPECT_NEAR(p.z, 0.1f, 1e-6f);
    // One index just past the last face and one below the first; both must return without writing
    // to the array.
    for (int iFace : {6, -1})
    {
        OvVector3 aUntouched[4] = {OvVector3(1, 2, 3), OvVector3(1, 2, 3), OvVector3(1, 2, 3), OvVector3(1, 2, 3)};
        GetFrustumFaceCorners(pCamera->m_Frustum, iFace, aUntouched);
        for (const OvVector3& p : aUntouched)
            EXPECT_EQ(p.x, 1.0f);
    }
}

TEST_F(FrustumTest, SliceTakesItsWidthFromVertFovAndAspect)
{
    OvSgCameraNode* pCamera = MakeCamera();
    pCamera->SetAspectRatio(0.5f);
    pCamera->HorizFov = 10.0f;   // not used by the slice
    // The two arguments are the slice's near and far depths. No UpdateWorldMatrix call is made
    // first, so the slice has to work from the camera's current fields.
    const OvFrustum slice = pCamera->GetFrustumSlice(5.0f, 10.0f);
    // Half the height at depth 10 with a vertical field of view of 60 degrees: 10 * tan(30) =
    // 5.77. An aspect of 0.5 makes the half-width twice that, 11.55.
    const float h = 10.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(slice.m_aPoints[0].x, -2.0f * h, 1e-4f);
    EXPECT_NEAR(slice.m_aPoints[0].y, -h, 1e-4f);
    EXPECT_NEAR(slice.m_aPoints[0].z, 10.0f, 1e-5f);
    // At depth 5 the half-height is h / 2, and dividing by the aspect of 0.5 gives a half-width of
    // h again.
    EXPECT_NEAR(slice.m_aPoints[6].x, h, 1e-4f);
    EXPECT_NEAR(slice.m_aPoints[6].z, 5.0f, 1e-5f);
    ExpectPlane(slice.m_aPlanes[4], OvVector4(0, 0, 1, -5));
    ExpectPlane(slice.m_aPlanes[5], OvVector4(0, 0, -1, 10));
}

// Known answers: the far rectangle from the fields of view, the aspect and the
// given distance; the near rectangle from the given half-extents at NearZ (a
// half-width below 0.001 falls back to the point (0.001, 0.001, 0.001)); the
// viewport cuts both; the corners go through the world matrix and the eye is
// its translation. Every plane holds its face's corners and has the frustum's
// centre inside.
TEST_F(FrustumTest, CustomFrustumKnownAnswers)
{
    struct Case
    {
        const char* pcWhat;
        float fAspect, fFov, fNearZ;
        // Only x and y are used, as half-extents: the first case passes 99 as z and its near
        // corner still lies at NearZ = 1.
        OvVector3 nearPoint;
        float fFar;
        OvVector4 viewPort;   // applied unless it is (0, 0, 1, 1)
        OvMatrix44 world;
        // Points 2 and 6 are the +X, +Y corners of the far and near rectangles in camera space,
        // before any viewport cut.
        OvVector3 farCorner2, nearCorner6;
        OvVector4 nearPlane, farPlane;
        OvVector3 boxMin, boxMax;
    };
    OvMatrix44 moved;
    moved.SetTranslation(OvVector3(5, -2, 3));
    OvMatrix44 turned;   // looks along world +X, camera +X (its left) along world -Z
    // Each row is where a camera axis ends up in the world, so the camera-space corner (10, 10,
    // 10) becomes 10 * row 0 + 10 * row 1 + 10 * row 2 = (10, 10, -10).
    turned.SetRow(0, OvVector3(0, 0, -1));
    turned.SetRow(1, OvVector3(0, 1, 0));
    turned.SetRow(2, OvVector3(1, 0, 0));
    const OvVector4 full(0, 0, 1, 1);
    // At 90 degrees the half-height equals the distance, so far 20 with aspect 0.5 gives 20 by 20
    // / 0.5 = 40. Keeping the right half of the picture keeps x from -10 to 0, as right is -X. The
    // tiny half-width 0.0005 replaces the whole near point, which puts the near plane at 0.001 and
    // not at NearZ. Moving by z = 3 turns near 1 into 4 and far 10 into 13.
    const Case aCases[] = {
        {"square lens", 1.0f, 90.0f, 1.0f, OvVector3(0.5f, 0.25f, 99.0f), 10.0f, full, OvMatrix44(),
         OvVector3(10, 10, 10), OvVector3(0.5f, 0.25f, 1), OvVector4(0, 0, 1, -1), OvVector4(0, 0, -1, 10),
         OvVector3(-10, -10, 1), OvVector3(10, 10, 10)},
        {"aspect widens the far rectangle", 0.5f, 90.0f, 2.0f, OvVector3(1, 1, 0), 20.0f, full, OvMatrix44(),
         OvVector3(40, 20, 20), OvVector3(1, 1, 2), OvVector4(0, 0, 1, -2), OvVector4(0, 0, -1, 20),
         OvVector3(-40, -20, 2), OvVector3(40, 20, 20)},
        {"viewport keeps the right half", 1.0f, 90.0f, 1.0f, OvVector3(0.5f, 0.5f, 0), 10.0f,
         OvVector4(0.5f, 0, 0.5f, 1), OvMatrix44(), OvVector3(0, 10, 10), OvVector3(0, 0.5f, 1),
         OvVector4(0, 0, 1, -1), OvVector4(0, 0, -1, 10), OvVector3(-10, -10, 1), OvVector3(0, 10, 10)},
        {"tiny near point", 1.0f, 90.0f, 1.0f, OvVector3(0.0005f, 0.5f, 0), 10.0f, full, OvMatrix44(),
         OvVector3(10, 10, 10), OvVector3(0.001f, 0.001f, 0.001f), OvVector4(0, 0, 1, -0.001f),
         OvVector4(0, 0, -1, 10), OvVector3(-10, -10, 0.001f), OvVector3(10, 10, 10)},
        {"moved camera", 1.0f, 90.0f, 1.0f, OvVector3(0.5f, 0.25f, 0), 10.0f, full, moved, OvVector3(15, 8, 13),
         OvVector3(5.5f, -1.75f, 4), OvVector4(0, 0, 1, -4), OvVector4(0, 0, -1, 13), OvVector3(-5, -12, 4),
         OvVector3(15, 8, 13)},
        {"turned camera", 1.0f, 90.0f, 1.0f, OvVector3(0.5f, 0.25f, 0), 10.0f, full, turned,
         OvVector3(10, 10, -10), OvVector3(1, 0.25f, -0.5f), OvVector4(1, 0, 0, -1), OvVector4(-1, 0, 0, 10),
         OvVector3(1, -10, -10), OvVector3(10, 10, 10)},
    };
    auto expectNear = [](const OvVector3& a, const OvVector3& b) {
        EXPECT_NEAR(a.x, b.x, 1e-3f);
        EXPECT_NEAR(a.y, b.y, 1e-3f);
        EXPECT_NEAR(a.z, b.z, 1e-3f);
    };
    for (const Case& c : aCases)
    {
        // Adds the case name to failures in this round; expectNear reports only its own lines,
        // which are the same for every case.
        SCOPED_TRACE(c.pcWhat);
        OvSgCameraNode* pCamera = MakeCamera(c.world);
        pCamera->SetAspectRatio(c.fAspect);
        pCamera->VertFov = pCamera->HorizFov = c.fFov;
        pCamera->NearZ = c.fNearZ;
        // Switched on for every case, as the full viewport (0, 0, 1, 1) cuts nothing.
        pCamera->bEnableViewPort = 1;
        pCamera->ViewPort = c.viewPort;
        // Replaces the frustum MakeCamera built, so all the fields above have to be set before it.
        pCamera->UpdateFrustumCustom(c.nearPoint, c.fFar);

        const OvFrustum& f = pCamera->m_Frustum;
        ASSERT_EQ(f.m_uiPlaneCount, 6u);
        EXPECT_EQ(f.m_bValid, 1u);
        expectNear(f.m_aPoints[2], c.farCorner2);
        expectNear(f.m_aPoints[6], c.nearCorner6);
        ExpectPlane(f.m_aPlanes[4], c.nearPlane);
        ExpectPlane(f.m_aPlanes[5], c.farPlane);
        expectNear(f.m_BoxMin, c.boxMin);
        expectNear(f.m_BoxMax, c.boxMax);
        expectNear(f.m_Eye, c.world.GetTranslation());

        // The mean of the eight corners, each weighted by 1/8, lies inside any of these frustums.
        OvVector3 centre;
        for (const OvVector3& p : f.m_aPoints)
            centre = centre + p * 0.125f;
        for (int iFace = 0; iFace < 6; ++iFace)
        {
            const OvVector4& plane = f.m_aPlanes[iFace];
            // Unit normals make the tolerance on the corners below a distance in world units.
            EXPECT_NEAR(OvVector3(plane.x, plane.y, plane.z).Length(), 1.0f, 1e-5f) << iFace;
            OvVector3 aCorners[4];
            GetFrustumFaceCorners(f, iFace, aCorners);
            for (const OvVector3& p : aCorners)
                EXPECT_NEAR(PlaneDistance(plane, p), 0.0f, 1e-3f) << iFace;
            // Strictly positive, so every normal points inward; the corner test alone would also
            // pass with a plane turned round.
            EXPECT_GT(PlaneDistance(plane, centre), 0.0f) << iFace;
        }
        // The camera's view test reads the same planes.
        ASSERT_NE(pCamera->GetViewPlanes(), nullptr);
        EXPECT_EQ(pCamera->GetViewPlanes()->m_uiCount, 6u);
    }
}
