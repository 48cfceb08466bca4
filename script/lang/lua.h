// lua.h - public types and constants of the script runtime.
//
// The interface the engine and the standard libraries use to talk to a
// script state: value type tags, thread status codes, the function types
// a host supplies (allocator, native function, reader, writer, hook, print
// hook) and the state's life-cycle calls. A state belongs to one system thread
// at a time. Errors inside the runtime are raised by a non-local jump to the
// innermost protected run; they never leave the runtime as C++ exceptions.
#pragma once

#include <cstddef>

#include "script/lang/luaconf.h"

struct lua_State;
struct lua_Debug;

// Type tags. A value whose tag is LUA_TSTRING or above is collectable.
#define LUA_TNONE (-1)
#define LUA_TNIL 0
#define LUA_TBOOLEAN 1
#define LUA_TLIGHTUSERDATA 2
#define LUA_TNUMBER 3
#define LUA_TSTRING 4
#define LUA_TTABLE 5
#define LUA_TFUNCTION 6
#define LUA_TUSERDATA 7
#define LUA_TTHREAD 8

// Thread status and the codes protected runs answer.
#define LUA_YIELD 1
#define LUA_YIELD2 2
#define LUA_ERRRUN 3
#define LUA_ERRSYNTAX 4
#define LUA_ERRMEM 5
#define LUA_ERRERR 6

// Free stack slots guaranteed to a native function.
#define LUA_MINSTACK 20

// Hook events and masks.
#define LUA_HOOKCALL 0
#define LUA_HOOKRET 1
#define LUA_HOOKLINE 2
#define LUA_HOOKCOUNT 3
#define LUA_HOOKTAILRET 4
#define LUA_MASKCALL (1 << LUA_HOOKCALL)
#define LUA_MASKRET (1 << LUA_HOOKRET)
#define LUA_MASKLINE (1 << LUA_HOOKLINE)
#define LUA_MASKCOUNT (1 << LUA_HOOKCOUNT)

typedef LUA_NUMBER lua_Number;
typedef LUA_INTEGER lua_Integer;

typedef int (*lua_CFunction)(lua_State *L);

// Supplies the next block of a chunk and stores its size; null or a size of 0
// ends the chunk.
typedef const char *(*lua_Reader)(lua_State *L, void *ud, size_t *sz);
typedef int (*lua_Writer)(lua_State *L, const void *p, size_t sz, void *ud);

// The single memory function of a state. nsize 0 frees ptr (which may be
// null) and returns null; otherwise it returns a block of nsize bytes holding
// the first min(osize, nsize) bytes of ptr, or null when it cannot.
typedef void *(*lua_Alloc)(void *ud, void *ptr, size_t osize, size_t nsize);

typedef void (*lua_Hook)(lua_State *L, lua_Debug *ar);

// Receives each piece of text the base library's print writes.
typedef void (*lua_PrintFunc)(void *ud, const char *text);

// Creates a script state; returns its main thread, or null when the memory
// for it could not be had.
lua_State *lua_newstate(lua_Alloc f, void *ud);
// Closes the state that L belongs to and frees all of its memory.
void lua_close(lua_State *L);
// Sets the function called on an error outside any protected run; returns
// the previous one.
lua_CFunction lua_atpanic(lua_State *L, lua_CFunction panicf);

// Results wanted: all of them.
#define LUA_MULTRET (-1)
