// The penetration query: arena, direction cache, the GJK reductions and the
// answers of GJK + EPA against analytic depths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "OvGJKTestShapes.h"
#include "physics/OvCollShapeBox.h"
#include "physics/OvCollShapeCylinder.h"
#include "physics/OvCollShapeSphere.h"
#include "physics/OvCollisionArena.h"
#include "physics/OvCollisionGJK.h"
#include "physics/OvCollisionGJKPenetration.h"

namespace
{
// NaN fails every ordered comparison, so it shows which way a range check falls.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Next multiple of 16: 20 gives 32, and 16 stays 16. Queries are expected to leave the arena at
// this value, because their mark is placed at an aligned offset and popping it returns there.
uint32_t RoundUp16(uint32_t u)
{
    return (u + 15u) & ~15u;
}

// An arena over a block inside the same object, so the object must outlive every pointer handed
// out. uiCapacity may not exceed the 256 bytes of the block.
struct BorrowedArena
{
    alignas(16) unsigned char m_aBlock[256];
    OvCollisionArena m_Arena;
    explicit BorrowedArena(uint32_t uiCapacity) { m_Arena.Borrow(m_aBlock, uiCapacity); }
};
}  // namespace

// --- Arena -----------------------------------------------------------------------------

TEST(OvGJKArena, AllocateSucceedsOnlyStrictlyBelowCapacity)
{
    struct Case
    {
        uint32_t uiUsedBefore;  // bytes allocated first
        uint32_t uiRequest;
        bool bFits;
    };
    // A request starts at the used count rounded up to 16 and must end strictly below 64. After 1
    // byte the start is 16: 47 more end at 63 and fit, 48 end at 64 and do not.
    const Case aCases[] = {
        {0, 63, true}, {0, 64, false}, {0, 65, false}, {1, 47, true}, {1, 48, false}, {16, 47, true}, {16, 48, false},
    };
    for (const Case& c : aCases)
    {
        BorrowedArena a(64);
        if (c.uiUsedBefore)
        {
            ASSERT_NE(a.m_Arena.Allocate(c.uiUsedBefore), nullptr);
        }
        void* p = a.m_Arena.Allocate(c.uiRequest);
        EXPECT_EQ(p != nullptr, c.bFits) << c.uiUsedBefore << " + " << c.uiRequest;
        if (p)
        {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16u, 0u);
            // The used count ends exactly at the request's last byte. Padding is added only when
            // the next allocation is placed.
            EXPECT_EQ(a.m_Arena.GetUsed(), RoundUp16(c.uiUsedBefore) + c.uiRequest);
        }
    }
}

TEST(OvGJKArena, MarksTakeEightBytesAndPopOnlyTheCurrentOne)
{
    BorrowedArena a(256);
    OvCollisionArena& arena = a.m_Arena;
    ASSERT_NE(arena.Allocate(20), nullptr);
    void* m1 = arena.PushMark();
    ASSERT_NE(m1, nullptr);
    // 20 bytes round up to 32, where the 8-byte mark goes.
    EXPECT_EQ(arena.GetUsed(), 32u + 8u);
    ASSERT_NE(arena.Allocate(5), nullptr);
    void* m2 = arena.PushMark();
    ASSERT_NE(m2, nullptr);
    // 5 bytes placed at 48 end at 53, so the second mark goes to 64.
    EXPECT_EQ(arena.GetUsed(), 64u + 8u);
    ASSERT_NE(arena.Allocate(30), nullptr);

    // m2 is now the newest mark, and 30 bytes lie above it. Marks must be popped newest first.
    const uint32_t uiUsed = arena.GetUsed();
    arena.PopMark(m1);  // not the current mark: nothing happens
    EXPECT_EQ(arena.GetUsed(), uiUsed);
    EXPECT_EQ(arena.GetCurrentMark(), m2);

    arena.PopMark(m2);
    // Popping returns to the mark's own offset, 64, not to the 53 bytes used before it was pushed.
    // It also makes the previous mark current again.
    EXPECT_EQ(arena.GetUsed(), 64u);
    EXPECT_EQ(arena.GetCurrentMark(), m1);
    arena.PopMark(m1);
    EXPECT_EQ(arena.GetUsed(), 32u);
    EXPECT_EQ(arena.GetCurrentMark(), nullptr);
    // Popping null with no mark left changes nothing. The padding after the first 20 bytes stays
    // counted.
    arena.PopMark(nullptr);
    EXPECT_EQ(arena.GetUsed(), 32u);
}

TEST(OvGJKArena, ReleaseAtExitFreesOnlyAnIdleOwnedBlock)
{
    OvCollisionArena owned;
    ASSERT_TRUE(owned.EnsureBlock());
    EXPECT_EQ(owned.GetCapacity(), 1048576u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(owned.GetBase()) % 16u, 0u);
    // The mark makes the used count non-zero, which is what holds back the release.
    void* pMark = owned.PushMark();
    owned.ReleaseAtExit();
    EXPECT_NE(owned.GetBase(), nullptr);  // still in use
    owned.PopMark(pMark);
    // The mark was the first thing in the arena, at offset 0, so popping it leaves the arena
    // empty.
    EXPECT_EQ(owned.GetUsed(), 0u);
    owned.ReleaseAtExit();
    EXPECT_EQ(owned.GetBase(), nullptr);
    EXPECT_EQ(owned.GetUsed(), 0u);

    // This block is a member of the fixture, so the arena must not free it even though nothing is
    // allocated.
    BorrowedArena borrowed(64);
    EXPECT_TRUE(borrowed.m_Arena.IsBorrowed());
    borrowed.m_Arena.ReleaseAtExit();
    EXPECT_EQ(borrowed.m_Arena.GetBase(), borrowed.m_aBlock);
}

// --- Direction cache ---------------------------------------------------------------------

TEST(OvGJKDirectionCache, SaturatingConversionAndKnownBuckets)
{
    // A plain C++ cast from float to unsigned is undefined for NaN, for -5 and for values of 2^32
    // and up, so each of these needs a fixed answer.
    EXPECT_EQ(OvSaturateToU32(kNaN), 0u);
    EXPECT_EQ(OvSaturateToU32(-5.0f), 0u);
    EXPECT_EQ(OvSaturateToU32(-0.0f), 0u);
    EXPECT_EQ(OvSaturateToU32(3.7f), 3u);
    EXPECT_EQ(OvSaturateToU32(4294967040.0f), 4294967040u);  // largest float below 2^32
    // 2^32 is one more than the largest 32-bit value, so saturation starts here.
    EXPECT_EQ(OvSaturateToU32(4294967296.0f), 0xFFFFFFFFu);
    EXPECT_EQ(OvSaturateToU32(1e30f), 0xFFFFFFFFu);
    EXPECT_EQ(OvSaturateToU32(std::numeric_limits<float>::infinity()), 0xFFFFFFFFu);

    // Reference with 64-bit arithmetic: ((key * 169639) mod 2^32) mod 64.
    auto Reference = [](uint64_t uiKey) { return uint32_t(((uiKey * 169639u) & 0xFFFFFFFFu) % 64u); };
    struct Case
    {
        OvVector3 d;
        uint32_t uiBucket;
    };
    // Only the low six bits of the product count. For (1, 0, 0) the key is 15461, which is 37 mod
    // 64, and the multiplier is 39 mod 64; 37 * 39 = 1443 = 22 * 64 + 35. NaN and negative
    // components give key 0, a huge one saturates, and the keys of two components are combined
    // with XOR.
    const Case aCases[] = {
        {OvVector3(1, 0, 0), 35},
        {OvVector3(-1, 0, 0), 0},
        {OvVector3(0, 1, 0), 61},
        {OvVector3(0, 0, 1), 55},
        {OvVector3(kNaN, 0, 0), Reference(0)},
        {OvVector3(0, -2, 0), Reference(0)},
        {OvVector3(1e6f, 0, 0), Reference(0xFFFFFFFFu)},
        {OvVector3(1, 1, 0), Reference(15461u ^ 83003u)},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(OvDirectionBucket(c.d), c.uiBucket) << c.d.x << " " << c.d.y << " " << c.d.z;
}

TEST(OvGJKDirectionCache, RepeatedDirectionEndsTheSearch)
{
    OvCollisionArena& arena = OvCollisionArena::Get();
    ASSERT_TRUE(arena.EnsureBlock());
    const uint32_t uiBefore = arena.GetUsed();
    OvCollShapeBox a(OvVector3(1, 1, 1));
    OvCollShapeBox b(OvVector3(1, 1, 1));
    {
        // Creating the state takes a mark in the shared arena, which is popped by hand at the end
        // of this block.
        OvCollisionGJK gjk(&arena, &a, OvMatrix44::Identity, &b, OvGJKTranslation(OvVector3(0.5f, 0, 0)));
        gjk.m_vRay = OvVector3(0, 1, 0);
        EXPECT_TRUE(gjk.AddSupport());
        EXPECT_EQ(gjk.m_iOrder, 0);
        gjk.m_vRay = OvVector3(0, 0, 1);
        EXPECT_TRUE(gjk.AddSupport());
        EXPECT_EQ(gjk.m_iOrder, 1);
        gjk.m_vRay = OvVector3(0, 1, 0);
        // The repeat is refused and the order drops by one, so the newest vertex is given up.
        EXPECT_FALSE(gjk.AddSupport());
        EXPECT_EQ(gjk.m_iOrder, 0);
        // Equal values with a different bit pattern (-0) still match.
        gjk.m_vRay = OvVector3(-0.0f, 1, 0);
        // -0 and 0 compare equal as floats and also saturate to the same key, so the lookup
        // reaches the same bucket. This second refusal lowers the order from 0 to -1.
        EXPECT_FALSE(gjk.AddSupport());
        EXPECT_EQ(gjk.m_iOrder, -1);
        arena.PopMark(gjk.m_pMark);
    }
    EXPECT_EQ(arena.GetUsed(), RoundUp16(uiBefore));
}

// --- Reductions ---------------------------------------------------------------------------

namespace
{
// A GJK state over two boxes whose simplex the tests write directly; r carries a tag.
struct ReductionFixture
{
    // The boxes come before gjk because members are built in declaration order and gjk is given
    // their addresses. The shared arena needs its block before a fixture is made, hence the
    // EnsureBlock call at the top of each test.
    OvCollShapeBox a{OvVector3(1, 1, 1)};
    OvCollShapeBox b{OvVector3(1, 1, 1)};
    OvCollisionGJK gjk{&OvCollisionArena::Get(), &a, OvMatrix44::Identity, &b, OvMatrix44::Identity};

    // Only the current mark can be popped, so fixtures that overlap in lifetime must be destroyed
    // in reverse order.
    ~ReductionFixture() { OvCollisionArena::Get().PopMark(gjk.m_pMark); }
    // Points are given oldest first, so the newest vertex is last, as the reductions expect. The
    // order is the count less one: two points give order 1.
    void Set(std::initializer_list<OvVector3> points)
    {
        int i = 0;
        for (const OvVector3& p : points)
        {
            gjk.m_aSimplex[i].w = p;
            gjk.m_aSimplex[i].r = OvVector3(float(i), 0, 0);
            ++i;
        }
        gjk.m_iOrder = i - 1;
    }
    // Gives the index a vertex had in Set, which shows what survived a reduction and where it
    // moved.
    int Tag(int i) const { return int(gjk.m_aSimplex[i].r.x); }
    // The helpers pass the vector from the newest vertex to the origin, then the edges from the
    // newest vertex to the older ones. A true result means the origin lies on or in the simplex.
    bool Line()
    {
        const OvSupportVertex* s = gjk.m_aSimplex;
        return gjk.ReduceLine(-s[1].w, s[0].w - s[1].w);
    }
    bool Triangle()
    {
        const OvSupportVertex* s = gjk.m_aSimplex;
        // The edges run from w2 to w1 and from w2 to w0. Their order fixes the sign of the normal
        // and so which side counts as above.
        const OvVector3 s1 = s[1].w - s[2].w;
        const OvVector3 s2 = s[0].w - s[2].w;
        return gjk.ReduceTriangle(-s[2].w, s1, s2, s1.Cross(s2));
    }
    bool Tetrahedron()
    {
        const OvSupportVertex* s = gjk.m_aSimplex;
        // The edges go to w2, w1 and w0, in that order.
        return gjk.ReduceTetrahedron(-s[3].w, s[2].w - s[3].w, s[1].w - s[3].w, s[0].w - s[3].w);
    }
};

void ExpectVec(const OvVector3& a, const OvVector3& b, float fTol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTol);
    EXPECT_NEAR(a.y, b.y, fTol);
    EXPECT_NEAR(a.z, b.z, fTol);
}
}  // namespace

TEST(OvGJKReduce, LineRegionsAndThreshold)
{
    ASSERT_TRUE(OvCollisionArena::Get().EnsureBlock());
    {
        ReductionFixture f;  // origin beside the segment: keep it, ray = c x s1
        // The origin is one unit below the middle of the segment. Here s1 = (-2, 0, 0), and the
        // expected ray points straight down from the segment to the origin, with length 1 * |s1|^2
        // = 4.
        f.Set({OvVector3(-1, 1, 0), OvVector3(1, 1, 0)});
        EXPECT_FALSE(f.Line());
        EXPECT_EQ(f.gjk.m_iOrder, 1);
        ExpectVec(f.gjk.m_vRay, OvVector3(0, -4, 0));
    }
    {
        ReductionFixture f;  // origin behind w1: only w1 stays, ray = -w1
        // From w1 = (1, 0, 0) the older point lies further away from the origin: (-1, 0, 0) . (2,
        // 0, 0) = -2. The tag shows that w1 moved into slot 0.
        f.Set({OvVector3(3, 0, 0), OvVector3(1, 0, 0)});
        EXPECT_FALSE(f.Line());
        EXPECT_EQ(f.gjk.m_iOrder, 0);
        EXPECT_EQ(f.Tag(0), 1);
        ExpectVec(f.gjk.m_vRay, OvVector3(-1, 0, 0));
    }
    // |c|^2 = 4 e^2 against 1e-8: on the segment below it, beside it above.
    for (float e : {0.0f, 4e-5f, 6e-5f})
    {
        // e = 4e-5 gives 6.4e-9, below the limit, and 6e-5 gives 1.44e-8, above it. The two fall
        // on either side of e = 5e-5. Both vertices are kept in either case.
        ReductionFixture f;
        f.Set({OvVector3(-1, e, 0), OvVector3(1, e, 0)});
        EXPECT_EQ(f.Line(), e < 5e-5f) << e;
        EXPECT_EQ(f.gjk.m_iOrder, 1);
    }
}

TEST(OvGJKReduce, TriangleRegionsSwapsAndThreshold)
{
    ASSERT_TRUE(OvCollisionArena::Get().EnsureBlock());
    // Base triangle (-1,-1) (1,-1) (0,1) in the plane z = h, shifted by dx; c = (0, 0, -4).
    auto Make = [](ReductionFixture& f, float dx, float h) {
        // With w2 = (dx, 1, h), s1 = (1, -2, 0) and s2 = (-1, -2, 0), so c = s1 x s2 = (0, 0, -4)
        // for every dx and h. q is the vector from w2 to the origin.
        f.Set({OvVector3(-1 + dx, -1, h), OvVector3(1 + dx, -1, h), OvVector3(dx, 1, h)});
    };
    {
        ReductionFixture f;  // origin above the face (c . q = -2 < 0): ray = -c, w0 and w1 swapped
        // Swapping the two older vertices reverses the winding, so the normal of the stored
        // triangle matches the new ray. The newest vertex keeps its place.
        Make(f, 0, -0.5f);
        EXPECT_FALSE(f.Triangle());
        EXPECT_EQ(f.gjk.m_iOrder, 2);
        EXPECT_EQ(f.Tag(0), 1);
        EXPECT_EQ(f.Tag(1), 0);
        EXPECT_EQ(f.Tag(2), 2);
        ExpectVec(f.gjk.m_vRay, OvVector3(0, 0, 4));
    }
    {
        ReductionFixture f;  // origin below: ray = c, no swap
        Make(f, 0, 0.5f);
        EXPECT_FALSE(f.Triangle());
        EXPECT_EQ(f.Tag(0), 0);
        EXPECT_EQ(f.Tag(1), 1);
        ExpectVec(f.gjk.m_vRay, OvVector3(0, 0, -4));
    }
    // t = c . q = 4 h against 1e-4: in the triangle at and below, above it not.
    for (float h : {0.0f, 2e-5f, -2e-5f, 3e-5f, -3e-5f})
    {
        ReductionFixture f;
        Make(f, 0, h);
        // h = 2e-5 gives 8e-5, within the limit, and 3e-5 gives 1.2e-4, outside it. Both signs are
        // tried because the origin may be on either side of the plane.
        EXPECT_EQ(f.Triangle(), std::fabs(4 * h) <= 1e-4f) << h;
        EXPECT_EQ(f.gjk.m_iOrder, 2);
    }
    // (c x s1) . q = 8 dx + 4 against -1e-4: across edge w2-w1 only beyond it.
    for (float fExcess : {-2e-4f, -0.5e-4f, 0.5e-4f})
    {
        ReductionFixture f;
        // Solves 8 dx + 4 = fExcess for dx. The height 0.1 gives t = 0.4, far from the plane
        // limit, so only the edge test decides how many vertices stay.
        Make(f, (fExcess - 4.0f) / 8.0f, 0.1f);
        EXPECT_FALSE(f.Triangle());
        // An excess of -0.5e-4 is across the edge but within the tolerance, so the triangle is
        // still kept.
        EXPECT_EQ(f.gjk.m_iOrder, fExcess < -1e-4f ? 1 : 2) << fExcess;
    }
    {
        ReductionFixture f;  // origin outside edge w2-w1: w0 dropped, the line kept
        // 8 * -3 + 4 = -20, far beyond the edge. The two vertices left move down one slot and stay
        // in order.
        Make(f, -3, 0.1f);
        EXPECT_FALSE(f.Triangle());
        EXPECT_EQ(f.gjk.m_iOrder, 1);
        EXPECT_EQ(f.Tag(0), 1);
        EXPECT_EQ(f.Tag(1), 2);
    }
    {
        ReductionFixture f;  // origin outside edge w2-w0: w1 dropped
        // Mirror case: w0 stays in slot 0, and w2 moves down into the slot of w1.
        Make(f, 3, 0.1f);
        EXPECT_FALSE(f.Triangle());
        EXPECT_EQ(f.gjk.m_iOrder, 1);
        EXPECT_EQ(f.Tag(0), 0);
        EXPECT_EQ(f.Tag(1), 2);
    }
}

TEST(OvGJKReduce, TetrahedronKeepsTheFaceFacingTheOrigin)
{
    ASSERT_TRUE(OvCollisionArena::Get().EnsureBlock());
    // A base triangle at z = -0.5 and the newest vertex above it at z = 1.5, with the origin
    // inside.
    const OvVector3 v[4] = {OvVector3(-0.5f, 0.866f, -0.5f), OvVector3(1, 0, -0.5f), OvVector3(-0.5f, -0.866f, -0.5f),
                            OvVector3(0, 0, 1.5f)};
    {
        ReductionFixture f;  // origin inside
        f.Set({v[0], v[1], v[2], v[3]});
        EXPECT_TRUE(f.Tetrahedron());
    }
    // For each side face: put the origin just outside its centroid, by a distance
    // that makes c . q twice the 1e-4 threshold, then half of it.
    struct Face
    {
        int a, b, c;
    };
    // The three faces that share the newest vertex, v[3]. The base is not tried here.
    const Face aFaces[3] = {{1, 2, 3}, {0, 1, 3}, {0, 2, 3}};
    for (const Face& face : aFaces)
    {
        const OvVector3 centroid = (v[face.a] + v[face.b] + v[face.c]) * (1.0f / 3.0f);
        OvVector3 n = (v[face.b] - v[face.a]).Cross(v[face.c] - v[face.a]);
        // The length of the cross product scales the plane test: an origin at distance s outside
        // the face gives a product of s * fArea2. Dividing by fArea2 below therefore makes the
        // product fFactor * 1e-4.
        const float fArea2 = n.Length();
        n.Normalise();
        // The four indices add up to 6, so what is left is the vertex not on the face: for face 1,
        // 2, 3 it is 0.
        const int iOpposite = 6 - face.a - face.b - face.c;
        if (n.Dot(v[iOpposite] - v[face.a]) > 0)
            n = -n;  // outward
        for (float fFactor : {2.0f, 0.5f})
        {
            const OvVector3 origin = centroid + n * (fFactor * 1e-4f / fArea2);
            ReductionFixture f;
            // The reductions test against (0, 0, 0), so the vertices are shifted instead of the
            // origin.
            f.Set({v[0] - origin, v[1] - origin, v[2] - origin, v[3] - origin});
            const bool bEnclosed = f.Tetrahedron();
            // At half the threshold the origin is just outside the face but still counts as
            // enclosed.
            if (fFactor < 1.0f)
            {
                EXPECT_TRUE(bEnclosed) << face.a << face.b << face.c;
                continue;
            }
            EXPECT_FALSE(bEnclosed) << face.a << face.b << face.c;
            ASSERT_EQ(f.gjk.m_iOrder, 2);
            // Counted by tag and not by slot, because a reduction may swap the two older vertices.
            // With the order at 2 there are three slots to fill the face.
            int aSeen[4] = {};
            for (int i = 0; i < 3; ++i)
                aSeen[f.Tag(i)]++;
            EXPECT_TRUE(aSeen[face.a] && aSeen[face.b] && aSeen[face.c]) << face.a << face.b << face.c;
            EXPECT_EQ(f.Tag(2), 3);  // the newest vertex stays last
            // The new direction points from the face to the origin.
            EXPECT_GT(f.gjk.m_vRay.Dot(n), 0.0f);
        }
    }
}

TEST(OvGJKSearch, UndecidedSearchGivesStatus2After128Rounds)
{
    OvGJKScriptedShape scripted;
    // Always past the origin along the ray, with a large turning side step.
    scripted.m_Script = [](const OvVector3& d, int k) {
        // The step along the ray is 0.01, so no support shows that the shapes are apart. The
        // sideways part turns by 1.4 radians with each call, which keeps the search from settling.
        OvVector3 u = d;
        u.Normalise();
        const float a = 1.4f * float(k);
        OvVector3 side(std::cos(a), std::sin(a), 0.3f);
        // Takes out the part of side along u, so the big sideways step does not change the 0.01 of
        // progress along the ray.
        side = side - u * side.Dot(u);
        return u * 0.01f + side * 10.0f;
    };
    // A box of zero size at the origin adds nothing, so the scripted points alone shape the
    // search.
    OvCollShapeBox point(OvVector3(0, 0, 0));
    OvCollisionPenetrationResult r;
    const uint32_t uiBefore = OvCollisionArena::Get().GetUsed();
    EXPECT_FALSE(ComputePenetrationDepth(&scripted, OvMatrix44::Identity, &point, OvMatrix44::Identity, r));
    EXPECT_EQ(r.m_iStatus, OV_PENETRATION_GJK_FAILED);
    // The count includes the first support, which alone gives 1 in the apart-boxes test below; 128
    // rounds on top make 129.
    EXPECT_EQ(r.m_uiGJKIterations, 129u);
    // An undecided search must end the query before any expansion.
    EXPECT_EQ(r.m_uiEPAIterations, 0u);
    EXPECT_EQ(OvCollisionArena::Get().GetUsed(), RoundUp16(uiBefore));
}

// --- Penetration answers -----------------------------------------------------------------

namespace
{
// One row of the answer table. The shapes are only pointed to, so they must outlive it. A row may
// set iFaceAxis to 0 or more only if both shapes are boxes, because the test then casts them to
// boxes.
struct PenetrationCase
{
    const char* pcName;
    const OvCollShapeConvex* pA;
    OvMatrix44 matrixA;
    const OvCollShapeConvex* pB;
    OvMatrix44 matrixB;
    bool bHit;
    float fDepth;          // analytic
    OvVector3 axis;        // expected normal direction (either sign)
    float fTolerance;
    int iFaceAxis;         // box cases: witness A on plane fFaceA, B on fFaceB along this axis; -1 none
    float fFaceA;
    float fFaceB;
};
}  // namespace

TEST(OvGJKPenetration, DepthsNormalsAndWitnessesMatchAnalyticAnswers)
{
    const OvCollShapeBox unit(OvVector3(0.5f, 0.5f, 0.5f));
    const OvCollShapeBox slab(OvVector3(1.0f, 0.5f, 2.0f));
    const OvCollShapeBox wide(OvVector3(5.0f, 0.5f, 5.0f));
    const OvCollShapeBox cube(OvVector3(1, 1, 1));
    const OvCollShapeSphere s1(1.0f);
    const OvCollShapeSphere s05(0.5f);
    const OvCollShapeCylinder cyl(0.5f, 1.0f);

    // The length of c2 is sqrt(1.44 + 0.09 + 0.16) = 1.3, so radii 1 and 0.5 overlap by 0.2.
    const OvVector3 c2(1.2f, 0.3f, -0.4f);
    const float fSpheres = 1.5f - c2.Length();
    OvVector3 sphereAxis = c2;
    sphereAxis.Normalise();

    // Each depth is the least overlap of the two extents. For the slab, y gives 0.5 - (0.8 - 0.5)
    // = 0.2, against 1.2 along x and 2.0 along z. Faces that just touch have depth 0 and count as
    // no hit. Turning about y does not change the extents along y, so the rotated box still gives
    // 0.5 - 0.4 = 0.1.
    const PenetrationCase aCases[] = {
        {"apart", &unit, OvMatrix44::Identity, &unit, OvGJKTranslation(OvVector3(10, 0, 0)), false, 0, {}, 0, -1, 0, 0},
        {"overlap 0.25 along x", &unit, OvMatrix44::Identity, &unit, OvGJKTranslation(OvVector3(0.75f, 0.1f, 0.2f)),
         true, 0.25f, OvVector3(1, 0, 0), 1e-3f, 0, 0.5f, 0.25f},
        {"touching", &unit, OvMatrix44::Identity, &unit, OvGJKTranslation(OvVector3(1.0f, 0.2f, 0.1f)), false, 0, {}, 0,
         -1, 0, 0},
        {"two spheres", &s1, OvMatrix44::Identity, &s05, OvGJKTranslation(c2), true, fSpheres, sphereAxis, 2e-3f, -1,
         0, 0},
        {"sphere on box", &cube, OvMatrix44::Identity, &s05, OvGJKTranslation(OvVector3(0.1f, 1.3f, -0.2f)), true,
         0.2f, OvVector3(0, 1, 0), 2e-3f, -1, 0, 0},
        {"box on box, least axis", &slab, OvMatrix44::Identity, &unit, OvGJKTranslation(OvVector3(0.3f, 0.8f, -0.5f)),
         true, 0.2f, OvVector3(0, 1, 0), 1e-3f, 1, 0.5f, 0.3f},
        {"box rotated about y", &unit, OvGJKRotationY(0.5235988f, OvVector3()), &wide,
         OvGJKTranslation(OvVector3(0.2f, 0.9f, 0.1f)), true, 0.1f, OvVector3(0, 1, 0), 1e-3f, 1, 0.5f, 0.4f},
        {"cylinder into a wide box", &wide, OvMatrix44::Identity, &cyl, OvGJKTranslation(OvVector3(0.0f, 1.35f, 0.0f)),
         true, 0.15f, OvVector3(0, 1, 0), 2e-3f, -1, 0, 0},
    };
    for (const PenetrationCase& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        OvCollisionPenetrationResult r;
        const uint32_t uiBefore = OvCollisionArena::Get().GetUsed();
        const bool bHit = ComputePenetrationDepth(c.pA, c.matrixA, c.pB, c.matrixB, r);
        EXPECT_EQ(OvCollisionArena::Get().GetUsed(), RoundUp16(uiBefore));
        EXPECT_EQ(bHit, c.bHit) << r.m_iStatus << " gjk " << r.m_uiGJKIterations << " epa " << r.m_uiEPAIterations << " d " << r.m_fDepth;
        if (!c.bHit)
        {
            // A miss must be reported as a decided answer, not as a search or expansion that
            // failed.
            EXPECT_EQ(r.m_iStatus, OV_PENETRATION_NONE);
            continue;
        }
        EXPECT_EQ(r.m_iStatus, OV_PENETRATION_FOUND);
        EXPECT_GE(r.m_uiEPAIterations, 1u);
        EXPECT_NEAR(r.m_fDepth, c.fDepth, c.fTolerance);
        EXPECT_NEAR(r.m_vNormal.Length(), 1.0f, 1e-4f);
        // The sign is left open here; the next check ties it to the witnesses. A cosine within
        // 5e-3 of 1 allows just under 6 degrees.
        EXPECT_NEAR(std::fabs(r.m_vNormal.Dot(c.axis)), 1.0f, 5e-3f);
        // Ties the sign of the normal to the witness points. For the overlap along x, A's witness
        // is at 0.5 and B's at 0.25, so the normal must be (-1, 0, 0).
        ExpectVec(r.m_vWitnessA - r.m_vWitnessB, -r.m_vNormal * r.m_fDepth, 1e-4f);
        if (c.iFaceAxis >= 0)
        {
            const float* pa = &r.m_vWitnessA.x;
            const float* pb = &r.m_vWitnessB.x;
            EXPECT_NEAR(pa[c.iFaceAxis], c.fFaceA, 1e-3f);
            EXPECT_NEAR(pb[c.iFaceAxis], c.fFaceB, 1e-3f);
            // And inside both boxes (so on the contact faces, not off their edges).
            for (const OvCollShapeConvex* pShape : {c.pA, c.pB})
            {
                const OvMatrix44& m = pShape == c.pA ? c.matrixA : c.matrixB;
                const OvVector3 h = static_cast<const OvCollShapeBox*>(pShape)->GetHalfExtents();
                for (const OvVector3* pw : {&r.m_vWitnessA, &r.m_vWitnessB})
                {
                    // Half extents only hold in the box's own frame, which matters for the rotated
                    // case.
                    const OvVector3 local = RotateVectorInverse(*pw - m.GetTranslation(), m);
                    EXPECT_LE(std::fabs(local.x), h.x + 1e-3f);
                    EXPECT_LE(std::fabs(local.y), h.y + 1e-3f);
                    EXPECT_LE(std::fabs(local.z), h.z + 1e-3f);
                }
            }
        }
    }
}

TEST(OvGJKPenetration, ApartBoxesStopAtTheFirstSupport)
{
    const OvCollShapeBox unit(OvVector3(0.5f, 0.5f, 0.5f));
    OvCollisionPenetrationResult r;
    // A marker value: a miss must write the depth back to 0, not leave it alone.
    r.m_fDepth = 7.0f;
    EXPECT_FALSE(ComputePenetrationDepth(&unit, OvMatrix44::Identity, &unit, OvGJKTranslation(OvVector3(10, 0, 0)), r));
    EXPECT_EQ(r.m_iStatus, OV_PENETRATION_NONE);
    // The gap between the boxes is 9, and the first support already shows that the origin is out
    // of reach.
    EXPECT_EQ(r.m_uiGJKIterations, 1u);
    EXPECT_EQ(r.m_uiEPAIterations, 0u);
    EXPECT_EQ(r.m_fDepth, 0.0f);
}

TEST(OvGJKPenetration, ExhaustedArenaFailsTheQueryWithoutAContact)
{
    OvCollisionArena& arena = OvCollisionArena::Get();
    ASSERT_TRUE(arena.EnsureBlock());
    const OvCollShapeSphere s1(1.0f);
    const OvCollShapeSphere s05(0.5f);
    const OvMatrix44 placeB = OvGJKTranslation(OvVector3(1.2f, 0.3f, -0.4f));
    OvCollisionPenetrationResult full;
    // The answer with the full arena is the reference for every smaller capacity below.
    ASSERT_TRUE(ComputePenetrationDepth(&s1, OvMatrix44::Identity, &s05, placeB, full));

    const uint32_t uiBefore = arena.GetUsed();
    int iFailed = 0;
    // Starts with no room beyond what is already used and grows in steps of 24 bytes, so the query
    // runs out of memory at many different points.
    for (uint32_t uiCapacity = uiBefore; uiCapacity < uiBefore + 8192; uiCapacity += 24)
    {
        arena.SetCapacityForTest(uiCapacity);
        OvCollisionPenetrationResult r;
        const bool bHit = ComputePenetrationDepth(&s1, OvMatrix44::Identity, &s05, placeB, r);
        // A query that fails part way must give back its memory just as a finished one does.
        EXPECT_EQ(arena.GetUsed(), RoundUp16(uiBefore)) << uiCapacity;
        if (bHit)
        {
            EXPECT_EQ(r.m_iStatus, OV_PENETRATION_FOUND);
            // Exact equality: a query with enough room gives the full answer, and one without
            // fails. It may not return a rougher depth.
            EXPECT_EQ(r.m_fDepth, full.m_fDepth) << uiCapacity;
        }
        else
        {
            EXPECT_EQ(r.m_iStatus, OV_PENETRATION_EPA_FAILED) << uiCapacity;
            ++iFailed;
        }
    }
    // The arena is shared with the other tests, so its capacity must be put back. The loop uses
    // EXPECT and not ASSERT, so a failed check still reaches this line.
    arena.SetCapacityForTest(OvCollisionArena::DEFAULT_CAPACITY);
    // Without at least one failure the sweep would not have tested exhaustion at all.
    EXPECT_GT(iFailed, 0);
}

#ifndef NDEBUG
// Built only without NDEBUG, since the check it relies on is an assertion.
TEST(OvGJKPenetrationDeathTest, QueryInsideAQueryAsserts)
{
    // In this style the child process starts the test program afresh and runs just this test up to
    // the death statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            OvCollShapeBox box(OvVector3(1, 1, 1));
            OvGJKScriptedShape nested;
            nested.m_Script = [&box](const OvVector3& d, int) {
                // This runs inside a support call of the outer query, while that query is still
                // using the arena.
                OvCollisionPenetrationResult inner;
                ComputePenetrationDepth(&box, OvMatrix44::Identity, &box, OvMatrix44::Identity, inner);
                return d;
            };
            OvCollisionPenetrationResult r;
            ComputePenetrationDepth(&nested, OvMatrix44::Identity, &box, OvMatrix44::Identity, r);
        },
        "failed assertion");
}
#endif
