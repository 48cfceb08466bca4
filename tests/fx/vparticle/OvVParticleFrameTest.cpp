// The V-particle manager in the running application: opened and cached with the
// other managers, updated in the frames of the real window manager, and a
// project written here loaded through the project loader, whose two styles of
// one definition end up sharing one pool after the first update traversal.
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <cmath>
#include <fstream>

#include "OvVParticleTestSupport.h"
#include "fx/vparticle/OvSgVParticleSystemNode.h"
#include "fx/vparticle/OvVParticleEmitter.h"
#include "fx/vparticle/OvVParticleForce.h"
#include "fx/vparticle/OvVParticleTypeContainerBase.h"
#include "fx/vparticle/OvVParticlePoolStandard.h"
#include "fx/vparticle/OvVParticleTypeContainerStandard.h"
#include "render/OvSgEntityNode.h"
#include "render/OvWindowDisplayLists.h"
#include "runtime/OvClockManager.h"
#include "render/gl/OvWindowTestFixture.h"
#include "runtime/OvFileManager.h"
#include "world/OvDefProjectNode.h"
#include "world/OvProjectManager.h"
#include "world/OvWorkspaceManager.h"

namespace fs = std::filesystem;

namespace
{
// The fixture opens the particle manager by hand inside the frame fixture and takes it down by
// hand again. The project text of a test goes through a real file in a temporary folder, so the
// loader runs as it would for a saved project.
class VParticleProjectTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        m_pWindow = AddWindow("Default");
        m_pScene = m_pScenes->CreateScene();
        m_Held.push_back(m_pScene);   // CreateScene's reference
        m_pScene->SetName("Scene");
        m_pScene->m_uiBaseFlags &= ~Bnf_ResetPending;
        m_pWindow->AddScene(m_pScene);

        m_pParticles = OvVParticleManager::Get();
        m_pProjects = OvProjectManager::Get();
        m_pWorkspaces = OvWorkspaceManager::Get();
        m_pFiles = OvFileManager::Get();
        ASSERT_TRUE(m_pParticles && m_pProjects && m_pWorkspaces && m_pFiles);
        AppendManagers({m_pParticles, m_pProjects, m_pWorkspaces, m_pFiles});
        // As start-up does: open, then the end-of-start-up step.
        m_pParticles->m_uiRandomIndex = OV_VPARTICLE_RANDOM_COUNT + 1;
        ASSERT_EQ(m_pParticles->Open(), 1);
        // The opened flag is set here because the manager is opened directly, and it is in place
        // before PostOpen runs.
        m_pParticles->m_uiManagerFlags |= OV_MANAGER_OPENED;
        m_pParticles->PostOpen();
        // The process id keeps test programs that run at the same time out of each other's folder.
        m_Folder = fs::temp_directory_path() / ("ovvparticle-" + std::to_string(::getpid()));
        fs::create_directories(m_Folder);
    }
    // The order matters: the scene leaves the tree and the frame hooks go before the project is
    // unloaded, and the default materials are released only after the project's containers, which
    // point at them. The base fixture goes last.
    void TearDown() override
    {
        m_pScene->RemoveFromTree(1, 0);
        // As Close does at shutdown: the window manager goes with the fixture.
        m_pParticles->RemoveFrameHooks();
        fxtest::UnloadProject(m_pProject, m_pParticles, [this] { FlushDeferred(); });
        OvNodeBase::Release(m_pParticles->m_pDefaultParticleMaterial2D);
        OvNodeBase::Release(m_pParticles->m_pDefaultParticleMaterial3D);
        // The pointers are cleared after the release so that nothing later can use or release the
        // materials a second time.
        m_pParticles->m_pDefaultParticleMaterial2D = nullptr;
        m_pParticles->m_pDefaultParticleMaterial3D = nullptr;
        OvSetGlobalSpawnMulField(nullptr);
        std::error_code error;
        // The form with an error code does not throw, so a folder that cannot be removed does not
        // break the rest of the teardown.
        fs::remove_all(m_Folder, error);
        FrameTest::TearDown();
    }

    // Writes the project text and loads it through the project loader.
    void LoadProject(const std::string& text)
    {
        const fs::path path = m_Folder / "VParticles.ZOV";
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk in full before the loader opens the file.
        std::ofstream(path) << text;
        m_pProject = m_pProjects->LoadProjectFile(path.string().c_str(), 0, nullptr, nullptr, 0);
        m_pWorkspaces->FinishLoad();
        ASSERT_NE(m_pProject, nullptr);
    }

    frametest::RecordingWindow* m_pWindow = nullptr;
    OvSgSceneNode* m_pScene = nullptr;
    OvVParticleManager* m_pParticles = nullptr;
    OvProjectManager* m_pProjects = nullptr;
    OvWorkspaceManager* m_pWorkspaces = nullptr;
    OvFileManager* m_pFiles = nullptr;
    OvDefProjectNode* m_pProject = nullptr;
    fs::path m_Folder;
};

// Definition codes end in a capital and instance codes in a small letter, as in OVPS and OVPs.
// OVPD is the style and OPVD the force, which differ only in the order of their letters. The names
// go into the text unescaped, so they must not contain markup characters.
std::string Def(const char* pcClass, const char* pcName)
{
    return std::string("<D-OPVM-") + pcClass + "><OvNodeName>" + pcName + "</OvNodeName></D-OPVM-" + pcClass + ">";
}

// The parent is written as class and name joined by a colon, such as "OPVM-OVPs:VSystem", while
// the definition is given by its name alone. The tests list a parent before its children.
std::string Inst(const char* pcClass, const char* pcName, const char* pcDef, const char* pcParent)
{
    return std::string("<I-OPVM-") + pcClass + "><OvNodeName>" + pcName + "</OvNodeName><OvParent>" + pcParent +
           "</OvParent><OvDefNodeName>" + pcDef + "</OvDefNodeName></I-OPVM-" + pcClass + ">";
}
}  // namespace

TEST_F(VParticleProjectTest, TheRunningApplicationUpdatesTheManagerAndLoadedStylesShareOnePool)
{
    EXPECT_EQ(m_pApp->GetCachedManager(OvCached_VParticle), m_pParticles);
    ASSERT_NE(m_pParticles->m_pDefaultParticleMaterial2D, nullptr);

    // The scene's parent text names a class the application knows (this
    // fixture's scene manager is not the class singleton).
    const std::string text = "<OrvaneKilnProject>" + Def("OVPS", "VSystemDef") + Def("OVPE", "VEmitterDef") +
                             Def("OVPD", "VStyleDef") + Inst("OVPs", "VSystem", "VSystemDef", "OPVM-OVPs:Scene") +
                             Inst("OVPe", "VEmitter", "VEmitterDef", "OPVM-OVPs:VSystem") +
                             Inst("OVPd", "VStyleA", "VStyleDef", "OPVM-OVPe:VEmitter") +
                             Inst("OVPd", "VStyleB", "VStyleDef", "OPVM-OVPe:VEmitter") + "</OrvaneKilnProject>";
    LoadProject(text);
    if (HasFatalFailure())
        return;

    // Nodes are looked up by name in what the particle manager lists. The casts below give null
    // for a missing node and for one of the wrong class alike, so a single assertion covers both.
    auto Find = [this](const char* pcName) { return fxtest::FindListed(m_pParticles, pcName); };
    auto* pSystem = dynamic_cast<OvSgVParticleSystemNode*>(Find("VSystem"));
    auto* pEmitter = dynamic_cast<OvSgVParticleEmitterNode*>(Find("VEmitter"));
    auto* pStyleA = dynamic_cast<OvSgVParticleStyleStandard*>(Find("VStyleA"));
    auto* pStyleB = dynamic_cast<OvSgVParticleStyleStandard*>(Find("VStyleB"));
    ASSERT_TRUE(pSystem && pEmitter && pStyleA && pStyleB);
    EXPECT_EQ(pSystem->GetParent(), m_pScene);
    EXPECT_EQ(pEmitter->m_pSystem, pSystem);
    EXPECT_EQ(pStyleA->m_pEmitter, pEmitter);
    EXPECT_EQ(pStyleA->m_pTypeContainer, nullptr) << "no pool before the first update traversal";

    RunFrames(1);
    EXPECT_EQ(m_pParticles->m_uiRandomIndex, 0u) << "the first frame refills the tables";
    OvVParticleTypeContainerBase* pContainer = pStyleA->m_pTypeContainer;
    ASSERT_NE(pContainer, nullptr);
    // Sharing means the same container and the same pool index for both styles. The single pool
    // with two users then rules out that either style made one of its own.
    EXPECT_EQ(pStyleB->m_pTypeContainer, pContainer);
    EXPECT_EQ(pStyleA->m_iPoolIndex, 0);
    EXPECT_EQ(pStyleB->m_iPoolIndex, 0);
    EXPECT_EQ(pContainer->GetPoolCount(), 1u);
    EXPECT_EQ(pContainer->GetPool(0)->m_Users.GetCount(), 2u);
    EXPECT_EQ(pContainer->m_pMaterial, m_pParticles->m_pDefaultParticleMaterial2D);
    // The container has to be registered twice, in row 0 of its system and in the manager's own
    // list, and only once in each although two styles asked for it.
    ASSERT_EQ(pSystem->GetRow(0)->GetCount(), 1u);
    EXPECT_EQ(pSystem->GetRow(0)->Get(0), pContainer);
    ASSERT_EQ(m_pParticles->m_TypeContainers.GetCount(), 1u);
    EXPECT_EQ(m_pParticles->m_TypeContainers.Get(0), pContainer);

    // Later frames keep the pool and draw nothing new from the tables.
    RunFrames(1);
    EXPECT_EQ(pStyleA->m_pTypeContainer, pContainer);
    EXPECT_EQ(m_pParticles->m_uiRandomIndex, 0u);
}

TEST_F(VParticleProjectTest, TheWindowManagersFramesMoveDrawAndEnableTheParticles)
{
    const std::string text = "<OrvaneKilnProject>" + Def("OVPS", "VSystemDef") + Def("OVPE", "VEmitterDef") +
                             Def("OVPD", "VStyleDef") + Inst("OVPs", "VSystem", "VSystemDef", "OPVM-OVPs:Scene") +
                             Inst("OVPe", "VEmitter", "VEmitterDef", "OPVM-OVPs:VSystem") +
                             Inst("OVPd", "VStyle", "VStyleDef", "OPVM-OVPe:VEmitter") + "</OrvaneKilnProject>";
    LoadProject(text);
    if (HasFatalFailure())
        return;
    auto* pStyle = dynamic_cast<OvSgVParticleStyleStandard*>(fxtest::FindListed(m_pParticles, "VStyle"));
    ASSERT_NE(pStyle, nullptr);
    // The style has no container until an update traversal has run, so one frame has to pass
    // before the pool can be fetched.
    RunFrames(1);
    auto* pContainer = dynamic_cast<OvVParticleTypeContainerStandard*>(pStyle->m_pTypeContainer);
    ASSERT_NE(pContainer, nullptr);

    // One particle moving along x at 1 unit a second, living long.
    auto* pPool = pContainer->GetStandardPool(0);
    uint32_t uiFirst = 0;
    // The particle is put in directly, without the emitter. The rows below are written at index 0,
    // which relies on the pool having been empty before this call.
    pContainer->AllocateParticles(0, 1, &uiFirst);
    // In the life row x is the age and w the lifetime. 100 s is far longer than the few frames of
    // this test, so the particle cannot die on the way.
    pPool->GetStream(OV_VSTREAM_LIFE)[0] = {0.0f, 0.0f, 0.01f, 100.0f};
    pPool->GetStream(OV_VSTREAM_VELOCITY)[0] = {1.0f, 0.0f, 0.0f, 0.0f};
    pPool->GetStream(OV_VSTREAM_SCALE)[0] = {1.0f, 1.0f, 1.0f, 0.0f};
    ASSERT_EQ(pContainer->m_aBatches[0].GetBatchCount(), 1u);
    OvSgEntityNode* pInstance = pContainer->m_aBatches[0].GetInstance(0);
    // Allocation creates the batch entity at once but leaves it disabled; the frame that follows
    // has to enable it.
    EXPECT_FALSE(pInstance->m_uiBaseFlags & Bnf_Enabled);

    OvClockManager* pClock = OvClockManager::Get();
    ASSERT_NE(pClock, nullptr);
    RunFrames(1);
    const float fMoved = pPool->GetStream(OV_VSTREAM_POSITION)[0].x;
    EXPECT_GT(fMoved, 0.0f);
    // At 1 unit a second from x = 0 the distance covered equals the time passed, so position and
    // age must agree whatever the length of the frame was.
    EXPECT_FLOAT_EQ(pPool->GetStream(OV_VSTREAM_LIFE)[0].x, fMoved);
    EXPECT_TRUE(pInstance->m_uiBaseFlags & Bnf_Enabled) << "the end of the frame enables the batch";
    EXPECT_TRUE(pInstance->m_uiBaseFlags & Bnf_ActiveRender);

    // Nothing moves while the clock holds.
    pClock->m_bPaused = 1;
    RunFrames(2);
    // The comparison is exact on purpose: a held clock must add nothing at all, even over two
    // frames.
    EXPECT_EQ(pPool->GetStream(OV_VSTREAM_POSITION)[0].x, fMoved);
    pClock->m_bPaused = 0;

    // A shadow-map window gets no geometry: the batch stays out of the frame.
    m_pWindow->m_uiFlags |= OV_WINDOW_SHADOW_MAP;
    RunFrames(1);
    // The movement does not depend on drawing. The particle goes on moving in this frame while its
    // batch is kept out of the rendering.
    EXPECT_GT(pPool->GetStream(OV_VSTREAM_POSITION)[0].x, fMoved);
    EXPECT_FALSE(pInstance->m_uiBaseFlags & Bnf_ActiveRender);
    m_pWindow->m_uiFlags &= ~OV_WINDOW_SHADOW_MAP;
    RunFrames(1);
    EXPECT_TRUE(pInstance->m_uiBaseFlags & Bnf_ActiveRender);
    // Nor does an auxiliary (off-screen) window.
    m_pWindow->m_uiBaseFlags |= OV_WINDOW_BASE_OFFSCREEN;
    RunFrames(1);
    EXPECT_FALSE(pInstance->m_uiBaseFlags & Bnf_ActiveRender);
    m_pWindow->m_uiBaseFlags &= ~OV_WINDOW_BASE_OFFSCREEN;
}

namespace
{
// The project test at 1/60 s frames, with the application's window manager
// (found by its name) taking the moved transforms of the update traversal.
class VParticleEndToEndTest : public VParticleProjectTest
{
protected:
    void SetUp() override
    {
        VParticleProjectTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is checked here
        // before the members it should have filled are used.
        if (HasFatalFailure())
            return;
        // The name has to be set before the pointers are cached, because the lookup goes by name.
        m_pManager->SetName("OvWindowManager");
        m_pApp->CacheManagerPointers();
        ASSERT_EQ(m_pApp->GetCachedManager(OvCached_Window), m_pManager.get());
        // A time source a whole second further on at every read, scaled to 1/60.
        m_pClock->m_bClampFrameTime = 0;
        m_pClock->SetTimeSource(&Seconds, &m_iSeconds);
        // The last sample comes from the new source as well. The first frame then measures one
        // second, not the gap between two unrelated time sources.
        m_pClock->m_LastSample = Seconds(&m_iSeconds);
        m_pClock->m_fTimeScale = DT;
        m_pClock->m_fFrameTime = DT;
        // The particle code reads the clock's class instance: the application's here.
        m_pSavedClock = OvClockManager::s_pInstance;
        OvClockManager::s_pInstance = m_pClock.get();
    }
    void TearDown() override
    {
        // The class pointer is put back before the base teardown, so it does not go on naming this
        // fixture's clock once that is gone.
        OvClockManager::s_pInstance = m_pSavedClock;
        VParticleProjectTest::TearDown();
    }
    // Each read moves the time on by one second, so a frame must read the source exactly once. A
    // second read would double the step, and the frame-time assertion in the test would catch it.
    static OvTimeval Seconds(void* pUser) { return OvTimeval{++*static_cast<int32_t*>(pUser), 0}; }
    static constexpr float DT = 1.0f / 60.0f;
    int32_t m_iSeconds = 0;
    OvNodeBase* m_pSavedClock = nullptr;
};

// Fields are grouped under the name of the class that declares them. One definition can hold
// several such groups, as the style below does for its base class and for its own.
std::string Section(const char* pcClass, const std::string& fields)
{
    return std::string("<") + pcClass + ">" + fields + "</" + pcClass + ">";
}

std::string DefWith(const char* pcClass, const char* pcName, const std::string& sections)
{
    return std::string("<D-OPVM-") + pcClass + "><OvNodeName>" + pcName + "</OvNodeName>" + sections +
           "</D-OPVM-" + pcClass + ">";
}
}  // namespace

TEST_F(VParticleEndToEndTest, ALoadedEmitterSpawnsInTheHandOverAndTheForcePushesEveryFrame)
{
    // The values take chance and distance out of the result: equal life limits give each particle
    // exactly 1 s, and a falloff power of 0 gives the force its full strength of 1 everywhere.
    const std::string text =
        "<OrvaneKilnProject>" + Def("OVPS", "VSystemDef") +
        DefWith("OVPE", "VEmitterDef", Section("OvDefVParticleEmitterNode", "<SpawnRate>60</SpawnRate>")) +
        DefWith("OVPD", "VStyleDef",
                Section("OvDefVParticleStyleBase", "<LifeMin>1</LifeMin><LifeMax>1</LifeMax>") +
                    Section("OvDefVParticleStyleStandard",
                            "<TexTilesDim>2</TexTilesDim><TexTilesMode>1</TexTilesMode>")) +
        DefWith("OPVD", "VForceDef",
                Section("OvDefVParticleForceBase", "<Force>1</Force><FalloffPower>0</FalloffPower>")) +
        Inst("OVPs", "VSystem", "VSystemDef", "OPVM-OVPs:Scene") +
        Inst("OVPe", "VEmitter", "VEmitterDef", "OPVM-OVPs:VSystem") +
        Inst("OVPd", "VStyle", "VStyleDef", "OPVM-OVPe:VEmitter") +
        Inst("OPVd", "VForce", "VForceDef", "OPVM-OVPs:VSystem") + "</OrvaneKilnProject>";
    LoadProject(text);
    if (HasFatalFailure())
        return;

    auto Find = [this](const char* pcName) { return fxtest::FindListed(m_pParticles, pcName); };
    auto* pSystem = dynamic_cast<OvSgVParticleSystemNode*>(Find("VSystem"));
    auto* pEmitter = dynamic_cast<OvSgVParticleEmitterNode*>(Find("VEmitter"));
    auto* pStyle = dynamic_cast<OvSgVParticleStyleStandard*>(Find("VStyle"));
    auto* pForce = dynamic_cast<OvSgVParticleForceDirNode*>(Find("VForce"));
    ASSERT_TRUE(pSystem && pEmitter && pStyle && pForce);
    const auto* pStyleDef = dynamic_cast<const OvDefVParticleStyleStandard*>(pStyle->GetDefinition());
    ASSERT_NE(pStyleDef, nullptr) << "the standard style's entry loads";
    // The text holds the number 1, which has to arrive as the random tile mode. It also shows that
    // the second group of the style's fields was read, not only that of the base class.
    EXPECT_EQ(pStyleDef->TexTilesMode, uint32_t(OV_VTILES_RANDOM));
    EXPECT_EQ(pEmitter->GetEmitterDef()->SpawnRate, 60.0f);
    EXPECT_TRUE(pEmitter->m_uiExtFlags & 0x80u);
    EXPECT_EQ(pForce->m_pSystem, pSystem);

    // 60 a second at 1/60 s: F = 1 every frame, one particle each, spawned in
    // the hand-over of the frame in which the emitter counted it. Each frame
    // the force adds dt along Z to every particle, the new ones included; a
    // particle's age started at a random part of one step.
    OvVParticleTypeContainerStandard* pContainer = nullptr;
    for (int iFrame = 0; iFrame < 60; ++iFrame)
    {
        RunFrames(1);
        // The sums below are built on this exact step, so the test stops here if the clock gives
        // any other.
        ASSERT_EQ(m_pClock->m_fFrameTime, DT);
        EXPECT_EQ(pEmitter->m_uiSpawnCount, 1u) << iFrame;
        pContainer = dynamic_cast<OvVParticleTypeContainerStandard*>(pStyle->m_pTypeContainer);
        ASSERT_NE(pContainer, nullptr);
        auto* pPool = pContainer->GetStandardPool(0);
        // The last frame is left out of the exact count. The oldest particle has then been pushed
        // for 60 x 1/60 = 1 s and its age is at least that, its whole lifetime, so it may already
        // be gone. For the same reason 59 or 60 are accepted after the loop.
        if (iFrame < 59)
        {
            ASSERT_EQ(pPool->GetCount(), uint32_t(iFrame + 1)) << iFrame;
        }
        std::vector<int> steps;
        for (uint32_t i = 0; i < pPool->GetCount(); ++i)
        {
            const OvVParticleRow& v = pPool->GetStream(OV_VSTREAM_VELOCITY)[i];
            const OvVParticleRow& life = pPool->GetStream(OV_VSTREAM_LIFE)[i];
            // The velocity tells how many frames a particle has lived: after 3 frames v.z is 3/60
            // = 0.05, and dividing by DT gives 3 again.
            const float k = std::round(v.z / DT);
            EXPECT_NEAR(v.z, k * DT, 1e-5f) << iFrame << " " << i;
            // Age and v.z grow by the same DT each frame, so their difference stays what the age
            // was at the spawn: from 0 up to, but not including, one step. The small margin is for
            // rounding.
            EXPECT_GE(life.x - v.z, -1e-5f) << iFrame << " " << i;
            EXPECT_LT(life.x - v.z, DT + 1e-5f) << iFrame << " " << i;
            EXPECT_EQ(v.x, 0.0f);
            EXPECT_EQ(life.w, 1.0f);
            steps.push_back(int(k));
        }
        // One particle for each number of frames lived, 1 for the newest.
        std::sort(steps.begin(), steps.end());
        for (size_t j = 0; j < steps.size(); ++j)
            EXPECT_EQ(steps[j], int(j) + 1) << iFrame;
    }
    EXPECT_GE(pContainer->GetTotalCount(), 59u) << "about 60 live after 1 s";
    EXPECT_LE(pContainer->GetTotalCount(), 60u);

    // All of them in one batch entity, enabled at the end of the frame.
    ASSERT_EQ(pContainer->m_aBatches[0].GetBatchCount(), 1u);
    OvSgEntityNode* pInstance = pContainer->m_aBatches[0].GetInstance(0);
    EXPECT_TRUE(pInstance->m_uiBaseFlags & Bnf_Enabled);
    EXPECT_TRUE(pInstance->m_uiBaseFlags & Bnf_ActiveRender);
}
