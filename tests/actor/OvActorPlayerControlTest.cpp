// The player-control behaviour: the actions it makes sure of on entry, the
// screen buttons and the routing of input to a screen, interaction, the climb
// prompt and the drop, the narrative skip, the stealth posture and the move
// request with its input timers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "actor/OvActorState_Behaviour_HUMANCONTROL.h"
#include "physics/OvCollMeshTriangle.h"

#include "OvActorTestFixture.h"
#include "OvActorTestGame.h"
#include "OvNavTestMesh.h"

namespace
{
// Puts the player-control behaviour on the shared actor and installs m_Services as the game's
// services. The calls made there are recorded as text, so a test can compare them as a list of
// strings and check their order as well.
class OvActorPlayerControlTest : public OvActorTest
{
protected:
    OvActorPlayerControlTest()
    {
        RegisterActions();
        Behaviours().RegisterState(new OvActorState_Behaviour_HUMANCONTROL);
        OvSetActorGameServices(&m_Services);
        AnimStates({"_Move", "_CreepMove", "_IdleToCrouch", "_CrouchToIdle"});
    }
    // The installed pointer refers to a member of this fixture, so it has to be taken back before
    // m_Services is destroyed.
    ~OvActorPlayerControlTest() override { OvSetActorGameServices(nullptr); }
    ActorStateMachine& Actions() { return m_pActor->m_ActionMachine; }
    ActorStateMachine& Behaviours() { return m_pActor->m_BehaviourMachine; }
    ActorInputSnapshot& Input() { return m_pActor->m_ControlInput; }
    // Player control over MOVING with "_Move" playing steadily.
    void Control()
    {
        ASSERT_EQ(Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_HUMANCONTROL, 0), 1);
        ControllerFrame();
        ASSERT_NE(m_pController->GetFirstActiveState(), nullptr);
        // The state is set to RUNNING by hand because the stealth swap waits while the controller
        // is still blending in. The calls made on entry are then dropped, so a test's list starts
        // with its own first update.
        m_pController->GetFirstActiveState()->m_uiStatus = OV_ACSTATE_RUNNING;
        m_Services.m_Calls.clear();
    }
    // A wall the actor can climb and an edge it can drop from, per the probes.
    void Ledges(bool bClimb, bool bDrop)
    {
        OvActorPhysics& rPhysics = m_pActor->m_Physics;
        rPhysics.m_Results.m_fWallDistance = bClimb ? 1.0f : -1.0f;
        rPhysics.m_Results.m_WallRegion.m_pTriangle = bClimb ? &m_Triangle : nullptr;
        rPhysics.m_Results.m_DropRegion.m_pTriangle = bDrop ? &m_Triangle : nullptr;
        rPhysics.m_Results.m_DropRegion.m_vExtents = OvVector3(2, 1, 0);
        rPhysics.m_Results.m_DropRegion.m_Frame = OvMatrix44();
        rPhysics.m_Results.m_fLedgeDistance = 0.3f;
        // Heights ahead are negative below the floor: with the actor at height 0, -1 is a floor
        // one metre down, which goes with the OV_ACTOR_ACTION_DROP_1M the drop test looks for.
        rPhysics.m_Results.m_fGroundAhead = -1.0f;
    }

    RecordingGameServices m_Services;
    OvCollMeshTriangle m_Triangle{};
};
}  // namespace

TEST_F(OvActorPlayerControlTest, EnterMakesSureOfMovingAndTakesTheCamera)
{
    struct Case
    {
        int32_t iTop;
        uint32_t bStealth;
        bool bPushes;
    };
    // With RESTING on top the entry pushes MOVING, which leaves two actions on the stack. With
    // MOVING already on top nothing is pushed and the depth stays 1, whether the stealth flag is
    // set or not.
    const Case cases[] = {{OV_ACTOR_ACTION_RESTING, 0, true},
                          {OV_ACTOR_ACTION_MOVING, 0, false},
                          {OV_ACTOR_ACTION_MOVING, 1, false}};
    for (const Case& c : cases)
    {
        // Mode 0 starts the stack afresh: the first case leaves RESTING and MOVING behind, yet the
        // second one ends with a depth of 1.
        Actions().ChangeState(c.iTop, 0);
        m_pActor->m_AIManager.Stealth = c.bStealth;
        m_Services.m_Calls.clear();
        Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_HUMANCONTROL, 0);
        EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_MOVING);
        EXPECT_EQ(Actions().GetDepth(), c.bPushes ? 2u : 1u);
        EXPECT_EQ(m_Services.m_Calls, (std::vector<std::string>{"SetCameraTargetActor"}));
    }
    m_pActor->SetFocusObject(m_pModel);
    Behaviours().Clear();
    EXPECT_EQ(m_pActor->m_pFocusObject, nullptr) << "leaving player control drops the focus";
}

TEST_F(OvActorPlayerControlTest, PauseOpensItsScreenAndClosesTheOthersInTheSameFrame)
{
    Control();
    m_Services.m_bCollections = true;
    Input().pressed[4] = 1.0f;
    // A full move is held during the pause press, to show that it reaches the pause screen and
    // gives the actor no speed.
    Input().move[0] = 1.0f;
    m_pActor->SetFocusObject(m_pModel);
    m_pActor->UpdateStateMachines();
    EXPECT_EQ(m_Services.m_Calls, (std::vector<std::string>{"OpenPauseForActor 1", "OpenCollections 0",
                                                            "SetInventoryOpen 0", "ShowInteractIcon 0"}));
    EXPECT_EQ(m_Services.m_PauseInput.move[0], 1.0f) << "the pause screen gets the input";
    EXPECT_EQ(m_pActor->TargetSpeedMps, 0.0f);
    EXPECT_EQ(m_pActor->m_pFocusObject, m_pModel) << "nothing later in the update runs";
}

TEST_F(OvActorPlayerControlTest, ScreenButtonsObeyTheOtherScreens)
{
    Control();
    struct Case
    {
        const char* pcName;
        uint32_t uiButton;
        bool bInventory, bCollections, bChoice, bMiniGame;
        // Only the first call is compared. Where the button is refused, this is a call from the
        // ordinary update, which shows that no call to open or toggle a screen came before it.
        const char* pcFirstCall;
    };
    const Case cases[] = {
        {"inventory opens", 2, false, false, false, false, "SetInventoryActiveActor 1"},
        {"inventory shown: keeps it", 2, true, false, false, false, "SetInventoryActiveActor 0"},
        {"inventory under a choice", 2, false, false, true, false, "FeedChoiceInput"},
        {"inventory in a mini-game", 2, false, false, false, true, "ShowInteractIcon 0"},
        {"collections toggle", 3, false, false, false, false, "OpenCollections 1"},
        {"collections under the inventory", 3, true, false, false, false, "ShowInteractIcon 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        // Assigning a fresh recorder clears the calls and the flags together. The object stays
        // where it is, so the installed pointer remains valid.
        m_Services = RecordingGameServices();
        m_Services.m_bInventory = c.bInventory;
        m_Services.m_bCollections = c.bCollections;
        m_Services.m_bChoice = c.bChoice;
        m_Services.m_bMiniGame = c.bMiniGame;
        Input() = ActorInputSnapshot{};
        Input().pressed[c.uiButton] = 1.0f;
        // The move value serves as a marker: finding it in m_InventoryInput shows that the input
        // was copied there while the inventory is shown.
        Input().move[2] = 1.0f;
        m_pActor->UpdateStateMachines();
        ASSERT_FALSE(m_Services.m_Calls.empty());
        EXPECT_EQ(m_Services.m_Calls[0], c.pcFirstCall);
        if (c.bInventory)
        {
            EXPECT_EQ(m_pActor->m_InventoryInput.move[2], 1.0f) << "the inventory copy";
        }
    }
}

TEST_F(OvActorPlayerControlTest, TheClimbPromptTakesTheInteractButton)
{
    Control();
    m_Services.m_bMessage = true;
    m_pActor->m_FocusCandidates.Append(m_pModel);
    // The press is left set for both updates below, so it is the prompt flag that changes the
    // outcome.
    Input().pressed[0] = 1.0f;
    // No climb possible: the interaction goes to the focus object.
    Ledges(false, false);
    m_pActor->UpdateStateMachines();
    EXPECT_EQ(m_Services.m_Calls, (std::vector<std::string>{"SendInteractMessage"}));
    // With the climb prompt up the press does not interact.
    m_Services.m_Calls.clear();
    m_Services.m_bClimbIcon = true;
    m_pActor->UpdateStateMachines();
    EXPECT_EQ(m_Services.m_Calls, (std::vector<std::string>{"ShowClimbIcon 0"})) << "not climbable: prompt off";
    EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_MOVING);
}

TEST_F(OvActorPlayerControlTest, DropsStartOnlyWhenWalkingAndNotTurning)
{
    Control();
    Ledges(false, true);
    Place(OvVector3(), OvVector3(0, 0, 1));
    struct Case
    {
        float fSpeed;
        uint32_t bAuto;
        bool bTurning;
        bool bDrops;
    };
    // Only the second row meets all the conditions: 0.001 m/s is still too slow and 0.002 is
    // enough, while 0.5 fails once with automatic traversal off and once during a turn.
    const Case cases[] = {{0.001f, 1, false, false}, {0.002f, 1, false, true}, {0.5f, 0, false, false},
                          {0.5f, 1, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fSpeed);
        // The second case leaves the drop on top, so each case puts MOVING back first and fetches
        // the state from the stack again before setting its turn.
        Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 0);
        auto* pMoving = dynamic_cast<OvActorState_Action_MOVING*>(Actions().GetTop());
        pMoving->m_uiTurnVariant = c.bTurning ? 1 : 0;
        m_pActor->AutoTraverseActionsEnabled = c.bAuto;
        m_pActor->CurrentSpeedMps = c.fSpeed;
        auto* pControl = Behaviours().GetTop();
        // Only the behaviour is updated, without the action machine, so the speed and turn set
        // above reach it unchanged.
        pControl->Update();
        EXPECT_EQ(Actions().GetTopId() == OV_ACTOR_ACTION_DROP_1M, c.bDrops);
    }
}

TEST_F(OvActorPlayerControlTest, TheNarrativeButtonFinishesTheLine)
{
    Control();
    m_pActor->m_iNarrativeLine = 4;
    Input().pressed[1] = 1.0f;
    m_Services.m_bLineFinished = true;
    m_pActor->UpdateStateMachines();
    EXPECT_EQ(m_Services.m_Calls, (std::vector<std::string>{"FinishLine 4"}));
    EXPECT_EQ(m_pActor->m_iNarrativeLine, 4);
    m_Services.m_bLineFinished = false;
    m_pActor->UpdateStateMachines();
    EXPECT_EQ(m_pActor->m_iNarrativeLine, -1);
}

// A line said with no speaker (a speech-id command, a script) is skipped where
// it is on screen: in the room and with a dialogue choice up; the pause screen,
// the item wheel, the collections and a game take the key themselves.
TEST_F(OvActorPlayerControlTest, TheNarrativeButtonSkipsTheLineOnScreenInTheRoomAndInADialogue)
{
    Control();
    struct Case
    {
        const char* m_pcWhere;
        bool RecordingGameServices::*m_pbOpen;   // null: the room
        bool m_bSkips;
    };
    const Case aCases[] = {{"the room", nullptr, true},
                           {"a dialogue choice", &RecordingGameServices::m_bChoice, true},
                           {"the pause screen", &RecordingGameServices::m_bPause, false},
                           {"the item wheel", &RecordingGameServices::m_bInventory, false},
                           {"the collections", &RecordingGameServices::m_bCollections, false},
                           {"a game", &RecordingGameServices::m_bMiniGame, false}};
    for (const Case& c : aCases)
    {
        m_Services.m_Calls.clear();
        // All five flags are cleared first, so at most one screen is open per round; the null
        // pointer of the first row opens none.
        m_Services.m_bChoice = m_Services.m_bPause = m_Services.m_bInventory = false;
        m_Services.m_bCollections = m_Services.m_bMiniGame = false;
        if (c.m_pbOpen)
            m_Services.*c.m_pbOpen = true;
        m_Services.m_iShownLine = 7;
        Input().pressed[1] = 1.0f;
        m_pActor->UpdateStateMachines();
        const bool bFinished = std::find(m_Services.m_Calls.begin(), m_Services.m_Calls.end(), "FinishLine 7") !=
                               m_Services.m_Calls.end();
        EXPECT_EQ(bFinished, c.m_bSkips) << c.m_pcWhere;
    }
    // Nothing on screen, nothing finished.
    m_Services.m_Calls.clear();
    // The last row left the mini-game open, which holds back the skip by itself. Closing it puts
    // the actor back in the room, where only the missing line can be the reason that nothing is
    // finished.
    m_Services.m_bMiniGame = false;
    m_Services.m_iShownLine = -1;
    Input().pressed[1] = 1.0f;
    m_pActor->UpdateStateMachines();
    // rfind at position 0 matches the start of the text only, so a FinishLine with any number, -1
    // included, is caught.
    for (const std::string& rCall : m_Services.m_Calls)
        EXPECT_EQ(rCall.rfind("FinishLine", 0), std::string::npos) << rCall;
}

TEST_F(OvActorPlayerControlTest, StealthPostureSwapsOnlyOnASteadyController)
{
    Control();
    m_pActor->m_AIManager.Stealth = 1;
    // The stealth flag is already on, but the swap waits while the state is blending in. The
    // request is not lost: the same flag starts MOVE_TO_STEALTH on the update after the state is
    // set to RUNNING.
    m_pController->GetFirstActiveState()->m_uiStatus = OV_ACSTATE_BLENDING_IN;
    m_pActor->UpdateStateMachines();
    EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_MOVING);
    m_pController->GetFirstActiveState()->m_uiStatus = OV_ACSTATE_RUNNING;
    m_pActor->UpdateStateMachines();
    EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_MOVE_TO_STEALTH);
}

TEST_F(OvActorPlayerControlTest, AWalkTakesSpeedAsTheBodyTurnsToItsWay)
{
    // The body faces +z. A walk more than 90 degrees away turns it on the spot first.
    Control();
    m_pActor->MaxSpeedMps = 3.0f;
    // The speed is the maximum times the part of the walk direction that lies along the facing,
    // with 0 as the floor: (0.6, 0.8) gives 3 * 0.8 = 2.4, (1, 0) gives 0, and the two directions
    // behind would be negative and also give 0.
    struct Case
    {
        float x, z, fSpeed;
    } cases[] = {{0, 1, 3}, {0.6f, 0.8f, 2.4f}, {1, 0, 0}, {-0.6f, -0.8f, 0}, {0, -1, 0}};
    for (const Case& c : cases)
    {
        Input().move[0] = c.x;
        Input().move[2] = c.z;
        m_pActor->UpdateStateMachines();
        EXPECT_NEAR(m_pActor->TargetSpeedMps, c.fSpeed, 1e-5f) << c.x << ", " << c.z;
    }
}

TEST_F(OvActorPlayerControlTest, TheMoveInputBecomesTheTargetSpeedAndFacing)
{
    Control();
    m_pActor->MaxSpeedMps = 4.0f;
    m_App.m_fFrameTime = 0.25f;
    // The length of the input sets the speed and its direction the facing: (0.3, 0.4) has length
    // 0.5, so it asks for 4 * 0.5 = 2 m/s towards (0.6, 0.8).
    Input().move[0] = 0.3f;
    Input().move[2] = 0.4f;
    m_pActor->UpdateStateMachines();
    // The body faces +z: the walk takes 0.8 of its 2 m/s until the body faces (0.6, 0.8).
    EXPECT_FLOAT_EQ(m_pActor->TargetSpeedMps, 1.6f);
    EXPECT_FLOAT_EQ(m_pActor->m_vDesiredFacing.x, 0.6f);
    EXPECT_FLOAT_EQ(m_pActor->m_vMoveDirection.z, 0.8f);
    EXPECT_EQ(m_pActor->m_fMoveInputTime, 0.25f);
    m_pActor->UpdateStateMachines();
    EXPECT_EQ(m_pActor->m_fMoveInputTime, 0.5f);
    EXPECT_EQ(m_pActor->m_fNoMoveInputTime, 0.0f);

    // A tiny frame delta asks for no speed; RESTING or DEATH means no movement.
    m_App.m_fFrameTime = 1.1920929e-7f;
    m_pActor->UpdateStateMachines();
    EXPECT_EQ(m_pActor->TargetSpeedMps, 0.0f);
    m_App.m_fFrameTime = 0.25f;
    for (int32_t iTop : {OV_ACTOR_ACTION_RESTING, OV_ACTOR_ACTION_DEATH})
    {
        Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 0);
        Actions().ChangeState(iTop, iTop == OV_ACTOR_ACTION_DEATH ? 2 : 1);
        if (Actions().GetTopId() != iTop)
            continue;   // DEATH without its animation ends at once
        // Started from 0, the timer shows exactly one frame of 0.25. The move is still held, yet
        // it counts as none here, so m_fMoveInputTime falls back to 0.
        m_pActor->m_fNoMoveInputTime = 0.0f;
        Behaviours().GetTop()->Update();
        EXPECT_EQ(m_pActor->TargetSpeedMps, 0.0f);
        EXPECT_EQ(m_pActor->m_fNoMoveInputTime, 0.25f);
        EXPECT_EQ(m_pActor->m_fMoveInputTime, 0.0f);
    }
}

// The keys walk by the camera's axes; a swing of the camera round cover is
// turned back out of the walk, so the walk goes where it was pressed.
TEST_F(OvActorPlayerControlTest, TheWalkTurnsBackByTheCamerasSwingRoundCover)
{
    Control();
    m_pActor->MaxSpeedMps = 4.0f;
    m_App.m_fFrameTime = 0.25f;
    const struct Case
    {
        // The expected walk is x * cos + z * sin and z * cos - x * sin of the turn. For 30
        // degrees, (0.6, 0.8) becomes about (0.920, 0.393), which leaves 4 * 0.393 = 1.57 m/s
        // along the facing.
        float fTurn, fMoveX, fMoveZ, fWalkX, fWalkZ;
    } cases[] = {
        // The camera swung 90 degrees x toward z: its forward +z was +x before.
        {1.5707964f, 0.0f, 1.0f, 1.0f, 0.0f},
        {-1.5707964f, 0.0f, 1.0f, -1.0f, 0.0f},
        {0.5235988f, 0.6f, 0.8f, 0.6f * 0.8660254f + 0.8f * 0.5f, 0.8f * 0.8660254f - 0.6f * 0.5f},
        {0.0f, 0.6f, 0.8f, 0.6f, 0.8f},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.fTurn);
        m_Services.m_fWalkAxesTurn = t.fTurn;
        Input().move[0] = t.fMoveX;
        Input().move[2] = t.fMoveZ;
        m_pActor->UpdateStateMachines();
        EXPECT_NEAR(m_pActor->m_vMoveDirection.x, t.fWalkX, 1e-5f);
        EXPECT_NEAR(m_pActor->m_vMoveDirection.z, t.fWalkZ, 1e-5f);
        EXPECT_NEAR(m_pActor->m_vDesiredFacing.x, t.fWalkX, 1e-5f);
        // The body still faces +z: the speed is the turned walk's share along it.
        EXPECT_NEAR(m_pActor->TargetSpeedMps, 4.0f * std::max(t.fWalkZ, 0.0f), 1e-4f);
    }
    // Standing, nothing turns.
    Input().move[0] = Input().move[2] = 0.0f;
    m_pActor->UpdateStateMachines();
    EXPECT_EQ(m_pActor->m_vMoveDirection.LengthSquared(), 0.0f);
}

TEST_F(OvActorPlayerControlTest, WithTheClimbPromptUpTheButtonClimbsInsteadOfInteracting)
{
    // The wall is a real mesh triangle with a material of its own, unlike the blank m_Triangle
    // used by Ledges. It is 2 m wide and 1 m high, which matches the extents set for the wall
    // region.
    OvNavTestMesh wall;
    OvPackCollMeshInput input;
    input.m_Materials = {{"Climb", 0x400u, 0}};
    input.m_Triangles = {OvNavTri({-1, 0, 2}, {-1, 1, 2}, {1, 1, 2}, 0)};
    wall.Build(input);
    Control();
    OvActorPhysics& rPhysics = m_pActor->m_Physics;
    rPhysics.m_Results.m_fWallDistance = 1.0f;
    rPhysics.m_Results.m_WallRegion.m_pTriangle = wall->GetTriangle(0);
    rPhysics.m_Results.m_WallRegion.m_vExtents = OvVector3(2, 1, 0);
    ASSERT_TRUE(OvActorState_Action_CLIMB_1M::CanClimb(m_pActor));
    m_Services.m_bMessage = true;
    m_pActor->SetFocusObject(m_pModel);
    m_pActor->UpdateStateMachines();
    EXPECT_EQ(m_Services.m_Calls, (std::vector<std::string>{"ShowClimbIcon 1"})) << "the prompt";
    m_Services.m_Calls.clear();
    Input().pressed[0] = 1.0f;
    m_pActor->UpdateStateMachines();
    EXPECT_TRUE(m_Services.m_Calls.empty()) << "no interaction";
    EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_CLIMB_1M);
    // The wall is a local and is destroyed before the fixture's actor, so the climb is ended while
    // its triangle still exists.
    Actions().Clear();
}
