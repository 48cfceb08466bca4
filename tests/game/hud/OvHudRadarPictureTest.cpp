// The radar on screen: a sneaking player with one calm foe 3 m straight ahead,
// the radar instance in the picture's scene, drawn by the real debug-draw and
// prim managers into the window's overlay list. The marker's top half (overlay
// y 4 to 100 around x 500, window pixels about 26 to 38 across and 0 to 6 down
// in the 64 x 64 picture) is added green over the grey background; the middle
// and the bottom stay grey. A frame with the player no longer sneaking draws none.
// The radar's material also takes the effects manager's dot once that is open.
#include <gtest/gtest.h>

#include <memory>

#include "actor/OvSgActorNode.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvSgAdventureGame_CameraController.h"
#include "game/hud/OvSgHudRadar.h"
#include "platform/OvPlayerInputOptions.h"
#include "render/debug/OvDebugPictureTestFixture.h"
#include "render/post/OvSfxManager.h"

namespace
{
class HudRadarPictureTest : public DebugPictureTest
{
protected:
    void SetUp() override
    {
        DebugPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pWindows->DefaultTargetWidth = kPictureSize;
        m_pWindows->DefaultTargetHeight = kPictureSize;
        m_pSavedSlot = g_pAdventureGameManagerSlot;
        m_pGame = std::make_unique<OvAdventureGameManager>();
        m_pGame->m_uiExtFlags |= Bnf_Static;
        g_pAdventureGameManagerSlot = m_pGame.get();

        // The follow camera 5 m behind the player, looking along +z.
        m_pCamera = Keep(new OvSgCameraNode);
        m_pGame->m_pCameraController = Keep(new OvSgAdventureGame_CameraController);
        m_pGame->m_pCameraController->AddRef();
        m_pGame->m_pCameraController->SetCamera(m_pCamera);
        Place(m_pCamera, OvVector3(0, 2, -5));
        m_pPlayer = Actor(OvVector3(0, 0, 0), 0);
        m_pPlayer->m_AIManager.Stealth = 1;
        m_pGame->SetPlayer(m_pPlayer);
        Actor(OvVector3(0, 0, 3), 1);

        m_pDefinition = Keep(new OvDefHudRadar);
        m_pRadar = m_pDefinition->CreateInstance(0, "Radar", m_pScene, 0);
        m_Kept.push_back(m_pRadar);
    }
    void TearDown() override
    {
        if (m_pGame)
        {
            m_pGame->SetPlayer(nullptr);
            OvNodeBase::Release(m_pGame->m_pCameraController);
            m_pGame->m_pCameraController = nullptr;
            if (m_pRadar)
                m_pRadar->RemoveFromTree(1, 0);
            m_pDefinition->Reset(nullptr);
            for (OvSgNode* pNode : m_Listed)
                m_pGame->RemoveSgNode(pNode);
            for (auto it = m_Kept.rbegin(); it != m_Kept.rend(); ++it)
                OvNodeBase::Release(*it);
            m_Kept.clear();
            g_pAdventureGameManagerSlot = m_pSavedSlot;
        }
        DebugPictureTest::TearDown();
        m_pGame.reset();
    }

    template <class T>
    T* Keep(T* pNode)
    {
        pNode->AddRef();
        m_Kept.push_back(pNode);
        return pNode;
    }
    static void Place(OvSgTransformNode* pNode, const OvVector3& at)
    {
        for (uint32_t i = 0; i < 2; ++i)
            pNode->GetWorldMatrix(i).SetTranslation(at);
    }
    // An actor of the relationship on a transform node at the position, listed.
    OvSgActorNode* Actor(const OvVector3& at, uint32_t uiRelationship)
    {
        auto* pPlace = Keep(new OvSgTransformNode);
        Place(pPlace, at);
        auto* pActor = Keep(new OvSgActorNode);
        pActor->SetTransformNode(pPlace);
        pActor->m_uiRelationshipToHumanPlayer = uiRelationship;
        m_pGame->AddSgNode(pActor);
        m_Listed.push_back(pActor);
        return pActor;
    }

    std::unique_ptr<OvAdventureGameManager> m_pGame;
    OvNodeBase* m_pSavedSlot = nullptr;
    std::vector<OvNodeBase*> m_Kept;
    std::vector<OvSgNode*> m_Listed;
    OvSgCameraNode* m_pCamera = nullptr;
    OvSgActorNode* m_pPlayer = nullptr;
    OvDefHudRadar* m_pDefinition = nullptr;
    OvSgNode* m_pRadar = nullptr;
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
