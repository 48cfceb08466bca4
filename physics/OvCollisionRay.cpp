/*
 * Casts a ray through the physics manager's world or, when attached, against the objects filed in
 * the ray's own pair cache. Cast lets TryCoherentHit retry the stored triangle, then resets the
 * result and takes one of the two paths; the attached path has to move the handle's box before it
 * reads the pairs. AttachToWorld changes handle and world pointer together under the shared lock,
 * and the destructor detaches through it. The result and hit flag left by one cast are what the
 * next coherent retry starts from.
 */
#include "physics/OvCollisionRay.h"

#include <new>

#include "physics/OvCollisionObject.h"
#include "core/OvSpinLock.h"
#include "physics/OvCollMeshTriangle.h"
#include "physics/OvCollObject_Mesh.h"
#include "physics/OvCollShape.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvCollisionWorld.h"
#include "physics/OvPhysicsManager.h"
#include "physics/OvSAPBroadPhase.h"
#include "physics/OvTriangleRayCallBack.h"

void OvRaySegmentBounds(const OvVector3& start, const OvVector3& delta, OvCollisionBounds& rOut)
{
    // Growing an empty box by both end points sorts minimum and maximum whichever way delta
    // points: start x 5 with delta x -3 gives 2 to 5.
    rOut.SetEmpty();
    rOut.GrowFirst(start);
    rOut.GrowFirst(start + delta);
    rOut.vMin.w = rOut.vMax.w = 0.0f;
    rOut.CopyFirstToSecond();
}

OvSpinLock& OvCollisionRay::GetAttachLock()
{
    static OvSpinLock s_Lock;
    return s_Lock;
}

void OvSAPObject::AttachToWorld(OvCollisionRay* pRay, OvCollisionWorld* pWorld, int iAttach)
{
    if (!pRay)
        return;
    OvSpinLockGuard guard(OvCollisionRay::GetAttachLock());
    // A handle belongs to the broad phase of the world it was made in: leaving
    // that world (for another, or for none) takes it out there, or the broad
    // phase would keep a handle, and pair reports, for a ray that no longer
    // answers to it.
    if (pRay->m_iHandle != -1 && pRay->m_pWorld && pRay->m_pWorld != pWorld)
    {
        pRay->m_pWorld->GetBroadPhase()->RemoveHandle(pRay->m_iHandle);
        pRay->m_iHandle = -1;
    }
    pRay->m_pWorld = pWorld;
    if (!pWorld)
        return;
    OvSAPBroadPhase* pBroadPhase = pWorld->GetBroadPhase();
    // Attaching again to the same world keeps the handle. With iAttach 0 the handle is given back
    // but the world pointer stays, so IsAttached turns false through the handle alone.
    if (iAttach)
    {
        // The handle is made without a box; Cast supplies the segment's box before it reads any
        // pair.
        if (pRay->m_iHandle == -1)
            pRay->m_iHandle = pBroadPhase->AddHandle(nullptr, pRay);
    }
    else if (pRay->m_iHandle != -1)
    {
        pBroadPhase->RemoveHandle(pRay->m_iHandle);
        pRay->m_iHandle = -1;
    }
}

OvCollisionRay::OvCollisionRay() : OvSAPObject(OV_SAP_TYPE_RAY)
{
    m_PairCache.Reserve(OV_RAY_PAIR_RESERVE);
}

OvCollisionRay::~OvCollisionRay()
{
    // Detaching comes before the free: while the handle exists, the pair filter can still reach
    // m_PairCache through this ray.
    AttachToWorld(this, m_pWorld, 0);
    m_PairCache.Free();
}

OvCollisionRay* OvCollisionRay::Construct(void* pStorage)
{
    return pStorage ? new (pStorage) OvCollisionRay : nullptr;
}

OvCollisionRay* OvCollisionRay::Create()
{
    return new OvCollisionRay;
}

bool OvCollisionRay::PassesObjectTests(OvCollisionObject* pObject, uint32_t uiObjectMask,
                                       const OvCollisionObject* pSkipped) const
{
    if (!pObject || pObject == pSkipped)
        return false;
    const OvCollShape* pShape = pObject->GetShape();
    if (!pShape || (pShape->GetCollisionGroup() & uiObjectMask) == 0)
        return false;
    // The filter is asked last, so it is not called with a null, skipped or shapeless object, nor
    // with one outside the mask.
    return !m_pfnFilter || m_pfnFilter(pObject, m_uiFilterUserWord) != 0;
}

bool OvCollisionRay::TryCoherentHit(const OvVector3& start, const OvVector3& delta, uint32_t uiObjectMask,
                                    const OvCollisionObject* pSkipped, int32_t iTwoSided, uint32_t uiSurfaceMask)
{
    OvCollMeshTriangle* pTriangle = m_Result.m_pHitTriangle;
    // A retry needs a triangle as well as a hit: convex hits carry a null triangle and go on to
    // the full cast.
    if (!m_iCoherence || !m_iHit || !pTriangle)
        return false;
    // A triangle without a material (or without its mesh) passes every mask.
    const uint32_t uiFlags =
        pTriangle->m_pOwner ? pTriangle->m_pOwner->GetSurfaceFlags(pTriangle->m_uiOwnIndex) : 0xFFFFFFFFu;
    if ((uiFlags & uiSurfaceMask) == 0)
        return false;
    OvCollisionObject* pObject = m_Result.m_pHitObject;
    if (!PassesObjectTests(pObject, uiObjectMask, pSkipped))
        return false;
    // Tested into a scratch result, so a miss leaves m_Result as it was. On a hit only point,
    // normal and fraction are replaced, since object and triangle are the same as before.
    OvRayResult fresh;
    fresh.Reset(iTwoSided);
    OvRayCastTriangleCallBack callback(iTwoSided == 0, start, delta, &fresh, pObject);
    callback.ProcessTriangle(pTriangle);
    if (!fresh.HasHit())
        return false;
    m_Result.m_vHitPoint = fresh.m_vHitPoint;
    m_Result.m_vHitNormal = fresh.m_vHitNormal;
    m_Result.m_vHitNormal.w = 0.0f;
    m_Result.m_fFraction = fresh.m_fFraction;
    return true;
}

int OvCollisionRay::Cast(const OvVector3* pStart, const OvVector3* pDelta, uint32_t uiObjectMask,
                         OvCollisionObject* pSkipped, int32_t iTwoSided, uint32_t uiSurfaceMask)
{
    if (!pStart || !pDelta)
        return 0;
    const OvVector3 start(pStart->x, pStart->y, pStart->z);
    const OvVector3 delta(pDelta->x, pDelta->y, pDelta->z);
    if (TryCoherentHit(start, delta, uiObjectMask, pSkipped, iTwoSided, uiSurfaceMask))
    {
        m_iHit = 1;
        return 1;
    }
    // The reset must follow the coherent try, which reads the previous cast's triangle and object
    // from m_Result.
    m_Result.Reset(iTwoSided);

    if (!IsAttached())
    {
        OvPhysicsManager* pPhysics = OvPhysicsManager::GetCurrent();
        OvCollisionWorld* pWorld = pPhysics ? &pPhysics->GetWorld() : nullptr;
        m_iHit = pWorld ? pWorld->RayCast(&m_Result, &start, &delta, uiObjectMask, uiSurfaceMask, iTwoSided) : 0;
        return m_iHit;
    }

    OvCollisionBounds box;
    OvRaySegmentBounds(start, delta, box);
    // Moving the box first lets the broad phase bring m_PairCache in line with this segment; read
    // earlier, the cache would still describe the last cast.
    m_pWorld->GetBroadPhase()->UpdateHandle(&box, m_iHandle);
    int iHit = 0;
    for (uint32_t i = 0; i < m_PairCache.GetCount(); ++i)
    {
        const OvOverlappingPair& rPair = m_PairCache.GetPair(i);
        OvSAPObject* pOther = nullptr;
        // The ray may stand on either side, because the pair filter files the two owners in the
        // order it receives them.
        if (rPair.m_pFirst == this)
            pOther = rPair.m_pSecond;
        else if (rPair.m_pSecond == this)
            pOther = rPair.m_pFirst;
        if (!pOther || !pOther->IsCollisionObject())
            continue;
        auto* pObject = static_cast<OvCollisionObject*>(pOther);
        if (!PassesObjectTests(pObject, uiObjectMask, pSkipped))
            continue;
        OvRayResult fresh;
        fresh.Reset(iTwoSided);
        m_pWorld->RayTestShape(&fresh, pObject, &start, &delta, uiSurfaceMask);
        // Strictly nearer wins, so on a tie the earlier pair stays. Fractions 0.4, 0.7 and 0.25 in
        // turn take the first and the third; a miss holds OV_RAY_NO_HIT and cannot beat the reset
        // result.
        if (fresh.m_fFraction < m_Result.m_fFraction)
        {
            m_Result.TakeHit(fresh);
            iHit = 1;
        }
    }
    m_iHit = iHit;
    return iHit;
}
