// The interface render on the null device: the order of the windows and their
// contents, the strips and timers of the pass, and the login screens'
// contents, read from the device's call log.
#include "UiFixture.h"

#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "fixtures/ObservedCalls.h"
#include "net/ClientSession.h"
#include "player/CharacterRecord.h"
#include "player/PcDataTables.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"
#include "world/Map.h"
#include "world/SceneStartTime.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using uitest::Ctl;
// Base of the frame times; the tests pass kT0 plus an offset. SetUp also stores it as the last
// frame's time, so a pass at kT0 itself sees no time go by and moves no timer.
constexpr uint32_t kT0 = 5000000;

// The main bar's minimap place (window 5, control 25) for one test; the
// timed-state strip ends at its frame, 3 pixels round it.
struct ScopedMinimapPlace {
    // The copy is taken in the initialiser, before the body changes the window.
    ScopedMinimapPlace(float x, float y) : saved(g_InterfaceManager.m_pInterfaceMenu[5]) {
        CInterfaceMenu& bar = g_InterfaceManager.m_pInterfaceMenu[5];
        // Raised to at least 26 so that control 25 counts as present; a larger count is kept.
        bar.m_nControlCount = std::max<uint32_t>(bar.m_nControlCount, 26);
        bar.m_Controls[25].m_fX = x;
        bar.m_Controls[25].m_fY = y;
    }
    // Puts back the whole window, including its control count, also when a failed ASSERT leaves
    // the test early.
    ~ScopedMinimapPlace() { g_InterfaceManager.m_pInterfaceMenu[5] = saved; }
    // A copy would restore the window a second time, at a moment of its own.
    ScopedMinimapPlace(const ScopedMinimapPlace&) = delete;
    ScopedMinimapPlace& operator=(const ScopedMinimapPlace&) = delete;
    const CInterfaceMenu saved;
};

// The tests set up the global managers, run one pass with Render() and read back what the null
// device recorded. FirstCall() and LastCall() give places in the log, for questions of order;
// DrawsOf() and Texts() give the draws themselves, for place, colour and size. Since the managers
// outlive a test, SetUp and TearDown both clear the state that a pass reads or changes.
class InterfaceRenderTest : public uitest::UiFixture {
protected:
    // The base set-up has to come first, because the font and the textures are made on its device.
    void SetUp() override {
        UiFixture::SetUp();
        CInterfaceManager& ui = g_InterfaceManager;
        ui.m_pFont = device->CreateFont({"Courier", 12, plat::kFontNormal});
        // The 8 x 8 size matters: the backdrop test finds this picture in the call log by it.
        ui.m_pBackTex = device->CreateTexture(8, 8, plat::GfxFormat::A8R8G8B8);
        ui.m_pExplanTexture = device->CreateTexture(2, 2, plat::GfxFormat::A8R8G8B8);
        ResetRenderState();
        if (!g_Input.m_pMouse)
            g_Input.m_pMouse = std::make_unique<CMouse>();
        // Off the screen, so that no hover text or hover state gets into a pass unless a test
        // moves the mouse itself. The mouse must exist by now, as MoveMouse() uses it without a
        // check.
        MoveMouse(-100, -100);
        StoreFrameTime(kT0);
        ui.m_dwLastFrameTime = kT0;
        // Texts another suite loaded would show on the login screens.
        ui.m_InterfaceStrTable = {};
    }
    // Clears the globals the tests write to. Some others, such as the buff names, the requested
    // map, the guild record and the gauge maximum, are not covered here, so the tests that set
    // them put them back themselves.
    void TearDown() override {
        CInterfaceManager& ui = g_InterfaceManager;
        ResetRenderState();
        ui.m_InterfaceStrTable = {};
        ui.m_pBackTex.reset();
        ui.m_pMapNameTex.reset();
        ui.m_pLoadingTex.reset();
        ui.m_ServerList = ServerList();
        std::memset(ui.m_TimedStateCode, 0, sizeof(ui.m_TimedStateCode));
        std::memset(ui.m_TimedStateShowTime, 0, sizeof(ui.m_TimedStateShowTime));
        std::memset(g_Pc.m_SelectSlotUsed, 0, sizeof(g_Pc.m_SelectSlotUsed));
        std::memset(g_Session.m_CharInfo, 0, sizeof(g_Session.m_CharInfo));
        g_Input.m_pMouse.reset();
        ui.ReleaseItemTable();
        UiFixture::TearDown();
    }
    // Run before and after each test, so that neither a timer left by another suite nor one left
    // here can show windows, covers or bars in a later pass.
    static void ResetRenderState() {
        CInterfaceManager& ui = g_InterfaceManager;
        ui.m_HourTimer = CIntervalTimer();
        ui.m_bHourReminder = 0;
        ui.m_fBlinkTimer = ui.m_fFade = 0.0f;
        std::fill(std::begin(ui.m_fCooldown), std::end(ui.m_fCooldown), 0.0f);
        ui.m_byCooldownLimit = 0;
        ui.m_bMapNameBanner = 0;
        ui.m_bLoadingScreen = 0;
        ui.m_nProgressCount = 0;
        ui.m_fProgressFraction = 0.0f;
        // No item tooltip left by an earlier hover.
        ui.m_nTooltipKind = -1;
        ui.m_TooltipItem = {};
        ui.m_TooltipCompare = {};
    }
    static void MoveMouse(int x, int y) {
        // Takes effect at the next pass or hover search; nothing is drawn here.
        g_Input.m_pMouse->m_nCursorX = x;
        g_Input.m_pMouse->m_nCursorY = y;
    }
    // Window n made in code: one square texture and the controls, shown.
    void MakeWindow(int n, int nTexture, const std::vector<MenuControl>& controls) {
        CInterfaceMenu& w = g_InterfaceManager.m_pInterfaceMenu[n];
        // Starts from an empty window, so pressed and hidden marks or controls from an earlier use
        // do not remain.
        w = CInterfaceMenu();
        // The texture's size serves as the window's mark in the call log, where a draw reads
        // "DrawSprite 32x32". Windows compared in one test therefore need different sizes.
        w.m_Textures[0].m_pTexture = device->CreateTexture(nTexture, nTexture, plat::GfxFormat::A8R8G8B8);
        w.m_nTextureCount = 1;
        w.m_nControlCount = static_cast<uint32_t>(controls.size());
        // Copied without a bound check: the list must not be longer than the window's control
        // array.
        std::copy(controls.begin(), controls.end(), w.m_Controls);
        w.m_bShown = 1;
    }
    // One pass at the frame time, its calls kept.
    void Render(uint32_t dwNow = kT0) {
        // The time is stored before the pass because the pass reads it. Timers advance by the gap
        // since the previous pass, so the result of a call depends on the calls before it. The log
        // is cleared to leave this pass's calls alone in it.
        StoreFrameTime(dwNow);
        device->ClearCallLog();
        device->BeginScene();
        g_InterfaceManager.RenderInterface();
        device->EndScene();
    }
    // Position of the first call-log line that starts with the text, -1 when none.
    int FirstCall(const std::string& start, int from = 0) const {
        // A line matches only if the text stands at its very start. The result -1 is smaller than
        // any position, so a test that compares two places must first rule it out, or a missing
        // call could look like an early one.
        const auto& log = device->CallLog();
        for (size_t i = static_cast<size_t>(from); i < log.size(); ++i)
            if (log[i].rfind(start, 0) == 0)
                return static_cast<int>(i);
        return -1;
    }
    int LastCall(const std::string& start) const {
        const auto& log = device->CallLog();
        // Counts down with the test before the decrement, so the unsigned index ends cleanly at 0
        // and an empty log gives -1.
        for (size_t i = log.size(); i-- > 0;)
            if (log[i].rfind(start, 0) == 0)
                return static_cast<int>(i);
        return -1;
    }
    // Returns a copy, which stays valid when the next pass clears the log.
    std::vector<plat::NullDevice::TextDraw> Texts() const { return device->TextDraws(); }
    // An item table with every code 0x10009F00..0x10009FFF and
    // 0x100D9F00..0x100D9FFF, each with a 2 x 2 icon.
    void UseStateItemIcons() {
        uitest::Members members;
        // The first line is the number of records, 2 x 256; it has to change along with the two
        // code ranges below.
        std::string table = "512\r\n";
        for (int32_t base : {0x10009F00, 0x100D9F00}) {
            for (int i = 0; i < 256; ++i) {
                const int32_t code = base + i;
                table += "item\t" + std::to_string(code) + "\t0\t0\t-1\r\n";
                char path[64];
                // The file name is the code in decimal: 0x10009F00 gives 268476160.tga.
                std::snprintf(path, sizeof(path), "interface\\item\\%09d.tga", code);
                members.emplace_back(path, uitest::Tga(2, 2, 0xFF336699u));
            }
        }
        members.emplace_back("interface\\item\\Item_Index.dat", table);
        // The archive must be in place before Open_Item, which reads the table from it.
        UseArchive(members);
        // An ASSERT in a helper leaves the helper, not the test, which then goes on without icons.
        ASSERT_TRUE(g_InterfaceManager.Open_Item(""));
    }
    // Draws of the timed-state strip's icons in the last pass.
    int StripIconDraws() const {
        int n = 0;
        // Strip icons are told from other sprites by their translucent white and half scale, not
        // by their texture, so any other sprite drawn with both would be counted too.
        for (const plat::GfxSpriteDraw& d : device->SpriteDraws())
            n += d.colour == 0xC8FFFFFFu && d.scaling.x == 0.5f && d.texture != nullptr ? 1 : 0;
        return n;
    }
    std::vector<plat::GfxSpriteDraw> DrawsOf(const plat::GfxTexture* tex) const {
        // Copies in drawing order, compared by the texture's address. They outlast the next pass,
        // though the texture pointers inside them last only as long as the textures.
        std::vector<plat::GfxSpriteDraw> out;
        for (const plat::GfxSpriteDraw& d : device->SpriteDraws())
            if (d.texture == tex)
                out.push_back(d);
        return out;
    }
    // Window 1 with a group row control 3 at (120, 90), its texture 16 x 16.
    void MakeServerSelect() {
        std::vector<MenuControl> c(13, Ctl(0, 0, 8, 8, 0.0f, 0.0f));
        c[0] = Ctl(0, 0, 8, 8, 100.0f, 50.0f);
        // Controls 3 to 12 stand 30 pixels apart, so control 4 is at y = 120 and control 12 at y =
        // 360.
        for (int i = 3; i < 13; ++i)
            c[static_cast<size_t>(i)] = Ctl(0, 0, 8, 8, 120.0f, 90.0f + 30.0f * static_cast<float>(i - 3));
        MakeWindow(1, 16, c);
        CInterfaceManager& ui = g_InterfaceManager;
        std::strcpy(ui.m_InterfaceStrTable.szShort[250], "Notice");
        // The notice's second line is the longest of its texts, and so sets the width of the
        // notice's box.
        std::strcpy(ui.m_InterfaceStrTable.szLong2[56], "line one");
        std::strcpy(ui.m_InterfaceStrTable.szLong2[57], "the longer line");
    }
    static void AddGroup(int i, int32_t nValue, const char* pszName) {
        ServerGroupRecord& g = g_InterfaceManager.m_ServerList.groups[i];
        // Fills one record and leaves the list's count alone; the caller has to set byGroupCount
        // for the row to be drawn.
        g.nValue = nValue;
        std::snprintf(g.szName, sizeof(g.szName), "%s", pszName);
    }
};

TEST_F(InterfaceRenderTest, AHigherWindowsPictureLiesOverALowerWindowsContents) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_nScreenMode = 1;
    MakeServerSelect();
    ui.m_ServerList.byGroupCount = 1;
    AddGroup(0, 100, "Wind");
    MakeWindow(47, 32, std::vector<MenuControl>(11, Ctl(0, 0, 8, 8, 400.0f, 100.0f)));
    ui.m_pInterfaceMenu[47].m_bShown = 1;
    Render();
    // The first group row: control 3 stands at (120, 90), the text begins 6 pixels lower and its
    // rectangle is 206 wide and 15 high.
    const int groupRow = FirstCall("DrawText 120,96,326,111 ");
    const int serverPicture = FirstCall("DrawSprite 32x32");
    ASSERT_GE(groupRow, 0);
    // Both places must be real before they are compared, since -1 for a missing call would distort
    // the order.
    ASSERT_GE(serverPicture, 0);
    EXPECT_LT(FirstCall("DrawSprite 16x16"), groupRow);
    EXPECT_LT(groupRow, serverPicture) << "window 47 is drawn after window 1 and its rows";
}

TEST_F(InterfaceRenderTest, TheLoadingScreenKeepsThePicturesDropsTheContentsAndEndsTheBanner) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_nScreenMode = 1;
    MakeServerSelect();
    ui.m_ServerList.byGroupCount = 1;
    AddGroup(0, 100, "Wind");
    ui.m_pMapNameTex = device->CreateTexture(512, 1024, plat::GfxFormat::A8R8G8B8);
    ui.StartMapNameBanner();
    ui.m_bLoadingScreen = 1;
    ui.m_pLoadingTex = device->CreateTexture(64, 64, plat::GfxFormat::A8R8G8B8);
    // Half a second into the banner, when it would normally still be fading in. If it is gone
    // after this pass, the loading screen ended it and not its own time.
    Render(kT0 + 500);
    EXPECT_GE(FirstCall("DrawSprite 16x16"), 0) << "the window's picture stays";
    // The window has a group row and notice texts ready, so an empty list shows that the contents
    // were left out.
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(ui.m_bMapNameBanner, 0);
    EXPECT_FALSE(ui.m_pMapNameTex);
    EXPECT_EQ(DrawsOf(ui.m_pLoadingTex.get()).size(), 1u);
}

TEST_F(InterfaceRenderTest, TheModalBackdropCoversEverythingDrawnBeforeIt) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_nScreenMode = 1;
    MakeServerSelect();
    ui.m_ServerList.byGroupCount = 1;
    AddGroup(0, 100, "Wind");
    MakeWindow(15, 64, {Ctl(0, 0, 8, 8, 300.0f, 200.0f)});
    MakeWindow(40, 128, {Ctl(0, 0, 8, 8, 10.0f, 10.0f)});
    // One source pixel is stretched over the screen, so the scaling equals the size covered. For
    // size 2 the values are 800 and 600 times 1.281, a little more than 1024 x 768.
    for (const auto& [nSize, fWidth, fHeight] :
         {std::tuple{0, 800.0f, 600.0f}, std::tuple{2, 1024.8f, 768.6f}, std::tuple{6, 1280.0f, 720.0f}}) {
        SCOPED_TRACE(nSize);
        g_App.m_nResolutionIndex = nSize;
        Render();
        const auto backdrop = DrawsOf(ui.m_pBackTex.get());
        ASSERT_EQ(backdrop.size(), 1u);
        EXPECT_FLOAT_EQ(backdrop[0].scaling.x, fWidth);
        EXPECT_FLOAT_EQ(backdrop[0].scaling.y, fHeight);
        EXPECT_EQ(backdrop[0].colour, 0xFFFFFFFFu);
        // The one-pixel source rectangle in the text picks out the stretched backdrop from the
        // log.
        const int at = FirstCall("DrawSprite 8x8 0,0,1,1");
        // Window 40 has a higher number than window 15 and still has to be below it, so drawing in
        // plain number order would fail here.
        EXPECT_GT(at, LastCall("DrawSprite 128x128")) << "window 40 lies under the backdrop";
        EXPECT_GT(at, LastCall("DrawText")) << "window 1's rows lie under it";
        EXPECT_GT(FirstCall("DrawSprite 64x64"), at) << "window 15 lies over it";
    }
}

// The stacked order is kept between passes: every open, close and raise
// shows at once in the next hover search and the next draw.
TEST_F(InterfaceRenderTest, TheWindowOrderFollowsEveryOpenCloseAndRaiseAtOnce) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_nScreenMode = 1;
    // Window 7 and the dialogs 22, 86 and 88 on one spot, each with a
    // picture of its own size.
    const std::pair<int, int> windows[] = {{7, 20}, {22, 24}, {86, 28}, {88, 32}};
    for (const auto& [n, size] : windows) {
        MakeWindow(n, size, {Ctl(0, 0, 8, 8, 200.0f, 200.0f)});
        // MakeWindow leaves the window shown; hiding it again makes the first opening a real
        // change.
        ui.m_pInterfaceMenu[n].m_bShown = 0;
    }
    // The changes add up: each step starts from the windows left by the one before, so steps
    // cannot be moved or dropped alone. The list of drawn windows serves three checks: the draw
    // order, the stacked order and, by its last entry, the window under the mouse.
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<int> drawn; // bottom first; the last one is hovered
    };
    // Some steps set m_bShown directly and bypass OpenWindow and CloseWindow. The kept order has
    // to notice that too: dialog 88 shown by its flag goes above 22, which was opened earlier.
    // Raising then changes the order without opening or closing anything.
    const Step steps[] = {
        {"window 7 opened", [&] { ui.OpenWindow(7); }, {7}},
        {"dialog 22 opened", [&] { ui.OpenWindow(22); }, {7, 22}},
        {"dialog 88 shown by its flag", [&] { ui.m_pInterfaceMenu[88].m_bShown = 1; }, {7, 22, 88}},
        {"dialog 22 raised", [&] { ui.RaiseWindow(22); }, {7, 88, 22}},
        {"dialog 86 opened", [&] { ui.OpenWindow(86); }, {7, 88, 22, 86}},
        {"dialog 86 closed", [&] { ui.CloseWindow(86); }, {7, 88, 22}},
        {"dialog 88 raised", [&] { ui.RaiseWindow(88); }, {7, 22, 88}},
        {"dialog 88 hidden by its flag", [&] { ui.m_pInterfaceMenu[88].m_bShown = 0; }, {7, 22}},
        {"dialog 88 shown again: on top", [&] { ui.m_pInterfaceMenu[88].m_bShown = 1; }, {7, 22, 88}},
        {"dialogs closed",
         [&] {
             ui.CloseWindow(22);
             ui.CloseWindow(88);
         },
         {7}},
        {"all closed", [&] { ui.CloseWindow(7); }, {}},
    };
    // Alternates which of the two runs first after a change. With a fixed order, the first would
    // bring the kept order up to date and hide a second that fails to do so.
    bool bHoverFirst = true;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // The hover search and the draw each see the change first in turn.
        int nWindow = -2, nControl = -2;
        if (bHoverFirst)
            ui.FindHover(204, 204, nWindow, nControl);
        Render();
        if (!bHoverFirst)
            ui.FindHover(204, 204, nWindow, nControl);
        bHoverFirst = !bHoverFirst;
        EXPECT_EQ(nWindow, step.drawn.empty() ? -1 : step.drawn.back());
        std::vector<int> drawn;
        // The size in each sprite call is turned back into its window number. The space after the
        // size keeps a longer number from matching.
        for (const std::string& call : device->CallLog())
            for (const auto& [n, size] : windows)
                if (call.rfind("DrawSprite " + std::to_string(size) + "x" + std::to_string(size) + " ", 0) ==
                    0)
                    drawn.push_back(n);
        EXPECT_EQ(drawn, step.drawn);
        // Only the first nCount entries are compared; the rest of the array has no meaning.
        std::array<int, CInterfaceManager::kWindowCount> order{};
        const int nCount = ui.StackedWindows(order);
        EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + nCount), step.drawn);
    }
}

TEST_F(InterfaceRenderTest, TheTimedStateStripShowsThirtyTwoIconsInRowsOfElevenElevenAndTen) {
    CInterfaceManager& ui = g_InterfaceManager;
    const ScopedMinimapPlace minimap(703.0f, 103.0f); // the strip ends at (700, 100)
    // Forty states, eight more than the strip may show. Code 50 + i takes its name from table
    // entry i, so state 60 is named "S60".
    for (int i = 0; i < 40; ++i) {
        ui.m_TimedStateCode[i] = static_cast<uint8_t>(50 + i);
        ui.m_TimedStateShowTime[i] = 1;
        ui.m_TimedStateTime[i] = static_cast<int32_t>(kT0 + 30000);
        std::snprintf(g_ItemBuffTable[i].szName, sizeof(g_ItemBuffTable[i].szName), "S%d", 50 + i);
    }
    UseStateItemIcons();
    Render();
    EXPECT_EQ(StripIconDraws(), 32);

    // The mouse over the place of the k-th icon shows its state's name.
    const struct {
        int k;
        int x, y;
    } places[] = {{0, 684, 100},  {10, 524, 100}, {11, 684, 117},
                  {21, 524, 117}, {22, 684, 134}, {31, 540, 134}};
    for (const auto& p : places) {
        SCOPED_TRACE(p.k);
        MoveMouse(p.x + 7, p.y + 7);
        Render();
        const auto texts = Texts();
        ASSERT_EQ(texts.size(), 1u);
        // Compared only up to the bracket, since what follows the name is not part of this check.
        // For k = 10 the start is "S60 (".
        EXPECT_EQ(texts[0].text.rfind("S" + std::to_string(50 + p.k) + " (", 0), 0u) << texts[0].text;
        EXPECT_EQ(texts[0].colour, 0xFFFFFF14u);
        const auto boxes = DrawsOf(ui.m_pBackTex.get());
        ASSERT_EQ(boxes.size(), 1u);
        // The test font counts 7 pixels for a character. The box is as wide as its text and ends
        // at the mouse, so its left edge is the mouse's x less that width.
        const int w = 7 * static_cast<int>(texts[0].text.size());
        EXPECT_EQ(boxes[0].source.right, w);
        EXPECT_FLOAT_EQ(boxes[0].translation.x, static_cast<float>(p.x + 7 - w));
        EXPECT_EQ(boxes[0].colour, 0xB4000000u);
    }
    MoveMouse(524 + 7, 134 + 7); // where a 33rd icon would stand
    Render();
    EXPECT_TRUE(Texts().empty());
    // The buff table is a global that TearDown does not clear.
    for (int i = 0; i < 40; ++i)
        g_ItemBuffTable[i].szName[0] = '\0';
}

TEST_F(InterfaceRenderTest, HoverTextsFollowTheShowTimeByteAndTheTable) {
    CInterfaceManager& ui = g_InterfaceManager;
    const ScopedMinimapPlace minimap(703.0f, 103.0f); // the strip ends at (700, 100)
    std::snprintf(g_ItemBuffTable[0].szName, sizeof(g_ItemBuffTable[0].szName), "Haste");
    // Slot 0 code 112 (no icon), slot 1 code 200 (outside the table), slot 2
    // code 50 without its time, slot 3 code 50 with it.
    const uint8_t codes[] = {112, 0, 200, 50, 50};
    const uint8_t shows[] = {1, 1, 1, 0, 1};
    for (int i = 0; i < 5; ++i) {
        ui.m_TimedStateCode[i] = codes[i];
        ui.m_TimedStateShowTime[i] = shows[i];
    }
    // A state without a name still gets a text, beginning with the blank before the bracket. What
    // takes the text away is a show-time byte of 0, as at x = 652, where the icon itself remains.
    const struct {
        int x;
        const char* start; // nullptr: no hover text
    } cases[] = {{684, " ("}, {668, " ("}, {652, nullptr}, {636, "Haste ("}};
    UseStateItemIcons();
    int icons = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        MoveMouse(c.x + 3, 103);
        Render();
        // Counted before the early continue, so the place without a hover text adds its pass's
        // icons too: 2 icons in each of 4 passes make 8.
        icons += StripIconDraws();
        const auto texts = Texts();
        if (c.start == nullptr) {
            EXPECT_TRUE(texts.empty());
            continue;
        }
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text.rfind(c.start, 0), 0u) << texts[0].text;
    }
    EXPECT_EQ(icons, 2 * static_cast<int>(std::size(cases))) << "only the two slots of code 50 have icons";
    g_ItemBuffTable[0].szName[0] = '\0';
}

TEST_F(InterfaceRenderTest, TheMapNameBannerFadesInAndOutAndEnds) {
    CInterfaceManager& ui = g_InterfaceManager;
    g_Map.m_nRequestedMap = 23;
    // The alphas fit a rise over 2000 ms and a fall over the next 2000: at 500 ms 255 / 4 gives
    // 63, or 0x3F, and at 3000 ms half gives 127, or 0x7F. At 4100 ms the banner has ended and let
    // go of its picture.
    const struct {
        uint32_t dwMs;
        uint32_t dwColour; // 0: no banner
    } cases[] = {{500, 0x3FFFFFFFu}, {2000, 0xFFFFFFFFu}, {3000, 0x7FFFFFFFu}, {4100, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dwMs);
        ui.m_pMapNameTex = device->CreateTexture(512, 1024, plat::GfxFormat::A8R8G8B8);
        // The start is stamped with the stored frame time, so the clock has to go back to kT0
        // first; otherwise the second case would count from the first case's 500 ms.
        StoreFrameTime(kT0);
        ui.StartMapNameBanner();
        Render(kT0 + c.dwMs);
        if (c.dwColour == 0) {
            EXPECT_EQ(ui.m_bMapNameBanner, 0);
            EXPECT_FALSE(ui.m_pMapNameTex);
            continue;
        }
        const auto draws = DrawsOf(ui.m_pMapNameTex.get());
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].colour, c.dwColour);
        // Ten names lie in one picture, 100 rows each. Map 23 has last digit 3, so its name is in
        // rows 300 to 400. The place across is (800 - 512) / 2 = 144.
        EXPECT_EQ(draws[0].source.top, 300);
        EXPECT_EQ(draws[0].source.bottom, 400);
        EXPECT_FLOAT_EQ(draws[0].translation.x, 144.0f);
    }
    g_Map.m_nRequestedMap = -1;
}

TEST_F(InterfaceRenderTest, TheHourlyReminderStaysThreeSeconds) {
    CInterfaceManager& ui = g_InterfaceManager;
    // This pass sets the start of the hour. As kT0 is itself more than 3600000 ms, a timer
    // counting from zero would show window 75 here already.
    Render(kT0);
    EXPECT_FALSE(ui.IsWindowShown(75));
    // The times go forward and share one timer, so their order matters. They stand on both sides
    // of the two limits: shown at exactly one hour, still shown 2999 ms later and gone at 3000.
    const struct {
        uint32_t dwMs;
        bool bShown;
    } steps[] = {{3599999, false}, {3600000, true}, {3602999, true}, {3603000, false}, {3700000, false}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.dwMs);
        Render(kT0 + s.dwMs);
        EXPECT_EQ(ui.IsWindowShown(75), s.bShown);
    }
}

TEST_F(InterfaceRenderTest, TheHiddenLowerInterfaceBlinksTwoControlsEachSecond) {
    CInterfaceManager& ui = g_InterfaceManager;
    MenuControl* c = ui.m_pInterfaceMenu[5].m_Controls;
    // The two start opposite to each other, so a swap can be seen on both.
    c[61].m_bHidden = 0;
    c[62].m_bHidden = 1;
    ui.m_bLowerInterfaceShown = 0;
    // The time adds up over the passes: 500 ms swaps nothing, the next 500 fill the second and
    // swap. The step from 2000 to 3000 swaps once in a single pass.
    const struct {
        uint32_t dwMs;
        int n61, n62;
    } steps[] = {{500, 0, 1}, {1000, 1, 0}, {1500, 1, 0}, {2000, 0, 1}, {3000, 1, 0}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.dwMs);
        Render(kT0 + s.dwMs);
        EXPECT_EQ(c[61].m_bHidden, s.n61);
        EXPECT_EQ(c[62].m_bHidden, s.n62);
    }
    ui.m_bLowerInterfaceShown = 1;
    // Two seconds have gone by since the last pass, enough for a swap if the blinking had gone on.
    Render(kT0 + 5000);
    EXPECT_EQ(c[61].m_bHidden, 1) << "nothing blinks in the normal state";
}

TEST_F(InterfaceRenderTest, CooldownCoversAndProgressBarsStayInsideTheirGauges) {
    CInterfaceManager& ui = g_InterfaceManager;
    MenuControl& gauge = ui.m_pInterfaceMenu[5].m_Controls[69];
    gauge.m_fX = 400.0f;
    gauge.m_fY = 500.0f;
    // The width expected is 60 - 54 * value / limit: 5 of 10 gives 33, and 0.01 gives 59.946. A
    // limit of 0 gives no cover, which also keeps it out of the division. The passes run at kT0,
    // so the value does not move on before it is drawn.
    const struct {
        uint8_t byLimit;
        float fValue;
        float fWidth; // 0: no cover
    } covers[] = {{0, 5.0f, 0.0f},
                  {10, 5.0f, 33.0f},
                  {10, 0.01f, 59.946f},
                  // A timer past its limit ends in the frame's tick, before the covers.
                  {10, 25.0f, 0.0f}};
    for (const auto& c : covers) {
        SCOPED_TRACE(c.fValue);
        ui.m_byCooldownLimit = c.byLimit;
        ui.m_fCooldown[0] = c.fValue;
        Render();
        const auto draws = DrawsOf(ui.m_pBackTex.get());
        if (c.fWidth == 0.0f) {
            EXPECT_TRUE(draws.empty());
            continue;
        }
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_NEAR(draws[0].scaling.x, c.fWidth, 0.001f);
        // The cover starts 27 pixels right of the gauge control and 4 below it.
        EXPECT_FLOAT_EQ(draws[0].translation.x, 427.0f);
        EXPECT_FLOAT_EQ(draws[0].translation.y, 504.0f);
    }
    ui.m_fCooldown[0] = 0.0f;

    // Window 60 lends its texture and the rectangle of control 1 for the bar. It is hidden itself
    // while 61 is shown, so any draw of that texture is the bar and not the window's picture.
    MakeWindow(60, 256, {Ctl(0, 0, 8, 8, 0.0f, 0.0f), Ctl(10, 20, 172, 30, 300.0f, 400.0f)});
    ui.m_pInterfaceMenu[60].m_bShown = 0;
    ui.m_pInterfaceMenu[61].m_bShown = 1;
    ui.m_nGauge1Max = 1;
    // The full bar is 172 - 10 = 162 pixels wide. A count of 9000 fills half, 81, so the right
    // edge is at 91. Four times that count would reach 334 if the bar went on growing, but it
    // stops at 172. A timer at 0 or a negative count gives no bar.
    const struct {
        float fTimer;
        int32_t nCount;
        int nRight; // -1: no bar
    } bars[] = {{0.0f, 9000, -1}, {1.0f, 9000, 91}, {1.0f, 36000, 172}, {1.0f, -36000, -1}};
    for (const auto& b : bars) {
        SCOPED_TRACE(b.nCount);
        ui.m_fCooldown[3] = b.fTimer;
        ui.m_nProgressCount = b.nCount;
        Render();
        const auto draws = DrawsOf(ui.m_pInterfaceMenu[60].m_Textures[0].m_pTexture.get());
        if (b.nRight < 0) {
            EXPECT_TRUE(draws.empty());
            continue;
        }
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].source.left, 10);
        EXPECT_EQ(draws[0].source.right, b.nRight);
    }
    // ResetRenderState() does not touch this value, so it is put back here.
    ui.m_nGauge1Max = 0;
}

TEST_F(InterfaceRenderTest, ServerGroupWindowDrawsTheNoticeAndTheGroupRows) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_nScreenMode = 1;
    MakeServerSelect();
    const int w = 7 * 15; // "the longer line"
    // Whole-number division gives 347 for the text, while the box below is placed with floats at
    // 347.5.
    const int x = (800 - w) / 2;
    // An empty list, a list ended by its first record, and a count beyond the
    // 20 records all draw the notice; only the last draws rows.
    const struct {
        uint8_t byCount;
        int32_t nFirstValue;
        size_t nRows;
    } lists[] = {{0, 100, 0}, {3, ServerGroupRecord::kEmptyGroup, 0}, {255, 100, 20}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.byCount);
        ui.m_ServerList = ServerList();
        ui.m_ServerList.byGroupCount = l.byCount;
        for (int i = 0; i < ServerList::kMaxGroupRecords; ++i)
            AddGroup(i, i == 0 ? l.nFirstValue : 100 * (i + 1), ("G" + std::to_string(i)).c_str());
        // Control 4 belongs to the second row, as the rows begin at control 3; that row alone is
        // expected in red.
        ui.m_pInterfaceMenu[1].m_Controls[4].m_nPressed = 1;
        Render();
        const auto box = DrawsOf(ui.m_pExplanTexture.get());
        ASSERT_EQ(box.size(), 1u);
        EXPECT_FLOAT_EQ(box[0].scaling.x, static_cast<float>(w));
        EXPECT_FLOAT_EQ(box[0].scaling.y, 67.0f);
        EXPECT_FLOAT_EQ(box[0].translation.x, static_cast<float>(800 - w) * 0.5f);
        EXPECT_FLOAT_EQ(box[0].translation.y, 504.0f);
        EXPECT_EQ(box[0].colour, 0xB4000000u);
        const auto texts = Texts();
        // The notice's three lines come first, so row i is text 3 + i.
        ASSERT_EQ(texts.size(), 3 + l.nRows);
        EXPECT_EQ(texts[0].text, "[Notice]");
        EXPECT_EQ(texts[0].colour, 0xFFFF9B9Bu);
        EXPECT_EQ(texts[0].rect.left, x);
        EXPECT_EQ(texts[0].rect.top, 514);
        EXPECT_EQ(texts[2].text, "the longer line");
        EXPECT_EQ(texts[2].colour, 0xFFFFFF32u);
        EXPECT_EQ(texts[2].rect.top, 549);
        for (size_t i = 0; i < l.nRows; ++i) {
            const auto& row = texts[3 + i];
            EXPECT_EQ(row.text, "G" + std::to_string(i));
            EXPECT_EQ(row.rect.left, 120);
            EXPECT_EQ(row.rect.right, 326);
            // The window has ten row controls but twenty rows are drawn, so the places are
            // reckoned from control 3: row 19 is at 96 + 570 = 666.
            EXPECT_EQ(row.rect.top, 96 + 30 * static_cast<int>(i));
            EXPECT_EQ(row.flags & 0xF, 1u);
            EXPECT_EQ(row.colour, i == 1 ? 0xFFFA1E1Eu : 0xFF1E1E1Eu);
        }
    }
}

TEST_F(InterfaceRenderTest, ServerWindowListsTheChosenGroupsServers) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_nScreenMode = 1;
    MakeWindow(47, 32, std::vector<MenuControl>(21, Ctl(0, 0, 8, 8, 400.0f, 100.0f)));
    for (int s = 0; s < 5; ++s)
        std::snprintf(ui.m_InterfaceStrTable.szShort[32 + s], 32, "state%d", s);
    ServerList& list = ui.m_ServerList;
    ui.m_nServerGroup = 1;
    list.nServerCount = 12;
    for (int j = 0; j < 12; ++j) {
        std::snprintf(list.servers[j].szName, sizeof(list.servers[j].szName), "srv%d", j);
        list.servers[j].byState = static_cast<uint8_t>(j % 5);
    }
    // A line holds an index into the server list, not the row's own number: the first case starts
    // with server 2 in row 0. 0xFF ends the list, even in the first line. An index equal to the
    // server count ends it as well; if it were merely skipped, server 3 would make a second row in
    // the last case.
    const struct {
        uint8_t lines[10];
        size_t nRows;
    } cases[] = {
        {{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 10},
        {{0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0},
        {{5, 12, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1}, // 12 is beyond the list
    };
    ui.m_pInterfaceMenu[47].m_Controls[1].m_nPressed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nRows);
        std::memcpy(list.slotMap[1], c.lines, sizeof(c.lines));
        Render();
        const auto texts = Texts();
        // Each row gives two texts in turn, the name and then the state.
        ASSERT_EQ(texts.size(), 2 * c.nRows);
        for (size_t i = 0; i < c.nRows; ++i) {
            const int j = c.lines[i];
            const int top = 106 + 30 * static_cast<int>(i);
            EXPECT_EQ(texts[2 * i].text, "srv" + std::to_string(j));
            EXPECT_EQ(texts[2 * i].rect.right, 556);
            EXPECT_EQ(texts[2 * i].rect.top, top);
            // The pressed control colours the name in its row; the state beside it keeps the dark
            // colour.
            EXPECT_EQ(texts[2 * i].colour, i == 0 ? 0xFFFA1E1Eu : 0xFF1E1E1Eu);
            EXPECT_EQ(texts[2 * i + 1].text, "state" + std::to_string(j % 5));
            EXPECT_EQ(texts[2 * i + 1].rect.left, 562);
            EXPECT_EQ(texts[2 * i + 1].rect.right, 605);
            EXPECT_EQ(texts[2 * i + 1].colour, 0xFF1E1E1Eu);
        }
    }
}

TEST_F(InterfaceRenderTest, CharacterSlotsShowNameLevelJobAndGuild) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_nScreenMode = 2;
    MakeWindow(
        2, 16,
        {Ctl(0, 0, 8, 8, 49.7f, 94.2f), Ctl(0, 0, 8, 8, 299.0f, 94.0f), Ctl(0, 0, 8, 8, 549.0f, 94.0f)});
    std::strcpy(ui.m_szJobNames[3], "Three");
    std::strcpy(ui.m_szJobNames[13], "Unknown");
    g_GuildManager.m_Guilds[0].nGuildId = 77;
    std::strcpy(g_GuildManager.m_Guilds[0].szName, "Ravens");
    // The session keeps the records as plain bytes, so the fields are written at their offsets. A
    // name of 12 or more characters fills its field with no ending zero, and the reader has to
    // stop by length. A shorter name relies on the zeros already in the record.
    const auto setRecord = [](int k, const char* pszName, uint16_t wLevel, uint8_t byJob, int32_t nGuild) {
        uint8_t* r = g_Session.m_CharInfo[k];
        std::memcpy(r + offsetof(CharacterRecord, szName), pszName,
                    std::min<size_t>(std::strlen(pszName), 12));
        std::memcpy(r + offsetof(CharacterRecord, wLevel), &wLevel, 2);
        r[offsetof(CharacterRecord, byJob)] = byJob;
        std::memcpy(r + offsetof(CharacterRecord, nGuild), &nGuild, 4);
    };
    setRecord(0, "ABCDEFGHIJKLMNOP", 42, 3, 77); // a name filling its 12 bytes
    // A complete record whose slot is not marked as used; none of it may be drawn.
    setRecord(1, "Absent", 9, 3, 77);
    setRecord(2, "Cid", 7, 37, 999); // a job without a name, a guild that is not known
    g_Pc.m_SelectSlotUsed[0] = 1;
    g_Pc.m_SelectSlotUsed[2] = 1;
    ui.m_nSelectedSlot = 2;
    const struct {
        int nSize;
        int x0, y0; // of slot 0
    } screens[] = {{0, 56, 410}, {2, 57, 528}};
    for (const auto& s : screens) {
        SCOPED_TRACE(s.nSize);
        g_App.m_nResolutionIndex = s.nSize;
        Render();
        const auto texts = Texts();
        // Slot 0 gives name, level, job and guild, slot 2 gives the first three: 4 + 3 = 7. Cid's
        // texts therefore start at index 4 and his job is at 6.
        ASSERT_EQ(texts.size(), 7u) << "the unknown guild's line is empty";
        EXPECT_EQ(texts[0].text, "ABCDEFGHIJKL");
        EXPECT_EQ(texts[0].rect.left, s.x0 + 8);
        EXPECT_EQ(texts[0].rect.top, s.y0 + 14);
        EXPECT_EQ(texts[0].colour, 0xFFFFFFFFu);
        EXPECT_EQ(texts[1].text, "42");
        EXPECT_EQ(texts[1].colour, 0xFF6464FFu);
        EXPECT_EQ(texts[1].rect.top, s.y0 + 41);
        EXPECT_EQ(texts[2].text, "Three");
        EXPECT_EQ(texts[3].text, "Ravens");
        EXPECT_EQ(texts[3].rect.top, s.y0 + 87);
        EXPECT_EQ(texts[4].text, "Cid");
        EXPECT_EQ(texts[4].colour, 0xFFFFFF64u) << "the selected slot";
        EXPECT_EQ(texts[6].text, "Unknown");
    }
    // The guild list is a global that TearDown leaves alone, so the record is emptied here.
    g_GuildManager.m_Guilds[0] = GuildRecord();
}

TEST_F(InterfaceRenderTest, JobNamesFallBackToTheUnknownEntry) {
    CInterfaceManager& ui = g_InterfaceManager;
    // With a different name in each entry, "job13" as an answer for 29 must come from the job
    // number and not from a blank name.
    for (int j = 0; j < CInterfaceTextTables::kJobCount; ++j)
        std::snprintf(ui.m_szJobNames[j], sizeof(ui.m_szJobNames[j]), "job%d", j);
    // The cases stand at the edges: 12, 30, 36, 40 and 51 have names of their own, while 29, 37
    // and 52 next to them fall back to entry 13. So do -1 and 255, which must be refused before
    // they are used as an index.
    const struct {
        int nJob;
        const char* pszName;
    } cases[] = {{0, "job0"},   {12, "job12"}, {13, "job13"}, {29, "job13"}, {30, "job30"}, {36, "job36"},
                 {37, "job13"}, {40, "job40"}, {51, "job51"}, {52, "job13"}, {-1, "job13"}, {255, "job13"}};
    for (const auto& c : cases)
        EXPECT_STREQ(ui.GetJobName(c.nJob), c.pszName) << c.nJob;
}

} // namespace
