/*
 * Checks the collision shapes one by one: default settings, support points, bounds, inertia and
 * what a group does with its children. The tests with many inputs run a table of cases through the
 * common base interface and compare with values worked out by hand. Triangle and mesh shapes read
 * from an OvCollTestMesh, which has to be finished first and outlive them. Each shape also holds a
 * bounds record in the shared OvCollisionCache, so the lifetime tests count the records in use
 * before and after. Children added to a group belong to it and are deleted with it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "OvCollMeshTestData.h"
#include "core/OvMatrix44.h"
#include "physics/OvCollShapeBox.h"
#include "physics/OvCollShapeCylinder.h"
#include "physics/OvCollShapeGroup.h"
#include "physics/OvCollShapeMesh.h"
#include "physics/OvCollShapeSphere.h"
#include "physics/OvCollShapeTriangle.h"
#include "physics/OvCollisionCache.h"

namespace
{
OvMatrix44 RotationY(float fDegrees, const OvVector3& t = OvVector3())
{
    OvMatrix44 m;
    m.SetRotationEulerDegrees(OvVector3(0, fDegrees, 0));
    m.SetRow(3, t);
    return m;
}

// Relies on a default-constructed OvMatrix44 being the identity; row 3 holds the translation.
OvMatrix44 Translation(const OvVector3& t)
{
    OvMatrix44 m;
    m.SetRow(3, t);
    return m;
}

// The tolerance covers x, y and z, but w must be exactly 0. With fTol 0 the whole comparison is
// exact.
void ExpectVec(const OvVector3& v, float x, float y, float z, float fTol, const char* pcWhat)
{
    EXPECT_NEAR(v.x, x, fTol) << pcWhat;
    EXPECT_NEAR(v.y, y, fTol) << pcWhat;
    EXPECT_NEAR(v.z, z, fTol) << pcWhat;
    EXPECT_EQ(v.w, 0.0f) << pcWhat;
}

// Centre and extents of a bounds record, after checking both pairs hold one box.
void CentreExtents(const OvCollisionBounds& b, OvVector3& rC, OvVector3& rA)
{
    EXPECT_TRUE(b.vMin.x == b.vMin2.x && b.vMin.y == b.vMin2.y && b.vMin.z == b.vMin2.z);
    EXPECT_TRUE(b.vMax.x == b.vMax2.x && b.vMax.y == b.vMax2.y && b.vMax.z == b.vMax2.z);
    rC = (b.vMin + b.vMax) * 0.5f;
    rA = (b.vMax - b.vMin) * 0.5f;
}
}  // namespace

TEST(OvCollShapeTest, DefaultsAndKinds)
{
    OvCollShapeBox box(OvVector3(1, 1, 1));
    OvCollShapeSphere sphere(1);
    OvCollShapeCylinder cylinder(1, 1);
    OvCollShapeGroup group;
    // The kind and margin don't depend on mesh data, so the shape can be built over null here.
    OvCollShapeMesh mesh(nullptr);
    EXPECT_EQ(box.GetKind(), 0u);
    EXPECT_EQ(sphere.GetKind(), 2u);
    EXPECT_EQ(cylinder.GetKind(), 3u);
    EXPECT_EQ(mesh.GetKind(), 4u);
    EXPECT_EQ(group.GetKind(), 5u);
    EXPECT_FLOAT_EQ(box.GetMargin(), 0.001f);
    EXPECT_EQ(mesh.GetMargin(), 0.0f);
    EXPECT_EQ(box.GetCollisionGroup(), 1u);
    EXPECT_EQ(box.GetCollisionMask(), 0xFFFFFFFFu);
    EXPECT_EQ(box.GetRestitution(), 0.5f);
    EXPECT_EQ(box.GetOwner(), nullptr);
    EXPECT_EQ(sphere.GetVertexCount(), 0u);
    EXPECT_EQ(box.GetVertexCount(), 8u);
    // Two living shapes must not share a bounds record.
    EXPECT_NE(box.GetBoundsIndex(), sphere.GetBoundsIndex());
    box.SetSurfaceCoefficients(0.1f, 0.2f, 0.3f);
    EXPECT_EQ(box.GetRestitution(), 0.1f);
    EXPECT_EQ(box.GetFriction(), 0.2f);
    EXPECT_EQ(box.GetSecondFriction(), 0.3f);
}

TEST(OvCollShapeTest, DestroyedShapesGiveTheirRecordsBack)
{
    OvCollisionCache::Install();
    OvCollisionCache* pCache = OvCollisionCache::Get();
    // Records in use are the total less the free ones. Comparing this difference before and after
    // works whatever other shapes hold at the time and even if the array grows.
    const uint32_t uiUsed = pCache->GetBoundsCount() - pCache->GetFreeBoundsCount();
    uint32_t uiIndex;
    {
        OvCollShapeSphere sphere(2);
        uiIndex = sphere.GetBoundsIndex();
        EXPECT_EQ(pCache->GetBoundsCount() - pCache->GetFreeBoundsCount(), uiUsed + 1);
    }
    EXPECT_EQ(pCache->GetBoundsCount() - pCache->GetFreeBoundsCount(), uiUsed);
    OvCollShapeBox box(OvVector3(1, 1, 1));
    // The record given back last is the next one handed out, so an index kept past its shape's
    // life may already belong to another shape.
    EXPECT_EQ(box.GetBoundsIndex(), uiIndex);
}

TEST(OvCollShapeTest, SupportPointsAndVertices)
{
    OvCollTestMesh data;
    data.AddTriangle(OvVector3(1, 0, 0), OvVector3(0, 1, 0), OvVector3(0, 0, 1));
    // No leaf names this second triangle. Finish accepts that, and GetTriangle still reaches it.
    data.AddTriangle(OvVector3(0, 0, 0), OvVector3(1, 1, 0), OvVector3(1, -1, 0));
    data.AddNode(OvVector3(), OvVector3(5, 5, 5), -1, -1, 0);
    ASSERT_TRUE(data.Finish());

    OvCollShapeBox box(OvVector3(1, 2, 3));
    OvCollShapeCylinder cylinder(0.5f, 1.5f);
    OvCollShapeSphere sphere(3.0f);
    OvCollShapeSphere tinySphere(0.25f);
    OvCollShapeTriangle triangle(data.m_pMesh->GetTriangle(0));
    OvCollShapeTriangle flat(data.m_pMesh->GetTriangle(1));
    struct Case
    {
        const char* pcWhat;
        OvCollShapeConvex* pShape;
        OvVector3 d;
        OvVector3 expected;
    };
    // A zero component, of either sign, picks the positive side of the box. For the cylinder's
    // side case the direction (3, -1, 4) has length 5 across the axis, so x is 0.5 * 3 / 5 = 0.3
    // and z is 0.4. A zero direction gives the sphere (1, 0, 0) whatever its radius, while 1e-8
    // gives the zero vector. On the flat triangle the dot products are 0, 1 and 1, and the lower
    // index wins.
    const Case aCases[] = {
        {"box zero", &box, OvVector3(0, 0, 0), OvVector3(1, 2, 3)},
        {"box negative zero", &box, OvVector3(-0.0f, -0.0f, -0.0f), OvVector3(1, 2, 3)},
        {"box mixed", &box, OvVector3(-1, 0.5f, -0.1f), OvVector3(-1, 2, -3)},
        {"cylinder zero", &cylinder, OvVector3(0, 0, 0), OvVector3(0.5f, 1.5f, 0)},
        {"cylinder straight down", &cylinder, OvVector3(0, -1, 0), OvVector3(0.5f, -1.5f, 0)},
        {"cylinder side", &cylinder, OvVector3(3, -1, 4), OvVector3(0.3f, -1.5f, 0.4f)},
        {"sphere zero", &sphere, OvVector3(0, 0, 0), OvVector3(1, 0, 0)},
        {"small sphere zero", &tinySphere, OvVector3(0, 0, 0), OvVector3(1, 0, 0)},
        {"sphere tiny direction", &sphere, OvVector3(1e-8f, 0, 0), OvVector3(0, 0, 0)},
        {"sphere direction", &sphere, OvVector3(0, 0, -2), OvVector3(0, 0, -3)},
        {"triangle picks y", &triangle, OvVector3(0, 1, 0), OvVector3(0, 1, 0)},
        {"triangle picks z", &triangle, OvVector3(0, 0.5f, 1), OvVector3(0, 0, 1)},
        {"triangle tie goes to 0", &triangle, OvVector3(0, 0, 0), OvVector3(1, 0, 0)},
        {"triangle tie 1 and 2 goes to 1", &flat, OvVector3(1, 0, 0), OvVector3(1, 1, 0)},
    };
    for (const Case& c : aCases)
    {
        // The output starts with values that no case expects, so a component left unwritten shows
        // up, w included.
        OvVector3 out(9, 9, 9);
        out.w = 7;
        c.pShape->LocalSupport(c.d, out);
        ExpectVec(out, c.expected.x, c.expected.y, c.expected.z, 1e-6f, c.pcWhat);
    }
    OvCollTestMesh tie;
    // The three vertices share y = 1, so along +Y the dot products are equal although the points
    // differ; the answer tells which vertex was taken.
    tie.AddTriangle(OvVector3(0, 1, 0), OvVector3(0, 1, 5), OvVector3(0, 1, -5));
    tie.AddNode(OvVector3(), OvVector3(5, 5, 5), -1, -1, 0);
    ASSERT_TRUE(tie.Finish());
    OvCollShapeTriangle tieShape(tie.m_pMesh->GetTriangle(0));
    OvVector3 out;
    tieShape.LocalSupport(OvVector3(0, 1, 0), out);
    ExpectVec(out, 0, 1, 0, 0, "equal dot products give vertex 0");

    // Bits 0, 1 and 2 of the index turn x, y and z negative. Index 5 is binary 101 and gives (-1,
    // 2, -3). The margin isn't part of a vertex.
    for (uint32_t i = 0; i < 8; ++i)
    {
        box.GetVertex(i, out);
        ExpectVec(out, (i & 1) ? -1.0f : 1.0f, (i & 2) ? -2.0f : 2.0f, (i & 4) ? -3.0f : 3.0f, 0, "box vertex");
    }
    triangle.GetVertex(2, out);
    ExpectVec(out, 0, 0, 1, 0, "triangle vertex");
    // Shapes that report no vertices must leave the output as it was.
    OvVector3 untouched(4, 5, 6);
    sphere.GetVertex(0, untouched);
    cylinder.GetVertex(1, untouched);
    ExpectVec(untouched, 4, 5, 6, 0, "no vertices");
}

TEST(OvCollShapeTest, Bounds)
{
    OvCollTestMesh data;
    data.AddTriangle(OvVector3(1, 0, 0), OvVector3(0, 2, 0), OvVector3(0, 0, 3));
    data.AddNode(OvVector3(0.5f, 1, 1.5f), OvVector3(0.5f, 1, 1.5f), -1, -1, 0);
    ASSERT_TRUE(data.Finish());
    OvCollTestMesh empty;
    ASSERT_TRUE(empty.Finish());

    OvCollShapeBox box(OvVector3(1, 2, 3));
    OvCollShapeCylinder cylinder(1.0f, 2.0f);
    OvCollShapeSphere sphere(1.0f);
    OvCollShapeTriangle triangle(data.m_pMesh->GetTriangle(0));
    OvCollShapeGroup group;
    OvCollShapeMesh emptyMesh(empty.m_pMesh.get());
    OvCollShapeMesh mesh(data.m_pMesh.get());

    // A scale of 4 in the matrix must not reach the sphere, whose extents stay radius plus margin.
    OvMatrix44 scaled = RotationY(37.0f, OvVector3(1, 2, 3));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            scaled.m[r][c] *= 4.0f;
    const OvMatrix44 tilted = [] {
        OvMatrix44 m;
        m.SetRotationEulerDegrees(OvVector3(30, 45, 60));
        m.SetRow(3, OvVector3(-5, 0, 5));
        return m;
    }();
    const float s = std::sqrt(0.5f);
    // c and a are the expected centre and half extents of the world box.
    struct Case
    {
        const char* pcWhat;
        OvCollShape* pShape;
        OvMatrix44 m;
        OvVector3 c;
        OvVector3 a;
        float fTol;
    };
    // A quarter turn swaps the x and z extents. At 45 degrees the order of margin and rotation
    // shows: the cylinder gives 2 * 1.001 * s = 1.41563, where adding the margin afterwards would
    // give 1.41521, well beyond the tolerance of 1e-5. Triangle and mesh boxes get no margin. A
    // group or mesh with no content answers with a box of 1e6 around the matrix's position; floats
    // near that size are 0.0625 apart, so the tolerance there is wide.
    const Case aCases[] = {
        {"box rotated 90 about Y", &box, RotationY(90, OvVector3(5, 6, 7)), OvVector3(5, 6, 7),
         OvVector3(3.001f, 2.001f, 1.001f), 1e-5f},
        // Margin after the rotation for the box, before it for the cylinder.
        {"box rotated 45 about Y", &box, RotationY(45), OvVector3(), OvVector3(4 * s + 0.001f, 2.001f, 4 * s + 0.001f),
         1e-5f},
        {"cylinder rotated 45 about Y", &cylinder, RotationY(45), OvVector3(),
         OvVector3(2 * 1.001f * s, 2.001f, 2 * 1.001f * s), 1e-5f},
        {"sphere under rotation", &sphere, tilted, OvVector3(-5, 0, 5), OvVector3(1.001f, 1.001f, 1.001f), 1e-6f},
        {"sphere under scale", &sphere, scaled, OvVector3(1, 2, 3), OvVector3(1.001f, 1.001f, 1.001f), 1e-6f},
        {"triangle without margin", &triangle, Translation(OvVector3(10, 0, 0)), OvVector3(10.5f, 1, 1.5f),
         OvVector3(0.5f, 1, 1.5f), 1e-6f},
        {"empty group", &group, Translation(OvVector3(1, 2, 3)), OvVector3(1, 2, 3), OvVector3(1e6f, 1e6f, 1e6f),
         2.0f},
        {"mesh without triangles", &emptyMesh, Translation(OvVector3(1, 2, 3)), OvVector3(1, 2, 3),
         OvVector3(1e6f, 1e6f, 1e6f), 2.0f},
        {"mesh root box", &mesh, RotationY(90, OvVector3(0, 0, 1)),
         TransformPoint(OvVector3(0.5f, 1, 1.5f), RotationY(90, OvVector3(0, 0, 1))), OvVector3(1.5f, 1, 0.5f), 1e-5f},
    };
    for (const Case& c : aCases)
    {
        OvCollisionBounds b;
        c.pShape->ComputeBounds(c.m, b);
        OvVector3 centre, extents;
        CentreExtents(b, centre, extents);
        ExpectVec(centre, c.c.x, c.c.y, c.c.z, c.fTol, c.pcWhat);
        ExpectVec(extents, c.a.x, c.a.y, c.a.z, c.fTol, c.pcWhat);
    }
}

TEST(OvCollShapeTest, InertiaMatchesTextbookTensors)
{
    const float m = 3.0f;
    // Shapes take half extents, while boxTensor below takes full sides, so this box is 1 by 2 by
    // 3. Its x term is 3 * (4 + 9) / 12 = 3.25.
    OvCollShapeBox box(OvVector3(0.5f, 1.0f, 1.5f));
    OvCollShapeSphere sphere(2.0f);
    OvCollShapeCylinder cylinder(0.5f, 1.0f);
    OvCollShapeGroup group;
    group.AddChild(Translation(OvVector3(0, 0, 0)), new OvCollShapeBox(OvVector3(1, 1, 1)));
    group.AddChild(Translation(OvVector3(3, 0, 0)), new OvCollShapeBox(OvVector3(1, 1, 1)));
    OvCollShapeGroup emptyGroup;
    OvCollTestMesh data;
    data.AddTriangle(OvVector3(1, 0, 0), OvVector3(0, 2, 0), OvVector3(0, 0, 3));
    data.AddNode(OvVector3(), OvVector3(5, 5, 5), -1, -1, 0);
    ASSERT_TRUE(data.Finish());
    OvCollShapeMesh mesh(data.m_pMesh.get());
    OvCollShapeTriangle triangle(data.m_pMesh->GetTriangle(0));

    // Solid box of full sides a, b, c: m (b^2 + c^2) / 12 and so on.
    auto boxTensor = [m](float a, float b, float c) {
        return OvVector3(m * (b * b + c * c) / 12, m * (a * a + c * c) / 12, m * (a * a + b * b) / 12);
    };
    const float r = 0.5f, h = 1.0f;
    // The children reach from -1.001 to 3 + 1.001 = 4.001 along x, a side of 5.002. The group is
    // treated as one solid box of that size, gap included, not as a sum over its children.
    const float gx = 5.002f, gy = 2.002f;  // the group's local box holds the margins
    struct Case
    {
        const char* pcWhat;
        OvCollShape* pShape;
        OvVector3 expected;
        float fRel;
    };
    // The empty group uses its default box of side 2e6, whose square is 4e12. The cylinder's axis
    // is Y, so its middle term is m * r * r / 2 = 0.375. Mesh and triangle must give exactly zero.
    const Case aCases[] = {
        {"box", &box, boxTensor(1, 2, 3), 1e-5f},
        {"sphere", &sphere, OvVector3(0.4f * m * 4, 0.4f * m * 4, 0.4f * m * 4), 1e-6f},
        {"cylinder", &cylinder,
         OvVector3(m * r * r / 4 + m * (2 * h) * (2 * h) / 12, m * r * r / 2, m * r * r / 4 + m * (2 * h) * (2 * h) / 12),
         1e-5f},
        {"group by its local box", &group, boxTensor(gx, gy, gy), 1e-4f},
        {"empty group", &emptyGroup, OvVector3(2 * m * 4e12f / 12, 2 * m * 4e12f / 12, 2 * m * 4e12f / 12), 1e-5f},
        {"mesh", &mesh, OvVector3(), 0},
        {"triangle", &triangle, OvVector3(), 0},
    };
    for (const Case& c : aCases)
    {
        OvVector3 out(7, 7, 7);
        out.w = 7;
        c.pShape->GetLocalInertia(m, out);
        // The tolerance grows with the largest expected term but is never scaled by less than 1,
        // so terms near zero aren't held to an impossible limit.
        const float fScale = std::max({std::fabs(c.expected.x), std::fabs(c.expected.y), std::fabs(c.expected.z), 1.0f});
        ExpectVec(out, c.expected.x, c.expected.y, c.expected.z, c.fRel * fScale, c.pcWhat);
    }
}

TEST(OvCollShapeGroupTest, ChildrenGrowTheArrayAndTheLocalBox)
{
    OvCollShapeGroup group;
    group.SetCollisionGroup(0x10);
    // Grow step 1, then capacity / 2 + 1 after each growth.
    const uint32_t auiCapacities[] = {1, 2, 4, 4, 7, 7, 7, 11};
    // These pointers are for looking only; the group owns the children.
    std::vector<OvCollShape*> children;
    for (uint32_t i = 0; i < 8; ++i)
    {
        auto* pChild = new OvCollShapeBox(OvVector3(1, 1, 1));
        pChild->SetCollisionGroup(i == 0 ? 0x2 : 0x1);
        // The step added at each growth is 1, 1, 2, 3 and 4, worked out from the capacity just
        // reached: 4 / 2 + 1 = 3 takes 4 to 7, and 7 / 2 + 1 = 4 takes 7 to 11. Growth happens
        // only when the array is full.
        group.AddChild(Translation(OvVector3(float(2 * i), 0, 0)), pChild);
        children.push_back(pChild);
        EXPECT_EQ(group.GetCapacity(), auiCapacities[i]) << "after child " << i;
        EXPECT_EQ(group.GetChildCount(), i + 1);
    }
    // The child's record holds its box in the group's frame.
    const OvCollisionBounds& third = *children[2]->GetBounds();
    // Child 2 sits at x 4 with half side 1, so its box runs from 3 to 5 plus the margin.
    EXPECT_NEAR(third.vMin.x, 3.0f - 0.001f, 1e-5f);
    EXPECT_NEAR(third.vMax2.x, 5.0f + 0.001f, 1e-5f);
    const OvCollisionBounds& box = group.GetLocalBox();
    EXPECT_NEAR(box.vMin.x, -1.001f, 1e-5f);
    EXPECT_NEAR(box.vMax.x, 15.001f, 1e-5f);
    EXPECT_EQ(box.vMin2.x, box.vMin.x);
    EXPECT_EQ(box.vMax2.y, box.vMax.y);
    // Group words: own OR the group's.
    EXPECT_EQ(children[0]->GetCollisionGroup(), 0x12u);
    EXPECT_EQ(children[1]->GetCollisionGroup(), 0x11u);
    // The group's own word is replaced, but the children gather bits: child 0 goes from 0x12 to
    // 0x112 and keeps 0x10 from the earlier value.
    group.SetCollisionGroup(0x100);
    EXPECT_EQ(group.GetCollisionGroup(), 0x100u);
    EXPECT_EQ(children[0]->GetCollisionGroup(), 0x112u);
    // Coefficients go to the group and every child.
    group.SetSurfaceCoefficients(0.1f, 0.2f, 0.3f);
    for (const OvCollShape* p : std::vector<const OvCollShape*>{&group, children[0], children[6]})
    {
        EXPECT_EQ(p->GetRestitution(), 0.1f);
        EXPECT_EQ(p->GetFriction(), 0.2f);
        EXPECT_EQ(p->GetSecondFriction(), 0.3f);
    }
}

TEST(OvCollShapeGroupTest, LocalOffsetIsTheMeanOfTheChildOffsetsUnlessFixed)
{
    OvCollShapeGroup group;
    auto* pA = new OvCollShapeSphere(1);
    pA->SetLocalOffset(OvVector3(1, 0, 0));
    auto* pB = new OvCollShapeSphere(1);
    group.AddChild(RotationY(90, OvVector3(0, 4, 0)), pA);
    group.AddChild(Translation(OvVector3(2, 0, 0)), pB);
    // An entry counts as the child's own offset taken through the entry's matrix. The second child
    // has no offset, so it adds just its translation (2, 0, 0).
    const OvVector3 mean = (TransformPoint(OvVector3(1, 0, 0), RotationY(90, OvVector3(0, 4, 0))) + OvVector3(2, 0, 0)) * 0.5f;
    ExpectVec(group.GetLocalOffset(), mean.x, mean.y, mean.z, 1e-6f, "mean offset");
    EXPECT_GT(std::fabs(mean.z), 0.4f);  // the entry's rotation took part

    OvCollShapeGroup fixed;
    fixed.SetLocalOffset(OvVector3(9, 9, 9));
    // The flag has to be set before AddChild, which would otherwise replace the offset with the
    // mean.
    fixed.SetOffsetFixed(1);
    fixed.AddChild(Translation(OvVector3(2, 0, 0)), new OvCollShapeSphere(1));
    ExpectVec(fixed.GetLocalOffset(), 9, 9, 9, 0, "fixed offset");
}

TEST(OvCollShapeGroupTest, DestroyingAGroupDeletesChildrenAndReturnsEveryRecord)
{
    OvCollisionCache::Install();
    OvCollisionCache* pCache = OvCollisionCache::Get();
    const uint32_t uiUsedBefore = pCache->GetBoundsCount() - pCache->GetFreeBoundsCount();
    {
        auto* pGroup = new OvCollShapeGroup;
        auto* pInner = new OvCollShapeGroup;
        pInner->AddChild(OvMatrix44::Identity, new OvCollShapeSphere(1));
        pGroup->AddChild(OvMatrix44::Identity, pInner);
        pGroup->AddChild(OvMatrix44::Identity, new OvCollShapeBox(OvVector3(1, 1, 1)));
        // Deleting the outer group must reach the sphere inside the inner one. Four shapes took a
        // record each, and a child missed at either level would leave the count too high.
        delete pGroup;
    }
    EXPECT_EQ(pCache->GetBoundsCount() - pCache->GetFreeBoundsCount(), uiUsedBefore);
}
