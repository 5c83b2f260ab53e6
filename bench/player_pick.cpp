// The player under the cursor with the whole player table in view.
//   BM_PickPlayerFullTable  PickPlayerAlong over 256 ready, visible players
//                           in the draw list, each of body model 1 (a box of
//                           4 x 16 x 4 round its feet): /0 none hit (every
//                           box tested), /1 the last entry hit. Target: at
//                           most 0.05 ms per mouse pass.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

void PlacePlayersForPick(const plat::Vec3& vStart, const plat::Vec3& vDir, bool bHitLast) {
    g_App.m_nGameMode = CClientApp::kModeWorld;
    g_App.m_Settings.bySysMouse = 0;
    g_InterfaceManager.m_bCursorOnInterface = 0;
    Player_Manager& pm = g_Player_Manager;
    if (!pm.m_pPcModelInfo) {
        pm.m_pPcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kPlayerModelCount);
        pm.m_pNpcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kNpcModelCount);
    }
    for (int m = 0; m < 2; ++m) {
        ChrModelInfo& model = pm.m_pPcModelInfo[m];
        const float lo[3] = {-2.0f, 0.0f, -2.0f}, hi[3] = {2.0f, 16.0f, 2.0f};
        for (int k = 0; k < 3; ++k) {
            model.m_vBoundMin[k] = lo[k];
            model.m_vBoundMax[k] = hi[k];
        }
    }
    if (!pm.m_pSortList)
        pm.m_pSortList = std::make_unique<ChrSortEntry[]>(Player_Manager::kSortEntryCount);
    for (int i = 0; i < Player_Manager::kSortEntryCount; ++i)
        pm.m_pSortList[i] = ChrSortEntry{};
    const float t = vStart.y / -vDir.y; // where the ray meets y = 0
    const plat::Vec3 ground = {vStart.x + vDir.x * t, 0.0f, vStart.z + vDir.z * t};
    // The own character far from the path.
    g_Pc.m_MyEntry.nIndex = 0;
    g_Pc.m_MyCharacter.m_nTableIndex = CPcManager::kOwnIndex;
    g_Pc.m_MyCharacter.m_matWorld = plat::Translation(ground.x - 500.0f, 0.0f, ground.z - 500.0f);
    for (int i = 0; i < CPcManager::kMaxPcs; ++i) {
        g_Pc.m_PcTable[i].nUnique = 7000 + i;
        g_Pc.m_PcTable[i].nIndex = 1;
        g_Pc.m_PcTable[i].byLevel = 30;
        CCharacter& c = g_Pc.m_PcCharacter[i];
        c.m_bPC = 1;
        c.m_nTableIndex = i;
        c.m_bActive = 1;
        c.m_bInView = 1;
        c.m_Action.code = 0;
        // 16 x 16 places 24 units apart, the grid's middle 100 units off the path.
        c.m_matWorld = plat::Translation(ground.x + 100.0f + 24.0f * float(i % 16), 0.0f,
                                         ground.z + 100.0f + 24.0f * float(i / 16));
        pm.AddChrSortEntry(1, static_cast<int16_t>(i));
    }
    if (bHitLast) {
        const int last = CPcManager::kMaxPcs - 1;
        g_Pc.m_PcCharacter[last].m_matWorld = plat::Translation(ground.x, 0.0f, ground.z);
    }
}

void BM_PickPlayerFullTable(benchmark::State& state) {
    // A slanted ray, as from the camera above and behind the own character.
    const plat::Vec3 start{10.0f, 60.0f, 10.0f}, dir{0.3f, -0.5f, 0.8f};
    PlacePlayersForPick(start, dir, state.range(0) != 0);
    int hit = -1;
    for (auto _ : state) {
        hit = g_Pc.PickPlayerAlong(start, dir);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit index"] = hit;
    if (state.range(0) != 0 && hit != CPcManager::kMaxPcs - 1)
        state.SkipWithError("the last player was not hit");
}
BENCHMARK(BM_PickPlayerFullTable)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
