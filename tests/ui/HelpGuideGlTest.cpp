// The banner, the new-player guide's box at level 1 and a Korean help popup
// drawn headless on the OpenGL device, in the frame's order: the band and
// its text across the top, the box with its notes on the left, the popup
// near the mouse. Skipped when no GL context can be made.
#include "TextTablesFixture.h"
#include "UiFixture.h"
#include "fixtures/HeadlessWindow.h"

#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "platform/GfxDevice.h"
#include "platform/Window.h"
#include "ui/ControlHelp.h"
#include "ui/InterfaceManager.h"
#include "ui/MenuTexture.h"
#include "ui/windows/Guide.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using texttest::Cp;

constexpr int kHelpW = 800, kHelpH = 600;
constexpr uint32_t kBackground = 0xFF206040u;
constexpr uint32_t kGuideColour = 0xFF3050A0u;

int Red(uint32_t p) {
    return static_cast<int>(p >> 16 & 0xFF);
}
int Green(uint32_t p) {
    return static_cast<int>(p >> 8 & 0xFF);
}
int Blue(uint32_t p) {
    return static_cast<int>(p & 0xFF);
}

std::string GuideNotes() {
    std::string s = Cp("새내기 안내서") + "\r\n" + Cp("레벨 1") + "\r\n";
    for (int k = 0; k < 5; ++k)
        s += Cp(" 마을 밖의 늑대를 사냥하며 경험을 쌓으십시오.") + "\r\n";
    return s;
}

class HelpGuideGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VERHOLT_GFX", "gl", 1);
        if (!fixtures::OpenHeadlessWindow("help and guide test", kHelpW, kHelpH))
            GTEST_SKIP() << "no window for an OpenGL context";
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kHelpW, kHelpH});
        if (device == nullptr)
            GTEST_SKIP() << "no OpenGL context";
        g_pDevice = device.get();
        m_nSavedMode = g_App.m_nGameMode;
        m_nSavedScreen = g_App.m_nResolutionIndex;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        g_App.m_nResolutionIndex = 0;
        if (!g_Input.m_pMouse)
            g_Input.m_pMouse = std::make_unique<CMouse>();
        texttest::ResetInterfaceTexts();
    }
    void TearDown() override {
        CInterfaceManager& ui = g_InterfaceManager;
        g_ControlHelp.Reset();
        g_Guide = CGuide();
        ui.m_BannerText.szText[0] = '\0';
        ui.m_BannerText.fTime = ui.m_BannerText.fBandTime = -1.0f;
        ui.m_pExplanTexture.reset();
        ui.m_pSprite.reset();
        ui.m_pFont.reset();
        texttest::ResetInterfaceTexts();
        g_Input.m_pMouse.reset();
        g_App.m_nGameMode = m_nSavedMode;
        g_App.m_nResolutionIndex = m_nSavedScreen;
        font.reset();
        g_pDevice = nullptr;
        device.reset();
        plat::QuitVideo();
    }

    std::unique_ptr<plat::GfxDevice> device;
    std::unique_ptr<plat::GfxFont> font;
    int m_nSavedMode = 0;
    int m_nSavedScreen = 0;
};

TEST_F(HelpGuideGlTest, TheBannerTheGuideBoxAndAKoreanHelpPopup) {
    const std::string help = "menu\t5\t1\r\ntitle\t" + Cp("기술 칸") + "\r\ninfo\t" +
                             Cp("기술을 끌어다 놓으면 단축키로 쓸 수 있습니다.") + "\r\n";
    texttest::TempArchive pack({{"interface\\tex\\ExplanTex.tga", uitest::Tga(200, 282, 0xFFFFFFFFu)},
                                {"Interface\\ItfExplan.dat", help},
                                {"Etc\\Guide\\0000.tex", uitest::Tga(160, 64, kGuideColour)},
                                {"Etc\\guide\\ninfo_0000.dat", GuideNotes()}});
    ASSERT_TRUE(pack.Ok());
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_pSprite = device->CreateSprite();
    ui.m_pFont = device->CreateFont({Cp("굴림"), 12, plat::kFontNormal});
    font = device->CreateFont({Cp("굴림"), 12, plat::kFontNormal});
    ASSERT_TRUE(ui.m_pSprite && ui.m_pFont && font);
    ui.m_pExplanTexture =
        LoadPackTexture("interface\\tex\\ExplanTex.tga", plat::kImageFilterNone, 0xFF000001u);
    ASSERT_TRUE(g_ControlHelp.Load());
    for (int i = 0; i < 5; ++i)
        std::snprintf(ui.m_InterfaceStrTable.szShort[275 + i], sizeof(ui.m_InterfaceStrTable.szShort[0]),
                      "%s", Cp("사냥 안내").c_str());

    // The banner at full height; the guide's box at level 1; the mouse
    // resting on window 5's control 5 (control 1's entry) since a frame.
    ui.SetBannerText("The server restarts in ten minutes, please log out");
    ui.m_BannerText.fBandTime = 6.0f;
    g_Guide.LoadImages();
    ASSERT_EQ(g_Guide.m_bEnabled, 1);
    g_Guide.LoadLevelNotes(1, 0);
    g_Guide.ResetNoticeBox(1);
    g_Guide.ToggleNoticeBox();
    g_Input.m_pMouse->m_nCursorX = 650;
    g_Input.m_pMouse->m_nCursorY = 300;
    StoreFrameTime(1000);
    g_ControlHelp.OnHover(5, 5);
    StoreFrameTime(1016);
    ASSERT_EQ(g_ControlHelp.OnHover(5, 5), 0);

    ASSERT_EQ(device->Clear(plat::kClearTarget, kBackground, 1.0f, 0), plat::kOk);
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    ASSERT_EQ(ui.m_pSprite->Begin(), plat::kOk);
    ui.DrawBannerText(0.016f);
    ASSERT_EQ(ui.m_pSprite->End(), plat::kOk);
    g_Guide.Render(ui.m_pSprite.get(), font.get());
    g_ControlHelp.Render(ui.m_pSprite.get(), font.get());
    ASSERT_EQ(device->EndScene(), plat::kOk);
    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    ASSERT_EQ(px.size(), static_cast<size_t>(kHelpW * kHelpH));
    const auto at = [&](int x, int y) { return px[static_cast<size_t>(y * kHelpW + x)]; };
    const auto count = [&](int left, int top, int right, int bottom, auto&& test) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += test(at(x, y)) ? 1 : 0;
        return n;
    };
    const auto yellow = [](uint32_t p) { return Red(p) > 0xC0 && Green(p) > 0xC0 && Blue(p) < 0x80; };
    const auto white = [](uint32_t p) { return Red(p) > 0xC0 && Green(p) > 0xC0 && Blue(p) > 0xC0; };

    // The band: the background darkened to 70 % black, 28 rows high, right
    // of the guide's box; its text in yellow beside the box.
    const uint32_t band = at(780, 3);
    EXPECT_LT(Green(band), Green(kBackground) / 2) << std::hex << band;
    EXPECT_EQ(at(780, 30) & 0xFFFFFFu, kBackground & 0xFFFFFFu);
    EXPECT_GT(count(430, 8, 800, 23, yellow), 20);

    // The guide's box: its picture's colour behind the notes, the headings
    // in cyan, the notes in white, the level-1 title in red below them.
    EXPECT_EQ(at(300, 500) & 0xFFFFFFu, kGuideColour & 0xFFFFFFu);
    const auto cyan = [](uint32_t p) { return Red(p) < 0x40 && Green(p) > 0xB0 && Blue(p) > 0xB0; };
    EXPECT_GT(count(10, 29, 420, 45, cyan), 20);
    EXPECT_GT(count(10, 45, 420, 61, white), 20);
    const auto red = [](uint32_t p) { return Red(p) > 0xD0 && Green(p) < 0x90 && Blue(p) < 0x90; };
    EXPECT_GT(count(10, 29 + 16 * 10, 420, 45 + 16 * 10, red), 20);

    // The popup: placed left of the mouse (it would leave the screen), 30
    // pixels lower; a black shadow with the Korean title and two info lines.
    ASSERT_EQ(g_ControlHelp.PopupX(), 450.0f);
    ASSERT_EQ(g_ControlHelp.PopupY(), 330.0f);
    const uint32_t shadow = at(455, 335);
    EXPECT_LT(Green(shadow), Green(kBackground) / 2) << std::hex << shadow;
    EXPECT_EQ(at(455, 325) & 0xFFFFFFu, kBackground & 0xFFFFFFu);
    EXPECT_GT(count(460, 340, 650, 352, yellow), 20);
    EXPECT_GT(count(460, 354, 650, 366, white), 20);
    EXPECT_GT(count(460, 368, 650, 380, white), 20);
}

} // namespace
