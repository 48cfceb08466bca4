/*
 * Checks how a collision object keeps its shape, transform, bounds, collision matrix and
 * broad-phase handle in step. Each test installs the collision cache before it builds an object,
 * because object ids are handed out by that cache. SetShape and SetTransform write the shape's
 * bounds, and for an object in a world the handle's edges are taken from those bounds. The update
 * flag of SetTransform decides whether the collision matrix and the handle follow as well.
 */
#include <gtest/gtest.h>

#include "physics/OvCollisionObject.h"
#include "core/OvMatrix44.h"
#include "physics/OvCollShapeBox.h"
#include "physics/OvCollShapeSphere.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvCollisionWorld.h"
#include "physics/OvSAPBroadPhase.h"

namespace
{
class RecordingObject : public OvCollisionObject
{
public:
    void OnShapeChanged() override
    {
        ++m_iShapeChanges;
        // The bounds are already written when the hook runs.
        m_fBoundsMinXAtHook = GetShape()->GetBounds()->vMin.x;
    }
    int m_iShapeChanges = 0;
    float m_fBoundsMinXAtHook = 0;
};

// Counts deletions of a sphere.
class CountedSphere : public OvCollShapeSphere
{
public:
    explicit CountedSphere(int* piDeleted) : OvCollShapeSphere(1.0f), m_piDeleted(piDeleted) {}
    ~CountedSphere() override { ++*m_piDeleted; }
    int* m_piDeleted;
};

// The translation row is written last, so the position holds whatever the rotation call writes
// into the matrix.
OvMatrix44 Placed(float fDegreesY, const OvVector3& t)
{
    OvMatrix44 m;
    m.SetRotationEulerDegrees(OvVector3(0, fDegreesY, 0));
    m.SetRow(3, t);
    return m;
}
}  // namespace

TEST(OvCollisionObjectShapeTest, SetShapeAdoptsWritesBoundsAndDeletesThePreviousShape)
{
    OvCollisionCache::Install();
    RecordingObject object;
    // Placed before a shape exists, so the bounds seen by the hook show that SetShape applies the
    // transform already stored: radius 1 plus a 0.001 margin gives 10 - 1.001 = 8.999.
    object.SetTransform(Placed(0, OvVector3(10, 0, 0)), true);
    int iDeleted = 0;
    auto* pFirst = new CountedSphere(&iDeleted);
    object.SetShape(pFirst);
    EXPECT_EQ(pFirst->GetOwner(), &object);
    EXPECT_EQ(object.GetShape(), pFirst);
    EXPECT_EQ(object.m_iShapeChanges, 1);
    EXPECT_NEAR(object.m_fBoundsMinXAtHook, 10.0f - 1.001f, 1e-5f);

    auto* pSecond = new OvCollShapeBox(OvVector3(1, 2, 3));
    object.SetShape(pSecond);
    EXPECT_EQ(iDeleted, 1);
    EXPECT_EQ(object.m_iShapeChanges, 2);
    EXPECT_EQ(object.GetOwnShape(), pSecond);

    // The override stands in for the own shape while set.
    OvCollShapeSphere other(5.0f);
    // The override is borrowed, unlike the own shape: it lives on the stack, so it has to be
    // cleared before it goes out of scope.
    object.SetShapeOverride(&other);
    EXPECT_EQ(object.GetShape(), &other);
    object.SetShapeOverride(nullptr);
    EXPECT_EQ(object.GetShape(), pSecond);
}

TEST(OvCollisionObjectShapeTest, SetTransformWritesBoundsAndWorldCentreAndTheCollisionMatrixFollowsTheOffset)
{
    OvCollisionCache::Install();
    OvCollisionObject object;
    auto* pBox = new OvCollShapeBox(OvVector3(1, 2, 3));
    pBox->SetLocalOffset(OvVector3(1, 0, 0));
    // The object still has its initial transform, so adopting the shape carries the offset (1, 0,
    // 0) to x 1 in the collision matrix. That is the value the check after the non-updating
    // SetTransform expects to find unchanged.
    object.SetShape(pBox);

    const OvMatrix44 m = Placed(90, OvVector3(5, 6, 7));
    object.SetTransform(m, false);
    const OvCollisionBounds& b = *pBox->GetBounds();
    // The quarter turn about Y swaps the half extents 1 and 3, giving 3.001 along X and 1.001
    // along Z with the margin. Both are measured from the object's position, so the local offset
    // does not shift these bounds.
    EXPECT_NEAR(b.vMax2.x - 5.0f, 3.001f, 1e-5f);
    EXPECT_NEAR(b.vMax.z - 7.0f, 1.001f, 1e-5f);
    const OvVector3 centre = TransformPoint(OvVector3(1, 0, 0), m);
    EXPECT_NEAR(pBox->GetWorldCentre().x, centre.x, 1e-6f);
    EXPECT_NEAR(pBox->GetWorldCentre().z, centre.z, 1e-6f);
    // Without the update flag the collision matrix stays where it was.
    EXPECT_EQ(object.GetCollisionMatrix().m[3][0], 1.0f);

    object.SetTransform(m, true);
    const OvMatrix44& c = object.GetCollisionMatrix();
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(c.m[r][k], m.m[r][k]);
    EXPECT_NEAR(c.m[3][0], centre.x, 1e-6f);
    EXPECT_NEAR(c.m[3][1], centre.y, 1e-6f);
    EXPECT_NEAR(c.m[3][2], centre.z, 1e-6f);
    EXPECT_EQ(object.GetWorldMatrix().m[3][0], 5.0f);
}

TEST(OvCollisionObjectShapeTest, ObjectWithoutShapeKeepsItsCollisionMatrix)
{
    OvCollisionCache::Install();
    OvCollisionObject object;
    object.SetTransform(Placed(30, OvVector3(1, 2, 3)), true);
    EXPECT_EQ(object.GetWorldMatrix().m[3][1], 2.0f);
    EXPECT_EQ(object.GetCollisionMatrix().m[3][1], 0.0f);
}

TEST(OvCollisionObjectShapeTest, DestructionReturnsTheIdAndDeletesTheOwnShape)
{
    OvCollisionCache::Install();
    OvCollisionCache* pCache = OvCollisionCache::Get();
    int iDeleted = 0;
    uint16_t usId;
    {
        OvCollisionObject object;
        usId = object.GetObjectId();
        object.SetShape(new CountedSphere(&iDeleted));
    }
    EXPECT_EQ(iDeleted, 1);
    // The id given back is the next one handed out.
    OvCollisionObject next;
    EXPECT_EQ(next.GetObjectId(), usId);
    EXPECT_GE(pCache->GetNextObjectId(), 1u);
}

TEST(OvCollisionObjectShapeTest, OnlyAnUpdatingTransformOfAShapedObjectInAWorldMovesItsHandle)
{
    OvCollisionCache::Install();
    OvCollisionWorld world;
    OvCollisionObject object;
    world.AddObject(&object);  // shapeless: a zero box at the origin
    ASSERT_NE(object.GetHandle(), -1);
    const OvSAPBroadPhase& rBroadPhase = *world.GetBroadPhase();
    // Looks the edge up through the handle on each call, because an edge's index can change when
    // the axis is sorted again.
    auto minX = [&] {
        const OvSAPHandle& h = rBroadPhase.GetHandle(uint32_t(object.GetHandle()));
        return rBroadPhase.GetEdge(0, h.m_auiMin[0]).m_fPosition;
    };
    object.SetTransform(Placed(0, OvVector3(5, 0, 0)), true);
    EXPECT_EQ(minX(), 0.0f) << "no shape, nothing to move";
    object.SetShape(new OvCollShapeSphere(1));
    EXPECT_NEAR(minX(), 5.0f - 1.001f, 1e-5f) << "adopting a shape places the handle";
    object.SetTransform(Placed(0, OvVector3(8, 0, 0)), false);
    EXPECT_NEAR(minX(), 5.0f - 1.001f, 1e-5f);
    object.SetTransform(Placed(0, OvVector3(9, 0, 0)), true);
    EXPECT_NEAR(minX(), 9.0f - 1.001f, 1e-5f);
    // Through the base of a derived object, as the bodies call it.
    RecordingObject derived;
    world.AddObject(&derived);
    derived.SetShape(new OvCollShapeSphere(1));
    static_cast<OvCollisionObject&>(derived).SetTransform(Placed(0, OvVector3(-4, 0, 0)), true);
    const OvSAPHandle& rDerived = rBroadPhase.GetHandle(uint32_t(derived.GetHandle()));
    EXPECT_NEAR(rBroadPhase.GetEdge(0, rDerived.m_auiMax[0]).m_fPosition, -4.0f + 1.001f, 1e-5f);
    world.RemoveObject(&derived);
    world.RemoveObject(&object);
    // Without a handle there is nothing to move in the broad phase, but the shape's bounds are
    // still rewritten: 2 - 1.001 = 0.999.
    object.SetTransform(Placed(0, OvVector3(2, 0, 0)), true);
    EXPECT_EQ(object.GetHandle(), -1);
    EXPECT_NEAR(object.GetShape()->GetBounds()->vMin.x, 2.0f - 1.001f, 1e-5f) << "out of a world the bounds still follow";
}
