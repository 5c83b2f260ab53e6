// The inventory window over the main bar on the sample folder, drawn by the
// interface render on the GL backend (headless, 1024 x 768): items of every
// size, a refused item on red, an item on sale on its dark tint, the worn
// equipment, the booster counters and the money. Compared with
// tests/ui/golden/inventory.png (VERHOLT_UPDATE_GOLDEN=1 writes it anew).
#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "fixtures/GoldenImage.h"
#include "fixtures/HeadlessWindow.h"
#include "fixtures/SampleFolder.h"
#include "fixtures/TempFolder.h"
#include "pack/FileManager.h"
#include "platform/GfxDevice.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "platform/TextEncoding.h"
#include "platform/Window.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/MenuTexture.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kInventoryW = 1024, kInventoryH = 768;
constexpr int kInventoryWindows[] = {5, 6};

// The fixture fills the global interface manager with just enough real state to draw windows 5 and
// 6, and undoes it afterwards because that manager outlives the test. GoogleTest runs TearDown
// even when SetUp skips or fails an assertion, so the cleanup has to cope with members that were
// never filled.
class InventoryGoldenTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fixtures::OpenHeadlessWindow("inventory golden test", kInventoryW, kInventoryH))
            GTEST_SKIP() << "no video driver";
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kInventoryW, kInventoryH});
        if (!device)
            GTEST_SKIP() << "no GL context";
        dir = fixtures::MakeTempFolder("verholt-inventory");
        ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
        // The global only borrows the device, which the fixture's unique_ptr owns. TearDown
        // therefore nulls the global before it destroys the device.
        g_pDevice = device.get();
        savedScreen = g_App.m_nResolutionIndex;
        g_App.m_nResolutionIndex = 2;
        // The clock is fixed, and the last frame time below gets the same value, so no time has
        // passed when drawing starts and the picture does not depend on the real clock.
        StoreFrameTime(1000000);
        CInterfaceManager& ui = g_InterfaceManager;
        ui.m_dwLastFrameTime = 1000000;
        ui.m_pSprite = device->CreateSprite();
        // The face name is written here in UTF-8 and converted to code page 949 for the font call.
        ui.m_pFont = device->CreateFont({plat::Cp949FromUtf8("굴림"), 12, plat::kFontNormal});
        ASSERT_TRUE(ui.m_pFont);
        ui.m_pInvenTex[0] =
            LoadPackTexture("Interface\\Etc\\BlueInvenTex.tga", plat::kImageFilterTriangle, 0xFF000000u);
        ui.m_pInvenTex[1] =
            LoadPackTexture("Interface\\Etc\\RedInvenTex.tga", plat::kImageFilterTriangle, 0xFF000000u);
        ASSERT_TRUE(ui.m_pInvenTex[0] && ui.m_pInvenTex[1]);
        ASSERT_TRUE(ui.Open_Item(""));
        ASSERT_EQ(ui.m_DigitCounters.Load(), plat::kOk);
        for (int n : kInventoryWindows) {
            ui.m_pInterfaceMenu[n].Create("", n);
            CInterfaceMenu& w = ui.m_pInterfaceMenu[n];
            ASSERT_GT(w.m_nControlCount, 0u) << n;
            for (uint32_t c = 0; c < w.m_nControlCount; ++c)
                w.CalcControlRect(static_cast<int>(c));
        }
        ui.m_Status = {};
        ui.m_Status.nLevel = 12;
        // Four initialisers for seven elements: the language zeroes the rest, so the copy writes
        // 20, 20, 20 and four zeros.
        const int32_t stats[7] = {20, 20, 20, 0};
        std::copy(stats, stats + 7, ui.m_StatusValues);
        g_Pc.m_MyEntry.nJob = 0;
        g_Pc.m_MyEntry.nIndex = 0;
        g_HorseList.m_nCurrent = -1;
        ui.m_nScreenMode = 6;
    }
    void TearDown() override {
        CInterfaceManager& ui = g_InterfaceManager;
        // Windows, counters, textures, font and sprite are all let go before device.reset() below,
        // while the device they were made with still exists.
        for (int n = 0; n < CInterfaceManager::kWindowCount; ++n)
            ui.m_pInterfaceMenu[n] = CInterfaceMenu();
        ui.m_nScreenMode = 0;
        ui.ClearInventoryPages();
        ui.m_BoosterSlots.ClearGrid();
        ui.m_PrivateShop.m_nShopItemSerial = 0;
        ui.m_Status = {};
        std::fill(std::begin(ui.m_StatusValues), std::end(ui.m_StatusValues), 0);
        ui.Reset();
        ui.m_DigitCounters.Release();
        ui.ReleaseItemTable();
        for (auto& t : ui.m_pInvenTex)
            t.reset();
        ui.m_pFont.reset();
        ui.m_pSprite.reset();
        g_FileManager.CloseAll();
        g_pDevice = nullptr;
        device.reset();
        plat::QuitVideo();
        g_App.m_nResolutionIndex = savedScreen;
        // With an error_code, remove_all reports a failure instead of throwing, so a leftover
        // folder cannot fail the test. The path is empty when SetUp skipped before making the
        // folder, and then nothing is removed.
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }

    std::unique_ptr<plat::GfxDevice> device;
    std::filesystem::path dir;
    int savedScreen = 0;
};

TEST_F(InventoryGoldenTest, ItemsCountersAndMoneyOverTheMainBar) {
    CInterfaceManager& ui = g_InterfaceManager;
    // Window 5 is shown by setting its flag directly, while window 6 goes through OpenWindow, the
    // path whose effects the next lines adjust and check.
    ui.m_pInterfaceMenu[5].m_bShown = 1;
    ui.OpenWindow(6);
    ui.CloseWindow(90); // the strip has no picture in the sample
    ASSERT_TRUE(ui.IsWindowShown(6));
    // A potion, the sword, the long bow (three wide), a shield (two by two),
    // a dagger on sale, a refused staff (job 4) and a refused great sword
    // (level 30).
    struct Item {
        int code, serial, position;
    };
    // Positions count eight cells to a row, so 16 is row 2, column 0, 18 is row 2, column 2, and
    // 24 and 26 lie one row lower. The gaps leave room for the items that cover several cells.
    const Item items[] = {{0x10009D00, 1, 0},  {0x10001000, 2, 1},  {0x10002000, 3, 2}, {0x10003400, 4, 16},
                          {0x10000100, 5, 18}, {0x10001500, 6, 24}, {0x10011000, 7, 26}};
    for (const Item& i : items)
        ui.PutInventoryItem({i.code, i.serial, i.position, 100, 0, 0, 0});
    // The item on sale is named by its serial: 5 is the dagger at position 18.
    ui.m_PrivateShop.m_nShopItemSerial = 5;
    // The worn sword and shield; a booster in the first slot.
    ui.m_Equipment[0].slots[6].m_Item = {0x10001000, 8, 6, 100, 0, 0, 0};
    ui.SetEquipSlotPosition(0, 6);
    ui.m_Equipment[0].slots[7].m_Item = {0x10003400, 9, 7, 100, 0, 0, 0};
    ui.SetEquipSlotPosition(0, 7);
    ui.m_BoosterSlots.slots[0].m_Item = {0x10009D00, 10, 0, 100, 0, 0, 0};
    ui.SetBoosterSlotPosition(0);
    // The values are set first and jumped to afterwards, so that the counters show 1234 and 56 at
    // once.
    ui.m_DigitCounters.m_A.SetValue64(1234);
    ui.m_DigitCounters.m_B.SetValue64(56);
    ui.m_DigitCounters.m_A.JumpToTarget();
    ui.m_DigitCounters.m_B.JumpToTarget();
    ui.m_Status.dwMoney = 1234567;
    ui.m_nGauge1Cur = 80;
    ui.m_nGauge1Max = 120;
    ui.m_nGauge2Cur = 30;
    ui.m_nGauge2Max = 60;
    ui.m_nProgress = 300;
    ui.m_nProgressNext = 1200;

    std::vector<uint32_t> px;
    // Two frames are drawn, at times 1000016 and 1000032. Only the second is compared, since the
    // read-back comes after the loop.
    for (int frame = 0; frame < 2; ++frame) {
        StoreFrameTime(1000000 + 16 * static_cast<uint32_t>(frame + 1));
        // Each frame starts from the same opaque colour, so pixels the interface leaves alone have
        // a known value in the golden image.
        device->Clear(plat::kClearTarget, 0xFF707C88u, 1.0f, 0);
        ASSERT_EQ(device->BeginScene(), plat::kOk);
        ui.RenderInterface();
        ASSERT_EQ(device->EndScene(), plat::kOk);
    }
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    // The size is asserted before the comparison: one 32-bit value per pixel, 1024 * 768 = 786432
    // in all.
    ASSERT_EQ(px.size(), static_cast<size_t>(kInventoryW * kInventoryH));
    fixtures::MatchGoldenImage(
        px, kInventoryW, kInventoryH,
        std::filesystem::path(VERHOLT_SOURCE_DIR) / "tests" / "ui" / "golden" / "inventory.png", 24, 0.003);
}

} // namespace
