// The far terrain's pass on a synthetic map of 256 blocks, every patch in
// the frustum and the camera at the map's centre:
//   BM_FarTerrainPass/0  a rough field that exhausts the node pool. Target:
//                        under 2.0 ms.
//   BM_FarTerrainPass/1  smooth hills. Target: under 0.6 ms.
//   BM_FarTerrainPass/2  a flat map. Target: under 0.2 ms.
// A pass is Reset, Tessellate, Render and the copy into the far-terrain
// buffer (CMap::UpdateFarTerrain), at most one per frame on a refresh.
//   BM_FarTerrainDrawGl/k  the far mesh of field k drawn on the GL backend
//                          (headless, 640 x 480) until its pixels are read
//                          back, which waits for the GPU like glFinish.
//   BM_EmptyFrameGl        the same frame without the far mesh: the base to
//                          subtract.
#include "BenchDevice.h"

#include "app/D3DApplication.h"
#include "platform/GfxBuffer.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "platform/Window.h"
#include "world/Camera.h"
#include "world/Map.h"
#include "world/TerrainLod.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <random>

namespace {

constexpr int kFarN = 256;

float FieldHeight(int nField, int x, int z, std::mt19937& rng) {
    switch (nField) {
    case 0:
        return static_cast<float>(std::uniform_int_distribution<int>(0, 400)(rng));
    case 1:
        return static_cast<float>(60.0 * std::sin(x * 0.07) * std::cos(z * 0.05));
    default:
        return 20.0f;
    }
}

// The blocks of field k, its level of detail and the far-terrain buffer on
// the given device; every patch in the frustum.
struct FarTerrainFixture {
    std::unique_ptr<plat::GfxDevice> device;
    float savedPlanes[6][4];

    FarTerrainFixture(int nField, bool bGl) {
        device = benchdevice::MakeDevice(bGl, "far terrain bench");
        if (!device)
            return;
        std::mt19937 rng(1);
        static constexpr int kDx[4] = {0, 0, 1, 1}, kDz[4] = {0, 1, 1, 0};
        for (int z = 0; z < kFarN; ++z)
            for (int x = 0; x < kFarN; ++x)
                for (int k = 0; k < 4; ++k) {
                    TerrainVertex& v = g_Map.m_TerrainBlocks[z][x].corners[k];
                    v.x = 16.0f * static_cast<float>(x + kDx[k]);
                    v.z = 16.0f * static_cast<float>(z + kDz[k]);
                    v.y = FieldHeight(nField, x + kDx[k], z + kDz[k], rng);
                }
        g_Map.m_nTerrainSize = kFarN;
        g_wMapSize = kFarN;
        g_Map.m_pTerrainLod = std::make_unique<CTerrainLod>(g_Map);
        g_Map.m_pTerrainLod->Init(0);
        device->CreateVertexBuffer(2400000, 0, kTerrainFvf, plat::GfxPool::Managed, g_Map.m_pFarTerrainVB);
        std::memcpy(savedPlanes, g_Camera.m_Planes, sizeof(savedPlanes));
        for (float(&plane)[4] : g_Camera.m_Planes) {
            plane[0] = plane[1] = plane[2] = 0.0f;
            plane[3] = 1.0f;
        }
    }
    ~FarTerrainFixture() {
        std::memcpy(g_Camera.m_Planes, savedPlanes, sizeof(savedPlanes));
        g_Map.m_pTerrainLod.reset();
        g_Map.m_pFarTerrainVB.reset();
        g_Map.m_nTerrainSize = 0;
        g_wMapSize = 0;
        const bool bGl = device && device->Backend() == plat::GfxBackend::Gl;
        device.reset();
        if (bGl)
            plat::QuitVideo();
    }
};

void BM_FarTerrainPass(benchmark::State& state) {
    FarTerrainFixture fixture(static_cast<int>(state.range(0)), false);
    for (auto _ : state) {
        g_Map.UpdateFarTerrain(kFarN, kFarN);
        benchmark::DoNotOptimize(g_Map.m_nFarTerrainTriangles);
    }
    state.counters["triangles"] = g_Map.m_nFarTerrainTriangles;
    state.counters["nodes"] = g_TriNodePool.GetCount();
}
BENCHMARK(BM_FarTerrainPass)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void DrawFrames(benchmark::State& state, bool bFarMesh) {
    FarTerrainFixture fixture(static_cast<int>(state.range(0)), true);
    if (!fixture.device) {
        state.SkipWithError("no GL device");
        return;
    }
    plat::GfxDevice& d = *fixture.device;
    g_Map.UpdateFarTerrain(kFarN, kFarN);
    d.SetTransform(plat::kTransformView,
                   plat::LookAtLH({2048.0f, 400.0f, 1600.0f}, {2048.0f, 0.0f, 2400.0f}, {0, 1, 0}));
    d.SetTransform(plat::kTransformProjection, plat::PerspectiveFovLH(0.9f, 640.0f / 480.0f, 1.0f, 5000.0f));
    d.SetRenderState(plat::rs::kLighting, 0);
    std::vector<uint32_t> px;
    for (auto _ : state) {
        d.Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF8090A0u, 1.0f, 0);
        d.BeginScene();
        if (bFarMesh) {
            d.SetTransform(plat::kTransformWorld, plat::Matrix4::Identity());
            d.SetVertexShader(kTerrainFvf);
            d.SetStreamSource(0, g_Map.m_pFarTerrainVB.get(), sizeof(TerrainVertex));
            d.DrawPrimitive(plat::GfxPrimitive::TriangleList, 0,
                            static_cast<uint32_t>(g_Map.m_nFarTerrainTriangles));
        }
        d.EndScene();
        d.ReadBackBuffer(px);
    }
    state.counters["triangles"] = g_Map.m_nFarTerrainTriangles;
}

void BM_FarTerrainDrawGl(benchmark::State& state) {
    DrawFrames(state, true);
}
BENCHMARK(BM_FarTerrainDrawGl)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EmptyFrameGl(benchmark::State& state) {
    DrawFrames(state, false);
}
BENCHMARK(BM_EmptyFrameGl)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
