/*
 * Writes small UI packages to disk, links them and checks what becomes of their texture chunks:
 * the format and pixels requested for an image, the id a reference is filed under, and what
 * freeing gives back. Requests go to a recording texture creator held by the fixture, so they can
 * be compared after the link. The sorted id table is also tested alone, and the last test puts a
 * global table behind the package's own.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/OvTestTextureCreate.h"
#include "UiTestSupport.h"
#include "core/OvNodeBase.h"
#include "core/OvStringIdHash.h"
#include "runtime/OvTextureCreateInterface.h"
#include "ui/CustomTextureManager.h"
#include "ui/OvVelaToolManager.h"
#include "ui/UiPackage.h"

using namespace uitest;

namespace
{
class CustomTextureTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterCustomTextureHandler(); }

    // Writes the package to the temp folder, opens it and links it with the chunk handler lock
    // held until the return. The checks here do not stop the test, so the pointer comes back even
    // when linking fails. The caller owns the package and ends with FreeUiPackage.
    UiPackage* Load(const OvUiPackageWriter& writer, const char* pcName)
    {
        Write(writer, m_Folder / pcName);
        UiPackage* pPackage = OpenUiPackage(m_Folder / pcName, nullptr);
        OvSpinLockGuard guard(ChunkHandlerLock);
        EXPECT_TRUE(LinkUiPackage(pPackage));
        EXPECT_TRUE(pPackage->m_bBaseSetLinked);
        return pPackage;
    }

    TempFolder m_Folder{"CustomTextureTest"};
    OvTestTextureCreate m_Textures;
};

// The image index counts within the reference's own chunk, not across the package. fU marks the
// first corner, which tells two references of one name apart.
OvUiTextureReference Ref(const char* pcName, uint32_t uiImage, float fU = 0.0f)
{
    OvUiTextureReference ref;
    ref.m_Name = pcName;
    ref.m_uiImage = uiImage;
    ref.m_afCornerUV[0] = fU;
    return ref;
}
}  // namespace

TEST_F(CustomTextureTest, EachPixelFormatGetsItsFormatWordAndThePixelsAfterTheHeader)
{
    // The order matters: image i of the chunk, request i of the creator and case i are compared
    // with one another. Dxt2 and Dxt4 expect format word 0; a request is still made for them, but
    // without pixels.
    const struct
    {
        OvUiDdsFormat m_eFormat;
        uint32_t m_uiFormatWord;
        uint32_t m_uiResourceFlag;
    } cases[] = {{OvUiDdsFormat::Dxt1, 0x405, 0x40000}, {OvUiDdsFormat::Dxt3, 0x401, 0x20000},
                 {OvUiDdsFormat::Dxt5, 0x200401, 0x20000}, {OvUiDdsFormat::Dxt2, 0, 0},
                 {OvUiDdsFormat::Dxt4, 0, 0},              {OvUiDdsFormat::Rgb24, 5, 0},
                 {OvUiDdsFormat::Argb32, 1, 0}};
    OvUiPtexDesc desc;
    for (const auto& c : cases)
    {
        desc.m_Images.push_back(OvUiMakeDds(8, 4, c.m_eFormat, 0x80C04020));
        const UiTextureFormat format = ChooseCustomTextureFormat(desc.m_Images.back().data());
        EXPECT_EQ(format.m_uiFormatWord, c.m_uiFormatWord);
        EXPECT_EQ(format.m_uiResourceFlag, c.m_uiResourceFlag);
    }
    OvUiPackageWriter writer;
    OvUiAddPtex(writer.m_Base, desc);
    UiPackage* pPackage = Load(writer, "Formats");
    ASSERT_EQ(m_Textures.m_Requests.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        const OvTestTextureCreate::Request& request = m_Textures.m_Requests[i];
        EXPECT_EQ(request.m_Name, "Vela Tool");
        EXPECT_EQ(request.m_uiWidth, 8u);
        EXPECT_EQ(request.m_uiHeight, 4u);
        EXPECT_EQ(request.m_uiLevelCount, 0u);
        EXPECT_EQ(request.m_uiFormatWord, cases[i].m_uiFormatWord);
        const std::vector<uint8_t>& image = desc.m_Images[i];
        // A DDS file starts with a 4 byte magic and a 124 byte header, so the pixels begin at byte
        // 128.
        std::vector<uint8_t> expected(image.begin() + 128, image.end());
        if (cases[i].m_eFormat == OvUiDdsFormat::Rgb24)   // widened to four bytes a texel
        {
            expected.clear();
            for (size_t t = 128; t + 3 <= image.size(); t += 3)
                expected.insert(expected.end(), {image[t], image[t + 1], image[t + 2], 0xFF});
        }
        if (cases[i].m_uiFormatWord == 0)
            expected.clear();
        EXPECT_EQ(request.m_Pixels, expected);
    }
    const CustomTextureStore& store = pPackage->m_CustomTextures.GetStore();
    ASSERT_EQ(store.m_Images.size(), std::size(cases));
    EXPECT_EQ(store.m_Images[0]->m_pTexture, m_Textures.m_Requests[0].m_pTexture);
    EXPECT_EQ(store.m_Images[0]->m_uiWidth, 8u);
    FreeUiPackage(pPackage);
}

TEST_F(CustomTextureTest, ReferencesAreFiledByIdWithIndicesRelativeToTheirChunk)
{
    OvUiPackageWriter writer;
    OvUiPtexDesc none;   // R = 0: images made, nothing filed
    none.m_Images.push_back(OvUiMakeDds(4, 4, OvUiDdsFormat::Dxt1, 0xFFFFFFFF));
    OvUiAddPtex(writer.m_Base, none);
    OvUiPtexDesc three;
    for (uint32_t w : {4u, 8u, 16u})
        three.m_Images.push_back(OvUiMakeDds(w, 4, OvUiDdsFormat::Argb32, 0xFF000000));
    // Both references use one name. The first points at the image 4 wide and the second at the one
    // 16 wide, so the width and the corner value show which was kept.
    three.m_References = {Ref("Same", 0, 0.25f), Ref("Same", 2, 0.75f)};
    OvUiAddPtex(writer.m_Base, three);
    OvUiPtexDesc later;
    later.m_Images.push_back(OvUiMakeDds(32, 4, OvUiDdsFormat::Argb32, 0xFF000000));
    later.m_Images.push_back(OvUiMakeDds(64, 8, OvUiDdsFormat::Argb32, 0xFF000000));
    // Index 1 here means the image 64 wide: the two earlier chunks brought 1 + 3 = 4 images, so it
    // ends up as image 5 of the store.
    later.m_References = {Ref("Second", 1)};
    OvUiAddPtex(writer.m_Base, later);
    UiPackage* pPackage = Load(writer, "Refs");

    const CustomTextureStore& store = pPackage->m_CustomTextures.GetStore();
    ASSERT_EQ(store.m_Images.size(), 6u);
    EXPECT_EQ(store.m_Table.m_uiCount, 2u);
    EXPECT_EQ(store.m_Table.m_uiCapacity, 1024u);
    CustomTextureEntry* pSame = pPackage->m_CustomTextures.FindTexture(StringIdHash("Same"));
    ASSERT_NE(pSame, nullptr);
    EXPECT_EQ(pSame->m_afCornerUV[0], 0.25f);   // the first filed
    EXPECT_EQ(pSame->m_pTexture, store.m_Images[1]->m_pTexture);
    EXPECT_EQ(pSame->m_uiWidth, 4u);
    CustomTextureEntry* pSecond = pPackage->m_CustomTextures.FindTexture(StringIdHash("Second"));
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(pSecond->m_pTexture, store.m_Images[5]->m_pTexture);   // 4 + 1
    EXPECT_EQ(pSecond->m_uiWidth, 64u);
    EXPECT_EQ(pSecond->m_uiHeight, 8u);
    EXPECT_EQ(pPackage->m_CustomTextures.FindTexture(StringIdHash("Missing")), nullptr);

    // Freeing releases every texture made: only the texture manager's own references stay.
    FreeUiPackage(pPackage);
    ASSERT_EQ(m_Textures.m_Requests.size(), 6u);
    for (const OvTestTextureCreate::Request& request : m_Textures.m_Requests)
        EXPECT_EQ(request.m_pTexture->GetRefCount(), 1);
}

TEST_F(CustomTextureTest, ATextureThatCannotBeMadeLeavesEntriesOfSizeZero)
{
    // Must be set before Load, because textures are made while the package is linked.
    m_Textures.m_bFail = 1;
    OvUiPackageWriter writer;
    OvUiPtexDesc desc;
    desc.m_Images.push_back(OvUiMakeDds(4, 4, OvUiDdsFormat::Dxt5, 0xFFFFFFFF));
    desc.m_References = {Ref("T", 0)};
    OvUiAddPtex(writer.m_Base, desc);
    UiPackage* pPackage = Load(writer, "Fail");
    CustomTextureEntry* pEntry = pPackage->m_CustomTextures.FindTexture(StringIdHash("T"));
    // The reference is filed all the same, so a found entry does not mean a usable texture: its
    // pointer may be null.
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(pEntry->m_pTexture, nullptr);
    EXPECT_EQ(pEntry->m_uiWidth, 0u);
    FreeUiPackage(pPackage);
}

TEST(CustomTextureTableTest, SortedUnsignedGrowsByStepAndFreesWhenEmpty)
{
    CustomTextureTable table;
    // The table keeps pointers to the entries and does not own them, so entries on the stack will
    // do and one entry may be filed under many ids.
    CustomTextureEntry a, b, c;
    EXPECT_TRUE(table.Insert(0xFFFFFFFFu, &a));
    EXPECT_TRUE(table.Insert(1, &b));
    // As signed numbers 0x80000000 and 0xFFFFFFFF would be negative and sort before 1; the order
    // checked below is unsigned.
    EXPECT_TRUE(table.Insert(0x80000000u, &c));
    EXPECT_FALSE(table.Insert(1, &a));
    ASSERT_EQ(table.m_uiCount, 3u);
    EXPECT_EQ(table.m_pItems[0].m_uiId, 1u);
    EXPECT_EQ(table.m_pItems[1].m_uiId, 0x80000000u);
    EXPECT_EQ(table.m_pItems[2].m_uiId, 0xFFFFFFFFu);
    EXPECT_EQ(table.Find(1), &b);
    EXPECT_EQ(table.Find(2), nullptr);
    EXPECT_EQ(table.m_uiCapacity, 1024u);

    // The ids 100 to 1199 fall between 1 and 0x80000000. With the first three that makes 1103
    // entries, more than 1024, so one more step of 1024 is added.
    for (uint32_t i = 0; i < 1100; ++i)
        table.Insert(100 + i, &a);
    EXPECT_EQ(table.m_uiCapacity, 2048u);
    for (uint32_t i = 0; i < 1100; ++i)
        EXPECT_TRUE(table.Remove(100 + i));
    EXPECT_EQ(table.m_uiCapacity, 1024u);
    EXPECT_EQ(table.m_pItems[3].m_uiId, 0u);   // cleared past the count
    EXPECT_FALSE(table.Remove(5));
    for (uint32_t id : {1u, 0x80000000u, 0xFFFFFFFFu})
        EXPECT_TRUE(table.Remove(id));
    EXPECT_EQ(table.m_pItems, nullptr);
    EXPECT_EQ(table.m_uiCapacity, 0u);
    EXPECT_TRUE(table.Insert(7, &a));
    EXPECT_EQ(table.m_uiCapacity, 1024u);
}

TEST_F(CustomTextureTest, APackageFindsItsOwnBeforeTheGlobalTableAndTheGlobalOnesOtherwise)
{
    OvVelaToolManager manager;
    manager.m_uiExtFlags |= Bnf_Static;
    OvNodeBase* pSaved = OvVelaToolManager::s_pInstance;
    OvVelaToolManager::s_pInstance = &manager;
    // The global table holds plain pointers to these two, and they are destroyed before the
    // manager, which was declared earlier. That is why the table is cleared at the end of the
    // test.
    CustomTextureEntry globalBoth, globalOnly;
    manager.GetGlobalTextures().Insert(StringIdHash("Both"), &globalBoth);
    manager.GetGlobalTextures().Insert(StringIdHash("GlobalOnly"), &globalOnly);

    OvUiPackageWriter writer;
    OvUiPtexDesc desc;
    desc.m_Images.push_back(OvUiMakeDds(4, 4, OvUiDdsFormat::Dxt3, 0xFFFFFFFF));
    desc.m_References = {Ref("Both", 0)};
    OvUiAddPtex(writer.m_Base, desc);
    UiPackage* pPackage = Load(writer, "Global");
    CustomTextureEntry* pOwn = pPackage->m_CustomTextures.FindTexture(StringIdHash("Both"));
    ASSERT_NE(pOwn, nullptr);
    EXPECT_NE(pOwn, &globalBoth);
    EXPECT_EQ(OvVelaToolManager::FindGlobalTextures()->Find(StringIdHash("Both")), &globalBoth);
    EXPECT_EQ(pPackage->m_CustomTextures.FindTexture(StringIdHash("GlobalOnly")), &globalOnly);
    FreeUiPackage(pPackage);

    // The instance pointer must be put back before the local manager goes out of scope.
    OvVelaToolManager::s_pInstance = pSaved;
    manager.GetGlobalTextures().Clear();
}
