// A window the player resizes, end to end under Xvfb: the first picture's level
// (its "Front" quad is 1 m wide and 2 m tall, facing the camera) drawn in a
// square window, then in the same window made twice and one and a half times
// as wide, and then square again. The back buffer keeps its size and is stretched onto the window, so
// the camera must take the window's proportions for the quad to keep its own;
// and, windowed, the new size becomes the application's and is saved.
#include <gtest/gtest.h>

#include <SDL.h>

#include "OvPictureTestFixture.h"
#include "platform/CocoaGameContextBackend.h"
#include "platform/OvImageCaptureManagerBase.h"
#include "tools/pack/OvPackLevelImage.h"

namespace
{
// Counts the settings saves and keeps the size each one saved.
class SavingApp : public OvApp
{
public:
    void SaveSettings() override { m_Saved.emplace_back(m_iWidth, m_iHeight); }
    std::vector<std::pair<int32_t, int32_t>> m_Saved;
};

// The size of the window area in Front's colour (clay x cyan): its widest row
// and its tallest column, in window pixels.
std::pair<int, int> FrontSize(const OvCapturedFrame& frame)
{
    auto IsFront = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = &frame.m_Pixels[(size_t(y) * frame.m_uiWidth + x) * 4];
        return NearRgb(Rgb{p[0], p[1], p[2]}, Rgb{0, 100, 50});
    };
    int iWidest = 0, iTallest = 0;
    for (uint32_t y = 0; y < frame.m_uiHeight; ++y)
    {
        int iRow = 0;
        for (uint32_t x = 0; x < frame.m_uiWidth; ++x)
            iRow += IsFront(x, y) ? 1 : 0;
        iWidest = std::max(iWidest, iRow);
    }
    for (uint32_t x = 0; x < frame.m_uiWidth; ++x)
    {
        int iColumn = 0;
        for (uint32_t y = 0; y < frame.m_uiHeight; ++y)
            iColumn += IsFront(x, y) ? 1 : 0;
        iTallest = std::max(iTallest, iColumn);
    }
    return {iWidest, iTallest};
}
}  // namespace

class WindowResizeTest : public OvPictureTest
{
protected:
    std::unique_ptr<OvApp> MakeApp() override { return std::make_unique<OvPictureAppOf<SavingApp>>(); }

    // The window at a new size, then frames as the game runs them (the window
    // manager's update, then the draw), read back from the window.
    OvCapturedFrame ShowAt(int iWidth, int iHeight)
    {
        SDL_SetWindowSize(CocoaGame_GetSDLWindow(), iWidth, iHeight);
        OvCapturedFrame window;
        OvWindowManager::SetBeforeEndRenderHook(
            [](OvWindowManager*, void* pUser) {
                OvImageCaptureManagerBase::CaptureFrame(*static_cast<OvCapturedFrame*>(pUser));
            },
            &window);
        for (int i = 0; i < 4; ++i)
        {
            // As the shell's loop: the platform layer takes the window's size.
            SDL_PumpEvents();
            CocoaGame_BeginRender();
            ++m_pClock->m_uiFrameCount;
            m_pWindows->Update();
            // The scene update, where the camera builds its matrices.
            m_pCameras->GetDefaultCamera()->Update();
            m_pWindows->RenderAllWindows();
        }
        OvWindowManager::SetBeforeEndRenderHook(nullptr, nullptr);
        return window;
    }
};

TEST_F(WindowResizeTest, TheCameraTakesTheWindowsProportionsAndTheSizeIsSaved)
{
    const uint32_t auiBlitKey[8] = {0x108u, 0, 0, 0, 0, 0, 0, 0};
    WriteCachePrograms({MakePictureKey(kPictureEntityKey), MakePictureKey(auiBlitKey)});
    OvLevelImageBuilder level = OvPackFirstPictureLevel("Resize_");
    LoadLevel(level, "Resize");
    if (HasFatalFailure())
        return;
    auto& rApp = dynamic_cast<SavingApp&>(*m_pApp);
    const struct
    {
        int iWidth, iHeight;
    } sizes[] = {{kPictureSize, kPictureSize}, {2 * kPictureSize, kPictureSize}, {3 * kPictureSize / 2, kPictureSize},
                 {kPictureSize, kPictureSize}};
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(std::to_string(size.iWidth) + " x " + std::to_string(size.iHeight));
        const OvCapturedFrame window = ShowAt(size.iWidth, size.iHeight);
        ASSERT_EQ(window.m_uiWidth, uint32_t(size.iWidth)) << "the window was not resized";
        ASSERT_EQ(window.m_uiHeight, uint32_t(size.iHeight));
        const auto [iWide, iTall] = FrontSize(window);
        ASSERT_GT(iWide, 4) << "Front is not on the window";
        // Twice as tall as wide, give or take the pixels the stretch blurs at
        // each edge (stretched as drawn, it would be a half or a quarter wider).
        EXPECT_NEAR(double(iWide), double(iTall) / 2.0, 2.5) << iWide << " x " << iTall;
        EXPECT_EQ(rApp.m_iWidth, size.iWidth);
        EXPECT_EQ(rApp.m_iHeight, size.iHeight);
    }
    // Each new size was saved once; the size the window opened at needed no save.
    EXPECT_EQ(rApp.m_Saved, (std::vector<std::pair<int32_t, int32_t>>{
                                {2 * kPictureSize, kPictureSize}, {3 * kPictureSize / 2, kPictureSize},
                                {kPictureSize, kPictureSize}}));
}
