// The lights game's script methods: the win and safe window sizes and the
// speed, getter before setter.
#include "game/minigames/OvMiniGameBindingClasses.h"
#include "game/minigames/OvMiniGameMethodTable.h"
#include "game/minigames/Starwake_MiniLights.h"
#include "script/OvLuaBindingRegistrar.h"
#include "script/lang/lua.h"

// Each call ties a script name to a member function, so scripts read and write the size and speed
// fields directly; the setters store a value without checking its range.
void RegisterMiniLightsMethods(lua_State* pState)
{
    OvLuaRegisterMethod(pState, "GetWinSize", &Starwake_MiniLights::GetWinSize);
    OvLuaRegisterMethod(pState, "SetWinSize", &Starwake_MiniLights::SetWinSize);
    OvLuaRegisterMethod(pState, "GetSafeSize", &Starwake_MiniLights::GetSafeSize);
    OvLuaRegisterMethod(pState, "SetSafeSize", &Starwake_MiniLights::SetSafeSize);
    OvLuaRegisterMethod(pState, "GetSpeed", &Starwake_MiniLights::GetSpeed);
    OvLuaRegisterMethod(pState, "SetSpeed", &Starwake_MiniLights::SetSpeed);
}

namespace
{
void RegisterLightsTable(lua_State* pState, int*)
{
    OvFillMiniGameMethodTable(pState, g_MiniLightsBindingClass, &RegisterMiniLightsMethods);
}

// Nothing calls RegisterLightsTable by name. Constructing this static object hands its address to
// the script binding code at start-up.
const OvLuaBindingRegistrar s_LightsMethods(OV_LUA_BINDINGS_GAME, "Starwake_MiniLights", &RegisterLightsTable);
}  // namespace
