// Materials loaded from definition images written by the packer: the chunk's
// fields and their corrections, stage textures resolved by chunk-header index
// (empty, missing image data, indices that name no texture, more than eight
// entries), the transparency chunk, the first texture's alpha, the parallax
// vector, baked-lighting substitution by graphics quality, and the refusal of
// stage entries outside the image.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvTestImageLoad.h"
#include "OvTestScreenPool.h"
#include "OvTextureTestFixture.h"
#include "render/gl/OvDefMaterialHeader.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvDefFileNode.h"
#include "runtime/OvFileManager.h"
#include "tools/pack/OvImageWriter.h"
#include "tools/pack/OvPackMaterialHeaders.h"
#include "tools/pack/OvPackTextureHeaders.h"

namespace
{
// Packs texture and material descriptions into an image in memory, loads that image through the
// test loader from a temporary folder and inspects the definitions the loader made. The fixture
// puts its own window manager in place, whose quality level the baked-lighting test varies, and
// puts the earlier one back at the end. Headers are numbered in the order in which a test adds
// them to the writer, textures and materials in one sequence, so the tests reach a loaded node
// through that index. A refused image comes back as a null root, with the reason in an optional
// message.
class LoadTestWindows : public OvWindowManagerBase
{
public:
    // The fixture holds this node by value, not on the heap, so it carries the static flag from
    // construction on.
    LoadTestWindows() { m_uiExtFlags |= Bnf_Static; }
};

// Each test describes its input with Texture and Material, adds it to a writer in a known order,
// calls Load and then looks the results up with MaterialAt and TextureAt. m_Roots collects what
// TearDown has to release.
class MaterialLoadTest : public TextureTest
{
protected:
    // The base fixture has to be up before the texture and material managers are used. The window
    // manager is swapped in before quality is set, and the folder and tag come last, since they
    // depend on nothing else.
    void SetUp() override
    {
        TextureTest::SetUp();
        // The null white texture is what a material without stages and a stage without image data
        // fall back to, so the tests need it to compare against.
        if (!m_pManager->GetNullWhite())
        {
            ASSERT_EQ(m_pManager->CreateRuntimeData(), 1);
        }
        m_pMaterials = OvMaterialManager::Get();
        ASSERT_NE(m_pMaterials, nullptr);
        // Kept for TearDown, because m_Windows dies with the fixture and the global pointer must
        // not outlive it.
        m_pSavedWindows = OvWindowManagerBase::s_pInstance;
        OvWindowManagerBase::s_pInstance = &m_Windows;
        // Level 3 lies above levels 0 and 1, at which baked textures are substituted, so the other
        // tests see the textures they packed.
        SetQuality(3);
        OvTextureSizeLevel() = 3;   // full-size textures
        // The process id separates test processes that run at the same time, and the counter
        // separates tests within one process. The same counter goes into m_Tag, so resource names
        // differ from test to test as well.
        static int s_iCounter = 0;
        m_Folder = std::filesystem::temp_directory_path() /
                   ("ovmaterial-" + std::to_string(getpid()) + "-" + std::to_string(++s_iCounter));
        std::filesystem::create_directories(m_Folder);
        m_Tag = "Mat" + std::to_string(s_iCounter);
    }
    // The order matters: loaded roots go first, then deferred work is flushed, then the screen
    // pool that stages may point into is freed, and then the base fixture closes down. The saved
    // window manager returns after that, while m_Windows still exists.
    void TearDown() override
    {
        for (OvNodeBase* pRoot : m_Roots)
            OvNodeBase::Release(pRoot);
        m_Roots.clear();
        m_App.FlushDeferred();
        m_pPool.reset();
        TextureTest::TearDown();
        OvWindowManagerBase::s_pInstance = m_pSavedWindows;
        std::error_code error;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::filesystem::remove_all(m_Folder, error);
    }
    void SetQuality(uint32_t uiLevel)
    {
        m_Windows.m_Graphics.m_uiGraphicsQuality = uiLevel;
    }
    // Returns null when the image is refused. pMessage, if given, then receives the loader's
    // explanation. The image goes to m_Folder under the given name, so names within one test
    // should differ.
    OvDefFileNode* Load(OvImageWriter& rWriter, const std::string& name, std::string* pMessage = nullptr)
    {
        return OvTestLoadImageFile(rWriter, m_Folder, name, m_Roots, pMessage);
    }
    // The definition made by the image's header number uiIndex.
    static OvDefMaterialNode* MaterialAt(OvDefFileNode* pRoot, uint32_t uiIndex)
    {
        // A null root or header gives null instead of a crash, and the dynamic_cast turns a header
        // that made some other kind of definition into null too. Callers can therefore assert on
        // one pointer.
        const OvChunkHeaderBase* pHeader = pRoot ? pRoot->GetChunkHeader(uiIndex) : nullptr;
        return pHeader ? dynamic_cast<OvDefMaterialNode*>(pHeader->m_pDefNode) : nullptr;
    }
    static OvDefTextureNode* TextureAt(OvDefFileNode* pRoot, uint32_t uiIndex)
    {
        const OvChunkHeaderBase* pHeader = pRoot ? pRoot->GetChunkHeader(uiIndex) : nullptr;
        return pHeader ? dynamic_cast<OvDefTextureNode*>(pHeader->m_pDefNode) : nullptr;
    }
    // The defaults describe a 4 by 4 texture. Callers pass extra bits for the levels word or a
    // whole format word to reach special cases. The identity key is a hash of the name with the
    // low bit set, which keeps it from being zero.
    static OvPackTexture Texture(const std::string& name, uint16_t uiWidth = 4, uint16_t uiHeight = 4,
                                 uint32_t uiLevelsAndFrames = 0, uint32_t uiFormat = 5)
    {
        OvPackTexture texture;
        texture.m_Name = name;
        texture.m_uiWidth = uiWidth;
        texture.m_uiHeight = uiHeight;
        texture.m_uiFormat = uiFormat;
        texture.m_uiLevelsAndFrames = uiLevelsAndFrames | OvPackLevelsAndFrames(1);
        // Distinct keys: equal resources would be shared with other textures.
        texture.m_uiIdentityKey = uint32_t(std::hash<std::string>()(name)) | 1u;
        return texture;
    }
    // The tag in front of the name keeps materials of different tests apart, so expected names
    // have to be built with m_Tag as well.
    OvPackMaterial Material(const std::string& name, std::vector<OvPackMaterialStage> stages = {})
    {
        OvPackMaterial material;
        material.m_Name = m_Tag + name;
        material.m_Stages = std::move(stages);
        return material;
    }

    LoadTestWindows m_Windows;
    OvNodeBase* m_pSavedWindows = nullptr;
    OvMaterialManager* m_pMaterials = nullptr;
    // Made with the fixture, before SetUp runs, and freed in TearDown after the loaded roots,
    // since a stage can hold one of its targets.
    std::unique_ptr<OvTestScreenPool> m_pPool = std::make_unique<OvTestScreenPool>();
    std::filesystem::path m_Folder;
    std::string m_Tag;
    std::vector<OvNodeBase*> m_Roots;
};
}  // namespace

// Packs one material per row with the same extra fields, loads them together and compares each
// with its row. The rows differ in the words that the loader corrects, while the extra fields must
// arrive as they were set.
TEST_F(MaterialLoadTest, ChunkFieldsAreCopiedWithTheirCorrections)
{
    OvImageWriter writer;
    struct Case
    {
        const char* m_pcName;
        uint32_t m_uiState;
        uint32_t m_uiState1;
        uint32_t m_uiKey0;
        uint16_t m_uiSpecularPower;
        // Stored as an integer in which 4096 stands for 1.0: the rows expect 4096 to load as 1.0,
        // 2048 as 0.5 and 0 as 0.0.
        uint16_t m_uiSpecularMul;
        // From here on the fields hold what the loaded material must show, after the corrections.
        uint32_t m_uiExpectState;
        uint32_t m_uiExpectState1;
        uint32_t m_uiExpectKey0;
        float m_fExpectMul;
    };
    // Bits 14 to 16 of the first state word must come out as 2 and the same bits of the second
    // word as 0, whatever was packed. In the first row 0x849C65 already holds 2 there, and or-ing
    // in 5 makes it 7, which loads as 2 again. In the key word, bit 0x80 is dropped and the index
    // above bit 0 is corrected from 30 to 3, so 0x3BD becomes 0x307. Index 24 stays, so 0xB0
    // becomes 0x30.
    const Case cases[] = {
        {"Stencil", 0x849C65u | (5u << 14), 0x1Cu | (3u << 14), 0x106u, 64, 4096, (0x849C65u & ~(7u << 14)) | (2u << 14),
         0x1Cu, 0x106u, 1.0f},
        {"Index30", 0x849C65u, 0x1Cu, (30u << 1) | 1u | 0x80u | 0x300u, 64, 2048, 0x849C65u, 0x1Cu,
         (3u << 1) | 1u | 0x300u, 0.5f},
        {"Index24", 0x0u, 0xFFFFFFFFu, (24u << 1) | 0x80u, 7, 0, 2u << 14, 0xFFFFFFFFu & ~(7u << 14), 24u << 1, 0.0f},
    };
    for (const Case& c : cases)
    {
        OvPackMaterial material = Material(c.m_pcName);
        material.m_uiState = c.m_uiState;
        material.m_uiState1 = c.m_uiState1;
        material.m_uiShaderCodeState = c.m_uiKey0;
        material.m_uiSpecularPower = c.m_uiSpecularPower;
        material.m_uiSpecularMul = c.m_uiSpecularMul;
        material.m_uiParticleWord = 0x00000AB3u;
        material.m_uiChunkWord = 0x00000CDEu;
        // One component is changed in each vector, so the checks below show both that it lands in
        // the right place and that the others keep their defaults, 1 for the multiplier and 0 for
        // the added colour.
        material.m_afColourMul[2] = 0.5f;
        material.m_afColourAdd[0] = 0.25f;
        material.m_fChunkValue = 3.0f;
        material.m_afVsEffectAttribute[1] = 2.0f;
        material.m_afPsEffectAttribute[3] = -2.0f;
        material.m_afLightingVector[0] = 7.0f;
        OvPackAddMaterial(writer, material);
    }
    OvDefFileNode* pRoot = Load(writer, "fields");
    ASSERT_NE(pRoot, nullptr);
    // The image holds nothing but these materials, so header i belongs to row i.
    for (uint32_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        OvDefMaterialNode* pMaterial = MaterialAt(pRoot, i);
        ASSERT_NE(pMaterial, nullptr) << c.m_pcName;
        EXPECT_EQ(pMaterial->GetName(), m_Tag + c.m_pcName);
        EXPECT_EQ(pMaterial->m_BasicState_m_uiState, c.m_uiExpectState) << c.m_pcName;
        EXPECT_EQ(pMaterial->m_BasicState_m_uiState1, c.m_uiExpectState1) << c.m_pcName;
        EXPECT_EQ(pMaterial->m_Key.m_auiWords[0], c.m_uiExpectKey0) << c.m_pcName;
        // The first four constants are the scaled specular multiplier, the power as a plain float,
        // and two ones.
        EXPECT_FLOAT_EQ(pMaterial->m_ConstantBlock.m_Constants[0], c.m_fExpectMul) << c.m_pcName;
        EXPECT_FLOAT_EQ(pMaterial->m_ConstantBlock.m_Constants[1], float(c.m_uiSpecularPower)) << c.m_pcName;
        EXPECT_FLOAT_EQ(pMaterial->m_ConstantBlock.m_Constants[2], 1.0f);
        EXPECT_FLOAT_EQ(pMaterial->m_ConstantBlock.m_Constants[3], 1.0f);
        EXPECT_EQ(pMaterial->m_uiParticleWord, 0x00000AB3u);
        EXPECT_EQ(pMaterial->m_uiChunkWord, 0x00000CDEu);
        EXPECT_EQ(pMaterial->ColourMul, OvfRGBA(1.0f, 1.0f, 0.5f, 1.0f));
        EXPECT_EQ(pMaterial->ColourAdd, OvfRGBA(0.25f, 0.0f, 0.0f, 0.0f));
        EXPECT_FLOAT_EQ(pMaterial->m_fChunkValue, 3.0f);
        EXPECT_FLOAT_EQ(pMaterial->m_ConstantBlock.m_VsEffectAttribute[1], 2.0f);
        EXPECT_FLOAT_EQ(pMaterial->m_ConstantBlock.m_PsEffectAttribute[3], -2.0f);
        EXPECT_FLOAT_EQ(pMaterial->m_LightingVector.x, 7.0f);
        EXPECT_EQ(pMaterial->GetManager(), m_pMaterials);
        // Without stages: one stage with the null white texture.
        ASSERT_EQ(pMaterial->GetStageCount(), 1u);
        EXPECT_EQ(pMaterial->GetStageTexture(0), m_pManager->GetNullWhite());
        // Room is reserved beyond the one stage in use. The check is a lower bound, so a larger
        // reservation passes too.
        EXPECT_GE(pMaterial->m_Stages.GetCapacity(), 16u);
    }
}

// Gives one material a stage for each way an index can resolve or fail, then checks that the
// stages keep their positions and flags. A second material carries more entries than a material
// can take.
TEST_F(MaterialLoadTest, StageTexturesAreResolvedByChunkHeaderIndex)
{
    OvImageWriter writer;
    const uint32_t uiStone = OvPackAddTexture(writer, Texture(m_Tag + "Stone"));
    const uint32_t uiMoss = OvPackAddTexture(writer, Texture(m_Tag + "Moss"));
    // Adds the header alone, without image data. This differs from an index that leads nowhere:
    // the stage gets the null white texture and not a null pointer.
    const uint32_t uiNoData = writer.AddHeader(OvPackTextureHeader(Texture(m_Tag + "NoData")));
    OvPackMaterial material = Material("Wall", {{0x1001u, int32_t(uiMoss)},
                                                {0x2u, -1},
                                                {0x1u, int32_t(uiNoData)},
                                                {0x1u, 99},
                                                {0x1u, 4},   // the material's own header: no texture
                                                {0x3u, int32_t(uiStone)}});
    const uint32_t uiWall = OvPackAddMaterial(writer, material);
    // Stone, Moss and NoData take headers 0 to 2, so the wall must be 3. The literal indices in
    // its stage list and the lookup of the next material at uiWall + 1 rest on this.
    ASSERT_EQ(uiWall, 3u);
    OvPackMaterial nine = Material("Nine");
    for (int i = 0; i < 9; ++i)
        nine.m_Stages.push_back({0x1u, int32_t(uiStone)});
    // This material takes header 4, the index that the wall's fifth stage names. That index exists
    // in the image but leads to a material, so the stage stays without a texture, just as with
    // index 99, which is past the last header.
    OvPackAddMaterial(writer, nine);
    OvDefFileNode* pRoot = Load(writer, "stages");
    ASSERT_NE(pRoot, nullptr);

    OvDefMaterialNode* pWall = MaterialAt(pRoot, uiWall);
    ASSERT_NE(pWall, nullptr);
    // Entries that resolve to nothing still count. If they were dropped, the stone texture would
    // move from stage 5 to a lower one and the operations would apply to the wrong textures.
    ASSERT_EQ(pWall->GetStageCount(), 6u);
    EXPECT_EQ(pWall->GetStageTexture(0), TextureAt(pRoot, uiMoss));
    EXPECT_EQ(pWall->m_Stages[0].m_uiFlags, 0x1001u);
    EXPECT_EQ(pWall->GetStageTexture(1), nullptr);
    // The flags are kept even where the stage has no texture.
    EXPECT_EQ(pWall->m_Stages[1].m_uiFlags, 0x2u);
    EXPECT_EQ(pWall->GetStageTexture(2), m_pManager->GetNullWhite());
    EXPECT_EQ(pWall->GetStageTexture(3), nullptr);
    EXPECT_EQ(pWall->GetStageTexture(4), nullptr);
    EXPECT_EQ(pWall->GetStageTexture(5), TextureAt(pRoot, uiStone));
    EXPECT_EQ(pWall->m_Stages[5].GetOperation(), 3u);

    OvDefMaterialNode* pNine = MaterialAt(pRoot, uiWall + 1);
    ASSERT_NE(pNine, nullptr);
    // Nine entries were packed; the ninth is ignored and the image still loads.
    EXPECT_EQ(pNine->GetStageCount(), 8u);
}

// A bad stage list must refuse the whole image, not just the material. The first image claims too
// many entries, the second has a null stage list.
TEST_F(MaterialLoadTest, StageEntriesOutsideTheImageRefuseIt)
{
    OvImageWriter writer;
    OvPackMaterial material = Material("Broken", {{0x1u, -1}});
    // Overrides the count that would follow from the list: one entry is packed but 1000 are
    // claimed, so reading them would run past the end of the image.
    material.m_bSetStageCount = true;
    material.m_uiStageCount = 1000;
    OvPackAddMaterial(writer, material);
    std::string message;
    EXPECT_EQ(Load(writer, "broken", &message), nullptr);
    EXPECT_NE(message.find("stage entries"), std::string::npos) << message;

    // A fresh writer, so that the first broken material cannot be the cause of the second refusal.
    OvImageWriter nullWriter;
    OvPackMaterial nullStages = Material("NullStages", {{0x1u, -1}});
    nullStages.m_bNullStages = true;
    OvPackAddMaterial(nullWriter, nullStages);
    EXPECT_EQ(Load(nullWriter, "nullstages", &message), nullptr);
}

// The attribute is spelt with different capitals in two materials and is missing in a third.
// Finding it sets m_pTransparencyChunk at load, and PrepareForRender then turns its value into the
// alpha of ColourMul.
TEST_F(MaterialLoadTest, TheTransparencyChunkIsFoundWithoutRegardToCase)
{
    OvImageWriter writer;
    OvPackMaterial material = Material("Glass");
    material.m_Attributes.push_back(OvPackAttribute::Float("TRANSPARENCYr", 0.25f));
    OvPackAddMaterial(writer, material);
    OvPackAddMaterial(writer, Material("Plain"));
    OvPackMaterial animated = Material("Animated");
    animated.m_Attributes.push_back(OvPackAttribute::AnimatedFloat("transparencyR", {0.5f, 1.0f}, {0.0f, 1.0f}, 1.0f));
    OvPackAddMaterial(writer, animated);
    OvDefFileNode* pRoot = Load(writer, "transparency");
    ASSERT_NE(pRoot, nullptr);
    OvDefMaterialNode* pGlass = MaterialAt(pRoot, 0);
    ASSERT_NE(pGlass, nullptr);
    ASSERT_NE(pGlass->m_pTransparencyChunk, nullptr);
    m_pClock->m_uiFrameCount = 5;
    pGlass->PrepareForRender(nullptr);
    // Alpha is one minus transparency: 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(pGlass->ColourMul.a, 0.75f);
    EXPECT_EQ(MaterialAt(pRoot, 1)->m_pTransparencyChunk, nullptr);
    OvDefMaterialNode* pAnimated = MaterialAt(pRoot, 2);
    ASSERT_NE(pAnimated, nullptr);
    ASSERT_NE(pAnimated->m_pTransparencyChunk, nullptr);
    pAnimated->PrepareForRender(nullptr);
    // The animation starts at 0.5, so the alpha is 1 - 0.5 = 0.5.
    EXPECT_FLOAT_EQ(pAnimated->ColourMul.a, 0.5f);
}

// One texture has bit 18 set in its levels word, the other has a special format word and not that
// bit. The textures are headers 0 and 1, so the materials are 2 and 3.
TEST_F(MaterialLoadTest, FirstStageAlphaTurnsOnBlendAndTest)
{
    OvImageWriter writer;
    const uint32_t uiAlpha = OvPackAddTexture(writer, Texture(m_Tag + "Alpha", 4, 4, 1u << 18));
    const uint32_t uiTarget = OvPackAddTexture(writer, Texture(m_Tag + "Target", 4, 4, 0, 5 | 0x2000u));
    OvPackAddMaterial(writer, Material("Leaf", {{0x1u, int32_t(uiAlpha)}}));
    OvPackMaterial opaque = Material("Target", {{0x1u, int32_t(uiTarget)}});
    OvPackAddMaterial(writer, opaque);
    OvDefFileNode* pRoot = Load(writer, "alpha");
    ASSERT_NE(pRoot, nullptr);
    OvDefMaterialNode* pLeaf = MaterialAt(pRoot, 2);
    ASSERT_NE(pLeaf, nullptr);
    EXPECT_TRUE(pLeaf->m_BasicState_m_uiState & OV_MS_ALPHA_BLEND);
    EXPECT_TRUE(pLeaf->m_BasicState_m_uiState & OV_MS_ALPHA_TEST);
    OvResTexture* pResource = TextureAt(pRoot, uiAlpha)->GetResource();
    ASSERT_NE(pResource, nullptr);
    // The test asked for bit 18 alone through the extra bits; after the load the resource must
    // show bit 17 as well.
    EXPECT_TRUE(pResource->m_uiLevelsAndFrames & (1u << 17));
    EXPECT_TRUE(pResource->m_uiLevelsAndFrames & (1u << 18));
    OvDefMaterialNode* pTarget = MaterialAt(pRoot, 3);
    ASSERT_NE(pTarget, nullptr);
    EXPECT_FALSE(pTarget->m_BasicState_m_uiState & OV_MS_ALPHA_BLEND);
    EXPECT_FALSE(pTarget->m_BasicState_m_uiState & OV_MS_ALPHA_TEST);
}

// A format word with bit 0x400000 marks the packed texture as a placeholder: the stage must end up
// on a target of the screen pool and not on the texture from the image.
TEST_F(MaterialLoadTest, AScreenTextureStageSamplesThePooledScreenTarget)
{
    OvImageWriter writer;
    const uint32_t uiScreen = OvPackAddTexture(writer, Texture(m_Tag + "Screen", 4, 4, 0, 5 | 0x400000u));
    // The empty first stage puts the screen texture at stage 1, so the replacement is seen to work
    // on a stage other than the first.
    OvPackAddMaterial(writer, Material("Refraction", {{0x1u, -1}, {0x1u, int32_t(uiScreen)}}));
    OvDefFileNode* pRoot = Load(writer, "screen");
    ASSERT_NE(pRoot, nullptr);
    OvDefMaterialNode* pMaterial = MaterialAt(pRoot, 1);
    ASSERT_NE(pMaterial, nullptr);
    OvDefTextureNode* pTarget = pMaterial->GetStageTexture(1);
    ASSERT_NE(pTarget, nullptr);
    // Pool entry (7, 9) is the 512 by 512 target, and 512 is 2 to the power 9. Comparing pointers
    // shows that the stage shares the pool's own node.
    EXPECT_EQ(pTarget, m_pPool->GetPoolEntry(7, 9));
    ASSERT_NE(pTarget->GetResource(), nullptr);
    EXPECT_TRUE(pTarget->GetResource()->m_uiFormat & 0x2000u);
    EXPECT_TRUE(pTarget->GetResource()->m_uiFormat & OV_TF_SCREEN_COPY) << "flagged as the screen copy";
    EXPECT_EQ(pTarget->GetResource()->m_uiWidth, 512u);
    EXPECT_STREQ(pTarget->GetName(), "OvScreenSizeTarget[7](512x512)");
}

// Operation 13 marks the normal map stage, found here at stage 1 in one material and at stage 0 in
// another. The vector holds the scale, the step in each direction and the length of that step,
// with the steps taken from the texture's size of 256 by 128.
TEST_F(MaterialLoadTest, ANormalMapStageGivesTheParallaxVector)
{
    OvImageWriter writer;
    const uint32_t uiNormal = OvPackAddTexture(writer, Texture(m_Tag + "Normal", 256, 128));
    OvPackMaterial fine = Material("Fine", {{0x1u, -1}, {13u, int32_t(uiNormal)}});
    fine.m_fParallaxScale = 0.05f;
    fine.m_fParallaxStepMul = 0.02f;
    OvPackAddMaterial(writer, fine);
    OvPackMaterial coarse = Material("Coarse", {{13u, int32_t(uiNormal)}});
    coarse.m_fParallaxStepMul = 2.0f;
    OvPackAddMaterial(writer, coarse);
    OvPackAddMaterial(writer, Material("Flat", {{1u, int32_t(uiNormal)}}));
    OvDefFileNode* pRoot = Load(writer, "parallax");
    ASSERT_NE(pRoot, nullptr);

    const float* pfFine = MaterialAt(pRoot, 1)->m_ConstantBlock.m_Parallax;
    EXPECT_FLOAT_EQ(pfFine[0], 0.05f);
    // The step multiplier 0.02 counts as 1 here, giving 1/256 and 1/128, while the material's own
    // field below keeps 0.02. A multiplier of 2 does take effect, as the coarse material shows
    // with 2/256 and 2/128.
    EXPECT_FLOAT_EQ(pfFine[1], 1.0f / 256.0f);
    EXPECT_FLOAT_EQ(pfFine[2], 1.0f / 128.0f);
    // The length of the step vector: the root of (1/256)² + (1/128)², about 0.0087.
    EXPECT_FLOAT_EQ(pfFine[3], std::sqrt(1.0f / 65536.0f + 1.0f / 16384.0f));
    EXPECT_FLOAT_EQ(MaterialAt(pRoot, 1)->m_fParallaxStepMul, 0.02f);
    const float* pfCoarse = MaterialAt(pRoot, 2)->m_ConstantBlock.m_Parallax;
    // This material sets no scale, so 0.04 is the default.
    EXPECT_FLOAT_EQ(pfCoarse[0], 0.04f);
    EXPECT_FLOAT_EQ(pfCoarse[1], 2.0f / 256.0f);
    EXPECT_FLOAT_EQ(pfCoarse[2], 2.0f / 128.0f);
    const float* pfFlat = MaterialAt(pRoot, 3)->m_ConstantBlock.m_Parallax;
    // The same texture under operation 1 is no normal map, so the steps stay at zero.
    EXPECT_FLOAT_EQ(pfFlat[1], 0.0f);
    EXPECT_FLOAT_EQ(pfFlat[3], 0.0f);
}

// Needs no fixture, since the name is worked out from the string alone. An empty result means that
// there is no baked variant to look for.
TEST(MaterialBakedName, TheBakedNameCutsTheExtensionOnlyInTheLastPart)
{
    struct Row
    {
        const char* m_pcName;
        const char* m_pcBaked;
    };
    // A dot counts as the start of an extension only after the last slash or backslash, so the dot
    // in Pack.2 stays. Names that already end in the baked suffix, in either case, names without
    // the Solbake part and a null name give an empty string.
    const Row rows[] = {
        {"Data/Levels/Solbake_Hall.tga", "Data/Levels/Solbake_Hall_BakedNDotL.Tga"},
        {"Data/Levels/Solbake_Hall", "Data/Levels/Solbake_Hall_BakedNDotL.Tga"},
        {"Data/Pack.2/Solbake_Hall", "Data/Pack.2/Solbake_Hall_BakedNDotL.Tga"},
        {"Data\\Pack.2\\Solbake_Hall", "Data\\Pack.2\\Solbake_Hall_BakedNDotL.Tga"},
        {"solbake_hall.tga", "solbake_hall_BakedNDotL.Tga"},
        {"Data/Levels/Solbake_Hall_BakedNDotL", ""},
        {"Data/Levels/SOLBAKE_Hall_bakedndotl.tga", ""},
        {"Data/Levels/Hall.tga", ""},
        {nullptr, ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(OvDefMaterialHeader::BakedLightingName(row.m_pcName), row.m_pcBaked)
            << (row.m_pcName ? row.m_pcName : "(null)");
}

// Loads the same set of stages at each quality level from 0 to 3 and checks by name which texture
// the stage ended up with. The replacement needs three things: quality 0 or 1, a name that has a
// baked form, and a texture of that baked name already present.
TEST_F(MaterialLoadTest, BakedLightingTexturesReplaceStagesAtLowQuality)
{
    const std::string folder = "Data/L" + m_Tag + "/";
    // Baked textures loaded beforehand (names compared without regard to case).
    Make((folder + "Solbake_Hall_BakedNDotL.Tga").c_str(), 4, 4, 1, 1, nullptr);
    Make((folder + "Solbake_NoDot_BakedNDotL.Tga").c_str(), 4, 4, 1, 1, nullptr);
    Make(("Data/Pack.2" + m_Tag + "/Solbake_Hall_BakedNDotL.Tga").c_str(), 4, 4, 1, 1, nullptr);
    // A decoy: it is what one would find by adding the suffix to a name that already has it. The
    // matching row expects the stage to keep its own texture all the same.
    Make((folder + "Solbake_Baked_BakedNDotL_BakedNDotL.Tga").c_str(), 4, 4, 1, 1, nullptr);
    Make((folder + "SOLBAKE_LOWER_bakedndotl.tga").c_str(), 4, 4, 1, 1, nullptr);
    struct Row
    {
        std::string m_Name;
        std::string m_Baked;   // empty: the stage keeps its texture
    };
    // Solbake_Missing has a valid baked name but no such texture was made, so it keeps its own.
    // For solbake_lower the derived name and the loaded one differ in case, and the loaded
    // texture's own spelling is expected.
    const Row rows[] = {
        {folder + "Solbake_Hall.tga", folder + "Solbake_Hall_BakedNDotL.Tga"},
        {folder + "Solbake_NoDot", folder + "Solbake_NoDot_BakedNDotL.Tga"},
        {"Data/Pack.2" + m_Tag + "/Solbake_Hall", "Data/Pack.2" + m_Tag + "/Solbake_Hall_BakedNDotL.Tga"},
        {folder + "Solbake_Baked_BakedNDotL", ""},
        {folder + "solbake_lower.tga", folder + "SOLBAKE_LOWER_bakedndotl.tga"},
        {folder + "Solbake_Missing.tga", ""},
        {folder + "Hall.tga", ""},
    };
    for (uint32_t uiQuality = 0; uiQuality <= 3; ++uiQuality)
    {
        // Set before the load, so that a choice made while loading sees this level.
        SetQuality(uiQuality);
        OvImageWriter writer;
        std::vector<uint32_t> textures;
        for (const Row& row : rows)
            textures.push_back(OvPackAddTexture(writer, Texture(row.m_Name)));
        for (size_t i = 0; i < std::size(rows); ++i)
            OvPackAddMaterial(writer, Material("Q" + std::to_string(uiQuality) + "_" + std::to_string(i),
                                               {{1u, int32_t(textures[i])}}));
        OvDefFileNode* pRoot = Load(writer, "baked" + std::to_string(uiQuality));
        ASSERT_NE(pRoot, nullptr);
        for (size_t i = 0; i < std::size(rows); ++i)
        {
            // The seven textures take headers 0 to 6, so the material of row i is header 7 + i.
            OvDefMaterialNode* pMaterial = MaterialAt(pRoot, uint32_t(std::size(rows) + i));
            ASSERT_NE(pMaterial, nullptr);
            const char* pcUsed = pMaterial->GetStageTexture(0)->GetName();
            const bool bBaked = uiQuality <= 1 && !rows[i].m_Baked.empty();
            EXPECT_EQ(std::string(pcUsed), bBaked ? rows[i].m_Baked : rows[i].m_Name)
                << "quality " << uiQuality << ": " << rows[i].m_Name;
        }
    }
}
