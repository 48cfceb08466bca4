/*
 * Runs a foe's DEFAULT, PATROL and PURSUE behaviours frame by frame and checks the switches
 * between them, the path each one follows and the entries the test states write to a shared log. A
 * test prepares the foe's part, its sensors, floor and route, enters a behaviour, then steps
 * frames and reads the state back. Taking the log also empties it, so each comparison covers just
 * the frames since the last take. Settings of the part are changed before its reset, and the route
 * before PATROL is entered.
 */
#include <string>
#include <vector>

#include "FoeTestFixture.h"
#include "core/OvDebugLineSink.h"

namespace
{
class FoeBehaviourTest : public FoeTest
{
protected:
    FoeBehaviourTest()
    {
        m_pFoe->m_Part.Reset();
        m_pFoe->m_Part.Setup(1);
    }
    // Saves PATROL as well as entering it, so the saved and the running behaviour agree. The log
    // is emptied last: whatever entering wrote is not mixed with the entries of the frames that
    // follow.
    void EnterPatrol()
    {
        m_pFoe->SaveGame_Behaviour = OV_ACTOR_BEHAVIOUR_PATROL;
        SetBehaviour(OV_ACTOR_BEHAVIOUR_PATROL);
        TakeLog();
    }
    // One frame: the behaviour, then the frame end.
    void Frame()
    {
        Step();
        EndFrame();
    }
};
}  // namespace

TEST_F(FoeBehaviourTest, DefaultWaitsThreeUpdatesThenTakesTheSavedBehaviourAndASavedDefaultWaitsAgain)
{
    m_pFoe->SaveGame_Behaviour = OV_ACTOR_BEHAVIOUR_PATROL;
    SetBehaviour(OV_ACTOR_BEHAVIOUR_DEFAULT);
    EXPECT_STREQ(m_pFoe->m_BehaviourMachine.GetTop()->GetName(), "OvActorBehaviour::DEFAULT");
    // Three updates stay in DEFAULT; the switch to the saved behaviour comes in the fourth.
    for (int i = 0; i < 3; ++i)
    {
        Step();
        EXPECT_EQ(Behaviour(), OV_ACTOR_BEHAVIOUR_DEFAULT) << "update " << i + 1;
    }
    Step();
    EXPECT_EQ(Behaviour(), OV_ACTOR_BEHAVIOUR_PATROL);

    m_pFoe->SaveGame_Behaviour = OV_ACTOR_BEHAVIOUR_DEFAULT;
    SetBehaviour(OV_ACTOR_BEHAVIOUR_DEFAULT);
    // DEFAULT is now its own successor, so the behaviour id never changes. A switch shows only as
    // another state object on top of the machine, which is why pointers are compared. Three
    // waiting updates and one that switches make a period of 4: 4, 8, 12.
    std::vector<int> switches;
    for (int i = 1; i <= 12; ++i)
    {
        OvActorStateBase* pBefore = m_pFoe->m_BehaviourMachine.GetTop();
        Step();
        if (m_pFoe->m_BehaviourMachine.GetTop() != pBefore)
            switches.push_back(i);
    }
    EXPECT_EQ(switches, (std::vector<int>{4, 8, 12})) << "each return to DEFAULT restarts the wait";
}

namespace
{
// One row of a patrol run: the sensor fractions fed in before the frame, then the log, behaviour
// and countdown expected after it. A "Suspicion" entry holds the seconds left and then 1 if the
// countdown starts in this frame, 0 if it is already running.
struct PatrolFrame
{
    float m_fWarning;   // fraction of full of the sight-warning sensor
    float m_fDanger;    // fraction of full of the sight-danger sensor
    std::vector<std::string> m_Log;
    int32_t m_iBehaviour;
    float m_fCountdown;
};

struct PatrolCase
{
    const char* m_pcName;
    // In seconds; handed to the game manager before the case runs.
    float m_fPursueDelay;
    std::vector<PatrolFrame> m_Frames;
};
}  // namespace

TEST_F(FoeBehaviourTest, PatrolCountsThePursueDelayDownFromAFullWarningSensorIntoPursue)
{
    // Frames last 0.1 s. In the first case the countdown starts at 0.25, goes to 0.15 and 0.05,
    // and is held at 0 instead of going to -0.05; that frame switches to PURSUE although the
    // sensors have been empty since the start. With delay 0 no countdown ever gets going: each
    // frame reports a fresh start, and even a full danger sensor leaves the foe in PATROL.
    const int32_t P = OV_ACTOR_BEHAVIOUR_PATROL, C = OV_ACTOR_BEHAVIOUR_PURSUE;
    const std::vector<PatrolCase> cases = {
        {"runs on after the sensors drop",
         0.25f,
         {{0.5f, 0.0f, {}, P, 0.0f},
          {1.0f, 0.0f, {"Suspicion 0.25 1"}, P, 0.25f},
          {0.0f, 0.0f, {"Suspicion 0.15 0"}, P, 0.15f},
          {0.0f, 0.0f, {"Suspicion 0.05 0"}, P, 0.05f},
          {0.0f, 0.0f, {"Suspicion 0.00 0"}, C, 0.0f}}},
        {"a full danger sensor ends it at once",
         3.0f,
         {{1.0f, 0.0f, {"Suspicion 3.00 1"}, P, 3.0f},
          {1.0f, 0.5f, {"Suspicion 2.90 0"}, P, 2.9f},
          {1.0f, 1.0f, {"Suspicion 0.00 0"}, C, 0.0f}}},
        {"delay 0 never pursues",
         0.0f,
         {{1.0f, 0.0f, {"Suspicion 0.00 1"}, P, 0.0f},
          {1.0f, 0.0f, {"Suspicion 0.00 1"}, P, 0.0f},
          {1.0f, 1.0f, {"Suspicion 0.00 1"}, P, 0.0f}}},
    };
    // Without a pause time the foe logs no "Pause", so the rows can list the suspicion entries
    // alone.
    m_pFoe->m_Part.Patrol_Pause_Time = 0.0f;
    m_pFoe->m_Part.Reset();
    for (const PatrolCase& c : cases)
    {
        SCOPED_TRACE(c.m_pcName);
        m_pGame->m_fPursueDelay = c.m_fPursueDelay;
        // The sensors still hold the last row of the previous case, which may be a full warning
        // that would start a countdown too early.
        ClearSensors();
        EnterPatrol();
        for (size_t i = 0; i < c.m_Frames.size(); ++i)
        {
            const PatrolFrame& f = c.m_Frames[i];
            Sense(OV_SENSOR_SIGHT_WARNING, f.m_fWarning, f.m_fWarning > 0.0f ? m_pActor : nullptr);
            Sense(OV_SENSOR_SIGHT_DANGER, f.m_fDanger, f.m_fDanger > 0.0f ? m_pActor : nullptr);
            // Set again before each frame so that a 0 afterwards can only come from the behaviour
            // stopping the foe.
            m_pFoe->TargetSpeedMps = 2.0f;
            // Fetched before the frame, because the last frame of a case may put PURSUE on top.
            // The countdown is then read from the patrol state that was just left.
            auto* pPatrol = dynamic_cast<TestPatrol*>(m_pFoe->m_BehaviourMachine.GetTop());
            Frame();
            EXPECT_EQ(TakeLog(), f.m_Log) << "frame " << i;
            EXPECT_EQ(Behaviour(), f.m_iBehaviour) << "frame " << i;
            ASSERT_NE(pPatrol, nullptr);
            EXPECT_NEAR(pPatrol->m_fPursueCountdown, f.m_fCountdown, 1e-5f) << "frame " << i;
            // front() needs a non-empty log, so a row with a warning of 1.0 must expect at least
            // one entry.
            if (f.m_fWarning == 1.0f && f.m_Log.front().back() == '1')
            {
                EXPECT_EQ(m_pFoe->TargetSpeedMps, 0.0f) << "a starting countdown stops the foe";
            }
        }
    }
}

TEST_F(FoeBehaviourTest, PatrolWatchesWithAmberForADetectedActorAndPausesOnlyWithAPauseTime)
{
    EnterPatrol();
    // Half full is enough to raise the alert level to 1 but starts no countdown; the level falls
    // back to 0 in the first frame after the sensors are cleared.
    Sense(OV_SENSOR_SIGHT_WARNING, 0.5f, m_pActor);
    Frame();
    EXPECT_EQ(m_pFoe->m_AIManager.m_uiAlertLevel, 1u);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Pause"}) << "no route: the pause time 4 s pauses";
    ClearSensors();
    Frame();
    EXPECT_EQ(m_pFoe->m_AIManager.m_uiAlertLevel, 0u);

    m_pFoe->m_Part.Patrol_Pause_Time = 0.0f;
    m_pFoe->m_Part.Reset();
    EnterPatrol();
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_TRUE(TakeLog().empty()) << "without a path and pause time the foe only watches";
}

TEST_F(FoeBehaviourTest, ARouteNeedsFourControlPointsFoundThroughCurrentSplineOrBelowTheModel)
{
    NavFloor(12);
    // Far from every control point used below, so a path to the route differs from the route
    // itself.
    PlaceModel(m_pFoeModel, OvVector3(9.5f, 0, 9.5f));
    FoeWeapon& rPart = m_pFoe->m_Part;

    OvSgSplineNode* pThree = Route({{2, 0, 2}, {2, 0, 6}, {6, 0, 6}});
    OvActorAIManager::SetNode(m_pFoe->m_AIManager.CurrentSpline, pThree);
    rPart.FindPatrolRoute();
    // The short spline is still accepted as the route; only the path is refused.
    EXPECT_EQ(rPart.GetRoute(), pThree);
    EXPECT_FALSE(rPart.GetPath().IsValid()) << "3 control points make no path";

    OvSgSplineNode* pFour = Route({{2, 0, 2}, {2, 0, 6}, {6, 0, 6}, {6, 0, 2}});
    OvActorAIManager::SetNode(m_pFoe->m_AIManager.CurrentSpline, pFour);
    rPart.FindPatrolRoute();
    ASSERT_TRUE(rPart.GetPath().IsValid());
    EXPECT_FALSE(rPart.GetPath().UsesSpline(pFour)) << "first a navigation path to the route";
    // The navigation path ends at the route's first control point, (2, 0, 2).
    const OvVector3 goal = rPart.GetPath().m_Route.m_Points.back();
    EXPECT_NEAR(goal.x, 2.0f, 0.01f);
    EXPECT_NEAR(goal.z, 2.0f, 0.01f);

    // Without CurrentSpline the first spline below the model is the route.
    OvActorAIManager::SetNode(m_pFoe->m_AIManager.CurrentSpline, nullptr);
    m_Scene.erase(std::find(m_Scene.begin(), m_Scene.end(), pFour));
    m_pFoeModel->AddChild(pFour);
    rPart.FindPatrolRoute();
    EXPECT_EQ(rPart.GetRoute(), pFour);
    EXPECT_TRUE(rPart.GetPath().IsValid());

    // A route taken out of the scene counts as none.
    pFour->RemoveFromTree(1, 0);
    // Taking the spline out of m_Kept goes together with releasing that reference here. The node
    // itself lives on through the part's reference, so the null below comes from its being out of
    // the scene, not from its destruction.
    m_Kept.erase(std::find(m_Kept.begin(), m_Kept.end(), pFour));
    OvNodeBase::Release(pFour);
    EXPECT_EQ(rPart.GetRoute(), nullptr) << "only the part still holds it";
    EnterPatrol();
    Frame();
    EXPECT_FALSE(rPart.GetPath().IsValid()) << "no route, no path";
    EXPECT_EQ(rPart.OnPatrolSpline, 0u);
}

// As a foe loaded with the level starts: its route not built yet (its first
// update still to come) and no floor under the foe before its first ground
// probe; it stands on the route's start.
TEST_F(FoeBehaviourTest, AFoeOnItsRoutesStartRidesTheRouteOnceItStandsOnAFloor)
{
    NavFloor(12);
    PlaceModel(m_pFoeModel, OvVector3(2, 0, 2));
    // Put together by hand instead of through Route, so that its curve is still unbuilt when the
    // foe looks it up.
    auto* pRoute = Keep(new OvSgSplineNode);
    for (const OvVector3& p : {OvVector3(2, 0, 2), OvVector3(2, 0, 6), OvVector3(6, 0, 6), OvVector3(6, 0, 2)})
    {
        auto* pPoint = new OvSgSplineElementNode;
        pPoint->GetLocalMatrixForWrite()->SetTranslation(p);
        pRoute->AddChild(pPoint);
    }
    // Marks the reset that builds the route as still to come.
    pRoute->m_uiBaseFlags |= Bnf_ResetPending;
    m_Scene.push_back(pRoute);
    OvActorAIManager::SetNode(m_pFoe->m_AIManager.CurrentSpline, pRoute);
    FoeWeapon& rPart = m_pFoe->m_Part;
    // Remembered so that the second half can put the foe back on the same floor.
    OvCollisionObject* pFloor = m_pFoe->m_Physics.m_Results.m_pFloorObject;
    m_pFoe->m_Physics.m_Results.m_pFloorObject = nullptr;
    EnterPatrol();
    Frame();
    EXPECT_EQ(pRoute->GetCurve(0, pRoute->SplineType).GetCount(), 4u) << "the route was built when it was looked up";
    ASSERT_TRUE(rPart.GetPath().IsValid()) << "on the route's start the route itself is the path, floor or not";
    EXPECT_TRUE(rPart.GetPath().UsesSpline(pRoute));

    // Off the start and without a floor no path can be made; standing on the
    // floor again, the next update makes it.
    rPart.GetPath().Clear();
    PlaceModel(m_pFoeModel, OvVector3(9.5f, 0, 9.5f));
    EnterPatrol();
    Frame();
    EXPECT_FALSE(rPart.GetPath().IsValid());
    m_pFoe->m_Physics.m_Results.m_pFloorObject = pFloor;
    Frame();
    ASSERT_TRUE(rPart.GetPath().IsValid());
    EXPECT_FALSE(rPart.GetPath().UsesSpline(pRoute)) << "first a navigation path to the route";
}

TEST_F(FoeBehaviourTest, PatrolWalksToTheRouteFollowsItPausingPerSegmentAndStartsAgainFromItsStart)
{
    NavFloor(12);
    PlaceModel(m_pFoeModel, OvVector3(9.5f, 0, 9.5f));
    KindSteps().m_bWalk = true;
    // Each pause therefore logs "Pause" in two frames.
    KindSteps().m_iPauseFrames = 2;
    OvSgSplineNode* pRoute = Route({{2, 0, 2}, {2, 0, 6}, {6, 0, 6}, {6, 0, 2}});
    OvActorAIManager::SetNode(m_pFoe->m_AIManager.CurrentSpline, pRoute);
    FoeWeapon& rPart = m_pFoe->m_Part;
    EnterPatrol();
    ASSERT_TRUE(rPart.GetPath().IsValid());

    // Four entries are the whole expected cycle, and the loop stops as soon as they are there. The
    // limit of 600 frames, 60 s, ends a run in which the foe gets stuck.
    std::vector<uint32_t> onRoute;   // OnPatrolSpline, each change
    int iPauses = 0, iPausesOnRoute = 0;
    float fLastTime = -1.0f;
    bool bMonotonic = true;
    for (int i = 0; i < 600 && onRoute.size() < 4; ++i)
    {
        Frame();
        for (const std::string& rEntry : TakeLog())
            if (rEntry == "Pause")
            {
                ++iPauses;
                // Judged by where the foe is after the frame. Equal totals at the end prove that
                // no pause fell on the way to the route.
                iPausesOnRoute += rPart.OnPatrolSpline ? 1 : 0;
            }
        if (onRoute.empty() || onRoute.back() != rPart.OnPatrolSpline)
        {
            onRoute.push_back(rPart.OnPatrolSpline);
            // Riding the route again begins at a low time, so the comparison restarts below any
            // valid value; time has to rise only within one ride.
            fLastTime = -1.0f;
        }
        if (rPart.OnPatrolSpline)
        {
            bMonotonic = bMonotonic && rPart.PatrolSplineTime >= fLastTime;
            fLastTime = rPart.PatrolSplineTime;
        }
    }
    EXPECT_EQ(onRoute, (std::vector<uint32_t>{0, 1, 0, 1})) << "to the route, along it, back to its start, along it";
    EXPECT_TRUE(bMonotonic);
    // Every segment entered on the route pauses (two frames each), never off it.
    EXPECT_GE(iPausesOnRoute, 2 * 2);
    EXPECT_EQ(iPauses, iPausesOnRoute);

    // With pause time 0 the route is walked without pauses.
    rPart.Patrol_Pause_Time = 0.0f;
    rPart.Reset();
    EnterPatrol();
    for (int i = 0; i < 200; ++i)
        Frame();
    const std::vector<std::string> log = TakeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Pause"), 0);
    // Shows that the foe really walked, since a foe standing still would log no pauses either.
    EXPECT_GT(std::count(log.begin(), log.end(), "Move"), 0);
}

TEST_F(FoeBehaviourTest, EnterPatrolResumesTheSavedRoutePositionUnlessReturningToOrigin)
{
    NavFloor(12);
    PlaceModel(m_pFoeModel, OvVector3(9.5f, 0, 9.5f));
    OvSgSplineNode* pRoute = Route({{2, 0, 2}, {2, 0, 6}, {6, 0, 6}, {6, 0, 2}});
    OvActorAIManager::SetNode(m_pFoe->m_AIManager.CurrentSpline, pRoute);
    FoeWeapon& rPart = m_pFoe->m_Part;

    // Stands in for a loaded save: on the route, at parameter 0.5.
    rPart.OnPatrolSpline = 1;
    rPart.PatrolSplineTime = 0.5f;
    EnterPatrol();
    EXPECT_TRUE(rPart.GetPath().UsesSpline(pRoute));
    EXPECT_EQ(rPart.GetPath().GetParameter(), 0.5f);
    auto* pPatrol = static_cast<TestPatrol*>(m_pFoe->m_BehaviourMachine.GetTop());
    // The segment resumed on counts as already entered, so it is not mistaken for a new one that
    // calls for a pause.
    EXPECT_EQ(pPatrol->m_iLastRouteSegment, rPart.GetPath().GetCursor().m_iSegment);

    SetBehaviour(OV_ACTOR_BEHAVIOUR_DEFAULT);
    EXPECT_EQ(rPart.OnPatrolSpline, 0u) << "leaving PATROL leaves the route";
    // Leaving PATROL cleared the flag, so it is set again. ReturnToOriginOnLoad is then what makes
    // this entry walk to the start instead of resuming.
    rPart.OnPatrolSpline = 1;
    m_pFoe->ReturnToOriginOnLoad = 1;
    EnterPatrol();
    EXPECT_TRUE(rPart.GetPath().IsValid());
    EXPECT_FALSE(rPart.GetPath().UsesSpline(pRoute)) << "back to the route's start";
}

TEST_F(FoeBehaviourTest, PursueRepathsOnlyWhenTheMarkerMovesAndDropsAStalePath)
{
    NavFloor(12);
    PlaceModel(m_pFoeModel, OvVector3(1.5f, 0, 1.5f));
    m_pFoe->m_AIManager.ActiveSensors = 1;
    FoeWeapon& rPart = m_pFoe->m_Part;
    // Commits the node's world matrix before the marker is placed by it, as the node was only just
    // created.
    auto markerAt = [&](const OvVector3& p) {
        auto* pNode = NodeAt(p);
        pNode->CommitWorldMatrix();
        rPart.PlaceTargetMarkerAt(pNode);
    };
    markerAt(OvVector3(8.5f, 0, 8.5f));
    SetBehaviour(OV_ACTOR_BEHAVIOUR_PURSUE);
    auto* pPursue = static_cast<TestPursue*>(m_pFoe->m_BehaviourMachine.GetTop());
    ASSERT_TRUE(rPart.GetPath().IsValid());
    EXPECT_NEAR(rPart.GetPath().m_Route.m_Points.back().x, 8.5f, 0.01f);

    // Each coordinate that moves asks for a new path with the timer at 0.
    for (const OvVector3& p : {OvVector3(8.5f, 0, 7.5f), OvVector3(7.5f, 0, 7.5f), OvVector3(7.5f, 0.25f, 7.5f)})
    {
        Frame();
        // A non-zero value set by hand, so that the 0 below proves the timer was reset in this
        // frame. The three points change z, then x, then y, one at a time, so a comparison that
        // leaves out a coordinate fails.
        pPursue->m_fRepathTimer = 1.0f;
        markerAt(p);
        Frame();
        EXPECT_EQ(pPursue->m_fRepathTimer, 0.0f);
        EXPECT_EQ(pPursue->m_vPursueTarget.x, p.x);
        EXPECT_EQ(pPursue->m_vPursueTarget.y, p.y);
        EXPECT_EQ(pPursue->m_vPursueTarget.z, p.z);
        EXPECT_TRUE(rPart.GetPath().IsValid());
    }

    // Standing still without a detected actor: dropped after more than 3 s.
    TakeLog();
    int iFrames = 0;
    // The first frame still advances the cursor and leaves the standing time at 0. After 30 more
    // frames it is 3.0 s, which is not yet more than 3; the 31st makes 3.1 and drops the path, 32
    // frames in all. The limit of 100 keeps a path that never drops from hanging the test.
    while (rPart.GetPath().IsValid() && iFrames < 100)
    {
        Frame();
        ++iFrames;
    }
    EXPECT_EQ(iFrames, 32) << "0.1 s frames, the cursor advanced in the first";
    EXPECT_EQ(TakeLog().back(), "NoPath");
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_FALSE(rPart.GetPath().IsValid()) << "an unmoved marker asks for no new path";
    EXPECT_EQ(TakeLog(), std::vector<std::string>(5, "NoPath"));
    EXPECT_EQ(Behaviour(), OV_ACTOR_BEHAVIOUR_PURSUE);
}

TEST_F(FoeBehaviourTest, PursueLeavesForPatrolOutsideStealthAndForAttackOnAFullDangerSensor)
{
    // One condition changes per frame: no player, then a player in a stealth area, then the same
    // player outside it. Only the last ends the pursuit, although the warning sensor is full
    // throughout.
    SetBehaviour(OV_ACTOR_BEHAVIOUR_PURSUE);
    Sense(OV_SENSOR_SIGHT_WARNING, 1.0f, m_pActor);
    Frame();
    EXPECT_EQ(Behaviour(), OV_ACTOR_BEHAVIOUR_PURSUE) << "no player actor: the foe keeps pursuing";
    EXPECT_EQ(m_pFoe->m_AIManager.m_uiAlertLevel, 2u);
    m_pGame->SetPlayer(m_pActor);
    m_pActor->m_AIManager.StealthArea = 1;
    Frame();
    EXPECT_EQ(Behaviour(), OV_ACTOR_BEHAVIOUR_PURSUE) << "the player is in a stealth area";
    m_pActor->m_AIManager.StealthArea = 0;
    Frame();
    EXPECT_EQ(Behaviour(), OV_ACTOR_BEHAVIOUR_PATROL) << "ActiveSensors 0, player outside: at once";

    // The player is still outside the stealth area; with ActiveSensors left at 0 that alone sent
    // the foe back to PATROL above.
    m_pFoe->m_AIManager.ActiveSensors = 1;
    SetBehaviour(OV_ACTOR_BEHAVIOUR_PURSUE);
    Sense(OV_SENSOR_SIGHT_DANGER, 1.0f, m_pActor);
    m_pFoe->TargetSpeedMps = 2.0f;
    Frame();
    EXPECT_EQ(Behaviour(), OV_ACTOR_BEHAVIOUR_ATTACK);
    EXPECT_EQ(m_pFoe->TargetSpeedMps, 0.0f);
}

TEST_F(FoeBehaviourTest, PursueDrawsItsTargetLineInYellow)
{
    // Keeps the colour and the last point of each line list, which is where the target line ends.
    // An empty list would make count - 1 wrap around, so at least one point is required.
    struct Sink : OvDebugLineSink
    {
        void DrawLineList(uint32_t colour, const OvVector3* points, uint32_t count) override
        {
            m_Colours.push_back(colour);
            m_Ends.push_back(points[count - 1]);
        }
        std::vector<uint32_t> m_Colours;
        std::vector<OvVector3> m_Ends;
    } sink;
    OvDebugLineSink* pPrevious = SetDebugLineSink(&sink);
    auto* pNode = NodeAt(OvVector3(4, 0, 5));
    pNode->CommitWorldMatrix();
    m_pFoe->m_Part.PlaceTargetMarkerAt(pNode);
    SetBehaviour(OV_ACTOR_BEHAVIOUR_PURSUE);
    m_pFoe->m_BehaviourMachine.GetTop()->DrawDebug();
    // The sink is a local object, so the previous one goes back before the first ASSERT, which may
    // leave the test early and would leave a dangling pointer installed.
    SetDebugLineSink(pPrevious);
    ASSERT_FALSE(sink.m_Colours.empty());
    // Alpha, red and green full, blue 0. Only the last list drawn is checked, so other debug lines
    // may come before it.
    EXPECT_EQ(sink.m_Colours.back(), 0xFFFFFF00u);
    EXPECT_EQ(sink.m_Ends.back().x, 4.0f);
    EXPECT_EQ(sink.m_Ends.back().z, 5.0f);
}
