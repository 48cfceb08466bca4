// Speed-driven motion: the speed spring, the animation depth in its three modes,
// the controller states' depth/speed tables, the move state's playback speed and
// the speed display.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "OvActorFrameTestFixture.h"

namespace
{
using Table = std::vector<std::pair<float, float>>;

// Tests how an actor's speed approaches its target and how that speed chooses the depth and
// playback rate of its animations. UpdateSpeed moves the speed by a critically damped spring,
// limits it, derives the depth and passes it on to the controller state. In the speed-matching
// mode the depth comes from a table of depth and speed pairs built from the state's animations,
// which needs their streams bound. Speed, rate and depth stay on the actor from step to step, so
// tests set them again wherever a known start matters.
class OvActorMotionTest : public OvActorFrameTest
{
protected:
    // One speed step at the frame time.
    void Step(float dt)
    {
        // UpdateSpeed takes no time argument but reads the application's frame time, so this has
        // to be set first.
        m_App.m_fFrameTime = dt;
        m_pActor->UpdateSpeed();
    }
};
}  // namespace

TEST_F(OvActorMotionTest, EqualSpeedsLeaveSpeedAndRateAloneWithoutClamping)
{
    m_pActor->CurrentSpeedMps = m_pActor->TargetSpeedMps = 2.0f;
    m_pActor->m_fSpeedRate = 0.7f;
    // The maximum lies below the current speed, yet 2.0 survives: with equal speeds the step ends
    // before the limit is applied.
    m_pActor->MaxSpeedMps = 1.0f;
    Step(1.0f / 30.0f);
    EXPECT_EQ(m_pActor->CurrentSpeedMps, 2.0f);
    EXPECT_EQ(m_pActor->m_fSpeedRate, 0.7f);
}

TEST_F(OvActorMotionTest, TheCriticallyDampedSpringStepsTheWholeFrameAtAnyFrameRate)
{
    // w = sqrt(10): from rest towards 1 the response is 1 - (1 + w t) e^(-w t),
    // whatever the frame time; a long frame once covered only 1 / damping of it.
    const float w = std::sqrt(10.0f);
    for (const float dt : {1.0f / 30.0f, 0.12f, 0.5f})
    {
        m_pActor->CurrentSpeedMps = m_pActor->m_fSpeedRate = 0.0f;
        m_pActor->TargetSpeedMps = 1.0f;
        m_pActor->m_fAccelerationOverride = 10.0f;
        Step(dt);
        EXPECT_EQ(m_pActor->m_fSpeedStiffness, 10.0f);
        // Critical damping is twice the square root of the stiffness, here about 6.32.
        EXPECT_NEAR(m_pActor->m_fSpeedDamping, 2.0f * w, 1e-6f);
        // For dt 0.5, w * dt is 1.581 and the speed reaches about 0.469. The rate checked next is
        // the derivative of this formula, about 1.029.
        EXPECT_NEAR(m_pActor->CurrentSpeedMps, 1.0f - (1.0f + w * dt) * std::exp(-w * dt), 1e-5f) << dt;
        EXPECT_NEAR(m_pActor->m_fSpeedRate, w * w * dt * std::exp(-w * dt), 1e-4f) << dt;
    }
    // One 0.5 s frame lands where thirty of 1/60 s do.
    m_pActor->CurrentSpeedMps = m_pActor->m_fSpeedRate = 0.0f;
    // Speed and rate together are the spring's whole state, so thirty exact steps join up to the
    // same curve as a single one.
    for (int i = 0; i < 30; ++i)
        Step(1.0f / 60.0f);
    EXPECT_NEAR(m_pActor->CurrentSpeedMps, 1.0f - (1.0f + w * 0.5f) * std::exp(-w * 0.5f), 1e-4f);
}

TEST_F(OvActorMotionTest, AtSmallStepsTheSpeedFollowsTheCriticallyDampedResponse)
{
    m_pDef->AccellerationStrength = 16.0f;   // w = 4
    m_pActor->TargetSpeedMps = 3.0f;
    const float dt = 0.001f;
    for (int i = 1; i <= 1000; ++i)
    {
        Step(dt);
        if (i % 250 != 0)
            continue;
        const double t = i * dt;
        // The response for w = 4 from rest towards 3; after one second it gives 3 - 15 * e^-4,
        // about 2.725. It is computed in double so that its own rounding stays far below the
        // tolerance.
        const double expected = 3.0 - 3.0 * (1.0 + 4.0 * t) * std::exp(-4.0 * t);
        EXPECT_NEAR(m_pActor->CurrentSpeedMps, expected, 0.01) << t;
    }
}

TEST_F(OvActorMotionTest, TheSpeedIsLimitedByBothMaximaAndNeverNegative)
{
    m_pActor->MaxSpeedMps = 6.0f;
    // The smaller of the two maxima decides, so the speed settles at 3 and not at 6.
    m_pActor->m_AIManager.CurrentMaxSpeed = 3.0f;
    m_pActor->TargetSpeedMps = 100.0f;
    for (int i = 0; i < 200; ++i)
        Step(1.0f / 30.0f);
    EXPECT_EQ(m_pActor->CurrentSpeedMps, 3.0f);

    // A target below zero overshoots into the negative: 0. Not a number: 0.
    m_pActor->CurrentSpeedMps = 0.1f;
    m_pActor->m_fSpeedRate = 0.0f;
    m_pActor->TargetSpeedMps = -5.0f;
    Step(0.1f);
    EXPECT_EQ(m_pActor->CurrentSpeedMps, 0.0f);
    // A comparison with not-a-number is false, so an ordinary range check alone would let it
    // through.
    m_pActor->CurrentSpeedMps = std::numeric_limits<float>::quiet_NaN();
    m_pActor->TargetSpeedMps = 1.0f;
    Step(0.1f);
    EXPECT_EQ(m_pActor->CurrentSpeedMps, 0.0f);
    // The not-a-number does not stick in the rate: the next steps move again.
    Step(0.1f);
    EXPECT_GT(m_pActor->CurrentSpeedMps, 0.0f);
}

TEST_F(OvActorMotionTest, OverridesReplaceTheDefinitionsStrengthsAndZeroOnlyClamps)
{
    struct Case
    {
        // An override of -1 leaves the definition's strength in place, 4 for speeding up and 12
        // for slowing down. The last case slows down, so its acceleration override of 0 plays no
        // part and 0.5 is used.
        float fCurrent, fTarget, fAccelOverride, fDecelOverride, fStrength;
    } cases[] = {{0, 2, -1, -1, 4},   {0, 2, 20, -1, 20}, {2, 0, -1, -1, 12},
                 {2, 0, -1, 30, 30},  {2, 0, 0, 0.5f, 0.5f}};
    for (const Case& c : cases)
    {
        m_pActor->CurrentSpeedMps = c.fCurrent;
        m_pActor->TargetSpeedMps = c.fTarget;
        m_pActor->m_fAccelerationOverride = c.fAccelOverride;
        m_pActor->m_fDecelerationOverride = c.fDecelOverride;
        Step(1.0f / 30.0f);
        EXPECT_EQ(m_pActor->m_fSpeedStiffness, c.fStrength) << c.fCurrent << " to " << c.fTarget;
    }

    // Strength 0: no integration, only the limit.
    m_pActor->m_fAccelerationOverride = 0.0f;
    m_pActor->CurrentSpeedMps = 5.0f;
    m_pActor->TargetSpeedMps = 10.0f;
    m_pActor->m_fSpeedRate = 0.25f;
    m_pActor->MaxSpeedMps = 4.0f;
    Step(1.0f / 30.0f);
    EXPECT_EQ(m_pActor->CurrentSpeedMps, 4.0f);
    // The rate is untouched as well, so a later step with a strength above 0 starts from it.
    EXPECT_EQ(m_pActor->m_fSpeedRate, 0.25f);
}

TEST_F(OvActorMotionTest, LinearAndUnitDepthsScaleTheSpeedAndAreClamped)
{
    m_pActor->MaxSpeedMps = 6.0f;
    m_pActor->m_AIManager.CurrentMaxSpeed = 3.0f;
    m_pDef->LinearAnimDepthSpeedMultiplier = 0.25f;
    struct Case
    {
        uint32_t uiMode;
        // Mode 0 divides by the lower maximum, 1.5 / 3 = 0.5, and mode 2 multiplies, 2 * 0.25 =
        // 0.5. Results outside 0 to 1 are cut, as with 8 * 0.25 = 2.
        float fSpeed, fDepth;
    } cases[] = {{0, 1.5f, 0.5f}, {0, 4.0f, 1.0f}, {0, -1.0f, 0.0f}, {2, 2.0f, 0.5f}, {2, 8.0f, 1.0f}, {2, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        m_pDef->AnimDepthMode = c.uiMode;
        EXPECT_FLOAT_EQ(m_pActor->ComputeAnimDepth(c.fSpeed), c.fDepth) << c.uiMode << " " << c.fSpeed;
    }
    // Without a positive maximum LINEAR falls back to the multiplier.
    m_pDef->AnimDepthMode = 0;
    // Dividing by a maximum of 0 is avoided; the result is 2 * 0.25 = 0.5.
    m_pActor->m_AIManager.CurrentMaxSpeed = 0.0f;
    EXPECT_FLOAT_EQ(m_pActor->ComputeAnimDepth(2.0f), 0.5f);
    // A mode the actor does not know keeps the depth.
    m_pDef->AnimDepthMode = 7;
    m_pActor->AnimDepth = 0.3f;
    EXPECT_FLOAT_EQ(m_pActor->ComputeAnimDepth(2.0f), 0.3f);

    // Below the threshold the speed step gives depth 0.
    m_pDef->AnimDepthMode = 2;
    // The large multiplier makes the threshold visible: 0.004 would give 0.4 without it, while
    // 0.006 does give 0.6.
    m_pDef->LinearAnimDepthSpeedMultiplier = 100.0f;
    // Equal speeds skip the spring, but the depth is still worked out.
    m_pActor->CurrentSpeedMps = m_pActor->TargetSpeedMps = 0.004f;
    Step(1.0f / 30.0f);
    EXPECT_EQ(m_pActor->AnimDepth, 0.0f);
    m_pActor->CurrentSpeedMps = m_pActor->TargetSpeedMps = 0.006f;
    Step(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(m_pActor->AnimDepth, 0.6f);
}

TEST_F(OvActorMotionTest, SpeedMatchBuildsTheTableAndInterpolatesWhereDepthAndSpeedRise)
{
    m_pDef->AnimDepthMode = 1;
    // Each entry is start, duration and speed: the first animation covers depths 0 to 0.6 at speed
    // 1, the second 0.4 to 1.0 at speed 3.
    OvAnimControllerState* pState = PlayDepthState("Walk_Move", {{0.0f, 0.6f, 1.0f}, {0.4f, 0.6f, 3.0f}});
    ASSERT_NE(pState, nullptr);
    ASSERT_EQ(pState->m_Entries.size(), 2u);
    // Rows are depth, then speed. Up to 0.4 only the slow animation plays, from 0.6 only the fast
    // one, and the speed climbs from 1 to 3 in the overlap between them.
    EXPECT_EQ(OvSgActorNode::GetControllerStateSpeedTable(pState),
              (Table{{0.0f, 0.0f}, {0.0f, 1.0f}, {0.4f, 1.0f}, {0.6f, 3.0f}, {1.0f, 3.0f}}));
    // A value that the table would not give for these speeds, so a depth that was kept can be
    // recognised.
    m_pActor->AnimDepth = 0.3f;
    struct Case
    {
        // Speed 2 is halfway from 1 to 3, so the depth is halfway from 0.4 to 0.6. At 3 and above
        // the last row's depth 1.0 counts, not 0.6. Speed 0.5 falls where the speed rises at the
        // fixed depth 0, which gives nothing to interpolate, so 0.3 is kept.
        float fSpeed, fDepth;
    } cases[] = {{2.0f, 0.5f}, {3.0f, 1.0f}, {9.0f, 1.0f}, {0.5f, 0.3f}, {0.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(m_pActor->ComputeAnimDepth(c.fSpeed), c.fDepth) << c.fSpeed;

    // Ranges that do not overlap never rise in depth and speed together.
    OvAnimControllerState* pApart = PlayDepthState("Apart_Move", {{0.0f, 0.4f, 1.0f}, {0.6f, 0.4f, 3.0f}});
    ASSERT_NE(pApart, nullptr);
    ASSERT_EQ(pApart->m_Entries.size(), 2u);
    // The same edges arise the other way round: 0.4 is now where the first range ends and 0.6
    // where the second starts, so the rows are equal.
    EXPECT_EQ(OvSgActorNode::GetControllerStateSpeedTable(pApart),
              (Table{{0.0f, 0.0f}, {0.0f, 1.0f}, {0.4f, 1.0f}, {0.6f, 3.0f}, {1.0f, 3.0f}}));
}

TEST_F(OvActorMotionTest, AStateWithAnUnboundStreamHasNoTableUntilALaterFrame)
{
    m_pDef->AnimDepthMode = 1;
    OvAnimControllerState* pState = PlayDepthState("Run_Move", {{0.0f, 1.0f, 2.0f}}, false);
    ASSERT_NE(pState, nullptr);
    EXPECT_TRUE(OvSgActorNode::GetControllerStateSpeedTable(pState).empty());
    m_pActor->AnimDepth = 0.4f;
    EXPECT_FLOAT_EQ(m_pActor->ComputeAnimDepth(1.0f), 0.4f) << "no table keeps the depth";
    // The earlier empty answer was not stored as final; once the stream is bound, the next call
    // builds the table.
    Bind(pState->m_Entries[0].m_pStream, true);
    EXPECT_EQ(OvSgActorNode::GetControllerStateSpeedTable(pState), (Table{{0.0f, 0.0f}, {0.0f, 2.0f}, {1.0f, 2.0f}}));

    // A state with an animation that is not a depth animation has none either.
    OvAnimControllerState* pMixed = PlayDepthState("Mixed_Move", {{0.0f, 1.0f, 2.0f}});
    ASSERT_NE(pMixed, nullptr);
    pMixed->m_Entries[0].m_pAnimDef->m_uiFlagStorage = OV_ACANIM_LOOPED;
    // The state keeps its table once built, so it is emptied here to make the next call look at
    // the changed flags.
    pMixed->m_DepthSpeed.clear();
    EXPECT_TRUE(OvSgActorNode::GetControllerStateSpeedTable(pMixed).empty());
}

TEST_F(OvActorMotionTest, TheSpeedStepDrivesTheStatesDepthAndRestartsItsDepthStreams)
{
    m_pDef->AnimDepthMode = 1;
    OvAnimControllerState* pState = PlayDepthState("Walk_Move", {{0.0f, 0.6f, 1.0f}, {0.4f, 0.6f, 3.0f}});
    ASSERT_NE(pState, nullptr);
    OvSgAnimStreamNode* pStream = pState->m_Entries[1].m_pStream;
    // The stream gives only const access to its definition. The start time of 0.25 is where a
    // restart is expected to put the stream.
    const_cast<OvDefAnimStreamNode*>(pStream->GetStreamDefinition())->m_fStartTime = 0.25f;
    pStream->LocalTime = 3.0f;
    // The restart depends on the state's depth before the update, so it begins at 0. Speed 2 then
    // takes it to 0.5.
    pState->m_fDepth = 0.0f;
    m_pActor->CurrentSpeedMps = m_pActor->TargetSpeedMps = 2.0f;
    m_pActor->UpdateSpeed();
    EXPECT_FLOAT_EQ(pState->m_fDepth, 0.5f);
    EXPECT_EQ(pStream->LocalTime, 0.25f);
    // Already deep: no restart.
    pStream->LocalTime = 3.0f;
    // The state is at 0.5 from the update before, so the stream's time runs on undisturbed.
    m_pActor->UpdateSpeed();
    EXPECT_EQ(pStream->LocalTime, 3.0f);
}

TEST_F(OvActorMotionTest, TheMoveStatePlaysFasterOnlyAtFullDepthBeyondItsFastestSpeed)
{
    OvAnimControllerState* pState = PlayDepthState("Walk_Move", {{0.0f, 1.0f, 4.0f}});
    ASSERT_NE(pState, nullptr);
    m_pActor->m_pMoveStateDef = pState->m_pDef;
    m_pActor->AnimMotion = 0;
    m_pActor->CurrentSpeedMps = m_pActor->TargetSpeedMps = 6.0f;
    struct Case
    {
        // The fastest animation travels at 4, so speed 6 needs 6 / 4 = 1.5. Depth 0.999 still
        // counts as full and 0.99 does not.
        float fDepth, fMultiplier;
    } cases[] = {{1.0f, 1.5f}, {0.999f, 1.5f}, {0.99f, 1.0f}};
    for (const Case& c : cases)
    {
        m_pActor->AnimDepth = c.fDepth;
        // A value that no case expects, so a result of 1.0 must have been written and not just
        // left over.
        pState->m_fSpeedMultiplier = 7.0f;
        m_pActor->UpdateSpeed();
        EXPECT_FLOAT_EQ(pState->m_fSpeedMultiplier, c.fMultiplier) << c.fDepth;
    }
    // A table whose fastest animation stands still gives no infinite speed.
    pState->m_DepthSpeed = {{0.0f, 0.0f}, {1.0f, 0.0f}};
    m_pActor->AnimDepth = 1.0f;
    m_pActor->UpdateSpeed();
    EXPECT_EQ(pState->m_fSpeedMultiplier, 1.0f);
}

TEST_F(OvActorMotionTest, TheSpeedDisplayDrawsOnlyWithDebugSpeed)
{
    FrameLineRecorder lines;
    OvAnimControllerState* pState = PlayDepthState("Walk_Move", {{0.0f, 1.0f, 4.0f}});
    ASSERT_NE(pState, nullptr);
    // Called only to have the table built and kept on the state before the display draws it.
    OvSgActorNode::GetControllerStateSpeedTable(pState);
    m_pActor->TargetSpeedMps = 2.0f;
    m_pActor->CurrentSpeedMps = 1.5f;
    m_pActor->AnimDepth = 0.25f;
    // The move is 0.5 long; over a raw frame time of 0.1 s that is 5 metres per second. The
    // per-frame line for the current speed shows 1.5 * 0.1 = 0.15.
    m_pActor->m_vLastDelta = OvVector3(0.3f, 0.0f, 0.4f);
    if (OvClockManager* pClock = OvClockManager::Get())
        pClock->m_fRawFrameTime = 0.1f;
    m_pActor->DrawSpeedDebug();
    EXPECT_TRUE(OvGetDebugTextStandIn().m_Entries.empty());
    EXPECT_TRUE(lines.m_Lines.empty());

    // Bit 9 of the debug flags switches the display on; the calls above show that nothing is drawn
    // without it.
    m_pActor->m_uiDebugFlags = 1u << 9;
    m_pActor->DrawSpeedDebug();
    const std::vector<OvDebugTextEntry>& texts = OvGetDebugTextStandIn().m_Entries;
    ASSERT_GE(texts.size(), 5u);
    const char* apcExpected[] = {"TMps:2.000000", "CMps:1.500000", "AMps:5.000000 AD:0.25", "CMpf:0.150000",
                                 "AMpf:0.500000 AD:0.25"};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(texts[i].m_Text, apcExpected[i]);
        EXPECT_EQ(texts[i].m_fX, 100.0f);
        EXPECT_EQ(texts[i].m_fY, 850.0f + 16.0f * float(i));
    }
    // The table's polyline in graph space: (0, 0) - (0, 4) - (1, 4).
    auto has2D = [&](float x0, float y0, float x1, float y1) {
        for (const FrameLineRecorder::Line2D& l : lines.m_Lines2D)
        {
            if (l.x0 == x0 && l.y0 == y0 && l.x1 == x1 && l.y1 == y1)
                return true;
        }
        return false;
    };
    // Depth runs right from x 600 at 200 per unit and speed runs up from y 400 at 10 per unit, so
    // (1, 4) lands on (800, 360). Depth 0.25 gives the vertical line at x 650.
    EXPECT_TRUE(has2D(600, 400, 600, 360));
    EXPECT_TRUE(has2D(600, 360, 800, 360));
    EXPECT_TRUE(has2D(650, 400, 650, 300)) << "the depth line";
    EXPECT_EQ(lines.m_Lines.size(), 5u) << "three gizmo axes, the facing and the move direction";
    // These texts come somewhere after the first five, so they are searched for by content and
    // position and not by index.
    bool bRow = false;
    bool bAnim = false;
    for (const OvDebugTextEntry& text : texts)
    {
        bRow |= text.m_Text == "Depth 1.000000, Mps 4.000000" && text.m_fX == 800.0f && text.m_fY == 332.0f;
        // The stream is named "Anims|Walk_Move0", but the shown text must not contain the bar.
        bAnim |= text.m_Text.rfind("ACAnim[00]: ", 0) == 0 && text.m_fX == 900.0f && text.m_fY == 500.0f &&
                 text.m_Text.find('|') == std::string::npos;
    }
    EXPECT_TRUE(bRow);
    EXPECT_TRUE(bAnim);
}
