// lua.h - public types and constants of the script runtime.
//
// The interface the engine and the standard libraries use to talk to a
// script state: value type tags, thread status codes, the function types
// a host supplies (allocator, native function, reader, writer, hook, print
// hook), the state's life-cycle calls, the stack-based C interface and the
// debug interface. A state belongs to one system thread at a time. Errors
// inside the runtime are raised by a non-local jump to the innermost
// protected run; they never leave the runtime as C++ exceptions. Misuse of the
// C interface (a bad index, too few values, a push beyond the frame's room) is
// a fatal assertion that names the violated condition and aborts.
#pragma once

#include <cstdarg>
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

// Options of lua_gc.
#define LUA_GCSTOP 0
#define LUA_GCRESTART 1
#define LUA_GCCOLLECT 2
#define LUA_GCCOUNT 3
#define LUA_GCCOUNTB 4
#define LUA_GCSTEP 5
#define LUA_GCSETPAUSE 6
#define LUA_GCSETSTEPMUL 7

// Creates a script state; returns its main thread, or null when the memory
// for it could not be had.
lua_State *lua_newstate(lua_Alloc f, void *ud);
// Closes the state that L belongs to and frees all of its memory.
void lua_close(lua_State *L);
// Sets the function called on an error outside any protected run; returns
// the previous one.
lua_CFunction lua_atpanic(lua_State *L, lua_CFunction panicf);

// ---- the C interface: stack indices and calls ----

// Results wanted: all of them.
#define LUA_MULTRET (-1)

// Pseudo-indices.
#define LUA_REGISTRYINDEX (-10000)
#define LUA_ENVIRONINDEX (-10001)
#define LUA_GLOBALSINDEX (-10002)
#define lua_upvalueindex(i) (LUA_GLOBALSINDEX - (i))

// The activation record of a running function, filled for hooks (event,
// currentline and the record index) and by the debug interface.
struct lua_Debug {
    int event;
    const char *name;
    const char *namewhat;
    const char *what;
    const char *source;
    int currentline;
    int nups;
    int linedefined;
    int lastlinedefined;
    char short_src[LUA_IDSIZE];
    int nparams;             // fixed parameters (0 for a C function)
    const char *docstring;   // the function's documentation, or null
    const char **paramdocs;  // supplied by the caller; receives parameter documentation
    int i_ci;                // the call record described (0 for a lost tail call)
};

// A violated precondition of these calls is a fatal assertion; errors raised
// inside them (run-time, memory) jump to the innermost protected run.

lua_State *lua_newthread(lua_State *L);
int lua_status(lua_State *L);
// Drives the collector (LUA_GCSTOP ... LUA_GCSETSTEPMUL); unknown options
// answer -1.
int lua_gc(lua_State *L, int what, int data);

int lua_gettop(lua_State *L);
void lua_settop(lua_State *L, int idx);
int lua_absindex(lua_State *L, int idx);
void lua_pushvalue(lua_State *L, int idx);
void lua_remove(lua_State *L, int idx);
void lua_insert(lua_State *L, int idx);
void lua_replace(lua_State *L, int idx);
int lua_checkstack(lua_State *L, int sz);
void lua_xmove(lua_State *from, lua_State *to, int n);

int lua_type(lua_State *L, int idx);
const char *lua_typename(lua_State *L, int tp);
int lua_isnumber(lua_State *L, int idx);
int lua_isstring(lua_State *L, int idx);
int lua_iscfunction(lua_State *L, int idx);
int lua_isuserdata(lua_State *L, int idx);
int lua_rawequal(lua_State *L, int idx1, int idx2);
int lua_lessthan(lua_State *L, int idx1, int idx2);
lua_Number lua_tonumber(lua_State *L, int idx);
lua_Integer lua_tointeger(lua_State *L, int idx);
int lua_toboolean(lua_State *L, int idx);
const char *lua_tolstring(lua_State *L, int idx, size_t *len);
size_t lua_objlen(lua_State *L, int idx);
lua_CFunction lua_tocfunction(lua_State *L, int idx);
void *lua_touserdata(lua_State *L, int idx);
lua_State *lua_tothread(lua_State *L, int idx);
const void *lua_topointer(lua_State *L, int idx);

void lua_pushnil(lua_State *L);
void lua_pushnumber(lua_State *L, lua_Number n);
void lua_pushinteger(lua_State *L, lua_Integer n);
void lua_pushlstring(lua_State *L, const char *s, size_t l);
void lua_pushstring(lua_State *L, const char *s);
const char *lua_pushvfstring(lua_State *L, const char *fmt, va_list argp);
const char *lua_pushfstring(lua_State *L, const char *fmt, ...);
// A string literal without its length computed at run time.
#define lua_pushliteral(L, s) lua_pushlstring(L, "" s, (sizeof(s) / sizeof(char)) - 1)
void lua_pushcclosure(lua_State *L, lua_CFunction fn, int n);
void lua_pushboolean(lua_State *L, int b);
void lua_pushlightuserdata(lua_State *L, void *p);
int lua_pushthread(lua_State *L);

void lua_gettable(lua_State *L, int idx);
void lua_getfield(lua_State *L, int idx, const char *k);
void lua_rawget(lua_State *L, int idx);
void lua_rawgeti(lua_State *L, int idx, int n);
void lua_createtable(lua_State *L, int narr, int nrec);
void *lua_newuserdata(lua_State *L, size_t sz);
int lua_getmetatable(lua_State *L, int objindex);
void lua_getfenv(lua_State *L, int idx);

void lua_settable(lua_State *L, int idx);
void lua_setfield(lua_State *L, int idx, const char *k);
void lua_rawset(lua_State *L, int idx);
void lua_rawseti(lua_State *L, int idx, int n);
int lua_setmetatable(lua_State *L, int objindex);
int lua_setfenv(lua_State *L, int idx);

void lua_call(lua_State *L, int nargs, int nresults);
int lua_pcall(lua_State *L, int nargs, int nresults, int errfunc);
int lua_load(lua_State *L, lua_Reader reader, void *dt, const char *chunkname);
// Writes the script function on the top as a binary chunk through writer;
// answers 1 without writing when the top is not a script function.
int lua_dump(lua_State *L, lua_Writer writer, void *data);

// Coroutines. lua_yield and lua_yield2 are returned by the C function that
// calls them. lua_resume continues a fresh thread or one suspended by
// lua_yield; lua_resumecontinue also one suspended by lua_yield2, which calls
// the waiting C function again (lua_isfirstcall then answers 0).
int lua_yield(lua_State *L, int nresults);
int lua_yield2(lua_State *L);
int lua_resume(lua_State *L, int narg);
int lua_resumecontinue(lua_State *L);
int lua_isfirstcall(lua_State *L);
void lua_copyccalls(lua_State *from, lua_State *to);

int lua_error(lua_State *L);
int lua_next(lua_State *L, int idx);
void lua_concat(lua_State *L, int n);

// Replaces the script function on the top by a new closure of the same
// prototype and environment (the function must have no upvalues). Raises
// "clonelclosure: not a function" or "clonelclosure: is a C function".
void lua_clonelclosure(lua_State *L);

// The hook the base library's print hands its text to (null: none), and its
// user data. lua_getprintfunc stores the user data through ud unless ud is
// null.
void lua_setprintfunc(lua_State *L, lua_PrintFunc func, void *ud);
lua_PrintFunc lua_getprintfunc(lua_State *L, void **ud);

// Upvalue n (from 1) of the function at funcindex: its name ("" for a C
// function's), or null when there is no such upvalue. get pushes the value;
// set pops the top value into it.
const char *lua_getupvalue(lua_State *L, int funcindex, int n);
const char *lua_setupvalue(lua_State *L, int funcindex, int n);

// ---- the debug interface ----

// Fills ar's record index for the function at `level` (0: the running one);
// answers 0 when there is no such level. A level inside a run of tail calls
// answers 1 with record index 0 (a lost tail call).
int lua_getstack(lua_State *L, int level, lua_Debug *ar);
// Fills the fields the letters of `what` ask for: S source, l current line,
// u upvalues, n name, f pushes the function, L pushes its table of lines,
// D parameters and documentation. A leading '>' describes the function on
// the top (popped) instead of ar's record. Answers 0 when a letter is unknown.
int lua_getinfo(lua_State *L, const char *what, lua_Debug *ar);
// The name of local n (from 1) of ar's record, "(*temporary)" for other
// values of its frame, or null. get pushes the value; set pops the top value
// into it (the top is popped in any case).
const char *lua_getlocal(lua_State *L, const lua_Debug *ar, int n);
const char *lua_setlocal(lua_State *L, const lua_Debug *ar, int n);

int lua_sethook(lua_State *L, lua_Hook func, int mask, int count);
lua_Hook lua_gethook(lua_State *L);
int lua_gethookmask(lua_State *L);
int lua_gethookcount(lua_State *L);

inline void lua_pop(lua_State *L, int n) { lua_settop(L, -(n)-1); }
inline void lua_newtable(lua_State *L) { lua_createtable(L, 0, 0); }
inline void lua_pushcfunction(lua_State *L, lua_CFunction f) { lua_pushcclosure(L, f, 0); }
inline bool lua_isfunction(lua_State *L, int n) { return lua_type(L, n) == LUA_TFUNCTION; }
inline bool lua_istable(lua_State *L, int n) { return lua_type(L, n) == LUA_TTABLE; }
inline bool lua_isnil(lua_State *L, int n) { return lua_type(L, n) == LUA_TNIL; }
inline bool lua_isboolean(lua_State *L, int n) { return lua_type(L, n) == LUA_TBOOLEAN; }
inline bool lua_isthread(lua_State *L, int n) { return lua_type(L, n) == LUA_TTHREAD; }
inline bool lua_isnone(lua_State *L, int n) { return lua_type(L, n) == LUA_TNONE; }
inline bool lua_isnoneornil(lua_State *L, int n) { return lua_type(L, n) <= 0; }
inline bool lua_islightuserdata(lua_State *L, int n) { return lua_type(L, n) == LUA_TLIGHTUSERDATA; }
inline size_t lua_strlen(lua_State *L, int i) { return lua_objlen(L, i); }
inline void lua_getregistry(lua_State *L) { lua_pushvalue(L, LUA_REGISTRYINDEX); }
inline int lua_getgccount(lua_State *L) { return lua_gc(L, LUA_GCCOUNT, 0); }
inline void lua_setglobal(lua_State *L, const char *s) { lua_setfield(L, LUA_GLOBALSINDEX, s); }
inline void lua_getglobal(lua_State *L, const char *s) { lua_getfield(L, LUA_GLOBALSINDEX, s); }
inline const char *lua_tostring(lua_State *L, int i) { return lua_tolstring(L, i, nullptr); }
inline void lua_register(lua_State *L, const char *n, lua_CFunction f)
{
    lua_pushcfunction(L, f);
    lua_setglobal(L, n);
}
