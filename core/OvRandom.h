#pragma once
// OvRandom: the engine's random generator, a twister-type generator with 351
// state words. One process-wide instance (Engine()) serves RandomIntRange,
// RandomFloatRange and every caller that takes raw 32-bit draws; it is created
// and seeded once, on first use, from the seed source (the clock's random seed).
// The seed on this platform is always 1, so every run draws the same sequence.
//
// Ownership: the process-wide instance lives until exit; other instances are
// plain values. Thread: the instance's creation is guarded, its draws are not
// locked: main thread only. Errors: none; reversed ranges are taken end for end.
#include <cstdint>

class OvRandom
{
public:
    static constexpr uint32_t STATE_WORDS = 351;

    explicit OvRandom(uint32_t uiSeed) { Seed(uiSeed); }

    // Refills the state from uiSeed; the next draw regenerates it first.
    void Seed(uint32_t uiSeed);
    // The next tempered 32-bit number.
    uint32_t Next();

    uint32_t GetStateWord(uint32_t i) const { return i < STATE_WORDS ? m_auiState[i] : 0; }

    // The process-wide generator, created and seeded on the first call.
    static OvRandom& Engine();

    // The clock registers its random-seed query here; read once, when the
    // process-wide generator is created. Null restores the default.
    using SeedSourceFn = uint32_t (*)();
    static void SetSeedSource(SeedSourceFn pfnSeedSource);

private:
    void Regenerate();

    uint32_t m_auiState[STATE_WORDS];
    uint32_t m_uiIndex;
};

// A random integer in iLow..iHigh, both included, from the engine generator.
// Reversed ends are swapped; the full 32-bit range answers any value.
int32_t RandomIntRange(int32_t iLow, int32_t iHigh);
// A random float between fLow and fHigh, both included, from the engine generator.
float RandomFloatRange(float fLow, float fHigh);

// A random index in 0..uiCount-1 other than uiPrevious, from the C library's
// generator: 0 when uiCount is 0. A count of 1 has no other index: the answer
// is then 1 for a previous of 0 (callers find no item there) and 0 otherwise.
uint32_t RandomIndex(uint32_t uiCount, uint32_t uiPrevious);
