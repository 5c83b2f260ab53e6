// The billboard half of the effect frame: one billboard for every one of the
// 1024 effect instances (mixed meshes, camera-facing, spinning, fading, half
// of them on the own character), stepped and drawn once per iteration.
// Target: at most 3.0 ms of CPU per frame on the null device. The GL figure
// includes glFinish, so it holds the driver's work too.
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "platform/NullDevice.h"
#include "platform/Window.h"
#include "player/PcManager.h"

#include <SDL_opengl.h>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Two benchmarks share one path: a device made on first use and kept in these pointers, Build to
// fill the global managers, then RunFrames to time FrameMove between BeginScene and EndScene.
// FrameMove draws through g_pDevice, so Build sets it first and RunFrames clears it at the end.
// The billboard, effect and player managers are globals too, so each run releases the old
// billboards and builds its own.
std::unique_ptr<plat::GfxDevice> g_pNull;
std::unique_ptr<plat::GfxDevice> g_pGl;

// Kept between calls because the library may call a benchmark function several times while it
// settles the iteration count.
plat::GfxDevice* NullDeviceOnce() {
    if (!g_pNull) {
        plat::NullDevice::KeepCallLogs(false);
        g_pNull = plat::CreateGfxDevice(plat::GfxBackend::Null, {800, 600});
    }
    return g_pNull.get();
}

// Returns null when the window or the device cannot be made; g_pGl then stays empty, so a later
// call tries again, and RunFrames reports the skip.
plat::GfxDevice* GlDeviceOnce() {
    if (!g_pGl) {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        plat::WindowParams params;
        params.title = "billboard_frame bench";
        params.width = 800;
        params.height = 600;
        if (!plat::CreateMainWindow(params))
            return nullptr;
        g_pGl = plat::CreateGfxDevice(plat::GfxBackend::Gl, {800, 600});
        if (g_pGl) {
            // The view is set once, when the device is made. The eye looks at the origin through a
            // 45 degree field (0.7853982 radians), and Build's grid lies around that origin.
            g_pGl->SetTransform(plat::kTransformView,
                                plat::LookAtLH({0.0f, 60.0f, -120.0f}, {0.0f, 0.0f, 0.0f}, {0, 1, 0}));
            g_pGl->SetTransform(plat::kTransformProjection,
                                plat::PerspectiveFovLH(0.7853982f, 800.0f / 600.0f, 1.0f, 1000.0f));
        }
    }
    return g_pGl.get();
}

// Eight kinds over the meshes and motions billboards use.
void DefineKinds() {
    constexpr int kKinds = 8;
    const int meshes[kKinds] = {1, 2, 5, 7, 0, 3, 6, 9};
    g_BillboardManager.m_BillboardData = std::make_unique<CBillboardData[]>(kKinds);
    for (int k = 0; k < kKinds; ++k) {
        BillboardAttr& a = g_BillboardManager.m_BillboardData[k].m_Attr;
        std::memset(&a, 0, sizeof(a));
        a.m_iNumber = 40 + k;
        a.m_iType = meshes[k];
        a.m_iMMTIndex = -1;
        a.m_bEndless = 1;
        a.m_iCycleCount = 1;
        a.m_fCycleTime = 0.5f + 0.25f * float(k);
        // The two low bits of k give every mix of the two bounce flags: kind 4 has neither, kind 5
        // the scale, kind 6 the move and kind 7 both.
        a.m_bScaleBounce = k & 1;
        a.m_bMoveBounce = (k >> 1) & 1;
        for (int i = 0; i < 3; ++i) {
            a.m_vStartScale[i] = 2.0f;
            a.m_vEndScale[i] = 6.0f;
        }
        a.m_vMove[1] = 3.0f;
        a.m_fHeightRate = 0.5f;
        a.m_fCameraPull = 2.0f;
        a.m_bFaceCamera = k < 2;
        a.m_bSpinY = k == 2 || k == 3;
        a.m_bFollowFacing = k == 4;
        a.m_fSpinTurns = 1.0f;
        a.m_iRotateOrder = k % 6;
        a.m_bFadeOut = k % 3 == 0;
        g_BillboardManager.m_BillboardData[k].m_bPresent = 1;
    }
    // Both counts must match the length of the array allocated above.
    g_BillboardManager.m_nDataCount = g_BillboardManager.m_iBillboard_Data_Count = kKinds;
}

void Build(plat::GfxDevice& device) {
    g_pDevice = &device;
    // The order matters: the old data goes first, LoadData brings the meshes, and DefineKinds
    // comes last so that its table and counts are the ones in force.
    g_BillboardManager.ReleaseData();
    g_BillboardManager.m_iBillboard_Data_Count = 1;
    g_BillboardManager.LoadData(""); // the meshes
    DefineKinds();
    g_App.m_nGameMode = CClientApp::kModeWorld;
    g_Pc.m_MyEntry.nUnique = 1001;
    for (int i = 0; i < CEffectManager::kInstanceCount; ++i) {
        CEffectInstance& instance = g_EffectManager.m_Instance[i];
        instance.Clear();
        instance.m_nSet = i % 200;
        instance.m_nKind = i % 2 == 0 ? 0 : 1;
        instance.m_vPos[0] = float(i % 32) * 4.0f - 64.0f;
        instance.m_vPos[2] = float(i / 32) * 4.0f - 64.0f;
        // Parity decides both the anchor and the kind: instance 10 gets kind 2 on character 1001,
        // the own entry's number set above, while instance 11 gets kind 3 at a fixed point.
        const int nKind = i % 8;
        if (i % 2 == 0)
            g_BillboardManager.AddBillboard(-1.0f, nKind, 1001, -1, i);
        else
            g_BillboardManager.AddBillboard(-1.0f, nKind, plat::Vec3{0, 0, 0}, i);
    }
}

void RunFrames(benchmark::State& state, plat::GfxDevice* device, bool bFinish) {
    if (device == nullptr) {
        state.SkipWithError("no device");
        return;
    }
    Build(*device);
    // One frame runs untimed, so first-use work, and with bFinish the queued GL commands, stay out
    // of the measurement.
    device->BeginScene();
    g_BillboardManager.FrameMove(1.0f / 60.0f);
    device->EndScene();
    if (bFinish)
        glFinish();
    for (auto _ : state) {
        device->BeginScene();
        g_BillboardManager.FrameMove(1.0f / 60.0f);
        device->EndScene();
        if (bFinish)
            glFinish();
    }
    // Read before ReleaseData, so the counter shows how many billboards were still there after the
    // last frame.
    state.counters["billboards"] = double(g_BillboardManager.m_vecBillboard.size());
    g_BillboardManager.ReleaseData();
    g_pDevice = nullptr;
}

void BM_BillboardFrameNull(benchmark::State& state) {
    RunFrames(state, NullDeviceOnce(), false);
}
BENCHMARK(BM_BillboardFrameNull)->Unit(benchmark::kMillisecond);

void BM_BillboardFrameGlFinished(benchmark::State& state) {
    RunFrames(state, GlDeviceOnce(), true);
}
BENCHMARK(BM_BillboardFrameGlFinished)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
