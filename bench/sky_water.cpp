// The sky dome's build and its per-frame draw (2401 vertices, 4608
// triangles), the map's placed-effect animation over a full table and one
// step of every water-wave triple, on the null device without its call log.
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "platform/NullDevice.h"
#include "world/Map.h"
#include "world/SkyDome.h"

#include <benchmark/benchmark.h>

namespace {

// The logging switch is global, so it is off only while this device is made and goes back on for
// devices made later.
std::unique_ptr<plat::NullDevice> QuietDevice() {
    plat::NullDevice::KeepCallLogs(false);
    auto device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{64, 64});
    plat::NullDevice::KeepCallLogs(true);
    return device;
}

void BM_SkyDomeBuild(benchmark::State& state) {
    auto device = QuietDevice();
    CSkyDome dome;
    dome.m_pDevice = device.get();
    for (auto _ : state) {
        // The argument is the number of divisions: 48 matches the 49 x 49 = 2401 vertices and 2 x
        // 48 x 48 = 4608 triangles given above.
        dome.Build(static_cast<int>(state.range(0)), 600.0f, 2000.0f, 1.0f, 1.0f);
        benchmark::DoNotOptimize(dome.m_pIB.get());
    }
    state.SetItemsProcessed(state.iterations() * dome.m_nVertices);
}
BENCHMARK(BM_SkyDomeBuild)->Arg(48)->Arg(255);

void BM_SkyDomeRender(benchmark::State& state) {
    auto device = QuietDevice();
    // Set before Init, because this dome is not given a device of its own as in the build
    // benchmark. It is cleared again before the local device is destroyed.
    g_pDevice = device.get();
    CSkyDome dome;
    dome.Init();
    device->BeginScene();
    uint32_t dwNow = 1000;
    for (auto _ : state) {
        // The clock moves on by 10 for every draw, so no two passes see the same frame time.
        StoreFrameTime(dwNow += 10);
        dome.Render(1, {64.0f, 40.0f, 40.0f});
    }
    device->EndScene();
    g_pDevice = nullptr;
}
BENCHMARK(BM_SkyDomeRender);

void BM_MapEffectsAnimate(benchmark::State& state) {
    auto device = QuietDevice();
    g_Map.m_pDevice = device.get();
    g_Map.RecreateEffectPreview(0);
    for (int i = 0; i < kMapMaxEffects; ++i)
        g_Map.AddMapEffect();
    uint32_t dwNow = 1000;
    for (auto _ : state) {
        StoreFrameTime(dwNow += 10);
        g_Map.AnimateMapEffects();
    }
    state.SetItemsProcessed(state.iterations() * kMapMaxEffects);
    // g_Map outlives the local device, so its effects and its device pointer must go before the
    // function returns.
    g_Map.ClearMapEffects();
    g_Map.m_pDevice = nullptr;
}
BENCHMARK(BM_MapEffectsAnimate);

void BM_WaterWavesStepAll(benchmark::State& state) {
    auto device = QuietDevice();
    g_Map.InitWaterWaves(device.get());
    uint32_t dwNow = 1000;
    StoreFrameTime(dwNow);
    // The condition does all the work: waves are started until a call fails, which is taken to
    // mean that no triple is free.
    while (plat::Succeeded(g_Map.StartWaterWave())) {
    }
    for (auto _ : state) {
        StoreFrameTime(dwNow += 10);
        g_Map.StepWaterWaves();
        // Only the first triple is tested. All were started at the same clock value, so it stands
        // for the rest, and the refill again runs until a start fails.
        if (!g_Map.m_WaterWaves[0].IsBusy()) { // keep every triple running
            state.PauseTiming();
            while (plat::Succeeded(g_Map.StartWaterWave())) {
            }
            state.ResumeTiming();
        }
    }
    // The waves were set up with the local device, so they are stopped and released while it still
    // exists.
    g_Map.StopWaterWaves();
    g_Map.ReleaseWaterWaves();
}
BENCHMARK(BM_WaterWavesStepAll);

} // namespace
