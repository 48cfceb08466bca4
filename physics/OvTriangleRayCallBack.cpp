/*
 * Tests one ray, start + f x delta with f from 0 to 1, against each triangle it is handed and
 * keeps the nearest hit in the shared OvRayResult. With a mesh object, the ray is taken into that
 * object's space for the test and the hit is taken back to world space. The caller must set
 * m_fFraction before the first triangle, because only smaller fractions are accepted.
 */
#include "physics/OvTriangleRayCallBack.h"

#include "physics/OvCollisionObject.h"
#include "physics/OvCollMeshTriangle.h"
#include "physics/OvRayResult.h"

OvRayCastTriangleCallBack::OvRayCastTriangleCallBack(bool bCullBackFaces, const OvVector3& start,
                                                     const OvVector3& delta, OvRayResult* pResult,
                                                     const OvCollisionObject* pMeshObject)
    : m_bCullBackFaces(bCullBackFaces), m_vStart(start), m_vDelta(delta), m_pResult(pResult),
      m_pMeshObject(pMeshObject)
{
}

OvRayCastTriangleCallBack::~OvRayCastTriangleCallBack() = default;

OvMatrix44 OvRayCastTriangleCallBack::InverseAffine(const OvMatrix44& m)
{
    // Cofactors over the determinant, so the 3x3 block must be invertible. The translation is
    // mapped through the finished inverse block, which must therefore be filled first: scale 2
    // with translation (4, 0, 0) gives scale 0.5 and (-2, 0, 0).
    const float (*a)[4] = m.m;
    const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const float fDet = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    const float fInv = 1.0f / fDet;
    OvMatrix44 out;
    out.m[0][0] = c00 * fInv;
    out.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * fInv;
    out.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * fInv;
    out.m[1][0] = c01 * fInv;
    out.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * fInv;
    out.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * fInv;
    out.m[2][0] = c02 * fInv;
    out.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * fInv;
    out.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * fInv;
    out.m[0][3] = out.m[1][3] = out.m[2][3] = 0.0f;
    out.SetTranslation(-RotateVector(m.GetTranslation(), out));
    out.m[3][3] = 1.0f;
    return out;
}

void OvRayCastTriangleCallBack::ProcessTriangle(OvCollMeshTriangle* pTriangle)
{
    if (!pTriangle || !m_pResult)
        return;
    // Local copies, so the members stay in world space for the next triangle.
    OvVector3 o = m_vStart;
    OvVector3 d = m_vDelta;
    if (m_pMeshObject)
    {
        const OvMatrix44 inverse = InverseAffine(m_pMeshObject->GetWorldMatrix());
        o = TransformPoint(o, inverse);
        d = RotateVector(d, inverse);
    }
    const OvVector3* pNormal = pTriangle->GetNormal();
    const OvVector3 n(pNormal->x, pNormal->y, pNormal->z);
    if (m_bCullBackFaces && n.Dot(d) > 0.0f)
        return;

    const OvVector3 a = pTriangle->GetVertex(0);
    const OvVector3 e1 = pTriangle->GetEdge1();
    const OvVector3 e2 = pTriangle->GetEdge2();
    const OvVector3 p = d.Cross(e2);
    const float fDet = e1.Dot(p);
    // A determinant near 0 means the ray runs almost parallel to the triangle, or the triangle has
    // almost no area.
    if (fDet > -1e-6f && fDet < 1e-6f)
        return;
    const float fInv = 1.0f / fDet;
    const OvVector3 s = o - a;
    const float u = s.Dot(p) * fInv;
    // The negated form also rejects NaN.
    if (!(u >= 0.0f && u <= 1.0f))
        return;
    const OvVector3 qv = s.Cross(e1);
    const float v = d.Dot(qv) * fInv;
    if (!(v >= 0.0f && u + v <= 1.0f))
        return;
    const float f = e2.Dot(qv) * fInv;
    if (!(f >= 0.0f && f <= 1.0f))
        return;
    // On a tie the earlier triangle stays. The affine mapping leaves f unchanged, so fractions
    // from differently placed meshes compare directly.
    if (!(f < m_pResult->m_fFraction))
        return;

    m_pResult->m_fFraction = f;
    m_pResult->m_pHitTriangle = pTriangle;
    OvVector3 hit = o + d * f;
    if (m_pMeshObject)
    {
        const OvMatrix44& world = m_pMeshObject->GetWorldMatrix();
        m_pResult->m_vHitNormal = RotateVector(n, world);
        hit = TransformPoint(hit, world);
    }
    else
    {
        m_pResult->m_vHitNormal = n;
    }
    m_pResult->m_vHitPoint = hit;
}
