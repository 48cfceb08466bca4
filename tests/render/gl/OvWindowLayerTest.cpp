// The OpenGL window layer: opening the display through the platform layer (the
// display-mode list, the back-buffer target, the black first frame, the failures
// of the video and the context), presenting, the render-target statics, the
// desktop's aspect class, the window node's execution steps (viewport rule,
// clears, constants), and whole frames read back from the target and the window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "OvGLTestContext.h"
#include "OvTestWindowSupport.h"
#include "OvWindowTestFixture.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvTestApplication.h"
#include "platform/CocoaGame.h"
#include "platform/CocoaGameContextBackend.h"
#include "platform/CocoaGameDisplayBackend.h"
#include "platform/CocoaGameState.h"
#include "render/OvDisplayList.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDeviceState.h"
#include "render/gl/OvGLBlitManager.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvShader.h"
#include "render/gl/OvShaderCache.h"
#include "render/gl/OvShaderManager.h"
#include "render/gl/OvSgWindowNode.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvWindowManager.h"
#include "runtime/OvApp.h"
#include "tools/pack/OvPackShaderCache.h"

namespace
{
// A main display with one mode, the desktop the test chooses.
class FakeDesktop : public CocoaGameDisplayBackend
{
public:
    int GetCurrentMode(CocoaGameVideoMode* pMode) override
    {
        *pMode = m_Desktop;
        return 1;
    }
    int32_t GetModeCount() override { return 1; }
    int GetMode(int32_t iIndex, CocoaGameVideoMode* pMode) override { return GetCurrentMode(pMode); }
    int GetBounds(CocoaGameDisplayBounds* pBounds) override
    {
        pBounds->width = m_Desktop.width;
        pBounds->height = m_Desktop.height;
        return 1;
    }
    int SetMode(const CocoaGameVideoMode& mode) override { return 0; }
    void RestoreMode() override {}
    void PrepareFullScreenWindow(SDL_Window* pWindow) override {}

    CocoaGameVideoMode m_Desktop{1920, 1200, 32};
};

// Makes windows as SDL does but refuses every context.
class RefusingContext : public CocoaGameContextBackend
{
public:
    SDL_Window* CreateWindow(const CocoaGameWindowSpec& spec, const CocoaGameGLAttribute* pAttributes,
                             int32_t iCount) override
    {
        return CocoaGame_GetSdlContextBackend()->CreateWindow(spec, pAttributes, iCount);
    }
    void* CreateContext(SDL_Window* pWindow) override { return nullptr; }
    void DeleteContext(void* pContext) override { CocoaGame_GetSdlContextBackend()->DeleteContext(pContext); }
    int GetAttribute(int32_t iAttribute, int32_t* piValue) override
    {
        return CocoaGame_GetSdlContextBackend()->GetAttribute(iAttribute, piValue);
    }
};

// The settings step as the game's does it: it sets the size and clears the
// windowed flag (the window manager took its copy before).
class SettingsApp : public OvApp
{
public:
    void LoadSettings() override
    {
        ++m_iSettingsSteps;
        m_bWindowed = 0;
        m_iWidth = m_iSettingsWidth;
        m_iHeight = m_iSettingsHeight;
    }
    int m_iSettingsSteps = 0;
    int32_t m_iSettingsWidth = 1280;
    int32_t m_iSettingsHeight = 720;
};

struct Pixel
{
    int r, g, b;
    bool operator==(const Pixel&) const = default;
};
std::ostream& operator<<(std::ostream& rOut, const Pixel& p)
{
    return rOut << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

// The pixel of whatever frame buffer is bound (its read buffer).
Pixel ReadPixel(int32_t iX, int32_t iY)
{
    uint8_t auc[4] = {};
    OvGL().PixelStorei(GL_PACK_ALIGNMENT, 1);
    OvGL().ReadPixels(iX, iY, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, auc);
    return Pixel{auc[0], auc[1], auc[2]};
}

// The window's pixels at the probe points, read just before the frame is handed
// to the platform.
struct WindowProbe
{
    std::vector<std::pair<int32_t, int32_t>> m_Points;
    std::vector<Pixel> m_Read;
};

void ReadWindow(OvWindowManager* pManager, void* pUser)
{
    auto* pProbe = static_cast<WindowProbe*>(pUser);
    OvGL().ReadBuffer(GL_BACK);
    pProbe->m_Read.clear();
    for (const auto& [iX, iY] : pProbe->m_Points)
        pProbe->m_Read.push_back(ReadPixel(iX, iY));
}

// The blit manager that draws the copy to the window while it lives, with 2D
// cache programs for its material in a data folder of its own.
class BlitsForTheWindow
{
public:
    bool Start()
    {
        m_Blits.m_uiExtFlags |= Bnf_Static;
        m_pSavedBlits = OvBlitManager::s_pInstance;
        OvBlitManager::s_pInstance = &m_Blits;
        m_SavedFolder = std::filesystem::current_path();
        m_Folder = std::filesystem::temp_directory_path() / ("ovwindowlayer-" + std::to_string(getpid()));
        m_bStarted = true;
        if (m_Blits.CreateRuntimeData() != 1 || !m_Blits.GetBlitMaterial())
            return false;
        std::filesystem::create_directories(m_Folder / "Data/ShaderCache");
        std::filesystem::current_path(m_Folder);
        const OvShaderKey key = m_Blits.GetBlitMaterial()->m_Key;
        std::string error;
        if (!WriteShaderCacheFiles("Data/ShaderCache", key.m_auiWords, OvGetShaderCacheQualityLevel(), 0, kTest2DVertexProgram,
                                   kTest2DFragmentProgram, &error))
        {
            ADD_FAILURE() << error;
            return false;
        }
        LoadShaderCache();
        OvGetShaderManager().Clear();
        OvGetShaderManager().BuildShaderDefinitionTables();
        return true;
    }

    ~BlitsForTheWindow()
    {
        if (!m_bStarted)
            return;
        m_Blits.DeleteRuntimeData();
        OvBlitManager::s_pInstance = m_pSavedBlits;
        OvGetShaderCacheBlock().m_uiCount = 0;
        OvGetShaderManager().Clear();
        OvGetShaderManager().BuildShaderDefinitionTables();
        OvGL().Disable(GL_VERTEX_PROGRAM_ARB);
        OvGL().Disable(GL_FRAGMENT_PROGRAM_ARB);
        OvGetGLMaterialState() = GLMaterialStateCache();
        std::filesystem::current_path(m_SavedFolder);
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

private:
    OvBlitManager m_Blits;
    OvNodeBase* m_pSavedBlits = nullptr;
    std::filesystem::path m_SavedFolder;
    std::filesystem::path m_Folder;
    bool m_bStarted = false;
};

struct HookLog
{
    int m_iCalls = 0;
    GLint m_iBoundFramebuffer = -1;
    Pixel m_Centre{-1, -1, -1};
    float m_afClearColour[4] = {-1, -1, -1, -1};
};

void RecordFrame(OvWindowManager* pManager, void* pUser)
{
    auto* pLog = static_cast<HookLog*>(pUser);
    ++pLog->m_iCalls;
    OvGL().GetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &pLog->m_iBoundFramebuffer);
    OvGL().ReadBuffer(GL_BACK);
    const CocoaGameVideoConfig* pVideo = CocoaGame_GetVideoConfig();
    pLog->m_Centre = ReadPixel(pVideo->mode.width / 2, pVideo->mode.height / 2);
    OvGL().GetFloatv(GL_COLOR_CLEAR_VALUE, pLog->m_afClearColour);
}
}  // namespace

class WindowLayerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }

    void SetUp() override
    {
        m_pSavedInstance = OvWindowManagerBase::s_pInstance;
        m_pApp = std::make_unique<SettingsApp>();
        m_pApp->m_bWindowed = 1;
        m_pManager = std::make_unique<OvWindowManager>();
        m_pManager->m_uiExtFlags |= Bnf_Static;   // the fixture owns it, not its references
        OvWindowManagerBase::s_pInstance = m_pManager.get();
        OvWindowManager::ReleaseCurrentTargets();
        m_pSavedDisplay = CocoaGame_SetDisplayBackend(&m_Desktop);
    }

    void TearDown() override
    {
        OvWindowManager::SetBeforeEndRenderHook(nullptr, nullptr);
        for (OvNodeBase* pNode : m_Held)
            OvNodeBase::Release(pNode);
        m_Held.clear();
        m_pManager->Close();
        // Open joined the application's lists, each with a reference; they let go
        // before the manager object goes.
        m_pApp->m_EndFrameList.Empty();
        m_pApp->m_UpdateList.Empty();
        m_pManager.reset();
        // GL objects go while their context is still there.
        OvDeferredDeleteList& rList = m_pApp->GetDeferredDeleteList();
        while (rList.GetCount(0) != 0 || rList.GetCount(1) != 0)
        {
            rList.FlushBank(0);
            rList.FlushBank(1);
        }
        if (CocoaGame_IsInitialised())
            CocoaGame_Shutdown();
        OvForgetSharedDepthRenderbuffers();
        CocoaGame_SetDisplayBackend(m_pSavedDisplay);
        CocoaGame_SetContextBackend(nullptr);
        m_pApp.reset();
        OvWindowManagerBase::s_pInstance = m_pSavedInstance;
        OvGetWorldWindow() = OvWorldWindow();
        OvResetFrameBufferIndex();
    }

    // The platform layer started on the fake desktop; false (with the test
    // skipped by the caller) when there is no X server.
    bool StartLayer()
    {
        if (!HasXDisplay())
            return false;
        return CocoaGame_Init() == 1;
    }

    template <class T>
    T* Hold(T* pNode)
    {
        pNode->AddRef();
        m_Held.push_back(pNode);
        return pNode;
    }

    // A window with a viewport (virtual units) and a clear colour in both banks.
    OvSgWindowNode* MakeWindow(const float (&afViewport)[4], OvRGBA clear, uint32_t uiClearBits)
    {
        OvSgWindowNode* pWindow = Hold(new OvSgWindowNode);
        pWindow->SetViewport(afViewport[0], afViewport[1], afViewport[2], afViewport[3]);
        for (OvWindowExecutionRecord& rRecord : pWindow->m_aExecution)
        {
            for (int i = 0; i < 4; ++i)
                rRecord.m_afViewport[i] = afViewport[i];
            rRecord.m_ClearColour = clear;
        }
        pWindow->m_uiFlags = (pWindow->m_uiFlags & ~7u) | uiClearBits;
        return pWindow;
    }

    // A white quad over the whole current viewport, through the default programs
    // (identity transform), so the viewport shows in the target.
    void FillViewportWhite()
    {
        static const uint8_t s_aucWhite[4] = {255, 255, 255, 255};
        OvDefTextureNode* pWhite = OvTextureManager::Get()->CreateTexture("White", 1, 1, 1, 1, s_aucWhite, nullptr);
        m_Held.push_back(pWhite);
        const float afIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        StageVertexProgramParameters(1, 4, afIdentity);
        FlushVertexProgramParameters(&VertexProgramDirtyRanges, true);
        pWhite->Bind(0);
        OvGLEntryPoints& gl = OvGL();
        gl.Disable(GL_CULL_FACE);
        gl.Begin(GL_QUADS);
        gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
        gl.TexCoord2f(0.5f, 0.5f);
        gl.Vertex4f(-1.0f, -1.0f, 0.0f, 1.0f);
        gl.Vertex4f(1.0f, -1.0f, 0.0f, 1.0f);
        gl.Vertex4f(1.0f, 1.0f, 0.0f, 1.0f);
        gl.Vertex4f(-1.0f, 1.0f, 0.0f, 1.0f);
        gl.End();
        gl.Enable(GL_CULL_FACE);
    }

    OvDefRenderTargetTextureNode* MakeTarget(const char* pcName, uint32_t uiWidth, uint32_t uiHeight)
    {
        OvDefTextureNode* pTexture =
            OvTextureManager::Get()->CreateTexture(pcName, uiWidth, uiHeight, 0x2001, 1, nullptr, nullptr);
        m_Held.push_back(pTexture);   // CreateTexture's reference
        return dynamic_cast<OvDefRenderTargetTextureNode*>(pTexture);
    }

    // The X screen's own size, as SDL reads it (the layer must be started).
    static CocoaGameVideoMode RealDesktop()
    {
        CocoaGameVideoMode mode;
        EXPECT_EQ(CocoaGame_GetSdlDisplayBackend()->GetCurrentMode(&mode), 1);
        return mode;
    }

    // Every offered size fits the video mode, and the application's size is the
    // current display mode.
    void ExpectModesFitAndTheApplicationsSizeIsCurrent(uint32_t uiWidth, uint32_t uiHeight)
    {
        const CocoaGameVideoMode& mode = CocoaGame_GetVideoConfig()->mode;
        ASSERT_GT(m_pManager->GetDisplayModeCount(), 0u);
        for (uint32_t i = 0; i < m_pManager->GetDisplayModeCount(); ++i)
        {
            EXPECT_LE(int32_t(m_pManager->GetDisplayMode(i)->m_uiWidth), mode.width);
            EXPECT_LE(int32_t(m_pManager->GetDisplayMode(i)->m_uiHeight), mode.height);
        }
        ASSERT_GE(m_pManager->m_iCurrentDisplayMode, 0);
        const OvWindowManager::DisplayMode* pCurrent = m_pManager->GetDisplayMode(uint32_t(m_pManager->m_iCurrentDisplayMode));
        EXPECT_EQ(pCurrent->m_uiWidth, uiWidth);
        EXPECT_EQ(pCurrent->m_uiHeight, uiHeight);
    }

    std::unique_ptr<SettingsApp> m_pApp;
    std::unique_ptr<OvWindowManager> m_pManager;
    FakeDesktop m_Desktop;
    CocoaGameDisplayBackend* m_pSavedDisplay = nullptr;
    OvNodeBase* m_pSavedInstance = nullptr;
    std::vector<OvNodeBase*> m_Held;
};

#define OV_START_LAYER()                                                    \
    do                                                                      \
    {                                                                       \
        if (!StartLayer())                                                  \
            GTEST_SKIP() << "no X display for the platform layer's window"; \
    } while (0)

// --- Open ----------------------------------------------------------------------------------

TEST_F(WindowLayerTest, AWindowedStartGivesOneModeTheBackBufferTargetAndABlackFirstFrame)
{
    OV_START_LAYER();
    HookLog frames;
    OvWindowManager::SetBeforeEndRenderHook(&RecordFrame, &frames);
    ASSERT_EQ(m_pManager->Open(), 1);

    // The windowed flag was taken before the settings step cleared the application's.
    EXPECT_EQ(m_pApp->m_iSettingsSteps, 1);
    EXPECT_EQ(m_pManager->IsWindowed(), 1);
    EXPECT_EQ(CocoaGame_GetVideoConfig()->disposition, uint32_t(COCOAGAME_VIDEO_WINDOW));
    EXPECT_EQ(CocoaGame_GetVideoConfig()->mode.width, 1280);
    EXPECT_EQ(CocoaGame_GetVideoConfig()->mode.height, 720);
    // The window surface has neither depth nor stencil: every picture goes to targets.
    EXPECT_EQ(CocoaGame_GetGLConfig()->depthBits, 0);
    EXPECT_EQ(CocoaGame_GetGLConfig()->stencilBits, 0);

    ASSERT_EQ(m_pManager->GetDisplayModeCount(), 1u);
    const OvWindowManager::DisplayMode* pMode = m_pManager->GetDisplayMode(0);
    EXPECT_EQ(pMode->m_uiWidth, 1280u);
    EXPECT_EQ(pMode->m_uiHeight, 720u);
    EXPECT_EQ(m_pManager->m_iCurrentDisplayMode, 0);

    OvDefRenderTargetTextureNode* pBack = m_pManager->GetBackBufferTarget();
    ASSERT_NE(pBack, nullptr);
    EXPECT_STREQ(pBack->GetName(), "Back buffer render target");
    ASSERT_NE(pBack->GetResource(), nullptr);
    EXPECT_EQ(pBack->GetResource()->m_uiWidth, 1280u);
    EXPECT_EQ(pBack->GetResource()->m_uiHeight, 720u);
    EXPECT_EQ(pBack->GetResource()->m_uiFormat, 0x2001u);
    EXPECT_EQ(m_pManager->DefaultTargetWidth, 1280u);
    EXPECT_EQ(m_pManager->DefaultTargetHeight, 720u);
    EXPECT_EQ(OvWindowManager::GetCurrentColourTarget(), pBack);
    EXPECT_EQ(OvWindowManager::GetCurrentDepthTarget(), pBack);
    GLint iBound = -1;
    OvGL().GetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &iBound);
    EXPECT_EQ(iBound, GLint(pBack->m_uiFramebuffer));

    EXPECT_EQ(m_pManager->IsPresentEnabled(), 1);
    EXPECT_EQ(m_pManager->m_uiDisplayReady, 1u);

    // One frame went to the screen during Open, cleared to opaque black.
    EXPECT_EQ(frames.m_iCalls, 1);
    EXPECT_EQ(frames.m_iBoundFramebuffer, 0);
    EXPECT_EQ(frames.m_Centre, (Pixel{0, 0, 0}));
    EXPECT_EQ(std::vector<float>(frames.m_afClearColour, frames.m_afClearColour + 4),
              (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
}

TEST_F(WindowLayerTest, AFullScreenStartOffersTheSizesThatFitTheDesktopAndFindsTheApplicationsSize)
{
    OV_START_LAYER();
    // The captured full screen is whatever the X screen is; the desktop says the same.
    m_Desktop.m_Desktop = RealDesktop();
    m_pApp->m_bWindowed = 0;
    m_pApp->m_iSettingsWidth = 1024;
    m_pApp->m_iSettingsHeight = 640;
    ASSERT_EQ(m_pManager->Open(), 1);
    EXPECT_EQ(CocoaGame_GetVideoConfig()->disposition, uint32_t(COCOAGAME_VIDEO_FULL_SCREEN));
    EXPECT_EQ(CocoaGame_GetVideoConfig()->mode.width, m_Desktop.m_Desktop.width);
    EXPECT_EQ(CocoaGame_GetVideoConfig()->mode.height, m_Desktop.m_Desktop.height);
    ExpectModesFitAndTheApplicationsSizeIsCurrent(1024, 640);
    EXPECT_EQ(m_pManager->GetBackBufferTarget()->GetResource()->m_uiWidth, 1024u);
    EXPECT_EQ(m_pManager->GetBackBufferTarget()->GetResource()->m_uiHeight, 640u);
}

TEST_F(WindowLayerTest, AFullScreenWindowOfAnotherSizeThanTheModeCarriesOnWithTheWindowsSize)
{
    OV_START_LAYER();
    // The display claims a mode larger than the screen, so the window (which the
    // X server keeps on its screen) comes back smaller than the mode.
    const CocoaGameVideoMode real = RealDesktop();
    m_Desktop.m_Desktop = CocoaGameVideoMode{real.width + 96, real.height + 64, 32};
    m_pApp->m_bWindowed = 0;
    m_pApp->m_iSettingsWidth = 1024;
    m_pApp->m_iSettingsHeight = 640;
    HookLog frames;
    OvWindowManager::SetBeforeEndRenderHook(&RecordFrame, &frames);
    testing::internal::CaptureStderr();
    const int iOpened = m_pManager->Open();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(iOpened, 1) << log;

    int32_t iWindowWidth = 0;
    int32_t iWindowHeight = 0;
    CocoaGame_GetViewSize(&iWindowWidth, &iWindowHeight);
    const std::string sizes = std::to_string(iWindowWidth) + "x" + std::to_string(iWindowHeight);
    const std::string expected = "CocoaGame_InitVideoFullScreen: the window is " + sizes + ", not the screen's " +
                                 std::to_string(real.width + 96) + "x" + std::to_string(real.height + 64) +
                                 "; carrying on at " + sizes + ".\n";
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    // The layer reports the size obtained, and the mode list and viewport follow it.
    EXPECT_EQ(CocoaGame_GetVideoConfig()->mode.width, iWindowWidth);
    EXPECT_EQ(CocoaGame_GetVideoConfig()->mode.height, iWindowHeight);
    ExpectModesFitAndTheApplicationsSizeIsCurrent(1024, 640);
    GLint aiViewport[4] = {};
    OvGL().GetIntegerv(GL_VIEWPORT, aiViewport);
    EXPECT_EQ(aiViewport[2], iWindowWidth);
    EXPECT_EQ(aiViewport[3], iWindowHeight);

    // The black first frame, and a presented one after it, reach the window.
    EXPECT_EQ(frames.m_iCalls, 1);
    EXPECT_EQ(frames.m_Centre, (Pixel{0, 0, 0}));
    m_pManager->Present();
    EXPECT_EQ(frames.m_iCalls, 2);
    EXPECT_EQ(frames.m_iBoundFramebuffer, 0);
}

TEST_F(WindowLayerTest, TheFullScreenModeListHoldsTheOfferedSizesThatFitTheVideoMode)
{
    // No display needed: the list reads only the (faked) video configuration.
    const CocoaGameVideoConfig saved = *CocoaGame_GetVideoConfig();
    struct Case
    {
        int32_t iWidth, iHeight;
        std::vector<std::pair<uint32_t, uint32_t>> expected;
    };
    const Case aCases[] = {
        {1680, 1050, {{1680, 1050}, {1440, 900}, {1360, 768}, {1280, 800}, {1024, 640}, {848, 480}}},
        {2560, 1440, {{2560, 1440}, {1920, 1200}, {1680, 1050}, {1440, 900}, {1360, 768}, {1280, 800},
                      {1024, 640}, {848, 480}}},
        // 1920 x 1200 is too tall for 1080 lines.
        {1920, 1080, {{1680, 1050}, {1440, 900}, {1360, 768}, {1280, 800}, {1024, 640}, {848, 480}}},
        {848, 480, {{848, 480}}},
        {847, 480, {}},
        {0, 0, {}},
    };
    m_pManager->m_uiWindowed = 0;
    for (const Case& c : aCases)
    {
        CocoaGame_GetVideoConfig()->mode = CocoaGameVideoMode{c.iWidth, c.iHeight, 32};
        m_pManager->BuildDisplayModeList();
        std::vector<std::pair<uint32_t, uint32_t>> got;
        for (uint32_t i = 0; i < m_pManager->GetDisplayModeCount(); ++i)
        {
            const OvWindowManager::DisplayMode* pMode = m_pManager->GetDisplayMode(i);
            got.emplace_back(pMode->m_uiWidth, pMode->m_uiHeight);
            EXPECT_EQ(std::vector<uint32_t>(pMode->m_auiWords, pMode->m_auiWords + 4), std::vector<uint32_t>(4, 0u));
        }
        EXPECT_EQ(got, c.expected) << c.iWidth << " x " << c.iHeight;
    }
    *CocoaGame_GetVideoConfig() = saved;
}

TEST_F(WindowLayerTest, OpenBeforeThePlatformLayerStartsAnswersZeroInsteadOfAborting)
{
    ASSERT_EQ(CocoaGame_IsInitialised(), 0);
    EXPECT_EQ(m_pManager->Open(), 0);
    EXPECT_EQ(m_pManager->GetBackBufferTarget(), nullptr);
    EXPECT_EQ(m_pManager->IsPresentEnabled(), 0);
    m_pManager->Present();
    EXPECT_EQ(m_pApp->m_uiPresentedFrameCount, 0u);
}

TEST_F(WindowLayerTest, AFailingVideoStartReturnsZeroWithNothingElseDone)
{
    OV_START_LAYER();
    // SDL refuses windows larger than 16384 pixels.
    m_pApp->m_iSettingsWidth = 20000;
    EXPECT_EQ(m_pManager->Open(), 0);
    EXPECT_EQ(CocoaGame_IsInitialised(), 1);
    EXPECT_EQ(CocoaGame_GetGLContext(), nullptr);
    EXPECT_EQ(m_pManager->GetBackBufferTarget(), nullptr);
    EXPECT_EQ(m_pManager->IsPresentEnabled(), 0);
}

TEST_F(WindowLayerTest, AFailingContextShutsThePlatformVideoDownAndReturnsZero)
{
    OV_START_LAYER();
    RefusingContext refusing;
    CocoaGame_SetContextBackend(&refusing);
    EXPECT_EQ(m_pManager->Open(), 0);
    EXPECT_EQ(CocoaGame_IsInitialised(), 0);
    EXPECT_EQ(CocoaGame_GetSDLWindow(), nullptr);
    EXPECT_EQ(m_pManager->GetBackBufferTarget(), nullptr);
    EXPECT_EQ(m_pManager->IsPresentEnabled(), 0);
}

// --- Present --------------------------------------------------------------------------------

TEST_F(WindowLayerTest, PresentDoesNothingBeforeOpenAndCountsEveryFrameAfter)
{
    HookLog frames;
    OvWindowManager::SetBeforeEndRenderHook(&RecordFrame, &frames);
    m_pManager->Present();
    EXPECT_EQ(m_pApp->m_uiPresentedFrameCount, 0u);
    EXPECT_EQ(frames.m_iCalls, 0);

    OV_START_LAYER();
    ASSERT_EQ(m_pManager->Open(), 1);
    EXPECT_EQ(m_pApp->m_uiPresentedFrameCount, 0u);   // Open's black frame is not counted
    frames = HookLog();
    m_pManager->Present();
    m_pManager->Present();
    EXPECT_EQ(m_pApp->m_uiPresentedFrameCount, 2u);
    EXPECT_EQ(frames.m_iCalls, 2);
    EXPECT_EQ(frames.m_iBoundFramebuffer, 0);
}

// --- Targets ----------------------------------------------------------------------------------

TEST_F(WindowLayerTest, ATargetBecomesTheColourTargetAndTheDepthTargetOnlyWhenAsked)
{
    OV_START_LAYER();
    ASSERT_EQ(m_pManager->Open(), 1);
    OvDefRenderTargetTextureNode* pBack = m_pManager->GetBackBufferTarget();
    OvDefRenderTargetTextureNode* pTarget = MakeTarget("Offscreen", 256, 128);
    ASSERT_NE(pTarget, nullptr);

    m_pManager->SetRenderTarget(pTarget, 7, 0);
    EXPECT_EQ(OvWindowManager::GetCurrentColourTarget(), pTarget);
    EXPECT_EQ(OvWindowManager::GetCurrentDepthTarget(), pBack);
    EXPECT_EQ(m_pManager->m_uiTargetWord, 7u);
    EXPECT_EQ(OvWindowManager::GetCurrentTargetWidth(), 256u);
    EXPECT_EQ(OvWindowManager::GetCurrentTargetHeight(), 128u);
    EXPECT_EQ(pTarget->m_bFramebufferCreated, 1u);   // made on demand

    m_pManager->SetRenderTarget(pTarget, 0, 1);
    EXPECT_EQ(OvWindowManager::GetCurrentDepthTarget(), pTarget);

    // Null begins the back-buffer target and makes it both targets again.
    m_pManager->SetRenderTarget(nullptr, 0, 1);
    EXPECT_EQ(OvWindowManager::GetCurrentColourTarget(), pBack);
    EXPECT_EQ(OvWindowManager::GetCurrentDepthTarget(), pBack);
    EXPECT_EQ(OvWindowManager::GetCurrentTargetWidth(), 1280u);
    GLint iBound = -1;
    OvGL().GetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &iBound);
    EXPECT_EQ(iBound, GLint(pBack->m_uiFramebuffer));

    // A target begun and ended inside the window returns to the back buffer.
    pTarget->BeginRender(0);
    EXPECT_EQ(OvWindowManager::GetCurrentColourTarget(), pTarget);
    pTarget->EndRender();
    EXPECT_EQ(OvWindowManager::GetCurrentColourTarget(), pBack);
    EXPECT_EQ(OvWindowManager::GetCurrentTargetHeight(), 720u);
}

// --- Aspect class -----------------------------------------------------------------------------

TEST_F(WindowLayerTest, TheDesktopsRatioChoosesTheAspectClass)
{
    struct Case
    {
        int32_t iWidth, iHeight, iClass;
    };
    // 1440 x 900 (1.6) is 0.267 from 4:3 and 0.178 from 16:9.
    // A desktop whose size is unknown counts as wide rather than dividing by 0.
    const Case aCases[] = {{1440, 900, 1}, {1024, 768, 2}, {1920, 1080, 1}, {1280, 1024, 2}, {1680, 1050, 1},
                           {0, 0, 1}};
    for (const Case& c : aCases)
    {
        m_Desktop.m_Desktop = CocoaGameVideoMode{c.iWidth, c.iHeight, 32};
        if (!StartLayer())
            GTEST_SKIP() << "no X display for the platform layer";
        EXPECT_EQ(m_pManager->GetDisplayAspectClass(), c.iClass) << c.iWidth << " x " << c.iHeight;
        EXPECT_EQ(m_pManager->QueryWideDesktop(), c.iClass);
        CocoaGame_Shutdown();
    }
}

// --- Window execution -------------------------------------------------------------------------

TEST_F(WindowLayerTest, AWindowViewportOfTheUpperLeftQuarterDrawsIntoTheUpperLeftQuarterOfTheTarget)
{
    OV_START_LAYER();
    ASSERT_EQ(m_pManager->Open(), 1);

    OvSgWindowNode* pWindow = MakeWindow({0.0f, 0.0f, 500.0f, 500.0f}, OvRGBA(0, 0, 255, 255), 3);
    {
        OvGLRecorder recorder;
        pWindow->BeginExecute();
        const auto viewports = recorder.Named("glViewport");
        ASSERT_FALSE(viewports.empty());
        EXPECT_EQ(viewports.back().m_Ints, (std::vector<int64_t>{0, 360, 640, 360}));
    }
    EXPECT_EQ(m_pManager->IsRenderingWindow(), 1);
    // The whole target is cleared; a quad over the whole viewport shows where it lies.
    FillViewportWhite();

    const Pixel white{255, 255, 255};
    const Pixel blue{0, 0, 255};
    struct Probe
    {
        int32_t iX, iY;
        Pixel expected;
    };
    // OpenGL rows count up from the bottom: the upper left quarter is x 0-640, y 360-720.
    for (const Probe& p : {Probe{0, 719, white}, Probe{639, 360, white}, Probe{320, 540, white},
                           Probe{640, 540, blue}, Probe{320, 359, blue}, Probe{1000, 100, blue}})
        EXPECT_EQ(ReadPixel(p.iX, p.iY), p.expected) << p.iX << ", " << p.iY;

    pWindow->EndExecute();
    EXPECT_EQ(m_pManager->IsRenderingWindow(), 0);
    EXPECT_EQ(OvTextureManager::Get()->m_apUnitDefinition[0], nullptr);
}

TEST_F(WindowLayerTest, ThePixelViewportFollowsTheVirtualScreenWithYFlippedAndEdgesClamped)
{
    struct Case
    {
        float afVirtual[4];
        uint32_t uiWidth, uiHeight;
        float afPixels[4];
    };
    const Case aCases[] = {
        {{0, 0, 500, 500}, 1280, 720, {0, 360, 640, 360}},
        {{0, 0, 1000, 1000}, 1280, 720, {0, 0, 1280, 720}},
        {{500, 500, 500, 500}, 64, 64, {32, 0, 32, 32}},
        {{-100, 900, 1200, 200}, 1280, 720, {0, 0, 1280, 72}},
        // A negative width or height draws nothing rather than keeping the last viewport.
        {{500, 0, -200, 100}, 1280, 720, {640, 648, 0, 72}},
        {{0, 500, 1000, -100}, 1280, 720, {0, 432, 1280, 0}},
    };
    for (const Case& c : aCases)
    {
        float afPixels[4];
        OvSgWindowNode::VirtualToPixelViewport(c.afVirtual, c.uiWidth, c.uiHeight, afPixels);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(afPixels[i], c.afPixels[i]) << "case " << (&c - aCases) << " value " << i;
    }
}

TEST_F(WindowLayerTest, ClearsAlwaysTakeTheStencilAndColourAndDepthByTheirBits)
{
    OV_START_LAYER();
    ASSERT_EQ(m_pManager->Open(), 1);
    struct Case
    {
        uint32_t uiBits;
        int64_t iMask;
    };
    const Case aCases[] = {{0, GL_STENCIL_BUFFER_BIT},
                           {1, GL_STENCIL_BUFFER_BIT | GL_COLOR_BUFFER_BIT},
                           {2, GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT},
                           {3, GL_STENCIL_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}};
    OvSgWindowNode* pWindow = MakeWindow({0.0f, 0.0f, 1000.0f, 1000.0f}, OvRGBA(0, 255, 0, 255), 0);
    WindowRenderPass pass{};
    pass.m_uiClearColour = 0xFFFF0000u;   // opaque red
    pass.m_fClearDepth = 1.0f;
    pass.m_CameraWorld.m[3][0] = 5.0f;
    pass.m_CameraWorld.m[3][1] = 6.0f;
    pass.m_CameraWorld.m[3][2] = 7.0f;
    pWindow->m_pExecutingPass = &pass;
    for (const Case& c : aCases)
    {
        // Start from a blue target, so a clear without colour shows.
        m_pManager->GetBackBufferTarget()->Clear(1, OvRGBA(0, 0, 255, 255));
        pWindow->m_uiFlags = (pWindow->m_uiFlags & ~7u) | c.uiBits;
        pass.m_uiControl = c.uiBits;
        OvGLRecorder recorder;
        pWindow->BeginExecute();
        const Pixel afterWindow = ReadPixel(10, 10);
        pWindow->BeginPass();
        const Pixel afterPass = ReadPixel(10, 10);
        m_pManager->ClearBuffers(c.uiBits);
        const auto clears = recorder.Named("glClear");
        ASSERT_EQ(clears.size(), 3u);
        for (const OvGLCall& call : clears)
            EXPECT_EQ(call.m_Ints[0], c.iMask) << c.uiBits;
        const bool bColour = (c.uiBits & 1u) != 0;
        EXPECT_EQ(afterWindow, bColour ? (Pixel{0, 255, 0}) : (Pixel{0, 0, 255})) << c.uiBits;
        EXPECT_EQ(afterPass, bColour ? (Pixel{255, 0, 0}) : (Pixel{0, 0, 255})) << c.uiBits;
        // A depth clear switches depth writes on (or it would clear nothing).
        const auto masks = recorder.Named("glDepthMask");
        EXPECT_EQ(masks.size(), (c.uiBits & 2u) ? 2u : 0u) << c.uiBits;
        if (c.uiBits & 2u)
        {
            EXPECT_TRUE(OvGL().IsEnabled(GL_DEPTH_TEST));
            const auto funcs = recorder.Named("glDepthFunc");
            ASSERT_EQ(funcs.size(), 1u);
            EXPECT_EQ(funcs[0].m_Ints[0], GL_LEQUAL);
        }
        pWindow->EndExecute();
    }
    pWindow->m_pExecutingPass = nullptr;

    // The screen constants, and the pass's camera position for both stages.
    EXPECT_EQ(std::vector<float>(VertexProgramParameters[0], VertexProgramParameters[0] + 4),
              (std::vector<float>{1.0f, -1.0f, 0.002f, -0.002f}));
    EXPECT_EQ(std::vector<float>(VertexProgramParameters[9], VertexProgramParameters[9] + 3),
              (std::vector<float>{5.0f, 6.0f, 7.0f}));
    EXPECT_EQ(std::vector<float>(FragmentProgramParameters[1], FragmentProgramParameters[1] + 3),
              (std::vector<float>{5.0f, 6.0f, 7.0f}));
    EXPECT_EQ(VertexProgramDirtyRanges.m_uiCount, 0u);
    EXPECT_EQ(FragmentProgramDirtyRanges.m_uiCount, 0u);
}

// --- A whole frame on the window ------------------------------------------------------------

// Open at 64 x 64, a window drawing into the upper left quarter of the
// back-buffer target, Present: the window shows the target the right way up,
// the quarter at its top left and the window's clear colour elsewhere.
TEST_F(WindowLayerTest, APresentedFrameShowsTheBackBufferTargetTheRightWayUpOnTheWindow)
{
    OV_START_LAYER();
    m_pApp->m_iSettingsWidth = 64;
    m_pApp->m_iSettingsHeight = 64;
    ASSERT_EQ(m_pManager->Open(), 1);

    OvSgWindowNode* pWindow = MakeWindow({0.0f, 0.0f, 500.0f, 500.0f}, OvRGBA(162, 162, 162, 255), 3);
    pWindow->BeginExecute();
    FillViewportWhite();
    pWindow->EndExecute();

    const Pixel white{255, 255, 255};
    const Pixel grey{162, 162, 162};
    EXPECT_EQ(ReadPixel(0, 63), white) << "in the back-buffer target";
    EXPECT_EQ(ReadPixel(63, 0), grey) << "in the back-buffer target";

    // The blit manager that draws the copy (loading its cache programs binds
    // programs of their own: after the window's draw).
    BlitsForTheWindow blits;
    ASSERT_TRUE(blits.Start());

    // Window rows count up from the bottom too: the top left quarter is x 0-31, y 32-63.
    WindowProbe probe;
    probe.m_Points = {{0, 63}, {31, 32}, {32, 63}, {0, 31}, {63, 0}};
    const std::vector<Pixel> expected = {white, white, grey, grey, grey};
    OvWindowManager::SetBeforeEndRenderHook(&ReadWindow, &probe);
    m_pManager->Present();
    EXPECT_EQ(m_pApp->m_uiPresentedFrameCount, 1u);
    ASSERT_EQ(probe.m_Read.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(probe.m_Read[i], expected[i]) << probe.m_Points[i].first << ", " << probe.m_Points[i].second;
}

// --- Frames through the frame driver ------------------------------------------------------------

// The window layer under the frame driver: the managers a frame needs around
// the OpenGL window manager, whose runtime data (default and overlay windows)
// is made once the display is open.
class WindowFrameTest : public WindowLayerTest
{
protected:
    void SetUp() override
    {
        WindowLayerTest::SetUp();
        m_pSavedCameras = OvCameraManager::s_pInstance;
        m_pSavedScenes = OvSceneGraphManager::s_pInstance;
        m_pClock.reset(frametest::MakeStatic<OvClockManager>());
        m_pThreads.reset(frametest::MakeStatic<OvThreadManager>());
        m_pThreads->SetClock(m_pClock.get());
        m_pCameras.reset(frametest::MakeStatic<OvCameraManager>());
        OvCameraManager::s_pInstance = m_pCameras.get();
        m_pScenes.reset(frametest::MakeStatic<OvSceneGraphManager>());
        OvSceneGraphManager::s_pInstance = m_pScenes.get();
        m_pInput.reset(frametest::MakeStatic<OvInputManager>());
        m_pOverlay = std::make_unique<frametest::OverlayStandIn>();
        OvManagerBase* apManagers[] = {m_pClock.get(), m_pCameras.get(), m_pManager.get(), m_pScenes.get(),
                                       m_pInput.get(), m_pOverlay.get(), m_pThreads.get()};
        for (size_t i = 0; i + 1 < std::size(apManagers); ++i)
            apManagers[i]->m_pNextManager = apManagers[i + 1];
        m_pApp->m_pFirstManager = apManagers[0];
        m_pApp->CacheManagerPointers();
    }

    // The display open at the size and the frame's runtime data made.
    bool OpenAt(int32_t iWidth, int32_t iHeight)
    {
        m_pApp->m_iSettingsWidth = iWidth;
        m_pApp->m_iSettingsHeight = iHeight;
        if (m_pManager->Open() != 1)
            return false;
        m_pCameras->CreateRuntimeData();
        m_bRuntimeData = true;
        return m_pManager->CreateRuntimeData() == 1 && m_pScenes->CreateRuntimeData() == 1;
    }

    void TearDown() override
    {
        if (m_bRuntimeData)
        {
            m_pManager->SetCurrentWindow(nullptr);
            m_pCameras->SetActiveCamera(nullptr);
            FlushDeferred();
            m_pManager->DeleteRuntimeData();
            m_pScenes->DeleteRuntimeData();
            m_pThreads->GetRenderWorker()->ClearBanks();
            FlushDeferred();
            m_pCameras->DeleteRuntimeData();
            FlushDeferred();
        }
        m_pApp->m_pFirstManager = nullptr;
        WindowLayerTest::TearDown();
        m_pOverlay.reset();
        m_pInput.reset();
        m_pScenes.reset();
        m_pCameras.reset();
        m_pThreads.reset();
        m_pClock.reset();
        OvCameraManager::s_pInstance = m_pSavedCameras;
        OvSceneGraphManager::s_pInstance = m_pSavedScenes;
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

    std::unique_ptr<OvClockManager> m_pClock;
    std::unique_ptr<OvThreadManager> m_pThreads;
    std::unique_ptr<OvCameraManager> m_pCameras;
    std::unique_ptr<OvSceneGraphManager> m_pScenes;
    std::unique_ptr<OvInputManager> m_pInput;
    std::unique_ptr<frametest::OverlayStandIn> m_pOverlay;
    OvNodeBase* m_pSavedCameras = nullptr;
    OvNodeBase* m_pSavedScenes = nullptr;
    bool m_bRuntimeData = false;
};

// Records where the frame reaches it: the post-update phase, and late updates.
class FrameOrderManager : public OvManagerBase
{
public:
    explicit FrameOrderManager(std::vector<std::string>* pLog) : m_pLog(pLog) { m_uiExtFlags |= Bnf_Static; }
    void PostUpdate() override { m_pLog->push_back("post"); }
    std::vector<std::string>* m_pLog;
};
class LateUpdateRecorder : public OvNodeBase
{
public:
    LateUpdateRecorder(std::vector<std::string>* pLog, const char* pcName) : m_pLog(pLog), m_pcName(pcName) {}
    void LateUpdate() override { m_pLog->push_back(m_pcName); }
    std::vector<std::string>* m_pLog;
    const char* m_pcName;
};

// Nodes that appended themselves during the update are late-updated after the
// post-update managers, once per append and in appending order, and the list is
// empty afterwards.
TEST_F(WindowFrameTest, LateUpdatesRunAfterThePostUpdateAndTheListEmpties)
{
    OV_START_LAYER();
    ASSERT_TRUE(OpenAt(64, 64));
    std::vector<std::string> log;
    FrameOrderManager post(&log);
    m_pApp->JoinPostUpdateList(&post);
    LateUpdateRecorder first(&log, "first");
    LateUpdateRecorder second(&log, "second");
    m_pManager->AppendLateUpdate(&first);
    m_pManager->AppendLateUpdate(&second);
    m_pManager->AppendLateUpdate(&first);
    m_pManager->RenderAllWindows();
    EXPECT_EQ(log, (std::vector<std::string>{"post", "first", "second", "first"}));
    EXPECT_EQ(m_pManager->m_LateUpdateList.m_uiCount, 0u);
    m_pManager->RenderAllWindows();
    EXPECT_EQ(log.size(), 5u);   // only the post-update phase again

    // The list's reference on the test's manager goes before the manager does.
    OvManagerList& rPost = m_pApp->m_PostUpdateList;
    for (uint32_t i = 0; i < rPost.m_uiCount; ++i)
    {
        if (rPost.m_ppItems[i] == &post)
        {
            rPost.m_ppItems[i] = rPost.m_ppItems[--rPost.m_uiCount];
            OvNodeBase::Release(&post);
            break;
        }
    }
}

// A window made as window definitions make theirs clears to grey 162 and draws
// a frame late, after the built-in windows: the frame that submits presents
// nothing, the next shows the grey on the target and on the window.
TEST_F(WindowFrameTest, AWindowsGreyReachesTheTargetAndTheWindowOneFrameLate)
{
    OV_START_LAYER();
    ASSERT_TRUE(OpenAt(64, 64));
    OvSgWindowNode* pWindow = m_pManager->SpawnWindow();
    m_Held.push_back(pWindow);   // SpawnWindow's reference
    ASSERT_EQ(pWindow->CreateRuntimeData(), 1);
    m_pManager->AddWindowToRenderList(pWindow);
    BlitsForTheWindow blits;
    ASSERT_TRUE(blits.Start());
    WindowProbe probe;
    probe.m_Points = {{0, 0}, {63, 63}, {32, 32}};
    OvWindowManager::SetBeforeEndRenderHook(&ReadWindow, &probe);
    const Pixel grey{162, 162, 162};

    m_pManager->RenderAllWindows();
    EXPECT_EQ(m_pApp->m_uiPresentedFrameCount, 0u) << "nothing is drawn in the frame that submits";
    m_pManager->RenderAllWindows();
    EXPECT_EQ(m_pApp->m_uiPresentedFrameCount, 1u);
    EXPECT_EQ(probe.m_Read, std::vector<Pixel>(3, grey));

    OvDefRenderTargetTextureNode* pBack = m_pManager->GetBackBufferTarget();
    OvGL().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, pBack->m_uiFramebuffer);
    EXPECT_EQ(ReadPixel(0, 0), grey);
    EXPECT_EQ(ReadPixel(63, 63), grey);
    OvGL().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);

    m_pManager->RenderAllWindows();
    EXPECT_EQ(m_pApp->m_uiPresentedFrameCount, 2u);
    EXPECT_EQ(probe.m_Read, std::vector<Pixel>(3, grey));
}
