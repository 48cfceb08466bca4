#include "script/lang/lpool.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include <sys/mman.h>

// GCC names AddressSanitizer with a macro, clang only as a feature.
#if defined(__SANITIZE_ADDRESS__)
#define POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POOL_ASAN 1
#endif
#endif

#if defined(POOL_ASAN)
#include <sanitizer/asan_interface.h>
// Free and not yet carved memory stays poisoned, so that the sanitizer still
// catches a use of a freed object that the pool holds.
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POOL_POISON(p, n) static_cast<void>(0)
#define POOL_UNPOISON(p, n) static_cast<void>(0)
#endif

constexpr std::uintptr_t HUGE_PAGE = POOL_HUGE_PAGE; // as an address step

void pool_advise_huge(void *p, size_t n)
{
#if defined(MADV_HUGEPAGE)
    std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(HUGE_PAGE - 1);
    if (begin < end)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE); // advice: a refusal changes nothing
#else
    static_cast<void>(p);
    static_cast<void>(n);
#endif
}

namespace {

// A slab's header: the link to the previous slab and the slab's size, padded
// to the grain so that the blocks after it keep the slab's alignment.
constexpr size_t SLAB_HEADER = POOL_GRAIN;
static_assert(SLAB_HEADER >= 2 * sizeof(void *));

inline size_t size_class(size_t size) { return (size - 1) / POOL_GRAIN; }

inline void give_block(BlockPool *pool, void *block, size_t cls)
{
    std::memcpy(block, &pool->freeLists[cls], sizeof(void *));
    pool->freeLists[cls] = block;
    POOL_POISON(block, (cls + 1) * POOL_GRAIN);
}

// A new slab joins the pool's list (given back at its release, its size in
// its header); its body is poisoned until carved.
void link_slab(BlockPool *pool, char *slab, size_t slabSize)
{
    std::memcpy(slab, &pool->slabs, sizeof(void *));
    std::memcpy(slab + sizeof(void *), &slabSize, sizeof(size_t));
    pool->slabs = slab;
    POOL_POISON(slab + SLAB_HEADER, slabSize - SLAB_HEADER);
}

// The first huge-page boundary at or after p.
char *huge_page_from(char *p)
{
    std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p);
    return p + (((at + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1)) - at);
}

// size bytes carved from a slab's unused rest, which starts at bump.
void *carve(char *&bump, size_t size)
{
    void *b = bump;
    bump += size;
    POOL_UNPOISON(b, size);
    return b;
}

// The newest slab's unused rest, too small for the block wanted, goes to the
// free lists of the classes it still fits, largest pieces first; the small
// blocks are then carved from [from, to).
void bump_into(BlockPool *pool, char *from, char *to)
{
    while (static_cast<size_t>(pool->bumpEnd - pool->bump) >= POOL_GRAIN) {
        size_t rest = static_cast<size_t>(pool->bumpEnd - pool->bump);
        size_t piece = rest < POOL_MAX_BLOCK ? rest - rest % POOL_GRAIN : POOL_MAX_BLOCK;
        char *b = pool->bump;
        pool->bump += piece;
        POOL_UNPOISON(b, piece);
        give_block(pool, b, size_class(piece));
    }
    pool->bump = from;
    pool->bumpEnd = to;
}

inline size_t medium_size(size_t cls) { return POOL_MEDIUM_BLOCK << cls; }

// Where the backing's block of a huge block starts (the word before it).
char *huge_raw(void *block)
{
    char *raw;
    std::memcpy(&raw, static_cast<char *>(block) - sizeof(char *), sizeof(char *));
    return raw;
}

// Memory the pool has and nothing uses, made the small blocks' new slab:
// the kept huge block, else the largest freed medium block. Answers whether
// there was any. The huge block joins the slab list whole (its backing
// block), to go back at the release; a medium block stays part of its
// medium slab. Either stays poisoned until carved.
bool reuse_for_slab(BlockPool *pool)
{
    if (pool->spare != nullptr) {
        char *block = static_cast<char *>(pool->spare);
        char *raw = huge_raw(block);
        char *end = block + pool->spareSize;
        size_t rawSize = pool->spareSize + HUGE_PAGE;
        pool->spare = nullptr;
        pool->spareSize = 0;
        POOL_UNPOISON(raw, rawSize);
        link_slab(pool, raw, rawSize);
        // The slab's header may take the first bytes of a block that started
        // right after the backing's own start.
        char *from = block < raw + SLAB_HEADER ? raw + SLAB_HEADER : block;
        bump_into(pool, from, end);
        return true;
    }
    for (size_t cls = POOL_MEDIUM_CLASSES; cls-- > 0;) {
        char *block = static_cast<char *>(pool->mediumLists[cls]);
        if (block == nullptr)
            continue;
        POOL_UNPOISON(block, sizeof(void *));
        std::memcpy(&pool->mediumLists[cls], block, sizeof(void *));
        POOL_POISON(block, sizeof(void *));
        bump_into(pool, block, block + medium_size(cls));
        return true;
    }
    return false;
}

void *take_block(BlockPool *pool, size_t cls)
{
    size_t size = (cls + 1) * POOL_GRAIN;
    void *block = pool->freeLists[cls];
    if (block != nullptr) {
        POOL_UNPOISON(block, size);
        std::memcpy(&pool->freeLists[cls], block, sizeof(void *));
        // Freed blocks lie anywhere in the slabs: reading the next one's
        // link is a cache miss unless it was asked for early.
        __builtin_prefetch(pool->freeLists[cls], 1);
        return block;
    }
    if (static_cast<size_t>(pool->bumpEnd - pool->bump) < size && !reuse_for_slab(pool)) {
        size_t usable = pool->nextSlabSize;
        // A big slab is asked for with a huge page to spare, and carved from
        // its first huge-page boundary on: all of what is carved then lies in
        // huge pages, whose first touch is one fault instead of 512. Of the
        // spared head only the slab's header is touched: it costs address
        // space only.
        size_t slabSize = usable >= HUGE_PAGE ? usable + HUGE_PAGE : usable;
        char *slab = static_cast<char *>(pool->backing(pool->backingUd, nullptr, 0, slabSize));
        if (slab == nullptr)
            return nullptr;
        if (usable < POOL_MAX_SLAB)
            pool->nextSlabSize = usable * 2;
        pool_advise_huge(slab, slabSize); // the big slabs' objects are reached at random too
        link_slab(pool, slab, slabSize);
        char *from = slab + SLAB_HEADER;
        if (slabSize != usable)
            from = huge_page_from(from);
        bump_into(pool, from, from + usable - SLAB_HEADER);
    }
    return carve(pool->bump, size);
}

// A huge block: one of at least POOL_HUGE_BLOCK bytes (the string table, big
// arrays). It comes from the backing allocator with a huge page to spare and
// starts on a huge-page boundary, so that its first touch is one fault per
// huge page; the word before it holds where the backing's block starts.
void *take_huge(BlockPool *pool, size_t size)
{
    char *raw = static_cast<char *>(pool->backing(pool->backingUd, nullptr, 0, size + HUGE_PAGE));
    if (raw == nullptr)
        return nullptr;
    // raw is 8-byte aligned: the boundary after its first word lies at most
    // HUGE_PAGE beyond it, so the block fits in the spare.
    char *block = huge_page_from(raw + sizeof(char *));
    std::memcpy(block - sizeof(char *), &raw, sizeof(char *));
    pool_advise_huge(block, size);
    return block;
}

void give_huge_back(BlockPool *pool, void *block, size_t size)
{
    pool->backing(pool->backingUd, huge_raw(block), size + HUGE_PAGE, 0);
}

// A freed huge block is kept for the next slab (the larger of it and the one
// kept already, up to POOL_SPARE_LIMIT); the other goes back.
void give_huge(BlockPool *pool, void *block, size_t size)
{
    if (size <= POOL_SPARE_LIMIT && size > pool->spareSize) {
        std::swap(block, pool->spare);
        std::swap(size, pool->spareSize);
        POOL_POISON(pool->spare, pool->spareSize);
        if (block == nullptr)
            return;
        POOL_UNPOISON(block, size); // the one kept before
    }
    give_huge_back(pool, block, size);
}

inline bool is_medium(size_t size) { return size >= POOL_MEDIUM_BLOCK && size < POOL_HUGE_BLOCK; }
inline bool is_large(size_t size) { return size > POOL_MAX_BLOCK && size < POOL_MEDIUM_BLOCK; }

// The class of a medium block of the given size, and the size of its blocks.
inline size_t medium_class(size_t size)
{
    return static_cast<size_t>(std::bit_width((size - 1) / POOL_MEDIUM_BLOCK));
}
void give_medium(BlockPool *pool, void *block, size_t cls)
{
    std::memcpy(block, &pool->mediumLists[cls], sizeof(void *));
    pool->mediumLists[cls] = block;
    POOL_POISON(block, medium_size(cls));
}

void *take_medium(BlockPool *pool, size_t cls)
{
    size_t size = medium_size(cls);
    void *block = pool->mediumLists[cls];
    if (block != nullptr) {
        POOL_UNPOISON(block, size);
        std::memcpy(&pool->mediumLists[cls], block, sizeof(void *));
        return block;
    }
    if (static_cast<size_t>(pool->mediumEnd - pool->mediumBump) < size) {
        // A new slab, carved from its first huge-page boundary on like the
        // big small-block slabs.
        size_t usable = pool->nextMediumSlabSize < size ? size : pool->nextMediumSlabSize;
        size_t slabSize = usable + HUGE_PAGE;
        char *slab = static_cast<char *>(pool->backing(pool->backingUd, nullptr, 0, slabSize));
        if (slab == nullptr)
            return nullptr;
        if (pool->nextMediumSlabSize < POOL_MAX_SLAB)
            pool->nextMediumSlabSize *= 2;
        pool_advise_huge(slab, slabSize);
        // The old slab's rest is a multiple of the smallest class: it goes
        // to the free lists in the largest pieces that fit.
        while (pool->mediumBump != pool->mediumEnd) {
            size_t rest = static_cast<size_t>(pool->mediumEnd - pool->mediumBump);
            size_t piece = medium_class(rest + 1) - 1; // the largest class not above rest
            char *b = pool->mediumBump;
            pool->mediumBump += medium_size(piece);
            POOL_UNPOISON(b, medium_size(piece));
            give_medium(pool, b, piece);
        }
        link_slab(pool, slab, slabSize);
        // The slab is 16-byte aligned, so its header and the way to the
        // boundary take at most the huge page spared.
        pool->mediumBump = huge_page_from(slab + SLAB_HEADER);
        pool->mediumEnd = pool->mediumBump + usable;
    }
    return carve(pool->mediumBump, size);
}

// A block of the given size that is not a small one: a medium, a huge or a
// large one (the backing allocator's own).
void *take_big(BlockPool *pool, size_t size)
{
    if (is_medium(size))
        return take_medium(pool, medium_class(size));
    if (size >= POOL_HUGE_BLOCK)
        return take_huge(pool, size);
    return pool->backing(pool->backingUd, nullptr, 0, size);
}

// Where a block of the given size that is not a small one goes.
void give_large(BlockPool *pool, void *block, size_t size)
{
    if (is_medium(size))
        give_medium(pool, block, medium_class(size));
    else if (size >= POOL_HUGE_BLOCK)
        give_huge(pool, block, size);
    else
        pool->backing(pool->backingUd, block, size, 0);
}

} // namespace

// Every case of pool_alloc; the common ones come first there.
[[gnu::noinline]] static void *pool_alloc_any(BlockPool *pool, void *block, size_t osize, size_t nsize)
{
    bool oldPooled = block != nullptr && osize <= POOL_MAX_BLOCK;
    bool newPooled = nsize != 0 && nsize <= POOL_MAX_BLOCK;
    if (block == nullptr)
        osize = 0;
    if (nsize == 0) {
        if (oldPooled)
            give_block(pool, block, size_class(osize));
        else if (block != nullptr)
            give_large(pool, block, osize);
        return nullptr;
    }
    if (oldPooled && newPooled && size_class(osize) == size_class(nsize))
        return block;
    if (block != nullptr && is_medium(osize) && is_medium(nsize) && medium_class(osize) == medium_class(nsize))
        return block;
    if (block != nullptr && is_large(osize) && is_large(nsize))
        return pool->backing(pool->backingUd, block, osize, nsize);
    void *fresh = newPooled ? take_block(pool, size_class(nsize)) : take_big(pool, nsize);
    if (fresh == nullptr) {
        // A shrink between classes may keep its block: freed later as the
        // smaller class, it only wastes its tail.
        bool sameKind = (oldPooled && newPooled) || (is_medium(osize) && is_medium(nsize));
        return sameKind && nsize < osize ? block : nullptr;
    }
    if (block != nullptr) {
        std::memcpy(fresh, block, osize < nsize ? osize : nsize);
        if (oldPooled)
            give_block(pool, block, size_class(osize));
        else
            give_large(pool, block, osize);
    }
    return fresh;
}

// A new small block from its free list or the newest slab, and a small block
// freed, are most of a script's allocations: they take no frame beyond this
// one, and everything else (a new slab, a resize, a large block) goes on to
// pool_alloc_any.
void *pool_alloc(void *ud, void *block, size_t osize, size_t nsize)
{
    BlockPool *pool = static_cast<BlockPool *>(ud);
    if (block == nullptr) {
        if (nsize - 1 < POOL_MAX_BLOCK) { // 1 to POOL_MAX_BLOCK bytes
            size_t cls = size_class(nsize);
            void *b = pool->freeLists[cls];
            if (b != nullptr) {
                POOL_UNPOISON(b, (cls + 1) * POOL_GRAIN);
                std::memcpy(&pool->freeLists[cls], b, sizeof(void *));
                __builtin_prefetch(pool->freeLists[cls], 1); // see take_block
                return b;
            }
            size_t size = (cls + 1) * POOL_GRAIN;
            if (static_cast<size_t>(pool->bumpEnd - pool->bump) >= size) {
                b = pool->bump;
                pool->bump += size;
                POOL_UNPOISON(b, size);
                return b;
            }
        }
    } else if (nsize == 0 && osize <= POOL_MAX_BLOCK) {
        give_block(pool, block, size_class(osize));
        return nullptr;
    }
    return pool_alloc_any(pool, block, osize, nsize);
}

void pool_release(BlockPool *pool)
{
    if (pool->spare != nullptr) {
        POOL_UNPOISON(pool->spare, pool->spareSize);
        give_huge_back(pool, pool->spare, pool->spareSize);
        pool->spare = nullptr;
        pool->spareSize = 0;
    }
    while (pool->slabs != nullptr) {
        char *slab = static_cast<char *>(pool->slabs);
        size_t slabSize;
        std::memcpy(&pool->slabs, slab, sizeof(void *));
        std::memcpy(&slabSize, slab + sizeof(void *), sizeof(size_t));
        POOL_UNPOISON(slab, slabSize);
        pool->backing(pool->backingUd, slab, slabSize, 0);
    }
    for (void *&list : pool->freeLists)
        list = nullptr;
    pool->bump = nullptr;
    pool->bumpEnd = nullptr;
    pool->nextSlabSize = POOL_SLAB_SIZE;
    for (void *&list : pool->mediumLists)
        list = nullptr;
    pool->mediumBump = nullptr;
    pool->mediumEnd = nullptr;
    pool->nextMediumSlabSize = POOL_HUGE_PAGE;
}
