// The climb and drop actions over real collision-mesh triangles laid out by the
// collision-mesh writer, with the probe regions built around them in the test:
// the static tests, the alignment, the animation over MOVING or STEALTH, and
// the restore of the movement settings on every way out.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "actor/OvActorDebugDrawSink.h"
#include "actor/OvActorState_Action_Ledge.h"
#include "core/OvDebugLineSink.h"

#include "OvActorTestFixture.h"
#include "OvNavTestMesh.h"

namespace
{
// Writes made-up probe results into the actor's physics and checks how climb and drop use them, so
// no probing has to run. Wall and Drop fill in those results, Place sets the actor, and Push
// enters a base action and puts the climb or drop above it. The tests then step the machine
// through aligning and playing, writing the animation's status by hand. Both actions change
// movement switches on the actor and its physics, and ExpectRestored checks that these are back
// after the action has gone. Mesh triangles are addressed by their index, so the order in
// LedgeScene must stay as it is.
constexpr float kDeg = 0.017453292f;
const OvVector3 kUp(0.0f, 1.0f, 0.0f);

// A frame with rows a0, a1, a2 and origin O, and its inverse.
OvActorLedgeFrame Region(const OvCollMeshTriangle* pTriangle, const OvVector3& a0, const OvVector3& a1,
                         const OvVector3& a2, const OvVector3& origin, const OvVector3& extents)
{
    OvActorLedgeFrame region;
    region.m_pTriangle = pTriangle;
    region.m_Frame = OvMatrix44(a0, a1, a2, origin);
    // The three axes must be of unit length and at right angles, since the inverse below is built
    // by transposing them.
    const OvVector3 rows[3] = {a0, a1, a2};
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            region.m_Inverse.m[i][j] = (&rows[j].x)[i];
        region.m_Inverse.m[i][3] = 0.0f;
    }
    // Needs the transposed axes, so it has to follow the loop above. For the wall with its origin
    // at (0, 0.5, 2) the row becomes (0, -0.5, 2): the foot of the wall (0, 0, 2) maps to (0,
    // -0.5, 0), and a point at z 1.7 gets depth 0.3 in front of it.
    for (int j = 0; j < 3; ++j)
        region.m_Inverse.m[3][j] = -(origin.x * region.m_Inverse.m[0][j] + origin.y * region.m_Inverse.m[1][j] +
                                     origin.z * region.m_Inverse.m[2][j]);
    region.m_vExtents = extents;
    return region;
}

// Serves both debug interfaces and writes into one list, so the order of calls across the two can
// be compared. Positions are dropped; colours, counts and sizes are kept.
class RecordingDraw : public OvActorDebugDrawSink, public OvDebugLineSink
{
public:
    void DrawLineTwoColour(uint32_t uiFrom, uint32_t uiTo, const OvVector3&, const OvVector3&) override
    {
        m_Calls.push_back("line2 " + std::to_string(uiFrom) + " " + std::to_string(uiTo));
    }
    void DrawCross(uint32_t uiColour, const OvVector3&, float fHalf) override
    {
        // std::to_string prints a float with six decimals, which is why the expected strings read
        // 0.500000.
        m_Calls.push_back("cross " + std::to_string(uiColour) + " " + std::to_string(fHalf));
    }
    void DrawLineList(uint32_t uiColour, const OvVector3*, uint32_t uiCount) override
    {
        m_Calls.push_back("line " + std::to_string(uiColour) + " " + std::to_string(uiCount));
    }
    std::vector<std::string> m_Calls;
};

// A 2 m wide, 1 m high wall at z 2 facing -Z (triangles 0 and 1, climbable
// material), the same wall without a material (2) and with a plain one (3), a
// floor before it (4) and a 1 m drop face at z 2 facing +Z below the floor's edge (5).
OvPackCollMeshInput LedgeScene()
{
    OvPackCollMeshInput input;
    input.m_Name = "Ledges";
    // Triangles refer to these by index, and one built without an index carries no material.
    input.m_Materials = {{"Climb", 0x400u, 0}, {"Plain", 0x1u, 0}};
    // Triangles 2 and 3 stand 10 and 20 m to the side, but the tests take just their material:
    // Wall uses the same frame at z 2 for any triangle it is given.
    input.m_Triangles = {
        OvNavTri({-1, 0, 2}, {-1, 1, 2}, {1, 1, 2}, 0),       OvNavTri({-1, 0, 2}, {1, 1, 2}, {1, 0, 2}, 0),
        OvNavTri({9, 0, 2}, {9, 1, 2}, {11, 1, 2}),           OvNavTri({19, 0, 2}, {19, 1, 2}, {21, 1, 2}, 1),
        OvNavTri({-1, 0, 0}, {-1, 0, 2}, {1, 0, 2}),          OvNavTri({-1, 0, 2}, {1, -1, 2}, {-1, -1, 2}),
    };
    return input;
}

class OvActorLedgeTest : public OvActorTest
{
protected:
    OvActorLedgeTest()
    {
        RegisterActions();
        m_Mesh.Build(LedgeScene());
        SetDebugLineSink(&m_Draw);
        // The previous sink is kept so that the destructor can put it back.
        m_pOldDraw = OvSetActorDebugDraw(&m_Draw);
        // Most expected positions follow from this radius: the actor stands 0.3 in front of the
        // face at z 2, hence z 1.7, and a ledge may be at most 0.3 + 0.1 = 0.4 away.
        m_pActor->m_Physics.m_fRadius = 0.3f;
        Place(OvVector3(0.0f, 0.0f, 0.0f));
    }
    ~OvActorLedgeTest() override
    {
        // The recorder is a member and dies with the fixture, so both sinks must let go of it
        // before a later test draws.
        SetDebugLineSink(nullptr);
        OvSetActorDebugDraw(m_pOldDraw);
    }
    const OvCollMeshTriangle* Triangle(uint32_t i) { return m_Mesh->GetTriangle(i); }
    OvActorPhysics& Physics() { return m_pActor->m_Physics; }
    ActorStateMachine& Actions() { return m_pActor->m_ActionMachine; }
    // The climbable wall's region, of the given width.
    void Wall(uint32_t uiTriangle = 0, float fWidth = 2.0f)
    {
        Physics().m_Results.m_fWallDistance = 1.0f;
        // The frame is centred on the wall, with a2 pointing out of it towards the actor. The
        // width changes the extents only; the triangle stays 2 m wide.
        Physics().m_Results.m_WallRegion = Region(Triangle(uiTriangle), OvVector3(-1, 0, 0), kUp, OvVector3(0, 0, -1),
                                        OvVector3(0, 0.5f, 2), OvVector3(fWidth, 1, 0));
    }
    // The drop face's region, faced from the floor.
    void Drop(float fHeight = 1.0f)
    {
        // Centred half the height below the floor, so the upper edge stays at y 0 for any height:
        // 0.79 gives a centre at -0.395.
        Physics().m_Results.m_DropRegion = Region(Triangle(5), OvVector3(1, 0, 0), kUp, OvVector3(0, 0, 1),
                                        OvVector3(0, -fHeight * 0.5f, 2), OvVector3(2, fHeight, 0));
        // The floor must be a different triangle from the drop face, or CanDrop refuses.
        Physics().m_Results.m_FloorRegion.m_pTriangle = Triangle(4);
        Physics().m_Results.m_fLedgeDistance = 0.3f;
        Physics().m_Results.m_fGroundAhead = -1.0f;
        // -1 stands for no wall ahead. The wall region itself is left as it was, so Wall followed
        // by Drop serves both actions.
        Physics().m_Results.m_fWallDistance = -1.0f;
    }
    // MOVING (or STEALTH) at the bottom with its animation playing, then the action.
    OvActorState_Action_Ledge* Push(int32_t iAction, int32_t iBelow = OV_ACTOR_ACTION_MOVING)
    {
        // A fresh controller, so that no animation from an earlier push can be taken for the one
        // the base action plays.
        NewController();
        EXPECT_EQ(Actions().ChangeState(iBelow, 0), 1);
        // Gets the base action's animation going before the push, because the climb and the drop
        // look at what is playing below them.
        ControllerFrame();
        EXPECT_NE(m_pController->GetFirstActiveState(), nullptr);
        EXPECT_EQ(Actions().ChangeState(iAction, 2), 1);
        // Null when the action finished while it was being entered, since the base action is then
        // on top again.
        return dynamic_cast<OvActorState_Action_Ledge*>(Actions().GetTop());
    }
    // Covers the four switches that the climb and the drop alter. The turn speed and the
    // turn-on-spot switch are checked separately where they matter.
    void ExpectRestored(const char* pcWhen)
    {
        SCOPED_TRACE(pcWhen);
        EXPECT_EQ(m_pActor->AnimMotion, 1u);
        EXPECT_EQ(m_pActor->StickToFloor, 1u);
        EXPECT_EQ(m_pActor->Gravity, 1u);
        EXPECT_EQ(Physics().PhysicsResponse, 1u);
    }

    OvNavTestMesh m_Mesh;
    RecordingDraw m_Draw;
    OvActorDebugDrawSink* m_pOldDraw = nullptr;
};
}  // namespace

TEST_F(OvActorLedgeTest, CanClimbNeedsANearClimbableWallFacedWithinSixtyDegrees)
{
    struct Case
    {
        const char* pcName;
        float fWallDistance;
        uint32_t bTooHigh;
        uint32_t uiTriangle;
        float fFacingDegrees;
        bool bCan;
    };
    // Reach runs from 0 inclusive to 1.5 exclusive. A distance that is not a number must be
    // refused too, although every ordered comparison with it is false.
    const Case cases[] = {
        {"no wall probe", -1.0f, 0, 0, 0.0f, false},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0, 0, 0.0f, false},
        {"touching", 0.0f, 0, 0, 0.0f, true},
        {"just in reach", 1.4999f, 0, 0, 0.0f, true},
        {"out of reach", 1.5f, 0, 0, 0.0f, false},
        {"too high", 1.0f, 1, 0, 0.0f, false},
        {"no material", 1.0f, 0, 2, 0.0f, false},
        {"not climbable", 1.0f, 0, 3, 0.0f, false},
        {"59 degrees off", 1.0f, 0, 1, 59.0f, true},
        {"61 degrees off", 1.0f, 0, 1, 61.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        // Comes before the next two lines because it writes a wall distance of its own, which the
        // row then replaces.
        Wall(c.uiTriangle);
        Physics().m_Results.m_fWallDistance = c.fWallDistance;
        Physics().m_Results.m_bGroundAheadTooHigh = c.bTooHigh;
        // The wall faces -Z, so looking along +Z is 0 degrees off. The limit lies at a cosine of
        // 0.5: 59 degrees gives 0.515 and 61 gives 0.485.
        Place(OvVector3(), OvVector3(sinf(c.fFacingDegrees * kDeg), 0.0f, cosf(c.fFacingDegrees * kDeg)));
        EXPECT_EQ(OvActorState_Action_CLIMB_1M::CanClimb(m_pActor), c.bCan);
    }
}

TEST_F(OvActorLedgeTest, TheClimbFinishesAtOnceWithoutAWall)
{
    AnimStates({"_Move", "_ClimbUp1m"});
    Physics().m_Results.m_WallRegion = OvActorLedgeFrame();
    // The returned pointer is null here and is not used; what counts is that MOVING is on top
    // again.
    Push(OV_ACTOR_ACTION_CLIMB_1M);
    EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_MOVING);
    Wall();
    // A triangle is present this time, but a region of almost no width counts as no wall.
    Physics().m_Results.m_WallRegion.m_vExtents = OvVector3(1e-8f, 0.0f, 0.0f);
    // Queues a request on purpose. Without it the pending count would be 0 in any case and the
    // last check would prove nothing.
    m_pController->PlayState("_Move", 2, 1, 1, 1);
    EXPECT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_CLIMB_1M, 2), 1);
    EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_MOVING);
    EXPECT_EQ(m_pController->GetPendingCount(), 0u) << "Enter stops the controller's requests first";
}

TEST_F(OvActorLedgeTest, TheClimbAlignsAtTheFootOfTheWall)
{
    AnimStates({"_Move", "_ClimbUp1m"});
    struct Case
    {
        const char* pcName;
        OvVector3 position;
        float fWidth;
        OvVector3 aligned;
    };
    // The foot point is 2 - 0.3 = 1.7 in z. Sideways the actor keeps 0.3 from the ends at x -1 and
    // 1, so -0.9 becomes -0.7; a wall 0.5 wide has no room for that, and its middle is used. An
    // actor already nearer than the radius is not pushed back.
    const Case cases[] = {
        {"in front", OvVector3(0, 0, 0), 2.0f, OvVector3(0, 0, 1.7f)},
        {"beyond the side", OvVector3(-0.9f, 0, 0), 2.0f, OvVector3(-0.7f, 0, 1.7f)},
        {"closer than the radius", OvVector3(0.2f, 0, 1.9f), 2.0f, OvVector3(0.2f, 0, 1.9f)},
        {"narrow wall", OvVector3(0.2f, 0, 0), 0.5f, OvVector3(0, 0, 1.7f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        Wall(0, c.fWidth);
        Place(c.position);
        auto* pClimb = Push(OV_ACTOR_ACTION_CLIMB_1M);
        ASSERT_NE(pClimb, nullptr);
        EXPECT_NEAR(pClimb->m_vAlignedPoint.x, c.aligned.x, 1e-5f);
        EXPECT_NEAR(pClimb->m_vAlignedPoint.y, c.aligned.y, 1e-5f);
        EXPECT_NEAR(pClimb->m_vAlignedPoint.z, c.aligned.z, 1e-5f);
        // Ends this climb before the next row moves the actor.
        Actions().Clear();
    }

    // 1 m from P: 0.64 s, moving linearly and turning to face the wall.
    Wall();
    Place(OvVector3(0, 0, 0.7f));
    auto* pClimb = Push(OV_ACTOR_ACTION_CLIMB_1M);
    EXPECT_NEAR(pClimb->m_fAlignDuration, 0.64f, 1e-5f);
    // A quarter of the 0.64 s, so four frames cover the whole way in equal steps: z 0.95, 1.2,
    // 1.45, 1.7.
    m_App.m_fFrameTime = 0.16f;
    for (int iFrame = 1; iFrame <= 4; ++iFrame)
    {
        SCOPED_TRACE(iFrame);
        // Given again in each frame, to show that the climb keeps setting both speeds to 0 while
        // it aligns.
        m_pActor->CurrentSpeedMps = m_pActor->TargetSpeedMps = 1.0f;
        m_pActor->UpdateStateMachines();
        const float t = 0.25f * float(iFrame);
        EXPECT_NEAR(LocalPosition().z, 0.7f + t, 1e-4f);
        EXPECT_NEAR(m_pActor->m_vDesiredFacing.z, t, 1e-4f);
        EXPECT_EQ(m_pActor->AnimMotion, 0u);
        EXPECT_EQ(m_pActor->StickToFloor, 0u);
        EXPECT_EQ(m_pActor->Gravity, 0u);
        EXPECT_EQ(m_pActor->m_bTurnOnSpotAllowed, 0u);
        EXPECT_EQ(m_pActor->CurrentSpeedMps, 0.0f);
        EXPECT_EQ(m_pActor->TargetSpeedMps, 0.0f);
        EXPECT_EQ(m_pActor->m_fTurnSpeedOverride, 10.0f);
        // Still aligning in the fourth frame, although the actor has arrived. The fifth update
        // starts the play phase.
        EXPECT_EQ(pClimb->m_uiPhase, OvActorState_Action_Ledge::PHASE_ALIGN);
    }
    m_pActor->UpdateStateMachines();
    EXPECT_EQ(pClimb->m_uiPhase, OvActorState_Action_Ledge::PHASE_PLAY);

    // Already aligned: the first Update starts the animation.
    Actions().Clear();
    // 1.72 is already closer than 1.7 and x 0.3 is within the 0.7 limit, so the aligned point is
    // where the actor stands and no time is spent.
    Place(OvVector3(0.3f, 0, 1.72f));
    pClimb = Push(OV_ACTOR_ACTION_CLIMB_1M);
    EXPECT_EQ(pClimb->m_fAlignDuration, 0.0f);
    m_pActor->UpdateStateMachines();
    ASSERT_NE(pClimb->m_pAnim, nullptr);
}

TEST_F(OvActorLedgeTest, TheClimbPlaysByTheActionBelowAndRestoresTheActorAtItsEnd)
{
    AnimStates({"_Move", "_CreepMove", "_ClimbUp1m", "_CreepToClimbUp1m"});
    for (int32_t iBelow : {OV_ACTOR_ACTION_MOVING, OV_ACTOR_ACTION_STEALTH})
    {
        SCOPED_TRACE(iBelow);
        NewController();
        Wall();
        // Stands aligned from the start, so the first update begins the animation at once.
        Place(OvVector3(0.0f, 0.0f, 1.72f));
        // Known values for the two fields that the climb changes besides the movement switches, so
        // that their return can be checked at the end.
        m_pActor->m_bTurnOnSpotAllowed = 1;
        m_pActor->m_fTurnSpeedOverride = -1.0f;
        auto* pClimb = Push(OV_ACTOR_ACTION_CLIMB_1M, iBelow);
        // Taken after the push, so the count covers what the climb does from here on; restoring
        // the actor must add exactly one.
        const uint32_t uiSyncs = Physics().m_uiSyncCount;
        m_pActor->UpdateStateMachines();
        OvAnimControllerState* pAnim = pClimb->m_pAnim;
        ASSERT_NE(pAnim, nullptr);
        EXPECT_STREQ(pAnim->m_pDef->GetName(), iBelow == OV_ACTOR_ACTION_MOVING ? "_ClimbUp1m" : "_CreepToClimbUp1m");
        EXPECT_EQ(pAnim->m_afTimingOverride[0], 0.5f);
        EXPECT_EQ(pAnim->m_afTimingOverride[1], 0.5f);
        ControllerFrame();
        EXPECT_EQ(pAnim->m_uiMode, 3u);
        EXPECT_EQ(pAnim->m_fSpeedMultiplier, 1.0f);

        // The local matrix stands at P facing the wall.
        const OvMatrix44& rLocal = *m_pModel->GetLocalMatrix();
        EXPECT_NEAR(rLocal.m[3][2], 1.72f, 1e-5f) << "already closer than the radius";
        EXPECT_NEAR(rLocal.m[3][3], 1.0f, 1e-6f);
        EXPECT_NEAR(rLocal.m[2][2], 1.0f, 1e-6f) << "row 2 = -a2";
        EXPECT_NEAR(rLocal.m[0][0], 1.0f, 1e-6f) << "row 0 = -a0";
        EXPECT_NEAR(rLocal.m[1][1], 1.0f, 1e-6f) << "row 1 = a1";
        // The end position: 1 m forward and up of the world matrix before the write.
        EXPECT_NEAR(pClimb->m_vEndPosition.z, 2.72f, 1e-5f);
        EXPECT_NEAR(pClimb->m_vEndPosition.y, 1.0f, 1e-5f);

        // While the animation is only requested the actor stays held as in alignment, with root
        // motion off and the physics response still on.
        pAnim->m_bRequested = 1;
        pAnim->m_uiStatus = OV_ACSTATE_BLENDING_IN;
        m_pActor->UpdateStateMachines();
        EXPECT_EQ(m_pActor->AnimMotion, 0u);
        EXPECT_EQ(Physics().PhysicsResponse, 1u);
        // Once it really runs, the animation carries the actor: root motion goes on and the
        // physics response off, so that the wall cannot push back.
        pAnim->m_bRequested = 0;
        pAnim->m_uiStatus = OV_ACSTATE_RUNNING;
        m_pActor->UpdateStateMachines();
        EXPECT_EQ(m_pActor->AnimMotion, 1u) << "stage 4";
        EXPECT_EQ(Physics().PhysicsResponse, 0u);
        pAnim->m_uiStatus = OV_ACSTATE_ANIMS_ENDED;
        // Changed just before the end to show that the climb does not write back a value of its
        // own.
        m_pActor->AnimDepth = 0.4f;
        m_pActor->UpdateStateMachines();
        EXPECT_EQ(Actions().GetTopId(), iBelow);
        ExpectRestored("after the animation");
        EXPECT_EQ(m_pActor->m_bTurnOnSpotAllowed, 1u);
        EXPECT_EQ(m_pActor->AnimDepth, 0.4f) << "not restored";
        EXPECT_EQ(m_pActor->m_fTurnSpeedOverride, -1.0f);
        EXPECT_EQ(Physics().m_uiSyncCount, uiSyncs + 1);
    }
}

TEST_F(OvActorLedgeTest, WithoutAnAnimationTheClimbPlacesTheActorOnTop)
{
    AnimStates({"_Move"});
    struct Case
    {
        const char* pcName;
        int32_t iBelow;
        bool bController;
    };
    // No climb animation can start in these rows: the base action has none for it, the controller
    // knows no climb state, or there is no controller at all.
    const Case cases[] = {
        {"over RESTING", OV_ACTOR_ACTION_RESTING, true},
        {"no matching state", OV_ACTOR_ACTION_MOVING, true},
        {"no controller", OV_ACTOR_ACTION_MOVING, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        NewController();
        Wall();
        Place(OvVector3(0.0f, 0.0f, 1.72f));
        ASSERT_EQ(Actions().ChangeState(c.iBelow, 0), 1);
        // RESTING alone might leave the controller without a playing state, and that case has a
        // test of its own.
        m_pController->PlayState("_Move", 0, 1, 1, 1);
        ControllerFrame();
        // Removed only after the base action has been entered and its animation played.
        if (!c.bController)
            m_pActor->SetAnimController(nullptr);
        ASSERT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_CLIMB_1M, 2), 1);
        // The first update finds no animation to play and the climb is still on top. The second
        // one puts the actor at the end position and finishes.
        m_pActor->UpdateStateMachines();
        EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_CLIMB_1M);
        m_pActor->UpdateStateMachines();
        EXPECT_EQ(Actions().GetTopId(), c.iBelow);
        EXPECT_NEAR(LocalPosition().z, 2.72f, 1e-5f);
        EXPECT_NEAR(LocalPosition().y, 1.0f, 1e-5f);
        ExpectRestored("no-animation path");
    }
}

TEST_F(OvActorLedgeTest, TheClimbWithNoPlayingControllerStateStillEnds)
{
    AnimStates({"_Move", "_ClimbUp1m"});
    Wall();
    Place(OvVector3(0.0f, 0.0f, 1.72f));
    ASSERT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 0), 1);
    // The climb animation exists here, but nothing is playing below. The result has to be the same
    // as without an animation, with the actor on top of the wall after two updates.
    m_pController->StopAllStates(0);
    ASSERT_EQ(m_pController->GetFirstActiveState(), nullptr);
    ASSERT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_CLIMB_1M, 2), 1);
    m_pActor->UpdateStateMachines();
    m_pActor->UpdateStateMachines();
    EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_MOVING);
    EXPECT_NEAR(LocalPosition().z, 2.72f, 1e-5f);
}

TEST_F(OvActorLedgeTest, EveryWayOutOfTheClimbRestoresTheActorOnce)
{
    AnimStates({"_Move", "_ClimbUp1m"});
    struct Case
    {
        const char* pcName;
        bool bStartAnimation;
        uint32_t uiStatus;
        int iWayOut;   // 0 clear, 1 replace from outside, 2 Reset alone
        uint32_t uiStatusAfter;
    };
    const Case cases[] = {
        {"clear while aligning", false, 0, 0, 0},
        {"clear while playing", true, OV_ACSTATE_RUNNING, 0, OV_ACSTATE_ENDED},
        {"replace while playing", true, OV_ACSTATE_BLENDING_IN, 1, OV_ACSTATE_ENDED},
        {"replace while aligning", false, 0, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        NewController();
        Wall();
        // z 1.72 is aligned already and starts the animation; z 0 leaves the climb in the middle
        // of its alignment.
        Place(OvVector3(0.0f, 0.0f, c.bStartAnimation ? 1.72f : 0.0f));
        auto* pClimb = Push(OV_ACTOR_ACTION_CLIMB_1M);
        m_pActor->UpdateStateMachines();
        OvAnimControllerState* pAnim = pClimb->m_pAnim;
        if (c.bStartAnimation)
        {
            ASSERT_NE(pAnim, nullptr);
            pAnim->m_bRequested = 0;
            pAnim->m_uiStatus = c.uiStatus;
            // Lets the climb see the running animation, so that root motion and physics response
            // have been switched before the way out is taken.
            m_pActor->UpdateStateMachines();
        }
        const uint32_t uiSyncs = Physics().m_uiSyncCount;
        if (c.iWayOut == 0)
            Actions().Clear();
        else
            Actions().ChangeState(OV_ACTOR_ACTION_RESTING, 1);
        ExpectRestored(c.pcName);
        EXPECT_EQ(m_pActor->m_fTurnSpeedOverride, -1.0f);
        // One sync for the one restore, whichever way the climb is left.
        EXPECT_EQ(Physics().m_uiSyncCount, uiSyncs + 1) << "once";
        if (pAnim)
        {
            // Leaving early ends the animation too: a running or blending one is set to ENDED.
            EXPECT_EQ(pAnim->m_uiStatus, c.uiStatusAfter);
        }
        // Clears a second time. The count must not move, which shows that the restore is not
        // repeated.
        Actions().Clear();
        EXPECT_EQ(Physics().m_uiSyncCount, uiSyncs + 1);
    }

    // A finished climb state is left alone by Reset.
    NewController();
    Place(OvVector3(0.0f, 0.0f, 1.72f));
    auto* pClimb = Push(OV_ACTOR_ACTION_CLIMB_1M);
    m_pActor->UpdateStateMachines();
    OvAnimControllerState* pAnim = pClimb->m_pAnim;
    ASSERT_NE(pAnim, nullptr);
    pAnim->m_bRequested = 0;
    pAnim->m_uiStatus = OV_ACSTATE_ANIMS_ENDED;
    // Called directly on the state. An animation that has ended by itself keeps ANIMS_ENDED, where
    // a running one would be set to ENDED.
    pClimb->Reset();
    EXPECT_EQ(pAnim->m_uiStatus, OV_ACSTATE_ANIMS_ENDED);
}

TEST_F(OvActorLedgeTest, CanDropNeedsAnEdgeWithAOneMetreDropFacedWithinFortyDegrees)
{
    struct Case
    {
        const char* pcName;
        float fWall;
        float fLedge;
        float fAhead;
        float fFurther;
        float fHeight;
        float fFacingDegrees;
        bool bSameAsFloor;
        bool bCan;
    };
    // Ground heights need their own value for nothing found, because -1 there is a real drop of 1
    // m.
    const float kNone = OV_ACTOR_PROBE_NONE;
    // The drop must be deeper than 0.8 and shallower than 1.2, both ends excluded, while the face
    // itself may be exactly 0.8 high. The height further ahead counts only when the ground
    // directly ahead is flat: 0 and then -1 passes, but no ground ahead is refused even with -1
    // beyond it.
    const Case cases[] = {
        {"a 1 m drop ahead", -1.0f, 0.3f, -1.0f, kNone, 1.0f, 0.0f, false, true},
        {"the floor itself", -1.0f, 0.3f, -1.0f, kNone, 1.0f, 0.0f, true, false},
        {"wall 0.5 m ahead", 0.5f, 0.3f, -1.0f, kNone, 1.0f, 0.0f, false, false},
        {"wall 1.2 m ahead", 1.2f, 0.3f, -1.0f, kNone, 1.0f, 0.0f, false, true},
        {"no ledge", -1.0f, kNone, -1.0f, kNone, 1.0f, 0.0f, false, false},
        {"ledge at radius + 0.1", -1.0f, 0.4f, -1.0f, kNone, 1.0f, 0.0f, false, true},
        {"ledge too far", -1.0f, 0.41f, -1.0f, kNone, 1.0f, 0.0f, false, false},
        {"0.8 m drop", -1.0f, 0.3f, -0.8f, kNone, 1.0f, 0.0f, false, false},
        {"1.2 m drop", -1.0f, 0.3f, -1.2f, kNone, 1.0f, 0.0f, false, false},
        {"no ground ahead", -1.0f, 0.3f, kNone, -1.0f, 1.0f, 0.0f, false, false},
        {"flat, then the drop further on", -1.0f, 0.3f, 0.0f, -1.0f, 1.0f, 0.0f, false, true},
        {"flat, nothing further on", -1.0f, 0.3f, 0.0f, kNone, 1.0f, 0.0f, false, false},
        {"0.79 m face", -1.0f, 0.3f, -1.0f, kNone, 0.79f, 0.0f, false, false},
        {"0.8 m face", -1.0f, 0.3f, -1.0f, kNone, 0.8f, 0.0f, false, true},
        {"39 degrees off", -1.0f, 0.3f, -1.0f, kNone, 1.0f, 39.0f, false, true},
        {"41 degrees off", -1.0f, 0.3f, -1.0f, kNone, 1.0f, 41.0f, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        // First sets up a drop that passes, then the row's values replace its distances and
        // heights.
        Drop(c.fHeight);
        Physics().m_Results.m_fWallDistance = c.fWall;
        Physics().m_Results.m_fLedgeDistance = c.fLedge;
        Physics().m_Results.m_fGroundAhead = c.fAhead;
        Physics().m_Results.m_fGroundFurtherAhead = c.fFurther;
        if (c.bSameAsFloor)
            Physics().m_Results.m_FloorRegion.m_pTriangle = Triangle(5);
        // The drop face looks along +Z, away from the floor, so facing +Z is 0 degrees off. The
        // limit of 40 degrees is a cosine of 0.766, with 39 giving 0.777 and 41 giving 0.755.
        Place(OvVector3(), OvVector3(sinf(c.fFacingDegrees * kDeg), 0.0f, cosf(c.fFacingDegrees * kDeg)));
        EXPECT_EQ(OvActorState_Action_DROP_1M::CanDrop(m_pActor), c.bCan);
    }
}

TEST_F(OvActorLedgeTest, TheDropAlignsOnTheEdgeClosingTheGapEachFrame)
{
    AnimStates({"_Move", "_ClimbDown1m"});
    Drop();
    // P = O - r a2 + (S.y / 2) a1 = (0, 0, 1.7).
    for (auto [fZ, fDuration] : {std::pair{1.6f, 0.2f}, std::pair{0.7f, 0.66f}})
    {
        Place(OvVector3(0, 0, fZ));
        auto* pDrop = Push(OV_ACTOR_ACTION_DROP_1M);
        ASSERT_NE(pDrop, nullptr);
        EXPECT_NEAR(pDrop->m_vAlignedPoint.z, 1.7f, 1e-5f);
        EXPECT_NEAR(pDrop->m_vAlignedPoint.y, 0.0f, 1e-5f);
        EXPECT_NEAR(pDrop->m_fAlignDuration, fDuration, 1e-5f);
        Actions().Clear();
    }

    // Faces 90 degrees away from the drop. CanDrop would refuse this, but pushing the action
    // directly does not ask it, and the alignment has to turn the actor as well.
    Place(OvVector3(0.5f, 0, 1.6f), OvVector3(1, 0, 0));
    auto* pDrop = dynamic_cast<OvActorState_Action_DROP_1M*>(Push(OV_ACTOR_ACTION_DROP_1M));
    ASSERT_NE(pDrop, nullptr);
    EXPECT_NEAR(pDrop->m_vAlignedPoint.x, 0.5f, 1e-5f);
    EXPECT_EQ(pDrop->m_vTargetFacing.z, 1.0f);
    m_App.m_fFrameTime = 0.1f;
    m_pActor->UpdateStateMachines();
    // Each frame covers the frame time's share of the time left: 0.1 of 0.2 s closes half of the
    // 0.1 m gap, then 0.1 of 0.1 s closes the rest.
    EXPECT_NEAR(LocalPosition().z, 1.65f, 1e-5f) << "half the gap";
    EXPECT_EQ(m_pActor->AnimMotion, 0u);
    // Off from the alignment on, whereas the climb keeps the response until its animation runs.
    EXPECT_EQ(Physics().PhysicsResponse, 0u);
    EXPECT_EQ(m_pActor->StickToFloor, 0u);
    EXPECT_EQ(m_pActor->Gravity, 0u);
    m_pActor->UpdateStateMachines();
    EXPECT_NEAR(LocalPosition().z, 1.7f, 1e-5f) << "P";
    // Being there is not yet enough: the phase changes in the update after the one that arrived.
    EXPECT_EQ(pDrop->m_uiPhase, OvActorState_Action_Ledge::PHASE_ALIGN);
    m_pActor->UpdateStateMachines();
    const OvMatrix44& rLocal = *m_pModel->GetLocalMatrix();
    // Exactly 1, so the facing is set to its target at the change of phase and not left at a
    // blended value.
    EXPECT_EQ(rLocal.GetRow(2).z, 1.0f);
    EXPECT_NEAR(rLocal.m[0][0], 1.0f, 1e-6f) << "U x a2";
    EXPECT_NEAR(m_pModel->WorldMatrix().m[3][2], 1.7f, 1e-5f) << "world refreshed";
    EXPECT_EQ(pDrop->m_uiPhase, OvActorState_Action_Ledge::PHASE_PLAY);
    ASSERT_NE(pDrop->m_pAnim, nullptr);
    EXPECT_STREQ(pDrop->m_pAnim->m_pDef->GetName(), "_ClimbDown1m");
}

TEST_F(OvActorLedgeTest, TheDropPlaysByTheActionBelowAndRestoresAtItsEnd)
{
    AnimStates({"_Move", "_CreepMove", "_ClimbDown1m", "_CreepToClimbDown1m"});
    for (int32_t iBelow : {OV_ACTOR_ACTION_STEALTH, OV_ACTOR_ACTION_MOVING})
    {
        SCOPED_TRACE(iBelow);
        NewController();
        Drop();
        Place(OvVector3(0, 0, 1.7f));
        auto* pDrop = Push(OV_ACTOR_ACTION_DROP_1M, iBelow);
        m_App.m_fFrameTime = 0.1f;
        // Three frames of 0.1 s are enough to finish the alignment and start the animation, even
        // though the actor already stands on the edge point.
        for (int i = 0; i < 3; ++i)
            m_pActor->UpdateStateMachines();
        OvAnimControllerState* pAnim = pDrop->m_pAnim;
        ASSERT_NE(pAnim, nullptr);
        EXPECT_STREQ(pAnim->m_pDef->GetName(),
                     iBelow == OV_ACTOR_ACTION_STEALTH ? "_CreepToClimbDown1m" : "_ClimbDown1m");
        // From (0, 0, 1.7) the end lies 1 m further forward and 1 m down.
        EXPECT_NEAR(pDrop->m_vEndPosition.z, 2.7f, 1e-5f);
        EXPECT_NEAR(pDrop->m_vEndPosition.y, -1.0f, 1e-5f);
        pAnim->m_bRequested = 0;
        pAnim->m_uiStatus = OV_ACSTATE_RUNNING;
        m_pActor->UpdateStateMachines();
        // Only root motion comes back on for the play. Gravity and sticking to the floor stay off
        // until the restore, or they would pull against the animation.
        EXPECT_EQ(m_pActor->AnimMotion, 1u);
        EXPECT_EQ(Physics().PhysicsResponse, 0u);
        EXPECT_EQ(m_pActor->StickToFloor, 0u);
        EXPECT_EQ(m_pActor->Gravity, 0u);
        pAnim->m_uiStatus = OV_ACSTATE_ENDED;
        m_pActor->UpdateStateMachines();
        EXPECT_EQ(Actions().GetTopId(), iBelow);
        ExpectRestored("after the animation");
    }

    // Reset during the drop restores without stopping the controller state.
    NewController();
    Place(OvVector3(0, 0, 1.7f));
    auto* pDrop = Push(OV_ACTOR_ACTION_DROP_1M);
    for (int i = 0; i < 3; ++i)
        m_pActor->UpdateStateMachines();
    OvAnimControllerState* pAnim = pDrop->m_pAnim;
    ASSERT_NE(pAnim, nullptr);
    pAnim->m_bRequested = 0;
    pAnim->m_uiStatus = OV_ACSTATE_RUNNING;
    Actions().Clear();
    ExpectRestored("cleared");
    // Here the drop differs from the climb, whose early exit sets its running animation to ENDED.
    EXPECT_EQ(pAnim->m_uiStatus, OV_ACSTATE_RUNNING);
}

TEST_F(OvActorLedgeTest, BothActionsWaitWhilePausedExceptInASingleStep)
{
    AnimStates({"_Move", "_ClimbUp1m", "_ClimbDown1m"});
    Wall();
    // Follows Wall because Drop resets the wall distance but keeps the wall region, and that
    // region is what the climb aligns to.
    Drop();
    for (int32_t iAction : {OV_ACTOR_ACTION_CLIMB_1M, OV_ACTOR_ACTION_DROP_1M})
    {
        SCOPED_TRACE(iAction);
        // 1 m short of the aligned point for both actions, so a single step has to show movement.
        Place(OvVector3(0, 0, 0.7f));
        Push(iAction);
        const OvVector3 before = LocalPosition();
        SetPaused(1, 0);
        m_pActor->UpdateStateMachines();
        EXPECT_EQ(LocalPosition().z, before.z);
        // The paused update must not even begin the alignment, which would have switched gravity
        // off.
        EXPECT_EQ(m_pActor->Gravity, 1u);
        SetPaused(1, 1);
        m_pActor->UpdateStateMachines();
        EXPECT_GT(LocalPosition().z, before.z);
        // Runs unpaused again before the next action builds its controller and plays the base
        // animation.
        SetPaused(0, 0);
        Actions().Clear();
    }
}

TEST_F(OvActorLedgeTest, DebugDrawingUsesTheStatedColours)
{
    AnimStates({"_Move", "_ClimbUp1m"});
    Wall();
    Drop();
    // Draws straight after the push, before any update, so the lines come from what entering the
    // action worked out.
    Push(OV_ACTOR_ACTION_CLIMB_1M)->DrawDebug();
    const std::vector<std::string> climb = {"line 4294934528 2", "line 4294934528 2", "cross 4294967040 0.500000",
                                            "line 4294967040 2"};
    EXPECT_EQ(m_Draw.m_Calls, climb);
    Actions().Clear();
    // Emptied after the climb has gone, so that only the drop's calls are compared below.
    m_Draw.m_Calls.clear();
    Push(OV_ACTOR_ACTION_DROP_1M)->DrawDebug();
    const std::vector<std::string> drop = {"line 4294967040 2", "line 4294934528 2", "line 4294934528 2",
                                           "cross 4294967295 0.500000", "cross 4294934528 0.500000"};
    EXPECT_EQ(m_Draw.m_Calls, drop);
}
