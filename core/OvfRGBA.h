// OvfRGBA: a float colour of four components r, g, b, a, in that order (1.0 is full
// intensity). A plain value with no virtual table; copied by value.
// Owner: whoever holds it. Thread: any. Errors: none.
#pragma once

#include <cstddef>

class OvfRGBA
{
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr OvfRGBA() = default;
    constexpr OvfRGBA(float fR, float fG, float fB, float fA) : r(fR), g(fG), b(fB), a(fA) {}

    constexpr bool operator==(const OvfRGBA&) const = default;
};

static_assert(sizeof(OvfRGBA) == 16);
static_assert(offsetof(OvfRGBA, r) == 0 && offsetof(OvfRGBA, a) == 12);
