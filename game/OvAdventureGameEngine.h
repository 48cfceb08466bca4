#pragma once
// OvAdventureGameEngine: everything the adventure-game manager asks of the
// engine's own managers and of the application: manager resets and links, the
// act load and the settle period, the front-end cut-scene, the clock, the
// script, camera, physics and audio managers, the project list, files and the
// UI packages with their scenes. The manager calls nothing of these directly,
// so its frame can be followed call by call; OvAdventureGameEngine itself is
// the real one, reaching each manager through its singleton or the
// application, and doing nothing where a manager is missing.
//
// Ownership: owns nothing. Thread: main thread. Errors: none; a missing
// manager answers the neutral value.
#include <cstdint>
#include <vector>

#include "core/OvString.h"

class OvAdventureGame_AudioManager;
class OvDefAudioNode;
class OvNodeBase;
class VelaToolFileJob;

// A project definition as the act lookup sees it.
struct OvAdventureGameProject
{
    OvString m_Name;
    uint32_t m_uiExtFlags = 0;   // 0x800: delete pending
    int32_t m_iRefCount = 0;
};

class OvAdventureGameEngine
{
public:
    virtual ~OvAdventureGameEngine() = default;

    // --- Application ----------------------------------------------------------------
    virtual void ResetManagers();
    virtual void LinkManagers();
    virtual void ValidateManagers();
    // Loads "Episode<e>_Act<a>" of the episode's data folder; the application
    // sets the manager's episode, act, load state and busy flag.
    virtual void LoadEpisodeAct(int32_t iEpisode, int32_t iAct);
    // The settle period that follows the end of an act, and whether it lasts.
    virtual void StartSettleCount();
    virtual bool IsSettling();
    // The front-end cut-scene node (a counted reference, or null) and its replacement.
    virtual OvNodeBase* GetFrontEndCutscene();
    virtual void SetFrontEndCutscene(OvNodeBase* pNode);
    // Loads a workspace at once (priority 10); its root with a reference, or null.
    virtual OvNodeBase* LoadWorkspace(const char* pcPath);
    virtual bool IsQuitRequested();
    // While the window manager keeps no mirror, switches "OV_ENTITY_mirror_output:0" off.
    virtual void DisableMirrorOutput();

    // --- Clock ------------------------------------------------------------------------
    // The game time of this frame, seconds (0 while paused).
    virtual float GetFrameDelta();
    // Paused, and not the one frame a single step lets run.
    virtual bool IsClockFrozen();
    virtual bool IsPauseRequested();
    // Resume request on, pause request off.
    virtual void RequestClockResume();
    // Pause request on, resume request off.
    virtual void RequestClockPause();

    // --- Scripts, cameras, physics ----------------------------------------------------
    virtual void CollectScriptGarbage();
    virtual void SuspendScripts(int32_t bSuspend);
    virtual void DetachCameraAreas();
    virtual void RemoveAllBodies();

    // --- Audio ------------------------------------------------------------------------
    // The audio definition of that name with a reference, or null.
    virtual OvDefAudioNode* FindAudioDefinition(const char* pcName);
    // Plays the definition at the origin through an event queue for fDuration
    // seconds (-1: until stopped).
    virtual void QueueAudioNode(OvDefAudioNode* pDefinition, int32_t iQueue, int32_t iMode, float fFadeIn,
                                float fFadeOut, float fDuration);
    // Stops every audio instance, then resets the audio manager.
    virtual void StopAllAudio();
    virtual void StartSoundBank(OvAdventureGame_AudioManager& rBank);
    virtual bool PollSoundBank(OvAdventureGame_AudioManager& rBank);

    // --- Projects and files -------------------------------------------------------------
    // The project manager's definitions, in list order.
    virtual void ListProjects(std::vector<OvAdventureGameProject>& rOut);
    // The file is in a pack or on the disk (letter case fixed) and opens for
    // reading; a missing file prints nothing.
    virtual bool CanOpenForReading(const char* pcPath);

    // --- UI packages and scenes -------------------------------------------------------------
    // A holder's share of the package's load job, or null without a UI tool node.
    virtual VelaToolFileJob* AcquireUiPackage(const char* pcPath);
    virtual void ReleaseUiPackage(VelaToolFileJob* pJob);
    virtual bool IsUiPackageLoaded(VelaToolFileJob* pJob);
    // ActivateScene with no flags, then EnableScene.
    virtual void ActivateAndEnableScene(uint32_t uiSceneId);
    // Shows or hides the object with its children.
    virtual void ShowUiObject(uint32_t uiId, bool bShow);
    // Plays the object's key frames once between two labels.
    virtual void PlayUiObject(uint32_t uiId, uint32_t uiStartLabel, uint32_t uiEndLabel);
};
