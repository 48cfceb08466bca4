/*
 * Gives an actor its senses, its alert level and its stealth state. SenseActors walks the game's
 * actors and lets TestSensor charge up the sensor records by distance, view angle and line of
 * sight. The alert level set on one actor is read by the UpdatePlayerDetection of its foes, which
 * turns the highest level into a stealth meter, script events and music cues. The follow distance
 * then depends on that stealth state. Node fields are counted references and are changed through
 * SetNode.
 */
#include "actor/OvActorAIManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actor/OvActorDebugDraw.h"
#include "actor/OvActorIds.h"
#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvAnimController.h"
#include "core/OvManagerBase.h"
#include "core/OvMatrix44.h"
#include "core/OvNodeBase.h"
#include "core/OvSgTransformNode.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvScriptGameServices.h"

namespace
{
constexpr float kSquaredEpsilon = 1.42109e-14f;
constexpr float kLengthEpsilon = 1.1920929e-7f;
constexpr float kRadToDeg = 57.2958f;
constexpr float kDegToRad = 0.017453292f;
constexpr float kAttenuation[6] = {0.0f, 0.2f, 0.6f, 0.8f, 1.0f, 1.0f};
constexpr uint32_t kSightObjectMask = 1u;
constexpr uint32_t kSightSurfaceMask = 0x10000u;
constexpr float kMeterFillRate = 0.25f;       // per second
constexpr float kDetectedFollowTime = 10.0f;  // s after leaving a stealth area

OvActorSectorDrawSink* g_pSectorDraw = &OvActorDebugDraw::Shared();   // the debug-draw manager's arcs

// A vector too short to normalise comes back as it is, so a zero vector later gives a dot product
// of 0 and thus an angle of 90 degrees.
OvVector3 Normalised(OvVector3 v)
{
    const float fSquared = v.LengthSquared();
    if (fSquared >= kSquaredEpsilon)
    {
        const float fLength = std::sqrt(fSquared);
        if (fLength > kLengthEpsilon)
            v = v * (1.0f / fLength);
    }
    return v;
}

float AngleDegrees(float fDot)
{
    // Rounding can push the dot product of two unit vectors just past 1, where acosf has no
    // result.
    return acosf(std::clamp(fDot, -1.0f, 1.0f)) * kRadToDeg;
}

// An enabled actor with a transform node, or null.
OvSgActorNode* LiveActor(OvSgNode* pNode)
{
    auto* pActor = dynamic_cast<OvSgActorNode*>(pNode);
    if (!pActor)
        return nullptr;
    OvSgTransformNode* pTransform = pActor->GetTransformNode();
    return pTransform && (pTransform->m_uiBaseFlags & Bnf_Enabled) ? pActor : nullptr;
}

OvVector3 PositionOf(OvSgActorNode* pActor)
{
    return pActor->GetModelWorldMatrix().GetRow(3);
}

OvScriptAdventureGame* AdventureGame()
{
    return OvGetScriptGameServices().m_pAdventureGame;
}
}  // namespace

// Returns the sink used before, so a caller can put it back; null turns the sensor drawing off.
OvActorSectorDrawSink* OvSetActorSectorDraw(OvActorSectorDrawSink* pDraw)
{
    OvActorSectorDrawSink* pPrevious = g_pSectorDraw;
    g_pSectorDraw = pDraw;
    return pPrevious;
}

OvActorAIManager::OvActorAIManager(OvSgActorNode* pOwner) : m_pOwner(pOwner) {}

OvActorAIManager::~OvActorAIManager()
{
    for (OvNodeBase** ppField : {&CurrentSpline, &SaveTargetNode, &TargetNode, &m_pAimTarget, &m_pFocusTarget})
        SetNode(*ppField, nullptr);
}

// The new node is referenced before the old one is released, so setting the same node again cannot
// drop its last reference.
void OvActorAIManager::SetNode(OvNodeBase*& rpField, OvNodeBase* pNode)
{
    if (pNode)
        pNode->AddRef();
    if (rpField)
        OvNodeBase::Release(rpField);
    rpField = pNode;
}

void OvActorAIManager::Reset()
{
    ActiveSensors = 0;
    m_uiAlertLevel = 0;
    for (OvSensorRecord& rRecord : m_aSensors)
        rRecord.m_fValue = 0.0f;
    StealthMeter = 1.0f;
    Stealth = StealthArea = 0;
    MusicCuesEnabled = 1;
    // Already past kDetectedFollowTime, so outside a stealth area GetFollowDistance gives the
    // normal distance at once.
    TimeOutsideStealthArea = 60.0f;
    LastFoeAlertLevel = 0;
    MoveTime = MoveNearbyDistance = 0.0f;
    PathFollowFlag = 0;
    for (OvNodeBase** ppField : {&m_pFocusTarget, &m_pAimTarget, &SaveTargetNode, &CurrentSpline})
        SetNode(*ppField, nullptr);
    SaveFollowDistance = FollowDistance;
    CurrentMinSpeed = 0.0f;
    CurrentMaxSpeed = 6.0f;
}

// --- Sensing ---------------------------------------------------------------------------------

void OvActorAIManager::SenseActors(uint32_t uiRelationship)
{
    if (!m_pOwner || m_pOwner->m_BehaviourMachine.GetTopId() == OV_ACTOR_BEHAVIOUR_HUMANCONTROL)
        return;
    // Detections are made anew on each pass, while m_fValue carries over from frame to frame.
    for (OvSensorRecord& rRecord : m_aSensors)
        rRecord.m_pDetected = nullptr;
    OvScriptAdventureGame* pGame = AdventureGame();
    OvSgNode* pPlayer = pGame ? pGame->GetPlayerActor() : nullptr;
    for (OvSgNode* pNode = pGame ? pGame->GetFirstInstance() : nullptr; pNode; pNode = pNode->m_pNextInstance)
    {
        OvSgActorNode* pTarget = pNode == m_pOwner ? nullptr : LiveActor(pNode);
        if (!pTarget || pTarget->m_BehaviourMachine.GetTopId() == OV_ACTOR_BEHAVIOUR_DEAD ||
            pTarget->m_fInvisibility != 0.0f || pTarget->m_uiRelationshipToHumanPlayer != uiRelationship)
            continue;
        // With no sensors active, an actor of relationship 0 is sensed only while it is in a
        // stealth area.
        if (!ActiveSensors && uiRelationship == 0 && !pTarget->m_AIManager.StealthArea)
            continue;
        const bool bWarning = TestSensor(m_aSensors[OV_SENSOR_SIGHT_WARNING], m_pOwner, pTarget);
        // Danger by sight is tested only after a sight warning. Hearing fills in what sight
        // missed: its warning is tested if sight gave none, and its danger if sight gave no
        // danger. Actors of relationship 0 other than the player are tested by sight alone.
        const bool bDanger = bWarning && TestSensor(m_aSensors[OV_SENSOR_SIGHT_DANGER], m_pOwner, pTarget);
        if (uiRelationship == 0 && pTarget != pPlayer)
            continue;
        if (!bWarning && !TestSensor(m_aSensors[OV_SENSOR_HEARING_WARNING], m_pOwner, pTarget))
            continue;
        if (!bDanger)
            TestSensor(m_aSensors[OV_SENSOR_HEARING_DANGER], m_pOwner, pTarget);
    }
    const float fFrame = OvSgNode::GetClockDeltaTime();
    for (OvSensorRecord& rRecord : m_aSensors)
    {
        if (rRecord.m_pDetected || !(rRecord.m_fValue > 0.0f) || !rRecord.m_pParams)
            continue;
        const OvActorSensorParams& rParams = *rRecord.m_pParams;
        // A record that detected nobody drains so that a full one empties in CoolDown seconds:
        // WarmUp 2 and CoolDown 4 give 0.5 per second. With a CoolDown of 0 it drains at 1 per
        // second.
        const float fRate = rParams.CoolDown != 0.0f ? rParams.WarmUp / rParams.CoolDown : 1.0f;
        rRecord.m_fValue = std::max(rRecord.m_fValue - fRate * fFrame, 0.0f);
    }
}

bool OvActorAIManager::TestSensor(OvSensorRecord& rRecord, OvSgActorNode* pOwner, OvSgActorNode* pTarget)
{
    if (!pOwner || !pTarget || !pOwner->GetTransformNode() || !pTarget->GetTransformNode() || !rRecord.m_pParams)
        return false;
    const OvActorSensorParams& rParams = *rRecord.m_pParams;
    const OvVector3 eye = pOwner->GetLookBoneMatrix().GetRow(2);
    const OvVector3 P = PositionOf(pOwner);
    const OvVector3 D = PositionOf(pTarget) - P;
    const float fSquared = D.LengthSquared();
    // The record keeps the nearest target: one farther away than the present detection is refused
    // before it can add to the value.
    if (rRecord.m_pDetected && fSquared > (PositionOf(rRecord.m_pDetected) - P).LengthSquared())
        return false;
    const float fRangeSquared = rParams.Distance * rParams.Distance;
    if (fSquared > fRangeSquared)
        return false;
    float a = 1.0f;
    if (rParams.FovX != 360.0f)
    {
        const float h = GetHorizontalAngle(D, eye);
        if (h > rParams.FovX * 0.5f)
            return false;
        if (GetVerticalAngle(D, eye) > rParams.FovY * 0.5f)
            return false;
        if (rParams.AttenuateDetection)
        {
            // Picks one of six bands from the edge of the view to its centre. With FovX 120, an
            // angle of 0 gives 6, clamped to 5, for a weight of 1; 30 gives 3 and a weight of 0.8;
            // 45 gives 1.5, so band 1 and 0.2; 60 gives band 0 and no gain.
            const int i = std::clamp(int(std::floor(6.0f - 12.0f * h / rParams.FovX)), 0, 5);
            a = kAttenuation[i];
        }
    }
    if (!HasLineOfSight(pOwner, pTarget))
        return false;
    rRecord.m_fValue += a * OvSgNode::GetClockDeltaTime();
    // Near targets fill the record sooner. At 5 of a range of 10 with WarmUp 2, the threshold is
    // 0.25 * 2 = 0.5, so half a second at full weight is enough. As the threshold is at most
    // WarmUp, this also caps the value there.
    if ((fSquared / fRangeSquared) * rParams.WarmUp <= rRecord.m_fValue)
        rRecord.m_fValue = rParams.WarmUp;
    rRecord.m_pDetected = pTarget;
    return true;
}

float OvActorAIManager::GetHorizontalAngle(const OvVector3& a, const OvVector3& b)
{
    const OvVector3 u = Normalised(OvVector3(a.x, 0.0f, a.z));
    const OvVector3 v = Normalised(OvVector3(b.x, 0.0f, b.z));
    return AngleDegrees(u.Dot(v));
}

// Compares a with a vector of the same heading but b's height, so a turn to the side does not
// count. For a = (0, 3, 4) and b.y = 0 that is (0, 0.6, 0.8) against (0, 0, 1), about 37 degrees.
// Only the height of b is read, so the arguments cannot be swapped.
float OvActorAIManager::GetVerticalAngle(const OvVector3& a, const OvVector3& b)
{
    const OvVector3 u = Normalised(a);
    const OvVector3 c = Normalised(OvVector3(u.x, b.y, u.z));
    return AngleDegrees(c.Dot(u));
}

bool OvActorAIManager::HasLineOfSight(OvSgActorNode* pOwner, OvSgActorNode* pTarget)
{
    // An alerted actor looks from higher up, so on level ground cover 1 high blocks a calm actor's
    // ray but not an alerted one's.
    const OvVector3 lift(0.0f, m_uiAlertLevel != 0 ? 1.5f : 0.5f, 0.0f);
    const OvVector3 start = PositionOf(pOwner) + lift;
    const OvVector3 delta = PositionOf(pTarget) + lift - start;
    return m_SightRay.Cast(&start, &delta, kSightObjectMask, nullptr, 0, kSightSurfaceMask) == 0;
}

// --- Alert and stealth -----------------------------------------------------------------------

void OvActorAIManager::SetAlertLevel(uint32_t uiLevel)
{
    if (uiLevel == m_uiAlertLevel)
        return;
    // The event needs a detected actor, but the level is stored in any case. A guard going from 1
    // to 2 sends GuardAmberToRed; a jump from 0 to 2 still sends GreenToAmber, and one from 2 to 0
    // sends RedToAmber.
    if (m_pOwner && m_pOwner->GetMostAlarmingDetectedActor())
    {
        const char* pcChange = nullptr;
        if (m_uiAlertLevel == 0)
            pcChange = "GreenToAmber";
        else if (m_uiAlertLevel == 1)
            pcChange = uiLevel == 2 ? "AmberToRed" : (uiLevel == 0 ? "AmberToGreen" : nullptr);
        else if (m_uiAlertLevel == 2 && uiLevel < 2)
            pcChange = "RedToAmber";
        if (pcChange)
        {
            char acEvent[64];
            std::snprintf(acEvent, sizeof(acEvent), "%s%s",
                          m_pOwner->SaveGame_Behaviour == OV_ACTOR_BEHAVIOUR_GUARD ? "Guard" : "Patrol", pcChange);
            m_pOwner->SendActorScriptEvent(acEvent, 0);
        }
    }
    m_uiAlertLevel = uiLevel;
}

void OvActorAIManager::UpdatePlayerDetection()
{
    if (!m_pOwner || m_pOwner->m_uiRelationshipToHumanPlayer == 2)
        return;
    uint32_t uiHighest = 0;
    bool bAny = false;
    OvScriptAdventureGame* pGame = AdventureGame();
    for (OvSgNode* pNode = pGame ? pGame->GetFirstInstance() : nullptr; pNode; pNode = pNode->m_pNextInstance)
    {
        OvSgActorNode* pActor = LiveActor(pNode);
        // A foe here is a live actor whose relationship value differs from the owner's and is not
        // 2, and whose alert level is above 0.
        if (!pActor || pActor->m_uiRelationshipToHumanPlayer == 2 ||
            pActor->m_uiRelationshipToHumanPlayer == m_pOwner->m_uiRelationshipToHumanPlayer ||
            pActor->m_AIManager.m_uiAlertLevel == 0)
            continue;
        bAny = true;
        uiHighest = std::max(uiHighest, pActor->m_AIManager.m_uiAlertLevel);
    }
    const float fFrame = OvSgNode::GetClockDeltaTime();
    // One alerted foe empties the meter at once; a full refill takes 4 seconds at 0.25 per second.
    // The cap stops it at exactly 1, which the equality tests below rely on.
    StealthMeter = bAny ? 0.0f : std::min(1.0f, StealthMeter + kMeterFillRate * fFrame);
    if (StealthArea)
    {
        const char* pcEvent = nullptr;
        if (LastFoeAlertLevel == 0 && uiHighest != 0)
            pcEvent = "DetectedByEnemy";
        else if (LastFoeAlertLevel == 1 && uiHighest == 2)
            pcEvent = "SeenByEnemy";
        else if (LastFoeAlertLevel == 1 && uiHighest == 0)
            pcEvent = "EnemiesReturnToPatrol";
        else if (LastFoeAlertLevel == 2 && uiHighest < 2)
            pcEvent = "LostSightOfEnemy";
        if (pcEvent)
            m_pOwner->SendPlayerScriptEvent(pcEvent);
    }
    // Updated outside stealth areas too, so walking into one does not report a change that
    // happened before.
    LastFoeAlertLevel = uiHighest;
    if (!StealthArea)
    {
        TimeOutsideStealthArea += fFrame;
        return;
    }
    // The flag changes only when the meter reaches or leaves 1, so a music cue plays once per
    // change and not on every frame.
    if (StealthMeter == 1.0f && !Stealth)
    {
        Stealth = 1;
        if (MusicCuesEnabled)
            m_pOwner->PlayMusicCue("Music_Enter_Stealth");
    }
    else if (StealthMeter != 1.0f && Stealth)
    {
        Stealth = 0;
        if (MusicCuesEnabled)
            m_pOwner->PlayMusicCue("Music_Chase");
    }
}

float OvActorAIManager::GetFollowDistance() const
{
    if (StealthArea)
        return Stealth ? StealthFollowDistance : DetectedFollowDistance;
    return TimeOutsideStealthArea >= kDetectedFollowTime ? SaveFollowDistance : DetectedFollowDistance;
}

// --- Script setters --------------------------------------------------------------------------

void OvActorAIManager::PrintRangeMessage(const char* pcFormat, float fValue) const
{
    if (OvLuaScriptManager* pScripts = OvLuaScriptManager::Get())
        pScripts->PrintMessage(pcFormat, double(fValue), m_pOwner ? m_pOwner->GetNameOrDefault() : "NoName");
}

void OvActorAIManager::SetMoveTime(float t)
{
    if (t > 0.0f)
        MoveTime = t;
    else
        PrintRangeMessage("SetMoveTime: time must be between larger than zero, %f (%s)\n", t);
}

void OvActorAIManager::SetFollowDistance(float d)
{
    // The negated test also refuses a value that is not a number. A refused distance leaves the
    // former one in place.
    if (!(d > 0.0f))
        PrintRangeMessage("Distance must be between larger than zero, %f (%s)\n", d);
    else if (d > 100.0f)
        PrintRangeMessage("Distance must be less than or equal to 100, %f (%s)\n", d);
    else
        SaveFollowDistance = d;
}

void OvActorAIManager::SetMaxSpeed(float s)
{
    if (!(s > 0.0f))
        PrintRangeMessage("Speed must be between larger than zero, %f (%s)\n", s);
    else if (s > 10.0f)
        PrintRangeMessage("Speed must be less than or equal to ten?, %f (%s)\n", s);
    else
    {
        // An accepted top speed cancels the move time; SetMinSpeed leaves it as it is.
        MoveTime = 0.0f;
        CurrentMaxSpeed = s;
    }
}

void OvActorAIManager::SetMinSpeed(float s)
{
    if (!(s > 0.0f))
        PrintRangeMessage("Speed must be between larger than zero, %f (%s)\n", s);
    else if (s > 10.0f)
        PrintRangeMessage("Speed must be less than or equal to ten?, %f (%s)\n", s);
    else
        CurrentMinSpeed = s;
}

bool OvActorAIManager::IsInMoveAnimState() const
{
    const OvSgAnimControllerNode* pController = m_pOwner ? m_pOwner->GetAnimController() : nullptr;
    const OvAnimControllerState* pCurrent = pController ? pController->GetFirstActiveState() : nullptr;
    if (!pCurrent || !pCurrent->m_pDef)
        return false;
    return OvManagerBase::ContainsNoCase(pCurrent->m_pDef->GetNameOrDefault(), "_Move") && pCurrent->m_fDepth == 0.0f;
}

void OvActorAIManager::DrawSensorDebug(const OvSensorRecord& rRecord, const OvMatrix44& frame, float fHeight,
                                       uint32_t uiSegments, const uint32_t* puiPalette, uint32_t uiPaletteSize) const
{
    if (!g_pSectorDraw || !rRecord.m_pParams || uiSegments == 0 || !puiPalette || uiPaletteSize == 0)
        return;
    const OvActorSensorParams& rParams = *rRecord.m_pParams;
    const float fFovX = rParams.FovX;
    // Without a given height, the opening of FovY at full range is used: FovY 90 and Distance 10
    // give 2 * 10 * tan 45 = 20.
    if (fHeight == 0.0f)
        fHeight = 2.0f * rParams.Distance * tanf(rParams.FovY * 0.5f * kDegToRad);
    uint32_t auiColours[64];
    const uint32_t n = std::min(uiSegments, 64u);
    for (uint32_t i = 0; i < n; ++i)
    {
        uint32_t uiIndex = 0;
        // The last palette colour marks the centre and the first the edges. With FovX 120, n = 5
        // and six colours, i = 0 gives index 0, i = 1 gives ceil(2.5) = 3 and i = 2 gives 5. A
        // single segment keeps the first colour, since n - 1 is a divisor.
        if (rParams.AttenuateDetection && n > 1 && fFovX > 0.0f)
        {
            const float fOff = std::fabs(float(i) * fFovX / float(n - 1) - fFovX * 0.5f) / (fFovX * 0.5f);
            uiIndex = uint32_t(std::ceil((1.0f - fOff) * float(uiPaletteSize - 1)));
            uiIndex = std::min(uiIndex, uiPaletteSize - 1);
        }
        auiColours[i] = puiPalette[uiIndex];
    }
    g_pSectorDraw->DrawSector(frame, auiColours, fHeight, rParams.Distance, fFovX, n);
}
