#pragma once
// The generic action states of the action machine: RESTING, the one-shots
// (side steps, step back, the on-the-spot turns, the 2 m jump, the 1 m
// interaction) and DEATH. A one-shot plays one animation-controller state over
// the running ones and finishes itself when it is neither playing nor queued.
// MOVING lives in OvActorState_Action_MOVING.h.
//
// Ownership: the action machine owns them (OvActorStateBase). The animation
// handles point into the actor's controller, which owns them; Reset forgets
// them. Thread: main thread. Errors: a missing controller or controller state
// finishes the action at once.
#include <cstdint>

#include "actor/OvActorIds.h"
#include "actor/OvActorStateBase.h"

struct OvAnimControllerState;
class OvRandom;

// The engine's shared random generator (the one behind RandomIntRange).
OvRandom& GetAiRandomGenerator();

// True when the controller state is neither playing nor queued (or absent).
bool OvActorAnimIsOver(const OvAnimControllerState* pHandle);
// True when the controller state plays on but has begun to end: its animations
// have run out, or it was told to stop and blends out (phases 3 and 5 to 8).
bool OvActorAnimIsEnding(const OvAnimControllerState* pState);
// True when the controller state is absent or idle, playing steadily or ended
// (phase 0, 4 or 8): a stealth transition may start or end.
bool OvActorAnimSettled(const OvAnimControllerState* pState);

class OvActorState_Action_RESTING : public OvActorStateBase
{
    OV_ACTOR_STATE_CLASS(OvActorState_Action_RESTING, "OV_ACTOR_ACTION_RESTING")
public:
    OvActorState_Action_RESTING() { m_iId = OV_ACTOR_ACTION_RESTING; }
    // Does nothing: the mode is not set.
    void Enter(OvActorStateBase* pPrevious) override {}
};

// A one-shot: plays pcAnimName with mode 3 on Enter, finishes when it is over.
class OvActorState_Action_OneShot : public OvActorStateBase
{
public:
    void Reset() override { m_pAnim = nullptr; }
    void Enter(OvActorStateBase* pPrevious) override;
    void Update() override;

    OvAnimControllerState* m_pAnim = nullptr;

protected:
    explicit OvActorState_Action_OneShot(const char* pcAnimName, bool bHoldStill)
        : m_pcAnimName(pcAnimName), m_bHoldStill(bHoldStill)
    {
    }
    // Called after a handle was found (the turns mark it to end when done).
    virtual void OnStarted() {}

    const char* m_pcAnimName;
    bool m_bHoldStill;   // TargetSpeedMps := 0 while the animation plays
};

class OvActorState_Action_GenericStep : public OvActorState_Action_OneShot
{
protected:
    explicit OvActorState_Action_GenericStep(const char* pcAnimName) : OvActorState_Action_OneShot(pcAnimName, false) {}
};

class OvActorState_Action_STEP_LEFT : public OvActorState_Action_GenericStep
{
    OV_ACTOR_STATE_CLASS(OvActorState_Action_STEP_LEFT, "OV_ACTOR_ACTION_STEP_LEFT")
public:
    OvActorState_Action_STEP_LEFT() : OvActorState_Action_GenericStep("step_l") { m_iId = OV_ACTOR_ACTION_STEP_LEFT; }
};

class OvActorState_Action_STEP_RIGHT : public OvActorState_Action_GenericStep
{
    OV_ACTOR_STATE_CLASS(OvActorState_Action_STEP_RIGHT, "OV_ACTOR_ACTION_STEP_RIGHT")
public:
    OvActorState_Action_STEP_RIGHT() : OvActorState_Action_GenericStep("step_r")
    {
        m_iId = OV_ACTOR_ACTION_STEP_RIGHT;
    }
};

class OvActorState_Action_STEP_BACK : public OvActorState_Action_OneShot
{
    OV_ACTOR_STATE_CLASS(OvActorState_Action_STEP_BACK, "OV_ACTOR_ACTION_STEP_BACK")
public:
    OvActorState_Action_STEP_BACK() : OvActorState_Action_OneShot("MoveAway", false)
    {
        m_iId = OV_ACTOR_ACTION_STEP_BACK;
    }
};

// The on-the-spot actions: the animation plays once and ends. The actor is held
// still only while the animation ends, so the turn itself keeps the speed the
// facing logic gives it.
class OvActorState_Action_GenericOnSpot : public OvActorState_Action_OneShot
{
public:
    // While ending: TargetSpeedMps 0; once over: Finish.
    void Update() override;

protected:
    explicit OvActorState_Action_GenericOnSpot(const char* pcAnimName) : OvActorState_Action_OneShot(pcAnimName, false)
    {
    }
    void OnStarted() override;
};

class OvActorState_Action_Turn90_L : public OvActorState_Action_GenericOnSpot
{
    OV_ACTOR_STATE_CLASS(OvActorState_Action_Turn90_L, "OV_ACTOR_ACTION_TURN_90_L")
public:
    OvActorState_Action_Turn90_L() : OvActorState_Action_GenericOnSpot("turn90_left")
    {
        m_iId = OV_ACTOR_ACTION_TURN90_L;
    }
};

class OvActorState_Action_Turn90_R : public OvActorState_Action_GenericOnSpot
{
    OV_ACTOR_STATE_CLASS(OvActorState_Action_Turn90_R, "OV_ACTOR_ACTION_TURN90_R")
public:
    OvActorState_Action_Turn90_R() : OvActorState_Action_GenericOnSpot("turn90_right")
    {
        m_iId = OV_ACTOR_ACTION_TURN90_R;
    }
};

class OvActorState_Action_Turn180_L : public OvActorState_Action_GenericOnSpot
{
    OV_ACTOR_STATE_CLASS(OvActorState_Action_Turn180_L, "OV_ACTOR_ACTION_TURN_180_L")
public:
    OvActorState_Action_Turn180_L() : OvActorState_Action_GenericOnSpot("turn180_left")
    {
        m_iId = OV_ACTOR_ACTION_TURN180_L;
    }
};

class OvActorState_Action_Turn180_R : public OvActorState_Action_GenericOnSpot
{
    OV_ACTOR_STATE_CLASS(OvActorState_Action_Turn180_R, "OV_ACTOR_ACTION_TURN_180_R")
public:
    OvActorState_Action_Turn180_R() : OvActorState_Action_GenericOnSpot("turn180_right")
    {
        m_iId = OV_ACTOR_ACTION_TURN180_R;
    }
};

// The teeter at a ledge edge: the root motion is off while "_TeeterOnEdge" plays
// once, and back as it was when the state exits.
class OvActorState_Action_WOBBLE_FRONT : public OvActorState_Action_GenericOnSpot
{
    OV_ACTOR_STATE_CLASS(OvActorState_Action_WOBBLE_FRONT, "OV_ACTOR_ACTION_WOBBLE_FRONT")
public:
    OvActorState_Action_WOBBLE_FRONT() : OvActorState_Action_GenericOnSpot("_TeeterOnEdge")
    {
        m_iId = OV_ACTOR_ACTION_WOBBLE_FRONT;
    }
    // Saves AnimMotion, then AnimMotion and AnimDepth to 0, then plays.
    void Enter(OvActorStateBase* pPrevious) override;
    void Update() override { OvActorState_Action_GenericOnSpot::Update(); }
    // Restores AnimMotion; mode 3.
    void Exit(OvActorStateBase* pNext) override;

    uint32_t m_uiSavedAnimMotion = 0;
};

class OvActorState_Action_JUMP_2M : public OvActorState_Action_OneShot
{
    OV_ACTOR_STATE_CLASS(OvActorState_Action_JUMP_2M, "OV_ACTOR_ACTION_JUMP_2M")
public:
    OvActorState_Action_JUMP_2M() : OvActorState_Action_OneShot("Jump_2m", false) { m_iId = OV_ACTOR_ACTION_JUMP_2M; }
};

class OvActorState_Action_INTERACT_1M : public OvActorState_Action_OneShot
{
    OV_ACTOR_STATE_CLASS(OvActorState_Action_INTERACT_1M, "OV_ACTOR_ACTION_INTERACT_1M")
public:
    OvActorState_Action_INTERACT_1M() : OvActorState_Action_OneShot("Interact_1m", true)
    {
        m_iId = OV_ACTOR_ACTION_INTERACT_1M;
    }
};

// Plays "_death" replacing the running state and, once it holds its last frame
// (or is idle or ending), stays busy for good: only a replace, a clear or the
// actor's restart ends it.
class OvActorState_Action_DEATH : public OvActorStateBase
{
    OV_ACTOR_STATE_CLASS(OvActorState_Action_DEATH, "OV_ACTOR_ACTION_DEATH")
public:
    OvActorState_Action_DEATH() { m_iId = OV_ACTOR_ACTION_DEATH; }
    void Reset() override { m_pAnim = nullptr; }
    void Enter(OvActorStateBase* pPrevious) override;
    void Update() override;

    OvAnimControllerState* m_pAnim = nullptr;
};
