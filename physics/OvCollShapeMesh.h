#pragma once
// OvCollShapeMesh: a static triangle mesh (kind 4) over a collision mesh resource;
// its triangle walk reports the triangles of the resource's box tree that touch a box.
// Ownership: the resource is neither owned nor counted; the shape must not outlive
// it. Margin 0. Otherwise as OvCollShape.
#include "physics/OvCollShapeConcave.h"

class OvCollObject_Mesh;

class OvCollShapeMesh : public OvCollShapeConcave
{
public:
    // Root box from node 0 of the resource's tree; a resource without triangles
    // (or none) gives centre 0 and half extents 1e6.
    explicit OvCollShapeMesh(OvCollObject_Mesh* pMesh);
    ~OvCollShapeMesh() override;

    void ComputeBounds(const OvMatrix44& world, OvCollisionBounds& rBounds) const override;
    void GetLocalInertia(float fMass, OvVector3& rOut) const override;
    uint32_t GetKind() const override { return OV_COLL_SHAPE_MESH; }
    void DebugDraw(const OvMatrix44& world, const uint32_t* puiColour) const override;
    // With an owner the query's first pair is mapped into the mesh's frame by the
    // inverse of the owner's world matrix; without one the second pair is used.
    void ProcessTriangles(const OvCollisionBounds& query, OvTriangleCallBack* pCallback,
                          uint32_t uiSurfaceMask) const override;
    // Draws every tree node at exactly the given depth (root 0), in the mesh's frame.
    void DebugDrawTreeLevel(uint32_t uiDepth) const;

    OvCollObject_Mesh* GetMesh() const { return m_pMesh; }
    const OvVector3& GetRootCentre() const { return m_vRootCentre; }
    const OvVector3& GetRootHalfExtents() const { return m_vRootHalfExtents; }

private:
    OvVector3 m_vRootCentre;
    OvVector3 m_vRootHalfExtents;
    OvCollObject_Mesh* m_pMesh;  // not owned, not counted
};
