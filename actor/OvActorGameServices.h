#pragma once
// OvActorGameServices: what the behaviours need of the game's managers and
// screens that script/OvScriptGameServices.h does not already offer: the
// adventure-game manager's player-death signal and camera target, the
// interactables' 2-D and highlight modes and interaction messages, and the
// inventory, collections, pause, dialogue-choice, mini-game, HUD and narrative
// managers. ActorInputSnapshot is the third-person input node's control record.
// game/'s adventure-game manager implements this and installs it with
// OvSetActorGameServices when it opens; until then, and for every operation it
// does not answer, a query answers "closed" or "none" and a request does nothing.
// The adventure-game manager answers the HUD operations and the inventory
// item's name itself.
//
// Ownership: the installer keeps it alive while installed. Thread: main thread.
// Errors: none.
#include <cstdint>

#include "core/OvVector3.h"
#include "platform/OvSgThirdPersonInputControlNode.h"

class FoeWeapon;
class OvNodeBase;
class OvSgActorNode;
class OvSgNode;
class OvVector3;

// Look, move and input-move vectors, 8 pressed and 8 held button values, and
// the camera vectors.
using ActorInputSnapshot = ThirdPersonInputState;

// Button i of the snapshot (0-7 pressed, 8-15 held).
inline float OvActorButton(const ActorInputSnapshot& rInput, uint32_t i)
{
    return i < 8 ? rInput.pressed[i] : (i < 16 ? rInput.held[i - 8] : 0.0f);
}

class OvActorGameServices
{
public:
    virtual ~OvActorGameServices() = default;
    // Adventure-game manager.
    virtual void OnPlayerDeath() {}
    virtual void SetCameraTargetActor(OvSgActorNode* pActor) {}
    virtual void SetPlayerActor(OvSgActorNode* pActor) {}
    virtual OvSgActorNode* GetCameraTargetActor() { return nullptr; }
    // The bearing (rad, about the up axis, x toward z) the follow camera has
    // swung round cover since the walk's axes were set, when the camera
    // follows the actor: the keys walk by the camera, and the walk turns back
    // by this to go where it was pressed. 0 otherwise.
    virtual float GetWalkAxesTurn(OvSgActorNode* pActor) { return 0.0f; }
    // Interactables.
    virtual bool IsInteractables2dMode() { return false; }
    virtual bool IsInteractablesHighlighting() { return false; }
    // The focus object's definition carries an interaction message.
    virtual bool HasInteractMessage(OvNodeBase* pObject) { return false; }
    virtual void SendInteractMessage(OvNodeBase* pObject) {}
    // Inventory: the active actor's inventory screen is shown.
    virtual bool IsInventoryShown() { return false; }
    virtual void SetInventoryActiveActor(bool bOpen, OvSgActorNode* pActor) {}
    virtual void SetInventoryOpen(bool bOpen) {}
    virtual OvSgActorNode* GetInventoryActiveActor() { return nullptr; }
    // The actor is going: its wheel closes at once and it stops being active.
    virtual void ReleaseInventoryActor(OvSgActorNode* pActor) {}
    // The item's "Name" text; empty when it has none.
    virtual const char* GetInventoryItemName(OvNodeBase* pItem) { return ""; }
    // Enemy weapons: fires the foe part at the target (null: none); 1 when a
    // bolt was launched, else 0.
    virtual int FireWeapon(FoeWeapon* pWeapon, OvSgActorNode* pTarget) { return 0; }
    // Collections.
    virtual bool IsCollectionsOpen() { return false; }
    virtual void OpenCollections(bool bOpen) {}
    // Pause screen and its input copy.
    virtual bool IsPauseOpen() { return false; }
    virtual void OpenPauseForActor(bool bOpen, OvSgActorNode* pActor) {}
    virtual OvSgActorNode* GetPausingActor() { return nullptr; }
    virtual ActorInputSnapshot* GetPauseInput() { return nullptr; }
    // Dialogue choice.
    virtual bool IsChoiceOpen() { return false; }
    virtual void FeedChoiceInput(const ActorInputSnapshot& rInput) {}
    // Mini-games.
    virtual bool IsMiniGameRunning() { return false; }
    // A screen covers the room (inventory, pause, collections, dialogue
    // choice or a mini-game): it takes the player's input, so the actor stands
    // and the pointer never turns the room's camera.
    bool IsScreenInFront()
    {
        return IsInventoryShown() || IsPauseOpen() || IsCollectionsOpen() || IsChoiceOpen() || IsMiniGameRunning();
    }
    // HUD.
    virtual bool IsClimbIconShown() { return false; }
    virtual void ShowClimbIcon(bool bOn) {}
    virtual void ShowInteractIcon(bool bOn) {}
    // Ambient dialogue, off while a cut-scene runs.
    virtual void SetAmbientDialogueEnabled(bool bOn) {}
    // Narrative.
    virtual void FinishLine(int32_t iLine) {}
    virtual bool IsLineFinished(int32_t iLine) { return false; }
    // The line on screen (a line said by a speech-id command or a script has no
    // speaker actor), or -1.
    virtual int32_t GetShownLine() { return -1; }
    // The actor's embedded inventory screen as the actor's update loads it: its
    // state, the package request (which tries the load at once) and the retry.
    virtual bool IsInventoryScreenInitialised(OvSgActorNode* pActor) { return false; }
    virtual bool IsInventoryScreenLoading(OvSgActorNode* pActor) { return false; }
    virtual bool IsInventoryScreenLoaded(OvSgActorNode* pActor) { return false; }
    virtual void StartInventoryScreen(OvSgActorNode* pActor) {}
    virtual void PollInventoryScreenLoad(OvSgActorNode* pActor) {}
    // The HUD's stealth icon and level (0, 1, 2), and the highest alert level of
    // the enabled, sensing foes.
    virtual void ShowStealthIcon(bool bOn) {}
    virtual void SetStealthLevel(uint32_t uiLevel) {}
    virtual uint32_t GetHighestFoeAlertLevel() { return 0; }
    // The interactable's "LookAtOffset": where the head look aims relative to
    // its renderable's centre; zero when it has none.
    virtual OvVector3 GetLookAtOffset(OvNodeBase* pObject) { return OvVector3(); }

    // --- What the actor's script operations ask -------------------------------
    // Adventure-game manager: false once the player-death sequence has begun;
    // ambient dialogue is enabled and its cool-down is over; a new cool-down (s).
    virtual bool IsPlayerAlive() { return true; }
    virtual bool CanPlayAmbientDialogue() { return false; }
    virtual void SetDialogueCooldown(float fSeconds) {}
    // HUD: the interaction icon is shown; the interaction type of its prompt.
    virtual bool IsInteractIconShown() { return false; }
    virtual void SetInteractType(uint32_t uiType) {}
    // Interactables: the definition's "Interact_Type" (false when the node is no
    // interactable); its "GlowShapeOverride" highlight node (null when none); its
    // focus point, the translation of its local focus frame x its render-side
    // world matrix (false when it has none); the definition's "HighlightColour".
    virtual bool GetInteractType(OvNodeBase* pObject, uint32_t* puiType) { return false; }
    virtual OvSgNode* GetHighlightNode(OvNodeBase* pObject) { return nullptr; }
    virtual bool GetFocusPoint(OvNodeBase* pObject, OvVector3* pPoint) { return false; }
    virtual bool GetHighlightColour(OvNodeBase* pObject, float* pfRGBA) { return false; }
    // Narrative manager: the speech-id number is on the list of ids to skip; a
    // subtitle line queued (text, 0, duration in s, speaker, has-sound) and its
    // index (-1 without a narrative manager).
    virtual bool IsSpeechIdIgnored(int32_t iNumber) { return false; }
    virtual int32_t SayLine(const char* pcText, float fDuration, OvSgActorNode* pActor, bool bHasSound)
    {
        return -1;
    }
    // Enemy weapons: the foe part's patrol pause time (s), taken into the pause
    // in use at the foe's next reset.
    virtual void SetPatrolPauseTime(FoeWeapon* pWeapon, float fSeconds) {}
};

// Installs the services (nullptr restores the neutral ones); returns the previous.
OvActorGameServices* OvSetActorGameServices(OvActorGameServices* pServices);
// Never null: the neutral services when none is installed.
OvActorGameServices& OvGetActorGameServices();
