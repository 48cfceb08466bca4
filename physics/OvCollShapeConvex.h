#pragma once
// OvCollShapeConvex: the base of the convex shapes; adds the vertex list and the
// support point GJK and the convex ray cast read. Its default bounds grow the
// empty box by the transformed vertices (no margin).
// Ownership, lifetime, thread and errors: as OvCollShape.
#include "physics/OvCollShape.h"

class OvCollShapeConvex : public OvCollShape
{
public:
    void ComputeBounds(const OvMatrix44& world, OvCollisionBounds& rBounds) const override;

    virtual uint32_t GetVertexCount() const = 0;
    // Vertex i in the shape's frame, w 0.
    virtual void GetVertex(uint32_t uiIndex, OvVector3& rOut) const = 0;
    // The farthest point along the direction in the shape's frame, without margin, w 0.
    virtual void LocalSupport(const OvVector3& direction, OvVector3& rOut) const = 0;
};
