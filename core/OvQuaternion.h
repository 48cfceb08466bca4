// OvQuaternion: a rotation as a quaternion (x, y, z, w): x, y, z is the vector part,
// w the scalar part, (0, 0, 0, 1) the identity. Under the row-vector convention the
// block written by ToRotation rotates p as p x M. No operation here renormalises.
// A plain value with no virtual table; copied by value.
// Owner: whoever holds it. Thread: any.
// Errors: none are reported; SetFromMatrix does not check that the block is a rotation
// and SetFromAxisAngle does not normalise its axis.
#pragma once

#include "core/OvMatrix33.h"
#include "core/OvVector3.h"

class OvMatrix44;

class OvQuaternion
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    // The identity rotation.
    constexpr OvQuaternion() = default;
    constexpr OvQuaternion(float fX, float fY, float fZ, float fW) : x(fX), y(fY), z(fZ), w(fW) {}

    constexpr float Dot(const OvQuaternion& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    constexpr OvQuaternion operator-() const { return OvQuaternion(-x, -y, -z, -w); }
    constexpr bool operator==(const OvQuaternion&) const = default;

    // Writes the nine entries of m's rotation block and nothing else of m.
    template <OvRotationBlock M>
    void ToRotation(M& m) const
    {
        ToRotationRows(m.m);
    }
    // OvMatrix44::Identity with the block of ToRotation.
    OvMatrix44 ToMatrix44() const;
    // This quaternion becomes the rotation of m's block. Returns 1.
    template <OvRotationBlock M>
    int SetFromMatrix(const M& m)
    {
        SetFromRows(m.m);
        return 1;
    }
    // h = angle / 2: (x, y, z) = sin h * axis, w = cos h. Angle in radians; the axis is
    // used as given, so an axis that is not of unit length gives a quaternion that is not.
    void SetFromAxisAngle(const OvVector3& axis, float angleRadians);
    // Spherical interpolation from this quaternion (t = 0) to other (t = 1) along the
    // shorter arc; nearly equal rotations (dot product >= 0.999999) blend linearly.
    void Slerp(const OvQuaternion& other, float t);
    // Normalised linear interpolation towards target: the target is negated when
    // the dot product is negative (or not a number), then this += (target - this)
    // x t; the result is divided by its length when its squared length is at
    // least 2^-46, else left as it is.
    void Nlerp(const OvQuaternion& target, float t);

    void ToRotationRows(float (*m)[4]) const;
    void SetFromRows(const float (*m)[4]);
};

static_assert(sizeof(OvQuaternion) == 16);
