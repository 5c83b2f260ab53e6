// One draw of the skill quick bar (CSkillManager::RenderQuickBar) with the
// chosen skill and all eight slots of the page filled, every skill in its
// re-use delay (so each slot makes and uploads its sweep overlay) and
// playing its ready and cancel frames.
//   BM_RenderQuickBar/0  the null device, call recording off.
//   BM_RenderQuickBar/1  the GL device in a headless window at 1024 x 768,
//                        the frame presented so that the drawing is done.
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "platform/GfxDevice.h"
#include "platform/GfxSprite.h"
#include "platform/NullDevice.h"
#include "platform/Window.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/SkillManager.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kW = 1024, kH = 768;
constexpr int kFirstCode = 40;

std::unique_ptr<plat::GfxDevice> MakeDevice(benchmark::State& state) {
    if (state.range(0) == 0) {
        plat::NullDevice::KeepCallLogs(false);
        auto device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{kW, kH});
        plat::NullDevice::KeepCallLogs(true);
        return device;
    }
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    plat::WindowParams params;
    params.title = "quick bar bench";
    params.width = kW;
    params.height = kH;
    if (!plat::CreateMainWindow(params))
        return nullptr;
    return plat::CreateGfxDevice(plat::GfxBackend::Gl, {kW, kH});
}

void BM_RenderQuickBar(benchmark::State& state) {
    std::unique_ptr<plat::GfxDevice> device = MakeDevice(state);
    if (!device) {
        state.SkipWithError("no device");
        return;
    }
    g_pDevice = device.get();
    CInterfaceManager& ui = g_InterfaceManager;
    CSkillManager& sm = g_SkillManager;
    ui.m_pSprite = device->CreateSprite();
    ui.m_nSelectedSlot = 1;
    // The bar's box at (104, 504).
    MenuControl& box = ui.m_pInterfaceMenu[5].m_Controls[24];
    box.m_fX = 104.0f;
    box.m_fY = 504.0f;
    for (auto& t : sm.m_pIconTex)
        t = device->CreateTexture(256, 256, plat::GfxFormat::A8R8G8B8);
    for (auto& t : sm.m_pOverlayTex)
        t = device->CreateTexture(32, 32, plat::GfxFormat::A8R8G8B8);
    sm.m_pDelaySuccTex = device->CreateTexture(256, 256, plat::GfxFormat::A8R8G8B8);
    sm.m_pDelayCancelTex = device->CreateTexture(256, 256, plat::GfxFormat::A8R8G8B8);
    for (int i = 0; i < CSkillManager::kIconCells; ++i) {
        const float x = static_cast<float>(i % 8 * 32), y = static_cast<float>(i / 8 * 32);
        sm.m_IconCells[i] = {x, y, x + 32.0f, y + 32.0f};
    }
    for (int i = 0; i < CSkillManager::kReadyFrames; ++i)
        sm.m_ReadyFrames[i] = {static_cast<float>(i * 28), 0.0f, static_cast<float>(i * 28 + 28), 96.0f};
    for (int i = 0; i < CSkillManager::kCancelFrames; ++i)
        sm.m_CancelFrames[i] = {static_cast<float>(i * 23), 100.0f, static_cast<float>(i * 23 + 23), 132.0f};
    // Nine skills: the chosen one and the page's eight.
    sm.m_nSkillCount = 1 + CSkillManager::kQuickSlots;
    for (int i = 0; i < sm.m_nSkillCount; ++i) {
        SkillRecord& r = sm.m_Skills[i];
        r = SkillRecord{};
        r.nCode = kFirstCode + i;
        r.byTimerKind = 2;
        r.fDelayTime = 10.0f;
        r.fDelayTimer = 1.0f + static_cast<float>(i) * 0.5f;
        r.fReadyAnim = static_cast<float>(1 + i % (CSkillManager::kReadyFrames - 1));
        r.fCancelAnim = static_cast<float>(1 + i % (CSkillManager::kCancelFrames - 1));
    }
    sm.m_nQuickPage = 0;
    sm.m_nCurrentSkill[1] = kFirstCode;
    for (int k = 0; k < CSkillManager::kQuickSlots; ++k)
        sm.m_QuickSlots[1][0][k] = kFirstCode + 1 + k;

    const auto frame = [&] {
        device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
        ui.m_pSprite->Begin();
        sm.RenderQuickBar();
        ui.m_pSprite->End();
        device->EndScene();
        device->Present(nullptr, nullptr);
    };
    frame(); // the textures' first stores: a warm-up
    for (auto _ : state)
        frame();
    state.counters["draws"] = static_cast<double>(device->LastFrameCounts().draws);

    sm.m_nSkillCount = 0;
    sm.m_nCurrentSkill[1] = -1;
    sm.ReleaseTextures();
    ui.m_nSelectedSlot = -1;
    ui.m_pSprite.reset();
    g_pDevice = nullptr;
    device.reset();
    if (state.range(0) != 0)
        plat::QuitVideo();
}
BENCHMARK(BM_RenderQuickBar)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
