#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "CountingAllocator.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lpool.h"
#include "script/lang/lua.h"
#include "script/lang/lualib.h"

namespace {

class LpoolTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        pool_release(&pool);
        EXPECT_EQ(backing.liveBytes, 0u);
        EXPECT_TRUE(backing.errors.empty()) << backing.errors.front();
    }

    void *Alloc(void *block, size_t osize, size_t nsize) { return pool_alloc(&pool, block, osize, nsize); }

    // A block made at sizes[0], filled, then resized through the rest: each
    // resize must keep what fits, and checkEach sees every new block.
    // Answers the last block.
    template <size_t N, class Check>
    unsigned char *ResizeThrough(const size_t (&sizes)[N], Check checkEach)
    {
        unsigned char *p = static_cast<unsigned char *>(Alloc(nullptr, 0, sizes[0]));
        for (size_t k = 0; k < sizes[0]; k++)
            p[k] = static_cast<unsigned char>(k * 7);
        for (size_t i = 1; i < N; i++) {
            unsigned char *q = static_cast<unsigned char *>(Alloc(p, sizes[i - 1], sizes[i]));
            EXPECT_NE(q, nullptr) << sizes[i];
            if (q == nullptr)
                return nullptr;
            checkEach(q, sizes[i]);
            size_t kept = std::min<size_t>(sizes[0], sizes[i]);
            for (size_t k = 0; k < kept; k++) {
                EXPECT_EQ(q[k], static_cast<unsigned char>(k * 7)) << sizes[i] << " at " << k;
                if (q[k] != static_cast<unsigned char>(k * 7))
                    return nullptr;
            }
            p = q;
        }
        return p;
    }

    CountingAllocator backing;
    BlockPool pool{CountingAllocator::Alloc, &backing};
};

TEST_F(LpoolTest, SmallBlocksComeFromSlabsAndAreReusedLargeOnesGoToTheBacking)
{
    void *a = Alloc(nullptr, 0, 24);
    void *b = Alloc(nullptr, 0, 17);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % POOL_GRAIN, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % POOL_GRAIN, 0u);
    EXPECT_EQ(backing.live.size(), 1u); // one slab
    Alloc(a, 24, 0);
    EXPECT_EQ(Alloc(nullptr, 0, 32), a); // same class: the freed block again
    void *big = Alloc(nullptr, 0, POOL_MAX_BLOCK + 1);
    EXPECT_EQ(backing.live.count(big), 1u);
    Alloc(big, POOL_MAX_BLOCK + 1, 0);
    EXPECT_EQ(backing.live.size(), 1u);
    Alloc(a, 32, 0);
    Alloc(b, 17, 0);
    EXPECT_EQ(backing.live.size(), 1u); // slabs stay until the pool is released
}

TEST_F(LpoolTest, SlabsDoubleUpToTheLargestSize)
{
    // 24 MB of 512-byte blocks: slabs of 64 KB, 128 KB, ... then 8 MB each;
    // the big ones with a huge page to spare, carved from its boundary on.
    std::vector<uintptr_t> blocks;
    for (int n = 0; n < 24 * 2048; n++) {
        blocks.push_back(reinterpret_cast<uintptr_t>(Alloc(nullptr, 0, POOL_MAX_BLOCK)));
        ASSERT_NE(blocks.back(), 0u);
    }
    std::vector<size_t> sizes;
    for (const auto &block : backing.live)
        sizes.push_back(block.second);
    std::sort(sizes.begin(), sizes.end());
    ASSERT_GE(sizes.size(), 9u);
    for (size_t i = 0; i < 8; i++) {
        size_t usable = POOL_SLAB_SIZE << i;
        EXPECT_EQ(sizes[i], usable + (usable >= POOL_HUGE_PAGE ? POOL_HUGE_PAGE : 0)) << i;
    }
    EXPECT_EQ(sizes.back(), POOL_MAX_SLAB + POOL_HUGE_PAGE);
    // Blocks never overlap, stay inside their slab, and a big slab's first
    // block starts on a boundary.
    std::sort(blocks.begin(), blocks.end());
    for (size_t i = 1; i < blocks.size(); i++)
        ASSERT_GE(blocks[i] - blocks[i - 1], POOL_MAX_BLOCK);
    for (const auto &slab : backing.live) {
        uintptr_t begin = reinterpret_cast<uintptr_t>(slab.first);
        auto first = std::lower_bound(blocks.begin(), blocks.end(), begin);
        auto last = std::lower_bound(blocks.begin(), blocks.end(), begin + slab.second);
        ASSERT_NE(first, last);
        EXPECT_LE(*(last - 1) + POOL_MAX_BLOCK, begin + slab.second);
        if (slab.second >= 2 * POOL_HUGE_PAGE)
        {
            EXPECT_EQ(*first % POOL_HUGE_PAGE, 0u);
        }
    }
}

TEST_F(LpoolTest, ResizingKeepsTheContentsAcrossClassesAndToTheBacking)
{
    // Within a class the block stays; between classes and to and from the
    // backing the smaller of the two sizes is copied.
    const size_t sizes[] = {10, 16, 40, 200, POOL_MAX_BLOCK, 3000, 100, 1};
    char *p = static_cast<char *>(Alloc(nullptr, 0, sizes[0]));
    std::memset(p, 'x', sizes[0]);
    for (size_t i = 1; i < sizeof(sizes) / sizeof(sizes[0]); i++) {
        size_t kept = sizes[i - 1] < sizes[i] ? sizes[i - 1] : sizes[i];
        char *q = static_cast<char *>(Alloc(p, sizes[i - 1], sizes[i]));
        ASSERT_NE(q, nullptr) << sizes[i];
        if (sizes[i - 1] <= POOL_MAX_BLOCK && sizes[i] <= POOL_MAX_BLOCK &&
            (sizes[i - 1] - 1) / POOL_GRAIN == (sizes[i] - 1) / POOL_GRAIN) {
            EXPECT_EQ(q, p) << sizes[i];
        }
        for (size_t k = 0; k < kept; k++)
            ASSERT_EQ(q[k], 'x') << sizes[i] << " at " << k;
        std::memset(q, 'x', sizes[i]);
        p = q;
    }
    Alloc(p, 1, 0);
}

TEST_F(LpoolTest, HugeBlocksStartOnAHugePageAndKeepTheirContentsThroughResizes)
{
    // Into, between and out of huge sizes; the contents survive each move,
    // and TearDown finds every backing block given back.
    const size_t sizes[] = {3000, POOL_HUGE_BLOCK, POOL_HUGE_BLOCK + 100, 3 * POOL_HUGE_BLOCK, 5000, 100};
    unsigned char *p = ResizeThrough(sizes, [](unsigned char *q, size_t size) {
        if (size >= POOL_HUGE_BLOCK) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % POOL_HUGE_PAGE, 0u) << size;
            q[size - 1] = 1; // the whole block is usable
        }
    });
    ASSERT_NE(p, nullptr);
    void *other = Alloc(nullptr, 0, POOL_HUGE_BLOCK);
    ASSERT_NE(other, nullptr);
    Alloc(other, POOL_HUGE_BLOCK, 0);
    Alloc(p, 100, 0);
    backing.maxBlock = 0; // refused: nothing is had, nothing leaks
    EXPECT_EQ(Alloc(nullptr, 0, POOL_HUGE_BLOCK), nullptr);
}

TEST_F(LpoolTest, MediumBlocksComeInPowerOfTwoClassesFromHugePageSlabsAndAreReused)
{
    char *a = static_cast<char *>(Alloc(nullptr, 0, POOL_MEDIUM_BLOCK));
    char *b = static_cast<char *>(Alloc(nullptr, 0, POOL_MEDIUM_BLOCK + 1)); // the 128 KB class
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(backing.live.size(), 1u); // one slab for both, with a huge page to spare
    EXPECT_EQ(backing.live.begin()->second, 2 * POOL_HUGE_PAGE);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % POOL_HUGE_PAGE, 0u);
    EXPECT_EQ(b, a + POOL_MEDIUM_BLOCK);
    // Within its class a block stays; a freed one serves the next of its class.
    EXPECT_EQ(Alloc(b, POOL_MEDIUM_BLOCK + 1, 2 * POOL_MEDIUM_BLOCK), b);
    Alloc(a, POOL_MEDIUM_BLOCK, 0);
    EXPECT_EQ(Alloc(nullptr, 0, POOL_MEDIUM_BLOCK), a);
    // A class the slab's rest cannot hold takes a new slab; the rest goes to
    // the free lists, in the largest pieces that fit, and serves from there.
    char *big = static_cast<char *>(Alloc(nullptr, 0, POOL_HUGE_PAGE));
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(backing.live.size(), 2u);
    // (2 MB less the 192 KB used: 1 MB, 512 KB, 256 KB and 64 KB.)
    for (size_t size : {POOL_HUGE_PAGE / 2, POOL_HUGE_PAGE / 4, POOL_HUGE_PAGE / 8, POOL_MEDIUM_BLOCK}) {
        char *piece = static_cast<char *>(Alloc(nullptr, 0, size));
        EXPECT_TRUE(piece >= a + 3 * POOL_MEDIUM_BLOCK && piece + size <= a + POOL_HUGE_PAGE) << size;
    }
    EXPECT_EQ(backing.live.size(), 2u);
    // Resizes into, between and out of the medium classes keep the contents.
    const size_t sizes[] = {3000, POOL_MEDIUM_BLOCK, 5 * POOL_MEDIUM_BLOCK, POOL_HUGE_BLOCK, 3 * POOL_MEDIUM_BLOCK, 60000, 100};
    unsigned char *p = ResizeThrough(sizes, [&](unsigned char *q, size_t size) {
        if (size > sizes[0])
            q[size - 1] = 1; // the whole block is usable
    });
    ASSERT_NE(p, nullptr);
    Alloc(p, 100, 0);
    // A refused slab gives nothing and takes nothing; a shrink to a smaller
    // class then keeps its block.
    backing.maxBlock = 0;
    EXPECT_EQ(Alloc(nullptr, 0, POOL_HUGE_BLOCK / 2), nullptr);
    while (Alloc(nullptr, 0, POOL_MEDIUM_BLOCK) != nullptr) {
    }
    EXPECT_EQ(Alloc(big, POOL_HUGE_PAGE, POOL_MEDIUM_BLOCK + 1), big);
}

// The backing block that holds p, or null.
const std::pair<void *const, size_t> *BackingBlockOf(const CountingAllocator &backing, const void *p)
{
    for (const auto &block : backing.live) {
        const char *begin = static_cast<const char *>(block.first);
        if (p >= begin && p < begin + block.second)
            return &block;
    }
    return nullptr;
}

TEST_F(LpoolTest, TheSmallBlocksNextSlabIsAFreedHugeBlockWhenThePoolKeepsOne)
{
    // The first slab, then two huge blocks and one above the limit.
    std::vector<char *> small{static_cast<char *>(Alloc(nullptr, 0, POOL_MAX_BLOCK))};
    void *first = Alloc(nullptr, 0, POOL_HUGE_BLOCK);
    void *second = Alloc(nullptr, 0, 2 * POOL_HUGE_BLOCK);
    void *over = Alloc(nullptr, 0, POOL_SPARE_LIMIT + POOL_GRAIN);
    ASSERT_TRUE(small[0] != nullptr && first != nullptr && second != nullptr && over != nullptr);
    const size_t slabs = backing.live.size() - 3;
    // Freed, a huge block is kept; of two the bigger, and one above the
    // limit goes back at once.
    Alloc(first, POOL_HUGE_BLOCK, 0);
    EXPECT_EQ(backing.live.size(), slabs + 3);
    Alloc(second, 2 * POOL_HUGE_BLOCK, 0);
    Alloc(over, POOL_SPARE_LIMIT + POOL_GRAIN, 0);
    EXPECT_EQ(backing.live.size(), slabs + 1);
    const auto *kept = BackingBlockOf(backing, second);
    ASSERT_NE(kept, nullptr);
    // Small blocks fill the first slab, then the kept block, whole and
    // without a new request to the backing; only then comes a new slab.
    const size_t inKept = 2 * POOL_HUGE_BLOCK / POOL_MAX_BLOCK;
    while (BackingBlockOf(backing, small.back()) != kept) {
        small.push_back(static_cast<char *>(Alloc(nullptr, 0, POOL_MAX_BLOCK)));
        ASSERT_NE(small.back(), nullptr);
        ASSERT_LT(small.size(), 1000u);
    }
    for (size_t n = 1; n < inKept; n++) {
        small.push_back(static_cast<char *>(Alloc(nullptr, 0, POOL_MAX_BLOCK)));
        ASSERT_EQ(BackingBlockOf(backing, small.back()), kept) << n;
    }
    EXPECT_EQ(backing.live.size(), slabs + 1);
    small.push_back(static_cast<char *>(Alloc(nullptr, 0, POOL_MAX_BLOCK)));
    EXPECT_EQ(backing.live.size(), slabs + 2);
    std::sort(small.begin(), small.end());
    for (size_t i = 1; i < small.size(); i++)
        ASSERT_GE(small[i] - small[i - 1], static_cast<ptrdiff_t>(POOL_MAX_BLOCK));
    for (char *p : small)
        std::memset(p, 1, POOL_MAX_BLOCK); // usable whole
}

TEST_F(LpoolTest, TheSmallBlocksNextSlabIsTheLargestFreedMediumBlock)
{
    char *small = static_cast<char *>(Alloc(nullptr, 0, POOL_MAX_BLOCK));
    char *little = static_cast<char *>(Alloc(nullptr, 0, POOL_MEDIUM_BLOCK));
    char *large = static_cast<char *>(Alloc(nullptr, 0, 4 * POOL_MEDIUM_BLOCK));
    ASSERT_TRUE(small != nullptr && little != nullptr && large != nullptr);
    Alloc(little, POOL_MEDIUM_BLOCK, 0);
    Alloc(large, 4 * POOL_MEDIUM_BLOCK, 0);
    const size_t blocks = backing.live.size();
    // The first slab's blocks, then the larger medium block's.
    char *next = small;
    while (next >= small && next < small + POOL_SLAB_SIZE) {
        next = static_cast<char *>(Alloc(nullptr, 0, POOL_MAX_BLOCK));
        ASSERT_NE(next, nullptr);
    }
    EXPECT_EQ(next, large);
    EXPECT_EQ(backing.live.size(), blocks);
    // It has left its class: the next block of the class lies elsewhere.
    char *other = static_cast<char *>(Alloc(nullptr, 0, 4 * POOL_MEDIUM_BLOCK));
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other + 4 * POOL_MEDIUM_BLOCK <= large || other >= large + 4 * POOL_MEDIUM_BLOCK);
    // The smaller one still serves its own class.
    EXPECT_EQ(Alloc(nullptr, 0, POOL_MEDIUM_BLOCK), little);
}

TEST_F(LpoolTest, BlocksOfEveryKindMadeResizedAndFreedAtRandomKeepTheirBytes)
{
    // Small, large, medium and huge blocks in turn, so that freed medium and
    // huge blocks become slabs while others live: each block holds its own
    // byte throughout, which an overlap would change.
    struct Block {
        unsigned char *p;
        size_t size;
        unsigned char tag;
    };
    // Mostly small blocks, whose slabs run out again and again.
    const size_t small[] = {24, 200, POOL_MAX_BLOCK - 15};
    const size_t big[] = {3000, POOL_MEDIUM_BLOCK, 5 * POOL_MEDIUM_BLOCK, POOL_HUGE_PAGE + 100, POOL_HUGE_BLOCK};
    std::vector<Block> live;
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    auto pickSize = [&]() {
        size_t base = next(10) < 8 ? small[next(3)] : big[next(5)];
        return base + next(16);
    };
    auto intact = [](const Block &b) {
        // The first and last bytes and a few between: enough for an overlap.
        for (size_t at : {size_t(0), b.size / 3, b.size / 2, b.size - 1})
            if (b.p[at] != b.tag)
                return false;
        return true;
    };
    for (int step = 0; step < 4000; step++) {
        std::uint32_t what = next(10);
        if (what < 6 || live.empty()) {
            size_t size = pickSize();
            Block b{static_cast<unsigned char *>(Alloc(nullptr, 0, size)), size, static_cast<unsigned char>(step)};
            ASSERT_NE(b.p, nullptr);
            std::memset(b.p, b.tag, size);
            live.push_back(b);
        } else {
            size_t i = next(static_cast<std::uint32_t>(live.size()));
            Block &b = live[i];
            ASSERT_TRUE(intact(b)) << "step " << step << ", block of " << b.size;
            if (what < 8) {
                Alloc(b.p, b.size, 0);
                live.erase(live.begin() + static_cast<ptrdiff_t>(i));
            } else {
                size_t size = pickSize();
                b.p = static_cast<unsigned char *>(Alloc(b.p, b.size, size));
                ASSERT_NE(b.p, nullptr);
                std::memset(b.p, b.tag, size); // what was kept is checked by the resize tests
                b.size = size;
            }
        }
        // Few huge blocks at a time: free one when there are more.
        size_t huge = std::count_if(live.begin(), live.end(), [](const Block &b) { return b.size >= POOL_HUGE_BLOCK; });
        if (huge > 2) {
            auto it = std::find_if(live.begin(), live.end(), [](const Block &b) { return b.size >= POOL_HUGE_BLOCK; });
            ASSERT_TRUE(intact(*it));
            Alloc(it->p, it->size, 0);
            live.erase(it);
        }
    }
    for (const Block &b : live) {
        EXPECT_TRUE(intact(b)) << b.size;
        Alloc(b.p, b.size, 0);
    }
}

TEST_F(LpoolTest, ARefusedSlabOrLargeBlockLeavesTheOldBlockAsItWas)
{
    char *p = static_cast<char *>(Alloc(nullptr, 0, 100));
    std::strcpy(p, "kept");
    backing.maxBlock = 0; // the backing refuses everything from now on
    EXPECT_EQ(Alloc(p, 100, POOL_MAX_BLOCK + 8), nullptr);
    // Use up the slab: every other class then needs a new one.
    while (Alloc(nullptr, 0, POOL_GRAIN) != nullptr) {
    }
    EXPECT_EQ(Alloc(p, 100, 300), nullptr);
    EXPECT_STREQ(p, "kept");
    // A shrink into another class may keep its block when no new one is had.
    EXPECT_EQ(Alloc(p, 100, 20), p);
    EXPECT_STREQ(p, "kept");
}

TEST_F(LpoolTest, AStateRunsOnThePoolAndGivesEverythingBack)
{
    lua_State *L = lua_newstate(pool_alloc, &pool);
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
    const char *script = "local t = {}\n"
                         "for i = 1, 20000 do t[i] = {k = 'key' .. i, i} end\n"
                         "for i = 1, 20000, 2 do t[i] = nil end\n"
                         "collectgarbage()\n"
                         "local s = {} for i = 1, 3000 do s[#s + 1] = string.rep('a', i % 700) end\n"
                         "return #table.concat(s) + #t[20000].k";
    ASSERT_EQ(luaL_loadstring(L, script), 0);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    EXPECT_EQ(lua_tonumber(L, -1), 998700.0 + 8);
    lua_close(L);
}

TEST_F(LpoolTest, ClosingAStateWithLiveStringsOfEverySizeGivesEverythingBack)
{
    // Closing leaves the small strings to the pool's release and frees the
    // others itself: large ones from the backing allocator, medium and huge
    // ones, some collected before and some alive at the close.
    lua_State *L = lua_newstate(pool_alloc, &pool);
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
    const char *script = "local keep = {}\n"
                         "for i, n in ipairs({10, 900, 1100, 30000, 70000, 5000000}) do\n"
                         "  keep[i] = string.rep('s', n) .. i\n"
                         "  local dropped = string.rep('d', n) .. i\n"
                         "end\n"
                         "collectgarbage()\n"
                         "for i = 1, 5000 do keep[#keep + 1] = 'small' .. i end\n"
                         "return #keep";
    ASSERT_EQ(luaL_loadstring(L, script), 0);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    EXPECT_EQ(lua_tonumber(L, -1), 5006.0);
    lua_close(L);
}

TEST_F(LpoolTest, OpeningAStateFailsCleanlyAtEveryRefusal)
{
    for (size_t n = 1; n <= 3; n++) {
        backing.failAt = backing.requests + n;
        lua_State *L = lua_newstate(pool_alloc, &pool);
        if (L != nullptr)
            lua_close(L);
        pool_release(&pool);
        EXPECT_EQ(backing.liveBytes, 0u) << n;
    }
}

} // namespace
