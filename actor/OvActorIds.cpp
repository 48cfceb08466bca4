#include "actor/OvActorIds.h"

// These strings are written into project files as enumeration value names, so
// they stay byte for byte as they are, misspellings and all.
const char* const g_apcActorRelationshipNames[3] = {"Friend", "Foe", "Neutral"};
const char* const g_apcActorTypeNames[2] = {"HumanControlled", "NPC"};
const char* const g_apcActorControlMethodNames[2] = {"Actor_Control_Adventure",
                                                     "Actor_Control_Action(Proto - Needs Anims and ctrl mapping)"};
const char* const g_apcActorAlertLevelNames[3] = {"1_Normal", "2_Investigate_Or_BeCarful_Evade", "3_Pursue_Or_Escape"};
const char* const g_apcActorCutSceneNames[3] = {"NONE", "ACTIVE", "PASSIVE"};
const char* const g_apcActorAnimDepthModeNames[3] = {"LINEAR", "SPEEDMATCH", "UNIT"};
const char* const g_apcActorCollisionResponseNames[3] = {"NONE", "HARD", "SOFT"};
