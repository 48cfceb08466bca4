#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/OvNodeBase.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManager.h"

namespace
{
// The injected time source: a reading the test moves by hand.
struct FakeTime
{
    OvTimeval m_Now{1000, 0};

    void Advance(double dSeconds)
    {
        const int64_t iStep = int64_t(dSeconds * 1e6 + (dSeconds < 0 ? -0.5 : 0.5));
        const int64_t iMicroseconds = int64_t(m_Now.m_iSeconds) * 1000000 + m_Now.m_iMicroseconds + iStep;
        m_Now.m_iSeconds = int32_t(iMicroseconds / 1000000);
        m_Now.m_iMicroseconds = int32_t(iMicroseconds % 1000000);
    }

    static OvTimeval Read(void* pUser) { return static_cast<FakeTime*>(pUser)->m_Now; }
};

class ClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pClock = std::make_unique<OvClockManager>();
        m_pClock->SetTimeSource(&FakeTime::Read, &m_Time);
        ASSERT_EQ(m_pClock->Open(), 1);
    }

    // One frame that took dSeconds of real time.
    void Frame(double dSeconds)
    {
        m_Time.Advance(dSeconds);
        m_pClock->ClockTick();
    }

    FakeTime m_Time;
    std::unique_ptr<OvClockManager> m_pClock;
};

TEST(ClockConstruction, StartsWithTheEngineDefaults)
{
    OvClockManager clock;
    EXPECT_STREQ(clock.GetName(), "OvClockManager");
    EXPECT_EQ(clock.m_iPriority, -990);
    EXPECT_FLOAT_EQ(clock.m_fFrameTime, 0.02f);
    EXPECT_FLOAT_EQ(clock.m_fRawFrameTime, 0.02f);
    EXPECT_FLOAT_EQ(clock.m_fFramesPerSecond, 60.0f);
    EXPECT_FLOAT_EQ(clock.m_fTimeScale, 1.0f);
    EXPECT_EQ(clock.m_uiHistoryLength, 10u);
    EXPECT_EQ(clock.m_bClampFrameTime, 1);
    EXPECT_EQ(clock.m_uiBaseFlags & Bnf_ActiveDebugRender, 0u);
    EXPECT_EQ(clock.GetRandomSeed(), 1u);
    EXPECT_EQ(clock.GetRandomSeed(), 1u);
    const OvDateTime date = clock.GetDateTime();
    const OvDateTime zero{};
    EXPECT_EQ(std::memcmp(&date, &zero, sizeof(date)), 0);
}

TEST_F(ClockTest, OpenWritesStartTimeFromTheTimeSource)
{
    EXPECT_EQ(StartTime.m_iSeconds, 1000);
    EXPECT_EQ(StartTime.m_iMicroseconds, 0);
}

// Each row: the real duration of a frame and the frame time expected after its tick.
TEST_F(ClockTest, SamplesAreClampedAndAveragedOverTheSamplesHeld)
{
    struct Row
    {
        double dReal;
        float fExpected;
    };
    const Row rows[] = {
        {5.0, 0.08f},                        // start-up took long: the first tick is at most 0.08 s
        {0.02, (0.08f + 0.02f) / 2.0f},      // average of the two samples held
        {0.5, (0.08f + 0.02f + 0.08f) / 3.0f},  // a 0.5 s frame counts 0.08
    };
    for (const Row& row : rows)
    {
        Frame(row.dReal);
        EXPECT_NEAR(m_pClock->m_fFrameTime, row.fExpected, 1e-6f) << row.dReal;
        EXPECT_NEAR(m_pClock->m_fRawFrameTime, row.fExpected, 1e-6f) << row.dReal;
    }
    EXPECT_EQ(m_pClock->m_uiFrameCount, 3u);
    EXPECT_EQ(m_pClock->GetHistory().size(), 3u);
}

TEST_F(ClockTest, HistoryHoldsTenSamplesAndOverwritesTheOldest)
{
    for (int i = 0; i < 10; ++i)
        Frame(0.01);
    EXPECT_EQ(m_pClock->GetHistory().size(), 10u);
    EXPECT_NEAR(m_pClock->m_fFrameTime, 0.01f, 1e-6f);
    Frame(0.06);  // replaces slot 0
    ASSERT_EQ(m_pClock->GetHistory().size(), 10u);
    EXPECT_NEAR(m_pClock->GetHistory()[0], 0.06f, 1e-6f);
    EXPECT_EQ(m_pClock->m_uiHistoryPos, 1u);
    EXPECT_NEAR(m_pClock->m_fFrameTime, (9 * 0.01f + 0.06f) / 10.0f, 1e-6f);
}

TEST_F(ClockTest, PauseZeroesTheTickThatAppliesItAndLaterPausedTicks)
{
    Frame(0.04);
    Frame(0.04);
    const float fRate = m_pClock->m_fFramesPerSecond;
    m_pClock->RequestPause();
    Frame(0.04);
    EXPECT_EQ(m_pClock->m_bPaused, 1);
    EXPECT_EQ(m_pClock->m_bPauseChanged, 1);
    EXPECT_FLOAT_EQ(m_pClock->GetHistory().back(), 0.0f);  // the sample of the pausing tick
    EXPECT_FLOAT_EQ(m_pClock->m_fFrameTime, 0.0f);
    EXPECT_TRUE(m_pClock->IsFrozen());
    // The rate follows the measured frames (computed before the pause handling).
    EXPECT_NEAR(m_pClock->m_fFramesPerSecond, 1.0f / ((0.04f + 0.04f + 0.0f) / 3.0f), 1e-2f);
    EXPECT_NE(m_pClock->m_fFramesPerSecond, fRate);

    Frame(0.04);
    EXPECT_EQ(m_pClock->m_bPauseChanged, 0);
    EXPECT_FLOAT_EQ(m_pClock->m_fFrameTime, 0.0f);
    EXPECT_NEAR(m_pClock->m_fRawFrameTime, (0.04f * 3) / 4.0f, 1e-6f);  // real time keeps going
    const uint32_t uiSeconds = m_pClock->m_uiSeconds;
    const float fTotal = m_pClock->m_fTotalTime;
    Frame(0.04);
    EXPECT_EQ(m_pClock->m_uiSeconds, uiSeconds);
    EXPECT_FLOAT_EQ(m_pClock->m_fTotalTime, fTotal);
}

TEST_F(ClockTest, ResumePutsAZeroSampleIntoTheHistory)
{
    Frame(0.05);
    m_pClock->RequestPause();
    Frame(0.05);
    Frame(0.05);
    m_pClock->RequestResume();
    Frame(0.05);
    EXPECT_EQ(m_pClock->m_bPaused, 0);
    EXPECT_EQ(m_pClock->m_bPauseChanged, 1);
    EXPECT_FLOAT_EQ(m_pClock->GetHistory().back(), 0.0f);
    // Held: 0.05, 0 (pause), 0.05, 0 (resume).
    EXPECT_NEAR(m_pClock->m_fFrameTime, 0.1f / 4.0f, 1e-6f);
    EXPECT_FALSE(m_pClock->IsFrozen());
}

TEST_F(ClockTest, ResumeWinsWhenBothRequestsAreSet)
{
    Frame(0.02);
    m_pClock->m_bPauseRequest = 1;
    m_pClock->m_bResumeRequest = 1;
    m_pClock->m_iStepFrames = 5;
    Frame(0.02);
    EXPECT_EQ(m_pClock->m_bPaused, 0);
    EXPECT_EQ(m_pClock->m_iStepFrames, 0);
    EXPECT_EQ(m_pClock->m_bPauseRequest, 0);
    EXPECT_EQ(m_pClock->m_bResumeRequest, 0);
}

// A single step lets exactly one frame run with time, from a paused game and from
// a running one.
TEST_F(ClockTest, SingleStepLetsExactlyOneFrameRunWithTime)
{
    for (bool bPausedFirst : {true, false})
    {
        SCOPED_TRACE(bPausedFirst ? "paused first" : "running first");
        m_pClock->RequestResume();
        Frame(0.03);
        Frame(0.03);
        if (bPausedFirst)
        {
            m_pClock->RequestPause();
            Frame(0.03);
            ASSERT_TRUE(m_pClock->IsFrozen());
        }
        m_pClock->RequestSingleStep();
        Frame(0.03);  // applies the request: steps 2 -> 1, keeps its time
        EXPECT_EQ(m_pClock->m_iStepFrames, 1);
        EXPECT_GT(m_pClock->m_fFrameTime, 0.0f);
        EXPECT_FALSE(m_pClock->IsFrozen());  // the one frame runs
        Frame(0.03);  // steps 1 -> 0: frozen again
        EXPECT_EQ(m_pClock->m_iStepFrames, 0);
        EXPECT_FLOAT_EQ(m_pClock->m_fFrameTime, 0.0f);
        EXPECT_TRUE(m_pClock->IsFrozen());
        Frame(0.03);
        EXPECT_FLOAT_EQ(m_pClock->m_fFrameTime, 0.0f);
    }
}

TEST_F(ClockTest, TimeScaleChangesFrameTimeAndRateButNotRawTime)
{
    Frame(0.04);
    m_pClock->m_fTimeScale = 0.5f;
    Frame(0.04);
    EXPECT_NEAR(m_pClock->m_fRawFrameTime, 0.04f, 1e-6f);
    EXPECT_NEAR(m_pClock->m_fFrameTime, 0.02f, 1e-6f);
    EXPECT_NEAR(m_pClock->m_fFramesPerSecond, 50.0f, 1e-3f);

    // A negative scale runs time backwards but never lowers the whole seconds.
    m_pClock->m_uiSeconds = 3;
    m_pClock->m_fSecondFraction = 0.01f;
    m_pClock->m_fTimeScale = -1.0f;
    const float fTotal = m_pClock->m_fTotalTime;
    Frame(0.04);
    EXPECT_LT(m_pClock->m_fFrameTime, 0.0f);
    EXPECT_NEAR(m_pClock->m_fFramesPerSecond, 50.0f, 1e-3f);  // kept
    EXPECT_EQ(m_pClock->m_uiSeconds, 3u);
    EXPECT_LT(m_pClock->m_fSecondFraction, 0.0f);              // not wrapped below 0
    EXPECT_LT(m_pClock->m_fTotalTime, fTotal);

    // At frame time 0 the rate keeps its last value.
    m_pClock->m_fTimeScale = 0.0f;
    Frame(0.04);
    EXPECT_FLOAT_EQ(m_pClock->m_fFrameTime, 0.0f);
    EXPECT_NEAR(m_pClock->m_fFramesPerSecond, 50.0f, 1e-3f);
}

TEST_F(ClockTest, SecondsCountStrictlyAboveAWholeSecond)
{
    // 62,500 microseconds is exact in binary: sixteen frames make exactly 1.0.
    for (int i = 0; i < 16; ++i)
        Frame(0.0625);
    EXPECT_EQ(m_pClock->m_uiSeconds, 0u);
    EXPECT_FLOAT_EQ(m_pClock->m_fSecondFraction, 1.0f);
    Frame(0.0625);
    EXPECT_EQ(m_pClock->m_uiSeconds, 1u);
    EXPECT_FLOAT_EQ(m_pClock->m_fSecondFraction, 0.0625f);
}

TEST_F(ClockTest, ResetRestartsTheSecondsButNotTheTotalOrThePause)
{
    for (int i = 0; i < 30; ++i)
        Frame(0.05);
    m_pClock->RequestPause();
    m_pClock->m_iStepFrames = 3;
    Frame(0.05);
    ASSERT_GT(m_pClock->m_uiSeconds, 0u);
    const float fTotal = m_pClock->m_fTotalTime;
    const size_t uiHeld = m_pClock->GetHistory().size();

    EXPECT_EQ(m_pClock->Reset(nullptr), 1);
    EXPECT_EQ(m_pClock->m_uiSeconds, 0u);
    EXPECT_FLOAT_EQ(m_pClock->m_fSecondFraction, 0.0f);
    EXPECT_EQ(m_pClock->m_iStepFrames, 0);
    EXPECT_FLOAT_EQ(m_pClock->m_fTotalTime, fTotal);
    EXPECT_EQ(m_pClock->m_bPaused, 1);
    EXPECT_EQ(m_pClock->GetHistory().size(), uiHeld);
}

// A time source that goes backwards gives a zero sample, never a negative one.
TEST_F(ClockTest, BackwardsTimeGivesZeroSamples)
{
    Frame(0.05);
    Frame(-3.0);
    EXPECT_FLOAT_EQ(m_pClock->GetHistory().back(), 0.0f);
    EXPECT_NEAR(m_pClock->m_fFrameTime, 0.025f, 1e-6f);
    Frame(0.05);  // measured from the backwards reading, not the earlier one
    EXPECT_NEAR(m_pClock->GetHistory().back(), 0.05f, 1e-6f);
    EXPECT_GE(m_pClock->m_fTotalTime, 0.0f);
}

TEST(ClockMonotonic, DefaultTimeSourceNeverGoesBackwards)
{
    OvClockManager clock;
    ASSERT_EQ(clock.Open(), 1);
    for (int i = 0; i < 100; ++i)
    {
        clock.ClockTick();
        EXPECT_GE(clock.GetHistory().back(), 0.0f);
        EXPECT_LE(clock.GetHistory().back(), 0.08f);
    }
    const OvTimeval a = OvReadMonotonicTime(nullptr);
    const OvTimeval b = OvReadMonotonicTime(nullptr);
    EXPECT_TRUE(b.m_iSeconds > a.m_iSeconds ||
                (b.m_iSeconds == a.m_iSeconds && b.m_iMicroseconds >= a.m_iMicroseconds));
}

// The overlay stand-in: a manager that offers the debug text.
class RecordingOverlay : public OvManagerBase, public OvDebugTextSink
{
public:
    float DrawDebugText(uint32_t uiColour, const float afPosition[4], int32_t iBackground, const char* pcText,
                        int32_t iMaxChars) override
    {
        m_Calls.push_back({uiColour, afPosition[0], afPosition[1], afPosition[2], afPosition[3], iBackground,
                           pcText ? pcText : "", iMaxChars});
        return 0.0f;
    }
    struct Call
    {
        uint32_t uiColour;
        float x, y, z, w;
        int32_t iBackground;
        std::string text;
        int32_t iMaxChars;
    };
    std::vector<Call> m_Calls;
};

TEST_F(ClockTest, DebugRenderDrawsPausedOnlyWhileFrozen)
{
    OvApp app;
    RecordingOverlay overlay;
    app.m_apCachedManagers[OvCached_ROS] = &overlay;

    m_pClock->DebugRender();
    EXPECT_TRUE(overlay.m_Calls.empty());

    m_pClock->RequestPause();
    Frame(0.02);
    m_pClock->DebugRender();
    ASSERT_EQ(overlay.m_Calls.size(), 1u);
    const RecordingOverlay::Call& call = overlay.m_Calls[0];
    EXPECT_EQ(call.uiColour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(call.x, 500.0f);
    EXPECT_FLOAT_EQ(call.y, 100.0f);
    EXPECT_FLOAT_EQ(call.z, 0.0f);
    EXPECT_FLOAT_EQ(call.w, 0.0f);
    EXPECT_EQ(call.iBackground, 4);
    EXPECT_EQ(call.text, "Paused");
    EXPECT_EQ(call.iMaxChars, -1);

    // The frame a single step lets run is not frozen.
    m_pClock->m_iStepFrames = 1;
    m_pClock->DebugRender();
    EXPECT_EQ(overlay.m_Calls.size(), 1u);

    // Without an overlay nothing is drawn and nothing fails.
    m_pClock->m_iStepFrames = 0;
    app.m_apCachedManagers[OvCached_ROS] = nullptr;
    m_pClock->DebugRender();
    EXPECT_EQ(overlay.m_Calls.size(), 1u);
}

TEST(ClockOpen, JoinsTheApplicationsEndFrameList)
{
    OvApp app;
    FakeTime time;
    auto pClock = std::make_unique<OvClockManager>();
    pClock->m_uiExtFlags |= Bnf_Static;  // the list's reference must never destroy it here
    pClock->SetTimeSource(&FakeTime::Read, &time);
    ASSERT_EQ(pClock->Open(), 1);
    ASSERT_EQ(app.m_EndFrameList.GetCount(), 1u);
    EXPECT_EQ(app.m_EndFrameList.Get(0), pClock.get());
    EXPECT_EQ(pClock->GetRefCount(), 1);
    app.m_EndFrameList.Empty();
}
}  // namespace
