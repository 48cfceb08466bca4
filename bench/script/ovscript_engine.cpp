// ovscript_engine - runs a script file on a state opened as the engine opens
// it: the script manager's allocator (the engine's memory functions with the
// script memory tag and alignment), the standard libraries opened with the
// collector stopped, and the engine's empty print hook. The benchmark set
// runs every workload through it beside ovscript.
//
//   ovscript_engine <script>
//
// A load or run error is written to the error stream and ends the program
// with status 1.
#include <cstdio>

#include "script/OvLuaScriptManager.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "script/lang/lualib.h"

namespace
{
int OpenLibraries(lua_State* pState)
{
    lua_gc(pState, LUA_GCSTOP, 0);
    luaL_openlibs(pState);
    lua_gc(pState, LUA_GCRESTART, 0);
    return 0;
}

int Run(lua_State* pState, const char* pcScript)
{
    lua_pushcfunction(pState, OpenLibraries);
    int iStatus = lua_pcall(pState, 0, 0, 0);
    if (iStatus == 0)
        iStatus = luaL_loadfile(pState, pcScript);
    if (iStatus == 0)
        iStatus = lua_pcall(pState, 0, 0, 0);
    if (iStatus == 0)
        return 0;
    const char* pcMessage = lua_tostring(pState, -1);
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", pcMessage ? pcMessage : "(error object is not a string)");
    return 1;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fputs("usage: ovscript_engine <script>\n", stderr);
        return 1;
    }
    // As the manager opens it: small objects from a pool over the tagged memory functions.
    BlockPool pool(&OvLuaScriptManager::ScriptAllocator, nullptr);
    lua_State* pState = lua_newstate(&pool_alloc, &pool);
    if (!pState)
    {
        std::fputs("ovscript_engine: cannot create the script state\n", stderr);
        return 1;
    }
    lua_atpanic(pState, &OvLuaScriptManager::ScriptPanic);
    lua_setprintfunc(pState, &OvLuaScriptManager::ScriptPrintHook, nullptr);
    const int iStatus = Run(pState, argv[1]);
    lua_close(pState);
    std::fflush(stdout);
    return iStatus;
}
