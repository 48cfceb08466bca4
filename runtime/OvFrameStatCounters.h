#pragma once
// OvFrameStatCounters: the global frame statistics block, 20 words: five float
// counters and one polygon counter, each held once per frame parity (parity 0
// first, then parity 1). The application's frame adds each frame's duration in
// seconds to counter 0 of the second parity; the debug overlay's manager zeroes
// the block when it is made and its statistics window reads it. Main thread only.
#include <cstdint>

struct OvFrameStatBlock
{
    float m_afCounters[2][5];          // [parity][counter]
    uint32_t m_auiPolygons[2];         // [parity]
    uint32_t m_auiSpare[8];
};
static_assert(sizeof(OvFrameStatBlock) == 20 * 4, "the statistics block is 20 words");

extern OvFrameStatBlock OvFrameStatCounters;
