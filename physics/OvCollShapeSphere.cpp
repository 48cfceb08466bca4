/*
 * Answers bounds, inertia, drawing and support queries from a radius about the frame's origin.
 */
#include "physics/OvCollShapeSphere.h"

#include <cmath>

#include "core/OvMatrix44.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvPhysicsDebugDrawSink.h"

OvCollShapeSphere::OvCollShapeSphere(float fRadius) : m_fRadius(fRadius)
{
}

void OvCollShapeSphere::ComputeBounds(const OvMatrix44& world, OvCollisionBounds& rBounds) const
{
    // The margin widens the bounds alone; inertia and support use the bare radius.
    const float a = m_fRadius + m_fMargin;
    rBounds.SetCentreExtent(world.GetRow(3), OvVector3(a, a, a));
}

void OvCollShapeSphere::GetLocalInertia(float fMass, OvVector3& rOut) const
{
    // Two fifths of m r^2, a solid sphere: mass 5 and radius 2 give 8 on each axis.
    const float f = 0.4f * fMass * m_fRadius * m_fRadius;
    rOut = OvVector3(f, f, f);
}

void OvCollShapeSphere::DebugDraw(const OvMatrix44& world, const uint32_t* puiColour) const
{
    if (OvPhysicsDebugDrawSink* pDraw = OvGetPhysicsDebugDraw())
        pDraw->DrawSphere(puiColour ? *puiColour : 0xFFFFFFFFu, world, m_fRadius, 32);
}

void OvCollShapeSphere::LocalSupport(const OvVector3& d, OvVector3& rOut) const
{
    const float fLenSq = d.Dot(d);
    if (fLenSq > 0.0f)
    {
        const float fLen = std::sqrt(fLenSq);
        // The direction need not be unit length: (0, 3, 4) with radius 10 has length 5, so factor
        // 2 gives (0, 6, 8).
        rOut = fLen > 1.1920929e-7f ? d * (m_fRadius / fLen) : OvVector3();
    }
    else
    {
        // Any direction will do for a degenerate query; the radius is left out.
        rOut = OvVector3(1.0f, 0.0f, 0.0f);
    }
}
