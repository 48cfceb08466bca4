// Path queries: locating polygons by rays against the mesh's body, the A* search
// (order, ties, replacement, the step-cost floor, the pool) against a Dijkstra
// reference, and the points made from polygon paths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <map>
#include <queue>
#include <random>
#include <set>
#include <vector>

#include "actor/OvNavSearch.h"
#include "actor/OvNavTestMesh.h"
#include "physics/OvCollShapeMesh.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvNavMeshBodyNode.h"
#include "physics/OvPhysicsManager.h"
#include "runtime/OvApp.h"

namespace
{
float DistanceCost(OvResNavMesh* pMesh, int32_t p, int32_t k, uint32_t)
{
    return pMesh->GetPolygons()[p].m_afNeighbourDistance[k];
}

// The actor paths' formula: dearer with little clearance and on 0xE00 surfaces.
float ClearanceCost(OvResNavMesh* pMesh, int32_t p, int32_t k, uint32_t)
{
    const float c = pMesh->GetPolygonClearance(uint32_t(p));
    float factor = c > 0.4f ? 1.0f : 1.0f + (10.0f * (0.4f - c)) * (10.0f * (0.4f - c));
    if (pMesh->GetSurfaceFlags(uint32_t(p)) & 0xE00u)
        factor += 2.0f;
    return factor * pMesh->GetPolygons()[p].m_afNeighbourDistance[k];
}

// Scripted costs: every step 1 (or the scripted value), each call recorded.
std::vector<int32_t> g_Expanded;
float g_fScriptedCost = 1.0f;
float ScriptedCost(OvResNavMesh*, int32_t p, int32_t, uint32_t)
{
    if (g_Expanded.empty() || g_Expanded.back() != p)
        g_Expanded.push_back(p);
    return g_fScriptedCost;
}

// A mesh whose heuristic is 0, so the search order is that of the costs alone.
class FlatHeuristicMesh : public OvResNavMesh
{
public:
    float GetCentreDistance(int32_t, int32_t) const override { return 0.0f; }
};

// The step cost from p to q through the first slot of p that names q.
float StepCost(OvResNavMesh& rMesh, int32_t p, int32_t q, NavCostCallback pfnCost)
{
    for (int32_t k = 0; k < 3; ++k)
        if (rMesh.GetPolygons()[p].m_aiNeighbour[k] == q)
            return pfnCost(&rMesh, p, k, OV_NAV_WALK_MASK);
    return std::numeric_limits<float>::infinity();
}

// Dijkstra over the live slots with the same mask and costs; infinity for no path.
double ReferenceCost(OvResNavMesh& rMesh, int32_t s, int32_t g, uint32_t uiMask, NavCostCallback pfnCost)
{
    const uint32_t n = rMesh.GetPolygonCount();
    std::vector<double> dist(n, std::numeric_limits<double>::infinity());
    using Item = std::pair<double, int32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    dist[size_t(s)] = 0.0;
    queue.push({0.0, s});
    while (!queue.empty())
    {
        auto [d, p] = queue.top();
        queue.pop();
        if (d > dist[size_t(p)])
            continue;
        for (int32_t k = 0; k < 3; ++k)
        {
            const int32_t q = rMesh.GetPolygons()[p].m_aiNeighbour[k];
            if (q == -1 || !OvNavPasses(rMesh, q, uiMask))
                continue;
            const double c = d + double(std::max(pfnCost(&rMesh, p, k, uiMask), OV_NAV_MIN_STEP_COST));
            if (c < dist[size_t(q)])
            {
                dist[size_t(q)] = c;
                queue.push({c, q});
            }
        }
    }
    return dist[size_t(g)];
}

// Walkable (7 in 10), rough (2 in 10) and walled (1 in 10) triangles.
void SetRandomSurfaces(OvPackCollMeshInput& rInput, std::mt19937& rRandom)
{
    rInput.m_Materials = {{"Walk", 0x80, 0}, {"Rough", 0x880, 0}, {"Wall", 0x10000, 0}};
    for (auto& t : rInput.m_Triangles)
    {
        const uint32_t r = rRandom() % 10;
        t.m_iMaterial = r < 7 ? 0 : (r < 9 ? 1 : 2);
    }
}

// The last search's path (walk mask) costs what Dijkstra finds, or is empty where
// Dijkstra finds none; true when there was a path.
bool ExpectDijkstrasCost(OvResNavMesh& rMesh, int32_t s, int32_t g, NavCostCallback pfnCost)
{
    const std::vector<int32_t>& path = rMesh.GetSearchRecord()->m_PolygonPath;
    const double reference = ReferenceCost(rMesh, s, g, OV_NAV_WALK_MASK, pfnCost);
    if (path.empty())
    {
        EXPECT_TRUE(std::isinf(reference)) << s << " -> " << g;
        return false;
    }
    double sum = 0.0;
    for (size_t i = 1; i < path.size(); ++i)
        sum += std::max(StepCost(rMesh, path[i - 1], path[i], pfnCost), OV_NAV_MIN_STEP_COST);
    EXPECT_NEAR(sum, reference, 1e-4 * (1.0 + reference)) << s << " -> " << g;
    return true;
}

// The search written plainly: the open set ordered by (total, insertion), one
// node a polygon, which an equal or cheaper one reached later replaces (open or
// closed). The polygon path, or empty.
std::vector<int32_t> ReferencePath(OvResNavMesh& rMesh, int32_t s, int32_t g, uint32_t uiMask, NavCostCallback pfnCost)
{
    struct Node
    {
        float m_fCost, m_fTotal;
        int32_t m_iPolygon, m_iParent;
    };
    std::vector<Node> nodes;
    std::set<std::pair<float, size_t>> open;
    std::map<int32_t, size_t> live;   // polygon -> its node, open or closed
    auto add = [&](int32_t q, int32_t iParent, float fCost) {
        nodes.push_back({fCost, rMesh.GetCentreDistance(q, g) + fCost, q, iParent});
        live[q] = nodes.size() - 1;
        open.insert({nodes.back().m_fTotal, nodes.size() - 1});
    };
    add(s, -1, 0.0f);
    while (!open.empty())
    {
        const size_t d = open.begin()->second;
        open.erase(open.begin());
        const int32_t p = nodes[d].m_iPolygon;
        if (p == g)
        {
            std::vector<int32_t> path;
            for (int32_t i = int32_t(d); i != -1; i = nodes[size_t(i)].m_iParent)
                path.insert(path.begin(), nodes[size_t(i)].m_iPolygon);
            return path;
        }
        const int32_t iBack = nodes[d].m_iParent == -1 ? -1 : nodes[size_t(nodes[d].m_iParent)].m_iPolygon;
        for (int32_t k = 0; k < 3; ++k)
        {
            const int32_t q = rMesh.GetPolygons()[p].m_aiNeighbour[k];
            if (q == -1 || q == iBack)
                continue;
            float fStep = pfnCost(&rMesh, p, k, uiMask);
            if (!(fStep >= OV_NAV_MIN_STEP_COST))
                fStep = OV_NAV_MIN_STEP_COST;
            const float fCost = fStep + nodes[d].m_fCost;
            if (auto it = live.find(q); it != live.end())
            {
                if (fCost > nodes[it->second].m_fCost)
                    continue;
                open.erase({nodes[it->second].m_fTotal, it->second});
                live.erase(it);
            }
            if (OvNavPasses(rMesh, q, uiMask))
                add(q, int32_t(d), fCost);
        }
    }
    return {};
}

// The physics world the path queries cast their rays into.
class OvNavPathTest : public ::testing::Test
{
protected:
    struct CacheInstaller
    {
        CacheInstaller() { OvCollisionCache::Install(); }
    } m_Installer;
    OvApp m_App;
    std::unique_ptr<OvPhysicsManager> m_pPhysics;

    OvNavPathTest() : m_pPhysics(new OvPhysicsManager)
    {
        m_pPhysics->m_uiExtFlags |= Bnf_Static;
        m_App.m_apCachedManagers[OvCached_Physics] = m_pPhysics.get();
    }
    ~OvNavPathTest() override
    {
        m_pPhysics->RemoveAllObjects();
        m_Bodies.clear();
        m_App.m_apCachedManagers[OvCached_Physics] = nullptr;
    }
    // A static body over the mesh, raised by fY.
    void AddBody(OvResNavMesh& rMesh, float fY = 0.0f)
    {
        auto pBody = std::make_unique<OvNavMeshBodyNode>();
        pBody->m_uiCollisionFlags |= OV_COLLISION_STATIC;
        pBody->SetShape(new OvCollShapeMesh(&rMesh));
        OvMatrix44 at;
        at.m[3][1] = fY;
        pBody->SetTransform(at, true);
        m_pPhysics->AddStaticObject(pBody.get());
        m_Bodies.push_back(std::move(pBody));
    }
    std::vector<std::unique_ptr<OvNavMeshBodyNode>> m_Bodies;
};
}  // namespace

TEST_F(OvNavPathTest, PointsForTheStandardCases)
{
    OvNavTestMesh grid;
    grid.Build(OvNavGrid(10));
    AddBody(*grid);
    const NavPolygon* P = grid->GetPolygons();

    // Same polygon: its centre only, whatever the flags.
    NavPathPoints out;
    grid->FindPath(P[55].m_vCentre, P[55].m_vCentre, out, 7, nullptr, 1, OV_NAV_WALK_MASK, &DistanceCost);
    ASSERT_EQ(out.m_Points.size(), 1u);
    EXPECT_EQ(out.m_Points[0].x, P[55].m_vCentre.x);

    // Adjacent and flat (flags 3): the centre, then the crossing of the diagonal.
    grid->FindPath(P[0].m_vCentre, P[1].m_vCentre, out, 3, nullptr, 1, OV_NAV_WALK_MASK, &DistanceCost);
    ASSERT_EQ(out.m_Points.size(), 2u);
    EXPECT_NEAR(out.m_Points[1].x, 0.5f, 1e-5f);
    EXPECT_NEAR(out.m_Points[1].z, 0.5f, 1e-5f);

    // No flags: every centre, the last twice; with the length the segments' sum.
    grid->FindPath(P[0].m_vCentre, P[199].m_vCentre, out, NAV_PATH_LENGTH, nullptr, 1, OV_NAV_WALK_MASK,
                   &DistanceCost);
    const std::vector<int32_t>& path = grid->GetSearchRecord()->m_PolygonPath;
    ASSERT_GT(path.size(), 10u);
    ASSERT_EQ(out.m_Points.size(), path.size() + 1);
    float fLength = 0.0f;
    for (size_t i = 0; i < path.size(); ++i)
    {
        EXPECT_EQ(out.m_Points[i].x, P[path[i]].m_vCentre.x);
        EXPECT_EQ(out.m_Points[i].z, P[path[i]].m_vCentre.z);
        if (i > 0)
            fLength += (P[path[i]].m_vCentre - P[path[i - 1]].m_vCentre).Length();
    }
    EXPECT_EQ(out.m_Points.back().x, P[path.back()].m_vCentre.x);
    EXPECT_NEAR(out.m_fLength, fLength, 1e-4f);

    // Straightened across a flat mesh: far fewer points than polygons.
    grid->FindPath(P[0].m_vCentre, P[199].m_vCentre, out, 3, nullptr, 1, OV_NAV_WALK_MASK, &DistanceCost);
    EXPECT_LT(out.m_Points.size(), 5u);
}

TEST_F(OvNavPathTest, ABentStripKeepsTheEdgePointTwice)
{
    // A flat triangle and one folded up steeply along the shared edge x = 1.
    OvPackCollMeshInput input;
    input.m_Name = "Bent";
    input.m_Triangles = {OvNavTri({0, 0, 0}, {0, 0, 1}, {1, 0, 1}), OvNavTri({0, 0, 0}, {1, 0, 1}, {1, 0.1f, 0}),
                         OvNavTri({1, 0, 1}, {2, 1.5f, 1}, {1, 0.1f, 0})};
    OvNavTestMesh mesh;
    mesh.Build(input);
    AddBody(*mesh);
    const NavPolygon* P = mesh->GetPolygons();
    ASSERT_LT(P[1].m_vNormal.Dot(P[2].m_vNormal), 0.9f);
    NavPathPoints out;
    mesh->FindPolygonPath(1, 2, out, 3, OV_NAV_WALK_MASK, &DistanceCost);
    ASSERT_EQ(out.m_Points.size(), 3u);
    EXPECT_EQ(out.m_Points[1].x, out.m_Points[2].x);
    EXPECT_EQ(out.m_Points[1].y, out.m_Points[2].y);
    EXPECT_NEAR(out.m_Points[1].x, 1.0f, 1e-5f);   // on the shared edge
}

TEST_F(OvNavPathTest, NoPathLeavesTheOutputAsTheCallerLeftIt)
{
    OvPackCollMeshInput input = OvNavGrid(10);
    input.m_Materials = {{"Walk", 0x80, 0}, {"Wall", 0x10000, 0}};
    for (auto& t : input.m_Triangles)
        t.m_iMaterial = 0;
    // Polygon 0's neighbours fail the mask.
    OvNavTestMesh mesh;
    OvNavTestMesh other;
    {
        OvNavTestMesh probe;
        probe.Build(OvNavGrid(10));
        for (int32_t q : probe->GetPolygons()[0].m_aiNeighbour)
            if (q != -1)
                input.m_Triangles[size_t(q)].m_iMaterial = 1;
    }
    mesh.Build(input);
    AddBody(*mesh);
    OvPackCollMeshInput far = OvNavGrid(2);
    for (auto& t : far.m_Triangles)
        for (auto& v : t.m_afVertex)
            v[0] += 20.0f;
    other.Build(far);
    AddBody(*other);
    const NavPolygon* P = mesh->GetPolygons();

    // Cut the grid along the row z in [5, 6].
    for (int32_t i = 100; i < 120; ++i)
        mesh->BlockPolygon(i);
    struct Case
    {
        const char* pcWhat;
        OvVector3 start;
        OvVector3 goal;
    };
    const OvVector3 above(0, 0.6f, 0);
    const Case cases[] = {
        {"cut off by the blocked row", P[50].m_vCentre, P[150].m_vCentre},
        {"start's neighbours fail the mask", P[0].m_vCentre, P[0].m_vCentre},
        {"start above the ray", P[50].m_vCentre + above, P[60].m_vCentre},
        {"goal over another mesh", P[50].m_vCentre, other->GetPolygons()[0].m_vCentre},
    };
    for (const Case& c : cases)
    {
        NavPathPoints out;
        out.m_Points = {OvVector3(9, 9, 9)};
        out.m_fLength = -1.0f;
        mesh->FindPath(c.start, c.goal, out, 7, nullptr, 1, OV_NAV_WALK_MASK, &DistanceCost);
        ASSERT_EQ(out.m_Points.size(), 1u) << c.pcWhat;
        EXPECT_EQ(out.m_Points[0].x, 9.0f) << c.pcWhat;
        EXPECT_EQ(out.m_fLength, -1.0f) << c.pcWhat;
    }
    // Just inside the ray's half length it is found again.
    NavPathPoints out;
    mesh->FindPath(P[50].m_vCentre + OvVector3(0, 0.45f, 0), P[60].m_vCentre, out, 0, nullptr, 1, OV_NAV_WALK_MASK,
                   &DistanceCost);
    EXPECT_FALSE(out.m_Points.empty());
}

TEST(OvNavSearchOrder, EqualCostReplacesAndEqualTotalsKeepInsertionOrder)
{
    // Around the inner vertex (1, 1) of a 2 x 2 grid the triangles 0, 1, 2, 7, 6, 5
    // form a ring; 7 is three steps from 0 both ways.
    OvNavTestMesh mesh;
    mesh.m_pMesh.reset(new FlatHeuristicMesh);
    mesh.Build(OvNavGrid(2));
    ASSERT_EQ(mesh->GetPolygons()[0].m_aiNeighbour[0], 1);
    ASSERT_EQ(mesh->GetPolygons()[0].m_aiNeighbour[1], 5);
    g_Expanded.clear();
    g_fScriptedCost = 1.0f;
    NavPathPoints out;
    mesh->FindPolygonPath(0, 7, out, 0, OV_NAV_ANY_MASK, &ScriptedCost);
    // 1 and 5 tie at total 1 and leave the open list in the order they came;
    // 7, reached again through 6 at the same cost, takes 6 as its parent.
    ASSERT_GE(g_Expanded.size(), 3u);
    EXPECT_EQ(g_Expanded[0], 0);
    EXPECT_EQ(g_Expanded[1], 1);
    EXPECT_EQ(g_Expanded[2], 5);
    EXPECT_EQ(mesh->GetSearchRecord()->m_PolygonPath, (std::vector<int32_t>{0, 5, 6, 7}));
}

TEST(OvNavSearchOrder, ZeroOrNaNStepsCannotReopenNodesForEver)
{
    OvNavTestMesh mesh;
    mesh.Build(OvNavGrid(4));
    // The goal is walled in: the search must run dry.
    for (int32_t q : std::vector<int32_t>(std::begin(mesh->GetPolygons()[20].m_aiNeighbour),
                                          std::end(mesh->GetPolygons()[20].m_aiNeighbour)))
        if (q != -1)
            mesh->BlockPolygon(q);
    for (float fCost : {0.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        g_fScriptedCost = fCost;
        NavPathPoints out;
        mesh->FindPolygonPath(0, 20, out, 0, OV_NAV_ANY_MASK, &ScriptedCost);
        EXPECT_TRUE(out.m_Points.empty());
        mesh->FindPolygonPath(0, 31, out, 0, OV_NAV_ANY_MASK, &ScriptedCost);
        EXPECT_FALSE(out.m_Points.empty());
    }
    g_fScriptedCost = 1.0f;
}

TEST(OvNavSearchOrder, FoundPathsCostWhatDijkstraFindsOnRandomlyBlockedMeshes)
{
    std::mt19937 random(1234);
    for (float fJitter : {0.0f, 0.3f})
    {
        OvPackCollMeshInput input = OvNavGrid(10, fJitter, 99);
        SetRandomSurfaces(input, random);
        OvNavTestMesh mesh;
        mesh.Build(input);
        for (int iBlock = 0; iBlock < 15; ++iBlock)
            mesh->BlockPolygon(int32_t(random() % 200));
        uint32_t uiFound = 0, uiMissing = 0;
        for (int iPair = 0; iPair < 60; ++iPair)
        {
            const int32_t s = int32_t(random() % 200), g = int32_t(random() % 200);
            NavPathPoints out;
            mesh->FindPolygonPath(s, g, out, 0, OV_NAV_WALK_MASK, &ClearanceCost);
            if (ExpectDijkstrasCost(*mesh, s, g, &ClearanceCost))
                ++uiFound;
            else
                ++uiMissing;
        }
        EXPECT_GT(uiFound, 20u);
        EXPECT_GT(uiMissing, 0u);
    }
}

TEST(OvNavSearchOrder, PolygonsOutsideTheMeshFindNoPath)
{
    OvNavTestMesh mesh;
    mesh.Build(OvNavGrid(2));
    for (auto [s, g] : {std::pair{-1, 3}, {3, -1}, {8, 3}, {3, 8}, {0, 1 << 30}})
    {
        NavPathPoints out;
        mesh->FindPolygonPath(s, g, out, 0, OV_NAV_ANY_MASK, &DistanceCost);
        EXPECT_TRUE(mesh->GetSearchRecord()->m_PolygonPath.empty()) << s << " -> " << g;
        EXPECT_TRUE(out.m_Points.empty()) << s << " -> " << g;
    }
}

TEST(OvNavSearchOrder, ThePoolStartsEverySearchWithAGrowStepOf512)
{
    // Without a heuristic the search takes in the whole grid (1,800 polygons).
    OvNavTestMesh mesh;
    mesh.m_pMesh.reset(new FlatHeuristicMesh);
    mesh.Build(OvNavGrid(30));
    NavPathPoints out;
    g_fScriptedCost = 1.0f;
    mesh->FindPolygonPath(0, int32_t(mesh->GetPolygonCount() - 1), out, 0, OV_NAV_ANY_MASK, &ScriptedCost);
    ASSERT_GT(NavSearch::GetPoolCapacity(), 512u);
    EXPECT_NE(NavSearch::GetPoolGrowStep(), 512u);
    mesh->FindPolygonPath(3, 3, out, 0, OV_NAV_ANY_MASK, &DistanceCost);
    EXPECT_EQ(NavSearch::GetPoolGrowStep(), 512u);
}

TEST(OvNavSearchOrder, LargeGridPathsMatchThePlainSearchAndDijkstrasCost)
{
    // 64 x 64 cells (8,192 polygons), full of equal totals, with rough and walled
    // cells and blocked polygons. (One mesh: the polygon build is quadratic.)
    std::mt19937 random(5678);
    OvPackCollMeshInput input = OvNavGrid(64);
    SetRandomSurfaces(input, random);
    OvNavTestMesh mesh;
    mesh.Build(input);
    const int32_t iCount = int32_t(mesh->GetPolygonCount());
    ASSERT_EQ(iCount, 8192);
    for (int iBlock = 0; iBlock < 300; ++iBlock)
        mesh->BlockPolygon(int32_t(random() % uint32_t(iCount)));
    std::vector<std::pair<int32_t, int32_t>> pairs = {{0, iCount - 1}, {127, iCount - 128}, {iCount / 2, 5}};
    for (int i = 0; i < 12; ++i)
        pairs.push_back({int32_t(random() % uint32_t(iCount)), int32_t(random() % uint32_t(iCount))});
    uint32_t uiFound = 0;
    for (NavCostCallback pfnCost : {&DistanceCost, &ClearanceCost})
        for (auto [s, g] : pairs)
        {
            NavPathPoints out;
            mesh->FindPolygonPath(s, g, out, 0, OV_NAV_WALK_MASK, pfnCost);
            const std::vector<int32_t>& path = mesh->GetSearchRecord()->m_PolygonPath;
            EXPECT_EQ(path, ReferencePath(*mesh, s, g, OV_NAV_WALK_MASK, pfnCost)) << s << " -> " << g;
            if (ExpectDijkstrasCost(*mesh, s, g, pfnCost))
                ++uiFound;
        }
    EXPECT_GT(uiFound, 15u);
}

#ifndef NDEBUG
namespace
{
OvResNavMesh* g_pReentered = nullptr;
float ReenteringCost(OvResNavMesh* pMesh, int32_t p, int32_t k, uint32_t uiMask)
{
    NavPathPoints inner;
    g_pReentered->FindPolygonPath(0, 1, inner, 0, OV_NAV_ANY_MASK, &DistanceCost);
    return 1.0f;
}
}  // namespace

TEST(OvNavSearchOrderDeathTest, ASearchStartedInsideAnotherFailsAnAssertion)
{
    OvNavTestMesh mesh;
    mesh.Build(OvNavGrid(2));
    g_pReentered = mesh.m_pMesh.get();
    NavPathPoints out;
    EXPECT_DEATH(mesh->FindPolygonPath(0, 7, out, 0, OV_NAV_ANY_MASK, &ReenteringCost), "failed assertion");
}
#endif
