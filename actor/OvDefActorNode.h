#pragma once
// OvDefActorNode ('OARD'): the definition of a kind of character: its sensors,
// motion tuning, physics switches and the behaviour it starts in. The member
// order and defaults are part of the data format (a class section is written
// only where a value differs from the prototype's).
//
// Ownership: a counted definition node. Thread: main thread. Errors: none.
#include <cstdint>

#include "core/OvDefNode.h"
#include "core/OvVector3.h"

// One sensor's parameters (the definition holds six, in the AI object's sensor
// order: sight warning, sight danger, hearing warning, hearing danger, motion, attack).
struct OvActorSensorParams
{
    float Distance;               // m
    float FovX;                   // degrees; exactly 360 disables the angle tests
    float FovY;                   // degrees
    float WarmUp;                 // s to fill
    float CoolDown;               // s to drain from full; 0 drains one unit a second
    uint32_t AttenuateDetection;  // scale the fill rate by the angle from the centre
    uint32_t m_uiSpare;           // always 0
};

class OvAttribute;
class OvDefActorNode;
class OvSgActorNode;

// The definition's actor-to-actor collision switches.
struct OvDefActorPhysics
{
    explicit OvDefActorPhysics(OvDefActorNode* pOwner) : m_pOwner(pOwner) {}
    // Appends the "Physics" group and the four switches to the definition's tree.
    void DeclareAttributes(OvAttribute* pRoot);

    OvDefActorNode* m_pOwner;                      // the definition that holds it
    uint32_t ActorCollisionResponseType = 1;       // 0 NONE, 1 HARD, 2 SOFT
    uint32_t GiveActorCollision = 0;
    uint32_t RecieveActorCollision = 0;
    uint32_t MasterPhysicsCollisionEnabled = 1;
};

class OvDefActorNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefActorNode)

public:
    // The authored values in editor groups; the motion and attack sensors, the
    // camera look-at and the slope limit are not attributes.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Nothing to build: reports success.
    int CreateRuntimeData() override { return 1; }
    // A new OvSgActorNode attached to this definition (its Init runs inside the
    // instantiation), then ApplyToInstance; one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    // Copies the values an instance keeps for itself and replaces its top
    // behaviour by the start behaviour at once (so a new actor is not left in
    // Init's DEFAULT). The sensors, turning and speed tuning and the physics
    // block stay here and are read from here.
    void ApplyToInstance(OvSgActorNode* pInstance) const;

    uint32_t m_uiRelationshipToHumanPlayer = 0;   // 0 Friend, 1 Foe, 2 Neutral
    // Motion and attack have no attributes: only these defaults set them.
    // Hearing danger starts deaf (distance 0) on purpose.
    OvActorSensorParams m_aSensors[6] = {
        {20.0f, 60.0f, 20.0f, 2.0f, 4.0f, 0, 0},  {10.0f, 40.0f, 20.0f, 2.0f, 4.0f, 0, 0},
        {50.0f, 360.0f, 0.0f, 2.0f, 4.0f, 0, 0},  {0.0f, 360.0f, 0.0f, 2.0f, 4.0f, 0, 0},
        {25.0f, 360.0f, 0.0f, 2.0f, 4.0f, 0, 0},  {5.0f, 40.0f, 20.0f, 2.0f, 4.0f, 0, 0}};
    uint32_t m_ActorType = 0;                      // 0 HumanControlled, 1 NPC
    int32_t StartUp_Behaviour = 10;                // WAIT
    OvVector3 m_vCamLookAt = OvVector3(0.0f, 1.75f, 0.0f);   // above the origin
    float m_fRunThresholdForAudioFootDowns = 0.7f;   // AnimDepth from which steps run
    float FootDownDistance = 0.16f;
    float MaxSpeedMps = 6.0f;
    uint32_t AnimMotionAllowSliding = 0;
    uint32_t AnimDepthMode = 1;                    // 0 LINEAR, 1 SPEEDMATCH, 2 UNIT
    float LinearAnimDepthSpeedMultiplier = 1.0f;
    OvDefActorPhysics m_Physics{this};
    float m_fMaxSlopeAngle = 50.0f;                // degrees: steepest walkable contact
    float TurnSpeed = 5.0f;
    uint32_t StickToFloorEnabled = 1;
    uint32_t GravityEnabled = 1;
    uint32_t AutoTraverseActionsEnabled = 1;
    uint32_t StopAtLedge = 1;
    uint32_t SlowForWalls = 1;
    uint32_t TurnOnSpotAnimsEnabled = 1;
    float TurnOnSpotAnimsTheshold = 5.0f;   // degrees
    float AccellerationStrength = 4.0f;
    float DecellerationStrength = 12.0f;
    float StickToGroundHeight = 0.1f;
    float StickToGroundLerp = 0.25f;
    float StickToGroundOffset = 0.0f;
    float CameraFadeOutRadiusInner = 0.35f;
    float CameraFadeOutRadiusOutter = 0.55f;
};
