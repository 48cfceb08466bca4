#pragma once
// OvSpinLock: the engine's lock word for shared lists, queues and pools. A 32-bit
// word, 0 when free and 1 when held: taken by an atomic compare-and-swap from 0
// to 1 with a back-off between failed attempts, released by storing 0.
//
// Not re-entrant: a holder that takes it again waits for ever. Keep held
// sections short and never call out to code that may take the same lock.
// Ownership: embedded by value in its owner (a manager, a list); not copyable.
// Thread: any thread may take and release it.
// Errors: none.
//
// Back-off: SpinYield, the manager-lock back-off, calls the installed yield
// function; the default sleeps up to 100 microseconds and never touches the
// platform's event queue, so any thread may call it. Tests may install their
// own (for instance one that counts the waits).
#include <atomic>
#include <cstdint>

using OvSpinYieldFunction = void (*)();

// Waits a moment between failed lock attempts: the installed yield function.
void SpinYield();
// Installs a yield function for SpinYield (null restores the default); returns
// the one installed before.
OvSpinYieldFunction OvSetSpinYieldFunction(OvSpinYieldFunction pFunction);
// The default yield function: sleeps up to 100 microseconds.
void OvSpinYieldSleep();

// Sleeps, as the thread code's short waits do.
void OvThreadSleepMicroseconds(uint32_t uiMicroseconds);
void OvThreadSleepMilliseconds(uint32_t uiMilliseconds);
// Sleeps 1 microsecond: the back-off of the message queue and job-bank locks.
void OvThreadYield();

class OvSpinLock
{
public:
    OvSpinLock() = default;
    OvSpinLock(const OvSpinLock&) = delete;
    OvSpinLock& operator=(const OvSpinLock&) = delete;

    // Takes the lock, calling SpinYield between failed attempts.
    void Lock();
    // Takes the lock with another back-off (OvThreadYield, or null for a pure spin).
    void LockWith(OvSpinYieldFunction pBackOff);
    // One attempt: true when the lock was taken.
    bool TryLock();
    // Releases the lock by storing 0.
    void Unlock() { m_uiWord.store(0, std::memory_order_release); }
    bool IsLocked() const { return m_uiWord.load(std::memory_order_relaxed) != 0; }

private:
    std::atomic<uint32_t> m_uiWord{0};
};
static_assert(sizeof(OvSpinLock) == 4, "the lock is one 32-bit word");

// Holds a lock for a scope.
class OvSpinLockGuard
{
public:
    explicit OvSpinLockGuard(OvSpinLock& rLock) : m_rLock(rLock) { m_rLock.Lock(); }
    ~OvSpinLockGuard() { m_rLock.Unlock(); }
    OvSpinLockGuard(const OvSpinLockGuard&) = delete;
    OvSpinLockGuard& operator=(const OvSpinLockGuard&) = delete;

private:
    OvSpinLock& m_rLock;
};
