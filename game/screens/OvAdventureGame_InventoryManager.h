#pragma once
// OvAdventureGame_InventoryManager ('OINM'): the manager singleton above the
// actors' inventories. It holds the current act's item table (read from the
// act's ".ECO" file after every act load and manager reset), knows the active
// actor (the one whose wheel may be up), opens and closes that wheel unless
// something else owns the screen, and steps it every frame. It also makes each
// actor's inventory (the actors' screen factory) while it exists.
//
// Ownership: the class record owns the singleton (g_pInventoryManagerSlot).
// The active actor is held by a counted reference. Thread: main thread.
// Errors: a missing or wrong item file leaves the table empty (a file that
// does not parse is reported once by the XML reader); refused open requests
// are dropped silently.
//
// Scripts hear of the wheel through its actor: each time the wheel opens, every
// script node below the actor that defines kInventoryOpenedFunction runs it (at
// once, although the open wheel holds the game clock), so a level can tie an
// objective or a hint to the player's first look at the wheel.
#include <cstdint>
#include <memory>
#include <vector>

#include "actor/OvActorScreens.h"
#include "core/OvManagerBase.h"
#include "game/OvAdventureGameInventory.h"
#include "game/screens/OvAdventureGame_Inventory.h"
#include "runtime/OvGameNeighbours.h"

// The function the wheel's opening calls on its actor's scripts.
inline constexpr const char* kInventoryOpenedFunction = "InventoryOpened";

class OvAdventureGame_InventoryManager : public OvManagerBase,
                                         public OvItemTableInterface,
                                         public OvAdventureGameInventory,
                                         public OvActorScreenFactory
{
    OV_DECLARE_NODE_CLASS(OvAdventureGame_InventoryManager)

public:
    // The singleton, or null.
    static OvAdventureGame_InventoryManager* Get();

    // Installs itself as the actors' screen factory.
    OvAdventureGame_InventoryManager();
    ~OvAdventureGame_InventoryManager() override;

    // Icon, group and the four editor attributes.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Sets ActiveDebugRender; 1.
    int CreateRuntimeData() override;
    void DeleteRuntimeData() override {}
    // Closes the wheel at once, reads the item table again, no active actor. 1.
    int Reset(OvMessage* pMessage) override;
    void DebugRender() override {}
    // Loads and steps the active wheel; closes it at once when it may not be up.
    void Update() override;
    // Joins the application's update list. 1.
    int Open() override;
    void Close() override {}

    OvAdventureGame_Inventory* GetActiveInventory() const;
    void ReleaseActiveInventory();
    // Something else owns the screen: hidden UI, a pop-up or fact, death, act end.
    bool IsScreenBusy() const;
    // The first row with that ID, or null.
    const OvInventoryItemData* FindItem(const char* pcId) const;
    // True when the act's item file was read.
    bool ReadItemTable();
    const std::vector<OvInventoryItemData>& GetItemTable() const { return m_Items; }

    // --- OvItemTableInterface ---------------------------------------------------------
    void LoadItemTable() override { ReadItemTable(); }

    // --- OvAdventureGameInventory -----------------------------------------------------------
    bool IsInventoryShown() const override;
    void SetActiveActor(bool bOpen, OvSgActorNode* pActor) override;
    void SetOpen(bool bOpen, bool bInstant) override;
    OvSgActorNode* GetActiveActor() const override { return m_pActiveActor; }
    void ReleaseActor(OvSgActorNode* pActor) override;
    void ResetInventory() override;
    bool IsScreenInitialised(OvSgActorNode* pActor) override;
    bool IsScreenLoading(OvSgActorNode* pActor) override;
    bool IsScreenLoaded(OvSgActorNode* pActor) override;
    void StartScreen(OvSgActorNode* pActor) override;
    void PollScreenLoad(OvSgActorNode* pActor) override;
    bool HasItems(OvSgActorNode* pActor) override;
    void SaveItems(OvSgActorNode* pActor, OvAttribute* pGroup) override;
    void LoadItems(OvSgActorNode* pActor, OvAttribute* pGroup) override;

    // --- OvActorScreenFactory -----------------------------------------------------------------
    std::unique_ptr<OvActorInventory> CreateInventory(OvSgActorNode* pActor) override;
    // An empty ObjectiveList.
    std::unique_ptr<OvActorObjectiveList> CreateObjectiveList(OvSgActorNode* pActor) override;

    // The actor's inventory, or null.
    static OvAdventureGame_Inventory* InventoryOf(OvSgActorNode* pActor);

    uint32_t ForceInventryOn = 0;
    float m_fCurrRadius_L0 = 240.0f;
    float m_fItemOutterRadius_L0 = 50.0f;
    float m_fItemInnerRadius_L0 = 40.0f;

private:
    void SetActive(OvSgActorNode* pActor);
    // Opens or closes the active wheel; an opening is told to the actor's scripts.
    void SetActiveOpen(bool bOpen, bool bInstant);

    OvSgActorNode* m_pActiveActor = nullptr;   // counted
    std::vector<OvInventoryItemData> m_Items;
    OvActorScreenFactory* m_pFactoryBefore = nullptr;
    bool m_bJoinedUpdateList = false;
};
