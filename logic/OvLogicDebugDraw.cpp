/*
 * Passes each shape that logic draws on to the debug-draw manager, widening its points to four
 * components on the way. The manager is fetched anew in each call and the call does nothing when
 * there is none, so no manager pointer is kept between calls. Circles get extra work here, a range
 * check and optional diameters, while the other shapes go through almost as they come.
 */
#include "logic/OvLogicDebugDraw.h"

#include "core/OvMatrix44.h"
#include "core/OvVector3.h"
#include "core/OvVector4.h"
#include "render/debug/OvDebugManager.h"

namespace
{
// A w of 1 makes this a position, so a transform's translation applies to it.
OvVector4 Point(const OvVector3& v)
{
    return OvVector4(v.x, v.y, v.z, 1.0f);
}
}  // namespace

OvLogicDebugDraw& OvLogicDebugDraw::Shared()
{
    static OvLogicDebugDraw s_Draw;
    return s_Draw;
}

void OvLogicDebugDraw::DrawLineTwoColour(uint32_t uiFrom, uint32_t uiTo, const OvVector3& from, const OvVector3& to)
{
    if (OvDebugManager* pDebug = OvDebugManager::Get())
        pDebug->DrawLineTwoColour(uiFrom, uiTo, Point(from), Point(to));
}

void OvLogicDebugDraw::DrawCircle(const OvVector3& centre, uint32_t uiColour, float fRadius, int32_t iSegments,
                                  int bDiameters, int32_t iAxis)
{
    OvDebugManager* pDebug = OvDebugManager::Get();
    // The segment count is tested before the cast to unsigned below, where -1 would turn into
    // 4294967295.
    if (!pDebug || iSegments <= 0 || iAxis < 1 || iAxis > 3)
        return;
    const OvVector4 c = Point(centre);
    pDebug->DrawCircle(uiColour, c, fRadius, uint32_t(iSegments), 0, uint32_t(iAxis));
    if (!bDiameters)
        return;
    // The two in-plane axes of the circle about the axis (1 X, 2 Y, 3 Z).
    const int iU = iAxis == 1 ? 1 : 0;
    // Axis 2 gives iU 0 and iV 2, so the diameters run along X and Z; axis 3 gives 0 and 1, so X
    // and Y.
    const int iV = iAxis == 3 ? 1 : 2;
    for (int iAlong : {iU, iV})
    {
        // The offset keeps w at 0, so both c + offset and c - offset stay positions with w 1.
        OvVector4 offset(0.0f, 0.0f, 0.0f, 0.0f);
        (&offset.x)[iAlong] = fRadius;
        pDebug->DrawLine(uiColour, c + offset, c - offset);
    }
}

void OvLogicDebugDraw::DrawTriangle(const OvVector3& a, const OvVector3& b, const OvVector3& c)
{
    if (OvDebugManager* pDebug = OvDebugManager::Get())
    {
        const OvVector4 aCorners[3] = {Point(a), Point(b), Point(c)};
        pDebug->DrawTriangleFaces(aCorners);
    }
}

void OvLogicDebugDraw::DrawQuad(const OvVector3& a, const OvVector3& b, const OvVector3& c, const OvVector3& d)
{
    if (OvDebugManager* pDebug = OvDebugManager::Get())
    {
        const OvVector4 aCorners[4] = {Point(a), Point(b), Point(c), Point(d)};
        pDebug->DrawQuadFaces(aCorners);
    }
}

void OvLogicDebugDraw::DrawWireSphere(const OvVector3& centre, float fRadius, int32_t iSegments)
{
    OvDebugManager* pDebug = OvDebugManager::Get();
    if (pDebug && iSegments > 0)
        pDebug->DrawSphereRingsRGB(Point(centre), fRadius, uint32_t(iSegments));
}

void OvLogicDebugDraw::DrawAxes(const OvMatrix44& matrix, float fSize)
{
    if (OvDebugManager* pDebug = OvDebugManager::Get())
        pDebug->DrawAxes(matrix, fSize, 0, nullptr);
}

void OvLogicDebugDraw::PushTransform(const OvMatrix44& matrix)
{
    if (OvDebugManager* pDebug = OvDebugManager::Get())
        pDebug->SetTransform(matrix);
}

void OvLogicDebugDraw::PopTransform()
{
    if (OvDebugManager* pDebug = OvDebugManager::Get())
        pDebug->ResetTransform();
}
