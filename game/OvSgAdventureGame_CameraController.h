#pragma once
// The follow camera: OvDefAdventureGame_CameraController ('OACC') and its one
// instance OvSgAdventureGame_CameraController ('OACc'), which drives one camera
// node. Every frame it smooths its targets with damped springs (OvSpring,
// OvVectorSpring), orbits the look point by the bearing and elevation input,
// follows the followed node's motion, slides around the look point instead of
// passing through it, keeps its elevation within limits, keeps the camera and
// its near plane out of walls with ray probes, can blend to a point of interest
// and back, and writes a look-at matrix into the camera's local matrix.
//
// The adventure-game manager makes the definition and the instance and places
// the instance under the default scene, so the scene update calls Update; the
// manager's actor-camera operations (OvAdventureGameManager_Camera.cpp) set the
// camera, the followed node and the targets. Scripts reach the shot through
// OvScriptFollowCamera.
//
// Ownership: counted nodes. The instance holds counted references on its camera
// and its followed node and keeps the two point-of-interest nodes in counted
// slots (released when replaced, when a shot ends and by Reset). It owns its
// probe ray. The manager pointer holds no reference (the manager owns the
// instance). Thread: main thread. Errors: none; missing pieces skip their steps.
#include <cstdint>

#include "core/OvDefNode.h"
#include "core/OvMatrix44.h"
#include "core/OvSgNode.h"
#include "core/OvVector3.h"
#include "script/OvScriptGameServices.h"

class OvAdventureGameManager;
class OvCollisionRay;
class OvSgCameraNode;
class OvSgTransformNode;

// A damped spring on one value (stiffness k, damping c).
struct OvSpring
{
    float m_fStrength = 10.0f;
    float m_fDamping = 6.3245554f;   // 2 sqrt(10)
    uint32_t m_bCriticalDamping = 1;
    float m_fVelocity = 0.0f;
    float m_fValue = 0.0f;

    // One step toward the target over dt seconds; with bLerp the value moves by
    // min(dt k, 1) of the way and the velocity is left alone.
    void Step(float fTarget, float fDt, bool bLerp);
    void Snap(float fTarget)
    {
        m_fValue = fTarget;
        m_fVelocity = 0.0f;
    }
};

// The same on a vector, component by component with one k and c.
struct OvVectorSpring
{
    float m_fStrength = 10.0f;
    float m_fDamping = 6.3245554f;
    uint32_t m_bCriticalDamping = 1;
    OvVector3 m_vVelocity;
    OvVector3 m_vValue;

    void Step(const OvVector3& target, float fDt, bool bLerp);
    void Snap(const OvVector3& target)
    {
        m_vValue = target;
        m_vVelocity = OvVector3();
    }
};

// m_uiFlags.
inline constexpr uint32_t OV_CAMCTRL_NO_SLIDE = 0x001u;               // "DisableSlideAroundTarget"
inline constexpr uint32_t OV_CAMCTRL_NO_APPLY_DISTANCE = 0x002u;      // "DisableApplySetDistance"
inline constexpr uint32_t OV_CAMCTRL_NO_COLLISION = 0x004u;           // "DisablePhysicsCollision"
inline constexpr uint32_t OV_CAMCTRL_SPRING_LERP = 0x008u;            // "SpringLerp"
inline constexpr uint32_t OV_CAMCTRL_FORCE_LOOKAT = 0x010u;           // "ForceCurrentLookAtToTarget"
inline constexpr uint32_t OV_CAMCTRL_FORCE_POSITION = 0x020u;         // "ForceCurrentPositionToTarget"
inline constexpr uint32_t OV_CAMCTRL_NO_FOLLOW_ROTATE = 0x040u;       // "DisableFollowRotate"
inline constexpr uint32_t OV_CAMCTRL_NO_TARGET_PHYSICS = 0x080u;      // "DisableTargetPhysics"
inline constexpr uint32_t OV_CAMCTRL_NO_CURRENT_PHYSICS = 0x100u;     // "DisableCurrentPhysics"
static_assert(OV_CAMCTRL_NO_COLLISION == OV_FOLLOW_CAMERA_NO_COLLISION);

// The ray probes' filters.
inline constexpr uint32_t OV_CAMCTRL_SHAPE_MASK = 1u;
inline constexpr uint32_t OV_CAMCTRL_GROUP_MASK = 0x1000u;

// m_iPoiState.
inline constexpr int32_t OV_POI_OFF = 0;
inline constexpr int32_t OV_POI_BLEND_IN = 1;
inline constexpr int32_t OV_POI_HOLD = 2;
inline constexpr int32_t OV_POI_BLEND_OUT = 3;

// The blend weight of a fraction s: rises smoothly from 0 at 0 to 1 at 1.
float OvPoiBlendWeight(float s);

class OvDefAdventureGame_CameraController : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefAdventureGame_CameraController)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A new OvSgAdventureGame_CameraController with one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgAdventureGame_CameraController : public OvSgNode, public OvScriptFollowCamera
{
    OV_DECLARE_NODE_CLASS(OvSgAdventureGame_CameraController)

public:
    OvSgAdventureGame_CameraController();
    // Releases the camera, the followed node and the probe ray.
    ~OvSgAdventureGame_CameraController() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Detaches and destroys the probe ray; releases the followed node.
    void DeleteRuntimeData() override;
    // Every spring's value to its start, the shot off and its nodes released,
    // the followed node released, then the scene node's reset.
    int Reset(OvMessage* pMessage) override;
    void DebugRender() override;
    void Update() override;

    // --- What the manager drives ----------------------------------------------------------
    // Counted; null releases.
    void SetCamera(OvSgCameraNode* pCamera);
    void SetTarget(OvSgTransformNode* pTarget);
    OvSgCameraNode* GetCamera() const { return m_pCamera; }
    OvSgTransformNode* GetTarget() const { return m_pTarget; }
    void SetGameManager(OvAdventureGameManager* pManager) { m_pGameManager = pManager; }
    // "TargetDistance" = the distance within ["DistanceMin", "DistanceMax"]; with
    // bSnap the distance springs jump there, then the position target (with
    // bMovePositionTarget) and the current position (with bMoveCurrent) move
    // along their lines from their look points to exactly that distance.
    void SetFollowDistance(float fDistance, int32_t bSnap, int32_t bMovePositionTarget, int32_t bMoveCurrent);
    // Every spring's value to its target and its velocity to 0 (the elevation
    // limits to "ElevationMin" and "ElevationMax"); the followed node's next
    // move from where it stands now is not carried as motion.
    void SnapSprings();
    // The bearing (rad, the sense the bearing input turns) the camera has
    // swung round cover since the walk's axes were last set: a walk turns
    // back by it to keep the bearing the player walked by before the swing.
    float GetWalkAxesTurn() const { return m_SwingTurnSpring.m_fValue; }
    // The walk's axes from now on are the camera's as it stands: a swing
    // still on its way to the camera stays kept out. With bForget the swing
    // is forgotten whole (the camera was placed anew).
    void SetWalkAxes(bool bForget);
    // The target look point L and the current look point C.
    OvVector3 TargetLookPoint() const { return m_vLookAtTarget + m_vLookAtOffsetTarget; }
    OvVector3 CurrentLookPoint() const { return m_LookAtSpring.m_vValue + m_LookAtOffsetSpring.m_vValue; }
    OvCollisionRay* GetCollisionRay() const { return m_pCollisionRay; }

    // --- The scripts' shot (OvScriptFollowCamera) -------------------------------------------
    void SetPOILookAtNode(OvSgTransformNode* pNode) override;
    void SetPOIPositionNode(OvSgTransformNode* pNode) override;
    void SetPOILookAt(const OvVector3& point) override;
    void SetPOIPosition(const OvVector3& point) override;
    void SetPOITimes(float fBlendIn, float fHold, float fBlendOut) override;
    void SetPOIShot(float fTimer, int32_t iPhase) override;
    // Bearing and elevation targets, values and velocities to 0.
    void ZeroPOIMotion() override;
    uint32_t GetCameraFlags() const override { return m_uiFlags; }
    void SetCameraFlags(uint32_t uiFlags) override { m_uiFlags = uiFlags; }

    // --- Fields, in the engine's order --------------------------------------------------------
    OvMatrix44 m_mCameraMatrix;                 // the look-at matrix built this frame
    OvSgCameraNode* m_pCamera = nullptr;        // counted
    OvVector3 m_vPositionTarget;
    OvVectorSpring m_PositionSpring;            // value: the current camera position
    OvVector3 m_vLookAtTarget;
    OvVectorSpring m_LookAtSpring;              // value: the current look-at point
    OvVector3 m_vLookAtOffsetTarget;
    OvVectorSpring m_LookAtOffsetSpring;
    uint32_t m_bFollowTarget = 0;               // orbit, slide and elevation limits only while set
    OvSgTransformNode* m_pTarget = nullptr;     // counted: the followed node
    float TargetDistance = 3.0f;                // m from the look point
    OvSpring m_DistanceSpring;
    OvSpring m_ActualDistanceSpring;
    float m_fElevationTarget = 0.0f;            // rad per frame
    OvSpring m_ElevationSpring;
    float m_fBearingTarget = 0.0f;              // rad per frame
    OvSpring m_BearingSpring;
    float BearingMin = 0.0f;                    // degrees; declared for editing only
    float BearingMax = 360.0f;
    float ElevationMin = -25.0f;                // degrees above the look point
    float ElevationMax = 60.0f;
    OvSpring m_MinElevationSpring;              // degrees
    OvSpring m_MaxElevationSpring;
    float DistanceMin = 0.0f;                   // m
    float DistanceMax = 10000000.0f;
    float UserInputMulX = 0.05f;
    float UserInputMulY = 0.05f;
    uint32_t m_uiFlags = 0;                     // OV_CAMCTRL_...
    OvCollisionRay* m_pCollisionRay = nullptr;  // owned
    float WallOffsetRadius = 0.2f;              // m kept from walls
    float SwingRadiusOutter = 2.0f;             // m below which the camera slides
    float ElevationSpeedLimit = 90.0f;          // degrees per second
    float BearingSpeedLimit = 360.0f;           // degrees per second
    struct NearPlaneProbe
    {
        OvVector3 m_vStart, m_vEnd, m_vHit;
    };
    NearPlaneProbe m_NearPlaneProbes[4];        // the last near-plane rays, for the debug view
    OvVector3 m_vPoiLookAt;
    OvVector3 m_vPoiPosition;
    float m_fPoiBlendInTime = 0.0f;             // s
    float m_fPoiHoldTime = 0.0f;                // s; negative holds until changed
    float m_fPoiBlendOutTime = 0.0f;            // s
    int32_t m_iPoiState = OV_POI_OFF;
    float m_fPoiTimer = 0.0f;                   // s in the current state
    OvScriptNodeRef m_pPoiLookAtNode;           // counted slots
    OvScriptNodeRef m_pPoiPositionNode;
    OvAdventureGameManager* m_pGameManager = nullptr;   // no reference; null: the singleton
    // Set while the manager has the camera climbing over cover it cannot swing
    // round; cleared once it is back at its height.
    uint32_t m_bClimbedOverCover = 0;
    // Set while the manager swings the camera round cover; cleared once the
    // whole body shows or no bearing shows more.
    uint32_t m_bSwingingRoundCover = 0;
    // Seconds since the player last turned the camera (the manager's count).
    float m_fSinceLookInput = 1000.0f;
    // The swing round cover is kept out of the walk: the keys walk by the
    // camera's bearing, so a swing would bend a walk (along a box, past its
    // corner) that the player pressed straight. The manager hands in the
    // swing's share of the bearing target each frame; it passes through a
    // spring like the bearing's into the turn of the position target, and
    // through one like the position's into the turn of the camera itself:
    // the bearing the walk's axes turn back by.
    float m_fSwingBearingTarget = 0.0f;         // rad per frame, part of m_fBearingTarget
    OvSpring m_SwingBearingSpring;
    float m_fSwingTurnTarget = 0.0f;            // rad the position target has swung
    OvSpring m_SwingTurnSpring;                 // value: rad the camera has swung
    // Set while the followed actor walks (the manager's record, for the walk's end).
    uint32_t m_bWalkAxesWalking = 0;
    // Seconds the player has stood without a walk key since a walk or a snap
    // (the manager's count).
    float m_fStoodFor = 0.0f;
    // Where the followed node stood at the last orbit, for its motion; unset
    // after a new node, a snap or a reset.
    OvVector3 m_vFollowedLast;
    uint32_t m_bFollowedSeen = 0;
    // Set when the followed node moved further in a frame than any walk goes
    // (a put-back after a fall, a restore, a teleport without a snap); the
    // manager puts the camera behind it then, and a snap clears it.
    uint32_t m_bFollowedJumped = 0;

    // --- The steps of Update (public for the tests) -------------------------------------------
    void SpringPass(float fDt);
    void Orbit(float fDt);
    void Slide(float fDt);
    // Pulls the point back inside the elevation limits around the centre; true
    // when it moved.
    bool LimitElevation(OvVector3& rPoint, const OvVector3& centre) const;
    void NormalUpdate(float fDt);
    void PoiUpdate(float fDt);
    void CollisionProbes();
    // Moves the point out of walls between it and the look point.
    void Probe(OvVector3& rPoint, const OvVector3& lookPoint, bool bNearPlane);
    // True when nothing solid the probes meet lies between the two points (or
    // a wall offset beyond the second); true without a probe ray.
    bool Sees(const OvVector3& from, const OvVector3& to);
    void BuildCameraMatrix();

private:
    bool Lerp() const { return (m_uiFlags & OV_CAMCTRL_SPRING_LERP) != 0; }
    void DestroyRay();
    bool IsActEnding() const;
};
