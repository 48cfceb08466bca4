// OvVector3: a three-component float vector (x, y, z) that carries a fourth float w so
// that it fills 16 bytes and lines up with a matrix row. Every constructor and every
// operation here that produces an OvVector3 sets w to 0; the three-component operations
// ignore w. A plain value with no virtual table; copied by value.
// Owner: whoever holds it. Thread: any.
// Errors: none are reported. Normalising a vector shorter than 1.1920929e-7 is defined
// (see Normalise and Vector3NormaliseGetLength); other degenerate input runs as it falls.
#pragma once

#include <cmath>

class OvVector3
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;     // padding word; 0 from every producer, read by nobody

    constexpr OvVector3() = default;
    constexpr OvVector3(float fX, float fY, float fZ) : x(fX), y(fY), z(fZ), w(0.0f) {}

    constexpr OvVector3 operator+(const OvVector3& o) const { return OvVector3(x + o.x, y + o.y, z + o.z); }
    constexpr OvVector3 operator-(const OvVector3& o) const { return OvVector3(x - o.x, y - o.y, z - o.z); }
    constexpr OvVector3 operator-() const { return OvVector3(-x, -y, -z); }
    constexpr OvVector3 operator*(float f) const { return OvVector3(x * f, y * f, z * f); }
    // Component by component.
    constexpr OvVector3 operator*(const OvVector3& o) const { return OvVector3(x * o.x, y * o.y, z * o.z); }
    OvVector3& operator+=(const OvVector3& o) { return *this = *this + o; }
    OvVector3& operator-=(const OvVector3& o) { return *this = *this - o; }
    OvVector3& operator*=(float f) { return *this = *this * f; }

    constexpr float Dot(const OvVector3& o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr OvVector3 Cross(const OvVector3& o) const
    {
        return OvVector3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }
    constexpr float LengthSquared() const { return Dot(*this); }
    float Length() const { return std::sqrt(LengthSquared()); }

    // Scales x, y, z to unit length; a vector not longer than 1.1920929e-7 becomes
    // (0, 0, 0). w is not touched. Returns the vector itself.
    OvVector3& Normalise()
    {
        const float fLen = Length();
        if (fLen > 1.1920929e-7f)
        {
            const float fInv = 1.0f / fLen;
            x *= fInv;
            y *= fInv;
            z *= fInv;
        }
        else
        {
            x = y = z = 0.0f;
        }
        return *this;
    }
};

// Normalises v in place and returns the length it had. A vector not longer than
// 1.1920929e-7 is left unchanged and 0 is returned.
inline float Vector3NormaliseGetLength(OvVector3& v)
{
    const float fLen = v.Length();
    if (!(fLen > 1.1920929e-7f))
        return 0.0f;
    const float fInv = 1.0f / fLen;
    v.x *= fInv;
    v.y *= fInv;
    v.z *= fInv;
    return fLen;
}

static_assert(sizeof(OvVector3) == 16);
