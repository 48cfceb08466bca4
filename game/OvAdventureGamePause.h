#pragma once
// OvAdventureGamePause: what the adventure-game manager, the actors, the
// overlay and the collections screen ask of the pause manager (game/screens/),
// which is built above this folder: whether the pause screen is up, opening and
// closing it (for an actor, or back from the collections screen), the pausing
// actor and the input copy the player control fills while the screen is up, and
// the act-end reset and the return to the front end. The manager's class record
// keeps its singleton in g_pPauseManagerSlot; OvGetAdventureGamePause finds it.
//
// Ownership: the slot holds no reference. Thread: main thread. Errors: none;
// without a pause manager the callers answer "closed" and do nothing.
#include "actor/OvActorGameServices.h"

class OvNodeBase;
class OvSgActorNode;

inline constexpr char OV_PAUSE_MANAGER_NAME[] = "OvAdventureGame_PauseManager";
// The pause screen's scene; its package's string table also carries the
// objective titles and the mini-game card texts the overlay shows.
inline constexpr char OV_PAUSE_SCENE[] = "PAUSED";

class OvAdventureGamePause
{
public:
    virtual ~OvAdventureGamePause() = default;
    // The pause screen's scene is shown: from the start of its opening to the end of its closing.
    virtual bool IsPauseShown() const = 0;
    // Refused (silently) unless the pause guard holds; the collections check
    // only when bAnimateBackground.
    virtual void SetOpen(bool bOpen, bool bAnimateBackground) = 0;
    virtual void OpenForActor(bool bOpen, OvSgActorNode* pActor) = 0;
    virtual OvSgActorNode* GetPausingActor() const = 0;
    virtual void ReleasePausingActor() = 0;
    virtual ActorInputSnapshot* GetPauseInput() = 0;
    // The return to the front end: the screen shuts down.
    virtual void ShutdownMenu() = 0;
    // Act end: the manager's Reset.
    virtual void ResetPause() = 0;
};

// The pause manager's class-record slot.
extern OvNodeBase* g_pPauseManagerSlot;

// The pause manager, or null while none exists.
OvAdventureGamePause* OvGetAdventureGamePause();
// Whether the pause screen is up (false without a pause manager).
bool OvIsPauseShown();

// The audio manager's pause of every playing sound node, or resume of every
// paused one: what a screen that covers the game does on its way up and down.
void OvPauseGameSounds(bool bPause);
