// The own character's searches: the waypoint flood over a whole open map
// whose goal is walled in, a detour round a 40-cell wall, and the step
// search round a 2 x 2 NPC and round a 300-cell wall.
#include "EngineLibs/OBJ/PathFinder.h"

#include "player/PcManager.h"
#include "world/Map.h"

#include <benchmark/benchmark.h>

namespace {

void OpenMap(int nSide) {
    g_Pc.m_nMapWidth = nSide;
    for (int x = 0; x < CPathFinder::kSide; ++x)
        for (int z = 0; z < CPathFinder::kSide; ++z)
            g_Map.m_OccupancyGrid[x][z].Clear();
}

void Block(int x, int z) {
    g_Map.m_OccupancyGrid[x][z].type = 1;
}

void BM_FloodWholeMapWalledGoal(benchmark::State& state) {
    OpenMap(512);
    // The goal (400, 400) is free inside a closed ring of walls.
    for (int i = 398; i <= 402; ++i) {
        Block(i, 398);
        Block(i, 402);
        Block(398, i);
        Block(402, i);
    }
    for (auto _ : state) {
        g_PathFinder.m_Start = {10, 10};
        g_PathFinder.m_Goal = {400, 400};
        g_PathFinder.SearchGridPath();
        benchmark::DoNotOptimize(g_PathFinder.m_FirstWaypoint);
    }
}
BENCHMARK(BM_FloodWholeMapWalledGoal)->Unit(benchmark::kMillisecond);

void BM_DetourRoundWall40(benchmark::State& state) {
    OpenMap(512);
    for (int z = 80; z < 120; ++z)
        Block(100, z);
    for (auto _ : state) {
        g_PathFinder.m_Start = {90, 100};
        g_PathFinder.m_Goal = {110, 100};
        g_PathFinder.SearchGridPath();
        benchmark::DoNotOptimize(g_PathFinder.m_FirstWaypoint);
    }
}
BENCHMARK(BM_DetourRoundWall40)->Unit(benchmark::kMicrosecond);

void BM_NextStepRoundNpc(benchmark::State& state) {
    OpenMap(512);
    Block(101, 100);
    Block(102, 100);
    Block(101, 101);
    Block(102, 101);
    g_PathFinder.InitStepSearch();
    for (auto _ : state) {
        int x = 0, z = 0;
        benchmark::DoNotOptimize(g_PathFinder.FindNextStep(100, 100, 130, 100, x, z));
    }
}
BENCHMARK(BM_NextStepRoundNpc)->Unit(benchmark::kMicrosecond);

void BM_NextStepRoundWall300(benchmark::State& state) {
    OpenMap(512);
    for (int z = 100; z < 400; ++z)
        Block(250, z);
    g_PathFinder.InitStepSearch();
    for (auto _ : state) {
        int x = 0, z = 0;
        benchmark::DoNotOptimize(g_PathFinder.FindNextStep(200, 250, 300, 250, x, z));
    }
}
BENCHMARK(BM_NextStepRoundWall300)->Unit(benchmark::kMillisecond);

} // namespace
