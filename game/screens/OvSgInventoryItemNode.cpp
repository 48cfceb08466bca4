/*
 * Registers the placed item's class under the adventure-game manager's slot and publishes its ID
 * as an attribute bound to the Name member.
 */
#include "game/screens/OvSgInventoryItemNode.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "platform/OvPlayerInputOptions.h"

OV_RTTI OvSgInventoryItemNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgInventoryItemNode", &OvSgNode::s_Rtti,
                                      OvMakeClassId("OIIS"), 0, sizeof(OvSgInventoryItemNode),
                                      &g_pAdventureGameManagerSlot, &OvNewObject<OvSgInventoryItemNode>);

void OvSgInventoryItemNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvInventoryItem.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvInventoryItem.bmp";
    // The icons above belong to the class record and need no root, so a null pRoot skips only the
    // attribute.
    if (pRoot)
        pRoot->AddAttribute("Name", MakeAttributeType(ATTR_TYPE_STRING), &Name, 1);
}
