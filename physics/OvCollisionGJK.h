#pragma once
// OvCollisionGJK: the overlap search of the penetration query. GJK runs on the
// Minkowski difference A - B of two convex shapes placed by world matrices and
// decides whether it contains the origin; a 64-bucket cache of the directions
// already tried (entries in the collision arena) ends the search on a repeat.
// ExpandSimplex then seeds the polytope that OvCollisionEPA grows.
//
// Ownership: lives on the caller's stack for one query; the shapes are not owned,
// the matrices are copies. The constructor pushes an arena mark; the caller pops it
// (ComputePenetrationDepth does, in every case).
// Thread: under the collision world's lock only (the arena is shared).
// Errors: none reported. A search that runs out of rounds sets m_bFailed; an arena
// that cannot hold another record sets m_bArenaExhausted and ends the search.
#include <cstdint>

#include "core/OvMatrix44.h"
#include "core/OvVector3.h"

class OvCollShapeConvex;
class OvCollisionArena;

// One support point: w, the point of A - B in world space; r, the direction that produced it.
struct alignas(16) OvSupportVertex
{
    OvVector3 w;
    OvVector3 r;
};
static_assert(sizeof(OvSupportVertex) == 32);

// One entry of the direction cache, in the arena.
struct alignas(16) OvDirectionEntry
{
    OvVector3 direction;
    OvDirectionEntry* next;
};
static_assert(sizeof(OvDirectionEntry) == 32);

// Float to unsigned 32 bits, saturating: negative values and NaN give 0, values of
// 2^32 and above give 2^32 - 1, the rest are truncated.
uint32_t OvSaturateToU32(float f);
// The direction cache bucket (0..63) of a direction.
uint32_t OvDirectionBucket(const OvVector3& d);
// unit(v): v / |v| when |v| > 1.1920929e-7, else the zero vector.
OvVector3 OvGJKUnit(const OvVector3& v);
// sqrt(|v|^2) when |v|^2 >= 2^-46, else 0.
float OvGJKSafeLength(const OvVector3& v);

class OvCollisionGJK
{
public:
    static constexpr uint32_t BUCKET_COUNT = 64;
    static constexpr uint32_t MAX_ROUNDS = 128;

    OvCollisionGJK(OvCollisionArena* pArena, const OvCollShapeConvex* pShapeA, const OvMatrix44& matrixA,
                   const OvCollShapeConvex* pShapeB, const OvMatrix44& matrixB);

    // out.r = d; out.w = A's support along d minus B's support along -d (world space).
    void Support(const OvVector3& d, OvSupportVertex& rOut) const;
    // Tries the current ray: false when it was tried before (order - 1) or the arena is
    // full; otherwise adds simplex[order + 1] and answers whether it passes the origin.
    bool AddSupport();
    // The search from d0: true when the difference contains the origin.
    bool FindOrigin(const OvVector3& d0);
    bool ReduceLine(const OvVector3& q, const OvVector3& s1);
    bool ReduceTriangle(const OvVector3& q, const OvVector3& s1, const OvVector3& s2, const OvVector3& c);
    bool ReduceTetrahedron(const OvVector3& q, const OvVector3& s1, const OvVector3& s2, const OvVector3& s3);
    // Grows a segment into a double pyramid and a triangle into one along both normals.
    bool ExpandSimplex();

    // Empties the direction cache.
    void ClearDirections();

    OvCollisionArena* m_pArena;
    void* m_pMark;
    OvDirectionEntry* m_apBuckets[BUCKET_COUNT];
    OvMatrix44 m_MatrixA;
    OvMatrix44 m_MatrixB;
    const OvCollShapeConvex* m_pShapeA;
    const OvCollShapeConvex* m_pShapeB;
    OvSupportVertex m_aSimplex[5];
    OvVector3 m_vRay;                 // the current search direction
    int32_t m_iOrder = -1;            // index of the last simplex vertex
    uint32_t m_uiIterations = 0;
    float m_fMargin = 0.0f;
    bool m_bFailed = false;           // ran out of rounds
    bool m_bArenaExhausted = false;   // an allocation did not fit
};
