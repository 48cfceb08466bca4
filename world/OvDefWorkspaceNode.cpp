/*
 * Gives the workspace definition its class record, tied to the workspace manager's instance slot,
 * and lets go of the node's two reference lists when its run-time data is deleted or the node is
 * destroyed.
 */
#include "world/OvDefWorkspaceNode.h"

#include "core/OV_RTTI.h"
#include "core/OvDefNodeRecord.h"
#include "core/OvMenu.h"
#include "world/OvWorkspaceManager.h"

OV_RTTI OvDefWorkspaceNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefWorkspaceNode", &OvDefNode::s_Rtti, OvMakeClassId("OVWD"),
                                   0, OV_DEF_NODE_STORED_SIZE, &OvWorkspaceManager::s_pInstance,
                                   &OvNewObject<OvDefWorkspaceNode>, 1);

OvDefWorkspaceNode::~OvDefWorkspaceNode()
{
    m_Projects.Clear();
    m_Instances.Clear();
}

void OvDefWorkspaceNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_iClassFlagA = 0;
    s_Rtti.m_iClassFlagB = 1;
    s_Rtti.m_iClassFlagD = 1;
    // Choosing the entry makes a project definition ('OVPD') in the workspace.
    if (pMenu)
        AddMenuEntry(pMenu->GetRoot(), "Add Project to Workspace...", 1, 1, 1, OvMakeClassId("OVPD"), 0);
}

void OvDefWorkspaceNode::DeleteRuntimeData()
{
    // Clear leaves a list empty, so a destructor that runs after this call finds nothing left to
    // release a second time.
    m_Projects.Clear();
    m_Instances.Clear();
    OvDefNode::DeleteRuntimeData();
}
