// The Skarnmite: class set-up and link, WAIT's speed-matched move animation,
// GUARD's ready countdown, ATTACK's trigger node, the move sound and chatter,
// on a real actor and controller stepped one frame (0.1 s) at a time.
#include "FoeKindTestFixture.h"
#include "game/foes/SkarnmiteActor.h"
#include "logic/OvTriggerVolumeManager.h"

// Each test gets a fresh fixture, so sensors, log and countdown start clean; tests that loop over
// several cases have to reset that state themselves.
class SkarnmiteTest : public FoeKindTest<Starwake_SgSkarnmiteActorNode>
{
protected:
    // The delay is no multiple of the 0.1 s frame, so the countdown ends clearly between two
    // steps: 0.25, 0.15, 0.05, then below zero on the third.
    SkarnmiteTest() { m_pGame->m_fGuardDelay = 0.25f; }
    // The model moved by the step between the drawn and this frame's buffer.
    void MoveBy(const OvVector3& step)
    {
        // Speed is read as the distance between the two buffers over one frame, so the starting
        // point itself doesn't matter. A step of 0.2 m gives 2 m/s.
        const OvVector3 from(5, 0, 5);
        m_pKindModel->GetWorldMatrix(OtherFrameBufferIndex.load()).SetTranslation(from);
        m_pKindModel->GetWorldMatrix(FrameBufferIndex.load()).SetTranslation(from + step);
    }
    // Fraction and detected actor are set separately, so a test can leave the sensor raised while
    // nobody is detected, as with (0.5, nullptr).
    void Warn(float fFraction, OvSgActorNode* pDetected)
    {
        SenseKind(OV_SENSOR_SIGHT_WARNING, fFraction, pDetected);
    }
    // Ask again after a behaviour change instead of keeping the pointer; it is meant for use while
    // GUARD is the current behaviour.
    SkarnmiteActorBehaviour_GUARD* Guard() { return KindState<SkarnmiteActorBehaviour_GUARD>(); }
};

TEST_F(SkarnmiteTest, ItsOwnStatesWinAndTheActorsFillTheRest)
{
    ActorStateMachine& rActions = m_pKind->m_ActionMachine;
    ActorStateMachine& rBehaviours = m_pKind->m_BehaviourMachine;
    // A lookup by id shows only that a slot is filled; the cast shows that the Skarnmite's own
    // class fills it.
    EXPECT_NE(dynamic_cast<SkarnmiteActorAction_CUSTOM_MOVE*>(rActions.GetPrototype(28)), nullptr);
    EXPECT_NE(dynamic_cast<SkarnmiteActorAction_CUSTOM_ON_RAIL*>(rActions.GetPrototype(29)), nullptr);
    // The slot keeps the actor's generic state name although the Skarnmite's class now fills it,
    // so the name can't tell the two apart.
    EXPECT_STREQ(rActions.GetPrototype(29)->GetName(), "OvActorAction::CUSTOM_2");
    EXPECT_NE(dynamic_cast<FoeActorBehaviour_DEFAULT*>(rBehaviours.GetPrototype(OV_ACTOR_BEHAVIOUR_DEFAULT)), nullptr);
    EXPECT_NE(dynamic_cast<SkarnmiteActorBehaviour_WAIT*>(rBehaviours.GetPrototype(OV_ACTOR_BEHAVIOUR_WAIT)), nullptr);
    EXPECT_NE(dynamic_cast<SkarnmiteActorBehaviour_GUARD*>(rBehaviours.GetPrototype(OV_ACTOR_BEHAVIOUR_GUARD)), nullptr);
    EXPECT_NE(dynamic_cast<SkarnmiteActorBehaviour_ATTACK*>(rBehaviours.GetPrototype(OV_ACTOR_BEHAVIOUR_ATTACK)),
              nullptr);
    // The actor's own PATROL, FOLLOW and DEAD stay.
    for (int32_t iId : {OV_ACTOR_BEHAVIOUR_PATROL, OV_ACTOR_BEHAVIOUR_FOLLOW, OV_ACTOR_BEHAVIOUR_DEAD})
        EXPECT_NE(rBehaviours.GetPrototype(iId), nullptr) << iId;
    EXPECT_EQ(Starwake_SgSkarnmiteActorNode::s_Rtti.GetClassId(), OvMakeClassId("SKMS"));
    EXPECT_EQ(Starwake_DefSkarnmiteActorNode::s_Rtti.GetClassId(), OvMakeClassId("SKMD"));
    OvAttribute root;
    m_pKind->DeclareAttributes(&root, nullptr);
    ASSERT_NE(root.FindChild("AttackTriggerNode"), nullptr);
    EXPECT_EQ(GetAttributeTypeCode(root.FindChild("AttackTriggerNode")->m_Type.m_uiKind), ATTR_TYPE_NODE_POINTER);
}

TEST_F(SkarnmiteTest, LinkFindsTheSoundsAndDrawsTheFirstChatterDelay)
{
    auto* pMove = Add<RecordingSound>(m_pKindModel, "Skarnmite_Audio_Move");
    // Only the second chatter sound exists here. It must land in slot 1 and leave slot 0 null, so
    // slots follow the name's number and aren't packed.
    auto* pChatter2 = Add<RecordingSound>(m_pKindModel, "Skarnmite_Audio_Random2");
    // Set before Link, which draws the first delay. A fraction of 0.5 gives 35 s and the chatter
    // test's 0 gives 20 s, which fits an even spread from 20 to 50 s.
    m_Script.m_fFraction = 0.5f;
    Link();
    EXPECT_EQ(m_pKind->m_pMoveSound, pMove);
    EXPECT_EQ(m_pKind->m_apChatter[0], nullptr);
    EXPECT_EQ(m_pKind->m_apChatter[1], pChatter2);
    EXPECT_FLOAT_EQ(m_pKind->m_fChatterTimer, 35.0f);
    EXPECT_EQ(m_pKind->m_bTurnOnSpotAllowed, 0u);
    EXPECT_EQ(m_pKind->m_Part.m_bBoltsTrackMuzzle, 1u);
    // Empties the log so that the Stop entries found below can come only from Reset. Reset also
    // has to cope with the chatter slots that stayed null.
    TakeLog();
    m_pKind->Reset(nullptr);
    const std::vector<std::string> log = TakeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Stop Skarnmite_Audio_Move"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Stop Skarnmite_Audio_Random2"), log.end());
}

TEST_F(SkarnmiteTest, WaitMatchesTheMoveAnimationToTheSpeed)
{
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_WAIT);
    EXPECT_EQ(KindAction(), SKARNMITE_ACTION_CUSTOM_ON_RAIL);
    EXPECT_EQ(m_pKind->AnimMotion, 0u);
    EXPECT_EQ(LastPlayed(), "_Move");
    m_pKindController->Update();   // "_Move" starts
    // The same state is kept to the end of the test, so the last checks see whether Exit restored
    // the multiplier on the animation WAIT had changed.
    OvAnimControllerState* pMove = FoeCurrentAnim(m_pKind);
    ASSERT_NE(pMove, nullptr);
    struct Case
    {
        OvVector3 step;   // this frame's movement (0.1 s)
        float fRate, fDepth;
    };
    // The rate is speed times 0.2254902: 0.443 m in 0.1 s is 4.43 m/s and gives about 0.999, 0.2 m
    // gives about 0.451. The second case moves along z, so a speed taken from x alone would fail.
    // When standing, the rate goes back to 1 instead of 0, and the depth drops to 0.
    const Case aCases[] = {
        {OvVector3(0.443f, 0, 0), 4.43f * 0.2254902f, 1.0f},
        {OvVector3(0, 0, 0.2f), 2.0f * 0.2254902f, 1.0f},
        {OvVector3(0.0005f, 0, 0), 1.0f, 0.0f},   // 0.005 m/s: standing
        {OvVector3(), 1.0f, 0.0f},
    };
    for (const Case& c : aCases)
    {
        MoveBy(c.step);
        StepKind();
        EXPECT_NEAR(pMove->m_fSpeedMultiplier, c.fRate, 1e-4f) << c.step.x << " " << c.step.z;
        EXPECT_EQ(m_pKind->AnimDepth, c.fDepth);
    }
    // The last case left it standing, with rate 1 and depth 0 already. It has to move again, or
    // the checks after Exit would pass even if Exit did nothing.
    MoveBy(OvVector3(0.443f, 0, 0));
    StepKind();
    // Exit is called directly, not through a behaviour change, so GUARD's entry doesn't run and
    // the MOVING action seen below is Exit's own work.
    KindState<SkarnmiteActorBehaviour_WAIT>()->Exit(
        m_pKind->m_BehaviourMachine.GetPrototype(OV_ACTOR_BEHAVIOUR_GUARD));
    EXPECT_EQ(pMove->m_fSpeedMultiplier, 1.0f);
    EXPECT_EQ(KindAction(), OV_ACTOR_ACTION_MOVING);
    EXPECT_EQ(m_pKind->AnimMotion, 1u);
    EXPECT_EQ(m_pKind->AnimDepth, 0.0f);
}

TEST_F(SkarnmiteTest, GuardGetsReadyAndAttacksWhenTheCountdownEnds)
{
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);
    ASSERT_NE(Guard(), nullptr);
    EXPECT_EQ(KindAction(), SKARNMITE_ACTION_CUSTOM_MOVE);
    EXPECT_EQ(Guard()->m_bSettled, 1u);
    // Half a warning with an actor detected is enough to get ready; the danger sensor isn't
    // needed.
    Warn(0.5f, m_pActor);
    StepKind();
    EXPECT_EQ(LastPlayed(), "_ReadyToAttack");
    EXPECT_EQ(m_pKind->m_AIManager.m_uiAlertLevel, 1u);
    // The step that gets ready loads the full delay and takes nothing off it yet; counting begins
    // with the next step that sees the player.
    EXPECT_FLOAT_EQ(Guard()->m_fReadyCountdown, 0.25f);
    EXPECT_EQ(Guard()->m_bSettled, 0u);
    // Out of sight but the sensor still raised: the countdown waits.
    Warn(0.5f, nullptr);
    StepKind();
    StepKind();
    EXPECT_FLOAT_EQ(Guard()->m_fReadyCountdown, 0.25f);
    Warn(0.5f, m_pActor);
    // With the player seen again the countdown goes on from 0.25 s: 0.15 and 0.05 still guard, and
    // the third step passes zero and attacks.
    const int32_t aiBehaviours[] = {OV_ACTOR_BEHAVIOUR_GUARD, OV_ACTOR_BEHAVIOUR_GUARD, OV_ACTOR_BEHAVIOUR_ATTACK};
    for (int32_t iExpected : aiBehaviours)
    {
        StepKind();
        EXPECT_EQ(KindBehaviour(), iExpected);
    }
    // The alert level follows the stages: 0 when settled, 1 when ready, 2 in the attack.
    EXPECT_EQ(m_pKind->m_AIManager.m_uiAlertLevel, 2u);
    // With no attack trigger, nothing moves it out of its ready pose.
    EXPECT_EQ(KindAction(), SKARNMITE_ACTION_CUSTOM_MOVE);
    EXPECT_EQ(LastPlayed(), "_ReadyToAttack");
}

// An attack that triggers its node hands the Skarnmite to that node's logic
// (GUARD's exit leaves it moving); one with no node to trigger shows nothing
// else, so it stays reared until nobody is sensed and it settles: whether it
// got ready first or its danger sensor filled at once.
TEST_F(SkarnmiteTest, WithoutATriggerItStaysRearedThroughTheAttackAndSettlesOnceNobodyIsSensed)
{
    for (const bool bTrigger : {false, true})
        for (const bool bReadyFirst : {true, false})
        {
            SCOPED_TRACE(testing::Message() << (bTrigger ? "with a trigger" : "without a trigger")
                                            << (bReadyFirst ? ", ready first" : ", danger at once"));
            m_pKind->SetAttackTrigger(bTrigger ? Add<RecordingNode>(m_pFoeModel, "AttackNode") : nullptr);
            // An earlier pass can leave the sensors raised and, with a trigger, the Skarnmite
            // still in ATTACK. Clearing them first lets the step below find GUARD settled.
            ClearKindSensors();
            KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);
            StepKind();
            ASSERT_EQ(Guard()->m_bSettled, 1u);
            // Without the extra step below, this warning and the danger reach GUARD in the same
            // step, so it attacks without having got ready in a step of its own.
            Warn(1.0f, m_pActor);
            if (bReadyFirst)
            {
                StepKind();
                ASSERT_EQ(LastPlayed(), "_ReadyToAttack");
            }
            SenseKind(OV_SENSOR_SIGHT_DANGER, 1.0f, m_pActor);
            StepKind();
            ASSERT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_ATTACK);
            // Twenty steps are 2 s, eight times the guard delay, so a late settling or a leftover
            // countdown would show.
            for (int i = 0; i < 20; ++i)
                StepKind();
            EXPECT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_ATTACK);
            EXPECT_EQ(m_pKind->m_AIManager.m_uiAlertLevel, 2u);
            if (bTrigger)
            {
                EXPECT_EQ(KindAction(), OV_ACTOR_ACTION_MOVING);
                EXPECT_EQ(LastPlayed(), "_Move");
                // The rest checks how an attack without a trigger ends; one with a trigger doesn't
                // end by itself.
                continue;
            }
            EXPECT_EQ(KindAction(), SKARNMITE_ACTION_CUSTOM_MOVE);
            EXPECT_EQ(LastPlayed(), "_ReadyToAttack") << "it settled while it still sensed the player";
            ClearKindSensors();
            // One step does it all: ATTACK gives way to GUARD, which is settled, calm and back on
            // its move animation.
            StepKind();
            EXPECT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_GUARD);
            EXPECT_EQ(LastPlayed(), "_Move");
            EXPECT_EQ(Guard()->m_bSettled, 1u);
            EXPECT_EQ(m_pKind->m_AIManager.m_uiAlertLevel, 0u);
        }
    m_pKind->SetAttackTrigger(nullptr);
    // The manager is global and an attack with a trigger hands it the player's node, so that
    // pointer is cleared before the fixture's nodes go.
    if (OvTriggerVolumeManager* pVolumes = OvTriggerVolumeManager::Get())
        pVolumes->SetTriggerNode(nullptr);
}

TEST_F(SkarnmiteTest, GuardSettlesWhenNobodyIsSensedAndAttacksOnDanger)
{
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);
    Warn(0.5f, m_pActor);
    StepKind();
    // Both parts matter: the fraction is zero and nobody is detected. A raised sensor with nobody
    // detected would only pause the countdown.
    Warn(0.0f, nullptr);
    StepKind();
    EXPECT_EQ(LastPlayed(), "_Move");
    EXPECT_EQ(Guard()->m_bSettled, 1u);
    EXPECT_EQ(Guard()->m_fReadyCountdown, 0.0f);
    EXPECT_EQ(m_pKind->m_AIManager.m_uiAlertLevel, 0u);

    // With no guard delay it stays ready, replaying the rear-up, until danger.
    m_pGame->m_fGuardDelay = 0.0f;
    Warn(1.0f, m_pActor);
    for (int i = 0; i < 5; ++i)
    {
        // The animation's name is the same after each step, so a replay shows only as one more
        // pending request.
        const uint32_t uiBefore = Pending();
        StepKind();
        EXPECT_EQ(Pending(), uiBefore + 1);
        EXPECT_EQ(LastPlayed(), "_ReadyToAttack");
        EXPECT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_GUARD);
    }
    // Danger leads to the attack without any countdown, so it works even with the guard delay at
    // zero.
    SenseKind(OV_SENSOR_SIGHT_DANGER, 1.0f, m_pActor);
    StepKind();
    EXPECT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_ATTACK);
}

TEST_F(SkarnmiteTest, AttackMakesTheDetectedActorTheTriggerNodeAndTriggersOnce)
{
    OvTriggerVolumeManager* pVolumes = OvTriggerVolumeManager::Get();
    ASSERT_NE(pVolumes, nullptr);
    auto* pAttackNode = Add<RecordingNode>(m_pFoeModel, "AttackNode");
    m_pKind->SetAttackTrigger(pAttackNode);
    // Sensed before the change to ATTACK, because the trigger fires on entry and takes the
    // detected actor at that moment.
    SenseKind(OV_SENSOR_SIGHT_DANGER, 1.0f, m_pActor);
    TakeLog();
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_ATTACK);
    // Two more steps in ATTACK must not trigger the node again.
    StepKind();
    StepKind();
    EXPECT_EQ(Count("Trigger AttackNode"), 1);
    EXPECT_EQ(pVolumes->GetTriggerNode(), m_pActor->GetTransformNode());

    // Nobody detected: no node caused it.
    ClearKindSensors();
    // Going through GUARD makes the next change a new entry into ATTACK. The log isn't emptied in
    // between, so the counts add up: 1, then 2, then still 2.
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_ATTACK);
    EXPECT_EQ(Count("Trigger AttackNode"), 2);
    // The earlier player node is replaced by null, so a script asking for the trigger node doesn't
    // get one left over from the last attack.
    EXPECT_EQ(pVolumes->GetTriggerNode(), nullptr);
    // Without a trigger node nothing happens.
    m_pKind->SetAttackTrigger(nullptr);
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_ATTACK);
    EXPECT_EQ(Count("Trigger AttackNode"), 2);
    pVolumes->SetTriggerNode(nullptr);
}

// Without an attack trigger nothing else ends its attack: once nobody is
// sensed it guards again, settled and calm. With a trigger it stays for the
// trigger's logic.
TEST_F(SkarnmiteTest, WithoutATriggerAnAttackEndsOnceNobodyIsSensed)
{
    for (const bool bTrigger : {false, true})
    {
        SCOPED_TRACE(bTrigger ? "with a trigger" : "without a trigger");
        m_pKind->SetAttackTrigger(bTrigger ? Add<RecordingNode>(m_pFoeModel, "AttackNode") : nullptr);
        KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);
        Warn(1.0f, m_pActor);
        SenseKind(OV_SENSOR_SIGHT_DANGER, 1.0f, m_pActor);
        StepKind();
        ASSERT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_ATTACK);
        StepKind();
        EXPECT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_ATTACK) << "it left while sensing";
        // A warning sensor still raised keeps it.
        ClearKindSensors();
        // Danger is gone and nobody is detected, but a warning of 0.3 still counts as sensing;
        // only at zero may the attack end.
        Warn(0.3f, nullptr);
        StepKind();
        EXPECT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_ATTACK);
        Warn(0.0f, nullptr);
        StepKind();
        EXPECT_EQ(KindBehaviour(), bTrigger ? OV_ACTOR_BEHAVIOUR_ATTACK : OV_ACTOR_BEHAVIOUR_GUARD);
        if (!bTrigger)
        {
            EXPECT_EQ(m_pKind->m_AIManager.m_uiAlertLevel, 0u);
            EXPECT_EQ(LastPlayed(), "_Move");
        }
    }
    m_pKind->SetAttackTrigger(nullptr);
}

TEST_F(SkarnmiteTest, TheMoveSoundFollowsActionAndDepth)
{
    auto* pMove = Add<RecordingSound>(m_pKindModel, "Skarnmite_Audio_Move");
    Link();
    struct Case
    {
        int32_t iAction;
        float fDepth;
        bool bEnabled;
        const char* pcExpected;   // null: nothing
    };
    // At 0.1 the sound starts and at 0.05 it doesn't, but one already playing goes on even at
    // 0.01: depth decides the start, and only leaving the moving actions stops it. CUSTOM_MOVE
    // stops it at any depth tried, and sends no Stop when it isn't playing.
    const Case aCases[] = {
        {OV_ACTOR_ACTION_MOVING, 0.1f, false, "Trigger Skarnmite_Audio_Move"},
        {OV_ACTOR_ACTION_MOVING, 0.05f, false, nullptr},
        {OV_ACTOR_ACTION_MOVING, 0.01f, true, nullptr},   // left playing
        {SKARNMITE_ACTION_CUSTOM_ON_RAIL, 0.5f, false, "Trigger Skarnmite_Audio_Move"},
        {SKARNMITE_ACTION_CUSTOM_MOVE, 0.5f, true, "Stop Skarnmite_Audio_Move"},
        {SKARNMITE_ACTION_CUSTOM_MOVE, 0.5f, false, nullptr},
    };
    for (const Case& c : aCases)
    {
        m_pKind->m_ActionMachine.ChangeState(c.iAction, 1, 0);
        ASSERT_EQ(KindAction(), c.iAction);
        // Set after the action change, so that nothing the change does to the depth can reach the
        // call under test.
        m_pKind->AnimDepth = c.fDepth;
        // The enabled flag stands for a sound that is playing. Setting it by hand keeps each case
        // independent of what the one before triggered.
        if (c.bEnabled)
            pMove->m_uiBaseFlags |= Bnf_Enabled;
        else
            pMove->m_uiBaseFlags &= ~Bnf_Enabled;
        TakeLog();
        m_pKind->UpdateMoveSound();
        const std::vector<std::string> log = TakeLog();
        if (c.pcExpected)
            EXPECT_EQ(log, std::vector<std::string>{c.pcExpected}) << c.iAction << " " << c.fDepth;
        else
            EXPECT_TRUE(log.empty()) << c.iAction << " " << c.fDepth;
    }
}

TEST_F(SkarnmiteTest, ChatterPlaysARandomSoundButNeverWhileWaiting)
{
    for (const char* pcName : {"Skarnmite_Audio_Random1", "Skarnmite_Audio_Random2", "Skarnmite_Audio_Random3"})
        Add<RecordingSound>(m_pKindModel, pcName);
    Link();
    m_Script.m_fFraction = 0.0f;
    // The scripted draw of 3 picks the third sound, and the fraction of 0 makes the next delay 20
    // s.
    m_Script.m_iCoin = 3;
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_WAIT);
    // Less than one 0.1 s frame is left, so a single update would set off a sound if WAIT didn't
    // hold the timer.
    m_pKind->m_fChatterTimer = 0.05f;
    TakeLog();
    m_pKind->UpdateChatter();
    EXPECT_FLOAT_EQ(m_pKind->m_fChatterTimer, 0.05f);
    EXPECT_TRUE(TakeLog().empty());
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);
    // Drops whatever the change to GUARD logged, so the next log holds only the chatter.
    TakeLog();
    m_pKind->UpdateChatter();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Trigger Skarnmite_Audio_Random3"});
    EXPECT_FLOAT_EQ(m_pKind->m_fChatterTimer, 20.0f);
    // The timer has just restarted at 20 s, so a second update stays silent.
    m_pKind->UpdateChatter();
    EXPECT_TRUE(TakeLog().empty());
}
