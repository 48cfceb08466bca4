// Package textures through the real texture manager: S3TC images of a UI package
// upload compressed and read back as their colours.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "core/OvStringIdHash.h"
#include "render/gl/OvTextureTestFixture.h"
#include "runtime/OvTextureCreateInterface.h"
#include "ui/UiPackage.h"

using namespace uitest;

namespace
{
using CustomTextureUploadTest = TextureTest;

// Compares byte by byte against a four byte colour repeated over the texels. An empty read counts
// as a failure, since the loop alone would accept it.
bool IsSolid(const std::vector<uint8_t>& texels, const std::vector<uint8_t>& colour)
{
    if (texels.empty())
        return false;
    for (size_t i = 0; i < texels.size(); ++i)
        if (texels[i] != colour[i % 4])
            return false;
    return true;
}
}  // namespace

TEST_F(CustomTextureUploadTest, S3tcImagesOfAPackageUploadAsTheirColours)
{
    OV_REQUIRE_GL();
    OvTextureSizeLevel() = 3;
    // Taken before the manager opens, so that the interface in place earlier can be set again at
    // the end.
    OvTextureCreateInterface* pSaved = OvGetTextureCreateInterface();
    ASSERT_EQ(m_pManager->Open(), 1);
    RegisterCustomTextureHandler();

    TempFolder folder("CustomTextureUploadTest");
    OvUiPackageWriter writer;
    OvUiPtexDesc desc;
    // The values are ARGB and survive compression: colour channels are 0 or 255, which 5 and 6 bit
    // endpoints hold exactly, and Dxt3's 4 bit alpha holds 0x88 as 8 * 17 = 136. Dxt5 keeps 0x4D,
    // 77, as an 8 bit endpoint.
    desc.m_Images.push_back(OvUiMakeDds(8, 8, OvUiDdsFormat::Dxt1, 0xFFFF0000));
    desc.m_Images.push_back(OvUiMakeDds(8, 8, OvUiDdsFormat::Dxt3, 0x8800FF00));
    desc.m_Images.push_back(OvUiMakeDds(8, 8, OvUiDdsFormat::Dxt5, 0x4D0000FF));
    for (uint32_t i = 0; i < 3; ++i)
        desc.m_References.push_back(OvUiTextureReference{"T" + std::to_string(i), 0, false, {}, i});
    OvUiAddPtex(writer.m_Base, desc);
    Write(writer, folder / "Gl");
    UiPackage* pPackage = OpenUiPackage(folder / "Gl", nullptr);
    {
        OvSpinLockGuard guard(ChunkHandlerLock);
        ASSERT_TRUE(LinkUiPackage(pPackage));
    }
    const std::vector<uint8_t> expected[3] = {{255, 0, 0, 255}, {0, 255, 0, 136}, {0, 0, 255, 77}};
    for (uint32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        CustomTextureEntry* pEntry = pPackage->m_CustomTextures.FindTexture(StringIdHash(("T" + std::to_string(i)).c_str()));
        ASSERT_NE(pEntry, nullptr);
        auto* pDef = dynamic_cast<OvDefTextureNode*>(pEntry->m_pTexture);
        ASSERT_NE(pDef, nullptr);
        EXPECT_STREQ(pDef->GetName(), "Vela Tool");
        EXPECT_EQ(pEntry->m_uiWidth, 8u);
        OvResTexture* pResource = pDef->GetResource();
        ASSERT_NE(pResource, nullptr);
        // The GL texture may not exist yet at this point. A name of 0 means none, and reading back
        // needs a real one, so it is made here.
        if (pResource->GetName(0) == 0)
            OvResTexture::CreateGLTexture(pResource);
        ASSERT_NE(pResource->GetName(0), 0u);
        EXPECT_TRUE(IsSolid(OvGLTestContext::ReadTexture(pResource->GetName(0), 0), expected[i]));
    }
    FreeUiPackage(pPackage);
    OvSetTextureCreateInterface(pSaved);
}
