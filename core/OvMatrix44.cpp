/*
 * Carries out the row-vector matrix algebra: products, transposition, conversion between rotation
 * blocks and angles, and the transforms of points and directions. The helpers that take bare rows
 * of four floats hold the arithmetic, so the 4x4 and the 3x3 class can share it through their m
 * arrays. SetRotationEulerDegrees and GetEulerDegrees are a pair and must agree on which entry
 * holds which product. GetEulerDegrees divides the row lengths out, while GetRotationVector
 * expects rows of unit length.
 */
#include "core/OvMatrix44.h"

#include <algorithm>
#include <cmath>

#include "core/OvQuaternion.h"

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kHalfPi = 1.5707964f;   // the float nearest pi / 2
constexpr float kPi = 3.14159265358979f; // the float nearest pi

// The fourth entry counts towards the length, so it must be 0 for the result to be the axis scale.
float RowLength(const float* row)
{
    return std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2] + row[3] * row[3]);
}

// Keeps the argument of asin and acos in their domain, so a block that is not quite a
// rotation gives the nearest angle rather than NaN; rotations are not changed by it.
float ClampUnit(float f)
{
    return std::clamp(f, -1.0f, 1.0f);
}
} // namespace

OvMatrix33 OvMatrix44::GetRotation() const
{
    return OvMatrix33(GetRow(0), GetRow(1), GetRow(2));
}

void OvMatrix44::SetRotation(const OvMatrix33& block)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = block.m[r][c];
}

OvMatrix44 OvMatrix44::operator*(const OvMatrix44& o) const
{
    OvMatrix44 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = m[r][0] * o.m[0][c] + m[r][1] * o.m[1][c] + m[r][2] * o.m[2][c] + m[r][3] * o.m[3][c];
    return out;
}

void OvMatrix44::MultiplyRotationRows(float (*out)[4], const float (*a)[4], const float (*b)[4])
{
    float t[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            out[i][j] = t[i][j];
        out[i][3] = 0.0f;
    }
}

void OvMatrix44::TransposeRotationRows(float (*block)[4])
{
    std::swap(block[0][1], block[1][0]);
    std::swap(block[0][2], block[2][0]);
    std::swap(block[1][2], block[2][1]);
    block[0][3] = block[1][3] = block[2][3] = 0.0f;
}

// The entries are those of the product Rx * Ry * Rz, stored without transposing. With angles (0,
// 0, 90) row 0 becomes (0, -1, 0), so p x M takes +X to -Y.
void OvMatrix44::SetRotationEulerDegrees(const OvVector3& anglesDegrees)
{
    const float ax = anglesDegrees.x * kDegreesToRadians;
    const float ay = anglesDegrees.y * kDegreesToRadians;
    const float az = anglesDegrees.z * kDegreesToRadians;
    const float sx = std::sin(ax), cx = std::cos(ax);
    const float sy = std::sin(ay), cy = std::cos(ay);
    const float sz = std::sin(az), cz = std::cos(az);

    m[0][0] = cy * cz;
    m[0][1] = -cy * sz;
    m[0][2] = sy;
    m[0][3] = 0.0f;

    m[1][0] = sx * sy * cz + cx * sz;
    m[1][1] = cx * cz - sx * sy * sz;
    m[1][2] = -sx * cy;
    m[1][3] = 0.0f;

    m[2][0] = sx * sz - cx * sy * cz;
    m[2][1] = cx * sy * sz + sx * cz;
    m[2][2] = cx * cy;
    m[2][3] = 0.0f;

    m[3][0] = 0.0f;
    m[3][1] = 0.0f;
    m[3][2] = 0.0f;
    m[3][3] = 1.0f;
}

OvVector3 OvMatrix44::GetEulerDegrees() const
{
    const float l0 = RowLength(m[0]);
    const float l1 = RowLength(m[1]);
    const float l2 = RowLength(m[2]);

    // Entry [0][2] was written as sin(Y), so the arcsine gives Y back once the row's scale is
    // divided out.
    const float y = std::asin(ClampUnit(m[0][2] / l0));
    float x;
    float z;
    // At Y = 90 cos(Y) is 0 and the entries used by the middle branch vanish. Row 1 then starts
    // with sin(X + Z) and cos(X + Z), so only the sum can be recovered: (30, 90, 20) reads back as
    // (50, 90, 0).
    if (y >= kHalfPi)
    {
        x = std::atan2(m[1][0] / l1, m[1][1] / l1);
        z = 0.0f;
    }
    else if (y > -kHalfPi)
    {
        // The two arguments come from different rows, so each needs its own length; with unequal
        // scales the quotient would otherwise be wrong. Both carry the factor cos(Y), which is
        // positive here and leaves the angle unchanged.
        x = std::atan2(-m[1][2] / l1, m[2][2] / l2);
        z = std::atan2(-m[0][1] / l0, m[0][0] / l0);
    }
    else
    {
        // With sin(Y) = -1 row 1 holds the sine and cosine of Z - X, hence the minus sign: (30,
        // -90, 20) reads back as (10, -90, 0).
        x = -std::atan2(m[1][0] / l1, m[1][1] / l1);
        z = 0.0f;
    }
    return OvVector3(x * kRadiansToDegrees, y * kRadiansToDegrees, z * kRadiansToDegrees);
}

OvVector3 OvMatrix44::GetRotationVector() const
{
    // The diagonal of a rotation sums to 1 + 2 cos(angle). A quarter turn taking X to Y has the
    // sum 1, so c is 0.
    const float c = (m[0][0] + m[1][1] + m[2][2] - 1.0f) * 0.5f;
    // No rotation, or a sum rounded slightly too high: returning here keeps acos in its domain and
    // avoids dividing by a zero sine below.
    if (c >= 1.0f)
        return OvVector3(0.0f, 0.0f, 0.0f);
    if (c >= -0.9999f)
    {
        const float theta = std::acos(c);
        // The differences of mirrored entries equal 2 sin(theta) times the axis, so k scales them
        // to theta times the axis. For the quarter turn k is pi / 4 and the Z difference is 2,
        // which gives pi / 2.
        const float k = theta / (2.0f * std::sqrt(1.0f - c * c));
        return OvVector3(k * (m[1][2] - m[2][1]), k * (m[2][0] - m[0][2]), k * (m[0][1] - m[1][0]));
    }

    // The angle is close to pi: the axis comes from the diagonal.
    if (m[0][0] > 0.9999f)
        return OvVector3(kPi, 0.0f, 0.0f);
    if (m[1][1] > 0.9999f)
        return OvVector3(0.0f, kPi, 0.0f);
    if (m[2][2] > 0.9999f)
        return OvVector3(0.0f, 0.0f, kPi);
    // At a half turn each diagonal entry is 2a * a - 1 for its axis component a. An entry near -1
    // means that component is 0, so the axis lies in the plane of the other two and one angle h
    // describes it. The sign of their shared entry tells whether the two components agree in sign.
    if (m[0][0] < -0.9999f)
    {
        const float h = std::acos(ClampUnit(m[1][1])) * 0.5f;
        const float s = m[1][2] >= 0.0f ? 1.0f : -1.0f;
        return OvVector3(0.0f, kPi * std::cos(h), kPi * s * std::sin(h));
    }
    if (m[1][1] < -0.9999f)
    {
        const float h = std::acos(ClampUnit(m[2][2])) * 0.5f;
        const float s = m[2][0] >= 0.0f ? 1.0f : -1.0f;
        return OvVector3(kPi * s * std::sin(h), 0.0f, kPi * std::cos(h));
    }
    if (m[2][2] >= -0.9999f)
    {
        // X is taken as positive, and the signs of Y and Z follow from their products with X. The
        // tests above leave each diagonal entry at -0.9999 or more, so the square roots get
        // positive arguments.
        const float s1 = (m[1][0] + m[0][1] <= 0.0f) ? -1.0f : 1.0f;
        const float s2 = (m[0][2] + m[2][0] <= 0.0f) ? -1.0f : 1.0f;
        return OvVector3(kPi * std::sqrt((m[0][0] + 1.0f) * 0.5f), kPi * s1 * std::sqrt((m[1][1] + 1.0f) * 0.5f),
                         kPi * s2 * std::sqrt((m[2][2] + 1.0f) * 0.5f));
    }
    const float h = std::acos(ClampUnit(m[0][0])) * 0.5f;
    const float s = m[0][1] >= 0.0f ? 1.0f : -1.0f;
    return OvVector3(kPi * std::cos(h), kPi * s * std::sin(h), 0.0f);
}

void OvMatrix44::SetRotationFromQuaternion(const OvQuaternion& q)
{
    q.ToRotation(*this);
}

// Column 3 is not read and nothing is divided by w; a projective matrix needs TransformVector4 and
// a division by the caller.
OvVector3 TransformPoint(const OvVector3& p, const OvMatrix44& m)
{
    return OvVector3(p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                     p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                     p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]);
}

namespace
{
OvVector3 RotateRows(const OvVector3& v, const float (*m)[4])
{
    return OvVector3(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0],
                     v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                     v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]);
}

// Takes the dot product of v with each row. This undoes RotateRows just for unit rows at right
// angles: with rows of length 2 the round trip returns 4 times v.
OvVector3 RotateRowsInverse(const OvVector3& v, const float (*m)[4])
{
    return OvVector3(v.x * m[0][0] + v.y * m[0][1] + v.z * m[0][2],
                     v.x * m[1][0] + v.y * m[1][1] + v.z * m[1][2],
                     v.x * m[2][0] + v.y * m[2][1] + v.z * m[2][2]);
}
} // namespace

OvVector3 RotateVector(const OvVector3& v, const OvMatrix44& m)
{
    return RotateRows(v, m.m);
}

OvVector3 RotateVector(const OvVector3& v, const OvMatrix33& m)
{
    return RotateRows(v, m.m);
}

OvVector3 RotateVectorInverse(const OvVector3& v, const OvMatrix44& m)
{
    return RotateRowsInverse(v, m.m);
}

OvVector3 RotateVectorInverse(const OvVector3& v, const OvMatrix33& m)
{
    return RotateRowsInverse(v, m.m);
}

OvVector4 TransformVector4(const OvVector4& v, const OvMatrix44& m)
{
    float r[4];
    for (int c = 0; c < 4; ++c)
        r[c] = v.x * m.m[0][c] + v.y * m.m[1][c] + v.z * m.m[2][c] + v.w * m.m[3][c];
    return OvVector4(r[0], r[1], r[2], r[3]);
}
