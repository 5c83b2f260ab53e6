// The weapon trails of one frame at their worst: all 256 trails of the
// effect manager full (64 points each), each curve rebuilt and its strip
// drawn on the null device (call recording off). No target is set; the time
// shows what the trails add to a frame.
#include "app/D3DApplication.h"
#include "effect/WeaponTrailSet.h"
#include "platform/NullDevice.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {

void BM_WeaponTrailsFrame(benchmark::State& state) {
    plat::NullDevice::KeepCallLogs(false);
    plat::NullDevice device(plat::GfxCreateParams{64, 64});
    plat::GfxDevice* pSaved = g_pDevice;
    g_pDevice = &device;
    device.BeginScene();
    auto set = std::make_unique<CWeaponTrailSet>();
    const int nTrails = static_cast<int>(state.range(0));
    for (int t = 0; t < nTrails; ++t) {
        CWeaponTrail& trail = set->m_Trail[t];
        trail.m_nPointCount = 0;
        for (int k = 0; k < CWeaponTrail::kMaxPoints; ++k) {
            const float a = 0.1f * static_cast<float>(k + t);
            trail.AddPoint({10.0f * std::cos(a), 0.5f * static_cast<float>(k), 10.0f * std::sin(a)}, 2.0f);
        }
    }
    for (auto _ : state) {
        set->Render();
        benchmark::DoNotOptimize(set->m_Trail[0].m_Vertices[0]);
    }
    state.SetItemsProcessed(state.iterations() * nTrails);
    device.EndScene();
    g_pDevice = pSaved;
    plat::NullDevice::KeepCallLogs(true);
}
BENCHMARK(BM_WeaponTrailsFrame)->Arg(1)->Arg(256)->Unit(benchmark::kMicrosecond);

} // namespace
