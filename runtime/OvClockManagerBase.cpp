/*
 * Turns one timer sample per tick into the frame time that the game reads. ClockTick applies
 * pending pause and resume requests, takes a sample from the derived class's ReadTimerSample,
 * averages it through the history ring, scales it, and applies the pause or single step last.
 * DebugRender looks at the paused state and step counter that the tick leaves behind.
 */
#include "runtime/OvClockManagerBase.h"

#include "runtime/OvApp.h"

OvClockManagerBase::OvClockManagerBase()
{
    SetName("OvClockManager");
    m_iPriority = OV_CLOCK_PRIORITY;
}

OvClockManagerBase::~OvClockManagerBase() = default;

int OvClockManagerBase::Reset(OvMessage* pMessage)
{
    m_uiSeconds = 0;
    m_fSecondFraction = 0.0f;
    m_iStepFrames = 0;
    return 1;
}

void OvClockManagerBase::DebugRender()
{
    if (!IsFrozen())
        return;
    OvApp* pApp = OvGetApp();
    OvDebugTextSink* pOverlay = pApp ? dynamic_cast<OvDebugTextSink*>(pApp->GetCachedManager(OvCached_ROS)) : nullptr;
    if (!pOverlay)
        return;
    const float afPosition[4] = {500.0f, 100.0f, 0.0f, 0.0f};
    pOverlay->DrawDebugText(0xFFFFFFFFu, afPosition, 4, "Paused", -1);
}

void OvClockManagerBase::ClockTick()
{
    // Requests; resume wins when both are set.
    if (m_bPauseRequest)
    {
        m_bWasPaused = m_bPaused;
        m_bPaused = 1;
    }
    if (m_bResumeRequest)
    {
        m_bWasPaused = m_bPaused;
        m_bPaused = 0;
        m_iStepFrames = 0;
    }
    m_bPauseRequest = 0;
    m_bResumeRequest = 0;
    ++m_uiFrameCount;

    float fSample = ReadTimerSample();
    m_fRealFrameTime = fSample;
    if (m_bClampFrameTime && fSample > OV_CLOCK_MAX_SAMPLE)
        fSample = OV_CLOCK_MAX_SAMPLE;
    // The frame that pauses or resumes counts no time.
    m_bPauseChanged = (m_bWasPaused != m_bPaused) ? 1 : 0;
    // The zero enters the history and not the frame time directly: on a resume after nine samples
    // of 0.02 the average is 0.18 / 10 = 0.018.
    if (m_bPauseChanged)
        fSample = 0.0f;
    m_bWasPaused = m_bPaused;

    float fAverage = fSample;
    if (m_uiHistoryLength != 0)
    {
        if (m_History.size() < m_uiHistoryLength)
            m_History.push_back(fSample);
        else
        {
            if (m_uiHistoryPos >= m_History.size())
                m_uiHistoryPos = 0;
            m_History[m_uiHistoryPos] = fSample;
            if (++m_uiHistoryPos >= m_uiHistoryLength)
                m_uiHistoryPos = 0;
        }
        float fSum = 0.0f;
        for (size_t i = m_History.size(); i-- > 0;)
            fSum += m_History[i];
        fAverage = fSum / float(m_History.size());
    }

    // Saved before the overwrite, so it is the earlier value after scale and pause.
    m_fPrevFrameTime = m_fFrameTime;
    m_fFrameTime = fAverage * m_fTimeScale;
    m_fRawFrameTime = fAverage;
    // Before the pause handling: while paused the rate follows the measured frames.
    if (m_fFrameTime > 0.0f)
        m_fFramesPerSecond = 1.0f / m_fFrameTime;

    if (m_bPaused)
    {
        // RequestSingleStep leaves 2 here: this tick counts down to 1 and keeps the time, the next
        // reaches 0 and freezes again.
        if (m_iStepFrames == 0)
            m_fFrameTime = 0.0f;
        else if (--m_iStepFrames == 0)
            m_fFrameTime = 0.0f;
    }

    m_fTotalTime += m_fFrameTime;
    m_fSecondFraction += m_fFrameTime;
    // The comparison is strict, so exactly 1.0 stays; 0.99 plus 0.03 carries one second and leaves
    // about 0.02.
    while (m_fSecondFraction > 1.0f)
    {
        ++m_uiSeconds;
        m_fSecondFraction -= 1.0f;
    }
}
