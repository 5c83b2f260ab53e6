// Picking on a synthetic hilly map of 256 blocks (512 x 512 cells), the own
// character at cell (256, 256).
//   BM_PickTerrainNear     a ray straight down beside the own character,
//                          answered by the near stage. Target: under 0.05 ms.
//   BM_PickTerrainHorizon  a ray toward the horizon that misses the near
//                          blocks: the whole-map stage. Target: under 0.5 ms.
//   BM_PickNpcFullList     PickNpcAlong over a full 512-entry draw list of
//                          NPCs in view with their model's box: /0 none hit,
//                          /1 the last slot hit (its box tested face by
//                          face). Target: under 0.05 ms.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "platform/MathOps.h"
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

// A full draw list of NPCs in view, each of model 1 (a box of 8 x 16 x 8
// round its feet), standing on a grid beside the ray's path; with bHitLast
// the last slot stands where the ray meets the ground.
void PlaceNpcsForPick(const plat::Vec3& vStart, const plat::Vec3& vDir, bool bHitLast) {
    Player_Manager& pm = g_Player_Manager;
    if (!pm.m_pPcModelInfo) {
        pm.m_pPcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kPlayerModelCount);
        pm.m_pNpcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kNpcModelCount);
    }
    ChrModelInfo& model = pm.m_pNpcModelInfo[1];
    const float lo[3] = {-4.0f, 0.0f, -4.0f}, hi[3] = {4.0f, 16.0f, 4.0f};
    for (int k = 0; k < 3; ++k) {
        model.m_vBoundMin[k] = lo[k];
        model.m_vBoundMax[k] = hi[k];
    }
    if (!pm.m_pSortList)
        pm.m_pSortList = std::make_unique<ChrSortEntry[]>(Player_Manager::kSortEntryCount);
    for (int i = 0; i < Player_Manager::kSortEntryCount; ++i) {
        pm.m_pSortList[i].bPC = 0;
        pm.m_pSortList[i].tbIdx = static_cast<int16_t>(i % CMapBase::kNpcSlots);
    }
    const float t = vStart.y / -vDir.y; // where the ray meets y = 0
    const plat::Vec3 ground = {vStart.x + vDir.x * t, 0.0f, vStart.z + vDir.z * t};
    for (int i = 0; i < CMapBase::kNpcSlots; ++i) {
        CCharacter& c = g_Map.m_NpcTable[i];
        c.m_bPC = 0;
        c.m_nTableIndex = i;
        c.m_bActive = 1;
        c.m_bInView = 1;
        c.m_Action.code = 0;
        g_Map.m_NpcInfo[i] = NpcInfo{};
        g_Map.m_NpcInfo[i].idx = 1;
        g_Map.m_NpcInfo[i].uniq = 5000 + i;
        // 16 x 16 places 24 units apart, the grid's middle 100 units off the path.
        c.m_matWorld = plat::Translation(ground.x + 100.0f + 24.0f * float(i % 16), 0.0f,
                                         ground.z + 100.0f + 24.0f * float(i / 16));
    }
    if (bHitLast)
        g_Map.m_NpcTable[CMapBase::kNpcSlots - 1].m_matWorld = plat::Translation(ground.x, 0.0f, ground.z);
}

void BM_PickNpcFullList(benchmark::State& state) {
    const plat::Vec3 start{10.0f, 500.0f, 10.0f}, dir{0.1f, -1.0f, 0.2f};
    PlaceNpcsForPick(start, dir, state.range(0) != 0);
    int hit = -1;
    for (auto _ : state) {
        hit = g_Map.PickNpcAlong(start, dir);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit slot"] = hit;
}
BENCHMARK(BM_PickNpcFullList)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
