// OvMatrix33: the 3x3 rotation block of a transform: three rows of (x, y, z, w), laid
// out exactly like the first three rows of an OvMatrix44 without its translation row.
// Under the row-vector convention (p x M) row i is the image of axis i; the rows'
// lengths carry the scale. The w word of each row carries no value.
// The block operations (OvMatrix44::MultiplyRotation, OvMatrix44::TransposeRotation,
// OvQuaternion::ToRotation, OvQuaternion::SetFromMatrix, RotateVector) accept an
// OvMatrix44 in place of an OvMatrix33 and then work on its first three rows.
// A plain value with no virtual table; copied by value.
// Owner: whoever holds it. Thread: any. Errors: none.
#pragma once

#include <concepts>

#include "core/OvVector3.h"

class OvMatrix44;

class OvMatrix33
{
public:
    float m[3][4] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};

    // The identity block.
    constexpr OvMatrix33() = default;
    constexpr OvMatrix33(const OvVector3& r0, const OvVector3& r1, const OvVector3& r2)
        : m{{r0.x, r0.y, r0.z, 0.0f}, {r1.x, r1.y, r1.z, 0.0f}, {r2.x, r2.y, r2.z, 0.0f}}
    {
    }

    constexpr OvVector3 GetRow(int iRow) const { return OvVector3(m[iRow][0], m[iRow][1], m[iRow][2]); }
    constexpr void SetRow(int iRow, const OvVector3& v)
    {
        m[iRow][0] = v.x;
        m[iRow][1] = v.y;
        m[iRow][2] = v.z;
    }
};

// A type whose first three rows form a rotation block.
template <class T>
concept OvRotationBlock = std::same_as<T, OvMatrix33> || std::same_as<T, OvMatrix44>;

static_assert(sizeof(OvMatrix33) == 48);
