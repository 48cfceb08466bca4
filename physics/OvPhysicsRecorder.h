#pragma once
// OvPhysicsRecorder: the interface of an optional recording controller of the
// physics manager. When the manager's m_pRecorder is set, each sub-step asks its
// mode: 0 or 1 step normally (1 then captures a frame), 2 plays back (the step is
// bracketed and scaled by the time factor), any other mode skips the step.
// Nothing in the engine installs one; which frames a controller keeps is its own.
//
// Ownership: whoever installs it; the manager holds a plain pointer.
// Thread: main thread, outside the manager's mutex. Errors: none.
#include <cstdint>

inline constexpr uint32_t OV_RECORDER_MODE_STEP = 0;
inline constexpr uint32_t OV_RECORDER_MODE_CAPTURE = 1;
inline constexpr uint32_t OV_RECORDER_MODE_PLAYBACK = 2;

class OvPhysicsRecorder
{
public:
    virtual ~OvPhysicsRecorder() = default;

    // Called after a step taken in capture mode.
    virtual void CaptureFrame() = 0;
    // Around a playback step: phase 0 before, 1 after.
    virtual void PlaybackBracket(uint32_t uiPhase) = 0;

    uint32_t m_uiMode = OV_RECORDER_MODE_STEP;
    float m_fTimeFactor = 1.0f;   // scales the step length during playback
};
