// The demo's foes on a slow machine: each frame is a quarter of a second of
// play (four frames a second), or the longest frame the clock lets through
// (0.08 s), and the player walks up to each foe with the keyboard as a person
// does. Each foe still does what it is there for.
#include <set>
#include <string>
#include <utility>

#include "OvDemoFoesRunTest.h"
#include "game/foes/FoeKindSupport.h"

class OvDemoSlowFoesRunTest : public OvDemoFoesRunTest, public ::testing::WithParamInterface<float>
{
protected:
    // The act loaded, a second of play on, the keyboard open and the way "w"
    // walks found (a short walk far from every foe); the frames then last the
    // parameter's seconds.
    void LoadSlowAct()
    {
        LoadActWithFoes();
        if (HasFatalFailure())
            return;
        m_pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
        ASSERT_NE(m_pPlayer, nullptr);
        if (!m_pInput)
            OpenInput();
        if (HasFatalFailure())
            return;
        for (int i = 0; i < 60; ++i)
            Frame();
        // Well clear of the Skarnmite, which a walk from the room's middle
        // passed close enough to wake.
        FindWalkWay(m_pPlayer, 4.5f, 1.0f, m_fWalkX, m_fWalkZ);
        if (HasFatalFailure())
            return;
        m_fFrameSeconds = GetParam();
    }
    OvVector3 Ground() const { return m_pPlayer->GetTransformNode()->WorldMatrix().GetTranslation(); }
    float DistanceTo(const float* pfAt) const { return std::hypot(Ground().x - pfAt[0], Ground().z - pfAt[1]); }
    // The frames of that many seconds of play.
    int FramesOf(float fSeconds) const { return int(std::ceil(fSeconds / m_fFrameSeconds)); }
    // The player stands fMetres before (x, z) on the way "w" walks, a few
    // frames pass, and "w" is held: the player walks straight at the point.
    void WalkAt(float x, float z, float fMetres)
    {
        PlacePlayer(m_pPlayer, x - fMetres * m_fWalkX, z - fMetres * m_fWalkZ);
        for (int i = 0; i < 4; ++i)
            Frame();
        Key(true, 'w');
    }

    // Where the foe's body stands on the floor and the way it faces (x, z, unit).
    static OvVector3 GroundOf(OvSgActorNode* pFoe) { return pFoe->GetTransformNode()->WorldMatrix().GetTranslation(); }
    static void FacingOf(OvSgActorNode* pFoe, float& rfX, float& rfZ)
    {
        const OvVector3 forward = pFoe->GetTransformNode()->WorldMatrix().GetRow(2);
        const float fLength = std::max(std::hypot(forward.x, forward.z), 1e-6f);
        rfX = forward.x / fLength;
        rfZ = forward.z / fLength;
    }
    // The spot fMetres from the foe at fDegrees off the way it faces (x, z).
    static std::pair<float, float> SpotBefore(OvSgActorNode* pFoe, float fMetres, float fDegrees)
    {
        float fX = 0.0f, fZ = 1.0f;
        FacingOf(pFoe, fX, fZ);
        const float a = fDegrees * 0.017453292f;
        const OvVector3 at = GroundOf(pFoe);
        return {at.x + fMetres * (fX * std::cos(a) - fZ * std::sin(a)),
                at.z + fMetres * (fX * std::sin(a) + fZ * std::cos(a))};
    }
    void StandBefore(OvSgActorNode* pFoe, float fMetres, float fDegrees = 0.0f)
    {
        const auto [x, z] = SpotBefore(pFoe, fMetres, fDegrees);
        PlacePlayer(m_pPlayer, x, z);
    }
    bool Dead() const { return m_pPlayer->m_BehaviourMachine.GetTopId() == OV_ACTOR_BEHAVIOUR_DEAD; }

    OvSgActorNode* m_pPlayer = nullptr;
    float m_fWalkX = 0.0f, m_fWalkZ = 1.0f;
};

// The player stands still 2 m before the Skarnthrall, in its sight: it charges
// (its body comes nearer) and strikes.
TEST_P(OvDemoSlowFoesRunTest, TheSkarnthrallChargesAndStrikesThePlayerWhoStandsBeforeIt)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    LoadSlowAct();
    if (HasFatalFailure())
        return;
    auto* pThrall = KindUnder<Starwake_SgSkarnthrallActorNode>(kDemoSkarnthrallName);
    ASSERT_NE(pThrall, nullptr);
    StandBefore(pThrall, 2.0f);
    const OvVector3 start = GroundOf(pThrall);
    float fCharged = 0.0f;
    for (int i = FramesOf(6.0f); i > 0 && !Dead(); --i)
    {
        Frame();
        const OvVector3 at = GroundOf(pThrall);
        fCharged = std::max(fCharged, std::hypot(at.x - start.x, at.z - start.z));
    }
    EXPECT_GT(fCharged, 0.3f) << "it never moved; behaviour " << pThrall->m_BehaviourMachine.GetTopId();
    EXPECT_TRUE(Dead()) << "not struck; behaviour " << pThrall->m_BehaviourMachine.GetTopId() << ", alert "
                        << pThrall->m_AIManager.m_uiAlertLevel;
    EXPECT_EQ(m_pPlayer->m_uiDeathCause, 3u) << "not by its lightning";
}

// The player stands 1.5 m before the calm Skarnmite: its front rises off the
// floor within two seconds; the player gone, it settles back to its move, its
// front down on the floor again, and its alert calms.
TEST_P(OvDemoSlowFoesRunTest, TheSkarnmiteRearsWhileThePlayerStandsBeforeItAndSettlesOnceItLeaves)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    LoadSlowAct();
    if (HasFatalFailure())
        return;
    auto* pMite = KindUnder<Starwake_SgSkarnmiteActorNode>(kDemoSkarnmiteName);
    ASSERT_NE(pMite, nullptr);
    auto* pFront = dynamic_cast<OvSgTransformNode*>(InstanceOf(kDemoSkarnmiteFrontName));
    ASSERT_NE(pFront, nullptr);
    const float fFloor = GroundOf(pMite).y;
    const auto fronts = [&] { return pFront->GetWorldPosition().y - fFloor; };
    // Its shell is drawn only with its joint's full size (a joint a stream
    // left unscaled draws nothing).
    const auto size = [&] {
        const OvMatrix44& m = pFront->WorldMatrix();
        return std::hypot(m.m[1][0], m.m[1][1], m.m[1][2]);
    };
    const auto away = [&] {
        PlacePlayer(m_pPlayer, kDemoPlayerPosition[0], kDemoPlayerPosition[2]);
        for (int i = FramesOf(6.0f); i > 0; --i)
            Frame();
    };
    away();
    EXPECT_LT(fronts(), 0.05f) << "calm, its front is off the floor";
    EXPECT_GT(size(), 0.5f) << "calm, its shell is not drawn";

    StandBefore(pMite, 1.5f);
    int iFirstUp = -1, iFrames = 0;
    for (; iFrames < FramesOf(8.0f) && !Dead(); ++iFrames)
    {
        Frame();
        if (iFirstUp < 0 && fronts() > 0.1f)
            iFirstUp = iFrames;
    }
    EXPECT_FALSE(Dead());
    EXPECT_GE(iFirstUp, 0) << "its front never rose";
    // The few frames its move takes to fade out, at four frames a second.
    EXPECT_LE(iFirstUp, FramesOf(2.0f)) << "its front rose only after " << iFirstUp << " frames";

    away();
    EXPECT_EQ(pMite->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_GUARD);
    EXPECT_STREQ(pMite->GetAnimController()->GetLastRequestedName().GetCString(), "_Move") << "it never settled";
    EXPECT_LT(fronts(), 0.05f) << "settled, its front stays up";
    EXPECT_GT(size(), 0.5f) << "settled, its shell is not drawn";
    EXPECT_EQ(m_pAdventure->GetHighestFoeAlertLevel(), 0u) << "the stealth icon stays alarmed";
}

// The player stands 2 m to the Vorkan's side, in its view, as it pauses on its
// round: it fires, and the bolt kills. A player who steps out of its sight
// after a shot sees it calm down and go back to its round.
TEST_P(OvDemoSlowFoesRunTest, TheVorkanFiresAtThePlayerBesideItAndCalmsOnceThePlayerIsGone)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    LoadSlowAct();
    if (HasFatalFailure())
        return;
    auto* pVorkan = KindUnder<Starwake_SgVorkanActorNode>(kDemoVorkanName);
    ASSERT_NE(pVorkan, nullptr);
    const auto fired = [&] { return pVorkan->m_Part.GetBoltCount() > 0 && pVorkan->m_Part.GetBolt(0).IsActive(); };
    // On its side towards the room (its route runs along the back wall).
    const auto besideIt = [&] {
        const auto left = SpotBefore(pVorkan, 2.0f, 70.0f), right = SpotBefore(pVorkan, 2.0f, -70.0f);
        const auto spot = left.second < right.second ? left : right;
        PlacePlayer(m_pPlayer, spot.first, spot.second);
    };
    besideIt();
    bool bFired = false;
    for (int i = FramesOf(8.0f); i > 0 && !Dead(); --i)
    {
        Frame();
        bFired = bFired || fired();
    }
    EXPECT_TRUE(bFired) << "no bolt; alert " << pVorkan->m_AIManager.m_uiAlertLevel << ", behaviour "
                        << pVorkan->m_BehaviourMachine.GetTopId();
    EXPECT_TRUE(Dead()) << "not shot";
    if (!Dead())
        return;
    DieAndRestartTheAct();
    if (HasFatalFailure())
        return;
    m_pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    ASSERT_NE(m_pPlayer, nullptr);
    pVorkan = KindUnder<Starwake_SgVorkanActorNode>(kDemoVorkanName);
    ASSERT_NE(pVorkan, nullptr);
    m_fFrameSeconds = GetParam();

    // Seen again, the player steps away as the first bolt leaves: no bolt hits
    // it out there, and the Vorkan calms and patrols again.
    besideIt();
    for (int i = FramesOf(8.0f); i > 0 && !fired() && !Dead(); --i)
        Frame();
    ASSERT_TRUE(fired()) << "no bolt the second time";
    PlacePlayer(m_pPlayer, kDemoPlayerPosition[0], kDemoPlayerPosition[2]);
    for (int i = FramesOf(8.0f); i > 0; --i)
        Frame();
    EXPECT_FALSE(Dead());
    EXPECT_NE(pVorkan->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_ATTACK) << "it still attacks an empty room";
    EXPECT_EQ(m_pAdventure->GetHighestFoeAlertLevel(), 0u) << "the stealth icon stays alarmed";
}

// The player walks past the Diver rubbing along its side, and on (or stuck
// against it): its touch kills.
TEST_P(OvDemoSlowFoesRunTest, TheDiversTouchKillsThePlayerWhoBrushesPastIt)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    LoadSlowAct();
    if (HasFatalFailure())
        return;
    auto* pDiver = KindUnder<Starwake_SgDiverActorNode>(kDemoDiverName);
    ASSERT_NE(pDiver, nullptr);
    // A line 0.7 m to the side of its middle: the player's body meets its side.
    WalkAt(kDemoDiverPosition[0] - 0.7f * m_fWalkZ, kDemoDiverPosition[1] + 0.7f * m_fWalkX, 3.0f);
    float fNearest = 1e9f;
    for (int i = FramesOf(6.0f); i > 0 && m_pPlayer->m_uiDeathCause == 0; --i)
    {
        Frame();
        fNearest = std::min(fNearest, DistanceTo(kDemoDiverPosition));
    }
    Key(false, 'w');
    EXPECT_EQ(m_pPlayer->m_uiDeathCause, OV_DEATH_BY_UMBREL)
        << "not killed; nearest " << fNearest << " m, now " << DistanceTo(kDemoDiverPosition) << " m, behaviour "
        << pDiver->m_BehaviourMachine.GetTopId() << ", alert " << pDiver->m_AIManager.m_uiAlertLevel;
}

// The player walks up to the Skarnthrall in its sight: it charges and strikes
// with both arcs on the player.
TEST_P(OvDemoSlowFoesRunTest, TheSkarnthrallChargesAndStrikesThePlayerWhoWalksUp)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    LoadSlowAct();
    if (HasFatalFailure())
        return;
    auto* pThrall = KindUnder<Starwake_SgSkarnthrallActorNode>(kDemoSkarnthrallName);
    ASSERT_NE(pThrall, nullptr);
    WalkAt(kDemoSkarnthrallPosition[0], kDemoSkarnthrallPosition[1], 3.0f);
    std::set<std::string> played;
    float fNearest = 1e9f;
    OvSgSfxLightningNode* apArcs[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        apArcs[i] = dynamic_cast<OvSgSfxLightningNode*>(pThrall->GetArc(i));
        ASSERT_NE(apArcs[i], nullptr);
    }
    // An arc is seen in a frame that draws a bolt of it.
    bool abSeen[2] = {};
    const auto look = [&] {
        for (int i = 0; i < 2; ++i)
            abSeen[i] = abSeen[i] || ((apArcs[i]->m_uiBaseFlags & Bnf_Enabled) && apArcs[i]->m_bActive &&
                                      apArcs[i]->m_fIntensity > 0.0f);
    };
    for (int i = FramesOf(6.0f); i > 0 && m_pPlayer->m_uiDeathCause == 0; --i)
    {
        Frame();
        look();
        fNearest = std::min(fNearest, DistanceTo(kDemoSkarnthrallPosition));
        if (const OvAnimControllerState* pNewest = FoeCurrentAnim(pThrall); pNewest && pNewest->m_pDef)
            played.insert(pNewest->m_pDef->GetNameOrDefault());
    }
    Key(false, 'w');
    EXPECT_EQ(m_pPlayer->m_uiDeathCause, 3u) << "not struck; nearest " << fNearest << " m, behaviour "
                                             << pThrall->m_BehaviourMachine.GetTopId();
    EXPECT_TRUE(played.count("Skarnthrall_IntoWalk") || played.count("Skarnthrall_WalkToWalkAttack")) << "no charge";
    Frame();
    look();
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(apArcs[i]->m_uiBaseFlags & Bnf_Enabled) << kDemoSkarnthrallArcNames[i] << " is off";
        EXPECT_EQ(apArcs[i]->EndNode, m_pPlayer->GetTransformNode());
        // Its bolt drawn at once: a strike whose first bolt waits out a strike
        // length was over before the player saw it.
        EXPECT_TRUE(abSeen[i]) << kDemoSkarnthrallArcNames[i] << " struck unseen";
    }
}

// Left alone a while, the Vorkan still patrols its corner; the player walking
// into the corner is in its view: it fires bolts, which kill.
TEST_P(OvDemoSlowFoesRunTest, TheVorkanFiresAtThePlayerWhoWalksIntoItsCorner)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    LoadSlowAct();
    if (HasFatalFailure())
        return;
    auto* pVorkan = KindUnder<Starwake_SgVorkanActorNode>(kDemoVorkanName);
    ASSERT_NE(pVorkan, nullptr);
    const float afMiddle[2] = {(kDemoVorkanRoute[0][0] + kDemoVorkanRoute[2][0]) * 0.5f,
                               (kDemoVorkanRoute[0][1] + kDemoVorkanRoute[1][1]) * 0.5f};
    // Twice round its route (its corners used to send it off across the room).
    float fFurthest = 0.0f;
    for (int i = FramesOf(20.0f); i > 0; --i)
    {
        Frame();
        const OvVector3 at = pVorkan->GetTransformNode()->GetWorldPosition();
        fFurthest = std::max(fFurthest, std::hypot(at.x - afMiddle[0], at.z - afMiddle[1]));
    }
    // The route's corners stand 1.6 m from its middle.
    EXPECT_LT(fFurthest, 2.5f) << "the Vorkan left its corner";

    WalkAt(afMiddle[0], afMiddle[1], 4.0f);
    bool bFired = false;
    for (int i = FramesOf(10.0f); i > 0 && m_pPlayer->m_uiDeathCause == 0; --i)
    {
        Frame();
        if (DistanceTo(afMiddle) < 2.0f)
            Key(false, 'w');
        bFired = bFired || (pVorkan->m_Part.GetBoltCount() > 0 && pVorkan->m_Part.GetBolt(0).IsActive());
    }
    Key(false, 'w');
    EXPECT_TRUE(bFired) << "no bolt; alert " << pVorkan->m_AIManager.m_uiAlertLevel << ", behaviour "
                        << pVorkan->m_BehaviourMachine.GetTopId();
    EXPECT_EQ(m_pPlayer->m_uiDeathCause, 1u) << "not shot (\"blaster\" in episode 1)";
}

// The player stands still before the Vorkan's corner, where its loop runs
// along the back wall: it turns, aims and fires. Its view used to look along
// the wall, and a player standing there was never shot.
TEST_P(OvDemoSlowFoesRunTest, TheVorkanShootsThePlayerWhoStandsBeforeItsCorner)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    LoadSlowAct();
    if (HasFatalFailure())
        return;
    const float afMiddleX = (kDemoVorkanRoute[0][0] + kDemoVorkanRoute[2][0]) * 0.5f;
    // Two metres before the loop's front: before its middle, and before its
    // inner end (where the camera behind the player sees the bolts cross).
    const float aafSpots[2][2] = {{afMiddleX, kDemoVorkanRoute[0][1] - 2.0f},
                                  {kDemoVorkanRoute[2][0] - 0.1f, kDemoVorkanRoute[3][1] - 2.1f}};
    for (const auto& spot : aafSpots)
    {
        SCOPED_TRACE(testing::Message() << "standing at " << spot[0] << ", " << spot[1]);
        auto* pVorkan = KindUnder<Starwake_SgVorkanActorNode>(kDemoVorkanName);
        ASSERT_NE(pVorkan, nullptr);
        PlacePlayer(m_pPlayer, spot[0], spot[1]);
        bool bFired = false;
        // The cause of the last death stays on the player once the act restarts: the behaviour tells.
        const auto dead = [&] { return m_pPlayer->m_BehaviourMachine.GetTopId() == OV_ACTOR_BEHAVIOUR_DEAD; };
        for (int i = FramesOf(12.0f); i > 0 && !dead(); --i)
        {
            Frame();
            bFired = bFired || (pVorkan->m_Part.GetBoltCount() > 0 && pVorkan->m_Part.GetBolt(0).IsActive());
        }
        EXPECT_TRUE(bFired) << "no bolt; alert " << pVorkan->m_AIManager.m_uiAlertLevel << ", behaviour "
                            << pVorkan->m_BehaviourMachine.GetTopId();
        if (!dead())
        {
            ADD_FAILURE() << "not shot";
            continue;
        }
        EXPECT_EQ(m_pPlayer->m_uiDeathCause, 1u) << "not shot (\"blaster\" in episode 1)";
        DieAndRestartTheAct();
        if (HasFatalFailure())
            return;
        m_pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
        ASSERT_NE(m_pPlayer, nullptr);
        m_fFrameSeconds = GetParam();
    }
}

// The player walks up to the Skarnmite: it rears up, its body lifting.
TEST_P(OvDemoSlowFoesRunTest, TheSkarnmiteRearsUpAtThePlayerWhoComesClose)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    LoadSlowAct();
    if (HasFatalFailure())
        return;
    auto* pMite = KindUnder<Starwake_SgSkarnmiteActorNode>(kDemoSkarnmiteName);
    ASSERT_NE(pMite, nullptr);
    OvSgAnimControllerNode* pController = pMite->GetAnimController();
    ASSERT_NE(pController, nullptr);
    // Its shell and jaws, on its rig's joint, against its body on the floor.
    auto* pFront = dynamic_cast<OvSgTransformNode*>(InstanceOf(kDemoSkarnmiteFrontName));
    ASSERT_NE(pFront, nullptr);
    const float fFloor = pMite->GetTransformNode()->GetWorldPosition().y;
    WalkAt(kDemoSkarnmitePosition[0], kDemoSkarnmitePosition[1], 3.0f);
    bool bReared = false;
    float fHighest = fFloor;
    for (int i = FramesOf(10.0f); i > 0; --i)
    {
        Frame();
        if (DistanceTo(kDemoSkarnmitePosition) < 1.5f)
            Key(false, 'w');
        bReared = bReared || std::string(pController->GetLastRequestedName().GetCString()) == "_ReadyToAttack";
        fHighest = std::max(fHighest, pFront->GetWorldPosition().y);
        if (bReared && fHighest > fFloor + 0.1f)
            break;
    }
    Key(false, 'w');
    EXPECT_TRUE(bReared) << "last request " << pController->GetLastRequestedName().GetCString() << ", behaviour "
                         << pMite->m_BehaviourMachine.GetTopId();
    // Seen: its front rises off the floor.
    EXPECT_GT(fHighest, fFloor + 0.1f) << "it reared up unseen";
}

INSTANTIATE_TEST_SUITE_P(Frames, OvDemoSlowFoesRunTest, ::testing::Values(0.25f, 0.08f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return info.param == 0.25f ? std::string("FourASecond") : std::string("LongestClockFrame");
                         });
