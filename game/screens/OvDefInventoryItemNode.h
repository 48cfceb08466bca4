#pragma once
// OvDefInventoryItemNode ('OIID'): the definition of a carryable item a level
// places. It holds no data of its own; its instances (OvSgInventoryItemNode)
// carry the item's ID. Owned by the adventure-game manager, which lists the
// definitions and instances of this class.
//
// Ownership: the manager's lists and the project hold references; each instance
// points back at its definition. Thread: main thread. Errors: CreateInstance
// answers null when the application's node factory makes nothing.
#include "core/OvDefNode.h"

class OvDefInventoryItemNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefInventoryItemNode)

public:
    OvDefInventoryItemNode() = default;
    ~OvDefInventoryItemNode() override = default;

    // Editor icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A new "OvSgInventoryItemNode" from the application's node factory,
    // attached to this definition; one reference for the caller, or null.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};
