#pragma once
// OvInteractablesMessageHandler: the interactables' message channel, category
// "STRING" with the one message "INVALID" (code 0). Messages addressed to the
// category alone are ignored.
//
// Ownership: held by value in the interactables manager, which lists it among
// its channels. Thread: main thread. Errors: none.
#include "core/OvMessage.h"

class OvInteractablesMessageHandler : public OvMessageHandlerBase
{
public:
    explicit OvInteractablesMessageHandler(OvNodeBase* pOwner);
    void HandleMessage(OvMessage* pMessage) override {}
};
