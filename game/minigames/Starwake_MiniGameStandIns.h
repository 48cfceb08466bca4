#pragma once
// The seven puzzle games the mini-game manager owns. Stand-in: each game not yet
// built is the bare frame (it waits in state 1 until a test drives it) until the
// games themselves (panel, lights) replace them; the beacon, nano, circuit,
// assembly and hacking games are real.
//
// Ownership: owned by the mini-game manager. Thread: main thread.
#include "game/minigames/OvAdventureGame_MiniGameBase.h"
#include "game/minigames/Starwake_MiniAssemble.h"
#include "game/minigames/Starwake_MiniBeacon.h"
#include "game/minigames/Starwake_MiniHack.h"
#include "game/minigames/Starwake_MiniNano.h"
#include "game/minigames/Starwake_MiniCircuit.h"

class OvMiniGameStandIn : public OvAdventureGame_MiniGameBase
{
public:
    void HandleInput() override {}
};

class Starwake_MiniPanel : public OvMiniGameStandIn {};
class Starwake_MiniLights : public OvMiniGameStandIn {};
