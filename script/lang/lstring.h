// lstring.h - interned strings and full userdata.
//
// Every string is interned in the state's StringTable: equal bytes give the
// same StringObject, so string equality is identity. Strings are immutable and
// live until the collector frees them (fixed ones until the state closes).
// The table doubles when it is three quarters full. Creating a string or
// userdata can raise the memory error or "memory allocation error: block too
// big". Thread: the state's one thread.
#pragma once

#include <cstdint>
#include <cstring>

#include "script/lang/lmem.h"
#include "script/lang/lobject.h"
#include "script/lang/lpool.h"
#include "script/lang/lstate.h"

// Bytes of a string object with l characters, and of a userdata's block.
inline size_t sizestring(size_t l) { return sizeof(StringObject) + l + 1; }
inline size_t sizeudata(const UserdataObject *u) { return sizeof(UserdataObject) + u->length; }

// Whether a string of l characters takes a small block, which a pool
// (lpool.h) serves from its slabs.
inline bool str_pooled(size_t l) { return sizestring(l) <= POOL_MAX_BLOCK; }

// The hash of l bytes: all of them below 32 bytes, every step-th one from the
// end (step = l / 32 + 1) above.
lu_int32 str_hash(const char *s, size_t l);

// The interned string with these bytes.
StringObject *str_new(lua_State *L, const char *s, size_t l);
inline StringObject *str_new(lua_State *L, const char *s) { return str_new(L, s, std::strlen(s)); }
// The same, for a caller that already has h = str_hash(s, l).
StringObject *str_new_hashed(lua_State *L, const char *s, size_t l, lu_int32 h);

// Building a string in place, for a result too big to write twice (a join of
// a whole table): str_reserve answers room for l bytes of a string not yet
// interned; the caller writes them and hands the room to str_intern_reserved,
// which answers the interned string (the room's own, or an older one with the
// same bytes, and then the room is freed). Nothing in between may raise an
// error or run the collector, or the room leaks.
char *str_reserve(lua_State *L, size_t l);
StringObject *str_intern_reserved(lua_State *L, char *bytes);

// Whether l bytes at a and b are equal. Most keys are short: two loads of
// each side that overlap in the middle decide those without a call.
inline bool str_same_bytes(const char *a, const char *b, size_t l)
{
    auto load8 = [](const char *p) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    };
    auto load4 = [](const char *p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    };
    if (l >= 8 && l <= 16)
        return ((load8(a) ^ load8(b)) | (load8(a + l - 8) ^ load8(b + l - 8))) == 0;
    if (l >= 4 && l < 8)
        return ((load4(a) ^ load4(b)) | (load4(a + l - 4) ^ load4(b + l - 4))) == 0;
    return std::memcmp(a, b, l) == 0;
}

// How many slots ahead the walks over the whole table (rehashing, the
// collector's sweep) prefetch their strings.
constexpr int STRING_PREFETCH_DISTANCE = 64;

// A string-table slot: the string's address divided by 8 in the low 44 bits
// (objects are 8-byte aligned, and every user-space address on the
// supported systems lies below 2^47), the low 19 bits of its table key
// (str_table_key) above them, and the top bit set when the string does not
// take a small block (STRING_SLOT_BIG); 0 when empty.
constexpr int STRING_SLOT_HASH_SHIFT = 44;
constexpr std::uint64_t STRING_ADDRESS_MASK = (std::uint64_t(1) << STRING_SLOT_HASH_SHIFT) - 1;
constexpr lu_int32 STRING_SLOT_HASH_MASK = (lu_int32(1) << (63 - STRING_SLOT_HASH_SHIFT)) - 1;
constexpr std::uint64_t STRING_SLOT_BIG = std::uint64_t(1) << 63;
inline StringObject *str_slot_string(std::uint64_t slot)
{
    return reinterpret_cast<StringObject *>(static_cast<std::uintptr_t>((slot & STRING_ADDRESS_MASK) << 3));
}

// A string's place in the string table comes from its hash mixed once
// more, its table key: the hash's low bits follow the bytes of short strings
// that differ little (numbers written out, names with a counter) so closely
// that their homes bunch into long runs, and a lookup that misses walks its
// run to the end. The slots and control bytes keep bits of the key.
inline lu_int32 str_table_key(lu_int32 h)
{
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// A slot's control byte for table key k: 0 when empty, else the high bit
// and bits 19 to 25 of the key.
inline lu_byte str_ctrl_byte(lu_int32 h) { return static_cast<lu_byte>(0x80 | ((h >> 19) & 0x7F)); }

// The low 26 bits of the table key of the string in a slot with control
// byte c:
// enough for its home in any table of up to 2^26 slots, so that growing the
// table and moving strings back after a removal need not read the strings.
constexpr std::size_t STRING_SLOT_HASH_LIMIT = std::size_t(1) << 26;
inline lu_int32 str_slot_hash_bits(std::uint64_t slot, lu_byte c)
{
    return (static_cast<lu_int32>(slot >> STRING_SLOT_HASH_SHIFT) & STRING_SLOT_HASH_MASK) |
           (static_cast<lu_int32>(c & 0x7F) << 19);
}

// Whether slot i holds a string (or one whose slot is pending).
inline bool str_slot_used(const StringTable *tb, std::size_t i)
{
    return ((tb->used[i >> 6] >> (i & 63)) & 1) != 0;
}

// Empties slot i, which holds a string (not a pending one).
inline void str_clear_slot(StringTable *tb, std::size_t i)
{
    tb->slots[i] = 0;
    tb->ctrl[i] = 0;
    tb->used[i >> 6] &= ~(std::uint64_t(1) << (i & 63));
}

// Asks for the control byte and the slot where the probe for the string of
// hash h starts:
// the bits and control bytes decide most probes, and the control byte and
// the slot, far bigger, are asked for at once so that a hit does not wait
// for them one after the other.
inline void str_prefetch_home(const StringTable *tb, lu_int32 h)
{
    std::size_t i = str_table_key(h) & (2 * static_cast<std::size_t>(tb->size) - 1);
    __builtin_prefetch(&tb->ctrl[i]);
    __builtin_prefetch(&tb->slots[i]);
}

// Whether no interned string can have bytes that hash to h: no slot of
// the probe run from h's home has the control byte such a string's slot
// would have. The control bytes are few enough to stay in the cache, unlike
// the slots and the strings. A long run answers false without a verdict.
bool str_absent(const StringTable *tb, lu_int32 h);

// Writes the slots of the newest strings, which str_new leaves pending for a
// while; before anything walks or edits the slots.
void str_write_pending_slots(StringTable *tb);
inline void str_write_pending(StringTable *tb)
{
    if (tb->npending != 0)
        str_write_pending_slots(tb);
}

// Rehashes the string table for newsize (a power of 2) sweep units. During
// the collector's string sweep, the sweep starts over: the strings have
// moved, and sweeping a live one twice only whitens it again.
void str_resize(lua_State *L, int newsize);

// Empties slot i of the string table (its string is being freed), moving the
// later strings of its probe run back so that lookups still find them. Only
// strings after i in the run move, into i or later slots.
void str_remove_slot(lua_State *L, std::size_t i);

// Frees an interned string, whose slot is empty or about to be.
inline void str_free(lua_State *L, StringObject *ts)
{
    StringTable *tb = &G(L)->strt;
    tb->nuse--;
    if (str_pooled(ts->length))
        tb->pooledbytes -= sizestring(ts->length);
    mem_free(L, ts, sizestring(ts->length));
}

// Frees every string as a state on a pool (lpool.h) closes: only those in
// big blocks one by one, as the pool's release takes back the slabs of the
// small ones, which nothing reads again.
void str_free_big(lua_State *L);

// Frees the string table's slots when the state closes (no string is left).
void str_free_table(lua_State *L);

// Marks s as never collected.
void str_fix(StringObject *s);

// A new full userdata of s payload bytes with environment e and no metatable,
// linked right after the main thread.
UserdataObject *str_new_userdata(lua_State *L, size_t s, TableObject *e);
