#pragma once
// OvCollisionRay: a reusable ray query (type word 4). Unattached, each cast asks
// the physics manager's collision world afresh (OvCollisionWorld::RayCast).
// Attached to a world (OvSAPObject::AttachToWorld) it holds a broad-phase handle
// whose box follows the segment of its last cast, so the broad phase keeps, in
// the ray's own pair cache, the objects that box overlaps, and a cast tests only
// those. With coherence set, a cast first retries the triangle the previous
// cast hit and stops there when it still hits.
//
// Ownership: owned by its maker (actors, sensors, enemy kinds); it owns its pair
// cache. Lifetime: destruction detaches it from its world. Thread: main thread;
// attach and detach run under one lock shared by all rays (GetAttachLock), taken
// before the broad phase's lock.
// Errors: none; a miss is a return of 0 with fraction OV_RAY_NO_HIT.
#include <cstdint>

#include "physics/OvSAPObject.h"
#include "physics/OvOverlappingPairCache.h"
#include "physics/OvRayResult.h"

class OvCollisionObject;
class OvCollisionWorld;
class OvSpinLock;
struct OvCollisionBounds;

// Answers 0 for an object a ray must not test.
using RayFilterCallback = int (*)(OvCollisionObject* pObject, uint32_t uiUserWord);

inline constexpr uint32_t OV_RAY_PAIR_RESERVE = 64;

class OvCollisionRay : public OvSAPObject
{
public:
    // Unattached, empty pair cache reserved for 64 pairs, no hit, no coherence, no filter.
    OvCollisionRay();
    // Detaches from its world, then frees the pair cache.
    ~OvCollisionRay() override;
    // Makes a ray in the given storage (which must suit an OvCollisionRay).
    static OvCollisionRay* Construct(void* pStorage);
    // A new ray on the heap, owned by the caller (delete it).
    static OvCollisionRay* Create();

    // The nearest hit along start .. start + delta among objects whose shape's group
    // word shares a bit with the object mask; returns 1 on a hit and fills the
    // result. An attached ray never tests the skipped object nor one the filter
    // refuses; an unattached cast goes to the physics world, which applies neither.
    // Mesh triangles count only when their surface flags share a bit with the
    // surface mask; two-sided 0 skips triangles facing away from the ray.
    int Cast(const OvVector3* pStart, const OvVector3* pDelta, uint32_t uiObjectMask, OvCollisionObject* pSkipped,
             int32_t iTwoSided, uint32_t uiSurfaceMask);

    bool IsAttached() const { return m_pWorld && m_iHandle != -1; }
    OvOverlappingPairCache& GetPairCache() { return m_PairCache; }
    const OvRayResult& GetResult() const { return m_Result; }

    // The lock every ray attaches and detaches under.
    static OvSpinLock& GetAttachLock();

    OvOverlappingPairCache m_PairCache;  // (ray, object) pairs filed by the world's pair filter
    int32_t m_iHandle = -1;              // broad-phase handle, -1 when not attached
    OvCollisionWorld* m_pWorld = nullptr;
    OvRayResult m_Result;                // the last cast's answer
    int32_t m_iHit = 0;                  // the last cast's return value
    int32_t m_iCoherence = 0;            // non-zero: retry the previous hit triangle first
    RayFilterCallback m_pfnFilter = nullptr;
    uint32_t m_uiFilterUserWord = 0;

private:
    bool PassesObjectTests(OvCollisionObject* pObject, uint32_t uiObjectMask, const OvCollisionObject* pSkipped) const;
    bool TryCoherentHit(const OvVector3& start, const OvVector3& delta, uint32_t uiObjectMask,
                        const OvCollisionObject* pSkipped, int32_t iTwoSided, uint32_t uiSurfaceMask);
};

// The segment's box: per axis the minimum starts at 1e6 and the maximum at -1e6,
// both widened by the start and the end point; written into both pairs.
void OvRaySegmentBounds(const OvVector3& start, const OvVector3& delta, OvCollisionBounds& rOut);
