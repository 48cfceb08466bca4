/*
 * Implements the box from its half extents alone: world bounds, inertia, debug drawing, and the
 * corners and support point in its own frame.
 */
#include "physics/OvCollShapeBox.h"

#include "core/OvMatrix44.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvPhysicsDebugDrawSink.h"

OvCollShapeBox::OvCollShapeBox(const OvVector3& halfExtents)
    : m_vHalfExtents(halfExtents.x, halfExtents.y, halfExtents.z)
{
}

void OvCollShapeBox::ComputeBounds(const OvMatrix44& world, OvCollisionBounds& rBounds) const
{
    // The margin is added after the rotation, so it widens each world axis by the same amount
    // however the box is turned.
    const OvVector3 a = OvAbsRotateExtents(m_vHalfExtents, world) + OvVector3(m_fMargin, m_fMargin, m_fMargin);
    rBounds.SetCentreExtent(world.GetRow(3), a);
}

void OvCollShapeBox::GetLocalInertia(float fMass, OvVector3& rOut) const
{
    // One twelfth, for a solid box with full edge lengths: mass 12 and half extents of 1 give 8 on
    // each axis.
    const float k = 0.083333336f;
    const float X = 2.0f * m_vHalfExtents.x;
    const float Y = 2.0f * m_vHalfExtents.y;
    const float Z = 2.0f * m_vHalfExtents.z;
    rOut = OvVector3(k * fMass * (Y * Y + Z * Z), k * fMass * (X * X + Z * Z), k * fMass * (X * X + Y * Y));
}

void OvCollShapeBox::DebugDraw(const OvMatrix44& world, const uint32_t* puiColour) const
{
    if (OvPhysicsDebugDrawSink* pDraw = OvGetPhysicsDebugDraw())
        pDraw->DrawBox(world, 2.0f * m_vHalfExtents.x, 2.0f * m_vHalfExtents.y, 2.0f * m_vHalfExtents.z, 2, 2, 3, 1,
                       puiColour ? *puiColour : 0xFFFFFFFFu, 1, 3);
}

void OvCollShapeBox::GetVertex(uint32_t uiIndex, OvVector3& rOut) const
{
    // Index 5 has bits 0 and 2 set and gives (-x, +y, -z).
    rOut = OvVector3((uiIndex & 1) ? -m_vHalfExtents.x : m_vHalfExtents.x,
                     (uiIndex & 2) ? -m_vHalfExtents.y : m_vHalfExtents.y,
                     (uiIndex & 4) ? -m_vHalfExtents.z : m_vHalfExtents.z);
}

void OvCollShapeBox::LocalSupport(const OvVector3& d, OvVector3& rOut) const
{
    // A zero component picks the positive side, so the answer is always a corner.
    rOut = OvVector3(d.x < 0.0f ? -m_vHalfExtents.x : m_vHalfExtents.x, d.y < 0.0f ? -m_vHalfExtents.y : m_vHalfExtents.y,
                     d.z < 0.0f ? -m_vHalfExtents.z : m_vHalfExtents.z);
}
