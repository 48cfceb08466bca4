/*
 * Finds the narrative and dialogue-choice managers by casting the node in each slot; an empty slot
 * or another class gives null.
 */
#include "game/OvAdventureGameNarrative.h"

#include "core/OvNodeBase.h"

OvNodeBase* g_pNarrativeManagerSlot = nullptr;
OvNodeBase* g_pDecisionManagerSlot = nullptr;

OvAdventureGameNarrative* OvGetAdventureGameNarrative()
{
    return dynamic_cast<OvAdventureGameNarrative*>(g_pNarrativeManagerSlot);
}

OvAdventureGameDecision* OvGetAdventureGameDecision()
{
    return dynamic_cast<OvAdventureGameDecision*>(g_pDecisionManagerSlot);
}
