// OvPlaneSet: up to 22 planes (a, b, c, d) and the count in use. A point (x, y, z) is
// on the inner side of a plane when a*x + b*y + c*z + d >= 0. Cameras keep their view
// volume in this form. A plain value with no virtual table; copied by value.
// Owner: whoever holds it. Thread: any.
// Errors: none are reported; a count above 22 is read as 22.
#pragma once

#include <cstddef>
#include <cstdint>

class OvBoundingBox;

class OvPlaneSet
{
public:
    static constexpr uint32_t kMaxPlanes = 22;

    float m_afPlanes[kMaxPlanes][4] = {};   // a, b, c, d of each plane
    uint32_t m_uiCount = 0;                 // planes in use, at most kMaxPlanes

    // Appends a plane; returns false (and keeps the set) when it is full.
    bool AddPlane(float a, float b, float c, float d);
};

static_assert(sizeof(OvPlaneSet) == 22 * 16 + 4);
static_assert(offsetof(OvPlaneSet, m_uiCount) == 22 * 16);

// Classifies the box's second pair against the planes, in order:
// 0 when the box lies wholly outside some plane (the test stops at that plane),
// 3 when it is not outside any plane and lies wholly inside at least one, else 2.
// An empty set gives 2. Callers treat 0 as not visible and any other answer as visible.
int ClassifyBoxAgainstPlanes(const OvBoundingBox& box, const OvPlaneSet& planes);
