// lfunc.h - function objects: closures, upvalues and prototypes.
//
// All are collectable objects linked for the collector when made (closures and
// prototypes at once, upvalues once closed; open upvalues live in their
// thread's list and in the global list of open upvalues). They are freed by
// the collector or by lua_close through the func_free_... operations. Making
// one can raise the memory error. Thread: the state's one thread.
#pragma once

#include <cmath>

#include "script/lang/lobject.h"

// Bytes of a closure with n upvalues.
inline size_t sizeCclosure(int n) { return offsetof(NativeClosure, upvalue) + sizeof(TaggedValue) * static_cast<size_t>(n); }
inline size_t sizeLclosure(int n) { return offsetof(ScriptClosure, upvals) + sizeof(UpvalueObject *) * static_cast<size_t>(n); }

// A new prototype with every pointer null and every count 0.
FunctionPrototype *func_new_proto(lua_State *L);
// A native closure with nelems upvalue slots (the caller fills f and them).
Closure *func_new_cclosure(lua_State *L, int nelems, TableObject *e);
// A script closure with nelems upvalue pointers, all null.
Closure *func_new_lclosure(lua_State *L, int nelems, TableObject *e);
// A closed upvalue holding nil.
UpvalueObject *func_new_upval(lua_State *L);
// The open upvalue of stack slot `level` of L, made when there is none.
UpvalueObject *func_find_upval(lua_State *L, StkId level);
// Closes every open upvalue of L at or above `level`.
void func_close(lua_State *L, StkId level);
// A new script closure of cl's prototype with cl's environment (the copy
// behind lua_clonelclosure); cl must be a script closure without upvalues.
Closure *func_clone_lclosure(lua_State *L, Closure *cl);

// Functions of one number without other effects. A native function marked
// with one computes just that of a number argument (and takes other arguments
// its own way); the interpreter then computes a call with one number argument
// and one wanted result in place, without the function's frame.
enum NumericOp : lu_byte {
    NUMERIC_NONE,
    NUMERIC_ABS,
    NUMERIC_FLOOR,
    NUMERIC_CEIL,
    NUMERIC_SQRT,
    NUMERIC_SIN,
    NUMERIC_COS,
};
inline lua_Number func_numeric(NumericOp op, lua_Number x)
{
    switch (op) {
    case NUMERIC_ABS: return std::fabs(x);
    case NUMERIC_FLOOR: return std::floor(x);
    case NUMERIC_CEIL: return std::ceil(x);
    case NUMERIC_SQRT: return std::sqrt(x);
    case NUMERIC_SIN: return std::sin(x);
    case NUMERIC_COS: return std::cos(x);
    default: return x; // NUMERIC_NONE: never called
    }
}
// Marks the native function at stack index idx (negative, from the top).
void func_set_numeric(lua_State *L, int idx, NumericOp op);

// Native functions the interpreter runs without their call where nothing can
// go wrong; elsewhere they are called as any other.
enum Builtin : lu_byte {
    BUILTIN_NONE,
    BUILTIN_YIELD,   // coroutine.yield: suspends the thread with its frame open
    BUILTIN_WRAPPED, // a function coroutine.wrap made: steps its generator (ldo.h)
};
// Marks the native function at stack index idx (negative, from the top).
void func_set_builtin(lua_State *L, int idx, Builtin b);

void func_free_proto(lua_State *L, FunctionPrototype *f);
void func_free_closure(lua_State *L, Closure *c);
void func_free_upval(lua_State *L, UpvalueObject *uv);

// Gives f a per-parameter documentation array of f->paramcount null entries
// (f must not have one); every reader and the freeing use that length.
void func_new_paramdocs(lua_State *L, FunctionPrototype *f);

// The name of the local_number-th (from 1) local active at instruction pc of
// f, or null.
const char *func_local_name(const FunctionPrototype *f, int local_number, int pc);
