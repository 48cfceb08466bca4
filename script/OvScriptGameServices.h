#pragma once
// OvScriptGameServices: what the global script functions need of game systems
// that live in higher folders (the adventure-game manager and its follow
// camera, the narrative, objectives, overlay and interactables managers, the
// audio manager, the trigger-volume manager, the window manager, actors and
// props).
//
// Managers: each such manager implements its interface below and installs
// itself in the registry (OvGetScriptGameServices) when it opens, and takes
// itself out when it closes. A slot left null means the manager does not exist;
// the functions that need it then do nothing and answer their neutral value.
// Nodes: the actor and prop classes derive from OvScriptActorOps and
// OvScriptPropCallbackOps; the bindings reach them with a dynamic_cast after
// the class test by name, so a node that offers no interface is skipped.
//
// OvScriptNodeRef is the counted slot in which a game object keeps a node that a
// script handed it (the follow camera's look-at and position nodes, a prop's
// script callback, a shark's charge callback): the node cannot be destroyed
// while it is held, and the slot gives its reference back when it is replaced,
// cleared or destroyed.
//
// Ownership: the registry owns nothing; an implementation outlives its slot.
// Thread: main thread only. Errors: none here; each operation answers as stated.
#include <cstdint>

#include "core/OvString.h"

class OvNodeBase;
class OvSgLuaScriptNode;
class OvSgNode;
class OvSgTransformNode;
class OvVector3;

// A node kept by a counted reference (null when empty).
class OvScriptNodeRef
{
public:
    OvScriptNodeRef() = default;
    ~OvScriptNodeRef() { Clear(); }
    OvScriptNodeRef(const OvScriptNodeRef&) = delete;
    OvScriptNodeRef& operator=(const OvScriptNodeRef&) = delete;

    // Takes a reference on the new node, then gives back the old one (so setting
    // the node it already holds keeps it alive).
    void Set(OvNodeBase* pNode);
    void Clear() { Set(nullptr); }
    OvNodeBase* Get() const { return m_pNode; }

private:
    OvNodeBase* m_pNode = nullptr;
};

// The follow camera's point-of-interest shot (OvSgAdventureGame_CameraController).
class OvScriptFollowCamera
{
public:
    virtual ~OvScriptFollowCamera() = default;
    // The nodes whose world positions the shot follows every frame; null clears.
    // The camera keeps them in counted slots (OvScriptNodeRef) and clears them at
    // the end of the shot.
    virtual void SetPOILookAtNode(OvSgTransformNode* pNode) = 0;
    virtual void SetPOIPositionNode(OvSgTransformNode* pNode) = 0;
    // Fixed points (world space; the fourth component is 0).
    virtual void SetPOILookAt(const OvVector3& point) = 0;
    virtual void SetPOIPosition(const OvVector3& point) = 0;
    // Blend-in, hold (negative: hold until set to 0) and blend-out, in seconds.
    virtual void SetPOITimes(float fBlendIn, float fHold, float fBlendOut) = 0;
    // The shot timer (seconds) and phase (0 none, 1 blending in, 2 holding, 3 blending out).
    virtual void SetPOIShot(float fTimer, int32_t iPhase) = 0;
    // Zeroes the six motion fields a new shot starts from.
    virtual void ZeroPOIMotion() = 0;
    // The flag word; bit value 4 skips the camera's collision step.
    virtual uint32_t GetCameraFlags() const = 0;
    virtual void SetCameraFlags(uint32_t uiFlags) = 0;
};

inline constexpr uint32_t OV_FOLLOW_CAMERA_NO_COLLISION = 4u;

// The adventure-game manager (OvAdventureGameManager).
class OvScriptAdventureGame
{
public:
    virtual ~OvScriptAdventureGame() = default;
    // The cut-scene flag (set while a script keeps the game in cut-scene mode).
    virtual int32_t GetCutSceneFlag() const = 0;
    virtual void SetCutSceneFlag(int32_t bOn) = 0;
    // The head of the manager's instance list (linked through m_pNextInstance).
    virtual OvSgNode* GetFirstInstance() const = 0;
    virtual int32_t GetEpisode() const = 0;
    virtual int32_t GetAct() const = 0;
    // The player's actor or null (no reference).
    virtual OvSgNode* GetPlayerActor() const = 0;
    // The act ends at the manager's next update.
    virtual void RequestEndAct() = 0;
    // Writes the save game now.
    virtual void WriteSaveGame() = 0;
    // 1: the title with its writer line, 0: without it.
    virtual void ShowTitleText(int32_t bWriterLine) = 0;
    virtual void ShowEndCredits() = 0;
    virtual void HideEndCredits() = 0;
    // Camera operations; each does nothing without a camera or player.
    virtual void ResetPlayerCamera(int32_t iMode) = 0;
    virtual void LockActorCamera() = 0;
    // Restores the camera's normal targets, sets the shot's hold time to 0 and
    // clears the followed nodes.
    virtual void FreeActorCamera() = 0;
    // The follow camera, or null.
    virtual OvScriptFollowCamera* GetFollowCamera() = 0;
};

// OvAdventureGame_NarrativeManager.
class OvScriptNarrative
{
public:
    virtual ~OvScriptNarrative() = default;
    virtual void FinishAllLines() = 0;
    virtual void SayPrep() = 0;
    // The script node (the narrative manager keeps a counted reference) and the
    // name of its function called when a line finishes.
    virtual void SetSayCallback(OvSgLuaScriptNode* pScript, const char* pcFunction) = 0;
    virtual void SetSubtitlesPosition(float fA, float fB) = 0;
    // The line of that handle is still queued or showing (the say method waits
    // while it is). A narrative that keeps no lines has none active.
    virtual bool IsLineActive(int32_t iLine) const { return false; }
};

// OvAdventureGame_ObjectivesManager.
class OvScriptObjectives
{
public:
    virtual ~OvScriptObjectives() = default;
    virtual void AddGlobalObjective(const OvString& name) = 0;
    virtual void SetGlobalObjectiveState(const OvString& name, int32_t iState) = 0;
    virtual void SetUseGlobalObjectives(int32_t bOn) = 0;
    virtual int32_t GetNumberOfQueryableObjectives() = 0;
    virtual OvString QueryObjective(uint32_t uiIndex) = 0;
};

// OvAdventureGame_OverlayManager.
class OvScriptOverlay
{
public:
    virtual ~OvScriptOverlay() = default;
    // Animates the letterbox bars in (non-zero) or out (0).
    virtual void SetLetterBox(uint32_t uiValue) = 0;
    virtual void CutLetterBox(int32_t bOn) = 0;
    // 1 fades out, 0 back in.
    virtual void Fade(int32_t bOut) = 0;
    virtual void CutFade(int32_t bOn) = 0;
};

// OvAdventureGame_InteractablesManager.
class OvScriptInteractables
{
public:
    virtual ~OvScriptInteractables() = default;
    virtual void Start2dMode() = 0;
    virtual void Stop2dMode() = 0;
    virtual void StartHighlight() = 0;
    virtual void StopHighlight() = 0;
};

// The window manager (OvWindowManagerBase): the camera every player-view
// window takes at the start of its next render loop. The window manager's
// folder lies below this one, so logic/ (which sees both) fills the slot before
// main (OvScriptWindowLink.cpp).
class OvScriptWindows
{
public:
    virtual ~OvScriptWindows() = default;
    virtual void QueuePlayerViewCamera(OvSgNode* pCamera) = 0;
};

// OvAudioManager, and what the bindings read of an audio definition (OvDefAudioNode).
class OvScriptAudio
{
public:
    virtual ~OvScriptAudio() = default;
    // Plays the definition through the event queue for fDuration seconds (-1: until
    // stopped); answers the handle.
    virtual int32_t QueueAudioNode(OvNodeBase* pDefinition, const OvVector3& position, int32_t iQueue, int32_t iMode,
                                   float fFadeIn, float fFadeOut, float fDuration) = 0;
    virtual void FadeOutQueue(int32_t iQueue, int32_t iFlag, float fSeconds) = 0;
    // The definition's flag word and Duration (seconds).
    virtual uint32_t GetAudioFlags(OvNodeBase* pDefinition) = 0;
    virtual float GetAudioDuration(OvNodeBase* pDefinition) = 0;
};

// Audio definition flag PlayLooped: the music plays until it is stopped.
inline constexpr uint32_t OV_AUDIO_FLAG_PLAY_LOOPED = 0x40u;

// OvTriggerVolumeManager.
class OvScriptTriggerVolumes
{
public:
    virtual ~OvScriptTriggerVolumes() = default;
    // The node that caused the trigger being handled now, or null (no reference).
    virtual OvSgNode* GetTriggerNode() = 0;
};

// Mixed into OvSgActorNode.
class OvScriptActorOps
{
public:
    virtual ~OvScriptActorOps() = default;
    virtual void BeginCutScene() = 0;
    virtual void EndCutScene() = 0;
    // Releases the actor's script callback node and function name.
    virtual void ClearCallback() = 0;
    // The "Interact_Type" of the actor's current interactable target: false when
    // the actor has no target.
    virtual bool GetTargetInteractType(uint32_t* puiType) = 0;
};

// Mixed into OvSgPropNode.
class OvScriptPropCallbackOps
{
public:
    virtual ~OvScriptPropCallbackOps() = default;
    // Clears the prop's script callback (and a shark's charge callback).
    virtual void ClearCallbacks() = 0;
};

// Class names the bindings test nodes against (is-kind-of by name).
inline constexpr char OV_ACTOR_NODE_CLASS[] = "OvSgActorNode";
inline constexpr char OV_ENTITY_NODE_CLASS[] = "OvSgEntityNode";
inline constexpr char OV_PROP_NODE_CLASS[] = "OvSgPropNode";
inline constexpr char OV_AUDIO_DEFINITION_CLASS[] = "OvDefAudioNode";

// The current implementations; null where the system does not exist.
struct OvScriptGameServices
{
    OvScriptAdventureGame* m_pAdventureGame = nullptr;
    OvScriptNarrative* m_pNarrative = nullptr;
    OvScriptObjectives* m_pObjectives = nullptr;
    OvScriptOverlay* m_pOverlay = nullptr;
    OvScriptInteractables* m_pInteractables = nullptr;
    OvScriptAudio* m_pAudio = nullptr;
    OvScriptTriggerVolumes* m_pTriggerVolumes = nullptr;
    OvScriptWindows* m_pWindows = nullptr;
};

// The process-wide registry.
OvScriptGameServices& OvGetScriptGameServices();
