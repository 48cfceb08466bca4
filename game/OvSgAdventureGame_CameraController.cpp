/*
 * Moves a camera round a followed node with damped springs, or through a timed shot, and writes
 * the result to the camera's local matrix. Callers set targets (position, look-at, distance, turn)
 * and the springs carry the current values after them. Update picks the normal or the shot path;
 * both step the springs first, then turn the position target if a node is followed, then probe for
 * walls, and the matrix is built last from what the springs hold. The springs keep their state
 * between frames, so after a teleport of the node they have to be snapped or the camera trails
 * behind.
 */
#include "game/OvSgAdventureGame_CameraController.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvSgTransformNode.h"
#include "game/OvAdventureGameManager.h"
#include "physics/OvCollisionRay.h"
#include "physics/OvCollisionWorld.h"
#include "physics/OvPhysicsManager.h"
#include "platform/OvPlayerInputOptions.h"
#include "render/OvEntityStandIns.h"
#include "render/debug/OvDebugManager.h"
#include "runtime/OvClockManager.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

// The definition and the instance have separate class records whose ids differ only in the case of
// the last letter, so the spelling must be kept exactly.
OV_RTTI OvDefAdventureGame_CameraController::s_Rtti(OV_CLASS_KIND_NODE, "OvDefAdventureGame_CameraController",
                                                    &OvDefNode::s_Rtti, OvMakeClassId("OACC"), 0, 0,
                                                    &g_pAdventureGameManagerSlot,
                                                    &OvNewObject<OvDefAdventureGame_CameraController>);
OV_RTTI OvSgAdventureGame_CameraController::s_Rtti(OV_CLASS_KIND_NODE, "OvSgAdventureGame_CameraController",
                                                   &OvSgNode::s_Rtti, OvMakeClassId("OACc"), 0, 0,
                                                   &g_pAdventureGameManagerSlot,
                                                   &OvNewObject<OvSgAdventureGame_CameraController>);

namespace
{
constexpr float kPi = 3.14159265f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kEpsilon = 1.1920929e-7f;
// The square of kEpsilon, so a squared length can be tested before any root is taken.
constexpr float kZeroSquared = 1.4210855e-14f;
// Beyond these the followed node's motion in a frame is a jump, not a walk.
constexpr float kJumpLength = 2.0f;
// In units per second. It passes kJumpLength only in frames longer than 0.2 s, where a fast but
// real motion could cover more than 2 units.
constexpr float kJumpSpeed = 10.0f;
// A tenth of the largest float; as an attribute maximum it means no practical limit.
constexpr float kBigFloat = 3.4028235e37f;
const char* const kIcon = "Icons/OvCameraNode.bmp";
const OvVector3 kUp(0.0f, 1.0f, 0.0f);

constexpr uint32_t kYellow = 0xFFFFFF00u;
constexpr uint32_t kCyan = 0xFF00FFFFu;
constexpr uint32_t kMagenta = 0xFFFF00FFu;
constexpr uint32_t kOrange = 0xFFFF8000u;

// Divides by the length only when the vector is long enough; else unchanged.
OvVector3 Normalised(OvVector3 v)
{
    const float fSquared = v.LengthSquared();
    if (fSquared < kZeroSquared)
        return v;
    const float fLength = std::sqrt(fSquared);
    return fLength > kEpsilon ? v * (1.0f / fLength) : v;
}

// The length, 0 when degenerate.
float LengthOf(const OvVector3& v)
{
    const float fSquared = v.LengthSquared();
    return fSquared < kZeroSquared ? 0.0f : std::sqrt(fSquared);
}

OvVector3 Horizontal(const OvVector3& v)
{
    return OvVector3(v.x, 0.0f, v.z);
}

OvVector4 Point4(const OvVector3& v)
{
    return OvVector4(v.x, v.y, v.z, 0.0f);
}

// Reads the frame index at the time of the call, so the result must not be kept for a later frame.
const OvMatrix44& LatestWorld(const OvSgTransformNode* pNode)
{
    return pNode->GetWorldMatrix(FrameBufferIndex.load());
}

// Takes the new reference before dropping the old one. Setting the node that is already held would
// otherwise release what may be its last reference and then store a dead pointer.
template <typename T>
void HoldCounted(T*& rpField, T* pNode)
{
    if (pNode)
        pNode->AddRef();
    T* pOld = rpField;
    rpField = pNode;
    OvNodeBase::Release(pOld);
}

// A not-saved float attribute with its range and edit steps.
void DeclareFloat(OvAttribute* pRoot, const char* pcName, float* pField, float fMax, float fStep, float fCoarse,
                  float fMin = 0.0f)
{
    OvAttributeType type;
    type.m_uiKind = ATTR_TYPE_F32 | ATTR_NOT_SAVED;
    type.m_fStep = fStep;
    type.m_fCoarseStep = fCoarse;
    type.m_iSize = 4;
    // The attribute type stores its limits as raw 32-bit patterns, so the floats are copied bit
    // for bit; a plain conversion would turn -90.0 into an unrelated integer.
    type.m_Min = std::bit_cast<uint32_t>(fMin);
    type.m_Max = std::bit_cast<uint32_t>(fMax);
    pRoot->AddAttribute(pcName, type, pField);
}

void DeclareHeader(OvAttribute* pRoot, const char* pcName)
{
    pRoot->AddAttribute(pcName, MakeAttributeType(ATTR_KIND_GROUP_HEADER | ATTR_NOT_SAVED), nullptr, -1);
}
}  // namespace

// --- Springs ------------------------------------------------------------------------------------

namespace
{
// The step length and damping of a spring step; false when the spring is frozen.
bool StepLength(uint32_t bCritical, float fStrength, float& rfDamping, float fDt, float& rfStep)
{
    // Critical damping is twice the root of the strength and is written back to the spring. The
    // step is capped at 1 / damping so that damping times step stays at or below 1 and cannot
    // reverse the velocity in a slow frame. Strength 400 gives damping 40 and a cap of 0.025 s, so
    // a 0.1 s frame advances the spring by 0.025 s only. Strength 0 freezes it.
    if (bCritical)
    {
        rfDamping = 2.0f * std::sqrt(fStrength);
        if (rfDamping < kEpsilon)
            return false;
        rfStep = std::min(1.0f / rfDamping, fDt);
        return true;
    }
    rfStep = fDt;
    return true;
}
}  // namespace

namespace
{
// One step of a spring of either kind towards the target: a plain blend when
// lerping, else the damped spring integrated over the step length.
template <class T>
void StepSpring(T& rValue, T& rVelocity, const T& target, uint32_t bCritical, float fStrength, float& rfDamping,
                float fDt, bool bLerp)
{
    if (bLerp)
    {
        // The share is capped at 1 so a blend cannot pass its target: strength 400 at 1/60 s gives
        // 6.7, cut to 1, and the value lands on the target at once. The velocity is left as it
        // was.
        rValue += (target - rValue) * std::min(fDt * fStrength, 1.0f);
        return;
    }
    float h = 0.0f;
    if (!StepLength(bCritical, fStrength, rfDamping, fDt, h))
        return;
    // The velocity is updated first and the value moves by the new velocity. From rest at 0
    // towards 1, with strength 400 and a step of 1/60 s, the velocity becomes 6.67 and the value
    // 0.111.
    rVelocity += ((target - rValue) * fStrength - rVelocity * rfDamping) * h;
    rValue += rVelocity * h;
}

// Steps a spring with another's strength and damping: a share of what the
// other carries, which moves as that share would within it.
template <class Spring>
void StepLike(OvSpring& rSpring, const Spring& like, float fTarget, float fDt, bool bLerp)
{
    // The parameters are copied at each step, so a changed strength of the leading spring reaches
    // its share in the same frame and the two cannot drift apart.
    rSpring.m_fStrength = like.m_fStrength;
    rSpring.m_fDamping = like.m_fDamping;
    rSpring.m_bCriticalDamping = like.m_bCriticalDamping;
    rSpring.Step(fTarget, fDt, bLerp);
}
}  // namespace

void OvSpring::Step(float fTarget, float fDt, bool bLerp)
{
    StepSpring(m_fValue, m_fVelocity, fTarget, m_bCriticalDamping, m_fStrength, m_fDamping, fDt, bLerp);
}

void OvVectorSpring::Step(const OvVector3& target, float fDt, bool bLerp)
{
    StepSpring(m_vValue, m_vVelocity, target, m_bCriticalDamping, m_fStrength, m_fDamping, fDt, bLerp);
}

// Eases from 0 to 1 with a flat start and end by nesting one cosine in another: s = 0 gives 0,
// 0.25 gives about 0.052, 0.5 gives 0.5 and 1 gives 1. The input is not clamped; PoiUpdate calls
// it only while the timer is within the blend time.
float OvPoiBlendWeight(float s)
{
    return (std::cos((std::cos(kPi * s) + 1.0f) * kPi * 0.5f) + 1.0f) * 0.5f;
}

// --- Definition -------------------------------------------------------------------------------

void OvDefAdventureGame_CameraController::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = kIcon;
    s_Rtti.m_pcIcon2 = kIcon;
}

OvSgNode* OvDefAdventureGame_CameraController::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                              int bWithChildren)
{
    auto* pInstance = new OvSgAdventureGame_CameraController;
    // The instance goes back to the caller with this reference still held.
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    // The instance carries the name it was asked for, not the definition's.
    if (pcName)
        pInstance->SetName(pcName);
    return pInstance;
}

// --- Instance ---------------------------------------------------------------------------------

OvSgAdventureGame_CameraController::OvSgAdventureGame_CameraController()
{
    // The position spring is stiffer than the look-at spring, and the look-at offset is far softer
    // than both, so a change of offset drifts in slowly. Springs without a strength here keep
    // their default.
    m_PositionSpring.m_fStrength = 400.0f;
    m_LookAtSpring.m_fStrength = 200.0f;
    m_LookAtOffsetSpring.m_fStrength = 1.0f;
    m_DistanceSpring.m_fValue = 3.0f;
    m_ElevationSpring.m_fStrength = 200.0f;
    m_BearingSpring.m_fStrength = 400.0f;
    // The elevation limits are springs themselves, in degrees, so that a new ElevationMin or
    // ElevationMax closes in on the camera gradually.
    m_MinElevationSpring.m_fValue = -25.0f;
    m_MaxElevationSpring.m_fValue = 60.0f;
}

OvSgAdventureGame_CameraController::~OvSgAdventureGame_CameraController()
{
    SetCamera(nullptr);
    SetTarget(nullptr);
    DestroyRay();
}

void OvSgAdventureGame_CameraController::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = kIcon;
    s_Rtti.m_pcIcon2 = kIcon;
    // The icons belong to the class record, so they are set even when there is no attribute tree
    // to fill.
    if (!pRoot)
        return;
    constexpr float kHuge = 10000000.0f;
    DeclareHeader(pRoot, "SpringStrengths");
    const struct
    {
        const char* pcName;
        float* pfField;
    } strengths[] = {{"PositionStrength", &m_PositionSpring.m_fStrength},
                     {"LookAtStrength", &m_LookAtSpring.m_fStrength},
                     {"LookAtOffsetStrength", &m_LookAtOffsetSpring.m_fStrength},
                     {"DistanceStrength", &m_DistanceSpring.m_fStrength},
                     {"ElevationStrength", &m_ElevationSpring.m_fStrength},
                     {"BearingStrength", &m_BearingSpring.m_fStrength},
                     {"CurrentActualDistanceStrength", &m_ActualDistanceSpring.m_fStrength},
                     {"CurrentMinElevationStrength", &m_MinElevationSpring.m_fStrength},
                     {"CurrentMaxElevationStrength", &m_MaxElevationSpring.m_fStrength}};
    for (const auto& s : strengths)
        DeclareFloat(pRoot, s.pcName, s.pfField, 1000000.0f, 1.0f, 10.0f);
    DeclareHeader(pRoot, "Bounds");
    DeclareFloat(pRoot, "BearingMin", &BearingMin, 360.0f, 1.0f, 10.0f);
    DeclareFloat(pRoot, "BearingMax", &BearingMax, 360.0f, 1.0f, 10.0f);
    DeclareFloat(pRoot, "ElevationMin", &ElevationMin, 90.0f, 1.0f, 10.0f, -90.0f);
    DeclareFloat(pRoot, "ElevationMax", &ElevationMax, 90.0f, 1.0f, 10.0f, -90.0f);
    DeclareFloat(pRoot, "DistanceMin", &DistanceMin, kBigFloat, 1.0f, 10.0f);
    DeclareFloat(pRoot, "DistanceMax", &DistanceMax, kBigFloat, 1.0f, 10.0f);
    DeclareFloat(pRoot, "SwingRadiusOutter", &SwingRadiusOutter, kHuge, 0.01f, 1.0f);
    DeclareHeader(pRoot, "CurrentTargets");
    DeclareFloat(pRoot, "TargetDistance", &TargetDistance, kBigFloat, 1.0f, 10.0f);
    DeclareHeader(pRoot, "UserInput");
    DeclareFloat(pRoot, "UserInputMulX", &UserInputMulX, kBigFloat, 0.01f, 0.1f);
    DeclareFloat(pRoot, "UserInputMulY", &UserInputMulY, kBigFloat, 0.01f, 0.1f);
    DeclareFloat(pRoot, "ElevationSpeedLimit", &ElevationSpeedLimit, kBigFloat, 0.01f, 1.0f);
    DeclareFloat(pRoot, "BearingSpeedLimit", &BearingSpeedLimit, kBigFloat, 0.01f, 1.0f);
    DeclareHeader(pRoot, "Flags");
    const char* const apcFlags[] = {"DisableSlideAroundTarget",   "DisableApplySetDistance",
                                    "DisablePhysicsCollision",    "SpringLerp",
                                    "ForceCurrentLookAtToTarget", "ForceCurrentPositionToTarget",
                                    "DisableFollowRotate",        "DisableTargetPhysics",
                                    "DisableCurrentPhysics"};
    // The index in the table is passed on as the bit number within m_uiFlags, so the order of the
    // names is tied to the OV_CAMCTRL flag values. A new name needs its matching bit and a higher
    // loop count.
    for (int32_t i = 0; i < 9; ++i)
        pRoot->AddAttribute(apcFlags[i], MakeAttributeType(ATTR_KIND_FLAG_BIT | ATTR_NOT_SAVED), &m_uiFlags, 1, i);
    DeclareHeader(pRoot, "Physics");
    DeclareFloat(pRoot, "WallOffsetRadius", &WallOffsetRadius, kHuge, 0.01f, 1.0f);
}

void OvSgAdventureGame_CameraController::SetCamera(OvSgCameraNode* pCamera)
{
    HoldCounted(m_pCamera, pCamera);
}

// A different node clears the sighting of the last one; otherwise Orbit would read the distance
// between the two nodes as motion. Setting the same node again keeps the sighting, so callers may
// repeat the call each frame.
void OvSgAdventureGame_CameraController::SetTarget(OvSgTransformNode* pTarget)
{
    if (pTarget != m_pTarget)
        m_bFollowedSeen = m_bFollowedJumped = 0;
    HoldCounted(m_pTarget, pTarget);
}

// May be called at any time: Update makes a new ray when it finds none, and until then Probe
// leaves its point alone and Sees answers true.
void OvSgAdventureGame_CameraController::DestroyRay()
{
    OvCollisionRay* pRay = m_pCollisionRay;
    m_pCollisionRay = nullptr;
    // The ray's destructor takes it out of its world.
    delete pRay;
}

void OvSgAdventureGame_CameraController::DeleteRuntimeData()
{
    if (OvPhysicsManager::GetCurrent())
        DestroyRay();
    // Only the followed node is let go here; the camera's reference stays until SetCamera or the
    // destructor.
    SetTarget(nullptr);
    OvSgNode::DeleteRuntimeData();
}

// Lets go of the followed node, ends a running shot without its blend-out and stops all turning.
// The position and look-at targets and TargetDistance keep their values and the springs are put on
// them, so the camera stands still until a new target is set.
int OvSgAdventureGame_CameraController::Reset(OvMessage* pMessage)
{
    SetTarget(nullptr);
    ZeroPOIMotion();
    m_PositionSpring.Snap(m_vPositionTarget);
    m_LookAtSpring.Snap(m_vLookAtTarget);
    m_LookAtOffsetSpring.Snap(m_vLookAtOffsetTarget);
    m_DistanceSpring.Snap(TargetDistance);
    m_ActualDistanceSpring.Snap(TargetDistance);
    m_MinElevationSpring.Snap(ElevationMin);
    m_MaxElevationSpring.Snap(ElevationMax);
    m_iPoiState = OV_POI_OFF;
    m_pPoiLookAtNode.Clear();
    m_pPoiPositionNode.Clear();
    m_bClimbedOverCover = 0;
    m_bSwingingRoundCover = 0;
    m_bWalkAxesWalking = 0;
    m_bFollowedSeen = m_bFollowedJumped = 0;
    return OvSgNode::Reset(pMessage);
}

// Puts the springs on their targets so the next update has no gap to close. Unlike Reset it keeps
// the followed node, a running shot and the turn targets, so a turn in progress goes on.
void OvSgAdventureGame_CameraController::SnapSprings()
{
    m_PositionSpring.Snap(m_vPositionTarget);
    m_LookAtSpring.Snap(m_vLookAtTarget);
    m_LookAtOffsetSpring.Snap(m_vLookAtOffsetTarget);
    m_DistanceSpring.Snap(TargetDistance);
    m_ActualDistanceSpring.Snap(m_DistanceSpring.m_fValue);
    m_ElevationSpring.Snap(m_fElevationTarget);
    m_BearingSpring.Snap(m_fBearingTarget);
    m_SwingBearingSpring.Snap(m_fSwingBearingTarget);
    SetWalkAxes(true);
    m_MinElevationSpring.Snap(ElevationMin);
    m_MaxElevationSpring.Snap(ElevationMax);
    // A snap follows a jump of the followed node (a placement, a restore),
    // which is no motion to carry the camera by, and puts the camera where
    // the jump asked it to be; the player's standing counts from there.
    m_bFollowedSeen = m_bFollowedJumped = 0;
    m_fStoodFor = 0.0f;
}

// Restarts the count of the swing's turn from zero. Without bForget the part not yet turned is
// kept: target 0.5 and value 0.3 become 0.2 and 0, and the velocity stays, so the motion runs on
// without a break. The target has to be worked out before the value is cleared. With bForget
// nothing remains.
void OvSgAdventureGame_CameraController::SetWalkAxes(bool bForget)
{
    m_fSwingTurnTarget = bForget ? 0.0f : m_fSwingTurnTarget - m_SwingTurnSpring.m_fValue;
    m_SwingTurnSpring.m_fValue = 0.0f;
    if (bForget)
        m_SwingTurnSpring.m_fVelocity = 0.0f;
}

// Without bSnap only the target distance changes, the spring closes the gap over the next frames,
// and both move arguments are ignored. The request is held within the limits: with limits 2 and 6,
// asking for 8 gives 6.
void OvSgAdventureGame_CameraController::SetFollowDistance(float fDistance, int32_t bSnap,
                                                           int32_t bMovePositionTarget, int32_t bMoveCurrent)
{
    TargetDistance = fDistance < DistanceMin ? DistanceMin : std::min(fDistance, DistanceMax);
    if (!bSnap)
        return;
    m_DistanceSpring.Snap(TargetDistance);
    m_ActualDistanceSpring.Snap(TargetDistance);
    // Changes only the length from the centre and keeps the direction. A point lying on its centre
    // has no direction and stays there.
    auto place = [this](OvVector3& rPoint, const OvVector3& centre) {
        rPoint = centre + Normalised(rPoint - centre) * TargetDistance;
    };
    if (bMovePositionTarget)
        place(m_vPositionTarget, TargetLookPoint());
    if (bMoveCurrent)
        place(m_PositionSpring.m_vValue, CurrentLookPoint());
}

// --- The shot ----------------------------------------------------------------------------------

void OvSgAdventureGame_CameraController::SetPOILookAtNode(OvSgTransformNode* pNode)
{
    m_pPoiLookAtNode.Set(pNode);
}

void OvSgAdventureGame_CameraController::SetPOIPositionNode(OvSgTransformNode* pNode)
{
    m_pPoiPositionNode.Set(pNode);
}

// Lasts only while no look-at node is set, since PoiUpdate overwrites the point with the node's
// position each frame. The same holds for SetPOIPosition and its node.
void OvSgAdventureGame_CameraController::SetPOILookAt(const OvVector3& point)
{
    m_vPoiLookAt = OvVector3(point.x, point.y, point.z);
}

void OvSgAdventureGame_CameraController::SetPOIPosition(const OvVector3& point)
{
    m_vPoiPosition = OvVector3(point.x, point.y, point.z);
}

// In seconds. A negative hold time keeps the shot until SetPOIShot or Reset changes the phase.
void OvSgAdventureGame_CameraController::SetPOITimes(float fBlendIn, float fHold, float fBlendOut)
{
    m_fPoiBlendInTime = fBlendIn;
    m_fPoiHoldTime = fHold;
    m_fPoiBlendOutTime = fBlendOut;
}

// Sets the timer and the phase together because the timer counts from the start of the current
// phase. The points and times should be in place first, as the next Update already reads them; a
// timer above 0 enters the phase part-way.
void OvSgAdventureGame_CameraController::SetPOIShot(float fTimer, int32_t iPhase)
{
    m_fPoiTimer = fTimer;
    m_iPoiState = iPhase;
}

// Clears the turn targets together with their springs; with the targets left standing, the springs
// would start turning again in the next pass. The shot's points, times and phase are not touched.
void OvSgAdventureGame_CameraController::ZeroPOIMotion()
{
    m_fBearingTarget = m_fElevationTarget = m_fSwingBearingTarget = 0.0f;
    m_BearingSpring.Snap(0.0f);
    m_SwingBearingSpring.Snap(0.0f);
    m_ElevationSpring.Snap(0.0f);
    SetWalkAxes(true);
}

// --- Update ----------------------------------------------------------------------------------

bool OvSgAdventureGame_CameraController::IsActEnding() const
{
    // The controller's own manager comes first, then the singleton; with neither, no act is
    // ending.
    const OvAdventureGameManager* pManager = m_pGameManager ? m_pGameManager : OvAdventureGameManager::Get();
    return pManager && pManager->m_bActEnding;
}

// Runs before Orbit, which reads the bearing, elevation and distance values stepped here. The two
// swing springs borrow the parameters of the bearing and position springs, of which they track a
// share. The elevation limits use the damped spring even when the others lerp.
void OvSgAdventureGame_CameraController::SpringPass(float fDt)
{
    const bool bLerp = Lerp();
    m_MinElevationSpring.Step(ElevationMin, fDt, false);
    m_MaxElevationSpring.Step(ElevationMax, fDt, false);
    m_BearingSpring.Step(m_fBearingTarget, fDt, bLerp);
    StepLike(m_SwingBearingSpring, m_BearingSpring, m_fSwingBearingTarget, fDt, bLerp);
    StepLike(m_SwingTurnSpring, m_PositionSpring, m_fSwingTurnTarget, fDt, bLerp);
    m_ElevationSpring.Step(m_fElevationTarget, fDt, bLerp);
    m_DistanceSpring.Step(TargetDistance, fDt, bLerp);
    float& rfDistance = m_DistanceSpring.m_fValue;
    // A spring can run past its target, so the value is held within the limits after the step,
    // before Orbit places the position target with it.
    rfDistance = rfDistance < DistanceMin ? DistanceMin : std::min(rfDistance, DistanceMax);
    m_PositionSpring.Step(m_vPositionTarget, fDt, bLerp);
    m_LookAtSpring.Step(m_vLookAtTarget, fDt, bLerp);
    m_LookAtOffsetSpring.Step(m_vLookAtOffsetTarget, fDt, bLerp);
}

// Turns the position target about the look point, then adds the followed node's motion. The
// bearing and elevation springs hold radians to turn in this update, not absolute angles, so a
// constant value keeps the camera turning.
void OvSgAdventureGame_CameraController::Orbit(float fDt)
{
    const OvVector3 L = TargetLookPoint();
    const OvVector3 d = Normalised(m_vPositionTarget - L);
    // Straight above or below the look point the cross product vanishes, so the x axis stands in
    // as the side axis.
    OvVector3 s(1.0f, 0.0f, 0.0f);
    if (d.Dot(kUp) > -0.9999999f && d.Dot(kUp) < 0.9999999f)
        s = kUp.Cross(d);
    // The limits are in degrees per second: 90 at 1/60 s allows 1.5 degrees, or 0.026 radians, in
    // this update.
    const float fElevationLimit = ElevationSpeedLimit * kDegToRad * fDt;
    const float fBearingLimit = BearingSpeedLimit * kDegToRad * fDt;
    const float phi = std::clamp(m_ElevationSpring.m_fValue, -fElevationLimit, fElevationLimit);
    const float fBearing = m_BearingSpring.m_fValue;
    const float theta = std::clamp(fBearing, -fBearingLimit, fBearingLimit);
    // The swing's share of the turn, cut by the speed limit as the whole is.
    const float fPassed = std::fabs(fBearing) > fBearingLimit ? fBearingLimit / std::fabs(fBearing) : 1.0f;
    // With a bearing of 0.04 against a limit of 0.02, half is let through, so a swing share of
    // 0.01 adds 0.005.
    m_fSwingTurnTarget += m_SwingBearingSpring.m_fValue * fPassed;
    // For d = (0,0,1) the side axis s is (1,0,0) and s x d is (0,-1,0), so a positive theta moves
    // the target toward -x and a positive phi lowers it.
    const OvVector3 direction = d * (std::cos(theta) * std::cos(phi)) - s * (std::sin(theta) * std::cos(phi)) +
                                s.Cross(d) * std::sin(phi);
    // The length comes from the distance spring, not from the old target, so a change of follow
    // distance takes effect here.
    m_vPositionTarget = L + direction * m_DistanceSpring.m_fValue;

    // The followed node's motion: across the view the camera turns to follow,
    // toward or away from it the position target is carried along. It is
    // measured from where this controller saw the node last: the scene may
    // update the node after the controller, and then the node's older frame
    // copy is the one the frame index names, which turned the motion round
    // (a walk toward the camera pulled the camera in and up over the player).
    const OvVector3 now = LatestWorld(m_pTarget).GetTranslation();
    // The first sighting has nothing to compare with and counts as no motion. The position is
    // stored before the jump test, so the frame after a jump measures from the new place.
    OvVector3 m = m_bFollowedSeen ? now - m_vFollowedLast : OvVector3();
    m_vFollowedLast = now;
    // A jump no walk makes in one frame (a teleport without a snap) is no
    // motion to carry the camera by either: it stays, and the manager is told
    // to put it behind the node, where it would otherwise be left looking up
    // from wherever the jump began (held at its lowest elevation after a
    // fall's put-back, which no height correction lifts while the player stands).
    const float fJump = std::max(kJumpLength, kJumpSpeed * fDt);
    if (m.LengthSquared() > fJump * fJump)
    {
        m = OvVector3();
        // Stays set over the following frames; SnapSprings, Reset and a change of target clear it.
        m_bFollowedJumped = 1;
    }
    m_bFollowedSeen = 1;
    // With this flag the whole motion is carried, so the camera keeps its heading whichever way
    // the node walks.
    if (m_uiFlags & OV_CAMCTRL_NO_FOLLOW_ROTATE)
    {
        m_vPositionTarget += m;
        return;
    }
    if (!m_pCamera || m.LengthSquared() < kZeroSquared)
        return;
    // Row 0 is the camera's side axis, so q is 1 for a walk straight across the view and 0 for one
    // along it. Up to 0.8 the target is carried in full, then the share falls to nothing at 1: q =
    // 0.9 carries half. What is not carried becomes a turn, since the look point moves on without
    // the camera.
    const float q = std::fabs(Normalised(m).Dot(LatestWorld(m_pCamera).GetRow(0)));
    float r = q < 0.8f ? 1.0f : 1.0f - std::min((q - 0.8f) * 5.0f, 1.0f);
    if (m.Length() <= kEpsilon)
        r = 1.0f;
    m_vPositionTarget += m * r;
}

// Keeps the camera from passing through the followed node when its target lies on the other side:
// near the look point it is pushed up and sideways. This moves the current position directly, not
// the target.
void OvSgAdventureGame_CameraController::Slide(float fDt)
{
    const OvVector3 C = CurrentLookPoint();
    OvVector3& rPosition = m_PositionSpring.m_vValue;
    // The upper bound is raised to DistanceMin if needed, because std::clamp requires its bounds
    // in order.
    const float g = std::clamp(LengthOf(rPosition - C), DistanceMin, std::max(DistanceMin, DistanceMax));
    // Also keeps the division below from having a zero or negative divisor.
    if (DistanceMin >= SwingRadiusOutter)
        return;
    const float f = (g - DistanceMin) / (SwingRadiusOutter - DistanceMin);
    if (f >= 1.0f)
        return;
    // The weight is 1 at DistanceMin and 0 at the outer radius, and the push uses its square. With
    // 1 and 3 as the radii and the camera at 2, w is 0.5 and the push 0.5 units per second.
    const float w = f < 0.0f ? 1.0f : 1.0f - f;
    const OvVector3 a = Normalised(Horizontal(C - rPosition));
    const OvVector3 t = Normalised(Horizontal(m_vPositionTarget - rPosition));
    const OvVector3 u = Normalised(Horizontal(m_vPositionTarget - C));
    // Not positive means that the target is on the camera's side of the look point, so the way to
    // it does not cross the node.
    if (u.Dot(a) <= 0.0f)
        return;
    // How directly the way to the target runs at the look point. Head-on (1) the push is straight
    // up; otherwise a part goes sideways.
    const float k = std::fabs(a.Dot(t));
    OvVector3 p = kUp;
    if (k < 1.0f)
    {
        // The sign picks the side on which the target lies. For a = (0,0,1) and t = (0.6,0,0.8) it
        // is -1, side becomes (1,0,0), and with k = 0.8 the push direction is (0.2,0.8,0).
        const float n = (a.x * t.z - a.z * t.x) < 0.0f ? -1.0f : 1.0f;
        const OvVector3 side = Normalised(OvVector3(-a.z, 0.0f, a.x) * n);
        p = kUp * k + side * (1.0f - k);
    }
    rPosition += p * (w * w * 2.0f * fDt);
}

// Brings the point back to the nearer elevation limit, keeping its heading and distance, and
// answers true only when it moved it. A point 4 units out at 70 degrees with a limit of 60 ends
// 3.46 up and 2 across. The limits are the sprung values, not the attributes themselves.
bool OvSgAdventureGame_CameraController::LimitElevation(OvVector3& rPoint, const OvVector3& centre) const
{
    const OvVector3 v = rPoint - centre;
    const float fLength = LengthOf(v);
    const OvVector3 n = Normalised(v);
    const float fElevation = std::asin(std::clamp(n.y, -1.0f, 1.0f)) / kDegToRad;
    const float fLower = m_MinElevationSpring.m_fValue;
    const float fUpper = m_MaxElevationSpring.m_fValue;
    if (fElevation >= fLower && fElevation <= fUpper)
        return false;
    const float a = (fElevation < fLower ? fLower : fUpper) * kDegToRad;
    const OvVector3 h = Normalised(Horizontal(n));
    const OvVector3 direction = Normalised(h * std::cos(a) + kUp * std::sin(a));
    rPoint = centre + direction * fLength;
    return true;
}

// The order matters: the springs feed Orbit, the elevation limits act on what Orbit and Slide
// produced, the force flags overwrite the springs, and the wall probes come after them so that
// forced positions are probed too.
void OvSgAdventureGame_CameraController::NormalUpdate(float fDt)
{
    SpringPass(fDt);
    if (m_pTarget && m_bFollowTarget)
    {
        Orbit(fDt);
        if (!(m_uiFlags & OV_CAMCTRL_NO_SLIDE))
            Slide(fDt);
        LimitElevation(m_vPositionTarget, TargetLookPoint());
        if (LimitElevation(m_PositionSpring.m_vValue, CurrentLookPoint()))
        {
            // At a limit the leftover speed and elevation turn are dropped; otherwise the camera
            // would keep pressing against the limit and be slow to leave it.
            m_PositionSpring.m_vVelocity = OvVector3();
            m_ElevationSpring.Snap(0.0f);
        }
    }
    if (m_uiFlags & OV_CAMCTRL_FORCE_LOOKAT)
        m_LookAtSpring.m_vValue = m_vLookAtTarget;
    if (m_uiFlags & OV_CAMCTRL_FORCE_POSITION)
    {
        m_PositionSpring.m_vValue = m_vPositionTarget;
        // The swing's turn is a share of the position's motion, so when the position jumps to its
        // target the share has to arrive with it.
        m_SwingTurnSpring.Snap(m_fSwingTurnTarget);
    }
    if (!(m_uiFlags & OV_CAMCTRL_NO_COLLISION))
        CollisionProbes();
    if (m_uiFlags & OV_CAMCTRL_NO_APPLY_DISTANCE)
        return;
    // Holds the camera within the distance limits along its present direction from the look point,
    // after the probes have moved it.
    const OvVector3 C = CurrentLookPoint();
    const OvVector3 v = m_PositionSpring.m_vValue - C;
    const float fLength = std::clamp(LengthOf(v), DistanceMin, std::max(DistanceMin, DistanceMax));
    m_PositionSpring.m_vValue = C + Normalised(v) * fLength;
    // Starts from the length really in use and steps towards the wanted distance. The result does
    // not place the camera here; DebugRender draws it as the cyan circle.
    m_ActualDistanceSpring.m_fValue = fLength;
    m_ActualDistanceSpring.Step(m_DistanceSpring.m_fValue, fDt, Lerp());
}

// The springs and Orbit keep running under the shot, so the targets go on following the node and
// the blend-out ends where the camera belongs by then, not where it was when the shot began.
// Slide, the elevation limits and the distance step are left out, as the shot may stand anywhere.
void OvSgAdventureGame_CameraController::PoiUpdate(float fDt)
{
    SpringPass(fDt);
    if (m_pTarget && m_bFollowTarget)
        Orbit(fDt);
    m_fPoiTimer += fDt;
    // Nodes are read again each frame, so a shot can track something that moves. Without a node
    // the last point stays in use.
    if (auto* pNode = dynamic_cast<OvSgTransformNode*>(m_pPoiLookAtNode.Get()))
        m_vPoiLookAt = LatestWorld(pNode).GetTranslation();
    if (auto* pNode = dynamic_cast<OvSgTransformNode*>(m_pPoiPositionNode.Get()))
        m_vPoiPosition = LatestWorld(pNode).GetTranslation();

    OvVector3& rLookAt = m_LookAtSpring.m_vValue;
    OvVector3& rPosition = m_PositionSpring.m_vValue;
    auto blend = [](const OvVector3& from, const OvVector3& to, float l) { return from * (1.0f - l) + to * l; };
    switch (m_iPoiState)
    {
    case OV_POI_BLEND_IN:
        if (m_fPoiTimer > m_fPoiBlendInTime)
        {
            rLookAt = m_vPoiLookAt;
            rPosition = m_vPoiPosition;
            // Each phase counts from zero; time beyond the end of the previous one is not carried
            // over.
            m_fPoiTimer = 0.0f;
            m_iPoiState = OV_POI_HOLD;
        }
        else
        {
            // Blends from the follow targets, not from where the springs were. A quarter of the
            // way through the blend time the camera has covered about 5 percent.
            const float l = OvPoiBlendWeight(m_fPoiTimer / m_fPoiBlendInTime);
            rLookAt = blend(m_vLookAtTarget, m_vPoiLookAt, l);
            rPosition = blend(m_vPositionTarget, m_vPoiPosition, l);
        }
        break;
    case OV_POI_HOLD:
        // The last frame of the hold still shows the full shot; the blend-out starts with the next
        // update.
        if (m_fPoiHoldTime >= 0.0f && m_fPoiTimer >= m_fPoiHoldTime)
        {
            m_fPoiTimer = 0.0f;
            m_iPoiState = OV_POI_BLEND_OUT;
        }
        rLookAt = m_vPoiLookAt;
        rPosition = m_vPoiPosition;
        break;
    case OV_POI_BLEND_OUT:
        if (m_fPoiTimer > m_fPoiBlendOutTime)
        {
            rLookAt = m_vLookAtTarget;
            rPosition = m_vPositionTarget;
            m_fPoiTimer = 0.0f;
            m_iPoiState = OV_POI_OFF;
            // Clears the times and nodes so that the next shot does not inherit them.
            m_fPoiBlendInTime = m_fPoiHoldTime = m_fPoiBlendOutTime = 0.0f;
            m_pPoiLookAtNode.Clear();
            m_pPoiPositionNode.Clear();
        }
        else
        {
            const float l = OvPoiBlendWeight(m_fPoiTimer / m_fPoiBlendOutTime);
            rLookAt = blend(m_vPoiLookAt, m_vLookAtTarget, l);
            rPosition = blend(m_vPoiPosition, m_vPositionTarget, l);
        }
        break;
    default:
        break;
    }
    // The shot writes the spring values directly, so speed gathered in SpringPass is discarded;
    // otherwise it would build up and throw the camera off when the shot ends.
    m_LookAtSpring.m_vVelocity = OvVector3();
    m_PositionSpring.m_vVelocity = OvVector3();
    if (!(m_uiFlags & OV_CAMCTRL_NO_COLLISION))
        CollisionProbes();
}

// The target gets the near-plane test only when the position is forced, because then the camera
// stands on it; the current position gets it each time.
void OvSgAdventureGame_CameraController::CollisionProbes()
{
    if (!(m_uiFlags & OV_CAMCTRL_NO_TARGET_PHYSICS))
        Probe(m_vPositionTarget, TargetLookPoint(), (m_uiFlags & OV_CAMCTRL_FORCE_POSITION) != 0);
    if (!(m_uiFlags & OV_CAMCTRL_NO_CURRENT_PHYSICS))
        Probe(m_PositionSpring.m_vValue, CurrentLookPoint(), true);
}

// Casts from the look point outwards and stops the point short of a wall by WallOffsetRadius. With
// the point at 4, a radius of 0.3 and a wall at 4.1, the 4.3 long ray hits and the point moves to
// 3.8. Testing only up to the point would miss that wall.
void OvSgAdventureGame_CameraController::Probe(OvVector3& rPoint, const OvVector3& lookPoint, bool bNearPlane)
{
    if (!m_pCollisionRay)
        return;
    const OvVector3 v = rPoint - lookPoint;
    if (v.LengthSquared() < kZeroSquared)
        return;
    const OvVector3 o = Normalised(v) * WallOffsetRadius;
    const OvVector3 delta = v + o;
    if (m_pCollisionRay->Cast(&lookPoint, &delta, OV_CAMCTRL_SHAPE_MASK, nullptr, 0, OV_CAMCTRL_GROUP_MASK))
        rPoint = m_pCollisionRay->GetResult().m_vHitPoint - o;
    // The corner test needs the fields of view, so it applies to perspective cameras only.
    if (!bNearPlane || !m_pCamera || !m_pCamera->Perspective)
        return;
    const float n = m_pCamera->NearZ;
    // The factor pi / 360 turns degrees into half the angle in radians: a near plane at 0.1 with a
    // 60 degree field is 0.058 high above its centre.
    const float fHalfHeight = n * std::tan(m_pCamera->VertFov * kPi / 360.0f);
    const float fHalfWidth = n * std::tan(m_pCamera->HorizFov * kPi / 360.0f) * m_pCamera->m_fInvAspect;
    const OvVector3 f = Normalised(-v);
    const OvVector3 R = Normalised(kUp.Cross(f));
    const OvVector3 U = Normalised(f.Cross(R));
    const OvVector3 centre = rPoint + f * n;
    static const float s_afCorners[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};
    OvVector3 correction;
    for (int i = 0; i < 4; ++i)
    {
        const OvVector3 corner = centre + R * (s_afCorners[i][0] * fHalfWidth) + U * (s_afCorners[i][1] * fHalfHeight);
        m_NearPlaneProbes[i] = {centre, corner, OvVector3()};
        const OvVector3 toCorner = corner - centre;
        // Casts from the middle of the near plane to each corner; a hit means that the wall cuts
        // the plane and would show its inside.
        if (!m_pCollisionRay->Cast(&centre, &toCorner, OV_CAMCTRL_SHAPE_MASK, nullptr, 0, OV_CAMCTRL_GROUP_MASK))
            continue;
        const OvVector3 hit = m_pCollisionRay->GetResult().m_vHitPoint;
        m_NearPlaneProbes[i].m_vHit = hit;
        // Each hit adds the way back from the corner to the wall. For two corners cut equally on
        // one side, the vertical parts cancel and the sideways parts add up.
        correction += hit - corner;
    }
    rPoint += correction;
}

// True when nothing blocks the segment, and also when there is no ray yet or both points coincide.
// The segment is lengthened by WallOffsetRadius, so a wall just behind the end point counts as
// blocking.
bool OvSgAdventureGame_CameraController::Sees(const OvVector3& from, const OvVector3& to)
{
    const OvVector3 v = to - from;
    if (!m_pCollisionRay || v.LengthSquared() < kZeroSquared)
        return true;
    const OvVector3 delta = v + Normalised(v) * WallOffsetRadius;
    // The world asked afresh: the probe ray's own pairs follow the box of its
    // last cast, and these segments reach well beyond it.
    OvCollisionWorld* pWorld = m_pCollisionRay->m_pWorld;
    if (!pWorld)
        return !m_pCollisionRay->Cast(&from, &delta, OV_CAMCTRL_SHAPE_MASK, nullptr, 0, OV_CAMCTRL_GROUP_MASK);
    OvRayResult result;
    result.Reset(0);
    return !pWorld->RayCast(&result, &from, &delta, OV_CAMCTRL_SHAPE_MASK, OV_CAMCTRL_GROUP_MASK, 0);
}

// Builds the rows side, up, forward and position from the springs. Looking along +z gives (1,0,0),
// (0,1,0) and (0,0,1). Coinciding points look along +z, for want of a direction.
void OvSgAdventureGame_CameraController::BuildCameraMatrix()
{
    const OvVector3 position = m_PositionSpring.m_vValue;
    const OvVector3 toLook = CurrentLookPoint() - position;
    const OvVector3 F = toLook.LengthSquared() < kZeroSquared ? OvVector3(0.0f, 0.0f, 1.0f) : Normalised(toLook);
    const OvVector3 right = F.Cross(kUp);
    const OvVector3 upRow = right.Cross(F);
    OvMatrix44 m;
    // Looking straight up or down leaves no side axis, so the rotation rows stay as the matrix was
    // constructed.
    if (right.LengthSquared() >= kZeroSquared && upRow.LengthSquared() >= kZeroSquared)
    {
        const OvVector3 r = Normalised(right);
        m.SetRow(0, -r);
        m.SetRow(1, Normalised(r.Cross(F)));
        m.SetRow(2, F);
    }
    m.SetRow(3, position);
    m.m[3][3] = 1.0f;
    m_mCameraMatrix = m;
}

// While an act ends, the ray is given up and the camera keeps its last matrix. A frozen clock also
// holds the camera, but only after the ray has been made, so Sees can test for walls meanwhile.
void OvSgAdventureGame_CameraController::Update()
{
    if (IsActEnding())
    {
        DestroyRay();
        return;
    }
    if (!m_pCollisionRay)
    {
        // The ray is made as soon as a physics manager exists; without one the camera still moves,
        // with no wall tests.
        if (OvPhysicsManager* pPhysics = OvPhysicsManager::GetCurrent())
        {
            m_pCollisionRay = OvCollisionRay::Create();
            OvSAPObject::AttachToWorld(m_pCollisionRay, &pPhysics->GetWorld(), 1);
        }
    }
    if (OvClockManager* pClock = OvClockManager::Get(); pClock && pClock->IsFrozen())
        return;
    if (!m_pCamera)
        return;
    const float fDt = GetDeltaTime();
    if (m_iPoiState != OV_POI_OFF)
        PoiUpdate(fDt);
    else
        NormalUpdate(fDt);
    BuildCameraMatrix();
    *m_pCamera->GetLocalMatrixForWrite() = m_mCameraMatrix;
}

// --- Debug view -------------------------------------------------------------------------------

void OvSgAdventureGame_CameraController::DebugRender()
{
    // White marks where the camera is and looks now, yellow where its targets are, so the gap
    // between the colours is what the springs have yet to close.
    const OvVector3 position = m_PositionSpring.m_vValue;
    const OvVector3 C = CurrentLookPoint();
    const OvVector3 L = TargetLookPoint();
    OvCameraManager* pCameras = OvCameraManager::Get();
    const bool bDebugCamera = pCameras && pCameras->IsDebugCameraOverride();
    if (OvDebugManager* pDebug = OvDebugManager::Get())
    {
        pDebug->DrawLine(OV_DEBUG_WHITE, Point4(position), Point4(C));
        pDebug->DrawLine(kYellow, Point4(m_vPositionTarget), Point4(L));
        if (m_pTarget)
            pDebug->DrawLine(OV_DEBUG_GREEN, Point4(position), Point4(LatestWorld(m_pTarget).GetTranslation()));
        if (bDebugCamera)
        {
            pDebug->DrawCross(OV_DEBUG_WHITE, Point4(position), 1.0f);
            pDebug->DrawCross(kYellow, Point4(m_vPositionTarget), 1.0f);
        }
        pDebug->DrawCross(OV_DEBUG_WHITE, Point4(C), 1.0f);
        pDebug->DrawCross(kYellow, Point4(L), 1.0f);
        constexpr uint32_t kSegments = 16;
        constexpr uint32_t kAxisXZ = 2;
        pDebug->DrawCircle(OV_DEBUG_WHITE, Point4(C), m_DistanceSpring.m_fValue, kSegments, 0, kAxisXZ);
        // Drawn round the current look point like the other two circles, so the three distances
        // can be compared directly.
        pDebug->DrawCircle(kYellow, Point4(C), TargetDistance, kSegments, 0, kAxisXZ);
        pDebug->DrawCircle(kCyan, Point4(C), m_ActualDistanceSpring.m_fValue, kSegments, 0, kAxisXZ);
        if (m_pCamera)
        {
            const OvVector3 eye = LatestWorld(m_pCamera).GetTranslation();
            for (int i = 4; i < 8; ++i)
                pDebug->DrawLine(kMagenta, Point4(eye), Point4(m_pCamera->m_Frustum.m_aPoints[i]));
        }
        if (bDebugCamera)
        {
            // An entry whose ray met nothing has a zero hit point, so its cross appears at the
            // world origin.
            for (const NearPlaneProbe& probe : m_NearPlaneProbes)
            {
                pDebug->DrawLineTwoColour(OV_DEBUG_RED, kOrange, Point4(probe.m_vStart), Point4(probe.m_vEnd));
                pDebug->DrawCross(kOrange, Point4(probe.m_vHit), 0.05f);
            }
        }
    }
    // Shared by the three text lines, each drawn before the next overwrites it; snprintf cuts a
    // line that would not fit.
    char acText[256];
    const OvVector3& v = m_PositionSpring.m_vVelocity;
    const OvVector3& T = m_vPositionTarget;
    std::snprintf(acText, sizeof(acText), "Pos p (%f,%f,%f) v (%f,%f,%f) T(%f,%f,%f)", position.x, position.y,
                  position.z, v.x, v.y, v.z, T.x, T.y, T.z);
    OvDrawDebugScreenText(OV_DEBUG_WHITE, 100.0f, 100.0f, acText);
    std::snprintf(acText, sizeof(acText), "Bearing p (%f) v (%f) T (%f)", m_BearingSpring.m_fValue,
                  m_BearingSpring.m_fVelocity, m_fBearingTarget);
    OvDrawDebugScreenText(OV_DEBUG_WHITE, 100.0f, 116.0f, acText);
    std::snprintf(acText, sizeof(acText), "Elev p (%f) v (%f) T (%f)", m_ElevationSpring.m_fValue,
                  m_ElevationSpring.m_fVelocity, m_fElevationTarget);
    OvDrawDebugScreenText(OV_DEBUG_WHITE, 100.0f, 132.0f, acText);
}
