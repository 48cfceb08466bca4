#include "script/lang/ltable.h"

#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "script/lang/ldebug.h"
#include "script/lang/ldo.h"
#include "script/lang/lgc.h"
#include "script/lang/lmem.h"
#include "script/lang/lpool.h"
#include "script/lang/lstate.h"

const HashNode dummynode_ = {{{nullptr}, LUA_TNIL}, {{{nullptr}, LUA_TNIL, 0, nullptr}}};

static HashNode *dummy()
{
    // Never written: every write path takes a free node first, and the dummy
    // never is one.
    return const_cast<HashNode *>(&dummynode_);
}

static HashNode *hashpow2(TableObject *t, lu_int32 n)
{
    return gnode(t, static_cast<int>(n & static_cast<lu_int32>(sizenode(t) - 1)));
}

// Odd divisors spread keys whose low bits are alike (pointers, doubles).
static HashNode *hashmod(TableObject *t, uint64_t n)
{
    return gnode(t, static_cast<int>(n % static_cast<uint64_t>((sizenode(t) - 1) | 1)));
}

static HashNode *hashnum(TableObject *t, lua_Number n)
{
    if (n == 0)
        return gnode(t, 0); // 0 and -0 are the same key
    uint64_t bits;
    static_assert(sizeof(bits) == sizeof(n));
    std::memcpy(&bits, &n, sizeof(n));
    lu_int32 sum = static_cast<lu_int32>(bits) + static_cast<lu_int32>(bits >> 32);
    return hashmod(t, sum);
}

HashNode *tbl_main_position(TableObject *t, const TaggedValue *key)
{
    switch (ttype(key)) {
    case LUA_TNUMBER:
        return hashnum(t, nvalue(key));
    case LUA_TSTRING:
        return hashpow2(t, rawtsvalue(key)->hashvalue);
    case LUA_TBOOLEAN:
        return hashpow2(t, static_cast<lu_int32>(bvalue(key)));
    case LUA_TLIGHTUSERDATA:
        return hashmod(t, reinterpret_cast<uintptr_t>(pvalue(key)));
    default:
        return hashmod(t, reinterpret_cast<uintptr_t>(gcvalue(key)));
    }
}

// The key as an array index candidate 1..MAXASIZE, or -1.
static int arrayindex(const TaggedValue *key)
{
    int32_t k;
    if (ttisnumber(key) && lua_number2int_exact(nvalue(key), &k))
        return k;
    return -1;
}

// The position of key in the traversal order (-1 for the start).
static int findindex(lua_State *L, TableObject *t, StkId key)
{
    if (ttisnil(key))
        return -1;
    int i = arrayindex(key);
    if (0 < i && i <= t->arraysize)
        return i - 1;
    GlobalState *g = G(L);
    int hint = g->nextindex - t->arraysize;
    if (g->nexttable == t && 0 <= hint && hint < sizenode(t) && luaO_rawequalObj(gkey(gnode(t, hint)), key))
        return g->nextindex; // a key is in one node only: this is its position
    HashNode *n = tbl_main_position(t, key);
    do {
        // A key collected after the traversal reached it is still found by its
        // object.
        if (luaO_rawequalObj(gkey(n), key) ||
            (ttype(gkey(n)) == LUA_TDEADKEY && iscollectable(key) && gcvalue(gkey(n)) == gcvalue(key))) {
            return static_cast<int>(n - gnode(t, 0)) + t->arraysize;
        }
        n = gnext(n);
    } while (n);
    luaG_runerror(L, "invalid key to 'next'");
}

int tbl_next(lua_State *L, TableObject *t, StkId key)
{
    int i = findindex(L, t, key);
    for (i++; i < t->arraysize; i++) {
        if (!ttisnil(&t->array[i])) {
            setnvalue(key, static_cast<lua_Number>(i + 1));
            setobj2s(L, key + 1, &t->array[i]);
            return 1;
        }
    }
    for (i -= t->arraysize; i < sizenode(t); i++) {
        if (!ttisnil(gval(gnode(t, i)))) {
            setobj2s(L, key, gkey(gnode(t, i)));
            setobj2s(L, key + 1, gval(gnode(t, i)));
            G(L)->nexttable = t;
            G(L)->nextindex = i + t->arraysize;
            return 1;
        }
    }
    return 0;
}

// ---- rehash ----

// nums[i] counts the integer keys k with 2^(i-1) < k <= 2^i (nums[0]: k = 1).
// Chooses the largest power of 2, n, such that more than half of 1..n would
// be used; returns the keys that go to the array part.
static int computesizes(const int nums[], int *narray)
{
    int a = 0;  // keys up to 2^i
    int na = 0; // keys that go to the array part
    int n = 0;  // optimal array size
    for (int i = 0, twotoi = 1; i <= MAXBITS && twotoi / 2 < *narray; i++, twotoi *= 2) {
        if (nums[i] > 0) {
            a += nums[i];
            if (a > twotoi / 2) {
                n = twotoi;
                na = a;
            }
        }
        if (a == *narray)
            break;
    }
    *narray = n;
    lua_assert(n / 2 <= na && na <= n);
    return na;
}

static int countint(const TaggedValue *key, int *nums)
{
    int k = arrayindex(key);
    if (0 < k && k <= MAXASIZE) {
        nums[obj_ceil_log2(static_cast<unsigned>(k))]++;
        return 1;
    }
    return 0;
}

static int numusearray(const TableObject *t, int *nums)
{
    int ause = 0;
    int i = 1; // traverses all array keys
    for (int lg = 0, ttlg = 1; lg <= MAXBITS; lg++, ttlg *= 2) {
        int lc = 0;
        int lim = ttlg;
        if (lim > t->arraysize) {
            lim = t->arraysize;
            if (i > lim)
                break;
        }
        // Counts the slice (2^(lg-1), 2^lg].
        for (; i <= lim; i++) {
            if (!ttisnil(&t->array[i - 1]))
                lc++;
        }
        nums[lg] += lc;
        ause += lc;
    }
    return ause;
}

static int numusehash(TableObject *t, int *nums, int *pnasize)
{
    int totaluse = 0;
    int ause = 0;
    int i = sizenode(t);
    while (i--) {
        HashNode *n = gnode(t, i);
        if (!ttisnil(gval(n))) {
            ause += countint(gkey(n), nums);
            totaluse++;
        }
    }
    *pnasize += ause;
    return totaluse;
}

static void setarrayvector(lua_State *L, TableObject *t, int size)
{
    if (tbl_inline(t, t->array)) {
        // Moves out of the table's block; the inline slots stay unused.
        TaggedValue *a = mem_new_vector<TaggedValue>(L, static_cast<size_t>(size));
        std::memcpy(a, t->array, sizeof(TaggedValue) * static_cast<size_t>(t->arraysize));
        t->array = a;
    } else {
        t->array = mem_resize_vector(L, t->array, static_cast<size_t>(t->arraysize), static_cast<size_t>(size));
    }
    for (int i = t->arraysize; i < size; i++)
        setnilvalue(&t->array[i]);
    t->arraysize = size;
}

// Installs 2^lsize free nodes.
static void setnodes(TableObject *t, HashNode *nodes, int lsize)
{
    int size = 1 << lsize;
    // A free node is all zero bits: nil key and value (tag 0), no next node,
    // and hash 0 (compared before the key's tag by tbl_find_strkey). Whole
    // cache lines written at once cost a big part far less than each
    // node's fields.
    static_assert(LUA_TNIL == 0 && std::is_trivially_copyable_v<HashNode>);
    std::memset(static_cast<void *>(nodes), 0, static_cast<size_t>(size) * sizeof(HashNode));
    t->hashpart = nodes;
    t->lsizenode = cast_byte(lsize);
    t->freepos = gnode(t, size);
}

static void setnodevector(lua_State *L, TableObject *t, int size)
{
    if (size == 0) {
        t->hashpart = dummy();
        t->lsizenode = 0;
        t->freepos = t->hashpart; // the dummy has no node to give
        return;
    }
    int lsize = obj_ceil_log2(static_cast<unsigned>(size));
    if (lsize > MAXBITS)
        luaG_runerror(L, "table overflow");
    HashNode *nodes = mem_new_vector<HashNode>(L, static_cast<size_t>(1) << lsize);
    // Keys land on nodes at random: a big part skips page-table walks on huge pages.
    pool_advise_huge(nodes, (static_cast<size_t>(1) << lsize) * sizeof(HashNode));
    setnodes(t, nodes, lsize);
}

struct ShrinkArgs {
    TableObject *t;
    int oldasize;
    int nasize;
};

static void shrink_array(lua_State *L, void *ud)
{
    ShrinkArgs *a = static_cast<ShrinkArgs *>(ud);
    if (tbl_inline(a->t, a->t->array))
        return; // shrinks in place
    a->t->array = mem_resize_vector(L, a->t->array, static_cast<size_t>(a->oldasize), static_cast<size_t>(a->nasize));
}

static TaggedValue *newkey(lua_State *L, TableObject *t, const TaggedValue *key, HashNode *mp, lu_int32 strhash);

// The main position of node n's key. A string key's hash is in the node:
// no read of the string.
static HashNode *node_main_position(TableObject *t, HashNode *n)
{
    return ttisstring(gkey(n)) ? hashpow2(t, n->i_key.nk.hash) : tbl_main_position(t, gkey(n));
}

// How many nodes ahead a resize asks for the new main positions of the keys
// it moves.
constexpr int TABLE_PREFETCH_DISTANCE = 16;

static void resize(lua_State *L, TableObject *t, int nasize, int nhsize)
{
    int oldasize = t->arraysize;
    int oldhsize = t->lsizenode;
    HashNode *nold = t->hashpart;
    if (nasize > oldasize)
        setarrayvector(L, t, nasize);
    setnodevector(L, t, nhsize);
    if (nasize < oldasize) {
        t->arraysize = nasize;
        // The vanishing slots move to the new hash part.
        for (int i = nasize; i < oldasize; i++) {
            if (!ttisnil(&t->array[i])) {
                TaggedValue v = t->array[i];
                setobj2t(L, tbl_setnum(L, t, i + 1), &v);
            }
        }
    }
    // The old keys are distinct and none is in the new part yet: each one
    // but the numbers goes straight to newkey, in the same order as ever,
    // which decides the nodes' placement.
    // The new main positions lie anywhere in the new part: later string
    // keys' ones are asked for early so that the misses overlap. Their hashes
    // come from the old nodes, so the strings themselves are never read.
    t->tmcache = 0;
    state_table_changed(G(L), t);
    for (int i = (1 << oldhsize) - 1; i >= 0; i--) {
        if (i >= TABLE_PREFETCH_DISTANCE) {
            HashNode *ahead = nold + i - TABLE_PREFETCH_DISTANCE;
            if (ttisstring(gkey(ahead)) && !ttisnil(gval(ahead)))
                __builtin_prefetch(hashpow2(t, ahead->i_key.nk.hash), 1);
        }
        HashNode *old = nold + i;
        if (ttisnil(gval(old)))
            continue;
        // A number key may belong to the grown array part now.
        TaggedValue *slot = ttisnumber(gkey(old)) ? tbl_set(L, t, gkey(old))
                                                  : newkey(L, t, gkey(old), node_main_position(t, old), old->i_key.nk.hash);
        setobj2t(L, slot, gval(old));
    }
    // The new hash part was sized for every entry: no insertion above may
    // have rehashed the table under this resize.
    lua_assert(t->arraysize == nasize);
    if (nold != dummy() && !tbl_inline(t, nold))
        mem_free_vector(L, nold, static_cast<size_t>(1) << oldhsize);
    if (nasize < oldasize) {
        // Shrinking last: an allocator that refuses leaves the old block
        // intact, so the entries go back into it and the table stays whole
        // before the memory error is passed on.
        ShrinkArgs args{t, oldasize, nasize};
        int status = luaD_rawrunprotected(L, shrink_array, &args);
        if (status != 0) {
            for (int i = nasize; i < oldasize; i++) {
                TaggedValue *p = const_cast<TaggedValue *>(tbl_getnum(t, i + 1));
                if (p != luaO_nilobject()) {
                    setobj2t(L, &t->array[i], p);
                    setnilvalue(p);
                }
            }
            t->arraysize = oldasize;
            luaD_throw(L, status);
        }
    }
}

void tbl_resize_array(lua_State *L, TableObject *t, int nasize)
{
    int nsize = isdummy(t) ? 0 : sizenode(t);
    // A shrinking array moves its vanishing entries to the hash part, which
    // must have room for them as well.
    for (int i = nasize; i < t->arraysize; i++) {
        if (!ttisnil(&t->array[i]))
            nsize++;
    }
    resize(L, t, nasize, nsize);
}

static void rehash(lua_State *L, TableObject *t, const TaggedValue *ek)
{
    int nums[MAXBITS + 1] = {};
    int nasize = numusearray(t, nums);
    int totaluse = nasize;
    totaluse += numusehash(t, nums, &nasize);
    nasize += countint(ek, nums);
    totaluse++;
    int na = computesizes(nums, &nasize);
    resize(L, t, nasize, totaluse - na);
}

// ---- creation ----

// Largest initial parts kept in the table's block: the small tables that
// constructors make; the space stays with the table, so big parts go apart.
constexpr size_t TABLE_INLINE_MAX = 448;
constexpr int TABLE_INLINE_MAX_ARRAY = TABLE_INLINE_MAX / sizeof(TaggedValue);
constexpr int TABLE_INLINE_MAX_LSIZE = 3;
static_assert(sizeof(HashNode) << TABLE_INLINE_MAX_LSIZE <= TABLE_INLINE_MAX);
static_assert(TABLE_INLINE_MAX / 8 <= 255 && sizeof(HashNode) % 8 == 0 && sizeof(TaggedValue) % 8 == 0);

TableObject *tbl_new(lua_State *L, int narray, int nhash)
{
    // The parts' bytes when both are small enough to share the block.
    size_t inlinebytes = 0;
    int lsize = nhash > 0 ? obj_ceil_log2(static_cast<unsigned>(nhash)) : -1;
    if (0 <= narray && narray <= TABLE_INLINE_MAX_ARRAY && lsize <= TABLE_INLINE_MAX_LSIZE) {
        inlinebytes = sizeof(TaggedValue) * static_cast<size_t>(narray);
        if (lsize >= 0)
            inlinebytes += sizeof(HashNode) << lsize;
        if (inlinebytes > TABLE_INLINE_MAX)
            inlinebytes = 0;
    }
    TableObject *t = new (mem_alloc(L, sizeof(TableObject) + inlinebytes)) TableObject;
    gc_link(L, obj2gco(t), LUA_TTABLE);
    t->metatable = nullptr;
    t->tmcache = static_cast<lu_byte>(~0u);
    t->inchain = 0;
    t->inlinewords = static_cast<lu_byte>(inlinebytes / 8);
    // Consistent before any allocation below can fail.
    t->array = nullptr;
    t->arraysize = 0;
    t->lsizenode = 0;
    t->hashpart = dummy();
    t->freepos = t->hashpart;
    t->gclist = nullptr;
    if (inlinebytes == 0) {
        setarrayvector(L, t, narray);
        setnodevector(L, t, nhash);
        return t;
    }
    // The nodes first, beside the fields a lookup reads; then the array.
    char *space = reinterpret_cast<char *>(t + 1);
    if (lsize >= 0) {
        setnodes(t, reinterpret_cast<HashNode *>(space), lsize);
        space += sizeof(HashNode) << lsize;
    }
    if (narray > 0) {
        t->array = reinterpret_cast<TaggedValue *>(space);
        for (int i = 0; i < narray; i++)
            setnilvalue(&t->array[i]);
        t->arraysize = narray;
    }
    return t;
}

void tbl_free(lua_State *L, TableObject *t)
{
    if (!isdummy(t) && !tbl_inline(t, t->hashpart))
        mem_free_vector(L, t->hashpart, static_cast<size_t>(sizenode(t)));
    if (t->arraysize > 0 && !tbl_inline(t, t->array))
        mem_free_vector(L, t->array, static_cast<size_t>(t->arraysize));
    mem_free(L, t, tbl_block_size(t));
}

static HashNode *getfreepos(TableObject *t)
{
    while (t->freepos > t->hashpart) {
        t->freepos--;
        if (ttisnil(gkey(t->freepos)))
            return t->freepos;
    }
    return nullptr;
}

// Inserts a key that is not in the table, whose main position is mp (and
// whose hash is strhash when it is a string). A key whose main position is
// taken by a node of another chain moves that node to a free one; otherwise
// the new key takes a free node chained after its main position.
static TaggedValue *newkey(lua_State *L, TableObject *t, const TaggedValue *key, HashNode *mp, lu_int32 strhash)
{
    if (!ttisnil(gval(mp)) || mp == dummy()) {
        HashNode *n = getfreepos(t);
        if (n == nullptr) {
            rehash(L, t, key);
            return tbl_set(L, t, key);
        }
        lua_assert(n != dummy());
        // A string occupant's hash is in its node: no read of the string.
        HashNode *othern = node_main_position(t, mp);
        if (othern != mp) {
            while (gnext(othern) != mp)
                othern = gnext(othern);
            gnext(othern) = n;
            *n = *mp;
            gnext(mp) = nullptr;
            setnilvalue(gval(mp));
        } else {
            gnext(n) = gnext(mp);
            gnext(mp) = n;
            mp = n;
        }
    }
    gkey(mp)->value = key->value;
    gkey(mp)->tt = key->tt;
    if (ttisstring(key))
        mp->i_key.nk.hash = strhash;
    gc_barrier_key(L, t, key);
    lua_assert(ttisnil(gval(mp)));
    return gval(mp);
}

// The same, finding the key's main position and hash.
static TaggedValue *newkey(lua_State *L, TableObject *t, const TaggedValue *key)
{
    lu_int32 strhash = ttisstring(key) ? rawtsvalue(key)->hashvalue : 0;
    return newkey(L, t, key, tbl_main_position(t, key), strhash);
}

// ---- lookup ----

const TaggedValue *tbl_getnum(TableObject *t, int key)
{
    // One unsigned comparison covers 1 <= key <= arraysize.
    if (static_cast<lu_int32>(key) - 1u < static_cast<lu_int32>(t->arraysize))
        return &t->array[key - 1];
    lua_Number nk = static_cast<lua_Number>(key);
    HashNode *n = hashnum(t, nk);
    do {
        if (ttisnumber(gkey(n)) && nvalue(gkey(n)) == nk)
            return gval(n);
        n = gnext(n);
    } while (n);
    return luaO_nilobject();
}

const TaggedValue *tbl_get(TableObject *t, const TaggedValue *key)
{
    switch (ttype(key)) {
    case LUA_TNIL:
        return luaO_nilobject();
    case LUA_TSTRING:
        return tbl_getstr(t, rawtsvalue(key));
    case LUA_TNUMBER: {
        int32_t k;
        if (lua_number2int_exact(nvalue(key), &k))
            return tbl_getnum(t, k);
        if (std::isnan(nvalue(key)))
            return luaO_nilobject(); // a NaN key is never stored
        break;
    }
    default:
        break;
    }
    HashNode *n = tbl_main_position(t, key);
    do {
        if (luaO_rawequalObj(gkey(n), key))
            return gval(n);
        n = gnext(n);
    } while (n);
    return luaO_nilobject();
}

TaggedValue *tbl_set(lua_State *L, TableObject *t, const TaggedValue *key)
{
    const TaggedValue *p = tbl_get(t, key);
    t->tmcache = 0;
    state_table_changed(G(L), t);
    if (p != luaO_nilobject())
        return const_cast<TaggedValue *>(p);
    if (ttisnil(key))
        luaG_runerror(L, "table index is nil");
    if (ttisnumber(key) && std::isnan(nvalue(key)))
        luaG_runerror(L, "table index is NaN");
    return newkey(L, t, key);
}

TaggedValue *tbl_setnum(lua_State *L, TableObject *t, int key)
{
    state_table_changed(G(L), t);
    const TaggedValue *p = tbl_getnum(t, key);
    if (p != luaO_nilobject())
        return const_cast<TaggedValue *>(p);
    TaggedValue k;
    setnvalue(&k, static_cast<lua_Number>(key));
    return newkey(L, t, &k);
}

TaggedValue *tbl_setstr(lua_State *L, TableObject *t, StringObject *key)
{
    state_table_changed(G(L), t);
    const TaggedValue *p = tbl_getstr(t, key);
    if (p != luaO_nilobject())
        return const_cast<TaggedValue *>(p);
    TaggedValue k;
    setsvalue(L, &k, key);
    return newkey(L, t, &k);
}

TaggedValue *tbl_setstr_absent(lua_State *L, TableObject *t, StringObject *key)
{
    lua_assert(tbl_getstr(t, key) == luaO_nilobject());
    state_table_changed(G(L), t);
    TaggedValue k;
    setsvalue(L, &k, key);
    return newkey(L, t, &k);
}

// ---- length ----

static int unbound_search(TableObject *t, unsigned int j)
{
    unsigned int i = j; // i is zero or a present index
    j++;
    // Finds i and j with t[i] present and t[j] absent.
    while (!ttisnil(tbl_getnum(t, static_cast<int>(j)))) {
        i = j;
        j *= 2;
        if (j > static_cast<unsigned int>(MAX_INT)) {
            // Overflow: a table built to defeat the search; count linearly.
            i = 1;
            while (!ttisnil(tbl_getnum(t, static_cast<int>(i))))
                i++;
            return static_cast<int>(i - 1);
        }
    }
    while (j - i > 1) {
        unsigned int m = (i + j) / 2;
        if (ttisnil(tbl_getnum(t, static_cast<int>(m))))
            j = m;
        else
            i = m;
    }
    return static_cast<int>(i);
}

// Whether the binary search over array slots 1..n (slot n absent) ends at
// h < n. It does exactly when every slot it probes on the way to h answers as
// that way needs: present at or below h, absent above. The probes follow from
// h alone, so they load side by side instead of each waiting for the last.
static bool array_search_ends_at(const TaggedValue *array, unsigned int n, unsigned int h)
{
    bool ok = true;
    if ((n & (n - 1)) == 0) {
        // With n a power of two the probe of the step of half-width s is h
        // with the bits below 2s cleared and bit s set, and the way goes up
        // exactly where h has bit s: no step waits for the one before.
        for (unsigned int s = n / 2; s > 0; s /= 2) {
            unsigned int m = (h & ~(2 * s - 1)) | s;
            ok &= ((h & s) != 0) != ttisnil(&array[m - 1]);
        }
        return ok;
    }
    unsigned int i = 0;
    unsigned int j = n;
    while (j - i > 1) {
        unsigned int m = (i + j) / 2;
        bool below = m <= h;
        ok &= below != ttisnil(&array[m - 1]);
        i = below ? m : i;
        j = below ? j : m;
    }
    return ok;
}

// The border the binary search over the array part finds when slot n is
// absent. The last answer, or one past it after an append, is tried first:
// it is returned only when the search would end there too, so holes give the
// same border as ever.
static unsigned int array_border(TableObject *t, unsigned int n)
{
    const TaggedValue *array = t->array;
    unsigned int h = t->lenhint + 1;
    if (h < n && !ttisnil(&array[h - 1]) && ttisnil(&array[h]) && array_search_ends_at(array, n, h)) {
        t->lenhint = h;
        return h;
    }
    h--;
    if (h < n && (h == 0 || !ttisnil(&array[h - 1])) && ttisnil(&array[h]) && array_search_ends_at(array, n, h))
        return h;
    // The steps near the border go either way at random; selects instead of
    // branches keep mispredictions from costing most of the search.
    unsigned int i = 0;
    unsigned int j = n;
    while (j - i > 1) {
        unsigned int m = (i + j) / 2;
        bool absent = ttisnil(&array[m - 1]);
        i = absent ? i : m;
        j = absent ? m : j;
    }
    t->lenhint = i;
    return i;
}

int tbl_length(TableObject *t)
{
    unsigned int j = static_cast<unsigned int>(t->arraysize);
    if (j > 0 && ttisnil(&t->array[j - 1]))
        return static_cast<int>(array_border(t, j));
    if (isdummy(t))
        return static_cast<int>(j);
    return unbound_search(t, j);
}
