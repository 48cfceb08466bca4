/*
 * Plays a turn-on-the-spot animation when a slow actor is asked to face well away from its model's
 * forward axis. Update measures the desired facing against the model's axes, ChooseTurnVariant
 * picks the animation and the share of it needed, StartTurn plays it, and TrackTurn runs on later
 * frames until it is over. A non-zero variant is what marks a turn as current, and no new turn is
 * chosen while one is. During a turn the actor's m_fTurnSpeedOverride is 0; the paths that end or
 * abandon it in TrackTurn and OnChangeRequest put back -1.
 */
#include "actor/OvActorState_Action_MOVING.h"

#include <algorithm>
#include <cmath>

#include "actor/OvActorDebugDrawSink.h"
#include "actor/OvActorState_Action_Generic.h"
#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvAnimController.h"
#include "core/OvManagerBase.h"
#include "core/OvMatrix44.h"
#include "core/OvRandom.h"

// The turn variant is the index, so the order is fixed. ChooseTurnVariant returns 0 to 4, so
// StartTurn does not reach the two step entries.
const char* const g_apcActorMoveAnimNames[7] = {"_Move",      "_Turn90_L", "_Turn90_R", "_Turn180_L",
                                                "_Turn180_R", "_Step_L",   "_Step_R"};

namespace
{
constexpr float kDegToRad = 0.017453292f;
constexpr float kCos45 = 0.7071067f;
// Just under 1, so rounding in a dot product can't push a value outside the domain of asinf, which
// would give NaN.
constexpr float kClamp = 0.9999999f;
constexpr float kTwoOverPi = 0.63661975f;
constexpr float kOneOverPi = 0.31830987f;
constexpr uint32_t kMagenta = 0xFFFF00FFu;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kRed = 0xFFFF0000u;

// A null state or definition counts as no match. "_CreepMove" does not contain "_Move", so
// creeping is not taken for walking.
bool NamedLike(const OvAnimControllerState* pState, const char* pcText)
{
    return pState && pState->m_pDef && OvManagerBase::ContainsNoCase(pState->m_pDef->GetNameOrDefault(), pcText);
}
}  // namespace

uint32_t OvActorState_Action_MOVING::ChooseTurnVariant(float x, float z, float s, float& rfFraction)
{
    rfFraction = 1.0f;
    if (z > kCos45)
        return 0;
    // In the front half the share is the angle over 90 degrees: x = 0.866 and z = 0.5 is 60
    // degrees, so 0.667 of a quarter turn. A threshold of 30 degrees gives s = 0.5, so z must be
    // at most 0.5 for a turn to start.
    if (z >= 0.0f)
    {
        if (z > 1.0f - s)
            return 0;
        if (x > 0.0f)
        {
            rfFraction = asinf(x) * kTwoOverPi;
            return 1;
        }
        if (x < 0.0f)
        {
            rfFraction = asinf(-x) * kTwoOverPi;
            return 2;
        }
        return 0;
    }
    // Straight behind has no nearer side, so a random bit picks one and the share stays 1.
    if (x == 0.0f)
        return (GetAiRandomGenerator().Next() & 1u) ? 4 : 3;
    // Behind the actor the share is the whole angle over 180 degrees: z = -0.5 is 30 degrees past
    // the side, 120 in all, so 30/180 + 0.5 = 0.667.
    rfFraction = asinf(-z) * kOneOverPi + 0.5f;
    return x > 0.0f ? 3 : 4;
}

// Drops the handle without touching the animation or the actor's speed override; callers that need
// those restored do it themselves, before the handle is gone.
void OvActorState_Action_MOVING::ClearTurn()
{
    m_uiTurnVariant = m_uiWantedVariant = 0;
    m_pTurnAnim = nullptr;
}

void OvActorState_Action_MOVING::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    ClearTurn();
    OvSgActorNode* pActor = GetActor();
    if (OvSgAnimControllerNode* pController = pActor ? pActor->GetAnimController() : nullptr)
    {
        // A "_Move" that is already playing or next is left alone, so that entering the state does
        // not restart it.
        if (!NamedLike(pController->GetFirstActiveState(), "_Move") &&
            !NamedLike(pController->GetNextState(), "_Move"))
            pController->PlayState("_Move", 0, 1.0f, 1.0f, 1.0f);
    }
    m_vTurnMoveDirection = OvVector3();
    m_vTurnFacing = OvVector3();
    m_fTurnTimer = 0.0f;
}

void OvActorState_Action_MOVING::Resume(int32_t iPoppedId)
{
    ClearTurn();
}

void OvActorState_Action_MOVING::OnChangeRequest(int32_t iId)
{
    ClearTurn();
    m_vTurnMoveDirection = OvVector3();
    m_vTurnFacing = OvVector3();
    if (OvSgActorNode* pActor = GetActor())
        pActor->m_fTurnSpeedOverride = -1.0f;
}

void OvActorState_Action_MOVING::Update()
{
    OvSgActorNode* pActor = GetActor();
    if (!pActor || !pActor->AnimMotion || IsClockFrozen())
        return;
    const OvDefActorNode* pDef = pActor->GetActorDefinition();
    if (!pDef || !pDef->TurnOnSpotAnimsEnabled || !pActor->m_bTurnOnSpotAllowed)
        return;
    // The return below also holds on the frame in which TrackTurn ends the turn, so a new one is
    // chosen on the next frame at the earliest.
    if (m_uiTurnVariant != 0 || m_uiWantedVariant != 0)
    {
        TrackTurn();
        if (pActor->m_fNoMoveInputTime > 0.1f)
        {
            pActor->CurrentSpeedMps = 0.0f;
            pActor->m_fSpeedRate = 0.0f;
        }
        return;
    }
    m_fTurnFraction = 1.0f;
    const OvVector3 facing = pActor->m_vDesiredFacing;
    // A zero facing, which is what the player's behaviour writes without move input, has no
    // direction to turn to.
    if (pActor->CurrentSpeedMps <= pActor->m_fTurnOnSpotMaxSpeed && facing.LengthSquared() > 1e-7f)
    {
        const OvMatrix44 world = pActor->GetModelWorldMatrix();
        const float x = std::clamp(facing.Dot(world.GetRow(0)), -kClamp, kClamp);
        const float z = std::clamp(facing.Dot(world.GetRow(2)), -kClamp, kClamp);
        const float s = sinf(pDef->TurnOnSpotAnimsTheshold * kDegToRad);
        m_uiWantedVariant = ChooseTurnVariant(x, z, s, m_fTurnFraction);
    }
    if (m_uiWantedVariant != m_uiTurnVariant)
    {
        m_uiTurnVariant = m_uiWantedVariant;
        if (m_uiTurnVariant != 0)
            StartTurn();
    }
}

void OvActorState_Action_MOVING::StartTurn()
{
    OvSgActorNode* pActor = GetActor();
    OvSgAnimControllerNode* pController = pActor->GetAnimController();
    // The variant stays set with a null handle here; TrackTurn clears both on the next frame.
    if (!pController)
        return;
    m_pTurnAnim = pController->PlayState(g_apcActorMoveAnimNames[m_uiTurnVariant], 3, 1.5f, 1.0f, 1.0f);
    if (!m_pTurnAnim)
    {
        ClearTurn();
        return;
    }
    // The share of the turn becomes the weight: a 60 degree turn plays the quarter turn at 0.667.
    m_pTurnAnim->m_fWeightFactor = m_fTurnFraction;
    m_pTurnAnim->m_afTimingOverride[0] = m_pTurnAnim->m_afTimingOverride[1] = -1.0f;
    m_vTurnMoveDirection = pActor->m_vDesiredFacing;
    m_vTurnFacing = pActor->GetModelWorldMatrix().GetRow(2);
    if (m_vTurnFacing.Length() > 1.1920929e-7f)
        m_vTurnFacing.Normalise();
    m_vTurnMoveDirection.w = m_vTurnFacing.w = 0.0f;
    m_fTurnTimer = 0.0f;
    pActor->m_fTurnSpeedOverride = 0.0f;
}

void OvActorState_Action_MOVING::TrackTurn()
{
    OvSgActorNode* pActor = GetActor();
    if (!m_pTurnAnim)
    {
        ClearTurn();
        pActor->m_fTurnSpeedOverride = -1.0f;
        return;
    }
    m_fTurnTimer += GetFrameTime();
    if (OvActorAnimIsOver(m_pTurnAnim))
    {
        // The animation state belongs to the controller, so its weight goes back to 1 while the
        // handle is still held.
        m_pTurnAnim->m_fWeightFactor = 1.0f;
        m_pTurnAnim->m_afTimingOverride[0] = m_pTurnAnim->m_afTimingOverride[1] = -1.0f;
        ClearTurn();
        m_vTurnMoveDirection = OvVector3();
        m_vTurnFacing = OvVector3();
        m_fTurnTimer = 0.0f;
        pActor->m_fTurnSpeedOverride = -1.0f;
        return;
    }
    const float t = pActor->m_fMoveInputTime;
    // After a second of input the animation is told to stop, but the turn stays current until
    // OvActorAnimIsOver reports the end.
    if (t >= 1.0f)
    {
        if (m_pTurnAnim->m_uiStatus == OV_ACSTATE_RUNNING)
            m_pTurnAnim->m_uiStatus = OV_ACSTATE_STOP;
        return;
    }
    if (t >= 0.25f)
    {
        // The factor is 1 / 0.75, so w runs from 0 to 1 between 0.25 s and 1 s. At 0.625 s w is
        // 0.5 and the weight 0.75.
        const float w = std::min((t - 0.25f) * 1.3333334f, 1.0f);
        m_pTurnAnim->m_fWeightFactor = 1.0f - w * w;
    }
    else
    {
        pActor->CurrentSpeedMps = 0.0f;
        pActor->m_fSpeedRate = 0.0f;
    }
    if (m_pTurnAnim->m_uiStatus == OV_ACSTATE_RUNNING)
    {
        pActor->CurrentSpeedMps = std::min(pActor->CurrentSpeedMps, pActor->m_fMoveStartSpeedCap);
        pActor->m_fSpeedRate = 0.0f;
    }
}

void OvActorState_Action_MOVING::DrawDebug()
{
    OvSgActorNode* pActor = GetActor();
    OvActorDebugDrawSink* pDraw = OvGetActorDebugDraw();
    if (!pActor || !pDraw)
        return;
    const OvVector3 from = pActor->GetModelWorldMatrix().GetRow(3) + OvVector3(0.0f, 1.0f, 0.0f);
    pDraw->DrawLineTwoColour(kMagenta, kBlue, from, from + m_vTurnMoveDirection);
    pDraw->DrawLineTwoColour(kMagenta, kRed, from, from + m_vTurnFacing);
}
