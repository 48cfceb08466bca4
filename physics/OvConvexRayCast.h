#pragma once
// CastRayAgainstConvex: the segment test of the ray casts against one convex shape
// (box, triangle, sphere, cylinder), by conservative advancement with the simplex
// solver. The hit may lie beyond the segment's end (fraction above 1) and a start
// inside the shape is a hit at fraction 0; callers compare fractions.
// Ownership: nothing kept. Thread: any (no shared state). Errors: none; a miss
// leaves the result untouched.
#include "core/OvVector3.h"

class OvCollShapeConvex;
class OvMatrix44;
struct OvRayResult;

inline constexpr int OV_CONVEX_CAST_MAX_ITERATIONS = 32;

// start and delta in world space; matrix places the shape. Writes fraction, hit
// normal (unit, or zero), hit point and a null triangle when it hits.
void CastRayAgainstConvex(OvRayResult& rResult, const OvCollShapeConvex& shape, const OvVector3& start,
                          const OvVector3& delta, const OvMatrix44& matrix);
