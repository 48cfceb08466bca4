// Cost of the demo's frame at each picture quality, against a bare program.
//
// Each iteration runs "starwake -Episode 1 -windowed -Frames N" with a settings
// file of the quality in a temporary preferences folder and takes the time per
// counted frame (from the first frame with the act to the last); the
// reference program (bench/reference/) then draws as many draw calls and
// triangles a frame as the demo's measuring run counted, with one trivial
// program, into a window of the same size. The counter "ratio" is the demo's
// frame time over the reference's. Once per quality a measuring run
// ("-PassTiming") prints each pass's share of the frame.
//
// Needs a display (run under xvfb-run at 1280 x 720 or more); without one the
// benchmark reports an error. OV_FRAME_BENCH_FRAMES sets N (default 120).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/OvBenchProcess.h"

namespace
{
struct DemoRun
{
    double m_dFrameMs = -1.0;  // per counted frame; negative when the run gave none
    long m_lDrawCalls = 0;     // a frame, from a measuring run
    long m_lTriangles = 0;
    std::string m_Passes;      // the measuring run's "Pass:" lines
};

long FrameCount()
{
    const char* pc = std::getenv("OV_FRAME_BENCH_FRAMES");
    const long l = pc ? std::strtol(pc, nullptr, 10) : 0;
    return l > 0 ? l : 120;
}

std::filesystem::path ConfigFolder(uint32_t uiQuality)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("ovbench-frame-" + std::to_string(getpid()) + "-q" +
                                          std::to_string(uiQuality));
    std::filesystem::create_directories(folder / "Starwake");
    std::ofstream(folder / "Starwake" / "settings.xml")
        << "<Starwake_Settings>\n    <m_uiWidth>1280</m_uiWidth>\n    <m_uiHeight>720</m_uiHeight>\n"
        << "    <m_uiGraphicsQuality>" << uiQuality << "</m_uiGraphicsQuality>\n</Starwake_Settings>\n";
    return folder;
}

DemoRun RunDemo(uint32_t uiQuality, long lFrames, bool bMeasurePasses)
{
    const std::filesystem::path config = ConfigFolder(uiQuality);
    const std::string command = "XDG_CONFIG_HOME='" + config.string() + "' ALSOFT_DRIVERS=null '" OV_STARWAKE_PATH
                                "' -Episode 1 -windowed -Frames " +
                                std::to_string(lFrames) + (bMeasurePasses ? " -PassTiming" : "") + " 2>/dev/null";
    DemoRun run;
    double dFirst = -1.0;
    double dLast = -1.0;
    OvBenchReadLines(command, [&](const char* pcLine) {
        long lCounted = 0;
        unsigned long long ullFrames = 0;
        double dProfileMs = 0.0;
        unsigned long long ullCalls = 0;
        unsigned long long ullTriangles = 0;
        std::sscanf(pcLine, "Act: first frame presented %lf ms after the start", &dFirst);
        std::sscanf(pcLine, "Frames: %ld presented, the last %lf ms after the start", &lCounted, &dLast);
        if (std::sscanf(pcLine, "Profile: %llu frames, %lf ms a frame, %llu draw calls and %llu triangles a frame",
                        &ullFrames, &dProfileMs, &ullCalls, &ullTriangles) == 4)
        {
            run.m_lDrawCalls = long(ullCalls);
            run.m_lTriangles = long(ullTriangles);
        }
        if (std::string(pcLine).rfind("Pass:", 0) == 0)
            run.m_Passes += pcLine;
    });
    std::filesystem::remove_all(config);
    if (dFirst >= 0.0 && dLast > dFirst)
        run.m_dFrameMs = (dLast - dFirst) / double(lFrames);
    return run;
}

double RunReference(long lCalls, long lTriangles, long lFrames)
{
    const std::string command = "'" OV_FRAME_REFERENCE_PATH "' " + std::to_string(lCalls) + " " +
                                std::to_string(lTriangles) + " " + std::to_string(lFrames) + " 2>/dev/null";
    double dMs = -1.0;
    OvBenchReadLines(command, [&](const char* pcLine) { std::sscanf(pcLine, "Reference: %lf ms a frame", &dMs); });
    return dMs;
}

void BM_DemoFrameCost(benchmark::State& state)
{
    if (!std::getenv("DISPLAY"))
    {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    const uint32_t uiQuality = uint32_t(state.range(0));
    const long lFrames = FrameCount();
    // The measuring run: the counts for the reference, and the passes' shares.
    const DemoRun measured = RunDemo(uiQuality, lFrames, true);
    if (measured.m_dFrameMs < 0.0 || measured.m_lDrawCalls <= 0)
    {
        state.SkipWithError("the measuring run presented no frame");
        return;
    }
    std::printf("Quality %u, measuring run (each pass waits for the driver): %.2f ms a frame, %ld draw calls, "
                "%ld triangles\n%s",
                uiQuality, measured.m_dFrameMs, measured.m_lDrawCalls, measured.m_lTriangles, measured.m_Passes.c_str());
    std::fflush(stdout);
    double dDemoSum = 0.0;
    double dReferenceSum = 0.0;
    for (auto _ : state)
    {
        const DemoRun run = RunDemo(uiQuality, lFrames, false);
        const double dReference = RunReference(measured.m_lDrawCalls, measured.m_lTriangles, lFrames);
        if (run.m_dFrameMs < 0.0 || dReference <= 0.0)
        {
            state.SkipWithError(run.m_dFrameMs < 0.0 ? "the program presented no frame" : "the reference did not run");
            return;
        }
        dDemoSum += run.m_dFrameMs;
        dReferenceSum += dReference;
        state.SetIterationTime(run.m_dFrameMs / 1000.0);
    }
    state.counters["reference_ms"] = dReferenceSum / double(state.iterations());
    state.counters["ratio"] = dDemoSum / dReferenceSum;
    state.counters["draw_calls"] = double(measured.m_lDrawCalls);
    state.counters["triangles"] = double(measured.m_lTriangles);
}
BENCHMARK(BM_DemoFrameCost)
    ->ArgName("quality")
    ->DenseRange(0, 3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
}  // namespace
