/*
 * Opens and closes script states and makes and frees their threads. lua_newstate first sets fields
 * in one block, which cannot fail, then runs f_luaopen under protection for the steps that
 * allocate; if one raises an error, close_state undoes what was done. lua_close runs the
 * finalizers, then ends in the same close_state. Other threads share preinit_state and stack_init
 * but are freed one by one through state_free_thread.
 */
#include "script/lang/lstate.h"

#include <initializer_list>
#include <new>

#include "script/lang/ldo.h"
#include "script/lang/lfunc.h"
#include "script/lang/lgc.h"
#include "script/lang/llex.h"
#include "script/lang/lmem.h"
#include "script/lang/lstring.h"
#include "script/lang/ltable.h"

// The main thread and the global state: one allocation.
struct LG {
    // Must stay the first member: close_state casts the thread's address back to LG to free the
    // block.
    lua_State l;
    GlobalState g;
};

// The text of the memory error, made when the state opens so that raising it
// never allocates.
static const char MEMERRMSG[] = "not enough memory";

// Gives L1 its call records and stack, allocated through L. Each size is stored right after its
// array, so that freestack passes matching counts even when the second allocation fails.
static void stack_init(lua_State *L1, lua_State *L)
{
    L1->base_ci = mem_new_vector<CallRecord>(L, BASIC_CI_SIZE);
    L1->ci = L1->base_ci;
    L1->size_ci = BASIC_CI_SIZE;
    L1->end_ci = L1->base_ci + L1->size_ci - 1;
    L1->stack = mem_new_vector<TaggedValue>(L, BASIC_STACK_SIZE + EXTRA_STACK);
    L1->stacksize = BASIC_STACK_SIZE + EXTRA_STACK;
    L1->top = L1->stack;
    // Of the 50 slots (2 * 20 + 10) the last 10 stay in reserve, so stack_last is slot 39. The nil
    // at slot 0 puts base at slot 1 and the first frame's limit at slot 21.
    L1->stack_last = L1->stack + (L1->stacksize - EXTRA_STACK) - 1;
    for (int i = 0; i < L1->stacksize; i++)
        setnilvalue(L1->stack + i);
    // The base level: a nil "function" at slot 0, an empty frame above it.
    L1->ci->func = L1->top;
    setnilvalue(L1->top++);
    L1->base = L1->ci->base = L1->top;
    L1->ci->top = L1->top + LUA_MINSTACK;
    L1->ci->savedpc = nullptr;
    L1->ci->nresults = 0;
    L1->ci->tailcalls = 0;
}

static void freestack(lua_State *L, lua_State *L1)
{
    mem_free_vector(L, L1->base_ci, static_cast<size_t>(L1->size_ci));
    mem_free_vector(L, L1->stack, static_cast<size_t>(L1->stacksize));
}

// The fields every thread starts with.
static void preinit_state(lua_State *L, GlobalState *g)
{
    L->l_G = g;
    // freestack reads these pointers and sizes even after a failed stack_init, so they are set
    // before anything is allocated for the thread.
    L->stack = nullptr;
    L->stacksize = 0;
    L->errorJmp = nullptr;
    L->hook = nullptr;
    L->hookmask = 0;
    L->basehookcount = 0;
    L->allowhook = 1;
    L->hookcount = L->basehookcount;
    L->openupval = nullptr;
    L->size_ci = 0;
    L->nCcalls = L->baseCcalls = 0;
    L->status = 0;
    L->yieldrequest = 0;
    L->base_ci = L->ci = L->end_ci = nullptr;
    L->top = L->base = L->stack_last = nullptr;
    L->savedpc = nullptr;
    L->errfunc = 0;
    L->resumer = nullptr;
    L->resumerexec = 0;
    L->gclist = nullptr;
    setnilvalue(gt(L));
    setnilvalue(&L->env);
}

// Opening steps that allocate, run under protection.
static void f_luaopen(lua_State *L, void *)
{
    GlobalState *g = G(L);
    stack_init(L, L);
    sethvalue(L, gt(L), tbl_new(L, 0, 2));
    sethvalue(L, registry(L), tbl_new(L, 0, 2));
    // Must precede the first string: at size 0 the probe mask 2 * 0 - 1 would be all ones, with no
    // slots behind it.
    str_resize(L, MINSTRTABSIZE);
    tm_init(L);
    lex_init_reserved(L);
    // A later str_new of the same bytes finds this string and allocates nothing; fixing it keeps
    // the collector from freeing it.
    str_fix(str_new(L, MEMERRMSG, sizeof(MEMERRMSG) - 1));
    g->GCthreshold = 4 * g->totalbytes;
}

// Frees everything; works on a state whose opening stopped half-way.
static void close_state(lua_State *L)
{
    GlobalState *g = G(L);
    // Upvalues are closed while the stack still exists, and the block holding g goes last, because
    // the frees before it still need the allocator stored there.
    func_close(L, L->stack);
    gc_free_all(L);
    lua_assert(g->rootgc == obj2gco(L));
    lua_assert(g->strt.nuse == 0);
    str_free_table(L);
    buffer_free(L, &g->buff);
    freestack(L, L);
    lua_assert(g->totalbytes == sizeof(LG));
    (*g->frealloc)(g->ud, reinterpret_cast<LG *>(L), sizeof(LG), 0);
}

lua_State *state_new_thread(lua_State *L)
{
    lua_State *L1 = new (mem_alloc(L, sizeof(lua_State))) lua_State;
    // Linked before stack_init, which can raise a memory error: the collector then already owns
    // the thread and can free it.
    gc_link(L, obj2gco(L1), LUA_TTHREAD);
    preinit_state(L1, G(L));
    stack_init(L1, L);
    setobj2n(L, gt(L1), gt(L)); // shares the creator's globals
    L1->hookmask = L->hookmask;
    L1->basehookcount = L->basehookcount;
    L1->hook = L->hook;
    L1->hookcount = L1->basehookcount; // a full count
    lua_assert(iswhite(obj2gco(L1)));
    return L1;
}

void state_free_thread(lua_State *L, lua_State *L1)
{
    func_close(L1, L1->stack);
    lua_assert(L1->openupval == nullptr);
    freestack(L, L1);
    mem_free_object(L, L1);
}

lua_State *lua_newstate(lua_Alloc f, void *ud)
{
    void *block = (*f)(ud, nullptr, 0, sizeof(LG));
    if (block == nullptr)
        return nullptr;
    LG *lg = new (block) LG;
    lua_State *L = &lg->l;
    GlobalState *g = &lg->g;
    L->gch.next = nullptr;
    L->gch.tt = LUA_TTHREAD;
    g->currentwhite = bit2mask(WHITE0BIT, FIXEDBIT);
    L->gch.marked = gc_white(g);
    L->gch.marked |= bit2mask(FIXEDBIT, SFIXEDBIT); // never collected
    preinit_state(L, g);
    g->frealloc = f;
    g->ud = ud;
    g->mainthread = L;
    g->uvhead.u.l.prev = &g->uvhead;
    g->uvhead.u.l.next = &g->uvhead;
    g->GCthreshold = 0; // not yet opened
    // str_resize takes this as an old table of zero slots, so its first call moves and frees
    // nothing.
    g->strt.size = 0;
    g->strt.nuse = 0;
    g->strt.pooledbytes = 0;
    g->strt.slots = nullptr;
    g->strt.ctrl = nullptr;
    g->strt.used = nullptr;
    g->strt.npending = 0;
    g->strt.pendingfirst = 0;
    setnilvalue(registry(L));
    buffer_init(&g->buff);
    g->panic = nullptr;
    g->gcstate = GCSpause;
    g->rootgc = obj2gco(L);
    g->sweepstrgc = 0;
    g->sweepgc = &g->rootgc;
    g->gray = nullptr;
    g->grayagain = nullptr;
    g->weak = nullptr;
    g->tmudata = nullptr;
    g->totalbytes = sizeof(LG);
    g->gcpause = LUAI_GCPAUSE;
    g->gcstepmul = LUAI_GCMUL;
    g->gcdept = 0;
    g->estimate = 0;
    for (int i = 0; i < NUM_TAGS; i++)
        g->mt[i] = nullptr;
    for (int i = 0; i < TM_N; i++)
        g->tmname[i] = nullptr;
    g->printfunc = nullptr;
    g->printfunc_ud = nullptr;
    g->nexttable = nullptr;
    g->nextindex = 0;
    g->indexepoch = 1;
    g->globalepoch = 0;
    // Entries start at epoch 0 while indexepoch + globalepoch is 1 + 0, so none is valid before it
    // is filled.
    for (GlobalCacheEntry &e : g->globalcache) {
        e.table = nullptr;
        e.key = nullptr;
        e.epoch = 0;
        setnilvalue(&e.value);
    }
    for (IndexCacheEntry *cache : {g->indexcache, g->methodcache}) {
        // One bound serves both arrays only because METHOD_CACHE_SIZE is defined as
        // INDEX_CACHE_SIZE.
        for (int i = 0; i < INDEX_CACHE_SIZE; i++) {
            cache[i].mt = nullptr;
            cache[i].key = nullptr;
            cache[i].epoch = 0;
            setnilvalue(&cache[i].value);
        }
    }
    if (luaD_rawrunprotected(L, f_luaopen, nullptr) != 0) {
        close_state(L); // out of memory while opening
        return nullptr;
    }
    return L;
}

// Runs the pending finalizers; an error stops the run and lua_close restarts it.
static void callallgcTM(lua_State *L, void *)
{
    gc_call_finalizers(L);
}

void lua_close(lua_State *L)
{
    L = G(L)->mainthread; // only the main thread closes a state
    // Captured values leave the stack here, before the reset below lets finalizers overwrite their
    // slots.
    func_close(L, L->stack);
    gc_separate_userdata(L, 1); // every userdata gets its finalizer
    L->errfunc = 0;
    do {
        // Back to the base level before each run of the finalizers.
        L->ci = L->base_ci;
        L->base = L->top = L->ci->base;
        // Calls in progress when the close began no longer count against the depth the finalizers
        // may use.
        L->nCcalls = L->baseCcalls = 0;
    } while (luaD_rawrunprotected(L, callallgcTM, nullptr) != 0);
    lua_assert(G(L)->tmudata == nullptr);
    close_state(L);
}

// The handler belongs to the GlobalState, so all threads of the state share it; it starts as null.
lua_CFunction lua_atpanic(lua_State *L, lua_CFunction panicf)
{
    lua_CFunction old = G(L)->panic;
    G(L)->panic = panicf;
    return old;
}
