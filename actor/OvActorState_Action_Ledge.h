#pragma once
// The two ledge actions of the action machine, pushed over MOVING or STEALTH by
// the behaviours once the static tests pass:
//   OvActorState_Action_CLIMB_1M (16): lines the actor up at the foot of a wall
//     about 1 m high, then plays "_ClimbUp1m" (over MOVING) or
//     "_CreepToClimbUp1m" (over STEALTH), whose root motion lifts it on top.
//   OvActorState_Action_DROP_1M (17): lines the actor up on an edge with a drop
//     of about 1 m, then plays "_ClimbDown1m" or "_CreepToClimbDown1m".
// Both read the probe results the actor's movement physics keeps and cast no
// rays. Every way out (the animation's end, the no-animation path, a clear, a
// replace or finish from outside) puts back the movement settings saved at
// Enter exactly once.
//
// Ownership: the action machine owns them; the handle points into the actor's
// controller. Thread: main thread. Errors: without a region the action finishes
// at once; without a controller state (or controller) the actor is placed 1 m
// on at the end position and the action ends on the next frame.
#include <cstdint>

#include "actor/OvActorIds.h"
#include "actor/OvActorStateBase.h"
#include "core/OvMatrix44.h"
#include "core/OvVector3.h"

struct OvAnimControllerState;
struct OvActorLedgeFrame;

// What the climb and the drop share: the saved settings, the region copy, the
// phases and the animation chosen by the action below.
class OvActorState_Action_Ledge : public OvActorStateBase
{
public:
    enum : uint32_t
    {
        PHASE_NONE = 0,
        PHASE_ALIGN = 1,
        PHASE_PLAY = 2,
        PHASE_DONE = 3,
    };

    OvVector3 m_vStartPosition;
    OvVector3 m_vStartForward;
    OvVector3 m_vUp;
    OvVector3 m_vEndPosition;
    uint32_t m_bNoAnim = 0;
    uint32_t m_bSavedPhysicsResponse = 0;
    uint32_t m_uiSavedStickToFloor = 0;
    uint32_t m_uiSavedGravity = 0;
    uint32_t m_uiSavedAnimMotion = 0;
    float m_fSavedAnimDepth = 0.0f;
    OvAnimControllerState* m_pAnim = nullptr;
    uint32_t m_uiPhase = PHASE_NONE;
    OvMatrix44 m_Frame;
    OvMatrix44 m_FrameInverse;
    OvVector3 m_vExtents;
    OvVector3 m_vLocalPosition;
    OvVector3 m_vAlignedPoint;
    float m_fElapsed = 0.0f;        // s
    float m_fAlignDuration = 0.0f;  // s
    float m_fAlignDistance = 0.0f;  // m
    uint32_t m_bMotionOn = 0;

protected:
    // Saves the settings the action changes (AnimMotion, the response test,
    // StickToFloor, Gravity, AnimDepth).
    void SaveSettings();
    // Puts back AnimMotion, PhysicsResponse, StickToFloor and Gravity.
    void RestoreSettings();
    // Copies the region; false (nothing copied) without a triangle or with
    // extents of almost no length.
    bool CopyRegion(const OvActorLedgeFrame& rRegion);
    // Writes the align distance from the start position to P (kept below the
    // threshold).
    void MeasureAlignDistance();
    // Plays pcWalk over MOVING or pcCreep over STEALTH with mode 3 and timing
    // values 0.5; without a playing controller state (or controller) nothing is
    // requested. Sets the handle and the no-animation flag.
    void PlayOverActionBelow(const char* pcWalk, const char* pcCreep);
    // The climb phase's end test: the state is no longer pending and past stage 4.
    bool AnimFinished() const;
    // The actor's world position and forward (identity without a transform).
    OvVector3 ActorPosition() const;
    OvVector3 ActorForward() const;
};

class OvActorState_Action_CLIMB_1M : public OvActorState_Action_Ledge
{
    OV_ACTOR_STATE_CLASS(OvActorState_Action_CLIMB_1M, "OV_ACTOR_ACTION_CLIMB_1M")
public:
    OvActorState_Action_CLIMB_1M() { m_iId = OV_ACTOR_ACTION_CLIMB_1M; }

    // The wall ahead is near enough, low enough, climbable (its material carries
    // surface flag 0x400) and faced within 60 degrees. Changes nothing.
    static bool CanClimb(const OvSgActorNode* pActor);

    void Reset() override;
    void Enter(OvActorStateBase* pPrevious) override;
    void Exit(OvActorStateBase* pNext) override;
    void Update() override;
    void DrawDebug() override;

    uint32_t m_bSavedTurnOnSpot = 0;

private:
    void StartClimb();
    void EndClimb();
    // Stops a live climb state at once and restores the actor when the action
    // is still aligning or climbing.
    void Abandon();
};

class OvActorState_Action_DROP_1M : public OvActorState_Action_Ledge
{
    OV_ACTOR_STATE_CLASS(OvActorState_Action_DROP_1M, "OV_ACTOR_ACTION_DROP_1M")
public:
    OvActorState_Action_DROP_1M() { m_iId = OV_ACTOR_ACTION_DROP_1M; }

    // An edge with a 0.8 to 1.2 m drop is in reach, the way there is clear, the
    // drop face is high enough and faced within 40 degrees. Changes nothing.
    static bool CanDrop(const OvSgActorNode* pActor);

    void Reset() override;
    void Enter(OvActorStateBase* pPrevious) override;
    void Exit(OvActorStateBase* pNext) override;
    void Update() override;
    void DrawDebug() override;

    OvVector3 m_vTargetFacing;

private:
    void StartDrop();
    void EndDrop();
};
