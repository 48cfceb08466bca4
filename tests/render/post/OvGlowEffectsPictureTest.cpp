// Bloom, bloom filter, glow, adaptive glare and HDR exposure under Xvfb with
// Mesa (the effect picture fixture, 64 x 64): their programs from the shader
// cache over synthetic pictures drawn into the back buffer or a target, read
// back and compared with the arithmetic of the programs; the pooled target
// sizes and blur constants at other render sizes through a back end that
// records every pool request; the luminance adaptation over frames in
// sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvSfxPictureFixture.h"
#include "render/OvEntityManager.h"
#include "render/OvRenderState.h"
#include "render/OvRenderTestBackEnd.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvShader.h"
#include "render/post/OvSfxPasses.h"
#include "render/post/OvSgAdaptiveGlare.h"
#include "render/post/OvSgBloom.h"
#include "render/post/OvSgBloomFilter.h"
#include "render/post/OvSgGlow.h"
#include "render/post/OvSgHDR.h"
#include "tools/pack/OvPackSfxPrograms.h"

namespace
{
int Byte(float f)
{
    return int(std::lround(std::fmin(std::fmax(f, 0.0f), 1.0f) * 255.0f));
}

// A uniform byte value through a horizontal and a vertical pass of taps summing
// to fSum, each pass stored in a byte.
int Blurred(int iValue, float fSum)
{
    return Byte(float(Byte(float(iValue) / 255.0f * fSum)) / 255.0f * fSum);
}
constexpr float kGlowSum = 1.3473f;
constexpr float kGlareSum = 1.5115f;

// Forwards pool requests and screen copies to the real pool and blit manager,
// recording "category width x height" for each request; a request the test
// refuses answers null.
class OvPoolRecorder : public OvRenderTestBackEnd
{
public:
    OvNodeBase* GetScreenTarget(uint32_t uiCategory, uint32_t uiWidth, uint32_t uiHeight, uint32_t uiFormat) override
    {
        m_Requests.push_back(std::to_string(uiCategory) + " " + std::to_string(uiWidth) + "x" +
                             std::to_string(uiHeight));
        if (m_Refuse && m_Refuse(uiCategory, uiWidth))
            return nullptr;
        return OvGetPooledScreenTarget(uiCategory, uiWidth, uiHeight, uiFormat);
    }
    void CopyScreenToTexture(OvNodeBase* pTexture) override
    {
        if (OvBlitManager* pBlits = OvBlitManager::Get())
            pBlits->CopyScreenToTexture(pTexture);
    }
    std::vector<std::string> m_Requests;
    std::function<bool(uint32_t, uint32_t)> m_Refuse;
};
}  // namespace

TEST(OvGlowEffectsTest, GaussianWeightsInSinglePrecision)
{
    struct Case
    {
        float m_fX;
        float m_fWeight;
    };
    const Case aCases[] = {{0.0f, 0.199471f}, {0.25f, 0.189965f}, {0.5f, 0.164080f}, {0.75f, 0.128537f},
                           {1.0f, 0.091325f}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.m_fX);
        EXPECT_NEAR(0.4f * OvSgBloom::GaussianWeight(c.m_fX, 0.0f, 0.8f), c.m_fWeight, 5e-7f);
    }
    // The nine taps brighten by 1.3473: 0.5 becomes 0.6736, then 0.9076; 0.7423 saturates.
    float fSum = OV_SFX_BLUR_CENTRE;
    for (float x : {0.25f, 0.5f, 0.75f, 1.0f})
        fSum += 2.0f * 0.4f * OvSgBloom::GaussianWeight(x, 0.0f, 0.8f);
    EXPECT_NEAR(0.5f * fSum, 0.6736f, 1e-4f);
    EXPECT_NEAR(0.5f * fSum * fSum, 0.9076f, 1e-4f);
    EXPECT_NEAR(1.0f / fSum, 0.7423f, 1e-4f);
}

TEST(OvGlowEffectsTest, ExposureFactorFallsAsTheAdaptedLuminanceRises)
{
    struct Case
    {
        float m_fAdapted;
        float m_fFactor;
    };
    const Case aCases[] = {{0.2025f, 1.0f}, {0.45f, 0.6207f}, {0.1f, 1.7069f}, {0.9f, 0.4655f}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.m_fAdapted);
        EXPECT_NEAR(OvSgHDR::ExposureFactor(0.45f, 1.0f, c.m_fAdapted), c.m_fFactor, 1e-4f);
    }
    // A black adapted scene divides by one byte step, not by zero.
    const float fBlack = OvSgHDR::ExposureFactor(0.45f, 1.0f, 0.0f);
    EXPECT_TRUE(std::isfinite(fBlack));
    EXPECT_NEAR(fBlack, OvSgHDR::ExposureFactor(0.45f, 1.0f, 1.0f / 256.0f), 1e-6f);
}

TEST(OvGlowEffectsTest, GlareColourBytesClampAtBothEnds)
{
    const float afColour[4] = {1.0f, 0.5f, -0.25f, 2.0f};
    const OvRGBA c = OvSgAdaptiveGlare::GlareColourBytes(afColour);
    EXPECT_EQ(int(c.r), 255);
    EXPECT_EQ(int(c.g), 127);
    EXPECT_EQ(int(c.b), 0);
    EXPECT_EQ(int(c.a), 255);
}

TEST(OvGlowEffectsTest, BloomLevelsAreAnEighthToASixtyFourthOfTheRenderSize)
{
    const uint32_t auiExpected[4][2] = {{160, 90}, {80, 45}, {40, 22}, {20, 11}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        const OvSfxBloomLevelSize size = OvSfxBloomLevel(1280, 720, i);
        EXPECT_EQ(size.m_uiWidth, auiExpected[i][0]) << i;
        EXPECT_EQ(size.m_uiHeight, auiExpected[i][1]) << i;
    }
}

class OvGlowEffectsPictureTest : public OvSfxPictureFixture
{
protected:
    void SetUp() override
    {
        OvSfxPictureFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        WriteGlowPrograms();
        ASSERT_FALSE(HasFatalFailure());
        WriteCachePrograms({m_pBlits->GetBlitMaterial()->m_Key});
        MakeSceneAndWindow("GlowScene", "GlowWindow");
        m_pWindows->SetCurrentWindow(m_pWindow);
    }
    void TearDown() override
    {
        if (m_pWindows && m_bOpen)
            m_pWindows->SetCurrentWindow(nullptr);
        OvSfxPictureFixture::TearDown();
    }
    template <class T>
    T* MakeEffect()
    {
        T* pNode = Hold(new T);
        m_Held.push_back(pNode);
        EXPECT_EQ(pNode->CreateRuntimeData(), 1);
        return pNode;
    }
    OvDefRenderTargetTextureNode* MakeTarget(const char* pcName, uint32_t uiWidth, uint32_t uiHeight)
    {
        OvDefTextureNode* pTexture =
            m_pTextures->CreateTexture(pcName, uiWidth, uiHeight, OV_SFX_TARGET_FORMAT, 0, nullptr, nullptr);
        m_Held.push_back(pTexture);
        return dynamic_cast<OvDefRenderTargetTextureNode*>(pTexture);
    }
    static OvDefRenderTargetTextureNode* Pooled(uint32_t uiCategory, uint32_t uiWidth, uint32_t uiHeight)
    {
        return OvGetPooledScreenTarget(uiCategory, uiWidth, uiHeight, 0);
    }
    // The bloom texture made, cleared to opaque black and ended, as the
    // executor's bloom pass leaves it.
    OvDefRenderTargetTextureNode* BloomTexture()
    {
        m_pSfx->BeginBloomTexture();
        m_pSfx->EndBloomTexture();
        return m_pSfx->m_pBloomTexture;
    }
    void Fill(OvDefRenderTargetTextureNode* pTarget, OvRGBA colour) { FillHalves(pTarget, colour, colour); }
};

TEST_F(OvGlowEffectsPictureTest, RuntimeDataMakesTheEffectMaterialsAndASecondCallReplacesThem)
{
    OvSgBloom* pBloom = MakeEffect<OvSgBloom>();
    OvSgBloomFilter* pFilter = MakeEffect<OvSgBloomFilter>();
    OvSgGlow* pGlow = MakeEffect<OvSgGlow>();
    OvSgAdaptiveGlare* pGlare = MakeEffect<OvSgAdaptiveGlare>();
    OvSgHDR* pHdr = MakeEffect<OvSgHDR>();
    struct Case
    {
        const char* m_pcWhat;
        OvDefMaterialNode* m_pMaterial;
        uint32_t m_uiStages;
        uint32_t m_uiBlend;
        uint32_t m_uiProgramBits;   // "ShaderCodeState" bits 0-6
    };
    OvDefMaterialNode* pProbe = OvSfxCreateMaterial();
    ASSERT_NE(pProbe, nullptr);
    m_Held.push_back(pProbe);
    const uint32_t uiNewTable = pProbe->m_Key.GetListBit();
    const Case aCases[] = {
        {"bloom blur", pBloom->m_pBlurMaterial, 1, OV_BLEND_OVER, 1u | (15u << 1)},
        {"bloom composite", pBloom->m_pCompositeMaterial, 1, OV_BLEND_ADD, 1u | (20u << 1)},
        {"bloom filter", pFilter->m_pFilterMaterial, 1, OV_BLEND_OVER, 4u << 1},
        {"glow blur", pGlow->m_pBlurMaterial, 1, OV_BLEND_OVER, 1u | (4u << 1)},
        {"glow composite", pGlow->m_pCompositeMaterial, 1, OV_BLEND_ADD, 1u | (4u << 1)},
        {"glare", pGlare->m_pGlareMaterial, 2, OV_BLEND_OVER, uiNewTable | (4u << 1)},
        {"HDR", pHdr->m_pHDRMaterial, 3, OV_BLEND_OVER, uiNewTable | (4u << 1)},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        ASSERT_NE(c.m_pMaterial, nullptr);
        EXPECT_EQ(c.m_pMaterial->GetStageCount(), c.m_uiStages);
        EXPECT_EQ(c.m_pMaterial->GetStateBits(OV_MS_BLEND_FUNC_SHIFT, 5), c.m_uiBlend);
        EXPECT_NE(c.m_pMaterial->m_BasicState_m_uiState & OV_MS_ALPHA_BLEND, 0u);
        EXPECT_EQ(c.m_pMaterial->m_BasicState_m_uiState & (OV_MS_ALPHA_TEST | OV_MS_DEPTH_WRITE), 0u);
        EXPECT_EQ(c.m_pMaterial->m_Key.m_auiWords[0] & 0x7Fu, c.m_uiProgramBits);
        ASSERT_EQ(c.m_pMaterial->m_FragmentUserData.size(), 2u);
        for (uint32_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(c.m_pMaterial->m_FragmentUserData[i].m_uiRegister, i);
            EXPECT_FLOAT_EQ(c.m_pMaterial->m_FragmentUserData[i].GetUpdateValue().x, 1.0f);
        }
        if (c.m_uiStages > 1)
        {
            EXPECT_EQ(c.m_pMaterial->GetStageTexture(1), m_pTextures->GetNullWhite());
        }
    }
    // Again: new materials in place of the old.
    OvDefMaterialNode* pOld = Hold(pGlow->m_pBlurMaterial);
    EXPECT_EQ(pGlow->CreateRuntimeData(), 1);
    EXPECT_NE(pGlow->m_pBlurMaterial, pOld);
    OvNodeBase::Release(pOld);
    // The filter and the glare let theirs go with their runtime data.
    pFilter->DeleteRuntimeData();
    pGlare->DeleteRuntimeData();
    EXPECT_EQ(pFilter->m_pFilterMaterial, nullptr);
    EXPECT_EQ(pGlare->m_pGlareMaterial, nullptr);
}

TEST_F(OvGlowEffectsPictureTest, EffectProgramsPassTheDriversParser)
{
    OvGLEntryPoints& gl = OvGL();
    for (const OvSfxProgramPair& pair : OvSfxGlowPrograms())
    {
        SCOPED_TRACE(pair.m_pcName);
        GLuint uiName = 0;
        gl.GenProgramsARB(1, &uiName);
        EXPECT_TRUE(OvLoadARBProgram(GL_FRAGMENT_PROGRAM_ARB, uiName, pair.m_pcFragment,
                                     uint32_t(std::strlen(pair.m_pcFragment)), nullptr));
        GLint iPosition = 0;
        gl.GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &iPosition);
        EXPECT_EQ(iPosition, -1) << pair.m_pcFragment;
        gl.DeleteProgramsARB(1, &uiName);
    }
    OvForgetBoundShaderPair();
}

TEST_F(OvGlowEffectsPictureTest, DoGlowBrightensUniformInputThroughEachPassAndSaturates)
{
    OvSgGlow* pGlow = MakeEffect<OvSgGlow>();
    OvDefRenderTargetTextureNode* pTarget = MakeTarget("Blurred", 16, 16);
    ASSERT_NE(pTarget, nullptr);
    struct Case
    {
        uint8_t m_ucInput;
        int m_iHorizontal;   // what the scratch holds after the first pass
        int m_iVertical;
    };
    // 128 / 255 x 1.3473 = 0.6763 (byte 172), 172 / 255 x 1.3473 = 0.9087 (232);
    // 190 / 255 = 0.745 lies above 0.7423 and saturates at once.
    const Case aCases[] = {{128, 172, 232}, {190, 255, 255}, {0, 0, 0}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(int(c.m_ucInput));
        Fill(pTarget, OvRGBA(c.m_ucInput, c.m_ucInput, c.m_ucInput, 255));
        pGlow->DoGlow(pTarget, 1);
        const Rgba scratch = ReadTarget(Pooled(OV_SFX_SCRATCH_CATEGORY, 16, 16)).At(8, 8);
        const Rgba blurred = ReadTarget(pTarget).At(8, 8);
        EXPECT_TRUE(Near(scratch, Rgba{c.m_iHorizontal, c.m_iHorizontal, c.m_iHorizontal, 255})) << scratch;
        EXPECT_TRUE(Near(blurred, Rgba{c.m_iVertical, c.m_iVertical, c.m_iVertical, 255})) << blurred;
    }

    // No passes: the constants are set and nothing is drawn.
    Fill(pTarget, OvRGBA(100, 100, 100, 255));
    pGlow->DoGlow(pTarget, 0);
    EXPECT_TRUE(Near(ReadTarget(pTarget).At(8, 8), Rgba{100, 100, 100, 255}));
    const OvVector4 step = pGlow->m_pBlurMaterial->m_FragmentUserData[0].GetRenderValue();
    const OvVector4 weights = pGlow->m_pBlurMaterial->m_FragmentUserData[1].GetRenderValue();
    EXPECT_FLOAT_EQ(step.x, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(step.y, 1.0f / 16.0f);
    EXPECT_NEAR(weights.x, 0.189965f, 5e-7f);
    EXPECT_NEAR(weights.w, 0.091325f, 5e-7f);

    // A pool without a scratch target: the texture stays as it was.
    {
        OvPoolRecorder pool;
        pool.m_Refuse = [](uint32_t uiCategory, uint32_t) { return uiCategory == OV_SFX_SCRATCH_CATEGORY; };
        pGlow->DoGlow(pTarget, 2);
        EXPECT_EQ(pool.m_Requests, (std::vector<std::string>{"11 16x16"}));
    }
    EXPECT_TRUE(Near(ReadTarget(pTarget).At(8, 8), Rgba{100, 100, 100, 255}));
}

TEST_F(OvGlowEffectsPictureTest, GlowLevelsAreHalfAndQuarterOfTheRenderTargetAndAMissingOneStopsTheGlow)
{
    OvSgGlow* pGlow = MakeEffect<OvSgGlow>();
    OvDefRenderTargetTextureNode* pBig = MakeTarget("Big", 1281, 721);
    ASSERT_NE(pBig, nullptr);
    m_pSfx->BeginGlowTexture();
    m_pSfx->EndGlowTexture();
    OvWindowManager::SetRenderTargetOfLayer(pBig, 0, 1);
    {
        OvPoolRecorder pool;
        pool.m_Refuse = [](uint32_t, uint32_t uiWidth) { return uiWidth > 500; };
        pGlow->OnGlowMethod1();
        EXPECT_EQ(pool.m_Requests, (std::vector<std::string>{"12 640x360", "12 320x180"}));
    }
    EXPECT_EQ(OvWindowManager::GetCurrentColourTarget(), pBig) << "the glow texture is not bound again";
    OvWindowManager::SetRenderTargetOfLayer(nullptr, 0, 1);
}

TEST_F(OvGlowEffectsPictureTest, GlowAddsItsBlurredLevelsAndThenItsTextureOverTheFrame)
{
    OvSgGlow* pGlow = MakeEffect<OvSgGlow>();
    m_pSfx->BeginGlowTexture();
    m_pSfx->EndGlowTexture();
    OvDefRenderTargetTextureNode* pGlowTexture = m_pSfx->m_pGlowTexture;
    ASSERT_NE(pGlowTexture, nullptr);
    auto RunGlow = [&]() {
        Fill(pGlowTexture, OvRGBA(0, 40, 0, 255));
        Fill(m_pBackBuffer, OvRGBA(30, 0, 0, 255));
        OvWindowManager::SetRenderTargetOfLayer(nullptr, 0, 1);
        pGlow->Draw(nullptr);
        pGlow->CompositeGlowTexture();
        return ReadTarget(m_pBackBuffer).At(32, 32);
    };
    // A uniform 40: the half level blurred once, the quarter level (its copy)
    // once more, both added onto the 40 that is then added over the frame.
    const int iHalf = Blurred(40, kGlowSum);
    const int iQuarter = Blurred(iHalf, kGlowSum);
    const Rgba expected{30, std::min(255, 40 + iHalf + iQuarter), 0, 255};
    const Rgba first = RunGlow();
    EXPECT_TRUE(Near(first, expected, 3)) << first << " expected " << expected;

    // The six attributes change no pixel.
    pGlow->GlowColour = OvRGBA(1, 2, 3, 4);
    pGlow->AccumuateGlowColour = OvRGBA(0, 0, 0, 0);
    pGlow->FinalGlowColour = OvRGBA(9, 9, 9, 9);
    pGlow->GlowLevels = 1;
    pGlow->StartLevel = 3;
    pGlow->GlowGridSet = 7;
    EXPECT_TRUE(Near(RunGlow(), first, 0));

    // "Textures Off": no blur, no composite; the frame stays.
    std::unique_ptr<OvEntityManager> pEntities;
    if (!OvGetDefaultRenderState())
    {
        pEntities = std::make_unique<OvEntityManager>();
        pEntities->Open();
    }
    OvRenderStateBlock* pState = OvGetDefaultRenderState();
    ASSERT_NE(pState, nullptr);
    pState->m_uiFlags |= OV_RENDER_DEBUG_TEXTURES_OFF;
    const Rgba off = RunGlow();
    pState->m_uiFlags &= ~OV_RENDER_DEBUG_TEXTURES_OFF;
    EXPECT_TRUE(Near(off, Rgba{30, 0, 0, 255}, 0)) << off;
    EXPECT_TRUE(Near(ReadTarget(pGlowTexture).At(32, 32), Rgba{0, 40, 0, 255}, 0));
    if (pEntities)
        pEntities->Close();
}

TEST_F(OvGlowEffectsPictureTest, BloomFilterAddsTheThresholdedFrameIntoTheBloomTexture)
{
    OvSgBloomFilter* pFilter = MakeEffect<OvSgBloomFilter>();
    OvDefRenderTargetTextureNode* pBloom = BloomTexture();
    ASSERT_NE(pBloom, nullptr);
    // The program sees what the previous frame stored: draw once, flip, draw again.
    auto Filter = [&](uint8_t ucGrey) {
        Fill(m_pBackBuffer, OvRGBA(ucGrey, ucGrey, ucGrey, 255));
        pFilter->Draw(nullptr);
        OvFlipFrameBufferIndex();
        Fill(pBloom, OvRGBA(0, 0, 0, 128));
        pFilter->Draw(nullptr);
        return ReadTarget(pBloom).At(20, 20);
    };
    // Weighted luminance 0.75 (grey 191): 0.99 x 0.25 + 0.01 x 0.25 x 0.75;
    // white: a = 0.5; 0.5 and below: nothing. Alpha is not written.
    struct Case
    {
        uint8_t m_ucGrey;
        int m_iAdded;
    };
    const float fQuarter = 0.99f * 0.25f + 0.01f * 0.25f * 0.75f;
    const Case aCases[] = {{191, Byte(fQuarter)}, {255, Byte(0.5f)}, {127, 0}, {40, 0}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(int(c.m_ucGrey));
        const Rgba got = Filter(c.m_ucGrey);
        EXPECT_TRUE(Near(got, Rgba{c.m_iAdded, c.m_iAdded, c.m_iAdded, 128})) << got;
    }

    // Equal thresholds act as a hard threshold.
    pFilter->ThresholdMin = pFilter->ThresholdMax = 0.5f;
    EXPECT_TRUE(Near(Filter(191), Rgba{255, 255, 255, 128}));
    EXPECT_TRUE(Near(Filter(120), Rgba{0, 0, 0, 128}));
    pFilter->ThresholdMin = 0.5f;
    pFilter->ThresholdMax = 1.0f;

    // Switched off, or a window drawing into its own target: no pass.
    m_pSfx->m_uiEnableAdaptiveBloom = 0;
    EXPECT_TRUE(Near(Filter(255), Rgba{0, 0, 0, 128}));
    m_pSfx->m_uiEnableAdaptiveBloom = 1;
    OvDefRenderTargetTextureNode* pOwn = MakeTarget("Own", 16, 16);
    m_pWindow->SetRenderTarget(pOwn);
    EXPECT_TRUE(Near(Filter(255), Rgba{0, 0, 0, 128}));
    m_pWindow->SetRenderTarget(nullptr);
}

TEST_F(OvGlowEffectsPictureTest, BloomCompositesOncePerArmedFrameAndOnlyFromAValidSource)
{
    OvSgBloom* pBloom = MakeEffect<OvSgBloom>();
    OvSgBloom* pSecond = MakeEffect<OvSgBloom>();
    OvDefRenderTargetTextureNode* pSource = BloomTexture();
    ASSERT_NE(pSource, nullptr);
    auto Composite = [&](uint32_t uiFlags, uint32_t uiSources, OvSgBloom* pNode) {
        Fill(pSource, OvRGBA(200, 200, 200, 255));
        Fill(m_pBackBuffer, OvRGBA(10, 10, 10, 255));
        OvWindowManager::SetRenderTargetOfLayer(nullptr, 0, 1);
        m_pWindow->SetFlags(uiFlags, OV_WINDOW_BLOOM_ARMED);
        m_pWindow->m_bBloomSources = uiSources;
        pNode->Draw(nullptr);
        return ReadTarget(m_pBackBuffer).At(32, 32).r;
    };
    // A uniform source stays uniform through the levels: each level reads
    // 200 x 1.3473^2 clamped to 255; four levels tinted 0.1 are added.
    const int iLevel = Blurred(200, kGlowSum);
    const int iExpected = 10 + 4 * Byte(float(iLevel) / 255.0f * 0.1f);
    const int iArmed = Composite(OV_WINDOW_BLOOM_ARMED, 1, pBloom);
    EXPECT_NEAR(iArmed, iExpected, 3);
    EXPECT_EQ(m_pWindow->GetFlags() & OV_WINDOW_BLOOM_ARMED, 0u) << "disarmed by the first bloom";
    // The second bloom of the frame finds the window disarmed.
    EXPECT_EQ(Composite(0, 1, pSecond), 10);
    // Armed by a filter alone, without a bloom source, nothing.
    EXPECT_EQ(Composite(OV_WINDOW_BLOOM_ARMED, 0, pBloom), 10);
    // The level attributes change no pixel.
    pBloom->BloomLevels = 1;
    pBloom->StartLevel = 3;
    EXPECT_EQ(Composite(OV_WINDOW_BLOOM_ARMED, 1, pBloom), iArmed);

    // Fifteen pixels wide or less: disarmed, nothing drawn.
    OvDefRenderTargetTextureNode* pNarrow = MakeTarget("Narrow", 15, 64);
    Fill(pNarrow, OvRGBA(10, 10, 10, 255));
    m_pWindow->SetFlags(OV_WINDOW_BLOOM_ARMED, OV_WINDOW_BLOOM_ARMED);
    m_pWindow->m_bBloomSources = 1;
    OvWindowManager::SetRenderTargetOfLayer(pNarrow, 0, 1);
    pBloom->Draw(nullptr);
    OvWindowManager::SetRenderTargetOfLayer(nullptr, 0, 1);
    EXPECT_EQ(m_pWindow->GetFlags() & OV_WINDOW_BLOOM_ARMED, 0u);
    EXPECT_EQ(ReadTarget(pNarrow).At(7, 7).r, 10);

    // At 1280 by 720 the four levels, each blurred through a scratch of its size.
    OvDefRenderTargetTextureNode* pBig = MakeTarget("Big", 1280, 720);
    m_pWindow->SetFlags(OV_WINDOW_BLOOM_ARMED, OV_WINDOW_BLOOM_ARMED);
    OvWindowManager::SetRenderTargetOfLayer(pBig, 0, 1);
    {
        OvPoolRecorder pool;
        pBloom->Draw(nullptr);
        EXPECT_EQ(pool.m_Requests, (std::vector<std::string>{"12 160x90", "12 80x45", "12 40x22", "12 20x11",
                                                              "11 160x90", "11 80x45", "11 40x22", "11 20x11"}));
    }
    OvWindowManager::SetRenderTargetOfLayer(nullptr, 0, 1);
}

TEST_F(OvGlowEffectsPictureTest, GlareAdaptsATenthPerFrameAndAddsTheExtractOverTheFrame)
{
    OvSgAdaptiveGlare* pGlare = MakeEffect<OvSgAdaptiveGlare>();
    // The pool's new 1 by 1 target starts black; a white frame follows.
    Fill(m_pBackBuffer, OvRGBA(255, 255, 255, 255));
    const int aiAdapted[] = {Byte(0.1f), Byte(0.19f), Byte(0.271f)};
    for (int iExpected : aiAdapted)
    {
        pGlare->MeasureLuminance();
        EXPECT_NEAR(ReadTarget(Pooled(OV_SFX_LUMINANCE_CATEGORY, 1, 1)).At(0, 0).r, iExpected, 2);
    }

    // From a dark adapted scene, a frame of 40 gains (Q - 0.1) x 2.5 x (1 - L) blurred.
    auto DrawOver = [&](OvRGBA colour) {
        Fill(m_pBackBuffer, colour);
        Fill(Pooled(OV_SFX_LUMINANCE_CATEGORY, 1, 1), OvRGBA(0, 0, 0, 255));
        pGlare->Draw(nullptr);
        return ReadTarget(m_pBackBuffer).At(32, 32);
    };
    const Rgba dark = DrawOver(OvRGBA(40, 40, 40, 255));
    // Luminance after one blend: 0.1 x 40 / 255; extract (40/255 - 0.1) x 2.5 x (1 - L),
    // blurred by 1.5115 and added onto 40.
    const float fL = 0.1f * 40.0f / 255.0f;
    const int iExtract = Byte((40.0f / 255.0f - 0.1f) * 2.5f * (1.0f - fL));
    EXPECT_NEAR(dark.g, 40 + Blurred(iExtract, kGlareSum), 3) << dark;

    // The attributes change no pixel.
    pGlare->MulInR = 0.9f;
    pGlare->ThresholdMin = 0.0f;
    pGlare->DesaturateResult = 0.0f;
    EXPECT_TRUE(Near(DrawOver(OvRGBA(40, 40, 40, 255)), dark, 0));
    // Switched off: nothing is drawn.
    m_pSfx->m_uiEnableAdaptiveBloom = 0;
    EXPECT_TRUE(Near(DrawOver(OvRGBA(40, 40, 40, 255)), Rgba{40, 40, 40, 255}, 0));
    m_pSfx->m_uiEnableAdaptiveBloom = 1;

    // At 1280 by 720: quarter-size targets and texel steps (0.003125, 0.005556).
    OvDefRenderTargetTextureNode* pBig = MakeTarget("Big", 1280, 720);
    OvWindowManager::SetRenderTargetOfLayer(pBig, 0, 1);
    {
        OvPoolRecorder pool;
        pGlare->Draw(nullptr);
        EXPECT_EQ(pool.m_Requests,
                  (std::vector<std::string>{"9 8x8", "9 4x4", "9 2x2", "9 1x1", "9 1x1", "10 320x180", "9 320x180",
                                            "11 320x180", "12 320x180"}));
    }
    OvWindowManager::SetRenderTargetOfLayer(nullptr, 0, 1);
    const OvVector4 step = pGlare->m_pGlareMaterial->m_FragmentUserData[0].GetRenderValue();
    EXPECT_NEAR(step.x, 0.003125f, 1e-6f);
    EXPECT_NEAR(step.y, 0.005556f, 1e-6f);
}

TEST_F(OvGlowEffectsPictureTest, HdrAdaptsAtBlendSpeedAndToneMapsTheFrame)
{
    OvSgHDR* pHdr = MakeEffect<OvSgHDR>();
    Fill(m_pBackBuffer, OvRGBA(255, 255, 255, 255));
    const int aiAdapted[] = {Byte(0.05f), Byte(0.0975f), Byte(0.142625f)};
    for (int iExpected : aiAdapted)
    {
        pHdr->MeasureLuminance();
        EXPECT_NEAR(ReadTarget(Pooled(OV_SFX_LUMINANCE_CATEGORY, 1, 1)).At(0, 0).r, iExpected, 2);
    }

    // A black frame adapted to 0 stays black and finite; a dim half goes to
    // white (factor 36 at one byte step).
    pHdr->AG_Mul_r = 2.0f;
    FillHalves(m_pBackBuffer, OvRGBA(0, 0, 0, 255), OvRGBA(20, 20, 20, 255));
    Fill(Pooled(OV_SFX_LUMINANCE_CATEGORY, 1, 1), OvRGBA(0, 0, 0, 255));
    pHdr->BlendSpeed = 0.0f;
    pHdr->Draw(nullptr);
    EXPECT_FLOAT_EQ(pHdr->AG_Mul_r, 1.0f);
    const Pixels frame = ReadTarget(m_pBackBuffer);
    EXPECT_TRUE(Near(frame.At(8, 32), Rgba{0, 0, 0, 255}, 0)) << frame.At(8, 32);
    EXPECT_TRUE(Near(frame.At(56, 32), Rgba{255, 255, 255, 255}, 0)) << frame.At(56, 32);

    // Adapted to 0.45 ("Exposure" 0.45, "HD_Range" 1): a grey of 100 below the
    // threshold comes back times 0.6207.
    Fill(m_pBackBuffer, OvRGBA(100, 100, 100, 255));
    Fill(Pooled(OV_SFX_LUMINANCE_CATEGORY, 1, 1), OvRGBA(115, 115, 115, 255));
    pHdr->Draw(nullptr);
    const float fFactor = OvSgHDR::ExposureFactor(0.45f, 1.0f, 115.0f / 255.0f);
    EXPECT_NEAR(ReadTarget(m_pBackBuffer).At(32, 32).g, Byte(100.0f / 255.0f * fFactor), 2);

    // At 1280 by 720: half-size targets and steps (0.0015625, 0.0027778); the
    // full-size copy refused so that the blur's constants stay to be read.
    OvDefRenderTargetTextureNode* pBig = MakeTarget("Big", 1280, 720);
    OvWindowManager::SetRenderTargetOfLayer(pBig, 0, 1);
    {
        OvPoolRecorder pool;
        pool.m_Refuse = [](uint32_t uiCategory, uint32_t uiWidth) { return uiCategory == 12 && uiWidth == 1280; };
        pHdr->Draw(nullptr);
        EXPECT_EQ(pool.m_Requests,
                  (std::vector<std::string>{"9 8x8", "9 4x4", "9 2x2", "9 1x1", "9 1x1", "10 640x360", "9 640x360",
                                            "11 640x360", "12 640x360", "12 1280x720"}));
    }
    OvWindowManager::SetRenderTargetOfLayer(nullptr, 0, 1);
    const OvVector4 step = pHdr->m_pHDRMaterial->m_FragmentUserData[0].GetRenderValue();
    EXPECT_NEAR(step.x, 0.0015625f, 1e-7f);
    EXPECT_NEAR(step.y, 0.0027778f, 1e-6f);
}
