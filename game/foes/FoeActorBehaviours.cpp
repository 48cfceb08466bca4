/*
 * Runs the shared foe states frame by frame: a short hold, a patrol along a spline route and the
 * pursuit of a marker. Patrol and pursuit steer along the same ActorPath, held by the foe part, so
 * the running state decides what that path contains and may clear it. A full warning sensor leads
 * from patrol through a countdown into pursuit, and pursuit leads on to attack or back to patrol.
 * Switches go through the actor's behaviour machine, and a state that has asked for one must leave
 * the path alone afterwards.
 */
#include "game/foes/FoeActorBehaviours.h"

#include "actor/ActorPath.h"
#include "actor/ActorStateMachine.h"
#include "actor/OvActorIds.h"
#include "actor/OvSgActorNode.h"
#include "core/OvDebugLineSink.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvSgTransformNode.h"
#include "game/OvAdventureGameManager.h"
#include "game/foes/FoeWeapon.h"
#include "logic/OvSplineNode.h"

namespace
{
// Look-ahead of the path steering: minimum dot, minimum and maximum distance (m).
constexpr float kSteerMinDot = 0.9f;
constexpr float kSteerMinDistance = 1.0f;
constexpr float kSteerMaxDistance = 2.0f;
constexpr float kRepathSeconds = 3.0f;
constexpr uint32_t kYellow = 0xFFFFFF00u;   // opaque yellow, 0xAARRGGBB
}  // namespace

float FoeGetPursueDelay()
{
    const OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    return pGame ? pGame->GetPursueDelay() : 3.0f;
}

// --- Shared -----------------------------------------------------------------------------------

FoeWeapon* FoeActorBehaviourBase::GetWeapon() const
{
    OvSgActorNode* pActor = GetActor();
    return pActor ? pActor->m_pWeapon : nullptr;
}

OvVector3 FoeActorBehaviourBase::GetOwnerPosition(bool bDrawn) const
{
    OvSgActorNode* pActor = GetActor();
    const OvSgTransformNode* pNode = pActor ? pActor->GetTransformNode() : nullptr;
    // Without an actor or a transform node the position is the zero vector, which a caller cannot
    // tell from a foe standing at the origin.
    if (!pNode)
        return OvVector3();
    return pNode->GetWorldMatrix(bDrawn ? OtherFrameBufferIndex.load() : FrameBufferIndex.load()).GetTranslation();
}

OvVector3 FoeActorBehaviourBase::SteerAlong(ActorPath& rPath) const
{
    const OvVector3 position = GetOwnerPosition();
    return rPath.GetSteeringTarget(position, kSteerMinDot, kSteerMinDistance, kSteerMaxDistance).GetTranslation() -
           position;
}

// The change takes effect during the call, so the caller should return soon after it or check that
// its state is still on top of the machine.
void FoeActorBehaviourBase::SwitchTo(int32_t iId)
{
    if (OvSgActorNode* pActor = GetActor())
        pActor->m_BehaviourMachine.ChangeState(iId, 1, 0);
}

// --- DEFAULT ----------------------------------------------------------------------------------

FoeActorBehaviour_DEFAULT::FoeActorBehaviour_DEFAULT()
{
    m_iId = OV_ACTOR_BEHAVIOUR_DEFAULT;
}

void FoeActorBehaviour_DEFAULT::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    m_uiCountdown = 3;
}

void FoeActorBehaviour_DEFAULT::Update()
{
    // With 3 set on entry, three updates only count down to 0 and the fourth hands over. The
    // counter then stays at 0, so any further update would ask for the saved behaviour again.
    if (m_uiCountdown == 0)
    {
        if (OvSgActorNode* pActor = GetActor())
            pActor->ReturnToSaveGameBehaviour();
        return;
    }
    --m_uiCountdown;
}

// --- PATROL -----------------------------------------------------------------------------------

FoeActorBehaviour_PATROL::FoeActorBehaviour_PATROL()
{
    m_iId = OV_ACTOR_BEHAVIOUR_PATROL;
}

void FoeActorBehaviour_PATROL::EnterPatrol()
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    FoeWeapon* pWeapon = GetWeapon();
    if (!pWeapon)
        return;
    pWeapon->FindPatrolRoute();
    m_fPursueCountdown = 0.0f;
    m_bPause = 0;
    m_iLastRouteSegment = 0;
    OvSgActorNode* pActor = GetActor();
    ActorPath& rPath = pWeapon->GetPath();
    OvSgSplineNode* pRoute = pWeapon->GetRoute();
    // Resuming needs a usable path, a route and the flag that Update keeps while the foe is on its
    // route. Taking over the cursor's segment as the last one keeps the foe from pausing at once
    // for a route point it had already passed.
    if (pWeapon->OnPatrolSpline && !pActor->ReturnToOriginOnLoad && rPath.IsValid() && pRoute)
    {
        rPath.SetFromSpline(pRoute, pWeapon->PatrolSplineTime);
        m_iLastRouteSegment = rPath.GetCursor().m_iSegment;
    }
}

void FoeActorBehaviour_PATROL::ExitPatrol()
{
    m_iMode = OV_ACTOR_STATE_FINISHED;
    if (FoeWeapon* pWeapon = GetWeapon())
        pWeapon->OnPatrolSpline = 0;
}

void FoeActorBehaviour_PATROL::UpdatePursueCountdown()
{
    m_fPursueCountdown -= GetFrameTime();
    OvSgActorNode* pActor = GetActor();
    // A full danger sensor cuts the wait short. The value is set to exactly 0 because the tests
    // here and in Update compare with 0: 0.01 s left minus a 0.016 s frame would otherwise stay at
    // -0.006. UpdateSuspicion still sees that final 0 before the switch.
    if (m_fPursueCountdown <= 0.0f || pActor->IsDangerSensorFull())
        m_fPursueCountdown = 0.0f;
    UpdateSuspicion(m_fPursueCountdown, 0);
    if (m_fPursueCountdown == 0.0f)
        SwitchTo(OV_ACTOR_BEHAVIOUR_PURSUE);
}

void FoeActorBehaviour_PATROL::Update()
{
    FoeWeapon* pWeapon = GetWeapon();
    OvSgActorNode* pActor = GetActor();
    if (!pWeapon || !pActor)
        return;
    // Once started, the countdown takes over the whole update. The warning sensor is not asked
    // again here, so losing sight of the target does not cancel it, and the path is not followed
    // meanwhile.
    if (m_fPursueCountdown != 0.0f)
    {
        UpdatePursueCountdown();
        return;
    }
    pActor->m_AIManager.SetAlertLevel(pActor->GetWarningDetectedActor() ? 1u : 0u);
    if (pActor->IsWarningSensorFull())
    {
        pActor->TargetSpeedMps = 0.0f;
        m_fPursueCountdown = FoeGetPursueDelay();
        UpdateSuspicion(m_fPursueCountdown, 1);
        return;
    }

    ActorPath& rPath = pWeapon->GetPath();
    OvSgSplineNode* pRoute = pWeapon->GetRoute();
    // A route that left the scene is no route: its path goes with it.
    if (!pRoute && pWeapon->m_pRoute && rPath.UsesSpline(pWeapon->m_pRoute))
        rPath.Clear();
    const bool bOnRoute = pRoute && rPath.UsesSpline(pRoute);
    // Notes the place on the route every frame, before steering moves the cursor on, so that
    // EnterPatrol can resume from it.
    if (rPath.IsValid() && bOnRoute)
    {
        pWeapon->OnPatrolSpline = 1;
        pWeapon->PatrolSplineTime = rPath.GetParameter();
    }
    else
    {
        pWeapon->OnPatrolSpline = 0;
    }
    // A route whose path could not be made on entry (a foe loaded with the
    // level has no floor under it before its first ground probe) is tried
    // again once the foe stands on a floor.
    if (!rPath.IsValid() && pRoute && pActor->m_Physics.m_Results.m_pFloorObject)
        pWeapon->FindPatrolRoute();
    if (!rPath.IsValid())
    {
        // With no path the foe is not moved; if it has a pause time, it runs the kind's pause step
        // every frame instead.
        if (pWeapon->m_fPauseTime != 0.0f)
        {
            m_bPause = 1;
            UpdatePause();
        }
        return;
    }

    // Steering moves the cursor, so the end test has to follow it. When the end is reached the
    // offset is dropped and the foe moves again from the next update.
    const OvVector3 offset = SteerAlong(rPath);
    if (rPath.IsAtEnd())
    {
        // A finished route is looked up afresh. Any other finished path, such as one that led to
        // the route, gives way to the route's spline from its start, or is dropped when there is
        // no route.
        if (bOnRoute)
        {
            pWeapon->FindPatrolRoute();
            m_iLastRouteSegment = 0;
        }
        else if (pRoute)
        {
            rPath.SetFromSpline(pRoute, 0.0f);
        }
        else
        {
            rPath.Clear();
        }
        return;
    }
    // The flag stays set until EndPause or a new EnterPatrol clears it, so one pause can span many
    // frames.
    if (m_bPause)
    {
        UpdatePause();
        return;
    }
    const int32_t iSegment = rPath.GetCursor().m_iSegment;
    // When the cursor goes from segment 2 to 3, the pause starts and 3 is stored at once. After
    // the pause the segments are equal, so the same route point does not start a second one.
    if (bOnRoute && iSegment != m_iLastRouteSegment && pWeapon->m_fPauseTime != 0.0f)
    {
        m_bPause = 1;
        m_iLastRouteSegment = iSegment;
        UpdatePause();
        return;
    }
    MoveTowards(offset);
}

void FoeActorBehaviour_PATROL::DrawDebug()
{
    if (FoeWeapon* pWeapon = GetWeapon())
        pWeapon->GetPath().DrawDebug();
}

// --- PURSUE -----------------------------------------------------------------------------------

FoeActorBehaviour_PURSUE::FoeActorBehaviour_PURSUE()
{
    m_iId = OV_ACTOR_BEHAVIOUR_PURSUE;
}

void FoeActorBehaviour_PURSUE::EnterPursue()
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    FoeWeapon* pWeapon = GetWeapon();
    if (!pWeapon)
        return;
    // The path may still hold the patrol spline, so it is cleared before a navigation path is
    // made. The marker position is kept so that Update can notice when the marker moves.
    ActorPath& rPath = pWeapon->GetPath();
    rPath.Clear();
    m_vPursueTarget = pWeapon->GetTargetMarkerPosition();
    rPath.Generate(GetActor(), m_vPursueTarget);
    m_fRepathTimer = 0.0f;
}

void FoeActorBehaviour_PURSUE::Update()
{
    FoeWeapon* pWeapon = GetWeapon();
    OvSgActorNode* pActor = GetActor();
    if (!pWeapon || !pActor)
        return;
    const OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    const OvSgActorNode* pPlayer = pGame ? pGame->GetPlayerActorNode() : nullptr;
    const bool bDetected = pActor->GetWarningDetectedActor() != nullptr;
    pActor->m_AIManager.SetAlertLevel(bDetected ? 2u : 1u);
    // Having no active sensor is not enough to give up: without a player, or while the player is
    // in a stealth area, the pursuit goes on. This test comes before the danger test, so it wins
    // if both hold.
    if (!pActor->m_AIManager.ActiveSensors && pPlayer && !pPlayer->m_AIManager.StealthArea)
    {
        SwitchTo(OV_ACTOR_BEHAVIOUR_PATROL);
        return;
    }
    if (pActor->IsDangerSensorFull())
    {
        pActor->TargetSpeedMps = 0.0f;
        SwitchTo(OV_ACTOR_BEHAVIOUR_ATTACK);
        return;
    }

    ActorPath& rPath = pWeapon->GetPath();
    const float fFrameTime = GetFrameTime();
    // The timer runs only while no actor is detected by the warning sensor and the cursor has left
    // the start of the path. A detection halts it without setting it back.
    if (rPath.IsValid() && rPath.GetParameter() != 0.0f && !bDetected)
    {
        const OvVector3 cursor = rPath.CursorPosition();
        // Only which distance is greater matters, so the squared lengths are enough.
        const float fNow = (cursor - GetOwnerPosition()).LengthSquared();
        const float fBefore = (cursor - GetOwnerPosition(true)).LengthSquared();
        if (fNow > fBefore)
        {
            m_fRepathTimer -= fFrameTime * 0.5f;
        }
        else
        {
            m_fRepathTimer += fFrameTime;
            if (m_fRepathTimer > kRepathSeconds)
                rPath.Clear();
        }
    }

    // Validity is tested again because the timer above may just have cleared the path;
    // UpdateNoPath then runs in this same frame.
    if (rPath.IsValid())
    {
        const OvVector3 offset = SteerAlong(rPath);
        // A path that has just ended counts as no path at once, so the kind gets its UpdateNoPath
        // step without losing a frame.
        if (rPath.IsAtEnd())
        {
            rPath.Clear();
            UpdateNoPath();
        }
        else
        {
            MoveTowards(offset);
        }
    }
    else
    {
        UpdateNoPath();
    }
    // A kind step that switched the machine (ReturnToPatrol) leaves the path
    // to the state that now runs.
    if (pActor->m_BehaviourMachine.GetTop() != this)
        return;

    const OvVector3 marker = pWeapon->GetTargetMarkerPosition();
    // The comparison is exact, so even a tiny move of the marker replaces the path. The timer goes
    // back to 0 so that time gathered on the old path does not count against the new one.
    if (marker.x != m_vPursueTarget.x || marker.y != m_vPursueTarget.y || marker.z != m_vPursueTarget.z)
    {
        rPath.Clear();
        m_vPursueTarget = marker;
        rPath.Generate(pActor, m_vPursueTarget);
        m_fRepathTimer = 0.0f;
    }
}

void FoeActorBehaviour_PURSUE::DrawDebug()
{
    if (FoeWeapon* pWeapon = GetWeapon())
        pWeapon->GetPath().DrawDebug();
    if (OvDebugLineSink* pSink = GetDebugLineSink())
    {
        const OvVector3 points[2] = {GetOwnerPosition(), m_vPursueTarget};
        pSink->DrawLineList(kYellow, points, 2);
    }
}
