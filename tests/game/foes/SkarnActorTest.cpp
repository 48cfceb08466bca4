// The Skarn: its class set-up, link, stomps and head joint, and its GUARD,
// PATROL, PURSUE and ATTACK states on a real actor with a real controller
// whose state phases the tests move by hand, one frame (0.1 s) per step.
#include <cmath>

#include "FoeKindTestFixture.h"
#include "anim/OvAnimChannelState.h"
#include "game/foes/SkarnActor.h"

namespace
{
// Rows 0 to 2 are the X, Y and Z axes and row 3 is the position. The fourth column is not
// compared.
void ExpectRow(const OvMatrix44& m, int iRow, const OvVector3& expected)
{
    EXPECT_NEAR(m.m[iRow][0], expected.x, 1e-5f) << "row " << iRow;
    EXPECT_NEAR(m.m[iRow][1], expected.y, 1e-5f) << "row " << iRow;
    EXPECT_NEAR(m.m[iRow][2], expected.z, 1e-5f) << "row " << iRow;
}
}  // namespace

class SkarnTest : public FoeKindTest<Starwake_SgSkarnActorNode>
{
protected:
    SkarnTest()
    {
        // A delay of 0.25 s is no multiple of the 0.1 s frame, so it runs out within the third
        // frame: 0.15, 0.05, then 0.
        m_pGame->m_fGuardDelay = 0.25f;
        m_pKind->m_Part.m_fPauseTime = 4.0f;
    }
    // The head has arrived at the angle (the ease is over).
    void HeadAt(float fAngle)
    {
        // Sets the end state of an ease by hand: current equals target and elapsed equals
        // duration, so IsMoving turns false. The sweeps and look-arounds wait for that before they
        // ask for the next turn, and the tests can skip the frames in between.
        FoeYawChannel& rYaw = m_pKind->m_Part.GetFocusYaw();
        rYaw.m_fCurrent = rYaw.m_fTarget = fAngle;
        rYaw.m_fElapsed = rYaw.m_fDuration;
    }
    // Checks the turn that was requested, not the angle reached, and needs the ease to be still
    // under way.
    void ExpectHeadTurn(float fTarget, float fDuration)
    {
        const FoeYawChannel& rYaw = m_pKind->m_Part.GetFocusYaw();
        EXPECT_NEAR(rYaw.m_fTarget, fTarget, 1e-4f);
        EXPECT_NEAR(rYaw.m_fDuration, fDuration, 1e-5f);
        EXPECT_TRUE(rYaw.IsMoving());
    }
    // The sight-warning sensor at the fraction, seeing the player.
    void Warn(float fFraction) { SenseKind(OV_SENSOR_SIGHT_WARNING, fFraction, fFraction > 0 ? m_pActor : nullptr); }
    void MarkerAt(const OvVector3& p)
    {
        // Both world matrices are written, so the marker reads the same through either index
        // without a frame in between.
        m_pKind->m_Part.GetTargetMarker()->GetWorldMatrix(0).SetTranslation(p);
        m_pKind->m_Part.GetTargetMarker()->GetWorldMatrix(1).SetTranslation(p);
    }
    SkarnActorBehaviour_GUARD* Guard() { return KindState<SkarnActorBehaviour_GUARD>(); }
    SkarnActorBehaviour_PATROL* Patrol() { return KindState<SkarnActorBehaviour_PATROL>(); }
    SkarnActorBehaviour_PURSUE* Pursue() { return KindState<SkarnActorBehaviour_PURSUE>(); }
    SkarnActorBehaviour_ATTACK* Attack() { return KindState<SkarnActorBehaviour_ATTACK>(); }
};

TEST_F(SkarnTest, ItsOwnStatesWinOverTheActorsAndTheClassesAreRegistered)
{
    ActorStateMachine& rActions = m_pKind->m_ActionMachine;
    ActorStateMachine& rBehaviours = m_pKind->m_BehaviourMachine;
    // A null cast here would mean that the actor's general state had taken the id, so the class of
    // the prototype is checked and not just its presence.
    EXPECT_NE(dynamic_cast<SkarnActorAction_CUSTOM*>(rActions.GetPrototype(SKARN_ACTION_CUSTOM)), nullptr);
    EXPECT_NE(dynamic_cast<FoeActorBehaviour_DEFAULT*>(rBehaviours.GetPrototype(OV_ACTOR_BEHAVIOUR_DEFAULT)), nullptr);
    EXPECT_NE(dynamic_cast<SkarnActorBehaviour_GUARD*>(rBehaviours.GetPrototype(OV_ACTOR_BEHAVIOUR_GUARD)), nullptr);
    EXPECT_NE(dynamic_cast<SkarnActorBehaviour_PATROL*>(rBehaviours.GetPrototype(OV_ACTOR_BEHAVIOUR_PATROL)), nullptr);
    EXPECT_NE(dynamic_cast<SkarnActorBehaviour_PURSUE*>(rBehaviours.GetPrototype(OV_ACTOR_BEHAVIOUR_PURSUE)), nullptr);
    EXPECT_NE(dynamic_cast<SkarnActorBehaviour_ATTACK*>(rBehaviours.GetPrototype(OV_ACTOR_BEHAVIOUR_ATTACK)), nullptr);
    // The actor's own states fill the free ids.
    EXPECT_NE(rBehaviours.GetPrototype(OV_ACTOR_BEHAVIOUR_DEAD), nullptr);
    EXPECT_NE(rActions.GetPrototype(OV_ACTOR_ACTION_MOVING), nullptr);
    EXPECT_STREQ(rActions.GetPrototype(SKARN_ACTION_CUSTOM)->GetName(), "OvActorAction::CUSTOM_0");
    EXPECT_EQ(m_pKind->m_pWeapon, &m_pKind->m_Part);

    EXPECT_EQ(Starwake_SgSkarnActorNode::s_Rtti.GetClassId(), OvMakeClassId("SKNS"));
    EXPECT_EQ(Starwake_DefSkarnActorNode::s_Rtti.GetClassId(), OvMakeClassId("SKND"));
    EXPECT_TRUE(OV_RTTI::IsKindOf(&Starwake_SgSkarnActorNode::s_Rtti, &OvSgActorNode::s_Rtti));
    OvAttribute root;
    m_pKind->DeclareAttributes(&root, nullptr);
    for (const char* pcName : {"Guard_Angle", "Guard_Time", "Guard_Pause", "Patrol_Pause_Time", "Patrol_Pause_Angle",
                               "Swoosh_Fixed_XZ"})
        EXPECT_NE(root.FindChild(pcName), nullptr) << pcName;
    const OvAttribute* pAngle = root.FindChild("Patrol_Pause_Angle");
    ASSERT_NE(pAngle, nullptr);
    // The pause looks half this angle to each side. At 179.9 the swing from 89.95 to -89.95 stays
    // just under half a turn, so the short way round still leads through the front and not behind
    // the back.
    EXPECT_FLOAT_EQ(pAngle->m_Type.GetMaxFloat(), 179.9f);
    EXPECT_EQ(pAngle->m_Type.m_fStep, 0.0f);
}

TEST_F(SkarnTest, LinkFindsTheSoundsAndLetsTheStompRetriggerAtOnce)
{
    auto* pUp = Add<RecordingSound>(m_pKindModel, "Skarn_Audio_Arms_Up");
    auto* pDown = Add<RecordingSound>(m_pKindModel, "Skarn_Audio_Arms_Down");
    auto* pStomp = Add<RecordingDirector>(m_pKindModel, "Skarn_Audio_Stomps");
    // The flag is set first so that the check below can show that Link clears it.
    pStomp->m_uiFlags |= OV_DIRECTOR_WAIT_FOR_CHILD;
    Link();
    EXPECT_EQ(m_pKind->m_pArmsUpSound, pUp);
    EXPECT_EQ(m_pKind->m_pArmsDownSound, pDown);
    EXPECT_EQ(m_pKind->m_pStompSound, pStomp);
    EXPECT_EQ(pStomp->m_uiFlags & OV_DIRECTOR_WAIT_FOR_CHILD, 0u);
    EXPECT_EQ(m_pKind->m_bTurnOnSpotAllowed, 0u);
    EXPECT_EQ(m_pKind->m_Part.GetBoltCount(), 1u);
    EXPECT_EQ(m_pKind->m_Part.m_bBoltsTrackMuzzle, 0u);

    TakeLog();
    // Reset stops both arm sounds and also drops the bolt that Link made, so the count goes from 1
    // to 0.
    m_pKind->Reset(nullptr);
    const std::vector<std::string> log = TakeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Stop Skarn_Audio_Arms_Up"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Stop Skarn_Audio_Arms_Down"), log.end());
    EXPECT_EQ(m_pKind->m_Part.GetBoltCount(), 0u);
}

TEST_F(SkarnTest, EachFootTouchDownStompsOnceOnlyWithAllEightProbes)
{
    Add<RecordingDirector>(m_pKindModel, "Skarn_Audio_Stomps");
    Link();
    struct Case
    {
        uint32_t uiProbes;
        uint32_t aLeft[2], aRight[2];   // previous hit, hit
        long lStomps;
    };
    // A stomp needs a foot that had no hit before and has one now, so {0, 1} counts while {1, 1}
    // (standing) and {1, 0} (lifting) do not. Both feet landing together give 2. The last row
    // lands both feet with seven probes and expects silence.
    const Case aCases[] = {
        {8, {0, 1}, {0, 0}, 1}, {8, {0, 1}, {0, 1}, 2}, {8, {1, 1}, {0, 0}, 0},
        {8, {1, 0}, {1, 1}, 0}, {7, {0, 1}, {0, 1}, 0},
    };
    for (const Case& c : aCases)
    {
        auto& rRays = m_pKind->m_Physics.m_Rays;
        rRays.clear();
        for (uint32_t i = 0; i < c.uiProbes; ++i)
            rRays.push_back(std::make_unique<OvActorProbeRay>());
        rRays[OV_PROBE_FOOT_LEFT]->m_bPrevHit = c.aLeft[0];
        rRays[OV_PROBE_FOOT_LEFT]->m_bHit = c.aLeft[1];
        rRays[OV_PROBE_FOOT_RIGHT]->m_bPrevHit = c.aRight[0];
        rRays[OV_PROBE_FOOT_RIGHT]->m_bHit = c.aRight[1];
        TakeLog();
        m_pKind->StompOnTouchDown();
        EXPECT_EQ(Count("Trigger Skarn_Audio_Stomps"), c.lStomps) << c.uiProbes << " probes";
    }
    m_pKind->m_Physics.m_Rays.clear();
}

TEST_F(SkarnTest, TheHeadFrameIsUpAlignedAndTurnedByTheFocusAngle)
{
    const float a = std::sqrt(0.5f);
    // The model faces +X while up leans 45 degrees towards it, so facing and up are not at right
    // angles. The head keeps up as its Y row, takes X as up x facing = (0, 0, -1), and gets Z as X
    // x Y = (a, -a, 0), the facing tilted to be square to up.
    PlaceModel(m_pKindModel, OvVector3(1, 2, 3), OvVector3(1, 0, 0));
    m_pKind->m_vUp = OvVector3(a, a, 0);
    HeadAt(0.0f);
    OvMatrix44 head = m_pKind->ComputeHeadMatrix();
    ExpectRow(head, 0, OvVector3(0, 0, -1));
    ExpectRow(head, 1, OvVector3(a, a, 0));
    ExpectRow(head, 2, OvVector3(a, -a, 0));
    ExpectRow(head, 3, OvVector3(1, 2, 3));
    // A quarter turn about up moves Z onto the old X row, (0, 0, -1), and X onto the negated old Z
    // row, (-a, a, 0). The Y row does not change.
    HeadAt(90.0f);
    head = m_pKind->ComputeHeadMatrix();
    ExpectRow(head, 0, OvVector3(-a, a, 0));
    ExpectRow(head, 1, OvVector3(a, a, 0));
    ExpectRow(head, 2, OvVector3(0, 0, -1));
}

TEST_F(SkarnTest, LateUpdateSetsJoint18InWorldSpaceWithRotationWeightOnly)
{
    // Twenty joints make sure that the head's index, 18, exists in the rig.
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i)
        names.push_back("Joint" + std::to_string(i));
    OvSgAnimatorNode* pAnimator = NewRiggedAnimator(names);
    m_pKindModel->AddChild(pAnimator);
    m_Scene.push_back(pAnimator);
    PlaceModel(m_pKindModel, OvVector3(), OvVector3(0, 0, 1));
    // A turn of duration 0 takes effect at the channel's next step. The test makes no step itself,
    // so finding 90 below shows that LateUpdate steps the channel before it writes the joint.
    m_pKind->m_Part.TurnFocusYaw(90.0f, 0.0f);
    m_pKind->LateUpdate();
    EXPECT_NEAR(m_pKind->m_Part.GetFocusYaw().GetCurrent(), 90.0f, 1e-4f);
    ASSERT_GT(pAnimator->m_Overrides.size(), size_t(SKARN_HEAD_JOINT));
    const OvAnimChannelOverride& rSet = pAnimator->m_Overrides[SKARN_HEAD_JOINT];
    EXPECT_EQ(rSet.m_fRotationWeight, 1.0f);
    EXPECT_EQ(rSet.m_fTranslationWeight, 0.0f);
    EXPECT_EQ(rSet.m_fScaleWeight, 0.0f);
    OvAnimChannelOverride expected;
    // The model faces +Z, so at 90 degrees the head's Z row is +X and its X row is -Z. The
    // expected words come from the same conversion, which spares the test from knowing their
    // layout.
    expected.SetFromMatrix(OvMatrix44(OvVector3(0, 0, -1), OvVector3(0, 1, 0), OvVector3(1, 0, 0), OvVector3()));
    for (int i = 0; i < 11; ++i)
        EXPECT_NEAR(std::bit_cast<float>(rSet.m_auiWords[i]), std::bit_cast<float>(expected.m_auiWords[i]), 1e-5f)
            << "word " << i;
    // The neighbouring joint keeps weight 0, so the override touches the head and not the joint
    // before it.
    EXPECT_EQ(pAnimator->m_Overrides[SKARN_HEAD_JOINT - 1].m_fRotationWeight, 0.0f);
}

TEST_F(SkarnTest, GuardSweepsTheHeadBetweenHalfAnglesInLegsOfAtLeastAThird)
{
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);
    SkarnActorBehaviour_GUARD* pGuard = Guard();
    ASSERT_NE(pGuard, nullptr);
    EXPECT_EQ(KindAction(), SKARN_ACTION_CUSTOM);
    struct Leg
    {
        uint32_t bPause;
        float fFrom;
        uint32_t uiDirection;
        float fTarget;
    };
    // Guard_Angle 30: h 15, m 5; the fixed draw takes the middle of the range.
    m_Script.m_fFraction = 0.5f;
    // Direction 0 heads for +15 and 1 for -15, but a leg with less than 5 degrees of room is
    // reversed. Without the pause flag it runs to the end of the sweep; with it, the target is
    // drawn between 5 degrees away and that end. From 0 the range 5 to 15 gives 10. From 12 just 3
    // degrees are left upwards, so the range is 7 to -15 and gives -4. From -14 it is -9 to 15 and
    // gives 3.
    const Leg aLegs[] = {
        {0, 0.0f, 0, 15.0f},  {0, 15.0f, 0, -15.0f}, {0, -15.0f, 1, 15.0f}, {0, 12.0f, 1, -15.0f},
        {1, 0.0f, 0, 10.0f},  {1, 12.0f, 0, -4.0f},  {1, -14.0f, 1, 3.0f},
    };
    for (const Leg& leg : aLegs)
    {
        m_pKind->m_Part.Guard_Pause = leg.bPause;
        pGuard->m_uiDirection = leg.uiDirection;
        HeadAt(leg.fFrom);
        pGuard->SweepDome();
        // The duration is 5 s whatever the leg's length, so short legs turn more slowly.
        ExpectHeadTurn(leg.fTarget, 5.0f);
        // Nothing more while it turns.
        pGuard->SweepDome();
        EXPECT_NEAR(m_pKind->m_Part.GetFocusYaw().m_fTarget, leg.fTarget, 1e-4f);
    }
}

TEST_F(SkarnTest, GuardRaisesAtOnceAndShootsAfterGuardDelayAndEachRecoil)
{
    Link();
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);
    ASSERT_NE(Guard(), nullptr);
    Warn(1.0f);
    StepKind();
    EXPECT_EQ(Guard()->m_uiSubState, 1u);
    EXPECT_EQ(LastPlayed(), "_IdleToShoot");
    ExpectHeadTurn(m_pKind->GetYawToNode(m_pKind->m_Part.GetTargetMarker()), 1.0f);
    // The raise is still playing when GuardDelay (0.25 s) has run out.
    OvAnimControllerState* pRaise = Guard()->m_pShoot;
    Phase(pRaise, OV_ACSTATE_RUNNING);
    TakeLog();
    for (int i = 0; i < 4; ++i)
        StepKind();
    EXPECT_EQ(Shots(), 0);
    // Four frames are 0.4 s against a delay of 0.25 s; the timer stops at 0 and does not go
    // negative. The shot still waits, as it needs both the timer at 0 and the raise finished.
    EXPECT_EQ(Guard()->m_fShotTimer, 0.0f);
    Phase(pRaise, OV_ACSTATE_ENDED);
    StepKind();
    EXPECT_EQ(Shots(), 1);
    EXPECT_EQ(LastPlayed(), "_ShootRecoil");
    EXPECT_EQ(m_pKind->m_AIManager.m_uiAlertLevel, 2u);
    // The next shot waits for the recoil.
    StepKind();
    EXPECT_EQ(Shots(), 1);
    // Waiting for its end is enough for the recoil to let the next shot go; it need not have
    // ended.
    Phase(Guard()->m_pShoot, OV_ACSTATE_WAITING_FOR_END);
    StepKind();
    EXPECT_EQ(Shots(), 2);
    // A warning sensor only raised: no more shots.
    Warn(0.5f);
    Phase(Guard()->m_pShoot, OV_ACSTATE_ENDED);
    StepKind();
    StepKind();
    EXPECT_EQ(Shots(), 2);
    EXPECT_EQ(Guard()->m_uiSubState, 1u);
}

TEST_F(SkarnTest, GuardWaitsForGuardDelayEvenWhenTheRaiseEndsAtOnce)
{
    Link();
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);
    Warn(1.0f);
    StepKind();
    // The counterpart of the test before: here the animation is finished and the timer is what
    // holds the shot back.
    Phase(Guard()->m_pShoot, OV_ACSTATE_ENDED);
    TakeLog();
    const long alExpected[] = {0, 0, 1};   // 0.15 s, 0.05 s, then 0 left
    for (long lShots : alExpected)
    {
        StepKind();
        EXPECT_EQ(Shots(), lShots);
    }
}

TEST_F(SkarnTest, GuardLowersTheGunWithoutWarningAndAttacksOnDanger)
{
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);
    Warn(1.0f);
    StepKind();
    Warn(0.0f);
    StepKind();
    EXPECT_EQ(Guard()->m_uiSubState, 0u);
    EXPECT_EQ(LastPlayed(), "_Move");
    EXPECT_GE(Pending(), 2u);   // "_ShootToIdle", then "_Move" queued behind it

    Warn(1.0f);
    StepKind();
    SenseKind(OV_SENSOR_SIGHT_DANGER, 1.0f, m_pActor);
    StepKind();
    EXPECT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_ATTACK);
    EXPECT_EQ(KindAction(), SKARN_ACTION_CUSTOM);   // towards ATTACK the animations go on

    // The danger reading must go before GUARD is entered again, or its next update would lead back
    // to ATTACK.
    ClearKindSensors();
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);
    EXPECT_EQ(KindAction(), SKARN_ACTION_CUSTOM);
    // Exit is called by hand with PATROL's prototype as the next state, so the action seen
    // afterwards is the work of GUARD's exit and not of PATROL's entry.
    Guard()->Exit(m_pKind->m_BehaviourMachine.GetPrototype(OV_ACTOR_BEHAVIOUR_PATROL));
    EXPECT_EQ(KindAction(), OV_ACTOR_ACTION_MOVING);
}

TEST_F(SkarnTest, PatrolPauseLooksHalfTheAngleEachWayThenCentres)
{
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_PATROL);
    SkarnActorBehaviour_PATROL* pPatrol = Patrol();
    ASSERT_NE(pPatrol, nullptr);
    m_pKind->m_Part.Patrol_Pause_Angle = 70.0f;
    pPatrol->m_bPause = 1;
    struct Step
    {
        float fArrive;   // where the head stopped before the step (NAN: still turning)
        float fTarget, fDuration;
    };
    // The 4 s pause splits into 1, 2 and 1 s: 35 degrees out, 70 across and 35 back, the same
    // average speed on each leg.
    pPatrol->UpdatePause();
    ExpectHeadTurn(35.0f, 1.0f);
    pPatrol->UpdatePause();   // still turning
    ExpectHeadTurn(35.0f, 1.0f);
    HeadAt(35.0f);
    pPatrol->UpdatePause();
    ExpectHeadTurn(-35.0f, 2.0f);
    HeadAt(-35.0f);
    pPatrol->UpdatePause();
    ExpectHeadTurn(0.0f, 1.0f);
    EXPECT_EQ(pPatrol->m_bPause, 1u);
    // The pause flag outlasts the request for the last turn and falls once the head has come to
    // rest at 0. The step count returns to 0 with it, so the next pause starts with the first
    // look.
    HeadAt(0.0f);
    pPatrol->UpdatePause();
    EXPECT_EQ(pPatrol->m_bPause, 0u);
    EXPECT_EQ(pPatrol->m_uiPauseStep, 0u);
}

TEST_F(SkarnTest, PatrolWalksFacesAndStopsOnSuspicion)
{
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_PATROL);
    SkarnActorBehaviour_PATROL* pPatrol = Patrol();
    const uint32_t uiBefore = Pending();
    pPatrol->MoveTowards(OvVector3(3, 0, 0));
    pPatrol->MoveTowards(OvVector3(3, 0, 0));
    EXPECT_EQ(LastPlayed(), "_Walk");
    EXPECT_EQ(Pending(), uiBefore + 1);   // one walk request
    // The facing is normalised to length 1, while the move direction keeps the full 3 m offset.
    EXPECT_NEAR(m_pKind->m_vDesiredFacing.x, 1.0f, 1e-6f);
    EXPECT_NEAR(m_pKind->m_vMoveDirection.x, 3.0f, 1e-6f);
    EXPECT_EQ(m_pKind->TargetSpeedMps, 0.0f);

    // Suspicion: stop, face the marker once, head to 0 over the time left.
    MarkerAt(OvVector3(5, 0, 9));
    pPatrol->UpdateSuspicion(2.0f, 1);
    EXPECT_EQ(pPatrol->m_pWalk, nullptr);
    EXPECT_EQ(LastPlayed(), "_Move");
    EXPECT_NEAR(m_pKind->m_vDesiredFacing.z, 1.0f, 1e-5f);
    ExpectHeadTurn(0.0f, 2.0f);
    // Overwritten by hand so that a second turn towards the marker would show. The next call
    // passes 0 and leaves this facing alone.
    m_pKind->m_vDesiredFacing = OvVector3(1, 0, 0);
    pPatrol->UpdateSuspicion(1.5f, 0);
    EXPECT_NEAR(m_pKind->m_vDesiredFacing.x, 1.0f, 1e-6f);

    // Towards PURSUE the route position and the action stay; elsewhere MOVING.
    m_pKind->m_Part.OnPatrolSpline = 1;
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_PURSUE);
    EXPECT_EQ(m_pKind->m_Part.OnPatrolSpline, 1u);
    EXPECT_EQ(KindAction(), SKARN_ACTION_CUSTOM);
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_PATROL);
    Patrol()->Exit(m_pKind->m_BehaviourMachine.GetPrototype(OV_ACTOR_BEHAVIOUR_ATTACK));
    EXPECT_EQ(KindAction(), OV_ACTOR_ACTION_MOVING);
}

TEST_F(SkarnTest, PursueStartsAShotAtMostEveryFiveSecondsAndFiresOnlyIfStillSeeing)
{
    Link();
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_PURSUE);
    SkarnActorBehaviour_PURSUE* pPursue = Pursue();
    ASSERT_NE(pPursue, nullptr);
    Warn(1.0f);
    TakeLog();
    const OvVector3 ahead(0, 0, 2);
    // The first shot starts at once, as no cool-down runs yet. Later calls find the raise in
    // m_pShoot and do not request another until it ends.
    pPursue->MoveTowards(ahead);
    EXPECT_EQ(LastPlayed(), "_IdleToShoot");
    OvAnimControllerState* pRaise = pPursue->m_pShoot;
    ASSERT_NE(pRaise, nullptr);
    pPursue->MoveTowards(ahead);   // the raise is queued
    EXPECT_EQ(Shots(), 0);
    Phase(pRaise, OV_ACSTATE_ENDED);
    pPursue->MoveTowards(ahead);
    EXPECT_EQ(Shots(), 1);
    EXPECT_EQ(LastPlayed(), "_Walk");
    EXPECT_EQ(pPursue->m_fCoolDown, 5.0f);
    ExpectHeadTurn(0.0f, 1.0f);

    // Facing only while the walk plays fully.
    m_pKind->m_vDesiredFacing = OvVector3(1, 0, 0);
    int iFrames = 0;
    while (!pPursue->m_pShoot && iFrames < 80)
    {
        // For the first ten frames the walk is still blending in, and the facing set above must
        // stay at +X. Once it runs, the facing follows the path to +Z.
        Phase(pPursue->m_pWalk, iFrames < 10 ? OV_ACSTATE_BLENDING_IN : OV_ACSTATE_RUNNING);
        pPursue->MoveTowards(ahead);
        ++iFrames;
        if (iFrames == 10)
        {
            EXPECT_NEAR(m_pKind->m_vDesiredFacing.x, 1.0f, 1e-6f);
        }
    }
    EXPECT_NEAR(m_pKind->m_vDesiredFacing.z, 1.0f, 1e-6f);
    // The cool-down of 5 s takes 50 frames of 0.1 s. Repeated subtraction may leave a tiny rest,
    // which costs one frame more.
    EXPECT_GE(iFrames, 50);
    EXPECT_LE(iFrames, 51);

    // The target gone when the raise ends: no shot, the gun goes down.
    Warn(0.0f);
    Phase(pPursue->m_pShoot, OV_ACSTATE_ENDED);
    pPursue->MoveTowards(ahead);
    EXPECT_EQ(Shots(), 1);
    EXPECT_EQ(pPursue->m_pShoot, nullptr);
}

TEST_F(SkarnTest, PursueWithoutAPathLooksAroundAndReturnsToPatrol)
{
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_PURSUE);
    SkarnActorBehaviour_PURSUE* pPursue = Pursue();
    pPursue->MoveTowards(OvVector3(0, 0, 1));   // walking
    pPursue->m_fCoolDown = 3.0f;
    pPursue->UpdateNoPath();
    EXPECT_EQ(LastPlayed(), "_Move");
    EXPECT_EQ(pPursue->m_fCoolDown, 0.0f);
    // The legs of 60, 120 and 60 degrees take 0.5, 1 and 0.5 s, all at an average of 120 degrees a
    // second. The return to PATROL waits until the head is centred again.
    ExpectHeadTurn(60.0f, 0.5f);
    HeadAt(60.0f);
    pPursue->UpdateNoPath();
    ExpectHeadTurn(-60.0f, 1.0f);
    pPursue->UpdateNoPath();   // still turning
    ExpectHeadTurn(-60.0f, 1.0f);
    HeadAt(-60.0f);
    pPursue->UpdateNoPath();
    ExpectHeadTurn(0.0f, 0.5f);
    EXPECT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_PURSUE);
    HeadAt(0.0f);
    pPursue->UpdateNoPath();
    EXPECT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_PATROL);
    EXPECT_EQ(LastPlayed(), "_Move");   // PURSUE's exit towards PATROL
}

TEST_F(SkarnTest, PursueExitRaisesTheGunTowardsAttackUnlessRaised)
{
    struct Case
    {
        bool bRaised;
        uint32_t uiRequests;   // by the exit and ATTACK's entry together
    };
    for (const Case c : {Case{false, 2u}, Case{true, 1u}})
    {
        KindBehaviourTo(OV_ACTOR_BEHAVIOUR_PURSUE);
        m_pKindController->StopAllStates(0);
        // A non-null m_pShoot is what tells the exit that the gun is up. The exit then requests
        // nothing and the single request is ATTACK's own; with null the exit adds a raise, which
        // makes 2.
        Pursue()->m_pShoot = c.bRaised ? FoePlayAnim(m_pKind, "_IdleToShoot") : nullptr;
        const uint32_t uiBefore = Pending();
        KindBehaviourTo(OV_ACTOR_BEHAVIOUR_ATTACK);
        EXPECT_EQ(Pending() - uiBefore, c.uiRequests) << c.bRaised;
        EXPECT_EQ(LastPlayed(), "_IdleToShoot");
        // Leaving for DEAD ends ATTACK, so the next pass enters PURSUE afresh and sets its own
        // m_pShoot.
        KindBehaviourTo(OV_ACTOR_BEHAVIOUR_DEAD);
    }
}

TEST_F(SkarnTest, AttackFiresOnceAtTheDangerActorWhenTheStateFinishes)
{
    Link();
    // The danger reading must be in place before the change, because ATTACK takes its target on
    // entry.
    SenseKind(OV_SENSOR_SIGHT_DANGER, 1.0f, m_pActor);
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_ATTACK);
    SkarnActorBehaviour_ATTACK* pAttack = Attack();
    ASSERT_NE(pAttack, nullptr);
    EXPECT_EQ(LastPlayed(), "_IdleToShoot");
    EXPECT_EQ(m_pKind->m_AIManager.m_pFocusTarget, m_pActor->GetTransformNode());
    EXPECT_EQ(m_pKind->m_AIManager.m_uiAlertLevel, 2u);
    TakeLog();
    StepKind();
    EXPECT_EQ(Shots(), 0);
    Phase(pAttack->m_pShoot, OV_ACSTATE_ENDED);
    StepKind();
    EXPECT_EQ(Shots(), 1);
    EXPECT_EQ(LastPlayed(), "_ShootRecoil");
    EXPECT_EQ(m_pKind->m_Part.GetBolt(0).m_pTarget, m_pActor);
    // Two more frames with the sensor still at full add no shot, unlike GUARD, which fires again
    // after each recoil.
    StepKind();
    StepKind();
    EXPECT_EQ(Shots(), 1);
    pAttack->Exit(m_pKind->m_BehaviourMachine.GetPrototype(OV_ACTOR_BEHAVIOUR_DEAD));
    EXPECT_EQ(KindAction(), OV_ACTOR_ACTION_MOVING);
    EXPECT_EQ(pAttack->m_pTarget, nullptr);
}

TEST_F(SkarnTest, AttackHoldsItsTargetAndDoesNotFireAtOneThatLeftTheScene)
{
    Link();
    OvSgTransformNode* pPlace = Add(m_pFoeModel, "VictimModel");
    auto* pVictim = Keep(new OvSgActorNode);
    pPlace->AddChild(pVictim);
    pVictim->SetTransformNode(pPlace);
    SenseKind(OV_SENSOR_SIGHT_DANGER, 1.0f, pVictim);
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_ATTACK);
    SkarnActorBehaviour_ATTACK* pAttack = Attack();
    EXPECT_EQ(pAttack->m_pTarget, pVictim);
    pVictim->RemoveFromTree(1, 0);
    // The sensor now reports nobody, so the state has just its own hold on the victim to go by. It
    // sees that the victim has left the scene and keeps the shot back, while an entry without a
    // target, tested below, does fire.
    SenseKind(OV_SENSOR_SIGHT_DANGER, 0.0f, nullptr);
    TakeLog();
    Phase(pAttack->m_pShoot, OV_ACSTATE_ENDED);
    StepKind();
    EXPECT_EQ(Shots(), 0);

    // Entered with nobody detected: no focus target, a shot at nothing.
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_DEAD);
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_ATTACK);
    EXPECT_EQ(Attack()->m_pTarget, nullptr);
    EXPECT_EQ(m_pKind->m_AIManager.m_pFocusTarget, nullptr);
    Phase(Attack()->m_pShoot, OV_ACSTATE_ENDED);
    StepKind();
    EXPECT_EQ(Shots(), 1);
    EXPECT_EQ(m_pKind->m_Part.GetBolt(0).m_pTarget, nullptr);
}

#include "game/foes/SkarnmiteActor.h"

TEST_F(SkarnTest, TheDefinitionsMakeTheirKindsListedByTheGameWithTheirOwnStates)
{
    struct Case
    {
        OvDefActorNode* pDef;
        const OV_RTTI* pInstanceClass;
    };
    const Case aCases[] = {{Keep(new Starwake_DefSkarnActorNode), &Starwake_SgSkarnActorNode::s_Rtti},
                           {Keep(new Starwake_DefSkarnmiteActorNode), &Starwake_SgSkarnmiteActorNode::s_Rtti}};
    for (const Case& c : aCases)
    {
        // The definition's start behaviour must turn up in the instance it makes, so it is set
        // before CreateInstance.
        c.pDef->StartUp_Behaviour = OV_ACTOR_BEHAVIOUR_GUARD;
        OvSgTransformNode* pBody = Add(m_pFoeModel, "Body");
        OvSgNode* pMade = c.pDef->CreateInstance(0, "Made", pBody, 0);
        ASSERT_NE(pMade, nullptr);
        EXPECT_EQ(pMade->GetRtti(), c.pInstanceClass);
        auto* pActor = dynamic_cast<OvSgActorNode*>(pMade);
        ASSERT_NE(pActor, nullptr);
        EXPECT_EQ(pActor->GetParent(), pBody);
        EXPECT_EQ(pActor->Start_Behaviour, OV_ACTOR_BEHAVIOUR_GUARD);
        EXPECT_NE(pActor->m_pWeapon, nullptr);
        const OvActorStateBase* pGuard = pActor->m_BehaviourMachine.GetPrototype(OV_ACTOR_BEHAVIOUR_GUARD);
        // Either kind's GUARD is accepted for both rows; what this rules out is a general GUARD
        // state under that id.
        EXPECT_TRUE(dynamic_cast<const SkarnActorBehaviour_GUARD*>(pGuard) ||
                    dynamic_cast<const SkarnmiteActorBehaviour_GUARD*>(pGuard));
        // Both state machines are torn down while the actor is still alive and in the tree. After
        // that it is unlinked and the test's reference released, and the flush after the loop
        // carries out the deferred deletions.
        pActor->m_BehaviourMachine.Teardown();
        pActor->m_ActionMachine.Teardown();
        pMade->RemoveFromTree(1, 0);
        OvNodeBase::Release(pMade);
    }
    m_FoeApp.FlushDeferred();
}
