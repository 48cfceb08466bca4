/*
 * Waits for a held lock by repeating single attempts with a back-off between them. Lock backs off
 * through one process-wide function pointer that can be swapped at run time, while LockWith uses
 * its caller's function instead.
 */
#include "core/OvSpinLock.h"

#include <time.h>

namespace
{
std::atomic<OvSpinYieldFunction> g_pSpinYield{&OvSpinYieldSleep};

void SleepMicroseconds(long lMicroseconds)
{
    // nanosleep rejects a nanosecond part of 1000000000 or more, so whole seconds are split off:
    // 1500000 gives 1 s and 500000000 ns.
    timespec request{lMicroseconds / 1000000, (lMicroseconds % 1000000) * 1000};
    timespec remaining{};
    // A signal may cut a sleep short; the back-off does not need to finish it.
    nanosleep(&request, &remaining);
}
}  // namespace

void OvSpinYieldSleep()
{
    SleepMicroseconds(100);
}

void SpinYield()
{
    const OvSpinYieldFunction pFunction = g_pSpinYield.load(std::memory_order_acquire);
    if (pFunction)
        pFunction();
}

OvSpinYieldFunction OvSetSpinYieldFunction(OvSpinYieldFunction pFunction)
{
    // One atomic swap, so concurrent installers each get back the function they replaced.
    return g_pSpinYield.exchange(pFunction ? pFunction : &OvSpinYieldSleep, std::memory_order_acq_rel);
}

void OvThreadSleepMicroseconds(uint32_t uiMicroseconds)
{
    SleepMicroseconds(long(uiMicroseconds));
}

void OvThreadSleepMilliseconds(uint32_t uiMilliseconds)
{
    SleepMicroseconds(long(uiMilliseconds) * 1000L);
}

void OvThreadYield()
{
    SleepMicroseconds(1);
}

bool OvSpinLock::TryLock()
{
    // A failed exchange overwrites this with the value it saw, so every attempt starts from a
    // fresh 0.
    uint32_t uiExpected = 0;
    return m_uiWord.compare_exchange_strong(uiExpected, 1, std::memory_order_acquire, std::memory_order_relaxed);
}

void OvSpinLock::Lock()
{
    while (!TryLock())
        SpinYield();
}

void OvSpinLock::LockWith(OvSpinYieldFunction pBackOff)
{
    while (!TryLock())
    {
        if (pBackOff)
            pBackOff();
    }
}
