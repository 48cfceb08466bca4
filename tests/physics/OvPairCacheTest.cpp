/*
 * Checks the hashed table of overlapping pairs on its own, without a world. Pairs are added, found
 * and removed by two ids and a key, and the tests watch both the lookup result and the slot each
 * pair occupies in the dense array. Removal and growth move or rehash entries, so lookups are
 * repeated after each to show that the hash chains still lead to the right slots.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "physics/OvSAPObject.h"
#include "physics/OvOverlappingPairCache.h"

namespace
{
// The ids are passed to the cache by hand, so these objects serve only as distinct addresses.
struct Objects
{
    OvSAPObject a{1};
    OvSAPObject b{1};
    OvSAPObject c{1};
};
}  // namespace

// Exact values pin every bit of the hash, so any change to a mixing step shows up here.
TEST(OvPairCacheTest, HashMatchesKnownAnswers)
{
    // Worked out by hand from the six mixing steps.
    EXPECT_EQ(OvOverlappingPairCache::HashPair(3, 5), 0xA76CB680u);
    EXPECT_EQ(OvOverlappingPairCache::HashPair(0, 1), 0x203A860Cu);
    EXPECT_EQ(OvOverlappingPairCache::HashPair(1, 2), 0x9262DF0Eu);
}

TEST(OvPairCacheTest, PairIsUnorderedIdsPlusKeyAndKeepsItsFirstObjects)
{
    Objects o;
    OvOverlappingPairCache cache;
    OvOverlappingPair* p = cache.AddPair(5, 3, &o.a, &o.b, 0);
    ASSERT_NE(p, nullptr);
    // The ids are sorted on storing but the objects are not: m_pFirst stays the object passed
    // first, even though it came with the higher id.
    EXPECT_EQ(p->m_usLowerId, 3);
    EXPECT_EQ(p->m_usHigherId, 5);
    EXPECT_EQ(p->m_iManifoldIndex, -1);
    // A marker value, to show that adding the pair again does not reset it to -1.
    p->m_iManifoldIndex = 9;
    // Swapped ids and objects: the stored pair, unchanged.
    OvOverlappingPair* q = cache.AddPair(3, 5, &o.b, &o.a, 0);
    EXPECT_EQ(q, p);
    EXPECT_EQ(q->m_pFirst, &o.a);
    EXPECT_EQ(q->m_pSecond, &o.b);
    EXPECT_EQ(q->m_iManifoldIndex, 9);
    EXPECT_EQ(cache.GetCount(), 1u);
    // Another key is another pair.
    OvOverlappingPair* r = cache.AddPair(3, 5, &o.a, &o.b, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(cache.GetCount(), 2u);
    EXPECT_EQ(r->m_iKey, 1);
    EXPECT_EQ(cache.RemovePair(5, 3, 1), 1);
    EXPECT_EQ(cache.RemovePair(5, 3, 1), 0);
    EXPECT_NE(cache.FindPair(3, 5, 0), nullptr);
}

// Ids are cut to their low 16 bits before they are compared, so 0x10005 is 5 and pairing it with 5
// is refused, while 0x10005 and 0x30003 find the pair (5, 3).
TEST(OvPairCacheTest, IdsAreSixteenBitAndEqualIdsNeverPair)
{
    Objects o;
    OvOverlappingPairCache cache;
    EXPECT_EQ(cache.AddPair(0x10005, 5, &o.a, &o.b, 0), nullptr);
    EXPECT_EQ(cache.GetCount(), 0u);
    OvOverlappingPair* p = cache.AddPair(5, 3, &o.a, &o.b, 0);
    EXPECT_EQ(cache.AddPair(0x10005, 0x30003, &o.a, &o.b, 0), p);
    EXPECT_EQ(cache.RemovePair(7, 0x10007, 0), 0);
    EXPECT_EQ(cache.RemovePair(0x30003, 0x10005, 0), 1);
    EXPECT_EQ(cache.GetCount(), 0u);
}

// The array stays dense: (2, 3) moves from slot 2 to slot 0 and (1, 3) keeps slot 1. A pair
// pointer or index held across a removal may then refer to another pair.
TEST(OvPairCacheTest, RemovingMovesTheLastPairIntoTheHole)
{
    Objects o;
    OvOverlappingPairCache cache;
    cache.AddPair(1, 2, &o.a, &o.b, 0);
    cache.AddPair(1, 3, &o.a, &o.c, 0);
    cache.AddPair(2, 3, &o.b, &o.c, 0);
    ASSERT_EQ(cache.RemovePair(2, 1, 0), 1);
    ASSERT_EQ(cache.GetCount(), 2u);
    EXPECT_EQ(cache.GetPair(0).m_usLowerId, 2);
    EXPECT_EQ(cache.GetPair(0).m_usHigherId, 3);
    EXPECT_EQ(cache.GetPair(0).m_pFirst, &o.b);
    EXPECT_EQ(cache.FindPair(3, 2, 0), &cache.GetPair(0));
    EXPECT_EQ(cache.FindPair(1, 3, 0), &cache.GetPair(1));
    EXPECT_EQ(cache.FindPair(1, 2, 0), nullptr);
    // The moved pair is still removable, and removing the last needs no move.
    EXPECT_EQ(cache.RemovePair(1, 3, 0), 1);
    EXPECT_EQ(cache.RemovePair(2, 3, 0), 1);
    EXPECT_EQ(cache.GetCount(), 0u);
}

TEST(OvPairCacheTest, GrowsFromTwoByDoublingAndFindsEveryEarlierPair)
{
    Objects o;
    OvOverlappingPairCache cache;
    EXPECT_EQ(cache.GetCapacity(), 0u);
    EXPECT_EQ(cache.RemovePair(1, 2, 0), 0);  // empty table
    cache.AddPair(1, 2, &o.a, &o.b, 0);
    EXPECT_EQ(cache.GetCapacity(), 2u);
    cache.AddPair(1, 3, &o.a, &o.c, 0);
    EXPECT_EQ(cache.GetCapacity(), 2u);
    cache.AddPair(2, 3, &o.b, &o.c, 0);
    EXPECT_EQ(cache.GetCapacity(), 4u);
    // The mask is the capacity minus one, which works because capacities are powers of two.
    EXPECT_EQ(cache.GetMask(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        const OvOverlappingPair& rPair = cache.GetPair(uint32_t(i));
        EXPECT_EQ(cache.FindPair(rPair.m_usHigherId, rPair.m_usLowerId, 0), &rPair);
    }
    // Many pairs: all found after several doublings.
    for (uint32_t i = 10; i < 300; ++i)
        cache.AddPair(i, i + 1000, &o.a, &o.b, int32_t(i & 3));
    // 3 + 290 = 293 pairs do not fit in 256, so the capacity doubles once more to 512.
    EXPECT_EQ(cache.GetCapacity(), 512u);
    for (uint32_t i = 10; i < 300; ++i)
        EXPECT_NE(cache.FindPair(i + 1000, i, int32_t(i & 3)), nullptr) << i;
}

TEST(OvPairCacheTest, ResetEmptiesAndKeepsStorage)
{
    Objects o;
    OvOverlappingPairCache cache;
    cache.Reserve(64);
    for (uint32_t i = 0; i < 20; ++i)
        cache.AddPair(i, 100, &o.a, &o.b, 0);
    // Twenty pairs fit in the reserved 64, so nothing has been reallocated since Reserve.
    const OvOverlappingPair* pStorage = cache.GetPairs();
    cache.Reset();
    EXPECT_EQ(cache.GetCount(), 0u);
    EXPECT_EQ(cache.GetCapacity(), 64u);
    EXPECT_EQ(cache.GetPairs(), pStorage);
    // This pair was added before the reset; keeping the storage must not keep it findable.
    EXPECT_EQ(cache.FindPair(0, 100, 0), nullptr);
    cache.AddPair(7, 8, &o.a, &o.b, 0);
    cache.AddPair(3, 1, &o.b, &o.c, 0);
    cache.AddPair(9, 2, &o.c, &o.a, 0);
    ASSERT_EQ(cache.GetCount(), 3u);
    // Slots fill from 0 again in the order of adding, not by id.
    EXPECT_EQ(cache.GetPair(0).m_usLowerId, 7);
    EXPECT_EQ(cache.GetPair(1).m_usLowerId, 1);
    EXPECT_EQ(cache.GetPair(2).m_usLowerId, 2);
    EXPECT_EQ(cache.FindPair(2, 9, 0), &cache.GetPair(2));
    // Reserve below the capacity does nothing.
    cache.Reserve(8);
    EXPECT_EQ(cache.GetCapacity(), 64u);
}
