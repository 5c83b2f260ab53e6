// The conversation window of the sample's guard drawn at 1024 x 768 on the
// GL backend (headless): portrait, frame, name plate with its role title,
// the Korean page text and three options (a "NULL" one between them
// invisible), the second hovered. Compared with tests/ui/golden/npc_talk.png
// (VERHOLT_UPDATE_GOLDEN=1 writes it anew).
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "fixtures/GoldenImage.h"
#include "fixtures/HeadlessWindow.h"
#include "fixtures/SampleFolder.h"
#include "fixtures/TempFolder.h"
#include "pack/FileManager.h"
#include "platform/GfxDevice.h"
#include "platform/TextEncoding.h"
#include "platform/Window.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/NpcTalkWindow.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTalkW = 1024, kTalkH = 768;
constexpr uint32_t kTalkGround = 0xFF5A7048u;

// Draws one conversation page through the real GL backend, then checks it twice: sample pixels
// give a readable failure, and the golden image covers the rest. The fixture saves the screen
// index, game mode and name of NPC kind 1, because these globals outlive the test.
class NpcTalkGoldenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A machine without a video driver or GL context skips the test. GoogleTest still runs
        // TearDown after a skip, so the cleanup has to cope with a half-built fixture.
        if (!fixtures::OpenHeadlessWindow("npc talk golden test", kTalkW, kTalkH))
            GTEST_SKIP() << "no video driver";
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kTalkW, kTalkH});
        if (!device)
            GTEST_SKIP() << "no GL context";
        dir = fixtures::MakeTempFolder("verholt-npc-talk");
        ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
        g_pDevice = device.get();
        m_nSavedScreen = g_App.m_nResolutionIndex;
        g_App.m_nResolutionIndex = 2;
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        std::memcpy(m_szSavedName, g_Player_Manager.m_NpcAttr[1].szName, sizeof(m_szSavedName));
        g_InterfaceManager.LoadTextTables();
    }
    void TearDown() override {
        g_NpcTalk.Close();
        // The window's resources were created from this device, so they are released before the
        // device goes, and the video system is shut down after both.
        g_NpcTalk.Release();
        std::memcpy(g_Player_Manager.m_NpcAttr[1].szName, m_szSavedName, sizeof(m_szSavedName));
        g_App.m_nResolutionIndex = m_nSavedScreen;
        g_App.m_nGameMode = m_nSavedMode;
        g_FileManager.CloseAll();
        g_pDevice = nullptr;
        device.reset();
        plat::QuitVideo();
        // The error_code overload reports a failed delete through ec and does not throw out of
        // TearDown. The path is still empty when SetUp stopped before making the folder.
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }

    std::unique_ptr<plat::GfxDevice> device;
    std::filesystem::path dir;
    int m_nSavedScreen = 0;
    int m_nSavedMode = 0;
    char m_szSavedName[NpcAttr::kNameSize] = {};
};

TEST_F(NpcTalkGoldenTest, TheGuardsFirstPageWithAHoveredOption) {
    CNpcTalkWindow& talk = g_NpcTalk;
    ASSERT_EQ(talk.LoadTalkData(), 1);
    ASSERT_EQ(talk.CreateResources(device.get()), 1);
    // Names are held in CP949, where this one takes 11 bytes: five Hangul of two bytes each and a
    // space. The terminator makes it 12.
    std::strcpy(g_Player_Manager.m_NpcAttr[1].szName, plat::Cp949FromUtf8("경비병 한스").c_str());
    g_Pc.m_MyEntry.nIndex = 0;
    ASSERT_TRUE(talk.StartTalk(1, 5002));
    // The open flag and the hovered index are set by hand, so the picture needs neither a placed
    // NPC nor a cursor position.
    talk.m_bTalkOpen = 1;
    talk.m_nHoveredOption = 1;
    ASSERT_NE(talk.m_pCurrentPage, nullptr);
    ASSERT_EQ(talk.m_pCurrentPage - talk.m_Pages, 0);

    ASSERT_EQ(device->Clear(plat::kClearTarget, kTalkGround, 1.0f, 0), plat::kOk);
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    talk.RenderTalk();
    ASSERT_EQ(device->EndScene(), plat::kOk);
    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    ASSERT_EQ(px.size(), static_cast<size_t>(kTalkW * kTalkH));
    // Pixels are stored row by row from the top. The mask drops alpha, so comparisons use plain
    // RRGGBB values.
    const auto at = [&](int x, int y) { return px[static_cast<size_t>(y * kTalkW + x)] & 0xFFFFFFu; };
    // Outside the window and its portrait the ground shows; the text panel
    // and the option panel have their colours.
    EXPECT_EQ(at(100, 100), kTalkGround & 0xFFFFFFu);
    EXPECT_EQ(at(257 + 495, 240 + 130), 0xF0E6CCu);
    EXPECT_EQ(at(257 + 480, 240 + 262), 0x303848u);
    // The hovered option (line 1 from y 409) has red text; the others white.
    int red = 0, white = 0;
    // Three option lines of 15 px start at 240 + 154 = 394 and end before 439. The columns run
    // from 257 + 10 to 257 + 410.
    for (int y = 394; y < 439; ++y)
        for (int x = 267; x < 667; ++x) {
            const uint32_t p = at(x, y);
            const bool bRed = (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) < 60 && (p & 0xFF) < 60;
            red += bRed && y >= 409 && y < 424 ? 1 : 0;
            white += p == 0xFFFFFFu ? 1 : 0;
        }
    EXPECT_GT(red, 40);
    EXPECT_GT(white, 40);

    fixtures::MatchGoldenImage(px, kTalkW, kTalkH,
                               std::filesystem::path(VERHOLT_SOURCE_DIR) / "tests" / "ui" / "golden" /
                                   "npc_talk.png");
}

} // namespace
