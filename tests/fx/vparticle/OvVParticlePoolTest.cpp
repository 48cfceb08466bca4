// The standard pool's streams, driven directly, and the standard container's
// allocation, removal, reservation and batch counts.
#include <gtest/gtest.h>

#include <vector>

#include "fx/vparticle/OvVParticlePoolStandard.h"
#include "fx/vparticle/OvVParticleTypeContainerStandard.h"

namespace
{
// Row i of every stream k holds (k, i, 0, 0) after this.
void Stamp(OvVParticlePoolStandard& rPool, uint32_t uiFirst, uint32_t uiCount)
{
    // Writes through GetStream without a range check, so the rows must be allocated first. Row 2
    // of stream 3 becomes (3, 2, 0, 0), which lets a test see both where a row came from and which
    // stream it belongs to.
    for (uint32_t k = 0; k < OV_VSTREAM_STANDARD_COUNT; ++k)
    {
        OvVParticleRow* pStream = rPool.GetStream(k);
        for (uint32_t i = uiFirst; i < uiFirst + uiCount; ++i)
            pStream[i] = OvVParticleRow{float(k), float(i), 0.0f, 0.0f};
    }
}
}  // namespace

TEST(VParticlePoolTest, InitGivesTenUnallocatedStreamsBehindAnIdentityMap)
{
    OvVParticlePoolStandard pool;
    pool.Init();
    EXPECT_EQ(pool.m_uiStreamCount, 10u);
    ASSERT_EQ(pool.m_StreamMap.m_uiCount, 10u);
    for (uint32_t k = 0; k < 10; ++k)
    {
        // Streams are reached through the map, and slot k starts out naming stream k. The table of
        // ten pointers exists after Init, but its entries stay null until rows are allocated.
        EXPECT_EQ(pool.m_StreamMap.m_puiItems[k], k);
        EXPECT_EQ(pool.m_apStreams[k], nullptr);
        EXPECT_EQ(pool.GetStream(k), nullptr);
    }
    EXPECT_EQ(pool.GetCount(), 0u);
    EXPECT_EQ(pool.GetCapacity(), 0u);
    EXPECT_EQ(pool.GetGrowStep(), 1u);
    EXPECT_EQ(pool.GetStream(10), nullptr);
}

TEST(VParticlePoolTest, AllocateGrowsByTheLargerOfStepAndRequestAndKeepsTheLiveRows)
{
    OvVParticlePoolStandard pool;
    pool.Init();
    // No call here returns 99, so reading 0 afterwards proves that the out parameter was written.
    uint32_t uiFirst = 99;
    // The return value is the last new row and the out parameter the first, so five rows in an
    // empty pool give 4 and 0. The capacity grows by max(step 1, request 5) = 5.
    EXPECT_EQ(pool.Allocate(5, &uiFirst), 4u);
    EXPECT_EQ(uiFirst, 0u);
    EXPECT_EQ(pool.GetCapacity(), 5u);
    EXPECT_EQ(pool.GetGrowStep(), 3u);   // 5 / 2 + 1
    Stamp(pool, 0, 5);

    // The pool is full at 5, so it grows by max(step 3, request 1) = 3 to 8 rows. With a single
    // new row, first and last are both 5.
    EXPECT_EQ(pool.Allocate(1, &uiFirst), 5u);
    EXPECT_EQ(uiFirst, 5u);
    EXPECT_EQ(pool.GetCapacity(), 8u);
    EXPECT_EQ(pool.GetGrowStep(), 5u);   // 8 / 2 + 1
    for (uint32_t k = 0; k < 10; ++k)
    {
        const OvVParticleRow* pStream = pool.GetStream(k);
        // Both stamps are folded into one number: row 2 of stream 3 gives 3 + 200 = 203. With ten
        // streams no two rows share a value, so a mixed-up copy would show.
        for (uint32_t i = 0; i < 5; ++i)
            EXPECT_EQ(pStream[i].x + pStream[i].y * 100.0f, float(k) + float(i) * 100.0f) << k << "," << i;
        // Fresh rows are zero.
        for (uint32_t i = 5; i < 8; ++i)
            EXPECT_EQ(pStream[i].x + pStream[i].y + pStream[i].z + pStream[i].w, 0.0f);
    }
    // Rows that fit need no growth; no out pointer is fine.
    EXPECT_EQ(pool.Allocate(2, nullptr), 7u);
    // Six live rows and two new ones fill the eight exactly, which still counts as fitting.
    EXPECT_EQ(pool.GetCapacity(), 8u);
}

TEST(VParticlePoolTest, TheGrowthStepStopsAt65535)
{
    OvVParticlePoolStandard pool;
    pool.Init();
    // The request exceeds the step of 1, so the capacity becomes the 200000 asked for. Half of
    // that plus one would be a step of 100001, which is cut to 65535.
    pool.Allocate(200000, nullptr);
    EXPECT_EQ(pool.GetCapacity(), 200000u);
    EXPECT_EQ(pool.GetGrowStep(), 65535u);
    // The pool is full, so one more row grows it by max(65535, 1), to 265535.
    pool.Allocate(1, nullptr);
    EXPECT_EQ(pool.GetCount(), 200001u);
    EXPECT_EQ(pool.GetCapacity(), 200000u + 65535u);
}

TEST(VParticlePoolTest, RemoveMovesTheLastRowIntoTheGapInEveryStream)
{
    OvVParticlePoolStandard pool;
    pool.Init();
    pool.Allocate(3, nullptr);
    Stamp(pool, 0, 3);

    // Removal does not keep the order: row 2 moves into slot 0, leaving rows 2 and 1. An index
    // held for the last row is wrong afterwards, and all streams must move together or a
    // particle's data would be torn apart.
    pool.Remove(0);
    EXPECT_EQ(pool.GetCount(), 2u);
    for (uint32_t k = 0; k < 10; ++k)
    {
        EXPECT_EQ(pool.GetStream(k)[0].y, 2.0f) << k;
        EXPECT_EQ(pool.GetStream(k)[1].y, 1.0f) << k;
    }
    // The last row only lowers the count; an index past it changes nothing.
    pool.Remove(1);
    EXPECT_EQ(pool.GetCount(), 1u);
    EXPECT_EQ(pool.GetStream(3)[0].y, 2.0f);
    // The removed row's data is still in the stream above the count. Only the count tells which
    // rows are live.
    EXPECT_EQ(pool.GetStream(3)[1].y, 1.0f);
    pool.Remove(5);
    EXPECT_EQ(pool.GetCount(), 1u);
}

TEST(VParticlePoolTest, ReleaseFreesEveryStreamAndResetsTheGrowthWords)
{
    OvVParticlePoolStandard pool;
    pool.Init();
    pool.Allocate(5, nullptr);
    pool.Release();
    EXPECT_EQ(pool.m_apStreams, nullptr);
    EXPECT_EQ(pool.m_uiStreamCount, 0u);
    EXPECT_EQ(pool.m_uiStreamTableCapacity, 0u);
    EXPECT_EQ(pool.GetCount(), 0u);
    EXPECT_EQ(pool.GetCapacity(), 0u);
    EXPECT_EQ(pool.GetGrowStep(), 1u);
    // This word goes back to 1 and not to 0, like the growth step.
    EXPECT_EQ(pool.m_uiReservedWord, 1u);
    EXPECT_EQ(pool.m_StreamMap.m_puiItems, nullptr);
    EXPECT_EQ(pool.m_StreamMap.m_uiCount, 0u);
    // A released pool can be set up again.
    pool.Init();
    // The 0 is the index of the only row, not a count or a failure.
    EXPECT_EQ(pool.Allocate(1, nullptr), 0u);
}

TEST(VParticlePoolTest, ASwapOfMapEntriesHandsTheWorkStreamOutAsTheVelocityStream)
{
    OvVParticleTypeContainerStandard container;
    auto* pPool = static_cast<OvVParticlePoolStandard*>(container.CreatePool());
    // The array stores untyped pointers, so the pool is turned into its base type first. Readers
    // take the entry back as a base pointer, and the address must be the one that type expects.
    ASSERT_TRUE(container.m_Pools.Append(static_cast<void*>(static_cast<OvVParticlePoolBase*>(pPool))));
    pPool->Init();
    // Rows are needed before the swap: with unallocated streams both pointers would be null and
    // the exchange could not be seen.
    container.AllocateParticles(0, 2, nullptr);
    OvVParticleRow* pWork = pPool->GetStream(OV_VSTREAM_WORK1);
    OvVParticleRow* pVelocity = container.GetVelocityStream(0);
    EXPECT_EQ(container.GetPositionStream(0), pPool->GetStream(OV_VSTREAM_POSITION));
    // Only the two map entries trade places and no row is copied, so the same two addresses come
    // back under each other's names.
    pPool->SwapStreams(OV_VSTREAM_VELOCITY, OV_VSTREAM_WORK1);
    EXPECT_EQ(container.GetVelocityStream(0), pWork);
    EXPECT_EQ(pPool->GetStream(OV_VSTREAM_WORK1), pVelocity);
    EXPECT_EQ(container.GetAxisStreamX(0), nullptr);
    // The container has only pool 0, and an index past the last pool gives null.
    EXPECT_EQ(container.GetVelocityStream(1), nullptr);
    container.Detach();
}

TEST(VParticlePoolTest, TheContainerCountsAllocatesAndRemovesThroughItsPools)
{
    OvVParticleTypeContainerStandard container;
    // CreatePool neither lists the pool nor sets it up, so the caller appends it and calls Init
    // before allocating.
    for (int i = 0; i < 2; ++i)
    {
        OvVParticlePoolBase* pPool = container.CreatePool();
        container.m_Pools.Append(static_cast<void*>(pPool));
        pPool->Init();
    }
    EXPECT_EQ(container.m_aBatches[0].GetBatchCount(), 0u);
    uint32_t uiFirst = 0;
    EXPECT_EQ(container.AllocateParticles(0, 499, &uiFirst), 498u);
    EXPECT_EQ(container.m_aBatches[0].GetBatchCount(), 0u);   // no material: no batch entity can be made
    // Row indices are per pool: the first row of pool 1 is 0 although pool 0 already holds 499.
    EXPECT_EQ(container.AllocateParticles(1, 1, &uiFirst), 0u);
    EXPECT_EQ(uiFirst, 0u);
    EXPECT_EQ(container.m_aBatches[0].GetBatchCount(), 0u);
    EXPECT_EQ(container.GetTotalCount(), 500u);
    EXPECT_EQ(container.GetCount(0), 499u);
    EXPECT_EQ(container.GetCount(1), 1u);
    EXPECT_EQ(container.GetCount(2), 0u);
    container.RemoveParticle(0, 10);
    container.RemoveParticle(7, 0);   // no such pool
    EXPECT_EQ(container.GetTotalCount(), 499u);
    // A missing pool also answers 0, the same value as a single row placed in an empty pool, so
    // the return value alone does not tell the two apart.
    EXPECT_EQ(container.AllocateParticles(7, 3, nullptr), 0u);
    EXPECT_EQ(container.m_aBatches[1].GetBatchCount(), 0u);   // the second batch is never filled
    container.Detach();
}

TEST(VParticlePoolTest, ReserveEmptiesEveryPoolAndGrowsThoseBelowTheCount)
{
    OvVParticleTypeContainerStandard container;
    // One pool starts below the 1200 to be reserved and one above it, so both branches are taken.
    const uint32_t auiStart[] = {3, 2000};
    for (uint32_t uiStart : auiStart)
    {
        OvVParticlePoolBase* pPool = container.CreatePool();
        container.m_Pools.Append(static_cast<void*>(pPool));
        pPool->Init();
        pPool->Allocate(uiStart, nullptr);
    }
    container.Reserve(1200);
    auto* pSmall = static_cast<OvVParticlePoolStandard*>(container.GetPool(0));
    auto* pLarge = static_cast<OvVParticlePoolStandard*>(container.GetPool(1));
    EXPECT_EQ(pSmall->GetCount(), 0u);
    EXPECT_EQ(pLarge->GetCount(), 0u);
    // Growth adds to the old capacity even though the pool was emptied first, so the result is
    // 1203 and not 1200. The new step is 1203 / 2 + 1 = 602.
    EXPECT_EQ(pSmall->GetCapacity(), 3u + 1200u);   // step max(2, 1200)
    EXPECT_EQ(pSmall->GetGrowStep(), 1203u / 2 + 1);
    EXPECT_EQ(pLarge->GetCapacity(), 2000u);
    EXPECT_EQ(container.m_aBatches[0].GetBatchCount(), 0u);   // no material
    container.Detach();
}
