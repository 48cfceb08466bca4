// A Skarnthrall written by the definition-image writer: a scene with a model
// locator, the rig (head and neck joints) with a one-channel stream under it,
// an animation controller holding the eight states of its chains, and the
// Skarnthrall's definition, loaded with instances through the real loader. The
// loaded actor is the kind's own, binds the controller and the rig's joints,
// leaves DEFAULT for GUARD under the adventure game, and charges once its
// danger sensor fills.
#include <gtest/gtest.h>

#include "FoeImageTestFixture.h"
#include "actor/OvActorIds.h"
#include "anim/OvAnimController.h"
#include "anim/OvDefAnimatorNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "game/foes/SkarnthrallActor.h"
#include "game/foes/SkarnthrallActorBehaviours.h"

using SkarnthrallImageTest = FoeImageTest;

namespace
{
const char* const g_apcStates[] = {"Skarnthrall_IntoWalk",      "Skarnthrall_Walk",
                                   "Skarnthrall_WalkToIdle",    "Skarnthrall_WalkToWalkAttack",
                                   "Skarnthrall_WalkAttack",    "Skarnthrall_WalkAttackToIdle",
                                   "Skarnthrall_Search",        "Skarnthrall_Move"};
}  // namespace

TEST_F(SkarnthrallImageTest, AWrittenSkarnthrallLoadsWithItsControllerAndRigAndGuards)
{
    OvImageWriter writer;
    const uint32_t uiModel = SceneWithModel(writer, "Skarnthrall_Scene", "Skarnthrall_Model");
    std::vector<std::string> joints = {"Root", "OV_ENTITY_Neck", "OV_ENTITY_Head"};
    for (int i = 0; i < 7; ++i)
        joints.push_back("Bone" + std::to_string(i));
    const uint32_t uiRig = AddRigOf(writer, "OV_ANIMATOR_skarnthrall", joints, uiModel);
    OvPackAnimStreamInput stream;
    stream.m_Name = "Skarnthrall_Walk_Stream";
    OvPackAnimChannel sway;
    sway.m_Curves.push_back(OvPackAnimCurve::FromPairs(8, {{0.0f, 0.0f}, {1.0f, 0.2f}}));
    stream.m_Channels.push_back(sway);
    uint32_t uiStream = 0;
    std::string error;
    ASSERT_TRUE(OvPackAddAnimStream(writer, stream, &uiStream, error)) << error;
    writer.m_Headers[uiStream].m_iParentIndex = int32_t(uiRig);
    // The controller first: the actor finds it below its parent when it binds.
    OvPackHeader controller;
    controller.m_cDefClassId = OvMakeClassId("OATD");
    controller.m_Name = "Skarnthrall_Controller";
    controller.m_iParentIndex = int32_t(uiModel);
    const uint32_t uiController = writer.AddHeader(controller);
    for (const char* pcState : g_apcStates)
    {
        OvPackHeader state;
        state.m_cDefClassId = OvMakeClassId("OASD");
        state.m_Name = pcState;
        state.m_iParentIndex = int32_t(uiController);
        writer.AddHeader(state);
    }
    AddGuardingFoe(writer, OvMakeClassId("SKTD"), "Skarnthrall", uiModel);

    Starwake_SgSkarnthrallActorNode* pThrall = LoadKind<Starwake_SgSkarnthrallActorNode>(writer, "SkarnthrallLevel");
    ASSERT_NE(pThrall, nullptr);
    EXPECT_NE(dynamic_cast<Starwake_DefSkarnthrallActorNode*>(pThrall->GetDefinition()), nullptr);

    pThrall->Reset(nullptr);
    pThrall->PostReset();
    EXPECT_EQ(pThrall->m_bTurnOnSpotAllowed, 0u);
    EXPECT_EQ(pThrall->m_iHeadChannel, 2);
    EXPECT_EQ(pThrall->m_iNeckChannel, 1);
    OvSgAnimControllerNode* pController = pThrall->GetAnimController();
    ASSERT_NE(pController, nullptr);
    OvSgAnimatorNode* pAnimator = pThrall->GetTransformAnimator();
    ASSERT_NE(pAnimator, nullptr);
    EXPECT_EQ(dynamic_cast<const OvDefAnimatorNode*>(pAnimator->GetDefinition())->GetChannelCount(), 10u);

    // Under the adventure game, 0.1 s frames: DEFAULT, then its saved GUARD, on "_Move".
    m_App.m_fFrameTime = 0.1f;
    pThrall->SaveGame_Behaviour = OV_ACTOR_BEHAVIOUR_GUARD;
    for (int i = 0; i < 10; ++i)
    {
        pThrall->Update();
        pController->Update();
        pThrall->LateUpdate();
    }
    EXPECT_EQ(pThrall->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_GUARD);
    EXPECT_EQ(pThrall->m_ActionMachine.GetTopId(), SKARNTHRALL_ACTION_CUSTOM);
    EXPECT_STREQ(pController->GetLastRequestedName().GetCString(), "_Move");
    EXPECT_EQ(pController->GetPendingCount(), 0u) << "the controller took the request";

    // A full danger sensor: the charge through the written states into ATTACK.
    OvSensorRecord& rDanger = pThrall->m_AIManager.m_aSensors[OV_SENSOR_SIGHT_DANGER];
    ASSERT_NE(rDanger.m_pParams, nullptr);
    rDanger.m_fValue = rDanger.m_pParams->WarmUp;   // warmed up fully
    pThrall->m_BehaviourMachine.Step();
    EXPECT_EQ(pThrall->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_ATTACK);
    EXPECT_STREQ(pController->GetLastRequestedName().GetCString(), "_Move");
    ASSERT_NE(pController->GetPending(0), nullptr);
    EXPECT_STREQ(pController->GetPending(0)->m_pState->m_pDef->GetName(), "Skarnthrall_IntoWalk");
    pThrall->m_BehaviourMachine.Teardown();
    pThrall->m_ActionMachine.Teardown();
}
