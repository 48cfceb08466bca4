#pragma once
// OvFrameProfile: the frame's measuring mode. While it is on, every pass the
// drawing code marks (a display list, a screen effect's draw, the present)
// waits for the driver before and after it (a finish), so the wall time between
// two marks is the GPU's and the CPU's work of that pass; time outside any
// pass (the update, the scene traversal) is charged to "frame: update and
// traversal". It also counts the draw calls and triangles the back end reports.
// Off (the default) every call returns at once: the finishes would serialise
// the driver and change the very costs measured.
//
// Ownership: process-wide state; labels are static strings (queue names, class
// names) and are never copied or freed. Thread: the thread that draws.
// Errors: none; a Leave without an Enter is ignored.
#include <cstdint>
#include <string>

class OvFrameProfile
{
public:
    static bool IsOn() { return s_bOn; }
    // Switching on starts a new measurement.
    static void SetOn(bool bOn);
    // How the drawing waits for the driver (the GL back end gives glFinish).
    static void SetFinish(void (*pfnFinish)());

    // A pass begins (nested passes charge their time to themselves only).
    static void Enter(const char* pcLabel);
    static void Leave();
    // One draw call of uiTriangles triangles.
    static void CountDraw(uint64_t uiTriangles);
    // A frame was presented.
    static void EndFrame();
    // Forgets what was measured (the frames that loaded the act, say).
    static void Reset();

    // "Pass: <share %> <ms a frame> <label>" per label, largest first, then
    // "Profile: <n> frames, <ms> ms a frame, <calls> draw calls and <triangles>
    // triangles a frame".
    static std::string Report();

private:
    static bool s_bOn;
};

// Marks one pass for the scope's length when the measuring mode is on.
class OvFrameProfileScope
{
public:
    explicit OvFrameProfileScope(const char* pcLabel) : m_bOn(OvFrameProfile::IsOn())
    {
        if (m_bOn)
            OvFrameProfile::Enter(pcLabel);
    }
    ~OvFrameProfileScope()
    {
        if (m_bOn)
            OvFrameProfile::Leave();
    }
    OvFrameProfileScope(const OvFrameProfileScope&) = delete;
    OvFrameProfileScope& operator=(const OvFrameProfileScope&) = delete;

private:
    bool m_bOn;
};
