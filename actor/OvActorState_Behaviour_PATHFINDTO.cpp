/*
 * Brings an actor to a goal along a generated path, in one of two ways chosen by SteeringMode. At
 * 0 the move is timed: TimedStart fixes a duration and TimedMoveStep writes the actor's world
 * matrix along the path until it is used up. At 1, which FOLLOW and MOVE_AWAY set, TrackGoal
 * watches a moving goal and SteeringStep sets a direction and speed for the actor's locomotion to
 * carry out. Enter saves the animation motion and collision settings that a timed move switches
 * off, and RestoreMotion puts them back. MOVE_NEARBY first places a marker on the ground near the
 * target, then runs as a timed move.
 */
#include "actor/OvActorState_Behaviour_PATHFINDTO.h"

#include <cmath>
#include <cstdio>

#include "actor/OvActorDebugDrawSink.h"
#include "actor/OvActorState_Action_Ledge.h"
#include "actor/OvActorState_Behaviour_Simple.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvAnimController.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvQuaternion.h"
#include "physics/OvPhysicsManager.h"
#include "physics/OvRayResult.h"
#include "render/OvEntityStandIns.h"

// Indexed by SubState for the debug text, so the order has to follow the PATHFIND_ values.
const char* const g_apcPathFindSubStateNames[7] = {"IDLE",         "GENERATEPATH", "SLIDE_BACKPATH", "FOLLOWINGPATH",
                                                   "FINAL_TURN",   "REACHEDGOAL",  "MOVING_AWAY"};

namespace
{
// This is kEpsilon squared, for comparing squared lengths without a root.
constexpr float kZeroSquare = 1.42109e-14f;
constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kPi = 3.14159265f;
constexpr uint32_t kLightRed = 0xFFFFD0D0u;

// (sin(s pi - pi/2) + 1) / 2: eases in and out over 0..1.
float Ease(float s)
{
    // The slope is zero at both ends, so a timed move starts and stops softly: a quarter of the
    // time gives 0.146, half gives 0.5.
    return (std::sin(s * kPi - kPi * 0.5f) + 1.0f) * 0.5f;
}

OvVector3 Horizontal(const OvVector3& v)
{
    return OvVector3(v.x, 0.0f, v.z);
}

// Null if the target is neither a transform nor an actor; the target is looked up again on each
// call.
OvSgTransformNode* GoalTransform(const OvActorStateBase* pState)
{
    OvNodeBase* pTarget = OvActorTarget(pState);
    if (auto* pTransform = dynamic_cast<OvSgTransformNode*>(pTarget))
        return pTransform;
    // An actor goal stands for its transform node, as the goal position does.
    if (auto* pActor = dynamic_cast<OvSgActorNode*>(pTarget))
        return pActor->GetTransformNode();
    return nullptr;
}

OvVector3 Position(const OvMatrix44& m)
{
    OvVector3 p = m.GetTranslation();
    p.w = 0.0f;
    return p;
}

// Returns a reference that callers write through. Without a transform node it is one static matrix
// shared by all actors and reset on each call, so such writes are lost and the reference must not
// be kept.
OvMatrix44& CurrentWorld(OvSgActorNode* pActor)
{
    static OvMatrix44 s_Scratch;
    OvSgTransformNode* pNode = pActor->GetTransformNode();
    return pNode ? pNode->WorldMatrix() : (s_Scratch = OvMatrix44());
}

// Reads the world matrix of the other frame buffer, which the callers use as the actor's place one
// frame ago.
OvMatrix44 PreviousWorld(OvSgActorNode* pActor)
{
    OvSgTransformNode* pNode = pActor->GetTransformNode();
    return pNode ? pNode->GetWorldMatrix(OtherFrameBufferIndex.load()) : OvMatrix44();
}

// The rotation that faces along the horizontal direction, world up.
OvQuaternion FacingRotation(const OvVector3& direction)
{
    OvVector3 forward = Horizontal(direction);
    Vector3NormaliseGetLength(forward);
    const OvVector3 up(0.0f, 1.0f, 0.0f);
    // The order of the product keeps the frame right-handed: up (0,1,0) crossed with forward
    // (0,0,1) gives side (1,0,0), the unrotated frame.
    OvVector3 side = up.Cross(forward);
    Vector3NormaliseGetLength(side);
    OvMatrix44 m(side, up, forward, OvVector3());
    OvQuaternion q;
    q.SetFromMatrix(m);
    return q;
}

// The first rotation is taken by value, so the caller's own is unchanged; w = 0 keeps it and w = 1
// gives b.
OvQuaternion Blend(OvQuaternion a, const OvQuaternion& b, float w)
{
    a.Nlerp(b, w);
    return a;
}
}  // namespace

// Full speed from 3 m outwards, then falling linearly to a quarter of it at the goal, and held at
// or above the minimum. At 1 m with a maximum of 4, r is -0.5 and the speed 2. The minimum is
// tested first, so it wins if it exceeds the maximum.
float OvPathFindSpeedRamp(float fDistance, float fMinSpeed, float fMaxSpeed)
{
    const float r = (fDistance - 3.0f) * 0.25f;
    float fRamp = 0.0f;
    if (r > 0.0f)
        fRamp = fMaxSpeed;
    else if (r >= -1.0f)
        fRamp = (1.0f + r) * fMaxSpeed;
    if (fRamp < fMinSpeed)
        return fMinSpeed;
    return fRamp < fMaxSpeed ? fRamp : fMaxSpeed;
}

float OvActorState_Behaviour_PATHFINDTO::SpeedRamp() const
{
    const OvSgActorNode* pActor = GetActor();
    return OvPathFindSpeedRamp(DistanceToGoal, pActor->m_AIManager.CurrentMinSpeed,
                               pActor->m_AIManager.CurrentMaxSpeed);
}

// Copies the goal's world matrix with scale and shear taken out of its rotation block, so that it
// can be turned into a quaternion. On false the output is left as the caller had it.
bool OvActorState_Behaviour_PATHFINDTO::GetGoalFrame(OvMatrix44& rFrame) const
{
    OvSgTransformNode* pGoal = GoalTransform(this);
    if (!pGoal)
        return false;
    const OvMatrix44& world = pGoal->WorldMatrix();
    rFrame = world;
    // A row of zero length (or NaN, hence the negated test) can't be made orthonormal, so the
    // matrix is returned as it is.
    for (int r = 0; r < 3; ++r)
        if (!(world.GetRow(r).LengthSquared() > 0.0f))
            return true;
    // Gram-Schmidt over the columns of the rotation block, in order.
    OvVector3 c[3];
    for (int k = 0; k < 3; ++k)
        c[k] = OvVector3(world.m[0][k], world.m[1][k], world.m[2][k]);
    Vector3NormaliseGetLength(c[0]);
    // The projection needs c[0] to be of unit length already: with c[0] = (1,0,0), a sheared
    // (0.5,1,0) becomes (0,1,0).
    c[1] = c[1] - c[0] * c[0].Dot(c[1]);
    Vector3NormaliseGetLength(c[1]);
    c[2] = c[2] - c[0] * c[0].Dot(c[2]) - c[1] * c[1].Dot(c[2]);
    Vector3NormaliseGetLength(c[2]);
    for (int k = 0; k < 3; ++k)
    {
        rFrame.m[0][k] = c[k].x;
        rFrame.m[1][k] = c[k].y;
        rFrame.m[2][k] = c[k].z;
    }
    return true;
}

void OvActorState_Behaviour_PATHFINDTO::Enter(OvActorStateBase* pPrevious)
{
    OvActorStateBase::Enter(pPrevious);
    m_Path.Clear();
    // Cleared on each entry, so a derived state that steers must set it after this call.
    SteeringMode = 0;
    Goal = OvVector3();
    SubState = PATHFIND_IDLE;
    RepathTimer = TimeToMove = MoveElapsed = 0.0f;
    GoalFrame = StartFrame = PrevFrame = OvMatrix44();
    OvSgActorNode* pActor = GetActor();
    if (!pActor)
        return;
    pActor->StopMotion();
    // Saved before TimedStart can switch either off; RestoreMotion depends on these values.
    SavedAnimMotion = pActor->AnimMotion;
    SavedCollision = pActor->m_Physics.IsCollisionActive() ? 1u : 0u;
}

// The caller must have checked the actor. It writes saved values and a zero flag, so running it at
// arrival and again from Exit does no harm.
void OvActorState_Behaviour_PATHFINDTO::RestoreMotion()
{
    OvSgActorNode* pActor = GetActor();
    pActor->AnimMotion = SavedAnimMotion;
    pActor->m_Physics.SetPhysicsCollision(SavedCollision);
    pActor->m_AIManager.SetPathFollowFlag(0);
}

void OvActorState_Behaviour_PATHFINDTO::Exit(OvActorStateBase* pNext)
{
    if (GetActor())
        RestoreMotion();
    OvActorStateBase::Exit(pNext);
}

// Plans to the Goal field, so that has to be set first.
bool OvActorState_Behaviour_PATHFINDTO::Generate()
{
    ++m_uiGenerations;
    return m_Path.Generate(GetActor(), Goal);
}

void OvActorState_Behaviour_PATHFINDTO::Update()
{
    if (!GetActor() || IsClockFrozen())
        return;
    if (SteeringMode)
    {
        TrackGoal();
        if (SubState == PATHFIND_FOLLOWINGPATH)
            SteeringStep();
        else if (SubState == PATHFIND_REACHEDGOAL)
            ArrivalStep();
        // SLIDE_BACKPATH and FINAL_TURN are never entered: nothing runs for them.
        return;
    }
    // One step runs per frame: the start and the first movement fall on different frames, as do
    // the last movement and the arrival.
    if (SubState == PATHFIND_IDLE)
        TimedStart();
    else if (SubState == PATHFIND_FOLLOWINGPATH)
        TimedMoveStep();
    else if (SubState == PATHFIND_REACHEDGOAL)
        ArrivalStep();
}

void OvActorState_Behaviour_PATHFINDTO::TrackGoal()
{
    OvSgActorNode* pActor = GetActor();
    const OvVector3 previous = Position(PreviousWorld(pActor));
    // The goal starts as the actor's own earlier position, so a goal that is not filled in reads
    // as one close by. The sub-state goes through a signed copy because the call may change it.
    OvVector3 goal = previous;
    int32_t iSubState = int32_t(SubState);
    GetActorTargetPosition(this, goal, &iSubState);
    SubState = uint32_t(iSubState);
    RepathTimer -= GetFrameTime();
    const OvVector3 position = Position(CurrentWorld(pActor));
    const float d2 = (goal - position).LengthSquared();
    if (d2 < kZeroSquare)
        return;
    DistanceToGoal = std::sqrt(d2);
    // In this sub-state Update runs no steering, so a MOVE_AWAY on top gets its distance refreshed
    // and nothing more.
    if (pActor->m_BehaviourMachine.GetTopId() == OV_ACTOR_BEHAVIOUR_MOVE_AWAY)
    {
        SubState = PATHFIND_MOVING_AWAY;
        return;
    }
    const float fFollow = pActor->m_AIManager.GetFollowDistance();
    // Both lengths must be within the follow distance: a goal 1 m away through a wall, but 10 m
    // along the path, is still walked to.
    if (DistanceToGoal <= fFollow && m_Path.GetRemainingLength() <= fFollow)
    {
        pActor->TargetSpeedMps = 0.0f;
        SubState = PATHFIND_IDLE;
        return;
    }
    // This close the actor stops whatever the remaining path length says.
    if (DistanceToGoal <= 0.2f && SubState == PATHFIND_FOLLOWINGPATH)
    {
        pActor->TargetSpeedMps = 0.0f;
        SubState = PATHFIND_IDLE;
        return;
    }
    // Any change of the goal asks for a new path, but at most one is made per second, whether or
    // not it succeeds. Until then the old path stays in use. Enter zeroes the timer, so the first
    // path is not delayed.
    if (goal.x != Goal.x || goal.y != Goal.y || goal.z != Goal.z)
    {
        if (RepathTimer > 0.0f)
            return;
        Goal = goal;
        if (Generate())
        {
            pActor->TargetSpeedMps = SpeedRamp();
            SubState = PATHFIND_FOLLOWINGPATH;
        }
        else
        {
            SubState = PATHFIND_IDLE;
        }
        RepathTimer = 1.0f;
        return;
    }
    // With a follow distance of 2 this starts beyond 7. The comparison of distances to the cursor
    // leaves out an actor that moved away from it since the last frame.
    if (DistanceToGoal > 3.5f * fFollow && !pActor->m_AIManager.Stealth && m_Path.IsValid() &&
        (m_Path.CursorPosition() - position).LengthSquared() <= (m_Path.CursorPosition() - previous).LengthSquared())
        CatchUp();
}

// Shifts a follower that has fallen far behind towards the goal by setting its position directly.
// The start is raised by 0.1 to keep the casts off the ground.
void OvActorState_Behaviour_PATHFINDTO::CatchUp()
{
    OvSgActorNode* pActor = GetActor();
    OvPhysicsManager* pPhysics = OvPhysicsManager::GetCurrent();
    if (!pPhysics)
        return;
    const OvVector3 lift(0.0f, 0.1f, 0.0f);
    const OvVector3 from = Position(PreviousWorld(pActor)) + lift;
    OvVector3 dir = Goal + lift - from;
    Vector3NormaliseGetLength(dir);
    // One record for all five casts: a cast counts as blocked only when it
    // improves on the best hit so far.
    OvRayResult result;
    result.Reset(0);
    OvVector3 probe = from;
    // The steps add up to 1.45 units, as dir has unit length. The probe advances after a blocked
    // cast too, and the actor ends at the last probe whose cast was not counted as blocked.
    for (float fStep : {1.0f / 6.0f, 0.2f, 0.25f, 1.0f / 3.0f, 0.5f})
    {
        probe = probe + dir * fStep;
        if (!pPhysics->GetWorld().RayCast(&result, &probe, &dir, 1u, 0xFFFFFFFFu, 0))
            pActor->SetPosition(probe);
    }
}

void OvActorState_Behaviour_PATHFINDTO::SteeringStep()
{
    OvSgActorNode* pActor = GetActor();
    if (pActor->AutoTraverseActionsEnabled)
    {
        ActorStateMachine& rActions = pActor->m_ActionMachine;
        if (rActions.GetTopId() != OV_ACTOR_ACTION_CLIMB_1M && OvActorState_Action_CLIMB_1M::CanClimb(pActor))
        {
            // A climb takes over the movement, so no steering follows in this frame; after a drop
            // is requested the steering below still runs.
            rActions.ChangeState(OV_ACTOR_ACTION_CLIMB_1M, 2);
            return;
        }
        if (rActions.GetTopId() != OV_ACTOR_ACTION_DROP_1M && OvActorState_Action_DROP_1M::CanDrop(pActor) &&
            pActor->TargetSpeedMps > 0.001f)
            rActions.ChangeState(OV_ACTOR_ACTION_DROP_1M, 2);
    }
    if (!m_Path.IsValid())
        return;
    const float t0 = m_Path.GetParameter();
    // Past the end of the path the direction and speed of the last frame are kept.
    if (t0 > 1.0f)
        return;
    const OvVector3 position = Position(CurrentWorld(pActor));
    m_Path.GetSteeringTarget(position, 0.9f, 2.0f, 4.0f);
    const bool bClear = m_Path.IsCursorReachable(position, 1.0f);
    if (!bClear)
    {
        // The first query moved the cursor, so it is put back to t0 before a nearer target is
        // asked for; otherwise the second query would set out from the point that can't be
        // reached.
        m_Path.SetParameter(t0);
        m_Path.GetSteeringTarget(position, 0.9f, 0.25f, 0.5f);
    }
    OvVector3 dir = Horizontal(m_Path.CursorPosition() - position);
    Vector3NormaliseGetLength(dir);
    pActor->m_vDesiredFacing = dir;
    pActor->m_vMoveDirection = dir;
    const float fRamp = SpeedRamp();
    pActor->TargetSpeedMps = bClear ? fRamp : 1.0f;
    // Within 3 m the actor gets half the ramp, which also replaces the 1.0 of the unreachable
    // case. At 1 m with a maximum of 4 the ramp is 2 and the target speed 1.
    if (DistanceToGoal < 3.0f && fRamp > 0.0f)
        pActor->TargetSpeedMps = fRamp * 0.5f;
}

void OvActorState_Behaviour_PATHFINDTO::TimedStart()
{
    OvSgActorNode* pActor = GetActor();
    OvMatrix44& rWorld = CurrentWorld(pActor);
    OvMatrix44 frame;
    const bool bGoal = GetGoalFrame(frame);
    const OvVector3 target = Position(frame);
    const OvVector3 own = Position(rWorld);
    bool bSnap = !bGoal;   // no usable goal: stay put and end at once
    if (!bSnap)
    {
        const float d2 = Horizontal(target - own).LengthSquared();
        if (d2 < kZeroSquare || (target.x == Goal.x && target.y == Goal.y && target.z == Goal.z))
            bSnap = true;
        else
        {
            DistanceToGoal = std::sqrt(d2);
            GoalFrame = frame;
            Goal = target;
            MoveElapsed = 0.0f;
            // A path that can't be made is handled like a goal already reached: the actor is put
            // there directly.
            bSnap = !Generate();
        }
    }
    if (bSnap)
    {
        // The snap changes x and z and keeps the actor's own height.
        if (bGoal)
        {
            rWorld.m[3][0] = target.x;
            rWorld.m[3][2] = target.z;
            rWorld.m[3][3] = 1.0f;
        }
        SubState = PATHFIND_REACHEDGOAL;
        return;
    }
    m_Path.SetParameter(0.0f);
    pActor->StopMotion();
    // The path now places the actor, so motion from the animation would add to it. Collision is
    // switched off as well unless PathFollowFlag is set.
    pActor->AnimMotion = 0;
    if (!pActor->m_AIManager.PathFollowFlag)
        pActor->m_Physics.SetPhysicsCollision(0);
    SubState = PATHFIND_FOLLOWINGPATH;
    // Kept for TimedOrientation, which blends away from the rotation the actor had here.
    StartFrame = PrevFrame = rWorld;
    OvActorAIManager& rAI = pActor->m_AIManager;
    TimeToMove = rAI.MoveTime;
    if (rAI.MoveTime <= 1e-5f)
    {
        if (rAI.CurrentMaxSpeed > 0.0f)
        {
            // The time comes from the straight distance: 3 m at 1.5 m/s takes 2 s, while 0.2 m at
            // 2 m/s is raised from 0.1 s to 0.25 s. It must be worked out before SetMaxSpeed
            // changes the limit.
            TimeToMove = std::max(DistanceToGoal / rAI.CurrentMaxSpeed, 0.25f);
            rAI.SetMaxSpeed(6.0f);
        }
        else
        {
            TimeToMove = 1.0f;
        }
    }
}

// Faces along the path, except near its ends, where it blends from the start rotation and into the
// goal's. It reads the cursor, so the cursor must be evaluated first.
OvMatrix44 OvActorState_Behaviour_PATHFINDTO::TimedOrientation() const
{
    const float K = m_Path.GetLength();
    const float L = m_Path.GetTravelledLength();
    const float M = m_Path.GetRemainingLength();
    OvQuaternion qStart, qGoal;
    qStart.SetFromMatrix(StartFrame);
    qGoal.SetFromMatrix(GoalFrame);
    const OvQuaternion qTan = FacingRotation(m_Path.CursorTangent());
    OvQuaternion q = qTan;
    // Below 0.3 m the two 0.15 m end zones would overlap, so a short path turns straight from
    // start to goal. A path of zero length takes the goal's rotation.
    if (K < 0.3f)
        q = Blend(qStart, qGoal, Ease(K > 0.0f ? L / K : 1.0f));
    else if (L < 0.15f)
        q = Blend(qTan, qStart, 1.0f - std::sin((L / 0.15f) * kPi * 0.5f));
    else if (M < 0.15f)
        q = Blend(qTan, qGoal, 1.0f - std::sin((M / 0.15f) * kPi * 0.5f));
    // Scaled back to unit length, since a matrix made from another length would not be a pure
    // rotation; a near-zero one is left undivided.
    const float fLen = std::sqrt(q.Dot(q));
    if (fLen > kEpsilon)
        q = OvQuaternion(q.x / fLen, q.y / fLen, q.z / fLen, q.w / fLen);
    return q.ToMatrix44();
}

void OvActorState_Behaviour_PATHFINDTO::TimedMoveStep()
{
    if (!m_Path.IsValid())
        return;
    OvSgActorNode* pActor = GetActor();
    const float dt = GetFrameTime();
    MoveElapsed += dt;
    // A duration of zero counts as complete, which avoids the division and ends the move in this
    // step.
    float s = TimeToMove > 0.0f ? MoveElapsed / TimeToMove : 1.0f;
    s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    // The time share becomes the path parameter, and the cursor has to be evaluated again before
    // its position, tangent and lengths are read below.
    m_Path.m_fT = Ease(s);
    m_Path.EvaluateCursor();
    PrevFrame = PreviousWorld(pActor);

    OvMatrix44& rWorld = CurrentWorld(pActor);
    // The path drives x and z; the actor keeps its own height, also in the final placement.
    const float fOwnY = rWorld.m[3][1];
    const OvMatrix44 rotation = TimedOrientation();
    for (int r = 0; r < 3; ++r)
        rWorld.SetRow(r, rotation.GetRow(r));
    // The requested facing follows the written rotation, so the two do not pull in different
    // directions.
    pActor->m_vDesiredFacing = pActor->m_vMoveDirection = rotation.GetRow(2);
    const OvVector3 cursor = m_Path.CursorPosition();
    rWorld.SetRow(3, OvVector3(cursor.x, fOwnY, cursor.z));
    rWorld.m[3][3] = 1.0f;
    // The animation is matched to the ground speed actually covered: 0.03 m in 0.02 s is 1.5 m/s.
    // A zero frame time counts as standing.
    const float h = Horizontal(rWorld.GetTranslation() - PrevFrame.GetTranslation()).Length();
    pActor->AnimDepth = pActor->ComputeAnimDepth(dt > 0.0f ? h / dt : 0.0f);
    if (s >= 1.0f)
    {
        // The last step puts the actor exactly on the goal in x and z and clears what the move
        // left in its motion, so that it does not drift on.
        pActor->AnimDepth = 0.0f;
        rWorld.SetRow(3, OvVector3(Goal.x, fOwnY, Goal.z));
        rWorld.m[3][3] = 1.0f;
        pActor->ResetMotionVectors();
        pActor->StopMotion();
        SubState = PATHFIND_REACHEDGOAL;
        MoveElapsed = 0.0f;
    }
}

void OvActorState_Behaviour_PATHFINDTO::ArrivalStep()
{
    OvSgActorNode* pActor = GetActor();
    // A timed move gives way to WAIT, for the saved game too. A steering state does not end itself
    // here.
    if (!SteeringMode)
    {
        pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_WAIT, 1);
        pActor->SetSaveGameBehaviour(OV_ACTOR_BEHAVIOUR_WAIT);
    }
    if (pActor->HasCallback())
    {
        // The settings are put back before the callback, so whatever it starts finds the actor's
        // normal motion and collision.
        RestoreMotion();
        pActor->FireCallback();
    }
}

void OvActorState_Behaviour_PATHFINDTO::DrawDebug()
{
    OvSgActorNode* pActor = GetActor();
    if (!pActor)
        return;
    if (m_Path.IsValid() && m_Path.GetCursor().m_uiValid)
    {
        m_Path.m_pSpline->DebugRender();
        if (m_Path.CursorTangent().LengthSquared() > 0.0001f)
            OvActorDrawAxisFrame(m_Path.GetCursorFrame(), 2.0f);
    }
    const std::vector<OvVector3>& rPoints = m_Path.m_Route.m_Points;
    // Written as i + 1 because size() - 1 would wrap round on an empty route.
    for (size_t i = 0; i + 1 < rPoints.size(); ++i)
    {
        OvActorDrawLine(0xFFFFFFFFu, rPoints[i], rPoints[i + 1]);
        OvActorDrawLine(0xFFFFFFFFu, rPoints[i + 1], rPoints[i + 1] + OvVector3(0.0f, 0.5f, 0.0f));
    }
    OvMatrix44 frame;
    if (GetGoalFrame(frame))
    {
        // GoalTransform can be used unchecked here, as GetGoalFrame has just succeeded on the same
        // target.
        OvActorDrawAxisFrame(GoalTransform(this)->WorldMatrix(), 1.0f);
        OvActorDrawAxisFrame(GoalFrame, 1.0f);
        OvActorDrawAxisFrame(PreviousWorld(pActor), 1.0f);
        if (auto* pParent = dynamic_cast<OvSgTransformNode*>(pActor->GetParent()))
            OvActorDrawAxisFrame(pParent->WorldMatrix(), 2.0f);
    }
    // Enter zeroes TimeToMove and TimedStart alone sets it, so steering states show no text.
    if (TimeToMove > 0.0f)
    {
        float s = MoveElapsed / TimeToMove;
        s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
        const float fDelta = Horizontal(GoalFrame.GetTranslation() - CurrentWorld(pActor).GetTranslation()).Length();
        char acText[160];
        std::snprintf(acText, sizeof(acText),
                      "OvActorState_Behaviour_PATHFINDTO: TimeToMove: %2.2f Percent:%2.2f Delta:%f m %s",
                      double(TimeToMove), double(s), double(fDelta),
                      g_apcPathFindSubStateNames[SubState < 7 ? SubState : 0]);
        OvDrawDebugScreenText(kLightRed, 10.0f, 500.0f, acText);
    }
}

// --- FOLLOW ----------------------------------------------------------------------------------

void OvActorState_Behaviour_FOLLOW::Enter(OvActorStateBase* pPrevious)
{
    OvActorState_Behaviour_PATHFINDTO::Enter(pPrevious);
    // Set after the base Enter, which resets it to 0.
    SteeringMode = 1;
}

namespace
{
// A missing animation counts as settled, so an empty next slot does not hold up a posture change.
bool PhaseSettled(const OvAnimControllerState* pState)
{
    return !pState || pState->m_uiStatus == OV_ACSTATE_IDLE || pState->m_uiStatus == OV_ACSTATE_RUNNING ||
           pState->m_uiStatus == OV_ACSTATE_ENDED;
}
}  // namespace

void OvActorState_Behaviour_FOLLOW::Update()
{
    // Runs first, because the step-away test below uses the distance it refreshes.
    OvActorState_Behaviour_PATHFINDTO::Update();
    OvSgActorNode* pActor = GetActor();
    if (!pActor)
        return;
    OvActorStateBase* pAction = pActor->m_ActionMachine.GetTop();
    if (!pAction)
        return;
    if (pAction->m_iId == OV_ACTOR_ACTION_MOVING && DistanceToGoal < pActor->m_AIManager.GetStepAwayDistance())
    {
        pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_MOVE_AWAY, 2);
        // Read again because entering MOVE_AWAY may have changed the action to STEP_BACK.
        pAction = pActor->m_ActionMachine.GetTop();
        if (!pAction)
            return;
    }
    if (pAction->m_iId != OV_ACTOR_ACTION_MOVING && pAction->m_iId != OV_ACTOR_ACTION_STEALTH)
        return;
    const OvSgAnimControllerNode* pController = pActor->GetAnimController();
    const OvAnimControllerState* pCurrent = pController ? pController->GetFirstActiveState() : nullptr;
    // The posture changes only from a current animation that is running, with nothing blending and
    // the action not busy, so one transition does not cut into another.
    if (!pController || !PhaseSettled(pCurrent) || !PhaseSettled(pController->GetNextState()) || pAction->IsBusy() ||
        !pCurrent || pCurrent->m_uiStatus != OV_ACSTATE_RUNNING ||
        pActor->m_BehaviourMachine.GetTopId() == OV_ACTOR_BEHAVIOUR_DEAD)
        return;
    if (OvSgActorNode* pFollowed = FindActorUnderTarget(this))
        pFollowed->m_AIManager.FollowerStealth = pActor->m_AIManager.StealthMeter;
    if (pActor->m_AIManager.Stealth && pAction->m_iId == OV_ACTOR_ACTION_MOVING)
        pActor->m_ActionMachine.ChangeState(OV_ACTOR_ACTION_MOVE_TO_STEALTH, 1);
    else if (!pActor->m_AIManager.Stealth && pAction->m_iId == OV_ACTOR_ACTION_STEALTH)
        pActor->m_ActionMachine.ChangeState(OV_ACTOR_ACTION_STEALTH_TO_MOVE, 1);
}

// --- MOVE_AWAY -------------------------------------------------------------------------------

void OvActorState_Behaviour_MOVE_AWAY::BackOff()
{
    // With the target ahead the actor steps back, requested once and not while it is already on
    // top; otherwise it walks on at 1.5 m/s, which leads away from a target that is not in front.
    OvSgActorNode* pActor = GetActor();
    if (ActorTargetIsAhead(this))
    {
        if (pActor->m_ActionMachine.GetTopId() != OV_ACTOR_ACTION_STEP_BACK)
            pActor->m_ActionMachine.ChangeState(OV_ACTOR_ACTION_STEP_BACK, 2);
    }
    else
    {
        pActor->TargetSpeedMps = 1.5f;
    }
}

void OvActorState_Behaviour_MOVE_AWAY::Enter(OvActorStateBase* pPrevious)
{
    OvActorState_Behaviour_PATHFINDTO::Enter(pPrevious);
    SteeringMode = 1;
    if (GetActor())
        BackOff();
}

void OvActorState_Behaviour_MOVE_AWAY::Update()
{
    OvSgActorNode* pActor = GetActor();
    if (!pActor)
        return;
    if (DistanceToGoal >= pActor->m_AIManager.GetStepAwayDistance())
    {
        // Far enough away, but a step back that has begun is played out; the distance is still
        // tracked meanwhile.
        if (pActor->m_ActionMachine.GetTopId() == OV_ACTOR_ACTION_STEP_BACK)
        {
            OvActorState_Behaviour_PATHFINDTO::Update();
            return;
        }
        pActor->TargetSpeedMps = 0.0f;
        Finish();
        return;
    }
    // With this state on top, the base update refreshes the distance for the next frame's test and
    // does no steering.
    BackOff();
    OvActorState_Behaviour_PATHFINDTO::Update();
}

// --- MOVE_NEARBY -----------------------------------------------------------------------------

void OvActorState_Behaviour_MOVE_NEARBY::Enter(OvActorStateBase* pPrevious)
{
    OvSgActorNode* pActor = GetActor();
    OvSgTransformNode* pTarget = GoalTransform(this);
    OvPhysicsManager* pPhysics = OvPhysicsManager::GetCurrent();
    if (pActor && pTarget && pPhysics)
    {
        const OvVector3 t = Position(pTarget->WorldMatrix());
        OvVector3 dir = Position(CurrentWorld(pActor)) - t;
        Vector3NormaliseGetLength(dir);
        // The point lies on the line from the target towards the actor: target at x = 0, actor at
        // x = 4 and a distance of 1.5 give x = 1.5.
        const OvVector3 g = t + dir * pActor->m_AIManager.MoveNearbyDistance;
        const OvVector3 start = g + OvVector3(0.0f, 1.0f, 0.0f);
        // The cast starts 1 above the point and reaches 2 down, so ground up to 1 higher or lower
        // is found. Without a hit no marker is set and the actor's target stays as it was.
        const OvVector3 delta(0.0f, -2.0f, 0.0f);
        OvRayResult result;
        result.Reset(0);
        if (pPhysics->GetWorld().RayCast(&result, &start, &delta, 1u, 0x80u, 0) && result.HasHit())
        {
            const OvVector3 up(0.0f, 1.0f, 0.0f);
            const OvVector3 forward = -dir;
            OvVector3 side = up.Cross(forward);
            Vector3NormaliseGetLength(side);
            // Crossing again levels the facing: the direction to the target may be tilted, while
            // side is horizontal.
            OvVector3 facing = side.Cross(up);
            Vector3NormaliseGetLength(facing);
            OvMatrix44& rLocal = *m_GoalMarker.GetLocalMatrixForWrite();
            rLocal = OvMatrix44(side, up, facing, result.m_vHitPoint);
            rLocal.m[3][3] = 1.0f;
            // The timed start reads the marker's world matrix, so it is brought up to date before
            // the actor is given the node.
            m_GoalMarker.UpdateWorldMatrix();
            m_GoalMarker.CommitWorldMatrix();
            pActor->SetSaveTargetNode(&m_GoalMarker);
        }
    }
    OvActorState_Behaviour_PATHFINDTO::Enter(pPrevious);
}

void OvActorState_Behaviour_MOVE_NEARBY::Exit(OvActorStateBase* pNext)
{
    OvActorState_Behaviour_PATHFINDTO::Exit(pNext);
    if (OvSgActorNode* pActor = GetActor())
    {
        pActor->m_AIManager.SetMoveNearbyDistance(0.0f);
        // The marker is a member of this state, so the actor must not go on pointing at it once
        // the state has ended.
        pActor->SetSaveTargetNode(nullptr);
    }
}
