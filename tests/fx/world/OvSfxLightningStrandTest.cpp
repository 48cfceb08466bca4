// The strand on its own: sizing, colouring, sampling, shaping and the
// camera-facing strip with its mitres and boxes.
#include <gtest/gtest.h>

#include <cmath>

#include "OvLightningTestFixture.h"
#include "fx/world/OvSfxLightningStrand.h"
#include "fx/world/OvWorldFx.h"

using namespace lightningtest;

namespace
{
// Drives a lightning strand directly, without a node around it. Resize allocates the arrays,
// SetColours fills the colours, Generate shapes the points, Rejitter displaces them and BuildStrip
// turns them into edge pairs, so a test has to call them in that order as far as it goes. SetUp
// routes the random draws to a script, which lets the expected points be worked out by hand. The
// last test leaves the strand aside and checks the conversion and vector helpers.
class StrandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OvSetCRandSource(&ScriptedRand);
        Script() = RandomScript();
    }
    // The random source is set globally, so it is withdrawn here; otherwise it would stay in force
    // after the test.
    void TearDown() override { OvSetCRandSource(nullptr); }
};

const float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const float kBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
}  // namespace

TEST_F(StrandTest, ResizeMakesThreeToTheIterationsPlusOnePointsUpToTheLimit)
{
    struct Case
    {
        uint32_t m_uiIterations;
        bool m_bBuilt;
        size_t m_uiPoints;
    };
    // Six iterations give 3^6 + 1 = 730 points, the largest size accepted here; seven would give
    // 2188 and are refused. 3^40 does not fit in 32 bits, so the last case makes sure that a
    // wrapped count is not taken for a small one.
    for (const Case& c : {Case{0, true, 2}, Case{1, true, 4}, Case{3, true, 28}, Case{6, true, 730},
                          Case{7, false, 0}, Case{40, false, 0}})
    {
        SCOPED_TRACE(c.m_uiIterations);
        OvSfxLightningStrand strand;
        strand.Resize(c.m_uiIterations);
        EXPECT_EQ(strand.IsBuilt(), c.m_bBuilt);
        EXPECT_EQ(strand.m_Points.size(), c.m_uiPoints);
        EXPECT_EQ(strand.m_Jittered.size(), c.m_uiPoints);
        // Two edge vertices per point, stored side by side at 2i and 2i + 1.
        EXPECT_EQ(strand.m_Edges.size(), 2 * c.m_uiPoints);
        ASSERT_EQ(strand.m_Colours.size(), c.m_uiPoints);
        for (const OvRGBA& colour : strand.m_Colours)
            EXPECT_EQ(colour.GetWord(), 0xFFFFFFFFu);
        // An unbuilt strand is never shaped, jittered or built.
        strand.Generate(OvVector3(0, 0, 0), OvVector3(1, 0, 0), 1.0f);
        // There is no result to check: for the refused sizes the arrays are empty, and the calls
        // must return without indexing them.
        strand.Rejitter();
        // Both boxes are null, for the built sizes too, so the strip has to be made without
        // reporting bounds.
        strand.BuildStrip(OvVector3(0, 0, -5), nullptr, nullptr);
    }
    // Sizing again does nothing until Clear.
    OvSfxLightningStrand strand;
    strand.Resize(1);
    strand.Resize(3);
    EXPECT_EQ(strand.GetPointCount(), 4u);
    strand.m_fJitter = 2.0f;
    strand.Clear();
    EXPECT_FALSE(strand.IsBuilt());
    EXPECT_EQ(strand.GetPointCount(), 0u);
    // Clear resets the jitter as well as the arrays, so a strand that is sized again starts
    // without displacement.
    EXPECT_EQ(strand.m_fJitter, 0.0f);
    strand.Resize(3);
    EXPECT_EQ(strand.GetPointCount(), 28u);
}

TEST_F(StrandTest, MirroredColoursRunThereAndBackAndTheFirstIsHalved)
{
    OvSfxLightningStrand strand;
    strand.Resize(1);   // 4 colours
    strand.SetColours(kRed, kBlue, true);
    // u = 0, 0.5, 1 towards blue, then 0.5 back towards red.
    EXPECT_EQ(strand.m_Colours[0].GetWord(), 0x7F7F0000u);
    // Halfway each channel is 0.5 x 255 = 127.5, truncated to 0x7F. The word holds alpha, red,
    // green, blue from the top byte down.
    EXPECT_EQ(strand.m_Colours[1].GetWord(), 0xFF7F007Fu);
    EXPECT_EQ(strand.m_Colours[2].GetWord(), 0xFF0000FFu);
    EXPECT_EQ(strand.m_Colours[3].GetWord(), 0xFF7F007Fu);
    // Without mirror u = i / n: the last point stops a quarter short of blue.
    strand.SetColours(kRed, kBlue, false);
    EXPECT_EQ(strand.m_Colours[0].GetWord(), 0x7F7F0000u);
    // u = 3/4: red 0.25 x 255 = 63.75 gives 0x3F, blue 0.75 x 255 = 191.25 gives 0xBF.
    EXPECT_EQ(strand.m_Colours[3].GetWord(), 0xFF3F00BFu);
}

TEST_F(StrandTest, SampleColourInterpolatesInsideAndIsTransparentBlackOutside)
{
    OvSfxLightningStrand strand;
    strand.Resize(1);
    strand.SetColours(kRed, kBlue, false);
    for (float t : {-0.5f, -0.01f, 1.0f, 1.5f, NAN})
        EXPECT_EQ(strand.SampleColour(t).GetWord(), 0u) << t;
    // 0.9 x 4 = 3.6 lies past the last colour, which has no successor to blend with, so it is
    // returned unblended.
    EXPECT_EQ(strand.SampleColour(0.9f), strand.m_Colours[3]);   // the last colour
    // Halfway between colours 1 and 2: each byte's two truncated halves.
    const OvRGBA mid = strand.SampleColour(0.375f);
    const OvRGBA a = strand.m_Colours[1], b = strand.m_Colours[2];
    // The halves are truncated before they are added. Red is 127 and 191 here, so 63 + 95 = 158,
    // where truncating the sum would give 159.
    EXPECT_EQ(mid.r, uint8_t(uint32_t(b.r * 0.5f) + uint32_t(a.r * 0.5f)));
    EXPECT_EQ(mid.b, uint8_t(uint32_t(b.b * 0.5f) + uint32_t(a.b * 0.5f)));
}

TEST_F(StrandTest, GenerateSubdividesIntoThirdsWithDriftAndKeepsTheEnds)
{
    OvSfxLightningStrand strand;
    strand.Resize(1);
    // Six offsets of (rand % 2000) x 0.001 - 1: -1, -0.5, 0, then 0.999, 0.5, 0.
    SetScript({0, 500, 1000, 1999, 1500, 1000});
    const OvVector3 start(0, 0, 0), end(3, 0, 0);
    strand.Generate(start, end, 2.0f);
    EXPECT_TRUE(Near(strand.m_Points[0], start));
    EXPECT_TRUE(Near(strand.m_Points[3], end));
    // Point 1: 0.66 S + 0.34 T + 2 x (rho3, rho2, rho1) = (1.02, 0, 0) + 2 x (0, -0.5, -1).
    EXPECT_TRUE(Near(strand.m_Points[1], OvVector3(1.02f, -1.0f, -2.0f))) << Text(strand.m_Points[1]);
    // Point 2 takes the second three draws, again in reverse axis order: x = 0.66 x 3 = 1.98, then
    // y + 2 x 0.5 and z + 2 x 0.999.
    EXPECT_TRUE(Near(strand.m_Points[2], OvVector3(1.98f, 1.0f, 1.998f))) << Text(strand.m_Points[2]);
    // Without jitter the drawn points are the shape.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(Near(strand.m_Jittered[i], strand.m_Points[i]));

    // Jitter moves each axis by jitter x 0.01 x ((rand % 200) - 100), drawn x, y, z.
    strand.m_fJitter = 1.0f;
    // 150 gives 0.01 x 50 = 0.5, 100 gives 0 and 0 gives -1. The first point is displaced too,
    // although Generate keeps the ends of the shape fixed.
    SetScript({150, 100, 0});
    strand.Rejitter();
    EXPECT_TRUE(Near(strand.m_Jittered[0], OvVector3(0.5f, 0.0f, -1.0f))) << Text(strand.m_Jittered[0]);
}

TEST_F(StrandTest, StripFacesTheCameraMitresStayWithinOneAndAHalfWidthsAndBoxesCoverIt)
{
    OvSfxLightningStrand strand;
    strand.Resize(4);
    strand.m_fHalfWidth = 0.25f;
    strand.Generate(OvVector3(-4, 0, 0), OvVector3(4, 1, 2), 3.0f);   // the fixed generator's bends
    OvSfxLightningBox box1, box2;
    const OvVector3 eye(0.5f, 1.0f, -12.0f);
    strand.BuildStrip(eye, &box1, &box2);
    const size_t n = strand.m_Jittered.size();
    for (size_t i = 0; i < n; ++i)
    {
        const OvVector3& p = strand.m_Jittered[i];
        const OvVector3 side = strand.m_Edges[2 * i] - p;
        // The two edge vertices mirror each other about the drawn point, so checking one side's
        // length covers both.
        EXPECT_TRUE(Near(strand.m_Edges[2 * i + 1] - p, -side)) << i;
        // A mitre grows without bound as a bend approaches a full reversal; the cap holds it to
        // 0.375 here.
        EXPECT_LE(side.Length(), 1.5f * 0.25f + 1e-5f) << i;
        // The side is across the view: perpendicular to the direction to the eye.
        EXPECT_NEAR(OvFxNormalise(side).Dot(OvFxNormalise(eye - p)), 0.0f, 0.35f) << i;
    }
    // This tests that the box contains the strip, not that it fits tightly.
    for (const OvVector3& v : strand.m_Edges)
    {
        EXPECT_LE(box2.m_Min.x, v.x);
        EXPECT_LE(box2.m_Min.y, v.y);
        EXPECT_LE(box2.m_Min.z, v.z);
        EXPECT_GE(box2.m_Max.x, v.x);
        EXPECT_GE(box2.m_Max.y, v.y);
        EXPECT_GE(box2.m_Max.z, v.z);
    }
    EXPECT_TRUE(Near(box1.m_Min, box2.m_Min));
    EXPECT_TRUE(Near(box1.m_Max, box2.m_Max));
}

TEST(OvWorldFxTest, ConversionsSaturateAndNormaliseLeavesTinyVectors)
{
    struct Case
    {
        float m_f;
        uint8_t m_ucByte;
    };
    // Converting NaN or an out-of-range float to an integer is undefined in C++, so the clamp has
    // to come before the cast.
    for (const Case& c : {Case{-1.0f, 0}, Case{0.0f, 0}, Case{0.5f, 127}, Case{1.0f, 255}, Case{7.0f, 255},
                          Case{NAN, 0}})
        EXPECT_EQ(OvFxColourByte(c.m_f), c.m_ucByte) << c.m_f;
    EXPECT_EQ(OvFxSaturateUnsigned(-3.0), 0u);
    EXPECT_EQ(OvFxSaturateUnsigned(NAN), 0u);
    EXPECT_EQ(OvFxSaturateUnsigned(1e12), 0xFFFFFFFFu);
    EXPECT_EQ(OvFxSaturateUnsigned(12.9), 12u);
    const float afColour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    EXPECT_EQ(OvFxColour(afColour).GetWord(), 0xFFFF7F00u);
    // The factor is applied to each byte separately: FF, 80, FF, 02 become 7F, 40, 7F, 01, with no
    // carry from one channel into the next.
    EXPECT_EQ(OvFxScaleColour(0xFF80FF02u, 0.5f), 0x7F407F01u);
    EXPECT_EQ(OvFxScaleColour(0xFF80FF02u, 0.0f), 0u);

    const OvVector3 tiny(1e-8f, 0.0f, 0.0f);
    // The tolerance is 0: a vector this short comes back unchanged instead of being divided by its
    // length.
    EXPECT_TRUE(Near(OvFxNormalise(tiny), tiny, 0.0f));
    EXPECT_TRUE(Near(OvFxNormalise(OvVector3(0, 3, 4)), OvVector3(0, 0.6f, 0.8f)));
    const OvVector3 p0(0, 0, 0), p1(1, 2, 0), p2(3, 2, 0), p3(4, 0, 0);
    EXPECT_TRUE(Near(OvFxBezier(p0, p1, p2, p3, 0.0f), p0));
    EXPECT_TRUE(Near(OvFxBezier(p0, p1, p2, p3, 1.0f), p3));
    // At 0.5 the weights are 1/8, 3/8, 3/8, 1/8: x = (3 + 9 + 4) / 8 = 2 and y = (6 + 6) / 8 =
    // 1.5.
    EXPECT_TRUE(Near(OvFxBezier(p0, p1, p2, p3, 0.5f), OvVector3(2.0f, 1.5f, 0.0f)));
}
