// The actor's probes over navigation-mesh scenes, the ledge frames and face
// search, the ledge speed limit and the probe drawing.
#include <cmath>
#include <functional>
#include <string>

#include "OvActorPhysicsTestFixture.h"
#include "actor/OvActorDebugDrawSink.h"
#include "anim/OvCutSceneSupport.h"
#include "core/OvDebugLineSink.h"
#include "physics/OvCollObject_Mesh.h"
#include "physics/OvCollisionRay.h"
#include "physics/OvSgBodyInstanceNode.h"
#include "runtime/OvClockManager.h"

namespace
{
// Marks a probe that found nothing and is compared exactly. The wall distance is tested against -1
// instead.
constexpr float kNone = OV_ACTOR_PROBE_NONE;

// A vertical quad across z at the given z from y0 to y1, facing +z or -z.
void AddFaceZ(OvPackCollMeshInput& rInput, float z, float y0, float y1, bool bFacingPlusZ, int32_t iMaterial)
{
    // The corner order decides which way the quad faces, so the two branches list the same corners
    // from opposite ends in x.
    if (bFacingPlusZ)
        OvAddQuad(rInput, {2, y0, z}, {2, y1, z}, {-2, y1, z}, {-2, y0, z}, iMaterial);
    else
        OvAddQuad(rInput, {-2, y0, z}, {-2, y1, z}, {2, y1, z}, {2, y0, z}, iMaterial);
}

// The floor the actor stands on ends at z 0.5 where a face drops fDrop to a lower floor.
OvPackCollMeshInput Ledge(float fDrop, uint32_t uiFaceFlags = 0x100)
{
    OvPackCollMeshInput input;
    input.m_Name = "Ledge";
    input.m_Materials = {{"Ground", 0x80, 1}, {"Face", uiFaceFlags, 2}};
    OvAddFloor(input, -2, -3, 2, 0.5f, 0.0f, 0);
    // The face looks towards +z, away from an actor at the origin, and reaches from the lower
    // floor up to height 0: with fDrop 1.5 it spans -1.5 to 0.
    AddFaceZ(input, 0.5f, -fDrop, 0.0f, true, 1);
    OvAddFloor(input, -2, 0.5f, 2, 4, -fDrop, 0);
    return input;
}

OvPackCollMeshInput Floor(uint32_t uiFlags = 0x80)
{
    OvPackCollMeshInput input;
    input.m_Name = "Floor";
    input.m_Materials = {{"Ground", uiFlags, 1}};
    OvAddFloor(input, -3, -3, 3, 3, 0.0f, 0);
    return input;
}

// A wall at z 1 facing the actor, from y0 to y1, with the surface flags.
OvPackCollMeshInput WallAhead(uint32_t uiFlags, float y0 = 0.0f, float y1 = 2.0f)
{
    OvPackCollMeshInput input;
    input.m_Name = "Wall";
    input.m_Materials = {{"Wall", uiFlags, 3}};
    AddFaceZ(input, 1.0f, y0, y1, false, 0);
    return input;
}

// Lets a test switch on the end of the act, the condition under which the probe update resets its
// results.
class RecordingGameState : public OvCutSceneGameState
{
public:
    bool IsActEnding() override { return m_bEnding; }
    int GetEpisode() override { return 1; }
    bool m_bEnding = false;
};

struct RecordedText
{
    uint32_t uiColour;
    float fX, fY;
    std::string text;
};

class RecordingLines : public OvDebugLineSink
{
public:
    void DrawLineList(uint32_t uiColour, const OvVector3* pPoints, uint32_t uiCount) override
    {
        // Two points make one line, so one colour is stored per pair; with five points the loop
        // stops after two lines and ignores the last point.
        for (uint32_t i = 0; i + 1 < uiCount; i += 2)
            m_Colours.push_back(uiColour);
    }
    std::vector<uint32_t> m_Colours;
};
}  // namespace

// Runs the actor's probes by hand against small navigation meshes. After Probe(), Results() shows
// what was found and Ray() where a ray went.
class OvActorProbeTest : public OvActorPhysicsTest
{
protected:
    OvActorProbeTest() { m_App.m_fFrameTime = 1.0f / 30.0f; }
    // One update of the probes with the ground ray cast where the actor stands.
    void Probe()
    {
        // Both casts come before the results that are worked out from them. The update also keeps
        // the results of the time before in m_PrevResults.
        m_pActor->m_Physics.CastProbeRays();
        m_pActor->m_Physics.CastGroundRay(Position());
        m_pActor->m_Physics.UpdateProbeResults();
    }
    const OvActorProbeResults& Results() const { return m_pActor->m_Physics.m_Results; }
    OvActorProbeRay& Ray(uint32_t i) { return *m_pActor->m_Physics.GetRay(i); }
    // The head ray takes its heading from this counter, so a test can choose the heading. Without
    // a clock manager nothing is set.
    static void SetFrameCounter(uint32_t uiFrame)
    {
        if (OvClockManager* pClock = OvClockManager::Get())
            pClock->m_uiFrameCount = uiFrame;
    }
};

TEST_F(OvActorProbeTest, ScenesGiveTheGroundDropsLedgeAndBlockedResults)
{
    const struct
    {
        const char* pcScene;
        std::function<OvPackCollMeshInput()> mesh;
        // The ground height reads 1 when nothing lies below, which the floor-object check further
        // down relies on. The ledge distance is kNone unless the drop is tall enough, and the wall
        // distance is -1 without a wall.
        float fGround, fAhead, fFarAhead, fLedge, fWall;
        uint32_t bBlocked;
    } cases[] = {
        {"flat floor", [] { return Floor(); }, 0.0f, 0.0f, 0.0f, kNone, -1.0f, 0},
        {"nothing below", nullptr, 1.0f, kNone, kNone, kNone, -1.0f, 0},
        {"a 1.5 m drop a metre ahead", [] { return Ledge(1.5f); }, 0.0f, -1.5f, -1.5f, 0.5f, -1.0f, 0},
        {"a 0.5 m drop casts no ledge ray", [] { return Ledge(0.5f); }, 0.0f, -0.5f, -0.5f, kNone, -1.0f, 0},
        {"a 1.2 m step the wall ray misses",
         [] {
             // The step is a floor at 1.2 with no upright face. The wall ray, cast 0.225 above the
             // ground, finds nothing, so only the height ahead marks the way as blocked.
             OvPackCollMeshInput input = Floor();
             OvAddFloor(input, -2, 0.8f, 2, 3, 1.2f, 0);
             return input;
         },
         0.0f, 1.2f, 1.2f, kNone, -1.0f, 1},
        {"a wall with no ground ahead", [] { return WallAhead(0x100); }, 1.0f, kNone, kNone, kNone, 1.0f, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pcScene);
        OvNavMeshBodyNode* pMesh = c.mesh ? AddNavMesh(c.mesh()) : nullptr;
        // Ledge frames and head-ray hits carry over from one update to the next, so they are
        // cleared before each scene.
        m_pActor->m_Physics.ClearProbes();
        Probe();
        auto expectNear = [](float fActual, float fExpected, const char* pcWhat) {
            if (fExpected == kNone)
                EXPECT_EQ(fActual, kNone) << pcWhat;
            else
                EXPECT_NEAR(fActual, fExpected, 1e-3f) << pcWhat;
        };
        expectNear(Results().m_fGroundHeight, c.fGround, "ground height");
        expectNear(Results().m_fGroundAhead, c.fAhead, "drop ahead");
        expectNear(Results().m_fGroundFurtherAhead, c.fFarAhead, "drop far ahead");
        expectNear(Results().m_fLedgeDistance, c.fLedge, "ledge distance");
        expectNear(Results().m_fWallDistance, c.fWall, "wall distance");
        EXPECT_EQ(Results().m_bGroundAheadTooHigh, c.bBlocked);
        EXPECT_EQ(Results().m_pFloorObject, c.fGround < 1.0f ? pMesh : nullptr);
        EXPECT_EQ(Results().m_pLedgeObject != nullptr, c.fLedge != kNone);
        if (pMesh)
            m_pPhysics->RemoveObject(pMesh);
    }
}

TEST_F(OvActorProbeTest, TheLedgeLimitCapsTheTargetAndStopsAtTheEdgeOfARealDrop)
{
    // In the capped rows the target is MaxSpeedMps * (ledge - 0.5): 6 * (1.5 - 0.5) = 6, 6 * (1.0
    // - 0.5) = 3 and 6 * (0.8 - 0.5) = 1.8. At 0.7 with a 1.5 m drop the target stays 8 and the
    // current speed is cut to 0.2 instead. The same distance with a 1 m drop, a ledge 2.25 m away
    // and no ledge at all change nothing.
    const struct
    {
        float fLedge, fAhead, fTarget, fCurrentAtMost;
    } cases[] = {{1.5f, -1.5f, 6.0f, 4.0f}, {1.0f, -1.5f, 3.0f, 4.0f}, {0.8f, -1.5f, 1.8f, 4.0f},
                 {0.7f, -1.5f, 8.0f, 0.2f}, {0.7f, -1.0f, 8.0f, 4.0f}, {2.25f, -1.5f, 8.0f, 4.0f},
                 {kNone, -1.5f, 8.0f, 4.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "ledge " << c.fLedge << " drop " << c.fAhead);
        m_pActor->MaxSpeedMps = 6.0f;
        m_pActor->TargetSpeedMps = 8.0f;
        m_pActor->CurrentSpeedMps = 4.0f;
        m_pActor->m_fSpeedRate = 1.0f;
        m_pActor->m_Physics.m_Results.m_fLedgeDistance = c.fLedge;
        m_pActor->m_Physics.m_Results.m_fGroundAhead = c.fAhead;
        EXPECT_EQ(m_pActor->m_Physics.LimitSpeedAtLedge(), 0u);
        EXPECT_NEAR(m_pActor->TargetSpeedMps, c.fTarget, 1e-5f);
        EXPECT_NEAR(m_pActor->CurrentSpeedMps, c.fCurrentAtMost, 1e-5f);
        // The speed rate is zeroed just where the current speed is cut; a capped target leaves it
        // alone.
        EXPECT_EQ(m_pActor->m_fSpeedRate, c.fCurrentAtMost < 4.0f ? 0.0f : 1.0f);
    }
    // The last row leaves a 1.5 m drop and a current speed of 4 in place. A ledge at 0.7 would cut
    // that to 0.2, so a speed that stays 4 shows the switch at work.
    m_pActor->StopAtLedge = 0;
    m_pActor->m_Physics.m_Results.m_fLedgeDistance = 0.7f;
    m_pActor->m_Physics.LimitSpeedAtLedge();
    EXPECT_EQ(m_pActor->CurrentSpeedMps, 4.0f) << "StopAtLedge off";
}

TEST_F(OvActorProbeTest, TheHeadRayTurnsWithTheFrameCounterAndHoldsAHitForEightUpdates)
{
    // The wall starts 1 m up, so the head ray at 1.75 can meet it while the wall ray near the
    // ground passes below.
    OvNavMeshBodyNode* pWall = AddNavMesh(WallAhead(0x1000, 1.0f, 3.0f));
    for (uint32_t uiFrame = 1; uiFrame <= 8; ++uiFrame)
    {
        SetFrameCounter(uiFrame);
        Probe();
        const OvVector3 dir = (Ray(OV_PROBE_HEAD).m_vEnd - Ray(OV_PROBE_HEAD).m_vStart) * 0.5f;
        // There are eight headings, 45 degrees apart: frame 1 looks 45 degrees to the side, frame
        // 2 looks 90, and frame 8 comes round to 0, straight at the wall.
        const float fAngle = float(uiFrame % 8) * 0.785398163f;
        EXPECT_NEAR(dir.x, std::sin(fAngle), 1e-5f) << uiFrame;
        EXPECT_NEAR(dir.z, std::cos(fAngle), 1e-5f) << uiFrame;
        EXPECT_NEAR(Ray(OV_PROBE_HEAD).m_vStart.y, 1.75f, 1e-6f);
    }
    EXPECT_NEAR(Results().m_fProximity, 1.0f, 1e-4f) << "seen ahead at frame 8";
    m_pPhysics->RemoveObject(pWall);
    // Frames 9 to 15 look in the seven other directions and do not renew heading 0, so its old hit
    // still stands although the wall is gone. Frame 16 is heading 0 again and replaces the hit
    // with a miss.
    for (uint32_t uiFrame = 9; uiFrame <= 15; ++uiFrame)
    {
        SetFrameCounter(uiFrame);
        Probe();
        EXPECT_NEAR(Results().m_fProximity, 1.0f, 1e-4f) << uiFrame;
    }
    SetFrameCounter(16);
    Probe();
    EXPECT_EQ(Results().m_fProximity, kNone) << "the hit has left the ring";
}

TEST_F(OvActorProbeTest, TheProbesLookAlongTheLastStepWithin45DegreesOfForward)
{
    for (float fDegrees : {30.0f, 60.0f})
    {
        const float a = fDegrees * 0.0174532925f;
        m_pActor->m_vLastDelta = OvVector3(std::sin(a), 0, std::cos(a)) * 0.1f;
        Probe();
        const OvVector3 d = (Ray(OV_PROBE_WALL).m_vEnd - Ray(OV_PROBE_WALL).m_vStart) * 0.5f;
        // At 30 degrees the ray follows the step, so x is sin 30 = 0.5. At 60 it returns to
        // straight ahead with x 0, and is not held at the 45-degree edge.
        const float fExpected = fDegrees < 45.0f ? std::sin(a) : 0.0f;
        EXPECT_NEAR(d.x, fExpected, 1e-5f) << fDegrees;
        EXPECT_NEAR(Ray(OV_PROBE_WALL).m_vStart.y, 0.225f, 1e-6f);
    }
}

TEST_F(OvActorProbeTest, ResultsResetWhileTheActEndsAndRaysRestWhenNothingAsksForThem)
{
    AddNavMesh(Ledge(1.5f));
    RecordingGameState game;
    OvCutSceneGameState::Install(&game);
    // Two updates fill both the current and the previous results, so the reset has something to
    // clear in each of them.
    Probe();
    Probe();
    ASSERT_NE(Results().m_fGroundAhead, kNone);
    game.m_bEnding = true;
    Probe();
    for (const OvActorProbeResults* p : {&m_pActor->m_Physics.m_Results, &m_pActor->m_Physics.m_PrevResults})
    {
        EXPECT_EQ(p->m_fGroundHeight, 0.0f);
        EXPECT_EQ(p->m_fGroundAhead, kNone);
        EXPECT_EQ(p->m_fLedgeDistance, kNone);
        EXPECT_EQ(p->m_fWallDistance, -1.0f);
        EXPECT_EQ(p->m_pFloorObject, nullptr);
        EXPECT_EQ(p->m_FloorRegion.m_pTriangle, nullptr);
        EXPECT_EQ(p->m_vGroundNormal.y, 1.0f);
    }
    OvCutSceneGameState::Install(nullptr);

    const OvVector3 start = Ray(OV_PROBE_DROP).m_vStart;
    // With floor sticking and collision both off, the rays are not cast. The actor is moved to x
    // 0.5, so a new cast would show as a different start point.
    m_pActor->StickToFloor = 0;
    m_pActor->m_Physics.PhysicsCollision = 0;
    Place(OvVector3(0.5f, 0, -1));
    m_pActor->m_Physics.CastProbeRays();
    EXPECT_EQ(Ray(OV_PROBE_DROP).m_vStart.x, start.x) << "the records keep their last cast";
    EXPECT_TRUE(Ray(OV_PROBE_DROP).m_bHit);
}

TEST_F(OvActorProbeTest, AWallFrameRunsAlongTheWallIsCopiedWhileItsTriangleStaysAndIsCarriedByItsBody)
{
    OvNavMeshBodyNode* pWall = AddNavMesh(WallAhead(0x100));
    Place(OvVector3(0.0f, 0, 0));
    Probe();
    const OvActorLedgeFrame& rFrame = Results().m_WallRegion;
    ASSERT_NE(rFrame.m_pTriangle, nullptr);
    const OvVector3 x = rFrame.m_Frame.GetRow(0), y = rFrame.m_Frame.GetRow(1), z = rFrame.m_Frame.GetRow(2);
    EXPECT_NEAR(std::fabs(x.x), 1.0f, 1e-5f);
    EXPECT_NEAR(x.y, 0.0f, 1e-5f) << "X runs horizontally along the wall";
    EXPECT_NEAR(y.y, 1.0f, 1e-5f) << "Y up";
    EXPECT_NEAR(z.z, -1.0f, 1e-5f) << "Z the normal";
    // The extents are full sizes, not halves: the quad is 4 m wide, 2 m high and flat along its
    // normal.
    EXPECT_NEAR(rFrame.m_vExtents.x, 4.0f, 1e-5f);
    EXPECT_NEAR(rFrame.m_vExtents.y, 2.0f, 1e-5f);
    EXPECT_NEAR(rFrame.m_vExtents.z, 0.0f, 1e-5f);
    // The origin is the middle of the quad: x 0, half of its 2 m height, and the wall's z of 1.
    const OvVector3 origin = rFrame.m_Frame.GetTranslation();
    EXPECT_NEAR(origin.x, 0.0f, 1e-5f);
    EXPECT_NEAR(origin.y, 1.0f, 1e-5f);
    EXPECT_NEAR(origin.z, 1.0f, 1e-5f);
    const OvVector3 back = TransformPoint(origin, rFrame.m_Inverse);
    EXPECT_NEAR(back.LengthSquared(), 0.0f, 1e-8f);
    EXPECT_NEAR(Results().m_fWallDistance, 1.0f, 1e-4f);
    EXPECT_EQ(Results().m_pWallObject, pWall);

    // The same triangle: the frame is copied, not built again.
    m_pActor->m_Physics.m_Results.m_WallRegion.m_vExtents = OvVector3(9, 9, 9);
    Probe();
    // The 9s are a mark: building the frame again would have put 4 back here.
    EXPECT_EQ(Results().m_WallRegion.m_vExtents.x, 9.0f);
    // The quad's other triangle: built again.
    Place(OvVector3(-1.8f, 0, 0));
    Probe();
    // The previous results still hold the triangle of the last update, so the comparison shows
    // that the ray has moved on to another one.
    EXPECT_NE(Results().m_WallRegion.m_pTriangle, m_pActor->m_Physics.m_PrevResults.m_WallRegion.m_pTriangle);
    EXPECT_NEAR(Results().m_WallRegion.m_vExtents.x, 4.0f, 1e-5f);

    // A triangle of a moving body is framed in world space.
    auto* pInstance = Keep(new OvSgBodyInstanceNode);
    pInstance->GetLocalMatrixForWrite()->SetTranslation(OvVector3(5, 0, 0));
    pInstance->RefreshWorldMatricesTree(1, 0);
    // Only the owner differs from the copied frame, so the two origins must lie the body's 5 m
    // apart in x.
    OvActorLedgeFrame moved = Results().m_WallRegion;
    moved.m_pOwner = pInstance;
    moved.Build();
    EXPECT_NEAR(moved.m_Frame.GetTranslation().x, Results().m_WallRegion.m_Frame.GetTranslation().x + 5.0f, 1e-5f);
    EXPECT_NEAR(TransformPoint(moved.m_Frame.GetTranslation(), moved.m_Inverse).LengthSquared(), 0.0f, 1e-8f);
}

TEST_F(OvActorProbeTest, TheGroundFrameFindsTallDropFacesWithinTwoRings)
{
    const struct
    {
        float fActorZ;
        bool bFound;
    } cases[] = {{0.0f, true}, {-2.6f, false}};
    // The floor in two rows of quads, so the face lies one ring from the near row
    // and three rings from the far one.
    OvPackCollMeshInput input;
    input.m_Name = "Ledge";
    input.m_Materials = {{"Ground", 0x80, 1}, {"Face", 0x100, 2}};
    OvAddFloor(input, -2, -3, 2, -1, 0.0f, 0);
    OvAddFloor(input, -2, -1, 2, 0.5f, 0.0f, 0);
    AddFaceZ(input, 0.5f, -1.5f, 0.0f, true, 1);
    OvAddFloor(input, -2, 0.5f, 2, 4, -1.5f, 0);
    AddNavMesh(input);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fActorZ);
        m_pActor->m_Physics.ClearProbes();
        Place(OvVector3(0, 0, c.fActorZ));
        Probe();
        const OvActorLedgeFrame& rGround = Results().m_FloorRegion;
        ASSERT_NE(rGround.m_pTriangle, nullptr);
        EXPECT_EQ(rGround.m_pDropTriangle != nullptr, c.bFound);
        EXPECT_EQ(rGround.m_fRiseDistance, kNone);
        if (c.bFound)
        {
            EXPECT_NEAR(rGround.m_vDropVertex.z, 0.5f, 1e-5f);
            EXPECT_NEAR(rGround.m_vDropVertex.y, 0.0f, 1e-5f) << "the nearer top corner of the face";
            EXPECT_NEAR(Results().m_fLedgeFaceDistance, 0.5f, 1e-4f);
        }
        else
        {
            EXPECT_EQ(Results().m_fLedgeFaceDistance, kNone);
        }
    }

    // The same triangle in a plain collision mesh has no neighbours to search.
    OvCollObject_Mesh plain;
    // The copy can be given another owner without touching the triangle inside the navigation
    // mesh.
    OvCollMeshTriangle copy = *Results().m_FloorRegion.m_pTriangle;
    copy.m_pOwner = &plain;
    OvActorLedgeFrame frame;
    frame.m_pTriangle = &copy;
    // Set beforehand, so the test can see that a search without a result puts it back to kNone.
    frame.m_fDropDistance = 1.0f;
    frame.FindFaceVertices(OvVector3());
    EXPECT_EQ(frame.m_pDropTriangle, nullptr);
    EXPECT_EQ(frame.m_fDropDistance, kNone);
}

TEST_F(OvActorProbeTest, AGroundTriangleWithoutMaterialGetsNoFrame)
{
    OvPackCollMeshInput input;
    input.m_Name = "Bare";
    // No material index is passed and the mesh has no material list, so the triangles have none.
    // The floor is still reported as an object.
    OvAddFloor(input, -2, -2, 2, 2, 0.0f);
    AddNavMesh(input);
    Probe();
    EXPECT_NE(Results().m_pFloorObject, nullptr);
    EXPECT_EQ(Results().m_FloorRegion.m_pTriangle, nullptr);
}

TEST_F(OvActorProbeTest, TheProbeDrawingShowsTheResultsForThePlayer)
{
    // 0x300 puts both 0x100 and 0x200 on the face, for the colour check further down.
    AddNavMesh(Ledge(1.5f, 0x300));
    Probe();
    RecordingLines lines;
    OvDebugLineSink* pPreviousSink = SetDebugLineSink(&lines);
    OvGetDebugTextStandIn().m_Entries.clear();
    m_pActor->Current_ActorType = 0;
    m_pActor->m_Physics.m_Results.m_fProximity = kNone;
    m_pActor->m_Physics.DrawProbeDebug();
    SetDebugLineSink(pPreviousSink);

    const auto& rTexts = OvGetDebugTextStandIn().m_Entries;
    ASSERT_EQ(rTexts.size(), 5u);
    EXPECT_EQ(rTexts[0].m_Text, "H: 0.00 HA: -1.50 G:0.00");
    EXPECT_EQ(rTexts[1].m_Text, "Dist Wall:-1.00 Drp:-1.50 DrpAhd -1.50 Dist Ledge:0.50");
    // The address in the text can change from run to run, so only the start and the mesh name at
    // the end are compared.
    EXPECT_NE(rTexts[2].m_Text.find("CollObj Floor 0x"), std::string::npos);
    EXPECT_EQ(rTexts[2].m_Text.substr(rTexts[2].m_Text.size() - 5), "Ledge") << rTexts[2].m_Text;
    // No wall was hit, so the pointer prints as 0 and a dash takes the place of the name.
    EXPECT_EQ(rTexts[3].m_Text, "CollObj Fwd 0x       0 -");
    EXPECT_EQ(rTexts[4].m_Text, "Proximity -1.000000");
    for (size_t i = 0; i < rTexts.size(); ++i)
    {
        EXPECT_EQ(rTexts[i].m_fX, 500.0f);
        EXPECT_EQ(rTexts[i].m_fY, 16.0f * float(i + 1));
    }
    EXPECT_FALSE(lines.m_Colours.empty());

    // The ledge frame's face carries 0x100 and 0x200: the later test's colour wins.
    lines.m_Colours.clear();
    SetDebugLineSink(&lines);
    Results().m_DropRegion.DrawDebug();
    SetDebugLineSink(pPreviousSink);
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(lines.m_Colours.empty());
    for (uint32_t uiColour : lines.m_Colours)
        EXPECT_EQ(uiColour, 0xFF00FFFFu);

    OvGetDebugTextStandIn().m_Entries.clear();
    m_pActor->Current_ActorType = 1;
    m_pActor->m_Physics.DrawProbeDebug();
    EXPECT_TRUE(OvGetDebugTextStandIn().m_Entries.empty()) << "texts only for the human-controlled actor";
}
