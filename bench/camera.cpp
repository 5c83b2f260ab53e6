// The camera: frustum tests of many boxes against the planes of one view,
// and a whole view rebuild in the world on a loaded-size map, on the null
// device without its call log.
#include "world/Camera.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "platform/NullDevice.h"
#include "world/Map.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

// Two benchmarks time the camera: one tests random boxes against a fixed view, the other rebuilds
// the view while the yaw turns. The first needs just a local CCamera, brought up to date by
// UpdateView before the tests. The second also works on the global device, game mode and map,
// which it sets up before the loop and puts back or clears after it.
struct Box {
    float x, y, z, hx, hy, hz;
};

void BM_IsBoxInFrustum(benchmark::State& state) {
    CCamera camera;
    camera.m_vTarget = {1024.0f, 20.0f, 1024.0f};
    camera.SetView(0.7f, -0.3f, 120.0f);
    camera.UpdateView();
    // The fixed seed gives the same boxes in every run, so results can be compared.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(0.0f, 2048.0f), size(1.0f, 16.0f);
    std::vector<Box> boxes(static_cast<size_t>(state.range(0)));
    for (Box& b : boxes)
        b = {place(random), size(random) * 4.0f, place(random), size(random), size(random), size(random)};
    for (auto _ : state) {
        int nVisible = 0;
        for (const Box& b : boxes)
            nVisible += camera.IsBoxInFrustum(b.x, b.y, b.z, b.hx, b.hy, b.hz);
        benchmark::DoNotOptimize(nVisible);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IsBoxInFrustum)->Arg(10000);

void BM_UpdateView(benchmark::State& state) {
    plat::NullDevice::KeepCallLogs(false);
    auto device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{64, 64});
    plat::NullDevice::KeepCallLogs(true);
    g_pDevice = device.get();
    const int nMode = g_App.m_nGameMode;
    g_App.m_nGameMode = CClientApp::kModeWorld;
    g_Map.m_nMapSize = 128;
    g_Map.m_nLoadedMap = 1;
    // Heights run from 0 to 39: x = 5, z = 2 gives 41 % 40 = 1.
    for (int z = 0; z < 256; ++z)
        for (int x = 0; x < 256; ++x)
            g_Map.m_HeightGrid[z][x].height = static_cast<int16_t>((x * 7 + z * 3) % 40);
    CCamera camera;
    camera.m_nFollowNpcKind = 0; // an absent NPC: the target stays put
    camera.m_vTarget = {1024.0f, 20.0f, 1024.0f};
    camera.SetView(0.7f, -0.3f, 120.0f);
    float fYaw = 0.0f;
    for (auto _ : state) {
        fYaw += 0.01f;
        // The yaw changes on each pass, so no rebuild repeats the previous view; past 6.0 it
        // restarts at 0, just short of a full turn.
        camera.m_fYaw = fYaw > 6.0f ? (fYaw = 0.0f) : fYaw;
        camera.UpdateView();
        benchmark::DoNotOptimize(camera.m_Planes);
    }
    g_App.m_nGameMode = nMode;
    g_Map.m_nMapSize = 0;
    g_Map.m_nLoadedMap = -1;
    // Cleared before the local device is destroyed on return.
    g_pDevice = nullptr;
}
BENCHMARK(BM_UpdateView);

} // namespace
