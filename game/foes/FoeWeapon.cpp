/*
 * Runs a foe's shots, sight sweep, target marker and patrol route from the scene nodes around its
 * owner. Reset empties the part and Setup then finds the nodes again, so the scene's laser lands
 * in bolt 0, the pattern for later copies. Each frame Update moves bolts, senses and picks the
 * sweep's target colour; UpdateLook turns the yaw channels and lets the sweep fade towards that
 * colour. FireAt takes a bolt from the pool, and FindPatrolRoute prepares the path for patrols.
 */
#include "game/foes/FoeWeapon.h"

#include "actor/OvActorIds.h"
#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"
#include "actor/OvSgActorRigidBodyNode.h"
#include "core/OvDefNode.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvNodeSearch.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvFoeWeaponOps.h"
#include "game/foes/FoeEffects.h"
#include "game/foes/FoeNodeSearch.h"
#include "logic/OvSplineNode.h"

namespace
{
constexpr float kBoltSpeed = 20.0f;   // m/s
// Within this squared distance (m²) of its route's start a foe counts as standing on it.
constexpr float kOnRouteStartSquare = 0.25f * 0.25f;
constexpr uint32_t kEpisodeOfBlasters = 1;

// Where the part's searches start: the owner's parent's first child (so the
// owner and its siblings come first), or the owner alone without a parent.
OvSgNode* SearchStart(OvSgActorNode* pOwner)
{
    if (!pOwner)
        return nullptr;
    OvSgNode* pParent = pOwner->GetParent();
    return pParent ? pParent->GetFirstChild() : pOwner;
}

// FindDescendantByTag's result for a search start: the node with a reference.
OvSgNode* TaggedFrom(OvSgNode* pStart, const char* pcTag)
{
    OvSgNode* pFound = FindNodeByTag(pStart, pcTag);
    if (pFound)
        pFound->AddRef();
    return pFound;
}

// The sweep's ray gets this body as the one to skip, so a foe does not cut its own swooshes.
OvCollisionObject* OwnerBody(OvSgActorNode* pOwner)
{
    return pOwner ? pOwner->m_Physics.m_pBody : nullptr;
}

int FireAtOp(FoeWeapon* pWeapon, OvSgActorNode* pTarget)
{
    return pWeapon->FireAt(pTarget);
}

// Changes the setting only: m_fPauseTime keeps its value until Reset copies the new one.
void SetPatrolPauseTimeOp(FoeWeapon* pWeapon, float fSeconds)
{
    pWeapon->Patrol_Pause_Time = fSeconds;
}

// The adventure-game manager's actor services reach foe parts through these.
const OvFoeWeaponOps g_FoeWeaponOps{&FireAtOp, &SetPatrolPauseTimeOp};
// The constructor of this static object installs the table during static initialisation, so no
// other code has to call for it. The table must outlive the call, since only its address is
// passed.
struct RegisterFoeWeaponOps
{
    RegisterFoeWeaponOps() { OvSetFoeWeaponOps(&g_FoeWeaponOps); }
} g_RegisterFoeWeaponOps;
}  // namespace

FoeWeapon::FoeWeapon(float fFocusSpeed, float fAimSpeed) : m_FocusYaw(fFocusSpeed), m_AimYaw(fAimSpeed)
{
    // The part's own reference: no release ever destroys the embedded marker.
    m_TargetMarker.AddRef();
}

FoeWeapon::~FoeWeapon()
{
    // The owner's node fields let go of the marker before it goes with the part
    // (the kind's members die before its actor base releases them).
    if (m_pOwner)
        for (OvNodeBase** ppField : {&m_pOwner->m_AIManager.m_pFocusTarget, &m_pOwner->m_AIManager.m_pAimTarget,
                                     &m_pOwner->m_AIManager.TargetNode, &m_pOwner->m_AIManager.SaveTargetNode})
            if (*ppField == &m_TargetMarker)
                OvActorAIManager::SetNode(*ppField, nullptr);
    FoeHold<OvSgSplineNode>(m_pRoute, nullptr);
    FoeHold<OvSgNode>(m_pShootSound, nullptr);
    m_Path.Clear();
}

OvSgSplineNode* FoeWeapon::GetRoute() const
{
    if (!m_pRoute || m_pRoute->IsDeletePending())
        return nullptr;
    // Taken out of the scene: only this part still holds it.
    return m_pRoute->GetRefCount() > 1 ? m_pRoute : nullptr;
}

void FoeWeapon::Reset()
{
    if (m_pShootSound)
        m_pShootSound->StopTrigger(nullptr);
    // With one Setup per Reset, bolt 0 holds the scene's own laser, so its node stays in the tree.
    // The records from 1 on hold copies made by ChooseBolt, which are removed.
    m_aBolts[0].Reset();
    for (uint32_t i = 1; i < m_uiBoltCount; ++i)
    {
        LaserBolt& rBolt = m_aBolts[i];
        rBolt.Reset();
        // The copies FireAt made leave the scene and are let go.
        if (rBolt.m_pLaser)
            rBolt.m_pLaser->RemoveFromTree(1, 1);
        rBolt.Setup(nullptr, nullptr, kBoltSpeed, m_bBoltsTrackMuzzle);
    }
    m_FocusYaw.Zero();
    m_AimYaw.Zero();
    m_LookSweep.Reset();
    m_fPauseTime = Patrol_Pause_Time;
    OnPatrolSpline = 0;
    FoeHold<OvSgSplineNode>(m_pRoute, nullptr);
    m_Path.Clear();
    // Cleared only after the loop above has used it. Setup appends at this index, so a count left
    // over would put the scene's laser behind old records.
    m_uiBoltCount = 0;
}

// Without a driver both swoosh slots stay null, but the look and base nodes are still searched
// for.
void FoeWeapon::FindSweepNodes(OvSgNode* apNodes[4])
{
    OvSgNode* pStart = SearchStart(m_pOwner);
    const FoeSwooshDriver* pDriver = FoeGetSwooshDriver();
    apNodes[0] = apNodes[1] = nullptr;
    if (pDriver)
    {
        apNodes[0] = FindNodeInSearchOrder(pStart, [pDriver](OvSgNode* pNode) { return pDriver->IsSwoosh(pNode); });
        // The plain search adds no reference, unlike TaggedFrom; this one lets BindSweep release
        // all four entries alike.
        if (apNodes[0])
            apNodes[0]->AddRef();
        apNodes[1] = TaggedFrom(pStart, "Swoosh2");
    }
    apNodes[2] = TaggedFrom(pStart, "SwooshLook");
    apNodes[3] = TaggedFrom(pStart, "SwooshBase");
}

void FoeWeapon::BindSweep(const OvActorSensorParams* pSensor)
{
    OvSgNode* apNodes[4];
    FindSweepNodes(apNodes);
    m_LookSweep.SetNodes(apNodes[0], apNodes[1], apNodes[2], apNodes[3], pSensor ? pSensor->FovX : 0.0f,
                         pSensor ? pSensor->Distance : 0.0f);
    // SetNodes has taken its own references by now, so the ones from the search are given back.
    for (OvSgNode* pNode : apNodes)
        OvNodeBase::Release(pNode);
}

void FoeWeapon::Setup(uint32_t bBoltsTrackMuzzle)
{
    OvSgNode* pStart = SearchStart(m_pOwner);
    OvSgNode* pLaser = TaggedFrom(pStart, "Laser");
    OvSgNode* pMuzzle = TaggedFrom(pStart, "LaserLoc");
    m_bBoltsTrackMuzzle = bBoltsTrackMuzzle;
    // Both nodes are needed. If either is missing no record is added, and FireAt then sends its
    // events but launches nothing and stays silent.
    if (pLaser && pMuzzle && m_uiBoltCount < OV_FOE_BOLT_COUNT)
        m_aBolts[m_uiBoltCount++].Setup(pLaser, pMuzzle, kBoltSpeed, bBoltsTrackMuzzle);
    OvNodeBase::Release(pLaser);
    OvNodeBase::Release(pMuzzle);
    BindSweep(m_pOwner ? m_pOwner->m_AIManager.m_aSensors[OV_SENSOR_SIGHT_WARNING].m_pParams : nullptr);
    // This search returns no reference of its own, so FoeHold's is the only one and nothing is
    // released here.
    FoeHold(m_pShootSound, FindDescendantByPartialName(pStart, "_Audio_Shoot"));
}

void FoeWeapon::RebindLookSweep(const OvActorSensorParams* pSensor)
{
    // Has to precede BindSweep, because it lets go of the very nodes that BindSweep sets. It also
    // restarts the fade from green at alpha 0.
    m_LookSweep.Reset();
    BindSweep(pSensor);
}

void FoeWeapon::PlaceTargetMarkerAt(OvSgNode* pNode)
{
    const OvSgTransformNode* pTransform = pNode ? pNode->GetTransformNode() : nullptr;
    // A node without a transform leaves the marker where it was.
    if (!pTransform)
        return;
    *m_TargetMarker.GetLocalMatrixForWrite() = pTransform->GetWorldMatrix(OtherFrameBufferIndex.load());
    m_TargetMarker.UpdateWorldMatrix();
    m_TargetMarker.CommitWorldMatrix();
}

void FoeWeapon::StepFocusYawTowards(float fAngle)
{
    m_FocusYaw.StepTowards(fAngle, OvSgNode::GetClockDeltaTime());
}

// The order matters: bolts first, then sensing, then the marker and sweep colour that depend on
// what was sensed. With the clock stopped only the bolts are skipped.
void FoeWeapon::Update()
{
    if (!m_pOwner)
        return;
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    if (OvSgNode::GetClockDeltaTime() != 0.0f && m_uiBoltCount)
    {
        const char* pcDamage = pGame && pGame->GetEpisode() == int32_t(kEpisodeOfBlasters) ? "blaster" : "beam";
        for (uint32_t i = 0; i < m_uiBoltCount; ++i)
        {
            LaserBolt& rBolt = m_aBolts[i];
            // A bolt whose Update returns non-zero is passed over; its victim is looked at only
            // once Update returns 0.
            if (!rBolt.IsActive() || rBolt.Update(OwnerBody(m_pOwner)))
                continue;
            if (OvSgActorNode* pVictim = rBolt.m_pVictim)
            {
                // Cleared before Kill, so the record no longer names the victim while Kill runs
                // and one hit kills once.
                rBolt.m_pVictim = nullptr;
                pVictim->Kill(pcDamage);
            }
        }
    }

    m_pOwner->m_AIManager.SenseActors(0);

    // With nobody detected the marker is not moved, so it keeps marking the last place an actor
    // was seen.
    if (OvSgActorNode* pDetected = m_pOwner->GetMostAlarmingDetectedActor())
        PlaceTargetMarkerAt(pDetected->GetTransformNode());

    const OvSgActorNode* pPlayer = pGame ? pGame->GetPlayerActorNode() : nullptr;
    // The sweep shows while a sensor is active or the player is in a stealth area. Alert level 0
    // gives green, 1 yellow and anything higher red.
    if (m_pOwner->m_AIManager.ActiveSensors || (pPlayer && pPlayer->m_AIManager.StealthArea))
    {
        const uint32_t uiLevel = m_pOwner->m_AIManager.m_uiAlertLevel;
        m_LookSweep.SetTargetColour(uiLevel == 0   ? OvVector3(0.0f, 1.0f, 0.0f)
                                    : uiLevel == 1 ? OvVector3(1.0f, 1.0f, 0.0f)
                                                   : OvVector3(1.0f, 0.0f, 0.0f));
        if (m_LookSweep.HasSwoosh())
            m_LookSweep.SetTargetAlpha(1.0f);
    }
    else if (m_LookSweep.HasSwoosh())
    {
        // Only alpha changes, so the sweep fades out in the last colour set rather than turning
        // green first.
        m_LookSweep.SetTargetAlpha(0.0f);
    }
}

void FoeWeapon::UpdateLook()
{
    if (!m_pOwner)
        return;
    const float fFrameTime = OvSgNode::GetClockDeltaTime();
    if (fFrameTime != 0.0f)
    {
        FoeYawChannel* apChannels[2] = {&m_FocusYaw, &m_AimYaw};
        OvNodeBase* apTargets[2] = {m_pOwner->m_AIManager.m_pFocusTarget, m_pOwner->m_AIManager.m_pAimTarget};
        // Index 0 pairs the focus channel with the focus target, index 1 the aim channel with the
        // aim target. A null target, or one that is no transform node, fails the cast and leaves
        // its channel unsteered.
        for (int i = 0; i < 2; ++i)
            if (auto* pTarget = dynamic_cast<OvSgTransformNode*>(apTargets[i]))
                apChannels[i]->StepTowards(m_pOwner->GetYawTo(pTarget->WorldMatrix().GetTranslation()), fFrameTime);
    }
    m_FocusYaw.Step(fFrameTime);
    m_AimYaw.Step(fFrameTime);
    // A non-zero setting keeps the sweep level when the foe tilts; otherwise it leans with the
    // foe's own up vector.
    const OvVector3 up = Swoosh_Fixed_XZ ? OvVector3(0.0f, 1.0f, 0.0f) : m_pOwner->m_vUp;
    m_LookSweep.Update(OwnerBody(m_pOwner), up);
}

// Prefers an idle record, then a new copy of the first laser, and falls back on bolt 0 even if it
// is active. With all 20 records busy, the next shot therefore reuses bolt 0.
LaserBolt& FoeWeapon::ChooseBolt()
{
    for (uint32_t i = 0; i < m_uiBoltCount; ++i)
        if (!m_aBolts[i].IsActive())
            return m_aBolts[i];
    LaserBolt& rFirst = m_aBolts[0];
    if (m_uiBoltCount >= OV_FOE_BOLT_COUNT || !rFirst.m_pLaser)
        return rFirst;
    OvDefNode* pDefinition = rFirst.m_pLaser->GetDefinition();
    OvSgNode* pCopy = pDefinition ? pDefinition->CreateInstance(0, nullptr, rFirst.m_pLaser->GetParent(), 1) : nullptr;
    if (!pCopy)
        return rFirst;
    // The count grows only once a copy exists, so a failed copy leaves no empty record in the
    // pool.
    LaserBolt& rNew = m_aBolts[m_uiBoltCount++];
    rNew.Setup(pCopy, rFirst.m_pMuzzle, kBoltSpeed, m_bBoltsTrackMuzzle);
    // The record holds its own reference after Setup, so the one from CreateInstance is given
    // back.
    OvNodeBase::Release(pCopy);
    return rNew;
}

int FoeWeapon::FireAt(OvSgActorNode* pTarget)
{
    if (!m_pOwner)
        return 0;
    // Sent before the bolt count is checked, so scripts hear of the attack even from a foe without
    // bolts.
    m_pOwner->SendActorScriptEvent(m_pOwner->SaveGame_Behaviour == OV_ACTOR_BEHAVIOUR_GUARD ? "GuardAttack"
                                                                                             : "PatrolAttack",
                                   0);
    if (OvSgActorNode* pAlarming = m_pOwner->GetMostAlarmingDetectedActor())
        pAlarming->SendPlayerScriptEvent("FiredAtByEnemy");
    if (m_uiBoltCount == 0)
        return 0;
    LaserBolt& rBolt = ChooseBolt();
    // Taken before Launch so that a reused bolt already in flight is not counted as a new launch:
    // FireAt then returns 0, though the sound still plays.
    const bool bWasInFlight = rBolt.IsInFlight();
    rBolt.Launch(pTarget);
    const int iLaunched = !bWasInFlight && rBolt.IsInFlight() ? 1 : 0;
    if (m_pShootSound)
    {
        // An enabled sound node plays as a copy at its drawn position; a disabled one is triggered
        // itself.
        if (m_pShootSound->m_uiBaseFlags & Bnf_Enabled)
        {
            const OvSgTransformNode* pTransform = m_pShootSound->GetTransformNode();
            FoePlaySoundCopy(m_pShootSound, pTransform ? pTransform->GetWorldMatrix(OtherFrameBufferIndex.load()).GetTranslation()
                                                       : OvVector3());
        }
        else
        {
            m_pShootSound->Trigger(nullptr);
        }
    }
    return iLaunched;
}

// Prefers the AI manager's current spline and otherwise takes the first spline node below the
// owner. The path is cleared first, so every early exit leaves it empty rather than leading to an
// old route.
void FoeWeapon::FindPatrolRoute()
{
    m_Path.Clear();
    OvSgSplineNode* pRoute = nullptr;
    if (m_pOwner)
    {
        pRoute = dynamic_cast<OvSgSplineNode*>(m_pOwner->m_AIManager.CurrentSpline);
        OvSgTransformNode* pTransform = m_pOwner->GetTransformNode();
        // The static cast holds because the search matches only this class or ones derived from
        // it.
        if (!pRoute && pTransform)
            pRoute = static_cast<OvSgSplineNode*>(
                FindDescendantOfClass(pTransform->GetFirstChild(), &OvSgSplineNode::s_Rtti));
    }
    FoeHold(m_pRoute, pRoute);
    if (!pRoute)
        return;
    // A route loaded with the level may not have had its first update yet:
    // its curve is built from its way points now, not left empty.
    if (pRoute->m_uiBaseFlags & Bnf_ResetPending)
        pRoute->Rebuild();
    OvSplineBase& rCurve = pRoute->GetCurve(0, pRoute->SplineType);
    // A curve with fewer than four points, or a later spline type, keeps the route held but leaves
    // the path empty.
    if (pRoute->SplineType <= OV_SPLINE_TIME_STEPPED && rCurve.GetCount() > 3)
    {
        const OvVector4& first = rCurve.GetPoint(0).m_Position;
        const OvVector3 start(first.x, first.y, first.z);
        // A foe standing on the route's start already walks the route itself:
        // a path to where it stands has no length and would never be valid.
        const OvSgTransformNode* pTransform = m_pOwner->GetTransformNode();
        OvVector3 offset = pTransform ? start - pTransform->WorldMatrix().GetTranslation() : OvVector3(1, 0, 0);
        // Only distance over the ground counts: a foe 0.2 m aside and 1 m above the start gives
        // 0.04, below 0.0625, and walks the route directly.
        offset.y = 0.0f;
        offset.w = 0.0f;
        if (offset.LengthSquared() < kOnRouteStartSquare)
            m_Path.SetFromSpline(pRoute, 0.0f);
        else
            m_Path.Generate(m_pOwner, start);
    }
}
