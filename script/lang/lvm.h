// lvm.h - the interpreter of script functions and the value operations it
// shares with the rest of the runtime.
//
// vm_execute runs the running record's script function from its saved
// position. Calls between script functions stay inside the same run (no
// native recursion); native functions, metamethods and generic-for iterators
// are called through the call machinery (ldo), which costs a native call
// level. Table access, equality, ordering and concatenation here apply
// metamethods; metamethods are called through luaD_call, so a yield inside
// one is refused.
//
// Every operation can raise run-time and memory errors (a jump to the
// innermost protected run, ldo.h), and every one that can call a metamethod
// can move the stack: result slots must be stack slots, and callers reload
// their stack pointers afterwards. Thread: the state's one thread.
#pragma once

#include "script/lang/lobject.h"

struct lua_State;

// Runs the running record's script function until the outermost frame of this
// run returns (L->status set to 0) or a C function it called suspended the
// thread (L->status 1 or 2 left in place). nexeccalls is the number of script
// frames this run starts with (1 for a call from native code). Generators of
// coroutine.wrap it calls run inside the same run, on their own threads, and
// hand back to their caller when they suspend or end (ldo.h).
void vm_execute(lua_State *L, int nexeccalls);

// t[key] with __index into the stack slot val.
void vm_gettable(lua_State *L, const TaggedValue *t, const TaggedValue *key, StkId val);
// t[key] = val with __newindex.
void vm_settable(lua_State *L, const TaggedValue *t, const TaggedValue *key, const TaggedValue *val);

// l < r, with numbers, strings (strcoll order) or __lt; raises the comparison
// error otherwise.
int vm_lessthan(lua_State *L, const TaggedValue *l, const TaggedValue *r);
// l <= r, with __le or, without it, not (r < l) through __lt.
int vm_lessequal(lua_State *L, const TaggedValue *l, const TaggedValue *r);
// t1 == t2 for two values of the same type, with __eq for tables and userdata.
int vm_equal(lua_State *L, const TaggedValue *t1, const TaggedValue *t2);
inline int vm_equalobj(lua_State *L, const TaggedValue *t1, const TaggedValue *t2)
{
    return ttype(t1) == ttype(t2) && vm_equal(L, t1, t2);
}

// Concatenates the `total` values of the running frame that end at register
// `last` into the first of them (with __concat for other values).
void vm_concat(lua_State *L, int total, int last);

// Turns a number in the slot into its string ("%.14g"); answers 1 when the
// slot holds a string now, 0 otherwise.
int vm_tostring(lua_State *L, StkId obj);
// The number obj stands for (a number, or a string that reads as one, written
// into n), or null.
const TaggedValue *vm_tonumber(const TaggedValue *obj, TaggedValue *n);
