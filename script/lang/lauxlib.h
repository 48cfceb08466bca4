// lauxlib.h - the auxiliary library: the luaL_ layer over the C interface.
//
// What the standard libraries and the engine's bindings use to check the
// arguments of a native function, raise errors that carry the calling script
// line, keep named metatables and registry references, register function
// lists as module tables, build strings piecewise and load chunks from memory
// or files. Every function works on the stack of the thread it is given and
// keeps no state of its own between calls.
//
// Errors: the check functions and luaL_error raise a script error (a
// non-local jump to the innermost protected run) and do not return, so a
// caller must hold nothing with a destructor across them. The loaders answer
// a status (0, LUA_ERRSYNTAX, LUA_ERRMEM or LUA_ERRFILE) with the function or
// the message on the stack. There is no state constructor, default allocator
// or panic function here: the host brings its own to lua_newstate.
// Thread: the one that runs the state.
#pragma once

#include <cstddef>

#include "script/lang/lua.h"

// A file could not be opened or read (one above LUA_ERRERR).
#define LUA_ERRFILE (LUA_ERRERR + 1)

// Reference answers: the value was nil / no reference at all.
#define LUA_NOREF (-2)
#define LUA_REFNIL (-1)

// Bytes a buffer collects before it pushes them as a piece.
#define LUAL_BUFFERSIZE 1024

// One entry of a function list; a list ends with a null name.
struct luaL_Reg {
    const char *name;
    lua_CFunction func;
};

// A string under construction. Owned by the caller (a local of a native
// function); its pieces live on the stack above the slots in use when it was
// initialised, and the caller leaves the stack alone between buffer calls
// (except to push the one value luaL_addvalue takes).
struct luaL_Buffer {
    char *p;   // write position in buffer
    int lvl;   // pieces already pushed on the stack
    lua_State *L;
    char buffer[LUAL_BUFFERSIZE];
};

// ---- argument checks: each raises an argument error on failure ----

int luaL_argerror(lua_State *L, int narg, const char *extramsg);
// "<tname> expected, got <type of narg>" as the argument error of narg.
int luaL_typerror(lua_State *L, int narg, const char *tname);
void luaL_checkany(lua_State *L, int narg);
void luaL_checktype(lua_State *L, int narg, int t);
lua_Number luaL_checknumber(lua_State *L, int narg);
lua_Number luaL_optnumber(lua_State *L, int narg, lua_Number def);
lua_Integer luaL_checkinteger(lua_State *L, int narg);
lua_Integer luaL_optinteger(lua_State *L, int narg, lua_Integer def);
const char *luaL_checklstring(lua_State *L, int narg, size_t *len);
const char *luaL_optlstring(lua_State *L, int narg, const char *def, size_t *len);
// Index from 0 of the argument's text in the null-terminated list lst; def
// (when not null) stands for an absent or nil argument.
int luaL_checkoption(lua_State *L, int narg, const char *def, const char *const lst[]);
void *luaL_checkudata(lua_State *L, int ud, const char *tname);
void luaL_checkstack(lua_State *L, int sz, const char *msg);

// ---- errors and positions ----

// Pushes "<short_src>:<line>: " for the function at that stack level, or "".
void luaL_where(lua_State *L, int lvl);
// Raises the formatted message (lua_pushfstring directives) after the
// position of level 1.
int luaL_error(lua_State *L, const char *fmt, ...);

// ---- metatables ----

// Leaves registry[tname] on the stack, creating an empty table there when it
// was nil (answer 1) or leaving the value already there (answer 0).
int luaL_newmetatable(lua_State *L, const char *tname);
// Pushes the raw metatable field e of the value at obj and answers 1, or
// pushes nothing and answers 0.
int luaL_getmetafield(lua_State *L, int obj, const char *e);
// Calls metamethod e with the value as its argument, leaving one result
// (answer 1); answers 0 when there is none.
int luaL_callmeta(lua_State *L, int obj, const char *e);

// ---- references, tables and modules ----

// Pops the top value and answers a reference to it in table t (LUA_REFNIL
// for nil).
int luaL_ref(lua_State *L, int t);
// Frees reference ref of table t; negative references are ignored.
void luaL_unref(lua_State *L, int t, int ref);
// Walks (building where nil) the dotted path fname from the table at idx;
// answers null with the last table pushed, or the rest of the path from the
// first part that holds a non-table value (nothing pushed).
const char *luaL_findtable(lua_State *L, int idx, const char *fname, int szhint);
// Stores the functions of l in the module table libname (found or made in
// "_LOADED" and the globals), or with a null libname in the table on the top.
// Leaves the table on the stack.
void luaL_register(lua_State *L, const char *libname, const luaL_Reg *l);
// Pushes s with every occurrence of p replaced by r; answers its text.
const char *luaL_gsub(lua_State *L, const char *s, const char *p, const char *r);

// ---- buffers ----

void luaL_buffinit(lua_State *L, luaL_Buffer *B);
// Flushes the inline array and answers its start: up to LUAL_BUFFERSIZE
// bytes may be written there, then luaL_addsize.
char *luaL_prepbuffer(luaL_Buffer *B);
void luaL_addlstring(luaL_Buffer *B, const char *s, size_t l);
void luaL_addstring(luaL_Buffer *B, const char *s);
// Appends the string or number on the stack top and pops it.
void luaL_addvalue(luaL_Buffer *B);
// Leaves the finished string on the stack.
void luaL_pushresult(luaL_Buffer *B);

// ---- loading ----

int luaL_loadbuffer(lua_State *L, const char *buff, size_t sz, const char *name);
int luaL_loadstring(lua_State *L, const char *s);
// Loads the named file, or the standard input for a null name. A first line
// beginning with "#" is skipped (but still counted); a file whose chunk
// starts with byte 27 is read in binary mode.
int luaL_loadfile(lua_State *L, const char *filename);

// ---- inline forms ----

inline void luaL_argcheck(lua_State *L, bool cond, int narg, const char *extramsg)
{
    if (!cond)
        luaL_argerror(L, narg, extramsg);
}
inline const char *luaL_checkstring(lua_State *L, int n) { return luaL_checklstring(L, n, nullptr); }
inline const char *luaL_optstring(lua_State *L, int n, const char *d) { return luaL_optlstring(L, n, d, nullptr); }
inline int luaL_checkint(lua_State *L, int n) { return static_cast<int>(luaL_checkinteger(L, n)); }
inline int luaL_optint(lua_State *L, int n, int d) { return static_cast<int>(luaL_optinteger(L, n, d)); }
inline long luaL_checklong(lua_State *L, int n) { return static_cast<long>(luaL_checkinteger(L, n)); }
inline long luaL_optlong(lua_State *L, int n, long d)
{
    return static_cast<long>(luaL_optinteger(L, n, static_cast<lua_Integer>(d)));
}
inline const char *luaL_typename(lua_State *L, int i) { return lua_typename(L, lua_type(L, i)); }
inline void luaL_getmetatable(lua_State *L, const char *n) { lua_getfield(L, LUA_REGISTRYINDEX, n); }

// Load and run a chunk with all its results; 0, or 1 with the message on the
// stack when loading or running failed.
inline int luaL_dofile(lua_State *L, const char *fn)
{
    return (luaL_loadfile(L, fn) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) ? 1 : 0;
}
inline int luaL_dostring(lua_State *L, const char *s)
{
    return (luaL_loadstring(L, s) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) ? 1 : 0;
}

inline void luaL_addchar(luaL_Buffer *B, char c)
{
    if (B->p >= B->buffer + LUAL_BUFFERSIZE)
        luaL_prepbuffer(B);
    *B->p++ = c;
}
inline void luaL_addsize(luaL_Buffer *B, size_t n) { B->p += n; }
