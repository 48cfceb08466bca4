// The cascade fit against tools/shadowref/cascade_fit_reference.py, the texel
// snap that keeps small camera moves from moving the light camera, and the
// atlas matrices of the three quadrants.
#include <gtest/gtest.h>

#include <cmath>

#include "core/OvSgTransformNode.h"
#include "render/light/OvCascadeFit.h"

namespace
{
struct Scene
{
    OvMatrix44 m_View;
    OvMatrix44 m_Projection;
};

// The reference script's case: camera at (10, 5, -20) looking along +x, 60
// degrees both ways, near 0.5, far 1000.
Scene ReferenceScene(const OvVector3& at = OvVector3(10, 5, -20))
{
    Scene s;
    // The rows are the camera's right, up and forward axes and its position, so the third row (1,
    // 0, 0) is what makes it look along +x. AffineInverse then turns this world matrix into the
    // view matrix.
    const OvMatrix44 world(OvVector3(0, 0, -1), OvVector3(0, 1, 0), OvVector3(1, 0, 0), at);
    OvSgTransformNode::AffineInverse(world, s.m_View);
    const float t = 1.0f / std::tan(30.0f * 0.017453292f);
    const float n = 0.5f;
    const float f = 1000.0f;
    s.m_Projection = OvMatrix44();
    s.m_Projection.m[0][0] = t;
    s.m_Projection.m[1][1] = t;
    // Together with m[3][2] this maps view depth n to -1 and f to +1 after the divide by w, which
    // is the view depth itself. At z = n the sum is n(n - f) / (f - n) = -n, and dividing by n
    // gives -1.
    s.m_Projection.m[2][2] = (f + n) / (f - n);
    s.m_Projection.m[2][3] = 1.0f;
    s.m_Projection.m[3][2] = -2.0f * n * f / (f - n);
    s.m_Projection.m[3][3] = 0.0f;
    return s;
}

void ExpectNear(const OvVector3& got, float x, float y, float z, float fTolerance)
{
    EXPECT_NEAR(got.x, x, fTolerance);
    EXPECT_NEAR(got.y, y, fTolerance);
    EXPECT_NEAR(got.z, z, fTolerance);
}

const OvVector4 kDefaultDirection(5, 10, 5, 0);
}  // namespace

TEST(CascadeFit, TheSliceBoxAndTheLightCameraMatchTheReference)
{
    const Scene s = ReferenceScene();
    const OvCascadeFitResult r = OvFitCascadeVolume(s.m_View, s.m_Projection, 5.0f, 20.0f, kDefaultDirection, nullptr);
    EXPECT_NEAR(r.m_fRadius, 22.632941f, 1e-3f);
    EXPECT_NEAR(r.m_fOrthoSize, 2.0f * 22.632941f, 2e-3f);
    ExpectNear(r.m_WorldCentre, 22.500500f, 5.0f, -20.0f, 1e-3f);
    // The target is the slice centre rounded up to whole texels along the light's right and up
    // axes. With a texel of 22.632941 / 512 = 0.0442, the centre lies at 30.0524 on the right
    // axis, about 679.84 texels, and is moved to 680, a shift of about 0.007.
    ExpectNear(r.m_Target, 22.496386f, 5.009051f, -20.013988f, 2e-3f);
    ExpectNear(r.m_Eye, 42.908801f, 45.833880f, 0.398426f, 2e-3f);
    ExpectNear(r.m_LightBasis.GetRow(0), 0.707107f, 0.0f, -0.707107f, 1e-5f);
    ExpectNear(r.m_LightBasis.GetRow(1), -0.577350f, 0.577350f, -0.577350f, 1e-5f);
    // The light camera looks from the eye at the target, 50 units along -direction.
    ExpectNear(r.m_CameraLocal.GetRow(0), -0.707107f, 0.0f, 0.707107f, 1e-5f);
    ExpectNear(r.m_CameraLocal.GetRow(1), -0.577350f, 0.577350f, -0.577350f, 1e-5f);
    // Row 2 is the negated unit light direction, and row 0 is the negated right axis of the light
    // basis. Flipping two axes together keeps the handedness, so the up row stays the same in both
    // matrices.
    ExpectNear(r.m_CameraLocal.GetRow(2), -0.408248f, -0.816497f, -0.408248f, 1e-5f);
    ExpectNear(r.m_CameraLocal.GetTranslation(), 42.908801f, 45.833880f, 0.398426f, 2e-3f);
}

TEST(CascadeFit, MovesSmallerThanATexelAcrossTheLightLeaveTheCameraWhereItWas)
{
    const OvCascadeFitResult a =
        OvFitCascadeVolume(ReferenceScene().m_View, ReferenceScene().m_Projection, 5.0f, 20.0f, kDefaultDirection, nullptr);
    const float fTexel = a.m_fRadius / 512.0f;
    // Along the light's right axis, staying inside the same texel column.
    const OvVector3 right = a.m_LightBasis.GetRow(0);
    // This is the distance to the next texel line up, which is where the fit's rounding puts the
    // centre. Half of it leaves the rounded value unchanged, and because the right axis is
    // perpendicular to the up axis, the up coordinate does not change either.
    const float fInto = std::ceil(right.Dot(a.m_WorldCentre) / fTexel) * fTexel - right.Dot(a.m_WorldCentre);
    const float fStep = fInto * 0.5f;
    const Scene moved = ReferenceScene(OvVector3(10, 5, -20) + right * fStep);
    const OvCascadeFitResult b = OvFitCascadeVolume(moved.m_View, moved.m_Projection, 5.0f, 20.0f, kDefaultDirection,
                                                    nullptr);
    EXPECT_LT(fStep, fTexel);
    ExpectNear(b.m_Eye, a.m_Eye.x, a.m_Eye.y, a.m_Eye.z, 1e-4f);
    // A move of several texels does move it.
    const Scene far = ReferenceScene(OvVector3(10, 5, -20) + right * (8.0f * fTexel));
    const OvCascadeFitResult c = OvFitCascadeVolume(far.m_View, far.m_Projection, 5.0f, 20.0f, kDefaultDirection,
                                                    nullptr);
    // Rounding can shorten or lengthen the move by less than one texel, so a shift of eight texels
    // clears the bound of four with room to spare.
    EXPECT_GT((c.m_Eye - a.m_Eye).Length(), 4.0f * fTexel);
}

TEST(CascadeFit, ASunLightGivesTheBasisAndAZeroDirectionTheIdentity)
{
    const Scene s = ReferenceScene();
    const OvMatrix44 sun(OvVector3(1, 0, 0), OvVector3(0, 0, -1), OvVector3(0, 1, 0), OvVector3(3, 4, 5));
    const OvCascadeFitResult r = OvFitCascadeVolume(s.m_View, s.m_Projection, 5.0f, 20.0f, kDefaultDirection, &sun);
    // The third row of the sun matrix replaces kDefaultDirection, which is passed as well. The
    // zero tolerance demands that the row arrives unchanged.
    ExpectNear(r.m_LightBasis.GetRow(2), 0, 1, 0, 0.0f);
    ExpectNear(r.m_CameraLocal.GetRow(2), 0, -1, 0, 1e-6f);
    ExpectNear(r.m_Eye - r.m_Target, 0, 50, 0, 1e-3f);

    const OvCascadeFitResult z = OvFitCascadeVolume(s.m_View, s.m_Projection, 5.0f, 20.0f, OvVector4(), nullptr);
    ExpectNear(z.m_LightBasis.GetRow(0), 1, 0, 0, 0.0f);
    ExpectNear(z.m_LightBasis.GetRow(2), 0, 0, 1, 0.0f);
}

TEST(CascadeFit, TheAtlasMatricesPutEachCascadeInItsQuadrant)
{
    const struct
    {
        unsigned m_uiCascade;
        float m_fU, m_fV;
    } cases[] = {{0, 0.25f, 0.25f}, {1, 0.75f, 0.25f}, {2, 0.25f, 0.75f}};
    for (const auto& c : cases)
    {
        const OvMatrix44 m = OvCascadeAtlasMatrix(c.m_uiCascade);
        // Clip (1, 1, 1) lands in the quadrant's corner, clip (0, 0, 0) at its centre.
        EXPECT_EQ(TransformPoint(OvVector3(0, 0, 0), m).x, c.m_fU);
        EXPECT_EQ(TransformPoint(OvVector3(0, 0, 0), m).y, c.m_fV);
        // Half a quadrant is 0.25 wide, so cascade 1 runs to 0.75 + 0.25 = 1. Quarters are exact
        // in binary, which is why these checks can ask for equality.
        EXPECT_EQ(TransformPoint(OvVector3(1, 1, 1), m).x, c.m_fU + 0.25f);
        EXPECT_EQ(TransformPoint(OvVector3(1, 1, 1), m).z, 1.0f);
        EXPECT_EQ(TransformPoint(OvVector3(0, 0, -1), m).z, 0.0f);
    }
}
