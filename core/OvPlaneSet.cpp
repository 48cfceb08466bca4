#include "core/OvPlaneSet.h"

#include "core/OvBoundingBox.h"

bool OvPlaneSet::AddPlane(float a, float b, float c, float d)
{
    if (m_uiCount >= kMaxPlanes)
        return false;
    float* p = m_afPlanes[m_uiCount++];
    p[0] = a;
    p[1] = b;
    p[2] = c;
    p[3] = d;
    return true;
}

int ClassifyBoxAgainstPlanes(const OvBoundingBox& box, const OvPlaneSet& planes)
{
    // The count comes with the set from its producer; never read past the array.
    const uint32_t uiCount = planes.m_uiCount < OvPlaneSet::kMaxPlanes ? planes.m_uiCount : OvPlaneSet::kMaxPlanes;
    if (uiCount == 0)
        return 2;

    const OvVector3& lo = box.vMin2;
    const OvVector3& hi = box.vMax2;
    bool bWhollyInsideOne = false;
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        const float* p = planes.m_afPlanes[i];
        // The corner furthest along the plane's normal (P) and the one furthest against it (N).
        const float px = p[0] >= 0.0f ? hi.x : lo.x;
        const float py = p[1] >= 0.0f ? hi.y : lo.y;
        const float pz = p[2] >= 0.0f ? hi.z : lo.z;
        const float nx = p[0] >= 0.0f ? lo.x : hi.x;
        const float ny = p[1] >= 0.0f ? lo.y : hi.y;
        const float nz = p[2] >= 0.0f ? lo.z : hi.z;
        if (!(p[0] * px + p[1] * py + p[2] * pz + p[3] >= 0.0f))
            return 0;
        if (p[0] * nx + p[1] * ny + p[2] * nz + p[3] >= 0.0f)
            bWhollyInsideOne = true;
    }
    return bWhollyInsideOne ? 3 : 2;
}
