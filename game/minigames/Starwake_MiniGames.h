#pragma once
// The seven puzzle games the mini-game manager owns: beacon, nano, circuit,
// assembly, hacking, panel, lights.
//
// Ownership: owned by the mini-game manager. Thread: main thread.
#include "game/minigames/Starwake_MiniAssemble.h"
#include "game/minigames/Starwake_MiniBeacon.h"
#include "game/minigames/Starwake_MiniCircuit.h"
#include "game/minigames/Starwake_MiniHack.h"
#include "game/minigames/Starwake_MiniLights.h"
#include "game/minigames/Starwake_MiniNano.h"
#include "game/minigames/Starwake_MiniPanel.h"
