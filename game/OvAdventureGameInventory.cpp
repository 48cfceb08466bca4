/*
 * Cross-casts the node in g_pInventoryManagerSlot to the inventory interface, null if empty.
 */
#include "game/OvAdventureGameInventory.h"

#include "core/OvNodeBase.h"

OvNodeBase* g_pInventoryManagerSlot = nullptr;

OvAdventureGameInventory* OvGetAdventureGameInventory()
{
    return dynamic_cast<OvAdventureGameInventory*>(g_pInventoryManagerSlot);
}
