/*
 * Measures the time between timer samples in seconds and reads the system's clocks. Open takes the
 * first sample, and each ReadTimerSample measures from m_LastSample and moves it on, while
 * RestartTimer moves it without reporting the gap. These readings go through a replaceable time
 * source, which is called with its own user pointer.
 */
#include "runtime/OvClockManager.h"

#include <time.h>

#include "core/OV_RTTI.h"
#include "core/OvRandom.h"
#include "runtime/OvApp.h"

OvTimeval StartTime;

OvNodeBase* OvClockManager::s_pInstance = nullptr;

namespace
{
OvDummyBaseClass* NewClockManager()
{
    return new OvClockManager;
}
}  // namespace

OV_RTTI OvClockManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvClockManager", &OvManagerBase::s_Rtti,
                               OvMakeClassId("OCLM"), 0, 296, &OvClockManager::s_pInstance, &NewClockManager);

// The monotonic clock does not jump when the wall clock is set, but its zero point is arbitrary,
// so only differences mean anything. Nanoseconds are cut, not rounded: 1999 become 1 microsecond.
// pUser is unused.
OvTimeval OvReadMonotonicTime(void* pUser)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    OvTimeval value;
    value.m_iSeconds = int32_t(now.tv_sec);
    value.m_iMicroseconds = int32_t(now.tv_nsec / 1000);
    return value;
}

OvDateTime OvReadLocalDateTime()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    OvDateTime date{};
    // If the conversion fails, the caller gets a date with all fields zero.
    if (!localtime_r(&now.tv_sec, &local))
        return date;
    date.m_fSubSecond = float(now.tv_nsec) * 1e-9f;
    date.m_iSecond = local.tm_sec;
    date.m_iMinute = local.tm_min;
    date.m_iHour = local.tm_hour;
    // The C library counts months from 0 and years from 1900: 0 and 124 become January 2024.
    date.m_iMonth = local.tm_mon + 1;
    date.m_iYear = local.tm_year + 1900;
    date.m_iDay = local.tm_mday;
    return date;
}

// The engine's random generators seed from the clock's GetRandomSeed.
uint32_t ClockRandomSeed()
{
    OvClockManager* pClock = OvClockManager::Get();
    // Without a clock manager the seed is a constant 1.
    return pClock ? pClock->GetRandomSeed() : 1;
}

OvClockManager* OvClockManager::Get()
{
    return dynamic_cast<OvClockManager*>(s_pInstance);
}

OvClockManager::OvClockManager() : m_LastSample(OvReadMonotonicTime(nullptr)) {}

OvClockManager::~OvClockManager() = default;

void OvClockManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_iClassFlagA = 0;
    s_Rtti.m_pcCategory = "Core";
}

int OvClockManager::Open()
{
    // One reading serves both values, so the start time and the first sample agree.
    const OvTimeval now = m_pfnTimeSource(m_pTimeSourceUser);
    StartTime = now;
    m_LastSample = now;
    OvRandom::SetSeedSource(&ClockRandomSeed);
    // The clock's own EndFrame does nothing; it is listed as the engine lists it.
    if (OvApp* pApp = OvGetApp())
        pApp->JoinEndFrameList(this);
    return 1;
}

void OvClockManager::SetTimeSource(OvTimeSourceFunction pfnSource, void* pUser)
{
    // Null brings back the monotonic clock and drops the user pointer. The last sample is not
    // retaken, so call RestartTimer after a switch, or the next sample subtracts readings of two
    // different sources.
    m_pfnTimeSource = pfnSource ? pfnSource : &OvReadMonotonicTime;
    m_pTimeSourceUser = pfnSource ? pUser : nullptr;
}

void OvClockManager::SetRealTimeSource(OvTimeSourceFunction pfnSource, void* pUser)
{
    m_pfnRealTimeSource = pfnSource ? pfnSource : &OvReadMonotonicTime;
    m_pRealTimeSourceUser = pfnSource ? pUser : nullptr;
}

void OvClockManager::RestartTimer()
{
    m_LastSample = m_pfnTimeSource(m_pTimeSourceUser);
}

float OvClockManager::ReadTimerSample()
{
    const OvTimeval now = m_pfnTimeSource(m_pTimeSourceUser);
    const OvTimeval elapsed = TimevalSubtract(now, m_LastSample);
    m_LastSample = now;
    // An elapsed 1 second and 500000 microseconds give 500 + 1000 = 1500 milliseconds, returned as
    // 1.5 seconds.
    const float fMilliseconds = float(double(elapsed.m_iMicroseconds) * 0.001 + double(elapsed.m_iSeconds) * 1000.0);
    const float fSample = float(double(fMilliseconds) * 0.001);
    // A time source that goes backwards must not run game time backwards.
    return fSample > 0.0f ? fSample : 0.0f;
}
