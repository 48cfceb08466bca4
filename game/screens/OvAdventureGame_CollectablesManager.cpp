/*
 * Turns a picked-up item into a saved, displayed card and steps the collections screen embedded in
 * the manager. Update reads the card table and starts the screen until both are there, then
 * advances the screen. CollectItem is the main path: it records the item in the profile, saves,
 * plays the effect at the item's entity, marks the card in the table and disables that entity.
 * MarkCollected, ListCardNames and Reset work on the same table inside m_Screen, which has to be
 * read before a mark can stick.
 */
#include "game/screens/OvAdventureGame_CollectablesManager.h"

#include <cstdio>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvSgTransformNode.h"
#include "game/OvAdventureGameManager.h"
#include "game/hud/OvAdventureGame_OverlayManager.h"
#include "runtime/OvApp.h"
#include "script/OvLuaEngineBindings.h"
#include "script/OvLuaWrapper.h"
#include "render/OvSgEntityNode.h"

OV_RTTI OvAdventureGame_CollectablesManager::s_Rtti(OV_CLASS_KIND_MANAGER, OV_COLLECTABLES_MANAGER_NAME,
                                                    &OvManagerBase::s_Rtti, OvMakeClassId("OACM"), 0,
                                                    sizeof(OvAdventureGame_CollectablesManager),
                                                    &g_pCollectablesManagerSlot,
                                                    &OvNewObject<OvAdventureGame_CollectablesManager>);

OvAdventureGame_CollectablesManager* OvAdventureGame_CollectablesManager::Get()
{
    return dynamic_cast<OvAdventureGame_CollectablesManager*>(g_pCollectablesManagerSlot);
}

OvAdventureGame_CollectablesManager::OvAdventureGame_CollectablesManager()
{
    m_iPriority = 200;
    SetName(OV_COLLECTABLES_MANAGER_NAME);
}

OvAdventureGame_CollectablesManager::~OvAdventureGame_CollectablesManager() = default;

void OvAdventureGame_CollectablesManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/Halcyx.bmp";
    s_Rtti.m_pcIcon2 = "Icons/Halcyx.bmp";
    s_Rtti.m_pcCategory = "AdventureGame";
    if (pRoot)
        pRoot->AddAttribute("ForceShow", MakeAttributeType(ATTR_TYPE_U32 | ATTR_NOT_SAVED, 0, 0x7FFFFFFFu),
                            &ForceShow);
}

int OvAdventureGame_CollectablesManager::CreateRuntimeData()
{
    m_uiBaseFlags |= Bnf_ActiveDebugRender;
    return 1;
}

int OvAdventureGame_CollectablesManager::Open()
{
    // The flag keeps a second Open from joining the list twice. It is set only after a join, so an
    // Open without an application can be repeated later, although the answer is 1 in both cases.
    if (!m_bJoinedUpdateList)
        if (OvApplicationInterface* pApp = OvGetApplication())
        {
            pApp->JoinUpdateList(this);
            m_bJoinedUpdateList = true;
        }
    return 1;
}

bool OvAdventureGame_CollectablesManager::LoadCollectables()
{
    return m_Screen.m_Cards.Load(OV_CARD_FILE_PATH);
}

void OvAdventureGame_CollectablesManager::Update()
{
    if (!m_Screen.m_Cards.m_bLoaded)
        LoadCollectables();
    // A start still pending also leaves m_bLoaded clear, so both flags are tested to keep from
    // starting again over a running load.
    if (!m_Screen.m_bLoaded && !m_Screen.m_bLoadPending)
        m_Screen.Start();
    m_Screen.Update();
    if (m_Screen.m_bActive)
        if (OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get())
            if (pOverlay->m_Overlays.m_iCursorMode != 0)
                pOverlay->SetCursorMode(0);
}

int OvAdventureGame_CollectablesManager::Reset(OvMessage* pMessage)
{
    OvManagerBase::Reset(pMessage);
    m_Screen.SetOpen(false, true);
    LoadCollectables();
    m_Screen.SetOpen(false, false);
    m_Screen.m_iSelection = m_Screen.m_iPreviousSelection = 0;
    m_Screen.m_iCurrentSet = 0;
    // The read's result is not checked, so the flags are cleared here for the sets in memory
    // whatever it returned.
    for (auto& rSet : m_Screen.m_Cards.m_aSets)
        for (OvCollectableRecord& rCard : rSet)
            rCard.m_bCollected = rCard.m_bNew = 0;
    return 1;
}

void OvAdventureGame_CollectablesManager::MarkCollected(const char* pcIdentifier, bool bViewed)
{
    // A profile restored before the first update read the table: a later first
    // read would start every card uncollected again.
    if (!m_Screen.m_Cards.m_bLoaded)
        LoadCollectables();
    // The answer is dropped: an identifier that no card has changes nothing and is not reported.
    m_Screen.MarkCardCollected(pcIdentifier, bViewed);
}

void OvAdventureGame_CollectablesManager::ListCardNames(std::vector<std::string>& rOut) const
{
    // Names are appended in record order, collected or not, and rOut keeps what it already held.
    // The table is not read here, unlike in MarkCollected.
    for (const OvCollectableRecord& rRecord : m_Screen.m_Cards.m_Records)
        rOut.push_back(rRecord.m_Identifier.GetCString());
}

const char* OvAdventureGame_CollectablesManager::GetItemName(const OvSgNode* pItem) const
{
    // A null item and a node of another class both end as null here and give the empty name.
    const auto* pCard = dynamic_cast<const OvSgCollectableItemNode*>(pItem);
    return pCard ? pCard->GetItemName().GetCString() : "";
}

void OvAdventureGame_CollectablesManager::OpenCollections(bool bOpen, int32_t iSource)
{
    if (OvIsCollectionsBlocked())
        return;
    // Requests the screen refuses (its state already, or between states) leave the source.
    if (m_Screen.m_bBetweenStates || bOpen == (m_Screen.m_bActive != 0))
        return;
    m_Screen.m_iSource = iSource;
    m_Screen.SetOpen(bOpen, false);
}

void OvAdventureGame_CollectablesManager::CollectItem(OvSgNode* pItem)
{
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    if (!pItem || !pGame)
        return;
    // Whatever names the item (a message's sender, a script) may name another
    // kind of node: only collectable items carry a card.
    if (!dynamic_cast<OvSgCollectableItemNode*>(pItem))
    {
        std::printf("OvAdventureGame_CollectablesManager CollectItem, not a collectable item (%s)\n",
                    pItem->GetNameOrDefault());
        return;
    }
    // Recording comes first and acts as the gate: when the profile does not accept the item,
    // nothing is saved, shown or hidden.
    if (!pGame->RecordCollectable(pItem))
        return;
    OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get();
    if (pOverlay)
        pOverlay->ShowSaveIcon(true);
    pGame->SaveProfile(pGame->m_iProfile, 1);

    // The node to hide is the item's parent if that is an entity, otherwise an entity found
    // further up. For an item under a plain transform under an entity, the search goes on from the
    // transform and ends at the entity.
    OvSgNode* pVisible = pItem->GetParent();
    if (pVisible && !dynamic_cast<OvSgEntityNode*>(pVisible))
        pVisible = OvSgNode::FindParentOfClass(pVisible, &OvSgEntityNode::s_Rtti);

    // An item without an entity ancestor is recorded only: there is nothing
    // to move the effect to and nothing to hide.
    OvApplicationInterface* pApp = OvGetApplication();
    OvNodeBase* pEffect = pApp && pVisible ? pApp->FindNodeByName(OV_COLLECT_EFFECT_NAME) : nullptr;
    if (pEffect)
    {
        auto* pMover = dynamic_cast<OvSgNode*>(pEffect);
        const OvMatrix44* pFrom = pVisible->GetLocalMatrix();
        // Only a transform node can be moved; an effect of another kind keeps its place but is
        // still enabled and triggered below.
        OvMatrix44* pTo = pMover && dynamic_cast<OvSgTransformNode*>(pMover) ? pMover->GetLocalMatrixForWrite() : nullptr;
        if (pFrom && pTo)
        {
            *pTo = *pFrom;
            pMover->UpdateWorldMatrix();
        }
        pEffect->m_uiBaseFlags |= Bnf_Enabled;
        pEffect->Trigger(nullptr);
    }

    const char* pcName = GetItemName(pItem);
    // MarkCardCollected stands first in the test so that the card is marked even without an
    // overlay; the pop-up needs both.
    if (m_Screen.MarkCardCollected(pcName, true) && pOverlay)
        if (const OvCollectableRecord* pCard = m_Screen.FindCard(pcName))
            pOverlay->ShowCard(pCard->m_uiTitle, pCard->m_uiDescription, pCard->m_uiImage);

    if (pVisible)
        pVisible->m_uiBaseFlags &= ~Bnf_Enabled;
    if (pOverlay)
        pOverlay->ShowSaveIcon(false);
    // No return lies between the lookup and this line, so the reference to the effect is given
    // back once, whether or not it could be moved.
    OvNodeBase::Release(pEffect);
}

// --- Script methods ------------------------------------------------------------------------------

namespace
{
void RegisterCollectablesManagerMethods(lua_State* pState)
{
    OvLuaRegisterMethod(pState, "Add", &OvAdventureGame_CollectablesManager::Add);
}
const OvLuaClassMethods g_CollectablesManagerMethods(OV_COLLECTABLES_MANAGER_NAME,
                                                     &RegisterCollectablesManagerMethods);
}  // namespace
