// Leak-check set-up for the test programs that open an SDL window or a GL context
// (each lists this source in its tests/<folder>/CMakeLists.txt).
#include <dlfcn.h>
#include <stdlib.h>

// The system libraries SDL and the GL driver load (D-Bus, the X and GL drivers)
// keep allocations for the life of the process; the leak checker is told to
// ignore them.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:libX11.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libGLdispatch.so\n"
           "leak:swrast_dri.so\n"
           "leak:libLLVM\n";
}

// The GL driver's threads leave the main thread's dynamic-TLS list holding a stale
// entry now and then, and the leak checker's tracer crashes reading it at exit. The
// blocks the driver keeps in dynamic TLS are its own (suppressed above), so the list
// is not followed at all. An explicit ASAN_OPTIONS setting still wins.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

namespace
{
// The GL drivers are unloaded when the last context and display go, before the leak
// check runs; their allocations then show as "<unknown module>" and match nothing
// above. Keeping them loaded for the life of the process keeps them nameable.
struct KeepDriversLoaded
{
    KeepDriversLoaded()
    {
        // llvmpipe's worker threads leave dynamic TLS behind that crashes the leak
        // checker's tracer at exit; drawing on the calling thread avoids it. An
        // explicit setting still wins.
        setenv("LP_NUM_THREADS", "0", 0);
        const char* const apcLibraries[] = {"libGL.so.1", "libGLX_mesa.so.0", "libdbus-1.so.3",
                                            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"};
        for (const char* pcLibrary : apcLibraries)
            dlopen(pcLibrary, RTLD_LAZY | RTLD_GLOBAL | RTLD_NODELETE);
    }
} g_KeepDriversLoaded;
}  // namespace
