/*
 * Carries each request to the application, a manager singleton, the platform layer or the UI scene
 * layer, and hands back the answer. Targets are looked up at the moment of the call and not stored
 * here, so a manager may come or go between two calls. Most work is a single forward; the longer
 * methods balance node references, walk a manager's list or test several sources in turn. Where a
 * target can be null the method answers false, zero or null, so callers need no test of their own
 * before asking.
 */
#include "game/OvAdventureGameEngine.h"

#include <cstdio>

#include "audio/OvAdventureGame_AudioManager.h"
#include "audio/OvAudioManager.h"
#include "audio/OvDefAudioNode.h"
#include "audio/OvSgAudioNode.h"
#include "core/OvDefNode.h"
#include "core/OvFile.h"
#include "core/OvVector3.h"
#include "physics/OvPhysicsManager.h"
#include "platform/CocoaGame.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManager.h"
#include "runtime/OvDiskPath.h"
#include "runtime/OvFileManagerBase.h"
#include "runtime/OvPackFileManager.h"
#include "script/OvLuaScriptManager.h"
#include "ui/OvVelaToolNode.h"
#include "ui/SceneManager.h"
#include "world/OvCameraManager.h"
#include "world/OvProjectManager.h"

// --- Application ------------------------------------------------------------------------------

void OvAdventureGameEngine::ResetManagers()
{
    if (OvApp* pApp = OvGetApp())
        pApp->ResetManagers();
}

void OvAdventureGameEngine::LinkManagers()
{
    if (OvApp* pApp = OvGetApp())
        pApp->LinkManagers();
}

void OvAdventureGameEngine::ValidateManagers()
{
    if (OvApp* pApp = OvGetApp())
        pApp->ValidateManagers();
}

void OvAdventureGameEngine::LoadEpisodeAct(int32_t iEpisode, int32_t iAct)
{
    if (OvApp* pApp = OvGetApp())
        pApp->LoadEpisodeAct(iEpisode, iAct);
}

void OvAdventureGameEngine::StartSettleCount()
{
    if (OvApp* pApp = OvGetApp())
        pApp->StartSettleCount();
}

bool OvAdventureGameEngine::IsSettling()
{
    OvApp* pApp = OvGetApp();
    // Without an application this is false, so a caller waiting for the settle period to end is
    // not held up.
    return pApp && pApp->m_bCountdownFlag != 0;
}

OvNodeBase* OvAdventureGameEngine::GetFrontEndCutscene()
{
    OvApp* pApp = OvGetApp();
    return pApp ? pApp->GetScreenNode() : nullptr;
}

void OvAdventureGameEngine::SetFrontEndCutscene(OvNodeBase* pNode)
{
    if (OvApp* pApp = OvGetApp())
        pApp->SetScreenNode(pNode);
}

OvNodeBase* OvAdventureGameEngine::LoadWorkspace(const char* pcPath)
{
    OvApp* pApp = OvGetApp();
    // The cached manager comes back as its base type. The cast gives null for a null manager and
    // for one of another class, so the single test of pFiles covers those cases and a missing
    // application.
    auto* pFiles = pApp ? dynamic_cast<OvFileManagerBase*>(pApp->GetCachedManager(OvCached_File)) : nullptr;
    return pFiles ? pFiles->RequestFileLoad(pcPath, 10, nullptr, nullptr, nullptr) : nullptr;
}

bool OvAdventureGameEngine::IsQuitRequested()
{
    return CocoaGame_IsQuitRequested() != 0;
}

void OvAdventureGameEngine::DisableMirrorOutput()
{
    // The window manager keeps no mirror on this platform: its flag reads 0.
    OvApp* pApp = OvGetApp();
    // The lookup hands over a counted reference, which the Release at the end gives back. That
    // call is also reached with null when no such node exists.
    OvNodeBase* pMirror = pApp ? pApp->FindNodeByPartialName("OV_ENTITY_mirror_output:0", 0) : nullptr;
    // Only the enabled bit is cleared; the node's other base flags stay as they were.
    if (pMirror)
        pMirror->m_uiBaseFlags &= ~Bnf_Enabled;
    OvNodeBase::Release(pMirror);
}

// --- Clock ----------------------------------------------------------------------------------------

float OvAdventureGameEngine::GetFrameDelta()
{
    OvClockManager* pClock = OvClockManager::Get();
    // A zero step means timers that add this value stand still while there is no clock.
    return pClock ? pClock->m_fFrameTime : 0.0f;
}

bool OvAdventureGameEngine::IsClockFrozen()
{
    OvClockManager* pClock = OvClockManager::Get();
    return pClock && pClock->IsFrozen();
}

// Reads the request and not the frozen state, so it can differ from IsClockFrozen. A caller that
// must react to a pause just asked for tests both, as OnPlayerDeath does.
bool OvAdventureGameEngine::IsPauseRequested()
{
    OvClockManager* pClock = OvClockManager::Get();
    return pClock && pClock->m_bPauseRequest != 0;
}

void OvAdventureGameEngine::RequestClockResume()
{
    if (OvClockManager* pClock = OvClockManager::Get())
        pClock->RequestResume();
}

void OvAdventureGameEngine::RequestClockPause()
{
    if (OvClockManager* pClock = OvClockManager::Get())
        pClock->RequestPause();
}

// --- Scripts, cameras, physics -------------------------------------------------------------------

void OvAdventureGameEngine::CollectScriptGarbage()
{
    if (OvLuaScriptManager* pScripts = OvLuaScriptManager::Get())
        pScripts->CollectGarbage();
}

void OvAdventureGameEngine::SuspendScripts(int32_t bSuspend)
{
    if (OvLuaScriptManager* pScripts = OvLuaScriptManager::Get())
        pScripts->SuspendScripts(bSuspend);
}

void OvAdventureGameEngine::DetachCameraAreas()
{
    if (OvCameraManager* pCameras = OvCameraManager::Get())
        pCameras->DetachArea(nullptr);
}

void OvAdventureGameEngine::RemoveAllBodies()
{
    if (OvPhysicsManager* pPhysics = OvPhysicsManager::Get())
        pPhysics->RemoveAllObjects();
}

// --- Audio ----------------------------------------------------------------------------------------

OvDefAudioNode* OvAdventureGameEngine::FindAudioDefinition(const char* pcName)
{
    OvAudioManager* pAudio = OvAudioManager::Get();
    OvDefNode* pFound = pAudio ? pAudio->FindDefNodeByName(pcName) : nullptr;
    auto* pDefinition = dynamic_cast<OvDefAudioNode*>(pFound);
    // The lookup's reference passes to the caller on success. If the name belongs to a definition
    // of another type, the cast is null and nobody would receive that reference, so it is released
    // here.
    if (!pDefinition)
        OvNodeBase::Release(pFound);
    return pDefinition;
}

void OvAdventureGameEngine::QueueAudioNode(OvDefAudioNode* pDefinition, int32_t iQueue, int32_t iMode, float fFadeIn,
                                           float fFadeOut, float fDuration)
{
    if (OvAudioManager* pAudio = OvAudioManager::Get())
        pAudio->QueueAudioNode(pDefinition, OvVector3(), uint32_t(iQueue), uint32_t(iMode), fFadeIn, fFadeOut,
                               fDuration);
}

void OvAdventureGameEngine::StopAllAudio()
{
    OvAudioManager* pAudio = OvAudioManager::Get();
    if (!pAudio)
        return;
    // The list can hold nodes that are not audio instances; the cast below passes over them.
    for (OvSgNode* pNode = pAudio->GetFirstSgNode(); pNode;)
    {
        // The next link is read before Stop, because stopping a sound may take the node out of the
        // list or end its life, and its link could then no longer be followed.
        OvSgNode* pNext = pNode->m_pNextInstance;
        if (auto* pSound = dynamic_cast<OvSgAudioNode*>(pNode))
            pSound->Stop();
        pNode = pNext;
    }
    // The reset comes after the walk, since it may change the very list the loop is following.
    pAudio->Reset(nullptr);
}

void OvAdventureGameEngine::StartSoundBank(OvAdventureGame_AudioManager& rBank)
{
    rBank.StartLoading();
}

bool OvAdventureGameEngine::PollSoundBank(OvAdventureGame_AudioManager& rBank)
{
    return rBank.PollLoaded() != 0;
}

// --- Projects and files -------------------------------------------------------------------------------

void OvAdventureGameEngine::ListProjects(std::vector<OvAdventureGameProject>& rOut)
{
    OvProjectManager* pProjects = OvProjectManager::Get();
    // rOut is left exactly as the caller passed it. Projects are appended and the vector is not
    // cleared first, so a caller wanting a fresh list must pass an empty one.
    if (!pProjects)
        return;
    for (OvDefNode* pProject = pProjects->GetFirstDefNode(); pProject; pProject = pProject->m_pNextDef)
    {
        OvAdventureGameProject entry;
        // A project may have no name; the text "NoName" stands in so that the string is not built
        // from a null pointer.
        entry.m_Name = pProject->GetName() ? pProject->GetName() : "NoName";
        entry.m_uiExtFlags = pProject->m_uiExtFlags;
        entry.m_iRefCount = pProject->GetRefCount();
        rOut.push_back(entry);
    }
}

bool OvAdventureGameEngine::CanOpenForReading(const char* pcPath)
{
    // Null and empty paths are turned away before either the packs or the disk are asked.
    if (!pcPath || !*pcPath)
        return false;
    // A missing file is a normal answer here (an episode that is not installed):
    // the packs and the disk are asked without the open's message.
    if (OvPackFileManager* pPacks = OvPackFileManager::Get())
        if (pPacks->HasPackedFile(pcPath))
            return true;
    // Reached only when no pack has the file. The path's letter case is fixed first because a disk
    // may tell "Data" from "data" where the game's own paths do not.
    const OvString fixed = CaseFixPath(pcPath);
    // Mode "rb" neither creates nor changes the file, so asking leaves the disk as it was.
    std::FILE* pFile = std::fopen(fixed.GetCString(), "rb");
    if (pFile)
        std::fclose(pFile);
    return pFile != nullptr;
}

// --- UI packages and scenes ----------------------------------------------------------------------------

VelaToolFileJob* OvAdventureGameEngine::AcquireUiPackage(const char* pcPath)
{
    // The whole chain of && is the condition of the ?:, so the node is used only when it exists
    // and the path has at least one character.
    return g_pVelaToolNode && pcPath && *pcPath ? g_pVelaToolNode->AcquireFileJob(pcPath) : nullptr;
}

void OvAdventureGameEngine::ReleaseUiPackage(VelaToolFileJob* pJob)
{
    if (g_pVelaToolNode)
        g_pVelaToolNode->ReleaseFileJob(pJob);
}

bool OvAdventureGameEngine::IsUiPackageLoaded(VelaToolFileJob* pJob)
{
    // The acquire load pairs with a release store of the flag: once true is read, what the storing
    // thread wrote before it is visible here too. A null job counts as not loaded.
    return pJob && pJob->m_bLoaded.load(std::memory_order_acquire) != 0;
}

void OvAdventureGameEngine::ActivateAndEnableScene(uint32_t uiSceneId)
{
    // Get returns a reference, so there is no missing-manager case to test here or in the two
    // methods below.
    SceneManager& rScenes = SceneManager::Get();
    rScenes.ActivateScene(uiSceneId, false, 0);
    rScenes.EnableScene(uiSceneId);
}

void OvAdventureGameEngine::ShowUiObject(uint32_t uiId, bool bShow)
{
    if (bShow)
        SceneManager::Get().ShowObject(uiId, true);
    else
        SceneManager::Get().HideObject(uiId, true);
}

void OvAdventureGameEngine::PlayUiObject(uint32_t uiId, uint32_t uiStartLabel, uint32_t uiEndLabel)
{
    SceneManager::Get().PlayObjectLabels(uiId, uiStartLabel, uiEndLabel, 0, true);
}
