#pragma once
// STAND-IN: OvRayResult, the answer of a ray cast, until the ray-cast classes
// (OvCollisionRay and the world's ray tests) land; they own the real definition and
// this header goes then. Fields in the order the ray casts keep them.
// Ownership: the caller's value. Thread: main thread. Errors: none.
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
};
