/*
 * Builds quaternions from axis and angle, turns them into matrices and back, and blends them with
 * Slerp, comparing each result with hand-worked values or with the starting rotation. Two
 * comparisons do the checking: ExpectQuatNear is strict about sign, while ExpectSameRotation first
 * flips a result that lies on the opposite side. Matrix round trips use the second, because a
 * matrix cannot tell q from -q; the Slerp tests use sign-strict checks, because the sign shows
 * which arc was taken.
 */
#include "core/OvQuaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/OvMatrix44.h"

namespace
{
constexpr float kPi = 3.14159265358979f;

void ExpectQuatNear(const OvQuaternion& q, const OvQuaternion& e, float tol)
{
    EXPECT_NEAR(q.x, e.x, tol);
    EXPECT_NEAR(q.y, e.y, tol);
    EXPECT_NEAR(q.z, e.z, tol);
    EXPECT_NEAR(q.w, e.w, tol);
}

// q and -q are the same rotation.
void ExpectSameRotation(const OvQuaternion& q, const OvQuaternion& e, float tol)
{
    // For q = (0, 0, 0, -1) and e = (0, 0, 0, 1) the dot is -1, so -q is compared and passes.
    ExpectQuatNear(q.Dot(e) >= 0 ? q : -q, e, tol);
}

// Needs a non-zero input: a zero quaternion would divide 0 by 0 and give NaN components.
OvQuaternion Normalised(OvQuaternion q)
{
    const float len = std::sqrt(q.Dot(q));
    return OvQuaternion(q.x / len, q.y / len, q.z / len, q.w / len);
}
} // namespace

TEST(OvQuaternionTest, IdentityWritesTheIdentityBlockAndNothingElse)
{
    OvMatrix44 m;
    // The 7s mark cells that the call leaves alone, so a stray write to row 3 or column 3 shows
    // up.
    for (auto& row : m.m)
        for (float& e : row)
            e = 7.0f;
    OvQuaternion().ToRotation(m);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.m[r][c], (r == 3 || c == 3) ? 7.0f : (r == c ? 1.0f : 0.0f)) << r << "," << c;

    OvMatrix44 viaMatrix;
    for (auto& row : viaMatrix.m)
        for (float& e : row)
            e = 7.0f;
    viaMatrix.SetRotationFromQuaternion(OvQuaternion());
    EXPECT_EQ(viaMatrix.m[3][0], 7.0f);
    EXPECT_EQ(viaMatrix.m[1][1], 1.0f);
}

TEST(OvQuaternionTest, ToMatrix44StartsFromTheIdentityAndRotatesRowVectors)
{
    OvQuaternion q;
    q.SetFromAxisAngle(OvVector3(0, 0, 1), kPi / 2);
    const OvMatrix44 m = q.ToMatrix44();
    // A quarter turn about Z takes +X to +Y. A transposed matrix would turn the other way and give
    // y = -1.
    const OvVector3 x = RotateVector(OvVector3(1, 0, 0), m);
    EXPECT_NEAR(x.x, 0, 1e-6f);
    EXPECT_NEAR(x.y, 1, 1e-6f);
    // Unlike ToRotation above, ToMatrix44 also fills the last row and column.
    EXPECT_EQ(m.m[3][0], 0.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
    EXPECT_EQ(m.m[0][3], 0.0f);
}

TEST(OvQuaternionTest, SetFromAxisAngleDoesNotNormaliseTheAxis)
{
    OvQuaternion q;
    q.SetFromAxisAngle(OvVector3(0, 2, 0), kPi / 3);
    // The half angle is pi/6, so y = 2 * 0.5 = 1 and w = 0.866: the axis length 2 goes straight
    // into the result, which is not of unit length.
    ExpectQuatNear(q, OvQuaternion(0, 2 * std::sin(kPi / 6), 0, std::cos(kPi / 6)), 1e-6f);
}

TEST(OvQuaternionTest, SetFromMatrixOfToRotationGivesQOrMinusQInEveryBranch)
{
    // Small angles take the trace branch; rotations near pi about Z, X and Y take the
    // branch of their largest diagonal entry, including the ties.
    const OvQuaternion cases[] = {
        Normalised({0.1f, 0.2f, 0.3f, 0.9f}),   Normalised({0.1f, 0.2f, 0.95f, 0.05f}),
        Normalised({0.95f, 0.2f, 0.1f, 0.05f}), Normalised({0.1f, 0.95f, 0.2f, 0.05f}),
        Normalised({-0.3f, 0.4f, -0.8f, 0.1f}), OvQuaternion(0, 0, 1, 0),
        OvQuaternion(1, 0, 0, 0),               OvQuaternion(0, 1, 0, 0),
        Normalised({1, 1, 0, 0}),               Normalised({1, 0, 1, 0}),
    };
    for (const OvQuaternion& q : cases)
    {
        OvMatrix33 block;
        q.ToRotation(block);
        // Starting from 9s exposes a component that SetFromMatrix fails to write.
        OvQuaternion back(9, 9, 9, 9);
        EXPECT_EQ(back.SetFromMatrix(block), 1);
        ExpectSameRotation(back, q, 1e-6f);
    }
}

TEST(OvQuaternionTest, SlerpEndsAndMiddle)
{
    OvQuaternion a;
    a.SetFromAxisAngle(OvVector3(0, 0, 1), 0.2f);
    OvQuaternion b;
    b.SetFromAxisAngle(OvVector3(0, 0, 1), 1.4f);

    OvQuaternion q = a;
    q.Slerp(b, 0.0f);
    ExpectQuatNear(q, a, 1e-6f);
    // Slerp overwrites its start value, so q must be reset to a before the next blend.
    q = a;
    q.Slerp(b, 1.0f);
    ExpectQuatNear(q, b, 1e-6f);

    OvQuaternion half;
    half.SetFromAxisAngle(OvVector3(0, 0, 1), 0.8f);
    q = a;
    q.Slerp(b, 0.5f);
    ExpectQuatNear(q, half, 1e-6f);
}

TEST(OvQuaternionTest, SlerpTakesTheShorterArc)
{
    OvQuaternion a;
    a.SetFromAxisAngle(OvVector3(1, 0, 0), 0.3f);
    OvQuaternion b;
    b.SetFromAxisAngle(OvVector3(1, 0, 0), 0.9f);
    const OvQuaternion minusB = -b;
    // The half angles are 0.15 and 0.45, so a.Dot(b) is cos(0.3), about 0.955, and negating b
    // gives -0.955. Without a negative dot the test would not reach the sign flip.
    ASSERT_LT(a.Dot(minusB), 0.0f);

    OvQuaternion q = a;
    q.Slerp(minusB, 1.0f);
    // The end is b, not the minusB that was passed in.
    ExpectQuatNear(q, b, 1e-6f);
    q = a;
    q.Slerp(minusB, 0.5f);
    OvQuaternion mid;
    mid.SetFromAxisAngle(OvVector3(1, 0, 0), 0.6f);
    ExpectQuatNear(q, mid, 1e-6f);
}

TEST(OvQuaternionTest, NearlyEqualRotationsBlendLinearlyWithoutRenormalising)
{
    const OvQuaternion a(0, 0, 0, 1);
    const OvQuaternion b(0.001f, 0, 0, 1);   // dot 1 >= 0.999999, not of unit length
    OvQuaternion q = a;
    q.Slerp(b, 0.25f);
    // x is a quarter of the way from 0 to 0.001, and w stays 1 because both ends have w = 1.
    EXPECT_EQ(q, OvQuaternion(0.25f * 0.001f, 0, 0, 1));
}

TEST(OvQuaternionTest, RandomQuaternionsRoundTripThroughTheirMatrix)
{
    std::mt19937 rng(77u);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int i = 0; i < 500; ++i)
    {
        SCOPED_TRACE(i);
        // Braces fix the order of the four draws from left to right, so the fixed seed gives
        // repeatable components.
        const OvQuaternion q = Normalised({unit(rng), unit(rng), unit(rng), unit(rng)});
        const OvMatrix44 m = q.ToMatrix44();
        OvQuaternion back;
        back.SetFromMatrix(m);
        ExpectSameRotation(back, q, 1e-5f);
        const OvVector3 v(unit(rng), unit(rng), unit(rng));
        EXPECT_NEAR(RotateVector(v, m).Length(), v.Length(), 1e-5f);
    }
}
