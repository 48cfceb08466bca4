#pragma once
// What the enemy kinds' own nodes and states share beyond the foe core: the
// controller-state requests by partial name and their "finished" test, the
// kinds' sound look-ups below the actor's parent, and the definition-side
// instance factory.
//
// Ownership: controller states belong to the controller (never counted here);
// FoeFindSound keeps a counted reference in the field. Thread: main thread.
// Errors: none; without a controller or a matching state the requests answer
// null, and null states count as finished.
#include <cstdint>

class FoeWeapon;
class OV_RTTI;
class OvAttribute;
struct OvAttributeType;
class OvDefActorNode;
class OvSgActorNode;
class OvSgAnimatorNode;
class OvSgNode;
struct OvAnimControllerState;

// PlayState(text, mode, 1, 1, 1) on the actor's controller; mode 0 plays at
// once, mode 2 queues behind what plays. Null without a controller or match.
OvAnimControllerState* FoePlayAnim(OvSgActorNode* pActor, const char* pcState, uint32_t uiMode = 0);
// Not queued any more and not playing (phase 0, 6 or 8); a state the
// controller lacks (null) has finished too.
bool FoeAnimFinished(const OvAnimControllerState* pState);
// The state the controller plays now (the newest active one), or null.
OvAnimControllerState* FoeCurrentAnim(OvSgActorNode* pActor);
// Holds the first node below the actor's parent whose name contains the text
// (unnamed nodes read "NoName"), releasing what the field held; null when none.
void FoeFindSound(OvSgActorNode* pActor, OvSgNode*& rpField, const char* pcText);
// Trigger / StopTrigger on a sound that is present.
void FoeTriggerSound(OvSgNode* pSound);
void FoeStopSound(OvSgNode* pSound);
// The difficulty's guard delay (s); 1.5 without an adventure game.
float FoeGetGuardDelay();
// The index of the first rig joint of the animator whose name, after any
// leading part up to the last "|", "/" or "\", equals the text exactly; -1
// when there is none (or no rig).
int32_t FoeFindJointByLeaf(const OvSgAnimatorNode* pAnimator, const char* pcLeaf);
// The type of "Patrol_Pause_Time": f32, not below 0.
OvAttributeType FoePauseTimeType();
// A node held across frames has left play: it is waiting for deletion, or it
// was in a scene when taken (bWasPlaced) and is in none now.
bool FoeNodeGone(const OvSgNode* pNode, uint32_t bWasPlaced);
// Declares the foe part's guard and patrol settings, in this order:
// "Guard_Angle", "Guard_Time", "Guard_Pause" (a check box), "Patrol_Pause_Time"
// (not below 0) and "Patrol_Pause_Angle" (0 to the maximum, no step).
void FoeDeclareGuardAndPatrolAttributes(OvAttribute* pRoot, FoeWeapon& rPart, float fMaxPauseAngle);
// A kind's CreateInstance: an instance of the record's class through the
// application's factory (else straight from the record; either lists it once
// with its manager), attached to the definition and given its values; one
// reference for the caller, or null.
OvSgNode* FoeCreateActorInstance(OvDefActorNode* pDef, const OV_RTTI& record, uint32_t uiId, const char* pcName,
                                 OvSgNode* pParent, int bWithChildren);
