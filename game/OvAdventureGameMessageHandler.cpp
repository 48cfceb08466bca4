/*
 * Turns a message into a call on the collectables manager: the constructor registers the names and
 * codes, and HandleMessage filters by code, steps from the sender to its parent and passes that
 * parent on.
 */
#include "game/OvAdventureGameMessageHandler.h"

#include "core/OvSgNode.h"
#include "game/OvAdventureGameCollectables.h"
#include "game/OvAdventureGameManager.h"

OvAdventureGameMessageHandler::OvAdventureGameMessageHandler(OvAdventureGameManager* pManager)
    : OvMessageHandlerBase(pManager), m_pManager(pManager)
{
    m_Name = "ADVENTURE_GAME";
    AddMessage("INVALID", OV_ADVENTURE_MSG_INVALID);
    AddMessage("ADD_COLLECTABLE", OV_ADVENTURE_MSG_ADD_COLLECTABLE);
}

void OvAdventureGameMessageHandler::HandleMessage(OvMessage* pMessage)
{
    if (!pMessage || !m_pManager || pMessage->GetId() != OV_ADVENTURE_MSG_ADD_COLLECTABLE)
        return;
    // A missing sender gives null here, and a sender without a parent ends in the same silent
    // return below.
    auto* pSender = dynamic_cast<OvSgNode*>(pMessage->m_pSender);
    OvSgNode* pItem = pSender ? pSender->GetParent() : nullptr;
    OvAdventureGameCollectables* pCollectables = OvGetAdventureGameCollectables();
    if (!pItem || !pCollectables)
        return;
    // The item stays alive for the call even when collecting it takes it out of the tree.
    pItem->AddRef();
    pCollectables->CollectItem(pItem);
    OvNodeBase::Release(pItem);
}
