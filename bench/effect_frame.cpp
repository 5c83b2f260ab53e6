// One frame of the effect pass with 1024 effect instances of kind 13, each
// owning one quad system of one definition (20 particles a second, life
// 1 s): about 20,000 live particles moved and drawn; the systems are alike
// neighbours, so the pass sends them as one draw ("draws" counts them).
//   BM_ParticleFrame/0  the particle step alone, null device, call recording
//                       off. Target: at most 2.5 ms.
//   BM_ParticleFrame/1  the same on the GL device (offscreen window), the
//                       frame read back so that the time includes the drawing.
//   BM_EffectFrame/0,1  the whole effect pass (CEffectManager::Render: the
//                       instances stepped, particles and billboards together),
//                       each instance with a billboard of one of eight kinds
//                       too; null device and GL as above.
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "pack/FileManager.h"
#include "pack/PackArchive.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "platform/NullDevice.h"
#include "platform/Random.h"
#include "platform/Window.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A pack holding the one particle definition.
class Folder {
public:
    Folder() {
        char tmpl[] = "/tmp/verholt-bench-particles-XXXXXX";
        m_dir = ::mkdtemp(tmpl);
        const std::string path = m_dir + "/main.cvf";
        CPackArchive archive;
        archive.Create(path.c_str());
        archive.Open(path.c_str());
        archive.MakeDir("Effect");
        archive.ChangeDir("Effect");
        ParticleAttr p;
        std::memset(&p, 0, sizeof(p));
        p.m_iParticleType = 3;
        p.m_iRenderMode = kSpaceRender;
        p.m_iEmitRate = 20;
        p.m_fLifeTime = 1.0f;
        p.m_fSpeed = 0.01f;
        p.m_fSpreadAngle = 180.0f;
        p.m_fSizeStart = p.m_fSizeEnd = 0.05f;
        for (int c = 0; c < 3; ++c)
            p.m_ColorStart[c] = p.m_ColorEnd[c] = 1.0f;
        p.m_fAlphaStart = 1.0f;
        archive.AddData("0.nb", &p, sizeof(p));
        archive.ChangeDir("/");
        archive.Close();
        g_FileManager.OpenMainArchive(path.c_str());
        g_FileManager.OpenFolderArchives(path.c_str());
    }
    ~Folder() {
        g_FileManager.CloseAll();
        std::filesystem::remove_all(m_dir);
    }

private:
    std::string m_dir;
};

std::unique_ptr<plat::GfxDevice> MakeDevice(benchmark::State& state) {
    if (state.range(0) == 0) {
        plat::NullDevice::KeepCallLogs(false);
        auto device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{256, 256});
        plat::NullDevice::KeepCallLogs(true);
        return device;
    }
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    static const bool bWindow = [] {
        plat::WindowParams params;
        params.title = "particle frame bench";
        params.width = 256;
        params.height = 256;
        return plat::CreateMainWindow(params);
    }();
    if (!bWindow)
        return nullptr;
    return plat::CreateGfxDevice(plat::GfxBackend::Gl, {256, 256});
}

void BM_ParticleFrame(benchmark::State& state) {
    Folder folder;
    auto device = MakeDevice(state);
    if (!device) {
        state.SkipWithError("no device");
        return;
    }
    g_pDevice = device.get();
    g_ParticleManager.m_iParticle_Data_Count = 1;
    if (plat::Failed(g_ParticleManager.LoadData("bench"))) {
        state.SkipWithError("no particle data");
        return;
    }
    plat::CrtSrand(1);
    // The instances on a 32 x 32 grid across the view (identity transforms).
    for (int i = 0; i < CEffectManager::kInstanceCount; ++i) {
        CEffectInstance& instance = g_EffectManager.m_Instance[i];
        instance.m_nKind = 13;
        instance.m_nSet = 0;
        instance.m_vPos[0] = -0.9f + 1.8f * static_cast<float>(i % 32) / 31.0f;
        instance.m_vPos[1] = -0.9f + 1.8f * static_cast<float>(i / 32) / 31.0f;
        instance.m_vPos[2] = 0.5f;
        g_ParticleManager.AddParticleSys(0, {0.0f, 0.0f, 0.0f}, i, 0.0f, 100.0f);
    }
    device->SetRenderState(plat::rs::kAlphaBlendEnable, 1);
    device->SetRenderState(plat::rs::kSrcBlend, plat::kBlendSrcAlpha);
    device->SetRenderState(plat::rs::kDestBlend, plat::kBlendDestAlpha);
    device->SetRenderState(plat::rs::kZWriteEnable, 0);
    device->SetRenderState(plat::rs::kCullMode, plat::kCullNone);
    auto frame = [&] {
        device->BeginScene();
        g_ParticleManager.FrameMove(kFrame);
        device->EndScene();
    };
    for (int f = 0; f < 120; ++f) // two seconds: the population is steady
        frame();
    std::vector<uint32_t> pixels;
    size_t particles = 0;
    for (auto _ : state) {
        frame();
        if (state.range(0) != 0)
            device->ReadBackBuffer(pixels); // waits for the drawing
    }
    for (const auto& sys : g_ParticleManager.m_vecParticleSystem)
        particles += sys->m_Particles.size();
    state.counters["particles"] = static_cast<double>(particles);
    state.counters["draws"] = static_cast<double>(g_ParticleManager.m_Batch.DrawsSent());
    g_ParticleManager.ReleaseData();
    for (CEffectInstance& instance : g_EffectManager.m_Instance)
        instance.Clear();
    g_pDevice = nullptr;
}
BENCHMARK(BM_ParticleFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Eight billboard kinds over the meshes and motions billboards use.
void DefineBillboardKinds() {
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
        for (int i = 0; i < 3; ++i) {
            a.m_vStartScale[i] = 0.02f;
            a.m_vEndScale[i] = 0.05f;
        }
        a.m_bFaceCamera = k < 2;
        a.m_bSpinY = k == 2 || k == 3;
        a.m_fSpinTurns = 1.0f;
        a.m_iRotateOrder = k % 6;
        a.m_bFadeOut = k % 3 == 0;
        g_BillboardManager.m_BillboardData[k].m_bPresent = 1;
    }
    g_BillboardManager.m_nDataCount = g_BillboardManager.m_iBillboard_Data_Count = kKinds;
}

void BM_EffectFrame(benchmark::State& state) {
    Folder folder;
    auto device = MakeDevice(state);
    if (!device) {
        state.SkipWithError("no device");
        return;
    }
    g_pDevice = device.get();
    g_App.m_nGameMode = CClientApp::kModeWorld;
    g_ParticleManager.m_iParticle_Data_Count = 1;
    if (plat::Failed(g_ParticleManager.LoadData("bench"))) {
        state.SkipWithError("no particle data");
        return;
    }
    g_BillboardManager.m_iBillboard_Data_Count = 1;
    g_BillboardManager.LoadData(""); // the meshes
    DefineBillboardKinds();
    plat::CrtSrand(1);
    // The instances on a 32 x 32 grid across the view, started and living
    // on (a life over 100 does not run down), each with its system and a
    // billboard at its place.
    for (int i = 0; i < CEffectManager::kInstanceCount; ++i) {
        CEffectInstance& instance = g_EffectManager.m_Instance[i];
        instance.Clear();
        instance.m_nKind = 13;
        instance.m_nSet = 0;
        instance.m_bStarted = 1;
        instance.m_fLife = 1000.0f;
        instance.m_vPos[0] = -0.9f + 1.8f * static_cast<float>(i % 32) / 31.0f;
        instance.m_vPos[1] = -0.9f + 1.8f * static_cast<float>(i / 32) / 31.0f;
        instance.m_vPos[2] = 0.5f;
        g_ParticleManager.AddParticleSys(0, {0.0f, 0.0f, 0.0f}, i, 0.0f, 100.0f);
        g_BillboardManager.AddBillboard(
            -1.0f, i % 8, plat::Vec3{instance.m_vPos[0], instance.m_vPos[1], instance.m_vPos[2]}, i);
    }
    uint32_t dwNow = 1000000;
    StoreFrameTime(dwNow);
    g_EffectManager.m_dwLastFrameTime = dwNow;
    auto frame = [&] {
        StoreFrameTime(dwNow += 16);
        device->BeginScene();
        g_EffectManager.Render();
        device->EndScene();
    };
    for (int f = 0; f < 120; ++f) // two seconds: the population is steady
        frame();
    std::vector<uint32_t> pixels;
    for (auto _ : state) {
        frame();
        if (state.range(0) != 0)
            device->ReadBackBuffer(pixels); // waits for the drawing
    }
    size_t particles = 0;
    for (const auto& sys : g_ParticleManager.m_vecParticleSystem)
        particles += sys->m_Particles.size();
    state.counters["particles"] = static_cast<double>(particles);
    state.counters["billboards"] = static_cast<double>(g_BillboardManager.m_vecBillboard.size());
    g_BillboardManager.ReleaseData();
    g_ParticleManager.ReleaseData();
    for (CEffectInstance& instance : g_EffectManager.m_Instance)
        instance.Clear();
    g_App.m_nGameMode = 0;
    g_pDevice = nullptr;
}
BENCHMARK(BM_EffectFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
