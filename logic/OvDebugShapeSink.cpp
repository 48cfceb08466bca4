/*
 * Holds two replaceable pointers, the shape sink and the overlay's ray-hit flag, and forwards
 * single lines and world texts. The shape sink is null after an uninstall, so a caller has to test
 * it before drawing. A line is dropped when no line sink is installed.
 */
#include "logic/OvDebugShapeSink.h"

#include "core/OvDebugLineSink.h"
#include "logic/OvLogicDebugDraw.h"
#include "core/OvVector3.h"
#include "render/OvEntityStandIns.h"

namespace
{
// The debug-draw manager's shapes, until something else is installed.
OvDebugShapeSink* g_pShapeSink = &OvLogicDebugDraw::Shared();
}  // namespace

OvDebugShapeSink* SetDebugShapeSink(OvDebugShapeSink* pSink)
{
    OvDebugShapeSink* pOld = g_pShapeSink;
    g_pShapeSink = pSink;
    return pOld;
}

OvDebugShapeSink* GetDebugShapeSink()
{
    return g_pShapeSink;
}

void OvLogicDrawLine(uint32_t uiColour, const OvVector3& from, const OvVector3& to)
{
    if (OvDebugLineSink* pSink = GetDebugLineSink())
    {
        const OvVector3 aPoints[2] = {from, to};
        pSink->DrawLineList(uiColour, aPoints, 2);
    }
}

void OvLogicDrawText3D(uint32_t uiColour, const OvVector3& point, int32_t iStyle, const char* pcText, float fScale)
{
    if (pcText && *pcText)
        OvDrawDebugWorldText(uiColour, point, iStyle, pcText, fScale);
}

namespace
{
uint32_t g_uiOwnRayHitFlag = 0;
uint32_t* g_puiRayHitFlag = &g_uiOwnRayHitFlag;
}  // namespace

uint32_t& OvOverlayRayHitValid()
{
    return *g_puiRayHitFlag;
}

void OvSetOverlayRayHitFlag(uint32_t* puiFlag)
{
    // Null selects the own flag, so the pointer is never null and OvOverlayRayHitValid can
    // dereference it unchecked.
    g_puiRayHitFlag = puiFlag ? puiFlag : &g_uiOwnRayHitFlag;
}
