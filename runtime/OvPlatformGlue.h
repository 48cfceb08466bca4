#pragma once
// The thin layer between the application object and the platform shell: which
// event source and platform layer are installed, the start and end of the
// platform layer, the pump that hands platform events to the input devices,
// the spin-lock back-off, and a small time-value subtraction.
//
// Ownership: the installed source and layer are not owned here; with nothing
// installed the null back ends of OvPlatformInterfaces.h are used.
// Thread: everything on the main thread except OvPlatformSpinYield, which any
// thread may call (it only sleeps; it never touches the event source).
// Errors: InitPlatformLayer answers 0 when the platform layer cannot start.
#include <cstdint>

class OvAppBase;
class OvPlatformEventSource;
class OvPlatformLayer;

// A time of day or a difference of two: whole seconds and microseconds.
struct OvTimeval
{
    int32_t m_iSeconds = 0;
    int32_t m_iMicroseconds = 0;
};

// a - b; a negative microsecond part borrows one second.
OvTimeval TimevalSubtract(OvTimeval a, OvTimeval b);

// The installed event source and platform layer (the null back ends when none
// is installed). The setters take null to go back to the null ones and answer the
// one installed before.
OvPlatformEventSource* OvGetPlatformEventSource();
OvPlatformEventSource* OvSetPlatformEventSource(OvPlatformEventSource* pSource);
OvPlatformLayer* OvGetPlatformLayer();
OvPlatformLayer* OvSetPlatformLayer(OvPlatformLayer* pLayer);

// Switches the layer's logging off, then starts it; 1 on success, else 0.
// Installs OvPlatformSpinYield as the core's spin-lock back-off.
int InitPlatformLayer();
// Stops the platform layer; 1.
int ShutdownPlatformLayer();

// Hands every queued event to the application's devices: kinds 1-4 to the
// keyboard, 5-8 to the mouse, 9 and 10 to the mouse and then the keyboard; a
// device that is not set is skipped; other kinds are dropped. A null
// application drains the queue.
void PumpPlatformEvents(OvAppBase* pApp);

// The spin-lock back-off: a sleep of at most 100 microseconds.
void OvPlatformSpinYield();
