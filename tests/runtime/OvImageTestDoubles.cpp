/*
 * Test doubles for loading image files: node and manager classes with their RTTI records, readers
 * that fill nodes from an image block, counting memory functions and a fixture. The fixture writes
 * an image with OvImageWriter, loads it through OvDefImage and holds every root it gets until
 * ReleaseAll. Meanwhile OvResImageThing logs the callbacks it receives, so a test can check their
 * order. The log, the shared node and the loaded texture are static, which is why SetUp resets
 * them before each test.
 */
#include "OvImageTestDoubles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <set>

#include "core/OV_RTTI.h"
#include "core/OvFile.h"
#include "core/OvSgManager.h"
#include "runtime/OvDefFileNode.h"
#include "runtime/OvDefImage.h"
#include "runtime/OvFileManager.h"
#include "tools/pack/OvImageWriter.h"

#include "OvTestImageLoad.h"

// --- Application and memory ----------------------------------------------------------------

namespace
{
// Guards the block set and the counter below, which the memory functions and the watch's queries
// share.
std::mutex g_MemoryMutex;
std::set<void*> g_LiveBlocks;
int g_iAllocations = 0;

void* CountingAlloc(uint32_t uiTag, size_t size, uint32_t uiAlign)
{
    // std::aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up:
    // 100 bytes at alignment 16 become 112. The alignment must not be zero, since it is the
    // divisor.
    void* p = std::aligned_alloc(uiAlign, (size + uiAlign - 1) / uiAlign * uiAlign);
    std::lock_guard<std::mutex> lock(g_MemoryMutex);
    g_LiveBlocks.insert(p);
    ++g_iAllocations;
    return p;
}

void CountingFree(uint32_t uiTag, void* p)
{
    {
        // The address must leave the set before std::free. Once freed, it could be handed to
        // another thread, whose insert would then meet the stale entry.
        std::lock_guard<std::mutex> lock(g_MemoryMutex);
        // A block given back twice would show here before the allocator sees it.
        EXPECT_EQ(g_LiveBlocks.erase(p), 1u) << "image block freed twice or never allocated";
    }
    std::free(p);
}
}  // namespace

// Counting starts from zero here, before the functions are installed. Blocks allocated earlier are
// unknown to the set, so freeing one through CountingFree fails the test.
OvImageMemoryWatch::OvImageMemoryWatch()
{
    std::lock_guard<std::mutex> lock(g_MemoryMutex);
    g_LiveBlocks.clear();
    g_iAllocations = 0;
    OvFileManagerBase::SetImageMemoryFunctions(&CountingAlloc, &CountingFree);
}

OvImageMemoryWatch::~OvImageMemoryWatch()
{
    // Only the functions are taken out. The set stays as it is, so Live still reports leftover
    // blocks after the watch is gone, as TearDown relies on.
    OvFileManagerBase::SetImageMemoryFunctions(nullptr, nullptr);
}

int OvImageMemoryWatch::Live()
{
    std::lock_guard<std::mutex> lock(g_MemoryMutex);
    return int(g_LiveBlocks.size());
}

// Counts every allocation since the last watch began; freeing a block does not lower it, unlike
// Live.
int OvImageMemoryWatch::Allocations()
{
    std::lock_guard<std::mutex> lock(g_MemoryMutex);
    return g_iAllocations;
}

// --- Resources -------------------------------------------------------------------------------

std::vector<std::string> OvResImageThing::s_Log;
OvResNode* OvResImageThing::s_pShareWith = nullptr;
int OvResTestTexture::s_iDestroyed = 0;
OvNodeBase* OvTestTextureManager::s_pInstance = nullptr;
// The texture that FindDuplicateTexture offers as already loaded; null means that there is none.
OvResTestTexture* OvTestTextureManager::s_pLoaded = nullptr;

// The record takes the address of the manager's instance pointer, not its value, so it can be
// built during static initialisation whether or not the manager exists yet.
OV_RTTI OvResImageThing::s_Rtti(OV_CLASS_KIND_NODE, "OvResImageThing", &OvNodeBase::s_Rtti, OV_TEST_THING_CLASS_ID, 0,
                               OvResImageThing::kStoredSize, &OvSgManager::s_pInstance, &OvNewObject<OvResImageThing>);
OV_RTTI OvTestTextureManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvTestTextureManager", &OvManagerBase::s_Rtti,
                                     OvMakeClassId("OqTM"), 0, 192, &OvTestTextureManager::s_pInstance,
                                     &OvNewObject<OvTestTextureManager>);
// The registered name is "OvResTexture", which differs from the C++ class name; a search by name
// must use the registered one.
OV_RTTI OvResTestTexture::s_Rtti(OV_CLASS_KIND_NODE, "OvResTexture", &OvNodeBase::s_Rtti, OV_TEST_TEXTURE_CLASS_ID, 0,
                                 OvResTestTexture::kStoredSize, &OvTestTextureManager::s_pInstance,
                                 &OvNewObject<OvResTestTexture>);

int OvResImageThing::RelocatePointers()
{
    s_Log.push_back("relocate");
    return 1;
}

// Notes whether, at this very moment, the manager's current image has this same file open. The
// null test on pImageFile matters: without it, a null file and an image with no open file would
// compare equal and count as held.
void OvResImageThing::ResourceNotify(OvFile* pImageFile)
{
    s_Log.push_back("notify");
    m_pNotifiedFile = pImageFile;
    const OvFileManager* pFiles = OvFileManager::Get();
    m_bFileHeldByRoot = pFiles && pFiles->m_pCurrentImage && pImageFile &&
                        pFiles->m_pCurrentImage->GetOpenImageFile() == pImageFile;
}

int OvResImageThing::CreateRuntimeData()
{
    s_Log.push_back("runtime");
    const OvFileManager* pFiles = OvFileManager::Get();
    // Captured before the base class runs, so it shows the manager's state on entry. Null means no
    // manager or no current image.
    m_pImageAtRuntimeData = pFiles ? pFiles->m_pCurrentImage : nullptr;
    return OvResNode::CreateRuntimeData();
}

int OvResImageThing::OnLoaded()
{
    s_Log.push_back("loaded");
    return 1;
}

int OvResImageThing::CaptureResetState()
{
    s_Log.push_back("capture");
    return OvResNode::CaptureResetState();
}

int OvResImageThing::Reset(OvMessage* pMessage)
{
    s_Log.push_back("reset");
    return OvResNode::Reset(pMessage);
}

OvNodeBase* OvTestTextureManager::FindDuplicateTexture(OvNodeBase* pTexture)
{
    auto* pCandidate = dynamic_cast<OvResTestTexture*>(pTexture);
    // A texture is not its own duplicate, so the loaded one is excluded before the keys are
    // compared.
    if (!s_pLoaded || !pCandidate || pCandidate == s_pLoaded)
        return nullptr;
    return s_pLoaded->m_uiKey == pCandidate->m_uiKey ? s_pLoaded : nullptr;
}

namespace
{
// Reads one stored thing from the block. Both checks come before any field is written, so a record
// that fails leaves the object untouched and its offset in the error text. An object of another
// class is accepted and left alone.
bool ReadImageThing(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset, OvImageCheck& rCheck)
{
    const char* pcText = nullptr;
    if (!block.Contains(uiOffset, OvResImageThing::kStoredSize) ||
        !block.ResolveText(uiOffset + OvResImageThing::kTextSlot, &pcText))
        return rCheck.Fail("image thing at %u: its text does not lie inside the block", uiOffset);
    if (auto* pThing = dynamic_cast<OvResImageThing*>(pObject))
    {
        pThing->m_uiValue = block.ReadWord(uiOffset + OvResImageThing::kValueOffset);
        pThing->m_pcText = pcText;
    }
    return true;
}

bool ReadTestTexture(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset, OvImageCheck& rCheck)
{
    // This word is the key that FindDuplicateTexture later compares.
    if (auto* pTexture = dynamic_cast<OvResTestTexture*>(pObject))
        pTexture->m_uiKey = block.ReadWord(uiOffset + 96);
    return true;
}

// The initialiser registers both readers as a side effect of static initialisation; the value
// itself carries nothing. The RTTI records it refers to are defined earlier in this file and are
// therefore built first.
const bool g_bReadersRegistered = [] {
    OvRegisterImageRecordFunction(&OvResImageThing::s_Rtti, &ReadImageThing);
    OvRegisterImageRecordFunction(&OvResTestTexture::s_Rtti, &ReadTestTexture);
    return true;
}();
}  // namespace

// --- Windows and scenes ---------------------------------------------------------------------

OV_RTTI OvTestDefWindowNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefWindowNode", &OvDefNode::s_Rtti, OV_WINDOW_DEF_CLASS_ID,
                                    0, 208, &OvSgManager::s_pInstance, &OvNewObject<OvTestDefWindowNode>);
OV_RTTI OvTestSgWindowNode::s_Rtti(OV_CLASS_KIND_NODE, "OvTestSgWindowNode", &OvSgNode::s_Rtti, OvMakeClassId("OqWI"),
                                   0, 240, &OvSgManager::s_pInstance, &OvNewObject<OvTestSgWindowNode>);
OV_RTTI OvTestDefSceneNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefSceneNode", &OvDefNode::s_Rtti, OV_SCENE_DEF_CLASS_ID, 0,
                                   208, &OvSgManager::s_pInstance, &OvNewObject<OvTestDefSceneNode>);
OV_RTTI OvTestSgSceneNode::s_Rtti(OV_CLASS_KIND_NODE, "OvTestSgSceneNode", &OvSgNode::s_Rtti, OvMakeClassId("OqSI"),
                                  0, 240, &OvSgManager::s_pInstance, &OvNewObject<OvTestSgSceneNode>);
OV_RTTI OvTestDefPlainNode::s_Rtti(OV_CLASS_KIND_NODE, "OvTestDefPlainNode", &OvDefNode::s_Rtti, OvMakeClassId("OqPD"),
                                   0, 208, &OvSgManager::s_pInstance, &OvNewObject<OvTestDefPlainNode>);

namespace
{
// Shared body of the CreateInstance methods below; T picks the class of the instance.
template <class T>
OvSgNode* MakeInstance(OvDefNode* pDef, uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    T* pInstance = new T;
    // Taken before Instantiate, so that a reference taken and dropped in there cannot destroy the
    // new node. It passes to the caller with the returned pointer.
    pInstance->AddRef();
    pDef->Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    return pInstance;
}
}  // namespace

OvSgNode* OvTestDefWindowNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    return MakeInstance<OvTestSgWindowNode>(this, uiId, pcName, pParent, bWithChildren);
}

OvSgNode* OvTestDefSceneNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    return MakeInstance<OvTestSgSceneNode>(this, uiId, pcName, pParent, bWithChildren);
}

OvSgNode* OvTestDefPlainNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    // Unlike the window and scene definitions, this one creates a bare OvSgNode.
    return MakeInstance<OvSgNode>(this, uiId, pcName, pParent, bWithChildren);
}

OvTestSgWindowNode::~OvTestSgWindowNode()
{
    // The scenes must be released here, while m_Scenes still exists; a base destructor can no
    // longer reach this override.
    OvTestSgWindowNode::DeleteRuntimeData();
}

void OvTestSgWindowNode::AddScene(OvSgNode* pScene)
{
    // The list owns one reference per entry, so a scene added twice is also released twice.
    pScene->AddRef();
    m_Scenes.push_back(pScene);
}

void OvTestSgWindowNode::DeleteRuntimeData()
{
    std::vector<OvSgNode*> scenes;
    // The list is emptied before anything is released, so code that runs during a release sees no
    // half-released entries. A second call, such as the destructor's, finds nothing to release
    // again.
    scenes.swap(m_Scenes);
    for (OvSgNode* pScene : scenes)
        OvNodeBase::Release(pScene);
    OvSgNode::DeleteRuntimeData();
}

// --- Draining --------------------------------------------------------------------------------

void OvDrainImageTestManagers(OvTestApplication& rApp)
{
    // The dynamic_cast turns a missing instance into null in the list.
    EXPECT_TRUE(OvTestDrainManagers(rApp, {dynamic_cast<OvManagerBase*>(OvFileManager::s_pInstance),
                                           OvSgManager::Get(),
                                           dynamic_cast<OvManagerBase*>(OvTestTextureManager::s_pInstance)}))
        << "nodes stayed listed";
}

// --- Fixture -----------------------------------------------------------------------------------

void OvImageFileFixture::SetUpTestSuite()
{
    // This application lives only while the classes are built and numbered; it is gone before the
    // suite's first fixture object is created.
    OvImageTestApplication app;
    OvTestBuildAndNumberClasses();
}

void OvImageFileFixture::SetUp()
{
    static int s_iCounter = 0;
    // The process id separates test programs running at once and the counter separates tests
    // within one, as in "ovimage-1234-2".
    m_Folder = std::filesystem::temp_directory_path() /
               ("ovimage-" + std::to_string(getpid()) + "-" + std::to_string(++s_iCounter));
    std::filesystem::create_directories(m_Folder);
    m_pFiles = OvFileManager::Get();
    ASSERT_NE(m_pFiles, nullptr);
    OvResImageThing::s_Log.clear();
    OvResImageThing::s_pShareWith = nullptr;
    OvTestTextureManager::s_pLoaded = nullptr;
}

void OvImageFileFixture::TearDown()
{
    // Must precede the memory check, because roots still held could keep image blocks alive and be
    // reported as leaks.
    ReleaseAll();
    OvResImageThing::s_pShareWith = nullptr;
    OvTestTextureManager::s_pLoaded = nullptr;
    EXPECT_EQ(OvImageMemoryWatch::Live(), 0) << "image memory left behind";
    std::error_code error;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::filesystem::remove_all(m_Folder, error);
}

std::string OvImageFileFixture::Write(OvImageWriter& rWriter, const std::string& name)
{
    // For "a" this writes "a.Epc" but returns the path of "a.xml", which is not created here.
    // Callers pass the returned name to Load.
    const std::filesystem::path path = m_Folder / (name + ".Epc");
    EXPECT_TRUE(rWriter.WriteFile(path.string())) << rWriter.GetError();
    return (m_Folder / (name + ".xml")).string();
}

OvDefFileNode* OvImageFileFixture::Load(const std::string& name, uint32_t uiFlags, OvNodeBase* pParent,
                                        OvNodeBase* pAttach, OvNodeBase** ppOut)
{
    OvDefImage image(m_pFiles);
    OvDefImageRequest request;
    request.m_pcFileName = name.c_str();
    request.m_uiFlags = uiFlags;
    request.m_pParent = pParent;
    request.m_pAttach = pAttach;
    request.m_ppOut = ppOut;
    OvDefFileNode* pRoot = image.Load(request);
    // Any message fails the test, even when a root is returned, so a load that is meant to report
    // an error needs its own OvDefImage. A null root alone is no failure here.
    EXPECT_TRUE(image.GetMessage().empty()) << image.GetMessage();
    if (pRoot)
        m_Held.push_back(pRoot);
    return pRoot;
}

// Clearing the list lets a test call this early: the call from TearDown then releases nothing
// twice. Managers are drained last, since nodes still held would stay listed.
void OvImageFileFixture::ReleaseAll()
{
    for (OvNodeBase* pNode : m_Held)
        OvNodeBase::Release(pNode);
    m_Held.clear();
    OvDrainImageTestManagers(m_App);
}
