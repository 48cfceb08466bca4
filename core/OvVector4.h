// OvVector4: a four-component float vector (x, y, z, w); all four components take part
// in its operations. A plain value with no virtual table; copied by value.
// Owner: whoever holds it. Thread: any; the shared statics are constants.
// Errors: none are reported; float arithmetic runs as it falls.
#pragma once

class OvVector4
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr OvVector4() = default;
    constexpr OvVector4(float fX, float fY, float fZ, float fW) : x(fX), y(fY), z(fZ), w(fW) {}

    constexpr OvVector4 operator+(const OvVector4& o) const { return OvVector4(x + o.x, y + o.y, z + o.z, w + o.w); }
    constexpr OvVector4 operator-(const OvVector4& o) const { return OvVector4(x - o.x, y - o.y, z - o.z, w - o.w); }
    constexpr OvVector4 operator*(float f) const { return OvVector4(x * f, y * f, z * f, w * f); }
    // Component by component.
    constexpr OvVector4 operator*(const OvVector4& o) const { return OvVector4(x * o.x, y * o.y, z * o.z, w * o.w); }
    constexpr float Dot(const OvVector4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    constexpr bool operator==(const OvVector4&) const = default;

    // Constant-initialised, so they are valid in every static initialiser.
    static const OvVector4 Zero;      // (0, 0, 0, 0)
    static const OvVector4 One;       // (1, 1, 1, 1)
    static const OvVector4 Byte255;   // (255, 255, 255, 255): scales float colours to bytes
};

inline constexpr OvVector4 OvVector4::Zero{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr OvVector4 OvVector4::One{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr OvVector4 OvVector4::Byte255{255.0f, 255.0f, 255.0f, 255.0f};

static_assert(sizeof(OvVector4) == 16);
