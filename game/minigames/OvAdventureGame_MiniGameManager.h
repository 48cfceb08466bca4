#pragma once
// OvAdventureGame_MiniGameManager ('OVGM'): owns the seven mini-game screens and
// runs at most one at a time for the scripts. While a game runs it holds the
// adventure-game manager's modal list, hides the HUD once the game's layout has
// loaded, updates and draws the game, pauses the game's sounds while a pop-up
// card, the pause screen or the collections screen covers it, calls the
// script's success or fail function in the frame the result appears (even while
// covered), plays "MINIGAME_SUCCESS" in place of the music on success and
// brings the music back once the jingle has finished, and ends the game when
// it reports that it is over.
//
// Ownership: the class record owns the singleton (g_pMiniGameManagerSlot); the
// manager owns its seven games and holds the callback nodes and the two sound
// nodes by counted references. Thread: main thread. Errors: a callback node
// without the function prints the script layer's message and is released all
// the same.
#include <cstdint>
#include <memory>
#include <string>

#include "core/OvManagerBase.h"
#include "core/OvString.h"
#include "game/OvAdventureGameMiniGames.h"
#include "game/minigames/Starwake_MiniGames.h"
#include "script/OvScriptGameServices.h"

class OvSgAudioNode;

inline constexpr char OV_MINI_GAME_SUCCESS_SOUND[] = "MINIGAME_SUCCESS";
// A window whose node carries this flag is not drawn into by the games.
inline constexpr uint32_t OV_MINI_GAME_WINDOW_SKIP = 0x20000u;

class OvAdventureGame_MiniGameManager : public OvManagerBase, public OvAdventureGameMiniGames
{
    OV_DECLARE_NODE_CLASS(OvAdventureGame_MiniGameManager)

public:
    // The singleton, or null.
    static OvAdventureGame_MiniGameManager* Get();

    // Makes the games: beacon, nano, circuit, assembly, hacking, panel, lights.
    OvAdventureGame_MiniGameManager();
    // Deletes them in the same order, then lets the sounds and callbacks go.
    ~OvAdventureGame_MiniGameManager() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Sets ActiveDebugRender; 1.
    int CreateRuntimeData() override;
    void DeleteRuntimeData() override {}
    // Stops and forgets the current game, lets the callbacks and sounds go. 1.
    int Reset(OvMessage* pMessage) override;
    void DebugRender() override {}
    // The game's render while the main window is drawn and the game plays,
    // uncovered or under the pause screen or a pop-up (drawn over it, they leave
    // the game's screen as it stands); not under the collections screen.
    void Render() override;
    void Update() override;
    // Joins the application's update and render lists. 1.
    int Open() override;
    void Close() override {}

    // A game is covered: an overlay pop-up card, the pause screen or the collections screen.
    static bool IsBlocked();

    // Nothing when the game is current and not restarted; another current game
    // is stopped first; null only stops (the old game stays current). A null
    // game while the current attempt has its result (a script's callback)
    // lets that attempt end with its card and no retry.
    void StartMiniGame(OvAdventureGame_MiniGameBase* pGame, bool bRestart);
    void SetCallback(OvNodeBase* pScript, const char* pcFunction);
    void SetFailCallback(OvNodeBase* pScript, const char* pcFunction);
    void SetMiniGameID(const char* pcName) { m_GameName = pcName ? pcName : ""; }
    OvString GetMiniGameID() const { return m_GameName; }

    OvAdventureGame_MiniGameBase* GetBeaconMiniGame() { return m_pBeacon.get(); }
    OvAdventureGame_MiniGameBase* GetNanoMiniGame() { return m_pNano.get(); }
    OvAdventureGame_MiniGameBase* GetCircuitMiniGame() { return m_pCircuit.get(); }
    OvAdventureGame_MiniGameBase* GetAssembleMiniGame() { return m_pAssemble.get(); }
    OvAdventureGame_MiniGameBase* GetHackingMiniGame() { return m_pHacking.get(); }
    OvAdventureGame_MiniGameBase* GetPanelMiniGame() { return m_pPanel.get(); }
    OvAdventureGame_MiniGameBase* GetLightsMiniGame() { return m_pLights.get(); }
    OvAdventureGame_MiniGameBase* GetCurrentGame() const { return m_pCurrent; }

    // --- OvAdventureGameMiniGames ---------------------------------------------------------
    bool IsRunning() const override { return m_pCurrent != nullptr; }
    bool IsShowingResult() const override
    {
        return m_pCurrent && m_pCurrent->m_iResult != OvMiniGameResult_Running;
    }
    std::string GetMiniGameName() const override { return m_GameName.GetCString(); }
    void SetMiniGameName(const std::string& name) override { m_GameName = name.c_str(); }
    void ResetMiniGames() override { Reset(nullptr); }

    OvAdventureGame_MiniGameBase* m_pCurrent = nullptr;
    std::unique_ptr<Starwake_MiniBeacon> m_pBeacon;
    std::unique_ptr<Starwake_MiniNano> m_pNano;
    std::unique_ptr<Starwake_MiniCircuit> m_pCircuit;
    std::unique_ptr<Starwake_MiniAssemble> m_pAssemble;
    std::unique_ptr<Starwake_MiniHack> m_pHacking;
    std::unique_ptr<Starwake_MiniPanel> m_pPanel;
    std::unique_ptr<Starwake_MiniLights> m_pLights;
    int32_t m_bHudHidden = 0;
    OvScriptNodeRef m_SuccessScript;
    OvScriptNodeRef m_FailScript;
    OvString m_SuccessFunction;
    OvString m_FailFunction;
    OvString m_GameName;
    OvScriptNodeRef m_SuccessSound;
    OvScriptNodeRef m_HeldMusic;

private:
    // Step 2: the music back after the jingle, the jingle let go.
    void TidySounds();
    // Step 3: the callback of the current result, once.
    void RunCallbacks();
    // Escape (or the pad's Start) on the current game's intro card: the pause
    // screen's key is refused while a card is up, so the card gives way to the
    // pause screen here, as the key opens it during play; the card comes back
    // once the pause screen has closed over a game still running. True while
    // this holds the game (the frame of the key, and until the card is back).
    bool PauseOverIntroCard();

    bool m_bJoinedLists = false;
    // The pause screen over the intro card: 0 none, 1 asked for, 2 open.
    int32_t m_iIntroPause = 0;
};
