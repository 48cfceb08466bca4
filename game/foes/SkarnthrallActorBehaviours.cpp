/*
 * Drives foes that kill by touch through patrol, guard, pursuit, following, attack and death. Each
 * behaviour queues named clips on the actor's animation controller, keeps the returned instances,
 * and decides its next step by asking whether they are queued, fully blended in or finished. A
 * walk is often built by two behaviours: Exit looks at the next behaviour's id and leaves a
 * half-finished chain, and the next Enter appends to it, so Exit has to run before that Enter.
 * ATTACK and DEAD share the owner's two arcs, and ATTACK holds a counted reference to its victim
 * for as long as it works on it.
 */
#include "game/foes/SkarnthrallActorBehaviours.h"

#include "actor/ActorPath.h"
#include "actor/ActorStateMachine.h"
#include "actor/OvActorIds.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvAnimController.h"
#include "anim/OvDefAnimatorNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvManagerBase.h"
#include "core/OvSgTransformNode.h"
#include "game/foes/FoeKindSupport.h"
#include "game/foes/FoeNodeSearch.h"
#include "game/foes/FoeWeapon.h"
#include "game/foes/SkarnActor.h"
#include "game/foes/SkarnthrallActor.h"
#include "render/OvSgEntityNode.h"

namespace
{
using S = SkarnStateSupport;

// Alert levels handed to SetAlert; GUARD and FOLLOW choose between them by what the sensors
// report.
constexpr uint32_t kGreen = 0, kAmber = 1, kRed = 2;
// Play modes for FoePlayAnim, wrapped by Now and Then below.
constexpr uint32_t kNow = 0, kThen = 2;

// Starts a clip without waiting for the queue. The returned instance can be null, so the tests
// below accept null.
OvAnimControllerState* Now(const OvActorStateBase& rState, const char* pcName)
{
    return FoePlayAnim(rState.GetActor(), pcName, kNow);
}

// Queues a clip behind what is already playing or queued, so the order of the calls is the order
// of play.
OvAnimControllerState* Then(const OvActorStateBase& rState, const char* pcName)
{
    return FoePlayAnim(rState.GetActor(), pcName, kThen);
}

// Lets a loop run out so that the clips queued behind it get their turn; a loop that is never
// ended would hold them back.
void End(const OvActorStateBase& rState, OvAnimControllerState* pLoop)
{
    if (OvSgAnimControllerNode* pController = rState.GetActor()->GetAnimController())
        pController->EndState(pLoop);
}

// Drops the clips still waiting. Replacements are queued after this call, and instances kept from
// the old queue should no longer be waited for.
void CancelQueue(const OvActorStateBase& rState)
{
    if (OvSgAnimControllerNode* pController = rState.GetActor()->GetAnimController())
        pController->StopAllStates(0);
}

// Requested and not yet started; a missing instance is not queued.
bool Queued(const OvAnimControllerState* pState)
{
    return pState && pState->m_bRequested;
}

// Blended in completely.
bool FullyPlaying(const OvAnimControllerState* pState)
{
    return pState && !pState->m_bRequested && pState->m_uiStatus == OV_ACSTATE_RUNNING;
}

// Changes the action machine only when it is not in CUSTOM yet, so a custom action already running
// is not entered again.
void EnsureCustomAction(const OvActorStateBase& rState)
{
    if (S::CurrentAction(rState) != SKARNTHRALL_ACTION_CUSTOM)
        rState.GetActor()->m_ActionMachine.ChangeState(SKARNTHRALL_ACTION_CUSTOM, 1, 0);
}

// Guards the Exit methods, which may run when the actor or its controller is absent; without
// either there is no chain to hand over.
bool HasController(const OvActorStateBase& rState)
{
    OvSgActorNode* pActor = rState.GetActor();
    return pActor && pActor->GetAnimController();
}

// The walk-attack chain handed to the next state: a running loop (the walk or
// the walk attack) runs out, a queued stop is dropped; standing still the walk
// starts again. bToWalkAttack: the loop and the dropped stop are followed by
// "_WalkToWalkAttack" too (a walk turning into a walk attack).
void HandOverWalk(const OvActorStateBase& rState, uint32_t bLooping, OvAnimControllerState* pLoop,
                  const OvAnimControllerState* pStop, const OvAnimControllerState* pMove, bool bToWalkAttack)
{
    if (bLooping)
    {
        // The next state's clips line up behind the ending loop, so the stride carries on without
        // a stop.
        End(rState, pLoop);
    }
    else if (Queued(pStop))
    {
        // The loop was already told to end but its stop clip has not begun; with the stop gone,
        // the new clips follow the loop directly.
        CancelQueue(rState);
    }
    else
    {
        // A waiting "_Move" means a stop or search clip is still playing: that clip finishes, then
        // the walk begins. Otherwise the foe stands and can start walking at once.
        if (Queued(pMove))
        {
            CancelQueue(rState);
            Then(rState, "_IntoWalk");
        }
        else
        {
            Now(rState, "_IntoWalk");
        }
        Then(rState, "_WalkToWalkAttack");
        // "_WalkToWalkAttack" is already queued on this path; falling through with bToWalkAttack
        // set would queue it twice.
        return;
    }
    if (bToWalkAttack)
        Then(rState, "_WalkToWalkAttack");
}

// The world position of a node's transform in the buffer (current or drawn).
OvVector3 PositionOf(OvSgNode* pNode, bool bDrawn)
{
    // A null node, or one without a transform, gives a default vector instead of a failure.
    OvSgTransformNode* pTransform = pNode ? pNode->GetTransformNode() : nullptr;
    if (!pTransform)
        return OvVector3();
    // Two positions that are subtracted should come from the same buffer, or a frame of movement
    // slips into the difference.
    const uint32_t uiBuffer = bDrawn ? OtherFrameBufferIndex.load() : FrameBufferIndex.load();
    return pTransform->GetWorldMatrix(uiBuffer).GetTranslation();
}

// The channel count of the rig of the actor's animator; the old count without one.
uint32_t RigJointCount(OvSgActorNode* pActor, uint32_t uiOld)
{
    OvSgAnimatorNode* pAnimator = pActor ? pActor->GetTransformAnimator() : nullptr;
    const auto* pRig = pAnimator ? dynamic_cast<const OvDefAnimatorNode*>(pAnimator->GetDefinition()) : nullptr;
    return pRig ? pRig->GetChannelCount() : uiOld;
}

// Null when the owner is another class, such as the Diver's node. The callers test for that and
// leave out sounds and arcs, which lets the same behaviours serve a foe without them.
Starwake_SgSkarnthrallActorNode* Skarnthrall(const OvActorStateBase& rState)
{
    return dynamic_cast<Starwake_SgSkarnthrallActorNode*>(rState.GetActor());
}

// The follow target: "SaveTargetNode" when set, else "TargetNode".
OvSgNode* FollowTarget(OvSgActorNode* pActor)
{
    OvNodeBase* pTarget = pActor->m_AIManager.SaveTargetNode ? pActor->m_AIManager.SaveTargetNode
                                                               : pActor->m_AIManager.TargetNode;
    return dynamic_cast<OvSgNode*>(pTarget);
}
}  // namespace

// --- PATROL ----------------------------------------------------------------------------------

void SkarnthrallActorBehaviour_PATROL::Enter(OvActorStateBase* pPrevious)
{
    EnterPatrol();
    m_bWalking = 0;
    // Instances from an earlier patrol must not be polled again. A null m_pMove also tells
    // UpdatePause that there is no stop chain to wait for.
    m_pWalk = m_pWalkToIdle = m_pSearch = m_pMove = nullptr;
    m_fPauseClock = 0.0f;
    if (GetActor())
        EnsureCustomAction(*this);
}

void SkarnthrallActorBehaviour_PATROL::Exit(OvActorStateBase* pNext)
{
    ExitPatrol();
    if (!pNext || !HasController(*this))
        return;
    // Pursuit alone takes over the walk; PURSUE's Enter queues "_WalkAttack" behind the lead-in
    // that HandOverWalk leaves.
    if (pNext->m_iId != OV_ACTOR_BEHAVIOUR_PURSUE)
        S::BackToMoving(*this);
    else
        HandOverWalk(*this, m_bWalking, m_pWalk, m_pWalkToIdle, m_pMove, true);
}

void SkarnthrallActorBehaviour_PATROL::MoveTowards(const OvVector3& offset)
{
    // The first call just starts the walk. Turning waits until "_Walk" is fully blended in, so the
    // foe does not swing round during "_IntoWalk".
    if (!m_bWalking)
    {
        Now(*this, "_IntoWalk");
        m_pWalk = Then(*this, "_Walk");
        m_bWalking = 1;
        return;
    }
    if (FullyPlaying(m_pWalk))
        S::Face(*this, offset);
}

void SkarnthrallActorBehaviour_PATROL::UpdatePause()
{
    // The clock also runs during the stop and search clips. With a pause time of 5 s and "_Move"
    // reached after 3 s, the foe stands 2 s more; if "_Move" is reached after 6 s, the pause ends
    // right then.
    m_fPauseClock += GetFrameTime();
    if (m_bWalking)
    {
        End(*this, m_pWalk);
        m_pWalkToIdle = Then(*this, "_WalkToIdle");
        m_pSearch = Then(*this, "_Search");
        m_pMove = Then(*this, "_Move");
        m_bWalking = 0;
        return;
    }
    if (m_pMove && !FullyPlaying(m_pMove))
        return;
    FoeWeapon* pWeapon = GetWeapon();
    if (pWeapon && m_fPauseClock >= pWeapon->m_fPauseTime)
    {
        EndPause();
        m_fPauseClock = 0.0f;
    }
}

void SkarnthrallActorBehaviour_PATROL::UpdateSuspicion(float fRemaining, uint32_t bStarting)
{
    // Stops like UpdatePause but without "_Search", then goes on to the turn below in the same
    // frame.
    if (m_bWalking)
    {
        End(*this, m_pWalk);
        m_pWalkToIdle = Then(*this, "_WalkToIdle");
        m_pMove = Then(*this, "_Move");
        m_bWalking = 0;
    }
    else if (FullyPlaying(m_pSearch) || !m_pMove || FullyPlaying(m_pMove))
    {
        return;
    }
    if (FoeWeapon* pWeapon = GetWeapon())
        S::Face(*this, pWeapon->GetTargetMarkerPosition() - GetOwnerPosition(true));
}

// --- PURSUE ----------------------------------------------------------------------------------

void SkarnthrallActorBehaviour_PURSUE::Enter(OvActorStateBase* pPrevious)
{
    EnterPursue();
    // Starts as already walking, because the previous state's Exit is relied on for the lead-in;
    // "_WalkAttack" is queued behind it.
    m_bWalkAttacking = 1;
    m_pWalkAttack = GetActor() ? Then(*this, "_WalkAttack") : nullptr;
    m_pWalkAttackToIdle = m_pMove = nullptr;
}

void SkarnthrallActorBehaviour_PURSUE::Exit(OvActorStateBase* pNext)
{
    m_iMode = OV_ACTOR_STATE_FINISHED;
    if (!pNext || !HasController(*this))
        return;
    // Returning to patrol has to end in "_Move" whichever clip is playing. The four cases are:
    // loop running, stop still queued, stop finished, and stop playing now.
    if (pNext->m_iId == OV_ACTOR_BEHAVIOUR_PATROL)
    {
        if (m_bWalkAttacking)
        {
            End(*this, m_pWalkAttack);
            Then(*this, "_WalkAttackToIdle");
            Then(*this, "_Move");
        }
        else if (Queued(m_pWalkAttackToIdle))
        {
            CancelQueue(*this);
            Then(*this, "_Move");
        }
        else if (FoeAnimFinished(m_pWalkAttackToIdle))
        {
            // The stop is over, so the search may be playing; it is cut short unless "_Move" has
            // already taken over.
            if (!FullyPlaying(m_pMove))
                Now(*this, "_Move");
        }
        else
        {
            // The stop clip itself is playing and may finish, but the search queued behind it is
            // dropped.
            CancelQueue(*this);
            Then(*this, "_Move");
        }
    }
    else if (pNext->m_iId == OV_ACTOR_BEHAVIOUR_ATTACK)
    {
        // The loop is already the walk attack, so no "_WalkToWalkAttack" is wanted; ATTACK's Enter
        // puts its recovery clip straight behind it.
        HandOverWalk(*this, m_bWalkAttacking, m_pWalkAttack, m_pWalkAttackToIdle, m_pMove, false);
    }
    else
    {
        S::BackToMoving(*this);
    }
}

void SkarnthrallActorBehaviour_PURSUE::MoveTowards(const OvVector3& offset)
{
    S::Face(*this, offset);
    // A stop begun by UpdateNoPath plays through to "_Move" before a new walk starts, even if a
    // path turns up earlier.
    if (m_bWalkAttacking || !FullyPlaying(m_pMove))
        return;
    m_bWalkAttacking = 1;
    Now(*this, "_IntoWalk");
    Then(*this, "_WalkToWalkAttack");
    m_pWalkAttack = Then(*this, "_WalkAttack");
}

void SkarnthrallActorBehaviour_PURSUE::UpdateNoPath()
{
    if (m_bWalkAttacking)
    {
        // Cleared at once so that the stop chain is queued a single time; later calls wait for
        // "_Move" in the branch below.
        m_bWalkAttacking = 0;
        End(*this, m_pWalkAttack);
        m_pWalkAttackToIdle = Then(*this, "_WalkAttackToIdle");
        Then(*this, "_Search");
        m_pMove = Then(*this, "_Move");
    }
    else if (FullyPlaying(m_pMove))
    {
        // A search look-around ends the pursuit before the walk back.
        ReturnToPatrol();
    }
}

// --- GUARD -----------------------------------------------------------------------------------

SkarnthrallActorBehaviour_GUARD::SkarnthrallActorBehaviour_GUARD()
{
    m_iId = OV_ACTOR_BEHAVIOUR_GUARD;
}

void SkarnthrallActorBehaviour_GUARD::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    OvSgActorNode* pActor = GetActor();
    if (!pActor)
        return;
    S::SetAlert(*this, kGreen);
    // The look sweep follows the danger sensor while on guard; Exit puts it back on the warning
    // sensor unless ATTACK comes next.
    if (FoeWeapon* pWeapon = GetWeapon())
        pWeapon->RebindLookSweep(pActor->m_AIManager.m_aSensors[OV_SENSOR_SIGHT_DANGER].m_pParams);
    EnsureCustomAction(*this);
}

void SkarnthrallActorBehaviour_GUARD::Exit(OvActorStateBase* pNext)
{
    m_iMode = OV_ACTOR_STATE_FINISHED;
    // On the way to ATTACK the clips queued by Update must survive, so BackToMoving is not called.
    if (!pNext || !HasController(*this) || pNext->m_iId == OV_ACTOR_BEHAVIOUR_ATTACK)
        return;
    if (FoeWeapon* pWeapon = GetWeapon())
        pWeapon->RebindLookSweep(GetActor()->m_AIManager.m_aSensors[OV_SENSOR_SIGHT_WARNING].m_pParams);
    S::BackToMoving(*this);
}

void SkarnthrallActorBehaviour_GUARD::Update()
{
    OvSgActorNode* pActor = GetActor();
    if (pActor->IsDangerSensorFull())
    {
        // Queued before SwitchTo because ATTACK's Enter appends "_WalkAttackToIdle"; the other way
        // round the recovery would come ahead of the walk.
        Now(*this, "_IntoWalk");
        Then(*this, "_WalkToWalkAttack");
        SwitchTo(OV_ACTOR_BEHAVIOUR_ATTACK);
        S::SetAlert(*this, kRed);
        return;
    }
    S::SetAlert(*this, pActor->IsDangerSensorRaised() ? kAmber : kGreen);
}

// --- FOLLOW ----------------------------------------------------------------------------------

SkarnthrallActorBehaviour_FOLLOW::SkarnthrallActorBehaviour_FOLLOW()
{
    m_iId = OV_ACTOR_BEHAVIOUR_FOLLOW;
}

void SkarnthrallActorBehaviour_FOLLOW::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    m_bWalkAttacking = 0;
    m_pWalkAttack = m_pWalkAttackToIdle = m_pMove = nullptr;
    OvSgActorNode* pActor = GetActor();
    if (!pActor)
        return;
    // Set for the length of the following and cleared in Exit, except when ATTACK takes over.
    pActor->m_AIManager.ActiveSensors = 1;
    EnsureCustomAction(*this);
}

void SkarnthrallActorBehaviour_FOLLOW::Exit(OvActorStateBase* pNext)
{
    m_iMode = OV_ACTOR_STATE_FINISHED;
    if (!pNext || !HasController(*this))
        return;
    if (pNext->m_iId == OV_ACTOR_BEHAVIOUR_ATTACK)
    {
        HandOverWalk(*this, m_bWalkAttacking, m_pWalkAttack, m_pWalkAttackToIdle, m_pMove, false);
        return;
    }
    S::BackToMoving(*this);
    GetActor()->m_AIManager.ActiveSensors = 0;
    S::SetAlert(*this, kGreen);
}

void SkarnthrallActorBehaviour_FOLLOW::Update()
{
    OvSgActorNode* pActor = GetActor();
    FoeWeapon* pWeapon = GetWeapon();
    S::SetAlert(*this, pActor->GetWarningDetectedActor() ? kRed : kAmber);
    OvSgNode* pTarget = FollowTarget(pActor);
    if (pActor->IsDangerSensorFull())
    {
        OvSgActorNode* pThreat = pActor->GetDangerDetectedActor();
        OvSgNode* pThreatBody = pThreat ? pThreat->GetTransformNode() : nullptr;
        // The change runs FOLLOW's Exit and ATTACK's Enter now; this frame's
        // path and walk steps still follow.
        if (pThreatBody != pTarget)
            SwitchTo(OV_ACTOR_BEHAVIOUR_ATTACK);
    }
    if (!pWeapon)
        return;
    ActorPath& rPath = pWeapon->GetPath();
    // The path is rebuilt every frame and stays empty when the target is near, which leads to the
    // stop below. With a follow distance of 3, a target 5 away gives 25 > 9 and a path; one 2 away
    // gives 4 and none.
    rPath.Clear();
    if (pTarget)
    {
        const float fFollow = pActor->m_AIManager.GetFollowDistance();
        if ((PositionOf(pTarget, false) - GetOwnerPosition()).LengthSquared() > fFollow * fFollow)
            rPath.GenerateToNode(pActor, pTarget);
    }
    if (rPath.IsValid() && !rPath.IsAtEnd())
    {
        const OvVector3 offset = SteerAlong(rPath);
        // A new walk waits until the last stop has reached "_Move"; right after Enter there is no
        // stop, so it may begin immediately.
        if (!m_bWalkAttacking && (!m_pMove || FullyPlaying(m_pMove)))
        {
            Now(*this, "_IntoWalk");
            Then(*this, "_WalkToWalkAttack");
            m_pWalkAttack = Then(*this, "_WalkAttack");
            m_bWalkAttacking = 1;
        }
        if (FullyPlaying(m_pWalkAttack))
            S::Face(*this, offset);
    }
    else if (m_bWalkAttacking && FullyPlaying(m_pWalkAttack))
    {
        End(*this, m_pWalkAttack);
        m_pWalkAttackToIdle = Then(*this, "_WalkAttackToIdle");
        m_pMove = Then(*this, "_Move");
        m_bWalkAttacking = 0;
    }
}

// --- ATTACK ----------------------------------------------------------------------------------

SkarnthrallActorBehaviour_ATTACK::SkarnthrallActorBehaviour_ATTACK()
{
    m_iId = OV_ACTOR_BEHAVIOUR_ATTACK;
}

SkarnthrallActorBehaviour_ATTACK::~SkarnthrallActorBehaviour_ATTACK()
{
    // Releases the victim even if the behaviour is destroyed without an Exit.
    FoeHold(m_pVictim, static_cast<OvSgActorNode*>(nullptr));
}

void SkarnthrallActorBehaviour_ATTACK::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    OvSgActorNode* pActor = GetActor();
    // Queued behind the walk left by the previous state. While this clip waits, the foe is still
    // advancing; Chase, InReach and Update all read their timing from it.
    m_pRecovery = Then(*this, "_WalkAttackToIdle");
    Then(*this, "_Move");
    // Counted, so a victim taken out of play meanwhile is never touched freed.
    FoeHold(m_pVictim, pActor ? pActor->GetDangerDetectedActor() : nullptr);
    // Notes whether the victim was in the scene at the start, so that FoeNodeGone can compare
    // against it later.
    m_bVictimPlaced = m_pVictim && m_pVictim->GetParent() ? 1u : 0u;
    m_bQuickStopped = m_bStruck = 0;
    m_uiVictimJointCount = 0;
}

void SkarnthrallActorBehaviour_ATTACK::Update()
{
    // Checked first, since Chase and Strike use the victim without testing it.
    if (FoeNodeGone(m_pVictim, m_bVictimPlaced))
        LetGoOfVictim();
    if (!m_pVictim)
        return;
    Chase();
    if (m_bStruck)
    {
        // A null recovery after the strike means the arcs are already off and nothing remains to
        // be done.
        if (!m_pRecovery)
            return;
        Starwake_SgSkarnthrallActorNode* pOwner = Skarnthrall(*this);
        if (!FoeAnimFinished(m_pRecovery))
        {
            // Aimed anew each frame until the recovery ends, so the arcs jump about the victim's
            // joints. A count of 0 leaves them where ArcsOnto put them.
            if (pOwner && ArcTarget() && m_uiVictimJointCount)
                pOwner->ReAimArcs(m_uiVictimJointCount);
            return;
        }
        if (pOwner && ArcTarget())
            pOwner->ArcsOff();
        m_pRecovery = nullptr;
        return;
    }
    if (InReach())
        Strike();
}

void SkarnthrallActorBehaviour_ATTACK::Chase()
{
    // Turning ends with the recovery clip, and Update's clearing of m_pRecovery ends it for good.
    if (!m_pRecovery || FoeAnimFinished(m_pRecovery) || !m_pVictim->GetTransformNode())
        return;
    OvVector3 d = PositionOf(m_pVictim, true) - GetOwnerPosition(true);
    d.w = 0.0f;
    S::Face(*this, d);
    // Near the victim, the waiting recovery is swapped for the quick one. CancelQueue takes the
    // queued "_Move" with it, hence the second Then, and the flag limits the swap to once per
    // attack.
    if (Queued(m_pRecovery) && !m_bQuickStopped && d.LengthSquared() < SKARNTHRALL_QUICK_STOP_SQUARED)
    {
        CancelQueue(*this);
        m_pRecovery = Now(*this, "_WalkAttackToIdleQuick");
        Then(*this, "_Move");
        m_bQuickStopped = 1;
    }
}

// Measures no distance: the touch is timed by the clips. "_WalkAttack" and "_WalkAttackToIdle"
// match the name test, while "_WalkToWalkAttack" does not, as no underscore stands before its
// "WalkAttack". During that lead-in the answer is therefore no as long as the recovery is queued.
bool SkarnthrallActorBehaviour_ATTACK::InReach()
{
    const OvAnimControllerState* pNewest = FoeCurrentAnim(GetActor());
    const char* pcNewest = pNewest && pNewest->m_pDef ? pNewest->m_pDef->GetNameOrDefault() : "NoName";
    return OvManagerBase::ContainsNoCase(pcNewest, "_WalkAttack") || !Queued(m_pRecovery);
}

void SkarnthrallActorBehaviour_ATTACK::Strike()
{
    // Keeps a dead victim from being killed again; this matters when StrikesOnce is false, because
    // m_bStruck then stays 0 and Update keeps calling.
    if (m_pVictim->m_BehaviourMachine.GetTopId() == OV_ACTOR_BEHAVIOUR_DEAD)
        return;
    m_pVictim->Kill(DamageKind());
    if (!StrikesOnce())
        return;
    Starwake_SgSkarnthrallActorNode* pOwner = Skarnthrall(*this);
    if (pOwner)
        FoeTriggerSound(pOwner->m_apSounds[SKARNTHRALL_SOUND_STUN]);
    // Set before the body is looked up, so a victim without a transform node also counts as
    // struck.
    m_bStruck = 1;
    OvSgTransformNode* pBody = m_pVictim->GetTransformNode();
    if (!pBody)
        return;
    m_uiVictimJointCount = RigJointCount(m_pVictim, m_uiVictimJointCount);
    if (!pOwner)
        return;
    pOwner->ArcsOnto(pBody);
    if (m_uiVictimJointCount)
        pOwner->ReAimArcs(m_uiVictimJointCount);
}

OvSgTransformNode* SkarnthrallActorBehaviour_ATTACK::ArcTarget() const
{
    // Once put on, the arcs come off again even when the victim has no rig.
    return m_bStruck && m_pVictim ? m_pVictim->GetTransformNode() : nullptr;
}

void SkarnthrallActorBehaviour_ATTACK::LetGoOfArcs()
{
    if (Starwake_SgSkarnthrallActorNode* pOwner = Skarnthrall(*this); pOwner && ArcTarget())
        pOwner->ArcsOff();
}

void SkarnthrallActorBehaviour_ATTACK::LetGoOfVictim()
{
    // The arcs go first: ArcTarget needs the victim and would return null once the reference is
    // dropped.
    LetGoOfArcs();
    FoeHold(m_pVictim, static_cast<OvSgActorNode*>(nullptr));
}

void SkarnthrallActorBehaviour_ATTACK::Exit(OvActorStateBase* pNext)
{
    m_iMode = OV_ACTOR_STATE_FINISHED;
    if (HasController(*this))
        S::BackToMoving(*this);
    LetGoOfVictim();
}

// --- DEAD ------------------------------------------------------------------------------------

SkarnthrallActorBehaviour_DEAD::SkarnthrallActorBehaviour_DEAD()
{
    m_iId = OV_ACTOR_BEHAVIOUR_DEAD;
}

void SkarnthrallActorBehaviour_DEAD::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    OvSgActorNode* pActor = GetActor();
    if (!pActor)
        return;
    EnsureCustomAction(*this);
    m_pDeath = Now(*this, "_Death");
    Tint(true);
    pActor->SendActorScriptEvent("DeathByElectricity", 1);
    // Pushed over an attack (a kill), whose Exit does not run.
    if (auto* pAttack = dynamic_cast<SkarnthrallActorBehaviour_ATTACK*>(pPrevious))
        pAttack->LetGoOfArcs();
    // Must follow LetGoOfArcs: ArcsOnto leaves an enabled arc as it is, so arcs from the attack
    // would otherwise keep running to the victim.
    if (Starwake_SgSkarnthrallActorNode* pOwner = Skarnthrall(*this))
        pOwner->ArcsOnto(pActor->GetTransformNode());
    S::SetAlert(*this, kGreen);
}

void SkarnthrallActorBehaviour_DEAD::Update()
{
    if (!m_pDeath || !FoeAnimFinished(m_pDeath))
        return;
    // The arcs come off with the death even over a body without a rig.
    if (Starwake_SgSkarnthrallActorNode* pOwner = Skarnthrall(*this))
        pOwner->ArcsOff();
    // Null marks the death as played out, so the steps above run once.
    m_pDeath = nullptr;
    Tint(false);
}

void SkarnthrallActorBehaviour_DEAD::Exit(OvActorStateBase* pNext)
{
    m_iMode = OV_ACTOR_STATE_FINISHED;
    // Covers a death left before its clip has finished, when Update has not yet taken the arcs
    // off.
    if (Starwake_SgSkarnthrallActorNode* pOwner = Skarnthrall(*this))
        pOwner->ArcsOff();
}

void SkarnthrallActorBehaviour_DEAD::Tint(bool bOn)
{
    OvSgActorNode* pActor = GetActor();
    auto* pEntity = dynamic_cast<OvSgEntityNode*>(pActor ? pActor->GetTransformNode() : nullptr);
    if (!pEntity)
        return;
    OvVector4& rGlow = pEntity->m_State.m_Colours.GlowColourMul;
    if (bOn)
        rGlow = OvVector4(0.0f, 0.0f, 1.0f, 1.0f);
    else
        rGlow.w = 0.0f;
    pEntity->RenderListOverride = bOn ? 34 : 0;
    // Called after both the glow and the render list are set, so the refresh is marked with the
    // new values in place.
    OvMarkEntityMaterialsForRefresh(pEntity);
}
