// Entry point of the starwake executable: the game's application object and main.
// The application makes its managers from their class records, the OpenGL window
// manager among them.
#include <cstdio>

#include "OvBuildId.h"
#include "core/OV_RTTI.h"
#include "platform/CocoaGameApplication.h"
#include "render/gl/OvWindowManager.h"
#include "runtime/Starwake_OvApp.h"

namespace
{
// The one application object, made before main as the engine expects.
Starwake_OvApp g_App;

// Keeps the renderer's library, and with it the window manager's record, in the
// program however the linker treats libraries nothing else names.
[[maybe_unused]] OV_RTTI* const g_pWindowManagerRecord = &OvWindowManager::s_Rtti;
}  // namespace

int main(int argc, char** argv)
{
    std::printf("Build ID: %s\n", OV_BUILD_ID);
    std::fflush(stdout);
    return PlatformMain(argc, argv);
}
