#pragma once
// OvActorDebugDraw: the actor folder's debug-drawing interfaces on the debug-draw
// manager: the actor states' two-colour lines and crosses
// (OvActorDebugDrawSink), the sensor views' fans of wedges
// (OvActorSectorDrawSink, a solid arc about the frame's up axis centred on its
// forward axis) and the nav-mesh holes' circles (OvNavDebugDrawSink). Each
// interface's slot holds it by default; without a debug-draw manager nothing is
// drawn.
//
// Ownership: one static object. Thread: main thread. Errors: none.
#include "actor/OvActorAIManager.h"
#include "actor/OvActorDebugDrawSink.h"
#include "actor/OvNavNeighbours.h"

class OvActorDebugDraw : public OvActorDebugDrawSink, public OvActorSectorDrawSink, public OvNavDebugDrawSink
{
public:
    static OvActorDebugDraw& Shared();

    void DrawLineTwoColour(uint32_t uiFromColour, uint32_t uiToColour, const OvVector3& from,
                           const OvVector3& to) override;
    void DrawCross(uint32_t uiColour, const OvVector3& point, float fHalf) override;
    void DrawLine2D(uint32_t uiColour, float fX0, float fY0, float fX1, float fY1) override;
    void DrawRect(float fX, float fY, float fWidth, float fHeight, uint32_t uiFill, uint32_t uiOutline) override;
    // The wedges span fAngleDegrees about row 1 of the frame, centred on row 2,
    // fHeight thick; segment i takes puiColours[i].
    void DrawSector(const OvMatrix44& frame, const uint32_t* puiColours, float fHeight, float fRadius,
                    float fAngleDegrees, uint32_t uiSegments) override;
    void DrawCircle(const OvVector3& centre, float fRadius, uint32_t uiColour, uint32_t uiSegments,
                    uint32_t uiAxis) override;
};
