#pragma once
// OvDebugShapeSink: the debug shapes logic's views draw (two-colour lines,
// circles, triangles, quads, wire spheres, axes, push and pop of a transform).
// OvLogicDebugDraw forwards them to the debug-draw manager and is installed by
// default; tests install a recorder. Single-colour lines go through the line sink
// of core/OvDebugLineSink.h and world texts through render/OvEntityStandIns.h; the
// OvLogicDraw* helpers below route each call to its sink.
//
// Owner: the installer keeps the sink alive while it is installed and uninstalls
// it (SetDebugShapeSink(nullptr)) before destroying it. Thread: main thread only.
// Errors: none; without a sink nothing is drawn.
#include <cstdint>

class OvMatrix44;
class OvVector3;

class OvDebugShapeSink
{
public:
    virtual ~OvDebugShapeSink() = default;
    // Colours are 0xAARRGGBB words; points are valid only during the call.
    virtual void DrawLineTwoColour(uint32_t uiFrom, uint32_t uiTo, const OvVector3& from, const OvVector3& to) = 0;
    // A circle of the radius as a strip of the segments; axis 3 is the XY plane; the
    // flag adds the two diameters.
    virtual void DrawCircle(const OvVector3& centre, uint32_t uiColour, float fRadius, int32_t iSegments,
                            int bDiameters, int32_t iAxis) = 0;
    // Filled in the manager's own fixed colours, with an outline.
    virtual void DrawTriangle(const OvVector3& a, const OvVector3& b, const OvVector3& c) = 0;
    virtual void DrawQuad(const OvVector3& a, const OvVector3& b, const OvVector3& c, const OvVector3& d) = 0;
    virtual void DrawWireSphere(const OvVector3& centre, float fRadius, int32_t iSegments) = 0;
    // The three axes of the matrix at the size, in the manager's axis colours.
    virtual void DrawAxes(const OvMatrix44& matrix, float fSize) = 0;
    // The following primitives are drawn in the matrix's frame until the pop.
    virtual void PushTransform(const OvMatrix44& matrix) = 0;
    virtual void PopTransform() = 0;
};

// Installs the sink (nullptr uninstalls); returns the sink installed before.
OvDebugShapeSink* SetDebugShapeSink(OvDebugShapeSink* pSink);
OvDebugShapeSink* GetDebugShapeSink();

// One line in one colour, through the debug line sink.
void OvLogicDrawLine(uint32_t uiColour, const OvVector3& from, const OvVector3& to);
// A text at a world point (style, scale), through the debug overlay's world text.
void OvLogicDrawText3D(uint32_t uiColour, const OvVector3& point, int32_t iStyle, const char* pcText, float fScale);

// The debug overlay's flag that marks its last ray-cast hit as valid (the
// display flag of its probe record). The overlay points the slot at its field
// while it exists; without it a flag of this folder's own stands there.
uint32_t& OvOverlayRayHitValid();
// Null puts back the folder's own flag.
void OvSetOverlayRayHitFlag(uint32_t* puiFlag);
