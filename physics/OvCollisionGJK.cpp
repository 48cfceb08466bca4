/*
 * Decides whether the Minkowski difference of two convex shapes contains the origin by moving a
 * small simplex towards it, one support point at a time. FindOrigin supplies a ray, AddSupport
 * turns it into the newest vertex, and the Reduce methods drop vertices that face away from the
 * origin and leave the next ray in m_vRay. These steps share m_aSimplex, m_iOrder and m_vRay, and
 * rely on the newest vertex sitting at index m_iOrder. After a successful search, ExpandSimplex
 * gives a flat simplex some volume.
 */
#include "physics/OvCollisionGJK.h"

#include <cmath>
#include <new>

#include "core/OvQuaternion.h"
#include "physics/OvCollShapeConvex.h"
#include "physics/OvCollisionArena.h"

uint32_t OvSaturateToU32(float f)
{
    // Written out: a plain conversion is undefined for these values.
    if (!(f > 0.0f))
        return 0u;
    if (f >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return uint32_t(f);
}

uint32_t OvDirectionBucket(const OvVector3& d)
{
    const float fX = d.x * 15461.0f;
    const float fY = d.y * 83003.0f;
    const float fZ = d.z * 15473.0f;
    // Components that are not positive saturate to 0, so (-1, 0, 0) lands in bucket 0, while (1,
    // 0, 0) gives 15461 * 169639 mod 64 = 35. A shared bucket only lengthens its chain, since
    // AddSupport compares whole directions.
    const uint32_t uiKey = OvSaturateToU32(fX) ^ OvSaturateToU32(fY) ^ OvSaturateToU32(fZ);
    return (uiKey * 169639u) % 64u;
}

OvVector3 OvGJKUnit(const OvVector3& v)
{
    const float fLen = std::sqrt(v.Dot(v));
    if (fLen > 1.1920929e-7f)
        return v * (1.0f / fLen);
    return OvVector3();
}

float OvGJKSafeLength(const OvVector3& v)
{
    const float fSq = v.Dot(v);
    return fSq >= 1.4210855e-14f ? std::sqrt(fSq) : 0.0f;
}

OvCollisionGJK::OvCollisionGJK(OvCollisionArena* pArena, const OvCollShapeConvex* pShapeA, const OvMatrix44& matrixA,
                               const OvCollShapeConvex* pShapeB, const OvMatrix44& matrixB)
    : m_pArena(pArena), m_pMark(pArena ? pArena->PushMark() : nullptr), m_apBuckets{}, m_MatrixA(matrixA),
      m_MatrixB(matrixB), m_pShapeA(pShapeA), m_pShapeB(pShapeB), m_aSimplex{}
{
    if (!m_pMark)
        m_bArenaExhausted = true;
}

void OvCollisionGJK::ClearDirections()
{
    for (OvDirectionEntry*& rp : m_apBuckets)
        rp = nullptr;
}

// Each shape is queried in its own space and its point brought back to world space. B is asked
// along -d because subtracting its farthest point that way gives the farthest point of A - B along
// d. The margin term adds exactly m_fMargin only for a unit d.
void OvCollisionGJK::Support(const OvVector3& d, OvSupportVertex& rOut) const
{
    rOut.r = d;
    OvVector3 a;
    m_pShapeA->LocalSupport(RotateVectorInverse(d, m_MatrixA), a);
    a = TransformPoint(a, m_MatrixA);
    OvVector3 b;
    m_pShapeB->LocalSupport(RotateVectorInverse(-d, m_MatrixB), b);
    b = TransformPoint(b, m_MatrixB);
    rOut.w = a - b + d * m_fMargin;
}

bool OvCollisionGJK::AddSupport()
{
    const uint32_t uiBucket = OvDirectionBucket(m_vRay);
    for (const OvDirectionEntry* p = m_apBuckets[uiBucket]; p; p = p->next)
    {
        // The shapes stay put during a query, so a repeated direction would bring back the same
        // point and the search could cycle.
        if (p->direction.x == m_vRay.x && p->direction.y == m_vRay.y && p->direction.z == m_vRay.z)
        {
            --m_iOrder;
            return false;
        }
    }
    void* pMemory = m_pArena ? m_pArena->Allocate(sizeof(OvDirectionEntry)) : nullptr;
    if (!pMemory)
    {
        m_bArenaExhausted = true;
        return false;
    }
    OvDirectionEntry* pEntry = new (pMemory) OvDirectionEntry{m_vRay, m_apBuckets[uiBucket]};
    m_apBuckets[uiBucket] = pEntry;
    ++m_iOrder;
    Support(m_vRay, m_aSimplex[m_iOrder]);
    // Strictly greater: a vertex that only reaches the origin's level along the ray ends the
    // search, so touching shapes count as apart. A zero ray fails here too.
    return m_aSimplex[m_iOrder].w.Dot(m_vRay) > 0.0f;
}

bool OvCollisionGJK::FindOrigin(const OvVector3& d0)
{
    m_uiIterations = 0;
    m_iOrder = -1;
    m_bFailed = false;
    m_vRay = OvGJKUnit(d0);
    ClearDirections();

    // The answer is ignored because this vertex is only a starting point, but the arena flag is
    // not: after a failed allocation m_aSimplex[0] was never filled.
    AddSupport();
    if (m_bArenaExhausted)
        return false;
    m_vRay = -m_aSimplex[0].w;

    while (m_uiIterations <= MAX_ROUNDS - 1)
    {
        const float fLen = OvGJKSafeLength(m_vRay);
        if (fLen > 0.0f)
            m_vRay = m_vRay * (1.0f / fLen);
        if (!AddSupport())
            return false;

        bool bEnclosed = false;
        const OvSupportVertex* s = m_aSimplex;
        // m_iOrder is at least 1 here, since a reduction keeps at least one vertex and AddSupport
        // has just added another. The first argument runs from the newest vertex to the origin,
        // the edges from the newest vertex to the older ones, latest first.
        switch (m_iOrder)
        {
        case 1:
            bEnclosed = ReduceLine(-s[1].w, s[0].w - s[1].w);
            break;
        case 2:
        {
            const OvVector3 s1 = s[1].w - s[2].w;
            const OvVector3 s2 = s[0].w - s[2].w;
            bEnclosed = ReduceTriangle(-s[2].w, s1, s2, s1.Cross(s2));
            break;
        }
        case 3:
            bEnclosed = ReduceTetrahedron(-s[3].w, s[2].w - s[3].w, s[1].w - s[3].w, s[0].w - s[3].w);
            break;
        default:
            break;
        }
        if (bEnclosed)
            return true;
        ++m_uiIterations;
    }
    m_bFailed = true;
    return false;
}

bool OvCollisionGJK::ReduceLine(const OvVector3& q, const OvVector3& s1)
{
    if (s1.Dot(q) >= 0.0f)
    {
        const OvVector3 c = s1.Cross(q);
        if (c.Dot(c) > 1e-8f)
        {
            // Perpendicular to the segment, on the origin's side: s1 = (2, 0, 0) and q = (1, 1, 0)
            // give c = (0, 0, 2) and the ray (0, 4, 0). When c is almost zero the origin lies on
            // the segment's line and counts as enclosed.
            m_vRay = c.Cross(s1);
            return false;
        }
        return true;
    }
    m_iOrder = 0;
    m_aSimplex[0] = m_aSimplex[1];
    m_vRay = q;
    return false;
}

// Expects s1 and s2 to run from vertex 2 to vertices 1 and 0, and c = s1 x s2. The edge between
// the two older vertices is not tested.
bool OvCollisionGJK::ReduceTriangle(const OvVector3& q, const OvVector3& s1, const OvVector3& s2, const OvVector3& c)
{
    // c x s1 points into the triangle, so a negative value puts the origin outside this edge; c x
    // s2 points out of it, hence the opposite sign in the next test.
    if (c.Cross(s1).Dot(q) < -1e-4f)
    {
        m_iOrder = 1;
        m_aSimplex[0] = m_aSimplex[1];
        m_aSimplex[1] = m_aSimplex[2];
        return ReduceLine(q, s1);
    }
    if (c.Cross(s2).Dot(q) > 1e-4f)
    {
        m_iOrder = 1;
        m_aSimplex[1] = m_aSimplex[2];
        return ReduceLine(q, s2);
    }
    const float t = c.Dot(q);
    if (std::fabs(t) > 1e-4f)
    {
        if (t > 0.0f)
        {
            m_vRay = c;
        }
        else
        {
            m_vRay = -c;
            // Swapping the two older vertices flips the winding, so that s1 x s2 faces the origin
            // again. ReduceTetrahedron needs this for its face normals to point outwards.
            const OvSupportVertex tmp = m_aSimplex[0];
            m_aSimplex[0] = m_aSimplex[1];
            m_aSimplex[1] = tmp;
        }
        return false;
    }
    return true;
}

// Tests the three faces that meet at the newest vertex; the first one with the origin outside it
// becomes the new triangle. The face of the older vertices is skipped, as the newest one was
// sought from it towards the origin.
bool OvCollisionGJK::ReduceTetrahedron(const OvVector3& q, const OvVector3& s1, const OvVector3& s2,
                                       const OvVector3& s3)
{
    OvVector3 c = s1.Cross(s2);
    if (c.Dot(q) > 1e-4f)
    {
        m_iOrder = 2;
        m_aSimplex[0] = m_aSimplex[1];
        m_aSimplex[1] = m_aSimplex[2];
        m_aSimplex[2] = m_aSimplex[3];
        return ReduceTriangle(q, s1, s2, c);
    }
    c = s2.Cross(s3);
    if (c.Dot(q) > 1e-4f)
    {
        m_iOrder = 2;
        m_aSimplex[2] = m_aSimplex[3];
        return ReduceTriangle(q, s2, s3, c);
    }
    c = s3.Cross(s1);
    if (c.Dot(q) > 1e-4f)
    {
        m_iOrder = 2;
        // The order of these copies matters: vertex 0 must be saved in slot 1 before vertex 2
        // overwrites it. The result matches the edges s3 and s1 passed on.
        m_aSimplex[1] = m_aSimplex[0];
        m_aSimplex[0] = m_aSimplex[2];
        m_aSimplex[2] = m_aSimplex[3];
        return ReduceTriangle(q, s3, s1, c);
    }
    return true;
}

bool OvCollisionGJK::ExpandSimplex()
{
    if (m_iOrder == 1)
    {
        const OvVector3 s = m_aSimplex[1].w - m_aSimplex[0].w;
        const OvVector3 g[3] = {s.Cross(OvVector3(1.0f, 0.0f, 0.0f)), s.Cross(OvVector3(0.0f, 1.0f, 0.0f)),
                                s.Cross(OvVector3(0.0f, 0.0f, 1.0f))};
        const float m0 = g[0].Dot(g[0]);
        const float m1 = g[1].Dot(g[1]);
        const float m2 = g[2].Dot(g[2]);
        // The longest cross product comes from the axis least aligned with the segment, which
        // avoids a near-zero start direction. For s = (2, 0, 0) the squared lengths are 0, 4 and
        // 4, and the tie goes to index 2.
        const int iPick = m0 > m1 ? (m0 > m2 ? 0 : 2) : (m1 > m2 ? 1 : 2);
        const OvVector3 u = OvGJKUnit(s);
        // Taken as it stands, not normalised: each turn is about 103.43 degrees and
        // lengthens the direction; only unit(n) is used, so the length does no harm.
        OvMatrix44 rotation;
        rotation.SetRotationFromQuaternion(OvQuaternion(u.x, u.y, u.z, 2.0943952f));
        OvVector3 n = g[iPick];
        // The segment's ends stay in slots 0 and 1 as the two tips; slots 2 to 4 become the ring
        // around it.
        Support(OvGJKUnit(n), m_aSimplex[4]);
        n = RotateVector(n, rotation);
        Support(OvGJKUnit(n), m_aSimplex[2]);
        n = RotateVector(n, rotation);
        Support(OvGJKUnit(n), m_aSimplex[3]);
        m_iOrder = 4;
        return true;
    }
    if (m_iOrder == 2)
    {
        const OvVector3 n =
            OvGJKUnit((m_aSimplex[1].w - m_aSimplex[0].w).Cross(m_aSimplex[2].w - m_aSimplex[0].w));
        Support(n, m_aSimplex[3]);
        Support(-n, m_aSimplex[4]);
        m_iOrder = 4;
        return true;
    }
    // Four or five vertices already suffice; a single point or an empty simplex cannot be
    // expanded.
    return m_iOrder == 3 || m_iOrder == 4;
}
