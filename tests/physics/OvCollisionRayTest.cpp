/*
 * Casts rays at a small fixed scene and checks which object, triangle, fraction and point come
 * back. An unattached ray searches the world of the physics manager cached in the app, while an
 * attached ray holds a broad-phase handle and a pair cache of its own. Many tests run the same
 * cast both ways to pin where the two paths agree and where only the attached one skips or filters
 * objects. The later tests call the world's own ray functions directly, passing a result that must
 * be reset first because an earlier hit in it competes with new ones.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "physics/OvCollisionObject.h"
#include "core/OvMatrix44.h"
#include "physics/OvCollPackedMesh.h"
#include "physics/OvCollShapeBox.h"
#include "physics/OvCollShapeGroup.h"
#include "physics/OvCollShapeMesh.h"
#include "physics/OvCollShapeSphere.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvCollisionRay.h"
#include "physics/OvCollisionWorld.h"
#include "physics/OvPhysicsManager.h"
#include "physics/OvSAPBroadPhase.h"
#include "render/gl/OvDefMaterialNode.h"
#include "runtime/OvApp.h"

namespace
{
// Only row 3 is written, so the rotation part is whatever a default-constructed matrix holds; the
// tests count on that being no rotation.
OvMatrix44 At(float x, float y, float z)
{
    OvMatrix44 m;
    m.SetRow(3, OvVector3(x, y, z));
    return m;
}

// A box that counts its exact tests (the ray cast's support queries).
class CountingBox : public OvCollShapeBox
{
public:
    explicit CountingBox(float fHalf) : OvCollShapeBox(OvVector3(fHalf, fHalf, fHalf)) {}
    void LocalSupport(const OvVector3& d, OvVector3& rOut) const override
    {
        ++m_iCalls;
        OvCollShapeBox::LocalSupport(d, rOut);
    }
    // Mutable because LocalSupport is const. The tests set it back to 0 before a cast and only ask
    // whether it rose, since the number of support queries depends on how the cast converges.
    mutable int m_iCalls = 0;
};

// The closed cube mesh: half 1 about the centre, every face facing out; plus one
// small triangle beyond +X (at x + 3) so the mesh's box reaches past that face.
OvPackCollMeshInput ClosedBox(const OvVector3& c)
{
    OvPackCollMeshInput input;
    input.m_Name = "Crate";
    const OvVector3 e[3] = {OvVector3(1, 0, 0), OvVector3(0, 1, 0), OvVector3(0, 0, 1)};
    for (int a = 0; a < 3; ++a)
    {
        for (float s : {1.0f, -1.0f})
        {
            const OvVector3 n = e[a] * s;
            // Swapping u and v with the sign keeps u x v equal to n, which fixes the winding
            // outward. For the X axis, s = 1 gives Y x Z = X and s = -1 gives Z x Y = -X. Without
            // the swap three faces would point inward and one-sided rays from outside would pass
            // through them.
            const OvVector3 u = s > 0 ? e[(a + 1) % 3] : e[(a + 2) % 3];
            const OvVector3 v = s > 0 ? e[(a + 2) % 3] : e[(a + 1) % 3];
            const OvVector3 p00 = c + n - u - v, p10 = c + n + u - v, p11 = c + n + u + v, p01 = c + n - u + v;
            input.m_Triangles.push_back(OvPackTri(p00, p10, p11));
            input.m_Triangles.push_back(OvPackTri(p00, p11, p01));
        }
    }
    // With the crate's centre at (10, 1, 0) this triangle sits at x 13 and y 3.5 to 4, so the test
    // rays at y 1 cannot touch it.
    input.m_Triangles.push_back(
        OvPackTri(c + OvVector3(3, 2.5f, -1), c + OvVector3(3, 3, -1), c + OvVector3(3, 3, -0.5f)));
    return input;
}

// Two walls facing +Z across x in [-1, 1], y in [0, 2]: at z -5 material 0 (flags 0x1),
// at z -7 material 1 (flags 0x10000).
OvPackCollMeshInput FlaggedWalls()
{
    OvPackCollMeshInput input;
    input.m_Name = "Walls";
    input.m_Materials = {{"Rough", 0x1u, 0}, {"Ledge", 0x10000u, 0}};
    // The corners run counter-clockwise seen from +Z: (2, 0, 0) x (1, 2, 0) points along +Z. At y
    // 1 each triangle spans x -0.5 to 0.5, so a ray at x 0 crosses its middle.
    input.m_Triangles = {OvPackTri({-1, 0, -5}, {1, 0, -5}, {0, 2, -5}, 0),
                         OvPackTri({-1, 0, -7}, {1, 0, -7}, {0, 2, -7}, 1)};
    return input;
}

// Bundles a packed mesh with an object that uses it. m_Mesh is declared before m_Object, so on
// destruction the object and the shape it owns go first, while the mesh they point into still
// exists. m_pShape is a plain pointer to the shape owned by m_Object and must not be deleted
// through it.
struct MeshObject
{
    explicit MeshObject(const OvPackCollMeshInput& input, const OvMatrix44& m = OvMatrix44{})
    {
        OvBuildPackedMesh(input, m_Mesh);
        m_pShape = new OvCollShapeMesh(m_Mesh.m_pMesh.get());
        m_Object.SetShape(m_pShape);
        m_Object.SetTransform(m, true);
    }
    OvCollTestMesh m_Mesh;
    OvCollisionObject m_Object;
    OvCollShapeMesh* m_pShape;
};

// Builds the shared scene. The member order matters: m_Installer comes first so that the collision
// cache exists before the objects below are constructed, and m_Physics comes before m_World, which
// refers into it. The objects are declared after the manager, so they are also destroyed before
// its world.
class OvCollisionRayTest : public ::testing::Test
{
protected:
    struct CacheInstaller
    {
        CacheInstaller() { OvCollisionCache::Install(); }
    } m_Installer;
    OvApp m_App;
    OvPhysicsManager m_Physics;
    OvCollisionWorld& m_World = m_Physics.m_World;

    MeshObject m_Floor{OvTwoTriangleFloor()};
    MeshObject m_Crate{ClosedBox(OvVector3(10, 1, 0))};
    MeshObject m_Walls{FlaggedWalls()};
    OvCollisionObject m_Front, m_Behind;  // convex boxes on the line x 0, y 1, at z 6 and 3
    std::vector<OvDefMaterialNode*> m_Materials;

    OvCollisionRayTest()
    {
        // An unattached ray finds its world through this slot, so the casts without AttachToWorld
        // reach the same m_World that the fixture fills.
        m_App.m_apCachedManagers[OvCached_Physics] = &m_Physics;
        for (uint32_t uiFlags : {0x1u, 0x10000u})
        {
            auto* p = new OvDefMaterialNode;
            p->m_uiChunkWord = uiFlags;
            // This reference belongs to the fixture and is given back in the destructor, after the
            // walls mesh has released its resources.
            p->AddRef();
            m_Materials.push_back(p);
        }
        // Triangle 0, the near wall, gets the node with 0x1 and triangle 1, the far wall, the one
        // with 0x10000. The surface mask of a cast is tested against these words.
        for (uint32_t i = 0; i < 2; ++i)
            m_Walls.m_Mesh.m_pMesh->SetTriangleMaterial(i, m_Materials[i]);
        m_Front.SetShape(new OvCollShapeBox(OvVector3(0.5f, 0.5f, 0.5f)));
        // The half extent 0.5 puts the front face at z 6.5, so a ray from z 10 with delta -10
        // meets it at (10 - 6.5) / 10 = 0.35. The box behind would be met at 0.65.
        m_Front.SetTransform(At(0, 1, 6), true);
        m_Behind.SetShape(new OvCollShapeBox(OvVector3(0.5f, 0.5f, 0.5f)));
        m_Behind.SetTransform(At(0, 1, 3), true);
        for (OvCollisionObject* p : {&m_Floor.m_Object, &m_Crate.m_Object, &m_Walls.m_Object, &m_Front, &m_Behind})
            m_World.AddObject(p);
    }
    ~OvCollisionRayTest() override
    {
        // Runs in the destructor body, while the objects, their meshes and the world are still
        // alive; the members are destroyed only afterwards.
        for (OvCollisionObject* p : {&m_Floor.m_Object, &m_Crate.m_Object, &m_Walls.m_Object, &m_Front, &m_Behind})
            m_World.RemoveObject(p);
        m_Walls.m_Mesh.m_pMesh->ReleaseResources();
        for (OvDefMaterialNode* p : m_Materials)
            OvNodeBase::Release(p);
        // m_App is declared before m_Physics and so outlives it; clearing the slot keeps the app
        // from holding a pointer to a destroyed manager.
        m_App.m_apCachedManagers[OvCached_Physics] = nullptr;
    }
};

// Refuses the objects whose shape's group word equals the user word.
int RefuseGroup(OvCollisionObject* pObject, uint32_t uiUserWord)
{
    // 0 refuses the object and 1 lets the cast go on to test it.
    return pObject->GetShape()->GetCollisionGroup() == uiUserWord ? 0 : 1;
}
}  // namespace

TEST_F(OvCollisionRayTest, CastsAnswerTheSameAttachedAndUnattached)
{
    struct Case
    {
        const char* pcWhat;
        OvVector3 vStart, vDelta;
        uint32_t uiObjectMask;
        int32_t iTwoSided;
        uint32_t uiSurfaceMask;
        int iObject;  // -1 none, 0 floor, 1 crate, 2 walls, 3 front, 4 behind
        // Two more values are used: -2 accepts any triangle as long as there is one, and 0 or
        // above is an index into the walls mesh.
        int iTriangle;  // -1 none
        float fFraction;
    };
    // The fractions follow from the planes. The crate's +X face is at x 11, so starting there
    // gives 0, coming from 12 by -1 gives 1, and leaving from 10 by 2 gives 0.5. The walls at z -5
    // and -7, seen from z -3 over a length of 6, give 2/6 and 4/6. The z of 0.3 keeps the crate
    // rays off the diagonal shared by the two triangles of the face.
    const Case aCases[] = {
        {"touches nothing", {50, 50, 50}, {1, 0, 0}, 1, 0, ~0u, -1, -1, OV_RAY_NO_HIT},
        {"hit at the start point", {11, 1, 0.3f}, {-1, 0, 0}, 1, 0, ~0u, 1, -2, 0.0f},
        {"hit at the end point", {12, 1, 0.3f}, {-1, 0, 0}, 1, 0, ~0u, 1, -2, 1.0f},
        {"leaving the crate one-sided", {10, 1, 0.3f}, {2, 0, 0}, 1, 0, ~0u, -1, -1, OV_RAY_NO_HIT},
        {"leaving the crate two-sided", {10, 1, 0.3f}, {2, 0, 0}, 1, 1, ~0u, 1, -2, 0.5f},
        {"every surface: the near wall", {0, 1, -3}, {0, 0, -6}, 1, 0, ~0u, 2, 0, 2.0f / 6.0f},
        {"surface mask 0x10000: the far wall", {0, 1, -3}, {0, 0, -6}, 1, 0, 0x10000u, 2, 1, 4.0f / 6.0f},
        {"surface mask 0x10000 still hits convex shapes", {0, 1, 10}, {0, 0, -10}, 1, 0, 0x10000u, 3, -1, 0.35f},
    };
    for (int iAttached = 0; iAttached < 2; ++iAttached)
    {
        for (const Case& c : aCases)
        {
            SCOPED_TRACE(testing::Message() << c.pcWhat << (iAttached ? ", attached" : ", unattached"));
            OvCollisionRay ray;
            // A new ray is made for each case, so no earlier result carries over, and an attached
            // one leaves the world again when it is destroyed at the end of the loop body.
            if (iAttached)
                OvSAPObject::AttachToWorld(&ray, &m_World, 1);
            const int iHit = ray.Cast(&c.vStart, &c.vDelta, c.uiObjectMask, nullptr, c.iTwoSided, c.uiSurfaceMask);
            const OvRayResult& r = ray.GetResult();
            OvCollisionObject* apObjects[] = {&m_Floor.m_Object, &m_Crate.m_Object, &m_Walls.m_Object, &m_Front,
                                              &m_Behind};
            EXPECT_EQ(iHit, c.iObject >= 0 ? 1 : 0);
            EXPECT_EQ(ray.m_iHit, iHit);
            EXPECT_EQ(r.m_pHitObject, c.iObject >= 0 ? apObjects[c.iObject] : nullptr);
            // The miss value and the two ends of the segment must come back exactly; fractions in
            // between are allowed a small error.
            if (c.fFraction == OV_RAY_NO_HIT || c.fFraction == 0.0f || c.fFraction == 1.0f)
                EXPECT_EQ(r.m_fFraction, c.fFraction);
            else
                EXPECT_NEAR(r.m_fFraction, c.fFraction, 1e-3f);
            if (c.iTriangle == -1)
                EXPECT_EQ(r.m_pHitTriangle, nullptr);
            else if (c.iTriangle >= 0)
                EXPECT_EQ(r.m_pHitTriangle, m_Walls.m_Mesh.m_pMesh->GetTriangle(uint32_t(c.iTriangle)));
            else
                EXPECT_NE(r.m_pHitTriangle, nullptr);
            if (iHit)
            {
                // The hit point has to agree with the fraction: for the near wall, z is -3 + (-6)
                // * 2/6 = -5.
                const OvVector3 expected = c.vStart + c.vDelta * c.fFraction;
                EXPECT_NEAR(r.m_vHitPoint.x, expected.x, 2e-3f);
                EXPECT_NEAR(r.m_vHitPoint.y, expected.y, 2e-3f);
                EXPECT_NEAR(r.m_vHitPoint.z, expected.z, 2e-3f);
            }
        }
    }
}

TEST_F(OvCollisionRayTest, ObjectMaskSkippedObjectAndFilter)
{
    // The front box is in group 2 only; masks 1 and 3 are the ones the game uses.
    m_Front.GetOwnShape()->SetCollisionGroup(2);
    const OvVector3 start(0, 1, 10), delta(0, 0, -10);
    for (int iAttached = 0; iAttached < 2; ++iAttached)
    {
        SCOPED_TRACE(iAttached ? "attached" : "unattached");
        OvCollisionRay ray;
        if (iAttached)
            OvSAPObject::AttachToWorld(&ray, &m_World, 1);
        // The mask is tested against the shape's group: 1 & 2 is 0, so the front box is passed
        // over and the box behind it is reported. With mask 3, 3 & 2 is not 0 and the front box
        // wins.
        ray.Cast(&start, &delta, 1, nullptr, 0, ~0u);
        EXPECT_EQ(ray.GetResult().m_pHitObject, &m_Behind);
        ray.Cast(&start, &delta, 3, nullptr, 0, ~0u);
        EXPECT_EQ(ray.GetResult().m_pHitObject, &m_Front);
        // Only an attached ray skips an object or asks the filter.
        ray.Cast(&start, &delta, 3, &m_Front, 0, ~0u);
        EXPECT_EQ(ray.GetResult().m_pHitObject, iAttached ? &m_Behind : &m_Front);
        // The front box's group 2 differs from the user word 5, so the filter lets it through.
        // Only when the word becomes 2 is it refused, and then only by the attached ray.
        ray.m_pfnFilter = &RefuseGroup;
        ray.m_uiFilterUserWord = 5;
        ray.Cast(&start, &delta, 3, nullptr, 0, ~0u);
        EXPECT_EQ(ray.GetResult().m_pHitObject, &m_Front);
        ray.m_uiFilterUserWord = 2;
        ray.Cast(&start, &delta, 3, nullptr, 0, ~0u);
        EXPECT_EQ(ray.GetResult().m_pHitObject, iAttached ? &m_Behind : &m_Front);
    }
}

TEST_F(OvCollisionRayTest, CoherenceKeepsTheTriangleHitBefore)
{
    const OvVector3 start(0.5f, 2, -0.3f), delta(0, -4, 0);
    for (int iAttached = 0; iAttached < 2; ++iAttached)
    {
        SCOPED_TRACE(iAttached ? "attached" : "unattached");
        OvCollisionRay ray, plain;
        ray.m_iCoherence = 1;
        if (iAttached)
        {
            OvSAPObject::AttachToWorld(&ray, &m_World, 1);
            OvSAPObject::AttachToWorld(&plain, &m_World, 1);
        }
        ASSERT_EQ(ray.Cast(&start, &delta, 1, nullptr, 0, ~0u), 1);
        const OvCollMeshTriangle* pTriangle = ray.GetResult().m_pHitTriangle;
        ASSERT_NE(pTriangle, nullptr);
        // From y 2 with a delta of -4 the floor at y 0 is met halfway. This first cast also gives
        // the ray the triangle that the next cast tries again.
        EXPECT_FLOAT_EQ(ray.GetResult().m_fFraction, 0.5f);

        OvCollisionObject between;
        between.SetShape(new OvCollShapeBox(OvVector3(0.25f, 0.25f, 0.25f)));
        // The box's top lies at y 1.25, so a full search would meet it at (2 - 1.25) / 4 = 0.1875,
        // well before the floor. The coherent ray still reports the floor, because it settles for
        // the remembered triangle when the moved ray still hits it.
        between.SetTransform(At(0.5f, 1, -0.3f), true);
        m_World.AddObject(&between);
        const OvVector3 moved(0.6f, 2, -0.3f);
        EXPECT_EQ(ray.Cast(&moved, &delta, 1, nullptr, 0, ~0u), 1);
        EXPECT_EQ(ray.GetResult().m_pHitTriangle, pTriangle);
        EXPECT_EQ(ray.GetResult().m_pHitObject, &m_Floor.m_Object);
        EXPECT_NEAR(ray.GetResult().m_vHitPoint.x, 0.6f, 1e-5f);
        EXPECT_EQ(plain.Cast(&moved, &delta, 1, nullptr, 0, ~0u), 1);
        EXPECT_EQ(plain.GetResult().m_pHitObject, &between) << "without coherence the nearer box wins";
        // An object mask the floor fails sends the cast the full way.
        between.GetOwnShape()->SetCollisionGroup(3);
        EXPECT_EQ(ray.Cast(&moved, &delta, 2, nullptr, 0, ~0u), 1);
        EXPECT_EQ(ray.GetResult().m_pHitObject, &between);
        // Taken out before the object goes out of scope, so the attached pass starts from the same
        // scene as the unattached one.
        m_World.RemoveObject(&between);
    }
}

TEST_F(OvCollisionRayTest, AttachmentKeepsOneHandleAndDetachingEmptiesThePairs)
{
    OvSAPBroadPhase* pBroadPhase = m_World.GetBroadPhase();
    // Counts the ids waiting for reuse. Both rays give their handle back by the end of the test,
    // which is why the final count is higher by 2.
    const uint32_t uiFree = pBroadPhase->GetFreeIdCount();
    auto pRay = std::make_unique<OvCollisionRay>();
    EXPECT_EQ(pRay->m_uiType, OV_SAP_TYPE_RAY);
    EXPECT_EQ(pRay->m_iHandle, -1);
    EXPECT_EQ(pRay->GetPairCache().GetCapacity(), OV_RAY_PAIR_RESERVE);
    OvSAPObject::AttachToWorld(pRay.get(), &m_World, 1);
    const int32_t iHandle = pRay->m_iHandle;
    ASSERT_NE(iHandle, -1);
    OvSAPObject::AttachToWorld(pRay.get(), &m_World, 1);
    EXPECT_EQ(pRay->m_iHandle, iHandle) << "attaching twice keeps one handle";
    // No cast yet: a point box at the origin.
    const OvSAPHandle& rHandle = pBroadPhase->GetHandle(uint32_t(iHandle));
    for (int a = 0; a < 3; ++a)
    {
        EXPECT_EQ(pBroadPhase->GetEdge(a, rHandle.m_auiMin[a]).m_fPosition, 0.0f);
        EXPECT_EQ(pBroadPhase->GetEdge(a, rHandle.m_auiMax[a]).m_fPosition, 0.0f);
    }

    // A second ray over the same objects: the filter files (ray, object) pairs in
    // each ray's own cache and never a pair of two rays.
    OvCollisionRay other;
    OvSAPObject::AttachToWorld(&other, &m_World, 1);
    const OvVector3 start(-1, 1, 10), delta(2, 0, -20);
    pRay->Cast(&start, &delta, 1, nullptr, 0, ~0u);
    other.Cast(&start, &delta, 1, nullptr, 0, ~0u);
    for (OvCollisionRay* r : {pRay.get(), &other})
    {
        EXPECT_GT(r->GetPairCache().GetCount(), 0u);
        for (uint32_t i = 0; i < r->GetPairCache().GetCount(); ++i)
        {
            const OvOverlappingPair& p = r->GetPairCache().GetPair(i);
            EXPECT_TRUE(p.m_pFirst == r || p.m_pSecond == r);
            // Comparing the two answers with != demands that exactly one side is a collision
            // object, so neither a ray-ray nor an object-object pair may appear in a ray's cache.
            EXPECT_TRUE(p.m_pFirst->IsCollisionObject() != p.m_pSecond->IsCollisionObject());
        }
    }
    // The broad phase's own cache feeds object collision, so a ray on either side of a pair there
    // would be wrong.
    const OvOverlappingPairCache& rObjectPairs = pBroadPhase->GetPairCache();
    for (uint32_t i = 0; i < rObjectPairs.GetCount(); ++i)
        EXPECT_FALSE(rObjectPairs.GetPair(i).m_pFirst->IsRay() || rObjectPairs.GetPair(i).m_pSecond->IsRay());

    OvSAPObject::AttachToWorld(&other, &m_World, 0);
    EXPECT_EQ(other.m_iHandle, -1);
    EXPECT_EQ(other.GetPairCache().GetCount(), 0u);
    // Destroying an attached ray detaches it.
    pRay.reset();
    EXPECT_EQ(pBroadPhase->GetFreeIdCount(), uiFree + 2);
}

TEST_F(OvCollisionRayTest, LeavingAWorldTakesTheHandleOutOfIt)
{
    OvCollisionWorld second;
    OvSAPBroadPhase* pFirst = m_World.GetBroadPhase();
    const uint32_t uiFree = pFirst->GetFreeIdCount();
    OvCollisionRay ray;
    OvSAPObject::AttachToWorld(&ray, &m_World, 1);
    // Detaching with no world still takes the handle out of the world it is in.
    OvSAPObject::AttachToWorld(&ray, nullptr, 0);
    EXPECT_EQ(ray.m_iHandle, -1);
    EXPECT_EQ(ray.m_pWorld, nullptr);
    EXPECT_EQ(pFirst->GetFreeIdCount(), uiFree + 1);
    // Moving to another world without detaching first.
    OvSAPObject::AttachToWorld(&ray, &m_World, 1);
    OvSAPObject::AttachToWorld(&ray, &second, 1);
    EXPECT_EQ(ray.m_pWorld, &second);
    // Attaching again took the freed id back out of the list, and moving to the second world
    // returned it, so the count is uiFree + 1 once more.
    EXPECT_EQ(pFirst->GetFreeIdCount(), uiFree + 1);
    ASSERT_NE(ray.m_iHandle, -1);
    EXPECT_EQ(second.GetBroadPhase()->GetHandle(uint32_t(ray.m_iHandle)).m_pOwner, &ray);
    // The same segment hits the front box in the fixture's world. A miss here shows that an
    // attached ray searches only the world it is attached to.
    const OvVector3 start(0, 1, 10), delta(0, 0, -10);
    EXPECT_EQ(ray.Cast(&start, &delta, 1, nullptr, 0, ~0u), 0) << "the second world is empty";
}

TEST_F(OvCollisionRayTest, ARayOutlivingItsWorldIsLeftUnattached)
{
    OvCollisionRay ray;
    {
        OvCollisionWorld brief;
        OvSAPObject::AttachToWorld(&ray, &brief, 1);
        ASSERT_NE(ray.m_iHandle, -1);
    }
    // The world's destruction has to reset both fields in the ray. A stale pointer would be used
    // by the next cast and again by the ray's destructor.
    EXPECT_EQ(ray.m_pWorld, nullptr);
    EXPECT_EQ(ray.m_iHandle, -1);
    // It casts into the physics world now, and detaches from nothing when destroyed.
    const OvVector3 start(0, 1, 10), delta(0, 0, -10);
    EXPECT_EQ(ray.Cast(&start, &delta, 1, nullptr, 0, ~0u), 1);
    EXPECT_EQ(ray.GetResult().m_pHitObject, &m_Front);
}

TEST_F(OvCollisionRayTest, CoherenceAsksTheTrianglesSurfaceFlags)
{
    OvCollisionRay ray;
    ray.m_iCoherence = 1;
    const OvVector3 start(0, 1, -3), delta(0, 0, -6);
    // Leaves the far wall as the remembered triangle, with flags 0x10000. The following cast has
    // mask 0x1, and 0x10000 & 0x1 is 0, so that triangle may not be kept although the ray still
    // crosses it.
    ASSERT_EQ(ray.Cast(&start, &delta, 1, nullptr, 0, 0x10000u), 1);
    EXPECT_EQ(ray.GetResult().m_pHitTriangle, m_Walls.m_Mesh.m_pMesh->GetTriangle(1));
    // The far wall's flags lack 0x1: the cast goes the full way and finds the near wall.
    ASSERT_EQ(ray.Cast(&start, &delta, 1, nullptr, 0, 0x1u), 1);
    EXPECT_EQ(ray.GetResult().m_pHitTriangle, m_Walls.m_Mesh.m_pMesh->GetTriangle(0));
}

TEST_F(OvCollisionRayTest, UnattachedCastWithoutAPhysicsManagerMisses)
{
    m_App.m_apCachedManagers[OvCached_Physics] = nullptr;
    OvCollisionRay ray;
    const OvVector3 start(0, 1, 10), delta(0, 0, -10);
    EXPECT_EQ(ray.Cast(&start, &delta, 1, nullptr, 1, ~0u), 0);
    // The result is reset even though there is no world to search: it reads as a miss and carries
    // the two-sided flag given to the cast.
    EXPECT_EQ(ray.GetResult().m_fFraction, OV_RAY_NO_HIT);
    EXPECT_EQ(ray.GetResult().m_iTwoSided, 1);
    m_App.m_apCachedManagers[OvCached_Physics] = &m_Physics;
}

TEST_F(OvCollisionRayTest, WorldRayCastKeepsACloserOrEqualHit)
{
    const OvVector3 start(0, 1, 10), delta(0, 0, -10);
    struct Case
    {
        float fBefore;
        int iImproved;
    };
    // The front box lies at fraction 0.35. A fresh result is improved, while an earlier hit at 0.1
    // is closer and one at 0.35 is equal; both are kept, because only a strictly smaller fraction
    // replaces them.
    for (const Case& c : {Case{OV_RAY_NO_HIT, 1}, Case{0.1f, 0}, Case{0.35f, 0}})
    {
        OvRayResult r;
        r.Reset(0);
        r.m_fFraction = c.fBefore;
        OvCollisionObject* pKept = c.fBefore == OV_RAY_NO_HIT ? nullptr : &m_Behind;
        r.m_pHitObject = pKept;
        EXPECT_EQ(m_World.RayCast(&r, &start, &delta, 1, ~0u, 0), c.iImproved) << c.fBefore;
        EXPECT_EQ(r.m_pHitObject, c.iImproved ? &m_Front : pKept);
        EXPECT_FALSE(m_World.IsLocked());
    }
}

TEST_F(OvCollisionRayTest, RayTestShapeByKind)
{
    const OvVector3 down(0, -4, 0);
    // No shape: nothing, result untouched.
    OvCollisionObject empty;
    OvRayResult r;
    r.Reset(0);
    r.m_fFraction = 0.75f;
    const OvVector3 origin(0, 2, 0);
    EXPECT_EQ(m_World.RayTestShape(&r, &empty, &origin, &down, ~0u), 0);
    EXPECT_EQ(r.m_fFraction, 0.75f);

    // A mesh in its object's frame: the floor moved up by 1 and over by 20.
    MeshObject raised(OvTwoTriangleFloor(), At(20, 1, 0));
    const OvVector3 above(20.5f, 2, -0.3f);
    r.Reset(0);
    EXPECT_EQ(m_World.RayTestShape(&r, &raised.m_Object, &above, &down, ~0u), 1);
    // The raised floor is at y 1, so the ray from y 2 with delta -4 meets it at 1/4. Without
    // carrying the ray into the mesh's frame, the floor would not be found at x 20.5.
    EXPECT_NEAR(r.m_fFraction, 0.25f, 1e-6f);
    EXPECT_EQ(r.m_pHitObject, &raised.m_Object);
    EXPECT_NE(r.m_pHitTriangle, nullptr);
    r.Reset(0);
    EXPECT_EQ(m_World.RayTestShape(&r, &raised.m_Object, &above, &down, 0x10000u), 1)
        << "a triangle without a material passes every surface mask";

    // A group child by child, at child x saved; the object is put back.
    OvCollisionObject g;
    auto* pGroup = new OvCollShapeGroup;
    pGroup->AddChild(At(0, 0, 0), new OvCollShapeSphere(0.5f));
    auto* pBox = new OvCollShapeBox(OvVector3(0.5f, 0.5f, 0.5f));
    pGroup->AddChild(At(0, 2, 0), pBox);
    g.SetShape(pGroup);
    // Only the box child is within reach. Its top at y 2.5 gives (5 - 2.5) / 4 = 0.625, while the
    // sphere's top at y 0.5 would need 4.5 / 4, which is past the end of the ray.
    g.SetTransform(At(30, 0, 0), true);
    const OvVector3 top(30, 5, 0);
    r.Reset(0);
    EXPECT_EQ(m_World.RayTestShape(&r, &g, &top, &down, ~0u), 1);
    EXPECT_NEAR(r.m_fFraction, 0.625f, 2e-3f) << "the box child's top at y 2.5";
    EXPECT_EQ(r.m_pHitObject, &g);
    EXPECT_EQ(r.m_pHitTriangle, nullptr);
    EXPECT_EQ(g.GetShapeOverride(), nullptr);
    // The child must not be left owned by the object after the test, nor remain as its override,
    // or later queries would see one child in place of the group.
    EXPECT_EQ(pBox->GetOwner(), nullptr);
    const OvMatrix44 expected = At(30, 0, 0);
    // Compared byte for byte, so the world matrix has to be restored from a copy and not worked
    // out again with rounding.
    EXPECT_EQ(std::memcmp(&g.GetWorldMatrix(), &expected, sizeof(OvMatrix44)), 0);
}

TEST_F(OvCollisionRayTest, RayTestObjectsRejectWithoutTheExactTest)
{
    OvCollisionObject a, b;
    auto* pA = new CountingBox(0.5f);
    auto* pB = new CountingBox(0.5f);
    a.SetShape(pA);
    b.SetShape(pB);
    a.SetTransform(At(0, 0, 40), true);
    b.SetTransform(At(0, 0, 40), true);
    struct Case
    {
        const char* pcWhat;
        OvVector3 vStart, vDelta;
        bool bTested;
    };
    const Case aCases[] = {
        {"both ends beyond +X", {1, 0, 39}, {0, 0, 2}, false},
        {"past the corner: entry after exit", {0.9f, 0, 39.2f}, {-0.3f, 0, -0.5f}, false},
        {"through the box", {0, 0, 38}, {0, 0, 4}, true},
    };
    for (const Case& c : aCases)
    {
        pA->m_iCalls = 0;
        OvRayResult r;
        r.Reset(0);
        const int iHit = m_World.RayTestObject(&r, &a, &c.vStart, &c.vDelta);
        // Rejected rows must leave the counter at 0, which shows that the box was ruled out by its
        // bounds before a support query was made.
        EXPECT_EQ(pA->m_iCalls > 0, c.bTested) << c.pcWhat;
        EXPECT_EQ(iHit, c.bTested ? 1 : 0) << c.pcWhat;
    }
    // An object without a shape has no box to test against: a miss.
    OvCollisionObject shapeless;
    OvRayResult none;
    none.Reset(0);
    const OvVector3 through(0, 0, -1), along(0, 0, 2);
    EXPECT_EQ(m_World.RayTestObject(&none, &shapeless, &through, &along), 0);

    // Equal fractions keep the first entry; the entry is the object reported.
    OvCollisionObject* apList[] = {nullptr, &shapeless, &b, &a};
    const OvCollisionObjectList list{apList, 4};
    const OvVector3 start(0, 0, 38), delta(0, 0, 4);
    OvRayResult r;
    r.Reset(1);
    EXPECT_EQ(m_World.RayTestObjects(&r, &list, &start, &delta), 1);
    EXPECT_EQ(r.m_pHitObject, &b);
    EXPECT_NEAR(r.m_fFraction, 0.375f, 2e-3f);
    r.Reset(0);
    EXPECT_EQ(m_World.RayTestObjects(&r, nullptr, &start, &delta), 0) << "a null list tests nothing";

    // Back faces are culled even for a two-sided caller: out of the crate from inside.
    OvCollisionObject* apCrate[] = {&m_Crate.m_Object};
    const OvCollisionObjectList crate{apCrate, 1};
    const OvVector3 inside(10, 1, 0.3f), out(2, 0, 0);
    // Starts at the crate's centre and meets the +X face from behind, so the answer depends only
    // on whether back faces count.
    r.Reset(1);
    EXPECT_EQ(m_World.RayTestObjects(&r, &crate, &inside, &out), 0);
    r.Reset(1);
    EXPECT_EQ(m_World.RayTestObject(&r, &m_Crate.m_Object, &inside, &out), 1) << "RayTestObject keeps two-sided";
}
