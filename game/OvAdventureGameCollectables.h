#pragma once
// OvAdventureGameCollectables: what the adventure-game manager, its message
// channel, the actors, the overlay and the front end ask of the collectables
// manager (game/screens/), which is built above this folder: collecting a card,
// the card table a profile restores into and the progress report reads, the
// collections screen's state and its open and close requests, and the act-end
// reset. The manager's class record keeps its singleton in
// g_pCollectablesManagerSlot; OvGetAdventureGameCollectables finds it there.
//
// Ownership: the slot holds no reference (the class record owns the
// singleton). Thread: main thread. Errors: none; without a collectables
// manager the callers answer "closed" or "no cards" and do nothing.
#include <cstdint>
#include <string>
#include <vector>

class OvNodeBase;
class OvSgNode;

// Who opened the collections screen; it decides where its close returns to.
enum OvCollectionsSource : int32_t
{
    OV_COLLECTIONS_FROM_GAME = 0,
    OV_COLLECTIONS_FROM_PAUSE = 1,
    OV_COLLECTIONS_FROM_FRONT_END = 2,
};

class OvAdventureGameCollectables
{
public:
    virtual ~OvAdventureGameCollectables() = default;
    // Records the collectable item's card in the current profile, saves it and
    // shows the card.
    virtual void CollectItem(OvSgNode* pItem) = 0;
    // Reads the card file again; every card uncollected. True when it was read.
    virtual bool LoadCollectables() = 0;
    // The card with that identifier is collected (new unless viewed).
    virtual void MarkCollected(const char* pcIdentifier, bool bViewed) = 0;
    // The identifiers of the card file's records, in file order.
    virtual void ListCardNames(std::vector<std::string>& rOut) const = 0;
    // Whether the profile held collected cards before the last record.
    virtual void SetHadCollectedCards(uint32_t bHad) = 0;
    // The card identifier a collectable item node carries; "" for other nodes.
    virtual const char* GetItemName(const OvSgNode* pItem) const = 0;
    // The collections screen is up (open or opening or closing).
    virtual bool IsCollectionsShown() const = 0;
    virtual void OpenCollections(bool bOpen, int32_t iSource) = 0;
    // Act end: the screen closes at once and the table is read again.
    virtual void ResetCollectables() = 0;
};

// The collectables manager's class-record slot.
extern OvNodeBase* g_pCollectablesManagerSlot;

// The collectables manager, or null while none exists.
OvAdventureGameCollectables* OvGetAdventureGameCollectables();
