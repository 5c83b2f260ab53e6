// Placed map objects on a synthetic map of 256 blocks: 4,096 placements of
// 64 definitions. The quadtree's visibility walk in the game's view and with
// every node in view, and the two drawing passes of a frame on the null
// device (without its call log) with about a third of the parts visible.
#include "EngineLibs/OBJ/ObjManager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "platform/MathOps.h"
#include "platform/NullDevice.h"
#include "world/Camera.h"
#include "world/Map.h"
#include "world/MapQuadtree.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <string>

namespace {

constexpr int kBenchMapSize = 256;
constexpr int kBenchDefinitions = 64;
constexpr int kBenchInstances = 64;

// Fills the map's objects: random placements over the whole map.
void PlaceBenchObjects(CMapBase& map) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(0.0f, 16.0f * kBenchMapSize);
    for (int d = 0; d < kBenchDefinitions; ++d) {
        CMapObject& object = map.m_Objects[d];
        object.Destroy();
        object.m_nId = 1;
        object.m_nPartCount = kBenchInstances;
        object.m_pParts = std::make_unique<CMapObjectPart[]>(kBenchInstances);
        const float box[6] = {-10, 0, -10, 10, 30, 10};
        std::memcpy(object.m_fBox, box, sizeof(box));
        object.m_nMeshCount = 1;
        object.m_MeshNumber = {1};
        object.m_MeshKeyType = {0};
        object.m_MeshTexture = {1};
        object.m_MeshFlags = {{0, 0, 0, 0}};
        object.m_nDistanceRule = -1;
        object.m_bLoaded = 1;
        for (int i = 0; i < kBenchInstances; ++i)
            object.m_pParts[static_cast<size_t>(i)].SetTransform(
                plat::Translation(place(random), 0, place(random)));
    }
    map.m_nObjectCount = kBenchDefinitions;
}

// The camera of the world round the middle of the map.
void GameView(CCamera& camera) {
    camera.m_nFollowNpcKind = 0; // an absent NPC: the target stays put
    camera.m_vTarget = {2048.0f, 20.0f, 2048.0f};
    camera.SetView(0.7f, -0.3f, 120.0f);
    camera.UpdateView();
}

void BM_QuadtreeVisibility(benchmark::State& state) {
    auto map = std::make_unique<CMapBase>();
    PlaceBenchObjects(*map);
    MapQuadtree tree;
    tree.Build(*map, kBenchMapSize);
    CCamera camera;
    GameView(camera);
    if (state.range(0) == 1)
        for (float(&plane)[4] : camera.m_Planes) {
            plane[0] = plane[1] = plane[2] = 0.0f;
            plane[3] = 1.0f;
        }
    const plat::Vec3 own = camera.m_vTarget;
    for (auto _ : state) {
        tree.UpdateVisibility(*map, camera, own);
        benchmark::DoNotOptimize(tree.m_nVisible);
    }
    state.counters["tested"] = tree.m_nTested;
    state.counters["visible"] = tree.m_nVisible;
    state.SetLabel(state.range(0) == 1 ? "every node in view" : "game view");
}
BENCHMARK(BM_QuadtreeVisibility)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A 2 x 2 TGA for the objects' one texture.
std::string BenchTga() {
    std::string s(18, '\0');
    s[2] = 2;
    s[12] = 2;
    s[14] = 2;
    s[16] = 32;
    s.append(16, '\x7f');
    return s;
}

// A box mesh of 24 vertices and 12 triangles.
std::string BenchMesh() {
    std::string s;
    const auto put = [&s](const auto& v) { s.append(reinterpret_cast<const char*>(&v), sizeof(v)); };
    for (int32_t v : {24, 12, 0, 0, 0, 0})
        put(v);
    for (int i = 0; i < 24; ++i)
        put(plat::MeshVertex{float(i % 2), float(i / 2 % 2), float(i / 4), 0, 1, 0, 0, 0});
    for (int i = 0; i < 24; ++i)
        put(int32_t{0});
    for (int i = 0; i < 36; ++i)
        put(static_cast<uint16_t>(i % 24));
    put(int32_t{0});
    return s;
}

void BM_ObjectPasses(benchmark::State& state) {
    plat::NullDevice::KeepCallLogs(false);
    auto device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{64, 64});
    plat::NullDevice::KeepCallLogs(true);
    g_pDevice = device.get();
    const int nMode = g_App.m_nGameMode;
    g_App.m_nGameMode = CClientApp::kModeWorld;
    g_Map.m_nLoadedMap = 1;
    g_ObjManager.m_pMeshes = std::make_unique<CResMesh[]>(1);
    g_ObjManager.m_pTextures = std::make_unique<CResTexture[]>(1);
    g_ObjManager.m_nMeshCount = g_ObjManager.m_nTextureCount = 1;
    const std::string mesh = BenchMesh(), tga = BenchTga();
    g_ObjManager.m_pMeshes[0].m_nFileNumber = 1;
    g_ObjManager.m_pMeshes[0].LoadFromMemory(reinterpret_cast<const uint8_t*>(mesh.data()), mesh.size(), 1,
                                             "bench");
    g_ObjManager.m_pTextures[0].m_nFileNumber = 1;
    g_ObjManager.m_pTextures[0].LoadFromMemory(tga.data(), tga.size());
    PlaceBenchObjects(g_Map);
    g_Map.m_PartList.assign(kBenchDefinitions * kBenchInstances, {-1, -1});
    g_Map.m_bPartListBuilt = 0;
    // A third visible, at distances within the near band.
    int n = 0;
    for (int d = 0; d < kBenchDefinitions; ++d)
        for (int i = 0; i < kBenchInstances; ++i) {
            CMapObjectPart& part = *g_Map.m_Objects[d].GetPart(i);
            part.m_bVisible = n++ % 3 == 0 ? 1 : 0;
            part.m_fDistance = 500.0f;
        }
    uint32_t dwNow = 100000;
    int nDraws = 0;
    for (auto _ : state) {
        dwNow += 16;
        StoreFrameTime(dwNow);
        g_Map.RenderObjects();
        g_Map.RenderObjectsBlended();
        benchmark::DoNotOptimize(nDraws);
    }
    state.counters["parts"] = g_Map.m_nPartListLength;
    g_Map.ClearObjects();
    g_Map.m_PartList.clear();
    g_Map.m_nPartListLength = 0;
    g_Map.m_bPartListBuilt = 0;
    g_ObjManager.ReleaseSet();
    g_App.m_nGameMode = nMode;
    g_pDevice = nullptr;
}
BENCHMARK(BM_ObjectPasses)->Unit(benchmark::kMicrosecond);

} // namespace
