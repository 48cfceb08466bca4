/*
 * Casts the node in the overlay slot; an empty slot gives null.
 */
#include "game/OvAdventureGameOverlay.h"

#include "core/OvNodeBase.h"

OvNodeBase* g_pOverlayManagerSlot = nullptr;

OvAdventureGameOverlay* OvGetAdventureGameOverlay()
{
    return dynamic_cast<OvAdventureGameOverlay*>(g_pOverlayManagerSlot);
}
