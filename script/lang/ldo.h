// ldo.h - the call machinery: calls, protected runs, errors, stack growth,
// hooks and the resume step of coroutines.
//
// An error is a non-local jump (setjmp/longjmp) to the innermost protected
// run of the thread, carrying a status code (LUA_ERRRUN, LUA_ERRMEM, ...); no
// C++ exception is used, so nothing with a destructor may live in a frame an
// error can jump over (native functions called by scripts included). A throw
// with no protected run calls the panic function and ends the process with
// status 1. Growing the stack moves it: stack pointers must be saved as
// offsets (savestack/restorestack) across anything that can grow it, and that
// is every call, every allocation that may raise an error handler, and every
// luaD_checkstack.
//
// Calls from native code nest on the C stack (counted in L->nCcalls, limit
// 200); calls between script functions stay inside one run of the interpreter
// (lvm). Thread: the state's one system thread.
#pragma once

#include <cstddef>

#include "script/lang/lgc.h"
#include "script/lang/lobject.h"
#include "script/lang/lopcodes.h"
#include "script/lang/lstate.h"

struct lua_State;
struct InputStream;

// A routine run under protection.
typedef void (*Pfunc)(lua_State *L, void *ud);

// Answers of luaD_precall.
#define PCRLUA 0   // a script function's frame is ready: run the interpreter
#define PCRC 1     // a C function ran to completion; its results are in place
#define PCRYIELD 2 // a C function suspended the thread; its frame stays open

// Flag of luaD_call/luaD_precall: the C function must not grow the stack and
// must return no results (it gets 7 free slots instead of 20).
#define LUAD_NOSTACKREALLOC 1

// lua_xmove without its checks: the caller made room on to's stack.
inline void luaD_movevalues(lua_State *from, lua_State *to, int n)
{
    lua_assert(n <= from->top - from->base && to->ci->top - to->top >= n);
    StkId src = from->top - n;
    StkId dst = to->top;
    for (int i = 0; i < n; i++)
        setobj2s(to, dst + i, src + i);
    to->top = dst + n;
    from->top = src;
}
// Moves the narg values on from's top to co and resumes co, as lua_xmove,
// lua_copyccalls and lua_resume would; the results stay on co's stack.
int luaD_resumefrom(lua_State *from, lua_State *co, int narg);

// A generator made by coroutine.wrap, not started or suspended in a native
// function (as coroutine.yield), is stepped inside the interpreter run that
// calls it: no native call, no protected run and no new run of the
// interpreter, with the same records, counts and statuses on both threads as
// the resume through the wrapped function leaves. The thread is marked as
// running by luaD_markstepped; an error thrown in it ends it there and then
// and is raised in the resumer as the wrapped function raises it.
//
// luaB_stepin is called by the interpreter for the call of the wrapped
// function at func from pc (by a generic for when tfor: it counts the C-call
// level that loop counts) with no call hook and room for the native frame.
// Answers the generator to run next, with its frame ready (its script
// frames are the run's), or null when the call must go the ordinary way.
// luaB_stepout is called when the stepped generator g suspends or its
// function returns at the level it was resumed at; it hands the answer to
// the resumer as the wrapped function and the calling instruction do, and
// answers the resumer to continue, its frame count in *nexeccalls.
// Both are defined with the coroutine library.
// The interpreter calls them through luaD_stepin and luaD_stepout below,
// which take the common cases themselves.
lua_State *luaB_stepin(lua_State *L, StkId func, int nresults, const Instruction *pc, bool tfor, int nexeccalls);
lua_State *luaB_stepout(lua_State *g, int *nexeccalls);
[[noreturn]] void luaB_stepfail(lua_State *g, int errcode);

// Stands for the protected run of a stepped generator: never jumped to,
// a throw converts the error instead (luaD_throw).
extern RecoveryRecord luaD_steppedrun;
inline void luaD_markstepped(lua_State *g)
{
    g->errorJmp = &luaD_steppedrun;
}
inline void luaD_unmarkstepped(lua_State *g)
{
    lua_assert(g->errorJmp == &luaD_steppedrun);
    g->errorJmp = nullptr;
}
// The stepped generator g stops running; answers its resumer.
inline lua_State *luaD_endstep(lua_State *g)
{
    lua_State *L = g->resumer;
    g->resumer = nullptr;
    luaD_unmarkstepped(g);
    g->nCcalls = g->baseCcalls - 1;
    return L;
}

// Whether n more values fit on S's frame as they are: lua_checkstack(S, n)
// would answer 1 and change nothing.
inline bool luaD_hasroom(lua_State *S, int n)
{
    return S->ci->top - S->top > n && S->top - S->base + n <= LUAI_MAXCSTACK;
}

// The native call record of the function at func, called from position pc
// of the running script function.
inline void luaD_opennative(lua_State *L, StkId func, int nresults, const Instruction *pc)
{
    L->savedpc = pc;
    L->ci->savedpc = pc;
    CallRecord *ci = ++L->ci;
    ci->func = func;
    L->base = ci->base = func + 1;
    ci->top = L->top + LUA_MINSTACK;
    ci->savedpc = pc; // a native function has no position of its own
    ci->nresults = nresults;
    ci->tailcalls = 0;
}

// The rest of a generic for's step (OP_TFORLOOP, at pc - 1: i) once its
// iterator's frame has closed with the results in place.
inline void luaD_endtforstep(lua_State *L, const Instruction *pc, Instruction i)
{
    // The collector's step sees the top the results left.
    L->nCcalls--;
    if (G(L)->totalbytes >= G(L)->GCthreshold) // gc_check's test, without its call
        gc_check(L);
    L->top = L->ci->top;
    StkId cb = L->base + GETARG_A(i) + 3;
    if (!ttisnil(cb)) {
        setobjs2s(L, cb - 1, cb); // the control variable
        pc += GETARG_sBx(*pc);
    }
    L->savedpc = pc + 1;
}

// luaB_stepin with its common case inline in the interpreter: the generator
// suspended in coroutine.yield (or another native function that yielded)
// called by one of its script functions, with no return hook to run as that
// call ends. The values passed go straight to where that call's results
// belong, not through the generator's top first.
[[gnu::always_inline]] inline lua_State *luaD_stepin(lua_State *L, StkId func, int nresults, const Instruction *pc,
                                                     bool tfor, int nexeccalls)
{
    lua_State *co = gco2th(clvalue(func)->c.upvalue[0].value.gc);
    CallRecord *cci = co->ci;
    StkId args = func + 1;
    int narg = static_cast<int>(L->top - args);
    if (__builtin_expect(co->status != LUA_YIELD || co->errorJmp != nullptr || co == L || cci < co->base_ci + 2 ||
                             !ci_func(cci)->c.isC || !luaD_hasroom(co, narg) ||
                             (co->hookmask & LUA_MASKRET) != 0 || L->nCcalls + (tfor ? 1 : 0) >= LUAI_MAXCCALLS,
                         0))
        return luaB_stepin(L, func, nresults, pc, tfor, nexeccalls);
    if (tfor)
        L->nCcalls++;
    luaD_opennative(L, func, nresults, pc);
    L->top = args;
    co->nCcalls = co->baseCcalls = static_cast<unsigned short>(L->nCcalls + 1);
    co->resumer = L;
    co->resumerexec = nexeccalls;
    luaD_markstepped(co);
    co->status = 0;
    // luaD_endframe of the suspended call.
    StkId res = cci->func;
    int wanted = cci->nresults;
    CallRecord *caller = cci - 1;
    co->ci = caller;
    co->base = caller->base;
    co->savedpc = caller->savedpc;
    if (wanted < 0) {
        for (int n = 0; n < narg; n++)
            setobj2s(co, res + n, args + n);
        co->top = res + narg;
        return co;
    }
    int n = 0;
    for (; n < wanted && n < narg; n++)
        setobj2s(co, res + n, args + n);
    for (; n < wanted; n++)
        setnilvalue(res + n);
    co->top = caller->top;
    return co;
}

// luaB_stepout with its common case inline in the interpreter: one value
// yielded to a call that wants one or more, with no return hook to run. The
// value goes straight to the call's result.
[[gnu::always_inline]] inline lua_State *luaD_stepout(lua_State *g, int *nexeccalls)
{
    lua_assert(g->nCcalls == g->baseCcalls);
    lua_State *L = g->resumer;
    CallRecord *ci = L->ci; // the wrapped function's
    if (__builtin_expect(g->status != LUA_YIELD || g->top - g->base != 1 || ci->nresults < 1 ||
                             (L->hookmask & LUA_MASKRET) != 0,
                         0))
        return luaB_stepout(g, nexeccalls);
    luaD_endstep(g);
    *nexeccalls = g->resumerexec;
    L->status = 0; // as a native call leaves it
    StkId v = --g->top;
    StkId res = ci->func;
    int wanted = ci->nresults;
    CallRecord *caller = ci - 1;
    L->ci = caller;
    L->base = caller->base;
    const Instruction *pc = caller->savedpc;
    setobj2s(L, res, v);
    for (int j = 1; j < wanted; j++)
        setnilvalue(res + j);
    Instruction i = pc[-1];
    if (GET_OPCODE(i) != OP_TFORLOOP) {
        L->top = caller->top;
        L->savedpc = pc;
    } else {
        L->top = res + wanted;
        luaD_endtforstep(L, pc, i);
    }
    return L;
}

// Runs f(L, ud); answers 0, or the status of the error thrown inside it.
int luaD_rawrunprotected(lua_State *L, Pfunc f, void *ud);
// Jumps to the innermost protected run with status errcode.
[[noreturn]] void luaD_throw(lua_State *L, int errcode);
// Runs f(L, u) protected; after an error the thread is brought back to the
// record it had, the upvalues above old_top are closed and the error value is
// left at old_top. ef is the error handler's stack offset (0: none).
int luaD_pcall(lua_State *L, Pfunc func, void *u, ptrdiff_t old_top, ptrdiff_t ef);
// Stores the error value of status errcode at oldtop; L->top follows it.
void luaD_seterrorobj(lua_State *L, int errcode, StkId oldtop);

// Calls the value at func with the values above it; nresults wanted
// (LUA_MULTRET: all). Counts one C-call level.
void luaD_call(lua_State *L, StkId func, int nresults, int flags = 0);
// The two halves the interpreter uses: prepare a call (PCRLUA, PCRC or
// PCRYIELD), and finish one given its first result (answers 1 when the caller
// wanted a fixed number of results).
int luaD_precall(lua_State *L, StkId func, int nresults, int flags = 0);
int luaD_poscall(lua_State *L, StkId firstResult);

// The parts of both halves the interpreter inlines for the common call of a
// script function. luaD_openframe fills the next record ci for the function
// at func with its frame at base (the stack has room) and clears the frame's
// slots above the arguments; luaD_endframe closes the current frame, moving
// its results from firstResult down to the function's slot, once the return
// hooks have run.
inline void luaD_openframe(lua_State *L, CallRecord *ci, StkId func, StkId base, const FunctionPrototype *p,
                           int nresults)
{
    ci->func = func;
    L->base = ci->base = base;
    ci->top = base + p->maxstacksize;
    L->savedpc = ci->savedpc = p->code;
    ci->tailcalls = 0;
    ci->nresults = nresults;
    for (StkId st = L->top; st < ci->top; st++)
        setnilvalue(st);
    L->top = ci->top;
}

inline int luaD_endframe(lua_State *L, StkId firstResult)
{
    CallRecord *ci = L->ci--;
    StkId res = ci->func;
    int wanted = ci->nresults;
    L->base = (ci - 1)->base;
    L->savedpc = (ci - 1)->savedpc;
    int i = wanted;
    for (; i != 0 && firstResult < L->top; i--)
        setobjs2s(L, res++, firstResult++);
    while (i-- > 0)
        setnilvalue(res++);
    L->top = res;
    return wanted != LUA_MULTRET;
}

// luaD_poscall with the common case (no return hook) inlined.
inline int luaD_closenative(lua_State *L, StkId firstResult)
{
    if (__builtin_expect((L->hookmask & LUA_MASKRET) != 0, 0))
        return luaD_poscall(L, firstResult);
    return luaD_endframe(L, firstResult);
}

// Compiles a chunk from z under protection and pushes its main function;
// answers the status (the error message on the top after a failure).
int luaD_protectedparser(lua_State *L, InputStream *z, const char *name);

// Calls the thread's hook for an event (line: -1 when none).
void luaD_callhook(lua_State *L, int event, int line);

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
