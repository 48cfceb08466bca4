// Binding textures to units: the texture matrix of plain, screen-space and
// animated textures (scroll, rotation, flip-book frames, tiles), its registers and
// their merged ranges, once-per-frame animation, the recent-use query and binding
// only on change.
#include <gtest/gtest.h>

#include <vector>

#include "render/OvTestFrameServices.h"
#include "OvTextureTestFixture.h"
#include "render/OvDisplayList.h"
#include "render/OvRenderFrameServices.h"
#include "render/OvSgEntityNode.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "tools/pack/OvPackTextureHeaders.h"

namespace
{
// Adds to the texture fixture a way to bind in a fresh clock frame and a view of the matrix rows a
// bind leaves behind. Most tests set up one texture, bind it and read its runtime state and rows.
class TextureBindTest : public TextureTest
{
protected:
    // A texture with a resource of that size and level and frame word, no pixels.
    OvDefTextureNode* MakeTexture(uint32_t uiWidth = 16, uint32_t uiHeight = 16, uint32_t uiLevelsAndFrames = 0)
    {
        return Make("Bound", uiWidth, uiHeight, 5, 1, nullptr, uiLevelsAndFrames);
    }
    // Binds in a new clock frame of dt seconds.
    void BindInNextFrame(OvDefTextureNode* pDef, uint32_t uiUnit, float fDt)
    {
        // The frame count has to move before the bind: animation advances once per frame, so a
        // second bind under the same count would leave the texture where it was.
        ++m_pClock->m_uiFrameCount;
        m_pClock->m_fFrameTime = fDt;
        pDef->Bind(uiUnit);
    }
    // Each unit owns two registers from 55 on, row 0 for U and row 1 for V: unit 2 row 1 is
    // register 60. Element 3 of a row is the offset.
    static const float* Row(uint32_t uiUnit, uint32_t uiRow) { return VertexProgramParameters[55 + 2 * uiUnit + uiRow]; }
};
}  // namespace

TEST_F(TextureBindTest, FlipBookFramesPingPongAndLoopWithoutCarryingTheFraction)
{
    OV_REQUIRE_GL();
    struct Case
    {
        uint32_t uiMode;
        uint16_t uiFirst;
        uint16_t uiLast;
        float fRate;
        std::vector<float> frames;
    };
    // Mode 1 runs back and forth, showing the last frame twice and frame 0 once; the first bind
    // already advances, so it starts at 1. In mode 0 the step from 3.0 would reach 4.5, past the
    // last frame, and restarts at exactly 0.0 rather than 0.5. Mode 3 shows 4 first and then loops
    // through 2, 3 and 4.
    const std::vector<Case> cases = {
        {1, 0, 3, 1.0f, {1, 2, 3, 3, 2, 1, 0, 1, 2}},
        {0, 0, 3, 1.5f, {1.5f, 3.0f, 0.0f, 1.5f}},
        {3, 2, 4, 1.0f, {4, 2, 3, 4, 2}},
    };
    for (const Case& c : cases)
    {
        // A new texture for each case gives it fresh runtime state, so no frame position carries
        // over from the case before.
        OvDefTextureNode* pDef = MakeTexture(16, 16, OvPackLevelsAndFrames(1, 4, true));
        OvTextureAnimationRecord& a = pDef->MakeAnimation();
        a.m_uiFrameMode = c.uiMode;
        a.m_uiFirstFrame = c.uiFirst;
        a.m_uiLastFrame = c.uiLast;
        a.m_fFrameRate = c.fRate;
        std::vector<float> frames;
        for (size_t i = 0; i < c.frames.size(); ++i)
        {
            BindInNextFrame(pDef, 0, 1.0f);
            frames.push_back(pDef->GetRuntime().m_fFrame);
        }
        // Exact comparison works here because steps of 1.0 and 1.5 have no rounding error in a
        // float.
        EXPECT_EQ(frames, c.frames) << "mode " << c.uiMode;
    }
}

TEST_F(TextureBindTest, ScrollWrapsAndRotationTurnsAboutThePivot)
{
    OV_REQUIRE_GL();
    OvDefTextureNode* pScroll = MakeTexture();
    pScroll->MakeAnimation().m_fScrollSpeedU = 0.75f;
    BindInNextFrame(pScroll, 0, 1.0f);
    BindInNextFrame(pScroll, 0, 1.0f);
    // Two seconds at 0.75 make 1.5, which wraps to 0.5.
    EXPECT_FLOAT_EQ(pScroll->GetRuntime().m_fScrollU, 0.5f);
    EXPECT_FLOAT_EQ(Row(0, 0)[3], 0.5f);
    EXPECT_FLOAT_EQ(Row(0, 1)[3], 0.0f);

    OvDefTextureNode* pTurn = MakeTexture();
    OvTextureAnimationRecord& a = pTurn->MakeAnimation();
    // The speed is in turns per second, so one second gives a quarter turn.
    a.m_fRotationSpeed = 0.25f;
    a.m_fPivotU = 0.5f;
    a.m_fPivotV = 0.5f;
    a.m_fScaleV = 2.0f;
    BindInNextFrame(pTurn, 1, 1.0f);
    // A quarter turn about (0.5, 0.5) maps u to 1 - v and v to u. The V scale of 2 is applied to
    // the finished row, which turns (1, 0, 0, 0) into (2, 0, 0, 0).
    const float afRow0[4] = {0.0f, -1.0f, 0.0f, 1.0f};
    const float afRow1[4] = {2.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(Row(1, 0)[i], afRow0[i], 1e-6f) << i;
        EXPECT_NEAR(Row(1, 1)[i], afRow1[i], 1e-6f) << i;
    }
}

TEST_F(TextureBindTest, TwoUnitsInOneFrameGetTheSameMatrixAndTheAnimationAdvancesOnce)
{
    OV_REQUIRE_GL();
    OvDefTextureNode* pDef = MakeTexture();
    pDef->MakeAnimation().m_fScrollSpeedV = 0.25f;
    BindInNextFrame(pDef, 0, 1.0f);
    // The clock has not moved since the first bind, so this one must reuse the scroll of 0.25 and
    // not advance it to 0.5.
    pDef->Bind(1);
    EXPECT_FLOAT_EQ(pDef->GetRuntime().m_fScrollV, 0.25f);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Row(0, 0)[i], Row(1, 0)[i]);
        EXPECT_EQ(Row(0, 1)[i], Row(1, 1)[i]);
    }
    // Units 0 and 1 lie side by side: one range of four registers.
    ASSERT_EQ(VertexProgramDirtyRanges.m_uiCount, 1u);
    EXPECT_EQ(VertexProgramDirtyRanges.m_aRanges[0].m_uiFirst, 55u);
    EXPECT_EQ(VertexProgramDirtyRanges.m_aRanges[0].m_uiCount, 4u);
}

TEST_F(TextureBindTest, TilesOffsetByCellAndSeparateFramesDoNot)
{
    OV_REQUIRE_GL();
    for (bool bSeparate : {false, true})
    {
        OvDefTextureNode* pDef = MakeTexture(256, 128, OvPackLevelsAndFrames(1, 8, bSeparate));
        OvTextureAnimationRecord& a = pDef->MakeAnimation();
        // The frame range has to reach past 5, or the book would wrap before the frame this test
        // looks at.
        a.m_uiLastFrame = 7;
        a.m_fFrameWidth = 64.0f;
        a.m_fFrameHeight = 64.0f;
        a.m_fFrameRate = 5.0f;
        BindInNextFrame(pDef, 2, 1.0f);   // frame 5: column 1, row 1 of 4 columns
        EXPECT_FLOAT_EQ(pDef->GetRuntime().m_fFrame, 5.0f);
        // Tiles are 64 texels in a 256 by 128 image, so column 1 lies at 64 / 256 = 0.25 and row 1
        // at 64 / 128 = 0.5. Separate frames are images of their own and need no offset.
        EXPECT_FLOAT_EQ(Row(2, 0)[3], bSeparate ? 0.0f : 0.25f) << bSeparate;
        EXPECT_FLOAT_EQ(Row(2, 1)[3], bSeparate ? 0.0f : 0.5f) << bSeparate;
    }
}

TEST_F(TextureBindTest, PlainTexturesTakeTheirOffsetWithTheVNegatedByBitEleven)
{
    OV_REQUIRE_GL();
    OvDefTextureNode* pDef = MakeTexture();
    pDef->offset = OvVector2(0.125f, 0.25f);
    // The flag negates the V offset alone; the V scale, checked below, stays at 1.
    pDef->m_uiSamplerFlags |= OV_SAMPLER_NEGATE_V;
    BindInNextFrame(pDef, 3, 0.0f);
    EXPECT_FLOAT_EQ(Row(3, 0)[3], 0.125f);
    EXPECT_FLOAT_EQ(Row(3, 1)[3], -0.25f);
    EXPECT_FLOAT_EQ(Row(3, 0)[0], 1.0f);
    EXPECT_FLOAT_EQ(Row(3, 1)[1], 1.0f);
    ASSERT_EQ(VertexProgramDirtyRanges.m_uiCount, 1u);
    // Unit 3 starts at 55 + 2 * 3 = 61, and its two rows are the only registers marked.
    EXPECT_EQ(VertexProgramDirtyRanges.m_aRanges[0].m_uiFirst, 61u);
    EXPECT_EQ(VertexProgramDirtyRanges.m_aRanges[0].m_uiCount, 2u);
}

TEST_F(TextureBindTest, AScreenSpaceStageGetsTheAspectCorrectedIdentityEvenWhenAnimated)
{
    OV_REQUIRE_GL();
    OvCurrentMaterial& material = OvGetCurrentMaterial();
    material.m_bPresent = true;
    material.m_uiStageCount = 2;
    // Kind 6 marks stage 1 as screen-space. The stage index matches the unit the texture is bound
    // to below, and the stage count of 2 makes stage 1 part of the material.
    material.m_auiStageUvKind[1] = 6;
    OvDefTextureNode* pDef = MakeTexture();
    pDef->MakeAnimation().m_fScrollSpeedU = 0.5f;
    BindInNextFrame(pDef, 1, 1.0f);
    EXPECT_FLOAT_EQ(Row(1, 0)[0], 720.0f / 1280.0f);
    EXPECT_FLOAT_EQ(Row(1, 0)[3], 0.0f);
    EXPECT_FLOAT_EQ(Row(1, 1)[1], 1.0f);
    // The screen-space matrix takes the place of the animation, so the scroll does not advance at
    // all, yet the bind still counts as a use of the texture.
    EXPECT_FLOAT_EQ(pDef->GetRuntime().m_fScrollU, 0.0f);
    EXPECT_TRUE(pDef->WasUsedRecently());

    // Material flag bit 1 turns the screen-space matrix off.
    material.m_uiFlags = 0x2;
    BindInNextFrame(pDef, 1, 1.0f);
    // With the screen-space matrix off, the animation takes its first step: one second at 0.5.
    EXPECT_FLOAT_EQ(Row(1, 0)[3], 0.5f);
}

TEST_F(TextureBindTest, RecentUseCoversTheBindFrameAndTheNextOnly)
{
    OV_REQUIRE_GL();
    OvDefTextureNode* pDef = MakeTexture();
    // A texture without a resource: binding it must not stamp it as used, so its frame stamp stays
    // 0.
    OvDefTextureNode* pNoResource = Hold(m_pManager->CreateEmptyTexture(0));
    pDef->Bind(0);
    pNoResource->Bind(0);
    EXPECT_TRUE(pDef->WasUsedRecently());
    EXPECT_EQ(pNoResource->GetRuntime().m_uiFrameStamp, 0u);
    ++m_pClock->m_uiFrameCount;
    EXPECT_TRUE(pDef->WasUsedRecently());
    ++m_pClock->m_uiFrameCount;
    EXPECT_FALSE(pDef->WasUsedRecently());
}

TEST_F(TextureBindTest, TheResourceIsBoundOnlyWhenItChangesOnTheUnit)
{
    OV_REQUIRE_GL();
    OvDefTextureNode* pFirst = MakeTexture();
    OvDefTextureNode* pSecond = MakeTexture();
    // Both GL textures are made before the recorder starts, so that the calls made in creating
    // them do not enter the count.
    OvResTexture::CreateGLTexture(pFirst->GetResource());
    OvResTexture::CreateGLTexture(pSecond->GetResource());
    OvGLRecorder recorder;
    auto Binds2D = [&recorder]() {
        size_t n = 0;
        // Binds to other targets are left out of the count.
        for (const OvGLCall& call : recorder.Named("glBindTexture"))
            n += call.m_Ints[0] == GL_TEXTURE_2D ? 1 : 0;
        return n;
    };
    pFirst->Bind(4);
    EXPECT_EQ(Binds2D(), 1u);
    pFirst->Bind(4);
    EXPECT_EQ(Binds2D(), 1u);
    pSecond->Bind(4);
    EXPECT_EQ(Binds2D(), 2u);
    pFirst->Bind(5);
    // The record of what is bound is kept per unit: pFirst was on unit 4 before, but unit 5 has
    // not seen it and needs a bind of its own.
    EXPECT_EQ(Binds2D(), 3u);
    EXPECT_EQ(m_pManager->m_apUnitResource[4], pSecond->GetResource());
    EXPECT_EQ(m_pManager->m_apUnitResource[5], pFirst->GetResource());
}

TEST_F(TextureBindTest, AForcedFilterFormatSetsEveryFilterFieldToTwo)
{
    OV_REQUIRE_GL();
    OvDefTextureNode* pDef = Make("Forced", 4, 4, 5 | 0x4000, 1, nullptr);
    // 0x15 is three two-bit fields holding 1 each; forcing them to 2 gives 0x2A. The bits of 0x3C0
    // lie outside those fields and must survive.
    pDef->m_uiSamplerFlags = 0x3C0 | 0x15;
    pDef->Bind(0);
    EXPECT_EQ(pDef->m_uiSamplerFlags, 0x3C0u | 0x2Au);
    // The unit records the flags after the change, not the ones the texture came with.
    EXPECT_EQ(m_pManager->m_auiUnitSamplerFlags[0], 0x3C0u | 0x2Au);
}

TEST_F(TextureBindTest, CameraAlignedTexturesFaceTheCameraFromTheDrawnInstance)
{
    OV_REQUIRE_GL();
    OvDefTextureNode* pDef = MakeTexture();
    pDef->m_uiSamplerFlags |= OV_SAMPLER_CAMERA_ALIGNED;
    pDef->MakeAnimation().m_fScaleV = 2.0f;
    // Without an instance record the texture keeps its plain orientation (then scaled).
    BindInNextFrame(pDef, 0, 1.0f);
    EXPECT_FLOAT_EQ(Row(0, 0)[0], 1.0f);
    EXPECT_FLOAT_EQ(Row(0, 1)[1], 2.0f);

    // The entity draw's record of the instance, in the executing window's pass.
    OvTestFrameServices services;
    OvRenderFrameServices* pSavedServices = OvGetRenderFrameServices();
    // The bind reaches the drawn instance through these services: executing window, its pass, the
    // current instance record and that record's owner. A gap in the chain, as at the start and end
    // of this test, means the plain orientation.
    OvSetRenderFrameServices(&services);
    auto* pWindow = new OvSgWindowNodeBase;
    pWindow->AddRef();
    auto* pInstance = new OvSgEntityNode;
    pInstance->AddRef();
    WindowRenderPass pass{};
    OvEntityConstantSet record;
    record.m_pOwner = pInstance;
    pass.m_pCurrentInstanceRecord = &record;
    pWindow->m_pExecutingPass = &pass;
    services.SetExecutingWindow(pWindow);
    // The instance at (0, 0, -5), the camera at (0, 0, 0), up (0, 1, 0).
    for (uint32_t uiBank = 0; uiBank < 2; ++uiBank)
        pInstance->GetWorldMatrix(uiBank).m[3][2] = -5.0f;
    BindInNextFrame(pDef, 0, 1.0f);
    // The aligned rows have length 0.5. The V scale of 2 then brings row 1 up to 1, while row 0
    // keeps its 0.5.
    const float afRow0[4] = {-0.5f, 0.0f, 0.0f, 0.0f};
    const float afRow1[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(Row(0, 0)[i], afRow0[i], 1e-6f) << i;
        EXPECT_NEAR(Row(0, 1)[i], afRow1[i], 1e-6f) << i;
    }
    // Seen from the side (the camera on +x of the instance) the texture faces +x.
    pass.m_CameraWorld = OvMatrix44();
    // The camera now stands at (5, 0, 0) and the instance moves back to the origin, so the
    // direction between them runs along x and the U row turns to z.
    pass.m_CameraWorld.m[3][0] = 5.0f;
    // Both banks of the world matrix are written, so the result does not depend on which one the
    // bind reads.
    for (uint32_t uiBank = 0; uiBank < 2; ++uiBank)
        pInstance->GetWorldMatrix(uiBank).m[3][2] = 0.0f;
    BindInNextFrame(pDef, 0, 1.0f);
    EXPECT_NEAR(Row(0, 0)[2], 0.5f, 1e-6f);
    EXPECT_NEAR(Row(0, 0)[0], 0.0f, 1e-6f);
    // The camera on the instance itself: no direction, a zero matrix but no NaN.
    pass.m_CameraWorld.m[3][0] = 0.0f;
    BindInNextFrame(pDef, 0, 1.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Row(0, 0)[i], 0.0f) << i;
    // A pass drawing no instance leaves the plain orientation.
    pass.m_pCurrentInstanceRecord = nullptr;
    BindInNextFrame(pDef, 0, 1.0f);
    EXPECT_FLOAT_EQ(Row(0, 0)[0], 1.0f);

    // The pass, the record and the services are locals of this test, so the window and the global
    // pointer must let go of them before they go out of scope. The nodes are released last,
    // matching the AddRef calls above.
    pWindow->m_pExecutingPass = nullptr;
    services.SetExecutingWindow(nullptr);
    OvSetRenderFrameServices(pSavedServices);
    OvNodeBase::Release(pInstance);
    OvNodeBase::Release(pWindow);
}
