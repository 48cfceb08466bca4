/*
 * Gives each shape one bounds record in the shared collision cache, held by index from constructor
 * to destructor. ComputeOwnBounds has the derived shape work out its box, then looks the record up
 * and stores it.
 */
#include "physics/OvCollShape.h"

#include <cmath>

#include "core/OvMatrix44.h"
#include "physics/OvCollisionCache.h"

namespace
{
// Installs the cache on first use, so a shape can be constructed before anything else has set it
// up.
OvCollisionCache* Cache()
{
    if (!OvCollisionCache::Get())
        OvCollisionCache::Install();
    return OvCollisionCache::Get();
}
}  // namespace

// A quarter turn about z takes extents (1, 2, 3) to (2, 1, 3).
OvVector3 OvAbsRotateExtents(const OvVector3& s, const OvMatrix44& m)
{
    OvVector3 a;
    a.x = std::fabs(m.m[0][0]) * s.x + std::fabs(m.m[1][0]) * s.y + std::fabs(m.m[2][0]) * s.z;
    a.y = std::fabs(m.m[0][1]) * s.x + std::fabs(m.m[1][1]) * s.y + std::fabs(m.m[2][1]) * s.z;
    a.z = std::fabs(m.m[0][2]) * s.x + std::fabs(m.m[1][2]) * s.y + std::fabs(m.m[2][2]) * s.z;
    return a;
}

OvCollShape::OvCollShape() : m_uiBoundsIndex(Cache()->AllocateBounds())
{
}

OvCollShape::~OvCollShape()
{
    // Asks for the cache directly, since Cache() would install a new one for a shape that outlives
    // it.
    if (OvCollisionCache* pCache = OvCollisionCache::Get())
        pCache->FreeBounds(m_uiBoundsIndex);
}

void OvCollShape::SetCollisionGroup(uint32_t uiGroup)
{
    m_uiCollisionGroup = uiGroup;
}

void OvCollShape::SetSurfaceCoefficients(float fRestitution, float fFriction, float fSecondFriction)
{
    m_fRestitution = fRestitution;
    m_fFriction = fFriction;
    m_fSecondFriction = fSecondFriction;
}

void OvCollShape::ComputeOwnBounds(const OvMatrix44& world) const
{
    // The record is fetched only after the computation: the storage moves when the
    // cache grows, so no pointer to it is held across other work.
    OvCollisionBounds bounds;
    ComputeBounds(world, bounds);
    *GetBounds() = bounds;
}

OvCollisionBounds* OvCollShape::GetBounds() const
{
    return Cache()->GetBounds(m_uiBoundsIndex);
}
