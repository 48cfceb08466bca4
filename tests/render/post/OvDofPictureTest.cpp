// Depth of field end to end under Xvfb, through the window manager's frame at
// 64 x 36: striped quads near the camera on the left and far away on the
// right, a depth-of-field node focused on the near ones at full blurriness.
// The scene depth texture holds both depths, the near stripes stay sharp, the
// far ones blur, and every pixel matches a model of program 12 fed with the
// pass's own sharp copy, blurred copy and depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "OvSfxPictureFixture.h"
#include "core/OvFrameBufferIndex.h"
#include "render/gl/OvPostProcessManagerBase.h"
#include "render/gl/OvResTexture.h"
#include "render/OvEntityManager.h"
#include "render/OvRenderState.h"
#include "render/OvRenderTestBackEnd.h"
#include "render/post/OvSgDOF.h"
#include "tools/pack/OvPackSfxPrograms.h"

namespace
{
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 36;
constexpr float kNear = 3.0f;
constexpr float kFar = 60.0f;
// Even strips are light and odd ones dark, so a count of eight gives four of each in every quad.
constexpr int kStrips = 8;

class OvDofPictureApp : public OvPictureApp
{
public:
    // The window size fixed here is the one the readbacks, the pool lookups and the per-pixel
    // loops assume, so it has to stay equal to kWidth and kHeight.
    void LoadSettings() override
    {
        m_bWindowed = 1;
        m_iWidth = kWidth;
        m_iHeight = kHeight;
    }
};

// RGBA bytes of a target, rows bottom up.
struct Image
{
    int32_t m_iWidth = 0;
    int32_t m_iHeight = 0;
    std::vector<uint8_t> m_Bytes;
    // Coordinates outside the image read the nearest edge pixel, which lets Sample ask for x + 1
    // or -1 without checks of its own. The image must hold at least one pixel.
    float At(int32_t x, int32_t y, int c) const
    {
        x = std::clamp(x, 0, m_iWidth - 1);
        y = std::clamp(y, 0, m_iHeight - 1);
        // Rows are tightly packed, four bytes a pixel: in a 64 wide image, x 20, y 18, channel 1
        // is byte (18 * 64 + 20) * 4 + 1 = 4689.
        return m_Bytes[(size_t(y) * size_t(m_iWidth) + size_t(x)) * 4 + size_t(c)] / 255.0f;
    }
    // Bilinear, clamped to the edges, at texture coordinates (u, v).
    float Sample(float u, float v, int c) const
    {
        // Texel centres lie at half coordinates, hence the 0.5. Pixel 20 of 64 has u = 20.5 / 64,
        // which in a 32 wide image gives s = 9.75: a quarter of texel 9 and three quarters of
        // texel 10.
        const float s = u * float(m_iWidth) - 0.5f;
        const float t = v * float(m_iHeight) - 0.5f;
        // Floor, not a plain cast, because s can be negative: pixel 0 of 64 gives s = -0.25 in a
        // 32 wide image, so x is -1 and fx 0.75. A cast would give x 0 and fx -0.25, weights that
        // extrapolate past the edge.
        const int32_t x = int32_t(std::floor(s));
        const int32_t y = int32_t(std::floor(t));
        const float fx = s - float(x);
        const float fy = t - float(y);
        return (At(x, y, c) * (1.0f - fx) + At(x + 1, y, c) * fx) * (1.0f - fy) +
               (At(x, y + 1, c) * (1.0f - fx) + At(x + 1, y + 1, c) * fx) * fy;
    }
};

// Reads the target through its own framebuffer. A null target or one without a resource gives an
// empty image of size 0 x 0, which the caller has to rule out before reading pixels.
Image ReadColour(OvDefRenderTargetTextureNode* pTarget)
{
    Image image;
    const OvResTexture* pResource = pTarget ? pTarget->GetResource() : nullptr;
    if (!pResource)
        return image;
    image.m_iWidth = pResource->m_uiWidth;
    image.m_iHeight = pResource->m_uiHeight;
    image.m_Bytes.resize(size_t(image.m_iWidth) * size_t(image.m_iHeight) * 4);
    // The read has to bind another framebuffer, so the current one is remembered and bound again
    // afterwards; the test runs more frames after its readbacks.
    GLint iBound = 0;
    OvGL().GetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &iBound);
    OvGL().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, pTarget->m_uiFramebuffer);
    // Alignment 1 makes GL write rows without padding, as the index in At expects.
    OvGL().PixelStorei(GL_PACK_ALIGNMENT, 1);
    OvGL().ReadPixels(0, 0, image.m_iWidth, image.m_iHeight, GL_RGBA, GL_UNSIGNED_BYTE, image.m_Bytes.data());
    OvGL().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(iBound));
    return image;
}

std::vector<float> ReadDepth(OvDefRenderTargetTextureNode* pDepth)
{
    // Window depth lies between 0 and 1, so -1 marks a missing texture and fails the depth checks.
    // GetTexImage takes no buffer size and writes the whole level, so the depth texture must not
    // be larger than 64 x 36.
    std::vector<float> depth(size_t(kWidth) * kHeight, -1.0f);
    OvResTexture* pResource = pDepth ? pDepth->GetResource() : nullptr;
    if (!pResource)
        return depth;
    OvGL().ActiveTexture(GL_TEXTURE0);
    OvGL().BindTexture(GL_TEXTURE_2D, pResource->GetName(0));
    OvGL().PixelStorei(GL_PACK_ALIGNMENT, 1);
    OvGL().GetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    OvGL().BindTexture(GL_TEXTURE_2D, 0);
    OvForgetActiveTextureUnit();
    return depth;
}
}  // namespace

class OvDofPictureTest : public OvSfxPictureFixture
{
protected:
    std::unique_ptr<OvApp> MakeApp() override { return std::make_unique<OvDofPictureApp>(); }
    void SetUp() override
    {
        OvSfxPictureFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so this one
        // has to stop by itself before it uses what the base should have made.
        if (IsSkipped() || HasFatalFailure())
            return;
        const OvSfxProgramPair& dof = OvSfxDepthOfFieldProgram();
        std::string error;
        // The program pair goes into the cache under its own key before a test creates the node;
        // the first test later checks that the pass's material carries that key.
        ASSERT_TRUE(WriteShaderCacheFiles("Data/ShaderCache", dof.m_auiKey, OvGetShaderCacheQualityLevel(), 0,
                                          dof.m_pcVertex, dof.m_pcFragment, &error))
            << error;
    }
    // Vertical strips alternating light and dark across a quad at depth fDepth
    // from x0 to x1 (+x lands on the window's left).
    static void AddStrips(OvLevelImageBuilder& rLevel, const std::string& name, float fDepth, float fX0, float fX1)
    {
        // For the near quad this is 1.95 / 8 = 0.24375 units a strip, for the far one 39 / 8 =
        // 4.875.
        const float fStep = (fX1 - fX0) / float(kStrips);
        const float h = fDepth;   // tall enough for any field of view used here
        for (int i = 0; i < kStrips; ++i)
        {
            const float a = fX0 + fStep * float(i);
            const float b = a + fStep;
            const float afCorners[4][3] = {{b, h, 0.0f}, {a, h, 0.0f}, {a, -h, 0.0f}, {b, -h, 0.0f}};
            OvLevelMesh strip = OvLevelMesh::Quad(name + std::to_string(i), afCorners,
                                                  (i % 2) ? OvRGBA(20, 20, 20, 255) : OvRGBA(230, 230, 230, 255), 0);
            // The corners are flat at z = 0; the mesh position alone carries the strip to its
            // depth.
            strip.m_afPosition[2] = fDepth;
            rLevel.m_Meshes.push_back(strip);
        }
    }
};

TEST_F(OvDofPictureTest, NearStripesStaySharpFarOnesBlurAndEveryPixelFollowsTheProgram)
{
    OvLevelImageBuilder level;
    level.m_Textures = {{"Dof_Tex_White", 4, 4, false, OvRGBA(255, 255, 255, 255)}};
    level.m_Materials = {OvLevelMaterial{"Dof_Mat", 0, false, true}};
    // Both quads span the same range of x over depth: 0.05 / 3 and 1 / 60 are about 0.017, 2 / 3
    // and 40 / 60 about 0.67. They therefore mirror each other about the window's centre and do
    // not overlap.
    AddStrips(level, "Dof_Near", kNear, 0.05f, 2.0f);
    AddStrips(level, "Dof_Far", kFar, -40.0f, -1.0f);
    WriteCachePrograms({m_pBlits->GetBlitMaterial()->m_Key, MakePictureKey(kPictureEntityKey)});
    LoadLevel(level, "Dof");
    ASSERT_NE(m_pWindows->GetSceneDepthTexture(), nullptr);
    OvSgCameraNode* pCamera = m_pCameras->GetDefaultCamera();
    // Without a current camera the node does not queue its pass, as the second test shows.
    m_pCameras->SetActiveCamera(pCamera);

    auto* pDof = new OvSgDOF;
    pDof->AddRef();
    pDof->m_uiBaseFlags &= ~Bnf_ResetPending;
    pDof->m_uiBaseFlags |= Bnf_ActiveRender;
    ASSERT_EQ(pDof->CreateRuntimeData(), 1);
    pDof->FocalLength = kNear;
    pDof->FocusWidthNear = 1.0f;
    pDof->FocusWidthFar = 5.0f;
    pDof->Blurriness = 1.0f;
    m_pScene->AddChild(pDof);
    m_Instances.push_back(pDof);
    RunFrames(4);
    // Ties the picture to the program SetUp wrote; the per-pixel model below would mean nothing
    // for another one.
    EXPECT_EQ(pDof->GetMaterial().m_Key, MakePictureKey(OvSfxDepthOfFieldProgram().m_auiKey));
    EXPECT_EQ(pDof->GetMaterial().GetStageTexture(2), m_pWindows->GetSceneDepthTexture());

    OvPostProcessManagerBase* pPool = OvPostProcessManagerBase::Current();
    ASSERT_NE(pPool, nullptr);
    // Category 6 holds the sharp copy at the full width and the blurred copy at half of it; the
    // second test sees the same two requests as 1279 and 639.
    const Image sharp = ReadColour(pPool->GetPoolEntry(6, OvScreenTargetBucket(kWidth)));
    const Image blurred = ReadColour(pPool->GetPoolEntry(6, OvScreenTargetBucket(kWidth / 2)));
    const Image out = ReadColour(m_pBackBuffer);
    const std::vector<float> depth = ReadDepth(m_pWindows->GetSceneDepthTexture());
    // These are asserts because a missing target reads back empty, and the pixel lookups below
    // need real sizes.
    ASSERT_EQ(sharp.m_iWidth, kWidth);
    ASSERT_EQ(sharp.m_iHeight, kHeight);
    ASSERT_EQ(blurred.m_iWidth, kWidth / 2);
    ASSERT_EQ(blurred.m_iHeight, kHeight / 2);

    // The depth texture holds both quads' depths (window depth of z / w).
    auto windowDepth = [&](float d) {
        // A point on the view axis at distance d goes through the projection; z / w runs from -1
        // to 1, and the line below maps it to the 0 to 1 stored in the depth texture.
        const OvVector4 q = TransformVector4(OvVector4(0.0f, 0.0f, d, 1.0f), pCamera->m_Projection);
        return 0.5f * q.z / q.w + 0.5f;
    };
    const int32_t iRow = kHeight / 2;
    EXPECT_NEAR(depth[size_t(iRow) * kWidth + 20], windowDepth(kNear), 1e-3f);
    EXPECT_NEAR(depth[size_t(iRow) * kWidth + 44], windowDepth(kFar), 1e-3f);

    // The near quad covers columns 12 to 32, the far one 33 to 53. Near
    // stripes keep their contrast; far ones lose most of it.
    auto contrast = [&](const Image& image, int32_t x0, int32_t x1) {
        // Starting with lo at 1 and hi at 0 lets the first pixel set both. The strips are grey, so
        // the green channel stands for all three.
        float lo = 1.0f, hi = 0.0f;
        for (int32_t x = x0; x < x1; ++x)
        {
            lo = std::min(lo, image.At(x, iRow, 1));
            hi = std::max(hi, image.At(x, iRow, 1));
        }
        return hi - lo;
    };
    // The strip colours differ by (230 - 20) / 255 = 0.82, so 0.8 leaves room for only a few byte
    // steps. The column ranges stay two columns inside the quad's edges.
    EXPECT_GT(contrast(sharp, 14, 31), 0.8f);
    EXPECT_GT(contrast(out, 14, 31), 0.8f) << "the near stripes blurred";
    EXPECT_GT(contrast(sharp, 35, 52), 0.8f);
    EXPECT_LT(contrast(out, 35, 52), 0.5f * contrast(sharp, 35, 52)) << "the far stripes stayed sharp";

    // Every pixel: program 12 on the pass's own inputs.
    const OvVector4 k = OvDofConstant(*pCamera, pDof->FocalLength, pDof->FocusWidthNear, pDof->FocusWidthFar,
                                      pDof->Blurriness);
    int iMismatches = 0;
    for (int32_t y = 0; y < kHeight; ++y)
    {
        for (int32_t x = 0; x < kWidth; ++x)
        {
            const float u = (float(x) + 0.5f) / float(kWidth);
            const float v = (float(y) + 0.5f) / float(kHeight);
            // Turns the stored 0 to 1 depth back into the -1 to 1 range in which the constant's x,
            // y and z are compared.
            const float d = depth[size_t(y) * kWidth + size_t(x)] * 2.0f - 1.0f;
            // The blur weight is 0 at k.y and grows linearly on both sides, reaching 1 at k.x
            // towards the camera and at k.z away from it. With k.y 0.8 and k.z 0.9, a depth of
            // 0.85 gives 0.5.
            const float t = d < k.y ? std::clamp((k.y - d) / (k.y - k.x), 0.0f, 1.0f)
                                    : std::clamp((d - k.y) / (k.z - k.y), 0.0f, 1.0f);
            for (int c = 0; c < 3; ++c)
            {
                const float crisp = sharp.At(x, y, c);
                // k.w scales the whole blend: a crisp 230 over a blurred 120 at t = 1 gives 120
                // when k.w is 1 and 175 when it is 0.5.
                const float model = crisp + (blurred.Sample(u, v, c) - crisp) * t * k.w;
                // Two byte steps of rounding are allowed. The counter rises on every mismatch, but
                // only the first five are reported, so a broken pass does not flood the log.
                if (std::fabs(out.At(x, y, c) - model) > 2.0f / 255.0f && iMismatches++ < 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << c << ": " << out.At(x, y, c) * 255.0f
                                  << " model " << model * 255.0f;
            }
        }
    }
    EXPECT_EQ(iMismatches, 0);

    // Blurriness 0: the pass still runs and gives back the sharp frame.
    pDof->Blurriness = 0.0f;
    RunFrames(2);
    const Image still = ReadColour(m_pBackBuffer);
    // The sharp copy is read anew because the frames just run belong to a different picture pass
    // than the earlier readback.
    const Image copy = ReadColour(pPool->GetPoolEntry(6, OvScreenTargetBucket(kWidth)));
    int iChanged = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                iChanged += std::fabs(still.At(x, y, c) - copy.At(x, y, c)) > 1.0f / 255.0f ? 1 : 0;
    EXPECT_EQ(iChanged, 0);
    EXPECT_GT(contrast(still, 35, 52), 0.8f) << "the far stripes blurred at blurriness 0";
}

TEST_F(OvDofPictureTest, QueuedOnlyWithACameraAndADepthTextureAndDrawnThroughHalfAndQuarterTargets)
{
    WriteCachePrograms({m_pBlits->GetBlitMaterial()->m_Key});
    MakeSceneAndWindow("DofScene", "DofWindow");
    m_pWindows->SetCurrentWindow(m_pWindow);
    OvSgCameraNode* pCamera = m_pCameras->GetDefaultCamera();
    auto* pDof = new OvSgDOF;
    pDof->AddRef();
    m_Held.push_back(pDof);
    ASSERT_EQ(pDof->CreateRuntimeData(), 1);
    // The default render state asserted below is there while the entity manager is open, so it
    // stays open until the end of the test.
    OvEntityManager entities;
    entities.Open();
    OvRenderStateBlock* pState = OvGetDefaultRenderState();
    ASSERT_NE(pState, nullptr);
    // Runs Render inside a fresh pass and tells whether this node heads the depth-of-field queue.
    // The head is read before the passes are discarded, and discarding them keeps one case's entry
    // out of the next.
    auto queued = [&]() {
        WindowRenderPass* pPass = m_pWindow->BeginRenderPass(7, 0, 1.0f, 0, 0);
        pDof->Render();
        const bool bQueued = pPass && pPass->m_apHeads[OV_QUEUE_DOF] && pPass->m_apHeads[OV_QUEUE_DOF]->m_pNode == pDof;
        m_pWindow->DiscardPasses(FrameBufferIndex.load() & 1u);
        return bQueued;
    };
    struct Case
    {
        const char* m_pcWhat;
        bool m_bCamera, m_bDepth, m_bSuppressed, m_bTexturesOff;
        // m_bDebugBit is the expected depth-of-field bit after Render. It also predicts the pass
        // count, which Render sets to 5 in the same cases.
        bool m_bQueued, m_bDebugBit;
    };
    // Without a depth texture the bit and the pass count are still set although nothing is queued;
    // the other refusals leave both alone. The repeated last row shows that no earlier case left
    // something behind.
    const Case aCases[] = {
        {"everything there", true, true, false, false, true, true},
        {"no current camera", false, true, false, false, false, false},
        {"no depth texture", true, false, false, false, false, true},
        {"suppressed window", true, true, true, false, false, false},
        {"Textures Off", true, true, false, true, false, false},
        {"everything there again", true, true, false, false, true, true},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        m_pCameras->SetActiveCamera(c.m_bCamera ? pCamera : nullptr);
        // The pointer is taken out of the manager directly and put back at the end of the loop
        // body; the checks between are EXPECTs, so a failure cannot skip that.
        OvDefRenderTargetTextureNode* pDepth = m_pWindows->m_pSceneDepthTexture;
        if (!c.m_bDepth)
            m_pWindows->m_pSceneDepthTexture = nullptr;
        m_pWindow->m_uiBaseFlags = c.m_bSuppressed ? (m_pWindow->m_uiBaseFlags | OV_WINDOW_BASE_OFFSCREEN)
                                                   : (m_pWindow->m_uiBaseFlags & ~OV_WINDOW_BASE_OFFSCREEN);
        // Assigning the whole word also clears the depth-of-field bit a previous case may have
        // set.
        pState->m_uiFlags = c.m_bTexturesOff ? OV_RENDER_DEBUG_TEXTURES_OFF : 0u;
        // Any value other than 5 would do: it shows whether Render wrote the count.
        pDof->m_iBlurPasses = 2;
        EXPECT_EQ(queued(), c.m_bQueued);
        EXPECT_EQ((pState->m_uiFlags & OV_RENDER_DEBUG_DEPTH_OF_FIELD) != 0, c.m_bDebugBit);
        EXPECT_EQ(pDof->m_iBlurPasses, c.m_bDebugBit ? 5 : 2);
        m_pWindows->m_pSceneDepthTexture = pDepth;
    }
    pState->m_uiFlags = 0;
    m_pWindow->m_uiBaseFlags &= ~OV_WINDOW_BASE_OFFSCREEN;

    // Odd sizes halve and quarter in integers; the window's camera feeds the
    // constant, and a window without one keeps the last.
    OvDefTextureNode* pScratch =
        m_pTextures->CreateTexture("Scratch", 64, 64, OV_SFX_TARGET_FORMAT, 0, nullptr, nullptr);
    m_Held.push_back(pScratch);
    // The recording back end lives only in the block below, so the previous one is kept and set
    // again after it.
    OvRenderBackEnd* pSaved = OvGetRenderBackEnd();
    {
        OvRenderTestBackEnd log;
        log.m_pScratchTarget = pScratch;
        // Integer division gives 1279 / 2 = 639 and 1279 / 4 = 319, the widths expected in the
        // log. The final 5 there equals the pass count the last case left in the node.
        m_pWindows->m_uiCurrentTargetWidth = 1279;
        m_pWindows->m_uiCurrentTargetHeight = 721;
        pDof->FocalLength = 20.0f;
        pDof->Blurriness = 0.5f;
        pDof->Draw(nullptr);
        EXPECT_EQ(log.Filter({"screentarget", "smooth"}),
                  (std::vector<std::string>{"screentarget 6 1279", "screentarget 6 639", "screentarget 4 319",
                                            "smooth Scratch 5"}));
        const OvVector4 expected = OvDofConstant(*pCamera, 20.0f, 5.0f, 40.0f, 0.5f);
        const OvVector4 got = pDof->GetMaterial().m_FragmentUserData[0].GetRenderValue();
        EXPECT_EQ(got.y, expected.y);
        EXPECT_EQ(got.w, 0.5f);
        // The focal length changes together with the camera's removal, so an unchanged y shows
        // that the constant was not computed again.
        m_pWindow->SetActiveCamera(nullptr);
        pDof->FocalLength = 50.0f;
        pDof->Draw(nullptr);
        EXPECT_EQ(pDof->GetMaterial().m_FragmentUserData[0].GetRenderValue().y, expected.y);
        // A window that skips effects is left alone.
        log.m_Calls.clear();
        // The log was emptied just before, so a single recorded call from this Draw fails the
        // check.
        m_pWindow->m_uiPostEffectSkip = 1;
        pDof->Draw(nullptr);
        EXPECT_TRUE(log.m_Calls.empty());
        m_pWindow->m_uiPostEffectSkip = 0;
    }
    OvSetRenderBackEnd(pSaved);
    m_pWindows->SetRenderTarget(nullptr, 0, 1);
    entities.Close();
}
