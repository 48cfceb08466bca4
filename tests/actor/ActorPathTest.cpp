// Actor paths: generation on nav meshes (straight line, search with detour,
// fallbacks, failures), the search cost, subdivision, the two-ray direct test,
// the cursor operations and the debug drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/OvDebugLineSink.h"
#include "physics/OvCollShapeBox.h"

#include "OvActorPathTestFixture.h"

namespace
{
// Records one colour per DrawLineList call, whatever the number of points, so the counts in the
// drawing test are counts of calls.
class LineRecorder : public OvDebugLineSink
{
public:
    void DrawLineList(uint32_t uiColour, const OvVector3*, uint32_t) override { m_Colours.push_back(uiColour); }
    std::vector<uint32_t> m_Colours;
};

// Compares each axis on its own within 1e-4 and carries on after a mismatch; pcWhat tells which
// point failed.
void ExpectPoint(const OvVector3& a, const OvVector3& b, const char* pcWhat)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << pcWhat;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << pcWhat;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << pcWhat;
}
}  // namespace

TEST_F(OvActorPathTest, AClearLineGivesFiveEvenPointsAndDirect)
{
    Floor(OvNavGrid(10));
    Place(OvVector3(1.5f, 0, 1.5f));
    ActorPath path;
    path.m_fMaxSegmentLength = 2.0f;
    ASSERT_TRUE(path.Generate(m_pActor, OvVector3(8.5f, 0, 1.5f)));
    EXPECT_EQ(path.m_uiDirect, 1u);
    ASSERT_EQ(path.m_Route.m_Points.size(), 5u);
    // The 7 m line is cut into four parts of 1.75 m, which puts x at 1.5, 3.25, 5, 6.75 and 8.5.
    // Each part is already below the 2 m limit.
    for (int i = 0; i < 5; ++i)
        ExpectPoint(path.m_Route.m_Points[size_t(i)], OvVector3(1.5f + 1.75f * float(i), 0, 1.5f), "point");
    EXPECT_TRUE(path.IsValid());
    EXPECT_TRUE(path.UsesSpline(&path.m_OwnSpline));
    EXPECT_NEAR(path.GetLength(), 7.0f, 1e-3f);
    EXPECT_EQ(path.GetParameter(), 0.0f);
}

TEST_F(OvActorPathTest, AWallMakesTheSearchGoRoundIt)
{
    // Cells x 4 missing below z 8, and a wall down their middle.
    Floor(OvNavGridWithout(10, [](int x, int z) { return x == 4 && z < 8; }));
    // The wall stands across the straight line at x 4.5 and ends at z 8, where the missing cells
    // end too, so the only way over is the strip from z 8 to 10.
    AddMesh(OvNavWall(4.5f, 0, 4.5f, 8, 0x100u));
    Place(OvVector3(2.5f, 0, 2.5f));
    ActorPath path;
    path.m_fMaxSegmentLength = 2.0f;
    ASSERT_TRUE(path.Generate(m_pActor, OvVector3(6.5f, 0, 2.5f)));
    EXPECT_EQ(path.m_uiDirect, 0u);
    const std::vector<OvVector3>& rPoints = path.m_Route.m_Points;
    // The straight-line fallback has exactly five points, so more than five shows that the search
    // result was used.
    ASSERT_GT(rPoints.size(), 5u);
    ExpectPoint(rPoints.front(), OvVector3(2.5f, 0, 2.5f), "start");
    ExpectPoint(rPoints.back(), OvVector3(6.5f, 0, 2.5f), "goal");
    float fMaxZ = 0.0f;
    // Stopping one short keeps i + 1 in range. The last point is left out of fMaxZ, which does no
    // harm since the goal lies at z 2.5.
    for (size_t i = 0; i + 1 < rPoints.size(); ++i)
    {
        fMaxZ = std::max(fMaxZ, rPoints[i].z);
        EXPECT_LE((rPoints[i + 1] - rPoints[i]).Length(), 2.0f + 1e-4f) << i;
    }
    EXPECT_GE(fMaxZ, 8.0f);
    // The straight distance is 4 m, while even the shortest line that touches z 8 on the way takes
    // two legs of about 5.85 m, or 11.7 m in all.
    EXPECT_GT(path.GetLength(), 10.0f);
}

TEST_F(OvActorPathTest, GenerationFailsWithoutANavMeshAndChangesNothing)
{
    ActorPath path;
    const OvVector3 points[5] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    // The path is made valid and its cursor moved off the start first, so that a failed Generate
    // would have something to disturb.
    path.SetFromPoints(points, 5);
    path.SetParameter(0.5f);
    // Each call tries to generate again and then checks the old points, parameter and validity, so
    // the cases below build on the same untouched path.
    const auto expectUnchanged = [&](const char* pcWhat) {
        EXPECT_FALSE(path.Generate(m_pActor, OvVector3(5, 0, 5))) << pcWhat;
        EXPECT_EQ(path.m_Route.m_Points.size(), 5u) << pcWhat;
        EXPECT_EQ(path.GetParameter(), 0.5f) << pcWhat;
        EXPECT_TRUE(path.IsValid()) << pcWhat;
    };
    expectUnchanged("no floor object");
    OvCollisionObject box;
    box.SetShape(new OvCollShapeBox(OvVector3(1, 1, 1)));
    m_pActor->m_Physics.m_Results.m_pFloorObject = &box;
    expectUnchanged("a floor that is not a mesh");
    // The box lives on this test's stack while the actor belongs to the fixture, so the pointer
    // has to go before the box does.
    m_pActor->m_Physics.m_Results.m_pFloorObject = nullptr;
}

TEST_F(OvActorPathTest, APlainCollisionMeshGivesTheStraightLine)
{
    // A plain collision mesh: no search, the straight line even through a wall.
    m_Meshes.push_back(std::make_unique<OvNavTestMesh>());
    OvCollObject_Mesh plain;
    auto* pFloor = new OvCollisionObject;
    pFloor->SetShape(new OvCollShapeMesh(&plain));
    m_Objects.push_back(pFloor);
    m_pActor->m_Physics.m_Results.m_pFloorObject = pFloor;
    // The wall has the same flag that blocks the rays in the direct test, yet m_uiDirect is still
    // expected to be 1 on this kind of floor.
    AddMesh(OvNavWall(2, -1, 2, 1, 0x100u));
    ActorPath path;
    ASSERT_TRUE(path.Generate(m_pActor, OvVector3(4, 0, 0)));
    EXPECT_EQ(path.m_uiDirect, 1u);
    EXPECT_EQ(path.m_Route.m_Points.size(), 5u);
}

TEST_F(OvActorPathTest, ShortSearchResultsAndFailedSearchesFallBackToTheStraightLine)
{
    Floor(OvNavGrid(10));
    // The wall at x 1.5 cuts the lines to the first two goals, so the direct test fails and the
    // search gets its turn; that is why m_uiDirect stays 0 although the result is a straight line.
    AddMesh(OvNavWall(1.5f, 0, 1.5f, 2, 0x100u));
    ActorPath path;
    path.m_fMaxSegmentLength = 2.0f;
    // Adjacent polygons: the search gives two points.
    Place(OvVector3(1.2f, 0, 1.4f));
    ASSERT_TRUE(path.Generate(m_pActor, OvVector3(1.8f, 0, 1.6f)));
    EXPECT_EQ(path.m_uiDirect, 0u);
    EXPECT_EQ(path.m_Route.m_Points.size(), 5u);
    // A goal off the mesh: the search fails, the straight line is still a success.
    ASSERT_TRUE(path.Generate(m_pActor, OvVector3(12.0f, 0, 1.5f)));
    EXPECT_EQ(path.m_uiDirect, 0u);
    // Point 2 of five is the middle: x is (1.2 + 12) / 2 = 6.6 and z is (1.4 + 1.5) / 2 = 1.45.
    ExpectPoint(path.m_Route.m_Points[2], OvVector3(6.6f, 0, 1.45f), "midpoint");
    // Goal = start: every point coincides, so there is no curve.
    Place(OvVector3(5, 0, 5));
    // Unlike the failure without a nav mesh, this one drops the path that was there before, so a
    // caller can't count on the old route after every false answer.
    EXPECT_FALSE(path.Generate(m_pActor, OvVector3(5, 0, 5)));
    EXPECT_FALSE(path.IsValid());
    EXPECT_EQ(path.m_pSpline, nullptr);
}

TEST(ActorPathSubdivide, SegmentsGainEvenlySpacedPoints)
{
    // Segments of 5, 4, 3 and 2 m gain 2, 2, 1 and 0 points.
    std::vector<OvVector3> points = {{0, 0, 0}, {5, 0, 0}, {5, 0, 4}, {2, 0, 4}, {2, 0, 6}};
    // Works in place and keeps the original corners. The 4 m segment becomes three parts of 1.33 m
    // rather than two of exactly 2 m, while the 2 m segment, being no longer than the limit, stays
    // whole.
    ActorPath::Subdivide(points, 2.0f);
    const std::vector<OvVector3> expected = {
        {0, 0, 0}, {5.0f / 3, 0, 0}, {10.0f / 3, 0, 0}, {5, 0, 0}, {5, 0, 4.0f / 3}, {5, 0, 8.0f / 3},
        {5, 0, 4}, {3.5f, 0, 4},     {2, 0, 4},         {2, 0, 6}};
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i)
        ExpectPoint(points[i], expected[i], std::to_string(i).c_str());
}

TEST(ActorPathCostTest, NarrowAndMarkedPolygonsCostMore)
{
    OvPackCollMeshInput input = OvNavGrid(4);
    input.m_Materials = {{"Marked", 0x200u, 0}, {"Walk", 0x80u, 0}};
    for (auto& rTriangle : input.m_Triangles)
        rTriangle.m_iMaterial = 1;
    // Only the first triangle gets the marked material, and the p == 0 case below relies on it
    // becoming polygon 0.
    input.m_Triangles[0].m_iMaterial = 0;
    OvNavTestMesh mesh;
    mesh.Build(input);
    const NavPolygon* pPolygons = mesh->GetPolygons();
    ASSERT_NE(pPolygons, nullptr);
    for (uint32_t p = 0; p < mesh->GetPolygonCount(); ++p)
    {
        const float c = mesh->GetPolygonClearance(p, OV_NAV_WALK_MASK);
        // Above a clearance of 0.4 the factor is 1; below, it grows with the square of the
        // shortfall, so 0.2 gives 1 + 2 * 2 = 5.
        float fFactor = c > 0.4f ? 1.0f : 1.0f + std::pow(10.0f * (0.4f - c), 2.0f);
        // The surcharge is added to the factor, not multiplied: a marked polygon with clearance
        // 0.3 costs 2 + 2 = 4 times the distance.
        if (p == 0)
            fFactor += 2.0f;
        // The cost belongs to a step over one edge, so all three edges are checked against their
        // own neighbour distance.
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_NEAR(ActorPathCost(mesh.m_pMesh.get(), int32_t(p), k, OV_NAV_WALK_MASK),
                        fFactor * pPolygons[p].m_afNeighbourDistance[k], 1e-4f)
                << p;
    }
    // The factor table: clearance 0.5 and 0.4 give 1, 0.3 gives 2, 0 gives 17.
    for (auto [c, f] : {std::pair{0.5f, 1.0f}, {0.4f, 1.0f}, {0.3f, 2.0f}, {0.0f, 17.0f}})
        EXPECT_NEAR(c > 0.4f ? 1.0f : 1.0f + std::pow(10.0f * (0.4f - c), 2.0f), f, 1e-4f) << c;
}

TEST_F(OvActorPathTest, TheDirectTestCastsTwoRaysWidthApart)
{
    ActorPath path;
    // A purely vertical line has no horizontal direction to set the rays apart from; with no walls
    // added yet it must count as clear.
    EXPECT_TRUE(path.IsDirectPathClear(OvVector3(0, 0, 0), OvVector3(0, 3, 0), 1.0f));
    // A thin post on the left ray blocks; one on the centre line passes between.
    AddMesh(OvNavWall(0.45f, 2, 0.55f, 2, 0x100u));
    // A width of 1 puts the rays at x -0.5 and 0.5, and the post spans 0.45 to 0.55. Moving the
    // line to x 0.5 puts them at 0 and 1, on either side of it.
    EXPECT_FALSE(path.IsDirectPathClear(OvVector3(0, 0, 0), OvVector3(0, 0, 4), 1.0f));
    EXPECT_TRUE(path.IsDirectPathClear(OvVector3(0.5f, 0, 0), OvVector3(0.5f, 0, 4), 1.0f));
    // Back faces block too; a wall without flag 0x100 never does.
    EXPECT_FALSE(path.IsDirectPathClear(OvVector3(0, 0, 4), OvVector3(0, 0, 0), 1.0f));
    AddMesh(OvNavWall(-3, 6, 3, 6, 0x80u));
    // The line starts at z 5, beyond the post at z 2, so the new wall at z 6 is the only thing it
    // could hit.
    EXPECT_TRUE(path.IsDirectPathClear(OvVector3(0, 0, 5), OvVector3(0, 0, 8), 1.0f));
}

TEST(ActorPathCursor, AdvanceStopsAtTheEndOrWrapsAndInvalidPathsAnswerNeutrally)
{
    ActorPath path;
    // A path that was never set has no curve, so the length queries must give 0 and the cursor a
    // default matrix instead of reading a spline.
    EXPECT_EQ(path.GetLength(), 0.0f);
    EXPECT_EQ(path.GetRemainingLength(), 0.0f);
    const OvMatrix44 before = path.EvaluateCursor();
    EXPECT_EQ(before.GetTranslation().x, OvMatrix44().GetTranslation().x);
    // Fewer than four control points: invalid.
    OvSgSplineNode shortSpline;
    path.SetFromSpline(&shortSpline, 0.0f);
    EXPECT_FALSE(path.IsValid());

    const OvVector3 points[5] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    path.SetFromPoints(points, 5);
    ASSERT_TRUE(path.IsValid());
    // Advance takes a distance, not a parameter: 2 m along a 4 m curve is parameter 0.5.
    path.Advance(2.0f);
    EXPECT_NEAR(path.GetParameter(), 0.5f, 1e-3f);
    EXPECT_NEAR(path.GetRemainingLength(), 2.0f, 1e-2f);
    // Only 2 m are left, so the excess is dropped and the cursor rests at the end.
    path.Advance(10.0f);
    EXPECT_TRUE(path.IsAtEnd());
    path.m_OwnSpline.ClosedSpline = 1;
    // On a closed spline the overrun lands exactly on 0; the distance beyond the end is not
    // carried into the next lap.
    path.SetParameter(0.9f);
    path.Advance(10.0f);
    EXPECT_EQ(path.GetParameter(), 0.0f);
}

TEST(ActorPathCursor, TheSteeringTargetLooksAheadAlongThePath)
{
    ActorPath path;
    const OvVector3 points[5] = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {6, 0, 0}, {8, 0, 0}};
    path.SetFromPoints(points, 5);
    // From behind the actor: forward until beyond the maximum distance ahead.
    path.GetSteeringTarget(OvVector3(3, 0, 0), 0.9f, 2.0f, 4.0f);
    const OvVector3 c = path.CursorPosition();
    EXPECT_GT(c.x, 5.0f - 0.02f);
    EXPECT_LT(c.x, 5.0f + 0.05f);
    // At the end it returns at once.
    path.SetParameter(1.0f);
    path.GetSteeringTarget(OvVector3(0, 0, 0), 0.9f, 2.0f, 4.0f);
    EXPECT_TRUE(path.IsAtEnd());
}

TEST(ActorPathCursor, DebugDrawingShowsTheCursorSplineAndMagentaSegments)
{
    LineRecorder recorder;
    OvDebugLineSink* pOld = SetDebugLineSink(&recorder);
    ActorPath path;
    const OvVector3 points[5] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    path.SetFromPoints(points, 5);
    path.DrawDebug();
    // The old sink goes back before the assertions, because a failed ASSERT leaves the test at
    // once and the recorder on this stack would stay registered.
    SetDebugLineSink(pOld);
    ASSERT_GE(recorder.m_Colours.size(), 7u);
    // Five points make four segments, each drawn by its own call in this colour.
    EXPECT_EQ(std::count(recorder.m_Colours.begin(), recorder.m_Colours.end(), 0xFFFF00FFu), 4);
    EXPECT_EQ(recorder.m_Colours[0], 0xFFFF0000u);   // the cursor frame comes first
}
