// The actor node's Init: the prototype tables with their names, derived kinds'
// own states, the first requests, and an actor without a definition.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "actor/OvActorAudio.h"
#include "actor/OvActorState_Behaviour_Simple.h"
#include "anim/OvSgAnimStreamNode.h"
#include "anim/OvSgAnimatorNode.h"

#include "core/OvNodeBase.h"
#include "render/OvSgEntityNode.h"
#include "script/OvLuaScriptManager.h"
#include "render/OvSgRenderNode.h"

#include "OvActorTestFixture.h"
#include "OvActorTestGame.h"

namespace
{
// A PATROL state that differs from its base by name alone. It sets no id of its own, so it takes
// the base's and competes for the same slot in the behaviour table.
class DerivedPatrol : public OvActorState_Behaviour_PATROL
{
public:
    // The inherited clone could not know this type; without the override a copy would fall back to
    // the plain PATROL state and its name.
    OvActorStateBase* Clone() const override { return new DerivedPatrol; }
    const char* GetName() const override { return "DerivedPatrol"; }
};

// The adventure game's camera reset goes into the services' call list, so the
// order of the two is visible.
class CameraRecordingGame : public FakeAdventureGame
{
public:
    // Keeps a reference to the caller's list, so the list must outlive the game. The cut-scene
    // test declares its services before the game, and locals are destroyed in reverse order.
    explicit CameraRecordingGame(std::vector<std::string>& rCalls) : m_rCalls(rCalls) {}
    void ResetPlayerCamera(int32_t iMode) override { m_rCalls.push_back("ResetPlayerCamera " + std::to_string(iMode)); }
    std::vector<std::string>& m_rCalls;
};

// A state that notes its exit in a shared list.
class ExitRecordingState : public OvActorStateBase
{
public:
    // Label and list are held as pointers, so a clone writes to the same list as the prototype it
    // came from.
    ExitRecordingState(int32_t iId, const char* pcLabel, std::vector<std::string>* pExits)
        : m_pcLabel(pcLabel), m_pExits(pExits)
    {
        m_iId = iId;
    }
    OvActorStateBase* Clone() const override { return new ExitRecordingState(m_iId, m_pcLabel, m_pExits); }
    void Exit(OvActorStateBase* pNext) override
    {
        // Noted before the base runs, so the list holds the order in which exits begin.
        m_pExits->push_back(m_pcLabel);
        OvActorStateBase::Exit(pNext);
    }
    const char* m_pcLabel;
    std::vector<std::string>* m_pExits;
};

class OvSgActorNodeInitTest : public OvActorTest
{
protected:
    // Hands the actor its definition, transform node and controller directly, so a test needs no
    // parent node for them. Init is left to the test, which can first dirty fields or register
    // states.
    OvSgActorNode* FreshActor()
    {
        OvSgActorNode* pActor = Keep(new OvSgActorNode);
        pActor->SetDefinition(m_pDef);
        pActor->SetTransformNode(m_pModel);
        pActor->SetAnimController(m_pController);
        return pActor;
    }
};
}  // namespace

TEST_F(OvSgActorNodeInitTest, InitRegistersThePlainActorsStatesByNameAndId)
{
    OvSgActorNode* pActor = FreshActor();
    // Set to values Init has to overwrite; the checks at the end expect a zero delta and
    // AnimMotion 1, which could otherwise hold by default.
    pActor->m_vLastDelta = OvVector3(1, 2, 3);
    pActor->AnimMotion = 0;
    ASSERT_EQ(pActor->Init(), 1);
    // Ids run with gaps (4, 5 and 12 have no entry), and the names are compared character for
    // character, including the uneven spellings such as TURN90_R and MoveToStealth.
    const std::pair<int32_t, const char*> actions[] = {
        {0, "OV_ACTOR_ACTION_RESTING"},       {1, "OV_ACTOR_ACTION_MOVING"},
        {2, "OV_ACTOR_ACTION_STEP_LEFT"},     {3, "OV_ACTOR_ACTION_STEP_RIGHT"},
        {6, "OV_ACTOR_ACTION_STEP_BACK"},     {7, "OV_ACTOR_ACTION_TURN_90_L"},
        {8, "OV_ACTOR_ACTION_TURN90_R"},      {9, "OV_ACTOR_ACTION_TURN_180_L"},
        {10, "OV_ACTOR_ACTION_TURN_180_R"},   {11, "OV_ACTOR_ACTION_WOBBLE_FRONT"},
        {13, "OV_ACTOR_ACTION_MoveToStealth"}, {14, "OV_ACTOR_ACTION_StealthToMove"},
        {15, "OV_ACTOR_ACTION_STEALTH"},      {16, "OV_ACTOR_ACTION_CLIMB_1M"},
        {17, "OV_ACTOR_ACTION_DROP_1M"},      {20, "OV_ACTOR_ACTION_JUMP_2M"},
        {23, "OV_ACTOR_ACTION_INTERACT_1M"},  {27, "OV_ACTOR_ACTION_DEATH"}};
    // The id count is the size of the table, not the number of states in it: 41 slots, of which 18
    // are filled. It is asserted because the loop below indexes up to it.
    ASSERT_EQ(pActor->m_ActionMachine.GetIdCount(), 41u);
    uint32_t uiActions = 0;
    for (int32_t i = 0; i < 41; ++i)
        uiActions += pActor->m_ActionMachine.GetPrototype(i) ? 1u : 0u;
    // Together with the loop below this closes the set: 18 listed ids are each found, and 18 slots
    // are filled in all, so no unlisted id has a state.
    EXPECT_EQ(uiActions, 18u);
    for (auto [iId, pcName] : actions)
    {
        const OvActorStateBase* pState = pActor->m_ActionMachine.GetPrototype(iId);
        // Stops the test before the null pointer is used; the id in the message tells which entry
        // is absent.
        ASSERT_NE(pState, nullptr) << iId;
        EXPECT_STREQ(pState->GetName(), pcName);
        EXPECT_EQ(pState->m_iId, iId);
    }
    // The same check for behaviours: 12 entries, the highest id 26, hence a table of 27 slots.
    // Adding a state means changing this list and the total below it.
    const std::pair<int32_t, const char*> behaviours[] = {
        {0, "OvActorBehaviour::HUMANCONTROL"}, {1, "OvActorBehaviour::DEFAULT"},
        {2, "OvActorBehaviour::PATROL"},       {3, "OvActorBehaviour::GUARD"},
        {8, "OvActorBehaviour::DEAD"},         {9, "OvActorBehaviour::FOLLOW"},
        {10, "OvActorBehaviour::WAIT"},        {12, "OvActorBehaviour::PATHFINDTO"},
        {13, "OvActorBehaviour::MOVE"},        {14, "OV_ACTOR_BEHAVIOUR_MOVE_AWAY"},
        {25, "OvActorBehaviour::FACE"},        {26, "OvActorBehaviour::MOVE_NEARBY"}};
    ASSERT_EQ(pActor->m_BehaviourMachine.GetIdCount(), 27u);
    uint32_t uiBehaviours = 0;
    for (int32_t i = 0; i < 27; ++i)
        uiBehaviours += pActor->m_BehaviourMachine.GetPrototype(i) ? 1u : 0u;
    EXPECT_EQ(uiBehaviours, 12u);
    for (auto [iId, pcName] : behaviours)
    {
        const OvActorStateBase* pState = pActor->m_BehaviourMachine.GetPrototype(iId);
        ASSERT_NE(pState, nullptr) << iId;
        EXPECT_STREQ(pState->GetName(), pcName);
        EXPECT_EQ(pState->m_iId, iId);
    }
    // The first requests were pushes.
    EXPECT_EQ(pActor->m_ActionMachine.GetBottom()->m_iId, OV_ACTOR_ACTION_RESTING);
    // DEFAULT is on top at depth 1, so Init's requests left no other behaviour beneath it.
    EXPECT_EQ(pActor->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_DEFAULT);
    EXPECT_EQ(pActor->m_BehaviourMachine.GetDepth(), 1u);
    // Ids without a state change nothing.
    for (int32_t iId : {4, 7, 11})
    {
        // 4, 7 and 11 lie inside the 27 slots, so this covers an empty slot and not an id out of
        // range. The return value 0 reports the refusal and the top stays as it was.
        EXPECT_EQ(pActor->m_BehaviourMachine.ChangeState(iId, 1), 0) << iId;
        EXPECT_EQ(pActor->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_DEFAULT);
    }
    EXPECT_EQ(pActor->AnimMotion, 1u);
    EXPECT_EQ(pActor->m_vLastDelta.LengthSquared(), 0.0f);
    // Compares addresses, not contents: the sensor points into the actor's definition, so the
    // definition has to stay alive while the sensor uses it.
    EXPECT_EQ(pActor->m_AIManager.m_aSensors[5].m_pParams, &m_pDef->m_aSensors[5]);
}

TEST_F(OvSgActorNodeInitTest, ADerivedKindsOwnStateSurvivesAndNoDefinitionDoesNothing)
{
    OvSgActorNode* pActor = FreshActor();
    // Build sizes the table and must come before RegisterState. Both run ahead of Init, as a
    // derived kind would do it, so Init meets a slot that is already taken.
    pActor->m_BehaviourMachine.Build(pActor, OV_ACTOR_BEHAVIOUR_COUNT);
    pActor->m_BehaviourMachine.RegisterState(new DerivedPatrol);
    ASSERT_EQ(pActor->Init(), 1);
    // Had Init put its own PATROL state in the slot, the name would read OvActorBehaviour::PATROL.
    EXPECT_STREQ(pActor->m_BehaviourMachine.GetPrototype(OV_ACTOR_BEHAVIOUR_PATROL)->GetName(), "DerivedPatrol");

    auto* pBare = Keep(new OvSgActorNode);
    // Without a definition Init returns 0 before it builds either machine, which is why both id
    // counts remain 0.
    EXPECT_EQ(pBare->Init(), 0);
    EXPECT_EQ(pBare->m_ActionMachine.GetIdCount(), 0u);
    EXPECT_EQ(pBare->m_BehaviourMachine.GetIdCount(), 0u);
}

TEST_F(OvSgActorNodeInitTest, GlowFadesAndTheInvisibilityCycleSwitches)
{
    struct Case
    {
        bool bUp;
        float fTime, fLevel, fRate;
    };
    // A fade up starts at level 0 and a fade down at level 1, with a rate of one over the time: 2
    // seconds up gives 0.5, 0.5 seconds down gives -2. Times of 0 and 0.0005 count as no fade at
    // all: the level jumps to its end value, 1 or 0, and the rate is set to plus or minus 1
    // instead of a huge quotient.
    for (const Case& c : {Case{true, 0.0f, 1.0f, 1.0f}, Case{true, 2.0f, 0.0f, 0.5f}, Case{false, 0.0005f, 0.0f, -1.0f},
                          Case{false, 0.5f, 1.0f, -2.0f}})
    {
        c.bUp ? m_pActor->FadeGlowUp(c.fTime) : m_pActor->FadeGlowDown(c.fTime);
        EXPECT_FLOAT_EQ(m_pActor->m_fGlowLevel, c.fLevel) << c.bUp << " " << c.fTime;
        EXPECT_FLOAT_EQ(m_pActor->m_fGlowRate, c.fRate) << c.bUp << " " << c.fTime;
    }
    // Stopping while no cycle runs must leave the flag alone, so this call has to come before the
    // start below.
    m_pActor->StopInvisibilityFading();
    EXPECT_EQ(m_pActor->m_bVisibilityFadeStopping, 0u);
    // A value other than 0, so that the check after the start shows the cycle resetting it.
    m_pActor->m_fInvisibility = 0.7f;
    // Four different numbers, so that a swapped argument shows: the last one, 4, has to arrive as
    // the fade-in time.
    m_pActor->StartInvisibilityFading(1, 2, 3, 4);
    EXPECT_EQ(m_pActor->m_bVisibilityFadeActive, 1u);
    EXPECT_EQ(m_pActor->m_bVisibilityFadeFadingOut, 1u);
    EXPECT_EQ(m_pActor->m_fInvisibility, 0.0f);
    EXPECT_EQ(m_pActor->m_fVisibilityFadeInTime, 4.0f);
    // The same call as before, but with the cycle active it now raises the stopping flag.
    m_pActor->StopInvisibilityFading();
    EXPECT_EQ(m_pActor->m_bVisibilityFadeStopping, 1u);
}

TEST_F(OvSgActorNodeInitTest, BindingTakesTheParentTheFirstControllerBelowItAndItsMoveState)
{
    // The order matters. Walk_move comes first but fails on the lower-case m, Idle has no such
    // ending, and of the two that fit, Run_Move is taken because it precedes Sneak_Move.
    AnimStates({"Walk_move", "Idle", "Run_Move", "Sneak_Move"});
    auto* pParent = Keep(new OvSgTransformNode);
    OvMatrix44& rLocal = *pParent->GetLocalMatrixForWrite();
    // The row has length 3, so the facing of -1 expected after Init shows that the direction is
    // normalised and not copied.
    rLocal.SetRow(2, OvVector3(0, 0, -3));
    // Carries the local matrix just written into the world matrix before the actor binds to this
    // parent.
    pParent->RefreshWorldMatricesTree(1, 0);
    auto* pHolder = Keep(new OvSgNode);
    auto* pActor = Keep(new OvSgActorNode);
    pActor->SetDefinition(m_pDef);
    // Without a parent nothing is bound.
    pActor->BindParts();
    EXPECT_EQ(pActor->m_pTransformNode, nullptr);

    // The controller ends up two levels below the parent, in a branch beside the actor. Finding it
    // takes a search through the parent's whole subtree, not just among its direct children.
    pParent->AddChild(pActor);
    pParent->AddChild(pHolder);
    pHolder->AddChild(m_pController);
    ASSERT_EQ(pActor->Init(), 1);
    EXPECT_EQ(pActor->m_pTransformNode, pParent);
    EXPECT_EQ(pActor->m_pAnimController, m_pController);
    ASSERT_NE(pActor->m_pMoveStateDef, nullptr);
    EXPECT_STREQ(pActor->m_pMoveStateDef->GetNameOrDefault(), "Run_Move");   // "Walk_move" is not one
    // Init alone asks for RESTING first; MOVING on top comes from the binding, which found a
    // controller.
    EXPECT_EQ(pActor->m_ActionMachine.GetTopId(), OV_ACTOR_ACTION_MOVING);
    EXPECT_FLOAT_EQ(pActor->m_vDesiredFacing.z, -1.0f);
    // A second bind keeps what it has, and MOVING on top is not asked for again.
    const uint32_t uiActions = pActor->m_ActionMachine.GetDepth();
    // Turned away from the parent's direction, so a second bind that recomputed the facing would
    // change x from 1 back to 0.
    pActor->m_vDesiredFacing = OvVector3(1, 0, 0);
    pActor->BindParts();
    EXPECT_EQ(pActor->m_vDesiredFacing.x, 1.0f);
    EXPECT_EQ(pActor->m_pAnimController, m_pController);
    EXPECT_EQ(pActor->m_ActionMachine.GetDepth(), uiActions);
    // -1 stands for no request waiting. Depth and pending id are checked together, since a new
    // request could show up in either.
    EXPECT_EQ(pActor->m_ActionMachine.GetPendingId(), -1);

    // No controller below the parent: no controller and no move state.
    auto* pLone = Keep(new OvSgActorNode);
    pLone->SetDefinition(m_pDef);
    auto* pOther = Keep(new OvSgTransformNode);
    pOther->AddChild(pLone);
    // A lacking controller does not make Init fail: it still returns 1 and binds the transform
    // node.
    ASSERT_EQ(pLone->Init(), 1);
    EXPECT_EQ(pLone->m_pTransformNode, pOther);
    EXPECT_EQ(pLone->m_pAnimController, nullptr);
    EXPECT_EQ(pLone->m_pMoveStateDef, nullptr);
    // Empties the stack so that MOVING cannot already be on top. The bind below would then have to
    // ask for it, unless the absent controller holds it back.
    pLone->m_ActionMachine.Clear();
    pLone->BindParts();
    EXPECT_EQ(pLone->m_ActionMachine.GetDepth(), 0u) << "no controller: MOVING is not asked for";
    EXPECT_EQ(pLone->m_ActionMachine.GetPendingId(), -1);

    // Detaches the nodes attached above, including the fixture's own controller. The casts give
    // the braced list one element type, without which the loop would not compile.
    for (OvSgNode* p : {static_cast<OvSgNode*>(m_pController), static_cast<OvSgNode*>(pHolder),
                        static_cast<OvSgNode*>(pActor), static_cast<OvSgNode*>(pLone)})
        p->RemoveFromTree(1, 0);
}

TEST_F(OvSgActorNodeInitTest, CutScenesResetAnActiveActorAndAlwaysMakeItVisible)
{
    RecordingGameServices services;
    CameraRecordingGame game(services.m_Calls);
    OvSetActorGameServices(&services);
    // This pointer and the services are global and refer to locals of the test, so both are set
    // back to null before it ends.
    OvGetScriptGameServices().m_pAdventureGame = &game;
    AnimStates({"_Move"});
    auto* pRender = Keep(new OvSgRenderNode);
    auto* pInner = Keep(new OvSgRenderNode);
    m_pModel->AddChild(pRender);
    pRender->AddChild(pInner);
    // The inner node sits two levels below the model; its 0.3 must become 1 when the cut scene
    // makes the actor visible.
    pInner->m_State.m_Colours.ColourMul.w = 0.3f;
    OvSgActorNode* pActor = FreshActor();
    ASSERT_EQ(pActor->Init(), 1);
    pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_FOLLOW, 2);
    // Taken after the FOLLOW request, so the inactive case can be compared with the exact stack it
    // started from.
    const uint32_t uiBehaviours = pActor->m_BehaviourMachine.GetDepth();
    pActor->m_fInvisibility = 0.8f;
    pActor->m_fVisibility = 0.2f;
    pActor->m_fHeadIKWeight = 0.5f;
    pActor->m_vLookAtVelocity = OvVector3(0, 1, 0);

    // Not active: the machines and the head look stay.
    pActor->SetFocusObject(pInner);
    pActor->OnCutSceneStart();
    EXPECT_EQ(pActor->m_BehaviourMachine.GetDepth(), uiBehaviours);
    EXPECT_EQ(pActor->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_FOLLOW);
    EXPECT_EQ(pActor->m_fInvisibility, 0.0f);
    EXPECT_EQ(pActor->m_fVisibility, 1.0f);
    EXPECT_EQ(pInner->m_State.m_Colours.ColourMul.w, 1.0f);
    EXPECT_EQ(pActor->m_pFocusObject, nullptr);
    // Asserted because back() on an empty vector is undefined.
    ASSERT_FALSE(services.m_Calls.empty());
    EXPECT_EQ(services.m_Calls.back(), "SetAmbientDialogueEnabled 0");
    EXPECT_EQ(pActor->m_fHeadIKWeight, 0.5f);

    // Active: emptied, then MOVING and WAIT alone, the head look released.
    pActor->InCutscene = 1;
    // The same call on the same actor, with InCutscene as the one difference, so the changes
    // checked below follow from that flag.
    pActor->OnCutSceneStart();
    EXPECT_EQ(pActor->m_fHeadIKWeight, 0.0f);
    EXPECT_EQ(pActor->m_vLookAtVelocity.y, 0.0f);
    EXPECT_EQ(pActor->m_BehaviourMachine.GetDepth(), 1u);
    EXPECT_EQ(pActor->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_WAIT);
    EXPECT_EQ(pActor->m_ActionMachine.GetDepth(), 1u);
    EXPECT_EQ(pActor->m_ActionMachine.GetTopId(), OV_ACTOR_ACTION_MOVING);

    // Drops what the two starts recorded, leaving the end's calls alone for an exact comparison.
    services.m_Calls.clear();
    pActor->OnCutSceneEnd();
    // The camera reset comes from the game and the dialogue call from the services. Since both
    // write to one list, the comparison fixes their order too: camera first.
    EXPECT_EQ(services.m_Calls, (std::vector<std::string>{"ResetPlayerCamera 1", "SetAmbientDialogueEnabled 1"}));

    pInner->RemoveFromTree(1, 0);
    pRender->RemoveFromTree(1, 0);
    OvGetScriptGameServices().m_pAdventureGame = nullptr;
    OvSetActorGameServices(nullptr);
}

TEST_F(OvSgActorNodeInitTest, SetVisibilityReachesTheTransformNodeAndEveryRenderNodeBelowIt)
{
    // A render node serves as the transform node itself, so the test covers the start of the walk
    // as well as the nodes below it.
    auto* pTop = Keep(new OvSgRenderNode);
    auto* pPlain = Keep(new OvSgTransformNode);
    auto* pDeep = Keep(new OvSgRenderNode);
    pTop->AddChild(pPlain);
    pPlain->AddChild(pDeep);
    OvSgActorNode* pActor = FreshActor();
    // Replaces the fixture's model for this test; the actor is pointed back to the model before
    // the small tree is taken apart.
    pActor->SetTransformNode(pTop);
    pActor->SetVisibility(0.4f);
    EXPECT_EQ(pTop->m_State.m_Colours.ColourMul.w, 0.4f);
    EXPECT_EQ(pDeep->m_State.m_Colours.ColourMul.w, 0.4f) << "below a node that does not render";
    pActor->SetTransformNode(m_pModel);
    pDeep->RemoveFromTree(1, 0);
    pPlain->RemoveFromTree(1, 0);
}

TEST_F(OvSgActorNodeInitTest, AnActiveCutSceneEndsTheActionsBeforeTheBehavioursAndClearsTheOverrides)
{
    AnimStates({"_Move"});
    OvSgAnimatorNode* pAnimator = NewRiggedAnimator({"Root", "Head"});
    m_pModel->AddChild(pAnimator);
    OvSgActorNode* pActor = FreshActor();
    std::vector<std::string> exits;
    // Both tables are built and the recording states registered ahead of Init, which keeps slots
    // already filled. STEALTH and FOLLOW therefore report their exits here.
    pActor->m_ActionMachine.Build(pActor, OV_ACTOR_ACTION_COUNT);
    pActor->m_BehaviourMachine.Build(pActor, OV_ACTOR_BEHAVIOUR_COUNT);
    pActor->m_ActionMachine.RegisterState(new ExitRecordingState(OV_ACTOR_ACTION_STEALTH, "Action", &exits));
    pActor->m_BehaviourMachine.RegisterState(new ExitRecordingState(OV_ACTOR_BEHAVIOUR_FOLLOW, "Behaviour", &exits));
    ASSERT_EQ(pActor->Init(), 1);
    pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_FOLLOW, 1);
    pActor->m_ActionMachine.ChangeState(OV_ACTOR_ACTION_STEALTH, 1);
    ASSERT_EQ(pActor->m_ActionMachine.GetTopId(), OV_ACTOR_ACTION_STEALTH);
    // Gives both channels, Root and Head, an override, so the zero weights found at the end are
    // the cut scene's doing.
    for (int32_t i = 0; i < 2; ++i)
        pAnimator->SetChannelMatrix(i, 1.0f, 1.0f, 1.0f, OvMatrix44::Identity, false);

    pActor->InCutscene = 1;
    // Forgets any exit noted while the states were being set up, so the list holds those of the
    // cut scene alone.
    exits.clear();
    pActor->OnCutSceneStart();
    // Actions are emptied before behaviours; clearing the machines the other way round would swap
    // the two labels.
    EXPECT_EQ(exits, (std::vector<std::string>{"Action", "Behaviour"}));
    // The controller was reset, and its one update took MOVING's request.
    EXPECT_EQ(m_pController->GetPendingCount(), 0u);
    EXPECT_EQ(m_pController->GetActiveCount(), 1u);
    for (const OvAnimChannelOverride& rOverride : pAnimator->m_Overrides)
        EXPECT_EQ(rOverride.m_fRotationWeight, 0.0f);
    pAnimator->RemoveFromTree(1, 0);
}

TEST_F(OvSgActorNodeInitTest, LinkMakesAHumanControlledActorThePlayerAndSetsItsVisibility)
{
    RecordingGameServices services;
    OvSetActorGameServices(&services);
    struct Case
    {
        uint32_t uiType;
        float fInvisibility, fVisibility;
        std::vector<std::string> calls;
    };
    // Type 0 is the human-controlled kind and becomes the player before it becomes the camera
    // target; type 1 calls neither. The visibilities fit 1 - 0.9 × invisibility: 0.5 gives 0.55, 0
    // gives 1, and 1 still leaves 0.1, so an actor linked fully invisible does not vanish
    // completely.
    for (const Case& c : {Case{0, 0.5f, 0.55f, {"SetPlayerActor", "SetCameraTargetActor"}}, Case{1, 0.0f, 1.0f, {}},
                          Case{1, 1.0f, 0.1f, {}}})
    {
        OvSgActorNode* pActor = FreshActor();
        ASSERT_EQ(pActor->Init(), 1);
        // Leaves DEFAULT, so finding it on top after Link shows that Link asked for it.
        pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_WAIT, 1);
        pActor->Current_ActorType = c.uiType;
        pActor->m_fInvisibility = c.fInvisibility;
        // Init has already run, so the list is emptied to compare what Link alone calls.
        services.m_Calls.clear();
        pActor->Link();
        EXPECT_EQ(services.m_Calls, c.calls) << c.uiType;
        // A tolerance, because 0.55 and 0.1 come out of float arithmetic and need not match the
        // literals bit for bit.
        EXPECT_NEAR(pActor->m_fVisibility, c.fVisibility, 1e-5f) << c.fInvisibility;
        EXPECT_EQ(pActor->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_DEFAULT);
        EXPECT_EQ(pActor->m_ParentTag, "NoTag");   // no parent
    }
    OvSetActorGameServices(nullptr);
}

namespace
{
// Records what Init asks of the audio manager; each definition it makes is a
// plain definition node.
class RecordingActorAudio : public OvActorAudio
{
public:
    // The AddRef is the reference the caller receives and has to release. m_Made keeps bare
    // pointers that do not count, so the test can watch the count fall.
    OvNodeBase* CreateAudioDefinition() override
    {
        m_Calls.push_back("Create");
        OvDefNode* pDef = new OvDefNode;
        pDef->AddRef();
        m_Made.push_back(pDef);
        return pDef;
    }
    void SetDefinitionValue(OvNodeBase*, const char* pcName, float fValue) override
    {
        char acText[64];
        // %g prints six significant digits without trailing zeros: 1.0 becomes 1, and the float
        // nearest to 0.1 becomes 0.1. The expected strings depend on this format.
        std::snprintf(acText, sizeof(acText), "%s=%g", pcName, double(fValue));
        m_Calls.push_back(acText);
    }
    // An empty name is recorded as a bare "File=", which is what Init is expected to send. The
    // name must not be null, since it is appended to a string.
    void SetAudioFilename(OvNodeBase*, const char* pcName) override { m_Calls.push_back(std::string("File=") + pcName); }
    OvNodeBase* CreateInstance(OvNodeBase*) override { return nullptr; }
    void Trigger(OvNodeBase*) override {}
    void Stop(OvNodeBase*) override {}
    bool IsActive(const OvNodeBase*) override { return false; }
    std::vector<std::string> m_Calls;
    std::vector<OvDefNode*> m_Made;
};
}  // namespace

// The speech definition gets its settings in order and is held once; a second
// Init replaces it and releases the first.
TEST_F(OvSgActorNodeInitTest, InitMakesTheActorDialogSoundDefinition)
{
    RecordingActorAudio audio;
    // The setter returns the manager installed before; it is put back at the end, because the
    // recording one is a local.
    OvActorAudio* pBefore = OvSetActorAudio(&audio);
    OvSgActorNode* pActor = FreshActor();
    ASSERT_EQ(pActor->Init(), 1);
    // The whole list is compared, so a setting added, dropped or moved in Init fails here and must
    // be mirrored.
    EXPECT_EQ(audio.m_Calls,
              (std::vector<std::string>{"Create", "Streaming=1", "File=", "PlayLooped=0", "TriggerWhenInRange=0",
                                        "Play3D=0", "MinRadius=5", "MaxRadius=50", "Category=3",
                                        "LeadOutTime=0.1"}));
    // Pointer identity: the actor holds the very node the manager made, not a copy.
    ASSERT_EQ(pActor->m_pDialogAudioDef, audio.m_Made[0]);
    EXPECT_STREQ(audio.m_Made[0]->GetName(), "Actor_Dialog");
    audio.m_Made[0]->AddRef();   // watch it past the actor's release
    // The second Init asks for a new definition, which becomes m_Made[1].
    ASSERT_EQ(pActor->Init(), 1);
    EXPECT_EQ(pActor->m_pDialogAudioDef, audio.m_Made[1]);
    // The count was 2, one from the manager's AddRef for the actor and one from the test. The 1
    // left is the test's own; a definition the actor forgot to release would still show 2.
    EXPECT_EQ(audio.m_Made[0]->GetRefCount(), 1);
    // Gives up that last reference, after which m_Made[0] must not be used.
    OvNodeBase::Release(audio.m_Made[0]);
    OvSetActorAudio(pBefore);
}

TEST_F(OvSgActorNodeInitTest, LeavingTheTreeDropsAHumanControlledActorAsCameraTargetThenPlayer)
{
    RecordingGameServices services;
    OvSetActorGameServices(&services);
    // The human-controlled type and another one; for the latter, leaving the tree must not touch
    // the managers.
    for (uint32_t uiType : {0u, 1u})
    {
        OvSgActorNode* pActor = FreshActor();
        pActor->Current_ActorType = uiType;
        services.m_Calls.clear();
        pActor->OnRemovingFromTree();
        // The reverse of Link's order: the camera target is cleared first, then the player.
        const std::vector<std::string> expected =
            uiType == 0 ? std::vector<std::string>{"SetCameraTargetActor", "SetPlayerActor"}
                        : std::vector<std::string>{};
        EXPECT_EQ(services.m_Calls, expected) << uiType;
    }
    OvSetActorGameServices(nullptr);
}

TEST_F(OvSgActorNodeInitTest, SetControlInputKeepsThePreviousRecordAndZeroesEachW)
{
    OvSgActorNode* pActor = FreshActor();
    ActorInputSnapshot first{};
    first.move[0] = 1.0f;
    // The same 7 goes into the fourth element of move and of held. The first is the w of a vector
    // and gets zeroed, the second is plain data and has to survive.
    first.move[3] = 7.0f;
    first.held[3] = 7.0f;
    pActor->SetControlInput(first);
    ActorInputSnapshot second{};
    second.look[3] = 5.0f;
    second.cameraRight[3] = 5.0f;
    second.unused[3] = 5.0f;
    // Pushes the first record into m_PrevControlInput and stores the second as current, so one
    // call lets both be checked.
    pActor->SetControlInput(second);
    EXPECT_EQ(pActor->m_PrevControlInput.move[0], 1.0f);
    EXPECT_EQ(pActor->m_PrevControlInput.move[3], 0.0f);
    EXPECT_EQ(pActor->m_PrevControlInput.held[3], 7.0f);   // not a vector: kept
    EXPECT_EQ(pActor->m_ControlInput.look[3], 0.0f);
    EXPECT_EQ(pActor->m_ControlInput.cameraRight[3], 0.0f);
    // The fourth element of unused is passed through as given, although the array is set up here
    // just like look and cameraRight.
    EXPECT_EQ(pActor->m_ControlInput.unused[3], 5.0f);
}

// A reset returns a played actor to its start state and makes it its parent's
// first child; the other children keep their order, and Link binds again.
TEST_F(OvSgActorNodeInitTest, ResetReturnsAPlayedActorToItsStartStateAsFirstChild)
{
    AnimStates({"_Move"});
    auto* pFirst = Keep(new OvSgNode);
    auto* pEntity = Keep(new OvSgEntityNode);
    auto* pPlain = Keep(new OvSgRenderNode);
    // Both siblings go in ahead of the actor, which starts as last child. The move to first place
    // is then visible, as is the order of the others behind it.
    m_pModel->AddChild(pFirst);
    m_pModel->AddChild(pEntity);
    // The controller hangs below the entity, where Init finds it through the actor's parent and
    // Link has to find it again after the reset.
    pEntity->AddChild(m_pController);
    pEntity->AddChild(pPlain);
    OvSgActorNode* pActor = Keep(new OvSgActorNode);
    pActor->SetDefinition(m_pDef);
    m_pModel->AddChild(pActor);
    ASSERT_EQ(pActor->Init(), 1);
    pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_FOLLOW, 2);
    pActor->m_ActionMachine.ChangeState(OV_ACTOR_ACTION_STEALTH, 2);
    ActorInputSnapshot input{};
    input.move[0] = 1.0f;
    pActor->SetControlInput(input);
    // Given twice on purpose: the first call fills the current record, the second shifts it to the
    // previous one, so the reset has both to clear.
    pActor->SetControlInput(input);
    pActor->CurrentSpeedMps = pActor->TargetSpeedMps = 3.0f;
    pActor->m_fTurnSpeedOverride = 2.0f;
    pActor->m_AIManager.m_uiAlertLevel = 2;
    pActor->m_AIManager.StealthMeter = 0.2f;
    // Not reset like its neighbours but used as a source: the 7 has to turn up in
    // SaveFollowDistance.
    pActor->m_AIManager.FollowDistance = 7.0f;
    pActor->m_Physics.m_Results.m_fGroundAhead = 0.5f;
    pActor->m_bFalling = 1;
    pActor->SetCallback(Keep(new OvSgNode), "Done");
    // Stands for a wait in progress together with the callback set above. The reset has to release
    // the stream, call Done once and then forget the callback.
    pActor->m_pWaitStream = new OvSgAnimStreamNode;   // a pending wait, its reference the actor's
    pActor->m_pWaitStream->AddRef();
    // The start settings and the running values are separate fields, and the reset copies one to
    // the other: behaviour 3, type 1, and invisibility 0.25 in place of the running 0.9.
    pActor->Start_Behaviour = 3;
    pActor->m_ActorType = 1;
    pActor->Invisibility = 0.25f;
    pActor->m_fInvisibility = 0.9f;
    pActor->m_bVisibilityFadeActive = 1;
    pActor->m_fVisibility = 0.3f;
    pActor->InCutscene = 1;
    pActor->FadeGlowUp(2.0f);
    pActor->m_GlowColour = OvVector3(0, 0, 1);
    pActor->m_fHeadIKWeight = 0.7f;
    pActor->m_vLookAtTarget = OvVector3(1, 2, 3);
    // The entity's override is cleared and the plain render node's 5 is kept, which shows that the
    // reset picks nodes by kind even when one lies below the other.
    pEntity->RenderListOverride = 4;
    pPlain->RenderListOverride = 5;

    EXPECT_EQ(pActor->Reset(nullptr), 1);
    EXPECT_EQ(m_pModel->GetFirstChild(), pActor);
    EXPECT_EQ(pActor->GetNextSibling(), pFirst);
    EXPECT_EQ(pFirst->GetNextSibling(), pEntity);
    EXPECT_EQ(pEntity->GetNextSibling(), nullptr);
    EXPECT_EQ(pActor->GetParent(), m_pModel);

    // Both stacks are left empty, without even DEFAULT or MOVING; the actor has no state until
    // Link asks for them further down.
    EXPECT_EQ(pActor->m_BehaviourMachine.GetDepth(), 0u);
    EXPECT_EQ(pActor->m_ActionMachine.GetDepth(), 0u);
    EXPECT_EQ(pActor->m_BehaviourMachine.GetPendingId(), -1);
    // The binding is dropped as well, although the controller is still in the tree, so a reset
    // actor must be linked before it can animate.
    EXPECT_EQ(pActor->m_pAnimController, nullptr);
    EXPECT_EQ(pActor->m_pMoveStateDef, nullptr);
    EXPECT_EQ(pActor->m_ControlInput.move[0], 0.0f);
    EXPECT_EQ(pActor->m_PrevControlInput.move[0], 0.0f);
    EXPECT_EQ(pActor->CurrentSpeedMps, 0.0f);
    EXPECT_EQ(pActor->TargetSpeedMps, 0.0f);
    // The value at rest is -1, not 0.
    EXPECT_EQ(pActor->m_fTurnSpeedOverride, -1.0f);
    EXPECT_EQ(pActor->m_AIManager.m_uiAlertLevel, 0u);
    EXPECT_EQ(pActor->m_AIManager.StealthMeter, 1.0f);
    EXPECT_EQ(pActor->m_AIManager.SaveFollowDistance, 7.0f);
    EXPECT_EQ(pActor->m_Physics.m_Results.m_fGroundAhead, OV_ACTOR_PROBE_NONE);
    EXPECT_EQ(pActor->m_bFalling, 0u);
    EXPECT_EQ(Called("Done"), 1) << "the pending wait ends";
    EXPECT_EQ(pActor->m_pWaitStream, nullptr);
    EXPECT_FALSE(pActor->HasCallback());
    EXPECT_EQ(pActor->SaveGame_Behaviour, 3);
    EXPECT_EQ(pActor->Current_ActorType, 1u);
    EXPECT_EQ(pActor->m_fInvisibility, 0.25f);
    EXPECT_EQ(pActor->m_bVisibilityFadeActive, 0u);
    EXPECT_EQ(pActor->m_fVisibility, 1.0f);
    EXPECT_EQ(pActor->InCutscene, 0u);
    EXPECT_EQ(pActor->m_fGlowLevel, 0.0f);
    EXPECT_EQ(pActor->m_fGlowRate, 0.0f);
    // The reset restores a default colour rather than black: the test set green to 0, and it comes
    // back as 0.6.
    EXPECT_EQ(pActor->m_GlowColour.y, 0.6f);
    EXPECT_EQ(pActor->m_fHeadIKWeight, 0.0f);
    EXPECT_EQ(pActor->m_vLookAtTarget.z, 0.0f);
    EXPECT_EQ(pEntity->RenderListOverride, 0);
    EXPECT_EQ(pPlain->RenderListOverride, 5);   // not an entity
    EXPECT_NE(pActor->m_uiBaseFlags & Bnf_ResetPending, 0u);

    // Tagged after the reset, so the name the actor holds can only have been read by Link.
    m_pModel->SetTag("Hero");
    pActor->Link();
    EXPECT_EQ(pActor->m_ParentTag, "Hero");
    EXPECT_EQ(pActor->m_pAnimController, m_pController);
    EXPECT_EQ(pActor->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_DEFAULT);
    EXPECT_EQ(pActor->m_ActionMachine.GetTopId(), OV_ACTOR_ACTION_MOVING);

    // Goes from the leaves upwards: the entity's children are detached before the entity, and the
    // actor last.
    for (OvSgNode* p : {static_cast<OvSgNode*>(pPlain), static_cast<OvSgNode*>(m_pController),
                        static_cast<OvSgNode*>(pEntity), static_cast<OvSgNode*>(pFirst),
                        static_cast<OvSgNode*>(pActor)})
        p->RemoveFromTree(1, 0);
}

namespace
{
// Game services whose camera target, inventory actor and pausing actor are the
// given actor.
class HoldingGameServices : public RecordingGameServices
{
public:
    // One pointer answers all three questions, so a single assignment makes the actor the holder
    // of each role or of none.
    OvSgActorNode* GetCameraTargetActor() override { return m_pHeld; }
    OvSgActorNode* GetInventoryActiveActor() override { return m_pHeld; }
    OvSgActorNode* GetPausingActor() override { return m_pHeld; }
    OvSgActorNode* m_pHeld = nullptr;
};
}  // namespace

// Teardown empties the machines and lets go of the managers that point at the
// actor, and of none that point elsewhere.
TEST_F(OvSgActorNodeInitTest, DeleteRuntimeDataEmptiesTheActorAndFreesTheManagersHoldingIt)
{
    HoldingGameServices services;
    OvSetActorGameServices(&services);
    for (bool bHeld : {true, false})
    {
        OvSgActorNode* pActor = FreshActor();
        ASSERT_EQ(pActor->Init(), 1);
        pActor->m_AIManager.m_uiAlertLevel = 2;
        // In the second round the managers hold the fixture's actor instead of null, which proves
        // that teardown compares the pointer and does not just test whether one is set.
        services.m_pHeld = bHeld ? pActor : m_pActor;
        services.m_Calls.clear();
        pActor->DeleteRuntimeData();
        EXPECT_EQ(pActor->m_BehaviourMachine.GetDepth(), 0u);
        EXPECT_EQ(pActor->m_ActionMachine.GetDepth(), 0u);
        EXPECT_EQ(pActor->m_pAnimController, nullptr);
        EXPECT_EQ(pActor->m_AIManager.m_uiAlertLevel, 0u);
        // Teardown lets go of the definition too, so this actor could not be initialised again
        // without a new one; Init returns 0 when there is none.
        EXPECT_EQ(pActor->GetDefinition(), nullptr);
        // The order is part of the check: camera target, player, inventory, then the pause screen
        // called with 0. When another actor is held, no call at all is allowed.
        const std::vector<std::string> expected =
            bHeld ? std::vector<std::string>{"SetCameraTargetActor", "SetPlayerActor", "ReleaseInventoryActor",
                                             "OpenPauseForActor 0"}
                  : std::vector<std::string>{};
        EXPECT_EQ(services.m_Calls, expected) << bHeld;
    }
    OvSetActorGameServices(nullptr);
}

namespace
{
// Items named "Brass Key", and foe parts that answer 7. The actor only passes
// its foe part on, so a stand-in address serves for it.
class InventoryGameServices : public RecordingGameServices
{
public:
    const char* GetInventoryItemName(OvNodeBase*) override { return "Brass Key"; }
    // Records whether the part is the expected one and whether a target came along. The 7 is an
    // arbitrary result, chosen so the test can see Fire hand it back.
    int FireWeapon(FoeWeapon* pWeapon, OvSgActorNode* pTarget) override
    {
        m_Calls.push_back(std::string("FireWeapon ") + (pWeapon == m_pExpected ? "part" : "other") +
                          (pTarget ? " target" : ""));
        return 7;
    }
    FoeWeapon* m_pExpected = nullptr;
};

// Copies the message lines into strings, so a test can compare them before and after a call.
// Without a script manager the list is empty.
std::vector<std::string> ScriptMessages()
{
    std::vector<std::string> lines;
    if (const OvLuaScriptManager* pScripts = OvLuaScriptManager::Get())
        for (int i = 0; i < OV_SCRIPT_MESSAGE_LINES; ++i)
            lines.push_back(pScripts->GetMessageLine(i).GetCString());
    return lines;
}
}  // namespace

TEST_F(OvSgActorNodeInitTest, AnInventoryItemThatCannotBeAddedIsReportedAndFireNeedsAWeapon)
{
    // Without the manager the message list would be empty and the count of 0 below would pass
    // without proving anything.
    ASSERT_NE(OvLuaScriptManager::Get(), nullptr);
    InventoryGameServices services;
    OvSetActorGameServices(&services);
    RecordingScreenFactory screens;
    // Made while the screen factory exists, and its items reach the recorded inventory screen; the
    // fixture's m_pActor has no such screen and serves for the failing case.
    OvSgActorNode* pActor = NewActor();
    auto* pItem = Keep(new OvSgNode);
    pItem->SetName("KeyNode");
    // The item's name from the services stands in quotes, the node's own name in brackets. The
    // closing newline is part of the stored line and of the comparison.
    const std::string message =
        "Unable to add inventory item \"Brass Key\" (KeyNode); have you added the item with the item editor?\n";

    EXPECT_EQ(pActor->AddInventoryItem(pItem), 1);
    std::vector<std::string> lines = ScriptMessages();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), message), 0);
    // Makes the screen refuse the item, so the same call now returns 0 and writes the message
    // once.
    screens.m_pInventory->m_iAddResult = 0;
    EXPECT_EQ(pActor->AddInventoryItem(pItem), 0);
    lines = ScriptMessages();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), message), 1);
    // Both attempts got as far as the screen, so the failure is the screen's answer and not an
    // earlier exit.
    EXPECT_EQ(screens.Calls(), (std::vector<std::string>{"AddItem KeyNode", "AddItem KeyNode"}));
    // An unnamed item, and an actor without an inventory screen, fail the same way.
    auto* pUnnamed = Keep(new OvSgNode);
    // A node without a name is reported as NoName, so the message can still be built.
    EXPECT_EQ(m_pActor->AddInventoryItem(pUnnamed), 0);
    lines = ScriptMessages();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "Unable to add inventory item \"Brass Key\" (NoName); have you added the item with the "
                         "item editor?\n"),
              1);

    services.m_Calls.clear();
    // With no weapon Fire returns 0 without asking the services at all, which is why the call list
    // was cleared first.
    EXPECT_EQ(m_pActor->Fire(), 0);
    EXPECT_TRUE(services.m_Calls.empty());
    // Plain aligned storage that lends its address: the recording services compare the pointer and
    // do not read through it.
    alignas(16) unsigned char aucPart[16] = {};
    auto* pWeapon = reinterpret_cast<FoeWeapon*>(aucPart);
    services.m_pExpected = pWeapon;
    m_pActor->m_pWeapon = pWeapon;
    EXPECT_EQ(m_pActor->Fire(), 7);
    // No " target" at the end, so Fire passed a null target along with the part.
    EXPECT_EQ(services.m_Calls, std::vector<std::string>{"FireWeapon part"});
    // The weapon pointer refers to a local array and the actor belongs to the fixture, so it is
    // cleared before the array goes out of scope.
    m_pActor->m_pWeapon = nullptr;
    OvSetActorGameServices(nullptr);
}
