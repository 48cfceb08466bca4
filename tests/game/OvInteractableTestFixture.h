#pragma once
// The scene of the interactable tests, over the prop fixture: the
// interactables manager singleton with recorded screens and a settable
// pointer, linked into the test application with the script manager so the
// message registry finds "LUA" and "STRING"; actors on the adventure-game
// manager singleton's instance list; an active camera; the adventure-game
// manager installed as the actors' game services.
#include <string>
#include <vector>

#include "OvPropTestFixture.h"
#include "game/OvAdventureGame_InteractablesManager.h"
#include "game/OvSgInteractableNode.h"

class OvAdventureGameManager;

class RecordingInteractableScreens : public OvInteractablesScreens
{
public:
    void EnterPointerMode() override { m_Calls.push_back("EnterPointerMode"); }
    void LeavePointerMode() override { m_Calls.push_back("LeavePointerMode"); }
    void ShowVehicleButtons(bool bShow) override { m_Calls.push_back(bShow ? "ShowVehicleButtons(1)" : "ShowVehicleButtons(0)"); }
    bool GetPointerPosition(float* pfX, float* pfY) override
    {
        *pfX = m_fX;
        *pfY = m_fY;
        return true;
    }
    std::vector<std::string> m_Calls;
    float m_fX = 500.0f;
    float m_fY = 500.0f;
};

class InteractableFixture : public PropSceneFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A definition with the defaults, held by the fixture.
    OvDefInteractableNode* MakeInteractableDef(const char* pcName = "interactable_def");
    // An instance of the definition (a fresh one when null) below the parent,
    // listed by the manager and post-reset.
    OvSgInteractableNode* MakeInteractable(const char* pcName, OvSgNode* pParent,
                                           OvDefInteractableNode* pDef = nullptr);
    // An enabled, player-controlled actor on the game's list whose transform
    // stands at the position turned by the yaw (degrees; 0 faces +Z).
    OvSgActorNode* MakeGameActor(const char* pcName, const OvVector3& position, float fYaw = 0.0f);
    // The active camera at the world matrix, its projection built.
    OvSgCameraNode* MakeActiveCamera(const OvMatrix44& world);
    // A script node below the parent (moved from the root).
    OvSgLuaScriptNode* MakeChildScript(const char* pcName, OvSgNode* pParent, const char* pcText);
    // Candidate i of the actor, and its entity.
    static OvNodeBase* Candidate(OvSgActorNode* pActor, uint32_t i);
    static OvNodeBase* CandidateEntity(OvSgActorNode* pActor, uint32_t i);
    static std::vector<std::string> CandidateNames(OvSgActorNode* pActor);

    OvAdventureGame_InteractablesManager* m_pManager = nullptr;
    OvAdventureGameManager* m_pGame = nullptr;
    RecordingInteractableScreens m_Screens;
    OvSgCameraNode* m_pCamera = nullptr;
};

// A script recording every call of "Interact" and "Use" as "<tag>:<function>".
std::string RecordingScript(const char* pcTag);
