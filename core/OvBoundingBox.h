// OvBoundingBox: an axis-aligned box made of two min/max pairs. Every producer writes
// the same box into both pairs. GrowBoxByCentreExtent reads the first pair;
// ClassifyBoxAgainstPlanes, GetBoxCorners and DrawDebugBox read the second.
// A default-constructed box is the empty box from which growing starts: both minimum
// corners at (1000000, 1000000, 1000000), both maximum corners at -1000000.
// A plain value with no virtual table; copied by value.
// Owner: whoever holds it. Thread: any; DrawDebugBox only on the main thread.
// Errors: none are reported.
#pragma once

#include <cstdint>

#include "core/OvVector3.h"

class OvBoundingBox
{
public:
    OvVector3 vMin{1000000.0f, 1000000.0f, 1000000.0f};
    OvVector3 vMax{-1000000.0f, -1000000.0f, -1000000.0f};
    OvVector3 vMin2{1000000.0f, 1000000.0f, 1000000.0f};
    OvVector3 vMax2{-1000000.0f, -1000000.0f, -1000000.0f};

    // The empty box.
    constexpr OvBoundingBox() = default;
    // The box from its corners, written into both pairs.
    constexpr OvBoundingBox(const OvVector3& vLo, const OvVector3& vHi) : vMin(vLo), vMax(vHi), vMin2(vLo), vMax2(vHi) {}

    constexpr void SetEmpty() { *this = OvBoundingBox(); }
};

static_assert(sizeof(OvBoundingBox) == 64);

// The eight corners of the second pair, in this order: (min x, min y, min z),
// (min x, max y, min z), (min x, min y, max z), (min x, max y, max z),
// (max x, min y, max z), (max x, max y, max z), (max x, min y, min z), (max x, max y, min z).
void GetBoxCorners(const OvBoundingBox& box, OvVector3 (&corners)[8]);

// Grows the first pair to take in centre + halfExtent and centre - halfExtent, and
// writes the result into both pairs. Returns box.
OvBoundingBox& GrowBoxByCentreExtent(OvBoundingBox& box, const OvVector3& centre, const OvVector3& halfExtent);

// Draws the twelve edges of the second pair, scaled about its centre by scale (1 draws
// the box itself), in the colour word 0xAARRGGBB, through the installed debug-line sink.
// Nothing is drawn while no sink is installed. The last argument is ignored.
void DrawDebugBox(const OvBoundingBox& box, uint32_t colour, float scale, const void* ignored = nullptr);
// The box given as centre and half extent, drawn as DrawDebugBox does.
void DrawDebugCentreExtentBox(const OvVector3& centre, const OvVector3& halfExtent, uint32_t colour, float scale,
                              const void* ignored = nullptr);
