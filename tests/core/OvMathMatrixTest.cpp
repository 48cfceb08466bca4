/*
 * Tests rotations held as matrices, Euler angles, quaternions and rotation vectors, mostly by
 * converting one form into another and back. Euler angles are in degrees, whereas axis angles and
 * rotation vectors use radians. Since different angles can describe the same rotation, several
 * checks rebuild a matrix and compare that instead of the angles. Matrices keep the rotation in
 * the upper 3x3 block and the translation in row 3, and the rotation-only operations are checked
 * for what they do to the rest. Known answers come first, and a seeded random sweep closes the
 * set.
 */
#include "core/OvMatrix44.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/OvMatrix33.h"
#include "core/OvQuaternion.h"

namespace
{
constexpr float kPi = 3.14159265358979f;

// The tolerance covers x, y and z, while w must be exactly 0. A tolerance of 0 demands equality.
void ExpectVecNear(const OvVector3& v, float x, float y, float z, float tol)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
    EXPECT_EQ(v.w, 0.0f);
}

// Looks at the 3x3 block alone, so a difference in translation or in the last column goes
// unnoticed here.
void ExpectBlockNear(const OvMatrix44& a, const OvMatrix44& b, float tol)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << "entry " << r << "," << c;
}

// Gives a matrix with no zeros or ones in it, so an entry that a setter fails to write stands out.
// Both loops bind by reference; a copy would leave the matrix unfilled.
OvMatrix44 Filled(float f)
{
    OvMatrix44 m;
    for (auto& row : m.m)
        for (float& e : row)
            e = f;
    return m;
}

OvMatrix44 Euler(float x, float y, float z)
{
    OvMatrix44 m;
    m.SetRotationEulerDegrees(OvVector3(x, y, z));
    return m;
}

// The angle is in radians, unlike in Euler, and the axes passed in have unit length up to
// rounding.
OvMatrix44 AxisAngle(const OvVector3& axis, float angle)
{
    OvQuaternion q;
    q.SetFromAxisAngle(axis, angle);
    return q.ToMatrix44();
}
} // namespace

TEST(OvMatrix44Test, EulerNinetyAboutXOverwritesTheWholeMatrix)
{
    OvMatrix44 m = Filled(7.0f);
    m.SetRotationEulerDegrees(OvVector3(90.0f, 0.0f, 0.0f));
    // The cosine of 90 degrees converted in floats is tiny but not quite 0, so the expected matrix
    // uses the computed value.
    const float c90 = std::cos(90.0f * 0.017453292f);
    const float expected[4][4] = {{1, 0, 0, 0}, {0, c90, -1, 0}, {0, 1, c90, 0}, {0, 0, 0, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.m[r][c], expected[r][c], 1e-6f) << r << "," << c;
}

TEST(OvMatrix44Test, EulerIsRxRyRzOfColumnVectorMatricesStoredByRow)
{
    // Rz(90) for column vectors has first row (0, -1, 0).
    const OvMatrix44 z = Euler(0, 0, 90);
    ExpectVecNear(z.GetRow(0), 0, -1, 0, 1e-6f);
    ExpectVecNear(z.GetRow(1), 1, 0, 0, 1e-6f);
    // The product order: Rx(30) Ry(40) Rz(50) equals the block product of the three.
    OvMatrix44 xyz;
    OvMatrix44::MultiplyRotation(xyz, Euler(30, 0, 0), Euler(0, 40, 0));
    // The output is also the left operand, so this step relies on MultiplyRotation reading its
    // inputs before overwriting them.
    OvMatrix44::MultiplyRotation(xyz, xyz, Euler(0, 0, 50));
    ExpectBlockNear(Euler(30, 40, 50), xyz, 1e-6f);
}

TEST(OvMatrix44Test, GetEulerDegreesRoundTripsAlsoWithScaledRows)
{
    OvMatrix44 m = Euler(10, 20, 30);
    ExpectVecNear(m.GetEulerDegrees(), 10, 20, 30, 1e-4f);
    // Scaling must be divided out before the angles are read. Entry [0][2] is sin(20°) = 0.342;
    // doubled to 0.684 and taken as it stands, it would read as about 43 degrees.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] *= 2.0f;
    ExpectVecNear(m.GetEulerDegrees(), 10, 20, 30, 1e-4f);
    // Translation does not disturb the angles.
    m.SetTranslation(OvVector3(5, 6, 7));
    ExpectVecNear(m.GetEulerDegrees(), 10, 20, 30, 1e-4f);
}

// At Y = ±90 the X and Z turns share one axis, so only their combination can be recovered. It is
// reported as X, with Z set to 0.
TEST(OvMatrix44Test, GetEulerDegreesAtThePolesReportsTheRestAsX)
{
    struct Case
    {
        float ax, ay, az;   // angles built from
        float ex;           // X reported
        float ey;
    };
    // At Y = +90 the second row holds the angle x + z; at -90 it holds z - x and X is its negation.
    const Case cases[] = {{25, 90, 15, 40, 90}, {25, -90, 15, 10, -90}, {0, 90, 0, 0, 90}, {-30, -90, 20, -50, -90}};
    for (const Case& c : cases)
    {
        const OvMatrix44 m = Euler(c.ax, c.ay, c.az);
        // The entry must be exactly ±1 here, otherwise the case would not sit on the pole it is
        // meant to test.
        ASSERT_EQ(std::fabs(m.m[0][2]), 1.0f);
        const OvVector3 e = m.GetEulerDegrees();
        const float secondRow = std::atan2(m.m[1][0], m.m[1][1]) * 57.29578f;
        EXPECT_NEAR(e.x, c.ay > 0 ? secondRow : -secondRow, 1e-4f);
        ExpectVecNear(e, c.ex, c.ey, 0, 1e-3f);
        // The reported angles differ from those put in, yet they must rebuild the same rotation.
        ExpectBlockNear(Euler(e.x, e.y, e.z), m, 1e-5f);
    }
}

TEST(OvMatrix44Test, GetEulerDegreesAtAPoleWithScaledRows)
{
    OvMatrix44 m = Euler(25, 90, 15);
    // Scaling by 0.1 turns the pole entry into 0.1, so the pole can be recognised only after the
    // row scale has been removed.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] *= 0.1f;
    ExpectVecNear(m.GetEulerDegrees(), 40, 90, 0, 1e-3f);
}

TEST(OvMatrix44Test, GetRotationVectorKnownAnswers)
{
    ExpectVecNear(OvMatrix44::Identity.GetRotationVector(), 0, 0, 0, 0);
    ExpectVecNear(Euler(0, 180, 0).GetRotationVector(), 0, kPi, 0, 1e-6f);

    // Ordinary angles: axis times angle.
    ExpectVecNear(AxisAngle(OvVector3(0, 0, 1), 0.5f).GetRotationVector(), 0, 0, 0.5f, 1e-5f);
    ExpectVecNear(AxisAngle(OvVector3(0.6f, 0, -0.8f), 2.0f).GetRotationVector(), 1.2f, 0, -1.6f, 1e-4f);

    // Rotations by pi take the branch chosen by the diagonal.
    struct Case
    {
        float x, y, z;
    };
    // A turn by pi about an axis equals a turn by pi about its opposite, and the matrix is
    // symmetric, so the sign of the answer is a convention. The table lists the signs expected
    // back: (-0.6, 0, 0.8) must not return as (0.6, 0, -0.8).
    const Case axes[] = {{1, 0, 0},       {0, 1, 0},         {0, 0, 1},     {0, 0.6f, 0.8f},
                         {0, 0.6f, -0.8f}, {0.6f, 0, 0.8f},  {-0.6f, 0, 0.8f}, {0.48f, 0.6f, 0.64f},
                         {0.48f, -0.6f, -0.64f}, {0.6f, 0.8f, 0}, {0.6f, -0.8f, 0}};
    for (const Case& a : axes)
    {
        const OvVector3 v = AxisAngle(OvVector3(a.x, a.y, a.z), kPi).GetRotationVector();
        ExpectVecNear(v, kPi * a.x, kPi * a.y, kPi * a.z, 1e-4f);
    }
}

TEST(OvMatrix44Test, MultiplyRotationMayWriteOverAnOperandAndMixesBlockTypes)
{
    const OvMatrix44 a = Euler(10, 20, 30);
    const OvMatrix44 b = Euler(-40, 50, 60);
    const OvMatrix44 ab = a * b;   // reference: the full product

    OvMatrix44 inA = a;
    // The stray 9 must be cleared to 0 by the multiply, while the translation must survive it.
    inA.m[0][3] = 9.0f;
    inA.SetTranslation(OvVector3(1, 2, 3));
    OvMatrix44::MultiplyRotation(inA, inA, b);
    ExpectBlockNear(inA, ab, 1e-6f);
    EXPECT_EQ(inA.m[0][3], 0.0f);
    ExpectVecNear(inA.GetTranslation(), 1, 2, 3, 0);

    OvMatrix33 block = b.GetRotation();
    // Here the output is the right operand and is a 3x3 block, while the left operand is a full
    // matrix.
    OvMatrix44::MultiplyRotation(block, a, block);
    OvMatrix44 fromBlock;
    fromBlock.SetRotation(block);
    ExpectBlockNear(fromBlock, ab, 1e-6f);
}

TEST(OvMatrix44Test, TransposeRotationSwapsTheBlockOnly)
{
    OvMatrix44 m = Euler(10, 20, 30);
    m.SetTranslation(OvVector3(4, 5, 6));
    // The transpose works in place, so a copy is needed to compare against. Entries are moved, not
    // computed, hence the exact checks.
    const OvMatrix44 original = m;
    OvMatrix44::TransposeRotation(m);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(m.m[r][c], original.m[c][r]);
    // The translation is neither moved nor negated, so the result is not the inverse of a matrix
    // that translates.
    ExpectVecNear(m.GetTranslation(), 4, 5, 6, 0);
    EXPECT_EQ(m.m[3][3], 1.0f);
}

TEST(OvMatrix44Test, VectorByMatrixUsesRowVectors)
{
    // Row 0 is where x goes, row 1 where y goes, row 2 where z goes. For (1, 2, 3) that sums to
    // (0, 1, 0) + (-2, 0, 0) + (0, 0, 6) = (-2, 1, 6), before the translation is added.
    OvMatrix44 m(OvVector3(0, 1, 0), OvVector3(-1, 0, 0), OvVector3(0, 0, 2), OvVector3(10, 20, 30));
    const OvVector3 p(1, 2, 3);
    ExpectVecNear(TransformPoint(p, m), 10 - 2, 20 + 1, 30 + 6, 0);
    ExpectVecNear(RotateVector(p, m), -2, 1, 6, 0);
    ExpectVecNear(RotateVector(p, m.GetRotation()), -2, 1, 6, 0);
    // The inverse takes dot products with the rows, which is multiplication by the transpose. It
    // undoes a rotation but not a scale: z gives 3 * 2 = 6, not 3 / 2.
    ExpectVecNear(RotateVectorInverse(p, m), 2, -1, 6, 0);
    ExpectVecNear(RotateVectorInverse(p, m.GetRotation()), 2, -1, 6, 0);

    m.m[0][3] = 0.5f;
    m.m[3][3] = 2.0f;
    // The input w of 4 multiplies row 3, so x is -2 + 4 * 10 = 38 and w is 1 * 0.5 + 4 * 2 = 8.5.
    const OvVector4 v = TransformVector4(OvVector4(1, 2, 3, 4), m);
    EXPECT_EQ(v, OvVector4(40 - 2, 80 + 1, 120 + 6, 0.5f + 8));
}

// Random angles: the block is orthonormal, rotations keep lengths, and every conversion
// between Euler angles, matrices, quaternions and rotation vectors comes back.
TEST(OvMatrix44Test, PropertiesOverRandomRotations)
{
    // The fixed seed repeats the sequence between runs of one build. Another standard library may
    // map the numbers differently, and the order in which the three arguments below are evaluated
    // is unspecified.
    std::mt19937 rng(20240611u);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int i = 0; i < 500; ++i)
    {
        SCOPED_TRACE(i);
        const OvMatrix44 r = Euler(angle(rng), angle(rng), angle(rng));

        OvMatrix44 rt = r;
        OvMatrix44::TransposeRotation(rt);
        OvMatrix44 product;
        OvMatrix44::MultiplyRotation(product, r, rt);
        // A rotation times its transpose is the identity, which shows the rows are orthonormal.
        ExpectBlockNear(product, OvMatrix44::Identity, 2e-6f);

        const OvVector3 v(unit(rng) * 10, unit(rng) * 10, unit(rng) * 10);
        const OvVector3 rv = RotateVector(v, r);
        // The tolerance grows with the length, because float rounding error does.
        EXPECT_NEAR(rv.Length(), v.Length(), 1e-4f * (1 + v.Length()));
        const OvVector3 back = RotateVectorInverse(rv, r);
        ExpectVecNear(back, v.x, v.y, v.z, 1e-4f);

        const OvVector3 e = r.GetEulerDegrees();
        // Angles drawn from ±180 may come back as another triple for the same rotation, so the
        // matrices are compared.
        ExpectBlockNear(Euler(e.x, e.y, e.z), r, 1e-3f);

        OvQuaternion q;
        EXPECT_EQ(q.SetFromMatrix(r), 1);
        ExpectBlockNear(q.ToMatrix44(), r, 1e-5f);

        const OvVector3 axis = OvVector3(unit(rng), unit(rng), unit(rng)).Normalise();
        const float a = (unit(rng) + 1.0f) * 1.5f;   // 0 .. 3: clear of the near-pi branch
        const OvMatrix44 ra = AxisAngle(axis, a);
        OvVector3 rotVec = ra.GetRotationVector();
        // Splits the rotation vector in one call: it returns the length, which is the angle, and
        // leaves the unit axis behind for the rebuild.
        const float len = Vector3NormaliseGetLength(rotVec);
        EXPECT_NEAR(len, a, 1e-3f);
        ExpectBlockNear(AxisAngle(rotVec, len), ra, 1e-4f);
    }
}
