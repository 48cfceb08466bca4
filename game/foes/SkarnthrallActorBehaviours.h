#pragma once
// The states of the Skarnthrall and the Diver (SkarnthrallActor.h). Each
// behaviour expresses itself through requests on the owner's animation
// controller: "now" plays at once over what plays (mode 0), "then" waits for
// the state before it to end (mode 2), "end" lets a looping state run out and
// "cancel" drops the queued requests. Each Exit prepares the animation of the
// state that usually follows (PATROL to PURSUE; PURSUE to PATROL or ATTACK;
// GUARD and FOLLOW to ATTACK); any other exit cancels the queue and returns
// the action machine to MOVING.
//   _CUSTOM (action 28): plays "_Move" as it becomes current.
//   _PATROL (2) and _PURSUE (5): the foe core's shared route and pursuit with
//     the walk and walk-attack chains.
//   _GUARD (3): stands, its look sweep on the sight-danger sensor, and attacks
//     once a danger sensor fills.
//   _FOLLOW (9): walks after its follow target while it is beyond the follow
//     distance; attacks anything else that fills a danger sensor.
//   _ATTACK (6): chases the danger-detected actor while the recovery plays and
//     kills it by touch. The Skarnthrall strikes once ("electric"), sounds its
//     stun and runs its arcs into the victim until the recovery ends; the
//     Diver kills with "Umbrel" in every frame its test passes, until the
//     victim is DEAD.
//   _DEAD (8): "_Death" with the body tinted blue and "DeathByElectricity"
//     sent; the Skarnthrall's arcs run over its own body meanwhile. A kill
//     pushes DEAD over ATTACK without ATTACK's Exit, so DEAD takes the arcs
//     off the victim itself before it puts them on its own body.
// The Diver's classes are the Skarnthrall's with the Diver's differences
// switched off, so the two cannot drift apart.
//
// Ownership: the behaviour machine owns and pools the states. Controller state
// instances are the controller's (plain pointers; a missing one counts as not
// queued and not playing). ATTACK holds a counted reference on its victim while
// it runs; a victim taken out of play ends the chase and the strike.
// Thread: main thread. Errors: none.
#include <cstdint>

#include "game/foes/FoeActorBehaviours.h"
#include "game/foes/FoeKindNode.h"

class OvSgActorNode;
struct OvAnimControllerState;

inline constexpr int32_t SKARNTHRALL_ACTION_CUSTOM = 28;
// Squared quick-stop distance: the single-precision square of 1.3 m.
inline constexpr float SKARNTHRALL_QUICK_STOP_SQUARED = 1.6899998f;

class SkarnthrallActorAction_CUSTOM : public FoeActorAction_PlayMove
{
    OV_ACTOR_STATE_CLASS(SkarnthrallActorAction_CUSTOM, "OvActorAction::CUSTOM_0")

public:
    SkarnthrallActorAction_CUSTOM() { m_iId = SKARNTHRALL_ACTION_CUSTOM; }
};

class SkarnthrallActorBehaviour_PATROL : public FoeActorBehaviour_PATROL
{
public:
    OvActorStateBase* Clone() const override { return new SkarnthrallActorBehaviour_PATROL; }
    void Enter(OvActorStateBase* pPrevious) override;
    void Exit(OvActorStateBase* pNext) override;
    void MoveTowards(const OvVector3& offset) override;
    void UpdatePause() override;
    void UpdateSuspicion(float fRemaining, uint32_t bStarting) override;

    uint32_t m_bWalking = 0;
    OvAnimControllerState* m_pWalk = nullptr;
    OvAnimControllerState* m_pWalkToIdle = nullptr;
    OvAnimControllerState* m_pSearch = nullptr;
    OvAnimControllerState* m_pMove = nullptr;
    float m_fPauseClock = 0.0f;   // s in the current pause
};

class SkarnthrallActorBehaviour_PURSUE : public FoeActorBehaviour_PURSUE
{
public:
    OvActorStateBase* Clone() const override { return new SkarnthrallActorBehaviour_PURSUE; }
    void Enter(OvActorStateBase* pPrevious) override;
    void Exit(OvActorStateBase* pNext) override;
    void MoveTowards(const OvVector3& offset) override;
    void UpdateNoPath() override;

    uint32_t m_bWalkAttacking = 0;
    OvAnimControllerState* m_pWalkAttack = nullptr;
    OvAnimControllerState* m_pWalkAttackToIdle = nullptr;
    OvAnimControllerState* m_pMove = nullptr;
};

class SkarnthrallActorBehaviour_GUARD : public FoeActorBehaviourBase
{
    OV_ACTOR_STATE_CLASS(SkarnthrallActorBehaviour_GUARD, "OvActorBehaviour::GUARD")

public:
    SkarnthrallActorBehaviour_GUARD();
    void Enter(OvActorStateBase* pPrevious) override;
    void Exit(OvActorStateBase* pNext) override;
    void Update() override;
};

class SkarnthrallActorBehaviour_FOLLOW : public FoeActorBehaviourBase
{
    OV_ACTOR_STATE_CLASS(SkarnthrallActorBehaviour_FOLLOW, "OvActorBehaviour::FOLLOW")

public:
    SkarnthrallActorBehaviour_FOLLOW();
    void Enter(OvActorStateBase* pPrevious) override;
    void Exit(OvActorStateBase* pNext) override;
    void Update() override;

    uint32_t m_bWalkAttacking = 0;
    OvAnimControllerState* m_pWalkAttack = nullptr;
    OvAnimControllerState* m_pWalkAttackToIdle = nullptr;
    OvAnimControllerState* m_pMove = nullptr;
};

class SkarnthrallActorBehaviour_ATTACK : public FoeActorBehaviourBase
{
    OV_ACTOR_STATE_CLASS(SkarnthrallActorBehaviour_ATTACK, "OvActorBehaviour::ATTACK")

public:
    SkarnthrallActorBehaviour_ATTACK();
    ~SkarnthrallActorBehaviour_ATTACK() override;
    void Enter(OvActorStateBase* pPrevious) override;
    void Exit(OvActorStateBase* pNext) override;
    void Update() override;
    // The arcs off when they were put on the victim (what Exit does for them).
    void LetGoOfArcs();

    OvAnimControllerState* m_pRecovery = nullptr;
    OvSgActorNode* m_pVictim = nullptr;   // counted while the state runs
    uint32_t m_bVictimPlaced = 0;         // the victim was in a scene at the entry
    uint32_t m_bQuickStopped = 0;
    uint32_t m_bStruck = 0;
    uint32_t m_uiVictimJointCount = 0;

protected:
    // The Skarnthrall strikes once with sound and arcs; the Diver kills in
    // every frame its test passes, with neither.
    virtual bool StrikesOnce() const { return true; }
    virtual const char* DamageKind() const { return "electric"; }

private:
    void Chase();
    // The newest active controller state is a walk attack, or the recovery has started.
    bool InReach();
    void Strike();
    // The victim's transform node once struck (the arcs were put on it), else null.
    OvSgTransformNode* ArcTarget() const;
    void LetGoOfVictim();
};

class SkarnthrallActorBehaviour_DEAD : public FoeActorBehaviourBase
{
    OV_ACTOR_STATE_CLASS(SkarnthrallActorBehaviour_DEAD, "OvActorBehaviour::DEAD")

public:
    SkarnthrallActorBehaviour_DEAD();
    void Enter(OvActorStateBase* pPrevious) override;
    void Exit(OvActorStateBase* pNext) override;
    void Update() override;

    OvAnimControllerState* m_pDeath = nullptr;

private:
    // The blue tint on (glow colour (0, 0, 1, 1), list override 34) or off
    // (glow alpha 0, no override), with the materials marked for refresh;
    // nothing when the transform node is not an entity.
    void Tint(bool bOn);
};

// --- The Diver: the same states with its differences switched. -------------------------------

class DiverActorAction_CUSTOM : public SkarnthrallActorAction_CUSTOM
{
    OV_ACTOR_STATE_CLASS(DiverActorAction_CUSTOM, "OvActorAction::CUSTOM_0")
};

class DiverActorBehaviour_PATROL : public SkarnthrallActorBehaviour_PATROL
{
public:
    OvActorStateBase* Clone() const override { return new DiverActorBehaviour_PATROL; }
};

class DiverActorBehaviour_PURSUE : public SkarnthrallActorBehaviour_PURSUE
{
public:
    OvActorStateBase* Clone() const override { return new DiverActorBehaviour_PURSUE; }
};

class DiverActorBehaviour_GUARD : public SkarnthrallActorBehaviour_GUARD
{
    OV_ACTOR_STATE_CLASS(DiverActorBehaviour_GUARD, "OvActorBehaviour::GUARD")
};

class DiverActorBehaviour_FOLLOW : public SkarnthrallActorBehaviour_FOLLOW
{
    OV_ACTOR_STATE_CLASS(DiverActorBehaviour_FOLLOW, "OvActorBehaviour::FOLLOW")
};

class DiverActorBehaviour_ATTACK : public SkarnthrallActorBehaviour_ATTACK
{
    OV_ACTOR_STATE_CLASS(DiverActorBehaviour_ATTACK, "OvActorBehaviour::ATTACK")

protected:
    bool StrikesOnce() const override { return false; }
    const char* DamageKind() const override { return "Umbrel"; }
};

class DiverActorBehaviour_DEAD : public SkarnthrallActorBehaviour_DEAD
{
    OV_ACTOR_STATE_CLASS(DiverActorBehaviour_DEAD, "OvActorBehaviour::DEAD")
};
