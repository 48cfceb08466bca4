// The first picture, end to end: a level image from the level-image builder is
// loaded through the real loader, its entities are placed in the default window's
// scene, the real window layer opens a 64 x 64 window on the platform layer, and
// after a few frames the back-buffer target and the window are read back.
//
// The level (tools/pack/OvPackLevelImage.cpp), seen by the default camera at the
// origin looking down +z with 60 degree fields of view on a square window:
//   "Back"  clay texture (200, 100, 50) x white, z 10, x -9..1, y -4..4
//   "Front" clay x cyan, z 5, x -2.5..-1.5, y -1..1: in front of Back
//   "Glass" DXT1 lemon (255, 255, 0) x cyan at alpha 128, z 8, x -0.8..2.4,
//           y -0.8..0.8: translucent, half over Back and half over the clear
//   "Tint"  clay x (255, 128, 255), z 10, x 4..8, y -8..-4: alone in a corner
// A point (x, y, z) lands at normalised x / (z tan 30), and the camera's y axis
// points down the screen as the virtual screen's does; the expected pixels below
// follow from that, BeginExecute's viewport rule (virtual y down, GL y up) and
// the copy to the window (the texture's bottom row at the bottom of the window).
//
// Setting OV_TEST_PICTURE_DIR to a folder writes the frames read back as PNG
// files there, for looking at; they are not compared.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "OvGLTestContext.h"
#include "OvTestImageLoad.h"
#include "core/OV_RTTI.h"
#include "core/OvFrameBufferIndex.h"
#include "platform/CocoaGame.h"
#include "platform/OvInputManager.h"
#include "render/OvEntityManager.h"
#include "render/OvEntityStandIns.h"
#include "render/OvDefEntityNode.h"
#include "render/OvSgEntityNode.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvDeviceState.h"
#include "render/gl/OvGLBlitManager.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvGLRenderBackEnd.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvShader.h"
#include "render/gl/OvShaderCache.h"
#include "render/gl/OvShaderManager.h"
#include "render/gl/OvSgWindowNode.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvWindowManager.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManager.h"
#include "runtime/OvFileManager.h"
#include "runtime/OvThreadManager.h"
#include "runtime/OvThreadWorkerProcessor.h"
#include "tools/pack/OvPackLevelImage.h"
#include "tools/pack/OvPackShaderCache.h"
#include "tools/pack/OvPngWriter.h"
#include "world/OvCameraManager.h"
#include "world/OvSceneGraphManager.h"
#include "world/OvSgCameraNode.h"
#include "world/OvSgSceneNode.h"

namespace
{
constexpr int32_t kSize = 64;

// The test's programs. Entities: the position through the world x view x
// projection rows the draw stages in registers 1-4, texture unit 0 times the
// vertex colour, then the material's colour multiply and add. 2D: the screen
// mapping of register 0, texture unit 0 times the vertex colour.
const char* const kVertex3D =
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
const char* const kFragment3D =
    "!!ARBfp1.0\n"
    "PARAM mul = program.env[29];\n"
    "PARAM add = program.env[30];\n"
    "TEMP c;\n"
    "TEX c, fragment.texcoord[0], texture[0], 2D;\n"
    "MUL c, fragment.color.primary, c;\n"
    "MAD result.color, c, mul, add;\n"
    "END\n";
const char* const kVertex2D =
    "!!ARBvp1.0\n"
    "PARAM map = program.env[0];\n"
    "MAD result.position.x, vertex.position.x, map.z, map.y;\n"
    "MAD result.position.y, vertex.position.y, map.w, map.x;\n"
    "MOV result.position.zw, vertex.position;\n"
    "MOV result.color, vertex.color;\n"
    "MOV result.texcoord[0], vertex.texcoord[0];\n"
    "END\n";
const char* const kFragment2D =
    "!!ARBfp1.0\n"
    "TEMP c;\n"
    "TEX c, fragment.texcoord[0], texture[0], 2D;\n"
    "MUL result.color, fragment.color.primary, c;\n"
    "END\n";

struct Rgb
{
    int r, g, b;
};
std::ostream& operator<<(std::ostream& rOut, const Rgb& c)
{
    return rOut << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A frame read back: RGBA rows bottom up, as OpenGL gives them.
struct Frame
{
    std::vector<uint8_t> m_Pixels;
    bool Empty() const { return m_Pixels.empty(); }
    Rgb At(int32_t iX, int32_t iY) const
    {
        const size_t i = (size_t(iY) * kSize + size_t(iX)) * 4;
        return Rgb{m_Pixels[i], m_Pixels[i + 1], m_Pixels[i + 2]};
    }
};

Frame ReadBound()
{
    Frame frame;
    frame.m_Pixels.resize(size_t(kSize) * kSize * 4);
    OvGL().PixelStorei(GL_PACK_ALIGNMENT, 1);
    OvGL().ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, frame.m_Pixels.data());
    return frame;
}

// The window's back buffer, just before it is handed to the platform.
void ReadWindow(OvWindowManager*, void* pUser)
{
    OvGL().ReadBuffer(GL_BACK);
    *static_cast<Frame*>(pUser) = ReadBound();
}

bool HasXDisplay()
{
    const char* pcDisplay = std::getenv("DISPLAY");
    const char* pcDriver = std::getenv("SDL_VIDEODRIVER");
    return pcDisplay && pcDisplay[0] && !(pcDriver && std::string(pcDriver) == "dummy");
}

// The settings step keeps the small windowed size.
class PictureApp : public OvApp
{
public:
    void LoadSettings() override
    {
        m_bWindowed = 1;
        m_iWidth = kSize;
        m_iHeight = kSize;
    }
    // The test lists only the frame's managers; the loader's (files, textures,
    // materials, entities) are the singletons of their class records.
    OvManagerBase* FindManagerOfClassId(OvClassId cClassId) override
    {
        if (OvManagerBase* pManager = OvApp::FindManagerOfClassId(cClassId))
            return pManager;
        for (OV_RTTI* pRecord = OV_RTTI::GetFirstClass(); pRecord; pRecord = OV_RTTI::GetNextClass(pRecord))
        {
            auto* pManager = dynamic_cast<OvManagerBase*>(pRecord->m_pSingleton);
            if (pManager && pManager->FindClassOfId(cClassId))
                return pManager;
        }
        return nullptr;
    }
};

template <class T>
T* MakeStatic()
{
    T* p = new T;
    p->m_uiExtFlags |= Bnf_Static;
    return p;
}

// Every shader the manager holds, by key.
std::vector<OvShader*> HeldShaders()
{
    std::vector<OvShader*> shaders;
    for (uint32_t i = 0; i < OV_SHADER_BUCKETS; ++i)
        for (ShaderCacheNode* p = OvGetShaderManager().GetBucket(i).m_pInUse; p; p = p->m_pNext)
            if (p->m_pShader)
                shaders.push_back(p->m_pShader);
    return shaders;
}
}  // namespace

class FirstPictureTest : public ::testing::Test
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

        m_pApp = std::make_unique<PictureApp>();
        m_pClock.reset(MakeStatic<OvClockManager>());
        m_pThreads.reset(MakeStatic<OvThreadManager>());
        m_pThreads->SetClock(m_pClock.get());
        m_pCameras.reset(MakeStatic<OvCameraManager>());
        OvCameraManager::s_pInstance = m_pCameras.get();
        m_pScenes.reset(MakeStatic<OvSceneGraphManager>());
        OvSceneGraphManager::s_pInstance = m_pScenes.get();
        m_pInput.reset(MakeStatic<OvInputManager>());
        m_pWindows.reset(MakeStatic<OvWindowManager>());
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
        ASSERT_EQ(CocoaGame_GetVideoConfig()->mode.width, kSize);
        // A new context: nothing of an earlier one is bound or cached.
        OvGetGLMaterialState() = GLMaterialStateCache();
        OvSetCurrentInstanceRecord(nullptr);
        OvGetShaderManager().Clear();
        OvGetShaderManager().BuildShaderDefinitionTables();
        OvGetShaderCacheBlock().m_uiCount = 0;
        m_pCameras->CreateRuntimeData();
        ASSERT_EQ(m_pWindows->CreateRuntimeData(), 1);
        ASSERT_EQ(m_pScenes->CreateRuntimeData(), 1);
        m_pBlits = OvBlitManager::Get();
        ASSERT_NE(m_pBlits, nullptr);
        ASSERT_EQ(m_pBlits->CreateRuntimeData(), 1);
        // The OpenGL back end draws the queued entries (the application installs it).
        OvSetRenderBackEnd(&m_BackEnd);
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
        for (OvSgNode* pInstance : m_Instances)
        {
            pInstance->RemoveFromTree(1, 0);
            OvNodeBase::Release(pInstance);
        }
        m_Instances.clear();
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
        OvResetFrameBufferIndex();
        if (OvGetRenderBackEnd() == &m_BackEnd)
            OvSetRenderBackEnd(nullptr);
        // Later tests draw in the test program's own context.
        OvGLTestContext::MakeCurrent();
        RestoreFolder();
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

    // The level loaded through the loader; its entities placed in a scene of the
    // default window.
    void LoadLevel()
    {
        OvLevelImageBuilder level = OvPackFirstPictureLevel("FirstPicture_");
        OvImageWriter writer;
        ASSERT_TRUE(level.Build(writer)) << level.GetError();
        std::string message;
        OvDefFileNode* pRoot = OvTestLoadImageFile(writer, m_Folder, "FirstPicture", m_Roots, &message);
        ASSERT_NE(pRoot, nullptr) << message;

        m_pScene = m_pScenes->CreateScene();
        m_pScene->SetName("FirstPictureScene");
        m_pScene->m_uiBaseFlags &= ~Bnf_ResetPending;

        // The picture's window: a spawned window made ready as a new window node is
        // (its grey clear), over the whole back-buffer target, through the default
        // camera with known fields of view. The built-in default window stays out.
        m_pWindows->GetDefaultWindow()->m_uiBaseFlags &= ~Bnf_Enabled;
        m_pWindow = m_pWindows->SpawnWindow();
        m_pWindow->SetName("FirstPictureWindow");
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
        OvEntityManager* pEntities = OvEntityManager::Get();
        ASSERT_NE(pEntities, nullptr);
        for (const OvLevelMesh& mesh : level.m_Meshes)
        {
            OvDefNode* pFound = nullptr;
            for (OvDefNode* pDef = pEntities->m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
                if (pDef->GetName() && mesh.m_Name == pDef->GetName())
                    pFound = pDef;
            auto* pDef = dynamic_cast<OvDefEntityNode*>(pFound);
            ASSERT_NE(pDef, nullptr) << mesh.m_Name;
            OvSgNode* pInstance = pDef->CreateInstance(0, mesh.m_Name.c_str(), m_pScene, 0);
            ASSERT_NE(pInstance, nullptr) << mesh.m_Name;
            m_Instances.push_back(pInstance);
        }
    }

    // Cache programs for the keys the picture draws with: the 2D pair for the
    // blit material's key, the entity pair for every other.
    void WriteCachePrograms(const std::vector<OvShaderKey>& keys)
    {
        const OvShaderKey blit = m_pBlits->GetBlitMaterial()->m_Key;
        for (const OvShaderKey& key : keys)
        {
            const bool b2D = key == blit;
            std::string error;
            ASSERT_TRUE(WriteShaderCacheFiles("Data/ShaderCache", key.m_auiWords, OvGetShaderCacheQualityLevel(), 0,
                                              b2D ? kVertex2D : kVertex3D, b2D ? kFragment2D : kFragment3D, &error))
                << error;
        }
        LoadShaderCache();
    }

    void RunFrames(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
            m_pWindows->RenderAllWindows();
    }

    Frame ReadBackBufferTarget()
    {
        OvDefRenderTargetTextureNode* pTarget = m_pWindows->GetBackBufferTarget();
        GLint iBound = 0;
        OvGL().GetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &iBound);
        OvGL().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, pTarget->m_uiFramebuffer);
        const Frame frame = ReadBound();
        OvGL().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(iBound));
        return frame;
    }

    // With OV_TEST_PICTURE_DIR set, the frame goes there as a PNG.
    static void Dump(const Frame& frame, const std::string& name)
    {
        const char* pcFolder = std::getenv("OV_TEST_PICTURE_DIR");
        if (!pcFolder || !pcFolder[0] || frame.Empty())
            return;
        OvPngPicture picture;
        picture.m_uiWidth = kSize;
        picture.m_uiHeight = kSize;
        picture.m_uiChannels = 4;
        picture.m_bBottomUp = true;
        picture.m_pPixels = frame.m_Pixels.data();
        picture.m_uiSize = frame.m_Pixels.size();
        std::string error;
        EXPECT_TRUE(OvWritePng((std::filesystem::path(pcFolder) / (name + ".png")).string(), picture, &error))
            << error;
    }

    std::unique_ptr<PictureApp> m_pApp;
    std::unique_ptr<OvClockManager> m_pClock;
    std::unique_ptr<OvThreadManager> m_pThreads;
    std::unique_ptr<OvCameraManager> m_pCameras;
    std::unique_ptr<OvSceneGraphManager> m_pScenes;
    std::unique_ptr<OvInputManager> m_pInput;
    std::unique_ptr<OvWindowManager> m_pWindows;
    OvBlitManager* m_pBlits = nullptr;
    OvSgSceneNode* m_pScene = nullptr;
    OvSgWindowNode* m_pWindow = nullptr;   // SpawnWindow's reference
    OvGLRenderBackEnd m_BackEnd;
    std::vector<OvSgNode*> m_Instances;
    std::vector<OvNodeBase*> m_Roots;
    bool m_bOpen = false;
    OvNodeBase* m_pSavedWindowManager = nullptr;
    OvNodeBase* m_pSavedCameras = nullptr;
    OvNodeBase* m_pSavedScenes = nullptr;
    std::filesystem::path m_SavedFolder;
    std::filesystem::path m_Folder;
};

// The expected pixels (x, y with OpenGL's y up, the same in the target and on
// the window). The camera's x axis points along the world's -x and its y axis
// down the screen, so the level's +x side lands on the left and its +y side at
// the bottom: Back covers x 26.5-64, y 9.8-54.2; Front x 48.6-59.7, y 20.9-43.1;
// Glass x 15.4-37.5, y 26.5-37.5; Tint x 0-9.8, y 54.2-64.
struct Probe
{
    const char* m_pcWhat;
    int32_t m_iX, m_iY;
    Rgb m_Expected;
};
const Probe kProbes[] = {
    // Texture times vertex colour: clay (200, 100, 50) x white, x cyan, x (255, 128, 255).
    {"Back: clay x white", 40, 48, {200, 100, 50}},
    {"Front: clay x cyan, and it hides Back", 54, 32, {0, 100, 50}},
    {"Tint: clay x (255, 128, 255)", 4, 60, {200, 50, 50}},
    // Lemon (DXT1) x cyan = green at alpha 128 over clay and over the grey.
    {"Glass over Back", 32, 32, {100, 178, 25}},
    {"Glass over the clear colour", 20, 32, {81, 209, 81}},
    {"clear colour, lower left", 10, 4, {162, 162, 162}},
    {"clear colour, upper middle", 32, 60, {162, 162, 162}},
    {"clear colour, right edge", 63, 4, {162, 162, 162}},
};

void ExpectPicture(const Frame& frame, const char* pcWhere)
{
    ASSERT_FALSE(frame.Empty()) << pcWhere << " was not read";
    for (const Probe& p : kProbes)
    {
        const Rgb got = frame.At(p.m_iX, p.m_iY);
        const bool bClose = std::abs(got.r - p.m_Expected.r) <= 3 && std::abs(got.g - p.m_Expected.g) <= 3 &&
                            std::abs(got.b - p.m_Expected.b) <= 3;
        EXPECT_TRUE(bClose) << pcWhere << ", " << p.m_pcWhat << " at (" << p.m_iX << ", " << p.m_iY << "): got "
                            << got << ", expected " << p.m_Expected;
    }
}

// The test key set: the one key both level materials draw with on this window
// (opaque and translucent differ only in the render state), and the blit
// material's key for the copy to the window.
const uint32_t kEntityKey[8] = {0x5000106u, 1, 0, 0, 0, 0x100000u, 1, 0x1101u};
const uint32_t kBlitKey[8] = {0x108u, 0, 0, 0, 0, 0, 0, 0};

OvShaderKey MakeKey(const uint32_t (&auiWords)[8])
{
    OvShaderKey key;
    for (int i = 0; i < 8; ++i)
        key.m_auiWords[i] = auiWords[i];
    return key;
}

std::string KeyText(const OvShaderKey& key)
{
    std::string text;
    for (uint32_t w : key.m_auiWords)
    {
        char ac[16];
        std::snprintf(ac, sizeof(ac), "%x ", w);
        text += ac;
    }
    return text;
}

TEST_F(FirstPictureTest, TheCacheProgramsDrawTheLevelIntoTheBackBufferTargetAndOntoTheWindow)
{
    ASSERT_EQ(KeyText(m_pBlits->GetBlitMaterial()->m_Key), KeyText(MakeKey(kBlitKey)));
    WriteCachePrograms({MakeKey(kEntityKey), MakeKey(kBlitKey)});
    LoadLevel();
    Frame window;
    OvWindowManager::SetBeforeEndRenderHook(&ReadWindow, &window);
    // Frames are drawn one frame late.
    RunFrames(3);
    const Frame target = ReadBackBufferTarget();
    Dump(target, "first_picture_target");
    Dump(window, "first_picture_window");

    // Every program came from the cache: the key set is what the picture draws with.
    std::set<std::string> keys;
    for (OvShader* pShader : HeldShaders())
    {
        keys.insert(KeyText(pShader->m_Key));
        EXPECT_FALSE(pShader->OwnsPrograms()) << "not in the cache: " << KeyText(pShader->m_Key);
    }
    EXPECT_EQ(keys, (std::set<std::string>{KeyText(MakeKey(kEntityKey)), KeyText(MakeKey(kBlitKey))}));

    ExpectPicture(target, "back-buffer target");
    // The copy puts the target's bottom row at the bottom of the window.
    ExpectPicture(window, "window");
}

TEST_F(FirstPictureTest, WithAnEmptyShaderCacheTheFallbackPairStillDrawsTheBackBufferTarget)
{
    LoadLevel();
    RunFrames(3);
    const Frame target = ReadBackBufferTarget();
    Dump(target, "first_picture_fallback_target");
    const std::vector<OvShader*> shaders = HeldShaders();
    EXPECT_FALSE(shaders.empty());
    for (OvShader* pShader : shaders)
        EXPECT_TRUE(pShader->OwnsPrograms()) << "a cache program without a cache: " << KeyText(pShader->m_Key);
    // The window is not checked: the fallback pair is no 2D program, so the final
    // copy does not map the screen.
    ExpectPicture(target, "back-buffer target");
}
