// ltable.h - tables: an array part for keys 1..arraysize and a hash part.
//
// A table is a collectable object; its parts are replaced only by a resize,
// which happens when an insertion finds no free hash node (rehash) or when
// asked (tbl_resize_array). Pointers to value slots returned here are valid
// until the next insertion into the same table. Lookups never raise errors and
// return luaO_nilobject() when the key is absent. Stores raise run-time
// errors: "table index is nil", "table index is NaN", "table overflow",
// "invalid key to 'next'", and the memory errors.
//
// NaN keys: comparisons follow IEEE, so a NaN equals nothing. Reading with a
// NaN key therefore finds nothing, and storing with one raises "table index is
// NaN" (a NaN key could never be found again).
//
// Thread: the state's one thread.
#pragma once

#include <cstdint>

#include "script/lang/lobject.h"
#include "script/lang/lstring.h"

// Largest log2 of the hash part, and the largest array index a rehash counts.
#define MAXBITS 26
#define MAXASIZE (1 << MAXBITS)

// The shared, never written, node of every table with no hash part.
extern const HashNode dummynode_;

inline HashNode *gnode(TableObject *t, int i) { return &t->hashpart[i]; }
inline TaggedValue *gkey(HashNode *n) { return &n->i_key.tvk; }
inline TaggedValue *gval(HashNode *n) { return &n->i_val; }
inline HashNode *&gnext(HashNode *n) { return n->i_key.nk.next; }
inline int sizenode(const TableObject *t) { return 1 << t->lsizenode; }
inline bool isdummy(const TableObject *t) { return t->hashpart == &dummynode_; }

// A new table with `narray` array slots and room for `nhash` hash entries.
// Small initial parts share the table's block (one allocation, and the
// collector finds them beside the table); a resize moves them out for good,
// the space staying with the table until it is freed.
TableObject *tbl_new(lua_State *L, int narray, int nhash);
void tbl_free(lua_State *L, TableObject *t);

// The bytes of the table's own block, and whether p lies in its inline space.
inline size_t tbl_block_size(const TableObject *t) { return sizeof(TableObject) + 8 * static_cast<size_t>(t->inlinewords); }
inline bool tbl_inline(const TableObject *t, const void *p)
{
    // As integers: p may lie in another block altogether.
    std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(t + 1);
    std::uintptr_t q = reinterpret_cast<std::uintptr_t>(p);
    return q - begin < 8 * static_cast<std::uintptr_t>(t->inlinewords);
}

// The value of a key without metamethods, or the shared nil when absent.
const TaggedValue *tbl_get(TableObject *t, const TaggedValue *key);
const TaggedValue *tbl_getnum(TableObject *t, int key);
// Inline: the virtual machine's field and method accesses come here.
inline const TaggedValue *tbl_getstr(TableObject *t, StringObject *key)
{
    HashNode *n = t->hashpart + (key->hashvalue & ((1u << t->lsizenode) - 1u));
    do {
        // The pointer first: alone it rules out nearly every other key.
        if (n->i_key.nk.value.gc == obj2gco(key) && n->i_key.nk.tt == LUA_TSTRING)
            return gval(n);
        n = gnext(n);
    } while (n);
    return luaO_nilobject();
}

// The string key of t with the l bytes at s, whose hash is h, among the
// entries holding a value; null when there is none. The hash kept in each
// node passes over the other keys without reading their strings. Interning
// makes equal strings one object, so the key found is the string that
// interning these bytes gives, and a table entry keeps its key alive.
inline StringObject *tbl_find_strkey(TableObject *t, const char *s, size_t l, lu_int32 h)
{
    HashNode *n = gnode(t, static_cast<int>(h & static_cast<lu_int32>(sizenode(t) - 1)));
    do {
        if (n->i_key.nk.hash == h && ttisstring(gkey(n)) && !ttisnil(gval(n))) {
            StringObject *ts = rawtsvalue(gkey(n));
            if (ts->length == l && str_same_bytes(s, getstr(ts), l))
                return ts;
        }
        n = gnext(n);
    } while (n);
    return nullptr;
}

// The value slot of key, created (holding nil) when absent. tbl_set also
// clears the table's tmcache, since the store may add a metamethod; callers
// store the value and apply the collector's barrier.
TaggedValue *tbl_set(lua_State *L, TableObject *t, const TaggedValue *key);
TaggedValue *tbl_setnum(lua_State *L, TableObject *t, int key);
TaggedValue *tbl_setstr(lua_State *L, TableObject *t, StringObject *key);
// The same for a key known to be absent from t (a string made just now):
// the entry is added without looking for the key first.
TaggedValue *tbl_setstr_absent(lua_State *L, TableObject *t, StringObject *key);

// Writes the key after *key and its value into key[0] and key[1]: 1, or 0 at
// the end. A nil key starts the traversal.
int tbl_next(lua_State *L, TableObject *t, StkId key);

// A border of t (the length operator).
int tbl_length(TableObject *t);

// Sets the array part to nasize slots, keeping the hash part's size.
void tbl_resize_array(lua_State *L, TableObject *t, int nasize);

// The node where a key's collision chain starts (exposed for the collector
// and tests).
HashNode *tbl_main_position(TableObject *t, const TaggedValue *key);
