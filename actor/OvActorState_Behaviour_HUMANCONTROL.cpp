#include "actor/OvActorState_Behaviour_HUMANCONTROL.h"

#include <algorithm>
#include <cmath>

#include "actor/ActorStateMachine.h"
#include "actor/OvActorGameServices.h"
#include "actor/OvActorState_Action_Ledge.h"
#include "actor/OvActorState_Action_MOVING.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvAnimController.h"

namespace
{
constexpr float kSquaredEpsilon = 1.4210855e-14f;
constexpr float kLengthEpsilon = 1.1920929e-7f;
constexpr float kMoveThreshold = 1.0000001e-6f;
constexpr float kDropMinSpeed = 0.001f;

enum : uint32_t
{
    BUTTON_INTERACT = 0,
    BUTTON_NARRATIVE = 1,
    BUTTON_INVENTORY = 2,
    BUTTON_COLLECTIONS = 3,
    BUTTON_PAUSE = 4,
};

// MOVING is on top with a turn on the spot current.
bool TurningOnTheSpot(const OvSgActorNode* pActor)
{
    const auto* pMoving = dynamic_cast<const OvActorState_Action_MOVING*>(pActor->m_ActionMachine.GetTop());
    return pMoving && pMoving->m_uiTurnVariant != 0;
}

// The share of the walk's speed the body may take while it still turns to the
// walk's direction: none while it faces more than 90 degrees away, all once
// it faces the way. A walk that starts backwards turns first instead of
// running out sideways in an arc, as it did once the walk started quickly.
// Only where the facing turns by itself (a climb or a step owns the rotation).
float FacingShare(OvSgActorNode* pActor, const OvVector3& move)
{
    const int32_t iTop = pActor->m_ActionMachine.GetTopId();
    if (iTop != OV_ACTOR_ACTION_MOVING && iTop != OV_ACTOR_ACTION_STEALTH)
        return 1.0f;
    const OvVector3 f = pActor->GetModelWorldMatrix().GetRow(2);
    const float fLength = std::sqrt(f.x * f.x + f.z * f.z);
    if (fLength <= kLengthEpsilon)
        return 1.0f;
    return std::clamp((f.x * move.x + f.z * move.z) / fLength, 0.0f, 1.0f);
}
}  // namespace

void OvActorState_Behaviour_HUMANCONTROL::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    OvSgActorNode* pActor = GetActor();
    if (!pActor)
        return;
    const int32_t iTop = pActor->m_ActionMachine.GetTopId();
    const bool bStealth = pActor->m_AIManager.Stealth != 0;
    if ((!bStealth && iTop != OV_ACTOR_ACTION_MOVING) ||
        (bStealth && iTop != OV_ACTOR_ACTION_MOVING && iTop != OV_ACTOR_ACTION_STEALTH))
        pActor->m_ActionMachine.ChangeState(OV_ACTOR_ACTION_MOVING, 2);
    OvGetActorGameServices().SetCameraTargetActor(pActor);
}

void OvActorState_Behaviour_HUMANCONTROL::Exit(OvActorStateBase* pNext)
{
    m_iMode = OV_ACTOR_STATE_FINISHED;
    if (OvSgActorNode* pActor = GetActor())
        pActor->ClearFocusObject();
}

void OvActorState_Behaviour_HUMANCONTROL::Update()
{
    OvSgActorNode* pActor = GetActor();
    if (!pActor)
        return;
    OvActorGameServices& rGame = OvGetActorGameServices();
    const ActorInputSnapshot& rInput = pActor->m_ControlInput;
    ActorStateMachine& rActions = pActor->m_ActionMachine;

    // 1-3: the screen buttons.
    if (OvActorButton(rInput, BUTTON_INVENTORY) > 0.0f && !rGame.IsCollectionsOpen() && !rGame.IsPauseOpen() &&
        !rGame.IsChoiceOpen() && !rGame.IsMiniGameRunning())
    {
        if (pActor->m_Inventory)
            pActor->m_Inventory->SetUseTarget(pActor->m_pFocusObject);
        rGame.SetInventoryActiveActor(!rGame.IsInventoryShown(), pActor);
    }
    // A game in front takes its own keys: the collections open over it only from the pause screen.
    if (OvActorButton(rInput, BUTTON_COLLECTIONS) > 0.0f && !rGame.IsInventoryShown() && !rGame.IsPauseOpen() &&
        !rGame.IsChoiceOpen() && !rGame.IsMiniGameRunning())
        rGame.OpenCollections(!rGame.IsCollectionsOpen());
    if (OvActorButton(rInput, BUTTON_PAUSE) > 0.0f)
    {
        rGame.OpenPauseForActor(!rGame.IsPauseOpen(), pActor);
        if (rGame.IsPauseOpen())
        {
            rGame.OpenCollections(false);
            rGame.SetInventoryOpen(false);
        }
    }

    // The narrative skip, in the room and with a dialogue choice up (the other
    // screens take the key): the actor's own line while it lasts, else the line
    // on screen, which speech-id commands and scripts say with no speaker.
    if (OvActorButton(rInput, BUTTON_NARRATIVE) != 0.0f && !rGame.IsPauseOpen() && !rGame.IsInventoryShown() &&
        !rGame.IsCollectionsOpen() && !rGame.IsMiniGameRunning())
    {
        int32_t iLine = pActor->m_iNarrativeLine;
        if (iLine != -1)
        {
            rGame.FinishLine(iLine);
            if (!rGame.IsLineFinished(iLine))
                iLine = pActor->m_iNarrativeLine = -1;
        }
        if (iLine == -1 && (iLine = rGame.GetShownLine()) != -1)
            rGame.FinishLine(iLine);
    }

    // 4: a screen takes the input and the actor stands.
    if (rGame.IsScreenInFront())
    {
        if (rGame.IsInventoryShown())
            pActor->m_InventoryInput = rInput;
        else if (rGame.IsChoiceOpen())
            rGame.FeedChoiceInput(rInput);
        else if (rGame.IsPauseOpen())
        {
            if (ActorInputSnapshot* pPauseInput = rGame.GetPauseInput())
                *pPauseInput = rInput;
        }
        pActor->StopMotion();
        rGame.ShowInteractIcon(false);
        return;
    }

    // 5: focus and interaction.
    const bool bInteract = OvActorButton(rInput, BUTTON_INTERACT) != 0.0f;
    pActor->UpdateFocusObject();
    if (OvNodeBase* pFocus = pActor->m_pFocusObject; pFocus && rGame.HasInteractMessage(pFocus) && bInteract &&
                                                       !rGame.IsClimbIconShown() && !rGame.IsInteractables2dMode())
        rGame.SendInteractMessage(pFocus);

    // 6: climb on a press with the prompt up; drop by walking over the edge.
    if (pActor->AutoTraverseActionsEnabled)
    {
        if (rActions.GetTopId() != OV_ACTOR_ACTION_CLIMB_1M)
        {
            if (OvActorState_Action_CLIMB_1M::CanClimb(pActor))
            {
                if (!rGame.IsClimbIconShown())
                    rGame.ShowClimbIcon(true);
                if (bInteract)
                    rActions.ChangeState(OV_ACTOR_ACTION_CLIMB_1M, 2);
            }
            else if (rGame.IsClimbIconShown())
            {
                rGame.ShowClimbIcon(false);
            }
        }
        if (rActions.GetTopId() != OV_ACTOR_ACTION_DROP_1M && OvActorState_Action_DROP_1M::CanDrop(pActor) &&
            pActor->CurrentSpeedMps > kDropMinSpeed && !TurningOnTheSpot(pActor))
            rActions.ChangeState(OV_ACTOR_ACTION_DROP_1M, 2);
    }

    // 7: the stealth posture, once the controller plays steadily.
    const OvActorStateBase* pTop = rActions.GetTop();
    const OvSgAnimControllerNode* pController = pActor->GetAnimController();
    const OvAnimControllerState* pCurrent = pController ? pController->GetFirstActiveState() : nullptr;
    if (pTop && (pTop->m_iId == OV_ACTOR_ACTION_MOVING || pTop->m_iId == OV_ACTOR_ACTION_STEALTH) &&
        !pTop->IsBusy() && pCurrent && pCurrent->m_uiStatus == OV_ACSTATE_RUNNING &&
        pActor->m_BehaviourMachine.GetTopId() != OV_ACTOR_BEHAVIOUR_DEAD)
    {
        const bool bStealth = pActor->m_AIManager.Stealth != 0;
        if (bStealth && pTop->m_iId == OV_ACTOR_ACTION_MOVING)
            rActions.ChangeState(OV_ACTOR_ACTION_MOVE_TO_STEALTH, 1);
        else if (!bStealth && pTop->m_iId == OV_ACTOR_ACTION_STEALTH)
            rActions.ChangeState(OV_ACTOR_ACTION_STEALTH_TO_MOVE, 1);
    }

    // 8: the move request.
    const OvVector3 input(rInput.move[0], rInput.move[1], rInput.move[2]);
    OvVector3 m(input.x, 0.0f, input.z);
    const float fSquared = m.LengthSquared();
    if (fSquared >= kSquaredEpsilon && std::sqrt(fSquared) > kLengthEpsilon)
        m = m * (1.0f / std::sqrt(fSquared));
    const int32_t iTop = rActions.GetTopId();
    const float fDelta = pActor->GetDeltaTime();
    if (iTop != OV_ACTOR_ACTION_RESTING && iTop != OV_ACTOR_ACTION_DEATH && m.LengthSquared() > kMoveThreshold)
    {
        // The keys walk by the camera's axes; what the camera swung round
        // cover since the walk's axes were set is turned back out.
        if (const float fTurn = rGame.GetWalkAxesTurn(pActor); fTurn != 0.0f)
        {
            const float fCos = std::cos(fTurn), fSin = std::sin(fTurn);
            m = OvVector3(m.x * fCos + m.z * fSin, 0.0f, m.z * fCos - m.x * fSin);
        }
        pActor->m_fNoMoveInputTime = 0.0f;
        pActor->m_fMoveInputTime += fDelta;
        pActor->TargetSpeedMps =
            GetFrameTime() > kLengthEpsilon ? input.Length() * pActor->MaxSpeedMps * FacingShare(pActor, m) : 0.0f;
        m.w = 0.0f;
        pActor->m_vDesiredFacing = pActor->m_vMoveDirection = m;
    }
    else
    {
        pActor->m_fMoveInputTime = 0.0f;
        pActor->m_fNoMoveInputTime += fDelta;
        pActor->TargetSpeedMps = 0.0f;
        pActor->m_vDesiredFacing = pActor->m_vMoveDirection = OvVector3();
    }
}
