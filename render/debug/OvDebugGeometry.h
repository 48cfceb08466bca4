#pragma once
// Small vector helpers the debug-draw manager's source files share: points with
// w 0, matrix rows, normalising with the engine's epsilon, circle points about
// an axis, colour shading and the active camera. Header-only, no state.
#include <cmath>
#include <cstdint>

#include "core/OvMatrix44.h"
#include "core/OvVector4.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

namespace OvDebugGeometry
{
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kEpsilon = 1.1920929e-7f;
inline constexpr float kDegToRad = 0.017453292f;
inline constexpr float kRadToDeg = 57.29578f;

inline OvVector4 Point(float fX, float fY, float fZ)
{
    OvVector4 v;
    v.x = fX;
    v.y = fY;
    v.z = fZ;
    v.w = 0.0f;
    return v;
}

// A row with its fourth float (a position's w is 1).
inline OvVector4 Row(const OvMatrix44& m, int iRow)
{
    OvVector4 v = Point(m.m[iRow][0], m.m[iRow][1], m.m[iRow][2]);
    v.w = m.m[iRow][3];
    return v;
}

// x, y and z divided by their length when it exceeds the epsilon; w becomes 0.
inline OvVector4 Normalised(const OvVector4& v)
{
    const float fLength = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (fLength <= kEpsilon)
        return v;
    return Point(v.x / fLength, v.y / fLength, v.z / fLength);
}

inline OvVector4 Add(const OvVector4& a, const OvVector4& b, float fScale = 1.0f)
{
    return Point(a.x + fScale * b.x, a.y + fScale * b.y, a.z + fScale * b.z);
}

// A point of the circle of radius r about the axis at angle a; false for an axis
// outside 1 to 3.
inline bool CirclePoint(uint32_t uiAxis, const OvVector4& c, float fRadius, float fAngle, OvVector4& rOut)
{
    const float fCos = fRadius * std::cos(fAngle);
    const float fSin = fRadius * std::sin(fAngle);
    switch (uiAxis)
    {
    case 1: rOut = Point(c.x, c.y + fCos, c.z + fSin); return true;
    case 2: rOut = Point(c.x + fCos, c.y, c.z + fSin); return true;
    case 3: rOut = Point(c.x + fCos, c.y + fSin, c.z); return true;
    default: return false;
    }
}

// Red, green and blue bytes times the factor (truncated), the alpha kept.
inline uint32_t Shade(uint32_t uiColour, float fFactor)
{
    uint32_t uiOut = uiColour & 0xFF000000u;
    for (uint32_t uiShift = 0; uiShift < 24; uiShift += 8)
        uiOut |= (uint32_t(float((uiColour >> uiShift) & 0xFFu) * fFactor) & 0xFFu) << uiShift;
    return uiOut;
}

inline OvMatrix44 WithTranslation(OvMatrix44 m, const OvVector4& p)
{
    m.m[3][0] = p.x;
    m.m[3][1] = p.y;
    m.m[3][2] = p.z;
    m.m[3][3] = 1.0f;
    return m;
}

// The squared distance over all four components.
inline float SquaredDistance4(const OvVector4& a, const OvVector4& b)
{
    const float fDx = a.x - b.x, fDy = a.y - b.y, fDz = a.z - b.z, fDw = a.w - b.w;
    return fDx * fDx + fDy * fDy + fDz * fDz + fDw * fDw;
}

inline OvSgCameraNode* ActiveCamera()
{
    OvCameraManager* pCameras = OvCameraManager::Get();
    return pCameras ? dynamic_cast<OvSgCameraNode*>(pCameras->m_pActiveCamera) : nullptr;
}
}  // namespace OvDebugGeometry
