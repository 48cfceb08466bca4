/*
 * Implements a cylinder along its own Y axis, centred on its frame, from a radius and a half
 * height.
 */
#include "physics/OvCollShapeCylinder.h"

#include <cmath>

#include "core/OvMatrix44.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvPhysicsDebugDrawSink.h"

OvCollShapeCylinder::OvCollShapeCylinder(float fRadius, float fHalfHeight) : m_fRadius(fRadius), m_fHalfHeight(fHalfHeight)
{
}

void OvCollShapeCylinder::ComputeBounds(const OvMatrix44& world, OvCollisionBounds& rBounds) const
{
    // Bounds the box around the cylinder, so a tilted cylinder gets a looser fit. The margin is
    // added before the rotation and is turned with the extents.
    const OvVector3 s(m_fRadius + m_fMargin, m_fHalfHeight + m_fMargin, m_fRadius + m_fMargin);
    rBounds.SetCentreExtent(world.GetRow(3), OvAbsRotateExtents(s, world));
}

void OvCollShapeCylinder::GetLocalInertia(float fMass, OvVector3& rOut) const
{
    const float k = 0.083333336f;
    const float r2 = m_fRadius * m_fRadius;
    const float h2 = 2.0f * m_fHalfHeight;
    // h2 is the full height. Mass 12, radius 2 and half height 1 give 12 + 4 = 16 across the axis
    // and 24 about it.
    const float fSide = fMass * r2 / 4.0f + k * fMass * h2 * h2;
    rOut = OvVector3(fSide, fMass * r2 / 2.0f, fSide);
}

void OvCollShapeCylinder::DebugDraw(const OvMatrix44& world, const uint32_t* puiColour) const
{
    if (OvPhysicsDebugDrawSink* pDraw = OvGetPhysicsDebugDraw())
        pDraw->DrawCylinder(puiColour ? *puiColour : 0xFFFFFFFFu, world, m_fHalfHeight, m_fRadius);
}

void OvCollShapeCylinder::LocalSupport(const OvVector3& d, OvVector3& rOut) const
{
    const float y = d.y < 0.0f ? -m_fHalfHeight : m_fHalfHeight;
    const float s = std::sqrt(d.x * d.x + d.z * d.z);
    // For a direction along the axis every rim point is equally far; taking the one on +x avoids
    // dividing by zero.
    if (s != 0.0f)
        rOut = OvVector3(d.x * m_fRadius / s, y, d.z * m_fRadius / s);
    else
        rOut = OvVector3(m_fRadius, y, 0.0f);
}
