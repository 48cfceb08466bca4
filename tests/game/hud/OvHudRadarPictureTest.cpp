// The radar on screen: a sneaking player with one calm foe 3 m straight ahead,
// the radar instance in the picture's scene, drawn by the real debug-draw and
// prim managers into the window's overlay list. The marker's top half (overlay
// y 4 to 100 around x 500, window pixels about 26 to 38 across and 0 to 6 down
// in the 64 x 64 picture) is added green over the grey background; the middle
// and the bottom stay grey. A frame with the player no longer sneaking draws none.
// The radar's material also takes the effects manager's dot once that is open,
// and the marker drawn with it is the dot's smooth round glow.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "OvHudRadarTestFixture.h"
#include "render/debug/OvDebugPictureTestFixture.h"
#include "render/post/OvSfxManager.h"

namespace
{
class HudRadarPictureTest : public DebugPictureTest, public RadarWorld
{
protected:
    void SetUp() override
    {
        DebugPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pWindows->DefaultTargetWidth = kPictureSize;
        m_pWindows->DefaultTargetHeight = kPictureSize;
        SetUpWorld(false, m_pScene);
        AddFoe(OvVector3(0, 0, 3));
    }
    void TearDown() override
    {
        TearDownWorld();
        DebugPictureTest::TearDown();
    }
};

const Rgb kAddedGreen{162, 255, 162};
}  // namespace

TEST_F(HudRadarPictureTest, ACalmFoeAheadShowsGreenAboveTheCentreWhileThePlayerSneaks)
{
    RunFrames(3);
    Frame frame = ReadBackBufferTarget();
    // Overlay (500, 60) and (470, 80): inside the marker's top half.
    EXPECT_TRUE(NearRgb(frame.AtFromTop(32, 4), kAddedGreen)) << frame.AtFromTop(32, 4);
    EXPECT_TRUE(NearRgb(frame.AtFromTop(30, 5), kAddedGreen)) << frame.AtFromTop(30, 5);
    // Beside the marker, the centre and below it: the background.
    for (const auto& probe : {std::pair<int, int>{10, 4}, {54, 4}, {32, 32}, {32, 50}})
        EXPECT_TRUE(NearRgb(frame.AtFromTop(probe.first, probe.second), kPictureClearGrey))
            << probe.first << ", " << probe.second << ": " << frame.AtFromTop(probe.first, probe.second);

    m_pPlayer->m_AIManager.Stealth = 0;
    RunFrames(3);
    frame = ReadBackBufferTarget();
    EXPECT_TRUE(NearRgb(frame.AtFromTop(32, 4), kPictureClearGrey)) << frame.AtFromTop(32, 4);
}

TEST_F(HudRadarPictureTest, WithTheEffectsDotTheMarkerIsARoundGlowFadingOutFromItsCentre)
{
    // The effects manager's dot is made now and reaches OpenGL only at the
    // marker's first draw, frames later.
    OvSfxManager* pEffects = OvSfxManager::Get();
    ASSERT_NE(pEffects, nullptr);
    ASSERT_EQ(pEffects->CreateRuntimeData(), 1);
    m_pDefinition->Reset(nullptr);
    RunFrames(3);
    const Frame frame = ReadBackBufferTarget();
    m_pDefinition->Reset(nullptr);
    pEffects->DeleteRuntimeData();

    // Green added over grey: how much stronger green is than red.
    auto Glow = [&frame](int x, int y) {
        const Rgb c = frame.AtFromTop(x, y);
        return c.g - c.r;
    };
    // The strongest is at the dot's centre, the marker's centre row (overlay
    // (500, 100): between pixel columns 31 and 32, row 6), and the glow falls
    // off from it to the sides, to the top and down the tail without speckles,
    // left and right alike.
    int iPeak = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 48; ++x)
            iPeak = std::max(iPeak, Glow(x, y));
    EXPECT_GE(iPeak, 40);
    EXPECT_EQ(Glow(31, 6), iPeak);
    EXPECT_EQ(Glow(32, 6), iPeak);
    constexpr int kRounding = 3;
    for (int x = 31; x > 16; --x)
        EXPECT_LE(Glow(x - 1, 6), Glow(x, 6) + kRounding) << x - 1;
    for (int x = 32; x < 47; ++x)
        EXPECT_LE(Glow(x + 1, 6), Glow(x, 6) + kRounding) << x + 1;
    for (int y = 6; y > 0; --y)
        EXPECT_LE(Glow(31, y - 1), Glow(31, y) + kRounding) << y - 1;
    for (int y = 6; y < 15; ++y)
        EXPECT_LE(Glow(31, y + 1), Glow(31, y) + kRounding) << y + 1;
    for (int y = 0; y < 16; ++y)
        for (int d = 0; d < 12; ++d)
            EXPECT_NEAR(Glow(31 - d, y), Glow(32 + d, y), kRounding) << d << ", " << y;
    // The dot's rim: beside the marker and at its top edge, the background.
    EXPECT_TRUE(NearRgb(frame.AtFromTop(32, 0), kPictureClearGrey)) << frame.AtFromTop(32, 0);
    EXPECT_TRUE(NearRgb(frame.AtFromTop(24, 6), kPictureClearGrey)) << frame.AtFromTop(24, 6);
}

TEST_F(HudRadarPictureTest, TheMaterialCopiesTheOverlayMaterialAndTakesTheEffectsDotWhenOpen)
{
    // The search hands over a reference.
    auto* pSource = dynamic_cast<OvDefMaterialNode*>(m_pMaterials->FindDefNodeByName("Ov_Material_OvROS_Tex2D"));
    ASSERT_NE(pSource, nullptr);
    const uint32_t uiSourceState = pSource->m_BasicState_m_uiState;

    // Without the effects manager's textures: the white stand-in.
    OvDefMaterialNode* pMaterial = m_pDefinition->GetMaterial();
    ASSERT_NE(pMaterial, nullptr);
    EXPECT_EQ(pMaterial->GetStageTexture(0), OvTextureManager::Get()->GetNullWhite());
    const uint32_t uiExpected = ((uiSourceState | 0x8u) & ~0x10u & ~(0x1Fu << 17)) | (3u << 17);
    EXPECT_EQ(pMaterial->m_BasicState_m_uiState, uiExpected);
    EXPECT_EQ(pMaterial->m_BasicState_m_uiState1, pSource->m_BasicState_m_uiState1);
    EXPECT_STREQ(pMaterial->GetName(), "Ov_Material_OvROS_Tex2D_duplicate");
    // The search still finds the original.
    OvDefNode* pFound = m_pMaterials->FindDefNodeByName("Ov_Material_OvROS_Tex2D");
    EXPECT_EQ(pFound, pSource);
    OvNodeBase::Release(pFound);
    OvNodeBase::Release(pSource);

    OvSfxManager* pEffects = OvSfxManager::Get();
    ASSERT_NE(pEffects, nullptr);
    ASSERT_EQ(pEffects->CreateRuntimeData(), 1);
    ASSERT_NE(pEffects->m_pDotMaterial, nullptr);
    m_pDefinition->Reset(nullptr);
    pMaterial = m_pDefinition->GetMaterial();
    ASSERT_NE(pMaterial, nullptr);
    OvDefTextureNode* pDot = pMaterial->GetStageTexture(0);
    ASSERT_NE(pDot, nullptr);
    EXPECT_EQ(pDot, pEffects->m_pDotMaterial->GetStageTexture(0));
    EXPECT_STREQ(pDot->GetName(), "Ov_SfxDefaultTexture_Dot");
    m_pDefinition->Reset(nullptr);
    pEffects->DeleteRuntimeData();
}
