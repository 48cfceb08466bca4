/*
 * Turns the camera matrices, two split distances and a light direction into a light camera that
 * moves across the light in whole texel steps. OvFitCascadeVolume is one chain: clip corners to
 * view space, a box around the slice, radius and world centre, light basis, snapped target, then
 * eye and camera rows, so its steps can't be reordered. OvCascadeAtlasMatrix stands apart and
 * places one cascade in its quarter of the shared map. Vectors are rows multiplied from the left,
 * which puts translation in row 3.
 */
#include "render/light/OvCascadeFit.h"

#include <cmath>

#include "core/OvSgTransformNode.h"

namespace
{
constexpr float kNormaliseMin = 1.1920929e-7f;
// This is kNormaliseMin squared, so Tiny and Norm draw the line at the same length.
constexpr double kTinySquared = 1.4210855e-14;
constexpr float kParallel = 0.999f;

// Normalised when longer than the float epsilon, else as it is.
OvVector3 Norm(const OvVector3& v)
{
    const float fLen = v.Length();
    return fLen > kNormaliseMin ? v * (1.0f / fLen) : v;
}

bool Tiny(const OvVector3& v)
{
    return double(v.LengthSquared()) < kTinySquared;
}

OvVector4 Transform4(const OvVector4& v, const OvMatrix44& m)
{
    OvVector4 r;
    r.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0];
    r.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1];
    r.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2];
    r.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3];
    return r;
}

OvMatrix44 Rows(const OvVector3& r0, const OvVector3& r1, const OvVector3& r2, const OvVector3& t)
{
    return OvMatrix44(r0, r1, r2, t);
}
}  // namespace

OvCascadeFitResult OvFitCascadeVolume(const OvMatrix44& view, const OvMatrix44& projection, float fNear, float fFar,
                                      const OvVector4& direction, const OvMatrix44* pSunWorld)
{
    OvCascadeFitResult out;
    // Affine inverses: the projection's last column is not used, and the slice
    // corners below rely on exactly this result.
    OvMatrix44 projectionInverse;
    OvMatrix44 viewInverse;
    OvSgTransformNode::AffineInverse(projection, projectionInverse);
    OvSgTransformNode::AffineInverse(view, viewInverse);

    OvVector3 aCorners[8];
    for (int k = 0; k < 8; ++k)
    {
        // Bits 0, 1 and 2 of k pick the signs of x, y and z, so corners k and k + 4 differ only in
        // clip z and bound one edge of the view volume.
        const OvVector4 c((k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? 1.0f : -1.0f, 1.0f);
        const OvVector4 p = Transform4(c, projectionInverse);
        aCorners[k] = OvVector3(p.x / p.w, p.y / p.w, p.z / p.w);
    }
    OvVector3 vMin(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
    OvVector3 vMax(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f);
    auto grow = [&](const OvVector3& p) {
        vMin = OvVector3(std::fmin(vMin.x, p.x), std::fmin(vMin.y, p.y), std::fmin(vMin.z, p.z));
        vMax = OvVector3(std::fmax(vMax.x, p.x), std::fmax(vMax.y, p.y), std::fmax(vMax.z, p.z));
    };
    for (int k = 0; k < 4; ++k)
    {
        // Both split distances are measured along the edge from its z = -1 corner, not as view
        // depth.
        const OvVector3 edge = Norm(aCorners[k + 4] - aCorners[k]);
        grow(aCorners[k] + edge * fNear);
        grow(aCorners[k] + edge * fFar);
    }
    const OvVector3 c = (vMin + vMax) * 0.5f;
    // A box without extent leaves both sizes at 0, which is why the snap below tests R before
    // dividing by it.
    if (!Tiny(vMax - c))
    {
        out.m_fRadius = 3.0f * (vMax - c).Length();
        out.m_fOrthoSize = 2.0f * out.m_fRadius;
    }
    out.m_WorldCentre = TransformPoint(c, viewInverse);

    // The light basis.
    const OvVector3 d(direction.x, direction.y, direction.z);
    if (!Tiny(d))
    {
        const OvVector3 f = Norm(d);
        // Above 0.999 the light is within about 2.6 degrees of vertical and its cross product with
        // the y axis nearly vanishes, so z takes over.
        const OvVector3 a = std::fabs(f.Dot(OvVector3(0, 1, 0))) > kParallel ? OvVector3(0, 0, 1) : OvVector3(0, 1, 0);
        OvVector3 r = a.Cross(f);
        if (!Tiny(r))
            r = Norm(r);
        OvVector3 u = f.Cross(r);
        if (!Tiny(u))
            u = Norm(u);
        out.m_LightBasis = Rows(r, u, f, OvVector3());
    }
    if (pSunWorld)
        out.m_LightBasis = Rows(pSunWorld->GetRow(0), pSunWorld->GetRow(1), pSunWorld->GetRow(2), OvVector3());

    // Row 2 points towards the light, so F is negated to point at the scene. Rows taken from
    // pSunWorld may carry scale, hence the normalising.
    const OvVector3 F = Norm(out.m_LightBasis.GetRow(2) * -1.0f);
    const OvVector3 X = Norm(out.m_LightBasis.GetRow(0));
    const OvVector3 U = Norm(out.m_LightBasis.GetRow(1));
    const OvVector3& C = out.m_WorldCentre;
    const float R = out.m_fRadius;
    // Whole texels of R / 512 across the light; depth is not snapped.
    const float x = R != 0.0f ? std::ceil(X.Dot(C) * OV_CASCADE_SNAP_TEXELS / R) * 0.001953125f * R : 0.0f;
    // With R = 64 a step is 0.125: a coordinate of 10.03 becomes ceil(80.24) = 81 steps, or
    // 10.125.
    const float y = R != 0.0f ? std::ceil(U.Dot(C) * OV_CASCADE_SNAP_TEXELS / R) * 0.001953125f * R : 0.0f;
    const float z = F.Dot(C);
    out.m_Target = X * x + U * y + F * z;
    out.m_Eye = out.m_Target - F * OV_CASCADE_EYE_DISTANCE;

    const OvVector3 forward = Norm(out.m_Target - out.m_Eye);
    const OvVector3 upCandidate = std::fabs(forward.Dot(U)) > kParallel ? OvVector3(0, 0, 1) : U;
    // Forward runs against basis row 2, so right comes out as row 0 negated: identity rows give
    // forward (0, 0, -1) and right (-1, 0, 0).
    OvVector3 right = upCandidate.Cross(forward);
    if (Tiny(right))
    {
        out.m_CameraLocal = OvMatrix44();
        out.m_CameraLocal.SetTranslation(out.m_Eye);
        return out;
    }
    right = Norm(right);
    OvVector3 up = forward.Cross(right);
    if (!Tiny(up))
        up = Norm(up);
    out.m_CameraLocal = Rows(right, up, forward, out.m_Eye);
    return out;
}

OvMatrix44 OvCascadeAtlasMatrix(unsigned uiCascade)
{
    static const float s_afCentres[3][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}};
    OvMatrix44 atlas;
    atlas.m[0][0] = 0.25f;
    atlas.m[1][1] = 0.25f;
    atlas.m[2][2] = 0.5f;
    // An index of 3 or more falls back to quadrant 0. For cascade 1, x from -1 to 1 lands on 0.5
    // to 1.
    const unsigned i = uiCascade < 3 ? uiCascade : 0;
    atlas.m[3][0] = s_afCentres[i][0];
    atlas.m[3][1] = s_afCentres[i][1];
    atlas.m[3][2] = 0.5f;
    return atlas;
}
