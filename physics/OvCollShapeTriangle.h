#pragma once
// OvCollShapeTriangle: one triangle of a collision mesh as a convex shape (kind 1);
// the convex-concave algorithm builds one per triangle it processes.
// Ownership: the triangle record is not owned and must outlive the shape; its
// vertices are reached through the record's owner mesh. Otherwise as OvCollShape.
#include "physics/OvCollShapeConvex.h"

struct OvCollMeshTriangle;

class OvCollShapeTriangle : public OvCollShapeConvex
{
public:
    explicit OvCollShapeTriangle(const OvCollMeshTriangle* pTriangle);

    void GetLocalInertia(float fMass, OvVector3& rOut) const override;
    uint32_t GetKind() const override { return OV_COLL_SHAPE_TRIANGLE; }
    uint32_t GetVertexCount() const override { return 3; }
    void GetVertex(uint32_t uiIndex, OvVector3& rOut) const override;
    // Ties go to the lower vertex index.
    void LocalSupport(const OvVector3& direction, OvVector3& rOut) const override;

    const OvCollMeshTriangle* GetTriangle() const { return m_pTriangle; }

private:
    const OvCollMeshTriangle* m_pTriangle;  // not owned
};
