// The statistics window (counters, averages, rows, bars and memory rows), the
// frame-rate histogram and the raw statistics window.
#include <gtest/gtest.h>

#include "core/OvFrameBufferIndex.h"
#include "runtime/OvAllocator.h"
#include "runtime/OvClockManager.h"
#include "runtime/OvClockManagerBase.h"
#include "runtime/OvFrameStatCounters.h"
#include "runtime/OvMemoryManager.h"
#include "tests/tools/overlay/OvRosWindowsTestFixture.h"
#include "tools/overlay/OvRosMouseWindowNode.h"
#include "tools/overlay/OvRosSgStatsWindowNode.h"

namespace
{
constexpr float kCell = 16.0f;   // a glyph cell in local units in this set-up
// The top of a statistics row: row 0 stands under the title bar's glyph row.
constexpr float RowY(int32_t iRow)
{
    return float(iRow + 1) * kCell;
}

class FakeMemoryManager : public OvMemoryManagerBase
{
public:
    uint32_t GetNextSerial() override { return 0; }
    void Report(OvFile*, uint32_t, uint32_t) override {}
    void Dump(OvFile*) override {}
    float GetFragmentation() override { return m_fFragmentation; }
    int GetStats(OvAllocatorStats& rStats) override
    {
        if (!m_bHasStats)
            return 0;
        rStats = m_Stats;
        return 1;
    }
    bool m_bHasStats = true;
    OvAllocatorStats m_Stats{};
    float m_fFragmentation = 0.0f;
};

class TestStatsWindow : public OvRosSgStatsWindowNode
{
public:
    OvMemoryManagerBase* GetMemoryManager() override { return m_pMemory; }
    OvMemoryManagerBase* m_pMemory = nullptr;
};

class FakeClock : public OvClockManagerBase
{
public:
    float ReadTimerSample() override { return 0.0f; }
    int Open() override { return 1; }
    void Close() override {}
    uint32_t GetRandomSeed() override { return 1; }
    OvDateTime GetDateTime() override { return OvDateTime{}; }
};

class TestHistogramWindow : public OvRosSgStatsHistWindowNode
{
public:
    OvClockManagerBase* GetClock() override { return &m_Clock; }
    FakeClock m_Clock;
};
}  // namespace

class OvRosStatsTest : public OvRosWindowsTest
{
protected:
    void SetUp() override
    {
        OvRosWindowsTest::SetUp();
        if (HasFatalFailure())
            return;
        OvFrameStatCounters = OvFrameStatBlock{};
        m_pStats = new TestStatsWindow;
        m_pStats->AddRef();
        m_pStats->m_uiBaseFlags |= OV_ROS_FOCUSED;
    }
    void TearDown() override
    {
        OvNodeBase::Release(m_pStats);
        OvFrameStatCounters = OvFrameStatBlock{};
        OvRosWindowsTest::TearDown();
    }
    // One frame as the application leaves it: the frame time in the slot the
    // window consumes.
    void Frame(float fSeconds, uint32_t uiPolygons = 0)
    {
        const uint32_t p = OtherFrameBufferIndex.load() & 1u;
        OvFrameStatCounters.m_afCounters[p][0] = fSeconds;
        OvFrameStatCounters.m_auiPolygons[p] = uiPolygons;
        m_pStats->Update();
    }
    // The value text of a row.
    std::string ValueAt(int32_t iRow) const
    {
        for (const OvRecordedText& rText : m_pTexts->m_Texts)
            if (rText.m_fY == RowY(iRow) && rText.m_fX == 21.3f * kCell)
                return rText.m_Text;
        return "<none>";
    }
    TestStatsWindow* m_pStats = nullptr;
};

TEST_F(OvRosStatsTest, UpdateConsumesTheUpdateParitysCountersAndLeavesTheOtherSide)
{
    const uint32_t p = OtherFrameBufferIndex.load() & 1u;
    for (float& rf : OvFrameStatCounters.m_afCounters[p])
        rf = 3.0f;
    OvFrameStatCounters.m_auiPolygons[p] = 7;
    OvFrameStatCounters.m_afCounters[p ^ 1u][0] = 0.5f;
    m_pStats->Update();
    for (float f : OvFrameStatCounters.m_afCounters[p])
        EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(OvFrameStatCounters.m_auiPolygons[p], 0u);
    EXPECT_EQ(OvFrameStatCounters.m_afCounters[p ^ 1u][0], 0.5f);
    EXPECT_EQ(m_pStats->m_fFrameTime, 3.0f);
    EXPECT_EQ(m_pStats->m_fPolygonCount, 7.0f);
}

TEST_F(OvRosStatsTest, CountersLeftUnreadForFramesAreDroppedNotReadAsOneFrame)
{
    OvClockManager* pClock = OvClockManager::Get();
    ASSERT_NE(pClock, nullptr);
    const auto tick = [&](float fSeconds, uint32_t uiPolygons) {
        ++pClock->m_uiFrameCount;
        Frame(fSeconds, uiPolygons);
    };
    tick(0.05f, 100);
    // Half a minute of play at 60 frames a second that no one read (debug mode
    // off): the application's frames piled up in both parities.
    pClock->m_uiFrameCount += 1800;
    OvFrameStatCounters.m_afCounters[0][0] = OvFrameStatCounters.m_afCounters[1][0] = 15.0f;
    OvFrameStatCounters.m_auiPolygons[0] = OvFrameStatCounters.m_auiPolygons[1] = 9000000;
    m_pStats->Update();
    for (int i = 0; i < 10; ++i)
        tick(0.075f, 20000);
    m_pStats->DrawContents();
    // 13.33 frames a second, as the edit window's own figures read it.
    EXPECT_EQ(ValueAt(3), "0.0750 (375%)");
    EXPECT_EQ(ValueAt(7), "20000 (260000 pps)");
}

TEST_F(OvRosStatsTest, ASteady20MsFrameFillsTenCellsAndReads100PercentOnceAveraged)
{
    // Before the first average the rows read the mean so far, from the first frame on.
    Frame(0.04f, 50000);
    m_pStats->DrawContents();
    EXPECT_EQ(ValueAt(3), "0.0400 (200%)");
    Frame(0.0f, 50000);
    for (int i = 2; i < 60; ++i)
        Frame(0.02f, 50000);
    Forget();
    m_pStats->DrawContents();
    EXPECT_EQ(ValueAt(3), "0.0200 (100%)");

    Frame(0.02f, 50000);   // the 61st frame takes the average
    EXPECT_EQ(m_pStats->m_uiSampleCount, 0u);
    Forget();
    m_pStats->DrawContents();
    EXPECT_EQ(ValueAt(3), "0.0200 (100%)");
    EXPECT_EQ(ValueAt(7), "50000 (2500000 pps)");
    // Total, Fps and PolyCount bars: ten cells from 10.3 cells, focused alpha 0x80.
    const struct
    {
        int32_t iRow;
        uint32_t uiLeft;
        uint32_t uiRight;
    } aRows[] = {{3, 0x80E0E0FFu, 0x800000FFu}, {5, 0x80E0E0FFu, 0x800000F0u}, {7, 0x80E0E0F0u, 0x800000FFu}};
    for (const auto& rRow : aRows)
    {
        const std::vector<OvRecordedShape> bars = BarsAt(RowY(rRow.iRow));
        ASSERT_EQ(bars.size(), 1u) << rRow.iRow;
        EXPECT_FLOAT_EQ(bars[0].m_afAt[0], 10.3f * kCell);
        EXPECT_FLOAT_EQ(bars[0].m_afAt[2], 10.0f * kCell) << rRow.iRow;
        EXPECT_FLOAT_EQ(bars[0].m_afAt[3], kCell);
        EXPECT_EQ(bars[0].m_uiColour0, rRow.uiLeft);
        EXPECT_EQ(bars[0].m_uiColour1, rRow.uiRight);
    }
    EXPECT_EQ(ValueAt(1), "1000x1000x32");
}

TEST_F(OvRosStatsTest, RowsLabelsAndColoursFollowFocusAndAZeroFrameTimeDrawsAnEmptyFpsBar)
{
    m_pStats->m_uiBaseFlags &= ~OV_ROS_FOCUSED;
    m_pStats->DrawContents();
    const char* apcLabels[] = {"Resolution:", "Total:", "Fps:", "PolyCount:", "Memory:"};
    for (int32_t i = 0; i < 5; ++i)
    {
        const std::vector<OvRecordedText> labels = TextsOf(apcLabels[i]);
        ASSERT_EQ(labels.size(), 1u) << apcLabels[i];
        EXPECT_EQ(labels[0].m_fY, RowY(2 * i));
        EXPECT_EQ(labels[0].m_fX, kCell);
        EXPECT_EQ(labels[0].m_uiColour, 0x80FFFFFFu);
        EXPECT_EQ(labels[0].m_iMax, 63);   // 1000 / 16 + 0.5
    }
    const std::vector<OvRecordedShape> fps = BarsAt(RowY(5));
    ASSERT_EQ(fps.size(), 1u);
    EXPECT_EQ(fps[0].m_afAt[2], 0.0f);
    EXPECT_EQ(fps[0].m_uiColour0 >> 24, 0x40u);
    // Without memory statistics nothing below row 9.
    float fLowest = 0.0f;
    for (const OvRecordedText& rText : m_pTexts->m_Texts)
        if (rText.m_fY < 1000.0f - kCell)   // not the frame's title or status
            fLowest = std::max(fLowest, rText.m_fY);
    EXPECT_EQ(fLowest, RowY(9));
}

TEST_F(OvRosStatsTest, AScrollOffsetOfMinus2Point5StartsTheRowsTwoRowsHigher)
{
    m_pStats->m_fScrollOffset = -2.5f;
    m_pStats->DrawContents();
    ASSERT_EQ(TextsOf("Resolution:").size(), 1u);
    EXPECT_EQ(TextsOf("Resolution:")[0].m_fY, RowY(-2));
    EXPECT_EQ(TextsOf("Memory:")[0].m_fY, RowY(6));
}

TEST_F(OvRosStatsTest, MemoryRowsShowTheAllocatorsFigures)
{
    FakeMemoryManager memory;
    memory.m_Stats = {3, 4, 1048576, 4194304, 524288, 1048576, 100, 90};
    memory.m_fFragmentation = 0.25f;
    m_pStats->m_pMemory = &memory;
    m_pStats->DrawContents();
    EXPECT_EQ(ValueAt(9), "mem: 1048576/4194304 bytes 1.00/4.00 Mb (0.25)%");
    EXPECT_EQ(ValueAt(10), "dbg: 0.50/1.00MB");
    EXPECT_EQ(ValueAt(11), "blocks: 3 U 4 F");
    EXPECT_EQ(ValueAt(12), "calls: 100 A 90 F");
    EXPECT_EQ(ValueAt(13), "frag: 0.250");
    // Row 9: a quarter of the ten cells red, the rest green, opaque when focused.
    std::vector<OvRecordedShape> bars = BarsAt(RowY(9));
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_FLOAT_EQ(bars[0].m_afAt[2], 2.5f * kCell);
    EXPECT_EQ(bars[0].m_uiColour0, 0xFFFF0000u);
    EXPECT_EQ(bars[0].m_uiColour1, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(bars[1].m_afAt[0], 12.8f * kCell);
    EXPECT_FLOAT_EQ(bars[1].m_afAt[2], 7.5f * kCell);
    EXPECT_EQ(bars[1].m_uiColour0, 0xFF00FF00u);
    bars = BarsAt(RowY(10));
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_FLOAT_EQ(bars[0].m_afAt[2], 5.0f * kCell);
    EXPECT_EQ(bars[0].m_uiColour0, 0xFF0000FFu);
    EXPECT_EQ(bars[1].m_uiColour0, 0xFF00FFFFu);
    bars = BarsAt(RowY(13));
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_FLOAT_EQ(bars[0].m_afAt[2], 2.5f * kCell);
    EXPECT_EQ(bars[0].m_uiColour0, 0xFFFFFF00u);
    EXPECT_EQ(bars[1].m_uiColour0, 0xFF6400FFu);
    // Row 9 has meter A drawn over meter B.
    int32_t iMeters = 0;
    for (const OvRecordedText& rText : m_pTexts->m_Texts)
        if (rText.m_fY == RowY(9) && rText.m_fX == 0.3f * kCell)
            ++iMeters;
    EXPECT_EQ(iMeters, 2);
}

TEST_F(OvRosStatsTest, WithoutDebugBytesTheDbgRowGoesAndZeroTotalsShowZero)
{
    FakeMemoryManager memory;
    memory.m_Stats = {1, 2, 500, 0, 0, 0, 5, 6};
    memory.m_fFragmentation = -1.0f;
    m_pStats->m_pMemory = &memory;
    m_pStats->DrawContents();
    EXPECT_EQ(ValueAt(9), "mem: 500/0 bytes 0.00/0.00 Mb (0.00)%");
    EXPECT_EQ(ValueAt(10), "blocks: 1 U 2 F");
    EXPECT_EQ(ValueAt(11), "calls: 5 A 6 F");
    EXPECT_EQ(ValueAt(12), "frag: -1.000");
    EXPECT_TRUE(TextsOf("dbg: 0.00/0.00MB").empty());
    std::vector<OvRecordedShape> bars = BarsAt(RowY(9));
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].m_afAt[2], 0.0f);
    bars = BarsAt(RowY(12));   // a negative fragmentation fills nothing
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].m_afAt[2], 0.0f);
    EXPECT_EQ(bars[1].m_afAt[2], 10.0f * kCell);

    // An allocator that offers no statistics: rows 0 to 9 only.
    memory.m_bHasStats = false;
    Forget();
    m_pStats->DrawContents();
    EXPECT_EQ(ValueAt(9), "<none>");
    EXPECT_TRUE(BarsAt(RowY(9)).empty());
}

TEST_F(OvRosStatsTest, AZeroAverageFrameTimeShowsZeroFps)
{
    for (int i = 0; i < 61; ++i)
        Frame(0.0f, 10);
    EXPECT_EQ(m_pStats->m_fAverageFrameTime, 0.0f);
    m_pStats->DrawContents();
    EXPECT_EQ(ValueAt(7), "10 (0 pps)");
}

// The Fps row is the statistics text's average of its last two seconds (the
// machine's whole frames), whatever the game's work time the counters give:
// the row and the text beside it read the same figure, before the text's first
// two seconds too (1.00).
TEST_F(OvRosStatsTest, TheFpsRowIsTheStatisticsTextsTwoSecondAverage)
{
    OvRosFrameStats& rText = OvRosMouseWindowNode::GetFrameStats();
    const OvRosFrameStats saved = rText;
    for (int i = 0; i < 61; ++i)
        Frame(0.02f, 10);   // 50 a second of work
    const struct
    {
        double dAverage;
        const char* pcRow;
    } aCases[] = {{1.0, "1.00"}, {0.25, "4.00"}, {1.0 / 4.54, "4.54"}, {0.0, "0.00"}};
    for (const auto& rCase : aCases)
    {
        rText.m_dWindowAverage = rCase.dAverage;
        Forget();
        m_pStats->DrawContents();
        EXPECT_EQ(ValueAt(5), rCase.pcRow) << rCase.dAverage;
        EXPECT_STREQ(m_pStats->m_acFpsText, rCase.pcRow);
    }
    EXPECT_EQ(ValueAt(3), "0.0200 (100%)") << "the Total row keeps the game's work time";
    rText = saved;
}

TEST_F(OvRosStatsTest, OnASmallScreenTheWindowGrowsToItsPixelMinimumAndStaysOnScreen)
{
    // Its rectangle is in screen units but its glyphs keep 16 pixels: on a
    // small screen the opening rectangle left the values past its right edge.
    struct Case
    {
        uint32_t uiWidth, uiHeight;   // the screen in pixels
        float afRect[4];              // the window's rectangle before, screen units
        float afPixels[4];            // and after, in pixels
    };
    const float* o = OV_ROS_STATS_WINDOW_RECT;
    const Case aCases[] = {
        // The default window: the opening rectangle is already the minimum.
        {1280, 720, {o[0], o[1], o[2], o[3]}, {563.2f, 97.2f, 704.0f, 525.6f}},
        // The smallest size the display screen offers: wider, moved left.
        {848, 480, {o[0], o[1], o[2], o[3]}, {144.0f, 64.8f, 704.0f, 350.4f}},
        // A window set smaller still: the whole width, and tall enough for
        // every row.
        {480, 270, {o[0], o[1], o[2], o[3]}, {0.0f, 14.0f, 480.0f, 256.0f}},
        // A window the player made larger keeps its size and place.
        {480, 270, {0.0f, 0.0f, 1000.0f, 1000.0f}, {0.0f, 0.0f, 480.0f, 270.0f}},
    };
    for (const Case& c : aCases)
    {
        m_pWindows->DefaultTargetWidth = c.uiWidth;
        m_pWindows->DefaultTargetHeight = c.uiHeight;
        m_pStats->SetRect(c.afRect[0], c.afRect[1], c.afRect[2], c.afRect[3]);
        Frame(0.02f);
        const float* pfRect = m_pStats->GetRect();
        const float afScale[2] = {float(c.uiWidth) / 1000.0f, float(c.uiHeight) / 1000.0f};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(pfRect[i] * afScale[i % 2], c.afPixels[i], 0.01f) << c.uiWidth << "x" << c.uiHeight << " " << i;
        // The draw leaves a window of readable size as it is.
        const float afBefore[4] = {pfRect[0], pfRect[1], pfRect[2], pfRect[3]};
        m_pStats->DrawContents();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(m_pStats->GetRect()[i], afBefore[i]);
    }
}

// --- Histogram --------------------------------------------------------------------------------

class OvRosHistogramTest : public OvRosWindowsTest
{
protected:
    void SetUp() override
    {
        OvRosWindowsTest::SetUp();
        if (HasFatalFailure())
            return;
        m_pHistogram = new TestHistogramWindow;
        m_pHistogram->AddRef();
    }
    void TearDown() override
    {
        OvNodeBase::Release(m_pHistogram);
        OvRosWindowsTest::TearDown();
    }
    void Sample(float fRate)
    {
        m_pHistogram->m_Clock.m_fFramesPerSecond = fRate;
        m_pHistogram->Update();
    }
    TestHistogramWindow* m_pHistogram = nullptr;
};

TEST_F(OvRosHistogramTest, RatesLandInTheirWholeBinsClampedTo0And199)
{
    const struct
    {
        float fRate;
        uint32_t uiBin;
    } aCases[] = {{250.0f, 199}, {199.9f, 199}, {-3.0f, 0}, {0.5f, 0}, {59.99f, 59}, {60.0f, 60}};
    for (const auto& rCase : aCases)
    {
        const float fBefore = m_pHistogram->m_afAllTime[rCase.uiBin];
        Sample(rCase.fRate);
        EXPECT_EQ(m_pHistogram->m_afAllTime[rCase.uiBin], fBefore + 1.0f) << rCase.fRate;
    }
    EXPECT_EQ(m_pHistogram->m_uiRecentCount, 6u);
    EXPECT_EQ(m_pHistogram->m_afRecent[199], 2.0f);
}

TEST_F(OvRosHistogramTest, The1001stRecentSampleEmptiesTheRecentHistogramOnly)
{
    for (int i = 0; i < 1000; ++i)
        Sample(30.0f);
    EXPECT_EQ(m_pHistogram->m_afRecent[30], 1000.0f);
    EXPECT_EQ(m_pHistogram->m_uiRecentCount, 1000u);
    Sample(30.0f);
    EXPECT_EQ(m_pHistogram->m_afRecent[30], 0.0f);
    EXPECT_EQ(m_pHistogram->m_uiRecentCount, 0u);
    EXPECT_EQ(m_pHistogram->m_afAllTime[30], 1001.0f);
}

TEST_F(OvRosHistogramTest, BarsGrowUpAndLeftOfTheirBinsAndScrollingNeverMovesThem)
{
    m_pHistogram->m_uiBaseFlags |= OV_ROS_FOCUSED;
    m_pHistogram->m_Clock.m_uiFrameCount = 3;
    Sample(10.0f);
    Sample(10.0f);
    m_pHistogram->Scroll(-4.0f);
    m_pHistogram->DrawContents();
    EXPECT_EQ(m_pHistogram->m_bResizable, 0);
    ASSERT_EQ(m_pShapes->m_Bars.size(), 400u);
    const float B = 11.0f * kCell - 10.0f;
    const OvRecordedShape& rAll = m_pShapes->m_Bars[10];
    EXPECT_EQ(rAll.m_afAt[0], kCell + 50.0f);
    EXPECT_EQ(rAll.m_afAt[1], B);
    EXPECT_EQ(rAll.m_afAt[2], -5.0f);
    EXPECT_FLOAT_EQ(rAll.m_afAt[3], -2000.0f * 2.0f / 4.0f);
    EXPECT_EQ(rAll.m_uiColour0, 0xC0E0E0FFu);
    const OvRecordedShape& rRecent = m_pShapes->m_Bars[210];
    EXPECT_FLOAT_EQ(rRecent.m_afAt[3], -2000.0f * 2.0f / 3.0f);
    EXPECT_EQ(rRecent.m_uiColour1, 0x60FF0000u);
    EXPECT_EQ(m_pShapes->m_Bars[11].m_afAt[3], 0.0f);
    // The axis: the bar glyphs and 0 to 190 every 50 units at Y.
    ASSERT_EQ(TextsOf("190").size(), 1u);
    EXPECT_EQ(TextsOf("190")[0].m_fX, 950.0f);
    EXPECT_EQ(TextsOf("190")[0].m_fY, 11.0f * kCell);

    // Even when made resizable again, the next draw turns it off.
    m_pHistogram->m_bResizable = 1;
    m_pHistogram->DrawContents();
    EXPECT_EQ(m_pHistogram->m_bResizable, 0);
}

// --- Raw statistics ---------------------------------------------------------------------------

class OvRosRawStatsTest : public OvRosWindowsTest
{
protected:
    void SetUp() override
    {
        OvRosWindowsTest::SetUp();
        if (HasFatalFailure())
            return;
        m_pRaw = new OvRosSgRawStatsWindowNode;
        m_pRaw->AddRef();
    }
    void TearDown() override
    {
        OvNodeBase::Release(m_pRaw);
        OvRosWindowsTest::TearDown();
    }
    std::vector<OvRecordedShape> LinesOf(uint32_t uiColour) const
    {
        std::vector<OvRecordedShape> found;
        for (const OvRecordedShape& rLine : m_pShapes->m_Lines)
            if (rLine.m_uiColour0 == uiColour)
                found.push_back(rLine);
        return found;
    }
    OvRosSgRawStatsWindowNode* m_pRaw = nullptr;
};

TEST_F(OvRosRawStatsTest, TheScaleGrowsPastEachHundredUpToTen)
{
    const struct
    {
        float afValues[3];
        uint32_t uiScale;
    } aCases[] = {{{0, 0, 0}, 1},     {{100, 0, 0}, 1},   {{101, 0, 0}, 2},   {{0, 101, 0}, 2}, {{0, 0, 101}, 2},
                  {{900, 0, 0}, 9},   {{901, 0, 0}, 10},  {{5000, 0, 0}, 10}, {{-50, 0, 0}, 1}};
    for (const auto& rCase : aCases)
    {
        for (int i = 0; i < 3; ++i)
            m_pRaw->m_afValues[i] = rCase.afValues[i];
        EXPECT_EQ(m_pRaw->GetScale(), rCase.uiScale) << rCase.afValues[0] << " " << rCase.afValues[1] << " "
                                                     << rCase.afValues[2];
    }
}

TEST_F(OvRosRawStatsTest, ZeroValuesDrawTheOutlineOnlyAnd100FillsItAtScale1)
{
    m_pRaw->DrawContents();
    ASSERT_EQ(m_pShapes->m_Outlines.size(), 1u);
    const OvRecordedShape& rOutline = m_pShapes->m_Outlines[0];
    EXPECT_EQ(rOutline.m_uiColour0, 0xFF808080u);
    EXPECT_EQ(rOutline.m_afAt[0], 125.0f);
    EXPECT_EQ(rOutline.m_afAt[1], 25.0f);
    EXPECT_EQ(rOutline.m_afAt[2], 875.0f);
    EXPECT_EQ(rOutline.m_afAt[3], 35.0f);
    EXPECT_TRUE(LinesOf(0xFF808080u).empty());   // no scale marks
    for (const OvRecordedShape& rLine : m_pShapes->m_Lines)
        EXPECT_EQ(rLine.m_afAt[2], 125.0f);       // empty bars
    EXPECT_TRUE(m_pRecorder->m_Strips.size() > 0u);

    Forget();
    m_pRaw->m_afValues[1] = 100.0f;
    m_pRaw->DrawContents();
    const std::vector<OvRecordedShape> green = LinesOf(0xFF40FF40u);
    ASSERT_EQ(green.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(green[i].m_afAt[1], 29.0f + float(i));
        EXPECT_EQ(green[i].m_afAt[2], 875.0f);
    }

    // At scale 2 the outline halves and one mark stands at its end.
    Forget();
    m_pRaw->m_afValues[2] = 101.0f;
    m_pRaw->DrawContents();
    EXPECT_EQ(m_pShapes->m_Outlines[0].m_afAt[2], 500.0f);
    const std::vector<OvRecordedShape> marks = LinesOf(0xFF808080u);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].m_afAt[0], 875.0f);
    EXPECT_EQ(marks[0].m_afAt[1], 25.0f);
    EXPECT_EQ(marks[0].m_afAt[3], 35.0f);
    EXPECT_FLOAT_EQ(LinesOf(0xFFFF40FFu)[0].m_afAt[2], 125.0f + 7.5f * 101.0f / 2.0f);
}

// Nothing else feeds the bars: each update takes the edit window's frame
// statistics, the last frame, the two-second mean and the slowest frame, in ms.
TEST_F(OvRosRawStatsTest, UpdateShowsTheLastFrameTheMeanAndTheSlowestInMilliseconds)
{
    OvRosFrameStats& rStats = OvRosMouseWindowNode::GetFrameStats();
    const OvRosFrameStats saved = rStats;
    rStats.m_dCurrent = 0.05;
    rStats.m_dWindowAverage = 0.04;
    rStats.m_dSlowest = 0.25;
    m_pRaw->Update();
    rStats = saved;
    EXPECT_FLOAT_EQ(m_pRaw->m_afValues[0], 50.0f);
    EXPECT_FLOAT_EQ(m_pRaw->m_afValues[1], 40.0f);
    EXPECT_FLOAT_EQ(m_pRaw->m_afValues[2], 250.0f);
    EXPECT_EQ(m_pRaw->GetScale(), 3u);
}

TEST_F(OvRosRawStatsTest, AMarkerSetOnceIsDrawnInTheNextFrameOnly)
{
    m_pRaw->m_aLanes[0].m_afStart[1] = 10.0f;
    m_pRaw->m_aLanes[0].m_afEnd[1] = 20.0f;
    m_pRaw->m_aLanes[0].m_aiFlags[1] = 1;
    m_pRaw->m_aLanes[1].m_afStart[15] = 0.0f;
    m_pRaw->m_aLanes[1].m_afEnd[15] = 4.0f;
    m_pRaw->m_aLanes[1].m_aiFlags[15] = 1;
    m_pRaw->DrawContents();
    const std::vector<OvRecordedShape> red = LinesOf(0xFFFF0000u);   // marker colour 1
    ASSERT_EQ(red.size(), 3u);
    EXPECT_EQ(red[0].m_afAt[0], 125.0f + 75.0f);
    EXPECT_EQ(red[0].m_afAt[2], 125.0f + 150.0f);
    EXPECT_EQ(red[2].m_afAt[1], 31.0f);
    // Grey, marker 15, on lane 2 (the scale marks are grey too, but at scale 1 none).
    const std::vector<OvRecordedShape> grey = LinesOf(0xFF808080u);
    ASSERT_EQ(grey.size(), 3u);
    EXPECT_EQ(grey[0].m_afAt[1], 32.0f);
    EXPECT_EQ(grey[0].m_afAt[2], 155.0f);
    EXPECT_EQ(m_pRaw->m_aLanes[0].m_aiFlags[1], 0);
    EXPECT_EQ(m_pRaw->m_aLanes[1].m_aiFlags[15], 0);

    Forget();
    m_pRaw->DrawContents();
    EXPECT_TRUE(LinesOf(0xFFFF0000u).empty());
    EXPECT_TRUE(LinesOf(0xFF808080u).empty());
}
