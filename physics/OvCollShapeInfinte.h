#pragma once
// OvCollShapeInfinte: the convex shape without a vertex list (sphere and cylinder
// derive from it): no vertices, and asking for one writes nothing.
// Ownership, lifetime, thread and errors: as OvCollShape.
#include "physics/OvCollShapeConvex.h"

class OvCollShapeInfinte : public OvCollShapeConvex
{
public:
    uint32_t GetVertexCount() const override { return 0; }
    void GetVertex(uint32_t uiIndex, OvVector3& rOut) const override {}
};
