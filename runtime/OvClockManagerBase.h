#pragma once
// OvClockManagerBase: the frame clock's platform-independent part. Once per
// frame ClockTick turns the real time since the previous tick into the game's
// frame time: each raw sample is limited to 0.08 s, averaged over the last ten
// frames, multiplied by the time scale, forced to 0 while the game is paused,
// and released one frame at a time while single-stepping. The tick is the last
// step of the render worker's end of frame, so every reader during a frame sees
// the values of the previous tick.
//
// Pause, resume and single step are requests that the next tick applies:
// RequestPause / RequestResume / RequestSingleStep, or the request fields
// directly. The frozen test (IsFrozen) is what everything that stops while
// paused uses.
//
// The platform timer is the derived class's (OvClockManager): ReadTimerSample.
//
// Ownership: the one clock is made by OvClockManager's class record; reach it
// through OvClockManager::Get or the application's cached pointer.
// Thread: main thread; other threads read only StartTime. Plain fields, no lock.
// Errors: none; DebugRender draws nothing without an overlay.
#include <cstdint>
#include <vector>

#include "core/OvApplicationInterface.h"
#include "core/OvManagerBase.h"

class OvClockManagerBase;

// Longest raw sample the clock accepts, in seconds.
inline constexpr float OV_CLOCK_MAX_SAMPLE = 0.08f;
// Number of samples averaged.
inline constexpr uint32_t OV_CLOCK_HISTORY_LENGTH = 10;
// Open priority of the clock: right after the file manager.
inline constexpr int32_t OV_CLOCK_PRIORITY = -990;

// The debug overlay's text drawing as the clock uses it (colour word 0xAARRGGBB,
// screen position as four floats, the background argument, the text, a
// character count or -1 for all). The overlay manager ("OvROSManager") implements
// it; the clock finds it through the application's cached pointer and draws
// nothing while there is none.
class OvDebugTextSink
{
public:
    virtual ~OvDebugTextSink() = default;
    virtual float DrawDebugText(uint32_t uiColour, const float afPosition[4], int32_t iBackground, const char* pcText,
                                int32_t iMaxChars) = 0;
    // Text at the screen projection of a world point (x, y, z) with a block
    // alignment, iCount bytes of the text (-1: to its NUL) and a scale.
    virtual void DrawWorldText(uint32_t uiColour, const float afPosition[3], int32_t iAlignment, const char* pcText,
                               int32_t iCount, float fScale)
    {
    }
};

class OvClockManagerBase : public OvManagerBase
{
public:
    OvClockManagerBase();
    ~OvClockManagerBase() override;

    // --- Manager operations replaced here ----------------------------------------
    // Restarts m_uiSeconds, m_fSecondFraction and m_iStepFrames; leaves the paused
    // state, the frame times, the total and the history alone. Returns 1.
    int Reset(OvMessage* pMessage) override;
    // Draws "Paused" in opaque white at (500, 100) while the frozen test holds.
    void DebugRender() override;
    int Open() override = 0;
    void Close() override = 0;

    // --- Clock operations --------------------------------------------------------
    // The once-per-frame step (see the file comment).
    virtual void ClockTick();
    virtual void TimerHook() {}
    // The rest of the current frame sees zero time.
    virtual void ClearFrameTime() { m_fFrameTime = 0.0f; }
    // The seed of the engine's random generators.
    virtual uint32_t GetRandomSeed() = 0;
    // The date of saved files and time stamps.
    virtual OvDateTime GetDateTime() = 0;
    virtual int32_t ReservedQueryA() { return 0; }
    virtual int32_t ReservedQueryB() { return 0; }
    virtual int32_t ReservedQueryC() { return 0; }
    virtual int32_t ReservedQueryD() { return 0; }

    // The frozen test: paused, and not in the one frame a single step lets run.
    bool IsFrozen() const { return m_bPaused != 0 && m_iStepFrames != 1; }
    // Request helpers; the next tick applies them.
    void RequestPause()
    {
        m_bPauseRequest = 1;
        m_bResumeRequest = 0;
    }
    void RequestResume()
    {
        m_bResumeRequest = 1;
        m_bPauseRequest = 0;
    }
    // Lets exactly one further frame run with time, then freezes again.
    void RequestSingleStep()
    {
        m_bPauseRequest = 1;
        m_iStepFrames = 2;
    }
    // Seconds of this frame for what keeps running while the game is held by a
    // covering screen: the screens, their sounds and the mini-games. It is the
    // game's frame time without the pause, so the two agree while nothing holds.
    float GetScreenFrameTime() const { return m_fRawFrameTime * m_fTimeScale; }
    // The samples held, oldest slot first (for statistics and tests).
    const std::vector<float>& GetHistory() const { return m_History; }

    // --- Fields, in the engine's order -------------------------------------------------
    uint32_t m_uiFrameCount = 0;                           // frames ticked
    uint32_t m_uiHistoryLength = OV_CLOCK_HISTORY_LENGTH;  // samples averaged; nothing changes it
    uint32_t m_uiHistoryPos = 0;                           // next slot overwritten once full
    std::vector<float> m_History;                          // raw samples, seconds
    float m_fFrameTime = 0.02f;         // seconds, scaled and paused: game time of this frame
    float m_fRawFrameTime = 0.02f;      // seconds, averaged, before scale and pause
    float m_fFramesPerSecond = 60.0f;   // 1 / m_fFrameTime while that is positive
    float m_fPrevFrameTime = 0.0f;      // seconds, the previous tick's m_fFrameTime
    float m_fTotalTime = 0.0f;          // seconds, sum of every m_fFrameTime
    uint32_t m_uiSeconds = 0;           // whole seconds of scaled time
    float m_fSecondFraction = 0.0f;     // scaled time within the second, at most 1.0 after a tick
    int32_t m_bPaused = 0;
    int32_t m_bWasPaused = 0;           // the paused state seen by the previous tick
    int32_t m_bPauseChanged = 0;        // the paused state changed at the last tick
    float m_fTimeScale = 1.0f;
    int32_t m_bClampFrameTime = 1;      // limit samples to OV_CLOCK_MAX_SAMPLE; nothing changes it
    int32_t m_bPauseRequest = 0;
    int32_t m_bResumeRequest = 0;
    int32_t m_iStepFrames = 0;          // while paused, a count of n lets n - 1 frames run
    // Seconds the last frame really took: the sample before the limit, the
    // averaging, the scale and pausing. What waits on the wall clock (the UI's
    // animation, a menu's input delay) reads it, so a slow frame rate does not
    // stretch a half-second wait over several seconds.
    float m_fRealFrameTime = 0.02f;

protected:
    // The platform timer: seconds since the previous sample (never negative).
    virtual float ReadTimerSample() = 0;
};
