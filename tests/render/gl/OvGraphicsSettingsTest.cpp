/*
 * Checks how a graphics quality level from 0 to 3 turns into a texture size, six switches, a level
 * of detail and a spawn multiplier, first on a bare OvGraphicsSettings and then through the window
 * manager. Applying a level writes the settings object and also process-wide state, while setting
 * a pending level leaves all of that alone. The OpenGL major version caps both. The level of
 * detail then picks the row of the distance table that the culling queries read. The fixture in
 * the second half saves and restores shared state around its tests.
 */
#include <gtest/gtest.h>

#include "render/OvEntityManager.h"

#include "render/gl/OvGraphicsSettings.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvWindowTestFixture.h"

TEST(GraphicsSettingsTest, LevelOfDetailTableDoublesAlongRowsAndQuadruplesDownColumns)
{
    OvGraphicsSettings settings;
    // A column multiplies its row's base by 1 << c, so row 2 reads 1600, 3200, 6400, 12800. These
    // are whole numbers that a float holds exactly, which is why the test can compare without a
    // tolerance.
    const float afBase[OV_LOD_ROWS] = {100.0f, 400.0f, 1600.0f, 6400.0f, 25600.0f};
    for (int r = 0; r < OV_LOD_ROWS; ++r)
    {
        for (int c = 0; c < OV_LOD_COLUMNS; ++c)
            EXPECT_EQ(settings.m_afLodDistances[r][c], afBase[r] * float(1 << c)) << r << "," << c;
    }
    EXPECT_EQ(settings.LevelOfDetail, -1);
    EXPECT_EQ(settings.m_uiGraphicsQuality, 3u);
    EXPECT_EQ(settings.m_uiPendingGraphicsQuality, 3u);
}

TEST(GraphicsSettingsTest, ApplyWritesTheNineValuesOfItsColumn)
{
    struct Column
    {
        int32_t iTexture;
        uint32_t auiSwitches[6];   // normal, gloss, shadow, reflectors, bloom, accumulation
        int32_t iLod;
        float fSpawn;
    };
    // Row q is what level q must write. Levels 2 and 3 differ in the level of detail alone: 4
    // against -1, where -1 turns distance culling off.
    const Column aColumns[4] = {
        {1, {0, 0, 0, 0, 0, 0}, 2, 0.5f},
        {2, {0, 1, 0, 1, 0, 0}, 3, 0.75f},
        {3, {1, 1, 1, 1, 1, 1}, 4, 1.0f},
        {3, {1, 1, 1, 1, 1, 1}, -1, 1.0f},
    };
    float fSpawnMul = 0.0f;   // the vector-particle manager's field
    OvSetGlobalSpawnMulField(&fSpawnMul);
    for (uint32_t q = 0; q < 4; ++q)
    {
        OvGraphicsSettings settings;
        // Starts from values that no row holds, so a field that ApplyGraphicsQuality left
        // unwritten would fail the comparison instead of passing on what the previous level wrote.
        OvGetGraphicsQualitySwitches() = OvGraphicsQualitySwitches{-7, 9, 9, 9, 9, 9, 9};
        fSpawnMul = -7.0f;
        settings.ApplyGraphicsQuality(q, 2);
        const OvGraphicsQualitySwitches& s = OvGetGraphicsQualitySwitches();
        const Column& c = aColumns[q];
        SCOPED_TRACE(q);
        EXPECT_EQ(settings.m_uiGraphicsQuality, q);
        EXPECT_EQ(settings.m_uiPendingGraphicsQuality, q);
        EXPECT_EQ(s.m_iTextureSizeLevel, c.iTexture);
        const uint32_t auiGot[6] = {s.m_uiEnableNormalMaps,    s.m_uiEnableGlossMaps, s.m_uiEnableShadowMapping,
                                    s.m_uiEnableReflectors,    s.m_uiEnableBloom,     s.m_uiEnableAccumulation};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(auiGot[i], c.auiSwitches[i]) << "switch " << i;
        EXPECT_EQ(settings.LevelOfDetail, c.iLod);
        EXPECT_EQ(fSpawnMul, c.fSpawn);
        EXPECT_EQ(OvGetGlobalSpawnMulInForce(), c.fSpawn);
    }
    // The registered pointer refers to a local of this test. It has to be withdrawn before the
    // test returns, or a level applied later would write through a dangling pointer.
    OvSetGlobalSpawnMulField(nullptr);
}

// Registration itself writes: level 1 has put 0.75 in force, so the -1 in the field is replaced at
// once. After the withdrawal, level 3 raises the value in force to 1.0 while the local keeps the
// 0.5 of level 0.
TEST(GraphicsSettingsTest, ARegisteredSpawnMultiplierTakesTheLevelInForceAndIsWrittenUntilWithdrawn)
{
    OvGraphicsSettings settings;
    settings.ApplyGraphicsQuality(1, 2);
    float fSpawnMul = -1.0f;
    OvSetGlobalSpawnMulField(&fSpawnMul);
    EXPECT_EQ(fSpawnMul, 0.75f);
    EXPECT_EQ(OvGetGlobalSpawnMulField(), &fSpawnMul);
    settings.ApplyGraphicsQuality(0, 2);
    EXPECT_EQ(fSpawnMul, 0.5f);
    OvSetGlobalSpawnMulField(nullptr);
    settings.ApplyGraphicsQuality(3, 2);
    EXPECT_EQ(fSpawnMul, 0.5f);
    EXPECT_EQ(OvGetGlobalSpawnMulInForce(), 1.0f);
}

// The second argument is the OpenGL major version. With version 1 a request for level 3 is lowered
// to 1, so the results are those of level 1: level of detail 3, multiplier 0.75, texture size 2.
TEST(GraphicsSettingsTest, OpenGLOneAllowsAtMostLevelOne)
{
    OvGraphicsSettings settings;
    settings.ApplyGraphicsQuality(3, 1);
    EXPECT_EQ(settings.m_uiGraphicsQuality, 1u);
    EXPECT_EQ(settings.m_uiPendingGraphicsQuality, 1u);
    EXPECT_EQ(settings.LevelOfDetail, 3);
    EXPECT_EQ(OvGetGlobalSpawnMulInForce(), 0.75f);
    EXPECT_EQ(OvGetGraphicsQualitySwitches().m_iTextureSizeLevel, 2);

    // A level that is no level at all is lowered the same way.
    settings.ApplyGraphicsQuality(uint32_t(-1), 2);
    EXPECT_EQ(settings.m_uiGraphicsQuality, 3u);
}

TEST(GraphicsSettingsTest, SetPendingChangesOnlyThePendingLevel)
{
    OvGraphicsSettings settings;
    // Level 0 gives bloom 0, multiplier 0.5 and level of detail 2. Level 2 would give 1, 1.0 and
    // 4, so a pending call that applied any of them would show.
    settings.ApplyGraphicsQuality(0, 2);
    const OvGraphicsQualitySwitches before = OvGetGraphicsQualitySwitches();
    const float fSpawnBefore = OvGetGlobalSpawnMulInForce();
    settings.SetPendingGraphicsQuality(2, 2);
    EXPECT_EQ(settings.m_uiPendingGraphicsQuality, 2u);
    EXPECT_EQ(settings.m_uiGraphicsQuality, 0u);
    EXPECT_EQ(settings.LevelOfDetail, 2);
    EXPECT_EQ(OvGetGraphicsQualitySwitches().m_uiEnableBloom, before.m_uiEnableBloom);
    EXPECT_EQ(OvGetGlobalSpawnMulInForce(), fSpawnBefore);
    settings.SetPendingGraphicsQuality(3, 1);
    EXPECT_EQ(settings.m_uiPendingGraphicsQuality, 1u);
}

// The threshold is m_afLodDistances[LevelOfDetail][4 - class], and a squared distance must exceed
// it to be dropped. Class 3 at level of detail 1 reads row 1, column 1, which is 800: 800 stays
// and 801 goes. Classes 0 and 5 have no column and are kept even at 1e12.
TEST(GraphicsSettingsTest, ReadersIndexRowLevelAndColumnFourMinusClass)
{
    OvGraphicsSettings settings;
    EXPECT_FALSE(settings.IsDroppedByDistance(1e12f, 1));   // -1: no distance culling
    settings.LevelOfDetail = 1;                              // row 400, 800, 1600, 3200
    struct Case
    {
        int32_t iClass;
        float fDistanceSquared;
        bool bDropped;
    };
    const Case aCases[] = {
        {4, 400.0f, false}, {4, 400.5f, true},  {3, 800.0f, false},  {3, 801.0f, true},
        {2, 1600.0f, false}, {2, 1601.0f, true}, {1, 3200.0f, false}, {1, 3201.0f, true},
        {0, 1e12f, false},  {5, 1e12f, false},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(settings.IsDroppedByDistance(c.fDistanceSquared, c.iClass), c.bDropped)
            << "class " << c.iClass << " at " << c.fDistanceSquared;
}

// --- Through the window manager -----------------------------------------------------------

// Applying a level writes process-wide switches and the material manager's maps:
// each test leaves them as it found them.
class GraphicsManagerTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        m_SavedSwitches = OvGetGraphicsQualitySwitches();
        if (OvMaterialManager* pMaterials = OvMaterialManager::Get())
        {
            m_uiSavedNormalMaps = pMaterials->m_uiEnableNormalMaps;
            m_uiSavedGlossMaps = pMaterials->m_uiEnableGlossMaps;
        }
    }
    void TearDown() override
    {
        OvGetGraphicsQualitySwitches() = m_SavedSwitches;
        if (OvMaterialManager* pMaterials = OvMaterialManager::Get())
        {
            pMaterials->m_uiEnableNormalMaps = m_uiSavedNormalMaps;
            pMaterials->m_uiEnableGlossMaps = m_uiSavedGlossMaps;
        }
        FrameTest::TearDown();
    }
    OvGraphicsQualitySwitches m_SavedSwitches;
    uint32_t m_uiSavedNormalMaps = 1;
    uint32_t m_uiSavedGlossMaps = 1;
};

TEST_F(GraphicsManagerTest, ApplyThroughTheManagerSetsTheTextureSizeAndHonoursTheOpenGLVersion)
{
    // TearDown puts back the switches and the two map fields but does not name the texture size
    // level, so this test saves and restores that itself.
    const int32_t iSavedTextureSize = OvTextureSizeLevel();
    m_pManager->m_iOpenGLMajorVersion = 1;
    m_pManager->ApplyGraphicsQuality(3);
    EXPECT_EQ(m_pManager->GetCurrentGraphicsQuality(), 1);
    EXPECT_EQ(m_pManager->GetPendingGraphicsQuality(), 1);
    EXPECT_EQ(m_pManager->GetLevelOfDetailSetting(), 3);
    EXPECT_EQ(OvTextureSizeLevel(), 2);

    m_pManager->m_iOpenGLMajorVersion = 2;
    m_pManager->ApplyGraphicsQuality(0);
    EXPECT_EQ(OvTextureSizeLevel(), 1);
    m_pManager->SetPendingGraphicsQuality(3);
    EXPECT_EQ(m_pManager->GetPendingGraphicsQuality(), 3);
    EXPECT_EQ(m_pManager->GetCurrentGraphicsQuality(), 0);
    OvTextureSizeLevel() = iSavedTextureSize;
}

TEST_F(GraphicsManagerTest, ApplyThroughTheManagerSwitchesTheMaterialManagersMapsAndTheReflectors)
{
    OvNodeBase* pSaved = OvMaterialManager::s_pInstance;
    auto* pMaterials = new OvMaterialManager;
    // This reference belongs to the test. The Release at the end gives it back, after s_pInstance
    // points to the earlier manager again.
    pMaterials->AddRef();
    OvMaterialManager::s_pInstance = pMaterials;
    OvNodeBase* pSavedEntities = OvEntityManager::s_pInstance;
    OvEntityManager entities;
    // The entity manager lives on the stack, so the earlier pointer has to return before the scope
    // ends, or s_pInstance would dangle.
    OvEntityManager::s_pInstance = &entities;
    m_pManager->m_iOpenGLMajorVersion = 2;
    for (int32_t iLevel = 0; iLevel <= 3; ++iLevel)
    {
        m_pManager->ApplyGraphicsQuality(iLevel);
        const OvGraphicsQualitySwitches& rSwitches = OvGetGraphicsQualitySwitches();
        EXPECT_EQ(pMaterials->m_uiEnableNormalMaps, rSwitches.m_uiEnableNormalMaps) << iLevel;
        EXPECT_EQ(pMaterials->m_uiEnableGlossMaps, rSwitches.m_uiEnableGlossMaps) << iLevel;
        EXPECT_EQ(entities.m_uiEnableReflectors, iLevel == 0 ? 0u : 1u) << iLevel;
    }
    OvEntityManager::s_pInstance = pSavedEntities;
    OvMaterialManager::s_pInstance = pSaved;
    OvNodeBase::Release(pMaterials);
}

TEST_F(GraphicsManagerTest, TheDistanceTableIsReadRowByRowThroughTheFrameServices)
{
    OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    ASSERT_EQ(pServices, static_cast<OvRenderFrameServices*>(m_pManager.get()));
    m_pManager->SetLevelOfDetailSetting(2);
    EXPECT_EQ(pServices->GetDistanceCullLevel(), 2);
    // Row 2 is 1600, 3200, 6400, 12800: class k at index 4 x 2 + 4 - k.
    EXPECT_EQ(pServices->GetDistanceCullSquared(2, 1), 12800.0f);
    EXPECT_EQ(pServices->GetDistanceCullSquared(2, 4), 1600.0f);
    EXPECT_EQ(pServices->GetDistanceCullSquared(4, 1), 25600.0f * 8.0f);
    // Rows run from 0 to 4 and classes from 1 to 4. Outside them the answer is negative, which a
    // caller can tell from a real threshold because those are positive.
    EXPECT_LT(pServices->GetDistanceCullSquared(-1, 1), 0.0f);
    EXPECT_LT(pServices->GetDistanceCullSquared(5, 1), 0.0f);
    EXPECT_LT(pServices->GetDistanceCullSquared(2, 0), 0.0f);
    EXPECT_LT(pServices->GetDistanceCullSquared(2, 5), 0.0f);
    EXPECT_EQ(pServices->GetDisplayListSortModes()[0], 2);
    EXPECT_EQ(pServices->GetDisplayListSortModes()[34], 1);
}
