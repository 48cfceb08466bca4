// The overlay end to end: the real window layer opens a 64 x 64 window over a
// 64 x 64 pixel target, so one glyph cell is 16 x 16 pixels; the real prim and
// debug-draw managers draw what the overlay submits, and the back-buffer target
// is read back. The overlay draws after the picture's window (its overlay
// target).
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "core/OvFrameBufferIndex.h"
#include "platform/CocoaGameContextBackend.h"
#include "platform/OvInputManager.h"
#include "platform/OvKeyboard.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvTextureManager.h"
#include "runtime/OvFrameStatCounters.h"
#include "tests/tools/overlay/OvROSPictureTestFixture.h"
#include "tools/overlay/OvROSManager.h"
#include "tools/overlay/OvRosSgStatsWindowNode.h"
#include "tools/overlay/OvRosSgTextureWindowNode.h"
#include "tools/overlay/OvRosSgWindowNode.h"

namespace
{
const Rgb kBlack{0, 0, 0};
const Rgb kWhite{255, 255, 255};

// White as far as the texture filter leaves it.
bool Bright(const Rgb& rColour)
{
    return rColour.r >= 200 && rColour.g >= 200 && rColour.b >= 200;
}
}  // namespace

TEST_F(OvROSPictureTest, ALineOfMsIsWhiteInItsCellsAndBlackBetweenTheLines)
{
    m_pNode->m_Submit = [this] {
        const float afAt[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        m_pOverlay->DrawDebugText(0xFFFFFFFFu, afAt, 0, "MMMMMMM\n\nMMMMMMM", -1);
    };
    RunFrames(3);
    const Frame frame = ReadBackBufferTarget();
    // The M's left stem and its first diagonal: columns 0 and 1 of each cell
    // (advance 9) at rows 6 and 7, white in both texels the filter blends.
    for (int32_t iX : {0, 9, 18, 27})
        EXPECT_TRUE(NearRgb(frame.AtFromTop(iX, 6), kWhite)) << iX << ": " << frame.AtFromTop(iX, 6);
    // Between the stems and between the lines (rows 14 to 35), nothing.
    EXPECT_TRUE(NearRgb(frame.AtFromTop(2, 4), kBlack)) << frame.AtFromTop(2, 4);
    EXPECT_TRUE(NearRgb(frame.AtFromTop(0, 20), kBlack)) << frame.AtFromTop(0, 20);
    EXPECT_TRUE(NearRgb(frame.AtFromTop(0, 28), kBlack)) << frame.AtFromTop(0, 28);
    // The third line starts 2 x 0.99 cells down.
    EXPECT_TRUE(NearRgb(frame.AtFromTop(0, 38), kWhite)) << frame.AtFromTop(0, 38);
}

TEST_F(OvROSPictureTest, AnF1ReleaseSwitchesDebugModeAndTheOutputWindowShowsItsFrame)
{
    OvBaseKeyboard keyboard;
    OvInputManager* pInput = OvInputManager::Get();
    ASSERT_NE(pInput, nullptr);
    OvInputDevice* pSavedKeyboard = pInput->m_apKeyboards[0];
    const uint32_t uiSavedCount = pInput->m_uiKeyboardCount;
    pInput->m_apKeyboards[0] = &keyboard;
    pInput->m_uiKeyboardCount = 1;
    m_pApp->SetName("Starwake");
    RunFrames(1);
    EXPECT_EQ(m_pOverlay->IsDebugMode(), 0);
    keyboard.m_auiReleased[OV_ROS_DEBUG_KEY] = 1;
    RunFrames(1);
    keyboard.m_auiReleased[OV_ROS_DEBUG_KEY] = 0;
    EXPECT_EQ(m_pOverlay->IsDebugMode(), 1);
    EXPECT_STREQ(m_pApp->m_AppName.GetCString(), "Starwake (OvROS Debug Mode)");
    EXPECT_STREQ(SDL_GetWindowTitle(CocoaGame_GetSDLWindow()), "Starwake (OvROS Debug Mode)")
        << "the window's title bar does not show the mode";

    // The output window shown over the whole screen.
    OvRosSgWindowNode* pOutput = m_pOverlay->m_pOutputWindow;
    ASSERT_NE(pOutput, nullptr);
    pOutput->SetRect(0.0f, 0.0f, 1000.0f, 1000.0f);
    pOutput->m_uiBaseFlags |= Bnf_ActiveRender | OV_ROS_FOCUSED;
    RunFrames(3);
    const Frame frame = ReadBackBufferTarget();
    // The left edge (two white columns), the background block, the grip's corner.
    EXPECT_TRUE(Bright(frame.AtFromTop(0, 32))) << frame.AtFromTop(0, 32);
    EXPECT_TRUE(NearRgb(frame.AtFromTop(32, 32), Rgb{40, 40, 40})) << frame.AtFromTop(32, 32);
    EXPECT_TRUE(Bright(frame.AtFromTop(63, 63))) << frame.AtFromTop(63, 63);
    pInput->m_apKeyboards[0] = pSavedKeyboard;
    pInput->m_uiKeyboardCount = uiSavedCount;
}

TEST_F(OvROSPictureTest, GuideFramesShowInDebugModeZero)
{
    // Both guides: the translucent green title-safe area and the red bars.
    m_pOverlay->m_uiGuideMode = 3;
    RunFrames(3);
    const Frame frame = ReadBackBufferTarget();
    const Rgb inside = frame.AtFromTop(32, 32);
    const Rgb bar = frame.AtFromTop(1, 1);
    EXPECT_GT(inside.g, 40);
    EXPECT_LT(inside.r, 10);
    EXPECT_GT(bar.r, 40);
    EXPECT_LT(bar.g, 10);
    EXPECT_EQ(m_pOverlay->IsDebugMode(), 0);
}

// The texture browser in debug mode over the whole screen, with one red 16 x 16
// texture made here at the head of the texture list. In this 64-pixel picture a
// glyph cell is 16 pixels, so the frame covers the grid's first row; the first
// texture opened in the single view (15, 30) to (985, 970) fills the middle red.
TEST_F(OvROSPictureTest, TheTextureBrowserShowsARedTextureMadeHere)
{
    OvTextureManager* pTextures = OvTextureManager::Get();
    ASSERT_NE(pTextures, nullptr);
    std::vector<uint32_t> red(16 * 16, 0xFFFF0000u);
    OvDefTextureNode* pRed = pTextures->CreateTexture("RedTest", 16, 16, 1, 0, red.data(), nullptr);
    ASSERT_NE(pRed, nullptr);
    ASSERT_EQ(pTextures->GetFirstDefNode(), pRed);
    DebugModeWithoutStatsText();
    auto* pBrowser = dynamic_cast<OvRosSgTextureWindowNode*>(m_pOverlay->m_pTextureWindow);
    ASSERT_NE(pBrowser, nullptr);
    pBrowser->SetRect(0.0f, 0.0f, 1000.0f, 1000.0f);
    pBrowser->m_uiBaseFlags |= Bnf_ActiveRender | OV_ROS_FOCUSED;
    // The grid first: the middle shows the tint over the black picture, no red.
    RunFrames(3);
    Frame frame = ReadBackBufferTarget();
    EXPECT_LT(frame.AtFromTop(32, 32).r, 100) << frame.AtFromTop(32, 32);
    EXPECT_EQ(std::string(pBrowser->m_StatusText.GetCString()), "All Textures");
    // A wheel step down opens the first texture.
    pBrowser->Scroll(-1.0f);
    RunFrames(3);
    frame = ReadBackBufferTarget();
    for (int32_t iY : {20, 32, 44})
        for (int32_t iX : {20, 32, 44})
            EXPECT_TRUE(NearRgb(frame.AtFromTop(iX, iY), Rgb{255, 0, 0})) << iX << ", " << iY << ": "
                                                                         << frame.AtFromTop(iX, iY);
    EXPECT_EQ(std::string(pBrowser->m_StatusText.GetCString()), "RedTest(16x16)OvTF_ARGB8888");
    pBrowser->m_uiBaseFlags &= ~(Bnf_ActiveRender | OV_ROS_FOCUSED);
    OvNodeBase::Release(pRed);
}

// The statistics window in debug mode with fake counters of 5 ms and 12,500
// polygons a frame, written before the overlay draws. Its rectangle of 4000
// units is clipped to the picture, over which its 1000 local units then run:
// a glyph cell is 62.5 units, 4 x 4 pixels, and the bars, from 10.3 cells on,
// fall inside the picture. In the meter rows (1, 3, 5, 7, 9) the bars' blue
// lies over the grey meter glyphs: Total (row 3) and PolyCount (row 7) 2.5
// cells long (x 41 to 51), Fps (row 5) 40 cells (past the edge); rows 1 and
// 9 have none.
TEST_F(OvROSPictureTest, TheStatisticsWindowDrawsItsBarsInTheirRows)
{
    m_pNode->m_Submit = [] {
        for (uint32_t p = 0; p < 2; ++p)
        {
            OvFrameStatCounters.m_afCounters[p][0] = 0.005f;
            OvFrameStatCounters.m_auiPolygons[p] = 12500;
        }
    };
    DebugModeWithoutStatsText();
    OvRosSgWindowNode* pStats = m_pOverlay->m_pStatsWindow;
    ASSERT_NE(pStats, nullptr);
    pStats->SetRect(0.0f, 0.0f, 4000.0f, 4000.0f);
    pStats->m_uiBaseFlags |= Bnf_ActiveRender | Bnf_ActiveUpdate | OV_ROS_FOCUSED;
    RunFrames(3);
    const Frame frame = ReadBackBufferTarget();
    pStats->m_uiBaseFlags &= ~(Bnf_ActiveRender | Bnf_ActiveUpdate | OV_ROS_FOCUSED);
    OvFrameStatCounters = OvFrameStatBlock{};

    auto blue = [](const Rgb& c) { return c.b - c.r >= 15; };
    for (int32_t iRow : {1, 3, 5, 7, 9})
    {
        const int32_t iY = 4 * (iRow + 1) + 1;   // row 0 stands under the title bar's cell
        const bool bBar = iRow == 3 || iRow == 5 || iRow == 7;
        // From x 45: the bars' lightest end is nearly grey.
        for (int32_t iX = 45; iX <= 49; ++iX)
            EXPECT_EQ(blue(frame.AtFromTop(iX, iY)), bBar) << "row " << iRow << " x " << iX << ": "
                                                           << frame.AtFromTop(iX, iY);
        for (int32_t iX = 53; iX <= 58; ++iX)
            EXPECT_EQ(blue(frame.AtFromTop(iX, iY)), iRow == 5) << "row " << iRow << " x " << iX << ": "
                                                                << frame.AtFromTop(iX, iY);
    }
    // The bars run from light (0xE0E0FF) on the left to blue on the right.
    for (int32_t iRow : {3, 7})
        EXPECT_GT(frame.AtFromTop(42, 4 * (iRow + 1) + 1).r, frame.AtFromTop(49, 4 * (iRow + 1) + 1).r + 30)
            << "row " << iRow;
}
