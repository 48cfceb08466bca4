#include "core/OvDebugLineSink.h"

#include <atomic>

namespace
{
// Constant-initialised to null, so it is valid before main and in static teardown.
std::atomic<OvDebugLineSink*> g_pDebugLineSink{nullptr};
} // namespace

OvDebugLineSink* SetDebugLineSink(OvDebugLineSink* pSink)
{
    return g_pDebugLineSink.exchange(pSink);
}

OvDebugLineSink* GetDebugLineSink()
{
    return g_pDebugLineSink.load();
}
