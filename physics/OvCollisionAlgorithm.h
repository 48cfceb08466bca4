#pragma once
// OvCollisionAlgorithm: the narrow-phase operation for one row and column of the
// collision world's dispatch table (the kinds of the two objects' shapes). It
// finds the contacts of two objects and writes them into the pair's manifolds
// (OvCollisionWorld::GetManifold). OvCollisionResultCallback is told of each
// contact point a generator adds while it is set on a manifold.
//
// The part key and the result callback are set only while a mesh walk drives the
// algorithm for one triangle (OvCollTriangleCallBack) and are put back before the
// walk goes on; outside such a call both are null.
//
// Ownership: the world owns the three it makes; tests may put their own into the
// table (not owned by the world). Thread: main thread, under the world lock.
// Algorithms are shared by all pairs and carry per-call state, so they are not
// re-entrant across threads; nesting on one thread restores every field.
// Errors: none.
#include <cstdint>

class OvCollisionWorld;
class OvCollisionObject;
class OvCollisionResultCallback;
struct OvContactManifold;
struct OvContactPoint;

class OvCollisionAlgorithm
{
public:
    virtual ~OvCollisionAlgorithm() = default;
    virtual void ProcessCollision(OvCollisionObject* pFirst, OvCollisionObject* pSecond,
                                  OvCollisionWorld* pWorld) = 0;

    // The 32-bit manifold key of a part key. Pointers are 64-bit here and the
    // pair caches key by 32 bits: mesh triangle records are 48 bytes apart, so
    // the address in 16-byte units keeps every triangle of a mesh (of up to
    // 64 GB) apart; null stays 0, the key of a whole-object manifold.
    static int32_t ManifoldKey(const void* pPartKey)
    {
        return int32_t(uint32_t(reinterpret_cast<uintptr_t>(pPartKey) >> 4));
    }

    const void* m_pPartKey = nullptr;                        // the mesh triangle being processed, or null
    OvCollisionResultCallback* m_pResultCallback = nullptr;  // not owned; the driving triangle callback
};

class OvCollisionResultCallback
{
public:
    virtual ~OvCollisionResultCallback() = default;
    virtual void OnContactAdded(OvContactManifold* pManifold, OvContactPoint* pPoint) = 0;
};
