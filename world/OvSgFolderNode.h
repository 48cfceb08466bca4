#pragma once
// OvSgFolderNode ('OFLS'): a folder instance: a transform instance that draws
// and updates nothing itself; its children are placed by its matrix. It keeps
// the transform-inheritance setting its definition gave it.
//
// Ownership: as every instance (reference counted, listed by the folder
// manager). Thread: main thread. Errors: none.
#include "core/OvSgTransformNode.h"

class OvSgFolderNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgFolderNode)

public:
    OvSgFolderNode() = default;
    ~OvSgFolderNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Only reports success: the inheritance setting stays as the definition made it.
    int CreateRuntimeData() override { return 1; }
    // Local time back to 0, then the transform instance's reset.
    int Reset(OvMessage* pMessage) override;
    void DebugRender() override {}
    void Render() override {}
    void Update() override {}
};
