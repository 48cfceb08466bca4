// Body integration and sleep: the damping scale and the slow-speed decay, axis
// locks, gravity with its flag, factor and scale, semi-implicit free fall against
// its closed form, the orientation update, the pending velocities, the sleep timer
// and the waking setters. References are worked by hand or in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "physics/OvSgBodyNode.h"

namespace
{
// These tests drive a body directly, without a manager, by writing its public fields and calling
// the integration methods by hand. ApplyGravity puts its result into m_vForce, IntegrateVelocities
// turns forces and damping into velocity, and IntegratePosition moves the body by that velocity
// plus the pending one. The tests that need every stage run them in that order through Step; the
// others call a single stage to isolate it. The simulation settings are shared by all bodies, so a
// test that changes them restores them when its scope ends.
constexpr float H = 1.0f / 60.0f;

// Installs settings for one test and puts the previous ones back.
class ScopedSettings
{
public:
    ScopedSettings(float fSleepTime, float fGravityScale)
    {
        m_Settings.m_fSleepTime = fSleepTime;
        m_Settings.m_fGravityScale = fGravityScale;
        // The address of a member is installed, so the settings stay valid only as long as this
        // object lives. It is declared ahead of the body in each test, and therefore outlives it.
        m_pPrevious = OvSgBodyNode::SetSimulationSettings(&m_Settings);
    }
    ~ScopedSettings() { OvSgBodyNode::SetSimulationSettings(m_pPrevious); }

private:
    OvBodySimulationSettings m_Settings;
    const OvBodySimulationSettings* m_pPrevious = nullptr;
};

// One step as the manager runs it for a body without contacts.
void Step(OvSgBodyNode& body, float fStep)
{
    // Gravity arrives as a force, so it has to be applied before the velocities are integrated or
    // it would act one step late.
    body.ApplyGravity(fStep);
    body.IntegrateVelocities(fStep);
    // Running after the velocity update makes the scheme semi-implicit: the position moves with
    // the new velocity, which the closed form in the free fall test relies on.
    body.IntegratePosition(fStep);
    // Without this the force of one step would still be in the body at the next.
    body.ClearForces();
}
}  // namespace

TEST(OvBodyIntegrationTest, DampingScalesThenDecaysSlowSpeeds)
{
    struct Case
    {
        const char* pcWhat;
        float fLinearDamping;
        float fAngularDamping;
        float fLinearSpeed;   // along x
        float fAngularSpeed;  // about z
        double dLinear;       // after one step of 1/60
        double dAngular;
    };
    const double h = 1.0 / 60.0;
    // The decay takes 0.005 off a speed that is below the damping value. Defaults: 0.3 x (1 - 0.5
    // / 60) = 0.2975, less 0.005 gives 0.2925. A speed of 0.6 is above 0.5 and is only scaled, to
    // 0.595. A speed of 0.00504 scales to 0.004998, which is not more than the decay, so it
    // becomes 0 instead of changing sign. Damping 120 gives h x damping = 2, and the scale stops
    // at 0 rather than reversing the motion.
    const Case cases[] = {
        // Defaults: angular 0.5 scales and decays, linear 0 leaves the speed alone.
        {"defaults", 0.0f, 0.5f, 0.3f, 0.3f, 0.3, 0.3 * (1.0 - 0.5 * h) - 0.005},
        {"linear damping 0.5 below its speed", 0.5f, 0.5f, 0.4f, 0.0f, 0.4 * (1.0 - 0.5 * h) - 0.005, 0.0},
        {"above the damping only scales", 0.5f, 0.5f, 0.6f, 0.6f, 0.6 * (1.0 - 0.5 * h), 0.6 * (1.0 - 0.5 * h)},
        {"just above the decay", 0.0f, 0.5f, 0.0f, 0.006f, 0.0, 0.006 * (1.0 - 0.5 * h) - 0.005},
        {"at the decay becomes 0", 0.0f, 0.5f, 0.0f, 0.00504f, 0.0, 0.0},
        {"h x damping above 1 stops", 120.0f, 61.0f, 5.0f, 5.0f, 0.0, 0.0},
        {"negative damping is no damping", -1.0f, -1.0f, 0.3f, 0.3f, 0.3, 0.3},
    };
    for (const Case& c : cases)
    {
        OvSgBodyNode body;
        body.m_fLinearDamping = c.fLinearDamping;
        body.m_fAngularDamping = c.fAngularDamping;
        body.m_Velocity.m_vLinear = OvVector3(c.fLinearSpeed, 0.0f, 0.0f);
        body.m_Velocity.m_vAngular = OvVector3(0.0f, 0.0f, c.fAngularSpeed);
        // Only the velocity stage runs. ApplyGravity is not called, so y must stay exactly 0
        // although the gravity flag is on by default.
        body.IntegrateVelocities(H);
        EXPECT_NEAR(body.GetLinearVelocity().x, c.dLinear, 1e-6) << c.pcWhat;
        EXPECT_NEAR(body.GetAngularVelocity().z, c.dAngular, 1e-6) << c.pcWhat;
        EXPECT_EQ(body.GetLinearVelocity().y, 0.0f) << c.pcWhat;
    }
}

TEST(OvBodyIntegrationTest, SlowSpinLosesTheDecayEveryStepUntilItStops)
{
    OvSgBodyNode body;
    // Clearing the flags switches gravity off, which leaves damping as the only thing that can
    // change a velocity in Step.
    body.m_uiBodyFlags = 0;
    body.m_Velocity.m_vAngular = OvVector3(0.0f, 0.3f, 0.0f);
    body.m_Velocity.m_vLinear = OvVector3(0.3f, 0.0f, 0.0f);
    double dReference = 0.3;
    int iSteps = 0;
    // The bound ends the loop even if the reference were never to reach 0.
    while (dReference > 0.0 && iSteps < 1000)
    {
        dReference *= 1.0 - 0.5 / 60.0;
        // The reference repeats the rule in double precision: scale first, then subtract, with
        // anything at or below 0.005 going straight to 0.
        dReference = dReference > 0.005 ? dReference - 0.005 : 0.0;
        Step(body, H);
        ++iSteps;
        ASSERT_NEAR(body.GetAngularVelocity().y, dReference, 1e-5) << "step " << iSteps;
    }
    // The comparison is exact because the tolerance in the loop would also accept a tiny leftover
    // spin.
    EXPECT_EQ(body.GetAngularVelocity().y, 0.0f);
    // After n steps the speed is 0.9 x (1 - 0.5 / 60)^n - 0.6, which puts the stop at step 49.
    // Scaling alone would never reach 0, and the decay alone would need about 60 steps.
    EXPECT_GT(iSteps, 40);
    EXPECT_LT(iSteps, 80);
    // Linear damping 0: the linear speed is kept through all of it.
    EXPECT_FLOAT_EQ(body.GetLinearVelocity().x, 0.3f);
}

TEST(OvBodyIntegrationTest, LockedAxesStayZeroUnderForcesAndGravity)
{
    OvSgBodyNode body;
    // The locks are added to the default flags, so gravity stays on and really pulls at the locked
    // y axis.
    body.m_uiBodyFlags |= OV_BODY_LOCK_LINEAR_Y | OV_BODY_LOCK_ANGULAR_X | OV_BODY_LOCK_ANGULAR_Z;
    body.m_fLinearDamping = 0.3f;
    for (int i = 0; i < 10; ++i)
    {
        // Step clears the forces, so they are set again on each pass.
        body.m_vForce = OvVector3(3.0f, 40.0f, 5.0f);
        body.m_vTorque = OvVector3(7.0f, 2.0f, 9.0f);
        Step(body, H);
        EXPECT_EQ(body.GetLinearVelocity().y, 0.0f);
        EXPECT_EQ(body.GetAngularVelocity().x, 0.0f);
        EXPECT_EQ(body.GetAngularVelocity().z, 0.0f);
    }
    // The free axes must still accelerate; otherwise a body that ignored every force would pass
    // the checks above.
    EXPECT_GT(body.GetLinearVelocity().x, 0.0f);
    EXPECT_GT(body.GetLinearVelocity().z, 0.0f);
    EXPECT_GT(body.GetAngularVelocity().y, 0.0f);
    EXPECT_EQ(body.GetPosition().y, 0.0f) << "gravity does not move a locked axis";

    // An impulse may set a locked component until the next velocity integration.
    body.ApplyImpulse(OvVector3(0.0f, 2.0f, 0.0f), OvVector3(), 1);
    // Mode 1 is linear only and the default mass is 1, so the impulse of 2 appears as a speed of
    // 2. The lock is enforced in IntegrateVelocities, not in ApplyImpulse.
    EXPECT_EQ(body.GetLinearVelocity().y, 2.0f);
    body.IntegrateVelocities(H);
    EXPECT_EQ(body.GetLinearVelocity().y, 0.0f);
}

TEST(OvBodyIntegrationTest, GravityFollowsFlagFactorScaleAndStaticBit)
{
    struct Case
    {
        const char* pcWhat;
        bool bGravity;
        float fFactor;
        float fScale;
        bool bStatic;
        float fMass;
        double dVelocity;  // after one step
    };
    // One step of gravity changes the speed by -0.1635. Factor 0.5 makes that -0.08175 and manager
    // scale 2 makes it -0.327, while mass 25 gives the same value as mass 1 because the force
    // grows with the mass.
    const double g = -9.81 / 60.0;
    const Case cases[] = {
        {"on", true, 1.0f, 1.0f, false, 1.0f, g},
        {"heavy falls alike", true, 1.0f, 1.0f, false, 25.0f, g},
        {"flag clear", false, 1.0f, 1.0f, false, 1.0f, 0.0},
        {"factor 0.5", true, 0.5f, 1.0f, false, 1.0f, 0.5 * g},
        {"manager scale 2", true, 1.0f, 2.0f, false, 1.0f, 2.0 * g},
        {"static", true, 1.0f, 1.0f, true, 1.0f, 0.0},
        {"massless", true, 1.0f, 1.0f, false, 0.0f, 0.0},
    };
    for (const Case& c : cases)
    {
        ScopedSettings settings(2.0f, c.fScale);
        OvSgBodyNode body;
        body.SetMass(c.fMass);
        if (!c.bGravity)
            body.m_uiBodyFlags &= ~OV_BODY_GRAVITY;
        body.m_fGravityFactor = c.fFactor;
        if (c.bStatic)
            body.m_uiCollisionFlags |= OV_COLLISION_STATIC;
        body.ApplyGravity(H);
        // In these cases no force may even be written. Checking the velocity alone would not show
        // that, since a static body ignores its force anyway.
        if (c.bStatic || !c.bGravity)
        {
            EXPECT_EQ(body.m_vForce.y, 0.0f) << c.pcWhat;
        }
        body.IntegrateVelocities(H);
        body.IntegratePosition(H);
        EXPECT_NEAR(body.GetLinearVelocity().y, c.dVelocity, 1e-6) << c.pcWhat;
        // The position uses the speed just gained, so the first step already moves the body by
        // -0.1635 / 60 = -0.002725.
        EXPECT_NEAR(body.GetPosition().y, c.dVelocity / 60.0, 1e-7) << c.pcWhat;
    }
}

TEST(OvBodyIntegrationTest, FreeFallMatchesTheSemiImplicitClosedForm)
{
    const float fY0 = 10.0f;
    for (const float fMass : {1.0f, 4.0f})
    {
        OvSgBodyNode body;
        body.SetMass(fMass);
        body.m_Placement.m_vPosition = OvVector3(1.0f, fY0, -2.0f);
        for (int n = 1; n <= 90; ++n)
        {
            Step(body, H);
            // The reference widens the float step instead of using 1.0 / 60.0, so both sides work
            // with the same step length.
            const double h = H;
            const double dV = -9.81 * n * h;
            // Step k moves by k x g x h², and the sum of 1 to n is n (n + 1) / 2. At n = 90 the
            // fall is about 11.159, against 11.036 for the continuous formula, so the test tells
            // the two apart.
            const double dY = fY0 - 9.81 * h * h * n * (n + 1) / 2.0;
            // The tolerance grows with n because float rounding adds up from step to step.
            ASSERT_NEAR(body.GetLinearVelocity().y, dV, 2e-5 * n) << "step " << n;
            ASSERT_NEAR(body.GetPosition().y, dY, 2e-5 * n) << "step " << n;
        }
        EXPECT_FLOAT_EQ(body.GetPosition().x, 1.0f);
        EXPECT_FLOAT_EQ(body.GetPosition().z, -2.0f);
        EXPECT_EQ(body.m_vForce.y, 0.0f) << "forces are cleared each step";
    }
}

TEST(OvBodyIntegrationTest, SpinTurnsTheRotationByTheSmallAngleAndKeepsItOrthonormal)
{
    OvSgBodyNode body;
    body.m_fAngularDamping = 0.0f;
    body.m_Velocity.m_vAngular = OvVector3(0.0f, 0.0f, 1.0f);
    // Only positions are integrated, so the spin stays at 1 rad/s for the whole second.
    for (int i = 0; i < 60; ++i)
        body.IntegratePosition(H);
    // Each step turns row r into r + a x r and renormalises: atan(h) per step.
    const double dAngle = 60.0 * std::atan(1.0 / 60.0);
    const OvMatrix33& r = body.GetOrientation();
    // The expected angle is about 0.999907, not 1. That gap of 9e-5 is wider than the tolerance,
    // so an exact rotation by h per step would fail here.
    EXPECT_NEAR(r.m[0][0], std::cos(dAngle), 1e-5);
    EXPECT_NEAR(r.m[0][1], std::sin(dAngle), 1e-5);
    EXPECT_NEAR(r.m[1][0], -std::sin(dAngle), 1e-5);
    EXPECT_NEAR(r.m[2][2], 1.0, 1e-6);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(r.GetRow(i).Dot(r.GetRow(j)), i == j ? 1.0 : 0.0, 1e-6) << i << "," << j;
    }

    // A turn about an oblique axis stays a rotation too.
    OvSgBodyNode tumbling;
    tumbling.m_fAngularDamping = 0.0f;
    tumbling.m_Velocity.m_vAngular = OvVector3(3.0f, -2.0f, 5.0f);
    for (int i = 0; i < 200; ++i)
        tumbling.IntegratePosition(H);
    const OvMatrix33& t = tumbling.GetOrientation();
    // The triple product of the rows is the determinant: +1 for a rotation, -1 if the axes had
    // been mirrored.
    const float fDet = t.GetRow(0).Dot(t.GetRow(1).Cross(t.GetRow(2)));
    EXPECT_NEAR(fDet, 1.0f, 1e-5f);
}

TEST(OvBodyIntegrationTest, PendingVelocityMovesOnePositionIntegrationOnly)
{
    OvSgBodyNode body;
    body.m_uiBodyFlags = 0;
    body.m_Velocity.m_vLinear = OvVector3(1.0f, 0.0f, 0.0f);
    body.m_PendingVelocity.m_vLinear = OvVector3(0.0f, 6.0f, 0.0f);
    body.m_PendingVelocity.m_vAngular = OvVector3(0.0f, 0.0f, 0.6f);
    // The velocity stage must leave the pending velocity in place, since the position stage that
    // follows still has to use it.
    body.IntegrateVelocities(H);
    body.IntegratePosition(H);
    EXPECT_NEAR(body.GetPosition().x, 1.0f / 60.0f, 1e-7f);
    // 6 / 60 = 0.1 from the pending velocity alone. The turn is 0.6 / 60 = 0.01 rad in the same
    // way.
    EXPECT_NEAR(body.GetPosition().y, 0.1f, 1e-7f);
    EXPECT_NEAR(body.GetOrientation().m[0][1], 0.01f, 1e-4f);
    EXPECT_EQ(body.GetLinearVelocity().y, 0.0f) << "the velocity itself is not changed";
    EXPECT_EQ(body.m_PendingVelocity.m_vLinear.LengthSquared(), 0.0f);
    EXPECT_EQ(body.m_PendingVelocity.m_vAngular.LengthSquared(), 0.0f);
    // A second integration shows the pending part is used up: y stays at 0.1.
    body.IntegratePosition(H);
    EXPECT_NEAR(body.GetPosition().y, 0.1f, 1e-7f);
}

TEST(OvBodyIntegrationTest, StaticBodyIsNeitherIntegratedNorMoved)
{
    OvSgBodyNode body;
    body.m_uiCollisionFlags |= OV_COLLISION_STATIC;
    body.m_Velocity.m_vLinear = OvVector3(1.0f, 2.0f, 3.0f);
    body.m_vForce = OvVector3(10.0f, 0.0f, 0.0f);
    body.IntegrateVelocities(H);
    body.IntegratePosition(H);
    // With mass 1 the force of 10 would have added about 0.167 in this step.
    EXPECT_EQ(body.GetLinearVelocity().x, 1.0f);
    EXPECT_EQ(body.GetPosition().LengthSquared(), 0.0f);
}

TEST(OvBodyIntegrationTest, BodyFallsAsleepInTheStepItsTimerPassesTheSleepTime)
{
    ScopedSettings settings(2.0f, 1.0f);
    OvSgBodyNode body;
    body.m_Velocity.m_vLinear = OvVector3(0.1f, 0.0f, 0.0f);
    // Steps of a quarter second sum exactly: 2.0 after eight is not yet past it.
    for (int i = 1; i <= 8; ++i)
    {
        body.UpdateSleepTimer(0.25f);
        EXPECT_FALSE(body.IsReadyToSleep()) << i;
    }
    // Equality is the boundary case: the timer has to exceed the sleep time, so the ninth step, at
    // 2.25, is the first that counts.
    EXPECT_EQ(body.GetSleepTimer(), 2.0f);
    body.UpdateSleepTimer(0.25f);
    EXPECT_TRUE(body.IsReadyToSleep());

    // Above a threshold the timer starts again.
    body.m_Velocity.m_vLinear = OvVector3(0.0f, 0.0f, 1.0f);
    // One update above the threshold drops the whole 2.25 seconds, not just the last quarter.
    body.UpdateSleepTimer(0.25f);
    EXPECT_EQ(body.GetSleepTimer(), 0.0f);
    EXPECT_FALSE(body.IsReadyToSleep());
}

TEST(OvBodyIntegrationTest, SleepThresholdsAreStrictAndCountPendingVelocity)
{
    struct Case
    {
        const char* pcWhat;
        OvVector3 v, w, pv, pw;
        bool bBelow;
    };
    // Thresholds 0.25 and 0.0625: squares of 0.5 and 0.25, exact in floats.
    const Case cases[] = {
        {"at rest", {}, {}, {}, {}, true},
        {"linear equal", {0.5f, 0, 0}, {}, {}, {}, false},
        {"linear just below", {0.49f, 0, 0}, {}, {}, {}, true},
        {"angular equal", {}, {0, 0.25f, 0}, {}, {}, false},
        {"angular below", {}, {0, 0.2f, 0}, {}, {}, true},
        {"pending linear", {0.3f, 0, 0}, {}, {0.3f, 0, 0}, {}, false},
        {"pending angular", {}, {}, {}, {0, 0, 0.5f}, false},
        {"pending cancels", {0.6f, 0, 0}, {}, {-0.6f, 0, 0}, {}, true},
    };
    for (const Case& c : cases)
    {
        OvSgBodyNode body;
        body.m_fLinearSleepThreshold = 0.25f;
        body.m_fAngularSleepThreshold = 0.0625f;
        body.m_Velocity.m_vLinear = c.v;
        body.m_Velocity.m_vAngular = c.w;
        body.m_PendingVelocity.m_vLinear = c.pv;
        body.m_PendingVelocity.m_vAngular = c.pw;
        EXPECT_EQ(body.IsBelowSleepThreshold(), c.bBelow) << c.pcWhat;
    }
}

TEST(OvBodyIntegrationTest, ActivationStatesDecideTimerAndSleep)
{
    struct Case
    {
        uint32_t uiState;
        float fSleepTime;
        bool bTimerRuns;
        bool bReady;  // with the timer far past the sleep time
    };
    // Asleep and disabled bodies are ready although their timer stands still, while an always
    // active body is not ready however high the timer is. A sleep time of 0 overrides the state,
    // even for a body already asleep.
    const Case cases[] = {
        {OV_BODY_ASLEEP, 2.0f, false, true},
        {OV_BODY_ACTIVE, 2.0f, true, true},
        {OV_BODY_ALWAYS_ACTIVE, 2.0f, false, false},
        {OV_BODY_DISABLED, 2.0f, false, true},
        {7, 2.0f, true, true},              // unknown states count as active
        {OV_BODY_ASLEEP, 0.0f, false, false},  // sleep time 0 switches sleeping off
        {OV_BODY_ACTIVE, 0.0f, true, false},
    };
    for (const Case& c : cases)
    {
        ScopedSettings settings(c.fSleepTime, 1.0f);
        OvSgBodyNode body;
        body.SetActivationState(c.uiState);
        // The new body is at rest, below both thresholds, so whether the timer moves depends on
        // the state alone.
        body.UpdateSleepTimer(0.5f);
        EXPECT_EQ(body.GetSleepTimer(), c.bTimerRuns ? 0.5f : 0.0f) << c.uiState;
        body.SetSleepTimer(100.0f);
        EXPECT_EQ(body.IsReadyToSleep(), c.bReady) << c.uiState << " sleep time " << c.fSleepTime;
    }
    // Without a manager's settings the sleep time is 2 s.
    OvSgBodyNode body;
    // The settings of the loop above are already taken back here, so 2.5 is measured against the
    // default.
    body.SetSleepTimer(2.5f);
    EXPECT_TRUE(body.IsReadyToSleep());
}

TEST(OvBodyIntegrationTest, WakingSettersWakeOnlyInactiveBodiesAboveTheThresholds)
{
    struct Case
    {
        uint32_t uiState;
        bool bAngular;
        float fSpeed;
        uint32_t uiAfter;
    };
    // The thresholds apply to the squared speed: 2.0 gives 4, well over 0.64, and wakes the body.
    // Disabled and always active bodies keep their state even at speed 9.
    const Case cases[] = {
        {OV_BODY_ASLEEP, false, 2.0f, OV_BODY_ACTIVE},
        {OV_BODY_ASLEEP, true, 2.0f, OV_BODY_ACTIVE},
        {OV_BODY_ASLEEP, false, 0.5f, OV_BODY_ASLEEP},  // 0.25 < 0.64: stays asleep
        {OV_BODY_ASLEEP, true, 0.5f, OV_BODY_ASLEEP},
        {OV_BODY_DISABLED, false, 9.0f, OV_BODY_DISABLED},
        {OV_BODY_ALWAYS_ACTIVE, false, 9.0f, OV_BODY_ALWAYS_ACTIVE},
        {OV_BODY_ACTIVE, false, 0.0f, OV_BODY_ACTIVE},
    };
    for (const Case& c : cases)
    {
        OvSgBodyNode body;
        body.SetActivationState(c.uiState);
        const OvVector3 v(0.0f, c.fSpeed, 0.0f);
        if (c.bAngular)
            body.SetAngularVelocity(v);
        else
            body.SetLinearVelocity(v);
        EXPECT_EQ(body.GetActivationState(), c.uiAfter) << c.uiState << (c.bAngular ? " angular " : " linear ")
                                                         << c.fSpeed;
        // The velocity is stored in every case, including when the body stays asleep or disabled.
        EXPECT_EQ(c.bAngular ? body.GetAngularVelocity().y : body.GetLinearVelocity().y, c.fSpeed);
    }
}

TEST(OvBodyIntegrationTest, AsleepBodyKeepsItsVelocity)
{
    OvSgBodyNode body;
    body.m_Velocity.m_vLinear = OvVector3(0.2f, 0.0f, 0.0f);
    body.SetActivationState(OV_BODY_ASLEEP);
    // Falling asleep must not zero the velocity, so waking the body resumes the motion it had.
    EXPECT_EQ(body.GetLinearVelocity().x, 0.2f);
    body.SetActivationState(OV_BODY_ACTIVE);
    EXPECT_EQ(body.GetLinearVelocity().x, 0.2f);
}
