// Posing characters once per frame: 256 player characters of 6 parts, 2,000
// skinned vertices over 40 bones each (a bone's vertices kept together, as
// exported meshes have them), every bone moving between two keys.
// Reports the time per frame of all 256 poses, with the shadow setting 1 and
// 2, next to a plain loop that transforms the same 512,000 vertices by one
// fixed matrix.
// Target: under 2.0 ms per frame on one core and at most 1.6 times the plain
// loop.
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kCharacters = 256;
constexpr int kParts = 6;
constexpr int kVertices = 2000;
constexpr int kBones = 40;
constexpr int kFrames = 30;
constexpr int kAni = 300;
constexpr int kMeshBase = 400;
constexpr int kItemBase = 500;

int PartVertices(int nPart) {
    return kVertices / kParts + (nPart < kVertices % kParts ? 1 : 0);
}

void BuildTables() {
    Player_Manager& pm = g_Player_Manager;
    if (pm.m_pPcModelInfo)
        return;
    pm.m_pPcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kPlayerModelCount);
    pm.m_pNpcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kNpcModelCount);
    pm.m_pPcModelInfo[0].m_nPartCount = kParts;
    pm.m_Motions[0][0] = {kAni, -1, kFrames};
    CResAni& ani = pm.m_Anis[kAni];
    ani.m_bLoaded = 1;
    ani.m_nBoneCount = kBones;
    ani.m_nFrameCount = kFrames;
    ani.m_Bones.resize(kBones);
    for (int b = 0; b < kBones; ++b)
        for (int f = 0; f < kFrames; ++f) {
            const float a = 0.05f * float(f + b);
            ani.m_Bones[size_t(b)].keys.push_back(
                {0.0f, std::sin(a), 0.0f, std::cos(a), float(b), float(f) * 0.1f, 0.0f});
        }
    for (int p = 0; p < kParts; ++p) {
        CResMesh& mesh = pm.m_Meshes[kMeshBase + p];
        for (int v = 0; v < PartVertices(p); ++v) {
            mesh.m_Vertices.push_back({float(v % 7), float(v % 11), float(v % 5), 0, 1, 0, 0, 0});
            // Exported meshes keep a bone's vertices together.
            mesh.m_VertexBones.push_back((v * kBones / PartVertices(p) + p) % kBones);
        }
        pm.m_ItemModels[kItemBase + p].m_nMesh = kMeshBase + p;
        pm.m_ItemModels[kItemBase + p].m_nTexture = -1;
    }
    for (int c = 0; c < kCharacters; ++c) {
        g_Pc.m_PcTable[c].nIndex = 0;
        CCharacter& chr = g_Pc.m_PcCharacter[c];
        chr.m_bPC = 1;
        chr.m_nTableIndex = c;
        chr.CreatePcState();
        for (int p = 0; p < kParts; ++p)
            chr.m_nPartItem[p] = kItemBase + p;
        chr.m_matWorld = plat::Translation(float(c % 16) * 8.0f, 0.0f, float(c / 16) * 8.0f);
        chr.SetMotion(0);
        chr.m_nFrame = c % (kFrames - 1);
        chr.m_fFrac = 0.37f;
    }
}

void PoseAll(benchmark::State& state, int nShadow) {
    BuildTables();
    g_App.m_Settings.sShadow = static_cast<int16_t>(nShadow);
    for (auto _ : state) {
        for (int c = 0; c < kCharacters; ++c)
            benchmark::DoNotOptimize(g_Pc.m_PcCharacter[c].AnimateSkeleton());
        benchmark::ClobberMemory();
    }
    g_App.m_Settings.sShadow = 1;
    state.counters["vertices"] = kCharacters * kVertices;
}

void BM_PoseCharacters(benchmark::State& state) {
    PoseAll(state, 1);
}
BENCHMARK(BM_PoseCharacters)->Unit(benchmark::kMillisecond);

void BM_PoseCharactersShadow2(benchmark::State& state) {
    PoseAll(state, 2);
}
BENCHMARK(BM_PoseCharactersShadow2)->Unit(benchmark::kMillisecond);

// The same vertices, one fixed matrix, no bones.
void BM_PlainTransform(benchmark::State& state) {
    BuildTables();
    const plat::Matrix4 m = plat::Multiply(plat::RotationY(0.3f), plat::Translation(1.0f, 2.0f, 3.0f));
    std::vector<float> out(size_t(kVertices) * 3);
    for (auto _ : state) {
        for (int c = 0; c < kCharacters; ++c) {
            size_t o = 0;
            for (int p = 0; p < kParts; ++p)
                for (const plat::MeshVertex& v : g_Player_Manager.m_Meshes[kMeshBase + p].m_Vertices) {
                    out[o++] = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0];
                    out[o++] = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1];
                    out[o++] = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2];
                }
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainTransform)->Unit(benchmark::kMillisecond);

} // namespace
