// The Vorkan's GUARD, PATROL, PURSUE and ATTACK on a real Vorkan, its machines
// and foe part, with the random draws fixed by the test (a draw in [a, b)
// answers a + fraction x (b - a)) and one 0.1 s frame per step.
#include <algorithm>
#include <bit>

#include "VorkanTestFixture.h"
#include "anim/OvAnimChannelState.h"

// Drives one Vorkan through its behaviour states and checks the turns ordered from the dome and
// torso channels, the speed and facing asked of the body, the alert level and the shots. A test
// enters a behaviour, sets up sensors or the target marker, then either steps the states or calls
// one state method directly. Stepping the states only orders turns; the channels advance in
// UpdateLook, so tests that skip it put a channel at its angle by hand to let the next leg begin.
// Shots and script events accumulate, so a test clears the log or the call list before counting.
class VorkanBehavioursTest : public VorkanTest
{
protected:
    VorkanBehavioursTest()
    {
        PlaceModel(m_pKindModel, OvVector3(5, 0, 5));
        PlaceModel(m_pModel, OvVector3(10, 0, 5));   // the player, 90 degrees to the Vorkan's right
        OvSetActorGameServices(&m_Dialogue);
        auto* pDialogue = Add(m_pKind, "Dialogue", "lua_dialogue");
        (void)pDialogue;
    }
    // The services go before the kind the base fixture frees, which asks them.
    ~VorkanBehavioursTest() override { OvSetActorGameServices(nullptr); }
    // The four getters look the state up afresh on each call. Fetch it again after a behaviour
    // change rather than keeping an old pointer, since a switch may leave the kind in a different
    // state.
    VorkanActorBehaviour_GUARD* Guard() { return KindState<VorkanActorBehaviour_GUARD>(); }
    VorkanActorBehaviour_PATROL* Patrol() { return KindState<VorkanActorBehaviour_PATROL>(); }
    VorkanActorBehaviour_PURSUE* Pursue() { return KindState<VorkanActorBehaviour_PURSUE>(); }
    VorkanActorBehaviour_ATTACK* Attack() { return KindState<VorkanActorBehaviour_ATTACK>(); }
    // One frame of the states, then the channels' step.
    void Frame()
    {
        // States go first, so a turn ordered in this frame already advances in the same frame.
        StepKind();
        Part().UpdateLook();
    }
    // Counts exact name matches since m_Calls was last cleared; reading the count does not consume
    // the calls.
    long Events(const char* pcName) const { return std::count(m_Script.m_Calls.begin(), m_Script.m_Calls.end(), pcName); }

    OpenDialogueServices m_Dialogue;
};

TEST_F(VorkanBehavioursTest, GuardLegsTurnTheDomeToTheSweepEndsOrRandomPointsAndTheTorsoFollowsAtHalf)
{
    // Bit 0 of m_uiDirection is the dome's direction: 0 turns towards positive yaw, 1 towards
    // negative. A new state therefore starts on the negative side.
    EXPECT_EQ(VorkanActorBehaviour_GUARD().m_uiDirection, 1u);
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);
    StepKind();
    VorkanActorBehaviour_GUARD* pGuard = Guard();
    ASSERT_NE(pGuard, nullptr);
    struct Leg
    {
        uint32_t bPause;
        float fFraction;
        float fFrom;
        uint32_t uiDirection;
        float fTarget;
        uint32_t uiDirectionAfter;
    };
    // Guard_Angle 30: h 15, m 5.
    const Leg aLegs[] = {
        {0, 0.5f, 0.0f, 0, 15.0f, 0},   {0, 0.5f, 15.0f, 0, -15.0f, 1}, {0, 0.5f, -15.0f, 1, 15.0f, 0},
        {0, 0.5f, 12.0f, 1, -15.0f, 1}, {0, 0.5f, 0.0f, 1, -15.0f, 1},  {1, 0.5f, 0.0f, 0, 10.0f, 0},
        {1, 0.5f, 12.0f, 0, -4.0f, 1},  {1, 0.5f, -14.0f, 1, 3.0f, 0},  {1, 0.0f, 0.0f, 0, 5.0f, 0},
        {1, 0.0f, 2.0f, 1, -3.0f, 1},
    };
    for (size_t i = 0; i < std::size(aLegs); ++i)
    {
        const Leg& leg = aLegs[i];
        Part().Guard_Pause = leg.bPause;
        m_Script.m_fFraction = leg.fFraction;
        pGuard->m_uiDirection = leg.uiDirection;
        // Placing the dome at rest is what lets SweepDome choose a new leg; a dome still turning
        // would make the call do nothing.
        At(Dome(), leg.fFrom);
        pGuard->SweepDome();
        ExpectTurn(Dome(), leg.fTarget, 5.0f, ("dome, leg " + std::to_string(i)).c_str());
        ExpectTurn(Torso(), 0.5f * leg.fTarget, 5.0f, ("torso, leg " + std::to_string(i)).c_str());
        EXPECT_EQ(pGuard->m_uiDirection, leg.uiDirectionAfter) << "leg " << i;
        // Nothing new while the dome turns.
        pGuard->SweepDome();
        EXPECT_NEAR(Dome().m_fTarget, leg.fTarget, 1e-4f) << "leg " << i;
    }
}

TEST_F(VorkanBehavioursTest, GuardSweepsFromEndToEndInLegsOfGuardTime)
{
    Part().Guard_Pause = 0;
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);
    float fDomeMin = 0, fDomeMax = 0, fTorsoMin = 0, fTorsoMax = 0;
    std::vector<int> turns;   // frames at which the dome reversed
    float fLastStep = 0.0f;
    // 160 frames are 16 s, enough for the short way from the centre to one end and then full
    // sweeps to both ends.
    for (int iFrame = 0; iFrame < 160; ++iFrame)
    {
        Frame();
        fDomeMin = std::min(fDomeMin, Dome().GetCurrent());
        fDomeMax = std::max(fDomeMax, Dome().GetCurrent());
        fTorsoMin = std::min(fTorsoMin, Torso().GetCurrent());
        fTorsoMax = std::max(fTorsoMax, Torso().GetCurrent());
        const float fStep = Dome().GetCurrent() - Dome().GetPrevious();
        // The product is negative only when two moving frames went opposite ways.
        if (fStep * fLastStep < 0.0f)
            turns.push_back(iFrame);
        // Frames without movement are skipped, so a halt at the end of a sweep does not wipe out
        // the direction that the reversal test compares with.
        if (fStep != 0.0f)
            fLastStep = fStep;
        EXPECT_EQ(Alert(), 0u);
    }
    EXPECT_NEAR(fDomeMin, -15.0f, 1e-3f);
    EXPECT_NEAR(fDomeMax, 15.0f, 1e-3f);
    EXPECT_NEAR(fTorsoMin, -7.5f, 1e-3f);
    EXPECT_NEAR(fTorsoMax, 7.5f, 1e-3f);
    ASSERT_GE(turns.size(), 2u);
    // Measured between two reversals because the first leg starts at the centre and covers only
    // half the sweep. 5 s at 0.1 s a frame gives 50 frames, with one frame of slack for rounding.
    EXPECT_NEAR(turns[1] - turns[0], 50, 1);   // 5 s legs
}

TEST_F(VorkanBehavioursTest, RandomFireTakesTorsoLegsOfItsOwnSendsBlindAndFiresOncePerLeg)
{
    Link();
    m_pKind->Random_Fire = 1;
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);
    StepKind();
    m_Script.m_fFraction = 0.25f;   // torso leg 0.75 x Guard_Time
    Part().Guard_Pause = 0;
    At(Torso(), 0.0f);
    At(Dome(), 0.0f);
    // Entering GUARD with Random_Fire set may already have sent an event and fired, so both
    // records are emptied before the leg under test.
    TakeLog();
    m_Script.m_Calls.clear();
    // The torso has a direction bit of its own, bit 1. The value 1 sets the dome's bit and leaves
    // the torso's clear, so the two start in opposite directions.
    Guard()->m_uiDirection = 1;   // dome negative, torso positive
    StepKind();
    ExpectTurn(Dome(), -15.0f, 5.0f, "dome");
    ExpectTurn(Torso(), 15.0f, 3.75f, "torso");
    EXPECT_EQ(Events("Blind"), 1);
    EXPECT_EQ(Shots(), 1);
    // No new leg, event or shot while the torso turns.
    StepKind();
    EXPECT_EQ(Events("Blind"), 1);
    EXPECT_EQ(Shots(), 1);
    // Only the torso is brought to its end while the dome is still on its 5 s leg. A new event and
    // shot here show that they follow the torso's legs and not the dome's.
    At(Torso(), 15.0f);
    StepKind();
    ExpectTurn(Torso(), -15.0f, 3.75f, "torso back");
    // The torso turned back from +15 to -15, so its bit is now set.
    EXPECT_EQ(Guard()->m_uiDirection & 2u, 2u);
    EXPECT_EQ(Events("Blind"), 2);
    EXPECT_EQ(Shots(), 2);
}

TEST_F(VorkanBehavioursTest, GuardTurnsToTheMarkerWhenAnyFoeIsAtFullAlertAndReactsToItsOwnSensors)
{
    Link();
    // This facing is saved when the guard becomes alerted and must come back afterwards; +Z also
    // makes the marker's yaw exactly 90 degrees.
    m_pKind->m_vDesiredFacing = OvVector3(0, 0, 1);
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);
    StepKind();
    // Sub-state 0 is the ordinary sweep, 1 the alerted guard that looks to the marker.
    ASSERT_EQ(Guard()->m_uiSubState, 0u);
    // Another foe sees the player: the marker goes onto the player.
    Sense(OV_SENSOR_SIGHT_WARNING, 1.0f, m_pActor);
    StepKind();
    EXPECT_EQ(Guard()->m_uiSubState, 1u);
    EXPECT_NEAR((Part().GetTargetMarkerPosition() - OvVector3(10, 0, 5)).Length(), 0.0f, 1e-4f);
    ExpectTurn(Torso(), 90.0f, 1.0f, "torso");   // 2 x GuardDelay
    ExpectTurn(Dome(), 90.0f, 0.5f, "dome");
    // Another foe's detection turns this Vorkan but does not raise its own alert.
    EXPECT_EQ(Alert(), 0u);

    // Alerted: amber without its own detection; the saved facing returns once nobody senses.
    m_pKind->m_vDesiredFacing = OvVector3(1, 0, 0);
    Sense(OV_SENSOR_SIGHT_WARNING, 0.5f, m_pActor);
    StepKind();
    EXPECT_EQ(Alert(), 1u);
    ClearSensors();
    StepKind();
    EXPECT_EQ(Guard()->m_uiSubState, 0u);
    EXPECT_NEAR(m_pKind->m_vDesiredFacing.z, 1.0f, 1e-6f);
    EXPECT_NEAR(m_pKind->m_vMoveDirection.z, 1.0f, 1e-6f);

    // Its own full warning sensor: re-aim over 1-2 s, a shot, red.
    Sense(OV_SENSOR_SIGHT_WARNING, 1.0f, m_pActor);
    StepKind();
    ASSERT_EQ(Guard()->m_uiSubState, 1u);
    // Both channels must have arrived, as a re-aim and its shot come only once the torso has
    // finished turning.
    At(Torso(), 90.0f);
    At(Dome(), 90.0f);
    Warn(1.0f);
    // Half of the 1 to 2 s range gives the 1.5 s expected below.
    m_Script.m_fFraction = 0.5f;
    TakeLog();
    StepKind();
    EXPECT_EQ(Shots(), 1);
    EXPECT_EQ(Alert(), 2u);
    ExpectTurn(Torso(), YawToMarker(), 1.5f, "re-aim");
    // A full danger sensor: red and ATTACK.
    SenseKind(OV_SENSOR_SIGHT_DANGER, 1.0f, m_pActor);
    StepKind();
    StepKind();
    EXPECT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_ATTACK);
    EXPECT_EQ(Alert(), 2u);
}

TEST_F(VorkanBehavioursTest, PatrolGlidesAtTwoMetresASecondAndPausesLookingBothWays)
{
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_PATROL);
    StepKind();
    VorkanActorBehaviour_PATROL* pPatrol = Patrol();
    ASSERT_NE(pPatrol, nullptr);
    // The argument is a direction, not a position. Its height is dropped and the rest normalised:
    // (3, 4) has length 5, giving 0.6 and 0.8.
    pPatrol->MoveTowards(OvVector3(3, 1, 4));
    EXPECT_FLOAT_EQ(m_pKind->TargetSpeedMps, 2.0f);
    EXPECT_NEAR(m_pKind->m_vDesiredFacing.x, 0.6f, 1e-5f);
    EXPECT_NEAR(m_pKind->m_vDesiredFacing.z, 0.8f, 1e-5f);

    struct Step
    {
        float fAngle;   // the pause angle
        float fTarget, fDuration;
        uint32_t uiStepAfter;
    };
    Part().Patrol_Pause_Angle = 70.0f;
    // The pause angle is the whole span, so 70 means 35 to each side. Crossing from +35 to -35 is
    // twice as far as the first move and takes 2 s instead of 1, which keeps the speed at 35
    // degrees a second.
    const Step aSteps[] = {{70.0f, 35.0f, 1.0f, 1}, {70.0f, -35.0f, 2.0f, 2}, {70.0f, 0.0f, 1.0f, 3}};
    pPatrol->m_bPause = 1;
    for (const Step& s : aSteps)
    {
        pPatrol->UpdatePause();
        EXPECT_EQ(m_pKind->TargetSpeedMps, 0.0f);
        ExpectTurn(Dome(), s.fTarget, s.fDuration, "pause");
        EXPECT_EQ(pPatrol->m_uiPauseStep, s.uiStepAfter);
        pPatrol->UpdatePause();   // still turning
        EXPECT_EQ(pPatrol->m_uiPauseStep, s.uiStepAfter);
        At(Dome(), s.fTarget);
    }
    // With step 3 reached and the dome at rest, one more call ends the pause and sets the step
    // back to 0 for the next one.
    pPatrol->UpdatePause();
    EXPECT_EQ(pPatrol->m_bPause, 0u);
    EXPECT_EQ(pPatrol->m_uiPauseStep, 0u);

    // A full-turn pause angle spins the dome once round.
    Part().Patrol_Pause_Angle = 360.0f;
    pPatrol->m_bPause = 1;
    pPatrol->UpdatePause();
    ExpectTurn(Dome(), 360.0f, 4.0f, "spin");
    // The spin is a single leg, so the step jumps straight to 3 and the next call after arrival
    // ends the pause.
    EXPECT_EQ(pPatrol->m_uiPauseStep, 3u);
    float fTurned = 0.0f;
    // 4 s are 40 frames; one extra lets the turn finish despite rounding.
    for (int i = 0; i < 41; ++i)
    {
        Part().UpdateLook();
        // Yaw jumps by a full turn where it wraps, so each difference is wrapped before summing;
        // otherwise the sum would not show the whole 360 degrees.
        fTurned += FoeYawChannel::WrapOnce(Dome().GetCurrent() - Dome().GetPrevious());
    }
    EXPECT_NEAR(fTurned, 360.0f, 1e-2f);
    pPatrol->UpdatePause();
    EXPECT_EQ(pPatrol->m_bPause, 0u);
}

TEST_F(VorkanBehavioursTest, SuspicionTurnsTheBodyStandingAndStepsTheDomeAtItsSpeed)
{
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_PATROL);
    StepKind();
    MarkerAt(OvVector3(5, 0, -5));   // straight behind
    m_pKind->TargetSpeedMps = 2.0f;
    Patrol()->UpdateSuspicion(1.0f, 1);
    EXPECT_EQ(m_pKind->TargetSpeedMps, 0.0f);
    EXPECT_NEAR(m_pKind->m_vDesiredFacing.z, -1.0f, 1e-5f);
    Part().UpdateLook();
    // 120 degrees a second for 0.1 s.
    EXPECT_NEAR(std::fabs(Dome().GetCurrent()), 12.0f, 1e-3f);
}

TEST_F(VorkanBehavioursTest, PursuitTracksTheTargetThenReaimsAndFiresAtEachReaim)
{
    Link();
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_PURSUE);
    StepKind();
    VorkanActorBehaviour_PURSUE* pPursue = Pursue();
    ASSERT_NE(pPursue, nullptr);
    MarkerAt(OvVector3(10, 0, 5));
    Warn(0.5f);
    // A quarter fraction gives a first torso turn of 2.5 s, with the dome taking half as long. The
    // later re-aim lands 2.5 degrees short of the marker's 90 and lasts 1.25 s, a quarter into 1
    // to 2 s.
    m_Script.m_fFraction = 0.25f;
    TakeLog();
    pPursue->MoveTowards(OvVector3(1, 0, 0));
    EXPECT_FLOAT_EQ(m_pKind->TargetSpeedMps, 2.0f);
    EXPECT_EQ(pPursue->m_bTracking, 1u);
    ExpectTurn(Torso(), 90.0f, 2.5f, "first torso");
    ExpectTurn(Dome(), 90.0f, 1.25f, "first dome");
    // The first turn onto the target is not a re-aim, so it fires nothing.
    EXPECT_EQ(Shots(), 0);
    // The torso still turning: no re-aim.
    pPursue->MoveTowards(OvVector3(1, 0, 0));
    EXPECT_EQ(Shots(), 0);
    At(Torso(), 90.0f);
    At(Dome(), 90.0f);
    pPursue->MoveTowards(OvVector3(1, 0, 0));
    ExpectTurn(Torso(), 87.5f, 1.25f, "re-aim");
    EXPECT_EQ(Shots(), 1);

    // Nobody detected: tracking ends and dome and torso centre over 1 s.
    Warn(0.0f);
    // The torso is still on its re-aim here: losing the target replaces the running turn at once
    // instead of waiting for it to finish.
    pPursue->MoveTowards(OvVector3(1, 0, 0));
    EXPECT_EQ(pPursue->m_bTracking, 0u);
    ExpectTurn(Dome(), 0.0f, 1.0f, "centre dome");
    ExpectTurn(Torso(), 0.0f, 1.0f, "centre torso");
}

TEST_F(VorkanBehavioursTest, APursuitWithoutPathLooksToTheMarkersSideThenTheOtherThenReturnsToPatrol)
{
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_PURSUE);
    StepKind();
    VorkanActorBehaviour_PURSUE* pPursue = Pursue();
    struct Case
    {
        OvVector3 forward;   // the marker's forward axis
        float fFirst;
    };
    // The marker 5 m ahead; its forward axis points right (+X) or left.
    for (const Case& c : {Case{OvVector3(1, 0, 0), 90.0f}, Case{OvVector3(-1, 0, 0), -90.0f}})
    {
        KindBehaviourTo(OV_ACTOR_BEHAVIOUR_PURSUE);
        StepKind();
        // The previous case ended in PATROL, so the state is fetched again after re-entering
        // PURSUE.
        pPursue = Pursue();
        pPursue->m_uiLookStep = 0;
        MarkerAt(OvVector3(5, 0, 10), c.forward);
        m_pKind->TargetSpeedMps = 2.0f;
        pPursue->UpdateNoPath();
        EXPECT_EQ(m_pKind->TargetSpeedMps, 0.0f);
        ExpectTurn(Dome(), c.fFirst, 1.0f, "first side");
        ExpectTurn(Torso(), pPursue->m_fLookSide, 1.0f, "torso to the side");
        // The torso aims at a point one metre to the side of the marker, 5 m ahead: atan(1/5) is
        // 11.31 degrees. The dome looks much further, a full 90 degrees to that side.
        EXPECT_NEAR(std::fabs(pPursue->m_fLookSide), 11.3099f, 1e-2f);
        pPursue->UpdateNoPath();   // still turning
        At(Dome(), c.fFirst);
        pPursue->UpdateNoPath();
        ExpectTurn(Dome(), -c.fFirst, 1.0f, "other side");
        At(Dome(), -c.fFirst);
        pPursue->UpdateNoPath();
        ExpectTurn(Dome(), 0.0f, 1.0f, "centre");
        ExpectTurn(Torso(), 0.0f, 1.0f, "torso centre");
        At(Dome(), 0.0f);
        // The look ends only once the dome is back at the centre; this call then asks for PATROL.
        pPursue->UpdateNoPath();
        StepKind();
        EXPECT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_PATROL);
    }
}

TEST_F(VorkanBehavioursTest, AttackAimsTheGunJointInWorldSpaceAndFiresOnceAfterAQuarterSecond)
{
    OvSgAnimatorNode* pAnimator = Rig({"Root", "OV_ENTITY_exterminator"});
    PlaceModel(m_pKindModel, OvVector3());
    PlaceModel(m_pModel, OvVector3(5, 1, 0));
    // The joint is raised to the player's height of 1 in both frame buffers, so the aim is level
    // along +X whichever buffer is read.
    for (uint32_t b : {0u, 1u})
        pAnimator->m_aModelMatrices[b][1].SetTranslation(OvVector3(0, 1, 0));
    Link();
    // The gun joint is the second of the rig, hence index 1; without such a joint the index is -1.
    ASSERT_EQ(m_pKind->m_iGunJoint, 1);
    m_pGame->SetPlayer(m_pActor);
    TakeLog();
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_ATTACK);
    std::vector<long> shots;
    for (int i = 0; i < 5; ++i)
    {
        StepKind();
        shots.push_back(Shots());
    }
    // The timer passes 0.25 s at 0.3 s. The following frames add nothing because the next shot is
    // about a second away.
    EXPECT_EQ(shots, (std::vector<long>{0, 0, 1, 1, 1}));   // 0.25 s: in the third frame
    EXPECT_EQ(Alert(), 2u);
    VorkanActorBehaviour_ATTACK* pAttack = Attack();
    ASSERT_NE(pAttack, nullptr);
    EXPECT_EQ(pAttack->m_pTarget, m_pActor);   // nobody detected: the player
    EXPECT_EQ(m_pKind->m_AIManager.m_pFocusTarget, m_pModel);
    EXPECT_EQ(m_pKind->m_AIManager.m_pAimTarget, m_pModel);
    const OvAnimChannelOverride& rSet = pAnimator->m_Overrides[1];
    // Only rotation is overridden; zero weights leave the joint's translation and scale to its
    // animation.
    EXPECT_EQ(rSet.m_fRotationWeight, 1.0f);
    EXPECT_EQ(rSet.m_fTranslationWeight, 0.0f);
    EXPECT_EQ(rSet.m_fScaleWeight, 0.0f);
    OvAnimChannelOverride expected;
    // The axes are right, up and forward, then the position. With forward along +X and up along
    // +Y, right is their cross product, -Z.
    expected.SetFromMatrix(OvMatrix44(OvVector3(0, 0, -1), OvVector3(0, 1, 0), OvVector3(1, 0, 0), OvVector3(0, 1, 0)));
    // The words hold float bits, so they are compared as floats with a tolerance; comparing the
    // raw bits would fail on tiny rounding differences.
    for (int i = 0; i < 11; ++i)
        EXPECT_NEAR(std::bit_cast<float>(rSet.m_auiWords[i]), std::bit_cast<float>(expected.m_auiWords[i]), 1e-5f)
            << "word " << i;
}

TEST_F(VorkanBehavioursTest, AttackTakesTheDangerDetectedActorAndFiresEvenWithoutAGunJoint)
{
    Link();
    ASSERT_EQ(m_pKind->m_iGunJoint, -1);
    m_pGame->SetPlayer(m_pActor);
    // The player is set as well, so picking this foe shows that a detected actor goes before the
    // fallback to the player.
    SenseKind(OV_SENSOR_SIGHT_DANGER, 1.0f, m_pFoe);
    TakeLog();
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_ATTACK);
    for (int i = 0; i < 4; ++i)
        StepKind();
    EXPECT_EQ(Attack()->m_pTarget, m_pFoe);
    EXPECT_EQ(m_pKind->m_AIManager.m_pAimTarget, m_pFoeModel);
    EXPECT_EQ(Shots(), 1);
}

TEST_F(VorkanBehavioursTest, AnAttackTargetTakenOutOfPlayIsNeitherAimedNorFiredAt)
{
    OvSgAnimatorNode* pAnimator = Rig({"Root", "OV_ENTITY_exterminator"});
    Link();
    auto* pVictimModel = Add(m_pFoeModel, "VictimModel", nullptr, OvVector3(8, 0, 8));
    auto* pVictim = Add<OvSgActorNode>(pVictimModel, "Victim");
    pVictim->SetTransformNode(pVictimModel);
    SenseKind(OV_SENSOR_SIGHT_DANGER, 1.0f, pVictim);
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_ATTACK);
    StepKind();
    // The victim leaves after 0.1 s, before the first shot is due. The sensors are cleared too, so
    // they no longer report it.
    ClearKindSensors();
    pVictim->RemoveFromTree(0, 0);
    // The first step may have aimed the joint already. Clearing that override means a weight of 0
    // at the end proves no later step aimed again.
    pAnimator->ClearAllChannelMatrices();
    TakeLog();
    for (int i = 0; i < 5; ++i)
        StepKind();
    EXPECT_EQ(Shots(), 0);
    EXPECT_EQ(pAnimator->m_Overrides[1].m_fRotationWeight, 0.0f);
    EXPECT_FALSE(Attack()->IsTargetPresent());
}

// A target that stays in the danger range is shot at again, a second apart;
// one gone from sight ends the attack two seconds on: the Vorkan returns to its
// round, its look and aim let go, and its alert is no longer red.
TEST_F(VorkanBehavioursTest, AnAttackFiresAgainWhileTheTargetStaysInDangerAndEndsOnceItIsGoneFromSight)
{
    Link();
    m_pGame->SetPlayer(m_pActor);
    SenseKind(OV_SENSOR_SIGHT_DANGER, 1.0f, m_pActor);
    TakeLog();
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_ATTACK);
    for (int i = 0; i < 28; ++i)
        StepKind();
    // After a quarter second, then about a second after each.
    const long lShots = Shots();
    // Shots near 0.3, 1.3 and 2.3 s make three within 2.8 s; a fourth is allowed in case the
    // spacing is a little under a second.
    EXPECT_GE(lShots, 3);
    EXPECT_LE(lShots, 4);
    // In its view, out of its danger range: no more shots, and it stays.
    ClearKindSensors();
    SenseKind(OV_SENSOR_SIGHT_WARNING, 0.5f, m_pActor);
    // 3 s outlast both the gap between shots and the two-second limit, so the half-filled warning
    // sensor alone is what keeps the attack going.
    for (int i = 0; i < 30; ++i)
        StepKind();
    EXPECT_EQ(Shots(), lShots);
    EXPECT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_ATTACK);
    // Gone from its sight.
    ClearKindSensors();
    // 1.9 s is just short of the limit, and the three steps after it reach 2.2 s, just past it.
    for (int i = 0; i < 19; ++i)
        StepKind();
    EXPECT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_ATTACK);
    for (int i = 0; i < 3; ++i)
        StepKind();
    EXPECT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_PATROL);
    EXPECT_LT(Alert(), 2u);
    EXPECT_EQ(m_pKind->m_AIManager.m_pFocusTarget, nullptr);
    EXPECT_EQ(m_pKind->m_AIManager.m_pAimTarget, nullptr);
    EXPECT_EQ(Shots(), lShots);
}

TEST_F(VorkanBehavioursTest, AGuardWalksItsRouteOnceAtOneAndAHalfMetresASecondAndStopsAtItsEnd)
{
    NavFloor(16);
    // The Vorkan borrows the other foe's floor object so that path finding has a floor to start
    // from.
    m_pKind->m_Physics.m_Results.m_pFloorObject = m_pFoe->m_Physics.m_Results.m_pFloorObject;
    PlaceModel(m_pKindModel, OvVector3(2, 0, 2));
    EndFrame();
    OvSgSplineNode* pRoute = Route({{3, 0, 3}, {3, 0, 7}, {7, 0, 7}, {7, 0, 9}});
    OvActorAIManager::SetNode(m_pKind->m_AIManager.CurrentSpline, pRoute);
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);
    StepKind();
    ASSERT_TRUE(Part().GetPath().IsValid());
    bool bOnRoute = false;
    int iStopped = -1;
    // At 0.15 m a frame, 400 frames allow 60 m against a route of 10 m plus the approach, so
    // running out of frames means the guard failed to stop.
    for (int iFrame = 0; iFrame < 400 && iStopped < 0; ++iFrame)
    {
        // A value no behaviour asks for, to tell a frame that left the speed alone from one that
        // set it to 0 to stop.
        m_pKind->TargetSpeedMps = -1.0f;
        StepKind();
        // Remembered across frames, because the path first leads to the route and takes up the
        // spline only later.
        bOnRoute = bOnRoute || Part().GetPath().UsesSpline(pRoute);
        if (m_pKind->TargetSpeedMps == 0.0f)
        {
            iStopped = iFrame;
            break;
        }
        if (m_pKind->TargetSpeedMps < 0.0f)
            continue;   // the frame the path moved onto the route
        ASSERT_FLOAT_EQ(m_pKind->TargetSpeedMps, 1.5f) << iFrame;
        // The Vorkan glides 0.15 m a frame along its facing.
        const OvVector3 at = m_pKindModel->WorldMatrix().GetTranslation();
        // Nothing else moves the model in this test, so it is carried along the facing that the
        // state asked for; without this the guard would not get any nearer to the end.
        PlaceModel(m_pKindModel, at + m_pKind->m_vDesiredFacing * 0.15f, m_pKind->m_vDesiredFacing);
        EndFrame();
    }
    EXPECT_TRUE(bOnRoute);
    ASSERT_GE(iStopped, 0) << "never stopped";
    EXPECT_LT((m_pKindModel->WorldMatrix().GetTranslation() - OvVector3(7, 0, 9)).Length(), 2.5f);
    // It stays stopped.
    StepKind();
    EXPECT_EQ(m_pKind->TargetSpeedMps, 0.0f);
    OvActorAIManager::SetNode(m_pKind->m_AIManager.CurrentSpline, nullptr);
}

TEST_F(VorkanBehavioursTest, AGuardWithoutARouteStandsAndSweeps)
{
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);
    StepKind();
    EXPECT_FALSE(Part().GetPath().IsValid());
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(m_pKind->TargetSpeedMps, 0.0f);
    // Ten frames are 1 s, well inside a 5 s leg, so the dome is still under way.
    EXPECT_TRUE(Dome().IsMoving());
}
