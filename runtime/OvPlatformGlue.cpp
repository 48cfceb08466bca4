/*
 * Connects the application to replaceable platform back ends and moves queued events from the
 * installed source to the mouse and keyboard. Two global pointers hold the installed source and
 * layer; the getters turn a null pointer into a static null object, so the other functions here
 * call through the result without a test. A layer has to be installed before InitPlatformLayer and
 * stay until ShutdownPlatformLayer, since each acts on whichever layer is current when it is
 * called.
 */
#include "runtime/OvPlatformGlue.h"

#include <ctime>

#include "core/OvSpinLock.h"
#include "runtime/OvAppBase.h"
#include "runtime/OvPlatformInterfaces.h"

namespace
{
OvNullEventSource g_NullEventSource;
OvNullPlatformLayer g_NullPlatformLayer;
OvPlatformEventSource* g_pEventSource = nullptr;
OvPlatformLayer* g_pPlatformLayer = nullptr;

// The spin-lock back-off's sleep.
constexpr long OV_SPIN_YIELD_NANOSECONDS = 100 * 1000;
}  // namespace

void OvNullEventSource::WaitForEvents(double dSeconds)
{
    // Nothing can arrive, so the whole time passes; never more than a second.
    if (!(dSeconds > 0.0))
        return;
    if (dSeconds > 1.0)
        dSeconds = 1.0;
    timespec wait{};
    wait.tv_sec = time_t(dSeconds);
    // Only the fraction is left after the whole seconds are taken off, which keeps the field below
    // the 1e9 that nanosleep requires: 0.25 gives 0 seconds and 250000000 nanoseconds.
    wait.tv_nsec = long((dSeconds - double(wait.tv_sec)) * 1e9);
    nanosleep(&wait, nullptr);
}

OvTimeval TimevalSubtract(OvTimeval a, OvTimeval b)
{
    OvTimeval result;
    result.m_iSeconds = a.m_iSeconds - b.m_iSeconds;
    result.m_iMicroseconds = a.m_iMicroseconds - b.m_iMicroseconds;
    // One borrow is enough when both inputs have microseconds from 0 to 999999. 5 s 200000 minus 3
    // s 700000 gives 2 and -500000, which becomes 1 s 500000. A negative difference keeps a
    // positive microsecond part: -0.5 s is -1 and 500000.
    if (result.m_iMicroseconds < 0)
    {
        result.m_iMicroseconds += 1000000;
        result.m_iSeconds -= 1;
    }
    return result;
}

OvPlatformEventSource* OvGetPlatformEventSource()
{
    return g_pEventSource ? g_pEventSource : &g_NullEventSource;
}

OvPlatformEventSource* OvSetPlatformEventSource(OvPlatformEventSource* pSource)
{
    // The raw pointer is returned, null if none was installed, so handing it back to this setter
    // restores the earlier state exactly.
    OvPlatformEventSource* pPrevious = g_pEventSource;
    g_pEventSource = pSource;
    return pPrevious;
}

OvPlatformLayer* OvGetPlatformLayer()
{
    return g_pPlatformLayer ? g_pPlatformLayer : &g_NullPlatformLayer;
}

OvPlatformLayer* OvSetPlatformLayer(OvPlatformLayer* pLayer)
{
    OvPlatformLayer* pPrevious = g_pPlatformLayer;
    g_pPlatformLayer = pLayer;
    return pPrevious;
}

int InitPlatformLayer()
{
    // The back-off must be in place before any manager lock is contended.
    OvSetSpinYieldFunction(&OvPlatformSpinYield);
    OvPlatformLayer* pLayer = OvGetPlatformLayer();
    // Comes before Init so that the layer starts with logging already off.
    pLayer->SetLogging(0);
    return pLayer->Init() ? 1 : 0;
}

int ShutdownPlatformLayer()
{
    OvGetPlatformLayer()->Shutdown();
    return 1;
}

void PumpPlatformEvents(OvAppBase* pApp)
{
    OvPlatformEventSource* pSource = OvGetPlatformEventSource();
    OvPlatformEvent event;
    // Runs until the source reports nothing more, so events that arrive during the loop are
    // handled in the same call.
    while (pSource->GetNextEvent(&event))
    {
        if (!pApp)
            continue;
        // The devices are fetched again for each event, so a handler that replaces one affects the
        // next event.
        OvPlatformEventSink* pMouse = pApp->GetMouse();
        OvPlatformEventSink* pKeyboard = pApp->GetKeyboard();
        switch (event.m_iKind)
        {
        case OV_PLATFORM_EVENT_MODIFIERS:
        case OV_PLATFORM_EVENT_KEY_DOWN:
        case OV_PLATFORM_EVENT_KEY_UP:
        case OV_PLATFORM_EVENT_CHARACTER:
            if (pKeyboard)
                pKeyboard->HandlePlatformEvent(&event);
            break;
        case OV_PLATFORM_EVENT_MOUSE_MOVE:
        case OV_PLATFORM_EVENT_MOUSE_DOWN:
        case OV_PLATFORM_EVENT_MOUSE_UP:
        case OV_PLATFORM_EVENT_SCROLL:
            if (pMouse)
                pMouse->HandlePlatformEvent(&event);
            break;
        // Both devices get activation changes, since each may hold state that depends on the
        // application being active.
        case OV_PLATFORM_EVENT_DEACTIVATED:
        case OV_PLATFORM_EVENT_ACTIVATED:
            if (pMouse)
                pMouse->HandlePlatformEvent(&event);
            if (pKeyboard)
                pKeyboard->HandlePlatformEvent(&event);
            break;
        default:
            break;
        }
    }
}

void OvPlatformSpinYield()
{
    // A plain sleep: the event source belongs to the main thread, and this runs
    // on whichever thread waits for a lock.
    timespec wait{0, OV_SPIN_YIELD_NANOSECONDS};
    // The result is ignored: a sleep cut short by a signal only returns the waiting thread to its
    // lock sooner.
    nanosleep(&wait, nullptr);
}
