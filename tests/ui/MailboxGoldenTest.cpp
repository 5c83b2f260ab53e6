// The mailbox (window 49) on the sample folder, drawn by the interface
// render on the GL backend (headless, 1024 x 768): twelve letters, the ten
// newest shown, unread titles green, read ones black with their days left,
// each row's marks by what the letter holds, Korean and Latin names.
// Compared with tests/ui/golden/mailbox.png (VERHOLT_UPDATE_GOLDEN=1
// writes it anew).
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
#include "ui/InterfaceManager.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Sets up a real device, sprite and font around the global interface manager, fills the letter
// list by hand, and compares the pixels read back after two frames with a stored picture. The
// fixture owns the device and temporary folder, while the interface reaches them through globals,
// so TearDown has to put those globals back for later tests. Frame times are set by hand, which
// keeps the clock from changing the picture.
constexpr int kMailboxW = 1024, kMailboxH = 768;

class MailboxGoldenTest : public ::testing::Test {
protected:
    // Each step needs the one before it: the device needs the window, and the sprite and font come
    // from the device. A failed ASSERT leaves SetUp at once and skips the test body, but gtest
    // still runs TearDown.
    void SetUp() override {
        ASSERT_TRUE(fixtures::OpenHeadlessWindow("mailbox golden test", kMailboxW, kMailboxH));
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kMailboxW, kMailboxH});
        ASSERT_TRUE(device) << "no GL context";
        dir = fixtures::MakeTempFolder("verholt-mailbox");
        ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
        g_pDevice = device.get();
        savedScreen = g_App.m_nResolutionIndex;
        g_App.m_nResolutionIndex = 2;
        StoreFrameTime(1000000);
        CInterfaceManager& ui = g_InterfaceManager;
        // Equal to the frame time stored above, so the first drawn frame, at 1000016, is 16 past
        // it.
        ui.m_dwLastFrameTime = 1000000;
        ui.m_pSprite = device->CreateSprite();
        ui.m_pFont = device->CreateFont({plat::Cp949FromUtf8("굴림"), 12, plat::kFontNormal});
        ASSERT_TRUE(ui.m_pFont);
        ui.m_pInterfaceMenu[49].Create("", 49);
        CInterfaceMenu& w = ui.m_pInterfaceMenu[49];
        // More than 46 means that controls 0 to 46 at least were loaded; an empty menu stops the
        // test here.
        ASSERT_GT(w.m_nControlCount, 46u);
        for (uint32_t c = 0; c < w.m_nControlCount; ++c)
            w.CalcControlRect(static_cast<int>(c));
        ui.m_nScreenMode = 6;
    }
    void TearDown() override {
        CInterfaceManager& ui = g_InterfaceManager;
        for (int n = 0; n < CInterfaceManager::kWindowCount; ++n)
            ui.m_pInterfaceMenu[n] = CInterfaceMenu();
        ui.m_nScreenMode = 0;
        ui.m_ListWindows = ListWindows{};
        ui.Reset();
        // The font and sprite were created by the device, so they are released before it.
        ui.m_pFont.reset();
        ui.m_pSprite.reset();
        g_FileManager.CloseAll();
        g_pDevice = nullptr;
        device.reset();
        plat::QuitVideo();
        g_App.m_nResolutionIndex = savedScreen;
        std::error_code ec;
        // Still empty when SetUp stopped before making the folder.
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }

    // Sole owner; g_pDevice only borrows the pointer.
    std::unique_ptr<plat::GfxDevice> device;
    std::filesystem::path dir;
    int savedScreen = 0;
};

TEST_F(MailboxGoldenTest, TheTenNewestOfTwelveLetters) {
    CInterfaceManager& ui = g_InterfaceManager;
    const std::string senders[] = {plat::Cp949FromUtf8("대장장이"), "Postman", plat::Cp949FromUtf8("상인")};
    const std::string titles[] = {plat::Cp949FromUtf8("주문하신 검입니다"), "Your order",
                                  plat::Cp949FromUtf8("안녕하세요")};
    // The remainders vary the rows: i = 0 gives id 901, title number 1 and values 0, 1, 30; i = 11
    // gives id 912, number 12 and values 1, 3, 19.
    for (int i = 0; i < 12; ++i) {
        ListWindowEntry& e = ui.m_ListWindows.entries[i];
        e.nId = 901 + i;
        const std::string& sender = senders[i % 3];
        const std::string title = titles[i % 3] + " " + std::to_string(i + 1);
        std::strncpy(e.szText1, sender.c_str(), sizeof(e.szText1) - 1);
        std::strncpy(e.szText2, title.c_str(), sizeof(e.szText2) - 1);
        e.nValue = i % 2;
        e.byValue1 = static_cast<uint8_t>(i % 3 + 1);
        e.byValue2 = static_cast<uint8_t>(30 - i);
    }
    ui.m_ListWindows.nEntryCount = 12;
    ui.OpenWindow(49);
    ASSERT_TRUE(ui.IsWindowShown(49));

    std::vector<uint32_t> px;
    // Each pass clears the target, so only the second frame, at 1000032, is compared.
    for (int frame = 0; frame < 2; ++frame) {
        StoreFrameTime(1000000 + 16 * static_cast<uint32_t>(frame + 1));
        device->Clear(plat::kClearTarget, 0xFF707C88u, 1.0f, 0);
        ASSERT_EQ(device->BeginScene(), plat::kOk);
        ui.RenderInterface();
        ASSERT_EQ(device->EndScene(), plat::kOk);
    }
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    ASSERT_EQ(px.size(), static_cast<size_t>(kMailboxW * kMailboxH));
    fixtures::MatchGoldenImage(
        px, kMailboxW, kMailboxH,
        std::filesystem::path(VERHOLT_SOURCE_DIR) / "tests" / "ui" / "golden" / "mailbox.png", 24, 0.003);
}

} // namespace
