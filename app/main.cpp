// Entry point of the starwake executable: the game's application object, the
// stand-in for the OpenGL window manager until it exists, and main.
#include <cstdint>
#include <cstdio>

#include "OvBuildId.h"
#include "core/OV_RTTI.h"
#include "platform/CocoaGame.h"
#include "platform/CocoaGameApplication.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/Starwake_OvApp.h"

namespace
{
// The one application object, made before main as the engine expects.
Starwake_OvApp g_App;

// The OpenGL calls of the stand-in's clear, reached through the platform layer
// (no GL header outside the renderer).
using ClearColourFunction = void (*)(float, float, float, float);
using ClearDepthFunction = void (*)(double);
using ClearStencilFunction = void (*)(int32_t);
using ClearFunction = void (*)(uint32_t);
constexpr uint32_t CLEAR_COLOUR_BIT = 0x4000;
constexpr uint32_t CLEAR_DEPTH_BIT = 0x0100;
constexpr uint32_t CLEAR_STENCIL_BIT = 0x0400;

// STAND-IN for the OpenGL window manager until it exists (it replaces this class
// and its record). The frame driver, windows, frame memory and graphics settings
// are the real window manager base's. Its Open does what the OpenGL window
// manager's Open does with the platform layer: the base part, the settings step,
// the video configuration {4, 800, 600, 32, none, 0, 1, 1, 0} made a window of
// the application's size when windowed (else full screen), CocoaGame_InitVideo,
// CocoaGame_InitGL with {24, 0, 0, 0, 0, 1}, one clear and present. Its render
// job only clears and presents the frame.
class OvWindowManagerStandIn : public OvWindowManagerBase
{
public:
    static OV_RTTI s_Rtti;

    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }

    int Open() override
    {
        if (!OvWindowManagerBase::Open())
            return 0;
        // The settings step clears the application's windowed flag: read it first.
        m_bWindowed = g_App.m_bWindowed;
        g_App.LoadSettings();

        // {4, 800, 600, 32, none, 0, 1, 1, 0}, then the disposition and size.
        CocoaGameVideoConfig config;
        config.mode = CocoaGameVideoMode{800, 600, 32};
        config.captureDisplays = 1;
        config.resizable = 1;
        config.disposition = m_bWindowed ? COCOAGAME_VIDEO_WINDOW : COCOAGAME_VIDEO_FULL_SCREEN;
        if (m_bWindowed)
        {
            config.mode.width = g_App.m_iWidth;
            config.mode.height = g_App.m_iHeight;
        }
        config.title = g_App.m_AppName.GetCString() ? g_App.m_AppName.GetCString() : "";
        if (!CocoaGame_InitVideo(&config))
        {
            CocoaGame_Shutdown();
            return 0;
        }
        CocoaGameGLConfig gl;
        gl.colourBits = 24;
        gl.swapInterval = 1;
        if (!CocoaGame_InitGL(&gl))
        {
            CocoaGame_Shutdown();
            return 0;
        }
        const CocoaGameVideoConfig* pVideo = CocoaGame_GetVideoConfig();
        const CocoaGameVideoMode& mode = pVideo ? pVideo->mode : config.mode;
        DefaultTargetWidth = mode.width > 0 ? uint32_t(mode.width) : 0u;
        DefaultTargetHeight = mode.height > 0 ? uint32_t(mode.height) : 0u;
        if (CocoaGame_BeginRender() == 1)
            ClearAndPresent();
        return 1;
    }

    int CanRender() const override { return 1; }
    void Present() override
    {
        OvWindowManagerBase::Present();
        ClearAndPresent();
    }
    // The shell's loop ends the program; nothing to close here.
    void RequestClose() override {}
    int IsWindowed() const override { return m_bWindowed; }

private:
    void ClearAndPresent()
    {
        auto pfnClearColour = reinterpret_cast<ClearColourFunction>(CocoaGame_GetGLProcAddress("glClearColor"));
        auto pfnClearDepth = reinterpret_cast<ClearDepthFunction>(CocoaGame_GetGLProcAddress("glClearDepth"));
        auto pfnClearStencil = reinterpret_cast<ClearStencilFunction>(CocoaGame_GetGLProcAddress("glClearStencil"));
        auto pfnClear = reinterpret_cast<ClearFunction>(CocoaGame_GetGLProcAddress("glClear"));
        if (pfnClearColour && pfnClearDepth && pfnClearStencil && pfnClear)
        {
            pfnClearColour(0.0f, 0.0f, 0.0f, 1.0f);
            pfnClearStencil(0);
            pfnClearDepth(1.0);
            pfnClear(CLEAR_COLOUR_BIT | CLEAR_DEPTH_BIT | CLEAR_STENCIL_BIT);
        }
        CocoaGame_EndRender();
    }

    int m_bWindowed = 0;
};
OV_RTTI OvWindowManagerStandIn::s_Rtti(OV_CLASS_KIND_MANAGER, "OvWindowManager", &OvWindowManagerBase::s_Rtti,
                                       OvMakeClassId("OWMS"), 0, 192, &OvWindowManagerBase::s_pInstance,
                                       &OvNewObject<OvWindowManagerStandIn>);
}  // namespace

int main(int argc, char** argv)
{
    std::printf("Build ID: %s\n", OV_BUILD_ID);
    std::fflush(stdout);
    return PlatformMain(argc, argv);
}
