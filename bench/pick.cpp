// Picking on a synthetic hilly map of 256 blocks (512 x 512 cells), the own
// character at cell (256, 256).
//   BM_PickTerrainNear     a ray straight down beside the own character,
//                          answered by the near stage. Target: under 0.05 ms.
//   BM_PickTerrainHorizon  a ray toward the horizon that misses the near
//                          blocks: the whole-map stage. Target: under 0.5 ms.
//   BM_PickNpcFullList     PickNpcAlong over a full 512-entry draw list of
//                          NPCs in view, none hit. Target: under 0.05 ms.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {

constexpr int kPickN = 256;

void SetUpPickMap() {
    g_App.m_nGameMode = CClientApp::kModeWorld;
    g_Map.m_nTerrainSize = kPickN;
    g_Map.m_nMapSize = kPickN;
    g_Pc.m_nMapWidth = 2 * kPickN;
    g_Pc.m_MyEntry.nCell = 256 * 2 * kPickN + 256;
    for (int z = 0; z < 2 * kPickN; ++z)
        for (int x = 0; x < 2 * kPickN; ++x)
            g_Map.m_HeightGrid[z][x].height =
                static_cast<int16_t>(40.0 * std::sin(x * 0.05) * std::cos(z * 0.04));
    for (int z = 0; z < kPickN; ++z)
        for (int x = 0; x < kPickN; ++x)
            g_Map.m_TerrainBlocks[z][x].visible = 1;
}

void BM_PickTerrainNear(benchmark::State& state) {
    SetUpPickMap();
    const plat::Vec3 start = {8.0f * 260 + 4.0f, 300.0f, 8.0f * 250 + 4.0f};
    for (auto _ : state) {
        g_Map.PickTerrainAlong(start, {0.0f, -1.0f, 0.0f});
        benchmark::DoNotOptimize(g_Map.m_nPickedCellX);
    }
    if (g_Map.m_bPickFound == 0)
        state.SkipWithError("nothing picked");
}
BENCHMARK(BM_PickTerrainNear)->Unit(benchmark::kMicrosecond);

void BM_PickTerrainHorizon(benchmark::State& state) {
    SetUpPickMap();
    // From above the own character, nearly level toward a far corner.
    const plat::Vec3 start = {8.0f * 256, 120.0f, 8.0f * 256};
    const plat::Vec3 dir = {0.6f, -0.045f, 0.8f};
    for (auto _ : state) {
        g_Map.PickTerrainAlong(start, dir);
        benchmark::DoNotOptimize(g_Map.m_nPickedCellX);
    }
    state.counters["found"] = g_Map.m_bPickFound;
    state.counters["cellX"] = g_Map.m_nPickedCellX;
}
BENCHMARK(BM_PickTerrainHorizon)->Unit(benchmark::kMicrosecond);

void BM_PickNpcFullList(benchmark::State& state) {
    if (!g_Player_Manager.m_pSortList)
        g_Player_Manager.m_pSortList = std::make_unique<ChrSortEntry[]>(Player_Manager::kSortEntryCount);
    for (int i = 0; i < Player_Manager::kSortEntryCount; ++i) {
        g_Player_Manager.m_pSortList[i].bPC = 0;
        g_Player_Manager.m_pSortList[i].tbIdx = static_cast<int16_t>(i % CMapBase::kNpcSlots);
    }
    for (int i = 0; i < CMapBase::kNpcSlots; ++i) {
        g_Map.m_NpcTable[i].m_bActive = 1;
        g_Map.m_NpcTable[i].m_bInView = 1;
        g_Map.m_NpcInfo[i].idx = i;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(g_Map.PickNpcAlong({10.0f, 500.0f, 10.0f}, {0.1f, -1.0f, 0.2f}));
}
BENCHMARK(BM_PickNpcFullList)->Unit(benchmark::kMicrosecond);

} // namespace
