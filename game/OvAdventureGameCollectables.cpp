/*
 * Finds the collectables manager by cross-casting its slot's node to the separate interface.
 */
#include "game/OvAdventureGameCollectables.h"

#include "core/OvNodeBase.h"

OvNodeBase* g_pCollectablesManagerSlot = nullptr;

OvAdventureGameCollectables* OvGetAdventureGameCollectables()
{
    return dynamic_cast<OvAdventureGameCollectables*>(g_pCollectablesManagerSlot);
}
