#include <gtest/gtest.h>

#include <vector>

#include "game/foes/FoeYawChannel.h"

namespace
{
enum class Op
{
    Turn,
    Spin,
    StepTowards
};

struct YawCase
{
    const char* m_pcName;
    Op m_eOp;
    float m_fStart;
    float m_fArgument;   // angle (turn, step), ignored for spin
    float m_fDuration;   // s (turn, spin)
    std::vector<float> m_FrameTimes;
    std::vector<float> m_Expected;   // current angle after each frame
};

// A channel that has eased to fStart.
FoeYawChannel At(float fStart, float fSpeed = 120.0f)
{
    FoeYawChannel channel(fSpeed);
    channel.Turn(fStart, 0.0f);
    channel.Step(0.0f);
    return channel;
}
}  // namespace

TEST(FoeYawChannelTest, OperationsTurnStepAndSpinAsTheTableSays)
{
    const std::vector<YawCase> cases = {
        // 170 to -170 goes 20 degrees through 180 and wraps.
        {"short way round", Op::Turn, 170.0f, -170.0f, 1.0f, {0.5f, 0.5f}, {180.0f, -170.0f}},
        {"and back", Op::Turn, -170.0f, 170.0f, 1.0f, {0.5f, 0.5f}, {-180.0f, 170.0f}},
        // The ease lands exactly on the target at the duration and stays.
        {"eased", Op::Turn, 0.0f, 90.0f, 1.0f, {0.25f, 0.25f, 0.5f, 0.5f}, {13.180195f, 45.0f, 90.0f, 90.0f}},
        // Duration 0 takes the target at the next step, even at frame time 0.
        {"duration 0", Op::Turn, 10.0f, 50.0f, 0.0f, {0.0f}, {50.0f}},
        // Speed 120 at 0.1 s: at most 12 degrees a frame, the short way round.
        {"step limited", Op::StepTowards, 0.0f, 90.0f, 0.0f, {0.1f}, {12.0f}},
        {"step across 180", Op::StepTowards, 175.0f, -175.0f, 0.0f, {0.1f}, {-175.0f}},
        {"step short", Op::StepTowards, 0.0f, -5.0f, 0.0f, {0.1f}, {-5.0f}},
        // One full turn from 0 ends at 0, wrapping on the way.
        {"spin", Op::Spin, 0.0f, 0.0f, 2.0f, {1.0f, 0.5f, 0.5f}, {180.0f, -52.720779f, 0.0f}},
    };
    for (const YawCase& c : cases)
    {
        SCOPED_TRACE(c.m_pcName);
        FoeYawChannel channel = At(c.m_fStart);
        for (size_t i = 0; i < c.m_FrameTimes.size(); ++i)
        {
            if (c.m_eOp == Op::StepTowards)
                channel.StepTowards(c.m_fArgument, c.m_FrameTimes[i]);
            else if (i == 0)
                c.m_eOp == Op::Turn ? channel.Turn(c.m_fArgument, c.m_fDuration) : channel.Spin(c.m_fDuration);
            const float fBefore = channel.GetCurrent();
            channel.Step(c.m_FrameTimes[i]);
            EXPECT_NEAR(channel.GetCurrent(), c.m_Expected[i], 1e-4f) << "frame " << i;
            EXPECT_EQ(channel.GetPrevious(), fBefore);
            EXPECT_GE(channel.GetCurrent(), -180.0f);
            EXPECT_LE(channel.GetCurrent(), 180.0f);
        }
        EXPECT_FALSE(channel.IsMoving());
    }
}

TEST(FoeYawChannelTest, TheEaseEndsExactlyOnItsTargetAndFrameTimeZeroHoldsIt)
{
    FoeYawChannel channel = At(-33.3f);
    channel.Turn(71.7f, 0.3f);
    channel.Step(0.0f);
    EXPECT_EQ(channel.GetCurrent(), -33.3f) << "a frame of 0 s does not move the channel";
    EXPECT_TRUE(channel.IsMoving());
    for (int i = 0; i < 3; ++i)
        channel.Step(0.1f);
    EXPECT_EQ(channel.GetCurrent(), 71.7f);
    EXPECT_FALSE(channel.IsMoving());
}
