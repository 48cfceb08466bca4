/*
 * Checks the allocator's block layout, merging, guard words, records and reports against byte
 * offsets worked out by hand. Tests call Init first, which builds a fresh allocator over the
 * fixture's region, then drive Alloc, AllocTop and Free and read the outcome back through DumpOf,
 * StatsOf, Validate or Report. The offsets rest on a 12-byte header in front of each payload, plus
 * a 4-byte guard word at either end of an allocated payload when FLAG_GUARDS is set. Within a test
 * the region keeps its bytes across Init calls, while the bookkeeping starts again.
 */
#include "runtime/OvStdAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/OvHexDump.h"
#include "core/OvMemoryFile.h"

namespace
{
// Also the size of m_Region, so no uiSize handed to Init may be larger.
constexpr uint32_t kMessagePoolSize = 10240;

// pcFormat has to consume a pointer and then an unsigned int, in that order. A result longer than
// 127 characters is cut without notice.
std::string Format(const char* pcFormat, const void* p, uint32_t uiSize)
{
    char acLine[128];
    std::snprintf(acLine, sizeof(acLine), pcFormat, p, uiSize);
    return acLine;
}

std::string DumpOf(OvStdAllocator& rAllocator)
{
    OvMemoryFile file;
    rAllocator.Dump(&file);
    return file.Text();
}

// Uses EXPECT_EQ because the ASSERT macros return without a value and do not compile in a function
// that has a result. After a failure the test goes on with whatever the struct holds.
OvAllocatorStats StatsOf(OvStdAllocator& rAllocator)
{
    OvAllocatorStats stats{};
    EXPECT_EQ(rAllocator.GetStats(stats), 1);
    return stats;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t CountOf(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++count;
    return count;
}

// A region as the message manager gives it: a 10,240-byte buffer on a 64-byte boundary.
class OvStdAllocatorTest : public ::testing::Test
{
protected:
    // uiRecords counts 64-byte records and may be at most 8, the room in m_Records; with 0 the
    // allocator gets a null record pool of size 0.
    void Init(uint32_t uiFlags, uint32_t uiSize = kMessagePoolSize, uint32_t uiRecords = 0)
    {
        // emplace destroys the allocator of an earlier call before building the new one, so a test
        // can call Init once per case on the same memory.
        m_Allocator.emplace(uiFlags);
        m_Allocator->Init(m_Region.data(), uiSize, uiRecords ? m_Records.data() : nullptr, uiRecords * 64);
    }
    // Offsets count from the region start, headers included; At(kMessagePoolSize) is only an end
    // pointer and must not be read.
    uint8_t* At(uint32_t uiOffset) { return m_Region.data() + uiOffset; }

    // The 64-byte boundary lets offsets stand for addresses up to that alignment: offset 16 is a
    // 16-aligned address, offset 64 a 32-aligned one. The places expected by the alignment tests
    // depend on it.
    alignas(64) std::array<uint8_t, kMessagePoolSize> m_Region{};
    alignas(64) std::array<uint8_t, 8 * 64> m_Records{};
    // Declared after the two buffers, so it is destroyed before them.
    std::optional<OvStdAllocator> m_Allocator;
};
}  // namespace

TEST_F(OvStdAllocatorTest, FirstSmallAllocationSitsBehindTheFirstHeaderAndLeavesOneFreeBlock)
{
    Init(0);
    const std::string initial = DumpOf(*m_Allocator);
    EXPECT_EQ(initial, Format("F 0x%p %u\n", At(12), kMessagePoolSize - 12));

    // Exponents 0 and 1 ask for 1- and 2-byte alignment, which offset 12 already meets, so both
    // passes must give the same layout. The second pass also needs the first Free to have restored
    // the region.
    for (uint32_t uiExp : {0u, 1u})
    {
        void* p = m_Allocator->Alloc(0, 24, uiExp, nullptr);
        EXPECT_EQ(p, At(12));
        const OvAllocatorStats stats = StatsOf(*m_Allocator);
        EXPECT_EQ(stats.m_uiAllocations, 1u);
        EXPECT_EQ(stats.m_uiFreeBlocks, 1u);
        EXPECT_EQ(stats.m_uiBytesInUse, 24u);
        EXPECT_EQ(stats.m_uiRegionSize, kMessagePoolSize);
        // The rest, 10,204 bytes with its header, is one free block at offset 36.
        EXPECT_EQ(DumpOf(*m_Allocator), Format("U0 0x%p %u\n", At(12), 24) + Format("F 0x%p %u\n", At(48), 10204 - 12));
        EXPECT_TRUE(m_Allocator->Validate());
        m_Allocator->Free(0, p);
        EXPECT_EQ(DumpOf(*m_Allocator), initial);
    }
}

TEST_F(OvStdAllocatorTest, FreeingInAnyOrderMergesBackToOneFreeBlock)
{
    // Every order of freeing four neighbours meets all four merge cases.
    for (uint32_t uiFlags : {0u, OvStdAllocator::FLAG_FILL | OvStdAllocator::FLAG_GUARDS})
    {
        // next_permutation stops after the last order in sorted sequence, so starting from the
        // sorted one is what makes the loop visit all 24.
        std::array<int, 4> order = {0, 1, 2, 3};
        do
        {
            Init(uiFlags);
            const std::string initial = DumpOf(*m_Allocator);
            std::array<void*, 4> blocks{};
            for (int i = 0; i < 4; ++i)
            {
                // The blocks get types 0 to 3 and sizes 20, 28, 36 and 44. They are later freed
                // with 0 as the first argument, which need not match the type given here.
                blocks[i] = m_Allocator->Alloc(uint32_t(i), 20 + 8 * i, 0, nullptr);
                ASSERT_NE(blocks[i], nullptr);
            }
            for (int i : order)
            {
                m_Allocator->Free(0, blocks[i]);
                // Checked after each single free, so a broken merge is pinned to the step that
                // caused it.
                ASSERT_TRUE(m_Allocator->Validate()) << "flags " << uiFlags << " freeing " << i;
            }
            const OvAllocatorStats stats = StatsOf(*m_Allocator);
            EXPECT_EQ(stats.m_uiFreeBlocks, 1u);
            EXPECT_EQ(stats.m_uiAllocations, 0u);
            EXPECT_EQ(stats.m_uiBytesInUse, 0u);
            EXPECT_EQ(stats.m_uiAllocCalls, 4u);
            EXPECT_EQ(stats.m_uiFreeCalls, 4u);
            EXPECT_EQ(DumpOf(*m_Allocator), initial);
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST_F(OvStdAllocatorTest, SmallAlignmentGapsMoveTheHeaderAndLargerOnesLeaveAFreeBlock)
{
    // A first block of uiFirst bytes puts the next payload start at 24 + uiFirst;
    // aligning it gives the gap.
    struct Case
    {
        uint32_t uiFirst;
        uint32_t uiExp;
        uint32_t uiGap;
        bool bFreeInFront;
    };
    // Example for the last row: the payload would start at 24 + 12 = 36, the next multiple of 32
    // is 64, so the gap is 28. That becomes a free block of a 12-byte header and 16 bytes of
    // payload.
    const Case cases[] = {
        {8, 4, 0, false},   // already aligned
        {4, 4, 4, false},
        {16, 4, 8, false},
        {12, 4, 12, false},  // the largest gap that cannot hold a header
        {24, 5, 16, true},   // the smallest gap that can (gaps are whole words)
        {12, 5, 28, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "first " << c.uiFirst << " exp " << c.uiExp);
        Init(0);
        void* pFirst = m_Allocator->Alloc(0, c.uiFirst, 0, nullptr);
        void* p = m_Allocator->Alloc(0, 40, c.uiExp, nullptr);
        ASSERT_EQ(p, At(24 + c.uiFirst + c.uiGap));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (1u << c.uiExp), 0u);

        const OvAllocatorStats stats = StatsOf(*m_Allocator);
        EXPECT_EQ(stats.m_uiFreeBlocks, c.bFreeInFront ? 2u : 1u);
        // A moved header leaves the gap to the first block as slack.
        EXPECT_EQ(stats.m_uiBytesInUse, c.uiFirst + 40 + (c.bFreeInFront ? 0 : c.uiGap));
        // With the 12-byte gap, the first block asked for 12 bytes but is listed with 24.
        std::string expected = Format("U0 0x%p %u\n", pFirst, c.uiFirst + (c.bFreeInFront ? 0 : c.uiGap));
        if (c.bFreeInFront)
            expected += Format("F 0x%p %u\n", At(24 + c.uiFirst), c.uiGap - 12);
        expected += Format("U0 0x%p %u\n", p, 40);
        // Only the start of the dump is compared, since the free tail follows it.
        EXPECT_EQ(DumpOf(*m_Allocator).substr(0, expected.size()), expected);
        EXPECT_TRUE(m_Allocator->Validate());

        // Freeing the first block joins it to the free gap where there is one; freeing p then has
        // to join the free space on both sides.
        m_Allocator->Free(0, pFirst);
        m_Allocator->Free(0, p);
        EXPECT_EQ(StatsOf(*m_Allocator).m_uiFreeBlocks, 1u);
        EXPECT_TRUE(m_Allocator->Validate());
    }
}

TEST_F(OvStdAllocatorTest, AGapInFrontOfTheFirstBlockIsTakenBackWhenItIsFreed)
{
    Init(0);
    const std::string initial = DumpOf(*m_Allocator);
    // The region starts on 64: a 16-aligned payload moves the first header up by 4.
    void* p = m_Allocator->Alloc(0, 24, 4, nullptr);
    ASSERT_EQ(p, At(16));
    EXPECT_TRUE(m_Allocator->Validate());
    m_Allocator->Free(0, p);
    // No earlier block exists to take the 4 bytes as slack, so Free has to put the header back at
    // offset 0. Otherwise the free block would be listed at 16 and be 4 bytes short.
    EXPECT_EQ(DumpOf(*m_Allocator), initial);
    EXPECT_EQ(m_Allocator->Alloc(0, 24, 0, nullptr), At(12));
}

// A tail needs room for a 12-byte header and at least one 4-byte word to become a free block. A
// request of 37 rounds up to 40 and leaves 52 - 40 = 12, so the allocation keeps the tail and
// counts 52 bytes in use. A request of 53 rounds up to 56 and gets null.
TEST_F(OvStdAllocatorTest, ATailOfTwelveBytesOrLessStaysInTheAllocationAsSlack)
{
    struct Case
    {
        uint32_t uiSize;
        bool bFits;
        uint32_t uiBytesInUse;
        uint32_t uiFreeBlocks;
    };
    // A 64-byte region: one header, 52 bytes of payload.
    const Case cases[] = {
        {36, true, 36, 1},   // tail 16: a free block
        {37, true, 52, 0},   // sizes round up to words: tail 12 stays as slack
        {44, true, 52, 0},   // tail 8
        {49, true, 52, 0},   // exact after rounding
        {53, false, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uiSize);
        Init(0, 64);
        void* p = m_Allocator->Alloc(0, c.uiSize, 0, nullptr);
        EXPECT_EQ(p != nullptr, c.bFits);
        EXPECT_EQ(StatsOf(*m_Allocator).m_uiBytesInUse, c.uiBytesInUse);
        EXPECT_EQ(StatsOf(*m_Allocator).m_uiFreeBlocks, c.uiFreeBlocks);
        EXPECT_TRUE(m_Allocator->Validate());
        // Null is skipped because Free reports it as an error.
        if (p)
        {
            m_Allocator->Free(0, p);
            EXPECT_EQ(StatsOf(*m_Allocator).m_uiBytesInUse, 0u);
            EXPECT_EQ(StatsOf(*m_Allocator).m_uiFreeBlocks, 1u);
        }
    }
}

TEST_F(OvStdAllocatorTest, AllocTopTakesTheHighestAlignedPlace)
{
    Init(OvStdAllocator::FLAG_GUARDS);
    void* pLow = m_Allocator->Alloc(0, 24, 0, nullptr);
    void* pTop = m_Allocator->AllocTop(2, 24, 0, nullptr);
    // With guards the payload ends 4 bytes before the region end.
    EXPECT_EQ(pTop, At(kMessagePoolSize - 4 - 24));
    // Exponent 7 asks for a 128-byte boundary, more than the region's own 64 guarantees, so the
    // place can only be checked by remainder and range.
    void* pAligned = m_Allocator->AllocTop(0, 24, 7, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pAligned) % 128, 0u);
    EXPECT_LT(pAligned, pTop);
    // Below pTop lie 20 bytes of header and guards, then the 24-byte payload; rounding down to 128
    // costs at most 127 more. A lower result would mean a higher fitting place was passed over.
    EXPECT_GT(static_cast<uint8_t*>(pAligned), static_cast<uint8_t*>(pTop) - 24 - 128 - 20);
    EXPECT_TRUE(m_Allocator->Validate());
    EXPECT_NE(DumpOf(*m_Allocator).find(Format("U2 0x%p %u\n", pTop, 24)), std::string::npos);

    for (void* p : {pLow, pTop, pAligned})
        m_Allocator->Free(0, p);
    EXPECT_EQ(StatsOf(*m_Allocator).m_uiFreeBlocks, 1u);
    EXPECT_TRUE(m_Allocator->Validate());
}

TEST_F(OvStdAllocatorTest, SerialNumbersStartAtOneAndSkipZeroWhenTheyWrap)
{
    // Three of the four records are used: Report can only show the serial of an allocation that
    // has one.
    Init(0, kMessagePoolSize, 4);
    EXPECT_EQ(m_Allocator->GetNextSerial(), 1u);
    const OvAllocInfo info = {"wrap", 0};
    void* pFirst = m_Allocator->Alloc(0, 8, 0, &info);
    EXPECT_EQ(m_Allocator->GetNextSerial(), 2u);

    // Jumps to the largest 32-bit value, so the next allocation makes the counter wrap.
    m_Allocator->SetNextSerial(0xFFFFFFFFu);
    void* pLast = m_Allocator->Alloc(0, 8, 0, &info);
    EXPECT_EQ(m_Allocator->GetNextSerial(), 1u);
    void* pWrapped = m_Allocator->Alloc(0, 8, 0, &info);
    EXPECT_EQ(m_Allocator->GetNextSerial(), 2u);

    OvMemoryFile file;
    m_Allocator->Report(&file, 0, 0);
    // The number in braces is the serial. The first and the wrapped block both show 1, so serials
    // are not unique after a wrap.
    EXPECT_NE(file.Text().find(Format("8 bytes (0 Kb) @ 0x%p {%u}", pFirst, 1)), std::string::npos);
    EXPECT_NE(file.Text().find(Format("8 bytes (0 Kb) @ 0x%p {%u}", pLast, 0xFFFFFFFFu)), std::string::npos);
    EXPECT_NE(file.Text().find(Format("8 bytes (0 Kb) @ 0x%p {%u}", pWrapped, 1)), std::string::npos);
}

TEST_F(OvStdAllocatorTest, GuardWordsAndFillPatternsFollowTheFlags)
{
    Init(OvStdAllocator::FLAG_FILL | OvStdAllocator::FLAG_GUARDS);
    // Free blocks carry no guard words, so the fill pattern starts right behind the 12-byte
    // header.
    EXPECT_TRUE(std::all_of(At(12), At(kMessagePoolSize), [](uint8_t b) { return b == 0xDD; }));

    uint8_t* p = static_cast<uint8_t*>(m_Allocator->Alloc(0, 10, 0, nullptr));
    ASSERT_EQ(p, At(16));
    uint32_t uiLead, uiTrail;
    std::memcpy(&uiLead, p - 4, 4);
    // The request of 10 is rounded up to 12 and the trailing guard follows the rounded size. The
    // allocation fill covers the 2 extra bytes as well.
    std::memcpy(&uiTrail, p + 12, 4);
    EXPECT_EQ(uiLead, 0xEAEAEAEAu);
    EXPECT_EQ(uiTrail, 0xEAEAEAEAu);
    EXPECT_TRUE(std::all_of(p, p + 12, [](uint8_t b) { return b == 0xCD; }));
    EXPECT_EQ(StatsOf(*m_Allocator).m_uiBytesInUse, 12u);

    m_Allocator->Free(0, p);
    // The range includes the places of the second header and both guard words, so Free must fill
    // over them when it merges.
    EXPECT_TRUE(std::all_of(At(12), At(kMessagePoolSize), [](uint8_t b) { return b == 0xDD; }));

    // Without flags nothing is written into payloads.
    Init(0);
    // Offset 100 is payload byte 88, as the payload starts at 12. It is marked after Init, so only
    // Alloc could change it before the check.
    std::memset(At(100), 0x11, 16);
    uint8_t* pPlain = static_cast<uint8_t*>(m_Allocator->Alloc(0, 200, 0, nullptr));
    EXPECT_EQ(pPlain, At(12));
    EXPECT_EQ(pPlain[88], 0x11);
}

TEST_F(OvStdAllocatorTest, ValidateReportsAnOverwrittenGuardWord)
{
    Init(OvStdAllocator::FLAG_GUARDS);
    uint8_t* p = static_cast<uint8_t*>(m_Allocator->Alloc(0, 16, 0, nullptr));
    EXPECT_TRUE(m_Allocator->Validate());
    p[16] = 0;   // one byte past the end
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m_Allocator->Validate());
    // Freed while stderr is still captured, so the message looked for below may come from Validate
    // or from Free.
    m_Allocator->Free(0, p);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("guard word overwritten"), std::string::npos);
    // The block is freed all the same.
    EXPECT_EQ(StatsOf(*m_Allocator).m_uiAllocations, 0u);
    EXPECT_TRUE(m_Allocator->Validate());
}

TEST_F(OvStdAllocatorTest, FreeOfAnythingButALiveAllocationIsReportedAndIgnored)
{
    Init(0);
    uint8_t* p = static_cast<uint8_t*>(m_Allocator->Alloc(0, 32, 0, nullptr));
    uint8_t* pFreed = static_cast<uint8_t*>(m_Allocator->Alloc(0, 32, 0, nullptr));
    m_Allocator->Free(0, pFreed);
    const std::string before = DumpOf(*m_Allocator);
    uint8_t outside[16] = {};

    // Four kinds of bad pointer: already freed, 4 bytes inside a live block, outside the region,
    // and null.
    for (void* pBad : {static_cast<void*>(pFreed), static_cast<void*>(p + 4), static_cast<void*>(outside),
                       static_cast<void*>(nullptr)})
    {
        // Capture starts anew for each pointer, so the message for one cannot satisfy the check
        // for the next.
        testing::internal::CaptureStderr();
        m_Allocator->Free(0, pBad);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("OvStdAllocator::Free"), std::string::npos);
        EXPECT_EQ(DumpOf(*m_Allocator), before);
        EXPECT_TRUE(m_Allocator->Validate());
    }
}

TEST_F(OvStdAllocatorTest, ReportPrintsItsHeaderEntriesAndFooter)
{
    Init(0, kMessagePoolSize, 4);
    const OvAllocInfo info = {"message", 0};
    uint8_t* p = static_cast<uint8_t*>(m_Allocator->Alloc(7, 24, 0, &info));
    for (int i = 0; i < 24; ++i)
        p[i] = uint8_t('A' + i);

    OvMemoryFile dump;
    // The expected dump comes from HexDump itself, so a change to its layout does not break this
    // test.
    HexDump(&dump, p, 24, 64);
    const std::string rule143(143, '-');
    const std::string rule88(88, '-');
    char acEntry[128];
    std::snprintf(acEntry, sizeof(acEntry), "24 bytes (0 Kb) @ 0x%p {1} (type 7)\n", static_cast<void*>(p));
    const std::string expected =
        "\n" + rule143 + "\n" + "Orvane: OvStdAllocator::Report(). Starting Allocation Report.\n" + rule143 + "\n" +
        rule88 + "\n" + acEntry + dump.Text() + rule143 + "\n" +
        "Orvane: OvStdAllocator::Report(). End Of Allocation Report. ( 1 ) Allocations still remain, totaling (24 "
        "Bytes 0 Kb 0 Mb).\n" +
        rule143 + "\n";
    OvMemoryFile file;
    m_Allocator->Report(&file, 0, 0);
    EXPECT_EQ(file.Text(), expected);

    // Realloc answers null and must leave the block live, so the caller still has to free the old
    // pointer.
    EXPECT_EQ(m_Allocator->Realloc(0, p, 48, 0, nullptr), nullptr);
    EXPECT_EQ(StatsOf(*m_Allocator).m_uiAllocations, 1u);
}

TEST_F(OvStdAllocatorTest, ReportLimitsBySizeAndByRecordedSerial)
{
    Init(0, kMessagePoolSize, 4);
    const OvAllocInfo info = {"x", 0};
    m_Allocator->Alloc(1, 24, 0, &info);    // serial 1
    m_Allocator->Alloc(2, 100, 0, &info);   // serial 2
    m_Allocator->Alloc(3, 8, 0, nullptr);   // no record: never skipped by serial

    struct Case
    {
        uint32_t uiMinSize;
        uint32_t uiMinSerial;
        std::vector<uint32_t> types;
    };
    // An entry has to pass both limits. In the last row the unrecorded block would pass any serial
    // limit, but no block reaches 101 bytes.
    const Case cases[] = {
        {0, 0, {1, 2, 3}},
        {50, 0, {2}},
        {0, 2, {2, 3}},
        {101, 3, {}},
    };
    for (const Case& c : cases)
    {
        OvMemoryFile file;
        m_Allocator->Report(&file, c.uiMinSize, c.uiMinSerial);
        // The lower-case b matters: the footer says "Bytes" and so is not counted as an entry.
        EXPECT_EQ(CountOf(file.Text(), " bytes ("), c.types.size());
        for (uint32_t uiType : c.types)
            EXPECT_NE(file.Text().find("(type " + std::to_string(uiType) + ")"), std::string::npos);
        // The limits filter entries only; the footer still sums 24 + 100 + 8 = 132.
        EXPECT_NE(file.Text().find("( 3 ) Allocations still remain, totaling (132 Bytes 0 Kb 0 Mb)"), std::string::npos);
    }
}

TEST_F(OvStdAllocatorTest, RecordsAreTakenWhileThePoolLastsAndGivenBackOnFree)
{
    // Room for a single record: the second allocation finds the pool used up and must still
    // succeed.
    Init(0, kMessagePoolSize, 1);
    const OvAllocInfo info = {"a name longer than the forty-seven characters a record holds", 0};
    void* pRecorded = m_Allocator->Alloc(0, 8, 0, &info);
    EXPECT_EQ(StatsOf(*m_Allocator).m_uiRecordBytes, 64u);
    EXPECT_EQ(StatsOf(*m_Allocator).m_uiRecordPoolSize, 64u);
    void* pPlain = m_Allocator->Alloc(0, 8, 0, &info);   // no record left
    ASSERT_NE(pPlain, nullptr);
    EXPECT_EQ(StatsOf(*m_Allocator).m_uiRecordBytes, 64u);
    // The name is cut to 47 characters and ends in 0 at the record's last byte.
    EXPECT_EQ(m_Records[63], 0);

    m_Allocator->Free(0, pRecorded);
    EXPECT_EQ(StatsOf(*m_Allocator).m_uiRecordBytes, 0u);
    EXPECT_TRUE(m_Allocator->Validate());
    m_Allocator->Alloc(0, 8, 0, &info);
    EXPECT_EQ(StatsOf(*m_Allocator).m_uiRecordBytes, 64u);
    EXPECT_TRUE(m_Allocator->Validate());
}

TEST_F(OvStdAllocatorTest, FragmentationComparesTheLargestFreeBlockWithAllFreeBytes)
{
    Init(0);
    // The one header is enough to keep the result above 0, about 0.0012, even with nothing
    // allocated.
    EXPECT_FLOAT_EQ(m_Allocator->GetFragmentation(), 1.0f - 10228.0f / 10240.0f);
    void* a = m_Allocator->Alloc(0, 1000, 0, nullptr);
    void* b = m_Allocator->Alloc(0, 1000, 0, nullptr);
    // Stands between b and the free tail; without it, freeing b would merge the two into one
    // block.
    m_Allocator->Alloc(0, 1000, 0, nullptr);
    m_Allocator->Free(0, b);
    (void)a;
    // Free: 1000 between the blocks and 10240 - 3036 - 12 at the end.
    EXPECT_FLOAT_EQ(m_Allocator->GetFragmentation(), 1.0f - 7192.0f / (10240.0f - 2000.0f));
}

TEST_F(OvStdAllocatorTest, TwoThreadsAllocatingAndFreeingLeaveConsistentBookkeeping)
{
    Init(OvStdAllocator::FLAG_FILL | OvStdAllocator::FLAG_GUARDS);
    auto Work = [this](uint32_t uiSeed) {
        std::vector<void*> live;
        for (uint32_t i = 0; i < 2000; ++i)
        {
            // Unsigned arithmetic wraps, so each seed gives the same numbers on every run; only
            // the interleaving of the threads varies.
            uiSeed = uiSeed * 1103515245u + 12345u;
            if (live.size() < 8 && (uiSeed & 0x100u))
            {
                // Sizes run from 8 to 127. Sixteen live blocks of 128 bytes plus 20 of overhead
                // come to 2368 bytes, well within the region.
                if (void* p = m_Allocator->Alloc(0, 8 + (uiSeed >> 20) % 120, 0, nullptr))
                    live.push_back(p);
            }
            else if (!live.empty())
            {
                m_Allocator->Free(0, live.back());
                live.pop_back();
            }
        }
        // Hands back what is still live; otherwise the final counts could not be 0 allocations and
        // 1 free block.
        for (void* p : live)
            m_Allocator->Free(0, p);
    };
    std::thread a(Work, 1u), b(Work, 2u);
    // Both threads must have ended before the checks, and destroying a std::thread that is still
    // joinable terminates the program.
    a.join();
    b.join();
    EXPECT_TRUE(m_Allocator->Validate());
    EXPECT_EQ(StatsOf(*m_Allocator).m_uiAllocations, 0u);
    EXPECT_EQ(StatsOf(*m_Allocator).m_uiFreeBlocks, 1u);
}
