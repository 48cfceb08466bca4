#pragma once
// OvActorDebugDrawSink: what the actor states' debug drawing needs of the
// debug manager beyond single-colour lines (core/OvDebugLineSink.h) and screen
// text (OvDrawDebugScreenText): lines shaded from one colour to another and
// crosses. Colour words are 0xAARRGGBB.
// OvActorDebugDraw forwards it to the debug-draw manager and is installed by
// default; OvSetActorDebugDraw replaces it (nullptr: nothing is drawn).
//
// Ownership: the installer keeps the implementation alive while installed and
// uninstalls it before destroying it. Thread: main thread. Errors: none.
#include <cstdint>

class OvVector3;

class OvActorDebugDrawSink
{
public:
    virtual ~OvActorDebugDrawSink() = default;
    virtual void DrawLineTwoColour(uint32_t uiFromColour, uint32_t uiToColour, const OvVector3& from,
                                   const OvVector3& to) = 0;
    // Three axis-parallel lines of half length fHalf through the point.
    virtual void DrawCross(uint32_t uiColour, const OvVector3& point, float fHalf) = 0;
    // A screen line in the window's 2D units (y down); nothing by default.
    virtual void DrawLine2D(uint32_t uiColour, float fX0, float fY0, float fX1, float fY1) {}
    // A screen rectangle at (x, y) in pixels, filled and outlined; nothing by default.
    virtual void DrawRect(float fX, float fY, float fWidth, float fHeight, uint32_t uiFill, uint32_t uiOutline) {}
};

// Installs the implementation (nullptr uninstalls); returns the one installed before.
OvActorDebugDrawSink* OvSetActorDebugDraw(OvActorDebugDrawSink* pDraw);
OvActorDebugDrawSink* OvGetActorDebugDraw();

// One single-colour line through the debug-line sink; nothing without a sink.
void OvActorDrawLine(uint32_t uiColour, const OvVector3& from, const OvVector3& to);
