/*
 * Runs action states that follow one animation-controller state from start to end. Enter asks the
 * controller to play and keeps the handle, Update reads that handle each time, and Finish hands
 * control back to the machine. The death action differs: once its animation has settled it turns
 * busy and does not finish itself.
 */
#include "actor/OvActorState_Action_Generic.h"

#include "actor/OvSgActorNode.h"
#include "anim/OvAnimController.h"
#include "core/OvRandom.h"

OvRandom& GetAiRandomGenerator()
{
    return OvRandom::Engine();
}

bool OvActorAnimIsOver(const OvAnimControllerState* pHandle)
{
    return !pHandle || (!pHandle->m_bActive && !pHandle->m_bRequested);
}

bool OvActorAnimIsEnding(const OvAnimControllerState* pState)
{
    if (!pState || !pState->m_bActive)
        return false;
    const uint32_t uiStatus = pState->m_uiStatus;
    // The handle must still be active here, so an ending animation and one that is over are
    // separate cases for Update.
    return uiStatus == OV_ACSTATE_BLENDING_OUT || (uiStatus >= OV_ACSTATE_ANIMS_ENDED && uiStatus <= OV_ACSTATE_ENDED);
}

bool OvActorAnimSettled(const OvAnimControllerState* pState)
{
    return !pState || pState->m_uiStatus == OV_ACSTATE_IDLE || pState->m_uiStatus == OV_ACSTATE_RUNNING ||
           pState->m_uiStatus == OV_ACSTATE_ENDED;
}

void OvActorState_Action_OneShot::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    OvSgActorNode* pActor = GetActor();
    OvSgAnimControllerNode* pController = pActor ? pActor->GetAnimController() : nullptr;
    m_pAnim = pController ? pController->PlayState(m_pcAnimName, 3, 1.0f, 1.0f, 1.0f) : nullptr;
    if (!m_pAnim)
    {
        // Finish may put this state back in its pool, so nothing of it is touched afterwards.
        Finish();
        return;
    }
    OnStarted();
}

void OvActorState_Action_OneShot::Update()
{
    const bool bOver = OvActorAnimIsOver(m_pAnim);
    // A queued animation that has not started leaves the speed alone. The over test comes first
    // and covers a null handle, which keeps the dereference valid.
    if (m_bHoldStill && (bOver || m_pAnim->m_bActive))
    {
        if (OvSgActorNode* pActor = GetActor())
            pActor->TargetSpeedMps = 0.0f;
    }
    if (bOver)
        Finish();
}

void OvActorState_Action_GenericOnSpot::Update()
{
    OvSgActorNode* pActor = GetActor();
    if (OvActorAnimIsEnding(m_pAnim))
    {
        if (pActor)
            pActor->TargetSpeedMps = 0.0f;
        return;
    }
    if (OvActorAnimIsOver(m_pAnim))
        Finish();
}

void OvActorState_Action_GenericOnSpot::OnStarted()
{
    OvSgActorNode* pActor = GetActor();
    // Asking for the end right after the start makes the animation play once instead of holding.
    if (pActor && pActor->GetAnimController())
        pActor->GetAnimController()->EndState(m_pAnim);
}

void OvActorState_Action_WOBBLE_FRONT::Enter(OvActorStateBase* pPrevious)
{
    if (OvSgActorNode* pActor = GetActor())
    {
        // Saved before the base Enter, which can finish the state at once; Exit then already has
        // the right value to restore.
        m_uiSavedAnimMotion = pActor->AnimMotion;
        pActor->AnimMotion = 0;
        pActor->AnimDepth = 0.0f;
    }
    OvActorState_Action_GenericOnSpot::Enter(pPrevious);
}

void OvActorState_Action_WOBBLE_FRONT::Exit(OvActorStateBase* pNext)
{
    if (OvSgActorNode* pActor = GetActor())
        pActor->AnimMotion = m_uiSavedAnimMotion;
    m_iMode = OV_ACTOR_STATE_FINISHED;
}

void OvActorState_Action_DEATH::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    m_pAnim = nullptr;
    OvSgActorNode* pActor = GetActor();
    if (OvSgAnimControllerNode* pController = pActor ? pActor->GetAnimController() : nullptr)
        m_pAnim = pController->PlayState("_death", 0, 1.0f, 1.0f, 1.0f);
    if (!m_pAnim)
        Finish();
}

void OvActorState_Action_DEATH::Update()
{
    // While the play request is still queued the status is not yet this animation's own, so an
    // idle reading must not count as settled.
    if (!m_pAnim || m_pAnim->m_bRequested)
        return;
    const uint32_t uiStatus = m_pAnim->m_uiStatus;
    if (uiStatus == OV_ACSTATE_IDLE || uiStatus == OV_ACSTATE_WAITING_FOR_END || uiStatus == OV_ACSTATE_ENDED)
        m_iMode = OV_ACTOR_STATE_BUSY;
}
