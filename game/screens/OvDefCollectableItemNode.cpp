/*
 * Registers the card definition class under the adventure-game manager's slot and creates its
 * instances by class name. CreateInstance hands this definition and the instance's class record to
 * the shared factory helper, which makes the node and attaches it.
 */
#include "game/screens/OvDefCollectableItemNode.h"

#include "core/OV_RTTI.h"
#include "core/OvSgNode.h"
#include "game/screens/OvFactoryInstance.h"
#include "game/screens/OvSgCollectableItemNode.h"
#include "platform/OvPlayerInputOptions.h"

OV_RTTI OvDefCollectableItemNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefCollectableItemNode", &OvDefNode::s_Rtti,
                                         OvMakeClassId("OCID"), 0, sizeof(OvDefCollectableItemNode),
                                         &g_pAdventureGameManagerSlot, &OvNewObject<OvDefCollectableItemNode>);

void OvDefCollectableItemNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The icon fields sit in the static class record, so setting them serves the whole class; both
    // parameters are left unread.
    s_Rtti.m_pcIcon = OV_COLLECTABLE_ITEM_ICON;
    s_Rtti.m_pcIcon2 = OV_COLLECTABLE_ITEM_ICON;
}

OvSgNode* OvDefCollectableItemNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                   int bWithChildren)
{
    return OvInstantiateFromFactory(*this, OvSgCollectableItemNode::s_Rtti, uiId, pcName, pParent, bWithChildren);
}
