#include "world/OvDefWorkspaceNode.h"

#include "core/OV_RTTI.h"
#include "core/OvDefNodeRecord.h"
#include "world/OvWorkspaceManager.h"

OV_RTTI OvDefWorkspaceNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefWorkspaceNode", &OvDefNode::s_Rtti, OvMakeClassId("OVWD"),
                                   0, OV_DEF_NODE_STORED_SIZE, &OvWorkspaceManager::s_pInstance,
                                   &OvNewObject<OvDefWorkspaceNode>, 1);

OvDefWorkspaceNode::~OvDefWorkspaceNode()
{
    m_Projects.Clear();
    m_Instances.Clear();
}

void OvDefWorkspaceNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) {}

void OvDefWorkspaceNode::DeleteRuntimeData()
{
    m_Projects.Clear();
    m_Instances.Clear();
    OvDefNode::DeleteRuntimeData();
}
