// One interface render pass on the GL backend in a headless window at
// 1024 x 768, the frame presented so that the drawing is done: the
// server-select screen (ten groups with Korean names, ten servers, the login
// notice), and the world's main bar, inventory and warehouse full of items
// of a 10,000-record item table with the hovered item's tooltip. Argument 0
// draws the empty frame (clear and present) as the baseline; argument 1 adds
// the pass. Target: the pass under 2 ms a frame.
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "platform/GfxDevice.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "platform/TextEncoding.h"
#include "platform/Window.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ItemIndexRecord.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kW = 1024, kH = 768;

// Converts to code page 949 and copies at most nSize bytes without adding a terminator, so the
// string's end relies on the destination already holding a zero after them. nSize counts bytes,
// and a Hangul syllable takes two or more.
void CopyCp(char* pDest, size_t nSize, const std::string& utf8) {
    const std::string cp = plat::Cp949FromUtf8(utf8.c_str());
    std::memcpy(pDest, cp.data(), std::min(cp.size(), nSize));
}

// A window of rows: a panel and nRows rows 30 pixels apart from control nFirstRow on.
void MakeRowWindow(plat::GfxDevice& device, int n, float x, float y, int nFirstRow, int nRows) {
    CInterfaceMenu& w = g_InterfaceManager.m_pInterfaceMenu[n];
    // Starting from a fresh object drops the textures and state of an earlier run, and the fields
    // not set below keep their defaults.
    w = CInterfaceMenu();
    w.m_Textures[0].m_pTexture = device.CreateTexture(512, 512, plat::GfxFormat::A8R8G8B8);
    w.m_nTextureCount = 1;
    w.m_nControlCount = static_cast<uint32_t>(nFirstRow + nRows);
    for (uint32_t i = 0; i < w.m_nControlCount; ++i) {
        MenuControl& c = w.m_Controls[i];
        c.m_fScaleX = c.m_fScaleY = 1.0f;
        // Control 0 is the panel, the 250 x 390 area at the texture's top left. The others share
        // one 206 x 27 strip below it, from y 400 to 427.
        const bool bPanel = i == 0;
        c.m_rcSource[0] = 0;
        c.m_rcSource[1] = bPanel ? 0 : 400;
        c.m_rcSource[2] = bPanel ? 250 : 206;
        c.m_rcSource[3] = bPanel ? 390 : 427;
        c.m_bButton = bPanel ? 0 : 1;
        // Controls between the panel and nFirstRow get a negative row and stay at the window's
        // top. In window 1 (y 159, nFirstRow 3), controls 1 and 2 sit at 159, control 3 at 199 and
        // control 12 at 469.
        const int row = static_cast<int>(i) - nFirstRow;
        c.m_fX = x + (bPanel ? 0.0f : 22.0f);
        c.m_fY = y + (row >= 0 ? 40.0f + 30.0f * static_cast<float>(row) : 0.0f);
    }
    w.m_bShown = 1;
}

// Builds the screen once, then times frames of it. Each early return undoes what was set up before
// it: once the window exists, a failed device still needs QuitVideo.
void BM_RenderServerSelect(benchmark::State& state) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    plat::WindowParams params;
    params.title = "interface render bench";
    params.width = kW;
    params.height = kH;
    if (!plat::CreateMainWindow(params)) {
        state.SkipWithError("no video driver");
        return;
    }
    std::unique_ptr<plat::GfxDevice> device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kW, kH});
    if (!device) {
        state.SkipWithError("no GL context");
        plat::QuitVideo();
        return;
    }
    g_pDevice = device.get();
    g_App.m_nResolutionIndex = 2;
    CInterfaceManager& ui = g_InterfaceManager;
    // The manager is global and outlives the local device, so what is made here must be released
    // by hand before the device goes.
    ui.m_pSprite = device->CreateSprite();
    ui.m_pFont = device->CreateFont({plat::Cp949FromUtf8("굴림"), 12, plat::kFontNormal});
    ui.m_pExplanTexture = device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
    CopyCp(ui.m_InterfaceStrTable.szShort[250], 31, "공지사항");
    CopyCp(ui.m_InterfaceStrTable.szLong2[56], 127, "접속할 서버군과 서버를 선택해 주세요.");
    CopyCp(ui.m_InterfaceStrTable.szLong2[57], 127, "점검 중인 서버에는 접속할 수 없습니다.");
    const char* states[5] = {"원활", "보통", "혼잡", "점검", "불가"};
    for (int s = 0; s < 5; ++s)
        CopyCp(ui.m_InterfaceStrTable.szShort[32 + s], 31, states[s]);
    ServerList& list = ui.m_ServerList;
    list.byGroupCount = 10;
    list.nServerCount = 10;
    for (int g = 0; g < 10; ++g) {
        list.groups[g].nValue = 100 * (g + 1);
        CopyCp(list.groups[g].szName, 22, "서버군 " + std::to_string(g + 1));
        CopyCp(list.servers[g].szName, 22, "바람 " + std::to_string(g + 1));
        // The state runs 0 to 4 twice over the ten servers, while slotMap row 0 maps each position
        // to the server of the same index.
        list.servers[g].byState = static_cast<uint8_t>(g % 5);
        list.slotMap[0][g] = static_cast<uint8_t>(g);
    }
    ui.m_nScreenMode = 1;
    ui.m_nServerGroup = 0;
    MakeRowWindow(*device, 1, 379.0f, 159.0f, 3, 10);
    MakeRowWindow(*device, 47, 640.0f, 192.0f, 1, 10);
    // Control 3 is window 1's first row, since its nFirstRow is 3.
    ui.m_pInterfaceMenu[1].m_Controls[3].m_nPressed = 1;

    uint32_t dwNow = 1000000;
    for (auto _ : state) {
        // Time advances by a fixed 16 a frame (1000016, 1000032, ...) whatever the real frame
        // rate, so anything driven by the stored time sees the same steps in every run.
        StoreFrameTime(dwNow += 16);
        device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
        if (state.range(0) != 0)
            ui.RenderInterface();
        device->EndScene();
        device->Present(nullptr, nullptr);
    }
    // Both counters are read once after the loop, so they describe the last frame and are not sums
    // over the run.
    state.counters["draws"] = device->LastFrameCounts().draws;
    state.counters["changes"] = device->LastFrameCounts().stateChanges;

    // Teardown order matters: the windows, texture, font and sprite made by the device go first,
    // then the global pointer, then the device, and the video system last because the GL context
    // needs its window.
    for (int n : {1, 47})
        ui.m_pInterfaceMenu[n] = CInterfaceMenu();
    ui.m_ServerList = ServerList();
    ui.m_pExplanTexture.reset();
    ui.m_pFont.reset();
    ui.m_pSprite.reset();
    g_pDevice = nullptr;
    device.reset();
    plat::QuitVideo();
}
BENCHMARK(BM_RenderServerSelect)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Window n made in code: one 512 x 512 texture, nControls controls of 32 x 32
// in rows of 8 from (x, y), their screen rectangles set.
void MakeGridWindow(plat::GfxDevice& device, int n, float x, float y, int nControls) {
    // Control 0 is the 256 x 420 panel at (x, y), and control i sits in column i % 8 of row i / 8.
    // The panel uses up index 0, so the grid's first cell has no control: control 1 is at x + 32,
    // control 8 at (x, y + 32).
    CInterfaceMenu& w = g_InterfaceManager.m_pInterfaceMenu[n];
    w = CInterfaceMenu();
    w.m_Textures[0].m_pTexture = device.CreateTexture(512, 512, plat::GfxFormat::A8R8G8B8);
    w.m_nTextureCount = 1;
    w.m_nControlCount = static_cast<uint32_t>(nControls);
    for (int i = 0; i < nControls; ++i) {
        MenuControl& c = w.m_Controls[i];
        c.m_fScaleX = c.m_fScaleY = 1.0f;
        // Entries 0 and 1 keep their default. The screen rectangle below adds entries 2 and 3 as
        // width and height, which is right only while the source starts at (0, 0).
        c.m_rcSource[2] = i == 0 ? 256 : 32;
        c.m_rcSource[3] = i == 0 ? 420 : 32;
        c.m_fX = x + (i == 0 ? 0.0f : static_cast<float>(32 * (i % 8)));
        c.m_fY = y + (i == 0 ? 0.0f : static_cast<float>(32 * (i / 8)));
        // For window 5 at (0, 640), control 20 is in column 4 of row 2, so its rectangle is 128,
        // 704, 160, 736.
        const int32_t rc[4] = {static_cast<int>(c.m_fX), static_cast<int>(c.m_fY),
                               static_cast<int>(c.m_fX) + c.m_rcSource[2],
                               static_cast<int>(c.m_fY) + c.m_rcSource[3]};
        std::memcpy(c.m_rcScreen, rc, sizeof(rc));
    }
    w.m_bShown = 1;
}

// All items, windows and money values are set before the loop, so a frame pays only for the
// counter updates and the drawing.
void BM_RenderItemWindows(benchmark::State& state) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    plat::WindowParams params;
    params.title = "item windows bench";
    params.width = kW;
    params.height = kH;
    if (!plat::CreateMainWindow(params)) {
        state.SkipWithError("no video driver");
        return;
    }
    std::unique_ptr<plat::GfxDevice> device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kW, kH});
    if (!device) {
        state.SkipWithError("no GL context");
        plat::QuitVideo();
        return;
    }
    g_pDevice = device.get();
    g_App.m_nResolutionIndex = 2;
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_pSprite = device->CreateSprite();
    ui.m_pFont = device->CreateFont({plat::Cp949FromUtf8("굴림"), 12, plat::kFontNormal});
    for (auto& t : ui.m_pInvenTex)
        t = device->CreateTexture(32, 32, plat::GfxFormat::A8R8G8B8);

    // The item table: 10,000 records, icons for the codes the windows show.
    constexpr int kRecords = 10000, kShown = 200;
    ui.m_nItemIndexCount = kRecords;
    ui.m_pItemIndex = std::make_unique<ItemIndexRecord[]>(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        ItemIndexRecord& r = ui.m_pItemIndex[i];
        // Codes run without gaps from 0x10000000, so a code's offset is its record index. nextCode
        // below depends on this.
        r.code = 0x10000000 + i;
        r.jobClass = -1;
        CopyCp(r.name, sizeof(r.name) - 1, "시험 물건 " + std::to_string(i));
        r.bIconMissing = 1;
        // Every 50th record (10000 / 200) gets its own icon texture: records 0, 50, up to 9950.
        if (i % (kRecords / kShown) == 0) {
            r.pIcon = device->CreateTexture(32, 32, plat::GfxFormat::A8R8G8B8);
            r.bIconMissing = 0;
        }
    }
    // Built only now that every record has its code.
    ui.m_ItemLookup.Build(ui.m_pItemIndex.get(), kRecords);
    int k = 0;
    // Walks the codes that have icons and wraps after 200: k = 1 gives offset 50, k = 199 gives
    // 9950, k = 200 gives 0 again. The windows below take 156 items, so no code repeats.
    const auto nextCode = [&] { return 0x10000000 + (k++ % kShown) * (kRecords / kShown); };
    const auto fill = [&](CItemSlot& slot, int x, int y) {
        // A braced list is evaluated left to right, so k has already been advanced when it is read
        // as the second value: the first item gets offset 0 and the value 1, never 0.
        slot.m_Item = {nextCode(), k, 0, 100, 0, 0, 0};
        slot.m_nX = x;
        slot.m_nY = y;
    };

    ui.m_nScreenMode = 6;
    MakeGridWindow(*device, 5, 0.0f, 640.0f, 72);
    MakeGridWindow(*device, 6, 760.0f, 100.0f, 25);
    MakeGridWindow(*device, 21, 20.0f, 100.0f, 10);
    // Rows of eight, 30 pixels apart: slot 9 is in column 1 of row 1, at (800, 230).
    for (int i = 0; i < 48; ++i)
        fill(ui.m_Inventory[0].slots[i], 770 + 30 * (i % 8), 200 + 30 * (i / 8));
    ui.m_Inventory[0].flag = 1;
    for (int i = 0; i < 10; ++i)
        fill(ui.m_Equipment[0].slots[i], 770 + 30 * (i % 5), 120 + 34 * (i / 5));
    for (int i = 0; i < 2; ++i)
        fill(ui.m_BoosterSlots.slots[i], 930 + 34 * i, 120);
    for (int i = 0; i < 96; ++i)
        fill(ui.m_Warehouse[0].slots[i], 30 + 30 * (i % 8), 140 + 30 * (i / 8));
    ui.m_Warehouse[0].flag = 1;
    ui.m_bInventoryOpen[0] = ui.m_bInventoryOpen[1] = 1;
    CDigitCounterSet& counters = ui.m_DigitCounters;
    for (auto& strip : counters.m_pStrips)
        strip = device->CreateTexture(16, 128, plat::GfxFormat::A8R8G8B8);
    counters.m_A.Init(7);
    counters.m_B.Init(7);
    counters.m_C.Init(13);
    counters.m_D.Init(13);
    // The strips were assigned directly above, so the flag is set by hand as well.
    counters.m_bLoaded = 1;
    ui.m_pInterfaceMenu[5].m_Controls[20].m_nPressed = 1;
    ui.m_Status.dwMoney = 123456789;
    ui.m_nStorageMoney = 987654;
    ui.m_nGauge1Cur = ui.m_nGauge1Max = 500;
    ui.m_nGauge2Cur = ui.m_nGauge2Max = 300;
    ui.m_nProgress = 123456789012LL;
    ui.m_nProgressNext = 999999999999LL;
    // The hovered inventory item's tooltip.
    ui.m_nTooltipKind = 2;
    // Slot 9 was the tenth one filled, so it holds offset 450, a record with an icon.
    // SetTooltipItem runs once here, outside the timing.
    ui.m_nHoverItemSlot = 9;
    ui.SetTooltipItem();

    uint32_t dwNow = 1000000;
    for (auto _ : state) {
        StoreFrameTime(dwNow += 16);
        // Every digit rolls all the time.
        counters.m_A.SetValue64(dwNow);
        // A step of 16 divided by 3 moves this counter by 5 or 6 a frame, out of step with the
        // others.
        counters.m_B.SetValue64(dwNow / 3);
        counters.m_C.SetValue64(dwNow);
        // The LL factor makes the product 64 bits wide, so it does not wrap where a 32-bit one
        // would.
        counters.m_D.SetValue64(dwNow * 7LL);
        device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
        // The counter updates above run for argument 0 too, so subtracting the baseline leaves the
        // cost of RenderInterface alone.
        if (state.range(0) != 0)
            ui.RenderInterface();
        device->EndScene();
        device->Present(nullptr, nullptr);
    }
    state.counters["draws"] = device->LastFrameCounts().draws;
    state.counters["changes"] = device->LastFrameCounts().stateChanges;

    // The windows, digit strips, item icons, inventory textures, font and sprite all hang on
    // global objects, so they are released while the device that made them still exists.
    for (int n : {5, 6, 21})
        ui.m_pInterfaceMenu[n] = CInterfaceMenu();
    ui.m_nScreenMode = 0;
    ui.ClearInventoryPages();
    ui.ClearWarehousePages();
    ui.m_BoosterSlots.ClearGrid();
    counters.Release();
    ui.ReleaseItemTable();
    for (auto& t : ui.m_pInvenTex)
        t.reset();
    ui.m_pFont.reset();
    ui.m_pSprite.reset();
    g_pDevice = nullptr;
    device.reset();
    plat::QuitVideo();
}
BENCHMARK(BM_RenderItemWindows)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
