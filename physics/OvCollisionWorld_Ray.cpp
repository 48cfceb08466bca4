// The ray queries of the collision world (declared in OvCollisionWorld.h).
#include <algorithm>

#include "physics/OvCollisionObject.h"
#include "core/OvMatrix44.h"
#include "physics/OvCollShapeConcave.h"
#include "physics/OvCollShapeConvex.h"
#include "physics/OvCollShapeGroup.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvCollisionRay.h"
#include "physics/OvCollisionWorld.h"
#include "physics/OvConvexRayCast.h"
#include "physics/OvRayResult.h"
#include "physics/OvSAPBroadPhase.h"
#include "physics/OvTriangleRayCallBack.h"

namespace
{
float Axis(const OvVector3& v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

// The quick test of RayTestObject: false when the segment surely misses the
// object's box (both end points beyond one face, or the clipped entry after the
// exit). Without a shape nothing can be hit.
bool SegmentMayHitBox(const OvCollisionObject* pObject, const OvVector3& start, const OvVector3& delta)
{
    const OvCollShape* pShape = pObject->GetShape();
    if (!pShape)
        return false;
    const OvCollisionBounds* pBounds = pShape->GetBounds();
    // Centre and half extents let the segment be moved into the box's frame, where the two faces
    // of axis i lie at -h and +h.
    const OvVector3 c = (pBounds->vMin2 + pBounds->vMax2) * 0.5f;
    const OvVector3 h = (pBounds->vMax2 - pBounds->vMin2) * 0.5f;
    const OvVector3 p0 = start - c;
    const OvVector3 p1 = start + delta - c;
    // Sets two bits per axis: bit 2i below the low face, bit 2i + 1 above the high one. A point
    // below in x and above in z gives 1 | 32 = 33. A bit shared by both end points means the whole
    // segment lies beyond that face.
    auto Outside = [&h](const OvVector3& p) {
        uint32_t uiBits = 0;
        for (int i = 0; i < 3; ++i)
        {
            if (Axis(p, i) < -Axis(h, i))
                uiBits |= 1u << (2 * i);
            if (Axis(p, i) > Axis(h, i))
                uiBits |= 2u << (2 * i);
        }
        return uiBits;
    };
    const uint32_t uiBits0 = Outside(p0);
    const uint32_t uiBits1 = Outside(p1);
    if (uiBits0 & uiBits1)
        return false;
    // The defaults cover end points inside the box: a start inside keeps entry 0, an end inside
    // keeps exit 1. With h = 1 and x running from -3 to 3, entry becomes 2/6 and exit 4/6.
    float fEntry = 0.0f;
    float fExit = 1.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float a = Axis(p0, i);
        const float b = Axis(p1, i);
        for (int iSide = 0; iSide < 2; ++iSide)
        {
            const uint32_t uiBit = (1u << iSide) << (2 * i);
            const float fFace = iSide == 0 ? -Axis(h, i) : Axis(h, i);
            // Each branch runs only when the end points lie on opposite sides of
            // the face, so b - a is not 0.
            if (uiBits0 & uiBit)
                fEntry = std::max(fEntry, (fFace - a) / (b - a));
            else if (uiBits1 & uiBit)
                fExit = std::min(fExit, (fFace - a) / (b - a));
        }
    }
    // Catches segments passing a corner. With h = 1, from (-3, 0) to (0, 3) in x and y, x enters
    // at 2/3 but y has left at 1/3, so the box is missed.
    return fEntry <= fExit;
}
}  // namespace

int OvCollisionWorld::RayTestShape(OvRayResult* pResult, OvCollisionObject* pObject, const OvVector3* pStart,
                                   const OvVector3* pDelta, uint32_t uiSurfaceMask)
{
    if (!pResult || !pObject || !pStart || !pDelta)
        return 0;
    OvCollShape* pShape = pObject->GetShape();
    if (!pShape)
        return 0;
    const OvVector3 start(pStart->x, pStart->y, pStart->z);
    const OvVector3 delta(pDelta->x, pDelta->y, pDelta->z);
    const uint32_t uiKind = pShape->GetKind();
    // Relies on the convex kinds being numbered 0 to 3 with the cylinder last; a new convex kind
    // numbered above it would not reach this branch.
    if (uiKind <= OV_COLL_SHAPE_CYLINDER)
    {
        OvRayResult fresh;
        fresh.Reset(pResult->m_iTwoSided);
        CastRayAgainstConvex(fresh, *static_cast<const OvCollShapeConvex*>(pShape), start, delta,
                             pObject->GetWorldMatrix());
        if (fresh.HasHit() && fresh.m_fFraction < pResult->m_fFraction)
        {
            // A convex hit has no mesh triangle. The null also tells a coherent ray that there is
            // nothing to retry.
            fresh.m_pHitTriangle = nullptr;
            fresh.m_pHitObject = pObject;
            pResult->TakeHit(fresh);
        }
    }
    else if (uiKind == OV_COLL_SHAPE_MESH)
    {
        OvCollisionBounds box;
        OvRaySegmentBounds(start, delta, box);
        OvRayResult fresh;
        fresh.Reset(pResult->m_iTwoSided);
        // The first argument is the reverse of the two-sided word: true, for 0, asks for one-sided
        // triangles. Hits go into fresh, so the caller's result changes only if the mesh gives a
        // nearer one.
        OvRayCastTriangleCallBack callback(pResult->m_iTwoSided == 0, start, delta, &fresh, pObject);
        static_cast<const OvCollShapeConcave*>(pShape)->ProcessTriangles(box, &callback, uiSurfaceMask);
        if (fresh.HasHit() && fresh.m_fFraction < pResult->m_fFraction)
        {
            fresh.m_pHitObject = pObject;
            pResult->TakeHit(fresh);
        }
    }
    else if (uiKind == OV_COLL_SHAPE_GROUP)
    {
        const auto* pGroup = static_cast<const OvCollShapeGroup*>(pShape);
        // The object takes on each child in turn as its shape, with the child's matrix as its own,
        // so the test changes the object until the end of this branch. The matrix has to be a
        // copy, since SetTransform overwrites the original.
        const OvMatrix44 saved = pObject->GetWorldMatrix();
        OvCollShape* pSavedOverride = pObject->GetShapeOverride();
        for (uint32_t i = 0; i < pGroup->GetChildCount(); ++i)
        {
            const OvCollShapeGroup::Entry& rEntry = pGroup->GetEntry(i);
            OvCollShape* pChild = rEntry.pShape;
            if (!pChild)
                continue;
            OvCollisionObject* pSavedOwner = pChild->GetOwner();
            pChild->SetOwner(pObject);
            pObject->SetShapeOverride(pChild);
            // Each child is placed from the saved group matrix, not from the object's current one:
            // without rotation, a group at x 10 with children at 1 and 2 puts them at 11 and 12,
            // not 11 and 13. False keeps the broad-phase box and the collision matrix on the whole
            // group.
            pObject->SetTransform(rEntry.mLocal * saved, false);
            OvRayResult fresh;
            fresh.Reset(pResult->m_iTwoSided);
            // The recursion reads the child through the override, so a group inside a group works
            // too: the inner call saves this level's matrix and override and puts them back before
            // returning.
            RayTestShape(&fresh, pObject, &start, &delta, uiSurfaceMask);
            if (fresh.HasHit() && fresh.m_fFraction < pResult->m_fFraction)
            {
                fresh.m_pHitObject = pObject;
                pResult->TakeHit(fresh);
            }
            pObject->SetShapeOverride(pSavedOverride);
            pChild->SetOwner(pSavedOwner);
        }
        // The override is already restored, so this call recomputes the bounds and centre of the
        // group itself; done earlier, it would update the last child instead.
        pObject->SetTransform(saved, false);
    }
    return pResult->HasHit() ? 1 : 0;
}

int OvCollisionWorld::RayCast(OvRayResult* pResult, const OvVector3* pStart, const OvVector3* pDelta,
                              uint32_t uiObjectMask, uint32_t uiSurfaceMask, int32_t iTwoSided)
{
    if (!pResult || !pStart || !pDelta)
        return 0;
    OvSpinLockGuard guard(m_Lock);
    OvCollisionBounds box;
    OvRaySegmentBounds(*pStart, *pDelta, box);
    // The loop below tests everything in this shared cache, so the pairs of the previous query
    // must go first.
    m_QueryPairs.Reset();
    m_pBroadPhase->QueryBox(m_QueryPairs, &box);
    int iImproved = 0;
    for (uint32_t i = 0; i < m_QueryPairs.GetCount(); ++i)
    {
        // The queried member stands in the second slot of a query pair, unlike in a ray's own
        // cache, where either slot may hold the object.
        OvSAPObject* pMember = m_QueryPairs.GetPair(i).m_pSecond;
        if (!pMember || !pMember->IsCollisionObject())
            continue;
        auto* pObject = static_cast<OvCollisionObject*>(pMember);
        const OvCollShape* pShape = pObject->GetShape();
        if (!pShape || (pShape->GetCollisionGroup() & uiObjectMask) == 0)
            continue;
        OvRayResult fresh;
        fresh.Reset(iTwoSided);
        RayTestShape(&fresh, pObject, pStart, pDelta, uiSurfaceMask);
        // The return value follows improvement, not the presence of a hit: a result that came in
        // at 0.3 and meets a hit at 0.5 stays as it is and gives 0.
        if (fresh.m_fFraction < pResult->m_fFraction)
        {
            pResult->TakeHit(fresh);
            iImproved = 1;
        }
    }
    return iImproved;
}

int OvCollisionWorld::RayTestObject(OvRayResult* pResult, OvCollisionObject* pObject, const OvVector3* pStart,
                                    const OvVector3* pDelta)
{
    if (!pResult || !pObject || !pStart || !pDelta)
        return 0;
    if (!SegmentMayHitBox(pObject, *pStart, *pDelta))
        return 0;
    // The caller's own result is passed on, so its two-sided word governs the test and a nearer
    // hit already in it survives.
    return RayTestShape(pResult, pObject, pStart, pDelta, 0xFFFFFFFFu);
}

int OvCollisionWorld::RayTestObjects(OvRayResult* pResult, const OvCollisionObjectList* pList, const OvVector3* pStart,
                                     const OvVector3* pDelta)
{
    if (!pResult || !pStart || !pDelta)
        return 0;
    if (pList && pList->m_ppObjects)
    {
        for (uint32_t i = 0; i < pList->m_uiCount; ++i)
        {
            OvCollisionObject* pObject = pList->m_ppObjects[i];
            if (!pObject || !SegmentMayHitBox(pObject, *pStart, *pDelta))
                continue;
            OvRayResult fresh;
            // A fresh result for each object keeps one test from affecting the next, and the 0
            // overrides whatever two-sided word the caller's result carries.
            fresh.Reset(0);
            RayTestShape(&fresh, pObject, pStart, pDelta, 0xFFFFFFFFu);
            if (fresh.m_fFraction < pResult->m_fFraction)
            {
                fresh.m_pHitObject = pObject;
                pResult->TakeHit(fresh);
            }
        }
    }
    // A null or empty list also ends here, where the answer depends only on the hit the caller
    // brought in.
    return pResult->HasHit() ? 1 : 0;
}
