// Entry point of the starwake executable: the game's application object and main.
// The application makes its managers from their class records, the OpenGL window
// manager and the physics manager among them.
#include <cstdio>

#include "OvBuildId.h"
#include "core/OV_RTTI.h"
#include "physics/OvPhysicsManager.h"
#include "render/debug/OvDebugManager.h"
#include "render/debug/OvPrimManager.h"
#include "platform/CocoaGameApplication.h"
#include "render/gl/OvWindowManager.h"
#include "runtime/Starwake_OvApp.h"

namespace
{
// The one application object, made before main as the engine expects.
Starwake_OvApp g_App;

// Keep the renderer's, the prim and debug-draw managers' and the physics
// libraries, and with them their managers' records, in the program however the
// linker treats libraries nothing else names.
[[maybe_unused]] OV_RTTI* const g_pWindowManagerRecord = &OvWindowManager::s_Rtti;
[[maybe_unused]] OV_RTTI* const g_pPhysicsManagerRecord = &OvPhysicsManager::s_Rtti;
[[maybe_unused]] OV_RTTI* const g_pPrimManagerRecord = &OvPrimManager::s_Rtti;
[[maybe_unused]] OV_RTTI* const g_pDebugManagerRecord = &OvDebugManager::s_Rtti;
}  // namespace

int main(int argc, char** argv)
{
    std::printf("Build ID: %s\n", OV_BUILD_ID);
    std::fflush(stdout);
    return PlatformMain(argc, argv);
}
