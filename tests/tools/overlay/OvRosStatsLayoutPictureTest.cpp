// The statistics in debug mode at a real window size (1280 x 720): the edit
// window's frame statistics text and the statistics window each lie inside the
// band a cut-scene's letterbox leaves visible, and apart, so that no line of
// the one is drawn over the other's: the text is drawn over what debug mode
// draws anyway, then the window opened over that, and the boxes of the pixels
// each covers compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/tools/overlay/OvROSPictureTestFixture.h"
#include "tools/overlay/OvRosMouseWindowNode.h"
#include "tools/overlay/OvRosSgWindowNode.h"
#include "tools/pack/OvUiPopupPackage.h"
#include "ui/UiWindowCapture.h"

namespace
{
constexpr int kWidth = 1280, kHeight = 720;
// The letterbox bars' height in window pixels (the layout is 720 rows high).
constexpr int kBar = int(OV_POPUP_BAR_HEIGHT);
// Left of the view axes the edit window draws in the top right corner.
constexpr int kColumns = 1100;

// The box of the pixels a drawing added to the picture: lit here, dark before.
UiPixelBox BoxOfAdded(const OvCapturedFrame& frame, const OvCapturedFrame& before)
{
    auto Lit = [](const UiPixel& p) { return p.r + p.g + p.b > 90; };
    UiPixelBox box;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kColumns; ++x)
            if (Lit(UiPixelAt(frame, x, y)) && !Lit(UiPixelAt(before, x, y)))
                box.Add(x, y);
    return box;
}
}  // namespace

namespace
{
class OvRosStatsLayoutPictureTest : public OvROSPictureTest
{
protected:
    std::unique_ptr<OvApp> MakeApp() override { return std::make_unique<UiSizedPictureApp<OvApp>>(kWidth, kHeight); }
    void SetUp() override
    {
        OvROSPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The overlay sizes its glyphs by the back buffer, which is the window's.
        m_pWindows->DefaultTargetWidth = kWidth;
        m_pWindows->DefaultTargetHeight = kHeight;
    }
};
}  // namespace

TEST_F(OvRosStatsLayoutPictureTest, TheStatisticsTextAndWindowLieApartInsideTheLetterboxedBand)
{
    m_pOverlay->SetDebugMode(1);
    auto* pEdit = dynamic_cast<OvRosMouseWindowNode*>(m_pOverlay->m_pEditWindow);
    ASSERT_NE(pEdit, nullptr);
    OvRosSgWindowNode* pStats = m_pOverlay->m_pStatsWindow;
    ASSERT_NE(pStats, nullptr);
    int iShown = 0;
    auto Show = [&] {
        OvCapturedFrame frame = UiCaptureFrames(*m_pWindows, [this] { RunFrames(1); });
        UiDumpFrame(frame, "StatsLayout_" + std::to_string(iShown++));
        return frame;
    };

    pEdit->m_bShowStats = 0;
    const OvCapturedFrame base = Show();
    ASSERT_EQ(base.m_uiWidth, uint32_t(kWidth));
    ASSERT_EQ(base.m_uiHeight, uint32_t(kHeight));
    // The text as debug mode shows it, then the window opened over that.
    pEdit->m_bShowStats = 1;
    const OvCapturedFrame textFrame = Show();
    pStats->m_uiBaseFlags |= Bnf_ActiveRender | OV_ROS_FOCUSED;
    const OvCapturedFrame windowFrame = Show();
    pStats->m_uiBaseFlags &= ~(Bnf_ActiveRender | OV_ROS_FOCUSED);
    const UiPixelBox text = BoxOfAdded(textFrame, base);
    // The window by its grey background, which starts a glyph cell (16 pixels)
    // under its title bar: the rows and columns it fills a good part of (the
    // edges of glyphs are grey too, but never many in a line).
    UiPixelBox window;
    std::vector<int> aiRows(kHeight, 0), aiColumns(kColumns, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kColumns; ++x)
            if (UiNear(UiPixelAt(windowFrame, x, y), 0x282828u, 6))
            {
                ++aiRows[size_t(y)];
                ++aiColumns[size_t(x)];
            }
    auto First = [](const std::vector<int>& rCounts) {
        for (size_t i = 0; i < rCounts.size(); ++i)
            if (rCounts[i] >= 50)
                return int(i);
        return -1;
    };
    auto Last = [](const std::vector<int>& rCounts) {
        for (size_t i = rCounts.size(); i-- > 0;)
            if (rCounts[i] >= 50)
                return int(i);
        return -1;
    };
    window.iLeft = First(aiColumns);
    window.iRight = Last(aiColumns);
    window.iTop = First(aiRows) - 16;
    window.iBottom = Last(aiRows);
    window.iCount = window.iLeft >= 0 && window.iTop >= -16 ? 1 : 0;
    ASSERT_GT(text.iCount, 0) << "no statistics text";
    ASSERT_GT(window.iCount, 0) << "no statistics window";
    const bool bApart = text.iRight < window.iLeft || window.iRight < text.iLeft || text.iBottom < window.iTop ||
                        window.iBottom < text.iTop;
    EXPECT_TRUE(bApart) << "the text (" << text.iLeft << ", " << text.iTop << " to " << text.iRight << ", "
                        << text.iBottom << ") and the window (" << window.iLeft << ", " << window.iTop << " to "
                        << window.iRight << ", " << window.iBottom << ") overlap";
    for (const UiPixelBox* pBox : {static_cast<const UiPixelBox*>(&text), static_cast<const UiPixelBox*>(&window)})
    {
        EXPECT_GE(pBox->iTop, kBar) << "under the top bar";
        EXPECT_LT(pBox->iBottom, kHeight - kBar) << "under the bottom bar";
    }
}
