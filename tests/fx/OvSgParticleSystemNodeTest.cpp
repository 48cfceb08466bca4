// The particle system node: its pools, the lists its emitters and affectors
// join, its update and render, Advance, stop-trigger, reset and lifetime.
#include <cmath>
#include <limits>

#include "OvParticleTestSupport.h"
#include "fx/OvDefBasicParticleNode.h"
#include "fx/OvSgBasicParticleNode.h"
#include "core/OvBoundingBox.h"
#include "core/OvMatrix44.h"
#include "render/OvEntityStandIns.h"
#include "core/OvDebugLineSink.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

using fxtest::Log;

namespace
{
// Builds a small particle scene for each test and judges the system mostly by the lines its parts
// write to one shared log. SetUp makes the definitions, a test makes instances from them with
// MakeSystem and m_Scene.Make, and the recording pools and emitters then log each call they get.
// Counts of lines therefore carry the meaning: ten pools give ten lines, and an emitter adds one.
// Since the log only grows, a test clears it just before the step it wants to measure.
class ParticleSystemTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        // The log outlives a single test, so lines left by the one before would spoil the counts.
        Log().clear();
        // This is the step of a normal frame, seen later as 0.020000 in the log lines and as 0.02
        // from GetTimeStep.
        m_App.m_fFrameTime = 0.02f;
        m_pSystemDef = m_Scene.Def<OvDefParticleSystemNode>("System");
        m_pEmitterDef = m_Scene.Def<fxtest::RecordingEmitterDef>("Emitter");
        m_pTypeDef = m_Scene.Def<OvDefBasicParticleNode>("Type");
        m_pForceDef = m_Scene.Def<OvDefParticleForceBase>("Force");
    }

    OvSgParticleSystemNode* MakeSystem(const char* pcName = "System", OvSgNode* pParent = nullptr)
    {
        return m_Scene.Make<OvSgParticleSystemNode>(m_pSystemDef, pcName, pParent);
    }

    OvTestApplication m_App;
    // Members are built in this order and destroyed in reverse, so the scene goes before the
    // prototypes and the application it was given. The 10 is the number of pools the tests count
    // on.
    fxtest::PrototypeSwap m_Prototypes{10};
    fxtest::Scene m_Scene{m_App};
    // The definitions are null until SetUp asks the scene for them; the fixture itself deletes
    // none of them.
    OvDefParticleSystemNode* m_pSystemDef = nullptr;
    fxtest::RecordingEmitterDef* m_pEmitterDef = nullptr;
    OvDefBasicParticleNode* m_pTypeDef = nullptr;
    OvDefParticleForceBase* m_pForceDef = nullptr;
};
}  // namespace

TEST_F(ParticleSystemTest, ANewSystemHasOnePoolPerPrototypeInOrderOwnedAndGrowingBy16)
{
    // Set before the system is made, because the pools already exist when MakeSystem returns and
    // each is expected to carry this hint.
    m_pSystemDef->m_iPoolSizeHint = 77;
    OvSgParticleSystemNode* pSystem = MakeSystem();
    ASSERT_EQ(pSystem->m_Pools.GetCount(), 10u);
    for (uint32_t i = 0; i < 10; ++i)
    {
        // The unchecked cast holds because the swapped-in prototypes are recording pools and the
        // system makes its own pools from them.
        auto* pPool = static_cast<fxtest::RecordingPool*>(pSystem->GetPool(i));
        ASSERT_NE(pPool, nullptr);
        EXPECT_NE(pPool, &m_Prototypes.m_Prototypes[i]) << "a fresh pool, not the prototype";
        // The tag passes from prototype to pool, so tag i at index i proves that the order was
        // kept.
        EXPECT_EQ(pPool->m_iTag, int(i));
        EXPECT_EQ(pPool->m_pOwner, pSystem);
        EXPECT_EQ(pPool->m_uiGrowStep, 16u);
        EXPECT_EQ(pPool->m_iSizeHint, 77);
        EXPECT_EQ(pPool->GetLiveCount(), 0u);
    }
    EXPECT_EQ(pSystem->m_fFixedStep, 0.1f);
    EXPECT_EQ(pSystem->CallBaseOnStopTrigger, 1u);
    // No bounds exist until ComputeBounds runs, so callers must expect null here.
    EXPECT_EQ(pSystem->GetParticleBounds(), nullptr);
}

TEST_F(ParticleSystemTest, AffectorsJoinTheNearestSystemOrTheGlobalLists)
{
    OvParticleManager* pManager = OvParticleManager::Get();
    OvSgParticleSystemNode* pSystem = MakeSystem();
    auto* pEmitter = m_Scene.Make<OvSgParticleEmitterNode>(m_pEmitterDef, "Emitter", pSystem);
    // The parent is the emitter, not the system, so the search has to climb two levels: Local,
    // Emitter, System.
    auto* pLocal = m_Scene.Make<OvSgParticleForceBase>(m_pForceDef, "Local", pEmitter);
    auto* pGlobal = m_Scene.Make<OvSgParticleForceBase>(m_pForceDef, "Global");
    auto* pVolumeDef = m_Scene.Def<OvDefParticleAttributeVolumeBase>("Volume");
    // Placed below the system on purpose: the attribute volume must still end up in the manager's
    // list, while the collision node beside it joins the system's.
    auto* pVolume = m_Scene.Make<OvSgParticleAttributeVolumeBase>(pVolumeDef, "Volume", pSystem);
    auto* pCollDef = m_Scene.Def<OvDefParticleCollBase>("Coll");
    auto* pColl = m_Scene.Make<OvSgParticleCollBase>(pCollDef, "Coll", pSystem);
    auto* pAntiDef = m_Scene.Def<OvDefParticleAntiCollisionBase>("Anti");
    auto* pAnti = m_Scene.Make<OvSgParticleAntiCollisionBase>(pAntiDef, "Anti");

    EXPECT_EQ(pEmitter->m_pSystem, pSystem);
    EXPECT_EQ(pSystem->GetEmitter(0), pEmitter);
    EXPECT_EQ(pLocal->m_pSystem, pSystem);
    ASSERT_EQ(pSystem->m_LocalForces.GetCount(), 1u);
    EXPECT_EQ(pSystem->m_LocalForces.Get(0), pLocal);
    EXPECT_EQ(pGlobal->m_pSystem, nullptr);
    ASSERT_EQ(pManager->m_GlobalForces.GetCount(), 1u);
    EXPECT_EQ(pManager->m_GlobalForces.Get(0), pGlobal);
    EXPECT_EQ(pVolume->m_pSystem, nullptr) << "attribute volumes are always global";
    ASSERT_EQ(pManager->m_GlobalAttributeVolumes.GetCount(), 1u);
    EXPECT_EQ(pManager->m_GlobalAttributeVolumes.Get(0), pVolume);
    EXPECT_EQ(pSystem->m_LocalCollisions.Get(0), pColl);
    EXPECT_EQ(pManager->m_GlobalCollisions.GetCount(), 0u);
    EXPECT_EQ(pManager->m_GlobalAntiCollisions.Get(0), pAnti);
    EXPECT_EQ(pSystem->m_LocalAntiCollisions.GetCount(), 0u);

    // Going, an affector leaves its list; the system going leaves no owner behind.
    pGlobal->RemoveFromTree(1, 0);
    // The scene's lists must let go of the pointer before the release, or they would keep an entry
    // for a node that has gone. Erasing needs a valid position, so the node has to be in both
    // lists, as a held root is.
    m_Scene.m_Held.erase(std::find(m_Scene.m_Held.begin(), m_Scene.m_Held.end(), pGlobal));
    m_Scene.m_Roots.erase(std::find(m_Scene.m_Roots.begin(), m_Scene.m_Roots.end(), pGlobal));
    OvNodeBase::Release(pGlobal);
    // Removal is deferred, so the queue is flushed before the global list is counted.
    OvDrainListedNodes([this] { m_App.FlushDeferred(); }, {});
    m_App.FlushDeferred();
    EXPECT_EQ(pManager->m_GlobalForces.GetCount(), 0u);
    // The children outlive this call and are read right after it; only their pointers back to the
    // system are cleared.
    pSystem->DeleteRuntimeData();
    EXPECT_EQ(pLocal->m_pSystem, nullptr);
    EXPECT_EQ(pEmitter->m_pSystem, nullptr);
}

TEST_F(ParticleSystemTest, UpdateRunsAfterTheChildrenAdvancesEveryPoolAndTheRunningTime)
{
    OvSgParticleSystemNode* pSystem = MakeSystem();
    auto* pEmitter = m_Scene.Make<OvSgParticleEmitterNode>(m_pEmitterDef, "Emitter", pSystem);
    // Cleared by hand so that the flag can be set again only by the system's own update.
    pEmitter->m_uiBaseFlags &= ~Bnf_ActiveUpdate;
    pSystem->Update();
    EXPECT_TRUE(pEmitter->m_uiBaseFlags & Bnf_ActiveUpdate) << "the system switches its emitters' updates on";
    // The first update has already added 0.02 to the running time; only its log lines are dropped.
    // The frame below brings the time to 0.04.
    Log().clear();
    m_App.m_SceneRoots.push_back(pSystem);
    m_App.RunFrame();
    // One emitter line and ten pool lines. The emitter's line comes first because children update
    // before the system moves its pools.
    ASSERT_EQ(Log().size(), 11u);
    EXPECT_EQ(Log()[0], "emitter Emitter 0.020000");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Log()[size_t(i) + 1], "UpdateAll " + std::to_string(i) + " System 0.020000");
    EXPECT_FLOAT_EQ(pSystem->m_fRunningTime, 0.04f);

    // Switched off, neither the update nor the render does anything; back on, both go on.
    OvParticleManager::Get()->m_uiDisableParticles = 1;
    Log().clear();
    pSystem->Update();
    pSystem->Render();
    EXPECT_TRUE(Log().empty());
    EXPECT_FLOAT_EQ(pSystem->m_fRunningTime, 0.04f);
    OvParticleManager::Get()->m_uiDisableParticles = 0;
    pSystem->Update();
    pSystem->Render();
    // Ten pool updates and ten pool renders. Calling Update directly does not run the emitter, so
    // no eleventh update line appears.
    EXPECT_EQ(Log().size(), 20u);
    EXPECT_FLOAT_EQ(pSystem->m_fRunningTime, 0.06f);
}

TEST_F(ParticleSystemTest, RenderCullsTheWholeSystemByItsBoundsWhileCullRenderIsSet)
{
    OvCameraManager* pCameras = OvCameraManager::Get();
    ASSERT_NE(pCameras, nullptr);
    // The test takes its own reference to the camera and gives it back at the end.
    auto* pCamera = new OvSgCameraNode;
    pCamera->AddRef();
    pCameras->SetActiveCamera(pCamera);
    // One view plane: inside where x >= 0.
    OvPlaneSet& rPlanes = const_cast<OvPlaneSet&>(*pCamera->GetViewPlanes());
    // The camera's planes are replaced by a single one, so that visibility depends on x alone.
    rPlanes = OvPlaneSet();
    rPlanes.AddPlane(1.0f, 0.0f, 0.0f, 0.0f);

    OvSgParticleSystemNode* pSystem = MakeSystem();
    auto* pEmitter = m_Scene.Make<OvSgParticleEmitterNode>(m_pEmitterDef, "Emitter", pSystem);
    auto* pPool = static_cast<fxtest::RecordingPool*>(pSystem->GetPool(2));
    pPool->m_Live.emplace_back();
    // With a larger scale of 2 the box runs from -12 to -8 in x, wholly on the hidden side of the
    // plane.
    pPool->m_Live.back().m_Position = OvVector3(-10, 0, 0);
    pPool->m_Live.back().m_Scale = OvVector3(1, 2, 0);

    struct Case
    {
        const char* pcName;
        uint32_t uiCullRender;
        bool bBounds;
        bool bCullingOff;
        bool bDrawn;
        bool bEmitterRender;
    };
    // The last case must be one with bounds, since the checks after the loop read what it leaves
    // behind.
    const Case aCases[] = {
        {"no CullRender: drawn, emitter untouched", 0, true, false, true, false},
        {"CullRender without bounds: drawn, emitter untouched", 1, false, false, true, false},
        {"behind the plane: nothing, emitters hidden", 1, true, false, false, false},
        {"culling switched off: drawn, emitters shown", 1, true, true, true, true},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        pSystem->CullRender = c.uiCullRender;
        // Each case starts without bounds, and the pointer is set to null because the system goes
        // on using it. Deleting null in the first case does nothing.
        delete pSystem->m_pBounds;
        pSystem->m_pBounds = nullptr;
        if (c.bBounds)
            pSystem->ComputeBounds();
        pCameras->m_uiFlags = c.bCullingOff ? OV_CAMERA_FLAG_CULLING_OFF : 0u;
        // Cleared for each case, so a set flag afterwards can only come from Render.
        pEmitter->m_uiBaseFlags &= ~Bnf_ActiveRender;
        Log().clear();
        pSystem->Render();
        EXPECT_EQ(Log().size(), c.bDrawn ? 10u : 0u);
        EXPECT_EQ((pEmitter->m_uiBaseFlags & Bnf_ActiveRender) != 0, c.bEmitterRender);
    }
    // The bounds: the record's position, plus its owner's translation, widened by
    // the larger of its x and y scale.
    ASSERT_NE(pSystem->GetParticleBounds(), nullptr);
    // The system stands at the origin, so x is -10 - 2 = -12 and the upper y is 0 + 2 = 2.
    EXPECT_EQ(pSystem->GetParticleBounds()->vMin2.x, -12.0f);
    EXPECT_EQ(pSystem->GetParticleBounds()->vMax2.y, 2.0f);

    // Update refreshes the bounds while CullRender is set: moved into view, drawn.
    pCameras->m_uiFlags = 0;
    pPool->m_Live.back().m_Position = OvVector3(10, 0, 0);
    // Without this update the old box, -12 to -8, would still hide the system; the new one runs
    // from 8 to 12.
    pSystem->Update();
    Log().clear();
    pSystem->Render();
    EXPECT_EQ(Log().size(), 10u);
    EXPECT_TRUE(pEmitter->m_uiBaseFlags & Bnf_ActiveRender);

    // The manager must forget the camera before the reference is released.
    pCameras->SetActiveCamera(nullptr);
    OvNodeBase::Release(pCamera);
}

TEST_F(ParticleSystemTest, AdvanceRunsWholeFixedStepsOfEmittersThenSystem)
{
    OvSgParticleSystemNode* pSystem = MakeSystem();
    m_Scene.Make<OvSgParticleEmitterNode>(m_pEmitterDef, "Emitter", pSystem);
    Log().clear();
    pSystem->Advance(1.0f, 0.1f);
    // 1.0 / 0.1 gives ten steps, each with one emitter line and ten pool lines: 110.
    ASSERT_EQ(Log().size(), 110u);
    // Each stride of 11 is one whole step, which shows that emitters and pools alternate step by
    // step instead of each running all ten steps at once.
    for (size_t i = 0; i < Log().size(); i += 11)
    {
        EXPECT_EQ(Log()[i], "emitter Emitter 0.100000");
        EXPECT_EQ(Log()[i + 1], "UpdateAll 0 System 0.100000");
    }
    EXPECT_EQ(pSystem->m_bStepping, 0);
    EXPECT_EQ(pSystem->GetTimeStep(), 0.02f) << "the node's own step once the run is over";

    struct Case
    {
        float fTime;
        float fStep;
        size_t uiLines;
        float fFixedStep;
    };
    // The last column tells a refused step from an accepted one. Zero, negative and NaN steps
    // leave the 0.1 set before the call, while 0.25 is stored although a negative time runs no
    // steps. The tiny step would ask for about 1e30 rounds, and the cap makes that 10,000 x 11 =
    // 110,000 lines.
    const Case aCases[] = {
        {0.05f, 0.1f, 0, 0.1f},        // none, but the step is kept
        {1.0f, 0.0f, 0, 0.1f},         // a step of 0 does nothing
        {1.0f, -0.5f, 0, 0.1f},        // nor a negative one
        {1.0f, std::numeric_limits<float>::quiet_NaN(), 0, 0.1f},
        {-3.0f, 0.25f, 0, 0.25f},      // negative time: no steps
        {1.0f, 1e-30f, 110000, 1e-30f},   // capped at 10,000 steps
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.fStep);
        // Put back each time, so that a step accepted in one case cannot pass for the result of
        // the next.
        pSystem->m_fFixedStep = 0.1f;
        Log().clear();
        pSystem->Advance(c.fTime, c.fStep);
        EXPECT_EQ(Log().size(), c.uiLines);
        EXPECT_EQ(pSystem->m_fFixedStep, c.fFixedStep);
    }
    // A disabled system does not advance.
    pSystem->m_uiBaseFlags &= ~Bnf_Enabled;
    Log().clear();
    pSystem->Advance(1.0f, 0.1f);
    EXPECT_TRUE(Log().empty());
}

TEST_F(ParticleSystemTest, TriggerStopTriggerResetAndTheLongestLifetime)
{
    OvSgParticleSystemNode* pSystem = MakeSystem();
    auto* pEmitter = m_Scene.Make<OvSgParticleEmitterNode>(m_pEmitterDef, "Emitter", pSystem);
    m_pTypeDef->MaxLife = 2.0f;
    m_pTypeDef->MaxDeath = 0.5f;
    m_Scene.Make(m_pTypeDef, "Type", pEmitter);
    m_Scene.Make(m_pForceDef, "Local", pSystem);
    // The longest life and the longest death add up, 2.0 + 0.5, and the type is found through the
    // emitter above it.
    EXPECT_FLOAT_EQ(pSystem->GetMaxParticleLifetime(), 2.5f);
    EXPECT_EQ(m_Scene.Make<OvSgParticleSystemNode>(m_pSystemDef, "Empty")->GetMaxParticleLifetime(), 0.0f);

    Log().clear();
    // With 0 the stop reaches the emitters but the system itself stays enabled; with 1, below, it
    // also loses its trigger flags.
    pSystem->CallBaseOnStopTrigger = 0;
    EXPECT_EQ(pSystem->StopTrigger(nullptr), 1);
    EXPECT_EQ(Log(), std::vector<std::string>{"emitter stop Emitter"});
    EXPECT_TRUE(pSystem->m_uiBaseFlags & Bnf_Enabled);
    pSystem->CallBaseOnStopTrigger = 1;
    pSystem->StopTrigger(nullptr);
    EXPECT_EQ(pSystem->m_uiBaseFlags & Bnf_TriggerMask, 0u);
    // Set by hand to show that Trigger lifts a pause as well as setting every bit of the trigger
    // mask.
    pSystem->m_uiBaseFlags |= Bnf_Paused;
    Log().clear();
    pSystem->Trigger(nullptr);
    EXPECT_EQ(pSystem->m_uiBaseFlags & (Bnf_TriggerMask | Bnf_Paused), Bnf_TriggerMask);
    EXPECT_EQ(Log(), std::vector<std::string>{"emitter trigger Emitter"});

    pSystem->m_fRunningTime = 3.0f;
    pSystem->m_bStepping = 1;
    Log().clear();
    EXPECT_EQ(pSystem->Reset(nullptr), 1);
    EXPECT_EQ(pSystem->m_fRunningTime, 0.0f);
    EXPECT_EQ(pSystem->m_bStepping, 0);
    // Ten pools cleared, then one emitter reset: here the pools come first, the reverse of the
    // update order.
    ASSERT_EQ(Log().size(), 11u);
    EXPECT_EQ(Log()[0], "Clear 0");
    EXPECT_EQ(Log()[10], "emitter reset Emitter");
    EXPECT_EQ(pSystem->m_LocalForces.GetCount(), 1u) << "local affectors stay";

    // The world box of the system: the cube of half-size 1 around its origin.
    pSystem->WorldMatrix().SetRow(3, OvVector3(5, 0, 0));
    OvBoundingBox box(OvVector3(0, 0, 0), OvVector3(0, 3, 0));
    EXPECT_EQ(pSystem->GetBoundingBox(box), 1);
    // The box passed in counts as local to the system. The cube's -1 to 1 in x moves by 5 to 4 and
    // 6, and the passed x of 0 does not pull the minimum down to 0. In y the passed 3 exceeds the
    // cube's 1 and wins.
    EXPECT_EQ(box.vMin2.x, 4.0f);
    EXPECT_EQ(box.vMax2.x, 6.0f);
    EXPECT_EQ(box.vMax2.y, 3.0f);
    EXPECT_EQ(box.vMin2.z, -1.0f);
}

TEST_F(ParticleSystemTest, DeletingTheRuntimeDataClearsReleasesAndDeletesEveryPool)
{
    OvSgParticleSystemNode* pSystem = MakeSystem();
    pSystem->ComputeBounds();
    Log().clear();
    pSystem->DeleteRuntimeData();
    // Two lines for each pool, in pairs: a pool is cleared and released before the next one is
    // touched.
    ASSERT_EQ(Log().size(), 20u);
    EXPECT_EQ(Log()[0], "Clear 0");
    EXPECT_EQ(Log()[1], "Release 0");
    EXPECT_EQ(pSystem->m_Pools.GetCount(), 0u);
    EXPECT_EQ(pSystem->GetParticleBounds(), nullptr);
}

TEST_F(ParticleSystemTest, DebugRenderDrawsThePoolsTheMarkerAndTheBoundsWhileEnabled)
{
    struct Lines : OvDebugLineSink
    {
        void DrawLineList(uint32_t uiColour, const OvVector3*, uint32_t uiCount) override
        {
            // Two points make a line, so one colour is stored for each line, however the lines are
            // spread over calls.
            m_Colours.insert(m_Colours.end(), uiCount / 2, uiColour);
        }
        std::vector<uint32_t> m_Colours;
    } lines;
    // The sink lives on this function's stack, so the previous one is kept and put back at the
    // end.
    OvDebugLineSink* pPreviousSink = SetDebugLineSink(&lines);
    OvDebugTextStandIn& rText = OvGetDebugTextStandIn();
    rText = OvDebugTextStandIn();
    rText.m_bRecording = true;
    OvSgParticleSystemNode* pSystem = MakeSystem();
    pSystem->WorldMatrix().SetRow(3, OvVector3(1, 2, 3));
    auto* pPool = static_cast<fxtest::RecordingPool*>(pSystem->GetPool(0));
    pPool->m_Live.emplace_back();
    pSystem->ComputeBounds();
    Log().clear();

    pSystem->DebugRender();
    EXPECT_EQ(Log().size(), 10u);
    EXPECT_EQ(Log()[0], "DebugDraw 0");
    ASSERT_EQ(rText.m_Entries.size(), 1u);
    // The marker is a single byte, built from a char so that it compares as one character.
    EXPECT_EQ(rText.m_Entries[0].m_Text, std::string(1, char(0xEF)));
    EXPECT_EQ(rText.m_Entries[0].m_uiColour, 0xFFFFFFFFu);
    EXPECT_EQ(rText.m_Entries[0].m_iMode, 4);
    EXPECT_TRUE(rText.m_Entries[0].m_bWorld);
    EXPECT_EQ(rText.m_Entries[0].m_Point.z, 3.0f);
    EXPECT_EQ(lines.m_Colours, std::vector<uint32_t>(12, 0xFFFFFFFFu)) << "the bounds' twelve edges in white";

    pSystem->m_uiBaseFlags &= ~Bnf_Enabled;
    Log().clear();
    pSystem->DebugRender();
    EXPECT_TRUE(Log().empty());
    // Still the one entry from the first call, so the disabled system added no marker.
    EXPECT_EQ(rText.m_Entries.size(), 1u);
    SetDebugLineSink(pPreviousSink);
    rText = OvDebugTextStandIn();
}
