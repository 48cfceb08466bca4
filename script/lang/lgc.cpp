#include "script/lang/lgc.h"

#include <cstdint>
#include <cstring>

#include "script/lang/ldo.h"
#include "script/lang/lfunc.h"
#include "script/lang/lmem.h"
#include "script/lang/lpool.h"
#include "script/lang/lstate.h"
#include "script/lang/lstring.h"
#include "script/lang/ltable.h"
#include "script/lang/ltm.h"

// Pacing units: bytes of work per step unit, objects swept per step, and the
// cost charged for sweeping one object or string-table unit and for a finalizer.
#define GCSTEPSIZE 1024u
#define GCSWEEPMAX 40
#define GCSWEEPCOST 10
#define GCFINALIZECOST 100
// No limit on a step's work (a step multiplier of 0).
#define GCNOLIMIT 2147483646

// The string table and the concatenation buffer are never shrunk below these.
#define MINSTRTABSHRINK (2 * MINSTRTABSIZE)
#define MINBUFFERSHRINK 64u
// Record arrays and stacks at or below these sizes are not shrunk.
#define MINCISHRINK (2 * BASIC_CI_SIZE)
#define MINSTACKSHRINK (2 * (BASIC_STACK_SIZE + EXTRA_STACK))

constexpr lu_byte BLACKMASK = bitmask(BLACKBIT);
constexpr lu_byte WEAKMASK = bit2mask(KEYWEAKBIT, VALUEWEAKBIT);

static inline void white2gray(GcObject *o) { o->marked &= static_cast<lu_byte>(~WHITEBITS); }
static inline void gray2black(GcObject *o) { o->marked |= BLACKMASK; }
static inline void black2gray(GcObject *o) { o->marked &= static_cast<lu_byte>(~BLACKMASK); }
static inline bool isfinalized(const UserdataObject *u) { return (u->gch.marked & bitmask(FINALIZEDBIT)) != 0; }
static inline void markfinalized(UserdataObject *u) { u->gch.marked |= bitmask(FINALIZEDBIT); }

// Gives o the current white, keeping its other bits.
static inline void makewhite(const GlobalState *g, GcObject *o)
{
    o->marked = static_cast<lu_byte>((o->marked & ~(WHITEBITS | BLACKMASK)) | gc_white(g));
}

lu_byte gc_white(const GlobalState *g)
{
    return static_cast<lu_byte>(g->currentwhite & WHITEBITS);
}

lu_byte gc_otherwhite(const GlobalState *g)
{
    return static_cast<lu_byte>(g->currentwhite ^ WHITEBITS);
}

bool gc_isdead(const GlobalState *g, const GcObject *o)
{
    // Fixed objects keep whatever white they had but are never collected.
    return (o->marked & gc_otherwhite(g) & WHITEBITS) != 0 && !isfixed(o);
}

// The gray-list link of the object kinds that go through the gray lists.
static GcObject **gclist_of(GcObject *o)
{
    switch (o->tt) {
    case LUA_TTABLE:
        return &gco2h(o)->gclist;
    case LUA_TFUNCTION:
        return &gco2cl(o)->c.gclist;
    case LUA_TTHREAD:
        return &gco2th(o)->gclist;
    case LUA_TPROTO:
        return &gco2p(o)->gclist;
    default:
        lua_assert(0);
        return nullptr;
    }
}

// ---- marking ----

static void mark_object(GlobalState *g, GcObject *o);

static inline void mark_value(GlobalState *g, const TaggedValue *v)
{
    if (iscollectable(v)) {
        lua_assert(ttype(v) == gcvalue(v)->tt);
        if (!iswhite(gcvalue(v)))
            return;
        if (ttisstring(v)) {
            lua_assert(!gc_isdead(g, gcvalue(v)));
            white2gray(gcvalue(v)); // the commonest kind, and nothing to traverse: no call
        } else {
            mark_object(g, gcvalue(v));
        }
    }
}

template <class T>
static inline void mark_if_white(GlobalState *g, T *p)
{
    if (p != nullptr && iswhite(obj2gco(p)))
        mark_object(g, obj2gco(p));
}

static void mark_object(GlobalState *g, GcObject *o)
{
    lua_assert(iswhite(o) && !gc_isdead(g, o));
    white2gray(o);
    switch (o->tt) {
    case LUA_TSTRING:
        return;
    case LUA_TUSERDATA: {
        UserdataObject *u = gco2u(o);
        gray2black(o); // nothing to traverse later
        mark_if_white(g, u->metatable);
        mark_if_white(g, u->env);
        return;
    }
    case LUA_TUPVAL: {
        UpvalueObject *uv = gco2uv(o);
        mark_value(g, uv->v);
        // An open upvalue stays gray: its slot changes without barriers, so
        // the atomic phase marks it again.
        if (uv->v == &uv->u.value)
            gray2black(o);
        return;
    }
    case LUA_TFUNCTION:
    case LUA_TTABLE:
    case LUA_TTHREAD:
    case LUA_TPROTO: {
        GcObject **link = gclist_of(o);
        *link = g->gray;
        g->gray = o;
        return;
    }
    default:
        lua_assert(0);
    }
}

static void mark_basic_metatables(GlobalState *g)
{
    for (int i = 0; i < NUM_TAGS; i++)
        mark_if_white(g, g->mt[i]);
}

static void mark_roots(lua_State *L)
{
    GlobalState *g = G(L);
    g->gray = nullptr;
    g->grayagain = nullptr;
    g->weak = nullptr;
    mark_if_white(g, g->mainthread);
    mark_value(g, gt(g->mainthread));
    mark_value(g, registry(L));
    mark_basic_metatables(g);
    g->gcstate = GCSpropagate;
}

// ---- traversal ----

static lu_mem table_cost(const TableObject *h)
{
    lu_mem cost = tbl_block_size(h);
    if (h->arraysize > 0 && !tbl_inline(h, h->array))
        cost += sizeof(TaggedValue) * static_cast<lu_mem>(h->arraysize);
    if (!isdummy(h) && !tbl_inline(h, h->hashpart))
        cost += sizeof(HashNode) * static_cast<lu_mem>(sizenode(h));
    return cost;
}

// The objects a large table holds lie anywhere in memory: marking asks for
// the one this many entries ahead before it marks the current one, so that
// their reads overlap.
#define MARK_PREFETCH_DISTANCE 8

static inline void prefetch_value(const TaggedValue *v)
{
    if (iscollectable(v))
        __builtin_prefetch(gcvalue(v), 1);
}

// Marks what a table holds; a weak table goes on the weak list and stays gray.
static void traverse_table(GlobalState *g, TableObject *h)
{
    mark_if_white(g, h->metatable);
    bool weakkey = false;
    bool weakvalue = false;
    h->gch.marked &= static_cast<lu_byte>(~WEAKMASK);
    const TaggedValue *mode = tm_fast(g, h->metatable, TM_MODE);
    if (mode != nullptr && ttisstring(mode)) {
        const StringObject *s = rawtsvalue(mode);
        weakkey = std::memchr(getstr(s), 'k', s->length) != nullptr;
        weakvalue = std::memchr(getstr(s), 'v', s->length) != nullptr;
        if (weakkey || weakvalue) {
            if (weakkey)
                h->gch.marked |= bitmask(KEYWEAKBIT);
            if (weakvalue)
                h->gch.marked |= bitmask(VALUEWEAKBIT);
            h->gclist = g->weak;
            g->weak = obj2gco(h);
            black2gray(obj2gco(h));
        }
    }
    if (!weakvalue) {
        // The first entries too: a small table's objects are asked for
        // together before any is marked.
        for (int i = 0; i < h->arraysize && i < MARK_PREFETCH_DISTANCE; i++)
            prefetch_value(&h->array[i]);
        for (int i = 0; i < h->arraysize; i++) {
            if (i + MARK_PREFETCH_DISTANCE < h->arraysize)
                prefetch_value(&h->array[i + MARK_PREFETCH_DISTANCE]);
            mark_value(g, &h->array[i]);
        }
    }
    if (isdummy(h))
        return;
    if (!weakvalue) {
        for (int i = sizenode(h) - 1; i >= 0 && i >= sizenode(h) - MARK_PREFETCH_DISTANCE; i--)
            prefetch_value(gval(gnode(h, i)));
    }
    for (int i = sizenode(h) - 1; i >= 0; i--) {
        HashNode *n = gnode(h, i);
        if (i >= MARK_PREFETCH_DISTANCE && !weakvalue)
            prefetch_value(gval(gnode(h, i - MARK_PREFETCH_DISTANCE)));
        if (ttisnil(gval(n))) {
            // An empty entry keeps its place in the chain, but its key may be
            // collected: only its identity is kept, for `next`.
            if (iscollectable(gkey(n)))
                gkey(n)->tt = LUA_TDEADKEY;
        } else {
            lua_assert(!ttisnil(gkey(n)) && ttype(gkey(n)) != LUA_TDEADKEY);
            if (!weakkey)
                mark_value(g, gkey(n));
            if (!weakvalue)
                mark_value(g, gval(n));
        }
    }
}

static void traverse_closure(GlobalState *g, Closure *cl)
{
    mark_if_white(g, cl->c.env);
    if (cl->c.isC) {
        for (int i = 0; i < cl->c.nupvalues; i++)
            mark_value(g, &cl->c.upvalue[i]);
    } else {
        lua_assert(cl->l.p != nullptr && cl->l.nupvalues == cl->l.p->nups);
        mark_if_white(g, cl->l.p);
        for (int i = 0; i < cl->l.nupvalues; i++)
            mark_if_white(g, cl->l.upvals[i]);
    }
}

static lu_mem closure_cost(const Closure *cl)
{
    return cl->c.isC ? sizeCclosure(cl->c.nupvalues) : sizeLclosure(cl->l.nupvalues);
}

static lu_mem proto_cost(const FunctionPrototype *f)
{
    lu_mem cost = sizeof(FunctionPrototype);
    cost += sizeof(Instruction) * static_cast<lu_mem>(f->codecount);
    cost += sizeof(FunctionPrototype *) * static_cast<lu_mem>(f->protocount);
    cost += sizeof(TaggedValue) * static_cast<lu_mem>(f->kcount);
    cost += sizeof(int) * static_cast<lu_mem>(f->linecount);
    cost += sizeof(LocalVarRecord) * static_cast<lu_mem>(f->localvarcount);
    cost += sizeof(StringObject *) * static_cast<lu_mem>(f->upvaluecount);
    if (f->paramdocs != nullptr)
        cost += sizeof(StringObject *) * static_cast<lu_mem>(f->paramcount);
    return cost;
}

// Arrays of a prototype under construction are longer than what is used;
// their unused entries are null (or nil), hence the checks.
static void traverse_proto(GlobalState *g, FunctionPrototype *f)
{
    mark_if_white(g, f->source);
    for (int i = 0; i < f->kcount; i++)
        mark_value(g, &f->k[i]);
    for (int i = 0; i < f->upvaluecount; i++)
        mark_if_white(g, f->upvalues[i]);
    for (int i = 0; i < f->protocount; i++)
        mark_if_white(g, f->protos[i]);
    for (int i = 0; i < f->localvarcount; i++)
        mark_if_white(g, f->localvars[i].name);
    // The declared-global names serve only while the function is compiled,
    // when the parser keeps them reachable; they are not marked here.
    mark_if_white(g, f->docstring);
    if (f->paramdocs != nullptr) {
        for (int i = 0; i < f->paramcount; i++)
            mark_if_white(g, f->paramdocs[i]);
    }
}

static lu_mem thread_cost(const lua_State *th)
{
    return sizeof(lua_State) + sizeof(TaggedValue) * static_cast<lu_mem>(th->stacksize) +
           sizeof(CallRecord) * static_cast<lu_mem>(th->size_ci);
}

struct ShrinkRequest {
    int cisize;    // new record count, 0 for unchanged
    int stacksize; // new usable stack size, 0 for unchanged
};

static void shrink_thread_arrays(lua_State *th, void *ud)
{
    const ShrinkRequest *r = static_cast<const ShrinkRequest *>(ud);
    if (r->cisize != 0)
        luaD_reallocCI(th, r->cisize);
    if (r->stacksize != 0)
        luaD_reallocstack(th, r->stacksize);
}

// Halves the record array and the stack of a thread that uses less than a
// quarter of them. The thread may not be the running one, so a refused
// allocation must not raise an error in it: the shrink is run under its own
// protection and a refusal simply keeps the larger arrays.
static void shrink_thread(lua_State *th, StkId lim)
{
    if (th->size_ci > LUAI_MAXCALLS)
        return; // a stack overflow is being handled
    int ciused = static_cast<int>(th->ci - th->base_ci);
    int stackused = static_cast<int>(lim - th->stack);
    ShrinkRequest r{0, 0};
    if (4 * ciused < th->size_ci && th->size_ci > MINCISHRINK)
        r.cisize = th->size_ci / 2;
    if (4 * stackused < th->stacksize && th->stacksize > MINSTACKSHRINK)
        r.stacksize = th->stacksize / 2;
    if (r.cisize != 0 || r.stacksize != 0)
        luaD_rawrunprotected(th, shrink_thread_arrays, &r);
}

// Threads are traversed again in the atomic phase, since their stacks change
// without barriers: a thread goes on the gray-again list and stays gray.
static void traverse_thread(GlobalState *g, lua_State *th)
{
    *gclist_of(obj2gco(th)) = g->grayagain;
    g->grayagain = obj2gco(th);
    black2gray(obj2gco(th));
    mark_value(g, gt(th));
    if (th->stack == nullptr)
        return; // being created: no stack or records yet
    StkId lim = th->top;
    for (CallRecord *ci = th->base_ci; ci <= th->ci; ci++) {
        lua_assert(ci->top <= th->stack_last);
        if (lim < ci->top)
            lim = ci->top;
    }
    StkId o = th->stack;
    for (; o < th->top; o++)
        mark_value(g, o);
    // Dead slots a frame may still read as locals: cleared so they hold no
    // collected object.
    for (; o <= lim; o++)
        setnilvalue(o);
    shrink_thread(th, lim);
}

// Gray objects were marked long before their turn and have left the cache:
// the next one's first lines (a small table's header and inline parts) are
// asked for while the current one is traversed.
static inline void prefetch_gray(const GcObject *o)
{
    if (o == nullptr)
        return;
    const char *p = reinterpret_cast<const char *>(o);
    __builtin_prefetch(p, 1);
    __builtin_prefetch(p + 64);
    __builtin_prefetch(p + 128);
    __builtin_prefetch(p + 192);
}

// Traverses the first gray object; answers its cost in bytes.
static lu_mem propagate_mark(GlobalState *g)
{
    GcObject *o = g->gray;
    lua_assert(isgray(o));
    gray2black(o);
    switch (o->tt) {
    case LUA_TTABLE: {
        TableObject *h = gco2h(o);
        GcObject *next = h->gclist;
        g->gray = next;
        prefetch_gray(next);
        traverse_table(g, h);
        // The one after next too, now that next has had time to arrive.
        if (next != nullptr)
            prefetch_gray(*gclist_of(next));
        return table_cost(h);
    }
    case LUA_TFUNCTION: {
        Closure *cl = gco2cl(o);
        g->gray = cl->c.gclist;
        traverse_closure(g, cl);
        return closure_cost(cl);
    }
    case LUA_TTHREAD: {
        lua_State *th = gco2th(o);
        g->gray = th->gclist;
        traverse_thread(g, th);
        return thread_cost(th);
    }
    case LUA_TPROTO: {
        FunctionPrototype *f = gco2p(o);
        g->gray = f->gclist;
        traverse_proto(g, f);
        return proto_cost(f);
    }
    default:
        lua_assert(0);
        return 0;
    }
}

static lu_mem propagate_all(GlobalState *g)
{
    lu_mem cost = 0;
    while (g->gray != nullptr)
        cost += propagate_mark(g);
    return cost;
}

// ---- weak tables ----

// True when a weak entry must go: its object was not marked, or (as a value)
// it is a userdata whose finalizer has been considered. Strings are values,
// never weak: they are marked instead.
static bool is_cleared(const TaggedValue *o, bool iskey)
{
    if (!iscollectable(o))
        return false;
    if (ttisstring(o)) {
        if (iswhite(gcvalue(o)))
            white2gray(gcvalue(o));
        return false;
    }
    return iswhite(gcvalue(o)) || (ttisuserdata(o) && !iskey && isfinalized(uvalue(o)));
}

static void clear_weak_tables(GcObject *l)
{
    while (l != nullptr) {
        TableObject *h = gco2h(l);
        lua_assert((h->gch.marked & WEAKMASK) != 0);
        if (h->gch.marked & bitmask(VALUEWEAKBIT)) {
            for (int i = 0; i < h->arraysize; i++) {
                if (is_cleared(&h->array[i], false))
                    setnilvalue(&h->array[i]);
            }
        }
        if (!isdummy(h)) {
            for (int i = sizenode(h) - 1; i >= 0; i--) {
                HashNode *n = gnode(h, i);
                if (!ttisnil(gval(n)) && (is_cleared(gkey(n), true) || is_cleared(gval(n), false))) {
                    setnilvalue(gval(n));
                    if (iscollectable(gkey(n)))
                        gkey(n)->tt = LUA_TDEADKEY;
                }
            }
        }
        l = h->gclist;
    }
}

// ---- finalizers ----

size_t gc_separate_userdata(lua_State *L, int all)
{
    GlobalState *g = G(L);
    if (all && (g->gcstate == GCSsweepstring || g->gcstate == GCSsweep)) {
        // The sweep position may lie among the userdata that are about to be
        // moved; finish the sweep first so it never walks the pending list.
        while (g->gcstate != GCSfinalize)
            gc_single_step(L);
    }
    size_t deadmem = 0;
    GcObject **p = &g->mainthread->gch.next;
    GcObject *curr;
    while ((curr = *p) != nullptr) {
        lua_assert(curr->tt == LUA_TUSERDATA);
        UserdataObject *u = gco2u(curr);
        if (!(iswhite(curr) || all) || isfinalized(u)) {
            p = &curr->next;
        } else if (tm_fast(g, u->metatable, TM_GC) == nullptr) {
            markfinalized(u); // nothing to call: it is freed like any object
            p = &curr->next;
        } else {
            deadmem += sizeudata(u);
            markfinalized(u);
            *p = curr->next;
            // Appended to the circular list reached through its last element.
            if (g->tmudata == nullptr) {
                curr->next = curr;
            } else {
                curr->next = g->tmudata->next;
                g->tmudata->next = curr;
            }
            g->tmudata = curr;
        }
    }
    return deadmem;
}

static void call_finalizer(lua_State *L, void *)
{
    luaD_call(L, L->top - 2, 0);
}

// Runs the finalizer of the first pending userdata.
static void run_one_finalizer(lua_State *L)
{
    GlobalState *g = G(L);
    // Room for the call first: a refused stack leaves the userdata pending.
    luaD_checkstack(L, 2);
    GcObject *o = g->tmudata->next; // the first: the one after the last
    UserdataObject *u = gco2u(o);
    if (o == g->tmudata)
        g->tmudata = nullptr;
    else
        g->tmudata->next = o->next;
    // Back among the userdata, alive again until a later cycle finds it
    // unreachable (its finalizer is never called again).
    o->next = g->mainthread->gch.next;
    g->mainthread->gch.next = o;
    makewhite(g, o);
    const TaggedValue *tm = tm_fast(g, u->metatable, TM_GC);
    if (tm == nullptr)
        return;
    lu_byte oldallowhook = L->allowhook;
    lu_mem oldthreshold = g->GCthreshold;
    L->allowhook = 0;                    // no hooks inside finalizers
    g->GCthreshold = 2 * g->totalbytes; // and no collection steps
    ptrdiff_t oldtop = savestack(L, L->top);
    setobj2s(L, L->top, tm);
    setuvalue(L, L->top + 1, u);
    L->top += 2;
    // Run under protection so that the hook flag and the threshold come back
    // even when the finalizer fails; the error then goes on as raised.
    int status = luaD_pcall(L, call_finalizer, nullptr, oldtop, L->errfunc);
    L->allowhook = oldallowhook;
    g->GCthreshold = oldthreshold;
    if (status != 0)
        luaD_throw(L, status);
}

void gc_call_finalizers(lua_State *L)
{
    while (G(L)->tmudata != nullptr)
        run_one_finalizer(L);
}

// ---- sweeping ----

// A list walk waits for each object before it knows the next one. Objects
// made one after another mostly lie at a steady distance from each other
// (the pool carves them in turn), so the objects as far again beyond the
// next one, four and eight times over, are asked for too; and since objects
// of two kinds are often made in turn (a record and its inner table), so are
// the ones two and four such pairs beyond, at the distance from the object
// before this one (prevlink: the link that led here, the object's own first
// field). Where a guess is wrong it only costs the useless read.
static inline void prefetch_list_ahead(const GcObject *curr, const void *prevlink)
{
    // Addresses as integers: the guesses need not point into any object.
    std::uintptr_t next = reinterpret_cast<std::uintptr_t>(curr->next);
    std::uintptr_t step = next - reinterpret_cast<std::uintptr_t>(curr);
    std::uintptr_t step2 = next - reinterpret_cast<std::uintptr_t>(prevlink);
    __builtin_prefetch(curr->next, 1);
    __builtin_prefetch(reinterpret_cast<const void *>(next + 4 * step), 1);
    __builtin_prefetch(reinterpret_cast<const void *>(next + 8 * step), 1);
    __builtin_prefetch(reinterpret_cast<const void *>(next + 2 * step2), 1);
    __builtin_prefetch(reinterpret_cast<const void *>(next + 4 * step2), 1);
}

// Frees the dead objects among the next `count` of list *p; gives the live
// ones the current white. Answers where the sweep stopped.
static GcObject **sweep_list(lua_State *L, GcObject **p, lu_mem count)
{
    GlobalState *g = G(L);
    // Dead: the white of the ended cycle and not fixed (at close: everything
    // but the main thread, see gc_free_all).
    lu_byte deadmask = gc_otherwhite(g);
    GcObject *curr;
    while ((curr = *p) != nullptr && count-- > 0) {
        prefetch_list_ahead(curr, p);
        if (curr->tt == LUA_TTHREAD) // its open upvalues are not on the object list
            sweep_list(L, &gco2th(curr)->openupval, ~static_cast<lu_mem>(0));
        if (((curr->marked ^ WHITEBITS) & deadmask) != 0) {
            lua_assert(!gc_isdead(g, curr) || isfixed(curr));
            makewhite(g, curr);
            p = &curr->next;
        } else {
            lua_assert(curr != obj2gco(g->mainthread) && curr != obj2gco(L));
            *p = curr->next;
            if (curr == g->rootgc)
                g->rootgc = curr->next;
            gc_free_object(L, curr);
        }
    }
    return p;
}

// Sweeps units [first, last) of the string table: their two slots each,
// and whatever strings the removal of a dead one moves into them. The
// strings lie anywhere in memory: later ones are fetched meanwhile.
static void sweep_string_units(lua_State *L, int first, int last)
{
    GlobalState *g = G(L);
    StringTable *tb = &g->strt;
    str_write_pending(tb);
    lu_byte deadmask = gc_otherwhite(g);
    size_t nslots = 2 * static_cast<size_t>(tb->size);
    size_t end = 2 * static_cast<size_t>(last);
    for (size_t j = 2 * static_cast<size_t>(first); j < end;) {
        // The slots are read ahead too: read a few at a time between the
        // mutator's steps they have left the cache, and the stream
        // prefetcher stops at every page.
        if (j + 2 * STRING_PREFETCH_DISTANCE < nslots)
            __builtin_prefetch(&tb->slots[j + 2 * STRING_PREFETCH_DISTANCE]);
        if (j + STRING_PREFETCH_DISTANCE < nslots)
            __builtin_prefetch(str_slot_string(tb->slots[j + STRING_PREFETCH_DISTANCE]), 1);
        std::uint64_t slot = tb->slots[j];
        if (slot == 0) {
            j++;
            continue;
        }
        GcObject *curr = obj2gco(str_slot_string(slot));
        if (((curr->marked ^ WHITEBITS) & deadmask) != 0) {
            lua_assert(!gc_isdead(g, curr) || isfixed(curr));
            makewhite(g, curr);
            j++;
        } else if ((g->currentwhite & WHITEBITS) == WHITEBITS) {
            // The state is closing and every string dies: nothing will look
            // one up again, so the slots stay as they are until the table
            // itself goes.
            str_free(L, gco2ts(curr));
            j++;
        } else {
            str_remove_slot(L, j); // a later string may now sit in slot j
            str_free(L, gco2ts(curr));
        }
    }
}

// Lowers the estimate by what a sweep step freed. The estimate may be older
// than the objects freed (a discarded cycle, or a buffer that grew after the
// atomic phase), so it stops at zero.
static void lower_estimate(GlobalState *g, lu_mem before)
{
    lua_assert(before >= g->totalbytes);
    lu_mem freed = before - g->totalbytes;
    g->estimate = g->estimate > freed ? g->estimate - freed : 0;
}

// End of the sweep: halves the string table and the concatenation buffer
// when they are mostly unused.
static void check_sizes(lua_State *L)
{
    GlobalState *g = G(L);
    if (g->strt.nuse < static_cast<lu_int32>(g->strt.size / 4) && g->strt.size > MINSTRTABSHRINK)
        str_resize(L, g->strt.size / 2);
    if (g->buff.capacity > MINBUFFERSHRINK)
        buffer_resize(L, &g->buff, g->buff.capacity / 2);
}

// ---- the atomic phase and single steps ----

static void remark_open_upvalues(GlobalState *g)
{
    for (UpvalueObject *uv = g->uvhead.u.l.next; uv != &g->uvhead; uv = uv->u.l.next) {
        lua_assert(uv->u.l.next->u.l.prev == uv && uv->u.l.prev->u.l.next == uv);
        if (isgray(obj2gco(uv)))
            mark_value(g, uv->v);
    }
}

static void mark_pending_userdata(GlobalState *g)
{
    GcObject *u = g->tmudata;
    if (u == nullptr)
        return;
    do {
        u = u->next;
        makewhite(g, u); // may still be marked from an earlier cycle
        mark_object(g, u);
    } while (u != g->tmudata);
}

static void atomic(lua_State *L)
{
    GlobalState *g = G(L);
    remark_open_upvalues(g);
    propagate_all(g);
    // Weak tables again: entries may have been stored since their traversal.
    g->gray = g->weak;
    g->weak = nullptr;
    lua_assert(!iswhite(obj2gco(g->mainthread)));
    mark_if_white(g, L);
    mark_basic_metatables(g);
    propagate_all(g);
    g->gray = g->grayagain;
    g->grayagain = nullptr;
    propagate_all(g);
    size_t udsize = gc_separate_userdata(L, 0);
    mark_pending_userdata(g);
    udsize += propagate_all(g);
    clear_weak_tables(g->weak);
    g->indexepoch++; // weak entries went, and the dead are about to be freed
    g->currentwhite = gc_otherwhite(g);
    g->sweepstrgc = 0;
    g->sweepgc = &g->rootgc;
    g->gcstate = GCSsweepstring;
    g->estimate = g->totalbytes > udsize ? g->totalbytes - udsize : 0;
}

// String-sweep steps, one unit each, taken together until their cost reaches
// limit (at least one step) or the string sweep ends: a cycle of a small heap
// is mostly such steps, and one at a time each pays for its own call.
static l_mem sweep_string_steps(lua_State *L, l_mem limit)
{
    GlobalState *g = G(L);
    lu_mem before = g->totalbytes;
    l_mem wanted = limit / GCSWEEPCOST + (limit % GCSWEEPCOST > 0 ? 1 : 0);
    int units = g->strt.size - g->sweepstrgc;
    if (wanted < units)
        units = wanted > 0 ? static_cast<int>(wanted) : 1;
    sweep_string_units(L, g->sweepstrgc, g->sweepstrgc + units);
    g->sweepstrgc += units;
    if (g->sweepstrgc >= g->strt.size)
        g->gcstate = GCSsweep;
    lower_estimate(g, before);
    return static_cast<l_mem>(units) * GCSWEEPCOST;
}

lu_mem gc_single_step(lua_State *L)
{
    GlobalState *g = G(L);
    switch (g->gcstate) {
    case GCSpause:
        mark_roots(L);
        return 0;
    case GCSpropagate:
        if (g->gray != nullptr)
            return propagate_mark(g);
        atomic(L);
        return 0;
    case GCSsweepstring:
        return static_cast<lu_mem>(sweep_string_steps(L, 1));
    case GCSsweep: {
        lu_mem before = g->totalbytes;
        g->sweepgc = sweep_list(L, g->sweepgc, GCSWEEPMAX);
        if (*g->sweepgc == nullptr) {
            // The phase moves first: a refused shrink must not leave the
            // collector sweeping a finished list.
            g->gcstate = GCSfinalize;
            check_sizes(L);
        }
        lower_estimate(g, before);
        return GCSWEEPMAX * GCSWEEPCOST;
    }
    case GCSfinalize:
        if (g->tmudata != nullptr) {
            run_one_finalizer(L);
            if (g->estimate > GCFINALIZECOST)
                g->estimate -= GCFINALIZECOST;
            return GCFINALIZECOST;
        }
        g->gcstate = GCSpause;
        g->gcdept = 0;
        return 0;
    default:
        lua_assert(0);
        return 0;
    }
}

static void set_threshold(GlobalState *g)
{
    g->GCthreshold = (g->estimate / 100) * static_cast<lu_mem>(g->gcpause);
}

void gc_step(lua_State *L)
{
    GlobalState *g = G(L);
    l_mem limit = static_cast<l_mem>(GCSTEPSIZE / 100) * g->gcstepmul;
    if (limit == 0)
        limit = GCNOLIMIT;
    if (g->totalbytes > g->GCthreshold)
        g->gcdept += g->totalbytes - g->GCthreshold;
    do {
        if (g->gcstate == GCSsweepstring) {
            limit -= sweep_string_steps(L, limit);
            continue;
        }
        limit -= static_cast<l_mem>(gc_single_step(L));
        if (g->gcstate == GCSpause)
            break;
    } while (limit > 0);
    if (g->gcstate != GCSpause) {
        if (g->gcdept < GCSTEPSIZE) {
            g->GCthreshold = g->totalbytes + GCSTEPSIZE;
        } else {
            g->gcdept -= GCSTEPSIZE;
            g->GCthreshold = g->totalbytes;
        }
    } else {
        set_threshold(g);
    }
}

void gc_check(lua_State *L)
{
    if (G(L)->totalbytes >= G(L)->GCthreshold)
        gc_step(L);
}

void gc_full(lua_State *L)
{
    GlobalState *g = G(L);
    if (g->gcstate <= GCSpropagate) {
        // Discard the marks of the cycle in progress: the sweep below brings
        // everything back to white without freeing anything.
        g->sweepstrgc = 0;
        g->sweepgc = &g->rootgc;
        g->gray = nullptr;
        g->grayagain = nullptr;
        g->weak = nullptr;
        g->gcstate = GCSsweepstring;
    }
    lua_assert(g->gcstate != GCSpause && g->gcstate != GCSpropagate);
    while (g->gcstate != GCSfinalize)
        gc_single_step(L);
    mark_roots(L);
    while (g->gcstate != GCSpause)
        gc_single_step(L);
    set_threshold(g);
}

int gc_step_request(lua_State *L, int data)
{
    GlobalState *g = G(L);
    l_mem threshold = static_cast<l_mem>(g->totalbytes) - static_cast<l_mem>(data) * 1024;
    g->GCthreshold = threshold > 0 ? static_cast<lu_mem>(threshold) : 0;
    while (g->totalbytes >= g->GCthreshold) {
        gc_step(L);
        if (g->gcstate == GCSpause)
            return 1;
    }
    return 0;
}

// ---- linking and barriers ----

void gc_link(lua_State *L, GcObject *o, lu_byte tt)
{
    GlobalState *g = G(L);
    o->next = g->rootgc;
    g->rootgc = o;
    o->marked = gc_white(g);
    o->tt = tt;
}

void gc_link_upvalue(lua_State *L, UpvalueObject *uv)
{
    GlobalState *g = G(L);
    GcObject *o = obj2gco(uv);
    o->next = g->rootgc;
    g->rootgc = o;
    if (isgray(o)) {
        if (g->gcstate == GCSpropagate) {
            // Marked while open: closed upvalues are black, so its value
            // needs the barrier from now on.
            gray2black(o);
            gc_barrier(L, o, uv->v);
        } else {
            makewhite(g, o);
            lua_assert(g->gcstate != GCSfinalize && g->gcstate != GCSpause);
        }
    }
}

void gc_barrier_forward(lua_State *L, GcObject *o, GcObject *v)
{
    GlobalState *g = G(L);
    lua_assert(isblack(o) && iswhite(v) && !gc_isdead(g, v) && !gc_isdead(g, o));
    lua_assert(g->gcstate != GCSfinalize && g->gcstate != GCSpause);
    lua_assert(o->tt != LUA_TTABLE);
    if (g->gcstate == GCSpropagate)
        mark_object(g, v); // keep the invariant: black never points to white
    else
        makewhite(g, o); // sweeping: o needs no more barriers this cycle
}

void gc_barrier_back(lua_State *L, TableObject *t)
{
    GlobalState *g = G(L);
    GcObject *o = obj2gco(t);
    lua_assert(isblack(o) && !gc_isdead(g, o));
    lua_assert(g->gcstate != GCSfinalize && g->gcstate != GCSpause);
    black2gray(o); // traversed again in the atomic phase
    t->gclist = g->grayagain;
    g->grayagain = o;
}

void gc_barrier_key_object(lua_State *L, TableObject *t, GcObject *o)
{
    GlobalState *g = G(L);
    if (o->tt == LUA_TSTRING && g->gcstate == GCSpropagate) {
        lua_assert(isblack(obj2gco(t)) && iswhite(o) && !gc_isdead(g, o));
        mark_object(g, o);
        return;
    }
    gc_barrier_back(L, t);
}

// ---- freeing ----

void gc_free_object(lua_State *L, GcObject *o)
{
    switch (o->tt) {
    case LUA_TPROTO:
        func_free_proto(L, gco2p(o));
        break;
    case LUA_TFUNCTION:
        func_free_closure(L, gco2cl(o));
        break;
    case LUA_TUPVAL:
        func_free_upval(L, gco2uv(o));
        break;
    case LUA_TTABLE:
        tbl_free(L, gco2h(o));
        break;
    case LUA_TTHREAD:
        lua_assert(gco2th(o) != G(L)->mainthread && gco2th(o) != L);
        state_free_thread(L, gco2th(o));
        break;
    case LUA_TSTRING:
        str_free(L, gco2ts(o));
        break;
    case LUA_TUSERDATA:
        mem_free(L, o, sizeudata(gco2u(o)));
        break;
    default:
        lua_assert(0);
    }
}

void gc_free_all(lua_State *L)
{
    GlobalState *g = G(L);
    // Both whites and the main thread's bit: every object but the main thread
    // now carries the "other" white, fixed ones included.
    g->currentwhite = static_cast<lu_byte>(WHITEBITS | bitmask(SFIXEDBIT));
    sweep_list(L, &g->rootgc, ~static_cast<lu_mem>(0));
    if (g->frealloc == pool_alloc)
        str_free_big(L);
    else
        sweep_string_units(L, 0, g->strt.size);
}
