// lpool.h - a lua_Alloc front that serves small blocks from free lists.
//
// The runtime makes and frees many small objects (strings, tables, closures,
// upvalues, node arrays); a general-purpose heap spends much of a script's
// time on them. A BlockPool keeps one free list per 16-byte size class up to
// POOL_MAX_BLOCK bytes and carves new blocks from slabs it takes from the
// backing allocator. Medium blocks (POOL_MEDIUM_BLOCK bytes up to
// POOL_HUGE_BLOCK: big arrays, the string table, long strings) come in
// power-of-two classes from slabs of their own, which lie in huge pages;
// the blocks between go to the backing allocator, and huge ones (of
// POOL_HUGE_BLOCK bytes and more) start on a huge-page boundary.
// Slabs go back only when the pool is released, so the backing allocator sees
// a state's small objects as the slabs that hold them; they grow with the
// state. When the small blocks need a new slab, memory the pool already has
// and nothing uses serves first: a freed medium block (the largest), or the
// last freed huge block, which the pool keeps for this (one, of up to
// POOL_SPARE_LIMIT bytes): a growing array or string table leaves its old
// blocks behind, and fresh memory costs a fault and a clearing on its first
// touch. Every block is aligned
// to 16 bytes when the backing allocator's blocks are.
//
// Use: lua_newstate(pool_alloc, &pool), and release the pool (or destroy it)
// only after lua_close, which leaves the blocks of small strings to the
// release instead of freeing them one by one. The runtime always tells the
// allocator a block's size, which is what finds its class. Thread: the
// state's one thread.
#pragma once

#include <cstddef>

#include "script/lang/lua.h"

inline constexpr size_t POOL_GRAIN = 16;
// Large enough for a new thread's stack (50 slots): coroutines are made and
// collected in batches, and each would otherwise cost a heap round trip.
inline constexpr size_t POOL_MAX_BLOCK = 1024;
inline constexpr size_t POOL_CLASSES = POOL_MAX_BLOCK / POOL_GRAIN;
// The first slab's size; each later one doubles, up to POOL_MAX_SLAB.
inline constexpr size_t POOL_SLAB_SIZE = 64 * 1024;
inline constexpr size_t POOL_MAX_SLAB = 8 * 1024 * 1024;
// Slabs of this size and more are asked for with this much to spare,
// and carved from a boundary of it (a huge page).
inline constexpr size_t POOL_HUGE_PAGE = 2 * 1024 * 1024;
// Blocks of this size and more are asked for with a huge page to spare too,
// and start on its boundary; a resize of one moves it.
inline constexpr size_t POOL_HUGE_BLOCK = 2 * POOL_HUGE_PAGE;
// Medium blocks: from this size up to POOL_HUGE_BLOCK, rounded up to a power
// of two. A block the backing allocator maps afresh is first touched a page
// at a time, and on a virtual machine each such fault can cost more than the
// work done with the page; a growing array or string table would take a new
// block each time it doubles. From the pool's own huge pages they cost one
// fault per 2 MB, and a freed one serves the next block of its class
// already touched.
inline constexpr size_t POOL_MEDIUM_BLOCK = 64 * 1024;
inline constexpr size_t POOL_MEDIUM_CLASSES = 7; // 64 KB, 128 KB, ... 4 MB
static_assert(POOL_MEDIUM_BLOCK << (POOL_MEDIUM_CLASSES - 1) == POOL_HUGE_BLOCK);
// The largest freed huge block kept to become a slab; a bigger one goes back
// at once.
inline constexpr size_t POOL_SPARE_LIMIT = 2 * POOL_MAX_SLAB;

struct BlockPool {
    BlockPool(lua_Alloc backing, void *backingUd) : backing(backing), backingUd(backingUd) {}
    ~BlockPool() { pool_release(this); }
    BlockPool(const BlockPool &) = delete;
    BlockPool &operator=(const BlockPool &) = delete;

    friend void pool_release(BlockPool *pool);

    lua_Alloc backing;
    void *backingUd;
    void *freeLists[POOL_CLASSES] = {};
    void *slabs = nullptr; // each slab's first word links to the next, its second holds its size
    size_t nextSlabSize = POOL_SLAB_SIZE;
    char *bump = nullptr;  // the unused rest of the newest slab
    char *bumpEnd = nullptr;
    void *mediumLists[POOL_MEDIUM_CLASSES] = {};
    char *mediumBump = nullptr; // the unused rest of the newest medium slab
    char *mediumEnd = nullptr;
    size_t nextMediumSlabSize = POOL_HUGE_PAGE; // doubles up to POOL_MAX_SLAB
    void *spare = nullptr; // a freed huge block kept for the next slab, or null
    size_t spareSize = 0;
};

// The lua_Alloc of a pool: ud is the BlockPool.
void *pool_alloc(void *ud, void *block, size_t osize, size_t nsize);

// Asks the system to back the 2 MB-aligned pages inside [p, p + n) with huge
// pages where it can. For big blocks touched at random (the string table, the
// largest slabs), so that each access is not also a page-table walk; only
// advice, nothing observable changes. Call before the block's first touch.
void pool_advise_huge(void *p, size_t n);

// Gives every slab back to the backing allocator; every block of the pool is
// gone. The pool can serve again afterwards.
void pool_release(BlockPool *pool);
