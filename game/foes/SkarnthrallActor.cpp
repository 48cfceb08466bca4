/*
 * Builds two related foe kinds on one shared base. The base declares the common settings, sets up
 * the foe part and, each late update, runs the look and then turns the head and neck joints, while
 * each kind supplies its own states. The Skarnthrall adds sounds and two lightning arcs, which
 * LinkKindNodes finds at the end of PostReset. An arc's enabled flag is its on/off state: linking
 * and Reset clear it, ArcsOnto aims the arc and sets it, and ReAimArcs moves the far end among the
 * joints. Calls to the lightning driver are left out when there is none.
 */
#include "game/foes/SkarnthrallActor.h"

#include <functional>

#include "actor/OvActorPhysics.h"
#include "anim/OvDefAnimatorNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvDefNodeRecord.h"
#include "core/OvManagerBase.h"
#include "core/OvNodeSearch.h"
#include "core/OvRandom.h"
#include "core/OvSgTransformNode.h"
#include "game/foes/FoeEffects.h"
#include "game/foes/FoeKindSupport.h"
#include "game/foes/FoeNodeSearch.h"
#include "game/foes/SkarnthrallActorBehaviours.h"
#include "platform/OvPlayerInputOptions.h"

OV_RTTI Starwake_DefSkarnthrallActorNode::s_Rtti(OV_CLASS_KIND_NODE, "Starwake_DefSkarnthrallActorNode",
                                                 &OvDefActorNode::s_Rtti, OvMakeClassId("SKTD"), 0,
                                                 OV_DEF_NODE_STORED_SIZE, &g_pAdventureGameManagerSlot,
                                                 &OvNewObject<Starwake_DefSkarnthrallActorNode>);
OV_RTTI Starwake_SgSkarnthrallActorNode::s_Rtti(OV_CLASS_KIND_NODE, "Starwake_SgSkarnthrallActorNode",
                                                &OvSgActorNode::s_Rtti, OvMakeClassId("SKTS"), 0,
                                                uint32_t(sizeof(Starwake_SgSkarnthrallActorNode)),
                                                &g_pAdventureGameManagerSlot,
                                                &OvNewObject<Starwake_SgSkarnthrallActorNode>);
OV_RTTI Starwake_DefDiverActorNode::s_Rtti(OV_CLASS_KIND_NODE, "Starwake_DefDiverActorNode", &OvDefActorNode::s_Rtti,
                                           OvMakeClassId("DIVD"), 0, OV_DEF_NODE_STORED_SIZE,
                                           &g_pAdventureGameManagerSlot, &OvNewObject<Starwake_DefDiverActorNode>);
OV_RTTI Starwake_SgDiverActorNode::s_Rtti(OV_CLASS_KIND_NODE, "Starwake_SgDiverActorNode", &OvSgActorNode::s_Rtti,
                                          OvMakeClassId("DIVS"), 0, uint32_t(sizeof(Starwake_SgDiverActorNode)),
                                          &g_pAdventureGameManagerSlot, &OvNewObject<Starwake_SgDiverActorNode>);

// The position in this table is the index into m_apSounds, so the order must match the sound
// constants. The plods stay together at the end because PlayFootsteps scans from the first plod
// index up to the count.
const char* const g_apcSkarnthrallSoundNames[SKARNTHRALL_SOUND_COUNT] = {
    "Skarnthrall_Audio_Stun",   "Skarnthrall_Audio_Arms_Up", "Skarnthrall_Audio_Arms_Down",
    "Skarnthrall_Audio_Search", "Skarnthrall_Audio_Plod1",   "Skarnthrall_Audio_Plod2",
    "Skarnthrall_Audio_Plod3",  "Skarnthrall_Audio_Plod4",
};

namespace
{
// The kind's states, registered in this order before the actor's own.
template <class Action, class Patrol, class Guard, class Pursue, class Attack, class Follow, class Dead>
void RegisterStates(OvSgActorNode& rActor)
{
    // The state types are told apart only by their place in the template argument list. Two
    // swapped arguments would still compile and would merely change the order of registration.
    rActor.m_ActionMachine.RegisterState(new Action);
    rActor.m_BehaviourMachine.RegisterState(new FoeActorBehaviour_DEFAULT);
    rActor.m_BehaviourMachine.RegisterState(new Patrol);
    rActor.m_BehaviourMachine.RegisterState(new Guard);
    rActor.m_BehaviourMachine.RegisterState(new Pursue);
    rActor.m_BehaviourMachine.RegisterState(new Attack);
    rActor.m_BehaviourMachine.RegisterState(new Follow);
    rActor.m_BehaviourMachine.RegisterState(new Dead);
}

// The last segment of a name: what follows its last '/', '\' or '|' (a
// separator in the first character does not count).
const char* LastSegment(const char* pcName)
{
    // "Left_Group|Arc_Right" gives "Arc_Right", so a group's name cannot decide the side of an
    // arc. "/Left" comes back whole, and a name that ends in a separator gives an empty segment.
    const char* pcAfter = pcName;
    // Skipping the first character is only possible when there is one; on an empty name the scan
    // would otherwise start beyond the terminator.
    for (const char* p = pcName + (*pcName ? 1 : 0); *p; ++p)
    {
        if (*p == '/' || *p == '\\' || *p == '|')
            pcAfter = p + 1;
    }
    return pcAfter;
}
}  // namespace

// --- Shared ----------------------------------------------------------------------------------

void SkarnthrallKindNode::DeclareKindAttributes(OvAttribute* pRoot)
{
    const OvAttributeType checkBox = MakeAttributeType(0x405u);
    pRoot->AddAttribute("Guard_Time", MakeAttributeType(ATTR_TYPE_F32), &m_Part.Guard_Time);
    pRoot->AddAttribute("Guard_Pause", checkBox, &m_Part.Guard_Pause);
    pRoot->AddAttribute("Patrol_Pause_Time", FoePauseTimeType(), &m_Part.Patrol_Pause_Time);
    pRoot->AddAttribute("Swoosh_Fixed_XZ", checkBox, &m_Part.Swoosh_Fixed_XZ);
}

void SkarnthrallKindNode::PostReset()
{
    OvSgActorNode::PostReset();
    m_Part.Setup(1);
    m_bTurnOnSpotAllowed = 0;
    // Comes last and is the kind's own hook, so a kind links its extra nodes after the actor and
    // the foe part are set up.
    LinkKindNodes();
}

void SkarnthrallKindNode::Update()
{
    UpdateFoeAndActor();
}

void SkarnthrallKindNode::LateUpdate()
{
    m_Part.UpdateLook();
    TurnHeadAndNeckJoints();
}

// --- Skarnthrall -----------------------------------------------------------------------------

OvSgNode* Starwake_DefSkarnthrallActorNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                           int bWithChildren)
{
    return FoeCreateActorInstance(this, Starwake_SgSkarnthrallActorNode::s_Rtti, uiId, pcName, pParent,
                                  bWithChildren);
}

Starwake_SgSkarnthrallActorNode::~Starwake_SgSkarnthrallActorNode()
{
    // FoeHold with null empties a counted slot and gives the reference back.
    FoeHold(m_pRightArc, static_cast<OvSgNode*>(nullptr));
    FoeHold(m_pLeftArc, static_cast<OvSgNode*>(nullptr));
    for (uint32_t i = SKARNTHRALL_SOUND_COUNT; i-- > 0;)
        FoeHold(m_apSounds[i], static_cast<OvSgNode*>(nullptr));
}

void Starwake_SgSkarnthrallActorNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // Only a node of exactly this class declares the settings; for a subclass GetRtti differs and
    // nothing is added.
    if (pRoot && GetRtti() == &s_Rtti)
        DeclareKindAttributes(pRoot);
}

void Starwake_SgSkarnthrallActorNode::RegisterKindStates()
{
    // The arguments must follow the parameter order of RegisterStates: action, patrol, guard,
    // pursue, attack, follow, dead.
    RegisterStates<SkarnthrallActorAction_CUSTOM, SkarnthrallActorBehaviour_PATROL, SkarnthrallActorBehaviour_GUARD,
                   SkarnthrallActorBehaviour_PURSUE, SkarnthrallActorBehaviour_ATTACK,
                   SkarnthrallActorBehaviour_FOLLOW, SkarnthrallActorBehaviour_DEAD>(*this);
}

int Starwake_SgSkarnthrallActorNode::Reset(OvMessage* pMessage)
{
    for (OvSgNode* pSound : m_apSounds)
        FoeStopSound(pSound);
    FoeKindNode::Reset(pMessage);
    // Done after the base reset, so the arcs end up off whatever that reset did to them. The
    // result is 1 regardless of what the base returns.
    ArcsOff();
    return 1;
}

void Starwake_SgSkarnthrallActorNode::LinkKindNodes()
{
    for (uint32_t i = 0; i < SKARNTHRALL_SOUND_COUNT; ++i)
        FoeFindSound(this, m_apSounds[i], g_apcSkarnthrallSoundNames[i]);
    FoeLightningDriver* pDriver = FoeGetLightningDriver();
    OvSgNode* pParent = GetParent();
    // The search is skipped once both arcs are held. If just one is missing it runs in full, and
    // may also replace the one already held. It starts at the parent's first child, so the arcs
    // are looked for beside the actor and not only below it.
    if ((!m_pLeftArc || !m_pRightArc) && pDriver && pParent)
    {
        // Every arc in search order; a later match replaces an earlier one.
        FindNodeInSearchOrder(pParent->GetFirstChild(), [&](OvSgNode* pNode) {
            if (!pDriver->IsLightning(pNode))
                return false;
            // The match ignores case and tries "left" first, so a segment that contains both words
            // becomes the left arc.
            const char* pcSegment = LastSegment(pNode->GetNameOrDefault());
            if (OvManagerBase::ContainsNoCase(pcSegment, "left"))
                FoeHold(m_pLeftArc, pNode);
            else if (OvManagerBase::ContainsNoCase(pcSegment, "right"))
                FoeHold(m_pRightArc, pNode);
            // Returning false keeps the search going; true would end it at this node and could
            // leave the other arc unfound.
            return false;
        });
    }
    for (OvSgNode* pArc : {GetArc(0), GetArc(1)})
    {
        if (!pArc)
            continue;
        // Arcs start switched off even without a driver. ArcsOnto skips enabled arcs, so one left
        // on here would never be given its target.
        pArc->m_uiBaseFlags &= ~Bnf_Enabled;
        if (pDriver)
            pDriver->SetStartNode(pArc, GetTransformNode());
    }
}

void Starwake_SgSkarnthrallActorNode::Update()
{
    // The actor is updated before the footsteps, which read the foot probes in its physics.
    SkarnthrallKindNode::Update();
    PlayFootsteps();
}

void Starwake_SgSkarnthrallActorNode::PlayFootsteps()
{
    // The foot constants index the probes, so nothing is asked of them until the full set exists.
    if (m_Physics.m_Rays.size() != OV_PROBE_COUNT)
        return;
    for (uint32_t uiFoot : {OV_PROBE_FOOT_LEFT, OV_PROBE_FOOT_RIGHT})
    {
        if (!m_Physics.IsFootDown(uiFoot))
            continue;
        // Rebuilt for each foot, so the second foot sees the flags as the first one left them.
        // There is one slot for each plod sound, so the list cannot overflow.
        OvSgNode* apQuiet[SKARNTHRALL_SOUND_COUNT - SKARNTHRALL_SOUND_FIRST_PLOD];
        int32_t iCount = 0;
        for (uint32_t i = SKARNTHRALL_SOUND_FIRST_PLOD; i < SKARNTHRALL_SOUND_COUNT; ++i)
        {
            if (m_apSounds[i] && !(m_apSounds[i]->m_uiBaseFlags & Bnf_Enabled))
                apQuiet[iCount++] = m_apSounds[i];
        }
        // Only plods that are linked and not playing are candidates. With none left the step is
        // silent, rather than cutting off a sound that is still running, and with one left no
        // random number is drawn.
        if (iCount == 1)
            FoeTriggerSound(apQuiet[0]);
        else if (iCount > 1)
            FoeTriggerSound(apQuiet[RandomIntRange(0, iCount - 1)]);
    }
}

OvSgNode* Starwake_SgSkarnthrallActorNode::GetArc(uint32_t bRight) const
{
    OvSgNode* pArc = bRight ? m_pRightArc : m_pLeftArc;
    // A held arc may already be gone from the scene even though its reference keeps the object
    // alive. All use of the arcs goes through this check, so callers have to expect null.
    return FoeNodeGone(pArc, 1) ? nullptr : pArc;
}

void Starwake_SgSkarnthrallActorNode::ArcsOff()
{
    for (OvSgNode* pArc : {GetArc(0), GetArc(1)})
    {
        if (pArc)
            pArc->m_uiBaseFlags &= ~Bnf_Enabled;
    }
}

void Starwake_SgSkarnthrallActorNode::ArcsOnto(OvSgTransformNode* pBody)
{
    FoeLightningDriver* pDriver = FoeGetLightningDriver();
    for (OvSgNode* pArc : {GetArc(0), GetArc(1)})
    {
        // An arc that is already on keeps its target, so calling this every frame does not restart
        // it. To move the arcs to another body, call ArcsOff first.
        if (!pArc || (pArc->m_uiBaseFlags & Bnf_Enabled))
            continue;
        if (pDriver)
            pDriver->SetEndNode(pArc, pBody);
        // The end node is set and the arc reset before the flag goes on, so the arc never runs
        // with the end or the progress of its last use.
        pArc->Reset(nullptr);
        pArc->m_uiBaseFlags |= Bnf_Enabled;
    }
}

void Starwake_SgSkarnthrallActorNode::ReAimArcs(uint32_t uiJointCount)
{
    FoeLightningDriver* pDriver = FoeGetLightningDriver();
    // Joints 2..n-6 exist only on rigs of more than seven joints.
    if (!pDriver || uiJointCount <= 7)
        return;
    for (OvSgNode* pArc : {GetArc(0), GetArc(1)})
    {
        // The remainder lies in 0..n-8, so adding 2 gives joints 2..n-6. A rig of 20 joints gives
        // 2 to 14, and one of 8 always gives 2. With 7 joints the divisor would be 0, and with
        // fewer the unsigned subtraction would wrap. Each arc draws its own joint, so the two can
        // hit different places.
        if (pArc)
            pDriver->SetEndEntityBone(pArc, int32_t(OvRandom::Engine().Next() % (uiJointCount - 7) + 2));
    }
}

// --- Diver -----------------------------------------------------------------------------------

OvSgNode* Starwake_DefDiverActorNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                     int bWithChildren)
{
    return FoeCreateActorInstance(this, Starwake_SgDiverActorNode::s_Rtti, uiId, pcName, pParent, bWithChildren);
}

void Starwake_SgDiverActorNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The same exact-class test as for the Skarnthrall, but against the Diver's own record; the
    // settings themselves are shared.
    if (pRoot && GetRtti() == &s_Rtti)
        DeclareKindAttributes(pRoot);
}

void Starwake_SgDiverActorNode::RegisterKindStates()
{
    // Same roles in the same order as for the Skarnthrall, each filled by the Diver's own state
    // class; DEFAULT comes from RegisterStates for both.
    RegisterStates<DiverActorAction_CUSTOM, DiverActorBehaviour_PATROL, DiverActorBehaviour_GUARD,
                   DiverActorBehaviour_PURSUE, DiverActorBehaviour_ATTACK, DiverActorBehaviour_FOLLOW,
                   DiverActorBehaviour_DEAD>(*this);
}
