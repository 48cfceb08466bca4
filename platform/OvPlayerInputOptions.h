#pragma once
// The player's input options and the adventure-game manager's singleton slot, as
// the third-person input control classes need them. Both live in a higher folder
// (game/): the manager fills the slot when its class record makes it, and
// installs the options query while it exists; the input code reads them here.
//
// Ownership: nothing is owned. Thread: main thread. Errors: none; without a
// query the options read as their defaults.
#include <cstdint>

class OvNodeBase;

struct OvPlayerInputOptions
{
    uint32_t m_bInvertMouseX = 0;
    uint32_t m_bInvertMouseY = 0;
    uint32_t m_uiMouseSensitivity = 2;   // 0 to 4; 2 is the unscaled look speed
};

// Answers the options in force.
using OvPlayerInputOptionsQuery = OvPlayerInputOptions (*)();
// Installs the query (null: the defaults); answers the one installed before.
OvPlayerInputOptionsQuery OvSetPlayerInputOptionsQuery(OvPlayerInputOptionsQuery pfnQuery);
OvPlayerInputOptions OvGetPlayerInputOptions();

// The adventure-game manager's singleton slot: the class records of the game's
// world classes (the third-person input control among them) name it as their
// manager's slot, and the manager's own class record fills it.
extern OvNodeBase* g_pAdventureGameManagerSlot;
