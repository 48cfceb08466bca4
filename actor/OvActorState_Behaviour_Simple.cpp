/*
 * Drives an actor through the behaviours that follow no path, and answers where its target is. The
 * behaviours hold little state of their own: they act on the shared actor, switching its action
 * machine, stopping its motion and keeping its desired facing and move direction in line with the
 * model's forward axis, row 2 of the world matrix. Turning to a target saves animation settings on
 * entry, blends the facing on each update, hands over to waiting, and restores the settings on
 * exit. The target queries share one lookup, so they agree on which node is meant.
 */
#include "actor/OvActorState_Behaviour_Simple.h"

#include <cmath>

#include "actor/ActorStateMachine.h"
#include "actor/OvActorGameServices.h"
#include "actor/OvActorState_Action_Generic.h"
#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvAnimController.h"
#include "core/OvMatrix44.h"
#include "core/OvSgTransformNode.h"
#include "render/OvSgEntityNode.h"

namespace
{
// The square of kLengthEpsilon, so the squared-length test and the length test cut off at the same
// vector length.
constexpr float kSquaredEpsilon = 1.4210855e-14f;
constexpr float kLengthEpsilon = 1.1920929e-7f;

// A vector too short to scale comes back at its tiny length instead of being divided by nearly
// zero, so callers can't count on unit length. The w component is cleared in either case.
OvVector3 Normalised(OvVector3 v)
{
    const float fLength = v.Length();
    if (fLength > kLengthEpsilon)
        v = v * (1.0f / fLength);
    v.w = 0.0f;
    return v;
}

// Differs from Normalised only for a vector under the threshold, which is returned wholly
// untouched, its w included.
OvVector3 GuardedNormalised(OvVector3 v)
{
    return v.LengthSquared() >= kSquaredEpsilon ? Normalised(v) : v;
}

// One row per death cause. When bColour is false, afGlow is ignored and the entity keeps its glow
// and render list; the event is sent either way.
struct DeathLook
{
    uint32_t uiCause;
    bool bColour;
    float afGlow[4];
    const char* pcEvent;
};
const DeathLook kDeathLooks[] = {
    {1, true, {1.0f, 1.0f, 0.0f, 1.0f}, "DeathByBeam"},       {2, true, {0.0f, 0.0f, 1.0f, 1.0f}, "DeathByBeam"},
    {3, true, {0.0f, 0.0f, 1.0f, 1.0f}, "DeathByElectricity"}, {4, true, {0.0f, 1.0f, 0.0f, 1.0f}, "DeathBySting"},
    {5, false, {}, "DeathByExplosion"},                        {6, true, {0.55f, 0.1f, 0.75f, 0.5f}, "DeathByBeam"},
};
constexpr int32_t kDeathRenderList = 34;
constexpr float kDeathRayDelay = 1.1f;   // s
}  // namespace

// --- DEFAULT, PATROL, GUARD -------------------------------------------------------------------

void OvActorState_Behaviour_DEFAULT::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    if (OvSgActorNode* pActor = GetActor(); pActor && pActor->m_ActionMachine.GetTopId() != OV_ACTOR_ACTION_MOVING)
        pActor->m_ActionMachine.ChangeState(OV_ACTOR_ACTION_MOVING, 2);
}

void OvActorState_Behaviour_DEFAULT::Update()
{
    // Runs on the update rather than in Enter, so the switch to the MOVING action is requested
    // before the saved behaviour takes over.
    if (OvSgActorNode* pActor = GetActor())
        pActor->ReturnToSaveGameBehaviour();
}

void OvActorState_Behaviour_PATROL::Update()
{
    if (OvSgActorNode* pActor = GetActor())
        pActor->m_AIManager.SenseFoes();
}

void OvActorState_Behaviour_GUARD::Update()
{
    if (OvSgActorNode* pActor = GetActor())
        pActor->m_AIManager.SenseFoes();
}

// --- WAIT -------------------------------------------------------------------------------------

void OvActorState_Behaviour_WAIT::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    OvSgActorNode* pActor = GetActor();
    // A stealthy actor keeps its current action here; Update moves it on to the stealth action
    // once its animation allows.
    if (!pActor || pActor->m_AIManager.Stealth)
        return;
    const int32_t iTop = pActor->m_ActionMachine.GetTopId();
    if (iTop != OV_ACTOR_ACTION_MOVING && iTop != OV_ACTOR_ACTION_DROP_1M)
        pActor->m_ActionMachine.ChangeState(OV_ACTOR_ACTION_MOVING, 0);
}

void OvActorState_Behaviour_WAIT::Update()
{
    OvSgActorNode* pActor = GetActor();
    if (!pActor)
        return;
    pActor->StopMotion();
    if (OvSgTransformNode* pModel = pActor->GetTransformNode())
        pModel->GetLocalMatrixForWrite();
    pActor->m_vDesiredFacing = pActor->m_vMoveDirection = Normalised(pActor->GetModelWorldMatrix().GetRow(2));
    OvActorGameServices& rGame = OvGetActorGameServices();
    const bool bHighlighting = rGame.IsInteractablesHighlighting();
    // Highlighting keeps the focus object fresh but blocks the interact message, so a message goes
    // out only in 2D mode with highlighting off.
    if (rGame.IsInteractables2dMode() || bHighlighting)
    {
        pActor->UpdateFocusObject();
        OvNodeBase* pFocus = pActor->m_pFocusObject;
        if (pFocus && rGame.HasInteractMessage(pFocus) && OvActorButton(pActor->m_ControlInput, 0) != 0.0f &&
            !bHighlighting)
            rGame.SendInteractMessage(pFocus);
    }
    // Holds the stealth change back until both the current and the next animation state have
    // settled, so a blend isn't cut short. An actor without a controller has nothing to wait for
    // and changes at once. The test for MOVING stops the request from repeating once the new
    // action is on top.
    if (pActor->m_AIManager.Stealth && pActor->m_ActionMachine.GetTopId() == OV_ACTOR_ACTION_MOVING)
    {
        const OvSgAnimControllerNode* pController = pActor->GetAnimController();
        if (!pController || (OvActorAnimSettled(pController->GetFirstActiveState()) &&
                             OvActorAnimSettled(pController->GetNextState())))
            pActor->m_ActionMachine.ChangeState(OV_ACTOR_ACTION_MOVE_TO_STEALTH, 2);
    }
}

// --- FACE -------------------------------------------------------------------------------------

void OvActorState_Behaviour_FACE::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    OvSgActorNode* pActor = GetActor();
    if (!pActor)
        return;
    const OvMatrix44 world = pActor->GetModelWorldMatrix();
    m_vStartFacing = GuardedNormalised(world.GetRow(2));
    OvVector3 target;
    GetActorTargetPosition(this, target, nullptr);
    OvVector3 direction = target - world.GetRow(3);
    // Dropping the height difference keeps the turn level, so a target on a ledge doesn't tilt the
    // model.
    direction.y = 0.0f;
    m_vDirection = GuardedNormalised(direction);
    m_fTimer = 0.0f;
    pActor->StopMotion();
    m_uiSavedAnimMotion = pActor->AnimMotion;
    const OvDefActorNode* pDef = pActor->GetActorDefinition();
    // Saves 1 only if the definition enables these animations and the actor currently allows them;
    // Exit writes this combined value back, not the raw flag.
    m_uiSavedTurnOnSpot = pDef && pDef->TurnOnSpotAnimsEnabled && pActor->m_bTurnOnSpotAllowed ? 1u : 0u;
    // A dot product of 0.95 is about 18 degrees: smaller turns leave the animation motion as it
    // is.
    if (!pActor->m_pWaitStream && m_vDirection.Dot(m_vStartFacing) < 0.95f)
    {
        pActor->AnimDepth = 0.05f;
        pActor->SetAnimMotion(0);
    }
    pActor->m_bTurnOnSpotAllowed = 0;
}

void OvActorState_Behaviour_FACE::Update()
{
    OvSgActorNode* pActor = GetActor();
    if (!pActor)
        return;
    m_fTimer += pActor->GetDeltaTime();
    const float fDuration = pActor->GetFaceDuration();
    // A duration of zero or less counts as complete, so the turn ends on the first update without
    // a division by zero.
    const float u = fDuration > 0.0f ? m_fTimer / fDuration : 1.0f;
    float r = 1.0f;
    if (u >= 1.0f)
    {
        pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_WAIT, 1);
        // Saving WAIT as well means a later return to the saved behaviour doesn't start the turn
        // again.
        pActor->SetSaveGameBehaviour(OV_ACTOR_BEHAVIOUR_WAIT);
    }
    else
    {
        // Eases in and out with half a sine wave: u = 0 gives 0, u = 0.25 about 0.15, u = 0.5
        // gives 0.5, and the slope is flat at both ends.
        r = (sinf(u * 3.1415927f - 1.5707964f) + 1.0f) * 0.5f;
    }
    // Still reached on the finishing update with r = 1, so the actor ends exactly on m_vDirection.
    // The blend is linear and shortens midway: halfway through a 90 degree turn its length is
    // about 0.71, which is why the rows below are normalised.
    const OvVector3 d = m_vStartFacing + (m_vDirection - m_vStartFacing) * r;
    if (OvSgTransformNode* pModel = pActor->GetTransformNode())
    {
        const OvVector3 up(0.0f, 1.0f, 0.0f);
        const OvVector3 side = up.Cross(d);
        OvMatrix44& rLocal = *pModel->GetLocalMatrixForWrite();
        // Side, up and forward, in row order. For d = (0, 0, 1) the side is (1, 0, 0) and the up
        // row (0, 1, 0). Row 3, the translation, isn't written, so the actor turns on the spot.
        const OvVector3 rows[3] = {Normalised(side), Normalised(d.Cross(side)), Normalised(d)};
        for (int i = 0; i < 3; ++i)
        {
            rLocal.SetRow(i, rows[i]);
            rLocal.m[i][3] = 0.0f;
        }
    }
    pActor->m_vDesiredFacing = pActor->m_vMoveDirection = Normalised(d);
}

void OvActorState_Behaviour_FACE::Exit(OvActorStateBase* pNext)
{
    m_iMode = OV_ACTOR_STATE_FINISHED;
    if (OvSgActorNode* pActor = GetActor())
    {
        // AnimDepth goes back to zero rather than to a saved value, unlike the two settings after
        // it.
        pActor->AnimDepth = 0.0f;
        pActor->SetAnimMotion(m_uiSavedAnimMotion);
        pActor->m_bTurnOnSpotAllowed = m_uiSavedTurnOnSpot;
    }
}

// --- DEAD -------------------------------------------------------------------------------------

void OvActorState_Behaviour_DEAD::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    m_fTimer = 0.0f;
    m_iFrames = 0;
    OvSgActorNode* pActor = GetActor();
    if (!pActor)
        return;
    // The look and the script event both depend on the model being an entity node; otherwise the
    // death goes on without them, as it does for a cause missing from the table.
    if (auto* pEntity = dynamic_cast<OvSgEntityNode*>(pActor->m_pTransformNode))
    {
        for (const DeathLook& rLook : kDeathLooks)
        {
            if (rLook.uiCause != pActor->m_uiDeathCause)
                continue;
            if (rLook.bColour)
            {
                pEntity->m_State.m_Colours.GlowColourMul =
                    OvVector4(rLook.afGlow[0], rLook.afGlow[1], rLook.afGlow[2], rLook.afGlow[3]);
                pEntity->RenderListOverride = kDeathRenderList;
            }
            pActor->SendActorScriptEvent(rLook.pcEvent, 1);
        }
    }
    pActor->StopMotion();
    OvVector3 forward = pActor->GetModelWorldMatrix().GetRow(2);
    forward.w = 0.0f;
    pActor->m_vDesiredFacing = pActor->m_vMoveDirection = forward;
    // Clears only the preferred target; OvActorTarget then falls back to TargetNode if that is
    // set.
    OvActorAIManager::SetNode(pActor->m_AIManager.SaveTargetNode, nullptr);
    pActor->m_ActionMachine.ChangeState(OV_ACTOR_ACTION_DEATH, 0);
    pActor->m_Physics.SetPhysicsCollision(1);
    pActor->m_Physics.PhysicsResponse = 1;
    pActor->StickToFloor = 1;
    pActor->Gravity = 1;
    pActor->ClearCallback();
    pActor->StopAnim(0.1f);
    pActor->StopAnimFacial(0.1f);
    pActor->StopAnimBase(0.1f);
}

void OvActorState_Behaviour_DEAD::Update()
{
    OvSgActorNode* pActor = GetActor();
    if (!pActor)
        return;
    m_fTimer += GetFrameTime();
    OvActorGameServices& rGame = OvGetActorGameServices();
    // After the delay, a ray starts 0.1 above the model's origin and reaches 2 units forward. A
    // hit signals the death whatever the action machine is doing, and returns before the frame
    // count.
    if (m_fTimer > kDeathRayDelay)
    {
        const OvMatrix44 world = pActor->GetModelWorldMatrix();
        const OvVector3 start = world.GetRow(3) + OvVector3(0.0f, 0.1f, 0.0f);
        const OvVector3 delta = Normalised(world.GetRow(2)) * 2.0f;
        if (m_Ray.Cast(&start, &delta, 3u, nullptr, 0, 0xFFFFFFFFu))
        {
            rGame.OnPlayerDeath();
            return;
        }
    }
    const OvActorStateBase* pTop = pActor->m_ActionMachine.GetTop();
    // Signals on every update for as long as the death action is on top and busy, not just once;
    // m_iFrames counts these updates.
    if (pTop && pTop->m_iId == OV_ACTOR_ACTION_DEATH && pTop->IsBusy())
    {
        ++m_iFrames;
        rGame.OnPlayerDeath();
    }
}

// --- Target queries ---------------------------------------------------------------------------

OvNodeBase* OvActorTarget(const OvActorStateBase* pState)
{
    const OvSgActorNode* pActor = pState ? pState->GetActor() : nullptr;
    if (!pActor)
        return nullptr;
    return pActor->m_AIManager.SaveTargetNode ? pActor->m_AIManager.SaveTargetNode : pActor->m_AIManager.TargetNode;
}

bool ActorTargetIsAhead(const OvActorStateBase* pState)
{
    // Only the node itself is tried, with no step from an actor to its transform node as in
    // GetActorTargetPosition.
    auto* pTarget = dynamic_cast<OvSgTransformNode*>(OvActorTarget(pState));
    if (!pTarget)
        return false;
    // GetActor needs no check here, because OvActorTarget returns a target only when the actor
    // exists.
    const OvMatrix44 world = pState->GetActor()->GetModelWorldMatrix();
    const OvVector3 direction = Normalised(pTarget->WorldMatrix().GetRow(3) - world.GetRow(3));
    // Ahead means less than 90 degrees off the forward axis, height included. A target 3 forward
    // and 4 sideways gives 0.6 and passes; one exactly sideways, or at the actor's own position,
    // gives 0 and doesn't.
    return direction.Dot(Normalised(world.GetRow(2))) > 0.0f;
}

bool GetActorTargetPosition(const OvActorStateBase* pState, OvVector3& rPosition, int32_t* piSubState)
{
    OvNodeBase* pTarget = OvActorTarget(pState);
    OvSgTransformNode* pTransform = dynamic_cast<OvSgTransformNode*>(pTarget);
    if (!pTransform)
    {
        if (auto* pActor = dynamic_cast<OvSgActorNode*>(pTarget))
            pTransform = pActor->GetTransformNode();
    }
    // On failure rPosition keeps whatever the caller put there, so it has meaning only when the
    // result is true.
    if (!pTransform)
    {
        if (piSubState)
            *piSubState = 0;
        return false;
    }
    rPosition = pTransform->WorldMatrix().GetRow(3);
    rPosition.w = 0.0f;
    return true;
}

OvSgActorNode* FindActorUnderTarget(const OvActorStateBase* pState)
{
    auto* pTarget = dynamic_cast<OvSgNode*>(OvActorTarget(pState));
    // Looks at direct children only: neither the target itself nor deeper descendants are
    // considered.
    for (OvSgNode* pChild = pTarget ? pTarget->GetFirstChild() : nullptr; pChild; pChild = pChild->GetNextSibling())
    {
        if (auto* pActor = dynamic_cast<OvSgActorNode*>(pChild))
            return pActor;
    }
    return nullptr;
}
