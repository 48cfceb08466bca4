/*
 * Decides whether two plane segments cross by comparing the signs of cross products, first for the
 * ends of the second segment against the first one's line, then the other way round.
 */
#include "core/OvMathUtil.h"

namespace
{
float Cross(float ux, float uy, float vx, float vy)
{
    return ux * vy - uy * vx;
}

// Strictly opposite signs, or both exactly on the line.
bool Straddles(float a, float b)
{
    return (a > 0.0f && b < 0.0f) || (a < 0.0f && b > 0.0f) || (a == 0.0f && b == 0.0f);
}
} // namespace

int SegmentsIntersect2D(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float s3 = Cross(dx, dy, x3 - x1, y3 - y1);
    // Measuring from (x2, y2) here gives the same value as from (x1, y1), because the two points
    // differ by (dx, dy) itself.
    const float s4 = Cross(dx, dy, x4 - x2, y4 - y2);
    if (!Straddles(s3, s4))
        return 0;

    const float kx = x3 - x4;
    const float ky = y3 - y4;
    const float t1 = Cross(kx, ky, x1 - x4, y1 - y4);
    const float t2 = Cross(kx, ky, x2 - x4, y2 - y4);
    return Straddles(t1, t2) ? 1 : 0;
}
