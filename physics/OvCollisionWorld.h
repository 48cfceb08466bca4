#pragma once
// OvCollisionWorld: every collision object of the running scene, kept in a
// sweep-and-prune broad phase. Once per physics step Collide runs the narrow
// phase over the broad phase's overlapping pairs: each pair that may collide
// goes to the algorithm of a 7 x 7 table indexed by the two shapes' kinds, which
// writes contact points into the pair's manifolds; then all manifolds are
// refreshed.
//
// Ownership: the physics manager embeds one. The world owns its broad phase, its
// three algorithms and its contact pair cache; it never owns the objects, whose
// owners remove them (RemoveObject) before destroying them. Rays still attached
// when it is destroyed are left unattached (no world, handle -1).
// Thread: main thread. AddObject, RemoveObject and Collide hold the world lock;
// nested locks are taken in the order world lock, global collision-object lock,
// broad-phase lock.
// Ray queries (OvCollisionWorld_Ray.cpp): RayCast asks the broad phase afresh
// under the world lock and shares the world's query pair cache; the ray tests
// take the segment as a start point and a delta and report hits as fractions
// of the delta, OV_RAY_NO_HIT (1e6) for none.
// Errors: none reported; adding an object that is already in a world is refused
// with a message.
#include <cstdint>
#include <vector>

#include "core/OvSpinLock.h"
#include "physics/OvCollisionWorldSAPAddPairs.h"
#include "physics/OvOverlappingPairCache.h"

class OvCollShape;
class OvCollisionAlgorithm;
class OvCollisionObject;
class OvContactPairCache;
class OvSAPBroadPhase;
struct OvContactManifold;
struct OvRayResult;
class OvVector3;

// A caller's list of objects for RayTestObjects; null entries are skipped.
struct OvCollisionObjectList
{
    OvCollisionObject** m_ppObjects = nullptr;
    uint32_t m_uiCount = 0;
};

inline constexpr uint32_t OV_COLLISION_TABLE_SIZE = 7;

class OvCollisionWorld
{
public:
    OvCollisionWorld();
    virtual ~OvCollisionWorld();
    OvCollisionWorld(const OvCollisionWorld&) = delete;
    OvCollisionWorld& operator=(const OvCollisionWorld&) = delete;

    // Appends the object, makes this its world and attaches it to the broad phase
    // when it is enabled there.
    void AddObject(OvCollisionObject* pObject);
    // Takes the object out of the lists (last entry into its place), frees its
    // contacts, detaches it and clears its world; the contacts, handle and world
    // are cleared even when it was not in the list.
    void RemoveObject(OvCollisionObject* pObject);
    // The narrow-phase pass over the broad phase's pairs, the listeners, and the
    // manifold refresh.
    void Collide();
    // The table's algorithm for two shapes that may collide (each one's group
    // shares a bit with the other's mask), else null.
    OvCollisionAlgorithm* FindAlgorithm(const OvCollShape* pShapeA, const OvCollShape* pShapeB) const;
    // The manifold of (A, B, key), made when new; (B, A, key) gives the same one.
    OvContactManifold* GetManifold(OvCollisionObject* pA, OvCollisionObject* pB, int32_t iKey);
    OvSAPBroadPhase* GetBroadPhase() const { return m_pBroadPhase; }

    // The nearest hit among the objects whose boxes the segment's box touches and
    // whose shape's group word shares a bit with the object mask. The caller resets
    // the result first; a closer hit already in it is kept. Returns 1 when the
    // result was improved.
    virtual int RayCast(OvRayResult* pResult, const OvVector3* pStart, const OvVector3* pDelta, uint32_t uiObjectMask,
                        uint32_t uiSurfaceMask, int32_t iTwoSided);
    // One object: rejected without the exact test when the segment misses the
    // object's box, else RayTestShape on the caller's result with every surface.
    virtual int RayTestObject(OvRayResult* pResult, OvCollisionObject* pObject, const OvVector3* pStart,
                              const OvVector3* pDelta);
    // Each listed object as RayTestObject, one-sided, each into a fresh result; a
    // strictly nearer hit replaces the caller's with the list entry as the object.
    // Returns whether the result holds a hit.
    virtual int RayTestObjects(OvRayResult* pResult, const OvCollisionObjectList* pList, const OvVector3* pStart,
                               const OvVector3* pDelta);
    // The exact test against the object's shape (convex kinds at its world matrix,
    // meshes in its frame with the surface mask and the result's two-sided word,
    // groups child by child); a strictly nearer hit replaces the result. Without a
    // shape the result is untouched. Returns whether the result holds a hit.
    int RayTestShape(OvRayResult* pResult, OvCollisionObject* pObject, const OvVector3* pStart,
                     const OvVector3* pDelta, uint32_t uiSurfaceMask);

    OvCollisionAlgorithm* GetAlgorithm(uint32_t uiRow, uint32_t uiColumn) const;
    // Puts an algorithm (not owned) into a cell; out-of-range cells are ignored.
    void SetAlgorithm(uint32_t uiRow, uint32_t uiColumn, OvCollisionAlgorithm* pAlgorithm);
    OvCollisionAlgorithm* GetConvexConvexAlgorithm() const { return m_pConvexConvex; }
    OvCollisionAlgorithm* GetConvexConcaveAlgorithm() const { return m_pConvexConcave; }
    OvCollisionAlgorithm* GetGroupAlgorithm() const { return m_pGroup; }
    OvContactPairCache* GetContactPairCache() const { return m_pContactPairs; }
    OvOverlappingPairCache& GetQueryPairCache() { return m_QueryPairs; }
    const std::vector<OvCollisionObject*>& GetObjects() const { return m_Objects; }
    const std::vector<OvCollisionObject*>& GetListeners() const { return m_Listeners; }
    bool IsLocked() const { return m_Lock.IsLocked(); }

private:
    OvSAPBroadPhase* m_pBroadPhase = nullptr;
    std::vector<OvCollisionObject*> m_Objects;
    std::vector<OvCollisionObject*> m_Listeners;
    OvCollisionAlgorithm* m_apTable[OV_COLLISION_TABLE_SIZE][OV_COLLISION_TABLE_SIZE] = {};
    OvCollisionAlgorithm* m_pConvexConvex = nullptr;
    OvCollisionAlgorithm* m_pConvexConcave = nullptr;
    OvCollisionAlgorithm* m_pGroup = nullptr;
    OvOverlappingPairCache m_QueryPairs;
    OvContactPairCache* m_pContactPairs = nullptr;
    OvCollisionWorldSAPAddPairs m_PairFilter;
    OvSpinLock m_Lock;
};
