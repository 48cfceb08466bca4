// The Skarnthrall as a player meets it in the generated act: the player walks
// up to it with the keyboard from the room, in its sight.
#include <set>

#include "OvDemoFoesRunTest.h"
#include "game/foes/FoeKindSupport.h"

namespace
{
OvVector3 GroundOf(OvSgActorNode* pActor)
{
    return pActor->GetTransformNode()->WorldMatrix().GetTranslation();
}
}  // namespace

// It guards facing into the room, so a player walking up to it from there is
// seen: once its sight's danger sensor fills it charges ("_IntoWalk", then
// "_WalkToWalkAttack") and strikes as its recovery starts, about 0.7 s of the
// demo's clips later; the player dies by electricity with both arcs on it.
TEST_F(OvDemoFoesRunTest, ThePlayerWalkingUpInItsSightIsChargedAndStruck)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    LoadActWithFoes();
    if (HasFatalFailure())
        return;
    auto* pThrall = KindUnder<Starwake_SgSkarnthrallActorNode>(kDemoSkarnthrallName);
    auto* pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    ASSERT_NE(pThrall, nullptr);
    ASSERT_NE(pPlayer, nullptr);
    if (!m_pInput)
        OpenInput();
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 30; ++i)
        Frame();
    const OvVector3 facing = pThrall->GetTransformNode()->WorldMatrix().GetRow(2);
    EXPECT_LT(facing.z, -0.9f) << "it does not face into the room";

    // "w" walks away from the camera: a short walk far from it finds that way,
    // then the player starts 3 m before it on that line and walks in.
    float fX = 0.0f, fZ = 1.0f;
    FindWalkWay(pPlayer, kDemoSkarnthrallPosition[0] + 4.0f, kDemoSkarnthrallPosition[1] - 4.0f, fX, fZ);
    if (HasFatalFailure())
        return;
    PlacePlayer(pPlayer, kDemoSkarnthrallPosition[0] - 3.0f * fX, kDemoSkarnthrallPosition[1] - 3.0f * fZ);
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(pThrall->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_GUARD);
    EXPECT_EQ(pThrall->m_AIManager.m_uiAlertLevel, 0u) << "it noticed the player 3 m away";

    Key(true, 'w');
    const OvSensorRecord& rSight = pThrall->m_AIManager.m_aSensors[OV_SENSOR_SIGHT_DANGER];
    int iSeen = -1, iStruck = -1;
    std::set<std::string> played;
    for (int i = 0; i < 600 && iStruck < 0; ++i)
    {
        Frame();
        if (iSeen < 0 && pThrall->IsDangerSensorFull())
        {
            iSeen = i;
            EXPECT_EQ(rSight.m_pDetected, pPlayer) << "the player was not seen but " << (rSight.m_pDetected ? "another" : "heard");
            EXPECT_EQ(pThrall->m_AIManager.m_uiAlertLevel, 2u);
        }
        if (iSeen >= 0)
            if (const OvAnimControllerState* pNewest = FoeCurrentAnim(pThrall); pNewest && pNewest->m_pDef)
                played.insert(pNewest->m_pDef->GetNameOrDefault());
        if (pPlayer->m_uiDeathCause != 0)
            iStruck = i;
    }
    Key(false, 'w');
    ASSERT_GE(iSeen, 0) << "never seen; the player stopped "
                        << std::hypot(GroundOf(pPlayer).x - kDemoSkarnthrallPosition[0],
                                      GroundOf(pPlayer).z - kDemoSkarnthrallPosition[1])
                        << " m from it";
    ASSERT_GE(iStruck, 0) << "seen but not struck; behaviour " << pThrall->m_BehaviourMachine.GetTopId();
    EXPECT_EQ(pPlayer->m_uiDeathCause, 3u) << "not killed by electricity";
    // The charge's clips (0.4 s and 0.3 s) and the blends into them: well
    // within a second of frames.
    EXPECT_LE(iStruck - iSeen, 60) << "the strike came late";
    EXPECT_EQ(pThrall->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_ATTACK);
    EXPECT_TRUE(played.count("Skarnthrall_IntoWalk")) << "no charge";
    Frame();
    for (int i = 0; i < 2; ++i)
    {
        auto* pArc = dynamic_cast<OvSgSfxLightningNode*>(pThrall->GetArc(i));
        ASSERT_NE(pArc, nullptr);
        EXPECT_TRUE(pArc->m_uiBaseFlags & Bnf_Enabled) << kDemoSkarnthrallArcNames[i] << " is off";
        EXPECT_EQ(pArc->EndNode, pPlayer->GetTransformNode());
    }
}
