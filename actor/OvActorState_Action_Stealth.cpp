/*
 * Takes an actor into and out of crouched locomotion with two mirrored transition states around
 * STEALTH. Each transition state skips its animation if the actor is asked to walk, and otherwise
 * plays it, requests the following movement loop and lets Update hand over once the transition is
 * done. STEALTH adopts a creep animation the controller already has, or starts one, and holds the
 * actor's acceleration overrides from Enter to Exit. A stop that arrives while the creep animation
 * is not running is drawn out over later Updates.
 */
#include "actor/OvActorState_Action_Stealth.h"

#include "actor/ActorStateMachine.h"
#include "actor/OvActorState_Action_Generic.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvAnimController.h"
#include "core/OvManagerBase.h"

// The constants below pick their names from this table by index, so reordering it changes which
// animation plays.
const char* const g_apcActorStealthAnimNames[9] = {"_Move",          "_CrouchIdle",   "_CreepMove",
                                                   "_CrouchToCreep", "_CrouchToIdle", "_CreepToCrouch",
                                                   "_CreepToIdle",   "_IdleToCrouch", "_IdleToCreep"};

namespace
{
constexpr float kWalkingSpeed = 0.1f;      // m/s: from here the transition is skipped
constexpr float kFastSpeed = 2.0f;         // m/s: from here the creep variant plays
constexpr float kLeaveTimeout = 2.0f;      // s

const char* const kMove = g_apcActorStealthAnimNames[0];
const char* const kCreepMove = g_apcActorStealthAnimNames[2];
const char* const kCrouchToIdle = g_apcActorStealthAnimNames[4];
const char* const kCreepToIdle = g_apcActorStealthAnimNames[6];
const char* const kIdleToCrouch = g_apcActorStealthAnimNames[7];
const char* const kIdleToCreep = g_apcActorStealthAnimNames[8];

// Without a controller the result is null, so the callers can pass on what GetAnimController
// returned unchecked.
OvAnimControllerState* Play(OvSgAnimControllerNode* pController, const char* pcName, uint32_t uiMode)
{
    return pController ? pController->PlayState(pcName, uiMode, 1.0f, 1.0f, 1.0f) : nullptr;
}

// Matches the loop but not the transitions: "_IdleToCreep" and "_CrouchToCreep" do not contain
// "_CreepMove".
bool IsCreep(const OvAnimControllerState* pState)
{
    return pState && pState->m_pDef && OvManagerBase::ContainsNoCase(pState->m_pDef->GetNameOrDefault(), kCreepMove);
}
}  // namespace

// --- MoveToStealth ----------------------------------------------------------------------------

void OvActorState_Action_MoveToStealth::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    m_pAnim = nullptr;
    OvSgActorNode* pActor = GetActor();
    if (!pActor)
        return;
    OvSgAnimControllerNode* pController = pActor->GetAnimController();
    if (pActor->TargetSpeedMps >= kWalkingSpeed)
    {
        // The loop is requested before the change of state, so that STEALTH::Enter can find it in
        // the controller instead of playing it again.
        Play(pController, kCreepMove, 0);
        m_pOwner->ChangeState(OV_ACTOR_ACTION_STEALTH, 1);
        return;
    }
    // The target speed is below 0.1 here, so the creep variant is for an actor that is still
    // slowing down: at 2.5 m/s it plays "_IdleToCreep", at 0.5 m/s "_IdleToCrouch".
    m_pAnim = Play(pController, pActor->CurrentSpeedMps >= kFastSpeed ? kIdleToCreep : kIdleToCrouch, 0);
    // The handle of the loop is dropped on purpose of the wait: Update watches the transition
    // alone.
    Play(pController, kCreepMove, 2);
}

void OvActorState_Action_MoveToStealth::Update()
{
    if (!m_pAnim)
        return;
    // These four statuses mean that the transition is still to come or under way. Any other, such
    // as OV_ACSTATE_STOP or OV_ACSTATE_ENDED, hands over.
    const uint32_t uiStatus = m_pAnim->m_uiStatus;
    if (uiStatus != OV_ACSTATE_IDLE && uiStatus != OV_ACSTATE_READY_TO_START && uiStatus != OV_ACSTATE_BLENDING_IN &&
        uiStatus != OV_ACSTATE_RUNNING)
        m_pOwner->ChangeState(OV_ACTOR_ACTION_STEALTH, 1);
}

// --- StealthToMove ----------------------------------------------------------------------------

void OvActorState_Action_StealthToMove::HandOver()
{
    // Finishing uncovers a MOVING that is already underneath; changing to MOVING in that case
    // would put a second one above it.
    const OvActorStateBase* pBelow = GetBelow();
    if (pBelow && pBelow->m_iId == OV_ACTOR_ACTION_MOVING)
        Finish();
    else
        m_pOwner->ChangeState(OV_ACTOR_ACTION_MOVING, 1);
}

void OvActorState_Action_StealthToMove::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    m_pAnim = nullptr;
    OvSgActorNode* pActor = GetActor();
    if (!pActor)
        return;
    OvSgAnimControllerNode* pController = pActor->GetAnimController();
    if (pActor->TargetSpeedMps >= kWalkingSpeed)
    {
        // Requested before HandOver, so that a MOVING that is entered afresh can find "_Move" and
        // does not start it again.
        Play(pController, kMove, 0);
        HandOver();
        return;
    }
    m_pAnim = Play(pController, pActor->CurrentSpeedMps >= kFastSpeed ? kCreepToIdle : kCrouchToIdle, 0);
    Play(pController, kMove, 2);
}

void OvActorState_Action_StealthToMove::Update()
{
    if (m_pAnim && OvActorAnimIsOver(m_pAnim))
        HandOver();
}

// --- STEALTH ----------------------------------------------------------------------------------

void OvActorState_Action_STEALTH::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    m_pStartedAnim = m_pCreepAnim = nullptr;
    m_bLeaving = 0;
    m_fLeaveTimer = 0.0f;
    OvSgActorNode* pActor = GetActor();
    if (!pActor)
        return;
    OvSgAnimControllerNode* pController = pActor->GetAnimController();
    OvAnimControllerState* pCreep = nullptr;
    // The current animation is preferred over the next one, and a new one is played if neither is
    // the creep loop.
    if (pController && IsCreep(pController->GetFirstActiveState()))
        pCreep = pController->GetFirstActiveState();
    else if (pController && IsCreep(pController->GetNextState()))
        pCreep = pController->GetNextState();
    else
        pCreep = Play(pController, kCreepMove, 0);
    m_pStartedAnim = m_pCreepAnim = pCreep;
    if (!pCreep)
    {
        // Leaves before the overrides are set, as there is nothing to creep with.
        Finish();
        return;
    }
    pActor->m_fAccelerationOverride = 15.0f;
    pActor->m_fDecelerationOverride = 25.0f;
}

void OvActorState_Action_STEALTH::Stop()
{
    m_bLeaving = 0;
    // A creep animation that is RUNNING lets the state finish at once. In any other status the
    // state turns busy, and Update finishes it later.
    if (GetActor() && m_pCreepAnim && m_pCreepAnim->m_uiStatus != OV_ACSTATE_RUNNING)
    {
        m_fLeaveTimer = 0.0f;
        m_bLeaving = 1;
        m_iMode = OV_ACTOR_STATE_BUSY;
        return;
    }
    m_iMode = OV_ACTOR_STATE_FINISHED;
}

void OvActorState_Action_STEALTH::Update()
{
    if (!m_bLeaving)
        return;
    m_fLeaveTimer += GetFrameTime();
    // The time limit ends the wait even if the controller does not settle. Below it, both the
    // current and the next animation must be settled, or the controller gone.
    bool bEnd = m_fLeaveTimer > kLeaveTimeout;
    if (m_pCreepAnim && !bEnd)
    {
        OvSgActorNode* pActor = GetActor();
        OvSgAnimControllerNode* pController = pActor ? pActor->GetAnimController() : nullptr;
        bEnd = !pController || (OvActorAnimSettled(pController->GetFirstActiveState()) &&
                                OvActorAnimSettled(pController->GetNextState()));
    }
    if (bEnd)
    {
        m_bLeaving = 0;
        m_iMode = OV_ACTOR_STATE_FINISHED;
    }
}

void OvActorState_Action_STEALTH::Exit(OvActorStateBase* pNext)
{
    // The -1 takes back the 15 and 25 set by Enter. It is also written when Enter finished early,
    // which changes nothing for an actor without overrides.
    if (OvSgActorNode* pActor = GetActor())
        pActor->m_fAccelerationOverride = pActor->m_fDecelerationOverride = -1.0f;
    m_iMode = OV_ACTOR_STATE_FINISHED;
    m_bLeaving = 0;
}
