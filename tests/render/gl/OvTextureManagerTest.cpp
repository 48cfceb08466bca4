// The texture manager and its records: format names, creation, the chunk header,
// attaching resources, sharing equal loaded resources, the built-in textures and
// the reset of the texture stages.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "OvTextureTestFixture.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvString.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvResTextureHeader.h"

using TextureManagerTest = TextureTest;

TEST(TextureFormatNames, NamesFollowTheTableWithTheCompressedAndLinearMarks)
{
    struct Case
    {
        uint32_t uiFormat;
        const char* pcName;
    };
    // The low bits pick the name and two higher bits add marks: 0x400 gives ":Compressed" and
    // 0x20000000 gives ":Linear", in that order. The target bit 0x2000 leaves the name of row 11
    // as it is. Rows without a name, such as 3, 17 and 31, give "Unknown", while 0 has a name of
    // its own.
    for (const Case& c : {Case{0, "OvTF_INVALID"}, Case{1, "OvTF_ARGB8888"}, Case{3, "Unknown"}, Case{16, "OvTF_G16R16F"},
                          Case{17, "Unknown"}, Case{31, "Unknown"}, Case{1 | 0x400 | 0x20000000, "OvTF_ARGB8888:Compressed:Linear"},
                          Case{11 | 0x2000, "OvTF_TILED_XRGB8888"}, Case{6 | 0x20000000, "OvTF_RGB565:Linear"}})
    {
        OvResTexture resource;
        resource.m_uiFormat = c.uiFormat;
        EXPECT_STREQ(TextureFormatName(&resource).GetCString(), c.pcName) << c.uiFormat;
    }
}

TEST_F(TextureManagerTest, CreatedTexturesAreRenderTargetsOnlyWithTheTargetBitAndKeepTheLowFourLevelBits)
{
    const uint8_t aucPixels[4] = {1, 2, 3, 4};
    // The level count 17 is 0x11, and its low four bits are 1, so the resource reports one level.
    // The 5 passed for the target below fits in four bits and stays 5.
    OvDefTextureNode* pPlain = Hold(m_pManager->CreateTexture("Plain", 1, 1, 1, 17, aucPixels, nullptr));
    ASSERT_NE(pPlain, nullptr);
    EXPECT_EQ(dynamic_cast<OvDefRenderTargetTextureNode*>(pPlain), nullptr);
    EXPECT_STREQ(pPlain->GetName(), "Plain");
    EXPECT_EQ(pPlain->GetRefCount(), 1);
    // A created definition goes to the front of the manager's list; the target made next takes
    // that place in turn.
    EXPECT_EQ(m_pManager->GetFirstDefNode(), pPlain);
    OvResTexture* pResource = pPlain->GetResource();
    ASSERT_NE(pResource, nullptr);
    EXPECT_EQ(pResource->GetLevelCount(), 1u);
    EXPECT_EQ(pResource->m_uiWidth, 1u);
    // The texture's own copy: its OpenGL texture is made at the first draw.
    ASSERT_NE(pResource->m_pData, nullptr);
    EXPECT_NE(pResource->m_pData, aucPixels);
    EXPECT_EQ(std::memcmp(pResource->m_pData, aucPixels, sizeof(aucPixels)), 0);
    // The resource points back at its definition and has its run-time data straight away, before
    // any OpenGL texture exists.
    EXPECT_EQ(pResource->GetDefinition(), pPlain);
    EXPECT_NE(pResource->GetRuntimeData(), nullptr);
    // 330 is 0x14A: 0x140 in the wrap fields and 0x0A in the filter field.
    EXPECT_EQ(pPlain->m_uiSamplerFlags, 330u);

    OvDefTextureNode* pTarget = Hold(m_pManager->CreateTexture("Target", 64, 32, 1 | 0x2000, 5, nullptr, nullptr));
    ASSERT_NE(dynamic_cast<OvDefRenderTargetTextureNode*>(pTarget), nullptr);
    EXPECT_EQ(pTarget->GetResource()->GetLevelCount(), 5u);
    EXPECT_EQ(m_pManager->GetFirstDefNode(), pTarget);

    // An argument of 1 gives the definition an empty resource, with no size and no pixels, and 0
    // gives it none at all. Code that takes a definition from here must be ready for a null
    // resource.
    OvDefTextureNode* pEmpty = Hold(m_pManager->CreateEmptyTexture(1));
    ASSERT_NE(pEmpty->GetResource(), nullptr);
    EXPECT_EQ(pEmpty->GetResource()->m_uiWidth, 0u);
    EXPECT_EQ(pEmpty->GetResource()->m_pData, nullptr);
    EXPECT_EQ(Hold(m_pManager->CreateEmptyTexture(0))->GetResource(), nullptr);
}

TEST_F(TextureManagerTest, PixelsOfACallerBufferThatIsGoneAreStillTheOnesUploaded)
{
    // Sized by the upload (4 x 4, two levels: 80 bytes) or by the creator.
    struct Case
    {
        const char* m_pcWhat;
        uint32_t m_uiLevels;
        uint32_t m_uiDataSize;
        size_t m_uiKept;
    };
    std::vector<std::pair<OvResTexture*, std::vector<uint8_t>>> made;
    // With a data size of 0 the copy is sized from the levels: 4 x 4 x 4 = 64 bytes and 2 x 2 x 4
    // = 16, so 80. With 64 given, 64 bytes are kept.
    for (const Case& c : {Case{"upload-sized", 2, 0, 80}, Case{"creator-sized", 1, 64, 64}})
    {
        SCOPED_TRACE(c.m_pcWhat);
        std::vector<uint8_t> expected(c.m_uiKept);
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = uint8_t(i * 13 + 1);
        OvDefTextureNode* pTexture = nullptr;
        {
            // The buffer is overwritten and then freed at the end of the block. A texture that had
            // kept the caller's pointer would read 0xEE or freed memory, never the expected bytes.
            auto pPixels = std::make_unique<std::vector<uint8_t>>(expected);
            pTexture = Make(c.m_pcWhat, 4, 4, 1, c.m_uiLevels, pPixels->data(), 0, c.m_uiDataSize);
            std::fill(pPixels->begin(), pPixels->end(), uint8_t(0xEE));
        }
        ASSERT_NE(pTexture, nullptr);
        OvResTexture* pResource = pTexture->GetResource();
        ASSERT_NE(pResource->m_pData, nullptr);
        // The field keeps what the creator passed. The 80 bytes worked out for the first case are
        // not written back, so 0 here does not mean that there is no data.
        EXPECT_EQ(pResource->m_uiDataSize, c.m_uiDataSize);
        EXPECT_EQ(std::memcmp(pResource->m_pData, expected.data(), expected.size()), 0);
        // Only level 0 is read back later, and it is 4 x 4 x 4 = 64 bytes in both cases.
        expected.resize(64);   // the top level
        made.emplace_back(pResource, expected);
    }

    // The OpenGL textures are made later, from the textures' own copies.
    OV_REQUIRE_GL();
    OvTextureSizeLevel() = 3;   // every level uploaded
    for (const auto& [pResource, top] : made)
    {
        OvResTexture::CreateGLTexture(pResource);
        ASSERT_NE(pResource->GetName(), 0u);
        EXPECT_EQ(OvGLTestContext::ReadTexture(pResource->GetName(), 0, GL_BGRA, GL_UNSIGNED_BYTE), top);
    }
}

TEST_F(TextureManagerTest, AttachingACubeResourceClearsBothWrapFieldsAndOtherFormatsKeepThem)
{
    struct Case
    {
        uint32_t uiFormat;
        uint32_t uiWrapAfter;
    };
    // Either of the bits 0x8000 and 0x4000000 is enough on its own to clear the wrap fields. The
    // other formats, a target with 0x10000000 among them, keep the 0x140 of a new definition.
    for (const Case& c : {Case{0x8000, 0}, Case{0x4000000, 0}, Case{0x8000 | 0x4000000 | 1, 0}, Case{1, 0x140},
                          Case{0x2000 | 0x10000000, 0x140}})
    {
        OvDefTextureNode* pDef = Hold(m_pManager->CreateEmptyTexture(0));
        auto* pResource = new OvResTexture;
        // The format is set before the resource is attached because attaching is the step that
        // looks at it.
        pResource->m_uiFormat = c.uiFormat;
        pDef->SetAssociatedNode(pResource);
        EXPECT_EQ(pDef->m_uiSamplerFlags & OV_SAMPLER_WRAP_MASK, c.uiWrapAfter) << c.uiFormat;
        // The filter bits share the word with the wrap bits, so this guards against a clear that
        // takes in too much: 0x14A must become 0x0A for a cube.
        EXPECT_EQ(pDef->m_uiSamplerFlags & OV_SAMPLER_FILTER_MASK, 0x0Au) << c.uiFormat;
    }
}

TEST_F(TextureManagerTest, TheChunkHeaderBuildsARenderTargetClassDefinitionAndCopiesItsRecord)
{
    // Each value set here differs from the usual start value, so the checks below tell a copied
    // field from one left alone.
    OvResTextureHeader plain;
    plain.SetNameText("Stone");
    plain.m_fMipMapBias = -0.5f;
    plain.m_uiSamplerFlags = 0x3CA;
    plain.m_BorderColour = OvRGBA(1, 2, 3, 4);
    auto* pPlain = dynamic_cast<OvDefRenderTargetTextureNode*>(plain.CreateDefNode());
    ASSERT_NE(pPlain, nullptr);
    // CreateDefNode leaves the caller no reference of its own, unlike CreateTexture. The AddRef
    // supplies the one that the fixture gives up for a held node.
    Hold(pPlain)->AddRef();
    EXPECT_STREQ(pPlain->GetName(), "Stone");
    // Header and definition point at each other, which is why the link has to be cut at the end of
    // the test.
    EXPECT_EQ(plain.m_pDefNode, pPlain);
    EXPECT_EQ(pPlain->GetChunkHeader(), &plain);
    EXPECT_FLOAT_EQ(pPlain->m_fMipMapBias, -0.5f);
    EXPECT_EQ(pPlain->m_uiSamplerFlags, 0x3CAu);
    EXPECT_EQ(pPlain->m_BorderColour.GetWord(), OvRGBA(1, 2, 3, 4).GetWord());
    EXPECT_EQ(pPlain->m_uiBaseFlags & OV_TEXTURE_ANIMATED, 0u);
    EXPECT_EQ(pPlain->GetAnimation(), nullptr);

    OvResTextureHeader animated;
    animated.SetNameText("Water");
    animated.m_bHasAnimation = true;
    animated.m_Animation.m_uiLastFrame = 3;
    animated.m_Animation.m_fScrollSpeedU = 0.75f;
    animated.m_Animation.m_fScaleU = 2.0f;
    OvDefTextureNode* pAnimated = Hold(dynamic_cast<OvDefTextureNode*>(animated.CreateDefNode()));
    ASSERT_NE(pAnimated, nullptr);
    pAnimated->AddRef();
    EXPECT_NE(pAnimated->m_uiBaseFlags & OV_TEXTURE_ANIMATED, 0u);
    ASSERT_NE(pAnimated->GetAnimation(), nullptr);
    // The 48-byte record is compared as a whole, so the fields left at their start values have to
    // come across as well.
    EXPECT_EQ(std::memcmp(pAnimated->GetAnimation(), &animated.m_Animation, 48), 0);
    // Loaded definitions go behind the others.
    OvDefNode* pLast = m_pManager->GetFirstDefNode();
    // Created definitions go to the front of the list, so the end has to be found by walking it.
    while (pLast && pLast->m_pNextDef)
        pLast = pLast->m_pNextDef;
    EXPECT_EQ(pLast, pAnimated);
    // The two headers live on this test's stack, while the held definitions last until the fixture
    // releases them. Without this they would keep pointers to headers that are gone.
    pPlain->SetChunkHeader(nullptr);
    pAnimated->SetChunkHeader(nullptr);
}

TEST_F(TextureManagerTest, EqualDataSizeAndKeyShareAResourceButNeverOneWhoseDeletionIsPending)
{
    // The resources have no pixels at all; size and key are enough for the search, which does not
    // compare contents.
    auto MakeKeyed = [this](uint32_t uiSize, uint32_t uiKey) {
        OvDefTextureNode* pDef = Hold(m_pManager->CreateEmptyTexture(1));
        pDef->GetResource()->m_uiDataSize = uiSize;
        pDef->GetResource()->m_uiIdentityKey = uiKey;
        return pDef->GetResource();
    };
    OvResTexture* pOther = MakeKeyed(64, 7);
    // One near miss shares only the size and the next only the key, so a search that compared a
    // single field could return the wrong resource. The loaded resource matches itself too and
    // must be passed over.
    MakeKeyed(64, 8);
    MakeKeyed(32, 7);
    OvResTexture* pLoaded = MakeKeyed(64, 7);

    // The cast picks the overload. This one adds a reference to what it finds, taking the count
    // from 1 to 2, and the caller has to release it.
    OvResTextureBase* pFound = m_pManager->FindDuplicateTexture(static_cast<OvResTextureBase*>(pLoaded));
    EXPECT_EQ(pFound, pOther);
    EXPECT_EQ(pOther->GetRefCount(), 2);
    OvNodeBase::Release(pFound);
    // The loader's form hands no reference over.
    EXPECT_EQ(m_pManager->FindDuplicateTexture(static_cast<OvNodeBase*>(pLoaded)), pOther);
    EXPECT_EQ(pOther->GetRefCount(), 1);

    // A resource about to be deleted must not gain a new user, so the search finds nothing
    // although size and key still match. The flag is taken off again before the fixture releases
    // the node.
    pOther->m_uiExtFlags |= Bnf_DeletePending;
    EXPECT_EQ(m_pManager->FindDuplicateTexture(static_cast<OvResTextureBase*>(pLoaded)), nullptr);
    pOther->m_uiExtFlags &= ~Bnf_DeletePending;
    EXPECT_EQ(m_pManager->FindDuplicateTexture(static_cast<OvResTextureBase*>(nullptr)), nullptr);
}

TEST_F(TextureManagerTest, BuiltInTexturesAreOpaqueWhiteAndOpaqueBlackAtEveryTexel)
{
    OV_REQUIRE_GL();
    ASSERT_EQ(m_pManager->CreateRuntimeData(), 1);
    OvDefTextureNode* pWhite = m_pManager->GetNullWhite();
    OvDefTextureNode* pBlack = m_pManager->GetNullBlack();
    ASSERT_NE(pWhite, nullptr);
    ASSERT_NE(pBlack, nullptr);
    EXPECT_STREQ(pWhite->GetName(), "OvT_NULL_WHITE");
    EXPECT_STREQ(pBlack->GetName(), "OvT_NULL_BLACK");
    // White has the filter bits 0x15 in place of the usual 0x0A, while black keeps the whole start
    // value 330.
    EXPECT_EQ(pWhite->m_uiSamplerFlags & OV_SAMPLER_FILTER_MASK, 0x15u);
    EXPECT_EQ(pBlack->m_uiSamplerFlags, 330u);
    for (OvDefTextureNode* pDef : {pWhite, pBlack})
    {
        OvResTexture::CreateGLTexture(pDef->GetResource());
        const std::vector<uint8_t> texels = OvGLTestContext::ReadTexture(pDef->GetResource()->GetName(0), 0);
        ASSERT_EQ(texels.size(), 16u * 16u * 4u);
        const uint8_t ucColour = pDef == pWhite ? 255 : 0;
        // Every fourth byte is alpha and is 255 in both textures, so a black texel reads 0, 0, 0,
        // 255. The size check before the loop makes sure that all 256 texels are looked at.
        for (size_t i = 0; i < texels.size(); ++i)
            ASSERT_EQ(texels[i], (i % 4 == 3) ? 255 : ucColour) << pDef->GetName() << " byte " << i;
        EXPECT_EQ(pDef->GetResource()->GetLevelCount(), 1u);
    }
    // The manager lets its built-ins go (what DeleteRuntimeData and destruction do).
    m_Held.push_back(m_pManager->m_pNullWhite);
    m_Held.push_back(m_pManager->m_pNullBlack);
    m_pManager->m_pNullWhite = m_pManager->m_pNullBlack = nullptr;
}

TEST_F(TextureManagerTest, ResettingTheStagesClearsBothUnitWordsAndUnbindsEveryUnit)
{
    OV_REQUIRE_GL();
    OvDefTextureNode* pDef = Hold(m_pManager->CreateEmptyTexture(1));
    // Every unit is filled first, so a reset that stops early or skips a unit leaves a pointer
    // behind.
    for (uint32_t i = 0; i < OV_TEXTURE_UNITS; ++i)
    {
        m_pManager->m_apUnitDefinition[i] = pDef;
        m_pManager->m_apUnitResource[i] = pDef->GetResource();
    }
    m_pManager->m_auiUnitSamplerFlags[2] = 7;
    // The recorder starts after the set-up, so the calls counted below are those of the reset
    // alone.
    OvGLRecorder recorder;
    m_pManager->ResetTextureStages();
    for (uint32_t i = 0; i < OV_TEXTURE_UNITS; ++i)
    {
        EXPECT_EQ(m_pManager->m_apUnitDefinition[i], nullptr);
        EXPECT_EQ(m_pManager->m_apUnitResource[i], nullptr);
    }
    // The last applied sampler flags stay.
    EXPECT_EQ(m_pManager->m_auiUnitSamplerFlags[2], 7u);
    const auto units = recorder.Named("glActiveTexture");
    const auto binds = recorder.Named("glBindTexture");
    // Each of the eight units is made active once and gets one bind of texture 0. The last pair
    // shows that the walk ends at unit 7 and that 0 is bound to the 2D target.
    ASSERT_EQ(units.size(), 8u);
    ASSERT_EQ(binds.size(), 8u);
    EXPECT_EQ(units[7].m_Ints[0], GL_TEXTURE7);
    EXPECT_EQ(binds[7].m_Ints, (std::vector<int64_t>{GL_TEXTURE_2D, 0}));
}

TEST_F(TextureManagerTest, ClassRecordsCarryTheirIdsManagerAndAttributes)
{
    struct Case
    {
        OV_RTTI* pRecord;
        OvClassId cId;
        uint32_t uiSize;
    };
    // The sizes are written out as numbers, not taken with sizeof, so a change in what a class
    // record reports fails here.
    for (const Case& c : {Case{&OvTextureManager::s_Rtti, OvMakeClassId("OTXM"), 192},
                          Case{&OvResTexture::s_Rtti, OvMakeClassId("OVTR"), 144},
                          Case{&OvResTextureHeader::s_Rtti, OvMakeClassId("OVTH"), 124},
                          Case{&OvDefTextureNode::s_Rtti, OvMakeClassId("OVDT"), 208}})
    {
        EXPECT_EQ(c.pRecord->GetClassId(), c.cId) << c.pRecord->GetName();
        EXPECT_EQ(c.pRecord->GetHeader()->m_uiObjectSize, c.uiSize) << c.pRecord->GetName();
        // The id has to lead back to the very same record, so two classes with one id would be
        // noticed.
        EXPECT_EQ(m_pManager->FindClassOfId(c.cId), c.pRecord) << c.pRecord->GetName();
    }
    EXPECT_EQ(OvTextureManager::s_Rtti.GetKind(), OV_CLASS_KIND_MANAGER);
    EXPECT_EQ(static_cast<OvNodeBase*>(m_pManager), OvTextureManager::s_pInstance);
    EXPECT_EQ(m_pManager->m_iPriority, -950);
    // The first argument is the class asked about and the second the possible base. The last check
    // turns one pair round to show that a base is not a kind of its derived class.
    EXPECT_TRUE(OV_RTTI::IsKindOf(&OvDefRenderTargetTextureNode::s_Rtti, &OvDefTextureNode::s_Rtti));
    EXPECT_TRUE(OV_RTTI::IsKindOf(&OvResTexture::s_Rtti, &OvResTextureBase::s_Rtti));
    EXPECT_FALSE(OV_RTTI::IsKindOf(&OvDefTextureNode::s_Rtti, &OvDefRenderTargetTextureNode::s_Rtti));

    const OvAttribute& managerRoot = OvTextureManager::s_Rtti.m_RootAttribute;
    const OvAttribute* pBias = managerRoot.FindChild("m_uiTextureQualityBias");
    // The lookup by name can give null, so each attribute is asserted before its type code is
    // read. The names are the registered ones and need not match a field, as "GlobalMipMapBias"
    // and "offset" show.
    ASSERT_NE(pBias, nullptr);
    EXPECT_EQ(pBias->GetTypeCode(), 5u);
    EXPECT_TRUE(pBias->HasFlag(ATTR_NOT_SAVED));
    const OvAttribute* pMip = managerRoot.FindChild("GlobalMipMapBias");
    ASSERT_NE(pMip, nullptr);
    EXPECT_EQ(pMip->GetTypeCode(), 7u);
    EXPECT_STREQ(OvTextureManager::s_Rtti.m_pcCategory, "Gfx");
    const OvAttribute& defRoot = OvDefTextureNode::s_Rtti.m_RootAttribute;
    ASSERT_NE(defRoot.FindChild("offset"), nullptr);
    EXPECT_EQ(defRoot.FindChild("offset")->GetTypeCode(), 14u);
    ASSERT_NE(defRoot.FindChild("alphaGain"), nullptr);
    EXPECT_EQ(defRoot.FindChild("alphaGain")->GetTypeCode(), 7u);
    EXPECT_STREQ(OvDefTextureNode::s_Rtti.m_pcIcon, "Icons/OvTextureNode.bmp");
}
