// Posing and drawing characters once per frame: 256 player characters of 6
// parts (a 4 x 4 texture of its own each), the vertex count per character as the
// argument, every part drawn from its mesh's buffer with the posed
// positions from the shared ring (one block a character). Reports Render alone
// and posing plus Render, on the null device and on the GL device headless
// (its figure includes glFinish, so it holds the driver's work too).
// Target: Render under 1.0 ms of CPU per frame on the null device, under
// 6 ms on GL.
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "platform/NullDevice.h"
#include "platform/Window.h"
#include "player/PcManager.h"

#include <SDL_opengl.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Each benchmark hands a device to RunFrames, which calls Build to fill the global tables for the
// wanted vertex count, draws one untimed frame, and then times frames of optional posing followed
// by drawing. The data is linked by number: a character's table row picks model 0, its part items
// name a mesh and a texture, and motion 0 names the animation. All of it lives in g_Player_Manager
// and g_Pc, so Build must cope with what the run before left there. The two devices are made on
// first use and kept for later runs.
constexpr int kCharacters = 256;
constexpr int kParts = 6;
constexpr int kBones = 40;
constexpr int kFrames = 30;
constexpr int kAni = 300;
// Part p uses mesh 400 + p, item 500 + p and texture 600 + p, so part 2 is item 502 with mesh 402
// and texture 602.
constexpr int kMeshBase = 400;
constexpr int kItemBase = 500;
constexpr int kTexture = 600;

std::unique_ptr<plat::GfxDevice> g_pNull;
std::unique_ptr<plat::GfxDevice> g_pGl;
int g_nBuiltVertices = 0;

// Tables, meshes (with index buffers on the device) and characters.
void Build(plat::GfxDevice& device, int nVertices) {
    Player_Manager& pm = g_Player_Manager;
    g_pDevice = &device;
    // Build runs again for every vertex count and device, so the shared buffers of the former run
    // go before new meshes are made.
    CCharacter::ReleaseSharedPartBuffers();
    if (!pm.m_pPcModelInfo) {
        pm.m_pPcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kPlayerModelCount);
        pm.m_pNpcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kNpcModelCount);
    }
    pm.m_pPcModelInfo[0].m_nPartCount = kParts;
    pm.m_Motions[0][0] = {kAni, -1, kFrames};
    CResAni& ani = pm.m_Anis[kAni];
    // The keys are appended, so a second filling would double them; later runs keep the first one.
    if (!ani.m_bLoaded) {
        ani.m_bLoaded = 1;
        ani.m_nBoneCount = kBones;
        ani.m_nFrameCount = kFrames;
        ani.m_Bones.resize(kBones);
        for (int b = 0; b < kBones; ++b)
            for (int f = 0; f < kFrames; ++f) {
                // The first four numbers are a unit quaternion about the y axis, the last three a
                // position. Bone 3 at frame 5 gets a = 0.4 and the position (0.3, 0.05, 0).
                const float a = 0.05f * float(f + b);
                ani.m_Bones[size_t(b)].keys.push_back(
                    {0.0f, std::sin(a), 0.0f, std::cos(a), float(b) * 0.1f, float(f) * 0.01f, 0.0f});
            }
    }
    // A 4 x 4 white 24-bit bitmap.
    std::vector<uint8_t> bmp(54 + 48, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    // In order: file size 102, reserved zero, pixel offset 54, info header size 40, width and
    // height 4. They are copied by bytes because their places in the header are not aligned to 4.
    // A row is 4 x 3 = 12 bytes, already a multiple of four, so the 48 pixel bytes need no
    // padding.
    const uint32_t fields[] = {uint32_t(bmp.size()), 0, 54, 40, 4, 4};
    std::memcpy(&bmp[2], &fields[0], 4);
    std::memcpy(&bmp[10], &fields[2], 4);
    std::memcpy(&bmp[14], &fields[3], 4);
    std::memcpy(&bmp[18], &fields[4], 4);
    std::memcpy(&bmp[22], &fields[5], 4);
    bmp[26] = 1;
    bmp[28] = 24;
    std::memset(&bmp[54], 0xFF, 48);
    for (int p = 0; p < kParts; ++p) {
        CResTexture& tex = pm.m_Textures[kTexture + p];
        tex.Init();
        tex.LoadFromMemory(bmp.data(), bmp.size());
    }
    for (int p = 0; p < kParts; ++p) {
        // The division drops the remainder: 600 gives 100 vertices a part, 2000 gives 333. A part
        // needs at least 3 for one triangle, and its vertex numbers must fit the 16-bit indices.
        const int n = nVertices / kParts;
        CResMesh& mesh = pm.m_Meshes[kMeshBase + p];
        // The arrays below grow by push_back, so the mesh is released before it is filled again.
        mesh.Release();
        for (int v = 0; v < n; ++v) {
            mesh.m_Vertices.push_back({float(v % 7), float(v % 11), float(v % 5), 0, 1, 0, 0, 0});
            // Spreads the 40 bones evenly along the vertices, shifted by the part and wrapped.
            // With n = 100, vertex 50 of part 2 gets 50 * 40 / 100 + 2 = bone 22.
            mesh.m_VertexBones.push_back((v * kBones / n + p) % kBones);
        }
        // Triangles over neighbouring vertices.
        const int faces = n - 2;
        std::vector<uint16_t> idx;
        // Triangle f takes vertices f, f + 1 and f + 2, so n = 100 gives 98 faces and 294 indices,
        // the last being 99.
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
        // Marked as loaded by hand, since the mesh is built here and not read from a file.
        mesh.m_bLoaded = 1;
        pm.m_ItemModels[kItemBase + p].m_nMesh = kMeshBase + p;
        pm.m_ItemModels[kItemBase + p].m_nTexture = kTexture + p;
    }
    for (int c = 0; c < kCharacters; ++c) {
        g_Pc.m_PcTable[c].nIndex = 0;
        CCharacter& chr = g_Pc.m_PcCharacter[c];
        chr.m_bPC = 1;
        chr.m_nTableIndex = c;
        chr.CreatePcState();
        for (int p = 0; p < kParts; ++p) {
            chr.m_nPartItem[p] = kItemBase + p;
            chr.m_PartMtrl[p].diffuse = {1, 1, 1, 1};
        }
        // Rows of 16, 8 units apart: character 37 stands at x = 40, z = 16. The grid spans 0 to
        // 120 both ways, around the point the GL camera looks at.
        chr.m_matWorld = plat::Translation(float(c % 16) * 8.0f, 0.0f, float(c / 16) * 8.0f);
        chr.SetMotion(0);
        // Stays within 0 to 28, so that a next frame exists to blend towards with the fraction
        // 0.37.
        chr.m_nFrame = c % (kFrames - 1);
        chr.m_fFrac = 0.37f;
    }
    g_nBuiltVertices = nVertices;
}

plat::GfxDevice* NullDeviceOnce() {
    if (!g_pNull) {
        // Set before the device is made, so that recording calls does not add to the timed work.
        plat::NullDevice::KeepCallLogs(false);
        g_pNull = plat::CreateGfxDevice(plat::GfxBackend::Null, {800, 600});
    }
    return g_pNull.get();
}

// Returns null when the window or the device cannot be made, which RunFrames reports as a skipped
// run; the next call tries again. A video driver already set in the environment is kept, as setenv
// is told not to overwrite.
plat::GfxDevice* GlDeviceOnce() {
    if (!g_pGl) {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        plat::WindowParams params;
        params.title = "chr_render bench";
        params.width = 800;
        params.height = 600;
        if (!plat::CreateMainWindow(params))
            return nullptr;
        g_pGl = plat::CreateGfxDevice(plat::GfxBackend::Gl, {800, 600});
        if (g_pGl) {
            g_pGl->SetTransform(plat::kTransformView,
                                plat::LookAtLH({64.0f, 80.0f, -60.0f}, {64.0f, 0.0f, 64.0f}, {0, 1, 0}));
            g_pGl->SetTransform(plat::kTransformProjection,
                                plat::PerspectiveFovLH(0.7853982f, 800.0f / 600.0f, 1.0f, 1000.0f));
        }
    }
    return g_pGl.get();
}

// Without bPose the timed frames draw the pose left by the untimed frame. bFinish calls glFinish,
// so it belongs with the GL device only.
void RunFrames(benchmark::State& state, plat::GfxDevice* device, bool bPose, bool bFinish) {
    if (device == nullptr) {
        state.SkipWithError("no device");
        return;
    }
    Build(*device, int(state.range(0)));
    g_App.m_nGameMode = CClientApp::kModeWorld; // no shadow targets: no shadow pass
    // A first frame outside the timing: textures and buffers reach the card.
    device->BeginScene();
    // Poses even when bPose is false, because Render alone needs posed positions to draw.
    for (int c = 0; c < kCharacters; ++c) {
        g_Pc.m_PcCharacter[c].AnimateSkeleton();
        g_Pc.m_PcCharacter[c].Render(0, 0);
    }
    device->EndScene();
    if (bFinish)
        glFinish();
    for (auto _ : state) {
        device->BeginScene();
        for (int c = 0; c < kCharacters; ++c) {
            CCharacter& chr = g_Pc.m_PcCharacter[c];
            if (bPose)
                chr.AnimateSkeleton();
            chr.Render(0, 0);
        }
        device->EndScene();
        if (bFinish)
            glFinish();
    }
    state.counters["vertices"] = double(kCharacters) * double(state.range(0));
    // One more frame, presented: the draws that reached the device.
    device->Present(nullptr, nullptr);
    // The timed loop never presents, so the Present just before closes the counts of all its
    // frames, and the one after this frame leaves its draws alone in LastFrameCounts.
    device->BeginScene();
    for (int c = 0; c < kCharacters; ++c)
        g_Pc.m_PcCharacter[c].Render(0, 0);
    device->EndScene();
    device->Present(nullptr, nullptr);
    state.counters["draws"] = device->LastFrameCounts().draws;
}

void BM_RenderNull(benchmark::State& state) {
    RunFrames(state, NullDeviceOnce(), false, false);
}
BENCHMARK(BM_RenderNull)->Arg(600)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_PoseAndRenderNull(benchmark::State& state) {
    RunFrames(state, NullDeviceOnce(), true, false);
}
BENCHMARK(BM_PoseAndRenderNull)->Arg(600)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_RenderGlFinished(benchmark::State& state) {
    RunFrames(state, GlDeviceOnce(), false, true);
}
// Wall time, because waiting in glFinish for the card or for driver threads does not show in this
// thread's CPU time.
BENCHMARK(BM_RenderGlFinished)->Arg(600)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PoseAndRenderGlFinished(benchmark::State& state) {
    RunFrames(state, GlDeviceOnce(), true, true);
}
BENCHMARK(BM_PoseAndRenderGlFinished)->Arg(600)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
