// The catalogue (window 81) with a page of the sample's Korean goods, drawn
// by the interface render on the GL backend (headless, 1024 x 768) and
// compared with tests/ui/golden/catalogue.png (VERHOLT_UPDATE_GOLDEN=1
// writes it anew); and the chosen goods' window (82) with a long Korean
// explanation, whose lines stay inside the window.
#include "app/ClientApp.h"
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
#include "ui/windows/ItemIndexRecord.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Draws interface windows into an off-screen GL device and judges them by the pixels read back.
// The fixture opens the headless window and device, loads the sample data and fills the global
// g_InterfaceManager. Each test then marks one window as shown and calls Draw, which returns the
// finished frame for a golden image comparison or a direct pixel count. Because that state lives
// in globals, TearDown has to undo it before the next test runs.
constexpr int kScreenW = 1024, kScreenH = 768;
// Each channel (0x70, 0x7C, 0x88) is above the 0x60 limit of the ink count below, so bare
// background is never taken for text.
constexpr uint32_t kClearColour = 0xFF707C88u;

// The sample goods as the test server lists them: id, category, item code,
// price, label number.
constexpr int32_t kSampleGoods[][5] = {
    {9001, 1, 0x10024101, 300, 0}, {9002, 1, 0x10024102, 1200, 1}, {9003, 1, 0x10026101, 800, 4},
    {9004, 1, 0x10025101, 450, 2}, {9005, 2, 0x10021101, 400, 1},  {9006, 2, 0x10022101, 900, 3},
    {9007, 2, 0x10021102, 950, 0}, {9008, 2, 0x10023501, 600, 5},  {9009, 3, 0x10029C21, 100, 1},
    {9010, 3, 0x10029D21, 150, 2}, {9011, 3, 0x10029D22, 150, 2},  {9012, 3, 0x10029C22, 120, 4},
    {9013, 4, 0x10029E21, 50, 0},  {9014, 4, 0x10029E22, 2500, 3}, {9015, 4, 0x10029E23, 700, 5},
    {9016, 4, 0x10029E24, 80, 1},
};

class CatalogueGoldenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fixtures::OpenHeadlessWindow("catalogue golden test", kScreenW, kScreenH));
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kScreenW, kScreenH});
        ASSERT_TRUE(device) << "no GL context";
        dir = fixtures::MakeTempFolder("verholt-catalogue");
        ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
        g_pDevice = device.get();
        savedScreen = g_App.m_nResolutionIndex;
        g_App.m_nResolutionIndex = 2;
        StoreFrameTime(1000000);
        CInterfaceManager& ui = g_InterfaceManager;
        // The same value as the stored frame time, so the first frame of Draw, at 1000016, lies 16
        // past it.
        ui.m_dwLastFrameTime = 1000000;
        ui.m_pSprite = device->CreateSprite();
        // The source text is UTF-8, so the face name is converted to CP949 bytes first.
        ui.m_pFont = device->CreateFont({plat::Cp949FromUtf8("굴림"), 12, plat::kFontNormal});
        ASSERT_TRUE(ui.m_pFont);
        ui.LoadTextTables();
        ASSERT_TRUE(ui.Open_Item(""));
        for (int n : {81, 82, 83}) {
            ui.m_pInterfaceMenu[n].Create("", n);
            CInterfaceMenu& w = ui.m_pInterfaceMenu[n];
            // Without controls the loop below would do nothing, so a window that failed to load
            // stops the test here and prints its number.
            ASSERT_GT(w.m_nControlCount, 0u) << n;
            for (uint32_t c = 0; c < w.m_nControlCount; ++c)
                w.CalcControlRect(static_cast<int>(c));
        }
        ListWindows& lists = ui.m_ListWindows;
        lists = ListWindows{};
        // Each record goes in at nRecordCount, so the list must have been reset just before; the
        // sixth value is 0 for all 16 goods.
        for (const auto& g : kSampleGoods)
            lists.records[lists.nRecordCount++] = {{g[0], g[1], g[2], g[3], g[4], 0}};
        lists.nValue463 = 1000;
        g_Pc.m_MyEntry.nJob = 0;
        ui.m_nScreenMode = 6;
    }
    // The sprite and font were created from the device, so they are released before it, and
    // g_pDevice is cleared first so that it never points at a destroyed device. GoogleTest also
    // runs this when an assertion in SetUp fails.
    void TearDown() override {
        CInterfaceManager& ui = g_InterfaceManager;
        for (int n = 0; n < CInterfaceManager::kWindowCount; ++n)
            ui.m_pInterfaceMenu[n] = CInterfaceMenu();
        ui.m_nScreenMode = 0;
        ui.m_ListWindows = ListWindows{};
        ui.Reset();
        ui.ReleaseItemTable();
        ui.m_pFont.reset();
        ui.m_pSprite.reset();
        g_FileManager.CloseAll();
        g_pDevice = nullptr;
        device.reset();
        plat::QuitVideo();
        g_App.m_nResolutionIndex = savedScreen;
        std::error_code ec;
        // dir is still empty if SetUp stopped before making the folder. The error_code overload
        // reports a failed removal in ec instead of throwing.
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
    // Renders two frames, at times 1000016 and 1000032. Each starts with a clear, so the pixels
    // returned are those of the second alone, row by row from index 0. The checks are EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    std::vector<uint32_t> Draw() {
        std::vector<uint32_t> px;
        for (int frame = 0; frame < 2; ++frame) {
            StoreFrameTime(1000000 + 16 * static_cast<uint32_t>(frame + 1));
            device->Clear(plat::kClearTarget, kClearColour, 1.0f, 0);
            EXPECT_EQ(device->BeginScene(), plat::kOk);
            g_InterfaceManager.RenderInterface();
            EXPECT_EQ(device->EndScene(), plat::kOk);
        }
        EXPECT_EQ(device->ReadBackBuffer(px), plat::kOk);
        return px;
    }

    std::unique_ptr<plat::GfxDevice> device;
    std::filesystem::path dir;
    int savedScreen = 0;
};

TEST_F(CatalogueGoldenTest, APageOfKoreanGoods) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.OpenWindow(81);
    ASSERT_TRUE(ui.IsWindowShown(81));
    const std::vector<uint32_t> px = Draw();
    // One fewer than the 16 goods listed. Checked before the image, so a wrong line count is
    // reported as a number.
    ASSERT_EQ(ui.m_nCashLinesDrawn, 15);
    fixtures::MatchGoldenImage(
        px, kScreenW, kScreenH,
        std::filesystem::path(VERHOLT_SOURCE_DIR) / "tests" / "ui" / "golden" / "catalogue.png", 24, 0.003);
}

// Window 82 with goods whose explanation is a long Korean text: its four
// wrapped lines are written, and nothing is drawn outside the window.
TEST_F(CatalogueGoldenTest, ChosenGoodsKeepTheirLongTextInsideTheWindow) {
    CInterfaceManager& ui = g_InterfaceManager;
    const int32_t code = 0x10024101;
    const int nIndex = CItemSlot::FindIndex(code);
    // A negative index means the code was not found and must not reach the table access below.
    ASSERT_GE(nIndex, 0);
    // A reference into the loaded table, not a copy, so the text written below changes the table
    // itself.
    ItemIndexRecord& record = ui.m_pItemIndex[nIndex];
    const std::string text = plat::Cp949FromUtf8(
        "가볍고 부드러운 비단으로 지은 겉옷. 입으면 이동 속도가 조금 빨라지고, 비가 와도 젖지 않으며, 밤에는 "
        "은은하게 빛난다.");
    // Strictly less, because the copy below also takes the terminating zero, size() + 1 bytes in
    // all.
    ASSERT_LT(text.size(), sizeof(record.text3));
    std::memcpy(record.text3, text.c_str(), text.size() + 1);
    // Entry 0 is the first row of kSampleGoods, whose item code is the 0x10024101 used here; the
    // two must agree.
    ui.m_nCashChosenEntry = 0;
    ui.m_nCashChosenCode = code;
    ui.m_pInterfaceMenu[82].m_bShown = 1;
    // The quest panels (beside the minimap, their header written) stay out of the picture.
    ui.m_bAvailPanelShown = 0;
    ui.m_bAcceptPanelShown = 0;
    const std::vector<uint32_t> px = Draw();

    // Used as left, top, right, bottom, with right and bottom exclusive.
    const int32_t* rc = ui.m_pInterfaceMenu[82].m_Controls[0].m_rcScreen;
    const int x = static_cast<int>(ui.m_pInterfaceMenu[82].m_Controls[0].m_fX);
    const int y = static_cast<int>(ui.m_pInterfaceMenu[82].m_Controls[0].m_fY);
    ASSERT_GT(rc[2] - rc[0], 200);
    int outside = 0;
    for (int py = 0; py < kScreenH; ++py)
        for (int pxx = 0; pxx < kScreenW; ++pxx) {
            const bool bInside = pxx >= rc[0] && pxx < rc[2] && py >= rc[1] && py < rc[3];
            // The top byte is masked off on both sides, so only colour counts and a differing
            // alpha does not.
            if (!bInside &&
                (px[static_cast<size_t>(py * kScreenW + pxx)] & 0xFFFFFF) != (kClearColour & 0xFFFFFF))
                ++outside;
        }
    EXPECT_EQ(outside, 0) << "pixels drawn outside window 82";
    // Ink on each of the four lines from (x + 95, y + 37 + 13 j), within the window.
    for (int j = 0; j < 4; ++j) {
        int ink = 0;
        for (int py = y + 37 + 13 * j; py < y + 37 + 13 * j + 12; ++py)
            for (int pxx = x + 95; pxx < rc[2]; ++pxx) {
                const uint32_t p = px[static_cast<size_t>(py * kScreenW + pxx)];
                // A pixel is ink only when all three channels are below 0x60, that is, dark.
                ink += (p >> 16 & 0xFF) < 0x60 && (p >> 8 & 0xFF) < 0x60 && (p & 0xFF) < 0x60 ? 1 : 0;
            }
        // At least 31 dark pixels per band, so text left on a single line would fail for the bands
        // beneath it.
        EXPECT_GT(ink, 30) << "line " << j;
    }
}

} // namespace
