#pragma once
// OvAdventureGameInventory: what the adventure-game manager asks of the
// inventory manager (game/screens/), which is built above this folder: the
// active actor's wheel for the player control, the screen-load steps of the
// actor's update, the act-end reset and the inventories of a save. The
// inventory manager's class record keeps its singleton in
// g_pInventoryManagerSlot; OvGetAdventureGameInventory finds it there.
//
// Ownership: the slot holds no reference (the class record owns the singleton).
// Thread: main thread. Errors: none; without an inventory manager the callers
// answer "not shown" and do nothing.
#include <cstdint>

class OvAttribute;
class OvNodeBase;
class OvSgActorNode;

class OvAdventureGameInventory
{
public:
    virtual ~OvAdventureGameInventory() = default;
    // The active actor's wheel is shown.
    virtual bool IsInventoryShown() const = 0;
    virtual void SetActiveActor(bool bOpen, OvSgActorNode* pActor) = 0;
    virtual void SetOpen(bool bOpen, bool bInstant) = 0;
    virtual OvSgActorNode* GetActiveActor() const = 0;
    // The actor is going: its wheel closes at once and it is no longer active.
    virtual void ReleaseActor(OvSgActorNode* pActor) = 0;
    // Act end and the return to the front end: the wheel's package goes, the
    // wheel closes at once, the item table is read again, no actor is active.
    virtual void ResetInventory() = 0;
    // The actor's own wheel and its package.
    virtual bool IsScreenInitialised(OvSgActorNode* pActor) = 0;
    virtual bool IsScreenLoading(OvSgActorNode* pActor) = 0;
    virtual bool IsScreenLoaded(OvSgActorNode* pActor) = 0;
    virtual void StartScreen(OvSgActorNode* pActor) = 0;
    virtual void PollScreenLoad(OvSgActorNode* pActor) = 0;
    // The actor's items in a save group.
    virtual bool HasItems(OvSgActorNode* pActor) = 0;
    virtual void SaveItems(OvSgActorNode* pActor, OvAttribute* pGroup) = 0;
    virtual void LoadItems(OvSgActorNode* pActor, OvAttribute* pGroup) = 0;
};

// The inventory manager's class-record slot.
extern OvNodeBase* g_pInventoryManagerSlot;

// The inventory manager, or null while none exists.
OvAdventureGameInventory* OvGetAdventureGameInventory();
