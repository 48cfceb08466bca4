#include "script/lang/lstring.h"

#include <new>

#include "script/lang/lgc.h"
#include "script/lang/lmem.h"
#include "script/lang/lpool.h"
#include "script/lang/lstate.h"

// str_hash, inlined where a string is interned.
[[gnu::always_inline]] static inline lu_int32 hash_bytes(const char *s, size_t l)
{
    lu_int32 h = static_cast<lu_int32>(l);
    auto mix = [&h](char c) { h = h ^ ((h << 5) + (h >> 2) + static_cast<unsigned char>(c)); };
    if (l < 32) {
        // Every byte, from the last: four at a time, as most strings made
        // and looked up are this short and the loop's own steps cost as much
        // as the mixing.
        size_t i = l;
        for (; i >= 4; i -= 4) {
            mix(s[i - 1]);
            mix(s[i - 2]);
            mix(s[i - 3]);
            mix(s[i - 4]);
        }
        for (; i > 0; i--)
            mix(s[i - 1]);
        return h;
    }
    size_t step = (l >> 5) + 1;
    for (size_t i = l; i >= step; i -= step)
        mix(s[i - 1]);
    return h;
}

lu_int32 str_hash(const char *s, size_t l)
{
    return hash_bytes(s, l);
}

// The slot of ts, whose table key is k, or 0 when its address does not fit
// in one.
static std::uint64_t make_slot(StringObject *ts, lu_int32 k)
{
    std::uintptr_t a = reinterpret_cast<std::uintptr_t>(ts);
    if ((a & 7) != 0 || (a >> 3) > STRING_ADDRESS_MASK)
        return 0;
    return static_cast<std::uint64_t>(a >> 3) |
           (static_cast<std::uint64_t>(k & STRING_SLOT_HASH_MASK) << STRING_SLOT_HASH_SHIFT) |
           (str_pooled(ts->length) ? 0 : STRING_SLOT_BIG);
}

// The home slot (under mask) of the string in slot j.
[[gnu::always_inline]] static inline size_t slot_home(const std::uint64_t *slots, const lu_byte *ctrl, size_t j, size_t mask)
{
    if (mask < STRING_SLOT_HASH_LIMIT)
        return str_slot_hash_bits(slots[j], ctrl[j]) & mask;
    return str_table_key(str_slot_string(slots[j])->hashvalue) & mask; // a giant table: ask the string
}

// The longest probe run str_absent reads before it gives up.
constexpr int ABSENT_PROBE_LIMIT = 16;

// The table is one block of 64-slot groups: 64 slots, then 64 control
// bytes, then one word of bits, for each group.
constexpr size_t GROUP_BYTES = 64 * (sizeof(std::uint64_t) + sizeof(lu_byte)) + sizeof(std::uint64_t);

// Points the table at a block for n slots.
static void set_block(StringTable *tb, void *block, size_t n)
{
    tb->slots = static_cast<std::uint64_t *>(block);
    tb->ctrl = reinterpret_cast<lu_byte *>(tb->slots + n);
    tb->used = reinterpret_cast<std::uint64_t *>(tb->ctrl + n);
}

static void set_used(StringTable *tb, size_t i)
{
    tb->used[i >> 6] |= std::uint64_t(1) << (i & 63);
}

// The first empty slot of the probe run of table key k.
static size_t free_slot(const StringTable *tb, lu_int32 k)
{
    size_t mask = 2 * static_cast<size_t>(tb->size) - 1;
    size_t i = k & mask;
    while (str_slot_used(tb, i))
        i = (i + 1) & mask;
    return i;
}

static void write_oldest_pending(StringTable *tb)
{
    int at = tb->pendingfirst;
    tb->slots[tb->pendingat[at]] = tb->pendingslot[at];
    tb->ctrl[tb->pendingat[at]] = tb->pendingctrl[at];
    tb->pendingfirst = (at + 1) & (STRING_PENDING - 1);
    tb->npending--;
}

void str_write_pending_slots(StringTable *tb)
{
    while (tb->npending > 0)
        write_oldest_pending(tb);
}

// The pending list's entry for slot i.
static int pending_entry(const StringTable *tb, size_t i)
{
    for (int k = 0; k < tb->npending; k++) {
        int at = (tb->pendingfirst + k) & (STRING_PENDING - 1);
        if (tb->pendingat[at] == i)
            return at;
    }
    lua_assert(0);
    return tb->pendingfirst;
}

bool str_absent(const StringTable *tb, lu_int32 h)
{
    size_t mask = 2 * static_cast<size_t>(tb->size) - 1;
    lu_int32 key = str_table_key(h);
    lu_byte ctrl = str_ctrl_byte(key);
    size_t i = key & mask;
    for (int n = 0; str_slot_used(tb, i); i = (i + 1) & mask) {
        if (++n > ABSENT_PROBE_LIMIT)
            return false;
        lu_byte c = tb->ctrl[i];
        if (c == 0)
            c = tb->pendingctrl[pending_entry(tb, i)]; // one of the newest strings
        if (c == ctrl)
            return false;
    }
    return true;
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
    void *block = mem_realloc_vector(L, nullptr, 0, newslots / 64, GROUP_BYTES);
    // Lookups land at random all over a big table.
    pool_advise_huge(block, newslots / 64 * GROUP_BYTES);
    std::memset(block, 0, newslots / 64 * GROUP_BYTES);
    set_block(tb, block, newslots);
    tb->size = newsize;
    size_t newmask = newslots - 1;
    auto place = [&](size_t i) {
        size_t j = slot_home(old, oldctrl, i, newmask);
        while (str_slot_used(tb, j))
            j = (j + 1) & newmask;
        tb->slots[j] = old[i];
        tb->ctrl[j] = oldctrl[i];
        set_used(tb, j);
    };
    if (newmask < STRING_SLOT_HASH_LIMIT) {
        // The slots hold the homes, and taken in order the strings land in
        // order too, in one or two runs through the new table that the
        // hardware reads ahead by itself. Eight control bytes at a time
        // tell the taken slots apart without a branch on each.
        for (size_t i = 0; i < oldslots; i += 8) {
            std::uint64_t taken;
            std::memcpy(&taken, oldctrl + i, sizeof(taken));
            for (taken &= 0x8080808080808080u; taken != 0; taken &= taken - 1)
                place(i + static_cast<size_t>(__builtin_ctzll(taken) >> 3));
        }
    } else {
        // A giant table: the homes are in the strings, and the new slots lie
        // anywhere. Later ones are asked for early, so that the misses
        // overlap.
        constexpr size_t HOME_DISTANCE = STRING_PREFETCH_DISTANCE / 2;
        for (size_t i = 0; i < oldslots; i++) {
            if (i + STRING_PREFETCH_DISTANCE < oldslots)
                __builtin_prefetch(str_slot_string(old[i + STRING_PREFETCH_DISTANCE]));
            if (i + HOME_DISTANCE < oldslots && oldctrl[i + HOME_DISTANCE] != 0) {
                size_t home = slot_home(old, oldctrl, i + HOME_DISTANCE, newmask);
                __builtin_prefetch(&tb->ctrl[home], 1);
                __builtin_prefetch(&tb->slots[home], 1);
            }
            if (oldctrl[i] != 0)
                place(i);
        }
    }
    if (old != nullptr)
        mem_free(L, old, oldslots / 64 * GROUP_BYTES);
    if (g->gcstate == GCSsweepstring)
        g->sweepstrgc = 0;
}

void str_free_big(lua_State *L)
{
    GlobalState *g = G(L);
    StringTable *tb = &g->strt;
    lua_assert(g->frealloc == pool_alloc);
    str_write_pending(tb);
    size_t nslots = 2 * static_cast<size_t>(tb->size);
    for (size_t i = 0; i < nslots; i++) {
        if ((tb->slots[i] & STRING_SLOT_BIG) != 0)
            str_free(L, str_slot_string(tb->slots[i]));
    }
    // What is left is in small blocks.
    g->totalbytes -= tb->pooledbytes;
    tb->pooledbytes = 0;
    tb->nuse = 0;
}

void str_free_table(lua_State *L)
{
    StringTable *tb = &G(L)->strt;
    tb->npending = 0;
    if (tb->slots != nullptr)
        mem_free(L, tb->slots, 2 * static_cast<size_t>(tb->size) / 64 * GROUP_BYTES);
    tb->slots = nullptr;
    tb->ctrl = nullptr;
    tb->used = nullptr;
}

void str_remove_slot(lua_State *L, size_t i)
{
    StringTable *tb = &G(L)->strt;
    str_write_pending(tb);
    size_t mask = 2 * static_cast<size_t>(tb->size) - 1;
    size_t hole = i;
    for (size_t j = (i + 1) & mask; str_slot_used(tb, j); j = (j + 1) & mask) {
        // A string moves into the hole unless its home slot lies after the
        // hole (cyclically, up to j): then the hole does not cut its run.
        size_t home = slot_home(tb->slots, tb->ctrl, j, mask);
        if (((j - home) & mask) >= ((j - hole) & mask)) {
            tb->slots[hole] = tb->slots[j];
            tb->ctrl[hole] = tb->ctrl[j];
            hole = j;
        }
    }
    str_clear_slot(tb, hole);
}

// Grows the table before a string is made, so that a refused table leaks
// nothing. It grows at three quarters full: a half-full table would be twice
// the memory to touch (the table of a script with many strings is among its
// largest blocks), for probe runs only a little shorter, whose control bytes
// tell most strangers apart without a look at the string. The collector's
// string sweep, which frees many of them, defers the growth while the table
// stays at most seven eighths full.
[[gnu::noinline]] static void grow_table(lua_State *L)
{
    StringTable *tb = &G(L)->strt;
    if (tb->size <= MAX_INT / 2)
        str_resize(L, tb->size * 2);
    else if (tb->nuse + 1 >= 2 * static_cast<lu_int32>(tb->size))
        mem_too_big(L); // no empty slot would be left
}

[[gnu::always_inline]] static inline void grow_for_one(lua_State *L)
{
    GlobalState *g = G(L);
    StringTable *tb = &g->strt;
    if (tb->nuse + 1 > static_cast<lu_int32>(tb->size) / 2 * 3 &&
        (g->gcstate != GCSsweepstring || tb->nuse + 1 > static_cast<lu_int32>(tb->size) / 4 * 7))
        grow_table(L);
}

// A string object for l bytes, not yet in the table; its bytes are the caller's.
static StringObject *alloc_string(lua_State *L, size_t l)
{
    if (l + 1 > MAX_SIZET - sizeof(StringObject))
        mem_too_big(L);
    StringObject *ts = new (mem_alloc(L, sizestring(l))) StringObject;
    ts->length = static_cast<lu_int32>(l);
    getstr(ts)[l] = '\0';
    return ts;
}

// No empty slot known: link_string looks for one.
constexpr size_t NO_SLOT = ~static_cast<size_t>(0);

// Enters ts, whose bytes hash to h and are in no other string, into the
// table: at the empty slot where the lookup of h stopped, when that lookup
// saw the table as it is, else at the first empty slot of its probe run.
[[gnu::always_inline]] static inline StringObject *link_string(lua_State *L, StringObject *ts, lu_int32 h,
                                                               size_t empty)
{
    GlobalState *g = G(L);
    StringTable *tb = &g->strt;
    ts->hashvalue = h;
    ts->marked = gc_white(g);
    ts->tt = LUA_TSTRING;
    ts->wordindex = 0;
    lu_int32 key = str_table_key(h);
    std::uint64_t slot = make_slot(ts, key);
    if (slot == 0) {
        mem_free(L, ts, sizestring(ts->length));
        mem_too_big(L); // an address the slots cannot hold
    }
    size_t i = empty != NO_SLOT ? empty : free_slot(tb, key);
    lua_assert(i == free_slot(tb, key));
    set_used(tb, i);
    __builtin_prefetch(&tb->ctrl[i], 1);
    __builtin_prefetch(&tb->slots[i], 1);
    if (tb->npending == STRING_PENDING)
        write_oldest_pending(tb);
    int at = (tb->pendingfirst + tb->npending) & (STRING_PENDING - 1);
    tb->pendingat[at] = i;
    tb->pendingslot[at] = slot;
    tb->pendingctrl[at] = str_ctrl_byte(key);
    tb->npending++;
    tb->nuse++;
    if (str_pooled(ts->length))
        tb->pooledbytes += sizestring(ts->length);
    return ts;
}

[[gnu::always_inline]] static inline StringObject *new_string(lua_State *L, const char *str, size_t l, lu_int32 h,
                                                              size_t empty)
{
    int size = G(L)->strt.size;
    grow_for_one(L);
    if (G(L)->strt.size != size)
        empty = NO_SLOT; // the table has grown
    StringObject *ts = alloc_string(L, l);
    std::memcpy(getstr(ts), str, l);
    return link_string(L, ts, h, empty);
}


// The interned string with these bytes, or null and the empty slot where
// the probe stopped.
[[gnu::always_inline]] static inline StringObject *find_string(lua_State *L, const char *str, size_t l, lu_int32 h,
                                                               size_t *empty)
{
    GlobalState *g = G(L);
    StringTable *tb = &g->strt;
    lua_assert(tb->size > 0 && (tb->size & (tb->size - 1)) == 0);
    size_t mask = 2 * static_cast<size_t>(tb->size) - 1;
    lu_int32 key = str_table_key(h);
    std::uint64_t tag = key & STRING_SLOT_HASH_MASK;
    lu_byte ctrl = str_ctrl_byte(key);
    size_t i = key & mask;
    str_prefetch_home(tb, h);
    for (; str_slot_used(tb, i); i = (i + 1) & mask) {
        lu_byte c = tb->ctrl[i];
        std::uint64_t slot;
        if (c == 0) {
            int at = pending_entry(tb, i); // one of the newest strings
            c = tb->pendingctrl[at];
            slot = tb->pendingslot[at];
        } else {
            slot = c == ctrl ? tb->slots[i] : 0;
        }
        if (c != ctrl)
            continue;
        if (((slot >> STRING_SLOT_HASH_SHIFT) & STRING_SLOT_HASH_MASK) != tag)
            continue;
        StringObject *ts = str_slot_string(slot);
        if (ts->hashvalue == h && ts->length == l && str_same_bytes(str, getstr(ts), l)) {
            GcObject *o = obj2gco(ts);
            if (gc_isdead(g, o))
                gc_changewhite(o); // judged dead but still in use: revive it
            return ts;
        }
    }
    *empty = i;
    return nullptr;
}

// The lookup and the making of a new string are inlined here, in the two
// ways in: every string a script makes passes through them, and the calls
// between them cost as much as a short string's probe.
[[gnu::always_inline]] static inline StringObject *intern(lua_State *L, const char *str, size_t l, lu_int32 h)
{
    size_t empty;
    StringObject *ts = find_string(L, str, l, h, &empty);
    return ts != nullptr ? ts : new_string(L, str, l, h, empty);
}

StringObject *str_new(lua_State *L, const char *str, size_t l)
{
    return intern(L, str, l, hash_bytes(str, l));
}

StringObject *str_new_hashed(lua_State *L, const char *str, size_t l, lu_int32 h)
{
    return intern(L, str, l, h);
}

char *str_reserve(lua_State *L, size_t l)
{
    grow_for_one(L);
    return getstr(alloc_string(L, l));
}

StringObject *str_intern_reserved(lua_State *L, char *bytes)
{
    StringObject *ts = reinterpret_cast<StringObject *>(bytes) - 1;
    size_t l = ts->length;
    lu_int32 h = hash_bytes(bytes, l);
    size_t empty;
    StringObject *old = find_string(L, bytes, l, h, &empty);
    if (old != nullptr) {
        mem_free(L, ts, sizestring(l));
        return old;
    }
    return link_string(L, ts, h, empty);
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
