/*
 * Forwards each drawing call to the debug-draw manager, widening 3-D points to four components on
 * the way. The manager is looked up afresh on each call and not cached, so a call made while there
 * is none is dropped, and drawing resumes once one exists. The object has no fields of its own,
 * which lets one shared instance serve all three sink interfaces.
 */
#include "actor/OvActorDebugDraw.h"

#include "core/OvMatrix44.h"
#include "core/OvVector3.h"
#include "core/OvVector4.h"
#include "render/debug/OvDebugManager.h"

namespace
{
OvVector4 Point(const OvVector3& v)
{
    return OvVector4(v.x, v.y, v.z, 1.0f);
}
}  // namespace

OvActorDebugDraw& OvActorDebugDraw::Shared()
{
    // Built on the first call, so a static initialiser in another source file can take its address
    // whatever the initialisation order.
    static OvActorDebugDraw s_Draw;
    return s_Draw;
}

void OvActorDebugDraw::DrawLineTwoColour(uint32_t uiFromColour, uint32_t uiToColour, const OvVector3& from,
                                         const OvVector3& to)
{
    if (OvDebugManager* pDebug = OvDebugManager::Get())
        pDebug->DrawLineTwoColour(uiFromColour, uiToColour, Point(from), Point(to));
}

void OvActorDebugDraw::DrawCross(uint32_t uiColour, const OvVector3& point, float fHalf)
{
    if (OvDebugManager* pDebug = OvDebugManager::Get())
        pDebug->DrawCross(uiColour, Point(point), fHalf);
}

void OvActorDebugDraw::DrawLine2D(uint32_t uiColour, float fX0, float fY0, float fX1, float fY1)
{
    if (OvDebugManager* pDebug = OvDebugManager::Get())
        pDebug->DrawLine2D(uiColour, fX0, fY0, fX1, fY1);
}

void OvActorDebugDraw::DrawRect(float fX, float fY, float fWidth, float fHeight, uint32_t uiFill, uint32_t uiOutline)
{
    const float afPoint[2] = {fX, fY};
    if (OvDebugManager* pDebug = OvDebugManager::Get())
        pDebug->DrawRect(afPoint, fWidth, fHeight, uiFill, uiOutline);
}

void OvActorDebugDraw::DrawSector(const OvMatrix44& frame, const uint32_t* puiColours, float fHeight, float fRadius,
                                  float fAngleDegrees, uint32_t uiSegments)
{
    OvDebugManager* pDebug = OvDebugManager::Get();
    if (!pDebug || uiSegments == 0)
        return;
    // Axis 2: the arc turns about row 1 and starts from row 2; equal apex and rim
    // depths make it a flat wedge of the height's thickness.
    OvDefMaterialNode* pMaterial = pDebug->Get3DMaterial();
    // Half the angle goes to each side of the forward axis: 90 degrees runs from -45 to 45. A null
    // colour table is passed with a count of 0, otherwise the table must hold at least uiSegments
    // entries.
    pDebug->DrawSolidArc(&pMaterial, frame, 0xFFFFFFFFu, 0.0f, fRadius, fRadius, fHeight, fHeight, uiSegments, 2, 0,
                         puiColours, puiColours ? uiSegments : 0, -0.5f * fAngleDegrees, 0.5f * fAngleDegrees);
}

void OvActorDebugDraw::DrawCircle(const OvVector3& centre, float fRadius, uint32_t uiColour, uint32_t uiSegments,
                                  uint32_t uiAxis)
{
    if (OvDebugManager* pDebug = OvDebugManager::Get())
        pDebug->DrawCircle(uiColour, Point(centre), fRadius, uiSegments, 0, uiAxis);
}
