#pragma once
// The two in-game screen objects every actor owns: its four-slot inventory
// screen and its own objective list. Their classes live with the in-game
// screens in game/, above this folder, so the actor holds them through these
// interfaces and gets them from the factory game/ installs. An actor made while
// no factory is installed (the class prototype, tests, tools) has neither, and
// every inventory request then answers "not there".
//
// Ownership: the actor owns both objects from its construction to its
// destructor (the objectives go before the inventory). The factory is the
// installer's; it must stay installed while actors are made. Thread: main
// thread. Errors: none; a factory may answer null.
#include <memory>

class OvAttribute;
class OvNodeBase;
class OvSgActorNode;

class OvActorInventory
{
public:
    virtual ~OvActorInventory() = default;
    // Initialises the screen the first time; later calls do nothing.
    virtual void EnsureInit() = 0;
    // Closes the screen at once and empties its selection and its four slots.
    virtual void Clear() = 0;
    // Non-zero when a slot took the item.
    virtual int AddItem(OvNodeBase* pItem) = 0;
    // Empties the first slot holding the item and closes the gap; the answer is
    // false in every case (what scripts have always been told).
    virtual bool RemoveItem(OvNodeBase* pItem) = 0;
    // A slot holds the item.
    virtual bool HasItem(OvNodeBase* pItem) = 0;
    // The item is the selected one.
    virtual bool IsItemSelected(OvNodeBase* pItem) = 0;
    // The object the player focused on when asking for the screen (null: none);
    // a chosen item is used on it.
    virtual void SetUseTarget(OvNodeBase* pTarget) {}
};

// Made empty (grow step 1); its destructor destroys the objectives. Saved and
// restored in a save group as "Objective" groups.
class OvActorObjectiveList
{
public:
    virtual ~OvActorObjectiveList() = default;
    // Destroys the objectives and frees the storage.
    virtual void Clear() = 0;
    virtual bool IsEmpty() const = 0;
    virtual void Save(OvAttribute* pGroup) const = 0;
    virtual void Load(OvAttribute* pGroup) = 0;
};

class OvActorScreenFactory
{
public:
    virtual ~OvActorScreenFactory() = default;
    virtual std::unique_ptr<OvActorInventory> CreateInventory(OvSgActorNode* pActor) = 0;
    virtual std::unique_ptr<OvActorObjectiveList> CreateObjectiveList(OvSgActorNode* pActor) = 0;
};

// Installs the factory (nullptr uninstalls); returns the one installed before.
OvActorScreenFactory* OvSetActorScreenFactory(OvActorScreenFactory* pFactory);
OvActorScreenFactory* OvGetActorScreenFactory();
