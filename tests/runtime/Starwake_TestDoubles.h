#pragma once
// Doubles of the managers the game application talks to, and a fixture that
// wires them into a Starwake_OvApp with the real file manager and a temporary
// preferences folder (XDG_CONFIG_HOME).
//
// The doubles' nodes are not listed in any manager: their searches are
// replaced, so a node's last release goes to the application's deferred
// deletion and the fixture's application (built first, destroyed last) frees
// them.
#include <gtest/gtest.h>

#include "OvTestFolders.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/OvDefNode.h"
#include "core/OvManagerBase.h"
#include "core/OvSgNode.h"
#include "core/OvString.h"
#include "runtime/OvDocumentLoadInterface.h"
#include "runtime/OvFileManager.h"
#include "runtime/OvGameNeighbours.h"
#include "runtime/OvNeighbourInterfaces.h"
#include "runtime/Starwake_OvApp.h"

namespace starwake_test
{
namespace fs = std::filesystem;

// A node made for a test, held by the maker (one reference).
template <class T>
T* MakeNode(const char* pcName)
{
    T* pNode = new T;
    pNode->AddRef();
    pNode->SetName(pcName);
    return pNode;
}

// A manager double: named, never destroyed by a release.
class ManagerDouble : public OvManagerBase
{
public:
    explicit ManagerDouble(const char* pcName)
    {
        m_uiExtFlags |= Bnf_Static;
        SetName(pcName);
    }
};

// The window manager: graphics settings with a settable desktop and OpenGL
// version, and the default window.
class WindowDouble : public ManagerDouble, public OvGraphicsSettingsInterface
{
public:
    WindowDouble() : ManagerDouble("OvWindowManager") { m_pWindow = MakeNode<OvSgNode>("OvDefaultWindow"); }
    ~WindowDouble() override { OvNodeBase::Release(m_pWindow); }

    int32_t GetCurrentGraphicsQuality() const override { return m_iCurrent; }
    int32_t GetPendingGraphicsQuality() const override { return m_iPending; }
    void ApplyGraphicsQuality(int32_t iLevel) override
    {
        m_iCurrent = m_iPending = iLevel;
        m_Applied.push_back(iLevel);
    }
    void SetPendingGraphicsQuality(int32_t iLevel) override
    {
        m_iPending = iLevel;
        m_PendingSet.push_back(iLevel);
    }
    int32_t GetLevelOfDetailSetting() const override { return m_iLevelOfDetail; }
    void SetLevelOfDetailSetting(int32_t iSetting) override { m_iLevelOfDetail = iSetting; }
    // The window manager's rule: as near 16:9 as 4:3, or nearer, is wide.
    int QueryWideDesktop() const override
    {
        const double dRatio = double(m_iDesktopWidth) / double(m_iDesktopHeight);
        const double dToWide = std::abs(dRatio - 16.0 / 9.0);
        const double dToNarrow = std::abs(dRatio - 4.0 / 3.0);
        return dToWide <= dToNarrow ? OV_DESKTOP_WIDE : OV_DESKTOP_NARROW;
    }
    int32_t GetOpenGLMajorVersion() const override { return m_iOpenGLMajor; }
    bool GetDesktopSize(int32_t& riWidth, int32_t& riHeight) const override
    {
        riWidth = m_iDesktopWidth;
        riHeight = m_iDesktopHeight;
        return true;
    }

    OvSgNode* FindSgNodeByName(const char* pcName) override
    {
        if (m_pWindow && pcName && std::strcmp(m_pWindow->GetNameOrDefault(), pcName) == 0)
        {
            m_pWindow->AddRef();
            return m_pWindow;
        }
        return nullptr;
    }

    int32_t m_iCurrent = 0;
    int32_t m_iPending = 0;
    int32_t m_iLevelOfDetail = -1;
    int32_t m_iDesktopWidth = 1920;
    int32_t m_iDesktopHeight = 1080;
    int32_t m_iOpenGLMajor = 2;
    std::vector<int32_t> m_Applied;
    std::vector<int32_t> m_PendingSet;
    OvSgNode* m_pWindow = nullptr;
};

class TextureDouble : public ManagerDouble, public OvTextureSizeSettingInterface
{
public:
    TextureDouble() : ManagerDouble("OvTextureManager") {}
    int32_t GetTextureSizeSetting() const override { return m_iSetting; }
    void SetTextureSizeSetting(int32_t iSetting) override { m_iSetting = iSetting; }
    int32_t m_iSetting = 1;
};

// The scene graph manager with its default scene.
class SceneGraphDouble : public ManagerDouble
{
public:
    SceneGraphDouble() : ManagerDouble("OvSceneGraphManager") { m_pScene = MakeNode<OvSgNode>("OvDefaultScene"); }
    ~SceneGraphDouble() override
    {
        if (m_pScene)
            m_pScene->RemoveFromTree(1, 0);
        OvNodeBase::Release(m_pScene);
    }
    OvSgNode* FindSgNodeByName(const char* pcName) override
    {
        if (m_pScene && pcName && std::strcmp(m_pScene->GetNameOrDefault(), pcName) == 0)
        {
            m_pScene->AddRef();
            return m_pScene;
        }
        return nullptr;
    }
    std::vector<OvSgNode*> Children() const
    {
        std::vector<OvSgNode*> children;
        for (OvSgNode* p = m_pScene->m_pFirstChild; p; p = p->m_pNextSibling)
            children.push_back(p);
        return children;
    }
    OvSgNode* m_pScene = nullptr;
};

class CameraDouble : public ManagerDouble, public OvCameraManagerInterface
{
public:
    CameraDouble() : ManagerDouble("OvCameraManager") {}
    uint32_t GetCameraState() const override { return m_uiState; }
    void SetCameraState(uint32_t uiState) override { m_uiState = uiState; }
    uint32_t m_uiState = 0x10;
};

class OverlayDouble : public ManagerDouble, public OvDebugModeInterface
{
public:
    OverlayDouble() : ManagerDouble("OvROSManager") {}
    void SetDebugMode(int bOn) override { m_Calls.push_back(bOn); }
    std::vector<int> m_Calls;
};

class AudioDouble : public ManagerDouble, public OvMasterVolumeInterface
{
public:
    AudioDouble() : ManagerDouble("OvAudioManager") {}
    void SetMasterVolume(float fVolume) override { m_fVolume = fVolume; }
    float m_fVolume = 1.0f;
};

// The editor grid's definition: its instances are recorded with the arguments
// they were made with.
class GridDefinition : public OvDefNode
{
public:
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        m_Arguments = {int(uiId), pcName ? 1 : 0, pParent ? 1 : 0, bWithChildren};
        OvSgNode* pInstance = MakeNode<OvSgNode>("GadTools_Grid:0");
        pInstance->m_uiBaseFlags |= Bnf_Enabled;
        return pInstance;
    }
    std::vector<int> m_Arguments;
};

class GadgetDouble : public ManagerDouble
{
public:
    GadgetDouble() : ManagerDouble(OV_GADGET_MANAGER_NAME) { m_pGrid = MakeNode<GridDefinition>("GadTools_Grid"); }
    ~GadgetDouble() override { OvNodeBase::Release(m_pGrid); }
    OvDefNode* FindDefNodeByName(const char* pcName) override
    {
        if (m_pGrid && pcName && std::strcmp(m_pGrid->GetNameOrDefault(), pcName) == 0)
        {
            m_pGrid->AddRef();
            return m_pGrid;
        }
        return nullptr;
    }
    GridDefinition* m_pGrid = nullptr;
};

class AdventureDouble : public ManagerDouble, public OvAdventureGameInterface
{
public:
    AdventureDouble() : ManagerDouble(OV_ADVENTURE_GAME_MANAGER_NAME) {}
    OvString GetEpisodeDataFolder(int32_t iEpisode) override
    {
        OvString folder;
        if (iEpisode <= 0)
            folder = "Data/Prototype";
        else
            folder.Format("Data/Episode_%d", iEpisode);
        return folder;
    }
    void SetCurrentEpisode(int32_t iEpisode) override { m_iEpisode = iEpisode; }
    void SetCurrentAct(int32_t iAct) override { m_iAct = iAct; }
    void SetLoading(int32_t bLoading) override { m_bLoading = bLoading; }
    void SetReleasedEpisodeCount(int32_t iCount) override
    {
        m_iReleased = iCount;
        ++m_iReleasedCopies;
    }
    void StartCheckpointRecording() override
    {
        m_bRecording = 1;
        m_iRecordingCounter = 0;
    }
    int WriteSaveGame() override { return m_iSaveResult; }

    int32_t m_iEpisode = -7;
    int32_t m_iAct = -7;
    int32_t m_bLoading = 0;
    int32_t m_iReleased = -7;
    int m_iReleasedCopies = 0;
    int32_t m_bRecording = 0;
    int32_t m_iRecordingCounter = 5;
    int m_iSaveResult = 1;
};

class InventoryDouble : public ManagerDouble, public OvItemTableInterface
{
public:
    InventoryDouble() : ManagerDouble(OV_INVENTORY_MANAGER_NAME) {}
    void LoadItemTable() override { ++m_iLoads; }
    int m_iLoads = 0;
};

class ObjectivesDouble : public ManagerDouble, public OvObjectivesInterface
{
public:
    ObjectivesDouble() : ManagerDouble(OV_OBJECTIVES_MANAGER_NAME) {}
    void LoadObjectives(int32_t iFirst, int32_t iSecond, int32_t iThird) override
    {
        m_Calls.push_back({iFirst, iSecond, iThird});
    }
    std::vector<std::vector<int32_t>> m_Calls;
};

class MenuDouble : public ManagerDouble, public OvMenuScreenInterface
{
public:
    MenuDouble() : ManagerDouble(OV_MENU_MANAGER_NAME) {}
    void SwitchToScreen(int32_t iIndex) override { m_Screens.push_back(iIndex); }
    std::vector<int32_t> m_Screens;
};

// The workspace manager behind the real file manager's RequestFileLoad: it reads
// every name and builds a workspace root, unless told the file is missing.
class WorkspaceDouble : public ManagerDouble, public OvDocumentLoadInterface
{
public:
    WorkspaceDouble() : ManagerDouble("OvWorkspaceManager") {}
    std::unique_ptr<OvReadDocument> ReadDocument(const OvString& name, uint32_t uiFlags) override
    {
        m_Read.push_back(name.GetCString());
        return nullptr;
    }
    OvNodeBase* BuildDocument(const OvString& name, uint32_t uiFlags, std::unique_ptr<OvReadDocument> pRead,
                              OvNodeBase** ppFirst, OvNodeBase** ppSecond, int32_t iValue) override
    {
        if (m_bMissing)
            return nullptr;
        OvDefNode* pRoot = MakeNode<OvDefNode>(name.GetCString());
        m_Built.push_back(pRoot);
        return pRoot;  // the maker's reference goes to the caller
    }
    bool m_bMissing = false;
    std::vector<std::string> m_Read;
    std::vector<OvNodeBase*> m_Built;
};

// An application whose bloom factory is a double (the real one needs the post
// processing classes registered).
class TestStarwakeApp : public Starwake_OvApp
{
public:
    OvNodeBase* CreateNodeByClassName(const OvString& className, int bWithRuntimeData) override
    {
        m_ClassNames.push_back(className.GetCString());
        m_WithRuntimeData.push_back(bWithRuntimeData);
        if (!m_bMakeBloom || !className.IsEqualCString("OvSgBloom"))
            return nullptr;
        return MakeNode<OvSgNode>("Bloom");
    }
    bool m_bMakeBloom = true;
    std::vector<std::string> m_ClassNames;
    std::vector<int> m_WithRuntimeData;
};


inline std::string ReadWholeFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteWholeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The application with every neighbour double wired in, the real file manager,
// and a temporary preferences folder.
class StarwakeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = fs::temp_directory_path() /
                   ("Starwake_OvAppTest_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
        m_pConfig = std::make_unique<ScopedEnvironment>("XDG_CONFIG_HOME", m_Folder.c_str());
        m_pServiceHost = std::make_unique<ScopedEnvironment>("STARWAKE_SERVICE_HOST", nullptr);

        m_Files.m_uiExtFlags |= Bnf_Static;
        m_App.m_apCachedManagers[OvCached_File] = &m_Files;
        m_App.m_apCachedManagers[OvCached_Window] = &m_Window;
        m_App.m_apCachedManagers[OvCached_Texture] = &m_Textures;
        m_App.m_apCachedManagers[OvCached_SceneGraph] = &m_SceneGraph;
        m_App.m_apCachedManagers[OvCached_Camera] = &m_Camera;
        m_App.m_apCachedManagers[OvCached_ROS] = &m_Overlay;
        m_App.m_apCachedManagers[OvCached_Audio] = &m_Audio;
        m_App.m_apCachedManagers[OvCached_Workspace] = &m_Workspaces;
        // The game managers are found by name in the manager list.
        OvManagerBase* apListed[] = {&m_Adventure, &m_Inventory, &m_Objectives, &m_Menus, &m_Gadgets};
        for (size_t i = 0; i + 1 < std::size(apListed); ++i)
            apListed[i]->m_pNextManager = apListed[i + 1];
        m_App.m_pFirstManager = apListed[0];
    }

    void TearDown() override
    {
        m_App.OnEndSession();
        m_App.StartSettleCount();
        m_Files.Close();
        m_App.m_pFirstManager = nullptr;
        m_App.FlushAllDeferredDeletions();
        m_pServiceHost.reset();
        m_pConfig.reset();
        fs::remove_all(m_Folder);
    }

    // Lists no game manager, caches nothing but the file manager.
    void RemoveNeighbours()
    {
        for (OvManagerBase*& rpManager : m_App.m_apCachedManagers)
            rpManager = nullptr;
        m_App.m_apCachedManagers[OvCached_File] = &m_Files;
        m_App.m_pFirstManager = nullptr;
    }

    // The loader thread's half of every queued request, on a thread of its own,
    // then the main thread's half (the file manager's Update).
    void FinishQueuedLoads()
    {
        std::thread loader([this] {
            while (m_Files.ServeOneJob())
            {
            }
        });
        loader.join();
        m_Files.Update();
    }

    fs::path SettingsPath() const { return m_Folder / "Starwake" / "settings.xml"; }

    fs::path m_Folder;
    std::unique_ptr<ScopedEnvironment> m_pConfig;
    std::unique_ptr<ScopedEnvironment> m_pServiceHost;
    // Built first, destroyed last: every node released by the others comes back
    // to its deferred deletion.
    TestStarwakeApp m_App;
    WindowDouble m_Window;
    TextureDouble m_Textures;
    SceneGraphDouble m_SceneGraph;
    CameraDouble m_Camera;
    OverlayDouble m_Overlay;
    AudioDouble m_Audio;
    WorkspaceDouble m_Workspaces;
    AdventureDouble m_Adventure;
    InventoryDouble m_Inventory;
    ObjectivesDouble m_Objectives;
    MenuDouble m_Menus;
    GadgetDouble m_Gadgets;
    OvFileManager m_Files;
};
}  // namespace starwake_test
