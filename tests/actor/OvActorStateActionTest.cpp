// The generic and stealth action states on a real animation controller whose
// states the tests move by hand: MOVING's turn on the spot (variant choice,
// start, tracking and cancel), the one-shots, DEATH, and the stealth
// transitions with STEALTH's busy leave.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "actor/OvActorState_Action_Generic.h"
#include "actor/OvActorState_Action_MOVING.h"
#include "actor/OvActorState_Action_Stealth.h"

#include "OvActorTestFixture.h"

namespace
{
// Steps a test actor's action state machine by hand and checks what the states leave in the
// actor's fields and in the animation controller. A test names the controller states that exist,
// enters an action through ChangeState, and lets ControllerFrame take up the requested animations.
// It then writes animation statuses itself and calls Update or UpdateStateMachines to see how the
// action reacts. Actor, definition and controller are shared by the rows of a test's table, so a
// row has to re-enter its base action and rewrite the fields it depends on. ChangeState's second
// argument matters throughout: 0 clears the stack first, 1 replaces the top, 2 pushes above it.
constexpr float kDeg = 0.017453292f;

class OvActorActionTest : public OvActorTest
{
protected:
    OvActorActionTest()
    {
        RegisterActions();
        // With this value the variant table expects no turn at 50 degrees and a quarter turn at
        // 70, so changing it can move the rows of that table.
        m_pDef->TurnOnSpotAnimsTheshold = 30.0f;
    }
    ActorStateMachine& Actions() { return m_pActor->m_ActionMachine; }
    // The dynamic_cast gives null when another action is on top, so a caller that expects a
    // possible change of state has to test the pointer before using it.
    OvActorState_Action_MOVING* Moving() { return dynamic_cast<OvActorState_Action_MOVING*>(Actions().GetTop()); }
    const char* NameOf(const OvAnimControllerState* pState) const
    {
        // A null state or one without a definition reads as an empty name, so a comparison with a
        // real animation name fails as a normal expectation instead of dereferencing null.
        return pState && pState->m_pDef ? pState->m_pDef->GetName() : "";
    }
    // A controller state started and playing, the way the controller leaves it.
    static void Playing(OvAnimControllerState* pState, uint32_t uiStatus = OV_ACSTATE_RUNNING)
    {
        // The request flag has to go down together with the status: DEATH, for one, does not turn
        // busy while m_bRequested is set, whatever status the state shows.
        pState->m_bRequested = 0;
        pState->m_bActive = 1;
        pState->m_uiStatus = uiStatus;
    }
    static void Over(OvAnimControllerState* pState)
    {
        // Not requested, not active and idle together are what the actions take as the end of an
        // animation. One-shots finish on it, MOVING drops its turn on it, and the stealth
        // transitions hand over on it.
        pState->m_bRequested = 0;
        pState->m_bActive = 0;
        pState->m_uiStatus = OV_ACSTATE_IDLE;
    }
    // MOVING on top with "_Move" running; the facing the actor wants.
    OvActorState_Action_MOVING* MovingFacing(const OvVector3& facing)
    {
        // Mode 0 leaves a stack of depth one whatever the previous row left there. The check is an
        // EXPECT because gtest's fatal ASSERT macros work only in functions that return void, and
        // this one returns a pointer.
        EXPECT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 0), 1);
        ControllerFrame();
        // Written after the controller frame, so "_Move" is already up when the test's first
        // Update compares this facing with the actor's own.
        m_pActor->m_vDesiredFacing = facing;
        return Moving();
    }
};

// Builds a unit vector in the XZ plane, measured from +Z. A side of 1 leans towards +X and -1
// towards -X: Facing(70, 1) is about (0.940, 0, 0.342), and Facing(135, 1) about (0.707, 0,
// -0.707), behind the actor.
OvVector3 Facing(float fDegreesOffForward, float fSide)
{
    return OvVector3(fSide * sinf(fDegreesOffForward * kDeg), 0.0f, cosf(fDegreesOffForward * kDeg));
}
}  // namespace

// A wanted facing on the +X side selects the odd variants 1 and 3, one on the -X side the even
// variants 2 and 4. Variants 1 and 2 are quarter turns, 3 and 4 half turns, and 0 means no turn.
TEST_F(OvActorActionTest, MovingChoosesTheTurnVariantAndItsShareFromTheFacing)
{
    AnimStates({"_Move", "_Turn90_L", "_Turn90_R", "_Turn180_L", "_Turn180_R"});
    struct Case
    {
        float fDegrees;
        float fSide;
        uint32_t uiVariant;
        // The part of the full turn that is needed, expected as the animation's weight factor.
        // Rows with variant 0 never compare it.
        float fFraction;
    };
    // 0.63661975 is 2/pi and 0.31830987 is 1/pi, so the formulas turn an angle into a share of 90
    // or 180 degrees. For 70 degrees that is 70/90 = 0.778. For 135 degrees the arcsine gives 45
    // degrees, a quarter of the half turn, and adding 0.5 makes 0.75 = 135/180.
    const Case cases[] = {
        {0.0f, 1.0f, 0, 1.0f},     {44.0f, 1.0f, 0, 1.0f},    {50.0f, 1.0f, 0, 1.0f},
        {50.0f, -1.0f, 0, 1.0f},   {70.0f, 1.0f, 1, asinf(sinf(70.0f * kDeg)) * 0.63661975f},
        {70.0f, -1.0f, 2, asinf(sinf(70.0f * kDeg)) * 0.63661975f},
        {135.0f, 1.0f, 3, asinf(-cosf(135.0f * kDeg)) * 0.31830987f + 0.5f},
        {135.0f, -1.0f, 4, asinf(-cosf(135.0f * kDeg)) * 0.31830987f + 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.fDegrees) + " " + std::to_string(c.fSide));
        OvActorState_Action_MOVING* pMoving = MovingFacing(Facing(c.fDegrees, c.fSide));
        // Update is called on the state itself rather than through the machine, so one step of
        // MOVING is tested and nothing else in the stack can act.
        pMoving->Update();
        EXPECT_EQ(pMoving->m_uiTurnVariant, c.uiVariant);
        if (c.uiVariant == 0)
        {
            EXPECT_EQ(pMoving->m_pTurnAnim, nullptr);
            // Without a turn there is no animation handle, and the checks below would dereference
            // null.
            continue;
        }
        ASSERT_NE(pMoving->m_pTurnAnim, nullptr);
        EXPECT_STREQ(NameOf(pMoving->m_pTurnAnim), g_apcActorMoveAnimNames[c.uiVariant]);
        EXPECT_FLOAT_EQ(pMoving->m_pTurnAnim->m_fWeightFactor, c.fFraction);
    }
    // Checks the arithmetic of the table, not the actor: 70/90 = 0.7778 lies within 0.005 of 0.78.
    EXPECT_NEAR(asinf(sinf(70.0f * kDeg)) * 0.63661975f, 0.78f, 0.005f);

    // Exactly behind: either half turn from one random bit, the whole turn.
    std::set<uint32_t> variants;
    // Seeding makes the draws repeatable. The loop ends as soon as both half turns have been seen;
    // if 39 seeds yield just one of them, the comparison of the set after the loop fails.
    for (uint32_t uiSeed = 1; uiSeed < 40 && variants.size() < 2; ++uiSeed)
    {
        OvRandom::Engine().Seed(uiSeed);
        // Written out because Facing(180, 1) would leave a tiny nonzero x from rounding in sinf.
        // That would already pick a side, and the random choice would not be reached.
        OvActorState_Action_MOVING* pMoving = MovingFacing(OvVector3(0.0f, 0.0f, -1.0f));
        pMoving->Update();
        variants.insert(pMoving->m_uiTurnVariant);
        ASSERT_NE(pMoving->m_pTurnAnim, nullptr);
        EXPECT_EQ(pMoving->m_pTurnAnim->m_fWeightFactor, 1.0f);
    }
    EXPECT_EQ(variants, (std::set<uint32_t>{3, 4}));
}

// The first row is the setting in which a turn does start; the rows after it alter the speed, one
// switch or the pause. Speed 0.05 still counts as standing while 0.0501 does not, and a paused
// game lets MOVING act with exactly one step frame left, not with none or two.
TEST_F(OvActorActionTest, MovingStartsNoTurnWhenMovingSwitchedOffOrPaused)
{
    AnimStates({"_Move", "_Turn90_L"});
    struct Case
    {
        const char* pcName;
        float fSpeed;
        uint32_t bDefSwitch;
        uint32_t bActorSwitch;
        uint32_t bAnimMotion;
        int32_t bPaused;
        int32_t iStepFrames;
        bool bTurns;
    };
    const Case cases[] = {
        {"standing", 0.05f, 1, 1, 1, 0, 0, true},
        {"moving", 0.0501f, 1, 1, 1, 0, 0, false},
        {"definition switch off", 0.0f, 0, 1, 1, 0, 0, false},
        {"actor switch off", 0.0f, 1, 0, 1, 0, 0, false},
        {"AnimMotion off", 0.0f, 1, 1, 0, 0, 0, false},
        {"paused", 0.0f, 1, 1, 1, 1, 0, false},
        {"paused, two steps left", 0.0f, 1, 1, 1, 1, 2, false},
        {"paused, single step", 0.0f, 1, 1, 1, 1, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        // 80 degrees lies in the quarter-turn range on the side of "_Turn90_L", the one turn
        // animation this controller has. The facing therefore always asks for a turn, and a row
        // without one shows the effect of its switch.
        OvActorState_Action_MOVING* pMoving = MovingFacing(Facing(80.0f, 1.0f));
        m_pActor->CurrentSpeedMps = c.fSpeed;
        // The definition and the actor outlive the row, so a switch turned off stays off until it
        // is written again. That is why a row writes all of them, not just the one it is about.
        m_pDef->TurnOnSpotAnimsEnabled = c.bDefSwitch;
        m_pActor->m_bTurnOnSpotAllowed = c.bActorSwitch;
        m_pActor->AnimMotion = c.bAnimMotion;
        SetPaused(c.bPaused, c.iStepFrames);
        pMoving->Update();
        EXPECT_EQ(pMoving->m_uiTurnVariant != 0, c.bTurns);
        // Lifts the pause before the next row enters MOVING and runs its controller frame. The
        // check above is not fatal, so this line is reached after a failure too.
        SetPaused(0, 0);
    }
}

TEST_F(OvActorActionTest, ATurnStartsLayeredAndIsTrackedByTheMoveInputUntilItsAnimationEnds)
{
    AnimStates({"_Move", "_Turn90_L"});
    OvActorState_Action_MOVING* pMoving = MovingFacing(Facing(70.0f, 1.0f));
    // Sets the value the turn has to put back. Starting the turn writes 0 here, and the end of the
    // animation must return it to -1.
    m_pActor->m_fTurnSpeedOverride = -1.0f;
    pMoving->Update();
    OvAnimControllerState* pTurn = pMoving->m_pTurnAnim;
    ASSERT_NE(pTurn, nullptr);
    EXPECT_EQ(m_pActor->m_fTurnSpeedOverride, 0.0f);
    // Both timing overrides are at -1 after the start. The end of the turn is expected to bring
    // them back to the same value.
    EXPECT_EQ(pTurn->m_afTimingOverride[0], -1.0f);
    EXPECT_EQ(pTurn->m_afTimingOverride[1], -1.0f);
    // The direction of movement is taken from the wanted facing, x = sin 70 = 0.940. m_vTurnFacing
    // cannot be that vector, since its z is 1 and not cos 70 = 0.342.
    EXPECT_FLOAT_EQ(pMoving->m_vTurnMoveDirection.x, sinf(70.0f * kDeg));
    EXPECT_EQ(pMoving->m_vTurnFacing.z, 1.0f);
    ControllerFrame();
    // The play parameters are read after ControllerFrame, once the controller has taken up the
    // request. Mode 3 is the layered mode, which leaves "_Move" playing underneath; DEATH is
    // expected in mode 0 instead.
    EXPECT_EQ(pTurn->m_uiMode, 3u);
    EXPECT_EQ(pTurn->m_fSpeedMultiplier, 1.5f);
    EXPECT_EQ(pTurn->m_fBlendInRate, 1.0f);
    EXPECT_EQ(pTurn->m_fBlendOutRate, 1.0f);
    Playing(pTurn);

    // Move input: standing still below 0.25 s, fading out to 1 s, then cut.
    m_pActor->CurrentSpeedMps = 0.03f;
    // Both speed fields start nonzero, so the zeros below must come from the turn holding the
    // actor in place during the first 0.25 s of input.
    m_pActor->m_fSpeedRate = 0.5f;
    m_pActor->m_fMoveInputTime = 0.1f;
    pMoving->Update();
    EXPECT_EQ(m_pActor->CurrentSpeedMps, 0.0f);
    EXPECT_EQ(m_pActor->m_fSpeedRate, 0.0f);
    // One sixtieth after two Updates: the Update that started the turn does not count, the one
    // that tracked it does.
    EXPECT_FLOAT_EQ(pMoving->m_fTurnTimer, 1.0f / 60.0f);
    // Halfway between 0.25 s and 1 s, yet the expected weight is 0.75, so a fade that ran straight
    // down from 1 to 0 over that span would not pass. The fade also replaces the share of 0.778
    // that the start had written.
    m_pActor->m_fMoveInputTime = 0.625f;
    m_pActor->CurrentSpeedMps = 3.0f;
    pMoving->Update();
    EXPECT_FLOAT_EQ(pTurn->m_fWeightFactor, 0.75f);
    EXPECT_EQ(m_pActor->CurrentSpeedMps, 1.0f) << "capped while the turn runs";
    // Exactly 1 s already counts as the cut. The handle is kept in status STOP, and the turn is
    // not over until its animation is.
    m_pActor->m_fMoveInputTime = 1.0f;
    pMoving->Update();
    EXPECT_EQ(pTurn->m_uiStatus, OV_ACSTATE_STOP);

    // No input for over 0.1 s stops the actor.
    m_pActor->m_fNoMoveInputTime = 0.2f;
    m_pActor->CurrentSpeedMps = 0.5f;
    m_pActor->m_fSpeedRate = 1.0f;
    pMoving->Update();
    EXPECT_EQ(m_pActor->CurrentSpeedMps, 0.0f);
    EXPECT_EQ(m_pActor->m_fSpeedRate, 0.0f);

    // The animation's end restores the handle and the turn speed.
    pTurn->m_afTimingOverride[0] = 0.3f;
    Over(pTurn);
    pMoving->Update();
    // The controller state outlives the turn, so a faded weight left on it would carry over to
    // whoever plays that animation next.
    EXPECT_EQ(pTurn->m_fWeightFactor, 1.0f);
    EXPECT_EQ(pTurn->m_afTimingOverride[0], -1.0f);
    EXPECT_EQ(pMoving->m_pTurnAnim, nullptr);
    EXPECT_EQ(pMoving->m_uiTurnVariant, 0u);
    EXPECT_EQ(m_pActor->m_fTurnSpeedOverride, -1.0f);
}

TEST_F(OvActorActionTest, AChangeRequestCancelsTheTurn)
{
    AnimStates({"_Move", "_Turn90_R"});
    OvActorState_Action_MOVING* pMoving = MovingFacing(Facing(70.0f, -1.0f));
    pMoving->Update();
    ASSERT_NE(pMoving->m_pTurnAnim, nullptr);
    // The call returns 0, so RESTING is not entered yet, but MOVING has dropped its turn inside
    // the same call. No Update runs between the request and the checks.
    EXPECT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_RESTING, 3), 0);
    EXPECT_EQ(pMoving->m_uiTurnVariant, 0u);
    EXPECT_EQ(pMoving->m_uiWantedVariant, 0u);
    EXPECT_EQ(pMoving->m_pTurnAnim, nullptr);
    EXPECT_EQ(m_pActor->m_fTurnSpeedOverride, -1.0f);
}

// The animation is found by a part of its name and without regard to case: "_Move" selects
// "Run_Move_Loop".
TEST_F(OvActorActionTest, MovingPlaysMoveUnlessTheControllerAlreadyHasIt)
{
    AnimStates({"Run_Move_Loop", "Idle"});
    EXPECT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 0), 1);
    EXPECT_EQ(m_pController->GetPendingCount(), 1u);
    ControllerFrame();
    EXPECT_STREQ(NameOf(m_pController->GetFirstActiveState()), "Run_Move_Loop");
    // RESTING leaves the running controller state alone. When MOVING returns it finds that state
    // still active and queues no second request, which would restart the loop.
    Actions().ChangeState(OV_ACTOR_ACTION_RESTING, 1);
    EXPECT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 1), 1);
    EXPECT_EQ(m_pController->GetPendingCount(), 0u) << "the running state's name holds \"_move\"";
}

// Three kinds of one-shot appear here. INTERACT holds the actor in all three frames, the turns
// hold only while their animation is ending, and the others leave the speed alone.
TEST_F(OvActorActionTest, OneShotsPlayTheirAnimationLayeredAndFinishWhenItIsOver)
{
    AnimStates({"_Move", "MoveAway", "Jump_2m", "Interact_1m", "turn90_left", "turn180_right", "step_l"});
    // Whether TargetSpeedMps is held at 0 in a frame where the animation plays,
    // where it has begun to end, and where it is over.
    struct Case
    {
        int32_t iId;
        const char* pcAnim;
        bool abHolds[3];
        // Whether the animation is marked as ending from the very start, as for the turns, so that
        // it plays once and does not loop.
        bool bEnds;
    };
    const Case cases[] = {
        {OV_ACTOR_ACTION_STEP_BACK, "MoveAway", {false, false, false}, false},
        {OV_ACTOR_ACTION_JUMP_2M, "Jump_2m", {false, false, false}, false},
        {OV_ACTOR_ACTION_INTERACT_1M, "Interact_1m", {true, true, true}, false},
        {OV_ACTOR_ACTION_TURN90_L, "turn90_left", {false, true, false}, true},
        {OV_ACTOR_ACTION_TURN180_R, "turn180_right", {false, true, false}, true},
        {OV_ACTOR_ACTION_STEP_LEFT, "step_l", {false, false, false}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcAnim);
        ASSERT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 0), 1);
        ControllerFrame();
        // Pushed above MOVING, so finishing pops back to it and the depth returns to one.
        ASSERT_EQ(Actions().ChangeState(c.iId, 2), 1);
        auto* pShot = dynamic_cast<OvActorState_Action_OneShot*>(Actions().GetTop());
        ASSERT_NE(pShot, nullptr);
        OvAnimControllerState* pAnim = pShot->m_pAnim;
        ASSERT_NE(pAnim, nullptr);
        EXPECT_STREQ(NameOf(pAnim), c.pcAnim);
        // Checked before the controller frame, because the mark is set in the same call that
        // enters the state.
        EXPECT_EQ(pAnim->m_bEnding != 0, c.bEnds);
        ControllerFrame();
        EXPECT_EQ(pAnim->m_uiMode, 3u);
        for (int iFrame = 0; iFrame < 3; ++iFrame)
        {
            // Set again in each frame, since a frame that holds the actor overwrites it with 0 and
            // would hide what the next one does.
            m_pActor->TargetSpeedMps = 2.0f;
            if (iFrame == 2)
                Over(pAnim);
            else
                Playing(pAnim, iFrame == 0 ? OV_ACSTATE_RUNNING : OV_ACSTATE_ANIMS_ENDED);
            // Goes through the actor so that the machine can also pop a finished state; calling
            // Update on the one-shot would not show that. ANIMS_ENDED in the second frame is not
            // yet the end, so the action must still be on top.
            m_pActor->UpdateStateMachines();
            EXPECT_EQ(m_pActor->TargetSpeedMps, c.abHolds[iFrame] ? 0.0f : 2.0f) << iFrame;
            if (iFrame < 2)
            {
                EXPECT_EQ(Actions().GetTopId(), c.iId) << "still playing in frame " << iFrame;
            }
        }
        EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_MOVING) << "finished when over";
        EXPECT_EQ(Actions().GetDepth(), 1u);
    }
}

TEST_F(OvActorActionTest, AOneShotWithoutItsAnimationFinishesInItsEnter)
{
    AnimStates({"_Move"});
    for (int32_t iId : {OV_ACTOR_ACTION_STEP_BACK, OV_ACTOR_ACTION_TURN90_R, OV_ACTOR_ACTION_DEATH})
    {
        ASSERT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 0), 1);
        // Returns 1 although MOVING is on top afterwards: the push did happen, and the state
        // finished and was popped within the same call.
        EXPECT_EQ(Actions().ChangeState(iId, 2), 1);
        EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_MOVING) << iId;
        EXPECT_EQ(Actions().GetDepth(), 1u);
    }
    // No controller at all: DEATH ends at once.
    m_pActor->SetAnimController(nullptr);
    EXPECT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_DEATH, 2), 1);
    EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_MOVING);
}

TEST_F(OvActorActionTest, TheTeeterSwitchesTheRootMotionOffWhileItPlaysAndBackOnExit)
{
    AnimStates({"_Move", "Kesra_TeeterOnEdge"});
    // Added by this test itself, since the ChangeState calls below need a registered state for
    // this action.
    m_pActor->m_ActionMachine.RegisterState(new OvActorState_Action_WOBBLE_FRONT);
    // Running with both starting values separates putting back the saved value from simply writing
    // 1.
    for (uint32_t uiMotion : {1u, 0u})
    {
        SCOPED_TRACE(uiMotion);
        m_pActor->AnimMotion = uiMotion;
        m_pActor->AnimDepth = 0.7f;
        ASSERT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 0), 1);
        ControllerFrame();
        ASSERT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_WOBBLE_FRONT, 2), 1);
        auto* pWobble = dynamic_cast<OvActorState_Action_WOBBLE_FRONT*>(Actions().GetTop());
        ASSERT_NE(pWobble, nullptr);
        ASSERT_NE(pWobble->m_pAnim, nullptr);
        EXPECT_STREQ(NameOf(pWobble->m_pAnim), "Kesra_TeeterOnEdge");
        EXPECT_NE(pWobble->m_pAnim->m_bEnding, 0) << "plays once";
        // Already off after ChangeState, before any update: entering the state does it. AnimDepth
        // started at 0.7, so its zero is a change as well.
        EXPECT_EQ(m_pActor->AnimMotion, 0u);
        EXPECT_EQ(m_pActor->AnimDepth, 0.0f);
        ControllerFrame();
        Playing(pWobble->m_pAnim);
        m_pActor->TargetSpeedMps = 2.0f;
        m_pActor->UpdateStateMachines();
        EXPECT_EQ(m_pActor->TargetSpeedMps, 2.0f) << "free while the teeter plays";
        EXPECT_EQ(m_pActor->AnimMotion, 0u);
        // STOP stands for an animation that is on its way out. The teeter then holds the target
        // speed at 0 but stays on top until the animation is over.
        Playing(pWobble->m_pAnim, OV_ACSTATE_STOP);
        m_pActor->UpdateStateMachines();
        EXPECT_EQ(m_pActor->TargetSpeedMps, 0.0f) << "held while it ends";
        EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_WOBBLE_FRONT);
        Over(pWobble->m_pAnim);
        m_pActor->UpdateStateMachines();
        EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_MOVING);
        EXPECT_EQ(m_pActor->AnimMotion, uiMotion) << "restored as it was";
    }
    // A clone of a state that has played starts afresh.
    for (int32_t iId : {OV_ACTOR_ACTION_TURN180_R, OV_ACTOR_ACTION_WOBBLE_FRONT})
    {
        // A taken state belongs to the caller, who deletes it below together with its clone.
        auto* pPlayed = static_cast<OvActorState_Action_OneShot*>(Actions().TakeState(iId));
        ASSERT_NE(pPlayed, nullptr);
        pPlayed->m_pAnim = m_pController->GetFirstActiveState();
        // Marks the played state as finished, so a clone that copied its members would come out
        // finished instead of active.
        pPlayed->m_iMode = OV_ACTOR_STATE_FINISHED;
        auto* pClone = static_cast<OvActorState_Action_OneShot*>(pPlayed->Clone());
        EXPECT_EQ(pClone->m_pAnim, nullptr);
        EXPECT_EQ(pClone->m_iMode, OV_ACTOR_STATE_ACTIVE);
        EXPECT_EQ(pClone->m_iId, iId);
        delete pClone;
        delete pPlayed;
    }
}

TEST_F(OvActorActionTest, DeathHoldsBusyOnceItsAnimationSettles)
{
    AnimStates({"_Move", "Rovan_death"});
    for (uint32_t uiStatus : {OV_ACSTATE_IDLE, OV_ACSTATE_WAITING_FOR_END, OV_ACSTATE_ENDED, OV_ACSTATE_RUNNING})
    {
        SCOPED_TRACE(uiStatus);
        // Mode 0 gets through even though the rows before may have left DEATH busy.
        ASSERT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 0), 1);
        ASSERT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_DEATH, 2), 1);
        auto* pDeath = dynamic_cast<OvActorState_Action_DEATH*>(Actions().GetTop());
        ASSERT_NE(pDeath, nullptr);
        ASSERT_NE(pDeath->m_pAnim, nullptr);
        EXPECT_STREQ(NameOf(pDeath->m_pAnim), "Rovan_death");
        ControllerFrame();
        EXPECT_EQ(pDeath->m_pAnim->m_uiMode, 0u);
        // While the request is still queued the status says nothing about this play, so DEATH must
        // not turn busy, not even for IDLE or ENDED.
        pDeath->m_pAnim->m_bRequested = 1;
        pDeath->m_pAnim->m_uiStatus = uiStatus;
        m_pActor->UpdateStateMachines();
        EXPECT_FALSE(pDeath->IsBusy()) << "queued";
        pDeath->m_pAnim->m_bRequested = 0;
        m_pActor->UpdateStateMachines();
        // Idle, waiting for its end and ended all count as settled. RUNNING does not, so that row
        // leaves DEATH free.
        EXPECT_EQ(pDeath->IsBusy(), uiStatus != OV_ACSTATE_RUNNING);
    }
    // Busy for good: a push waits, a replace passes, a clear clears.
    auto* pDeath = Actions().GetTop();
    // The last row ended with RUNNING and left DEATH free, so the busy mode is set by hand for the
    // checks that follow.
    pDeath->m_iMode = OV_ACTOR_STATE_BUSY;
    EXPECT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_JUMP_2M, 2), 0);
    // Gives the waiting push three frames in which it could slip in; DEATH has to remain on top.
    for (int i = 0; i < 3; ++i)
        m_pActor->UpdateStateMachines();
    EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_DEATH);
    EXPECT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_RESTING, 1), 1);
    EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_RESTING);
    Actions().ChangeState(OV_ACTOR_ACTION_DEATH, 2);
    Actions().GetTop()->m_iMode = OV_ACTOR_STATE_BUSY;
    EXPECT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 0), 1);
    EXPECT_EQ(Actions().GetDepth(), 1u);
}

TEST_F(OvActorActionTest, StealthWhileWalkingSkipsTheTransitionInTheSameCall)
{
    AnimStates({"_Move", "_CreepMove"});
    ASSERT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 0), 1);
    OvActorStateBase* pMoving = Actions().GetTop();
    // Any target speed above standing counts as walking here, and 0.1 is enough to skip the
    // crouch.
    m_pActor->TargetSpeedMps = 0.1f;
    EXPECT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_MOVE_TO_STEALTH, 1), 1);
    EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_STEALTH);
    EXPECT_EQ(Actions().GetDepth(), 1u);
    // The replaced instance goes back to the head of its pool for reuse. The transition, entered
    // and left inside one call, is back in its own pool too.
    EXPECT_EQ(Actions().GetPool(OV_ACTOR_ACTION_MOVING).m_pHead, pMoving);
    EXPECT_EQ(Actions().GetPool(OV_ACTOR_ACTION_MOVE_TO_STEALTH).m_uiCount, 1u);
    EXPECT_EQ(m_pActor->m_fAccelerationOverride, 15.0f);
    EXPECT_EQ(m_pActor->m_fDecelerationOverride, 25.0f);
    auto* pStealth = dynamic_cast<OvActorState_Action_STEALTH*>(Actions().GetTop());
    EXPECT_STREQ(NameOf(pStealth->m_pCreepAnim), "_CreepMove");

    // STEALTH's exit gives the definition's strengths back.
    pStealth->m_pCreepAnim->m_uiStatus = OV_ACSTATE_RUNNING;
    EXPECT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 1), 1);
    EXPECT_EQ(m_pActor->m_fAccelerationOverride, -1.0f);
    EXPECT_EQ(m_pActor->m_fDecelerationOverride, -1.0f);
}

TEST_F(OvActorActionTest, StealthWhileStandingPlaysTheCrouchThenHandsOverToStealth)
{
    AnimStates({"_Move", "_CreepMove", "_IdleToCrouch", "_IdleToCreep"});
    // The actor's current speed picks the animation, with the border at 2.0 belonging to the
    // creep: 1.99 plays "_IdleToCrouch" and 2.0 plays "_IdleToCreep".
    for (float fSpeed : {1.99f, 2.0f})
    {
        SCOPED_TRACE(fSpeed);
        ASSERT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 0), 1);
        ControllerFrame();
        m_pActor->TargetSpeedMps = 0.0f;
        m_pActor->CurrentSpeedMps = fSpeed;
        ASSERT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_MOVE_TO_STEALTH, 1), 1);
        auto* pTransition = dynamic_cast<OvActorState_Action_MoveToStealth*>(Actions().GetTop());
        ASSERT_NE(pTransition, nullptr);
        ASSERT_NE(pTransition->m_pAnim, nullptr);
        EXPECT_STREQ(NameOf(pTransition->m_pAnim), fSpeed < 2.0f ? "_IdleToCrouch" : "_IdleToCreep");
        EXPECT_STREQ(m_pController->GetLastRequestedName().GetCString(), "_CreepMove");
        // The transition and the "_CreepMove" that follows it are queued together, in that order,
        // so the creep is ready when STEALTH takes over.
        EXPECT_EQ(m_pController->GetPendingCount(), 2u);
        for (uint32_t uiStatus : {OV_ACSTATE_IDLE, OV_ACSTATE_READY_TO_START, OV_ACSTATE_BLENDING_IN, OV_ACSTATE_RUNNING})
        {
            pTransition->m_pAnim->m_uiStatus = uiStatus;
            m_pActor->UpdateStateMachines();
            EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_MOVE_TO_STEALTH) << uiStatus;
        }
        // The hand-over comes as soon as the transition blends out, without waiting for it to end.
        pTransition->m_pAnim->m_uiStatus = OV_ACSTATE_BLENDING_OUT;
        m_pActor->UpdateStateMachines();
        EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_STEALTH);
        // Leaves no controller state active, so the second speed starts without animations from
        // the first.
        m_pController->StopAllStates(0);
    }
}

TEST_F(OvActorActionTest, StealthWaitsForTheCreepAnimationToSettleBeforeAReplace)
{
    AnimStates({"_Move", "_CreepMove", "_Other"});
    struct Case
    {
        const char* pcName;
        uint32_t uiCreepStatus;
        uint32_t uiSettledStatus;   // what the controller's states reach in frame 2
        // Counts updates after the refused replace. The creep that never settles takes 121, about
        // two seconds at a sixtieth each, so the wait has an upper limit.
        int iFrames;                // frames until MOVING is on top (0: at once)
    };
    const Case cases[] = {
        {"running creep: at once", OV_ACSTATE_RUNNING, OV_ACSTATE_RUNNING, 0},
        {"blending creep that settles", OV_ACSTATE_BLENDING_IN, OV_ACSTATE_ENDED, 2},
        {"blending creep that never settles", OV_ACSTATE_BLENDING_IN, OV_ACSTATE_BLENDING_IN, 121},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        NewController();
        m_pActor->TargetSpeedMps = 1.0f;
        ASSERT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_STEALTH, 0), 1);
        ControllerFrame();
        auto* pStealth = dynamic_cast<OvActorState_Action_STEALTH*>(Actions().GetTop());
        ASSERT_NE(pStealth, nullptr);
        OvAnimControllerState* pCreep = pStealth->m_pCreepAnim;
        ASSERT_EQ(m_pController->GetFirstActiveState(), pCreep);
        pCreep->m_uiStatus = c.uiCreepStatus;
        const int iResult = Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 1);
        if (c.iFrames == 0)
        {
            EXPECT_EQ(iResult, 1);
            EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_MOVING);
            continue;
        }
        EXPECT_EQ(iResult, 0);
        EXPECT_TRUE(pStealth->IsBusy());
        int iFrame = 0;
        // The bound of 200 keeps a leave that never happens from hanging the test; the frame count
        // below then fails instead.
        while (Actions().GetTopId() == OV_ACTOR_ACTION_STEALTH && iFrame < 200)
        {
            ++iFrame;
            if (iFrame == 2)
                pCreep->m_uiStatus = c.uiSettledStatus;
            m_pActor->UpdateStateMachines();
        }
        EXPECT_EQ(iFrame, c.iFrames);
        EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_MOVING);
    }
}

TEST_F(OvActorActionTest, StealthToMoveFindsItsWayBackToMoving)
{
    AnimStates({"_Move", "_CreepMove", "_CrouchToIdle", "_CreepToIdle"});
    // WAIT's stack: MOVING with STEALTH above; walking, the way back is at once.
    ASSERT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 0), 1);
    OvActorStateBase* pMoving = Actions().GetTop();
    ASSERT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_STEALTH, 2), 1);
    dynamic_cast<OvActorState_Action_STEALTH*>(Actions().GetTop())->m_pCreepAnim->m_uiStatus = OV_ACSTATE_RUNNING;
    m_pActor->TargetSpeedMps = 0.5f;
    EXPECT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_STEALTH_TO_MOVE, 1), 1);
    // The very same MOVING instance comes back from under STEALTH. A second MOVING would show as
    // another pointer or a greater depth.
    EXPECT_EQ(Actions().GetTop(), pMoving);
    EXPECT_EQ(Actions().GetDepth(), 1u);

    // Standing with STEALTH alone: the transition plays, then MOVING replaces it.
    for (float fSpeed : {0.0f, 2.5f})
    {
        // With nothing under STEALTH the transition has no state to return to and must bring in
        // MOVING itself, still at depth one.
        ASSERT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_STEALTH, 0), 1);
        dynamic_cast<OvActorState_Action_STEALTH*>(Actions().GetTop())->m_pCreepAnim->m_uiStatus = OV_ACSTATE_RUNNING;
        m_pActor->TargetSpeedMps = 0.0f;
        m_pActor->CurrentSpeedMps = fSpeed;
        ASSERT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_STEALTH_TO_MOVE, 1), 1);
        auto* pBack = dynamic_cast<OvActorState_Action_StealthToMove*>(Actions().GetTop());
        ASSERT_NE(pBack, nullptr);
        EXPECT_STREQ(NameOf(pBack->m_pAnim), fSpeed < 2.0f ? "_CrouchToIdle" : "_CreepToIdle");
        // "_Move" is queued behind the transition right away, as "_CreepMove" is on the way into
        // stealth.
        EXPECT_STREQ(m_pController->GetLastRequestedName().GetCString(), "_Move");
        Playing(pBack->m_pAnim);
        m_pActor->UpdateStateMachines();
        EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_STEALTH_TO_MOVE);
        Over(pBack->m_pAnim);
        m_pActor->UpdateStateMachines();
        EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_MOVING);
        EXPECT_EQ(Actions().GetDepth(), 1u);
        m_pController->StopAllStates(0);
    }
}

TEST_F(OvActorActionTest, StealthWithoutACreepAnimationFinishesAtOnce)
{
    AnimStates({"_Move"});
    ASSERT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_MOVING, 0), 1);
    EXPECT_EQ(Actions().ChangeState(OV_ACTOR_ACTION_STEALTH, 2), 1);
    EXPECT_EQ(Actions().GetTopId(), OV_ACTOR_ACTION_MOVING);
    // Without a creep animation the strengths of 15 and 25 must not remain on the actor.
    EXPECT_EQ(m_pActor->m_fAccelerationOverride, -1.0f);
}

TEST_F(OvActorActionTest, EveryActionNamesItselfAsTheIdTableDoes)
{
    for (int32_t iId = 0; iId < OV_ACTOR_ACTION_COUNT; ++iId)
    {
        // Ids without a registered prototype are skipped, so an id nobody registered does not fail
        // this test.
        if (const OvActorStateBase* pPrototype = Actions().GetPrototype(iId))
        {
            EXPECT_STREQ(pPrototype->GetName(), g_apcActorActionStateNames[iId]) << iId;
            OvActorStateBase* pClone = pPrototype->Clone();
            EXPECT_EQ(pClone->m_iId, iId);
            EXPECT_EQ(pClone->m_pOwner, nullptr);
            EXPECT_EQ(pClone->m_iMode, OV_ACTOR_STATE_ACTIVE);
            delete pClone;
        }
    }
    // The loop compares two names from the code with each other; this fixed string also ties the
    // table to a literal.
    EXPECT_STREQ(g_apcActorActionStateNames[OV_ACTOR_ACTION_TURN90_R], "OV_ACTOR_ACTION_TURN90_R");
}
