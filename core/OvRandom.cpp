#include "core/OvRandom.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/OvUtil.h"

namespace
{
constexpr uint32_t SEED_MULTIPLIER = 29943829u;
constexpr uint32_t MIDDLE_OFFSET = 175;
constexpr uint32_t UPPER_MASK = 0xFFF80000u;
constexpr uint32_t LOWER_MASK = 0x0007FFFFu;
constexpr uint32_t MATRIX_WORD = 0xEABD75F5u;

// The seed before a clock registers its own; the platform clock answers 1 as well,
// so sequences repeat from run to run either way.
uint32_t DefaultRandomSeed()
{
    return 1;
}

OvRandom::SeedSourceFn s_pfnSeedSource = DefaultRandomSeed;

uint32_t Twist(uint32_t uiUpperFrom, uint32_t uiLowerFrom, uint32_t uiMixWith)
{
    const uint32_t y = (uiUpperFrom & UPPER_MASK) | (uiLowerFrom & LOWER_MASK);
    return uiMixWith ^ (y >> 1) ^ ((y & 1u) != 0 ? MATRIX_WORD : 0u);
}
}  // namespace

void OvRandom::Seed(uint32_t uiSeed)
{
    uint32_t x = uiSeed;
    for (uint32_t i = 0; i < STATE_WORDS; ++i)
    {
        x = x * SEED_MULTIPLIER - 1u;
        m_auiState[i] = x;
    }
    m_uiIndex = STATE_WORDS;
}

void OvRandom::Regenerate()
{
    // In place: for k past the middle, word (k + 175) mod 351 has already been
    // replaced in this pass, and the last word mixes with the new word 0.
    for (uint32_t k = 0; k < STATE_WORDS - 1; ++k)
        m_auiState[k] = Twist(m_auiState[k], m_auiState[k + 1], m_auiState[(k + MIDDLE_OFFSET) % STATE_WORDS]);
    m_auiState[STATE_WORDS - 1] =
        Twist(m_auiState[STATE_WORDS - 1], m_auiState[0], m_auiState[(STATE_WORDS - 1 + MIDDLE_OFFSET) % STATE_WORDS]);
    m_uiIndex = 0;
}

uint32_t OvRandom::Next()
{
    if (m_uiIndex >= STATE_WORDS)
        Regenerate();
    uint32_t y = m_auiState[m_uiIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x655E5280u;
    y ^= (y << 15) & 0xFFD58000u;
    y ^= y >> 17;
    return y;
}

OvRandom& OvRandom::Engine()
{
    static OvRandom s_Engine(s_pfnSeedSource());
    return s_Engine;
}

void OvRandom::SetSeedSource(SeedSourceFn pfnSeedSource)
{
    s_pfnSeedSource = pfnSeedSource != nullptr ? pfnSeedSource : DefaultRandomSeed;
}

int32_t RandomIntRange(int32_t iLow, int32_t iHigh)
{
    // A reversed range would answer values outside both ends, and high one below
    // low would divide by zero: take the ends the other way round.
    if (iHigh < iLow)
        std::swap(iLow, iHigh);
    const uint32_t y = OvRandom::Engine().Next();
    const uint32_t uiSpan = uint32_t(iHigh) - uint32_t(iLow) + 1u;
    const uint32_t uiOffset = uiSpan != 0 ? y % uiSpan : y;  // span 0: all 2^32 values
    return int32_t(uint32_t(iLow) + uiOffset);
}

float RandomFloatRange(float fLow, float fHigh)
{
    const double dFraction = double(OvRandom::Engine().Next());
    const float fDifference = fHigh - fLow;
    float fResult;
    if (std::isfinite(fDifference))
    {
        fResult = fLow + float(double(fDifference) * dFraction / 4294967295.0);
    }
    else
    {
        // The difference of two large ends overflows a float; a double holds it.
        fResult = float(double(fLow) + (double(fHigh) - double(fLow)) * dFraction / 4294967295.0);
    }
    // Rounding the product to float can step past the far end by a unit.
    const float fMin = fLow < fHigh ? fLow : fHigh;
    const float fMax = fLow < fHigh ? fHigh : fLow;
    if (fResult < fMin)
        fResult = fMin;
    if (fResult > fMax)
        fResult = fMax;
    return fResult;
}

uint32_t RandomIndex(uint32_t uiCount, uint32_t uiPrevious)
{
    if (uiCount == 0)
        return 0;
    const int r = std::rand() % 1000;
    uint32_t u = TruncateToUnsigned(float(uiCount - 1) * 0.001f * float(r));
    // u must stay below count - 1, or the answer could wrap round onto previous.
    if (uiCount >= 2 && u > uiCount - 2)
        u = uiCount - 2;
    if (uiPrevious == 0)
        return u + 1;
    return (uiPrevious + 1u + u) % uiCount;
}
