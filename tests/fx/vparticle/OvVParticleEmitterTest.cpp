// The V-particle emitters: how many particles a frame (the schedule and its
// gates), the movement step and hand-over, the links to styles and system, and
// the spawn written into a container's streams, with the manager's tables
// filled from the engine generator at seed 1.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OvRecordingDebugManager.h"
#include "OvVParticleTestSupport.h"
#include "core/OvRandom.h"
#include "fx/vparticle/OvDefVParticleStyleBase.h"
#include "fx/vparticle/OvDefVParticleSystemNode.h"
#include "fx/vparticle/OvSgVParticleStyleBase.h"
#include "fx/vparticle/OvSgVParticleSystemNode.h"
#include "fx/vparticle/OvVParticleEmitter.h"
#include "fx/vparticle/OvVParticleTypeContainerBase.h"
#include "fx/vparticle/OvVParticleTypeContainerStandard.h"
#include "logic/OvDefRamp.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvClockManager.h"

namespace
{
using Row = OvVParticleRow;

// A style that records what its emitter asks of it.
class CountingStyle : public OvSgVParticleStyleBase
{
public:
    void Spawn(uint32_t uiCount, OvSgVParticleEmitterNode* pEmitter, float fTimeStep) override
    {
        m_Counts.push_back(uiCount);
        m_fTimeStep = fTimeStep;
    }
    std::vector<uint32_t> m_Counts;
    float m_fTimeStep = 0.0f;
};
class CountingStyleDef : public OvDefVParticleStyleBase
{
public:
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        return InstantiateStyle(new CountingStyle, uiId, pcName, pParent, bWithChildren);
    }
};

// A ramp whose curve is a straight line a + b t.
class LineRamp : public OvDefRamp
{
public:
    float Curve(float t) override { return m_fA + m_fB * t; }
    float m_fA = 0.0f;
    float m_fB = 0.0f;
};

// One pool of rows with every stream, orientation axes included.
class StreamContainer : public OvVParticleTypeContainerBase
{
public:
    explicit StreamContainer(uint32_t n, bool bAxes = true) : m_Streams(bAxes ? 5 : 2, std::vector<Row>(n, Row{})) {}
    Row* Stream(uint32_t s) { return s < m_Streams.size() ? m_Streams[s].data() : nullptr; }
    Row* GetPositionStream(uint32_t) override { return Stream(0); }
    Row* GetVelocityStream(uint32_t) override { return Stream(1); }
    Row* GetAxisStreamX(uint32_t) override { return Stream(2); }
    Row* GetAxisStreamY(uint32_t) override { return Stream(3); }
    Row* GetAxisStreamZ(uint32_t) override { return Stream(4); }
    void Update(float) override {}
    void BuildGeometry() override {}
    int Reset() override { return 1; }
    OvVParticleTypeContainerBase* CreateNew() override { return nullptr; }
    void Reserve(uint32_t) override {}
    uint32_t GetTotalCount() override { return 0; }
    uint32_t GetCount(uint32_t) override { return 0; }
    uint32_t AllocateParticles(uint32_t, uint32_t, uint32_t*) override { return 0; }
    void RemoveParticle(uint32_t, uint32_t) override {}
    void ApplyForce(OvSgVParticleForceBase*, float) override {}
    void SetMaterial(OvDefMaterialNode*) override {}
    std::vector<std::vector<Row>> m_Streams;
};

OvMatrix44 Placed(float x, float y, float z)
{
    OvMatrix44 m;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

std::vector<std::string> Declared(OvNodeBase& rNode)
{
    OvAttribute root;
    root.SetAsRoot("Root", MakeAttributeType(ATTR_TYPE_NONE), &rNode, 1);
    rNode.DeclareAttributes(&root, nullptr);
    std::vector<std::string> names;
    for (int32_t i = 0; i < root.GetChildCount(); ++i)
        names.push_back(root.GetChild(i)->m_Name.GetCString());
    return names;
}

class VParticleEmitterTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        m_pManager = OvVParticleManager::Get();
        m_pClock = OvClockManager::Get();
        ASSERT_TRUE(m_pManager && m_pClock);
        OvRandom generator(1);
        for (uint32_t i = 0; i < OV_VPARTICLE_RANDOM_COUNT; ++i)
            m_pManager->m_afRandomFloat[i] = OvVParticleWordToFloat(generator.Next());
        m_pManager->m_uiRandomIndex = 0;
        m_pManager->GlobalSpawnMul = 1.0f;
        m_Saved = {m_pClock->m_fFrameTime, m_pClock->m_bPaused, m_pClock->m_iStepFrames};
        m_pClock->m_bPaused = 0;
        m_pSavedWindows = OvWindowManagerBase::s_pInstance;
        OvResetFrameBufferIndex();

        m_pSystemDef = m_Scene.Def<OvDefVParticleSystemNode>("SystemDef");
        m_pSystem = m_Scene.Make<OvSgVParticleSystemNode>(m_pSystemDef, "System");
        m_pDef = m_Scene.Def<OvDefVParticleEmitterNode>("EmitterDef");
        m_pEmitter = m_Scene.Make<OvSgVParticleEmitterNode>(m_pDef, "Emitter", m_pSystem);
        m_pStyle = m_Scene.Make<CountingStyle>(m_Scene.Def<CountingStyleDef>("StyleDef"), "Style", m_pEmitter);
    }
    void TearDown() override
    {
        m_pClock->m_fFrameTime = m_Saved.fFrameTime;
        m_pClock->m_bPaused = m_Saved.iPaused;
        m_pClock->m_iStepFrames = m_Saved.iStepFrames;
        m_pManager->GlobalSpawnMul = 1.0f;
        OvWindowManagerBase::s_pInstance = m_pSavedWindows;
        OvResetFrameBufferIndex();
    }

    // The spawn counts of n updates at dt each, after a restart.
    std::vector<uint32_t> Counts(int n, float dt, OvSgVParticleEmitterNode* pEmitter = nullptr)
    {
        pEmitter = pEmitter ? pEmitter : m_pEmitter;
        m_pClock->m_fFrameTime = dt;
        std::vector<uint32_t> counts;
        for (int i = 0; i < n; ++i)
        {
            pEmitter->Update();
            counts.push_back(pEmitter->m_uiSpawnCount);
        }
        return counts;
    }
    // The 1-based frames that emitted.
    static std::vector<int> Emitting(const std::vector<uint32_t>& counts)
    {
        std::vector<int> frames;
        for (size_t i = 0; i < counts.size(); ++i)
            if (counts[i] != 0)
                frames.push_back(int(i) + 1);
        return frames;
    }
    static uint32_t Sum(const std::vector<uint32_t>& counts)
    {
        uint32_t n = 0;
        for (uint32_t c : counts)
            n += c;
        return n;
    }
    float Table(uint32_t i) const { return m_pManager->m_afRandomFloat[i % OV_VPARTICLE_RANDOM_COUNT]; }
    void Restart()
    {
        m_pEmitter->RestartSpawning();
        m_pEmitter->m_fSpawnCarry = 0.0f;
    }
    // Both world matrices of the emitter: this frame's and last frame's.
    void PlaceEmitter(OvSgVParticleEmitterNode* pEmitter, const OvMatrix44& now, const OvMatrix44& before)
    {
        pEmitter->GetWorldMatrix(FrameBufferIndex.load()) = now;
        pEmitter->GetWorldMatrix(OtherFrameBufferIndex.load()) = before;
    }

    OvTestApplication m_App;
    vptest::Scene m_Scene{m_App};
    OvVParticleManager* m_pManager = nullptr;
    OvClockManager* m_pClock = nullptr;
    struct
    {
        float fFrameTime;
        int32_t iPaused;
        int32_t iStepFrames;
    } m_Saved{};
    OvNodeBase* m_pSavedWindows = nullptr;
    OvDefVParticleSystemNode* m_pSystemDef = nullptr;
    OvSgVParticleSystemNode* m_pSystem = nullptr;
    OvDefVParticleEmitterNode* m_pDef = nullptr;
    OvSgVParticleEmitterNode* m_pEmitter = nullptr;
    CountingStyle* m_pStyle = nullptr;
};

// A window manager whose applied quality the test sets.
class QualityWindows : public OvWindowManagerBase
{
public:
    QualityWindows() { m_uiExtFlags |= Bnf_Static; }
    void SetQuality(uint32_t q) { m_Graphics.m_uiGraphicsQuality = q; }
};
}  // namespace

// --- Declarations and links ---------------------------------------------------------------------

TEST_F(VParticleEmitterTest, AttributesAreDeclaredInOrder)
{
    const std::vector<std::string> box = {
        "ConstantSpawn", "SpawnRate", "WaitForTrigger", "SpawnLifeTime", "NumSpawnings", "InitialSpawnDelay",
        "InitialSpawnDelayRandom", "SpawnDelay", "SpawnDelayRandom", "SpawnOverDistance", "", "PosMin", "PosMax",
        "DirMin", "DirMax", "VelMin", "VelMax", "EmitterVelocity", "EmitterVelocityMul", "EmitterVelocityDamping",
        "RandomSpawnRot", "RotMin", "RotMax", "3DSpawn", "3DSpawnFaceAxis", "GraphicQualitySettings", "GQRangeLower",
        "GQRangeUpper"};
    EXPECT_EQ(Declared(*m_pDef), box);
    OvDefVParticleRadialEmitterNode radial;
    radial.m_uiExtFlags |= Bnf_Static;
    EXPECT_EQ(Declared(radial),
              (std::vector<std::string>{"RadiusMin", "RadiusMax", "PolarLatMin", "PolarLatMax", "PolarLonMin",
                                        "PolarLonMax", "RadialPosition", "RadialVelocity", "RadialOrientation"}));
    EXPECT_EQ(Declared(*m_pEmitter), (std::vector<std::string>{"SpawnRateMultiplier", "SpawnVelMultiplier"}));
    OvSgVParticleRadialEmitterNode radialInstance;
    radialInstance.m_uiExtFlags |= Bnf_Static;
    EXPECT_EQ(Declared(radialInstance), (std::vector<std::string>{"RadiusMultipler"}));
    EXPECT_STREQ(OvDefVParticleEmitterNode::s_Rtti.m_pcIcon, "Icons/OvParticleEmitterNode.bmp");
}

TEST_F(VParticleEmitterTest, InstancesAreFlaggedForThePostTransformStepAndJoinTheNearestSystem)
{
    EXPECT_TRUE(m_pEmitter->m_uiExtFlags & 0x80u);
    EXPECT_EQ(m_pEmitter->m_pSystem, m_pSystem);
    EXPECT_EQ(m_pSystem->GetEmitter(0), m_pEmitter);
    auto* pRadial = m_Scene.Make<OvSgVParticleRadialEmitterNode>(
        m_Scene.Def<OvDefVParticleRadialEmitterNode>("RadialDef"), "Radial", m_pEmitter);
    EXPECT_TRUE(pRadial->m_uiExtFlags & 0x80u);
    EXPECT_EQ(pRadial->m_pSystem, m_pSystem) << "the nearest system above an emitter parent";

    // AddStyle answers the index, also of a listed style; removal moves the last in.
    auto* pDef = m_Scene.Def<CountingStyleDef>("More");
    auto* pSecond = m_Scene.Make<CountingStyle>(pDef, "Second", m_pEmitter);
    EXPECT_EQ(m_pEmitter->AddStyle(pSecond), 1);
    EXPECT_EQ(m_pEmitter->AddStyle(m_pStyle), 0);
    m_pEmitter->RemoveStyle(m_pStyle);
    EXPECT_EQ(m_pEmitter->GetStyle(0), pSecond);
    m_pEmitter->AddStyle(m_pStyle);

    // The same parent again changes nothing, even when the system lost the emitter.
    m_pSystem->RemoveEmitter(m_pEmitter);
    m_pEmitter->SetParent(m_pSystem);
    EXPECT_EQ(m_pSystem->m_Emitters.GetCount(), 1u) << "only the radial emitter";

    // Going drops the system and orphans the styles.
    m_pEmitter->DeleteRuntimeData();
    EXPECT_EQ(m_pEmitter->m_pSystem, nullptr);
    EXPECT_EQ(m_pStyle->m_pEmitter, nullptr);
    EXPECT_EQ(pSecond->m_pEmitter, nullptr);
    EXPECT_EQ(m_pEmitter->m_Styles.GetCount(), 0u);
}

TEST_F(VParticleEmitterTest, DebugRenderDrawsFromThisFramesPositionToLastFrames)
{
    OvRecordingDebugManager debug;
    PlaceEmitter(m_pEmitter, Placed(1, 2, 3), Placed(0, 2, 0));
    m_pEmitter->DebugRender();
    ASSERT_EQ(debug.m_Calls.size(), 1u);
    EXPECT_EQ(debug.m_Calls[0].m_Name, "DrawLineTwoColour");
    EXPECT_EQ(debug.m_Calls[0].m_Colours, (std::vector<uint32_t>{0xFFFFFF00u, 0xFFFF0000u}));
    EXPECT_EQ(debug.m_Calls[0].m_Points[0].x, 1.0f);
    EXPECT_EQ(debug.m_Calls[0].m_Points[1].z, 0.0f);
    // Render keeps the node in the render traversal.
    m_pEmitter->Render();
    EXPECT_FALSE(m_pEmitter->m_uiExtFlags & Bnf_DisableRender);
    m_pEmitter->m_uiBaseFlags &= ~Bnf_Enabled;
    m_pEmitter->DebugRender();
    EXPECT_EQ(debug.m_Calls.size(), 1u);
}

// --- Schedule ------------------------------------------------------------------------------------

TEST_F(VParticleEmitterTest, TheDefaultsEmitOneASecondTimesBothMultipliersEndlessly)
{
    m_pEmitter->SpawnRateMultiplier = 2.0f;
    m_pManager->GlobalSpawnMul = 1.5f;
    Restart();
    // F = 0.1 x 1 x 2 x 1.5 = 0.3 a frame: 12 in 4 s, less what the carry holds.
    const uint32_t n = Sum(Counts(40, 0.1f));
    EXPECT_GE(n, 11u);
    EXPECT_LE(n, 12u);
    EXPECT_EQ(m_pEmitter->m_uiSpawningsDone, 0u) << "NumSpawnings plays no part";
    EXPECT_EQ(Sum(Counts(40, 0.1f)), 12u) << "it never stops";
}

TEST_F(VParticleEmitterTest, AFractionCarriesOverAndCountsOnlyAboveOne)
{
    m_pDef->SpawnRate = 1.0f;
    Restart();
    // F = 0.5: the carry goes 0.5, 1.0 (not above 1), 1.5 (one, 0.5 left) ...
    EXPECT_EQ(Counts(7, 0.5f), (std::vector<uint32_t>{0, 0, 1, 0, 1, 0, 1}));
    EXPECT_FLOAT_EQ(m_pEmitter->m_fSpawnCarry, 0.5f);
}

TEST_F(VParticleEmitterTest, BurstsComeSpawnDelayApartAfterTheInitialDelayThenStop)
{
    m_pDef->ConstantSpawn = 0;
    m_pDef->SpawnRate = 10.0f;
    m_pDef->SpawnDelay = 1.0f;
    m_pDef->InitialSpawnDelay = 0.5f;
    struct Case
    {
        int32_t iSpawnings;
        std::vector<int> frames;
    };
    // At 0.25 s a frame: the delay is used up in frame 2, the bursts come in
    // frames 3, 6 and 10 (the remainder of the first frame's timer carries).
    const Case cases[] = {{3, {3, 6, 10}}, {0, {}}, {-1, {3, 6, 10, 14, 18, 22, 26, 30, 34, 38}}};
    for (const Case& c : cases)
    {
        m_pDef->NumSpawnings = c.iSpawnings;
        Restart();
        const std::vector<uint32_t> counts = Counts(40, 0.25f);
        EXPECT_EQ(Emitting(counts), c.frames) << c.iSpawnings;
        EXPECT_EQ(Sum(counts), 10u * c.frames.size()) << c.iSpawnings;
    }
}

TEST_F(VParticleEmitterTest, TimedSpawningsEmitForTheirLifetimeSpawnDelayApart)
{
    m_pDef->SpawnRate = 10.0f;
    m_pDef->SpawnDelay = 5.0f;
    m_pDef->NumSpawnings = 2;

    // Lifetime 2: from 0 to 2 s and from 5 to 7 s; the frame at 5 s emits nothing.
    m_pDef->SpawnLifeTime = 2.0f;
    Restart();
    std::vector<uint32_t> counts = Counts(19, 0.5f);
    EXPECT_EQ(Emitting(counts), (std::vector<int>{1, 2, 3, 11, 12, 13}));
    EXPECT_EQ(counts[0], 5u);
    EXPECT_EQ(m_pEmitter->m_uiSpawningsDone, 1u);
    Counts(1, 0.5f);
    EXPECT_EQ(m_pEmitter->m_uiSpawningsDone, 2u) << "finished at 10 s";
    EXPECT_EQ(Sum(Counts(20, 0.5f)), 0u);

    // Lifetime 8: the first spawning runs 8 s, the next delay is 5 s again, so
    // the second is cut after 5 s.
    m_pDef->SpawnLifeTime = 8.0f;
    Restart();
    counts = Counts(40, 0.5f);
    const std::vector<int> frames = Emitting(counts);
    ASSERT_EQ(frames.size(), 25u);
    EXPECT_EQ(frames[14], 15) << "the first runs while the timer is below 8";
    EXPECT_EQ(frames[15], 17);
    EXPECT_EQ(frames.back(), 26);
}

TEST_F(VParticleEmitterTest, AChildSpawnRateRampGivesParticlesPerFrame)
{
    m_pDef->SpawnRate = 100.0f;
    m_pDef->SpawnLifeTime = 2.0f;
    m_pDef->SpawnDelay = 10.0f;
    m_pDef->NumSpawnings = 1;
    auto* pIgnored = m_Scene.Def<LineRamp>("ScaleRamp");
    pIgnored->m_fA = 50.0f;
    auto* pRamp = m_Scene.Def<LineRamp>("MyEmitterSpawnRateCurve");
    pRamp->m_fB = 4.0f;   // 4 t over the lifetime, then its end value held
    m_pDef->AddChild(pRamp);
    m_pDef->AddChild(pIgnored);
    EXPECT_EQ(m_pDef->GetSpawnRateRamp(), nullptr) << "found only by the reset";
    EXPECT_EQ(m_pDef->Reset(nullptr), 1);
    EXPECT_EQ(m_pDef->GetSpawnRateRamp(), pRamp);
    EXPECT_TRUE(m_pDef->m_uiBaseFlags & Bnf_ResetPending);

    // Independent of SpawnRate and of the frame time.
    Restart();
    EXPECT_EQ(Counts(5, 0.5f), (std::vector<uint32_t>{1, 2, 3, 4, 4}));
    Restart();
    EXPECT_EQ(Counts(3, 1.0f), (std::vector<uint32_t>{2, 4, 4}));

    // A later match replaces an earlier one; a name without the word is no match.
    auto* pLater = m_Scene.Def<LineRamp>("spawnrate");
    m_pDef->AddChild(pLater);
    m_pDef->Reset(nullptr);
    EXPECT_EQ(m_pDef->GetSpawnRateRamp(), pLater);
    m_pDef->DeleteRuntimeData();
    EXPECT_EQ(m_pDef->GetSpawnRateRamp(), nullptr);
    m_pDef->RemoveFromTree(1, 0);
}

TEST_F(VParticleEmitterTest, OutsideTheQualityRangeNothingRunsNotEvenTheInitialDelay)
{
    QualityWindows windows;
    OvWindowManagerBase::s_pInstance = &windows;
    if (OvVParticleWindowManager() != &windows)
        GTEST_SKIP() << "the application's window manager answers";
    m_pDef->GQRangeLower = 2;
    m_pDef->SpawnRate = 4.0f;
    m_pDef->InitialSpawnDelay = 0.5f;
    for (uint32_t q : {0u, 1u, 2u, 3u})
    {
        windows.SetQuality(q);
        Restart();
        // Frames of 0.25 s: the delay takes two, then one a frame.
        const std::vector<uint32_t> counts = Counts(4, 0.25f);
        if (q >= 2)
            EXPECT_EQ(counts, (std::vector<uint32_t>{0, 0, 1, 1})) << q;
        else
        {
            EXPECT_EQ(Sum(counts), 0u) << q;
            EXPECT_FLOAT_EQ(m_pEmitter->m_fInitialDelayLeft, 0.5f) << q;
        }
    }
    m_pDef->GQRangeLower = -1;
    m_pDef->GQRangeUpper = 1;
    windows.SetQuality(2);
    Restart();
    EXPECT_EQ(Sum(Counts(4, 0.25f)), 0u);
}

TEST_F(VParticleEmitterTest, TheSystemsRoomCutsTheCount)
{
    // A standard style below the emitter makes a container the room counts.
    auto* pStyleDef = m_Scene.Def<OvDefVParticleStyleStandard>("StandardDef");
    auto* pStandard = m_Scene.Style(pStyleDef, "Standard", m_pEmitter, m_Scene.Material("Spark"));
    pStandard->PostResetUpdate();
    OvVParticleTypeContainerBase* pContainer = pStandard->m_pTypeContainer;
    ASSERT_NE(pContainer, nullptr);
    m_pDef->SpawnRate = 20.0f;
    uint32_t uiFirst = 0;
    pContainer->AllocateParticles(uint32_t(pStandard->m_iPoolIndex), 2040, &uiFirst);
    Restart();
    EXPECT_EQ(Counts(1, 1.0f)[0], 8u);
    pContainer->AllocateParticles(uint32_t(pStandard->m_iPoolIndex), 8, &uiFirst);
    EXPECT_EQ(Counts(1, 1.0f)[0], 0u);
    m_pSystemDef->m_uiMaxParticles = 4000;
    EXPECT_EQ(Counts(1, 1.0f)[0], 20u);
}

TEST_F(VParticleEmitterTest, TriggersDelaysAndTheMissingSystemGateTheCount)
{
    m_pDef->SpawnRate = 4.0f;

    // The initial delay: nothing until used up, nor in that frame.
    m_pDef->InitialSpawnDelay = 0.5f;
    Restart();
    EXPECT_EQ(Counts(4, 0.25f), (std::vector<uint32_t>{0, 0, 1, 1}));
    m_pDef->InitialSpawnDelay = 0.0f;

    // Waiting for a trigger; the trigger restarts, then sets the flag; a reset waits again.
    m_pDef->WaitForTrigger = 1;
    Restart();
    EXPECT_EQ(Sum(Counts(4, 0.25f)), 0u);
    m_pEmitter->m_uiBaseFlags &= ~Bnf_Enabled;
    EXPECT_EQ(m_pEmitter->Trigger(nullptr), 1);
    EXPECT_TRUE(m_pEmitter->m_uiBaseFlags & Bnf_Enabled);
    EXPECT_EQ(Sum(Counts(4, 0.25f)), 4u);
    EXPECT_EQ(m_pEmitter->Reset(nullptr), 1);
    EXPECT_EQ(Sum(Counts(4, 0.25f)), 0u);
    m_pDef->WaitForTrigger = 0;

    // Nothing while the clock holds: the schedule stands still.
    Restart();
    m_pClock->m_bPaused = 1;
    EXPECT_EQ(Sum(Counts(4, 0.25f)), 0u);
    EXPECT_FLOAT_EQ(m_pEmitter->m_fSpawnCarry, 0.0f);
    m_pClock->m_iStepFrames = 1;
    EXPECT_EQ(Counts(1, 1.0f)[0], 4u) << "a single step runs";
    m_pClock->m_bPaused = 0;

    // Under no system there is no limit to read: nothing is spawned.
    auto* pLone = m_Scene.Make<OvSgVParticleEmitterNode>(m_pDef, "Lone");
    EXPECT_EQ(pLone->m_pSystem, nullptr);
    pLone->RestartSpawning();
    EXPECT_EQ(Sum(Counts(4, 1.0f, pLone)), 0u);
}

// --- Movement and hand-over -------------------------------------------------------------------

TEST_F(VParticleEmitterTest, TheMovementSmoothsTheVelocityAndFeedsOverDistanceEmission)
{
    m_pDef->EmitterVelocityDamping = 0.1f;
    m_pDef->SpawnOverDistance = 1;
    m_pDef->SpawnRate = 3.0f;
    m_pClock->m_fFrameTime = 0.5f;
    Restart();
    PlaceEmitter(m_pEmitter, Placed(1, 0, 0), Placed(0, 0, 0));
    EXPECT_EQ(Counts(1, 0.5f)[0], 0u) << "no distance measured yet";
    m_pEmitter->PostTransformUpdate();
    // D = (1, 0, 0), V = D / dt = (2, 0, 0): D + 0.1 (V - D).
    EXPECT_FLOAT_EQ(m_pEmitter->m_EmitterVelocity.x, 1.1f);
    EXPECT_FLOAT_EQ(m_pEmitter->m_fLastDistance, 1.0f);
    EXPECT_EQ(Counts(1, 0.5f)[0], 3u) << "the last frame's distance times the rate";

    // Nothing moves while the clock holds.
    PlaceEmitter(m_pEmitter, Placed(5, 0, 0), Placed(0, 0, 0));
    m_pClock->m_bPaused = 1;
    m_pEmitter->PostTransformUpdate();
    EXPECT_FLOAT_EQ(m_pEmitter->m_EmitterVelocity.x, 1.1f);
    m_pClock->m_bPaused = 0;

    // Standing still: the velocity is the zero movement and the distance 0.
    PlaceEmitter(m_pEmitter, Placed(5, 0, 0), Placed(5, 0, 0));
    m_pEmitter->PostTransformUpdate();
    EXPECT_EQ(m_pEmitter->m_EmitterVelocity.x, 0.0f);
    EXPECT_EQ(Counts(1, 0.5f)[0], 0u);
}

TEST_F(VParticleEmitterTest, TheHandOverAsksEveryStyleForTheFullCount)
{
    auto* pSecond = m_Scene.Make<CountingStyle>(m_Scene.Def<CountingStyleDef>("More"), "Second", m_pEmitter);
    m_pDef->SpawnRate = 6.0f;
    Restart();
    Counts(1, 0.5f);
    m_pEmitter->PostTransformUpdate();
    EXPECT_EQ(m_pStyle->m_Counts, (std::vector<uint32_t>{3}));
    EXPECT_EQ(pSecond->m_Counts, (std::vector<uint32_t>{3}));
    EXPECT_FLOAT_EQ(m_pStyle->m_fTimeStep, 0.5f);
    // A frame without a count asks nobody.
    m_pDef->SpawnRate = 0.0f;
    Counts(1, 0.5f);
    m_pEmitter->PostTransformUpdate();
    EXPECT_EQ(m_pStyle->m_Counts.size(), 1u);
}

// --- Spawn ---------------------------------------------------------------------------------------

TEST_F(VParticleEmitterTest, TheBoxSpawnTakesItsDrawsStepByStep)
{
    m_pDef->PosMin = {-1.0f, 0.0f, 2.0f, 0.0f};
    m_pDef->PosMax = {1.0f, 4.0f, 3.0f, 0.0f};
    m_pDef->VelMin = 1.0f;
    m_pDef->VelMax = 3.0f;
    m_pDef->RotMin = -2.0f;
    m_pDef->RotMax = 2.0f;
    m_pDef->SpawnFaceAxis3D = OV_VFACE_RANDOM;
    m_pEmitter->SpawnVelMultiplier = 0.5f;
    // Moving: this frame at (4, 0, 0), last frame at the origin.
    PlaceEmitter(m_pEmitter, Placed(4, 0, 0), Placed(0, 0, 0));
    const uint32_t n = 4, b = 2;
    StreamContainer container(b + n);
    m_pManager->m_uiRandomIndex = 5;
    m_pEmitter->Spawn(&container, 0, b, n);
    // 3 + 1 + 3 + 1 + 1 + 3 draws a particle, stream by stream.
    EXPECT_EQ(m_pManager->m_uiRandomIndex, 5 + 12 * n);
    const uint32_t positions = 5, rotations = positions + 3 * n, directions = rotations + n,
                   speeds = directions + 3 * n, spins = speeds + n, axes = spins + n;
    for (uint32_t j = 0; j < n; ++j)
    {
        const Row& p = container.m_Streams[0][b + j];
        const float t = float(j) / float(n);
        // The box point (x from the third draw) plus the way back to last frame.
        EXPECT_FLOAT_EQ(p.x, -1.0f + 2.0f * Table(positions + 3 * j + 2) + 4.0f - 4.0f * t) << j;
        EXPECT_FLOAT_EQ(p.y, 4.0f * Table(positions + 3 * j + 1)) << j;
        EXPECT_FLOAT_EQ(p.z, 2.0f + Table(positions + 3 * j)) << j;
        EXPECT_EQ(p.w, Table(rotations + j)) << j;

        const Row& v = container.m_Streams[1][b + j];
        Row d{-1.0f + 2.0f * Table(directions + 3 * j + 2), 1.0f, -1.0f + 2.0f * Table(directions + 3 * j), 0.0f};
        const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const float s = (1.0f + 2.0f * Table(speeds + j)) * 0.5f;
        EXPECT_NEAR(v.x, d.x / l * s, 1e-5f) << j;
        EXPECT_NEAR(v.y, d.y / l * s, 1e-5f) << j;
        EXPECT_NEAR(v.z, d.z / l * s, 1e-5f) << j;
        EXPECT_FLOAT_EQ(v.w, -2.0f + 4.0f * Table(spins + j)) << j;

        Row a{Table(axes + 3 * j + 2) - 0.5f, Table(axes + 3 * j + 1) - 0.49999991f, Table(axes + 3 * j) - 0.5f, 0};
        const float la = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
        const Row& a2 = container.m_Streams[4][b + j];
        EXPECT_NEAR(a2.x, a.x / la, 1e-5f) << j;
        EXPECT_NEAR(a2.y, a.y / la, 1e-5f) << j;
        // A0 = Y x A2, unit; A1 = A2 x A0: a right-handed frame.
        const Row& a0 = container.m_Streams[2][b + j];
        const Row& a1 = container.m_Streams[3][b + j];
        EXPECT_NEAR(a0.y, 0.0f, 1e-6f);
        EXPECT_NEAR(a0.x * a0.x + a0.z * a0.z, 1.0f, 1e-5f);
        EXPECT_NEAR(a0.y * a1.z - a0.z * a1.y, a2.x, 1e-5f);
    }
    // Rows outside the call are left alone.
    EXPECT_EQ(container.m_Streams[0][0].x, 0.0f);
    EXPECT_EQ(container.m_Streams[1][1].w, 0.0f);

    // Without the streams the steps take no draws; no rotation draws when off.
    StreamContainer bare(n, false);
    m_pDef->RandomSpawnRot = 0;
    m_pDef->VelMin = m_pDef->VelMax = 0.0f;
    m_pManager->m_uiRandomIndex = 0;
    m_pEmitter->Spawn(&bare, 0, 0, n);
    EXPECT_EQ(m_pManager->m_uiRandomIndex, 3 * n + n) << "positions and rotation speeds";
    EXPECT_EQ(bare.m_Streams[0][0].w, 0.0f);
}

TEST_F(VParticleEmitterTest, AFixedDirectionKeepsItsLengthInTheBoxAndIsNormalisedInTheRadial)
{
    auto* pRadialDef = m_Scene.Def<OvDefVParticleRadialEmitterNode>("RadialDef");
    auto* pRadial = m_Scene.Make<OvSgVParticleRadialEmitterNode>(pRadialDef, "Radial", m_pSystem);
    for (OvDefVParticleEmitterNode* pDef : {static_cast<OvDefVParticleEmitterNode*>(pRadialDef), m_pDef})
    {
        pDef->DirMin = pDef->DirMax = {0.0f, 2.0f, 0.0f, 0.0f};
        pDef->VelMin = pDef->VelMax = 1.0f;
    }
    StreamContainer box(3), radial(3);
    m_pEmitter->Spawn(&box, 0, 0, 3);
    pRadial->Spawn(&radial, 0, 0, 3);
    for (uint32_t j = 0; j < 3; ++j)
    {
        EXPECT_FLOAT_EQ(box.m_Streams[1][j].y, 2.0f);
        EXPECT_FLOAT_EQ(radial.m_Streams[1][j].y, 1.0f);
        EXPECT_EQ(radial.m_Streams[1][j].x, 0.0f);
    }

    // Zero speeds still add the emitter velocity and draw the spin.
    m_pDef->VelMin = m_pDef->VelMax = 0.0f;
    m_pDef->EmitterVelocity = 1;
    m_pDef->EmitterVelocityMul = 2.0f;
    m_pDef->RotMax = 1.0f;
    m_pEmitter->m_EmitterVelocity = {1.0f, 2.0f, 3.0f, 0.0f};
    m_pManager->m_uiRandomIndex = 0;
    m_pEmitter->Spawn(&box, 0, 0, 3);
    for (uint32_t j = 0; j < 3; ++j)
    {
        const Row& v = box.m_Streams[1][j];
        EXPECT_EQ(v.x, 2.0f);
        EXPECT_EQ(v.y, 4.0f);
        EXPECT_EQ(v.z, 6.0f);
        EXPECT_EQ(v.w, Table(3 * 3 + 3 + j));
    }
}

TEST_F(VParticleEmitterTest, DirectionsTurnWithTheEmitterWithoutItsScale)
{
    // A quarter turn about Y, scaled by 2: X -> -Z, Z -> X.
    OvMatrix44 turned;
    turned.SetRow(0, {0.0f, 0.0f, -2.0f});
    turned.SetRow(1, {0.0f, 2.0f, 0.0f});
    turned.SetRow(2, {2.0f, 0.0f, 0.0f});
    PlaceEmitter(m_pEmitter, turned, turned);
    m_pDef->DirMin = m_pDef->DirMax = {1.0f, 0.0f, 0.0f, 0.0f};
    m_pDef->VelMin = m_pDef->VelMax = 1.0f;
    m_pDef->PosMin = m_pDef->PosMax = {1.0f, 0.0f, 0.0f, 0.0f};
    StreamContainer box(1);
    m_pEmitter->Spawn(&box, 0, 0, 1);
    EXPECT_NEAR(box.m_Streams[1][0].z, -1.0f, 1e-6f);
    EXPECT_NEAR(box.m_Streams[1][0].x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(box.m_Streams[0][0].z, -2.0f) << "positions take the full matrix";

    // An axis scaled to nothing leaves that column as it is: directions stay finite.
    OvMatrix44 flat;
    flat.SetRow(0, {0.0f, 0.0f, 0.0f});
    PlaceEmitter(m_pEmitter, flat, flat);
    m_pDef->DirMin = m_pDef->DirMax = {1.0f, 1.0f, 0.0f, 0.0f};
    m_pEmitter->Spawn(&box, 0, 0, 1);
    EXPECT_EQ(box.m_Streams[1][0].x, 0.0f);
    EXPECT_FLOAT_EQ(box.m_Streams[1][0].y, 1.0f);
    EXPECT_TRUE(std::isfinite(box.m_Streams[1][0].z));

    // In system space the local matrix places and nothing turns the direction.
    m_pSystemDef->SystemSpace = 1;
    m_pEmitter->m_LocalToWorld = Placed(0, 7, 0);
    m_pEmitter->Spawn(&box, 0, 0, 1);
    EXPECT_FLOAT_EQ(box.m_Streams[0][0].y, 7.0f);
    EXPECT_FLOAT_EQ(box.m_Streams[1][0].x, 1.0f);
}

TEST_F(VParticleEmitterTest, FaceAxesFollowTheTable)
{
    struct Case
    {
        uint32_t uiAxis;
        Row a0, a1, a2;
    };
    const Row X{1, 0, 0, 0}, Y{0, 1, 0, 0}, Z{0, 0, 1, 0}, nX{-1, 0, 0, 0}, nY{0, -1, 0, 0}, nZ{0, 0, -1, 0};
    const Case cases[] = {{OV_VFACE_POS_X, nZ, Y, X}, {OV_VFACE_POS_Y, X, nZ, Y}, {OV_VFACE_POS_Z, X, Y, Z},
                          {OV_VFACE_NEG_X, Z, Y, nX}, {OV_VFACE_NEG_Y, X, Z, nY}, {OV_VFACE_NEG_Z, nX, Y, nZ}};
    const auto same = [](const Row& a, const Row& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; };
    for (const Case& c : cases)
    {
        m_pDef->SpawnFaceAxis3D = c.uiAxis;
        StreamContainer box(2);
        m_pEmitter->Spawn(&box, 0, 0, 2);
        EXPECT_TRUE(same(box.m_Streams[2][1], c.a0)) << c.uiAxis;
        EXPECT_TRUE(same(box.m_Streams[3][1], c.a1)) << c.uiAxis;
        EXPECT_TRUE(same(box.m_Streams[4][1], c.a2)) << c.uiAxis;
    }
    // "Use DirMinMax" and values past the table write nothing.
    for (uint32_t uiAxis : {0u, 8u})
    {
        m_pDef->SpawnFaceAxis3D = uiAxis;
        StreamContainer box(1);
        box.m_Streams[4][0] = {9, 9, 9, 9};
        m_pEmitter->Spawn(&box, 0, 0, 1);
        EXPECT_EQ(box.m_Streams[4][0].x, 9.0f) << uiAxis;
    }
}

TEST_F(VParticleEmitterTest, TheRadialEmitterPlacesOnItsShellInEachParticlesFrame)
{
    auto* pDef = m_Scene.Def<OvDefVParticleRadialEmitterNode>("RadialDef");
    auto* pRadial = m_Scene.Make<OvSgVParticleRadialEmitterNode>(pDef, "Radial", m_pSystem);
    PlaceEmitter(pRadial, Placed(0, 5, 0), Placed(0, 5, 0));
    pDef->RadiusMin = pDef->RadiusMax = 1.0f;
    pDef->RadialOrientation = 1;
    pDef->SpawnFaceAxis3D = OV_VFACE_POS_Z;
    const uint32_t n = 8;
    StreamContainer shell(n);
    m_pManager->m_uiRandomIndex = 0;
    pRadial->Spawn(&shell, 0, 0, n);
    // Frames 2, positions 4, rotations 1, spins 1 (zero speeds) a particle.
    EXPECT_EQ(m_pManager->m_uiRandomIndex, 8 * n);
    for (uint32_t j = 0; j < n; ++j)
    {
        const Row& p = shell.m_Streams[0][j];
        EXPECT_NEAR(std::sqrt(p.x * p.x + (p.y - 5.0f) * (p.y - 5.0f) + p.z * p.z), 1.0f, 1e-5f) << j;
        // The outward direction is the frame's N, the face axis of "+Z".
        const Row& N = shell.m_Streams[4][j];
        EXPECT_NEAR(N.x, p.x, 1e-5f) << j;
        EXPECT_NEAR(N.y, p.y - 5.0f, 1e-5f) << j;
        const float lat = 0.017453292f * 180.0f * Table(2 * j);
        EXPECT_NEAR(N.y, std::cos(lat), 1e-5f) << j;
    }

    // At the +Y pole T and B are zero.
    pDef->PolarLatMax = 0.0f;
    pRadial->Spawn(&shell, 0, 0, n);
    for (uint32_t j = 0; j < n; ++j)
    {
        EXPECT_NEAR(shell.m_Streams[0][j].y, 6.0f, 1e-6f);
        EXPECT_EQ(shell.m_Streams[2][j].x, 0.0f);
        EXPECT_EQ(shell.m_Streams[3][j].z, 0.0f);
        EXPECT_FLOAT_EQ(shell.m_Streams[4][j].y, 1.0f);
    }

    // A spawn far beyond any stack size keeps its frames on the heap.
    const uint32_t uiLarge = 300000;
    StreamContainer large(uiLarge, false);
    pRadial->Spawn(&large, 0, 0, uiLarge);
    EXPECT_NEAR(large.m_Streams[0][uiLarge - 1].y, 6.0f, 1e-6f);
}
