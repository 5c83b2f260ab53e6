// Loading a world map: CMap::LoadMap of a synthetic map of 256 blocks with
// 512 placements, 1024 decoration areas, 1024 map effects and a 1024 x 1024
// far-terrain picture, on the null device.
//   BM_LoadMap        the whole load. Target: under 100 ms.
//   BM_LoadMapPhases  the same in its two phases; max_hold_ms is the longest
//                     world-lock hold (the apply phase). Target: under 25 ms.
#include "app/WorldLock.h"
#include "pack/FileManager.h"
#include "pack/PackArchive.h"
#include "platform/NullDevice.h"
#include "world/Map.h"
#include "world/MapFile.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

// Builds an uncompressed 32-bit TGA: an 18-byte header, then four bytes a pixel. Sizes are stored
// low byte first, so 1024 becomes 0x00, 0x04, and a 1024 x 1024 picture takes 4,194,322 bytes.
std::string Tga(int w, int h) {
    std::string out(18, '\0');
    out[2] = 2;
    out[12] = static_cast<char>(w & 0xFF);
    out[13] = static_cast<char>(w >> 8);
    out[14] = static_cast<char>(h & 0xFF);
    out[15] = static_cast<char>(h >> 8);
    out[16] = 32;
    out[17] = 0x28; // top-down, 8 alpha bits
    out.reserve(18 + static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // TGA stores blue, green, red, alpha. The casts keep only the low byte, so the pattern
            // repeats every 256 pixels: x = 300 gives blue 44. Alpha is full everywhere.
            out += static_cast<char>(x);
            out += static_cast<char>(y);
            out += static_cast<char>(x ^ y);
            out += static_cast<char>(0xFF);
        }
    return out;
}

std::string BigMap() {
    // Two cells to a block side: 512 x 512, or 262,144 cells.
    constexpr int n = 256, cells = 2 * n;
    MapFileData map = BlankMapFile(n);
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            HeightCell& c = map.cells[static_cast<size_t>(z * cells + x)];
            // Rolling heights within -50 to 50, with the fraction cut off towards zero.
            c.height = static_cast<int16_t>(50 * std::sin(x * 0.05) * std::cos(z * 0.04));
            // Marks one cell in 17 along each row: for z = 0 these are x = 0, 17, 34 and so on.
            c.kind = static_cast<int8_t>((x * 7 + z * 3) % 17 == 0 ? 1 : 0);
        }
    map.placements.resize(512);
    for (size_t i = 0; i < map.placements.size(); ++i) {
        // Ids run from 100 to 163, so 64 different objects are each placed eight times.
        map.placements[i].objectId = static_cast<uint16_t>(100 + i % 64);
        map.placements[i].matWorld = plat::Matrix4::Identity();
    }
    map.decorations.resize(1024);
    map.effects.resize(1024);
    for (MapEffectRecord& e : map.effects)
        e.matWorld = plat::Matrix4::Identity();
    return WriteMapFile(map, 16, 16);
}

struct Fixture {
    std::string dir;
    std::unique_ptr<plat::NullDevice> device;

    Fixture() {
        char tmpl[] = "/tmp/verholt-bench-map-XXXXXX";
        dir = ::mkdtemp(tmpl);
        const std::string path = dir + "/main.cvf";
        {
            // The block ends the writer's life before the file manager opens the archive.
            CPackArchive archive;
            archive.Create(path.c_str());
            archive.Open(path.c_str());
            // The two pictures go into the root and only the map file into the map folder. The 1
            // in their names matches the map number the benchmarks load.
            archive.ChangeDir("/");
            const std::string lod = Tga(1024, 1024), mini = Tga(256, 256), file = BigMap();
            archive.AddData("1lod.tga", lod.data(), static_cast<int>(lod.size()));
            archive.AddData("1minimap.tga", mini.data(), static_cast<int>(mini.size()));
            archive.MakeDir("map");
            archive.ChangeDir("map");
            archive.AddData("1.cdm", file.data(), static_cast<int>(file.size()));
        }
        g_FileManager.OpenMainArchive(path.c_str());
        g_FileManager.OpenFolderArchives(path.c_str());
        plat::NullDevice::KeepCallLogs(false);
        device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{800, 600});
        g_Map.InitDeviceObjects(device.get());
    }
    // The map gives up its contents and device objects while the null device still exists; the
    // archives are closed before their folder is deleted.
    ~Fixture() {
        g_Map.FreeMap();
        g_Map.DeleteDeviceObjects();
        device.reset();
        g_FileManager.CloseAll();
        std::filesystem::remove_all(dir);
    }
};

// Both benchmarks share one archive, device and map. The static is first built while main runs, so
// at exit it is destroyed before g_Map and g_FileManager, which its destructor still uses.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_LoadMap(benchmark::State& state) {
    Shared();
    for (auto _ : state) {
        // Nothing frees the map between passes, so from the second pass on LoadMap starts with the
        // previous map in place.
        if (!g_Map.LoadMap(1))
            state.SkipWithError("the map did not load");
        benchmark::DoNotOptimize(g_Map.m_nMapSize);
    }
}
BENCHMARK(BM_LoadMap)->Unit(benchmark::kMillisecond);

void BM_LoadMapPhases(benchmark::State& state) {
    Shared();
    double maxHoldMs = 0.0, totalHoldMs = 0.0;
    for (auto _ : state) {
        auto staging = std::make_unique<CMap::Staging>();
        // Staging runs without the world lock, and its time counts towards the benchmark but not
        // towards the hold counters.
        g_Map.StageMap(1, *staging);
        {
            // The lock is taken before the clock starts, so waiting for it is not counted as
            // holding it.
            std::lock_guard world(g_csWorld);
            const auto start = std::chrono::steady_clock::now();
            if (!g_Map.ApplyStagedMap(1, *staging))
                state.SkipWithError("the map did not apply");
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            maxHoldMs = std::max(maxHoldMs, ms);
            totalHoldMs += ms;
        }
        // Freed after the block has released the lock, so dropping the staged data does not
        // lengthen the hold.
        staging.reset();
    }
    state.counters["max_hold_ms"] = maxHoldMs;
    state.counters["mean_hold_ms"] = totalHoldMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LoadMapPhases)->Unit(benchmark::kMillisecond);

} // namespace
