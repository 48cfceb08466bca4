#pragma once
// OvAdventureGameMessageHandler: the "ADVENTURE_GAME" message channel, embedded
// in the adventure-game manager and listed among its channels. Its one message,
// "ADD_COLLECTABLE" (code 1), collects the collectable item that is the
// sender's parent: a timeline or interactable names the item by sending from
// one of its child nodes.
//
// Ownership: the adventure-game manager embeds it and lists it among its
// channels; the work is the collectables manager's, which collects the item
// (nothing happens without one). Thread: main thread.
// Errors: other codes and senders that are not scene-graph nodes are ignored
// without a report.
#include <cstdint>

#include "core/OvMessage.h"

class OvAdventureGameManager;

inline constexpr uint32_t OV_ADVENTURE_MSG_INVALID = 0;
inline constexpr uint32_t OV_ADVENTURE_MSG_ADD_COLLECTABLE = 1;

class OvAdventureGameMessageHandler : public OvMessageHandlerBase
{
public:
    // Named "ADVENTURE_GAME" with "INVALID" 0 and "ADD_COLLECTABLE" 1.
    explicit OvAdventureGameMessageHandler(OvAdventureGameManager* pManager);
    void HandleMessage(OvMessage* pMessage) override;

private:
    OvAdventureGameManager* m_pManager;
};
