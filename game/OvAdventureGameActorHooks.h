#pragma once
// What the adventure-game manager asks of an actor, one small function each:
// its warning sensors, its non-player flag, its collision body, its script
// callback and its three target references. The sensors, the body and the
// callback are the actor's own; the actor keeps no non-player flag, so the
// manager's mark is kept here per actor (AgForgetActor drops an actor's entry).
//
// Ownership: nothing is owned; the flag table holds no reference and is only
// compared. Thread: main thread. Errors: none; a null actor answers neutral.
#include <cstdint>

class OvNodeBase;
class OvSgActorNode;
class OvSgBodyNode;

inline constexpr uint32_t OV_ACTOR_RELATION_FRIEND = 0;
inline constexpr uint32_t OV_ACTOR_RELATION_FOE = 1;
inline constexpr int32_t OV_BEHAVIOUR_DEAD = 8;
inline constexpr uint32_t OV_DEATH_BY_UMBREL = 6;
// An actor with this extension flag does not count in the foe queries.
inline constexpr uint32_t OV_ACTOR_EXT_NOT_COUNTED = 0x400u;

bool AgIsWarningSensorRaised(OvSgActorNode* pActor);
bool AgIsWarningSensorFull(OvSgActorNode* pActor);
OvSgActorNode* AgGetWarningDetectedActor(OvSgActorNode* pActor);
uint32_t AgGetAlertLevel(OvSgActorNode* pActor);
int32_t AgGetBehaviourId(OvSgActorNode* pActor);
void AgSetNonPlayer(OvSgActorNode* pActor, bool bNonPlayer);
bool AgIsNonPlayer(OvSgActorNode* pActor);
void AgForgetActor(OvSgActorNode* pActor);
// The actor's collision body, or null.
OvSgBodyNode* AgGetPhysicsBody(OvSgActorNode* pActor);
// Releases and nulls "Aim Target", "Focus Target" and "SaveTargetNode", in that
// order, then clears the script callback.
void AgReleaseActorHooks(OvSgActorNode* pActor);
