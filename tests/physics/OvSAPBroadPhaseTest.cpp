/*
 * Checks a broad phase that keeps the end points of all boxes sorted on three axes and derives the
 * overlapping pairs from their order. AddHandle gives out an id, which later updates and removals
 * use and under which pairs are filed in the cache. One long test compares random operations with
 * a brute-force answer after each step, including the edge arrays and box queries. The short ones
 * pin down ties, id reuse, handles without a box, the id limit and the filter that decides which
 * pairs are filed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "physics/OvCollisionObject.h"
#include "physics/OvSAPObject.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvCollisionWorldSAPAddPairs.h"
#include "physics/OvSAPBroadPhase.h"

namespace
{
// Fills both pairs of extents alike. The checks in these tests compare edges with vMin2 and vMax2.
OvCollisionBounds Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    OvCollisionBounds b;
    b.vMin = b.vMin2 = OvVector3(x0, y0, z0);
    b.vMax = b.vMax2 = OvVector3(x1, y1, z1);
    return b;
}

// Uses the same interval on each axis, so whether two cubes overlap can be read off one pair of
// intervals.
OvCollisionBounds Cube(float lo, float hi)
{
    return Box(lo, lo, lo, hi, hi, hi);
}

// Counts what the broad phase reports and files it as the default would.
class RecordingInterface : public OvCollisionSAPPairAddInterface
{
public:
    void AddPair(uint32_t a, uint32_t b, OvSAPObject* pa, OvSAPObject* pb) override
    {
        ++m_iAdds;
        // Without the call to the base the pair would be counted but never reach the cache.
        OvCollisionSAPPairAddInterface::AddPair(a, b, pa, pb);
    }
    void RemovePair(uint32_t a, uint32_t b, OvSAPObject* pa, OvSAPObject* pb) override
    {
        ++m_iRemoves;
        OvCollisionSAPPairAddInterface::RemovePair(a, b, pa, pb);
    }
    int m_iAdds = 0;
    int m_iRemoves = 0;
};

// An ordered set of id pairs compares equal whatever order the cache holds them in. It would also
// swallow a duplicate, so the random test checks the cache's count as well.
std::set<std::pair<int, int>> PairsOf(const OvOverlappingPairCache& cache)
{
    std::set<std::pair<int, int>> out;
    for (uint32_t i = 0; i < cache.GetCount(); ++i)
        out.emplace(cache.GetPair(i).m_usLowerId, cache.GetPair(i).m_usHigherId);
    return out;
}

// Inclusive: boxes that only touch count as overlapping. The broad phase can decide a tie
// differently, so this serves as the reference only where no end points coincide.
bool Overlap(const OvCollisionBounds& a, const OvCollisionBounds& b)
{
    return a.vMin2.x <= b.vMax2.x && b.vMin2.x <= a.vMax2.x && a.vMin2.y <= b.vMax2.y && b.vMin2.y <= a.vMax2.y &&
           a.vMin2.z <= b.vMax2.z && b.vMin2.z <= a.vMax2.z;
}
}  // namespace

// Random adds, moves and removes checked against brute force after every step.
TEST(OvSAPBroadPhaseTest, RandomOperationsMatchBruteForce)
{
    OvSAPBroadPhase bp;
    // The fixed seed makes a failing step number repeatable.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> centre(0.0f, 40.0f);
    std::uniform_real_distribution<float> half(0.25f, 6.0f);
    std::set<float> used;  // end points never coincide
    // Moves a value up by 1/512 until no earlier box, live or removed, has used it on any axis.
    // That keeps ties, whose outcome depends on the direction of movement, out of the comparison.
    auto Fresh = [&](float f) {
        while (!used.insert(f).second)
            f += 0.001953125f;
        return f;
    };
    auto RandomBox = [&]() {
        float lo[3], hi[3];
        for (int a = 0; a < 3; ++a)
        {
            const float c = centre(rng), h = half(rng);
            lo[a] = Fresh(c - h);
            hi[a] = Fresh(c + h);
        }
        return Box(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
    };
    // Owners are kept until the test ends, even after their handle is removed, and the unique_ptr
    // keeps each address fixed while the vector grows.
    std::vector<std::unique_ptr<OvSAPObject>> owners;
    std::vector<std::pair<int, OvCollisionBounds>> live;  // id, box
    for (int step = 0; step < 400; ++step)
    {
        // Below four live boxes it must add, so the modulo by live.size() further down never sees
        // zero. At 40 boxes an add falls through to the last branch and removes one instead.
        const int op = live.size() < 4 ? 0 : int(rng() % 3);
        if (op == 0 && live.size() < 40)
        {
            owners.push_back(std::make_unique<OvSAPObject>(1));
            const OvCollisionBounds b = RandomBox();
            const int id = bp.AddHandle(&b, owners.back().get());
            ASSERT_GE(id, 0);
            live.emplace_back(id, b);
        }
        else if (op == 1)
        {
            const size_t i = rng() % live.size();
            live[i].second = RandomBox();
            bp.UpdateHandle(&live[i].second, live[i].first);
        }
        else
        {
            const size_t i = rng() % live.size();
            bp.RemoveHandle(live[i].first);
            // Comes after RemoveHandle, which still needs the id stored in this entry.
            live.erase(live.begin() + long(i));
        }
        ASSERT_FALSE(bp.IsLocked());

        std::set<std::pair<int, int>> brute;
        for (size_t i = 0; i < live.size(); ++i)
            for (size_t j = i + 1; j < live.size(); ++j)
                if (Overlap(live[i].second, live[j].second))
                    brute.emplace(std::min(live[i].first, live[j].first), std::max(live[i].first, live[j].first));
        ASSERT_EQ(PairsOf(bp.GetPairCache()), brute) << "step " << step;
        ASSERT_EQ(bp.GetPairCache().GetCount(), brute.size());

        for (int a = 0; a < 3; ++a)
        {
            // Two edges per live handle and no others: the arrays hold no sentinels, and a removal
            // takes both of its edges out.
            ASSERT_EQ(bp.GetEdgeCount(a), 2 * live.size());
            for (uint32_t e = 1; e < bp.GetEdgeCount(a); ++e)
                ASSERT_LE(bp.GetEdge(a, e - 1).m_fPosition, bp.GetEdge(a, e).m_fPosition) << "axis " << a;
        }
        for (const auto& [id, box] : live)
        {
            // The links must agree both ways: the handle stores the index of its edges, and the
            // edge at that index names the handle, with an extra flag on a max edge. A swap that
            // updated one side only would show here.
            const OvSAPHandle& h = bp.GetHandle(uint32_t(id));
            for (int a = 0; a < 3; ++a)
            {
                EXPECT_EQ(bp.GetEdge(a, h.m_auiMin[a]).m_uiHandle, uint32_t(id));
                EXPECT_EQ(bp.GetEdge(a, h.m_auiMax[a]).m_uiHandle, uint32_t(id) | OV_SAP_EDGE_MAX);
                EXPECT_EQ(bp.GetEdge(a, h.m_auiMin[a]).m_fPosition, (&box.vMin2.x)[a]);
                EXPECT_EQ(bp.GetEdge(a, h.m_auiMax[a]).m_fPosition, (&box.vMax2.x)[a]);
            }
        }

        // A random query: every overlapping handle is reported; any other one
        // passes the inclusive test on edge indices.
        const OvCollisionBounds q = RandomBox();
        OvOverlappingPairCache out;
        bp.QueryBox(out, &q);
        ASSERT_FALSE(bp.IsLocked());
        // For each axis, the index of the first edge at or above the query's min and max, or the
        // edge count if there is none. With edges 0, 1, 2, 5 and a query from 0.5 to 2.5, lo is 1
        // and hi is 3.
        uint32_t lo[3], hi[3];
        for (int a = 0; a < 3; ++a)
        {
            lo[a] = hi[a] = bp.GetEdgeCount(a);
            // Runs downwards, so the last write leaves the lowest index that qualifies.
            for (uint32_t e = bp.GetEdgeCount(a); e-- > 0;)
            {
                if (bp.GetEdge(a, e).m_fPosition >= (&q.vMin2.x)[a])
                    lo[a] = e;
                if (bp.GetEdge(a, e).m_fPosition >= (&q.vMax2.x)[a])
                    hi[a] = e;
            }
        }
        for (const auto& [id, box] : live)
        {
            const OvOverlappingPair* p = out.FindPair(OV_SAP_QUERY_ID, uint32_t(id), 0);
            // Checked in one direction only, since a query may report a box it does not touch.
            // With boxes 0 to 1 and 2 to 5 and a query from 0.5 to 1.5, hi is 2, which is the
            // index of the second box's min, so that box passes the index test.
            if (Overlap(box, q))
            {
                ASSERT_NE(p, nullptr) << "query missed " << id;
            }
            if (p)
            {
                const OvSAPHandle& h = bp.GetHandle(uint32_t(id));
                EXPECT_EQ(p->m_pSecond, h.m_pOwner);
                for (int a = 0; a < 3; ++a)
                    EXPECT_TRUE(h.m_auiMax[a] >= lo[a] && hi[a] >= h.m_auiMin[a]) << id;
            }
        }
    }
}

// The results fit a falling edge that moves past an edge of equal value. A min that comes down
// onto another's max therefore starts an overlap, and a max that comes down onto another's min
// ends one, though the boxes touch in both cases.
TEST(OvSAPBroadPhaseTest, EqualEndPointsAddOnMinDownAndRemoveOnMaxDown)
{
    OvSAPBroadPhase bp;
    OvSAPObject a(1), b(1);
    const OvCollisionBounds boxA = Cube(0, 1);
    ASSERT_EQ(bp.AddHandle(&boxA, &a), 0);
    // Y and Z are the same as A's and never change, so X alone decides the pair.
    OvCollisionBounds boxB = Box(2, 0, 0, 3, 1, 1);
    ASSERT_EQ(bp.AddHandle(&boxB, &b), 1);
    EXPECT_EQ(bp.GetPairCache().GetCount(), 0u);
    // B's min edge comes down onto A's max.
    boxB = Box(1, 0, 0, 3, 1, 1);
    bp.UpdateHandle(&boxB, 1);
    ASSERT_EQ(bp.GetPairCache().GetCount(), 1u);
    // B, the box that moved, comes first here although A has the lower id.
    EXPECT_EQ(bp.GetPairCache().GetPair(0).m_pFirst, &b);
    EXPECT_EQ(bp.GetPairCache().GetPair(0).m_pSecond, &a);
    // Overlapping from the left, then B's max edge comes down onto A's min.
    boxB = Box(-1, 0, 0, 0.5f, 1, 1);
    bp.UpdateHandle(&boxB, 1);
    EXPECT_EQ(bp.GetPairCache().GetCount(), 1u);
    boxB = Box(-1, 0, 0, 0, 1, 1);
    bp.UpdateHandle(&boxB, 1);
    EXPECT_EQ(bp.GetPairCache().GetCount(), 0u);
}

TEST(OvSAPBroadPhaseTest, MoveThatCrossesNoEndPointReportsNothing)
{
    // Declared before the broad phase, so it outlives the object that holds a pointer to it.
    RecordingInterface rec;
    OvSAPBroadPhase bp(&rec);
    EXPECT_EQ(rec.m_pTarget, &bp.GetPairCache());
    OvSAPObject a(1), b(1);
    const OvCollisionBounds boxA = Cube(0, 1);
    bp.AddHandle(&boxA, &a);
    OvCollisionBounds boxB = Cube(3, 4);
    bp.AddHandle(&boxB, &b);
    // Drops whatever the two adds reported, leaving only the moves to be counted.
    rec.m_iAdds = rec.m_iRemoves = 0;
    boxB = Cube(2.5f, 5);
    // The edges on each axis go from 0, 1, 3, 4 to 0, 1, 2.5, 5 and then to 0, 1, 3.5, 3.75. Their
    // order stays the same, so there is nothing to report.
    bp.UpdateHandle(&boxB, 1);
    boxB = Cube(3.5f, 3.75f);
    bp.UpdateHandle(&boxB, 1);
    EXPECT_EQ(rec.m_iAdds, 0);
    EXPECT_EQ(rec.m_iRemoves, 0);
}

TEST(OvSAPBroadPhaseTest, RemovedHandleLeavesNoPairAndItsIdIsReusedNewestFirst)
{
    OvSAPBroadPhase bp;
    OvSAPObject o[4] = {OvSAPObject(1), OvSAPObject(1), OvSAPObject(1), OvSAPObject(1)};
    const OvCollisionBounds boxes[4] = {Cube(0, 10), Cube(1, 2), Cube(3, 4), Cube(5, 11)};
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(bp.AddHandle(&boxes[i], &o[i]), i);
    EXPECT_EQ(bp.GetPairCache().GetCount(), 3u);  // 0 with each of the others
    bp.RemoveHandle(0);
    EXPECT_EQ(bp.GetPairCache().GetCount(), 0u);
    bp.RemoveHandle(2);
    // Ids 0 and 2 were freed in that order, so 2 comes back first and then 0. With none left to
    // reuse, the next add gets the new id 4.
    EXPECT_EQ(bp.AddHandle(&boxes[2], &o[2]), 2);
    EXPECT_EQ(bp.AddHandle(&boxes[0], &o[0]), 0);
    EXPECT_EQ(bp.AddHandle(&boxes[0], &o[0]), 4);
    EXPECT_FALSE(bp.IsLocked());
}

TEST(OvSAPBroadPhaseTest, HandleWithoutBoxPairsWithBoxesAroundTheOrigin)
{
    OvSAPBroadPhase bp;
    OvSAPObject around(1), beside(1), zero(1);
    const OvCollisionBounds boxAround = Box(-1, -2, -3, 1, 2, 3);
    const OvCollisionBounds boxBeside = Box(-1, -1, 0.5f, 1, 1, 2);  // contains the origin on X and Y only
    bp.AddHandle(&boxAround, &around);
    bp.AddHandle(&boxBeside, &beside);
    // A null box acts like a point at the origin: it pairs with the first box, but not with the
    // second, whose Z range starts at 0.5.
    const int id = bp.AddHandle(nullptr, &zero);
    ASSERT_EQ(id, 2);
    const auto pairs = PairsOf(bp.GetPairCache());
    EXPECT_EQ(pairs, (std::set<std::pair<int, int>>{{0, 1}, {0, 2}}));
    // It can be moved out and removed cleanly.
    const OvCollisionBounds away = Cube(20, 21);
    bp.UpdateHandle(&away, id);
    EXPECT_EQ(PairsOf(bp.GetPairCache()), (std::set<std::pair<int, int>>{{0, 1}}));
    bp.RemoveHandle(id);
    // Two handles are left, with two edges each.
    EXPECT_EQ(bp.GetEdgeCount(0), 4u);
}

TEST(OvSAPBroadPhaseTest, QueryBeyondEveryEdgeWritesNothing)
{
    OvSAPBroadPhase bp;
    OvSAPObject a(1), b(1);
    const OvCollisionBounds boxA = Cube(0, 1), boxB = Cube(2, 5);
    bp.AddHandle(&boxA, &a);
    bp.AddHandle(&boxB, &b);
    OvOverlappingPairCache out;
    const OvCollisionBounds far = Cube(100, 101);
    // No edge lies at or above 100, so the lower index becomes the edge count, which is beyond the
    // max edge of every box.
    bp.QueryBox(out, &far);
    EXPECT_EQ(out.GetCount(), 0u);
    const OvCollisionBounds near = Cube(0.5f, 2.5f);
    bp.QueryBox(out, &near);
    EXPECT_EQ(PairsOf(out), (std::set<std::pair<int, int>>{{0, 0xFFFF}, {1, 0xFFFF}}));
    // The query has no object of its own, so its side of the pair is null.
    EXPECT_EQ(out.GetPair(0).m_pFirst, nullptr);
}

// Ids are kept in 16 bits and 0xFFFF is the query's: the 65536th handle is refused.
TEST(OvSAPBroadPhaseTest, RefusesTheQueryIdAndRecoversWhenAnIdIsFreed)
{
    OvSAPBroadPhase bp;
    OvSAPObject owner(1);
    // Takes ids 0 to 65534. The boxes are 1 wide and 3 apart, so none of them pair.
    for (uint32_t i = 0; i < 0xFFFF; ++i)
    {
        // Each box sits above the last, so adding sorts nothing.
        const OvCollisionBounds b = Cube(3.0f * float(i), 3.0f * float(i) + 1.0f);
        ASSERT_EQ(bp.AddHandle(&b, &owner), int32_t(i));
    }
    // Lies below all the other boxes, so a refusal that came only after inserting would leave
    // edges behind; the count below must still be two per accepted handle.
    const OvCollisionBounds extra = Cube(-5, -4);
    testing::internal::CaptureStderr();
    EXPECT_EQ(bp.AddHandle(&extra, &owner), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("AddHandle"), std::string::npos);
    EXPECT_FALSE(bp.IsLocked());
    EXPECT_EQ(bp.GetEdgeCount(0), 2u * 0xFFFF);
    EXPECT_EQ(bp.GetPairCache().GetCount(), 0u);
    // One freed id is enough to make room, and the refused box then gets that very id.
    bp.RemoveHandle(77);
    EXPECT_EQ(bp.AddHandle(&extra, &owner), 77);
}

TEST(OvSAPBroadPhaseTest, WorldFilterFilesOnlyCollisionObjectsNotBothStatic)
{
    OvCollisionCache::Install();
    OvOverlappingPairCache target;
    OvCollisionWorldSAPAddPairs filter;
    // No broad phase is involved here, so the test sets the target cache itself and makes up the
    // ids.
    filter.m_pTarget = &target;
    OvCollisionObject staticA, staticB, dynamic;
    staticA.m_uiCollisionFlags |= OV_COLLISION_STATIC;
    staticB.m_uiCollisionFlags |= OV_COLLISION_STATIC;
    // Not a collision object, so its pairs are dropped, even the one with the dynamic object.
    OvSAPObject plain(0);
    filter.AddPair(1, 2, &staticA, &staticB);
    filter.AddPair(1, 4, &staticA, &plain);
    filter.AddPair(4, 3, &plain, &dynamic);
    EXPECT_EQ(target.GetCount(), 0u);
    filter.AddPair(1, 3, &staticA, &dynamic);
    EXPECT_EQ(target.GetCount(), 1u);
    // Ids and objects are passed in the opposite order to the add, and the pair must still be
    // found.
    filter.RemovePair(3, 1, &dynamic, &staticA);
    EXPECT_EQ(target.GetCount(), 0u);
}
