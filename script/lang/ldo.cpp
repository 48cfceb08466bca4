#include "script/lang/ldo.h"

#include <csetjmp>
#include <cstdint>
#include <cstdlib>

#include "script/lang/ldebug.h"
#include "script/lang/lfunc.h"
#include "script/lang/lgc.h"
#include "script/lang/llex.h"
#include "script/lang/lmem.h"
#include "script/lang/lopcodes.h"
#include "script/lang/lparser.h"
#include "script/lang/lstate.h"
#include "script/lang/lstring.h"
#include "script/lang/ltable.h"
#include "script/lang/lundump.h"
#include "script/lang/lvm.h"

// One active protected run, innermost first. Lives in the frame of
// luaD_rawrunprotected; a throw long-jumps back into that frame.
//
// Optimised builds use the compiler's own jump: it saves only the frame and
// stack pointers and the resume address, where the C library's also goes
// through its signal-mask code, and every protected run and every coroutine
// switch pays for one. The address sanitizer must see the jump to unpoison
// the frames it leaves, so sanitized builds keep the C library's.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OV_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define OV_ADDRESS_SANITIZER 1
#endif
#if defined(__GNUC__) && !defined(OV_ADDRESS_SANITIZER)
#define OV_SETJMP(b) __builtin_setjmp(b)
#define OV_LONGJMP(b) __builtin_longjmp(b, 1)
typedef void *RecoveryBuffer[5];
#else
#define OV_SETJMP(b) setjmp(b)
#define OV_LONGJMP(b) std::longjmp(b, 1)
typedef std::jmp_buf RecoveryBuffer;
#endif
struct RecoveryRecord {
    RecoveryRecord *previous;
    RecoveryBuffer b;
    volatile int status;
};

// Interned and fixed when the state opens: using it never allocates.
static const char MEMERRMSG[] = "not enough memory";

// ---- errors ----

static void make_errerr_value(lua_State *L, void *ud)
{
    setsvalue2s(L, static_cast<StkId>(ud), str_new(L, "error in error handling"));
}

void luaD_seterrorobj(lua_State *L, int errcode, StkId oldtop)
{
    switch (errcode) {
    case LUA_ERRMEM:
        setsvalue2s(L, oldtop, str_new(L, MEMERRMSG));
        break;
    case LUA_ERRERR:
        // Made under its own protection: an error path must not raise again.
        if (luaD_rawrunprotected(L, make_errerr_value, oldtop) != 0)
            setsvalue2s(L, oldtop, str_new(L, MEMERRMSG));
        break;
    default: // LUA_ERRRUN, LUA_ERRSYNTAX: the value on the top
        setobjs2s(L, oldtop, L->top - 1);
        break;
    }
    L->top = oldtop + 1;
}

static void shrink_ci(lua_State *L, void *)
{
    luaD_reallocCI(L, LUAI_MAXCALLS);
}

// After an overflow the record array may be above its limit; it goes back to
// the limit when the records in use allow it. A refused shrink keeps the
// larger array, which is still correct.
static void restore_stack_limit(lua_State *L)
{
    if (L->size_ci > LUAI_MAXCALLS) {
        int inuse = static_cast<int>(L->ci - L->base_ci);
        if (inuse + 1 < LUAI_MAXCALLS)
            luaD_rawrunprotected(L, shrink_ci, nullptr);
    }
}

// The thread back at its base level with the error value there, before the
// panic function sees it.
static void resetstack(lua_State *L, int status)
{
    L->ci = L->base_ci;
    L->base = L->ci->base;
    func_close(L, L->base);
    luaD_seterrorobj(L, status, L->base);
    L->nCcalls = L->baseCcalls;
    L->allowhook = 1;
    restore_stack_limit(L);
    L->errfunc = 0;
    L->errorJmp = nullptr;
}

RecoveryRecord luaD_steppedrun;

void luaD_throw(lua_State *L, int errcode)
{
    if (L->errorJmp == &luaD_steppedrun)
        luaB_stepfail(L, errcode);
    if (L->errorJmp != nullptr) {
        L->errorJmp->status = errcode;
        OV_LONGJMP(L->errorJmp->b);
    }
    L->status = cast_byte(errcode);
    if (G(L)->panic != nullptr) {
        resetstack(L, errcode);
        G(L)->panic(L);
    }
    std::exit(EXIT_FAILURE);
}

// Runs body() under a new protected run; answers 0 or the error's status. A
// template so that a hot caller (the coroutine switch) gets its body as a
// direct call the compiler can inline, not through a function pointer.
template <typename Body>
static int run_protected(lua_State *L, Body body)
{
    RecoveryRecord lj;
    lj.status = 0;
    lj.previous = L->errorJmp;
    L->errorJmp = &lj;
    if (OV_SETJMP(lj.b) == 0)
        body();
    L->errorJmp = lj.previous;
    return lj.status;
}

int luaD_rawrunprotected(lua_State *L, Pfunc f, void *ud)
{
    return run_protected(L, [L, f, ud] { (*f)(L, ud); });
}

// ---- stack and record arrays ----

ptrdiff_t savestack(lua_State *L, const TaggedValue *p)
{
    return reinterpret_cast<const char *>(p) - reinterpret_cast<const char *>(L->stack);
}

TaggedValue *restorestack(lua_State *L, ptrdiff_t n)
{
    return reinterpret_cast<TaggedValue *>(reinterpret_cast<char *>(L->stack) + n);
}

// Every pointer into the stack moves with it; offsets are taken against the
// old block's address only, never dereferenced.
static void correctstack(lua_State *L, uintptr_t oldstack)
{
    uintptr_t newstack = reinterpret_cast<uintptr_t>(L->stack);
    auto moved = [&](TaggedValue *p) {
        return reinterpret_cast<TaggedValue *>(reinterpret_cast<uintptr_t>(p) - oldstack + newstack);
    };
    L->top = moved(L->top);
    for (GcObject *up = L->openupval; up != nullptr; up = up->next) {
        UpvalueObject *uv = gco2uv(up);
        uv->v = moved(uv->v);
    }
    for (CallRecord *ci = L->base_ci; ci <= L->ci; ci++) {
        ci->top = moved(ci->top);
        ci->base = moved(ci->base);
        ci->func = moved(ci->func);
    }
    L->base = moved(L->base);
}

void luaD_reallocstack(lua_State *L, int newsize)
{
    uintptr_t oldstack = reinterpret_cast<uintptr_t>(L->stack);
    int realsize = newsize + 1 + EXTRA_STACK;
    lua_assert(L->stack_last - L->stack == L->stacksize - EXTRA_STACK - 1);
    L->stack = mem_resize_vector(L, L->stack, static_cast<size_t>(L->stacksize), static_cast<size_t>(realsize));
    for (int i = L->stacksize; i < realsize; i++)
        setnilvalue(L->stack + i);
    L->stacksize = realsize;
    L->stack_last = L->stack + newsize;
    correctstack(L, oldstack);
}

void luaD_growstack(lua_State *L, int n)
{
    if (n <= L->stacksize)
        luaD_reallocstack(L, 2 * L->stacksize);
    else
        luaD_reallocstack(L, L->stacksize + n);
}

void luaD_checkstack(lua_State *L, int n)
{
    if (L->stack_last - L->top <= n)
        luaD_growstack(L, n);
}

void incr_top(lua_State *L)
{
    luaD_checkstack(L, 1);
    L->top++;
}

void luaD_reallocCI(lua_State *L, int newsize)
{
    ptrdiff_t current = L->ci - L->base_ci;
    L->base_ci = mem_resize_vector(L, L->base_ci, static_cast<size_t>(L->size_ci), static_cast<size_t>(newsize));
    L->size_ci = newsize;
    L->ci = L->base_ci + current;
    L->end_ci = L->base_ci + newsize - 1;
}

// Doubles the record array. Past the limit the doubled array stays, so the
// "stack overflow" error can still be handled; a further overflow while
// handling it is an error in error handling.
static void growCI(lua_State *L)
{
    if (L->size_ci > LUAI_MAXCALLS)
        luaD_throw(L, LUA_ERRERR);
    luaD_reallocCI(L, 2 * L->size_ci);
    if (L->size_ci > LUAI_MAXCALLS)
        luaG_runerror(L, "stack overflow");
}

static CallRecord *next_ci(lua_State *L)
{
    if (L->ci == L->end_ci)
        growCI(L);
    return ++L->ci;
}

// ---- hooks ----

void luaD_callhook(lua_State *L, int event, int line)
{
    lua_Hook hook = L->hook;
    if (hook == nullptr || !L->allowhook)
        return;
    ptrdiff_t top = savestack(L, L->top);
    ptrdiff_t ci_top = savestack(L, L->ci->top);
    lua_Debug ar = {}; // the debug interface fills the rest on request
    ar.event = event;
    ar.currentline = line;
    ar.i_ci = event == LUA_HOOKTAILRET ? 0 : static_cast<int>(L->ci - L->base_ci);
    luaD_checkstack(L, LUA_MINSTACK);
    L->ci->top = L->top + LUA_MINSTACK;
    lua_assert(L->ci->top <= L->stack_last);
    L->allowhook = 0; // no hook inside a hook
    (*hook)(L, &ar);
    lua_assert(!L->allowhook);
    L->allowhook = 1;
    L->ci->top = restorestack(L, ci_top);
    L->top = restorestack(L, top);
}

int lua_sethook(lua_State *L, lua_Hook func, int mask, int count)
{
    if (func == nullptr || mask == 0) {
        mask = 0;
        func = nullptr;
    }
    L->hook = func;
    L->basehookcount = count;
    L->hookcount = L->basehookcount;
    L->hookmask = cast_byte(mask);
    return 1;
}

lua_Hook lua_gethook(lua_State *L)
{
    return L->hook;
}

int lua_gethookmask(lua_State *L)
{
    return L->hookmask;
}

int lua_gethookcount(lua_State *L)
{
    return L->basehookcount;
}

// ---- calls ----

// Takes the "__call" metamethod of a value that is not a function: the
// metamethod goes to func and the value becomes its first argument.
static StkId tryfuncTM(lua_State *L, StkId func)
{
    const TaggedValue *tm = tm_get_by_object(L, func, TM_CALL);
    if (!ttisfunction(tm))
        luaG_typeerror(L, func, "call");
    ptrdiff_t funcr = savestack(L, func);
    luaD_checkstack(L, 1); // tm lives in a metatable, not on the stack
    func = restorestack(L, funcr);
    for (StkId p = L->top; p > func; p--)
        setobjs2s(L, p, p - 1);
    L->top++;
    setobj2s(L, func, tm);
    return func;
}

// Moves the fixed parameters of a vararg function above its arguments (the
// extra arguments stay below the frame for VARARG) and, for the old style,
// makes the `arg` table. Answers the frame's base.
static StkId adjust_varargs(lua_State *L, FunctionPrototype *p, int actual)
{
    int nfixargs = p->paramcount;
    TableObject *htab = nullptr;
    for (; actual < nfixargs; ++actual)
        setnilvalue(L->top++);
    if (p->is_vararg & VARARG_NEEDSARG) {
        lua_assert(p->is_vararg & VARARG_HASARG);
        int nvar = actual - nfixargs;
        htab = tbl_new(L, nvar, 1); // the collector had its step in luaD_precall
        for (int i = 0; i < nvar; i++)
            setobj2n(L, tbl_setnum(L, htab, i + 1), L->top - nvar + i);
        setnvalue(tbl_setstr(L, htab, str_new(L, "n")), static_cast<lua_Number>(nvar));
    }
    StkId fixed = L->top - actual;
    StkId base = L->top;
    for (int i = 0; i < nfixargs; i++) {
        setobjs2s(L, L->top++, fixed + i);
        setnilvalue(fixed + i);
    }
    if (htab != nullptr)
        sethvalue(L, L->top++, htab);
    return base;
}

static StkId callrethooks(lua_State *L, StkId firstResult)
{
    ptrdiff_t fr = savestack(L, firstResult);
    luaD_callhook(L, LUA_HOOKRET, -1);
    if (f_isLua(L->ci)) {
        while ((L->hookmask & LUA_MASKRET) && L->ci->tailcalls > 0) {
            L->ci->tailcalls--;
            luaD_callhook(L, LUA_HOOKTAILRET, -1);
        }
    }
    return restorestack(L, fr);
}

// luaD_poscall, inlined where a native function's frame closes: twice on
// every coroutine switch (the resume and the yield).
static inline int finish_call(lua_State *L, StkId firstResult)
{
    if (__builtin_expect((L->hookmask & LUA_MASKRET) != 0, 0))
        firstResult = callrethooks(L, firstResult);
    return luaD_endframe(L, firstResult);
}

int luaD_poscall(lua_State *L, StkId firstResult)
{
    return finish_call(L, firstResult);
}

int luaD_precall(lua_State *L, StkId func, int nresults, int flags)
{
    if (!ttisfunction(func))
        func = tryfuncTM(L, func);
    ptrdiff_t funcr = savestack(L, func);
    Closure *cl = clvalue(func);
    L->ci->savedpc = L->savedpc;
    if (!cl->c.isC) {
        FunctionPrototype *p = cl->l.p;
        StkId base;
        // A vararg frame starts above its moved parameters, up to paramcount
        // slots higher than the arguments began.
        int need = p->maxstacksize + (p->is_vararg ? p->paramcount : 0);
        // The step for the `arg` table comes before the room is made: a collection
        // may shrink the stack, and the new frame is not yet there to stop it.
        if (p->is_vararg & VARARG_NEEDSARG)
            gc_check(L);
        luaD_checkstack(L, need);
        func = restorestack(L, funcr);
        if (!p->is_vararg) {
            base = func + 1;
            if (L->top > base + p->paramcount)
                L->top = base + p->paramcount;
        } else {
            int nargs = static_cast<int>(L->top - func) - 1;
            base = adjust_varargs(L, p, nargs);
            func = restorestack(L, funcr);
        }
        luaD_openframe(L, next_ci(L), func, base, p, nresults);
        lua_assert(L->ci->top <= L->stack_last);
        if (L->hookmask & LUA_MASKCALL) {
            L->savedpc++; // the hook sees the function as started
            luaD_callhook(L, LUA_HOOKCALL, -1);
            L->savedpc--;
        }
        return PCRLUA;
    }
    bool norealloc = (flags & LUAD_NOSTACKREALLOC) != 0;
    if (!norealloc)
        luaD_checkstack(L, LUA_MINSTACK);
    CallRecord *ci = next_ci(L);
    ci->func = restorestack(L, funcr);
    L->base = ci->base = ci->func + 1;
    ci->top = L->top + (norealloc ? 7 : LUA_MINSTACK);
    lua_assert(ci->top <= L->stack + L->stacksize);
    ci->savedpc = L->savedpc; // a C function has no position of its own
    ci->nresults = nresults;
    ci->tailcalls = 0;
    if (L->hookmask & LUA_MASKCALL)
        luaD_callhook(L, LUA_HOOKCALL, -1);
    uintptr_t oldstack = reinterpret_cast<uintptr_t>(L->stack);
    L->yieldrequest = 0;
    int n = (*curr_func(L)->c.f)(L);
    L->status = L->yieldrequest;
    if (norealloc) {
        if (reinterpret_cast<uintptr_t>(L->stack) != oldstack)
            luaG_runerror(L, "stack was reallocated illegally by NO_STACK_REALLOC function");
        if (n != 0)
            luaG_runerror(L, "illegal results returned from NO_STACK_REALLOC function");
    }
    if (n < 0) {
        // Only lua_yield and lua_yield2 may be answered with a negative count.
        lua_assert(L->status == LUA_YIELD || L->status == LUA_YIELD2);
        return PCRYIELD;
    }
    lua_assert(n <= L->top - L->base);
    finish_call(L, L->top - n);
    return PCRC;
}

void luaD_call(lua_State *L, StkId func, int nresults, int flags)
{
    if (++L->nCcalls >= LUAI_MAXCCALLS) {
        if (L->nCcalls == LUAI_MAXCCALLS)
            luaG_runerror(L, "C stack overflow");
        else if (L->nCcalls >= LUAI_MAXCCALLS + (LUAI_MAXCCALLS >> 3))
            luaD_throw(L, LUA_ERRERR); // overflow while handling the overflow
    }
    if (luaD_precall(L, func, nresults, flags) == PCRLUA)
        vm_execute(L, 1);
    L->nCcalls--;
    gc_check(L);
}

int luaD_pcall(lua_State *L, Pfunc func, void *u, ptrdiff_t old_top, ptrdiff_t ef)
{
    unsigned short oldnCcalls = L->nCcalls;
    ptrdiff_t old_ci = L->ci - L->base_ci;
    lu_byte old_allowhooks = L->allowhook;
    ptrdiff_t old_errfunc = L->errfunc;
    L->errfunc = ef;
    int status = luaD_rawrunprotected(L, func, u);
    if (status != 0) {
        StkId oldtop = restorestack(L, old_top);
        func_close(L, oldtop);
        luaD_seterrorobj(L, status, oldtop);
        L->nCcalls = oldnCcalls;
        L->ci = L->base_ci + old_ci;
        L->base = L->ci->base;
        L->savedpc = L->ci->savedpc;
        L->allowhook = old_allowhooks;
        restore_stack_limit(L);
    }
    L->errfunc = old_errfunc;
    return status;
}

// ---- compiling ----

struct ParserArgs {
    InputStream *z;
    CharBuffer buff; // the scanner's buffer, freed whatever the outcome
    const char *name;
};

static void f_parser(lua_State *L, void *ud)
{
    ParserArgs *p = static_cast<ParserArgs *>(ud);
    gc_check(L);
    // A chunk that starts with the escape of the signature is binary.
    int c = stream_peek(p->z);
    FunctionPrototype *tf = c == 27 ? chunk_undump(L, p->z, &p->buff, p->name)
                                    : parse_chunk(L, p->z, &p->buff, p->name);
    Closure *cl = func_new_lclosure(L, tf->nups, hvalue(gt(L)));
    cl->l.p = tf;
    for (int i = 0; i < tf->nups; i++)
        cl->l.upvals[i] = func_new_upval(L);
    setclvalue(L, L->top, cl);
    incr_top(L);
}

int luaD_protectedparser(lua_State *L, InputStream *z, const char *name)
{
    ParserArgs p;
    p.z = z;
    p.name = name;
    buffer_init(&p.buff);
    int status = luaD_pcall(L, f_parser, &p, savestack(L, L->top), L->errfunc);
    buffer_free(L, &p.buff);
    return status;
}

// ---- coroutines ----

// Continues a thread from its status; firstArg is the first value passed.
static void resume_step(lua_State *L, void *ud)
{
    StkId firstArg = static_cast<StkId>(ud);
    CallRecord *ci = L->ci;
    switch (L->status) {
    case 0: // fresh: call its function
        lua_assert(ci == L->base_ci && firstArg > L->base);
        if (luaD_precall(L, firstArg - 1, LUA_MULTRET) != PCRLUA)
            return;
        break;
    case LUA_YIELD:
        L->status = 0;
        if (!f_isLua(ci)) {
            // The C function that yielded: its results are the values passed.
            if (finish_call(L, firstArg))
                L->top = L->ci->top;
            if (L->ci == L->base_ci)
                return; // it was the thread's own function: finished
        } else {
            L->base = L->ci->base; // stopped inside a script function
        }
        break;
    case LUA_YIELD2: {
        // The C function that waits is called again on its open frame; the
        // status reads LUA_YIELD2 while it runs.
        lua_assert(!f_isLua(ci));
        ptrdiff_t first = savestack(L, firstArg);
        L->yieldrequest = 0;
        int n = (*curr_func(L)->c.f)(L);
        L->status = L->yieldrequest;
        if (n < 0) {
            lua_assert(L->status == LUA_YIELD || L->status == LUA_YIELD2);
            return; // waits on
        }
        // Its results are what it pushed above the top it was continued
        // with; what it popped below that point is not a result.
        if (luaD_poscall(L, restorestack(L, first)))
            L->top = L->ci->top;
        if (L->ci == L->base_ci)
            return;
        break;
    }
    default:
        lua_assert(0);
    }
    vm_execute(L, static_cast<int>(L->ci - L->base_ci));
}

struct AnswerArgs {
    const char *msg;
};

static void push_answer(lua_State *L, void *ud)
{
    luaD_checkstack(L, 1);
    setsvalue2s(L, L->top, str_new(L, static_cast<AnswerArgs *>(ud)->msg));
    L->top++;
}

// A refusal answered to the resumer. The message goes on the top of the
// thread's stack; nothing below it moves and the status stays, so a thread
// waiting in lua_yield2 keeps its frame intact.
static int resume_refused(lua_State *L, const char *msg)
{
    AnswerArgs a{msg};
    if (luaD_rawrunprotected(L, push_answer, &a) != 0) {
        // No memory for the message: the memory message needs none, and the
        // slots beyond the last frame slot always hold one more value.
        setsvalue2s(L, L->top, str_new(L, MEMERRMSG));
        L->top++;
    }
    if (L->top > L->ci->top)
        L->ci->top = L->top;
    return LUA_ERRRUN;
}

// The end of a resume's protected run: answers the thread's status.
[[gnu::always_inline]] static inline int resume_finish(lua_State *L, int status, unsigned short oldnCcalls)
{
    if (status != 0) {
        // The thread is dead, with the error value on its top.
        L->status = cast_byte(status);
        luaD_seterrorobj(L, status, L->top);
        L->ci->top = L->top;
    } else {
        lua_assert(L->nCcalls == L->baseCcalls);
        status = L->status;
    }
    L->nCcalls = oldnCcalls;
    return status;
}

// Inlined into its callers: the protected run below is then the only frame
// between a resume and the interpreter.
[[gnu::always_inline]] static inline int do_resume(lua_State *L, StkId firstArg)
{
    unsigned short oldnCcalls = L->nCcalls;
    L->baseCcalls = ++L->nCcalls;
    int status = run_protected(L, [L, firstArg] { resume_step(L, firstArg); });
    return resume_finish(L, status, oldnCcalls);
}

// A thread with a protected run in progress is running (it resumed another,
// or its waiting C function is being called again): it cannot be resumed.
static bool is_running(lua_State *L)
{
    return L->errorJmp != nullptr;
}

// Not started: at its base level with a value below firstArg to call. A
// finished thread whose stack was emptied has nothing left to start.
static bool is_fresh(lua_State *L, StkId firstArg)
{
    return L->status == 0 && L->ci == L->base_ci && firstArg > L->base;
}

int lua_resume(lua_State *L, int nargs)
{
    lua_api_check((nargs) <= (L->top - L->base));
    if ((L->status != LUA_YIELD && !is_fresh(L, L->top - nargs)) || is_running(L))
        return resume_refused(L, "cannot resume non-suspended coroutine");
    if (L->nCcalls >= LUAI_MAXCCALLS)
        return resume_refused(L, "C stack overflow");
    return do_resume(L, L->top - nargs);
}

int luaD_resumefrom(lua_State *from, lua_State *co, int narg)
{
    // lua_xmove, lua_copyccalls and lua_resume in one, without the calls.
    StkId firstArg = co->top;
    luaD_movevalues(from, co, narg);
    co->nCcalls = from->nCcalls;
    if ((co->status != LUA_YIELD && !is_fresh(co, firstArg)) || is_running(co))
        return resume_refused(co, "cannot resume non-suspended coroutine");
    if (co->nCcalls >= LUAI_MAXCCALLS)
        return resume_refused(co, "C stack overflow");
    // do_resume with its protected run written out: every generator step
    // then passes one frame less.
    unsigned short oldnCcalls = co->nCcalls;
    co->baseCcalls = ++co->nCcalls;
    RecoveryRecord lj;
    lj.status = 0;
    lj.previous = co->errorJmp;
    co->errorJmp = &lj;
    if (OV_SETJMP(lj.b) == 0)
        resume_step(co, firstArg);
    co->errorJmp = lj.previous;
    return resume_finish(co, lj.status, oldnCcalls);
}

int lua_resumecontinue(lua_State *L)
{
    if ((L->status != LUA_YIELD && L->status != LUA_YIELD2 && !is_fresh(L, L->top)) || is_running(L))
        return resume_refused(L, "cannot resume non-suspended coroutine");
    if (L->nCcalls >= LUAI_MAXCCALLS)
        return resume_refused(L, "C stack overflow");
    return do_resume(L, L->top);
}

int lua_yield(lua_State *L, int nresults)
{
    lua_api_check((nresults) <= (L->top - L->base));
    if (L->nCcalls > L->baseCcalls)
        luaG_runerror(L, "attempt to yield across metamethod/C-call boundary");
    L->base = L->top - nresults; // the values the resume hands out
    L->yieldrequest = LUA_YIELD;
    return -1;
}

int lua_yield2(lua_State *L)
{
    if (L->nCcalls > L->baseCcalls)
        luaG_runerror(L, "attempt to yield2 across metamethod/C-call boundary");
    L->yieldrequest = LUA_YIELD2;
    return -1;
}

int lua_isfirstcall(lua_State *L)
{
    lua_api_check(L->status == 0 || L->status == LUA_YIELD || L->status == LUA_YIELD2);
    return L->status != LUA_YIELD2;
}

int lua_status(lua_State *L)
{
    return L->status;
}

void lua_copyccalls(lua_State *from, lua_State *to)
{
    to->nCcalls = from->nCcalls;
}
