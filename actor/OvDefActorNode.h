#pragma once
// OvDefActorNode ('OARD'): the definition of a kind of character. Partial: only
// the values the actor states read (turning, speed tuning, motion switches).
// Stand-in: the actor node issue completes this class with its sensors,
// attributes and instance creation without changing what is here.
//
// Ownership: a counted definition node. Thread: main thread. Errors: none.
#include <cstdint>

#include "core/OvDefNode.h"

class OvDefActorNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefActorNode)

public:
    uint32_t m_uiRelationshipToHumanPlayer = 0;   // 0 Friend, 1 Foe, 2 Neutral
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
