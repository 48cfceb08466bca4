/*
 * Runs the foe's weapon part through binding, firing, flight, hit and reset in a scene built in
 * code. Link resets the part and sets it up again, which looks up the laser, muzzle and shoot
 * sound, so tests change tags and names before calling it. FireAt sends the script events, plays
 * the sound and launches a bolt record, and Frames then carries the bolts on. Results are read
 * from the bolt records, the shared log of sounds and the recorded script calls; the last two are
 * emptied before the step under test, so that they hold its entries alone.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "FoeTestFixture.h"
#include "game/OvFoeWeaponOps.h"

namespace
{
class FoeWeaponTest : public FoeTest
{
protected:
    FoeWeaponTest() { BuildWeapon(); }
    void Link()
    {
        m_pFoe->m_Part.Reset();
        m_pFoe->m_Part.Setup(1);
    }
    // Frames of the part's update, each ended.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            m_pFoe->m_Part.Update();
            // Ending the frame brings both matrix buffers up to date, so the next update does not
            // read a position from an older frame.
            EndFrame();
        }
    }
    long Count(const std::vector<std::string>& log, const char* pcEntry)
    {
        return long(std::count(log.begin(), log.end(), std::string(pcEntry)));
    }
    // The player under human control with its dialogue node, so events reach it.
    void PlayerControlled()
    {
        // A state that does nothing but carry the human-control id is enough to make the actor
        // count as controlled.
        struct Human : OvActorStateBase
        {
            OV_ACTOR_STATE_CLASS(Human, "Human")
            Human() { m_iId = OV_ACTOR_BEHAVIOUR_HUMANCONTROL; }
        };
        m_pActor->m_BehaviourMachine.RegisterState(new Human);
        m_pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_HUMANCONTROL, 1);
        Dialogue();
    }
};
}  // namespace

TEST_F(FoeWeaponTest, SetupFindsItsNodesSiblingsFirstAndResetStartsAgain)
{
    // Beside the foe: a first sibling with a "Laser" child, a later sibling
    // with one too. The later sibling's subtree comes before the earlier's.
    OvSgNode* pEarly = Add(m_pFoeModel, "Early");
    OvSgNode* pLate = Add(m_pFoeModel, "Late");
    Add(pEarly, "EarlyLaser", "Laser");
    OvSgNode* pLateLaser = Add(pLate, "LateLaser", "Laser");
    // The scene's own laser and shoot sound stand directly beside the foe and would match first.
    // With the tag and the name changed, just the ones below the two siblings are left.
    m_pLaser->SetTag("NotTheLaser");
    Add<RecordingSound>(pEarly, "Early_Audio_Shoot");
    OvSgNode* pLateShoot = Add<RecordingSound>(pLate, "Late_Audio_Shoot");
    m_pShoot->SetName("Shoot");
    Link();
    FoeWeapon& rPart = m_pFoe->m_Part;
    ASSERT_EQ(rPart.GetBoltCount(), 1);
    EXPECT_EQ(rPart.GetBolt(0).m_pLaser, pLateLaser);
    EXPECT_EQ(rPart.GetBolt(0).m_pMuzzle, m_pMuzzle);
    EXPECT_EQ(rPart.m_pShootSound, pLateShoot);
    EXPECT_TRUE(pLateLaser->m_uiExtFlags & Bnf_DisableRender) << "an idle bolt is hidden";

    // Reset: the shoot sound stops, the channels are zeroed, the pause in use
    // takes the patrol pause time, and Setup starts again with one bolt.
    rPart.TurnFocusYaw(40.0f, 0.0f);
    rPart.UpdateLook();
    // 1.5 differs from the default of 4, so the check below can tell that the reset copied it into
    // the pause in use.
    rPart.Patrol_Pause_Time = 1.5f;
    TakeLog();
    Link();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Stop Late_Audio_Shoot"});
    EXPECT_EQ(rPart.GetFocusYaw().GetCurrent(), 0.0f);
    EXPECT_EQ(rPart.m_fPauseTime, 1.5f);
    EXPECT_EQ(rPart.GetBoltCount(), 1);
}

TEST_F(FoeWeaponTest, OverlappingShotsTakeNewRecordsWithLaserCopiesAndResetRemovesTheCopies)
{
    Link();
    FoeWeapon& rPart = m_pFoe->m_Part;
    // The shots come with no frame between them, so each finds the earlier records busy. The first
    // uses the scene's laser; the second and third each add a record with a copy made by the
    // laser's definition.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rPart.FireAt(nullptr), 1) << "shot " << i;
    EXPECT_EQ(rPart.GetBoltCount(), 3);
    EXPECT_EQ(m_pLaserDef->m_iMade, 1 + 2) << "the scene's laser and two copies";
    OvSgNode* pCopy = rPart.GetBolt(1).m_pLaser;
    ASSERT_NE(pCopy, nullptr);
    EXPECT_NE(pCopy, rPart.GetBolt(2).m_pLaser);
    EXPECT_EQ(pCopy->GetParent(), m_pFoeModel) << "beside the scene's own laser";
    EXPECT_EQ(rPart.GetBolt(1).m_pMuzzle, m_pMuzzle);

    // The straight bolts fly their 50 m and end; the next shot takes record 0.
    int iFrames = 0;
    // The counter rises only while the bolt is active, so it ends as the number of frames run. The
    // wait of 0.125 s takes two frames of 0.1 s, and 26 steps of 2 m are the first to pass 50 m: 2
    // + 26 = 28.
    while (rPart.GetBolt(0).IsActive() && iFrames++ < 100)
        Frames(1);
    EXPECT_EQ(iFrames, 28) << "0.125 s at the muzzle, then past 50 m at 2 m a frame";
    EXPECT_EQ(rPart.FireAt(nullptr), 1);
    EXPECT_TRUE(rPart.GetBolt(0).IsActive());
    EXPECT_FALSE(rPart.GetBolt(1).IsActive());
    // All three bolts have ended by now, so the shot reuses the first free record instead of
    // adding a fourth.
    EXPECT_EQ(rPart.GetBoltCount(), 3);

    // The extra reference keeps the copy alive through the reset, so that its parent can still be
    // read afterwards; it is given back at the end.
    pCopy->AddRef();
    Link();
    EXPECT_EQ(pCopy->GetParent(), nullptr) << "the copies leave the scene at the reset";
    EXPECT_EQ(rPart.GetBolt(1).m_pLaser, nullptr);
    OvNodeBase::Release(pCopy);
}

TEST_F(FoeWeaponTest, WithTwentyBoltsInTheAirAShotSendsItsEventsAndSoundButLaunchesNothing)
{
    OpenDialogueServices services;
    OvSetActorGameServices(&services);
    auto* pFoeDialogue = Add<OvSgNode>(m_pFoe, "FoeDialogue", "lua_dialogue");
    (void)pFoeDialogue;
    Link();
    FoeWeapon& rPart = m_pFoe->m_Part;
    // Twenty records are the limit: the first has the scene's laser, the other 19 a copy each. The
    // next shot finds none free and may add none.
    for (int i = 0; i < 20; ++i)
        rPart.FireAt(nullptr);
    EXPECT_EQ(rPart.GetBoltCount(), 20);
    EXPECT_EQ(m_pLaserDef->m_iMade, 1 + 19);
    TakeLog();
    m_Script.m_Calls.clear();
    EXPECT_EQ(rPart.FireAt(nullptr), 0);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Copy Foe_Audio_Shoot"}) << "an enabled shoot sound plays a copy";
    EXPECT_EQ(m_Script.m_Calls, std::vector<std::string>{"PatrolAttack"});
    EXPECT_EQ(m_pFoe->Fire(), 0) << "the actor's Fire answers 0 without a launch";
}

TEST_F(FoeWeaponTest, ShotEventsGoToTheFoeAndTheAlarmingPlayerAndADisabledShootSoundIsTriggered)
{
    OpenDialogueServices services;
    OvSetActorGameServices(&services);
    Add<OvSgNode>(m_pFoe, "FoeDialogue", "lua_dialogue");
    PlayerControlled();
    // A disabled shoot sound is triggered itself; an enabled one is played as a copy.
    m_pShoot->m_uiBaseFlags &= ~Bnf_Enabled;
    Link();
    // The warning sensor at half strength with the player as its detected actor is what makes the
    // shot also tell the player. The foe's own event comes first, and its name follows the saved
    // behaviour: guard here, patrol further down.
    Sense(OV_SENSOR_SIGHT_WARNING, 0.5f, m_pActor);
    m_pFoe->SaveGame_Behaviour = OV_ACTOR_BEHAVIOUR_GUARD;
    m_Script.m_Calls.clear();
    TakeLog();
    EXPECT_EQ(m_pFoe->m_Part.FireAt(nullptr), 1);
    EXPECT_EQ(m_Script.m_Calls, (std::vector<std::string>{"GuardAttack", "FiredAtByEnemy"}));
    EXPECT_EQ(m_Script.m_Nodes.back(), m_pDialogue) << "the player's dialogue node";
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Trigger Foe_Audio_Shoot"});

    // Without a laser or muzzle only the events go out.
    m_pLaser->SetTag("Gone");
    Link();
    TakeLog();
    m_Script.m_Calls.clear();
    m_pFoe->SaveGame_Behaviour = OV_ACTOR_BEHAVIOUR_PATROL;
    EXPECT_EQ(m_pFoe->m_Part.FireAt(nullptr), 0);
    EXPECT_EQ(m_Script.m_Calls, (std::vector<std::string>{"PatrolAttack", "FiredAtByEnemy"}));
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(FoeWeaponTest, AHomingHitKillsWithBlasterInEpisodeOneAndBeamInEveryOtherOnce)
{
    struct Dead : OvActorStateBase
    {
        OV_ACTOR_STATE_CLASS(Dead, "Dead")
        Dead() { m_iId = OV_ACTOR_BEHAVIOUR_DEAD; }
    };
    // The kill needs a dead state to change to, and the test actor has none of its own.
    m_pActor->m_BehaviourMachine.RegisterState(new Dead);
    m_pActor->m_uiRelationshipToHumanPlayer = 2;   // no player hand-over in Kill
    PlaceModel(m_pModel, OvVector3(0, 0, 6));
    EndFrame();
    // Pairs of episode and expected death cause. Episodes 0 and 3 show that cause 2 is the answer
    // for anything but episode 1, not a special case of episode 2.
    for (const auto& [iEpisode, uiCause] : {std::pair{1, 1u}, std::pair{2, 2u}, std::pair{0, 2u}, std::pair{3, 2u}})
    {
        SCOPED_TRACE(iEpisode);
        m_pGame->m_iEpisode = iEpisode;
        // The same actor dies in each round, so its behaviour and death cause are cleared first;
        // otherwise a later round could pass on the result of an earlier one.
        m_pActor->m_BehaviourMachine.Clear();
        m_pActor->m_uiDeathCause = 0;
        Link();
        LaserBolt& rBolt = m_pFoe->m_Part.GetBolt(0);
        ASSERT_EQ(m_pFoe->m_Part.FireAt(m_pActor), 1);
        int iFrames = 0;
        while (rBolt.IsActive() && iFrames++ < 50)
            Frames(1);
        EXPECT_EQ(m_pActor->m_uiDeathCause, uiCause);
        EXPECT_EQ(m_pActor->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_DEAD);
        EXPECT_EQ(rBolt.m_pVictim, nullptr) << "the kill is dealt once";
        // Taking the log also empties it, so each round counts its own hit sound.
        EXPECT_EQ(Count(TakeLog(), "Trigger Bolt_Audio_Hit"), 1);
    }
}

TEST_F(FoeWeaponTest, AtFrameTimeZeroBoltsChannelsAndSweepStandStillWhileSensingAndTheMarkerGoOn)
{
    InstallSwooshDriver();
    Add(m_pFoeModel, "SwooshA");
    Add(m_pFoeModel, "SwooshLook", "SwooshLook", OvVector3(0, 1.5f, 0));
    Add(m_pFoeModel, "SwooshBase", "SwooshBase", OvVector3(0, 1.5f, 0));
    m_pFoe->m_AIManager.ActiveSensors = 1;
    PlaceModel(m_pModel, OvVector3(0, 0, 5));
    EndFrame();
    Link();
    FoeWeapon& rPart = m_pFoe->m_Part;
    rPart.FireAt(nullptr);
    // After 0.3 s the bolt is past its 0.125 s at the muzzle and in flight, so the later
    // comparison is with a bolt that would move if time went on.
    Frames(3);
    rPart.TurnFocusYaw(90.0f, 1.0f);
    rPart.UpdateLook();
    const OvVector3 bolt = rPart.GetBolt(0).GetPosition();
    const float fAge = rPart.GetBolt(0).m_fAge, fYaw = rPart.GetFocusYaw().GetCurrent();
    const float fPhase = rPart.m_LookSweep.m_fPhase;
    const OvVector4 colour = rPart.m_LookSweep.m_vColour;

    m_FoeApp.m_fFrameTime = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        rPart.Update();
        rPart.UpdateLook();
        EndFrame();
    }
    // The comparisons are exact on purpose: a frame of no length may not shift a value even by a
    // rounding step.
    EXPECT_EQ(rPart.GetBolt(0).GetPosition().z, bolt.z);
    EXPECT_EQ(rPart.GetBolt(0).m_fAge, fAge);
    EXPECT_EQ(rPart.GetFocusYaw().GetCurrent(), fYaw);
    EXPECT_EQ(rPart.m_LookSweep.m_fPhase, fPhase);
    EXPECT_EQ(rPart.m_LookSweep.m_vColour, colour);
    EXPECT_EQ(m_pFoe->GetWarningDetectedActor(), m_pActor) << "sensing runs";
    EXPECT_EQ(rPart.GetTargetMarkerPosition().z, 5.0f) << "the marker follows the detected actor";
}

TEST_F(FoeWeaponTest, TheActorFiresAndSetsThePauseTimeThroughTheAdventureGame)
{
    ASSERT_NE(OvGetFoeWeaponOps(), nullptr) << "the foe core registers its operations";
    // The actor reaches its weapon part through the game services, so the adventure game is
    // installed before Fire is called.
    OvSetActorGameServices(m_pGame.get());
    Link();
    EXPECT_EQ(m_pFoe->Fire(), 1);
    EXPECT_TRUE(m_pFoe->m_Part.GetBolt(0).IsInFlight());
    m_pFoe->SetPatrolPauseTime(2.5f);
    EXPECT_EQ(m_pFoe->m_Part.Patrol_Pause_Time, 2.5f);
    EXPECT_EQ(m_pFoe->m_Part.m_fPauseTime, 4.0f) << "the pause in use changes at the next reset";
    Link();
    EXPECT_EQ(m_pFoe->m_Part.m_fPauseTime, 2.5f);
    EXPECT_EQ(m_pActor->Fire(), 0) << "no foe part";
}

TEST_F(FoeWeaponTest, ALaserThatMakesNoCopyLeavesTheShotOnTheBusyFirstRecord)
{
    Link();
    // The refusal starts after the scene's own laser was made, so the first shot still has one.
    // The second finds record 0 busy, gets no copy and adds no record.
    m_pLaserDef->m_bRefuse = true;
    EXPECT_EQ(m_pFoe->m_Part.FireAt(nullptr), 1);
    EXPECT_EQ(m_pFoe->m_Part.FireAt(nullptr), 0);
    EXPECT_EQ(m_pFoe->m_Part.GetBoltCount(), 1);
}

TEST_F(FoeWeaponTest, APartLeavingLetsItsOwnersTargetsGoOfItsMarker)
{
    // A kind's members go before its actor base releases the target fields.
    auto* pOwner = Keep(new OvSgActorNode);
    auto* pOther = Keep(new OvSgTransformNode);
    {
        // The inner scope ends the part while its owner still lives, the order in which a kind's
        // members go.
        FoeWeapon part(120.0f, 100.0f);
        part.SetOwner(pOwner);
        OvActorAIManager::SetNode(pOwner->m_AIManager.m_pAimTarget, part.GetTargetMarker());
        OvActorAIManager::SetNode(pOwner->m_AIManager.m_pFocusTarget, pOther);
        // One reference is the part's own, the other the owner's aim target.
        EXPECT_EQ(part.GetTargetMarker()->GetRefCount(), 2);
    }
    EXPECT_EQ(pOwner->m_AIManager.m_pAimTarget, nullptr);
    EXPECT_EQ(pOwner->m_AIManager.m_pFocusTarget, pOther) << "other targets stay";
    // The focus target still holds a reference to the other node, which is given back here before
    // the fixture clears up.
    OvActorAIManager::SetNode(pOwner->m_AIManager.m_pFocusTarget, nullptr);
}
