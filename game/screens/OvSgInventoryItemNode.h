#pragma once
// OvSgInventoryItemNode ('OIIS'): one carryable item placed in a level. Its
// "Name" attribute is the item's ID, the key into the act's item table; two
// nodes with the same "Name" stand for the same item. Scripts hand these nodes
// to the actors' inventory methods. Nothing happens per frame.
//
// Ownership: owned by the adventure-game manager's lists and its parent; it
// keeps a pointer to its definition. Thread: main thread. Errors: none.
#include "core/OvSgNode.h"
#include "core/OvString.h"
#include "game/OvInventoryItemName.h"

class OvSgInventoryItemNode : public OvSgNode, public OvInventoryItemName
{
    OV_DECLARE_NODE_CLASS(OvSgInventoryItemNode)

public:
    OvSgInventoryItemNode() = default;
    ~OvSgInventoryItemNode() override = default;

    // Editor icon and "Name".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    const OvString& GetItemName() const override { return Name; }

    OvString Name;   // the item ID; empty until set
};
