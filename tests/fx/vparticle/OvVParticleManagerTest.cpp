// The V-particle manager: its random tables against a generator written here from
// the engine generator's recurrence, the spawn multiplier the graphics quality
// writes through the real window manager, and the two default materials.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "core/OvAttribute.h"
#include "core/OvRandom.h"
#include "fx/vparticle/OvVParticleManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvGraphicsSettings.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvWindowTestFixture.h"

namespace
{
// A twisted generator of 351 words, written from its description: words seeded
// by x := x * 29943829 - 1, regenerated with offset 175, masks 0xFFF80000 and
// 0x7FFFF and matrix 0xEABD75F5, words tempered on the way out.
class ReferenceGenerator
{
public:
    // The multiplication wraps modulo 2^32, as unsigned arithmetic does. Each word is stored after
    // the step, so the seed itself never enters the state: seed 1 gives 29943828 as word 0.
    explicit ReferenceGenerator(uint32_t uiSeed)
    {
        uint32_t x = uiSeed;
        for (uint32_t& rWord : m_auiState)
        {
            x = x * 29943829u - 1u;
            rWord = x;
        }
    }
    // Hands out one tempered word per call and regenerates the whole state once its 351 words are
    // used up. Since m_uiNext starts at 351, the very first call regenerates too, and the raw
    // seeded words are never returned.
    uint32_t Next()
    {
        constexpr uint32_t N = 351, M = 175;
        if (m_uiNext == N)
        {
            for (uint32_t i = 0; i < N; ++i)
            {
                // The two masks split a word into its top 13 and low 19 bits, so y joins the top
                // of word i to the bottom of its successor. The modulo lets word 350 pair with
                // word 0.
                const uint32_t y = (m_auiState[i] & 0xFFF80000u) | (m_auiState[(i + 1) % N] & 0x7FFFFu);
                // The state is rewritten in place, so the ascending order matters. From i = 176
                // on, (i + 175) % 351 wraps to 0 and up and reads words this same pass has already
                // replaced, and i = 350 takes its low bits from the new word 0.
                m_auiState[i] = m_auiState[(i + M) % N] ^ (y >> 1) ^ ((y & 1u) ? 0xEABD75F5u : 0u);
            }
            m_uiNext = 0;
        }
        // Tempering works on a copy. The stored word stays untempered, because the next
        // regeneration builds on it.
        uint32_t y = m_auiState[m_uiNext++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x655E5280u;
        y ^= (y << 15) & 0xFFD58000u;
        y ^= y >> 17;
        return y;
    }

private:
    std::array<uint32_t, 351> m_auiState{};
    uint32_t m_uiNext = 351;
};

class VParticleManagerTest : public ::testing::Test
{
protected:
    // Runs once for the suite, while gtest makes a fresh fixture for each test, so every test
    // starts with a manager that has not been updated yet.
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    OvVParticleManager m_Manager;
};
}  // namespace

TEST_F(VParticleManagerTest, TheFirstUpdateFillsBothTablesFromTheEngineGeneratorAlternately)
{
    // 129 is the smallest index above the limit of 128, so a new manager refills on its first
    // Update without needing a separate flag.
    EXPECT_EQ(m_Manager.m_uiRandomIndex, 129u);
    // The engine generator is shared, so it is seeded right before the refill; the reference below
    // starts from the same seed and must see the same draws from the first one on.
    OvRandom::Engine().Seed(1);
    m_Manager.Update();
    EXPECT_EQ(m_Manager.m_uiRandomIndex, 0u);

    ReferenceGenerator reference(1);
    for (uint32_t i = 0; i < 128; ++i)
    {
        // Each entry takes two draws, first the float's word and then the integer word. Entry 3,
        // for example, uses draws 6 and 7 counted from zero, so swapping the two reads would break
        // both tables.
        const uint32_t uiFloatWord = reference.Next();
        // The top 23 bits become the mantissa under the exponent of 1.0, which gives a value in
        // [1, 2), and the subtraction moves it to [0, 1). The word 0x80000000 becomes 0x3FC00000,
        // which is 1.5, and ends as 0.5. The subtraction is exact, so the test can compare with
        // equality.
        const float fExpected = std::bit_cast<float>((uiFloatWord >> 9) | 0x3F800000u) - 1.0f;
        EXPECT_EQ(m_Manager.m_afRandomFloat[i], fExpected) << i;
        EXPECT_EQ(m_Manager.m_auiRandomWord[i], reference.Next()) << i;
        EXPECT_GE(m_Manager.m_afRandomFloat[i], 0.0f);
        EXPECT_LT(m_Manager.m_afRandomFloat[i], 1.0f);
    }
    // The refill took exactly 256 draws.
    EXPECT_EQ(OvRandom::Engine().Next(), reference.Next());
}

TEST_F(VParticleManagerTest, WordsBecomeFloatsInZeroToOne)
{
    struct Case
    {
        uint32_t uiWord;
        float fExpected;
    };
    // The last two rows share the largest possible result, one step of 2^-23 below 1.0, so 1.0
    // itself is never reached.
    const Case aCases[] = {
        {0x00000000u, 0.0f},
        {0x000001FFu, 0.0f},                               // the low nine bits do not count
        {0x80000000u, 0.5f},
        {0xFFFFFE00u, 1.0f - std::ldexp(1.0f, -23)},       // top 23 bits all 1
        {0xFFFFFFFFu, 1.0f - std::ldexp(1.0f, -23)},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(OvVParticleWordToFloat(c.uiWord), c.fExpected) << std::hex << c.uiWord;
}

TEST_F(VParticleManagerTest, RefillsOnlyAfterMoreThan128DrawsAndDrawsWrapModulo128)
{
    // The fresh index of 129 makes this call fill the tables. The generator is not seeded here, so
    // the test compares with a copy of the words and not with fixed numbers.
    m_Manager.Update();
    const std::vector<uint32_t> before(std::begin(m_Manager.m_auiRandomWord), std::end(m_Manager.m_auiRandomWord));

    // 128 draws: no refill, and the next frame's draws start again at entry 0.
    for (int i = 0; i < 128; ++i)
        m_Manager.DrawWord();
    m_Manager.Update();
    // 128 is not more than 128, so Update leaves both the table and the index alone. The index is
    // not set back to 0 either; the next draw finds entry 0 through 128 % 128.
    EXPECT_EQ(m_Manager.m_uiRandomIndex, 128u);
    EXPECT_EQ(m_Manager.DrawWord(), before[0]);
    // Words and floats share one index. This draw reads float entry 1 and passes over word entry
    // 1, which is why the next word is entry 2.
    EXPECT_EQ(m_Manager.DrawFloat(), m_Manager.m_afRandomFloat[1]);
    EXPECT_EQ(m_Manager.DrawWord(), before[2]);
    EXPECT_EQ(m_Manager.m_uiRandomIndex, 131u);
    // The three draws raised the index from 128 to 131, which is over the limit, so this Update
    // draws new tables and starts again at 0.
    m_Manager.Update();
    EXPECT_EQ(m_Manager.m_uiRandomIndex, 0u);
    EXPECT_NE(std::vector<uint32_t>(std::begin(m_Manager.m_auiRandomWord), std::end(m_Manager.m_auiRandomWord)),
              before);

    // 300 draws in one frame read 0-127, 0-127, then 0-43.
    std::vector<uint32_t> drawn;
    for (int i = 0; i < 300; ++i)
        drawn.push_back(m_Manager.DrawWord());
    // Comparing after the draws is valid because drawing does not refill; the table stays as it is
    // until the next Update, however often the draws wrap.
    for (uint32_t i = 0; i < 300; ++i)
        EXPECT_EQ(drawn[i], m_Manager.m_auiRandomWord[i % 128]) << i;
    // The index counts draws and is not wrapped itself. The modulo applies only when an entry is
    // read, otherwise Update could not tell that more than 128 were taken.
    EXPECT_EQ(m_Manager.m_uiRandomIndex, 300u);
    m_Manager.Update();
    EXPECT_EQ(m_Manager.m_uiRandomIndex, 0u);
}

TEST_F(VParticleManagerTest, GlobalSpawnMulIsDeclaredZeroToOneAndNeverWritten)
{
    const OvAttribute* pRoot = &OvVParticleManager::s_Rtti.m_RootAttribute;
    const OvAttribute* pSpawn = nullptr;
    // Only the direct children of the root are searched, so the attribute has to be declared at
    // the top level to be found.
    for (int32_t i = 0; i < pRoot->GetChildCount(); ++i)
    {
        if (pRoot->GetChild(i)->m_Name.IsEqualCString("GlobalSpawnMul"))
            pSpawn = pRoot->GetChild(i);
    }
    ASSERT_NE(pSpawn, nullptr);
    EXPECT_EQ(pSpawn->m_Type.GetMinFloat(), 0.0f);
    EXPECT_EQ(pSpawn->m_Type.GetMaxFloat(), 1.0f);
    EXPECT_EQ(GetAttributeTypeCode(pSpawn->m_Type.m_uiKind), ATTR_TYPE_F32);

    // The full write, as projects and saves take it, leaves the attribute out.
    m_Manager.GlobalSpawnMul = 0.25f;
    OvAttribute tree;
    OvVParticleManager::s_Rtti.WriteAttributesToTree(&m_Manager, &tree, 0);
    // An explicit stack walks the written tree from its root to every depth, so the name would
    // also be found inside a nested group.
    std::vector<const OvAttribute*> pending = {&tree};
    while (!pending.empty())
    {
        const OvAttribute* p = pending.back();
        pending.pop_back();
        EXPECT_FALSE(p->m_Name.IsEqualCString("GlobalSpawnMul"));
        for (int32_t i = 0; i < p->GetChildCount(); ++i)
            pending.push_back(p->GetChild(i));
    }
    EXPECT_STREQ(OvVParticleManager::s_Rtti.m_pcCategory, "Sfx");
    EXPECT_STREQ(OvVParticleManager::s_Rtti.m_pcIcon, "Icons/OvVParticleSystem.bmp");
    EXPECT_STREQ(OvVParticleManager::s_Rtti.m_pcIcon2, "Icons/OvVParticleSystem.bmp");
    EXPECT_EQ(m_Manager.GetClassFlagA(), 1);
    EXPECT_EQ(m_Manager.m_iPriority, -920);
}

namespace
{
// The real window manager applies the quality; the V-particle manager is the
// class singleton, opened (or not yet) by the test.
class VParticleQualityTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        m_pManager->m_iOpenGLMajorVersion = 2;
        m_pParticles = OvVParticleManager::Get();
        ASSERT_NE(m_pParticles, nullptr);
    }
    void TearDown() override
    {
        // The multiplier's field is unset before level 3 is applied, so this last change does not
        // go to the particle manager. FrameTest is torn down last because m_pManager comes from
        // it.
        OvSetGlobalSpawnMulField(nullptr);
        m_pManager->ApplyGraphicsQuality(3);
        FrameTest::TearDown();
    }
    OvVParticleManager* m_pParticles = nullptr;
};
}  // namespace

TEST_F(VParticleQualityTest, TheWindowManagersQualityLevelSetsTheLiveManagersSpawnMultiplier)
{
    // Indexed by quality level: level 0 halves the spawning, level 1 gives three quarters, and
    // levels 2 and 3 both leave it at full.
    const float afExpected[] = {0.5f, 0.75f, 1.0f, 1.0f};
    // Applied before the manager opened: it takes the level in force when it registers.
    m_pManager->ApplyGraphicsQuality(1);
    // Zero is not among the expected values, so the 0.75 below can only have been written by Open.
    m_pParticles->GlobalSpawnMul = 0.0f;
    ASSERT_EQ(m_pParticles->Open(), 1);
    EXPECT_EQ(m_pParticles->GlobalSpawnMul, 0.75f);
    for (int32_t iLevel = 0; iLevel <= 3; ++iLevel)
    {
        // Levels 2 and 3 both give 1.0. Without a reset to a value outside the table, a level 3
        // that wrote nothing would still pass on what level 2 left behind.
        m_pParticles->GlobalSpawnMul = -1.0f;
        m_pManager->ApplyGraphicsQuality(iLevel);
        EXPECT_EQ(m_pParticles->GlobalSpawnMul, afExpected[iLevel]) << iLevel;
    }
    // Open joined the application's update list.
    bool bListed = false;
    for (uint32_t i = 0; i < m_pApp->m_UpdateList.GetCount(); ++i)
        bListed = bListed || m_pApp->m_UpdateList.Get(i) == m_pParticles;
    EXPECT_TRUE(bListed);
}

TEST_F(VParticleQualityTest, BothDefaultMaterialsAreBuiltByTheMaterialManager)
{
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    ASSERT_NE(pMaterials, nullptr);
    // Has to run before the table below, which copies the two material pointers out of the
    // manager.
    m_pParticles->PostOpen();
    struct Case
    {
        OvDefMaterialNode* pMaterial;
        const char* pcName;
        uint32_t uiParticleType;
    };
    const Case aCases[] = {{m_pParticles->m_pDefaultParticleMaterial2D, "OvVParticleManager_Default2D", 1},
                           {m_pParticles->m_pDefaultParticleMaterial3D, "m_pDefaultParticleMaterial3D", 0}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        ASSERT_NE(c.pMaterial, nullptr);
        EXPECT_STREQ(c.pMaterial->GetName(), c.pcName);
        OvDefNode* pListed = pMaterials->FindDefNodeByName(c.pcName);
        EXPECT_EQ(pListed, c.pMaterial);
        // The lookup hands out a reference of its own, which the test gives back here; the
        // manager's field keeps its own.
        OvNodeBase::Release(pListed);
        EXPECT_EQ(c.pMaterial->GetStateBits(OV_MS_BLEND_FUNC_SHIFT, 5), 3u);
        EXPECT_NE(c.pMaterial->m_BasicState_m_uiState & OV_MS_ALPHA_BLEND, 0u);
        EXPECT_EQ(c.pMaterial->m_BasicState_m_uiState & OV_MS_DEPTH_WRITE, 0u);
        // Every other bit keeps the material default.
        const uint32_t uiChanged = OV_MS_ALPHA_BLEND | OV_MS_DEPTH_WRITE | (0x1Fu << OV_MS_BLEND_FUNC_SHIFT);
        EXPECT_EQ(c.pMaterial->m_BasicState_m_uiState & ~uiChanged, 0x849C65u & ~uiChanged);
        EXPECT_EQ(c.pMaterial->m_BasicState_m_uiState1, 28u);
        // The low four bits hold the particle type, 1 for the 2D material and 0 for the 3D one.
        EXPECT_EQ(c.pMaterial->m_uiParticleWord & 0xFu, c.uiParticleType);
        // Without the effects manager's dot texture the stage is there but empty.
        EXPECT_EQ(c.pMaterial->GetStageCount(), 1u);
        EXPECT_EQ(c.pMaterial->GetStageTexture(0), nullptr);
    }
    // Building them again replaces (and lets go of) the first pair.
    m_pParticles->CreateDefaults();
    // The pointer kept in aCases serves only as an address to compare with. The first pair has
    // been released by now and must not be read through it.
    EXPECT_NE(m_pParticles->m_pDefaultParticleMaterial2D, aCases[0].pMaterial);
    OvNodeBase::Release(m_pParticles->m_pDefaultParticleMaterial2D);
    OvNodeBase::Release(m_pParticles->m_pDefaultParticleMaterial3D);
    // The manager is the class singleton and outlives this test, so its fields are cleared once
    // their references are given back; otherwise later code would find released nodes there.
    m_pParticles->m_pDefaultParticleMaterial2D = nullptr;
    m_pParticles->m_pDefaultParticleMaterial3D = nullptr;
    FlushDeferred();
}

TEST_F(VParticleQualityTest, TheEffectsManagersDotTextureIsStageZeroOfBothDefaults)
{
    OvTextureManager* pTextures = OvTextureManager::Get();
    ASSERT_NE(pTextures, nullptr);
    auto* pDot = Hold(new OvDefTextureNode);
    // CreateDefaults finds the texture by this name in the texture manager, so it must be named
    // and listed before that call.
    pDot->SetName("Ov_SfxDefaultTexture_Dot");
    pTextures->AddDefNode(pDot);
    m_pParticles->CreateDefaults();
    ASSERT_NE(m_pParticles->m_pDefaultParticleMaterial2D, nullptr);
    EXPECT_EQ(m_pParticles->m_pDefaultParticleMaterial2D->GetStageTexture(0), pDot);
    EXPECT_EQ(m_pParticles->m_pDefaultParticleMaterial3D->GetStageTexture(0), pDot);
    EXPECT_NE(m_pParticles->m_pDefaultParticleMaterial2D->m_BasicState_m_uiState & OV_MS_ALPHA_BLEND, 0u);
    OvNodeBase::Release(m_pParticles->m_pDefaultParticleMaterial2D);
    OvNodeBase::Release(m_pParticles->m_pDefaultParticleMaterial3D);
    m_pParticles->m_pDefaultParticleMaterial2D = nullptr;
    m_pParticles->m_pDefaultParticleMaterial3D = nullptr;
    // The texture leaves the manager's list again, since the test of the plain defaults expects
    // stage 0 to be empty.
    pTextures->RemoveDefNode(pDot);
    FlushDeferred();
}
