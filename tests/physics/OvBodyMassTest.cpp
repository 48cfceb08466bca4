// Body mass and placement: inverse mass and inertia from the shape, the explicit
// inertia or the unit default; impulses by mode; the world matrix the body hands
// to its collision object and linked node; ResetBody; SetWorldTransform against
// the collision object's own placement of the shape; OrthonormaliseRotation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/OvMatrix44.h"
#include "physics/OvSgBodyNode.h"
#include "core/OvSgTransformNode.h"
#include "physics/OvCollShapeBox.h"
#include "physics/OvCollShapeSphere.h"

namespace
{
// The code checks how a body derives its mass properties and how it converts between two reference
// points. SetMass and SetShape compute the local inverse inertia and turn it into world space,
// where ApplyImpulse uses it. m_Placement holds the centre of the shape, while the world matrix
// holds the node origin; they differ by the shape offset times the rotation. SyncWorldTransform
// goes from placement to matrix and on to the linked node, and SetWorldTransform goes the other
// way. Vectors are rows multiplied from the left, so the rows of a rotation are the images of the
// axes.
void ExpectVector(const OvVector3& v, float fX, float fY, float fZ, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, fX, fTolerance);
    EXPECT_NEAR(v.y, fY, fTolerance);
    EXPECT_NEAR(v.z, fZ, fTolerance);
}

// The cells off the diagonal are checked against 0 too, so an inertia turned by mistake is caught
// as well as a wrong value.
void ExpectDiagonal(const OvMatrix33& m, float fX, float fY, float fZ, const char* pcWhat)
{
    const float expected[3] = {fX, fY, fZ};
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m.m[i][j], i == j ? expected[i] : 0.0f, 1e-6f) << pcWhat << " " << i << "," << j;
    }
}

// A quarter turn about z: x goes to y.
OvMatrix33 QuarterTurnZ()
{
    return OvMatrix33(OvVector3(0.0f, 1.0f, 0.0f), OvVector3(-1.0f, 0.0f, 0.0f), OvVector3(0.0f, 0.0f, 1.0f));
}

// The offset is where the shape's centre lies relative to the node origin. Each result goes
// straight into SetShape and no test deletes it.
OvCollShape* Box(const OvVector3& halfExtents, const OvVector3& offset = OvVector3())
{
    OvCollShapeBox* pBox = new OvCollShapeBox(halfExtents);
    pBox->SetLocalOffset(offset);
    return pBox;
}
}  // namespace

TEST(OvBodyMassTest, MasslessShapelessBodyIgnoresLinearImpulsesAndHasIdentityInertia)
{
    // A negative mass is treated like 0: the inverse mass is 0, not a negative number.
    for (const float fMass : {0.0f, -3.0f})
    {
        OvSgBodyNode body;
        body.SetMass(fMass);
        EXPECT_EQ(body.GetInverseMass(), 0.0f) << fMass;
        ExpectDiagonal(body.m_InvInertiaLocal, 1.0f, 1.0f, 1.0f, "local");
        ExpectDiagonal(body.m_InvInertiaWorld, 1.0f, 1.0f, 1.0f, "world");
        body.m_Velocity.m_vLinear = OvVector3(1.0f, 2.0f, 3.0f);
        // Mode 0 asks for both parts. The linear one is multiplied by the inverse mass 0 and
        // vanishes, while the angular one still acts: (0, 1, 0) x (1, 2, 3) = (3, 0, -1).
        body.ApplyImpulse(OvVector3(1.0f, 2.0f, 3.0f), OvVector3(0.0f, 1.0f, 0.0f), 0);
        ExpectVector(body.GetLinearVelocity(), 1.0f, 2.0f, 3.0f);
        // r x J through the identity.
        ExpectVector(body.GetAngularVelocity(), 3.0f, 0.0f, -1.0f);
        body.m_vForce = OvVector3(0.0f, 100.0f, 0.0f);
        body.IntegrateVelocities(1.0f / 60.0f);
        EXPECT_EQ(body.GetLinearVelocity().y, 2.0f) << "forces leave it too";
    }
}

TEST(OvBodyMassTest, InverseInertiaComesFromExplicitInertiaShapeOrUnit)
{
    struct Case
    {
        const char* pcWhat;
        int iShape;  // 0 none, 1 box (1, 2, 3), 2 sphere of radius 2
        bool bExplicit;
        // Given per unit of mass: (2, 4, 8) at mass 3 becomes (6, 12, 24) before it is inverted.
        OvVector3 explicitInertia;
        float fMass;
        OvVector3 inverse;  // the expected diagonal
    };
    // For the box at mass 6 the x axis gives 6 / 12 x (16 + 36) = 26. The sphere gives 2/5 x 12 x
    // 2² = 19.2. A single zero axis in the explicit inertia makes the whole matrix fall back to
    // the unit one, not just that axis.
    const Case cases[] = {
        {"shapeless", 0, false, {}, 5.0f, {1.0f, 1.0f, 1.0f}},
        // Box of sides 2, 4, 6: m / 12 (b² + c²) per axis.
        {"box", 1, false, {}, 6.0f, {1.0f / 26.0f, 1.0f / 20.0f, 1.0f / 10.0f}},
        {"box twice as heavy", 1, false, {}, 12.0f, {1.0f / 52.0f, 1.0f / 40.0f, 1.0f / 20.0f}},
        {"massless box", 1, false, {}, 0.0f, {1.0f, 1.0f, 1.0f}},
        {"sphere", 2, false, {}, 12.0f, {1.0f / 19.2f, 1.0f / 19.2f, 1.0f / 19.2f}},
        {"explicit over the shape", 1, true, {2.0f, 4.0f, 8.0f}, 3.0f, {1.0f / 6.0f, 1.0f / 12.0f, 1.0f / 24.0f}},
        {"explicit scales with mass", 0, true, {2.0f, 4.0f, 8.0f}, 6.0f, {1.0f / 12.0f, 1.0f / 24.0f, 1.0f / 48.0f}},
        {"explicit with a zero axis", 0, true, {0.0f, 4.0f, 8.0f}, 3.0f, {1.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        OvSgBodyNode body;
        if (c.bExplicit)
        {
            body.m_uiBodyFlags |= OV_BODY_EXPLICIT_INERTIA;
            body.m_vExplicitInertia = c.explicitInertia;
        }
        if (c.iShape == 1)
            body.SetShape(Box(OvVector3(1.0f, 2.0f, 3.0f)));
        else if (c.iShape == 2)
            body.SetShape(new OvCollShapeSphere(2.0f));
        // The mass is set last because writing the flag and the explicit inertia as plain fields
        // computes nothing; this call picks them up.
        body.SetMass(c.fMass);
        ExpectDiagonal(body.m_InvInertiaLocal, c.inverse.x, c.inverse.y, c.inverse.z, c.pcWhat);
        // The body is not rotated, so local and world inertia must agree.
        ExpectDiagonal(body.m_InvInertiaWorld, c.inverse.x, c.inverse.y, c.inverse.z, c.pcWhat);
    }
}

TEST(OvBodyMassTest, NewShapeRecomputesInertiaForTheCurrentMassInTheCurrentRotation)
{
    OvSgBodyNode body;
    body.SetMass(6.0f);
    // The rotation is written before the shape is set, because SetShape computes the world inertia
    // from the rotation it finds at that moment.
    body.m_Placement.m_Rotation = QuarterTurnZ();
    body.SetShape(Box(OvVector3(1.0f, 2.0f, 3.0f)));
    ExpectDiagonal(body.m_InvInertiaLocal, 1.0f / 26.0f, 1.0f / 20.0f, 1.0f / 10.0f, "box local");
    // Turned a quarter about z the body's x and y inertias swap places in the world.
    ExpectDiagonal(body.m_InvInertiaWorld, 1.0f / 20.0f, 1.0f / 26.0f, 1.0f / 10.0f, "box world");

    body.SetShape(new OvCollShapeSphere(2.0f));
    // Changing the shape keeps the mass, so the sphere's inertia is 2/5 x 6 x 2² = 9.6.
    EXPECT_EQ(body.m_fMass, 6.0f);
    ExpectDiagonal(body.m_InvInertiaLocal, 1.0f / 9.6f, 1.0f / 9.6f, 1.0f / 9.6f, "sphere");

    // A static body keeps the world inertia it had.
    OvSgBodyNode floor;
    floor.m_uiCollisionFlags |= OV_COLLISION_STATIC;
    floor.SetShape(Box(OvVector3(1.0f, 2.0f, 3.0f)));
    // The local inertia still follows the new shape: at mass 1 the x axis is 52 / 12, whose
    // inverse is 6 / 26.
    ExpectDiagonal(floor.m_InvInertiaLocal, 6.0f / 26.0f, 6.0f / 20.0f, 6.0f / 10.0f, "static local (mass 1)");
    ExpectDiagonal(floor.m_InvInertiaWorld, 1.0f, 1.0f, 1.0f, "static world");
}

TEST(OvBodyMassTest, ImpulseModesChooseLinearAngularOrBoth)
{
    struct Case
    {
        uint32_t uiMode;
        bool bStatic;
        bool bLinear;
        bool bAngular;
    };
    // Mode 1 is linear only, mode 2 angular only, and 3 acts like 0. A static body takes neither
    // part.
    const Case cases[] = {
        {0, false, true, true}, {1, false, true, false}, {2, false, false, true},
        {3, false, true, true}, {0, true, false, false}, {1, true, false, false},
    };
    for (const Case& c : cases)
    {
        OvSgBodyNode body;
        body.SetMass(2.0f);
        // Written after SetMass, which would overwrite it. The three values differ so that a
        // result shows which axis was used.
        body.m_InvInertiaWorld = OvMatrix33(OvVector3(0.5f, 0, 0), OvVector3(0, 0.25f, 0), OvVector3(0, 0, 2.0f));
        if (c.bStatic)
            body.m_uiCollisionFlags |= OV_COLLISION_STATIC;
        // r x J is (0, -4, 0), and the y entry 0.25 turns it into -1. The linear part is 4 / 2 =
        // 2.
        body.ApplyImpulse(OvVector3(0.0f, 0.0f, 4.0f), OvVector3(1.0f, 0.0f, 0.0f), c.uiMode);
        // dv = J / m; dw = (r x J) Iw = (0, -4, 0) Iw.
        ExpectVector(body.GetLinearVelocity(), 0.0f, 0.0f, c.bLinear ? 2.0f : 0.0f);
        ExpectVector(body.GetAngularVelocity(), 0.0f, c.bAngular ? -1.0f : 0.0f, 0.0f);
    }
}

TEST(OvBodyMassTest, SyncPlacesTheNodeOriginAndCopiesItIntoTheLinkedNode)
{
    // Declared before the body so that it is destroyed after it, since the body keeps a pointer to
    // this node.
    OvSgTransformNode node;
    OvSgBodyNode body;
    body.SetShape(Box(OvVector3(0.5f, 0.5f, 0.5f), OvVector3(0.0f, 1.0f, 0.0f)));
    body.SetLinkedNode(&node);
    body.m_Placement.m_vPosition = OvVector3(5.0f, 6.0f, 7.0f);
    body.m_Placement.m_Rotation = QuarterTurnZ();
    // The placement was changed through its fields, so the world matrix is out of date until this
    // call.
    body.SyncWorldTransform();

    // Row 3 = position - offset x R = (5, 6, 7) - (-1, 0, 0).
    const OvMatrix44& world = body.GetWorldMatrix();
    ExpectVector(world.GetRow(3), 6.0f, 6.0f, 7.0f);
    EXPECT_EQ(world.m[3][3], 1.0f);
    ExpectVector(world.GetRow(0), 0.0f, 1.0f, 0.0f);
    ExpectVector(world.GetRow(1), -1.0f, 0.0f, 0.0f);
    // The collision object puts the shape's centre back at the body's position.
    ExpectVector(body.GetCollisionMatrix().GetRow(3), 5.0f, 6.0f, 7.0f);
    // The node receives a plain copy, hence the exact comparison over all 16 cells.
    const OvMatrix44* pLocal = node.GetLocalMatrix();
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(pLocal->m[i][j], world.m[i][j]) << i << "," << j;
    }

    // A static body keeps its matrix but still hands it to the node.
    body.m_uiCollisionFlags |= OV_COLLISION_STATIC;
    // For a static body this new position must have no effect. The node's matrix is reset as well,
    // so finding the old values there proves it was written again.
    body.m_Placement.m_vPosition = OvVector3(-50.0f, 0.0f, 0.0f);
    *node.GetLocalMatrixForWrite() = OvMatrix44();
    body.SyncWorldTransform();
    ExpectVector(body.GetWorldMatrix().GetRow(3), 6.0f, 6.0f, 7.0f);
    ExpectVector(node.GetLocalMatrix()->GetRow(3), 6.0f, 6.0f, 7.0f);
    ExpectVector(node.GetLocalMatrix()->GetRow(0), 0.0f, 1.0f, 0.0f);
    // The link is removed while both objects still exist.
    body.SetLinkedNode(nullptr);
}

TEST(OvBodyMassTest, SetWorldTransformPutsTheCentreWhereTheCollisionObjectPutsTheShape)
{
    OvSgBodyNode body;
    body.SetShape(Box(OvVector3(0.5f, 0.5f, 0.5f), OvVector3(0.0f, 1.0f, 2.0f)));
    body.m_Velocity.m_vLinear = OvVector3(1.0f, 0.0f, 0.0f);
    OvMatrix44 node(OvVector3(0.0f, 1.0f, 0.0f), OvVector3(-1.0f, 0.0f, 0.0f), OvVector3(0.0f, 0.0f, 1.0f),
                    OvVector3(1.0f, 2.0f, 3.0f));
    // The row 3 given here is the node origin, not the centre: the centre is (1, 2, 3) + (-1, 0,
    // 2) = (0, 2, 5).
    body.SetWorldTransform(node);
    // Offset (0, 1, 2) x R = (-1, 0, 2).
    ExpectVector(body.GetPosition(), 0.0f, 2.0f, 5.0f);
    ExpectVector(body.GetCollisionMatrix().GetRow(3), 0.0f, 2.0f, 5.0f);
    // Subtracting the offset again has to give back the matrix that was passed in, rotation
    // included.
    for (int i = 0; i < 4; ++i)
        ExpectVector(body.GetWorldMatrix().GetRow(i), node.m[i][0], node.m[i][1], node.m[i][2]);
    EXPECT_EQ(body.GetLinearVelocity().x, 1.0f) << "velocities are kept";
}

TEST(OvBodyMassTest, ResetBodyBringsTheNodeOriginBackToTheWorldOriginAtRest)
{
    OvSgTransformNode node;
    OvSgBodyNode body;
    body.SetShape(Box(OvVector3(0.5f, 0.5f, 0.5f), OvVector3(0.0f, 0.25f, 0.0f)));
    body.SetLinkedNode(&node);
    body.SetWorldTransform(OvMatrix44(OvVector3(0.0f, 1.0f, 0.0f), OvVector3(-1.0f, 0.0f, 0.0f),
                                      OvVector3(0.0f, 0.0f, 1.0f), OvVector3(3.0f, 4.0f, 5.0f)));
    // Every kind of motion state is made non-zero first, so that anything the reset leaves behind
    // shows up.
    body.m_Velocity.m_vLinear = OvVector3(1.0f, 2.0f, 3.0f);
    body.m_Velocity.m_vAngular = OvVector3(0.0f, 4.0f, 0.0f);
    body.m_PendingVelocity.m_vLinear = OvVector3(5.0f, 0.0f, 0.0f);
    body.m_vForce = OvVector3(0.0f, 9.0f, 0.0f);
    body.m_vTorque = OvVector3(1.0f, 0.0f, 0.0f);

    body.ResetBody();
    // The node origin goes to the world origin, so the centre comes to rest at the unrotated
    // offset, not at zero.
    ExpectVector(body.GetPosition(), 0.0f, 0.25f, 0.0f);
    ExpectVector(body.GetWorldMatrix().GetRow(3), 0.0f, 0.0f, 0.0f);
    ExpectVector(body.GetWorldMatrix().GetRow(0), 1.0f, 0.0f, 0.0f);
    // The reset also reaches the linked node without a separate sync call.
    ExpectVector(node.GetLocalMatrix()->GetRow(3), 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(body.GetLinearVelocity().LengthSquared(), 0.0f);
    EXPECT_EQ(body.GetAngularVelocity().LengthSquared(), 0.0f);
    EXPECT_EQ(body.m_PendingVelocity.m_vLinear.LengthSquared(), 0.0f);
    EXPECT_EQ(body.m_vForce.LengthSquared(), 0.0f);
    EXPECT_EQ(body.m_vTorque.LengthSquared(), 0.0f);
    body.SetLinkedNode(nullptr);
}

TEST(OvBodyMassTest, OrthonormaliseRotationLeavesAZeroRowAloneAndStraightensTheRest)
{
    // A zero row: untouched, bit for bit.
    OvMatrix33 flat(OvVector3(2.0f, 0.5f, 0.0f), OvVector3(0.0f, 0.0f, 0.0f), OvVector3(0.3f, 0.0f, 4.0f));
    // The function works in place, so a copy is needed to compare with.
    const OvMatrix33 flatBefore = flat;
    OrthonormaliseRotation(flat);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(flat.m[i][j], flatBefore.m[i][j]);
    }

    struct Case
    {
        const char* pcWhat;
        OvMatrix33 m;
    };
    const Case cases[] = {
        {"sheared and scaled", OvMatrix33(OvVector3(2.0f, 0.3f, 0.1f), OvVector3(0.2f, 3.0f, -0.4f),
                                          OvVector3(0.1f, 0.5f, 0.5f))},
        {"nearly a rotation", OvMatrix33(OvVector3(1.0f, 0.01f, 0.0f), OvVector3(-0.01f, 1.0f, 0.0f),
                                         OvVector3(0.0f, 0.0f, 1.0f))},
    };
    for (const Case& c : cases)
    {
        OvMatrix33 m = c.m;
        OrthonormaliseRotation(m);
        for (int i = 0; i < 3; ++i)
        {
            // Columns are gathered, not rows, because the function straightens the block column by
            // column, starting with the first.
            const OvVector3 ci(m.m[0][i], m.m[1][i], m.m[2][i]);
            for (int j = 0; j < 3; ++j)
            {
                const OvVector3 cj(m.m[0][j], m.m[1][j], m.m[2][j]);
                EXPECT_NEAR(ci.Dot(cj), i == j ? 1.0f : 0.0f, 1e-6f) << c.pcWhat << " " << i << "," << j;
            }
        }
        // The first column keeps its direction.
        const float fLength = std::sqrt(c.m.m[0][0] * c.m.m[0][0] + c.m.m[1][0] * c.m.m[1][0] + c.m.m[2][0] * c.m.m[2][0]);
        // For the sheared case this is 2 / 2.01246, about 0.9938. Only the first column can be
        // predicted this simply; the others are bent to fit it.
        EXPECT_NEAR(m.m[0][0], c.m.m[0][0] / fLength, 1e-6f) << c.pcWhat;
    }

    // Rows all non-zero but two columns alike: no 0 / 0 gets into the block.
    OvMatrix33 twin(OvVector3(1.0f, 1.0f, 0.0f), OvVector3(1.0f, 1.0f, 0.0f), OvVector3(0.0f, 0.0f, 1.0f));
    OrthonormaliseRotation(twin);
    // The first column is all zero although no row is, so the check for zero rows does not stop
    // this matrix.
    OvMatrix33 zeroColumn(OvVector3(0.0f, 1.0f, 0.0f), OvVector3(0.0f, 0.0f, 1.0f), OvVector3(0.0f, 1.0f, 1.0f));
    OrthonormaliseRotation(zeroColumn);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            // Only finiteness is required here: columns that are alike or zero do not determine a
            // rotation.
            EXPECT_TRUE(std::isfinite(twin.m[i][j])) << i << "," << j;
            EXPECT_TRUE(std::isfinite(zeroColumn.m[i][j])) << i << "," << j;
        }
    }
}
