#pragma once
// OvCollShapeConcave: the base of the concave shapes (the triangle mesh); adds the
// triangle walk that reports the triangles touching a box.
// Ownership, lifetime, thread and errors: as OvCollShape.
#include "physics/OvCollShape.h"

class OvTriangleCallBack;

class OvCollShapeConcave : public OvCollShape
{
public:
    // Calls the callback for every triangle whose tree box overlaps the query box and
    // whose surface flags share a bit with the mask (a triangle without a material
    // always passes).
    virtual void ProcessTriangles(const OvCollisionBounds& query, OvTriangleCallBack* pCallback,
                                  uint32_t uiSurfaceMask) const = 0;
};
