#pragma once
// OvDefActorNode ('OARD'): the definition of a kind of character. Partial: only
// the values the actor states read (turning, speed tuning, motion switches).
// Stand-in: the actor node issue completes this class with its sensors,
// attributes and instance creation without changing what is here.
//
// Ownership: a counted definition node. Thread: main thread. Errors: none.
#include <cstdint>

#include "core/OvDefNode.h"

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

class OvDefActorNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefActorNode)

public:
    uint32_t m_uiRelationshipToHumanPlayer = 0;   // 0 Friend, 1 Foe, 2 Neutral
    OvActorSensorParams m_aSensors[6] = {
        {20.0f, 60.0f, 20.0f, 2.0f, 4.0f, 0, 0},  {10.0f, 40.0f, 20.0f, 2.0f, 4.0f, 0, 0},
        {50.0f, 360.0f, 0.0f, 2.0f, 4.0f, 0, 0},  {0.0f, 360.0f, 0.0f, 2.0f, 4.0f, 0, 0},
        {25.0f, 360.0f, 0.0f, 2.0f, 4.0f, 0, 0},  {5.0f, 40.0f, 20.0f, 2.0f, 4.0f, 0, 0}};
    float MaxSpeedMps = 6.0f;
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
    uint32_t MasterPhysicsCollisionEnabled = 1;   // the physics block's switch
};
