#include "script/lang/lstring.h"

#include <new>

#include "script/lang/lgc.h"
#include "script/lang/lmem.h"
#include "script/lang/lpool.h"
#include "script/lang/lstate.h"

lu_int32 str_hash(const char *s, size_t l)
{
    lu_int32 h = static_cast<lu_int32>(l);
    size_t step = (l >> 5) + 1;
    for (size_t i = l; i >= step; i -= step)
        h = h ^ ((h << 5) + (h >> 2) + static_cast<unsigned char>(s[i - 1]));
    return h;
}

// The slot of ts, or 0 when its address does not fit in one.
static std::uint64_t make_slot(StringObject *ts)
{
    std::uintptr_t a = reinterpret_cast<std::uintptr_t>(ts);
    if ((a & 15) != 0 || (a >> 4) > STRING_ADDRESS_MASK)
        return 0;
    return static_cast<std::uint64_t>(a >> 4) |
           (static_cast<std::uint64_t>(ts->hashvalue & STRING_SLOT_HASH_MASK) << STRING_SLOT_HASH_SHIFT);
}

// The home slot (under mask) of the string in slot j.
static size_t slot_home(const std::uint64_t *slots, const lu_byte *ctrl, size_t j, size_t mask)
{
    if (mask < STRING_SLOT_HASH_LIMIT)
        return str_slot_hash_bits(slots[j], ctrl[j]) & mask;
    return str_slot_string(slots[j])->hashvalue & mask; // a giant table: ask the string
}

// Bytes per slot: the slot and its control byte, in one block.
constexpr size_t SLOT_BYTES = sizeof(std::uint64_t) + sizeof(lu_byte);

// The first empty slot of h's probe run.
static size_t free_slot(const StringTable *tb, lu_int32 h)
{
    size_t mask = 2 * static_cast<size_t>(tb->size) - 1;
    size_t i = h & mask;
    while (tb->ctrl[i] != 0)
        i = (i + 1) & mask;
    return i;
}

void str_write_pending_slots(StringTable *tb)
{
    for (; tb->npending > 0; tb->npending--) {
        tb->slots[tb->pendingat[tb->pendingfirst]] = tb->pendingslot[tb->pendingfirst];
        tb->pendingfirst = (tb->pendingfirst + 1) % STRING_PENDING;
    }
}

// The slot written for slot i, which is still pending.
static std::uint64_t pending_slot(const StringTable *tb, size_t i)
{
    for (int k = 0; k < tb->npending; k++) {
        int at = (tb->pendingfirst + k) % STRING_PENDING;
        if (tb->pendingat[at] == i)
            return tb->pendingslot[at];
    }
    lua_assert(0);
    return 0;
}

void str_resize(lua_State *L, int newsize)
{
    GlobalState *g = G(L);
    lua_assert(newsize > 0 && (newsize & (newsize - 1)) == 0);
    StringTable *tb = &g->strt;
    str_write_pending(tb);
    size_t newslots = 2 * static_cast<size_t>(newsize);
    size_t oldslots = 2 * static_cast<size_t>(tb->size);
    std::uint64_t *old = tb->slots;
    const lu_byte *oldctrl = tb->ctrl;
    void *block = mem_realloc_vector(L, nullptr, 0, newslots, SLOT_BYTES);
    // Lookups land at random all over a big table.
    pool_advise_huge(block, newslots * SLOT_BYTES);
    std::memset(block, 0, newslots * SLOT_BYTES);
    tb->slots = static_cast<std::uint64_t *>(block);
    tb->ctrl = reinterpret_cast<lu_byte *>(tb->slots + newslots);
    tb->size = newsize;
    size_t newmask = newslots - 1;
    constexpr size_t HOME_DISTANCE = STRING_PREFETCH_DISTANCE / 2;
    bool fromslots = newmask < STRING_SLOT_HASH_LIMIT;
    for (size_t i = 0; i < oldslots; i++) {
        // The new slots lie anywhere: ask for later ones early, so that the
        // misses overlap (in a giant table, for the strings holding their
        // hashes first).
        if (!fromslots && i + STRING_PREFETCH_DISTANCE < oldslots)
            __builtin_prefetch(str_slot_string(old[i + STRING_PREFETCH_DISTANCE]));
        if (i + HOME_DISTANCE < oldslots && oldctrl[i + HOME_DISTANCE] != 0) {
            size_t home = slot_home(old, oldctrl, i + HOME_DISTANCE, newmask);
            __builtin_prefetch(&tb->ctrl[home], 1);
            __builtin_prefetch(&tb->slots[home], 1);
        }
        if (oldctrl[i] != 0) {
            size_t j = slot_home(old, oldctrl, i, newmask);
            while (tb->ctrl[j] != 0)
                j = (j + 1) & newmask;
            tb->slots[j] = old[i];
            tb->ctrl[j] = oldctrl[i];
        }
    }
    if (old != nullptr)
        mem_free(L, old, oldslots * SLOT_BYTES);
    if (g->gcstate == GCSsweepstring)
        g->sweepstrgc = 0;
}

void str_free_table(lua_State *L)
{
    StringTable *tb = &G(L)->strt;
    tb->npending = 0;
    if (tb->slots != nullptr)
        mem_free(L, tb->slots, 2 * static_cast<size_t>(tb->size) * SLOT_BYTES);
    tb->slots = nullptr;
    tb->ctrl = nullptr;
}

void str_remove_slot(lua_State *L, size_t i)
{
    StringTable *tb = &G(L)->strt;
    str_write_pending(tb);
    size_t mask = 2 * static_cast<size_t>(tb->size) - 1;
    size_t hole = i;
    for (size_t j = (i + 1) & mask; tb->ctrl[j] != 0; j = (j + 1) & mask) {
        // A string moves into the hole unless its home slot lies after the
        // hole (cyclically, up to j): then the hole does not cut its run.
        size_t home = slot_home(tb->slots, tb->ctrl, j, mask);
        if (((j - home) & mask) >= ((j - hole) & mask)) {
            tb->slots[hole] = tb->slots[j];
            tb->ctrl[hole] = tb->ctrl[j];
            hole = j;
        }
    }
    tb->slots[hole] = 0;
    tb->ctrl[hole] = 0;
}

static StringObject *new_string(lua_State *L, const char *str, size_t l, lu_int32 h)
{
    if (l + 1 > MAX_SIZET - sizeof(StringObject))
        mem_too_big(L);
    GlobalState *g = G(L);
    StringTable *tb = &g->strt;
    // Grown before the string exists, so that a refused table leaks nothing.
    // The collector's string sweep defers the growth while the table stays
    // at most three quarters full.
    if (tb->nuse + 1 > static_cast<lu_int32>(tb->size) &&
        (g->gcstate != GCSsweepstring || tb->nuse + 1 > static_cast<lu_int32>(tb->size) / 2 * 3)) {
        if (tb->size <= MAX_INT / 2)
            str_resize(L, tb->size * 2);
        else if (tb->nuse + 1 >= 2 * static_cast<lu_int32>(tb->size))
            mem_too_big(L); // no empty slot would be left
    }
    StringObject *ts = new (mem_alloc(L, sizestring(l))) StringObject;
    ts->length = static_cast<lu_int32>(l);
    ts->hashvalue = h;
    ts->gch.next = nullptr;
    ts->gch.marked = gc_white(g);
    ts->gch.tt = LUA_TSTRING;
    ts->wordindex = 0;
    std::memcpy(getstr(ts), str, l);
    getstr(ts)[l] = '\0';
    std::uint64_t slot = make_slot(ts);
    if (slot == 0) {
        mem_free(L, ts, sizestring(l));
        mem_too_big(L); // an address the slots cannot hold
    }
    size_t i = free_slot(tb, h);
    tb->ctrl[i] = str_ctrl_byte(h);
    __builtin_prefetch(&tb->slots[i], 1);
    if (tb->npending == STRING_PENDING) {
        tb->slots[tb->pendingat[tb->pendingfirst]] = tb->pendingslot[tb->pendingfirst];
        tb->pendingfirst = (tb->pendingfirst + 1) % STRING_PENDING;
        tb->npending--;
    }
    int at = (tb->pendingfirst + tb->npending) % STRING_PENDING;
    tb->pendingat[at] = i;
    tb->pendingslot[at] = slot;
    tb->npending++;
    tb->nuse++;
    return ts;
}

StringObject *str_new(lua_State *L, const char *str, size_t l)
{
    GlobalState *g = G(L);
    lu_int32 h = str_hash(str, l);
    StringTable *tb = &g->strt;
    lua_assert(tb->size > 0 && (tb->size & (tb->size - 1)) == 0);
    size_t mask = 2 * static_cast<size_t>(tb->size) - 1;
    std::uint64_t tag = h & STRING_SLOT_HASH_MASK;
    lu_byte ctrl = str_ctrl_byte(h);
    size_t i = h & mask;
    // The control bytes decide most probes; the slot, far bigger, is asked
    // for at once so that a hit does not wait for the two one after the other.
    __builtin_prefetch(&tb->slots[i]);
    for (;; i = (i + 1) & mask) {
        lu_byte c = tb->ctrl[i];
        if (c == 0)
            break;
        if (c != ctrl)
            continue;
        std::uint64_t slot = tb->slots[i];
        if (slot == 0)
            slot = pending_slot(tb, i); // one of the newest strings
        if ((slot >> STRING_SLOT_HASH_SHIFT) != tag)
            continue;
        StringObject *ts = str_slot_string(slot);
        if (ts->hashvalue == h && ts->length == l && std::memcmp(str, getstr(ts), l) == 0) {
            GcObject *o = obj2gco(ts);
            if (gc_isdead(g, o))
                gc_changewhite(o); // judged dead but still in use: revive it
            return ts;
        }
    }
    return new_string(L, str, l, h);
}

void str_fix(StringObject *s)
{
    gc_fix(obj2gco(s));
}

UserdataObject *str_new_userdata(lua_State *L, size_t s, TableObject *e)
{
    if (s > MAX_SIZET - sizeof(UserdataObject))
        mem_too_big(L);
    GlobalState *g = G(L);
    UserdataObject *u = new (mem_alloc(L, sizeof(UserdataObject) + s)) UserdataObject;
    u->gch.marked = gc_white(g);
    u->gch.tt = LUA_TUSERDATA;
    u->length = static_cast<lu_int32>(s);
    u->metatable = nullptr;
    u->env = e;
    // Userdata follow the main thread, where the collector looks for them.
    u->gch.next = g->mainthread->gch.next;
    g->mainthread->gch.next = obj2gco(u);
    return u;
}
