#pragma once
// OvDefFolderNode ('OFLD'): a folder definition: a transform definition whose
// instances (OvSgFolderNode) group their children and do nothing themselves.
//
// Ownership: as every definition (reference counted, listed by the folder
// manager). Thread: main thread. Errors: none.
#include "core/OvDefTransformNode.h"

class OvDefFolderNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefFolderNode)

public:
    OvDefFolderNode() = default;
    ~OvDefFolderNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int CreateRuntimeData() override { return 1; }
    void DebugRender() override {}
    void Render() override {}
    // A folder instance set up from this definition (placement and transform
    // inheritance included); the manager's list holds it, the answer adds a reference.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};
