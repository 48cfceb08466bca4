#pragma once
// The behaviours that need no path finding: DEFAULT hands over to the saved
// behaviour, PATROL and GUARD sense foes, WAIT stands, keeps interacting and
// goes into stealth, FACE turns the actor to its target over the face duration
// and then waits, DEAD presents the death and signals the player's death. And
// the queries on the actor's target (SaveTargetNode before TargetNode) that
// the path-following behaviours use.
//
// Ownership: the behaviour machine owns them; DEAD owns its ray. Thread: main
// thread. Errors: none; a missing model node stands for the identity.
#include <cstdint>

#include "actor/OvActorIds.h"
#include "actor/OvActorStateBase.h"
#include "core/OvVector3.h"
#include "physics/OvCollisionRay.h"

class OvNodeBase;

class OvActorState_Behaviour_DEFAULT : public OvActorStateBase
{
    OV_ACTOR_STATE_CLASS(OvActorState_Behaviour_DEFAULT, "OvActorBehaviour::DEFAULT")
public:
    OvActorState_Behaviour_DEFAULT() { m_iId = OV_ACTOR_BEHAVIOUR_DEFAULT; }
    void Enter(OvActorStateBase* pPrevious) override;
    void Update() override;
};

class OvActorState_Behaviour_PATROL : public OvActorStateBase
{
    OV_ACTOR_STATE_CLASS(OvActorState_Behaviour_PATROL, "OvActorBehaviour::PATROL")
public:
    OvActorState_Behaviour_PATROL() { m_iId = OV_ACTOR_BEHAVIOUR_PATROL; }
    void Update() override;
};

class OvActorState_Behaviour_GUARD : public OvActorStateBase
{
    OV_ACTOR_STATE_CLASS(OvActorState_Behaviour_GUARD, "OvActorBehaviour::GUARD")
public:
    OvActorState_Behaviour_GUARD() { m_iId = OV_ACTOR_BEHAVIOUR_GUARD; }
    void Update() override;
};

class OvActorState_Behaviour_WAIT : public OvActorStateBase
{
    OV_ACTOR_STATE_CLASS(OvActorState_Behaviour_WAIT, "OvActorBehaviour::WAIT")
public:
    OvActorState_Behaviour_WAIT() { m_iId = OV_ACTOR_BEHAVIOUR_WAIT; }
    void Enter(OvActorStateBase* pPrevious) override;
    void Update() override;
};

class OvActorState_Behaviour_FACE : public OvActorStateBase
{
    OV_ACTOR_STATE_CLASS(OvActorState_Behaviour_FACE, "OvActorBehaviour::FACE")
public:
    OvActorState_Behaviour_FACE() { m_iId = OV_ACTOR_BEHAVIOUR_FACE; }
    void Enter(OvActorStateBase* pPrevious) override;
    void Update() override;
    void Exit(OvActorStateBase* pNext) override;

    OvVector3 m_vStartFacing;
    OvVector3 m_vDirection;   // to the target in the ground plane
    float m_fTimer = 0.0f;    // s
    uint32_t m_uiSavedAnimMotion = 0;
    uint32_t m_uiSavedTurnOnSpot = 0;
};

class OvActorState_Behaviour_DEAD : public OvActorStateBase
{
    OV_ACTOR_STATE_CLASS(OvActorState_Behaviour_DEAD, "OvActorBehaviour::DEAD")
public:
    OvActorState_Behaviour_DEAD() { m_iId = OV_ACTOR_BEHAVIOUR_DEAD; }
    void Enter(OvActorStateBase* pPrevious) override;
    void Update() override;

    OvCollisionRay m_Ray;
    float m_fTimer = 0.0f;   // s
    int32_t m_iFrames = 0;
};

// The actor's target: SaveTargetNode when set, else TargetNode; null when none.
OvNodeBase* OvActorTarget(const OvActorStateBase* pState);
// The target is a transform node ahead of the actor's model.
bool ActorTargetIsAhead(const OvActorStateBase* pState);
// The target's world position (an actor's: its transform node's). Without a
// usable target *piSubState (the caller's PATHFINDTO sub-state) becomes IDLE (0)
// and the answer is false.
bool GetActorTargetPosition(const OvActorStateBase* pState, OvVector3& rPosition, int32_t* piSubState);
// The first actor among the target's children, in child order, or null.
class OvSgActorNode;
OvSgActorNode* FindActorUnderTarget(const OvActorStateBase* pState);
