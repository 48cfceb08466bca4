// What the entity section submit asks of the material side through the open
// material manager's accessor: a material's shader-code state, the depth-only
// clone of translucent geometry and the screen target of the refraction case.
#include <gtest/gtest.h>

#include <memory>

#include "OvTestScreenPool.h"
#include "OvTextureTestFixture.h"
#include "render/OvSectionSubmitServices.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialEntityAccess.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvShaderManager.h"

namespace
{
// Render state word B: WriteMaskRed, Green, Blue and Alpha.
constexpr uint32_t kWriteMasks = 0xFu << 2;

class MaterialEntityAccessTest : public OpenMaterialsTest
{
protected:
    std::unique_ptr<OvTestScreenPool> m_pPool = std::make_unique<OvTestScreenPool>();
    void TearDown() override
    {
        m_pPool.reset();
        OpenMaterialsTest::TearDown();
    }
    // A listed material with the given number of stages, each on the null-white texture.
    OvDefMaterialNode* MakeMaterial(uint32_t uiStages)
    {
        OvDefMaterialNode* pMaterial = m_pMaterials->CreateMaterial();
        Hold(pMaterial);
        for (uint32_t i = 0; i < uiStages; ++i)
        {
            pMaterial->AddStage();
            pMaterial->SetStageTexture(i, m_pManager->GetNullWhite());
        }
        return pMaterial;
    }
};
}  // namespace

TEST_F(MaterialEntityAccessTest, TheDepthOnlyCloneIsAPooledCopyWithColourWritesOffDepthWriteOnAndCullOff)
{
    const OvSectionSubmitServices& rSubmit = OvGetSectionSubmitServices();
    ASSERT_EQ(&rSubmit, static_cast<const OvSectionSubmitServices*>(&OvMaterialEntityAccess::Get()))
        << "the open manager's accessor serves the submit";
    OvDefMaterialNode* pSource = MakeMaterial(1);
    pSource->m_BasicState_m_uiState1 |= kWriteMasks;
    pSource->m_BasicState_m_uiState &= ~OV_MS_DEPTH_WRITE;
    pSource->SetStateBits(0, 2, 1);   // "Anticlockwise"
    pSource->m_Key.m_auiWords[0] = 0x106u;
    pSource->ColourMul = OvfRGBA(0.5f, 0.25f, 1.0f, 0.5f);
    const uint32_t uiState = pSource->m_BasicState_m_uiState;
    const uint32_t uiState1 = pSource->m_BasicState_m_uiState1;

    m_pClock->m_uiFrameCount = 10;
    auto* pClone = dynamic_cast<OvDefMaterialNode*>(rSubmit.MakeDepthOnlyClone(pSource));
    ASSERT_NE(pClone, nullptr);
    EXPECT_NE(pClone, pSource);
    EXPECT_EQ(pClone->m_BasicState_m_uiState1, uiState1 & ~kWriteMasks);
    EXPECT_EQ(pClone->m_BasicState_m_uiState, (uiState & ~OV_MS_CULL_MASK) | OV_MS_DEPTH_WRITE);
    EXPECT_EQ(pClone->m_Key.m_auiWords[0], 0x106u);
    EXPECT_EQ(pClone->ColourMul, pSource->ColourMul);
    EXPECT_EQ(pClone->GetStageTexture(0), m_pManager->GetNullWhite());
    EXPECT_EQ(pSource->m_BasicState_m_uiState, uiState) << "the section's material is left as it was";
    EXPECT_EQ(pSource->m_BasicState_m_uiState1, uiState1);

    // A material of the pool of temporary materials: it returns to the pool with
    // the end-of-frame steps, as every clone of the frame does.
    for (uint32_t uiFrame = 10; uiFrame <= 12; ++uiFrame)
    {
        m_pClock->m_uiFrameCount = uiFrame;
        m_pMaterials->EndFrame();
    }
    EXPECT_EQ(m_pMaterials->m_Pool.GetFreeHead(), pClone);

    EXPECT_EQ(rSubmit.MakeDepthOnlyClone(nullptr), nullptr);
    EXPECT_EQ(rSubmit.MakeDepthOnlyClone(m_pManager->GetNullWhite()), nullptr) << "a texture is no material";
    EXPECT_EQ(rSubmit.GetShaderCodeState(pSource), 0x106u);
    EXPECT_EQ(rSubmit.GetShaderCodeState(m_pManager->GetNullWhite()), 0u);
    EXPECT_EQ(rSubmit.GetShaderCodeState(nullptr), 0u);
}

TEST_F(MaterialEntityAccessTest, TheRefractionCaseGivesAOneStageMaterialASecondStageOnTheScreenTarget)
{
    const OvSectionSubmitServices& rSubmit = OvGetSectionSubmitServices();
    OvDefTextureNode* pTarget =
        OvGetPooledScreenTarget(OV_REFRACTION_TARGET_CATEGORY, OV_REFRACTION_TARGET_SIZE, 0, 0);
    ASSERT_NE(pTarget, nullptr);
    const struct
    {
        uint32_t m_uiStages;
        int m_iResult;
        uint32_t m_uiStagesAfter;
    } cases[] = {{0, 0, 0}, {1, 1, 2}, {2, 1, 2}, {3, 1, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_uiStages);
        OvDefMaterialNode* pMaterial = MakeMaterial(c.m_uiStages);
        EXPECT_EQ(rSubmit.AttachScreenTarget(pMaterial), c.m_iResult);
        EXPECT_EQ(pMaterial->GetStageCount(), c.m_uiStagesAfter);
        if (c.m_iResult)
        {
            EXPECT_EQ(pMaterial->GetStageTexture(1), pTarget);
            EXPECT_EQ(pMaterial->GetStageTexture(0), m_pManager->GetNullWhite()) << "stage 0 is untouched";
        }
        // A second submit of the same material finds its two stages and adds none.
        rSubmit.AttachScreenTarget(pMaterial);
        EXPECT_EQ(pMaterial->GetStageCount(), c.m_uiStagesAfter);
    }
    EXPECT_EQ(rSubmit.AttachScreenTarget(nullptr), 0);
}
