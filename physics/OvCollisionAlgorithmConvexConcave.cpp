/*
 * Collides a convex object with a mesh object one triangle at a time. ProcessCollision settles
 * which object is the mesh and starts the tree walk. The walk calls ProcessTriangle, which puts
 * the triangle in place of the mesh object's shape and runs the table's algorithm for it, and that
 * algorithm's new contacts come back through OnContactAdded. Shared state is saved before the
 * inner call and restored after it.
 */
#include "physics/OvCollisionAlgorithmConvexConcave.h"

#include "physics/OvCollisionObject.h"
#include "core/OvMatrix44.h"
#include "physics/OvCollMeshTriangle.h"
#include "physics/OvCollShapeConcave.h"
#include "physics/OvCollShapeTriangle.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvCollisionWorld.h"
#include "physics/OvPersistentManifold.h"

void OvCollTriangleCallBack::ProcessTriangle(OvCollMeshTriangle* pTriangle)
{
    if (!pTriangle || !m_pWorld || !m_pMeshObject || !m_pConvexObject)
        return;
    const OvCollShape* pMeshShape = m_pMeshObject->GetShape();
    if (!pMeshShape)
        return;
    // Takes a bounds record from the cache for as long as it lives.
    OvCollShapeTriangle triangleShape(pTriangle);
    // The triangle is the first kind here, so the mesh object must also be the first argument of
    // the ProcessCollision call below.
    OvCollisionAlgorithm* pAlgorithm = m_pWorld->FindAlgorithm(&triangleShape, m_pConvexObject->GetShape());
    if (!pAlgorithm)
        return;

    m_pCurrentTriangle = pTriangle;
    triangleShape.SetSurfaceCoefficients(pMeshShape->GetRestitution(), pMeshShape->GetFriction(),
                                         pMeshShape->GetSecondFriction());
    // The convex algorithm adds contacts between the shapes' owners, so this makes them land on
    // the mesh object.
    triangleShape.SetOwner(m_pMeshObject);
    // In a nested call the old values may be non-null, so they are kept and put back, not cleared.
    OvCollShape* pSavedOverride = m_pMeshObject->GetShapeOverride();
    const void* pSavedKey = pAlgorithm->m_pPartKey;
    OvCollisionResultCallback* pSavedCallback = pAlgorithm->m_pResultCallback;
    m_pMeshObject->SetShapeOverride(&triangleShape);
    pAlgorithm->m_pResultCallback = this;
    pAlgorithm->m_pPartKey = pTriangle;

    pAlgorithm->ProcessCollision(m_pMeshObject, m_pConvexObject, m_pWorld);

    pAlgorithm->m_pPartKey = pSavedKey;
    pAlgorithm->m_pResultCallback = pSavedCallback;
    m_pMeshObject->SetShapeOverride(pSavedOverride);
    m_pCurrentTriangle = nullptr;
}

void OvCollTriangleCallBack::OnContactAdded(OvContactManifold* pManifold, OvContactPoint* pPoint)
{
    if (!pManifold || !pPoint || !m_pCurrentTriangle)
        return;
    pPoint->m_pTriangle = m_pCurrentTriangle;
    const OvVector3* pPlane = m_pCurrentTriangle->GetNormal();
    OvVector3 n = RotateVector(OvVector3(pPlane->x, pPlane->y, pPlane->z), m_pMeshObject->GetWorldMatrix());
    // The manifold may list the pair in either order, so the sign follows the convex object's
    // place in it.
    if (pManifold->m_pSecond == m_pConvexObject)
        n = -n;
    n.w = 0.0f;
    pPoint->m_vSolverNormal = n;
}

void OvCollisionAlgorithmConvexConcave::ProcessCollision(OvCollisionObject* pFirst, OvCollisionObject* pSecond,
                                                         OvCollisionWorld* pWorld)
{
    if (!pFirst || !pSecond || !pWorld)
        return;
    const OvCollShape* pFirstShape = pFirst->GetShape();
    OvCollisionObject* pMeshObject = pSecond;
    OvCollisionObject* pConvexObject = pFirst;
    // The second object is taken as the mesh unless the first one's shape is a mesh; the kind test
    // below rejects a pair with none.
    if (pFirstShape && pFirstShape->GetKind() == OV_COLL_SHAPE_MESH && pFirst != pSecond)
    {
        pMeshObject = pFirst;
        pConvexObject = pSecond;
    }
    const OvCollShape* pMeshShape = pMeshObject->GetShape();
    const OvCollShape* pConvexShape = pConvexObject->GetShape();
    // The same object in both roles, or an object already standing in for a
    // triangle, has no mesh to walk.
    if (!pMeshShape || !pConvexShape || pMeshShape->GetKind() != OV_COLL_SHAPE_MESH)
        return;

    // A copy: the temporary triangle shapes take records from the cache, which
    // may move the record array while the walk runs.
    const OvCollisionBounds query = *pConvexShape->GetBounds();
    OvCollTriangleCallBack callback(pWorld, pConvexObject, pMeshObject);
    // The kind test above makes this downcast valid. The full mask lets through triangles with at
    // least one surface flag set.
    static_cast<const OvCollShapeConcave*>(pMeshShape)->ProcessTriangles(query, &callback, 0xFFFFFFFFu);
}
