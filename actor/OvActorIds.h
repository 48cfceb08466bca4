#pragma once
// The ids of the actor's action machine (41) and behaviour machine (27), and the
// value names of the behaviour enumerations (the actor attributes
// Start_Behaviour, SaveGame_Behaviour and Current_Behaviour, scripts and the
// debug overlay). Thread: any (constants). Errors: none.
#include <cstdint>

enum OvActorAction : int32_t
{
    OV_ACTOR_ACTION_RESTING = 0,
    OV_ACTOR_ACTION_MOVING = 1,
    OV_ACTOR_ACTION_STEP_LEFT = 2,
    OV_ACTOR_ACTION_STEP_RIGHT = 3,
    OV_ACTOR_ACTION_STEP_BACK = 6,
    OV_ACTOR_ACTION_TURN90_L = 7,
    OV_ACTOR_ACTION_TURN90_R = 8,
    OV_ACTOR_ACTION_TURN180_L = 9,
    OV_ACTOR_ACTION_TURN180_R = 10,
    OV_ACTOR_ACTION_WOBBLE_FRONT = 11,
    OV_ACTOR_ACTION_MOVE_TO_STEALTH = 13,
    OV_ACTOR_ACTION_STEALTH_TO_MOVE = 14,
    OV_ACTOR_ACTION_STEALTH = 15,
    OV_ACTOR_ACTION_CLIMB_1M = 16,
    OV_ACTOR_ACTION_DROP_1M = 17,
    OV_ACTOR_ACTION_JUMP_2M = 20,
    OV_ACTOR_ACTION_INTERACT_1M = 23,
    OV_ACTOR_ACTION_DEATH = 27,
    OV_ACTOR_ACTION_CUSTOM_0 = 28,
    OV_ACTOR_ACTION_CUSTOM_2 = 29,
    OV_ACTOR_ACTION_COUNT = 41,
};

enum OvActorBehaviour : int32_t
{
    OV_ACTOR_BEHAVIOUR_HUMANCONTROL = 0,
    OV_ACTOR_BEHAVIOUR_DEFAULT = 1,
    OV_ACTOR_BEHAVIOUR_PATROL = 2,
    OV_ACTOR_BEHAVIOUR_GUARD = 3,
    OV_ACTOR_BEHAVIOUR_INVESTIGATE = 4,
    OV_ACTOR_BEHAVIOUR_PURSUE = 5,
    OV_ACTOR_BEHAVIOUR_ATTACK = 6,
    OV_ACTOR_BEHAVIOUR_ATTACKED = 7,
    OV_ACTOR_BEHAVIOUR_DEAD = 8,
    OV_ACTOR_BEHAVIOUR_FOLLOW = 9,
    OV_ACTOR_BEHAVIOUR_WAIT = 10,
    OV_ACTOR_BEHAVIOUR_EVADE = 11,
    OV_ACTOR_BEHAVIOUR_PATHFINDTO = 12,
    OV_ACTOR_BEHAVIOUR_MOVE = 13,
    OV_ACTOR_BEHAVIOUR_MOVE_AWAY = 14,
    OV_ACTOR_BEHAVIOUR_CUSTOM_0 = 15,
    OV_ACTOR_BEHAVIOUR_CUSTOM_9 = 24,
    OV_ACTOR_BEHAVIOUR_FACE = 25,
    OV_ACTOR_BEHAVIOUR_MOVE_NEARBY = 26,
    OV_ACTOR_BEHAVIOUR_COUNT = 27,
};

// The 27 behaviour value names in id order ("HUMANCONTROL" ... "MOVE_NEARBY").
extern const char* const g_apcActorBehaviourNames[OV_ACTOR_BEHAVIOUR_COUNT];

// What each state class's GetName answers, by id; null for ids without a class.
extern const char* const g_apcActorActionStateNames[OV_ACTOR_ACTION_COUNT];
extern const char* const g_apcActorBehaviourStateNames[OV_ACTOR_BEHAVIOUR_COUNT];

// The value names of the actor's other enumerated attributes, in value order.
// Relationship to the human player: "Friend", "Foe", "Neutral".
extern const char* const g_apcActorRelationshipNames[3];
// Actor type: "HumanControlled", "NPC".
extern const char* const g_apcActorTypeNames[2];
// Control method: adventure, then the action prototype.
extern const char* const g_apcActorControlMethodNames[2];
// Alert level: normal, investigate or evade, pursue or escape.
extern const char* const g_apcActorAlertLevelNames[3];
// Cut-scene state (InCutscene): "NONE", "ACTIVE", "PASSIVE".
extern const char* const g_apcActorCutSceneNames[3];
// Animation depth mode: "LINEAR", "SPEEDMATCH", "UNIT".
extern const char* const g_apcActorAnimDepthModeNames[3];
// Collision response with other actors: "NONE", "HARD", "SOFT".
extern const char* const g_apcActorCollisionResponseNames[3];
