#include "core/OvRandom.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <set>

namespace
{
// Worked out once, outside the engine, from the seeding, regeneration and
// tempering rules with seed 1.
constexpr uint32_t SEED1_FIRST_DRAWS[] = {0x68de5269u, 0xfc5471fbu, 0x81fcf833u,
                                          0xf90d5455u, 0xce7ecd20u, 0x894bb614u};
// Draws 352 to 357: the first six after the first regeneration of the state.
constexpr uint32_t SEED1_DRAWS_FROM_352[] = {0xd8a944f0u, 0x8127a5ceu, 0x2ed0fb6eu,
                                             0xd96382e6u, 0xff356872u, 0x91ba78fcu};
// Draws 703 to 705: the first three after the second regeneration.
constexpr uint32_t SEED1_DRAWS_FROM_703[] = {0xe30f31b7u, 0xceb35b32u, 0xac56cd3cu};
// RandomIntRange (1, 6) and RandomFloatRange (-2.5, 7.25) over the first draws.
constexpr int32_t SEED1_DICE[] = {4, 2, 6, 6, 3, 1};
constexpr float SEED1_FLOATS[] = {1.4940130710601807f, 7.1102190017700195f, 2.45072078704834f,
                                  6.985381126403809f};

// The engine generator is process-wide; each test that checks its values starts
// it again from the platform's seed.
class OvRandomEngineTest : public ::testing::Test
{
protected:
    void SetUp() override { OvRandom::Engine().Seed(1); }
};
}  // namespace

TEST(OvRandomTest, SeedFillsTheStateFromTheMultiplier)
{
    const OvRandom random(1);
    EXPECT_EQ(random.GetStateWord(0), 29943828u);
    EXPECT_EQ(random.GetStateWord(350), 0xb3739bdau);
}

TEST(OvRandomTest, DrawsMatchKnownValuesAcrossRegenerations)
{
    OvRandom random(1);
    uint32_t auiDraws[705];
    for (uint32_t& uiDraw : auiDraws)
        uiDraw = random.Next();
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(auiDraws[i], SEED1_FIRST_DRAWS[i]) << "draw " << i + 1;
        EXPECT_EQ(auiDraws[351 + i], SEED1_DRAWS_FROM_352[i]) << "draw " << 352 + i;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(auiDraws[702 + i], SEED1_DRAWS_FROM_703[i]) << "draw " << 703 + i;

    random.Seed(1);
    EXPECT_EQ(random.Next(), SEED1_FIRST_DRAWS[0]);
}

TEST_F(OvRandomEngineTest, RangesDrawFromTheOneEngineGenerator)
{
    EXPECT_EQ(&OvRandom::Engine(), &OvRandom::Engine());
    for (int32_t iExpected : SEED1_DICE)
        EXPECT_EQ(RandomIntRange(1, 6), iExpected);

    OvRandom::Engine().Seed(1);
    for (float fExpected : SEED1_FLOATS)
        EXPECT_EQ(RandomFloatRange(-2.5f, 7.25f), fExpected);
}

TEST_F(OvRandomEngineTest, SingleValueRangesAnswerThatValue)
{
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_EQ(RandomIntRange(5, 5), 5);
        ASSERT_EQ(RandomFloatRange(1.0f, 1.0f), 1.0f);
    }
}

TEST_F(OvRandomEngineTest, ReversedAndFullIntRangesStayBetweenTheirEnds)
{
    // High one below low used to divide by zero ("Random" of 0 from a script).
    std::set<int32_t> seen;
    for (int i = 0; i < 200; ++i)
    {
        const int32_t iValue = RandomIntRange(1, 0);
        ASSERT_TRUE(iValue == 0 || iValue == 1) << iValue;
        seen.insert(iValue);
        const int32_t iReversed = RandomIntRange(3, -3);
        ASSERT_GE(iReversed, -3);
        ASSERT_LE(iReversed, 3);
    }
    EXPECT_EQ(seen.size(), 2u);

    OvRandom::Engine().Seed(1);
    EXPECT_EQ(RandomIntRange(INT32_MIN, INT32_MAX), int32_t(SEED1_FIRST_DRAWS[0] + 0x80000000u));
}

TEST_F(OvRandomEngineTest, FloatRangeWithOverflowingDifferenceStaysFinite)
{
    for (int i = 0; i < 1000; ++i)
    {
        const float fValue = RandomFloatRange(-FLT_MAX, FLT_MAX);
        ASSERT_TRUE(std::isfinite(fValue));
        const float fReversed = RandomFloatRange(10.0f, -10.0f);
        ASSERT_GE(fReversed, -10.0f);
        ASSERT_LE(fReversed, 10.0f);
    }
}

TEST(OvRandomTest, RandomIndexNeverRepeatsThePreviousIndex)
{
    std::set<uint32_t> afterThree;
    std::set<uint32_t> afterZero;
    for (int i = 0; i < 3000; ++i)
    {
        const uint32_t uiAfterThree = RandomIndex(10, 3);
        ASSERT_LT(uiAfterThree, 10u);
        ASSERT_NE(uiAfterThree, 3u);
        afterThree.insert(uiAfterThree);

        const uint32_t uiAfterZero = RandomIndex(10, 0);
        ASSERT_GE(uiAfterZero, 1u);
        ASSERT_LE(uiAfterZero, 9u);
        afterZero.insert(uiAfterZero);
    }
    // Every other index turns up.
    EXPECT_EQ(afterThree.size(), 9u);
    EXPECT_EQ(afterZero.size(), 9u);
}

TEST(OvRandomTest, RandomIndexSmallCounts)
{
    struct Case
    {
        uint32_t uiCount;
        uint32_t uiPrevious;
        uint32_t uiExpected;
    };
    const Case cases[] = {
        {0, 0, 0}, {0, 7, 0}, {0, UINT32_MAX, 0},
        {1, 0, 1},  // no other index exists; callers find no item at 1
        {1, 4, 0}, {2, 0, 1}, {2, 1, 0},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(RandomIndex(c.uiCount, c.uiPrevious), c.uiExpected)
                << "count " << c.uiCount << ", previous " << c.uiPrevious;
}
