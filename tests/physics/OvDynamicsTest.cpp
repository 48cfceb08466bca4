// End-to-end dynamics: boxes on static mesh floors stepped by the physics
// manager at 1/60 s, against analytic references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "physics/OvPhysicsTestFixture.h"

namespace
{
constexpr float kStep = 1.0f / 60.0f;
constexpr float kGravity = 9.81f;
const OvVector3 kHalf(0.5f, 0.5f, 0.5f);

class OvDynamicsTest : public OvPhysicsTestBase
{
protected:
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            m_Physics.PhysicsStep(kStep);
    }
};
}  // namespace

TEST_F(OvDynamicsTest, FreeFallMatchesTheSemiImplicitReference)
{
    auto* pBox = Box(kHalf, OvTestTranslation(0, 100, 0));
    m_Physics.AddRigidBody(pBox);
    const int n = 30;
    Steps(n);
    // v = -g N h, y = y0 - g h^2 N (N + 1) / 2.
    EXPECT_NEAR(pBox->GetLinearVelocity().y, -kGravity * n * kStep, 1e-4f);
    EXPECT_NEAR(pBox->GetPosition().y, 100.0f - kGravity * kStep * kStep * n * (n + 1) / 2.0f, 1e-3f);
}

TEST_F(OvDynamicsTest, ABoxDroppedOntoAMeshFloorRestsAndSleepsAboutTwoSecondsLater)
{
    m_Physics.AddStaticObject(MeshFloor(4, OvMatrix44()));
    // Bottom face 1 m above the floor.
    auto* pBox = Box(kHalf, OvTestTranslation(0, 1.5f, 0));
    m_Physics.AddRigidBody(pBox);

    // Free fall of 1 m takes about 0.45 s; allow it to settle, then watch for sleep.
    float fRestTime = -1, fSleepTime = -1;
    for (int i = 1; i <= 60 * 8 && fSleepTime < 0; ++i)
    {
        m_Physics.PhysicsStep(kStep);
        const float t = i * kStep;
        if (fRestTime < 0 && t > 0.5f && pBox->IsBelowSleepThreshold())
            fRestTime = t;
        if (pBox->GetActivationState() == OV_BODY_ASLEEP)
            fSleepTime = t;
    }
    ASSERT_GT(fRestTime, 0.0f) << "the box came to rest";
    ASSERT_GT(fSleepTime, 0.0f) << "and fell asleep";
    EXPECT_NEAR(fSleepTime - fRestTime, 2.0f, 0.25f);
    EXPECT_NEAR(pBox->GetPosition().y, 0.5f, 0.05f) << "resting on the floor, not in it";
    // Flat on a face. The first contacts of a flat landing come one per triangle
    // from the narrow phase, not from all four corners at once, so the box may
    // turn and shift a little on impact; it must still be well inside the floor.
    const OvMatrix33& r = pBox->GetOrientation();
    EXPECT_GT(std::max({std::fabs(r.m[0][1]), std::fabs(r.m[1][1]), std::fabs(r.m[2][1])}), 0.99f);
    EXPECT_LT(std::fabs(pBox->GetPosition().x), 1.0f);
    EXPECT_LT(std::fabs(pBox->GetPosition().z), 1.0f);

    // Asleep it stays put.
    const float fY = pBox->GetPosition().y;
    Steps(60);
    EXPECT_EQ(pBox->GetPosition().y, fY);
}

// With the definitions' default surfaces (friction 0.5 each, 0.25 combined) a box
// stays on a 10 degree slope and slides down a 25 degree one with about
// g (sin a - mu cos a).
TEST_F(OvDynamicsTest, SlopeTable)
{
    const float kMu = 0.25f;
    struct Case
    {
        float fDegrees;
        bool bSlides;
    };
    for (const Case c : {Case{10.0f, false}, Case{25.0f, true}})
    {
        SCOPED_TRACE(c.fDegrees);
        m_Physics.RemoveAllObjects();
        const float a = c.fDegrees * 3.14159265f / 180.0f;
        // The slope falls towards +x: the floor turned about z by -a.
        m_Physics.AddStaticObject(MeshFloor(20, OvTestRotationZ(-a)));
        // The box sits on the slope: its bottom face on the plane, turned alike.
        const OvVector3 normal(std::sin(a), std::cos(a), 0);
        auto* pBox = Box(kHalf, OvTestRotationZ(-a, normal * 0.5f));
        m_Physics.AddRigidBody(pBox);

        Steps(30);  // settle onto the surface
        const OvVector3 p0 = pBox->GetPosition();
        const OvVector3 v0 = pBox->GetLinearVelocity();
        Steps(60);
        const OvVector3 p1 = pBox->GetPosition();
        const OvVector3 v1 = pBox->GetLinearVelocity();
        const OvVector3 down(std::cos(a), -std::sin(a), 0);  // along the slope, downhill
        const float fMoved = (p1 - p0).Dot(down);
        if (!c.bSlides)
        {
            EXPECT_LT(std::fabs(fMoved), 0.02f) << "static friction holds the box";
            continue;
        }
        const float fAcceleration = (v1 - v0).Dot(down) / (60 * kStep);
        const float fExpected = kGravity * (std::sin(a) - kMu * std::cos(a));
        EXPECT_NEAR(fAcceleration, fExpected, 0.15f * fExpected);
        EXPECT_GT(fMoved, 0.5f * fExpected * 0.8f) << "it slid downhill";
    }
}

TEST_F(OvDynamicsTest, AnAlwaysActiveBodyAtRestStaysAwake)
{
    m_Physics.AddStaticObject(MeshFloor(4, OvMatrix44()));
    auto* pBox = Box(kHalf, OvTestTranslation(0, 0.5f, 0));
    pBox->SetActivationState(OV_BODY_ALWAYS_ACTIVE);
    m_Physics.AddRigidBody(pBox);
    Steps(60 * 4);
    EXPECT_EQ(pBox->GetActivationState(), OV_BODY_ALWAYS_ACTIVE);
    EXPECT_TRUE(pBox->IsBelowSleepThreshold()) << "at rest";
    EXPECT_NEAR(pBox->GetPosition().y, 0.5f, 0.05f);
}
