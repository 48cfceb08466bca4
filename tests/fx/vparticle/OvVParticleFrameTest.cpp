// The V-particle manager in the running application: opened and cached with the
// other managers, updated in the frames of the real window manager, and a
// project written here loaded through the project loader, whose two styles of
// one definition end up sharing one pool after the first update traversal.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "OvVParticleTestSupport.h"
#include "fx/vparticle/OvSgVParticleSystemNode.h"
#include "fx/vparticle/OvVParticleEmitterStandIns.h"
#include "fx/vparticle/OvVParticleTypeContainerBase.h"
#include "render/gl/OvWindowTestFixture.h"
#include "runtime/OvFileManager.h"
#include "world/OvDefProjectNode.h"
#include "world/OvProjectManager.h"
#include "world/OvWorkspaceManager.h"

namespace fs = std::filesystem;

namespace
{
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
        m_pParticles->m_uiManagerFlags |= OV_MANAGER_OPENED;
        m_pParticles->PostOpen();
        m_Folder = fs::temp_directory_path() / ("ovvparticle-" + std::to_string(::getpid()));
        fs::create_directories(m_Folder);
    }
    void TearDown() override
    {
        m_pScene->RemoveFromTree(1, 0);
        fxtest::UnloadProject(m_pProject, m_pParticles, [this] { FlushDeferred(); });
        OvNodeBase::Release(m_pParticles->m_pDefaultParticleMaterial2D);
        OvNodeBase::Release(m_pParticles->m_pDefaultParticleMaterial3D);
        m_pParticles->m_pDefaultParticleMaterial2D = nullptr;
        m_pParticles->m_pDefaultParticleMaterial3D = nullptr;
        OvSetGlobalSpawnMulField(nullptr);
        std::error_code error;
        fs::remove_all(m_Folder, error);
        FrameTest::TearDown();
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

std::string Def(const char* pcClass, const char* pcName)
{
    return std::string("<D-OPVM-") + pcClass + "><OvNodeName>" + pcName + "</OvNodeName></D-OPVM-" + pcClass + ">";
}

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
    const fs::path path = m_Folder / "VParticles.ZOV";
    std::ofstream(path) << text;
    m_pProject = m_pProjects->LoadProjectFile(path.string().c_str(), 0, nullptr, nullptr, 0);
    m_pWorkspaces->FinishLoad();
    ASSERT_NE(m_pProject, nullptr);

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
    EXPECT_EQ(pStyleB->m_pTypeContainer, pContainer);
    EXPECT_EQ(pStyleA->m_iPoolIndex, 0);
    EXPECT_EQ(pStyleB->m_iPoolIndex, 0);
    EXPECT_EQ(pContainer->GetPoolCount(), 1u);
    EXPECT_EQ(pContainer->GetPool(0)->m_Users.GetCount(), 2u);
    EXPECT_EQ(pContainer->m_pMaterial, m_pParticles->m_pDefaultParticleMaterial2D);
    ASSERT_EQ(pSystem->GetRow(0)->GetCount(), 1u);
    EXPECT_EQ(pSystem->GetRow(0)->Get(0), pContainer);
    ASSERT_EQ(m_pParticles->m_TypeContainers.GetCount(), 1u);
    EXPECT_EQ(m_pParticles->m_TypeContainers.Get(0), pContainer);

    // Later frames keep the pool and draw nothing new from the tables.
    RunFrames(1);
    EXPECT_EQ(pStyleA->m_pTypeContainer, pContainer);
    EXPECT_EQ(m_pParticles->m_uiRandomIndex, 0u);
}
