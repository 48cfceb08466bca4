#pragma once
// Shapes and matrices shared by the penetration and ray tests.
#include <cmath>
#include <functional>

#include "core/OvMatrix44.h"
#include "physics/OvCollShapeConvex.h"

// A convex shape whose support answers come from a function of (direction, call index).
class OvGJKScriptedShape : public OvCollShapeConvex
{
public:
    std::function<OvVector3(const OvVector3&, int)> m_Script;
    mutable int m_iCalls = 0;

    void GetLocalInertia(float, OvVector3& rOut) const override { rOut = OvVector3(); }
    uint32_t GetKind() const override { return 0; }
    uint32_t GetVertexCount() const override { return 0; }
    void GetVertex(uint32_t, OvVector3&) const override {}
    void LocalSupport(const OvVector3& d, OvVector3& rOut) const override { rOut = m_Script(d, m_iCalls++); }
};

inline OvMatrix44 OvGJKTranslation(const OvVector3& t)
{
    OvMatrix44 m;
    m.SetTranslation(t);
    return m;
}

// Rotation about Y by the angle (radians), then the translation.
inline OvMatrix44 OvGJKRotationY(float fAngle, const OvVector3& t)
{
    const float c = std::cos(fAngle);
    const float s = std::sin(fAngle);
    return OvMatrix44(OvVector3(c, 0.0f, -s), OvVector3(0.0f, 1.0f, 0.0f), OvVector3(s, 0.0f, c), t);
}
