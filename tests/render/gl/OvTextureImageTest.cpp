// Textures loaded from definition images written by the packer: the header and
// resource records, sharing of equal resources, the animation record, the checks
// of the pixel-data range, and the data-size check at creation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "OvTestImageLoad.h"
#include "OvTextureTestFixture.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "runtime/OvDefFileNode.h"
#include "runtime/OvFileManager.h"
#include "tools/pack/OvImageWriter.h"
#include "tools/pack/OvPackTextureHeaders.h"

namespace
{
// Each test writes its images to a folder of its own and puts its own tag before its texture
// names, so a lookup by name cannot meet a texture of another test.
class TextureImageTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // The counter separates the tests of one process, and the process id separates test
        // processes that run side by side in the same temporary directory.
        static int s_iCounter = 0;
        m_Folder = std::filesystem::temp_directory_path() /
                   ("ovtexture-" + std::to_string(getpid()) + "-" + std::to_string(++s_iCounter));
        std::filesystem::create_directories(m_Folder);
        m_Tag = "Img" + std::to_string(s_iCounter);
    }
    void TearDown() override
    {
        // The loaded roots are released before the base class takes its own state down, and the
        // folder goes last. The error_code form of remove_all reports a failed removal without
        // throwing.
        for (OvNodeBase* pRoot : m_Roots)
            OvNodeBase::Release(pRoot);
        m_Roots.clear();
        TextureTest::TearDown();
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
    }
    // Writes and loads the image; the root (held by the fixture) or null, with the
    // loader's message.
    OvDefFileNode* Load(OvImageWriter& rWriter, const std::string& name, std::string* pMessage = nullptr)
    {
        return OvTestLoadImageFile(rWriter, m_Folder, name, m_Roots, pMessage);
    }
    // The lookup hands over a reference, which is given back at once. The result is therefore
    // borrowed: it stays valid only as long as something else, such as the loaded root, keeps the
    // definition. An unknown name, or a definition that is no texture, gives null.
    OvDefTextureNode* Find(const std::string& name)
    {
        OvDefNode* pDef = m_pManager->FindDefNodeByName(name.c_str());
        OvNodeBase::Release(pDef);
        return dynamic_cast<OvDefTextureNode*>(pDef);
    }
    // The three levels are 4 x 4, 2 x 2 and 1 x 1, 21 texels or 84 bytes in all. Textures made
    // here have equal data sizes, so the key decides whether two of them share a resource.
    static OvPackTexture Solid(const std::string& name, uint8_t ucRed, uint32_t uiKey)
    {
        OvPackTexture texture;
        texture.m_Name = name;
        texture.m_uiWidth = 4;
        texture.m_uiHeight = 4;
        texture.m_uiFormat = 5;
        texture.m_uiLevelsAndFrames = OvPackLevelsAndFrames(3);
        texture.m_uiIdentityKey = uiKey;
        texture.m_Pixels = OvPackSolidLevels(4, 4, 3, {{ucRed, 20, 30, 255}});
        return texture;
    }

    std::filesystem::path m_Folder;
    std::string m_Tag;
    std::vector<OvNodeBase*> m_Roots;
};
}  // namespace

TEST_F(TextureImageTest, ALoadedTextureIsARenderTargetClassDefinitionWithItsRecordsAndPixels)
{
    OV_REQUIRE_GL();
    // With this setting every level is uploaded, which the read of level 2 below depends on.
    OvTextureSizeLevel() = 3;
    OvImageWriter writer;
    OvPackTexture plain = Solid(m_Tag + "Plain", 200, 1);
    // 0x2CA, the bias and the border colour are chosen values; the flags differ from the 0x14A a
    // created texture starts with, so a field that was not copied from the record shows up.
    plain.m_uiSamplerFlags = 0x2CA;
    plain.m_fMipMapBias = 1.5f;
    plain.m_uiBorderColour = 0x80112233u;
    OvPackAddTexture(writer, plain);
    OvPackTexture animated = Solid(m_Tag + "Animated", 100, 2);
    animated.m_bHasAnimation = true;
    animated.m_Animation.m_uiLastFrame = 3;
    animated.m_Animation.m_fScrollSpeedU = 0.75f;
    animated.m_Animation.m_fScaleU = 1.0f;
    animated.m_Animation.m_fScaleV = 1.0f;
    OvPackAddTexture(writer, animated);
    ASSERT_NE(Load(writer, "plain"), nullptr);

    // Format 5 has no target bit, yet a loaded definition is of the render target class. Only
    // textures made by CreateTexture pick their class from the format word.
    auto* pPlain = dynamic_cast<OvDefRenderTargetTextureNode*>(Find(m_Tag + "Plain"));
    ASSERT_NE(pPlain, nullptr);
    EXPECT_EQ(pPlain->m_uiSamplerFlags, 0x2CAu);
    EXPECT_FLOAT_EQ(pPlain->m_fMipMapBias, 1.5f);
    EXPECT_EQ(pPlain->m_BorderColour.GetWord(), 0x80112233u);
    EXPECT_EQ(pPlain->m_uiBaseFlags & OV_TEXTURE_ANIMATED, 0u);
    EXPECT_EQ(pPlain->GetAnimation(), nullptr);
    OvResTexture* pResource = pPlain->GetResource();
    ASSERT_NE(pResource, nullptr);
    EXPECT_EQ(pResource->m_uiWidth, 4u);
    EXPECT_EQ(pResource->GetLevelCount(), 3u);
    EXPECT_EQ(pResource->m_uiDataSize, 4u * (16 + 4 + 1));
    EXPECT_TRUE(pResource->IsFromFile());
    OvResTexture::CreateGLTexture(pResource);
    // Level 2 is a single texel, so the four bytes compared here also show that the last level of
    // the chain reached OpenGL.
    const std::vector<uint8_t> texels = OvGLTestContext::ReadTexture(pResource->GetName(0), 2);
    EXPECT_EQ(texels, (std::vector<uint8_t>{200, 20, 30, 255}));

    OvDefTextureNode* pAnimated = Find(m_Tag + "Animated");
    ASSERT_NE(pAnimated, nullptr);
    EXPECT_NE(pAnimated->m_uiBaseFlags & OV_TEXTURE_ANIMATED, 0u);
    ASSERT_NE(pAnimated->GetAnimation(), nullptr);
    EXPECT_EQ(pAnimated->GetAnimation()->m_uiLastFrame, 3u);
    EXPECT_FLOAT_EQ(pAnimated->GetAnimation()->m_fScrollSpeedU, 0.75f);
}

TEST_F(TextureImageTest, EqualLoadedTexturesShareOneResource)
{
    OvImageWriter writer;
    // All three have the same pixels and the same size. Only the key of the third differs, which
    // is enough to give it a resource of its own.
    OvPackAddTexture(writer, Solid(m_Tag + "First", 1, 77));
    OvPackAddTexture(writer, Solid(m_Tag + "Second", 1, 77));
    OvPackAddTexture(writer, Solid(m_Tag + "OtherKey", 1, 78));
    ASSERT_NE(Load(writer, "shared"), nullptr);
    OvDefTextureNode* pFirst = Find(m_Tag + "First");
    OvDefTextureNode* pSecond = Find(m_Tag + "Second");
    OvDefTextureNode* pOther = Find(m_Tag + "OtherKey");
    ASSERT_TRUE(pFirst && pSecond && pOther);
    EXPECT_EQ(pFirst->GetResource(), pSecond->GetResource());
    EXPECT_NE(pOther->GetResource(), pFirst->GetResource());
    // The two references belong to the two definitions; the loader's search for an equal resource
    // leaves none behind.
    EXPECT_EQ(pFirst->GetResource()->GetRefCount(), 2);
}

TEST_F(TextureImageTest, PixelDataOutsideTheBlockOrAnAnimationSlotOutsideTheImageRefusesTheImage)
{
    {
        OvImageWriter writer;
        OvPackTexture texture = Solid(m_Tag + "Long", 1, 5);
        // The record claims 1048576 bytes where the block holds 84, so the range check has to
        // refuse the image before the pixels are used.
        texture.m_bSetDataSize = true;
        texture.m_uiDataSize = 1u << 20;
        OvPackAddTexture(writer, texture);
        std::string message;
        EXPECT_EQ(Load(writer, "long", &message), nullptr);
        EXPECT_NE(message.find("long.Epc"), std::string::npos) << message;
        EXPECT_NE(message.find("pixel data"), std::string::npos) << message;
        // A refused image leaves no definition that could still be found by name.
        EXPECT_EQ(Find(m_Tag + "Long"), nullptr);
    }
    {
        // The slot points at the last four bytes of the image: no 48-byte record fits.
        OvImageWriter tail;
        OvPackHeader late = OvPackTextureHeader(Solid(m_Tag + "Anim", 1, 6));
        late.m_ExtraPointers.emplace_back(116u, OvPackRef("end"));
        // The header is added by hand because its animation slot, at offset 116, has to point at a
        // label. The label itself comes into being when the customise step appends the four-byte
        // tail.
        tail.AddHeader(late);
        tail.m_Customise = [](OvPackBlock& rBlock) { rBlock.AppendTail("end", {0, 0, 0, 0}); };
        std::string message;
        EXPECT_EQ(Load(tail, "anim", &message), nullptr);
        EXPECT_NE(message.find("animation record"), std::string::npos) << message;
    }
}

TEST_F(TextureImageTest, ALoadedTextureWithTooLittleDataForItsLevelsGetsNoTexture)
{
    OV_REQUIRE_GL();
    OvTextureSizeLevel() = 3;
    OvImageWriter writer;
    OvPackTexture texture = Solid(m_Tag + "Short", 1, 9);
    texture.m_uiLevelsAndFrames = OvPackLevelsAndFrames(4);   // a fourth level the data does not hold
    OvPackAddTexture(writer, texture);
    // The load itself succeeds, since the pixel range lies inside the block. The size is compared
    // with the levels only when the OpenGL texture is made.
    ASSERT_NE(Load(writer, "short"), nullptr);
    OvDefTextureNode* pDef = Find(m_Tag + "Short");
    ASSERT_NE(pDef, nullptr);
    // The refusal is printed to standard output, so the capture starts just before the call and
    // the text must name the texture. The OpenGL name stays 0.
    testing::internal::CaptureStdout();
    OvResTexture::CreateGLTexture(pDef->GetResource());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(m_Tag + "Short"), std::string::npos) << out;
    EXPECT_EQ(pDef->GetResource()->GetName(0), 0u);
}

TEST_F(TextureImageTest, ALoadedFloatTextureWithDataForFourBytesATexelGetsNoTexture)
{
    // Rows 10, 16 and 17 read 8, 8 and 16 bytes a texel: four-byte data would be
    // read past its end.
    OV_REQUIRE_GL();
    OvTextureSizeLevel() = 3;
    // The 84 bytes fall short in each case: 21 texels need 168 bytes at eight a texel and 336 at
    // sixteen.
    for (uint32_t uiFormat : {10u, 16u, 17u})
    {
        SCOPED_TRACE(uiFormat);
        const std::string name = m_Tag + "Float" + std::to_string(uiFormat);
        OvImageWriter writer;
        // The keys become 30, 36 and 37. The earlier images stay loaded and all have the same data
        // size, so an equal key would let a later texture share an earlier resource and the new
        // format would go untested.
        OvPackTexture texture = Solid(name, 1, 20 + uiFormat);
        texture.m_uiFormat = uiFormat;
        OvPackAddTexture(writer, texture);
        ASSERT_NE(Load(writer, "float" + std::to_string(uiFormat)), nullptr);
        OvDefTextureNode* pDef = Find(name);
        ASSERT_NE(pDef, nullptr);
        testing::internal::CaptureStdout();
        OvResTexture::CreateGLTexture(pDef->GetResource());
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(name), std::string::npos) << out;
        EXPECT_EQ(pDef->GetResource()->GetName(0), 0u);
    }
}
