// ldo.h - protected runs, throwing errors and stack growth.
//
// An error is a non-local jump (setjmp/longjmp) to the innermost protected
// run of the thread, carrying a status code (LUA_ERRRUN, LUA_ERRMEM, ...); no
// C++ exception is used, so nothing with a destructor may live in a frame an
// error can jump over. A throw with no protected run calls the panic function
// and ends the process. Growing the stack moves it: stack pointers must be
// saved as offsets (savestack/restorestack) across anything that can grow it.
//
// STAND-IN until the call machinery is built: only the protected run, the
// throw and the stack and record array resizing are here; the calls, the
// protected call that restores the thread, hooks and coroutines come with it
// and keep these names. Thread: the state's one thread.
#pragma once

#include <cstddef>

#include "script/lang/lobject.h"

struct lua_State;

// A routine run under protection.
typedef void (*Pfunc)(lua_State *L, void *ud);

// Runs f(L, ud); answers 0, or the status of the error thrown inside it.
int luaD_rawrunprotected(lua_State *L, Pfunc f, void *ud);
// Jumps to the innermost protected run with status errcode.
[[noreturn]] void luaD_throw(lua_State *L, int errcode);

// Stack slots are saved as byte offsets across a stack reallocation.
ptrdiff_t savestack(lua_State *L, const TaggedValue *p);
TaggedValue *restorestack(lua_State *L, ptrdiff_t n);

// Resizes the stack to newsize usable slots (plus the extra ones) and moves
// every pointer into it.
void luaD_reallocstack(lua_State *L, int newsize);
// Grows the stack for n more slots.
void luaD_growstack(lua_State *L, int n);
// Ensures n free slots above L->top.
void luaD_checkstack(lua_State *L, int n);
// Advances L->top by one, growing the stack when needed.
void incr_top(lua_State *L);
// Resizes the call record array to newsize entries.
void luaD_reallocCI(lua_State *L, int newsize);
