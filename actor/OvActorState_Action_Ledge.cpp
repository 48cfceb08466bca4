/*
 * Moves an actor onto or off a ledge about one metre high in two steps, aligning and then playing
 * an animation. The static tests CanClimb and CanDrop only read probe results. Enter saves the
 * movement settings, copies the probed face as a frame and derives an aligned point from it.
 * Update then blends the actor to that point over a computed time, starts the animation and waits
 * for its end. m_uiPhase ties this together: settings are restored only from PHASE_ALIGN or
 * PHASE_PLAY, and restoring moves on to PHASE_DONE, so a later Exit or Reset does not restore
 * twice.
 */
#include "actor/OvActorState_Action_Ledge.h"

#include <algorithm>
#include <cmath>

#include "actor/ActorStateMachine.h"
#include "actor/OvActorDebugDrawSink.h"
#include "actor/OvActorPhysics.h"
#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvAnimController.h"
#include "anim/OvSgAnimStreamNode.h"
#include "physics/OvCollMeshTriangle.h"
#include "physics/OvCollObject_Mesh.h"
#include "core/OvSgTransformNode.h"

namespace
{
// The square of kLengthEpsilon, so squared lengths can be tested before a root is taken.
constexpr float kSquaredEpsilon = 1.4210855e-14f;
constexpr float kLengthEpsilon = 1.1920929e-7f;
constexpr float kTimingValue = 0.5f;

constexpr uint32_t kSurfaceClimbable = 0x400u;
constexpr float kMaxWallDistance = 1.5f;
// Compared with dot products of unit directions, so it acts as a cosine: 0.5 allows up to 60
// degrees between the actor's forward and the wall's inward normal. kSin85 works the same way and
// allows about 5 degrees.
constexpr float kSin30 = 0.5f;
constexpr float kSin85 = 0.9961947f;
constexpr float kAlignTolerance = 0.05f;
constexpr float kClimbAlignTimePerMetre = 0.64f;
constexpr float kClimbTurnSpeed = 10.0f;
constexpr float kClimbAlignDepthSpeed = 1.5f;

// Also used as a cosine: a dot product above 0.766 means less than 40 degrees off the face's
// outward direction.
constexpr float kSin50 = 0.7660444f;
constexpr float kDropAlignTimePerMetre = 0.66f;
constexpr float kDropMinAlignTime = 0.2f;
// Ground heights ahead are signed, with negative meaning lower, so the accepted drop lies strictly
// between -1.2 and -0.8.
constexpr float kDropHigh = -0.8f;
constexpr float kDropLow = -1.2f;
constexpr float kDropMinFaceHeight = 0.8f;

constexpr uint32_t kYellow = 0xFFFFFF00u;
constexpr uint32_t kOrange = 0xFFFF8000u;
constexpr uint32_t kMagenta = 0xFFFF00FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

const OvVector3 kUp(0.0f, 1.0f, 0.0f);

OvVector3 Row(const OvMatrix44& m, int i)
{
    return m.GetRow(i);
}

// Takes the fourth column explicitly because callers need 1 for the translation row and usually 0
// for an axis row.
void WriteRow(OvMatrix44& m, int i, const OvVector3& v, float w)
{
    m.m[i][0] = v.x;
    m.m[i][1] = v.y;
    m.m[i][2] = v.z;
    m.m[i][3] = w;
}

// Gram-Schmidt over the columns of the upper 3x3; skipped when a row has no length.
void OrthonormaliseColumns(OvMatrix44& m)
{
    // All three rows are checked before anything is written, so a degenerate matrix is left
    // exactly as it was.
    for (int r = 0; r < 3; ++r)
    {
        if (Row(m, r).LengthSquared() == 0.0f)
            return;
    }
    OvVector3 c[3];
    for (int j = 0; j < 3; ++j)
        c[j] = OvVector3(m.m[0][j], m.m[1][j], m.m[2][j]);
    // A vector too short to divide by safely is left unscaled, which avoids a division by zero.
    auto normalise = [](OvVector3& v) {
        const float fLength = v.Length();
        if (fLength > kLengthEpsilon)
            v = v * (1.0f / fLength);
    };
    normalise(c[0]);
    // Each column loses its part along the columns already finished. The order matters: c[0] keeps
    // its direction, while c[1] and c[2] give way to it.
    c[1] = c[1] - c[0] * c[1].Dot(c[0]);
    normalise(c[1]);
    c[2] = c[2] - c[0] * c[2].Dot(c[0]) - c[1] * c[2].Dot(c[1]);
    normalise(c[2]);
    for (int j = 0; j < 3; ++j)
    {
        m.m[0][j] = c[j].x;
        m.m[1][j] = c[j].y;
        m.m[2][j] = c[j].z;
    }
}

// The cast lets CanClimb and CanDrop take a const actor and still ask for its world matrix.
OvMatrix44 WorldOf(const OvSgActorNode* pActor)
{
    return const_cast<OvSgActorNode*>(pActor)->GetModelWorldMatrix();
}

void StopSpeeds(OvSgActorNode* pActor)
{
    pActor->CurrentSpeedMps = 0.0f;
    pActor->m_fSpeedRate = 0.0f;
    pActor->TargetSpeedMps = 0.0f;
}

// The surface flags of the triangle's own material; false without a material.
bool MaterialFlags(const OvCollMeshTriangle* pTriangle, uint32_t* puiFlags)
{
    // The owner is needed as well as the triangle, because the material is looked up through the
    // owning mesh by the triangle's own index.
    if (!pTriangle || !pTriangle->m_pOwner)
        return false;
    const OvNodeBase* pMaterial = pTriangle->m_pOwner->GetMaterial(pTriangle->m_uiOwnIndex);
    return pMaterial && OvCollReadMaterialWords(pMaterial, nullptr, puiFlags);
}
}  // namespace

// --- Shared ----------------------------------------------------------------------------------

OvVector3 OvActorState_Action_Ledge::ActorPosition() const
{
    // Row 3 of the world matrix is the translation. Its w is cleared so that the fourth column
    // does not leak into later vector sums.
    OvVector3 v = Row(WorldOf(GetActor()), 3);
    v.w = 0.0f;
    return v;
}

OvVector3 OvActorState_Action_Ledge::ActorForward() const
{
    OvVector3 v = Row(WorldOf(GetActor()), 2);
    v.w = 0.0f;
    return v;
}

// Must run before the align phase changes anything, otherwise RestoreSettings would put back the
// action's own values.
void OvActorState_Action_Ledge::SaveSettings()
{
    OvSgActorNode* pActor = GetActor();
    m_uiSavedAnimMotion = pActor->AnimMotion;
    m_bSavedPhysicsResponse = pActor->m_Physics.IsPhysicsResponseActive() ? 1u : 0u;
    m_uiSavedStickToFloor = pActor->StickToFloor;
    m_uiSavedGravity = pActor->Gravity;
    m_fSavedAnimDepth = pActor->AnimDepth;
}

// AnimDepth is not written here; the align phases use its saved value as their starting depth.
void OvActorState_Action_Ledge::RestoreSettings()
{
    OvSgActorNode* pActor = GetActor();
    pActor->SetAnimMotion(m_uiSavedAnimMotion);
    pActor->m_Physics.PhysicsResponse = m_bSavedPhysicsResponse;
    pActor->StickToFloor = m_uiSavedStickToFloor;
    pActor->Gravity = m_uiSavedGravity;
}

// Update works from this copy, so the target stays fixed even if the physics probes find another
// face while the actor moves. The inverse is kept to turn world positions into face coordinates.
bool OvActorState_Action_Ledge::CopyRegion(const OvActorLedgeFrame& rRegion)
{
    if (!rRegion.m_pTriangle || rRegion.m_vExtents.LengthSquared() < kSquaredEpsilon)
        return false;
    m_Frame = rRegion.m_Frame;
    m_FrameInverse = rRegion.m_Inverse;
    m_vExtents = rRegion.m_vExtents;
    m_vExtents.w = 0.0f;
    return true;
}

void OvActorState_Action_Ledge::MeasureAlignDistance()
{
    const float fSquared = (m_vAlignedPoint - m_vStartPosition).LengthSquared();
    if (fSquared >= kSquaredEpsilon)
    {
        const float fLength = std::sqrt(fSquared);
        m_fAlignDistance = fLength > kLengthEpsilon ? fLength : 0.0f;
    }
}

// Any action below other than MOVING or STEALTH, or none at all, leaves the handle null. That sets
// m_bNoAnim, and the next Update places the actor at the end position instead of waiting for an
// animation that never comes.
void OvActorState_Action_Ledge::PlayOverActionBelow(const char* pcWalk, const char* pcCreep)
{
    m_pAnim = nullptr;
    OvSgActorNode* pActor = GetActor();
    OvSgAnimControllerNode* pController = pActor->GetAnimController();
    // Without a playing state the controller cannot take the layered request
    // over: go on as when nothing matches, so the action still ends.
    if (pController && pController->GetFirstActiveState())
    {
        const OvActorStateBase* pBelow = GetBelow();
        const int32_t iBelow = pBelow ? pBelow->m_iId : -1;
        if (iBelow == OV_ACTOR_ACTION_MOVING)
            m_pAnim = pController->PlayState(pcWalk, 3, 1.0f, 1.0f, 1.0f);
        else if (iBelow == OV_ACTOR_ACTION_STEALTH)
            m_pAnim = pController->PlayState(pcCreep, 3, 1.0f, 1.0f, 1.0f);
    }
    if (m_pAnim)
        m_pAnim->m_afTimingOverride[0] = m_pAnim->m_afTimingOverride[1] = kTimingValue;
    m_bNoAnim = m_pAnim ? 0u : 1u;
}

// A state that is still requested does not count as finished whatever its status says, and a null
// handle is never finished.
bool OvActorState_Action_Ledge::AnimFinished() const
{
    return m_pAnim && !m_pAnim->m_bRequested && m_pAnim->m_uiStatus > OV_ACSTATE_RUNNING;
}

// --- Climb -----------------------------------------------------------------------------------

bool OvActorState_Action_CLIMB_1M::CanClimb(const OvSgActorNode* pActor)
{
    if (!pActor)
        return false;
    const OvActorPhysics& rPhysics = pActor->m_Physics;
    // The negated comparison rejects negative distances and also NaN, which a plain "less than
    // zero" test would let through.
    if (!(rPhysics.m_Results.m_fWallDistance >= 0.0f) || rPhysics.m_Results.m_bGroundAheadTooHigh ||
        !(rPhysics.m_Results.m_fWallDistance < kMaxWallDistance))
        return false;
    uint32_t uiFlags = 0;
    const OvCollMeshTriangle* pTriangle = rPhysics.m_Results.m_WallRegion.m_pTriangle;
    // This also covers a null triangle, since MaterialFlags returns false for it, so the normal
    // below is read only from a valid one.
    if (!MaterialFlags(pTriangle, &uiFlags) || !(uiFlags & kSurfaceClimbable))
        return false;
    // The wall normal points towards the actor, so the dot product is negated: facing the wall
    // head-on gives 1, and 60 degrees off gives 0.5, which is just refused.
    return -Row(WorldOf(pActor), 2).Dot(*pTriangle->GetNormal()) > kSin30;
}

void OvActorState_Action_CLIMB_1M::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    OvSgActorNode* pActor = GetActor();
    if (OvSgAnimControllerNode* pController = pActor->GetAnimController())
        pController->StopAllStates(1);
    m_pAnim = nullptr;
    m_bNoAnim = m_bMotionOn = 0;
    m_uiPhase = PHASE_NONE;
    m_vStartPosition = m_vStartForward = m_vUp = m_vEndPosition = OvVector3();
    m_vLocalPosition = m_vAlignedPoint = m_vExtents = OvVector3();
    m_Frame = m_FrameInverse = OvMatrix44::Identity;
    SaveSettings();
    const OvDefActorNode* pDef = pActor->GetActorDefinition();
    // Both the definition and the actor must allow turn-on-spot animations; without a definition
    // the saved value is 0. EndClimb writes this value back.
    m_bSavedTurnOnSpot = pDef && pDef->TurnOnSpotAnimsEnabled && pActor->m_bTurnOnSpotAllowed ? 1u : 0u;
    m_vStartPosition = ActorPosition();
    // On failure the phase is still PHASE_NONE, so Exit finds nothing to restore.
    if (!CopyRegion(pActor->m_Physics.m_Results.m_WallRegion))
    {
        Finish();
        return;
    }
    // In face coordinates x runs along the wall, y up it and z out from it, with the origin at the
    // centre of the face.
    const OvVector3 L = TransformPoint(m_vStartPosition, m_FrameInverse);
    m_vLocalPosition = L;
    const float r = pActor->m_Physics.m_fRadius;
    // Keeps the actor's full radius within the face's width. With a width of 2 and a radius of
    // 0.3, x is held to -0.7..0.7, so a local x of 0.9 becomes 0.7. A face narrower than the actor
    // gives 0, its centre line.
    const float t = std::max(m_vExtents.x * 0.5f - r, 0.0f);
    const float x = -t > L.x ? -t : std::min(t, L.x);
    // The actor is drawn in to one radius from the wall but never pushed back: with a radius of
    // 0.3, a distance of 0.5 becomes 0.3, while 0.2 stays 0.2.
    const float z = std::min(std::max(r, 0.0f), L.z);
    // Subtracting half the height goes from the centre of the face down to its foot.
    m_vAlignedPoint =
        Row(m_Frame, 3) + Row(m_Frame, 0) * x + Row(m_Frame, 2) * z - Row(m_Frame, 1) * (m_vExtents.y * 0.5f);
    m_vAlignedPoint.w = 0.0f;
    MeasureAlignDistance();
    m_fElapsed = 0.0f;
    // Already aligned means close enough to the wall, at most 0.05 over the side edges and facing
    // it within about 5 degrees.
    const bool bAligned = L.z <= r + kAlignTolerance && r - kAlignTolerance + std::fabs(L.x) <= m_vExtents.x * 0.5f &&
                          -Row(m_Frame, 2).Dot(ActorForward()) >= kSin85;
    // A distance of 0.5 m takes 0.32 s. Zero makes the first Update skip the blend and start the
    // climb straight away.
    m_fAlignDuration = bAligned ? 0.0f : kClimbAlignTimePerMetre * m_fAlignDistance;
    m_uiPhase = PHASE_ALIGN;
}

void OvActorState_Action_CLIMB_1M::Update()
{
    if (IsClockFrozen())
        return;
    OvSgActorNode* pActor = GetActor();
    // The settings are written again on each aligning update, so they hold even if something else
    // changes them between frames.
    if (m_uiPhase == PHASE_ALIGN)
    {
        pActor->SetAnimMotion(0);
        pActor->m_bTurnOnSpotAllowed = 0;
        pActor->m_fTurnSpeedOverride = kClimbTurnSpeed;
        pActor->StickToFloor = 0;
        pActor->Gravity = 0;
        m_vLocalPosition = TransformPoint(ActorPosition(), m_FrameInverse);
        m_fElapsed += GetFrameTime();
        StopSpeeds(pActor);
        pActor->m_vMoveDirection = pActor->m_vTurnTarget = OvVector3();
        pActor->AnimDepth = m_fSavedAnimDepth;
        const OvVector3 a2 = Row(m_Frame, 2);
        // Time was added above, so the first blended frame has already moved. Once the elapsed
        // time passes the duration, control falls through to StartClimb, which sets the exact
        // final pose.
        if (m_fAlignDuration > 0.0f && m_fAlignDuration >= m_fElapsed)
        {
            const float t = std::max(m_fElapsed / m_fAlignDuration, 0.0f);
            const float u = 1.0f - t;
            if (OvSgTransformNode* pNode = pActor->GetTransformNode())
                WriteRow(*pNode->GetLocalMatrixForWrite(), 3, m_vStartPosition * u + m_vAlignedPoint * t, 1.0f);
            pActor->m_vDesiredFacing = pActor->m_vMoveDirection = m_vStartForward * u - a2 * t;
            // The extra depth shrinks with u as the blend nears its end; it is then set to 0 below
            // before the climb starts.
            pActor->AnimDepth = pActor->ComputeAnimDepth(kClimbAlignDepthSpeed * u) + m_fSavedAnimDepth;
            return;
        }
        pActor->m_vDesiredFacing = -a2;
        pActor->m_vMoveDirection = OvVector3();
        pActor->AnimDepth = 0.0f;
        StartClimb();
        return;
    }
    if (m_uiPhase != PHASE_PLAY)
        return;
    // The phase is still PHASE_PLAY here, so it is Exit, through Abandon and EndClimb, that
    // restores the settings.
    if (m_bNoAnim)
    {
        pActor->SetPosition(m_vEndPosition);
        Finish();
        return;
    }
    if (!m_pAnim)
        return;
    if (AnimFinished())
    {
        EndClimb();
        Finish();
        return;
    }
    pActor->TargetSpeedMps = 0.0f;
    // Root motion is enabled only once the state really runs, and m_bMotionOn limits this to one
    // time. The physics response goes off with it, so that the wall does not hold back the
    // animated movement.
    if (m_pAnim->m_uiStatus == OV_ACSTATE_RUNNING && !m_bMotionOn)
    {
        pActor->SetAnimMotion(1);
        pActor->m_bTurnOnSpotAllowed = 0;
        pActor->m_Physics.PhysicsResponse = 0;
        m_bMotionOn = 1;
    }
}

void OvActorState_Action_CLIMB_1M::StartClimb()
{
    OvSgActorNode* pActor = GetActor();
    m_fElapsed = 0.0f;
    m_uiPhase = PHASE_PLAY;
    // Sets m_pAnim and m_bNoAnim, which decide the path the next Update takes.
    PlayOverActionBelow("_ClimbUp1m", "_CreepToClimbUp1m");
    const OvVector3 a0 = Row(m_Frame, 0);
    const OvVector3 a1 = Row(m_Frame, 1);
    const OvVector3 a2 = Row(m_Frame, 2);
    pActor->m_vDesiredFacing = pActor->m_vMoveDirection = -a2;
    // The end position comes from the world matrix as last computed, before the
    // local matrix written here reaches it.
    m_vStartPosition = ActorPosition();
    m_vStartForward = ActorForward();
    if (OvSgTransformNode* pNode = pActor->GetTransformNode())
    {
        OvMatrix44& rLocal = *pNode->GetLocalMatrixForWrite();
        WriteRow(rLocal, 3, m_vAlignedPoint, 1.0f);
        // The actor faces into the wall, so the outward axis is negated. The side axis is negated
        // with it, which amounts to a half turn about the up axis and keeps the handedness;
        // flipping only one would mirror the actor.
        WriteRow(rLocal, 2, -a2, -m_Frame.m[2][3]);
        WriteRow(rLocal, 0, -a0, -m_Frame.m[0][3]);
        WriteRow(rLocal, 1, a1, m_Frame.m[1][3]);
        OrthonormaliseColumns(rLocal);
    }
    m_vUp = kUp;
    // One metre forward and one up: from (0, 0, 0) facing +z the end is (0, 1, 1). Only the path
    // without an animation moves the actor there.
    m_vEndPosition = m_vStartPosition + m_vStartForward + m_vUp;
    StopSpeeds(pActor);
}

// Shared by the normal end and by Abandon. The body is synced first, because the animation moved
// the actor with the physics response off and RestoreSettings may switch it back on.
void OvActorState_Action_CLIMB_1M::EndClimb()
{
    OvSgActorNode* pActor = GetActor();
    pActor->m_Physics.SyncBodyToActor();
    if (OvSgAnimControllerNode* pController = pActor->GetAnimController())
        pController->StopAllStates(1);
    m_uiPhase = PHASE_DONE;
    StopSpeeds(pActor);
    pActor->m_vDesiredFacing = ActorForward();
    pActor->m_vMoveDirection = OvVector3();
    RestoreSettings();
    pActor->m_bTurnOnSpotAllowed = m_bSavedTurnOnSpot;
    // The align phase's turn speed would otherwise outlive the climb.
    pActor->m_fTurnSpeedOverride = -1.0f;
    m_pAnim = nullptr;
}

// Can be called repeatedly: after the first call the handle is null and the phase is PHASE_DONE,
// so both tests fail. The state is ended before EndClimb, which clears the handle.
void OvActorState_Action_CLIMB_1M::Abandon()
{
    if (m_pAnim && (m_pAnim->m_bRequested || m_pAnim->m_uiStatus <= OV_ACSTATE_RUNNING))
        m_pAnim->m_uiStatus = OV_ACSTATE_ENDED;
    if (GetActor() && (m_uiPhase == PHASE_ALIGN || m_uiPhase == PHASE_PLAY))
        EndClimb();
    m_pAnim = nullptr;
}

void OvActorState_Action_CLIMB_1M::Reset()
{
    Abandon();
}

void OvActorState_Action_CLIMB_1M::Exit(OvActorStateBase* pNext)
{
    // A replace or finish from outside must not leave the actor floating.
    Abandon();
    m_iMode = OV_ACTOR_STATE_FINISHED;
}

void OvActorState_Action_CLIMB_1M::DrawDebug()
{
    OvSgActorNode* pActor = GetActor();
    if (!pActor)
        return;
    const OvVector3 position = ActorPosition();
    const OvVector3 origin = Row(m_Frame, 3);
    OvActorDrawLine(kOrange, position, m_vAlignedPoint);
    OvActorDrawLine(kOrange, position, origin);
    OvActorDebugDrawSink* pDraw = OvGetActorDebugDraw();
    if (pDraw)
        pDraw->DrawCross(kYellow, m_vAlignedPoint, 0.5f);
    OvActorDrawLine(kYellow, origin, m_vAlignedPoint);
    // Draws the displacement stored in the first animation stream, turned into world space, to
    // compare the animated path with the target.
    if (pDraw && m_pAnim && !m_pAnim->m_Entries.empty() && m_pAnim->m_Entries[0].m_pStream)
    {
        const OvVector3 offset = RotateVector(m_pAnim->m_Entries[0].m_pStream->m_vLocatorDisplacement, WorldOf(pActor));
        pDraw->DrawLineTwoColour(kMagenta, kWhite, m_vStartPosition, m_vStartPosition + offset);
    }
}

// --- Drop ------------------------------------------------------------------------------------

bool OvActorState_Action_DROP_1M::CanDrop(const OvSgActorNode* pActor)
{
    if (!pActor)
        return false;
    const OvActorPhysics& rPhysics = pActor->m_Physics;
    const float r = rPhysics.m_fRadius;
    // A drop face that is also the floor triangle is no edge, just the surface the actor stands
    // on.
    if (!rPhysics.m_Results.m_DropRegion.m_pTriangle || rPhysics.m_Results.m_DropRegion.m_pTriangle == rPhysics.m_Results.m_FloorRegion.m_pTriangle)
        return false;
    // There must be room to land: with a radius of 0.3, a wall nearer than 1.2 m blocks the drop.
    // A negative distance means that no wall was found.
    if (rPhysics.m_Results.m_fWallDistance >= 0.0f && rPhysics.m_Results.m_fWallDistance < 1.0f + r - 0.1f)
        return false;
    // The edge must be nearly underfoot, for example within 0.4 m for a radius of 0.3.
    if (rPhysics.m_Results.m_fLedgeDistance == OV_ACTOR_PROBE_NONE || !(rPhysics.m_Results.m_fLedgeDistance <= r + 0.1f))
        return false;
    float d = rPhysics.m_Results.m_fGroundAhead;
    if (d == OV_ACTOR_PROBE_NONE)
        return false;
    // If the near probe still hits ground that is too high, the farther one decides: -0.2 near and
    // -1.0 beyond is accepted. A near value of -1.5 is already too deep and is not replaced.
    if (d > kDropHigh && rPhysics.m_Results.m_fGroundFurtherAhead != OV_ACTOR_PROBE_NONE)
        d = rPhysics.m_Results.m_fGroundFurtherAhead;
    if (!(kDropLow < d && d < kDropHigh))
        return false;
    if (!(rPhysics.m_Results.m_DropRegion.m_vExtents.y >= kDropMinFaceHeight))
        return false;
    // Here the face's outward axis points the way the actor is going, so it is not negated as in
    // CanClimb.
    return Row(WorldOf(pActor), 2).Dot(Row(rPhysics.m_Results.m_DropRegion.m_Frame, 2)) > kSin50;
}

void OvActorState_Action_DROP_1M::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    OvSgActorNode* pActor = GetActor();
    m_pAnim = nullptr;
    m_bNoAnim = 0;
    m_uiPhase = PHASE_NONE;
    m_vStartPosition = m_vStartForward = m_vUp = m_vEndPosition = OvVector3();
    SaveSettings();
    if (!CopyRegion(pActor->m_Physics.m_Results.m_DropRegion))
    {
        Finish();
        return;
    }
    m_vStartPosition = ActorPosition();
    const OvVector3 L = TransformPoint(m_vStartPosition, m_FrameInverse);
    m_vLocalPosition = L;
    const float r = pActor->m_Physics.m_fRadius;
    const float t = std::max(m_vExtents.x * 0.5f - r, 0.0f);
    const float x = std::clamp(L.x, -t, t);
    // Adding half the height reaches the top edge, and stepping back one radius against the
    // outward axis keeps the actor standing on the upper ground.
    m_vAlignedPoint =
        Row(m_Frame, 3) + Row(m_Frame, 0) * x - Row(m_Frame, 2) * r + Row(m_Frame, 1) * (m_vExtents.y * 0.5f);
    m_vAlignedPoint.w = 0.0f;
    MeasureAlignDistance();
    m_vTargetFacing = Row(m_Frame, 2);
    m_uiPhase = PHASE_ALIGN;
    // The minimum prevents a snap on short distances: 0.5 m takes 0.33 s, but 0.1 m takes 0.2 s
    // rather than 0.066 s.
    m_fAlignDuration = std::max(kDropAlignTimePerMetre * m_fAlignDistance, kDropMinAlignTime);
    m_fElapsed = 0.0f;
    pActor->TargetSpeedMps = 0.0f;
    m_bMotionOn = 0;
}

void OvActorState_Action_DROP_1M::Update()
{
    if (IsClockFrozen())
        return;
    OvSgActorNode* pActor = GetActor();
    // Tested before the phase. PlayOverActionBelow sets the flag in StartDrop, so this runs on the
    // following update, and Exit then restores the settings through EndDrop.
    if (m_bNoAnim)
    {
        pActor->SetPosition(m_vEndPosition);
        Finish();
        return;
    }
    if (m_uiPhase == PHASE_ALIGN)
    {
        pActor->SetAnimMotion(0);
        pActor->m_Physics.PhysicsResponse = 0;
        pActor->StickToFloor = 0;
        pActor->Gravity = 0;
        StopSpeeds(pActor);
        pActor->m_vMoveDirection = pActor->m_vTurnTarget = OvVector3();
        pActor->AnimDepth = m_fSavedAnimDepth;
        OvSgTransformNode* pNode = pActor->GetTransformNode();
        // Elapsed time is clamped to the duration below, so this branch is taken on the update
        // after the one that reached t = 1.
        if (m_fElapsed >= m_fAlignDuration)
        {
            pActor->m_vDesiredFacing = m_vTargetFacing;
            pActor->m_vMoveDirection = OvVector3();
            pActor->AnimDepth = 0.0f;
            if (pNode)
            {
                const OvVector3 U = Row(*pNode->GetLocalMatrix(), 1);
                OvMatrix44& rLocal = *pNode->GetLocalMatrixForWrite();
                // The side axis is rebuilt from up and facing so that the three rows stay
                // perpendicular to each other.
                WriteRow(rLocal, 0, U.Cross(m_vTargetFacing), 0.0f);
                WriteRow(rLocal, 2, m_vTargetFacing, 0.0f);
                WriteRow(rLocal, 3, m_vAlignedPoint, 1.0f);
                // StartDrop reads the start position from the world matrix, so the new local
                // matrix must be carried through first.
                pNode->RefreshWorldMatricesTree(1, 0);
            }
            StartDrop();
            return;
        }
        m_fElapsed = std::min(m_fElapsed + GetFrameTime(), m_fAlignDuration);
        const float t = m_fAlignDuration > 0.0f ? m_fElapsed / m_fAlignDuration : 1.0f;
        const float u = 1.0f - t;
        pActor->AnimDepth = u * m_fSavedAnimDepth;
        pActor->m_vDesiredFacing = m_vTargetFacing;
        pActor->m_vMoveDirection = OvVector3();
        if (pNode)
        {
            // Blends from the current pose, not from a stored start, so the steps compound: t =
            // 0.5 covers half of what is left at that moment. At t = 1 the old pose has no weight
            // and the target is met exactly.
            const OvMatrix44& rRead = *pNode->GetLocalMatrix();
            const OvVector3 Q = Row(rRead, 3);
            const OvVector3 U = Row(rRead, 1);
            OvVector3 D = Row(rRead, 2) * u + m_vTargetFacing * t;
            const float fSquared = D.LengthSquared();
            // Opposite facings can cancel out halfway through the blend; such a near-zero sum is
            // left as it is instead of being divided by its length.
            if (fSquared >= kSquaredEpsilon && std::sqrt(fSquared) > kLengthEpsilon)
                D = D * (1.0f / std::sqrt(fSquared));
            OvMatrix44& rLocal = *pNode->GetLocalMatrixForWrite();
            WriteRow(rLocal, 0, U.Cross(D), 0.0f);
            WriteRow(rLocal, 2, D, 0.0f);
            WriteRow(rLocal, 3, Q + (m_vAlignedPoint - Q) * t, 1.0f);
            pNode->RefreshWorldMatricesTree(1, 0);
        }
        return;
    }
    if (m_uiPhase != PHASE_PLAY || !m_pAnim)
        return;
    if (AnimFinished())
    {
        EndDrop();
        Finish();
        return;
    }
    pActor->TargetSpeedMps = 0.0f;
    pActor->m_vDesiredFacing = m_vTargetFacing;
    pActor->m_vMoveDirection = OvVector3();
    // Runs once, when the state starts. The facing is held on every update, but the movement
    // settings need setting only here.
    if (m_pAnim->m_uiStatus == OV_ACSTATE_RUNNING && !m_bMotionOn)
    {
        pActor->SetAnimMotion(1);
        pActor->m_Physics.PhysicsResponse = 0;
        pActor->StickToFloor = 0;
        pActor->Gravity = 0;
        m_bMotionOn = 1;
    }
}

void OvActorState_Action_DROP_1M::StartDrop()
{
    OvSgActorNode* pActor = GetActor();
    m_uiPhase = PHASE_PLAY;
    PlayOverActionBelow("_ClimbDown1m", "_CreepToClimbDown1m");
    m_vStartPosition = ActorPosition();
    m_vStartForward = m_vTargetFacing;
    m_vUp = kUp;
    // One metre ahead and one down: from (0, 1, 0) facing +z the end is (0, 0, 1).
    m_vEndPosition = m_vStartPosition + m_vStartForward - m_vUp;
    pActor->TargetSpeedMps = 0.0f;
}

// Sets PHASE_DONE, so the Exit that follows a normal finish does not restore a second time.
void OvActorState_Action_DROP_1M::EndDrop()
{
    OvSgActorNode* pActor = GetActor();
    pActor->m_Physics.SyncBodyToActor();
    if (OvSgAnimControllerNode* pController = pActor->GetAnimController())
        pController->StopAllStates(1);
    m_uiPhase = PHASE_DONE;
    pActor->TargetSpeedMps = 0.0f;
    pActor->m_vDesiredFacing = m_vTargetFacing;
    pActor->m_vMoveDirection = OvVector3();
    RestoreSettings();
}

// Unlike EndDrop, this restores only the settings; it neither syncs the body nor stops the
// controller's states.
void OvActorState_Action_DROP_1M::Reset()
{
    // A clear leaves a playing drop animation to run out in the controller.
    if (GetActor() && (m_uiPhase == PHASE_ALIGN || m_uiPhase == PHASE_PLAY))
    {
        m_uiPhase = PHASE_DONE;
        RestoreSettings();
    }
    m_pAnim = nullptr;
}

void OvActorState_Action_DROP_1M::Exit(OvActorStateBase* pNext)
{
    // A replace or finish from outside (and the no-animation path) must not
    // leave the actor floating.
    if (GetActor() && (m_uiPhase == PHASE_ALIGN || m_uiPhase == PHASE_PLAY))
        EndDrop();
    m_pAnim = nullptr;
    m_iMode = OV_ACTOR_STATE_FINISHED;
}

// Shows the way left to the end position, the planned path back to the start and the facing to
// land with.
void OvActorState_Action_DROP_1M::DrawDebug()
{
    if (!GetActor())
        return;
    OvActorDrawLine(kYellow, ActorPosition(), m_vEndPosition);
    OvActorDrawLine(kOrange, m_vEndPosition, m_vStartPosition);
    OvActorDrawLine(kOrange, m_vEndPosition, m_vEndPosition + m_vTargetFacing);
    if (OvActorDebugDrawSink* pDraw = OvGetActorDebugDraw())
    {
        pDraw->DrawCross(kWhite, m_vAlignedPoint, 0.5f);
        pDraw->DrawCross(kOrange, m_vEndPosition, 0.5f);
    }
}
