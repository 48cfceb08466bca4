/*
 * Collides two convex shapes and adds at most one contact per call. ProcessCollision gathers
 * shapes and world matrices in m_Pair, gets the depth and a witness point on each shape, and
 * derives the normal from the witnesses. The generator then finds the manifold and stores the
 * point there. It carries the algorithm's part key and result callback, so in a mesh walk each
 * triangle has its own manifold.
 */
#include "physics/OvCollisionAlgorithmConvexConvex.h"

#include <cmath>

#include "physics/OvCollisionObject.h"
#include "physics/OvCollShapeConvex.h"
#include "physics/OvCollisionGJKPenetration.h"
#include "physics/OvCollisionWorld.h"
#include "physics/OvPersistentManifold.h"

namespace
{
const OvCollShapeConvex* AsConvex(const OvCollShape* pShape)
{
    // The downcast rests on the numbering of the kinds: mesh (4) and group (5) lie above cylinder
    // (3) and give null.
    if (!pShape || pShape->GetKind() > OV_COLL_SHAPE_CYLINDER)
        return nullptr;
    return static_cast<const OvCollShapeConvex*>(pShape);
}
}  // namespace

void OvCollisionResultCCGenerator::AddContact(OvCollisionObject* pA, OvCollisionObject* pB, const OvVector3& normal,
                                              const OvVector3& pointOnA, const OvVector3& pointOnB, float fDepth)
{
    if (!m_pWorld || !pA || !pB)
        return;
    // An object paired with itself has no manifold.
    OvContactManifold* pManifold = m_pWorld->GetManifold(pA, pB, OvCollisionAlgorithm::ManifoldKey(m_pPartKey));
    if (!pManifold)
        return;
    // The callback is set just for this one add. In a mesh walk it lives on the caller's stack, so
    // the manifold must not keep the pointer.
    pManifold->m_pResultCallback = m_pResultCallback;
    pManifold->AddContactPoint(pB, normal, pointOnA, pointOnB, fDepth);
    pManifold->m_pResultCallback = nullptr;
}

bool OvCollisionAlgorithmConvexConvex::ComputePenetration(const OvCollShapeConvex* pShapeA, const OvMatrix44& matrixA,
                                                          const OvCollShapeConvex* pShapeB, const OvMatrix44& matrixB,
                                                          OvCollisionPenetrationResult& rResult)
{
    return ComputePenetrationDepth(pShapeA, matrixA, pShapeB, matrixB, rResult);
}

void OvCollisionAlgorithmConvexConvex::ProcessCollision(OvCollisionObject* pFirst, OvCollisionObject* pSecond,
                                                        OvCollisionWorld* pWorld)
{
    if (!pFirst || !pSecond)
        return;
    // During a mesh walk this is the triangle standing in for the mesh object's shape.
    m_Pair.m_pShapeA = pFirst->GetShape();
    m_Pair.m_pShapeB = pSecond->GetShape();
    m_Pair.m_MatrixA = pFirst->GetWorldMatrix();
    m_Pair.m_MatrixB = pSecond->GetWorldMatrix();
    const OvCollShapeConvex* pShapeA = AsConvex(m_Pair.m_pShapeA);
    const OvCollShapeConvex* pShapeB = AsConvex(m_Pair.m_pShapeB);
    if (!pShapeA || !pShapeB)
        return;

    OvCollisionResultCCGenerator generator(pWorld, m_pPartKey, m_pResultCallback);
    OvCollisionPenetrationResult result{};
    if (!ComputePenetration(pShapeA, m_Pair.m_MatrixA, pShapeB, m_Pair.m_MatrixB, result))
        return;
    // Written as a negated test so that a NaN depth is rejected too; the length test below works
    // the same way.
    if (!(result.m_fDepth > OV_CONVEX_CONTACT_MIN_DEPTH))
        return;
    // The witnesses give the direction; the EPA face normal is not used.
    OvVector3 n = result.m_vWitnessB - result.m_vWitnessA;
    n.w = 0.0f;
    const float fLengthSq = n.Dot(n);
    if (!(fLengthSq > 0.0f))
        return;
    // The normal points from A's witness to B's: witnesses at x = 1 and x = 0.75 differ by -0.25,
    // which becomes (-1, 0, 0).
    const float fLength = std::sqrt(fLengthSq);
    if (fLength > 1.1920929e-7f)
        n = n * (1.0f / fLength);
    // A triangle or child shape standing in for an object's shape has that object
    // as its owner while it is in use.
    generator.AddContact(m_Pair.m_pShapeA->GetOwner(), m_Pair.m_pShapeB->GetOwner(), n, result.m_vWitnessA,
                         result.m_vWitnessB, result.m_fDepth);
}
