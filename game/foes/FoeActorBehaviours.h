#pragma once
// The behaviour states every enemy kind shares, run by the actor's behaviour
// machine (ActorStateMachine):
// - FoeActorBehaviour_DEFAULT (id 1): holds the foe three updates after start
//   of play, then returns it to its saved behaviour.
// - FoeActorBehaviour_PATROL (id 2, abstract): walks the patrol route of the
//   foe part, pauses at route points through the kind, and after a full
//   warning sensor counts down the difficulty's pursue delay into PURSUE.
// - FoeActorBehaviour_PURSUE (id 5, abstract): follows a navigation path to
//   the foe part's target marker until a danger sensor fills (ATTACK) or the
//   foe stops sensing (PATROL).
// Each kind derives its own PATROL and PURSUE and supplies Clone, Enter (which
// calls EnterPatrol / EnterPursue first) and the kind steps; the shared update
// is not overridden. The kinds run their foe part's Update before the actor's,
// so the states see this frame's sensing.
//
// Ownership: the behaviour machine owns the states and reuses them from its
// pools (fields keep their last values until Enter). The foe part is the
// owner actor's m_pWeapon; a state on an actor without one does nothing.
// Thread: main thread. Errors: none; switches to ids without a prototype do
// nothing (ActorStateMachine).
#include <cstdint>

#include "actor/OvActorStateBase.h"
#include "core/OvVector3.h"

class ActorPath;
class FoeWeapon;

// What the shared states need of the game; every switch is "replace now"
// without force.
class FoeActorBehaviourBase : public OvActorStateBase
{
public:
    // The owner's foe part, or null.
    FoeWeapon* GetWeapon() const;
    // The owner's position in the current (or the drawn) frame buffer.
    OvVector3 GetOwnerPosition(bool bDrawn = false) const;
    void SwitchTo(int32_t iId);
    // Moves the path's cursor to the look-ahead point and answers the offset
    // from the owner to it (w 0).
    OvVector3 SteerAlong(ActorPath& rPath) const;
};

class FoeActorBehaviour_DEFAULT : public FoeActorBehaviourBase
{
    OV_ACTOR_STATE_CLASS(FoeActorBehaviour_DEFAULT, "OvActorBehaviour::DEFAULT")

public:
    FoeActorBehaviour_DEFAULT();
    void Enter(OvActorStateBase* pPrevious) override;
    void Update() override;

    uint8_t m_uiCountdown = 3;   // updates left before the saved behaviour
};

class FoeActorBehaviour_PATROL : public FoeActorBehaviourBase
{
public:
    FoeActorBehaviour_PATROL();
    void Enter(OvActorStateBase* pPrevious) override { EnterPatrol(); }
    void Exit(OvActorStateBase* pNext) override { ExitPatrol(); }
    void Update() override;
    void DrawDebug() override;
    const char* GetName() const override { return "OvActorBehaviour::PATROL"; }

    // Kind steps: move along the offset (owner to steering point, not
    // normalised); one frame of the pause; the countdown's (seconds left, 1 on
    // its first call).
    virtual void MoveTowards(const OvVector3& offset) = 0;
    virtual void UpdatePause() = 0;
    virtual void UpdateSuspicion(float fRemaining, uint32_t bStarting) = 0;

    // Mode active, the route found again, and with a saved route position the
    // path resumes there (unless the owner returns to its origin on load).
    void EnterPatrol();
    // Mode finished; the part no longer on its route.
    void ExitPatrol();
    void EndPause() { m_bPause = 0; }
    void UpdatePursueCountdown();

    float m_fPursueCountdown = 0.0f;   // s; 0 when not counting
    uint32_t m_bPause = 0;
    int32_t m_iLastRouteSegment = 0;
};

class FoeActorBehaviour_PURSUE : public FoeActorBehaviourBase
{
public:
    FoeActorBehaviour_PURSUE();
    void Enter(OvActorStateBase* pPrevious) override { EnterPursue(); }
    void Update() override;
    void DrawDebug() override;
    const char* GetName() const override { return "OvActorBehaviour::PURSUE"; }

    virtual void MoveTowards(const OvVector3& offset) = 0;
    // Every frame without a usable path (none made, dropped, or just finished).
    virtual void UpdateNoPath() = 0;

    // Mode active; a path to the target marker.
    void EnterPursue();
    void ReturnToPatrol() { SwitchTo(2); }

    OvVector3 m_vPursueTarget;        // the marker position the path leads to (w 0)
    float m_fRepathTimer = 0.0f;      // s without a warning-detected actor; above 3 the path goes
};

// The pursue delay of the game's difficulty (s); 3 without an adventure game.
float FoeGetPursueDelay();
