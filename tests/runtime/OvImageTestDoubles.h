#pragma once
// Doubles for definition-image tests: an application whose FreeImage gives image
// blocks back as the engine's does, a counter of image memory, a test resource
// class that records the loader's calls, a texture class with a texture-manager
// double, and window and scene definition and instance classes ('OWDN'
// "OvDefWindowNode" and 'OSDN' "OvDefSceneNode"; the window records AddScene).
// The class records are registered once per test program; other runtime tests that
// need these classes use these doubles rather than registering the ids again.
//
// Ownership: the records are static; nodes made by tests go through the usual
// reference counting. Thread: the test's thread. Errors: none.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/OvDefNode.h"
#include "core/OvManagerBase.h"
#include "core/OvResNode.h"
#include "core/OvSgNode.h"
#include "core/OvTestApplication.h"
#include "runtime/OvDefFileNode.h"

#include "OvTestImageLoad.h"

class OvDefFileNode;
class OvFile;
class OvFileManager;

// The test application with the engine's release of image blocks.
using OvImageTestApplication = OvTestImageApplication;

// Counts image memory while it lives (installed as the file manager's entry points).
class OvImageMemoryWatch
{
public:
    OvImageMemoryWatch();
    ~OvImageMemoryWatch();
    static int Live();
    static int Allocations();
};

// Class ids of the doubles.
inline constexpr OvClassId OV_TEST_THING_CLASS_ID = OvMakeClassId("OqTR");
inline constexpr OvClassId OV_TEST_TEXTURE_CLASS_ID = OvMakeClassId("OqTX");

// A resource: 112 stored bytes, a word at 96 and a text slot at 104. Its calls go to
// the log ("relocate", "notify", "runtime", "loaded", "capture", "reset").
class OvResImageThing : public OvResNode
{
    OV_DECLARE_NODE_CLASS(OvResImageThing)

public:
    static constexpr uint32_t kValueOffset = 96;
    static constexpr uint32_t kTextSlot = 104;
    static constexpr uint32_t kStoredSize = 112;

    int RelocatePointers() override;
    void ResourceNotify(OvFile* pImageFile) override;
    int CreateRuntimeData() override;
    int OnLoaded() override;
    int CaptureResetState() override;
    int Reset(OvMessage* pMessage) override;
    OvResNode* GetSharedResource() override { return s_pShareWith ? s_pShareWith : this; }

    static std::vector<std::string> s_Log;
    static OvResNode* s_pShareWith;         // answered by GetSharedResource when set
    uint32_t m_uiValue = 0;                 // stored word at 96
    const char* m_pcText = nullptr;         // stored text (in the block)
    OvFile* m_pNotifiedFile = nullptr;
    bool m_bFileHeldByRoot = false;         // the root held that file while notifying
    OvDefFileNode* m_pImageAtRuntimeData = nullptr;  // the file manager's current image then
};

// A texture ("OvResTexture"): 104 stored bytes, a key word at 96. Its manager is the
// texture-manager double.
class OvResTestTexture : public OvResNode
{
    OV_DECLARE_NODE_CLASS(OvResTestTexture)

public:
    static constexpr uint32_t kStoredSize = 104;
    uint32_t m_uiKey = 0;
    static int s_iDestroyed;
    ~OvResTestTexture() override { ++s_iDestroyed; }
};

class OvTestTextureManager : public OvManagerBase, public OvTextureDuplicateInterface
{
    OV_DECLARE_NODE_CLASS(OvTestTextureManager)

public:
    static OvNodeBase* s_pInstance;
    // Answers s_pLoaded when its key equals the candidate's.
    OvNodeBase* FindDuplicateTexture(OvNodeBase* pTexture) override;
    static OvResTestTexture* s_pLoaded;
};

class OvTestDefWindowNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvTestDefWindowNode)

public:
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

// A window instance; it keeps a reference on every scene it is given.
class OvTestSgWindowNode : public OvSgNode, public OvSceneWindowInterface
{
    OV_DECLARE_NODE_CLASS(OvTestSgWindowNode)

public:
    ~OvTestSgWindowNode() override;
    void AddScene(OvSgNode* pScene) override;
    void DeleteRuntimeData() override;
    std::vector<OvSgNode*> m_Scenes;
};

class OvTestDefSceneNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvTestDefSceneNode)

public:
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvTestSgSceneNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvTestSgSceneNode)
};

// A plain definition whose instances are plain scene-graph nodes (children of scenes).
class OvTestDefPlainNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvTestDefPlainNode)

public:
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

// Takes every definition and instance out of the managers the doubles use (file
// manager, scene-graph manager, texture-manager double) until they are empty.
void OvDrainImageTestManagers(OvTestApplication& rApp);

class OvImageWriter;
struct OvDefImageRequest;

// Images written into a fresh folder and loaded through the file manager singleton,
// with the test application installed and image memory counted.
class OvImageFileFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Writes "<folder>/<name>.Epc"; answers the request name "<folder>/<name>.xml".
    std::string Write(OvImageWriter& rWriter, const std::string& name);
    // Loads synchronously; the root (a counted reference the fixture releases at
    // the end) or null.
    OvDefFileNode* Load(const std::string& name, uint32_t uiFlags = 0, OvNodeBase* pParent = nullptr,
                        OvNodeBase* pAttach = nullptr, OvNodeBase** ppOut = nullptr);
    // Releases the roots Load returned, flushes and drains the managers.
    void ReleaseAll();

    OvImageTestApplication m_App;
    OvImageMemoryWatch m_Memory;
    OvFileManager* m_pFiles = nullptr;
    std::filesystem::path m_Folder;
    std::vector<OvNodeBase*> m_Held;
};
