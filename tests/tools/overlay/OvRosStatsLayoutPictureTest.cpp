// The statistics in debug mode at a real window size (1280 x 720): the edit
// window's frame statistics text and the statistics window each lie inside the
// band a cut-scene's letterbox leaves visible, and apart, so that no line of
// the one is drawn over the other's. Each is drawn alone over what debug mode
// draws anyway, and their pixels compared.
#include <gtest/gtest.h>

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

// The pixels a drawing added to the picture: lit here, dark in the base.
std::vector<bool> Added(const OvCapturedFrame& frame, const OvCapturedFrame& base)
{
    std::vector<bool> added(size_t(kWidth) * kHeight, false);
    auto Lit = [](const UiPixel& p) { return p.r + p.g + p.b > 90; };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kColumns; ++x)
            added[size_t(y) * kWidth + size_t(x)] = Lit(UiPixelAt(frame, x, y)) && !Lit(UiPixelAt(base, x, y));
    return added;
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
    pEdit->m_bShowStats = 1;
    const std::vector<bool> text = Added(Show(), base);
    pEdit->m_bShowStats = 0;
    pStats->m_uiBaseFlags |= Bnf_ActiveRender | OV_ROS_FOCUSED;
    const std::vector<bool> window = Added(Show(), base);
    pStats->m_uiBaseFlags &= ~(Bnf_ActiveRender | OV_ROS_FOCUSED);

    int iText = 0, iWindow = 0, iBoth = 0, iUnderBars = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kColumns; ++x)
        {
            const size_t i = size_t(y) * kWidth + size_t(x);
            iText += text[i] ? 1 : 0;
            iWindow += window[i] ? 1 : 0;
            iBoth += text[i] && window[i] ? 1 : 0;
            iUnderBars += (text[i] || window[i]) && (y < kBar || y >= kHeight - kBar) ? 1 : 0;
        }
    ASSERT_GT(iText, 0) << "no statistics text";
    ASSERT_GT(iWindow, 0) << "no statistics window";
    EXPECT_EQ(iBoth, 0) << "the text is drawn over the window";
    EXPECT_EQ(iUnderBars, 0) << "statistics under the letterbox bars";
}
