/*
 * Holds a swappable pointer to the drawing object, and draws plain lines through the debug-line
 * sink without consulting that pointer.
 */
#include "actor/OvActorDebugDrawStandIn.h"

#include "actor/OvActorDebugDraw.h"

#include "core/OvDebugLineSink.h"
#include "core/OvVector3.h"

namespace
{
// Filled in during static initialisation; Shared() builds its object on demand, so the address is
// valid whichever source file initialises first.
OvActorDebugDrawStandIn* g_pActorDebugDraw = &OvActorDebugDraw::Shared();   // the debug-draw manager
}

OvActorDebugDrawStandIn* OvSetActorDebugDraw(OvActorDebugDrawStandIn* pDraw)
{
    OvActorDebugDrawStandIn* pPrevious = g_pActorDebugDraw;
    g_pActorDebugDraw = pDraw;
    return pPrevious;
}

OvActorDebugDrawStandIn* OvGetActorDebugDraw()
{
    return g_pActorDebugDraw;
}

void OvActorDrawLine(uint32_t uiColour, const OvVector3& from, const OvVector3& to)
{
    if (OvDebugLineSink* pSink = GetDebugLineSink())
    {
        const OvVector3 points[2] = {from, to};
        pSink->DrawLineList(uiColour, points, 2);
    }
}
