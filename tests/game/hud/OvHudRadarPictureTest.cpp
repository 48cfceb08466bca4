// The radar on screen: a sneaking player with one calm foe 3 m straight ahead,
// the radar instance in the picture's scene, drawn by the real debug-draw and
// prim managers into the window's overlay list. The marker's top half (overlay
// y 4 to 100 around x 500, window pixels about 26 to 38 across and 0 to 6 down
// in the 64 x 64 picture) is added green over the grey background; the middle
// and the bottom stay grey. A frame with the player no longer sneaking draws none.
// The radar's material also takes the effects manager's dot once that is open.
#include <gtest/gtest.h>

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
    // (500, 100), pixels 32, 6), and the glow falls off from it to the sides and
    // to the top without speckles.
    int iPeakX = 0, iPeakY = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 20; x < 44; ++x)
            if (Glow(x, y) > Glow(iPeakX, iPeakY))
                iPeakX = x, iPeakY = y;
    EXPECT_GE(Glow(iPeakX, iPeakY), 40);
    EXPECT_NEAR(iPeakX, 32, 1);
    EXPECT_NEAR(iPeakY, 6, 1);
    constexpr int kRounding = 3;
    for (int x = iPeakX; x > 20; --x)
        EXPECT_LE(Glow(x - 1, iPeakY), Glow(x, iPeakY) + kRounding) << x - 1;
    for (int x = iPeakX; x < 43; ++x)
        EXPECT_LE(Glow(x + 1, iPeakY), Glow(x, iPeakY) + kRounding) << x + 1;
    for (int y = iPeakY; y > 0; --y)
        EXPECT_LE(Glow(iPeakX, y - 1), Glow(iPeakX, y) + kRounding) << y - 1;
    // Left and right of the centre alike.
    for (int d = 1; d < 6; ++d)
        EXPECT_NEAR(Glow(32 - d, iPeakY), Glow(31 + d, iPeakY), 8) << d;
    // The dot's rim: beside the marker and at its top edge, the background.
    EXPECT_TRUE(NearRgb(frame.AtFromTop(32, 0), kPictureClearGrey)) << frame.AtFromTop(32, 0);
    EXPECT_TRUE(NearRgb(frame.AtFromTop(24, iPeakY), kPictureClearGrey)) << frame.AtFromTop(24, iPeakY);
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
