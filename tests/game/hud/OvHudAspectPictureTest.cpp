// The HUD keeps its proportions whatever the window's shape: the demo's HUD
// package drawn by the UI tool node's own render step, in a game opened at
// 1280 x 720 and at 800 x 600, and again after the player has resized the
// window to the other shape (the back buffer is then stretched onto it). The
// square stealth icon stays square on screen in each, and whole.
#include <gtest/gtest.h>

#include <string>

#include "OvHudPictureFixture.h"
#include "ui/UiWindowCapture.h"

namespace
{
struct WindowSize
{
    int m_iWidth, m_iHeight;
};

class HudAspectPictureTest : public HudPictureFixture, public ::testing::WithParamInterface<WindowSize>
{
protected:
    std::unique_ptr<OvApp> MakeApp() override
    {
        return std::make_unique<UiSizedPictureApp<OvApp>>(GetParam().m_iWidth, GetParam().m_iHeight);
    }
    void SetUp() override { SetUpHudPicture(true); }
    void Frame()
    {
        UiFrame([this] { m_pHud->Update(); });
    }
    // The icon in a frame of the given window size: square, whole, 100 of the
    // layout's 720 rows high.
    static void ExpectSquareIcon(const OvCapturedFrame& window, int iWidth, int iHeight)
    {
        ASSERT_EQ(window.m_uiWidth, uint32_t(iWidth));
        ASSERT_EQ(window.m_uiHeight, uint32_t(iHeight));
        const UiPixelBox icon = UiBoxOfColour(window, 0x30E040u, 0, 0, iWidth - 1, iHeight / 2);
        ASSERT_GT(icon.iCount, 0) << "no stealth icon on screen";
        EXPECT_NEAR(icon.Width(), icon.Height(), 1) << icon.Width() << " x " << icon.Height();
        // Filled, not a frame of it.
        EXPECT_GE(icon.iCount, icon.Width() * icon.Height() * 9 / 10);
        EXPECT_NEAR(icon.Height(), 100.0 * iHeight / 720.0, 2.0);
        EXPECT_GT(icon.iLeft, 0) << "cut off at the left";
        EXPECT_LT(icon.iRight, iWidth - 1) << "cut off at the right";
    }
};
}  // namespace

TEST_P(HudAspectPictureTest, TheStealthIconStaysSquareAndWholeAsOpenedAndResized)
{
    const WindowSize size = GetParam();
    Frame();
    ASSERT_EQ(m_pHud->m_Hud.m_bSceneShown, 1);
    m_pHud->ShowStealthIcon(true);
    // The icon's fade-in runs its course (frames driven, not timed).
    const OvCapturedFrame opened = UiCaptureFrames(*m_pWindows, [this] { Frame(); }, 40);
    UiDumpFrame(opened, "HudAspect_" + std::to_string(size.m_iWidth));
    {
        SCOPED_TRACE("opened at " + std::to_string(size.m_iWidth) + " x " + std::to_string(size.m_iHeight));
        ExpectSquareIcon(opened, size.m_iWidth, size.m_iHeight);
    }
    const WindowSize other = size.m_iWidth == 1280 ? WindowSize{800, 600} : WindowSize{1280, 720};
    const OvCapturedFrame resized = UiShowWindowAt(*m_pWindows, other.m_iWidth, other.m_iHeight, [this] { Frame(); });
    UiDumpFrame(resized, "HudAspect_" + std::to_string(size.m_iWidth) + "_to_" + std::to_string(other.m_iWidth));
    SCOPED_TRACE("resized to " + std::to_string(other.m_iWidth) + " x " + std::to_string(other.m_iHeight));
    ExpectSquareIcon(resized, other.m_iWidth, other.m_iHeight);
}

INSTANTIATE_TEST_SUITE_P(WideAndSquarish, HudAspectPictureTest,
                         ::testing::Values(WindowSize{1280, 720}, WindowSize{800, 600}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                             return std::to_string(info.param.m_iWidth) + "x" + std::to_string(info.param.m_iHeight);
                         });
