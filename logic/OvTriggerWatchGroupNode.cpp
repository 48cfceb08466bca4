/*
 * Registers two marker node classes with the run-time type system and lets the definition create
 * instances of the scene-side class. Neither class does any per-frame work here: a node's type and
 * its place in the tree are all it contributes.
 */
#include "logic/OvTriggerWatchGroupNode.h"

#include "core/OV_RTTI.h"
#include "logic/OvTriggerVolumeManager.h"

// The manager's instance is passed by address, so it need not exist yet when these static records
// are built.
OV_RTTI OvDefTriggerWatchGroupNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTriggerWatchGroupNode", &OvDefNode::s_Rtti,
                                           OvMakeClassId("OTGD"), 0, 208, &OvTriggerVolumeManager::s_pInstance,
                                           &OvNewObject<OvDefTriggerWatchGroupNode>);
OV_RTTI OvSgTriggerWatchGroupNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTriggerWatchGroupNode", &OvSgNode::s_Rtti,
                                          OvMakeClassId("OTGS"), 0, 240, &OvTriggerVolumeManager::s_pInstance,
                                          &OvNewObject<OvSgTriggerWatchGroupNode>);

void OvDefTriggerWatchGroupNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvTriggerNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvTriggerNode.bmp";
}

OvSgNode* OvDefTriggerWatchGroupNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                     int bWithChildren)
{
    OvSgTriggerWatchGroupNode* pInstance = new OvSgTriggerWatchGroupNode;
    // This reference is the one handed to the caller; taking it first keeps the count above zero
    // while Instantiate links the node.
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    return pInstance;
}

void OvSgTriggerWatchGroupNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvTriggerNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvTriggerNode.bmp";
}
