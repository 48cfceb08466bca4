/*
 * Reads an act's objective definitions from XML into one list and keeps a second, global list
 * whose records carry the running state and the hint position. Reset fills the defined list;
 * AddGlobalObjective then looks an id up there, so an id is unknown until its act has been loaded.
 * SetGlobalObjectiveState changes a record and lets the active ones evaluate themselves, and the
 * query calls walk the active part of the global list to hand out hints. Checkpoints carry the
 * global list alone, since the definitions come from the act's file.
 */
#include "game/screens/OvAdventureGame_ObjectivesManager.h"

#include <memory>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvXmlDocument.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvGameXmlFiles.h"
#include "game/OvTypedAttributes.h"
#include "game/hud/OvAdventureGame_OverlayManager.h"

// The class record below is given this pointer's address, and Get reads the singleton from here.
OvNodeBase* g_pObjectivesManagerSlot = nullptr;

OV_RTTI OvAdventureGame_ObjectivesManager::s_Rtti(OV_CLASS_KIND_MANAGER, OV_OBJECTIVES_MANAGER_NAME,
                                                  &OvManagerBase::s_Rtti, OvMakeClassId("OAOM"), 0,
                                                  sizeof(OvAdventureGame_ObjectivesManager), &g_pObjectivesManagerSlot,
                                                  &OvNewObject<OvAdventureGame_ObjectivesManager>);

namespace
{
// The first element named "Objectives": the root itself, else each child of the
// root in order, depth first.
OvAttribute* FindObjectivesElement(OvAttribute& rRoot)
{
    // LoadObjectives has already required a root named "ObjectivesEditor", so for that caller the
    // element comes from the loop below.
    if (rRoot.IsNamed("Objectives"))
        return &rRoot;
    for (int32_t i = 0; i < rRoot.GetChildCount(); ++i)
        if (OvAttribute* pFound = OvAttribute::FindByName(rRoot.GetChild(i), "Objectives"))
            return pFound;
    return nullptr;
}
}  // namespace

OvAdventureGame_ObjectivesManager* OvAdventureGame_ObjectivesManager::Get()
{
    // A dynamic_cast of null yields null, so callers must expect null before the singleton exists.
    return dynamic_cast<OvAdventureGame_ObjectivesManager*>(g_pObjectivesManagerSlot);
}

OvAdventureGame_ObjectivesManager::OvAdventureGame_ObjectivesManager()
{
    SetName(OV_OBJECTIVES_MANAGER_NAME);
}

OvAdventureGame_ObjectivesManager::~OvAdventureGame_ObjectivesManager()
{
    // The service pointer is cleared only while it still names this object; a service installed
    // later by someone else stays in place.
    OvScriptGameServices& rScripts = OvGetScriptGameServices();
    if (rScripts.m_pObjectives == this)
        rScripts.m_pObjectives = nullptr;
}

void OvAdventureGame_ObjectivesManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/Halcyx.bmp";
    s_Rtti.m_pcIcon2 = "Icons/Halcyx.bmp";
    s_Rtti.m_pcCategory = "AdventureGame";
}

int OvAdventureGame_ObjectivesManager::CreateRuntimeData()
{
    m_uiBaseFlags |= Bnf_ActiveDebugRender;
    return 1;
}

int OvAdventureGame_ObjectivesManager::Open()
{
    OvGetScriptGameServices().m_pObjectives = this;
    return 1;
}

int OvAdventureGame_ObjectivesManager::Reset(OvMessage* pMessage)
{
    OvManagerBase::Reset(pMessage);
    // Both lists are emptied here because LoadObjectives returns before its own clearing when no
    // episode or act is known. Its result is ignored: without a file the defined list is simply
    // empty.
    m_GlobalObjectives.DestroyRecords();
    m_DefinedObjectives.DestroyRecords();
    // The typed null picks the overload that takes a target list, not the interface one with the
    // unused integer.
    LoadObjectives(-1, -1, static_cast<ObjectiveList*>(nullptr));
    return 1;
}

// --- Objectives files ------------------------------------------------------------------------------

OvString OvAdventureGame_ObjectivesManager::ObjectivesPath(int32_t iEpisode, int32_t iAct)
{
    OvString path;
    // Episode 2, act 3 gives "<episode folder>/VelaTool/Objectives/Episode2_Act3.EMO".
    path.Format("%s/VelaTool/Objectives/Episode%i_Act%i.EMO", OvDefaultEpisodeDataFolder(iEpisode).GetCString(),
                iEpisode, iAct);
    return path;
}

bool OvAdventureGame_ObjectivesManager::LoadObjectives(int32_t iEpisode, int32_t iAct, ObjectiveList* pTarget)
{
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    // -1 asks for the game's current value. If the game manager is absent or has none either, the
    // call fails here with the target list untouched.
    if (iEpisode == -1)
        iEpisode = pGame ? pGame->GetEpisode() : -1;
    if (iEpisode == -1)
        return false;
    if (iAct == -1)
        iAct = pGame ? pGame->m_iAct : -1;
    if (iAct == -1)
        return false;
    ObjectiveList& rTarget = pTarget ? *pTarget : m_DefinedObjectives;
    // From here on a failure leaves the target empty: the old records go before the file is read,
    // so objectives of another act cannot linger.
    rTarget.DestroyRecords();

    const OvString path = ObjectivesPath(iEpisode, iAct);
    // A file that does not parse counts as a failed load.
    std::unique_ptr<OvXmlDocument> pDocument = OvReadXmlFile(path.GetCString());
    if (!pDocument || !pDocument->GetRoot().IsNamed("ObjectivesEditor"))
        return false;
    OvAttribute* pObjectives = FindObjectivesElement(pDocument->GetRoot());
    if (!pObjectives)
        return false;
    bool bTruncated = false;
    // Only direct children named "Objective" become top-level records, read at depth 1. The
    // truncation flag is looked at after the loop, so a file gets at most one message however many
    // records nest too deep.
    for (int32_t i = 0; i < pObjectives->GetChildCount(); ++i)
        if (pObjectives->GetChild(i)->IsNamed("Objective"))
            rTarget.AddUnique(Objective::ReadDefinition(pObjectives->GetChild(i), 1, bTruncated));
    if (bTruncated)
        std::fprintf(stderr, "%s: objectives nest deeper than %u levels; the deeper ones are dropped\n",
                     path.GetCString(), OV_OBJECTIVE_MAX_DEPTH);
    // An objectives element without a single "Objective" child is still a successful load.
    return true;
}

// --- Script services -------------------------------------------------------------------------------

void OvAdventureGame_ObjectivesManager::AddGlobalObjective(const OvString& id)
{
    // The found record lives in the defined list, so adding to the global list does not disturb
    // the pointer and the title can still be read for the notice.
    const Objective* pDefinition = m_DefinedObjectives.FindObjective(id, false);
    if (!pDefinition)
        return;
    // The result of the add is not looked at: the notice is requested on a repeated add of the
    // same id too.
    m_GlobalObjectives.AddUnique(*pDefinition);
    if (OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get())
        pOverlay->ShowObjectiveNotice(pDefinition->m_uiTitle);
}

void OvAdventureGame_ObjectivesManager::SetGlobalObjectiveState(const OvString& id, int32_t iState)
{
    // The state is stored as given, without a range check. The evaluation below runs even when the
    // id was not found.
    if (Objective* pFound = m_GlobalObjectives.FindObjective(id, true))
        pFound->m_uiState = uint32_t(iState);
    for (uint32_t i = 0; i < m_GlobalObjectives.GetCount(); ++i)
    {
        Objective& rRecord = m_GlobalObjectives[i];
        // Only active records are evaluated, so one that is already complete or failed is not
        // judged again.
        if (rRecord.m_uiState != OV_OBJECTIVE_ACTIVE)
            continue;
        // 1 completes the record, 2 fails it, and any other result leaves it active.
        const int32_t iResult = rRecord.Evaluate();
        if (iResult == 1)
            rRecord.m_uiState = OV_OBJECTIVE_COMPLETE;
        else if (iResult == 2)
            rRecord.m_uiState = OV_OBJECTIVE_FAILED;
    }
}

namespace
{
// An active record with hints, then its sub-objectives the same way; any other
// state hides the record and everything below it.
void CollectActive(Objective& rRecord, std::vector<Objective*>& rOut)
{
    if (rRecord.m_uiState != OV_OBJECTIVE_ACTIVE)
        return;
    // QueryObjective indexes m_Hints without testing for an empty list and relies on this
    // condition. An active record without hints is left out, but its sub-objectives are still
    // visited.
    if (!rRecord.m_Hints.empty())
        rOut.push_back(&rRecord);
    for (uint32_t i = 0; i < rRecord.m_SubObjectives.GetCount(); ++i)
        CollectActive(rRecord.m_SubObjectives[i], rOut);
}
}  // namespace

// The pointers lead into the global list and hold only until it changes, so both callers use them
// within one call. The index is tested before it is decremented: three records give 2, 1, 0, and
// an empty list gives no pass at all.
void OvAdventureGame_ObjectivesManager::CollectQueryable(std::vector<Objective*>& rOut)
{
    // Newest first.
    for (uint32_t i = m_GlobalObjectives.GetCount(); i-- > 0;)
        CollectActive(m_GlobalObjectives[i], rOut);
}

int32_t OvAdventureGame_ObjectivesManager::GetNumberOfQueryableObjectives()
{
    // The list is built afresh on each call, so an index for QueryObjective matches this count
    // only while no state changes in between.
    std::vector<Objective*> queryable;
    CollectQueryable(queryable);
    return int32_t(queryable.size());
}

OvString OvAdventureGame_ObjectivesManager::QueryObjective(uint32_t uiIndex)
{
    std::vector<Objective*> queryable;
    CollectQueryable(queryable);
    if (uiIndex >= queryable.size())
        return OvString("");
    Objective& rRecord = *queryable[uiIndex];
    // The cursor stays in the record, so repeated queries step through its hints: with three hints
    // they return 0, 1, 2, then the cursor stands at 3 and goes back to 0.
    if (rRecord.m_uiHintCursor >= rRecord.m_Hints.size())
        rRecord.m_uiHintCursor = 0;
    return rRecord.m_Hints[rRecord.m_uiHintCursor++];
}

// --- Checkpoints -----------------------------------------------------------------------------------

void OvAdventureGame_ObjectivesManager::SaveManagerState(OvAttribute* pGroup) const
{
    OvAttribute* pManager = AddAttributeGroup(pGroup, "AdventureGame_ObjectivesManager");
    m_GlobalObjectives.Save(AddAttributeGroup(pManager, "GlobalObjectives"));
}

void OvAdventureGame_ObjectivesManager::LoadManagerState(OvAttribute* pGroup)
{
    OvAttribute* pManager = pGroup ? pGroup->FindChild("AdventureGame_ObjectivesManager") : nullptr;
    // A checkpoint without this group leaves the current global list as it is.
    if (!pManager)
        return;
    for (int32_t i = 0; i < pManager->GetChildCount(); ++i)
        if (pManager->GetChild(i)->IsNamed("GlobalObjectives"))
            m_GlobalObjectives.Load(pManager->GetChild(i));
}

void OvAdventureGame_ObjectivesManager::SaveState(OvXmlDocument* pDocument)
{
    if (pDocument)
        SaveManagerState(&pDocument->GetRoot());
}

void OvAdventureGame_ObjectivesManager::LoadState(OvXmlDocument* pDocument)
{
    if (pDocument)
        LoadManagerState(&pDocument->GetRoot());
}
