// The terrain window on a synthetic map of 256 blocks with 14 tiles, the
// window at its full 36 x 36 blocks (1,296 block draws).
//   BM_UpdateVisibleAreaTinted  the window fill with the tint on. Target:
//                               under 0.2 ms.
//   BM_RenderWorldNull          CMap::Render on the null device (the terrain
//                               passes and the placeholders of the rest).
//                               Target: under 0.3 ms of CPU.
//   BM_RenderWorldGl            the same on the GL backend (headless), CPU
//                               time of the drawing thread. Target: under 3 ms.
//   BM_RenderWorldGlFinished    a GL frame until its pixels are read back
//                               (640 x 480), which waits for the GPU. Each
//                               starts after one untimed warm-up frame.
#include "BenchDevice.h"

#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "pack/FileManager.h"
#include "pack/PackArchive.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "platform/Window.h"
#include "world/Map.h"
#include "world/TileTextureSet.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kN = 256;

std::string TileTga(int nTile) {
    constexpr int w = 64, h = 64;
    std::string out(18, '\0');
    out[2] = 2;
    out[12] = w;
    out[14] = h;
    out[16] = 32;
    out[17] = 0x28;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            out += static_cast<char>(x * 4);
            out += static_cast<char>(nTile * 18);
            out += static_cast<char>(y * 4);
            out += static_cast<char>(0xFF);
        }
    return out;
}

// A pack of the 14 tiles, their partners and the blend texture; the device
// and the terrain of a 256-block map, built as a map load builds it.
struct TerrainFixture {
    std::string dir;
    std::unique_ptr<plat::GfxDevice> device;

    explicit TerrainFixture(bool bGl) {
        char tmpl[] = "/tmp/verholt-bench-terrain-XXXXXX";
        dir = ::mkdtemp(tmpl);
        const std::string path = dir + "/main.cvf";
        {
            CPackArchive archive;
            archive.Create(path.c_str());
            archive.Open(path.c_str());
            archive.ChangeDir("/");
            archive.MakeDir("map");
            archive.ChangeDir("map");
            for (int i = 0; i < 14; ++i)
                for (int partner : {0, 10000000}) {
                    char szName[32];
                    std::snprintf(szName, sizeof(szName), "tile%08d.tga", i + partner);
                    const std::string tga = TileTga(i);
                    archive.AddData(szName, tga.data(), static_cast<int>(tga.size()));
                }
            const std::string alpha = TileTga(0);
            archive.AddData("alpha.tga", alpha.data(), static_cast<int>(alpha.size()));
        }
        g_FileManager.OpenMainArchive(path.c_str());
        g_FileManager.OpenFolderArchives(path.c_str());
        device = benchdevice::MakeDevice(bGl, "terrain bench");
        if (!device)
            return;
        g_pDevice = device.get();
        g_Map.m_pDevice = device.get();
        g_TileTextureSet.SetDevice(device.get());
        g_TileTextureSet.Load();

        std::vector<int16_t> heights(static_cast<size_t>((kN + 1) * (kN + 1)));
        std::vector<uint8_t> colours(heights.size() * 3);
        std::vector<uint16_t> codes(static_cast<size_t>(kN * kN));
        for (int z = 0; z <= kN; ++z)
            for (int x = 0; x <= kN; ++x) {
                const size_t i = static_cast<size_t>(z * (kN + 1) + x);
                heights[i] = static_cast<int16_t>(40.0 * std::sin(x * 0.1) * std::cos(z * 0.08));
                colours[3 * i] = static_cast<uint8_t>(x);
                colours[3 * i + 1] = 200;
                colours[3 * i + 2] = static_cast<uint8_t>(z);
            }
        for (size_t i = 0; i < codes.size(); ++i) {
            const int t = static_cast<int>(i % 14);
            codes[i] = static_cast<uint16_t>(10000 * (t % 5) + 14 * (t / 5) + static_cast<int>(i % 14));
        }
        g_Map.m_nMapSize = kN;
        g_Map.BuildTerrainBlocks(kN, heights.data(), codes.data(), colours.data());
        g_Map.m_bLoaded = 1;
        g_Map.m_bQuadTreeBuilt = 1;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        g_Map.UpdateVisibleArea(256, 256, 0, 0);
        device->SetTransform(plat::kTransformView,
                             plat::LookAtLH({2048.0f, 300.0f, 1800.0f}, {2048.0f, 0.0f, 2100.0f}, {0, 1, 0}));
        device->SetTransform(plat::kTransformProjection,
                             plat::PerspectiveFovLH(0.9f, 640.0f / 480.0f, 1.0f, 2000.0f));
    }
    ~TerrainFixture() {
        g_Map.FreeMap();
        g_Map.DeleteDeviceObjects();
        g_TileTextureSet.Release();
        g_pDevice = nullptr;
        device.reset();
        plat::QuitVideo();
        g_FileManager.CloseAll();
        std::filesystem::remove_all(dir);
    }
};

void BM_UpdateVisibleAreaTinted(benchmark::State& state) {
    TerrainFixture fixture(false);
    g_Map.SetTerrainTintColour(200, 150, 100);
    for (auto _ : state) {
        if (!g_Map.UpdateVisibleArea(256, 256, 0, 0))
            state.SkipWithError("no window");
        benchmark::DoNotOptimize(g_Map.m_nTerrainIndices);
    }
    state.counters["blocks"] = g_Map.m_nTerrainIndices / 6;
    g_Map.SetTerrainTintColour(-1, -1, -1);
}
BENCHMARK(BM_UpdateVisibleAreaTinted)->Unit(benchmark::kMicrosecond);

void RenderFrames(benchmark::State& state, bool bGl, bool bReadBack) {
    TerrainFixture fixture(bGl);
    if (!fixture.device) {
        state.SkipWithError("no device");
        return;
    }
    plat::GfxDevice& d = *fixture.device;
    std::vector<uint32_t> px;
    auto frame = [&] {
        d.Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF8090A0u, 1.0f, 0);
        d.BeginScene();
        g_Map.Render();
        d.EndScene();
        if (bReadBack)
            d.ReadBackBuffer(px);
    };
    // A warm-up frame: the textures and buffers go to the card once, before
    // the frames that are timed.
    frame();
    if (bGl)
        d.ReadBackBuffer(px);
    for (auto _ : state)
        frame();
    state.counters["blocks"] = g_Map.m_nTerrainIndices / 6;
}

void BM_RenderWorldNull(benchmark::State& state) {
    RenderFrames(state, false, false);
}
BENCHMARK(BM_RenderWorldNull)->Unit(benchmark::kMicrosecond);

void BM_RenderWorldGl(benchmark::State& state) {
    RenderFrames(state, true, false);
}
BENCHMARK(BM_RenderWorldGl)->Unit(benchmark::kMicrosecond);

void BM_RenderWorldGlFinished(benchmark::State& state) {
    RenderFrames(state, true, true);
}
BENCHMARK(BM_RenderWorldGlFinished)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
