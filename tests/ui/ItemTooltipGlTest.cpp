// The item tooltip of a sample item drawn headless on the OpenGL device near
// the right edge of the screen: the box opens left of the cursor and its
// lines are glyph pixels inside it. The picture is kept beside the build as
// "screenshots/item_tooltip.png".
#include "TextTablesFixture.h"
#include "fixtures/HeadlessWindow.h"

#include "app/ClientApp.h"
#include "platform/GfxDevice.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "platform/GfxTexture.h"
#include "platform/Image.h"
#include "platform/Window.h"
#include "ui/InterfaceManager.h"
#include "ui/ItemTooltip.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using texttest::Cp;

constexpr int kGlW = 800, kGlH = 600;
constexpr uint32_t kGlBackground = 0xFF206040u;
constexpr int kGlSword = 0x10003005;

// The interface manager is a global that outlives the test, while the window and the device belong
// to this fixture. SetUp opens them, the test hangs its font, sprite and texture on the manager,
// and TearDown takes everything back off.
class ItemTooltipGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VERHOLT_GFX", "gl", 1);
        // A failed ASSERT leaves SetUp at once and the test body is skipped, but TearDown still
        // runs, so it has to cope with a device that was never created.
        ASSERT_TRUE(fixtures::OpenHeadlessWindow("item tooltip test", kGlW, kGlH))
            << "no window for an OpenGL context";
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kGlW, kGlH});
        ASSERT_NE(device, nullptr) << "no OpenGL context";
        texttest::ResetInterfaceTexts();
    }
    void TearDown() override {
        CInterfaceManager& ui = g_InterfaceManager;
        // Font, sprite and texture came from the device, so the manager drops them before
        // device.reset() below, and the video system is shut down last.
        ui.m_pFont.reset();
        ui.m_pSprite.reset();
        ui.m_pBackTex.reset();
        ui.ReleaseItemTable();
        for (CInventoryPage& page : ui.m_Inventory)
            page = {};
        ui.m_nTooltipKind = -1;
        ui.m_TooltipItem = {};
        texttest::ResetInterfaceTexts();
        device.reset();
        plat::QuitVideo();
    }

    std::unique_ptr<plat::GfxDevice> device;
};

TEST_F(ItemTooltipGlTest, TheTooltipOfASampleItemOpensLeftOfTheCursorNearTheRightEdge) {
    // A sword of price 1000 with one attribute and a Korean explanation.
    std::string line = Cp("연습용 장검") + "\t" + std::to_string(kGlSword) + "\t0\t10\t0\t25";
    // Columns count from 1. The six fields above fill 1 to 6, this loop 7 to 20, the price lands
    // in 21, the -1 in 26, and the explanation in 41 after the second loop and two more zeros.
    for (int column = 7; column <= 20; ++column)
        line += "\t0";
    line += "\t1000\t0\t0\t0\t0\t-1";
    for (int column = 27; column <= 38; ++column)
        line += "\t0";
    line += "\t0\t0\t" + Cp("가볍고 잘 드는 연습용 검이다.") + "\r\n";
    texttest::TempArchive pack({{"interface\\item\\Item_Index.dat", "// items\r\n1\r\n" + line}});
    ASSERT_TRUE(pack.Ok());
    CInterfaceManager& ui = g_InterfaceManager;
    ASSERT_TRUE(ui.Open_Item(""));
    std::snprintf(ui.m_InterfaceStrTable.szShort[3], 32, "%s", Cp("직업").c_str());
    std::snprintf(ui.m_InterfaceStrTable.szShort[4], 32, "%s", Cp("필요 레벨").c_str());
    std::snprintf(ui.m_InterfaceStrTable.szShort[8], 32, "%s", Cp("공격력").c_str());
    std::snprintf(ui.m_InterfaceStrTable.szShort[19], 32, "%s", Cp("가격").c_str());

    ui.m_pSprite = device->CreateSprite();
    ui.m_pFont = device->CreateFont({Cp("굴림"), 12, plat::kFontNormal});
    ui.m_pBackTex = device->CreateTexture(1, 1, plat::GfxFormat::A8R8G8B8);
    ASSERT_NE(ui.m_pFont, nullptr);
    ASSERT_NE(ui.m_pBackTex, nullptr);
    // The box is this single white texel stretched to size, so the colour read back at its corners
    // is the tint it was drawn with.
    ui.m_pBackTex->Fill(0xFFFFFFFFu);
    g_App.m_nResolutionIndex = 0;

    ItemRecord r;
    r.nItemCode = kGlSword;
    r.nSerial = 1;
    ui.PutInventoryItem(r);
    // The item goes into slot 0 first, then hover slot and kind are set, because SetTooltipItem
    // uses them to find the item it takes over.
    ui.m_nHoverItemSlot = 0;
    ui.m_nTooltipKind = 2;
    ui.SetTooltipItem();
    ui.m_ptMouse = {700, 200};
    const int lines = ui.GetItemSlotByKey(kGlSword, 1).CountTooltipLines();
    // A box right of the cursor would span 700 + 30 to 910, past the 800 pixel screen, so it opens
    // at 700 - 180 = 520 and ends at the cursor. Its top is 200 + 40.
    const int left = 700 - 180, top = 240, right = left + 180, bottom = top + 15 * lines + 15;

    ASSERT_EQ(device->Clear(plat::kClearTarget, kGlBackground, 1.0f, 0), plat::kOk);
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    ASSERT_EQ(ui.m_pSprite->Begin(), plat::kOk);
    BuildItemTooltip();
    ASSERT_EQ(ui.m_pSprite->End(), plat::kOk);
    ASSERT_EQ(device->EndScene(), plat::kOk);
    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    ASSERT_EQ(px.size(), static_cast<size_t>(kGlW * kGlH));
    // Pixels lie row after row from the top left. The mask drops alpha, so comparisons look at
    // red, green and blue alone.
    const auto at = [&](int x, int y) { return px[static_cast<size_t>(y * kGlW + x)] & 0xFFFFFFu; };

    std::vector<uint8_t> png;
    std::string error;
    // The picture is written before the pixel checks, so a failed expectation still leaves an
    // image to look at.
    ASSERT_TRUE(plat::EncodePngRgb(px.data(), kGlW, kGlH, png, error)) << error;
    const std::filesystem::path shot =
        std::filesystem::path(VERHOLT_BINARY_DIR) / "screenshots" / "item_tooltip.png";
    std::filesystem::create_directories(shot.parent_path());
    std::ofstream(shot, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

    // The box's colour fills its corners; right of the cursor lies the background.
    for (auto [x, y] : {std::pair{left + 1, top + 1}, {right - 2, bottom - 2}, {left + 1, bottom - 2}})
        EXPECT_EQ(at(x, y), 0x000032u) << x << "," << y;
    // The first probe lies two pixels left of the box. The second lies inside the area a box
    // opened at (730, 240) would have covered.
    EXPECT_EQ(at(left - 2, top + 5), kGlBackground & 0xFFFFFFu);
    EXPECT_EQ(at(730, 250), kGlBackground & 0xFFFFFFu) << "nothing where a box right of the cursor would be";

    // Light glyph pixels: the name in the first rows, lines below it, none outside the box.
    const auto light = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t p = at(x, y);
                // A pixel is light when red and green both exceed 160. The background has 32 and
                // 96 there and the box 0 and 0, so neither is counted.
                n += (p >> 16 & 0xFF) > 0xA0 && (p >> 8 & 0xFF) > 0xA0 ? 1 : 0;
            }
        return n;
    };
    // The name's row is the 15 pixels from top + 7, and the other lines start at top + 22. The 9
    // pixel inset keeps the box's edges out of the count.
    EXPECT_GT(light(left + 9, top + 7, right - 9, top + 22), 40) << "the name";
    EXPECT_GT(light(left + 9, top + 22, right - 9, bottom), 200) << "the lines";
    EXPECT_EQ(light(0, 0, left, kGlH), 0);
    EXPECT_EQ(light(right, 0, kGlW, kGlH), 0);
}

} // namespace
