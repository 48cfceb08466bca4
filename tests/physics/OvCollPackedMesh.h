#pragma once
// A collision mesh made by the collision-mesh writer (welded vertices, unit normals,
// box tree) and handed to a mesh object in memory, for the narrow-phase and ray tests.
#include <string>

#include <gtest/gtest.h>

#include "physics/OvCollMeshTestData.h"
#include "tools/pack/OvPackCollisionMesh.h"

inline OvPackCollTriangle OvPackTri(const OvVector3& a, const OvVector3& b, const OvVector3& c, int32_t iMaterial = -1)
{
    OvPackCollTriangle t;
    const OvVector3* ap[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i)
    {
        t.m_afVertex[i][0] = ap[i]->x;
        t.m_afVertex[i][1] = ap[i]->y;
        t.m_afVertex[i][2] = ap[i]->z;
    }
    t.m_iMaterial = iMaterial;
    return t;
}

// Builds the input through the writer; material indices stay the input's (header 0 first).
inline void OvBuildPackedMesh(const OvPackCollMeshInput& input, OvCollTestMesh& rMesh)
{
    OvPackCollMeshData data;
    std::string error;
    ASSERT_TRUE(OvPackBuildCollisionMesh(input, 0, data, error)) << error;
    for (const auto& v : data.m_Vertices)
        rMesh.m_Vertices.push_back(OvCollMeshVertex{v.x, v.y, v.z, 0});
    for (const auto& s : data.m_Triangles)
    {
        OvCollMeshTriangle t{};
        for (int i = 0; i < 3; ++i)
        {
            t.m_afNormal[i] = s.m_afNormal[i];
            t.m_auiVertex[i] = s.m_auiVertex[i];
        }
        t.m_uiOwnIndex = s.m_uiOwnIndex;
        t.m_iMaterial = s.m_iMaterial;
        rMesh.m_Triangles.push_back(t);
    }
    for (const auto& n : data.m_Nodes)
        rMesh.AddNode(OvVector3(n.m_afCentre[0], n.m_afCentre[1], n.m_afCentre[2]),
                      OvVector3(n.m_afHalf[0], n.m_afHalf[1], n.m_afHalf[2]), n.m_iChildA, n.m_iChildB, n.m_iTriangle);
    ASSERT_TRUE(rMesh.Finish());
}

// The floor: two triangles over x, z in [-2, 2] at y 0, facing +Y, split along x = z.
inline OvPackCollMeshInput OvTwoTriangleFloor()
{
    OvPackCollMeshInput input;
    input.m_Name = "Floor";
    input.m_Triangles = {OvPackTri({-2, 0, -2}, {-2, 0, 2}, {2, 0, 2}), OvPackTri({-2, 0, -2}, {2, 0, 2}, {2, 0, -2})};
    return input;
}
