// Particle systems in frames of the real window manager: the pools are updated
// in the scene update after the emitters, and write their geometry in the
// window's render; windows drawing shadow maps or off-screen views get nothing.
// Then a project written here is loaded through the project loader into the
// running application with the particle manager opened among the others; and,
// with the real pools and primitive manager at 0.1 s frames, a loaded system
// with a generic emitter at ten a second spawns, ages, removes and draws Basic
// particles as worked out by hand.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "OvClassicParticleTestSupport.h"
#include "fx/OvParticleCollision.h"
#include "fx/classic/OvDefRain.h"
#include "fx/classic/OvDefOrientatedParticleNode.h"
#include "fx/classic/OvDefRipples.h"
#include "fx/classic/OvDefTracerParticleNode.h"
#include "fx/classic/OvParticleContainerOrientated.h"
#include "fx/classic/OvParticleContainerTracer.h"
#include "fx/classic/OvSgOrientatedParticleNode.h"
#include "fx/classic/OvSgTracerParticleNode.h"
#include "render/OvDefRuntimeEntityNode.h"
#include "render/OvEntityManager.h"
#include "render/OvEntityStandIns.h"
#include "render/OvResEntity.h"
#include "render/OvSgEntityNode.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvWindowTestFixture.h"
#include "runtime/OvFileManager.h"
#include "world/OvDefProjectNode.h"
#include "world/OvProjectManager.h"
#include "world/OvWorkspaceManager.h"

namespace fs = std::filesystem;

namespace
{
class ParticleFrameTest : public FrameTest
{
protected:
    void SetUp() override
    {
        if (m_bRecordingPools)
            m_Prototypes.emplace(10);
        FrameTest::SetUp();
        fxtest::Log().clear();
        m_pWindow = AddWindow("Default");
        m_pScene = m_pScenes->CreateScene();
        m_Held.push_back(m_pScene);   // CreateScene's reference
        m_pScene->SetName("Scene");
        m_pScene->m_uiBaseFlags &= ~Bnf_ResetPending;
        m_pWindow->AddScene(m_pScene);
    }
    void TearDown() override
    {
        m_pScene->RemoveFromTree(1, 0);
        FrameTest::TearDown();
    }

    // The particle log entries, the frame's own entries left out.
    static std::vector<std::string> ParticleLog()
    {
        std::vector<std::string> out;
        for (const std::string& s : fxtest::Log())
        {
            if (s.rfind("UpdateAll 0", 0) == 0 || s.rfind("BuildGeometry 0", 0) == 0 || s.rfind("emitter E", 0) == 0)
                out.push_back(s.substr(0, s.find(' ', s.find(' ') + 1)));
        }
        return out;
    }

    bool m_bRecordingPools = true;   // recording prototypes in place of the real pools
    std::optional<fxtest::PrototypeSwap> m_Prototypes;
    frametest::RecordingWindow* m_pWindow = nullptr;
    OvSgSceneNode* m_pScene = nullptr;
};
}  // namespace

TEST_F(ParticleFrameTest, PoolsUpdateAfterTheEmittersAndDrawInTheWindowsRender)
{
    auto* pSystemDef = Hold(new OvDefParticleSystemNode);
    pSystemDef->SetName("SystemDef");
    auto* pEmitterDef = Hold(new fxtest::RecordingEmitterDef);
    OvSgNode* pSystem = pSystemDef->CreateInstance(0, "System", m_pScene, 0);
    m_Held.push_back(pSystem);
    OvSgNode* pEmitter = pEmitterDef->CreateInstance(0, "Emitter", pSystem, 0);
    m_Held.push_back(pEmitter);
    pSystem->m_uiBaseFlags &= ~Bnf_ResetPending;
    pEmitter->m_uiBaseFlags &= ~Bnf_ResetPending;

    RunFrames(2);
    const std::vector<std::string> expected = {"emitter Emitter", "UpdateAll 0", "BuildGeometry 0",
                                               "emitter Emitter", "UpdateAll 0", "BuildGeometry 0"};
    EXPECT_EQ(ParticleLog(), expected);

    struct Case
    {
        const char* pcName;
        uint32_t uiFlags;
        uint32_t uiBaseFlags;
    };
    const Case aCases[] = {{"shadow map", OV_WINDOW_SHADOW_MAP, 0}, {"off-screen", 0, OV_WINDOW_BASE_OFFSCREEN}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        const uint32_t uiFlags = m_pWindow->GetFlags();
        const uint32_t uiBase = m_pWindow->m_uiBaseFlags;
        m_pWindow->SetFlags(c.uiFlags, c.uiFlags);
        m_pWindow->m_uiBaseFlags |= c.uiBaseFlags;
        fxtest::Log().clear();
        RunFrames(1);
        EXPECT_EQ(ParticleLog(), (std::vector<std::string>{"emitter Emitter", "UpdateAll 0"}));
        m_pWindow->SetFlags(uiFlags, 0xFFFFFFFFu);
        m_pWindow->m_uiBaseFlags = uiBase;
    }
    EXPECT_FALSE(Filtered("render Default").empty());
    pSystem->RemoveFromTree(1, 0);
}

namespace
{
// The project loader's managers and the particle manager join the application's
// manager list; the particle manager is opened and cached as the others are.
class ParticleProjectTest : public ParticleFrameTest
{
protected:
    void SetUp() override
    {
        ParticleFrameTest::SetUp();
        m_pParticles = OvParticleManager::Get();
        m_pProjects = OvProjectManager::Get();
        m_pWorkspaces = OvWorkspaceManager::Get();
        m_pFiles = OvFileManager::Get();
        ASSERT_TRUE(m_pParticles && m_pProjects && m_pWorkspaces && m_pFiles);
        AppendManagers({m_pParticles, m_pProjects, m_pWorkspaces, m_pFiles});
        ASSERT_EQ(m_pParticles->Open(), 1);
        m_pParticles->m_uiManagerFlags |= OV_MANAGER_OPENED;
        m_Folder = fs::temp_directory_path() / ("ovfx-" + std::to_string(::getpid()));
        fs::create_directories(m_Folder);
    }
    void TearDown() override
    {
        m_pScene->RemoveFromTree(1, 0);
        fxtest::UnloadProject(m_pProject, m_pParticles, [this] { FlushDeferred(); });
        m_pParticles->EmptyGlobalLists();
        std::error_code error;
        fs::remove_all(m_Folder, error);
        ParticleFrameTest::TearDown();
    }

    // Writes and loads the project; answers its system "FxSystem" (null without one).
    OvSgParticleSystemNode* LoadSystem(const std::string& text, const char* pcFile)
    {
        const fs::path path = m_Folder / pcFile;
        std::ofstream(path) << text;
        m_pProject = m_pProjects->LoadProjectFile(path.string().c_str(), 0, nullptr, nullptr, 0);
        m_pWorkspaces->FinishLoad();
        return m_pProject ? dynamic_cast<OvSgParticleSystemNode*>(fxtest::FindListed(m_pParticles, "FxSystem"))
                          : nullptr;
    }

    OvParticleManager* m_pParticles = nullptr;
    OvProjectManager* m_pProjects = nullptr;
    OvWorkspaceManager* m_pWorkspaces = nullptr;
    OvFileManager* m_pFiles = nullptr;
    OvDefProjectNode* m_pProject = nullptr;
    fs::path m_Folder;
};

std::string Def(const char* pcClass, const char* pcName, const char* pcParent = nullptr,
                const std::string& attributes = "")
{
    std::string entry = std::string("<D-OPAM-") + pcClass + "><OvNodeName>" + pcName + "</OvNodeName>";
    if (pcParent)
        entry += std::string("<OvParent>OPAM-") + pcParent + "</OvParent>";
    return entry + attributes + "</D-OPAM-" + pcClass + ">";
}

// Instances are hooked under the scene "Scene" by the end of the load (the
// parent text's class only has to be one the application knows; this fixture's
// scene manager is not the class singleton, so a particle class stands in).
std::string Inst(const char* pcClass, const char* pcName, const char* pcDef)
{
    return std::string("<I-OPAM-") + pcClass + "><OvNodeName>" + pcName +
           "</OvNodeName><OvParent>OPAM-OPSI:Scene</OvParent><OvDefNodeName>" + pcDef + "</OvDefNodeName></I-OPAM-" +
           pcClass + ">";
}
}  // namespace

TEST_F(ParticleProjectTest, AProjectLoadsIntoTheRunningApplicationAndItsSystemRunsInFrames)
{
    EXPECT_EQ(m_pApp->GetCachedManager(OvCached_Particle), m_pParticles);
    bool bListed = false;
    for (uint32_t i = 0; i < m_pApp->m_UpdateList.GetCount(); ++i)
        bListed = bListed || m_pApp->m_UpdateList.Get(i) == m_pParticles;
    EXPECT_TRUE(bListed) << "the manager's update runs every frame";

    const std::string text =
        "<OrvaneKilnProject>" + Def("OPSD", "FxSystemDef") + Def("OPED", "FxEmitterDef", "OPSD:FxSystemDef") +
        Def("OPPB", "FxTypeDef", "OPED:FxEmitterDef") + Def("OPFD", "FxLocalForceDef", "OPSD:FxSystemDef") +
        Def("OPFD", "FxGlobalForceDef") + Inst("OPSI", "FxSystem", "FxSystemDef") +
        Inst("OPFI", "FxGlobalForce", "FxGlobalForceDef") + "</OrvaneKilnProject>";
    const fs::path path = m_Folder / "Particles.ZOV";
    std::ofstream(path) << text;
    m_pProject = m_pProjects->LoadProjectFile(path.string().c_str(), 0, nullptr, nullptr, 0);
    m_pWorkspaces->FinishLoad();
    ASSERT_NE(m_pProject, nullptr);

    auto Find = [this](const char* pcName) { return fxtest::FindListed(m_pParticles, pcName); };
    auto* pSystem = dynamic_cast<OvSgParticleSystemNode*>(Find("FxSystem"));
    ASSERT_NE(pSystem, nullptr);
    auto* pEmitter = dynamic_cast<OvSgParticleEmitterNode*>(pSystem->GetEmitter(0));
    ASSERT_NE(pEmitter, nullptr);
    EXPECT_EQ(pEmitter->m_pSystem, pSystem);
    ASSERT_EQ(pEmitter->m_uiTypeCount, 1u);
    EXPECT_NE(dynamic_cast<OvSgBasicParticleNode*>(pEmitter->m_ppTypes[0]), nullptr);
    ASSERT_EQ(pSystem->m_LocalForces.GetCount(), 1u);
    EXPECT_EQ(static_cast<OvSgParticleForceBase*>(pSystem->m_LocalForces.Get(0))->m_pSystem, pSystem);
    OvSgNode* pGlobal = Find("FxGlobalForce");
    ASSERT_NE(pGlobal, nullptr);
    ASSERT_EQ(m_pParticles->m_GlobalForces.GetCount(), 1u);
    EXPECT_EQ(m_pParticles->m_GlobalForces.Get(0), pGlobal);
    ASSERT_EQ(pSystem->m_Pools.GetCount(), 10u);

    EXPECT_EQ(pSystem->GetParent(), m_pScene);
    fxtest::Log().clear();
    RunFrames(2);
    std::vector<std::string> order;
    for (const std::string& s : fxtest::Log())
    {
        if (s.rfind("UpdateAll 2 FxSystem", 0) == 0 || s == "BuildGeometry 2")
            order.push_back(s.substr(0, s.find(' ')));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"UpdateAll", "BuildGeometry", "UpdateAll", "BuildGeometry"}));

    // The world reset rebuilds the global list from the instance list.
    EXPECT_EQ(m_pParticles->Reset(nullptr), 1);
    EXPECT_EQ(m_pParticles->m_GlobalForces.GetCount(), 1u);
    EXPECT_EQ(pSystem->m_LocalForces.GetCount(), 1u);
}

namespace
{
// The real primitive manager, counting the four-vertex strips committed into
// each list code.
class CountingPrimManager : public OvPrimManager
{
public:
    void CommitPrims(const OvPrimHandle& rHandle, uint32_t uiVertices, uint32_t uiPrimitives, int32_t iIndices) override
    {
        if (rHandle.m_pPacket && rHandle.m_pPacket->m_Record.m_uiPrimitiveKind == OV_PRIM_TRIANGLE_STRIP &&
            uiVertices == 4 && uiPrimitives == 2)
            ++m_auiStrips[GetCurrentSection() ? GetCurrentSection()->GetListCode() & 31u : 31u];
        if (uiVertices == 238 && GetCurrentSection() && GetCurrentSection()->GetListCode() == 3)
            ++m_uiRainBlocks;
        OvPrimManager::CommitPrims(rHandle, uiVertices, uiPrimitives, iIndices);
    }
    uint32_t m_auiStrips[32] = {};
    uint32_t m_uiRainBlocks = 0;   // strips of 40 quads (238 vertices) in list 3
};

// Also keeps the positions of every 16-vertex strip (a tracer ribbon) committed.
class RibbonPrimManager : public CountingPrimManager
{
public:
    void CommitPrims(const OvPrimHandle& rHandle, uint32_t uiVertices, uint32_t uiPrimitives, int32_t iIndices) override
    {
        if (rHandle.m_pPacket && rHandle.m_pPacket->m_Record.m_uiPrimitiveKind == OV_PRIM_TRIANGLE_STRIP &&
            uiVertices == 16 && uiPrimitives == 14)
            m_Ribbons.emplace_back(rHandle.GetPositions(), rHandle.GetPositions() + 16);
        CountingPrimManager::CommitPrims(rHandle, uiVertices, uiPrimitives, iIndices);
    }
    std::vector<std::vector<OvVector3>> m_Ribbons;
};

// A loaded system with the real pools and the real primitive manager, at 0.1 s
// frames: a time source a tenth of a second further on at every read.
class ParticleEndToEndTest : public ParticleProjectTest
{
protected:
    ParticleEndToEndTest() { m_bRecordingPools = false; }
    void SetUp() override
    {
        ParticleProjectTest::SetUp();
        if (HasFatalFailure())
            return;
        m_pSavedPrims = OvPrimManager::s_pInstance;
        m_pPrims = new RibbonPrimManager;
        m_pPrims->m_uiExtFlags |= Bnf_Static;
        OvPrimManager::s_pInstance = m_pPrims;
        OvManagerBase* pLast = m_pApp->m_pFirstManager;
        while (pLast->m_pNextManager)
            pLast = pLast->m_pNextManager;
        pLast->m_pNextManager = m_pPrims;
        m_pApp->CacheManagerPointers();
        ASSERT_EQ(m_pPrims->Open(), 1);
        ASSERT_EQ(m_pPrims->CreateRuntimeData(), 1);
        m_pClock->m_bClampFrameTime = 0;
        m_pClock->SetTimeSource(&TenthsOfASecond, &m_iTenths);
        m_pClock->m_LastSample = TenthsOfASecond(&m_iTenths);
        m_pClock->m_fFrameTime = 0.1f;
    }
    void TearDown() override
    {
        m_pApp->m_EndFrameList.Empty();
        m_pPrims->DeleteRuntimeData();
        m_pPrims->Close();
        delete m_pPrims;
        OvPrimManager::s_pInstance = m_pSavedPrims;
        ParticleProjectTest::TearDown();
    }

    static OvTimeval TenthsOfASecond(void* pUser)
    {
        const int32_t iTenths = ++*static_cast<int32_t*>(pUser);
        return OvTimeval{iTenths / 10, (iTenths % 10) * 100000};
    }
    // The entries of a queue in the window's passes of both frame banks.
    uint32_t QueueEntries(uint32_t uiQueue) const
    {
        uint32_t uiCount = 0;
        for (uint32_t uiBank = 0; uiBank < 2; ++uiBank)
        {
            for (WindowRenderPass* pPass = m_pWindow->m_aPassLists[uiBank].m_pFirst; pPass; pPass = pPass->m_pNext)
                for (OvDisplayListEntry* p = pPass->m_apHeads[uiQueue]; p; p = p->m_pNext)
                    ++uiCount;
        }
        return uiCount;
    }

    RibbonPrimManager* m_pPrims = nullptr;
    OvNodeBase* m_pSavedPrims = nullptr;
    int32_t m_iTenths = 0;
};
}  // namespace

TEST_F(ParticleEndToEndTest, ALoadedSystemSpawnsAgesRemovesAndDrawsBasicParticlesFrameByFrame)
{
    const std::string text =
        "<OrvaneKilnProject>" + Def("OPSD", "FxSystemDef") +
        Def("OPED", "FxEmitterDef", "OPSD:FxSystemDef",
            "<OvDefParticleEmitterNode><ConstantSpawn>1</ConstantSpawn><SpawnRatePps>10</SpawnRatePps>"
            "<PosMin>0 0 0</PosMin><PosMax>0 0 0</PosMax></OvDefParticleEmitterNode>") +
        Def("OPPB", "FxTypeDef", "OPED:FxEmitterDef",
            "<OvDefParticleNodeBase><MinLife>1</MinLife><MaxLife>1</MaxLife></OvDefParticleNodeBase>") +
        Inst("OPSI", "FxSystem", "FxSystemDef") + "</OrvaneKilnProject>";
    const fs::path path = m_Folder / "Sparks.ZOV";
    std::ofstream(path) << text;
    m_pProject = m_pProjects->LoadProjectFile(path.string().c_str(), 0, nullptr, nullptr, 0);
    m_pWorkspaces->FinishLoad();
    ASSERT_NE(m_pProject, nullptr);
    OvSgNode* pFound = m_pParticles->FindSgNodeByName("FxSystem");
    OvNodeBase::Release(pFound);
    auto* pSystem = dynamic_cast<OvSgParticleSystemNode*>(pFound);
    ASSERT_NE(pSystem, nullptr);
    ASSERT_EQ(pSystem->m_Emitters.GetCount(), 1u);
    OvSgParticleEmitterNode* pEmitter = pSystem->GetEmitter(0);
    ASSERT_EQ(pEmitter->m_uiTypeCount, 1u);
    auto* pType = dynamic_cast<OvSgBasicParticleNode*>(pEmitter->m_ppTypes[0]);
    ASSERT_NE(pType, nullptr);
    auto* pDef = dynamic_cast<OvDefBasicParticleNode*>(pType->m_pDefinition);
    ASSERT_NE(pDef, nullptr);
    EXPECT_EQ(pDef->MinLife, 1.0f);
    auto& rPool = *static_cast<OvParticleContainerBasic*>(pSystem->GetPool(uint32_t(OvSgBasicParticleNode::s_iPoolIndex)));

    // By hand: 10 a second at 0.1 s frames is one spawn an update (age 0 after
    // the Basic fill), then the pool's update ages every record it visits by
    // 0.1 s. After ten updates the first record is past its second and dead,
    // undrawn, and the next update removes it: from then on the pool holds ten
    // records, at most one of them dead (the record moved into a freed slot
    // misses that update's ageing, so now and then a frame has none).
    for (uint32_t f = 1; f <= 20; ++f)
    {
        SCOPED_TRACE("frame " + std::to_string(f));
        m_pPrims->m_auiStrips[4] = 0;
        RunFrames(1);
        const uint32_t uiExpected = std::min(f, 10u);
        ASSERT_EQ(rPool.GetLiveCount(), uiExpected);
        EXPECT_EQ(pType->m_iLiveCount, int32_t(uiExpected));
        uint32_t uiDead = 0;
        for (uint32_t i = 0; i < rPool.GetLiveCount(); ++i)
        {
            const OvSgBasicParticle* p = rPool.GetRecord(i);
            EXPECT_EQ(p->m_Position.y, 0.0f) << "PosMin = PosMax = 0 and no launch speed";
            if (p->m_uiState == OV_PARTICLE_STATE_DEAD)
            {
                EXPECT_GT(p->m_fAge, 1.0f);
                ++uiDead;
            }
            else
                EXPECT_LE(p->m_fAge, 1.0f);
        }
        if (f <= 10)
        {
            EXPECT_EQ(uiDead, f == 10 ? 1u : 0u);
        }
        EXPECT_LE(uiDead, 1u) << "a dead record goes in the next update";
        EXPECT_EQ(m_pPrims->m_auiStrips[4], uiExpected - uiDead) << "one strip per drawn particle in list 4";
        EXPECT_GE(QueueEntries(4), 1u) << "flushed into queue 4";
    }

    // A window that keeps scene geometry out (flag bit 14) gets no quads.
    m_pManager->SetCurrentWindow(m_pWindow);
    m_pPrims->m_auiStrips[4] = 0;
    m_pWindow->SetFlags(OV_WINDOW_SHADOW_MAP, OV_WINDOW_SHADOW_MAP);
    rPool.BuildGeometry();
    EXPECT_EQ(m_pPrims->m_auiStrips[4], 0u);
    m_pWindow->SetFlags(0, OV_WINDOW_SHADOW_MAP);
    rPool.BuildGeometry();
    uint32_t uiDrawn = 0;
    for (uint32_t i = 0; i < rPool.GetLiveCount(); ++i)
        uiDrawn += rPool.GetRecord(i)->m_uiState != OV_PARTICLE_STATE_DEAD ? 1u : 0u;
    EXPECT_EQ(m_pPrims->m_auiStrips[4], uiDrawn);
    m_pPrims->ResetBatches();
}

// Rain and ripples written into a project, loaded into the running
// application and run in frames: the rain settles for three frames, then its
// strips and the ripples' quads reach queue 3 of the window.
TEST_F(ParticleEndToEndTest, LoadedRainAndRipplesDrawIntoQueue3AfterTheRainSettles)
{
    const std::string text =
        "<OrvaneKilnProject>" +
        Def("OPRR", "RainDef", nullptr,
            "<OvDefRain><NumParticles>00000028</NumParticles><Speed>3</Speed><FalloffDistance>50</FalloffDistance>"
            "</OvDefRain>") +
        Def("OPRP", "RippleDef", nullptr,
            "<OvDefRipples><NumParticles>0000001e</NumParticles><FalloffDistance>50</FalloffDistance></OvDefRipples>") +
        Inst("OPRr", "Rain", "RainDef") + Inst("OPRp", "Ripples", "RippleDef") + "</OrvaneKilnProject>";
    const fs::path path = m_Folder / "Weather.ZOV";
    std::ofstream(path) << text;
    m_pProject = m_pProjects->LoadProjectFile(path.string().c_str(), 0, nullptr, nullptr, 0);
    m_pWorkspaces->FinishLoad();
    ASSERT_NE(m_pProject, nullptr);
    auto* pRain = dynamic_cast<OvSgRain*>(fxtest::FindListed(m_pParticles, "Rain"));
    auto* pRipples = dynamic_cast<OvSgRipples*>(fxtest::FindListed(m_pParticles, "Ripples"));
    ASSERT_TRUE(pRain && pRipples);
    EXPECT_EQ(pRain->GetParent(), m_pScene);
    ASSERT_EQ(pRain->m_Drops.size(), 40u);
    EXPECT_EQ(pRipples->m_Positions.size(), 30u);
    OvSgCameraNode* pCamera = MakeCamera("Camera");
    pCamera->GetWorldMatrix(0).m[3][2] = -10.0f;
    pCamera->GetWorldMatrix(1).m[3][2] = -10.0f;
    m_pCameras->SetActiveCamera(pCamera);
    // This application has no material manager: the effects get a material of their own.
    auto* pMaterial = Hold(new OvDefMaterialNode);
    pMaterial->AddRef();
    dynamic_cast<OvDefRain*>(pRain->m_pDefinition)->m_pMaterial = pMaterial;
    dynamic_cast<OvDefRipples*>(pRipples->m_pDefinition)->AttachNode(pMaterial);

    for (uint32_t f = 1; f <= 4; ++f)
    {
        SCOPED_TRACE("frame " + std::to_string(f));
        m_pPrims->m_uiRainBlocks = 0;
        RunFrames(1);
        EXPECT_EQ(pRain->m_uiSettle, f < 3 ? 3 - f : 0u);
        // The third update ends the settling, so its frame draws.
        EXPECT_EQ(m_pPrims->m_uiRainBlocks, f < 3 ? 0u : 1u) << "the rain's 40-drop strip";
    }
    EXPECT_GE(QueueEntries(3), 1u) << "flushed into queue 3";
    m_pCameras->SetActiveCamera(nullptr);
    m_pPrims->ResetBatches();
}

namespace
{
void ExpectNear(const OvVector3& v, const OvVector3& expected, const char* pcWhat)
{
    EXPECT_NEAR(v.x, expected.x, 1e-4f) << pcWhat;
    EXPECT_NEAR(v.y, expected.y, 1e-4f) << pcWhat;
    EXPECT_NEAR(v.z, expected.z, 1e-4f) << pcWhat;
}
}  // namespace

TEST_F(ParticleEndToEndTest, LoadedForcesPushTheirGroupGloballyAndTheirSystemLocally)
{
    const char* pcForce = "<OvDefParticleForceBase><Force>%s</Force><FalloffType>0</FalloffType>"
                          "<GlobalAffectorGroupId>3</GlobalAffectorGroupId></OvDefParticleForceBase>";
    char acGlobal[256];
    char acLocal[256];
    std::snprintf(acGlobal, sizeof(acGlobal), pcForce, "10");
    std::snprintf(acLocal, sizeof(acLocal), pcForce, "5");
    const std::string life = "<OvDefParticleNodeBase><MinLife>1</MinLife><MaxLife>1</MaxLife></OvDefParticleNodeBase>";
    const std::string text =
        "<OrvaneKilnProject>" + Def("OPSD", "FxSystemDef") +
        Def("OPED", "FxEmitterDef", "OPSD:FxSystemDef",
            "<OvDefParticleEmitterNode><ConstantSpawn>1</ConstantSpawn><SpawnRatePps>10</SpawnRatePps>"
            "<PosMin>0 0 0</PosMin><PosMax>0 0 0</PosMax></OvDefParticleEmitterNode>") +
        Def("OPPB", "FxGroup0Def", "OPED:FxEmitterDef", life) +
        Def("OPPB", "FxGroup3Def", "OPED:FxEmitterDef",
            life + "<OvDefBasicParticleNode><GlobalAffectorGroupId>3</GlobalAffectorGroupId></OvDefBasicParticleNode>") +
        Def("OPFL", "FxLocalForceDef", "OPSD:FxSystemDef", acLocal) + Def("OPFL", "FxGlobalForceDef", nullptr, acGlobal) +
        Inst("OPSI", "FxSystem", "FxSystemDef") + Inst("OPFl", "FxGlobalForce", "FxGlobalForceDef") +
        "</OrvaneKilnProject>";
    OvSgParticleSystemNode* pSystem = LoadSystem(text, "Forces.ZOV");
    ASSERT_NE(pSystem, nullptr);
    ASSERT_EQ(pSystem->m_LocalForces.GetCount(), 1u) << "registered at instancing";
    EXPECT_NE(dynamic_cast<OvSgParticleForceDirectionalNode*>(
                  static_cast<OvSgParticleForceBase*>(pSystem->m_LocalForces.Get(0))),
              nullptr);
    ASSERT_EQ(m_pParticles->m_GlobalForces.GetCount(), 1u);
    EXPECT_EQ(m_pParticles->m_GlobalForces.Get(0), fxtest::FindListed(m_pParticles, "FxGlobalForce"));

    RunFrames(8);
    auto& rPool = *static_cast<OvParticleContainerBasic*>(pSystem->GetPool(uint32_t(OvSgBasicParticleNode::s_iPoolIndex)));
    ASSERT_GE(rPool.GetLiveCount(), 8u);
    // Along the forces' z axis, every 0.1 s update of a particle's life: the
    // local force (5) pushes both types, the global one (10) only the type of group 3.
    uint32_t auiSeen[2] = {0, 0};
    for (uint32_t i = 0; i < rPool.GetLiveCount(); ++i)
    {
        const OvSgBasicParticle* p = rPool.GetRecord(i);
        const auto* pType = dynamic_cast<const OvSgBasicParticleNode*>(p->m_pOwner);
        ASSERT_NE(pType, nullptr);
        const bool bGroup3 = pType->GetGroupId() == 3;
        ++auiSeen[bGroup3 ? 1 : 0];
        ExpectNear(p->m_Velocity, OvVector3(0.0f, 0.0f, (bGroup3 ? 15.0f : 5.0f) * p->m_fAge), pType->GetName());
    }
    EXPECT_GE(auiSeen[0], 2u);
    EXPECT_GE(auiSeen[1], 2u);
}

TEST_F(ParticleEndToEndTest, ALoadedLocalPlaneBouncesParticlesBackUpOrKillsThem)
{
    // The particles start at the system's origin; its plane lies 1 below, its Z
    // axis turned to world +y.
    const std::string text =
        "<OrvaneKilnProject>" + Def("OPSD", "FxSystemDef") +
        Def("OPED", "FxEmitterDef", "OPSD:FxSystemDef",
            "<OvDefParticleEmitterNode><ConstantSpawn>1</ConstantSpawn><SpawnRatePps>10</SpawnRatePps>"
            "<PosMin>0 0 0</PosMin><PosMax>0 0 0</PosMax><DirMin>0 -1 0</DirMin><DirMax>0 -1 0</DirMax>"
            "<VelMin>1</VelMin><VelMax>1</VelMax></OvDefParticleEmitterNode>") +
        Def("OPPB", "FxTypeDef", "OPED:FxEmitterDef",
            "<OvDefParticleNodeBase><MinLife>3</MinLife><MaxLife>3</MaxLife></OvDefParticleNodeBase>") +
        Def("OPCP", "FxPlaneDef", "OPSD:FxSystemDef",
            "<OvDefTransformNode><vRowY>0 0 -1 0</vRowY><vRowZ>0 1 0 0</vRowZ><vTran>0 -1 0 1</vTran>"
            "</OvDefTransformNode><OvDefParticleCollBase><Type>1</Type><BounceMult>1</BounceMult>"
            "</OvDefParticleCollBase>") +
        "<I-OPAM-OPSI><OvNodeName>FxSystem</OvNodeName><OvParent>OPAM-OPSI:Scene</OvParent>"
        "<OvDefNodeName>FxSystemDef</OvDefNodeName>"
        "</I-OPAM-OPSI></OrvaneKilnProject>";
    OvSgParticleSystemNode* pSystem = LoadSystem(text, "Bounce.ZOV");
    ASSERT_NE(pSystem, nullptr);
    ASSERT_EQ(pSystem->m_LocalCollisions.GetCount(), 1u) << "registered at instancing";
    auto* pPlane = static_cast<OvSgParticleCollBase*>(pSystem->m_LocalCollisions.Get(0));
    auto& rPool = *static_cast<OvParticleContainerBasic*>(pSystem->GetPool(uint32_t(OvSgBasicParticleNode::s_iPoolIndex)));

    // About a second down, then back up at the same speed from just above the plane.
    RunFrames(14);
    bool bRisingNearThePlane = false;
    for (uint32_t i = 0; i < rPool.GetLiveCount(); ++i)
    {
        const OvSgBasicParticle* p = rPool.GetRecord(i);
        EXPECT_GE(p->m_Position.y, -1.0f) << "nothing passes the plane";
        if (p->m_Velocity.y > 0.99f && p->m_Position.y < -0.8f)
            bRisingNearThePlane = true;
        EXPECT_NEAR(std::fabs(p->m_Velocity.y), p->m_fAge < 0.05f ? std::fabs(p->m_Velocity.y) : 1.0f, 1e-4f);
    }
    EXPECT_TRUE(bRisingNearThePlane);

    // Killing: the live count drops at the next update, the particles never rise.
    auto* pDef = dynamic_cast<OvDefParticleCollBase*>(pPlane->GetDefinition());
    ASSERT_NE(pDef, nullptr);
    pDef->Type = OV_COLL_KILL;
    RunFrames(31);   // past the life of those bounced before
    const uint32_t uiLive = rPool.GetLiveCount();
    for (uint32_t i = 0; i < uiLive; ++i)
        EXPECT_LE(rPool.GetRecord(i)->m_Velocity.y, 0.0f) << "killed at the plane, none bounced";
    EXPECT_LE(uiLive, 12u) << "a second of fall at ten a second, plus the dead awaiting removal";
}

TEST_F(ParticleEndToEndTest, ALoadedGlobalAntiCollisionSphereShieldsFromTheGlobalPlaneOnly)
{
    // Both planes lie half a metre below the emitter, facing up: the global one
    // kills, the system's own stops drawing. The global sphere around the
    // emitter holds the crossing point.
    const std::string plane = "<OvDefTransformNode><vRowY>0 0 -1 0</vRowY><vRowZ>0 1 0 0</vRowZ>"
                              "<vTran>0 -0.5 0 1</vTran></OvDefTransformNode>";
    const std::string text =
        "<OrvaneKilnProject>" + Def("OPSD", "FxSystemDef") +
        Def("OPED", "FxEmitterDef", "OPSD:FxSystemDef",
            "<OvDefParticleEmitterNode><ConstantSpawn>1</ConstantSpawn><SpawnRatePps>10</SpawnRatePps>"
            "<PosMin>0 0 0</PosMin><PosMax>0 0 0</PosMax><DirMin>0 -1 0</DirMin><DirMax>0 -1 0</DirMax>"
            "<VelMin>1</VelMin><VelMax>1</VelMax></OvDefParticleEmitterNode>") +
        Def("OPPB", "FxTypeDef", "OPED:FxEmitterDef",
            "<OvDefParticleNodeBase><MinLife>3</MinLife><MaxLife>3</MaxLife></OvDefParticleNodeBase>") +
        Def("OPCP", "FxLocalPlaneDef", "OPSD:FxSystemDef",
            plane + "<OvDefParticleCollBase><Type>4</Type></OvDefParticleCollBase>") +
        Def("OPCP", "FxGlobalPlaneDef", nullptr, plane + "<OvDefParticleCollBase><Type>0</Type></OvDefParticleCollBase>") +
        Def("OPNS", "FxAntiDef", nullptr,
            "<OvDefParticleAntiCollisionSphere><Radius>2</Radius></OvDefParticleAntiCollisionSphere>") +
        Inst("OPSI", "FxSystem", "FxSystemDef") + Inst("OPCp", "FxGlobalPlane", "FxGlobalPlaneDef") +
        Inst("OPNs", "FxAnti", "FxAntiDef") + "</OrvaneKilnProject>";
    OvSgParticleSystemNode* pSystem = LoadSystem(text, "Shield.ZOV");
    ASSERT_NE(pSystem, nullptr);
    ASSERT_EQ(pSystem->m_LocalCollisions.GetCount(), 1u);
    ASSERT_EQ(m_pParticles->m_GlobalCollisions.GetCount(), 1u);
    ASSERT_EQ(m_pParticles->m_GlobalAntiCollisions.GetCount(), 1u) << "registered at instancing";
    auto* pAnti = dynamic_cast<OvSgParticleAntiCollisionSphere*>(fxtest::FindListed(m_pParticles, "FxAnti"));
    ASSERT_NE(pAnti, nullptr);
    EXPECT_EQ(m_pParticles->m_GlobalAntiCollisions.Get(0), pAnti);
    auto& rPool = *static_cast<OvParticleContainerBasic*>(pSystem->GetPool(uint32_t(OvSgBasicParticleNode::s_iPoolIndex)));

    RunFrames(14);
    uint32_t uiPast = 0;
    for (uint32_t i = 0; i < rPool.GetLiveCount(); ++i)
    {
        const OvSgBasicParticle* p = rPool.GetRecord(i);
        if (p->m_Position.y >= -0.5f)
            continue;
        ++uiPast;
        EXPECT_EQ(p->m_uiState, OV_PARTICLE_STATE_ALIVE) << "shielded from the global plane";
        EXPECT_FALSE(p->IsDrawn()) << "but not from its system's";
    }
    EXPECT_GE(uiPast, 4u);

    // The sphere shrunk to nothing: the global plane kills at the crossing.
    pAnti->RadiusMultiplier = 0.0f;
    RunFrames(31);
    uint32_t uiAlive = 0;
    for (uint32_t i = 0; i < rPool.GetLiveCount(); ++i)
    {
        const OvSgBasicParticle* p = rPool.GetRecord(i);
        EXPECT_GE(p->m_Position.y, -0.5001f) << "nothing passes the global plane";
        uiAlive += p->m_uiState == OV_PARTICLE_STATE_ALIVE ? 1u : 0u;
    }
    EXPECT_LE(uiAlive, 6u) << "half a second of fall at ten a second";
}

namespace
{
// A one-triangle entity definition built at run time and listed by the entity
// manager under the name; one reference for the caller.
OvDefRuntimeEntityNode* MakeShard(OvEntityManager* pEntities, const char* pcName, OvNodeBase* pMaterial)
{
    auto* pDef = dynamic_cast<OvDefRuntimeEntityNode*>(pEntities->CreateRuntimeEntity(1, 1));
    if (!pDef)
        return nullptr;
    pDef->SetName(pcName);
    // Drawn into every window that shares scene geometry, as the fountain's entity is.
    pDef->m_uiRenderFlags |= 0x20D9u;
    auto* pResource = dynamic_cast<OvResEntity*>(pDef->GetResource());
    if (!pResource)
        return pDef;
    OvEntityBox& rBox = *pResource->GetBoundsRecord();
    rBox.m_LocalMin = rBox.m_WorldMin = OvVector3(-1, -1, -1);
    rBox.m_LocalMax = rBox.m_WorldMax = OvVector3(1, 1, 1);
    pDef->SetVertexCount(3);
    pDef->SetIndexCount(3);
    pDef->CreatePositionStreams(1);
    pDef->CreateIndexStreams(1);
    std::vector<OvEntitySection> sections;
    sections.push_back(OvEntitySection::MakeInitial());
    pResource->SetSections(std::move(sections));
    if (OvEntityPacket* pPacket = pResource->AddPacket(0, pMaterial, 3, 0, 1))
        pPacket->m_uiVertexSpan = 2;
    pResource->m_uiResourceFlags |= 0x1u;
    pResource->CreateRuntimeData();
    return pDef;
}
}  // namespace

// A project with a Tracer type and an Orientated type carrying a one-triangle
// entity, run in frames: the ribbons lie along their particles' upward paths
// and reach the window as 16-vertex strips; the carried entities follow their
// particles, are submitted as entity entries and go when their particles die.
TEST_F(ParticleEndToEndTest, LoadedTracersTrailRibbonsAndOrientatedParticlesCarryEntities)
{
    OvEntityManager* pEntities = OvEntityManager::Get();
    ASSERT_NE(pEntities, nullptr);
    // Listed last for the length of the test, so the search by name reaches it.
    OvManagerBase* pLast = m_pApp->m_pFirstManager;
    while (pLast->m_pNextManager)
        pLast = pLast->m_pNextManager;
    pLast->m_pNextManager = pEntities;
    auto* pMaterial = Hold(new OvDefMaterialNode);
    pMaterial->AddRef();
    OvDefRuntimeEntityNode* pShard = MakeShard(pEntities, "Shard", pMaterial);
    ASSERT_NE(pShard, nullptr);
    const std::string life = "<OvDefParticleNodeBase><MinLife>0.55</MinLife><MaxLife>0.55</MaxLife></OvDefParticleNodeBase>";
    const std::string text =
        "<OrvaneKilnProject>" + Def("OPSD", "FxSystemDef") +
        Def("OPED", "FxEmitterDef", "OPSD:FxSystemDef",
            "<OvDefParticleEmitterNode><ConstantSpawn>1</ConstantSpawn><SpawnRatePps>10</SpawnRatePps>"
            "<PosMin>0 0 0</PosMin><PosMax>0 0 0</PosMax><DirMin>0 1 0</DirMin><DirMax>0 1 0</DirMax>"
            "<VelMin>1</VelMin><VelMax>1</VelMax></OvDefParticleEmitterNode>") +
        Def("OPPT", "FxTracerDef", "OPED:FxEmitterDef",
            life + "<OvDefTracerParticleNode><TracerTaper>1</TracerTaper><HistStepLength>0.05</HistStepLength>"
                   "</OvDefTracerParticleNode>") +
        Def("OPPO", "FxShardDef", "OPED:FxEmitterDef",
            life + "<OvDefBasicParticleNode><ZRotMin>1</ZRotMin><ZrotMax>1</ZrotMax></OvDefBasicParticleNode>"
                   "<OvDefOrientatedParticleNode><SpawnDefUid>Shard</SpawnDefUid><AngVelMin>0 0 1 90</AngVelMin>"
                   "<AngVelMax>0 0 1 90</AngVelMax></OvDefOrientatedParticleNode>") +
        Inst("OPSI", "FxSystem", "FxSystemDef") + "</OrvaneKilnProject>";
    OvSgParticleSystemNode* pSystem = LoadSystem(text, "Trails.ZOV");
    ASSERT_NE(pSystem, nullptr);
    OvSgParticleEmitterNode* pEmitter = pSystem->GetEmitter(0);
    ASSERT_NE(pEmitter, nullptr);
    ASSERT_EQ(pEmitter->m_uiTypeCount, 2u);
    auto* pTracerDef = dynamic_cast<OvDefTracerParticleNode*>(pEmitter->m_ppTypes[0]->m_pDefinition);
    auto* pShardDef = dynamic_cast<OvDefOrientatedParticleNode*>(pEmitter->m_ppTypes[1]->m_pDefinition);
    ASSERT_TRUE(pTracerDef && pShardDef);
    EXPECT_EQ(pTracerDef->TracerTaper, 1u);
    EXPECT_FLOAT_EQ(pTracerDef->HistStepLength, 0.05f);
    EXPECT_EQ(pShardDef->AngVelMax.w, 90.0f);
    pTracerDef->AssignMaterial(pMaterial);
    pShardDef->AssignMaterial(pMaterial);
    OvSgCameraNode* pCamera = MakeCamera("Camera");
    pCamera->GetWorldMatrix(0).m[3][2] = -10.0f;
    pCamera->GetWorldMatrix(1).m[3][2] = -10.0f;
    m_pCameras->SetActiveCamera(pCamera);
    // The carried entities are never in the scene, so their boxes are not
    // refreshed; this test is not about culling.
    m_pCameras->m_uiFlags |= OV_CAMERA_FLAG_CULLING_OFF;
    auto& rTracers = *static_cast<OvParticleContainerTracer*>(pSystem->GetPool(uint32_t(OvSgTracerParticleNode::s_iPoolIndex)));
    auto& rShards =
        *static_cast<OvParticleContainerOrientated*>(pSystem->GetPool(uint32_t(OvSgOrientatedParticleNode::s_iPoolIndex)));

    std::vector<OvSgNode*> carried;   // the entities of the last frame
    std::vector<OvSgEntityNode*> submitted;   // the entities whose section went to the window this frame
    OvSetSectionSubmitObserver(
        [&submitted](OvEntitySection*, OvResEntityBase*, OvSgEntityNode* pEntity) { submitted.push_back(pEntity); });
    for (uint32_t f = 1; f <= 12; ++f)
    {
        SCOPED_TRACE("frame " + std::to_string(f));
        m_pPrims->m_Ribbons.clear();
        carried.clear();
        submitted.clear();
        RunFrames(1);
        ASSERT_GE(rTracers.GetLiveCount(), 1u);
        // Every drawn ribbon lies on the vertical through the emitter, head
        // highest; ribbons of particles that have moved have length.
        uint32_t uiDrawn = 0;
        for (uint32_t i = 0; i < rTracers.GetLiveCount(); ++i)
            uiDrawn += rTracers.GetRecord(i)->m_uiState != OV_PARTICLE_STATE_DEAD ? 1u : 0u;
        EXPECT_EQ(m_pPrims->m_Ribbons.size(), uiDrawn) << "one 16-vertex strip per drawn tracer";
        for (const std::vector<OvVector3>& ribbon : m_pPrims->m_Ribbons)
        {
            for (uint32_t k = 0; k + 2 < 16; k += 2)
            {
                const OvVector3 c = (ribbon[k] + ribbon[k + 1]) * 0.5f;
                const OvVector3 next = (ribbon[k + 2] + ribbon[k + 3]) * 0.5f;
                EXPECT_NEAR(c.x, 0.0f, 1e-4f);
                EXPECT_NEAR(c.z, 0.0f, 1e-4f);
                EXPECT_GE(c.y + 1e-5f, next.y) << "the strip runs back down the path";
            }
        }
        // Each live shard carries an entity at its place, submitted to the window.
        for (uint32_t i = 0; i < rShards.GetLiveCount(); ++i)
        {
            const OvSgOrientatedParticle& r = *rShards.GetRecord(i);
            auto* pEntity = dynamic_cast<OvSgEntityNode*>(r.m_pInstance);
            ASSERT_NE(pEntity, nullptr);
            EXPECT_EQ(pEntity->m_pDefinition, pShard);
            const OvVector3 at = pEntity->WorldMatrix().GetTranslation();
            EXPECT_NEAR(at.y, r.m_Position.y, 1e-5f);
            carried.push_back(pEntity);
        }
        // The window's render submits each carried entity's section, and nothing else.
        EXPECT_EQ(submitted.size(), carried.size());
        for (OvSgEntityNode* pEntity : submitted)
            EXPECT_NE(std::find(carried.begin(), carried.end(), pEntity), carried.end());
    }
    EXPECT_GE(QueueEntries(4), 1u) << "the ribbons flushed into queue 4";
    OvSetSectionSubmitObserver(nullptr);
    // Twelve shards were born, but once the frame's deletions ran only the
    // live ones still have an entity.
    EXPECT_LE(rShards.GetLiveCount(), 7u);
    FlushDeferred();
    uint32_t uiEntities = 0;
    for (OvSgNode* pNode = pEntities->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
        uiEntities += pNode->m_pDefinition == pShard ? 1u : 0u;
    EXPECT_EQ(uiEntities, rShards.GetLiveCount()) << "the dead ones let theirs go";
    m_pCameras->m_uiFlags &= ~OV_CAMERA_FLAG_CULLING_OFF;
    m_pCameras->SetActiveCamera(nullptr);
    m_pPrims->ResetBatches();
    pTracerDef->ReleaseMaterial();
    pShardDef->ReleaseMaterial();
    pShardDef->DeleteRuntimeData();
    pEntities->RemoveDefNode(pShard);
    OvNodeBase::Release(pShard);
    pLast->m_pNextManager = nullptr;
}
