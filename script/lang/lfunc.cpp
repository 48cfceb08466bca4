/*
 * Makes, shares, closes and frees the objects behind functions: closures, upvalues and prototypes.
 * Constructors leave neutral values for the caller to fill in. An open upvalue points at a stack
 * slot and sits in two lists, its thread's, ordered by slot, and a global ring used by the
 * collector; func_close moves the value into the upvalue and passes it to the collector's object
 * list. Whether v points at the upvalue's own u.value is what tells closed from open. The freeing
 * functions work out block sizes from the stored counts, so those must match what was allocated.
 */
#include "script/lang/lfunc.h"

#include <new>

#include "script/lang/lgc.h"
#include "script/lang/lmem.h"
#include "script/lang/lstate.h"

Closure *func_new_cclosure(lua_State *L, int nelems, TableObject *e)
{
    // The count is stored in a byte, hence the limit of 255.
    lua_assert(nelems >= 0 && nelems <= 255);
    Closure *c = static_cast<Closure *>(mem_alloc(L, sizeCclosure(nelems)));
    new (&c->c) NativeClosure;
    // Nothing is allocated between this link and the last nil slot, so the collector never meets a
    // half-filled closure.
    gc_link(L, obj2gco(c), LUA_TFUNCTION);
    c->c.isC = 1;
    c->c.env = e;
    c->c.nupvalues = cast_byte(nelems);
    c->c.numeric = NUMERIC_NONE;
    c->c.builtin = BUILTIN_NONE;
    c->c.gclist = nullptr;
    c->c.f = nullptr;
    for (int i = 0; i < nelems; i++)
        setnilvalue(&c->c.upvalue[i]);
    return c;
}

// The mark is set on the closure object, not the stack slot, so it holds wherever that closure is
// referenced. An idx of -1 is the value on top.
void func_set_numeric(lua_State *L, int idx, NumericOp op)
{
    lua_assert(idx < 0 && ttisfunction(L->top + idx) && clvalue(L->top + idx)->c.isC);
    clvalue(L->top + idx)->c.numeric = op;
}

void func_set_builtin(lua_State *L, int idx, Builtin b)
{
    lua_assert(idx < 0 && ttisfunction(L->top + idx) && clvalue(L->top + idx)->c.isC);
    clvalue(L->top + idx)->c.builtin = b;
}

Closure *func_new_lclosure(lua_State *L, int nelems, TableObject *e)
{
    lua_assert(nelems >= 0 && nelems <= 255);
    Closure *c = static_cast<Closure *>(mem_alloc(L, sizeLclosure(nelems)));
    new (&c->l) ScriptClosure;
    gc_link(L, obj2gco(c), LUA_TFUNCTION);
    c->l.isC = 0;
    c->l.env = e;
    c->l.nupvalues = cast_byte(nelems);
    c->l.gclist = nullptr;
    // The caller must set p before the collector traverses the closure: traverse_closure expects a
    // prototype whose nups equals nelems.
    c->l.p = nullptr;
    for (int i = 0; i < nelems; i++)
        c->l.upvals[i] = nullptr;
    return c;
}

// The copy is a separate object sharing prototype and environment. cl is read again after the
// allocation, so it must still be alive then.
Closure *func_clone_lclosure(lua_State *L, Closure *cl)
{
    lua_assert(!cl->c.isC && cl->l.nupvalues == 0);
    Closure *copy = func_new_lclosure(L, 0, cl->l.env);
    copy->l.p = cl->l.p;
    return copy;
}

UpvalueObject *func_new_upval(lua_State *L)
{
    UpvalueObject *uv = new (mem_alloc(L, sizeof(UpvalueObject))) UpvalueObject;
    gc_link(L, obj2gco(uv), LUA_TUPVAL);
    // Closed from the start, so func_free_upval will not look for it in the ring.
    uv->v = &uv->u.value;
    setnilvalue(uv->v);
    return uv;
}

// Closures capturing the same slot must share one upvalue, so the list is searched first. It runs
// from the highest slot down: with slots 9, 6 and 2 open, level 6 passes 9 and finds its match,
// while level 4 passes 9 and 6 and inserts before 2.
UpvalueObject *func_find_upval(lua_State *L, StkId level)
{
    GlobalState *g = G(L);
    GcObject **pp = &L->openupval;
    UpvalueObject *p;
    while (*pp != nullptr && (p = gco2uv(*pp))->v >= level) {
        if (p->v == level) {
            if (gc_isdead(g, obj2gco(p)))
                gc_changewhite(obj2gco(p)); // judged dead but wanted again
            return p;
        }
        pp = &p->gch.next;
    }
    // Not found: a new one, at its place in the thread's list and first in the
    // global list.
    UpvalueObject *uv = new (mem_alloc(L, sizeof(UpvalueObject))) UpvalueObject;
    // Set by hand instead of through gc_link, which would put it on the object list; sweep_list
    // reaches open upvalues through their thread.
    uv->gch.tt = LUA_TUPVAL;
    uv->gch.marked = gc_white(g);
    uv->v = level;
    uv->gch.next = *pp;
    *pp = obj2gco(uv);
    uv->u.l.prev = &g->uvhead;
    uv->u.l.next = g->uvhead.u.l.next;
    uv->u.l.next->u.l.prev = uv;
    g->uvhead.u.l.next = uv;
    lua_assert(uv->u.l.next->u.l.prev == uv && uv->u.l.prev->u.l.next == uv);
    return uv;
}

// The ring runs through the sentinel g->uvhead, so both neighbours exist and need no null check.
// The thread's list is left to the caller.
static void unlinkupval(UpvalueObject *uv)
{
    lua_assert(uv->u.l.next->u.l.prev == uv && uv->u.l.prev->u.l.next == uv);
    uv->u.l.next->u.l.prev = uv->u.l.prev;
    uv->u.l.prev->u.l.next = uv->u.l.next;
}

void func_free_upval(lua_State *L, UpvalueObject *uv)
{
    if (uv->v != &uv->u.value) // still open
        unlinkupval(uv);
    mem_free_object(L, uv);
}

// Relies on the descending order to stop early: with slots 9, 6 and 2 open, level 5 closes 9 and 6
// and leaves 2.
void func_close(lua_State *L, StkId level)
{
    GlobalState *g = G(L);
    UpvalueObject *uv;
    while (L->openupval != nullptr && (uv = gco2uv(L->openupval))->v >= level) {
        GcObject *o = obj2gco(uv);
        lua_assert(!isblack(o) && uv->v != &uv->u.value);
        L->openupval = uv->gch.next;
        if (gc_isdead(g, o)) {
            func_free_upval(L, uv);
        } else {
            // The order matters: the ring links are used for the last time before u.value is
            // written, and v must point at the new home before gc_link_upvalue, which may pass
            // uv->v to a barrier.
            unlinkupval(uv);
            setobj(L, &uv->u.value, uv->v);
            uv->v = &uv->u.value;
            gc_link_upvalue(L, uv);
        }
    }
}

FunctionPrototype *func_new_proto(lua_State *L)
{
    FunctionPrototype *f = new (mem_alloc(L, sizeof(FunctionPrototype))) FunctionPrototype;
    gc_link(L, obj2gco(f), LUA_TPROTO);
    // Null pointers and zero counts let traverse_proto and func_free_proto handle a prototype that
    // is only partly built.
    f->k = nullptr;
    f->kcount = 0;
    f->protos = nullptr;
    f->protocount = 0;
    f->code = nullptr;
    f->codecount = 0;
    f->linecount = 0;
    f->upvaluecount = 0;
    f->nups = 0;
    f->upvalues = nullptr;
    f->paramcount = 0;
    f->is_vararg = 0;
    f->maxstacksize = 0;
    f->lines = nullptr;
    f->localvarcount = 0;
    f->localvars = nullptr;
    f->globalnames = nullptr;
    f->sizeglobalnames = 0;
    f->linedefined = 0;
    f->lastlinedefined = 0;
    f->source = nullptr;
    f->docstring = nullptr;
    f->paramdocs = nullptr;
    f->gclist = nullptr;
    return f;
}

void func_new_paramdocs(lua_State *L, FunctionPrototype *f)
{
    lua_assert(f->paramdocs == nullptr && f->paramcount > 0);
    StringObject **docs = mem_new_vector<StringObject *>(L, f->paramcount);
    for (int i = 0; i < f->paramcount; i++)
        docs[i] = nullptr;
    // Stored only once filled: if the allocation raises an error, f still has no array, and no
    // reader sees unset entries.
    f->paramdocs = docs;
}

// Frees the arrays only; the strings and nested prototypes they refer to are collectable objects
// with their own lifetimes. Each count must equal the allocated length, so an array that is
// resized needs its count updated with it.
void func_free_proto(lua_State *L, FunctionPrototype *f)
{
    mem_free_vector(L, f->code, static_cast<size_t>(f->codecount));
    mem_free_vector(L, f->protos, static_cast<size_t>(f->protocount));
    mem_free_vector(L, f->k, static_cast<size_t>(f->kcount));
    mem_free_vector(L, f->lines, static_cast<size_t>(f->linecount));
    mem_free_vector(L, f->localvars, static_cast<size_t>(f->localvarcount));
    mem_free_vector(L, f->globalnames, static_cast<size_t>(f->sizeglobalnames));
    mem_free_vector(L, f->upvalues, static_cast<size_t>(f->upvaluecount));
    // The documentation array has exactly paramcount entries (see lobject.h).
    if (f->paramdocs != nullptr)
        mem_free_vector(L, f->paramdocs, f->paramcount);
    mem_free_object(L, f);
}

void func_free_closure(lua_State *L, Closure *c)
{
    // isC is read through the native view for both kinds, so the two layouts must keep it in the
    // same place.
    size_t size = c->c.isC ? sizeCclosure(c->c.nupvalues) : sizeLclosure(c->l.nupvalues);
    mem_free(L, c, size);
}

// Needs the records sorted by frompc, as the loop stops at the first local starting after pc. With
// a over [0,10), b over [2,5) and c over [5,10), number 2 is b at pc 3 but c at pc 6, where b has
// ended. A number below 1 finds nothing.
const char *func_local_name(const FunctionPrototype *f, int local_number, int pc)
{
    for (int i = 0; i < f->localvarcount && f->localvars[i].frompc <= pc; i++) {
        if (pc < f->localvars[i].topc) { // the local is active
            local_number--;
            if (local_number == 0)
                return getstr(f->localvars[i].name);
        }
    }
    return nullptr;
}
