/*
 * Decides where an overlap reported by the broad phase is filed. AddPair sends a ray's pair to
 * that ray's cache and an object pair to the base class; RemovePair clears both places without
 * repeating those tests.
 */
#include "physics/OvCollisionWorldSAPAddPairs.h"

#include "physics/OvCollisionObject.h"
#include "physics/OvCollisionRay.h"

OvOverlappingPairCache* OvCollisionWorldSAPAddPairs::GetRayPairCache(OvSAPObject* pRay)
{
    return pRay && pRay->IsRay() ? &static_cast<OvCollisionRay*>(pRay)->GetPairCache() : nullptr;
}

void OvCollisionWorldSAPAddPairs::AddPair(uint32_t uiIdA, uint32_t uiIdB, OvSAPObject* pOwnerA, OvSAPObject* pOwnerB)
{
    if (!pOwnerA || !pOwnerB)
        return;
    if (pOwnerA->IsRay())
    {
        if (pOwnerB->IsRay())
            return;
        if (OvOverlappingPairCache* pCache = GetRayPairCache(pOwnerA))
            pCache->AddPair(uiIdA, uiIdB, pOwnerA, pOwnerB, 0);
        return;
    }
    if (pOwnerB->IsRay())
    {
        if (OvOverlappingPairCache* pCache = GetRayPairCache(pOwnerB))
            pCache->AddPair(uiIdA, uiIdB, pOwnerA, pOwnerB, 0);
        return;
    }
    if (!pOwnerA->IsCollisionObject() || !pOwnerB->IsCollisionObject())
        return;
    // Reached only when both owners are known to be collision objects, which the casts depend on.
    if (static_cast<OvCollisionObject*>(pOwnerA)->IsStatic() &&
        static_cast<OvCollisionObject*>(pOwnerB)->IsStatic())
        return;
    OvCollisionSAPPairAddInterface::AddPair(uiIdA, uiIdB, pOwnerA, pOwnerB);
}

void OvCollisionWorldSAPAddPairs::RemovePair(uint32_t uiIdA, uint32_t uiIdB, OvSAPObject* pOwnerA,
                                             OvSAPObject* pOwnerB)
{
    // Runs for ray pairs too, although those were never filed in the base class's cache, so the
    // base removal has to accept a pair it does not hold.
    OvCollisionSAPPairAddInterface::RemovePair(uiIdA, uiIdB, pOwnerA, pOwnerB);
    for (OvSAPObject* pOwner : {pOwnerA, pOwnerB})
    {
        if (pOwner && pOwner->IsRay())
            if (OvOverlappingPairCache* pCache = GetRayPairCache(pOwner))
                pCache->RemovePair(uiIdA, uiIdB, 0);
    }
}
