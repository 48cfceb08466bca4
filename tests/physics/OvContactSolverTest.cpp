// Contact solver: single contacts with impulses worked by hand (restitution,
// position correction, effective masses, impulse modes, the friction cone), the
// tangents from the normal, response bits of static bodies, the persisting
// normal impulse, the body hooks, and the order of the passes over a pair cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physics/OvSgBodyNode.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvPersistentManifold.h"
#include "physics/OvPhysicsHandler.h"

namespace
{
constexpr float H = 1.0f / 60.0f;
constexpr uint32_t ADDED = OV_CONTACT_RESPONSE_A | OV_CONTACT_RESPONSE_B | OV_CONTACT_SOLVE;

// A body that logs its solver hooks; it may also clear its response bit when
// told of a manifold, as the actor's body does.
class HookBody : public OvSgBodyNode
{
public:
    HookBody(const char* pcName, std::vector<std::string>* pLog) : m_pcName(pcName), m_pLog(pLog) {}

    void OnPrepareContacts(OvContactManifold* pManifold) override
    {
        Log("prepare");
        if (m_uiClearOnPrepare)
            pManifold->m_aPoints[0].m_uiFlags &= ~m_uiClearOnPrepare;
    }
    void OnFlaggedContactBeforeSolve(OvContactPoint*, OvSgBodyNode* pA, OvSgBodyNode* pB, float fStep) override
    {
        Log(std::string("before ") + Name(pA) + Name(pB));
    }
    void OnFlaggedContactAfterSolve(OvContactPoint*, OvSgBodyNode* pA, OvSgBodyNode* pB, float fStep) override
    {
        Log(std::string("after ") + Name(pA) + Name(pB));
    }

    const char* Tag() const { return m_pcName; }

    uint32_t m_uiClearOnPrepare = 0;

private:
    static const char* Name(OvSgBodyNode* pBody) { return static_cast<HookBody*>(pBody)->m_pcName; }
    void Log(const std::string& what)
    {
        if (m_pLog)
            m_pLog->push_back(std::string(m_pcName) + " " + what);
    }
    const char* m_pcName;
    std::vector<std::string>* m_pLog;
};

// One point between A and B; normal from B towards A.
OvContactPoint& SetUpPoint(OvContactManifold& manifold, OvSgBodyNode& a, OvSgBodyNode& b, const OvVector3& normal,
                           float fDistance)
{
    manifold.m_pFirst = &a;
    manifold.m_pSecond = &b;
    manifold.m_uiPointCount = 1;
    OvContactPoint& point = manifold.m_aPoints[0];
    point = OvContactPoint();
    point.m_vSolverNormal = normal;
    point.m_fDistance = fDistance;
    point.m_uiFlags = ADDED;
    point.m_fRestitution = 0.0f;
    point.m_fFriction = 0.25f;
    point.m_fSecondFriction = 0.25f;
    return point;
}
}  // namespace

TEST(OvContactSolverTest, SingleNormalContactsGiveTheHandWorkedImpulse)
{
    struct Case
    {
        const char* pcWhat;
        float fVelocityA;    // along the normal (0, 1, 0)
        float fMassB;        // 0: B is a static floor
        float fDistance;
        uint32_t uiExtraFlags;
        float fRestitution;
        float fRestitutionVelocity;
        float fPositionVelocity;
        float fImpulse;
        float fVelocityAAfter;
        float fVelocityBAfter;
    };
    const Case cases[] = {
        // 10 x 0.01 = 0.1; 0.001 / h = 0.06 < 0.1, so no push; λ = 0.1 + 10.
        {"bounce without push", -10.0f, 0.0f, 0.001f, 0, 0.01f, 0.1f, 0.0f, 10.1f, 0.1f, 0.0f},
        // At rest 0.1 deep: 0.4 / h x 0.1 = 2.4.
        {"push out", 0.0f, 0.0f, 0.1f, 0, 0.0f, 0.0f, 2.4f, 2.4f, 2.4f, 0.0f},
        {"flag 4: no push however deep", 0.0f, 0.0f, 0.5f, OV_CONTACT_NO_POSITION_CORRECTION, 0.0f, 0.0f, 0.0f,
         0.0f, 0.0f, 0.0f},
        {"separating", 1.0f, 0.0f, 0.0f, 0, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f},
        // Two bodies: k = 1 + 1/3, λ = 0.75 x 2; both end at -0.5.
        {"inelastic pair", -2.0f, 3.0f, 0.0f, 0, 0.0f, 0.0f, 0.0f, 1.5f, -0.5f, -0.5f},
        {"not in the passes", -2.0f, 0.0f, 0.0f, 0, 0.0f, 0.0f, 0.0f, 0.0f, -2.0f, 0.0f},
        {"flagged", -2.0f, 3.0f, 0.0f, 0x4u, 0.0f, 0.0f, 0.0f, 0.0f, -2.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        OvSgBodyNode a;
        OvSgBodyNode b;
        if (c.fMassB == 0.0f)
            b.m_uiCollisionFlags |= OV_COLLISION_STATIC;
        else
            b.SetMass(c.fMassB);
        a.m_Velocity.m_vLinear = OvVector3(0.0f, c.fVelocityA, 0.0f);
        OvContactManifold manifold;
        OvContactPoint& point = SetUpPoint(manifold, a, b, OvVector3(0.0f, 1.0f, 0.0f), c.fDistance);
        point.m_uiFlags |= c.uiExtraFlags;
        if (std::string(c.pcWhat) == "not in the passes")
            point.m_uiFlags &= ~OV_CONTACT_SOLVE;
        point.m_fRestitution = c.fRestitution;

        OvPhysicsHandler handler;
        handler.PrepareContacts(&manifold, H);
        EXPECT_NEAR(point.m_fRestitutionVelocity, c.fRestitutionVelocity, 1e-6f) << c.pcWhat;
        EXPECT_NEAR(point.m_fPositionVelocity, c.fPositionVelocity, 1e-5f) << c.pcWhat;
        handler.SolveNormalImpulses(&manifold, H);
        EXPECT_NEAR(point.m_fNormalImpulse, c.fImpulse, 1e-5f) << c.pcWhat;
        EXPECT_NEAR(a.GetLinearVelocity().y, c.fVelocityAAfter, 1e-5f) << c.pcWhat;
        EXPECT_NEAR(b.GetLinearVelocity().y, c.fVelocityBAfter, 1e-5f) << c.pcWhat;
        EXPECT_EQ(a.GetAngularVelocity().LengthSquared(), 0.0f) << c.pcWhat;
    }
}

TEST(OvContactSolverTest, ImpulseModesStillCountBothEffectiveMassTerms)
{
    struct Case
    {
        uint32_t uiMode;
        OvVector3 v;  // A's velocities before
        OvVector3 w;
        float fImpulse;
        OvVector3 vAfter;
        OvVector3 wAfter;
    };
    // rA = (1, 0, 0), n = (0, 1, 0), unit mass and inertia: k = 1 + 1 in every mode.
    const Case cases[] = {
        {0, {0, -2, 0}, {}, 1.0f, {0, -1, 0}, {0, 0, 1}},
        {1, {0, -2, 0}, {}, 1.0f, {0, -1, 0}, {}},
        // Mode 2 sees only the turning part: w x r = (0, -2, 0); the -5 is ignored.
        {2, {0, -5, 0}, {0, 0, -2}, 1.0f, {0, -5, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases)
    {
        OvSgBodyNode a;
        OvSgBodyNode floor;
        floor.m_uiCollisionFlags |= OV_COLLISION_STATIC;
        a.m_Velocity.m_vLinear = c.v;
        a.m_Velocity.m_vAngular = c.w;
        OvContactManifold manifold;
        OvContactPoint& point = SetUpPoint(manifold, a, floor, OvVector3(0.0f, 1.0f, 0.0f), 0.0f);
        point.m_vRA = OvVector3(1.0f, 0.0f, 0.0f);
        point.m_uiFlags |= c.uiMode << OV_CONTACT_IMPULSE_MODE_SHIFT;
        OvPhysicsHandler handler;
        handler.PrepareContacts(&manifold, H);
        EXPECT_FLOAT_EQ(point.m_fNormalInvMass, 0.5f) << c.uiMode;
        handler.SolveNormalImpulses(&manifold, H);
        EXPECT_FLOAT_EQ(point.m_fNormalImpulse, c.fImpulse) << c.uiMode;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR((&a.GetLinearVelocity().x)[i], (&c.vAfter.x)[i], 1e-6f) << c.uiMode;
            EXPECT_NEAR((&a.GetAngularVelocity().x)[i], (&c.wAfter.x)[i], 1e-6f) << c.uiMode;
        }
    }
}

TEST(OvContactSolverTest, TangentsFollowTheSlipOrComeFromTheNormal)
{
    struct Case
    {
        const char* pcWhat;
        OvVector3 normal;
        OvVector3 velocity;  // A's, B at rest
        OvVector3 t1;
        OvVector3 t2;
    };
    const Case cases[] = {
        {"z normal at rest", {0, 0, 1}, {}, {0, -1, 0}, {1, 0, 0}},
        {"x normal at rest", {1, 0, 0}, {}, {0, 1, 0}, {0, 0, 1}},
        {"slipping along x", {0, 0, 1}, {3, 0, -1}, {1, 0, 0}, {0, -1, 0}},
        {"slip too small to use", {0, 0, 1}, {1e-8f, 0, -1}, {0, -1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        OvSgBodyNode a;
        OvSgBodyNode floor;
        floor.m_uiCollisionFlags |= OV_COLLISION_STATIC;
        a.m_Velocity.m_vLinear = c.velocity;
        OvContactManifold manifold;
        OvContactPoint& point = SetUpPoint(manifold, a, floor, c.normal, 0.0f);
        OvPhysicsHandler().PrepareContacts(&manifold, H);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR((&point.m_vFriction1Dir.x)[i], (&c.t1.x)[i], 1e-6f) << c.pcWhat;
            EXPECT_NEAR((&point.m_vFriction2Dir.x)[i], (&c.t2.x)[i], 1e-6f) << c.pcWhat;
        }
        EXPECT_EQ(point.m_vFriction1Dir.w, 0.0f);
        EXPECT_EQ(point.m_vFriction2Dir.w, 0.0f);
    }
}

TEST(OvContactSolverTest, FrictionIsBoundedByTheConeOfTheNormalImpulse)
{
    struct Case
    {
        const char* pcWhat;
        float fSlide;       // A's speed along x
        float fFriction;
        float fSecondFriction;
        float fSlideAfter;  // after five iterations
    };
    // A lands at 1 m/s: λn = 1, so the cone allows μ per unit mass.
    const Case cases[] = {
        {"slides, losing μ λn", 2.0f, 0.25f, 0.25f, 1.75f},
        {"sticks inside the cone", 0.1f, 0.25f, 0.25f, 0.0f},
        {"zero friction enters and does nothing", 2.0f, 0.0f, 0.5f, 2.0f},
        {"no friction at all", 2.0f, 0.0f, 0.0f, 2.0f},
    };
    for (const Case& c : cases)
    {
        OvSgBodyNode a;
        OvSgBodyNode floor;
        floor.m_uiCollisionFlags |= OV_COLLISION_STATIC;
        a.m_Velocity.m_vLinear = OvVector3(c.fSlide, -1.0f, 0.0f);
        OvContactManifold manifold;
        OvContactPoint& point = SetUpPoint(manifold, a, floor, OvVector3(0.0f, 1.0f, 0.0f), 0.0f);
        point.m_fFriction = c.fFriction;
        point.m_fSecondFriction = c.fSecondFriction;
        OvPhysicsHandler handler;
        handler.PrepareContacts(&manifold, H);
        for (int i = 0; i < 5; ++i)
        {
            handler.SolveNormalImpulses(&manifold, H);
            handler.SolveFrictionImpulses(&manifold, H);
        }
        EXPECT_NEAR(point.m_fNormalImpulse, 1.0f, 1e-6f) << c.pcWhat;
        EXPECT_NEAR(a.GetLinearVelocity().x, c.fSlideAfter, 1e-6f) << c.pcWhat;
        EXPECT_NEAR(a.GetLinearVelocity().y, 0.0f, 1e-6f) << c.pcWhat;
        EXPECT_LE(std::fabs(point.m_fFriction1Impulse), c.fFriction * point.m_fNormalImpulse + 1e-6f) << c.pcWhat;
    }
}

TEST(OvContactSolverTest, PreparationClearsStaticResponseAndKeepsTheNormalImpulse)
{
    std::vector<std::string> log;
    HookBody a("A", &log);
    HookBody b("B", &log);
    b.m_uiCollisionFlags |= OV_COLLISION_STATIC;
    a.m_Velocity.m_vLinear = OvVector3(0.0f, -10.0f, 0.0f);
    OvContactManifold manifold;
    OvContactPoint& point = SetUpPoint(manifold, a, b, OvVector3(0.0f, 1.0f, 0.0f), 0.0f);
    OvPhysicsHandler handler;
    handler.PrepareContacts(&manifold, H);
    EXPECT_EQ(point.m_uiFlags & (OV_CONTACT_RESPONSE_A | OV_CONTACT_RESPONSE_B), OV_CONTACT_RESPONSE_A);
    EXPECT_EQ(log, (std::vector<std::string>{"A prepare", "B prepare"}));
    EXPECT_FLOAT_EQ(point.m_fAge, H);
    handler.SolveNormalImpulses(&manifold, H);
    handler.SolveFrictionImpulses(&manifold, H);
    EXPECT_FLOAT_EQ(point.m_fNormalImpulse, 10.0f);
    EXPECT_EQ(a.GetLinearVelocity().y, 0.0f);

    // The next step, resting with gravity's 9.81 / 60 of closing speed: the point
    // lives on and starts from the impulse it had, which preparation delivers
    // again; the pass then takes back what this step does not need.
    point.m_fFriction1Impulse = 3.0f;
    a.m_Velocity.m_vLinear = OvVector3(0.0f, -9.81f / 60.0f, 0.0f);
    handler.PrepareContacts(&manifold, H);
    EXPECT_FLOAT_EQ(point.m_fNormalImpulse, 10.0f);
    EXPECT_NEAR(a.GetLinearVelocity().y, 10.0f - 9.81f / 60.0f, 1e-5f);
    EXPECT_EQ(point.m_fFriction1Impulse, 0.0f) << "friction rows are rebuilt";
    EXPECT_FLOAT_EQ(point.m_fAge, 2.0f * H);
    handler.SolveNormalImpulses(&manifold, H);
    EXPECT_NEAR(point.m_fNormalImpulse, 9.81f / 60.0f, 1e-5f);
    EXPECT_NEAR(a.GetLinearVelocity().y, 0.0f, 1e-5f);

    // Static first object: bit 6 goes instead.
    OvSgBodyNode dynamic;
    OvSgBodyNode wall;
    wall.m_uiCollisionFlags |= OV_COLLISION_STATIC;
    OvContactManifold reversed;
    OvContactPoint& other = SetUpPoint(reversed, wall, dynamic, OvVector3(0.0f, 1.0f, 0.0f), 0.0f);
    handler.PrepareContacts(&reversed, H);
    EXPECT_EQ(other.m_uiFlags & (OV_CONTACT_RESPONSE_A | OV_CONTACT_RESPONSE_B), OV_CONTACT_RESPONSE_B);
}

// A body sliding on a static floor under gravity, step after step on one living
// point: the kept normal impulse must stay the impulse of one step (m g h), so
// friction takes μ m g h of the slide every step. Were the kept value not
// delivered again, it would grow by m g h each step and the friction bound with
// it: the slide would stop far too early and nothing could slide down a slope.
TEST(OvContactSolverTest, KeptNormalImpulseStaysOneStepsWorthAndFrictionStaysInTheCone)
{
    constexpr float G = 9.81f;
    constexpr float MU = 0.25f;
    OvSgBodyNode a;
    OvSgBodyNode floor;
    floor.m_uiCollisionFlags |= OV_COLLISION_STATIC;
    a.m_Velocity.m_vLinear = OvVector3(2.0f, 0.0f, 0.0f);
    OvContactManifold manifold;
    OvContactPoint& point = SetUpPoint(manifold, a, floor, OvVector3(0.0f, 1.0f, 0.0f), 0.0f);
    point.m_fFriction = MU;
    OvPhysicsHandler handler;
    const int iSteps = 20;
    for (int i = 0; i < iSteps; ++i)
    {
        a.m_Velocity.m_vLinear.y -= G * H;
        handler.PrepareContacts(&manifold, H);
        for (int k = 0; k < 5; ++k)
        {
            handler.SolveNormalImpulses(&manifold, H);
            handler.SolveFrictionImpulses(&manifold, H);
        }
        ASSERT_NEAR(point.m_fNormalImpulse, G * H, 1e-4f) << "step " << i;
        ASSERT_NEAR(a.GetLinearVelocity().y, 0.0f, 1e-5f) << "step " << i;
    }
    EXPECT_NEAR(a.GetLinearVelocity().x, 2.0f - iSteps * MU * G * H, 1e-4f);
}

TEST(OvContactSolverTest, NegativeDistanceAndZeroEffectiveMassGiveNoImpulse)
{
    // Apart: aged, otherwise untouched.
    OvSgBodyNode a;
    OvSgBodyNode floor;
    floor.m_uiCollisionFlags |= OV_COLLISION_STATIC;
    a.m_Velocity.m_vLinear = OvVector3(0.0f, -3.0f, 0.0f);
    OvContactManifold manifold;
    OvContactPoint& point = SetUpPoint(manifold, a, floor, OvVector3(0.0f, 1.0f, 0.0f), -0.01f);
    point.m_fNormalInvMass = 7.0f;
    OvPhysicsHandler handler;
    handler.PrepareContacts(&manifold, H);
    handler.SolveNormalImpulses(&manifold, H);
    handler.SolveFrictionImpulses(&manifold, H);
    EXPECT_FLOAT_EQ(point.m_fAge, H);
    EXPECT_EQ(point.m_fNormalInvMass, 7.0f);
    EXPECT_EQ(a.GetLinearVelocity().y, -3.0f);

    // Massless shapeless body hit at its centre: k = 0, inverse 0, no impulse.
    OvSgBodyNode ghost;
    ghost.SetMass(0.0f);
    ghost.m_Velocity.m_vLinear = OvVector3(0.0f, -3.0f, 0.0f);
    OvContactManifold still;
    OvContactPoint& stillPoint = SetUpPoint(still, ghost, floor, OvVector3(0.0f, 1.0f, 0.0f), 0.2f);
    handler.PrepareContacts(&still, H);
    EXPECT_EQ(stillPoint.m_fNormalInvMass, 0.0f);
    handler.SolveNormalImpulses(&still, H);
    EXPECT_EQ(stillPoint.m_fNormalImpulse, 0.0f);
    EXPECT_EQ(ghost.GetLinearVelocity().y, -3.0f);

    // A hook that takes the body's response away (as the actor's does) leaves
    // both rows without mass: nothing moves.
    HookBody actor("A", nullptr);
    actor.m_uiClearOnPrepare = OV_CONTACT_RESPONSE_A;
    actor.m_Velocity.m_vLinear = OvVector3(0.0f, -3.0f, 0.0f);
    OvContactManifold handled;
    SetUpPoint(handled, actor, floor, OvVector3(0.0f, 1.0f, 0.0f), 0.0f);
    handler.PrepareContacts(&handled, H);
    handler.SolveNormalImpulses(&handled, H);
    EXPECT_EQ(actor.GetLinearVelocity().y, -3.0f);
}

namespace
{
// Logs the passes so their order over several manifolds can be checked.
class LoggingHandler : public OvPhysicsHandler
{
public:
    void PrepareContacts(OvContactManifold* pManifold, float fStep) override
    {
        Log("P", pManifold);
        OvPhysicsHandler::PrepareContacts(pManifold, fStep);
    }
    void SolveNormalImpulses(OvContactManifold* pManifold, float fStep) override
    {
        Log("N", pManifold);
        OvPhysicsHandler::SolveNormalImpulses(pManifold, fStep);
    }
    void SolveFrictionImpulses(OvContactManifold* pManifold, float fStep) override
    {
        Log("F", pManifold);
        OvPhysicsHandler::SolveFrictionImpulses(pManifold, fStep);
    }
    void Log(const char* pcPass, const OvContactManifold* pManifold)
    {
        m_Log.push_back(std::string(pcPass) + static_cast<const HookBody*>(pManifold->m_pFirst->GetBodyNode())->Tag());
    }
    std::vector<std::string> m_Log;
};
}  // namespace

TEST(OvContactSolverTest, PairCacheRunHasEveryNormalOfAnIterationBeforeAnyFriction)
{
    OvCollisionCache::Install();
    std::vector<std::string> log;
    HookBody a("A", &log);
    HookBody b("B", &log);
    HookBody c("C", &log);
    HookBody d("D", &log);
    HookBody e("E", nullptr);
    HookBody f("F", nullptr);
    c.m_uiCollisionFlags |= OV_COLLISION_STATIC;
    a.m_Velocity.m_vLinear = OvVector3(0.0f, -1.0f, 0.0f);
    b.m_Velocity.m_vLinear = OvVector3(0.0f, -1.0f, 0.0f);

    OvContactPairCache cache;
    OvContactManifold* pFirst = cache.GetManifold(&a, &c, nullptr, 0);
    ASSERT_NE(pFirst, nullptr);
    SetUpPoint(*pFirst, a, c, OvVector3(0.0f, 1.0f, 0.0f), 0.0f);
    OvContactManifold* pSecond = cache.GetManifold(&b, &d, nullptr, 0);
    ASSERT_NE(pSecond, nullptr);
    pFirst = cache.GetManifold(&a, &c, nullptr, 0);  // the pool may have moved
    OvContactPoint& flagged = SetUpPoint(*pSecond, b, d, OvVector3(0.0f, 1.0f, 0.0f), 0.0f);
    flagged.m_uiFlags |= 0x1u;
    // A manifold without points is neither prepared nor solved.
    OvContactManifold* pEmpty = cache.GetManifold(&e, &f, nullptr, 0);
    ASSERT_NE(pEmpty, nullptr);
    pEmpty->m_uiPointCount = 0;
    pFirst = cache.GetManifold(&a, &c, nullptr, 0);
    pSecond = cache.GetManifold(&b, &d, nullptr, 0);

    LoggingHandler handler;
    handler.SolveContactPairs(cache, H, 2);
    EXPECT_EQ(handler.m_Log, (std::vector<std::string>{"PA", "PB", "NA", "NB", "FA", "FB", "NA", "NB", "FA", "FB"}));
    EXPECT_EQ(log, (std::vector<std::string>{"A prepare", "C prepare", "B prepare", "D prepare", "B before BD",
                                             "D before BD", "B after BD", "D after BD"}));
    // The plain point stopped A; the flagged one left B alone.
    EXPECT_NEAR(a.GetLinearVelocity().y, 0.0f, 1e-6f);
    EXPECT_EQ(b.GetLinearVelocity().y, -1.0f);
    EXPECT_EQ(pSecond->m_aPoints[0].m_fNormalImpulse, 0.0f);
}
