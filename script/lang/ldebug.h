// ldebug.h - debug information: stack levels, function descriptions, local
// variables, naming the value behind a run-time error, raising run-time
// errors, and the code verifier.
//
// The public half (lua_getstack, lua_getinfo, lua_getlocal, lua_setlocal) is
// declared in lua.h. luaG_runerror formats a message (obj_push_vformat),
// prefixes "chunk:line: " when the running function is a script function, and
// raises it through luaG_errormsg, which first passes the value to the error
// handler of the innermost protected call (when there is one) and then throws
// LUA_ERRRUN to the innermost protected run. None of the raising functions
// return. The type errors name the offending value ("local 't'", "global
// 'g'", "field 'x'", "upvalue 'u'", "method 'm'") when it sits in a register of
// the running script function and the code shows where it came from.
//
// luaG_checkcode verifies a prototype's code (the parser asserts it on every
// function it closes; the binary chunk reader refuses what it rejects). It
// reads the prototype only. Thread: the state's one thread.
#pragma once

#include "script/lang/lobject.h"

struct lua_State;
struct CallRecord;

// The current line of a record: the line of the instruction before its saved
// position (0 without line information); -1 for C functions and before the
// first instruction.
int luaG_currentline(lua_State *L, CallRecord *ci);

// Raises the value on the stack top (after the error handler, if any).
[[noreturn]] void luaG_errormsg(lua_State *L);
// Raises a formatted message with the position of the running script function.
[[noreturn]] void luaG_runerror(lua_State *L, const char *fmt, ...);

// The type error for operation op ("call", "index", "get length of",
// "perform arithmetic on", "concatenate") on value o.
[[noreturn]] void luaG_typeerror(lua_State *L, const TaggedValue *o, const char *op);
// Concatenation of p1 and p2: reports the first that is not a string or number.
[[noreturn]] void luaG_concaterror(lua_State *L, const TaggedValue *p1, const TaggedValue *p2);
// Arithmetic on p1 and p2: reports p2 when p1 converts to a number, else p1.
[[noreturn]] void luaG_aritherror(lua_State *L, const TaggedValue *p1, const TaggedValue *p2);
// Ordering of p1 and p2 that no rule covers.
[[noreturn]] void luaG_ordererror(lua_State *L, const TaggedValue *p1, const TaggedValue *p2);

// May instruction i follow an instruction that left an open number of values
// (CALL, TAILCALL, RETURN or SETLIST with B 0)?
int luaG_checkopenop(Instruction i);
// 1 when the prototype's code is well formed (frame size, operands, jumps,
// the words after SETLIST and CLOSURE, open value counts), else 0. Nested
// prototypes are not visited: each is checked on its own.
int luaG_checkcode(const FunctionPrototype *pt);
