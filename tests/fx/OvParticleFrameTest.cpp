// Particle systems in frames of the real window manager: the pools are updated
// in the scene update after the emitters, and write their geometry in the
// window's render; windows drawing shadow maps or off-screen views get nothing.
// Then a project written here is loaded through the project loader into the
// running application with the particle manager opened among the others.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "OvParticleTestSupport.h"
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

    fxtest::PrototypeSwap m_Prototypes{10};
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

    OvParticleManager* m_pParticles = nullptr;
    OvProjectManager* m_pProjects = nullptr;
    OvWorkspaceManager* m_pWorkspaces = nullptr;
    OvFileManager* m_pFiles = nullptr;
    OvDefProjectNode* m_pProject = nullptr;
    fs::path m_Folder;
};

std::string Def(const char* pcClass, const char* pcName, const char* pcParent = nullptr)
{
    std::string entry = std::string("<D-OPAM-") + pcClass + "><OvNodeName>" + pcName + "</OvNodeName>";
    if (pcParent)
        entry += std::string("<OvParent>OPAM-") + pcParent + "</OvParent>";
    return entry + "</D-OPAM-" + pcClass + ">";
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
