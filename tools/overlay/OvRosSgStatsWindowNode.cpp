// The statistics, frame-rate histogram and raw statistics windows.
#include "tools/overlay/OvRosSgStatsWindowNode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/OV_RTTI.h"
#include "core/OvFrameBufferIndex.h"
#include "render/debug/OvDebugManager.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvAllocator.h"
#include "runtime/OvClockManager.h"
#include "runtime/OvFrameStatCounters.h"
#include "runtime/OvMemoryManager.h"
#include "tools/overlay/OvROSManager.h"
#include "tools/overlay/OvROSScreenSpace.h"
#include "tools/overlay/OvRosMouseWindowNode.h"

// The record takes the address of the overlay's instance pointer rather than its value, so it can
// be built during static initialisation, before an overlay exists.
OV_RTTI OvRosSgStatsWindowNode::s_Rtti(OV_CLASS_KIND_NODE, "OvRosSgStatsWindowNode", &OvRosSgWindowNode::s_Rtti,
                                       OvMakeClassId("ORSS"), 0, sizeof(OvRosSgStatsWindowNode),
                                       &OvROSManager::s_pInstance, &OvNewObject<OvRosSgStatsWindowNode>);
OV_RTTI OvRosSgStatsHistWindowNode::s_Rtti(OV_CLASS_KIND_NODE, "OvRosSgStatsHistWindowNode",
                                           &OvRosSgWindowNode::s_Rtti, OvMakeClassId("ORSH"), 0,
                                           sizeof(OvRosSgStatsHistWindowNode), &OvROSManager::s_pInstance,
                                           &OvNewObject<OvRosSgStatsHistWindowNode>);
OV_RTTI OvRosSgRawStatsWindowNode::s_Rtti(OV_CLASS_KIND_NODE, "OvRosSgRawStatsWindowNode", &OvRosSgWindowNode::s_Rtti,
                                          OvMakeClassId("ORSR"), 0, sizeof(OvRosSgRawStatsWindowNode),
                                          &OvROSManager::s_pInstance, &OvNewObject<OvRosSgRawStatsWindowNode>);

namespace
{
// The integer part of a float, saturating (NaN gives 0), so that odd figures
// never reach an undefined conversion.
int32_t Truncate(float f)
{
    // Only NaN compares unequal to itself.
    if (!(f == f))
        return 0;
    // As a float this constant rounds up to 2147483648, the first value too large for the type.
    // The next float below it is 2147483520, which converts without trouble.
    if (f >= 2147483647.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(f);
}

// a / b, or 0 when b is 0.
float Quotient(float a, float b)
{
    return b != 0.0f ? a / b : 0.0f;
}

// Puts the alpha in the top byte and drops whatever the colour had there: 0x80 with 0xE0E0FF gives
// 0x80E0E0FF.
uint32_t WithAlpha(uint32_t uiAlpha, uint32_t uiRgb)
{
    return (uiAlpha << 24) | (uiRgb & 0x00FFFFFFu);
}

// Draws one string with its top left corner at (fX, fY). iMax goes straight through to
// DrawDebugText: labels and meters pass the glyphs that fit the screen, values pass -1.
void Text(OvROSManager& rOverlay, uint32_t uiColour, float fX, float fY, const char* pcText, int32_t iMax)
{
    const float afAt[4] = {fX, fY, 0.0f, 0.0f};
    rOverlay.DrawDebugText(uiColour, afAt, OV_ROS_ALIGN_TOP_LEFT, pcText, iMax);
}

// Each line opens its own screen space scope, so callers need none around it. A null pDraw draws
// nothing.
void Line(OvDebugManager* pDraw, uint32_t uiColour, float fX0, float fY0, float fX1, float fY1)
{
    if (pDraw)
    {
        OvROSScreenSpaceScope screen;
        pDraw->DrawLine2D(uiColour, fX0, fY0, fX1, fY1);
    }
}
}  // namespace

// --- Statistics window ----------------------------------------------------------------------

OvMemoryManagerBase* OvRosSgStatsWindowNode::GetMemoryManager()
{
    return OvMemoryManagerBase::GetExisting();
}

OvRosSgStatsWindowNode::OvRosSgStatsWindowNode()
{
    // Starting from the current frame keeps the first Update from taking all the frames before the
    // window existed for a gap.
    if (const OvClockManager* pClock = OvClockManager::Get())
        m_uiLastFrame = pClock->m_uiFrameCount;
}

// Takes one frame's figures out of the shared counters and works them into the running mean. It
// must run every frame: a missed one counts as a gap and discards the samples gathered so far.
void OvRosSgStatsWindowNode::Update()
{
    // Before the render that follows, so that the frame drawn already has the
    // size; the draw checks again for a window that is not updated.
    KeepReadableSize();
    // The application adds every frame's time whether or not the window reads
    // it: after frames nobody read (seconds of play before debug mode), the
    // counters hold them all, and read as one frame they showed a frame time
    // of many seconds and a rate near 0.
    if (const OvClockManager* pClock = OvClockManager::Get())
    {
        const uint32_t uiFrame = pClock->m_uiFrameCount;
        // The unsigned difference survives a wrap of the counter: from 0xFFFFFFFF to 0 it is 1, no
        // gap. From 100 to 102 it is 2, so frame 101 was missed.
        const bool bGap = uiFrame - m_uiLastFrame > 1u;
        m_uiLastFrame = uiFrame;
        if (bGap)
        {
            // Both parities are cleared, since each may hold frames nobody read. This call then
            // returns without taking a sample; the frame time and polygon count shown keep their
            // last values.
            OvFrameStatCounters = OvFrameStatBlock{};
            m_dFrameTimeSum = 0.0;
            m_uiSampleCount = 0;
            m_bAveraged = false;
            m_fAverageFrameTime = 1.0f;
            return;
        }
    }
    // The update side's parity: the application fills the other one this frame.
    const uint32_t p = OtherFrameBufferIndex.load() & 1u;
    m_dFrameTimeSum += double(OvFrameStatCounters.m_afCounters[p][0]);
    m_fFrameTime = OvFrameStatCounters.m_afCounters[p][0];
    m_fPolygonCount = float(OvFrameStatCounters.m_auiPolygons[p]);
    // The application adds to these counters, so they are zeroed once read. Without this, the next
    // frame on this side would include the present one.
    for (float& rfCounter : OvFrameStatCounters.m_afCounters[p])
        rfCounter = 0.0f;
    OvFrameStatCounters.m_auiPolygons[p] = 0;
    // The count passes 60 at the 61st sample, and the mean covers all 61: a sum of 1.22 seconds
    // gives 0.02. That mean then stands until the next 61 are in.
    if (++m_uiSampleCount > 60)
    {
        m_fAverageFrameTime = float(m_dFrameTimeSum / double(m_uiSampleCount));
        m_uiSampleCount = 0;
        m_dFrameTimeSum = 0.0;
        m_bAveraged = true;
    }
    else if (!m_bAveraged)
    {
        // Until the first 61 frames are in, the mean so far: a slow game would
        // otherwise show a placeholder for many seconds.
        m_fAverageFrameTime = float(m_dFrameTimeSum / double(m_uiSampleCount));
    }
}

// The rectangle is in screen units, so on a small screen the window shrank
// with it while its glyphs did not: the value column fell past its right edge
// and the memory rows past its bottom. It grows back to its pixel minimum (at
// most the screen) and moves as little as it must to stay on screen.
void OvRosSgStatsWindowNode::KeepReadableSize()
{
    const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    // The target size is a divisor below, so nothing is done until it is known.
    if (!pWindows || pWindows->DefaultTargetWidth == 0 || pWindows->DefaultTargetHeight == 0)
        return;
    float W = 0.0f;
    float H = 0.0f;
    OvROSManager::GetScreenSize(W, H);
    if (!(W > 0.0f) || !(H > 0.0f))
        return;
    const float* pfRect = GetRect();
    // Converts the pixel minimum to screen units. On a target 1600 pixels wide shown as 800 units,
    // 400 pixels would be 200 units. The outer min keeps the result within the screen.
    const float fMinW = std::min(W, OV_ROS_STATS_MIN_PIXELS[0] * W / float(pWindows->DefaultTargetWidth));
    const float fMinH = std::min(H, OV_ROS_STATS_MIN_PIXELS[1] * H / float(pWindows->DefaultTargetHeight));
    // A window that is already large enough keeps its position as well, wherever it is.
    if (pfRect[2] >= fMinW && pfRect[3] >= fMinH)
        return;
    const float fW = std::max(pfRect[2], fMinW);
    const float fH = std::max(pfRect[3], fMinH);
    // Moves left only as far as the width demands: at x 900 with width 300 on a screen of 1000, x
    // becomes 700. If the window is wider than the screen, W - fW is negative and x becomes 0.
    const float fX = std::max(0.0f, std::min(pfRect[0], W - fW));
    const float fY = std::max(0.0f, std::min(pfRect[1], H - fH));
    SetRect(fX, fY, fW, fH);
}

// Draws the window from back to front: background, five groups of a label with its meter rows,
// then the frame. Rows are placed by number on the glyph grid through the lambdas below, which all
// share the scroll offset s.
void OvRosSgStatsWindowNode::DrawContents()
{
    OvROSManager* pOverlay = OvROSManager::Get();
    if (!pOverlay)
        return;
    KeepReadableSize();
    DrawBackground(1);
    // The scale is updated before the glyph size is read, because each position below is a
    // multiple of that size.
    pOverlay->UpdateGlyphScale();
    const float gw = pOverlay->GetGlyphWidth();
    const float gh = pOverlay->GetGlyphHeight();
    float W = 0.0f;
    float H = 0.0f;
    OvROSManager::GetScreenSize(W, H);
    // Whole glyphs across the screen, rounded: 1000 units at 12 a glyph give 83. A glyph width of
    // 0 gives 0 rather than a division by zero.
    const int32_t iFit = Truncate(Quotient(W, gw) + 0.5f);
    // Row 0 stands under the title bar the frame draws over the top glyph row.
    const float s = float(Truncate(m_fScrollOffset)) + float(OV_ROS_STATS_FIRST_ROW);
    // Focus changes only opacity: text and bars are drawn fainter when the window is not focused,
    // in the same colours.
    const bool bFocused = (m_uiBaseFlags & OV_ROS_FOCUSED) != 0;
    const uint32_t T = bFocused ? 0xFFFFFFFFu : 0x80FFFFFFu;
    const uint32_t X = bFocused ? 0x80u : 0x40u;
    const uint32_t M = bFocused ? 0xFFu : 0x80u;
    const float fValueX = 21.3f * gw;
    // Bars start at 10.3 glyphs and a full one is ten glyphs long, so it ends at 20.3, one glyph
    // short of the values.
    const float fBarX = 10.3f * gw;
    auto rowY = [&](int32_t iRow) { return (s + float(iRow)) * gh; };
    auto label = [&](int32_t iRow, const char* pcLabel) {
        Text(*pOverlay, T, 0.0f, rowY(iRow), m_acBar, iFit);
        Text(*pOverlay, T, gw, rowY(iRow), pcLabel, iFit);
    };
    auto meter = [&](int32_t iRow, const char* pcMeter) { Text(*pOverlay, T, 0.3f * gw, rowY(iRow), pcMeter, iFit); };
    auto value = [&](int32_t iRow, const char* pcText) { Text(*pOverlay, T, fValueX, rowY(iRow), pcText, -1); };
    auto bar = [&](int32_t iRow, float fWidth, uint32_t uiLeft, uint32_t uiRight) {
        const float afAt[2] = {fBarX, rowY(iRow)};
        DrawGradientBar(afAt, fWidth, gh, uiLeft, uiRight);
    };
    char acText[160];

    label(0, "Resolution:");
    meter(1, m_acMeterB);
    const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    // Without a window manager the size reads 0x0; the last figure is a constant.
    std::snprintf(acText, sizeof(acText), "%dx%dx%d", pWindows ? int32_t(pWindows->DefaultTargetWidth) : 0,
                  pWindows ? int32_t(pWindows->DefaultTargetHeight) : 0, 32);
    value(1, acText);

    label(2, "Total:");
    meter(3, m_acMeterB);
    // The percentage is measured against 0.02 seconds: 0.02 * 5000 is 100, and 0.01 gives 50.
    std::snprintf(acText, sizeof(acText), "%2.4f (%d%%)", double(m_fAverageFrameTime),
                  Truncate(m_fAverageFrameTime * 5000.0f));
    value(3, acText);
    // The bar follows the latest frame while the text shows the mean. At 0.02 seconds it is 0.02 *
    // 500 = 10 glyphs long, the full meter.
    bar(3, gw * m_fFrameTime * 500.0f, WithAlpha(X, 0xE0E0FF), WithAlpha(X, 0x0000FF));

    label(4, "Fps:");
    meter(5, m_acMeterB);
    // Inverse to the bar above: 0.02 seconds fills ten glyphs and 0.04 fills five. A frame time of
    // 0 draws an empty bar instead of dividing by it.
    bar(5, m_fFrameTime > 0.0f ? 0.02f / m_fFrameTime * 10.0f * gw : 0.0f, WithAlpha(X, 0xE0E0FF),
        WithAlpha(X, 0x0000F0));
    // The frames a second the statistics text beside the window gives as its
    // average of the last two seconds: the machine's whole frames, the same
    // figure in both places (the frame time above is the game's work alone).
    const double dWindowAverage = OvRosMouseWindowNode::GetFrameStats().m_dWindowAverage;
    std::snprintf(m_acFpsText, sizeof(m_acFpsText), "%2.2f", dWindowAverage > 0.0 ? 1.0 / dWindowAverage : 0.0);
    value(5, m_acFpsText);
    // This rate comes from the mean game time, not from the window average used for the Fps text,
    // and serves only the polygons per second below.
    const float fRate = Quotient(1.0f, m_fAverageFrameTime);

    label(6, "PolyCount:");
    meter(7, m_acMeterA);
    // Ten glyphs stand for 50000 polygons.
    bar(7, gw * m_fPolygonCount * 0.0002f, WithAlpha(X, 0xE0E0F0), WithAlpha(X, 0x0000FF));
    const int32_t k = Truncate(m_fPolygonCount);
    // The product is formed in 64 bits, because count times rate can pass the 32-bit range before
    // the cast. 20000 polygons at a rate of 50 read as 1000000 pps.
    std::snprintf(acText, sizeof(acText), "%d (%d pps)", k, int32_t(int64_t(k) * Truncate(fRate)));
    value(7, acText);

    label(8, "Memory:");
    meter(9, m_acMeterB);
    DrawMemoryRows(s, gw, gh, iFit, T, M);
    DrawFrame(1);
}

// Draws the memory rows from row 9 down, using the caller's scroll offset and colours so that they
// line up with the rest. Without a memory manager, or when it gives no statistics, the rows stay
// blank under their label.
void OvRosSgStatsWindowNode::DrawMemoryRows(float fScroll, float gw, float gh, int32_t iFit, uint32_t uiText,
                                            uint32_t uiAlpha)
{
    OvMemoryManagerBase* pMemory = GetMemoryManager();
    OvROSManager* pOverlay = OvROSManager::Get();
    if (!pMemory || !pOverlay)
        return;
    OvAllocatorStats stats;
    stats.Clear();
    if (!pMemory->GetStats(stats))
        return;
    const float fTen = 10.0f * gw;
    const float fBarX = 10.3f * gw;
    int32_t iRow = 9;
    // iRow is captured by reference, so each ++iRow below moves the meter, value and split that
    // follow to the next row.
    auto rowY = [&] { return (fScroll + float(iRow)) * gh; };
    auto meter = [&](const char* pcMeter) { Text(*pOverlay, uiText, 0.3f * gw, rowY(), pcMeter, iFit); };
    auto value = [&](const char* pcText) { Text(*pOverlay, uiText, 21.3f * gw, rowY(), pcText, -1); };
    // A filled share of the ten cells in one colour, the rest in another.
    auto split = [&](float fShare, uint32_t uiFilled, uint32_t uiRest) {
        // fShare is a width in screen units, not a fraction. A quarter of ten glyphs gives 2.5
        // filled and 7.5 in the second colour, starting where the first ends.
        const float afFilled[2] = {fBarX, rowY()};
        DrawGradientBar(afFilled, fShare, gh, WithAlpha(uiAlpha, uiFilled), WithAlpha(uiAlpha, uiFilled));
        const float afRest[2] = {fBarX + fShare, rowY()};
        DrawGradientBar(afRest, fTen - fShare, gh, WithAlpha(uiAlpha, uiRest), WithAlpha(uiAlpha, uiRest));
    };
    char acText[200];

    meter(m_acMeterA);
    // A region size of 0 gives a share of 0, and so a bar wholly in the second colour.
    const float f = Quotient(float(stats.m_uiBytesInUse), float(stats.m_uiRegionSize));
    split(f * fTen, 0xFF0000, 0x00FF00);
    std::snprintf(acText, sizeof(acText), "mem: %d/%d bytes %2.2f/%2.2f Mb (%2.2f)%%", int32_t(stats.m_uiBytesInUse),
                  int32_t(stats.m_uiRegionSize), double(float(stats.m_uiBytesInUse) / 1048576.0f),
                  double(float(stats.m_uiRegionSize) / 1048576.0f), double(f));
    value(acText);

    // The row appears only if there is a record pool, which also keeps the division from meeting
    // 0. Without it the rows below move up by one, so blocks stands in row 10 instead of 11.
    if (stats.m_uiRecordPoolSize != 0)
    {
        ++iRow;
        meter(m_acMeterB);
        const float d = float(stats.m_uiRecordBytes) / float(stats.m_uiRecordPoolSize);
        split(d * fTen, 0x0000FF, 0x00FFFF);
        std::snprintf(acText, sizeof(acText), "dbg: %.2f/%.2fMB", double(float(stats.m_uiRecordBytes) / 1048576.0f),
                      double(float(stats.m_uiRecordPoolSize) / 1048576.0f));
        value(acText);
    }

    ++iRow;
    meter(m_acMeterA);
    std::snprintf(acText, sizeof(acText), "blocks: %u U %u F", stats.m_uiAllocations, stats.m_uiFreeBlocks);
    value(acText);

    ++iRow;
    meter(m_acMeterB);
    std::snprintf(acText, sizeof(acText), "calls: %u A %u F", stats.m_uiAllocCalls, stats.m_uiFreeCalls);
    value(acText);

    ++iRow;
    const float g = pMemory->GetFragmentation();
    const int32_t iPerMille = Truncate(g * 1000.0f);
    // The share is cut to whole thousandths and a negative one counts as 0. A fragmentation of
    // 0.2567 gives 256, so 2.56 of the ten glyphs are filled.
    split(fTen * 0.001f * float(iPerMille < 0 ? 0 : iPerMille), 0xFFFF00, 0x6400FF);
    std::snprintf(acText, sizeof(acText), "frag: %.3f", double(g));
    value(acText);
}

// --- Frame-rate histogram -------------------------------------------------------------------

OvClockManagerBase* OvRosSgStatsHistWindowNode::GetClock()
{
    return OvClockManager::Get();
}

// Counts one sample per call in the bin of its whole frame rate, in both the all-time and the
// recent set: 59.7 goes to bin 59.
void OvRosSgStatsHistWindowNode::Update()
{
    const OvClockManagerBase* pClock = GetClock();
    const float fRate = pClock ? pClock->m_fFramesPerSecond : 0.0f;
    uint32_t b = 0;
    // The range is checked before the conversion, so rates past the last bin collect there. A
    // missing clock, a rate of 0 or NaN all land in bin 0.
    if (fRate > 0.0f)
        b = fRate >= float(OV_ROS_HISTOGRAM_BINS - 1) ? OV_ROS_HISTOGRAM_BINS - 1 : uint32_t(fRate);
    m_afAllTime[b] += 1.0f;
    ++m_uiRecentCount;
    m_afRecent[b] += 1.0f;
    // The recent set is not a sliding window: the sample that takes the count past the limit is
    // cleared with the others, and the set starts again from empty.
    if (m_uiRecentCount > OV_ROS_RECENT_SAMPLES)
    {
        for (float& rfBin : m_afRecent)
            rfBin = 0.0f;
        m_uiRecentCount = 0;
    }
}

// Draws two sets of bars on one axis, the all-time set first and the recent one over it, with the
// number row below them.
void OvRosSgStatsHistWindowNode::DrawContents()
{
    OvROSManager* pOverlay = OvROSManager::Get();
    if (!pOverlay)
        return;
    // The histogram has a fixed layout; the scroll offset is not used.
    m_bResizable = 0;
    DrawBackground(1);
    const float gw = pOverlay->GetGlyphWidth();
    const float gh = pOverlay->GetGlyphHeight();
    const float Y = 11.0f * gh;
    Text(*pOverlay, 0xFFFFFFFFu, 0.0f, Y, m_acBar, -1);
    char acText[16];
    for (int32_t i = 0; i < 20; ++i)
    {
        // Labels run from 0 to 190, 50 units apart. Bars are 5 units apart, so ten bins fit
        // between two labels, and the two spacings have to change together.
        std::snprintf(acText, sizeof(acText), "%d", 10 * i);
        Text(*pOverlay, 0xFFFFFFFFu, 50.0f * float(i), Y, acText, -1);
    }
    const bool bFocused = (m_uiBaseFlags & OV_ROS_FOCUSED) != 0;
    const float B = Y - 10.0f;
    const OvClockManagerBase* pClock = GetClock();
    // Adding 1 keeps the divisor above 0 when there is no clock or no frame has been counted.
    const float fFrames = (pClock ? float(pClock->m_uiFrameCount) : 0.0f) + 1.0f;
    const uint32_t A1 = bFocused ? 0xC0u : 0x60u;
    for (uint32_t j = 0; j < OV_ROS_HISTOGRAM_BINS; ++j)
    {
        const float afAt[2] = {gw + 5.0f * float(j), B};
        // The negative height makes the bar grow up from the baseline. It is 2000 units times the
        // bin's share of the clock's frames, so a bin holding a tenth of them stands about 200
        // high.
        DrawGradientBar(afAt, -5.0f, -2000.0f * m_afAllTime[j] / fFrames, WithAlpha(A1, 0xE0E0FF),
                        WithAlpha(A1, 0x0000FF));
    }
    // Half the opacity of the first set, so that the blue bars still show through the red ones.
    const uint32_t A2 = bFocused ? 0x60u : 0x30u;
    // The divisor here is the recent sample count, so the red bars give shares of that set alone.
    // The added 1 covers the moment after a clear, when the count is 0.
    const float fRecent = float(m_uiRecentCount) + 1.0f;
    for (uint32_t j = 0; j < OV_ROS_HISTOGRAM_BINS; ++j)
    {
        const float afAt[2] = {gw + 5.0f * float(j), B};
        DrawGradientBar(afAt, -5.0f, -2000.0f * m_afRecent[j] / fRecent, WithAlpha(A2, 0xE00000),
                        WithAlpha(A2, 0xFF0000));
    }
    pOverlay->UpdateGlyphScale();
    DrawFrame(1);
}

// --- Raw statistics -------------------------------------------------------------------------

const uint32_t OvRosSgRawStatsWindowNode::s_auiMarkerColours[OV_ROS_RAW_MARKERS] = {
    0xFFFFFF00u, 0xFFFF0000u, 0xFF0000FFu, 0xFF00FFFFu, 0xFFFF00FFu, 0xFF00FF00u, 0xFF000000u, 0xFFFFFFFFu,
    0xFF404040u, 0xFF800000u, 0xFF008000u, 0xFF000080u, 0xFF808000u, 0xFF800080u, 0xFF008080u, 0xFF808080u,
};

// Finds the smallest divisor from 1 to 9 at which all three bars fit 750 units, else 10. A
// millisecond is 7.5 units, so 750 units are 100 ms. With 130 ms as the longest, 975 is over 750
// but not over 1500, which gives 2.
uint32_t OvRosSgRawStatsWindowNode::GetScale() const
{
    const float a = 7.5f * m_afValues[0];
    const float b = 7.5f * m_afValues[1];
    const float c = 7.5f * m_afValues[2];
    for (uint32_t N = 1; N <= 9; ++N)
    {
        const float fLimit = 750.0f * float(N);
        // Written as negated comparisons, so a NaN figure counts as fitting and doesn't force the
        // scale up.
        if (!(a > fLimit) && !(b > fLimit) && !(c > fLimit))
            return N;
    }
    return 10;
}

// Copies the mouse window's frame statistics, turning seconds into milliseconds, the unit the
// scale and the bars work in.
void OvRosSgRawStatsWindowNode::Update()
{
    const OvRosFrameStats& rStats = OvRosMouseWindowNode::GetFrameStats();
    m_afValues[0] = float(rStats.m_dCurrent * 1000.0);
    m_afValues[1] = float(rStats.m_dWindowAverage * 1000.0);
    m_afValues[2] = float(rStats.m_dSlowest * 1000.0);
}

// Draws three time bars, the markers over them and a tick for each further 100 ms, all divided by
// the same scale N so that they can be compared along the x axis.
void OvRosSgRawStatsWindowNode::DrawContents()
{
    OvDebugManager* pDraw = OvDebugManager::Get();
    const float N = float(GetScale());
    const float a = 7.5f * m_afValues[0];
    const float b = 7.5f * m_afValues[1];
    const float c = 7.5f * m_afValues[2];
    if (pDraw)
    {
        OvROSScreenSpaceScope screen;
        // The outline spans the first 100 ms: 750 units wide at scale 1, 375 at scale 2.
        pDraw->DrawRectOutline2D(0xFF808080u, 125.0f, 25.0f, 125.0f + 750.0f / N, 35.0f);
    }
    const struct
    {
        float fEnd;
        float fY;
        uint32_t uiColour;
    } aBars[3] = {{a, 26.0f, 0xFFFF4040u}, {b, 29.0f, 0xFF40FF40u}, {c, 32.0f, 0xFFFF40FFu}};
    // Each bar is three lines, one unit apart. The bars start at 26, 29 and 32, so together they
    // fill the strip between the outline's edges at 25 and 35.
    for (const auto& rBar : aBars)
        for (int32_t i = 0; i < 3; ++i)
            Line(pDraw, rBar.uiColour, 125.0f, rBar.fY + float(i), 125.0f + rBar.fEnd / N, rBar.fY + float(i));
    // Units per millisecond at the current scale. At scale 1, a marker starting at 5 begins 37.5
    // units in, at x 162.5.
    const float fUnit = 7.5f / N;
    for (uint32_t i = 0; i < OV_ROS_RAW_MARKERS; ++i)
        for (uint32_t uiLane = 0; uiLane < 2; ++uiLane)
        {
            OvRosRawMarkerLane& rLane = m_aLanes[uiLane];
            if (!rLane.m_aiFlags[i])
                continue;
            // A marker is drawn once for each time its flag is set, so whoever fills the lanes
            // must set it again for the next draw. The flag is cleared even when there is no debug
            // manager to draw with.
            rLane.m_aiFlags[i] = 0;
            // Lane 0 lies over the window average bar and lane 1 over the slowest frame bar.
            const float fY = uiLane == 0 ? 29.0f : 32.0f;
            for (int32_t k = 0; k < 3; ++k)
                Line(pDraw, s_auiMarkerColours[i], 125.0f + fUnit * rLane.m_afStart[i], fY + float(k),
                     125.0f + fUnit * rLane.m_afEnd[i], fY + float(k));
        }
    // Starts at 2 because the outline's right edge already marks 100 ms. At scale 3 that edge is
    // at x 375, and the ticks for 200 and 300 ms are at 625 and 875. Scale 1 has no ticks.
    for (uint32_t j = 2; j <= uint32_t(N); ++j)
    {
        const float fX = 125.0f + float(j) * 750.0f / N;
        Line(pDraw, 0xFF808080u, fX, 25.0f, fX, 35.0f);
    }
}
