// One interface render pass on the GL backend in a headless window at
// 1024 x 768, the frame presented so that the drawing is done: the cash
// shop's catalogue (window 81, a page of fifteen goods with Korean names,
// labels and prices, the balance) and the mailbox (window 49, twelve
// letters). Argument 0 draws the empty frame (clear and present) as the
// baseline; argument 1 adds the pass; argument 2 the pass outside the game
// screen, where the windows draw their pictures alone. Target: the pass
// under 2 ms a frame.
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

void CopyCp(char* pDest, size_t nSize, const std::string& utf8) {
    const std::string cp = plat::Cp949FromUtf8(utf8.c_str());
    std::memcpy(pDest, cp.data(), std::min(cp.size(), nSize));
}

// A control of window w: its source rectangle's size and its place.
void Place(CInterfaceMenu& w, int c, float x, float y, int width, int height) {
    MenuControl& m = w.m_Controls[c];
    m.m_fScaleX = m.m_fScaleY = 1.0f;
    m.m_rcSource[2] = width;
    m.m_rcSource[3] = height;
    m.m_fX = x;
    m.m_fY = y;
    const int32_t rc[4] = {static_cast<int>(x), static_cast<int>(y), static_cast<int>(x) + width,
                           static_cast<int>(y) + height};
    std::memcpy(m.m_rcScreen, rc, sizeof(rc));
}

// Window 81 as the sample lays it out: fifteen tiles of a picture, a buy
// and a gift button in three columns.
void MakeCatalogue(plat::GfxDevice& device, float x0, float y0) {
    CInterfaceMenu& w = g_InterfaceManager.m_pInterfaceMenu[81];
    w = CInterfaceMenu();
    w.m_Textures[0].m_pTexture = device.CreateTexture(1024, 1024, plat::GfxFormat::A8R8G8B8);
    w.m_nTextureCount = 1;
    w.m_nControlCount = 62;
    Place(w, 0, x0, y0, 642, 540);
    Place(w, 1, x0 + 12, y0 + 512, 150, 20);
    Place(w, 2, x0 + 170, y0 + 512, 100, 20);
    Place(w, 3, x0 + 612, y0 + 8, 22, 16);
    Place(w, 4, x0 + 540, y0 + 512, 88, 20);
    for (int i = 0; i < 5; ++i)
        Place(w, 5 + i, x0 + 12 + 70 * static_cast<float>(i), y0 + 34, 66, 18);
    for (int r = 0; r < 15; ++r) {
        const float tx = x0 + 12 + 206 * static_cast<float>(r % 3),
                    ty = y0 + 60 + 88 * static_cast<float>(r / 3);
        Place(w, 10 + 3 * r, tx, ty, 200, 84);
        Place(w, 11 + 3 * r, tx + 140, ty + 62, 54, 17);
        Place(w, 12 + 3 * r, tx + 80, ty + 62, 57, 17);
    }
    for (int c = 55; c < 62; ++c)
        Place(w, c, x0 + 620, y0 + 60 + 20 * static_cast<float>(c - 55), 16, 16);
    w.m_bShown = 1;
}

// Window 49: a panel and ten letter rows 24 pixels apart.
void MakeMailbox(plat::GfxDevice& device, float x0, float y0) {
    CInterfaceMenu& w = g_InterfaceManager.m_pInterfaceMenu[49];
    w = CInterfaceMenu();
    w.m_Textures[0].m_pTexture = device.CreateTexture(512, 512, plat::GfxFormat::A8R8G8B8);
    w.m_nTextureCount = 1;
    w.m_nControlCount = 40;
    Place(w, 0, x0, y0, 300, 320);
    for (int c = 1; c < 40; ++c)
        Place(w, c, x0 + 10, y0 + 30 + 24 * static_cast<float>(c % 12), 280, 22);
    w.m_bShown = 1;
}

void BM_RenderCatalogueAndMailbox(benchmark::State& state) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    plat::WindowParams params;
    params.title = "catalogue render bench";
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
    const char* labels[6] = {"신상품", "인기", "할인", "한정", "추천", "기간제"};
    for (int n = 0; n < 6; ++n)
        CopyCp(ui.m_InterfaceStrTable.szShort[300 + n], 31, labels[n]);
    CopyCp(ui.m_InterfaceStrTable.szShort[318], 31, "캐시");

    // The item table: 1,000 records; the goods' records have icons.
    constexpr int kRecords = 1000, kGoods = 20;
    ui.m_nItemIndexCount = kRecords;
    ui.m_pItemIndex = std::make_unique<ItemIndexRecord[]>(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        ItemIndexRecord& r = ui.m_pItemIndex[i];
        r.code = 0x10020000 + i;
        r.jobClass = -1;
        CopyCp(r.name, sizeof(r.name) - 1, "캐시 물건 " + std::to_string(i));
        r.bIconMissing = 1;
        if (i < kGoods) {
            r.pIcon = device->CreateTexture(32, 32, plat::GfxFormat::A8R8G8B8);
            r.bIconMissing = 0;
        }
    }
    ui.m_ItemLookup.Build(ui.m_pItemIndex.get(), kRecords);
    ListWindows& lists = ui.m_ListWindows;
    lists = ListWindows{};
    for (int i = 0; i < kGoods; ++i)
        lists.records[lists.nRecordCount++] = {
            {9001 + i, 1 + i % 4, 0x10020000 + i, 100 * (i + 1), i % 6, 0}};
    lists.nValue463 = 123456;
    for (int i = 0; i < 12; ++i) {
        ListWindowEntry& e = lists.entries[lists.nEntryCount++];
        e.nId = 100 + i;
        CopyCp(e.szText1, 12, "보낸이" + std::to_string(i));
        CopyCp(e.szText2, 24, "편지 제목 " + std::to_string(i));
        e.byValue2 = static_cast<uint8_t>(i % 2 == 0 ? 5 : 0);
    }

    ui.m_nScreenMode = state.range(0) == 2 ? 1 : 6;
    MakeCatalogue(*device, 328.0f, 180.0f);
    MakeMailbox(*device, 10.0f, 100.0f);

    uint32_t dwNow = 1000000;
    for (auto _ : state) {
        StoreFrameTime(dwNow += 16);
        device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
        if (state.range(0) != 0)
            ui.RenderInterface();
        device->EndScene();
        device->Present(nullptr, nullptr);
    }

    for (int n : {49, 81})
        ui.m_pInterfaceMenu[n] = CInterfaceMenu();
    ui.m_nScreenMode = 0;
    lists = ListWindows{};
    ui.ReleaseItemTable();
    ui.m_pFont.reset();
    ui.m_pSprite.reset();
    g_pDevice = nullptr;
    device.reset();
    plat::QuitVideo();
}
BENCHMARK(BM_RenderCatalogueAndMailbox)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
