// The control help popups: the reader of "Interface\\ItfExplan.dat", the
// hover delay and aliases on the frame clock, the popup size and its drawing
// on the null device.
#include "UiFixture.h"

#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "platform/GfxDevice.h"
#include "platform/TextEncoding.h"
#include "ui/ControlHelp.h"
#include "ui/InterfaceManager.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string HelpCp(const char* utf8) {
    return plat::Cp949Literal(utf8);
}

std::string Entry(int w, int c, const std::string& title, const std::string& info) {
    return "menu\t" + std::to_string(w) + "\t" + std::to_string(c) + "\r\ntitle\t" + title + "\r\ninfo\t" +
           info + "\r\n";
}

class ControlHelpTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        g_ControlHelp.Reset();
        if (!g_Input.m_pMouse)
            g_Input.m_pMouse = std::make_unique<CMouse>();
        sprite = device->CreateSprite();
        font = device->CreateFont({"Courier", 12, plat::kFontNormal});
        ASSERT_EQ(device->BeginScene(), plat::kOk); // the null device logs draws in a scene
    }
    void TearDown() override {
        device->EndScene();
        g_ControlHelp.Reset();
        g_InterfaceManager.m_pExplanTexture.reset();
        g_Input.m_pMouse.reset();
        g_App.m_nGameMode = m_nSavedMode;
        sprite.reset();
        font.reset();
        UiFixture::TearDown();
    }
    // Loads the help with a picture of the size.
    void LoadHelp(const std::string& file, int width = 256, int height = 512) {
        UseArchive({{"Interface\\ItfExplan.dat", file}});
        g_InterfaceManager.m_pExplanTexture = device->CreateTexture(width, height, plat::GfxFormat::A8R8G8B8);
        ASSERT_TRUE(g_ControlHelp.Load());
    }
    int HoverAt(uint32_t dwFrame, int w, int c) {
        StoreFrameTime(dwFrame);
        return g_ControlHelp.OnHover(w, c);
    }
    // Shows entry n's popup with the mouse at (x, y) and draws it.
    void ShowAndDraw(int w, int c, int x, int y) {
        g_Input.m_pMouse->m_nCursorX = x;
        g_Input.m_pMouse->m_nCursorY = y;
        HoverAt(1000, w, c);
        ASSERT_GE(HoverAt(1016, w, c), 0);
        device->ClearCallLog();
        g_ControlHelp.Render(sprite.get(), font.get());
    }

    int m_nSavedMode = 0;
    std::unique_ptr<plat::GfxSprite> sprite;
    std::unique_ptr<plat::GfxFont> font;
};

TEST_F(ControlHelpTest, TheReaderKeepsSixtyFourEntriesAndCutsTextsAtACharacterBoundary) {
    std::string file = "// help of the controls\r\n";
    file += Entry(5, 1, "Attack", "Hits the target.");
    file += "menu\t9\r\ntitle\tno numbers\r\ninfo\tnever shown\r\n"; // matches no control
    file += "colour\tred\r\n";
    // 127 bytes would split the last Korean character: 126 are kept.
    std::string title;
    for (int i = 0; i < 64; ++i)
        title += HelpCp("가");
    file += Entry(4, 3, title, "Chat.");
    for (int i = 3; i < 65; ++i)
        file += Entry(20, i, "t" + std::to_string(i), "i");
    LoadHelp(file);

    const CControlHelp& help = g_ControlHelp;
    EXPECT_EQ(help.Entry(0).nWindow, 5);
    EXPECT_STREQ(help.Entry(0).szTitle, "Attack");
    EXPECT_STREQ(help.Entry(0).szInfo, "Hits the target.");
    EXPECT_EQ(help.Entry(1).nWindow, -1);
    EXPECT_EQ(help.Entry(1).nControl, -1);
    EXPECT_STREQ(help.Entry(1).szTitle, "no numbers");
    EXPECT_EQ(std::string(help.Entry(2).szTitle), title.substr(0, 126));
    // Entry 64 (the 65th) is not read.
    EXPECT_EQ(help.Entry(63).nControl, 63);
    for (uint32_t t = 100; t < 102; ++t)
        EXPECT_EQ(HoverAt(t, 20, 64), -1);
    EXPECT_EQ(HoverAt(102, 20, 63), -1);
    EXPECT_EQ(HoverAt(103, 20, 63), 63);
}

TEST_F(ControlHelpTest, LoadNeedsTheFileAndThePicture) {
    UseArchive({{"Interface\\ItfExplan.dat", Entry(5, 1, "a", "b")}});
    EXPECT_FALSE(g_ControlHelp.Load()); // no picture
    EXPECT_FALSE(g_ControlHelp.IsLoaded());
    g_InterfaceManager.m_pExplanTexture = device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
    EXPECT_TRUE(g_ControlHelp.Load());
    UseArchive({});
    EXPECT_TRUE(g_ControlHelp.Load()); // loaded once

    g_ControlHelp.Reset();
    EXPECT_FALSE(g_ControlHelp.Load()); // no file
}

TEST_F(ControlHelpTest, APopupShowsFromTheSecondFrameAndAliasesShareIt) {
    LoadHelp(Entry(5, 1, "Skill slot", "Uses the skill.") + Entry(4, 3, "Chat", "Sends.") +
             Entry(5, 46, "Item", "Uses the item."));
    const struct {
        uint32_t dwFrame;
        int w, c, expected;
    } steps[] = {
        {1000, 5, 5, -1},                                       // first frame on control 5 (counts as 1)
        {1000, 5, 5, -1},                                       // still the same frame
        {1016, 5, 5, 0},    {1032, 5, 7, 0},                    // control 7 counts as 1 too: no new delay
        {1048, 5, 1, 0},    {1064, 5, 2, -1}, {1080, 5, 2, -1}, // no entry
        {1096, 4, 4, -1},   {1112, 4, 3, 1},                    // window 4: 4 counts as 3
        {1128, -1, -1, -1}, {1144, 4, 3, -1}, {1160, 4, 3, 1},  // leaving clears the pair
        {1176, 5, 52, -1},  {1192, 5, 52, 2}, {1208, 5, 46, 2},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.dwFrame) + " " + std::to_string(s.w) + "," + std::to_string(s.c));
        EXPECT_EQ(HoverAt(s.dwFrame, s.w, s.c), s.expected);
        EXPECT_EQ(g_ControlHelp.CurrentEntry(), s.expected);
    }
}

TEST_F(ControlHelpTest, ThePopupSizeFollowsTheTexts) {
    const struct {
        std::string title, info;
        float w, h;
    } cases[] = {
        {"0123456789", "", 80, 32},
        {"t", std::string(31, 'i'), 200, 58},
        {"t", std::string(30, 'i'), 200, 46},
        {"t", std::string(10, 'i'), 80, 46},
        {"t", std::string(300, 'i'), 200, 184},
    };
    std::string file;
    for (size_t i = 0; i < std::size(cases); ++i)
        file += "menu\t30\t" + std::to_string(i) + "\r\ntitle\t" + cases[i].title + "\r\n" +
                (cases[i].info.empty() ? "info\r\n" : "info\t" + cases[i].info + "\r\n");
    LoadHelp(file);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        g_ControlHelp.CalcSize(static_cast<int>(i));
        EXPECT_EQ(g_ControlHelp.PopupWidth(), cases[i].w);
        EXPECT_EQ(g_ControlHelp.PopupHeight(), cases[i].h);
    }
}

TEST_F(ControlHelpTest, ThePopupStaysOnTheScreenAndWrapsItsInfo) {
    // 29 bytes, then a Korean character on bytes 30 and 31: it opens line 2.
    const std::string info = std::string(29, 'a') + HelpCp("한") + " next line %s%n";
    LoadHelp(Entry(5, 1, "100% sure", info) + Entry(5, 3, "Long", std::string(400, 'z')), 120, 40);

    // 800 x 600: placed below right of the mouse, or flipped near the edges.
    const struct {
        int x, y;
        float px, py;
    } places[] = {{100, 100, 100, 130}, {700, 100, 500, 130}, {100, 560, 100, 492}, {590, 520, 390, 452}};
    for (const auto& p : places) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        g_ControlHelp.ClearHover();
        g_ControlHelp.Render(sprite.get(), font.get()); // no entry: the place is forgotten
        ShowAndDraw(5, 1, p.x, p.y);
        EXPECT_EQ(g_ControlHelp.PopupX(), p.px);
        EXPECT_EQ(g_ControlHelp.PopupY(), p.py);
    }

    const auto& draws = device->SpriteDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].colour, 0xB4000000u);
    // The popup is 200 x 58; the picture only 120 x 40.
    EXPECT_EQ(draws[0].source.right, 120);
    EXPECT_EQ(draws[0].source.bottom, 40);
    const auto& texts = device->TextDraws();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "100% sure");
    EXPECT_EQ(texts[0].colour, 0xFFFFFF32u);
    EXPECT_EQ(texts[1].text, std::string(29, 'a'));
    EXPECT_EQ(texts[2].text, HelpCp("한") + " next line %s%n"); // the blank after the cut stays
    EXPECT_EQ(texts[2].rect.top, 452 + 24 + 14);

    // 400 bytes make 14 lines; ten are drawn.
    g_ControlHelp.ClearHover();
    g_ControlHelp.Render(sprite.get(), font.get());
    ShowAndDraw(5, 10, 10, 10);
    EXPECT_EQ(device->TextDraws().size(), 11u);
}

TEST_F(ControlHelpTest, NothingIsDrawnOutsideTheWorld) {
    LoadHelp(Entry(5, 1, "a", "b"));
    g_App.m_nGameMode = CClientApp::kModeLogin;
    ShowAndDraw(5, 1, 10, 10);
    EXPECT_TRUE(device->SpriteDraws().empty());
    EXPECT_TRUE(device->TextDraws().empty());
}

} // namespace
