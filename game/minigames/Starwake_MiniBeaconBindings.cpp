// The beacon's and the hack's script methods, on the binding-class records the
// script layer already holds (getter before setter, in the games' order).
#include "game/minigames/Starwake_MiniBeaconBindings.h"

#include "game/minigames/OvMiniGameBindingClasses.h"
#include "game/minigames/Starwake_MiniBeacon.h"
#include "game/minigames/Starwake_MiniHack.h"
#include "script/OvLuaBindingRegistrar.h"
#include "script/OvLuaWrapper.h"
#include "script/lang/lua.h"

// Binds script-visible method names to C++ member functions for two mini-game classes. A
// file-scope registrar object holds a callback; when that callback runs with a Lua state, it
// pushes each class's method table in turn, and the matching register function fills it from a
// name array. Names and member pointers are paired purely by array index, so an array and its
// register function must change together.
const char* const g_apcMiniBeaconMethods[OV_MINI_BEACON_METHODS] = {
    "GetTargetFrequency",    "SetTargetFrequency",    "GetTargetAmplitude",    "SetTargetAmplitude",
    "GetTargetPhaseShift",   "SetTargetPhaseShift",   "GetFrequencyAllowance", "SetFrequencyAllowance",
    "GetAmplitudeAllowance", "SetAmplitudeAllowance", "GetDangerAmplitude",    "SetDangerAmplitude",
    "GetWarningAllowance",   "SetWarningAllowance",   "GetPhaseAllowance",     "SetPhaseAllowance",
    "GetTimerActive",        "SetTimerActive",        "GetMaxTimer",           "SetMaxTimer",
    "GetWarningTimer",       "SetWarningTimer",       "GenerateNewWave"};

// Getters sit at even indices and their setters at the following odd ones: index 4 is
// "GetMinDelay", 5 is "SetMinDelay".
const char* const g_apcMiniHackMethods[OV_MINI_HACK_METHODS] = {
    "GetNumLives", "SetNumLives", "GetNumGlyphs",  "SetNumGlyphs",  "GetMinDelay",
    "SetMinDelay", "GetMaxDelay", "SetMaxDelay",   "GetGlyphSpeed", "SetGlyphSpeed"};

// Expects the class's method table on top of the Lua stack, since no table is passed along with
// the state.
void RegisterMiniBeaconMethods(lua_State* pState)
{
    using B = Starwake_MiniBeacon;
    // The compiler can't check a name against its member: with two entries swapped, this still
    // builds but scripts reach the wrong method. For instance, n[10] must remain
    // "GetDangerAmplitude".
    const char* const* n = g_apcMiniBeaconMethods;
    OvLuaRegisterMethod(pState, n[0], &B::GetTargetFrequency);
    OvLuaRegisterMethod(pState, n[1], &B::SetTargetFrequency);
    OvLuaRegisterMethod(pState, n[2], &B::GetTargetAmplitude);
    OvLuaRegisterMethod(pState, n[3], &B::SetTargetAmplitude);
    OvLuaRegisterMethod(pState, n[4], &B::GetTargetPhaseShift);
    OvLuaRegisterMethod(pState, n[5], &B::SetTargetPhaseShift);
    OvLuaRegisterMethod(pState, n[6], &B::GetFrequencyAllowance);
    OvLuaRegisterMethod(pState, n[7], &B::SetFrequencyAllowance);
    OvLuaRegisterMethod(pState, n[8], &B::GetAmplitudeAllowance);
    OvLuaRegisterMethod(pState, n[9], &B::SetAmplitudeAllowance);
    OvLuaRegisterMethod(pState, n[10], &B::GetDangerAmplitude);
    OvLuaRegisterMethod(pState, n[11], &B::SetDangerAmplitude);
    OvLuaRegisterMethod(pState, n[12], &B::GetWarningAllowance);
    OvLuaRegisterMethod(pState, n[13], &B::SetWarningAllowance);
    OvLuaRegisterMethod(pState, n[14], &B::GetPhaseAllowance);
    OvLuaRegisterMethod(pState, n[15], &B::SetPhaseAllowance);
    OvLuaRegisterMethod(pState, n[16], &B::GetTimerActive);
    OvLuaRegisterMethod(pState, n[17], &B::SetTimerActive);
    OvLuaRegisterMethod(pState, n[18], &B::GetMaxTimer);
    OvLuaRegisterMethod(pState, n[19], &B::SetMaxTimer);
    OvLuaRegisterMethod(pState, n[20], &B::GetWarningTimer);
    OvLuaRegisterMethod(pState, n[21], &B::SetWarningTimer);
    // The one entry without a getter/setter partner; eleven pairs fill 0 to 21, so it takes index
    // 22.
    OvLuaRegisterMethod(pState, n[22], &B::GenerateNewWave);
}

void RegisterMiniHackMethods(lua_State* pState)
{
    using H = Starwake_MiniHack;
    // Same positional pairing as for the beacon, with five pairs at 0 to 9.
    const char* const* n = g_apcMiniHackMethods;
    OvLuaRegisterMethod(pState, n[0], &H::GetNumLives);
    OvLuaRegisterMethod(pState, n[1], &H::SetNumLives);
    OvLuaRegisterMethod(pState, n[2], &H::GetNumGlyphs);
    OvLuaRegisterMethod(pState, n[3], &H::SetNumGlyphs);
    OvLuaRegisterMethod(pState, n[4], &H::GetMinDelay);
    OvLuaRegisterMethod(pState, n[5], &H::SetMinDelay);
    OvLuaRegisterMethod(pState, n[6], &H::GetMaxDelay);
    OvLuaRegisterMethod(pState, n[7], &H::SetMaxDelay);
    OvLuaRegisterMethod(pState, n[8], &H::GetGlyphSpeed);
    OvLuaRegisterMethod(pState, n[9], &H::SetGlyphSpeed);
}

namespace
{
// Fills the two classes' method tables, which exist once the binding classes are registered.
void RegisterBeaconAndHackTables(lua_State* pState, int*)
{
    g_MiniBeaconBindingClass.PushMethodTable(pState);
    // A push that yields something other than a table skips only this class; the other one is
    // still tried.
    if (lua_istable(pState, -1))
        RegisterMiniBeaconMethods(pState);
    // Outside the condition because the pushed value has to go whether or not it was a table,
    // leaving the stack level for the next push.
    lua_pop(pState, 1);
    g_MiniHackBindingClass.PushMethodTable(pState);
    if (lua_istable(pState, -1))
        RegisterMiniHackMethods(pState);
    lua_pop(pState, 1);
}
// Constructed during static initialisation, where it only hands over the callback's address; the
// Lua state arrives later as the callback's argument.
const OvLuaBindingRegistrar g_BeaconAndHackBindings(OV_LUA_BINDINGS_GAME, "beacon and hack mini-games",
                                                    &RegisterBeaconAndHackTables);
}  // namespace
