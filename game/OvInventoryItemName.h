#pragma once
// OvInventoryItemName: an inventory item node as the adventure-game manager sees
// it. The item node classes (game/screens/) are built above this folder and
// implement it; the manager's GetInventoryItemName reaches them through it.
//
// Ownership: none. Thread: main thread. Errors: none.
#include "core/OvString.h"

class OvInventoryItemName
{
public:
    virtual ~OvInventoryItemName() = default;
    // The item's ID (its "Name" attribute); empty when unset.
    virtual const OvString& GetItemName() const = 0;
};
