// The paced main loop on the real clock: updates per second and the share of
// one core the process uses while the loop idles between updates. The null
// backend measures the loop itself; the gl backend adds drawing a frame per
// update (Mesa's software renderer when headless). The start-up loading has
// finished before the loop is measured.
#include "../tests/fixtures/TempFolder.h"
#include "app/ClientApp.h"
#include "app/ThreadTable.h"
#include "platform/Clock.h"
#include "platform/MessageQueue.h"
#include "platform/NullDevice.h"
#include "platform/Window.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

namespace {

double ProcessCpuSeconds() {
    timespec ts;
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void RunLoop(benchmark::State& state, const char* backend) {
    ::setenv("VERHOLT_GFX", backend, 1);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    plat::NullDevice::KeepCallLogs(false); // as the client runs
    const uint32_t runMs = static_cast<uint32_t>(state.range(0));
    // An empty game folder of the run's own.
    const std::filesystem::path folder = fixtures::MakeTempFolder("verholt-bench-loop");
    const std::string dir = folder.string();
    for (auto _ : state) {
        CClientApp app(dir);
        if (plat::Failed(app.Create())) {
            state.SkipWithError("Create failed");
            break;
        }
        g_ThreadTable[kThreadStartupLoader].thread.Join();
        g_dwFrameTime = plat::TickCount();
        g_dwQuitTime = g_dwFrameTime + runMs;
        // The share of a core is taken inside the run, away from its first
        // updates and from the shutdown at its end.
        double cpu = 0.0, window = 0.0;
        std::thread sampler([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(runMs / 10));
            const auto t0 = std::chrono::steady_clock::now();
            const double cpu0 = ProcessCpuSeconds();
            std::this_thread::sleep_for(std::chrono::milliseconds(runMs * 8 / 10));
            cpu = ProcessCpuSeconds() - cpu0;
            window = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        });
        app.Run(100);
        sampler.join();
        state.counters["updates_per_s"] = app.UpdateCount() * 1000.0 / runMs;
        state.counters["cpu_percent"] = 100.0 * cpu / window;
        g_dwQuitTime = 0;
        plat::QuitVideo();
        plat::ResetMessageQueue();
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

void BM_LoopNull(benchmark::State& state) {
    RunLoop(state, "null");
}
void BM_LoopGl(benchmark::State& state) {
    RunLoop(state, "gl");
}

// The floor under the loop's share of a core: the loop's own paced wait, 100
// a second, with nothing done between the waits. The wakes alone cost that
// share; on a loaded (or virtual) machine it grows with the load, and the
// idle client cannot go below it. scripts/measure-idle runs it beside the
// client.
void BM_PacedWaitsAlone(benchmark::State& state) {
    const int nWaits = static_cast<int>(state.range(0));
    plat::ResetMessageQueue();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = ProcessCpuSeconds();
        auto next = t0;
        for (int i = 0; i < nWaits; ++i) {
            next += std::chrono::milliseconds(10);
            while (std::chrono::steady_clock::now() < next)
                plat::WaitForMessagesUntilTime(next);
        }
        const double cpu = ProcessCpuSeconds() - cpu0;
        const double window = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["cpu_percent"] = 100.0 * cpu / window;
        state.counters["waits_per_s"] = nWaits / window;
    }
}

BENCHMARK(BM_LoopNull)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoopGl)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PacedWaitsAlone)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
