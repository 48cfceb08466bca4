/*
 * Registers the save marker's definition and instance classes with the run-time type system and
 * creates instances from the definition. An instance carries a single flag word, which its
 * attributes expose for editing.
 */
#include "game/OvSgSaveNode.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"

#include "platform/OvPlayerInputOptions.h"

OV_RTTI OvDefSaveNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefSaveNode", &OvDefNode::s_Rtti, OvMakeClassId("OSVD"), 0,
                              sizeof(OvDefSaveNode), &g_pAdventureGameManagerSlot, &OvNewObject<OvDefSaveNode>);
OV_RTTI OvSgSaveNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgSaveNode", &OvSgNode::s_Rtti, OvMakeClassId("OSVS"), 0,
                             sizeof(OvSgSaveNode), &g_pAdventureGameManagerSlot, &OvNewObject<OvSgSaveNode>);

namespace
{
const char g_acIcon[] = "Icons/Halcyx.bmp";
}

void OvDefSaveNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The icon belongs to the class record, not to one node, so repeated calls just store the same
    // pointer again.
    s_Rtti.m_pcIcon = g_acIcon;
    s_Rtti.m_pcIcon2 = g_acIcon;
}

OvSgNode* OvDefSaveNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pInstance = new OvSgSaveNode;
    // Counted before Instantiate runs; the node is returned with this reference still held.
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    return pInstance;
}

void OvSgSaveNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = g_acIcon;
    s_Rtti.m_pcIcon2 = g_acIcon;
    // All three attributes edit one word: setting both "Children" and "Siblings" makes "Flags"
    // read 3.
    pRoot->AddAttribute("Flags", MakeAttributeType(0x00020005u, 0, 0x7FFFFFFFu), &m_uiSaveFlags);
    pRoot->AddAttribute("Children", MakeAttributeType(ATTR_KIND_FLAG_BIT), &m_uiSaveFlags, 1, 0);
    pRoot->AddAttribute("Siblings", MakeAttributeType(ATTR_KIND_FLAG_BIT), &m_uiSaveFlags, 1, 1);
}
