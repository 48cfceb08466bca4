/*
 * Keeps an actor's item slots and runs the wheel that shows them. Opening the wheel joins the
 * modal list, hides the HUD and plays the wheel in; Update then reads input, waits for the
 * transition to settle and only after that moves highlights, texts and loops. Choosing a held slot
 * sends the use message and starts an animated close, which UpdateTransition carries on over
 * several updates until ReleaseScreen gives the modal list and the HUD back. The slots work
 * without the screen, but their data is copied from the inventory manager's table, so items can be
 * added or loaded only once that table has been read.
 */
#include "game/screens/OvAdventureGame_Inventory.h"

#include <string>

#include "actor/OvSgActorNode.h"
#include "core/OvAttribute.h"
#include "core/OvStringIdHash.h"
#include "game/OvAdventureGameHud.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvInventoryItemName.h"
#include "game/OvSgInteractableNode.h"
#include "game/OvTypedAttributes.h"
#include "game/screens/OvAdventureGame_InventoryManager.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/SceneManager.h"

namespace
{
// The values index kElementNames, so both must keep the same order. The two slot groups are blocks
// of OV_INVENTORY_SLOTS: kSlot1 is 3, kItemSlot1 is 3 + 4 = 7, kItemName is 7 + 4 = 11 and
// kElementCount comes to 13. Adding a slot index to kSlot1 or kItemSlot1 gives that slot's
// element.
enum Element : int32_t
{
    kWheel = 0,
    kFader,
    kWheelAnims,
    kSlot1,
    kItemSlot1 = kSlot1 + OV_INVENTORY_SLOTS,
    kItemName = kItemSlot1 + OV_INVENTORY_SLOTS,
    kItemDesc,
    kElementCount
};
const char* const kElementNames[kElementCount] = {"INVENTORY", "FADER",      "WHEEL_ANIMS", "SLOT01",
                                                  "SLOT02",    "SLOT03",     "SLOT04",      "ITEM_SLOT01",
                                                  "ITEM_SLOT02", "ITEM_SLOT03", "ITEM_SLOT04", "ITEMNAME",
                                                  "ITEMDESC"};
// Indexed by m_iLayoutKind, as is kLayouts below, so the two arrays must list the kinds in the
// same order.
const char* const kScenes[2] = {"INVENTORY", "INVENTORY_KESRA"};
const char* const kLayouts[2] = {"/VelaTool/Inventory/Inventory", "/VelaTool/Inventory/Kesra"};

// Hashes the full element names of both scenes once at start-up, so that later calls only look up
// a number. For kind 1 and kWheelAnims the hashed name is "INVENTORY_KESRA\WHEEL_ANIMS".
struct ElementIds
{
    uint32_t m_auiIds[2][kElementCount];
    ElementIds()
    {
        for (int32_t iKind = 0; iKind < 2; ++iKind)
            for (int32_t i = 0; i < kElementCount; ++i)
                m_auiIds[iKind][i] = StringIdHash((std::string(kScenes[iKind]) + "\\" + kElementNames[i]).c_str());
    }
};
const ElementIds kIds;

const uint32_t kAnimInStart = StringIdHash("ANIMIN_START");
const uint32_t kAnimInEnd = StringIdHash("ANIMIN_END");
const uint32_t kLoopStart = StringIdHash("LOOP_START");
const uint32_t kLoopEnd = StringIdHash("LOOP_END");
const uint32_t kPressStart = StringIdHash("PRESS_START");
const uint32_t kPressEnd = StringIdHash("PRESS_END");
const uint32_t kOn = StringIdHash("ON");
const uint32_t kOff = StringIdHash("OFF");
const uint32_t kNoItemSelected = StringIdHash("NOITEMSELECTED");
const uint32_t kBlank = StringIdHash("NULL");
const uint32_t kNoItemTexture = StringIdHash("inv_item_none.tga");

// Slots 0 and 1 share one row, 2 and 3 the other, and even slots share a column. The index
// arithmetic in SelectWithPad depends on this two by two order.
constexpr float kSlotX[OV_INVENTORY_SLOTS] = {517.97f, 771.77f, 517.97f, 771.77f};
constexpr float kSlotY[OV_INVENTORY_SLOTS] = {241.98f, 241.98f, 461.93f, 461.93f};
constexpr float kPadRepeat = 0.5f;

SceneManager& Scenes()
{
    return SceneManager::Get();
}

void Play(uint32_t uiElement, uint32_t uiFrom, uint32_t uiTo, int32_t iEase = 0)
{
    Scenes().PlayObjectLabels(uiElement, uiFrom, uiTo, iEase, true);
}

// A null node, or one that is not an OvInventoryItemName, gives an empty string instead of null,
// so callers can compare the result without a check.
const char* ItemId(OvNodeBase* pItem)
{
    const auto* pNamed = dynamic_cast<const OvInventoryItemName*>(pItem);
    return pNamed ? pNamed->GetItemName().GetCString() : "";
}

// The screen is handed over as a bare pointer, so adding and removing must pass the same address.
// This class has two bases; a pointer to its second base could differ from the one SetOpen passes.
void SetModal(void* pScreen, bool bAdd)
{
    if (OvAdventureGameManager* pGame = OvAdventureGameManager::Get())
        pGame->SetModalScreen(pScreen, bAdd ? 1 : 0);
}

void ShowHud(const void* pScreen, bool bShow)
{
    if (OvAdventureGameHud* pHud = OvGetAdventureGameHud())
        pHud->ShowHud(pScreen, bShow);
}
}  // namespace

OvAdventureGame_Inventory::OvAdventureGame_Inventory(OvSgActorNode* pActor) : m_pActor(pActor)
{
}

OvAdventureGame_Inventory::~OvAdventureGame_Inventory()
{
    Shutdown();
    // Shutdown drops the use target only when it has a shown wheel to close, so the counted
    // reference is given up here in every case.
    SetUseTarget(nullptr);
    DestructBase();
}

uint32_t OvAdventureGame_Inventory::Element(int32_t iWhich) const
{
    return kIds.m_auiIds[m_iLayoutKind == 1 ? 1 : 0][iWhich];
}

// --- Screen ------------------------------------------------------------------------------------------

void OvAdventureGame_Inventory::EnsureInit()
{
    // The tag is copied again on every call, but the layout is picked only in Init: a tag that
    // changes later does not change the wheel until Init runs again.
    if (m_pActor)
        m_OwnerTag = m_pActor->GetTagOrDefault();
    if (!m_bInitialised)
        Init();
}

void OvAdventureGame_Inventory::Init()
{
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    // Leaves before m_bInitialised is set, so the next EnsureInit tries again once a game manager
    // with a running episode exists.
    if (!pGame || pGame->GetEpisode() < 1)
        return;
    // Set before the tag is tested. An actor with another tag therefore counts as initialised but
    // has an empty layout path, and HasLayout is what keeps its wheel from opening or loading.
    m_bInitialised = 1;
    m_bClosing = 0;
    m_fPadTimer = 0.0f;
    m_bKeepHidden = 1;
    if (m_OwnerTag == "rovan")
        m_iLayoutKind = 0;
    else if (m_OwnerTag == "kesra")
        m_iLayoutKind = 1;
    else
        return;
    m_sLayoutPath = std::string(pGame->GetEpisodeDataFolder(pGame->GetEpisode()).GetCString()) + kLayouts[m_iLayoutKind];
    m_uiSceneId = StringIdHash(kScenes[m_iLayoutKind]);
    m_iSelected = m_iHighlighted = OV_INVENTORY_NONE;
    SetUseTarget(nullptr);
    m_bLastChosenValid = 0;
    // One button per slot in slot order, so that a control's index is also its slot's index;
    // SelectWithPointer relies on that.
    AllocControls(OV_INVENTORY_SLOTS);
    for (int32_t i = 0; i < OV_INVENTORY_SLOTS; ++i)
    {
        UI_Button* pButton = UI_Button::ConstructUnbound();
        pButton->m_fPosX = kSlotX[i];
        pButton->m_fPosY = kSlotY[i];
        pButton->SetRectBound(OV_INVENTORY_SLOT_HALF_SIDE, OV_INVENTORY_SLOT_HALF_SIDE);
        m_ppControls[i] = pButton;
    }
}

void OvAdventureGame_Inventory::Shutdown()
{
    // Closed first: a shut screen could no longer give back the modal list
    // (the game clock) and the HUD.
    if (m_bSceneShown)
        SetOpen(false, true);
    // With the path empty HasLayout answers false, so the manager's Update does not start this
    // screen again before Init has set a new path. SetOpen needs the path too, hence the close
    // above it.
    m_sLayoutPath.clear();
    OvAdventureGame_VelaBase::Shutdown();
}

void OvAdventureGame_Inventory::SetTexts(uint32_t uiName, uint32_t uiDescription)
{
    Scenes().SetObjectTextId(Element(kItemName), uiName);
    Scenes().SetObjectTextId(Element(kItemDesc), uiDescription);
}

void OvAdventureGame_Inventory::SetNoItemTexts()
{
    // "No item selected" once, on the name's line: the same words again on the
    // description's line under it read as a doubled line. A package without a
    // blank string keeps both, rather than an item's description gone stale.
    Scenes().SetObjectTextId(Element(kItemName), kNoItemSelected);
    if (!Scenes().SetObjectTextId(Element(kItemDesc), kBlank))
        Scenes().SetObjectTextId(Element(kItemDesc), kNoItemSelected);
}

// Closing plays the same label range backwards, from ANIMIN_END to ANIMIN_START, on the wheel and
// the fader together.
void OvAdventureGame_Inventory::PlayWheel(bool bIn)
{
    const uint32_t uiFrom = bIn ? kAnimInStart : kAnimInEnd, uiTo = bIn ? kAnimInEnd : kAnimInStart;
    Play(Element(kWheel), uiFrom, uiTo);
    Play(Element(kFader), uiFrom, uiTo);
}

// The end of a close: hidden, input, modal list and HUD given back.
void OvAdventureGame_Inventory::ReleaseScreen()
{
    m_bKeepHidden = 1;
    HideScene();
    SetModal(this, false);
    ShowHud(this, true);
}

bool OvAdventureGame_Inventory::SetOpen(bool bOpen, bool bInstant)
{
    // The scene stays shown until a close has played out. During that time a request to open is
    // refused, while a second, instant close is still accepted and ends the animation early.
    if (bOpen == (m_bSceneShown != 0))
        return false;
    if (!HasLayout() || !Scenes().FindObject(Element(kWheel)))
        return false;
    // Holds back the highlight and text work in Update until UpdateTransition has seen the
    // animations finish.
    m_bTransitioning = 1;
    SetNoItemTexts();
    if (bOpen)
    {
        SetModal(this, true);
        ShowHud(this, false);
        BeginModalInput();
        m_bKeepHidden = 0;
        PlaySound(OV_INVENTORY_SOUND_OPEN, 0);
        // The flag stays set after an animated close. Left at 1 here, it would make
        // UpdateTransition play the wheel out again right after this opening.
        m_bClosing = 0;
        PlayWheel(true);
        // The pictures are chosen from the slots at opening and put in place before the scene is
        // shown; free slots get the empty picture.
        for (int32_t i = 0; i < OV_INVENTORY_SLOTS; ++i)
            Scenes().SetObjectTexture(Element(kItemSlot1 + i),
                                      m_aSlots[i].m_bHeld ? m_aSlots[i].ImageHash : kNoItemTexture);
        ShowScene();
        return true;
    }
    EndModalInput();
    // Worked out before the code below clears m_bItemChosen and m_iSelected. A chosen slot is left
    // alone because ChooseSlot has just started its press animation, which ON to OFF would
    // replace.
    const bool bUnhighlight = m_iSelected >= 0 && !m_bItemChosen && m_aSlots[m_iSelected].m_bHeld;
    if (bInstant)
    {
        ReleaseScreen();
        // Nothing is left to play out.
        m_bTransitioning = m_bCloseStarted = m_bItemChosen = 0;
    }
    else
    {
        PlaySound(OV_INVENTORY_SOUND_CLOSE, 0);
        // Only marks the close. The scene stays up and UpdateTransition does the rest, so an
        // animated close needs Update to keep being called.
        m_bClosing = 1;
    }
    if (bUnhighlight)
        Play(Element(kSlot1 + m_iSelected), kOn, kOff);
    m_iSelected = m_iHighlighted = OV_INVENTORY_NONE;
    SetUseTarget(nullptr);
    return true;
}

// An opening waits for the slots, the wheel and the fader, then settles. A close takes two stages:
// first the slots finish their press or unhighlight animation, then the wheel and fader play out,
// and only when those are done is the screen released.
bool OvAdventureGame_Inventory::UpdateTransition()
{
    if (!m_bTransitioning)
        return true;
    for (int32_t i = 0; i < OV_INVENTORY_SLOTS; ++i)
        if (!Scenes().IsObjectAnimationDone(Element(kSlot1 + i)))
            return false;
    if (m_bClosing && !m_bCloseStarted)
    {
        // Makes sure the wheel's way out starts once; the following updates only wait for it to
        // finish.
        m_bCloseStarted = 1;
        PlayWheel(false);
        return false;
    }
    if (Scenes().IsObjectAnimationDone(Element(kWheel)) && Scenes().IsObjectAnimationDone(Element(kFader)))
    {
        m_bTransitioning = 0;
        if (m_bClosing)
        {
            ReleaseScreen();
            EndModalInput();
            // Cleared only after the scene is hidden, because this flag is what stops HandleInput
            // from taking another choice during the close.
            m_bItemChosen = 0;
        }
        m_bCloseStarted = 0;
        return true;
    }
    // Input is read before this step in each update, so anything focused while the wheel is still
    // moving is dropped again and no highlight starts early.
    m_iSelected = m_iHighlighted = OV_INVENTORY_NONE;
    return false;
}

void OvAdventureGame_Inventory::Update()
{
    OvAdventureGame_VelaBase::Update();
    HandleInput();
    // UpdateTransition also answers true on the update that ends a close, so the shown flag is
    // tested as well before the wheel is touched.
    if (!UpdateTransition() || !m_bSceneShown || m_bTransitioning)
        return;
    // m_iSelected is what input picked, m_iHighlighted what the wheel shows. Moving from held slot
    // 0 to held slot 1 plays OFF to ON on slot 1 and ON to OFF on slot 0; free slots have no
    // highlight to play.
    if (m_iSelected != m_iHighlighted)
    {
        if (m_iSelected >= 0 && m_aSlots[m_iSelected].m_bHeld)
        {
            PlaySound(OV_INVENTORY_SOUND_CHOOSE, 1);
            Play(Element(kSlot1 + m_iSelected), kOff, kOn);
        }
        if (m_iHighlighted >= 0 && m_aSlots[m_iHighlighted].m_bHeld)
            Play(Element(kSlot1 + m_iHighlighted), kOn, kOff);
        m_iHighlighted = m_iSelected;
    }
    if (m_iHighlighted >= 0 && m_aSlots[m_iHighlighted].m_bHeld)
    {
        const uint32_t uiSlot = Element(kSlot1 + m_iHighlighted);
        // The loop starts only after the OFF to ON animation has ended, and is started again each
        // time it runs out.
        if (Scenes().IsObjectAnimationDone(uiSlot))
            Play(uiSlot, kLoopStart, kLoopEnd);
        SetTexts(m_aSlots[m_iHighlighted].TitleHash, m_aSlots[m_iHighlighted].DescriptionHash);
    }
    else
        SetNoItemTexts();
    if (Scenes().IsObjectAnimationDone(Element(kWheelAnims)))
        Play(Element(kWheelAnims), kLoopStart, kLoopEnd);
    if (m_fPadTimer > 0.0f)
        m_fPadTimer -= 1.0f;
}

void OvAdventureGame_Inventory::SelectWithPointer()
{
    m_iSelected = FindControlUnderPointer();
}

// The pad always has a slot to start from, so no selection becomes slot 0, even if that slot is
// free. Up and down change the index by 2, left and right by 1 within a row: from slot 3, left
// gives 2 and up gives 1, while right and down give no target.
void OvAdventureGame_Inventory::SelectWithPad()
{
    if (m_iSelected == OV_INVENTORY_NONE)
        m_iSelected = 0;
    if (m_fPadTimer > 0.0f)
        return;
    int32_t iTarget = OV_INVENTORY_NONE;
    if (IsPadUp())
        iTarget = m_iSelected >= 2 ? m_iSelected - 2 : OV_INVENTORY_NONE;
    else if (IsPadDown())
        iTarget = m_iSelected <= 1 ? m_iSelected + 2 : OV_INVENTORY_NONE;
    else if (IsPadLeft())
        iTarget = m_iSelected % 2 == 1 ? m_iSelected - 1 : OV_INVENTORY_NONE;
    else if (IsPadRight())
        iTarget = m_iSelected % 2 == 0 ? m_iSelected + 1 : OV_INVENTORY_NONE;
    // A move onto a free slot is refused. With three items held, right from slot 2 stays on slot
    // 2.
    if (iTarget != OV_INVENTORY_NONE && m_aSlots[iTarget].m_bHeld)
    {
        m_iSelected = iTarget;
        m_fPadTimer = kPadRepeat;
    }
}

void OvAdventureGame_Inventory::HandleInput()
{
    // A choice already made locks the input until the close has finished.
    if (!m_bSceneShown || m_bItemChosen)
        return;
    if (g_bPointerMode)
        SelectWithPointer();
    else
        SelectWithPad();
    if (m_iSelected != OV_INVENTORY_NONE && IsAcceptPressed(false))
        ChooseSlot(m_iSelected);
}

void OvAdventureGame_Inventory::ChooseSlot(int32_t iIndex)
{
    if (iIndex < 0 || iIndex >= OV_INVENTORY_SLOTS || !m_aSlots[iIndex].m_bHeld || m_bItemChosen)
        return;
    // Set before the close below, since SetOpen reads it to spare the press animation. The chosen
    // item is kept as a copy and so outlasts changes to the slots.
    m_bItemChosen = m_bLastChosenValid = 1;
    m_LastChosen = m_aSlots[iIndex];
    PlaySound(OV_INVENTORY_SOUND_CHOOSE, 1);
    Play(Element(kSlot1 + iIndex), kPressStart, kPressEnd, 1);
    // The message goes out before SetOpen, which releases the use target. A target that is null or
    // not interactable gets no message, but the wheel closes all the same.
    if (auto* pInteractable = dynamic_cast<OvSgInteractableNode*>(m_pUseTarget))
        pInteractable->SendUseMessage();
    OvAdventureGame_InventoryManager* pManager = OvAdventureGame_InventoryManager::Get();
    OvAdventureGame_Inventory* pActive = pManager ? pManager->GetActiveInventory() : nullptr;
    (pActive ? pActive : this)->SetOpen(false, false);
}

// The new target is counted before the old one is released, and the member already holds the new
// one by then, so whatever the release sets off never finds the old pointer here.
void OvAdventureGame_Inventory::SetUseTarget(OvNodeBase* pTarget)
{
    if (pTarget == m_pUseTarget)
        return;
    if (pTarget)
        pTarget->AddRef();
    OvNodeBase* pOld = m_pUseTarget;
    m_pUseTarget = pTarget;
    OvNodeBase::Release(pOld);
}

// --- Items ------------------------------------------------------------------------------------------------

void OvAdventureGame_Inventory::ForgetSelection()
{
    SetOpen(false, false);
    m_iSelected = m_iHighlighted = OV_INVENTORY_NONE;
    SetUseTarget(nullptr);
    m_bLastChosenValid = 0;
    m_LastChosen = OvInventoryItemData();
}

void OvAdventureGame_Inventory::EmptySlots()
{
    for (OvInventoryItemData& rSlot : m_aSlots)
        rSlot = OvInventoryItemData();
}

void OvAdventureGame_Inventory::Clear()
{
    ForgetSelection();
    EmptySlots();
}

// Fails when all slots are held or the id is not in the manager's table. The same id may be added
// twice and then takes two slots.
bool OvAdventureGame_Inventory::AddItemByName(const char* pcId)
{
    int32_t iFree = OV_INVENTORY_NONE;
    // Counting down leaves the lowest free slot in iFree: with slots 0 and 1 held it becomes 3,
    // then 2, and stays 2.
    for (int32_t i = OV_INVENTORY_SLOTS - 1; i >= 0; --i)
        if (!m_aSlots[i].m_bHeld)
            iFree = i;
    if (iFree == OV_INVENTORY_NONE)
        return false;
    OvAdventureGame_InventoryManager* pManager = OvAdventureGame_InventoryManager::Get();
    const OvInventoryItemData* pRow = pManager ? pManager->FindItem(pcId) : nullptr;
    if (!pRow)
        return false;
    m_aSlots[iFree] = *pRow;
    // Table rows carry 0 here, so the copy must be marked as held afterwards.
    m_aSlots[iFree].m_bHeld = 1;
    return true;
}

int OvAdventureGame_Inventory::AddItem(OvNodeBase* pItem)
{
    return AddItemByName(ItemId(pItem)) ? 1 : 0;
}

bool OvAdventureGame_Inventory::RemoveItem(OvNodeBase* pItem)
{
    const char* pcId = ItemId(pItem);
    // Frees only the first slot with this id; a second copy of the item stays.
    for (OvInventoryItemData& rSlot : m_aSlots)
        if (rSlot.m_bHeld && rSlot.ID.IsEqualCString(pcId))
        {
            rSlot.m_bHeld = 0;
            break;
        }
    // Closes the gap so that held items fill the slots from 0 again. With A, B, C held and A
    // removed, B moves to slot 0 and C to slot 1 in one pass; the second pass moves nothing and
    // ends the loop.
    for (bool bMoved = true; bMoved;)
    {
        bMoved = false;
        for (int32_t i = 1; i < OV_INVENTORY_SLOTS; ++i)
            if (m_aSlots[i].m_bHeld && !m_aSlots[i - 1].m_bHeld)
            {
                m_aSlots[i - 1] = m_aSlots[i];
                m_aSlots[i].m_bHeld = 0;
                bMoved = true;
            }
    }
    // Scripts have always been told false here.
    return false;
}

bool OvAdventureGame_Inventory::HasItem(OvNodeBase* pItem)
{
    const char* pcId = ItemId(pItem);
    for (const OvInventoryItemData& rSlot : m_aSlots)
        if (rSlot.m_bHeld && rSlot.ID.IsEqualCString(pcId))
            return true;
    return false;
}

// Tests the copy made by ChooseSlot, so the answer stays true after the item has been removed from
// its slot, until the selection is forgotten or Init runs.
bool OvAdventureGame_Inventory::IsItemSelected(OvNodeBase* pItem)
{
    return m_bLastChosenValid && m_LastChosen.ID.IsEqualCString(ItemId(pItem));
}

bool OvAdventureGame_Inventory::IsEmpty() const
{
    for (const OvInventoryItemData& rSlot : m_aSlots)
        if (rSlot.m_bHeld)
            return false;
    return true;
}

// Only the id is written. Titles, description and picture are looked up again in the item table
// when LoadItems adds the item by that id.
void OvAdventureGame_Inventory::SaveItems(OvAttribute* pGroup) const
{
    if (!pGroup)
        return;
    for (const OvInventoryItemData& rSlot : m_aSlots)
        if (rSlot.m_bHeld)
        {
            OvAttribute* pItem = pGroup->AddAttribute("InventoryItem", MakeAttributeType(ATTR_TYPE_NONE), nullptr, -1);
            pItem->m_pValue = nullptr;
            pItem->m_iOffset = -1;
            ::WriteAttributes(pItem, {{"ItemTxt", "OvS", const_cast<OvString*>(&rSlot.ID)}});
        }
}

void OvAdventureGame_Inventory::LoadItems(OvAttribute* pGroup)
{
    // Five children are the actor's name and four items. A group outside this range is refused
    // before Clear, so the current items survive it.
    if (!pGroup || pGroup->GetChildCount() < 1 || pGroup->GetChildCount() > 5)
        return;
    Clear();
    // Starts at 1 to pass over the name. A group with three children thus gives at most two items.
    for (int32_t i = 1; i < pGroup->GetChildCount(); ++i)
    {
        OvAttribute* pItem = pGroup->GetChild(i);
        if (!pItem->IsNamed("InventoryItem"))
            continue;
        OvString id;
        // An item without a readable id ends the loading and keeps those added so far, whereas an
        // id missing from the table is just passed over.
        if (!::ReadAttributes(pItem, {{"ItemTxt", "OvS", &id}}))
            break;
        AddItemByName(id.GetCString());
    }
}
