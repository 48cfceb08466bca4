#include "script/lang/lvm.h"

#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>

#include "script/lang/ldebug.h"
#include "script/lang/ldo.h"
#include "script/lang/lfunc.h"
#include "script/lang/lgc.h"
#include "script/lang/lmem.h"
#include "script/lang/lopcodes.h"
#include "script/lang/lstate.h"
#include "script/lang/lstring.h"
#include "script/lang/ltable.h"
#include "script/lang/ltm.h"

// Links a chain of __index or __newindex values may have.
static constexpr int MAXTAGLOOP = 100;

// ---- coercions ----

const TaggedValue *vm_tonumber(const TaggedValue *obj, TaggedValue *n)
{
    if (ttisnumber(obj))
        return obj;
    lua_Number num;
    if (ttisstring(obj) && obj_text_to_number(svalue(obj), &num)) {
        setnvalue(n, num);
        return n;
    }
    return nullptr;
}

int vm_tostring(lua_State *L, StkId obj)
{
    if (ttisstring(obj))
        return 1;
    if (!ttisnumber(obj))
        return 0;
    char s[LUAI_MAXNUMBER2STR];
    int l = lua_number2str(s, nvalue(obj));
    setsvalue2s(L, obj, str_new(L, s, static_cast<size_t>(l)));
    return 1;
}

// ---- metamethod calls ----

// res = f(p1, p2); res must be a stack slot.
static void callTMres(lua_State *L, StkId res, const TaggedValue *f, const TaggedValue *p1, const TaggedValue *p2)
{
    ptrdiff_t result = savestack(L, res);
    luaD_checkstack(L, 3);
    setobj2s(L, L->top, f);
    setobj2s(L, L->top + 1, p1);
    setobj2s(L, L->top + 2, p2);
    L->top += 3;
    luaD_call(L, L->top - 3, 1);
    res = restorestack(L, result);
    L->top--;
    setobjs2s(L, res, L->top);
}

// f(p1, p2, p3) with no results.
static void callTM(lua_State *L, const TaggedValue *f, const TaggedValue *p1, const TaggedValue *p2,
                   const TaggedValue *p3)
{
    luaD_checkstack(L, 4);
    setobj2s(L, L->top, f);
    setobj2s(L, L->top + 1, p1);
    setobj2s(L, L->top + 2, p2);
    setobj2s(L, L->top + 3, p3);
    L->top += 4;
    luaD_call(L, L->top - 4, 0);
}

static const TaggedValue *fasttm(lua_State *L, TableObject *mt, TMS event)
{
    return tm_fast(G(L), mt, event);
}

// The binary metamethod of p1, else of p2; 0 when neither has one.
static int call_binTM(lua_State *L, const TaggedValue *p1, const TaggedValue *p2, StkId res, TMS event)
{
    const TaggedValue *tm = tm_get_by_object(L, p1, event);
    if (ttisnil(tm))
        tm = tm_get_by_object(L, p2, event);
    if (ttisnil(tm))
        return 0;
    callTMres(L, res, tm, p1, p2);
    return 1;
}

// The __eq of two metatables when both give the same one; null otherwise.
static const TaggedValue *get_compTM(lua_State *L, TableObject *mt1, TableObject *mt2, TMS event)
{
    const TaggedValue *tm1 = fasttm(L, mt1, event);
    if (tm1 == nullptr)
        return nullptr;
    if (mt1 == mt2)
        return tm1;
    const TaggedValue *tm2 = fasttm(L, mt2, event);
    if (tm2 == nullptr)
        return nullptr;
    if (luaO_rawequalObj(tm1, tm2))
        return tm1;
    return nullptr;
}

// The truth of the shared ordering metamethod of p1 and p2, or -1 when they
// do not share one.
static int call_orderTM(lua_State *L, const TaggedValue *p1, const TaggedValue *p2, TMS event)
{
    const TaggedValue *tm1 = tm_get_by_object(L, p1, event);
    if (ttisnil(tm1))
        return -1;
    const TaggedValue *tm2 = tm_get_by_object(L, p2, event);
    if (!luaO_rawequalObj(tm1, tm2))
        return -1;
    callTMres(L, L->top, tm1, p1, p2);
    return !l_isfalse(L->top);
}

// ---- table access ----

// The raw value of key in h: strings and array indices without a call, other
// keys through tbl_get.
static inline __attribute__((always_inline)) const TaggedValue *fast_get(TableObject *h, const TaggedValue *key)
{
    if (ttisstring(key))
        return tbl_getstr(h, rawtsvalue(key));
    int32_t k;
    if (ttisnumber(key) && lua_number2int_exact(nvalue(key), &k) &&
        static_cast<lu_int32>(k) - 1u < static_cast<lu_int32>(h->arraysize))
        return &h->array[k - 1];
    return tbl_get(h, key);
}

// Reads t[key] following __index from link number `loop` of the chain on.
static void gettable_from(lua_State *L, const TaggedValue *t, const TaggedValue *key, StkId val, int loop)
{
    for (; loop < MAXTAGLOOP; loop++) {
        const TaggedValue *tm;
        if (ttistable(t)) {
            TableObject *h = hvalue(t);
            const TaggedValue *res = fast_get(h, key);
            if (!ttisnil(res) || (tm = fasttm(L, h->metatable, TM_INDEX)) == nullptr) {
                setobj2s(L, val, res);
                return;
            }
        } else if (ttisnil(tm = tm_get_by_object(L, t, TM_INDEX))) {
            luaG_typeerror(L, t, "index");
        }
        if (ttisfunction(tm)) {
            callTMres(L, val, tm, t, key);
            return;
        }
        t = tm; // read from the next link; nothing is written meanwhile
    }
    luaG_runerror(L, "loop in gettable");
}

void vm_gettable(lua_State *L, const TaggedValue *t, const TaggedValue *key, StkId val)
{
    gettable_from(L, t, key, val, 0);
}

static inline IndexCacheEntry &index_cache_entry(GlobalState *g, TableObject *mt, StringObject *k)
{
    return g->indexcache[((reinterpret_cast<uintptr_t>(mt) >> 4) ^ k->hashvalue) & (INDEX_CACHE_SIZE - 1)];
}

static inline bool index_cache_holds(GlobalState *g, const IndexCacheEntry &entry, TableObject *mt, StringObject *k)
{
    return entry.mt == mt && entry.key == k && entry.epoch == g->indexepoch;
}

static void remember_index_walk(GlobalState *g, IndexCacheEntry &entry, TableObject *mt, StringObject *k,
                                const TaggedValue *result)
{
    entry.mt = mt;
    entry.key = k;
    entry.epoch = g->indexepoch;
    entry.value = *result;
}

// The rest of a read from table t whose own value at key is nil and which has
// a metatable: the chain goes on from its __index without looking in t again.
// String keys follow chains of tables here with the inline lookups; every
// other link goes the general way.
static void gettable_miss(lua_State *L, const TaggedValue *t, const TaggedValue *key, StkId val)
{
    if (!ttisstring(key)) {
        const TaggedValue *tm = fasttm(L, hvalue(t)->metatable, TM_INDEX);
        if (tm == nullptr)
            setnilvalue(val);
        else if (ttisfunction(tm))
            callTMres(L, val, tm, t, key);
        else
            gettable_from(L, tm, key, val, 1);
        return;
    }
    GlobalState *g = G(L);
    StringObject *k = rawtsvalue(key);
    TableObject *mt = hvalue(t)->metatable;
    IndexCacheEntry &entry = index_cache_entry(g, mt, k);
    if (index_cache_holds(g, entry, mt, k)) {
        setobj2s(L, val, &entry.value);
        return;
    }
    // The walk marks every metatable it reads __index from and every table
    // it looks in (not t: its own miss is checked on every read).
    StringObject *ename = g->tmname[TM_INDEX];
    const TaggedValue *cur = t; // a table without its own value at key
    for (int loop = 1;; loop++) {
        TableObject *curmt = hvalue(cur)->metatable;
        if (curmt != nullptr)
            curmt->inchain |= INCHAIN_INDEX;
        const TaggedValue *tm = tm_fast(curmt, TM_INDEX, ename);
        if (tm == nullptr) {
            setnilvalue(val);
            remember_index_walk(g, entry, mt, k, val);
            return;
        }
        if (ttisfunction(tm)) {
            callTMres(L, val, tm, cur, key);
            return;
        }
        if (loop >= MAXTAGLOOP)
            luaG_runerror(L, "loop in gettable");
        if (!ttistable(tm)) {
            gettable_from(L, tm, key, val, loop);
            return;
        }
        TableObject *next = hvalue(tm);
        next->inchain |= INCHAIN_INDEX;
        const TaggedValue *res = tbl_getstr(next, k);
        if (!ttisnil(res)) {
            setobj2s(L, val, res);
            remember_index_walk(g, entry, mt, k, val);
            return;
        }
        cur = tm; // nothing is written meanwhile
    }
}

static inline GlobalCacheEntry &global_cache_at(GlobalState *g, const Instruction *pc)
{
    return g->globalcache[(reinterpret_cast<uintptr_t>(pc) / sizeof(Instruction)) & (GLOBAL_CACHE_SIZE - 1)];
}

static inline std::uint64_t global_epoch(const GlobalState *g)
{
    return g->indexepoch + g->globalepoch; // both only grow: the sum changes with either
}

// The remembered value of environment t's own k at this entry, or null.
static inline __attribute__((always_inline)) const TaggedValue *
global_cache_get(GlobalState *g, const GlobalCacheEntry &entry, TableObject *t, StringObject *k)
{
    return entry.table == t && entry.key == k && entry.epoch == global_epoch(g) ? &entry.value : nullptr;
}

// Remembers environment t's own non-nil value at k.
static void remember_global(GlobalState *g, GlobalCacheEntry &entry, TableObject *t, StringObject *k,
                            const TaggedValue *value)
{
    t->inchain |= INCHAIN_GLOBALS;
    entry.table = t;
    entry.key = k;
    entry.epoch = global_epoch(g);
    entry.value = *value;
}

void vm_settable(lua_State *L, const TaggedValue *t, const TaggedValue *key, const TaggedValue *val)
{
    TaggedValue temp;
    for (int loop = 0; loop < MAXTAGLOOP; loop++) {
        const TaggedValue *tm;
        if (ttistable(t)) {
            TableObject *h = hvalue(t);
            TaggedValue *oldval = tbl_set(L, h, key);
            if (!ttisnil(oldval) || (tm = fasttm(L, h->metatable, TM_NEWINDEX)) == nullptr) {
                setobj2t(L, oldval, val);
                gc_barrier_table(L, h, val);
                return;
            }
        } else if (ttisnil(tm = tm_get_by_object(L, t, TM_NEWINDEX))) {
            luaG_typeerror(L, t, "index");
        }
        if (ttisfunction(tm)) {
            callTM(L, tm, t, key, val);
            return;
        }
        // A copy: the store into the next link may rehash the table tm is in.
        setobj(L, &temp, tm);
        t = &temp;
    }
    luaG_runerror(L, "loop in settable");
}

// ---- comparisons ----

// Compares two strings with strcoll piece by piece across embedded zeros; a
// string that is a prefix of the other is smaller.
static int l_strcmp(const StringObject *ls, const StringObject *rs)
{
    const char *l = getstr(ls);
    size_t ll = ls->length;
    const char *r = getstr(rs);
    size_t lr = rs->length;
    for (;;) {
        int temp = std::strcoll(l, r);
        if (temp != 0)
            return temp;
        // Equal up to the first zero byte of both.
        size_t len = std::strlen(l);
        if (len == lr)
            return len == ll ? 0 : 1;
        if (len == ll)
            return -1;
        len++; // past the zero
        l += len;
        ll -= len;
        r += len;
        lr -= len;
    }
}

int vm_lessthan(lua_State *L, const TaggedValue *l, const TaggedValue *r)
{
    if (ttype(l) != ttype(r))
        luaG_ordererror(L, l, r);
    if (ttisnumber(l))
        return nvalue(l) < nvalue(r);
    if (ttisstring(l))
        return l_strcmp(rawtsvalue(l), rawtsvalue(r)) < 0;
    int res = call_orderTM(L, l, r, TM_LT);
    if (res != -1)
        return res;
    luaG_ordererror(L, l, r);
}

int vm_lessequal(lua_State *L, const TaggedValue *l, const TaggedValue *r)
{
    if (ttype(l) != ttype(r))
        luaG_ordererror(L, l, r);
    if (ttisnumber(l))
        return nvalue(l) <= nvalue(r);
    if (ttisstring(l))
        return l_strcmp(rawtsvalue(l), rawtsvalue(r)) <= 0;
    int res = call_orderTM(L, l, r, TM_LE);
    if (res != -1)
        return res;
    res = call_orderTM(L, r, l, TM_LT); // a <= b as not (b < a)
    if (res != -1)
        return !res;
    luaG_ordererror(L, l, r);
}

int vm_equal(lua_State *L, const TaggedValue *t1, const TaggedValue *t2)
{
    lua_assert(ttype(t1) == ttype(t2));
    const TaggedValue *tm;
    switch (ttype(t1)) {
    case LUA_TNIL:
        return 1;
    case LUA_TNUMBER:
        return nvalue(t1) == nvalue(t2);
    case LUA_TBOOLEAN:
        return bvalue(t1) == bvalue(t2);
    case LUA_TLIGHTUSERDATA:
        return pvalue(t1) == pvalue(t2);
    case LUA_TUSERDATA:
        if (uvalue(t1) == uvalue(t2))
            return 1;
        tm = get_compTM(L, uvalue(t1)->metatable, uvalue(t2)->metatable, TM_EQ);
        break;
    case LUA_TTABLE:
        if (hvalue(t1) == hvalue(t2))
            return 1;
        tm = get_compTM(L, hvalue(t1)->metatable, hvalue(t2)->metatable, TM_EQ);
        break;
    default:
        return gcvalue(t1) == gcvalue(t2);
    }
    if (tm == nullptr)
        return 0;
    callTMres(L, L->top, tm, t1, t2);
    return !l_isfalse(L->top);
}

// ---- concatenation ----

// True for the values concatenation takes as they are: strings and numbers.
static inline bool concatenable(const TaggedValue *o)
{
    return ttisstring(o) || ttisnumber(o);
}

// The text of a concatenated value: a string's own bytes, or a number's text
// written into `scratch` (LUAI_MAXNUMBER2STR bytes). A number is never made
// into a string object of its own: its slot is a temporary the result
// replaces, and interning its text would only make garbage.
static inline const char *concat_text(const TaggedValue *o, char *scratch, size_t *length)
{
    if (ttisstring(o)) {
        *length = tsvalue(o)->length;
        return svalue(o);
    }
    *length = static_cast<size_t>(lua_number2str(scratch, nvalue(o)));
    return scratch;
}

// Numbers whose text the sizing pass of a concatenation keeps for the copy
// pass; any further ones are written twice.
constexpr int CONCAT_KEPT_NUMBERS = 8;

// The table the instruction after a concatenation uses the result as a key
// in: `table`, when it has a hash part, and `store`, the register holding it
// when the instruction writes into it (else -1).
struct ConcatTarget {
    TableObject *table;
    int store;
};

// The target of the instruction `next`, after a concatenation into register
// a. A write into register a itself has none: the table there now is not
// the one written.
static inline ConcatTarget concat_key_target(const Instruction *next, StkId base, int a)
{
    Instruction j = *next;
    const TaggedValue *t;
    int store = -1;
    switch (GET_OPCODE(j)) {
    case OP_GETTABLE:
    case OP_SELF:
        if (GETARG_C(j) != a)
            return {nullptr, -1};
        t = base + GETARG_B(j);
        break;
    case OP_SETTABLE:
        if (GETARG_B(j) != a || GETARG_A(j) == a)
            return {nullptr, -1};
        store = GETARG_A(j);
        t = base + store;
        break;
    default:
        return {nullptr, -1};
    }
    if (!ttistable(t) || isdummy(hvalue(t)))
        return {nullptr, -1};
    return {hvalue(t), store};
}

// Concatenates like vm_concat. When a target table is given, the result is a
// key about to be used in that table: as soon as the hash is known, the key
// is looked for among the table's keys, whose nodes the access reads
// anyway; only when it is not there is the result interned, the string
// table's slot asked for beside the table's node so that the two misses
// overlap. A write whose text no interned string can have (the string
// table's control bytes tell) skips the table's chain: a string made just now
// is in no table. Into a table without a metatable (no __newindex to
// consult) such a key's entry is added at once, holding nil until the store
// after, which then finds it without walking the chain either. Not when the
// collector is about to take a step: a traversal of the table would take
// the entry for a deleted one.
static void concat_values(lua_State *L, int total, int last, ConcatTarget key)
{
    TableObject *target = key.table;
    char scratch[LUAI_MAXNUMBER2STR];
    char kept[CONCAT_KEPT_NUMBERS][LUAI_MAXNUMBER2STR];
    size_t keptLength[CONCAT_KEPT_NUMBERS];
    do {
        StkId top = L->base + last + 1;
        int n = 2; // values handled by this round
        if (!concatenable(top - 2) || !concatenable(top - 1)) {
            if (!call_binTM(L, top - 2, top - 1, top - 2, TM_CONCAT))
                luaG_concaterror(L, top - 2, top - 1);
            target = nullptr; // the metamethod may have let the table go
        } else if (ttisstring(top - 1) && tsvalue(top - 1)->length == 0) {
            vm_tostring(L, top - 2); // the lower value is the result
        } else {
            // Sizing pass, from the top down; the first numbers' texts are
            // kept for the copy pass.
            int numbers = 0;
            size_t tl = 0;
            for (n = 0; n < total && concatenable(top - n - 1); n++) {
                const TaggedValue *o = top - n - 1;
                size_t l;
                if (ttisstring(o)) {
                    l = tsvalue(o)->length;
                } else {
                    char *text = numbers < CONCAT_KEPT_NUMBERS ? kept[numbers] : scratch;
                    l = static_cast<size_t>(lua_number2str(text, nvalue(o)));
                    if (numbers < CONCAT_KEPT_NUMBERS)
                        keptLength[numbers] = l;
                    numbers++;
                }
                if (l >= MAX_SIZET - tl)
                    luaG_runerror(L, "string length overflow");
                tl += l;
            }
            char *buffer = buffer_reserve(L, &G(L)->buff, tl);
            tl = 0;
            for (int i = n; i > 0; i--) {
                const TaggedValue *o = top - i;
                const char *text;
                size_t l;
                if (ttisstring(o)) {
                    text = svalue(o);
                    l = tsvalue(o)->length;
                } else if (--numbers < CONCAT_KEPT_NUMBERS) {
                    text = kept[numbers];
                    l = keptLength[numbers];
                } else {
                    text = concat_text(o, scratch, &l);
                }
                std::memcpy(buffer + tl, text, l);
                tl += l;
            }
            lu_int32 h = str_hash(buffer, tl);
            StringObject *ts = nullptr;
            if (target != nullptr && total == n) {
                StringTable *tb = &G(L)->strt;
                // The main node is read either way (a new entry goes in at
                // it or beside it): asked for with the string table's home,
                // the two misses overlap.
                __builtin_prefetch(gnode(target, static_cast<int>(h & static_cast<lu_int32>(sizenode(target) - 1))));
                str_prefetch_home(tb, h);
                int store = key.store;
                bool fresh = store >= 0 && str_absent(tb, h);
                if (!fresh) {
                    ts = tbl_find_strkey(target, buffer, tl, h);
                    if (ts != nullptr && gc_isdead(G(L), obj2gco(ts)))
                        gc_changewhite(obj2gco(ts)); // as interning revives it
                }
                if (ts == nullptr && store >= 0) {
                    lu_int32 before = tb->nuse;
                    ts = str_new_hashed(L, buffer, tl, h);
                    // Only a __concat metamethod could have changed the
                    // registers, and it lets the target go.
                    lua_assert(ttistable(L->base + store) && hvalue(L->base + store) == target);
                    GlobalState *g = G(L);
                    if (tb->nuse != before && target->metatable == nullptr && g->totalbytes < g->GCthreshold)
                        tbl_setstr_absent(L, target, ts);
                }
            }
            if (ts == nullptr)
                ts = str_new_hashed(L, buffer, tl, h);
            setsvalue2s(L, top - n, ts);
        }
        total -= n - 1;
        last -= n - 1;
    } while (total > 1);
}

void vm_concat(lua_State *L, int total, int last)
{
    concat_values(L, total, last, {nullptr, -1});
}

// ---- arithmetic ----

static void Arith(lua_State *L, StkId ra, const TaggedValue *rb, const TaggedValue *rc, TMS op)
{
    TaggedValue tempb, tempc;
    const TaggedValue *b, *c;
    if ((b = vm_tonumber(rb, &tempb)) != nullptr && (c = vm_tonumber(rc, &tempc)) != nullptr) {
        lua_Number nb = nvalue(b), nc = nvalue(c);
        switch (op) {
        case TM_ADD: setnvalue(ra, nb + nc); break;
        case TM_SUB: setnvalue(ra, nb - nc); break;
        case TM_MUL: setnvalue(ra, nb * nc); break;
        case TM_DIV: setnvalue(ra, nb / nc); break;
        case TM_MOD: setnvalue(ra, nb - std::floor(nb / nc) * nc); break;
        case TM_POW: setnvalue(ra, std::pow(nb, nc)); break;
        case TM_UNM: setnvalue(ra, -nb); break;
        default: lua_assert(0); break;
        }
    } else if (!call_binTM(L, rb, rc, ra, op)) {
        luaG_aritherror(L, rb, rc);
    }
}

// ---- for-loop preparation ----

// Replaces the control value in slot by its number; raises msg when it has none.
static void forprep_number(lua_State *L, StkId slot, const char *msg)
{
    TaggedValue temp;
    const TaggedValue *n = vm_tonumber(slot, &temp);
    if (n == nullptr)
        luaG_runerror(L, "%s", msg);
    setnvalue(slot, nvalue(n));
}

static void forprep_numbers(lua_State *L, StkId ra)
{
    forprep_number(L, ra, "'for' initial value must be a number");
    forprep_number(L, ra + 1, "'for' limit must be a number");
    forprep_number(L, ra + 2, "'for' step must be a number");
}

// ---- the hook step ----

static int getline(const FunctionPrototype *p, int pc)
{
    return (p->lines != nullptr && pc >= 0 && pc < p->linecount) ? p->lines[pc] : 0;
}

// Count and line events before the instruction pc - 1.
static void traceexec(lua_State *L, const Instruction *pc)
{
    lu_byte mask = L->hookmask;
    const Instruction *oldpc = L->savedpc;
    L->savedpc = pc;
    if ((mask & LUA_MASKCOUNT) && L->hookcount == 0) {
        L->hookcount = L->basehookcount;
        luaD_callhook(L, LUA_HOOKCOUNT, -1);
    }
    if (mask & LUA_MASKLINE) {
        const FunctionPrototype *p = ci_func(L->ci)->l.p;
        int npc = static_cast<int>(pc - p->code) - 1;
        int newline = getline(p, npc);
        // The previous position is compared as a line only when it lies in
        // this function's code; otherwise the line counts as new.
        uintptr_t code = reinterpret_cast<uintptr_t>(p->code);
        uintptr_t old = reinterpret_cast<uintptr_t>(oldpc);
        bool inFunction = old > code && old <= code + sizeof(Instruction) * static_cast<size_t>(p->codecount);
        if (npc == 0 || !inFunction || pc <= oldpc ||
            newline != getline(p, static_cast<int>(oldpc - p->code) - 1))
            luaD_callhook(L, LUA_HOOKLINE, newline);
    }
}

// ---- calls ----

// A native function's frame opens here without luaD_precall's checks when
// there is no call hook and room on the stack and in the record array.
static inline bool native_call_ready(lua_State *L)
{
    return (L->hookmask & LUA_MASKCALL) == 0 && L->stack_last - L->top > LUA_MINSTACK && L->ci != L->end_ci;
}

// Calls the native function at func (native_call_ready holds) as luaD_precall
// does from position pc, and closes its frame. Answers its count of results;
// a negative count leaves the frame open for the resume.
static inline __attribute__((always_inline)) int call_native(lua_State *L, StkId func, int nresults,
                                                             const Instruction *pc)
{
    lua_CFunction f = clvalue(func)->c.f;
    luaD_opennative(L, func, nresults, pc);
    L->yieldrequest = 0;
    int n = (*f)(L);
    L->status = L->yieldrequest;
    if (n < 0)
        return n;
    lua_assert(n <= L->top - L->base);
    // The function may have set a return hook.
    if (L->hookmask & LUA_MASKRET) {
        luaD_poscall(L, L->top - n);
    } else if (n == 1 && (nresults == 1 || nresults == LUA_MULTRET)) {
        // One result given where one or all are wanted, the commonest call:
        // luaD_endframe without its loops.
        CallRecord *ci = L->ci--;
        setobjs2s(L, ci->func, L->top - 1);
        L->top = ci->func + 1;
        L->base = L->ci->base;
        L->savedpc = L->ci->savedpc;
    } else {
        luaD_endframe(L, L->top - n);
    }
    return n;
}

// ---- the interpreter ----

// Aligned to a cache line: where the hot handlers fall against line and
// fetch-block boundaries moves fib and loops by several percent, and without
// this a change anywhere earlier in the library would move them. Without
// cross-jumping the handlers keep their own fetch and jump: the compiler
// would merge most of them into one shared jump, which predicts worse.
__attribute__((aligned(64), optimize("no-crossjumping"))) void vm_execute(lua_State *L, int nexeccalls)
{
    ScriptClosure *cl;
    StkId base;
    TaggedValue *k;
    const Instruction *pc;
    Instruction i;
    StkId ra;

// Register and operand access; base, k and pc are the loop's locals.
// A as a byte offset in one shift and mask: a slot is 16 bytes.
static_assert(sizeof(TaggedValue) == 16 && POS_A >= 4, "RA scales A by a shift");
#define RA(i)                                                                 \
    reinterpret_cast<StkId>(reinterpret_cast<char *>(base) +                  \
                            (((i) >> (POS_A - 4)) & (static_cast<Instruction>(MAXARG_A) << 4)))
#define RB(i) (base + GETARG_B(i))
#define RC(i) (base + GETARG_C(i))
#define RKB(i) (ISK(GETARG_B(i)) ? k + INDEXK(GETARG_B(i)) : base + GETARG_B(i))
#define RKC(i) (ISK(GETARG_C(i)) ? k + INDEXK(GETARG_C(i)) : base + GETARG_C(i))
#define KBx(i) (k + GETARG_Bx(i))
// RKB where B is mostly a register (arithmetic, comparisons): that path is
// laid out straight.
#define RKB_REG(i) (__builtin_expect(ISK(GETARG_B(i)), 0) ? k + INDEXK(GETARG_B(i)) : base + GETARG_B(i))
// A backward jump looks at the hooks again (vm_resync): every loop takes one.
#define dojump(n)              \
    {                          \
        int offset_ = (n);     \
        pc += offset_;         \
        if (offset_ < 0)       \
            vm_resync();       \
    }
// Saves the position for errors and hooks, runs x (which may move the stack)
// and reloads the frame base.
#define Protect(x)            \
    {                         \
        L->savedpc = pc;      \
        {                     \
            x;                \
        }                     \
        base = L->base;       \
        vm_resync();          \
    }
#define arith_op(op, tm)                                                        \
    {                                                                           \
        TaggedValue *rb = RKB_REG(i);                                           \
        TaggedValue *rc = RKC(i);                                               \
        if (ttisnumber(rb) && ttisnumber(rc)) {                                 \
            lua_Number nb = nvalue(rb), nc = nvalue(rc);                        \
            setnvalue(ra, op(nb, nc));                                          \
        } else {                                                                \
            Protect(Arith(L, ra, rb, rc, tm));                                  \
        }                                                                       \
    }
#define num_add(a, b) ((a) + (b))
#define num_sub(a, b) ((a) - (b))
#define num_mul(a, b) ((a) * (b))
#define num_div(a, b) ((a) / (b))
#define num_mod(a, b) ((a) - std::floor((a) / (b)) * (b))
#define num_pow(a, b) (std::pow(a, b))

// The frame an instruction runs in (checked builds).
#define vm_check_frame()                                                 \
    {                                                                    \
        lua_assert(base == L->base && L->base == L->ci->base);           \
        lua_assert(base <= L->top && L->top <= L->stack + L->stacksize); \
        lua_assert(L->top == L->ci->top || luaG_checkopenop(i));         \
    }
// Dispatch: with GCC's label addresses every handler ends in its own fetch
// and jump, which the processor predicts better than one shared switch;
// otherwise a switch. A set hook sends the fetch through the loop's head.
#if defined(__GNUC__)
    static_assert(OP_MOVE == 0 && OP_VARARG == 37 && NUM_OPCODES == 38, "the table lists every opcode in order");
    static const void *const dispatch_table[1 << SIZE_OP] = {
        &&L_OP_MOVE, &&L_OP_LOADK, &&L_OP_LOADBOOL, &&L_OP_LOADNIL,
        &&L_OP_GETUPVAL, &&L_OP_GETGLOBAL, &&L_OP_GETTABLE, &&L_OP_SETGLOBAL,
        &&L_OP_SETUPVAL, &&L_OP_SETTABLE, &&L_OP_NEWTABLE, &&L_OP_SELF,
        &&L_OP_ADD, &&L_OP_SUB, &&L_OP_MUL, &&L_OP_DIV,
        &&L_OP_MOD, &&L_OP_POW, &&L_OP_UNM, &&L_OP_NOT,
        &&L_OP_LEN, &&L_OP_CONCAT, &&L_OP_JMP, &&L_OP_EQ,
        &&L_OP_LT, &&L_OP_LE, &&L_OP_TEST, &&L_OP_TESTSET,
        &&L_OP_CALL, &&L_OP_TAILCALL, &&L_OP_RETURN, &&L_OP_FORLOOP,
        &&L_OP_FORPREP, &&L_OP_TFORLOOP, &&L_OP_SETLIST, &&L_OP_CLOSE,
        &&L_OP_CLOSURE, &&L_OP_VARARG, &&L_default, &&L_default,
        &&L_default, &&L_default, &&L_default, &&L_default,
        &&L_default, &&L_default, &&L_default, &&L_default,
        &&L_default, &&L_default, &&L_default, &&L_default,
        &&L_default, &&L_default, &&L_default, &&L_default,
        &&L_default, &&L_default, &&L_default, &&L_default,
        &&L_default, &&L_default, &&L_default, &&L_default,
    };
    // Every entry leads to the loop's head, which runs the line and count
    // hooks before the handler.
    static const void *const hooked_table[1 << SIZE_OP] = {
#define HOOKED4 &&fetched, &&fetched, &&fetched, &&fetched
        HOOKED4, HOOKED4, HOOKED4, HOOKED4, HOOKED4, HOOKED4, HOOKED4, HOOKED4,
        HOOKED4, HOOKED4, HOOKED4, HOOKED4, HOOKED4, HOOKED4, HOOKED4, HOOKED4,
#undef HOOKED4
    };
    // The table the handlers' fetches jump through: hooked_table while a line
    // or count hook is set. It is chosen again wherever a hook may have been
    // set or cleared: after every call out of the loop (Protect, the calls,
    // a switch of thread) and on every backward jump, so that a hook set from
    // outside the thread's run still stops a loop. Instead of a test of the
    // mask on every instruction.
    const void *const *disp;
#define vm_resync() (disp = (L->hookmask & (LUA_MASKLINE | LUA_MASKCOUNT)) ? hooked_table : dispatch_table)
#define vm_dispatch(o) goto *dispatch_table[o];
#define vm_case(o) L_##o
#define vm_default L_default
#define vm_next()                                                        \
    {                                                                    \
        i = *pc++;                                                       \
        ra = RA(i);                                                      \
        vm_check_frame();                                                \
        goto *disp[GET_OPCODE(i)];                                       \
    }
#else
#define vm_resync() static_cast<void>(0)
#define vm_dispatch(o) switch (o)
#define vm_case(o) case o
#define vm_default default
#define vm_next() continue
#endif

reentry: // entered, or back in, a script function
    lua_assert(isLua(L->ci));
    pc = L->savedpc;
    cl = &clvalue(L->ci->func)->l;
    base = L->base;
    k = cl->p->k;
    for (;;) {
        i = *pc++;
    fetched: // i is the instruction at pc - 1; hooked_table leads here
        if (L->hookmask & (LUA_MASKLINE | LUA_MASKCOUNT)) {
            // Counted down with wrap-around: a count that is never reached
            // (a count of 0, or the line mask alone) must not overflow.
            L->hookcount = static_cast<int>(static_cast<unsigned>(L->hookcount) - 1u);
            if (L->hookcount == 0 || (L->hookmask & LUA_MASKLINE)) {
                traceexec(L, pc);
                // Only a run at the resume's own level may suspend here; a
                // script run by a C function that is being called again after
                // lua_yield2 also reads status 2, and must carry on.
                if (L->nCcalls == L->baseCcalls) {
                    if (L->status == LUA_YIELD) {
                        L->savedpc = pc - 1; // runs again when resumed
                        goto suspended;
                    }
                    if (L->status == LUA_YIELD2)
                        goto suspended;
                }
                base = L->base;
            }
        }
        vm_resync(); // on entry, and after a hook (which may have gone)
        ra = RA(i);
        vm_check_frame();
        vm_dispatch(GET_OPCODE(i))
        {
        vm_case(OP_MOVE):
            setobjs2s(L, ra, RB(i));
            vm_next();
        vm_case(OP_LOADK):
            setobj2s(L, ra, KBx(i));
            vm_next();
        vm_case(OP_LOADBOOL):
            setbvalue(ra, GETARG_B(i) != 0);
            if (GETARG_C(i))
                pc++;
            vm_next();
        vm_case(OP_LOADNIL): {
            TaggedValue *rb = RB(i);
            do {
                setnilvalue(rb--);
            } while (rb >= ra);
            vm_next();
        }
        vm_case(OP_GETUPVAL):
            setobj2s(L, ra, cl->upvals[GETARG_B(i)]->v);
            vm_next();
        vm_case(OP_GETGLOBAL): {
            TaggedValue g;
            TaggedValue *rb = KBx(i);
            lua_assert(ttisstring(rb));
            GlobalState *gs = G(L);
            GlobalCacheEntry &here = global_cache_at(gs, pc);
            const TaggedValue *res = global_cache_get(gs, here, cl->env, rawtsvalue(rb));
            if (res != nullptr) {
                setobj2s(L, ra, res);
                vm_next();
            }
            res = tbl_getstr(cl->env, rawtsvalue(rb));
            if (!ttisnil(res)) {
                remember_global(gs, here, cl->env, rawtsvalue(rb), res);
                setobj2s(L, ra, res);
                vm_next();
            }
            if (cl->env->metatable == nullptr) {
                setnilvalue(ra);
                vm_next();
            }
            sethvalue(L, &g, cl->env);
            Protect(gettable_miss(L, &g, rb, ra));
            vm_next();
        }
        vm_case(OP_GETTABLE): {
            TaggedValue *rb = RB(i);
            TaggedValue *rc = RKC(i);
            // A value present, or absent from a table with no metatable:
            // no __index to consult.
            if (ttistable(rb)) {
                TableObject *h = hvalue(rb);
                const TaggedValue *res = fast_get(h, rc);
                if (!ttisnil(res) || h->metatable == nullptr) {
                    setobj2s(L, ra, res);
                    vm_next();
                }
                Protect(gettable_miss(L, rb, rc, ra));
                vm_next();
            }
            Protect(vm_gettable(L, rb, rc, ra));
            vm_next();
        }
        vm_case(OP_SETGLOBAL): {
            TaggedValue g;
            sethvalue(L, &g, cl->env);
            lua_assert(ttisstring(KBx(i)));
            Protect(vm_settable(L, &g, KBx(i), ra));
            vm_next();
        }
        vm_case(OP_SETUPVAL): {
            UpvalueObject *uv = cl->upvals[GETARG_B(i)];
            setobj(L, uv->v, ra);
            gc_barrier(L, obj2gco(uv), ra);
            vm_next();
        }
        vm_case(OP_SETTABLE): {
            TaggedValue *rb = RKB(i);
            TaggedValue *rc = RKC(i);
            // Replacing a present value never consults __newindex.
            if (ttistable(ra)) {
                TableObject *h = hvalue(ra);
                TaggedValue *slot = const_cast<TaggedValue *>(fast_get(h, rb));
                if (!ttisnil(slot)) {
                    h->tmcache = 0;
                    state_table_changed(G(L), h);
                    setobj2t(L, slot, rc);
                    gc_barrier_table(L, h, rc);
                    vm_next();
                }
            }
            Protect(vm_settable(L, ra, rb, rc));
            vm_next();
        }
        vm_case(OP_NEWTABLE): {
            int b = GETARG_B(i);
            int c = GETARG_C(i);
            Protect(sethvalue(L, RA(i), tbl_new(L, obj_float_byte_value(b), obj_float_byte_value(c)));
                    gc_check(L));
            vm_next();
        }
        vm_case(OP_SELF): {
            StkId rb = RB(i);
            TaggedValue *rc = RKC(i);
            setobjs2s(L, ra + 1, rb);
            if (ttistable(rb)) {
                TableObject *h = hvalue(rb);
                const TaggedValue *res = fast_get(h, rc);
                if (!ttisnil(res) || h->metatable == nullptr) {
                    setobj2s(L, ra, res);
                    vm_next();
                }
                // A method inherited through __index: usually remembered.
                if (ttisstring(rc)) {
                    GlobalState *g = G(L);
                    IndexCacheEntry &here = g->methodcache[(reinterpret_cast<uintptr_t>(pc) / sizeof(Instruction)) &
                                                           (METHOD_CACHE_SIZE - 1)];
                    if (index_cache_holds(g, here, h->metatable, rawtsvalue(rc))) {
                        setobj2s(L, ra, &here.value);
                        vm_next();
                    }
                    IndexCacheEntry &entry = index_cache_entry(g, h->metatable, rawtsvalue(rc));
                    if (index_cache_holds(g, entry, h->metatable, rawtsvalue(rc))) {
                        here = entry;
                        setobj2s(L, ra, &entry.value);
                        vm_next();
                    }
                }
                Protect(gettable_miss(L, rb, rc, ra));
                vm_next();
            }
            Protect(vm_gettable(L, rb, rc, ra));
            vm_next();
        }
        vm_case(OP_ADD):
            arith_op(num_add, TM_ADD);
            vm_next();
        vm_case(OP_SUB):
            arith_op(num_sub, TM_SUB);
            vm_next();
        vm_case(OP_MUL):
            arith_op(num_mul, TM_MUL);
            vm_next();
        vm_case(OP_DIV):
            arith_op(num_div, TM_DIV);
            vm_next();
        vm_case(OP_MOD):
            arith_op(num_mod, TM_MOD);
            vm_next();
        vm_case(OP_POW):
            arith_op(num_pow, TM_POW);
            vm_next();
        vm_case(OP_UNM): {
            TaggedValue *rb = RB(i);
            if (ttisnumber(rb)) {
                lua_Number nb = nvalue(rb);
                setnvalue(ra, -nb);
            } else {
                Protect(Arith(L, ra, rb, rb, TM_UNM));
            }
            vm_next();
        }
        vm_case(OP_NOT): {
            int res = l_isfalse(RB(i));
            setbvalue(ra, res);
            vm_next();
        }
        vm_case(OP_LEN): {
            const TaggedValue *rb = RB(i);
            switch (ttype(rb)) {
            case LUA_TTABLE:
                setnvalue(ra, static_cast<lua_Number>(tbl_length(hvalue(rb))));
                break;
            case LUA_TSTRING:
                setnvalue(ra, static_cast<lua_Number>(tsvalue(rb)->length));
                break;
            default:
                Protect(if (!call_binTM(L, rb, luaO_nilobject(), ra, TM_LEN))
                            luaG_typeerror(L, rb, "get length of"));
            }
            vm_next();
        }
        vm_case(OP_CONCAT): {
            int b = GETARG_B(i);
            int c = GETARG_C(i);
            ConcatTarget target = concat_key_target(pc, base, GETARG_A(i));
            Protect(concat_values(L, c - b + 1, c, target); gc_check(L));
            setobjs2s(L, RA(i), base + b);
            vm_next();
        }
        vm_case(OP_JMP):
            dojump(GETARG_sBx(i));
            vm_next();
        vm_case(OP_EQ): {
            TaggedValue *rb = RKB(i);
            TaggedValue *rc = RKC(i);
            Protect(if (vm_equalobj(L, rb, rc) == GETARG_A(i)) dojump(GETARG_sBx(*pc)));
            pc++;
            vm_next();
        }
        vm_case(OP_LT): {
            TaggedValue *rb = RKB_REG(i);
            TaggedValue *rc = RKC(i);
            if (ttisnumber(rb) && ttisnumber(rc)) {
                if (static_cast<int>(nvalue(rb) < nvalue(rc)) == GETARG_A(i))
                    dojump(GETARG_sBx(*pc));
            } else {
                Protect(if (vm_lessthan(L, rb, rc) == GETARG_A(i)) dojump(GETARG_sBx(*pc)));
            }
            pc++;
            vm_next();
        }
        vm_case(OP_LE): {
            TaggedValue *rb = RKB_REG(i);
            TaggedValue *rc = RKC(i);
            if (ttisnumber(rb) && ttisnumber(rc)) {
                if (static_cast<int>(nvalue(rb) <= nvalue(rc)) == GETARG_A(i))
                    dojump(GETARG_sBx(*pc));
            } else {
                Protect(if (vm_lessequal(L, rb, rc) == GETARG_A(i)) dojump(GETARG_sBx(*pc)));
            }
            pc++;
            vm_next();
        }
        vm_case(OP_TEST):
            if (static_cast<int>(l_isfalse(ra)) != GETARG_C(i))
                dojump(GETARG_sBx(*pc));
            pc++;
            vm_next();
        vm_case(OP_TESTSET): {
            TaggedValue *rb = RB(i);
            if (static_cast<int>(l_isfalse(rb)) != GETARG_C(i)) {
                setobjs2s(L, ra, rb);
                dojump(GETARG_sBx(*pc));
            }
            pc++;
            vm_next();
        }
        vm_case(OP_CALL): {
            int b = GETARG_B(i);
            int nresults = GETARG_C(i) - 1;
            if (b != 0)
                L->top = ra + b; // else the previous instruction set the top
            L->savedpc = pc;
            // A script function without varargs, room on the stack and in the
            // record array, and no call hook: the frame opens here.
            if (ttisfunction(ra) && !clvalue(ra)->c.isC) {
                const FunctionPrototype *p = clvalue(ra)->l.p;
                if (!p->is_vararg && (L->hookmask & LUA_MASKCALL) == 0 && L->stack_last - L->top > p->maxstacksize &&
                    L->ci != L->end_ci) {
                    L->ci->savedpc = pc;
                    StkId callbase = ra + 1;
                    if (L->top > callbase + p->paramcount)
                        L->top = callbase + p->paramcount;
                    luaD_openframe(L, L->ci + 1, ra, callbase, p, nresults);
                    L->ci++;
                    nexeccalls++;
                    // The callee's state is at hand: no reload through L.
                    cl = &clvalue(ra)->l;
                    base = callbase;
                    k = p->k;
                    pc = p->code;
                    vm_next();
                }
            } else if (ttisfunction(ra) && native_call_ready(L)) {
                if (b == 2 && nresults == 1 && clvalue(ra)->c.numeric != NUMERIC_NONE && ttisnumber(ra + 1) &&
                    (L->hookmask & LUA_MASKRET) == 0) {
                    // A function of one number, called where it would have run
                    // to completion without an error (lfunc.h).
                    setnvalue(ra, func_numeric(static_cast<NumericOp>(clvalue(ra)->c.numeric), nvalue(ra + 1)));
                    L->top = L->ci->top;
                    vm_next();
                }
                if (clvalue(ra)->c.builtin != BUILTIN_NONE) {
                    if (clvalue(ra)->c.builtin == BUILTIN_YIELD && L->nCcalls <= L->baseCcalls) {
                        // coroutine.yield where lua_yield would let it: its
                        // frame stays open for the resume and every argument
                        // is a value handed out. Elsewhere the call raises
                        // its error.
                        luaD_opennative(L, ra, nresults, pc);
                        L->status = LUA_YIELD;
                        goto suspended;
                    }
                    if (clvalue(ra)->c.builtin == BUILTIN_WRAPPED) {
                        if (lua_State *g = luaD_stepin(L, ra, nresults, pc, false, nexeccalls)) {
                            L = g;
                            nexeccalls = static_cast<int>(L->ci - L->base_ci);
                            goto reentry;
                        }
                    }
                }
                if (call_native(L, ra, nresults, pc) < 0) {
                    // The function suspended the thread; the resume continues
                    // this frame from savedpc.
                    lua_assert(L->status == LUA_YIELD || L->status == LUA_YIELD2);
                    goto suspended;
                }
                if (nresults >= 0)
                    L->top = L->ci->top;
                base = L->base;
                vm_resync();
                vm_next();
            }
            switch (luaD_precall(L, ra, nresults)) {
            case PCRLUA:
                nexeccalls++;
                goto reentry; // the callee runs in this same loop
            case PCRC:
                if (nresults >= 0)
                    L->top = L->ci->top;
                base = L->base;
                vm_resync();
                vm_next();
            default:
                // The C function suspended the thread; the resume continues
                // this frame from savedpc.
                lua_assert(L->status == LUA_YIELD || L->status == LUA_YIELD2);
                goto suspended;
            }
        }
        vm_case(OP_TAILCALL): {
            int b = GETARG_B(i);
            if (b != 0)
                L->top = ra + b;
            L->savedpc = pc;
            lua_assert(GETARG_C(i) - 1 == LUA_MULTRET);
            switch (luaD_precall(L, ra, LUA_MULTRET)) {
            case PCRLUA: {
                // The callee's frame replaces its caller's.
                CallRecord *ci = L->ci - 1;
                StkId func = ci->func;
                StkId pfunc = (ci + 1)->func;
                if (L->openupval != nullptr)
                    func_close(L, ci->base);
                L->base = ci->base = ci->func + ((ci + 1)->base - pfunc);
                int aux;
                for (aux = 0; pfunc + aux < L->top; aux++)
                    setobjs2s(L, func + aux, pfunc + aux);
                ci->top = L->top = func + aux;
                lua_assert(L->top == L->base + clvalue(func)->l.p->maxstacksize);
                ci->savedpc = L->savedpc;
                ci->tailcalls++;
                L->ci--;
                goto reentry;
            }
            case PCRC:
                base = L->base;
                vm_resync();
                vm_next();
            default:
                lua_assert(L->status == LUA_YIELD || L->status == LUA_YIELD2);
                goto suspended;
            }
        }
        vm_case(OP_RETURN): {
            int b = GETARG_B(i);
            // The list is ordered from the highest slot: only an upvalue of
            // this frame at its head needs the call.
            if (L->openupval != nullptr && gco2uv(L->openupval)->v >= base)
                func_close(L, base);
            CallRecord *ci = L->ci;
            int wanted = ci->nresults;
            // At least as many values as a fixed count of results (a count of
            // all, -1, and a list to the top, b == 0, both fail the compare),
            // and no return hook: the results go down here and the caller
            // carries on without a reload through L.
            if (__builtin_expect(
                    static_cast<unsigned>(wanted) < static_cast<unsigned>(b) && (L->hookmask & LUA_MASKRET) == 0, 1)) {
                StkId res = ci->func;
                if (wanted == 1) {
                    setobjs2s(L, res, ra);
                } else {
                    for (int n = 0; n < wanted; n++)
                        setobjs2s(L, res + n, ra + n);
                }
                ci--;
                L->ci = ci;
                L->base = ci->base;
                L->savedpc = ci->savedpc;
                if (__builtin_expect(--nexeccalls == 0, 0)) {
                    L->top = res + wanted;
                    L->status = 0; // the outermost frame of this run returned
                    goto suspended;
                }
                lua_assert(isLua(ci));
                L->top = ci->top;
                base = ci->base;
                pc = ci->savedpc;
                cl = &clvalue(ci->func)->l;
                k = cl->p->k;
                vm_next();
            }
            if (b != 0)
                L->top = ra + b - 1;
            L->savedpc = pc;
            b = luaD_poscall(L, ra);
            if (--nexeccalls == 0) {
                L->status = 0; // the outermost frame of this run returned
                goto suspended;
            }
            if (b)
                L->top = L->ci->top;
            lua_assert(isLua(L->ci));
            lua_assert(GET_OPCODE(*((L->ci)->savedpc - 1)) == OP_CALL);
            goto reentry;
        }
        vm_case(OP_FORLOOP): {
            // Only debug.setlocal can change the control values after FORPREP
            // checked them; one branch for all three keeps the loop fast.
            if (__builtin_expect(
                    ((ttype(ra) ^ LUA_TNUMBER) | (ttype(ra + 1) ^ LUA_TNUMBER) | (ttype(ra + 2) ^ LUA_TNUMBER)) != 0, 0)) {
                L->savedpc = pc;
                forprep_numbers(L, ra);
            }
            lua_Number step = nvalue(ra + 2);
            lua_Number idx = nvalue(ra) + step;
            lua_Number limit = nvalue(ra + 1);
            setnvalue(ra, idx);
            if (step > 0 ? idx <= limit : limit <= idx) {
                dojump(GETARG_sBx(i));
                setnvalue(ra + 3, idx);
            }
            vm_next();
        }
        vm_case(OP_FORPREP): {
            L->savedpc = pc; // for the error messages
            forprep_numbers(L, ra);
            setnvalue(ra, nvalue(ra) - nvalue(ra + 2));
            dojump(GETARG_sBx(i));
            vm_next();
        }
        vm_case(OP_TFORLOOP): {
            StkId cb = ra + 3; // the call base
            setobjs2s(L, cb + 2, ra + 2);
            setobjs2s(L, cb + 1, ra + 1);
            setobjs2s(L, cb, ra);
            L->top = cb + 3;
            if (ttisfunction(cb) && clvalue(cb)->c.isC && native_call_ready(L) && L->nCcalls + 1 < LUAI_MAXCCALLS) {
                if (clvalue(cb)->c.builtin == BUILTIN_WRAPPED) {
                    if (lua_State *g = luaD_stepin(L, cb, GETARG_C(i), pc, true, nexeccalls)) {
                        L = g;
                        nexeccalls = static_cast<int>(L->ci - L->base_ci);
                        goto reentry;
                    }
                }
                // luaD_call for a native iterator, without its frames.
                L->nCcalls++;
                call_native(L, cb, GETARG_C(i), pc); // it cannot suspend: the call level rose
                L->nCcalls--;
                Protect(gc_check(L));
            } else {
                Protect(luaD_call(L, cb, GETARG_C(i)));
            }
            L->top = L->ci->top;
            cb = RA(i) + 3;
            if (!ttisnil(cb)) {
                setobjs2s(L, cb - 1, cb); // the control variable
                dojump(GETARG_sBx(*pc));
            }
            pc++;
            vm_next();
        }
        vm_case(OP_SETLIST): {
            int n = GETARG_B(i);
            long long c = GETARG_C(i);
            if (n == 0) {
                n = static_cast<int>(L->top - ra) - 1;
                L->top = L->ci->top;
            }
            if (c == 0)
                c = static_cast<long long>(*pc++); // the block number is the next word
            if (!ttistable(ra))
                vm_next();
            TableObject *h = hvalue(ra);
            long long last = (c - 1) * LFIELDS_PER_FLUSH + n;
            if (c < 1 || last > MAX_INT) {
                L->savedpc = pc;
                mem_too_big(L); // no table can hold such indices
            }
            if (last > h->arraysize)
                Protect(tbl_resize_array(L, h, static_cast<int>(last)));
            ra = RA(i);
            int index = static_cast<int>(last);
            for (; n > 0; n--) {
                TaggedValue *val = ra + n;
                setobj2t(L, tbl_setnum(L, h, index--), val);
                gc_barrier_table(L, h, val);
            }
            vm_next();
        }
        vm_case(OP_CLOSE):
            func_close(L, ra);
            vm_next();
        vm_case(OP_CLOSURE): {
            FunctionPrototype *p = cl->p->protos[GETARG_Bx(i)];
            int nup = p->nups;
            L->savedpc = pc; // allocation errors carry the position
            Closure *ncl = func_new_lclosure(L, nup, cl->env);
            ncl->l.p = p;
            for (int j = 0; j < nup; j++, pc++) {
                if (GET_OPCODE(*pc) == OP_GETUPVAL) {
                    ncl->l.upvals[j] = cl->upvals[GETARG_B(*pc)];
                } else {
                    lua_assert(GET_OPCODE(*pc) == OP_MOVE);
                    ncl->l.upvals[j] = func_find_upval(L, base + GETARG_B(*pc));
                }
            }
            setclvalue(L, ra, ncl);
            Protect(gc_check(L));
            vm_next();
        }
        vm_case(OP_VARARG): {
            int b = GETARG_B(i) - 1;
            CallRecord *ci = L->ci;
            int n = static_cast<int>(ci->base - ci->func) - cl->p->paramcount - 1;
            if (b == LUA_MULTRET) {
                Protect(luaD_checkstack(L, n));
                ra = RA(i);
                b = n;
                L->top = ra + n;
            }
            for (int j = 0; j < b; j++) {
                if (j < n)
                    setobjs2s(L, ra + j, ci->base - n + j);
                else
                    setnilvalue(ra + j);
            }
            vm_next();
        }
        vm_default:
            vm_next(); // opcodes beyond the set do nothing
        }
    }
suspended: // the thread suspended, or the outermost frame of its run returned
    if (L->resumer != nullptr && L->nCcalls == L->baseCcalls) {
        // A generator stepped in this run: back to its resumer.
        L = luaD_stepout(L, &nexeccalls);
        goto reentry;
    }
#undef vm_check_frame
#undef vm_dispatch
#undef vm_case
#undef vm_default
#undef vm_next
#undef RA
#undef RB
#undef RC
#undef RKB
#undef RKC
#undef KBx
#undef RKB_REG
#undef dojump
#undef vm_resync
#undef Protect
#undef arith_op
#undef num_add
#undef num_sub
#undef num_mul
#undef num_div
#undef num_mod
#undef num_pow
}
