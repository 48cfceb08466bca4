// ScriptRun.h - compiling and running script snippets in tests.
//
// LoadSource compiles text through lua_load; RunSource compiles and runs it
// with lua_pcall and answers its results as text ("1, x, nil") or
// "error: <message>" (with "[status n] " first when the status is not a
// run-time error). ScriptRunTest is a ScriptTestState with a few small native
// functions registered as globals, standing in for the libraries:
// setmetatable(t, mt), newud([mt]) (a userdata with an optional metatable),
// pcall(f, ...), error(value) and yield(...). ScriptLibTest opens the real
// base library instead (OpenBaseLibrary) and can capture the standard output
// that print writes.
//
// The native functions here are called by scripts, so an error may jump over
// their frames: they hold nothing with a destructor. Single thread.
#pragma once

#include <cstdio>
#include <string>

#include "ScriptTestState.h"
#include "script/lang/lua.h"
#include "script/lang/lualib.h"

struct StringReader {
    const char *text;
    size_t length;
    size_t block; // bytes per block; 0: all at once
    size_t at = 0;

    static const char *Read(lua_State *, void *ud, size_t *size)
    {
        StringReader *r = static_cast<StringReader *>(ud);
        size_t n = r->length - r->at;
        if (r->block != 0 && n > r->block)
            n = r->block;
        *size = n;
        const char *p = r->text + r->at;
        r->at += n;
        return n == 0 ? nullptr : p;
    }
};

inline int LoadSource(lua_State *L, const std::string &source, const char *chunkname = "=test", size_t block = 0)
{
    StringReader reader{source.data(), source.size(), block};
    return lua_load(L, StringReader::Read, &reader, chunkname);
}

// The value at idx as text: numbers in "%.14g", strings as they are, true,
// false, nil, and the type name for the others.
inline std::string ValueText(lua_State *L, int idx)
{
    switch (lua_type(L, idx)) {
    case LUA_TNUMBER: {
        char buff[64];
        std::snprintf(buff, sizeof(buff), "%.14g", lua_tonumber(L, idx));
        return buff;
    }
    case LUA_TSTRING: {
        size_t l = 0;
        const char *s = lua_tolstring(L, idx, &l);
        return std::string(s, l);
    }
    case LUA_TBOOLEAN:
        return lua_toboolean(L, idx) ? "true" : "false";
    case LUA_TNIL:
        return "nil";
    default:
        return lua_typename(L, lua_type(L, idx));
    }
}

// The values from idx to the top, joined by ", ".
inline std::string ValuesText(lua_State *L, int idx)
{
    std::string out;
    for (int i = idx; i <= lua_gettop(L); i++)
        out += (i > idx ? ", " : "") + ValueText(L, i);
    return out;
}

// "error: " and the error value (after "[status n] " unless a run-time error).
inline std::string ErrorText(lua_State *L, int status)
{
    std::string out = "error: ";
    if (status != LUA_ERRRUN)
        out += "[status " + std::to_string(status) + "] ";
    return out + ValueText(L, -1);
}

// Compiles and runs source on L; the stack is as before afterwards.
inline std::string RunSource(lua_State *L, const std::string &source, const char *chunkname = "=test")
{
    int top = lua_gettop(L);
    int status = LoadSource(L, source, chunkname);
    if (status == 0)
        status = lua_pcall(L, 0, LUA_MULTRET, 0);
    std::string out = status == 0 ? ValuesText(L, top + 1) : ErrorText(L, status);
    lua_settop(L, top);
    return out;
}

namespace script_run {

inline int SetMetatable(lua_State *L)
{
    lua_settop(L, 2);
    lua_setmetatable(L, 1);
    return 1;
}

inline int NewUserdata(lua_State *L)
{
    bool hasMeta = lua_gettop(L) >= 1;
    lua_newuserdata(L, 4);
    if (hasMeta) {
        lua_pushvalue(L, 1);
        lua_setmetatable(L, -2);
    }
    return 1;
}

inline int PCall(lua_State *L)
{
    int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    lua_pushboolean(L, status == 0);
    lua_insert(L, 1);
    return lua_gettop(L);
}

inline int Error(lua_State *L)
{
    lua_settop(L, 1);
    return lua_error(L);
}

inline int Yield(lua_State *L)
{
    return lua_yield(L, lua_gettop(L));
}

} // namespace script_run

inline void RegisterTestFunctions(lua_State *L)
{
    lua_register(L, "setmetatable", script_run::SetMetatable);
    lua_register(L, "newud", script_run::NewUserdata);
    lua_register(L, "pcall", script_run::PCall);
    lua_register(L, "error", script_run::Error);
    lua_register(L, "yield", script_run::Yield);
}

class ScriptRunTest : public ScriptTestState {
protected:
    void SetUp() override
    {
        ScriptTestState::SetUp();
        RegisterTestFunctions(L);
    }

    std::string Run(const std::string &source, const char *chunkname = "=test")
    {
        return RunSource(L, source, chunkname);
    }
};

// Opens the base and coroutine libraries on L.
inline void OpenBaseLibrary(lua_State *L)
{
    lua_pushcfunction(L, luaopen_base);
    lua_call(L, 0, 0);
}

class ScriptLibTest : public ScriptTestState {
protected:
    void SetUp() override
    {
        ScriptTestState::SetUp();
        OpenBaseLibrary(L);
    }

    std::string Run(const std::string &source, const char *chunkname = "=test")
    {
        return RunSource(L, source, chunkname);
    }

    // Runs source while capturing the standard output; answers what was
    // written, and the run's result through *result when asked.
    std::string RunCapturingOutput(const std::string &source, std::string *result = nullptr,
                                   const char *chunkname = "=test")
    {
        std::fflush(stdout);
        ::testing::internal::CaptureStdout();
        std::string out = RunSource(L, source, chunkname);
        std::fflush(stdout);
        std::string written = ::testing::internal::GetCapturedStdout();
        if (result != nullptr)
            *result = out;
        return written;
    }
};
