// The C interface: stack access, pushing, reading and writing values, calls,
// loading, the collector's controls, upvalues, closure copies and the print
// hook. Coroutines and hooks are with the call machinery (ldo.cpp), the debug
// interface with the debug information (ldebug.cpp).
//
// Every precondition is an API check: a fatal assertion naming the condition.
// Call sites spell the checked expressions the way the report should read.
#include <cstring>

#include "script/lang/ldebug.h"
#include "script/lang/ldo.h"
#include "script/lang/lfunc.h"
#include "script/lang/lgc.h"
#include "script/lang/llex.h"
#include "script/lang/lmem.h"
#include "script/lang/lstate.h"
#include "script/lang/lstring.h"
#include "script/lang/ltable.h"
#include "script/lang/lundump.h"
#include "script/lang/lvm.h"

#define api_check(L, o) lua_api_check(o)
// Counts from the running function's base, so values belonging to its callers never satisfy the
// check.
#define api_checknelems(L, n) api_check(L, (n) <= (L->top - L->base))
// Compares addresses, not types: a slot that holds nil passes, and only the shared object standing
// for "no slot" fails.
#define api_checkvalidindex(L, i) api_check(L, (i) != (&luaO_nilobject_))
// The value is written at L->top first and counted afterwards. The limit is ci->top, which
// lua_checkstack raises, not the physical end of the stack.
#define api_incr_top(L)                       \
    {                                         \
        api_check(L, L->top < L->ci->top);    \
        L->top++;                             \
    }
// Results reuse the slots of the arguments. With 1 argument and 3 results, 2 free slots must
// remain below ci->top; with -1 the count is unknown beforehand, and adjustresults moves the limit
// after the call instead.
#define checkresults(L, na, nr) \
    api_check(L, (nr) == (-1) || (L->ci->top - L->top >= (nr) - (na)))
// After a call with all results wanted, the frame's limit covers them.
#define adjustresults(L, nres)                              \
    {                                                       \
        if ((nres) == LUA_MULTRET && L->top >= L->ci->top)  \
            L->ci->top = L->top;                            \
    }

// The slot an acceptable index refers to; luaO_nilobject() for an index that
// refers to no value (never written through: writers check validity first).
static TaggedValue *index2adr(lua_State *L, int idx)
{
    // Index 1 is the slot at base. With 2 values on the stack, index 3 is still acceptable if the
    // frame has room for it, but refers to no value.
    if (idx > 0) {
        api_check(L, idx <= L->ci->top - L->base);
        TaggedValue *o = L->base + (idx - 1);
        if (o >= L->top)
            return const_cast<TaggedValue *>(luaO_nilobject());
        return o;
    }
    // Counted back from the top, so -1 is top - 1. Unlike a positive index, a negative one must
    // refer to a live slot.
    if (idx > LUA_REGISTRYINDEX) {
        api_check(L, idx != 0 && -idx <= L->top - L->base);
        return L->top + idx;
    }
    switch (idx) {
    case LUA_REGISTRYINDEX:
        return registry(L);
    // A closure keeps its environment as a bare table pointer, so it is wrapped in the thread's
    // scratch value. Writing to that value would not change the closure, which is why lua_replace
    // handles this index itself.
    case LUA_ENVIRONINDEX: {
        api_check(L, (((L->ci->func)->tt) == 6));
        Closure *func = curr_func(L);
        sethvalue(L, &L->env, func->c.env);
        return &L->env;
    }
    case LUA_GLOBALSINDEX:
        return gt(L);
    default: {
        api_check(L, (((L->ci->func)->tt) == 6));
        Closure *func = curr_func(L);
        // The first index below LUA_GLOBALSINDEX becomes 1 and so selects upvalue[0]. An index
        // past the closure's last upvalue counts as absent.
        idx = LUA_GLOBALSINDEX - idx;
        return idx <= func->c.nupvalues ? &func->c.upvalue[idx - 1] : const_cast<TaggedValue *>(luaO_nilobject());
    }
    }
}

// The environment new closures and userdata get: the running C function's,
// or the thread's globals at the base level.
static TableObject *getcurrenv(lua_State *L)
{
    // No function runs at the base level, so there is no closure for curr_func to read.
    if (L->ci == L->base_ci)
        return hvalue(gt(L));
    return curr_func(L)->c.env;
}

// ---- state ----

lua_State *lua_newthread(lua_State *L)
{
    // The collector gets its turn before the allocation. A new object is not reachable until it is
    // stored on the stack, so a collection between those two steps could free it. The other
    // creating functions here keep the same order.
    gc_check(L);
    lua_State *L1 = state_new_thread(L);
    setthvalue(L, L->top, L1);
    api_incr_top(L);
    return L1;
}

// Settings answer their previous value, and an unknown request answers -1.
int lua_gc(lua_State *L, int what, int data)
{
    GlobalState *g = G(L);
    switch (what) {
    case LUA_GCSTOP:
        // Stopping only puts the threshold out of reach; restarting sets it to the current total,
        // so collection is due again without waiting for more growth.
        g->GCthreshold = GCTHRESHOLD_STOPPED;
        return 0;
    case LUA_GCRESTART:
        g->GCthreshold = g->totalbytes;
        return 0;
    case LUA_GCCOLLECT:
        gc_full(L);
        return 0;
    case LUA_GCCOUNT:
        // Kilobytes here and the remainder in LUA_GCCOUNTB: 2500 bytes read as 2 and 452.
        return static_cast<int>(g->totalbytes >> 10);
    case LUA_GCCOUNTB:
        return static_cast<int>(g->totalbytes & 0x3ff);
    case LUA_GCSTEP:
        return gc_step_request(L, data);
    case LUA_GCSETPAUSE: {
        int previous = g->gcpause;
        g->gcpause = data;
        return previous;
    }
    case LUA_GCSETSTEPMUL: {
        int previous = g->gcstepmul;
        g->gcstepmul = data;
        return previous;
    }
    default:
        return -1;
    }
}

// ---- stack ----

int lua_gettop(lua_State *L)
{
    return static_cast<int>(L->top - L->base);
}

// A non-negative idx is the new number of values. A negative one is relative to the top: -1
// changes nothing and -2 pops one value.
void lua_settop(lua_State *L, int idx)
{
    if (idx >= 0) {
        api_check(L, idx <= L->stack_last - L->base);
        // Slots above the old top may hold stale values, so they are set to nil before they become
        // live.
        while (L->top < L->base + idx)
            setnilvalue(L->top++);
        L->top = L->base + idx;
    } else {
        api_check(L, -(idx+1) <= (L->top - L->base));
        L->top += idx + 1;
    }
}

// With 3 values on the stack, -1 becomes 3. The result keeps naming the same slot while values are
// pushed above it; pseudo-indices need no change.
int lua_absindex(lua_State *L, int idx)
{
    api_check(L, idx != 0);
    if (idx > 0 || idx <= LUA_REGISTRYINDEX)
        return idx;
    return idx + lua_gettop(L) + 1;
}

void lua_pushvalue(lua_State *L, int idx)
{
    setobj2s(L, L->top, index2adr(L, idx));
    api_incr_top(L);
}

// The values above idx slide down by one, so idx must name a stack slot: the loop walks from its
// address to the top.
void lua_remove(lua_State *L, int idx)
{
    StkId p = index2adr(L, idx);
    api_checkvalidindex(L, p);
    while (++p < L->top)
        setobjs2s(L, p - 1, p);
    L->top--;
}

// The slot at the top serves as scratch space, and the number of values stays the same. With a, b,
// c and idx 1, the values shift up to leave a copy of c at the top, which then fills the first
// slot: c, a, b.
void lua_insert(lua_State *L, int idx)
{
    StkId p = index2adr(L, idx);
    api_checkvalidindex(L, p);
    for (StkId q = L->top; q > p; q--)
        setobjs2s(L, q, q - 1);
    setobjs2s(L, p, L->top);
}

void lua_replace(lua_State *L, int idx)
{
    // Tested before index2adr, whose own check on the running function is a fatal assertion rather
    // than a script error.
    if (idx == LUA_ENVIRONINDEX && L->ci == L->base_ci)
        luaG_runerror(L, "no calling environment");
    api_checknelems(L, 1);
    TaggedValue *o = index2adr(L, idx);
    api_checkvalidindex(L, o);
    if (idx == LUA_ENVIRONINDEX) {
        Closure *func = curr_func(L);
        api_check(L, (((L->top - 1)->tt) == 5));
        func->c.env = hvalue(L->top - 1);
        // The collector may already have finished with this closure in the current cycle. The
        // barrier tells it about the new reference, which it could otherwise miss and free the
        // table.
        gc_barrier(L, obj2gco(func), L->top - 1);
    } else {
        setobj(L, o, L->top - 1);
        if (idx < LUA_GLOBALSINDEX) // a C function's upvalue
            gc_barrier(L, obj2gco(curr_func(L)), L->top - 1);
    }
    L->top--;
}

// Answers 0 when the frame would exceed LUAI_MAXCSTACK, leaving the error to the caller, as
// luaL_checkstack does. A size of zero or less changes nothing and answers 1.
int lua_checkstack(lua_State *L, int size)
{
    if (size > LUAI_MAXCSTACK || (L->top - L->base + size) > LUAI_MAXCSTACK)
        return 0;
    if (size > 0) {
        // Growing can move the stack, so the frame's limit is worked out from L->top only
        // afterwards. That limit is raised here but never lowered.
        luaD_checkstack(L, size);
        if (L->ci->top < L->top + size)
            L->ci->top = L->top + size;
    }
    return 1;
}

// Both threads must share one global state, because the values moved may be objects owned by its
// collector. Moving to the same thread leaves the stack untouched.
void lua_xmove(lua_State *from, lua_State *to, int n)
{
    if (from == to)
        return;
    api_checknelems(from, n);
    api_check(from, (from->l_G) == (to->l_G));
    api_check(from, to->ci->top - to->top >= n);
    // Once lowered, from->top points at the first of the n values, so copying upward keeps their
    // order. The slots keep their contents while they are copied.
    from->top -= n;
    for (int i = 0; i < n; i++)
        setobj2s(to, to->top++, from->top + i);
}

// ---- access ----

int lua_type(lua_State *L, int idx)
{
    const TaggedValue *o = index2adr(L, idx);
    // An absent index also reads as nil, and only the address tells it from a slot holding nil.
    // This lets luaL_checkany reject a missing argument but accept an explicit nil.
    return o == luaO_nilobject() ? LUA_TNONE : ttype(o);
}

const char *lua_typename(lua_State *, int t)
{
    return obj_typename(t);
}

int lua_iscfunction(lua_State *L, int idx)
{
    return iscfunction(index2adr(L, idx));
}

// Strings that convert to a number count too. The conversion goes into a local value, so unlike
// lua_tolstring this leaves the stack slot as it was.
int lua_isnumber(lua_State *L, int idx)
{
    TaggedValue n;
    return vm_tonumber(index2adr(L, idx), &n) != nullptr;
}

int lua_isstring(lua_State *L, int idx)
{
    int t = lua_type(L, idx);
    return t == LUA_TSTRING || t == LUA_TNUMBER;
}

int lua_isuserdata(lua_State *L, int idx)
{
    const TaggedValue *o = index2adr(L, idx);
    return ttisuserdata(o) || ttislightuserdata(o);
}

// An absent index equals nothing, not even another absent index, although both would read as nil.
int lua_rawequal(lua_State *L, int index1, int index2)
{
    StkId o1 = index2adr(L, index1);
    StkId o2 = index2adr(L, index2);
    return (o1 == luaO_nilobject() || o2 == luaO_nilobject()) ? 0 : luaO_rawequalObj(o1, o2);
}

int lua_lessthan(lua_State *L, int index1, int index2)
{
    StkId o1 = index2adr(L, index1);
    StkId o2 = index2adr(L, index2);
    // The comparison may call a metamethod, so it can run script code and raise an error;
    // lua_rawequal does neither.
    return (o1 == luaO_nilobject() || o2 == luaO_nilobject()) ? 0 : vm_lessthan(L, o1, o2);
}

// Answers 0 for a value that does not convert, which looks the same as a real 0. Callers that care
// ask lua_isnumber as well, as luaL_checknumber does.
lua_Number lua_tonumber(lua_State *L, int idx)
{
    TaggedValue n;
    const TaggedValue *o = vm_tonumber(index2adr(L, idx), &n);
    return o != nullptr ? nvalue(o) : 0;
}

lua_Integer lua_tointeger(lua_State *L, int idx)
{
    TaggedValue n;
    const TaggedValue *o = vm_tonumber(index2adr(L, idx), &n);
    return o != nullptr ? lua_number2int(nvalue(o)) : 0;
}

// Only nil and false are false, so 0 and the empty string answer 1, and an absent index answers 0.
int lua_toboolean(lua_State *L, int idx)
{
    return !l_isfalse(index2adr(L, idx));
}

// A number is converted in place: the slot itself becomes a string. Doing this to a key during a
// lua_next traversal would break the traversal, since the next step looks for the original key.
// The returned pointer is good only while the string stays referenced.
const char *lua_tolstring(lua_State *L, int idx, size_t *len)
{
    StkId o = index2adr(L, idx);
    if (!ttisstring(o)) {
        if (!ttisnumber(o)) { // only numbers convert (an absent index is nil)
            if (len != nullptr)
                *len = 0;
            return nullptr;
        }
        gc_check(L);
        // The collector step can reallocate the stack, so the slot's address is looked up again.
        o = index2adr(L, idx);
        vm_tostring(L, o);
        if (idx < LUA_GLOBALSINDEX) // a C function's upvalue now holds a new string
            gc_barrier(L, obj2gco(curr_func(L)), o);
    }
    if (len != nullptr)
        *len = tsvalue(o)->length;
    return svalue(o);
}

// Bytes for strings and userdata, the border for tables. Metamethods are not consulted.
size_t lua_objlen(lua_State *L, int idx)
{
    StkId o = index2adr(L, idx);
    switch (ttype(o)) {
    case LUA_TSTRING:
        return tsvalue(o)->length;
    case LUA_TUSERDATA:
        return uvalue(o)->length;
    case LUA_TTABLE:
        return static_cast<size_t>(tbl_length(hvalue(o)));
    // A number is measured as its text, so 125 gives 3, and its slot is left holding the string.
    case LUA_TNUMBER: {
        size_t l = 0;
        lua_tolstring(L, idx, &l);
        return l;
    }
    default:
        return 0;
    }
}

lua_CFunction lua_tocfunction(lua_State *L, int idx)
{
    StkId o = index2adr(L, idx);
    return !iscfunction(o) ? nullptr : clvalue(o)->c.f;
}

// A full userdata gives the address of its block, just past the header; a light one gives the
// pointer it stores.
void *lua_touserdata(lua_State *L, int idx)
{
    StkId o = index2adr(L, idx);
    switch (ttype(o)) {
    case LUA_TUSERDATA:
        return getudata(uvalue(o));
    case LUA_TLIGHTUSERDATA:
        return pvalue(o);
    default:
        return nullptr;
    }
}

lua_State *lua_tothread(lua_State *L, int idx)
{
    StkId o = index2adr(L, idx);
    return !ttisthread(o) ? nullptr : thvalue(o);
}

// The address serves for identity only. Strings, numbers, booleans and nil answer null.
const void *lua_topointer(lua_State *L, int idx)
{
    StkId o = index2adr(L, idx);
    switch (ttype(o)) {
    case LUA_TTABLE:
        return hvalue(o);
    case LUA_TFUNCTION:
        return clvalue(o);
    case LUA_TTHREAD:
        return thvalue(o);
    case LUA_TUSERDATA:
    case LUA_TLIGHTUSERDATA:
        return lua_touserdata(L, idx);
    default:
        return nullptr;
    }
}

// ---- push ----

void lua_pushnil(lua_State *L)
{
    setnilvalue(L->top);
    api_incr_top(L);
}

void lua_pushnumber(lua_State *L, lua_Number n)
{
    setnvalue(L->top, n);
    api_incr_top(L);
}

void lua_pushinteger(lua_State *L, lua_Integer n)
{
    setnvalue(L->top, static_cast<lua_Number>(n));
    api_incr_top(L);
}

void lua_pushlstring(lua_State *L, const char *s, size_t len)
{
    gc_check(L);
    setsvalue2s(L, L->top, str_new(L, s, len));
    api_incr_top(L);
}

// The length stops at the first zero byte, so text with embedded zeros has to go through
// lua_pushlstring.
void lua_pushstring(lua_State *L, const char *s)
{
    if (s == nullptr)
        lua_pushnil(L);
    else
        lua_pushlstring(L, s, std::strlen(s));
}

// The formatter pushes the result itself, so the top is not raised here.
const char *lua_pushvfstring(lua_State *L, const char *fmt, va_list argp)
{
    gc_check(L);
    return obj_push_vformat(L, fmt, argp);
}

const char *lua_pushfstring(lua_State *L, const char *fmt, ...)
{
    gc_check(L);
    va_list argp;
    va_start(argp, fmt);
    const char *ret = obj_push_vformat(L, fmt, argp);
    va_end(argp);
    return ret;
}

void lua_pushcclosure(lua_State *L, lua_CFunction fn, int n)
{
    gc_check(L);
    api_checknelems(L, n);
    // Allocated while the n values are still on the stack, which keeps them reachable. They are
    // popped only when they are copied.
    Closure *cl = func_new_cclosure(L, n, getcurrenv(L));
    cl->c.f = fn;
    L->top -= n;
    // Copies from the last value to the first while keeping the order: with n = 2 the upper value
    // goes to upvalue[1] and the lower to upvalue[0].
    while (n--)
        setobj2n(L, &cl->c.upvalue[n], L->top + n);
    setclvalue(L, L->top, cl);
    // A new object is still unmarked, so the upvalue stores above needed no barrier.
    lua_assert(iswhite(obj2gco(cl)));
    api_incr_top(L);
}

void lua_pushboolean(lua_State *L, int b)
{
    setbvalue(L->top, b != 0);
    api_incr_top(L);
}

void lua_pushlightuserdata(lua_State *L, void *p)
{
    setpvalue(L->top, p);
    api_incr_top(L);
}

// Answers 1 when L is the main thread, 0 for a coroutine.
int lua_pushthread(lua_State *L)
{
    setthvalue(L, L->top, L);
    api_incr_top(L);
    return G(L)->mainthread == L;
}

// ---- get ----

void lua_gettable(lua_State *L, int idx)
{
    StkId t = index2adr(L, idx);
    api_checkvalidindex(L, t);
    // The same slot supplies the key and receives the result, so the stack height does not change.
    // The read may run an __index metamethod.
    vm_gettable(L, t, L->top - 1, L->top - 1);
}

void lua_getfield(lua_State *L, int idx, const char *k)
{
    StkId t = index2adr(L, idx);
    api_checkvalidindex(L, t);
    TaggedValue key;
    setsvalue(L, &key, str_new(L, k));
    // The result slot takes the top's place before the read can move the stack.
    api_check(L, L->top < L->ci->top);
    // The slot is about to lie below the top, where the collector would look at it, so it must not
    // hold a stale value.
    setnilvalue(L->top);
    L->top++;
    vm_gettable(L, t, &key, L->top - 1);
}

// The key on top is replaced by the value found, or by nil, without consulting metamethods. The
// object must be a table.
void lua_rawget(lua_State *L, int idx)
{
    StkId t = index2adr(L, idx);
    api_check(L, (((t)->tt) == 5));
    setobj2s(L, L->top - 1, tbl_get(hvalue(t), L->top - 1));
}

void lua_rawgeti(lua_State *L, int idx, int n)
{
    StkId t = index2adr(L, idx);
    api_check(L, (((t)->tt) == 5));
    setobj2s(L, L->top, tbl_getnum(hvalue(t), n));
    api_incr_top(L);
}

void lua_createtable(lua_State *L, int narray, int nrec)
{
    gc_check(L);
    sethvalue(L, L->top, tbl_new(L, narray, nrec));
    api_incr_top(L);
}

// Pushes nothing when it answers 0, so callers must pop only after a 1; luaL_getmetafield relies
// on this.
int lua_getmetatable(lua_State *L, int objindex)
{
    const TaggedValue *obj = index2adr(L, objindex);
    TableObject *mt;
    switch (ttype(obj)) {
    case LUA_TTABLE:
        mt = hvalue(obj)->metatable;
        break;
    case LUA_TUSERDATA:
        mt = uvalue(obj)->metatable;
        break;
    default: // the type's shared metatable; an absent index has none
        mt = obj == luaO_nilobject() ? nullptr : G(L)->mt[ttype(obj)];
        break;
    }
    if (mt == nullptr)
        return 0;
    sethvalue(L, L->top, mt);
    api_incr_top(L);
    return 1;
}

// One value is pushed whatever the type, nil for types without an environment. A thread's
// environment is its globals table.
void lua_getfenv(lua_State *L, int idx)
{
    StkId o = index2adr(L, idx);
    api_checkvalidindex(L, o);
    switch (ttype(o)) {
    case LUA_TFUNCTION:
        sethvalue(L, L->top, clvalue(o)->c.env);
        break;
    case LUA_TUSERDATA:
        sethvalue(L, L->top, uvalue(o)->env);
        break;
    case LUA_TTHREAD:
        setobj2s(L, L->top, gt(thvalue(o)));
        break;
    default:
        setnilvalue(L->top);
        break;
    }
    api_incr_top(L);
}

// ---- set ----

void lua_settable(lua_State *L, int idx)
{
    api_checknelems(L, 2);
    StkId t = index2adr(L, idx);
    api_checkvalidindex(L, t);
    vm_settable(L, t, L->top - 2, L->top - 1);
    // Key and value are popped only after the store, so they stay reachable while a metamethod may
    // run.
    L->top -= 2;
}

void lua_setfield(lua_State *L, int idx, const char *k)
{
    api_checknelems(L, 1);
    StkId t = index2adr(L, idx);
    api_checkvalidindex(L, t);
    TaggedValue key;
    setsvalue(L, &key, str_new(L, k));
    vm_settable(L, t, &key, L->top - 1);
    L->top--;
}

void lua_rawset(lua_State *L, int idx)
{
    api_checknelems(L, 2);
    StkId t = index2adr(L, idx);
    api_check(L, (((t)->tt) == 5));
    // tbl_set finds or creates the key's slot and the value is then copied into it, so no
    // metamethod takes part.
    setobj2t(L, tbl_set(L, hvalue(t), L->top - 2), L->top - 1);
    // The table may already have been scanned in this collection cycle, so the collector must be
    // told about the value just stored.
    gc_barrier_table(L, hvalue(t), L->top - 1);
    L->top -= 2;
}

void lua_rawseti(lua_State *L, int idx, int n)
{
    api_checknelems(L, 1);
    StkId t = index2adr(L, idx);
    api_check(L, (((t)->tt) == 5));
    setobj2t(L, tbl_setnum(L, hvalue(t), n), L->top - 1);
    gc_barrier_table(L, hvalue(t), L->top - 1);
    L->top--;
}

// Pops a table, or nil to remove the metatable. Tables and full userdata each have their own; for
// other types the change affects the whole type, so setting it through one number sets it for all
// numbers.
int lua_setmetatable(lua_State *L, int objindex)
{
    api_checknelems(L, 1);
    TaggedValue *obj = index2adr(L, objindex);
    api_checkvalidindex(L, obj);
    TableObject *mt;
    if (ttisnil(L->top - 1)) {
        mt = nullptr;
    } else {
        api_check(L, (((L->top - 1)->tt) == 5));
        mt = hvalue(L->top - 1);
    }
    switch (ttype(obj)) {
    case LUA_TTABLE:
        state_table_changed(G(L), hvalue(obj));
        hvalue(obj)->metatable = mt;
        if (mt != nullptr)
            gc_obj_barrier_table(L, hvalue(obj), obj2gco(mt));
        break;
    case LUA_TUSERDATA:
        uvalue(obj)->metatable = mt;
        if (mt != nullptr)
            gc_obj_barrier(L, obj2gco(rawuvalue(obj)), obj2gco(mt));
        break;
    default:
        G(L)->mt[ttype(obj)] = mt;
        break;
    }
    L->top--;
    return 1;
}

// The table is popped even when the answer is 0 for a type that has no environment.
int lua_setfenv(lua_State *L, int idx)
{
    api_checknelems(L, 1);
    StkId o = index2adr(L, idx);
    api_checkvalidindex(L, o);
    api_check(L, (((L->top - 1)->tt) == 5));
    int res = 1;
    switch (ttype(o)) {
    case LUA_TFUNCTION:
        clvalue(o)->c.env = hvalue(L->top - 1);
        break;
    case LUA_TUSERDATA:
        uvalue(o)->env = hvalue(L->top - 1);
        break;
    case LUA_TTHREAD:
        sethvalue(L, gt(thvalue(o)), hvalue(L->top - 1));
        break;
    default:
        res = 0;
        break;
    }
    // Only the three types handled above hold a collectable object. For a number or boolean,
    // gcvalue would take plain data for an object pointer.
    if (res)
        gc_obj_barrier(L, gcvalue(o), obj2gco(hvalue(L->top - 1)));
    L->top--;
    return res;
}

// The largest userdata block, as on the 32-bit program, where its 20-byte
// header plus the block could not exceed 2^32 - 3 bytes.
static constexpr size_t MAXUDATASIZE = 4294967273u;

void *lua_newuserdata(lua_State *L, size_t size)
{
    if (size > MAXUDATASIZE)
        mem_too_big(L);
    gc_check(L);
    UserdataObject *u = str_new_userdata(L, size, getcurrenv(L));
    setuvalue(L, L->top, u);
    api_incr_top(L);
    // The caller's block begins directly after the header, the same address lua_touserdata returns
    // later.
    return u + 1;
}

// ---- calls ----

void lua_call(lua_State *L, int nargs, int nresults)
{
    api_checknelems(L, nargs+1);
    checkresults(L, nargs, nresults);
    // The function lies below its arguments: with 2 arguments it is at top - 3.
    StkId func = L->top - (nargs + 1);
    luaD_call(L, func, nresults);
    adjustresults(L, nresults);
}

// Packs the call into the single pointer that luaD_pcall hands to the function it runs.
struct CallArgs {
    StkId func;
    int nresults;
};

static void f_call(lua_State *L, void *ud)
{
    CallArgs *c = static_cast<CallArgs *>(ud);
    luaD_call(L, c->func, c->nresults);
}

int lua_pcall(lua_State *L, int nargs, int nresults, int errfunc)
{
    api_checknelems(L, nargs+1);
    checkresults(L, nargs, nresults);
    // Offset 0 means no error handler.
    ptrdiff_t func = 0;
    if (errfunc != 0) {
        StkId o = index2adr(L, errfunc);
        api_checkvalidindex(L, o);
        api_check(L, errfunc > LUA_REGISTRYINDEX); // a stack slot: it is kept as an offset
        // The call may reallocate the stack, so the handler is remembered by its offset from the
        // stack's start and not by address.
        func = savestack(L, o);
    }
    CallArgs c;
    c.func = L->top - (nargs + 1);
    c.nresults = nresults;
    // The function's offset tells the protected call where to cut the stack back after an error.
    // The raw pointer in c is still good because f_call uses it before anything can move the
    // stack.
    int status = luaD_pcall(L, f_call, &c, savestack(L, c.func), func);
    adjustresults(L, nresults);
    return status;
}

// The chunk is read through the reader piece by piece as the parser asks for it. Parsing is
// protected, so a syntax error comes back as a status instead of being raised.
int lua_load(lua_State *L, lua_Reader reader, void *data, const char *chunkname)
{
    if (chunkname == nullptr)
        chunkname = "?";
    InputStream z;
    stream_init(L, &z, reader, data);
    return luaD_protectedparser(L, &z, chunkname);
}

// ---- miscellaneous ----

int lua_error(lua_State *L)
{
    api_checknelems(L, 1);
    // Does not return, so no result follows; the declared int only lets callers write "return
    // lua_error(L)".
    luaG_errormsg(L);
}

int lua_next(lua_State *L, int idx)
{
    StkId t = index2adr(L, idx);
    api_check(L, (((t)->tt) == 5));
    // The key on top is overwritten by the next key, and its value goes in the slot above, which
    // the increment then counts. Start with nil as the key; at the end the key is popped and 0 is
    // answered.
    int more = tbl_next(L, hvalue(t), L->top - 1);
    if (more) {
        api_incr_top(L);
    } else {
        L->top -= 1; // nothing to push
    }
    return more;
}

// One value is left as it is, and with n = 0 an empty string is pushed, so there is one result in
// each case.
void lua_concat(lua_State *L, int n)
{
    api_checknelems(L, n);
    if (n >= 2) {
        gc_check(L);
        // The last argument is the position of the top value counted from base: 2 when there are 3
        // values. The result lands in the first operand's slot, so popping n - 1 leaves it on top.
        vm_concat(L, n, static_cast<int>(L->top - L->base) - 1);
        L->top -= (n - 1);
    } else if (n == 0) {
        setsvalue2s(L, L->top, str_new(L, "", 0));
        api_incr_top(L);
    }
}

// ---- binary chunks ----

int lua_dump(lua_State *L, lua_Writer writer, void *data)
{
    api_checknelems(L, 1);
    TaggedValue *o = L->top - 1;
    // Only a script function has a prototype to write. The function stays on the stack in either
    // case.
    if (!ttisfunction(o) || clvalue(o)->c.isC)
        return 1;
    return chunk_dump(L, clvalue(o)->l.p, writer, data, 0);
}

// ---- upvalues ----

// Upvalue n of the function fi: its name, with *val its value slot and
// *owner the object a store into it must pass the barrier for; or null.
static const char *aux_upvalue(StkId fi, int n, TaggedValue **val, GcObject **owner)
{
    if (!ttisfunction(fi))
        return nullptr;
    Closure *f = clvalue(fi);
    if (f->c.isC) {
        if (!(1 <= n && n <= f->c.nupvalues))
            return nullptr;
        *val = &f->c.upvalue[n - 1];
        *owner = obj2gco(f);
        // Upvalues of C functions have no names. The empty string is still not null, so callers
        // can tell it from "no such upvalue".
        return "";
    }
    const FunctionPrototype *p = f->l.p;
    // n indexes both the prototype's names and the closure's upvalues, so it must lie within both
    // counts.
    if (!(1 <= n && n <= p->upvaluecount && n <= f->l.nupvalues))
        return nullptr;
    UpvalueObject *uv = f->l.upvals[n - 1];
    *val = uv->v;
    // The value lives in the upvalue, which other closures may share.
    *owner = obj2gco(uv);
    return getstr(p->upvalues[n - 1]);
}

// Pushes the value only when the upvalue exists; a null answer leaves the stack unchanged.
const char *lua_getupvalue(lua_State *L, int funcindex, int n)
{
    TaggedValue *val = nullptr;
    GcObject *owner = nullptr;
    const char *name = aux_upvalue(index2adr(L, funcindex), n, &val, &owner);
    if (name != nullptr) {
        setobj2s(L, L->top, val);
        api_incr_top(L);
    }
    return name;
}

const char *lua_setupvalue(lua_State *L, int funcindex, int n)
{
    TaggedValue *val = nullptr;
    GcObject *owner = nullptr;
    // Resolved while the new value is still on the stack, so a relative funcindex must count that
    // value.
    StkId fi = index2adr(L, funcindex);
    api_checknelems(L, 1);
    const char *name = aux_upvalue(fi, n, &val, &owner);
    if (name != nullptr) {
        // The value is popped only if the upvalue exists. Its slot, now at L->top, stays intact
        // for the copy and the barrier.
        L->top--;
        setobj(L, val, L->top);
        gc_barrier(L, owner, L->top);
    }
    return name;
}

// ---- this runtime's additions ----

// Raises msg as the auxiliary library's errors read: after the position of
// the script function that called the running C function, when there is one.
[[noreturn]] static void api_error(lua_State *L, const char *msg)
{
    lua_Debug ar;
    // Level 0 is the running C function and level 1 its caller. A caller that is not script code
    // has no current line, so the message then goes out without a position.
    if (lua_getstack(L, 1, &ar) && lua_getinfo(L, "Sl", &ar) && ar.currentline > 0)
        obj_push_format(L, "%s:%d: %s", ar.short_src, ar.currentline, msg);
    else
        obj_push_format(L, "%s", msg);
    luaG_errormsg(L);
}

void lua_clonelclosure(lua_State *L)
{
    api_checknelems(L, 1);
    if (!ttisfunction(L->top - 1))
        api_error(L, "clonelclosure: not a function");
    if (clvalue(L->top - 1)->c.isC)
        api_error(L, "clonelclosure: is a C function");
    gc_check(L);
    // The original stays on the stack while the copy is made, so it remains reachable; the copy
    // then takes its slot and the stack height is unchanged.
    Closure *copy = func_clone_lclosure(L, clvalue(L->top - 1));
    setclvalue(L, L->top - 1, copy);
}

// Kept in the global state, so one hook serves the main thread and its coroutines. Only the
// pointer ud is stored, so what it points to must outlive its use by the hook.
void lua_setprintfunc(lua_State *L, lua_PrintFunc func, void *ud)
{
    G(L)->printfunc = func;
    G(L)->printfunc_ud = ud;
}

lua_PrintFunc lua_getprintfunc(lua_State *L, void **ud)
{
    // Pass null for ud when only the function is wanted.
    if (ud != nullptr)
        *ud = G(L)->printfunc_ud;
    return G(L)->printfunc;
}
