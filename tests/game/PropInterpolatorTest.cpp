/*
 * Pins down the named time curves of the interpolator and how a name selects one. The first test
 * samples each curve against its closed formula and at its end, the second covers name lookup and
 * the fallback for an unknown name. Both also watch the captured output lines, so a stray message
 * fails a test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/PropInterpolator.h"

#include "OvPropTestFixture.h"

namespace
{
constexpr float kPi = 3.14159265f;

// pfnExpected takes normalised time, elapsed time divided by duration, so one formula serves any
// duration.
struct CurveCase
{
    const char* pcName;
    float (*pfnExpected)(float u);
};

const CurveCase kCurveCases[] = {
    {"lerp", [](float u) { return u; }},
    {"sine", [](float u) { return (std::sin(u * kPi - kPi / 2) + 1.0f) * 0.5f; }},
    {"sine_top", [](float u) { return std::sin(u * kPi / 2); }},
    {"sine_bottom", [](float u) { return 1.0f - std::cos(u * kPi / 2); }},
    {"acc", [](float u) { return u * u; }},
};
}  // namespace

using PropInterpolatorTest = PropSceneFixture;

TEST_F(PropInterpolatorTest, EachCurveMatchesItsFormulaAndEndsAtExactlyOne)
{
    for (const CurveCase& c : kCurveCases)
    {
        for (float u : {0.25f, 0.5f, 0.75f})
        {
            PropInterpolator interp;
            interp.Setup(c.pcName, 2.0f, "prop");
            EXPECT_NEAR(interp.Evaluate(2.0f * u), c.pfnExpected(u), 1e-5f) << c.pcName << " at " << u;
            // Exact on purpose, unlike the tolerance above: a curve that ends a rounding error
            // short of 1 fails here.
            EXPECT_EQ(interp.Evaluate(2.0f), 1.0f) << c.pcName;
        }
    }
    EXPECT_TRUE(Lines().empty());
}

TEST_F(PropInterpolatorTest, NamesIgnoreCaseAndUnknownNamesReportAndMoveLinearly)
{
    PropInterpolator interp;
    interp.Setup("Sine_Top", 1.0f, "prop");
    EXPECT_EQ(interp.m_iKind, PROP_INTERP_SINE_TOP);
    interp.Setup("LERP", 1.0f, "prop");
    EXPECT_EQ(interp.m_iKind, PROP_INTERP_LERP);
    interp.Setup("ACC", 4.0f, "prop");
    EXPECT_EQ(interp.m_iKind, PROP_INTERP_ACC);
    // 1 / duration²: with 4 s, t² / 16 reaches 1 at t = 4.
    EXPECT_FLOAT_EQ(interp.m_fAcceleration, 1.0f / 16.0f);
    EXPECT_TRUE(Lines().empty());

    interp.Setup("linear", 2.0f, "Crate");
    EXPECT_EQ(interp.m_iKind, PROP_INTERP_LERP);
    EXPECT_FLOAT_EQ(interp.Evaluate(0.5f), 0.25f);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0], "OvSgPropNode Unknown interpolation: \"linear\" (Crate)\n");
}
