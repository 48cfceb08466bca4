// The EPA side of the penetration query: seeding, the start polytopes, the face
// list and the expansion limit.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "OvGJKTestShapes.h"
#include "physics/OvCollShapeBox.h"
#include "physics/OvCollShapeSphere.h"
#include "physics/OvCollisionArena.h"
#include "physics/OvCollisionEPA.h"
#include "physics/OvCollisionGJK.h"
#include "physics/OvCollisionGJKPenetration.h"

namespace
{
constexpr float kDegrees = 57.29578f;

// Support(d) = unit(d): a unit sphere A against a point B, both at the origin.
struct OvEPAUnitSphere : ::testing::Test
{
    OvCollShapeSphere sphere{1.0f};
    OvCollShapeBox point{OvVector3(0, 0, 0)};
    OvCollisionArena& arena = OvCollisionArena::Get();
    uint32_t uiUsedBefore = 0;
    std::unique_ptr<OvCollisionGJK> pGJK;
    std::unique_ptr<OvCollisionEPA> pEPA;
    void* pMark = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(arena.EnsureBlock());
        uiUsedBefore = arena.GetUsed();
        pGJK = std::make_unique<OvCollisionGJK>(&arena, &sphere, OvMatrix44::Identity, &point, OvMatrix44::Identity);
        pEPA = std::make_unique<OvCollisionEPA>(pGJK.get(), &arena);
        pMark = arena.PushMark();
    }
    void TearDown() override
    {
        arena.PopMark(pMark);
        arena.PopMark(pGJK->m_pMark);
        EXPECT_EQ(arena.GetUsed(), (uiUsedBefore + 15u) & ~15u);
    }
    void SetSimplex(std::initializer_list<OvVector3> points)
    {
        int i = 0;
        for (const OvVector3& p : points)
            pGJK->Support(p, pGJK->m_aSimplex[i++]);
        pGJK->m_iOrder = i - 1;
    }
    OvSupportVertex* Vertex(const OvVector3& w)
    {
        OvSupportVertex* p = static_cast<OvSupportVertex*>(arena.Allocate(sizeof(OvSupportVertex)));
        p->w = w;
        p->r = w;
        return p;
    }
};

float AngleDegrees(const OvVector3& a, const OvVector3& b)
{
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, a.Dot(b) / (a.Length() * b.Length())))) * kDegrees;
}

// Every face reachable from the live list; each neighbour must link back through the
// recorded edge and share that edge's corners in reverse.
void ExpectClosedAndConsistent(const OvCollisionEPA& epa, size_t uiFaces)
{
    std::set<const OvPolytopeFace*> seen;
    std::vector<const OvPolytopeFace*> stack;
    for (const OvPolytopeFace* f = epa.m_pHead; f; f = f->next)
        stack.push_back(f);
    while (!stack.empty())
    {
        const OvPolytopeFace* f = stack.back();
        stack.pop_back();
        if (!seen.insert(f).second)
            continue;
        for (uint32_t e = 0; e < 3; ++e)
        {
            const OvPolytopeFace* g = f->neighbours[e];
            ASSERT_NE(g, nullptr);
            const uint32_t ee = f->neighbourEdges[e];
            ASSERT_LT(ee, 3u);
            EXPECT_EQ(g->neighbours[ee], f);
            EXPECT_EQ(g->neighbourEdges[ee], e);
            EXPECT_EQ(f->corners[e], g->corners[(ee + 1) % 3]);
            EXPECT_EQ(f->corners[(e + 1) % 3], g->corners[ee]);
            stack.push_back(g);
        }
    }
    EXPECT_EQ(seen.size(), uiFaces);
}
}  // namespace

TEST_F(OvEPAUnitSphere, SegmentSeedsADoublePyramidTurnedAbout103Degrees)
{
    SetSimplex({OvVector3(-1, 0, 0), OvVector3(1, 0, 0)});
    ASSERT_TRUE(pGJK->ExpandSimplex());
    EXPECT_EQ(pGJK->m_iOrder, 4);
    const OvVector3 u(1, 0, 0);
    const OvVector3& r4 = pGJK->m_aSimplex[4].r;
    const OvVector3& r2 = pGJK->m_aSimplex[2].r;
    const OvVector3& r3 = pGJK->m_aSimplex[3].r;
    // s x (0,1,0) and s x (0,0,1) tie; the later one is picked.
    EXPECT_NEAR(r4.x, 0.0f, 1e-6f);
    EXPECT_NEAR(r4.y, -1.0f, 1e-6f);
    EXPECT_NEAR(r4.z, 0.0f, 1e-6f);
    for (const OvVector3* r : {&r2, &r3})
    {
        EXPECT_NEAR(r->Dot(u), 0.0f, 1e-5f);
        EXPECT_NEAR(r->Length(), 1.0f, 1e-5f);
    }
    // Side directions at 0, about 103.43 and about 206.86 degrees: not 120 apart.
    EXPECT_NEAR(AngleDegrees(r4, r2), 103.43f, 0.05f);
    EXPECT_NEAR(AngleDegrees(r2, r3), 103.43f, 0.05f);
    EXPECT_NEAR(AngleDegrees(r4, r3), 360.0f - 206.86f, 0.05f);

    ASSERT_TRUE(pEPA->BuildStartPolytope());
    EXPECT_EQ(pEPA->m_uiCount, 6u);
    ExpectClosedAndConsistent(*pEPA, 6);
}

TEST_F(OvEPAUnitSphere, TriangleIsSeededAlongBothNormals)
{
    SetSimplex({OvVector3(1, -1, 0), OvVector3(0, 1, 0), OvVector3(-1, -1, 0)});
    ASSERT_TRUE(pGJK->ExpandSimplex());
    EXPECT_EQ(pGJK->m_iOrder, 4);
    // n = unit((w1 - w0) x (w2 - w0)) = (0, 0, 1)
    EXPECT_NEAR(pGJK->m_aSimplex[3].r.z, 1.0f, 1e-6f);
    EXPECT_NEAR(pGJK->m_aSimplex[4].r.z, -1.0f, 1e-6f);
    EXPECT_NEAR(pGJK->m_aSimplex[3].w.z, 1.0f, 1e-6f);
    ASSERT_TRUE(pEPA->BuildStartPolytope());
    ExpectClosedAndConsistent(*pEPA, 6);
}

TEST_F(OvEPAUnitSphere, TetrahedronFromTheSearchLinksBack)
{
    // A real search over the unit sphere ends with a tetrahedron around the origin.
    ASSERT_TRUE(pGJK->FindOrigin(OvVector3(1, 0.3f, 0.2f)));
    ASSERT_GE(pGJK->m_iOrder, 1);
    ASSERT_TRUE(pGJK->ExpandSimplex());
    ASSERT_TRUE(pEPA->BuildStartPolytope());
    ExpectClosedAndConsistent(*pEPA, pGJK->m_iOrder == 3 ? 4u : 6u);
}

TEST_F(OvEPAUnitSphere, OrdersOtherThanOneToFourDoNotSeed)
{
    pGJK->m_iOrder = 0;
    EXPECT_FALSE(pGJK->ExpandSimplex());
    pGJK->m_iOrder = -1;
    EXPECT_FALSE(pGJK->ExpandSimplex());
    pGJK->m_iOrder = 3;
    EXPECT_TRUE(pGJK->ExpandSimplex());
    EXPECT_EQ(pGJK->m_iOrder, 3);
}

TEST_F(OvEPAUnitSphere, FaceValidityToleranceAndInvalidFacesStayOutOfTheList)
{
    // The origin projects across edge ca by |delta|; the worst product is 4 delta (1 + delta).
    struct Case
    {
        float fDelta;
        bool bLive;
    };
    for (const Case& c : {Case{0.0f, true}, Case{-0.001f, true}, Case{-0.004f, false}, Case{0.3f, true}})
    {
        const uint32_t uiCount = pEPA->m_uiCount;
        OvPolytopeFace* f = pEPA->MakeFace(Vertex(OvVector3(c.fDelta, -1, 1)), Vertex(OvVector3(-1, 0, 1)),
                                           Vertex(OvVector3(c.fDelta, 1, 1)));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(pEPA->m_uiCount, uiCount + (c.bLive ? 1u : 0u)) << c.fDelta;
        EXPECT_EQ(pEPA->m_pHead == f, c.bLive);
        if (!c.bLive)
        {
            EXPECT_EQ(f->prev, nullptr);
            EXPECT_EQ(f->next, nullptr);
            pEPA->UnlinkFace(f);  // not in the list: nothing changes
            EXPECT_EQ(pEPA->m_uiCount, uiCount);
        }
        // Normal towards the origin, distance of the plane z = 1.
        EXPECT_NEAR(f->normal.z, -1.0f, 1e-6f);
        EXPECT_NEAR(f->distance, 1.0f, 1e-6f);
    }
    // Collinear corners make no live face.
    const uint32_t uiCount = pEPA->m_uiCount;
    OvPolytopeFace* flat =
        pEPA->MakeFace(Vertex(OvVector3(0, -1, 1)), Vertex(OvVector3(0, 0, 1)), Vertex(OvVector3(0, 1, 1)));
    EXPECT_EQ(pEPA->m_uiCount, uiCount);
    EXPECT_EQ(flat->distance, 0.0f);
}

TEST_F(OvEPAUnitSphere, ClosestFaceKeepsTheFirstOfEqualsAndUnlinkMendsTheList)
{
    auto Face = [this](float z) {
        return pEPA->MakeFace(Vertex(OvVector3(1, -1, z)), Vertex(OvVector3(0, 1, z)), Vertex(OvVector3(-1, -1, z)));
    };
    EXPECT_EQ(pEPA->FindClosestFace(), nullptr);
    OvPolytopeFace* f2a = Face(-2);
    OvPolytopeFace* f1 = Face(-1);
    OvPolytopeFace* f2b = Face(-2);  // head now; equal to f2a
    EXPECT_EQ(pEPA->m_uiCount, 3u);
    EXPECT_EQ(pEPA->FindClosestFace(), f1);
    pEPA->UnlinkFace(f1);  // from the middle
    EXPECT_EQ(pEPA->m_uiCount, 2u);
    EXPECT_EQ(pEPA->FindClosestFace(), f2b);  // first of equals in list order
    EXPECT_EQ(f2b->next, f2a);
    EXPECT_EQ(f2a->prev, f2b);
    pEPA->UnlinkFace(f2b);  // the head
    EXPECT_EQ(pEPA->m_pHead, f2a);
    EXPECT_EQ(f2a->prev, nullptr);
    pEPA->UnlinkFace(f2a);  // the last one
    EXPECT_EQ(pEPA->m_pHead, nullptr);
    EXPECT_EQ(pEPA->m_uiCount, 0u);
    EXPECT_EQ(pEPA->FindClosestFace(), nullptr);
}

TEST(OvEPAExpansion, ReachingTheExpansionLimitIsNotAFailure)
{
    // A sphere that grows a little with every support call: no face ever converges.
    OvGJKScriptedShape growing;
    growing.m_Script = [](const OvVector3& d, int k) {
        OvVector3 u = d;
        u.Normalise();
        return u * (1.0f + 0.01f * float(k));
    };
    OvCollShapeBox point(OvVector3(0, 0, 0));
    OvCollisionPenetrationResult r;
    const uint32_t uiBefore = OvCollisionArena::Get().GetUsed();
    EXPECT_TRUE(ComputePenetrationDepth(&growing, OvMatrix44::Identity, &point, OvMatrix44::Identity, r));
    EXPECT_EQ(r.m_iStatus, OV_PENETRATION_FOUND);
    EXPECT_EQ(r.m_uiEPAIterations, 257u);
    EXPECT_GT(r.m_fDepth, 0.9f);
    EXPECT_EQ(OvCollisionArena::Get().GetUsed(), (uiBefore + 15u) & ~15u);
}
