// OvMatrix44: a 4x4 float matrix, M[r][c] = row r, column c, stored row after row.
// Row-vector convention: a point p is transformed as p x M, rows 0..2 are the images
// of the X, Y and Z axes (their lengths carry the scale), row 3 holds the translation,
// and column 3 is (0, 0, 0, 1) for the affine matrices the engine builds. Applying A
// first and B second is the product A x B. Euler angles are degrees, applied as
// Rx * Ry * Rz of the usual column-vector matrices; every other angle is radians.
// A plain value with no virtual table; copied by value. Identity is a constant.
// Owner: whoever holds it. Thread: any.
// Errors: none are reported; degenerate input follows the float arithmetic.
#pragma once

#include "core/OvMatrix33.h"
#include "core/OvVector3.h"
#include "core/OvVector4.h"

class OvQuaternion;

class OvMatrix44
{
public:
    float m[4][4] = {{1.0f, 0.0f, 0.0f, 0.0f},
                     {0.0f, 1.0f, 0.0f, 0.0f},
                     {0.0f, 0.0f, 1.0f, 0.0f},
                     {0.0f, 0.0f, 0.0f, 1.0f}};

    // The identity matrix.
    constexpr OvMatrix44() = default;
    // An affine matrix from its three axis rows and its translation; column 3 is (0, 0, 0, 1).
    constexpr OvMatrix44(const OvVector3& r0, const OvVector3& r1, const OvVector3& r2, const OvVector3& t)
        : m{{r0.x, r0.y, r0.z, 0.0f}, {r1.x, r1.y, r1.z, 0.0f}, {r2.x, r2.y, r2.z, 0.0f}, {t.x, t.y, t.z, 1.0f}}
    {
    }

    // x, y, z of a row; the row's fourth entry is neither read nor written.
    constexpr OvVector3 GetRow(int iRow) const { return OvVector3(m[iRow][0], m[iRow][1], m[iRow][2]); }
    constexpr void SetRow(int iRow, const OvVector3& v)
    {
        m[iRow][0] = v.x;
        m[iRow][1] = v.y;
        m[iRow][2] = v.z;
    }
    constexpr OvVector3 GetTranslation() const { return GetRow(3); }
    constexpr void SetTranslation(const OvVector3& v) { SetRow(3, v); }
    OvMatrix33 GetRotation() const;
    // Writes the nine entries of the block; rows' fourth entries and row 3 are kept.
    void SetRotation(const OvMatrix33& block);

    // The full 4x4 product: *this applied first, o second.
    OvMatrix44 operator*(const OvMatrix44& o) const;

    // out = a x b on the 3x3 blocks. The product is formed in a temporary, so out may be
    // a or b. The fourth entry of out's three rows is set to 0.
    template <OvRotationBlock Out, OvRotationBlock A, OvRotationBlock B>
    static void MultiplyRotation(Out& out, const A& a, const B& b)
    {
        MultiplyRotationRows(out.m, a.m, b.m);
    }
    // Transposes the block in place; the fourth entry of its three rows is set to 0.
    template <OvRotationBlock M>
    static void TransposeRotation(M& block)
    {
        TransposeRotationRows(block.m);
    }
    static void MultiplyRotationRows(float (*out)[4], const float (*a)[4], const float (*b)[4]);
    static void TransposeRotationRows(float (*block)[4]);

    // Overwrites the whole matrix with the pure rotation of the Euler angles (degrees).
    void SetRotationEulerDegrees(const OvVector3& anglesDegrees);
    // The Euler angles (degrees) that SetRotationEulerDegrees turns back into this
    // matrix's rotation; the rows may carry scale. At the poles (Y = +-90) all of the
    // rotation about the other two axes is reported as X, and Z is 0.
    OvVector3 GetEulerDegrees() const;
    // The rotation of the block as axis x angle (radians).
    OvVector3 GetRotationVector() const;
    // Writes the rotation block of q; row 3 and column 3 are kept.
    void SetRotationFromQuaternion(const OvQuaternion& q);

    static const OvMatrix44 Identity;
};

inline constexpr OvMatrix44 OvMatrix44::Identity{};

static_assert(sizeof(OvMatrix44) == 64);

// p x m with the translation row; w = 0.
OvVector3 TransformPoint(const OvVector3& p, const OvMatrix44& m);
// v x m's block, no translation; w = 0.
OvVector3 RotateVector(const OvVector3& v, const OvMatrix44& m);
OvVector3 RotateVector(const OvVector3& v, const OvMatrix33& m);
// v x the transposed block: undoes RotateVector for an orthonormal block; w = 0.
OvVector3 RotateVectorInverse(const OvVector3& v, const OvMatrix44& m);
OvVector3 RotateVectorInverse(const OvVector3& v, const OvMatrix33& m);
// v x m, all sixteen entries.
OvVector4 TransformVector4(const OvVector4& v, const OvMatrix44& m);
