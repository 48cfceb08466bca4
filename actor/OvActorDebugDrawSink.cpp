/*
 * Keeps the replaceable drawing slot, while single-colour lines take a separate route through the
 * debug-line sink, so swapping or clearing the slot does not affect them.
 */
#include "actor/OvActorDebugDrawSink.h"

#include "actor/OvActorDebugDraw.h"

#include "core/OvDebugLineSink.h"
#include "core/OvVector3.h"

namespace
{
OvActorDebugDrawSink* g_pActorDebugDraw = &OvActorDebugDraw::Shared();   // the debug-draw manager
}

OvActorDebugDrawSink* OvSetActorDebugDraw(OvActorDebugDrawSink* pDraw)
{
    OvActorDebugDrawSink* pPrevious = g_pActorDebugDraw;
    g_pActorDebugDraw = pDraw;
    return pPrevious;
}

OvActorDebugDrawSink* OvGetActorDebugDraw()
{
    return g_pActorDebugDraw;
}

void OvActorDrawLine(uint32_t uiColour, const OvVector3& from, const OvVector3& to)
{
    if (OvDebugLineSink* pSink = GetDebugLineSink())
    {
        // The sink takes an array and a point count, so one segment is two points.
        const OvVector3 points[2] = {from, to};
        pSink->DrawLineList(uiColour, points, 2);
    }
}
