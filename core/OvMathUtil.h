// Small 2-D geometry helpers of the maths code, used by the UI layout and menu code.
// Free functions on plain floats. Thread: any. Errors: none.
#pragma once

// 1 when the segment (x1, y1)-(x2, y2) crosses the segment (x3, y3)-(x4, y4), else 0.
// The segments cross when each one's end points lie strictly on opposite sides of the
// other's line, or when all four points lie on one line (overlapping or not). An end
// point lying exactly on the other line while the other end does not gives 0.
int SegmentsIntersect2D(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
