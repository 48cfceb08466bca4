/*
 * Builds view volumes and answers questions about them. For a camera, BuildFrustumCorners makes
 * eight points, which the caller places in the record before BuildFrustumPlanes derives planes and
 * box from them. For a polygon, BuildPolygonFrustum lays one plane through the eye and each edge.
 * Corner numbering is shared by the sign table, the plane edges and the face table, so a change to
 * one has to be made in all three.
 */
#include "world/OvFrustum.h"

#include <cmath>

#include "core/OvPlaneSet.h"

namespace
{
constexpr float kEpsilon = 1.1920929e-7f;
// The square of kEpsilon, so squared lengths can be tested without taking a root.
constexpr float kTinySquared = 1.4210855e-14f;

void NormaliseIfLong(OvVector3& v)
{
    const float fLen = v.Length();
    if (fLen > kEpsilon)
        v = v * (1.0f / fLen);
}

// The plane passes through base with its normal along u x v, so swapping the edges flips the
// inside. With u = (1,0,0), v = (0,1,0) and base (0,0,5) the result is (0,0,1,-5), and a point at
// z = 7 scores 2, inside. A vanishing edge gives (0,0,1,0); parallel edges give a zero plane,
// which counts each finite point as inside.
OvVector4 PlaneFromEdges(OvVector3 u, OvVector3 v, const OvVector3& base)
{
    NormaliseIfLong(u);
    NormaliseIfLong(v);
    if (u.LengthSquared() < kTinySquared || v.LengthSquared() < kTinySquared)
        return OvVector4(0.0f, 0.0f, 1.0f, 0.0f);
    OvVector3 n = u.Cross(v);
    const float fLenSq = n.LengthSquared();
    const float fLen = std::sqrt(fLenSq);
    if (fLenSq < kTinySquared || fLen == 0.0f)
        n = OvVector3();
    else
        n = n * (1.0f / fLen);
    return OvVector4(n.x, n.y, n.z, -n.Dot(base));
}

OvVector3 Min3(const OvVector3& a, const OvVector3& b)
{
    return OvVector3(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
}

OvVector3 Max3(const OvVector3& a, const OvVector3& b)
{
    return OvVector3(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
}
}  // namespace

void OvFrustum::ToPlaneSet(OvPlaneSet& rOut) const
{
    rOut.m_uiCount = 0;
    const uint32_t uiCount = m_uiPlaneCount < kMaxPlanes ? m_uiPlaneCount : kMaxPlanes;
    for (uint32_t i = 0; i < uiCount; ++i)
        rOut.AddPlane(m_aPlanes[i].x, m_aPlanes[i].y, m_aPlanes[i].z, m_aPlanes[i].w);
}

void BuildFrustumCorners(OvVector3 (&aCorners)[8], const OvVector3& nearPoint, const OvVector3& farPoint,
                         int bViewPort, const OvVector4& viewPort)
{
    OvVector3 scale(1.0f, 1.0f, 1.0f);
    OvVector3 offset;
    if (bViewPort && viewPort.z != 0.0f && viewPort.w != 0.0f)
    {
        // Scale shrinks the unit square to the sub-rectangle and offset moves it. ViewPort (0, 0,
        // 0.5, 1) gives x scale 0.5 and x offset 0.5, so x runs from 0 to 1 times the half-extent,
        // while y keeps its full -1 to 1.
        scale = OvVector3(viewPort.z, viewPort.w, 1.0f);
        offset = OvVector3(1.0f - 2.0f * viewPort.x - viewPort.z, 2.0f * viewPort.y + viewPort.w - 1.0f, 0.0f);
    }
    OvVector3 nearP = nearPoint;
    // Near corners that fall together would leave edges of no length, and BuildFrustumPlanes would
    // then get the fallback plane for the near face.
    if (nearP.x < 0.001f)
        nearP = OvVector3(0.001f, 0.001f, 0.001f);
    static const float s_afSigns[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};
    for (int k = 0; k < 8; ++k)
    {
        const OvVector3& p = k < 4 ? farPoint : nearP;
        const float* pfSign = s_afSigns[k & 3];
        aCorners[k] = OvVector3((pfSign[0] * scale.x + offset.x) * p.x, (pfSign[1] * scale.y + offset.y) * p.y, p.z);
    }
}

void BuildFrustumPlanes(OvFrustum& rFrustum, const OvVector3& eye)
{
    const OvVector3* c = rFrustum.m_aPoints;
    // The planes are the -x, +x, +y, -y, near and far sides in camera-local terms. The edge order
    // in each call turns the normal inward, given that the far corners lie at the greater z.
    rFrustum.m_aPlanes[0] = PlaneFromEdges(c[0] - c[1], c[4] - c[1], c[1]);
    rFrustum.m_aPlanes[1] = PlaneFromEdges(c[6] - c[2], c[3] - c[2], c[2]);
    rFrustum.m_aPlanes[2] = PlaneFromEdges(c[1] - c[2], c[6] - c[2], c[2]);
    rFrustum.m_aPlanes[3] = PlaneFromEdges(c[3] - c[0], c[4] - c[0], c[0]);
    rFrustum.m_aPlanes[4] = PlaneFromEdges(c[4] - c[5], c[6] - c[5], c[5]);
    rFrustum.m_aPlanes[5] = PlaneFromEdges(c[1] - c[0], c[2] - c[0], c[0]);
    // Starting from a corner instead of the stored box lets a rebuild shrink the box as well as
    // grow it.
    OvVector3 lo = c[0];
    OvVector3 hi = c[0];
    for (int k = 1; k < 8; ++k)
    {
        lo = Min3(lo, c[k]);
        hi = Max3(hi, c[k]);
    }
    rFrustum.m_BoxMin = rFrustum.m_BoxMin2 = lo;
    rFrustum.m_BoxMax = rFrustum.m_BoxMax2 = hi;
    rFrustum.m_uiPlaneCount = 6;
    rFrustum.m_uiPointCount = 8;
    rFrustum.m_Eye = OvVector3(eye.x, eye.y, eye.z);
    rFrustum.m_bValid = 1;
}

void BuildPolygonFrustum(OvFrustum& rFrustum)
{
    if (rFrustum.m_bValid)
    {
        const OvVector3 eye = rFrustum.m_Eye;
        BuildFrustumPlanes(rFrustum, eye);
        return;
    }
    const OvVector3 eye = rFrustum.m_Eye;
    rFrustum.m_BoxMin = rFrustum.m_BoxMax = rFrustum.m_BoxMin2 = rFrustum.m_BoxMax2 = eye;
    rFrustum.m_uiPlaneCount = 0;
    // A polygon never holds more points than the record has room for, nor more
    // side planes than plane slots.
    uint32_t n = rFrustum.m_uiPointCount;
    if (n > OvFrustum::kMaxPoints)
        n = OvFrustum::kMaxPoints;
    for (uint32_t i = 0; i < n; ++i)
    {
        const OvVector3& pi = rFrustum.m_aPoints[i];
        const OvVector3& pj = rFrustum.m_aPoints[(i + 1) % n];
        // The normal is perpendicular to the rays from the eye to both points, and its side
        // depends on the winding. With the eye at the origin, pi = (0,1,1) and pj = (1,0,1), it is
        // (-1,-1,1), so (0,0,1) is inside; reversed points would put it outside.
        OvVector3 normal = (pj - eye).Cross(pi - pj);
        OvVector4 plane;
        if (normal.LengthSquared() >= kTinySquared)
        {
            normal.Normalise();
            plane = OvVector4(normal.x, normal.y, normal.z, -normal.Dot(eye));
        }
        // An edge in line with the eye still takes a slot, so plane i stays with edge i.
        if (rFrustum.m_uiPlaneCount < OvFrustum::kMaxPlanes)
            rFrustum.m_aPlanes[rFrustum.m_uiPlaneCount++] = plane;
        OvVector3 dir = pi - eye;
        NormaliseIfLong(dir);
        // The volume has no far plane, so the box is cut off 1000 units along each corner ray.
        // With no points it is just the eye.
        const OvVector3 far = eye + dir * 1000.0f;
        rFrustum.m_BoxMin = rFrustum.m_BoxMin2 = Min3(rFrustum.m_BoxMin, far);
        rFrustum.m_BoxMax = rFrustum.m_BoxMax2 = Max3(rFrustum.m_BoxMax, far);
    }
}

void GetFrustumFaceCorners(const OvFrustum& frustum, int iFace, OvVector3 (&aOut)[4])
{
    // Rows follow the plane order of BuildFrustumPlanes: row 4 is the near face, corners 4-7, and
    // row 5 the far face, corners 0-3.
    static const int s_aiFaces[6][4] = {{0, 1, 4, 5}, {6, 2, 3, 7}, {1, 2, 6, 5},
                                        {0, 3, 7, 4}, {4, 5, 6, 7}, {0, 1, 2, 3}};
    if (iFace < 0 || iFace > 5)
        return;
    for (int i = 0; i < 4; ++i)
        aOut[i] = frustum.m_aPoints[s_aiFaces[iFace][i]];
}

int ClipSegmentToPlanes(const OvVector4* pPlanes, uint32_t uiCount, const OvVector3& a, const OvVector3& b,
                        OvVector3& rOutA, OvVector3& rOutB)
{
    OvVector3 pa(a.x, a.y, a.z);
    OvVector3 pb(b.x, b.y, b.z);
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        const OvVector4& p = pPlanes[i];
        const OvVector3 n(p.x, p.y, p.z);
        const float da = n.Dot(pa) + p.w;
        const float db = n.Dot(pb) + p.w;
        const bool bInA = da >= 0.0f;
        const bool bInB = db >= 0.0f;
        if (!bInA && !bInB)
            return 0;
        if (bInA != bInB)
        {
            // The crossing divides the segment in the ratio of the two distances. From z = 0 to z
            // = 10 against (0,0,1,-4) they are -4 and 6, so the factor is 0.4 and the first end
            // moves to z = 4. One distance is below zero here, so the divisor is not zero.
            const OvVector3 x = pa + (pb - pa) * (std::fabs(da) / (std::fabs(da) + std::fabs(db)));
            if (bInA)
                pb = x;
            else
                pa = x;
        }
    }
    // Written last and from local copies, so a caller may pass its own end points as the outputs.
    rOutA = pa;
    rOutB = pb;
    return 1;
}

int ClipSegmentToPlanes(const OvFrustum& frustum, const OvVector3& a, const OvVector3& b, OvVector3& rOutA,
                        OvVector3& rOutB)
{
    const uint32_t uiCount =
        frustum.m_uiPlaneCount < OvFrustum::kMaxPlanes ? frustum.m_uiPlaneCount : OvFrustum::kMaxPlanes;
    return ClipSegmentToPlanes(frustum.m_aPlanes, uiCount, a, b, rOutA, rOutB);
}
