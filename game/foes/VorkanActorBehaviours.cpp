/*
 * Runs four behaviours of one foe by moving its body through the actor and turning two separate
 * yaws, dome and torso, through its FoeWeapon. Sweeps, look-arounds and tracking start a timed
 * turn, return, and poll IsMoving on later updates before starting the next, so their progress
 * lives in small step counters and flags. Turns towards an enemy measure the yaw to the weapon's
 * target marker when they start, so the marker has to be placed first. GUARD hands over to ATTACK
 * on a full danger sensor, and ATTACK returns to guard or patrol after a calm spell. PATROL and
 * PURSUE fill in steps of shared base states, while ATTACK bypasses the yaws and writes the gun
 * joint's matrix itself.
 */
#include "game/foes/VorkanActorBehaviours.h"

#include "actor/ActorPath.h"
#include "actor/OvActorIds.h"
#include "actor/OvActorScriptHooks.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvSgTransformNode.h"
#include "game/OvAdventureGameManager.h"
#include "game/foes/FoeKindSupport.h"
#include "game/foes/FoeNodeSearch.h"
#include "game/foes/FoeWeapon.h"
#include "game/foes/VorkanActor.h"
#include "logic/OvSplineNode.h"

namespace
{
constexpr float kGuardRouteSpeed = 1.5f;   // m/s
constexpr float kGlideSpeed = 2.0f;        // m/s on patrol and in pursuit
constexpr float kAttackFireDelay = 0.25f;  // s
constexpr float kAttackRefireDelay = 1.0f; // s between shots at a target that stays in the danger range
constexpr float kAttackCalmSeconds = 2.0f; // s out of sight before the attack ends
constexpr float kLookSideAngle = 90.0f;    // degrees either side when the pursuit has no path
// Also the time of each sideways look in the pursuit, not just of the return to centre.
constexpr float kCentreSeconds = 1.0f;
// Applied to either side: a marker at 30 degrees gives a torso target between 25 and 35.
constexpr float kReaimSpread = 5.0f;       // degrees
constexpr uint32_t kGreen = 0, kAmber = 1, kRed = 2;
constexpr uint32_t kDomeBit = 1u, kTorsoBit = 2u;

float Random(float fLow, float fHigh)
{
    return OvGetActorScriptHooks().RandomFloatRange(fLow, fHigh);
}

// Null when the state's actor is of another type. GUARD's Update checks this once for its helpers,
// which then use the result unchecked; AimGun checks for itself.
Starwake_SgVorkanActorNode* Vorkan(const OvActorStateBase& rState)
{
    return dynamic_cast<Starwake_SgVorkanActorNode*>(rState.GetActor());
}

void SetAlert(const OvActorStateBase& rState, uint32_t uiLevel)
{
    rState.GetActor()->m_AIManager.SetAlertLevel(uiLevel);
}

float YawToMarker(const OvActorStateBase& rState, FoeWeapon& rWeapon)
{
    return rState.GetActor()->GetYawToNode(rWeapon.GetTargetMarker());
}

// Torso to the yaw over the time, the dome in half of it.
void TurnBoth(FoeWeapon& rWeapon, float fYaw, float fTime)
{
    rWeapon.TurnAimYaw(fYaw, fTime);
    rWeapon.TurnFocusYaw(fYaw, 0.5f * fTime);
}

// Without a game manager the answer is no, so a guard keeps sweeping.
bool IsAnyFoeAtFullAlert()
{
    const OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    return pGame && pGame->IsAnyFoeAtFullAlert();
}

bool IsAnyFoeSensing()
{
    const OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    return pGame && pGame->IsAnyFoeSensing();
}

// Without a detected actor of its own, the marker goes where some foe has a target.
void MarkSomeTarget(OvSgActorNode* pActor, FoeWeapon& rWeapon)
{
    // An actor that detects somebody itself leaves the marker alone here, so a target found by
    // another foe can't pull its aim away.
    if (pActor->GetWarningDetectedActor())
        return;
    const OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    if (OvSgActorNode* pTarget = pGame ? pGame->FindAnyActorTarget() : nullptr)
        rWeapon.PlaceTargetMarkerAt(pTarget);
}

OvVector3 Normalised(OvVector3 v)
{
    return v.Normalise();
}
}  // namespace

// --- GUARD ---------------------------------------------------------------------------------

VorkanActorBehaviour_GUARD::VorkanActorBehaviour_GUARD()
{
    m_iId = OV_ACTOR_BEHAVIOUR_GUARD;
}

void VorkanActorBehaviour_GUARD::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    m_uiSubState = 0;
    OvSgActorNode* pActor = GetActor();
    m_vSavedFacing = pActor->m_vDesiredFacing;
    // The vector is later written back as both facing and move direction, so w is cleared once
    // here.
    m_vSavedFacing.w = 0.0f;
    if (FoeWeapon* pWeapon = GetWeapon())
        pWeapon->FindPatrolRoute();
}

void VorkanActorBehaviour_GUARD::Update()
{
    // SweepDome, RandomFire and the route code use the weapon and the Vorkan node without checks
    // of their own, so both must exist before any of them runs.
    if (!GetWeapon() || !Vorkan(*this))
        return;
    // The route is walked in both substates: an alerted guard keeps moving while its dome and
    // torso turn to the marker.
    UpdateRoute();
    if (m_uiSubState == 0)
        UpdateSweep();
    else if (m_uiSubState == 1)
        UpdateAlert();
}

// Follows whatever path the weapon holds. When a path that isn't the route itself ends, the route
// is loaded in its place; when the route ends, UsesSpline is true and the actor stops. With no
// route it stops at the end of the first path.
void VorkanActorBehaviour_GUARD::UpdateRoute()
{
    FoeWeapon* pWeapon = GetWeapon();
    ActorPath& rPath = pWeapon->GetPath();
    if (!rPath.IsValid())
        return;
    OvSgActorNode* pActor = GetActor();
    const OvVector3 offset = SteerAlong(rPath);
    if (!rPath.IsAtEnd())
    {
        pActor->RequestFacing(kGuardRouteSpeed, offset);
        return;
    }
    OvSgSplineNode* pRoute = pWeapon->GetRoute();
    // Walked once: it stops at the route's end.
    if (!pRoute || rPath.UsesSpline(pRoute))
        pActor->TargetSpeedMps = 0.0f;
    else
        rPath.SetFromSpline(pRoute, 0.0f);
}

// Swings between -h and +h, half of Guard_Angle each way, and turns round once less than a third
// of h is left. With Guard_Angle 90, h is 45 and m is 15: from 0 heading positive the target is
// 45, then -45, then 45 again. With Guard_Pause each leg has a random length of at least m, so
// from 0 it ends between 15 and 45, and from 35, with only 10 left, it turns back by 15 to 80.
float VorkanActorBehaviour_GUARD::NextLegTarget(float fCurrent, uint32_t uiBit)
{
    const FoeWeapon* pWeapon = GetWeapon();
    const float h = 0.5f * pWeapon->Guard_Angle;
    const float m = h / 3.0f;
    auto amount = [&](float r) { return pWeapon->Guard_Pause ? Random(m, r) : r; };
    if (!(m_uiDirection & uiBit))
    {
        // A yaw left outside the range by an alert makes r negative, which counts as the end of
        // the leg. At 120 with h 45 the direction flips and the full leg leads to 120 - 165 = -45.
        const float r = h - fCurrent;
        if (!(r < m))
            return fCurrent + amount(r);
        m_uiDirection |= uiBit;
    }
    const float r = fCurrent + h;
    if (r < m)
    {
        m_uiDirection &= ~uiBit;
        return fCurrent + amount(h - fCurrent);
    }
    return fCurrent - amount(r);
}

void VorkanActorBehaviour_GUARD::SweepDome()
{
    FoeWeapon* pWeapon = GetWeapon();
    if (pWeapon->GetFocusYaw().IsMoving())
        return;
    // The target comes from the yaw actually reached, so a sweep picks up from wherever an alert
    // or another behaviour left the dome.
    const float fTarget = NextLegTarget(pWeapon->GetFocusYaw().GetCurrent(), kDomeBit);
    pWeapon->TurnFocusYaw(fTarget, pWeapon->Guard_Time);
    // Firing at random, the torso takes legs of its own.
    if (!Vorkan(*this)->Random_Fire)
        pWeapon->TurnAimYaw(0.5f * fTarget, pWeapon->Guard_Time);
}

void VorkanActorBehaviour_GUARD::RandomFire()
{
    FoeWeapon* pWeapon = GetWeapon();
    if (pWeapon->GetAimYaw().IsMoving())
        return;
    const float fCurrent = pWeapon->GetAimYaw().GetCurrent();
    // Torso legs last between half and one and a half times Guard_Time, which keeps them out of
    // step with the dome's.
    const float fDuration = Random(0.5f * pWeapon->Guard_Time, 1.5f * pWeapon->Guard_Time);
    GetActor()->SendActorScriptEvent("Blind", 0);
    pWeapon->TurnAimYaw(NextLegTarget(fCurrent, kTorsoBit), fDuration);
    // The shot is requested as the new leg starts, not when it ends, and with no target actor.
    pWeapon->FireAt(nullptr);
}

void VorkanActorBehaviour_GUARD::UpdateSweep()
{
    OvSgActorNode* pActor = GetActor();
    FoeWeapon* pWeapon = GetWeapon();
    SetAlert(*this, pActor->GetWarningDetectedActor() ? kAmber : kGreen);
    SweepDome();
    if (Vorkan(*this)->Random_Fire)
        RandomFire();
    // One foe at full alert is enough to wake this one, even if its own sensors are empty. The
    // alerted code first runs on the next update.
    if (!IsAnyFoeAtFullAlert())
        return;
    MarkSomeTarget(pActor, *pWeapon);
    // The dome takes half the torso's time, so doubling the delay makes the dome's turn last
    // exactly the delay: 0.5 s gives a torso turn of 1 s and a dome turn of 0.5 s.
    m_fTurnTime = 2.0f * FoeGetGuardDelay();
    TurnBoth(*pWeapon, YawToMarker(*this, *pWeapon), m_fTurnTime);
    m_uiSubState = 1;
}

// Keeps torso and dome on the marker until no foe senses anything, or until the danger sensor
// fills. The calm test comes first, so it wins over the attack when both would apply.
void VorkanActorBehaviour_GUARD::UpdateAlert()
{
    OvSgActorNode* pActor = GetActor();
    FoeWeapon* pWeapon = GetWeapon();
    if (!pActor->GetWarningDetectedActor())
        SetAlert(*this, kAmber);
    if (!IsAnyFoeSensing())
    {
        // Only the body's facing is put back. The yaws stay where they are, and the next sweep leg
        // brings them into range.
        pActor->m_vDesiredFacing = m_vSavedFacing;
        pActor->m_vMoveDirection = m_vSavedFacing;
        m_uiSubState = 0;
        return;
    }
    if (pActor->IsDangerSensorFull())
    {
        SetAlert(*this, kRed);
        SwitchTo(OV_ACTOR_BEHAVIOUR_ATTACK);
        return;
    }
    MarkSomeTarget(pActor, *pWeapon);
    if (!pWeapon->GetAimYaw().IsMoving())
    {
        m_fTurnTime = Random(1.0f, 2.0f);
        TurnBoth(*pWeapon, YawToMarker(*this, *pWeapon), m_fTurnTime);
        // A shot needs a full warning sensor and a torso that has finished its turn, so shots come
        // at least one turn of 1 to 2 s apart.
        if (pActor->IsWarningSensorFull())
        {
            pWeapon->FireAt(nullptr);
            SetAlert(*this, kRed);
        }
    }
    // The dome finishes in half the torso's time and is then aimed afresh. In a torso turn of 1.6
    // s it gets two turns of 0.8 s and follows a moving marker more closely.
    if (!pWeapon->GetFocusYaw().IsMoving())
        pWeapon->TurnFocusYaw(YawToMarker(*this, *pWeapon), 0.5f * m_fTurnTime);
}

// --- PATROL --------------------------------------------------------------------------------

void VorkanActorBehaviour_PATROL::Enter(OvActorStateBase* pPrevious)
{
    EnterPatrol();
    // A pause cut short by another behaviour leaves its step behind; without this the next pause
    // would begin in the middle.
    m_uiPauseStep = 0;
}

void VorkanActorBehaviour_PATROL::MoveTowards(const OvVector3& offset)
{
    GetActor()->RequestFacing(kGlideSpeed, offset);
}

// Spreads one look-around over the pause, one step per stopped dome, at an even 2A/P degrees per
// second. With P = 4 s and A = 120 the dome goes to 60 in 1 s, to -60 in 2 s and back to 0 in 1 s.
void VorkanActorBehaviour_PATROL::UpdatePause()
{
    FoeWeapon* pWeapon = GetWeapon();
    GetActor()->TargetSpeedMps = 0.0f;
    const float P = pWeapon->m_fPauseTime;
    const float A = pWeapon->Patrol_Pause_Angle;
    const bool bDomeStill = !pWeapon->GetFocusYaw().IsMoving();
    switch (m_uiPauseStep)
    {
    case 0:
        // From 360 degrees up a full spin replaces the look to both sides. It takes the whole
        // pause time, so it goes straight to the last step, which just waits.
        if (A >= 360.0f)
        {
            pWeapon->SpinFocusYaw(P);
            m_uiPauseStep = 3;
        }
        else
        {
            pWeapon->TurnFocusYaw(0.5f * A, 0.25f * P);
            m_uiPauseStep = 1;
        }
        break;
    case 1:
        if (bDomeStill)
        {
            pWeapon->TurnFocusYaw(-0.5f * A, 0.5f * P);
            m_uiPauseStep = 2;
        }
        break;
    case 2:
        if (bDomeStill)
        {
            pWeapon->TurnFocusYaw(0.0f, 0.25f * P);
            m_uiPauseStep = 3;
        }
        break;
    default:
        if (bDomeStill)
        {
            // The pause ends when the dome stops, not on a clock of its own.
            EndPause();
            m_uiPauseStep = 0;
        }
        break;
    }
}

void VorkanActorBehaviour_PATROL::UpdateSuspicion(float fRemaining, uint32_t bStarting)
{
    FoeWeapon* pWeapon = GetWeapon();
    OvSgActorNode* pActor = GetActor();
    // Speed 0 turns the body towards the marker on the spot. The dome is stepped on each call
    // instead of given a timed turn, so it follows a marker that moves.
    pActor->RequestFacing(0.0f, pWeapon->GetTargetMarkerPosition() - GetOwnerPosition());
    pWeapon->StepFocusYawTowards(YawToMarker(*this, *pWeapon));
}

// --- PURSUE --------------------------------------------------------------------------------

void VorkanActorBehaviour_PURSUE::Enter(OvActorStateBase* pPrevious)
{
    EnterPursue();
    m_uiLookStep = 0;
    m_bTracking = 0;
}

void VorkanActorBehaviour_PURSUE::MoveTowards(const OvVector3& offset)
{
    OvSgActorNode* pActor = GetActor();
    pActor->RequestFacing(kGlideSpeed, offset);
    // Having a path again cancels a look-around, so the next loss of the path starts with the
    // first side.
    m_uiLookStep = 0;
    if (pActor->GetWarningDetectedActor())
    {
        TrackTarget();
        return;
    }
    // Clearing the flag makes the next detection start with the slow first turn instead of an
    // immediate shot.
    m_bTracking = 0;
    GetWeapon()->TurnFocusYaw(0.0f, kCentreSeconds);
    GetWeapon()->TurnAimYaw(0.0f, kCentreSeconds);
}

// The first call only turns, over 2 to 4 s, which gives the target time before the first shot.
// After that each finished torso turn starts another with a random error and fires.
void VorkanActorBehaviour_PURSUE::TrackTarget()
{
    FoeWeapon* pWeapon = GetWeapon();
    if (!m_bTracking)
    {
        m_bTracking = 1;
        m_fTurnTime = Random(2.0f, 4.0f);
        TurnBoth(*pWeapon, YawToMarker(*this, *pWeapon), m_fTurnTime);
        return;
    }
    if (!pWeapon->GetAimYaw().IsMoving())
    {
        const float fYaw = YawToMarker(*this, *pWeapon) + Random(-kReaimSpread, kReaimSpread);
        m_fTurnTime = Random(1.0f, 2.0f);
        TurnBoth(*pWeapon, fYaw, m_fTurnTime);
        pWeapon->FireAt(nullptr);
    }
    // This second dome turn goes to the marker without the random error, so the dome corrects
    // itself while the torso keeps its spread.
    if (!pWeapon->GetFocusYaw().IsMoving())
        pWeapon->TurnFocusYaw(YawToMarker(*this, *pWeapon), 0.5f * m_fTurnTime);
}

// Stands still and looks to one side, to the other and back to centre, about 3 s in all, then
// gives up the pursuit. A detected actor interrupts this with tracking but keeps the step, so the
// look-around resumes there if the actor is lost again without a move.
void VorkanActorBehaviour_PURSUE::UpdateNoPath()
{
    OvSgActorNode* pActor = GetActor();
    FoeWeapon* pWeapon = GetWeapon();
    pActor->TargetSpeedMps = 0.0f;
    if (pActor->GetWarningDetectedActor())
    {
        TrackTarget();
        return;
    }
    m_bTracking = 0;
    const bool bDomeStill = !pWeapon->GetFocusYaw().IsMoving();
    switch (m_uiLookStep)
    {
    case 0:
    {
        // First to the side the marker's forward axis points to.
        const OvMatrix44& rMarker = pWeapon->GetTargetMarker()->WorldMatrix();
        // The yaw is taken to a point just ahead of the marker. At a yaw of 20 the dome goes to 90
        // and the torso to 20; the next step sends the dome to -90 while the torso stays.
        m_fLookSide = pActor->GetYawTo(rMarker.GetTranslation() + rMarker.GetRow(2));
        pWeapon->TurnFocusYaw(m_fLookSide >= 0.0f ? kLookSideAngle : -kLookSideAngle, kCentreSeconds);
        pWeapon->TurnAimYaw(m_fLookSide, kCentreSeconds);
        m_uiLookStep = 1;
        break;
    }
    case 1:
        if (bDomeStill)
        {
            pWeapon->TurnFocusYaw(m_fLookSide >= 0.0f ? -kLookSideAngle : kLookSideAngle, kCentreSeconds);
            m_uiLookStep = 2;
        }
        break;
    case 2:
        if (bDomeStill)
        {
            pWeapon->TurnFocusYaw(0.0f, kCentreSeconds);
            pWeapon->TurnAimYaw(0.0f, kCentreSeconds);
            m_uiLookStep = 3;
        }
        break;
    default:
        if (bDomeStill)
        {
            m_uiLookStep = 0;
            ReturnToPatrol();
        }
        break;
    }
}

// --- ATTACK --------------------------------------------------------------------------------

VorkanActorBehaviour_ATTACK::VorkanActorBehaviour_ATTACK()
{
    m_iId = OV_ACTOR_BEHAVIOUR_ATTACK;
}

VorkanActorBehaviour_ATTACK::~VorkanActorBehaviour_ATTACK()
{
    // Releases the target when the state is destroyed without Exit having run.
    FoeHold(m_pTarget, static_cast<OvSgActorNode*>(nullptr));
}

void VorkanActorBehaviour_ATTACK::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    OvSgActorNode* pActor = GetActor();
    SetAlert(*this, kRed);
    OvSgActorNode* pTarget = pActor->GetDangerDetectedActor();
    // ATTACK can be entered with nobody in the danger sensor, in which case the player is the
    // target. Without a game manager the target stays null, and the shot is still requested,
    // unaimed.
    if (!pTarget)
    {
        const OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
        pTarget = pGame ? pGame->GetPlayerActorNode() : nullptr;
    }
    TakeTarget(pTarget);
    m_fFireDelay = kAttackFireDelay;
    m_bRefiring = 0;
    m_fUnseen = 0.0f;
}

void VorkanActorBehaviour_ATTACK::TakeTarget(OvSgActorNode* pTarget)
{
    OvSgActorNode* pActor = GetActor();
    // Counted, so a target taken out of play meanwhile is never aimed at freed.
    FoeHold(m_pTarget, pTarget);
    // Remembers whether the target had a parent when taken. Only then does losing the parent count
    // as leaving play; a target that never had one stays valid.
    m_bTargetPlaced = m_pTarget && m_pTarget->GetParent() ? 1u : 0u;
    OvSgTransformNode* pTransform = m_pTarget ? m_pTarget->GetTransformNode() : nullptr;
    OvActorAIManager::SetNode(pActor->m_AIManager.m_pFocusTarget, pTransform);
    OvActorAIManager::SetNode(pActor->m_AIManager.m_pAimTarget, pTransform);
}

void VorkanActorBehaviour_ATTACK::Exit(OvActorStateBase* pNext)
{
    m_iMode = OV_ACTOR_STATE_FINISHED;
    // Its look and stance go back to its own behaviour's.
    if (OvSgActorNode* pActor = GetActor(); pActor && m_pTarget)
    {
        // The pointers are compared before clearing, so a focus or aim set by somebody else in the
        // meantime survives. This has to come before the release below, which gives up the target.
        OvSgTransformNode* pTransform = m_pTarget->GetTransformNode();
        if (pActor->m_AIManager.m_pFocusTarget == pTransform)
            OvActorAIManager::SetNode(pActor->m_AIManager.m_pFocusTarget, nullptr);
        if (pActor->m_AIManager.m_pAimTarget == pTransform)
            OvActorAIManager::SetNode(pActor->m_AIManager.m_pAimTarget, nullptr);
    }
    FoeHold(m_pTarget, static_cast<OvSgActorNode*>(nullptr));
}

// Runs on each update with no shot pending. A living threat in the danger range arms the next
// shot, an actor in the warning sensor merely holds the attack open, and otherwise the calm time
// builds up.
void VorkanActorBehaviour_ATTACK::AfterTheShot()
{
    OvSgActorNode* pActor = GetActor();
    OvSgActorNode* pThreat = pActor->IsDangerSensorFull() ? pActor->GetDangerDetectedActor() : nullptr;
    // A dead actor can still fill the sensor; it is not shot at again but falls through to the
    // warning test.
    if (pThreat && pThreat->m_BehaviourMachine.GetTopId() != OV_ACTOR_BEHAVIOUR_DEAD)
    {
        if (pThreat != m_pTarget)
            TakeTarget(pThreat);
        m_fFireDelay = kAttackRefireDelay;
        m_bRefiring = 1;
        m_fUnseen = 0.0f;
        return;
    }
    if (pActor->GetWarningDetectedActor())
    {
        m_fUnseen = 0.0f;
        return;
    }
    // Time spent waiting for a pending shot isn't counted, so the attack can outlast the last
    // sighting by more than the calm time.
    m_fUnseen += GetFrameTime();
    if (m_fUnseen < kAttackCalmSeconds)
        return;
    SwitchTo(pActor->SaveGame_Behaviour == OV_ACTOR_BEHAVIOUR_GUARD ? OV_ACTOR_BEHAVIOUR_GUARD
                                                                     : OV_ACTOR_BEHAVIOUR_PATROL);
}

bool VorkanActorBehaviour_ATTACK::IsTargetPresent() const
{
    if (!m_pTarget)
        return false;
    if (m_pTarget->m_uiExtFlags & Bnf_DeletePending)
        return false;
    return !m_bTargetPlaced || m_pTarget->GetParent();
}

void VorkanActorBehaviour_ATTACK::Update()
{
    // A target that left play is neither aimed nor fired at.
    if (m_pTarget && !IsTargetPresent())
        return;
    if (m_pTarget)
        AimGun();
    // Counts down and fires on the update that reaches zero: with frames of 0.1 s, 0.25 goes to
    // 0.15, 0.05 and -0.05, and the third frame fires. If a repeat target has left the range by
    // then, the shot is dropped and AfterTheShot decides on the next update.
    if (m_fFireDelay > 0.0f)
    {
        m_fFireDelay -= GetFrameTime();
        // A second shot only at a target still in the danger range.
        const bool bStillThere = !m_bRefiring || GetActor()->IsDangerSensorFull();
        if (m_fFireDelay <= 0.0f && bStillThere)
        {
            if (FoeWeapon* pWeapon = GetWeapon())
                pWeapon->FireAt(m_pTarget);
        }
        return;
    }
    AfterTheShot();
}

void VorkanActorBehaviour_ATTACK::AimGun()
{
    Starwake_SgVorkanActorNode* pVorkan = Vorkan(*this);
    // A joint index of -1 means there is no gun joint to aim.
    if (!pVorkan || pVorkan->m_iGunJoint == -1)
        return;
    OvSgAnimatorNode* pAnimator = pVorkan->GetTransformAnimator();
    OvSgTransformNode* pTargetTransform = m_pTarget->GetTransformNode();
    if (!pAnimator || !pTargetTransform)
        return;
    const int32_t iJoint = pVorkan->m_iGunJoint;
    const OvVector3 target = pTargetTransform->GetWorldMatrix(FrameBufferIndex.load()).GetTranslation();
    OvMatrix44 joint;
    const OvMatrix44* pJoints = pAnimator->GetChannelMatrices(OtherFrameBufferIndex.load());
    if (iJoint >= 0 && uint32_t(iJoint) < pAnimator->GetChannelCount() && pJoints)
    {
        joint = pJoints[iJoint];
        // Channel matrices are relative to the animator's parent, so its world matrix is needed to
        // compare the gun with the target in world space.
        if (auto* pParent = dynamic_cast<OvSgTransformNode*>(pAnimator->GetParent()))
            joint = joint * pParent->GetWorldMatrix(FrameBufferIndex.load());
    }
    const OvVector3 gun = joint.GetTranslation();
    const OvVector3 d = target - gun;
    // Builds a basis with its third row pointing at the target. For d = (0, 0, 5), r is (5, 0, 0)
    // and u is (0, 25, 0), which normalise to the plain axes. Only the joint's position is kept;
    // its animated rotation is replaced.
    const OvVector3 r = OvVector3(0.0f, 1.0f, 0.0f).Cross(d);
    const OvVector3 u = d.Cross(r);
    const OvMatrix44 aim(Normalised(r), Normalised(u), Normalised(d), gun);
    pAnimator->SetChannelMatrix(iJoint, 1.0f, 0.0f, 0.0f, aim, true);
}
