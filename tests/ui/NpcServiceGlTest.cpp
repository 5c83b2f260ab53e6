// The shopkeeper's travel list drawn at 1024 x 768 on the GL backend
// (headless): the sample's seven destinations in two columns with their
// prices, the fourth hovered in red, and the close line.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "fixtures/HeadlessWindow.h"
#include "fixtures/SampleFolder.h"
#include "fixtures/TempFolder.h"
#include "pack/FileManager.h"
#include "platform/GfxDevice.h"
#include "platform/Window.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/NpcTalkWindow.h"
#include "ui/windows/TeleportList.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kMenuW = 1024, kMenuH = 768;
constexpr uint32_t kMenuGround = 0xFF5A7048u;

class NpcServiceGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fixtures::OpenHeadlessWindow("npc service test", kMenuW, kMenuH)) << "no video driver";
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kMenuW, kMenuH});
        ASSERT_TRUE(device) << "no GL context";
        dir = fixtures::MakeTempFolder("verholt-npc-service");
        ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
        g_pDevice = device.get();
        m_nSavedScreen = g_App.m_nResolutionIndex;
        g_App.m_nResolutionIndex = 2;
        g_InterfaceManager.LoadTextTables();
    }
    void TearDown() override {
        g_NpcTalk.EndService();
        g_NpcTalk.Release();
        for (TeleportDestinations& set : g_TeleportTable)
            set = TeleportDestinations{};
        g_App.m_nResolutionIndex = m_nSavedScreen;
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
    int m_nSavedScreen = 0;
};

TEST_F(NpcServiceGlTest, SevenDestinationsOneHovered) {
    ASSERT_EQ(g_TeleportList.Load("teleport.dat"), 1);
    ASSERT_EQ(g_TeleportTable[5].byCount, 7);
    CNpcTalkWindow& talk = g_NpcTalk;
    ASSERT_EQ(talk.CreateResources(device.get()), 1);
    talk.m_nNpcKind = 55;
    talk.OnSM_272(1, 5);
    talk.m_wServiceNpcKind = 55;
    talk.m_nServiceHover = 3;
    ASSERT_EQ(talk.m_bServiceOpen, 1);

    ASSERT_EQ(device->Clear(plat::kClearTarget, kMenuGround, 1.0f, 0), plat::kOk);
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    talk.RenderServiceMenu(nullptr);
    ASSERT_EQ(device->EndScene(), plat::kOk);
    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    ASSERT_EQ(px.size(), static_cast<size_t>(kMenuW * kMenuH));
    const auto at = [&](int x, int y) { return px[static_cast<size_t>(y * kMenuW + x)] & 0xFFFFFFu; };
    const auto isRed = [](uint32_t p) {
        return (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) < 60 && (p & 0xFF) < 60;
    };
    // Red and white text pixels in a rectangle of the screen.
    const auto count = [&](int left, int top, int right, int bottom, bool bRed) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += bRed ? isRed(at(x, y)) : at(x, y) == 0xFFFFFFu;
        return n;
    };
    const int x = 257, y = 240;
    EXPECT_EQ(at(100, 100), kMenuGround & 0xFFFFFFu);
    EXPECT_EQ(at(x + 495, y + 130), 0xF0E6CCu) << "the frame's text panel";
    // Lines 0..5 in the left column, 15 px apart from y + 154; line 3 red
    // (its name and its price), the others white.
    for (int i = 0; i < 6; ++i) {
        const int top = y + 154 + 15 * i;
        EXPECT_GT(count(x + 10, top, x + 160, top + 15, i == 3), 20) << "name of line " << i;
        EXPECT_GT(count(x + 160, top, x + 240, top + 15, i == 3), 10) << "price of line " << i;
        if (i != 3) {
            EXPECT_EQ(count(x + 10, top, x + 240, top + 15, true), 0) << "line " << i;
        }
    }
    // Line 6 opens the right column at the top; nothing below it there.
    EXPECT_GT(count(x + 266, y + 154, x + 496, y + 169, false), 20);
    EXPECT_EQ(count(x + 266, y + 169, x + 496, y + 184, false), 0);
    // The close line, white while not hovered.
    EXPECT_GT(count(x + 10, y + 244, x + 240, y + 259, false), 10);
    EXPECT_EQ(count(x + 10, y + 244, x + 240, y + 259, true), 0);
}

} // namespace
