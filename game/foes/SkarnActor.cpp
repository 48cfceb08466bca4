/*
 * Drives the Skarn foe: its node sets up sounds, weapon part and states, and the behaviour states
 * decide where it looks, walks and shoots. GUARD sweeps the head and raises the gun on a full
 * warning sensor, PATROL and PURSUE supply the walking, pausing and searching steps, and ATTACK
 * fires at most one shot per entry. The states reach the weapon and the action machine mostly
 * through SkarnStateSupport. They only order head turns; LateUpdate writes the resulting yaw to
 * the head joint. The handles m_pWalk and m_pShoot tell which animation a state is waiting on or
 * walking with.
 */
#include "game/foes/SkarnActor.h"

#include <algorithm>
#include <cmath>

#include "actor/OvActorIds.h"
#include "actor/OvActorPhysics.h"
#include "actor/OvActorScriptHooks.h"
#include "anim/OvAnimController.h"
#include "anim/OvSgAnimatorNode.h"
#include "audio/OvSgDirectorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvDefNodeRecord.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvSgTransformNode.h"
#include "game/OvAdventureGameManager.h"
#include "game/foes/FoeKindSupport.h"
#include "game/foes/FoeNodeSearch.h"
#include "platform/OvPlayerInputOptions.h"

OV_RTTI Starwake_DefSkarnActorNode::s_Rtti(OV_CLASS_KIND_NODE, "Starwake_DefSkarnActorNode",
                                           &OvDefActorNode::s_Rtti, OvMakeClassId("SKND"), 0,
                                           OV_DEF_NODE_STORED_SIZE, &g_pAdventureGameManagerSlot,
                                           &OvNewObject<Starwake_DefSkarnActorNode>);
OV_RTTI Starwake_SgSkarnActorNode::s_Rtti(OV_CLASS_KIND_NODE, "Starwake_SgSkarnActorNode", &OvSgActorNode::s_Rtti,
                                          OvMakeClassId("SKNS"), 0, uint32_t(sizeof(Starwake_SgSkarnActorNode)),
                                          &g_pAdventureGameManagerSlot, &OvNewObject<Starwake_SgSkarnActorNode>);

namespace
{
constexpr float kDegToRad = 0.017453292f;
constexpr float kHeadTurnSeconds = 1.0f;
constexpr float kPursueShotCoolDown = 5.0f;   // s between shot starts while pursuing
constexpr float kLookAroundAngle = 60.0f;     // degrees either side when the path is lost
constexpr uint32_t kGreen = 0, kAmber = 1, kRed = 2;
}  // namespace

// --- Definition ----------------------------------------------------------------------------

OvSgNode* Starwake_DefSkarnActorNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                     int bWithChildren)
{
    return FoeCreateActorInstance(this, Starwake_SgSkarnActorNode::s_Rtti, uiId, pcName, pParent, bWithChildren);
}

// --- Instance ------------------------------------------------------------------------------

Starwake_SgSkarnActorNode::~Starwake_SgSkarnActorNode()
{
    FoeHold(m_pStompSound, static_cast<OvSgNode*>(nullptr));
    FoeHold(m_pArmsDownSound, static_cast<OvSgNode*>(nullptr));
    FoeHold(m_pArmsUpSound, static_cast<OvSgNode*>(nullptr));
}

void Starwake_SgSkarnActorNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // Only an object of exactly this class declares attributes here.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    FoeDeclareGuardAndPatrolAttributes(pRoot, m_Part, 179.9f);
    pRoot->AddAttribute("Swoosh_Fixed_XZ", MakeAttributeType(0x405u), &m_Part.Swoosh_Fixed_XZ);   // a check box
}

void Starwake_SgSkarnActorNode::RegisterKindStates()
{
    m_ActionMachine.RegisterState(new SkarnActorAction_CUSTOM);
    m_BehaviourMachine.RegisterState(new FoeActorBehaviour_DEFAULT);
    m_BehaviourMachine.RegisterState(new SkarnActorBehaviour_GUARD);
    m_BehaviourMachine.RegisterState(new SkarnActorBehaviour_PATROL);
    m_BehaviourMachine.RegisterState(new SkarnActorBehaviour_PURSUE);
    m_BehaviourMachine.RegisterState(new SkarnActorBehaviour_ATTACK);
}

int Starwake_SgSkarnActorNode::Reset(OvMessage* pMessage)
{
    FoeStopSound(m_pArmsUpSound);
    FoeStopSound(m_pArmsDownSound);
    FoeKindNode::Reset(pMessage);
    // The cached animator is forgotten, so the next LateUpdate looks it up again instead of using
    // a pointer from before the reset.
    m_pHeadAnimator = nullptr;
    return 1;
}

void Starwake_SgSkarnActorNode::PostReset()
{
    OvSgActorNode::PostReset();
    // Bolts keep the muzzle pose of their launch.
    m_Part.Setup(0);
    m_bTurnOnSpotAllowed = 0;
    FoeFindSound(this, m_pArmsUpSound, "Skarn_Audio_Arms_Up");
    FoeFindSound(this, m_pArmsDownSound, "Skarn_Audio_Arms_Down");
    FoeFindSound(this, m_pStompSound, "Skarn_Audio_Stomps");
    // Every touch-down stomps at once; a stomp node of another class has no such flag.
    if (auto* pDirector = dynamic_cast<OvSgDirectorNode*>(m_pStompSound))
        pDirector->m_uiFlags &= ~OV_DIRECTOR_WAIT_FOR_CHILD;
}

void Starwake_SgSkarnActorNode::Update()
{
    UpdateFoeAndActor();
    StompOnTouchDown();
}

void Starwake_SgSkarnActorNode::StompOnTouchDown()
{
    // Without the full set of probe rays the feet are not asked about, so there is no stomp until
    // the rays have been built.
    if (m_Physics.m_Rays.size() != OV_PROBE_COUNT)
        return;
    for (uint32_t uiFoot : {OV_PROBE_FOOT_LEFT, OV_PROBE_FOOT_RIGHT})
    {
        if (m_Physics.IsFootDown(uiFoot))
            FoeTriggerSound(m_pStompSound);
    }
}

// Builds an upright frame at the actor's position and turns it by the focus yaw. The frame's Z is
// the actor's forward with its part along up removed: with up (0, 1, 0) and forward (0, 0.6, 0.8),
// X becomes (1, 0, 0) and Z becomes (0, 0, 1). Up must be a unit vector and must not be parallel
// to forward, or X has no direction. Without a transform node the identity stands in for the
// actor.
OvMatrix44 Starwake_SgSkarnActorNode::ComputeHeadMatrix()
{
    OvSgTransformNode* pTransform = GetTransformNode();
    const OvMatrix44 world = pTransform ? pTransform->GetWorldMatrix(FrameBufferIndex.load()) : OvMatrix44::Identity;
    const OvVector3 up = m_vUp;
    OvVector3 x = up.Cross(world.GetRow(2));
    x.Normalise();
    OvVector3 z = x.Cross(up);
    z.Normalise();
    const OvMatrix44 frame(x, up, z, world.GetTranslation());
    const float a = m_Part.GetFocusYaw().GetCurrent() * kDegToRad;
    const float c = std::cos(a), s = std::sin(a);
    // The rows are the turned axes: at 90 degrees row 2 is (1, 0, 0), so the head looks along the
    // frame's X. The turn stands on the left of the product, so it acts inside the upright frame
    // and leaves the position alone.
    const OvMatrix44 turn(OvVector3(c, 0.0f, -s), OvVector3(0.0f, 1.0f, 0.0f), OvVector3(s, 0.0f, c), OvVector3());
    return turn * frame;
}

void Starwake_SgSkarnActorNode::LateUpdate()
{
    // The look is updated first, so the head matrix below uses this frame's yaw and not the last
    // one.
    m_Part.UpdateLook();
    // The animator is looked up on first use and, while there is none, again each frame.
    if (!m_pHeadAnimator)
        m_pHeadAnimator = GetTransformAnimator();
    if (m_pHeadAnimator)
        m_pHeadAnimator->SetChannelMatrix(SKARN_HEAD_JOINT, 1.0f, 0.0f, 0.0f, ComputeHeadMatrix(), true);
}

// --- State support ---------------------------------------------------------------------------

FoeWeapon* SkarnStateSupport::Weapon(const OvActorStateBase& rState)
{
    OvSgActorNode* pActor = rState.GetActor();
    return pActor ? pActor->m_pWeapon : nullptr;
}

void SkarnStateSupport::Head(const OvActorStateBase& rState, float fAngle, float fDuration)
{
    if (FoeWeapon* pWeapon = Weapon(rState))
        pWeapon->TurnFocusYaw(fAngle, fDuration);
}

bool SkarnStateSupport::HeadMoving(const OvActorStateBase& rState)
{
    FoeWeapon* pWeapon = Weapon(rState);
    // No weapon counts as a head at rest, so a sequence that waits for the head goes on instead of
    // hanging.
    return pWeapon && pWeapon->GetFocusYaw().IsMoving();
}

void SkarnStateSupport::Face(const OvActorStateBase& rState, const OvVector3& direction)
{
    OvSgActorNode* pActor = rState.GetActor();
    // Facing and move direction are set together, so the body walks the way it turns. The actor is
    // not checked, so callers must have one.
    pActor->SetDesiredFacing(direction);
    pActor->m_vMoveDirection = OvVector3(direction.x, direction.y, direction.z);
}

float SkarnStateSupport::YawToMarker(const OvActorStateBase& rState)
{
    FoeWeapon* pWeapon = Weapon(rState);
    // A weapon is found only through an actor, so the actor needs no check of its own here.
    return pWeapon ? rState.GetActor()->GetYawToNode(pWeapon->GetTargetMarker()) : 0.0f;
}

void SkarnStateSupport::BackToMoving(const OvActorStateBase& rState)
{
    OvSgActorNode* pActor = rState.GetActor();
    // The animations are stopped before the action changes, so none started by a behaviour state
    // runs on into the moving action.
    if (OvSgAnimControllerNode* pController = pActor->GetAnimController())
        pController->StopAllStates(0);
    pActor->m_ActionMachine.ChangeState(OV_ACTOR_ACTION_MOVING, 1, 0);
}

void SkarnStateSupport::SetAlert(const OvActorStateBase& rState, uint32_t uiLevel)
{
    rState.GetActor()->m_AIManager.SetAlertLevel(uiLevel);
}

int32_t SkarnStateSupport::CurrentAction(const OvActorStateBase& rState)
{
    return rState.GetActor()->m_ActionMachine.GetTopId();
}

using S = SkarnStateSupport;

// --- GUARD ---------------------------------------------------------------------------------

SkarnActorBehaviour_GUARD::SkarnActorBehaviour_GUARD()
{
    m_iId = OV_ACTOR_BEHAVIOUR_GUARD;
}

void SkarnActorBehaviour_GUARD::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    // Only the sub-state starts over; the sweep direction keeps its last value.
    m_uiSubState = 0;
    if (S::CurrentAction(*this) != SKARN_ACTION_CUSTOM)
        GetActor()->m_ActionMachine.ChangeState(SKARN_ACTION_CUSTOM, 1, 0);
}

void SkarnActorBehaviour_GUARD::Exit(OvActorStateBase* pNext)
{
    m_iMode = OV_ACTOR_STATE_FINISHED;
    OvSgActorNode* pActor = GetActor();
    // ATTACK takes over the animation that is playing, so leaving for it must not stop the raised
    // gun. With no next state there is nothing to hand over to.
    if (pActor && pActor->GetAnimController() && pNext && pNext->m_iId != OV_ACTOR_BEHAVIOUR_ATTACK)
        S::BackToMoving(*this);
}

void SkarnActorBehaviour_GUARD::Update()
{
    // This check covers SweepDome and UpdateAlert, which use the weapon without testing it.
    if (!S::Weapon(*this))
        return;
    if (m_uiSubState == 0)
        UpdateSweep();
    else
        UpdateAlert();
}

void SkarnActorBehaviour_GUARD::SweepDome()
{
    if (S::HeadMoving(*this))
        return;
    FoeWeapon* pWeapon = S::Weapon(*this);
    const float c = pWeapon->GetFocusYaw().GetCurrent();
    const float h = 0.5f * pWeapon->Guard_Angle;
    // h is half the arc and m the least way worth turning. With a Guard_Angle of 90, h is 45 and m
    // is 15. Without Guard_Pause the head runs from edge to edge: at 45 the rest is 0, so it turns
    // round and heads for 45 - 90 = -45. With Guard_Pause each leg is a random length from m up to
    // the rest: stopped at 35, only 10 are left, so it turns back by 15 to 80 degrees.
    const float m = h / 3.0f;
    auto amount = [&](float r) { return pWeapon->Guard_Pause ? OvGetActorScriptHooks().RandomFloatRange(m, r) : r; };
    float fTarget = c;
    if (!(m_uiDirection & 1u))
    {
        // A yaw left beyond the edge by aiming at a marker makes the rest negative, which also
        // turns the sweep back towards the arc.
        const float r = h - c;
        if (r < m)
        {
            m_uiDirection |= 1u;
            fTarget = c - amount(c + h);
        }
        else
        {
            fTarget = c + amount(r);
        }
    }
    else
    {
        const float r = c + h;
        if (r < m)
        {
            m_uiDirection &= ~1u;
            fTarget = c + amount(h - c);
        }
        else
        {
            fTarget = c - amount(r);
        }
    }
    // Each leg takes Guard_Time whatever its length, so shorter legs turn more slowly.
    S::Head(*this, fTarget, pWeapon->Guard_Time);
}

void SkarnActorBehaviour_GUARD::UpdateSweep()
{
    OvSgActorNode* pActor = GetActor();
    S::SetAlert(*this, pActor->GetWarningDetectedActor() ? kAmber : kGreen);
    SweepDome();
    if (!pActor->IsWarningSensorFull())
        return;
    const float fYaw = S::YawToMarker(*this);
    m_fShotTimer = FoeGetGuardDelay();
    // This comes after SweepDome, so aiming at the marker is the frame's last order to the head
    // and replaces a sweep leg begun above.
    S::Head(*this, fYaw, kHeadTurnSeconds);
    m_pShoot = FoePlayAnim(pActor, "_IdleToShoot");
    m_uiSubState = 1;
}

void SkarnActorBehaviour_GUARD::UpdateAlert()
{
    OvSgActorNode* pActor = GetActor();
    // The clamp brings the timer to exactly 0, which the comparison before the shot relies on.
    m_fShotTimer = std::max(m_fShotTimer - GetFrameTime(), 0.0f);
    if (!pActor->GetWarningDetectedActor())
        S::SetAlert(*this, kAmber);
    // The order of the tests matters: a warning that has died down lowers the gun first, then a
    // full danger sensor hands over to ATTACK, and only what is left may lead to a shot from here.
    if (!pActor->IsWarningSensorRaised())
    {
        FoePlayAnim(pActor, "_ShootToIdle");
        FoePlayAnim(pActor, "_Move", 2);
        m_uiSubState = 0;
        return;
    }
    if (pActor->IsDangerSensorFull())
    {
        pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_ATTACK, 1, 0);
        return;
    }
    // The timer is set only when the gun is raised, so the guard delay holds back the first shot;
    // later ones wait for the recoil animation alone.
    if (!FoeAnimFinished(m_pShoot) || m_fShotTimer != 0.0f)
        return;
    S::Head(*this, S::YawToMarker(*this), kHeadTurnSeconds);
    if (pActor->IsWarningSensorFull())
    {
        S::Weapon(*this)->FireAt(nullptr);
        m_pShoot = FoePlayAnim(pActor, "_ShootRecoil");
        S::SetAlert(*this, kRed);
    }
}

// --- PATROL --------------------------------------------------------------------------------

void SkarnActorBehaviour_PATROL::Enter(OvActorStateBase* pPrevious)
{
    EnterPatrol();
    // With no walk handle the next MoveTowards starts the walk animation afresh.
    m_pWalk = nullptr;
    m_uiPauseStep = 0;
    OvSgActorNode* pActor = GetActor();
    if (!pActor)
        return;
    // When the custom action already runs it is not entered again, so the animation of the state
    // before has to be replaced here.
    if (S::CurrentAction(*this) == SKARN_ACTION_CUSTOM)
        FoePlayAnim(pActor, "_Move");
    else
        pActor->m_ActionMachine.ChangeState(SKARN_ACTION_CUSTOM, 1, 0);
}

void SkarnActorBehaviour_PATROL::Exit(OvActorStateBase* pNext)
{
    // The route position stays: a Skarn back on patrol resumes where it left.
    m_iMode = OV_ACTOR_STATE_FINISHED;
    OvSgActorNode* pActor = GetActor();
    // PURSUE carries on from the custom action, so only other successors get the moving action
    // back.
    if (pActor && pActor->GetAnimController() && pNext && pNext->m_iId != OV_ACTOR_BEHAVIOUR_PURSUE)
        S::BackToMoving(*this);
}

void SkarnActorBehaviour_PATROL::MoveTowards(const OvVector3& offset)
{
    // The walk animation sets the speed; the target speed stays.
    if (!m_pWalk)
        m_pWalk = FoePlayAnim(GetActor(), "_Walk");
    S::Face(*this, offset);
}

void SkarnActorBehaviour_PATROL::UpdatePause()
{
    FoeWeapon* pWeapon = GetWeapon();
    // The walk handle doubles as the walking flag: clearing it makes the stop animation play once
    // and not on every frame of the pause.
    if (m_pWalk)
    {
        m_pWalk = nullptr;
        FoePlayAnim(GetActor(), "_Move");
    }
    // The look left and right shares out the pause time: with P = 4 s and A = 60 the head goes to
    // 30 in 1 s, to -30 in 2 s and back to 0 in 1 s. Each step waits until the head has come to
    // rest.
    const float P = pWeapon->m_fPauseTime;
    const float A = pWeapon->Patrol_Pause_Angle;
    switch (m_uiPauseStep)
    {
    case 0:
        S::Head(*this, 0.5f * A, 0.25f * P);
        m_uiPauseStep = 1;
        break;
    case 1:
        if (!S::HeadMoving(*this))
        {
            S::Head(*this, -0.5f * A, 0.5f * P);
            m_uiPauseStep = 2;
        }
        break;
    case 2:
        if (!S::HeadMoving(*this))
        {
            S::Head(*this, 0.0f, 0.25f * P);
            m_uiPauseStep = 3;
        }
        break;
    default:
        if (!S::HeadMoving(*this))
        {
            EndPause();
            // Back to the first step, so the next pause on the route starts a new look around.
            m_uiPauseStep = 0;
        }
        break;
    }
}

void SkarnActorBehaviour_PATROL::UpdateSuspicion(float fRemaining, uint32_t bStarting)
{
    FoeWeapon* pWeapon = GetWeapon();
    if (m_pWalk)
    {
        m_pWalk = nullptr;
        FoePlayAnim(GetActor(), "_Move");
        // The body is turned only as the walk stops; a Skarn that was already standing keeps its
        // facing.
        S::Face(*this, pWeapon->GetTargetMarkerPosition() - GetOwnerPosition());
    }
    // Yaw 0 is straight ahead of the body, and the turn gets the time that remains.
    S::Head(*this, 0.0f, fRemaining);
}

// --- PURSUE --------------------------------------------------------------------------------

void SkarnActorBehaviour_PURSUE::Enter(OvActorStateBase* pPrevious)
{
    EnterPursue();
    // No cool-down at the start, so an actor already detected is shot at as soon as the pursuit
    // moves.
    m_fCoolDown = 0.0f;
    m_pWalk = m_pShoot = nullptr;
    m_uiLookStep = 0;
}

void SkarnActorBehaviour_PURSUE::Exit(OvActorStateBase* pNext)
{
    m_iMode = OV_ACTOR_STATE_FINISHED;
    OvSgActorNode* pActor = GetActor();
    if (!pActor || !pActor->GetAnimController() || !pNext)
        return;
    if (pNext->m_iId == OV_ACTOR_BEHAVIOUR_PATROL)
        FoePlayAnim(pActor, "_Move");
    else if (pNext->m_iId == OV_ACTOR_BEHAVIOUR_ATTACK)
    {
        // A shot in preparation has already raised the gun, and ATTACK waits for that animation;
        // otherwise the raise is started here for it.
        if (!m_pShoot)
            FoePlayAnim(pActor, "_IdleToShoot");
    }
    else
        S::BackToMoving(*this);
}

// Walks, and breaks off for a shot when an actor is detected and the cool-down has run out.
// m_pShoot is set while the gun is being raised; during that time the method returns early and the
// facing is not updated. When the raise is done the shot is fired if the actor is still detected,
// and the walk is queued again.
void SkarnActorBehaviour_PURSUE::MoveTowards(const OvVector3& offset)
{
    OvSgActorNode* pActor = GetActor();
    m_fCoolDown -= GetFrameTime();
    // Having a path again means that the next loss of it starts the look around from its first
    // step.
    m_uiLookStep = 0;
    if (m_pShoot)
    {
        if (!FoeAnimFinished(m_pShoot))
            return;
        // The cool-down starts when the raise ends, even if the actor is gone and no shot follows.
        // With a raise of 1 s, two shots are therefore about 6 s apart.
        m_fCoolDown = kPursueShotCoolDown;
        m_pShoot = nullptr;
        if (pActor->GetWarningDetectedActor())
        {
            GetWeapon()->FireAt(nullptr);
            FoePlayAnim(pActor, "_ShootRecoil");
            FoePlayAnim(pActor, "_ShootToIdle", 2);
        }
        else
        {
            FoePlayAnim(pActor, "_ShootToIdle");
        }
        m_pWalk = FoePlayAnim(pActor, "_Walk", 2);
        S::Head(*this, 0.0f, kHeadTurnSeconds);
        return;
    }
    if (pActor->GetWarningDetectedActor() && m_fCoolDown <= 0.0f)
    {
        S::Head(*this, S::YawToMarker(*this), kHeadTurnSeconds);
        m_pWalk = nullptr;
        m_pShoot = FoePlayAnim(pActor, "_IdleToShoot");
        return;
    }
    if (!m_pWalk)
    {
        m_pWalk = FoePlayAnim(pActor, "_Walk");
        S::Head(*this, 0.0f, kHeadTurnSeconds);
    }
    // After a shot the walk waits behind the recoil and lowering animations. The body turns only
    // once the walk is really running, so it does not swing round while the gun is still coming
    // down.
    if (m_pWalk && m_pWalk->m_uiStatus == OV_ACSTATE_RUNNING)
        S::Face(*this, offset);
}

void SkarnActorBehaviour_PURSUE::UpdateNoPath()
{
    OvSgActorNode* pActor = GetActor();
    // The cool-down is dropped, so a shot is possible at once when a path is found again.
    m_fCoolDown = 0.0f;
    // At most one of the two handles is set, since starting a shot clears the walk and finishing
    // it clears the shot, so one branch is enough to bring the body to rest.
    if (m_pWalk)
    {
        m_pWalk = nullptr;
        FoePlayAnim(pActor, "_Move");
    }
    else if (m_pShoot)
    {
        m_pShoot = nullptr;
        FoePlayAnim(pActor, "_ShootToIdle");
        FoePlayAnim(pActor, "_Move", 2);
    }
    // From yaw 0 the head goes to 60 in 0.5 s, to -60 in 1 s and back to 0 in 0.5 s, an average of
    // 120 degrees per second throughout. After these 2 s without a path the pursuit is given up.
    switch (m_uiLookStep)
    {
    case 0:
        S::Head(*this, kLookAroundAngle, 0.5f);
        m_uiLookStep = 1;
        break;
    case 1:
        if (!S::HeadMoving(*this))
        {
            S::Head(*this, -kLookAroundAngle, 1.0f);
            m_uiLookStep = 2;
        }
        break;
    case 2:
        if (!S::HeadMoving(*this))
        {
            S::Head(*this, 0.0f, 0.5f);
            m_uiLookStep = 3;
        }
        break;
    default:
        if (!S::HeadMoving(*this))
            ReturnToPatrol();
        break;
    }
}

// --- ATTACK --------------------------------------------------------------------------------

SkarnActorBehaviour_ATTACK::SkarnActorBehaviour_ATTACK()
{
    // GUARD and PURSUE recognise this state by its id when they leave for it.
    m_iId = OV_ACTOR_BEHAVIOUR_ATTACK;
}

SkarnActorBehaviour_ATTACK::~SkarnActorBehaviour_ATTACK()
{
    // Covers a state destroyed without an Exit, which would otherwise keep its reference on the
    // target.
    FoeHold(m_pTarget, static_cast<OvSgActorNode*>(nullptr));
}

void SkarnActorBehaviour_ATTACK::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    OvSgActorNode* pActor = GetActor();
    S::SetAlert(*this, kRed);
    OvAnimControllerState* pCurrent = FoeCurrentAnim(pActor);
    // GUARD and PURSUE may have the gun coming up already; that animation is waited for instead of
    // starting a second raise.
    m_pShoot = pCurrent ? pCurrent : FoePlayAnim(pActor, "_IdleToShoot");
    // Counted, so a target taken out of play meanwhile is never fired at freed.
    FoeHold(m_pTarget, pActor->GetDangerDetectedActor());
    // Remembers whether the target had a parent on entry, so that Update can tell one that has
    // since left the scene from one that was never placed.
    m_bTargetPlaced = m_pTarget && m_pTarget->GetParent() ? 1u : 0u;
    OvActorAIManager::SetNode(pActor->m_AIManager.m_pFocusTarget,
                              m_pTarget ? m_pTarget->GetTransformNode() : nullptr);
}

void SkarnActorBehaviour_ATTACK::Update()
{
    if (!m_pShoot || !FoeAnimFinished(m_pShoot))
        return;
    // Cleared before the target test, so each entry gets one chance to fire, whether or not the
    // shot is made. After that Update does nothing until the state is entered again.
    m_pShoot = nullptr;
    // A target that has left the scene since the entry is not fired at; entered
    // without a target, the shot goes at nothing.
    if (FoeNodeGone(m_pTarget, m_bTargetPlaced))
        return;
    if (FoeWeapon* pWeapon = S::Weapon(*this))
        pWeapon->FireAt(m_pTarget);
    FoePlayAnim(GetActor(), "_ShootRecoil");
}

void SkarnActorBehaviour_ATTACK::Exit(OvActorStateBase* pNext)
{
    m_iMode = OV_ACTOR_STATE_FINISHED;
    // The reference is released even when there is no next state, so the target is not kept alive
    // outside the attack.
    FoeHold(m_pTarget, static_cast<OvSgActorNode*>(nullptr));
    OvSgActorNode* pActor = GetActor();
    if (pActor && pActor->GetAnimController() && pNext)
        S::BackToMoving(*this);
}
