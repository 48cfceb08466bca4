/*
 * Writes a route as a spline header followed by one child header per point, in the order of the
 * points.
 */
#include "tools/pack/OvPackRoute.h"

#include <cstring>

OvPackAttribute OvPackVector4Attribute(const std::string& name, float fX, float fY, float fZ, float fW)
{
    OvPackAttribute attribute;
    attribute.m_Name = name;
    attribute.m_uiTypeCode = 16;
    const float afValue[4] = {fX, fY, fZ, fW};
    attribute.m_Data.resize(sizeof(afValue));
    // Stored as the 16 raw bytes of x, y, z and w, in that order.
    std::memcpy(attribute.m_Data.data(), afValue, sizeof(afValue));
    return attribute;
}

uint32_t OvPackAddRoute(OvImageWriter& rWriter, const OvPackRouteInput& route, int32_t iParent)
{
    OvPackHeader spline;
    spline.m_cDefClassId = OvMakeClassId("OSND");
    spline.m_Name = route.m_Name;
    spline.m_iParentIndex = iParent;
    spline.m_Attributes = {OvPackAttribute::Int("m_uiOvDefTransformFlags", 0)};   // world space
    // Added before its points, because its index is what they name as their parent.
    const uint32_t uiSpline = rWriter.AddHeader(spline);
    for (size_t i = 0; i < route.m_Points.size(); ++i)
    {
        OvPackHeader point;
        point.m_cDefClassId = OvMakeClassId("OSNE");
        // A route named "gate" gives "gate_0", "gate_1" and so on.
        point.m_Name = route.m_Name + "_" + std::to_string(i);
        point.m_iParentIndex = int32_t(uiSpline);
        const std::array<float, 3>& p = route.m_Points[i];
        point.m_Attributes = {OvPackVector4Attribute("vTran", p[0], p[1], p[2], 1.0f)};
        rWriter.AddHeader(point);
    }
    return uiSpline;
}
