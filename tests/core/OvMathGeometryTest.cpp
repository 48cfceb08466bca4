/*
 * Tests vector normalising, 2D segment crossing, bounding boxes, box-against-plane classification
 * and debug box drawing. A box carries two min/max pairs, and several tests give them different
 * values to prove which pair a function reads or writes. Drawing goes through one globally
 * installed line sink, so the drawing tests install a recorder, draw, and then inspect the
 * recorded calls. Whoever installs a sink must put the earlier one back, because a later test
 * expects none to be installed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/OvBoundingBox.h"
#include "core/OvDebugLineSink.h"
#include "core/OvMathUtil.h"
#include "core/OvPlaneSet.h"
#include "core/OvVector3.h"

namespace
{
// Compares without tolerance, so it suits inputs whose arithmetic is exact in floats, such as
// small whole numbers. It also demands w == 0, which makes it unfit for vectors with a
// deliberately set w.
void ExpectVecEq(const OvVector3& v, float x, float y, float z)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.w, 0.0f);
}

// A box whose first pair differs from its second, so a test sees which pair is read.
OvBoundingBox TwoPairBox(const OvVector3& lo2, const OvVector3& hi2)
{
    // The bounds under test go in through the constructor; the first pair is then overwritten with
    // ±500, so code reading the wrong pair gives results far from those expected.
    OvBoundingBox box(lo2, hi2);
    box.vMin = OvVector3(-500, -500, -500);
    box.vMax = OvVector3(500, 500, 500);
    return box;
}

// Stands in for a real line drawer and keeps what it is handed, in call order, for later
// inspection.
class RecordingLineSink : public OvDebugLineSink
{
public:
    struct Call
    {
        uint32_t colour;
        std::vector<OvVector3> points;
    };
    void DrawLineList(uint32_t colour, const OvVector3* points, uint32_t count) override
    {
        // Copies the points, because the caller's array need not outlive the call.
        calls.push_back({colour, std::vector<OvVector3>(points, points + count)});
    }
    std::vector<Call> calls;
};

// Installs a recording sink for one test and restores the previous one after it.
class DebugBoxTest : public ::testing::Test
{
protected:
    // SetDebugLineSink returns the sink it replaces, which TearDown needs in order to undo the
    // change.
    void SetUp() override { m_pPrevious = SetDebugLineSink(&sink); }
    void TearDown() override { SetDebugLineSink(m_pPrevious); }

    // A fixture member outlives TearDown, so the global pointer is reset before this object is
    // destroyed. GoogleTest builds a new fixture for each test, so the record starts empty.
    RecordingLineSink sink;

private:
    OvDebugLineSink* m_pPrevious = nullptr;
};
} // namespace

TEST(OvVector3Test, NormaliseAndNormaliseGetLengthTreatTinyVectorsDifferently)
{
    OvVector3 v(3, 0, 4);
    // A w of 9 shows that Normalise leaves w alone and keeps it out of the length: sqrt(9 + 16) =
    // 5, giving 3/5 and 4/5.
    v.w = 9.0f;
    EXPECT_EQ(&v.Normalise(), &v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    EXPECT_EQ(v.w, 9.0f);

    // Below some small length Normalise zeroes x, y and z rather than dividing by almost nothing.
    OvVector3 tiny(1e-8f, 0, 0);
    tiny.w = 9.0f;
    tiny.Normalise();
    EXPECT_EQ(tiny.x, 0.0f);
    EXPECT_EQ(tiny.w, 9.0f);

    // For the same tiny input Vector3NormaliseGetLength returns 0 and leaves the vector as it was,
    // so a caller must test the return value before using it as a direction.
    OvVector3 kept(1e-8f, 0, 0);
    EXPECT_EQ(Vector3NormaliseGetLength(kept), 0.0f);
    EXPECT_EQ(kept.x, 1e-8f);

    OvVector3 u(0, -2, 0);
    EXPECT_EQ(Vector3NormaliseGetLength(u), 2.0f);
    ExpectVecEq(u, 0, -1, 0);
}

TEST(OvMathUtilTest, SegmentsIntersect2D)
{
    struct Case
    {
        float x1, y1, x2, y2, x3, y3, x4, y4;
        int expected;
        const char* what;
    };
    // Touching and collinear input follow fixed conventions. The collinear pair gives 1 although x
    // = 1 to 2 lies between the segments, while an end point resting on the other segment at (1,
    // 0) gives 0. In the fifth case the line y = x is met at (3, 3), beyond the first segment's
    // end at (2, 2).
    const Case cases[] = {
        {0, 0, 2, 2, 0, 2, 2, 0, 1, "crossing diagonals"},
        {0, 0, 1, 0, 2, 0, 3, 0, 1, "collinear and apart"},
        {0, 0, 2, 0, 1, 0, 1, 1, 0, "an end point on the other segment"},
        {0, 0, 2, 0, 1, 1, 1, 2, 0, "both ends on one side"},
        {0, 0, 2, 2, 3, 0, 3, 5, 0, "the second segment straddles the line but misses the first"},
        {0, 0, 0, 2, -1, 1, 1, 1, 1, "vertical against horizontal"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentsIntersect2D(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4), c.expected) << c.what;
}

// The empty box is inverted, with min above max, so growing it by a first shape within ±1000000
// replaces the bounds outright instead of merging with a leftover value.
TEST(OvBoundingBoxTest, DefaultIsTheEmptyBoxInBothPairs)
{
    const OvBoundingBox box;
    ExpectVecEq(box.vMin, 1000000, 1000000, 1000000);
    ExpectVecEq(box.vMin2, 1000000, 1000000, 1000000);
    ExpectVecEq(box.vMax, -1000000, -1000000, -1000000);
    ExpectVecEq(box.vMax2, -1000000, -1000000, -1000000);
}

TEST(OvBoundingBoxTest, GetBoxCornersReadsTheSecondPairInItsOrder)
{
    const OvBoundingBox box = TwoPairBox(OvVector3(1, 2, 3), OvVector3(4, 5, 6));
    OvVector3 c[8];
    GetBoxCorners(box, c);
    // Corners come in pairs that differ in y alone, and the pairs walk round the box: low x low z,
    // low x high z, high x high z, high x low z. DrawDebugBox's expected points begin in this same
    // order.
    const float expected[8][3] = {{1, 2, 3}, {1, 5, 3}, {1, 2, 6}, {1, 5, 6},
                                  {4, 2, 6}, {4, 5, 6}, {4, 2, 3}, {4, 5, 3}};
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        ExpectVecEq(c[i], expected[i][0], expected[i][1], expected[i][2]);
    }
}

TEST(OvBoundingBoxTest, GrowBoxByCentreExtentGrowsTheFirstPairIntoBoth)
{
    OvBoundingBox box;
    // The y extent is negative on purpose. Centre 2 with extent -1 still yields 1 to 3, so the
    // sign of an extent must not matter.
    EXPECT_EQ(&GrowBoxByCentreExtent(box, OvVector3(1, 2, 3), OvVector3(1, -1, 2)), &box);
    ExpectVecEq(box.vMin, 0, 1, 1);
    ExpectVecEq(box.vMax, 2, 3, 5);
    ExpectVecEq(box.vMin2, 0, 1, 1);
    ExpectVecEq(box.vMax2, 2, 3, 5);

    // Growing starts from the first pair, whatever the second holds.
    box.vMin2 = OvVector3(-100, -100, -100);
    // The new shape spans x = 9 to 11 and has no size in y or z, so just the upper x bound moves,
    // from 2 to 11. The -100 put in the second pair is overwritten.
    GrowBoxByCentreExtent(box, OvVector3(10, 2, 3), OvVector3(1, 0, 0));
    ExpectVecEq(box.vMin2, 0, 1, 1);
    ExpectVecEq(box.vMax2, 11, 3, 5);
}

TEST(OvPlaneSetTest, ClassifyBoxAgainstPlanes)
{
    // The second pair is the unit cube. Read by mistake, the ±500 pair would be cut by the plane
    // meant to contain the box and give 2 instead of 3.
    const OvBoundingBox box = TwoPairBox(OvVector3(0, 0, 0), OvVector3(1, 1, 1));
    struct Plane
    {
        float a, b, c, d;
    };
    const Plane inside{1, 0, 0, 5};        // x >= -5: wholly inside
    const Plane straddle{0, 1, 0, -0.5f};  // y >= 0.5: cuts the box
    const Plane outside{0, 0, -1, -2};     // z <= -2: wholly outside
    const Plane negNormal{-1, -1, 0, 2.5f}; // x + y <= 2.5: the inner corner takes the minima
    struct Case
    {
        std::vector<Plane> planes;
        int expected;
        const char* what;
    };
    // As these rows pin it, 0 wins if the box is wholly behind a plane; otherwise 3 needs just one
    // plane with the box wholly inside, and 2 covers the rest, including an empty set. For
    // negNormal the worst corner is (1, 1): -1 - 1 + 2.5 = 0.5, so inside. With d = 1.5 that
    // corner gives -0.5 while (0, 0) gives 1.5, so the plane cuts.
    const Case cases[] = {
        {{}, 2, "no planes"},
        {{straddle}, 2, "cut by a plane"},
        {{inside}, 3, "wholly inside a plane"},
        {{straddle, inside}, 3, "inside one, cut by another"},
        {{outside, inside}, 0, "behind the first plane"},
        {{inside, straddle, outside}, 0, "behind the last plane"},
        {{negNormal}, 3, "negative coefficients"},
        {{Plane{-1, -1, 0, 1.5f}}, 2, "negative coefficients, cut"},
    };
    for (const Case& c : cases)
    {
        // AddPlane accumulates, so each row needs a new set.
        OvPlaneSet set;
        for (const Plane& p : c.planes)
            ASSERT_TRUE(set.AddPlane(p.a, p.b, p.c, p.d));
        EXPECT_EQ(ClassifyBoxAgainstPlanes(box, set), c.expected) << c.what;
    }
}

TEST(OvPlaneSetTest, AFullSetRefusesMorePlanesAndAnOversizedCountStaysInside)
{
    // Allocated on the heap so that a read beyond the object lands where the sanitizer can notice
    // it.
    auto set = std::make_unique<OvPlaneSet>();
    for (uint32_t i = 0; i < OvPlaneSet::kMaxPlanes; ++i)
        ASSERT_TRUE(set->AddPlane(0, 1, 0, 10));
    EXPECT_FALSE(set->AddPlane(0, 1, 0, 10));
    EXPECT_EQ(set->m_uiCount, 22u);

    // A corrupt count must not read past the 22 planes (the sanitizer watches the heap).
    set->m_uiCount = 1000;
    const OvBoundingBox box(OvVector3(0, 0, 0), OvVector3(1, 1, 1));
    // The stored planes all say y >= -10, which the unit cube satisfies, hence 3.
    EXPECT_EQ(ClassifyBoxAgainstPlanes(box, *set), 3);
}

TEST_F(DebugBoxTest, ScaleTwoHandsTwentyFourPointsDoubledAboutTheCentre)
{
    // Second pair (1, 2, 3)-(3, 6, 7): centre (2, 4, 5); doubled: lo (0, 0, 1), hi (4, 8, 9).
    const OvBoundingBox box = TwoPairBox(OvVector3(1, 2, 3), OvVector3(3, 6, 7));
    DrawDebugBox(box, 0xFF00FF00u, 2.0f, nullptr);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].colour, 0xFF00FF00u);
    const std::vector<OvVector3>& p = sink.calls[0].points;
    ASSERT_EQ(p.size(), 24u);
    const float L = 0, H = 4, lY = 0, hY = 8, lZ = 1, hZ = 9;
    // Twelve edges as 24 separate end points: the first row holds the four edges along y, the
    // second the ring at low y, the third the ring at high y.
    const float expected[24][3] = {
        {L, lY, lZ}, {L, hY, lZ}, {L, lY, hZ}, {L, hY, hZ}, {H, lY, hZ}, {H, hY, hZ}, {H, lY, lZ}, {H, hY, lZ},
        {L, lY, lZ}, {L, lY, hZ}, {L, lY, hZ}, {H, lY, hZ}, {H, lY, hZ}, {H, lY, lZ}, {H, lY, lZ}, {L, lY, lZ},
        {L, hY, lZ}, {L, hY, hZ}, {L, hY, hZ}, {H, hY, hZ}, {H, hY, hZ}, {H, hY, lZ}, {H, hY, lZ}, {L, hY, lZ},
    };
    for (int i = 0; i < 24; ++i)
    {
        SCOPED_TRACE(i);
        ExpectVecEq(p[i], expected[i][0], expected[i][1], expected[i][2]);
    }
}

TEST_F(DebugBoxTest, CentreExtentBoxDrawsTheSameAsItsBox)
{
    // Centre (2, 4, 5) plus and minus (1, 2, 2) is the box (1, 2, 3)-(3, 6, 7) drawn next.
    DrawDebugCentreExtentBox(OvVector3(2, 4, 5), OvVector3(1, 2, 2), 0x80FFFFFFu, 1.0f);
    DrawDebugBox(OvBoundingBox(OvVector3(1, 2, 3), OvVector3(3, 6, 7)), 0x80FFFFFFu, 1.0f);
    ASSERT_EQ(sink.calls.size(), 2u);
    ASSERT_EQ(sink.calls[0].points.size(), 24u);
    for (int i = 0; i < 24; ++i)
    {
        const OvVector3& a = sink.calls[0].points[i];
        const OvVector3& b = sink.calls[1].points[i];
        ExpectVecEq(a, b.x, b.y, b.z);
    }
}

TEST(OvDebugLineSinkTest, WithoutASinkNothingIsDrawn)
{
    // Holds in any test order because DebugBoxTest restores the previous sink.
    ASSERT_EQ(GetDebugLineSink(), nullptr);
    DrawDebugBox(OvBoundingBox(OvVector3(0, 0, 0), OvVector3(1, 1, 1)), 0xFFFFFFFFu, 1.0f);
    RecordingLineSink sink;
    EXPECT_EQ(SetDebugLineSink(&sink), nullptr);
    // The sink is a local, so it must be uninstalled before the test returns. The draw after this
    // must reach nobody, which the empty record confirms.
    EXPECT_EQ(SetDebugLineSink(nullptr), &sink);
    DrawDebugBox(OvBoundingBox(OvVector3(0, 0, 0), OvVector3(1, 1, 1)), 0xFFFFFFFFu, 1.0f);
    EXPECT_TRUE(sink.calls.empty());
}
