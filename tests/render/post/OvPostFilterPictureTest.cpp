// The HSV filter, the overlay filter and god rays under Xvfb through the real
// window layer (64 x 64): each pass over a frame of four known colours, read
// back from the back-buffer target and held against a model of its program
// written here; the god rays' fade through whole frames; and the four
// programs through the driver's parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "OvSfxPictureFixture.h"
#include "core/OvFrameBufferIndex.h"
#include "render/gl/OvPostProcessManagerBase.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvShaderCache.h"
#include "render/light/OvShadowManager.h"
#include "render/post/OvSgFilterHSV.h"
#include "render/post/OvSgFilterOverlay.h"
#include "render/post/OvSfxPasses.h"
#include "render/post/OvSgGodRays.h"
#include "tools/pack/OvPackSfxPrograms.h"

namespace
{
// Channels run from 0 to 1 when read from bytes, but a model may return values outside that range,
// which Matches clamps.
struct Colour
{
    float r, g, b;
};
// Printed on the 0 to 255 scale, so a failure can be held directly against the tolerance of 2.
std::ostream& operator<<(std::ostream& rOut, const Colour& c)
{
    return rOut << "(" << c.r * 255.0f << ", " << c.g * 255.0f << ", " << c.b * 255.0f << ")";
}
Colour FromBytes(const OvRGBA& c)
{
    return Colour{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f};
}
float Saturate(float f)
{
    return std::min(1.0f, std::max(0.0f, f));
}
// Within 2 of 255 per channel once the model is clamped as the target clamps.
bool Matches(const Colour& got, const Colour& model)
{
    // Just the model is clamped, since the other colour comes from 8-bit pixels and is in range
    // already.
    return std::fabs(got.r - Saturate(model.r)) <= 2.0f / 255.0f &&
           std::fabs(got.g - Saturate(model.g)) <= 2.0f / 255.0f &&
           std::fabs(got.b - Saturate(model.b)) <= 2.0f / 255.0f;
}

// Program 13 on the CPU.
Colour HsvModel(const Colour& c, const OvVector4& mul, const OvVector4& add)
{
    // Value is the largest channel and saturation the spread divided by it. For (204, 77, 26) that
    // gives v = 0.8, s = 178 / 204 = 0.873 and hue (77 - 26) / 178 / 6 = 0.048.
    const float v = std::max({c.r, c.g, c.b});
    const float d = v - std::min({c.r, c.g, c.b});
    // Black has no largest channel to divide by and gets saturation 0.
    float s = v > 0.0f ? d / v : 0.0f;
    float h = 0.0f;
    // Skipped for greys, whose spread d is 0 and would be divided by. Their hue stays 0.
    if (s > 0.0f)
    {
        // On a tie red is taken before green and green before blue. The factor 60 / 360 turns the
        // six sectors into a hue from 0 to 1.
        h = c.r >= v ? (c.g - c.b) / d : c.g >= v ? 2.0f + (c.b - c.r) / d : 4.0f + (c.r - c.g) / d;
        h *= 60.0f / 360.0f;
        // Happens when red is largest and blue exceeds green, giving a hue just below the full
        // circle.
        if (h < 0.0f)
            h += 1.0f;
    }
    // The hue isn't wrapped again after this. For (64, 89, 230) it is 0.64, and adding 0.5 gives
    // 1.14, so h6 is 6.85 and the sector 6, which falls into the last branch below.
    h = h * mul.x + add.x;
    s = s * mul.y + add.y;
    const float value = v * mul.z + add.z;
    Colour out{value, value, value};
    // Tested after the saturation has been scaled and shifted, so a multiplier of 0 gives grey at
    // the value whatever the hue is.
    if (s != 0.0f)
    {
        const float h6 = h * 6.0f;
        const float i = std::floor(h6);
        const float f = h6 - i;
        const float p = value * (1.0f - s);
        const float q = value * (1.0f - s * f);
        const float t = value * (1.0f - s * (1.0f - f));
        if (i == 0.0f)
            out = {value, t, p};
        else if (i == 1.0f)
            out = {q, value, p};
        else if (i == 2.0f)
            out = {p, value, t};
        else if (i == 3.0f)
            out = {p, q, value};
        else if (i == 4.0f)
            out = {t, p, value};
        else
            out = {value, p, q};
    }
    // Brightness is added before the contrast scale. Black with Val_Add 0.2, brightness 0.1 and
    // contrast 0.5 becomes (0.2 + 0.1) * 1.5 = 0.45, and a contrast of -1 gives 0 for any colour.
    const float fScale = 1.0f + add.w;
    return Colour{(out.r + mul.w) * fScale, (out.g + mul.w) * fScale, (out.b + mul.w) * fScale};
}

// Program 3 on the CPU.
Colour OverlayModel(const Colour& c, const OvVector4& mul, const OvVector4& tint)
{
    // A plain average of the channels, not weighted by brightness. The tint's w mixes between the
    // multiplied frame and the tinted average, while the multiplier's w takes no part. Past 1 the
    // frame's share turns negative: w = 1.5 weighs it by -0.5.
    const float avg = (c.r + c.g + c.b) * 0.33333f;
    const float a = tint.w;
    return Colour{c.r * mul.x * (1.0f - a) + avg * tint.x * a, c.g * mul.y * (1.0f - a) + avg * tint.y * a,
                  c.b * mul.z * (1.0f - a) + avg * tint.z * a};
}

// The four quadrants of the test frame (left-bottom, right-bottom, left-top,
// right-top), each away from the hue sectors' edges; the last one black.
const OvRGBA kQuadrants[4] = {OvRGBA(204, 77, 26, 255), OvRGBA(51, 179, 102, 255), OvRGBA(64, 89, 230, 255),
                              OvRGBA(0, 0, 0, 255)};
// Pixel centres of the 32 x 32 quadrants, in the order of kQuadrants, far enough from the borders
// that a neighbour's colour can't mix in.
const int32_t kCentres[4][2] = {{16, 16}, {48, 16}, {16, 48}, {48, 48}};
}  // namespace

// Draws each effect straight into the back-buffer target and reads it back. The helpers fix the
// starting picture and imitate the hand-over between the update and the drawing side that a frame
// performs.
class OvPostFilterPictureTest : public OvSfxPictureFixture
{
protected:
    void SetUp() override
    {
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be looked for here before anything else is prepared.
        OvSfxPictureFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const OvSfxProgramPair* pPair : {&OvSfxHsvProgram(), &OvSfxColourFilterProgram(),
                                              &OvSfxGodRaysProgram(), &OvSfxDepthOfFieldProgram()})
        {
            std::string error;
            // The programs go into the cache on disk under the current quality level, before a
            // test creates materials that ask for them.
            ASSERT_TRUE(WriteShaderCacheFiles("Data/ShaderCache", pPair->m_auiKey, OvGetShaderCacheQualityLevel(), 0,
                                              pPair->m_pcVertex, pPair->m_pcFragment, &error))
                << error;
        }
        // The god rays' shafts go over the frame through the bloom composite.
        WriteGlowPrograms();
        WriteCachePrograms({m_pBlits->GetBlitMaterial()->m_Key});
    }
    template <class T>
    T* Own(T* pNode)
    {
        // The test's own reference, kept through m_Held for the node's lifetime in the test.
        pNode->AddRef();
        m_Held.push_back(pNode);
        return pNode;
    }
    // The back-buffer target in four quadrants of known colours.
    void FillQuadrants()
    {
        m_pBackBuffer->BeginRender(0);
        // A clear is limited by the scissor rectangle, so four clears fill four quarters without
        // any drawing program. Index 1 is at (32, 0) and index 2 at (0, 32), counted from the
        // bottom left.
        OvGL().Enable(GL_SCISSOR_TEST);
        for (int i = 0; i < 4; ++i)
        {
            OvGL().Scissor((i % 2) * kPictureSize / 2, (i / 2) * kPictureSize / 2, kPictureSize / 2,
                           kPictureSize / 2);
            m_pBackBuffer->Clear(1, kQuadrants[i]);
        }
        // Left on, the test would cut the effect's own drawing down to the last quadrant.
        OvGL().Disable(GL_SCISSOR_TEST);
        m_pBackBuffer->EndRender();
        OvWindowManager::SetRenderTargetOfLayer(nullptr, 0, 1);
    }
    void ClearBackBuffer()
    {
        m_pBackBuffer->BeginRender(0);
        m_pBackBuffer->Clear(1, OvRGBA(0, 0, 0, 255));
        m_pBackBuffer->EndRender();
        OvWindowManager::SetRenderTargetOfLayer(nullptr, 0, 1);
    }
    Colour Pixel(const Frame& frame, int i) const
    {
        const Rgb c = frame.At(kCentres[i][0], kCentres[i][1]);
        return Colour{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f};
    }
    // The filter's vectors reach the drawing side as a frame's Update does.
    void DrawFilter(OvSgScreenFilter* pFilter, const OvVector4& first, const OvVector4& second)
    {
        // The order is what makes the values arrive: Update writes the update side of the
        // constants, the flip turns that side into the one Draw reads, and the second flip puts
        // the index back for the next call.
        pFilter->SetFilterVectors(first, second);
        pFilter->Update();
        OvFlipFrameBufferIndex();
        pFilter->Draw(nullptr);
        OvFlipFrameBufferIndex();
    }
};

TEST_F(OvPostFilterPictureTest, EffectProgramsPassTheDriversParser)
{
    OvGLEntryPoints& gl = OvGL();
    for (const OvSfxProgramPair* pPair : {&OvSfxHsvProgram(), &OvSfxColourFilterProgram(), &OvSfxGodRaysProgram(),
                                          &OvSfxDepthOfFieldProgram()})
    {
        SCOPED_TRACE(pPair->m_pcName);
        for (const auto& program : {std::pair<GLenum, const char*>{GL_VERTEX_PROGRAM_ARB, pPair->m_pcVertex},
                                    std::pair<GLenum, const char*>{GL_FRAGMENT_PROGRAM_ARB, pPair->m_pcFragment}})
        {
            // A fresh program name for each text, so no program already in use is replaced.
            GLuint uiName = 0;
            gl.GenProgramsARB(1, &uiName);
            EXPECT_TRUE(OvLoadARBProgram(program.first, uiName, program.second, uint32_t(std::strlen(program.second)),
                                         nullptr));
            GLint iPosition = 0;
            // OpenGL sets this position to -1 when the last program string was accepted, and
            // otherwise to the place of the error.
            gl.GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &iPosition);
            EXPECT_EQ(iPosition, -1) << program.second;
            gl.DeleteProgramsARB(1, &uiName);
        }
    }
    // The loop loaded and deleted programs itself, so the record of the bound shader pair is
    // dropped before a later draw relies on it.
    OvForgetBoundShaderPair();
}

TEST_F(OvPostFilterPictureTest, HsvPassMatchesTheModelOfItsProgram)
{
    OvSgFilterHSV* pFilter = Own(new OvSgFilterHSV);
    ASSERT_EQ(pFilter->CreateRuntimeData(), 1);
    struct Case
    {
        const char* m_pcWhat;
        OvVector4 m_Mul, m_Add;
    };
    const Case aCases[] = {
        {"defaults reproduce the frame", {1.0f, 1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
        {"Sat 0 gives grey at the value", {1.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
        {"HSV_Con -1 gives black", {1.0f, 1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, -1.0f}},
        {"Hue_Add 0.5 turns hues half round, past 1 into the last branch",
         {1.0f, 1.0f, 1.0f, 0.0f},
         {0.5f, 0.0f, 0.0f, 0.0f}},
        {"black changes through Val_Add, brightness and contrast", {2.0f, 3.0f, 1.0f, 0.1f}, {0.0f, 0.0f, 0.2f, 0.5f}},
        {"Val_Add below zero", {1.0f, 1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -0.5f, 0.0f}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        // Refilled for each case, because the pass before has changed the target it works on.
        FillQuadrants();
        DrawFilter(pFilter, c.m_Mul, c.m_Add);
        const Frame frame = ReadBackBufferTarget();
        for (int i = 0; i < 4; ++i)
        {
            const Colour model = HsvModel(FromBytes(kQuadrants[i]), c.m_Mul, c.m_Add);
            EXPECT_TRUE(Matches(Pixel(frame, i), model)) << "quadrant " << i << ": " << Pixel(frame, i) << " model "
                                                         << model;
        }
    }
    // Drawn with entry 13 of the screen-effect table; the 2D program afterwards.
    EXPECT_EQ(pFilter->GetMaterial().m_Key.m_auiWords[0] & 0x7Fu, 0x08u);
    // After the draw the low seven bits read 0x08. Putting 0x1B there must give exactly the key of
    // the HSV program, which shows that all the other bits already agree.
    pFilter->GetMaterial().m_Key.m_auiWords[0] = (pFilter->GetMaterial().m_Key.m_auiWords[0] & ~0x7Fu) | 0x1Bu;
    EXPECT_EQ(pFilter->GetMaterial().m_Key, MakePictureKey(OvSfxHsvProgram().m_auiKey));
}

TEST_F(OvPostFilterPictureTest, OverlayPassMatchesTheModelAndTwoOverlaysFilterInTurn)
{
    OvSgFilterOverlay* pFilter = Own(new OvSgFilterOverlay);
    ASSERT_EQ(pFilter->CreateRuntimeData(), 1);
    struct Case
    {
        const char* m_pcWhat;
        OvVector4 m_Mul, m_Tint;
    };
    // The first row gives both unused parts odd values: with a tint w of 0 the tint colours drop
    // out, and the multiplier's w of 0.3 must have no effect. In the third, red 0.8 becomes 0.8 *
    // 0.5 + 0.401 * 0.9 * 0.5 = 0.58.
    const Case aCases[] = {
        {"multiplier 1 and no tint leave the frame", {1.0f, 1.0f, 1.0f, 0.3f}, {0.5f, 0.2f, 0.1f, 0.0f}},
        {"full white tint gives grey at the average", {0.2f, 0.5f, 0.9f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"half of each", {1.0f, 0.5f, 0.25f, 1.0f}, {0.9f, 0.6f, 0.3f, 0.5f}},
        {"past 1 the output clamps", {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.8f, 0.2f, 1.5f}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        FillQuadrants();
        DrawFilter(pFilter, c.m_Mul, c.m_Tint);
        const Frame frame = ReadBackBufferTarget();
        for (int i = 0; i < 4; ++i)
        {
            const Colour model = OverlayModel(FromBytes(kQuadrants[i]), c.m_Mul, c.m_Tint);
            EXPECT_TRUE(Matches(Pixel(frame, i), model)) << "quadrant " << i << ": " << Pixel(frame, i) << " model "
                                                         << model;
        }
    }
    EXPECT_EQ(pFilter->GetMaterial().m_Key.m_auiWords[0] & 0x7Fu, 0x08u);

    // A fresh overlay, updated before anyone sets its vectors, turns the frame black.
    OvSgFilterOverlay* pFresh = Own(new OvSgFilterOverlay);
    pFresh->CreateRuntimeData();
    FillQuadrants();
    // DrawFilter isn't used here because it would set the vectors first; the same flips are done
    // by hand.
    pFresh->Update();
    OvFlipFrameBufferIndex();
    pFresh->Draw(nullptr);
    OvFlipFrameBufferIndex();
    Frame frame = ReadBackBufferTarget();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Matches(Pixel(frame, i), Colour{0.0f, 0.0f, 0.0f})) << i;

    // Two overlays: grey first, then only the red of that grey.
    FillQuadrants();
    // The order shows in the result. Grey first leaves the full average in red; the other way
    // round, red alone would be averaged and leave a third of it in all three channels.
    DrawFilter(pFilter, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
    DrawFilter(pFresh, {1.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.0f});
    frame = ReadBackBufferTarget();
    for (int i = 0; i < 4; ++i)
    {
        const Colour grey = OverlayModel(FromBytes(kQuadrants[i]), {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
        EXPECT_TRUE(Matches(Pixel(frame, i), Colour{grey.r, 0.0f, 0.0f})) << i << ": " << Pixel(frame, i);
    }
}

TEST_F(OvPostFilterPictureTest, GodRaysAddTheDecayingSumOfTheFrameCopy)
{
    OvSgGodRays* pRays = Own(new OvSgGodRays);
    ASSERT_EQ(pRays->CreateRuntimeData(), 1);
    OvPostProcessManagerBase* pPool = OvPostProcessManagerBase::Current();
    ASSERT_NE(pPool, nullptr);
    // The test fills the copy that the god rays sample, in one flat colour, so the result depends
    // on the weights and not on where the samples fall.
    OvDefRenderTargetTextureNode* pCopy = pPool->GetScreenMultipleRenderTarget(7, 512, 0, 0);
    ASSERT_NE(pCopy, nullptr);
    const OvRGBA copyColour(100, 50, 200, 255);
    pCopy->BeginRender(0);
    pCopy->Clear(1, copyColour);
    pCopy->EndRender();
    const Colour c = FromBytes(copyColour);
    struct Case
    {
        const char* m_pcWhat;
        float m_fDecay, m_fExposure;
        float m_fSum;   // the sum of the 64 weights
    };
    // At decay 0.95 the weights 1, 0.95, 0.95^2 and so on add up to (1 - 0.95^64) / 0.05 = 19.25.
    // At decay 1 that formula would divide 0 by 0, so the sum is written as 64.
    const Case aCases[] = {
        {"decay 0.95", 0.95f, 0.02f, float((1.0 - std::pow(0.95, 64.0)) / (1.0 - 0.95))},
        {"decay 1", 1.0f, 0.01f, 64.0f},
    };
    for (const Case& k : aCases)
    {
        SCOPED_TRACE(k.m_pcWhat);
        // Current and target are equal, so the fade step in Draw leaves the strength at 1.
        OvSgGodRays::s_fCurrentFade = OvSgGodRays::s_fTargetFade = 1.0f;
        pRays->Density = 0.0f;
        pRays->Weight = 1.0f;
        pRays->Decay = k.m_fDecay;
        pRays->Exposure = k.m_fExposure;
        // Black beneath, so the pixels read back are the added light alone.
        ClearBackBuffer();
        pRays->Draw(nullptr);
        const Frame frame = ReadBackBufferTarget();
        // 19.25 * 0.02 = 0.385 and 64 * 0.01 = 0.64. Both keep the brightest channel, 200, below
        // 255, so clamping can't hide an error.
        const float fScale = k.m_fSum * k.m_fExposure;
        EXPECT_NEAR(k.m_fSum, k.m_fDecay < 1.0f ? 19.25f : 64.0f, 0.01f);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(Matches(Pixel(frame, i), Colour{c.r * fScale, c.g * fScale, c.b * fScale}))
                << Pixel(frame, i);
    }
    EXPECT_EQ(pCopy->m_uiSamplerFlags & 0xFu, 5u);
    EXPECT_EQ(pRays->m_pMaterial->m_Key, MakePictureKey(OvSfxGodRaysProgram().m_auiKey));

    // Switched off by the adaptive bloom switch: nothing drawn, the fade stays.
    m_pSfx->m_uiEnableAdaptiveBloom = 0;
    // Differs from the current fade on purpose: a Draw that got as far as the fade step would have
    // moved the current value off 1.
    OvSgGodRays::s_fTargetFade = 0.0f;
    ClearBackBuffer();
    pRays->Draw(nullptr);
    m_pSfx->m_uiEnableAdaptiveBloom = 1;
    EXPECT_EQ(OvSgGodRays::s_fCurrentFade, 1.0f);
    EXPECT_TRUE(Matches(Pixel(ReadBackBufferTarget(), 0), Colour{0.0f, 0.0f, 0.0f}));
    // The fades are static members shared by all god rays, so the next test would otherwise start
    // with a target of 0.
    OvSgGodRays::s_fCurrentFade = OvSgGodRays::s_fTargetFade = 1.0f;
}

// The shafts are drawn at a quarter of the frame's size and stretched over it: the
// picture is the full-size quad's (the same way up, in the same place) but for
// the filtering's softening along the shafts' edges.
TEST_F(OvPostFilterPictureTest, ReducedShaftsShowTheFullSizeQuadsPicture)
{
    OvSgGodRays* pRays = Own(new OvSgGodRays);
    ASSERT_EQ(pRays->CreateRuntimeData(), 1);
    OvDefRenderTargetTextureNode* pCopy = OvPostProcessManagerBase::Current()->GetScreenMultipleRenderTarget(7, 512, 0, 0);
    ASSERT_NE(pCopy, nullptr);
    // A bright block in the lower left of the copy; the light up and right of it.
    FillRect(pCopy, OvRGBA(0, 0, 0, 255), OvRGBA(250, 200, 100, 255), 64, 32, 160, 192);
    pRays->Density = 0.6f;
    pRays->Weight = 0.6f;
    pRays->Exposure = 0.05f;
    auto draw = [&]() {
        // Reset for each picture, so both are drawn at the same strength.
        OvSgGodRays::s_fCurrentFade = OvSgGodRays::s_fTargetFade = 1.0f;
        // Written straight to the render side, as no Update and no flip happens in this test. It
        // puts the light at u 0.7 and v 0.3.
        pRays->m_pMaterial->m_FragmentUserData[1].SetRenderValue(OvVector4(0.7f, 0.3f, 0.0f, 0.0f));
        ClearBackBuffer();
        pRays->Draw(nullptr);
        return ReadBackBufferTarget();
    };
    const Frame reduced = draw();
    // Without the composite material the second draw puts the quad on the frame at full size,
    // which gives the reference picture.
    OvSfxReleaseMaterial(pRays->m_pCompositeMaterial);
    const Frame fullSize = draw();
    DumpFrame(reduced, "god-rays-reduced");
    DumpFrame(fullSize, "god-rays-full-size");

    // Pixel by pixel the edges differ by the filtering; block by block (8 x 8)
    // the light is where it was, as strong.
    constexpr int32_t kBlock = 8;
    int iBrightest = 0;
    int iWorstBlock = 0;
    for (int32_t by = 0; by < kPictureSize; by += kBlock)
    {
        for (int32_t bx = 0; bx < kPictureSize; bx += kBlock)
        {
            // Sums per channel over the 64 pixels of a block, first index 0 for the reduced
            // picture and 1 for the full-size one.
            int aiSum[2][3] = {};
            for (int32_t y = by; y < by + kBlock; ++y)
            {
                for (int32_t x = bx; x < bx + kBlock; ++x)
                {
                    const Rgb a = reduced.At(x, y);
                    const Rgb b = fullSize.At(x, y);
                    iBrightest = std::max(iBrightest, b.r);
                    const int aiA[3] = {a.r, a.g, a.b};
                    const int aiB[3] = {b.r, b.g, b.b};
                    for (int c = 0; c < 3; ++c)
                    {
                        aiSum[0][c] += aiA[c];
                        aiSum[1][c] += aiB[c];
                    }
                }
            }
            // The difference of the sums divided by 64 is the difference of the block averages, in
            // whole levels. The worst block and channel decide.
            for (int c = 0; c < 3; ++c)
                iWorstBlock = std::max(iWorstBlock, std::abs(aiSum[0][c] - aiSum[1][c]) / (kBlock * kBlock));
        }
    }
    // Two black pictures would agree perfectly, so the reference must show some light first.
    EXPECT_GT(iBrightest, 60) << "the full-size quad drew no shafts";
    EXPECT_LE(iWorstBlock, 12);
    OvSgGodRays::s_fCurrentFade = OvSgGodRays::s_fTargetFade = 1.0f;
}

TEST_F(OvPostFilterPictureTest, GodRaysShareOneFadeThatFollowsTheLastLightDrawn)
{
    OvShadowManager* pShadows = OvShadowManager::Get();
    ASSERT_NE(pShadows, nullptr);
    MakeSceneAndWindow("RaysScene", "RaysWindow");
    OvSgCameraNode* pCamera = m_pCameras->GetDefaultCamera();
    auto place = [&](const char* pcName, float fZ) {
        auto* pRays = new OvSgGodRays;
        pRays->AddRef();
        pRays->SetName(pcName);
        pRays->m_uiBaseFlags &= ~Bnf_ResetPending;
        EXPECT_EQ(pRays->CreateRuntimeData(), 1);
        // The position goes into the local matrix and into both banks of the world matrix, so it
        // holds from the first frame whichever bank that frame reads.
        pRays->GetLocalMatrixForWrite()->SetTranslation(OvVector3(0.0f, 0.0f, fZ));
        for (uint32_t uiBank = 0; uiBank < 2; ++uiBank)
            pRays->GetWorldMatrix(uiBank).SetTranslation(OvVector3(0.0f, 0.0f, fZ));
        m_pScene->AddChild(pRays);
        m_Instances.push_back(pRays);
        return pRays;
    };
    OvSgGodRays* pBehind = place("Behind", -5.0f);
    // The shadow manager is shared, so its camera is put back at the end.
    OvSgCameraNode* pSavedCascade = pShadows->m_apCascadeCameras[0];
    pShadows->m_apCascadeCameras[0] = pCamera;

    // From the start value 1, one Draw with the light behind the camera: 0.97.
    OvSgGodRays::s_fCurrentFade = OvSgGodRays::s_fTargetFade = 1.0f;
    // Two frames for one Draw: what a frame queues is drawn in the next. The step is 1 + (0 - 1) *
    // 0.03 = 0.97.
    RunFrames(2);
    EXPECT_EQ(OvSgGodRays::s_fTargetFade, 0.0f);
    EXPECT_FLOAT_EQ(OvSgGodRays::s_fCurrentFade, 0.97f);
    RunFrames(1);
    EXPECT_FLOAT_EQ(OvSgGodRays::s_fCurrentFade, 0.97f * 0.97f);

    // A second light in front, drawn after it: both step the one fade, the
    // last target wins.
    place("InFront", 5.0f);
    // The first of these frames still draws the light behind alone, giving 0.97^3 = 0.9127. The
    // second draws both: 0.8853 after the one behind, then 0.8887 after the one in front.
    RunFrames(2);
    EXPECT_EQ(OvSgGodRays::s_fTargetFade, 1.0f);
    float fExpected = 0.97f * 0.97f * 0.97f;   // the frame drawn before the second one queued
    fExpected = fExpected - fExpected * 0.03f;
    fExpected = fExpected + (1.0f - fExpected) * 0.03f;
    EXPECT_NEAR(OvSgGodRays::s_fCurrentFade, fExpected, 1e-5f);

    // Without the cascade camera the target stays where the last Draw left it.
    pShadows->m_apCascadeCameras[0] = nullptr;
    // Leaves just the light in front, which would set the target to 1 if it were still projected.
    pBehind->m_uiBaseFlags &= ~Bnf_ActiveRender;
    // A value that neither outcome of the projection in this test gives, so any write to the
    // target would show.
    OvSgGodRays::s_fTargetFade = 0.5f;
    RunFrames(2);
    EXPECT_EQ(OvSgGodRays::s_fTargetFade, 0.5f);
    pShadows->m_apCascadeCameras[0] = pSavedCascade;
    OvSgGodRays::s_fCurrentFade = OvSgGodRays::s_fTargetFade = 1.0f;
}
