/*
 * Runs the moods of a plant that senses nearby actors and strikes along a box in front of it.
 * PostReset freezes that box as an inverse matrix and collects the streams, sounds and effects;
 * Update then adds up the frame time and lets StepState pick the next state. Each Enter method
 * sets a state and queues its animation, so the two change together. SenseRelationship drives the
 * moods before a strike, while IsInDangerBox decides who is hit during it. A hit leads to
 * VINE_STRUCK, which has no step of its own and lasts until Reset.
 */
#include "game/OvSgPropVineNode.h"

#include <cmath>
#include <cstring>

#include "actor/OvSgActorNode.h"
#include "anim/OvDefAnimStreamNode.h"
#include "anim/OvSgAnimStreamNode.h"
#include "platform/OvPlayerInputOptions.h"
#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvNodeSearch.h"
#include "core/OvSgTransformNode.h"
#include "core/OvVector4.h"
#include "game/OvPropGameServices.h"
#include "game/OvPropNodeSearch.h"
#include "logic/OvLogicMaths.h"
#include "render/debug/OvDebugManager.h"

// The adventure-game manager's class, as for OvSgPropNode.
OV_RTTI OvDefPropVineNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefPropVineNode", &OvDefPropNode::s_Rtti,
                                  OvMakeClassId("OP1D"), 0, sizeof(OvDefPropVineNode),
                                  &g_pAdventureGameManagerSlot, &OvNewObject<OvDefPropVineNode>);
OV_RTTI OvSgPropVineNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgPropVineNode", &OvSgPropNode::s_Rtti,
                                 OvMakeClassId("OP1S"), 0, sizeof(OvSgPropVineNode),
                                 &g_pAdventureGameManagerSlot, &OvNewObject<OvSgPropVineNode>);

namespace
{
const char g_acIcon[] = "Icons/OvProp.bmp";
constexpr float kMinimum = 0.1f;
constexpr float kBandHeight = 0.5f;         // actors further above or below are ignored
constexpr float kAgitationBeforeIdle = 1.0f;   // seconds of low agitation before a friend counts
constexpr float kAttackEndProgress = 0.85f;
constexpr float kEffectsAfterAttack = 0.25f;   // seconds
constexpr float kDebugLift = 0.1f;
constexpr uint32_t kFriendColour = 0xFFFF8080u;
constexpr uint32_t kFoeColour = 0xFF80FF80u;
constexpr uint32_t kCircleSegments = 32;
constexpr uint32_t kAxisY = 2;

// PostReset pairs these by index with its apStreams array, so both lists must keep the same order.
const char* const kStreamNames[5] = {"OV_ANIMATOR_Vine_Anim_VIN_Idle", "OV_ANIMATOR_Vine_Anim_VIN_Agitated_Low",
                                     "OV_ANIMATOR_Vine_Anim_VIN_Agitated_Mid",
                                     "OV_ANIMATOR_Vine_Anim_VIN_Agitated_High", "OV_ANIMATOR_Vine_Anim_VIN_Attack_01"};

// The node of that name, held by the slot (or emptied).
void LookUp(OvScriptNodeRef& rSlot, const char* pcName)
{
    // The lookup returns a counted reference. The slot takes its own first; releasing before that
    // could destroy the node while the slot is still being set.
    OvApplicationInterface* pApp = OvGetApplication();
    OvNodeBase* pFound = pApp ? pApp->FindNodeByName(pcName) : nullptr;
    rSlot.Set(pFound);
    OvNodeBase::Release(pFound);
}

OvVector4 Point4(const OvVector3& v)
{
    return OvVector4(v.x, v.y, v.z, 0.0f);
}

OvVector3 ActorPosition(OvSgActorNode* pActor)
{
    OvSgTransformNode* pTransform = pActor->GetTransformNode();
    return pTransform ? pTransform->WorldMatrix().GetTranslation() : OvVector3();
}
}  // namespace

// --- Definition ----------------------------------------------------------------------------

void OvDefPropVineNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = g_acIcon;
    s_Rtti.m_pcIcon2 = g_acIcon;
}

OvSgNode* OvDefPropVineNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    return OvCreatePropInstance(this, OvSgPropVineNode::s_Rtti, uiId, pcName, pParent, bWithChildren);
}

// --- Instance ------------------------------------------------------------------------------

void OvSgPropVineNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = g_acIcon;
    s_Rtti.m_pcIcon2 = g_acIcon;
    OvAttributeType type = MakeAttributeType(ATTR_TYPE_F32);
    // The raw bytes are copied so that m_Min holds the bit pattern of the float 0.1 without any
    // conversion.
    std::memcpy(&type.m_Min, &kMinimum, sizeof(float));
    pRoot->AddAttribute("Foe_Warning_Distance", type, &Foe_Warning_Distance);
    pRoot->AddAttribute("Friend_Warning_Distance", type, &Friend_Warning_Distance);
    pRoot->AddAttribute("Danger_Length", type, &Danger_Length);
    pRoot->AddAttribute("Danger_Width", type, &Danger_Width);
    pRoot->AddAttribute("Idle_Time", type, &Idle_Time);
    pRoot->AddAttribute("Prepare_Time", type, &Prepare_Time);
}

int OvSgPropVineNode::Reset(OvMessage* pMessage)
{
    m_uiState = VINE_START;
    m_fEffectsTime = 0.0f;
    return OvSgPropNode::Reset(pMessage);
}

void OvSgPropVineNode::PostReset()
{
    OvSgPropNode::PostReset();
    OvSgTransformNode* pEntity = GetEntity();
    if (!pEntity)
        return;
    m_InverseWorldMatrix = OvInverseAffine(pEntity->WorldMatrix());
    OvScriptNodeRef* apStreams[5] = {&m_IdleAnim, &m_AgitatedLowAnim, &m_AgitatedMidAnim, &m_AgitatedHighAnim,
                                     &m_AttackAnim};
    for (int i = 0; i < 5; ++i)
        LookUp(*apStreams[i], kStreamNames[i]);
    OvSgNode* pFirst = pEntity->GetFirstChild();
    m_DisturbedAudioNode.Set(OvFindNodeByPartialName(pFirst, "Vine_Audio_Disturbed"));
    m_AttackAudioNode.Set(OvFindNodeByPartialName(pFirst, "Vine_Audio_Attack"));
    m_AttackEffectsNode.Set(FindNodeByTag(pFirst, "attack_effects"));
}

bool OvSgPropVineNode::GetFrame(OvVector3& rPosition, OvVector3& rForward)
{
    OvSgTransformNode* pEntity = GetEntity();
    if (!pEntity)
        return false;
    const OvMatrix44& rWorld = pEntity->WorldMatrix();
    rPosition = rWorld.GetTranslation();
    const float* pfZ = rWorld.m[2];
    const float fLength = std::sqrt(pfZ[0] * pfZ[0] + pfZ[1] * pfZ[1] + pfZ[2] * pfZ[2] + pfZ[3] * pfZ[3]);
    rForward = fLength > 0.0f ? rWorld.GetRow(2) * (1.0f / fLength) : OvVector3();
    return true;
}

bool OvSgPropVineNode::SenseRelationship(uint32_t uiRelationship)
{
    OvVector3 p;
    OvVector3 f;
    if (!GetFrame(p, f))
        return false;
    // The foe sphere sits half-way along the danger box: with Danger_Length 3 its centre is 1.5
    // units ahead of the vine, where the friend sphere is centred.
    const OvVector3 centre = uiRelationship == 0 ? p : p + f * (Danger_Length * 0.5f);
    const float fRadius = uiRelationship == 0 ? Friend_Warning_Distance : Foe_Warning_Distance;
    for (OvSgNode* pNode = OvGetPropGameServices().GetFirstInstance(); pNode; pNode = pNode->m_pNextInstance)
    {
        auto* pActor = dynamic_cast<OvSgActorNode*>(pNode);
        if (!pActor || pActor->m_uiRelationshipToHumanPlayer != uiRelationship || pActor->m_fInvisibility != 0.0f)
            continue;
        const OvVector3 a = ActorPosition(pActor);
        // Height is judged apart from the radius: with a radius of 10, an actor 0.5 above the
        // centre is ignored however close it is sideways.
        if (std::fabs(a.y - centre.y) >= kBandHeight)
            continue;
        if ((a - centre).LengthSquared() < fRadius * fRadius)
            return true;
    }
    return false;
}

bool OvSgPropVineNode::IsInDangerBox(const OvVector3& point) const
{
    // In the vine's own space the box lies along the axes, so plain bounds are enough. The default
    // sizes give 0 to 3 along z and 0.5 to each side in x.
    const OvVector3 q = TransformPoint(point, m_InverseWorldMatrix);
    return q.z >= 0.0f && q.z <= Danger_Length && std::fabs(q.x) <= Danger_Width * 0.5f &&
           std::fabs(q.y) <= kBandHeight;
}

// --- States ----------------------------------------------------------------------------------

void OvSgPropVineNode::Enter(uint32_t uiState, OvScriptNodeRef& rStream, float fBlend)
{
    m_uiState = uiState;
    m_fStateTime = 0.0f;
    // m_CurrentAnim takes its own reference before the one returned by QueueAnimation is released.
    // StepAttack and the end of an attack read the stream's progress through it.
    OvSgAnimStreamNode* pNew = QueueAnimation(rStream.Get(), 1.0f, fBlend);
    m_CurrentAnim.Set(pNew);
    OvNodeBase::Release(pNew);
}

void OvSgPropVineNode::StopDisturbedSound()
{
    OvNodeBase* pSound = m_DisturbedAudioNode.Get();
    if (pSound && (pSound->m_uiBaseFlags & Bnf_Enabled))
        pSound->StopTrigger(nullptr);
}

void OvSgPropVineNode::EnterAgitatedLow()
{
    Enter(VINE_AGITATED_LOW, m_AgitatedLowAnim, 0.25f);
    StopDisturbedSound();
}

// After an attack the clock stays at zero and the vine rests for the full Idle_Time. Coming from
// low agitation the clock is preset instead, so the friend just sensed is judged without that
// wait.
void OvSgPropVineNode::EnterIdle(bool bAfterAttack)
{
    Enter(VINE_IDLE, m_IdleAnim, 0.25f);
    if (bAfterAttack)
    {
        if (OvNodeBase* pSound = m_DisturbedAudioNode.Get())
            pSound->Trigger(nullptr);
    }
    else
    {
        // Decide in the next update.
        m_fStateTime = Idle_Time;
    }
}

void OvSgPropVineNode::EnterAgitatedMid()
{
    Enter(VINE_AGITATED_MID, m_AgitatedMidAnim, 0.1f);
}

void OvSgPropVineNode::EnterAgitatedHigh()
{
    Enter(VINE_AGITATED_HIGH, m_AgitatedHighAnim, 0.1f);
}

void OvSgPropVineNode::EnterAttack()
{
    Enter(VINE_ATTACK, m_AttackAnim, 0.25f);
    StopDisturbedSound();
    if (OvNodeBase* pSound = m_AttackAudioNode.Get())
        pSound->Trigger(nullptr);
    if (auto* pEffects = dynamic_cast<OvSgNode*>(m_AttackEffectsNode.Get()))
    {
        // Reset and post-reset come before the trigger so that each attack plays the effects from
        // their start.
        OvSgNode::ResetTree(pEffects);
        OvSgNode::PostResetTree(pEffects);
        pEffects->Trigger(nullptr);
    }
    // Cancels a countdown left by the previous attack. With Idle_Time and Prepare_Time both at 0.1
    // the next attack can begin after about 0.2 seconds, before the 0.25 seconds are over, and the
    // old countdown would stop the new effects.
    m_fEffectsTime = 0.0f;
}

void OvSgPropVineNode::Update()
{
    OvSgPropNode::Update();
    if (OvPropClockFrozen())
        return;
    const float fDelta = OvPropFrameDelta();
    m_fStateTime += fDelta;
    StepState();
    // Zero also marks that no countdown runs, so the end stores exactly 0. StepState has already
    // run, so the frame that sets the 0.25 seconds takes its own time off them too.
    if (m_fEffectsTime != 0.0f)
    {
        m_fEffectsTime -= fDelta;
        if (m_fEffectsTime <= 0.0f)
        {
            if (OvNodeBase* pEffects = m_AttackEffectsNode.Get())
                pEffects->StopTrigger(nullptr);
            m_fEffectsTime = 0.0f;
        }
    }
}

void OvSgPropVineNode::StepState()
{
    const float t = m_fStateTime;
    switch (m_uiState)
    {
    case VINE_START:
        EnterAgitatedLow();
        break;
    case VINE_AGITATED_LOW:
        if (t > kAgitationBeforeIdle && SenseRelationship(0))
            EnterIdle(false);
        break;
    case VINE_IDLE:
        if (t >= Idle_Time)
        {
            // A foe alone never lifts the vine above low agitation. A friend and a foe together
            // lead to high agitation, a friend alone to the middle level and so to an attack.
            if (!SenseRelationship(0))
                EnterAgitatedLow();
            else if (SenseRelationship(1))
                EnterAgitatedHigh();
            else
                EnterAgitatedMid();
        }
        break;
    case VINE_AGITATED_MID:
        // No new sensing happens here: once Prepare_Time is over the attack starts even if the
        // friend has left.
        if (t >= Prepare_Time)
            EnterAttack();
        break;
    case VINE_AGITATED_HIGH:
        if (t >= Prepare_Time)
        {
            // A foe nearby holds the attack back. If the friend leaves first the vine calms down,
            // if the foe leaves first it strikes, and with both still near it asks again on the
            // next update.
            if (!SenseRelationship(0))
                EnterAgitatedLow();
            else if (!SenseRelationship(1))
                EnterAttack();
        }
        break;
    case VINE_ATTACK:
        StepAttack();
        break;
    case VINE_ATTACK_END:
    {
        auto* pStream = dynamic_cast<OvSgAnimStreamNode*>(m_CurrentAnim.Get());
        if (pStream && pStream->IsPlaying())
            break;
        EnterIdle(true);
        m_fEffectsTime = kEffectsAfterAttack;
        break;
    }
    default:
        break;
    }
}

void OvSgPropVineNode::StepAttack()
{
    // An attack whose stream was never queued (or has no length) ends at once.
    auto* pStream = dynamic_cast<OvSgAnimStreamNode*>(m_CurrentAnim.Get());
    const OvDefAnimStreamNode* pDef = pStream ? pStream->GetStreamDefinition() : nullptr;
    float fProgress = 1.0f;
    // The stream's start time is taken off first. With a start of 2, a duration of 4 and LocalTime
    // 5.5 the progress is 3.5 / 4 = 0.875, past the limit of 0.85, so the strike is over.
    if (pStream && pDef && pDef->m_fDuration > 0.0f)
        fProgress = (pStream->LocalTime - pDef->m_fStartTime) / pDef->m_fDuration;
    if (fProgress > kAttackEndProgress)
    {
        m_uiState = VINE_ATTACK_END;
        m_fStateTime = 0.0f;
        return;
    }
    for (OvSgNode* pNode = OvGetPropGameServices().GetFirstInstance(); pNode; pNode = pNode->m_pNextInstance)
    {
        auto* pActor = dynamic_cast<OvSgActorNode*>(pNode);
        if (!pActor || pActor->m_uiRelationshipToHumanPlayer != 0 || !IsInDangerBox(ActorPosition(pActor)))
            continue;
        OvGetPropGameServices().KillActor(pActor, "venom");
        // Returning at once limits a strike to one victim, the first in list order, and avoids
        // following the link of a list that the kill may have changed.
        m_uiState = VINE_STRUCK;
        return;
    }
}

void OvSgPropVineNode::DebugRender()
{
    OvDebugManager* pDebug = OvDebugManager::Get();
    OvSgTransformNode* pEntity = GetEntity();
    OvVector3 p;
    OvVector3 f;
    if (!pDebug || !pEntity || !GetFrame(p, f))
        return;
    // The outline follows the entity's current matrix, whereas IsInDangerBox keeps the one from
    // PostReset, so the two agree only while the entity has not moved since.
    const OvMatrix44& rWorld = pEntity->WorldMatrix();
    const float w = Danger_Width * 0.5f;
    const float l = Danger_Length;
    const OvVector3 aCorners[4] = {{-w, kDebugLift, 0.0f}, {w, kDebugLift, 0.0f}, {w, kDebugLift, l},
                                   {-w, kDebugLift, l}};
    OvVector4 aWorld[4];
    for (int i = 0; i < 4; ++i)
        aWorld[i] = Point4(TransformPoint(aCorners[i], rWorld));
    pDebug->DrawQuadOutline(OV_DEBUG_WHITE, aWorld[0], aWorld[1], aWorld[2], aWorld[3]);
    const OvVector3 lift(0.0f, kDebugLift, 0.0f);
    pDebug->DrawCircle(kFriendColour, Point4(p + lift), Friend_Warning_Distance, kCircleSegments, 0, kAxisY);
    pDebug->DrawCircle(kFoeColour, Point4(p + f * (l * 0.5f) + lift), Foe_Warning_Distance, kCircleSegments, 0,
                       kAxisY);
}
