// Drawing a window's controls, seen through the null device's recorded
// sprite draws, and the hover rule.
#include "UiFixture.h"

#include "ui/InterfaceManager.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {

using uitest::Ctl;
using uitest::MenuFile;

class MenuDrawTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        UseArchive({{"interface\\tex\\t.tga", uitest::Tga(64, 64, 0xFFFFFFFFu)}});
    }
    // Window n loaded with the controls (texture "t.tga") at 800 x 600.
    CInterfaceMenu& Window(int n, const std::vector<MenuControl>& controls) {
        CInterfaceMenu& menu = g_InterfaceManager.m_pInterfaceMenu[n];
        menu = CInterfaceMenu();
        std::snprintf(menu.m_szTexDir, sizeof(menu.m_szTexDir), "interface\\tex\\");
        const std::string file = MenuFile({"t.tga"}, controls);
        EXPECT_TRUE(menu.LoadMenuImage(n, reinterpret_cast<const uint8_t*>(file.data()), file.size(),
                                       MenuScreen::ForSize(0)));
        EXPECT_TRUE(menu.m_Textures[0].m_pTexture);
        return menu;
    }
    std::vector<plat::GfxSpriteDraw> Draw(CInterfaceMenu& menu, int n) {
        device->ClearCallLog();
        device->BeginScene();
        menu.DrawControls(n);
        device->EndScene();
        return device->SpriteDraws();
    }
};

TEST_F(MenuDrawTest, RowFollowsPressedAndHoverState) {
    struct Case {
        int button, pressed;
        bool hot;
        int top; // source top drawn (rows of 10 pixels)
    };
    const Case cases[] = {
        {1, 0, false, 0}, {1, 0, true, 10},  {1, 1, false, 20}, {1, 1, true, 20}, // pressed beats hover
        {0, 0, true, 0},  {0, 1, false, 10},
    };
    for (const Case& c : cases) {
        MenuControl ctl = Ctl(0, 0, 20, 10, 5, 5);
        ctl.m_bButton = c.button;
        ctl.m_nPressed = c.pressed;
        CInterfaceMenu& menu = Window(7, {ctl});
        menu.m_nHotControl = c.hot ? 0 : CInterfaceMenu::kNoHotControl;
        const auto draws = Draw(menu, 7);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].source.top, c.top) << c.button << c.pressed << c.hot;
        EXPECT_EQ(draws[0].source.bottom, c.top + 10);
        EXPECT_EQ(draws[0].colour, 0xFFFFFFFFu);
    }
}

TEST_F(MenuDrawTest, HiddenControlsAndUnknownTexturesDrawNothing) {
    std::vector<MenuControl> controls(5, Ctl(0, 0, 8, 8, 1, 1));
    controls[1].m_bHidden = 1;
    controls[2].m_bLayoutHidden = 1;
    controls[3].m_nTexture = 2;
    controls[4].m_nTexture = -1;
    CInterfaceMenu& menu = Window(7, controls);
    const auto draws = Draw(menu, 7);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0].translation.x, 1.0f);
}

TEST_F(MenuDrawTest, GaugesStayWithinTheirWidth) {
    CInterfaceManager& ui = g_InterfaceManager;
    std::vector<MenuControl> bar(22, Ctl(0, 0, 100, 10));
    bar[21].m_bGauge = 1;
    bar[20].m_nPressed = 1;               // control 21 shows while 20 is pressed
    ui.m_ptMouse.x = ui.m_ptMouse.y = 20; // and control 4 while the mouse is over the status box
    CInterfaceMenu& menu = Window(5, bar);
    struct Case {
        int64_t exp, need;
        float scale;
    };
    for (const Case& c :
         {Case{50, 100, 0.5f}, {300, 100, 1.0f}, {5, 0, 0.0f}, {5, 1, 0.0f}, {-40, 100, 0.0f}}) {
        ui.m_nProgress = c.exp;
        ui.m_nProgressNext = c.need;
        const auto draws = Draw(menu, 5);
        ASSERT_EQ(draws.size(), 22u);
        EXPECT_FLOAT_EQ(draws[21].scaling.x, c.scale) << c.exp << "/" << c.need;
    }

    // Party gauges: window 7 counts members from the end, window 14 from
    // the start; a member outside the list gives an empty gauge.
    std::vector<MenuControl> party(16, Ctl(0, 0, 100, 10));
    for (int i = 7; i <= 15; ++i)
        party[i].m_bGauge = 1;
    for (int m = 0; m < 8; ++m)
        ui.m_PartyList[m].byState = static_cast<uint8_t>(10 * (m + 1));
    ui.m_nPartyCount = 2;
    CInterfaceMenu& list = Window(7, party);
    auto draws = Draw(list, 7);
    ASSERT_EQ(draws.size(), 16u);
    EXPECT_FLOAT_EQ(draws[14].scaling.x, 0.1f); // control 14: member 0
    EXPECT_FLOAT_EQ(draws[15].scaling.x, 0.2f); // control 15: member 1
    EXPECT_FLOAT_EQ(draws[8].scaling.x, 0.0f);  // control 8: member -6
    CInterfaceMenu& community = Window(14, party);
    draws = Draw(community, 14);
    EXPECT_FLOAT_EQ(draws[7].scaling.x, 0.1f);
    EXPECT_FLOAT_EQ(draws[8].scaling.x, 0.2f);
    EXPECT_FLOAT_EQ(draws[9].scaling.x, 0.0f);
    EXPECT_FLOAT_EQ(draws[9].scaling.y, 0.0f);
}

TEST_F(MenuDrawTest, MainBarFills) {
    CInterfaceManager& ui = g_InterfaceManager;
    std::vector<MenuControl> bar(20, Ctl(0, 0, 100, 40, 0, 100));
    bar[20 - 1] = Ctl(0, 0, 100, 40);
    CInterfaceMenu& menu = Window(5, bar);
    ui.m_nGauge1Cur = 30;
    ui.m_nGauge1Max = 120;
    ui.m_nGauge2Cur = 50;
    ui.m_nGauge2Max = 0;         // no maximum: the full picture
    ui.m_nSegmentValue[0] = 50;  // segments of 20: full, full, half, empty, empty
    ui.m_nSegmentValue[1] = 100; // segments of 88 from the bottom: full, 12/88
    const auto draws = Draw(menu, 5);
    // Controls 4 and 16 are not drawn (mouse away, control 20 not pressed).
    std::vector<const plat::GfxSpriteDraw*> by(20, nullptr);
    int k = 0;
    for (int i = 0; i < 20; ++i)
        if (i != 4 && i != 16)
            by[i] = &draws[k++];
    ASSERT_EQ(static_cast<int>(draws.size()), k);
    EXPECT_EQ(by[5]->source.bottom, 40);
    EXPECT_EQ(by[7]->source.bottom, 20);
    EXPECT_EQ(by[8]->source.bottom, 0);
    EXPECT_EQ(by[10]->source.top, 0);
    EXPECT_EQ(by[11]->source.top, 40 * 76 / 88);
    EXPECT_FLOAT_EQ(by[11]->translation.y, 100.0f + 40 * 76 / 88);
    EXPECT_EQ(by[12]->source.top, 40);
    EXPECT_EQ(by[17]->source.right, 25);
    EXPECT_EQ(by[18]->source.right, 100);
}

TEST_F(MenuDrawTest, SmallestControlUnderTheMouseIsHovered) {
    CInterfaceManager& ui = g_InterfaceManager;
    std::vector<MenuControl> controls = {Ctl(0, 0, 100, 100, 0, 0), Ctl(0, 0, 20, 20, 10, 10),
                                         Ctl(0, 0, 20, 20, 10, 10), Ctl(0, 0, 5, 5, 12, 12)};
    controls[3].m_bHidden = 1;
    // Windows 22 and 23 keep the file positions.
    Window(22, controls).m_bShown = 1;
    int w = -1, c = -1;
    ui.FindHover(15, 15, w, c);
    EXPECT_EQ(w, 22);
    EXPECT_EQ(c, 1); // the first of two equal ones; the hidden smaller one is not hit
    ui.FindHover(50, 50, w, c);
    EXPECT_EQ(c, 0);
    ui.FindHover(500, 500, w, c);
    EXPECT_EQ(w, -1);

    // A later window replaces an earlier one, but not the message box.
    Window(23, {Ctl(0, 0, 100, 100)}).m_bShown = 1;
    ui.FindHover(15, 15, w, c);
    EXPECT_EQ(w, 23);
    // The message box (at 339, 169) keeps the hover from later windows.
    Window(12, {Ctl(0, 0, 100, 100)}).m_bShown = 1;
    Window(88, {Ctl(0, 0, 500, 500)}).m_bShown = 1;
    ui.FindHover(350, 180, w, c);
    EXPECT_EQ(w, 12);
    // Window offsets move the hit rectangles.
    ui.m_pInterfaceMenu[12].m_bShown = 0;
    ui.m_pInterfaceMenu[88].m_bShown = 0;
    ui.m_pInterfaceMenu[23].m_nOffsetX = 200;
    ui.FindHover(15, 15, w, c);
    EXPECT_EQ(w, 22);
}

TEST_F(MenuDrawTest, ShownWindowWalkFollowsEveryShowAndHide) {
    CInterfaceManager& ui = g_InterfaceManager;
    const auto walk = [&](int from) {
        std::vector<int> shown;
        for (int n = ui.NextShownWindow(from); n < CInterfaceManager::kWindowCount;
             n = ui.NextShownWindow(n + 1))
            shown.push_back(n);
        return shown;
    };
    for (CInterfaceMenu& menu : ui.m_pInterfaceMenu)
        menu.m_bShown = 0;
    // Each step shows and hides windows, then the walk from window 0 and from
    // window 4 and the single-window answers must agree with the flags.
    struct Step {
        std::vector<int> show, hide;
        std::vector<int> expected;
    };
    const Step steps[] = {
        {{}, {}, {}},
        {{0, 63, 64, 90}, {}, {0, 63, 64, 90}}, // both words and their edges
        {{12}, {63}, {0, 12, 64, 90}},
        {{12}, {}, {0, 12, 64, 90}}, // shown again: no change
        {{}, {0, 64, 90}, {12}},
        {{3, 4, 5}, {12}, {3, 4, 5}},
    };
    for (const Step& step : steps) {
        for (int n : step.show)
            ui.m_pInterfaceMenu[n].m_bShown = 1;
        for (int n : step.hide)
            ui.m_pInterfaceMenu[n].m_bShown = 0;
        EXPECT_EQ(walk(0), step.expected);
        std::vector<int> from4;
        for (int n : step.expected)
            if (n >= 4)
                from4.push_back(n);
        EXPECT_EQ(walk(4), from4);
        for (int n = 0; n < CInterfaceManager::kWindowCount; ++n)
            EXPECT_EQ(ui.IsWindowShown(n), std::count(step.expected.begin(), step.expected.end(), n) == 1)
                << n;
    }
    // A window made anew is hidden.
    ui.m_pInterfaceMenu[5] = CInterfaceMenu();
    EXPECT_EQ(walk(0), (std::vector<int>{3, 4}));
    // Windows shown and hidden during a walk count when it reaches them.
    std::vector<int> seen;
    for (int n = ui.NextShownWindow(0); n < CInterfaceManager::kWindowCount; n = ui.NextShownWindow(n + 1)) {
        seen.push_back(n);
        if (n == 3) {
            ui.m_pInterfaceMenu[4].m_bShown = 0;
            ui.m_pInterfaceMenu[70].m_bShown = 1;
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 70}));
    EXPECT_FALSE(ui.IsWindowShown(-1));
    EXPECT_FALSE(ui.IsWindowShown(CInterfaceManager::kWindowCount));
}

TEST_F(MenuDrawTest, OverlayDrawsTheMessageBoxOnly) {
    CInterfaceManager& ui = g_InterfaceManager;
    Window(12, {Ctl(0, 0, 30, 30)});
    device->ClearCallLog();
    device->BeginScene();
    ui.RenderInterfaceOverlay();
    EXPECT_TRUE(device->SpriteDraws().empty());
    ui.m_pInterfaceMenu[12].m_bShown = 1;
    ui.m_pInterfaceMenu[12].m_Controls[0].m_bHidden = 0;
    ui.RenderInterfaceOverlay();
    device->EndScene();
    EXPECT_EQ(device->SpriteDraws().size(), 1u);
}

// Source rectangles at the ends of the int range: their extents and the
// drawing rules' sums are taken without overflow; coordinates no texture
// can have are clamped when the file is read.
TEST_F(MenuDrawTest, ExtremeSourceRectanglesStayInRange) {
    constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX, kClamp = 1 << 20;
    for (int n : {5, 9, 77}) {
        std::vector<MenuControl> controls(80, Ctl(kMin, 0, 1, 0, 10.0f, 10.0f));
        for (size_t i = 0; i < controls.size(); ++i) {
            if (i % 2 == 1) {
                controls[i] = Ctl(kMin, kMin, kMax, kMax, 10.0f, 10.0f);
                controls[i].m_bButton = 1;
                controls[i].m_nPressed = 1;
            }
        }
        CInterfaceMenu& menu = Window(n, controls);
        EXPECT_EQ(menu.m_Controls[0].m_rcSource[0], -kClamp) << n;
        EXPECT_EQ(menu.m_Controls[1].m_rcSource[3], kClamp) << n;
        menu.HitTest(20, 20);
        EXPECT_EQ(int64_t{menu.m_Controls[0].m_rcScreen[2]} - menu.m_Controls[0].m_rcScreen[0], kClamp + 1)
            << n;
        for (const plat::GfxSpriteDraw& d : Draw(menu, n)) {
            EXPECT_GE(d.source.left, -8 * kClamp) << n;
            EXPECT_LE(d.source.bottom, 8 * kClamp) << n;
        }
    }
    // A control changed after reading keeps 64-bit extents.
    CInterfaceMenu& menu = g_InterfaceManager.m_pInterfaceMenu[9];
    const int32_t source[4] = {kMin, 0, 1, 0};
    std::memcpy(menu.m_Controls[0].m_rcSource, source, sizeof(source));
    menu.m_Controls[0].m_fX = 0.0f;
    menu.CalcControlRect(0);
    EXPECT_EQ(menu.m_Controls[0].m_rcScreen[2], 2000000000);
}

} // namespace
