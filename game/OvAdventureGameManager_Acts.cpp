// The adventure-game manager's per-frame update and its episodes and acts: the
// episode order, the act load and its countdown, the end of an act with its
// teardown, learning the act from the loaded project, and the title and
// credits packages.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "actor/OvSgActorNode.h"
#include "core/OvStringIdHash.h"
#include "game/OvAdventureGameActorHooks.h"
#include "game/OvAdventureGameEngine.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvSgAdventureGame_CameraController.h"
#include "logic/OvTriggerVolumeManager.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvApp.h"
#include "world/OvCameraManager.h"
#include "world/OvSceneGraphManager.h"
#include "world/OvSgCameraNode.h"
#include "ui/OvAdventureGame_VelaBase.h"
#include "ui/OvVelaToolNode.h"

const int32_t EpisodeOrderTable[OV_EPISODE_POSITIONS] = {0, 2, 1, 4, 3};

namespace
{
struct UiIds
{
    uint32_t m_uiTitleScene = StringIdHash("TITLETXT");
    uint32_t m_uiTitle = StringIdHash("TITLETXT\\TITLETXT");
    uint32_t m_uiWriter = StringIdHash("TITLETXT\\TITLETXT\\WRITER");
    uint32_t m_uiCreditsScene = StringIdHash("END_CREDITS");
    uint32_t m_uiAllCredits = StringIdHash("END_CREDITS\\ALLCREDITS");
    uint32_t m_uiAnimStart = StringIdHash("ANIM_START");
    uint32_t m_uiAnimEnd = StringIdHash("ANIM_END");
    uint32_t m_uiAnimStop = StringIdHash("ANIM_STOP");
};
const UiIds& Ids()
{
    static const UiIds s_Ids;
    return s_Ids;
}

bool TextContainsNoCase(const std::string& text, const char* pcPart)
{
    std::string upper = text;
    std::string part = pcPart;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : part)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper.find(part) != std::string::npos;
}

void RemoveAll(std::string& rText, const char* pcPart)
{
    const std::string part = pcPart;
    for (size_t at = rText.find(part); at != std::string::npos; at = rText.find(part, at))
        rText.erase(at, part.size());
}

// A decimal number at the start of the text as "%d" reads it; 0 for none.
int32_t LeadingNumber(const std::string& text)
{
    int iValue = 0;
    return std::sscanf(text.c_str(), "%d", &iValue) == 1 ? int32_t(iValue) : 0;
}
}  // namespace

uint32_t AgTitleSceneId() { return Ids().m_uiTitleScene; }
uint32_t AgTitleId() { return Ids().m_uiTitle; }
uint32_t AgTitleWriterId() { return Ids().m_uiWriter; }
uint32_t AgCreditsSceneId() { return Ids().m_uiCreditsScene; }
uint32_t AgAllCreditsId() { return Ids().m_uiAllCredits; }
uint32_t AgLabelAnimStart() { return Ids().m_uiAnimStart; }
uint32_t AgLabelAnimEnd() { return Ids().m_uiAnimEnd; }
uint32_t AgLabelAnimStop() { return Ids().m_uiAnimStop; }

// --- The frame ------------------------------------------------------------------------------------

void OvAdventureGameManager::Update()
{
    OvAdventureGameEngine& rEngine = Engine();
    // A game's success that ends the act (its script asks in its callback)
    // first plays its end and shows its result panel until the player closes
    // it: the act's end and the load screen would cover it before it is read.
    if (m_bEndActRequested && !Screens().IsMiniGameShowingResult())
    {
        m_bEndActRequested = 0;
        EndAct(1);
    }
    if (m_bActEnding)
        rEngine.CollectScriptGarbage();
    if (m_pSpeechController && !m_bActEnding && m_iEpisode == 2 && m_iAct != -1)
        m_pSpeechController->Update();
    if (m_bActEnding && !rEngine.IsSettling())
        StepTeardown();
    StepEndOfEpisode();
    StepStartedWithoutMenus();
    StepSoundBank();
    StepActLoad();
    if (m_bPlayerDead)
    {
        m_fDeathTimer += rEngine.GetFrameDelta();
        if (m_fDeathTimer >= OV_DEATH_RETRY_SECONDS)
        {
            m_fDeathTimer = 0.0f;
            RetryAfterDeath();
            m_bPlayerDead = 0;
        }
    }
    UpdatePointerMode();
    PruneMenuSounds();
    if (m_iAct != -1 && m_iEpisode != -1 && !m_bActEnding && !rEngine.IsClockFrozen())
        m_fActTime += rEngine.GetFrameDelta();
    UpdateFollowCamera();
    if (m_iActLoadDelay >= 0)
    {
        --m_iActLoadDelay;
        if (m_iActLoadDelay == 0 && m_iRequestedEpisodeIndex != -1)
            BeginActLoad(m_iRequestedEpisodeIndex, m_iRequestedAct);
    }
    StepPackages();
    if (m_fDialogueCooldown != 0.0f)
        m_fDialogueCooldown = std::max(0.0f, m_fDialogueCooldown - rEngine.GetFrameDelta());
    if (m_iEpisode == 3)
        UpdateDangerLights();
}

void OvAdventureGameManager::StepTeardown()
{
    OvAdventureGameEngine& rEngine = Engine();
    DropModalScreens();
    rEngine.DetachCameraAreas();
    rEngine.SuspendScripts(0);
    m_bActEnding = 0;
    if (m_pCameraController && !m_pCameraController->GetParent())
    {
        OvApp* pApp = OvGetApp();
        OvManagerBase* pScenes = pApp ? pApp->GetCachedManager(OvCached_SceneGraph) : nullptr;
        OvSgNode* pScene = pScenes ? pScenes->FindSgNodeByName("OvDefaultScene") : nullptr;
        if (pScene)
            pScene->AddChild(m_pCameraController);
        OvNodeBase::Release(pScene);
    }
    // The follow camera lets the ended act's player and the default camera go:
    // the menus are drawn from the default camera as it was before any act.
    if (m_pCameraController)
    {
        m_pCameraController->SetTarget(nullptr);
        m_pCameraController->SetCamera(nullptr);
    }
    RestoreFrontEndCamera();
    LetGoEndedActScenes();
    rEngine.ValidateManagers();
    rEngine.RemoveAllBodies();
    ReleaseActorHooks();
    Screens().ResetScreenManager(OvGameScreen_Inventory);
    Screens().ShutdownFacts();
    Screens().ShutdownSubtitles();
    Screens().ShutdownDecision();
    if (!m_bActCompleted)
        return;
    m_bActCompleted = 0;
    if (m_iAct > 2)
    {
        // The episode is over: CONTINUE has no act left to resume.
        RemoveSaveGame(m_iEpisode);
        m_iAct = 4;
        OvNodeBase* pCutscene = rEngine.GetFrontEndCutscene();
        if (!pCutscene)
        {
            OvNodeBase* pLoaded = rEngine.LoadWorkspace("Data/Common/WorkSpace/Cutscene_FE_01.Rur");
            rEngine.SetFrontEndCutscene(pLoaded);
            OvNodeBase::Release(pLoaded);
        }
        OvNodeBase::Release(pCutscene);
        return;
    }
    // Saved at once: a program ended before the next act loads resumes it.
    WriteActStartSave(m_iEpisode, m_iAct + 1);
    const int32_t iPosition = FindEpisodePosition(m_iEpisode);
    m_iRequestedEpisodeIndex = iPosition;
    m_iRequestedAct = m_iAct;
    m_uiCheckpointCopyNumber = 0;
    m_fActTime = 0.0f;
    Screens().OpenLoadScreen(iPosition >= 0 ? EpisodeOrderTable[iPosition] : 0);
    m_iActLoadDelay = OV_ACT_LOAD_DELAY;
    m_iSoundBankState = 0;
}

void OvAdventureGameManager::KeepFrontEndLens()
{
    OvCameraManager* pCameras = OvCameraManager::Get();
    const OvSgCameraNode* pCamera = pCameras ? pCameras->GetDefaultCamera() : nullptr;
    if (!pCamera || m_bFrontEndLensKept)
        return;
    m_afFrontEndLens[0] = pCamera->VertFov;
    m_afFrontEndLens[1] = pCamera->HorizFov;
    m_afFrontEndLens[2] = pCamera->NearZ;
    m_afFrontEndLens[3] = pCamera->FarZ;
    m_bFrontEndLensKept = true;
}

void OvAdventureGameManager::RestoreFrontEndCamera()
{
    OvCameraManager* pCameras = OvCameraManager::Get();
    OvSgCameraNode* pCamera = pCameras ? pCameras->GetDefaultCamera() : nullptr;
    if (!pCamera)
        return;
    // Where it stood before any act: at the scene's origin, unturned.
    if (OvMatrix44* pLocal = pCamera->GetLocalMatrixForWrite())
    {
        *pLocal = OvMatrix44();
        pCamera->UpdateWorldMatrix();
        pCamera->CommitWorldMatrix();
    }
    // An act's controls widen its lens.
    if (m_bFrontEndLensKept)
    {
        pCamera->SetVertFov(m_afFrontEndLens[0]);
        pCamera->SetHorizFov(m_afFrontEndLens[1]);
        pCamera->SetNearZ(m_afFrontEndLens[2]);
        pCamera->SetFarZ(m_afFrontEndLens[3]);
    }
}

void OvAdventureGameManager::KeepEndedActScenes()
{
    LetGoEndedActScenes();
    const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    const OvSgWindowNodeBase* pWindow = pWindows ? pWindows->GetDefaultWindow() : nullptr;
    const OvSceneGraphManager* pScenes = OvSceneGraphManager::Get();
    if (!pWindow)
        return;
    const OvPtrArray& rDrawn = pWindow->GetSceneList();
    for (uint32_t i = 0; i < rDrawn.GetCount(); ++i)
    {
        auto* pScene = static_cast<OvSgNode*>(rDrawn.Get(i));
        if (!pScene || (pScenes && pScene == pScenes->GetDefaultScene()))
            continue;
        pScene->AddRef();
        m_EndedActScenes.Append(pScene);
    }
}

void OvAdventureGameManager::LetGoEndedActScenes()
{
    for (uint32_t i = 0; i < m_EndedActScenes.GetCount(); ++i)
    {
        auto* pScene = static_cast<OvSgNode*>(m_EndedActScenes.Get(i));
        // Whatever still holds an ended act's scene must not lend it to the next
        // act: loading again would take its definition by name and hang the new
        // act's effects, named after the scene's first instance, under it, where
        // no window draws them. Nameless, it goes whenever its holder lets go.
        if (pScene->GetRefCount() > 1)
        {
            std::fprintf(stderr, "The ended act's scene %s is still held; it is set aside\n",
                         pScene->GetNameOrDefault());
            if (OvDefNode* pDef = pScene->GetDefinition())
                pDef->SetName(nullptr);
            pScene->SetName(nullptr);
        }
        OvNodeBase::Release(pScene);
    }
    m_EndedActScenes.m_uiCount = 0;
}

void OvAdventureGameManager::StepEndOfEpisode()
{
    if (m_iAct == 4)
    {
        if (Screens().GetEndActBusy() == 0)
        {
            Screens().SetLetterBox(0);
            m_iAct = 5;
        }
        return;
    }
    if (m_iAct != 5 || Screens().IsPopupShown() || Screens().IsMenuScreenOpen() || m_bActEnding)
        return;
    m_iAct = -1;
    if (m_iProfile != -1)
        UploadStats(m_iProfile);
    OvNodeBase* pCutscene = Engine().GetFrontEndCutscene();
    if (pCutscene)
        Engine().DisableMirrorOutput();
    OvNodeBase::Release(pCutscene);
    Screens().Fade(0);
    Screens().ShutdownPauseMenu();
    Screens().SwitchMenuScreen(3);
    Screens().ShowEpisodeComplete();
}

void OvAdventureGameManager::StepStartedWithoutMenus()
{
    if (m_iEpisode != -1 || m_iAct != -1 || Screens().IsPauseShown())
        return;
    ReadActFromProjectName(&m_iEpisode, &m_iAct);
    if (m_iEpisode == -1 || m_iAct == -1)
        return;
    Screens().ResetScreenManager(OvGameScreen_Inventory);
    Screens().ResetScreenManager(OvGameScreen_Overlay);
    Screens().ResetScreenManager(OvGameScreen_Narrative);
    Screens().ResetScreenManager(OvGameScreen_Decision);
    Screens().ResetScreenManager(OvGameScreen_Pause);
    LoadTitleAndCreditsPackages();
    RestoreCollectedCards();
    SetEpisodeProgress(GetCurrentProfile(), m_iEpisode, m_iAct);
    if (m_iProfile != -1)
        SaveProfile(m_iProfile, 1);
}

void OvAdventureGameManager::StepSoundBank()
{
    if (m_iAct == -1 || m_iEpisode == -1)
        return;
    switch (m_iSoundBankState)
    {
    case 0:
        if (Engine().PollSoundBank(m_SoundBank))
        {
            m_iSoundBankState = 2;
        }
        else
        {
            Engine().StartSoundBank(m_SoundBank);
            m_iSoundBankState = 1;
        }
        break;
    case 1:
        if (Engine().PollSoundBank(m_SoundBank))
            m_iSoundBankState = 2;
        break;
    case 2:
        m_iSoundBankState = 3;
        break;
    default:
        break;
    }
}

void OvAdventureGameManager::StepActLoad()
{
    if (m_iActLoadState == 1)
    {
        if (IsBusy())
            return;
        Engine().RequestClockResume();
        Engine().ResetManagers();
        ReadActFromProjectName(&m_iEpisode, &m_iAct);
        if (m_pPendingSave)
        {
            RestoreCheckpoint(m_pPendingSave);
            m_iActLoadState = 2;
        }
        else
        {
            m_iActLoadState = 0;
        }
        Engine().LinkManagers();
        RestoreCollectedCards();
        LoadTitleAndCreditsPackages();
    }
    else if (m_iActLoadState == 2 && IsRestoreComplete())
    {
        EndRestore();
        m_iActLoadState = 0;
    }
}

void OvAdventureGameManager::StepPackages()
{
    if (m_pTitleTextJob && m_bTitleTextLoading)
    {
        m_bTitleTextLoading = Engine().IsUiPackageLoaded(m_pTitleTextJob) ? 0 : 1;
        if (!m_bTitleTextLoading)
            Engine().ActivateAndEnableScene(AgTitleSceneId());
    }
    if (m_pEndCreditsJob && m_bEndCreditsLoading)
    {
        m_bEndCreditsLoading = Engine().IsUiPackageLoaded(m_pEndCreditsJob) ? 0 : 1;
        if (!m_bEndCreditsLoading)
            Engine().ActivateAndEnableScene(AgCreditsSceneId());
    }
}

// --- Episodes ---------------------------------------------------------------------------------------

int32_t OvAdventureGameManager::FindEpisodePosition(int32_t iEpisode)
{
    for (int32_t i = 0; i < OV_EPISODE_POSITIONS; ++i)
    {
        if (EpisodeOrderTable[i] == iEpisode)
            return i;
    }
    return -1;
}

OvString OvAdventureGameManager::GetEpisodeDataFolder(int32_t iEpisode)
{
    return OvDefaultEpisodeDataFolder(iEpisode);
}

bool OvAdventureGameManager::IsEpisodeInstalled(int32_t iEpisode)
{
    const OvString folder = GetEpisodeDataFolder(iEpisode);
    for (int32_t iAct = 1; iAct <= 3; ++iAct)
    {
        OvString path;
        path.Format("%s/Workspace/Episode%i_Act%i.Rur", folder.GetCString(), iEpisode, iAct);
        if (!Engine().CanOpenForReading(path.GetCString()))
            return false;
    }
    return true;
}

int32_t OvAdventureGameManager::GetEpisodeProgress(int32_t iProfile, int32_t iEpisode) const
{
    if (iProfile == -1)
        return 3;
    if (iProfile < 0 || size_t(iProfile) >= m_Profiles.size())
        return 0;
    return ReachedActIn(m_Profiles[size_t(iProfile)], iEpisode);
}

int32_t OvAdventureGameManager::ReachedActIn(const ProfileTree& rProfile, int32_t iEpisode)
{
    char acName[32];
    std::snprintf(acName, sizeof(acName), "EPISODE_%i", iEpisode);
    const ProfileEntry* pEpisode = rProfile.FindEntry(acName, true);
    return pEpisode ? ProfileInt(pEpisode->m_sValue) : 0;
}

void OvAdventureGameManager::StartEpisode(int32_t iPosition, int32_t iSelector)
{
    // Positions outside the table name no episode.
    if (iPosition < 0 || iPosition >= OV_EPISODE_POSITIONS)
        return;
    m_iRequestedEpisodeIndex = iPosition;
    m_iRequestedAct = iSelector;
    m_uiCheckpointCopyNumber = 0;
    m_fActTime = 0.0f;
    Screens().OpenLoadScreen(EpisodeOrderTable[iPosition]);
    m_iActLoadDelay = OV_ACT_LOAD_DELAY;
}

void OvAdventureGameManager::BeginActLoad(int32_t iPosition, int32_t iSelector)
{
    if (iPosition < 0 || iPosition >= OV_EPISODE_POSITIONS)
        return;
    KeepFrontEndLens();
    const int32_t iEpisode = EpisodeOrderTable[iPosition];
    if (iSelector == OV_ACT_CONTINUE)
    {
        const bool bSaveExists = SaveGameExists(m_iProfile, iEpisode);
        // A checkpoint of an act that has ended since (an older save) gives way
        // to the start of the act reached.
        const bool bBehind = bSaveExists && IsSaveBehindProgress(iEpisode);
        if (bSaveExists && !bBehind && LoadSaveGame(m_iProfile, iEpisode))
            return;
        iSelector = bBehind ? std::min(ReachedActIn(GetCurrentProfile(), iEpisode), 3) - 1
                            : GetEpisodeProgress(m_iProfile, iEpisode);
        if (iSelector == OV_ACT_CONTINUE)
        {
            // With no save at all there is nothing to continue; a save that
            // could not be read falls back to the last act recorded.
            if (!bSaveExists)
            {
                LoadSaveGame(m_iProfile, iEpisode);
                return;
            }
            iSelector = 2;
        }
    }
    DropPendingSave();
    Engine().LoadEpisodeAct(iEpisode, iSelector + 1);
    m_iActLoadState = 1;
    SetEpisodeProgress(GetCurrentProfile(), m_iEpisode, m_iAct);
    if (m_iProfile != -1)
        SaveProfile(m_iProfile, 1);
    // The act starts afresh (the act menu's choice, the next act after an act's
    // end): the episode's save follows, so no checkpoint, solved terminal or
    // objective of the earlier play stays behind it. Act 1's start is no save at
    // all, as before a first play: the episode row then starts it at once.
    if (iSelector == 0)
        RemoveSaveGame(iEpisode);
    else
        WriteActStartSave(iEpisode, iSelector + 1);
}

void OvAdventureGameManager::EndAct(int32_t bCompleted)
{
    OvAdventureGameEngine& rEngine = Engine();
    RecordActProgress(GetCurrentProfile(), m_iEpisode, m_iAct, bCompleted);
    if (m_iProfile != -1)
        SaveProfile(m_iProfile, 1);
    KeepEndedActScenes();
    // The trigger volumes remember the last node that crossed one (the player
    // walking into the card box): that counted link would keep the ended act's
    // player, and through the parent its reset data names the act's scene,
    // alive. Let go now, the player's deferred deletion is done by the teardown.
    if (OvTriggerVolumeManager* pVolumes = OvTriggerVolumeManager::Get())
        pVolumes->SetTriggerNode(nullptr);
    rEngine.StartSettleCount();
    rEngine.DetachCameraAreas();
    rEngine.SuspendScripts(1);
    m_iSoundBankState = 1;
    ReleaseActorHooks();
    Screens().ResetScreenManager(OvGameScreen_Inventory);
    // No game of the ended act runs on over the load screen or into the next act.
    Screens().ResetScreenManager(OvGameScreen_MiniGame);
    Screens().ShutdownDecision();
    Screens().ShutdownFacts();
    Screens().ShutdownSubtitles();
    m_bActEnding = 1;
    m_bActCompleted = bCompleted ? 1 : 0;
    if (m_pSpeechController)
        m_pSpeechController->Reset();
    rEngine.StopAllAudio();
    ReleasePackageJobs();
    if (!bCompleted)
    {
        m_iEpisode = -1;
        m_iAct = -1;
    }
}

void OvAdventureGameManager::ReleaseActorHooks()
{
    ForEachActor([](OvSgActorNode* pActor) { AgReleaseActorHooks(pActor); });
}

bool OvAdventureGameManager::ReadActFromProjectName(int32_t* piEpisode, int32_t* piAct)
{
    std::vector<OvAdventureGameProject> projects;
    Engine().ListProjects(projects);
    const OvAdventureGameProject* pProject = nullptr;
    for (const OvAdventureGameProject& rProject : projects)
    {
        const std::string name = rProject.m_Name.GetCString();
        if (TextContainsNoCase(name, "Workspace") && TextContainsNoCase(name, "Episode") &&
            !(rProject.m_uiExtFlags & 0x800u) && rProject.m_iRefCount > 0)
        {
            pProject = &rProject;
            break;
        }
    }
    if (!pProject)
        return false;
    std::string name = pProject->m_Name.GetCString();
    // The project is named by its path below the data folder
    // ("Data/Episode_1/Workspace/Episode1_Act1.zov"): its folders would be read
    // as the first part, so only the file's own name is read.
    const size_t uiSlash = name.find_last_of("/\\");
    if (uiSlash != std::string::npos)
        name.erase(0, uiSlash + 1);
    if (name.size() > 3)
        name.resize(name.size() - 4);
    RemoveAll(name, "Episode");
    RemoveAll(name, "Act");
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= name.size())
    {
        const size_t end = name.find('_', start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty())
            parts.push_back(part);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (parts.size() < 2)
        return false;
    const int32_t iEpisode = LeadingNumber(parts[0]);
    const int32_t iAct = LeadingNumber(parts[1]);
    if (piEpisode)
        *piEpisode = iEpisode;
    if (piAct)
        *piAct = iAct;
    m_SaveCheckpointName.Format("e%d_a%d_Temp.xml", iEpisode, iAct);
    m_LoadCheckpointName.Format("e%d_a%d_Temp.xml", iEpisode, iAct);
    return true;
}

// --- Title and credits ---------------------------------------------------------------------------------

void OvAdventureGameManager::ReleasePackageJobs()
{
    if (m_pTitleTextJob)
        Engine().ReleaseUiPackage(m_pTitleTextJob);
    if (m_pEndCreditsJob)
        Engine().ReleaseUiPackage(m_pEndCreditsJob);
    m_pTitleTextJob = nullptr;
    m_pEndCreditsJob = nullptr;
    m_bTitleTextLoading = 0;
    m_bEndCreditsLoading = 0;
}

void OvAdventureGameManager::LoadTitleAndCreditsPackages()
{
    if (m_pSpeechController)
        m_pSpeechController->Reset();
    if (m_iEpisode == -1)
        return;
    ReleasePackageJobs();
    const OvString folder = GetEpisodeDataFolder(m_iEpisode);
    const std::string title = std::string(folder.GetCString()) + "/VelaTool/titletext";
    const std::string credits = std::string(folder.GetCString()) + "/VelaTool/endcredits";
    m_pTitleTextJob = Engine().AcquireUiPackage(title.c_str());
    m_bTitleTextLoading = m_pTitleTextJob ? 1 : 0;
    m_pEndCreditsJob = Engine().AcquireUiPackage(credits.c_str());
    m_bEndCreditsLoading = m_pEndCreditsJob ? 1 : 0;
}

void OvAdventureGameManager::ShowTitleText(int32_t bWithWriter)
{
    if (!m_pTitleTextJob || m_bTitleTextLoading)
        return;
    // The title shows with its children first: the writer line is one of them,
    // and hiding it before would be undone at once.
    Engine().ShowUiObject(AgTitleId(), true);
    Engine().ShowUiObject(AgTitleWriterId(), bWithWriter != 0);
    Engine().PlayUiObject(AgTitleId(), AgLabelAnimStart(), AgLabelAnimEnd());
}

void OvAdventureGameManager::ShowEndCredits()
{
    if (!m_pEndCreditsJob || m_bEndCreditsLoading)
        return;
    Engine().ShowUiObject(AgAllCreditsId(), true);
    Engine().PlayUiObject(AgAllCreditsId(), AgLabelAnimStart(), AgLabelAnimStop());
}

void OvAdventureGameManager::HideEndCredits()
{
    if (!m_pEndCreditsJob || m_bEndCreditsLoading)
        return;
    Engine().ShowUiObject(AgAllCreditsId(), false);
}
