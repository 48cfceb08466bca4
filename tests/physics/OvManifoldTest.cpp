/*
 * Checks contact manifolds: how one is handed out per object pair and key, how contact points are
 * matched, replaced and dropped, and how the pool behind them is recycled and grown. The fixture
 * gives each test a fresh world with three boxes, from which the test takes a manifold; the pool
 * test uses a cache of its own. Contacts are made by hand with Touch or AddContactPoint, so their
 * expected values follow from the poses of the boxes, not from collision detection. Results are
 * read straight from the manifold's fields and from the cache's counts.
 */
#include <gtest/gtest.h>

#include "physics/OvCollisionObject.h"
#include "core/OvMatrix44.h"
#include "physics/OvCollShapeBox.h"
#include "physics/OvCollisionAlgorithm.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvCollisionWorld.h"
#include "physics/OvPersistentManifold.h"

namespace
{
// The rotation is in degrees, and the position goes in row 3 of the matrix.
OvMatrix44 At(float x, float y, float z, float fDegreesY = 0.0f)
{
    OvMatrix44 m;
    m.SetRotationEulerDegrees(OvVector3(0, fDegreesY, 0));
    m.SetRow(3, OvVector3(x, y, z));
    return m;
}

// A world with two boxes A (at the origin) and B (above it) in it.
class OvManifoldTest : public testing::Test
{
protected:
    void SetUp() override
    {
        a.SetShape(new OvCollShapeBox(OvVector3(1, 1, 1)));
        b.SetShape(new OvCollShapeBox(OvVector3(1, 1, 1)));
        c.SetShape(new OvCollShapeBox(OvVector3(1, 1, 1)));
        // The boxes reach 1 from their centres, so B's bottom face is at 1.9 - 1 = 0.9, which is
        // 0.1 inside A's top face at 1. C is not placed, as no test depends on where it is.
        b.SetTransform(At(0, 1.9f, 0), true);
        world.AddObject(&a);
        world.AddObject(&b);
        world.AddObject(&c);
    }
    void TearDown() override
    {
        world.RemoveObject(&a);
        world.RemoveObject(&b);
        world.RemoveObject(&c);
    }
    // A contact on A's top face at (x, 1, z), B's point 0.1 below it, normal down.
    OvContactPoint* Touch(OvContactManifold* m, float x, float z, float fDepth = 0.1f)
    {
        // B is named as the owner of the second point. At the default depth that point is at y =
        // 0.9, exactly on B's bottom face; other depths move the point but not the box.
        return m->AddContactPoint(&b, OvVector3(0, -1, 0), OvVector3(x, 1, z), OvVector3(x, 1 - fDepth, z), fDepth);
    }
    OvContactPairCache& Contacts() { return *world.GetContactPairCache(); }

    // The cache hands out the objects' ids, so it is installed before they are made.
    struct CacheInstaller
    {
        CacheInstaller() { OvCollisionCache::Install(); }
    } installer;
    // Members are built in declaration order and destroyed in reverse, so the installer must stay
    // above the world and the objects, and the objects are gone before the world is.
    OvCollisionWorld world;
    OvCollisionObject a, b, c;
};
}  // namespace

TEST_F(OvManifoldTest, OneManifoldPerUnorderedPairAndKey)
{
    OvContactManifold* m = world.GetManifold(&a, &b, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_pFirst, &a);
    EXPECT_EQ(m->m_pSecond, &b);
    EXPECT_EQ(m->m_pWorld, &world);
    // Asking in the reverse order must find the same manifold without swapping its stored objects,
    // because the direction of the normals depends on which one is first.
    EXPECT_EQ(world.GetManifold(&b, &a, 0), m);
    EXPECT_EQ(m->m_pFirst, &a);
    OvContactManifold* k = world.GetManifold(&b, &a, 3);
    EXPECT_NE(k, world.GetManifold(&a, &b, 0));
    EXPECT_EQ(world.GetManifold(&a, &a, 0), nullptr);
    // Keys 0 and 3 make two pairs. The request for A with itself returned null and must not have
    // left a pair behind.
    EXPECT_EQ(Contacts().GetPairCache().GetCount(), 2u);
}

// Reuse resets the point count and the owners but leaves the old point data in place, so entries
// at or beyond m_uiPointCount must not be read as contacts.
TEST_F(OvManifoldTest, FreedSlotIsReusedWithoutReinitialising)
{
    OvContactManifold* m = world.GetManifold(&a, &b, 0);
    ASSERT_NE(Touch(m, 0.3f, 0.4f), nullptr);
    const OvVector3 vOldLocal = m->m_aPoints[0].m_vLocalA;
    Contacts().RemoveObject(&b);
    EXPECT_EQ(Contacts().GetFreeCount(), 1u);
    OvContactManifold* n = world.GetManifold(&c, &a, 5);
    EXPECT_EQ(n, m);
    EXPECT_EQ(n->m_uiPointCount, 0u);
    EXPECT_EQ(n->m_pFirst, &c);
    EXPECT_EQ(n->m_pSecond, &a);
    EXPECT_EQ(n->m_pWorld, &world);
    EXPECT_EQ(n->m_aPoints[0].m_vLocalA.x, vOldLocal.x);
    EXPECT_EQ(n->m_aPoints[0].m_vLocalA.z, vOldLocal.z);
}

// The first argument of AddContactPoint tells which side is reporting. Here it is A, the
// manifold's first object, so the points trade places and the normal (0, 1, 0) is stored as (0,
// -1, 0), as if (A, B) had been reported.
TEST_F(OvManifoldTest, ContactFromTheReverseSideSwapsPointsAndNormal)
{
    OvContactManifold* m = world.GetManifold(&a, &b, 0);
    // Reported by an algorithm that saw (B, A): its first point is on B.
    OvContactPoint* p = m->AddContactPoint(&a, OvVector3(0, 1, 0), OvVector3(0.2f, 0.9f, 0), OvVector3(0.2f, 1, 0), 0.1f);
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->m_vWorldA.y, 1.0f, 1e-6f);
    EXPECT_NEAR(p->m_vWorldB.y, 0.9f, 1e-6f);
    EXPECT_EQ(p->m_vSolverNormal.y, -1.0f);
    EXPECT_EQ(p->m_vNormal.y, -1.0f);
    EXPECT_NEAR(p->m_fDistance, 0.1f, 1e-6f);
    // The distance is stored a second time in the w of the normal.
    EXPECT_NEAR(p->m_vNormal.w, 0.1f, 1e-6f);
    // rA and rB are offsets from each collision matrix's origin, in world axes.
    EXPECT_NEAR(p->m_vRB.y, 0.9f - 1.9f, 1e-6f);
    // B is not rotated, so its local point equals the world offset: 0.9 - 1.9 = -1.
    EXPECT_NEAR(p->m_vLocalB.y, 0.9f - 1.9f, 1e-6f);
}

// A report close to a stored point refreshes that point. The accumulated normal impulse and
// inverse mass survive, while the friction rows and the age start again from zero.
TEST_F(OvManifoldTest, NearContactUpdatesThePointAndKeepsItsNormalRow)
{
    struct Case
    {
        float dx;
        uint32_t count;
        bool keepsNormalRow;
    };
    // The matching distance is 0.02, bracketed by 0.0199 (same point) and 0.0201 (new point).
    const Case cases[] = {{0.0f, 1, true}, {0.0199f, 1, true}, {0.0201f, 2, false}, {0.5f, 2, false}};
    for (const Case& c : cases)
    {
        OvContactManifold* m = world.GetManifold(&a, &b, 0);
        // The same manifold comes back for each case, so it is emptied by hand.
        m->m_uiPointCount = 0;
        OvContactPoint* p = Touch(m, 0, 0);
        p->m_fNormalInvMass = 2;
        p->m_fNormalImpulse = 3;
        p->m_fFriction1InvMass = p->m_fFriction1Impulse = p->m_fFriction2InvMass = p->m_fFriction2Impulse = 4;
        p->m_uiFlags = 0xFFFFFFFFu;
        p->m_fAge = 1.0f;
        OvContactPoint* q = Touch(m, c.dx, 0, 0.2f);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(m->m_uiPointCount, c.count) << c.dx;
        EXPECT_EQ(q == p, c.keepsNormalRow) << c.dx;
        EXPECT_EQ(q->m_fNormalInvMass, c.keepsNormalRow ? 2.0f : 0.0f) << c.dx;
        EXPECT_EQ(q->m_fNormalImpulse, c.keepsNormalRow ? 3.0f : 0.0f) << c.dx;
        EXPECT_EQ(q->m_fFriction1InvMass + q->m_fFriction1Impulse + q->m_fFriction2InvMass + q->m_fFriction2Impulse, 0.0f);
        EXPECT_EQ(q->m_fAge, 0.0f);
        EXPECT_NEAR(q->m_fDistance, 0.2f, 1e-6f);
        EXPECT_EQ(q->m_DebugColour, OvRGBA(0, 255, 0, 255));
        if (c.keepsNormalRow)
            EXPECT_EQ(q->m_uiFlags, 0xFFFFF9C0u);  // bits 0-5, 9-10 clear, 6-8 set, 11-31 kept
        else
            EXPECT_EQ(q->m_uiFlags & 0x7FFu, 0x1C0u);
    }
}

// The stored points are 0.02 apart, which already counts as two contacts. The third is 0.01 from
// both, and the tie goes to the lower slot.
TEST_F(OvManifoldTest, EqualDistancesMatchTheFirstPoint)
{
    OvContactManifold* m = world.GetManifold(&a, &b, 0);
    OvContactPoint* p0 = Touch(m, -0.01f, 0);
    Touch(m, 0.01f, 0);
    ASSERT_EQ(m->m_uiPointCount, 2u);
    EXPECT_EQ(Touch(m, 0, 0), p0);
}

// A's frame is turned by 90 degrees, so the world offset (0.5, 1, 0.3) has its x and z parts
// exchanged, up to sign, in local space. Comparing a local point with a world offset would give a
// distance of about 0.82, far beyond 0.02, and a second point would appear.
TEST_F(OvManifoldTest, MatchingUsesAsFrameOnARotatedObject)
{
    // A turned a quarter about Y and moved: the same world contact reported
    // again must find the stored point.
    a.SetTransform(At(5, 0, 0, 90.0f), true);
    b.SetTransform(At(5, 1.9f, 0, 90.0f), true);
    OvContactManifold* m = world.GetManifold(&a, &b, 0);
    OvContactPoint* p = m->AddContactPoint(&b, OvVector3(0, -1, 0), OvVector3(5.5f, 1, 0.3f), OvVector3(5.5f, 0.9f, 0.3f), 0.1f);
    p->m_fNormalImpulse = 7;
    OvContactPoint* q = m->AddContactPoint(&b, OvVector3(0, -1, 0), OvVector3(5.5f, 1, 0.3f), OvVector3(5.5f, 0.9f, 0.3f), 0.1f);
    EXPECT_EQ(q, p);
    EXPECT_EQ(m->m_uiPointCount, 1u);
    EXPECT_EQ(q->m_fNormalImpulse, 7.0f);
    EXPECT_NEAR(q->m_vWorldA.x, 5.5f, 1e-5f);
    EXPECT_NEAR(q->m_vWorldA.z, 0.3f, 1e-5f);
}

// Worked through: 0.1 * 0.1 = 0.01, 0.5 * 0.4 = 0.2 and 0.3 * 2 = 0.6. The last shows that a
// coefficient above 1 is not clamped before the product.
TEST_F(OvManifoldTest, CombinedCoefficientsAreProducts)
{
    a.GetShape()->SetSurfaceCoefficients(0.1f, 0.5f, 0.3f);
    b.GetShape()->SetSurfaceCoefficients(0.1f, 0.4f, 2.0f);
    OvContactPoint* p = Touch(world.GetManifold(&a, &b, 0), 0, 0);
    EXPECT_NEAR(p->m_fRestitution, 0.01f, 1e-7f);
    EXPECT_NEAR(p->m_fFriction, 0.2f, 1e-7f);
    EXPECT_NEAR(p->m_fSecondFriction, 0.6f, 1e-7f);
}

TEST_F(OvManifoldTest, FullManifoldKeepsTheDeepestAndTheLargestArea)
{
    struct Case
    {
        float depths[4];
        float newDepth;
        int replaced;
    };
    // Square corners (0,0) (1,0) (1,1) (0,1) on A's top face, new point at (2,2):
    // the candidate areas are 4, 4, 16, 4, so slot 2 goes unless it is the deepest.
    const Case cases[] = {{{0.5f, 0.4f, 0.9f, 0.3f}, 0.1f, 0},
                          {{0.5f, 0.4f, 0.3f, 0.2f}, 2.0f, 2},
                          {{0.5f, 0.4f, 0.3f, 0.2f}, 0.1f, 2}};
    for (const Case& c : cases)
    {
        OvContactManifold* m = world.GetManifold(&a, &b, 0);
        m->m_uiPointCount = 0;
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i)
            Touch(m, corners[i][0] - 0.5f, corners[i][1] - 0.5f, c.depths[i]);
        ASSERT_EQ(m->m_uiPointCount, 4u);
        // The corners were shifted by -0.5 on both axes, so (1.5, 1.5) is the (2, 2) of the area
        // example.
        OvContactPoint* p = Touch(m, 1.5f, 1.5f, c.newDepth);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p - m->m_aPoints, c.replaced);
        EXPECT_EQ(m->m_uiPointCount, 4u);
    }
    // Four points on one line: a fifth on it has no area to gain.
    OvContactManifold* m = world.GetManifold(&a, &b, 0);
    m->m_uiPointCount = 0;
    for (int i = 0; i < 4; ++i)
        Touch(m, -0.9f + 0.5f * float(i), 0, 0.1f);
    // The nearest stored point is at x = 0.6, too far away to match, so this really is a fifth
    // point. It is refused with null, which callers have to expect.
    EXPECT_EQ(Touch(m, 0.95f, 0, 0.05f), nullptr);
    EXPECT_EQ(m->m_uiPointCount, 4u);
}

namespace
{
class CountingCallback : public OvCollisionResultCallback
{
public:
    void OnContactAdded(OvContactManifold*, OvContactPoint* p) override
    {
        ++m_iCalls;
        m_pLast = p;
    }
    int m_iCalls = 0;
    OvContactPoint* m_pLast = nullptr;
};
}  // namespace

TEST_F(OvManifoldTest, ResultCallbackIsToldOfEachPoint)
{
    OvContactManifold* m = world.GetManifold(&a, &b, 0);
    CountingCallback cb;
    m->m_pResultCallback = &cb;
    OvContactPoint* p = Touch(m, 0, 0);
    Touch(m, 0.5f, 0);
    EXPECT_EQ(cb.m_iCalls, 2);
    EXPECT_EQ(p, &m->m_aPoints[0]);
    // The callback lives on this test's stack while the manifold stays in the world's cache, so
    // the pointer is cleared before it dangles.
    m->m_pResultCallback = nullptr;
}

// Each case stores one point, changes one thing and refreshes. Separation drops a point only once
// it has aged: the same gap is kept at age 0. Disabling an object, or both being inactive or both
// static, drops it even at age 0.
TEST_F(OvManifoldTest, RefreshDropsSeparatedDriftedMarkedAndDisabledPoints)
{
    enum Change
    {
        kNone,
        kSeparate,
        kSmallDrift,
        kDrift,
        kFlag,
        kDisable,
        kBothInactive,
        kOneInactive,
        kBothStatic,
    };
    struct Case
    {
        Change change;
        float age;
        bool kept;
    };
    const Case cases[] = {{kNone, 0.1f, true},        {kSeparate, 0.0f, true},   {kSeparate, 0.1f, false},
                          {kSmallDrift, 0.1f, true},  {kDrift, 0.1f, false},     {kFlag, 0.1f, false},
                          {kDisable, 0.0f, false},    {kBothInactive, 0.0f, false}, {kOneInactive, 0.1f, true},
                          {kBothStatic, 0.0f, false}};
    for (const Case& c : cases)
    {
        // Earlier cases may have moved B, and Touch assumes it is at 1.9.
        b.SetTransform(At(0, 1.9f, 0), true);
        OvContactManifold* m = world.GetManifold(&a, &b, 0);
        OvContactPoint* p = Touch(m, 0.2f, 0.2f);
        p->m_fAge = c.age;
        switch (c.change)
        {
        case kSeparate: b.SetTransform(At(0, 2.1f, 0), true); break;
        // A sideways slip of 0.01 is tolerated, one of 0.05 is not.
        case kSmallDrift: b.SetTransform(At(0.01f, 1.9f, 0), true); break;
        case kDrift: b.SetTransform(At(0.05f, 1.9f, 0), true); break;
        case kFlag: p->m_uiFlags |= OV_CONTACT_DROP; break;
        case kDisable: b.SetBroadPhaseEnabled(false); break;
        // States 0 and 4 both count as inactive here; the clean-up below puts both objects back to
        // 2.
        case kBothInactive: a.SetActivationState(0); b.SetActivationState(4); break;
        case kOneInactive: a.SetActivationState(0); break;
        case kBothStatic:
            a.m_uiCollisionFlags |= OV_COLLISION_STATIC;
            b.m_uiCollisionFlags |= OV_COLLISION_STATIC;
            break;
        case kNone: break;
        }
        Contacts().RefreshManifolds();
        // With a single point in the manifold, losing it also removes the pair, so the pair count
        // shows whether the point was kept.
        EXPECT_EQ(Contacts().GetPairCache().GetCount(), c.kept ? 1u : 0u) << int(c.change) << " age " << c.age;
        // Restore and clear.
        b.SetBroadPhaseEnabled(true);
        a.SetActivationState(2);
        b.SetActivationState(2);
        a.m_uiCollisionFlags &= ~OV_COLLISION_STATIC;
        b.m_uiCollisionFlags &= ~OV_COLLISION_STATIC;
        // Removing A frees the manifold, so the next case cannot match a point left by this one.
        Contacts().RemoveObject(&a);
    }
}

// Slot 0 is filled by the last point, x = 0.5, and the middle one stays put. Slot numbers and
// point pointers are therefore not stable across a refresh.
TEST_F(OvManifoldTest, RefreshDropsOnlyTheBadPointAndMovesTheLastIntoItsPlace)
{
    OvContactManifold* m = world.GetManifold(&a, &b, 0);
    Touch(m, -0.5f, 0);
    Touch(m, 0, 0);
    Touch(m, 0.5f, 0);
    for (uint32_t i = 0; i < 3; ++i)
        m->m_aPoints[i].m_fAge = 0.1f;
    m->m_aPoints[0].m_uiFlags |= OV_CONTACT_DROP;
    Contacts().RefreshManifolds();
    ASSERT_EQ(m->m_uiPointCount, 2u);
    EXPECT_NEAR(m->m_aPoints[0].m_vLocalA.x, 0.5f, 1e-6f);
    EXPECT_NEAR(m->m_aPoints[1].m_vLocalA.x, 0.0f, 1e-6f);
}

TEST_F(OvManifoldTest, RemovingAnObjectFreesEveryManifoldItHad)
{
    Touch(world.GetManifold(&a, &b, 0), 0, 0);
    Touch(world.GetManifold(&b, &a, 7), 0, 0);
    world.GetManifold(&c, &a, 0);
    world.GetManifold(&b, &c, 0);
    ASSERT_EQ(Contacts().GetPairCache().GetCount(), 4u);
    // Three of the four manifolds involve A, under different keys and in either position; only (B,
    // C) remains.
    world.RemoveObject(&a);
    EXPECT_EQ(Contacts().GetPairCache().GetCount(), 1u);
    EXPECT_EQ(Contacts().GetFreeCount(), 3u);
    EXPECT_EQ(Contacts().GetPairCache().GetPair(0).m_pFirst, static_cast<OvSAPObject*>(&b));
    // TearDown removes A again, so it has to be back in the world.
    world.AddObject(&a);
}

// The pool grows by the current step, then the step becomes capacity / 2 + 1: capacity 1 gives
// step 1, capacity 2 gives step 2, and the third manifold takes the capacity to 4.
TEST_F(OvManifoldTest, PoolGrowsByItsStepAndKeepsManifolds)
{
    OvContactPairCache cache;
    EXPECT_EQ(cache.GetPoolGrowStep(), 1);
    OvContactManifold* m = cache.GetManifold(&a, &b, &world, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(cache.GetPoolCapacity(), 1u);
    EXPECT_EQ(cache.GetPoolGrowStep(), 1);  // 1 / 2 + 1
    m->m_aPoints[0].m_fDistance = 0.25f;
    cache.GetManifold(&a, &c, &world, 0);
    EXPECT_EQ(cache.GetPoolCapacity(), 2u);
    EXPECT_EQ(cache.GetPoolGrowStep(), 2);
    cache.GetManifold(&b, &c, &world, 0);
    EXPECT_EQ(cache.GetPoolCapacity(), 4u);
    // The value was written at capacity 1 and must survive both growths.
    EXPECT_EQ(cache.GetManifold(&b, &a, &world, 0)->m_aPoints[0].m_fDistance, 0.25f);
    EXPECT_EQ(cache.GetManifold(&b, &c, &world, 0)->m_uiPointCount, 0u);
}
