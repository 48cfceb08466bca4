#pragma once
// The Vorkan's behaviour states, registered by Starwake_SgVorkanActorNode:
// - VorkanActorBehaviour_GUARD (3): walks its route once at 1.5 m/s, sweeps
//   the dome (the torso follows at half the angle), fires at random with
//   "Random_Fire", turns to the marker when any foe is at full alert and
//   attacks on a full danger sensor.
// - VorkanActorBehaviour_PATROL (2) and _PURSUE (5): the shared foe states with
//   the Vorkan's steps: a glide at 2 m/s, a dome look-around at each pause,
//   tracking a detected actor with torso and dome, a look to both sides when
//   the pursuit has no path.
// - VorkanActorBehaviour_ATTACK (6): aims the gun joint at the target in world
//   space every frame and fires once 0.25 s after its entry.
// Yaw angles are degrees relative to the actor's facing: the dome is the foe
// part's focus yaw, the torso its aim yaw.
//
// Ownership: the behaviour machine owns the states. ATTACK holds a counted
// reference on its target while it runs. Thread: main thread. Errors: none; a
// state on an actor without a foe part does nothing.
#include <cstdint>

#include "actor/OvActorStateBase.h"
#include "core/OvVector3.h"
#include "game/foes/FoeActorBehaviours.h"

class OvSgActorNode;

class VorkanActorBehaviour_GUARD : public FoeActorBehaviourBase
{
    OV_ACTOR_STATE_CLASS(VorkanActorBehaviour_GUARD, "OvActorBehaviour::GUARD")

public:
    VorkanActorBehaviour_GUARD();
    void Enter(OvActorStateBase* pPrevious) override;
    void Update() override;

    // One dome leg once the dome has stopped (bit 0 of the direction bits).
    void SweepDome();
    // One torso leg with a shot once the torso has stopped (bit 1).
    void RandomFire();

    uint32_t m_uiDirection = 1;   // bit 0: the dome heads negative; bit 1: the torso does
    uint32_t m_uiSubState = 0;    // 0 sweeping, 1 alerted
    OvVector3 m_vSavedFacing;     // the desired facing at the entry (w 0)
    float m_fTurnTime = 0.0f;     // s of the current torso turn; the dome takes half

private:
    void UpdateRoute();
    void UpdateSweep();
    void UpdateAlert();
    // The next leg's target from the current angle for direction bit uiBit.
    float NextLegTarget(float fCurrent, uint32_t uiBit);
};

class VorkanActorBehaviour_PATROL : public FoeActorBehaviour_PATROL
{
public:
    OvActorStateBase* Clone() const override { return new VorkanActorBehaviour_PATROL; }
    void Enter(OvActorStateBase* pPrevious) override;
    void MoveTowards(const OvVector3& offset) override;
    void UpdatePause() override;
    void UpdateSuspicion(float fRemaining, uint32_t bStarting) override;

    uint32_t m_uiPauseStep = 0;   // 0..3
};

class VorkanActorBehaviour_PURSUE : public FoeActorBehaviour_PURSUE
{
public:
    OvActorStateBase* Clone() const override { return new VorkanActorBehaviour_PURSUE; }
    void Enter(OvActorStateBase* pPrevious) override;
    void MoveTowards(const OvVector3& offset) override;
    void UpdateNoPath() override;
    // Torso and dome onto the marker; later calls re-aim with a shot.
    void TrackTarget();

    uint32_t m_uiLookStep = 0;    // 0..3
    uint32_t m_bTracking = 0;
    float m_fTurnTime = 0.0f;     // s
    float m_fLookSide = 0.0f;     // the yaw that chose the first look side
};

class VorkanActorBehaviour_ATTACK : public FoeActorBehaviourBase
{
    OV_ACTOR_STATE_CLASS(VorkanActorBehaviour_ATTACK, "OvActorBehaviour::ATTACK")

public:
    VorkanActorBehaviour_ATTACK();
    ~VorkanActorBehaviour_ATTACK() override;
    void Enter(OvActorStateBase* pPrevious) override;
    void Exit(OvActorStateBase* pNext) override;
    void Update() override;

    // The target is still in play (not taken out of its scene, not deleted).
    bool IsTargetPresent() const;
    // The gun joint's world matrix pointing from the joint at the target.
    void AimGun();

    OvSgActorNode* m_pTarget = nullptr;   // counted while the state runs
    uint32_t m_bTargetPlaced = 0;         // the target was in a scene at the entry
    float m_fFireDelay = 0.0f;            // s until the next shot
    float m_fUnseen = 0.0f;               // s since a warning sensor last detected anybody
    uint32_t m_bRefiring = 0;             // the next shot follows one already fired

private:
    // After a shot: a target still in the danger range is shot at again; one
    // gone from sight a while ends the attack, back to the Vorkan's own
    // behaviour. (A bolt that missed left it aiming at an empty room, its alert
    // red, for good.)
    void AfterTheShot();
    // The target becomes pTarget, aimed and looked at.
    void TakeTarget(OvSgActorNode* pTarget);
};
