// The texture manager as the lower layers reach it: installed by Open, taken out
// by Close; creation with a format word and level count, pixels kept by the
// texture itself; the run-time-data, recent-use and texel-offset queries.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "OvTextureTestFixture.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "runtime/OvTextureCreateInterface.h"

using TextureCreateInterfaceTest = TextureTest;

namespace
{
// The image-capture dummy's kind of picture: 16 x 16, four bytes a texel.
std::vector<uint8_t> Pattern()
{
    // The 1024 bytes run 3, 10, 17, 24 and so on. As 7 is odd, the 256 byte values come up once
    // each before the sequence repeats, so swapped channels or a copy shifted by a texel or a row
    // do not compare equal.
    std::vector<uint8_t> pixels(16 * 16 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7 + 3);
    return pixels;
}
}  // namespace

// Open and Close write one process-wide pointer, so the test saves what was installed before it
// and puts that back at the end.
TEST_F(TextureCreateInterfaceTest, OpenInstallsTheManagerAndCloseTakesItOut)
{
    OvTextureCreateInterface* pBefore = OvGetTextureCreateInterface();
    auto pManager = std::make_unique<OvTextureManager>();
    // The unique_ptr decides when this manager ends, not a reference count, and it gets the same
    // flag as the stack nodes in the tests below.
    pManager->m_uiExtFlags |= Bnf_Static;
    ASSERT_EQ(pManager->Open(), 1);
    EXPECT_EQ(OvGetTextureCreateInterface(), pManager->GetCreateInterface());
    // Close leaves null and does not bring back the interface that was there before Open.
    pManager->Close();
    EXPECT_EQ(OvGetTextureCreateInterface(), nullptr);

    // A manager that goes without Close leaves no dangling interface behind.
    ASSERT_EQ(pManager->Open(), 1);
    pManager.reset();
    EXPECT_EQ(OvGetTextureCreateInterface(), nullptr);
    OvSetTextureCreateInterface(pBefore);
}

TEST_F(TextureCreateInterfaceTest, CreationMapsFormatWordAndLevelCountAndKeepsItsOwnPixels)
{
    OvTextureCreateInterface* pTextures = m_pManager->GetCreateInterface();
    OvNodeBase* pNode = nullptr;
    const std::vector<uint8_t> expected = Pattern();
    {
        std::vector<uint8_t> pixels = Pattern();
        // Format word 1 carries neither the target bit 0x2000 nor a cube bit. The level count 0 is
        // stored as it is given.
        pNode = Hold(pTextures->CreateTexture("OvImageCaptureDeviceDummy", 16, 16, 1, 0, pixels.data(), nullptr));
        // The caller's buffer goes at once, as the capture device's does.
        std::fill(pixels.begin(), pixels.end(), uint8_t(0xEE));
    }
    auto* pDef = dynamic_cast<OvDefTextureNode*>(pNode);
    ASSERT_NE(pDef, nullptr);
    EXPECT_EQ(dynamic_cast<OvDefRenderTargetTextureNode*>(pDef), nullptr);
    EXPECT_STREQ(pDef->GetName(), "OvImageCaptureDeviceDummy");
    // The one reference is the creator's, which Hold takes over for the fixture without adding
    // another.
    EXPECT_EQ(pDef->GetRefCount(), 1);
    EXPECT_EQ(m_pManager->GetFirstDefNode(), pDef);
    OvResTexture* pResource = pDef->GetResource();
    ASSERT_NE(pResource, nullptr);
    EXPECT_EQ(pResource->m_uiWidth, 16u);
    EXPECT_EQ(pResource->m_uiHeight, 16u);
    EXPECT_EQ(pResource->m_uiFormat, 1u);
    EXPECT_EQ(pResource->GetLevelCount(), 0u);
    // One level of 16 x 16 texels at four bytes each is 1024 bytes, so a level count of 0 still
    // gives the data of the top level.
    EXPECT_EQ(pResource->m_uiDataSize, 1024u);
    ASSERT_NE(pResource->m_pData, nullptr);
    EXPECT_EQ(std::memcmp(pResource->m_pData, expected.data(), expected.size()), 0);
    EXPECT_EQ(pTextures->HasRuntimeData(pDef), 1);
    EXPECT_EQ(pTextures->HasRuntimeData(pResource), 1);

    // The OpenGL texture is made later, from the texture's own copy.
    OV_REQUIRE_GL();
    OvResTexture::CreateGLTexture(pResource);
    ASSERT_NE(pResource->GetName(), 0u);
    // Format 1 keeps its bytes in blue, green, red, alpha order. Reading back as GL_BGRA gives the
    // bytes in the order they were passed in, where GL_RGBA would swap the first and third of each
    // texel.
    EXPECT_EQ(OvGLTestContext::ReadTexture(pResource->GetName(), 0, GL_BGRA, GL_UNSIGNED_BYTE), expected);
}

TEST_F(TextureCreateInterfaceTest, TargetsCubesAndExistingResourcesFollowTheFormatWord)
{
    OvTextureCreateInterface* pTextures = m_pManager->GetCreateInterface();
    // 0x2001 is the target bit 0x2000 with format 1. The bit alone picks the render target class,
    // and with no pixels passed the resource keeps none.
    auto* pTarget = dynamic_cast<OvDefTextureNode*>(
        Hold(pTextures->CreateTexture("Target", 64, 32, 0x2001, 3, nullptr, nullptr)));
    ASSERT_NE(dynamic_cast<OvDefRenderTargetTextureNode*>(pTarget), nullptr);
    EXPECT_EQ(pTarget->GetResource()->GetLevelCount(), 3u);
    EXPECT_EQ(pTarget->GetResource()->m_pData, nullptr);

    // A cube map's six faces are all kept.
    std::vector<uint8_t> faces(4 * 4 * 4 * 6);
    // Six faces of 4 x 4 texels at four bytes make 384 bytes, 64 to a face. Neighbouring faces
    // differ (face 0 starts at 0, face 1 at 64), so keeping one face six times would fail the
    // comparison.
    for (size_t i = 0; i < faces.size(); ++i)
        faces[i] = uint8_t(i);
    auto* pCube = dynamic_cast<OvDefTextureNode*>(
        Hold(pTextures->CreateTexture("Cube", 4, 4, 1 | 0x8000 | 0x4000000, 1, faces.data(), nullptr)));
    ASSERT_NE(pCube, nullptr);
    EXPECT_EQ(pCube->GetResource()->m_uiDataSize, faces.size());
    EXPECT_EQ(std::memcmp(pCube->GetResource()->m_pData, faces.data(), faces.size()), 0);
    // 0x3C0 covers both wrap fields. A new definition starts with the flags 330, which is 0x14A
    // and has 0x140 there, so zero shows that the cube format cleared them.
    EXPECT_EQ(pCube->m_uiSamplerFlags & 0x3C0u, 0u) << "a cube map does not wrap";

    // An existing resource is filled instead of a new one.
    auto* pExisting = new OvResTexture;
    auto* pWrapped = dynamic_cast<OvDefTextureNode*>(
        Hold(pTextures->CreateTexture("Wrapped", 8, 8, 1, 1, nullptr, pExisting)));
    ASSERT_NE(pWrapped, nullptr);
    EXPECT_EQ(pWrapped->GetResource(), pExisting);
    EXPECT_EQ(pExisting->m_uiWidth, 8u);

    // Something that is no texture resource makes nothing.
    OvDefNode* pFirst = m_pManager->GetFirstDefNode();
    OvNodeBase notAResource;
    notAResource.m_uiExtFlags |= Bnf_Static;
    EXPECT_EQ(pTextures->CreateTexture("Bad", 8, 8, 1, 1, nullptr, &notAResource), nullptr);
    EXPECT_EQ(m_pManager->GetFirstDefNode(), pFirst);
}

TEST_F(TextureCreateInterfaceTest, QueriesAnswerForADefinitionOrItsResourceAndNothingForOtherNodes)
{
    OvTextureCreateInterface* pTextures = m_pManager->GetCreateInterface();
    auto* pDef =
        dynamic_cast<OvDefTextureNode*>(Hold(pTextures->CreateTexture("T", 4, 4, 0x2001, 1, nullptr, nullptr)));
    ASSERT_NE(pDef, nullptr);
    OvResTexture* pResource = pDef->GetResource();
    // A definition made with 0 has no resource, and so there is no run-time data to report for it.
    OvDefTextureNode* pBare = Hold(m_pManager->CreateEmptyTexture(0));
    OvNodeBase plain;
    plain.m_uiExtFlags |= Bnf_Static;

    struct Case
    {
        uint32_t uiStamp;
        int iUsed;
    };
    // The clock stands at frame 100.
    for (const Case& c : {Case{100, 1}, Case{99, 1}, Case{98, 0}, Case{101, 0}})
    {
        // Only the definition's stamp is set; the query on the resource has to give the same
        // answer.
        pDef->GetRuntime().m_uiFrameStamp = c.uiStamp;
        EXPECT_EQ(pTextures->WasUsedRecently(pDef), c.iUsed) << c.uiStamp;
        EXPECT_EQ(pTextures->WasUsedRecently(pResource), c.iUsed) << c.uiStamp;
    }
    EXPECT_EQ(pTextures->WasUsedRecently(&plain), 0);
    EXPECT_EQ(pTextures->WasUsedRecently(nullptr), 0);

    EXPECT_EQ(pTextures->HasRuntimeData(pBare), 0);
    EXPECT_EQ(pTextures->HasRuntimeData(&plain), 0);
    EXPECT_EQ(pTextures->HasRuntimeData(nullptr), 0);

    // The offset is zero for a definition, for its resource and for a node that is no texture at
    // all, so a caller need not check the kind of node first.
    for (OvNodeBase* pNode : {static_cast<OvNodeBase*>(pDef), static_cast<OvNodeBase*>(pResource), &plain})
    {
        const OvVector4 offset = pTextures->GetTexelOffset(pNode);
        EXPECT_EQ(offset.x, 0.0f);
        EXPECT_EQ(offset.w, 0.0f);
    }
}
