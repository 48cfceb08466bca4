/*
 * Checks how animation curves are sampled into an OvAnimChannelState, from single curves up to
 * whole stream channels, and how quaternions are blended. Curve8 and Curve16 wrap key vectors as
 * curves, which the tests pass to the sampler for that key size along with a pair of cached key
 * indices. A sampler writes one word of the state, sets that word's flag bit and returns the
 * fraction between the two keys. RotationChannel puts four rotation curves and one more behind an
 * OvDefAnimStream, whose result is compared with OvQuaternion::Nlerp. ManagerScope swaps the
 * global animation manager, which decides whether cut-scene snapping applies.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <limits>
#include <random>
#include <vector>

#include "anim/OvAnimChannelState.h"
#include "anim/OvAnimationManager.h"
#include "anim/OvDefAnimStream.h"
#include "core/OvQuaternion.h"

namespace
{
OvAnimCurve Curve8(uint16_t uiWord, const std::vector<OvAnimKey8>& keys, bool bStep = false)
{
    // The curve only points into the caller's vector, so the vector must outlive the curve and
    // must not grow meanwhile. A temporary vector is fine only within the same full expression.
    OvAnimCurve curve{};
    curve.m_uiChannelWord = uiWord;
    curve.m_uiKeyCount = uint16_t(keys.size());
    curve.m_uiFlags = bStep ? OV_CURVE_MODE_STEP : 0u;
    curve.m_pKeys = keys.data();
    return curve;
}

OvAnimCurve Curve16(uint16_t uiWord, const std::vector<OvAnimKey16>& keys)
{
    OvAnimCurve curve{};
    curve.m_uiChannelWord = uiWord;
    curve.m_uiKeyCount = uint16_t(keys.size());
    curve.m_uiFlags = OV_CURVE_FORMAT_KEY16 << OV_CURVE_FORMAT_SHIFT;
    curve.m_pKeys = keys.data();
    return curve;
}

// Installs a manager singleton of the test's own for the cut-scene flag.
class ManagerScope
{
public:
    explicit ManagerScope(int bCutScene) : m_pPrevious(OvAnimationManager::s_pInstance)
    {
        m_Manager.m_bCutScene = bCutScene;
        OvAnimationManager::s_pInstance = &m_Manager;
    }
    // Puts the earlier pointer back before m_Manager is destroyed, so the global does not point at
    // a dead manager.
    ~ManagerScope() { OvAnimationManager::s_pInstance = m_pPrevious; }

private:
    OvAnimationManager m_Manager;
    OvNodeBase* m_pPrevious;
};

// The value is ten times the time between 0 and 1 second, which makes expected results easy to
// read: 0.5 gives 5.
const std::vector<OvAnimKey8> kLine = {{0.0f, 0.0f}, {1.0f, 10.0f}};
}  // namespace

TEST(OvAnimSampling, EightByteKeysInterpolateAndClampToTheEnds)
{
    struct Case
    {
        const char* pcName;
        std::vector<OvAnimKey8> keys;
        bool bStep;
        float fTime;
        float fValue, fFraction;
        uint16_t uiPrev, uiNext;
    };
    const std::vector<Case> cases = {
        {"middle", kLine, false, 0.5f, 5.0f, 0.5f, 0, 1},
        {"before the first key", kLine, false, -1.0f, 0.0f, 0.0f, 0, 0},
        {"at the first key", kLine, false, 0.0f, 0.0f, 0.0f, 0, 0},
        {"after the last key", kLine, false, 2.0f, 10.0f, 0.0f, 1, 1},
        {"single key", {{0.5f, 7.0f}}, false, 3.0f, 7.0f, 0.0f, 0, 0},
        {"step holds the earlier key", {{0, 1}, {1, 2}, {2, 3}}, true, 1.5f, 2.0f, 0.0f, 1, 2},
        {"not a number samples as 0", kLine, false, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        OvAnimChannelState state{};
        uint16_t uiPrev = 0, uiNext = 0;
        // The two indices are read as a starting guess and written as the result. Outside the keys
        // both name the same end key and the fraction is 0, so -1.0 gives 0, 0 and 2.0 gives 1, 1.
        const float fFraction = SampleAnimCurveKeys8(Curve8(9, c.keys, c.bStep), state, uiPrev, uiNext, c.fTime);
        EXPECT_FLOAT_EQ(state.GetFloat(9), c.fValue);
        EXPECT_FLOAT_EQ(fFraction, c.fFraction);
        EXPECT_EQ(uiPrev, c.uiPrev);
        EXPECT_EQ(uiNext, c.uiNext);
        EXPECT_EQ(state.GetFlags(), 1u << 9);
    }
}

TEST(OvAnimSampling, SamplingBackwardsFromALateCacheFindsTheSameKeys)
{
    std::vector<OvAnimKey8> keys;
    // The keys cover 0 to 9.75 seconds, and the random times reach past both ends. Some neighbours
    // share a value, such as keys 3 and 4 (9 % 7 and 16 % 7 are both 2), so the fraction and the
    // indices are compared as well as the value.
    for (int i = 0; i < 40; ++i)
        keys.push_back({0.25f * float(i), float(i * i % 7)});
    const OvAnimCurve curve = Curve8(4, keys);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> time(-1.0f, 11.0f);
    std::uniform_int_distribution<int> cached(0, 200);
    for (int iRun = 0; iRun < 500; ++iRun)
    {
        const float t = time(random);
        OvAnimChannelState fresh{}, late{};
        uint16_t uiFreshPrev = 0, uiFreshNext = 0;
        // Any cached index, even one past the keys, must find the same answer.
        uint16_t uiLatePrev = uint16_t(cached(random)), uiLateNext = 0;
        const float fFresh = SampleAnimCurveKeys8(curve, fresh, uiFreshPrev, uiFreshNext, t);
        const float fLate = SampleAnimCurveKeys8(curve, late, uiLatePrev, uiLateNext, t);
        ASSERT_EQ(fresh.GetFloat(4), late.GetFloat(4)) << "t " << t;
        ASSERT_EQ(fFresh, fLate);
        ASSERT_EQ(uiFreshPrev, uiLatePrev);
        ASSERT_EQ(uiFreshNext, uiLateNext);
    }
}

TEST(OvAnimSampling, CutScenesSnapEightByteCurvesToThirtiethsOfASecond)
{
    const std::vector<OvAnimKey8> step = {{0.0f, 1.0f}, {0.5f, 2.0f}};
    const std::vector<OvAnimKey16> keys16 = {{0.0f, 0.0f, 0, 0}, {1.0f, 10.0f, 0, 0}};
    struct Case
    {
        const char* pcName;
        bool bManager;
        int bCutScene;
        OvAnimCurve curve;
        float fValue;
    };
    // 0.52 s is 15.6 frames and is cut down to 15, not rounded to 16, so the line gives 5.0
    // instead of 5.2. Frame 14 is about 0.467 s, before the step key at 0.5, so word 15 still
    // reads 1 where word 14 reads 2.
    const std::vector<Case> cases = {
        {"snapped to frame 15", true, 1, Curve8(9, kLine), 15 * OV_CUTSCENE_FRAME * 10.0f},
        {"no cut-scene", true, 0, Curve8(9, kLine), 5.2f},
        {"no manager", false, 1, Curve8(9, kLine), 5.2f},
        {"a step curve on word 15 a frame earlier", true, 1, Curve8(15, step, true), 1.0f},
        {"a step curve on another word", true, 1, Curve8(14, step, true), 2.0f},
        {"16-byte keys never snap", true, 1, Curve16(9, keys16), 5.2f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        OvNodeBase* pPrevious = OvAnimationManager::s_pInstance;
        // Cleared so that a case without a manager really has none, whatever was installed before.
        OvAnimationManager::s_pInstance = nullptr;
        {
            std::unique_ptr<ManagerScope> pScope;
            if (c.bManager)
                pScope = std::make_unique<ManagerScope>(c.bCutScene);
            OvAnimChannelState state{};
            uint16_t p = 0, n = 0;
            // 0.52 s: frame 15 (0.5 s) while snapping; a step curve's word 15 reads frame 14.
            const float fTime = 0.52f;
            if (c.curve.GetFormat() == OV_CURVE_FORMAT_KEY8)
                SampleAnimCurveKeys8(c.curve, state, p, n, fTime);
            else
                SampleAnimCurveKeys16(c.curve, state, p, n, fTime);
            EXPECT_NEAR(state.GetFloat(c.curve.m_uiChannelWord), c.fValue, 1e-5f);
        }
        // The inner block has already destroyed the ManagerScope. Were it still alive here, its
        // destructor would run later and overwrite this restored pointer with the one it saved.
        OvAnimationManager::s_pInstance = pPrevious;
    }
}

TEST(OvAnimSampling, SixteenByteKeyFlagsChooseTheWayToTheNextKey)
{
    struct Case
    {
        uint32_t uiFlags;
        bool bWritten;
        float fValue, fFraction;
    };
    // The flags of the earlier key decide: 0 interpolates, 1 holds the earlier value and 2 takes
    // the next key's value at once, with fraction 0. From 3 to 7 the word is left alone, which the
    // preset 42 makes visible, though the indices are still found.
    const std::vector<Case> cases = {{0, true, 5.0f, 0.5f},  {1, true, 0.0f, 0.0f},  {2, true, 10.0f, 0.0f},
                                     {3, false, 0, 0.0f},     {4, false, 0, 0.0f},    {5, false, 0, 0.0f},
                                     {6, false, 0, 0.0f},     {7, false, 0, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uiFlags);
        const std::vector<OvAnimKey16> keys = {{0.0f, 0.0f, c.uiFlags, 0}, {1.0f, 10.0f, 0, 0}};
        OvAnimChannelState state{};
        state.SetFloat(9, 42.0f);
        uint16_t p = 0, n = 0;
        const float fFraction = SampleAnimCurveKeys16(Curve16(9, keys), state, p, n, 0.5f);
        EXPECT_FLOAT_EQ(state.GetFloat(9), c.bWritten ? c.fValue : 42.0f);
        EXPECT_FLOAT_EQ(fFraction, c.fFraction);
        EXPECT_EQ(state.GetFlags(), 1u << 9) << "the bit is set either way";
        EXPECT_EQ(p, 0);
        EXPECT_EQ(n, 1);
    }
}

TEST(OvAnimSampling, CurvesThatCannotBeEvaluatedWriteNothing)
{
    struct Case
    {
        const char* pcName;
        uint16_t uiWord;
        uint16_t uiKeys;
        uint32_t uiFormat;
    };
    const std::vector<Case> cases = {
        {"flags word", 7, 2, 0}, {"word 20", 20, 2, 0}, {"no keys", 3, 0, 0}, {"another format", 3, 2, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        OvAnimCurve curve = Curve8(c.uiWord, kLine);
        curve.m_uiKeyCount = c.uiKeys;
        curve.m_uiFlags = c.uiFormat << OV_CURVE_FORMAT_SHIFT;
        OvAnimChannelState state{};
        uint16_t p = 9, n = 9;
        EXPECT_EQ(SampleAnimCurveKeys8(curve, state, p, n, 0.5f), 0.0f);
        EXPECT_EQ(SampleAnimCurveKeys16(curve, state, p, n, 0.5f), 0.0f);
        const OvAnimChannelState zero{};
        // Comparing every byte also covers the flags, so a rejected curve may not even set its
        // word's bit, unlike a key whose flags merely skip the write.
        EXPECT_EQ(std::memcmp(&state, &zero, sizeof state), 0);
    }
}

namespace
{
// A stream channel of four rotation curves over (q0 at 0 s, q1 at 1 s) and
// further curves.
struct RotationChannel
{
    // The keys are filled in before the curves take their addresses, and m_Keys must not be
    // reassigned afterwards. Copying a RotationChannel would leave the copy's curves pointing at
    // the original's keys.
    RotationChannel(const OvQuaternion& q0, const OvQuaternion& q1)
    {
        const float a0[4] = {q0.x, q0.y, q0.z, q0.w}, a1[4] = {q1.x, q1.y, q1.z, q1.w};
        for (int w = 0; w < 4; ++w)
            m_Keys[w] = {{0.0f, a0[w]}, {1.0f, a1[w]}};
        m_Keys[4] = {{0.0f, 1.0f}, {1.0f, 3.0f}};
        for (uint16_t w = 0; w < 4; ++w)
            m_Curves.push_back(Curve8(w, m_Keys[w]));
        m_Curves.push_back(Curve8(8, m_Keys[4]));
        m_Indices.assign(2 * 8, 0);
    }
    void Sample(OvAnimChannelState& rState, float t, uint32_t uiCurves, const OvAnimatorLink* pLink = nullptr)
    {
        OvDefAnimStream stream;
        stream.m_uiCurveCount = uint16_t(uiCurves);
        stream.m_pCurves = m_Curves.data();
        // The first uiCurves entries of m_Indices are the earlier keys and the next uiCurves the
        // later ones. The 16 entries allow 8 curves, but only five curves exist, so uiCurves may
        // be at most 5. The indices carry over from one call to the next.
        OvAnimKeyCache cache{m_Indices.data(), m_Indices.data() + uiCurves, uint16_t(uiCurves)};
        stream.Sample(nullptr, nullptr, pLink, rState, cache, t);
    }
    std::vector<OvAnimKey8> m_Keys[5];
    std::vector<OvAnimCurve> m_Curves;
    std::vector<uint16_t> m_Indices;
};

const OvQuaternion kQ0(0.0f, 0.0f, 0.0f, 1.0f);
// A quarter turn about y; kQ0 is the identity, so halfway between them is an eighth of a turn.
const OvQuaternion kQ1(0.0f, 0.70710677f, 0.0f, 0.70710677f);
}  // namespace

TEST(OvAnimSampling, AStreamChannelWritesItsRotationAndFurtherWords)
{
    RotationChannel channel(kQ0, kQ1);
    OvAnimChannelState state{};
    channel.Sample(state, 0.5f, 5);
    EXPECT_EQ(state.GetFlags(), 0x10Fu) << "words 0-3 and 8 only";
    OvQuaternion expected = kQ0;
    expected.Nlerp(kQ1, 0.5f);
    EXPECT_FLOAT_EQ(state.GetFloat(1), expected.y);
    EXPECT_FLOAT_EQ(state.GetFloat(3), expected.w);
    EXPECT_FLOAT_EQ(state.GetFloat(8), 2.0f);

    // The negated quaternion is the same rotation: every fraction gives the first.
    RotationChannel negated(kQ1, -kQ1);
    // At 0.5 a plain blend of a quaternion and its negation would cancel to zero length, so this
    // holds only if the target's sign is flipped first.
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
    {
        OvAnimChannelState s{};
        negated.Sample(s, t, 5);
        EXPECT_NEAR(std::fabs(s.GetRotation().Dot(kQ1)), 1.0f, 1e-6f) << t;
    }
}

TEST(OvAnimSampling, ChannelsWithTooFewOrTooManyCurvesWriteNothing)
{
    const OvAnimatorLink special{OV_LINK_SPECIAL, -1};
    struct Case
    {
        const char* pcName;
        uint32_t uiCurves;
        const OvAnimatorLink* pLink;
        uint32_t uiFlags;
    };
    // An ordinary channel needs more than its four rotation curves: with exactly four nothing is
    // written. A special link takes exactly one curve, sampled on its own, so only bit 0 is set; a
    // second curve makes the channel write nothing.
    const std::vector<Case> cases = {
        {"one curve", 1, nullptr, 0},          {"four curves", 4, nullptr, 0},
        {"special, one curve", 1, &special, 1}, {"special, two curves", 2, &special, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        RotationChannel channel(kQ0, kQ1);
        OvAnimChannelState state{};
        channel.Sample(state, 0.5f, c.uiCurves, c.pLink);
        EXPECT_EQ(state.GetFlags(), c.uiFlags);
    }
}

TEST(OvAnimSampling, ARotationCurveOfAnotherFormatContributesZero)
{
    RotationChannel channel(OvQuaternion(0.5f, 0.5f, 0.5f, 0.5f), OvQuaternion(0.5f, -0.5f, 0.5f, 0.5f));
    // With y counted as 0 the blend is (0.5, 0, 0.5, 0.5), of length about 0.866, and normalising
    // it makes the other components about 0.577 each.
    channel.m_Curves[1].m_uiFlags = 2u << OV_CURVE_FORMAT_SHIFT;
    OvAnimChannelState state{};
    channel.Sample(state, 0.5f, 5);
    EXPECT_FLOAT_EQ(state.GetFloat(1), 0.0f);
    EXPECT_NEAR(state.GetRotation().Dot(state.GetRotation()), 1.0f, 1e-6f);

    // The first curve of another format: no search, fraction 0, so the rotation is key P's.
    RotationChannel first(OvQuaternion(0.0f, 0.6f, 0.0f, 0.8f), OvQuaternion(0.0f, 0.8f, 0.0f, 0.6f));
    // The first curve supplies the fraction for the whole rotation, so y and w stay at their
    // values at 0 s even though the time is 0.5.
    first.m_Curves[0].m_uiFlags = 3u << OV_CURVE_FORMAT_SHIFT;
    OvAnimChannelState s{};
    first.Sample(s, 0.5f, 5);
    EXPECT_FLOAT_EQ(s.GetFloat(1), 0.6f);
    EXPECT_FLOAT_EQ(s.GetFloat(3), 0.8f);
}

TEST(OvAnimSampling, ATinyRotationStaysUnnormalised)
{
    // Both keys are the same, so the blend has length 1e-8, too short to be normalised; dividing
    // by that length would have turned x into 1.
    RotationChannel channel(OvQuaternion(1e-8f, 0.0f, 0.0f, 0.0f), OvQuaternion(1e-8f, 0.0f, 0.0f, 0.0f));
    OvAnimChannelState state{};
    channel.Sample(state, 0.5f, 5);
    EXPECT_FLOAT_EQ(state.GetFloat(0), 1e-8f);
}

TEST(OvQuaternionNlerp, NegatesTheTargetAndNormalisesLongResults)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* pcName;
        OvQuaternion from, to;
        float t;
        OvQuaternion expected;
    };
    // Nlerp changes the quaternion in place. Halfway from w = 1 to y = 1 the plain blend is 0.5
    // and 0.5, and dividing by its length of about 0.707 gives 0.7071 for each.
    const std::vector<Case> cases = {
        {"halfway", {0, 0, 0, 1}, {0, 1, 0, 0}, 0.5f, {0, 0.70710677f, 0, 0.70710677f}},
        {"negative dot takes the short way", {0, 0, 0, 1}, {0, 0, 0, -1}, 0.5f, {0, 0, 0, 1}},
        {"t 0 keeps this", {0, 0.6f, 0, 0.8f}, {1, 0, 0, 0}, 0.0f, {0, 0.6f, 0, 0.8f}},
        {"a short result is left as it is", {1e-8f, 0, 0, 0}, {1e-8f, 0, 0, 0}, 0.5f, {1e-8f, 0, 0, 0}},
        {"a long one is normalised", {0, 0, 0, 2}, {0, 0, 0, 2}, 0.5f, {0, 0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        OvQuaternion q = c.from;
        q.Nlerp(c.to, c.t);
        EXPECT_NEAR(q.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(q.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(q.z, c.expected.z, 1e-6f);
        EXPECT_NEAR(q.w, c.expected.w, 1e-6f);
    }
    // A dot product that is not a number negates the target as a negative one
    // does (the result, not a number in x, is left unnormalised).
    OvQuaternion q(0, 0, 0, 1);
    // At t = 1 only the target counts, so w becomes 1 if the target was negated and -1 if not.
    // Comparisons with a NaN are false, so a test written as "dot less than 0" would not negate
    // here, while "not (dot at least 0)" would.
    q.Nlerp(OvQuaternion(fNaN, 0, 0, -1), 1.0f);
    EXPECT_EQ(q.w, 1.0f);
}
