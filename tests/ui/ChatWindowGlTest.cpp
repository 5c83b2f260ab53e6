// The chat window drawn headless on the OpenGL device: Korean lines of
// three chat types and two system lines show their glyphs in their rows in
// the colours of their types; the six system lines show in theirs.
#include "TextTablesFixture.h"
#include "fixtures/HeadlessWindow.h"

#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "platform/GfxDevice.h"
#include "platform/Window.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using texttest::Cp;

constexpr int kChatW = 800, kChatH = 600;
constexpr uint32_t kChatBackground = 0xFF102040u;
constexpr int kChatAnchorX = 0, kChatAnchorY = 560; // window 5, control 28

class ChatWindowGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VERHOLT_GFX", "gl", 1);
        if (!fixtures::OpenHeadlessWindow("chat window test", kChatW, kChatH))
            GTEST_SKIP() << "no window for an OpenGL context";
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kChatW, kChatH});
        if (device == nullptr)
            GTEST_SKIP() << "no OpenGL context";
        m_pSavedDevice = g_pDevice;
        g_pDevice = device.get();
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        CInterfaceManager& ui = g_InterfaceManager;
        ui.Reset();
        ui.m_pInterfaceMenu[5].m_Controls[28].m_fX = static_cast<float>(kChatAnchorX);
        ui.m_pInterfaceMenu[5].m_Controls[28].m_fY = static_cast<float>(kChatAnchorY);
        ui.m_ptMouse = {-1, -1};
        CChatManager& chat = g_ChatManager;
        chat.m_nVisibleLines = 6;
        chat.m_nSizeClass = 0;
        chat.ResetLog();
        ASSERT_EQ(chat.CreateFonts(""), plat::kOk);
    }
    void TearDown() override {
        g_ChatManager.ResetLog();
        if (device) {
            g_App.m_nGameMode = m_nSavedMode;
            g_pDevice = m_pSavedDevice;
        }
        device.reset();
        plat::QuitVideo();
    }

    // One frame of a draw, read back.
    std::vector<uint32_t> Frame(bool (CChatManager::*draw)()) {
        std::vector<uint32_t> px;
        if (device->Clear(plat::kClearTarget, kChatBackground, 1.0f, 0) != plat::kOk ||
            device->BeginScene() != plat::kOk)
            return px;
        (g_ChatManager.*draw)();
        device->EndScene();
        device->ReadBackBuffer(px);
        return px;
    }
    // Pixels within a few steps of the colour in the band of rows [top, bottom).
    static int CountNearChat(const std::vector<uint32_t>& px, uint32_t argb, int top, int bottom) {
        int n = 0;
        for (int y = std::max(top, 0); y < std::min(bottom, kChatH); ++y)
            for (int x = 0; x < kChatW; ++x) {
                const uint32_t p = px[static_cast<size_t>(y * kChatW + x)];
                bool near = true;
                for (int shift : {0, 8, 16})
                    near = near && std::abs(static_cast<int>(p >> shift & 0xFF) -
                                            static_cast<int>(argb >> shift & 0xFF)) <= 6;
                n += near ? 1 : 0;
            }
        return n;
    }

    std::unique_ptr<plat::GfxDevice> device;
    plat::GfxDevice* m_pSavedDevice = nullptr;
    int m_nSavedMode = 0;
};

TEST_F(ChatWindowGlTest, RowsShowTheirLinesInTheColoursOfTheirTypes) {
    CChatManager& chat = g_ChatManager;
    chat.AddNamedChatLine(Cp("로완").c_str(), Cp("안녕하세요 반갑습니다").c_str(), CChatManager::kNormal);
    chat.AddChatLine(Cp("하늘 : 잠깐 이야기 좀 해요").c_str(), CChatManager::kWhisper);
    chat.AddChatLine(Cp("바람 : 파티 구합니다 모두 모여라").c_str(), CChatManager::kShout);
    chat.AddChatLine(Cp("북쪽 숲에 도착했습니다").c_str(), CChatManager::kSystem);
    chat.AddChatLine(Cp("경험치를 얻었습니다").c_str(), CChatManager::kSystem);
    ASSERT_EQ(chat.m_nShownRows, 5);

    const std::vector<uint32_t> px = Frame(&CChatManager::DrawChatWindow);
    ASSERT_EQ(px.size(), static_cast<size_t>(kChatW * kChatH));
    // Row i's text lies in y - 12 .. y with y = anchor y + 13 i - 72; row 0 is empty.
    const uint32_t colours[6] = {0, 0xFFFFFFFFu, 0xFF00FF00u, 0xFF64FAFAu, 0xFFFA9504u, 0xFFFA9504u};
    for (int i = 0; i < 6; ++i) {
        const int y = kChatAnchorY + 13 * i - 72;
        for (int k = 1; k < 6; ++k) {
            const int n = CountNearChat(px, colours[k], y - 12, y);
            if (k == i || (i >= 4 && k >= 4))
                EXPECT_GT(n, 60) << "row " << i << " colour " << k;
            else
                EXPECT_EQ(n, 0) << "row " << i << " colour " << k;
        }
    }
    // Nothing is drawn above the rows or left of the text.
    EXPECT_EQ(CountNearChat(px, 0xFFFFFFFFu, 0, kChatAnchorY - 84), 0);
    for (int y = kChatAnchorY - 84; y < kChatAnchorY; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(px[static_cast<size_t>(y * kChatW + x)] & 0xFFFFFFu, kChatBackground & 0xFFFFFFu)
                << x << "," << y;
}

TEST_F(ChatWindowGlTest, SystemLinesShowAboveTheCollapsedChat) {
    CChatManager& chat = g_ChatManager;
    chat.AddChatLine(Cp("북쪽 숲에 도착했습니다").c_str(), CChatManager::kSystem);
    chat.AddChatLine(Cp("경험치를 얻었습니다").c_str(), CChatManager::kSystem);
    const std::vector<uint32_t> px = Frame(&CChatManager::DrawSystemLines);
    ASSERT_EQ(px.size(), static_cast<size_t>(kChatW * kChatH));
    // Lines 4 and 5 at y - 1 .. y + 11 with y = anchor y + 13 j - 98; 0..3 are empty.
    for (int j = 0; j < 6; ++j) {
        const int y = kChatAnchorY + 13 * j - 98;
        const int n = CountNearChat(px, 0xFFFA9504u, y - 1, y + 11);
        if (j >= 4)
            EXPECT_GT(n, 60) << j;
        else
            EXPECT_EQ(n, 0) << j;
    }
}

} // namespace
