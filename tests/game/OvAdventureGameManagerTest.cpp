/*
 * Drives one adventure game manager by direct calls and by whole frames, and checks the result in
 * its fields and in the ordered log of calls kept by a shared recorder. The recorder also feeds
 * the manager: a test sets its frame time, frozen clock, pending pause, quit flag, bank state,
 * death sound or lights before the frame that is to see them. The usual order is to prepare the
 * fields and the recorder, clear the log, run frames, then compare. Tests that swap in a speech
 * controller factory, a manager slot or a file manager undo that before they end.
 */
#include <gtest/gtest.h>

#include "OvAdventureGameTestSupport.h"
#include "actor/OvActorGameServices.h"
#include "actor/OvSgActorNode.h"
#include "core/OvAttribute.h"
#include "core/OvSgTransformNode.h"
#include "game/OvAdventureGameActorHooks.h"
#include "game/OvSgUmbrelDeathLightNode.h"
#include "core/OvXmlDocument.h"
#include "physics/OvPhysicsManager.h"
#include "physics/OvSgRigidBodyNode.h"
#include "platform/OvPlayerInputOptions.h"
#include "runtime/OvFileManager.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace agtest;

namespace
{
// A speech controller whose step ends the act, as the talking enemy's may.
class EndingSpeechController : public OvAdventureGameSpeechController
{
public:
    // The step is logged before the flag is raised, so the log shows it ahead of the teardown
    // calls that the flag sets off. The flag is set directly, without RequestEndAct(), so the act
    // ends from the middle of an update.
    void Update() override
    {
        OvAdventureGameManager* pManager = s_pManager;
        s_pRecorder->Log("Speech.Update()");
        pManager->m_bActEnding = 1;
    }
    // The factory makes the controller without arguments, so the manager and the recorder reach it
    // through these statics. Both must be set before the first Update(), which follows them at
    // once.
    static OvAdventureGameManager* s_pManager;
    static Recorder* s_pRecorder;
};
OvAdventureGameManager* EndingSpeechController::s_pManager = nullptr;
Recorder* EndingSpeechController::s_pRecorder = nullptr;

}  // namespace

// The -1 in the episode and act matters to the other tests: the sound bank and the act time stand
// still until a test sets an act.
TEST_F(AdventureGameTest, FieldsAndAttributesStartAtTheirDefaults)
{
    OvAdventureGameManager& r = *m_pManager;
    EXPECT_EQ(r.m_iPriority, 1);
    EXPECT_EQ(r.m_iEpisode, -1);
    EXPECT_EQ(r.m_iAct, -1);
    EXPECT_EQ(r.m_iProfile, -1);
    EXPECT_EQ(r.m_iActLoadDelay, -1);
    EXPECT_STREQ(r.m_SaveCheckpointName.GetCString(), "Temp.xml");
    EXPECT_STREQ(r.m_LoadCheckpointName.GetCString(), "Temp.xml");
    EXPECT_EQ(r.m_uiMouseSensitivity, 2);
    EXPECT_FLOAT_EQ(r.m_fPursueDelay, 3.0f);
    EXPECT_FLOAT_EQ(r.m_fGuardDelay, 1.5f);
    EXPECT_FLOAT_EQ(r.m_vAud.x, 46.0f);
    EXPECT_STREQ(r.m_pCameraController->GetName(), "OvAdventureGame_CameraControllerInstance");
    EXPECT_STREQ(r.m_pCameraPositionNode->GetName(), "ActorCameraPositionNode");
    EXPECT_STREQ(r.m_pCameraLookAtNode->GetName(), "ActorCameraLookAtNode");
    EXPECT_EQ(GetUiSoundBank(), &r.m_SoundBank);

    OvAttribute root;
    r.DeclareAttributes(&root, nullptr);
    // The two arrays run in parallel: name i is expected with kind i, so CameraSettings, the third
    // name, must have the third kind, 0x900. A new attribute has to go into the same place in
    // both.
    const char* const apcNames[] = {"Load_Checkpoint", "Save_Checkpoint", "CameraSettings", "FadeOutActorRadiusInner",
                                    "FadeOutActorRadiusOutter", "CutScenes", "InCutScene", "Difficulty",
                                    "PursueDelay", "GuardDelay", "AUD", "OffBlackOrAlpha"};
    const uint32_t auiKinds[] = {0x1000B, 0x1000B, 0x900, 0x7, 0x7, 0x900, 0x50405, 0x900, 0x10407, 0x10407, 0x10010,
                                 0x10005};
    for (size_t i = 0; i < std::size(apcNames); ++i)
    {
        const OvAttribute* pAttribute = root.FindChild(apcNames[i]);
        // Stops the test at a missing name, so that the next line does not follow a null pointer;
        // the message tells which name it was.
        ASSERT_NE(pAttribute, nullptr) << apcNames[i];
        EXPECT_EQ(pAttribute->GetKind(), auiKinds[i]) << apcNames[i];
    }
}

// The request is only a flag until a frame runs. That frame writes the ACT_2 and ACT_2_TIME
// entries of the profile and trades the requested flag for the ending flag.
TEST_F(AdventureGameTest, EndActRequestRunsEndActOnceInTheNextUpdate)
{
    m_pManager->m_iEpisode = 1;
    m_pManager->m_iAct = 2;
    m_pManager->RequestEndAct();
    // Set after the request on purpose: the 7 found in the profile shows that the time is taken
    // when the act ends, not when the end was asked for.
    m_pManager->m_fActTime = 7.0f;
    Frame();
    // A missing entry comes back as "none", so it fails the comparison with a readable text
    // instead of following a null pointer.
    auto actTime = [&] {
        const ProfileEntry* pTime = m_pManager->m_DefaultProfile.FindEntry("ACT_2_TIME", true);
        return pTime ? std::string(pTime->m_sValue.GetCString()) : std::string("none");
    };
    EXPECT_EQ(actTime(), "7");
    EXPECT_NE(m_pManager->m_DefaultProfile.FindEntry("ACT_2", true), nullptr);
    EXPECT_EQ(m_pManager->m_bEndActRequested, 0u);
    EXPECT_EQ(m_pManager->m_bActEnding, 1u);
    // If the end ran again, the next frame would overwrite the entry with 9; that it still reads 7
    // shows that the act ended once.
    m_pManager->m_fActTime = 9.0f;
    Frame();
    EXPECT_EQ(actTime(), "7");
}

// The game whose success ends the act first shows its result panel: the act
// ends once the game is over, not over the panel.
TEST_F(AdventureGameTest, EndActRequestWaitsWhileAMiniGameShowsItsResult)
{
    m_pManager->m_iEpisode = 1;
    m_pManager->m_iAct = 1;
    m_Recorder.m_bMiniGameResult = true;
    m_pManager->RequestEndAct();
    // Several frames, to show that the request is kept pending rather than dropped or carried out
    // late over the panel.
    Frames(5);
    EXPECT_EQ(m_pManager->m_bActEnding, 0u);
    EXPECT_EQ(m_pManager->m_bEndActRequested, 1u);
    m_Recorder.m_bMiniGameResult = false;
    // Empties the log so that the count below covers just the frame in which the act ends.
    Clear();
    Frame();
    EXPECT_EQ(m_pManager->m_bEndActRequested, 0u);
    EXPECT_EQ(m_pManager->m_bActEnding, 1u);
    EXPECT_EQ(Count(Text("ResetScreenManager", {OvGameScreen_MiniGame})), 1) << "no game of the act runs on";
}

// The flag raised inside the speech step has to be seen later in the same frame: all nine calls
// come from one Frame(), and the ending flag is already back at 0 after it.
TEST_F(AdventureGameTest, SpeechControllerEndingTheActIsFollowedByTheTeardownInTheSameUpdate)
{
    EndingSpeechController::s_pManager = m_pManager.get();
    EndingSpeechController::s_pRecorder = &m_Recorder;
    // The factory must be in place before CreateRuntimeData(), which makes the controller with it.
    // It is cleared straight afterwards so that no later test gets this controller.
    OvAdventureGameManager::SetSpeechControllerFactory(
        [] { return std::unique_ptr<OvAdventureGameSpeechController>(new EndingSpeechController); });
    m_pManager->CreateRuntimeData();
    OvAdventureGameManager::SetSpeechControllerFactory(nullptr);
    m_pManager->m_iEpisode = 2;
    m_pManager->m_iAct = 1;
    // State 3 is where the bank's count ends, so the frame adds no StartSoundBank() to a log that
    // is compared as a whole.
    m_pManager->m_iSoundBankState = 3;
    Clear();
    Frame();
    const std::vector<std::string> expected = {
        "Speech.Update()", "DetachCameraAreas()", "SuspendScripts(0)", "ValidateManagers()", "RemoveAllBodies()",
        Text("ResetScreenManager", {OvGameScreen_Inventory}), "ShutdownFacts()", "ShutdownSubtitles()",
        "ShutdownDecision()"};
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(m_pManager->m_bActEnding, 0u);
}

TEST_F(AdventureGameTest, DeathPlaysTheSoundOnceAndRetriesAfterFiveSeconds)
{
    auto* pDie = new OvDefAudioNode;
    // The test holds its own reference until its last line, so the sound stays alive through all
    // the frames in between.
    pDie->AddRef();
    pDie->Duration = 2.5f;
    m_Recorder.m_pDieSound = pDie;
    m_pManager->m_fPursueDelay = 10.0f;
    m_pManager->OnPlayerDeath();
    // The second death finds the player already dead and must add nothing: the log below has one
    // set of three calls and the queue one sound.
    m_pManager->OnPlayerDeath();
    const std::vector<std::string> expected = {"FinishAllLines()", "Fade(1)", "QueueAudioNode()"};
    EXPECT_EQ(Calls(), expected);
    ASSERT_EQ(m_Recorder.m_Queued.size(), 1u);
    const Recorder::Queued& q = m_Recorder.m_Queued[0];
    EXPECT_EQ(q.m_iQueue, 0);
    EXPECT_EQ(q.m_iMode, 1);
    EXPECT_FLOAT_EQ(q.m_fFadeIn, 0.5f);
    EXPECT_FLOAT_EQ(q.m_fFadeOut, 0.5f);
    EXPECT_FLOAT_EQ(q.m_fDuration, 2.5f);
    // Dying also eases the pursuit: the delay of 10.0 set above comes down to 6.0, while the guard
    // delay keeps its default of 1.5.
    EXPECT_FLOAT_EQ(m_pManager->m_fPursueDelay, 6.0f);
    EXPECT_FLOAT_EQ(m_pManager->m_fGuardDelay, 1.5f);
    EXPECT_FALSE(m_pManager->IsPlayerAlive());

    // 0.5 s frames: the retry comes in the tenth, when the timer reaches 5.0 s.
    Clear();
    // Half a second is exact in binary, so ten steps add up to exactly 5.0 and the frame of the
    // retry does not hang on rounding.
    m_Recorder.m_fDelta = 0.5f;
    Frames(9);
    EXPECT_FALSE(Called("ResetManagers()"));
    Frame();
    EXPECT_TRUE(Called("ResetManagers()"));
    EXPECT_TRUE(Called("LinkManagers()"));
    EXPECT_TRUE(m_pManager->IsPlayerAlive());
    OvNodeBase::Release(pDie);
}

TEST_F(AdventureGameTest, LoopedDeathSoundPlaysUntilStopped)
{
    auto* pDie = new OvDefAudioNode;
    pDie->AddRef();
    pDie->m_uiFlags |= OV_AUDIO_DEF_PLAY_LOOPED;
    pDie->Duration = 2.5f;
    m_Recorder.m_pDieSound = pDie;
    m_pManager->OnPlayerDeath();
    ASSERT_EQ(m_Recorder.m_Queued.size(), 1u);
    // The looped flag overrides the definition's length: the same 2.5 that is passed on for a
    // plain sound becomes -1 here.
    EXPECT_FLOAT_EQ(m_Recorder.m_Queued[0].m_fDuration, -1.0f);
    OvNodeBase::Release(pDie);
}

// The two conditions are tried one at a time, so each must be enough by itself to ignore the
// death: no fade, no sound, and the player stays alive.
TEST_F(AdventureGameTest, DeathIsIgnoredWhileTheClockIsPausedOrAboutToPause)
{
    m_Recorder.m_bFrozen = true;
    m_pManager->OnPlayerDeath();
    EXPECT_TRUE(m_pManager->IsPlayerAlive());
    m_Recorder.m_bFrozen = false;
    m_Recorder.m_bPauseRequested = true;
    m_pManager->OnPlayerDeath();
    EXPECT_TRUE(m_pManager->IsPlayerAlive());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(AdventureGameTest, RetryLoadsTheSaveAndResetsInPlaceWhenItCannotBeLoaded)
{
    // In the first row there is no save, so no load is tried. In the second the load works and
    // nothing is reset in place. In the third the load is tried and fails, and the reset in place
    // has to follow it, or the player would stay dead.
    const struct
    {
        bool bExists, bLoads, bResetInPlace;
    } cases[] = {{false, false, true}, {true, true, false}, {true, false, true}};
    for (const auto& c : cases)
    {
        m_pManager->m_Save.m_bSaveExists = c.bExists;
        m_pManager->m_Save.m_bLoadSucceeds = c.bLoads;
        Clear();
        m_pManager->RetryAfterDeath();
        EXPECT_EQ(Called("LoadSaveGame(-1,-1)"), c.bExists);
        EXPECT_EQ(Called("ResetManagers()"), c.bResetInPlace);
        EXPECT_EQ(Called("LinkManagers()"), c.bResetInPlace);
    }
}

TEST_F(AdventureGameTest, ModalScreensAreKeptOnceHoldTheClockAndItResumesWhenNoneIsLeft)
{
    // Only the addresses of these two count: a screen is known to the manager by its pointer, and
    // the values are never used.
    int a = 0;
    int b = 0;
    m_pManager->SetModalScreen(&a, 1);
    EXPECT_EQ(Calls(), std::vector<std::string>{"RequestClockPause()"});
    // Adding the same screen twice keeps one entry: three calls leave a count of 2, and a single
    // removal of a is enough later on.
    m_pManager->SetModalScreen(&a, 1);
    m_pManager->SetModalScreen(&b, 1);
    EXPECT_EQ(m_pManager->GetModalScreenCount(), 2u);
    EXPECT_FALSE(Called("RequestClockResume()"));
    Clear();
    m_pManager->SetModalScreen(&a, 0);
    EXPECT_TRUE(Calls().empty()) << "b still holds the clock";
    m_pManager->SetModalScreen(&b, 0);
    EXPECT_EQ(m_pManager->GetModalScreenCount(), 0u);
    EXPECT_EQ(Calls(), std::vector<std::string>{"RequestClockResume()"});
    // Removing a screen that is no longer listed still asks for the resume when the list is empty,
    // so the count goes from 1 to 2. Only the closing of a screen while another is left stays
    // silent.
    m_pManager->SetModalScreen(&b, 0);
    EXPECT_EQ(Count("RequestClockResume()"), 2);

    // Screens reset with the managers give the clock back all the same.
    m_pManager->SetModalScreen(&a, 1);
    Clear();
    m_pManager->Reset(nullptr);
    EXPECT_EQ(m_pManager->GetModalScreenCount(), 0u);
    EXPECT_EQ(Count("RequestClockResume()"), 1);
    Clear();
    m_pManager->Reset(nullptr);
    EXPECT_FALSE(Called("RequestClockResume()")) << "no screen held it";

    // A screen closing as the program quits leaves the list all the same, or a
    // later act would find the clock held; none joins it then.
    m_pManager->SetModalScreen(&a, 1);
    Clear();
    m_Recorder.m_bQuit = true;
    // While quitting, b is refused and the count stays at 1, that one being a from before the
    // quit.
    m_pManager->SetModalScreen(&b, 1);
    EXPECT_EQ(m_pManager->GetModalScreenCount(), 1u);
    m_pManager->SetModalScreen(&a, 0);
    EXPECT_EQ(m_pManager->GetModalScreenCount(), 0u);
    EXPECT_TRUE(Calls().empty()) << "the clock is left alone while quitting";
}

TEST_F(AdventureGameTest, PlayerActorMarksEveryOtherActorAsNonPlayer)
{
    TestActor first(*m_pManager);
    TestActor second(*m_pManager);
    // The actor starts with the mark set, so the check after SetPlayer() shows that the mark is
    // taken off and not merely left alone.
    AgSetNonPlayer(first.m_pActor, true);
    EXPECT_EQ(m_pManager->SetPlayer(first.m_pActor), first.m_pActor);
    EXPECT_FALSE(AgIsNonPlayer(first.m_pActor));
    EXPECT_TRUE(AgIsNonPlayer(second.m_pActor));
    // A null player leaves no actor as the player, and the other actor keeps its non-player mark.
    m_pManager->SetPlayer(nullptr);
    EXPECT_TRUE(AgIsNonPlayer(second.m_pActor));
    EXPECT_EQ(m_pManager->GetPlayerActorNode(), nullptr);
}

TEST_F(AdventureGameTest, CutSceneMessagesReachTheActorsOncePerChange)
{
    TestActor actor(*m_pManager);
    ASSERT_EQ(m_pManager->Open(), 1);
    // The messages differ in their text alone, so it is the text that tells a start from an end.
    auto send = [this](const char* pcText) {
        OvMessage message;
        message.SetCommand(1, 0);
        message.m_uiKind = 5;
        message.m_Text = pcText;
        m_pManager->HandleMessage(&message);
    };
    // The actor's start clears its focus object, so a focus set again between
    // two starts survives the second one.
    OvSgNode focus;
    // The node lives on the stack, so this extra reference keeps its count from running out when
    // the actor lets go of it.
    focus.AddRef();
    // The camera follows the actor; moved away, only the end of a running
    // cut-scene puts it back behind the actor.
    m_pManager->SetCameraTargetActor(actor.m_pActor);
    OvSgAdventureGame_CameraController& rCamera = *m_pManager->m_pCameraController;
    // Read right after the camera gets its target, this is the place to which the end of the
    // cut-scene has to bring it back.
    const OvVector3 behind = rCamera.m_PositionSpring.m_vValue;
    const OvVector3 away(50.0f, 50.0f, 50.0f);
    rCamera.m_PositionSpring.m_vValue = away;
    // An end without a running cut-scene must not reach the actor: the spring stays at 50, where
    // the test put it.
    send("OnCutSceneEnd");
    EXPECT_EQ(rCamera.m_PositionSpring.m_vValue.x, away.x);
    actor.m_pActor->SetFocusObject(&focus);
    send("OnCutSceneStart");
    EXPECT_EQ(actor.m_pActor->m_pFocusObject, nullptr);
    actor.m_pActor->SetFocusObject(&focus);
    send("OnCutSceneStart");
    EXPECT_EQ(actor.m_pActor->m_pFocusObject, &focus);
    // The focus is declared after the actor and so destroyed before it; clearing it here keeps the
    // actor from pointing at a node that is gone.
    actor.m_pActor->SetFocusObject(nullptr);
    EXPECT_EQ(m_pManager->m_bInCutScene, 1u);
    send("OnCutSceneEnd");
    send("OnCutSceneEnd");
    // The actor's end snaps the camera and lets ambient dialogue speak.
    EXPECT_FLOAT_EQ(rCamera.m_PositionSpring.m_vValue.x, behind.x);
    EXPECT_FLOAT_EQ(rCamera.m_PositionSpring.m_vValue.y, behind.y);
    EXPECT_FLOAT_EQ(rCamera.m_PositionSpring.m_vValue.z, behind.z);
    EXPECT_EQ(m_pManager->m_bInCutScene, 0u);
}

TEST_F(AdventureGameTest, PerFrameCountersAdvanceOnlyWhileTheirConditionsHold)
{
    // Sound bank: 0, 1 while loading, 2 when loaded, then 3; no act, no step.
    Frame();
    EXPECT_EQ(m_pManager->m_iSoundBankState, 0);
    m_pManager->m_iEpisode = 1;
    m_pManager->m_iAct = 1;
    Frame();
    EXPECT_EQ(m_pManager->m_iSoundBankState, 1);
    Frame();
    // Without a loaded bank the state waits at 1, however many frames pass.
    EXPECT_EQ(m_pManager->m_iSoundBankState, 1);
    m_Recorder.m_bBankLoaded = true;
    Frame();
    EXPECT_EQ(m_pManager->m_iSoundBankState, 2);
    Frame();
    EXPECT_EQ(m_pManager->m_iSoundBankState, 3);
    EXPECT_EQ(Count("StartSoundBank()"), 1);
    // With the bank already loaded one frame goes from 0 straight to 2, so state 1 is seen only
    // while the load is still under way.
    m_pManager->m_iSoundBankState = 0;
    Frame();
    EXPECT_EQ(m_pManager->m_iSoundBankState, 2);

    // Act time and the dialogue cool-down.
    m_pManager->m_fActTime = 0.0f;
    // One frame of 0.25 leaves 0.3 - 0.25 = 0.05 of the cool-down, which is still enough to keep
    // ambient dialogue silent.
    m_pManager->SetDialogueCooldown(0.3f);
    m_Recorder.m_fDelta = 0.25f;
    Frame();
    EXPECT_FLOAT_EQ(m_pManager->m_fActTime, 0.25f);
    EXPECT_FLOAT_EQ(m_pManager->m_fDialogueCooldown, 0.05f);
    EXPECT_FALSE(m_pManager->CanPlayAmbientDialogue());
    // A frozen clock stops the act time but not the cool-down: 0.05 - 0.25 would be -0.2, and the
    // result is held at 0, which lets dialogue play again.
    m_Recorder.m_bFrozen = true;
    Frame();
    EXPECT_FLOAT_EQ(m_pManager->m_fActTime, 0.25f);
    EXPECT_FLOAT_EQ(m_pManager->m_fDialogueCooldown, 0.0f);
    EXPECT_TRUE(m_pManager->CanPlayAmbientDialogue());
    m_Recorder.m_bFrozen = false;
    // The clock runs again here, so it is the lack of an act alone that keeps the time at 0.25.
    m_pManager->m_iAct = -1;
    Frame();
    EXPECT_FLOAT_EQ(m_pManager->m_fActTime, 0.25f);
}

TEST_F(AdventureGameTest, FoeQueriesCountOnlyEnabledFoes)
{
    // With no actors at all the queries give neutral answers: level 0, false and null.
    EXPECT_EQ(m_pManager->GetHighestFoeAlertLevel(), 0u);
    EXPECT_FALSE(m_pManager->IsAnyFoeSensing());
    EXPECT_EQ(m_pManager->FindAnyActorTarget(), nullptr);
    TestActor foe(*m_pManager);
    TestActor hidden(*m_pManager);
    TestActor ally(*m_pManager);
    foe.m_pActor->m_uiRelationshipToHumanPlayer = OV_ACTOR_RELATION_FOE;
    foe.m_pActor->m_AIManager.m_uiAlertLevel = 1;
    hidden.m_pActor->m_uiRelationshipToHumanPlayer = OV_ACTOR_RELATION_FOE;
    hidden.m_pActor->m_AIManager.m_uiAlertLevel = 2;
    // This foe has the higher level, 2, but the flag takes it out of the count, so the highest
    // level is the other foe's 1.
    hidden.m_pActor->m_uiExtFlags |= OV_ACTOR_EXT_NOT_COUNTED;
    EXPECT_EQ(m_pManager->GetHighestFoeAlertLevel(), 1u);
    // The Enabled flag that counts is the one on the actor's transform, not on the actor. With
    // this foe out as well, no level is left but 0.
    foe.m_pTransform->m_uiBaseFlags &= ~Bnf_Enabled;
    EXPECT_EQ(m_pManager->GetHighestFoeAlertLevel(), 0u);

    // The foe's transform is still disabled here, and both sensing queries find it all the same;
    // of the queries tried, it is the alert level that leaves it out.
    foe.m_pActor->m_AIManager.m_aSensors[OV_SENSOR_MOTION].m_fValue = 0.1f;
    foe.m_pActor->m_AIManager.m_aSensors[OV_SENSOR_MOTION].m_pDetected = ally.m_pActor;
    EXPECT_TRUE(m_pManager->IsAnyFoeSensing());
    EXPECT_EQ(m_pManager->FindAnyActorTarget(), ally.m_pActor);

    ally.m_pActor->Current_Behaviour = OV_BEHAVIOUR_DEAD;
    ally.m_pActor->m_uiDeathCause = OV_DEATH_BY_UMBREL;
    EXPECT_TRUE(m_pManager->IsAnyAllyKilledByUmbrel());
    // The ally is still dead; changing the cause alone makes the answer false, so both the
    // behaviour and the cause are needed.
    ally.m_pActor->m_uiDeathCause = 4;
    EXPECT_FALSE(m_pManager->IsAnyAllyKilledByUmbrel());
}

TEST_F(AdventureGameTest, ActorsAskTheManagerAboutDeathDialogueAndAlertThroughTheirServices)
{
    // The calls go through the interface that actors use, while the effects are read from the
    // manager itself, which shows that both are one object with one state.
    OvActorGameServices& rServices = *m_pManager;
    TestActor foe(*m_pManager);
    foe.m_pActor->m_uiRelationshipToHumanPlayer = OV_ACTOR_RELATION_FOE;
    foe.m_pActor->m_AIManager.m_uiAlertLevel = 2;
    EXPECT_EQ(rServices.GetHighestFoeAlertLevel(), 2u);

    m_pManager->SetAmbientDialogueEnabled(true);
    rServices.SetDialogueCooldown(0.0f);
    EXPECT_TRUE(rServices.CanPlayAmbientDialogue());
    // Dialogue is still enabled, so the refusal below comes from the cool-down alone.
    rServices.SetDialogueCooldown(4.0f);
    EXPECT_FLOAT_EQ(m_pManager->m_fDialogueCooldown, 4.0f);
    EXPECT_FALSE(rServices.CanPlayAmbientDialogue());

    EXPECT_TRUE(rServices.IsPlayerAlive());
    m_pManager->OnPlayerDeath();
    EXPECT_FALSE(rServices.IsPlayerAlive());
}

TEST_F(AdventureGameTest, ActorsAreFoundByTheirOwnCollisionBodies)
{
    OvPhysicsManager physics;
    // The bodies are made under the current physics manager, so the local one must have become
    // current before any CreateBody().
    ASSERT_EQ(OvPhysicsManager::GetCurrent(), &physics);
    TestActor first(*m_pManager);
    TestActor second(*m_pManager);
    // Both actors have a null body at this point; a plain comparison of pointers would match the
    // first of them to the null argument.
    EXPECT_EQ(m_pManager->FindActorByBody(nullptr), nullptr) << "no actor has a body yet";
    first.m_pActor->m_Physics.CreateBody();
    second.m_pActor->m_Physics.CreateBody();
    OvSgBodyNode* pSecondBody = AgGetPhysicsBody(second.m_pActor);
    ASSERT_NE(pSecondBody, nullptr);
    EXPECT_NE(AgGetPhysicsBody(first.m_pActor), pSecondBody);
    EXPECT_EQ(m_pManager->FindActorByBody(pSecondBody), second.m_pActor);
    EXPECT_EQ(m_pManager->FindActorByBody(AgGetPhysicsBody(first.m_pActor)), first.m_pActor);
    // A body that belongs to no actor, and an actor whose body has gone.
    OvSgRigidBodyNode stranger;
    EXPECT_EQ(m_pManager->FindActorByBody(&stranger), nullptr);
    second.m_pActor->m_Physics.ReleaseBody();
    // The pointer serves here only as an address to look up; its actor has already let the body
    // go.
    EXPECT_EQ(m_pManager->FindActorByBody(pSecondBody), nullptr);
    first.m_pActor->m_Physics.ReleaseBody();
}

namespace
{
using TestDeathLight = OvSgUmbrelDeathLightNode;
}  // namespace

TEST_F(AdventureGameTest, DangerLightsFollowTheAlertAndTheSwarmsVictims)
{
    TestActor foe(*m_pManager);
    TestActor ally(*m_pManager);
    foe.m_pActor->m_uiRelationshipToHumanPlayer = OV_ACTOR_RELATION_FOE;
    auto* pDark = new TestDeathLight;
    auto* pGlowing = new TestDeathLight;
    TestDeathLight& dark = *pDark;
    TestDeathLight& glowing = *pGlowing;
    for (TestDeathLight* p : {pDark, pGlowing})
    {
        // The manager is given both lights as well, so the test takes its own reference to each
        // and drops it at the end.
        p->AddRef();
        m_pManager->AddSgNode(p);
    }
    glowing.m_fIntensityMultiplier = -1.0f;   // still fading out
    OvSgNode tinted;
    OvSgNode plain;
    tinted.m_uiExtFlags |= Bnf_Static;
    plain.m_uiExtFlags |= Bnf_Static;
    // The two lights differ in their flag word, 0x20 against 0x1; only the first kind reacts to a
    // victim of the swarm.
    m_Recorder.m_Lights = {{&tinted, 0x20u}, {&plain, 0x1u}};
    m_pManager->m_iEpisode = 3;

    // An alert of 1 leaves every light on. With neither alert nor victim the dark light goes off,
    // while the glowing one stays on to finish its fade. A victim keeps the dark light on even
    // without an alert, and puts out the tinted one.
    const struct
    {
        uint32_t uiAlert;
        bool bAllyKilled;
        bool bDark, bGlowing, bTinted, bPlain;   // Enabled afterwards
    } cases[] = {
        {1, false, true, true, true, true},
        {0, false, false, true, true, true},
        {0, true, true, true, false, true},
    };
    for (const auto& c : cases)
    {
        // Every row starts with all four nodes enabled, so a light switched off by the row before
        // cannot pass for a result of this one.
        for (OvNodeBase* p : std::initializer_list<OvNodeBase*>{&dark, &glowing, &tinted, &plain})
            p->m_uiBaseFlags |= Bnf_Enabled;
        foe.m_pActor->m_AIManager.m_uiAlertLevel = c.uiAlert;
        // The cause of death is the same in every row; the behaviour alone decides whether the
        // ally counts as a victim.
        ally.m_pActor->Current_Behaviour = c.bAllyKilled ? OV_BEHAVIOUR_DEAD : 1;
        ally.m_pActor->m_uiDeathCause = OV_DEATH_BY_UMBREL;
        Frame();
        EXPECT_EQ((dark.m_uiBaseFlags & Bnf_Enabled) != 0, c.bDark) << c.uiAlert << c.bAllyKilled;
        EXPECT_EQ((glowing.m_uiBaseFlags & Bnf_Enabled) != 0, c.bGlowing) << c.uiAlert << c.bAllyKilled;
        EXPECT_EQ((tinted.m_uiBaseFlags & Bnf_Enabled) != 0, c.bTinted) << c.uiAlert << c.bAllyKilled;
        EXPECT_EQ((plain.m_uiBaseFlags & Bnf_Enabled) != 0, c.bPlain) << c.uiAlert << c.bAllyKilled;
    }
    OvNodeBase::Release(pDark);
    OvNodeBase::Release(pGlowing);
}

TEST_F(AdventureGameTest, ResetForgetsThePlayerAndPostResetReplaysTheSavedMusic)
{
    TestActor actor(*m_pManager);
    m_pManager->SetPlayer(actor.m_pActor);
    m_pManager->SetCameraTargetActor(actor.m_pActor);
    m_pManager->m_bInCutScene = 1;
    m_pManager->m_bAmbientDialogueEnabled = 0;
    auto* pMusic = new OvDefAudioNode;
    pMusic->AddRef();
    pMusic->m_uiFlags |= OV_AUDIO_DEF_PLAY_LOOPED;
    m_pManager->m_pSavedMusic = pMusic;
    // PostReset() is tried before Reset(), since Reset() forgets the saved music and would leave
    // nothing to replay. The pointer is cleared once the music is queued, so a later PostReset()
    // does not start it again.
    m_pManager->PostReset();
    ASSERT_EQ(m_Recorder.m_Queued.size(), 1u);
    EXPECT_EQ(m_Recorder.m_Queued[0].m_iMode, 3);
    EXPECT_FLOAT_EQ(m_Recorder.m_Queued[0].m_fDuration, -1.0f);
    EXPECT_EQ(m_pManager->m_pSavedMusic, nullptr);

    // Saved again because the replay has used it up; this time Reset() has to drop it.
    m_pManager->m_pSavedMusic = pMusic;
    m_pManager->Reset(nullptr);
    EXPECT_EQ(m_pManager->GetPlayerActorNode(), nullptr);
    EXPECT_EQ(m_pManager->m_pSavedMusic, nullptr);
    EXPECT_EQ(m_pManager->m_bInCutScene, 0u);
    EXPECT_EQ(m_pManager->m_bAmbientDialogueEnabled, 1u);
    EXPECT_EQ(m_pManager->GetCameraTargetActor(), nullptr);
    EXPECT_EQ(m_pManager->m_pCameraController->GetTarget(), nullptr);
    OvNodeBase::Release(pMusic);
}

TEST_F(AdventureGameTest, OpenInstallsTheServicesAndCloseTakesThemOut)
{
    ASSERT_EQ(m_pManager->Open(), 1);
    EXPECT_EQ(OvGetScriptGameServices().m_pAdventureGame, &m_pManager->ScriptView());
    EXPECT_EQ(&OvGetActorGameServices(), m_pManager.get());
    EXPECT_EQ(&OvGetPropGameServices(), static_cast<OvPropGameServices*>(&m_pManager->PropView()));
    EXPECT_EQ(OvGetScriptGameServices().m_pAdventureGame->GetFollowCamera(),
              static_cast<OvScriptFollowCamera*>(m_pManager->m_pCameraController));

    // The input options are read from the manager in this global slot, so the test puts its own
    // manager there and restores the old one before closing.
    OvNodeBase* pSaved = g_pAdventureGameManagerSlot;
    g_pAdventureGameManagerSlot = m_pManager.get();
    m_pManager->m_bInvertMouseX = 1;
    m_pManager->m_uiMouseSensitivity = 4;
    const OvPlayerInputOptions options = OvGetPlayerInputOptions();
    EXPECT_EQ(options.m_bInvertMouseX, 1u);
    EXPECT_EQ(options.m_bInvertMouseY, 0u);
    EXPECT_EQ(options.m_uiMouseSensitivity, 4u);
    g_pAdventureGameManagerSlot = pSaved;

    m_pManager->Close();
    // The script slot goes back to null, but the actor and prop getters return references and need
    // some object to refer to, so the test only checks that it is no longer this manager.
    EXPECT_EQ(OvGetScriptGameServices().m_pAdventureGame, nullptr);
    EXPECT_NE(&OvGetActorGameServices(), m_pManager.get());
    EXPECT_NE(&OvGetPropGameServices(), static_cast<OvPropGameServices*>(&m_pManager->PropView()));
}

TEST_F(AdventureGameTest, XmlFilesAreWrittenAndReadBackThroughTheFileManager)
{
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("ag_xml_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    OvFileManager files;
    files.m_uiExtFlags |= Bnf_Static;
    // The manager reaches the disk through the application's cached file manager. The entry is
    // cleared again below, before the local one goes out of scope.
    m_App.m_apCachedManagers[OvCached_File] = &files;
    const std::string path = (folder / "doc.xml").string();

    OvXmlDocument document;
    document.GetRoot().SetName("Starwake_Profile");
    EXPECT_TRUE(m_pManager->WriteXmlFile(path.c_str(), document));
    std::unique_ptr<OvXmlDocument> pRead = m_pManager->ReadXmlFile(path.c_str());
    ASSERT_NE(pRead, nullptr);
    EXPECT_STREQ(pRead->GetRoot().m_Name.GetCString(), "Starwake_Profile");

    // The first element is complete and the text breaks off inside the tag after it; the reader
    // must return null and not the part it could parse.
    std::ofstream(folder / "bad.xml") << "<a><b/><c>\n</c>\n</a>\n<d x";
    EXPECT_EQ(m_pManager->ReadXmlFile((folder / "bad.xml").string().c_str()), nullptr);
    EXPECT_EQ(m_pManager->ReadXmlFile((folder / "missing.xml").string().c_str()), nullptr);
    // Writing does not create missing folders: the parent does not exist, so the failure has to
    // come back as false.
    EXPECT_FALSE(m_pManager->WriteXmlFile((folder / "no/such/folder.xml").string().c_str(), document));
    m_App.m_apCachedManagers[OvCached_File] = nullptr;
    fs::remove_all(folder);
}
