#pragma once
// Navigation meshes for the actor tests, laid out by the collision-mesh writer
// (welded or not) and handed to an OvResNavMesh in memory, with surface materials
// made in code; and the standard scenes: the grid, the fan, the bent strip and a
// seeded irregular mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "actor/OvResNavMesh.h"
#include "render/gl/OvDefMaterialNodeBase.h"
#include "tools/pack/OvPackCollisionMesh.h"

inline OvPackCollTriangle OvNavTri(const OvVector3& a, const OvVector3& b, const OvVector3& c, int32_t iMaterial = -1)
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

struct OvNavTestMesh
{
    std::vector<OvCollMeshVertex> m_Vertices;
    std::vector<OvCollMeshTriangle> m_Triangles;
    std::vector<OvCollMeshNode> m_Nodes;
    std::vector<OvDefMaterialNodeBase*> m_Materials;
    std::unique_ptr<OvResNavMesh> m_pMesh = std::make_unique<OvResNavMesh>();

    OvNavTestMesh() = default;
    OvNavTestMesh(const OvNavTestMesh&) = delete;
    ~OvNavTestMesh()
    {
        m_pMesh->DeleteRuntimeData();
        m_pMesh.reset();
        for (OvDefMaterialNodeBase* p : m_Materials)
            OvNodeBase::Release(p);
    }

    // Lays the input out with the writer and builds the polygons; the input's
    // materials become material definitions with their surface flags.
    void Build(const OvPackCollMeshInput& input)
    {
        OvPackCollMeshData data;
        std::string error;
        ASSERT_TRUE(OvPackBuildCollisionMesh(input, 0, data, error)) << error;
        for (const auto& v : data.m_Vertices)
            m_Vertices.push_back(OvCollMeshVertex{v.x, v.y, v.z, 0});
        for (const auto& s : data.m_Triangles)
        {
            OvCollMeshTriangle t{};
            for (int i = 0; i < 3; ++i)
            {
                t.m_afNormal[i] = s.m_afNormal[i];
                t.m_auiVertex[i] = s.m_auiVertex[i];
            }
            t.m_uiOwnIndex = s.m_uiOwnIndex;
            t.m_iMaterial = -1;
            m_Triangles.push_back(t);
        }
        for (const auto& n : data.m_Nodes)
        {
            OvCollMeshNode node{};
            for (int k = 0; k < 3; ++k)
            {
                node.m_afCentre[k] = n.m_afCentre[k];
                node.m_afHalfExtents[k] = n.m_afHalf[k];
            }
            node.m_iChildA = n.m_iChildA;
            node.m_iChildB = n.m_iChildB;
            node.m_iTriangle = n.m_iTriangle;
            m_Nodes.push_back(node);
        }
        for (const OvPackCollMaterial& material : input.m_Materials)
        {
            auto* p = new OvDefMaterialNodeBase;
            p->AddRef();
            p->m_uiChunkWord = material.m_uiSurfaceFlags;
            p->m_uiParticleWord = (p->m_uiParticleWord & ~0xFF0u) | ((material.m_uiSurfaceKind & 0xFFu) << 4);
            m_Materials.push_back(p);
        }
        m_pMesh->SetName(input.m_Name.c_str());
        ASSERT_TRUE(m_pMesh->SetArrays(m_Vertices.data(), uint32_t(m_Vertices.size()), m_Triangles.data(),
                                       uint32_t(m_Triangles.size()), m_Nodes.data(), uint32_t(m_Nodes.size())));
        // The runtime data as the loader makes it; code-built meshes resolve no
        // materials of their own, so with materials the polygons are built again.
        m_pMesh->CreateRuntimeData();
        bool bMaterials = false;
        for (size_t i = 0; i < input.m_Triangles.size(); ++i)
        {
            if (input.m_Triangles[i].m_iMaterial < 0)
                continue;
            m_pMesh->SetTriangleMaterial(uint32_t(i), m_Materials[size_t(input.m_Triangles[i].m_iMaterial)]);
            bMaterials = true;
        }
        if (bMaterials && m_pMesh->GetPolygons())
            m_pMesh->BuildPolygons();
    }
    OvResNavMesh& operator*() { return *m_pMesh; }
    OvResNavMesh* operator->() { return m_pMesh.get(); }
};

// An n x n grid of unit cells over x, z in [0, n] at y 0 facing +Y, two triangles
// a cell (2n^2 triangles), cell (x, z) giving triangles 2(z n + x) and 2(z n + x) + 1.
// The jitter moves inner vertices by up to that much with a fixed seed, and the
// seeded diagonals then vary too (the irregular mesh).
inline OvPackCollMeshInput OvNavGrid(int n, float fJitter = 0.0f, uint32_t uiSeed = 7)
{
    std::mt19937 random(uiSeed);
    std::uniform_real_distribution<float> offset(-fJitter, fJitter);
    std::vector<OvVector3> v(size_t((n + 1) * (n + 1)));
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
        {
            const bool bInner = x > 0 && z > 0 && x < n && z < n;
            v[size_t(z * (n + 1) + x)] =
                OvVector3(float(x) + (bInner ? offset(random) : 0.0f), 0.0f, float(z) + (bInner ? offset(random) : 0.0f));
        }
    OvPackCollMeshInput input;
    input.m_Name = fJitter > 0.0f ? "Irregular" : "Grid";
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
        {
            const OvVector3& a = v[size_t(z * (n + 1) + x)];
            const OvVector3& b = v[size_t((z + 1) * (n + 1) + x)];
            const OvVector3& c = v[size_t((z + 1) * (n + 1) + x + 1)];
            const OvVector3& d = v[size_t(z * (n + 1) + x + 1)];
            if (fJitter > 0.0f && (random() & 1u))
            {
                input.m_Triangles.push_back(OvNavTri(a, b, d));
                input.m_Triangles.push_back(OvNavTri(b, c, d));
            }
            else
            {
                input.m_Triangles.push_back(OvNavTri(a, b, c));
                input.m_Triangles.push_back(OvNavTri(a, c, d));
            }
        }
    return input;
}

// The surface mask test of the tests: a triangle without material passes.
inline bool OvNavPasses(OvResNavMesh& rMesh, int32_t p, uint32_t uiMask)
{
    return uiMask == OV_NAV_ANY_MASK || (rMesh.GetSurfaceFlags(uint32_t(p)) & uiMask) != 0;
}
