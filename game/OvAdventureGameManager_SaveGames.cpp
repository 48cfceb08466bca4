// The adventure-game manager's save games and checkpoints: the save file paths,
// writing a save (the checkpoint snapshot, every manager's group, "Stage"),
// loading and applying one, and the restore that follows the act load.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "actor/OvSgActorNode.h"
#include "audio/OvAudioManager.h"
#include "audio/OvDefAudioNode.h"
#include "audio/OvSgAudioNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvDataTypeTable.h"
#include "core/OvXmlDocument.h"
#include "game/OvAdventureGameEngine.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvGameXmlFiles.h"
#include "game/OvSgPropNode.h"
#include "game/OvSgSaveNode.h"
#include "game/OvTypedAttributes.h"
#include "render/OvSgAreaNode.h"
#include "runtime/OvApp.h"
#include "runtime/OvFileManager.h"
#include "world/OvDefProjectNode.h"
#include "world/OvProjectManager.h"

namespace
{
// The music category of audio definitions: checkpoints keep the playing music.
constexpr uint32_t kMusicCategory = 1;
// Saved kinds that other managers keep, in the order a checkpoint takes them.
constexpr const char* kOtherSavedClasses[] = {"OvSgInteractableNode", "OvSgTriggerVolumeNode", "OvSgTimelineNode",
                                              "OvSgAnimStreamNode"};

// Walks the application's linked list of managers. Without an application the callback is never
// called. The next link is read after the callback returns, so the callback must leave the manager
// it was given alive.
template <typename F>
void ForEachManager(F&& fn)
{
    OvApp* pApp = OvGetApp();
    for (OvManagerBase* pManager = pApp ? pApp->GetFirstManager() : nullptr; pManager;
         pManager = pManager->m_pNextManager)
        fn(pManager);
}

bool Saved(const OvSgNode* pNode)
{
    return (pNode->m_uiBaseFlags & Bnf_Serialise) != 0;
}

// Ignores null and keeps the order of first insertion, which later becomes the order of the nodes
// in the snapshot. The search is linear, so the cost grows with the number of nodes collected.
void AddOnce(std::vector<OvSgNode*>& rList, OvSgNode* pNode)
{
    if (pNode && std::find(rList.begin(), rList.end(), pNode) == rList.end())
        rList.push_back(pNode);
}

// Appends the manager's nodes that carry the serialise flag and pass the class-name test. A null
// manager adds nothing, and nodes already in the list from an earlier pass keep their place.
void CollectSavedNodes(const OvManagerBase* pManager, const char* pcClass, std::vector<OvSgNode*>& rOut)
{
    for (OvSgNode* pNode = pManager ? pManager->GetFirstSgNode() : nullptr; pNode; pNode = pNode->m_pNextInstance)
    {
        if (Saved(pNode) && OV_RTTI::IsKindOfByName(pNode->GetRtti(), pcClass))
            AddOnce(rOut, pNode);
    }
}

// Null when there is no application or the cached manager has another type, so callers test the
// result before using it.
OvFileManagerBase* Files()
{
    OvApp* pApp = OvGetApp();
    return dynamic_cast<OvFileManagerBase*>(pApp ? pApp->GetCachedManager(OvCached_File) : nullptr);
}

// Keeps the closing separator: "a/b/Episode2.xml" gives "a/b/". A path without a separator gives
// an empty string, which WriteSaveDocument takes as no folder to create.
std::string FolderOf(const std::string& path)
{
    const size_t uiSlash = path.find_last_of("/\\");
    return uiSlash == std::string::npos ? std::string() : path.substr(0, uiSlash + 1);
}
}  // namespace

// --- Paths -------------------------------------------------------------------------------------

OvString OvAdventureGameManager::GetSaveGamePath(int32_t iProfile, int32_t iEpisode)
{
    // An empty string is the failure answer of this method, for a missing profiles folder as well
    // as for an unusable profile.
    const OvString profiles = GetProfilesFolder();
    if (profiles.IsEmpty())
        return OvString();
    std::string folder = profiles.GetCString();
    // Profile -1 has a fixed folder and needs no profile entry. Otherwise the stored name picks
    // it: a profile named "Ann" with episode 2 gives
    // "<profiles>/Ann_Profile/SavedGames/Episode2.xml".
    if (iProfile == -1)
        folder += "/Default_Profile";
    else
    {
        const ProfileTree* pTree = GetProfile(iProfile);
        const ProfileEntry* pName = pTree ? pTree->FindEntry("Name", true) : nullptr;
        // A name that could lead out of the profiles folder names no save.
        if (!pName || !IsValidProfileName(pName->m_sValue.GetCString()))
            return OvString();
        folder += "/";
        folder += pName->m_sValue.GetCString();
        folder += "_Profile";
    }
    // The fixed text takes 23 characters and a 32-bit number at most 11, so the longest result is
    // 35 bytes with its terminator.
    char acFile[48];
    std::snprintf(acFile, sizeof(acFile), "/SavedGames/Episode%i.xml", iEpisode);
    return OvString((folder + acFile).c_str());
}

bool OvAdventureGameManager::SaveGameExists(int32_t iProfile, int32_t iEpisode)
{
    const OvString path = GetSaveGamePath(iProfile, iEpisode);
    OvFileManagerBase* pFiles = Files();
    return !path.IsEmpty() && pFiles && pFiles->FileExists(path.GetCString());
}

// --- Writing -----------------------------------------------------------------------------------

int OvAdventureGameManager::WriteSaveGame()
{
    OvAdventureGameProfileServices& rServices = ProfileServices();
    rServices.ShowSaveIcon(1);
    bool bWritten = false;
    {
        OvXmlDocument document;
        // Has to come before WriteSaveDocument, which adds "Stage" to the root filled here and
        // then writes the file.
        TakeCheckpoint(document);
        bWritten = WriteSaveDocument(document, m_iEpisode, m_iAct);
        // The numbered copy is made only after the real save was written, so the path is known not
        // to be empty. The suffix follows the extension: episode 2, act 3, copy number 5 gives
        // "Episode2.xml_3_5". The copy's own result does not affect the return value.
        if (bWritten && m_bRecordCheckpoints)
        {
            char acSuffix[32];
            std::snprintf(acSuffix, sizeof(acSuffix), "_%d_%d", m_iAct, int(m_uiCheckpointCopyNumber));
            const std::string copy = std::string(GetSaveGamePath(m_iProfile, m_iEpisode).GetCString()) + acSuffix;
            OvWriteXmlFile(copy.c_str(), document);
            ++m_uiCheckpointCopyNumber;
        }
    }
    // Reached after success and failure alike, so the icon does not stay on when the write fails.
    rServices.ShowSaveIcon(0);
    return bWritten ? 1 : 0;
}

bool OvAdventureGameManager::WriteActStartSave(int32_t iEpisode, int32_t iAct)
{
    // Nothing of a level: restoring it is the act's own start, so a death, or
    // CONTINUE after a restart, comes back to the act's beginning.
    OvXmlDocument document;
    // TakeCheckpoint, which otherwise names the root, is not run for this save, so the name is set
    // here.
    document.GetRoot().SetName("OrvaneKilnProject");
    return WriteSaveDocument(document, iEpisode, iAct);
}

bool OvAdventureGameManager::WriteSaveDocument(OvXmlDocument& rDocument, int32_t iEpisode, int32_t iAct)
{
    // "reached" marks a save that follows the act the profile reached; a save
    // without it may hold a checkpoint of an act that has ended since.
    int32_t iReached = ReachedActIn(GetCurrentProfile(), iEpisode);
    // The group goes under the root beside whatever the document already holds, so the same code
    // serves a full checkpoint and an act-start save.
    OvAttribute* pStage = AddAttributeGroup(&rDocument.GetRoot(), "Stage");
    ::WriteAttributes(pStage, {{"episode", "i", &iEpisode}, {"act", "i", &iAct}, {"reached", "i", &iReached}});

    const OvString path = GetSaveGamePath(m_iProfile, iEpisode);
    if (path.IsEmpty())
        return false;
    const std::string folder = FolderOf(path.GetCString());
    OvFileManagerBase* pFiles = Files();
    OvDirectoryListing listing;
    // Listing the folder serves only as a test for its existence; the entries are not used. The
    // return value comes from the file write alone.
    if (pFiles && !folder.empty() && !pFiles->ListDirectory(folder.c_str(), listing))
        pFiles->CreateDirectory(folder.c_str());
    return OvWriteXmlFile(path.GetCString(), rDocument);
}

void OvAdventureGameManager::RemoveSaveGame(int32_t iEpisode)
{
    // Works on the current profile. A save that does not exist is left at that, without a report.
    const OvString path = GetSaveGamePath(m_iProfile, iEpisode);
    OvFileManagerBase* pFiles = Files();
    if (!path.IsEmpty() && pFiles && pFiles->FileExists(path.GetCString()))
        pFiles->RemoveFile(path.GetCString());
}

bool OvAdventureGameManager::IsSaveBehindProgress(int32_t iEpisode)
{
    std::unique_ptr<OvXmlDocument> pDocument = OvReadXmlFile(GetSaveGamePath(m_iProfile, iEpisode).GetCString());
    OvAttribute* pStage = pDocument ? pDocument->GetRoot().FindChild("Stage") : nullptr;
    int32_t iAct = 0;
    // A save that has "reached" is not behind, whatever its act, and neither is one whose "Stage"
    // or act cannot be read. Without "reached" the acts are compared: act 2 in the save and act 4
    // reached gives true, act 4 in both gives false.
    if (!pStage || pStage->FindChild("reached") || !::ReadAttributes(pStage, {{"act", "i", &iAct}}))
        return false;
    return iAct < ReachedActIn(GetCurrentProfile(), iEpisode);
}

void OvAdventureGameManager::TakeCheckpoint(OvXmlDocument& rDocument)
{
    // Plain pointers without references, valid because the list lives only for this call. The
    // passes below may meet the same node twice; AddOnce keeps the first place.
    std::vector<OvSgNode*> collected;
    CollectSavedNodes(this, "OvSgPropNode", collected);
    CollectSavedNodes(this, "OvSgActorNode", collected);
    // The classes form the outer loop, so the interactables of all other managers come before the
    // first trigger volume. This manager is left out here; its props and actors were taken above.
    for (const char* pcClass : kOtherSavedClasses)
        ForEachManager([&](OvManagerBase* pManager) {
            if (pManager != this)
                CollectSavedNodes(pManager, pcClass, collected);
        });
    if (OvAudioManager* pAudio = OvAudioManager::Get())
    {
        for (OvSgNode* pNode = pAudio->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
        {
            auto* pDef = dynamic_cast<OvDefAudioNode*>(pNode->GetDefinition());
            // A node without a definition fails the cast and is skipped, as are sounds of other
            // categories.
            if (Saved(pNode) && dynamic_cast<OvSgAudioNode*>(pNode) && pDef && pDef->Category == kMusicCategory)
                AddOnce(collected, pNode);
        }
    }

    // What the save nodes mark: the parent, and the children or siblings they ask for.
    for (OvSgNode* pNode = GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
    {
        auto* pSave = dynamic_cast<OvSgSaveNode*>(pNode);
        // The flag is asked of the save node only. The parent, children and siblings it marks are
        // added without that test, so a save node can bring in nodes that do not carry the flag
        // themselves.
        if (!pSave || !Saved(pSave))
            continue;
        OvSgNode* pParent = pSave->GetParent();
        AddOnce(collected, pParent);
        if (pSave->m_uiSaveFlags & OV_SAVE_CHILDREN)
        {
            for (OvSgNode* pChild = pSave->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
                if (pChild != pSave)
                    AddOnce(collected, pChild);
        }
        // AddOnce accepts a null parent, but walking its children does not, hence the extra test.
        if ((pSave->m_uiSaveFlags & OV_SAVE_SIBLINGS) && pParent)
        {
            for (OvSgNode* pChild = pParent->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
                if (pChild != pSave)
                    AddOnce(collected, pChild);
        }
    }

    // The ancestors up to an area, so the saved nodes find their place again.
    std::vector<OvSgNode*> ancestors;
    for (OvSgNode* pNode : collected)
    {
        // The climb can stop early at a collected node, because that node gets its own climb in
        // the outer loop, and at a listed ancestor, because the chain above it was already
        // followed. The area itself is not added. A prop under G, under H, under an area adds G
        // and then H.
        for (OvSgNode* pUp = pNode->GetParent(); pUp; pUp = pUp->GetParent())
        {
            if (dynamic_cast<OvSgAreaNode*>(pUp) ||
                std::find(collected.begin(), collected.end(), pUp) != collected.end() ||
                std::find(ancestors.begin(), ancestors.end(), pUp) != ancestors.end())
                break;
            ancestors.push_back(pUp);
        }
    }

    auto* pProject = new OvDefProjectNode;
    pProject->AddRef();
    pProject->SetName("SaveGameData");
    // One climb lists nodes from the inside out, so reading backwards turns G, H into H, G and
    // puts the outer node first. The collected nodes follow after all ancestors.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        pProject->AppendInstance(*it);
    for (OvSgNode* pNode : collected)
        pProject->AppendInstance(pNode);
    // The snapshot is written before the managers add their groups, so node entries precede those
    // groups under the root.
    ProjectWriteAttributes(pProject, &rDocument, 1);
    rDocument.GetRoot().SetName("OrvaneKilnProject");

    ForEachManager([&](OvManagerBase* pManager) { pManager->SaveState(&rDocument); });
    // Emptied first: the project's teardown would take its instances out of the scene.
    pProject->m_Instances.Clear();
    // Gives back the reference taken by AddRef above; the temporary project served only to write
    // the snapshot.
    OvNodeBase::Release(pProject);
}

void OvAdventureGameManager::SaveManagerState(OvXmlDocument* pDocument)
{
    if (!pDocument)
        return;
    // All state goes into one group that LoadManagerState looks up by this name. Each actor can
    // add one "Inventory" and one "Objectives" child, followed by the music and the time for the
    // whole act.
    OvAttribute* pGroup = AddAttributeGroup(&pDocument->GetRoot(), "AdventureGameManager");
    OvAdventureGameProfileServices& rServices = ProfileServices();
    ForEachActor([&](OvSgActorNode* pActor) {
        const char* pcName = pActor->GetNameOrDefault();
        if (rServices.HasInventory(pActor))
        {
            // "ActorName" is stored inside the item because loading reads it first to find the
            // actor the rest belongs to.
            OvAttribute* pItems = AddAttributeGroup(pGroup, "Inventory");
            ::WriteAttributes(pItems, {{"ActorName", "s", &pcName}});
            rServices.SaveInventory(pActor, pItems);
        }
        if (rServices.HasObjectives(pActor))
        {
            OvAttribute* pObjectives = AddAttributeGroup(pGroup, "Objectives");
            ::WriteAttributes(pObjectives, {{"ActorName", "s", &pcName}});
            rServices.SaveObjectives(pActor, pObjectives);
        }
    });
    if (OvDefAudioNode* pMusic = rServices.GetCurrentMusicDefinition())
    {
        const char* pcName = pMusic->GetNameOrDefault();
        ::WriteAttributes(pGroup, {{"Music", "s", &pcName}});
    }
    // The fraction is cut off: 93.7 is stored as 93 and comes back as 93.0.
    int32_t iTime = int32_t(m_fActTime);
    ::WriteAttributes(pGroup, {{"Time", "i", &iTime}});
}

// --- Loading -----------------------------------------------------------------------------------

bool OvAdventureGameManager::LoadSaveGame(int32_t iProfile, int32_t iEpisode)
{
    const OvString path = GetSaveGamePath(iProfile, iEpisode);
    return !path.IsEmpty() && LoadSaveGameFile(path.GetCString());
}

bool OvAdventureGameManager::LoadSaveGameFile(const char* pcPath)
{
    std::unique_ptr<OvXmlDocument> pDocument = OvReadXmlFile(pcPath);
    if (!pDocument)
        return false;
    OvString error;
    // On success the document has been taken over and the local pointer is empty. On failure it is
    // still owned here and freed on return.
    if (!ApplySaveGame(pDocument, error))
        return false;
    Engine().RequestClockPause();
    // Learnt again from the loaded project.
    m_iAct = -1;
    // Cleared only after ApplySaveGame, which compares the save with the old episode and act to
    // decide whether a load is needed.
    m_iEpisode = -1;
    return true;
}

bool OvAdventureGameManager::ApplySaveGame(std::unique_ptr<OvXmlDocument>& rpDocument, OvString& rError)
{
    // A null document fails without an error text; the failures below set one.
    if (!rpDocument)
        return false;
    // The game writes "Stage" under the root; the name search (which also matches
    // node attributes such as "Backstage" in the snapshot before it) is the fallback.
    std::vector<OvAttribute*> stages;
    if (OvAttribute* pStage = rpDocument->GetRoot().FindChild("Stage"))
        stages.push_back(pStage);
    else
        FindAttributesByName(&rpDocument->GetRoot(), "Stage", stages);
    if (stages.empty())
    {
        rError = "missing \"Stage\" attribute";
        return false;
    }
    int32_t iEpisode = 0;
    int32_t iAct = 0;
    // Both failure returns come before any change, so an invalid save leaves the current act and
    // an earlier pending save untouched.
    if (!::ReadAttributes(stages.front(), {{"episode", "i", &iEpisode}, {"act", "i", &iAct}}))
    {
        rError = "invalid \"Stage\" attribute";
        return false;
    }
    // A save of the act already current requests no episode load; it only becomes the pending
    // save.
    if (iEpisode != m_iEpisode || iAct != m_iAct)
        Engine().LoadEpisodeAct(iEpisode, iAct);
    m_iActLoadState = 1;
    // The earlier pending save is freed before the pointer is overwritten. From the release on,
    // this manager owns the document, and the caller's pointer is empty.
    DropPendingSave();
    m_pPendingSave = rpDocument.release();
    return true;
}

void OvAdventureGameManager::DropPendingSave()
{
    // Deleting null does nothing, so this may be called with no save pending. Resetting the
    // pointer keeps a second call from freeing the document twice.
    delete m_pPendingSave;
    m_pPendingSave = nullptr;
}

OvAttribute* OvAdventureGameManager::FindAttributesByName(OvAttribute* pRoot, const char* pcName,
                                                          std::vector<OvAttribute*>& rList, OvAttribute* pStart)
{
    // Matches come back in two ways: a match on the starting attribute is returned, while matches
    // below it are appended to the list in document order. The test looks for the name anywhere in
    // the attribute's name, ignoring case. A matching child is listed without searching inside it.
    OvAttribute* pAt = pStart ? pStart : pRoot;
    if (!pAt)
        return nullptr;
    if (ContainsNoCase(pAt->m_Name.GetCString(), pcName))
        return pAt;
    for (int32_t i = 0; i < pAt->GetChildCount(); ++i)
    {
        OvAttribute* pChild = pAt->GetChild(i);
        if (ContainsNoCase(pChild->m_Name.GetCString(), pcName))
        {
            rList.push_back(pChild);
            continue;
        }
        for (int32_t j = 0; j < pChild->GetChildCount(); ++j)
        {
            // Each grandchild becomes the start of its own search. For root > A > Stage, neither
            // root nor A matches, the call on Stage returns it, and it is listed here.
            if (OvAttribute* pFound = FindAttributesByName(pRoot, pcName, rList, pChild->GetChild(j)))
                rList.push_back(pFound);
        }
    }
    return nullptr;
}

// --- Restoring ---------------------------------------------------------------------------------

void OvAdventureGameManager::RestoreCheckpoint(OvXmlDocument* pSave)
{
    BeginRestore(pSave);
}

void OvAdventureGameManager::BeginRestore(OvXmlDocument* pSave)
{
    // Takes ownership of the document. If it was the pending save, that pointer is cleared first,
    // so DropPendingSave cannot delete a document still being restored.
    if (pSave == m_pPendingSave)
        m_pPendingSave = nullptr;
    // An unfinished earlier restore loses its document here, unless the same document is passed
    // again.
    if (m_pRestoreState != pSave)
        delete m_pRestoreState;
    m_pRestoreState = pSave;
    // A null save leaves no restore state, so IsRestoreComplete answers true at once.
    if (!pSave)
        return;

    OvApp* pApp = OvGetApp();
    OvAttribute& root = pSave->GetRoot();
    const char* pcSource = pSave->GetFileName().IsEmpty() ? "save game" : pSave->GetFileName().GetCString();
    // Names the save as the source while its attributes are read. The previous source is kept and
    // put back after the pending pointers are resolved.
    const char* pcOuterSource = OV_RTTI::SetReadSource(pcSource);
    bool bFlagsReported = false;
    for (int32_t i = 0; pApp && i < root.GetChildCount(); ++i)
    {
        OvAttribute* pEntry = root.GetChild(i);
        const char* pcKey = pEntry->m_Name.GetCString();
        // Only node entries start with "I-"; manager groups and "Stage" are passed over. The child
        // count is checked because the first child's text is used as the node's name below.
        if (std::strncmp(pcKey, "I-", 2) != 0 || pEntry->GetChildCount() == 0)
            continue;
        OvClassId cManager = 0;
        OvClassId cNode = 0;
        ParseFourCcPair(pcKey + 2, &cManager, &cNode);
        // The second code of the pair selects the manager. A node that is not in the loaded level
        // is skipped, and the remaining entries are still applied.
        OvManagerBase* pManager = pApp->FindManagerOfClassId(cNode);
        OvSgNode* pNode = pManager ? pManager->FindSgNodeByName(pEntry->GetChild(0)->m_Text.GetCString()) : nullptr;
        if (!pNode)
            continue;
        // The save decides the node's state bits as a project file does; where the
        // node lies, whether it owns its name and its life state stay the engine's.
        const uint32_t uiBase = pNode->m_uiBaseFlags;
        const uint32_t uiExt = pNode->m_uiExtFlags;
        pNode->ReadAttributes(pEntry);
        // The exclusive-or leaves a bit set only where reading changed it. The report appears once
        // per restore, however many nodes are affected.
        if (((pNode->m_uiBaseFlags ^ uiBase) & Bnf_FromFile) && !bFlagsReported)
        {
            std::fprintf(stderr, "%s: \"FromFile\" of OvNodeBase is set by the engine, not by a file: ignored [%s]\n",
                         pcSource, pNode->GetNameOrDefault());
            bFlagsReported = true;
        }
        // Bits inside the mask come from the save, the others from before the read. With an
        // example mask of 0x0F, 0x35 read from the save and 0xA2 before, the result is 0xA5.
        pNode->m_uiBaseFlags = (pNode->m_uiBaseFlags & OV_PROJECT_FILE_BASE_BITS) | (uiBase & ~OV_PROJECT_FILE_BASE_BITS);
        pNode->m_uiExtFlags = (pNode->m_uiExtFlags & OV_PROJECT_FILE_EXT_BITS) | (uiExt & ~OV_PROJECT_FILE_EXT_BITS);
        // Gives back the reference that came with the lookup by name.
        OvNodeBase::Release(pNode);
    }
    // Runs once after the loop, so a pointer to another node does not depend on the order of the
    // entries.
    OvDataTypeTable::ResolvePendingNodePointers();
    OV_RTTI::SetReadSource(pcOuterSource);

    // Two separate passes: all managers are marked as restoring before the first one loads its
    // state.
    ForEachManager([](OvManagerBase* pManager) { pManager->SetRestoring(1); });
    ForEachManager([&](OvManagerBase* pManager) { pManager->LoadState(pSave); });
}

bool OvAdventureGameManager::IsRestoreComplete()
{
    if (!m_pRestoreState)
        return true;
    bool bComplete = true;
    // After the first manager that is not finished, the walk goes on but IsStateLoaded is no
    // longer called. One unfinished manager is enough for false.
    ForEachManager([&](OvManagerBase* pManager) { bComplete = bComplete && pManager->IsStateLoaded(); });
    return bComplete;
}

void OvAdventureGameManager::EndRestore()
{
    // The marks are removed first, then the document goes. It was kept until now because the
    // managers were given it in LoadState and may take longer than that call to finish.
    ForEachManager([](OvManagerBase* pManager) { pManager->SetRestoring(0); });
    delete m_pRestoreState;
    m_pRestoreState = nullptr;
}

void OvAdventureGameManager::LoadManagerState(OvXmlDocument* pDocument)
{
    // An act-start save has no such group, so music and time stay as they are.
    OvAttribute* pGroup = pDocument ? pDocument->GetRoot().FindChild("AdventureGameManager") : nullptr;
    if (!pGroup)
        return;
    OvAdventureGameProfileServices& rServices = ProfileServices();
    for (int32_t i = 0; i < pGroup->GetChildCount(); ++i)
    {
        OvAttribute* pItem = pGroup->GetChild(i);
        const bool bInventory = pItem->IsNamed("Inventory");
        if (bInventory || pItem->IsNamed("Objectives"))
        {
            // An actor that is not in the level ends the group here.
            OvString actorName;
            if (!::ReadAttributes(pItem, {{"ActorName", "OvS", &actorName}}))
                return;
            // SaveManagerState writes music and time after the actors, so leaving at an unknown
            // actor also leaves those two unread.
            OvSgNode* pNode = FindSgNodeByName(actorName.GetCString());
            OvSgActorNode* pActor = pNode ? ActorOf(pNode) : nullptr;
            if (!pActor)
            {
                OvNodeBase::Release(pNode);
                return;
            }
            if (bInventory)
                rServices.LoadInventory(pActor, pItem);
            else
                rServices.LoadObjectives(pActor, pItem);
            // The node found by name is held until the service has finished with the actor derived
            // from it.
            OvNodeBase::Release(pNode);
        }
        else if (pItem->IsNamed("Music"))
        {
            OvApp* pApp = OvGetApp();
            OvNodeBase* pFound = pApp ? pApp->FindNodeByName(pItem->m_Text.GetCString()) : nullptr;
            // A name that finds nothing, or a node that is not an audio definition, leaves the
            // saved music unchanged.
            if (auto* pMusic = dynamic_cast<OvDefAudioNode*>(pFound))
                m_pSavedMusic = pMusic;
            OvNodeBase::Release(pFound);
        }
        else if (pItem->IsNamed("Time"))
            m_fActTime = float(std::strtol(pItem->m_Text.GetCString(), nullptr, 10));
    }
}
