#pragma once
// OvAdventureGame_DecisionManager ('ODEM'): the player's dialogue choices. A
// script adds up to four options (a text id to show and a function of its own
// script node to run) and starts the choice; the choice screen (embedded) shows
// the buttons, and once the chosen button has animated out the manager calls
// that option's function.
//
// Ownership: the class record owns the singleton (g_pDecisionManagerSlot). Each
// option's script node is held by a counted reference until the choice fires
// or the manager resets. Thread: main thread. Errors: refused requests print
// one line on the on-screen message lines and change nothing.
#include <cstdint>
#include <string>

#include "core/OvManagerBase.h"
#include "game/OvAdventureGameNarrative.h"
#include "game/screens/OvAdventureGame_DecisionUi.h"
#include "script/OvScriptGameServices.h"

class OvSgLuaScriptNode;

inline constexpr char OV_DECISION_MANAGER_NAME[] = "OvAdventureGame_DecisionManager";

class OvAdventureGame_DecisionManager : public OvManagerBase, public OvAdventureGameDecision
{
    OV_DECLARE_NODE_CLASS(OvAdventureGame_DecisionManager)

public:
    static OvAdventureGame_DecisionManager* Get();

    OvAdventureGame_DecisionManager();
    ~OvAdventureGame_DecisionManager() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int CreateRuntimeData() override;
    // Back to idle without calling a function; initialises the screen. 1.
    int Reset(OvMessage* pMessage) override;
    void DebugRender() override {}
    // Loads the screen (blocking), runs it, fires a chosen option.
    void Update() override;
    int Open() override;
    void Close() override {}

    void AddOption(const char* pcFirst, const char* pcSecond, OvSgLuaScriptNode* pNode, const char* pcFunction);
    void Start();

    // --- OvAdventureGameDecision --------------------------------------------------------
    bool IsChoiceOpen() const override { return m_bStarted; }
    void FeedInput(const ActorInputSnapshot& rInput) override { m_Screen.SetInputSnapshot(rInput); }
    void ShutdownUi() override { m_Screen.Shutdown(); }
    void ResetDecision() override { Reset(nullptr); }

    struct Option
    {
        uint32_t m_uiFirstId = 0;
        uint32_t m_uiTextId = 0;
        OvScriptNodeRef m_Node;
        std::string m_Function;
        std::string m_Description;
    };

    uint8_t m_ucOptionCount = 0;
    bool m_bStarted = false;
    Option m_aOptions[OV_DECISION_BUTTONS];
    OvAdventureGame_DecisionUi m_Screen;

private:
    void DropOptions();

    bool m_bJoinedUpdateList = false;
    bool m_bPackageRefused = false;
};
