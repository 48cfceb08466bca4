/*
 * Registers the placed card's class under the adventure-game manager's slot and publishes its
 * identifier as an attribute bound to the Name member.
 */
#include "game/screens/OvSgCollectableItemNode.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "platform/OvPlayerInputOptions.h"

OV_RTTI OvSgCollectableItemNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgCollectableItemNode", &OvSgNode::s_Rtti,
                                        OvMakeClassId("OCIS"), 0, sizeof(OvSgCollectableItemNode),
                                        &g_pAdventureGameManagerSlot, &OvNewObject<OvSgCollectableItemNode>);

void OvSgCollectableItemNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_COLLECTABLE_ITEM_ICON;
    s_Rtti.m_pcIcon2 = OV_COLLECTABLE_ITEM_ICON;
    // The icons above belong to the class record and need no root, so a null pRoot skips only the
    // attribute.
    if (pRoot)
        pRoot->AddAttribute("Name", MakeAttributeType(ATTR_TYPE_STRING), &Name, 1);
}
