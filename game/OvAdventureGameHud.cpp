/*
 * Looks for the HUD interface on the node in g_pHudManagerSlot.
 */
#include "game/OvAdventureGameHud.h"

#include "core/OvNodeBase.h"

OvNodeBase* g_pHudManagerSlot = nullptr;

OvAdventureGameHud* OvGetAdventureGameHud()
{
    return dynamic_cast<OvAdventureGameHud*>(g_pHudManagerSlot);
}
