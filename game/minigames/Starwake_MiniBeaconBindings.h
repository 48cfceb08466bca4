#pragma once
// The script methods of the beacon ("Starwake_MiniBeacon") and hack
// ("Starwake_MiniHack") mini-game classes. A registrar of the game order fills
// their method tables when the script manager opens; the two routines store the
// methods into the table at the top of the stack, in the names' order.
//
// Thread: main thread (inside the script state). Errors: the argument wrappers'.
#include <cstdint>

struct lua_State;

inline constexpr uint32_t OV_MINI_BEACON_METHODS = 23;
inline constexpr uint32_t OV_MINI_HACK_METHODS = 10;
extern const char* const g_apcMiniBeaconMethods[OV_MINI_BEACON_METHODS];
extern const char* const g_apcMiniHackMethods[OV_MINI_HACK_METHODS];

void RegisterMiniBeaconMethods(lua_State* pState);
void RegisterMiniHackMethods(lua_State* pState);
