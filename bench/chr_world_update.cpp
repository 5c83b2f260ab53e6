// One world frame of the characters' update on the null device: 256 players
// and 256 NPCs walking on a 512 x 512 map, half of them in view. Reports the
// motion step of the players (with the sort every 2000 ms), the NPCs' step,
// both view tests, and their sum. Target: the sum at most 0.5 ms per frame.
// Also the character pass (RenderCharacters) of 256 posed players of six
// skinned parts, without a target.
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "platform/NullDevice.h"
#include "player/PcManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kPlayers = 256;
constexpr int kNpcs = 256;
constexpr int kMapWidth = 512;
constexpr int kParts = 6;
constexpr int kBones = 40;
constexpr int kFrames = 30;
constexpr int kAni = 300;
constexpr int kMeshBase = 400;
constexpr int kItemBase = 500;
constexpr int kTexture = 600;

std::unique_ptr<plat::GfxDevice> g_pNull;

plat::GfxDevice& NullDeviceOnce() {
    if (!g_pNull) {
        plat::NullDevice::KeepCallLogs(false);
        g_pNull = plat::CreateGfxDevice(plat::GfxBackend::Null, {800, 600});
    }
    return *g_pNull;
}

// World position of a cell (8 units a cell).
plat::Matrix4 AtCell(int nCell) {
    return plat::Translation(float(nCell % kMapWidth) * 8.0f + 4.0f, 0.0f,
                             float(nCell / kMapWidth) * 8.0f + 4.0f);
}

void BuildWorld() {
    Player_Manager& pm = g_Player_Manager;
    g_pDevice = &NullDeviceOnce();
    g_App.m_nGameMode = CClientApp::kModeWorld;
    g_Pc.m_nMapWidth = kMapWidth;
    if (!pm.m_pPcModelInfo) {
        pm.m_pPcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kPlayerModelCount);
        pm.m_pNpcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kNpcModelCount);
    }
    pm.m_pSortList = std::make_unique<ChrSortEntry[]>(Player_Manager::kSortEntryCount);
    for (int i = 0; i < kPlayers; ++i) {
        const int cell = (37 * i + 11) % kMapWidth + kMapWidth * ((53 * i) % kMapWidth);
        g_Pc.m_PcTable[i].nIndex = 0;
        g_Pc.m_PcTable[i].nUnique = 1000 + i;
        g_Pc.m_PcTable[i].nCell = cell;
        g_Pc.m_PcTable[i].byShowBody = 1;
        CCharacter& c = g_Pc.m_PcCharacter[i];
        c.m_bPC = 1;
        c.m_nTableIndex = i;
        c.m_bActive = 1;
        c.m_Action.code = 257;
        c.m_matWorld = AtCell(cell);
        pm.AddChrSortEntry(1, int16_t(i));
    }
    for (int i = 0; i < kNpcs; ++i) {
        const int cell = (41 * i + 7) % kMapWidth + kMapWidth * ((59 * i + 3) % kMapWidth);
        NpcInfo& info = g_Map.m_NpcInfo[i];
        info = NpcInfo{};
        info.idx = 0;
        info.uniq = 5000 + i;
        info.cell = cell;
        CCharacter& c = g_Map.m_NpcTable[i];
        c.m_bPC = 0;
        c.m_nTableIndex = i;
        c.m_bActive = 1;
        c.m_Action.code = 257;
        c.m_matWorld = AtCell(cell);
        pm.AddChrSortEntry(0, int16_t(i));
    }
    // The view: everything east of the map's middle.
    for (float(&plane)[4] : g_Camera.m_Planes) {
        plane[0] = plane[1] = plane[2] = 0.0f;
        plane[3] = 1.0f;
    }
    g_Camera.m_Planes[0][0] = 1.0f;
    g_Camera.m_Planes[0][3] = -float(kMapWidth) * 4.0f;
    g_Pc.m_MyCharacter.m_matWorld = AtCell(kMapWidth * 256 + 256);
}

// Every walker one step, back and forth so that the view keeps its half.
void Walk() {
    const float step = (g_dwFrameTime / 10) % 2 == 0 ? 0.5f : -0.5f;
    for (int i = 0; i < kPlayers; ++i)
        g_Pc.m_PcCharacter[i].m_matWorld.m[3][0] += step;
    for (int i = 0; i < kNpcs; ++i)
        g_Map.m_NpcTable[i].m_matWorld.m[3][2] += step;
}

void NextFrame() {
    StoreFrameTime(g_dwFrameTime + 10);
    Walk();
}

void BM_WorldUpdateFrame(benchmark::State& state) {
    BuildWorld();
    for (auto _ : state) {
        NextFrame();
        g_Pc.UpdatePcMotions();
        g_Map.RemoveFinishedNpcs();
        g_Pc.UpdatePcVisibility();
        g_Map.UpdateNpcVisibility();
    }
    state.counters["visible players"] = g_Pc.m_nVisiblePcCount;
}
BENCHMARK(BM_WorldUpdateFrame)->Unit(benchmark::kMicrosecond);

void BM_UpdatePcMotions(benchmark::State& state) {
    BuildWorld();
    for (auto _ : state) {
        NextFrame();
        g_Pc.UpdatePcMotions();
    }
}
BENCHMARK(BM_UpdatePcMotions)->Unit(benchmark::kMicrosecond);

void BM_RemoveFinishedNpcs(benchmark::State& state) {
    BuildWorld();
    for (auto _ : state) {
        NextFrame();
        g_Map.RemoveFinishedNpcs();
    }
}
BENCHMARK(BM_RemoveFinishedNpcs)->Unit(benchmark::kMicrosecond);

void BM_UpdatePcVisibility(benchmark::State& state) {
    BuildWorld();
    for (auto _ : state) {
        NextFrame();
        g_Pc.UpdatePcVisibility();
    }
}
BENCHMARK(BM_UpdatePcVisibility)->Unit(benchmark::kMicrosecond);

void BM_UpdateNpcVisibility(benchmark::State& state) {
    BuildWorld();
    for (auto _ : state) {
        NextFrame();
        g_Map.UpdateNpcVisibility();
    }
}
BENCHMARK(BM_UpdateNpcVisibility)->Unit(benchmark::kMicrosecond);

// Six skinned parts of nVertices / 6 vertices each on player model 0.
void BuildModels(int nVertices) {
    Player_Manager& pm = g_Player_Manager;
    CCharacter::ReleaseSharedPartBuffers();
    pm.m_pPcModelInfo[0].m_nPartCount = kParts;
    pm.m_Motions[0][0] = {kAni, -1, kFrames};
    CResAni& ani = pm.m_Anis[kAni];
    if (!ani.m_bLoaded) {
        ani.m_bLoaded = 1;
        ani.m_nBoneCount = kBones;
        ani.m_nFrameCount = kFrames;
        ani.m_Bones.resize(kBones);
        for (int b = 0; b < kBones; ++b)
            for (int f = 0; f < kFrames; ++f) {
                const float a = 0.05f * float(f + b);
                ani.m_Bones[size_t(b)].keys.push_back(
                    {0.0f, std::sin(a), 0.0f, std::cos(a), float(b) * 0.1f, float(f) * 0.01f, 0.0f});
            }
    }
    plat::GfxDevice& device = *g_pDevice;
    std::vector<uint8_t> bmp(54 + 48, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    const uint32_t fields[] = {uint32_t(bmp.size()), 54, 40, 4, 4};
    std::memcpy(&bmp[2], &fields[0], 4);
    std::memcpy(&bmp[10], &fields[1], 4);
    std::memcpy(&bmp[14], &fields[2], 4);
    std::memcpy(&bmp[18], &fields[3], 4);
    std::memcpy(&bmp[22], &fields[4], 4);
    bmp[26] = 1;
    bmp[28] = 24;
    std::memset(&bmp[54], 0xFF, 48);
    pm.m_Textures[kTexture].Init();
    pm.m_Textures[kTexture].LoadFromMemory(bmp.data(), bmp.size());
    for (int p = 0; p < kParts; ++p) {
        const int n = nVertices / kParts;
        CResMesh& mesh = pm.m_Meshes[kMeshBase + p];
        mesh.Release();
        for (int v = 0; v < n; ++v) {
            mesh.m_Vertices.push_back({float(v % 7), float(v % 11), float(v % 5), 0, 1, 0, 0, 0});
            mesh.m_VertexBones.push_back((v * kBones / n + p) % kBones);
        }
        const int faces = n - 2;
        std::vector<uint16_t> idx;
        for (int f = 0; f < faces; ++f)
            for (int k = 0; k < 3; ++k)
                idx.push_back(uint16_t(f + k));
        device.CreateIndexBuffer(uint32_t(idx.size() * 2), plat::kUsageWriteOnly, plat::GfxFormat::Index16,
                                 plat::GfxPool::Managed, mesh.m_pIB);
        void* ptr = nullptr;
        mesh.m_pIB->Lock(0, 0, &ptr);
        std::memcpy(ptr, idx.data(), idx.size() * 2);
        mesh.m_pIB->Unlock();
        mesh.m_Header.nVertexCount = n;
        mesh.m_Header.nFaceCount = faces;
        mesh.m_bLoaded = 1;
        pm.m_ItemModels[kItemBase + p].m_nMesh = kMeshBase + p;
        pm.m_ItemModels[kItemBase + p].m_nTexture = kTexture;
    }
    for (int c = 0; c < kPlayers; ++c) {
        CCharacter& chr = g_Pc.m_PcCharacter[c];
        chr.CreatePcState();
        for (int p = 0; p < kParts; ++p) {
            chr.m_nPartItem[p] = kItemBase + p;
            chr.m_PartMtrl[p].diffuse = {1, 1, 1, 1};
        }
        chr.m_Action.code = 0;
        chr.SetMotion(0);
        chr.m_nFrame = c % (kFrames - 1);
        chr.m_fFrac = 0.37f;
        chr.m_bInView = 1;
    }
    // Only the players are drawn.
    for (int i = 0; i < kNpcs; ++i)
        g_Map.m_NpcTable[i].m_bActive = 0;
}

void BM_RenderCharacters(benchmark::State& state) {
    BuildWorld();
    BuildModels(int(state.range(0)));
    plat::GfxDevice& device = *g_pDevice;
    for (auto _ : state) {
        device.BeginScene();
        g_Pc.RenderCharacters();
        device.EndScene();
    }
    state.counters["vertices"] = double(kPlayers) * double(state.range(0));
}
BENCHMARK(BM_RenderCharacters)->Arg(600)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
