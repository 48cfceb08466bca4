#pragma once
// OvDefWorkspaceNode ('OVWD'): one loaded workspace (".RUR"): the projects its
// entries loaded, in load order, and the instances its own entries created.
//
// Ownership: the workspace manager lists it; both lists hold a reference on each
// entry, dropped with its run-time data or at destruction. The instance list
// keeps alive instances that no project owns (entries of the workspace itself)
// while a pending-parent link may still reach them.
// Thread: the thread that builds the workspace. Errors: none.
#include "core/OvDefNode.h"
#include "world/OvNodeRefArray.h"

class OvDefWorkspaceNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefWorkspaceNode)

public:
    OvDefWorkspaceNode() = default;
    ~OvDefWorkspaceNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Releases the projects and the held instances, then the definition base's teardown.
    void DeleteRuntimeData() override;

    OvNodeRefArray m_Projects;   // OvDefProjectNode, load order
    OvNodeRefArray m_Instances;  // instances made by the workspace's own entries
};
