#pragma once
// OvAdventureGame_Inventory: one actor's four item slots and the item wheel
// that shows them. Held items always fill slots 0..n-1. Only the actors tagged
// "rovan" (the player's layout "/VelaTool/Inventory/Inventory", scene
// "INVENTORY") and "kesra" (".../Kesra", scene "INVENTORY_KESRA") get a wheel;
// any other inventory keeps its items but never opens. The wheel picks a slot
// with the pointer or the pad; choosing one sends the use target's "Use"
// message and closes the wheel, and the chosen item stays "in use" until the
// slots are emptied.
//
// Ownership: the actor owns it (made by the inventory manager's factory). The
// owner tag is a copy; the use target is held by a counted reference. Thread:
// main thread. Errors: refused requests answer false and change nothing.
#include <cstdint>
#include <string>

#include "actor/OvActorScreens.h"
#include "core/OvString.h"
#include "game/hud/OvStringGenerator.h"
#include "ui/OvAdventureGame_VelaBase.h"

class OvAttribute;
class OvAdventureGame_InventoryManager;

inline constexpr int32_t OV_INVENTORY_SLOTS = 4;
inline constexpr int32_t OV_INVENTORY_NONE = -1;
inline constexpr float OV_INVENTORY_SLOT_HALF_SIDE = 67.0f;   // layout units: the square slot's half side
inline constexpr int32_t OV_INVENTORY_SOUND_CLOSE = 12;
inline constexpr int32_t OV_INVENTORY_SOUND_OPEN = 14;
inline constexpr int32_t OV_INVENTORY_SOUND_CHOOSE = 15;

// One item: a row of the act's item table or a slot of an inventory.
struct OvInventoryItemData
{
    uint32_t TitleHash = 0;
    uint32_t DescriptionHash = 0;
    uint32_t ImageHash = 0;
    OvString ID;          // compared exactly
    int32_t m_bHeld = 0;  // 0 in every table row
};

class OvAdventureGame_Inventory : public OvAdventureGame_VelaBase, public OvActorInventory
{
public:
    explicit OvAdventureGame_Inventory(OvSgActorNode* pActor = nullptr);
    ~OvAdventureGame_Inventory() override;

    // --- Screen -------------------------------------------------------------------------
    // Base update, input, then the highlight, texts and loops once settled.
    void Update() override;
    // From episode 1 on: the layout of the owner tag, the four slot buttons.
    void Init() override;
    // Closes a shown wheel at once, forgets the layout path and unloads; the
    // items stay.
    void Shutdown() override;
    virtual void HandleInput();
    // False when already in that state or without a loaded layout.
    bool SetOpen(bool bOpen, bool bInstant);
    // Whether the screen is settled (no transition left).
    bool UpdateTransition();
    void ChooseSlot(int32_t iIndex);
    bool IsShown() const { return m_bSceneShown != 0 || m_bTransitioning != 0; }
    bool HasLayout() const { return !m_sLayoutPath.empty(); }

    // --- Items ----------------------------------------------------------------------------
    bool AddItemByName(const char* pcId);
    bool IsEmpty() const;
    // One "InventoryItem" group with "ItemTxt" per held slot.
    void SaveItems(OvAttribute* pGroup) const;
    // The "Inventory" group of a save ("ActorName" first); 1 to 5 children.
    void LoadItems(OvAttribute* pGroup);
    void SetOwnerTag(const char* pcTag) { m_OwnerTag = pcTag ? pcTag : ""; }

    // --- OvActorInventory ---------------------------------------------------------------
    // Takes the owner's tag ("NoTag" when it has none), then Init once.
    void EnsureInit() override;
    void Clear() override;
    int AddItem(OvNodeBase* pItem) override;
    bool RemoveItem(OvNodeBase* pItem) override;
    bool HasItem(OvNodeBase* pItem) override;
    bool IsItemSelected(OvNodeBase* pItem) override;
    void SetUseTarget(OvNodeBase* pTarget) override;
    OvNodeBase* GetUseTarget() const { return m_pUseTarget; }

    std::string m_OwnerTag;
    int32_t m_iLayoutKind = 0;          // 0 "rovan", 1 "kesra"
    float m_fPadTimer = 0.0f;           // pad moves wait while above 0
    int32_t m_iSelected = OV_INVENTORY_NONE;
    int32_t m_iHighlighted = OV_INVENTORY_NONE;
    OvInventoryItemData m_aSlots[OV_INVENTORY_SLOTS];
    int32_t m_bTransitioning = 0;
    int32_t m_bClosing = 0;
    int32_t m_bCloseStarted = 0;
    int32_t m_bItemChosen = 0;
    int32_t m_bLastChosenValid = 0;
    OvInventoryItemData m_LastChosen;
    OvStringGenerator m_aGenerators[2];   // never attached: the texts come from the package

private:
    void ForgetSelection();
    void EmptySlots();
    void SetTexts(uint32_t uiName, uint32_t uiDescription);
    // The name's line says no item is selected; the description's is blank.
    void SetNoItemTexts();
    uint32_t Element(int32_t iWhich) const;
    void SelectWithPointer();
    void SelectWithPad();
    void PlayWheel(bool bIn);
    void ReleaseScreen();

    OvSgActorNode* m_pActor = nullptr;    // the owner, which outlives it
    OvNodeBase* m_pUseTarget = nullptr;   // counted
};
