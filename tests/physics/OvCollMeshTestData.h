#pragma once
// A collision mesh built in code for the physics tests: owns its vertex, triangle
// and node arrays and the mesh object over them (owners linked, no materials).
#include <memory>
#include <vector>

#include "physics/OvCollObject_Mesh.h"

struct OvCollTestMesh
{
    std::vector<OvCollMeshVertex> m_Vertices;
    std::vector<OvCollMeshTriangle> m_Triangles;
    std::vector<OvCollMeshNode> m_Nodes;
    std::unique_ptr<OvCollObject_Mesh> m_pMesh = std::make_unique<OvCollObject_Mesh>();

    // Appends a triangle of three new vertices; answers its index.
    uint32_t AddTriangle(const OvVector3& a, const OvVector3& b, const OvVector3& c, int32_t iMaterial = -1)
    {
        const uint32_t uiFirst = uint32_t(m_Vertices.size());
        for (const OvVector3* p : {&a, &b, &c})
            m_Vertices.push_back(OvCollMeshVertex{p->x, p->y, p->z, 0});
        OvCollMeshTriangle t{};
        OvVector3 n = (b - a).Cross(c - a);
        n.Normalise();
        t.m_afNormal[0] = n.x;
        t.m_afNormal[1] = n.y;
        t.m_afNormal[2] = n.z;
        t.m_uiOwnIndex = uint32_t(m_Triangles.size());
        t.m_auiVertex[0] = uiFirst;
        t.m_auiVertex[1] = uiFirst + 1;
        t.m_auiVertex[2] = uiFirst + 2;
        t.m_iMaterial = iMaterial;
        m_Triangles.push_back(t);
        return t.m_uiOwnIndex;
    }
    // Appends a node; answers its index.
    int32_t AddNode(const OvVector3& centre, const OvVector3& half, int32_t iA, int32_t iB, int32_t iTriangle)
    {
        OvCollMeshNode n{};
        n.m_afCentre[0] = centre.x;
        n.m_afCentre[1] = centre.y;
        n.m_afCentre[2] = centre.z;
        n.m_afHalfExtents[0] = half.x;
        n.m_afHalfExtents[1] = half.y;
        n.m_afHalfExtents[2] = half.z;
        n.m_iChildA = iA;
        n.m_iChildB = iB;
        n.m_iTriangle = iTriangle;
        m_Nodes.push_back(n);
        return int32_t(m_Nodes.size() - 1);
    }
    // Hands the arrays to the mesh and links the owners; false when the checks refuse.
    bool Finish()
    {
        if (!m_pMesh->SetArrays(m_Vertices.data(), uint32_t(m_Vertices.size()), m_Triangles.data(),
                                uint32_t(m_Triangles.size()), m_Nodes.data(), uint32_t(m_Nodes.size())))
            return false;
        m_pMesh->InitWithImage(nullptr);
        return true;
    }
};
