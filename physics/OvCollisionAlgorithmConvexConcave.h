#pragma once
// OvCollisionAlgorithmConvexConcave: the narrow phase of a convex shape against a
// triangle mesh. It walks the mesh triangles whose tree boxes overlap the convex
// shape's bounds and collides the convex shape with each through the table's
// algorithm for (triangle, convex kind). Each triangle stands in as the mesh
// object's shape (a temporary OvCollShapeTriangle set as its override) and gets
// its own manifold (part key = the triangle); every contact made against it
// pushes along the triangle's world face normal.
//
// OvCollTriangleCallBack is the walk's callback for one call: it drives the inner
// algorithm per triangle and, as the manifold's result callback, stamps the
// triangle and its face normal on each contact added.
//
// Ownership: the collision world makes and owns one algorithm; the callback and
// the triangle shapes live on the stack of a call. Thread: main thread, under the
// world lock. Every field it sets (overrides, owners, part keys, callbacks) is
// put back before it returns, so a nested call (a mesh child of a group) is safe.
// Errors: none; triangles without an algorithm or whose masks fail are skipped.
#include "physics/OvCollisionAlgorithm.h"
#include "physics/OvTriangleCallBack.h"

struct OvCollMeshTriangle;

class OvCollTriangleCallBack : public OvTriangleCallBack, public OvCollisionResultCallback
{
public:
    OvCollTriangleCallBack(OvCollisionWorld* pWorld, OvCollisionObject* pConvexObject, OvCollisionObject* pMeshObject)
        : m_pWorld(pWorld), m_pConvexObject(pConvexObject), m_pMeshObject(pMeshObject)
    {
    }

    void ProcessTriangle(OvCollMeshTriangle* pTriangle) override;
    void OnContactAdded(OvContactManifold* pManifold, OvContactPoint* pPoint) override;

    const OvCollMeshTriangle* m_pCurrentTriangle = nullptr;  // null between triangles
    OvCollisionWorld* m_pWorld;
    OvCollisionObject* m_pConvexObject;
    OvCollisionObject* m_pMeshObject;
};

class OvCollisionAlgorithmConvexConcave : public OvCollisionAlgorithm
{
public:
    void ProcessCollision(OvCollisionObject* pFirst, OvCollisionObject* pSecond, OvCollisionWorld* pWorld) override;
};
