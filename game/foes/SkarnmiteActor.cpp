/*
 * Runs a small foe on two state machines: the behaviour on top decides what it does, and its Enter
 * and Exit choose the action that supplies the animation. GUARD hands over to ATTACK when its
 * sensors or its countdown say so, and ATTACK finds its own way back only when there is no trigger
 * node. The node's Update runs the actor first and the sound steps after it, because those read
 * the action, the behaviour and the AnimDepth that the states leave behind. PostReset looks up the
 * sounds and draws the first chatter delay on which those steps rely.
 */
#include "game/foes/SkarnmiteActor.h"

#include "actor/OvActorIds.h"
#include "actor/OvActorScriptHooks.h"
#include "anim/OvAnimController.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvDefNodeRecord.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvSgTransformNode.h"
#include "game/OvAdventureGameManager.h"
#include "game/foes/FoeActorBehaviours.h"
#include "game/foes/FoeKindSupport.h"
#include "game/foes/FoeNodeSearch.h"
#include "logic/OvTriggerVolumeManager.h"
#include "platform/OvPlayerInputOptions.h"

OV_RTTI Starwake_DefSkarnmiteActorNode::s_Rtti(OV_CLASS_KIND_NODE, "Starwake_DefSkarnmiteActorNode",
                                               &OvDefActorNode::s_Rtti, OvMakeClassId("SKMD"), 0,
                                               OV_DEF_NODE_STORED_SIZE, &g_pAdventureGameManagerSlot,
                                               &OvNewObject<Starwake_DefSkarnmiteActorNode>);
// The parent named here is the actor's record, although the C++ class derives from FoeKindNode.
// DeclareAttributes compares GetRtti with the address of this record to recognise the exact class.
OV_RTTI Starwake_SgSkarnmiteActorNode::s_Rtti(OV_CLASS_KIND_NODE, "Starwake_SgSkarnmiteActorNode",
                                              &OvSgActorNode::s_Rtti, OvMakeClassId("SKMS"), 0,
                                              uint32_t(sizeof(Starwake_SgSkarnmiteActorNode)),
                                              &g_pAdventureGameManagerSlot,
                                              &OvNewObject<Starwake_SgSkarnmiteActorNode>);

namespace
{
constexpr float kChatterMin = 20.0f, kChatterMax = 50.0f;   // s between chatter sounds
// WAIT::Update writes AnimDepth as either 0 or 1, so on the rail this threshold just separates
// standing from moving.
constexpr float kMoveSoundDepth = 0.05f;                      // AnimDepth that starts the move sound
constexpr float kMinMovingSpeed = 0.01f;                      // m/s
constexpr float kMinMoveSquared = 1.4210855e-14f;
constexpr uint32_t kGreen = 0, kAmber = 1, kRed = 2;
const char* const g_apcChatter[3] = {"Skarnmite_Audio_Random1", "Skarnmite_Audio_Random2",
                                     "Skarnmite_Audio_Random3"};

// The sound steps take an enabled sound node for one that is playing. The flags are read without a
// check, so the node must not be null.
bool IsEnabled(const OvSgNode* pNode)
{
    return (pNode->m_uiBaseFlags & Bnf_Enabled) != 0;
}

void ChangeAction(OvActorStateBase& rState, int32_t iId)
{
    rState.GetActor()->m_ActionMachine.ChangeState(iId, 1, 0);
}
}  // namespace

// --- Definition ----------------------------------------------------------------------------

OvSgNode* Starwake_DefSkarnmiteActorNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                         int bWithChildren)
{
    return FoeCreateActorInstance(this, Starwake_SgSkarnmiteActorNode::s_Rtti, uiId, pcName, pParent,
                                  bWithChildren);
}

// --- Instance ------------------------------------------------------------------------------

Starwake_SgSkarnmiteActorNode::~Starwake_SgSkarnmiteActorNode()
{
    // Each counted reference is dropped by putting null in its slot. The trigger goes through its
    // setter, which keeps the count in step as on any other change.
    SetAttackTrigger(nullptr);
    for (int i = 2; i >= 0; --i)
        FoeHold(m_apChatter[i], static_cast<OvSgNode*>(nullptr));
    FoeHold(m_pMoveSound, static_cast<OvSgNode*>(nullptr));
}

void Starwake_SgSkarnmiteActorNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // For a subclass GetRtti returns another record, so only a node of exactly this class gets the
    // attribute.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    pRoot->AddAttribute("AttackTriggerNode", MakeAttributeType(ATTR_TYPE_NODE_POINTER), &m_pAttackTrigger);
}

void Starwake_SgSkarnmiteActorNode::RegisterKindStates()
{
    m_ActionMachine.RegisterState(new SkarnmiteActorAction_CUSTOM_MOVE);
    m_ActionMachine.RegisterState(new SkarnmiteActorAction_CUSTOM_ON_RAIL);
    m_BehaviourMachine.RegisterState(new FoeActorBehaviour_DEFAULT);
    m_BehaviourMachine.RegisterState(new SkarnmiteActorBehaviour_WAIT);
    m_BehaviourMachine.RegisterState(new SkarnmiteActorBehaviour_GUARD);
    m_BehaviourMachine.RegisterState(new SkarnmiteActorBehaviour_ATTACK);
}

int Starwake_SgSkarnmiteActorNode::Reset(OvMessage* pMessage)
{
    FoeStopSound(m_pMoveSound);
    for (OvSgNode* pChatter : m_apChatter)
        FoeStopSound(pChatter);
    return FoeKindNode::Reset(pMessage);
}

void Starwake_SgSkarnmiteActorNode::PostReset()
{
    OvSgActorNode::PostReset();
    m_Part.Setup(1);
    m_bTurnOnSpotAllowed = 0;
    FoeFindSound(this, m_pMoveSound, "Skarnmite_Audio_Move");
    for (int i = 0; i < 3; ++i)
        FoeFindSound(this, m_apChatter[i], g_apcChatter[i]);
    // Without this draw the timer would still hold its initial 0, and the first update outside
    // WAIT would chatter at once.
    m_fChatterTimer = OvGetActorScriptHooks().RandomFloatRange(kChatterMin, kChatterMax);
}

void Starwake_SgSkarnmiteActorNode::Update()
{
    UpdateFoeAndActor();
    UpdateMoveSound();
    UpdateChatter();
}

void Starwake_SgSkarnmiteActorNode::UpdateMoveSound()
{
    if (!m_pMoveSound)
        return;
    // CUSTOM_MOVE is left out on purpose of the rule: it plays "_Move" as well, but a guarding
    // Skarnmite stays on its spot, so a move sound still running when GUARD takes over is stopped
    // below.
    const int32_t iAction = m_ActionMachine.GetTopId();
    if (iAction == OV_ACTOR_ACTION_MOVING || iAction == SKARNMITE_ACTION_CUSTOM_ON_RAIL)
    {
        // A sound already playing goes on even when the depth drops.
        if (AnimDepth > kMoveSoundDepth && !IsEnabled(m_pMoveSound))
            m_pMoveSound->Trigger(nullptr);
    }
    else if (IsEnabled(m_pMoveSound))
    {
        m_pMoveSound->StopTrigger(nullptr);
    }
}

void Starwake_SgSkarnmiteActorNode::UpdateChatter()
{
    // The timer stands still during WAIT and goes on afterwards from the time it had left.
    if (m_BehaviourMachine.GetTopId() == OV_ACTOR_BEHAVIOUR_WAIT)
        return;
    m_fChatterTimer -= OvActorStateBase::GetFrameTime();
    if (m_fChatterTimer >= 0.0f)
        return;
    // The next delay is drawn before the sound is chosen, so a missing sound only loses its turn
    // and the next try comes 20 to 50 s later.
    m_fChatterTimer = OvGetActorScriptHooks().RandomFloatRange(kChatterMin, kChatterMax);
    // Drawn from 1 to 3, hence the n - 1 for the array index 0 to 2.
    const int32_t n = OvGetActorScriptHooks().RandomIntRange(1, 3);
    FoeTriggerSound(m_apChatter[n - 1]);
}

// --- WAIT ----------------------------------------------------------------------------------

SkarnmiteActorBehaviour_WAIT::SkarnmiteActorBehaviour_WAIT()
{
    m_iId = OV_ACTOR_BEHAVIOUR_WAIT;
}

void SkarnmiteActorBehaviour_WAIT::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    OvSgActorNode* pActor = GetActor();
    // An action already on the rail is left alone, so its animation is not started again.
    if (pActor->m_ActionMachine.GetTopId() != SKARNMITE_ACTION_CUSTOM_ON_RAIL)
        ChangeAction(*this, SKARNMITE_ACTION_CUSTOM_ON_RAIL);
    pActor->SetAnimMotion(0);
}

void SkarnmiteActorBehaviour_WAIT::Update()
{
    OvSgActorNode* pActor = GetActor();
    OvSgTransformNode* pTransform = pActor->GetTransformNode();
    if (!pTransform)
        return;
    // The two frame buffers hold the world matrix of successive frames, so the difference of their
    // translations is the distance moved in one frame, whoever moved the node.
    const OvVector3 step = pTransform->GetWorldMatrix(FrameBufferIndex.load()).GetTranslation() -
                           pTransform->GetWorldMatrix(OtherFrameBufferIndex.load()).GetTranslation();
    const float fFrameTime = GetFrameTime();
    const float fSquared = step.LengthSquared();
    // A frame time of 0 would divide by zero; the speed is then 0 and the Skarnmite counts as
    // standing.
    const float fSpeed = fFrameTime > 0.0f ? step.Length() / fFrameTime : 0.0f;
    const bool bMoving = fSquared >= kMinMoveSquared && fSpeed > kMinMovingSpeed;
    // The rate follows the measured speed so that the legs keep pace with the ground. A step of
    // 0.1 m in 0.05 s is 2 m/s and gives 2 * 0.2254902, about 0.45 of the authored rate. Standing
    // gives 1, not 0, so the controller state never freezes.
    if (OvAnimControllerState* pState = FoeCurrentAnim(pActor))
        pState->m_fSpeedMultiplier = bMoving ? fSpeed * SKARNMITE_RATE_PER_MPS : 1.0f;
    // UpdateMoveSound reads this depth later in the same node update: 1 starts the move sound,
    // while 0 only keeps a silent one from starting.
    pActor->AnimDepth = bMoving ? 1.0f : 0.0f;
}

void SkarnmiteActorBehaviour_WAIT::Exit(OvActorStateBase* pNext)
{
    m_iMode = OV_ACTOR_STATE_FINISHED;
    OvSgActorNode* pActor = GetActor();
    // Undoes what WAIT changed: the rate, the action, the animation motion and the depth. A
    // multiplier left behind would go on slowing or speeding the current controller state.
    if (OvAnimControllerState* pState = FoeCurrentAnim(pActor))
        pState->m_fSpeedMultiplier = 1.0f;
    ChangeAction(*this, OV_ACTOR_ACTION_MOVING);
    pActor->SetAnimMotion(1);
    pActor->AnimDepth = 0.0f;
}

// --- GUARD ---------------------------------------------------------------------------------

SkarnmiteActorBehaviour_GUARD::SkarnmiteActorBehaviour_GUARD()
{
    m_iId = OV_ACTOR_BEHAVIOUR_GUARD;
}

void SkarnmiteActorBehaviour_GUARD::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    OvSgActorNode* pActor = GetActor();
    pActor->m_AIManager.SetAlertLevel(kGreen);
    // A countdown of exactly 0 means "not started", which is how Update tells the first sight of
    // somebody from the later frames.
    m_fReadyCountdown = 0.0f;
    if (pActor->m_ActionMachine.GetTopId() != SKARNMITE_ACTION_CUSTOM_MOVE)
    {
        ChangeAction(*this, SKARNMITE_ACTION_CUSTOM_MOVE);
        m_bSettled = 1;
    }
}

void SkarnmiteActorBehaviour_GUARD::Update()
{
    OvSgActorNode* pActor = GetActor();
    // A full danger sensor is tested first and skips the countdown altogether.
    if (pActor->IsDangerSensorFull())
    {
        Attack();
        return;
    }
    if (pActor->GetWarningDetectedActor())
    {
        if (m_fReadyCountdown == 0.0f)
        {
            pActor->m_AIManager.SetAlertLevel(kAmber);
            FoePlayAnim(pActor, "_ReadyToAttack");
            // The countdown starts on the frame of the first sighting and is reduced from the next
            // one on. With a delay of 1 s and frames of 0.25 s it reads 1, 0.75, 0.5, 0.25 and 0,
            // so the attack comes on the fifth frame.
            m_fReadyCountdown = FoeGetGuardDelay();
            m_bSettled = 0;
            return;
        }
        m_fReadyCountdown -= GetFrameTime();
        // Reaching exactly 0 has to attack here, since the next frame would take 0 for "not
        // started" and begin the countdown again.
        if (!(m_fReadyCountdown > 0.0f))
            Attack();
        return;
    }
    // Still ready while a warning sensor reads above 0 percent.
    if (!m_bSettled && !pActor->IsWarningSensorRaised())
    {
        // Clearing the countdown makes the next sighting wait the full delay. While a sensor is
        // still raised but nobody is detected, this block is not reached and the countdown merely
        // pauses at its value.
        FoePlayAnim(pActor, "_Move");
        m_fReadyCountdown = 0.0f;
        m_bSettled = 1;
        pActor->m_AIManager.SetAlertLevel(kGreen);
    }
}

void SkarnmiteActorBehaviour_GUARD::Attack()
{
    OvSgActorNode* pActor = GetActor();
    // The alert is raised before the change of state, as GUARD::Enter sets it back to green when
    // the Skarnmite returns.
    pActor->m_AIManager.SetAlertLevel(kRed);
    pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_ATTACK, 1, 0);
}

void SkarnmiteActorBehaviour_GUARD::Exit(OvActorStateBase* pNext)
{
    m_iMode = OV_ACTOR_STATE_FINISHED;
    // An attack with no trigger node does nothing a player could see, so the
    // Skarnmite keeps showing that it has noticed them: it stays reared (its
    // action, and so its pose, left as they are) for as long as the attack
    // lasts, which without a trigger is while it still senses somebody. One
    // that never got ready (its danger sensor filled at once) rears now.
    auto* pActor = dynamic_cast<Starwake_SgSkarnmiteActorNode*>(GetActor());
    if (pActor && !pActor->m_pAttackTrigger && pNext && pNext->m_iId == OV_ACTOR_BEHAVIOUR_ATTACK)
    {
        if (m_bSettled)
            FoePlayAnim(pActor, "_ReadyToAttack");
        return;
    }
    ChangeAction(*this, OV_ACTOR_ACTION_MOVING);
}

// --- ATTACK --------------------------------------------------------------------------------

SkarnmiteActorBehaviour_ATTACK::SkarnmiteActorBehaviour_ATTACK()
{
    m_iId = OV_ACTOR_BEHAVIOUR_ATTACK;
}

void SkarnmiteActorBehaviour_ATTACK::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    auto* pActor = dynamic_cast<Starwake_SgSkarnmiteActorNode*>(GetActor());
    OvNodeBase* pTrigger = pActor ? pActor->m_pAttackTrigger : nullptr;
    if (!pTrigger)
        return;
    // Nobody detected: no node caused it.
    OvSgActorNode* pDetected = pActor->GetMostAlarmingDetectedActor();
    // The volume manager has to know the causing node before the trigger fires, because whatever
    // the trigger starts may ask for it.
    if (OvTriggerVolumeManager* pVolumes = OvTriggerVolumeManager::Get())
        pVolumes->SetTriggerNode(pDetected ? pDetected->GetTransformNode() : nullptr);
    pTrigger->Trigger(nullptr);
}

void SkarnmiteActorBehaviour_ATTACK::Exit(OvActorStateBase* pNext)
{
    m_iMode = OV_ACTOR_STATE_FINISHED;
    // Also ends the reared pose that GUARD::Exit may have left in place. GUARD::Enter starts
    // CUSTOM_MOVE afresh, and marks itself settled, only when it finds another action on top.
    ChangeAction(*this, OV_ACTOR_ACTION_MOVING);
}

void SkarnmiteActorBehaviour_ATTACK::Update()
{
    auto* pActor = dynamic_cast<Starwake_SgSkarnmiteActorNode*>(GetActor());
    // With a trigger node this state never ends itself; the change has to come from outside.
    if (!pActor || pActor->m_pAttackTrigger || pActor->GetWarningDetectedActor() || pActor->IsWarningSensorRaised())
        return;
    pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_GUARD, 1, 0);
}
