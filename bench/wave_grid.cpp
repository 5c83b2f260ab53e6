// One frame of the water wave grid (heights and both dynamic buffers
// rewritten) and one render-state preset, on the null device without its
// call log.
#include "app/D3DApplication.h"
#include "platform/NullDevice.h"
#include "world/Map.h"
#include "world/WaveGrid.h"

#include <benchmark/benchmark.h>

namespace {

std::unique_ptr<plat::NullDevice> QuietDevice() {
    plat::NullDevice::KeepCallLogs(false);
    auto device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{64, 64});
    plat::NullDevice::KeepCallLogs(true);
    return device;
}

void BM_WaveGridUpdate(benchmark::State& state) {
    auto device = QuietDevice();
    g_pDevice = device.get();
    CWaveGrid grid;
    if (!grid.Build(static_cast<int>(state.range(0)), 100.0f, 20)) {
        state.SkipWithError("no grid");
        return;
    }
    for (auto _ : state) {
        grid.Update();
        benchmark::DoNotOptimize(grid.m_Heights.data());
    }
    state.SetItemsProcessed(state.iterations() * grid.m_nCells * grid.m_nCells);
    grid.Release();
    g_pDevice = nullptr;
}
// A usual map (256 blocks: 16 x 16 cells) and the largest grid (128 x 128).
BENCHMARK(BM_WaveGridUpdate)->Arg(256)->Arg(2048);

void BM_RenderPreset(benchmark::State& state) {
    auto device = QuietDevice();
    g_pDevice = device.get();
    for (auto _ : state)
        g_Map.SetRenderPreset(static_cast<int>(state.range(0)));
    g_pDevice = nullptr;
}
BENCHMARK(BM_RenderPreset)->Arg(3)->Arg(17);

} // namespace
