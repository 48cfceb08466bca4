// The polygon graph of navigation meshes: adjacency by vertex-index pairs, centres,
// clearance, the queries, counted blocking and the debug layers that read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "actor/OvNavTestMesh.h"
#include "core/OvRGBA.h"
#include "physics/OvPhysicsDebugDrawSink.h"

namespace
{
bool Lists(const std::vector<int32_t>& slots, int32_t v)
{
    return std::find(slots.begin(), slots.end(), v) != slots.end();
}

// Copies the three neighbour slots out by value, so a result taken before a block or unblock stays
// a snapshot to compare against. A slot of -1 has no neighbour.
std::vector<int32_t> Slots(OvResNavMesh& rMesh, int32_t p)
{
    const NavPolygon& polygon = rMesh.GetPolygons()[p];
    return {polygon.m_aiNeighbour[0], polygon.m_aiNeighbour[1], polygon.m_aiNeighbour[2]};
}

// Clearance computed from the definition over the mesh's own slots and materials.
float BruteForceClearance(OvResNavMesh& rMesh, int32_t p, uint32_t uiMask)
{
    const uint32_t n = rMesh.GetPolygonCount();
    // True when all three slots hold a polygon that passes the mask. The flags of q itself are not
    // looked at here; only p is tested for that, further down.
    auto fullRing = [&](int32_t q) {
        for (int32_t r : Slots(rMesh, q))
            if (r == -1 || !OvNavPasses(rMesh, r, uiMask))
                return false;
        return true;
    };
    // A polygon counts as boundary when its own ring is incomplete or when a neighbour's ring is,
    // so the zero zone reaches one polygon in from the rim. The own ring must be tested first:
    // once it is full, no slot is -1 and the second loop can safely index the polygons with r.
    auto boundary = [&](int32_t q) {
        if (!fullRing(q))
            return true;
        for (int32_t r : Slots(rMesh, q))
            if (!fullRing(r))
                return true;
        return false;
    };
    if (!OvNavPasses(rMesh, p, uiMask) || boundary(p))
        return 0.0f;
    // A start value far above real squared distances. If no polygon is boundary it is never
    // lowered, and its root, about 5.83e18, is the result the octahedron test expects.
    double best = 3.4028235e37;
    const OvCollMeshTriangle* t = rMesh.GetTriangle(uint32_t(p));
    for (uint32_t q = 0; q < n; ++q)
    {
        if (!boundary(int32_t(q)))
            continue;
        // The distance runs from the centre of the boundary polygon to the nearest of p's three
        // vertices, not from centre to centre. Squares are compared and the root is taken once at
        // the end.
        for (uint32_t v = 0; v < 3; ++v)
            best = std::min(best, double((rMesh.GetPolygons()[q].m_vCentre - t->GetVertex(v)).LengthSquared()));
    }
    return float(std::sqrt(best));
}

// A closed octahedron (eight faces, every edge shared by exactly two).
OvPackCollMeshInput Octahedron()
{
    const OvVector3 px(1, 0, 0), nx(-1, 0, 0), py(0, 1, 0), ny(0, -1, 0), pz(0, 0, 1), nz(0, 0, -1);
    OvPackCollMeshInput input;
    input.m_Name = "Octahedron";
    // The first four faces meet at py and the last four at ny. Each edge is walked in opposite
    // directions by its two faces, for example px to py in face 0 and py to px in face 3.
    input.m_Triangles = {OvNavTri(px, py, pz), OvNavTri(pz, py, nx), OvNavTri(nx, py, nz), OvNavTri(nz, py, px),
                         OvNavTri(px, pz, ny), OvNavTri(pz, nx, ny), OvNavTri(nx, nz, ny), OvNavTri(nz, px, ny)};
    return input;
}
}  // namespace

TEST(OvResNavMeshAdjacency, SharedIndicesLinkWhileEqualPositionsUnderOtherIndicesDoNot)
{
    for (bool bNoWeld : {false, true})
    {
        OvPackCollMeshInput input;
        // Opposite winding along the shared edge (0,0,0)-(1,0,1).
        input.m_Triangles = {OvNavTri({0, 0, 0}, {0, 0, 1}, {1, 0, 1}), OvNavTri({0, 0, 0}, {1, 0, 1}, {1, 0, 0})};
        input.m_bNoWeld = bNoWeld;
        OvNavTestMesh mesh;
        mesh.Build(input);
        // The shared edge runs from the last vertex back to the first in triangle 0, yet the link
        // sits in slot 0: slots fill from the front as links are found and do not stand for edge
        // numbers. With welding off, the equal corners keep separate indices and nothing links.
        EXPECT_EQ(Slots(*mesh, 0), (std::vector<int32_t>{bNoWeld ? -1 : 1, -1, -1})) << bNoWeld;
        EXPECT_EQ(Slots(*mesh, 1), (std::vector<int32_t>{bNoWeld ? -1 : 0, -1, -1})) << bNoWeld;
    }
}

TEST(OvResNavMeshAdjacency, AFanOfThreeOnOneEdgeLinksTheFirstTwoOnly)
{
    OvPackCollMeshInput input;
    // All three triangles use the edge between (0,0,0) and (1,0,0). The first two pair up on it,
    // and the third, which shares no other edge, is left with three open slots.
    input.m_Triangles = {OvNavTri({0, 0, 0}, {0.5f, 0, 1}, {1, 0, 0}), OvNavTri({1, 0, 0}, {0.5f, 0, -1}, {0, 0, 0}),
                         OvNavTri({0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0})};
    OvNavTestMesh mesh;
    mesh.Build(input);
    EXPECT_EQ(Slots(*mesh, 0)[0], 1);
    EXPECT_EQ(Slots(*mesh, 1)[0], 0);
    EXPECT_EQ(Slots(*mesh, 2), (std::vector<int32_t>{-1, -1, -1}));
}

TEST(OvResNavMeshAdjacency, SlotsFollowTheOrderTheSharedEdgesAreFound)
{
    // The centre triangle (A, B, C) comes last; its edges are linked in the order
    // AB, BC, CA, which finds neighbours 1, 2 and 0.
    const OvVector3 a(0, 0, 0), b(0, 0, 2), c(2, 0, 0);
    OvPackCollMeshInput input;
    input.m_Triangles = {OvNavTri(a, c, {1, 0, -2}), OvNavTri(b, a, {-2, 0, 1}), OvNavTri(c, b, {2, 0, 2}),
                         OvNavTri(a, b, c)};
    OvNavTestMesh mesh;
    mesh.Build(input);
    // The order 1, 2, 0 follows the edges of the centre triangle. Filling by ascending neighbour
    // index would give 0, 1, 2 instead.
    EXPECT_EQ(Slots(*mesh, 3), (std::vector<int32_t>{1, 2, 0}));
}

TEST(OvResNavMeshAdjacency, ClosedMeshesMatchAnEdgeToFacesMap)
{
    OvPackCollMeshInput tetra;
    tetra.m_Triangles = {OvNavTri({0, 0, 0}, {1, 0, 0}, {0, 0, 1}), OvNavTri({0, 0, 0}, {0, 1, 0}, {1, 0, 0}),
                         OvNavTri({0, 0, 0}, {0, 0, 1}, {0, 1, 0}), OvNavTri({1, 0, 0}, {0, 1, 0}, {0, 0, 1})};
    for (const OvPackCollMeshInput& input : {tetra, Octahedron()})
    {
        OvNavTestMesh mesh;
        mesh.Build(input);
        std::map<std::pair<uint32_t, uint32_t>, std::vector<int32_t>> faces;
        for (uint32_t i = 0; i < mesh->GetTriangleCount(); ++i)
            for (uint32_t k = 0; k < 3; ++k)
            {
                uint32_t u = mesh->GetTriangle(i)->m_auiVertex[k], w = mesh->GetTriangle(i)->m_auiVertex[(k + 1) % 3];
                // The smaller index goes first in the key, so both winding directions of an edge
                // land in the same entry.
                faces[{std::min(u, w), std::max(u, w)}].push_back(int32_t(i));
            }
        // Multisets compare the neighbours without regard to slot order, which the test above
        // covers, while still counting a neighbour that appears twice.
        std::vector<std::multiset<int32_t>> expected(mesh->GetTriangleCount());
        for (const auto& [edge, list] : faces)
        {
            // Stops the test before list[1] is read if an edge does not have exactly two faces.
            ASSERT_EQ(list.size(), 2u);
            expected[size_t(list[0])].insert(list[1]);
            expected[size_t(list[1])].insert(list[0]);
        }
        for (uint32_t i = 0; i < mesh->GetTriangleCount(); ++i)
        {
            const std::vector<int32_t> slots = Slots(*mesh, int32_t(i));
            EXPECT_EQ(std::multiset<int32_t>(slots.begin(), slots.end()), expected[i]) << i;
        }
    }
}

TEST(OvResNavMeshAdjacency, CentresUseTheShortThirdAndCoincidentCentresAreZeroApart)
{
    // The same triangle twice with reversed winding: all three edges shared, the
    // centres coincide.
    OvPackCollMeshInput input;
    input.m_Triangles = {OvNavTri({3, 0, 0}, {0, 0, 3}, {0, 3, 0}), OvNavTri({3, 0, 0}, {0, 3, 0}, {0, 0, 3})};
    OvNavTestMesh mesh;
    mesh.Build(input);
    const NavPolygon& p = mesh->GetPolygons()[0];
    // The corner x values 3, 0 and 0 add up to 3, and 3 * 0.333333 gives about 0.999999. The exact
    // comparison here and the inequality below pin the shortened constant, which a division by
    // three would not reproduce.
    EXPECT_EQ(p.m_vCentre.x, 3.0f * 0.333333f);
    EXPECT_NE(p.m_vCentre.x, 1.0f);
    // Each shared edge takes its own slot, so the same neighbour is listed three times and is not
    // merged into one entry.
    EXPECT_EQ(Slots(*mesh, 0), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(p.m_afNeighbourDistance[0], 0.0f);
    // Distinct centres have 0.0001 taken off their distance, as the queries test shows. Coincident
    // ones must give 0 and not a negative value.
    EXPECT_EQ(mesh->GetCentreDistance(0, 1), 0.0f);
}

TEST(OvResNavMeshClearance, RimAndOneRingAreZeroAndDeeperPolygonsMatchABruteForce)
{
    // The jittered grid repeats the comparison on irregular triangles, where distances are not as
    // uniform as on the regular one.
    for (float fJitter : {0.0f, 0.3f})
    {
        OvPackCollMeshInput input = OvNavGrid(10, fJitter);
        OvNavTestMesh mesh;
        mesh.Build(input);
        ASSERT_EQ(mesh->GetPolygonCount(), 200u);
        uint32_t uiPositive = 0;
        for (uint32_t i = 0; i < 200; ++i)
        {
            const float f = mesh->GetPolygonClearance(i, OV_NAV_WALK_MASK);
            EXPECT_FLOAT_EQ(f, BruteForceClearance(*mesh, int32_t(i), OV_NAV_WALK_MASK)) << i;
            uiPositive += f > 0.0f;
        }
        // Keeps the comparison meaningful: if clearance were zero everywhere, the two computations
        // could agree without measuring anything.
        EXPECT_GT(uiPositive, 50u);
        if (fJitter == 0.0f)
        {
            // A rim triangle, one whose neighbour is on the rim, and one in the middle.
            EXPECT_EQ(mesh->GetPolygonClearance(0), 0.0f);
            // Polygon indices are 2 * (row * 10 + column) plus 0 or 1 for the half of the cell.
            // This one is 21, the second half of the cell in row 1, column 0.
            EXPECT_EQ(mesh->GetPolygonClearance(2 * (1 * 10 + 0) + 1), 0.0f);
            EXPECT_GT(mesh->GetPolygonClearance(2 * (5 * 10 + 5)), 2.0f);
        }
    }
}

TEST(OvResNavMeshClearance, AFailingNeighbourCountsLikeAMissingOne)
{
    // Flags 0x10000 fail the walk mask: a row of such triangles through the middle.
    OvPackCollMeshInput input = OvNavGrid(10);
    input.m_Materials = {{"Walk", 0x80, 0}, {"Wall", 0x10000, 0}};
    // A row of the grid holds 20 triangles, so i / 20 is the row number and triangles 100 to 119
    // become wall.
    for (size_t i = 0; i < input.m_Triangles.size(); ++i)
        input.m_Triangles[i].m_iMaterial = (i / 20 == 5) ? 1 : 0;
    OvNavTestMesh mesh;
    mesh.Build(input);
    for (uint32_t i = 0; i < 200; ++i)
        EXPECT_FLOAT_EQ(mesh->GetPolygonClearance(i), BruteForceClearance(*mesh, int32_t(i), OV_NAV_WALK_MASK)) << i;
    // Next to the row, and the row itself, nothing is clear.
    EXPECT_EQ(mesh->GetPolygonClearance(2 * (4 * 10 + 5)), 0.0f);
    EXPECT_EQ(mesh->GetPolygonClearance(2 * (5 * 10 + 5)), 0.0f);
    EXPECT_TRUE(mesh->IsNearBoundary(2 * (4 * 10 + 5), OV_NAV_WALK_MASK));
}

TEST(OvResNavMeshClearance, AMeshWithoutBoundaryGivesTheHugeDistance)
{
    OvNavTestMesh mesh;
    mesh.Build(Octahedron());
    // Each face has a full ring and so do its neighbours, so no boundary exists to measure to and
    // the start value of the search shows through as its square root.
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_NEAR(mesh->GetPolygonClearance(i), 5.8e18f, 0.1e18f);
}

TEST(OvResNavMeshQueries, CentreDistanceNearestPolygonAndEmptyMesh)
{
    OvNavTestMesh mesh;
    mesh.Build(OvNavGrid(2));
    const float d = (mesh->GetPolygons()[0].m_vCentre - mesh->GetPolygons()[1].m_vCentre).Length();
    // The stored distance is a little shorter than the real one, by 0.0001. A polygon's distance
    // to itself is 0 and does not go below it.
    EXPECT_FLOAT_EQ(mesh->GetCentreDistance(0, 1), d - 0.0001f);
    EXPECT_EQ(mesh->GetCentreDistance(0, 0), 0.0f);
    // A point equally far from the centres of 0 and 1 (on the cell's diagonal) picks 0.
    const OvVector3 mid = (mesh->GetPolygons()[0].m_vCentre + mesh->GetPolygons()[1].m_vCentre) * 0.5f;
    EXPECT_EQ(mesh->FindNearestPolygon(mid), 0);
    EXPECT_EQ(mesh->FindNearestPolygon(mesh->GetPolygons()[5].m_vCentre), 5);

    OvNavTestMesh empty;
    empty.Build(OvPackCollMeshInput());
    // With no polygons there is no index to return, so the caller gets -1 and must check for it
    // before indexing.
    EXPECT_EQ(empty->FindNearestPolygon(OvVector3()), -1);
}

TEST(OvResNavMeshBlocking, CountedBlocksAndLinksToFreeNeighboursOnly)
{
    OvNavTestMesh mesh;
    mesh.Build(OvNavGrid(3));
    // The links as built, kept with their slot order, so the end of the blocking sequence can be
    // compared with them exactly.
    const std::vector<int32_t> built0 = Slots(*mesh, 0), built1 = Slots(*mesh, 1);
    // The steps below only mean something if 0 and 1 are neighbours, so the test stops here when
    // they are not.
    ASSERT_TRUE(Lists(built0, 1));

    // Block and unblock both return the new count. Two blocks need two unblocks: after the first
    // unblock the count is 1, the polygon is still blocked and its links stay cut.
    EXPECT_EQ(mesh->BlockPolygon(1), 1u);
    EXPECT_EQ(mesh->BlockPolygon(1), 2u);
    EXPECT_EQ(Slots(*mesh, 1), (std::vector<int32_t>{-1, -1, -1}));
    EXPECT_FALSE(Lists(Slots(*mesh, 0), 1));
    EXPECT_EQ(mesh->UnblockPolygon(1), 1u);
    EXPECT_TRUE(mesh->IsPolygonBlocked(1));
    EXPECT_EQ(Slots(*mesh, 1), (std::vector<int32_t>{-1, -1, -1}));

    // Block 0 too: unblocking 1 keeps the cut to 0, unblocking 0 restores it.
    mesh->BlockPolygon(0);
    EXPECT_EQ(mesh->UnblockPolygon(1), 0u);
    EXPECT_FALSE(Lists(Slots(*mesh, 1), 0));
    // The links of 1 to its other, free neighbours are back; only the one to 0 is still missing,
    // because 0 is blocked.
    EXPECT_NE(Slots(*mesh, 1), (std::vector<int32_t>{-1, -1, -1}));
    EXPECT_EQ(mesh->UnblockPolygon(0), 0u);
    EXPECT_EQ(Slots(*mesh, 0), built0);
    EXPECT_EQ(Slots(*mesh, 1), built1);

    // Polygon 4 is blocked and never unblocked by hand, so the restore has to clear its count as
    // well as put back the saved links of each polygon.
    mesh->BlockPolygon(4);
    mesh->RestoreAllLinks();
    EXPECT_FALSE(mesh->IsPolygonBlocked(4));
    for (uint32_t i = 0; i < mesh->GetPolygonCount(); ++i)
        EXPECT_EQ(Slots(*mesh, int32_t(i)), std::vector<int32_t>(std::begin(mesh->GetSearchRecord()->m_Blocks[i].m_aiSaved),
                                                                std::end(mesh->GetSearchRecord()->m_Blocks[i].m_aiSaved)));
}

TEST(OvResNavMeshQueries, NearBoundaryTestsTwoRingsOfNeighbours)
{
    OvPackCollMeshInput input = OvNavGrid(10);
    input.m_Materials = {{"Walk", 0x80, 0}, {"Wall", 0x10000, 0}};
    // Index 110, the first triangle of the cell in row 5, column 5, far enough from the rim that
    // only the wall material can make it near a boundary.
    const int32_t iMiddle = 2 * (5 * 10 + 5);
    for (auto& t : input.m_Triangles)
        t.m_iMaterial = 0;
    input.m_Triangles[size_t(iMiddle)].m_iMaterial = 1;
    OvNavTestMesh mesh;
    mesh.Build(input);
    // The own triangle is not tested, but the neighbours' slots lead back to it.
    EXPECT_TRUE(mesh->IsNearBoundary(uint32_t(iMiddle), OV_NAV_WALK_MASK));
    EXPECT_FALSE(mesh->IsNearBoundary(uint32_t(iMiddle), OV_NAV_ANY_MASK));
    const int32_t iNeighbour = Slots(*mesh, iMiddle)[0];
    // The neighbour has the wall triangle directly in a slot, so it is near a boundary for the
    // walk mask. Under the mask that lets the wall pass, the same place is interior.
    EXPECT_TRUE(mesh->IsNearBoundary(uint32_t(iNeighbour), OV_NAV_WALK_MASK));
    EXPECT_FALSE(mesh->IsNearBoundary(uint32_t(iNeighbour), OV_NAV_ANY_MASK));
    // One ring from the rim: a neighbour's neighbour has an open slot.
    EXPECT_TRUE(mesh->IsNearBoundary(2 * (1 * 10 + 0) + 1, OV_NAV_ANY_MASK));
    EXPECT_FALSE(mesh->IsNearBoundary(2 * (3 * 10 + 3), OV_NAV_ANY_MASK));
}

TEST(OvResNavMeshDebugLayers, EdgesPathFindAndClearanceColours)
{
    OvPackCollMeshInput input = OvNavGrid(10);
    input.m_Materials = {{"Walk", 0x80, 0}};
    for (auto& t : input.m_Triangles)
        t.m_iMaterial = 0;
    OvNavTestMesh mesh;
    mesh.Build(input);
    const uint32_t uiSaved = OvCollDebugInfo();
    // Selects the layer through the global debug setting before asking for the colour, so each
    // call stands alone. The packed word is unpacked to compare single channels.
    auto colour = [&](uint32_t uiLayer, uint32_t i) {
        OvCollDebugInfo() = uiLayer;
        return OvRGBA::FromWord(mesh->GetTriangleDebugColour(i, 0xFF808080u, false, OvVector3(0, 1, 0)));
    };
    const uint32_t uiRim = 0, uiInner = 2 * (5 * 10 + 5);
    // Shading off scales the layer colour by 0.2.
    EXPECT_EQ(colour(5, uiRim).r, 51);
    EXPECT_EQ(colour(5, uiRim).g, 0);
    EXPECT_EQ(colour(5, uiInner).g, 51);
    EXPECT_EQ(colour(5, uiInner).r, 0);
    EXPECT_EQ(colour(6, uiRim).r, 51);     // walkable near the boundary
    EXPECT_EQ(colour(6, uiInner).g, 51);   // walkable, clear
    mesh->BlockPolygon(int32_t(uiInner));
    // On layer 6 a blocked polygon turns blue, although the same one was green as walkable and
    // clear just above.
    EXPECT_EQ(colour(6, uiInner).b, 51);
    mesh->UnblockPolygon(int32_t(uiInner));
    // Clearance is capped at 0.4 because 0.4 * 637.5 = 255 just fills a byte; a larger value would
    // no longer fit. After the 0.2 shading this gives 51, while the rim with clearance 0 stays at
    // 0.
    const float fClearance = std::min(mesh->GetPolygonClearance(uiInner), 0.4f);
    EXPECT_EQ(colour(7, uiInner).g, uint8_t(uint8_t(fClearance * 637.5f) * 0.2f));
    EXPECT_EQ(colour(7, uiInner).g, 51);
    EXPECT_EQ(colour(7, uiRim).g, 0);
    // The setting is global, so it has to be put back for whatever runs next.
    OvCollDebugInfo() = uiSaved;
}

TEST(OvResNavMeshRuntimeData, AVisibilityMeshBuildsNoPolygonsAndDeletingFreesThem)
{
    OvPackCollMeshInput input = OvNavGrid(2);
    // Apart from the name, the input equals that of the second mesh below, so the name alone
    // decides that no polygons are built. The search record still exists.
    input.m_Name = "room_Ov_PvS_3";
    OvNavTestMesh pvs;
    pvs.Build(input);
    EXPECT_EQ(pvs->GetPolygons(), nullptr);
    EXPECT_NE(pvs->GetSearchRecord(), nullptr);

    OvNavTestMesh mesh;
    mesh.Build(OvNavGrid(2));
    ASSERT_NE(mesh->GetPolygons(), nullptr);
    mesh->DeleteRuntimeData();
    EXPECT_EQ(mesh->GetPolygons(), nullptr);
    EXPECT_EQ(mesh->GetSearchRecord(), nullptr);
}
