// The effects manager and the output scaler under Xvfb through the real window
// layer (64 x 64): the default materials and nodes it makes at start-up, the
// per-window targets and when they are made again, the accumulation fade and
// smoothing, the back-buffer copy and the output scaler's pictures, read back
// from the targets.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "OvSfxPictureFixture.h"
#include "OvSfxPixels.h"
#include "render/OvRenderTestBackEnd.h"
#include "render/gl/OvGLRenderBackEnd.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvShaderCache.h"
#include "render/gl/OvPostProcessManagerBase.h"
#include "render/gl/OvResTexture.h"
#include "render/post/OvSfxManager.h"
#include "render/post/OvSgOutputScaler.h"
#include "tools/pack/OvPackSfxPrograms.h"


// Most tests here follow one path: FillHalves paints a target, the call under test runs,
// ReadTarget fetches the bytes and Near compares them within a small tolerance; others check node
// state or a log of back-end calls. The fixture hands over a manager without runtime data, so
// tests that need its materials call CreateRuntimeData first. A per-window target exists only
// after its first Begin and End, which is why a pass runs before a target is filled or held. Frame
// time, output size, the layer's target and the current back end are shared state, so a test sets
// them again for each case or puts them back.
class OvSfxPictureTest : public OvSfxPictureFixture
{
protected:
    // Nothing is drawn between the two calls, so a change in the target comes from the manager's
    // own fade and smoothing. The first pass also makes the target.
    void AccumulatePass()
    {
        m_pSfx->BeginAccumulateTexture();
        m_pSfx->EndAccumulateTexture();
    }

};

TEST_F(OvSfxPictureTest, StartUpMakesTheDefaultMaterialsTexturesAndNodes)
{
    ASSERT_EQ(m_pSfx->CreateRuntimeData(), 1);
    const uint32_t uiBase = 0x849C65u;
    struct Case
    {
        // A null name skips the name check, while a null texture demands more: the stage must
        // exist and be empty.
        const char* m_pcWhat;
        OvDefMaterialNode* m_pMaterial;
        const char* m_pcName;
        uint32_t m_uiState;
        uint32_t m_uiState1;
        uint32_t m_uiIndex;
        const char* m_pcTexture;
    };
    const uint32_t uiDefault = OV_MATERIAL_DEFAULT_STATE;
    // Blend clears the five bits from 17 up before it writes the mode, so a mode already in the
    // default state cannot mix with the new one. Func only sets bits: OR with 7 fills a three-bit
    // field whatever it held before.
    auto Blend = [](uint32_t uiState, uint32_t uiBlend) { return (uiState & ~(0x1Fu << 17)) | (uiBlend << 17); };
    auto Func = [](uint32_t uiState, uint32_t uiShift) { return uiState | (7u << uiShift); };
    const Case aCases[] = {
        {"lightning", m_pSfx->m_pLightningMaterial, "Ov_SfxDefaultMaterial_Lightning",
         Blend((uiBase | OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST) & ~OV_MS_DEPTH_WRITE, 3), 0x1Du, 3,
         "Ov_SfxDefualtTexture_Lightning"},
        {"dot", m_pSfx->m_pDotMaterial, "Ov_SfxDefaultMaterial_Dot",
         Blend(uiBase | OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST, 3), 0x1Cu, 3, "Ov_SfxDefaultTexture_Dot"},
        {"fade", m_pSfx->m_pFadeMaterial, nullptr,
         Func(Func(Blend((uiDefault | OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST) & ~OV_MS_DEPTH_WRITE, 2),
                   OV_MS_ALPHA_FUNC_SHIFT),
              OV_MS_DEPTH_FUNC_SHIFT),
         OV_MATERIAL_DEFAULT_STATE1, 4, nullptr},
        {"composite", m_pSfx->m_pAccumulateMaterial, nullptr,
         Func(Blend((uiDefault | OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST) & ~OV_MS_DEPTH_WRITE, 4),
              OV_MS_DEPTH_FUNC_SHIFT),
         OV_MATERIAL_DEFAULT_STATE1, 4, nullptr},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        ASSERT_NE(c.m_pMaterial, nullptr);
        if (c.m_pcName)
        {
            EXPECT_STREQ(c.m_pMaterial->GetName(), c.m_pcName);
        }
        EXPECT_EQ(c.m_pMaterial->m_BasicState_m_uiState, c.m_uiState);
        EXPECT_EQ(c.m_pMaterial->m_BasicState_m_uiState1, c.m_uiState1);
        EXPECT_EQ(c.m_pMaterial->m_Key.GetDefinitionIndex(), c.m_uiIndex);
        EXPECT_EQ(c.m_pMaterial->m_Key.GetListBit(), 0u);
        // The fade and composite materials have a stage too, though without a texture, so the
        // count is one in all four cases.
        ASSERT_EQ(c.m_pMaterial->GetStageCount(), 1u);
        OvDefTextureNode* pTexture = c.m_pMaterial->GetStageTexture(0);
        if (!c.m_pcTexture)
        {
            EXPECT_EQ(pTexture, nullptr);
            continue;
        }
        ASSERT_NE(pTexture, nullptr);
        EXPECT_STREQ(pTexture->GetName(), c.m_pcTexture);
        ASSERT_NE(pTexture->GetResource(), nullptr);
        EXPECT_EQ(pTexture->GetResource()->m_uiWidth, 16u);
        EXPECT_EQ(pTexture->GetResource()->m_uiHeight, 16u);
    }
    ASSERT_NE(m_pSfx->m_pDefaultGlow, nullptr);
    EXPECT_STREQ(m_pSfx->m_pDefaultGlow->GetRtti()->GetName(), "OvSgGlow");
    EXPECT_EQ(OvGetDefaultGlowNode(), m_pSfx->m_pDefaultGlow);
    ASSERT_NE(m_pSfx->m_pDefaultOutputScaler, nullptr);
    // Start-up leaves the default scaler bare, with no definition and no fragment constants. A
    // change that set it up early would show here.
    EXPECT_EQ(m_pSfx->m_pDefaultOutputScaler->GetDefinition(), nullptr);
    EXPECT_TRUE(m_pSfx->m_pDefaultOutputScaler->GetMaterial().m_FragmentUserData.empty());

    // Without textures the lightning material has no stage and no Bloom bit, and
    // there is no dot material.
    m_pSfx->DeleteRuntimeData();
    OvNodeBase* pSavedTextures = OvTextureManager::s_pInstance;
    // CreateDefaultMaterials has to find no texture manager. The pointer goes back before the
    // first ASSERT below, because a failing ASSERT returns from the test at once and would leave
    // the singleton null.
    OvTextureManager::s_pInstance = nullptr;
    m_pSfx->CreateDefaultMaterials();
    OvTextureManager::s_pInstance = pSavedTextures;
    ASSERT_NE(m_pSfx->m_pLightningMaterial, nullptr);
    // One bit less than the 0x1D expected with textures: the lowest bit is set only when the
    // lightning texture is there.
    EXPECT_EQ(m_pSfx->m_pLightningMaterial->m_BasicState_m_uiState1, 0x1Cu);
    EXPECT_EQ(m_pSfx->m_pLightningMaterial->GetStageCount(), 0u);
    EXPECT_EQ(m_pSfx->m_pDotMaterial, nullptr);
    EXPECT_NE(m_pSfx->m_pFadeMaterial, nullptr);
}

namespace
{
// Writes over the stack below the caller, where a buffer of a function that
// has returned used to be.
[[gnu::noinline]] void OverwriteStack()
{
    // Volatile keeps the writes, which nobody reads, from being optimised away. The noinline
    // attribute matters as much: inlined, the array would lie in the caller's own frame instead of
    // below it.
    volatile uint8_t aucJunk[64 * 1024];
    for (size_t i = 0; i < sizeof(aucJunk); ++i)
        aucJunk[i] = uint8_t(0xA5 ^ i);
}
}  // namespace

// Guards the lifetime of the pixel source: a texture that kept a pointer into a start-up
// function's local buffer would upload junk here instead of the generated picture.
TEST_F(OvSfxPictureTest, TheDefaultTexturesAreUploadedWithTheirPixelsLongAfterStartUp)
{
    // The OpenGL textures are made at the first draw that binds them, when
    // the start-up's own frames are long gone.
    ASSERT_EQ(m_pSfx->CreateRuntimeData(), 1);
    // Must stand between start-up and CreateGLTexture. Earlier there is nothing to overwrite, and
    // later the upload has already read its pixels.
    OverwriteStack();
    struct Case
    {
        const char* m_pcWhat;
        OvDefMaterialNode* m_pMaterial;
        void (*m_pfnPixels)(OvRGBA*);
    };
    for (const Case& c : {Case{"dot", m_pSfx->m_pDotMaterial, &OvSfxDotPixels},
                          Case{"lightning", m_pSfx->m_pLightningMaterial, &OvSfxLightningPixels}})
    {
        SCOPED_TRACE(c.m_pcWhat);
        ASSERT_NE(c.m_pMaterial, nullptr);
        ASSERT_NE(c.m_pMaterial->GetStageTexture(0), nullptr);
        OvResTexture* pResource = c.m_pMaterial->GetStageTexture(0)->GetResource();
        ASSERT_NE(pResource, nullptr);
        // Forces the upload that the first binding draw would otherwise do, so the lock below
        // reads what OpenGL received.
        OvResTexture::CreateGLTexture(pResource);
        const OvTextureLock lock = pResource->Lock();
        ASSERT_FALSE(lock.IsEmpty());
        OvRGBA aExpected[16 * 16];
        c.m_pfnPixels(aExpected);
        for (uint32_t i = 0; i < 16 * 16; ++i)
        {
            // Rows are taken as tightly packed, 64 bytes each: texel 17 starts at byte 68, the
            // second texel of the second row. The comparison then swaps blue and red back into
            // OvRGBA's order.
            const uint8_t* p = lock.m_pPixels + 4 * i;   // blue, green, red, alpha
            ASSERT_EQ(OvRGBA(p[2], p[1], p[0], p[3]), aExpected[i]) << "texel " << i;
        }
        pResource->Unlock();
    }
}

// Bloom and glow follow the size of the current target, while accumulation keeps its node and with
// it the picture gathered so far. Only its recreate flag replaces it.
TEST_F(OvSfxPictureTest, RenderSizeChangesRemakeBloomAndGlowButNotTheAccumulationTarget)
{
    ASSERT_EQ(m_pSfx->CreateRuntimeData(), 1);
    m_pSfx->BeginBloomTexture();
    m_pSfx->EndBloomTexture();
    m_pSfx->BeginGlowTexture();
    m_pSfx->EndGlowTexture();
    AccumulatePass();
    struct Target
    {
        const char* m_pcName;
        OvDefRenderTargetTextureNode* const* m_ppField;
    };
    const Target aTargets[] = {{"OvBloomTexture", &m_pSfx->m_pBloomTexture},
                               {"OvGlowTexture", &m_pSfx->m_pGlowTexture},
                               {"OvAccumulateTexture", &m_pSfx->m_pAccumulateTexture}};
    for (const Target& t : aTargets)
    {
        ASSERT_NE(*t.m_ppField, nullptr) << t.m_pcName;
        EXPECT_STREQ((*t.m_ppField)->GetName(), t.m_pcName);
        EXPECT_EQ((*t.m_ppField)->GetResource()->m_uiWidth, uint32_t(kPictureSize));
        EXPECT_EQ((*t.m_ppField)->GetResource()->m_uiFormat, OV_SFX_TARGET_FORMAT);
        EXPECT_EQ((*t.m_ppField)->m_uiSamplerFlags & 0x3C0u, 0u);
        // A new target must start opaque black, since leftover memory would otherwise show up as
        // glow or trails in the first frame.
        EXPECT_TRUE(Near(ReadTarget(*t.m_ppField).At(5, 5), Rgba{0, 0, 0, 255})) << t.m_pcName;
    }

    // Another render size: bloom and glow are made again at their next Begin.
    OvDefRenderTargetTextureNode* pBloom = Hold(m_pSfx->m_pBloomTexture);
    // Hold keeps the old nodes alive after the manager lets go of them. Without it a new target
    // could be allocated at the freed address, and the pointer comparisons below would mean
    // nothing.
    OvDefRenderTargetTextureNode* pGlow = Hold(m_pSfx->m_pGlowTexture);
    OvDefRenderTargetTextureNode* pAccumulate = Hold(m_pSfx->m_pAccumulateTexture);
    OvDefTextureNode* pSmall = m_pTextures->CreateTexture("Small", 32, 32, OV_SFX_TARGET_FORMAT, 0, nullptr, nullptr);
    auto* pSmallTarget = dynamic_cast<OvDefRenderTargetTextureNode*>(pSmall);
    ASSERT_NE(pSmallTarget, nullptr);
    m_Held.push_back(pSmall);
    // The 32 x 32 target becomes the layer's target, which changes the current render size without
    // resizing the window.
    OvWindowManager::SetRenderTargetOfLayer(pSmallTarget, 0, 1);
    ASSERT_EQ(OvWindowManager::GetCurrentTargetWidth(), 32u);
    m_pSfx->BeginBloomTexture();
    m_pSfx->EndBloomTexture();
    m_pSfx->BeginGlowTexture();
    m_pSfx->EndGlowTexture();
    AccumulatePass();
    EXPECT_NE(m_pSfx->m_pBloomTexture, pBloom);
    EXPECT_EQ(m_pSfx->m_pBloomTexture->GetResource()->m_uiWidth, 32u);
    EXPECT_NE(m_pSfx->m_pGlowTexture, pGlow);
    EXPECT_EQ(m_pSfx->m_pAccumulateTexture, pAccumulate);
    // Takes the small target off the layer again, so the passes below do not run at 32 x 32.
    OvWindowManager::SetRenderTargetOfLayer(nullptr, 0, 1);

    // A recreate flag rebuilds once.
    m_pSfx->m_uiRecreateAccumulate = 1;
    AccumulatePass();
    EXPECT_NE(m_pSfx->m_pAccumulateTexture, pAccumulate);
    // The pass itself lowers the flag. Left raised, it would replace the target in each pass and
    // lose the accumulated picture.
    EXPECT_EQ(m_pSfx->m_uiRecreateAccumulate, 0u);
    OvDefRenderTargetTextureNode* pRemade = m_pSfx->m_pAccumulateTexture;
    AccumulatePass();
    EXPECT_EQ(m_pSfx->m_pAccumulateTexture, pRemade);
    // Gives back the three references taken with Hold.
    for (OvNodeBase* p : {static_cast<OvNodeBase*>(pBloom), static_cast<OvNodeBase*>(pGlow),
                          static_cast<OvNodeBase*>(pAccumulate)})
        OvNodeBase::Release(p);
}

// The amount taken from a colour channel is the decay times the frame time in sixtieths: 30 for
// 1/60 s, so 200, 100, 50 becomes 170, 70, 20. At 1/30 s it is 60, and the 50 stops at 0. Alpha
// stays at 128 although the decay's own alpha is 255.
TEST_F(OvSfxPictureTest, FadeTakesThirtyPerSixtiethFromColourNeverWrapsAndLeavesAlpha)
{
    ASSERT_EQ(m_pSfx->CreateRuntimeData(), 1);
    // No smoothing passes, so the numbers below come from the fade alone.
    m_pSfx->AccumulateSmoothPasses = 0;
    AccumulatePass();
    OvDefRenderTargetTextureNode* pTarget = m_pSfx->m_pAccumulateTexture;
    ASSERT_NE(pTarget, nullptr);
    struct Case
    {
        // A frame time of zero fades as much as one of 1/60 s. At 0.3 s an unclamped byte would
        // hold 542 - 512 = 30 and give the first row's colours again, where black is expected.
        float m_fDelta;
        Rgba m_Expected;
    };
    const Case aCases[] = {
        {1.0f / 60.0f, {170, 70, 20, 128}},
        {0.0f, {170, 70, 20, 128}},
        {1.0f / 30.0f, {140, 40, 0, 128}},
        {0.3f, {0, 0, 0, 128}},   // each product 542 would wrap to 30
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.m_fDelta);
        // Refilled for each case, or the fades would add up. Both halves get the same colour, so
        // the place of the sample does not matter.
        FillHalves(pTarget, OvRGBA(200, 100, 50, 128), OvRGBA(200, 100, 50, 128));
        m_pClock->m_fFrameTime = c.m_fDelta;
        AccumulatePass();
        const Rgba got = ReadTarget(pTarget).At(10, 10);
        EXPECT_TRUE(Near(got, c.m_Expected)) << got << " expected " << c.m_Expected;
    }

    // Switched off, nothing fades.
    FillHalves(pTarget, OvRGBA(200, 100, 50, 128), OvRGBA(200, 100, 50, 128));
    m_pSfx->m_uiEnableAccumulation = 0;
    AccumulatePass();
    EXPECT_TRUE(Near(ReadTarget(pTarget).At(10, 10), Rgba{200, 100, 50, 128}));
    // The clear empties it whatever the switch says.
    m_pSfx->ClearAccumulateTexture();
    // Alpha 255 tells the clear from a complete fade, which would have left 128.
    EXPECT_TRUE(Near(ReadTarget(pTarget).At(10, 10), Rgba{0, 0, 0, 255}));
}

TEST_F(OvSfxPictureTest, SmoothingRoundTripsThroughAQuarterWidthTargetOfCategorySix)
{
    ASSERT_EQ(m_pSfx->CreateRuntimeData(), 1);
    // Makes the target with the real back end first, so the recorded passes only have to reuse it.
    AccumulatePass();
    OvRenderBackEnd* pSaved = OvGetRenderBackEnd();
    {
        OvRenderTestBackEnd log;
        // The recorder answers the request for a screen target with this node; null stands for a
        // pool that has none to give.
        log.m_pScratchTarget = m_pSfx->m_pAccumulateTexture;
        AccumulatePass();
        // Category 6 at width 16, a quarter of 64, then one smooth call with the manager's default
        // of three passes.
        EXPECT_EQ(log.Filter({"screentarget", "smooth"}),
                  (std::vector<std::string>{"screentarget 6 16", "smooth OvAccumulateTexture 3"}));
        log.m_Calls.clear();
        log.m_pScratchTarget = nullptr;
        AccumulatePass();
        // Without a scratch target the smoothing is left out and the pass still completes, so only
        // the request is logged.
        EXPECT_EQ(log.Filter({"screentarget", "smooth"}), (std::vector<std::string>{"screentarget 6 16"}));
    }
    OvSetRenderBackEnd(pSaved);
}

TEST_F(OvSfxPictureTest, CopyScreenScalesTheBackBufferIntoATargetOfAnySize)
{
    FillHalves(m_pBackBuffer, OvRGBA(250, 0, 0, 255), OvRGBA(0, 0, 250, 255));
    for (uint32_t uiSize : {64u, 8u, 1u})
    {
        SCOPED_TRACE(uiSize);
        OvDefTextureNode* pTexture =
            m_pTextures->CreateTexture("Copy", uiSize, uiSize, OV_SFX_TARGET_FORMAT, 0, nullptr, nullptr);
        // The cast doubles as a check that this format yields a render target node and not a plain
        // texture.
        auto* pTarget = dynamic_cast<OvDefRenderTargetTextureNode*>(pTexture);
        ASSERT_NE(pTarget, nullptr);
        m_Held.push_back(pTexture);
        m_pBlits->CopyScreenToTexture(pTarget);
        const Pixels copy = ReadTarget(pTarget);
        // At size 1 both corners are the same texel, so neither pure colour can be expected, only
        // some red and some blue.
        if (uiSize == 1)
        {
            // One texel: the filtered middle of the picture.
            const Rgba c = copy.At(0, 0);
            EXPECT_GT(c.r, 0);
            EXPECT_GT(c.b, 0);
            continue;
        }
        // At size 8 a texel covers eight back-buffer pixels: the first spans columns 0 to 7 and
        // the last 56 to 63, both far from the seam at 32, so filtering leaves their colours pure.
        EXPECT_TRUE(Near(copy.At(0, 0), Rgba{250, 0, 0, 255})) << copy.At(0, 0);
        EXPECT_TRUE(Near(copy.At(int32_t(uiSize) - 1, int32_t(uiSize) - 1), Rgba{0, 0, 250, 255}));
    }
    // The target bound before stays bound.
    EXPECT_EQ(OvWindowManager::GetCurrentColourTarget(), m_pBackBuffer);
}

TEST_F(OvSfxPictureTest, OutputScalerRedrawsTheFrameOnlyAtItsOutputSize)
{
    OvSgOutputScaler* pScaler = Hold(new OvSgOutputScaler);
    m_Held.push_back(pScaler);
    pScaler->CreateRuntimeData();
    // The constants change no pixel: the copy program does not read them.
    pScaler->SetFilterVectors(OvVector4(0.9f, 0.1f, 0.2f, 0.3f), OvVector4(0.0f, 0.5f, 0.0f, 1.0f));
    pScaler->Update();
    const Rgba left{200, 40, 10, 128};
    const Rgba right{10, 40, 200, 128};
    struct Case
    {
        uint32_t m_uiOutput;
        // Pixels (rows from the bottom) and what they show afterwards.
        int32_t m_iX, m_iY;
        // At output size 32 the picture fills columns 0 to 31 of rows 32 to 63, with its seam at
        // column 16. So (8, 48) shows left and (24, 48) shows right, while (24, 16) below the quad
        // and (56, 48) beside it keep the old picture.
        Rgba m_Expected;
    };
    // Output size 0: an empty quad, the picture as it was. Equal to the back
    // buffer: the copy drawn back over it unchanged (the material writes colour
    // only). Half of it: the whole picture scaled into the top left quarter.
    const Case aCases[] = {{0, 8, 30, left},
                           {0, 56, 30, right},
                           {uint32_t(kPictureSize), 8, 30, left},
                           {uint32_t(kPictureSize), 56, 30, right},
                           {uint32_t(kPictureSize / 2), 8, 48, left},
                           {uint32_t(kPictureSize / 2), 24, 48, right},
                           {uint32_t(kPictureSize / 2), 24, 16, left},
                           {uint32_t(kPictureSize / 2), 56, 48, right}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(std::to_string(c.m_uiOutput) + " at " + std::to_string(c.m_iX) + "," + std::to_string(c.m_iY));
        m_pWindows->m_uiOutputWidth = c.m_uiOutput;
        m_pWindows->m_uiOutputHeight = c.m_uiOutput;
        // Draw writes into the same buffer it copies from, so each case needs a fresh picture.
        FillHalves(m_pBackBuffer, OvRGBA(200, 40, 10, 128), OvRGBA(10, 40, 200, 128));
        OvWindowManager::SetRenderTargetOfLayer(nullptr, 0, 1);
        pScaler->Draw(nullptr);
        const Rgba got = ReadTarget(m_pBackBuffer).At(c.m_iX, c.m_iY);
        EXPECT_TRUE(Near(got, c.m_Expected, 3)) << got;
        // Checked at each size, so the material keeps its key even when the quad is empty.
        EXPECT_EQ(pScaler->GetMaterial().m_Key.m_auiWords[0] & 0x7Fu, 0x2Bu);
    }
    EXPECT_EQ(pScaler->GetMaterial().m_Key, MakePictureKey(OvSfxCopyOpaqueProgram().m_auiKey));
    OvPostProcessManagerBase* pPool = OvPostProcessManagerBase::Current();
    ASSERT_NE(pPool, nullptr);
    // The fixture emptied the pool in its set-up, so this full-width target of category 0 comes
    // from the scaler's own draws.
    EXPECT_TRUE(pPool->HasScreenTarget(0, kPictureSize));
}

// Loads the texts directly, without the shader cache, so a syntax error shows up here and not as a
// wrong picture in another test.
TEST_F(OvSfxPictureTest, HandWrittenProgramsPassTheDriversParser)
{
    for (const OvSfxProgramPair* pPair :
         {&OvSfxCopyOpaqueProgram(), &OvSfxLuminanceProgram(), &OvSfxProjectionPaintProgram()})
    {
        SCOPED_TRACE(pPair->m_pcName);
        OvGLEntryPoints& gl = OvGL();
        GLuint auiNames[2] = {};
        gl.GenProgramsARB(2, auiNames);
        const struct
        {
            GLenum m_eTarget;
            const char* m_pcText;
        } aPrograms[] = {{GL_VERTEX_PROGRAM_ARB, pPair->m_pcVertex}, {GL_FRAGMENT_PROGRAM_ARB, pPair->m_pcFragment}};
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_TRUE(OvLoadARBProgram(aPrograms[i].m_eTarget, auiNames[i], aPrograms[i].m_pcText,
                                         uint32_t(std::strlen(aPrograms[i].m_pcText)), nullptr));
            GLint iPosition = 0;
            // Read after each load because the next one overwrites it; -1 means the driver
            // accepted the whole text.
            gl.GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &iPosition);
            EXPECT_EQ(iPosition, -1) << aPrograms[i].m_pcText;
        }
        gl.DeleteProgramsARB(2, auiNames);
        // The loads bound programs that are now deleted. The remembered pair has to go as well, or
        // a later bind could be skipped as already done.
        OvForgetBoundShaderPair();
    }
}

TEST_F(OvSfxPictureTest, BackEndScreenCopyAsksTheTextureAndFillsOnlyAlpha)
{
    OvPostProcessManagerBase* pPool = OvPostProcessManagerBase::Current();
    ASSERT_NE(pPool, nullptr);
    // At 512 texels wide the copy is eight times the back buffer's width, so the refresh below has
    // to scale up.
    OvDefRenderTargetTextureNode* pCopy = pPool->GetScreenMultipleRenderTarget(7, 512, 0, 0);
    ASSERT_NE(pCopy, nullptr);
    OvRenderBackEnd* pBackEnd = OvGetRenderBackEnd();
    ASSERT_NE(dynamic_cast<OvGLRenderBackEnd*>(pBackEnd), nullptr);

    // Sampled in this frame or the one before, and not after that.
    m_pClock->m_uiFrameCount += 5;
    // The jump of five frames puts any earlier use out of range. Bound in frame N, the texture
    // counts as used in N and N + 1, and no longer in N + 2.
    EXPECT_EQ(pBackEnd->WasUsedRecently(pCopy), 0);
    pCopy->Bind(0);
    EXPECT_EQ(pBackEnd->WasUsedRecently(pCopy), 1);
    ++m_pClock->m_uiFrameCount;
    EXPECT_EQ(pBackEnd->WasUsedRecently(pCopy), 1);
    ++m_pClock->m_uiFrameCount;
    EXPECT_EQ(pBackEnd->WasUsedRecently(pCopy), 0);
    EXPECT_EQ(pBackEnd->WasUsedRecently(m_pSfx), 0) << "not a texture";

    // The executor's refresh: the frame scaled in, then alpha 255 alone, even
    // with a clear texture left on unit 0 by the draw before (a translucent
    // particle's, say): the fill's empty stage samples white, not that.
    FillHalves(m_pBackBuffer, OvRGBA(200, 40, 10, 128), OvRGBA(10, 40, 200, 128));
    const std::vector<OvRGBA> clearTexels(16 * 16, OvRGBA(255, 255, 255, 0));
    OvDefTextureNode* pClear = m_pTextures->CreateTexture("Clear", 16, 16, 1, 0, clearTexels.data(), nullptr);
    ASSERT_NE(pClear, nullptr);
    // This blit is here for its side effect: it leaves the clear texture on unit 0, which the next
    // line confirms before the refresh runs.
    m_pBlits->BlitTexture(pClear, pCopy, 2, OvRGBA(255, 255, 255, 255), OvVector3(0.0f, 0.0f, 0.0f), 8.0f, 8.0f, 0);
    ASSERT_EQ(m_pTextures->m_apUnitDefinition[0], pClear);
    pBackEnd->CopyScreenToTexture(pCopy);
    // Mask 0x8 lets only alpha through. If the fill sampled the clear texture, alpha would come
    // out as 0 instead of 255.
    pBackEnd->FillTextureChannels(pCopy, 0x8u, 0xFFFFFFFFu);
    const Pixels copy = ReadTarget(pCopy);
    // Column 20 of 512 falls on back-buffer column 2 and column 490 on column 61, well inside each
    // half. The source alpha was 128, so the 255 can only come from the fill.
    EXPECT_TRUE(Near(copy.At(20, 256), Rgba{200, 40, 10, 255})) << copy.At(20, 256);
    EXPECT_TRUE(Near(copy.At(490, 256), Rgba{10, 40, 200, 255})) << copy.At(490, 256);
    // Released by hand because this texture was not put into m_Held.
    OvNodeBase::Release(pClear);
}
