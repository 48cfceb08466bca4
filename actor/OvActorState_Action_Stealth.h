#pragma once
// The stealth action states: MoveToStealth (13) plays the way into the crouch
// and hands over to STEALTH (15), the creeping locomotion that stands in for
// MOVING; StealthToMove (14) plays the way back and hands over to MOVING.
// STEALTH stays busy while it leaves, so the creep animation can settle
// (at most 2 s) before a requested change is carried out.
//
// Ownership: the action machine owns them; handles point into the actor's
// controller. Thread: main thread. Errors: no "_CreepMove" state finishes
// STEALTH at once; no transition animation leaves the transition state on top
// until another change replaces it.
#include <cstdint>

#include "actor/OvActorIds.h"
#include "actor/OvActorStateBase.h"

struct OvAnimControllerState;

// The stealth animation names.
extern const char* const g_apcActorStealthAnimNames[9];

class OvActorState_Action_MoveToStealth : public OvActorStateBase
{
    OV_ACTOR_STATE_CLASS(OvActorState_Action_MoveToStealth, "OV_ACTOR_ACTION_MoveToStealth")
public:
    OvActorState_Action_MoveToStealth() { m_iId = OV_ACTOR_ACTION_MOVE_TO_STEALTH; }
    void Enter(OvActorStateBase* pPrevious) override;
    void Update() override;

    OvAnimControllerState* m_pAnim = nullptr;
};

class OvActorState_Action_StealthToMove : public OvActorStateBase
{
    OV_ACTOR_STATE_CLASS(OvActorState_Action_StealthToMove, "OV_ACTOR_ACTION_StealthToMove")
public:
    OvActorState_Action_StealthToMove() { m_iId = OV_ACTOR_ACTION_STEALTH_TO_MOVE; }
    void Enter(OvActorStateBase* pPrevious) override;
    void Update() override;

    OvAnimControllerState* m_pAnim = nullptr;

private:
    // Back to MOVING: pop to the MOVING below, else replace this state by MOVING.
    void HandOver();
};

class OvActorState_Action_STEALTH : public OvActorStateBase
{
    OV_ACTOR_STATE_CLASS(OvActorState_Action_STEALTH, "OV_ACTOR_ACTION_STEALTH")
public:
    OvActorState_Action_STEALTH() { m_iId = OV_ACTOR_ACTION_STEALTH; }
    void Reset() override { m_pStartedAnim = m_pCreepAnim = nullptr; }
    void Enter(OvActorStateBase* pPrevious) override;
    void Stop() override;
    void Exit(OvActorStateBase* pNext) override;
    void Update() override;

    OvAnimControllerState* m_pStartedAnim = nullptr;
    OvAnimControllerState* m_pCreepAnim = nullptr;
    uint32_t m_bLeaving = 0;
    float m_fLeaveTimer = 0.0f;   // s
};
