#pragma once
// OvCollisionAlgorithm: the narrow-phase operation for one row and column of the
// collision world's dispatch table (the kinds of the two objects' shapes). It
// finds the contacts of two objects and writes them into the pair's manifolds
// (OvCollisionWorld::GetManifold). OvCollisionResultCallback is told of each
// contact point a generator adds while it is set on a manifold.
//
// Ownership: the world owns the three it makes; tests may put their own into the
// table (not owned by the world). Thread: main thread, under the world lock.
// Errors: none.
class OvCollisionWorld;
class OvCollisionObject;
struct OvContactManifold;
struct OvContactPoint;

class OvCollisionAlgorithm
{
public:
    virtual ~OvCollisionAlgorithm() = default;
    virtual void ProcessCollision(OvCollisionObject* pFirst, OvCollisionObject* pSecond,
                                  OvCollisionWorld* pWorld) = 0;
};

class OvCollisionResultCallback
{
public:
    virtual ~OvCollisionResultCallback() = default;
    virtual void OnContactAdded(OvContactManifold* pManifold, OvContactPoint* pPoint) = 0;
};
