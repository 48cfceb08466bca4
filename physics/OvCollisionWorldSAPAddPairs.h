#pragma once
// OvCollisionWorldSAPAddPairs: the collision world's pair filter for its broad
// phase. Object pairs are filed into the broad phase's pair cache unless both
// objects are static or either is not a collision object; a pair with one ray
// goes into that ray's own pair cache instead, and two rays never pair.
//
// Ownership: embedded in its collision world. Thread: runs under the broad
// phase's lock. Errors: none.
#include "physics/OvSAPBroadPhase.h"

class OvCollisionWorldSAPAddPairs : public OvCollisionSAPPairAddInterface
{
public:
    void AddPair(uint32_t uiIdA, uint32_t uiIdB, OvSAPObject* pOwnerA, OvSAPObject* pOwnerB) override;
    void RemovePair(uint32_t uiIdA, uint32_t uiIdB, OvSAPObject* pOwnerA, OvSAPObject* pOwnerB) override;

protected:
    // The ray's own pair cache (every member of type bit 2 is an OvCollisionRay).
    virtual OvOverlappingPairCache* GetRayPairCache(OvSAPObject* pRay);
};
