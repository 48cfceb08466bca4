/*
 * Drives a prop through moves, turns, spins, bounces, water bobs and fades and checks what they do
 * to its entity. A typical test puts a prop under an entity, starts a motion, steps the clock with
 * Frames, and then reads the entity's local matrix or colour, the prop's timing fields, the logged
 * lines and the records a script callback leaves. Tests that set no frame time count on 0.1 s a
 * frame, so frame counts and durations belong together and must be changed together.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/OvQuaternion.h"
#include "game/OvSgPropNode.h"
#include "render/OvSgEntityNode.h"

#include "OvPropTestFixture.h"

namespace
{
class OvSgPropMotionTest : public PropSceneFixture
{
protected:
    // The new entity becomes m_pEntity, so Local() reads the prop made last; it needs a call of
    // this first, as the pointer starts null.
    OvSgPropNode* PropOnEntity(const OvMatrix44& place = OvMatrix44::Identity, const char* pcName = "crate")
    {
        m_pEntity = MakeEntity(pcName, place);
        OvSgPropNode* pProp = MakeNode<OvSgPropNode>("CrateProp", m_pEntity);
        ResetProp(pProp);
        return pProp;
    }
    OvSgLuaScriptNode* Recorder()
    {
        return MakeScript("director", "global function Done() PropRecord('done') end\n");
    }
    const OvMatrix44& Local() const { return *m_pEntity->GetLocalMatrix(); }
    OvSgEntityNode* m_pEntity = nullptr;
};

// Scales the three axis rows only, so the translation in the last row is kept.
OvMatrix44 Scaled(OvMatrix44 m, float fScale)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r][c] *= fScale;
    return m;
}
}  // namespace

// At 0.1 s a frame the 0.5 s tween takes its fifth and last step in the third Frames call. The two
// refused Move calls in between log a line each and leave the running tween's duration and curve
// as they were.
TEST_F(OvSgPropMotionTest, ATweenEndsOnTheTargetAndABadTimeLeavesItRunning)
{
    OvSgPropNode* pProp = PropOnEntity();
    const OvMatrix44 target = Scaled(RotationY(90.0f, OvVector3(4, 1, 0)), 2.0f);
    OvSgTransformNode* pTarget = MakeMarker("target", target);
    pProp->SetCallback(Recorder(), "Done");
    pProp->Move(pTarget, 0.5f, "sine");
    Frames(2);

    pProp->Move(pTarget, 0.0f, "lerp");
    pProp->Move(pTarget, -1.0f, "lerp");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"OvSgPropNode fTime is negative or zero: 0.000000 (CrateProp)\n",
                                                 "OvSgPropNode fTime is negative or zero: -1.000000 (CrateProp)\n"}));
    EXPECT_EQ(pProp->m_MoveInterp.m_fDuration, 0.5f);
    EXPECT_EQ(pProp->m_MoveInterp.m_iKind, PROP_INTERP_SINE);
    EXPECT_TRUE(pProp->IsMoving());

    Frames(2);
    EXPECT_TRUE(g_PropRecords.empty());
    Frames(1);
    EXPECT_FALSE(pProp->IsMoving());
    // The target's translation and scale, and the rotation of its normalised quaternion.
    OvQuaternion q;
    q.SetFromMatrix(target);
    const float fInv = 1.0f / std::sqrt(q.Dot(q));
    const OvMatrix44 expected =
        Scaled(OvQuaternion(q.x * fInv, q.y * fInv, q.z * fInv, q.w * fInv).ToMatrix44(), 2.0f) *
        Translation(4, 1, 0);
    ExpectMatrixNear(*pProp->GetBaseMatrix(), expected);
    ExpectMatrixNear(Local(), expected);
    EXPECT_EQ(g_PropRecords, std::vector<std::string>{"done"});
}

TEST_F(OvSgPropMotionTest, AMoveAboutAPivotSwingsThePropAtItsDistance)
{
    OvSgPropNode* pProp = PropOnEntity(Translation(2, 0, 0));
    OvSgTransformNode* pPivot = MakeMarker("pivot", OvMatrix44::Identity);
    // The left matrix applies first, so the marker is moved out by 2 and then swung a quarter turn
    // about the origin. A straight slide between the two places would come within about 1.41 of
    // the pivot halfway.
    const OvMatrix44 target = Translation(2, 0, 0) * RotationY(90.0f);
    OvSgTransformNode* pTarget = MakeMarker("target", target);
    pProp->MoveOnPivot(pTarget, 1.0f, "lerp", pPivot);
    for (int i = 0; i < 10; ++i)
    {
        Frames(1);
        EXPECT_NEAR(Local().GetTranslation().Length(), 2.0f, 1e-3f) << "frame " << i;
    }
    ExpectMatrixNear(Local(), target);
    EXPECT_GT(std::fabs(target.GetTranslation().z), 1.9f) << "it swung round, not slid";
}

TEST_F(OvSgPropMotionTest, FaceTurnsZTowardsTheTargetAndIgnoresATargetAtItsOwnPlace)
{
    // The first target shares the prop's place, which gives a direction of length 0 that cannot be
    // normalised, so no tween starts and nothing is logged.
    OvSgPropNode* pProp = PropOnEntity(Translation(1, 0, 1));
    OvSgTransformNode* pSame = MakeMarker("same", Translation(1, 0, 1));
    pProp->Face(pSame, 0.2f, "lerp");
    EXPECT_FALSE(pProp->IsMoving());

    OvSgTransformNode* pTarget = MakeMarker("target", Translation(6, 3, 6));
    pProp->Face(pTarget, 0.2f, "lerp");
    Frames(2);
    const OvVector3 z = Local().GetRow(2);
    const OvVector3 expected = OvVector3(5, 3, 5) * (1.0f / OvVector3(5, 3, 5).Length());
    EXPECT_NEAR(z.Dot(expected), 1.0f, 1e-4f);
    EXPECT_NEAR(Local().GetRow(0).y, 0.0f, 1e-4f) << "X is level: up x Z";
    EXPECT_NEAR(Local().GetTranslation().x, 1.0f, 1e-4f);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(OvSgPropMotionTest, ATeleportEndsATweenWithoutACallback)
{
    OvSgPropNode* pProp = PropOnEntity();
    OvSgTransformNode* pFar = MakeMarker("far", Translation(9, 0, 0));
    OvSgTransformNode* pThere = MakeMarker("there", Translation(0, 0, 3));
    pProp->SetCallback(Recorder(), "Done");
    pProp->Move(pFar, 1.0f, "lerp");
    Frames(1);
    pProp->Teleport(pThere);
    EXPECT_EQ(pProp->m_iState, PROP_STATE_IDLE);
    // Twelve frames are 1.2 s, longer than the 1 s tween, so a tween still running would have
    // fired Done by now.
    Frames(12);
    ExpectMatrixNear(Local(), Translation(0, 0, 3));
    EXPECT_TRUE(g_PropRecords.empty());
}

// Two turns in 4 s are 180 degrees a second, so the cosine in m[0][0] is 0 after 0.5 s and -1
// after 1 s. By then the origin has gone round the line at x 1 to x 2. Eight frames of 0.5 s use
// up the 4 s and leave the prop where it began.
TEST_F(OvSgPropMotionTest, SpinsTurnAboutTheAxisRowThroughThePivotAndEndOnWholeTurns)
{
    SetFrameTime(0.5f);
    OvSgPropNode* pProp = PropOnEntity();
    OvSgTransformNode* pAxis = MakeMarker("axis", Translation(1, 0, 0));
    pProp->SetCallback(Recorder(), "Done");
    pProp->Spin1(pAxis, 2, 4.0f, "lerp");
    Frames(1);
    EXPECT_NEAR(Local().m[0][0], 0.0f, 1e-4f) << "a quarter turn after half a second";
    Frames(1);
    EXPECT_NEAR(Local().m[0][0], -1.0f, 1e-4f) << "half a turn per second";
    EXPECT_NEAR(Local().GetTranslation().x, 2.0f, 1e-4f) << "about the line through the axis node";
    Frames(6);
    EXPECT_EQ(pProp->m_Spin1.m_Timing.m_fDuration, 0.0f);
    ExpectMatrixNear(Local(), OvMatrix44::Identity);
    EXPECT_EQ(g_PropRecords, std::vector<std::string>{"done"});

    pProp->Spin1(pAxis, 0, 1.0f, "lerp");
    pProp->Spin2(pAxis, 1, 0.0f, "lerp");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"OvSgPropNode, Spin requires non zero revolutions (CrateProp)\n",
                                                 "OvSgPropNode, Spin requires positive time (CrateProp)\n"}));
    EXPECT_EQ(pProp->m_Spin1.m_Timing.m_fDuration, 0.0f);
    EXPECT_EQ(pProp->m_Spin2.m_Timing.m_fDuration, 0.0f);
}

TEST_F(OvSgPropMotionTest, TheTwoSpinChannelsRunAtOnceAboutDifferentAxes)
{
    // The second row, the axis a spin turns about, points along X here, so the two channels have
    // different axes and the order of their product matters.
    const OvMatrix44 sideways(OvVector3(0, -1, 0), OvVector3(1, 0, 0), OvVector3(0, 0, 1), OvVector3());
    OvSgTransformNode* pUp = MakeMarker("up", OvMatrix44::Identity);
    OvSgTransformNode* pSide = MakeMarker("side", sideways);
    OvMatrix44 aResults[3];
    for (int i = 0; i < 3; ++i)
    {
        OvSgPropNode* pProp = PropOnEntity(OvMatrix44::Identity, i == 0 ? "a" : i == 1 ? "b" : "c");
        if (i != 1)
            pProp->Spin1(pUp, 1, 4.0f, "lerp");
        if (i != 0)
            pProp->Spin2(pSide, 1, 8.0f, "lerp");
        Frames(3);
        aResults[i] = Local();
    }
    // Spin2 applies first and Spin1 after it. In 0.3 s they turn 13.5 and 27 degrees, with cosines
    // of about 0.972 and 0.891; the checks against 0.99 rule out a match between props that never
    // moved.
    ExpectMatrixNear(aResults[2], aResults[1] * aResults[0]);
    EXPECT_LT(aResults[0].m[0][0], 0.99f);
    EXPECT_LT(aResults[1].m[1][1], 0.99f);
}

// The height is a * t * t + v * t, without a half, so a flight lasts v / -a: 5 / 10 = 0.5 s, or
// four frames of 0.125. Landing multiplies the speed by the damping, so the next flight starts at
// 2.5 and lasts two frames.
TEST_F(OvSgPropMotionTest, ABounceFollowsItsParabolaAndLosesSpeedAtEachLanding)
{
    SetFrameTime(0.125f);
    OvSgTransformNode* pUp = MakeMarker("up", OvMatrix44::Identity);
    OvSgPropNode* pProp = PropOnEntity();
    pProp->Bounce(pUp, 5.0f, 0.5f, -10.0f);
    for (int i = 1; i <= 3; ++i)
    {
        Frames(1);
        const float tau = 0.125f * float(i);
        EXPECT_NEAR(Local().GetTranslation().y, -10.0f * tau * tau + 5.0f * tau, 1e-5f) << "frame " << i;
    }
    Frames(1);
    EXPECT_EQ(Local().GetTranslation().y, 0.0f) << "lands after 0.5 s";
    EXPECT_FLOAT_EQ(pProp->m_fBounceSpeed, 2.5f);
    Frames(2);
    EXPECT_FLOAT_EQ(pProp->m_fBounceSpeed, 1.25f);
    Frames(40);
    EXPECT_EQ(pProp->m_fBounceSpeed, 0.0f) << "a landing below 0.01 ends it";

    // The two ends of the damping range are both accepted: 1 keeps the speed at 5 through three
    // landings in 1.5 s, and 0 stops the prop at the first.
    for (float fDamping : {1.0f, 0.0f})
    {
        pProp->Bounce(pUp, 5.0f, fDamping, -10.0f);
        Frames(12);
        EXPECT_EQ(pProp->m_fBounceSpeed, 5.0f * fDamping) << "damping " << fDamping;
    }
}

TEST_F(OvSgPropMotionTest, BounceReportsEachBadArgument)
{
    OvSgTransformNode* pUp = MakeMarker("up", OvMatrix44::Identity);
    OvSgPropNode* pProp = PropOnEntity();
    struct Case
    {
        float fSpeed, fDamping, fAcceleration;
        const char* pcMessage;
    };
    const Case cases[] = {
        {0.0f, 0.5f, -10.0f, "OvSgPropNode, bounce requires a positive speed: 0.000000 (CrateProp)\n"},
        {5.0f, -0.5f, -10.0f, "OvSgPropNode, damping requires to be between 0 and 1: -0.500000 (CrateProp)\n"},
        {5.0f, 1.5f, -10.0f, "OvSgPropNode, damping requires to be between 0 and 1: 1.500000 (CrateProp)\n"},
        {5.0f, 0.5f, 0.0f,
         "OvSgPropNode, bounce acceleration needs to be negative (e.g. -9.81 is gravity): 0.000000 (CrateProp)\n"},
    };
    for (const Case& c : cases)
    {
        ClearLines();
        pProp->Bounce(pUp, c.fSpeed, c.fDamping, c.fAcceleration);
        EXPECT_EQ(Lines(), std::vector<std::string>{c.pcMessage});
        EXPECT_EQ(pProp->m_fBounceSpeed, 0.0f);
    }
}

TEST_F(OvSgPropMotionTest, WaterBobsStartAtRestAndStayWithinTheirAmplitudes)
{
    OvSgPropNode* pProp = PropOnEntity(Translation(0, 5, 0));
    pProp->WaterBob(0.5f);
    // Both phases start at pi, where the sine is 0, so the bob begins at the resting height
    // without a jump.
    EXPECT_FLOAT_EQ(pProp->m_fBobPhase1, 3.1415927f);
    EXPECT_FLOAT_EQ(pProp->m_fBobPhase2, 3.1415927f);
    SetFrameTime(0.0f);
    Frames(1);
    EXPECT_NEAR(Local().GetTranslation().y, 5.0f, 1e-5f) << "offset 0 at the start";
    SetFrameTime(0.1f);
    pProp->WaterBobSide(0.3f);
    float fHighest = 0.0f;
    for (int i = 0; i < 300; ++i)
    {
        Frames(1);
        const OvVector3 t = Local().GetTranslation();
        EXPECT_LE(std::fabs(t.y - 5.0f), 0.5f + 1e-5f);
        EXPECT_LE(std::fabs(t.x), 0.3f + 1e-5f);
        EXPECT_LE(std::fabs(t.z), 0.3f + 1e-5f);
        fHighest = std::max(fHighest, t.y - 5.0f);
    }
    EXPECT_GT(fHighest, 0.25f) << "it does bob";
}

TEST_F(OvSgPropMotionTest, AFadeMovesTheColourAlphaAndFiresNoCallback)
{
    OvSgPropNode* pProp = PropOnEntity();
    pProp->SetCallback(Recorder(), "Done");
    pProp->Fade(0.2f, 1.0f, "lerp");
    Frames(5);
    // Halfway through the second the alpha is 1 + (0.2 - 1) * 0.5 = 0.6. The callback set above
    // stays unfired even when the fade ends.
    EXPECT_NEAR(m_pEntity->m_State.m_Colours.ColourMul.w, 0.6f, 1e-5f);
    Frames(5);
    EXPECT_FLOAT_EQ(m_pEntity->m_State.m_Colours.ColourMul.w, 0.2f);
    EXPECT_EQ(pProp->m_FadeInterp.m_fDuration, 0.0f);
    EXPECT_TRUE(g_PropRecords.empty());
}
