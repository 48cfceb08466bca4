// OvRGBA: a 32-bit colour of four unsigned bytes, stored in the memory order b, g, r, a,
// so that read as a little-endian 32-bit word it is 0xAARRGGBB (the colour word that
// drawing operations take). Constructed from (r, g, b, a) in that argument order.
// A plain value with no virtual table; copied by value.
// Owner: whoever holds it. Thread: any. Errors: none.
#pragma once

#include <cstddef>
#include <cstdint>

class OvRGBA
{
public:
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;
    uint8_t a = 0;

    constexpr OvRGBA() = default;
    constexpr OvRGBA(uint8_t ucR, uint8_t ucG, uint8_t ucB, uint8_t ucA) : b(ucB), g(ucG), r(ucR), a(ucA) {}

    // The colour word 0xAARRGGBB, the same value as the four bytes read as a
    // little-endian word.
    constexpr uint32_t GetWord() const
    {
        return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
    }
    static constexpr OvRGBA FromWord(uint32_t uiWord)
    {
        return OvRGBA(uint8_t(uiWord >> 16), uint8_t(uiWord >> 8), uint8_t(uiWord), uint8_t(uiWord >> 24));
    }

    constexpr bool operator==(const OvRGBA&) const = default;
};

static_assert(sizeof(OvRGBA) == 4);
static_assert(offsetof(OvRGBA, b) == 0 && offsetof(OvRGBA, g) == 1 && offsetof(OvRGBA, r) == 2 &&
              offsetof(OvRGBA, a) == 3);
