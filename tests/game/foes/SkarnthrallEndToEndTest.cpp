// The Skarnthrall and the Diver meet the player in a scene built in code,
// through their real Update and late update, the actor's machines, the sensors,
// the real animation controller holding their states (without streams, so each
// plays out within a few frames), recording arcs behind the lightning driver,
// recording sounds and the adventure-game manager.
#include "FoeKindEndToEnd.h"
#include "SkarnthrallTestFixture.h"
#include "actor/OvActorState_Behaviour_Simple.h"

namespace
{
template <class T>
class TouchKillerEndToEndTest : public KindEndToEndTest<TouchKillerTest<T>>
{
protected:
    using Base = KindEndToEndTest<TouchKillerTest<T>>;
    // The player can die: DEAD and the actions, its death played on its controller.
    void MortalPlayer()
    {
        Base::RegisterActions();
        Base::m_pActor->m_BehaviourMachine.RegisterState(new OvActorState_Behaviour_DEAD);
        Base::m_pActor->m_uiRelationshipToHumanPlayer = 0;
        OvSetActorGameServices(Base::m_pGame.get());
    }
    // Walks the player into the guarding kind's danger sensor until it dies
    // (the frame, or -1); afterwards the player's machines and controller run.
    int WalkIntoGuard()
    {
        FoeShortSight(Base::m_pDef, 1.5f);
        Base::NavFloor(16);
        Base::PlaceModel(Base::m_pKindModel, OvVector3(5, 0, 5));
        Base::PlaceModel(Base::m_pModel, OvVector3(5, 0, 12), OvVector3(0, 0, -1));
        Base::Start(OV_ACTOR_BEHAVIOUR_GUARD);
        int iDied = -1;
        for (int iFrame = 0; iFrame < 300 && !Base::m_pGame->m_bPlayerDead; ++iFrame)
        {
            Base::Frame(iDied < 0 && iFrame > 5, OvVector3(5, 0, 5));
            if (iDied < 0 && Base::m_pActor->m_uiDeathCause != 0)
                iDied = iFrame;
            if (iDied >= 0)
            {
                Base::m_pActor->UpdateStateMachines();
                Base::m_pController->Update();
            }
        }
        return iDied;
    }
};

using SkarnthrallEndToEndTest = TouchKillerEndToEndTest<Starwake_SgSkarnthrallActorNode>;
using DiverEndToEndTest = TouchKillerEndToEndTest<Starwake_SgDiverActorNode>;
}  // namespace

TEST_F(SkarnthrallEndToEndTest, AGuardingSkarnthrallChargesThePlayerInItsDangerSensorAndElectrocutesIt)
{
    MortalPlayer();
    TestArc* pLeft = Arc("Skarnthrall|Hand_Left_Arc");
    TestArc* pRight = Arc("Skarnthrall|Hand_Right_Arc");
    for (const char* pcName : g_apcSkarnthrallSoundNames)
        Add<RecordingSound>(m_pKindModel, pcName);
    VictimRig(20);

    const int iDied = WalkIntoGuard();
    ASSERT_GE(iDied, 0) << "never struck";
    EXPECT_EQ(m_pActor->m_uiDeathCause, 3u);   // "electric"
    EXPECT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_ATTACK);
    EXPECT_EQ(Count("Trigger Skarnthrall_Audio_Stun"), 1);
    for (TestArc* pArc : {pLeft, pRight})
    {
        EXPECT_EQ(pArc->m_pStart, m_pKindModel);
        EXPECT_EQ(pArc->m_pEnd, m_pModel) << "the arcs end on the player's transform node";
        EXPECT_GE(pArc->m_iEndBone, 2);
        EXPECT_LE(pArc->m_iEndBone, 14);
    }
    EXPECT_EQ(m_pActor->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_DEAD);
    EXPECT_EQ(m_pGame->m_bPlayerDead, 1u) << "the death sequence started";
    // It charged: closer than where the player stood when it saw danger.
    const OvVector3 gap = m_pModel->WorldMatrix().GetTranslation() - m_pKindModel->WorldMatrix().GetTranslation();
    EXPECT_LT(gap.Length(), 1.6f);
}

TEST_F(DiverEndToEndTest, AGuardingDiverKillsThePlayerWithUmbrelSilently)
{
    MortalPlayer();
    TestArc* pLeft = Arc("Diver|Left");
    for (const char* pcName : g_apcSkarnthrallSoundNames)
        Add<RecordingSound>(m_pKindModel, pcName);
    ASSERT_GE(WalkIntoGuard(), 0) << "never struck";
    EXPECT_EQ(m_pActor->m_uiDeathCause, 6u);   // "Umbrel"
    EXPECT_EQ(m_pGame->m_bPlayerDead, 1u);
    for (const std::string& entry : TakeLog())
        EXPECT_EQ(entry.find("Trigger"), std::string::npos) << entry;
    EXPECT_EQ(pLeft->m_pEnd, nullptr);
}
