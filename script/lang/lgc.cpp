// STAND-IN for the incremental collector: linking, colours and freeing only.
// Steps do no work and the barriers are empty until the collector is built.
#include "script/lang/lgc.h"

#include "script/lang/lfunc.h"
#include "script/lang/lmem.h"
#include "script/lang/lstate.h"
#include "script/lang/lstring.h"
#include "script/lang/ltable.h"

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
    return (o->marked & gc_otherwhite(g) & WHITEBITS) != 0;
}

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
    // Stand-in: with no marking phase an upvalue is never gray; it keeps the
    // current white.
    o->marked = static_cast<lu_byte>((o->marked & ~WHITEBITS) | gc_white(g));
}

void gc_step(lua_State *)
{
    // Stand-in: no incremental work yet.
}

void gc_check(lua_State *L)
{
    if (G(L)->totalbytes >= G(L)->GCthreshold)
        gc_step(L);
}

void gc_barrier_forward(lua_State *, GcObject *, GcObject *)
{
    // Stand-in: nothing is black before the collector marks.
}

void gc_barrier_back(lua_State *, TableObject *)
{
    // Stand-in: nothing is black before the collector marks.
}

size_t gc_separate_userdata(lua_State *, int)
{
    // Stand-in: finalizers come with the collector.
    return 0;
}

void gc_call_finalizers(lua_State *)
{
    // Stand-in: finalizers come with the collector.
}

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
        lua_assert(gco2th(o) != G(L)->mainthread);
        state_free_thread(L, gco2th(o));
        break;
    case LUA_TSTRING:
        G(L)->strt.nuse--;
        mem_free(L, o, sizestring(gco2ts(o)->length));
        break;
    case LUA_TUSERDATA:
        mem_free(L, o, sizeudata(gco2u(o)));
        break;
    default:
        lua_assert(0);
    }
}

// Frees the open upvalues of a thread that is about to go.
static void free_open_upvalues(lua_State *L, lua_State *th)
{
    while (th->openupval != nullptr) {
        GcObject *o = th->openupval;
        th->openupval = o->next;
        func_free_upval(L, gco2uv(o));
    }
}

void gc_free_all(lua_State *L)
{
    GlobalState *g = G(L);
    lua_State *main = g->mainthread;
    free_open_upvalues(L, main);
    // New objects go to the head, so the main thread is near the end of the
    // list, followed only by the userdata.
    GcObject *o = g->rootgc;
    while (o != nullptr) {
        GcObject *next = o->next;
        if (o != obj2gco(main)) {
            if (o->tt == LUA_TTHREAD)
                free_open_upvalues(L, gco2th(o));
            gc_free_object(L, o);
        }
        o = next;
    }
    main->gch.next = nullptr;
    g->rootgc = obj2gco(main);
    for (int i = 0; i < g->strt.size; i++) {
        GcObject *s = g->strt.hash[i];
        g->strt.hash[i] = nullptr;
        while (s != nullptr) {
            GcObject *next = s->next;
            gc_free_object(L, s);
            s = next;
        }
    }
}
