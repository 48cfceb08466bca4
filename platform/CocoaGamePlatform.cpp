#include "platform/CocoaGamePlatform.h"

#include "platform/CocoaGame.h"
#include "runtime/OvPlatformGlue.h"

namespace
{
// CocoaGame_SetLogging takes a pointer: non-null switches the log on.
const int s_iLoggingOn = 1;
}  // namespace

int CocoaGamePlatform::GetNextEvent(OvPlatformEvent* pEvent)
{
    CocoaGameEvent record;
    if (!CocoaGame_GetNextEvent(&record))
        return 0;
    ToPlatformEvent(record, pEvent);
    return 1;
}

void CocoaGamePlatform::WaitForEvents(double dSeconds)
{
    CocoaGame_WaitForEvents(dSeconds);
}

void CocoaGamePlatform::SetLogging(int bEnable)
{
    CocoaGame_SetLogging(bEnable ? &s_iLoggingOn : nullptr);
}

int CocoaGamePlatform::Init()
{
    return CocoaGame_Init();
}

void CocoaGamePlatform::Shutdown()
{
    // A manager that failed to open may already have shut the layer down before
    // the application's start-up does the same.
    if (CocoaGame_IsInitialised())
        CocoaGame_Shutdown();
}

void CocoaGamePlatform::ToPlatformEvent(const CocoaGameEvent& record, OvPlatformEvent* pEvent)
{
    pEvent->m_iKind = int32_t(record.kind);
    pEvent->m_auiData[0] = record.modifiers;
    for (int i = 0; i < 4; ++i)
        pEvent->m_auiData[i + 1] = record.payload[i];
}

CocoaGamePlatform& CocoaGamePlatform::Get()
{
    static CocoaGamePlatform s_Platform;
    return s_Platform;
}

void CocoaGamePlatform::Install()
{
    OvSetPlatformEventSource(&Get());
    OvSetPlatformLayer(&Get());
}
