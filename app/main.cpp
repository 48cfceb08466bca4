// Entry point of the starwake executable.
#include <cstdio>

#include "OvBuildId.h"
#include "runtime/OvApp.h"
#include "runtime/OvCommandLine.h"

namespace
{
// The one application object, made before main as the engine expects.
OvApp g_App;

// Stand-in for the platform shell's engine loop, until the platform shell
// exists: the kept arguments through the engine switches, Start, then one
// RunFrame per frame until it answers 0. The process then ends without
// Shutdown, as the shell does.
int RunEngineStandIn(int argc, char** argv)
{
    ParseEngineCommandLine(g_iKeptArgc, g_ppcKeptArgv);
    if (!g_App.Start())
    {
        std::fprintf(stderr, "Start-up failed: the platform or a manager could not open.\n");
        return 1;
    }
    while (g_App.RunFrame())
    {
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    std::printf("Build ID: %s\n", OV_BUILD_ID);
    std::fflush(stdout);
    return PlatformMain(argc, argv, &RunEngineStandIn);
}
