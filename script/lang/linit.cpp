// Opening every standard library in a new state.
#include "script/lang/lauxlib.h"
#include "script/lang/lualib.h"

namespace {

// The open order: later libraries may rely on earlier ones (the package
// library's "_LOADED" table receives every library registered after it).
const luaL_Reg lualibs[] = {
    {"", luaopen_base},
    {LUA_LOADLIBNAME, luaopen_package},
    {LUA_TABLIBNAME, luaopen_table},
    {LUA_IOLIBNAME, luaopen_io},
    {LUA_OSLIBNAME, luaopen_os},
    {LUA_STRLIBNAME, luaopen_string},
    {LUA_MATHLIBNAME, luaopen_math},
    {LUA_DBLIBNAME, luaopen_debug},
    {nullptr, nullptr},
};

} // namespace

void luaL_openlibs(lua_State *L)
{
    // Each opener runs as a C function of its own, so the environment it
    // gives its functions is its own business.
    for (const luaL_Reg *lib = lualibs; lib->func != nullptr; lib++) {
        lua_pushcfunction(L, lib->func);
        lua_pushstring(L, lib->name);
        lua_call(L, 1, 0);
    }
}
