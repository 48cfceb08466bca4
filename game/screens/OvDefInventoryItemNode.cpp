/*
 * Registers the carryable item definition class under the adventure-game manager's slot and
 * creates its instances by class name. CreateInstance passes this definition and the instance's
 * class record to the shared factory helper, which makes and attaches the node.
 */
#include "game/screens/OvDefInventoryItemNode.h"

#include "core/OV_RTTI.h"
#include "core/OvSgNode.h"
#include "game/screens/OvFactoryInstance.h"
#include "game/screens/OvSgInventoryItemNode.h"
#include "platform/OvPlayerInputOptions.h"

OV_RTTI OvDefInventoryItemNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefInventoryItemNode", &OvDefNode::s_Rtti,
                                       OvMakeClassId("OIID"), 0, sizeof(OvDefInventoryItemNode),
                                       &g_pAdventureGameManagerSlot, &OvNewObject<OvDefInventoryItemNode>);

namespace
{
const char g_acIcon[] = "Icons/OvInventoryItem.bmp";
}  // namespace

void OvDefInventoryItemNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The class record keeps bare pointers; the icon array is static, so they hold for the whole
    // run of the program.
    s_Rtti.m_pcIcon = g_acIcon;
    s_Rtti.m_pcIcon2 = g_acIcon;
}

OvSgNode* OvDefInventoryItemNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                 int bWithChildren)
{
    return OvInstantiateFromFactory(*this, OvSgInventoryItemNode::s_Rtti, uiId, pcName, pParent, bWithChildren);
}
