#pragma once
// Which script binding class each puzzle-game class is pushed and checked as, so
// the argument wrappers take and give mini-game objects by their own class.
//
// Thread: main thread (inside the script state).
#include "script/OvLuaWrapper.h"

class OvAdventureGame_MiniGameBase;
class Starwake_MiniBeacon;
class Starwake_MiniNano;
class Starwake_MiniCircuit;
class Starwake_MiniAssemble;
class Starwake_MiniHack;
class Starwake_MiniPanel;
class Starwake_MiniLights;

#define OV_MINIGAME_BOUND_CLASS(Class, Record)                  \
    template <>                                                 \
    struct OvLuaBoundClass<Class>                               \
    {                                                           \
        static OvLuaBindingClass* Get() { return &(Record); }   \
    };

OV_MINIGAME_BOUND_CLASS(OvAdventureGame_MiniGameBase, g_MiniGameBaseBindingClass)
OV_MINIGAME_BOUND_CLASS(Starwake_MiniBeacon, g_MiniBeaconBindingClass)
OV_MINIGAME_BOUND_CLASS(Starwake_MiniNano, g_MiniNanoBindingClass)
OV_MINIGAME_BOUND_CLASS(Starwake_MiniCircuit, g_MiniCircuitBindingClass)
OV_MINIGAME_BOUND_CLASS(Starwake_MiniAssemble, g_MiniAssembleBindingClass)
OV_MINIGAME_BOUND_CLASS(Starwake_MiniHack, g_MiniHackBindingClass)
OV_MINIGAME_BOUND_CLASS(Starwake_MiniPanel, g_MiniPanelBindingClass)
OV_MINIGAME_BOUND_CLASS(Starwake_MiniLights, g_MiniLightsBindingClass)

#undef OV_MINIGAME_BOUND_CLASS
