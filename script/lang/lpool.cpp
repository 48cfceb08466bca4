#include "script/lang/lpool.h"

#include <cstring>

namespace {

// A slab's header: the link to the previous slab, padded to the grain so that
// the blocks after it keep the slab's alignment.
constexpr size_t SLAB_HEADER = POOL_GRAIN;

inline size_t size_class(size_t size) { return (size - 1) / POOL_GRAIN; }

void *take_block(BlockPool *pool, size_t cls)
{
    void *block = pool->freeLists[cls];
    if (block != nullptr) {
        std::memcpy(&pool->freeLists[cls], block, sizeof(void *));
        return block;
    }
    size_t size = (cls + 1) * POOL_GRAIN;
    if (static_cast<size_t>(pool->bumpEnd - pool->bump) < size) {
        char *slab = static_cast<char *>(pool->backing(pool->backingUd, nullptr, 0, POOL_SLAB_SIZE));
        if (slab == nullptr)
            return nullptr;
        // The old slab's unused rest is too small for this class; give it to
        // the free lists of the classes it still fits, largest pieces first.
        while (static_cast<size_t>(pool->bumpEnd - pool->bump) >= POOL_GRAIN) {
            size_t rest = static_cast<size_t>(pool->bumpEnd - pool->bump);
            size_t piece = rest < POOL_MAX_BLOCK ? rest - rest % POOL_GRAIN : POOL_MAX_BLOCK;
            size_t pc = size_class(piece);
            std::memcpy(pool->bump, &pool->freeLists[pc], sizeof(void *));
            pool->freeLists[pc] = pool->bump;
            pool->bump += piece;
        }
        std::memcpy(slab, &pool->slabs, sizeof(void *));
        pool->slabs = slab;
        pool->bump = slab + SLAB_HEADER;
        pool->bumpEnd = slab + POOL_SLAB_SIZE;
    }
    void *b = pool->bump;
    pool->bump += size;
    return b;
}

inline void give_block(BlockPool *pool, void *block, size_t cls)
{
    std::memcpy(block, &pool->freeLists[cls], sizeof(void *));
    pool->freeLists[cls] = block;
}

} // namespace

void *pool_alloc(void *ud, void *block, size_t osize, size_t nsize)
{
    BlockPool *pool = static_cast<BlockPool *>(ud);
    bool oldPooled = block != nullptr && osize <= POOL_MAX_BLOCK;
    bool newPooled = nsize != 0 && nsize <= POOL_MAX_BLOCK;
    if (block == nullptr)
        osize = 0;
    if (nsize == 0) {
        if (oldPooled)
            give_block(pool, block, size_class(osize));
        else if (block != nullptr)
            pool->backing(pool->backingUd, block, osize, 0);
        return nullptr;
    }
    if (oldPooled && newPooled && size_class(osize) == size_class(nsize))
        return block;
    if (!oldPooled && !newPooled)
        return pool->backing(pool->backingUd, block, osize, nsize);
    void *fresh = newPooled ? take_block(pool, size_class(nsize)) : pool->backing(pool->backingUd, nullptr, 0, nsize);
    if (fresh == nullptr) {
        // A shrink between classes may keep its block: freed later as the
        // smaller class, it only wastes its tail.
        return oldPooled && newPooled && nsize < osize ? block : nullptr;
    }
    if (block != nullptr) {
        std::memcpy(fresh, block, osize < nsize ? osize : nsize);
        if (oldPooled)
            give_block(pool, block, size_class(osize));
        else
            pool->backing(pool->backingUd, block, osize, 0);
    }
    return fresh;
}

void pool_release(BlockPool *pool)
{
    while (pool->slabs != nullptr) {
        void *slab = pool->slabs;
        std::memcpy(&pool->slabs, slab, sizeof(void *));
        pool->backing(pool->backingUd, slab, POOL_SLAB_SIZE, 0);
    }
    for (void *&list : pool->freeLists)
        list = nullptr;
    pool->bump = nullptr;
    pool->bumpEnd = nullptr;
}
