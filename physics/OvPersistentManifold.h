#pragma once
// Persistent contacts: OvContactPoint, OvContactManifold (up to four points of one
// object pair and key) and OvContactPairCache (the world's pool of manifolds,
// found through a pair cache keyed by the two objects' object ids and the key).
// A new contact close to a stored point updates it and keeps its solver state;
// a full manifold keeps the deepest point and the largest area. Each collide pass
// ends with a refresh that drops drifted or separated points and frees empty
// manifolds.
//
// Ownership: the collision world owns its OvContactPairCache, which owns every
// manifold. The objects a manifold names are not owned.
// Lifetime: a manifold pointer is valid until the next GetManifold (the pool may
// move when it grows); a freed slot is reused, most recently freed first, and
// keeps its old point data.
// Thread: main thread, under the world lock. Errors: none; a full manifold whose
// candidate areas are all zero discards the new contact (null).
#include <cstdint>

#include "core/OvRGBA.h"
#include "core/OvVector3.h"
#include "physics/OvOverlappingPairCache.h"

class OvCollisionObject;
class OvCollisionResultCallback;
class OvCollisionWorld;
class OvMatrix44;
struct OvCollMeshTriangle;

// Point flags.
inline constexpr uint32_t OV_CONTACT_DROP = 0x20u;         // bit 5: the next refresh drops the point
inline constexpr uint32_t OV_CONTACT_ADDED_BITS = 0x1C0u;   // bits 6-8, set when added
inline constexpr uint32_t OV_CONTACT_KEPT_BITS = 0xFFFFF800u;  // bits 11-31 survive an add
// How near a new contact must come to a stored point to update it, and how far a
// point may separate or drift before a refresh drops it (metres).
inline constexpr float OV_CONTACT_THRESHOLD = 0.02f;

struct OvContactPoint
{
    OvVector3 m_vNormal;        // w: (world B - world A) . normal
    OvVector3 m_vRA;            // world point on A minus A's collision-matrix translation
    OvVector3 m_vRB;
    OvVector3 m_vLocalA;        // in A's collision-matrix frame
    OvVector3 m_vLocalB;        // in B's collision-matrix frame
    OvVector3 m_vWorldA;
    OvVector3 m_vWorldB;
    float m_fDistance = 0.0f;   // (world B - world A) . solver normal; positive when interpenetrating
    const OvCollMeshTriangle* m_pTriangle = nullptr;
    uint32_t m_uiReserved = 0;
    float m_fAge = 0.0f;        // seconds seen by the solver
    OvRGBA m_DebugColour;
    uint32_t m_uiFlags = 0;
    OvVector3 m_vSolverNormal;
    float m_fNormalInvMass = 0.0f;
    float m_fNormalImpulse = 0.0f;
    OvVector3 m_vFriction1Dir;
    float m_fFriction1InvMass = 0.0f;
    float m_fFriction1Impulse = 0.0f;
    OvVector3 m_vFriction2Dir;
    float m_fFriction2InvMass = 0.0f;
    float m_fFriction2Impulse = 0.0f;
    float m_fPositionVelocity = 0.0f;
    float m_fRestitutionVelocity = 0.0f;
    float m_fRestitution = 0.0f;     // products of the two shapes' coefficients
    float m_fSecondFriction = 0.0f;
    float m_fFriction = 0.0f;

    // World points from the local points, then the distances and rA, rB.
    void UpdateWorldPoints(const OvMatrix44& matrixA, const OvMatrix44& matrixB);
};

struct OvContactManifold
{
    OvCollisionResultCallback* m_pResultCallback = nullptr;  // not owned; set only while a generator adds
    alignas(16) OvContactPoint m_aPoints[4];
    uint32_t m_uiPointCount = 0;
    OvCollisionObject* m_pFirst = nullptr;
    OvCollisionObject* m_pSecond = nullptr;
    OvCollisionWorld* m_pWorld = nullptr;

    // Adds or updates a point. pCallSecond is the second object as the caller
    // sees the pair; when it is the manifold's first object the points swap and
    // the normal turns. Answers the point, or null when a full manifold has no
    // slot for it.
    OvContactPoint* AddContactPoint(const OvCollisionObject* pCallSecond, const OvVector3& normal,
                                    const OvVector3& pointOnCallFirst, const OvVector3& pointOnCallSecond, float fDepth);
    // Drops points that separated, drifted, were marked, or whose objects left the
    // broad phase, are both static or both inactive.
    void RefreshContactPoints();
    // The slot a new point at local A with fDepth replaces in a full manifold, or -1.
    int FindReplacedPoint(const OvVector3& newLocalA, float fDepth) const;
};

class OvContactPairCache
{
public:
    OvContactPairCache() = default;
    ~OvContactPairCache();
    OvContactPairCache(const OvContactPairCache&) = delete;
    OvContactPairCache& operator=(const OvContactPairCache&) = delete;

    // Free stack, pool and pair cache to at least n; the pool's grow step becomes n.
    void Reserve(uint32_t uiCount);
    // The manifold of (A, B, key), taken from the free stack or the pool when new;
    // null when A and B have the same object id.
    OvContactManifold* GetManifold(OvCollisionObject* pA, OvCollisionObject* pB, OvCollisionWorld* pWorld,
                                   int32_t iKey);
    // Frees every manifold of the object, whatever its key.
    void RemoveObject(const OvCollisionObject* pObject);
    // Refreshes every manifold and frees the empty ones.
    void RefreshManifolds();

    OvOverlappingPairCache& GetPairCache() { return m_Pairs; }
    OvContactManifold* GetManifoldAt(int32_t iIndex) { return m_pPool + iIndex; }
    uint32_t GetPoolCount() const { return m_uiPoolCount; }
    uint32_t GetPoolCapacity() const { return m_uiPoolCapacity; }
    uint16_t GetPoolGrowStep() const { return m_usPoolGrowStep; }
    uint32_t GetFreeCount() const { return m_uiFreeCount; }

private:
    void PushFree(int32_t iIndex);
    void GrowPool(uint32_t uiCapacity);

    OvOverlappingPairCache m_Pairs;
    uint32_t m_uiPoolCount = 0;
    uint32_t m_uiPoolCapacity = 0;
    uint16_t m_usPoolGrowStep = 1;
    uint16_t m_usPoolFlags = 0;  // bit 1: storage not owned
    OvContactManifold* m_pPool = nullptr;
    int32_t* m_piFree = nullptr;
    uint32_t m_uiFreeCount = 0;
    uint32_t m_uiFreeCapacity = 0;
};
