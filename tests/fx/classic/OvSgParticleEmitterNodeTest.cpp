// The generic emitter: constant and burst timing with the manager's switches,
// the choice of type, where and how fast a new particle starts (with a
// scripted generator), and the emitter's life: trigger, reset, stop, release,
// re-parenting and its box.
#include <cmath>
#include <limits>

#include "OvEmitterTestSupport.h"
#include "core/OvBoundingBox.h"
#include "core/OvQuaternion.h"
#include "fx/classic/OvDefParticleEmitterNode.h"
#include "fx/classic/OvSgParticleEmitterNode.h"

using namespace fxtest;

namespace
{
// Fixture for the emitter tests. The particle manager is shared by the whole program, so TearDown
// puts back the two switches that tests change, even when a test fails halfway.
class EmitterTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        Log().clear();
        m_pManager = OvParticleManager::Get();
        ASSERT_NE(m_pManager, nullptr);
    }
    void TearDown() override
    {
        m_pManager->GlobalSpawnRateMultiplier = 1.0f;
        m_pManager->m_uiDisableParticles = 0;
    }

    // Scripted random numbers: tests queue the raw values to be drawn and count the draws through
    // Calls().
    ScriptedRand m_Rand;
    OvTestApplication m_App;
    // Built from m_App, so it has to be declared after it.
    Scene m_Scene{m_App};
    OvParticleManager* m_pManager = nullptr;
};

int Sum(const std::vector<int>& v)
{
    int n = 0;
    for (int i : v)
        n += i;
    return n;
}
}  // namespace

TEST_F(EmitterTest, ConstantSpawningCarriesTheFractionAndWaitsAtExactlyOne)
{
    EmitterRig<OvDefParticleEmitterNode> rig(m_Scene);
    ProbeType* pProbe = rig.Probe("P");
    struct Case
    {
        float fRate;
        float fStep;
        std::vector<int> expected;
    };
    // At 25 a second and 0.1 s a step, 2.5 are due: two come from the floor and 0.5 is carried.
    // The carry runs 0.5, 1.0, 1.5, and a particle comes out of it once it is greater than 1, so
    // the counts run 2, 2, 3 and 0.5 is left to start over.
    const Case aCases[] = {
        // 0.5 a frame: 0.5, then exactly 1.0 (waits), then 1.5 (one, 0.5 kept), ...
        {5.0f, 0.1f, {0, 0, 1, 0, 1, 0, 1}},
        // 2.5 a frame: two from the floor, a third whenever the halves pass 1.
        {25.0f, 0.1f, {2, 2, 3, 2, 3}},
        {0.0f, 0.1f, {0, 0, 0}},
        {-5.0f, 0.1f, {0, 0, 0}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.fRate);
        rig.m_pDef->SpawnRatePps = c.fRate;
        rig.m_pSystem->m_fFixedStep = c.fStep;
        // Reset clears the carried fraction; without it a case would start with what the previous
        // one left and its counts would shift.
        rig.m_pEmitter->Reset(nullptr);
        EXPECT_EQ(rig.Run(pProbe, int(c.expected.size())), c.expected);
    }
    // 2.5 a second at 60 updates a second: nothing from the floor, one particle
    // at a time whenever the fractions pass 1.
    rig.m_pDef->SpawnRatePps = 2.5f;
    rig.m_pSystem->m_fFixedStep = 1.0f / 60.0f;
    rig.m_pEmitter->Reset(nullptr);
    const std::vector<int> counts = rig.Run(pProbe, 60);
    // Sixty updates make one second, so 2.5 particles are due: two come out and the last half
    // stays in the carry.
    EXPECT_EQ(Sum(counts), 2);
    for (int n : counts)
        EXPECT_LE(n, 1);
}

TEST_F(EmitterTest, BurstsFollowTheirScheduleUntilTheCountRunsOut)
{
    EmitterRig<OvDefParticleEmitterNode> rig(m_Scene, 0.25f);
    ProbeType* pProbe = rig.Probe("P");
    OvDefParticleEmitterNode& d = *rig.m_pDef;
    d.ConstantSpawn = 0;
    // In burst mode this is the size of one burst and not a rate: each burst makes 10 particles
    // whatever the step.
    d.SpawnRatePps = 10.0f;
    d.SpawnDelay = 1.0f;
    d.NumSpawnings = 3;
    d.InitialSpawnDelay = 0.5f;
    rig.m_pEmitter->Reset(nullptr);
    // The first burst right after the initial delay, then one a second, three in all.
    const std::vector<int> expected = {0, 10, 0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(rig.Run(pProbe, int(expected.size())), expected);
    // A trigger clears the count (and draws a new initial delay).
    ScriptedRand::Calls() = 0;
    rig.m_pEmitter->Trigger(nullptr);
    // One draw is the new initial delay. Its result is again 0.5 s, as the next burst comes on the
    // second update.
    EXPECT_EQ(ScriptedRand::Calls(), 1);
    EXPECT_EQ(rig.Run(pProbe, 2), (std::vector<int>{0, 10}));

    d.InitialSpawnDelay = 0.0f;
    // The delay equals the step, so each of the 40 updates has a burst of 10: 400 in all.
    d.SpawnDelay = 0.25f;
    d.NumSpawnings = -1;
    rig.m_pEmitter->Reset(nullptr);
    EXPECT_EQ(Sum(rig.Run(pProbe, 40)), 400) << "-1 never runs out: a burst every update";
    d.NumSpawnings = 0;
    rig.m_pEmitter->Reset(nullptr);
    EXPECT_EQ(Sum(rig.Run(pProbe, 10)), 0) << "0 never bursts";
}

TEST_F(EmitterTest, TheManagersSwitchesAndTheInstanceMultiplierScaleOrStopSpawning)
{
    EmitterRig<OvDefParticleEmitterNode> rig(m_Scene);
    ProbeType* pProbe = rig.Probe("P");
    // Ten a second over a 0.1 s step is one particle an update, so ten updates give 10 and the
    // multipliers can be read straight from the totals.
    rig.m_pDef->SpawnRatePps = 10.0f;
    struct Case
    {
        const char* pcWhat;
        float fGlobal;
        uint32_t uiDisable;
        float fInstance;
        int iExpected;
    };
    // In the last case 0.5 is due each update. The carry lets a particle out on updates 3, 5, 7
    // and 9, which makes 4 and not 5.
    const Case aCases[] = {
        {"as given", 1.0f, 0, 1.0f, 10},
        {"global 0", 0.0f, 0, 1.0f, 0},
        {"global 2", 2.0f, 0, 1.0f, 20},
        {"disabled", 1.0f, 1, 1.0f, 0},
        {"instance 0", 1.0f, 0, 0.0f, 0},
        {"instance 0.5", 1.0f, 0, 0.5f, 4},   // halves: the exact 1.0 waits
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcWhat);
        m_pManager->GlobalSpawnRateMultiplier = c.fGlobal;
        m_pManager->m_uiDisableParticles = c.uiDisable;
        rig.m_pEmitter->SpawnRateMultiplier = c.fInstance;
        rig.m_pEmitter->Reset(nullptr);
        EXPECT_EQ(Sum(rig.Run(pProbe, 10)), c.iExpected);
    }
}

// Spawn rates come from data, so the count worked out from them may be infinite, not a number or
// too large for an integer. The first two must give nothing and the last must be cut.
TEST_F(EmitterTest, ACountFromDataThatIsNotFiniteOrHugeStaysBounded)
{
    EmitterRig<OvDefParticleEmitterNode> rig(m_Scene);
    ProbeType* pProbe = rig.Probe("P");
    rig.m_pDef->SpawnRatePps = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Sum(rig.Run(pProbe, 3)), 0) << "an infinite count spawns nothing";
    rig.m_pDef->SpawnRatePps = std::nanf("");
    EXPECT_EQ(Sum(rig.Run(pProbe, 3)), 0);
    // A rate of 1e30 a second: no more than the ten pools can take in one call.
    rig.m_pDef->SpawnRatePps = 1e30f;
    // Starts the huge rate from a clear carry, so nothing from the two rates before it can affect
    // the count.
    rig.m_pEmitter->Reset(nullptr);
    // 1e30 a second over one 0.1 s step asks for 1e29 particles, far more than an int can hold, so
    // the cut has to come before the count is turned into an integer.
    EXPECT_EQ(Sum(rig.Run(pProbe, 1)), int(10 * OV_PARTICLE_POOL_MAX_RECORDS));
}

TEST_F(EmitterTest, StrategiesPickTheTypes)
{
    EmitterRig<OvDefParticleEmitterNode> rig(m_Scene);
    ProbeType* apProbes[3] = {rig.Probe("0"), rig.Probe("1"), rig.Probe("2")};
    OvSgParticleEmitterNode& e = *rig.m_pEmitter;
    OvDefParticleEmitterNode& d = *rig.m_pDef;

    d.SpawnStrategy = OV_SPAWN_PING_PONG;
    e.SpawnParticles(7);
    // The index turns round at each end without repeating it: after 2 comes 1, and after 0 comes 1
    // again. Over seven spawns the types get 2, 3 and 2 particles.
    EXPECT_EQ(Log(), (std::vector<std::string>{"0", "1", "2", "1", "0", "1", "2"}));

    Log().clear();
    d.SpawnStrategy = OV_SPAWN_ALL;
    e.SpawnParticles(4);
    // Each of the 4 particles asked for is made once in each of the three types, so 12 are
    // spawned.
    EXPECT_EQ(Log().size(), 12u);
    EXPECT_EQ((std::vector<std::string>(Log().begin(), Log().begin() + 3)), (std::vector<std::string>{"2", "1", "0"}))
        << "from the last list position down";
    // The probes' counters are not cleared with the log, so the 2, 3 and 2 spawns from the
    // ping-pong part are still in them.
    for (ProbeType* p : apProbes)
        EXPECT_EQ(p->m_iSpawns, 4 + (p == apProbes[0] ? 2 : p == apProbes[1] ? 3 : 2));

    Log().clear();
    d.SpawnStrategy = OV_SPAWN_RANDOM;
    // With three types, 5, 7 and 9 leave the remainders 2, 1 and 0.
    m_Rand.Queue({5, 7, 9});
    e.SpawnParticles(3);
    EXPECT_EQ(Log(), (std::vector<std::string>{"2", "1", "0"})) << "rand() mod the list count";

    // Sequential: a type that refuses (its limit) makes nothing, the index moves on.
    Log().clear();
    d.SpawnStrategy = OV_SPAWN_SEQUENTIAL;
    e.m_iStrategyIndex = 0;
    auto* pBasicDef = m_Scene.Def<OvDefBasicParticleNode>("BasicDef");
    EmitterRig<OvDefParticleEmitterNode> rig2(m_Scene);
    auto* pFull = m_Scene.Make<OvSgBasicParticleNode>(pBasicDef, "Full", rig2.m_pEmitter);
    // This node is made directly and not through the rig's Probe, so its enabled flag is set by
    // hand.
    pFull->m_uiBaseFlags |= Bnf_Enabled;
    // A limit of 0 makes the type refuse its first particle.
    pFull->MaxInstancesOverride = 0;
    ProbeType* pAfter = rig2.Probe("after");
    rig2.m_pEmitter->SpawnParticles(2);
    EXPECT_EQ(pFull->m_iLiveCount, 0);
    // Of the two particles asked for, the first falls to the full type and is lost, not passed on;
    // the second goes to the probe.
    EXPECT_EQ(pAfter->m_iSpawns, 1);
    // The refused turn counted too: two steps over two types bring the index back to 0.
    EXPECT_EQ(rig2.m_pEmitter->m_iStrategyIndex, 0);
}

// With two types ping-pong would give the same order as sequential, so the emitter rewrites the
// strategy. The write goes to the definition, so it holds for each emitter that shares it.
TEST_F(EmitterTest, PingPongOverTwoNodesTurnsTheSharedDefinitionSequential)
{
    EmitterRig<OvDefParticleEmitterNode> rig(m_Scene);
    rig.Probe("0");
    rig.Probe("1");
    rig.m_pDef->SpawnStrategy = OV_SPAWN_PING_PONG;
    rig.m_pEmitter->SpawnParticles(1);
    EXPECT_EQ(rig.m_pDef->SpawnStrategy, uint32_t(OV_SPAWN_SEQUENTIAL));
    // The spawn that changed the strategy used type 0 without moving the index, so the sequential
    // run starts at 0 again and the log opens with two zeros.
    rig.m_pEmitter->SpawnParticles(3);
    EXPECT_EQ(Log(), (std::vector<std::string>{"0", "0", "1", "0"}));
}

TEST_F(EmitterTest, MotionInitDrawsInOrderAndAdvancesWithinTheFrame)
{
    EmitterRig<OvDefParticleEmitterNode> rig(m_Scene, 0.5f);
    ProbeType* pProbe = rig.Probe("P", true);
    OvDefParticleEmitterNode& d = *rig.m_pDef;
    d.PosMin = OvVector3(0, 0, 0), d.PosMax = OvVector3(10, 20, 30);
    d.DirMin = OvVector3(0, 0, 0), d.DirMax = OvVector3(0, 0, 2);
    d.VelMin = 0.0f, d.VelMax = 10.0f;
    // Motion-back would take one more draw after the position and push the later values along by
    // one place.
    d.MotionBackEmmit = 0;
    rig.m_pEmitter->SpawnVelocityMultiplier = 2.0f;
    // Same place in this frame and the previous one, so the start position is offset by x = 100
    // and by no movement.
    rig.Place(At(100, 0, 0), At(100, 0, 0));
    // Position z, y, x; direction z, y, x; speed; the sub-frame fraction.
    m_Rand.Queue({100, 200, 300, 500, 0, 0, 400, 600});
    ScriptedRand::Calls() = 0;
    rig.m_pEmitter->SpawnParticles(1);
    ASSERT_EQ(pProbe->m_Records.size(), 1u);
    EXPECT_EQ(ScriptedRand::Calls(), 8);
    const OvSgBasicParticle& r = pProbe->m_Records[0];
    EXPECT_EQ(r.m_uiState, OV_PARTICLE_STATE_ALIVE);
    // The time already lived within this frame: 600 thousandths of the 0.5 s step, or 0.3 s. At
    // speed 8 it carries the particle from z = 3 to z = 5.4.
    const float f = 0.001f * 0.5f * 600.0f;
    ExpectVectorNear(r.m_Velocity, OvVector3(0, 0, 4.0f * 2.0f));
    ExpectVectorNear(r.m_Position, OvVector3(100 + 3.0f, 4.0f, 3.0f + 8.0f * f));
    EXPECT_FLOAT_EQ(r.m_fAge, f);

    // The Basic type's fill then sets the age afresh.
    auto* pBasicDef = m_Scene.Def<OvDefBasicParticleNode>("BasicDef");
    auto* pBasic = m_Scene.Make<OvSgBasicParticleNode>(pBasicDef, "Basic", rig.m_pEmitter);
    pBasic->m_uiBaseFlags |= Bnf_Enabled;
    // The same script is queued again, so the position can be compared with the probe's: the
    // advance of 8 * f remains although the age is back to 0.
    m_Rand.Queue({100, 200, 300, 500, 0, 0, 400, 600});
    pBasic->SpawnParticle(rig.m_pEmitter);
    const auto* pPool = rig.m_pSystem->GetPool(uint32_t(OvSgBasicParticleNode::s_iPoolIndex));
    ASSERT_EQ(pPool->GetLiveCount(), 1u);
    EXPECT_EQ(pPool->GetLiveParticle(0)->m_fAge, 0.0f);
    EXPECT_NEAR(pPool->GetLiveParticle(0)->m_Position.z, 3.0f + 8.0f * f, 1e-5f);
}

TEST_F(EmitterTest, OnePointOneDirectionAndTinyDirectionsStayUnnormalised)
{
    EmitterRig<OvDefParticleEmitterNode> rig(m_Scene);
    ProbeType* pProbe = rig.Probe("P", true);
    OvDefParticleEmitterNode& d = *rig.m_pDef;
    d.PosMin = d.PosMax = OvVector3(1, 2, 3);
    // The length is 5, so normalising gives (0, 0.6, 0.8) and the speed of 5 brings back (0, 3,
    // 4). A direction left unnormalised would come out five times as long.
    d.DirMin = d.DirMax = OvVector3(0, 3, 4);
    d.VelMin = d.VelMax = 5.0f;
    // The values are deliberately uneven: where minimum and maximum are equal, the draws must have
    // no influence on the result.
    m_Rand.Queue({1, 999, 500, 3, 7, 11, 13, 0, 17, 19, 23, 29, 31, 37, 41, 0});
    rig.m_pEmitter->SpawnParticles(2);
    for (const OvSgBasicParticle& r : pProbe->m_Records)
    {
        // Back from the sub-frame advance, every particle starts at the one point.
        ExpectVectorNear(r.m_Position - r.m_Velocity * r.m_fAge, OvVector3(1, 2, 3));
        ExpectVectorNear(r.m_Velocity, OvVector3(0, 3, 4));
    }
    // Normalised, this would give a velocity of 1. Below the threshold the tiny vector is used
    // unchanged, which avoids dividing by a length near zero.
    d.DirMin = d.DirMax = OvVector3(1e-8f, 0, 0);
    d.VelMin = d.VelMax = 1.0f;
    rig.m_pEmitter->SpawnParticles(1);
    EXPECT_FLOAT_EQ(pProbe->m_Records.back().m_Velocity.x, 1e-8f) << "shorter than 1.1920929e-7: as it is";
}

TEST_F(EmitterTest, EmitterSpaceAndMotionBackPlaceAndTurnTheParticle)
{
    EmitterRig<OvDefParticleEmitterNode> rig(m_Scene);
    ProbeType* pProbe = rig.Probe("P", true);
    OvDefParticleEmitterNode& d = *rig.m_pDef;
    d.PosMin = d.PosMax = OvVector3(1, 0, 0);
    d.DirMin = d.DirMax = OvVector3(1, 0, 0);
    d.VelMin = d.VelMax = 1.0f;
    // A quarter turn about Z (x to y), doubled, at (10, 0, 0).
    const OvMatrix44 M(OvVector3(0, 2, 0), OvVector3(-2, 0, 0), OvVector3(0, 0, 2), OvVector3(10, 0, 0));
    rig.Place(M, M);
    // Without emitter space just the translation applies: 1 + 10 = 11 in x, with no turn and no
    // scale in the velocity.
    d.EmitterSpace = 0;
    rig.m_pEmitter->SpawnParticles(1);
    ExpectVectorNear(pProbe->m_Records.back().m_Position, OvVector3(11, 0, 0));
    ExpectVectorNear(pProbe->m_Records.back().m_Velocity, OvVector3(1, 0, 0));
    d.EmitterSpace = 1;
    d.MotionBackEmmit = 0;
    rig.m_pEmitter->SpawnParticles(1);
    ExpectVectorNear(pProbe->m_Records.back().m_Position, OvVector3(10, 2, 0));
    // The speed is 1, yet the velocity is 2 long: the direction goes through the matrix after it
    // was normalised, so the emitter's scale ends up in the velocity.
    ExpectVectorNear(pProbe->m_Records.back().m_Velocity, OvVector3(0, 2, 0));

    // Moved by (4, 0, 0) since the previous frame: new particles lie along that stretch.
    d.MotionBackEmmit = 1;
    rig.Place(M, At(6, 0, 0));
    // The first three draws go to the position, which is a single point here; the fourth, 250, is
    // the motion-back fraction of 0.25. A quarter of the 4 units back from x = 10 is 9.
    m_Rand.Queue({0, 0, 0, 250});
    rig.m_pEmitter->SpawnParticles(1);
    ExpectVectorNear(pProbe->m_Records.back().m_Position, OvVector3(10 - 4.0f * 0.25f, 2, 0));
}

// An emitter moving towards +X gives its particles a push towards -X, because the difference is
// taken as previous minus current. Keep that sign: the expected values below depend on it.
TEST_F(EmitterTest, TheEmitterVelocityIsPreviousMinusCurrentAndBurstsKeepTheLastOne)
{
    EmitterRig<OvDefParticleEmitterNode> rig(m_Scene);
    ProbeType* pProbe = rig.Probe("P", true);
    OvDefParticleEmitterNode& d = *rig.m_pDef;
    d.AddEmitterVelocity = 1;
    d.AddVelocityMult = 1.5f;
    d.MotionBackEmmit = 0;
    d.SpawnRatePps = 10.0f;
    // Moving along +X at 2 units a second: 0.2 in a 0.1 s step.
    rig.Place(At(0.2f, 0, 0), At(0, 0, 0));
    rig.m_pEmitter->Update();   // spawns with the velocity of before (none), then works it out
    ExpectVectorNear(pProbe->m_Records.back().m_Velocity, OvVector3(0, 0, 0));
    rig.m_pEmitter->Update();
    // (0 - 0.2) / 0.1 is -2, and AddVelocityMult makes it -3.
    ExpectVectorNear(pProbe->m_Records.back().m_Velocity, OvVector3(-2.0f * 1.5f, 0, 0));

    // Bursts never work it out: (0, 0, 0) when none was, else the last one.
    EmitterRig<OvDefParticleEmitterNode> bursts(m_Scene);
    ProbeType* pBurst = bursts.Probe("B", true);
    bursts.m_pDef->ConstantSpawn = 0;
    bursts.m_pDef->AddEmitterVelocity = 1;
    bursts.m_pDef->MotionBackEmmit = 0;
    bursts.Place(At(0.2f, 0, 0), At(0, 0, 0));
    bursts.m_pEmitter->Update();
    ASSERT_EQ(pBurst->m_Records.size(), 1u);
    ExpectVectorNear(pBurst->m_Records.back().m_Velocity, OvVector3(0, 0, 0));
    // Set by hand, since burst mode does not compute it. That the next burst carries it unchanged
    // shows that it is still added and that Reset leaves it alone.
    bursts.m_pEmitter->m_EmitterVelocity = OvVector3(0, 0, 7);
    bursts.m_pEmitter->Reset(nullptr);
    bursts.m_pEmitter->Update();
    ExpectVectorNear(pBurst->m_Records.back().m_Velocity, OvVector3(0, 0, 7));
}

TEST_F(EmitterTest, ResetKeepsTheStrategyIndexAndResetsTheTypesInListOrder)
{
    EmitterRig<OvDefParticleEmitterNode> rig(m_Scene);
    rig.Probe("a");
    rig.Probe("b");
    rig.m_pEmitter->SpawnParticles(1);
    // A carry and a burst count are planted so that their clearing by Reset can be seen.
    rig.m_pEmitter->m_fAccumulator = 0.5f;
    rig.m_pEmitter->m_uiSpawningsDone = 2;
    Log().clear();
    EXPECT_EQ(rig.m_pEmitter->Reset(nullptr), 1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"reset a", "reset b"}));
    // One spawn over two types moved the index to 1, and Reset does not take it back to 0, so the
    // rotation goes on where it was.
    EXPECT_EQ(rig.m_pEmitter->m_iStrategyIndex, 1);
    EXPECT_EQ(rig.m_pEmitter->m_fAccumulator, 0.0f);
    EXPECT_EQ(rig.m_pEmitter->m_uiSpawningsDone, 0u);
}

TEST_F(EmitterTest, AStoppedEmitterStaysStillInTheTraversalUntilTriggered)
{
    EmitterRig<OvDefParticleEmitterNode> rig(m_Scene);
    ProbeType* pProbe = rig.Probe("P");
    rig.m_pDef->SpawnRatePps = 10.0f;
    const uint32_t uiMask = Bnf_Enabled | Bnf_ActiveUpdate;
    rig.m_pSystem->m_uiBaseFlags |= uiMask;
    rig.m_pEmitter->m_uiBaseFlags |= uiMask;
    rig.m_pSystem->UpdateTree(uiMask);
    EXPECT_EQ(pProbe->m_iSpawns, 1);
    rig.m_pSystem->StopTrigger(nullptr);
    // The system's flags are set again so that the traversal still enters it; the emitter has to
    // stay quiet by itself.
    rig.m_pSystem->m_uiBaseFlags |= uiMask;
    for (int i = 0; i < 3; ++i)
        rig.m_pSystem->UpdateTree(uiMask);
    EXPECT_NE(rig.m_pEmitter->m_uiBaseFlags & Bnf_ActiveUpdate, 0u) << "the system sets it every frame";
    // The emitter's update flag is on and yet nothing was spawned, so being stopped is remembered
    // apart from that flag. Clearing the flag alone would not hold, as the system would set it
    // again.
    EXPECT_EQ(pProbe->m_iSpawns, 1);
    rig.m_pEmitter->Trigger(nullptr);
    rig.m_pSystem->UpdateTree(uiMask);
    EXPECT_EQ(pProbe->m_iSpawns, 2);
}

TEST_F(EmitterTest, ReleaseReparentingAndTheBox)
{
    EmitterRig<OvDefParticleEmitterNode> rig(m_Scene);
    ProbeType* pProbe = rig.Probe("P");
    // The count is compared with its value before the release, because the probe has other owners
    // as well.
    const int32_t iRefs = pProbe->GetRefCount();
    // Undoes the links in both directions: the emitter gives up its one reference to each type and
    // forgets the system, while the type and the system drop their links to the emitter.
    rig.m_pEmitter->DeleteRuntimeData();
    EXPECT_EQ(pProbe->GetRefCount(), iRefs - 1);
    EXPECT_EQ(rig.m_pEmitter->m_uiTypeCount, 0u);
    EXPECT_EQ(pProbe->m_pEmitter, nullptr);
    EXPECT_EQ(rig.m_pEmitter->m_pSystem, nullptr);
    EXPECT_EQ(rig.m_pSystem->m_Emitters.GetCount(), 0u);

    // Made without a system: it never spawns until SetParent finds one, and
    // joins no list there.
    auto* pLone = m_Scene.Make<OvSgParticleEmitterNode>(rig.m_pDef, "Lone");
    ProbeType* pLoneProbe = m_Scene.Make<ProbeType>(rig.m_pProbeDef, "LoneProbe", pLone);
    pLoneProbe->m_uiBaseFlags |= Bnf_Enabled;
    rig.m_pDef->SpawnRatePps = 10.0f;
    pLone->Update();
    EXPECT_EQ(pLoneProbe->m_iSpawns, 0);
    pLone->SetParent(rig.m_pSystem);
    EXPECT_EQ(pLone->m_pSystem, rig.m_pSystem);
    // The emitter feeds the system without being in its list, so code that walks m_Emitters will
    // not meet it.
    EXPECT_EQ(rig.m_pSystem->m_Emitters.GetCount(), 0u);
    pLone->Update();
    EXPECT_EQ(pLoneProbe->m_iSpawns, 1);
    pLone->SetParent(nullptr);
    EXPECT_EQ(pLone->m_pSystem, rig.m_pSystem) << "the previous system stays";
    // A system that goes is forgotten by every emitter feeding it.
    rig.m_pSystem->DeleteRuntimeData();
    EXPECT_EQ(pLone->m_pSystem, nullptr);

    // The half-unit cube under the world matrix.
    const OvMatrix44 M(OvVector3(0, 2, 0), OvVector3(-1, 0, 0), OvVector3(0, 0, 1), OvVector3(5, 6, 7));
    pLone->GetWorldMatrix(FrameBufferIndex.load()) = M;
    OvBoundingBox box;
    // The box takes the absolute size of each axis. Local X is 2 long along world Y, so the box
    // reaches 1 either way from y = 6, and 0.5 either way in x and z.
    EXPECT_EQ(pLone->GetBoundingBox(box), 1);
    ExpectVectorNear(box.vMin, OvVector3(4.5f, 5.0f, 6.5f));
    ExpectVectorNear(box.vMax, OvVector3(5.5f, 7.0f, 7.5f));
    // The second pair of corners is filled with the same values as the first.
    ExpectVectorNear(box.vMin2, box.vMin);
    ExpectVectorNear(box.vMax2, box.vMax);
}

TEST_F(EmitterTest, OrientatedParticlesTakeTheEmittersTurnInEmitterSpace)
{
    EmitterRig<OvDefParticleEmitterNode> rig(m_Scene);
    OvMatrix44 M;
    M.SetRotationEulerDegrees(OvVector3(0, 90, 0));
    M.SetTranslation(OvVector3(1, 2, 3));
    rig.Place(M, M);
    rig.m_pDef->PosMin = rig.m_pDef->PosMax = OvVector3(0, 0, 1);
    OvQuaternion expected;
    expected.SetFromMatrix(M);
    OvSgBasicParticle record;
    OvQuaternion q(0, 0, 0, 1);
    ScriptedRand::Calls() = 0;
    rig.m_pEmitter->InitOrientatedParticle(&record, &q);
    // Four draws are three for the position and one for motion-back. The nine are those four
    // again, three for the direction, one for the speed and one for the sub-frame fraction.
    EXPECT_EQ(ScriptedRand::Calls(), 4 + 9) << "placed (with the motion-back draw), then placed again and launched";
    ExpectVectorNear(record.m_Position, TransformPoint(OvVector3(0, 0, 1), M));
    // q and -q stand for the same rotation, so the absolute value of the dot product is compared
    // with 1.
    EXPECT_NEAR(std::fabs(q.x * expected.x + q.y * expected.y + q.z * expected.z + q.w * expected.w), 1.0f, 1e-5f);
    rig.m_pDef->EmitterSpace = 0;
    OvQuaternion untouched(0, 0, 0, 1);
    rig.m_pEmitter->InitOrientatedParticle(&record, &untouched);
    EXPECT_EQ(untouched.w, 1.0f);
    // Without emitter space the point (0, 0, 1) is just moved by (1, 2, 3), and the quaternion
    // passed in keeps its value.
    ExpectVectorNear(record.m_Position, OvVector3(1, 2, 4));
}
