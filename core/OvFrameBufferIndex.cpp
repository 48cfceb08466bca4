/*
 * Holds the two frame indices and the flip counter, which one flip updates together.
 */
#include "core/OvFrameBufferIndex.h"

#include "core/OvFrameFlipCount.h"

std::atomic<uint32_t> FrameBufferIndex{0};
std::atomic<uint32_t> OtherFrameBufferIndex{1};

namespace
{
std::atomic<uint32_t> s_uiFlips{0};
}

uint32_t OvFrameFlipCount()
{
    return s_uiFlips.load(std::memory_order_acquire);
}

void OvFlipFrameBufferIndex()
{
    const uint32_t uiCurrent = FrameBufferIndex.load(std::memory_order_relaxed);
    OtherFrameBufferIndex.store(uiCurrent, std::memory_order_relaxed);
    // Exclusive-or with 1 turns 0 into 1 and 1 into 0. The release order lets a reader that
    // acquires this new value also see the other index stored just before.
    FrameBufferIndex.store(uiCurrent ^ 1u, std::memory_order_release);
    s_uiFlips.fetch_add(1, std::memory_order_release);
}

void OvResetFrameBufferIndex()
{
    FrameBufferIndex.store(0, std::memory_order_relaxed);
    OtherFrameBufferIndex.store(1, std::memory_order_release);
}
