// ldebug.h - raising run-time errors.
//
// luaG_runerror formats a message (obj_push_vformat), leaves it on the stack
// top as the error value and throws LUA_ERRRUN to the innermost protected
// run; it never returns.
//
// STAND-IN until the debug information is built: the message is raised as
// formatted, without the "chunk:line:" prefix of the running script function
// and without calling the error handler; those come with the debug
// information and the call machinery under the same name.
// Thread: the state's one thread.
#pragma once

struct lua_State;

[[noreturn]] void luaG_runerror(lua_State *L, const char *fmt, ...);
