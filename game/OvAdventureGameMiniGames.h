#pragma once
// OvAdventureGameMiniGames: what the actors, the overlay, the pause screen and
// the adventure-game manager ask of the mini-game manager (game/minigames/),
// which is built above this folder: whether a game runs, whether its attempt
// has its result and is still ending (its result panel to come or up), the
// running game's name (its cards' and the pause panel's texts), and the
// act-end reset. The
// manager's class record keeps its singleton in g_pMiniGameManagerSlot;
// OvGetAdventureGameMiniGames finds it there.
//
// Ownership: the slot holds no reference. Thread: main thread. Errors: none;
// without a mini-game manager no game runs and the name is empty.
#include <string>

class OvNodeBase;

inline constexpr char OV_MINI_GAME_MANAGER_NAME[] = "OvAdventureGame_MiniGameManager";

class OvAdventureGameMiniGames
{
public:
    virtual ~OvAdventureGameMiniGames() = default;
    virtual bool IsRunning() const = 0;
    // The running game has reported its result and the manager has not ended
    // it yet: its end and its result panel are still to come or up.
    virtual bool IsShowingResult() const = 0;
    // The name the script gave the game (SetMiniGameID); empty when none.
    virtual std::string GetMiniGameName() const = 0;
    virtual void SetMiniGameName(const std::string& name) = 0;
    // Act end: the manager's Reset.
    virtual void ResetMiniGames() = 0;
};

extern OvNodeBase* g_pMiniGameManagerSlot;

// The mini-game manager, or null while none exists.
OvAdventureGameMiniGames* OvGetAdventureGameMiniGames();
// A game runs (false without a manager).
bool OvIsMiniGameRunning();
// The running game has its result and is not over yet (false without a manager).
bool OvIsMiniGameShowingResult();
// The running game's name ("" without a manager).
std::string OvGetMiniGameName();
