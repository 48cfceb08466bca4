#pragma once
// OvAdventureGameManager ('OAGM'): the manager of the game in play. One
// singleton knows which episode and act run, which profile plays, who the
// player actor is, whether a cut-scene runs and whether the player is dead, and
// drives an act from its request through loading, play, death and its end back
// to the front end. It owns the instances of the game's world classes (actors,
// the follow camera controller, the third-person input control, the death
// lights), the game's sound bank and the "ADVENTURE_GAME" message channel.
//
// The frame, episodes and acts: OvAdventureGameManager_Acts.cpp; the actor
// camera and the near-camera fade: OvAdventureGameManager_Camera.cpp (the
// controller itself is OvSgAdventureGame_CameraController). Profiles and
// options: OvAdventureGameManager_Profiles.cpp; save games and checkpoints:
// OvAdventureGameManager_SaveGames.cpp.
//
// Neighbours: the engine through OvAdventureGameEngine, the screen managers,
// the speech controller and the danger lights through the interfaces of
// OvAdventureGameScreens.h; each can be replaced (tests record the calls).
// While open it is the script services' OvScriptAdventureGame, the actors'
// OvActorGameServices and the input node's source of player options.
//
// Ownership: the class record owns the singleton. It holds counted references
// on the player actor, the camera controller and its definition and the two
// camera locators; the camera target and the saved music are plain pointers. It
// owns the pending save document and the restore document. Thread: main thread.
// Errors: nothing is reported; operations return quietly when what they need is
// missing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "actor/OvActorGameServices.h"
#include "audio/OvAdventureGame_AudioManager.h"
#include "core/OvManagerBase.h"
#include "core/OvPtrArray.h"
#include "core/OvSgNode.h"
#include "core/OvString.h"
#include "core/OvVector4.h"
#include "game/OvAdventureGameMessageHandler.h"
#include "game/OvAdventureGameProfileServices.h"
#include "game/OvAdventureGameScreens.h"
#include "game/OvPropGameServices.h"
#include "game/ProfileTree.h"
#include "runtime/OvGameNeighbours.h"
#include "script/OvScriptGameServices.h"

class OvAdventureGameEngine;
class OvAttribute;
class OvDefAdventureGame_CameraController;
class OvDefAudioNode;
class OvSgActorNode;
class OvSgAdventureGame_CameraController;
class OvSgLocatorNode;
class OvXmlDocument;
class VelaToolFileJob;

// Episode numbers by front-end position.
inline constexpr int32_t OV_EPISODE_POSITIONS = 5;
extern const int32_t EpisodeOrderTable[OV_EPISODE_POSITIONS];
// Act selector that continues with the save or the next act.
inline constexpr int32_t OV_ACT_CONTINUE = 3;
// Seconds from the player's death to the retry.
inline constexpr float OV_DEATH_RETRY_SECONDS = 5.0f;
// Frames from a requested act load to its start (the load screen draws first).
inline constexpr int32_t OV_ACT_LOAD_DELAY = 10;

class OvAdventureGameManager;

// The manager as the script functions see it (its own WriteSaveGame answers a
// result the scripts do not take).
class OvAdventureGameScriptView : public OvScriptAdventureGame
{
public:
    explicit OvAdventureGameScriptView(OvAdventureGameManager& rManager) : m_rManager(rManager) {}
    int32_t GetCutSceneFlag() const override;
    void SetCutSceneFlag(int32_t bOn) override;
    OvSgNode* GetFirstInstance() const override;
    int32_t GetEpisode() const override;
    int32_t GetAct() const override;
    OvSgNode* GetPlayerActor() const override;
    void RequestEndAct() override;
    void WriteSaveGame() override;
    void ShowTitleText(int32_t bWriterLine) override;
    void ShowEndCredits() override;
    void HideEndCredits() override;
    // SnapCamera with the mode.
    void ResetPlayerCamera(int32_t iMode) override;
    void LockActorCamera() override;
    void FreeActorCamera() override;
    // The follow camera controller, or null.
    OvScriptFollowCamera* GetFollowCamera() override;

private:
    OvAdventureGameManager& m_rManager;
};

// The manager as the props see it: the instance list and the player come
// through the script view, the actor owning a body from the manager.
class OvAdventureGamePropView : public OvPropGameServices
{
public:
    explicit OvAdventureGamePropView(OvAdventureGameManager& rManager) : m_rManager(rManager) {}
    OvSgActorNode* FindActorByBody(OvSgBodyNode* pBody) override;

private:
    OvAdventureGameManager& m_rManager;
};

class OvAdventureGameManager : public OvManagerBase, public OvAdventureGameInterface, public OvActorGameServices
{
public:
    static OV_RTTI s_Rtti;
    // The singleton, or null.
    static OvAdventureGameManager* Get();

    OvAdventureGameManager();
    ~OvAdventureGameManager() override;

    // --- Node and manager operations --------------------------------------------------
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvNodeBase* CreateNew() override { return new OvAdventureGameManager; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // The channel, the camera controller and locators, the speech controller; 1.
    int CreateRuntimeData() override;
    // The sound bank lets its sounds go.
    void DeleteRuntimeData() override;
    int Reset(OvMessage* pMessage) override;
    void PostReset() override;
    void DebugRender() override {}
    void Update() override;
    // "OnCutSceneStart" and "OnCutSceneEnd" (a text parameter, valid bit set).
    void HandleMessage(OvMessage* pMessage) override;
    // Joins the update and post-update lists; installs the services; 1.
    int Open() override;
    // The camera controller goes under the default scene.
    void PostOpen() override;
    // Every profile saved (and reported), the restore state freed, the services taken out.
    void Close() override;
    // FadeActorsNearCamera.
    void PostUpdate() override;

    // --- Accessors and small operations --------------------------------------------------
    float GetPursueDelay() const { return m_fPursueDelay; }
    float GetGuardDelay() const { return m_fGuardDelay; }
    void SetDialogueCooldown(float fSeconds) override { m_fDialogueCooldown = fSeconds; }
    void SetAmbientDialogueEnabled(bool bOn) override { m_bAmbientDialogueEnabled = bOn ? 1 : 0; }
    // The actors ask these three through OvActorGameServices.
    bool CanPlayAmbientDialogue() override { return m_fDialogueCooldown == 0.0f && m_bAmbientDialogueEnabled != 0; }
    bool IsPlayerAlive() override { return m_bPlayerDead == 0; }
    OvSgActorNode* GetPlayerActorNode() const { return m_pPlayerActor; }
    // Counted; with a player every other actor becomes a non-player. Returns the player.
    OvSgActorNode* SetPlayer(OvSgActorNode* pActor);
    void ResetGameManagers();
    OvSgActorNode* FindActorByBody(OvSgBodyNode* pBody) const;
    bool IsAnyFoeSensing() const;
    bool IsAnyFoeAtFullAlert() const;
    OvSgActorNode* FindAnyActorTarget() const;
    uint32_t GetHighestFoeAlertLevel() override;
    bool IsAnyAllyKilledByUmbrel() const;
    // True when an actor that counts as an enabled foe (as for the alert level)
    // runs the behaviour of that id.
    bool IsAnyFoeInBehaviour(int32_t iBehaviour) const;
    // bAdd 1 adds the screen once and holds the game clock, 0 removes it; the
    // clock resumes when none is left.
    void SetModalScreen(void* pScreen, int32_t bAdd);
    // Empties the list; the clock resumes when it held any screen.
    void DropModalScreens();
    uint32_t GetModalScreenCount() const { return m_ModalScreens.GetCount(); }
    void OnPlayerDeath() override;
    void RetryAfterDeath();
    void UpdateDangerLights();
    // Enter (when clear) or leave (when set) the cut-scene state; the actors hear of it.
    void EnterCutScene();
    void LeaveCutScene();
    // The document of the file, or null when it cannot be opened or parsed.
    std::unique_ptr<OvXmlDocument> ReadXmlFile(const char* pcPath);
    bool WriteXmlFile(const char* pcPath, OvXmlDocument& rDocument);

    // --- Episodes and acts (OvAdventureGameManager_Acts.cpp) ------------------------------
    OvString GetEpisodeDataFolder(int32_t iEpisode) override;
    bool IsEpisodeInstalled(int32_t iEpisode);
    bool IsEpisodeReleased(int32_t iEpisode) const { return m_iReleasedEpisodes >= iEpisode; }
    int32_t GetEpisodeProgress(int32_t iProfile, int32_t iEpisode) const;
    // The highest act the profile records as started in the episode ("EPISODE_%i"); 0 for none.
    static int32_t ReachedActIn(const ProfileTree& rProfile, int32_t iEpisode);
    // The running episode (a virtual slot the screens and enemies call).
    virtual int32_t GetEpisode() const { return m_iEpisode; }
    void StartEpisode(int32_t iPosition, int32_t iSelector);
    void BeginActLoad(int32_t iPosition, int32_t iSelector);
    void RequestEndAct() { m_bEndActRequested = 1; }
    void EndAct(int32_t bCompleted);
    void ReleaseActorHooks();
    bool ReadActFromProjectName(int32_t* piEpisode, int32_t* piAct);
    void LoadTitleAndCreditsPackages();
    void ShowTitleText(int32_t bWithWriter);
    void ShowEndCredits();
    void HideEndCredits();
    // The position of an episode in EpisodeOrderTable, -1 when it is not there.
    static int32_t FindEpisodePosition(int32_t iEpisode);

    // --- Profiles and options (OvAdventureGameManager_Profiles.cpp) --------------------------
    // m_DefaultProfile for -1 (or an index outside the list), else the listed profile.
    ProfileTree& GetCurrentProfile();
    ProfileTree* GetProfile(int32_t iProfile);
    OvString GetProfilesFolder();
    // Profile names that may become folder names: 1 to 64 bytes, no '/', '\' or
    // control character, not starting with '.'.
    static bool IsValidProfileName(const char* pcName);
    // Reads every profile of the profiles folder; at a start (no profile current
    // yet) the profile used last becomes current again, its options in force.
    void LoadProfiles();
    // False when the tree has no valid "Name" or the name is taken; the entries
    // move into the list otherwise (the given tree is left empty).
    bool AddProfile(ProfileTree& rTree);
    void DeleteProfile(const char* pcName);
    void SelectProfile(int32_t iProfile);
    // Writes the current profile now (nothing for the default profile): the option
    // screens call it as they close, so a choice survives an end without an exit.
    void SaveCurrentProfile();
    // False when the profile file could not be written.
    bool SaveProfile(int32_t iProfile, int32_t bSkipFolderCheck);
    void SaveAllProfiles();
    void WriteOptionsToProfile(ProfileTree& rTree);
    void ReadOptionsFromProfile(ProfileTree& rTree);
    static void SetProfileInt(ProfileTree& rTree, const char* pcKey, int32_t iValue);
    static int32_t GetProfileInt(const ProfileTree& rTree, const char* pcKey, int32_t iDefault);
    void RestoreCollectedCards();
    // Reads the default profile's file into m_DefaultProfile when it is still empty.
    void ReadDefaultProfile();
    void SetEpisodeProgress(ProfileTree& rProfile, int32_t iEpisode, int32_t iAct);
    void RecordActProgress(ProfileTree& rProfile, int32_t iEpisode, int32_t iAct, int32_t bCompleted);
    // Records a collected card in the current profile; false when it was recorded before.
    bool RecordCollectable(OvSgNode* pItem);
    // The progress report of a profile to the configured service host.
    OvReportResult UploadStats(int32_t iProfile);

    // --- Save games and checkpoints (OvAdventureGameManager_SaveGames.cpp) ------------------
    OvString GetSaveGamePath(int32_t iProfile, int32_t iEpisode);
    virtual bool SaveGameExists(int32_t iProfile, int32_t iEpisode);
    // True when the save was read and its act load started.
    virtual bool LoadSaveGame(int32_t iProfile, int32_t iEpisode);
    bool LoadSaveGameFile(const char* pcPath);
    // Takes the document when it answers true.
    bool ApplySaveGame(std::unique_ptr<OvXmlDocument>& rpDocument, OvString& rError);
    virtual void TakeCheckpoint(OvXmlDocument& rDocument);
    virtual void RestoreCheckpoint(OvXmlDocument* pSave);
    virtual void BeginRestore(OvXmlDocument* pSave);
    virtual bool IsRestoreComplete();
    virtual void EndRestore();
    int WriteSaveGame() override;
    // The episode's save set to the start of an act (no checkpoint in it); false
    // when it could not be written. Acts 2 and 3 started afresh write one (act 1's start is no save).
    bool WriteActStartSave(int32_t iEpisode, int32_t iAct);
    // Adds "Stage" to the document and writes it as the episode's save (temporary file, rename).
    bool WriteSaveDocument(OvXmlDocument& rDocument, int32_t iEpisode, int32_t iAct);
    void RemoveSaveGame(int32_t iEpisode);
    // True for a save written before saves followed the profile's progress whose
    // act is below the act reached: a checkpoint of an act that has ended.
    bool IsSaveBehindProgress(int32_t iEpisode);
    void SaveState(OvXmlDocument* pDocument) override { SaveManagerState(pDocument); }
    void LoadState(OvXmlDocument* pDocument) override { LoadManagerState(pDocument); }
    virtual void SaveManagerState(OvXmlDocument* pDocument);
    virtual void LoadManagerState(OvXmlDocument* pDocument);
    // The first attribute below pStart (the root when null) whose name contains
    // pcName, ignoring case, when pStart itself does not; see the .cpp.
    static OvAttribute* FindAttributesByName(OvAttribute* pRoot, const char* pcName, std::vector<OvAttribute*>& rList,
                                             OvAttribute* pStart = nullptr);

    // --- Actor camera (OvAdventureGameManager_Camera.cpp) -------------------------------------
    // Feeds the controller from the target actor every frame.
    void UpdateFollowCamera();
    // Places the camera behind the target actor: the targets only, or with
    // bSnap the camera itself in this frame.
    virtual void SnapCamera(int32_t bSnap);
    // Fades actors the camera comes near; every actor its base value when the
    // camera is not following.
    void FadeActorsNearCamera();
    // The actor the camera follows (no reference), or null to let it go.
    void SetCameraTargetActor(OvSgActorNode* pActor) override;
    OvSgActorNode* GetCameraTargetActor() override { return m_pCameraTargetActor; }
    float GetWalkAxesTurn(OvSgActorNode* pActor) override;
    void LockActorCamera();
    void FreeActorCamera();

    // --- Neighbours ------------------------------------------------------------------------
    // Replaces the engine side (null: the real one); the manager does not own it.
    void SetEngine(OvAdventureGameEngine* pEngine);
    OvAdventureGameEngine& Engine() { return *m_pEngine; }
    // The screen managers (null: the stand-in defaults); not owned.
    void SetScreens(OvAdventureGameScreens* pScreens);
    OvAdventureGameScreens& Screens() { return *m_pScreens; }
    // The screens' and audio's side of profiles and saves (null: the stand-in defaults); not owned.
    void SetProfileServices(OvAdventureGameProfileServices* pServices);
    OvAdventureGameProfileServices& ProfileServices() { return *m_pProfileServices; }
    // Made by CreateRuntimeData (null: the stand-in that does nothing).
    static void SetSpeechControllerFactory(OvSpeechControllerFactory pfnFactory);
    void SetDangerLights(OvAdventureGameLights* pLights);

    // --- The application's view (OvAdventureGameInterface) ------------------------------------
    void SetCurrentEpisode(int32_t iEpisode) override { m_iEpisode = iEpisode; }
    void SetCurrentAct(int32_t iAct) override { m_iAct = iAct; }
    void SetLoading(int32_t bLoading) override { m_iActLoadState = bLoading ? 1 : m_iActLoadState; }
    void SetReleasedEpisodeCount(int32_t iCount) override { m_iReleasedEpisodes = iCount; }
    void StartCheckpointRecording() override
    {
        m_bRecordCheckpoints = 1;
        m_uiCheckpointCopyNumber = 0;
    }
    bool IsBusy() const { return IsRestoring() != 0; }

    // --- The scripts' view ------------------------------------------------------------------
    OvScriptAdventureGame& ScriptView() { return m_ScriptView; }
    OvPropGameServices& PropView() { return m_PropView; }

    // --- The actors' view (OvActorGameServices) --------------------------------------------
    void SetPlayerActor(OvSgActorNode* pActor) override { SetPlayer(pActor); }
    // The interactables' answers (OvAdventureGameManager_Interactables.cpp): the
    // interactables manager's modes and the interactable nodes themselves.
    bool IsInteractables2dMode() override;
    bool IsInteractablesHighlighting() override;
    bool HasInteractMessage(OvNodeBase* pObject) override;
    void SendInteractMessage(OvNodeBase* pObject) override;
    bool GetInteractType(OvNodeBase* pObject, uint32_t* puiType) override;
    OvSgNode* GetHighlightNode(OvNodeBase* pObject) override;
    bool GetFocusPoint(OvNodeBase* pObject, OvVector3* pPoint) override;
    bool GetHighlightColour(OvNodeBase* pObject, float* pfRGBA) override;
    OvVector3 GetLookAtOffset(OvNodeBase* pObject) override;
    // The foe part's operations registered by the foe core (OvFoeWeaponOps.h).
    int FireWeapon(FoeWeapon* pWeapon, OvSgActorNode* pTarget) override;
    void SetPatrolPauseTime(FoeWeapon* pWeapon, float fSeconds) override;
    // The HUD's answers (OvAdventureGameManager_Hud.cpp): forwarded to the HUD
    // manager; without one nothing is shown.
    void ShowInteractIcon(bool bOn) override;
    bool IsInteractIconShown() override;
    void SetInteractType(uint32_t uiType) override;
    void ShowClimbIcon(bool bOn) override;
    bool IsClimbIconShown() override;
    void ShowStealthIcon(bool bOn) override;
    void SetStealthLevel(uint32_t uiLevel) override;
    // The item node's "Name"; "" for anything else.
    const char* GetInventoryItemName(OvNodeBase* pItem) override;
    // The inventory's answers: forwarded to the inventory manager; without one
    // nothing is shown.
    bool IsInventoryShown() override;
    void SetInventoryActiveActor(bool bOpen, OvSgActorNode* pActor) override;
    void SetInventoryOpen(bool bOpen) override;
    OvSgActorNode* GetInventoryActiveActor() override;
    void ReleaseInventoryActor(OvSgActorNode* pActor) override;
    bool IsInventoryScreenInitialised(OvSgActorNode* pActor) override;
    bool IsInventoryScreenLoading(OvSgActorNode* pActor) override;
    bool IsInventoryScreenLoaded(OvSgActorNode* pActor) override;
    void StartInventoryScreen(OvSgActorNode* pActor) override;
    void PollInventoryScreenLoad(OvSgActorNode* pActor) override;
    // The narrative and dialogue-choice answers (OvAdventureGameManager_Hud.cpp):
    // forwarded to their managers; without one no line queues (-1) and no
    // choice is open.
    int32_t SayLine(const char* pcText, float fDuration, OvSgActorNode* pActor, bool bHasSound) override;
    void FinishLine(int32_t iLine) override;
    bool IsLineFinished(int32_t iLine) override;
    int32_t GetShownLine() override;
    bool IsSpeechIdIgnored(int32_t iNumber) override;
    bool IsChoiceOpen() override;
    void FeedChoiceInput(const ActorInputSnapshot& rInput) override;
    // The player's collections input: the collectables manager's screen, opened
    // and closed for the game; without one it stays closed.
    bool IsCollectionsOpen() override;
    void OpenCollections(bool bOpen) override;
    // The pause manager's screen, pausing actor and input copy; without one the
    // screen stays closed.
    bool IsPauseOpen() override;
    void OpenPauseForActor(bool bOpen, OvSgActorNode* pActor) override;
    OvSgActorNode* GetPausingActor() override;
    ActorInputSnapshot* GetPauseInput() override;
    // The mini-game manager runs a game.
    bool IsMiniGameRunning() override;

    // --- Fields, in the engine's order ------------------------------------------------------
    OvAdventureGame_AudioManager m_SoundBank;
    uint32_t m_bRecordCheckpoints = 0;
    uint32_t m_uiCheckpointCopyNumber = 0;
    uint32_t m_bEndActRequested = 0;
    uint32_t m_bActEnding = 0;
    uint32_t m_bActCompleted = 0;
    int32_t m_iActLoadState = 0;        // 0 idle, 1 waiting for an act load, 2 restoring a save
    uint32_t m_bPlayerDead = 0;
    float m_fActTime = 0.0f;            // s of play of the running act
    float m_fDeathTimer = 0.0f;         // s since the player died
    int32_t m_iEpisode = -1;
    int32_t m_iAct = -1;                // 1 to 3; 4 and 5 end the episode; -1 none
    int32_t m_iProfile = -1;            // -1: m_DefaultProfile
    int32_t m_iActLoadDelay = -1;       // frames; negative: nothing pending
    int32_t m_iRequestedAct = -1;
    int32_t m_iRequestedEpisodeIndex = -1;
    OvPtrArray m_ModalScreens;          // the screens holding the clock, not owned
    int32_t m_iSoundBankState = 0;      // 0 not loaded, 1 loading, 2 just loaded, 3 ready
    OvXmlDocument* m_pPendingSave = nullptr;   // owned until BeginRestore takes it
    ProfileTree m_DefaultProfile;
    uint32_t m_bDefaultProfileRead = 0;   // its file has been read into m_DefaultProfile
    std::vector<ProfileTree> m_Profiles;
    OvString m_SaveCheckpointName;
    OvString m_LoadCheckpointName;
    OvXmlDocument* m_pRestoreState = nullptr;  // owned
    OvAdventureGameMessageHandler m_MessageHandler;
    OvDefAudioNode* m_pSavedMusic = nullptr;        // no reference
    OvSgActorNode* m_pPlayerActor = nullptr;        // counted
    uint32_t m_bInvertMouseX = 0;
    uint32_t m_bInvertMouseY = 0;
    int32_t m_uiMouseSensitivity = 2;
    OvDefAdventureGame_CameraController* m_pCameraControllerDef = nullptr;   // counted
    OvSgAdventureGame_CameraController* m_pCameraController = nullptr;       // counted
    OvSgLocatorNode* m_pCameraPositionNode = nullptr;   // counted
    OvSgLocatorNode* m_pCameraLookAtNode = nullptr;     // counted
    std::unique_ptr<OvAdventureGameSpeechController> m_pSpeechController;
    OvSgActorNode* m_pCameraTargetActor = nullptr;      // no reference
    float m_fFadeOutActorRadiusInner = 0.5f;
    float m_fFadeOutActorRadiusOutter = 0.75f;
    float m_fCameraDistance = 3.0f;
    // The default camera's lens as the front end has it (VertFov, HorizFov,
    // NearZ, FarZ), kept before an act's controls change it and given back when
    // the act ends, so the menus are drawn through it again.
    float m_afFrontEndLens[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_bFrontEndLensKept = false;
    // The scenes the ending act drew, counted from its end until its teardown.
    OvPtrArray m_EndedActScenes;
    float m_fCameraDistanceFar = 6.0f;
    float m_fCameraDistanceNear = 1.25f;
    uint32_t m_bCameraHeightCorrection = 1;
    float m_fCameraPitch = 0.17453292f;   // radians (10 degrees)
    uint32_t m_bInCutScene = 0;
    int32_t m_iReleasedEpisodes = 0;
    float m_fPursueDelay = 3.0f;          // s
    float m_fGuardDelay = 1.5f;           // s
    float m_fDialogueCooldown = 0.0f;     // s
    uint32_t m_bAmbientDialogueEnabled = 1;
    OvVector4 m_vAud = OvVector4(46.0f, 3.0f, 20.0f, 3.0f);
    uint32_t m_uiOffBlackOrAlpha = 0;
    uint32_t m_bTitleTextLoading = 0;
    VelaToolFileJob* m_pTitleTextJob = nullptr;
    uint32_t m_bEndCreditsLoading = 0;
    VelaToolFileJob* m_pEndCreditsJob = nullptr;

private:
    // Calls fn on every actor of the instance list.
    template <typename F>
    void ForEachActor(F&& fn) const
    {
        for (OvSgNode* pNode = GetFirstSgNode(); pNode;)
        {
            OvSgNode* pNext = pNode->m_pNextInstance;
            if (auto* pActor = ActorOf(pNode))
                fn(pActor);
            pNode = pNext;
        }
    }
    // The node as an actor, or null.
    static OvSgActorNode* ActorOf(OvSgNode* pNode);
    // Counts for the alert and ally queries: extension flag 0x400 clear and an
    // Enabled transform node.
    static bool ActorCounts(OvSgActorNode* pActor);
    void StepTeardown();
    void KeepFrontEndLens();
    void RestoreFrontEndCamera();
    void KeepEndedActScenes();
    void LetGoEndedActScenes();
    void StepEndOfEpisode();
    void StepStartedWithoutMenus();
    void StepSoundBank();
    void StepActLoad();
    void StepPackages();
    void ReleasePackageJobs();
    void InstallServices(bool bInstall);
    // The pending save goes (a new act load, or the manager closes).
    void DropPendingSave();
    // The death sound and saved music: -1 for a looped definition, else its Duration.
    static float QueueDuration(const OvDefAudioNode* pDefinition);

    OvAdventureGameScriptView m_ScriptView{*this};
    OvAdventureGamePropView m_PropView{*this};
    OvAdventureGameEngine* m_pEngine;
    OvAdventureGameScreens* m_pScreens;
    OvAdventureGameLights* m_pLights;
    OvAdventureGameProfileServices* m_pProfileServices;
    bool m_bServicesInstalled = false;
};

// Element ids and key-frame labels of the title and credits packages.
uint32_t AgTitleSceneId();
uint32_t AgTitleId();
uint32_t AgTitleWriterId();
uint32_t AgCreditsSceneId();
uint32_t AgAllCreditsId();
uint32_t AgLabelAnimStart();
uint32_t AgLabelAnimEnd();
uint32_t AgLabelAnimStop();
