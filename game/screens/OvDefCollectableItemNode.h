#pragma once
// OvDefCollectableItemNode ('OCID'): the definition of a collectable card a
// level places. It holds no data of its own; its instances
// (OvSgCollectableItemNode) carry the card identifier. Owned by the
// adventure-game manager, which lists the definitions and instances of this
// class.
//
// Ownership: the manager's lists and the project hold references; each instance
// points back at its definition. Thread: main thread. Errors: CreateInstance
// answers null when the application's node factory makes nothing.
#include "core/OvDefNode.h"

class OvDefCollectableItemNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefCollectableItemNode)

public:
    OvDefCollectableItemNode() = default;
    ~OvDefCollectableItemNode() override = default;

    // Editor icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A new "OvSgCollectableItemNode" from the application's node factory,
    // attached to this definition; one reference for the caller, or null.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};
