// The classic particle forces: the strength rule, the random walk, local and
// global registration with its groups and time steps, deletion, the direction of
// each kind (expected vectors worked out here) and the debug drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "OvClassicParticleTestSupport.h"
#include "core/OvRandom.h"
#include "fx/OvParticleForce.h"
#include "render/OvEntityStandIns.h"
#include "render/debug/OvRecordingDebugManager.h"

using namespace fxtest;

namespace
{
constexpr float EPS = 1e-5f;

// Forces are made enabled at a chosen place, then tested in one of two ways: through Pushed, which
// calls Apply on a lone particle, or through m_Rig.Step, which runs the pool's whole affector pass
// over records from Record.
class ParticleForceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        // The frame buffer index is shared between tests, so it is reset before and after each
        // one.
        OvResetFrameBufferIndex();
        m_pTypeDef = m_Scene.Def<OvDefBasicParticleNode>("TypeDef");
        m_pType = m_Rig.Type(m_pTypeDef);
    }
    void TearDown() override { OvResetFrameBufferIndex(); }

    // The infinite falloff is the default so that strength equals Force at every distance. Tests
    // about direction then needn't allow for range.
    template <class TDef>
    TDef* Def(const char* pcName, float fForce = 1.0f, uint32_t uiFalloff = OV_FORCE_FALLOFF_INFINITE)
    {
        auto* pDef = m_Scene.Def<TDef>(pcName);
        pDef->Force = fForce;
        pDef->FalloffType = uiFalloff;
        return pDef;
    }
    // An enabled instance at the given place, under the parent (global without one).
    template <class TNode>
    TNode* Make(OvDefNode* pDef, const char* pcName, OvSgNode* pParent = nullptr,
                const OvVector3& centre = OvVector3())
    {
        auto* pNode = m_Scene.Make<TNode>(pDef, pcName, pParent);
        pNode->m_uiBaseFlags |= Bnf_Enabled;
        // Starts from the default matrix, whatever the parent gave the node, so the force's axes
        // are the world axes and only the centre is shifted.
        pNode->WorldMatrix() = OvMatrix44();
        pNode->WorldMatrix().SetTranslation(centre);
        return pNode;
    }
    // A live record of the given type at p, as the emitter leaves it.
    OvSgBasicParticle* Record(OvSgBasicParticleNode* pType, const OvVector3& p = OvVector3())
    {
        auto* r = static_cast<OvSgBasicParticle*>(m_Rig.Basic().Allocate());
        const uint32_t uiIndex = r->GetIndex();
        *r = OvSgBasicParticle();
        r->SetIndex(uiIndex);
        r->m_uiState = OV_PARTICLE_STATE_ALIVE;
        r->m_pOwner = pType;
        // Long enough that no record dies during the few steps a test runs.
        r->m_fLife = 100.0f;
        r->m_uiColour = 0xFFFFFFFFu;
        r->m_Scale = r->m_BaseScale = OvVector3(1.0f, 1.0f, 1.0f);
        r->m_Position = p;
        ++pType->m_iLiveCount;
        return r;
    }
    // The velocity change one Apply gives a free particle at p.
    static OvVector3 Pushed(OvSgParticleForceBase* pForce, const OvVector3& p)
    {
        // The particle belongs to no pool and has no owner or start velocity, so the result is the
        // push alone: direction x strength x time step. For a force without a system the step is
        // the application's frame time.
        OvSgBasicParticle r;
        r.m_Position = p;
        pForce->Apply(&r);
        return r.m_Velocity;
    }

    OvTestApplication m_App;
    Scene m_Scene{m_App};
    ClassicRig m_Rig{m_Scene};
    OvDefBasicParticleNode* m_pTypeDef = nullptr;
    OvSgBasicParticleNode* m_pType = nullptr;
};

void ExpectVector(const OvVector3& v, float x, float y, float z, const std::string& what)
{
    EXPECT_NEAR(v.x, x, EPS) << what;
    EXPECT_NEAR(v.y, y, EPS) << what;
    EXPECT_NEAR(v.z, z, EPS) << what;
}
}  // namespace

// Within the range R a point falloff gives s x (1 - d / R) to the given power. With s = 2, R = 2,
// d = 1 and power 2 that is 2 x 0.25 = 0.5. The gravity type gives s / d squared, at most s, so 2
// / 4 = 0.5 at distance 2, and its inverse is s less that, 1.5.
TEST_F(ParticleForceTest, StrengthFollowsTheFalloffRules)
{
    auto* pDef = Def<OvDefParticleForcePointNode>("PointDef", 2.0f);
    // Placed away from the origin, so a distance measured from the wrong point would fail the
    // cases.
    auto* pForce = Make<OvSgParticleForcePointNode>(pDef, "Point", nullptr, OvVector3(5.0f, 0.0f, 0.0f));
    struct Case
    {
        const char* pcName;
        uint32_t uiType, uiPower;
        float fDistance, fRangeMultiplier;
        uint32_t uiInverse;
        float fAt, fAffector, fExpected;
    };
    // Power 0 makes the falloff flat, so the strength stays 2 right up to the range and drops to 0
    // just beyond it. A range multiplier of 2 turns R into 4, so a particle at 2 gets 2 x 0.5 = 1.
    const Case aCases[] = {
        {"point: at the range, power 1", 1, 1, 2.0f, 1.0f, 0, 2.0f, 1.0f, 0.0f},
        {"point: at the range, power 0", 1, 0, 2.0f, 1.0f, 0, 2.0f, 1.0f, 2.0f},
        {"point: just beyond the range", 1, 0, 2.0f, 1.0f, 0, 2.0001f, 1.0f, 0.0f},
        {"point: at the centre", 1, 1, 2.0f, 1.0f, 0, 0.0f, 1.0f, 2.0f},
        {"point: at the centre, inverse, power 1", 1, 1, 2.0f, 1.0f, 1, 0.0f, 1.0f, 0.0f},
        {"point: at the centre, inverse, power 0", 1, 0, 2.0f, 1.0f, 1, 0.0f, 1.0f, 2.0f},
        {"point: halfway, power 2", 1, 2, 2.0f, 1.0f, 0, 1.0f, 1.0f, 0.5f},
        {"point: power 0 inside the range", 1, 0, 2.0f, 1.0f, 0, 1.7f, 1.0f, 2.0f},
        {"point: range multiplier 0", 1, 0, 2.0f, 0.0f, 0, 0.0f, 1.0f, 0.0f},
        {"point: negative range", 1, 0, -2.0f, 1.0f, 0, 0.0f, 1.0f, 0.0f},
        {"point: range multiplier 2 widens it", 1, 1, 2.0f, 2.0f, 0, 2.0f, 1.0f, 1.0f},
        {"infinite: far away, half the affector", 0, 1, 2.0f, 1.0f, 0, 100.0f, 0.5f, 1.0f},
        {"gravity: at 2", 2, 1, 2.0f, 1.0f, 0, 2.0f, 1.0f, 0.5f},
        {"gravity: within 1 at most s", 2, 1, 2.0f, 1.0f, 0, 0.5f, 1.0f, 2.0f},
        {"gravity: inverse at 2", 2, 1, 2.0f, 1.0f, 1, 2.0f, 1.0f, 1.5f},
        {"gravity: at the centre", 2, 1, 2.0f, 1.0f, 0, 0.0f, 1.0f, 0.0f},
        {"a type above 2", 3, 1, 2.0f, 1.0f, 0, 0.0f, 1.0f, 0.0f},
    };
    // One force serves all the cases, so each case sets every setting it depends on and nothing
    // carries over from the one before.
    for (const Case& c : aCases)
    {
        pDef->FalloffType = c.uiType;
        pDef->FalloffPower = c.uiPower;
        pDef->FalloffDistance = c.fDistance;
        pDef->InverseFalloff = c.uiInverse;
        pForce->FalloffDistanceMultiplier = c.fRangeMultiplier;
        OvSgBasicParticle r;
        r.m_Position = OvVector3(5.0f, c.fAt, 0.0f);
        r.m_fAffectorMultiplier = c.fAffector;
        // Asks for the strength itself, so no time step or direction enters the expected number.
        EXPECT_NEAR(pForce->ForceFalloff(&r, pForce->WorldMatrix()), c.fExpected, EPS) << c.pcName;
    }
}

// Each update moves the force offset by at most the multiplier, here 0.25, and keeps it between
// the minimum and maximum. The falloff offset has limits of its own. Random steps can't be
// predicted, so the test checks these bounds over 300 updates.
TEST_F(ParticleForceTest, TheRandomWalkStaysInsideItsLimitsAndStopsWhenSwitchedOff)
{
    auto* pDef = Def<OvDefParticleForceDirectionalNode>("DirDef");
    auto* pForce = Make<OvSgParticleForceDirectionalNode>(pDef, "Dir");
    pDef->Randomise = 1;
    pDef->RandomiseForceMin = -1.0f;
    pDef->RandomiseForceMax = 1.0f;
    pDef->RandomiseForceMultipler = 0.25f;
    pDef->RandomiseFalloffMin = 0.0f;
    pDef->RandomiseFalloffMax = 0.5f;
    pDef->RandomiseFalloffMultipler = 0.1f;
    float fPrevious = 0.0f;
    // An offset stuck at 0 would meet every bound in the loop, so the test also asks that it moved
    // at least once.
    bool bMoved = false;
    for (int i = 0; i < 300; ++i)
    {
        pForce->Update();
        const float f = pForce->m_fForceOffset;
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
        ASSERT_LE(std::fabs(f - fPrevious), 0.25f + EPS);
        ASSERT_GE(pForce->m_fFalloffOffset, 0.0f);
        ASSERT_LE(pForce->m_fFalloffOffset, 0.5f);
        bMoved = bMoved || f != fPrevious;
        fPrevious = f;
    }
    EXPECT_TRUE(bMoved);
    // The offset feeds the strength.
    OvSgBasicParticle r;
    // Force is 1 and the falloff is infinite, so the strength is just 1 plus the offset, and the
    // falloff offset plays no part.
    EXPECT_NEAR(pForce->ForceFalloff(&r, pForce->WorldMatrix()), 1.0f + pForce->m_fForceOffset, EPS);

    // A minimum above the maximum: the lower clamp comes last.
    pDef->RandomiseForceMin = 3.0f;
    // The maximum is still 1. The value is first brought down to at most 1 and then up to at least
    // 3, so it ends at exactly 3 whatever the random step was.
    pForce->Update();
    EXPECT_EQ(pForce->m_fForceOffset, 3.0f);

    pDef->Randomise = 0;
    // Switching off puts both offsets back to 0; without that the force would keep its last random
    // strength.
    pForce->Update();
    EXPECT_EQ(pForce->m_fForceOffset, 0.0f);
    EXPECT_EQ(pForce->m_fFalloffOffset, 0.0f);
}

// A global force reaches only particle types of its own group, in any system, and uses the clock's
// frame time. A local force reaches all types of its own system, whatever their group, and uses
// the system's step.
TEST_F(ParticleForceTest, GlobalForcesPushTheirGroupAndLocalForcesTheirSystemWithTheirOwnTimeSteps)
{
    // Made different from the system's step so that the result shows which of the two a force
    // used.
    m_App.m_fFrameTime = 0.25f;   // the system steps by 0.1
    auto* pOtherDef = m_Scene.Def<OvDefBasicParticleNode>("OtherDef");
    pOtherDef->GlobalAffectorGroupId = 3;
    auto* pOther = m_Rig.Type(pOtherDef, "Other");
    // A second system whose particles a local force of the first must not reach.
    auto* pSystem2 = m_Scene.Make<OvSgParticleSystemNode>(m_Rig.m_pSystemDef, "System2");

    auto* pGlobalDef = Def<OvDefParticleForceDirectionalNode>("GlobalDef", 2.0f);
    pGlobalDef->GlobalAffectorGroupId = 3;
    auto* pGlobal = Make<OvSgParticleForceDirectionalNode>(pGlobalDef, "Global");
    // The third matrix row is the force's Z axis, the direction in which it pushes.
    pGlobal->WorldMatrix().m[2][2] = 1.0f;   // along +z
    auto* pLocalDef = Def<OvDefParticleForceDirectionalNode>("LocalDef", 4.0f);
    // The parent is the emitter, not the system, so registration has to climb the tree to find the
    // system whose list it joins.
    auto* pLocal = Make<OvSgParticleForceDirectionalNode>(pLocalDef, "Local", m_Rig.m_pEmitter);
    pLocal->WorldMatrix() = OvMatrix44();
    pLocal->WorldMatrix().m[2][0] = 1.0f;   // along +x
    pLocal->WorldMatrix().m[2][2] = 0.0f;

    OvParticleManager* pManager = OvParticleManager::Get();
    ASSERT_TRUE(OvPtrArrayContains(pManager->m_GlobalForces, pGlobal));
    ASSERT_TRUE(OvPtrArrayContains(m_Rig.m_pSystem->m_LocalForces, pLocal));
    EXPECT_EQ(pLocal->m_pSystem, m_Rig.m_pSystem);
    EXPECT_EQ(pGlobal->m_pSystem, nullptr);
    EXPECT_EQ(pSystem2->m_LocalForces.GetCount(), 0u);

    // The global push along z is 2 x 0.25 = 0.5 and the local one along x is 4 x 0.1 = 0.4. An
    // override of 0 is a real group and moves the force to group 0; only 0xFFFFFFFF hands the
    // choice back to the definition.
    struct Case
    {
        const char* pcName;
        uint32_t uiForceOverride;
        float fGroup0Z, fGroup3Z;
    };
    // Global: 2 x the clock's 0.25; local: 4 x the system's fixed 0.1 for every type.
    const Case aCases[] = {
        {"group 3", 0xFFFFFFFFu, 0.0f, 0.5f},
        {"override 5", 5, 0.0f, 0.0f},
        {"override 0", 0, 0.5f, 0.0f},
        {"override -1 restores 3", 0xFFFFFFFFu, 0.0f, 0.5f},
    };
    OvSgBasicParticle* a = Record(m_pType);
    OvSgBasicParticle* b = Record(pOther);
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        pGlobal->GlobalAffectorGroupIdOverride = c.uiForceOverride;
        // Velocities add up from step to step, so both are cleared to measure each case alone. The
        // records drift, but with an infinite falloff their position doesn't matter.
        a->m_Velocity = b->m_Velocity = OvVector3();
        m_Rig.Step();
        ExpectVector(a->m_Velocity, 0.4f, 0.0f, c.fGroup0Z, "group 0 type");
        ExpectVector(b->m_Velocity, 0.4f, 0.0f, c.fGroup3Z, "group 3 type");
    }
}

// A global point force is listed only if its name is still free, but the rebuild lists it
// regardless. Deletion can also work by name, so the order of the steps below decides which of the
// namesakes leaves a list.
TEST_F(ParticleForceTest, APointForceUnderATakenNameWaitsForTheRebuildAndDeletionLeavesTheLists)
{
    OvParticleManager* pManager = OvParticleManager::Get();
    auto* pDef = Def<OvDefParticleForcePointNode>("PointDef");
    auto* pFirst = Make<OvSgParticleForcePointNode>(pDef, "Twin");
    auto* pSecond = Make<OvSgParticleForcePointNode>(pDef, "Twin");
    auto* pSystemTwin = Make<OvSgParticleForcePointNode>(pDef, "Twin", m_Rig.m_pSystem);
    EXPECT_TRUE(OvPtrArrayContains(pManager->m_GlobalForces, pFirst));
    EXPECT_FALSE(OvPtrArrayContains(pManager->m_GlobalForces, pSecond)) << "the name was taken";
    EXPECT_TRUE(OvPtrArrayContains(m_Rig.m_pSystem->m_LocalForces, pSystemTwin)) << "local forces skip the test";

    pManager->RebuildGlobalAffectorLists();
    EXPECT_TRUE(OvPtrArrayContains(pManager->m_GlobalForces, pSecond)) << "the rebuild takes every global force";
    EXPECT_FALSE(OvPtrArrayContains(pManager->m_GlobalForces, pSystemTwin));

    // Unlisted again, the second's deletion takes its listed namesake instead.
    OvRemoveFromPtrArray(pManager->m_GlobalForces, pSecond);
    // This force is no longer in the list itself, so its deletion finds pFirst by the shared name
    // and takes that out.
    pSecond->DeleteRuntimeData();
    EXPECT_FALSE(OvPtrArrayContains(pManager->m_GlobalForces, pFirst));

    // A local force leaves its system's list: the system never calls a gone force.
    // Forgotten by its system first, it still leaves a global namesake alone.
    auto* pGlobalTwin = Make<OvSgParticleForcePointNode>(pDef, "Twin");
    // The name is taken, so the force is listed by hand to give the next deletion a global
    // namesake it could wrongly remove.
    pManager->m_GlobalForces.Append(pGlobalTwin);
    // The system lets go of its forces while its own list still holds this one. The deletion that
    // follows therefore has no system to go by, and must not fall back on the global list.
    OvForgetParticleAffectorOwners(m_Rig.m_pSystem);
    pSystemTwin->DeleteRuntimeData();
    EXPECT_TRUE(OvPtrArrayContains(pManager->m_GlobalForces, pGlobalTwin));
    // The link is set again by hand so that a second deletion can find the system and leave its
    // list.
    pSystemTwin->m_pSystem = m_Rig.m_pSystem;
    pSystemTwin->DeleteRuntimeData();
    EXPECT_FALSE(OvPtrArrayContains(m_Rig.m_pSystem->m_LocalForces, pSystemTwin));
    EXPECT_EQ(pSystemTwin->m_pSystem, nullptr);

    // Destroyed, a listed global force leaves the list.
    auto* pDoomed = new OvSgParticleForceDirectionalNode;
    pDoomed->AddRef();
    pManager->m_GlobalForces.Append(pDoomed);
    // This was the only reference, since the node was never placed in the scene. After the flush
    // pDoomed serves only as an address to look for in the list.
    OvNodeBase::Release(pDoomed);
    m_App.FlushDeferred();
    EXPECT_FALSE(OvPtrArrayContains(pManager->m_GlobalForces, pDoomed));
}

TEST_F(ParticleForceTest, ApplyDoesNothingWhenDisabledSwitchedOffOrResting)
{
    auto* pDef = Def<OvDefParticleForceDirectionalNode>("DirDef");
    auto* pForce = Make<OvSgParticleForceDirectionalNode>(pDef, "Dir");
    // With a frame time of 1 the velocity change equals the strength, so the expected values can
    // be read directly.
    m_App.m_fFrameTime = 1.0f;
    pForce->WorldMatrix().m[2][2] = 1.0f;
    ExpectVector(Pushed(pForce, OvVector3()), 0.0f, 0.0f, 1.0f, "enabled");
    // There is nothing to compare: the call only has to return without touching a particle.
    pForce->Apply(nullptr);

    pForce->m_uiBaseFlags &= ~Bnf_Enabled;
    ExpectVector(Pushed(pForce, OvVector3()), 0.0f, 0.0f, 0.0f, "disabled");
    pForce->m_uiBaseFlags |= Bnf_Enabled;
    pForce->ForceMultiplier = 0.0f;
    ExpectVector(Pushed(pForce, OvVector3()), 0.0f, 0.0f, 0.0f, "multiplier 0");
    // NaN is not equal to 0, so a plain test for zero would let it through, and a single push
    // would turn the particle's velocity into NaN for good.
    pForce->ForceMultiplier = NAN;
    ExpectVector(Pushed(pForce, OvVector3()), 0.0f, 0.0f, 0.0f, "multiplier not a number");
    pForce->ForceMultiplier = -1.0f;
    ExpectVector(Pushed(pForce, OvVector3()), 0.0f, 0.0f, -1.0f, "a negative strength pushes back");

    OvSgBasicParticle r;
    r.m_uiResting = 1;
    pForce->Apply(&r);
    // The multiplier is still -1 from the step before, hence the negative push. Resting alone
    // doesn't stop a force; the definition's IgnoreResting must be set as well.
    ExpectVector(r.m_Velocity, 0.0f, 0.0f, -1.0f, "resting, not ignored");
    pDef->IgnoreResting = 1;
    r.m_Velocity = OvVector3();
    pForce->Apply(&r);
    ExpectVector(r.m_Velocity, 0.0f, 0.0f, 0.0f, "resting, ignored");
}

TEST_F(ParticleForceTest, EachKindPushesInItsOwnDirection)
{
    // Most forces here have strength 2, so with a step of 0.5 the push has length 1 and the
    // expected vectors are plain directions.
    m_App.m_fFrameTime = 0.5f;
    const OvVector3 c(10.0f, -2.0f, 1.0f);

    // Point: 2 x 0.5 along (0.6, 0.8, 0), y suppressed by the world multiplier.
    auto* pPointDef = Def<OvDefParticleForcePointNode>("PointDef", 2.0f);
    pPointDef->WorldSpaceForceMultipler[1] = 0.0f;
    auto* pPoint = Make<OvSgParticleForcePointNode>(pPointDef, "Point", nullptr, c);
    ExpectVector(Pushed(pPoint, c + OvVector3(3.0f, 4.0f, 0.0f)), 0.6f, 0.0f, 0.0f, "point");
    // At the centre there is no direction to push in, and dividing by a distance of 0 must not
    // reach the velocity.
    ExpectVector(Pushed(pPoint, c), 0.0f, 0.0f, 0.0f, "point at its centre");

    // Directional, turned so that its Z axis is world X (scaled by 3: only the direction counts).
    auto* pDirDef = Def<OvDefParticleForceDirectionalNode>("DirDef", 2.0f);
    auto* pDir = Make<OvSgParticleForceDirectionalNode>(pDirDef, "Dir", nullptr, c);
    // The rows are the force's axes: X becomes (0, 0, -1) and Z becomes (3, 0, 0). The length 3
    // must drop out, or the push would be three times too strong.
    OvMatrix44& D = pDir->WorldMatrix();
    D.m[0][0] = 0.0f, D.m[0][2] = -1.0f, D.m[2][0] = 3.0f, D.m[2][2] = 0.0f;
    for (const OvVector3& p : {OvVector3(), c, OvVector3(-40.0f, 7.0f, 3.0f)})
        ExpectVector(Pushed(pDir, p), 1.0f, 0.0f, 0.0f, "directional");

    // Twist about z.
    auto* pTwistDef = Def<OvDefParticleForceTwistNode>("TwistDef", 2.0f);
    auto* pTwist = Make<OvSgParticleForceTwistNode>(pTwistDef, "Twist", nullptr, c);
    ExpectVector(Pushed(pTwist, c + OvVector3(1.0f, 0.0f, 0.0f)), 0.0f, -1.0f, 0.0f, "twist");
    // A point on the axis has no sideways distance, so there is no direction to turn in.
    ExpectVector(Pushed(pTwist, c + OvVector3(0.0f, 0.0f, 5.0f)), 0.0f, 0.0f, 0.0f, "twist on its axis");

    // Cone of 45 + 10 degrees about z.
    auto* pConeDef = Def<OvDefParticleForceConeNode>("ConeDef", 2.0f);
    auto* pCone = Make<OvSgParticleForceConeNode>(pConeDef, "Cone", nullptr, c);
    // A point 2 units from the cone's tip, the given number of degrees away from its z axis, in
    // the xz plane.
    const auto at = [&](float fDegrees) {
        const float a = fDegrees * 0.017453292f;
        return c + OvVector3(std::sin(a), 0.0f, std::cos(a)) * 2.0f;
    };
    const auto coneX = [](float fDegrees) { return std::sin(fDegrees * 0.017453292f); };
    ExpectVector(Pushed(pCone, at(40.0f)), coneX(40.0f), 0.0f, std::cos(40.0f * 0.017453292f), "cone inside");
    const float fCone = std::cos(45.0f * 0.017453292f), fOuter = std::cos(55.0f * 0.017453292f);
    // The band fades by cosine and not by angle. Cosines of 45, 50 and 55 degrees are about 0.707,
    // 0.643 and 0.574, so halfway in degrees gives (0.643 - 0.574) / (0.707 - 0.574), about 0.52.
    const float fFade = (std::cos(50.0f * 0.017453292f) - fOuter) / (fCone - fOuter);
    EXPECT_NEAR(fFade, 0.5f, 0.02f);
    ExpectVector(Pushed(pCone, at(50.0f)), coneX(50.0f) * fFade, 0.0f, std::cos(50.0f * 0.017453292f) * fFade,
                 "cone in the falloff band");
    ExpectVector(Pushed(pCone, at(60.0f)), 0.0f, 0.0f, 0.0f, "cone outside");
    ExpectVector(Pushed(pCone, at(180.0f)), 0.0f, 0.0f, 0.0f, "cone behind");
    // Without the band the edge is sharp at 45 degrees, so 46 already gets nothing.
    pConeDef->FalloffAngle = 0.0f;
    ExpectVector(Pushed(pCone, at(46.0f)), 0.0f, 0.0f, 0.0f, "cone without a falloff band");

    // Bidirectional across z.
    auto* pBiDef = Def<OvDefParticleForceBidirectionalNode>("BiDef", 2.0f);
    auto* pBi = Make<OvSgParticleForceBidirectionalNode>(pBiDef, "Bi", nullptr, c);
    // Only the side of the plane counts: at a height of 0.01 the push is as strong as far away,
    // and its sign follows the height.
    ExpectVector(Pushed(pBi, c + OvVector3(3.0f, 0.0f, 0.01f)), 0.0f, 0.0f, 1.0f, "bidirectional above");
    ExpectVector(Pushed(pBi, c + OvVector3(0.0f, 3.0f, -7.0f)), 0.0f, 0.0f, -1.0f, "bidirectional below");
    ExpectVector(Pushed(pBi, c + OvVector3(3.0f, 1.0f, 0.0f)), 0.0f, 0.0f, 0.0f, "bidirectional in its plane");
    pBiDef->DirectionalFalloff = 1;
    ExpectVector(Pushed(pBi, c + OvVector3(3.0f, 0.0f, 1.0f)), 0.0f, 0.0f, 0.0f, "bidirectional switched off");
}

TEST_F(ParticleForceTest, TheFunnelBlendsAlongAndTowardsItsAxisAndGivesUpOnDegenerateSettings)
{
    m_App.m_fFrameTime = 1.0f;
    const OvVector3 c(0.0f, 0.0f, 5.0f);
    auto* pDef = Def<OvDefParticleForceFunnelNode>("FunnelDef");
    auto* pFunnel = Make<OvSgParticleForceFunnelNode>(pDef, "Funnel", nullptr, c);
    // Halfway between the radii, the direction along the axis (0, 0, 1) and the one towards it
    // (-1, 0, 0) weigh the same. Their sum is brought back to length 1, so each part is the root
    // of one half, about 0.707.
    const float h = std::sqrt(0.5f);
    ExpectVector(Pushed(pFunnel, c + OvVector3(0.5f, 0.0f, 0.0f)), 0.0f, 0.0f, 1.0f, "inside: along the axis");
    ExpectVector(Pushed(pFunnel, c + OvVector3(0.0f, 4.0f, 0.0f)), 0.0f, -1.0f, 0.0f, "outside: towards the axis");
    ExpectVector(Pushed(pFunnel, c + OvVector3(2.0f, 0.0f, 0.0f)), -h, 0.0f, h, "between: half and half");
    // This scales the part along the axis. Close to the axis that is the only part, so nothing is
    // left of the push.
    pDef->PushMultiplier = 0.0f;
    ExpectVector(Pushed(pFunnel, c + OvVector3(0.5f, 0.0f, 0.0f)), 0.0f, 0.0f, 0.0f, "no push inside");
    pDef->PushMultiplier = 1.0f;

    // Equal radii, or a matrix that cannot be inverted: no push.
    pDef->OuterRadius = pDef->InnerRadius;
    // The blend between the radii divides by their difference, which is 0 here, so the force gives
    // up before dividing.
    ExpectVector(Pushed(pFunnel, c + OvVector3(1.0f, 0.0f, 0.0f)), 0.0f, 0.0f, 0.0f, "equal radii");
    // The radii differ again, so the next check can fail only through the matrix.
    pDef->OuterRadius = 3.0f;
    // A zero X axis makes the determinant 0, so world positions can't be brought into the funnel's
    // own space.
    pFunnel->WorldMatrix().m[0][0] = 0.0f;
    ExpectVector(Pushed(pFunnel, c + OvVector3(4.0f, 0.0f, 0.0f)), 0.0f, 0.0f, 0.0f, "zero scale");
}

TEST_F(ParticleForceTest, DebugDrawingShowsTheRangeAndStrengthOrTheCone)
{
    OvRecordingDebugManager debug;
    OvDebugTextStandIn& rText = OvGetDebugTextStandIn();
    // The text recorder is shared by all tests, so it is emptied before use and switched off and
    // emptied again at the end.
    rText.m_bRecording = true;
    rText.m_Entries.clear();
    const OvVector3 c(1.0f, 2.0f, 3.0f);
    auto* pDef = Def<OvDefParticleForcePointNode>("PointDef", 2.0f);
    pDef->FalloffDistance = 4.0f;
    auto* pPoint = Make<OvSgParticleForcePointNode>(pDef, "Point", nullptr, c);
    pPoint->ForceMultiplier = 0.5f;
    pPoint->FalloffDistanceMultiplier = 2.0f;
    pPoint->DebugRender();
    ASSERT_EQ(debug.m_Calls.size(), 4u);
    EXPECT_EQ(debug.m_Calls[0].m_Name, "SetTransform");
    EXPECT_EQ(debug.m_Calls[1].m_Name, "DrawSphereRingsRGB");
    // The rings show the range after its multiplier: 4 x 2 = 8.
    EXPECT_EQ(debug.m_Calls[1].m_Values, (std::vector<float>{8.0f, 16.0f}));
    EXPECT_EQ(debug.m_Calls[2].m_Name, "DrawLine");
    EXPECT_EQ(debug.m_Calls[2].m_Colours[0], 0xFFFFFF00u);
    // The line's length shows the strength, 2 x 0.5 = 1, in the force's own space because the
    // transform was set first.
    EXPECT_EQ(debug.m_Calls[2].m_Points[1].x, 1.0f);
    EXPECT_EQ(debug.m_Calls[3].m_Name, "ResetTransform");
    ASSERT_EQ(rText.m_Entries.size(), 1u);
    EXPECT_EQ(rText.m_Entries[0].m_Text, std::string(1, char(242)));
    EXPECT_EQ(rText.m_Entries[0].m_iMode, 4);
    // The marker is given in world space, so it names the force's centre and not the origin of the
    // transform.
    ExpectVector(rText.m_Entries[0].m_Point, 1.0f, 2.0f, 3.0f, "marker");

    // The recorder keeps adding calls, so it is cleared to let the indices below count from the
    // cone's first call.
    debug.m_Calls.clear();
    auto* pConeDef = Def<OvDefParticleForceConeNode>("ConeDef");
    auto* pCone = Make<OvSgParticleForceConeNode>(pConeDef, "Cone", nullptr, c);
    pCone->DebugRender();
    std::vector<std::string> names;
    for (const auto& call : debug.m_Calls)
        names.push_back(call.m_Name);
    const std::vector<std::string> expected = {"SetTransform", "DrawLine", "DrawLine", "DrawLine", "DrawLine",
                                               "DrawSpokedCircleXY", "DrawLine", "DrawLine", "DrawLine",
                                               "DrawLine", "ResetTransform"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(debug.m_Calls[1].m_Colours[0], 0xFF00FF00u);
    // Call 6 is the first line after the circle at call 5. The four lines before the circle are
    // bright green and those after it a darker green, which tells the two groups apart.
    EXPECT_EQ(debug.m_Calls[6].m_Colours[0], 0xFF008000u);

    debug.m_Calls.clear();
    pPoint->m_uiBaseFlags &= ~Bnf_Enabled;
    pPoint->DebugRender();
    EXPECT_TRUE(debug.m_Calls.empty()) << "a disabled force draws nothing";
    rText.m_bRecording = false;
    rText.m_Entries.clear();
}
