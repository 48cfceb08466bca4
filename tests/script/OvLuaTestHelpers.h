#pragma once
// Small helpers the script-binding tests of several folders share: running a
// text on the state's main thread and counting a method table's entries.
// Header only. Thread: the test's. Errors: a failed run answers its message.
#include <string>

#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"

// Runs the text at once: "" when it succeeds, else the error message. The
// stack is left as it was.
inline std::string OvTestRunLua(lua_State* pState, const std::string& text)
{
    const int iTop = lua_gettop(pState);
    std::string error;
    if (luaL_loadbuffer(pState, text.c_str(), text.size(), "=test") != 0 || lua_pcall(pState, 0, 0, 0) != 0)
    {
        const char* pcError = lua_tolstring(pState, -1, nullptr);
        error = pcError ? pcError : "(non-string error)";
    }
    lua_settop(pState, iTop);
    return error;
}

// The entries of the table at the index, "__index" left out.
inline int OvTestCountMethods(lua_State* pState, int iIndex)
{
    const int iTable = iIndex < 0 ? lua_gettop(pState) + iIndex + 1 : iIndex;
    int iCount = 0;
    lua_pushnil(pState);
    while (lua_next(pState, iTable))
    {
        if (std::string(lua_tolstring(pState, -2, nullptr)) != "__index")
            ++iCount;
        lua_pop(pState, 1);
    }
    return iCount;
}
