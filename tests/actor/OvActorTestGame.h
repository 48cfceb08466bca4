/*
 * Lets a test drive actor behaviours without the real game: the test sets public fields, the
 * behaviours query them, and commands leave text entries in a call log in the order they were
 * made. Plain queries log nothing, so a test sees them only through their effect on the actor.
 * Some commands also change the flag that a matching query reads, so a behaviour that opens a
 * screen sees it open afterwards. Inventories and objective lists come from a factory that
 * installs itself on construction, and they write to a log of their own, separate from that of the
 * game services.
 */
#pragma once
// The game side as the actor tests see it: an adventure-game manager with an
// actor list and a player's actor (installed in the script game-service
// registry), and game services that record what the behaviours ask for and
// answer what the test sets.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actor/OvActorGameServices.h"
#include "actor/OvActorScreens.h"
#include "core/OvSgNode.h"
#include "core/OvVector3.h"
#include "script/OvScriptGameServices.h"

// Both nodes are borrowed: no reference is added or released here, so the test must keep them
// alive while they are set. Each stays null until assigned. The commands do nothing.
class FakeAdventureGame : public OvScriptAdventureGame
{
public:
    int32_t GetCutSceneFlag() const override { return 0; }
    void SetCutSceneFlag(int32_t) override {}
    OvSgNode* GetFirstInstance() const override { return m_pFirst; }
    int32_t GetEpisode() const override { return 1; }
    int32_t GetAct() const override { return 1; }
    OvSgNode* GetPlayerActor() const override { return m_pPlayer; }
    void RequestEndAct() override {}
    void WriteSaveGame() override {}
    void ShowTitleText(int32_t) override {}
    void ShowEndCredits() override {}
    void HideEndCredits() override {}
    void ResetPlayerCamera(int32_t) override {}
    void LockActorCamera() override {}
    void FreeActorCamera() override {}
    OvScriptFollowCamera* GetFollowCamera() override { return nullptr; }

    OvSgNode* m_pFirst = nullptr;
    OvSgNode* m_pPlayer = nullptr;
};

// Actor and node arguments are ignored, so the log shows that a call was made but not for whom.
class RecordingGameServices : public OvActorGameServices
{
public:
    void OnPlayerDeath() override { m_Calls.push_back("OnPlayerDeath"); }
    void SetCameraTargetActor(OvSgActorNode*) override { m_Calls.push_back("SetCameraTargetActor"); }
    void SetPlayerActor(OvSgActorNode*) override { m_Calls.push_back("SetPlayerActor"); }
    bool IsInteractables2dMode() override { return m_b2d; }
    bool IsInteractablesHighlighting() override { return m_bHighlight; }
    bool HasInteractMessage(OvNodeBase*) override { return m_bMessage; }
    void SendInteractMessage(OvNodeBase*) override { m_Calls.push_back("SendInteractMessage"); }
    bool IsInventoryShown() override { return m_bInventory; }
    // Logs the flag, as in "SetInventoryActiveActor 1", but leaves m_bInventory alone:
    // IsInventoryShown keeps answering what the test set.
    void SetInventoryActiveActor(bool bOpen, OvSgActorNode*) override
    {
        m_Calls.push_back(std::string("SetInventoryActiveActor ") + (bOpen ? "1" : "0"));
    }
    void ReleaseInventoryActor(OvSgActorNode*) override { m_Calls.push_back("ReleaseInventoryActor"); }
    void SetInventoryOpen(bool bOpen) override
    {
        m_Calls.push_back(std::string("SetInventoryOpen ") + (bOpen ? "1" : "0"));
        // Closing clears the flag, but opening can't raise it: with m_bInventory false,
        // SetInventoryOpen(true) logs "SetInventoryOpen 1" and the inventory still counts as not
        // shown.
        m_bInventory = bOpen && m_bInventory;
    }
    bool IsCollectionsOpen() override { return m_bCollections; }
    void OpenCollections(bool bOpen) override
    {
        m_Calls.push_back(std::string("OpenCollections ") + (bOpen ? "1" : "0"));
        m_bCollections = bOpen;
    }
    bool IsPauseOpen() override { return m_bPause; }
    void OpenPauseForActor(bool bOpen, OvSgActorNode*) override
    {
        m_Calls.push_back(std::string("OpenPauseForActor ") + (bOpen ? "1" : "0"));
        m_bPause = bOpen;
    }
    // Hands out this object's own snapshot, so whatever a caller writes there can be read back
    // from m_PauseInput. The pointer is valid only as long as this object.
    ActorInputSnapshot* GetPauseInput() override { return &m_PauseInput; }
    bool IsChoiceOpen() override { return m_bChoice; }
    void FeedChoiceInput(const ActorInputSnapshot&) override { m_Calls.push_back("FeedChoiceInput"); }
    void SetAmbientDialogueEnabled(bool bOn) override
    {
        m_Calls.push_back(std::string("SetAmbientDialogueEnabled ") + (bOn ? "1" : "0"));
    }
    bool IsMiniGameRunning() override { return m_bMiniGame; }
    bool IsClimbIconShown() override { return m_bClimbIcon; }
    void ShowClimbIcon(bool bOn) override
    {
        m_Calls.push_back(std::string("ShowClimbIcon ") + (bOn ? "1" : "0"));
        m_bClimbIcon = bOn;
    }
    void ShowInteractIcon(bool bOn) override
    {
        m_Calls.push_back(std::string("ShowInteractIcon ") + (bOn ? "1" : "0"));
    }
    // The number goes into the entry, so FinishLine(7) logs "FinishLine 7". It doesn't set
    // m_bLineFinished; the test must do that itself.
    void FinishLine(int32_t iLine) override { m_Calls.push_back("FinishLine " + std::to_string(iLine)); }
    bool IsLineFinished(int32_t) override { return m_bLineFinished; }
    int32_t GetShownLine() override { return m_iShownLine; }
    bool IsPlayerAlive() override { return m_bPlayerAlive; }
    bool CanPlayAmbientDialogue() override { return m_bAmbient; }
    float GetWalkAxesTurn(OvSgActorNode*) override { return m_fWalkAxesTurn; }
    // Every candidate's focus point is the origin.
    bool GetFocusPoint(OvNodeBase*, OvVector3* pPoint) override
    {
        *pPoint = OvVector3();
        // Succeeds for whatever node is passed, null included, because the node is never looked
        // at.
        return true;
    }

    std::vector<std::string> m_Calls;
    bool m_b2d = false, m_bHighlight = false, m_bMessage = false, m_bInventory = false, m_bCollections = false;
    bool m_bPause = false, m_bChoice = false, m_bMiniGame = false, m_bClimbIcon = false, m_bLineFinished = false;
    // These start true, unlike the flags above, so a test must clear them to get a dead player or
    // silence ambient dialogue.
    bool m_bPlayerAlive = true, m_bAmbient = true;
    int32_t m_iShownLine = -1;   // the line on screen
    float m_fWalkAxesTurn = 0.0f;   // rad the camera swung round cover
    ActorInputSnapshot m_PauseInput{};
};

// An actor's inventory screen and objective list that record their calls into
// one shared log (which outlives the factory: actors may go after it); AddItem
// answers m_iAddResult.
using CallLog = std::shared_ptr<std::vector<std::string>>;

class RecordingInventory : public OvActorInventory
{
public:
    // Holds its own share of the log, which keeps the log alive until the destructor has written
    // its entry.
    explicit RecordingInventory(CallLog pCalls) : m_pCalls(std::move(pCalls)) {}
    ~RecordingInventory() override { m_pCalls->push_back("~Inventory"); }
    void EnsureInit() override { m_pCalls->push_back("EnsureInit"); }
    void Clear() override { m_pCalls->push_back("Clear"); }
    int AddItem(OvNodeBase* pItem) override
    {
        // A null item is logged as "AddItem null" instead of being dereferenced.
        m_pCalls->push_back(std::string("AddItem ") + (pItem ? pItem->GetNameOrDefault() : "null"));
        return m_iAddResult;
    }
    bool RemoveItem(OvNodeBase*) override
    {
        m_pCalls->push_back("RemoveItem");
        return false;
    }
    // No items are stored, so this stays true even after Clear or RemoveItem.
    bool HasItem(OvNodeBase*) override { return true; }
    bool IsItemSelected(OvNodeBase*) override { return true; }
    CallLog m_pCalls;
    int m_iAddResult = 1;
};

class RecordingObjectives : public OvActorObjectiveList
{
public:
    explicit RecordingObjectives(CallLog pCalls) : m_pCalls(std::move(pCalls)) {}
    ~RecordingObjectives() override { m_pCalls->push_back("~Objectives"); }
    // Named differently from the inventory's "Clear" so that the two can be told apart in the
    // shared log.
    void Clear() override { m_pCalls->push_back("ClearObjectives"); }
    bool IsEmpty() const override { return true; }
    void Save(OvAttribute*) const override {}
    void Load(OvAttribute*) override {}
    CallLog m_pCalls;
};

// Installed for its lifetime: actors made meanwhile get recording screens; the
// last inventory made is m_pInventory.
class RecordingScreenFactory : public OvActorScreenFactory
{
public:
    // m_pBefore is declared last, so the log already exists when this initialiser installs the
    // factory.
    RecordingScreenFactory() : m_pBefore(OvSetActorScreenFactory(this)) {}
    // Puts the earlier factory back, so nested factories must be destroyed in reverse order of
    // creation.
    ~RecordingScreenFactory() override { OvSetActorScreenFactory(m_pBefore); }
    std::unique_ptr<OvActorInventory> CreateInventory(OvSgActorNode*) override
    {
        auto pInventory = std::make_unique<RecordingInventory>(m_pCalls);
        // Taken before ownership passes to the caller. It dangles once that inventory is
        // destroyed, as nothing resets it.
        m_pInventory = pInventory.get();
        return pInventory;
    }
    std::unique_ptr<OvActorObjectiveList> CreateObjectiveList(OvSgActorNode*) override
    {
        return std::make_unique<RecordingObjectives>(m_pCalls);
    }
    std::vector<std::string>& Calls() { return *m_pCalls; }
    CallLog m_pCalls = std::make_shared<std::vector<std::string>>();
    RecordingInventory* m_pInventory = nullptr;
    OvActorScreenFactory* m_pBefore;
};
