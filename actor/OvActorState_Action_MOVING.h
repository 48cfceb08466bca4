#pragma once
// OvActorState_Action_MOVING (action 1): the actor's locomotion. It keeps the
// controller on "_Move" and, while the actor stands and wants to face another
// way, plays a turn-on-the-spot animation (a quarter or half turn to either
// side) scaled by the share of the turn that is needed, then tracks it: a
// player who keeps pushing the stick blends the turn out over 0.75 s and cuts
// it at 1 s; without input the actor stands until the turn is over.
//
// Ownership: the action machine owns it; the turn handle points into the
// actor's controller. Thread: main thread. Errors: none; without a controller
// or a turn animation the actor simply does not turn.
#include <cstdint>

#include "actor/OvActorIds.h"
#include "actor/OvActorStateBase.h"
#include "core/OvVector3.h"

struct OvAnimControllerState;

// The MOVING animation names by turn variant, then the two side steps.
extern const char* const g_apcActorMoveAnimNames[7];

class OvActorState_Action_MOVING : public OvActorStateBase
{
    OV_ACTOR_STATE_CLASS(OvActorState_Action_MOVING, "OV_ACTOR_ACTION_MOVING")
public:
    OvActorState_Action_MOVING() { m_iId = OV_ACTOR_ACTION_MOVING; }

    void Reset() override { m_pTurnAnim = nullptr; }
    void Enter(OvActorStateBase* pPrevious) override;
    void Update() override;
    void Resume(int32_t iPoppedId) override;
    void OnChangeRequest(int32_t iId) override;
    // The recorded move direction (magenta to blue) and facing (magenta to red)
    // from one unit above the actor.
    void DrawDebug() override;

    // The wanted variant (0 none, 1 "_Turn90_L", 2 "_Turn90_R", 3 "_Turn180_L",
    // 4 "_Turn180_R") for facing components x (side) and z (forward) under the
    // threshold sine s; writes the share of the turn needed into rfFraction.
    static uint32_t ChooseTurnVariant(float x, float z, float s, float& rfFraction);

    uint32_t m_uiTurnVariant = 0;
    uint32_t m_uiWantedVariant = 0;
    OvAnimControllerState* m_pTurnAnim = nullptr;
    float m_fTurnFraction = 1.0f;
    OvVector3 m_vTurnMoveDirection;
    OvVector3 m_vTurnFacing;
    float m_fTurnTimer = 0.0f;   // s

private:
    void ClearTurn();
    void StartTurn();
    void TrackTurn();
};
