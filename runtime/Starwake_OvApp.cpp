/*
 * Carries the game from start-up to exit. OnStart adds the bloom and grid nodes, registers the
 * profiles, then turns the command line into an act load or the front end. LoadEpisodeAct issues
 * the file request and raises m_bLoadPending; a later Update finds the request finished, takes its
 * result as the new act root and lowers the flag. Node fields hold counted references, so they are
 * replaced through Hold and Drop or by an explicit release. The launcher and the alert are
 * process-wide atomics, shared by whatever application object exists.
 */
#include "runtime/Starwake_OvApp.h"

#include <spawn.h>
#include <sys/random.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "core/OvCString.h"
#include "core/OvDefNode.h"
#include "core/OvFile.h"
#include "core/OvManagerBase.h"
#include "core/OvMessage.h"
#include "core/OvSgNode.h"
#include "runtime/OvDefAsyncFileHandle.h"
#include "runtime/OvFileManagerBase.h"
#include "runtime/OvGameNeighbours.h"
#include "runtime/OvNeighbourInterfaces.h"
#include "runtime/OvReleasedEpisodes.h"
#include "runtime/Starwake_UserProfile.h"
#include "runtime/Starwake_UserProfile_Fenn.h"
#include "runtime/Starwake_UserProfile_Quill.h"

extern char** environ;

const char* const g_apcStarwakeWebPages[STARWAKE_WEB_PAGE_COUNT] = {
    "https://www.starwake.example/episode1/",
    "https://www.starwake.example/episode2/",
    "https://www.starwake.example/episode3/",
    "https://www.starwake.example/episode4/",
};

namespace
{
std::atomic<Starwake_Launcher> g_pfnLauncher{nullptr};
std::atomic<Starwake_InformationAlert> g_pfnAlert{nullptr};

// A manager's interface, or null when the manager is absent or lacks it.
template <class T>
T* As(OvManagerBase* pManager)
{
    // A null pManager passes through as null, so callers hand over a cached pointer or a
    // FindManager answer without testing it first.
    return dynamic_cast<T*>(pManager);
}

// Replaces a counted reference (null for none); the new node is held first.
void Hold(OvNodeBase*& rpField, OvNodeBase* pNode)
{
    // Taking the new reference before giving up the old one matters when both are the same node: a
    // count of 1 goes to 2 and back to 1, where the reverse order would reach 0 and destroy the
    // node.
    if (pNode)
        pNode->AddRef();
    OvNodeBase* pOld = rpField;
    rpField = pNode;
    OvNodeBase::Release(pOld);
}

// Clears the field before releasing, so that code run by the node's destruction finds null there
// and not a node on its way out. An empty field is fine, and a second call does nothing more.
void Drop(OvNodeBase*& rpField)
{
    OvNodeBase* pOld = rpField;
    rpField = nullptr;
    OvNodeBase::Release(pOld);
}


// Bytes from the system's random source; should it fail, from a generator
// seeded with the time, the process and the address of the buffer.
void FillRandomBytes(uint8_t* pucBytes, size_t uiCount)
{
    size_t uiDone = 0;
    while (uiDone < uiCount)
    {
        // One call may deliver fewer bytes than asked, so the loop continues from uiDone. An
        // interrupted call is repeated; any other failure leaves the loop, and the bytes already
        // obtained are kept.
        const ssize_t iGot = getrandom(pucBytes + uiDone, uiCount - uiDone, 0);
        if (iGot > 0)
            uiDone += size_t(iGot);
        else if (iGot < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    if (uiDone == uiCount)
        return;
    // The seed sequence keeps the low 32 bits of each value. Several sources are mixed so that two
    // processes started at the same moment still differ, by process number at least.
    std::seed_seq seeds{uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()),
                        uint64_t(std::chrono::system_clock::now().time_since_epoch().count()), uint64_t(getpid()),
                        uint64_t(reinterpret_cast<uintptr_t>(pucBytes))};
    std::mt19937_64 generator(seeds);
    for (; uiDone < uiCount; ++uiDone)
        pucBytes[uiDone] = uint8_t(generator() >> 56);
}

// Accepts the digits GetPlayerId writes, lower case alone: an identifier file with 'A' to 'F' in
// it is rejected and replaced by a new identifier.
bool IsPlayerIdCharacter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}
}  // namespace

// --- Platform hooks -------------------------------------------------------------------------

void Starwake_ShowInformationAlertAndExitFallback(const char* pcText)
{
    std::fprintf(stderr, "%s\n", pcText ? pcText : "");
    std::fflush(stderr);
    std::exit(1);
}

int Starwake_SpawnLauncher(const char* const* ppcArgv)
{
    if (!ppcArgv || !ppcArgv[0])
        return 0;
    pid_t pid = 0;
    // The arguments go to the program as they are: no shell ever sees them.
    const int iError = posix_spawnp(&pid, ppcArgv[0], nullptr, nullptr, const_cast<char* const*>(ppcArgv), environ);
    return iError == 0 ? 1 : 0;
}

// The exchange stores the new hook and yields the old one in a single step, so a caller can put
// back what it replaced. The answer is null when the default was in force, and passing that null
// back restores the default.
Starwake_Launcher Starwake_OvApp::SetLauncher(Starwake_Launcher pfnLauncher)
{
    return g_pfnLauncher.exchange(pfnLauncher);
}

Starwake_InformationAlert Starwake_OvApp::SetInformationAlert(Starwake_InformationAlert pfnAlert)
{
    return g_pfnAlert.exchange(pfnAlert);
}

Starwake_Launcher Starwake_OvApp::GetLauncher()
{
    // Loaded once into a local: testing and returning two separate loads could answer null if the
    // hook were cleared between them.
    Starwake_Launcher pfn = g_pfnLauncher.load();
    return pfn ? pfn : &Starwake_SpawnLauncher;
}

Starwake_InformationAlert Starwake_OvApp::GetInformationAlert()
{
    Starwake_InformationAlert pfn = g_pfnAlert.load();
    return pfn ? pfn : &Starwake_ShowInformationAlertAndExitFallback;
}

// --- Construction ---------------------------------------------------------------------------

Starwake_OvApp::Starwake_OvApp()
{
    m_iWidth = 1280;
    m_iHeight = 720;
    m_iColourBits = 32;
    m_iDepthBits = 24;
    m_bWindowed = 1;
    m_bAlternateMode = 0;
    SetName(STARWAKE_TITLE);
    GrowArrayInit(&m_UserProfiles);
    m_UserProfiles.m_uiGrowStep = 1;
}

Starwake_OvApp::~Starwake_OvApp()
{
    // Done first, while the request pair and the object are still whole. It needs no manager, just
    // the pair, the page table and the launcher.
    OpenPendingUrl();
    OvNodeBase::Release(m_pPendingLoad);
    m_pPendingLoad = nullptr;
    Drop(m_pScreenNode);
    Drop(m_pActRoot);
    Drop(m_pBloomNode);
    Drop(m_pGridInstance);
    GrowArrayFree(&m_UserProfiles);
}

// --- Neighbours ------------------------------------------------------------------------------

OvFileManagerBase* Starwake_OvApp::GetFiles() const
{
    return As<OvFileManagerBase>(m_apCachedManagers[OvCached_File]);
}

OvGraphicsSettingsInterface* Starwake_OvApp::GetGraphics() const
{
    return As<OvGraphicsSettingsInterface>(m_apCachedManagers[OvCached_Window]);
}

OvAdventureGameInterface* Starwake_OvApp::GetAdventureGame()
{
    return As<OvAdventureGameInterface>(FindManager(OV_ADVENTURE_GAME_MANAGER_NAME));
}

// --- The frame --------------------------------------------------------------------------------

void Starwake_OvApp::Update()
{
    OvManagerBase* pAdventureManager = FindManager(OV_ADVENTURE_GAME_MANAGER_NAME);
    OvAdventureGameInterface* pAdventure = As<OvAdventureGameInterface>(pAdventureManager);
    // Handed over on every frame, before the early returns below, so a count fetched later reaches
    // the manager at the next Update whether or not an act is loading.
    if (pAdventure)
        pAdventure->SetReleasedEpisodeCount(m_iReleasedEpisodes);

    if (m_bLoadPending != 1)
        return;
    // A request the file manager never made cannot finish: it counts as a
    // finished load that produced nothing.
    if (m_pPendingLoad && m_pPendingLoad->GetState() != OV_JOB_FINISHED)
        return;
    OvNodeBase* pRoot = m_pPendingLoad ? m_pPendingLoad->TakeResult() : nullptr;
    // The old root is released after the field holds the new one, so nothing run by its
    // destruction can reach it through m_pActRoot. When the load produced nothing, the field
    // becomes null and the old act goes all the same.
    OvNodeBase* pOld = m_pActRoot;
    m_pActRoot = pRoot;  // TakeResult handed its reference over
    OvNodeBase::Release(pOld);
    OvNodeBase::Release(m_pPendingLoad);
    m_pPendingLoad = nullptr;
    m_bLoadPending = 0;
    // Ends the restoring state that LoadEpisodeAct began. Both use the same manager, found by name
    // each time, so one that is absent is skipped in both places.
    if (pAdventureManager)
        pAdventureManager->SetRestoring(0);
}

void Starwake_OvApp::HandleMessage(OvMessage* pMessage)
{
    if (pMessage && pMessage->GetFlag())
        OvNodeBase::HandleMessage(pMessage);
}

// --- Start-up ----------------------------------------------------------------------------------

int Starwake_OvApp::OnStart()
{
    OvManagerBase* pSceneGraph = m_apCachedManagers[OvCached_SceneGraph];
    // FindSgNodeByName's answer is a counted reference: it is given back at the end of this
    // method, so a return added in between must release it too.
    OvSgNode* pScene = pSceneGraph ? pSceneGraph->FindSgNodeByName("OvDefaultScene") : nullptr;

    OvNodeBase* pBloom = CreateNodeByClassName(OvString("OvSgBloom"), 1);
    Drop(m_pBloomNode);
    m_pBloomNode = pBloom;  // the factory's reference
    if (pScene && pBloom)
    {
        if (auto* pBloomNode = dynamic_cast<OvSgNode*>(pBloom))
            pScene->AddChild(pBloomNode);
    }

    if (auto* pCameras = As<OvCameraManagerInterface>(m_apCachedManagers[OvCached_Camera]))
        pCameras->SetCameraState(pCameras->GetCameraState() | OV_CAMERA_STATE_NO_LOADED_CAMERAS);

    if (OvManagerBase* pGadgets = FindManager(OV_GADGET_MANAGER_NAME))
    {
        if (OvDefNode* pGrid = pGadgets->FindDefNodeByName("GadTools_Grid"))
        {
            OvSgNode* pInstance = pGrid->CreateInstance(0, nullptr, nullptr, 1);
            Drop(m_pGridInstance);
            m_pGridInstance = pInstance;  // CreateInstance's reference
            if (pInstance)
            {
                if (pScene)
                    pScene->AddChild(pInstance);
                // Neither updated nor drawn: the grid is there for the overlay to switch on.
                pInstance->m_uiBaseFlags &= ~Bnf_Enabled;
            }
            // Gives back the definition's reference from FindDefNodeByName. The instance has its
            // own, now in m_pGridInstance.
            OvNodeBase::Release(pGrid);
        }
    }

    if (auto* pOverlay = As<OvDebugModeInterface>(m_apCachedManagers[OvCached_ROS]))
        pOverlay->SetDebugMode(0);

    // The list must be filled before ReadGameSwitches, which looks "-User" names up in it.
    m_UserProfiles.Append(static_cast<void*>(Starwake_UserProfile::GetPlayer()));
    // Converted to Starwake_UserProfile* before void*, because the reader casts the void* straight
    // back to that type. Storing the derived pointer directly would give a wrong address if the
    // base did not lie at its start.
    m_UserProfiles.Append(static_cast<void*>(static_cast<Starwake_UserProfile*>(Starwake_UserProfile_Quill::Get())));
    m_UserProfiles.Append(static_cast<void*>(static_cast<Starwake_UserProfile*>(Starwake_UserProfile_Fenn::Get())));

    int32_t iEpisode = -1;
    int32_t iAct = 0;
    ReadGameSwitches(iEpisode, iAct);
    // An act names an act of an episode: alone it starts nothing, and says so.
    if (iEpisode < 0 && iAct > 0)
        std::printf("-Act %d needs -Episode; showing the front end.\n", iAct);
    // May turn the act into 0, which sends the test below to the front end although an episode was
    // asked for.
    if (iEpisode >= 0)
        iAct = ChooseInstalledAct(iEpisode, iAct);
    if (iEpisode >= 0 && iAct > 0)
    {
        LoadEpisodeAct(iEpisode, iAct);
    }
    else
    {
        // With no request made, the flag must be down, or the next Update would take the missing
        // request for an empty load and clear the act root.
        m_bLoadPending = 0;
        if (auto* pMenus = As<OvMenuScreenInterface>(FindManager(OV_MENU_MANAGER_NAME)))
            pMenus->SwitchToScreen(1);
    }

    OvNodeBase::Release(pScene);
    return 1;
}

// Both the check in ChooseInstalledAct and the load in LoadEpisodeAct build their path here, so
// the file tested is the file requested. Episode 2, act 3 in folder "Data" gives
// "Data/Workspace/Episode2_Act3.rur". Without an adventure-game manager the default folder for the
// episode is used.
OvString Starwake_OvApp::GetActWorkspacePath(int32_t iEpisode, int32_t iAct)
{
    OvAdventureGameInterface* pAdventure = GetAdventureGame();
    const OvString folder =
        pAdventure ? pAdventure->GetEpisodeDataFolder(iEpisode) : OvDefaultEpisodeDataFolder(iEpisode);
    OvString path;
    path.Format("%s/Workspace/Episode%d_Act%d.rur", folder.GetCString(), iEpisode, iAct);
    return path;
}

int32_t Starwake_OvApp::ChooseInstalledAct(int32_t iEpisode, int32_t iAct)
{
    OvFileManagerBase* pFiles = GetFiles();
    // Nothing can be tested without a file manager, so the requested act is answered unchecked.
    if (!pFiles)
        return iAct <= 0 ? 1 : iAct;
    auto Installed = [&](int32_t i) { return pFiles->FileExists(GetActWorkspacePath(iEpisode, i).GetCString()); };
    const int32_t iAsked = iAct <= 0 ? 1 : iAct;
    if (Installed(iAsked))
        return iAsked;
    // As for an act number of 0 or less: the episode's first act, else the
    // front end. A black window would not say what was wrong.
    const OvString asked = GetActWorkspacePath(iEpisode, iAsked);
    // Act 1 is not tried again when it was the one asked for. With only act 1 present, a request
    // for act 5 answers 1 and a request for 0 has already returned 1 above; with neither present
    // the answer is 0.
    if (iAsked != 1 && Installed(1))
    {
        std::printf("Episode %d has no act %d (no workspace %s); starting act 1.\n", iEpisode, iAsked,
                    asked.GetCString());
        std::fflush(stdout);
        return 1;
    }
    std::printf("Episode %d is not installed (no workspace %s); showing the front end.\n", iEpisode,
                asked.GetCString());
    std::fflush(stdout);
    return 0;
}

// Fills the two results and applies the other switches as it meets them. For "-Episode 2 -Act 3"
// the index moves from 0 to 1 to read 2, the loop takes it to 2, and "-Act" moves it to 3 to read
// 3. A switch given twice keeps its last value.
void Starwake_OvApp::ReadGameSwitches(int32_t& riEpisode, int32_t& riAct)
{
    riEpisode = -1;
    riAct = 0;
    const int32_t iCount = m_Arguments.GetCount();
    // Each test looks at the argument the index points at by then; a value
    // switch given last has nothing after it and reads nothing.
    for (int32_t i = 0; i < iCount; ++i)
    {
        if (m_Arguments[i].IsEqualCString("-User") && m_UserProfiles.GetCount() != 0 && i + 1 < iCount)
        {
            const OvString& name = m_Arguments[i + 1];
            for (uint32_t j = 0; j < m_UserProfiles.GetCount(); ++j)
            {
                auto* pProfile = static_cast<Starwake_UserProfile*>(m_UserProfiles.Get(j));
                if (pProfile && pProfile->m_Name.IsEqual(name))
                {
                    m_pSelectedProfile = pProfile;
                    pProfile->Apply();
                    // Steps over the name once a profile has matched. With no match the index
                    // stays, and the selected profile is unchanged.
                    ++i;
                    break;
                }
            }
        }
        if (m_Arguments[i].IsEqualCString("-RecordCheckpoints"))
        {
            if (auto* pAdventure = GetAdventureGame())
                pAdventure->StartCheckpointRecording();
        }
        // Ends the walk here: arguments after this one are not looked at, while values read before
        // it stand.
        if (m_Arguments[i].IsEqualCString("-GameDifficulty"))
            return;
        // Compared without regard to case, so "-episode" works as well. The check on i + 1 keeps
        // the step below inside the list.
        if (StringCompareNoCase(m_Arguments[i].GetCString(), "-Episode") == 0 && i + 1 < iCount)
        {
            ++i;
            riEpisode = ParseDecimal(m_Arguments[i].GetCString());
        }
        if (StringCompareNoCase(m_Arguments[i].GetCString(), "-Act") == 0 && i + 1 < iCount)
        {
            ++i;
            riAct = ParseDecimal(m_Arguments[i].GetCString());
        }
        if (m_Arguments[i].IsEqualCString("-NoAudio"))
        {
            if (auto* pAudio = As<OvMasterVolumeInterface>(m_apCachedManagers[OvCached_Audio]))
                pAudio->SetMasterVolume(0.0f);
        }
    }
}

// --- Acts -----------------------------------------------------------------------------------------

void Starwake_OvApp::LoadEpisodeAct(int32_t iEpisode, int32_t iAct)
{
    ValidateManagers();
    // Callers other than OnStart may pass 0 or less, and the path, the fields and the managers
    // below must all get the same act number.
    if (iAct <= 0)
        iAct = 1;

    OvManagerBase* pAdventureManager = FindManager(OV_ADVENTURE_GAME_MANAGER_NAME);
    OvAdventureGameInterface* pAdventure = As<OvAdventureGameInterface>(pAdventureManager);
    const OvString path = GetActWorkspacePath(iEpisode, iAct);

    OvManagerBase* pWindows = m_apCachedManagers[OvCached_Window];
    OvNodeBase* pWindow = pWindows ? pWindows->FindSgNodeByName("OvDefaultWindow") : nullptr;

    // A request still under way is dropped: its result would belong to the old act.
    OvNodeBase::Release(m_pPendingLoad);
    m_pPendingLoad = nullptr;
    if (OvFileManagerBase* pFiles = GetFiles())
    {
        OvNodeBase* pAnswer =
            pFiles->RequestFileLoad(path.GetCString(), STARWAKE_ACT_LOAD_FLAGS, &pWindow, nullptr, nullptr);
        m_pPendingLoad = dynamic_cast<OvDefAsyncFileHandle*>(pAnswer);
        // An asynchronous request answers its record; anything else is not a
        // request this application can follow, and the load counts as empty.
        if (!m_pPendingLoad)
            OvNodeBase::Release(pAnswer);
        else if (m_bWaitForActLoads)
            m_pPendingLoad->Wait();
    }
    OvNodeBase::Release(pWindow);

    m_iEpisode = iEpisode;
    m_iAct = iAct;
    if (pAdventure)
    {
        pAdventure->SetCurrentEpisode(iEpisode);
        pAdventure->SetCurrentAct(iAct);
    }
    if (pAdventureManager)
        pAdventureManager->SetRestoring(1);

    if (auto* pInventory = As<OvItemTableInterface>(FindManager(OV_INVENTORY_MANAGER_NAME)))
        pInventory->LoadItemTable();
    if (auto* pObjectives = As<OvObjectivesInterface>(FindManager(OV_OBJECTIVES_MANAGER_NAME)))
        pObjectives->LoadObjectives(-1, -1, 0);

    // Raised even when no request could be made. Update then treats the load as finished and
    // empty, and takes the manager out of its restoring state.
    m_bLoadPending = 1;
    if (pAdventure)
        pAdventure->SetLoading(1);
}

// The grid must leave the tree before its reference is dropped, since the scene it was added to in
// OnStart is a separate holder. Both fields end up null, so the destructor finds nothing more to
// release there.
int Starwake_OvApp::OnEndSession()
{
    if (auto* pGrid = dynamic_cast<OvSgNode*>(m_pGridInstance))
        pGrid->RemoveFromTree(1, 1);
    Drop(m_pGridInstance);
    DropActRoot();
    return 1;
}

void Starwake_OvApp::DropActRoot()
{
    Drop(m_pActRoot);
}

// --- Values kept for the game's screens ---------------------------------------------------------

OvNodeBase* Starwake_OvApp::GetScreenNode()
{
    // The reference added here belongs to the caller, who must release it; the field keeps its
    // own.
    if (m_pScreenNode)
        m_pScreenNode->AddRef();
    return m_pScreenNode;
}

void Starwake_OvApp::SetScreenNode(OvNodeBase* pNode)
{
    Hold(m_pScreenNode, pNode);
}

void Starwake_OvApp::StartSettleCount()
{
    OvApp::StartSettleCount();
    DropActRoot();
    Drop(m_pScreenNode);
}

void Starwake_OvApp::FetchReleasedEpisodeCount()
{
    m_iReleasedEpisodes = QueryReleasedEpisodeCount();
}

// Passes on the manager's own answer; 0 also stands for having no manager to ask.
int Starwake_OvApp::SaveGame()
{
    OvAdventureGameInterface* pAdventure = GetAdventureGame();
    return pAdventure ? pAdventure->WriteSaveGame() : 0;
}

void Starwake_OvApp::OpenPendingUrl()
{
    if (m_WebPage.m_iRequest != 1)
        return;
    // Cleared before the index is checked, so a request with a bad index is used up too, and the
    // call from the destructor cannot repeat one already served.
    m_WebPage.m_iRequest = 0;
    const int32_t iIndex = m_WebPage.m_iIndex;
    // The front end writes the index; one outside the table opens nothing.
    if (iIndex < 0 || iIndex >= STARWAKE_WEB_PAGE_COUNT)
        return;
    const char* const apcArguments[] = {"xdg-open", g_apcStarwakeWebPages[iIndex], nullptr};
    GetLauncher()(apcArguments);
}

// --- Player identifier ---------------------------------------------------------------------------

const char* Starwake_OvApp::GetPlayerId()
{
    // A first character other than 0 marks a complete identifier: ReadPlayerId fills the array
    // after its checks have passed, and the code below writes all 40 digits. Later calls therefore
    // touch no file.
    if (m_acPlayerId[0] != 0)
        return m_acPlayerId;

    const OvString folder = GetSettingsFolder();
    OvString path = folder;
    path.AppendCString(STARWAKE_PLAYER_ID_FILE);
    OvFileManagerBase* pFiles = GetFiles();
    // Tested first: a missing file is the usual first run, not worth a message.
    if (pFiles && !folder.IsEmpty() && pFiles->FileExists(path.GetCString()) && ReadPlayerId(path))
        return m_acPlayerId;

    // Random, not derived from the machine or the user: the report carries it
    // and nothing else should be learnt from it.
    static const char s_acDigits[] = "0123456789abcdef";
    // Two digits come from each byte, so 40 characters need 20 bytes.
    uint8_t aucBytes[STARWAKE_PLAYER_ID_LENGTH / 2];
    FillRandomBytes(aucBytes, sizeof(aucBytes));
    for (size_t i = 0; i < sizeof(aucBytes); ++i)
    {
        // High half first: the byte 0xA7 becomes "a7".
        m_acPlayerId[2 * i] = s_acDigits[aucBytes[i] >> 4];
        m_acPlayerId[2 * i + 1] = s_acDigits[aucBytes[i] & 0xFu];
    }
    m_acPlayerId[STARWAKE_PLAYER_ID_LENGTH] = 0;

    if (pFiles && !folder.IsEmpty())
    {
        // On a first run the folder may not exist yet, so it is made before the file. Neither
        // result is checked: if the write fails, the identifier serves this run and the next run
        // makes another.
        pFiles->CreateDirectory(folder.GetCString());
        pFiles->ReplaceTextFile(
            path.GetCString(),
            [](OvFile* pFile, void* pId) { return pFile->Printf("%s\n", static_cast<const char*>(pId)) > 0 ? 1 : 0; },
            m_acPlayerId);
    }
    return m_acPlayerId;
}

// Checks the whole text in a local buffer and copies it to m_acPlayerId at the end, so a rejected
// file leaves the field empty for GetPlayerId to fill.
bool Starwake_OvApp::ReadPlayerId(const OvString& path)
{
    std::unique_ptr<OvFile> pFile(OpenText(path.GetCString(), 1));
    if (!pFile)
        return false;
    // 48 bytes, of which up to 47 are read: the 40 digits and as many as 7 more, enough to notice
    // a longer run of digits or trailing text. The last byte stays 0.
    char acText[STARWAKE_PLAYER_ID_LENGTH + 8] = {};
    uint32_t uiCount = 0;
    // The result is ignored because a proper file is shorter than the 47 bytes asked for; uiCount
    // tells how much arrived. The digits and one newline give 41, an empty file 0, which fails the
    // length test.
    pFile->ReadCount(sizeof(acText) - 1, acText, uiCount);
    size_t uiLength = 0;
    while (uiLength < uiCount && IsPlayerIdCharacter(acText[uiLength]))
        ++uiLength;
    // Exactly the identifier, then only the line end.
    if (uiLength != STARWAKE_PLAYER_ID_LENGTH)
        return false;
    for (size_t i = uiLength; i < uiCount; ++i)
    {
        if (acText[i] != '\r' && acText[i] != '\n')
            return false;
    }
    std::memcpy(m_acPlayerId, acText, STARWAKE_PLAYER_ID_LENGTH);
    m_acPlayerId[STARWAKE_PLAYER_ID_LENGTH] = 0;
    return true;
}
