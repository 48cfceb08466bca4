// The Skarnthrall's and the Diver's states on a real actor and controller: the
// walking chains of PATROL, PURSUE, GUARD and FOLLOW read as the controller's
// queue of requests, the touch attack with its arcs and quick stop, and death.
// One frame is 0.1 s; the tests move the controller states' phases by hand.
#include <functional>

#include "SkarnthrallTestFixture.h"
#include "actor/ActorPath.h"
#include "render/OvSgEntityNode.h"

namespace
{
using Queue_t = std::vector<std::string>;
using Patrol = SkarnthrallActorBehaviour_PATROL;
using Pursue = SkarnthrallActorBehaviour_PURSUE;

// The node type is a parameter so that the Skarnthrall and the Diver run through the same helpers.
// The base depends on T, so its members are not found by plain lookup: they need Base::, and
// Base::template where a template is called.
template <class T>
class ChainTest : public TouchKillerTest<T>
{
protected:
    using Base = TouchKillerTest<T>;
    // The pause tests count on these 4 s: at 0.125 s a frame they make 32 updates.
    ChainTest() { Base::m_pKind->m_Part.m_fPauseTime = 4.0f; }
    // The kind in the behaviour with the custom action on and an empty queue.
    template <class S>
    S* Into(int32_t iId)
    {
        // The change comes first and the drain second. What the entry itself requests is thrown
        // away and can't show up in the next After.
        Base::KindBehaviourTo(iId);
        Base::Drain();
        return Base::template KindState<S>();
    }
    // PURSUE as it comes from PATROL, with the custom action on.
    Pursue* IntoPursue()
    {
        // PATROL is drained while still standing, so the pursuit takes over no walk and has its
        // own chain emptied too before the state is returned.
        Into<Patrol>(OV_ACTOR_BEHAVIOUR_PATROL);
        return Into<Pursue>(OV_ACTOR_BEHAVIOUR_PURSUE);
    }
    // The queue a step leaves, starting empty.
    Queue_t After(const std::function<void()>& fnStep)
    {
        // The controller is not updated between the step and the reading, so the result holds just
        // the step's own requests in the order they were made.
        Base::Drain();
        fnStep();
        return Base::Queue();
    }
    static void Playing(OvAnimControllerState* pState) { Base::Phase(pState, OV_ACSTATE_RUNNING); }
    static void Ended(OvAnimControllerState* pState) { Base::Phase(pState, OV_ACSTATE_ENDED); }
    // A controller state queued again (requested, not started).
    static void Requested(OvAnimControllerState* pState)
    {
        // A fatal assertion returns from this helper alone, and the calling test runs on.
        ASSERT_NE(pState, nullptr);
        pState->m_bRequested = 1;
    }
    uint32_t Alert() const { return Base::m_pKind->m_AIManager.m_uiAlertLevel; }
    // "_WalkAttack" as the controller's newest active state.
    void WalkAttackPlaying()
    {
        // Older states are stopped first so that none of them counts as the current animation. The
        // Update turns the request into an active state, without which the assertion below fails.
        Base::m_pKindController->StopAllStates(0);
        FoePlayAnim(Base::m_pKind, "_WalkAttack");
        Base::m_pKindController->Update();
        ASSERT_NE(FoeCurrentAnim(Base::m_pKind), nullptr);
    }
    // The stun sound and the links made, a victim of 20 joints 4 m ahead
    // filling the danger sensor, "_WalkAttack" playing.
    void ReadyToStrike()
    {
        // The sound has to hang in the tree before Link looks for it. The same goes for arcs, so a
        // test adds them before it calls ReadyToStrike.
        Base::template Add<RecordingSound>(Base::m_pKindModel, "Skarnthrall_Audio_Stun");
        Base::Link();
        Base::VictimRig(20);
        Base::PlayerAt(OvVector3(5, 0, 9));
        Base::Danger(Base::m_pActor);
        WalkAttackPlaying();
    }
    // The next draw of the engine's generator, without taking it.
    static uint32_t NextDraws(uint32_t uiCount)
    {
        // Works on a copy, so the engine's own sequence stays where it was. The result is the draw
        // numbered uiCount, not a list: NextDraws(2) skips one draw and returns the second, and 0
        // returns 0.
        OvRandom copy = OvRandom::Engine();
        uint32_t u = 0;
        for (uint32_t i = 0; i < uiCount; ++i)
            u = copy.Next();
        return u;
    }
};

using SkarnthrallChainTest = ChainTest<Starwake_SgSkarnthrallActorNode>;
using DiverChainTest = ChainTest<Starwake_SgDiverActorNode>;
using Attack = SkarnthrallActorBehaviour_ATTACK;
using Dead = SkarnthrallActorBehaviour_DEAD;
using Follow = SkarnthrallActorBehaviour_FOLLOW;

// Deliberately not of unit length (its squared length is 5). The tests compare the facing with
// this very vector, so a direction normalised on the way would fail them.
const OvVector3 kAhead(1, 0, 2);
}  // namespace

// Runs a table of situations. Set-up brings PATROL into a stage of its walk, then a single step is
// judged by the requests it makes, by the facing and by whether it ends the walk.
TEST_F(SkarnthrallChainTest, PatrolWalksStopsAndHandsItsWalkOverToThePursuit)
{
    struct Case
    {
        const char* pcSituation;
        // Its requests are drained before the step, so they don't count in the expected queue. It
        // is nullptr where PATROL is taken as entered.
        std::function<void(Patrol&)> fnSetUp;
        std::function<void(Patrol&)> fnStep;
        Queue_t expected;
        bool bFaces;      // faces kAhead after the step
        bool bEndsWalk;   // the walk runs out
    };
    auto walking = [](Patrol& p) { p.MoveTowards(kAhead); };
    // MoveTowards fills m_pWalk, so it has to run before the phase of that state can be set.
    auto walkPlays = [](Patrol& p) {
        p.MoveTowards(kAhead);
        Playing(p.m_pWalk);
    };
    auto toPursue = [this](Patrol&) { KindBehaviourTo(OV_ACTOR_BEHAVIOUR_PURSUE); };
    const Case aCases[] = {
        {"start walking", nullptr, walking, {"_IntoWalk now", "_Walk then"}, false, false},
        {"walk not fully playing", walking, walking, {}, false, false},
        {"walk fully playing", walkPlays, walking, {}, true, false},
        {"pause while walking", walkPlays, [](Patrol& p) { p.UpdatePause(); },
         {"_WalkToIdle then", "_Search then", "_Move then"}, false, true},
        {"pause standing", nullptr, [](Patrol& p) { p.UpdatePause(); }, {}, false, false},
        {"suspicion while walking", walkPlays, [](Patrol& p) { p.UpdateSuspicion(1.0f, 1); },
         {"_WalkToIdle then", "_Move then"}, false, true},
        {"to PURSUE walking", walkPlays, toPursue, {"_WalkToWalkAttack then", "_WalkAttack then"}, false, true},
        {"to PURSUE, walk-to-idle queued",
         [&](Patrol& p) {
             // The pause has already ended the walk here. The hand-over therefore adds the walk
             // attack without ending the walk a second time, hence false in the last column.
             walkPlays(p);
             p.UpdatePause();
         },
         toPursue, {"_WalkToWalkAttack then", "_WalkAttack then"}, false, false},
        {"to PURSUE, move queued",
         [&](Patrol& p) {
             walkPlays(p);
             p.UpdatePause();
             // With the stop played out the walk can no longer be carried on, so the pursuit needs
             // a fresh "_IntoWalk". It lines up with "then", while the standing case starts it
             // with "now".
             Ended(p.m_pWalkToIdle);
         },
         toPursue, {"_IntoWalk then", "_WalkToWalkAttack then", "_WalkAttack then"}, false, false},
        {"to PURSUE standing", nullptr, toPursue,
         {"_IntoWalk now", "_WalkToWalkAttack then", "_WalkAttack then"}, false, false},
    };
    for (const Case& c : aCases)
    {
        Patrol* pPatrol = Into<Patrol>(OV_ACTOR_BEHAVIOUR_PATROL);
        ASSERT_NE(pPatrol, nullptr);
        ASSERT_EQ(KindAction(), SKARNTHRALL_ACTION_CUSTOM);
        if (c.fnSetUp)
            c.fnSetUp(*pPatrol);
        // Wipes the direction the set-up may have left, so that a match with kAhead can come from
        // the step alone.
        m_pKind->m_vMoveDirection = OvVector3(0, 0, 1);
        // The pointer is taken before the step, because a step may leave PATROL and the ending
        // must be read from the same controller state afterwards. Its flag is cleared since a
        // pause in the set-up has already raised it.
        OvAnimControllerState* pWalk = pPatrol->m_pWalk;
        if (pWalk)
            pWalk->m_bEnding = 0;
        EXPECT_EQ(After([&] { c.fnStep(*pPatrol); }), c.expected) << c.pcSituation;
        EXPECT_EQ((Facing() - kAhead).LengthSquared() < 1e-6f, c.bFaces) << c.pcSituation;
        EXPECT_EQ(pWalk && pWalk->m_bEnding, c.bEndsWalk) << c.pcSituation;
        // Goes through GUARD so that the next round enters PATROL anew instead of asking for the
        // behaviour already active.
        KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);
    }
}

// Follows one pause by its frame numbers: 24 updates of 0.125 s make 3 s, then "_Move" plays and 8
// more updates reach the 4 s of m_fPauseTime at frame 32.
TEST_F(SkarnthrallChainTest, APauseCountsTheStoppingAnimationsAndEndsOnceMoveHasPlayedLongEnough)
{
    m_FoeApp.m_fFrameTime = 0.125f;   // exact in binary: 8 frames a second
    Patrol* pPatrol = Into<Patrol>(OV_ACTOR_BEHAVIOUR_PATROL);
    pPatrol->MoveTowards(kAhead);
    Playing(pPatrol->m_pWalk);
    pPatrol->m_bPause = 1;
    pPatrol->UpdatePause();   // frame 1: the stop is requested
    // Counts the updates already made, so the loop below adds 23 and the pause stands at 24
    // updates.
    int iFrame = 1;
    for (; iFrame < 24; ++iFrame)
        pPatrol->UpdatePause();
    // 3 s of "_WalkToIdle" and "_Search": "_Move" plays fully now.
    EXPECT_EQ(pPatrol->m_bPause, 1u);
    Playing(pPatrol->m_pMove);
    int iEnd = -1;
    // iFrame is the number of updates before this one, hence the + 1. The limit of 60 ends the
    // loop if the pause never does, and iEnd then stays -1 and fails the check.
    for (; iFrame < 60 && iEnd < 0; ++iFrame)
    {
        pPatrol->UpdatePause();
        if (!pPatrol->m_bPause)
            iEnd = iFrame + 1;
    }
    EXPECT_EQ(iEnd, 32);   // one second after "_Move"
    // The clock must be back at zero, or the next pause would begin with time already counted.
    EXPECT_EQ(pPatrol->m_fPauseClock, 0.0f);

    // Begun standing, a pause requests nothing and ends on the clock alone.
    pPatrol->m_pMove = nullptr;
    pPatrol->m_bPause = 1;
    EXPECT_EQ(After([&] {
                  // 31 updates make 3.875 s, just short of the pause time. The one after the loop
                  // reaches exactly 4 s and ends the pause.
                  for (int i = 0; i < 31; ++i)
                      pPatrol->UpdatePause();
              }),
              Queue_t{});
    EXPECT_EQ(pPatrol->m_bPause, 1u);
    pPatrol->UpdatePause();
    EXPECT_EQ(pPatrol->m_bPause, 0u);
}

// Follows a pursuit from its start through giving up to the return to PATROL, then checks in a
// table what its exit requests at different stages of the stop.
TEST_F(SkarnthrallChainTest, PursueFacesEveryFrameGivesUpWithASearchAndHandsOverItsWalkAttack)
{
    Pursue* pPursue = IntoPursue();
    ASSERT_NE(pPursue, nullptr);
    EXPECT_EQ(pPursue->m_bWalkAttacking, 1u);
    // The walk attack is already under way, so MoveTowards requests nothing and just turns the
    // kind.
    EXPECT_EQ(After([&] { pPursue->MoveTowards(kAhead); }), Queue_t{});
    EXPECT_LT((Facing() - kAhead).LengthSquared(), 1e-6f);

    // A pursuit that finds nothing looks around, then returns to PATROL.
    OvAnimControllerState* pWalkAttack = pPursue->m_pWalkAttack;
    // The first frame without a path queues the whole chain and lets the walk attack run out.
    // Later frames wait for that chain, as the next steps show.
    EXPECT_EQ(After([&] { pPursue->UpdateNoPath(); }),
              (Queue_t{"_WalkAttackToIdle then", "_Search then", "_Move then"}));
    EXPECT_EQ(pWalkAttack->m_bEnding, 1u);
    Ended(pPursue->m_pWalkAttackToIdle);
    // The stop is over and "_Move" is neither waiting nor playing. That is not enough to give up:
    // the behaviour changes only after "_Move" is set to running below.
    pPursue->m_pMove->m_bRequested = 0;
    pPursue->UpdateNoPath();
    EXPECT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_PURSUE);
    Playing(pPursue->m_pMove);
    // "_Move" plays already, so the way back to PATROL has nothing left to request.
    EXPECT_EQ(After([&] { pPursue->UpdateNoPath(); }), Queue_t{});
    EXPECT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_PATROL);

    // Standing with "_Move" fully playing, a path starts the walk attack.
    pPursue = IntoPursue();
    // Puts the pursuit into its standing stage by hand: not walk attacking, with a "_Move" of its
    // own that runs.
    pPursue->m_bWalkAttacking = 0;
    pPursue->m_pMove = FoePlayAnim(m_pKind, "_Move");
    Playing(pPursue->m_pMove);
    EXPECT_EQ(After([&] { pPursue->MoveTowards(kAhead); }),
              (Queue_t{"_IntoWalk now", "_WalkToWalkAttack then", "_WalkAttack then"}));
    EXPECT_EQ(pPursue->m_bWalkAttacking, 1u);

    struct Case
    {
        const char* pcSituation;
        int32_t iNext;
        std::function<void(Pursue&)> fnSetUp;
        Queue_t expected;
    };
    // Leaves the stop played out and "_Move" neither requested nor running. The cases below alter
    // one of these at a time.
    auto stopped = [](Pursue& p) {
        p.UpdateNoPath();
        Ended(p.m_pWalkAttackToIdle);
        p.m_pMove->m_bRequested = 0;
    };
    // The exit requests just what the chain still lacks. With the stop queued, PATROL needs
    // "_Move" alone, while ATTACK needs the recovery as well. From standing, ATTACK has to walk up
    // first, so its chain begins with "_IntoWalk" and "_WalkToWalkAttack" before the recovery.
    const Case aCases[] = {
        {"walk attacking, to PATROL", OV_ACTOR_BEHAVIOUR_PATROL, nullptr, {"_WalkAttackToIdle then", "_Move then"}},
        {"stop queued, to PATROL", OV_ACTOR_BEHAVIOUR_PATROL,
         [](Pursue& p) { p.UpdateNoPath(); }, {"_Move then"}},
        {"stopped, move playing, to PATROL", OV_ACTOR_BEHAVIOUR_PATROL,
         [&](Pursue& p) {
             stopped(p);
             Playing(p.m_pMove);
         },
         {}},
        {"stopped, move not playing, to PATROL", OV_ACTOR_BEHAVIOUR_PATROL, stopped, {"_Move now"}},
        {"stopping, to PATROL", OV_ACTOR_BEHAVIOUR_PATROL,
         [&](Pursue& p) {
             // Running replaces the ended phase that stopped has set, so the stop counts as still
             // playing and "_Move" lines up behind it.
             stopped(p);
             Playing(p.m_pWalkAttackToIdle);
         },
         {"_Move then"}},
        {"walk attacking, to ATTACK", OV_ACTOR_BEHAVIOUR_ATTACK, nullptr, {"_WalkAttackToIdle then", "_Move then"}},
        {"stop queued, to ATTACK", OV_ACTOR_BEHAVIOUR_ATTACK,
         [](Pursue& p) { p.UpdateNoPath(); }, {"_WalkAttackToIdle then", "_Move then"}},
        {"move queued, to ATTACK", OV_ACTOR_BEHAVIOUR_ATTACK,
         [&](Pursue& p) {
             // A waiting "_Move" makes the new walk line up with "then". Without it, as in the
             // standing case, "_IntoWalk" comes with "now".
             stopped(p);
             Requested(p.m_pMove);
         },
         {"_IntoWalk then", "_WalkToWalkAttack then", "_WalkAttackToIdle then", "_Move then"}},
        {"standing, to ATTACK", OV_ACTOR_BEHAVIOUR_ATTACK, stopped,
         {"_IntoWalk now", "_WalkToWalkAttack then", "_WalkAttackToIdle then", "_Move then"}},
    };
    for (const Case& c : aCases)
    {
        Pursue* p = IntoPursue();
        if (c.fnSetUp)
            c.fnSetUp(*p);
        // What the exit (and ATTACK's entry) asks for.
        EXPECT_EQ(After([&] { KindBehaviourTo(c.iNext); }), c.expected) << c.pcSituation;
        // The custom action has to stay on across the hand-over to both behaviours.
        EXPECT_EQ(KindAction(), SKARNTHRALL_ACTION_CUSTOM) << c.pcSituation;
        KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);
    }
}

TEST_F(SkarnthrallChainTest, GuardWatchesWithTheDangerSensorAndAttacksWhenItFills)
{
    // The two distances differ so that the sweep's own distance tells which sensor it follows: 4
    // for danger, 9 for warning. They are set before GUARD is entered, because the sweep is
    // checked right after the entry.
    m_pDef->m_aSensors[OV_SENSOR_SIGHT_DANGER].Distance = 4.0f;
    m_pDef->m_aSensors[OV_SENSOR_SIGHT_WARNING].Distance = 9.0f;
    Into<SkarnthrallActorBehaviour_GUARD>(OV_ACTOR_BEHAVIOUR_GUARD);
    EXPECT_EQ(m_pKind->m_Part.m_LookSweep.m_fDistance, 4.0f);
    EXPECT_EQ(Alert(), 0u);
    EXPECT_EQ(KindAction(), SKARNTHRALL_ACTION_CUSTOM);

    // A half-filled danger sensor raises the alert to 1 but requests no animation. Once it is
    // empty the alert falls back to 0.
    SenseKind(OV_SENSOR_SIGHT_DANGER, 0.5f, m_pActor);
    EXPECT_EQ(After([&] { StepKind(); }), Queue_t{});
    EXPECT_EQ(Alert(), 1u);
    SenseKind(OV_SENSOR_SIGHT_DANGER, 0.0f, nullptr);
    StepKind();
    EXPECT_EQ(Alert(), 0u);

    // Leaving for anything but ATTACK gives the sweep back to sight warning.
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_PATROL);
    EXPECT_EQ(m_pKind->m_Part.m_LookSweep.m_fDistance, 9.0f);
    EXPECT_EQ(KindAction(), SKARNTHRALL_ACTION_CUSTOM);

    Into<SkarnthrallActorBehaviour_GUARD>(OV_ACTOR_BEHAVIOUR_GUARD);
    Danger(m_pActor);
    // One step holds both GUARD's exit and ATTACK's entry. The kind stands, so the chain is the
    // same as from a standing pursuit.
    EXPECT_EQ(After([&] { StepKind(); }),
              (Queue_t{"_IntoWalk now", "_WalkToWalkAttack then", "_WalkAttackToIdle then", "_Move then"}));
    EXPECT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_ATTACK);
    EXPECT_EQ(Alert(), 2u);
    // On the way to ATTACK the sweep keeps the danger distance, unlike the change to PATROL above.
    EXPECT_EQ(m_pKind->m_Part.m_LookSweep.m_fDistance, 4.0f);
}

TEST_F(SkarnthrallChainTest, FollowWalksAfterItsTargetBeyondTheFollowDistanceAndStopsWithinIt)
{
    NavFloor(16);
    // The path checked below needs a floor under the kind, which therefore shares the floor object
    // of m_pFoe.
    m_pKind->m_Physics.m_Results.m_pFloorObject = m_pFoe->m_Physics.m_Results.m_pFloorObject;
    PlayerAt(OvVector3(12, 0, 12));
    // The saved target is the node FOLLOW walks after, so it is set before the behaviour is
    // entered.
    m_pKind->SetSaveTargetNode(m_pActor);
    Follow* pFollow = Into<Follow>(OV_ACTOR_BEHAVIOUR_FOLLOW);
    ASSERT_NE(pFollow, nullptr);
    EXPECT_EQ(m_pKind->m_AIManager.ActiveSensors, 1u);
    EXPECT_EQ(After([&] { StepKind(); }), (Queue_t{"_IntoWalk now", "_WalkToWalkAttack then", "_WalkAttack then"}));
    EXPECT_EQ(Alert(), 1u);
    EXPECT_TRUE(m_pKind->m_Part.GetPath().IsValid());
    Playing(pFollow->m_pWalkAttack);
    // Cleared so that the facing comes from the next step. The target lies towards +x and +z, so
    // the sum of both components has to be positive.
    m_pKind->m_vMoveDirection = OvVector3();
    EXPECT_EQ(After([&] { StepKind(); }), Queue_t{});
    EXPECT_GT(Facing().x + Facing().z, 0.5f);   // towards the target

    // Within the follow distance the path stays empty and the walk stops.
    PlayerAt(OvVector3(7, 0, 5));
    EXPECT_EQ(After([&] { StepKind(); }), (Queue_t{"_WalkAttackToIdle then", "_Move then"}));
    EXPECT_FALSE(m_pKind->m_Part.GetPath().IsValid());
    EXPECT_EQ(pFollow->m_bWalkAttacking, 0u);

    // Its own follow target filling a danger sensor is no threat; anybody else is.
    Danger(m_pActor);
    StepKind();
    EXPECT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_FOLLOW);
    // Half a warning from somebody else raises the alert to 2 without an attack. It takes the
    // filled danger sensor below to change the behaviour.
    SenseKind(OV_SENSOR_SIGHT_WARNING, 0.5f, m_pFoe);
    StepKind();
    EXPECT_EQ(Alert(), 2u);
    Danger(m_pFoe);
    StepKind();
    EXPECT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_ATTACK);
    // ATTACK keeps the sensors on, so they are still active after this change.
    EXPECT_EQ(m_pKind->m_AIManager.ActiveSensors, 1u);

    // Leaving for anything else stops the sensors and the alert.
    Into<Follow>(OV_ACTOR_BEHAVIOUR_FOLLOW);
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);
    EXPECT_EQ(m_pKind->m_AIManager.ActiveSensors, 0u);
}

// Takes a strike through its whole life: the kill with sound and arcs, the re-aiming, the end of
// the recovery and the exit.
TEST_F(SkarnthrallChainTest, TheStrikeKillsWithElectricityAndRunsReAimedArcsUntilTheRecoveryEnds)
{
    TestArc* pLeft = Arc("ArcLeft");
    TestArc* pRight = Arc("ArcRight");
    ReadyToStrike();
    Attack* pAttack = Into<Attack>(OV_ACTOR_BEHAVIOUR_ATTACK);
    ASSERT_NE(pAttack, nullptr);
    // The recovery still waits in the queue, so the strike has to come from the "_WalkAttack" that
    // ReadyToStrike left playing.
    pAttack->m_pRecovery->m_bRequested = 1;
    TakeLog();
    // Looked up before the step takes them. The left arc uses the first draw and the right one the
    // second, so a further draw before or between them would break the bone checks.
    const uint32_t uiLeftDraw = NextDraws(1), uiRightDraw = NextDraws(2);
    StepKind();
    EXPECT_EQ(m_pActor->m_uiDeathCause, 3u);
    EXPECT_EQ(Count("Trigger Skarnthrall_Audio_Stun"), 1);
    EXPECT_EQ(Count("Reset ArcLeft"), 1);
    for (TestArc* pArc : {pLeft, pRight})
    {
        EXPECT_TRUE(pArc->IsOn());
        EXPECT_EQ(pArc->m_pEnd, m_pModel);
        EXPECT_EQ(pArc->m_pStart, m_pKindModel);
    }
    // The victim has 20 joints, and 20 - 7 gives the divisor 13. The bone is thus between 2 and
    // 14: a draw of 27 leaves 1 and gives bone 3.
    EXPECT_EQ(pLeft->m_iEndBone, int32_t(uiLeftDraw % 13 + 2));
    EXPECT_EQ(pRight->m_iEndBone, int32_t(uiRightDraw % 13 + 2));

    // Re-aimed every frame while the recovery plays; facing the victim.
    const uint32_t uiNext = NextDraws(1);
    // Cleared to show that the recovery sets the facing itself. The victim is 4 m ahead and the
    // direction keeps its length, hence the bound of 3.
    m_pKind->m_vMoveDirection = OvVector3();
    StepKind();
    EXPECT_EQ(pLeft->m_iEndBone, int32_t(uiNext % 13 + 2));
    EXPECT_GT(Facing().z, 3.0f);
    // The log has not been emptied since before the strike, so 1 means that the second frame made
    // no further sound.
    EXPECT_EQ(Count("Trigger Skarnthrall_Audio_Stun"), 1);

    Ended(pAttack->m_pRecovery);
    StepKind();
    EXPECT_FALSE(pLeft->IsOn());
    EXPECT_FALSE(pRight->IsOn());
    EXPECT_EQ(pAttack->m_pRecovery, nullptr);
    // With m_pRecovery dropped, a further step must cope with the null pointer and stay in ATTACK.
    StepKind();
    EXPECT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_ATTACK);

    // Exit drops the queue and returns the action to MOVING.
    FoePlayAnim(m_pKind, "_Search", 2);
    // Exit is called directly, so the machine itself doesn't change its behaviour. The "_Search"
    // queued before shows that waiting requests are dropped.
    pAttack->Exit(nullptr);
    const Queue_t left = Queue();
    EXPECT_EQ(std::count(left.begin(), left.end(), "_Search then"), 0);
    EXPECT_EQ(KindAction(), OV_ACTOR_ACTION_MOVING);
}

TEST_F(SkarnthrallChainTest, AVictimWithinOnePointThreeMetresMakesOneQuickStop)
{
    struct Case
    {
        float fDistance;
        bool bQuick;
    };
    // The limit itself doesn't count: 1.29 m makes the quick stop, 1.3 m does not.
    const Case aCases[] = {{1.0f, true}, {1.29f, true}, {1.3f, false}, {3.0f, false}};
    for (const Case& c : aCases)
    {
        // The kind stands at (5, 0, 5), so the offset along z is the distance to the victim.
        PlayerAt(OvVector3(5, 0, 5 + c.fDistance));
        Danger(m_pActor);
        Attack* pAttack = Into<Attack>(OV_ACTOR_BEHAVIOUR_ATTACK);
        // The recovery must still be waiting here, as the quick stop is checked against an attack
        // that hasn't begun to recover.
        ASSERT_TRUE(pAttack->m_pRecovery && pAttack->m_pRecovery->m_bRequested);
        pAttack->m_bStruck = 1;   // the quick stop alone
        const Queue_t quick{"_WalkAttackToIdleQuick now", "_Move then"};
        EXPECT_EQ(After([&] { StepKind(); }), c.bQuick ? quick : Queue_t{}) << c.fDistance;
        EXPECT_EQ(pAttack->m_bQuickStopped, c.bQuick ? 1u : 0u);
        // At most once per attack.
        EXPECT_EQ(After([&] { StepKind(); }), Queue_t{}) << c.fDistance;
        KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);
    }
}

// Goes through the victims and arcs that are out of the ordinary, one after the other on the same
// actor, so later parts rely on what earlier ones left behind.
TEST_F(SkarnthrallChainTest, SmallRigsKeepTheBoneVanishedArcsAndVictimsAreLetGoAndNoSecondKill)
{
    TestArc* pLeft = Arc("ArcLeft");
    TestArc* pRight = Arc("ArcRight");
    Link();
    PlayerAt(OvVector3(5, 0, 9));
    Danger(m_pActor);
    // A victim without a rig: the arcs go on it with their bone and off after the recovery.
    pLeft->m_iEndBone = 17;
    Attack* pAttack = Into<Attack>(OV_ACTOR_BEHAVIOUR_ATTACK);
    // Together with the running phase this makes a recovery that has started, which is enough for
    // the strike without a "_WalkAttack" playing.
    pAttack->m_pRecovery->m_bRequested = 0;
    Playing(pAttack->m_pRecovery);
    StepKind();
    EXPECT_TRUE(pLeft->IsOn());
    EXPECT_EQ(pLeft->m_pEnd, m_pModel);
    EXPECT_EQ(pLeft->m_iEndBone, 17);
    Ended(pAttack->m_pRecovery);
    StepKind();
    EXPECT_FALSE(pLeft->IsOn());
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);

    // Rigs of 7 joints or fewer keep the definition's bone.
    for (uint32_t n : {6u, 7u, 8u})
    {
        VictimRig(n);
        // The victim's stored animator is dropped, so that the joint count has to come from this
        // round's rig and not from the one before.
        m_pModel->m_pAnimator = nullptr;
        Into<Attack>(OV_ACTOR_BEHAVIOUR_ATTACK)->m_pRecovery->m_bRequested = 0;   // the recovery has started
        pLeft->m_iEndBone = pRight->m_iEndBone = 17;
        StepKind();
        EXPECT_EQ(m_pActor->m_uiDeathCause, 3u) << n;
        // 8 joints leave a divisor of 8 - 7 = 1, so whatever the draw the remainder is 0 and the
        // bone is 2. With 7 joints the divisor would be 0, so the bone stays as it is.
        EXPECT_EQ(pLeft->m_iEndBone, n > 7 ? 2 : 17) << n;
        EXPECT_TRUE(pLeft->IsOn()) << n;
        // The newest scene entry must still be this round's rig, so nothing may be added to
        // m_Scene after VictimRig.
        m_Scene.back()->RemoveFromTree(1, 0);
        KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);
        // The recovery has not ended here, so it is the exit from ATTACK that turns the arc off.
        EXPECT_FALSE(pLeft->IsOn()) << n;
    }

    // An arc taken out of play is skipped; the other still runs.
    VictimRig(12);
    m_pModel->m_pAnimator = nullptr;
    pLeft->RemoveFromTree(1, 0);
    Into<Attack>(OV_ACTOR_BEHAVIOUR_ATTACK)->m_pRecovery->m_bRequested = 0;
    StepKind();
    EXPECT_FALSE(pLeft->IsOn());
    EXPECT_TRUE(pRight->IsOn());
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);

    // A victim waiting for deletion ends the chase and the strike.
    pAttack = Into<Attack>(OV_ACTOR_BEHAVIOUR_ATTACK);
    pAttack->m_pRecovery->m_bRequested = 0;
    // Set for this one step and taken back right after it, as the next part uses the actor again.
    // The death cause is zeroed because the strikes above left 3 in it.
    m_pActor->m_uiExtFlags |= Bnf_DeletePending;
    m_pActor->m_uiDeathCause = 0;
    StepKind();
    m_pActor->m_uiExtFlags &= ~Bnf_DeletePending;
    EXPECT_EQ(m_pActor->m_uiDeathCause, 0u);
    EXPECT_EQ(pAttack->m_pVictim, nullptr);
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_GUARD);

    // A victim already DEAD is not killed again and gets no arcs.
    m_pActor->m_BehaviourMachine.RegisterState(OvTestPlaceholderState(OV_ACTOR_BEHAVIOUR_DEAD));
    m_pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_DEAD, 1);
    pAttack = Into<Attack>(OV_ACTOR_BEHAVIOUR_ATTACK);
    pAttack->m_pRecovery->m_bRequested = 0;
    StepKind();
    EXPECT_EQ(m_pActor->m_uiDeathCause, 0u);
    EXPECT_EQ(pAttack->m_bStruck, 0u);
    // The right arc decides here, since the left one was taken out of the tree further up.
    EXPECT_FALSE(pRight->IsOn());
}

TEST_F(SkarnthrallChainTest, DeathTintsTheBodyBlueRunsTheArcsOverItAndClearsBothOnceItEnds)
{
    // The body is an entity node and has a rig of 10 joints, so it can take the tint, the render
    // list and the arcs.
    auto* pBody = Add<OvSgEntityNode>(m_pKindModel, "Body");
    m_pKind->SetTransformNode(pBody);
    std::vector<std::string> names(10, "J");
    OvSgAnimatorNode* pAnimator = NewRiggedAnimator(names);
    pBody->AddChild(pAnimator);
    m_Scene.push_back(pAnimator);
    TestArc* pLeft = Arc("ArcLeft");
    TestArc* pRight = Arc("ArcRight");
    Link();

    // Killed while its arcs run on a victim: ATTACK lets go first.
    VictimRig(20);
    PlayerAt(OvVector3(5, 0, 9));
    Danger(m_pActor);
    Into<Attack>(OV_ACTOR_BEHAVIOUR_ATTACK)->m_pRecovery->m_bRequested = 0;
    StepKind();
    // Makes sure that the arcs really end on the victim first, or their later move to the body
    // would prove nothing.
    ASSERT_EQ(pLeft->m_pEnd, m_pModel);
    // Raised by hand so that the 0 checked after the death shows that it was lowered.
    m_pKind->m_AIManager.SetAlertLevel(2);
    m_Script.m_Calls.clear();
    OvSetActorGameServices(m_pGame.get());
    // ATTACK's exit puts the action back to MOVING, so DEAD has to enter the custom action again.
    // That entry requests "_Move" ahead of "_Death".
    EXPECT_EQ(After([&] {
                  m_pKind->Kill("blaster");
                  StepKind();
              }),
              (Queue_t{"_Move now", "_Death now"}));   // the custom action first
    Dead* pDead = KindState<Dead>();
    ASSERT_NE(pDead, nullptr);
    EXPECT_EQ(pBody->m_State.m_Colours.GlowColourMul, OvVector4(0, 0, 1, 1));
    EXPECT_EQ(pBody->RenderListOverride, 34);
    EXPECT_EQ(m_Script.m_Calls, Queue_t{"DeathByElectricity"});
    EXPECT_EQ(Alert(), 0u);
    EXPECT_EQ(KindAction(), SKARNTHRALL_ACTION_CUSTOM);
    for (TestArc* pArc : {pLeft, pRight})
    {
        EXPECT_TRUE(pArc->IsOn());
        EXPECT_EQ(pArc->m_pEnd, pBody);
    }
    // While "_Death" has not ended, another frame leaves the arcs running.
    StepKind();
    EXPECT_TRUE(pLeft->IsOn());
    Ended(pDead->m_pDeath);
    StepKind();
    EXPECT_FALSE(pLeft->IsOn());
    EXPECT_FALSE(pRight->IsOn());
    EXPECT_EQ(pBody->m_State.m_Colours.GlowColourMul.w, 0.0f);
    EXPECT_EQ(pBody->RenderListOverride, 0);
    // Once only.
    pBody->RenderListOverride = 5;
    StepKind();
    EXPECT_EQ(pBody->RenderListOverride, 5);
    // Gives the kind its own model back as transform node before the fixture is torn down.
    m_pKind->SetTransformNode(m_pKindModel);
}

// The body is the plain model without a rig. The tint has nothing to act on, but animations and
// arcs must run their course all the same, and the missing right arc must do no harm.
TEST_F(SkarnthrallChainTest, ABodyThatIsNoEntityOrHasNoRigDiesUntintedAndItsArcsStillGoOff)
{
    TestArc* pLeft = Arc("ArcLeft");
    Link();
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_DEAD);
    Dead* pDead = KindState<Dead>();
    ASSERT_NE(pDead, nullptr);
    EXPECT_EQ(Queue(), (Queue_t{"_Move now", "_Death now"}));
    EXPECT_TRUE(pLeft->IsOn());
    EXPECT_EQ(pLeft->m_pEnd, m_pKindModel);
    Ended(pDead->m_pDeath);
    StepKind();
    EXPECT_FALSE(pLeft->IsOn());
}

// Contrasts the Diver with the Skarnthrall: the kill is repeated and has another cause, and
// neither the stun sound nor the arc is used, even though both are there to be found.
TEST_F(DiverChainTest, TheDiverKillsWithUmbrelEveryFrameUntilDeadWithoutSoundsOrArcs)
{
    TestArc* pLeft = Arc("ArcLeft");
    ReadyToStrike();
    Into<DiverActorBehaviour_ATTACK>(OV_ACTOR_BEHAVIOUR_ATTACK)->m_pRecovery->m_bRequested = 1;
    TakeLog();
    for (int i = 0; i < 3; ++i)
    {
        // Zeroed before each step, so the 6 has to be written anew in every frame.
        m_pActor->m_uiDeathCause = 0;
        StepKind();
        EXPECT_EQ(m_pActor->m_uiDeathCause, 6u) << "frame " << i;
    }
    m_pActor->m_BehaviourMachine.RegisterState(OvTestPlaceholderState(OV_ACTOR_BEHAVIOUR_DEAD));
    m_pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_DEAD, 1);
    // The last frame left 6, which has to go before a 0 can show that a dead victim is left alone.
    m_pActor->m_uiDeathCause = 0;
    StepKind();
    EXPECT_EQ(m_pActor->m_uiDeathCause, 0u);
    EXPECT_EQ(Count("Trigger Skarnthrall_Audio_Stun"), 0);
    EXPECT_EQ(Count("Reset ArcLeft"), 0);
    EXPECT_EQ(pLeft->m_pEnd, nullptr);

    // A dying Diver is tinted and electrocuted in words only.
    auto* pBody = Add<OvSgEntityNode>(m_pKindModel, "Body");
    m_pKind->SetTransformNode(pBody);
    m_Script.m_Calls.clear();
    OvSetActorGameServices(m_pGame.get());
    KindBehaviourTo(OV_ACTOR_BEHAVIOUR_DEAD);
    // Compares the exact class, since a Skarnthrall state in its place would pass the checks that
    // follow.
    EXPECT_EQ(typeid(*m_pKind->m_BehaviourMachine.GetTop()), typeid(DiverActorBehaviour_DEAD));
    EXPECT_EQ(pBody->RenderListOverride, 34);
    EXPECT_EQ(m_Script.m_Calls, Queue_t{"DeathByElectricity"});
    EXPECT_EQ(pLeft->m_pEnd, nullptr);
    // m_pDeath is read through the Skarnthrall's class, which the Diver's state shares for this.
    Ended(KindState<Dead>()->m_pDeath);
    StepKind();
    EXPECT_EQ(pBody->RenderListOverride, 0);
    m_pKind->SetTransformNode(m_pKindModel);
}
