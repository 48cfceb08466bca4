// A Vorkan written by the definition-image writer: a scene with a model
// locator, the rig (head, neck and gun joints) and the Vorkan's definition
// under it, loaded with instances through the real loader. The loaded actor is
// the kind's own, links its gun joint from the rig's names, and its late update
// turns the rig's head and neck joints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "FoeImageTestFixture.h"
#include "anim/OvSgAnimatorNode.h"
#include "game/foes/VorkanActor.h"
#include "render/OvPvsRecords.h"
#include "runtime/OvDefImageFormat.h"

using VorkanImageTest = FoeImageTest;

TEST_F(VorkanImageTest, AWrittenVorkanLoadsAsTheKindWithItsRigJoints)
{
    OvImageWriter writer;
    const uint32_t uiModel = SceneWithModel(writer, "Vorkan_Scene", "Vorkan_Model");
    AddRigOf(writer, "OV_ANIMATOR_vorkan", {"Root", "OV_ENTITY_Neck", "OV_ENTITY_Head", "rig|arm/OV_ENTITY_exterminator"},
             uiModel);
    AddGuardingFoe(writer, OvMakeClassId("VKDD"), "Vorkan", uiModel);

    Starwake_SgVorkanActorNode* pVorkan = LoadKind<Starwake_SgVorkanActorNode>(writer, "VorkanLevel");
    ASSERT_NE(pVorkan, nullptr);
    auto* pDef = dynamic_cast<Starwake_DefVorkanActorNode*>(pVorkan->GetDefinition());
    ASSERT_NE(pDef, nullptr);
    EXPECT_FLOAT_EQ(pDef->CameraFadeOutRadiusInner, 0.6f);
    EXPECT_FLOAT_EQ(pDef->CameraFadeOutRadiusOutter, 0.85f);
    EXPECT_EQ(pVorkan->m_bTurnOnSpotAllowed, 0u);

    pVorkan->Reset(nullptr);
    pVorkan->PostReset();
    EXPECT_EQ(pVorkan->m_iGunJoint, 3);
    EXPECT_EQ(pVorkan->m_iHeadChannel, 2);
    EXPECT_EQ(pVorkan->m_iNeckChannel, 1);
    OvSgAnimatorNode* pAnimator = pVorkan->GetTransformAnimator();
    ASSERT_NE(pAnimator, nullptr);
    EXPECT_EQ(std::string(pAnimator->GetName()).rfind("OV_ANIMATOR_vorkan", 0), 0u);
    pVorkan->m_Part.TurnFocusYaw(90.0f, 0.0f);
    pVorkan->LateUpdate();
    EXPECT_NEAR(pAnimator->m_OffsetMatrices[2].m[0][2], -1.0f, 1e-5f);
    EXPECT_NEAR(pAnimator->m_OffsetMatrices[2].m[2][0], 1.0f, 1e-5f);
    EXPECT_NEAR(pAnimator->m_OffsetMatrices[1].m[0][0], 1.0f, 1e-5f);

    // Run under the adventure game for 6 s of 0.1 s frames: it leaves DEFAULT
    // for GUARD and sweeps its dome through the head joint, the torso at half.
    m_App.m_fFrameTime = 0.1f;
    pVorkan->m_Part.Guard_Pause = 0;
    pVorkan->m_Part.TurnFocusYaw(0.0f, 0.0f);
    pVorkan->SaveGame_Behaviour = 3;
    float fHeadMin = 1.0f, fTorsoMin = 1.0f;
    for (int i = 0; i < 60; ++i)
    {
        pVorkan->Update();
        pVorkan->LateUpdate();
        fHeadMin = std::min(fHeadMin, pAnimator->m_OffsetMatrices[2].m[0][0]);
        fTorsoMin = std::min(fTorsoMin, pAnimator->m_OffsetMatrices[1].m[0][0]);
    }
    EXPECT_EQ(pVorkan->m_BehaviourMachine.GetTopId(), 3);
    EXPECT_NEAR(fHeadMin, std::cos(15.0f * 0.017453292f), 1e-3f);    // the dome reached 15 degrees
    EXPECT_NEAR(fTorsoMin, std::cos(7.5f * 0.017453292f), 1e-3f);    // the torso 7.5
    pVorkan->m_BehaviourMachine.Teardown();
    pVorkan->m_ActionMachine.Teardown();
}
