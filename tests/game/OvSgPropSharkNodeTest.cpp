/*
 * Follows the shark prop through its states: start, waiting for a spline, swimming, charging,
 * striking and returning. Tests hand it a spline or a target, advance time with Frames or
 * RunUntil, and compare the state, the base matrix and the recorded script calls. Splines and
 * targets lie along +Z from the origin, so expected positions can be worked out as plain
 * distances. Charge makes the shark forget its spline, so a test that wants it to swim afterwards
 * must set the spline after the charge.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/OvSgPropSharkNode.h"
#include "logic/OvSplineBase.h"
#include "logic/OvSplineNode.h"
#include "render/OvSgEntityNode.h"

#include "OvPropTestFixture.h"

namespace
{
class OvSgPropSharkTest : public PropSceneFixture
{
protected:
    void SetUp() override
    {
        PropSceneFixture::SetUp();
        m_pEntity = MakeEntity("shark_mesh");
        m_pShark = MakeNode<OvSgPropSharkNode>("Shark", m_pEntity);
        ResetProp(m_pShark);
    }
    // A spline node (outside the scene, so nothing rebuilds it) through the points.
    OvSgSplineNode* MakeSpline(const std::vector<OvVector3>& points)
    {
        auto* pSpline = MakeNode<OvSgSplineNode>("path", nullptr);
        OvSplineBase& rCurve = pSpline->GetCurve(0, pSpline->SplineType);
        rCurve.Clear();
        rCurve.ResizePoints(uint32_t(points.size()));
        for (const OvVector3& p : points)
            rCurve.AddPoint(p, nullptr, 0.0f);
        // The curve is finalised after its last point is in, and only then are the tangents
        // smoothed, in three passes.
        rCurve.Finalise(false);
        for (int i = 0; i < 3; ++i)
            rCurve.SmoothTangents();
        return pSpline;
    }
    OvSgSplineNode* LongSplineAhead() { return MakeSpline({{0, 0, 0}, {0, 0, 50}, {0, 0, 100}, {0, 0, 150}, {0, 0, 200}}); }
    // Reads the base matrix rather than the entity's, so the bobbing laid on top of the path does
    // not disturb measured distances.
    OvVector3 Position() const { return m_pShark->GetBaseMatrix()->GetTranslation(); }
    // A target 200 ahead, facing on (+Z).
    OvSgTransformNode* Target() { return MakeMarker("diver", Translation(0, 0, 200)); }
    OvSgLuaScriptNode* Recorder()
    {
        return MakeScript("director", "global function Bite() PropRecord('bite') end\n"
                                      "global function Moved() PropRecord('moved') end\n");
    }
    // Frames until the state is reached (at most iLimit); answers whether it was.
    bool RunUntil(int32_t iState, int iLimit = 400)
    {
        // The state is tested before each frame, so a state already reached costs no frame. The
        // default of 400 frames is 40 s at 0.1 s each.
        for (int i = 0; i < iLimit && m_pShark->m_iSharkState != iState; ++i)
            Frames(1);
        return m_pShark->m_iSharkState == iState;
    }
    OvSgEntityNode* m_pEntity = nullptr;
    OvSgPropSharkNode* m_pShark = nullptr;
};
}  // namespace

TEST_F(OvSgPropSharkTest, WithoutASplineItWaitsAndBobsThenSwimsTheSplineItIsGiven)
{
    SetFrameTime(0.0f);
    Frames(2);
    EXPECT_EQ(m_pShark->m_iSharkState, SHARK_STATE_START) << "a frame delta of 0 leaves the state";
    SetFrameTime(0.1f);
    Frames(3);
    EXPECT_EQ(m_pShark->m_iSharkState, SHARK_STATE_WAIT_SPLINE);
    EXPECT_EQ(m_pShark->m_fBobAmplitude, 0.1f);
    EXPECT_EQ(m_pShark->m_fSideAmplitude, 0.1f);
    EXPECT_EQ(Position().Length(), 0.0f);
    // The base matrix has stayed at the origin, so this difference between entity and base is the
    // bob alone.
    EXPECT_GT((m_pEntity->GetLocalMatrix()->GetTranslation() - Position()).Length(), 0.0f) << "only bobbing";

    // The spline is judged in the next frame, not in SetSpline. Three points are refused and the
    // pointer is dropped; the four-point spline of the next test is accepted.
    m_pShark->SetSpline(MakeSpline({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}));
    Frames(1);
    EXPECT_EQ(m_pShark->m_pSpline, nullptr) << "three control points make no path";

    m_pShark->SetSpline(LongSplineAhead());
    Frames(1);
    EXPECT_EQ(m_pShark->m_iSharkState, SHARK_STATE_SWIM);
    const OvVector3 before = Position();
    Frames(1);
    // 10 units per second over a frame of 0.1 s is 1 unit.
    EXPECT_NEAR((Position() - before).Length(), 1.0f, 1e-4f) << "10 units per second";
}

TEST_F(OvSgPropSharkTest, AtTheEndOfItsSplineItDropsItAndWaits)
{
    m_pShark->SetSpline(MakeSpline({{0, 0, 0}, {0, 0, 5}, {0, 0, 10}, {0, 0, 15}}));
    // Swimming has to be seen first, because the shark may also be waiting before it takes up the
    // spline. About 15 units at 10 per second then take some 15 frames.
    ASSERT_TRUE(RunUntil(SHARK_STATE_SWIM));
    ASSERT_TRUE(RunUntil(SHARK_STATE_WAIT_SPLINE));
    EXPECT_EQ(m_pShark->m_pSpline, nullptr);
    EXPECT_FALSE(m_pShark->m_Path.IsValid());
}

TEST_F(OvSgPropSharkTest, AtFortyFiveDegreesPerSecondANinetyDegreeTurnTakesTwoSeconds)
{
    auto turned = [this](float fDelta) {
        // The frame holds the wanted orientation, with its third row along +X, a quarter turn from
        // the shark's +Z. TurnTowards overwrites it with the part of the turn that fits into the
        // given time.
        OvMatrix44 frame(OvVector3(0, 0, -1), OvVector3(0, 1, 0), OvVector3(1, 0, 0), OvVector3());
        m_pShark->TurnTowards(frame, fDelta);
        // The z of the third row is the cosine of the angle from +Z. Clamping keeps a value such
        // as 1.0000001 from making acos return NaN; 57.29578 converts radians to degrees.
        return std::acos(std::clamp(frame.GetRow(2).z, -1.0f, 1.0f)) * 57.29578f;
    };
    EXPECT_NEAR(turned(1.0f), 45.0f, 0.5f);
    EXPECT_NEAR(turned(2.0f), 90.0f, 1e-3f);
}

TEST_F(OvSgPropSharkTest, AChargeCurvesInSlowsDownAndLungesWithOneCallback)
{
    OvSgTransformNode* pTarget = Target();
    m_pShark->SetSpline(LongSplineAhead());
    m_pShark->SetChargeCallback(Recorder(), "Bite");
    m_pShark->Charge(pTarget);
    EXPECT_EQ(m_pShark->m_iSharkState, SHARK_STATE_CHARGE);
    EXPECT_EQ(m_pShark->m_pSpline, nullptr) << "the shark forgets its spline";
    // The route starts at the shark, goes 25 units ahead, then passes 100 and 50 units short of
    // the target at z = 200.
    const std::vector<OvVector3> expected = {{0, 0, 0}, {0, 0, 25}, {0, 0, 100}, {0, 0, 150}};
    ASSERT_EQ(m_pShark->m_Path.m_Route.m_Points.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR((m_pShark->m_Path.m_Route.m_Points[i] - expected[i]).Length(), 0.0f, 1e-4f) << i;

    // Each step covers (1 - t^8) x 14 x delta.
    for (int i = 0; i < 200 && m_pShark->m_Path.GetParameter() < 0.5f; ++i)
        Frames(1);
    // The parameter is read before the frame, since the step depends on its value at the start. At
    // t = 0.5 the step is about 0.996 * 1.4 = 1.39 units; at 0.95 it would be down to about 0.47.
    const float t = m_pShark->m_Path.GetParameter();
    const OvVector3 before = Position();
    Frames(1);
    EXPECT_NEAR((Position() - before).Length(), (1.0f - std::pow(t, 8.0f)) * 14.0f * 0.1f, 1e-3f);
    EXPECT_TRUE(g_PropRecords.empty());

    ASSERT_TRUE(RunUntil(SHARK_STATE_STRIKE, 2000));
    EXPECT_GE(m_pShark->m_Path.GetParameter(), 0.95f);
    EXPECT_EQ(g_PropRecords, std::vector<std::string>{"bite"});
    EXPECT_EQ(m_pShark->m_MoveInterp.m_iKind, PROP_INTERP_ACC);
    EXPECT_EQ(m_pShark->m_MoveInterp.m_fDuration, 0.5f);
    // Ten frames are 1 s, twice the length of the lunge, so a shark that left the target
    // afterwards would be noticed.
    Frames(10);
    EXPECT_EQ(m_pShark->m_iSharkState, SHARK_STATE_STRIKE) << "no spline: it stays at the target";
    EXPECT_NEAR((Position() - OvVector3(0, 0, 200)).Length(), 0.0f, 1e-3f);

    m_pShark->Charge(pTarget);
    ASSERT_TRUE(RunUntil(SHARK_STATE_STRIKE, 2000));
    EXPECT_EQ(g_PropRecords.size(), 1u) << "a second charge without SetChargeCallback calls nothing";
}

TEST_F(OvSgPropSharkTest, WithASplineItRetreatsFromTheTargetThenSwimsAgain)
{
    OvSgTransformNode* pTarget = Target();
    m_pShark->SetCallback(Recorder(), "Moved");
    m_pShark->Charge(pTarget);
    ASSERT_TRUE(RunUntil(SHARK_STATE_STRIKE, 2000));
    // Set only now, while the shark strikes, because Charge would have dropped an earlier spline.
    // Having one is what sends the shark into the return after the lunge.
    m_pShark->SetSpline(LongSplineAhead());
    ASSERT_TRUE(RunUntil(SHARK_STATE_RETURN));
    EXPECT_EQ(m_pShark->m_MoveInterp.m_fDuration, 6.0f);
    EXPECT_EQ(g_PropRecords, std::vector<std::string>{"moved"}) << "the lunge's tween ended";
    // The 6 s retreat takes about 60 frames, so 100 are enough.
    ASSERT_TRUE(RunUntil(SHARK_STATE_SWIM, 100));
    EXPECT_EQ(m_pShark->m_ChargeTarget.Get(), nullptr);
    // The retreat ended 20 units back along the target's -Z; the swim has begun from there.
    EXPECT_NEAR(Position().z, 180.0f, 1.5f);
}

TEST_F(OvSgPropSharkTest, ReverseAndTheStartAttackTeleportUseTheChargeTarget)
{
    m_pShark->Reverse();
    m_pShark->TeleportToStartAttackLocation();
    EXPECT_EQ(m_pShark->m_iSharkState, SHARK_STATE_START) << "without a charge target nothing happens";
    EXPECT_FALSE(m_pShark->IsMoving());

    OvSgTransformNode* pTarget = Target();
    m_pShark->SetChargeCallback(Recorder(), "Bite");
    m_pShark->Charge(pTarget);
    // Skips the approach: the shark is put at the last route point, 50 units short of the target,
    // and strikes within the call, firing the charge callback without a frame.
    m_pShark->TeleportToStartAttackLocation();
    EXPECT_EQ(m_pShark->m_iSharkState, SHARK_STATE_STRIKE);
    ExpectMatrixNear(*m_pShark->GetBaseMatrix(), Translation(0, 0, 150));
    EXPECT_EQ(g_PropRecords, std::vector<std::string>{"bite"});
    EXPECT_EQ(m_pShark->m_MoveInterp.m_iKind, PROP_INTERP_ACC);

    m_pShark->Reverse();
    EXPECT_EQ(m_pShark->m_iSharkState, SHARK_STATE_RETURN);
    // 6 s are 60 frames; one more covers rounding in the summed time.
    Frames(61);
    const OvMatrix44& rBase = *m_pShark->GetBaseMatrix();
    EXPECT_NEAR(rBase.GetRow(2).y, std::sin(0.5f), 1e-4f) << "tilted 0.5 rad about X";
    EXPECT_NEAR(rBase.GetRow(2).z, std::cos(0.5f), 1e-4f);
    // The retreat goes 20 units back along the tilted facing, so it ends at about (0, -9.59,
    // 182.45).
    const OvVector3 expected = OvVector3(0, 0, 200) - OvVector3(0, std::sin(0.5f), std::cos(0.5f)) * 20.0f;
    EXPECT_NEAR((rBase.GetTranslation() - expected).Length(), 0.0f, 1e-3f);
}

TEST_F(OvSgPropSharkTest, AZeroChargeTimeReportsAndStillStrikes)
{
    // A tween of zero length is refused and reported by the move, but the state has changed all
    // the same, so the shark strikes without moving.
    m_pShark->m_fChargeTime = 0.0f;
    m_pShark->Charge(Target());
    m_pShark->TeleportToStartAttackLocation();
    EXPECT_EQ(m_pShark->m_iSharkState, SHARK_STATE_STRIKE);
    EXPECT_FALSE(m_pShark->IsMoving());
    EXPECT_EQ(Lines(), std::vector<std::string>{"OvSgPropNode fTime is negative or zero: 0.000000 (Shark)\n"});
}
