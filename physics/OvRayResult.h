#pragma once
// OvRayResult: the answer of a ray cast (OvCollisionRay::Cast, OvCollisionWorld::
// RayCast and the world's ray tests). The two-sided word is an input; the rest
// describes the nearest hit along the segment, as a fraction of its delta (0 at
// the start point, 1 at the end; a convex shape may be reported beyond the end).
// Ownership: the caller's value (or the ray's own). Thread: main thread.
// Errors: none; no hit is fraction OV_RAY_NO_HIT with null object and triangle.
#include <cstdint>

#include "core/OvVector3.h"

class OvCollisionObject;
struct OvCollMeshTriangle;

inline constexpr float OV_RAY_NO_HIT = 1000000.0f;

struct alignas(16) OvRayResult
{
    int32_t m_iTwoSided = 0;                     // input: non-zero hits both sides of mesh triangles
    OvVector3 m_vHitPoint;                       // world space, w 0
    OvVector3 m_vHitNormal;                      // world space, w 0
    OvCollisionObject* m_pHitObject = nullptr;   // null when nothing was hit
    float m_fFraction = OV_RAY_NO_HIT;           // of the delta; 1e6 means no hit
    OvCollMeshTriangle* m_pHitTriangle = nullptr;

    // No hit, two-sided as given.
    void Reset(int32_t iTwoSided)
    {
        m_pHitObject = nullptr;
        m_fFraction = OV_RAY_NO_HIT;
        m_pHitTriangle = nullptr;
        m_iTwoSided = iTwoSided;
    }
    bool HasHit() const { return m_fFraction != OV_RAY_NO_HIT; }
    // Takes the other's hit (point, normal, object, fraction, triangle).
    void TakeHit(const OvRayResult& o)
    {
        m_vHitPoint = o.m_vHitPoint;
        m_vHitNormal = o.m_vHitNormal;
        m_pHitObject = o.m_pHitObject;
        m_fFraction = o.m_fFraction;
        m_pHitTriangle = o.m_pHitTriangle;
    }
};
