#pragma once
// OvLogicDebugDraw: logic's shape sink (OvDebugShapeSink) on the debug-draw
// manager. Two-colour lines, triangles, quads and wire spheres go to the manager's
// own shapes; circles to its circle, with the two diameters in the circle's plane
// that logic's views draw; axes as three lines in the manager's axis colours;
// push and pop to its transform. It is the sink installed by default; without a
// debug-draw manager nothing is drawn.
//
// Ownership: one static object. Thread: main thread. Errors: none.
#include "logic/OvDebugShapeSink.h"

class OvLogicDebugDraw : public OvDebugShapeSink
{
public:
    static OvLogicDebugDraw& Shared();

    void DrawLineTwoColour(uint32_t uiFrom, uint32_t uiTo, const OvVector3& from, const OvVector3& to) override;
    void DrawCircle(const OvVector3& centre, uint32_t uiColour, float fRadius, int32_t iSegments, int bDiameters,
                    int32_t iAxis) override;
    void DrawTriangle(const OvVector3& a, const OvVector3& b, const OvVector3& c) override;
    void DrawQuad(const OvVector3& a, const OvVector3& b, const OvVector3& c, const OvVector3& d) override;
    void DrawWireSphere(const OvVector3& centre, float fRadius, int32_t iSegments) override;
    void DrawAxes(const OvMatrix44& matrix, float fSize) override;
    void PushTransform(const OvMatrix44& matrix) override;
    void PopTransform() override;
};
