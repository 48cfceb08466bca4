/*
 * Gives the tests a fixture that builds a manager, plugs the recorder into it as engine, screens
 * and lights, and runs it frame by frame. A test sets the recorder's answer fields or the fake
 * save answers, calls Frame, and then reads the call list or the manager's fields. A faked act
 * load stays pending until FinishLoad, and a settle period runs down by one with each Frame. The
 * list is cleared at the end of SetUp, so a test sees only what it caused itself.
 */
#pragma once
// The adventure-game manager under test: a manager made in place (not the class
// record's singleton) whose engine, screens, speech controller and lights are
// one recorder. Every call the manager makes of them, and every call of its
// faked save operations, lands in the recorder's m_Calls in call order; the recorder
// answers what the test sets and plays the application's part of an act load
// (episode, act, load state and busy flag) and of the settle period.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "actor/OvSgActorNode.h"
#include "audio/OvDefAudioNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvStringIdHash.h"
#include "core/OvSgTransformNode.h"
#include "core/OvXmlDocument.h"
#include "game/OvAdventureGameActorHooks.h"
#include "game/OvSgAdventureGame_CameraController.h"
#include "render/OvSgLocatorNode.h"
#include "ui/OvAdventureGame_VelaBase.h"
#include "game/OvAdventureGameEngine.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvAdventureGameScreens.h"
#include "runtime/OvApp.h"
#include "ui/OvVelaToolNode.h"

namespace agtest
{
// Builds the text that tests compare with: Text("Fade", {1}) gives "Fade(1)", two arguments give
// "Name(1,2)" and none gives "Name()". A bool appears as 0 or 1. Callers cast unsigned values to
// long themselves, because a braced list refuses a narrowing conversion where long has 32 bits.
inline std::string Text(const char* pcName, std::initializer_list<long> arguments = {})
{
    std::string text = std::string(pcName) + "(";
    bool bFirst = true;
    for (long lValue : arguments)
    {
        text += (bFirst ? "" : ",") + std::to_string(lValue);
        bFirst = false;
    }
    return text + ")";
}

// One object stands behind all three interfaces, so the order of calls across them is kept. Plain
// queries such as IsSettling or GetFrameDelta are not logged, which keeps exact list comparisons
// free of them.
class Recorder : public OvAdventureGameEngine, public OvAdventureGameScreens, public OvAdventureGameLights
{
public:
    void Log(std::string call) { m_Calls.push_back(std::move(call)); }
    std::vector<std::string> m_Calls;

    // Engine.
    void ResetManagers() override { Log("ResetManagers()"); }
    void LinkManagers() override { Log("LinkManagers()"); }
    void ValidateManagers() override { Log("ValidateManagers()"); }
    // Leaves the manager as during a running load: the new episode and act are set, the load state
    // is 1 and restoring is on. Nothing here ends it; a test does that with FinishLoad.
    void LoadEpisodeAct(int32_t iEpisode, int32_t iAct) override
    {
        Log(Text("LoadEpisodeAct", {iEpisode, iAct}));
        m_pManager->m_iEpisode = iEpisode;
        m_pManager->m_iAct = iAct;
        m_pManager->m_iActLoadState = 1;
        m_pManager->SetRestoring(1);
    }
    // Starts the full count again even if one is still running.
    void StartSettleCount() override
    {
        Log("StartSettleCount()");
        m_iSettleFrames = OV_SETTLE_FRAMES;
    }
    bool IsSettling() override { return m_iSettleFrames > 0; }
    // The caller gets a reference of its own, so the test's reference in m_pCutscene survives the
    // caller's release. Null is passed on as it is.
    OvNodeBase* GetFrontEndCutscene() override
    {
        if (m_pCutscene)
            m_pCutscene->AddRef();
        return m_pCutscene;
    }
    // Logs only whether a node or null was given. The node is not stored, so GetFrontEndCutscene
    // keeps answering what the test put in m_pCutscene.
    void SetFrontEndCutscene(OvNodeBase* pNode) override { Log(pNode ? "SetFrontEndCutscene(node)" : "SetFrontEndCutscene(null)"); }
    // A loaded workspace is a fresh node with one reference for the caller.
    OvNodeBase* LoadWorkspace(const char* pcPath) override
    {
        Log(std::string("LoadWorkspace(") + pcPath + ")");
        auto* pRoot = new OvSgNode;
        pRoot->AddRef();
        return pRoot;
    }
    bool IsQuitRequested() override { return m_bQuit; }
    void DisableMirrorOutput() override { Log("DisableMirrorOutput()"); }
    float GetFrameDelta() override { return m_fDelta; }
    bool IsClockFrozen() override { return m_bFrozen; }
    bool IsPauseRequested() override { return m_bPauseRequested; }
    void RequestClockResume() override { Log("RequestClockResume()"); }
    void RequestClockPause() override { Log("RequestClockPause()"); }
    void CollectScriptGarbage() override { Log("CollectScriptGarbage()"); }
    void SuspendScripts(int32_t bSuspend) override { Log(Text("SuspendScripts", {bSuspend})); }
    void DetachCameraAreas() override { Log("DetachCameraAreas()"); }
    void RemoveAllBodies() override { Log("RemoveAllBodies()"); }
    // Knows a single name, and that only once the test has set m_pDieSound; everything else is
    // answered with null. The returned pointer carries a reference for the caller.
    OvDefAudioNode* FindAudioDefinition(const char* pcName) override
    {
        if (!m_pDieSound || std::string(pcName) != "ROVAN_DIE")
            return nullptr;
        m_pDieSound->AddRef();
        return m_pDieSound;
    }
    void QueueAudioNode(OvDefAudioNode* pDefinition, int32_t iQueue, int32_t iMode, float fFadeIn, float fFadeOut,
                        float fDuration) override
    {
        // The values go into m_Queued because Text takes whole numbers and would cut the fractions
        // off the fade times. The log entry only keeps the call's place in the order. The
        // definition itself is not recorded.
        m_Queued.push_back({iQueue, iMode, fFadeIn, fFadeOut, fDuration});
        Log("QueueAudioNode()");
    }
    void StopAllAudio() override { Log("StopAllAudio()"); }
    void StartSoundBank(OvAdventureGame_AudioManager&) override { Log("StartSoundBank()"); }
    bool PollSoundBank(OvAdventureGame_AudioManager&) override { return m_bBankLoaded; }
    void ListProjects(std::vector<OvAdventureGameProject>& rOut) override { rOut = m_Projects; }
    VelaToolFileJob* AcquireUiPackage(const char* pcPath) override
    {
        Log(std::string("AcquireUiPackage(") + pcPath + ")");
        const std::string path = pcPath;
        // A path that does not end in "titletext" gets the credits job, whatever it names.
        return path.ends_with("titletext") ? &m_TitleJob : &m_CreditsJob;
    }
    void ReleaseUiPackage(VelaToolFileJob* pJob) override
    {
        // The jobs are members of the recorder, so nothing is freed here; the log tells which of
        // the two came back.
        Log(pJob == &m_TitleJob ? "ReleaseUiPackage(title)" : "ReleaseUiPackage(credits)");
    }
    void ActivateAndEnableScene(uint32_t uiSceneId) override { Log(Text("ActivateAndEnableScene", {long(uiSceneId)})); }
    void ShowUiObject(uint32_t uiId, bool bShow) override { Log(Text("ShowUiObject", {long(uiId), bShow})); }
    void PlayUiObject(uint32_t uiId, uint32_t uiStart, uint32_t uiEnd) override
    {
        Log(Text("PlayUiObject", {long(uiId), long(uiStart), long(uiEnd)}));
    }

    // Screens.
    void ResetScreenManager(OvGameScreenManager eWhich) override { Log(Text("ResetScreenManager", {eWhich})); }
    void ShutdownDecision() override { Log("ShutdownDecision()"); }
    void ShutdownFacts() override { Log("ShutdownFacts()"); }
    void ShutdownSubtitles() override { Log("ShutdownSubtitles()"); }
    void ShutdownPauseMenu() override { Log("ShutdownPauseMenu()"); }
    void OpenLoadScreen(int32_t iEpisode) override { Log(Text("OpenLoadScreen", {iEpisode})); }
    // Logged only: m_bMenuOpen does not follow, so a test that needs an open menu sets it itself.
    void SwitchMenuScreen(int32_t iScreen) override { Log(Text("SwitchMenuScreen", {iScreen})); }
    bool IsMenuScreenOpen() override { return m_bMenuOpen; }
    uint32_t GetEndActBusy() override { return m_uiEndActBusy; }
    bool IsPopupShown() override { return m_bPopup; }
    void ShowEpisodeComplete() override { Log("ShowEpisodeComplete()"); }
    // The number is the argument as passed, so "Fade(1)" and "Fade(0)" are different entries to
    // search for.
    void Fade(int32_t bOut) override { Log(Text("Fade", {bOut})); }
    void SetLetterBox(uint32_t uiOn) override { Log(Text("SetLetterBox", {long(uiOn)})); }
    void CutLetterBox(int32_t bOn) override { Log(Text("CutLetterBox", {bOn})); }
    bool IsPauseShown() override { return m_bPauseShown; }
    bool IsMiniGameShowingResult() override { return m_bMiniGameResult; }
    void FinishAllLines() override { Log("FinishAllLines()"); }

    // Lights.
    void ListLights(std::vector<OvDangerLight>& rOut) override { rOut = m_Lights; }

    // The arguments of one QueueAudioNode call, in the order in which they are passed.
    struct Queued
    {
        int32_t m_iQueue, m_iMode;
        float m_fFadeIn, m_fFadeOut, m_fDuration;
    };

    // Must be set before an act load is asked for, since LoadEpisodeAct writes through it
    // unchecked; the fixture's SetUp does so.
    OvAdventureGameManager* m_pManager = nullptr;
    // Counted down by the fixture's Frame, not by the recorder; the manager is told it is settling
    // while this is above 0.
    int32_t m_iSettleFrames = 0;
    OvNodeBase* m_pCutscene = nullptr;
    bool m_bQuit = false;
    float m_fDelta = 0.0f;
    bool m_bFrozen = false;
    bool m_bPauseRequested = false;
    // Borrowed from the test, which keeps its own reference.
    OvDefAudioNode* m_pDieSound = nullptr;
    std::vector<Queued> m_Queued;
    bool m_bBankLoaded = false;
    std::vector<OvAdventureGameProject> m_Projects;
    VelaToolFileJob m_TitleJob;
    VelaToolFileJob m_CreditsJob;
    bool m_bMenuOpen = false;
    uint32_t m_uiEndActBusy = 0;
    bool m_bPopup = false;
    bool m_bPauseShown = false;
    bool m_bMiniGameResult = false;
    std::vector<OvDangerLight> m_Lights;
};

// What the faked save operations answer.
struct SaveAnswers
{
    bool m_bSaveExists = false;       // SaveGameExists
    // Counts only together with m_bSaveExists: with the defaults a load still fails, because there
    // is no save.
    bool m_bLoadSucceeds = true;      // LoadSaveGame
    bool m_bRestoreComplete = true;   // IsRestoreComplete
};

// The manager with its save-game operations faked (while m_bFakeSaves is set):
// each records its call and answers what m_Save holds, so the frame's use of them
// can be followed without files.
class TestManager : public OvAdventureGameManager
{
public:
    bool SaveGameExists(int32_t iProfile, int32_t iEpisode) override
    {
        if (!m_bFakeSaves)
            return OvAdventureGameManager::SaveGameExists(iProfile, iEpisode);
        // Logged before answering, so a test can check the profile and episode asked for even when
        // the answer is no.
        Record(Text("SaveGameExists", {iProfile, iEpisode}));
        return m_Save.m_bSaveExists;
    }
    bool LoadSaveGame(int32_t iProfile, int32_t iEpisode) override
    {
        if (!m_bFakeSaves)
            return OvAdventureGameManager::LoadSaveGame(iProfile, iEpisode);
        Record(Text("LoadSaveGame", {iProfile, iEpisode}));
        // Both answers must be true. Setting m_bSaveExists and clearing m_bLoadSucceeds plays a
        // save that is there but cannot be loaded.
        return m_Save.m_bSaveExists && m_Save.m_bLoadSucceeds;
    }
    void RestoreCheckpoint(OvXmlDocument* pSave) override
    {
        if (!m_bFakeSaves)
            return OvAdventureGameManager::RestoreCheckpoint(pSave);
        // The document is ignored, so the faked path works with a null one too.
        Record("RestoreCheckpoint()");
    }
    bool IsRestoreComplete() override
    {
        // The answer leaves no log entry, unlike the other faked operations, so repeated asking
        // does not fill the list.
        return m_bFakeSaves ? m_Save.m_bRestoreComplete : OvAdventureGameManager::IsRestoreComplete();
    }
    void EndRestore() override
    {
        if (!m_bFakeSaves)
            return OvAdventureGameManager::EndRestore();
        Record("EndRestore()");
    }
    int WriteSaveGame() override
    {
        if (!m_bFakeSaves)
            return OvAdventureGameManager::WriteSaveGame();
        Record("WriteSaveGame()");
        // Reports success although nothing is written.
        return 1;
    }

    void Record(std::string call)
    {
        // Without a recorder the call is dropped, so the manager can also be used before one is
        // attached.
        if (m_pRecorder)
            m_pRecorder->Log(std::move(call));
    }

    // On by default; a test that wants real files has to switch it off, and each operation then
    // goes to the base class.
    bool m_bFakeSaves = true;
    SaveAnswers m_Save;
    Recorder* m_pRecorder = nullptr;   // where the faked calls are logged
};

// An actor under a transform node, listed in the manager's instances. It stops
// being the camera target when it goes, as a real actor does on leaving the tree.
struct TestActor
{
    explicit TestActor(OvAdventureGameManager& rManager) : m_rManager(rManager)
    {
        m_pTransform = new OvSgTransformNode;
        // The test holds one reference on each node, apart from what the tree may hold, so both
        // stay valid until the destructor.
        m_pTransform->AddRef();
        m_pActor = new OvSgActorNode;
        m_pActor->AddRef();
        m_pTransform->AddChild(m_pActor);
        m_pActor->SetTransformNode(m_pTransform);
        rManager.AddSgNode(m_pActor);
    }
    ~TestActor()
    {
        // Cleared only if this actor is still the target, so a target set later by the test is
        // left alone.
        if (m_rManager.GetCameraTargetActor() == m_pActor)
            m_rManager.SetCameraTargetActor(nullptr);
        // Runs while the actor is still alive; the actor then leaves the tree, and its reference
        // is dropped before the parent's.
        AgForgetActor(m_pActor);
        m_pActor->RemoveFromTree(1, 0);
        OvNodeBase::Release(m_pActor);
        OvNodeBase::Release(m_pTransform);
    }
    // The destructor calls into the manager, so a TestActor has to go first. As a local of the
    // test body it does, because TearDown runs after that.
    OvAdventureGameManager& m_rManager;
    OvSgTransformNode* m_pTransform;
    OvSgActorNode* m_pActor;
};

// Base for the adventure-game tests. It does not open the manager: a test that needs it open calls
// Open itself, while TearDown closes it in either case.
class AdventureGameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pManager = std::make_unique<TestManager>();
        // The unique_ptr owns the manager, not a reference count, so it is flagged static.
        m_pManager->m_uiExtFlags |= Bnf_Static;
        m_pManager->m_pRecorder = &m_Recorder;
        m_Recorder.m_pManager = m_pManager.get();
        // Engine, screens and lights are attached before CreateRuntimeData, so that whatever it
        // calls on them reaches the recorder.
        m_pManager->SetEngine(&m_Recorder);
        m_pManager->SetScreens(&m_Recorder);
        m_pManager->SetDangerLights(&m_Recorder);
        ASSERT_EQ(m_pManager->CreateRuntimeData(), 1);
        // Drops the calls made during setup, so lists compared in full start empty.
        Clear();
    }
    void TearDown() override
    {
        m_pManager->Close();
        m_pManager->DeleteRuntimeData();
        // Both lists are emptied before the manager is destroyed, so they keep no entry for it.
        m_App.m_UpdateList.Empty();
        m_App.m_PostUpdateList.Empty();
        m_pManager.reset();
        // Comes after the reset, so deletions put off while the manager was going away are carried
        // out too.
        m_App.FlushAllDeferredDeletions();
    }

    // One frame of the manager; the application's settle count runs down after it.
    void Frame()
    {
        m_pManager->Update();
        // Counting after the update lets the manager see the full period: with 2 set beforehand,
        // this update and the next find it settling and the third does not.
        if (m_Recorder.m_iSettleFrames > 0)
            --m_Recorder.m_iSettleFrames;
    }
    void Frames(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
            Frame();
    }
    // The calls since the last Clear.
    std::vector<std::string> Calls() const { return m_Recorder.m_Calls; }
    // Matches the whole text, arguments included; a name alone finds nothing.
    bool Called(const std::string& call) const
    {
        const std::vector<std::string> calls = Calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    // Tells once from repeatedly, for calls that must not be made again on later frames.
    long Count(const std::string& call) const
    {
        const std::vector<std::string> calls = Calls();
        return std::count(calls.begin(), calls.end(), call);
    }
    void Clear() { m_Recorder.m_Calls.clear(); }
    // The application finishes the act load.
    void FinishLoad() { m_pManager->SetRestoring(0); }

    // Members are destroyed in reverse order, so the manager goes before the recorder it points
    // to, and the application goes last.
    OvApp m_App;
    Recorder m_Recorder;
    std::unique_ptr<TestManager> m_pManager;
};
}  // namespace agtest
