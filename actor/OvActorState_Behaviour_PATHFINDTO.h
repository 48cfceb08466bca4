#pragma once
// The path-finding behaviour PATHFINDTO (id 12) and the movement behaviours
// built on it: FOLLOW (9), MOVE (13), MOVE_AWAY (14) and MOVE_NEARBY (26).
//
// PATHFINDTO takes the actor to its goal (SaveTargetNode, else TargetNode) along
// an ActorPath in one of two modes, chosen when a derived behaviour enters:
// - timed (MOVE, MOVE_NEARBY): the actor glides along the path in a fixed time,
//   eased, its transform written directly, and ends facing the goal node; on
//   arrival the behaviour becomes WAIT and a waiting script callback fires once;
// - steering (FOLLOW, MOVE_AWAY): the path is made again when the goal moves (at
//   most once a second) and the motion system is steered with a facing and a
//   target speed that ramps down near the goal; a follower that falls far behind
//   catches up in short hops.
// An actor given as the goal stands for its transform node in both modes; with
// no usable goal a timed move leaves the actor where it is and ends at once.
//
// Ownership: states are owned by the actor's behaviour machine; each embeds its
// path; MOVE_NEARBY owns its goal marker, on which it holds one reference.
// Thread: main thread. Errors: none reported; a failed generation idles in
// steering mode and snaps to the goal in timed mode.
#include <cstdint>

#include "actor/ActorPath.h"
#include "actor/OvActorIds.h"
#include "actor/OvActorStateBase.h"
#include "core/OvMatrix44.h"
#include "core/OvSgTransformNode.h"
#include "core/OvVector3.h"

enum PathFindSubState : uint32_t
{
    PATHFIND_IDLE = 0,
    PATHFIND_GENERATEPATH = 1,
    PATHFIND_SLIDE_BACKPATH = 2,
    PATHFIND_FOLLOWINGPATH = 3,
    PATHFIND_FINAL_TURN = 4,
    PATHFIND_REACHEDGOAL = 5,
    PATHFIND_MOVING_AWAY = 6,
};

extern const char* const g_apcPathFindSubStateNames[7];

// The target speed for a distance to the goal: full from 3 m out, falling
// linearly to a quarter of the maximum at the goal, never below the minimum.
float OvPathFindSpeedRamp(float fDistance, float fMinSpeed, float fMaxSpeed);

class OvActorState_Behaviour_PATHFINDTO : public OvActorStateBase
{
    OV_ACTOR_STATE_CLASS(OvActorState_Behaviour_PATHFINDTO, "OvActorBehaviour::PATHFINDTO")
public:
    OvActorState_Behaviour_PATHFINDTO() : OvActorState_Behaviour_PATHFINDTO(OV_ACTOR_BEHAVIOUR_PATHFINDTO) {}
    explicit OvActorState_Behaviour_PATHFINDTO(int32_t iId)
    {
        m_iId = iId;
        m_Path.m_fMaxSegmentLength = 2.0f;
    }
    void Enter(OvActorStateBase* pPrevious) override;
    void Exit(OvActorStateBase* pNext) override;
    void Update() override;
    void DrawDebug() override;

    // The goal node's world matrix, its rotation orthonormalised; false unless
    // the goal is a transform node or an actor with one.
    bool GetGoalFrame(OvMatrix44& rFrame) const;
    float SpeedRamp() const;

    float RepathTimer = 0.0f;    // s
    float TimeToMove = 0.0f;     // s
    float MoveElapsed = 0.0f;    // s
    uint32_t SavedAnimMotion = 0;
    uint32_t SavedCollision = 0;
    uint32_t SteeringMode = 0;
    ActorPath m_Path;
    OvVector3 Goal;
    OvMatrix44 GoalFrame;
    OvMatrix44 StartFrame;
    OvMatrix44 PrevFrame;
    uint32_t SubState = PATHFIND_IDLE;
    float DistanceToGoal = 0.0f;   // m; kept between uses of an instance
    // Generations run, for tests and the debug overlay.
    uint32_t m_uiGenerations = 0;

protected:
    void TrackGoal();
    void CatchUp();
    void SteeringStep();
    void TimedStart();
    void TimedMoveStep();
    void ArrivalStep();
    void RestoreMotion();
    bool Generate();
    OvMatrix44 TimedOrientation() const;
};

class OvActorState_Behaviour_FOLLOW : public OvActorState_Behaviour_PATHFINDTO
{
    OV_ACTOR_STATE_CLASS(OvActorState_Behaviour_FOLLOW, "OvActorBehaviour::FOLLOW")
public:
    OvActorState_Behaviour_FOLLOW() : OvActorState_Behaviour_PATHFINDTO(OV_ACTOR_BEHAVIOUR_FOLLOW) {}
    void Enter(OvActorStateBase* pPrevious) override;
    void Update() override;
};

class OvActorState_Behaviour_MOVE : public OvActorState_Behaviour_PATHFINDTO
{
    OV_ACTOR_STATE_CLASS(OvActorState_Behaviour_MOVE, "OvActorBehaviour::MOVE")
public:
    OvActorState_Behaviour_MOVE() : OvActorState_Behaviour_PATHFINDTO(OV_ACTOR_BEHAVIOUR_MOVE) {}

protected:
    explicit OvActorState_Behaviour_MOVE(int32_t iId) : OvActorState_Behaviour_PATHFINDTO(iId) {}
};

class OvActorState_Behaviour_MOVE_AWAY : public OvActorState_Behaviour_PATHFINDTO
{
    OV_ACTOR_STATE_CLASS(OvActorState_Behaviour_MOVE_AWAY, "OV_ACTOR_BEHAVIOUR_MOVE_AWAY")
public:
    OvActorState_Behaviour_MOVE_AWAY() : OvActorState_Behaviour_PATHFINDTO(OV_ACTOR_BEHAVIOUR_MOVE_AWAY) {}
    void Enter(OvActorStateBase* pPrevious) override;
    void Update() override;

private:
    // Step back from a target ahead, walk on from one behind.
    void BackOff();
};

class OvActorState_Behaviour_MOVE_NEARBY : public OvActorState_Behaviour_MOVE
{
    OV_ACTOR_STATE_CLASS(OvActorState_Behaviour_MOVE_NEARBY, "OvActorBehaviour::MOVE_NEARBY")
public:
    OvActorState_Behaviour_MOVE_NEARBY() : OvActorState_Behaviour_MOVE(OV_ACTOR_BEHAVIOUR_MOVE_NEARBY)
    {
        m_GoalMarker.AddRef();
    }
    void Enter(OvActorStateBase* pPrevious) override;
    void Exit(OvActorStateBase* pNext) override;

    OvSgTransformNode m_GoalMarker;
};
