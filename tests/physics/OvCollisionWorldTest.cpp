/*
 * Drives a collision world through adding, moving, removing and colliding objects. The broad phase
 * files overlapping pairs, and Collide then drops those with no shape, with both sides inactive or
 * with words that refuse each other, and hands the rest to the algorithm its table holds for the
 * two shape kinds. Most tests swap recorders into that table and count calls, so no real contact
 * is computed. Objects take ownership of their shapes and are normally removed from the world
 * before the test ends. The last part checks contact upkeep, listeners and debug drawing.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "physics/OvCollisionObject.h"
#include "core/OvDebugLineSink.h"
#include "core/OvMatrix44.h"
#include "core/OvSpinLock.h"
#include "physics/OvCollShape.h"
#include "physics/OvCollShapeBox.h"
#include "physics/OvCollisionAlgorithm.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvCollisionWorld.h"
#include "physics/OvPersistentManifold.h"
#include "physics/OvPhysicsDebugDrawSink.h"
#include "physics/OvSAPBroadPhase.h"

namespace
{
// A box-bounded shape that reports any kind.
class KindShape : public OvCollShape
{
public:
    explicit KindShape(uint32_t uiKind, float fHalf = 1.0f) : m_uiKind(uiKind), m_fHalf(fHalf) {}
    // Bounds are a cube about the object's position whatever its rotation or kind, so the kind
    // changes only the dispatch and never whether two objects overlap.
    void ComputeBounds(const OvMatrix44& world, OvCollisionBounds& rBounds) const override
    {
        rBounds.SetCentreExtent(world.GetRow(3), OvVector3(m_fHalf, m_fHalf, m_fHalf));
    }
    void GetLocalInertia(float, OvVector3& rOut) const override { rOut = OvVector3(1, 1, 1); }
    uint32_t GetKind() const override { return m_uiKind; }
    uint32_t m_uiKind;
    float m_fHalf;
};

// Records each pair it is given.
class RecordingAlgorithm : public OvCollisionAlgorithm
{
public:
    // Leaves no contact behind, so the only trace of a call is the recorded pair, in the order the
    // world passed it.
    void ProcessCollision(OvCollisionObject* a, OvCollisionObject* b, OvCollisionWorld*) override
    {
        m_Calls.emplace_back(a, b);
    }
    std::vector<std::pair<OvCollisionObject*, OvCollisionObject*>> m_Calls;
};

// Logs broad-phase changes and counts activation questions.
class Object : public OvCollisionObject
{
public:
    // Keeps the order of the notifications as well as their content, so a test can compare the
    // whole history with a list.
    void OnBroadPhaseChanged(OvCollisionWorld* pWorld, bool bIn) override { m_Events.emplace_back(pWorld, bIn); }
    // Counts the question and then gives the base class's answer, so that counting does not change
    // which pairs are processed.
    bool IsInactive() const override
    {
        ++m_iInactiveAsked;
        return OvCollisionObject::IsInactive();
    }
    std::vector<std::pair<OvCollisionWorld*, bool>> m_Events;
    mutable int m_iInactiveAsked = 0;
};

OvMatrix44 At(float x, float y, float z)
{
    OvMatrix44 m;
    m.SetRow(3, OvVector3(x, y, z));
    return m;
}

// The object owns pShape afterwards, so each call needs a newly allocated shape. The transform is
// updating, so an object already in a world gets its handle moved too.
void Place(OvCollisionObject& o, OvCollShape* pShape, float x)
{
    o.SetShape(pShape);
    o.SetTransform(At(x, 0, 0), true);
}

// Puts a recorder in every cell that holds one of the world's three algorithms.
struct Recorders
{
    explicit Recorders(OvCollisionWorld& w)
    {
        // Empty cells stay empty, so a pair of kinds without an algorithm still leads to no call.
        // The world keeps the addresses of these recorders, so they must live through each Collide
        // that follows.
        for (uint32_t r = 0; r < OV_COLLISION_TABLE_SIZE; ++r)
            for (uint32_t c = 0; c < OV_COLLISION_TABLE_SIZE; ++c)
            {
                OvCollisionAlgorithm* p = w.GetAlgorithm(r, c);
                if (p == w.GetConvexConvexAlgorithm())
                    w.SetAlgorithm(r, c, &cc);
                else if (p == w.GetConvexConcaveAlgorithm())
                    w.SetAlgorithm(r, c, &cv);
                else if (p == w.GetGroupAlgorithm())
                    w.SetAlgorithm(r, c, &group);
            }
    }
    size_t Total() const { return cc.m_Calls.size() + cv.m_Calls.size() + group.m_Calls.size(); }
    RecordingAlgorithm cc, cv, group;
};

// Checks the three locks an operation may take: the world's, the broad phase's and the one shared
// by collision objects. One left held would stall a later call that needs it.
void ExpectUnlocked(const OvCollisionWorld& w)
{
    EXPECT_FALSE(w.IsLocked());
    EXPECT_FALSE(w.GetBroadPhase()->IsLocked());
    EXPECT_FALSE(OvCollisionObject::GetGlobalLock().IsLocked());
}

class OvCollisionWorldTest : public testing::Test
{
protected:
    // Runs before each test body, so the cache is there when the first object of the test is
    // constructed.
    void SetUp() override { OvCollisionCache::Install(); }
};
}  // namespace

TEST_F(OvCollisionWorldTest, NewObjectDefaults)
{
    OvCollisionObject o;
    // 0x15 is (2 << 3) | 0x5, which agrees with an activation state of 2 sitting above three low
    // flag bits.
    EXPECT_EQ(o.m_uiCollisionFlags, 0x15u);
    EXPECT_EQ(o.GetActivationState(), 2u);
    EXPECT_TRUE(o.IsBroadPhaseEnabled());
    EXPECT_EQ(o.GetHandle(), -1);
    EXPECT_EQ(o.GetWorld(), nullptr);
    EXPECT_EQ(o.m_uiDeactivation, 0u);
    EXPECT_TRUE(o.IsCollisionObject());
    EXPECT_FALSE(o.IsRay());
}

TEST_F(OvCollisionWorldTest, ActivationStateRules)
{
    OvCollisionObject o;
    o.m_uiCollisionFlags |= OV_COLLISION_STATIC;
    o.m_uiDeactivation = 77;
    // Only a real change of state clears the deactivation word: setting 2 again leaves 77, and
    // going to 3 sets it to 0.
    o.SetActivationState(2);  // the same state keeps the word
    EXPECT_EQ(o.m_uiDeactivation, 77u);
    o.SetActivationState(3);
    EXPECT_EQ(o.m_uiDeactivation, 0u);
    EXPECT_EQ(o.GetActivationState(), 3u);
    EXPECT_EQ(o.m_uiCollisionFlags & 0x7u, 0x7u);  // other bits kept
    o.m_uiDeactivation = 5;
    // 35 & 31 is 3, the state already held, so this counts as no change and the word keeps its 5.
    // The call returns the reduced value, not the one passed in.
    EXPECT_EQ(o.SetActivationState(35), 3u);  // cut to five bits: the same state
    EXPECT_EQ(o.GetActivationState(), 3u);
    EXPECT_EQ(o.m_uiDeactivation, 5u);
    for (uint32_t s = 0; s < 32; ++s)
    {
        o.SetActivationState(s);
        // Of the 32 states that fit in five bits, 0 and 4 alone count as inactive.
        EXPECT_EQ(o.IsInactive(), s == 0 || s == 4) << s;
    }
}

TEST_F(OvCollisionWorldTest, ActivationChangeKeepsTheHandle)
{
    OvCollisionWorld w;
    OvCollisionObject o;
    Place(o, new OvCollShapeBox(OvVector3(1, 1, 1)), 0);
    w.AddObject(&o);
    const int32_t iHandle = o.GetHandle();
    ASSERT_NE(iHandle, -1);
    // State 0 is inactive, yet the object stays in the broad phase: sleeping pairs are passed over
    // in Collide and not by giving up the handle.
    o.SetActivationState(0);
    EXPECT_EQ(o.GetHandle(), iHandle);
    w.RemoveObject(&o);
}

TEST_F(OvCollisionWorldTest, DestroyingAnObjectInAWorldTakesItsHandleAndPairsOut)
{
    OvCollisionWorld w;
    OvCollisionObject kept;
    Place(kept, new OvCollShapeBox(OvVector3(1, 1, 1)), 0);
    w.AddObject(&kept);
    {
        Object gone;
        Place(gone, new OvCollShapeBox(OvVector3(1, 1, 1)), 1);
        w.AddObject(&gone);
        ASSERT_EQ(w.GetBroadPhase()->GetPairCache().GetCount(), 1u);
    }
    // No pair may name the freed object; the collide pass would read it.
    EXPECT_EQ(w.GetBroadPhase()->GetPairCache().GetCount(), 0u);
    // One object has two edges on an axis, a minimum and a maximum, so 2 means that only the kept
    // object is left.
    EXPECT_EQ(w.GetBroadPhase()->GetEdgeCount(0), 2u);
    ExpectUnlocked(w);
    Recorders rec(w);
    w.Collide();
    EXPECT_EQ(rec.Total(), 0u);
    w.RemoveObject(&kept);
}

TEST_F(OvCollisionWorldTest, BroadPhaseMembershipFollowsWorldAndEnabledFlag)
{
    OvCollisionWorld w;
    Object a, b;
    Place(a, new OvCollShapeBox(OvVector3(1, 1, 1)), 0);
    Place(b, new OvCollShapeBox(OvVector3(1, 1, 1)), 1.5f);
    EXPECT_EQ(a.GetHandle(), -1);  // no world, no handle
    // Switching the flag off and on outside a world may not notify anyone, since there is no broad
    // phase to leave or enter.
    a.SetBroadPhaseEnabled(false);
    a.SetBroadPhaseEnabled(true);
    EXPECT_TRUE(a.m_Events.empty());
    w.AddObject(&a);
    w.AddObject(&b);
    ExpectUnlocked(w);
    ASSERT_NE(a.GetHandle(), -1);
    EXPECT_EQ(a.GetWorld(), &w);
    // The boxes reach from -1 to 1 and from 0.5 to 2.5 along X, so they overlap and form one pair.
    EXPECT_EQ(w.GetBroadPhase()->GetPairCache().GetCount(), 1u);

    a.SetBroadPhaseEnabled(false);
    ExpectUnlocked(w);
    EXPECT_EQ(a.GetHandle(), -1);
    EXPECT_FALSE(a.IsBroadPhaseEnabled());
    EXPECT_EQ(w.GetBroadPhase()->GetPairCache().GetCount(), 0u);
    EXPECT_EQ(w.GetBroadPhase()->GetEdgeCount(0), 2u);

    // Moved while out; re-added with the shape's current bounds.
    a.SetTransform(At(10, 0, 0), true);
    a.SetBroadPhaseEnabled(true);
    ASSERT_NE(a.GetHandle(), -1);
    EXPECT_EQ(w.GetBroadPhase()->GetPairCache().GetCount(), 0u);
    const OvSAPHandle& h = w.GetBroadPhase()->GetHandle(uint32_t(a.GetHandle()));
    EXPECT_NEAR(w.GetBroadPhase()->GetEdge(0, h.m_auiMin[0]).m_fPosition, 10.0f - 1.001f, 1e-5f);
    // SetTransform moves the handle.
    a.SetTransform(At(2, 0, 0), true);
    // At x 2 the box covers 1 to 3 and meets the other one again, so the pair comes back without a
    // call to Collide.
    EXPECT_EQ(w.GetBroadPhase()->GetPairCache().GetCount(), 1u);

    w.RemoveObject(&a);
    ExpectUnlocked(w);
    EXPECT_EQ(a.GetWorld(), nullptr);
    EXPECT_EQ(a.GetHandle(), -1);
    EXPECT_EQ(w.GetBroadPhase()->GetPairCache().GetCount(), 0u);
    // Four entries, for adding, disabling, enabling and removing. The two moves in between leave
    // none, since they change the handle's place and not its membership.
    const std::vector<std::pair<OvCollisionWorld*, bool>> expected = {
        {&w, true}, {&w, false}, {&w, true}, {&w, false}};
    EXPECT_EQ(a.m_Events, expected);
    w.RemoveObject(&b);
}

TEST_F(OvCollisionWorldTest, DisabledObjectIsAddedWithoutHandleAndShapelessSitsAtTheOrigin)
{
    OvCollisionWorld w;
    Object off, shapeless, around;
    off.SetBroadPhaseEnabled(false);
    Place(around, new OvCollShapeBox(OvVector3(1, 1, 1)), 0.5f);
    w.AddObject(&off);
    EXPECT_EQ(off.GetHandle(), -1);
    // A disabled object is still told that it joined the world, but with false, as it has no
    // handle there.
    EXPECT_EQ(off.m_Events, (std::vector<std::pair<OvCollisionWorld*, bool>>{{&w, false}}));
    w.AddObject(&around);
    w.AddObject(&shapeless);
    EXPECT_NE(shapeless.GetHandle(), -1);
    // The shapeless object's handle is a zero box at the origin, which lies inside the other box's
    // span of -0.5 to 1.5 along X, so a pair is filed even though there is no shape to collide.
    EXPECT_EQ(w.GetBroadPhase()->GetPairCache().GetCount(), 1u);
    // The pair of a shapeless object is skipped by the collide pass.
    Recorders rec(w);
    w.Collide();
    EXPECT_EQ(rec.Total(), 0u);
    ExpectUnlocked(w);
    // Given a shape, its handle takes the shape's bounds.
    shapeless.SetTransform(At(30, 0, 0), false);
    // The move to x 30 was not an updating one, so the handle stayed at the origin until now.
    // Adopting the shape places it from the stored transform, which ends the overlap.
    shapeless.SetShape(new OvCollShapeBox(OvVector3(1, 1, 1)));
    EXPECT_EQ(w.GetBroadPhase()->GetPairCache().GetCount(), 0u);
    shapeless.SetTransform(At(1, 0, 0), true);
    EXPECT_EQ(w.GetBroadPhase()->GetPairCache().GetCount(), 1u);
    w.Collide();
    EXPECT_EQ(rec.cc.m_Calls.size(), 1u);
    for (Object* p : {&off, &shapeless, &around})
        w.RemoveObject(p);
    EXPECT_TRUE(w.GetObjects().empty());
}

TEST_F(OvCollisionWorldTest, DispatchTableAsBuilt)
{
    OvCollisionWorld w;
    OvCollisionAlgorithm* CC = w.GetConvexConvexAlgorithm();
    OvCollisionAlgorithm* CV = w.GetConvexConcaveAlgorithm();
    OvCollisionAlgorithm* G = w.GetGroupAlgorithm();
    ASSERT_TRUE(CC && CV && G && CC != CV && CV != G && CC != G);
    // Rows and columns are shape kinds, and the table is symmetric. Kinds 0 to 3 go to
    // convex-convex with one another and to convex-concave against kind 4. Kind 5 takes the group
    // algorithm against everything, itself included. Two shapes of kind 4 have no algorithm, and
    // kind 6 has one only against kind 5.
    OvCollisionAlgorithm* const expected[7][7] = {
        {CC, CC, CC, CC, CV, G, nullptr},  {CC, CC, CC, CC, CV, G, nullptr},
        {CC, CC, CC, CC, CV, G, nullptr},  {CC, CC, CC, CC, CV, G, nullptr},
        {CV, CV, CV, CV, nullptr, G, nullptr}, {G, G, G, G, G, G, G},
        {nullptr, nullptr, nullptr, nullptr, nullptr, G, nullptr},
    };
    for (uint32_t r = 0; r < 7; ++r)
        for (uint32_t c = 0; c < 7; ++c)
            EXPECT_EQ(w.GetAlgorithm(r, c), expected[r][c]) << r << "," << c;
}

TEST_F(OvCollisionWorldTest, CollideDispatchesByShapeKinds)
{
    struct Case
    {
        uint32_t kindA, kindB;
        int expected;  // 0 none, 1 CC, 2 CV, 3 group
    };
    // Both orders of a mixed pair are covered, such as {0, 4} and {4, 2}. The row {4, 4} overlaps
    // like the others but must reach no recorder, because its cell is empty.
    const Case cases[] = {{0, 2, 1}, {3, 1, 1}, {0, 4, 2}, {4, 2, 2}, {4, 4, 0},
                          {5, 0, 3}, {4, 5, 3}, {5, 5, 3}, {5, 4, 3}};
    for (const Case& c : cases)
    {
        // The world, its recorders and the objects are new for each case, so the counts belong to
        // one pair alone.
        OvCollisionWorld w;
        Recorders rec(w);
        OvCollisionObject a, b;
        Place(a, new KindShape(c.kindA), 0);
        Place(b, new KindShape(c.kindB), 1);
        w.AddObject(&a);
        w.AddObject(&b);
        w.Collide();
        ExpectUnlocked(w);
        EXPECT_EQ(rec.cc.m_Calls.size(), c.expected == 1 ? 1u : 0u) << c.kindA << "," << c.kindB;
        EXPECT_EQ(rec.cv.m_Calls.size(), c.expected == 2 ? 1u : 0u) << c.kindA << "," << c.kindB;
        EXPECT_EQ(rec.group.m_Calls.size(), c.expected == 3 ? 1u : 0u) << c.kindA << "," << c.kindB;
        w.RemoveObject(&a);
        w.RemoveObject(&b);
    }
}

TEST_F(OvCollisionWorldTest, StaticPairsAreNeverFiled)
{
    OvCollisionWorld w;
    Recorders rec(w);
    OvCollisionObject s1, s2, d;
    s1.m_uiCollisionFlags |= OV_COLLISION_STATIC;
    s2.m_uiCollisionFlags |= OV_COLLISION_STATIC;
    Place(s1, new OvCollShapeBox(OvVector3(1, 1, 1)), 0);
    Place(s2, new OvCollShapeBox(OvVector3(1, 1, 1)), 1);
    Place(d, new OvCollShapeBox(OvVector3(1, 1, 1)), 10);
    w.AddObject(&s1);
    w.AddObject(&s2);
    w.AddObject(&d);
    EXPECT_EQ(w.GetBroadPhase()->GetPairCache().GetCount(), 0u);
    d.SetTransform(At(0.5f, 0, 0), true);
    // At x 0.5 the moving box overlaps both static ones, giving two pairs. The static boxes
    // overlap each other as well, and filing that pair would make it three.
    EXPECT_EQ(w.GetBroadPhase()->GetPairCache().GetCount(), 2u);
    w.Collide();
    EXPECT_EQ(rec.cc.m_Calls.size(), 2u);
    for (auto* p : {&s1, &s2, &d})
        w.RemoveObject(p);
}

TEST_F(OvCollisionWorldTest, InactivePairsAreSkippedAskingTheSecondOnlyWhenNeeded)
{
    struct Case
    {
        uint32_t stateFirst, stateSecond;
        bool processed;
        int secondAsked;
    };
    // A pair is dropped only when both sides are inactive. If the first is active the second need
    // not be asked, hence the 0 in the row {2, 0}. When the first is in state 0 or 4, the second
    // decides: 2 and 3 keep the pair and 4 drops it.
    const Case cases[] = {{2, 0, true, 0}, {0, 2, true, 1}, {0, 4, false, 1}, {4, 4, false, 1}, {4, 3, true, 1}};
    for (const Case& c : cases)
    {
        OvCollisionWorld w;
        Recorders rec(w);
        Object a, b;
        Place(a, new OvCollShapeBox(OvVector3(1, 1, 1)), 0);
        Place(b, new OvCollShapeBox(OvVector3(1, 1, 1)), 1);
        w.AddObject(&a);
        w.AddObject(&b);
        ASSERT_EQ(w.GetBroadPhase()->GetPairCache().GetCount(), 1u);
        const OvOverlappingPair& rPair = w.GetBroadPhase()->GetPairCache().GetPair(0);
        // Which object comes first in the pair is up to the broad phase, so it is read from the
        // pair, and the states are then given out by role. The cast goes down in two steps, from
        // the broad-phase base to the collision object and on to the test class.
        Object* pFirst = static_cast<Object*>(static_cast<OvCollisionObject*>(rPair.m_pFirst));
        Object* pSecond = pFirst == &a ? &b : &a;
        pFirst->SetActivationState(c.stateFirst);
        pSecond->SetActivationState(c.stateSecond);
        // Cleared after the states are set, so that only the questions asked by Collide are
        // counted.
        pFirst->m_iInactiveAsked = pSecond->m_iInactiveAsked = 0;
        w.Collide();
        EXPECT_EQ(rec.cc.m_Calls.size(), c.processed ? 1u : 0u) << c.stateFirst << "," << c.stateSecond;
        EXPECT_EQ(pFirst->m_iInactiveAsked, 1);
        EXPECT_EQ(pSecond->m_iInactiveAsked, c.secondAsked) << c.stateFirst << "," << c.stateSecond;
        w.RemoveObject(&a);
        w.RemoveObject(&b);
    }
}

TEST_F(OvCollisionWorldTest, GroupAndMaskWordsGateCollisionAndFindAlgorithm)
{
    struct Case
    {
        uint32_t groupA, maskA, groupB, maskB;
        bool collide;
    };
    // Each mask must accept the other side's group. In {2, 0x4, 4, 0x2} both 0x4 & 4 and 0x2 & 2
    // are set. The next row fails because 0x1 & 2 is 0, and the last because 0x1 & 4 is 0, so one
    // refusal is enough.
    const Case cases[] = {{1, 0xFFFFFFFF, 1, 0xFFFFFFFF, true}, {1, 0, 1, 0xFFFFFFFF, false},
                          {1, 0xFFFFFFFF, 1, 0, false},         {2, 0x4, 4, 0x2, true},
                          {2, 0x4, 4, 0x1, false},              {2, 0x1, 4, 0x2, false}};
    for (const Case& c : cases)
    {
        OvCollisionWorld w;
        Recorders rec(w);
        OvCollisionObject a, b;
        auto* pA = new OvCollShapeBox(OvVector3(1, 1, 1));
        auto* pB = new OvCollShapeBox(OvVector3(1, 1, 1));
        pA->SetCollisionGroup(c.groupA);
        pA->SetCollisionMask(c.maskA);
        pB->SetCollisionGroup(c.groupB);
        pB->SetCollisionMask(c.maskB);
        Place(a, pA, 0);
        Place(b, pB, 1);
        w.AddObject(&a);
        w.AddObject(&b);
        w.Collide();
        EXPECT_EQ(rec.cc.m_Calls.size(), c.collide ? 1u : 0u);
        // FindAlgorithm applies the same test of groups and masks to the bare shapes, and the
        // order of its arguments may not matter.
        EXPECT_EQ(w.FindAlgorithm(pA, pB), c.collide ? &rec.cc : nullptr);
        EXPECT_EQ(w.FindAlgorithm(pB, pA), c.collide ? &rec.cc : nullptr);
        w.RemoveObject(&a);
        w.RemoveObject(&b);
    }
}

TEST_F(OvCollisionWorldTest, RemovingAnObjectNotInTheListStillClearsItsState)
{
    OvCollisionWorld w1, w2;
    OvCollisionObject a, b;
    Place(a, new OvCollShapeBox(OvVector3(1, 1, 1)), 0);
    Place(b, new OvCollShapeBox(OvVector3(1, 1, 1)), 1);
    w1.AddObject(&a);
    w1.AddObject(&b);
    // Asking for the manifold creates it in w2, although both objects belong to w1. It gives w2
    // some state about a that its RemoveObject has to clear.
    ASSERT_NE(w2.GetManifold(&a, &b, 0), nullptr);
    w2.RemoveObject(&a);
    ExpectUnlocked(w2);
    EXPECT_EQ(w2.GetContactPairCache()->GetPairCache().GetCount(), 0u);
    EXPECT_EQ(w2.GetContactPairCache()->GetFreeCount(), 1u);
    // The handle was in w1, so the removal must go through the world the object names and not
    // through the one it was called on.
    EXPECT_EQ(a.GetHandle(), -1);
    EXPECT_EQ(a.GetWorld(), nullptr);
    EXPECT_EQ(w1.GetObjects().size(), 2u);  // its list was not touched
    EXPECT_EQ(w1.GetBroadPhase()->GetPairCache().GetCount(), 0u);
    w1.RemoveObject(&b);
    // The object names no world by now, but w1 still lists it, so this call is what takes it out
    // of that list.
    w1.RemoveObject(&a);
    EXPECT_TRUE(w1.GetObjects().empty());
}

TEST_F(OvCollisionWorldTest, AddingTwiceIsRefused)
{
    OvCollisionWorld w;
    OvCollisionObject a;
    w.AddObject(&a);
    // The refusal is reported on stderr and not by a return value, so the output is captured
    // around the second call.
    testing::internal::CaptureStderr();
    w.AddObject(&a);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("AddObject"), std::string::npos);
    EXPECT_EQ(w.GetObjects().size(), 1u);
    ExpectUnlocked(w);
    w.RemoveObject(&a);
}

namespace
{
class Listener : public OvCollisionObject
{
public:
    // This answer makes AddObject put the object in the world's listener list as well, and
    // RemoveObject has to take it out of there again.
    bool IsWorldListener() const override { return true; }
    void OnWorldCollided(OvCollisionWorld* pWorld) override { m_pCollided = pWorld; }
    OvCollisionWorld* m_pCollided = nullptr;
};

// Adds one contact for each pair it is given.
class ContactAlgorithm : public OvCollisionAlgorithm
{
public:
    void ProcessCollision(OvCollisionObject* a, OvCollisionObject* b, OvCollisionWorld* w) override
    {
        // The manifold for the pair comes from the world's contact cache, so the contact added
        // here is still there after Collide returns.
        OvContactManifold* m = w->GetManifold(a, b, 0);
        m->AddContactPoint(b, OvVector3(0, 1, 0), OvVector3(0, 0, 0), OvVector3(0, -0.1f, 0), 0.1f);
    }
};
}  // namespace

TEST_F(OvCollisionWorldTest, CollideTellsListenersAndRefreshesManifolds)
{
    OvCollisionWorld w;
    ContactAlgorithm contact;
    // Two boxes dispatch through cell (0, 0), so replacing this one entry is enough to catch the
    // pair of a and b.
    w.SetAlgorithm(0, 0, &contact);
    Listener l;
    OvCollisionObject a, b;
    Place(a, new OvCollShapeBox(OvVector3(1, 1, 1)), 0);
    Place(b, new OvCollShapeBox(OvVector3(1, 1, 1)), 1);
    w.AddObject(&l);
    w.AddObject(&a);
    w.AddObject(&b);
    EXPECT_EQ(w.GetListeners().size(), 1u);
    w.Collide();
    EXPECT_EQ(l.m_pCollided, &w);
    OvContactPairCache* pContacts = w.GetContactPairCache();
    ASSERT_EQ(pContacts->GetPairCache().GetCount(), 1u);
    // Disabling one object drops its points at the next refresh, and the manifold.
    w.SetAlgorithm(0, 0, nullptr);
    // The cell has been emptied, so no new contact can be added and only the refresh inside the
    // next Collide can change the manifold. Its last point goes, and the manifold moves to the
    // free list, which then holds one.
    b.SetBroadPhaseEnabled(false);
    w.Collide();
    EXPECT_EQ(pContacts->GetPairCache().GetCount(), 0u);
    EXPECT_EQ(pContacts->GetFreeCount(), 1u);
    w.RemoveObject(&l);
    EXPECT_TRUE(w.GetListeners().empty());
    w.RemoveObject(&a);
    w.RemoveObject(&b);
}

namespace
{
class LineRecorder : public OvDebugLineSink
{
public:
    // Adds up the points over all calls, so the total does not depend on how the lines are split
    // into batches.
    void DrawLineList(uint32_t colour, const OvVector3*, uint32_t count) override
    {
        m_Colours.insert(colour);
        m_uiPoints += count;
    }
    std::set<uint32_t> m_Colours;
    uint32_t m_uiPoints = 0;
};

class BoxRecorder : public OvPhysicsDebugDrawSink
{
public:
    // Keeps the colour and the X of the translation only. The remaining overrides of this sink do
    // nothing or return neutral values, as the drawing of a box is the one thing checked.
    void DrawBox(const OvMatrix44& world, float, float, float, int, int, int, int, uint32_t uiColour, int,
                 int) override
    {
        m_Colours.push_back(uiColour);
        m_fX = world.m[3][0];
    }
    void DrawSphere(uint32_t, const OvMatrix44&, float, uint32_t) override {}
    void DrawCylinder(uint32_t, const OvMatrix44&, float, float) override {}
    bool AddPrims(OvNodeBase*, uint32_t, uint32_t, uint32_t, OvPhysicsPrimStream&, uint32_t) override { return false; }
    void Commit(OvPhysicsPrimStream&, uint32_t, uint32_t, int32_t) override {}
    void SetWorldMatrix(const OvMatrix44&) override {}
    OvVector3 GetCameraViewAxis() override { return OvVector3(0, 0, 1); }
    uint32_t GetHighlightWord() override { return 0; }
    OvNodeBase* TakeTemporaryMaterial(uint32_t**) override { return nullptr; }
    std::vector<uint32_t> m_Colours;
    float m_fX = 0;
};
}  // namespace

TEST_F(OvCollisionWorldTest, DebugDrawPicksTheBoxColourInOrder)
{
    struct Case
    {
        uint32_t mask;
        bool isStatic;
        uint32_t state;
        uint32_t colour;
    };
    // The first two rows are also in state 0, which is inactive, and the first is static as well.
    // They therefore pin the order: mask 0 wins over static, and static wins over inactive.
    const Case cases[] = {
        {0, true, 0, 0xFFFFFF00u},          // yellow: mask 0 first
        {1, true, 0, 0xFFFF8000u},          // orange: static before inactive
        {1, false, 4, 0xFFFF0000u},         // red: inactive
        {1, false, 2, 0xFF00FF00u},         // green
    };
    for (const Case& c : cases)
    {
        LineRecorder lines;
        BoxRecorder boxes;
        // The sinks are set globally and the recorders are local, so the old ones are kept and put
        // back before the recorders go out of scope.
        OvDebugLineSink* pOldSink = SetDebugLineSink(&lines);
        OvPhysicsDebugDrawSink* pOldDraw = OvSetPhysicsDebugDraw(&boxes);
        OvCollisionObject o;
        auto* pShape = new OvCollShapeBox(OvVector3(1, 1, 1));
        pShape->SetCollisionMask(c.mask);
        Place(o, pShape, 3);
        if (c.isStatic)
            o.m_uiCollisionFlags |= OV_COLLISION_STATIC;
        o.SetActivationState(c.state);
        o.DebugDraw(true, nullptr);
        EXPECT_EQ(lines.m_Colours, std::set<uint32_t>{c.colour});
        // The outline of a box has 12 edges with two points each, which makes 24.
        EXPECT_EQ(lines.m_uiPoints, 24u);
        // The shape draws itself in the object's debug colour when none is given.
        ASSERT_EQ(boxes.m_Colours.size(), 1u);
        EXPECT_EQ(boxes.m_Colours[0], 0xFF808080u);
        EXPECT_EQ(boxes.m_fX, 3.0f);
        const uint32_t uiGiven = 0x12345678u;
        // With false the outline is left out, so the line total stays at 24, while the shape is
        // drawn a second time in the colour passed in.
        o.DebugDraw(false, &uiGiven);
        EXPECT_EQ(lines.m_uiPoints, 24u);
        ASSERT_EQ(boxes.m_Colours.size(), 2u);
        EXPECT_EQ(boxes.m_Colours[1], uiGiven);
        OvSetPhysicsDebugDraw(pOldDraw);
        SetDebugLineSink(pOldSink);
    }
    LineRecorder lines;
    BoxRecorder boxes;
    OvDebugLineSink* pOldSink = SetDebugLineSink(&lines);
    OvPhysicsDebugDrawSink* pOldDraw = OvSetPhysicsDebugDraw(&boxes);
    OvCollisionObject shapeless;
    // Without a shape there are no bounds to outline and nothing to draw, even when the outline is
    // asked for.
    shapeless.DebugDraw(true, nullptr);
    EXPECT_EQ(lines.m_uiPoints, 0u);
    EXPECT_TRUE(boxes.m_Colours.empty());
    OvSetPhysicsDebugDraw(pOldDraw);
    SetDebugLineSink(pOldSink);
}
