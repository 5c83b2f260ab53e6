// The paced main loop on the real clock: updates per second and the share of
// one core the process uses while the loop idles between updates. The null
// backend measures the loop itself; the gl backend adds drawing a frame per
// update (Mesa's software renderer when headless).
#include "app/ClientApp.h"
#include "platform/Clock.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace {

double ProcessCpuSeconds() {
    timespec ts;
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void RunLoop(benchmark::State& state, const char* backend) {
    ::setenv("VERHOLT_GFX", backend, 1);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const uint32_t runMs = static_cast<uint32_t>(state.range(0));
    std::string dir = std::filesystem::temp_directory_path().string();
    for (auto _ : state) {
        CClientApp app(dir);
        if (plat::Failed(app.Create())) {
            state.SkipWithError("Create failed");
            return;
        }
        g_dwFrameTime = plat::TickCount();
        g_dwQuitTime = g_dwFrameTime + runMs;
        double cpu0 = ProcessCpuSeconds();
        uint32_t t0 = plat::TickCount();
        app.Run(100);
        double seconds = (plat::TickCount() - t0) / 1000.0;
        double cpu = ProcessCpuSeconds() - cpu0;
        state.counters["updates_per_s"] = app.UpdateCount() / seconds;
        state.counters["cpu_percent"] = 100.0 * cpu / seconds;
        g_dwQuitTime = 0;
        plat::QuitVideo();
        plat::ResetMessageQueue();
    }
}

void BM_LoopNull(benchmark::State& state) {
    RunLoop(state, "null");
}
void BM_LoopGl(benchmark::State& state) {
    RunLoop(state, "gl");
}

BENCHMARK(BM_LoopNull)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoopGl)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
