/*
 * Keeps up to four contact points per colliding pair from pass to pass, so that a contact found
 * again carries on with its solver state. GetManifold finds or creates a pair's manifold,
 * AddContactPoint then matches, appends or replaces a point in it, and RefreshManifolds later
 * drops stale points and takes empty manifolds back. Points are held in each object's local frame,
 * and world values are recomputed from the current matrices. Pairs refer to manifolds by pool
 * index, which survives a move of the pool; pointers do not.
 */
#include "physics/OvPersistentManifold.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "physics/OvCollisionObject.h"
#include "core/OvMatrix44.h"
#include "physics/OvCollShape.h"
#include "physics/OvCollisionAlgorithm.h"

namespace
{
constexpr float kThresholdSquared = OV_CONTACT_THRESHOLD * OV_CONTACT_THRESHOLD;

// p mapped back through the matrix: (p - translation) x inverse of the 3x3 block,
// the inverse by cofactors. A singular block counts as the identity.
OvVector3 InverseTransformPoint(const OvVector3& p, const OvMatrix44& m)
{
    const float(*a)[4] = m.m;
    const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const float fDet = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    const OvVector3 d = p - m.GetTranslation();
    if (fDet == 0.0f || !std::isfinite(fDet))
        return d;
    const float fInv = 1.0f / fDet;
    // inv[i][j] = cofactor[j][i] / det.
    float inv[3][3];
    inv[0][0] = c00 * fInv;
    inv[1][0] = c01 * fInv;
    inv[2][0] = c02 * fInv;
    inv[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * fInv;
    inv[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * fInv;
    inv[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * fInv;
    inv[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * fInv;
    inv[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * fInv;
    inv[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * fInv;
    return OvVector3(d.x * inv[0][0] + d.y * inv[1][0] + d.z * inv[2][0],
                     d.x * inv[0][1] + d.y * inv[1][1] + d.z * inv[2][1],
                     d.x * inv[0][2] + d.y * inv[1][2] + d.z * inv[2][2]);
}
}  // namespace

void OvContactPoint::UpdateWorldPoints(const OvMatrix44& matrixA, const OvMatrix44& matrixB)
{
    m_vWorldA = TransformPoint(m_vLocalA, matrixA);
    m_vWorldB = TransformPoint(m_vLocalB, matrixB);
    const OvVector3 d = m_vWorldB - m_vWorldA;
    m_fDistance = d.Dot(m_vSolverNormal);
    m_vNormal.w = d.Dot(m_vNormal);
    m_vRA = m_vWorldA - matrixA.GetTranslation();
    m_vRB = m_vWorldB - matrixB.GetTranslation();
}

int OvContactManifold::FindReplacedPoint(const OvVector3& newLocalA, float fDepth) const
{
    // Matched in A's frame (the stored local points), so a rotated A compares
    // like with like.
    int iDeepest = -1;
    // Starting from the new depth protects a stored point only if it is deeper than the new one:
    // stored depths 0.01, 0.03, 0.02, 0.005 against 0.015 protect slot 1, against 0.04 none.
    float fMax = fDepth;
    for (int i = 0; i < 4; ++i)
    {
        if (m_aPoints[i].m_fDistance > fMax)
        {
            fMax = m_aPoints[i].m_fDistance;
            iDeepest = i;
        }
    }
    const OvVector3& p0 = m_aPoints[0].m_vLocalA;
    const OvVector3& p1 = m_aPoints[1].m_vLocalA;
    const OvVector3& p2 = m_aPoints[2].m_vLocalA;
    const OvVector3& p3 = m_aPoints[3].m_vLocalA;
    const OvVector3& n = newLocalA;
    float afArea[4];
    // Each entry scores the shape left if that slot gives way to n: the squared cross product of
    // the line from n to one kept point with the line between the other two. For p0 to p3 at
    // (0,0), (1,0), (1,1), (0,1) and n at (2,0) the scores are 0, 0, 4, 4.
    afArea[0] = (n - p1).Cross(p3 - p2).LengthSquared();
    afArea[1] = (n - p0).Cross(p3 - p2).LengthSquared();
    afArea[2] = (n - p0).Cross(p3 - p1).LengthSquared();
    afArea[3] = (n - p0).Cross(p2 - p1).LengthSquared();
    // A zero score cannot win below, where the test is strictly greater. In the example above slot
    // 2 wins the tie by coming first; were it the deepest, slot 3 would be replaced.
    if (iDeepest != -1)
        afArea[iDeepest] = 0.0f;
    int iBest = -1;
    float fBest = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        if (afArea[i] > fBest)
        {
            fBest = afArea[i];
            iBest = i;
        }
    }
    return iBest;
}

OvContactPoint* OvContactManifold::AddContactPoint(const OvCollisionObject* pCallSecond, const OvVector3& normal,
                                                   const OvVector3& pointOnCallFirst,
                                                   const OvVector3& pointOnCallSecond, float fDepth)
{
    if (!m_pFirst || !m_pSecond)
        return nullptr;
    OvVector3 vOnA = pointOnCallFirst;
    OvVector3 vOnB = pointOnCallSecond;
    OvVector3 vNormal(normal.x, normal.y, normal.z);
    // The manifold keeps the order of the call that created it, so a later caller may name the
    // objects the other way round. Without this turn each point would be put into the wrong
    // object's frame.
    if (pCallSecond == m_pFirst)
    {
        vOnA = pointOnCallSecond;
        vOnB = pointOnCallFirst;
        vNormal = -vNormal;
    }
    const OvMatrix44& matrixA = m_pFirst->GetCollisionMatrix();
    const OvMatrix44& matrixB = m_pSecond->GetCollisionMatrix();
    const OvVector3 vLocalA = InverseTransformPoint(vOnA, matrixA);
    const OvVector3 vLocalB = InverseTransformPoint(vOnB, matrixB);

    int iSlot = -1;
    // Strictly under the squared threshold, 0.0004: a stored point 0.01 away (0.0001) is updated,
    // one 0.03 away (0.0009) is not. The nearest wins; B's points are not compared.
    float fNearest = kThresholdSquared;
    for (uint32_t i = 0; i < m_uiPointCount; ++i)
    {
        const float fDistSq = (m_aPoints[i].m_vLocalA - vLocalA).LengthSquared();
        if (fDistSq < fNearest)
        {
            fNearest = fDistSq;
            iSlot = int(i);
        }
    }
    OvContactPoint* pPoint = nullptr;
    if (iSlot != -1)
    {
        pPoint = &m_aPoints[iSlot];
        // The normal impulse and inverse mass stay as they were, which is what carries the solver
        // state over; the friction state is cleared below in either case.
        pPoint->m_vSolverNormal = vNormal;
    }
    else
    {
        if (m_uiPointCount < 4)
        {
            iSlot = int(m_uiPointCount++);
        }
        else
        {
            iSlot = FindReplacedPoint(vLocalA, fDepth);
            if (iSlot == -1)
                return nullptr;
        }
        pPoint = &m_aPoints[iSlot];
        pPoint->m_vSolverNormal = vNormal;
        pPoint->m_fNormalInvMass = 0.0f;
        pPoint->m_fNormalImpulse = 0.0f;
    }
    pPoint->m_fFriction1InvMass = 0.0f;
    pPoint->m_fFriction1Impulse = 0.0f;
    pPoint->m_fFriction2InvMass = 0.0f;
    pPoint->m_fFriction2Impulse = 0.0f;
    pPoint->m_fDistance = fDepth;
    pPoint->m_vLocalA = vLocalA;
    pPoint->m_vLocalB = vLocalB;
    pPoint->m_pTriangle = nullptr;
    pPoint->m_uiReserved = 0;
    pPoint->m_fAge = 0.0f;
    // Bit 5 is cleared here, so a contact found again loses its drop mark: 0x820 is masked to
    // 0x800 and becomes 0x9C0.
    pPoint->m_uiFlags = (pPoint->m_uiFlags & OV_CONTACT_KEPT_BITS) | OV_CONTACT_ADDED_BITS;
    pPoint->m_DebugColour = OvRGBA(0, 255, 0, 255);
    pPoint->m_vNormal = vNormal;
    pPoint->m_vNormal.w = fDepth;
    // Runs before the world points and coefficients are computed, so a callback's changes to the
    // local points or normals take effect, while its changes to distance, friction or restitution
    // are overwritten.
    if (m_pResultCallback)
        m_pResultCallback->OnContactAdded(this, pPoint);
    pPoint->UpdateWorldPoints(matrixA, matrixB);
    const OvCollShape* pShapeA = m_pFirst->GetShape();
    const OvCollShape* pShapeB = m_pSecond->GetShape();
    if (pShapeA && pShapeB)
    {
        pPoint->m_fRestitution = pShapeA->GetRestitution() * pShapeB->GetRestitution();
        pPoint->m_fSecondFriction = pShapeA->GetSecondFriction() * pShapeB->GetSecondFriction();
        pPoint->m_fFriction = pShapeA->GetFriction() * pShapeB->GetFriction();
    }
    else
    {
        pPoint->m_fRestitution = pPoint->m_fSecondFriction = pPoint->m_fFriction = 0.0f;
    }
    return pPoint;
}

void OvContactManifold::RefreshContactPoints()
{
    const OvCollisionObject* pA = m_pFirst;
    const OvCollisionObject* pB = m_pSecond;
    uint32_t i = 0;
    while (i < m_uiPointCount)
    {
        bool bDrop = false;
        OvContactPoint& rPoint = m_aPoints[i];
        if (!pA || !pB || !pA->IsBroadPhaseEnabled() || !pB->IsBroadPhaseEnabled() ||
            (pA->IsStatic() && pB->IsStatic()))
        {
            bDrop = true;
        }
        else if (pA->IsInactive() && pB->IsInactive())
        {
            bDrop = true;
        }
        else if (rPoint.m_fAge <= 0.0f)
        {
            // A fresh point is kept without the distance tests, and a drop mark on it waits until
            // its age is above zero.
            bDrop = false;
        }
        else if (rPoint.m_uiFlags & OV_CONTACT_DROP)
        {
            bDrop = true;
        }
        else
        {
            rPoint.UpdateWorldPoints(pA->GetCollisionMatrix(), pB->GetCollisionMatrix());
            // B's point slid along the solver normal to A's level, so what remains is sideways
            // drift. With A (0,0,0), B (0.03,0,0.01) and normal +z, the distance is 0.01, the
            // projection (0.03,0,0) and the squared drift 0.0009, above 0.0004, so the point is
            // dropped.
            const OvVector3 vProjected = rPoint.m_vWorldB - rPoint.m_vSolverNormal * rPoint.m_fDistance;
            bDrop = rPoint.m_fDistance < -OV_CONTACT_THRESHOLD ||
                    (rPoint.m_vWorldA - vProjected).LengthSquared() > kThresholdSquared;
        }
        if (!bDrop)
        {
            ++i;
            continue;
        }
        // The last point fills the hole and i stays, so that point is tested next; the order of
        // points is not kept.
        if (i != m_uiPointCount - 1)
            m_aPoints[i] = m_aPoints[m_uiPointCount - 1];
        --m_uiPointCount;
    }
}

OvContactPairCache::~OvContactPairCache()
{
    std::free(m_piFree);
    if (!(m_usPoolFlags & 0x2))
        std::free(m_pPool);
    m_Pairs.Free();
}

// Needs a capacity of at least m_uiPoolCount. Manifold pointers into the old block become invalid
// while indices keep their meaning; slots past the count stay raw until GetManifold constructs
// them.
void OvContactPairCache::GrowPool(uint32_t uiCapacity)
{
    auto* pPool = static_cast<OvContactManifold*>(std::malloc(sizeof(OvContactManifold) * uiCapacity));
    if (m_uiPoolCount)
        std::memcpy(static_cast<void*>(pPool), m_pPool, sizeof(OvContactManifold) * m_uiPoolCount);
    if (!(m_usPoolFlags & 0x2))
        std::free(m_pPool);
    m_usPoolFlags &= uint16_t(~0x2u);
    m_pPool = pPool;
    m_uiPoolCapacity = uiCapacity;
}

void OvContactPairCache::Reserve(uint32_t uiCount)
{
    if (m_uiFreeCapacity < uiCount)
    {
        auto* piFree = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * uiCount));
        if (m_uiFreeCount)
            std::memcpy(piFree, m_piFree, sizeof(int32_t) * m_uiFreeCount);
        std::free(m_piFree);
        m_piFree = piFree;
        m_uiFreeCapacity = uiCount;
    }
    if (m_uiPoolCapacity < uiCount)
        GrowPool(uiCount);
    // The step is 16 bits wide, hence the clamp: 70000 would otherwise wrap to 4464.
    m_usPoolGrowStep = uiCount >= 0xFFFF ? uint16_t(0xFFFF) : uint16_t(uiCount);
    // The pair cache needs a power of two here, because its bucket mask is the capacity minus one.
    m_Pairs.Reserve(uiCount);
}

void OvContactPairCache::PushFree(int32_t iIndex)
{
    if (m_uiFreeCount == m_uiFreeCapacity)
    {
        const uint32_t uiCapacity = m_uiFreeCapacity ? m_uiFreeCapacity * 2 : 32;
        auto* piFree = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * uiCapacity));
        if (m_uiFreeCount)
            std::memcpy(piFree, m_piFree, sizeof(int32_t) * m_uiFreeCount);
        std::free(m_piFree);
        m_piFree = piFree;
        m_uiFreeCapacity = uiCapacity;
    }
    m_piFree[m_uiFreeCount++] = iIndex;
}

OvContactManifold* OvContactPairCache::GetManifold(OvCollisionObject* pA, OvCollisionObject* pB,
                                                   OvCollisionWorld* pWorld, int32_t iKey)
{
    if (!pA || !pB)
        return nullptr;
    OvOverlappingPair* pPair = m_Pairs.AddPair(pA->GetObjectId(), pB->GetObjectId(), pA, pB, iKey);
    if (!pPair)
        return nullptr;
    // A pair already held gets its manifold back with its points, and the stored objects and world
    // are not written again.
    if (pPair->m_iManifoldIndex != -1)
        return m_pPool + pPair->m_iManifoldIndex;
    int32_t iIndex = -1;
    if (m_uiFreeCount)
    {
        iIndex = m_piFree[--m_uiFreeCount];
    }
    else
    {
        if (m_uiPoolCount == m_uiPoolCapacity)
        {
            GrowPool(m_uiPoolCapacity + m_usPoolGrowStep);
            // The next step is half the new capacity plus one: starting from an empty cache, the
            // capacity runs 1, 2, 4, 7, 11.
            const uint32_t uiStep = m_uiPoolCapacity / 2 + 1;
            m_usPoolGrowStep = uiStep >= 65536 ? uint16_t(0xFFFF) : uint16_t(uiStep);
        }
        iIndex = int32_t(m_uiPoolCount++);
        // A slot handed out for the first time starts clean; reused slots keep
        // their old point data.
        new (static_cast<void*>(m_pPool + iIndex)) OvContactManifold();
    }
    // Taken after any growth, since GrowPool moves the pool. pPair is still valid because growing
    // leaves the pair cache alone.
    OvContactManifold& rManifold = m_pPool[iIndex];
    rManifold.m_uiPointCount = 0;
    rManifold.m_pFirst = pA;
    rManifold.m_pSecond = pB;
    rManifold.m_pWorld = pWorld;
    pPair->m_iManifoldIndex = iIndex;
    return &rManifold;
}

void OvContactPairCache::RemoveObject(const OvCollisionObject* pObject)
{
    const OvSAPObject* pKey = pObject;
    uint32_t i = 0;
    while (i < m_Pairs.GetCount())
    {
        const OvOverlappingPair& rPair = m_Pairs.GetPair(i);
        if (rPair.m_pFirst != pKey && rPair.m_pSecond != pKey)
        {
            ++i;
            continue;
        }
        // Has to come before RemovePair, which may put another pair, with another manifold index,
        // under rPair.
        if (rPair.m_iManifoldIndex != -1)
            PushFree(rPair.m_iManifoldIndex);
        // The last pair moves into index i, which is looked at again.
        m_Pairs.RemovePair(rPair.m_usLowerId, rPair.m_usHigherId, rPair.m_iKey);
    }
}

void OvContactPairCache::RefreshManifolds()
{
    uint32_t i = 0;
    while (i < m_Pairs.GetCount())
    {
        const OvOverlappingPair& rPair = m_Pairs.GetPair(i);
        if (rPair.m_iManifoldIndex == -1)
        {
            ++i;
            continue;
        }
        OvContactManifold& rManifold = m_pPool[rPair.m_iManifoldIndex];
        rManifold.RefreshContactPoints();
        // A manifold that was taken but given no point is freed as well, so a pointer from
        // GetManifold should not be kept across a refresh.
        if (rManifold.m_uiPointCount)
        {
            ++i;
            continue;
        }
        PushFree(rPair.m_iManifoldIndex);
        m_Pairs.RemovePair(rPair.m_usLowerId, rPair.m_usHigherId, rPair.m_iKey);
    }
}
