#pragma once
// OvSgCollectableItemNode ('OCIS'): one collectable card placed in a level, a
// marker under the entity that shows the card. Its "Name" attribute is the
// card identifier, the "ID" of a record of the card file; two nodes with the
// same "Name" are the same card. Scripts hand these nodes to the collectables
// manager's "Add", and the "ADD_COLLECTABLE" message names one by its child.
// Nothing happens per frame.
//
// Ownership: owned by the adventure-game manager's lists and its parent; it
// keeps a pointer to its definition. Thread: main thread. Errors: none.
#include "core/OvSgNode.h"
#include "core/OvString.h"

inline constexpr char OV_COLLECTABLE_ITEM_ICON[] = "Icons/OvCollectableItem.bmp";

class OvSgCollectableItemNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvSgCollectableItemNode)

public:
    OvSgCollectableItemNode() = default;
    ~OvSgCollectableItemNode() override = default;

    // Editor icon and "Name".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The shared "Name" string.
    const OvString& GetItemName() const { return Name; }

    OvString Name;   // the card identifier; empty until set
};
