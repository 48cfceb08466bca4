/*
 * Computes the corners of an axis-aligned box, grows a box and draws one as debug lines. Growing
 * reads vMin and vMax but writes the result to vMin2 and vMax2 as well, and the corner and drawing
 * code reads only that second pair. Code that changes vMin or vMax alone therefore leaves corners
 * and drawing on the old bounds.
 */
#include "core/OvBoundingBox.h"

#include <algorithm>

#include "core/OvDebugLineSink.h"
#include "core/OvMathConstants.h"

// Corners 2k and 2k + 1 differ only in y, low then high, and the four pairs walk round the box in
// x and z.
void GetBoxCorners(const OvBoundingBox& box, OvVector3 (&corners)[8])
{
    const OvVector3& lo = box.vMin2;
    const OvVector3& hi = box.vMax2;
    corners[0] = OvVector3(lo.x, lo.y, lo.z);
    corners[1] = OvVector3(lo.x, hi.y, lo.z);
    corners[2] = OvVector3(lo.x, lo.y, hi.z);
    corners[3] = OvVector3(lo.x, hi.y, hi.z);
    corners[4] = OvVector3(hi.x, lo.y, hi.z);
    corners[5] = OvVector3(hi.x, hi.y, hi.z);
    corners[6] = OvVector3(hi.x, lo.y, lo.z);
    corners[7] = OvVector3(hi.x, hi.y, lo.z);
}

OvBoundingBox& GrowBoxByCentreExtent(OvBoundingBox& box, const OvVector3& centre, const OvVector3& halfExtent)
{
    // Taking both ends into the minimum and maximum lets a negative half extent work: x from 0 to
    // 1 grown by centre 3, extent -1 gives p = 2, q = 4 and the range 0 to 4.
    const OvVector3 p = centre + halfExtent;
    const OvVector3 q = centre - halfExtent;
    const OvVector3 lo(std::min({box.vMin.x, p.x, q.x}), std::min({box.vMin.y, p.y, q.y}),
                       std::min({box.vMin.z, p.z, q.z}));
    const OvVector3 hi(std::max({box.vMax.x, p.x, q.x}), std::max({box.vMax.y, p.y, q.y}),
                       std::max({box.vMax.z, p.z, q.z}));
    box.vMin = box.vMin2 = lo;
    box.vMax = box.vMax2 = hi;
    return box;
}

void DrawDebugBox(const OvBoundingBox& box, uint32_t colour, float scale, const void*)
{
    OvDebugLineSink* pSink = GetDebugLineSink();
    if (!pSink)
        return;

    const OvVector3 centre = (box.vMin2 + box.vMax2) * VectorHalf;
    // Scales about the centre: 0 to 4 at scale 1.5 becomes -1 to 5.
    const OvVector3 lo = centre + (box.vMin2 - centre) * scale;
    const OvVector3 hi = centre + (box.vMax2 - centre) * scale;

    // Two points per line, twelve edges.
    const OvVector3 points[24] = {
        // The four edges along Y.
        {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z},
        {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z},
        {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z},
        {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z},
        // The loop round the face y = lo.
        {lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z},
        {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
        {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z},
        {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z},
        // The same loop round the face y = hi.
        {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z},
        {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z},
        {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z},
        {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
    };
    pSink->DrawLineList(colour, points, 24);
}

void DrawDebugCentreExtentBox(const OvVector3& centre, const OvVector3& halfExtent, uint32_t colour, float scale,
                              const void* ignored)
{
    // The new box's initial bounds take part in the growth, so they must not reach outside the
    // requested box.
    OvBoundingBox box;
    GrowBoxByCentreExtent(box, centre, halfExtent);
    DrawDebugBox(box, colour, scale, ignored);
}
