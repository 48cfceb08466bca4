// Render-target textures: frame buffers, shared depth buffers, clearing, depth
// textures, returning to the window's base target, the screen-mapping register,
// and a quad drawn with the default programs into a target.
#include <gtest/gtest.h>

#include <vector>

#include "OvTextureTestFixture.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvWindowManager.h"

namespace
{
// Starts and ends each test with no current target held by OvWindowManager. Those targets are
// reached through static calls, so one left behind by a test would otherwise take part in the
// next.
class RenderTargetTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        OvWindowManager::ReleaseCurrentTargets();
    }
    void TearDown() override
    {
        // TearDown runs even when the test body left early, so the entry point is checked for null
        // before it is called. Binding 0 takes off a target's frame buffer that a test left bound.
        if (OvGL().BindFramebufferEXT)
            OvGL().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        OvWindowManager::ReleaseCurrentTargets();
        TextureTest::TearDown();
    }
    // The cast gives null when the manager builds another kind of node. The default format bits
    // make a colour target; the shadow test adds 0x10000000 to them to get a depth texture.
    OvDefRenderTargetTextureNode* MakeTarget(const char* pcName, uint32_t uiWidth, uint32_t uiHeight,
                                             uint32_t uiFormat = 1 | 0x2000)
    {
        return dynamic_cast<OvDefRenderTargetTextureNode*>(
            Hold(m_pManager->CreateTexture(pcName, uiWidth, uiHeight, uiFormat, 1, nullptr, nullptr)));
    }
    // Asks about the frame buffer bound at the moment of the call, so it must follow the
    // BeginRender of the target in question.
    static GLint AttachedDepthBuffer()
    {
        // Starts at -1 so that a query that writes nothing cannot pass for 0, the answer for no
        // attachment.
        GLint iName = -1;
        OvGL().GetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                                      GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &iName);
        return iName;
    }
};
}  // namespace

TEST_F(RenderTargetTest, TargetsOfOneSizeShareADepthBufferAndAnotherSizeGetsItsOwn)
{
    OV_REQUIRE_GL();
    OvDefRenderTargetTextureNode* pA = MakeTarget("A", 512, 256);
    OvDefRenderTargetTextureNode* pB = MakeTarget("B", 512, 256);
    OvDefRenderTargetTextureNode* pC = MakeTarget("C", 256, 256);
    // Made after the targets, so the count further down covers only what the BeginRender calls
    // generate: one buffer of 512x256 for A and B, one of 256x256 for C.
    OvGLRecorder recorder;
    pA->BeginRender(1);
    const GLint iDepthA = AttachedDepthBuffer();
    pB->BeginRender(1);
    const GLint iDepthB = AttachedDepthBuffer();
    pC->BeginRender(1);
    const GLint iDepthC = AttachedDepthBuffer();
    EXPECT_NE(iDepthA, 0);
    EXPECT_EQ(iDepthA, iDepthB);
    EXPECT_NE(iDepthC, iDepthA);
    EXPECT_EQ(recorder.Named("glGenRenderbuffersEXT").size(), 2u);
    EXPECT_EQ(pA->m_uiDepthFlag, 1u);
    EXPECT_NE(pA->m_uiFramebuffer, pB->m_uiFramebuffer);
    ASSERT_NE(OvGetSharedDepthRenderbuffers(), nullptr);
    // The pointer leads to the buffer made last, the 256 wide one of C, and not to the one that A
    // and B share.
    EXPECT_EQ(OvGetSharedDepthRenderbuffers()->m_uiWidth, 256u);

    // Without a depth buffer the attachment is taken off and the depth test goes off.
    pA->BeginRender(0);
    EXPECT_EQ(AttachedDepthBuffer(), 0);
    EXPECT_EQ(pA->m_uiDepthFlag, 0u);
    EXPECT_FALSE(OvGL().IsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(OvGL().CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
}

TEST_F(RenderTargetTest, ClearAlwaysClearsStencilAndColourAndDepthByTheirBits)
{
    OV_REQUIRE_GL();
    OvDefRenderTargetTextureNode* pTarget = MakeTarget("Cleared", 8, 8);
    pTarget->BeginRender(1);
    // Bit 0 of uiBits asks for colour and bit 1 for depth, while stencil is in the mask even for
    // 0. So 3 must give all three GL bits in a single glClear.
    struct Case
    {
        uint32_t uiBits;
        int64_t iMask;
    };
    for (const Case& c : {Case{0, GL_STENCIL_BUFFER_BIT}, Case{1, GL_STENCIL_BUFFER_BIT | GL_COLOR_BUFFER_BIT},
                          Case{2, GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT},
                          Case{3, GL_STENCIL_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}})
    {
        OvGLRecorder recorder;
        pTarget->Clear(c.uiBits, OvRGBA(255, 0, 0, 255));
        const auto clears = recorder.Named("glClear");
        ASSERT_EQ(clears.size(), 1u);
        EXPECT_EQ(clears[0].m_Ints[0], c.iMask) << c.uiBits;
    }
    // The last case cleared colour to opaque red, so the texture itself must now hold it. The
    // first four bytes are one texel.
    const std::vector<uint8_t> texels = OvGLTestContext::ReadTexture(pTarget->GetResource()->GetName(0), 0);
    ASSERT_EQ(texels.size(), 8u * 8u * 4u);
    EXPECT_EQ(std::vector<uint8_t>(texels.begin(), texels.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST_F(RenderTargetTest, ADepthTextureTargetHasNoColourBufferAndKeepsItsDepthFlag)
{
    OV_REQUIRE_GL();
    OvDefRenderTargetTextureNode* pShadow = MakeTarget("Shadow", 64, 64, 1 | 0x2000 | 0x10000000);
    // The recorder starts after creation and still sees one glTexImage2D below, so the storage is
    // allocated by the first BeginRender.
    OvGLRecorder recorder;
    // Asking for no depth changes nothing here: the texture itself is the depth attachment, so the
    // flag stays 1 for both arguments.
    pShadow->BeginRender(0);
    EXPECT_EQ(pShadow->m_uiDepthFlag, 1u);
    pShadow->BeginRender(1);
    EXPECT_EQ(pShadow->m_uiDepthFlag, 1u);
    EXPECT_TRUE(recorder.Named("glFramebufferRenderbufferEXT").empty());
    // Two BeginRender calls but a single glDrawBuffer, since the setting stays with the frame
    // buffer object. GL_NONE is needed because a draw buffer that names a missing colour
    // attachment leaves the frame buffer incomplete.
    const auto draws = recorder.Named("glDrawBuffer");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].m_Ints[0], GL_NONE);
    const auto storage = recorder.Named("glTexImage2D");
    ASSERT_EQ(storage.size(), 1u);
    EXPECT_EQ(storage[0].m_Ints[2], GL_DEPTH_COMPONENT);
    EXPECT_EQ(OvGL().CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
}

TEST_F(RenderTargetTest, EndingATargetReturnsToTheWindowsBaseTargetNotToTheOneBegunBefore)
{
    OV_REQUIRE_GL();
    OvDefRenderTargetTextureNode* pBase = MakeTarget("Base", 128, 96);
    OvDefRenderTargetTextureNode* pA = MakeTarget("A", 32, 32);
    OvDefRenderTargetTextureNode* pB = MakeTarget("B", 16, 16);
    OvWindowManager::SetCurrentDepthTarget(pBase);
    pBase->BeginRender(1);
    pA->BeginRender(1);
    pB->BeginRender(1);
    EXPECT_EQ(OvWindowManager::GetCurrentColourTarget(), pB);
    EXPECT_EQ(pB->GetPreviousTarget(), pBase);
    // Element 2 is the width. It is 32, A's, because the viewport is saved as it stands when B
    // begins, although the previous target is already pBase.
    EXPECT_FLOAT_EQ(pB->m_afSavedViewport[2], 32.0f);
    OvGLRecorder recorder;
    pB->EndRender();
    EXPECT_EQ(OvWindowManager::GetCurrentColourTarget(), pBase);
    EXPECT_EQ(OvWindowManager::GetCurrentTargetWidth(), 128u);
    EXPECT_EQ(OvWindowManager::GetCurrentTargetHeight(), 96u);
    const auto binds = recorder.Named("glBindFramebufferEXT");
    ASSERT_FALSE(binds.empty());
    // The last bind decides what is drawn to next; integer 1 is the frame buffer name, after the
    // bind target.
    EXPECT_EQ(binds.back().m_Ints[1], int64_t(pBase->m_uiFramebuffer));
    const auto viewports = recorder.Named("glViewport");
    ASSERT_FALSE(viewports.empty());
    // The base target's own 128x96 is set, not the 32 wide viewport that B saved.
    EXPECT_EQ(viewports.back().m_Ints, (std::vector<int64_t>{0, 0, 128, 96}));
    EXPECT_EQ(pBase->GetPreviousTarget(), nullptr);   // the base target never holds itself
    // Once back, nothing keeps the base target alive for the next render.
    EXPECT_EQ(pB->GetPreviousTarget(), nullptr);
}

TEST_F(RenderTargetTest, BeginRenderWritesTheScreenMappingRegister)
{
    OV_REQUIRE_GL();
    OvDefRenderTargetTextureNode* pTarget = MakeTarget("Mapped", 16, 16);
    // Empties the list of pending ranges, so the single range found below can come only from
    // BeginRender.
    VertexProgramDirtyRanges.m_uiCount = 0;
    pTarget->BeginRender(1);
    EXPECT_FLOAT_EQ(VertexProgramParameters[0][0], 1.0f);
    EXPECT_FLOAT_EQ(VertexProgramParameters[0][1], -1.0f);
    EXPECT_FLOAT_EQ(VertexProgramParameters[0][2], 0.002f);
    EXPECT_FLOAT_EQ(VertexProgramParameters[0][3], -0.002f);
    ASSERT_EQ(VertexProgramDirtyRanges.m_uiCount, 1u);
    EXPECT_EQ(VertexProgramDirtyRanges.m_aRanges[0].m_uiFirst, 0u);
    EXPECT_EQ(VertexProgramDirtyRanges.m_aRanges[0].m_uiCount, 1u);
}

TEST_F(RenderTargetTest, AQuadDrawnWithTheDefaultProgramsLandsInTheTarget)
{
    OV_REQUIRE_GL();
    InitGLState();
    OvDefRenderTargetTextureNode* pTarget = MakeTarget("Picture", 64, 64);
    const uint8_t aucWhite[4] = {255, 255, 255, 255};
    OvDefTextureNode* pWhite = Make("White", 1, 1, 1, 1, aucWhite);
    pTarget->BeginRender(0);
    pTarget->Clear(1, OvRGBA(0, 0, 0, 255));
    const float afIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // An identity matrix in registers 1 to 4 makes the vertex positions clip coordinates. On a 64
    // pixel target, -0.5 to 0.5 then covers pixels 16 to 47, so (32, 32) lies inside the quad and
    // (2, 2) keeps the clear colour.
    StageVertexProgramParameters(1, 4, afIdentity);
    FlushVertexProgramParameters(&VertexProgramDirtyRanges, true);
    pWhite->Bind(0);
    OvGLEntryPoints& gl = OvGL();
    gl.Disable(GL_CULL_FACE);
    gl.Begin(GL_QUADS);
    gl.Color4f(0.2f, 0.4f, 0.6f, 1.0f);
    gl.TexCoord2f(0, 0);
    gl.Vertex4f(-0.5f, -0.5f, 0, 1);
    gl.Vertex4f(0.5f, -0.5f, 0, 1);
    gl.Vertex4f(0.5f, 0.5f, 0, 1);
    gl.Vertex4f(-0.5f, 0.5f, 0, 1);
    gl.End();
    uint8_t aucCentre[4] = {};
    uint8_t aucCorner[4] = {};
    gl.ReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, aucCentre);
    gl.ReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, aucCorner);
    // The white texel leaves the vertex colour as it is: 0.2, 0.4 and 0.6 times 255 give 51, 102
    // and 153, with one step allowed for rounding.
    EXPECT_NEAR(aucCentre[0], 51, 1);
    EXPECT_NEAR(aucCentre[1], 102, 1);
    EXPECT_NEAR(aucCentre[2], 153, 1);
    EXPECT_EQ(aucCentre[3], 255);
    EXPECT_EQ(std::vector<uint8_t>(aucCorner, aucCorner + 4), (std::vector<uint8_t>{0, 0, 0, 255}));
    gl.Enable(GL_CULL_FACE);
    BindTextureUnit(0, 0);
}

TEST_F(RenderTargetTest, DeletingTheRuntimeDataDeletesTheFrameBufferAndKeepsTheCreatedMark)
{
    OV_REQUIRE_GL();
    OvDefRenderTargetTextureNode* pTarget = MakeTarget("Gone", 8, 8);
    pTarget->BeginRender(0);
    ASSERT_NE(pTarget->m_uiFramebuffer, 0u);
    pTarget->DeleteRuntimeData();
    // The name goes to 0 while the mark stays 1, so the mark alone does not tell whether a frame
    // buffer exists.
    EXPECT_EQ(pTarget->m_uiFramebuffer, 0u);
    EXPECT_EQ(pTarget->m_bFramebufferCreated, 1u);
}

TEST_F(RenderTargetTest, EndingATargetBegunWithoutABaseTargetOnlyEnds)
{
    OV_REQUIRE_GL();
    OvDefRenderTargetTextureNode* pTarget = MakeTarget("Alone", 8, 8);
    pTarget->BeginRender(1);
    OvGLRecorder recorder;
    pTarget->EndRender();
    // With no base target to go back to, EndRender makes no GL call at all. The frame buffer
    // therefore stays bound until TearDown binds 0.
    EXPECT_TRUE(recorder.Calls().empty());
    EXPECT_EQ(pTarget->GetPreviousTarget(), nullptr);
}
