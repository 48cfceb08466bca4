// OvVector2: a two-component float vector (x, y), used for texture coordinates and
// screen positions. A plain value with no virtual table; copied by value.
// Owner: whoever holds it. Thread: any; the shared Zero is a constant.
// Errors: none are reported; float arithmetic runs as it falls.
#pragma once

class OvVector2
{
public:
    float x = 0.0f;
    float y = 0.0f;

    constexpr OvVector2() = default;
    constexpr OvVector2(float fX, float fY) : x(fX), y(fY) {}

    constexpr OvVector2 operator+(const OvVector2& o) const { return OvVector2(x + o.x, y + o.y); }
    constexpr OvVector2 operator-(const OvVector2& o) const { return OvVector2(x - o.x, y - o.y); }
    constexpr OvVector2 operator*(float f) const { return OvVector2(x * f, y * f); }
    constexpr bool operator==(const OvVector2&) const = default;

    // (0, 0). Constant-initialised, so it is valid in every static initialiser.
    static const OvVector2 Zero;
};

inline constexpr OvVector2 OvVector2::Zero{0.0f, 0.0f};

static_assert(sizeof(OvVector2) == 8);
