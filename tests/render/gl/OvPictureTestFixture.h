#pragma once
// Shared set-up of the end-to-end picture tests: the frame's managers made in
// code around a small application, the real window layer opening a 64 x 64
// window on the platform layer, a scene and a spawned window through the default
// camera (60 degree fields of view, near 1, far 100), level images loaded through
// the real loader, frames drawn with the clock ticking as the frame loop's does,
// and the back-buffer target (or the window) read back.
//
// Each test runs in a temporary folder of its own, which is removed afterwards;
// tests skip without an X display.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "OvGLTestContext.h"
#include "OvTestImageLoad.h"
#include "OvTestWindowSupport.h"
#include "core/OV_RTTI.h"
#include "core/OvFrameBufferIndex.h"
#include "platform/CocoaGame.h"
#include "platform/OvInputManager.h"
#include "render/OvDefEntityNode.h"
#include "render/OvEntityManager.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDeviceState.h"
#include "render/gl/OvGLBlitManager.h"
#include "render/gl/OvGLEntryPoints.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvShader.h"
#include "render/gl/OvShaderCache.h"
#include "render/gl/OvShaderManager.h"
#include "render/gl/OvSgWindowNode.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvWindowManager.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManager.h"
#include "runtime/OvThreadManager.h"
#include "runtime/OvThreadWorkerProcessor.h"
#include "tools/pack/OvPackLevelImage.h"
#include "tools/pack/OvPackShaderCache.h"
#include "runtime/OvPngWriter.h"
#include "world/OvCameraManager.h"
#include "world/OvSceneGraphManager.h"
#include "world/OvSgCameraNode.h"
#include "world/OvSgSceneNode.h"

inline constexpr int32_t kPictureSize = 64;

// The pictures' entity programs. The position through the world x view x
// projection rows the draw stages in registers 1-4, texture unit 0 times the
// vertex colour, then the material's colour multiply and add.
inline const char* const kPictureVertex3D =
    "!!ARBvp1.0\n"
    "PARAM m[4] = { program.env[1..4] };\n"
    "TEMP p;\n"
    "MUL p, vertex.position.x, m[0];\n"
    "MAD p, vertex.position.y, m[1], p;\n"
    "MAD p, vertex.position.z, m[2], p;\n"
    "MAD result.position, vertex.position.w, m[3], p;\n"
    "MOV result.color, vertex.color;\n"
    "MOV result.texcoord[0], vertex.texcoord[0];\n"
    "END\n";
inline const char* const kPictureFragment3D =
    "!!ARBfp1.0\n"
    "PARAM mul = program.env[29];\n"
    "PARAM add = program.env[30];\n"
    "TEMP c;\n"
    "TEX c, fragment.texcoord[0], texture[0], 2D;\n"
    "MUL c, fragment.color.primary, c;\n"
    "MAD result.color, c, mul, add;\n"
    "END\n";

// The key the level builder's materials draw with on a picture's window,
// whatever their render state.
inline constexpr uint32_t kPictureEntityKey[8] = {0x5000106u, 1, 0, 0, 0, 0x100000u, 1, 0x1101u};

inline OvShaderKey MakePictureKey(const uint32_t (&auiWords)[8])
{
    OvShaderKey key;
    for (int i = 0; i < 8; ++i)
        key.m_auiWords[i] = auiWords[i];
    return key;
}

// Every shader the manager holds.
inline std::vector<OvShader*> HeldShaders()
{
    std::vector<OvShader*> shaders;
    for (uint32_t i = 0; i < OV_SHADER_BUCKETS; ++i)
        for (ShaderCacheNode* p = OvGetShaderManager().GetBucket(i).m_pInUse; p; p = p->m_pNext)
            if (p->m_pShader)
                shaders.push_back(p->m_pShader);
    return shaders;
}

struct Rgb
{
    int r, g, b;
};
inline std::ostream& operator<<(std::ostream& rOut, const Rgb& c)
{
    return rOut << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
// Within 3 per channel: filtering and blending round.
inline bool NearRgb(const Rgb& a, const Rgb& b)
{
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

// A frame read back: RGBA rows bottom up, as OpenGL gives them.
struct Frame
{
    std::vector<uint8_t> m_Pixels;
    bool Empty() const { return m_Pixels.empty(); }
    Rgb At(int32_t iX, int32_t iY) const
    {
        const size_t i = (size_t(iY) * kPictureSize + size_t(iX)) * 4;
        return Rgb{m_Pixels[i], m_Pixels[i + 1], m_Pixels[i + 2]};
    }
    // The pixel iY rows below the top, as the virtual screen and the UI layout
    // count them.
    Rgb AtFromTop(int32_t iX, int32_t iY) const { return At(iX, kPictureSize - 1 - iY); }
};

// With OV_TEST_PICTURE_DIR set, the frame goes there as a PNG for looking at.
inline void DumpFrame(const Frame& frame, const std::string& name)
{
    const char* pcFolder = std::getenv("OV_TEST_PICTURE_DIR");
    if (!pcFolder || !pcFolder[0] || frame.Empty())
        return;
    OvPngPicture picture;
    picture.m_uiWidth = kPictureSize;
    picture.m_uiHeight = kPictureSize;
    picture.m_uiChannels = 4;
    picture.m_bBottomUp = true;
    picture.m_pPixels = frame.m_Pixels.data();
    picture.m_uiSize = frame.m_Pixels.size();
    std::string error;
    EXPECT_TRUE(OvWritePng((std::filesystem::path(pcFolder) / (name + ".png")).string(), picture, &error)) << error;
}

// The bound read frame buffer.
inline Frame ReadBoundFrame()
{
    Frame frame;
    frame.m_Pixels.resize(size_t(kPictureSize) * kPictureSize * 4);
    OvGL().PixelStorei(GL_PACK_ALIGNMENT, 1);
    OvGL().ReadPixels(0, 0, kPictureSize, kPictureSize, GL_RGBA, GL_UNSIGNED_BYTE, frame.m_Pixels.data());
    return frame;
}

// A present hook: the window's back buffer, just before it goes to the platform.
inline void ReadWindowFrame(OvWindowManager*, void* pUser)
{
    OvGL().ReadBuffer(GL_BACK);
    *static_cast<Frame*>(pUser) = ReadBoundFrame();
}

// The settings step keeps the small windowed size; Base is the application
// class the test runs (the engine's, or the game's).
template <class Base>
class OvPictureAppOf : public Base
{
public:
    void LoadSettings() override
    {
        this->m_bWindowed = 1;
        this->m_iWidth = kPictureSize;
        this->m_iHeight = kPictureSize;
    }
    // The test lists only the frame's managers; the loader's (files, textures,
    // materials, entities) are the singletons of their class records. Of those
    // that list the id, the first in the game's order (by priority) answers, as
    // in the game: classes of different managers may share an id (the resource
    // entity and the radial V-particle emitter are both 'OVER').
    OvManagerBase* FindManagerOfClassId(OvClassId cClassId) override
    {
        if (OvManagerBase* pManager = Base::FindManagerOfClassId(cClassId))
            return pManager;
        OvManagerBase* pFound = nullptr;
        for (OV_RTTI* pRecord = OV_RTTI::GetFirstClass(); pRecord; pRecord = OV_RTTI::GetNextClass(pRecord))
        {
            auto* pManager = dynamic_cast<OvManagerBase*>(pRecord->m_pSingleton);
            if (pManager && pManager->FindClassOfId(cClassId) && (!pFound || pManager->m_iPriority < pFound->m_iPriority))
                pFound = pManager;
        }
        return pFound;
    }
};
using OvPictureApp = OvPictureAppOf<OvApp>;

template <class T>
T* MakeStaticManager()
{
    T* p = new T;
    p->m_uiExtFlags |= Bnf_Static;
    return p;
}

class OvPictureTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }

    void SetUp() override
    {
        if (!HasXDisplay())
            GTEST_SKIP() << "no X display for the platform layer's window";
        m_SavedFolder = std::filesystem::current_path();
        m_Folder = std::filesystem::temp_directory_path() / ("ovpicture-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Folder / "Data/ShaderCache");
        std::filesystem::current_path(m_Folder);

        OvResetFrameBufferIndex();
        m_pSavedWindowManager = OvWindowManagerBase::s_pInstance;
        m_pSavedCameras = OvCameraManager::s_pInstance;
        m_pSavedScenes = OvSceneGraphManager::s_pInstance;
        m_pSavedClock = OvClockManager::s_pInstance;

        m_pApp = MakeApp();
        m_pClock.reset(MakeStaticManager<OvClockManager>());
        m_pThreads.reset(MakeStaticManager<OvThreadManager>());
        m_pThreads->SetClock(m_pClock.get());
        // Per-frame work is keyed on the clock's frame: the frames below tick it.
        OvClockManager::s_pInstance = m_pClock.get();
        m_pCameras.reset(MakeStaticManager<OvCameraManager>());
        OvCameraManager::s_pInstance = m_pCameras.get();
        m_pScenes.reset(MakeStaticManager<OvSceneGraphManager>());
        OvSceneGraphManager::s_pInstance = m_pScenes.get();
        m_pInput.reset(MakeStaticManager<OvInputManager>());
        m_pWindows.reset(MakeStaticManager<OvWindowManager>());
        // Named as its class record names the one the application makes.
        m_pWindows->SetName("OvWindowManager");
        OvWindowManagerBase::s_pInstance = m_pWindows.get();
        OvWindowManager::ReleaseCurrentTargets();

        OvManagerBase* apManagers[] = {m_pClock.get(), m_pCameras.get(), m_pWindows.get(), m_pScenes.get(),
                                       m_pInput.get(), m_pThreads.get()};
        for (size_t i = 0; i + 1 < std::size(apManagers); ++i)
            apManagers[i]->m_pNextManager = apManagers[i + 1];
        m_pApp->m_pFirstManager = apManagers[0];
        m_pApp->CacheManagerPointers();

        ASSERT_EQ(CocoaGame_Init(), 1);
        ASSERT_EQ(m_pWindows->Open(), 1);
        m_bOpen = true;
        ASSERT_EQ(CocoaGame_GetVideoConfig()->mode.width, m_pApp->m_iWidth);
        // A new context: nothing of an earlier one is bound or cached.
        OvGetGLMaterialState() = GLMaterialStateCache();
        OvSetCurrentInstanceRecord(nullptr);
        OvGetShaderManager().Clear();
        OvGetShaderManager().BuildShaderDefinitionTables();
        OvGetShaderCacheBlock().m_uiCount = 0;
        ForgetBoundTextures();
        m_pCameras->CreateRuntimeData();
        ASSERT_EQ(m_pWindows->CreateRuntimeData(), 1);
        ASSERT_EQ(m_pScenes->CreateRuntimeData(), 1);
        m_pBlits = OvBlitManager::Get();
        ASSERT_NE(m_pBlits, nullptr);
        ASSERT_EQ(m_pBlits->CreateRuntimeData(), 1);
    }

    void TearDown() override
    {
        OvWindowManager::SetBeforeEndRenderHook(nullptr, nullptr);
        if (!m_pApp)
        {
            RestoreFolder();
            return;
        }
        if (m_bOpen)
        {
            m_pWindows->SetCurrentWindow(nullptr);
            m_pCameras->SetActiveCamera(nullptr);
        }
        if (m_pWindow)
        {
            m_pWindow->ClearScenes();
            OvNodeBase::Release(m_pWindow);
            m_pWindow = nullptr;
        }
        // Children before their parents, then what they were made from.
        for (auto it = m_Instances.rbegin(); it != m_Instances.rend(); ++it)
        {
            (*it)->RemoveFromTree(1, 0);
            OvNodeBase::Release(*it);
        }
        m_Instances.clear();
        for (OvNodeBase* pNode : m_Held)
            OvNodeBase::Release(pNode);
        m_Held.clear();
        if (m_pScene)
        {
            m_pScene->RemoveFromTree(1, 0);
            OvNodeBase::Release(m_pScene);
            m_pScene = nullptr;
        }
        for (OvNodeBase* pRoot : m_Roots)
            OvNodeBase::Release(pRoot);
        m_Roots.clear();
        FlushDeferred();
        if (m_pBlits)
            m_pBlits->DeleteRuntimeData();
        m_pWindows->DeleteRuntimeData();
        m_pScenes->DeleteRuntimeData();
        if (m_pThreads->GetRenderWorker())
            m_pThreads->GetRenderWorker()->ClearBanks();
        FlushDeferred();
        m_pCameras->DeleteRuntimeData();
        FlushDeferred();
        OvGetShaderManager().Clear();
        OvGetShaderManager().BuildShaderDefinitionTables();
        OvGetShaderCacheBlock().m_uiCount = 0;
        OvGetGLMaterialState() = GLMaterialStateCache();
        OvSetCurrentInstanceRecord(nullptr);
        ForgetBoundTextures();
        m_pWindows->Close();
        m_pApp->m_pFirstManager = nullptr;
        m_pApp.reset();
        m_pWindows.reset();
        m_pInput.reset();
        m_pScenes.reset();
        m_pCameras.reset();
        m_pThreads.reset();
        m_pClock.reset();
        if (CocoaGame_IsInitialised())
            CocoaGame_Shutdown();
        OvForgetSharedDepthRenderbuffers();
        OvWindowManager::ReleaseCurrentTargets();
        OvWindowManagerBase::s_pInstance = m_pSavedWindowManager;
        OvCameraManager::s_pInstance = m_pSavedCameras;
        OvSceneGraphManager::s_pInstance = m_pSavedScenes;
        OvClockManager::s_pInstance = m_pSavedClock;
        OvResetFrameBufferIndex();
        // Later tests draw in the test program's own context.
        OvGLTestContext::MakeCurrent();
        RestoreFolder();
    }

    virtual std::unique_ptr<OvApp> MakeApp() { return std::make_unique<OvPictureApp>(); }

    // What the texture manager believes bound belongs to the other context.
    static void ForgetBoundTextures()
    {
        OvTextureManager* pTextures = OvTextureManager::Get();
        if (!pTextures)
            return;
        for (uint32_t i = 0; i < OV_TEXTURE_UNITS; ++i)
        {
            pTextures->m_apUnitResource[i] = nullptr;
            pTextures->m_apUnitDefinition[i] = nullptr;
        }
        VertexProgramDirtyRanges.m_uiCount = 0;
        FragmentProgramDirtyRanges.m_uiCount = 0;
    }

    void RestoreFolder()
    {
        if (m_SavedFolder.empty())
            return;
        std::filesystem::current_path(m_SavedFolder);
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    void FlushDeferred()
    {
        OvDeferredDeleteList& rList = m_pApp->GetDeferredDeleteList();
        while (rList.GetCount(0) != 0 || rList.GetCount(1) != 0)
        {
            rList.FlushBank(0);
            rList.FlushBank(1);
        }
    }

    // A scene, and a spawned window made ready as a new window node is (its grey
    // clear) over the whole back-buffer target, showing the scene through the
    // default camera. The built-in default window stays out.
    void MakeSceneAndWindow(const char* pcScene, const char* pcWindow)
    {
        m_pScene = m_pScenes->CreateScene();
        m_pScene->SetName(pcScene);
        m_pScene->m_uiBaseFlags &= ~Bnf_ResetPending;

        m_pWindows->GetDefaultWindow()->m_uiBaseFlags &= ~Bnf_Enabled;
        m_pWindow = m_pWindows->SpawnWindow();
        m_pWindow->SetName(pcWindow);
        ASSERT_EQ(m_pWindow->CreateRuntimeData(), 1);
        OvSgCameraNode* pCamera = m_pCameras->GetDefaultCamera();
        ASSERT_NE(pCamera, nullptr);
        pCamera->SetVertFov(60.0f);
        pCamera->SetHorizFov(60.0f);
        pCamera->SetNearZ(1.0f);
        pCamera->SetFarZ(100.0f);
        m_pWindow->SetActiveCamera(pCamera);
        m_pWindow->AddScene(m_pScene);
        m_pWindows->AddWindowToRenderList(m_pWindow);
    }

    // The level loaded through the loader from an image file of that name; its
    // entities placed in a scene of the picture's window.
    void LoadLevel(OvLevelImageBuilder& rLevel, const char* pcName)
    {
        OvImageWriter writer;
        ASSERT_TRUE(rLevel.Build(writer)) << rLevel.GetError();
        std::string message;
        OvDefFileNode* pRoot = OvTestLoadImageFile(writer, m_Folder, pcName, m_Roots, &message);
        ASSERT_NE(pRoot, nullptr) << message;
        MakeSceneAndWindow((std::string(pcName) + "Scene").c_str(), (std::string(pcName) + "Window").c_str());
        for (const OvLevelMesh& mesh : rLevel.m_Meshes)
            PlaceMesh(mesh.m_Name, m_pScene);
    }

    // Cache programs for the keys given: the 2D pair for the blit material's
    // key, the entity pair for every other. Keys left out draw with the
    // built-in fallback pair.
    void WriteCachePrograms(const std::vector<OvShaderKey>& keys)
    {
        const OvShaderKey blit = m_pBlits->GetBlitMaterial()->m_Key;
        for (const OvShaderKey& key : keys)
        {
            const bool b2D = key == blit;
            std::string error;
            ASSERT_TRUE(WriteShaderCacheFiles("Data/ShaderCache", key.m_auiWords, OvGetShaderCacheQualityLevel(), 0,
                                              b2D ? kTest2DVertexProgram : kPictureVertex3D,
                                              b2D ? kTest2DFragmentProgram : kPictureFragment3D, &error))
                << error;
        }
        LoadShaderCache();
    }

    // An instance of the loaded entity definition of that name below pParent.
    void PlaceMesh(const std::string& name, OvSgNode* pParent)
    {
        OvEntityManager* pEntities = OvEntityManager::Get();
        ASSERT_NE(pEntities, nullptr);
        OvDefEntityNode* pFound = nullptr;
        for (OvDefNode* pDef = pEntities->m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
            if (pDef->GetName() && name == pDef->GetName())
                pFound = dynamic_cast<OvDefEntityNode*>(pDef);
        ASSERT_NE(pFound, nullptr) << name;
        OvSgNode* pInstance = pFound->CreateInstance(0, name.c_str(), pParent, 0);
        ASSERT_NE(pInstance, nullptr) << name;
        m_Instances.push_back(pInstance);
    }

    // Frames are drawn one frame late; the clock ticks once per frame.
    void RunFrames(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
        {
            ++m_pClock->m_uiFrameCount;
            m_pWindows->RenderAllWindows();
        }
    }

    Frame ReadBackBufferTarget()
    {
        OvDefRenderTargetTextureNode* pTarget = m_pWindows->GetBackBufferTarget();
        GLint iBound = 0;
        OvGL().GetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &iBound);
        OvGL().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, pTarget->m_uiFramebuffer);
        const Frame frame = ReadBoundFrame();
        OvGL().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(iBound));
        return frame;
    }

    std::unique_ptr<OvApp> m_pApp;
    std::unique_ptr<OvClockManager> m_pClock;
    std::unique_ptr<OvThreadManager> m_pThreads;
    std::unique_ptr<OvCameraManager> m_pCameras;
    std::unique_ptr<OvSceneGraphManager> m_pScenes;
    std::unique_ptr<OvInputManager> m_pInput;
    std::unique_ptr<OvWindowManager> m_pWindows;
    OvBlitManager* m_pBlits = nullptr;
    OvSgSceneNode* m_pScene = nullptr;
    OvSgWindowNode* m_pWindow = nullptr;   // SpawnWindow's reference
    std::vector<OvSgNode*> m_Instances;   // one reference each, parents before children
    std::vector<OvNodeBase*> m_Held;      // one reference each, released after the instances
    std::vector<OvNodeBase*> m_Roots;
    bool m_bOpen = false;
    OvNodeBase* m_pSavedWindowManager = nullptr;
    OvNodeBase* m_pSavedCameras = nullptr;
    OvNodeBase* m_pSavedScenes = nullptr;
    OvNodeBase* m_pSavedClock = nullptr;
    std::filesystem::path m_SavedFolder;
    std::filesystem::path m_Folder;
};
