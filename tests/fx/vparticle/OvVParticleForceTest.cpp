// The V-particle forces: the push of each kind with its falloff (expected
// vectors worked out here), the random walk of strength and range, the
// conditions under which nothing is written, the system links and the debug view.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OvRecordingDebugManager.h"
#include "OvVParticleTestSupport.h"
#include "fx/vparticle/OvDefVParticleSystemNode.h"
#include "fx/vparticle/OvSgVParticleSystemNode.h"
#include "fx/vparticle/OvVParticleForce.h"
#include "fx/vparticle/OvVParticlePoolStandard.h"

namespace
{
using Row = OvVParticleRow;

// Each test makes its forces under one shared system node. A force keeps reading its definition,
// so a test can change a field through pDef between two pushes and the next Apply uses the new
// value without a new node.
class VParticleForceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        OvResetFrameBufferIndex();
        m_pSystemDef = m_Scene.Def<OvDefVParticleSystemNode>("SystemDef");
        m_pSystem = m_Scene.Make<OvSgVParticleSystemNode>(m_pSystemDef, "System");
    }
    void TearDown() override { OvResetFrameBufferIndex(); }

    // The definition is filled in before the node is made from it and placed under m_pSystem. It
    // comes back through rpDef so that the caller can change it later; the name "Dir" gives a
    // definition called "DirDef".
    template <class Def, class Node>
    Node* Force(Def*& rpDef, const char* pcName, float fForce, uint32_t uiPower, float fRange)
    {
        rpDef = m_Scene.Def<Def>((std::string(pcName) + "Def").c_str());
        rpDef->Force = fForce;
        rpDef->FalloffPower = uiPower;
        rpDef->FalloffDistance = fRange;
        return m_Scene.Make<Node>(rpDef, pcName, m_pSystem);
    }
    // The new velocities of particles at the given places, all starting with v.
    static std::vector<Row> Push(OvSgVParticleForceBase* pForce, const std::vector<Row>& places, float dt,
                                 Row v = {0.0f, 0.0f, 0.0f, 0.0f})
    {
        // The output starts at 9 in every component, a value no test expects as a velocity, so a
        // row that Apply left alone can be told from one written with the old velocity.
        std::vector<Row> velocities(places.size(), v), out(places.size(), Row{9, 9, 9, 9}), scratch(places.size());
        std::vector<Row> positions = places;
        pForce->Apply(positions.data(), velocities.data(), out.data(), scratch.data(), uint32_t(places.size()), dt);
        return out;
    }

    OvTestApplication m_App;
    vptest::Scene m_Scene{m_App};
    OvDefVParticleSystemNode* m_pSystemDef = nullptr;
    OvSgVParticleSystemNode* m_pSystem = nullptr;
};

// The fourth component is compared as well, because a force has to carry it over from the old
// velocity to the new one unchanged.
void ExpectRow(const Row& a, float x, float y, float z, float w, const std::string& what)
{
    EXPECT_NEAR(a.x, x, 1e-5f) << what;
    EXPECT_NEAR(a.y, y, 1e-5f) << what;
    EXPECT_NEAR(a.z, z, 1e-5f) << what;
    EXPECT_NEAR(a.w, w, 1e-5f) << what;
}
}  // namespace

TEST_F(VParticleForceTest, TheWorkedExamplePushesAlongZWithLinearFalloff)
{
    OvDefVParticleForceDirNode* pDef = nullptr;
    auto* pForce = Force<OvDefVParticleForceDirNode, OvSgVParticleForceDirNode>(pDef, "Dir", 2.0f, 1, 4.0f);
    // At distance 1 of range 4 the factor is 1 - 1/4 = 0.75, so z gains 2 x 0.75 x 0.5 = 0.75. At
    // distance 5 the factor is 0, yet the row is still written: x and w show the old velocity
    // copied across.
    const std::vector<Row> out = Push(pForce, {{0, 0, 1, 1}, {0, 0, 5, 1}}, 0.5f, {1.0f, 0.0f, 0.0f, 0.3f});
    ExpectRow(out[0], 1.0f, 0.0f, 0.75f, 0.3f, "at distance 1");
    ExpectRow(out[1], 1.0f, 0.0f, 0.0f, 0.3f, "beyond the range");
}

TEST_F(VParticleForceTest, TheFalloffPowerAndRangeShapeTheStrength)
{
    OvDefVParticleForceDirNode* pDef = nullptr;
    // With a force of 1 and a step of 1 s, the z that comes out is the falloff factor itself.
    auto* pForce = Force<OvDefVParticleForceDirNode, OvSgVParticleForceDirNode>(pDef, "Dir", 1.0f, 0, 4.0f);
    struct Case
    {
        uint32_t uiPower;
        float fRange;
        float fDistance;
        float fFactor;
    };
    // The factor is (1 - distance / range) ^ power, held at 0 from the range outwards. The row at
    // distance 6 needs that limit: without it an even power would turn (1 - 6/4)^2 into a push of
    // 0.25. The last row is (1 - 1/2)^3 = 0.125.
    const Case cases[] = {
        {0, 4.0f, 100.0f, 1.0f},   // no falloff: full strength however far
        {2, 4.0f, 2.0f, 0.25f},    // (1 - 2/4)^2
        {2, 4.0f, 4.0f, 0.0f},     //
        {2, 4.0f, 6.0f, 0.0f},     //
        {1, 0.0f, 50.0f, 1.0f},    // no range: full strength everywhere
        {3, 2.0f, 1.0f, 0.125f},   //
    };
    for (const Case& c : cases)
    {
        pDef->FalloffPower = c.uiPower;
        pDef->FalloffDistance = c.fRange;
        const Row out = Push(pForce, {{c.fDistance, 0, 0, 0}}, 1.0f)[0];
        EXPECT_NEAR(out.z, c.fFactor, 1e-6f) << c.uiPower << " " << c.fRange << " " << c.fDistance;
    }
    // The multipliers and offsets take part: range (4 + 0) x 2 = 8, strength (1 + 1) x 3.
    pDef->FalloffPower = 1;
    pDef->FalloffDistance = 4.0f;
    pForce->FalloffDistanceMultiplier = 2.0f;
    pForce->ForceMultiplier = 3.0f;
    pForce->m_fStrengthOffset = 1.0f;
    // Distance 4 is half of the widened range of 8, which gives the factor 0.5 on a strength of 6,
    // so z is 3.
    EXPECT_NEAR(Push(pForce, {{4, 0, 0, 0}}, 1.0f)[0].z, 6.0f * 0.5f, 1e-6f);
}

TEST_F(VParticleForceTest, SignAndScaleOfTheDirectionalAndPointForces)
{
    OvDefVParticleForceDirNode* pDirDef = nullptr;
    auto* pDir = Force<OvDefVParticleForceDirNode, OvSgVParticleForceDirNode>(pDirDef, "Dir", -1.0f, 0, 1.0f);
    ExpectRow(Push(pDir, {{3, 3, 3, 0}}, 1.0f)[0], 0, 0, -1, 0, "a negative directional force pushes along -Z");
    // A node scaled by 3 along Z pushes three times as hard: the row is used as it is.
    pDirDef->Force = 1.0f;
    // Only the Z row of the matrix changes. Were it normalised before use, the result would be 0.5
    // instead of 1 x 3 x 0.5 = 1.5.
    pDir->WorldMatrix().m[2][2] = 3.0f;
    ExpectRow(Push(pDir, {{0, 0, 0, 0}}, 0.5f)[0], 0, 0, 1.5f, 0, "scaled");

    OvDefVParticleForcePointNode* pPointDef = nullptr;
    auto* pPoint = Force<OvDefVParticleForcePointNode, OvSgVParticleForcePointNode>(pPointDef, "Point", 2.0f, 0, 1);
    pPoint->WorldMatrix().SetTranslation({1.0f, 0.0f, 0.0f});
    // The centre is at x = 1. The third place is (-3, 0, 4) away from it, length 5, so the unit
    // direction (-0.6, 0, 0.8) times 2 gives (-1.2, 0, 1.6). The second place lies on the centre,
    // where there is no direction to divide out and the push has to be 0.
    const std::vector<Row> out = Push(pPoint, {{1, 3, 0, 0}, {1, 0, 0, 0}, {-2, 0, 4, 0}}, 1.0f);
    ExpectRow(out[0], 0, 2, 0, 0, "away from the centre");
    ExpectRow(out[1], 0, 0, 0, 0, "no push at the centre");
    ExpectRow(out[2], -1.2f, 0, 1.6f, 0, "along the unit direction");
    pPointDef->Force = -2.0f;
    ExpectRow(Push(pPoint, {{1, 3, 0, 0}}, 1.0f)[0], 0, -2, 0, 0, "a negative point force pulls");

    // In system space the point force's centre is its local translation.
    m_pSystemDef->SystemSpace = 1;
    // The world translation stays at (1, 0, 0), so the two centres give opposite answers. From the
    // local centre the particle is 2 below, and a force of -2 pulls it up by 2; from the world
    // centre the result would be -2, as just above.
    pPoint->m_LocalToWorld.SetTranslation({1.0f, 5.0f, 0.0f});
    ExpectRow(Push(pPoint, {{1, 3, 0, 0}}, 1.0f)[0], 0, 2, 0, 0, "system space");
}

TEST_F(VParticleForceTest, TheFunnelLiftsInsidePullsInOutsideAndSwirls)
{
    OvDefVParticleForceFunnelNode* pDef = nullptr;
    auto* pFunnel =
        Force<OvDefVParticleForceFunnelNode, OvSgVParticleForceFunnelNode>(pDef, "Funnel", 1.0f, 0, 1.0f);
    pFunnel->WorldMatrix().SetTranslation({10.0f, 0.0f, 0.0f});
    // The funnel's axis runs along Y through x = 10, so these places are 0.5, 3, 1.5 and 0 away
    // from it. The third gets half of the lift and half of the pull, and the fourth has no
    // horizontal direction and takes the lift alone.
    const std::vector<Row> places = {{10.5f, 0, 0, 0}, {13, 0, 0, 0}, {11.5f, 0, 0, 0}, {10, 4, 0, 0}};
    std::vector<Row> out = Push(pFunnel, places, 1.0f);
    ExpectRow(out[0], 0, 1, 0, 0, "inside RadA");
    ExpectRow(out[1], -1, 0, 0, 0, "beyond RadB");
    ExpectRow(out[2], -0.5f, 0.5f, 0, 0, "between");
    ExpectRow(out[3], 0, 1, 0, 0, "on the axis");

    // Inv swaps the zones.
    pDef->Inv = 1;
    out = Push(pFunnel, places, 1.0f);
    ExpectRow(out[0], -1, 0, 0, 0, "inside, swapped");
    ExpectRow(out[1], 0, 1, 0, 0, "beyond, swapped");
    pDef->Inv = 0;

    // The swirl turns the pull round the axis: (-1, 0, 0) becomes (-1, 0, 1).
    pDef->TwistMul = 1.0f;
    // The swirl adds a sideways part as large as the pull when TwistMul is 1; the pull itself is
    // not reduced, so x stays -1.
    ExpectRow(Push(pFunnel, {places[1]}, 1.0f)[0], -1, 0, 1, 0, "swirl");
    pDef->TwistMul = 0.0f;

    // Equal radii: straight out from the axis, h = D.xz / L.
    pDef->RadB = 1.0f;
    // The place is (3, 4, 0) from the node, so L is 5 and x is 3/5 = 0.6. The height counts in the
    // length but gives no push along Y.
    ExpectRow(Push(pFunnel, {{13, 4, 0, 0}}, 1.0f)[0], 0.6f, 0, 0, 0, "equal radii");
}

TEST_F(VParticleForceTest, NothingIsWrittenOrSwappedUnlessTheForceActs)
{
    OvDefVParticleForcePointNode* pDef = nullptr;
    auto* pForce = Force<OvDefVParticleForcePointNode, OvSgVParticleForcePointNode>(pDef, "Point", 1.0f, 0, 1.0f);
    // Row 0 is enough to look at: the old velocity is 0, so any written row would have replaced
    // the 9 in w.
    const auto untouched = [](const std::vector<Row>& out) { return out[0].x == 9.0f && out[0].w == 9.0f; };
    EXPECT_TRUE(untouched(Push(pForce, {{1, 0, 0, 0}}, 0.0f))) << "a step of 0";
    pForce->m_uiBaseFlags &= ~Bnf_ActiveUpdate;
    EXPECT_TRUE(untouched(Push(pForce, {{1, 0, 0, 0}}, 1.0f))) << "not ActiveUpdate";
    pForce->m_uiBaseFlags |= Bnf_ActiveUpdate;
    pForce->m_uiBaseFlags &= ~Bnf_Enabled;
    EXPECT_TRUE(untouched(Push(pForce, {{1, 0, 0, 0}}, 1.0f))) << "not Enabled";
    pForce->m_uiBaseFlags |= Bnf_Enabled;
    // With both flags back and a step above 0 the same call writes, which shows that each earlier
    // refusal came from the one condition changed there.
    EXPECT_FALSE(untouched(Push(pForce, {{1, 0, 0, 0}}, 1.0f)));

    // Through a pool: the output becomes the velocity stream only when written.
    OvVParticlePoolStandard pool;
    pool.Init();
    Row* pVelocity = pool.GetStream(OV_VSTREAM_VELOCITY);
    pool.ApplyForce(pForce, 1.0f);
    EXPECT_EQ(pool.GetStream(OV_VSTREAM_VELOCITY), pVelocity) << "an empty pool";
    uint32_t uiFirst = 0;
    pool.Allocate(1, &uiFirst);
    pool.GetStream(OV_VSTREAM_POSITION)[0] = {2.0f, 0.0f, 0.0f, 0.0f};
    // The pointer is read again after Allocate, since the one taken from the empty pool need not
    // be the current stream any more.
    pVelocity = pool.GetStream(OV_VSTREAM_VELOCITY);
    pool.ApplyForce(pForce, 0.0f);
    EXPECT_EQ(pool.GetStream(OV_VSTREAM_VELOCITY), pVelocity);
    pool.ApplyForce(pForce, 0.5f);
    EXPECT_NE(pool.GetStream(OV_VSTREAM_VELOCITY), pVelocity);
    // The particle is at x = 2 and the force has no falloff, so it gains 1 x 0.5 along X.
    EXPECT_FLOAT_EQ(pool.GetStream(OV_VSTREAM_VELOCITY)[0].x, 0.5f);
    pool.Release();

    // A pool far beyond any stack size: the scratch lives on the heap.
    const uint32_t n = 700000;
    std::vector<Row> positions(n, Row{3, 0, 0, 0}), velocities(n), out(n), scratch(n);
    pDef->FalloffPower = 2;
    pDef->FalloffDistance = 6.0f;
    pForce->Apply(positions.data(), velocities.data(), out.data(), scratch.data(), n, 1.0f);
    EXPECT_FLOAT_EQ(out[n - 1].x, 0.25f);
}

TEST_F(VParticleForceTest, TheRandomWalkStepsAtMostItsMultiplierAndStaysInItsLimits)
{
    OvDefVParticleForceDirNode* pDef = nullptr;
    auto* pForce = Force<OvDefVParticleForceDirNode, OvSgVParticleForceDirNode>(pDef, "Dir", 1.0f, 1, 1.0f);
    pDef->Randomise = 1;
    pDef->RandomiseForceMin = -1.0f;
    pDef->RandomiseForceMax = 1.0f;
    pDef->RandomiseForceMultipler = 0.2f;
    pDef->RandomiseFalloffMin = 0.0f;
    pDef->RandomiseFalloffMax = 0.5f;
    pDef->RandomiseFalloffMultipler = 0.1f;
    float fBefore = 0.0f, fLow = 0.0f, fHigh = 0.0f;
    bool bMoved = false;
    for (int i = 0; i < 500; ++i)
    {
        pForce->Update();
        const float f = pForce->m_fStrengthOffset;
        EXPECT_LE(std::fabs(f - fBefore), 0.2f + 1e-6f);
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 1.0f);
        EXPECT_GE(pForce->m_fRangeOffset, 0.0f);
        EXPECT_LE(pForce->m_fRangeOffset, 0.5f);
        bMoved = bMoved || f != fBefore;
        fLow = std::min(fLow, f);
        fHigh = std::max(fHigh, f);
        fBefore = f;
    }
    EXPECT_TRUE(bMoved);
    // One step from 0 reaches 0.2 at the most, so passing it on both sides proves that the steps
    // add up from the previous offset instead of being drawn afresh round 0.
    EXPECT_LT(fLow, -0.2f);
    EXPECT_GT(fHigh, 0.2f);

    // The upper clamp comes first: Min above Max ends at Min.
    pDef->RandomiseForceMin = 2.0f;
    pForce->Update();
    EXPECT_EQ(pForce->m_fStrengthOffset, 2.0f);
    // The reset keeps the offsets; switching Randomise off clears them.
    pForce->Reset(nullptr);
    EXPECT_EQ(pForce->m_fStrengthOffset, 2.0f);
    pDef->Randomise = 0;
    pForce->Update();
    EXPECT_EQ(pForce->m_fStrengthOffset, 0.0f);
    EXPECT_EQ(pForce->m_fRangeOffset, 0.0f);
}

TEST_F(VParticleForceTest, ForcesJoinTheirSystemEvenForTheSameParentAndShowTheirRange)
{
    OvDefVParticleForcePointNode* pDef = nullptr;
    auto* pForce = Force<OvDefVParticleForcePointNode, OvSgVParticleForcePointNode>(pDef, "Point", 2.0f, 1, 3.0f);
    EXPECT_EQ(pForce->m_pSystem, m_pSystem);
    EXPECT_EQ(m_pSystem->GetForce(0), pForce);
    // The force leaves the list while its parent stays the same, so SetParent has to join the
    // system again even though the parent does not change. The count of 1 rules out a second
    // entry.
    m_pSystem->RemoveForce(pForce);
    pForce->SetParent(m_pSystem);
    EXPECT_EQ(m_pSystem->GetForce(0), pForce) << "rejoined under the same parent";
    EXPECT_EQ(m_pSystem->m_Forces.GetCount(), 1u);

    // The recorder has to exist before DebugRender, which is given no target. The rings get the
    // multiplied range, 3 x 2 = 6, not the definition's 3.
    OvRecordingDebugManager debug;
    pForce->WorldMatrix().SetTranslation({1.0f, 2.0f, 3.0f});
    pForce->FalloffDistanceMultiplier = 2.0f;
    pForce->DebugRender();
    ASSERT_EQ(debug.m_Calls.size(), 2u);
    EXPECT_EQ(debug.m_Calls[0].m_Name, "DrawSphereRingsRGB");
    EXPECT_EQ(debug.m_Calls[0].m_Values, (std::vector<float>{6.0f, 16.0f}));
    EXPECT_EQ(debug.m_Calls[1].m_Name, "DrawLine");
    EXPECT_EQ(debug.m_Calls[1].m_Colours[0], 0xFFFFFF00u);
    EXPECT_EQ(debug.m_Calls[1].m_Points[1].x, 3.0f);
    EXPECT_EQ(debug.m_Calls[1].m_Points[1].z, 5.0f);

    // A force under no system acts on nothing; going leaves the list.
    auto* pLone = m_Scene.Make<OvSgVParticleForcePointNode>(pDef, "Lone");
    EXPECT_EQ(pLone->m_pSystem, nullptr);
    // The link is cleared from both ends, so neither the system's list nor the force keeps a
    // pointer to the other.
    pForce->DeleteRuntimeData();
    EXPECT_EQ(m_pSystem->m_Forces.GetCount(), 0u);
    EXPECT_EQ(pForce->m_pSystem, nullptr);
}
