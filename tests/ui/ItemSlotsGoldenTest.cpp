// The sample folder's item icons drawn in a row of slots with their
// backgrounds on the GL backend (headless): usable and refused items, the
// held item, an item set aside by another window, the wider slots of mode 2,
// and held items at cursor size. Compared with tests/ui/golden/item_slots.png
// (VERHOLT_UPDATE_GOLDEN=1 writes it anew).
#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "fixtures/GoldenImage.h"
#include "fixtures/HeadlessWindow.h"
#include "fixtures/SampleFolder.h"
#include "fixtures/TempFolder.h"
#include "pack/FileManager.h"
#include "platform/GfxDevice.h"
#include "platform/GfxSprite.h"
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

constexpr int kSlotsW = 640, kSlotsH = 160;
constexpr uint32_t kGround = 0xFF707C88u;

class ItemSlotsGoldenTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fixtures::OpenHeadlessWindow("item slots golden test", kSlotsW, kSlotsH))
            GTEST_SKIP() << "no video driver";
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kSlotsW, kSlotsH});
        if (!device)
            GTEST_SKIP() << "no GL context";
        dir = fixtures::MakeTempFolder("verholt-item-slots");
        ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
        g_pDevice = device.get();
        CInterfaceManager& ui = g_InterfaceManager;
        ui.m_pSprite = device->CreateSprite();
        ui.m_pInvenTex[0] =
            LoadPackTexture("Interface\\Etc\\BlueInvenTex.tga", plat::kImageFilterTriangle, 0xFF000000u);
        ui.m_pInvenTex[1] =
            LoadPackTexture("Interface\\Etc\\RedInvenTex.tga", plat::kImageFilterTriangle, 0xFF000000u);
        ASSERT_TRUE(ui.m_pInvenTex[0] && ui.m_pInvenTex[1]);
        ASSERT_TRUE(ui.Open_Item(""));
        ui.m_Status = {};
        ui.m_Status.nLevel = 12;
        const int32_t stats[7] = {20, 20, 20, 0};
        std::copy(stats, stats + 7, ui.m_StatusValues);
        g_Pc.m_MyEntry.nJob = 0;
        g_HorseList.m_nCurrent = -1;
        g_App.m_Settings.bySysMouse = 0; // cursor pictures of the icons' own size
    }
    void TearDown() override {
        g_App.m_Settings.bySysMouse = 1;
        CInterfaceManager& ui = g_InterfaceManager;
        ui.m_TradeOwn = {};
        ui.m_HeldItem = {};
        ui.m_Status = {};
        std::fill(std::begin(ui.m_StatusValues), std::end(ui.m_StatusValues), 0);
        ui.ReleaseItemTable();
        for (auto& t : ui.m_pInvenTex)
            t.reset();
        ui.m_pSprite.reset();
        g_FileManager.CloseAll();
        g_pDevice = nullptr;
        device.reset();
        plat::QuitVideo();
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }

    std::unique_ptr<plat::GfxDevice> device;
    std::filesystem::path dir;
};

TEST_F(ItemSlotsGoldenTest, SampleIconsInARowOfSlots) {
    CInterfaceManager& ui = g_InterfaceManager;
    struct Shown {
        int code, serial, mode;
        int x, y;
    };
    // Row 1, mode 0: a potion, the worn sword, the long bow (three wide), a
    // shield (two by two, half size), the held dagger, a traded ring, a
    // refused staff (job 4), a refused great sword (level 30), horse gear
    // without a horse. Row 2: mode 2 slots (31 pixels), mode 3 with the held
    // item.
    const Shown shown[] = {
        {0x10009D00, 1, 0, 10, 12},  {0x10001000, 2, 0, 50, 12},   {0x10002000, 3, 0, 122, 12},
        {0x10003400, 4, 0, 226, 12}, {0x10000100, 5, 0, 266, 12},  {0x1000B100, 6, 0, 338, 12},
        {0x10001500, 7, 0, 378, 12}, {0x10011000, 8, 0, 482, 12},  {0x1000C001, 9, 0, 586, 12},
        {0x10009D01, 10, 2, 10, 60}, {0x100F9F14, 11, 2, 50, 60},  {0x10004300, 12, 2, 90, 60},
        {0x10000100, 5, 3, 130, 60}, {0x10009F23, 13, 2, 202, 60}, {0x100D9F19, 14, 2, 242, 60},
    };
    ui.m_HeldItem.m_Item = {0x10000100, 5, 0, 100, 0, 0, 0};
    ui.m_TradeOwn.slots[0].m_Item = {0x1000B100, 6, 0, 100, 0, 0, 0};

    ASSERT_EQ(device->Clear(plat::kClearTarget, kGround, 1.0f, 0), plat::kOk);
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    ASSERT_EQ(ui.m_pSprite->Begin(), plat::kOk);
    for (const Shown& s : shown) {
        CItemSlot slot = {};
        slot.m_Item = {s.code, s.serial, 0, 100, 0, 0, 0};
        slot.m_nX = s.x;
        slot.m_nY = s.y;
        slot.GetSlotColor(s.mode);
        slot.DrawIcon(1.0f, s.mode);
    }
    // Row 3: held items as the cursor shows them: the icon at 0.49 of a
    // two-by-two item, then the framed cursor pictures.
    const Shown held[] = {{0x10004000, 21, 0, 10, 108},
                          {0x10001000, 22, 1, 60, 108},
                          {0x10004000, 21, 1, 130, 108},
                          {0x10009D00, 23, 1, 200, 108}};
    for (const Shown& s : held) {
        CItemSlot slot = {};
        slot.m_Item = {s.code, s.serial, 0, 100, 0, 0, 0};
        slot.m_nX = s.x;
        slot.m_nY = s.y;
        slot.DrawHeld(1.0f, s.mode, 0);
    }
    ASSERT_EQ(ui.m_pSprite->End(), plat::kOk);
    ASSERT_EQ(device->EndScene(), plat::kOk);
    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    ASSERT_EQ(px.size(), static_cast<size_t>(kSlotsW * kSlotsH));
    const auto at = [&](int x, int y) { return px[static_cast<size_t>(y * kSlotsW + x)] & 0xFFFFFFu; };

    // Between an icon's border and its emblem the key colour is transparent
    // and the slot background shows: blue for usable, red for refused, dark
    // for the traded ring.
    const auto blueish = [](uint32_t p) { return (p & 0xFF) > (p >> 16 & 0xFF) + 40; };
    const auto reddish = [](uint32_t p) { return (p >> 16 & 0xFF) > (p & 0xFF) + 40; };
    EXPECT_TRUE(blueish(at(11, 13))) << std::hex << at(11, 13);
    EXPECT_TRUE(blueish(at(51, 13))) << std::hex << at(51, 13);
    for (int x : {379, 483, 587})
        EXPECT_TRUE(reddish(at(x, 13))) << x << " " << std::hex << at(x, 13);
    for (int shift : {0, 8, 16})
        EXPECT_LT(at(339, 13) >> shift & 0xFF, 0x30u) << std::hex << at(339, 13);
    // Nothing is drawn between the rows.
    EXPECT_EQ(at(5, 100), kGround & 0xFFFFFFu);

    fixtures::MatchGoldenImage(px, kSlotsW, kSlotsH,
                               std::filesystem::path(VERHOLT_SOURCE_DIR) / "tests" / "ui" / "golden" /
                                   "item_slots.png");
}

} // namespace
