// The demo act's foes: the Vorkan, the Skarnthrall, the diver, the Skarn and
// the Skarnmite on guard and on their routes, their senses, sounds and strikes.
#include "OvDemoFoesRunTest.h"

// The Vorkan over the generated act: its instance is the kind's own, with the
// settings the project gives it, orange through the two colour materials on
// its body and dome, with its laser and muzzle bound; it patrols its route at the back, out of the player's
// sight, and the player stepping into its view makes it turn and fire a bolt.
TEST_F(OvDemoEpisodeRunTest, TheVorkanPatrolsItsRouteAndFiresAtThePlayerInItsView)
{
    OpenVorkanManagers();
    if (HasFatalFailure())
        return;
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    Starwake_SgVorkanActorNode* pVorkan = ActVorkan();
    ASSERT_NE(pVorkan, nullptr) << "no Vorkan of the kind under its body";
    EXPECT_EQ(std::string(pVorkan->GetName()), std::string(kDemoVorkanActorName) + ":0");
    auto* pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    ASSERT_NE(pPlayer, nullptr);
    EXPECT_EQ(pVorkan->VorkanColour, 1u);
    OvSgTransformNode* pBody = pVorkan->GetTransformNode();
    ASSERT_NE(pBody, nullptr);
    OvSgSplineNode* pRoute = nullptr;
    for (OvSgNode* p = pBody->GetFirstChild(); p; p = p->GetNextSibling())
        pRoute = pRoute ? pRoute : dynamic_cast<OvSgSplineNode*>(p);
    ASSERT_NE(pRoute, nullptr) << "no route under the Vorkan's body";
    int iPoints = 0;
    for (OvSgNode* p = pRoute->GetFirstChild(); p; p = p->GetNextSibling())
        iPoints += dynamic_cast<OvSgSplineElementNode*>(p) ? 1 : 0;
    EXPECT_EQ(iPoints, 4);
    const OvVector3 start = pBody->GetWorldPosition();
    EXPECT_NEAR(start.x, kDemoVorkanRoute[0][0], 1e-3f);
    EXPECT_NEAR(start.z, kDemoVorkanRoute[0][1], 1e-3f);

    for (int i = 0; i < 60; ++i)
        Frame();
    // Orange: the body's and the dome's own materials drawn through the colour materials.
    std::vector<std::string> drawn;
    for (uint32_t i = 0; i < pVorkan->m_Entities.GetCount(); ++i)
        if (auto* pMesh = dynamic_cast<OvSgEntityNode*>(static_cast<OvNodeBase*>(pVorkan->m_Entities.Get(i))))
            for (size_t f = 0; f < pMesh->m_OverrideFlagBytes.size(); ++f)
                if (const uint8_t uiSet = pMesh->m_OverrideFlagBytes[f]; uiSet && uiSet < pMesh->m_OverrideSets.size())
                    if (const OvNodeBase* pMaterial = pMesh->m_OverrideSets[uiSet][f].m_pMaterial)
                        drawn.push_back(pMaterial->GetNameOrDefault());
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::string>{"OvMaterial_Uid_Vorkan_Body_Orange", "OvMaterial_Uid_Vorkan_Part_Orange"}));
    EXPECT_EQ(pVorkan->m_Part.GetBoltCount(), 1u) << "the laser and the muzzle beside it were not found";

    // Patrolling: it leaves its start along the route and stays calm.
    float fFurthest = 0.0f;
    for (int i = 0; i < 240; ++i)
    {
        Frame();
        fFurthest = std::max(fFurthest, (pBody->GetWorldPosition() - start).Length());
    }
    EXPECT_EQ(pVorkan->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_PATROL);
    EXPECT_GT(fFurthest, 1.0f) << "it did not walk its route";
    const OvVector3 at = pBody->GetWorldPosition();
    EXPECT_GT(at.x, kDemoVorkanRoute[0][0] - 0.6f);
    EXPECT_LT(at.x, kDemoVorkanRoute[2][0] + 0.6f);
    EXPECT_GT(at.z, kDemoVorkanRoute[0][1] - 0.6f);
    EXPECT_LT(at.z, kDemoVorkanRoute[1][1] + 0.6f);
    EXPECT_EQ(pVorkan->m_AIManager.m_uiAlertLevel, 0u) << "it noticed the player at the start";
    EXPECT_EQ(pPlayer->m_uiDeathCause, 0u);

    // The player steps into the middle of its route: it turns and fires.
    OvMatrix44 place = pPlayer->GetTransformNode()->WorldMatrix();
    place.SetTranslation(OvVector3((kDemoVorkanRoute[0][0] + kDemoVorkanRoute[2][0]) * 0.5f, kDemoFloorHeight,
                                   (kDemoVorkanRoute[0][1] + kDemoVorkanRoute[1][1]) * 0.5f));
    PlaceActor(pPlayer, place);
    bool bFired = false;
    for (int i = 0; i < 600 && !bFired; ++i)
    {
        Frame();
        bFired = pVorkan->m_Part.GetBoltCount() > 0 && pVorkan->m_Part.GetBolt(0).IsActive();
    }
    EXPECT_TRUE(bFired) << "no bolt; alert " << pVorkan->m_AIManager.m_uiAlertLevel << ", behaviour "
                        << pVorkan->m_BehaviourMachine.GetTopId();
    EXPECT_GT(pVorkan->m_AIManager.m_uiAlertLevel, 0u);
}

// The Vorkan's sounds: it links the nine the generator puts under its body,
// silent at the start; as its dome sweeps at a patrol pause, the dome's start
// and loop play, and its stop plays as the loop ends, on the null back end.
TEST_F(OvDemoEpisodeRunTest, TheVorkansDomeStartLoopAndStopSoundsPlayInOrderAsItSweeps)
{
    OpenVorkanManagers();
    if (HasFatalFailure())
        return;
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    Starwake_SgVorkanActorNode* pVorkan = ActVorkan();
    ASSERT_NE(pVorkan, nullptr);
    // Linked as the act's first frame resets it; none of them plays on its own.
    Frame();
    for (uint32_t i = 0; i < Starwake_SgVorkanActorNode::SOUND_COUNT; ++i)
    {
        auto* pSound = dynamic_cast<OvSgAudioNode*>(pVorkan->m_apSounds[i]);
        ASSERT_NE(pSound, nullptr) << kDemoVorkanSounds[i];
        EXPECT_EQ(std::string(pSound->GetName()), std::string(kDemoVorkanSounds[i]) + ":0");
        if (i >= Starwake_SgVorkanActorNode::SOUND_DOME)
        {
            EXPECT_FALSE(pSound->IsInActiveListWord()) << kDemoVorkanSounds[i] << " plays before the Vorkan turns";
        }
    }
    OvSgAudioNode* apDome[3];
    for (int i = 0; i < 3; ++i)
        apDome[i] = dynamic_cast<OvSgAudioNode*>(pVorkan->m_apSounds[Starwake_SgVorkanActorNode::SOUND_DOME + i]);

    // The clock's frame each of the dome's sounds first started in, from the
    // audio manager's record (the quarter-second start can begin and end within
    // one frame on a loaded machine), and whether the loop was still on when
    // the stop started.
    int64_t aiOn[3] = {-1, -1, -1};
    bool bLoopOnAtStop = false;
    float fDomeMin = 0.0f, fDomeMax = 0.0f;
    for (int iFrame = 0; iFrame < 600 && aiOn[2] < 0; ++iFrame)
    {
        Frame();
        fDomeMin = std::min(fDomeMin, pVorkan->m_Part.GetFocusYaw().GetCurrent());
        fDomeMax = std::max(fDomeMax, pVorkan->m_Part.GetFocusYaw().GetCurrent());
        for (const OvAudioManagerBase::StartedSound& sound : OvAudioManager::Get()->GetStartedSounds())
            for (int i = 0; i < 3; ++i)
                if (aiOn[i] < 0 && sound.m_Name == apDome[i]->GetName())
                    aiOn[i] = int64_t(sound.m_uiFrame);
        if (aiOn[2] >= 0)
            bLoopOnAtStop = apDome[1]->IsInActiveListWord();
    }
    EXPECT_LT(fDomeMin, -10.0f) << "the dome never swept";
    EXPECT_GT(fDomeMax, 10.0f) << "the dome never swept";
    ASSERT_GE(aiOn[0], 0) << "the dome's start never played";
    ASSERT_GE(aiOn[1], 0) << "the dome's loop never played";
    ASSERT_GE(aiOn[2], 0) << "the dome's stop never played";
    EXPECT_LE(aiOn[0], aiOn[1]);
    EXPECT_LT(aiOn[1], aiOn[2]);
    EXPECT_FALSE(bLoopOnAtStop) << "the loop played on under the stop";
}

// Quitting the act from the pause screen and starting it again in the same
// run: the act's end (EndAct, its settle and teardown), the screens reset, then
// the act's load. The old Vorkan goes with its act, so the adventure game lists
// one Vorkan, the new act's, under its own name and with the project's settings.
TEST_F(OvDemoEpisodeRunTest, EndingTheActAndStartingItAgainLeavesOnlyTheNewVorkan)
{
    OpenVorkanManagers();
    if (HasFatalFailure())
        return;
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    const auto Listed = [this] {
        std::vector<Starwake_SgVorkanActorNode*> vorkans;
        for (OvSgNode* p = m_pAdventure->GetFirstSgNode(); p; p = p->m_pNextInstance)
            if (auto* pVorkan = dynamic_cast<Starwake_SgVorkanActorNode*>(p))
                vorkans.push_back(pVorkan);
        return vorkans;
    };
    ASSERT_EQ(Listed().size(), 1u);
    ASSERT_NE(ActVorkan(), nullptr);
    // It walks and looks round for a while: its states, sounds and sweep hold
    // whatever they hold when the act ends.
    for (int i = 0; i < 240; ++i)
        Frame();

    EndActAsThePauseScreenDoes();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(Listed().empty()) << "a Vorkan outlived its act";

    Game().LoadEpisodeAct(1, 1);
    AdoptRequestedAct();
    if (HasFatalFailure())
        return;
    const std::vector<Starwake_SgVorkanActorNode*> vorkans = Listed();
    ASSERT_EQ(vorkans.size(), 1u);
    Starwake_SgVorkanActorNode* pVorkan = ActVorkan();
    ASSERT_EQ(pVorkan, vorkans[0]) << "the listed Vorkan is not the new act's";
    EXPECT_EQ(std::string(pVorkan->GetName()), std::string(kDemoVorkanActorName) + ":0");
    EXPECT_EQ(pVorkan->VorkanColour, 1u) << "the project's settings missed the new Vorkan";
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_EQ(pVorkan->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_PATROL);
}

// The Skarnthrall over the generated act: the kind's own instance under its
// body's entity, bound to its written controller (its states' entries name
// their streams) and rig, with its sounds and its two arcs found (off); it
// guards calmly while the player is at the start. The player walking into its
// danger range is struck dead by electricity, both arcs reaching from it onto
// the player; the death sequence starts, and once it has run the act restarts
// as after any death: the player alive at its start, the Skarnthrall on guard
// at its post with its arcs off.
TEST_F(OvDemoFoesRunTest, TheSkarnthrallGuardsBesideTheGoldPillarStrikesThePlayerWhoComesCloseAndTheActRestarts)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    LoadActWithFoes();
    if (HasFatalFailure())
        return;
    auto* pThrall = KindUnder<Starwake_SgSkarnthrallActorNode>(kDemoSkarnthrallName);
    ASSERT_NE(pThrall, nullptr) << "no Skarnthrall of the kind under its body";
    auto* pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    ASSERT_NE(pPlayer, nullptr);

    for (int i = 0; i < 60; ++i)
        Frame();
    OvSgAnimControllerNode* pController = pThrall->GetAnimController();
    ASSERT_NE(pController, nullptr) << "the written controller was not bound";
    ASSERT_NE(pThrall->GetTransformAnimator(), nullptr) << "the rig was not found";
    EXPECT_EQ(pThrall->m_iNeckChannel, 1);
    EXPECT_EQ(pThrall->m_iHeadChannel, 2);
    for (uint32_t i = 0; i < SKARNTHRALL_SOUND_COUNT; ++i)
        EXPECT_NE(pThrall->m_apSounds[i], nullptr) << g_apcSkarnthrallSoundNames[i];
    EXPECT_EQ(StatesWithStreams(pController),
              (std::vector<std::string>{"Skarnthrall_IntoWalk", "Skarnthrall_Walk", "Skarnthrall_WalkToIdle",
                                        "Skarnthrall_WalkToWalkAttack", "Skarnthrall_WalkAttack",
                                        "Skarnthrall_WalkAttackToIdle", "Skarnthrall_Search", "Skarnthrall_Move",
                                        "Skarnthrall_Death"}));
    EXPECT_STREQ(pController->GetLastRequestedName().GetCString(), "_Move");
    EXPECT_EQ(pThrall->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_GUARD);
    EXPECT_EQ(pThrall->m_AIManager.m_uiAlertLevel, 0u) << "it noticed the player at the start";
    EXPECT_EQ(pPlayer->m_uiDeathCause, 0u);
    const OvVector3 start = pThrall->GetTransformNode()->GetWorldPosition();
    EXPECT_NEAR(start.x, kDemoSkarnthrallPosition[0], 1e-3f);
    EXPECT_NEAR(start.z, kDemoSkarnthrallPosition[1], 1e-3f);

    OvSgSfxLightningNode* apArcs[2] = {dynamic_cast<OvSgSfxLightningNode*>(pThrall->GetArc(0)),
                                       dynamic_cast<OvSgSfxLightningNode*>(pThrall->GetArc(1))};
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_NE(apArcs[i], nullptr) << kDemoSkarnthrallArcNames[i] << " is not its arc";
        EXPECT_STREQ(apArcs[i]->GetNameOrDefault(), kDemoSkarnthrallArcNames[i]);
        EXPECT_FALSE(apArcs[i]->m_uiBaseFlags & Bnf_Enabled) << "an arc on while it guards";
        EXPECT_EQ(apArcs[i]->StartNode, pThrall->GetTransformNode());
    }

    // The player steps up before it: it charges and strikes, its arcs on the player.
    PlacePlayer(pPlayer, kDemoSkarnthrallPosition[0] + 0.8f, kDemoSkarnthrallPosition[1] - 0.5f);
    for (int i = 0; i < 600 && pPlayer->m_uiDeathCause == 0; ++i)
        Frame();
    EXPECT_EQ(pPlayer->m_uiDeathCause, 3u) << "not struck; behaviour " << pThrall->m_BehaviourMachine.GetTopId()
                                           << ", last request " << pController->GetLastRequestedName().GetCString();
    Frame();
    for (OvSgSfxLightningNode* pArc : apArcs)
    {
        EXPECT_TRUE(pArc->m_uiBaseFlags & Bnf_Enabled) << pArc->GetNameOrDefault() << " is off during the strike";
        EXPECT_EQ(pArc->EndNode, pPlayer->GetTransformNode()) << pArc->GetNameOrDefault();
    }
    DieAndRestartTheAct();
    if (HasFatalFailure())
        return;
    pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    pThrall = KindUnder<Starwake_SgSkarnthrallActorNode>(kDemoSkarnthrallName);
    ASSERT_NE(pPlayer, nullptr);
    ASSERT_NE(pThrall, nullptr);
    EXPECT_EQ(pPlayer->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_HUMANCONTROL) << "the player is not back in control";
    const OvVector3 back = pPlayer->GetTransformNode()->GetWorldPosition();
    EXPECT_GT(std::hypot(back.x - kDemoSkarnthrallPosition[0], back.z - kDemoSkarnthrallPosition[1]), 5.0f)
        << "the player is not back at its start: " << back.x << ", " << back.z;
    EXPECT_EQ(pThrall->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_GUARD);
    const OvVector3 post = pThrall->GetTransformNode()->GetWorldPosition();
    EXPECT_NEAR(post.x, kDemoSkarnthrallPosition[0], 1e-2f);
    EXPECT_NEAR(post.z, kDemoSkarnthrallPosition[1], 1e-2f);
    for (int i = 0; i < 2; ++i)
        if (OvSgNode* pArc = pThrall->GetArc(i))
        {
            EXPECT_FALSE(pArc->m_uiBaseFlags & Bnf_Enabled) << kDemoSkarnthrallArcNames[i] << " is still on";
        }
}

// The Diver over the generated act: the kind's own instance under its body's
// entity, bound to its written controller and rig, with no arcs; it guards
// calmly, and the player stepping up to it dies by touch ("Umbrel").
TEST_F(OvDemoFoesRunTest, TheDiverGuardsBeforeTheTealPillarAndKillsThePlayerItTouches)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    LoadActWithFoes();
    if (HasFatalFailure())
        return;
    auto* pDiver = KindUnder<Starwake_SgDiverActorNode>(kDemoDiverName);
    ASSERT_NE(pDiver, nullptr) << "no Diver of the kind under its body";
    auto* pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    ASSERT_NE(pPlayer, nullptr);
    for (int i = 0; i < 60; ++i)
        Frame();
    OvSgAnimControllerNode* pController = pDiver->GetAnimController();
    ASSERT_NE(pController, nullptr) << "the written controller was not bound";
    ASSERT_NE(pDiver->GetTransformAnimator(), nullptr) << "the rig was not found";
    EXPECT_EQ(StatesWithStreams(pController),
              (std::vector<std::string>{"Diver_IntoWalk", "Diver_Walk", "Diver_WalkToIdle", "Diver_WalkToWalkAttack",
                                        "Diver_WalkAttack", "Diver_WalkAttackToIdle", "Diver_Search", "Diver_Move",
                                        "Diver_Death"}));
    EXPECT_EQ(pDiver->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_GUARD);
    EXPECT_EQ(pDiver->m_AIManager.m_uiAlertLevel, 0u) << "it noticed the player at the start";
    const OvVector3 post = pDiver->GetTransformNode()->GetWorldPosition();
    EXPECT_NEAR(post.x, kDemoDiverPosition[0], 1e-3f);
    EXPECT_NEAR(post.z, kDemoDiverPosition[1], 1e-3f);

    PlacePlayer(pPlayer, kDemoDiverPosition[0] - 0.6f, kDemoDiverPosition[1] - 0.8f);
    for (int i = 0; i < 600 && pPlayer->m_uiDeathCause == 0; ++i)
        Frame();
    EXPECT_EQ(pPlayer->m_uiDeathCause, OV_DEATH_BY_UMBREL)
        << "not killed; behaviour " << pDiver->m_BehaviourMachine.GetTopId() << ", last request "
        << pController->GetLastRequestedName().GetCString();
}

// A covering screen holds the world: with the assembly maze open, the Diver
// beside the player neither moves nor strikes, and the act goes on; once the
// game has gone the world runs from where it stood and the Diver strikes.
TEST_F(OvDemoFoesRunTest, NoFoeMovesOrHurtsThePlayerWhileAMiniGameIsOpen)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    OvAdventureGame_MiniGameManager* pGames = OpenMiniGames();
    ASSERT_NE(pGames, nullptr);
    LoadActWithFoes();
    if (HasFatalFailure())
        return;
    auto* pDiver = KindUnder<Starwake_SgDiverActorNode>(kDemoDiverName);
    ASSERT_NE(pDiver, nullptr);
    auto* pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    ASSERT_NE(pPlayer, nullptr);
    for (int i = 0; i < 60; ++i)
        Frame();

    PlacePlayer(pPlayer, kDemoDiverPosition[0] - 0.6f, kDemoDiverPosition[1] - 0.8f);
    pGames->StartMiniGame(pGames->GetAssembleMiniGame(), true);
    Frame();
    ASSERT_TRUE(m_pClock->IsFrozen()) << "the open game does not hold the clock";
    const OvVector3 held = pDiver->GetTransformNode()->GetWorldPosition();
    const float fActTime = m_pAdventure->m_fActTime;
    for (int i = 0; i < 600; ++i)
        Frame();
    EXPECT_EQ(pPlayer->m_uiDeathCause, 0u) << "killed behind the open game";
    EXPECT_TRUE(m_pAdventure->IsPlayerAlive());
    const OvVector3 still = pDiver->GetTransformNode()->GetWorldPosition();
    EXPECT_EQ(still.x, held.x);
    EXPECT_EQ(still.z, held.z);
    EXPECT_EQ(m_pAdventure->m_fActTime, fActTime) << "the act's time ran on";
    EXPECT_TRUE(pGames->IsRunning()) << "the game stopped running";

    if (OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get())
        pOverlay->m_Overlays.ClosePopup(true);
    pGames->Reset(nullptr);
    m_pAdventure->SetModalScreen(pGames, 0);
    Frame();
    EXPECT_FALSE(m_pClock->IsFrozen()) << "the world stays held after the game";
    for (int i = 0; i < 600 && pPlayer->m_uiDeathCause == 0; ++i)
        Frame();
    EXPECT_EQ(pPlayer->m_uiDeathCause, OV_DEATH_BY_UMBREL) << "the Diver did not strike once the game had gone";
}

// The picture of the act a second and a half in, from the default camera:
// the Skarnthrall stands on guard behind the gold pillar, the Diver before the
// teal pillar and the Skarn on its route round the violet pillar, each seen:
// with the clock held, hiding its body changes the picture round where
// WorldToScreen puts its middle.
TEST_F(OvDemoFoesRunTest, ThePictureShowsTheSkarnthrallAndDiverOnGuardAndTheSkarnOnItsRoute)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    LoadActWithFoes();
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 90; ++i)
        Frame();
    m_fFrameSeconds = 0.0f;
    auto capture = [this] {
        return CaptureFrameOf([this] {
            for (int i = 0; i < 2; ++i)
                Frame();
        });
    };
    struct Foe
    {
        const char* pcBody;
        OvSgActorNode* pActor;
        float fMiddle;   // m above the floor
        int iBehaviour;
    };
    const Foe foes[] = {
        {kDemoSkarnthrallName, KindUnder<Starwake_SgSkarnthrallActorNode>(kDemoSkarnthrallName), 0.9f,
         OV_ACTOR_BEHAVIOUR_GUARD},
        {kDemoDiverName, KindUnder<Starwake_SgDiverActorNode>(kDemoDiverName), 0.45f, OV_ACTOR_BEHAVIOUR_GUARD},
        {kDemoSkarnName, KindUnder<Starwake_SgSkarnActorNode>(kDemoSkarnName), 0.55f, OV_ACTOR_BEHAVIOUR_PATROL},
    };
    for (const Foe& foe : foes)
    {
        SCOPED_TRACE(foe.pcBody);
        ASSERT_NE(foe.pActor, nullptr);
        EXPECT_EQ(foe.pActor->m_BehaviourMachine.GetTopId(), foe.iBehaviour);
        OvSgNode* pBody = InstanceOf(foe.pcBody);
        ASSERT_NE(pBody, nullptr);
        OvVector3 at = foe.pActor->GetTransformNode()->GetWorldPosition();
        at.y = kDemoFloorHeight + foe.fMiddle;
        const OvVector3 s = m_pCameras->GetDefaultCamera()->WorldToScreen(at);
        const int32_t iX = int32_t(s.x * kPictureSize / OV_VIRTUAL_SCREEN_SIZE);
        const int32_t iY = int32_t(kPictureSize - s.y * kPictureSize / OV_VIRTUAL_SCREEN_SIZE);
        ASSERT_TRUE(iX >= 0 && iX < kPictureSize && iY >= 0 && iY < kPictureSize) << iX << ", " << iY;
        const OvCapturedFrame shown = capture();
        pBody->m_uiBaseFlags &= ~Bnf_ActiveRender;
        const OvCapturedFrame hidden = capture();
        pBody->m_uiBaseFlags |= Bnf_ActiveRender;
        ASSERT_EQ(shown.m_uiWidth, uint32_t(kPictureSize));
        ASSERT_EQ(hidden.m_uiWidth, uint32_t(kPictureSize));
        int iChanged = 0, iElsewhere = 0;
        for (int32_t y = 0; y < kPictureSize; ++y)
            for (int32_t x = 0; x < kPictureSize; ++x)
            {
                const size_t i = (size_t(y) * kPictureSize + size_t(x)) * 4;
                int iDifference = 0;
                for (int c = 0; c < 3; ++c)
                    iDifference += std::abs(int(shown.m_Pixels[i + c]) - int(hidden.m_Pixels[i + c]));
                if (iDifference <= 30)
                    continue;
                if (std::abs(x - iX) <= 3 && std::abs(y - iY) <= 3)
                    ++iChanged;
                else if (std::abs(x - iX) > 8 || std::abs(y - iY) > 8)
                    ++iElsewhere;
            }
        EXPECT_GE(iChanged, 3) << "not seen round (" << iX << ", " << iY << ")";
        EXPECT_LE(iElsewhere, 2) << "the picture changed away from its body";
    }
    const OvVector3 skarn = foes[2].pActor->GetTransformNode()->GetWorldPosition();
    EXPECT_GT((skarn - OvVector3(kDemoSkarnRoute[0][0], kDemoFloorHeight, kDemoSkarnRoute[0][1])).Length(), 0.3f)
        << "the Skarn has not set out along its route";
}

// The Skarn and the Skarnmite over the generated act: each the kind's own
// instance, bound to its written controller and rig, with its sounds found.
// The Skarn patrols its route round the violet pillar, calm: its walk's root
// motion carries it along the route's first side, it stops at the route's
// second point and looks round (its head turns both ways) while it stands,
// then walks on; the Skarnmite guards its corner and rears up when the player
// comes close.
TEST_F(OvDemoFoesRunTest, TheSkarnPatrolsItsRouteAndTheSkarnmiteRearsUpAtThePlayer)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    LoadActWithFoes();
    if (HasFatalFailure())
        return;
    auto* pSkarn = KindUnder<Starwake_SgSkarnActorNode>(kDemoSkarnName);
    ASSERT_NE(pSkarn, nullptr) << "no Skarn of the kind under its body";
    auto* pMite = KindUnder<Starwake_SgSkarnmiteActorNode>(kDemoSkarnmiteName);
    ASSERT_NE(pMite, nullptr) << "no Skarnmite of the kind under its body";
    auto* pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    ASSERT_NE(pPlayer, nullptr);
    OvSgTransformNode* pBody = pSkarn->GetTransformNode();
    ASSERT_NE(pBody, nullptr);
    const OvVector3 start = pBody->GetWorldPosition();
    EXPECT_NEAR(start.x, kDemoSkarnRoute[0][0], 1e-3f);
    EXPECT_NEAR(start.z, kDemoSkarnRoute[0][1], 1e-3f);

    // Its distance (x, z) from the closed route.
    auto offRoute = [](const OvVector3& at) {
        float fNearest = 1e9f;
        for (int i = 0; i < 4; ++i)
        {
            const float* a = kDemoSkarnRoute[i];
            const float* b = kDemoSkarnRoute[(i + 1) % 4];
            const float dx = b[0] - a[0], dz = b[1] - a[1];
            const float t = std::clamp(((at.x - a[0]) * dx + (at.z - a[1]) * dz) / (dx * dx + dz * dz), 0.0f, 1.0f);
            fNearest = std::min(fNearest, std::hypot(at.x - a[0] - t * dx, at.z - a[1] - t * dz));
        }
        return fNearest;
    };
    // Twenty frames a second: the first side, the look round and on. Its
    // steering point runs about a metre ahead of it, and it stops when that
    // point passes a route point.
    m_fFrameSeconds = 0.05f;
    float fFurthestOff = 0.0f, fStoodFor = 0.0f, fLongestStand = 0.0f, fLeftMost = 0.0f, fRightMost = 0.0f;
    float fStandToPoint = 1e9f;
    bool bWalked = false, bWalkedOn = false;
    OvVector3 last = start, stand;
    for (int i = 0; i < 300 && !bWalkedOn; ++i)
    {
        Frame();
        const OvVector3 at = pBody->GetWorldPosition();
        fFurthestOff = std::max(fFurthestOff, offRoute(at));
        const bool bStill = (at - last).Length() < 0.005f;
        last = at;
        if (OvSgAnimControllerNode* pController = pSkarn->GetAnimController())
            if (const OvAnimControllerState* pPlaying = pController->GetFirstActiveState())
                bWalked = bWalked || std::string(pPlaying->m_pDef->GetName()) == "Skarn_Walk";
        if (bStill && (at - start).Length() > 1.0f)
        {
            fStoodFor += m_fFrameSeconds;
            if (fStoodFor > fLongestStand)
            {
                fLongestStand = fStoodFor;
                stand = at;
            }
            const float fYaw = pSkarn->m_pWeapon ? pSkarn->m_pWeapon->GetFocusYaw().GetCurrent() : 0.0f;
            fLeftMost = std::max(fLeftMost, fYaw);
            fRightMost = std::min(fRightMost, fYaw);
        }
        else
        {
            fStoodFor = 0.0f;
        }
        // Walking on after a stand.
        bWalkedOn = fLongestStand > 2.0f && (at - stand).Length() > 0.5f;
    }
    m_fFrameSeconds = 1.0f / 60.0f;
    for (const auto& point : kDemoSkarnRoute)
        fStandToPoint = std::min(fStandToPoint, std::hypot(stand.x - point[0], stand.z - point[1]));
    EXPECT_TRUE(bWalked) << "its walk never played";
    EXPECT_LT(fFurthestOff, 0.6f) << "it left its route";
    EXPECT_GT(fLongestStand, 2.0f) << "it did not stop on its route";
    EXPECT_LT(fStandToPoint, 1.3f) << "it stopped away from the route points, at " << stand.x << ", " << stand.z;
    EXPECT_GT(fLeftMost, 20.0f) << "it did not look round";
    EXPECT_LT(fRightMost, -20.0f) << "it did not look round";
    EXPECT_TRUE(bWalkedOn) << "it did not walk on";
    OvSgAnimControllerNode* pSkarnController = pSkarn->GetAnimController();
    ASSERT_NE(pSkarnController, nullptr);
    ASSERT_NE(pSkarn->GetTransformAnimator(), nullptr);
    EXPECT_EQ(StatesWithStreams(pSkarnController),
              (std::vector<std::string>{"Skarn_Walk", "Skarn_IdleToShoot", "Skarn_ShootRecoil", "Skarn_ShootToIdle",
                                        "Skarn_Move"}));
    EXPECT_NE(pSkarn->m_pStompSound, nullptr);
    EXPECT_NE(pSkarn->m_pArmsUpSound, nullptr);
    EXPECT_NE(pSkarn->m_pArmsDownSound, nullptr);
    EXPECT_EQ(pSkarn->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_PATROL);
    EXPECT_EQ(pSkarn->m_AIManager.m_uiAlertLevel, 0u) << "it noticed the player at the start";

    OvSgAnimControllerNode* pMiteController = pMite->GetAnimController();
    ASSERT_NE(pMiteController, nullptr);
    EXPECT_EQ(StatesWithStreams(pMiteController),
              (std::vector<std::string>{"Skarnmite_ReadyToAttack", "Skarnmite_Move"}));
    EXPECT_NE(pMite->m_pMoveSound, nullptr);
    EXPECT_EQ(pMite->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_GUARD);
    EXPECT_EQ(pMite->m_AIManager.m_uiAlertLevel, 0u);

    // The player steps up in front of it, out of the Skarnthrall's danger range: it rears up.
    PlacePlayer(pPlayer, kDemoSkarnmitePosition[0] + 0.6f, kDemoSkarnmitePosition[1] - 1.2f);
    bool bReared = false;
    for (int i = 0; i < 300 && !bReared; ++i)
    {
        Frame();
        bReared = std::string(pMiteController->GetLastRequestedName().GetCString()) == "_ReadyToAttack";
    }
    EXPECT_TRUE(bReared) << "last request " << pMiteController->GetLastRequestedName().GetCString() << ", behaviour "
                         << pMite->m_BehaviourMachine.GetTopId();
    EXPECT_GT(pMite->m_AIManager.m_uiAlertLevel, 0u);
    EXPECT_EQ(pPlayer->m_uiDeathCause, 0u);
}

// The Vorkan on its rig over the generated act: it links the rig's head, neck
// and gun joints and both swooshes of its look sweep. As it patrols and looks
// round, the dome's turn is the head joint's adjustment matrix (the torso's the
// neck's) and the dome's entity, hung on that joint, turns with it. A script
// turns its random fire on. The player stepping into its sight turns it and is
// shot dead, its gun joint aimed at the player while it attacks; once the
// death sequence has run the act restarts, and the reset Vorkan patrols again
// with its random fire off.
TEST_F(OvDemoFoesRunTest, TheVorkanTurnsItsDomeOnItsRigAimsItsGunAndShootsThePlayerDead)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    LoadActWithFoes();
    if (HasFatalFailure())
        return;
    auto* pVorkan = KindUnder<Starwake_SgVorkanActorNode>(kDemoVorkanName);
    ASSERT_NE(pVorkan, nullptr) << "no Vorkan of the kind under its body";
    auto* pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    ASSERT_NE(pPlayer, nullptr);
    auto* pDome = dynamic_cast<OvSgTransformNode*>(InstanceOf(kDemoVorkanDomeName));
    ASSERT_NE(pDome, nullptr);
    Frame();
    OvSgAnimatorNode* pRig = pVorkan->GetTransformAnimator();
    ASSERT_NE(pRig, nullptr) << "the rig was not found";
    EXPECT_EQ(pVorkan->m_iHeadChannel, kDemoVorkanHeadJoint);
    EXPECT_EQ(pVorkan->m_iNeckChannel, kDemoVorkanNeckJoint);
    ASSERT_EQ(pVorkan->m_iGunJoint, kDemoVorkanGunJoint);
    const FoeLookSweep& rSweep = pVorkan->m_Part.m_LookSweep;
    const auto named = [](const OvSgNode* pNode, const char* pcName) {
        return pNode && std::string(pNode->GetNameOrDefault()).rfind(pcName, 0) == 0;
    };
    EXPECT_TRUE(named(rSweep.m_pSwooshA, kDemoVorkanSwooshNames[0]));
    EXPECT_TRUE(named(rSweep.m_pSwooshB, kDemoVorkanSwooshNames[1]));
    EXPECT_TRUE(named(rSweep.m_pLook, kDemoVorkanLookName));
    EXPECT_TRUE(named(rSweep.m_pBase, kDemoVorkanSweepBaseName));
    OvSgTransformNode* pBody = pVorkan->GetTransformNode();
    ASSERT_NE(pBody, nullptr);

    // Yaw (degrees) of a world matrix's forward axis about the body's.
    const auto yawOnBody = [pBody](const OvMatrix44& m) {
        const OvVector3 f = m.GetRow(2), b = pBody->WorldMatrix().GetRow(2);
        return std::atan2(b.z * f.x - b.x * f.z, b.x * f.x + b.z * f.z) * 180.0f / 3.14159265f;
    };
    // The joint's adjustment matrix against the yaw matrix of the angle.
    const auto turnedBy = [pRig](int32_t iJoint, float fDegrees) {
        const float a = fDegrees * 3.14159265f / 180.0f;
        const OvMatrix44 m = pRig->m_OffsetMatrices.at(size_t(iJoint));
        const float afRows[3][3] = {{std::cos(a), 0.0f, -std::sin(a)}, {0.0f, 1.0f, 0.0f}, {std::sin(a), 0.0f, std::cos(a)}};
        float fWorst = 0.0f;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                fWorst = std::max(fWorst, std::fabs(m.m[r][c] - afRows[r][c]));
        return fWorst;
    };
    // Until half a second after its first look aside (the dome follows its
    // joint a frame or two behind).
    float fMostFocus = 0.0f, fMostDome = 0.0f, fWorstHead = 0.0f, fWorstNeck = 0.0f;
    for (int i = 0, iAfter = 0; i < 600 && iAfter < 30; ++i, iAfter += fMostFocus >= 40.0f ? 1 : 0)
    {
        Frame();
        const float fFocus = pVorkan->m_Part.GetFocusYaw().GetCurrent();
        fWorstHead = std::max(fWorstHead, turnedBy(kDemoVorkanHeadJoint, fFocus));
        fWorstNeck = std::max(fWorstNeck, turnedBy(kDemoVorkanNeckJoint, pVorkan->m_Part.GetAimYaw().GetCurrent()));
        fMostFocus = std::max(fMostFocus, std::fabs(fFocus));
        fMostDome = std::max(fMostDome, std::fabs(yawOnBody(pDome->WorldMatrix())));
    }
    EXPECT_EQ(pVorkan->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_PATROL);
    EXPECT_GE(fMostFocus, 40.0f) << "it did not look round";
    EXPECT_LT(fWorstHead, 1e-4f) << "the head joint did not take the dome's turn";
    EXPECT_LT(fWorstNeck, 1e-4f) << "the neck joint did not take the torso's turn";
    EXPECT_NEAR(fMostDome, fMostFocus, 4.0f) << "the dome did not turn with its joint";
    // The sweep stands its swooshes on its base, in the world.
    for (OvSgNode* pSwoosh : {rSweep.m_pSwooshA, rSweep.m_pSwooshB})
        if (pSwoosh && rSweep.m_pBase)
        {
            EXPECT_LT((pSwoosh->GetTransformNode()->GetWorldPosition() -
                       rSweep.m_pBase->GetTransformNode()->GetWorldPosition()).Length(), 1e-3f)
                << pSwoosh->GetNameOrDefault();
        }

    lua_State* pState = OvLuaScriptManager::Get()->GetState();
    ASSERT_NE(pState, nullptr);
    EXPECT_EQ(OvTestRunLua(pState, "FindNodeByName(\"" + std::string(pVorkan->GetName()) + "\"):EnableRandomFire()"),
              "");
    EXPECT_EQ(pVorkan->Random_Fire, 1u);

    // The player steps into the middle of its route.
    PlacePlayer(pPlayer, (kDemoVorkanRoute[0][0] + kDemoVorkanRoute[2][0]) * 0.5f,
                (kDemoVorkanRoute[0][1] + kDemoVorkanRoute[1][1]) * 0.5f);
    int iAttackFrames = 0;
    float fGunOff = 180.0f;
    for (int i = 0; i < 900 && pPlayer->m_uiDeathCause == 0; ++i)
    {
        Frame();
        if (pVorkan->m_BehaviourMachine.GetTopId() != OV_ACTOR_BEHAVIOUR_ATTACK)
            continue;
        // The gun joint's channel in the world, against the way to the player.
        const uint32_t uiBuffer = FrameBufferIndex.load();
        const OvMatrix44* pChannels = pRig->GetChannelMatrices(uiBuffer);
        ASSERT_NE(pChannels, nullptr);
        ASSERT_LT(uint32_t(kDemoVorkanGunJoint), pRig->GetChannelCount());
        const OvMatrix44 gun = pChannels[kDemoVorkanGunJoint] * pBody->GetWorldMatrix(uiBuffer);
        OvVector3 to = pPlayer->GetTransformNode()->GetWorldMatrix(uiBuffer).GetTranslation() - gun.GetTranslation();
        OvVector3 aim = gun.GetRow(2);
        to.Normalise();
        aim.Normalise();
        if (++iAttackFrames > 2)
            fGunOff = std::acos(std::clamp(aim.Dot(to), -1.0f, 1.0f)) * 180.0f / 3.14159265f;
    }
    EXPECT_EQ(pPlayer->m_uiDeathCause, 1u) << "not shot (\"blaster\" in episode 1); alert " << pVorkan->m_AIManager.m_uiAlertLevel
                                           << ", behaviour " << pVorkan->m_BehaviourMachine.GetTopId();
    EXPECT_GT(iAttackFrames, 2) << "it never attacked";
    EXPECT_LT(fGunOff, 3.0f) << "its gun did not aim at the player";

    DieAndRestartTheAct();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(KindUnder<Starwake_SgVorkanActorNode>(kDemoVorkanName), pVorkan) << "not the same Vorkan, reset";
    EXPECT_EQ(pVorkan->Random_Fire, 0u) << "the reset left its random fire on";
    EXPECT_EQ(pVorkan->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_PATROL);
}

// The foes' bodies stand in the player's way as the terminals' boxes and the
// pillars do: the player put 1.4 m before each, facing
// it, walks into it for three seconds and stops at it, never in it. (The red
// foe waits and the Skarnmite has no attack to run: neither harms the player.)
TEST_F(OvDemoFoesRunTest, TheFoesBodiesStopThePlayer)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    LoadActWithFoes();
    if (HasFatalFailure())
        return;
    auto* pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    auto* pBody = dynamic_cast<OvSgTransformNode*>(InstanceOf(kDemoPlayerName));
    ASSERT_NE(pPlayer, nullptr);
    ASSERT_NE(pBody, nullptr);
    OpenInput();
    if (HasFatalFailure())
        return;
    const float fRadius = pPlayer->m_Physics.m_fRadius;
    const struct
    {
        const char* m_pcName;
        float m_afAt[2];   // x, z
        float m_fHalf;     // m from its middle to the face the player meets
    } aThings[] = {
        {kDemoFoeName, {kDemoFoePosition[0], kDemoFoePosition[2]}, 0.3f},
        {kDemoSkarnmiteName, {kDemoSkarnmitePosition[0], kDemoSkarnmitePosition[1]}, 0.3f},
    };
    for (const auto& thing : aThings)
    {
        SCOPED_TRACE(thing.m_pcName);
        const float fStartZ = thing.m_afAt[1] - 1.4f;
        PlaceActor(pPlayer, FloorPlace(thing.m_afAt[0], fStartZ));
        for (int i = 0; i < 30; ++i)
            Frame();
        float fNearest = 1e6f;
        Key(true, 'w');
        for (int i = 0; i < 180; ++i)
        {
            Frame();
            const OvVector3 at = pBody->WorldMatrix().GetTranslation();
            fNearest = std::min(fNearest, std::hypot(at.x - thing.m_afAt[0], at.z - thing.m_afAt[1]));
        }
        Key(false, 'w');
        const OvVector3 stopped = pBody->WorldMatrix().GetTranslation();
        EXPECT_GT(stopped.z - fStartZ, 0.2f) << "it did not walk";
        EXPECT_GT(fNearest, thing.m_fHalf + fRadius * 0.6f) << "it walked into it";
        EXPECT_LT(fNearest, thing.m_fHalf + fRadius + 1.0f) << "it stopped short";
        EXPECT_NEAR(stopped.y, kDemoFloorHeight, 0.02f) << "it climbed onto it";
        EXPECT_EQ(pPlayer->m_uiDeathCause, 0u);
    }
}
