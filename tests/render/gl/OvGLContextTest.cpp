// The context generation: what was made in a context that has been replaced is
// made again in the new one, never deleted (its numbers may name the new
// context's objects), and the managers that listen let theirs go. The test
// program's one context stands in for both: its objects stay alive, so a name
// that was not deleted can be seen.
#include <gtest/gtest.h>

#include <vector>

#include "OvTextureTestFixture.h"
#include "render/OvResEntity.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvGLContext.h"
#include "render/gl/OvGLResEntity.h"
#include "render/gl/OvWindowManager.h"

namespace
{
class GLContextTest : public TextureTest
{
protected:
    void TearDown() override
    {
        if (OvGL().BindFramebufferEXT)
            OvGL().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        OvWindowManager::ReleaseCurrentTargets();
        TextureTest::TearDown();
    }
    static void Count(void* pUser) { ++*static_cast<int*>(pUser); }
};
}  // namespace

TEST_F(GLContextTest, ATextureOfAReplacedContextIsMadeAgainWhenBoundAndItsOldNameIsLeftAlone)
{
    OV_REQUIRE_GL();
    const uint8_t aucTexel[4] = {10, 20, 30, 255};
    OvDefTextureNode* pTexture = Make("Old", 1, 1, 1, 1, aucTexel);
    OvResTexture* pResource = pTexture->GetResource();
    OvResTexture::BindToUnit(pTexture, 0);
    const uint32_t uiOld = pResource->GetName(0);
    ASSERT_NE(uiOld, 0u);

    OvGLContextReplaced();
    EXPECT_TRUE(OvGLIsStale(pResource->GetRuntimeData()->m_uiContext));
    OvResTexture::BindToUnit(pTexture, 0);
    const uint32_t uiNew = pResource->GetName(0);
    EXPECT_NE(uiNew, 0u);
    EXPECT_NE(uiNew, uiOld);
    EXPECT_EQ(OvGLTestContext::ReadTexture(uiNew, 0), std::vector<uint8_t>({30, 20, 10, 255}));

    // The old name still names its texture here; deleting the data after
    // another replacement deletes nothing.
    EXPECT_EQ(OvGLTestContext::TextureLevelParameter(uiOld, 0, GL_TEXTURE_WIDTH), 1);
    OvGLContextReplaced();
    {
        OvGLRecorder recorder;
        pResource->DeleteRuntimeData();
        EXPECT_TRUE(recorder.Named("glDeleteTextures").empty());
    }
    const GLuint auiLeft[2] = {uiOld, uiNew};
    OvGL().DeleteTextures(2, auiLeft);
}

TEST_F(GLContextTest, ATargetOfAReplacedContextGetsANewTextureAndFrameBufferThatItDrawsInto)
{
    OV_REQUIRE_GL();
    auto* pTarget = dynamic_cast<OvDefRenderTargetTextureNode*>(
        Hold(m_pManager->CreateTexture("Target", 4, 4, 1 | 0x2000, 1, nullptr, nullptr)));
    ASSERT_NE(pTarget, nullptr);
    pTarget->BeginRender(0);
    pTarget->Clear(1, OvRGBA(255, 0, 0, 255));
    pTarget->EndRender();
    const uint32_t uiOldFramebuffer = pTarget->m_uiFramebuffer;
    const uint32_t uiOldTexture = pTarget->GetResource()->GetName(0);
    ASSERT_NE(uiOldFramebuffer, 0u);

    OvGLContextReplaced();
    pTarget->BeginRender(0);
    pTarget->Clear(1, OvRGBA(0, 0, 255, 255));
    pTarget->EndRender();
    const uint32_t uiNewTexture = pTarget->GetResource()->GetName(0);
    EXPECT_NE(pTarget->m_uiFramebuffer, 0u);
    EXPECT_NE(pTarget->m_uiFramebuffer, uiOldFramebuffer);
    EXPECT_NE(uiNewTexture, uiOldTexture);
    const std::vector<uint8_t> texels = OvGLTestContext::ReadTexture(uiNewTexture, 0);
    ASSERT_EQ(texels.size(), 64u);
    EXPECT_EQ(std::vector<uint8_t>(texels.begin(), texels.begin() + 4), std::vector<uint8_t>({0, 0, 255, 255}));
    // The old ones were not deleted: in a real replacement they died with their context.
    EXPECT_EQ(OvGLTestContext::TextureLevelParameter(uiOldTexture, 0, GL_TEXTURE_WIDTH), 4);
    const GLuint uiFramebuffer = uiOldFramebuffer;
    OvGL().DeleteFramebuffersEXT(1, &uiFramebuffer);
    const GLuint uiTexture = uiOldTexture;
    OvGL().DeleteTextures(1, &uiTexture);
}

TEST_F(GLContextTest, AMeshOfAReplacedContextGetsNewBuffers)
{
    OV_REQUIRE_GL();
    OvResEntity mesh;
    mesh.m_uiVertexCount = 3;
    mesh.m_uiIndexCount = 3;
    OvGLResEntity::CreateBuffers(mesh);
    const uint32_t uiOld = mesh.m_uiVertexBuffer;
    const uint32_t uiOldIndices = mesh.m_uiIndexBuffer;
    ASSERT_NE(uiOld, 0u);
    OvGLResEntity::CreateBuffers(mesh);
    EXPECT_EQ(mesh.m_uiVertexBuffer, uiOld);

    OvGLContextReplaced();
    OvGLResEntity::CreateBuffers(mesh);
    EXPECT_NE(mesh.m_uiVertexBuffer, 0u);
    EXPECT_NE(mesh.m_uiVertexBuffer, uiOld);
    const GLuint auiOld[2] = {uiOld, uiOldIndices};
    OvGL().DeleteBuffersARB(2, auiOld);
    OvGLResEntity::DeleteBuffers(mesh);
}

TEST_F(GLContextTest, ListenersHearEachReplacementUntilTheyAreRemoved)
{
    OV_REQUIRE_GL();
    int iHeard = 0;
    OvGLAddContextListener(&Count, &iHeard);
    OvGLAddContextListener(&Count, &iHeard);   // once only
    const uint32_t uiBefore = OvGLContextGeneration();
    OvGLContextReplaced();
    EXPECT_NE(OvGLContextGeneration(), uiBefore);
    EXPECT_EQ(iHeard, 1);
    OvGLRemoveContextListener(&Count, &iHeard);
    OvGLContextReplaced();
    EXPECT_EQ(iHeard, 1);
}
