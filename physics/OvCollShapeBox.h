#pragma once
// OvCollShapeBox: a box given by its half extents, centred on its frame (kind 0).
// Ownership, lifetime, thread and errors: as OvCollShape.
#include "physics/OvCollShapeConvex.h"

class OvCollShapeBox : public OvCollShapeConvex
{
public:
    explicit OvCollShapeBox(const OvVector3& halfExtents);

    void ComputeBounds(const OvMatrix44& world, OvCollisionBounds& rBounds) const override;
    void GetLocalInertia(float fMass, OvVector3& rOut) const override;
    uint32_t GetKind() const override { return OV_COLL_SHAPE_BOX; }
    void DebugDraw(const OvMatrix44& world, const uint32_t* puiColour) const override;
    uint32_t GetVertexCount() const override { return 8; }
    // Vertex i: -h on an axis whose bit (0 x, 1 y, 2 z) of i is set, else +h.
    void GetVertex(uint32_t uiIndex, OvVector3& rOut) const override;
    void LocalSupport(const OvVector3& direction, OvVector3& rOut) const override;

    const OvVector3& GetHalfExtents() const { return m_vHalfExtents; }

private:
    OvVector3 m_vHalfExtents;  // metres, w 0
};
