#pragma once
// FoeWeapon: the foe part every enemy kind embeds in its actor node, after the
// OvSgActorNode base, and whose address the node keeps in m_pWeapon. It holds
// what the foes share beyond the actor: the patrol route and the path the
// shared behaviours follow, the patrol and guard settings the kinds expose as
// attributes, the target marker (where the most alarming detected actor was
// last seen), two eased yaw channels for heads, eyes and guns, the look sweep,
// the shoot sound and a pool of 20 laser bolts.
//
// A kind drives it from its node: the constructor (with SetOwner), Reset after
// the actor's reset, Setup after the actor's link, Update before the actor's
// update and UpdateLook from its late update.
//
// Ownership: owned by the kind's node. The route, the shoot sound and the
// bolts' nodes are counted references (a route taken out of the scene counts
// as no route); the target marker is a transform node built in place that the
// part holds one reference on, so no release ever destroys it; the owner is a
// plain pointer to the embedding node. Thread: main thread. Errors: none;
// missing scene nodes leave their feature out (no bolts, no sweep, silence).
#include <cstdint>

#include "actor/ActorPath.h"
#include "core/OvSgTransformNode.h"
#include "game/foes/FoeLookSweep.h"
#include "game/foes/FoeYawChannel.h"
#include "game/foes/LaserBolt.h"

class OvSgActorNode;
class OvSgNode;
class OvSgSplineNode;
struct OvActorSensorParams;

inline constexpr uint32_t OV_FOE_BOLT_COUNT = 20;

class FoeWeapon
{
public:
    FoeWeapon(float fFocusSpeed, float fAimSpeed);
    ~FoeWeapon();
    FoeWeapon(const FoeWeapon&) = delete;
    FoeWeapon& operator=(const FoeWeapon&) = delete;

    void SetOwner(OvSgActorNode* pOwner) { m_pOwner = pOwner; }
    OvSgActorNode* GetOwner() const { return m_pOwner; }

    // Shoot sound stopped, laser copies removed, channels zeroed, sweep reset,
    // the pause in use from the patrol pause time, no route, no bolts.
    void Reset();
    // Finds the part's scene nodes below the owner's parent: swooshes, look and
    // base nodes, laser and muzzle (one more bolt record), the shoot sound.
    void Setup(uint32_t bBoltsTrackMuzzle);
    // Bolts (while the clock runs), sensing, the target marker, the sweep colour.
    void Update();
    // Yaw channels and the look sweep (while the clock runs; the sweep is
    // still placed at frame time 0).
    void UpdateLook();
    // Events, one bolt, the shoot sound; 1 when a bolt was launched, else 0.
    int FireAt(OvSgActorNode* pTarget);
    // The route and a navigation path from the owner to its first control point.
    void FindPatrolRoute();
    // Finds the sweep's nodes again, resets it and binds it to the sensor.
    void RebindLookSweep(const OvActorSensorParams* pSensor);
    // The marker takes the node's drawn world matrix and commits it at once.
    void PlaceTargetMarkerAt(OvSgNode* pNode);

    void TurnFocusYaw(float fAngle, float fDuration) { m_FocusYaw.Turn(fAngle, fDuration); }
    void TurnAimYaw(float fAngle, float fDuration) { m_AimYaw.Turn(fAngle, fDuration); }
    void SpinFocusYaw(float fDuration) { m_FocusYaw.Spin(fDuration); }
    void StepFocusYawTowards(float fAngle);
    FoeYawChannel& GetFocusYaw() { return m_FocusYaw; }
    FoeYawChannel& GetAimYaw() { return m_AimYaw; }
    OvSgTransformNode* GetTargetMarker() { return &m_TargetMarker; }
    OvVector3 GetTargetMarkerPosition() const { return m_TargetMarker.WorldMatrix().GetTranslation(); }

    // The route, or null when there is none or it has left the scene.
    OvSgSplineNode* GetRoute() const;
    ActorPath& GetPath() { return m_Path; }
    uint32_t GetBoltCount() const { return m_uiBoltCount; }
    LaserBolt& GetBolt(uint32_t i) { return m_aBolts[i]; }

    // Fields in their declared order; the kinds bind their attributes to them.
    OvSgSplineNode* m_pRoute = nullptr;   // counted
    ActorPath m_Path;
    float Guard_Angle = 30.0f;            // degrees
    float Guard_Time = 5.0f;              // s
    uint32_t Guard_Pause = 1;
    float Patrol_Pause_Time = 4.0f;       // s: the pause in use takes it at each reset
    float m_fPauseTime = 0.0f;            // s: 0 never pauses
    float Patrol_Pause_Angle = 70.0f;     // degrees
    uint32_t OnPatrolSpline = 0;          // the path follows the route
    float PatrolSplineTime = 0.0f;        // the path's parameter on the route, 0..1
    uint32_t Swoosh_Fixed_XZ = 1;         // the sweep turns about the world up axis
    OvSgActorNode* m_pOwner = nullptr;    // not counted: the embedding node
    OvSgTransformNode m_TargetMarker;
    FoeYawChannel m_FocusYaw;
    FoeYawChannel m_AimYaw;
    FoeLookSweep m_LookSweep;
    OvSgNode* m_pShootSound = nullptr;    // counted
    uint32_t m_bBoltsTrackMuzzle = 0;
    LaserBolt m_aBolts[OV_FOE_BOLT_COUNT];
    uint8_t m_uiBoltCount = 0;

private:
    // Swoosh A and B, look and base nodes below the owner's parent, each with
    // a reference for the caller (swooshes only while a swoosh driver is installed).
    void FindSweepNodes(OvSgNode* apNodes[4]);
    void BindSweep(const OvActorSensorParams* pSensor);
    // The bolt record a shot uses (see FireAt).
    LaserBolt& ChooseBolt();
};
