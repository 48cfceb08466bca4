// Start time of the demo: from the start of the starwake process to the first
// frame presented with the demo episode's act adopted ("-Episode 1 -windowed
// -Frames 30" prints that time and ends the program). Needs a display (run under
// xvfb-run); without one the benchmark reports an error instead of a time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/OvBenchProcess.h"

namespace
{
// Milliseconds from the process start to its first presented frame, or a
// negative value when the run gave none.
double StartToFirstFrame(const std::string& configFolder)
{
    const std::string command = "XDG_CONFIG_HOME='" + configFolder + "' ALSOFT_DRIVERS=null '" OV_STARWAKE_PATH
                                "' -Episode 1 -windowed -Frames 30 2>/dev/null";
    double dMilliseconds = -1.0;
    OvBenchReadLines(command, [&](const char* pcLine) {
        std::sscanf(pcLine, "Act: first frame presented %lf ms after the start", &dMilliseconds);
    });
    return dMilliseconds;
}

void BM_DemoStartToFirstFrame(benchmark::State& state)
{
    if (!std::getenv("DISPLAY"))
    {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("ovbench-start-" + std::to_string(getpid()));
    std::filesystem::create_directories(config);
    for (auto _ : state)
    {
        const double dMilliseconds = StartToFirstFrame(config.string());
        if (dMilliseconds < 0.0)
        {
            state.SkipWithError("the program presented no frame");
            break;
        }
        state.SetIterationTime(dMilliseconds / 1000.0);
    }
    std::filesystem::remove_all(config);
}
BENCHMARK(BM_DemoStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace
