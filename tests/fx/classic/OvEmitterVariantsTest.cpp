// The sphere, ring and extended emitters: where the sphere and ring put and
// send new particles, the extended emitter's cycles of rate and speed, the
// three definitions refusing to hand out an instance without a system, and the
// emitters' debug markers.
#include <cmath>

#include "OvEmitterTestSupport.h"
#include "fx/classic/OvDefParticleEmitterExtendedNode.h"
#include "fx/classic/OvDefParticleEmitterRingNode.h"
#include "fx/classic/OvDefParticleEmitterSphereNode.h"
#include "fx/classic/OvSgParticleEmitterExtendedNode.h"
#include "fx/classic/OvSgParticleEmitterRingNode.h"
#include "fx/classic/OvSgParticleEmitterSphereNode.h"
#include "render/OvEntityStandIns.h"

using namespace fxtest;

namespace
{
// Launches particles from sphere, ring and extended emitters and checks where they start, how fast
// they fly and how many there are. A rig puts an emitter under a system with a fixed step, and a
// launching probe below it keeps a copy of each record. Launch asks for an exact number of
// particles and so bypasses the rate; the extended tests call Update instead, because there the
// timing is the subject. Scripted random draws make single positions exact, and their count shows
// how many a launch uses.
class EmitterVariantTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        Log().clear();
        // The tests and TearDown use the manager without checking it, so a missing one must stop
        // the test here.
        ASSERT_NE(OvParticleManager::Get(), nullptr);
    }
    // The switch belongs to the manager, not the fixture. It is put back here because the cycle
    // test ends with it set to 1.
    void TearDown() override { OvParticleManager::Get()->m_uiDisableParticles = 0; }

    // n launches of the rig's emitter into a fresh launching probe.
    template <class D>
    std::vector<OvSgBasicParticle> Launch(EmitterRig<D>& rRig, int n)
    {
        ProbeType* pProbe = rRig.Probe("P", true);
        // Every listed probe is asked; only the new one launches (and draws).
        rRig.m_pDef->SpawnStrategy = OV_SPAWN_ALL;
        // The count goes straight to the emitter, so spawn rate and delays play no part.
        rRig.m_pEmitter->SpawnParticles(uint32_t(n));
        std::vector<OvSgBasicParticle> out = pProbe->m_Records;
        // The probe stays below the emitter after this call. If it went on launching, the next
        // Launch would have it draw random numbers too, and the scripted queue would run out of
        // step.
        pProbe->m_bLaunch = false;
        pProbe->m_uiBaseFlags &= ~Bnf_Enabled;
        return out;
    }

    ScriptedRand m_Rand;
    OvTestApplication m_App;
    Scene m_Scene{m_App};
};
}  // namespace

TEST_F(EmitterVariantTest, SphereShellsAndDirections)
{
    EmitterRig<OvDefParticleEmitterSphereNode> rig(m_Scene);
    OvDefParticleEmitterSphereNode& d = *rig.m_pDef;
    // Equal limits fix the speed at 1, so a velocity can be compared directly with a unit
    // direction.
    d.VelMin = d.VelMax = 1.0f;
    d.MotionBackEmmit = 0;
    // Without a scripted source the draws come from the C generator, seeded so that each run sees
    // the same launches.
    OvSetCRandSource(nullptr);
    std::srand(7);
    // The defaults: the unit ball, flying straight outwards.
    for (const OvSgBasicParticle& r : Launch(rig, 200))
    {
        // A new particle has already flown for its age within the frame. Taking velocity times age
        // away gives the point where it was born.
        const OvVector3 p = r.m_Position - r.m_Velocity * r.m_fAge;
        ASSERT_LE(p.Length(), 1.0f + 1e-5f);
        // Close to the centre the direction is mostly rounding error, so those few are checked for
        // distance only.
        if (p.Length() > 1e-3f)
            ExpectVectorNear(r.m_Velocity, p * (1.0f / p.Length()), 1e-4f);
    }
    struct Case
    {
        const char* pcWhat;
        float fLatMax;
        float fLonMax;
        bool (*pfnInside)(const OvVector3&);
    };
    const Case aCases[] = {
        {"LatMax 0.5: the +Y half", 0.5f, 1.0f, [](const OvVector3& p) { return p.y >= -1e-5f; }},
        {"LonMax 0.25: +Z to +X", 1.0f, 0.25f, [](const OvVector3& p) { return p.x >= -1e-5f && p.z >= -1e-5f; }},
    };
    // Both limits are written in each case because the definition keeps its settings from one case
    // to the next.
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcWhat);
        d.LatMax = c.fLatMax;
        d.LonMax = c.fLonMax;
        for (const OvSgBasicParticle& r : Launch(rig, 100))
            EXPECT_TRUE(c.pfnInside(r.m_Position - r.m_Velocity * r.m_fAge));
    }
    OvSetCRandSource(nullptr);

    // Scripted: u = 0.5 (the equator), radius fraction 1.
    ScriptedRand rand;
    // The counter is shared by all scripted sources, so it is zeroed here and then runs on over
    // both launches below: 8 + 8 = 16.
    ScriptedRand::Calls() = 0;
    d.LatMax = 1.0f;
    // With equal radii the radius draw no longer matters, and each point lies at distance 2.
    d.RadiusInner = d.RadiusOutter = 2.0f;
    // Spiral with LonMax 3: the longitude takes the latitude's draw, three turns
    // over pole to pole: u = 0.5 is one and a half turns, towards -Z.
    d.SpiralMode = 1;
    d.LonMax = 3.0f;
    // Draws are in thousandths, so 500 is 0.5. They are used in the order named in the last check
    // of this test, starting with u and w.
    rand.Queue({500, 0, 0, 0, 0, 0, 0, 0});
    OvSgBasicParticle r = Launch(rig, 1)[0];
    ExpectVectorNear(r.m_Position - r.m_Velocity * r.m_fAge, OvVector3(0, 0, -2.0f), 1e-4f);
    // VelocityFromOrigin: DirMin/DirMax y outwards, x along the latitude circle.
    d.SpiralMode = 0;
    d.LonMax = 1.0f;
    d.VelocityFromOrigin = 1;
    d.DirMin = d.DirMax = OvVector3(1, 0, 0);
    rand.Queue({500, 250, 0, 0, 0, 0, 0, 0});   // equator, a quarter turn: the point +X
    r = Launch(rig, 1)[0];
    ExpectVectorNear(r.m_Position - r.m_Velocity * r.m_fAge, OvVector3(2.0f, 0, 0), 1e-4f);
    // Longitude runs from +Z towards +X, so at +X the next bit of the circle leads towards -Z.
    ExpectVectorNear(r.m_Velocity, OvVector3(0, 0, -1.0f), 1e-4f);
    EXPECT_EQ(ScriptedRand::Calls(), 16) << "u, w, radius, three directions, speed, sub-frame";
}

TEST_F(EmitterVariantTest, RingDirectionsAreTakenInTheRingsFrame)
{
    EmitterRig<OvDefParticleEmitterRingNode> rig(m_Scene);
    OvDefParticleEmitterRingNode& d = *rig.m_pDef;
    d.VelMin = d.VelMax = 1.0f;
    d.MotionBackEmmit = 0;
    struct Case
    {
        OvVector3 dir;
        float fAngle;   // the draw of the angle, a fraction of the full turn
        OvVector3 point;
        OvVector3 velocity;
    };
    const float s = std::sqrt(0.5f);
    const Case aCases[] = {
        {OvVector3(1, 0, 0), 0.25f, OvVector3(0, 1, 0), OvVector3(0, 1, 0)},     // away from the centre
        {OvVector3(1, 0, 0), 0.125f, OvVector3(s, s, 0), OvVector3(s, s, 0)},
        {OvVector3(0, 1, 0), 0.0f, OvVector3(1, 0, 0), OvVector3(0, 1, 0)},      // along the ring
        {OvVector3(0, 1, 0), 0.25f, OvVector3(0, 1, 0), OvVector3(-1, 0, 0)},
        {OvVector3(0, 0, 1), 0.5f, OvVector3(-1, 0, 0), OvVector3(0, 0, 1)},     // along its axis
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.fAngle);
        // The direction is turned by the same angle as the point. At a quarter turn (1, 0, 0)
        // becomes (0, 1, 0) and (0, 1, 0) becomes (-1, 0, 0), while z stays as it is.
        d.DirMin = d.DirMax = c.dir;
        // The first draw is the angle: 0.125 becomes 125 thousandths, or 45 degrees. The other
        // eight are zero, one for each further draw of a launch.
        m_Rand.Queue({int(c.fAngle * 1000.0f), 0, 0, 0, 0, 0, 0, 0, 0});
        ScriptedRand::Calls() = 0;
        const OvSgBasicParticle r = Launch(rig, 1)[0];
        EXPECT_EQ(ScriptedRand::Calls(), 9) << "angle, three box, three direction, speed, sub-frame";
        ExpectVectorNear(r.m_Position - r.m_Velocity * r.m_fAge, c.point, 2e-3f);
        ExpectVectorNear(r.m_Velocity, c.velocity, 2e-3f);
    }
    // Start = end: every particle at one point of the ring.
    d.RingStartAngle = d.RingEndAngle = 3.14159265f;
    // The range has no width, so the angle drawn makes no difference: half a turn from +X is (-1,
    // 0, 0). No draws need to be queued for this.
    for (const OvSgBasicParticle& r : Launch(rig, 3))
        ExpectVectorNear(r.m_Position - r.m_Velocity * r.m_fAge, OvVector3(-1, 0, 0), 1e-4f);
}

TEST_F(EmitterVariantTest, ExtendedCyclesRiseAndFallAndCountBursts)
{
    // With a step of 0.25 and the lifetime of 2 set below, a cycle takes eight updates.
    EmitterRig<OvDefParticleEmitterExtendedNode> rig(m_Scene, 0.25f);
    // The cast is valid because the rig's definition class creates extended emitters.
    auto* pEmitter = static_cast<OvSgParticleEmitterExtendedNode*>(rig.m_pEmitter);
    OvDefParticleEmitterExtendedNode& d = *rig.m_pDef;
    ProbeType* pProbe = rig.Probe("P");
    d.EmitterLifetime = 2.0f;
    d.SpawnRateStrategy = 2;
    d.SpawnDelay = 0.0f;
    d.SpawnRatePps = 8.0f;
    pEmitter->SpawnRateMultiplier = 0.5f;
    // The global factor sits in the manager and would affect other emitters, so it goes back to 1
    // as soon as the rates are collected.
    OvParticleManager::Get()->GlobalSpawnRateMultiplier = 3.0f;
    EXPECT_EQ(pEmitter->InternalCurrentSpawnRate, 0.0f);
    EXPECT_EQ(pEmitter->InternalCurrentSpawnVelocity, 0.0f);
    std::vector<float> rates;
    for (int i = 0; i < 9; ++i)
    {
        pEmitter->Update();
        rates.push_back(pEmitter->InternalCurrentSpawnRate);
    }
    OvParticleManager::Get()->GlobalSpawnRateMultiplier = 1.0f;
    // 0.5 x 8 x 3 = 12 particles a second at the top of the curve.
    const float fPeak = 0.5f * 8.0f * 3.0f;
    EXPECT_NEAR(rates[3], fPeak, 1e-4f) << "S x P x G at age 1";
    // After one update the age is 0.25, an eighth of the cycle, so the rate is 12 x sin(22.5
    // degrees), about 4.6.
    EXPECT_NEAR(rates[0], fPeak * std::sin(OV_PARTICLE_PI * 0.125f), 1e-4f);
    EXPECT_NEAR(rates[7], 0.0f, 1e-4f) << "back to 0 at age 2";
    // Exactly 0, unlike the entry before it, which is a sine of about pi and only close to 0.
    EXPECT_EQ(rates[8], 0.0f) << "the frame that ends the cycle spawns nothing";
    EXPECT_EQ(pEmitter->InternalEmitterAge, 0.0f) << "a new cycle starts";
    EXPECT_GT(pProbe->m_iSpawns, 0);

    // Bursts: three cycles of a second, then nothing.
    d.ConstantSpawn = 0;
    d.NumSpawnings = 3;
    d.EmitterLifetime = 1.0f;
    d.SpawnRateStrategy = 0;
    // Brings age and burst count back to the start, so the new settings begin with a fresh cycle.
    pEmitter->Reset(nullptr);
    int iCycles = 0;
    // 40 updates are 10 seconds, far more than three cycles of a second need, so a fourth one
    // would show.
    for (int i = 0; i < 40; ++i)
    {
        pEmitter->Update();
        // An age of exactly 0 marks the update that ended a cycle. The total of 3 also needs the
        // age not to rest at 0 once the bursts are used up.
        iCycles += pEmitter->InternalEmitterAge == 0.0f ? 1 : 0;
    }
    EXPECT_EQ(iCycles, 3);
    EXPECT_EQ(pEmitter->m_uiSpawningsDone, 3u);
    const int iSpawns = pProbe->m_iSpawns;
    pEmitter->Update();
    EXPECT_EQ(pProbe->m_iSpawns, iSpawns);
    // With constant spawning the cycles go on for ever.
    d.ConstantSpawn = 1;
    pEmitter->Reset(nullptr);
    for (int i = 0; i < 40; ++i)
        pEmitter->Update();
    // The reset cleared the 3 from the bursts, and constant spawning does not count its cycles.
    EXPECT_EQ(pEmitter->m_uiSpawningsDone, 0u);
    EXPECT_GT(pProbe->m_iSpawns, iSpawns + 20);

    // It ignores the manager's switch that stops the other emitters.
    OvParticleManager::Get()->m_uiDisableParticles = 1;
    const int iBefore = pProbe->m_iSpawns;
    for (int i = 0; i < 4; ++i)
        pEmitter->Update();
    EXPECT_GT(pProbe->m_iSpawns, iBefore);
}

TEST_F(EmitterVariantTest, ExtendedSpeedCurveMakesEarlyParticlesSlow)
{
    EmitterRig<OvDefParticleEmitterExtendedNode> rig(m_Scene, 0.25f);
    auto* pEmitter = static_cast<OvSgParticleEmitterExtendedNode*>(rig.m_pEmitter);
    OvDefParticleEmitterExtendedNode& d = *rig.m_pDef;
    ProbeType* pProbe = rig.Probe("P", true);
    d.EmitterLifetime = 1.0f;
    d.SpawnVelocityStrategy = 3;
    // 4 a second at a step of 0.25 is one particle per update, so the four records are four
    // successive ages of a single cycle.
    d.SpawnRatePps = 4.0f;
    d.DirMin = d.DirMax = OvVector3(0, 1, 0);
    d.VelMin = d.VelMax = 10.0f;
    for (int i = 0; i < 4; ++i)
        pEmitter->Update();
    ASSERT_EQ(pProbe->m_Records.size(), 4u);
    // The speed rises in line with the age: 2.5, 5, 7.5 and then the full 10.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(pProbe->m_Records[i].m_Velocity.y, 10.0f * 0.25f * float(i + 1), 1e-4f) << i;
}

TEST_F(EmitterVariantTest, VariantDefinitionsHandOutNoInstanceWithoutASystem)
{
    struct Case
    {
        const char* pcWhat;
        OvDefNode* pDef;
        bool bHanded;
    };
    const Case aCases[] = {
        {"generic", m_Scene.Def<OvDefParticleEmitterNode>("G"), true},
        {"sphere", m_Scene.Def<OvDefParticleEmitterSphereNode>("S"), false},
        {"ring", m_Scene.Def<OvDefParticleEmitterRingNode>("R"), false},
        {"extended", m_Scene.Def<OvDefParticleEmitterExtendedNode>("X"), false},
    };
    auto* pSystemDef = m_Scene.Def<OvDefParticleSystemNode>("SystemDef");
    auto* pSystem = m_Scene.Make<OvSgParticleSystemNode>(pSystemDef, "System");
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcWhat);
        // CreateInstance is called directly because null is a valid answer here.
        OvSgNode* pLone = c.pDef->CreateInstance(0, c.pcWhat, nullptr, 0);
        EXPECT_EQ(pLone != nullptr, c.bHanded);
        // An instance made this way is put on the scene's held list by hand.
        if (pLone)
            m_Scene.m_Held.push_back(pLone);
        OvSgNode* pListed = c.pDef->CreateInstance(0, c.pcWhat, pSystem, 0);
        ASSERT_NE(pListed, nullptr);
        m_Scene.m_Held.push_back(pListed);
        EXPECT_EQ(static_cast<OvSgParticleEmitterNode*>(pListed)->m_pSystem, pSystem);
    }
    // One emitter per case; the generic one made without a parent joined no list.
    EXPECT_EQ(pSystem->m_Emitters.GetCount(), 4u);
}

TEST_F(EmitterVariantTest, EachEmitterDrawsCharacter240InItsColour)
{
    struct Case
    {
        const char* pcWhat;
        OvDefNode* pDef;
        uint32_t uiColour;
    };
    const Case aCases[] = {
        {"generic", m_Scene.Def<OvDefParticleEmitterNode>("G"), 0xFFFFFFFFu},
        {"sphere", m_Scene.Def<OvDefParticleEmitterSphereNode>("S"), 0x80FFFF80u},
        {"ring", m_Scene.Def<OvDefParticleEmitterRingNode>("R"), 0xFFFFFFFFu},
        {"extended", m_Scene.Def<OvDefParticleEmitterExtendedNode>("X"), 0xFFFFFFFFu},
    };
    auto* pSystemDef = m_Scene.Def<OvDefParticleSystemNode>("SystemDef");
    auto* pSystem = m_Scene.Make<OvSgParticleSystemNode>(pSystemDef, "System");
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcWhat);
        auto* pEmitter = m_Scene.Make<OvSgParticleEmitterNode>(c.pDef, c.pcWhat, pSystem);
        // The marker is placed by the world matrix of the current frame buffer, so that copy is
        // the one written.
        pEmitter->GetWorldMatrix(FrameBufferIndex.load()) = At(1, 2, 3);
        // A fresh recorder for each case drops the previous marker, so a count of 1 means this
        // emitter alone.
        OvGetDebugTextStandIn() = OvDebugTextStandIn();
        OvGetDebugTextStandIn().m_bRecording = true;
        // Disabled first, while the recorder is still empty, so that even one stray marker would
        // show.
        pEmitter->m_uiBaseFlags &= ~Bnf_Enabled;
        pEmitter->DebugRender();
        EXPECT_TRUE(OvGetDebugTextStandIn().m_Entries.empty()) << "only while Enabled";
        pEmitter->m_uiBaseFlags |= Bnf_Enabled;
        pEmitter->DebugRender();
        ASSERT_EQ(OvGetDebugTextStandIn().m_Entries.size(), 1u);
        const OvDebugTextEntry& e = OvGetDebugTextStandIn().m_Entries[0];
        EXPECT_EQ(e.m_Text, "\xF0");
        EXPECT_EQ(e.m_uiColour, c.uiColour);
        ExpectVectorNear(e.m_Point, OvVector3(1, 2, 3));
        EXPECT_EQ(e.m_iMode, 4);
    }
    // The recorder is shared, so it is left empty and back at its default settings.
    OvGetDebugTextStandIn() = OvDebugTextStandIn();
}
