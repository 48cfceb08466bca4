// The brightness and contrast pass drawn over a finished frame: a row of greys
// in a small frame buffer, the pass, the row read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "render/gl/OvPictureLevels.h"
#include "OvGLTestContext.h"

namespace
{
// Checks a full-frame colour pass by comparing bytes before and after it. Each test draws into an
// 8 x 2 RGBA8 texture whose frame buffer stays bound from SetUp to TearDown, so painting, the pass
// and the read-back work on the same pixels. The tests paint one grey per column, run the pass at
// a brightness and a contrast level, and compare the bytes with the painted greys, a neutral pass
// or the formula. The last test reads no pixels and checks the GL state around the pass instead.
constexpr uint8_t kGreys[] = {0, 20, 64, 100, 128, 160, 200, 255};
constexpr int32_t kWidth = int32_t(std::size(kGreys));
constexpr int32_t kHeight = 2;

class PictureLevelsGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OV_REQUIRE_GL();
        OvGLEntryPoints& gl = OvGL();
        gl.GenTextures(1, &m_uiTexture);
        gl.BindTexture(GL_TEXTURE_2D, m_uiTexture);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl.BindTexture(GL_TEXTURE_2D, 0);
        gl.GenFramebuffersEXT(1, &m_uiFrameBuffer);
        gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_uiFrameBuffer);
        gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, m_uiTexture, 0);
        ASSERT_EQ(gl.CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
        // Set last, because a failed ASSERT returns from SetUp at once. GoogleTest still calls
        // TearDown then, and the flag tells it whether there is anything to undo.
        m_bReady = true;
    }
    void TearDown() override
    {
        if (!m_bReady)
            return;
        OvGLEntryPoints& gl = OvGL();
        gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        gl.DeleteFramebuffersEXT(1, &m_uiFrameBuffer);
        gl.DeleteTextures(1, &m_uiTexture);
        RestoreMaterialGLState();
    }

    // Column i grey kGreys[i], alpha 77 everywhere.
    void PaintGreys()
    {
        OvGLEntryPoints& gl = OvGL();
        // The scissor box limits glClear as well, so each column gets its grey without a shader or
        // geometry.
        gl.Enable(GL_SCISSOR_TEST);
        for (int32_t i = 0; i < kWidth; ++i)
        {
            gl.Scissor(i, 0, 1, kHeight);
            // Dividing by 255 makes the round trip exact in an 8-bit channel: 128 / 255 is stored
            // as 128 again.
            gl.ClearColor(float(kGreys[i]) / 255.0f, float(kGreys[i]) / 255.0f, float(kGreys[i]) / 255.0f,
                          77.0f / 255.0f);
            gl.Clear(GL_COLOR_BUFFER_BIT);
        }
        // A pass drawn with the test still on would reach column 7 only, the last box set.
        gl.Disable(GL_SCISSOR_TEST);
    }
    std::vector<uint8_t> Pixels()
    {
        // 8 x 2 x 4 = 64 bytes. A row is 32 bytes, a multiple of every pack alignment GL allows,
        // so no padding comes between rows.
        std::vector<uint8_t> pixels(size_t(kWidth * kHeight * 4));
        OvGL().ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    // The grey of column i after the pass, read from the top row's green.
    static int32_t Grey(const std::vector<uint8_t>& rPixels, int32_t i)
    {
        // Rows arrive bottom up, so the top row starts at pixel kWidth: column 4 is byte (8 + 4) *
        // 4 + 1 = 49.
        return rPixels[size_t((kWidth + i) * 4 + 1)];
    }
    std::vector<uint8_t> Pass(int32_t iBrightness, int32_t iContrast)
    {
        // Painted afresh for each call, so the effects of successive passes never add up.
        PaintGreys();
        OvDrawPictureLevels(OvPictureLevels::Clamped(iBrightness, iContrast), kWidth, kHeight);
        return Pixels();
    }

    GLuint m_uiTexture = 0;
    GLuint m_uiFrameBuffer = 0;
    bool m_bReady = false;
};

TEST_F(PictureLevelsGLTest, TheNeutralLevelsLeaveTheFrameByteForByte)
{
    PaintGreys();
    const std::vector<uint8_t> before = Pixels();
    EXPECT_EQ(Pass(3, 3), before);
    // Guards the comparison above, which two equally blank frames would also pass.
    EXPECT_EQ(Grey(before, 4), 128);
}

TEST_F(PictureLevelsGLTest, BrightnessLiftsAndLowersContrastStretchesAndFlattensAroundMidGrey)
{
    const int32_t iDark = Grey(Pass(3, 3), 2), iMid = Grey(Pass(3, 3), 4), iLight = Grey(Pass(3, 3), 6);
    const std::vector<uint8_t> up = Pass(5, 3), down = Pass(0, 3);
    // Greys 20, 64, 128 and 200 have room to move both ways. Black and white are checked apart
    // below, since a byte cannot go under 0 or over 255.
    for (int32_t i : {1, 2, 4, 6})
    {
        EXPECT_GT(Grey(up, i), kGreys[i]) << "brightness 5 lifts grey " << int(kGreys[i]);
        EXPECT_LT(Grey(down, i), kGreys[i]) << "brightness 0 lowers grey " << int(kGreys[i]);
    }
    EXPECT_EQ(Grey(up, 7), 255);
    EXPECT_EQ(Grey(down, 0), 0);

    const std::vector<uint8_t> stretched = Pass(3, 5), flattened = Pass(3, 0);
    EXPECT_LT(Grey(stretched, 2), iDark);
    EXPECT_GT(Grey(stretched, 6), iLight);
    // No byte lies exactly halfway: 128 / 255 is about 0.502, so a step of 1 is allowed.
    EXPECT_NEAR(Grey(stretched, 4), iMid, 1) << "mid grey stays";
    EXPECT_GT(Grey(flattened, 2), iDark);
    EXPECT_LT(Grey(flattened, 6), iLight);
    EXPECT_NEAR(Grey(flattened, 4), iMid, 1);
    EXPECT_GT(Grey(flattened, 0), 0) << "black comes up towards grey";
    EXPECT_LT(Grey(flattened, 7), 255) << "white comes down towards grey";
}

// Every pair of levels against the formula, every channel; alpha untouched.
TEST_F(PictureLevelsGLTest, EveryPairOfLevelsDrawsTheFormulaAndKeepsAlpha)
{
    for (int32_t b = 0; b <= OV_PICTURE_LEVEL_MAX; ++b)
        for (int32_t c = 0; c <= OV_PICTURE_LEVEL_MAX; ++c)
        {
            const OvPictureLevels levels = OvPictureLevels::Clamped(b, c);
            const std::vector<uint8_t> pixels = Pass(b, c);
            for (int32_t i = 0; i < kWidth; ++i)
            {
                // Apply works on 0..1, so the byte is scaled down and the result scaled back to
                // compare in byte steps.
                const float fWant = levels.Apply(float(kGreys[i]) / 255.0f) * 255.0f;
                for (int32_t ch = 0; ch < 3; ++ch)
                    EXPECT_NEAR(float(pixels[size_t(i * 4 + ch)]), fWant, 2.0f)
                        << "brightness " << b << ", contrast " << c << ", grey " << int(kGreys[i]) << ", channel "
                        << ch;
                // Exact, unlike the colours: 77 is neither 0 nor 255, so a pass writing either as
                // alpha would show.
                EXPECT_EQ(pixels[size_t(i * 4 + 3)], 77) << "brightness " << b << ", contrast " << c;
            }
        }
}

TEST_F(PictureLevelsGLTest, TheStateTheFrameLeftIsPutBack)
{
    OvGLEntryPoints& gl = OvGL();
    gl.Enable(GL_DEPTH_TEST);
    gl.Enable(GL_BLEND);
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
    // Smaller than the 8 x 2 frame and off its origin, so a full-frame viewport left behind would
    // be noticed.
    gl.Viewport(1, 0, 3, 1);
    gl.ColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
    // Column-major: element 0 is the x scale and element 12 the x translation, the two read back
    // below.
    const float afMatrix[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadMatrixf(afMatrix);
    gl.MatrixMode(GL_MODELVIEW);

    OvDrawPictureLevels(OvPictureLevels::Clamped(5, 1), kWidth, kHeight);

    EXPECT_TRUE(gl.IsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(gl.IsEnabled(GL_BLEND));
    GLint iValue = 0;
    gl.GetIntegerv(GL_BLEND_SRC_RGB, &iValue);
    EXPECT_EQ(iValue, GL_SRC_ALPHA);
    // The test never sets the equation; GL_FUNC_ADD is GL's initial value.
    gl.GetIntegerv(GL_BLEND_EQUATION_RGB, &iValue);
    EXPECT_EQ(iValue, GL_FUNC_ADD);
    GLint aiViewport[4] = {};
    gl.GetIntegerv(GL_VIEWPORT, aiViewport);
    EXPECT_EQ(aiViewport[0], 1);
    EXPECT_EQ(aiViewport[2], 3);
    GLint aiMask[4] = {};
    gl.GetIntegerv(GL_COLOR_WRITEMASK, aiMask);
    EXPECT_EQ(aiMask[1], 0);
    EXPECT_EQ(aiMask[3], 1);
    gl.GetIntegerv(GL_MATRIX_MODE, &iValue);
    EXPECT_EQ(iValue, GL_MODELVIEW);
    float afBack[16] = {};
    gl.GetFloatv(GL_PROJECTION_MATRIX, afBack);
    EXPECT_FLOAT_EQ(afBack[0], 2.0f);
    EXPECT_FLOAT_EQ(afBack[12], 0.5f);
    // Modelview is current here, then projection, so the scaled matrix does not reach later tests.
    gl.LoadIdentity();
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.MatrixMode(GL_MODELVIEW);
    EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}
} // namespace
