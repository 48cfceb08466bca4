// lualib.h - the openers of the standard script libraries.
//
// Each opener registers its library in the state of the thread it is given,
// leaves its table(s) on the stack and answers their count. Openers are
// called once per state, through the C interface (they are C functions), on
// the thread that runs the state; errors (memory) are raised as script errors.
#pragma once

#include "script/lang/lua.h"

// Name of the coroutine table the base library registers.
#define LUA_COLIBNAME "coroutine"

// The base library (globals, "_G", "_VERSION") and the coroutine table;
// answers 2 with both tables on the stack.
int luaopen_base(lua_State *L);

// Names of the tables of the string, table, math, os and io libraries.
#define LUA_STRLIBNAME "string"
#define LUA_TABLIBNAME "table"
#define LUA_MATHLIBNAME "math"
#define LUA_OSLIBNAME "os"
#define LUA_IOLIBNAME "io"

// Each of these answers 1 with its library table on the stack. The string
// library also gives every string the metatable whose "__index" is that
// table. The io library must run as a C function: a table holding the
// default files becomes its functions' environment.
int luaopen_string(lua_State *L);
int luaopen_table(lua_State *L);
int luaopen_math(lua_State *L);
int luaopen_os(lua_State *L);
int luaopen_io(lua_State *L);

// Name of the package table.
#define LUA_LOADLIBNAME "package"
// Name of the debug table.
#define LUA_DBLIBNAME "debug"

// The package library: the "package" table and the globals "module" and
// "require"; answers 1 with the table on the stack. Must run as a C function:
// the table becomes its functions' environment.
int luaopen_package(lua_State *L);
// The debug library; answers 1 with the "debug" table on the stack.
int luaopen_debug(lua_State *L);

// Opens every standard library in L, in this order: base, package, table,
// io, os, string, math, debug.
void luaL_openlibs(lua_State *L);
