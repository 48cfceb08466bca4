/*
 * Decides which actor's inventory may be on screen and holds the item table of the current act.
 * The active actor is kept by a counted reference, and opening, closing and updating all reach the
 * wheel through it, so a wheel has to be closed before its actor is let go. As the actors' screen
 * factory it also creates their inventories and objective lists and answers questions about any
 * actor's screen. Reset reads the item table anew, and inventories copy rows from it when items
 * are added.
 */
#include "game/screens/OvAdventureGame_InventoryManager.h"

#include <string>

#include "actor/OvActorIds.h"
#include "actor/OvSgActorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "game/OvAdventureGameManager.h"
#include "game/hud/OvAdventureGame_OverlayManager.h"
#include "game/screens/OvCollectablesFile.h"
#include "game/screens/OvObjectives.h"
#include "script/OvSgLuaScriptNode.h"

// The slot registered here is the one Get reads, and the last argument is the function that
// creates the manager.
OV_RTTI OvAdventureGame_InventoryManager::s_Rtti(OV_CLASS_KIND_MANAGER, OV_INVENTORY_MANAGER_NAME,
                                                 &OvManagerBase::s_Rtti, OvMakeClassId("OINM"), 0,
                                                 sizeof(OvAdventureGame_InventoryManager), &g_pInventoryManagerSlot,
                                                 &OvNewObject<OvAdventureGame_InventoryManager>);

// Null when the slot is empty or holds an object of another class, so callers test the result.
OvAdventureGame_InventoryManager* OvAdventureGame_InventoryManager::Get()
{
    return dynamic_cast<OvAdventureGame_InventoryManager*>(g_pInventoryManagerSlot);
}

OvAdventureGame_InventoryManager::OvAdventureGame_InventoryManager()
{
    m_iPriority = 200;
    SetName(OV_INVENTORY_MANAGER_NAME);
    // Takes over as the factory for actor screens and remembers the one before it for the
    // destructor.
    m_pFactoryBefore = OvSetActorScreenFactory(this);
}

OvAdventureGame_InventoryManager::~OvAdventureGame_InventoryManager()
{
    // The earlier factory is put back only if this one is still installed; otherwise a factory set
    // later would be overwritten.
    if (OvGetActorScreenFactory() == this)
        OvSetActorScreenFactory(m_pFactoryBefore);
    SetActive(nullptr);
}

void OvAdventureGame_InventoryManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/Halcyx.bmp";
    s_Rtti.m_pcIcon2 = "Icons/Halcyx.bmp";
    s_Rtti.m_pcCategory = "AdventureGame";
    // The icons and the category are set even without a root; only the attributes need one.
    if (!pRoot)
        return;
    pRoot->AddAttribute("ForceInventryOn", MakeAttributeType(ATTR_TYPE_U32 | ATTR_NOT_SAVED, 0, 0x7FFFFFFFu),
                        &ForceInventryOn);
    pRoot->AddAttribute("m_fCurrRadius_L0", MakeAttributeType(ATTR_TYPE_F32), &m_fCurrRadius_L0);
    pRoot->AddAttribute("m_fItemOutterRadius_L0", MakeAttributeType(ATTR_TYPE_F32), &m_fItemOutterRadius_L0);
    pRoot->AddAttribute("m_fItemInnerRadius_L0", MakeAttributeType(ATTR_TYPE_F32), &m_fItemInnerRadius_L0);
}

int OvAdventureGame_InventoryManager::CreateRuntimeData()
{
    m_uiBaseFlags |= Bnf_ActiveDebugRender;
    return 1;
}

int OvAdventureGame_InventoryManager::Open()
{
    // Joins the update list once, however often Open is called. Without an application the flag
    // stays false, so a later Open tries again.
    if (!m_bJoinedUpdateList)
        if (OvApplicationInterface* pApp = OvGetApplication())
        {
            pApp->JoinUpdateList(this);
            m_bJoinedUpdateList = true;
        }
    return 1;
}

// Answers null for a null actor, for an actor without an inventory and for an inventory of another
// class. The methods below lean on this and then do nothing or answer false.
OvAdventureGame_Inventory* OvAdventureGame_InventoryManager::InventoryOf(OvSgActorNode* pActor)
{
    return pActor ? dynamic_cast<OvAdventureGame_Inventory*>(pActor->m_Inventory.get()) : nullptr;
}

OvAdventureGame_Inventory* OvAdventureGame_InventoryManager::GetActiveInventory() const
{
    return InventoryOf(m_pActiveActor);
}

// The new actor is counted before the old one is released, and the member is switched in between.
// Setting the same actor again leaves the count as it is. The wheel is not closed here; the
// callers that drop the actor do that first.
void OvAdventureGame_InventoryManager::SetActive(OvSgActorNode* pActor)
{
    if (pActor == m_pActiveActor)
        return;
    if (pActor)
        pActor->AddRef();
    OvSgActorNode* pOld = m_pActiveActor;
    m_pActiveActor = pActor;
    OvNodeBase::Release(pOld);
}

bool OvAdventureGame_InventoryManager::IsScreenBusy() const
{
    return OvAdventureGame_OverlayManager::IsInGameScreenRefused();
}

// Still true while a close plays out, because the scene is hidden only at its end.
bool OvAdventureGame_InventoryManager::IsInventoryShown() const
{
    const OvAdventureGame_Inventory* pInventory = GetActiveInventory();
    return pInventory && pInventory->m_bSceneShown;
}

void OvAdventureGame_InventoryManager::SetOpen(bool bOpen, bool bInstant)
{
    // A busy screen refuses only opening; a close always goes through.
    if (bOpen && IsScreenBusy())
        return;
    SetActiveOpen(bOpen, bInstant);
}

namespace
{
// Depth first below the node; a script without the function is left running as it was.
void CallInventoryOpened(OvSgNode* pNode)
{
    // Starts with the children, so the node passed in is not itself tested for a script.
    for (OvSgNode* pChild = pNode->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
    {
        if (auto* pScript = dynamic_cast<OvSgLuaScriptNode*>(pChild))
            pScript->CallScriptFunctionWhileHeld(kInventoryOpenedFunction, 0);
        CallInventoryOpened(pChild);
    }
}
}   // namespace

void OvAdventureGame_InventoryManager::SetActiveOpen(bool bOpen, bool bInstant)
{
    // The inventory answers true only when its state really changes, so the scripts hear of each
    // opening once and not again when the wheel is already open.
    OvAdventureGame_Inventory* pInventory = GetActiveInventory();
    if (!pInventory || !pInventory->SetOpen(bOpen, bInstant) || !bOpen)
        return;
    // The actor is held while its scripts run: a script may take the actor's place.
    OvSgActorNode* pActor = m_pActiveActor;
    pActor->AddRef();
    CallInventoryOpened(pActor);
    OvNodeBase::Release(pActor);
}

// Opening makes the given actor the active one first. Closing acts on the current active actor,
// whichever actor is passed, and leaves it active.
void OvAdventureGame_InventoryManager::SetActiveActor(bool bOpen, OvSgActorNode* pActor)
{
    if (bOpen)
    {
        if (IsScreenBusy())
            return;
        SetActive(pActor);
    }
    else
    {
        const OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
        // While the act is ending, a close request that names an actor is ignored; one with a null
        // actor still closes the wheel.
        if (pGame && pGame->m_bActEnding && pActor)
            return;
    }
    SetActiveOpen(bOpen, false);
}

void OvAdventureGame_InventoryManager::Update()
{
    OvAdventureGame_Inventory* pInventory = GetActiveInventory();
    if (!pInventory)
        return;
    // Loading is started from here for the active actor alone, and only if its tag gave it a
    // layout. The inventory gets its own updates once it has loaded.
    if (!pInventory->m_bLoaded)
    {
        if (pInventory->HasLayout())
            pInventory->Start();
    }
    else
    {
        pInventory->Update();
        // The wheel may stay up only while its actor is under human control and no other screen
        // has priority. The instant close gives the modal list and HUD back within this same
        // update.
        if (pInventory->m_bSceneShown &&
            (IsScreenBusy() || m_pActiveActor->Current_Behaviour != OV_ACTOR_BEHAVIOUR_HUMANCONTROL))
            pInventory->SetOpen(false, true);
    }
    // Tested again because the step above may just have closed the wheel. The mode is set only
    // when it differs, not on every update.
    if (pInventory->m_bSceneShown)
        if (OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get())
            if (pOverlay->m_Overlays.m_iCursorMode != 0)
                pOverlay->SetCursorMode(0);
}

int OvAdventureGame_InventoryManager::Reset(OvMessage* pMessage)
{
    OvManagerBase::Reset(pMessage);
    // The close is instant because Update no longer reaches this inventory once the actor is let
    // go below; an animated close would never finish and the HUD would stay hidden.
    if (OvAdventureGame_Inventory* pInventory = GetActiveInventory())
        pInventory->SetOpen(false, true);
    // The table is emptied even if reading fails, and then no item can be added until a later read
    // succeeds. Items already in slots are copies and stay as they are.
    ReadItemTable();
    SetActive(nullptr);
    return 1;
}

// Unlike ReleaseActor this also unloads the screen, which then needs Init again before it can
// open. The items stay in their slots.
void OvAdventureGame_InventoryManager::ReleaseActiveInventory()
{
    if (OvAdventureGame_Inventory* pInventory = GetActiveInventory())
    {
        pInventory->Shutdown();
        pInventory->SetOpen(false, true);
    }
    SetActive(nullptr);
}

// The active actor is already gone when Reset runs, so what is left for it is the base reset and
// reading the item table.
void OvAdventureGame_InventoryManager::ResetInventory()
{
    ReleaseActiveInventory();
    Reset(nullptr);
}

void OvAdventureGame_InventoryManager::ReleaseActor(OvSgActorNode* pActor)
{
    // An actor that is not the active one has no wheel to close here, so the call leaves
    // everything as it is.
    if (!pActor || pActor != m_pActiveActor)
        return;
    // Closed at once and while the actor is still active, since GetActiveInventory finds the
    // inventory through it.
    if (OvAdventureGame_Inventory* pInventory = GetActiveInventory())
        pInventory->SetOpen(false, true);
    SetActive(nullptr);
}

// The first row with the id wins, and a null id is treated as an empty one. The pointer goes into
// m_Items and holds only until the table is read again, so callers copy the row.
const OvInventoryItemData* OvAdventureGame_InventoryManager::FindItem(const char* pcId) const
{
    for (const OvInventoryItemData& rRow : m_Items)
        if (rRow.ID.IsEqualCString(pcId ? pcId : ""))
            return &rRow;
    return nullptr;
}

bool OvAdventureGame_InventoryManager::ReadItemTable()
{
    m_Items.clear();
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    if (!pGame)
        return false;
    const int32_t iEpisode = pGame->GetEpisode();
    // Between acts (the front end) there is no act whose table could be read.
    if (iEpisode < 0 || pGame->m_iAct < 1)
        return false;
    OvString path = pGame->GetEpisodeDataFolder(iEpisode);
    // For episode 1 and act 2 the file is "/VelaTool/Inventory/Episode1_Act2.ECO" below the
    // episode's data folder.
    std::string file = std::string(path.GetCString()) + "/VelaTool/Inventory/Episode" + std::to_string(iEpisode) +
                       "_Act" + std::to_string(pGame->m_iAct) + ".ECO";
    std::vector<OvCollectableRecord> records;
    if (!OvReadCollectablesFile(file.c_str(), OV_ECO_KIND_ITEMS, records))
        return false;
    m_Items.reserve(records.size());
    for (const OvCollectableRecord& rRecord : records)
    {
        // m_bHeld keeps its default of 0; a row is marked as held only in the copy an inventory
        // makes.
        OvInventoryItemData row;
        row.TitleHash = rRecord.m_uiTitle;
        row.DescriptionHash = rRecord.m_uiDescription;
        row.ImageHash = rRecord.m_uiImage;
        row.ID = rRecord.m_Identifier;
        m_Items.push_back(row);
    }
    return true;
}

// --- The actors' inventories ---------------------------------------------------------------------

std::unique_ptr<OvActorInventory> OvAdventureGame_InventoryManager::CreateInventory(OvSgActorNode* pActor)
{
    return std::make_unique<OvAdventureGame_Inventory>(pActor);
}

bool OvAdventureGame_InventoryManager::IsScreenInitialised(OvSgActorNode* pActor)
{
    const OvAdventureGame_Inventory* pInventory = InventoryOf(pActor);
    // The flag alone is not enough: Init sets it for actors whose tag has no wheel too, and those
    // have no layout path.
    return pInventory && pInventory->m_bInitialised && pInventory->HasLayout();
}

bool OvAdventureGame_InventoryManager::IsScreenLoading(OvSgActorNode* pActor)
{
    const OvAdventureGame_Inventory* pInventory = InventoryOf(pActor);
    return pInventory && pInventory->m_bLoadPending;
}

bool OvAdventureGame_InventoryManager::IsScreenLoaded(OvSgActorNode* pActor)
{
    const OvAdventureGame_Inventory* pInventory = InventoryOf(pActor);
    return pInventory && pInventory->m_bLoaded;
}

void OvAdventureGame_InventoryManager::StartScreen(OvSgActorNode* pActor)
{
    if (OvAdventureGame_Inventory* pInventory = InventoryOf(pActor))
        pInventory->Start();
}

// Moves on a load already begun for any actor, not just the active one.
void OvAdventureGame_InventoryManager::PollScreenLoad(OvSgActorNode* pActor)
{
    if (OvAdventureGame_Inventory* pInventory = InventoryOf(pActor))
        pInventory->PollLoad(false);
}

bool OvAdventureGame_InventoryManager::HasItems(OvSgActorNode* pActor)
{
    const OvAdventureGame_Inventory* pInventory = InventoryOf(pActor);
    return pInventory && !pInventory->IsEmpty();
}

void OvAdventureGame_InventoryManager::SaveItems(OvSgActorNode* pActor, OvAttribute* pGroup)
{
    if (const OvAdventureGame_Inventory* pInventory = InventoryOf(pActor))
        pInventory->SaveItems(pGroup);
}

// The item table must be the right act's before this runs, because saved ids are looked up in it.
void OvAdventureGame_InventoryManager::LoadItems(OvSgActorNode* pActor, OvAttribute* pGroup)
{
    if (OvAdventureGame_Inventory* pInventory = InventoryOf(pActor))
        pInventory->LoadItems(pGroup);
}

// The list does not depend on the actor, so the argument is unused.
std::unique_ptr<OvActorObjectiveList> OvAdventureGame_InventoryManager::CreateObjectiveList(OvSgActorNode* pActor)
{
    return std::make_unique<ObjectiveList>();
}
