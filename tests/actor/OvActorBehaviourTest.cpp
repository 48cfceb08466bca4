// The simple behaviours: DEFAULT's hand-over, PATROL and GUARD sensing, WAIT's
// stand, interaction and stealth start, FACE's eased turn and hand-over to
// WAIT, DEAD's presentation and player-death signal, and the target queries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actor/OvActorState_Behaviour_Simple.h"
#include "physics/OvCollMeshTriangle.h"
#include "physics/OvCollShapeBox.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvCollisionObject.h"
#include "physics/OvPhysicsManager.h"
#include "render/OvSgEntityNode.h"

#include "OvActorTestFixture.h"
#include "OvActorTestGame.h"

namespace
{
// Drives an actor's behaviour machine and checks what entering or updating a behaviour leaves on
// the action machine, the actor's fields, the model node and the recorded service calls. The
// fixture registers the actions and behaviours, installs fake game services in global slots and
// puts the actor at the origin. A test then names the animation states its actions need, enters a
// behaviour through ChangeState and steps it with UpdateStateMachines, which takes its time step
// from m_App.m_fFrameTime. Several tests run a table of cases on the same actor, so each pass
// resets what the previous one left behind.
constexpr float kDeg = 0.017453292f;

class OvActorBehaviourTest : public OvActorTest
{
protected:
    OvActorBehaviourTest()
    {
        RegisterActions();
        for (OvActorStateBase* pState : std::initializer_list<OvActorStateBase*>{
                 new OvActorState_Behaviour_DEFAULT, new OvActorState_Behaviour_PATROL,
                 new OvActorState_Behaviour_GUARD, new OvActorState_Behaviour_WAIT, new OvActorState_Behaviour_FACE,
                 new OvActorState_Behaviour_DEAD})
            Behaviours().RegisterState(pState);
        // Both global slots point into this fixture's own members, so the destructor has to empty
        // them before m_Game and m_Services go away. Otherwise the next user of the slots would
        // reach destroyed objects.
        OvGetScriptGameServices().m_pAdventureGame = &m_Game;
        OvSetActorGameServices(&m_Services);
        m_pActor->BindSensorParams();
        m_pModel->m_uiBaseFlags |= Bnf_Enabled;
        // The game's actor list starts at the test actor; a test adds another actor by linking it
        // through m_pNextInstance.
        m_Game.m_pFirst = m_pActor;
        Place(OvVector3());
    }
    ~OvActorBehaviourTest() override
    {
        // Only a test that made a box gets here. The box leaves the physics world before it is
        // deleted, so the world never holds a pointer to freed memory; this also means it must be
        // in the world when the test ends.
        if (m_pBox)
        {
            OvPhysicsManager::GetCurrent()->m_World.RemoveObject(m_pBox);
            delete m_pBox;
        }
        OvGetScriptGameServices().m_pAdventureGame = nullptr;
        OvSetActorGameServices(nullptr);
    }
    ActorStateMachine& Actions() { return m_pActor->m_ActionMachine; }
    ActorStateMachine& Behaviours() { return m_pActor->m_BehaviourMachine; }
    // Row 3 of the matrix is the translation. The world matrices are refreshed at once, because no
    // frame runs between making a node and a behaviour reading its world position.
    OvSgTransformNode* NodeAt(const OvVector3& position)
    {
        auto* pNode = Keep(new OvSgTransformNode);
        OvMatrix44& rLocal = *pNode->GetLocalMatrixForWrite();
        rLocal.SetRow(3, position);
        pNode->RefreshWorldMatricesTree(1, 0);
        return pNode;
    }

    FakeAdventureGame m_Game;
    RecordingGameServices m_Services;
    OvCollisionObject* m_pBox = nullptr;
};
}  // namespace

TEST_F(OvActorBehaviourTest, DefaultMakesSureOfMovingThenHandsOverToTheSavedBehaviour)
{
    AnimStates({"_Move"});
    // The saved behaviour is what DEFAULT hands over to. It happens at the next update and not on
    // entry, so DEFAULT is still on top right after ChangeState, and GUARD then takes its place,
    // leaving depth 1.
    m_pActor->SaveGame_Behaviour = OV_ACTOR_BEHAVIOUR_GUARD;
    ASSERT_EQ(Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_DEFAULT, 2), 1);
    EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_MOVING);
    EXPECT_EQ(Behaviours().GetTopId(), OV_ACTOR_BEHAVIOUR_DEFAULT);
    m_pActor->UpdateStateMachines();
    EXPECT_EQ(Behaviours().GetTopId(), OV_ACTOR_BEHAVIOUR_GUARD);
    EXPECT_EQ(Behaviours().GetDepth(), 1u);
    // With MOVING already on top nothing more is pushed.
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_DEFAULT, 1);
    EXPECT_EQ(Actions().GetDepth(), 1u);
}

TEST_F(OvActorBehaviourTest, PatrolAndGuardSenseFoesEachUpdate)
{
    OvSgActorNode* pFoe = NewActor();
    // Five units along +Z, straight ahead of an actor standing at the origin.
    pFoe->SetTransformNode(NodeAt(OvVector3(0, 0, 5)));
    pFoe->GetTransformNode()->m_uiBaseFlags |= Bnf_Enabled;
    pFoe->m_uiRelationshipToHumanPlayer = 1;
    // Links the foe into the list that begins at m_Game.m_pFirst.
    m_pActor->m_pNextInstance = pFoe;
    for (int32_t iBehaviour : {OV_ACTOR_BEHAVIOUR_PATROL, OV_ACTOR_BEHAVIOUR_GUARD})
    {
        // Clears the last detection, so that GUARD has to find the foe itself and cannot pass on
        // what PATROL left in the sensor.
        m_pActor->m_AIManager.m_aSensors[0].m_pDetected = nullptr;
        Behaviours().ChangeState(iBehaviour, 0);
        m_pActor->UpdateStateMachines();
        EXPECT_EQ(m_pActor->m_AIManager.m_aSensors[0].m_pDetected, pFoe) << iBehaviour;
    }
}

TEST_F(OvActorBehaviourTest, WaitLeavesARunningDropAndReplacesAClimbByMoving)
{
    AnimStates({"_Move", "_ClimbUp1m", "_ClimbDown1m"});
    // The ledge actions need a region to stay: a wall and a drop face of any triangle.
    OvCollMeshTriangle triangle{};
    OvActorPhysics& rPhysics = m_pActor->m_Physics;
    rPhysics.m_Results.m_WallRegion.m_pTriangle = rPhysics.m_Results.m_DropRegion.m_pTriangle = &triangle;
    rPhysics.m_Results.m_WallRegion.m_vExtents = rPhysics.m_Results.m_DropRegion.m_vExtents = OvVector3(2, 1, 0);
    // Each pair holds the action on top before WAIT and the one expected after it. CLIMB_1M over
    // MOVING collapses to MOVING alone, depth 1; DROP_1M stays on top with MOVING beneath it,
    // depth 2.
    for (auto [iTop, iAfter] : {std::pair{OV_ACTOR_ACTION_CLIMB_1M, OV_ACTOR_ACTION_MOVING},
                                std::pair{OV_ACTOR_ACTION_DROP_1M, OV_ACTOR_ACTION_DROP_1M}})
    {
        ASSERT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 0), 1);
        ASSERT_EQ(Actions().ChangeState(iTop, 2), 1);
        // With Stealth at 0, WAIT has no cause to push MoveToStealth, which would upset the depths
        // checked below.
        m_pActor->m_AIManager.Stealth = 0;
        Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_WAIT, 0);
        EXPECT_EQ(Actions().GetTopId(), iAfter);
        EXPECT_EQ(Actions().GetDepth(), iAfter == OV_ACTOR_ACTION_MOVING ? 1u : 2u);
    }
}

TEST_F(OvActorBehaviourTest, WaitStandsFacingForwardAndInteractsOnlyIn2dMode)
{
    AnimStates({"_Move", "_IdleToCrouch", "_CreepMove"});
    // The facing is given with length 2 on purpose: the -1 expected below shows that WAIT stores a
    // unit vector and not the raw direction.
    Place(OvVector3(1, 0, 1), OvVector3(0, 0, -2));
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_WAIT, 0);
    OvSgTransformNode* pFocus = NodeAt(OvVector3());
    m_pActor->m_FocusCandidates.Append(pFocus);
    m_Services.m_bMessage = true;
    struct Case
    {
        bool b2d;
        bool bHighlight;
        float fButton;
        bool bSends;
        bool bFocus;
    };
    // Only the second row sends: 2D mode, no highlight, button down. In the first row neither 2D
    // nor highlight is on, so not even the focus choice runs. The third has the button up, and the
    // last two have the highlight on, which lets the focus choice run but blocks the interaction,
    // with or without 2D mode.
    const Case cases[] = {{false, false, 1.0f, false, false}, {true, false, 1.0f, true, true},
                          {true, false, 0.0f, false, true},   {false, true, 1.0f, false, true},
                          {true, true, 1.0f, false, true}};
    for (const Case& c : cases)
    {
        // The recorded calls and the focus object are cleared in each pass, so a result can only
        // come from the row being tested.
        m_Services.m_Calls.clear();
        m_pActor->SetFocusObject(nullptr);
        m_Services.m_b2d = c.b2d;
        m_Services.m_bHighlight = c.bHighlight;
        m_pActor->m_ControlInput.pressed[0] = c.fButton;
        // Both speeds start above zero, so the zero read after the update shows that WAIT stops
        // the actor each time and not just on entry.
        m_pActor->CurrentSpeedMps = m_pActor->TargetSpeedMps = 3.0f;
        m_pActor->UpdateStateMachines();
        EXPECT_EQ(m_pActor->CurrentSpeedMps + m_pActor->TargetSpeedMps, 0.0f);
        EXPECT_EQ(m_pActor->m_vDesiredFacing.z, -1.0f) << "normalised forward";
        EXPECT_EQ(m_pActor->m_vMoveDirection.z, -1.0f);
        EXPECT_EQ(!m_Services.m_Calls.empty(), c.bSends);
        EXPECT_EQ(m_pActor->m_pFocusObject == pFocus, c.bFocus) << "the focus choice ran";
    }

    // In stealth, with the controller settled, WAIT pushes MoveToStealth over MOVING.
    m_Services.m_b2d = false;
    m_pActor->m_AIManager.Stealth = 1;
    ControllerFrame();
    // Between the two updates only this status changes, so the push seen after the second one is
    // due to the controller state having reached RUNNING.
    m_pController->GetFirstActiveState()->m_uiStatus = OV_ACSTATE_BLENDING_IN;
    m_pActor->UpdateStateMachines();
    EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_MOVING) << "not settled";
    m_pController->GetFirstActiveState()->m_uiStatus = OV_ACSTATE_RUNNING;
    m_pActor->UpdateStateMachines();
    EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_MOVE_TO_STEALTH);
    EXPECT_EQ(Actions().GetDepth(), 2u);
}

TEST_F(OvActorBehaviourTest, TargetQueriesPreferTheSavedTargetAndReadActorsThroughTheirTransform)
{
    OvActorState_Behaviour_WAIT* pState = nullptr;
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_WAIT, 0);
    pState = dynamic_cast<OvActorState_Behaviour_WAIT*>(Behaviours().GetTop());
    ASSERT_NE(pState, nullptr);
    OvActorAIManager& rAI = m_pActor->m_AIManager;
    OvVector3 position;
    // Starts at 5 so that the 0 checked below must have been written by the query, even though it
    // returns false.
    int32_t iSub = 5;
    EXPECT_FALSE(GetActorTargetPosition(pState, position, &iSub));
    EXPECT_EQ(iSub, 0) << "IDLE";
    EXPECT_FALSE(ActorTargetIsAhead(pState));

    OvSgTransformNode* pAhead = NodeAt(OvVector3(0, 0, 4));
    OvSgTransformNode* pBehind = NodeAt(OvVector3(0, 0, -4));
    // The ordinary target lies behind and stays set. When a saved target ahead is added, the
    // answer flips to true, which shows that the saved one is asked first.
    OvActorAIManager::SetNode(rAI.TargetNode, pBehind);
    EXPECT_FALSE(ActorTargetIsAhead(pState));
    OvActorAIManager::SetNode(rAI.SaveTargetNode, pAhead);
    EXPECT_TRUE(ActorTargetIsAhead(pState));
    ASSERT_TRUE(GetActorTargetPosition(pState, position, &iSub));
    EXPECT_EQ(position.z, 4.0f);

    // An actor target gives its transform node's position.
    OvSgActorNode* pOther = NewActor();
    pOther->SetTransformNode(NodeAt(OvVector3(2, 0, 0)));
    OvActorAIManager::SetNode(rAI.SaveTargetNode, pOther);
    ASSERT_TRUE(GetActorTargetPosition(pState, position, &iSub));
    EXPECT_EQ(position.x, 2.0f);
    // Another kind of node: IDLE and false.
    auto* pPlain = Keep(new OvSgNode);
    OvActorAIManager::SetNode(rAI.SaveTargetNode, pPlain);
    // Back to a value other than 0, so that the failed query has to write IDLE again.
    iSub = 5;
    EXPECT_FALSE(GetActorTargetPosition(pState, position, &iSub));
    EXPECT_EQ(iSub, 0);

    // The first actor among the children in child order.
    EXPECT_EQ(FindActorUnderTarget(pState), nullptr);
    OvSgActorNode* pFirst = NewActor();
    OvSgActorNode* pSecond = NewActor();
    // A plain node comes first among the children, so the search has to pass over what is not an
    // actor before it settles on pFirst.
    pPlain->AddChild(Keep(new OvSgNode));
    pPlain->AddChild(pFirst);
    pPlain->AddChild(pSecond);
    EXPECT_EQ(FindActorUnderTarget(pState), pFirst);
    pPlain->RemoveFromTree(1, 0);
    for (OvSgNode* p : {static_cast<OvSgNode*>(pFirst), static_cast<OvSgNode*>(pSecond)})
        p->RemoveFromTree(1, 0);
}

TEST_F(OvActorBehaviourTest, FaceEasesTowardsTheTargetAndThenWaits)
{
    AnimStates({"_Move"});
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_WAIT, 0);
    // A target on +X seen from the origin while facing +Z asks for a turn of 90 degrees.
    OvActorAIManager::SetNode(m_pActor->m_AIManager.TargetNode, NodeAt(OvVector3(5, 0, 0)));
    m_pActor->m_fFaceDuration = 1.0f;
    // A value that is neither the 0.05 FACE sets for the turn nor the 0 left by its Exit, so both
    // writes show.
    m_pActor->AnimDepth = 0.3f;
    ASSERT_EQ(Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_FACE, 1), 1);
    EXPECT_EQ(m_pActor->AnimMotion, 0u) << "a 90 degree turn";
    EXPECT_EQ(m_pActor->AnimDepth, 0.05f);
    EXPECT_EQ(m_pActor->m_bTurnOnSpotAllowed, 0u);
    // Half of the 1 second duration. The ease is at its midpoint there, so the model has turned 45
    // of the 90 degrees and its forward row is about (0.707, 0, 0.707).
    m_App.m_fFrameTime = 0.5f;
    m_pActor->UpdateStateMachines();
    // A reference to the live matrix, so the later checks through it see each further update.
    const OvMatrix44& rLocal = *m_pModel->GetLocalMatrix();
    EXPECT_NEAR(rLocal.m[2][0], sinf(45.0f * kDeg), 1e-5f) << "halfway";
    EXPECT_NEAR(rLocal.m[2][2], cosf(45.0f * kDeg), 1e-5f);
    // The node's pause holds the timer.
    m_pActor->m_uiBaseFlags |= Bnf_Paused;
    m_pActor->UpdateStateMachines();
    EXPECT_NEAR(rLocal.m[2][0], sinf(45.0f * kDeg), 1e-5f);
    m_pActor->m_uiBaseFlags &= ~Bnf_Paused;
    m_pActor->UpdateStateMachines();
    EXPECT_NEAR(rLocal.m[2][0], 1.0f, 1e-6f) << "exactly at the end";
    EXPECT_NEAR(rLocal.m[2][2], 0.0f, 1e-6f);
    // The update that completes the turn also hands over to WAIT and saves WAIT as the behaviour,
    // so a saved game does not resume in FACE.
    EXPECT_EQ(Behaviours().GetTopId(), OV_ACTOR_BEHAVIOUR_WAIT);
    EXPECT_EQ(m_pActor->SaveGame_Behaviour, OV_ACTOR_BEHAVIOUR_WAIT);
    EXPECT_EQ(m_pActor->AnimMotion, 1u) << "Exit restores";
    EXPECT_EQ(m_pActor->AnimDepth, 0.0f);
    EXPECT_EQ(m_pActor->m_bTurnOnSpotAllowed, 1u);

    // A target already ahead keeps AnimMotion and AnimDepth.
    Place(OvVector3());
    // The target is 0.1 to the side at a distance of 5, about 1.1 degrees off, which counts as
    // already ahead.
    OvActorAIManager::SetNode(m_pActor->m_AIManager.TargetNode, NodeAt(OvVector3(0.1f, 0, 5)));
    m_pActor->AnimDepth = 0.3f;
    ASSERT_EQ(Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_FACE, 1), 1);
    EXPECT_EQ(m_pActor->AnimMotion, 1u);
    EXPECT_EQ(m_pActor->AnimDepth, 0.3f);
}

TEST_F(OvActorBehaviourTest, DeathColoursTheEntityByCauseAndStopsTheActor)
{
    AnimStates({"_Move", "_death"});
    struct Case
    {
        uint32_t uiCause;
        const char* pcEvent;
        // The expected blue factor of the entity's glow colour; 1 means that this cause leaves
        // blue at full strength.
        float fGlowBlue;
        int32_t iList;
    };
    Dialogue();
    m_Services.m_bAmbient = false;
    // Causes 1, 2 and 6 share one event and differ in the glow: blue is 0, 1 and 0.75. Cause 5
    // raises its event but leaves the render list at 0, and cause 0 changes nothing and raises no
    // event.
    const Case cases[] = {{0, nullptr, 1.0f, 0},          {1, "DeathByBeam", 0.0f, 34},
                          {2, "DeathByBeam", 1.0f, 34},   {3, "DeathByElectricity", 1.0f, 34},
                          {4, "DeathBySting", 0.0f, 34},  {5, "DeathByExplosion", 1.0f, 0},
                          {6, "DeathByBeam", 0.75f, 34}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uiCause);
        // A new entity for each cause, so the glow and list override set for one cannot carry over
        // to the next.
        auto* pEntity = Keep(new OvSgEntityNode);
        m_pActor->SetTransformNode(pEntity);
        m_Script.m_Calls.clear();
        m_pActor->m_uiDeathCause = c.uiCause;
        // The previous pass ended in death, so the action machine is put back to MOVING before the
        // behaviour is entered again.
        Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 0);
        ASSERT_EQ(Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_DEAD, 0), 1);
        EXPECT_EQ(pEntity->m_State.m_Colours.GlowColourMul.z, c.fGlowBlue);
        EXPECT_EQ(pEntity->RenderListOverride, c.iList);
        // Forced: it reaches the dialogue script while ambient dialogue is off.
        EXPECT_EQ(m_Script.m_Calls, c.pcEvent ? std::vector<std::string>{c.pcEvent} : std::vector<std::string>{});
    }

    // A model node that is not an entity skips both; the rest of the death runs.
    m_pActor->SetTransformNode(m_pModel);
    m_pActor->m_uiDeathCause = 1;
    Callback();
    // Emptied after the callback is set up, so anything recorded from here on would come from the
    // death itself, be it an event or the callback being run.
    m_Script.m_Calls.clear();
    OvActorAIManager::SetNode(m_pActor->m_AIManager.SaveTargetNode, NodeAt(OvVector3()));
    // These four switches start at 0 so that the ones read afterwards prove that DEAD turns
    // collision, response, floor sticking and gravity back on.
    m_pActor->m_Physics.PhysicsCollision = m_pActor->m_Physics.PhysicsResponse = 0;
    m_pActor->StickToFloor = m_pActor->Gravity = 0;
    m_pActor->CurrentSpeedMps = 2.0f;
    // Whatever actions were asked for before, DEATH must end up alone on the stack, hence the
    // depth of 1 below.
    Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 0);
    Actions().ChangeState(OV_ACTOR_ACTION_JUMP_2M, 2);
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_DEAD, 0);
    EXPECT_FALSE(m_pActor->HasCallback()) << "dropped without a call";
    EXPECT_TRUE(m_Script.m_Calls.empty()) << "no event without an entity";
    EXPECT_EQ(m_pActor->m_AIManager.SaveTargetNode, nullptr);
    EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_DEATH);
    EXPECT_EQ(Actions().GetDepth(), 1u);
    EXPECT_EQ(m_pActor->m_Physics.PhysicsCollision, 1u);
    EXPECT_EQ(m_pActor->m_Physics.PhysicsResponse, 1u);
    EXPECT_EQ(m_pActor->StickToFloor + m_pActor->Gravity, 2u);
    EXPECT_EQ(m_pActor->CurrentSpeedMps, 0.0f);
}

TEST_F(OvActorBehaviourTest, DeathSignalsThePlayersDeathOnAHitAheadOrAHeldDeathAnimation)
{
    AnimStates({"_Move", "_death"});
    OvCollisionCache::Install();
    ASSERT_EQ(Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_DEAD, 0), 1);
    // In steps of 0.5 s, two updates reach 1.0 s, short of the 1.1 s at which the ray starts; the
    // third reaches 1.5 s and is the first that can hit the box.
    m_App.m_fFrameTime = 0.5f;
    m_pActor->UpdateStateMachines();
    m_pActor->UpdateStateMachines();
    EXPECT_TRUE(m_Services.m_Calls.empty()) << "1.0 s, nothing ahead";
    // A box 1.5 m ahead: from 1.1 s the forward ray hits it.
    m_pBox = new OvCollisionObject;
    m_pBox->SetShape(new OvCollShapeBox(OvVector3(0.5f, 0.5f, 0.5f)));
    OvMatrix44 at;
    at.SetRow(3, OvVector3(0, 0.1f, 1.5f));
    m_pBox->SetTransform(at, true);
    OvPhysicsManager::GetCurrent()->m_World.AddObject(m_pBox);
    m_pActor->UpdateStateMachines();
    EXPECT_EQ(m_Services.m_Calls, (std::vector<std::string>{"OnPlayerDeath"}));

    // Nothing ahead, but a busy DEATH on top: every frame.
    OvPhysicsManager::GetCurrent()->m_World.RemoveObject(m_pBox);
    m_Services.m_Calls.clear();
    // The mode is set by hand in place of playing the death animation to its held end.
    Actions().GetTop()->m_iMode = OV_ACTOR_STATE_BUSY;
    m_pActor->UpdateStateMachines();
    m_pActor->UpdateStateMachines();
    EXPECT_EQ(m_Services.m_Calls.size(), 2u);
    // The fixture's destructor takes the box out of the world before deleting it, so it has to be
    // back in there.
    OvPhysicsManager::GetCurrent()->m_World.AddObject(m_pBox);
}
