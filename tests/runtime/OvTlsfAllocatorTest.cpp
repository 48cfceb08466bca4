/*
 * Drives the allocator on a 64 KiB array and checks both what it returns and the raw bytes it
 * leaves in the pool. The pool is a control structure followed by a block area cut into 16-byte
 * granules, in which each block is a one-granule header and its payload, and a sentinel header
 * closes the area. Alloc and AllocTop carve blocks out of the listed free ones, Free merges
 * neighbours again, and many tests call Validate after such steps. SetPool has to succeed before
 * an allocation can; the fixture does it in SetUp.
 */
#include "runtime/OvTlsfAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/OvHexDump.h"
#include "core/OvMemoryFile.h"

namespace
{
constexpr uint32_t kPoolSize = 64 * 1024;

// The four header words of the block whose payload is p.
std::array<uint32_t, 4> HeaderOf(const void* p)
{
    // Word 0 is the index of the block before, word 1 twice the index of the next block plus 1 if
    // this one is free, word 2 the type shifted left by 24 plus flag bits, word 3 the serial
    // number.
    std::array<uint32_t, 4> words;
    std::memcpy(words.data(), static_cast<const uint8_t*>(p) - 16, 16);
    return words;
}

class OvTlsfAllocatorTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Allocator.SetPool(m_Pool.data(), kPoolSize, nullptr, 0)); }

    // Block indices count granules and start at 1: the header of block i lies at (i - 1) * 16 and
    // its payload at i * 16. The first payload, 16 bytes into the area, gives index 1.
    uint32_t IndexOf(const void* p) const
    {
        return static_cast<uint32_t>((static_cast<const uint8_t*>(p) - static_cast<uint8_t*>(m_Allocator.GetBlockArea())) / 16);
    }
    OvAllocatorStats Stats()
    {
        OvAllocatorStats stats{};
        EXPECT_EQ(m_Allocator.GetStats(stats), 1);
        return stats;
    }

    // The alignment fixes where the block area starts: 8376 bytes of control structure round up to
    // 8384, which leaves (65536 - 8384) / 16 = 3572 granules. The watermark test below relies on
    // that number.
    alignas(64) std::array<uint8_t, kPoolSize> m_Pool{};
    OvTlsfAllocator m_Allocator;
};
}  // namespace

TEST(OvTlsfAllocatorMappingTest, SizesMapToTheirFirstAndSecondLevel)
{
    struct Case
    {
        uint32_t uiGranules;
        uint32_t uiFirst, uiSecond;               // where a block of that size is listed
        uint32_t uiSearchFirst, uiSearchSecond;   // where a search for that size starts
    };
    // Below 32 granules each size has its own list at first level 0. From 32 on the first level is
    // the highest set bit and the second the next five bits: 100 is 64 + 18 * 2, so (6, 18). A
    // search rounds up unless the size starts a list, so 101, which is listed at (6, 18), searches
    // from (6, 19).
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {1, 0, 1, 0, 1},
        {31, 0, 31, 0, 31},
        {32, 5, 0, 5, 0},
        {33, 5, 1, 5, 1},
        {63, 5, 31, 5, 31},
        {64, 6, 0, 6, 0},
        {65, 6, 0, 6, 1},   // list (6, 0) also holds 64: the search moves up
        {100, 6, 18, 6, 18},
        {101, 6, 18, 6, 19},
        {0xFFFFFFFFu, 31, 31, 31, 31},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uiGranules);
        uint32_t uiFirst = 99, uiSecond = 99;
        OvTlsfAllocator::MapSize(c.uiGranules, uiFirst, uiSecond);
        EXPECT_EQ(uiFirst, c.uiFirst);
        EXPECT_EQ(uiSecond, c.uiSecond);
        // Rounding up the largest value would lead past the last list, so the search mapping
        // reports failure.
        if (c.uiGranules == 0xFFFFFFFFu)
        {
            EXPECT_FALSE(OvTlsfAllocator::MapSearchSize(c.uiGranules, uiFirst, uiSecond));
            continue;
        }
        ASSERT_TRUE(OvTlsfAllocator::MapSearchSize(c.uiGranules, uiFirst, uiSecond));
        EXPECT_EQ(uiFirst, c.uiSearchFirst);
        EXPECT_EQ(uiSecond, c.uiSearchSecond);
    }
}

TEST_F(OvTlsfAllocatorTest, ASearchTakesTheFirstListWhoseBlocksAreAllLargeEnough)
{
    // Holes of 32 and 33 granules, kept apart by live blocks.
    void* pHole32 = m_Allocator.Alloc(0, 32 * 16, 0, nullptr);
    // Without this live block the two freed holes would merge into one of 66 granules, counting
    // the header between them.
    void* pKeep1 = m_Allocator.Alloc(0, 16, 0, nullptr);
    void* pHole33 = m_Allocator.Alloc(0, 33 * 16, 0, nullptr);
    void* pKeep2 = m_Allocator.Alloc(0, 16, 0, nullptr);
    m_Allocator.Free(0, pHole32);
    m_Allocator.Free(0, pHole33);
    ASSERT_TRUE(m_Allocator.Validate());

    // 33 granules with exponent 4 (one granule of alignment) search from (5, 1).
    EXPECT_EQ(m_Allocator.Alloc(0, 33 * 16, 4, nullptr), pHole33);
    EXPECT_EQ(m_Allocator.Alloc(0, 32 * 16, 4, nullptr), pHole32);
    EXPECT_TRUE(m_Allocator.Validate());
    (void)pKeep1;
    (void)pKeep2;
}

TEST_F(OvTlsfAllocatorTest, SetPoolPutsTheBlockAreaOnTheFirstBoundaryBehindTheControlStructure)
{
    for (uint32_t uiShift : {0u, 4u, 8u, 12u, 16u})
    {
        SCOPED_TRACE(uiShift);
        OvTlsfAllocator allocator;
        uint8_t* pPool = m_Pool.data() + uiShift;
        const uint32_t uiSize = kPoolSize - 16;
        uint8_t aSecond[32];
        ASSERT_TRUE(allocator.SetPool(pPool, uiSize, aSecond, sizeof(aSecond)));

        uint8_t* pArea = static_cast<uint8_t*>(allocator.GetBlockArea());
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pArea) % 16, 0u);
        EXPECT_GE(pArea - pPool, 8376);
        EXPECT_LT(pArea - pPool, 8376 + 16);

        const uint32_t uiSentinel = allocator.GetSentinelIndex();
        // The sentinel's own header is the last whole granule; leftover bytes behind it are
        // dropped by the division.
        EXPECT_EQ(uiSentinel, (pPool + uiSize - pArea) / 16);
        EXPECT_EQ(allocator.GetTopWatermark(), uiSentinel);
        uint32_t aSentinel[4];
        std::memcpy(aSentinel, pArea + size_t(uiSentinel - 1) * 16, 16);
        EXPECT_EQ(aSentinel[0], 1u);   // behind block 1
        EXPECT_EQ(aSentinel[1] & 1u, 0u);
        EXPECT_EQ(aSentinel[2], 5u);
        uint32_t aFirst[4];
        std::memcpy(aFirst, pArea, 16);
        EXPECT_EQ(aFirst[1], uiSentinel * 2 + 1);   // free, running to the sentinel
        EXPECT_EQ(pArea[16], 0xDD);

        OvAllocatorStats stats{};
        ASSERT_EQ(allocator.GetStats(stats), 1);
        EXPECT_EQ(stats.m_uiFreeBlocks, 1u);
        EXPECT_EQ(stats.m_uiAllocations, 0u);
        EXPECT_EQ(stats.m_uiRegionSize, uiSize);
        EXPECT_EQ(stats.m_uiRecordPoolSize, sizeof(aSecond));
        EXPECT_EQ(allocator.GetNextSerial(), 1u);
        // Measured against the whole region, control structure included. The largest payload is
        // the sentinel index minus 2, because indices start at 1 and one granule goes to the
        // header: at shift 0 that is 3569 * 16 of 65520 bytes, so even a fresh pool gives about
        // 0.13.
        EXPECT_FLOAT_EQ(allocator.GetFragmentation(), 1.0f - float((uiSentinel - 2) * 16) / float(uiSize));
    }
}

TEST_F(OvTlsfAllocatorTest, APoolTooSmallForTheControlStructureIsRefused)
{
    OvTlsfAllocator allocator;
    testing::internal::CaptureStderr();
    // The area would start at 8384, which leaves 8 bytes of the 8392 and not even one granule.
    EXPECT_FALSE(allocator.SetPool(m_Pool.data(), 8376 + 16, nullptr, 0));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("too small"), std::string::npos);
    OvAllocatorStats stats{};
    EXPECT_EQ(allocator.GetStats(stats), 0);
    EXPECT_EQ(allocator.Alloc(0, 16, 0, nullptr), nullptr);
    EXPECT_EQ(allocator.AllocTop(0, 16, 0, nullptr), nullptr);
    EXPECT_FLOAT_EQ(allocator.GetFragmentation(), 1.0f);
    // Two granules behind the control structure are enough.
    EXPECT_TRUE(allocator.SetPool(m_Pool.data(), 8384 + 32, nullptr, 0));
    // Two granules hold block 1's header and the sentinel, so the payload is empty and only a
    // request for 0 bytes fits.
    EXPECT_NE(allocator.Alloc(0, 0, 0, nullptr), nullptr);
}

TEST_F(OvTlsfAllocatorTest, AllocationsFreedInAnyOrderMergeBackIntoOneFreeBlock)
{
    struct Request
    {
        size_t size;
        uint32_t uiExp;
        bool bTop;
    };
    const Request requests[] = {{100, 0, false}, {16, 7, false}, {300, 4, true}, {1, 9, false}};
    std::array<int, 4> order = {0, 1, 2, 3};
    do
    {
        ASSERT_TRUE(m_Allocator.SetPool(m_Pool.data(), kPoolSize, nullptr, 0));
        std::array<void*, 4> blocks{};
        for (int i = 0; i < 4; ++i)
        {
            const Request& r = requests[i];
            blocks[i] = r.bTop ? m_Allocator.AllocTop(uint32_t(i), r.size, r.uiExp, nullptr)
                               : m_Allocator.Alloc(uint32_t(i), r.size, r.uiExp, nullptr);
            ASSERT_NE(blocks[i], nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % (size_t(1) << std::max(r.uiExp, 4u)), 0u);
        }
        // Payloads in whole granules: 100 bytes take 7, 16 take 1, 300 take 19 and 1 takes 1,
        // together 448 bytes. Headers and alignment gaps are not counted.
        EXPECT_EQ(Stats().m_uiBytesInUse, (7 + 1 + 19 + 1) * 16u);
        for (int i : order)
        {
            m_Allocator.Free(0, blocks[i]);
            ASSERT_TRUE(m_Allocator.Validate()) << "freeing " << i;
        }
        const OvAllocatorStats stats = Stats();
        EXPECT_EQ(stats.m_uiFreeBlocks, 1u);
        EXPECT_EQ(stats.m_uiAllocations, 0u);
        EXPECT_EQ(stats.m_uiBytesInUse, 0u);
        EXPECT_EQ(stats.m_uiAllocCalls, 4u);
        EXPECT_EQ(stats.m_uiFreeCalls, 4u);
        EXPECT_EQ(m_Allocator.GetTopWatermark(), m_Allocator.GetSentinelIndex());
        // The one free block runs from block 1 to the sentinel again.
        uint32_t aFirst[4];
        std::memcpy(aFirst, m_Allocator.GetBlockArea(), 16);
        EXPECT_EQ(aFirst[1], m_Allocator.GetSentinelIndex() * 2 + 1);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(OvTlsfAllocatorTest, AllocTopMarksItsBlocksAndLowersTheWatermark)
{
    const uint32_t uiSentinel = m_Allocator.GetSentinelIndex();
    void* pLow = m_Allocator.Alloc(1, 64, 0, nullptr);
    void* pTop = m_Allocator.AllocTop(3, 100, 0, nullptr);
    ASSERT_NE(pTop, nullptr);
    EXPECT_EQ(IndexOf(pTop) + 1 + 7, uiSentinel);   // header and 7 granules end at the sentinel
    EXPECT_EQ(m_Allocator.GetTopWatermark(), IndexOf(pTop));
    std::array<uint32_t, 4> header = HeaderOf(pTop);
    // Type 3 sits in the top byte, and 8 is added to the 1 that pLow also has; that extra bit is
    // what marks a block from AllocTop.
    EXPECT_EQ(header[2], (3u << 24) + 1u + 8u);
    EXPECT_EQ(header[3], 2u);   // serial
    EXPECT_EQ(HeaderOf(pLow)[2], (1u << 24) + 1u);

    void* pBelow = m_Allocator.AllocTop(0, 16, 0, nullptr);
    EXPECT_EQ(IndexOf(pBelow) + 2, IndexOf(pTop));
    EXPECT_EQ(m_Allocator.GetTopWatermark(), IndexOf(pBelow));
    EXPECT_TRUE(m_Allocator.Validate());

    // Freeing the lowest top block moves the watermark up to the next one.
    m_Allocator.Free(0, pBelow);
    EXPECT_EQ(m_Allocator.GetTopWatermark(), IndexOf(pTop));
    m_Allocator.Free(0, pTop);
    EXPECT_EQ(m_Allocator.GetTopWatermark(), uiSentinel);
    m_Allocator.Free(0, pLow);
    EXPECT_EQ(Stats().m_uiFreeBlocks, 1u);
    EXPECT_TRUE(m_Allocator.Validate());
}

TEST_F(OvTlsfAllocatorTest, AListedBlockAboveTheWatermarkIsTakenOnlyOnce)
{
    // Block 1 large (3,520 granules, as large as a search can take), then 44
    // granules, then a free rest of 4 granules before the sentinel.
    ASSERT_EQ(m_Allocator.GetSentinelIndex(), 3572u);
    // The free payload of 3570 granules is listed at (11, 23), which starts at 2048 + 23 * 64 =
    // 3520. A request for 3521 would search from (11, 24) and miss it.
    void* pLarge = m_Allocator.Alloc(0, 3520 * 16, 0, nullptr);
    // The large block has index 1, this one 1 + 3521 = 3522, and the rest 3522 + 45 = 3567, whose
    // payload is 3572 - 3567 - 1 = 4 granules.
    void* pSmall = m_Allocator.Alloc(0, 44 * 16, 0, nullptr);
    ASSERT_NE(pLarge, nullptr);
    ASSERT_NE(pSmall, nullptr);
    m_Allocator.Free(0, pLarge);
    // Too large for the rest: placed at the end of the freed large block, which
    // lowers the watermark below the rest while the rest is still listed.
    void* pTop = m_Allocator.AllocTop(0, 10 * 16, 0, nullptr);
    ASSERT_LT(IndexOf(pTop), IndexOf(pSmall));
    ASSERT_TRUE(m_Allocator.Validate());

    void* pFirst = m_Allocator.Alloc(0, 4 * 16, 0, nullptr);
    EXPECT_EQ(IndexOf(pFirst), IndexOf(pSmall) + 45);
    // The rest is used up now; if it were still listed, the same address could come back and two
    // owners would share it.
    void* pSecond = m_Allocator.Alloc(0, 4 * 16, 0, nullptr);
    EXPECT_NE(pSecond, pFirst);
    EXPECT_TRUE(m_Allocator.Validate());
}

TEST_F(OvTlsfAllocatorTest, ReallocCopiesTheSmallerOfTheTwoSizes)
{
    uint8_t* p = static_cast<uint8_t*>(m_Allocator.Realloc(0, nullptr, 64, 0, nullptr));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i)
        p[i] = uint8_t(i + 1);

    uint8_t* pShrunk = static_cast<uint8_t*>(m_Allocator.Realloc(0, p, 20, 0, nullptr));
    ASSERT_NE(pShrunk, nullptr);
    EXPECT_EQ(std::memcmp(pShrunk, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14", 20), 0);
    pShrunk[20] = 0x77;   // inside the two granules of the new block

    // Block sizes are kept in granules, so the old size is 32 bytes and not the 20 asked for. The
    // byte at 20 is copied for that reason.
    uint8_t* pGrown = static_cast<uint8_t*>(m_Allocator.Realloc(0, pShrunk, 200, 0, nullptr));
    ASSERT_NE(pGrown, nullptr);
    // The old payload (two granules) comes along, not more.
    EXPECT_EQ(pGrown[0], 1);
    EXPECT_EQ(pGrown[19], 20);
    EXPECT_EQ(pGrown[20], 0x77);
    EXPECT_EQ(Stats().m_uiAllocations, 1u);

    // A request that cannot be met keeps the old block.
    EXPECT_EQ(m_Allocator.Realloc(0, pGrown, kPoolSize, 0, nullptr), nullptr);
    EXPECT_EQ(pGrown[0], 1);
    EXPECT_EQ(Stats().m_uiAllocations, 1u);
    EXPECT_TRUE(m_Allocator.Validate());
}

TEST_F(OvTlsfAllocatorTest, CountAllocationsFiltersBySizeAndSerial)
{
    m_Allocator.Alloc(0, 16, 0, nullptr);    // serial 1
    m_Allocator.Alloc(0, 200, 0, nullptr);   // serial 2, 208 bytes
    m_Allocator.AllocTop(0, 48, 0, nullptr); // serial 3
    struct Case
    {
        uint32_t uiMinSize, uiMinSerial, uiCount;
    };
    // Both limits are inclusive and sizes count in whole granules: 16, 208 and 48 bytes. From size
    // 48 and serial 2 on, the blocks of 208 and 48 remain, so 2.
    for (const Case& c : {Case{0, 0, 3}, Case{17, 0, 2}, Case{208, 0, 1}, Case{209, 0, 0}, Case{0, 3, 1}, Case{48, 2, 2}})
        EXPECT_EQ(m_Allocator.CountAllocations(c.uiMinSize, c.uiMinSerial), c.uiCount)
            << c.uiMinSize << " " << c.uiMinSerial;
}

TEST_F(OvTlsfAllocatorTest, ReportPrintsItsLinesAndDumpsUpTo256Bytes)
{
    uint8_t* pSmall = static_cast<uint8_t*>(m_Allocator.Alloc(2, 20, 0, nullptr));   // serial 1, 32 bytes
    uint8_t* pLarge = static_cast<uint8_t*>(m_Allocator.Alloc(9, 1024, 0, nullptr)); // serial 2
    std::memset(pSmall, 'a', 32);
    std::memset(pLarge, 'b', 1024);

    const std::string rule143(143, '-');
    const std::string rule88(88, '-');
    OvMemoryFile dump;
    // The expected dump comes from the same HexDump function with a 256-byte limit, so the test
    // checks that Report cuts it there, not how a line looks.
    HexDump(&dump, pLarge, 1024, 256);
    char acEntry[160];
    std::snprintf(acEntry, sizeof(acEntry), "1024 bytes 1 k %f Mb @ 0x%p {2} (type 9)\n", 1024.0 / 1048576.0,
                  static_cast<void*>(pLarge));
    const std::string expected =
        "\n" + rule143 + "\n\n\n" + "Orvane: OvTlsfAllocator::Report(). Starting Allocation Report.\n" +
        "(This program was compiled without the memory debug info facility, so stack traces are not available.)\n" +
        rule143 + "\n" + rule88 + "\n" + acEntry + dump.Text() + rule143 + "\n" +
        "Orvane: OvStdAllocator::Report(). End Of Allocation Report. ( 2 ) Allocations still remain, totaling (1056 "
        "Bytes 1 Kb 0 Mb).\n" +
        "Orvane: OvStdAllocator::Report(). End Of Allocation Report. ( 1 ) After Alloc[2] Allocations still remain, "
        "totaling (1024 Bytes 1 Kb 0 Mb).\n" +
        rule143 + "\n";
    EXPECT_EQ(std::count(dump.Text().begin(), dump.Text().end(), '\n'), 16);

    OvMemoryFile file;
    // Minimum serial 2 hides the small block from the entries but not from the first total: 32 +
    // 1024 = 1056 bytes, against 1024 in the second.
    m_Allocator.Report(&file, 0, 2);
    EXPECT_EQ(file.Text(), expected);
    m_Allocator.Report(nullptr, 0, 0);
}

TEST_F(OvTlsfAllocatorTest, FreeOfAnythingButALiveAllocationIsReportedAndIgnored)
{
    uint8_t* p = static_cast<uint8_t*>(m_Allocator.Alloc(0, 64, 0, nullptr));
    uint8_t* pFreed = static_cast<uint8_t*>(m_Allocator.Alloc(0, 64, 0, nullptr));
    m_Allocator.Free(0, pFreed);
    const OvAllocatorStats before = Stats();
    uint8_t outside[32] = {};
    // Four kinds of bad pointer: a block already freed, a granule boundary inside a live payload,
    // an address off the granule grid, and one outside the pool.
    for (void* pBad : {static_cast<void*>(pFreed), static_cast<void*>(p + 16), static_cast<void*>(p + 4),
                       static_cast<void*>(outside)})
    {
        testing::internal::CaptureStderr();
        m_Allocator.Free(0, pBad);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("not a live allocation"), std::string::npos);
        const OvAllocatorStats after = Stats();
        // Compares the counters too, so a refused Free does not even count as a call.
        EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
        EXPECT_TRUE(m_Allocator.Validate());
    }
    m_Allocator.Free(0, nullptr);   // ignored without a word
    EXPECT_EQ(Stats().m_uiFreeCalls, before.m_uiFreeCalls);
}
