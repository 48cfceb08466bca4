#pragma once
// OvDefTriggerWatchGroupNode and OvSgTriggerWatchGroupNode: empty marker nodes. A
// trigger volume watching a watch-group definition tests every live instance of
// it (or, with "WatchNodesParent", each instance's parent), so placing an instance
// under a node adds that node to the watched set.
//
// Ownership: reference counted; listed by the trigger volume manager.
// Thread: main thread. Errors: none.
#include "core/OvDefNode.h"
#include "core/OvSgNode.h"

class OvDefTriggerWatchGroupNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefTriggerWatchGroupNode)

public:
    // Icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A plain OvSgTriggerWatchGroupNode with one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgTriggerWatchGroupNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvSgTriggerWatchGroupNode)

public:
    // Icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
};
