#pragma once
// The seven puzzle games the mini-game manager owns. Stand-in: each game not yet
// built is the bare frame (it waits in state 1 until a test drives it) until the
// games themselves (nano, circuit) replace them; the assembly, beacon, hacking,
// panel and lights games are real.
//
// Ownership: owned by the mini-game manager. Thread: main thread.
#include "game/minigames/OvAdventureGame_MiniGameBase.h"
#include "game/minigames/Starwake_MiniAssemble.h"
#include "game/minigames/Starwake_MiniBeacon.h"
#include "game/minigames/Starwake_MiniHack.h"
#include "game/minigames/Starwake_MiniLights.h"
#include "game/minigames/Starwake_MiniPanel.h"

class OvMiniGameStandIn : public OvAdventureGame_MiniGameBase
{
public:
    void HandleInput() override {}
};

class Starwake_MiniNano : public OvMiniGameStandIn {};
class Starwake_MiniCircuit : public OvMiniGameStandIn {};
