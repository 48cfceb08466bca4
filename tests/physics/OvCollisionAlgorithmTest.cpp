/*
 * Checks the three pair algorithms that turn overlapping shapes into contact manifolds: convex
 * against convex, convex against mesh, and group against anything. The tests place objects, call
 * ProcessCollision or the world's Collide, then look up the manifold by the two objects and a key,
 * which is 0 for convex shapes and comes from the triangle for meshes. Mesh and group work borrows
 * the object, giving it a temporary shape, so the tests also check that overrides, owners, matrix,
 * bounds and records are back as they were. The algorithms belong to the world and are reused for
 * each pair, so they must keep nothing from the last one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "physics/OvCollisionObject.h"
#include "core/OvMatrix44.h"
#include "physics/OvCollPackedMesh.h"
#include "physics/OvCollShapeBox.h"
#include "physics/OvCollShapeGroup.h"
#include "physics/OvCollShapeMesh.h"
#include "physics/OvCollShapeSphere.h"
#include "physics/OvCollisionAlgorithmConvexConcave.h"
#include "physics/OvCollisionAlgorithmConvexConvex.h"
#include "physics/OvCollisionAlgorithmGroup.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvCollisionGJKPenetration.h"
#include "physics/OvCollisionWorld.h"
#include "physics/OvPersistentManifold.h"

namespace
{
OvMatrix44 At(float x, float y, float z)
{
    OvMatrix44 m;
    m.SetRow(3, OvVector3(x, y, z));
    return m;
}

// Compares bytes, so even 0 and -0 differ. A matrix that was moved and then moved back by
// arithmetic could fail; one restored from a copy passes.
bool SameMatrix(const OvMatrix44& a, const OvMatrix44& b)
{
    return std::memcmp(&a, &b, sizeof(OvMatrix44)) == 0;
}

void Place(OvCollisionObject& o, OvCollShape* pShape, const OvMatrix44& m)
{
    o.SetShape(pShape);
    o.SetTransform(m, true);
}

// Feeds the algorithm a chosen penetration result.
class SeamConvexConvex : public OvCollisionAlgorithmConvexConvex
{
public:
    // Ignores the shapes and matrices and returns the stored result, so the contact rules can be
    // tested at exact depths that a real query couldn't be relied on to give.
    bool ComputePenetration(const OvCollShapeConvex*, const OvMatrix44&, const OvCollShapeConvex*, const OvMatrix44&,
                            OvCollisionPenetrationResult& rResult) override
    {
        rResult = m_Result;
        return m_bFound;
    }
    OvCollisionPenetrationResult m_Result{};
    bool m_bFound = true;
};

class OvCollisionAlgorithmTest : public ::testing::Test
{
protected:
    // Members are built in the order they are declared, so the cache is installed before m_World
    // exists.
    struct CacheInstaller
    {
        CacheInstaller() { OvCollisionCache::Install(); }
    } m_Installer;
    OvCollisionWorld m_World;

    // The manifold filed for (A, B, key), or null; nothing is made.
    OvContactManifold* Find(const OvCollisionObject& a, const OvCollisionObject& b, int32_t iKey)
    {
        // A pair may be on file without a manifold; its index is then negative.
        OvContactPairCache* p = m_World.GetContactPairCache();
        OvOverlappingPair* pPair = p->GetPairCache().FindPair(a.GetObjectId(), b.GetObjectId(), iKey);
        return pPair && pPair->m_iManifoldIndex >= 0 ? p->GetManifoldAt(pPair->m_iManifoldIndex) : nullptr;
    }
    // Counts filed pairs. One pair of objects can appear several times, once for each key, so a
    // mesh adds one entry for each triangle touched.
    uint32_t ManifoldCount() { return m_World.GetContactPairCache()->GetPairCache().GetCount(); }
    // A part key or callback left set after a call would leak into the next pair the shared
    // algorithm handles.
    void ExpectAlgorithmsClean()
    {
        for (OvCollisionAlgorithm* p :
             {m_World.GetConvexConvexAlgorithm(), m_World.GetConvexConcaveAlgorithm(), m_World.GetGroupAlgorithm()})
        {
            EXPECT_EQ(p->m_pPartKey, nullptr);
            EXPECT_EQ(p->m_pResultCallback, nullptr);
        }
    }
    // Records in use, not the size of the array, so growth of the cache doesn't disturb a
    // comparison.
    static uint32_t LiveBounds()
    {
        OvCollisionCache* c = OvCollisionCache::Get();
        return c->GetBoundsCount() - c->GetFreeBoundsCount();
    }
};

void ExpectNear(const OvVector3& a, const OvVector3& b, float fTolerance, const char* pcWhat)
{
    EXPECT_NEAR(a.x, b.x, fTolerance) << pcWhat;
    EXPECT_NEAR(a.y, b.y, fTolerance) << pcWhat;
    EXPECT_NEAR(a.z, b.z, fTolerance) << pcWhat;
}
}  // namespace

TEST_F(OvCollisionAlgorithmTest, ConvexConvexMakesOneContactAboveTheDepthAlongTheWitnesses)
{
    struct Case
    {
        const char* pcWhat;
        bool bFound;
        float fDepth;
        OvVector3 vWitnessB;  // witness A is the origin
        bool bContact;
    };
    // The depth must be greater than 1e-6, so exactly 1e-6 makes nothing. Witnesses that coincide
    // give no direction for a normal, so there is no contact even at depth 0.1. In the last case
    // the witness difference (0.3, 0.4, 0) has length 0.5 and gives the normal (0.6, 0.8, 0).
    const Case aCases[] = {
        {"depth exactly 1e-6", true, 1e-6f, OvVector3(0, 1e-6f, 0), false},
        {"depth 1.1e-6", true, 1.1e-6f, OvVector3(0, 1.1e-6f, 0), true},
        {"coincident witnesses", true, 0.1f, OvVector3(0, 0, 0), false},
        {"query failed", false, 0.1f, OvVector3(0, 0.1f, 0), false},
        {"normal from the witnesses", true, 0.5f, OvVector3(0.3f, 0.4f, 0), true},
    };
    for (const Case& c : aCases)
    {
        // A new world for each case, so that a pair filed by one can't be found by the next.
        OvCollisionWorld world;
        SeamConvexConvex algorithm;
        OvCollisionObject a, b;
        Place(a, new OvCollShapeBox(OvVector3(1, 1, 1)), At(0, 0, 0));
        Place(b, new OvCollShapeBox(OvVector3(1, 1, 1)), At(0, 1, 0));
        algorithm.m_bFound = c.bFound;
        // The return value and the status are set to agree, as two signs of the same outcome.
        algorithm.m_Result.m_iStatus = c.bFound ? OV_PENETRATION_FOUND : OV_PENETRATION_NONE;
        algorithm.m_Result.m_fDepth = c.fDepth;
        algorithm.m_Result.m_vWitnessB = c.vWitnessB;
        algorithm.m_Result.m_vNormal = OvVector3(0, 0, 1);  // never used
        algorithm.ProcessCollision(&a, &b, &world);
        OvContactPairCache* p = world.GetContactPairCache();
        const OvOverlappingPair* pPair = p->GetPairCache().FindPair(a.GetObjectId(), b.GetObjectId(), 0);
        // Without a contact not even the pair may be filed, so looking for an empty manifold would
        // not be enough.
        if (!c.bContact)
        {
            EXPECT_EQ(pPair, nullptr) << c.pcWhat;
            continue;
        }
        ASSERT_NE(pPair, nullptr) << c.pcWhat;
        const OvContactManifold* m = p->GetManifoldAt(pPair->m_iManifoldIndex);
        ASSERT_EQ(m->m_uiPointCount, 1u) << c.pcWhat;
        OvVector3 expected = c.vWitnessB;
        expected.Normalise();
        ExpectNear(m->m_aPoints[0].m_vSolverNormal, expected, 1e-5f, c.pcWhat);
        EXPECT_NEAR(m->m_aPoints[0].m_fDistance, c.fDepth, 1e-7f) << c.pcWhat;
        EXPECT_EQ(m->m_pResultCallback, nullptr);
    }
}

TEST_F(OvCollisionAlgorithmTest, ConvexConvexBoxesOverlappingByAQuarterGiveOnePointOfThatDepth)
{
    OvCollisionObject a, b;
    Place(a, new OvCollShapeBox(OvVector3(0.5f, 0.5f, 0.5f)), At(0, 0, 0));
    // The half sides add up to 1, so the overlap is 1 - 0.75 = 0.25 on Y against 0.9 on X and 0.8
    // on Z. Y is the shortest way out.
    Place(b, new OvCollShapeBox(OvVector3(0.5f, 0.5f, 0.5f)), At(0.1f, 0.75f, 0.2f));
    m_World.GetConvexConvexAlgorithm()->ProcessCollision(&a, &b, &m_World);
    EXPECT_EQ(ManifoldCount(), 1u);
    OvContactManifold* m = Find(a, b, 0);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->m_uiPointCount, 1u);
    EXPECT_NEAR(m->m_aPoints[0].m_fDistance, 0.25f, 1e-3f);
    // A's witness is on its top face at y 0.5 and B's on its bottom face at y 0.25, so the
    // direction from A to B is downwards although B sits above.
    ExpectNear(m->m_aPoints[0].m_vSolverNormal, OvVector3(0, -1, 0), 1e-3f, "from A's witness to B's");
    EXPECT_EQ(m->m_pResultCallback, nullptr);
    ExpectAlgorithmsClean();
}

namespace
{
// A mesh object over the writer's two-triangle floor, turned by a matrix.
struct MeshObject
{
    // Builds the mesh first, then the shape over it, then places the object.
    explicit MeshObject(const OvMatrix44& m, const OvPackCollMeshInput& input = OvTwoTriangleFloor())
    {
        OvBuildPackedMesh(input, m_Mesh);
        m_pShape = new OvCollShapeMesh(m_Mesh.m_pMesh.get());
        Place(m_Object, m_pShape, m);
    }
    // Declared before m_Object and therefore destroyed after it, so the mesh data is still there
    // while the object goes away.
    OvCollTestMesh m_Mesh;
    OvCollisionObject m_Object;
    OvCollShapeMesh* m_pShape;
};

// Turns +Y into +X: the floor becomes a wall at x 0 facing +X.
OvMatrix44 WallMatrix()
{
    // Row 0 sends +X to -Y, which makes the determinant 1: a plain rotation without mirroring, so
    // the triangles keep their winding and their facing.
    return OvMatrix44(OvVector3(0, -1, 0), OvVector3(1, 0, 0), OvVector3(0, 0, 1), OvVector3(0, 0, 0));
}
}  // namespace

TEST_F(OvCollisionAlgorithmTest, ConvexConcaveGivesEachTriangleItsManifoldAndWorldFaceNormal)
{
    MeshObject wall(WallMatrix());
    // These differ from the box's 0.5, so the products 0.1, 0.2 and 0.3 checked below show that
    // contacts on the temporary triangles use the mesh's coefficients.
    wall.m_pShape->SetSurfaceCoefficients(0.2f, 0.4f, 0.6f);
    OvCollisionObject box;
    // Across the split line z = -y of the wall, 0.01 into it.
    Place(box, new OvCollShapeBox(OvVector3(0.5f, 0.5f, 0.5f)), At(0.49f, 0, 0));
    OvCollisionAlgorithm* cv = m_World.GetConvexConcaveAlgorithm();

    // The same contacts in both argument orders: the box is the manifold's second
    // object, so the solver normal is the face normal turned round.
    for (int iOrder = 0; iOrder < 2; ++iOrder)
    {
        SCOPED_TRACE(iOrder);
        // Taken before the call, since each triangle shape made during the walk borrows a bounds
        // record.
        const uint32_t uiLive = LiveBounds();
        if (iOrder == 0)
            cv->ProcessCollision(&wall.m_Object, &box, &m_World);
        else
            cv->ProcessCollision(&box, &wall.m_Object, &m_World);
        EXPECT_EQ(LiveBounds(), uiLive) << "every temporary triangle gave its record back";
        // Still 2 in the second round: with the arguments swapped, the same two manifolds are
        // found again instead of new ones being made.
        EXPECT_EQ(ManifoldCount(), 2u);
        for (uint32_t t = 0; t < 2; ++t)
        {
            const OvCollMeshTriangle* pTriangle = wall.m_Mesh.m_pMesh->GetTriangle(t);
            OvContactManifold* m = Find(wall.m_Object, box, OvCollisionAlgorithm::ManifoldKey(pTriangle));
            ASSERT_NE(m, nullptr) << "triangle " << t;
            // The roles were fixed when the manifold was first made, so the wall stays the first
            // object in both rounds.
            EXPECT_EQ(m->m_pFirst, &wall.m_Object);
            ASSERT_GE(m->m_uiPointCount, 1u);
            const OvContactPoint& p = m->m_aPoints[0];
            EXPECT_EQ(p.m_pTriangle, pTriangle);
            ExpectNear(p.m_vSolverNormal, OvVector3(-1, 0, 0), 1e-5f, "negated world face normal");
            EXPECT_EQ(p.m_vSolverNormal.w, 0.0f);
            EXPECT_NEAR(p.m_fDistance, 0.01f, 1e-3f);
            EXPECT_FLOAT_EQ(p.m_fRestitution, 0.2f * 0.5f);
            EXPECT_FLOAT_EQ(p.m_fFriction, 0.4f * 0.5f);
            EXPECT_FLOAT_EQ(p.m_fSecondFriction, 0.6f * 0.5f);
            EXPECT_EQ(m->m_pResultCallback, nullptr);
        }
        EXPECT_EQ(wall.m_Object.GetShapeOverride(), nullptr);
        EXPECT_EQ(box.GetShapeOverride(), nullptr);
        ExpectAlgorithmsClean();
    }

    // With the box as a manifold's first object the face normal is kept.
    OvCollisionObject box2;
    Place(box2, new OvCollShapeBox(OvVector3(0.5f, 0.5f, 0.5f)), At(0.49f, 0, 0));
    const OvCollMeshTriangle* pFirst = wall.m_Mesh.m_pMesh->GetTriangle(0);
    // Making the manifold beforehand with box2 first fixes the roles for this triangle.
    // ProcessCollision then finds it under the same key and must turn the normal to suit.
    m_World.GetManifold(&box2, &wall.m_Object, OvCollisionAlgorithm::ManifoldKey(pFirst));
    cv->ProcessCollision(&box2, &wall.m_Object, &m_World);
    OvContactManifold* m = Find(box2, wall.m_Object, OvCollisionAlgorithm::ManifoldKey(pFirst));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->m_pFirst, &box2);
    ASSERT_GE(m->m_uiPointCount, 1u);
    ExpectNear(m->m_aPoints[0].m_vSolverNormal, OvVector3(1, 0, 0), 1e-5f, "face normal kept");
}

TEST_F(OvCollisionAlgorithmTest, ConvexConcaveAsksTheTableForEachTriangleWithTheTrianglesOwnWords)
{
    MeshObject floor(OvMatrix44{});
    OvCollisionObject box;
    auto* pBox = new OvCollShapeBox(OvVector3(0.5f, 0.5f, 0.5f));
    Place(box, pBox, At(0, 0.49f, 0));
    // The pair itself may collide: the mesh's group shares a bit with the box's mask.
    pBox->SetCollisionMask(0xFFFFFFFEu);
    floor.m_pShape->SetCollisionGroup(2);
    // Shows that the pair as a whole passes, so the zero count below can come only from the check
    // made for each triangle. The box is 0.01 into the floor and would touch otherwise.
    ASSERT_TRUE(OvCollShape::CanCollide(*pBox, *floor.m_pShape));
    m_World.GetConvexConcaveAlgorithm()->ProcessCollision(&floor.m_Object, &box, &m_World);
    // 1 & 0xFFFFFFFE is 0. The group word 2 set on the mesh shape isn't passed on to its
    // triangles.
    EXPECT_EQ(ManifoldCount(), 0u) << "a triangle keeps group 1, which the box's mask lacks";
    ExpectAlgorithmsClean();
}

TEST_F(OvCollisionAlgorithmTest, CompoundAlgorithmsTakeTheSameObjectInBothRoles)
{
    MeshObject floor(OvMatrix44{});
    m_World.GetConvexConcaveAlgorithm()->ProcessCollision(&floor.m_Object, &floor.m_Object, &m_World);
    OvCollisionObject g;
    auto* pGroup = new OvCollShapeGroup;
    pGroup->AddChild(At(0, 0, 0), new OvCollShapeBox(OvVector3(1, 1, 1)));
    // The sphere overlaps the box beside it, so a group tested against itself would find contacts
    // between its own children if the case weren't turned away.
    pGroup->AddChild(At(0.5f, 0, 0), new OvCollShapeSphere(1.0f));
    Place(g, pGroup, At(1, 2, 3));
    m_World.GetGroupAlgorithm()->ProcessCollision(&g, &g, &m_World);
    EXPECT_EQ(ManifoldCount(), 0u);
    EXPECT_EQ(floor.m_Object.GetShapeOverride(), nullptr);
    EXPECT_EQ(g.GetShapeOverride(), nullptr);
    EXPECT_EQ(SameMatrix(g.GetWorldMatrix(), At(1, 2, 3)), true);
    ExpectAlgorithmsClean();
}

TEST_F(OvCollisionAlgorithmTest, GroupChildrenShareOneManifoldAndTheObjectIsPutBack)
{
    OvCollisionObject g, sphere;
    auto* pGroup = new OvCollShapeGroup;
    auto* pLeft = new OvCollShapeBox(OvVector3(0.5f, 0.5f, 0.5f));
    auto* pRight = new OvCollShapeBox(OvVector3(0.5f, 0.5f, 0.5f));
    pGroup->AddChild(At(-1, 0, 0), pLeft);
    pGroup->AddChild(At(1, 0, 0), pRight);
    Place(g, pGroup, At(0, 0, 0));
    // Resting in the gap between the two boxes, on both inner top edges.
    Place(sphere, new OvCollShapeSphere(1.2f), At(0, 1.4f, 0));
    // A copy, not a reference: the group's record may change during the call and has to hold these
    // same bytes afterwards.
    const OvCollisionBounds before = *pGroup->GetBounds();

    // The second round repeats the contacts with the arguments swapped. The points must be matched
    // with the stored ones, as the count stays at 2.
    for (int iOrder = 0; iOrder < 2; ++iOrder)
    {
        if (iOrder == 0)
            m_World.GetGroupAlgorithm()->ProcessCollision(&g, &sphere, &m_World);
        else
            m_World.GetGroupAlgorithm()->ProcessCollision(&sphere, &g, &m_World);
        EXPECT_EQ(ManifoldCount(), 1u);
        OvContactManifold* m = Find(g, sphere, 0);
        ASSERT_NE(m, nullptr);
        // The inner top edges are at x -0.5 and 0.5, y 0.5. Their distance from the sphere's
        // centre is sqrt(0.25 + 0.81), about 1.03, less than the radius 1.2, so both boxes touch.
        // Children that are not meshes share key 0 and so add to one manifold.
        EXPECT_EQ(m->m_uiPointCount, 2u) << "one point for each child";
        EXPECT_EQ(g.GetShapeOverride(), nullptr);
        EXPECT_EQ(pLeft->GetOwner(), nullptr);
        EXPECT_EQ(pRight->GetOwner(), nullptr);
        EXPECT_EQ(SameMatrix(g.GetWorldMatrix(), At(0, 0, 0)), true);
        EXPECT_EQ(std::memcmp(pGroup->GetBounds(), &before, sizeof(before)), 0);
    }

    // Children whose masks fail make nothing and leave matrix and box as they were.
    OvCollisionWorld world;
    OvCollisionObject moved;
    auto* pMasked = new OvCollShapeGroup;
    auto* pChild = new OvCollShapeBox(OvVector3(0.5f, 0.5f, 0.5f));
    // A mask of 0 accepts no group. The child's box does overlap the sphere, so nothing but the
    // mask prevents a contact.
    pChild->SetCollisionMask(0);
    pMasked->AddChild(At(0.25f, 0, 0), pChild);
    Place(moved, pMasked, At(0, 1, 0));
    const OvCollisionBounds maskedBefore = *pMasked->GetBounds();
    world.GetGroupAlgorithm()->ProcessCollision(&moved, &sphere, &world);
    EXPECT_EQ(world.GetContactPairCache()->GetPairCache().GetCount(), 0u);
    EXPECT_EQ(SameMatrix(moved.GetWorldMatrix(), At(0, 1, 0)), true);
    EXPECT_EQ(std::memcmp(pMasked->GetBounds(), &maskedBefore, sizeof(maskedBefore)), 0);
}

TEST_F(OvCollisionAlgorithmTest, NestedGroupAndMeshChildrenRestoreEveryField)
{
    // Outer group: a mesh floor child and an inner group, moved by 3 on X, holding a box.
    OvCollTestMesh mesh;
    // The mesh is a local declared before the object g, so it outlives the group whose child reads
    // it.
    OvBuildPackedMesh(OvTwoTriangleFloor(), mesh);
    auto* pMeshChild = new OvCollShapeMesh(mesh.m_pMesh.get());
    auto* pInner = new OvCollShapeGroup;
    auto* pInnerBox = new OvCollShapeBox(OvVector3(0.5f, 0.5f, 0.5f));
    pInner->AddChild(At(0, 0, 0), pInnerBox);
    auto* pOuter = new OvCollShapeGroup;
    pOuter->AddChild(At(0, 0, 0), pMeshChild);
    pOuter->AddChild(At(3, 0, 0), pInner);
    OvCollisionObject g, onFloor, onInner;
    Place(g, pOuter, At(0, 0, 0));
    Place(onFloor, new OvCollShapeBox(OvVector3(0.5f, 0.5f, 0.5f)), At(0, 0.49f, 0));
    Place(onInner, new OvCollShapeBox(OvVector3(0.5f, 0.5f, 0.5f)), At(3, 0.9f, 0));
    const OvCollisionBounds before = *pOuter->GetBounds();

    // Each box meets one child only: onFloor is 0.01 into the floor, and onInner is 0.9 above the
    // inner box, an overlap of 1 - 0.9 = 0.1. The second call passes the group as second argument
    // to cover that order too.
    m_World.GetGroupAlgorithm()->ProcessCollision(&g, &onFloor, &m_World);
    m_World.GetGroupAlgorithm()->ProcessCollision(&onInner, &g, &m_World);

    // The floor's two triangles each made a manifold with their own face normal.
    for (uint32_t t = 0; t < 2; ++t)
    {
        OvContactManifold* m = Find(g, onFloor, OvCollisionAlgorithm::ManifoldKey(mesh.m_pMesh->GetTriangle(t)));
        ASSERT_NE(m, nullptr) << t;
        ASSERT_GE(m->m_uiPointCount, 1u);
        EXPECT_EQ(m->m_aPoints[0].m_pTriangle, mesh.m_pMesh->GetTriangle(t));
        ExpectNear(m->m_aPoints[0].m_vSolverNormal, OvVector3(0, -1, 0), 1e-5f, "floor normal, box second");
    }
    // Two levels of groups don't change the key; a box inside them is still filed under 0 for the
    // outer object.
    OvContactManifold* m = Find(g, onInner, 0);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->m_uiPointCount, 1u);
    EXPECT_NEAR(m->m_aPoints[0].m_fDistance, 0.1f, 1e-3f);

    // Both levels must undo their own changes. An override or owner left by the inner group would
    // remain even if the outer one put back its own.
    EXPECT_EQ(g.GetShapeOverride(), nullptr);
    EXPECT_EQ(pMeshChild->GetOwner(), nullptr);
    EXPECT_EQ(pInner->GetOwner(), nullptr);
    EXPECT_EQ(pInnerBox->GetOwner(), nullptr);
    EXPECT_EQ(SameMatrix(g.GetWorldMatrix(), At(0, 0, 0)), true);
    EXPECT_EQ(std::memcmp(pOuter->GetBounds(), &before, sizeof(before)), 0);
    ExpectAlgorithmsClean();
}

TEST_F(OvCollisionAlgorithmTest, CollideSetsABoxOnAStaticMeshFloorWithNormalsTowardsTheFloor)
{
    MeshObject floor(OvMatrix44{});
    // Set with an OR so that the object's other flags stay.
    floor.m_Object.m_uiCollisionFlags |= OV_COLLISION_STATIC;
    // A second, moving mesh over the floor: the two overlap.
    MeshObject other(At(0.5f, 0, 0));
    OvCollisionObject box;
    Place(box, new OvCollShapeBox(OvVector3(0.5f, 0.5f, 0.5f)), At(0, 0.49f, 0));
    m_World.AddObject(&floor.m_Object);
    m_World.AddObject(&other.m_Object);
    m_World.AddObject(&box);
    // Runs the whole path, in which the world finds the pairs and picks the algorithms itself,
    // unlike the direct calls in the tests above.
    m_World.Collide();
    for (uint32_t t = 0; t < 2; ++t)
    {
        OvContactManifold* m =
            Find(floor.m_Object, box, OvCollisionAlgorithm::ManifoldKey(floor.m_Mesh.m_pMesh->GetTriangle(t)));
        ASSERT_NE(m, nullptr) << t;
        EXPECT_EQ(m->m_pSecond, &box);
        ASSERT_GE(m->m_uiPointCount, 1u);
        for (uint32_t i = 0; i < m->m_uiPointCount; ++i)
        {
            EXPECT_NEAR(m->m_aPoints[i].m_fDistance, 0.01f, 1e-3f);
            ExpectNear(m->m_aPoints[i].m_vSolverNormal, OvVector3(0, -1, 0), 1e-5f, "from the box to the floor");
        }
    }
    // The two meshes overlap but make no contact.
    OvOverlappingPairCache& rPairs = m_World.GetContactPairCache()->GetPairCache();
    // The two sides are unequal when exactly one object of the pair is the box. A pair of the two
    // meshes would make both false and fail.
    for (uint32_t i = 0; i < rPairs.GetCount(); ++i)
        EXPECT_NE(rPairs.GetPair(i).m_pFirst == &box, rPairs.GetPair(i).m_pSecond == &box) << "pair " << i;
    // m_World is a member of the fixture and outlives these locals, so they are taken out before
    // they are destroyed.
    m_World.RemoveObject(&box);
    m_World.RemoveObject(&other.m_Object);
    m_World.RemoveObject(&floor.m_Object);
}
