// A window's per-frame cost: drawing a full window of 256 controls (buttons
// and gauges) with the interface sprite on the null device, and the hover
// test over it.
#include "app/D3DApplication.h"
#include "platform/GfxDevice.h"
#include "platform/NullDevice.h"
#include "ui/InterfaceManager.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace {

// Window 7 with 256 controls on one texture.
CInterfaceMenu& FullWindow(plat::GfxDevice& device) {
    CInterfaceMenu& menu = g_InterfaceManager.m_pInterfaceMenu[7];
    // Assigning a fresh menu drops what an earlier run left in the global slot, so the loop sets
    // only the fields that differ from a default control.
    menu = CInterfaceMenu();
    menu.m_Textures[0].m_pTexture = device.CreateTexture(256, 256, plat::GfxFormat::A8R8G8B8);
    menu.m_nControlCount = CInterfaceMenu::kMaxControls;
    for (int i = 0; i < CInterfaceMenu::kMaxControls; ++i) {
        MenuControl& c = menu.m_Controls[i];
        c.m_fScaleX = c.m_fScaleY = 1.0f;
        // Sixteen controls to a row, 40 apart across and 30 down: control 37 is in column 5 of row
        // 2, at x 200, y 60.
        c.m_fX = static_cast<float>(i % 16 * 40);
        c.m_fY = static_cast<float>(i / 16 * 30);
        c.m_bButton = i % 2;
        // Controls 8 to 15 are gauges, and the odd ones among them are buttons too.
        c.m_bGauge = i >= 8 && i <= 15;
    }
    return menu;
}

void BM_DrawFullWindow(benchmark::State& state) {
    plat::NullDevice device({1024, 768});
    g_pDevice = &device;
    g_InterfaceManager.m_pSprite = device.CreateSprite();
    CInterfaceMenu& menu = FullWindow(device);
    device.BeginScene();
    for (auto _ : state) {
        menu.DrawControls(7);
        // The log is emptied off the clock, so it neither grows from frame to frame nor adds its
        // clearing to the time.
        state.PauseTiming();
        device.ClearCallLog();
        state.ResumeTiming();
    }
    device.EndScene();
    // The sprite and the window's texture sit in globals that outlive the local device, so both
    // are let go before it is destroyed.
    g_InterfaceManager.m_pSprite.reset();
    menu = CInterfaceMenu();
    g_pDevice = nullptr;
    state.SetItemsProcessed(state.iterations() * CInterfaceMenu::kMaxControls);
}
BENCHMARK(BM_DrawFullWindow);

void BM_HitTestFullWindow(benchmark::State& state) {
    plat::NullDevice device({1024, 768});
    CInterfaceMenu& menu = FullWindow(device);
    int x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(menu.HitTest(x, 100));
        // 7 and 640 share no factor, so x visits all 640 columns before it repeats.
        x = (x + 7) % 640;
    }
    menu = CInterfaceMenu();
}
BENCHMARK(BM_HitTestFullWindow);

} // namespace
