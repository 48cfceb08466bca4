#pragma once
// OvCollisionAlgorithmConvexConvex: the narrow phase of two convex shapes (box,
// triangle, sphere, cylinder). One GJK + EPA penetration query per call; a depth
// above 1e-6 makes one contact point whose normal runs from the witness on A to
// the witness on B. The contact goes into the manifold of (A, B, part key),
// through an OvCollisionResultCCGenerator that lives on the stack of the call.
//
// Ownership: the collision world makes and owns one, shared by all pairs. The
// embedded pair is scratch, overwritten by every call. Thread: main thread,
// under the world lock (the penetration query's arena is process-wide).
// Errors: none; a failed or shallow query, coincident witnesses or a shape that
// is not convex make no contact.
#include "core/OvMatrix44.h"
#include "core/OvVector3.h"
#include "physics/OvCollisionAlgorithm.h"

class OvCollShape;
class OvCollShapeConvex;
struct OvCollisionPenetrationResult;

// The two shapes and matrices of one query; plain scratch.
struct OvCollisionGJKPair
{
    const OvCollShape* m_pShapeA = nullptr;
    const OvCollShape* m_pShapeB = nullptr;
    OvMatrix44 m_MatrixA;  // copy of the first object's world matrix
    OvMatrix44 m_MatrixB;
};

// Told of each contact a convex query finds.
class OvCollisionGJKCallback
{
public:
    virtual ~OvCollisionGJKCallback() = default;
    virtual void AddContact(OvCollisionObject* pA, OvCollisionObject* pB, const OvVector3& normal,
                            const OvVector3& pointOnA, const OvVector3& pointOnB, float fDepth) = 0;
};

// Files a contact into the manifold of (A, B, part key), with the result
// callback installed on the manifold only while the point is added.
class OvCollisionResultCCGenerator : public OvCollisionGJKCallback
{
public:
    OvCollisionResultCCGenerator(OvCollisionWorld* pWorld, const void* pPartKey,
                                 OvCollisionResultCallback* pResultCallback)
        : m_pWorld(pWorld), m_pPartKey(pPartKey), m_pResultCallback(pResultCallback)
    {
    }
    void AddContact(OvCollisionObject* pA, OvCollisionObject* pB, const OvVector3& normal, const OvVector3& pointOnA,
                    const OvVector3& pointOnB, float fDepth) override;

    OvCollisionWorld* m_pWorld;
    const void* m_pPartKey;
    OvCollisionResultCallback* m_pResultCallback;
};

// Depths at or below this make no contact (metres).
inline constexpr float OV_CONVEX_CONTACT_MIN_DEPTH = 1e-6f;

class OvCollisionAlgorithmConvexConvex : public OvCollisionAlgorithm
{
public:
    void ProcessCollision(OvCollisionObject* pFirst, OvCollisionObject* pSecond, OvCollisionWorld* pWorld) override;

    const OvCollisionGJKPair& GetPair() const { return m_Pair; }

protected:
    // The penetration query; a seam for tests that feed a chosen result.
    virtual bool ComputePenetration(const OvCollShapeConvex* pShapeA, const OvMatrix44& matrixA,
                                    const OvCollShapeConvex* pShapeB, const OvMatrix44& matrixB,
                                    OvCollisionPenetrationResult& rResult);

private:
    OvCollisionGJKPair m_Pair;
};
