// The circuit game's script methods: its board, background and text numbers.
#include "game/minigames/OvMiniGameBindingClasses.h"
#include "game/minigames/Starwake_MiniCircuit.h"
#include "script/OvLuaBindingRegistrar.h"
#include "script/lang/lua.h"

void RegisterMiniCircuitMethods(lua_State* pState)
{
    OvLuaRegisterMethod(pState, "GetBoard", &Starwake_MiniCircuit::GetBoard);
    OvLuaRegisterMethod(pState, "SetBoard", &Starwake_MiniCircuit::SetBoard);
    OvLuaRegisterMethod(pState, "GetBackground", &Starwake_MiniCircuit::GetBackground);
    OvLuaRegisterMethod(pState, "SetBackground", &Starwake_MiniCircuit::SetBackground);
    OvLuaRegisterMethod(pState, "GetText", &Starwake_MiniCircuit::GetText);
    OvLuaRegisterMethod(pState, "SetText", &Starwake_MiniCircuit::SetText);
}

namespace
{
// The class's method table exists once the binding classes are registered,
// which the script manager does before it runs the registrars.
void RegisterCircuitBindings(lua_State* pState, int*)
{
    g_MiniCircuitBindingClass.PushMethodTable(pState);
    if (lua_istable(pState, -1))
        RegisterMiniCircuitMethods(pState);
    lua_pop(pState, 1);
}
const OvLuaBindingRegistrar g_CircuitBindings(OV_LUA_BINDINGS_GAME, "circuit mini-game", &RegisterCircuitBindings);
}  // namespace
