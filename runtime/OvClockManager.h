#pragma once
// OvClockManager: the frame clock that the engine instantiates ("OvClockManager",
// 'OCLM', priority -990). It adds the platform timer to OvClockManagerBase: the
// time since the previous sample, read from a monotonic time source so that a
// clock set backwards never gives negative frame times (a sample is never below 0).
//
// The time source is injectable: tests install one that returns exact readings.
// The default reads CLOCK_MONOTONIC. A second source, the real time, serves
// figures about the machine's own speed (the overlay's frames a second): a run
// that fixes the game's time per frame leaves it on the machine's clock.
//
// Open writes StartTime, takes the first sample point and joins the
// application's end-of-frame list (the clock's own EndFrame does nothing; the
// join keeps the list as the engine has it). GetRandomSeed answers 1 and
// GetDateTime all zeros, so runs and saved files repeat.
//
// Ownership: made by its class record at start-up (static singleton, stored in
// s_pInstance, the global clock slot); the application caches it too.
// Thread: main thread; StartTime may be read from any thread once Open ran.
// Errors: none.
#include <cstdint>

#include "runtime/OvClockManagerBase.h"
#include "runtime/OvPlatformGlue.h"

// A time-source reading: seconds and microseconds of a monotonic clock.
using OvTimeSourceFunction = OvTimeval (*)(void* pUser);

// The reading of CLOCK_MONOTONIC (the default time source).
OvTimeval OvReadMonotonicTime(void* pUser);

// The wall-clock local date and time now, for what a person reads (the settings'
// "Saved On"); the clock's own GetDateTime stays all zeros.
OvDateTime OvReadLocalDateTime();

// Written once by the clock's Open: the time-source reading at start-up. The audio
// thread and some effects measure elapsed time against it.
extern OvTimeval StartTime;

class OvClockManager : public OvClockManagerBase
{
public:
    // "OvClockManager", 'OCLM', parent OvManagerBase, manager singleton.
    static OV_RTTI s_Rtti;
    // The global clock slot: the singleton once built.
    static OvNodeBase* s_pInstance;
    // The singleton, or null before the class records are built or after they are released.
    static OvClockManager* Get();

    // Names the manager "OvClockManager" and sets priority -990.
    OvClockManager();
    ~OvClockManager() override;

    // Declares no attribute; class flag A 0, category "Core".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }

    // StartTime and the sample point from the time source, joins the end-of-frame
    // list; returns 1.
    int Open() override;
    void Close() override {}

    uint32_t GetRandomSeed() override { return 1; }
    OvDateTime GetDateTime() override { return OvDateTime{}; }
    virtual int32_t ReservedQueryE() { return 0; }

    // Installs a time source (null restores CLOCK_MONOTONIC). Install it before
    // Open, or call RestartTimer after, so the first sample measures from it.
    void SetTimeSource(OvTimeSourceFunction pfnSource, void* pUser);
    // Makes the current reading the last sample point.
    void RestartTimer();
    // A reading of the installed time source.
    OvTimeval ReadTimeSource() const { return m_pfnTimeSource(m_pTimeSourceUser); }
    // Installs the real-time source (null restores CLOCK_MONOTONIC). It reads on
    // the same scale as StartTime; the game's time source may be replaced after
    // Open without it.
    void SetRealTimeSource(OvTimeSourceFunction pfnSource, void* pUser);
    // A reading of the real-time source: the machine's time whatever the game's is.
    OvTimeval ReadRealTime() const { return m_pfnRealTimeSource(m_pRealTimeSourceUser); }

    // The last sample point.
    OvTimeval m_LastSample;

protected:
    float ReadTimerSample() override;

private:
    OvTimeSourceFunction m_pfnTimeSource = &OvReadMonotonicTime;
    void* m_pTimeSourceUser = nullptr;
    OvTimeSourceFunction m_pfnRealTimeSource = &OvReadMonotonicTime;
    void* m_pRealTimeSourceUser = nullptr;
};
