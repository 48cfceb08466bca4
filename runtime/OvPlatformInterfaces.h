#pragma once
// The platform shell as the runtime sees it: an event source that yields
// 24-byte event records, the input devices that take them (mouse and keyboard
// sinks), and the platform layer that starts, stops and logs. The platform
// folder implements these over SDL; with nothing installed (tests, tools) the
// null back ends below are what the glue hands out (OvPlatformGlue).
//
// Ownership: whoever installs a source or layer owns it and uninstalls it before
// destroying it; the devices are owned by the input manager, the application
// only points at them. Thread: main thread only (SDL's event calls belong there).
// Errors: GetNextEvent answers 0 when nothing is queued; Init answers 0 when the
// platform cannot start.
#include <cstdint>

// Event kinds of the 24-byte record.
enum : int32_t
{
    OV_PLATFORM_EVENT_NONE = 0,
    OV_PLATFORM_EVENT_MODIFIERS = 1,
    OV_PLATFORM_EVENT_KEY_DOWN = 2,
    OV_PLATFORM_EVENT_KEY_UP = 3,
    OV_PLATFORM_EVENT_CHARACTER = 4,
    OV_PLATFORM_EVENT_MOUSE_MOVE = 5,
    OV_PLATFORM_EVENT_MOUSE_DOWN = 6,
    OV_PLATFORM_EVENT_MOUSE_UP = 7,
    OV_PLATFORM_EVENT_SCROLL = 8,
    OV_PLATFORM_EVENT_DEACTIVATED = 9,
    OV_PLATFORM_EVENT_ACTIVATED = 10,
};

// One platform event: the kind, then the event's data as the devices read it.
struct OvPlatformEvent
{
    int32_t m_iKind = OV_PLATFORM_EVENT_NONE;
    uint32_t m_auiData[5] = {};
};
static_assert(sizeof(OvPlatformEvent) == 24, "the platform event record is 24 bytes");

// The platform's event queue.
class OvPlatformEventSource
{
public:
    virtual ~OvPlatformEventSource() = default;
    // Copies the oldest queued event into *pEvent and answers 1; 0 when none.
    virtual int GetNextEvent(OvPlatformEvent* pEvent) = 0;
    // Waits until an event arrives or dSeconds have passed, taking nothing.
    virtual void WaitForEvents(double dSeconds) = 0;
};

// An input device that takes platform events (the mouse takes kinds 5 to 10,
// the keyboard kinds 1 to 4, 9 and 10; the pump decides who gets what).
class OvPlatformEventSink
{
public:
    virtual ~OvPlatformEventSink() = default;
    virtual void HandlePlatformEvent(const OvPlatformEvent* pEvent) = 0;
};

// The platform layer's start, stop and log switch.
class OvPlatformLayer
{
public:
    virtual ~OvPlatformLayer() = default;
    // Non-zero switches the layer's log output on, 0 off.
    virtual void SetLogging(int bEnable) = 0;
    // Records the displays and their modes; 1 on success, 0 on failure.
    virtual int Init() = 0;
    // Shuts the video down and frees what Init made.
    virtual void Shutdown() = 0;
};

// The null event source: a queue that never yields an event. WaitForEvents
// sleeps the time (at most one second), as nothing can arrive.
class OvNullEventSource : public OvPlatformEventSource
{
public:
    int GetNextEvent(OvPlatformEvent* pEvent) override { return 0; }
    void WaitForEvents(double dSeconds) override;
};

// The null platform layer: starts successfully, has nothing to shut down, and
// only remembers the log switch.
class OvNullPlatformLayer : public OvPlatformLayer
{
public:
    void SetLogging(int bEnable) override { m_bLogging = bEnable; }
    int Init() override { return 1; }
    void Shutdown() override {}

    int m_bLogging = 0;
};
