// The path-finding behaviour and the movement behaviours: the speed ramp, goal
// tracking with its re-path timer and stopping, the steering step with its
// pushes, catch-up hops, timed moves with their timing, easing, orientation,
// collision switch and arrival, and FOLLOW, MOVE_AWAY and MOVE_NEARBY.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "OvActorPathTestFixture.h"

namespace
{
// Steps the movement behaviours of one actor on a flat nav floor and checks the position, speed,
// sub-state and action that result. A test places the actor, gives the AI manager a target node,
// changes the behaviour state and then calls Frame(), which updates the state machines and commits
// the world matrix to the previous-frame buffer. Target and distance go in before ChangeState,
// because MOVE_NEARBY works out its goal inside that call. Top() gives access to the running
// path-finding state, and a finished timed move shows as WAIT having taken its place.
class OvPathFindTest : public OvActorPathTest
{
protected:
    OvPathFindTest()
    {
        RegisterActions();
        // WAIT is registered along with the movement states because a timed move that ends changes
        // to it.
        for (OvActorStateBase* pState : std::initializer_list<OvActorStateBase*>{
                 new OvActorState_Behaviour_WAIT, new OvActorState_Behaviour_PATHFINDTO,
                 new OvActorState_Behaviour_FOLLOW, new OvActorState_Behaviour_MOVE,
                 new OvActorState_Behaviour_MOVE_AWAY, new OvActorState_Behaviour_MOVE_NEARBY})
            Behaviours().RegisterState(pState);
        // The floor spans 0 to 20 m in x and z at height 0, so a point such as x = 21 has no
        // ground under it. MoveNearby's gap case depends on this size.
        Floor(OvNavGrid(20));
    }
    ActorStateMachine& Actions() { return m_pActor->m_ActionMachine; }
    ActorStateMachine& Behaviours() { return m_pActor->m_BehaviourMachine; }
    // The cast gives null when a state of another kind, such as WAIT, is on top, so null means
    // that no path-finding behaviour is running.
    OvActorState_Behaviour_PATHFINDTO* Top()
    {
        return dynamic_cast<OvActorState_Behaviour_PATHFINDTO*>(Behaviours().GetTop());
    }
    OvActorAIManager& AI() { return m_pActor->m_AIManager; }
    // Null is a valid argument and stands for a move with no goal.
    void SetTarget(OvNodeBase* pNode) { OvActorAIManager::SetNode(AI().TargetNode, pNode); }
    // Frames until the behaviour is no longer a path-finding one (at most n).
    int RunTimedMove(int n)
    {
        int i = 0;
        // The loop ends on the frame in which WAIT replaces the move. A move that never ends stops
        // at n instead of hanging the test, and the expectations after the call then fail.
        while (Top() && i < n)
        {
            Frame();
            ++i;
        }
        return i;
    }
};
}  // namespace

TEST(OvPathFindSpeedRampTest, RampsDownInsideThreeMetresAndKeepsTheMinimum)
{
    struct Case
    {
        float d, fMin, fExpected;
    };
    // The cases fit fMax * (d + 1) / 4, held between fMin and fMax. With 6 m/s, 2 m gives 6 * 3 /
    // 4 = 4.5 and 0 m gives 1.5, which a minimum of 2 raises to 2. At -2 m the formula would give
    // -1.5, so the result is held at 0.
    for (const Case& c : {Case{3.0f, 0.0f, 6.0f}, Case{10.0f, 0.0f, 6.0f}, Case{2.0f, 0.0f, 4.5f},
                          Case{0.0f, 0.0f, 1.5f}, Case{0.0f, 2.0f, 2.0f}, Case{-2.0f, 0.0f, 0.0f}})
        EXPECT_FLOAT_EQ(OvPathFindSpeedRamp(c.d, c.fMin, 6.0f), c.fExpected) << c.d << " " << c.fMin;
}

TEST_F(OvPathFindTest, ATimedMoveTakesDistanceOverSpeedAndArrivesAtTheGoal)
{
    Place(OvVector3(2, 0.3f, 5));
    OvSgTransformNode* pGoal = NodeAt(OvVector3(14, 0, 5), OvVector3(1, 0, 0));
    SetTarget(pGoal);
    Callback();
    // Saved before the state change, because the move switches collision off while it runs and
    // must put this same value back at its end.
    const uint32_t uiCollision = m_pActor->m_Physics.PhysicsCollision;
    AI().CurrentMaxSpeed = 6.0f;
    m_App.m_fFrameTime = 0.1f;
    ASSERT_EQ(Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_MOVE, 0), 1);
    Frame();
    ASSERT_NE(Top(), nullptr);
    // 12 m at 6 m/s takes 2 s. The 0.3 m height difference must not count: it would make the time
    // about 2.0006 s, which is outside the tolerance of this comparison.
    EXPECT_FLOAT_EQ(Top()->TimeToMove, 2.0f);
    EXPECT_EQ(Top()->SubState, PATHFIND_FOLLOWINGPATH);
    EXPECT_EQ(m_pActor->m_Physics.PhysicsCollision, 0u);
    EXPECT_EQ(m_pActor->AnimMotion, 0u);
    // The set-up frame above uses up none of the move's time, so ten frames of 0.1 s are 1 s out
    // of 2 s, which is parameter 0.5.
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_NEAR(Top()->m_Path.GetParameter(), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(WorldPosition().y, 0.3f);
    // Ten more frames complete the 2 s. The state stays on top in REACHEDGOAL until the next
    // frame, which is why its sub-state can still be read here.
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(Top()->SubState, PATHFIND_REACHEDGOAL);
    EXPECT_FLOAT_EQ(WorldPosition().x, 14.0f);
    EXPECT_FLOAT_EQ(WorldPosition().z, 5.0f);
    // The goal node lies at height 0, yet the actor keeps its own 0.3 m: a timed move takes x and
    // z from the goal but not y.
    EXPECT_FLOAT_EQ(WorldPosition().y, 0.3f);
    EXPECT_EQ(m_pActor->AnimDepth, 0.0f);
    EXPECT_EQ(m_pActor->CurrentSpeedMps, 0.0f);
    // It arrives facing the goal frame.
    EXPECT_NEAR(m_pModel->WorldMatrix().GetRow(2).x, 1.0f, 1e-3f);
    // This extra frame leaves the path-finding state. The saved collision value and AnimMotion are
    // back after it, and the callback has run exactly once.
    Frame();
    EXPECT_EQ(Behaviours().GetTopId(), OV_ACTOR_BEHAVIOUR_WAIT);
    EXPECT_EQ(m_pActor->SaveGame_Behaviour, OV_ACTOR_BEHAVIOUR_WAIT);
    EXPECT_EQ(m_pActor->m_Physics.PhysicsCollision, uiCollision);
    EXPECT_EQ(m_pActor->AnimMotion, 1u);
    EXPECT_EQ(Called("Done"), 1);
}

TEST_F(OvPathFindTest, TheMoveTimeTableAndTheMaximumSpeedReset)
{
    struct Case
    {
        float fDistance, fMoveTime, fExpected, fMoveTimeAfter;
    };
    // Without a MoveTime the time is distance over speed with a floor of 0.25 s: 12 / 6 = 2 s,
    // while 1 / 6 = 0.17 s is raised to 0.25 s. A MoveTime of 3 s replaces the calculation, and
    // the field keeps its value afterwards.
    for (const Case& c : {Case{12.0f, 0.0f, 2.0f, 0.0f}, Case{1.0f, 0.0f, 0.25f, 0.0f}, Case{12.0f, 3.0f, 3.0f, 3.0f}})
    {
        Place(OvVector3(2, 0, 5));
        SetTarget(NodeAt(OvVector3(2 + c.fDistance, 0, 5)));
        AI().MoveTime = c.fMoveTime;
        AI().CurrentMaxSpeed = 6.0f;
        // From the second case on, the previous move is still running here, so this also checks
        // that a restart computes its time afresh.
        Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_MOVE, 0);
        Frame();
        ASSERT_NE(Top(), nullptr);
        EXPECT_FLOAT_EQ(Top()->TimeToMove, c.fExpected) << c.fDistance;
        EXPECT_FLOAT_EQ(AI().MoveTime, c.fMoveTimeAfter) << c.fDistance;
        EXPECT_FLOAT_EQ(AI().CurrentMaxSpeed, 6.0f);
    }
}

TEST_F(OvPathFindTest, ATimedMoveWithoutAUsableGoalEndsWhereTheActorStands)
{
    // An actor already at the goal is snapped to its x and z; an actor goal
    // stands for its transform node; no goal at all leaves the actor in place.
    Place(OvVector3(3, 0, 3));
    // The goal differs from the actor in height alone, so the distance along the ground is zero
    // and the move must end without dividing by it or waiting.
    SetTarget(NodeAt(OvVector3(3, 0.5f, 3)));
    Callback();
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_MOVE, 0);
    // Two frames are enough for a move with nowhere to go: it ends where it stands, and by the
    // second frame WAIT is on top and the callback is used up.
    Frame();
    Frame();
    EXPECT_EQ(Behaviours().GetTopId(), OV_ACTOR_BEHAVIOUR_WAIT);
    EXPECT_FALSE(m_pActor->HasCallback());

    SetTarget(nullptr);
    Callback();
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_MOVE, 0);
    Frame();
    Frame();
    EXPECT_EQ(Behaviours().GetTopId(), OV_ACTOR_BEHAVIOUR_WAIT);
    EXPECT_FLOAT_EQ(WorldPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(WorldPosition().z, 3.0f);
    EXPECT_FALSE(m_pActor->HasCallback());

    OvSgActorNode* pOther = NewActor();
    pOther->SetTransformNode(NodeAt(OvVector3(9, 0, 3)));
    SetTarget(pOther);
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_MOVE, 0);
    RunTimedMove(200);
    EXPECT_FLOAT_EQ(WorldPosition().x, 9.0f);
}

TEST_F(OvPathFindTest, TheGoalFrameIsOrthonormalisedUnlessARowIsZero)
{
    OvSgTransformNode* pGoal = NodeAt(OvVector3(5, 0, 5));
    // The rows are written straight into the world matrix, since GetGoalFrame reads that one. A
    // refresh of the node after this could rebuild it from the local matrix and lose the skew.
    OvMatrix44& rWorld = pGoal->WorldMatrix();
    rWorld.SetRow(0, OvVector3(2, 0, 0));
    rWorld.SetRow(1, OvVector3(0.5f, 1, 0));
    rWorld.SetRow(2, OvVector3(0, 0, 3));
    SetTarget(pGoal);
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_MOVE, 0);
    OvMatrix44 frame;
    ASSERT_TRUE(Top()->GetGoalFrame(frame));
    // The rows were set but the columns are measured: a square matrix with orthonormal rows has
    // orthonormal columns too. Untreated, column 0 would be (2, 0.5, 0) with length 2.06.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(std::sqrt(frame.m[0][k] * frame.m[0][k] + frame.m[1][k] * frame.m[1][k] +
                              frame.m[2][k] * frame.m[2][k]),
                    1.0f, 1e-5f);
    // Before the treatment the dot product of columns 0 and 1 is 0.5 * 1 = 0.5, so this catches a
    // frame that was scaled to unit length but not squared up.
    EXPECT_NEAR(frame.m[0][0] * frame.m[0][1] + frame.m[1][0] * frame.m[1][1] + frame.m[2][0] * frame.m[2][1], 0.0f,
                1e-5f);
    // A zero row has no direction to normalise. The call still succeeds but hands the matrix back
    // as it is, with the scales 2 and 3 left in.
    rWorld.SetRow(1, OvVector3());
    ASSERT_TRUE(Top()->GetGoalFrame(frame));
    EXPECT_EQ(frame.m[0][0], 2.0f);
    EXPECT_EQ(frame.m[2][2], 3.0f);
}

TEST_F(OvPathFindTest, AFollowerStopsInsideTheFollowDistanceAndRepathsOncePerSecond)
{
    Place(OvVector3(2, 0, 2));
    OvSgTransformNode* pGoal = NodeAt(OvVector3(12, 0, 2));
    SetTarget(pGoal);
    AnimStates({"_Move"});
    Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 0);
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_FOLLOW, 0);
    Frame();
    ASSERT_NE(Top(), nullptr);
    EXPECT_EQ(Top()->SubState, PATHFIND_FOLLOWINGPATH);
    EXPECT_EQ(Top()->m_uiGenerations, 1u);
    EXPECT_FLOAT_EQ(m_pActor->TargetSpeedMps, 6.0f);
    EXPECT_NEAR(m_pActor->m_vMoveDirection.x, 1.0f, 1e-3f);
    // A goal moving every frame: one new path a second, steering in between.
    m_App.m_fFrameTime = 0.1f;
    // 25 frames of 0.1 s are 2.5 s, so the timer lets two more paths through after the first,
    // which makes three. A path for each goal change would make 26.
    for (int i = 0; i < 25; ++i)
    {
        pGoal->GetLocalMatrixForWrite()->m[3][2] = 2.0f + 0.01f * float(i + 1);
        // The edit above changes the local matrix alone; the refresh carries it to the world
        // matrix that the behaviour measures against.
        pGoal->RefreshWorldMatricesTree(1, 0);
        Frame();
    }
    EXPECT_EQ(Top()->m_uiGenerations, 3u);
    EXPECT_EQ(Top()->SubState, PATHFIND_FOLLOWINGPATH);
    // A goal standing still inside the follow distance: stop, no new path.
    Place(OvVector3(8, 0, 2.25f));
    // Copies the jump into the previous-frame buffer as well, so the follower is not measured from
    // its old place. The goal ended at z = 2.25, which leaves the two 4 m apart.
    m_pModel->CommitWorldMatrix();
    const uint32_t uiGenerations = Top()->m_uiGenerations;
    Top()->m_Path.SetParameter(1.0f);
    // 2 s is twice the re-path interval, so an unchanged path count comes from the stop and not
    // from a timer that has yet to run out.
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(Top()->SubState, PATHFIND_IDLE);
    EXPECT_EQ(m_pActor->TargetSpeedMps, 0.0f);
    EXPECT_EQ(Top()->m_uiGenerations, uiGenerations);
}

TEST_F(OvPathFindTest, NothingRunsWhileTheClockIsPaused)
{
    Place(OvVector3(2, 0, 2));
    SetTarget(NodeAt(OvVector3(12, 0, 2)));
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_FOLLOW, 0);
    SetPaused(1, 0);
    Frame();
    // The counter tells a held frame from one that ran: the first frame that runs makes a path, as
    // the check after the pause shows.
    EXPECT_EQ(Top()->m_uiGenerations, 0u);
    SetPaused(0, 0);
    Frame();
    EXPECT_EQ(Top()->m_uiGenerations, 1u);
}

TEST_F(OvPathFindTest, AFarFollowerCatchesUpInHopsUpToTheLastClearProbe)
{
    AI().FollowDistance = AI().SaveFollowDistance = 1.0f;
    AI().TimeOutsideStealthArea = 60.0f;
    Place(OvVector3(2, 0, 2));
    SetTarget(NodeAt(OvVector3(12, 0, 2)));
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_FOLLOW, 0);
    Frame();   // makes the path
    Frame();   // same goal: hops
    EXPECT_NEAR(LocalPosition().x, 2.0f + 1.45f, 1e-4f);
    EXPECT_NEAR(LocalPosition().y, 0.1f, 1e-4f);
    // A wall 1.5 m ahead blocks the probes whose ray reaches it: the actor ends
    // at the last probe before it. With the wall at 1.2 m the last probe is past
    // it, and its clear ray takes the actor through.
    struct Case
    {
        float fWall, fExpected;
    };
    // With the wall at 3.5 the actor gets 0.2 + 1/6 = 0.37 m forward. With the wall at 3.2 it
    // makes the full 1.45 m hop, the same as on open floor.
    for (const Case& c : {Case{3.5f, 2.0f + 0.2f + 1.0f / 6.0f}, Case{3.2f, 3.45f}})
    {
        OvCollisionObject* pWall = AddMesh(OvNavWall(c.fWall, 4, c.fWall, 0, 0x1u));
        // The previous hop moved the actor, so each case goes back to the start and commits that
        // place before its single frame. The path and goal are kept, so this frame hops at once.
        Place(OvVector3(2, 0, 2));
        m_pModel->CommitWorldMatrix();
        Frame();
        EXPECT_NEAR(LocalPosition().x, c.fExpected, 1e-4f) << c.fWall;
        OvPhysicsManager::GetCurrent()->m_World.RemoveObject(pWall);
        // The wall must leave m_Objects before it is deleted, or the fixture's destructor would
        // remove and delete it a second time.
        m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), pWall));
        delete pWall;
    }
}

TEST_F(OvPathFindTest, AFollowerPushesMoveAwayWhenTheTargetComesTooClose)
{
    AnimStates({"_Move", "MoveAway"});
    Place(OvVector3(5, 0, 5));
    OvSgTransformNode* pTarget = NodeAt(OvVector3(5, 0, 5.5f));
    SetTarget(pTarget);
    Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 0);
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_FOLLOW, 0);
    // The target is 0.5 m away, so this frame pushes MOVE_AWAY on top of FOLLOW. FOLLOW stays
    // underneath, which is how it can resume later without a new ChangeState.
    Frame();
    EXPECT_EQ(Behaviours().GetTopId(), OV_ACTOR_BEHAVIOUR_MOVE_AWAY);
    // The target is ahead: step back.
    EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_STEP_BACK);
    Frame();
    EXPECT_EQ(Top()->SubState, PATHFIND_MOVING_AWAY);
    // Far enough and no step back running: MOVE_AWAY ends, FOLLOW resumes.
    pTarget->GetLocalMatrixForWrite()->m[3][2] = 7.0f;
    pTarget->RefreshWorldMatricesTree(1, 0);
    // The target is now 2 m away, but the step back is still the top action, and that alone keeps
    // MOVE_AWAY running.
    Frame();
    EXPECT_EQ(Behaviours().GetTopId(), OV_ACTOR_BEHAVIOUR_MOVE_AWAY);
    Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 0);
    Frame();
    EXPECT_EQ(Behaviours().GetTopId(), OV_ACTOR_BEHAVIOUR_FOLLOW);
    // A target behind is walked away from; STEALTH pushes nothing.
    pTarget->GetLocalMatrixForWrite()->m[3][2] = 4.5f;
    pTarget->RefreshWorldMatricesTree(1, 0);
    Frame();
    EXPECT_EQ(Behaviours().GetTopId(), OV_ACTOR_BEHAVIOUR_MOVE_AWAY);
    EXPECT_FLOAT_EQ(m_pActor->TargetSpeedMps, 1.5f);
    // Starts again from FOLLOW with the target still close behind. The same setting pushed
    // MOVE_AWAY a moment ago, so the STEALTH action is what makes the difference now.
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_FOLLOW, 0);
    Actions().ChangeState(OV_ACTOR_ACTION_STEALTH, 0);
    Frame();
    EXPECT_EQ(Behaviours().GetTopId(), OV_ACTOR_BEHAVIOUR_FOLLOW);
}

TEST_F(OvPathFindTest, MoveNearbyStopsOnTheGroundShortOfTheTargetFacingIt)
{
    Place(OvVector3(2, 0, 5));
    OvSgTransformNode* pTarget = NodeAt(OvVector3(12, 0, 5));
    SetTarget(pTarget);
    AI().MoveNearbyDistance = 2.0f;
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_MOVE_NEARBY, 0);
    auto* pNearby = dynamic_cast<OvActorState_Behaviour_MOVE_NEARBY*>(Behaviours().GetTop());
    ASSERT_NE(pNearby, nullptr);
    // The saved target points at a marker that is a member of the state itself, so it has to be
    // cleared when the move ends, as checked below.
    EXPECT_EQ(AI().SaveTargetNode, &pNearby->m_GoalMarker);
    const OvMatrix44& marker = pNearby->m_GoalMarker.WorldMatrix();
    // The target at x = 12 less the 2 m distance gives 10. The marker is ready straight after
    // ChangeState, before a frame has run.
    EXPECT_NEAR(marker.m[3][0], 10.0f, 1e-4f);
    EXPECT_NEAR(marker.m[3][2], 5.0f, 1e-4f);
    EXPECT_NEAR(marker.m[2][0], 1.0f, 1e-4f);   // faces the target
    RunTimedMove(400);
    EXPECT_EQ(Behaviours().GetTopId(), OV_ACTOR_BEHAVIOUR_WAIT);
    EXPECT_NEAR(WorldPosition().x, 10.0f, 1e-4f);
    EXPECT_NEAR(m_pModel->WorldMatrix().GetRow(2).x, 1.0f, 1e-3f);
    EXPECT_EQ(AI().MoveNearbyDistance, 0.0f);
    EXPECT_EQ(AI().SaveTargetNode, nullptr);
    // Over a gap (off the floor) the target itself is the goal.
    Place(OvVector3(2, 0, 5));
    m_pModel->CommitWorldMatrix();
    // 23 less 2 m is x = 21, beyond the floor's edge at 20. No ground is found there, so no marker
    // is used.
    pTarget->GetLocalMatrixForWrite()->m[3][0] = 23.0f;
    pTarget->RefreshWorldMatricesTree(1, 0);
    // Set again because the first move put the distance back to 0 when it finished.
    AI().MoveNearbyDistance = 2.0f;
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_MOVE_NEARBY, 0);
    EXPECT_EQ(AI().SaveTargetNode, nullptr);
}

TEST_F(OvPathFindTest, TheDebugLineShowsTheMoveWhileItRuns)
{
    Place(OvVector3(2, 0, 5));
    SetTarget(NodeAt(OvVector3(8, 0, 5)));
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_MOVE, 0);
    Frame();
    // Drops the text from the earlier frame, so the search below finds what this DrawDebug call
    // writes.
    OvGetDebugTextStandIn().m_Entries.clear();
    Top()->DrawDebug();
    const OvDebugTextEntry* pEntry = nullptr;
    for (const OvDebugTextEntry& rEntry : OvGetDebugTextStandIn().m_Entries)
        if (rEntry.m_Text.rfind("OvActorState_Behaviour_PATHFINDTO", 0) == 0)
            pEntry = &rEntry;
    ASSERT_NE(pEntry, nullptr);
    const OvDebugTextEntry& rEntry = *pEntry;
    EXPECT_EQ(rEntry.m_uiColour, 0xFFFFD0D0u);
    EXPECT_EQ(rEntry.m_fX, 10.0f);
    EXPECT_EQ(rEntry.m_fY, 500.0f);
    // 6 m in 1.00 s. The comparison stops before the percentage, which depends on the frame time.
    EXPECT_EQ(rEntry.m_Text.rfind("OvActorState_Behaviour_PATHFINDTO: TimeToMove: 1.00 Percent:", 0), 0u);
    EXPECT_NE(rEntry.m_Text.find(" m FOLLOWINGPATH"), std::string::npos);
}

TEST_F(OvPathFindTest, AnUnreachableLookAheadFallsBackToAShortOneAtWalkingSpeed)
{
    Place(OvVector3(2, 0, 2));
    SetTarget(NodeAt(OvVector3(12, 0, 2)));
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_FOLLOW, 0);
    Frame();
    // Far enough (2 m) and heading away.
    EXPECT_NEAR(Top()->m_Path.CursorPosition().x, 4.0f, 0.02f);
    // A wall across the way after the path was made.
    AddMesh(OvNavWall(3.5f, 0, 3.5f, 4, 0x100u));
    // Rewinds the cursor to the actor's end of the path. It stood at x = 4, already past the new
    // wall at 3.5, and the look-ahead has to be searched for again from the start.
    Top()->m_Path.SetParameter(0.0f);
    Frame();
    const float x = Top()->m_Path.CursorPosition().x;
    // The cursor lands 0.25 to 0.55 m ahead of the actor in place of the usual 2 m, well short of
    // the wall.
    EXPECT_GE(x, 2.25f);
    EXPECT_LE(x, 2.55f);
    EXPECT_FLOAT_EQ(m_pActor->TargetSpeedMps, 1.0f);
}

TEST_F(OvPathFindTest, SteeringPushesTheClimbWhenTheActorMayTraverse)
{
    AnimStates({"_Move", "_ClimbUp1m"});
    OvPackCollMeshInput input = OvNavWall(-1, 4, 1, 4, 0x400u);
    OvCollisionObject* pWall = AddMesh(input);
    (void)pWall;
    Place(OvVector3(0, 0, 2));
    SetTarget(NodeAt(OvVector3(0, 0, 12)));
    Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 0);
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_FOLLOW, 0);
    OvActorPhysics& rPhysics = m_pActor->m_Physics;
    // The wall results are filled in by hand. Frame() here steps the state machines without a
    // physics update, so these values stay for both frames, although the actor really stands 2 m
    // from the wall.
    rPhysics.m_Results.m_fWallDistance = 0.3f;
    // The wall is the last mesh added, after the floor from the constructor. Adding another mesh
    // in between would make this point at the wrong triangle.
    rPhysics.m_Results.m_WallRegion.m_pTriangle = m_Meshes.back()->m_pMesh->GetTriangle(0);
    rPhysics.m_Results.m_WallRegion.m_vExtents = OvVector3(2, 1, 0);   // a region the climb can stay on
    // Shows that the climb is possible before the switch is tested, so staying in MOVING on the
    // next frame can be put down to AutoTraverseActionsEnabled.
    ASSERT_TRUE(OvActorState_Action_CLIMB_1M::CanClimb(m_pActor));
    m_pActor->AutoTraverseActionsEnabled = 0;
    Frame();
    EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_MOVING);
    m_pActor->AutoTraverseActionsEnabled = 1;
    Frame();
    EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_CLIMB_1M);
}

TEST_F(OvPathFindTest, AFollowerMatchesItsTargetsPostureWhileItsMoveAnimationRuns)
{
    AnimStates({"_Move"});
    Place(OvVector3(2, 0, 2));
    // The followed actor stands under the target node.
    OvSgTransformNode* pTarget = NodeAt(OvVector3(12, 0, 2));
    OvSgActorNode* pFollowed = NewActor();
    pTarget->AddChild(pFollowed);
    SetTarget(pTarget);
    Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 0);
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_FOLLOW, 0);
    AI().Stealth = 1;
    AI().StealthMeter = 0.25f;
    // Not while the move animation is still starting.
    Frame();
    // The meter is compared only while MOVING is still on top; if the first frame had already
    // changed the action, the value could have been passed on.
    if (Actions().GetTopId() == OV_ACTOR_ACTION_MOVING)
    {
        EXPECT_EQ(pFollowed->m_AIManager.FollowerStealth, 0.0f);
    }
    // ControllerFrame() moves the animation along between behaviour frames. The limit of 30 keeps
    // a change that never comes from looping for ever.
    for (int i = 0; i < 30 && Actions().GetTopId() == OV_ACTOR_ACTION_MOVING; ++i)
    {
        ControllerFrame();
        Frame();
    }
    // MoveToStealth replaced MOVING (and, without its animation, ended).
    EXPECT_NE(Actions().GetTopId(), OV_ACTOR_ACTION_MOVING);
    // The state was used once whichever way it ended: it is either still on top or back in its
    // pool, and the two counts together make 1.
    EXPECT_EQ(Actions().GetPool(OV_ACTOR_ACTION_MOVE_TO_STEALTH).m_uiCount +
                  (Actions().GetTopId() == OV_ACTOR_ACTION_MOVE_TO_STEALTH ? 1u : 0u),
              1u);
    EXPECT_EQ(pFollowed->m_AIManager.FollowerStealth, 0.25f);
    // Takes the followed actor out from under the target node before the fixture tears both down.
    pFollowed->RemoveFromTree(1, 0);
}

TEST_F(OvPathFindTest, AFreshMoveAwayReadsNoDistanceAndAReusedOneItsLast)
{
    Place(OvVector3(5, 0, 5));
    SetTarget(NodeAt(OvVector3(5, 0, 3)));   // behind
    // MOVE_AWAY tests the distance stored by its last frame and measures a new one afterwards, so
    // a change in distance takes effect one frame late.
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_MOVE_AWAY, 0);
    Frame();   // fresh: distance 0, so it walks on and then measures 2 m
    EXPECT_EQ(Behaviours().GetTopId(), OV_ACTOR_BEHAVIOUR_MOVE_AWAY);
    EXPECT_FLOAT_EQ(Top()->DistanceToGoal, 2.0f);
    Frame();   // 2 m: done
    EXPECT_NE(Behaviours().GetTopId(), OV_ACTOR_BEHAVIOUR_MOVE_AWAY);
    // The state object is used again with DistanceToGoal still holding 2 m from the run above, so
    // it ends a frame sooner than a fresh one.
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_MOVE_AWAY, 0);
    Frame();   // reused: reads 2 m and ends at once
    EXPECT_NE(Behaviours().GetTopId(), OV_ACTOR_BEHAVIOUR_MOVE_AWAY);
}
