// The adventure-game manager's actor camera: attaching the follow camera to an
// actor, snapping it behind the actor, feeding it every frame, locking it to the
// two locators for scripted shots and freeing it again, and fading actors that
// come near the camera.
#include <algorithm>
#include <cmath>

#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"
#include "core/OvDefNode.h"
#include "core/OvSgTransformNode.h"
#include "game/OvAdventureGameCameraHooks.h"
#include "game/OvAdventureGameEngine.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvSgAdventureGame_CameraController.h"
#include "platform/OvMouseLook.h"
#include "render/OvSgLocatorNode.h"
#include "ui/OvAdventureGame_VelaBase.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

namespace
{
constexpr float kEpsilon = 1.1920929e-7f;
constexpr double kZeroSquared = 1.4210855e-14;
constexpr float kLockBlendSeconds = 1.5f;
constexpr float kHeightTolerance = 0.25f;      // m the camera may be off before it is corrected
constexpr float kHeightCorrectionRate = 3.0f;  // per second
constexpr float kMovingBeforeCorrection = 2.0f;   // s
constexpr float kLargeActorSize = 1.5f;
constexpr float kStealthFadeWidening = 0.5f;   // m added to both fade radii
constexpr float kHeldCloseShare = 0.5f;        // of the follow distance, below which the camera climbs
constexpr float kSwingStepDeg = 15.0f;         // bearing steps at which a clearer view of the body is looked for
constexpr int kSwingSteps = 12;                // either side: round to behind the player's front
constexpr float kSwingDegPerSecond = 180.0f;   // bearing speed of the swing round cover
constexpr float kAwayFromCamera = 0.5f;        // cosine: a walk within 60 degrees of the camera's forward
constexpr float kDegToRad = 0.017453292f;
constexpr float kTurnedByPlayerSeconds = 0.5f;   // after the last look input, before a swing round cover
constexpr float kStoodBeforeLowSwing = 1.0f;     // s standing before cover hiding only the knees swings the camera

OvSgCameraNode* DefaultCamera()
{
    OvCameraManager* pCameras = OvCameraManager::Get();
    return pCameras ? pCameras->GetDefaultCamera() : nullptr;
}

// The actor's look point: "CamLookat" plus its transform's world translation.
OvVector3 LookPoint(OvSgActorNode* pActor)
{
    OvSgTransformNode* pTransform = pActor->GetTransformNode();
    const OvVector3 origin = pTransform ? pTransform->WorldMatrix().GetTranslation() : OvVector3();
    return pActor->CamLookat + origin;
}

// The camera's locators ride with whichever actor the camera follows: the
// act's reset data they captured there names that actor's entity as their
// parent, a counted link that would keep the entity (and through its own saved
// parent the act's scene) alive after the act, so it goes as they leave.
void TakeLocatorOutOfTree(OvSgLocatorNode* pLocator)
{
    if (!pLocator)
        return;
    if (pLocator->GetParent())
        pLocator->RemoveFromTree(1, 0);
    OvSetCountedLink(pLocator->m_pSavedParent, static_cast<OvSgNode*>(nullptr));
}

void PlaceLocator(OvSgLocatorNode* pLocator, const OvVector3& point)
{
    OvMatrix44& rLocal = *pLocator->GetLocalMatrixForWrite();
    rLocal.SetRow(3, point);
    rLocal.m[3][3] = 1.0f;
}

// How much of the player a camera at a point sees: one for the look point
// (the probe from there would hold the camera in) and one for each of the
// chest and the knees, at the body's middle and either side of it, with
// nothing solid between them and the point; the head and chest count apart.
constexpr int kWholeBody = 7;
constexpr int kUpperBody = 4;
constexpr float kBodyHalfWidth = 0.3f;   // m either side of the body's middle, as seen from the camera

int BodySeenFrom(OvSgAdventureGame_CameraController& rController, const OvVector3& feet, const OvVector3& look,
                 const OvVector3& point, int* piUpper = nullptr)
{
    const float fLookHeight = look.y - feet.y;
    OvVector3 side(point.z - look.z, 0.0f, look.x - point.x);
    const float fSide = side.Length();
    side = fSide > kEpsilon ? side * (kBodyHalfWidth / fSide) : OvVector3();
    int iSeen = rController.Sees(look, point) ? 1 : 0;
    for (const float fHeight : {0.7f, 0.25f})
    {
        if (piUpper)
            *piUpper = iSeen;
        const OvVector3 middle = feet + OvVector3(0.0f, fHeight * fLookHeight, 0.0f);
        for (const OvVector3& from : {middle, middle + side, middle - side})
            iSeen += rController.Sees(from, point) ? 1 : 0;
    }
    return iSeen;
}

// Keeps the player's body in view when cover (a pillar, a wall behind the
// player) hides part of it from the camera: the camera swings round the cover
// to the nearest bearing at its own height that sees the whole body. Low cover
// hiding only the knees (a wall the camera looks over, the ledge the player
// just stepped off) starts a swing only once the player has stood a moment: a
// walk soon leaves it behind, and a short stop between two presses keeps the
// bearing the next press walks by, but standing nothing else would ever show
// the legs. Only where no bearing does better and the cover holds the camera
// in at the head does it climb, and once its height sees the head and chest
// again it sinks back, also while the player stands, so no top view is held.
// The swing is kept out of the walk (the controller counts it, and the walk
// turns back by it). No swing while the player walks away from the camera:
// the walk soon leaves the cover behind, and the view would swing off the way
// it heads.
// Nor while the player turns the camera (and for a moment after): the swing
// would add to or take from the turn, so the same mouse motion turned the
// camera a little or a lot by where the player stood.
// True while it steers (the height correction then waits).
bool KeepBodyInView(OvSgAdventureGame_CameraController& rController, const OvVector3& feet, float dt,
                    float fCameraPitch, const OvVector3& walk, bool bTurnedByPlayer, bool bStood)
{
    const OvVector3 L = rController.TargetLookPoint();
    const float D = rController.TargetDistance;
    const OvVector3 toCamera = rController.m_vPositionTarget - L;
    OvVector3 d(toCamera.x, 0.0f, toCamera.z);
    const float fAcross = d.Length();
    if (fAcross <= kEpsilon || D <= kEpsilon)
        return false;
    d = d * (1.0f / fAcross);
    const bool bWalkingAway = walk.x * d.x + walk.z * d.z < -kAwayFromCamera;
    const OvVector3 s = OvVector3(0.0f, 1.0f, 0.0f).Cross(d);
    // The camera's point at the full distance, the bearing turned by a (the
    // sense the bearing input turns it), at the lower of its own height and
    // the one it stands at: a camera climbed over cover sinks back to its own,
    // but one left below it stays there while the player stands (a step down
    // off the ledge lowers it 0.4 m), and low cover hid the knees from it that
    // its own height sees over.
    const float fOwnRise = std::clamp(std::sin(D * fCameraPitch) / D, -1.0f, 1.0f);
    const float fRise = std::min(fOwnRise, toCamera.y / toCamera.Length());
    const float fFlat = std::sqrt(1.0f - fRise * fRise);
    auto cameraAt = [&](float a) {
        return L + ((d * std::cos(a) - s * std::sin(a)) * fFlat + OvVector3(0.0f, fRise, 0.0f)) * D;
    };
    int iUpper = 0;
    const int iHere = BodySeenFrom(rController, feet, L, cameraAt(0.0f), &iUpper);
    const float fHeld = toCamera.Length() / D;
    if (iHere == kWholeBody || (iUpper == kUpperBody && !bStood && !rController.m_bSwingingRoundCover))
        rController.m_bSwingingRoundCover = 0;
    else
    {
        int iBest = iHere;
        float fBest = 0.0f;
        for (int i = 1; i <= kSwingSteps && iBest < kWholeBody && !bWalkingAway && !bTurnedByPlayer; ++i)
            for (const float fSide : {1.0f, -1.0f})
            {
                const float a = fSide * float(i) * kSwingStepDeg * kDegToRad;
                const int iSeen = BodySeenFrom(rController, feet, L, cameraAt(a));
                if (iSeen > iBest)
                {
                    iBest = iSeen;
                    fBest = a;
                }
            }
        rController.m_bSwingingRoundCover = iBest > iHere ? 1 : 0;
        if (iBest > iHere)
        {
            const float fStep = std::min(kSwingDegPerSecond * kDegToRad * dt, std::fabs(fBest));
            rController.m_fBearingTarget += fBest > 0.0f ? fStep : -fStep;
            rController.m_fSwingBearingTarget += fBest > 0.0f ? fStep : -fStep;
            return true;
        }
        if (fHeld < kHeldCloseShare)
        {
            rController.m_bClimbedOverCover = 1;
            rController.m_fElevationTarget -= rController.ElevationSpeedLimit * kDegToRad * dt;
            return true;
        }
    }
    if (!rController.m_bClimbedOverCover || iUpper < kUpperBody)
        return false;
    const float h = L.y + std::sin(D * fCameraPitch);
    const float c = rController.m_PositionSpring.m_vValue.y;
    if (c < h + kHeightTolerance)
    {
        rController.m_bClimbedOverCover = 0;
        return false;
    }
    rController.m_fElevationTarget += -(dt * kHeightCorrectionRate * (h - c)) * rController.UserInputMulY;
    return true;
}
}  // namespace

OvScriptFollowCamera* OvAdventureGameScriptView::GetFollowCamera()
{
    return m_rManager.m_pCameraController;
}

void OvAdventureGameManager::SetCameraTargetActor(OvSgActorNode* pActor)
{
    OvSgAdventureGame_CameraController* pController = m_pCameraController;
    if (!pController || pActor == m_pCameraTargetActor)
        return;
    m_pCameraTargetActor = pActor;
    if (!pActor)
    {
        pController->SetCamera(nullptr);
        pController->m_uiFlags &= ~OV_CAMCTRL_FORCE_LOOKAT;
        pController->m_bFollowTarget = 0;
        pController->SetTarget(nullptr);
        pController->SnapSprings();
        TakeLocatorOutOfTree(m_pCameraPositionNode);
        TakeLocatorOutOfTree(m_pCameraLookAtNode);
        return;
    }
    OvSgTransformNode* pTransform = pActor->GetTransformNode();
    pController->SetCamera(DefaultCamera());
    pController->m_uiFlags |= OV_CAMCTRL_FORCE_LOOKAT;
    pController->m_bFollowTarget = 1;
    pController->SetTarget(pTransform);
    SnapCamera(1);
    pController->SnapSprings();
    if (!pTransform)
        return;
    // The locators ride with the actor, so a locked shot moves with it.
    for (OvSgLocatorNode* pLocator : {m_pCameraPositionNode, m_pCameraLookAtNode})
    {
        if (!pLocator)
            continue;
        TakeLocatorOutOfTree(pLocator);
        pTransform->AddChild(pLocator);
    }
}

void OvAdventureGameManager::SnapCamera(int32_t bSnap)
{
    OvSgAdventureGame_CameraController* pController = m_pCameraController;
    OvSgActorNode* pActor = m_pCameraTargetActor;
    if (!pController || !pActor)
        return;
    OvSgTransformNode* pTransform = pActor->GetTransformNode();
    if (pController->GetTarget() != pTransform)
        pController->SetTarget(pTransform);
    const OvVector3 L = LookPoint(pActor);
    const OvMatrix44 world = pTransform ? pTransform->WorldMatrix() : OvMatrix44();
    const float d = m_fCameraDistance;
    const OvVector3 F = world.GetRow(2);
    // Behind the actor, raised by the pitch taken over the distance.
    OvVector3 v(-F.x * d, std::sin(d * m_fCameraPitch), -F.z * d);
    if (v.Length() > kEpsilon)
        v.Normalise();
    const OvVector3 point = L + v * d;
    pController->m_vLookAtTarget = L;
    pController->m_vPositionTarget = point;
    pController->m_vLookAtOffsetTarget = OvVector3();
    if (!bSnap)
    {
        pController->SetFollowDistance(d, 0, 0, 0);
        return;
    }
    pController->m_LookAtSpring.Snap(L);
    pController->m_PositionSpring.Snap(point);
    pController->m_LookAtOffsetSpring.Snap(OvVector3());
    pController->SetFollowDistance(d, 1, 0, 0);
    pController->ZeroPOIMotion();
    pController->SnapSprings();
}

void OvAdventureGameManager::LockActorCamera()
{
    OvSgAdventureGame_CameraController* pController = m_pCameraController;
    if (!pController || !m_pCameraTargetActor || !m_pCameraPositionNode || !m_pCameraLookAtNode)
        return;
    pController->m_bFollowTarget = 0;
    // The locators hang under the actor's transform: this is a local position.
    const OvVector3 L = m_pCameraTargetActor->CamLookat;
    PlaceLocator(m_pCameraPositionNode, L - OvVector3(0.0f, 0.0f, 1.0f) * m_fCameraDistance);
    PlaceLocator(m_pCameraLookAtNode, L);
    pController->SetPOIPositionNode(m_pCameraPositionNode);
    pController->SetPOILookAtNode(m_pCameraLookAtNode);
    pController->SetPOITimes(kLockBlendSeconds, -1.0f, kLockBlendSeconds);
    pController->SetPOIShot(0.0f, OV_POI_BLEND_IN);
    pController->ZeroPOIMotion();
}

void OvAdventureGameManager::FreeActorCamera()
{
    OvSgAdventureGame_CameraController* pController = m_pCameraController;
    if (!pController || !m_pCameraTargetActor)
        return;
    pController->m_vPositionTarget = pController->m_PositionSpring.m_vValue;
    pController->m_vLookAtTarget = pController->m_LookAtSpring.m_vValue;
    pController->m_fPoiHoldTime = 0.0f;
    pController->m_bFollowTarget = 1;
}

float OvAdventureGameManager::GetWalkAxesTurn(OvSgActorNode* pActor)
{
    OvSgAdventureGame_CameraController* pController = m_pCameraController;
    return pController && pActor && pActor == m_pCameraTargetActor ? pController->GetWalkAxesTurn() : 0.0f;
}

void OvAdventureGameManager::UpdateFollowCamera()
{
    OvSgAdventureGame_CameraController* pController = m_pCameraController;
    if (!pController)
        return;
    OvSgActorNode* pActor = m_pCameraTargetActor;
    OvSgTransformNode* pTransform = pActor ? pActor->GetTransformNode() : nullptr;
    if (m_bInCutScene || !pTransform)
    {
        pController->ZeroPOIMotion();
        return;
    }
    pController->m_vLookAtTarget = LookPoint(pActor);
    if (OvSgCameraNode* pCamera = DefaultCamera(); pController->GetCamera() != pCamera)
        pController->SetCamera(pCamera);
    if (pController->GetTarget() != pTransform)
        pController->SetTarget(pTransform);
    const bool bBlending = pController->m_iPoiState != OV_POI_OFF;
    // The body put back after a fall, restored or moved without a snap: the
    // camera goes behind it at its height, as after a cut-scene, instead of
    // looking up at it from where it stood before.
    if (pController->m_bFollowedJumped && !bBlending)
        SnapCamera(1);
    // A screen in front (a game, the pause screen, ...) owns the pointer:
    // moving it there never turns the room's camera.
    const bool bScreenInFront = IsScreenInFront();
    // In the room the pointer's motion turns the camera, and a free pointer
    // stops moving at the window's edge: it is held while nothing in front
    // (a screen, a pop-up or menu, the point-and-click mode, the debug camera)
    // points with it.
    OvCameraManager* pCameras = OvCameraManager::Get();
    if (!bScreenInFront && g_iModalInputCount == 0 && !m_bActEnding && !m_bPlayerDead && !IsInteractables2dMode() &&
        !(pCameras && pCameras->IsDebugCameraOverride()))
        OvRequestMouseLook();
    if (!bBlending)
    {
        pController->m_fBearingTarget =
            bScreenInFront ? 0.0f : pActor->m_ControlInput.look[0] * pController->UserInputMulX;
        pController->m_fElevationTarget =
            bScreenInFront ? 0.0f : pActor->m_ControlInput.look[1] * pController->UserInputMulY;
        pController->m_fSwingBearingTarget = 0.0f;
    }
    const bool bLookInput = !bScreenInFront && !bBlending &&
                            (pActor->m_ControlInput.look[0] != 0.0f || pActor->m_ControlInput.look[1] != 0.0f);
    pController->m_fSinceLookInput = bLookInput ? 0.0f : pController->m_fSinceLookInput + Engine().GetFrameDelta();
    // The walk keeps the bearing the player last walked by or turned the
    // camera to, whatever the swing round cover did since: a swing during a
    // walk bends it no more, and one while the player stands (as a game's
    // panel closes by a pillar) leaves the next press walking the way it would
    // have gone before the swing, into the box just left. A screen in front
    // stands the actor, which ends its walk.
    const bool bWalking = !bScreenInFront && pActor->m_vMoveDirection.LengthSquared() > 0.0f;
    if (bLookInput || (pController->m_bWalkAxesWalking && !bWalking))
        pController->SetWalkAxes(false);
    pController->m_bWalkAxesWalking = bWalking ? 1 : 0;

    OvSgActorNode* pPlayer = m_pPlayerActor;
    float fDistance = m_fCameraDistanceNear;
    if (AgGetCameraSizeValue(pActor) >= kLargeActorSize)
    {
        const bool bStealthArea = pPlayer && pPlayer->m_AIManager.StealthArea;
        fDistance = bStealthArea && m_iEpisode == 2 && m_iAct == 1 ? m_fCameraDistanceFar : m_fCameraDistance;
    }
    pController->SetFollowDistance(fDistance, 0, 0, 0);

    const OvVector3 walk = pPlayer ? pPlayer->m_vMoveDirection : OvVector3();
    pController->m_fStoodFor = walk.LengthSquared() > 0.0f ? 0.0f : pController->m_fStoodFor + Engine().GetFrameDelta();
    if (!bBlending && KeepBodyInView(*pController, pTransform->WorldMatrix().GetTranslation(),
                                     Engine().GetFrameDelta(), m_fCameraPitch, walk,
                                     pController->m_fSinceLookInput < kTurnedByPlayerSeconds,
                                     pController->m_fStoodFor >= kStoodBeforeLowSwing))
        return;

    // While the player walks, the camera drifts back to its height above the actor.
    if (!m_bCameraHeightCorrection || !pPlayer || pPlayer->m_fMoveInputTime <= kMovingBeforeCorrection ||
        pPlayer->m_AIManager.Stealth)
        return;
    const float h = pController->m_vLookAtTarget.y + std::sin(pController->TargetDistance * m_fCameraPitch);
    const float c = pController->m_PositionSpring.m_vValue.y;
    if ((c < h - kHeightTolerance || c > h + kHeightTolerance) && !bBlending)
        pController->m_fElevationTarget +=
            -(Engine().GetFrameDelta() * kHeightCorrectionRate * (h - c)) * pController->UserInputMulY;
}

float AgCameraDistanceToActor(OvSgActorNode* pActor, const OvVector3& cameraPosition)
{
    OvSgTransformNode* pTransform = pActor->GetTransformNode();
    OvMatrix44 inverse;
    if (pTransform)
        OvSgTransformNode::AffineInverse(pTransform->WorldMatrix(), inverse);
    const OvVector3 Q = TransformPoint(cameraPosition, inverse);
    const double h = AgGetActorCentreHeight(pActor);
    double dx = Q.x, dy = 0.0, dz = Q.z;
    if (Q.y >= h)
        dy = Q.y - h;
    else if (Q.y <= 0.0f)
        dy = Q.y;
    const double fSquared = dx * dx + dy * dy + dz * dz;
    // A camera right on the actor's axis is as near as it gets: fully faded.
    if (fSquared < kZeroSquared)
        return 0.0f;
    const float fRoot = float(std::sqrt(fSquared));
    return fRoot <= kEpsilon ? 0.0f : fRoot;
}

float AgCameraFadeAlpha(float fDistance, float fInner, float fOuter)
{
    if (fDistance >= fOuter)
        return 1.0f;
    return std::min(std::max(fDistance - fInner, 0.0f) / (fOuter - fInner), 1.0f);
}

void OvAdventureGameManager::FadeActorsNearCamera()
{
    if (m_bInCutScene)
        return;
    OvSgAdventureGame_CameraController* pController = m_pCameraController;
    OvCameraManager* pCameras = OvCameraManager::Get();
    if (!pController || !(pController->m_uiBaseFlags & Bnf_Enabled) || !pController->GetTarget() ||
        !pController->GetCamera() || (pCameras && pCameras->IsDebugCameraOverride()))
    {
        ForEachActor([](OvSgActorNode* pActor) { pActor->SetVisibility(pActor->m_fVisibility); });
        return;
    }
    const OvVector3 P = pController->m_PositionSpring.m_vValue;
    ForEachActor([&P](OvSgActorNode* pActor) {
        OvSgTransformNode* pTransform = pActor->GetTransformNode();
        const OvDefActorNode* pDefinition = pActor->GetActorDefinition();
        constexpr uint32_t kShown = Bnf_Enabled | Bnf_ActiveRender;
        if (!(pActor->m_uiBaseFlags & Bnf_Enabled) || !pTransform || (pTransform->m_uiBaseFlags & kShown) != kShown ||
            !pDefinition)
            return;
        const float fWiden = pActor->m_AIManager.Stealth ? kStealthFadeWidening : 0.0f;
        const float fInner = pDefinition->CameraFadeOutRadiusInner + fWiden;
        const float fOuter = pDefinition->CameraFadeOutRadiusOutter + fWiden;
        if (!(fInner < fOuter))
            return;
        const float fAlpha = AgCameraFadeAlpha(AgCameraDistanceToActor(pActor, P), fInner, fOuter);
        pActor->SetVisibility(fAlpha * std::min(1.0f, pActor->m_fVisibility));
    });
}
