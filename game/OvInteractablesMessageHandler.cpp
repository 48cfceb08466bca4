/*
 * Names the channel and registers its single message under code 0.
 */
#include "game/OvInteractablesMessageHandler.h"

OvInteractablesMessageHandler::OvInteractablesMessageHandler(OvNodeBase* pOwner) : OvMessageHandlerBase(pOwner)
{
    m_Name = "STRING";
    AddMessage("INVALID", 0);
}
