#pragma once
// CocoaGamePlatform: the platform layer as the runtime sees it. It is the event
// source the application's pump drains (records of the CocoaGame ring) and the
// platform layer the application starts and stops (CocoaGame_Init and
// CocoaGame_Shutdown). The shell installs the one instance before the engine
// starts.
//
// Ownership: a plain object without resources; the layer's state is static.
// Thread: main thread, except WaitForEvents (any thread: it only sleeps).
// Errors: Init answers 0 when the layer cannot start; Shutdown of a layer that is
// not running does nothing.
#include "runtime/OvPlatformInterfaces.h"

struct CocoaGameEvent;

class CocoaGamePlatform : public OvPlatformEventSource, public OvPlatformLayer
{
public:
    int GetNextEvent(OvPlatformEvent* pEvent) override;
    void WaitForEvents(double dSeconds) override;
    void SetLogging(int bEnable) override;
    int Init() override;
    void Shutdown() override;

    // The record as the runtime's devices read it: the kind, then the modifier
    // mask and the four payload words.
    static void ToPlatformEvent(const CocoaGameEvent& record, OvPlatformEvent* pEvent);

    // The shell's instance, and its installation as the runtime's event source and
    // platform layer.
    static CocoaGamePlatform& Get();
    static void Install();
};
