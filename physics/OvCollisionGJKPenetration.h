#pragma once
// ComputePenetrationDepth and OvCollisionPenetrationResult: whether two convex
// shapes placed by world matrices overlap, and if so by how much (GJK, then EPA).
// Separated shapes give no result at all (no distance, no closest points).
//
// Ownership: the result belongs to the caller; the shapes are only read, the
// matrices copied. Every transient record comes from the process-wide collision
// arena (taken at the first call) and is released before the call returns.
// Thread: under the collision world's lock only; a query must not start inside
// another (a debug build asserts).
// Errors: none reported; the status tells what happened (see below).
#include <cstdint>

#include "core/OvVector3.h"

class OvCollShapeConvex;
class OvCollisionArena;
class OvMatrix44;

// Values of OvCollisionPenetrationResult::m_iStatus.
enum OvPenetrationStatus : int32_t
{
    OV_PENETRATION_NONE = 0,        // apart, touching, or no depth found
    OV_PENETRATION_FOUND = 1,
    OV_PENETRATION_GJK_FAILED = 2,  // the search did not decide in 128 rounds
    OV_PENETRATION_EPA_FAILED = 3,  // the expansion failed or the arena was exhausted
};

struct OvCollisionPenetrationResult
{
    int32_t m_iStatus;
    OvVector3 m_vWitnessA;      // on the surface of A, world space
    OvVector3 m_vWitnessB;      // on the surface of B; A - B = -normal * depth
    OvVector3 m_vNormal;        // of the EPA face that gave the depth
    float m_fDepth;             // metres, > 0 when found
    uint32_t m_uiEPAIterations; // its iterations + 1, 0 when EPA did not run
    uint32_t m_uiGJKIterations; // its iterations + 1
};

// True exactly when the status is OV_PENETRATION_FOUND.
bool ComputePenetrationDepth(const OvCollShapeConvex* pShapeA, const OvMatrix44& matrixA,
                             const OvCollShapeConvex* pShapeB, const OvMatrix44& matrixB,
                             OvCollisionPenetrationResult& rResult);
// The same on a given arena (tests); the arena must already have its block.
bool ComputePenetrationDepth(OvCollisionArena* pArena, const OvCollShapeConvex* pShapeA,
                             const OvMatrix44& matrixA, const OvCollShapeConvex* pShapeB,
                             const OvMatrix44& matrixB, OvCollisionPenetrationResult& rResult);
