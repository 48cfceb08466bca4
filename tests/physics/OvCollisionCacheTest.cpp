/*
 * Exercises the pool that hands out collision bounds records and object ids as plain indices. A
 * freed index goes on a stack and comes back before a new one is taken from the end. The current
 * cache is shared static state, so a test that builds a shape or calls Install swaps that pointer
 * and restores a usable one afterwards, while the others work on a local cache directly.
 */
#include <gtest/gtest.h>

#include "core/OvMatrix44.h"
#include "physics/OvCollShapeBox.h"
#include "physics/OvCollisionCache.h"

namespace
{
void ExpectEmpty(const OvCollisionBounds& b)
{
    // An empty record is an inverted box: minimum 1e6 above maximum -1e6 in both pairs, with w at
    // 0.
    for (const OvVector3* p : {&b.vMin, &b.vMin2})
        EXPECT_TRUE(p->x == 1e6f && p->y == 1e6f && p->z == 1e6f && p->w == 0.0f);
    for (const OvVector3* p : {&b.vMax, &b.vMax2})
        EXPECT_TRUE(p->x == -1e6f && p->y == -1e6f && p->z == -1e6f && p->w == 0.0f);
}

// Makes a private cache current for one test and puts the previous one back.
class ScopedCache
{
public:
    // m_Cache is declared before m_pPrevious, so it is fully constructed when its address becomes
    // current. The destructor body runs before m_Cache dies, so the pointer is restored in time.
    ScopedCache() : m_pPrevious(OvCollisionCache::SetCurrent(&m_Cache)) {}
    ~ScopedCache() { OvCollisionCache::SetCurrent(m_pPrevious); }
    OvCollisionCache m_Cache;

private:
    OvCollisionCache* m_pPrevious;
};
}  // namespace

TEST(OvCollisionCacheTest, FreedRecordComesBackWithItsOldContentsAndNewRecordsAreEmpty)
{
    OvCollisionCache cache;
    EXPECT_EQ(cache.GetBoundsCapacity(), 1024u);
    const uint32_t a = cache.AllocateBounds();
    const uint32_t b = cache.AllocateBounds();
    const uint32_t c = cache.AllocateBounds();
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 1u);
    EXPECT_EQ(c, 2u);
    ExpectEmpty(*cache.GetBounds(c));
    // Centre (1, 2, 3) with extent 1 gives minimum x = 1 - 1 = 0 and maximum z = 3 + 1 = 4, the
    // values looked for after reuse.
    cache.GetBounds(b)->SetCentreExtent(OvVector3(1, 2, 3), OvVector3(1, 1, 1));
    cache.FreeBounds(b);
    EXPECT_EQ(cache.AllocateBounds(), b);
    EXPECT_EQ(cache.GetBounds(b)->vMin.x, 0.0f);
    EXPECT_EQ(cache.GetBounds(b)->vMax2.z, 4.0f);
    // The free stack is empty again: the next index is new and empty.
    const uint32_t d = cache.AllocateBounds();
    EXPECT_EQ(d, 3u);
    ExpectEmpty(*cache.GetBounds(d));
}

TEST(OvCollisionCacheTest, RecordArrayGrowsByHalfItsCapacityPlusOneAndShapesKeepTheirRecords)
{
    ScopedCache scoped;
    OvCollisionCache& cache = scoped.m_Cache;
    // Declared after the scoped cache so that it is destroyed first, while that cache is still
    // current.
    OvCollShapeBox box(OvVector3(1, 2, 3));
    OvMatrix44 m;
    m.SetRow(3, OvVector3(10, 20, 30));
    box.ComputeOwnBounds(m);
    // Copied by value, because growing the array may move the records.
    const OvCollisionBounds before = *box.GetBounds();

    // Loops on the count rather than a fixed number of calls, since the box already holds a
    // record.
    while (cache.GetBoundsCount() < 1024)
        cache.AllocateBounds();
    EXPECT_EQ(cache.GetBoundsCapacity(), 1024u);
    cache.AllocateBounds();  // the 1025th
    // This first step adds 1024. The later ones add half plus one: 2048 / 2 + 1 = 1025 gives 3073,
    // and 3073 / 2 + 1 = 1537 gives 4610.
    EXPECT_EQ(cache.GetBoundsCapacity(), 2048u);
    while (cache.GetBoundsCount() < 2049)
        cache.AllocateBounds();
    EXPECT_EQ(cache.GetBoundsCapacity(), 2048u + 1025u);
    while (cache.GetBoundsCount() < 3074)
        cache.AllocateBounds();
    EXPECT_EQ(cache.GetBoundsCapacity(), 3073u + 1537u);

    const OvCollisionBounds& after = *box.GetBounds();
    EXPECT_EQ(after.vMin.x, before.vMin.x);
    EXPECT_EQ(after.vMax.z, before.vMax.z);
    EXPECT_EQ(after.vMax2.y, before.vMax2.y);
    EXPECT_EQ(after.vMin.w, 0.0f);
}

TEST(OvCollisionCacheTest, ObjectIdsAreReusedNewestFirst)
{
    OvCollisionCache cache;
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(cache.AllocateObjectId(), i);
    cache.FreeObjectId(5);
    cache.FreeObjectId(9);
    EXPECT_EQ(cache.AllocateObjectId(), 9u);
    EXPECT_EQ(cache.AllocateObjectId(), 5u);
    EXPECT_EQ(cache.AllocateObjectId(), 10u);
    // Many frees grow the free stack past its reserve.
    for (uint32_t i = 0; i < 40; ++i)
        cache.FreeObjectId(i);
    EXPECT_EQ(cache.GetFreeObjectIdCount(), 40u);
    EXPECT_EQ(cache.AllocateObjectId(), 39u);
}

TEST(OvCollisionCacheTest, InstallKeepsOneInstanceAndLeavesAPointerSetElsewhere)
{
    OvCollisionCache* pPrevious = OvCollisionCache::SetCurrent(nullptr);
    OvCollisionCache::Install();
    OvCollisionCache* pFirst = OvCollisionCache::Get();
    ASSERT_NE(pFirst, nullptr);
    // Clearing the pointer does not discard the installed instance, so the next Install must bring
    // back the same address.
    OvCollisionCache::SetCurrent(nullptr);
    OvCollisionCache::Install();
    EXPECT_EQ(OvCollisionCache::Get(), pFirst);

    OvCollisionCache other;
    OvCollisionCache::SetCurrent(&other);
    OvCollisionCache::Install();
    EXPECT_EQ(OvCollisionCache::Get(), &other);
    // The local cache must not stay current past this scope; if nothing was current at the start,
    // the installed one takes its place.
    OvCollisionCache::SetCurrent(pPrevious ? pPrevious : pFirst);
}

TEST(OvCollisionCacheDeathTest, The65537thLiveObjectIdAsserts)
{
    OvCollisionCache cache;
    for (uint32_t i = 0; i < 65536; ++i)
        cache.AllocateObjectId();
    // Giving one back makes room again.
    cache.FreeObjectId(77);
    EXPECT_EQ(cache.AllocateObjectId(), 77u);
    EXPECT_EQ(cache.GetLiveObjectIdCount(), 65536u);
    // Ids 0 to 65535 are all live here. The assertion fires in a child process, so the test run
    // itself goes on.
    EXPECT_DEATH(cache.AllocateObjectId(), "failed assertion");
}
