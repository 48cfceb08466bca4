// Navigation meshes: the quadratic polygon build (clearance) of a 2,000-triangle
// mesh, and a path query across a grid at 1, 4 and 16 times the cells (the
// search should grow as n log n in the cells it visits).
#include <vector>

#include <benchmark/benchmark.h>

#include "actor/OvResNavMesh.h"

namespace
{
// A w x h grid of unit cells, two triangles a cell, with a chain tree that only
// passes the mesh checks (neither the build nor the search reads it).
struct GridMesh
{
    std::vector<OvCollMeshVertex> m_Vertices;
    std::vector<OvCollMeshTriangle> m_Triangles;
    std::vector<OvCollMeshNode> m_Nodes;
    OvResNavMesh m_Mesh;

    GridMesh(uint32_t w, uint32_t h)
    {
        for (uint32_t z = 0; z <= h; ++z)
            for (uint32_t x = 0; x <= w; ++x)
                m_Vertices.push_back(OvCollMeshVertex{float(x), 0.0f, float(z), 0});
        auto at = [w](uint32_t x, uint32_t z) { return z * (w + 1) + x; };
        for (uint32_t z = 0; z < h; ++z)
            for (uint32_t x = 0; x < w; ++x)
            {
                const uint32_t quads[2][3] = {{at(x, z), at(x, z + 1), at(x + 1, z + 1)},
                                              {at(x, z), at(x + 1, z + 1), at(x + 1, z)}};
                for (const auto& q : quads)
                {
                    OvCollMeshTriangle t{};
                    t.m_afNormal[1] = 1.0f;
                    t.m_uiOwnIndex = uint32_t(m_Triangles.size());
                    for (int k = 0; k < 3; ++k)
                        t.m_auiVertex[k] = q[k];
                    t.m_iMaterial = -1;
                    m_Triangles.push_back(t);
                }
            }
        // A chain tree: node 2i inner, 2i + 1 the leaf of triangle i.
        const uint32_t n = uint32_t(m_Triangles.size());
        m_Nodes.resize(2 * n - 1);
        for (uint32_t i = 0; i + 1 < n; ++i)
        {
            m_Nodes[2 * i] = OvCollMeshNode{{0, 0, 0, 0}, {1e4f, 1, 1e4f, 0}, int32_t(2 * i + 2), int32_t(2 * i + 1), -1, 0};
            m_Nodes[2 * i + 1] = OvCollMeshNode{{0, 0, 0, 0}, {1e4f, 1, 1e4f, 0}, -1, -1, int32_t(i), 0};
        }
        m_Nodes[2 * n - 2] = OvCollMeshNode{{0, 0, 0, 0}, {1e4f, 1, 1e4f, 0}, -1, -1, int32_t(n - 1), 0};
        m_Mesh.SetArrays(m_Vertices.data(), uint32_t(m_Vertices.size()), m_Triangles.data(), n, m_Nodes.data(),
                         uint32_t(m_Nodes.size()));
        m_Mesh.InitWithImage(nullptr);
    }
};

float DistanceCost(OvResNavMesh* pMesh, int32_t p, int32_t k, uint32_t)
{
    return pMesh->GetPolygons()[p].m_afNeighbourDistance[k];
}

void BM_NavMeshBuildPolygons(benchmark::State& state)
{
    GridMesh grid(25, 40);   // 2,000 triangles
    for (auto _ : state)
    {
        grid.m_Mesh.BuildPolygons();
        benchmark::DoNotOptimize(grid.m_Mesh.GetPolygons());
    }
}
BENCHMARK(BM_NavMeshBuildPolygons)->Unit(benchmark::kMillisecond);

void BM_NavMeshGridCrossingPath(benchmark::State& state)
{
    GridMesh grid(uint32_t(state.range(0)), uint32_t(state.range(0)));
    grid.m_Mesh.BuildPolygons();
    const int32_t iGoal = int32_t(grid.m_Mesh.GetPolygonCount() - 1);
    NavPathPoints out;
    for (auto _ : state)
    {
        out.m_Points.clear();
        grid.m_Mesh.FindPolygonPath(0, iGoal, out, NAV_PATH_STRAIGHTEN | NAV_PATH_PORTALS, OV_NAV_WALK_MASK,
                                    &DistanceCost);
        benchmark::DoNotOptimize(out.m_Points.data());
    }
}
BENCHMARK(BM_NavMeshGridCrossingPath)->Arg(16)->Arg(32)->Arg(64);
}  // namespace
