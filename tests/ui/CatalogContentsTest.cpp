// The contents of the service, billing, catalogue and reward windows (35,
// 36, 42, 81..84) on the null device, read from the draws of one interface
// pass.
#include "UiFixture.h"

#include "app/FrameTime.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"
#include "ui/windows/NpcTalkWindow.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace catalogcontents {

using uitest::Ctl;
constexpr uint32_t kT0 = 9000000;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Item codes of the sample goods: one for every job, two for single jobs.
constexpr int32_t kAnyJob = 0x10001001;
constexpr int32_t kJobFive = 0x10001002; // job class 5
constexpr int32_t kJobOne = 0x10001003;  // job class 1

class CatalogContentsTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        ui.m_pFont = device->CreateFont({"Courier", 12, plat::kFontNormal});
        m_pSavedMouse = std::move(g_Input.m_pMouse);
        g_Input.m_pMouse = std::make_unique<CMouse>();
        MoveMouse(-100, -100);
        StoreFrameTime(kT0);
        ui.m_dwLastFrameTime = kT0;
        ui.m_nScreenMode = 6;
        std::memset(&g_Pc.m_MyEntry, 0, sizeof(g_Pc.m_MyEntry));
        g_Pc.m_MyEntry.nGuild = -1;
        g_Pc.m_MyEntry.nJob = 5;
        m_SavedStrings = std::make_unique<InterfaceStrTable>(ui.m_InterfaceStrTable);
        std::memset(&ui.m_InterfaceStrTable, 0, sizeof(ui.m_InterfaceStrTable));
        for (int n = 0; n < 6; ++n)
            std::snprintf(ui.m_InterfaceStrTable.szShort[300 + n], 32, "L%d", n);
        std::strcpy(ui.m_InterfaceStrTable.szShort[318], "c");
        ui.m_ListWindows = ListWindows{};
    }
    void TearDown() override {
        ui.ReleaseItemTable();
        ui.m_nScreenMode = 0;
        ui.m_InterfaceStrTable = *m_SavedStrings;
        ui.m_ListWindows = ListWindows{};
        ui.m_nCashCategory = 0;
        ui.m_byCashOwnJob = 0;
        ui.m_nCashServicePage = 0;
        ui.m_nCashServiceValues[0] = ui.m_nCashServiceValues[1] = 0;
        ui.m_nCashChosenEntry = -1;
        ui.m_nCashChosenCode = 0;
        ui.m_nWindow81TooltipCode = ui.m_nWindow84TooltipCode = -1;
        std::memset(ui.m_szGiftName, 0, sizeof(ui.m_szGiftName));
        ui.m_nGiftFriend = 0;
        for (FriendRow& r : ui.m_FriendRows)
            r = FriendRow{};
        ui.m_nFriendCount = ui.m_nFriendTop = 0;
        ui.m_nBillingCount = ui.m_nBillingTop = 0;
        ui.m_bBillingListDone = 0;
        std::memset(ui.m_szChatPopupName, 0, sizeof(ui.m_szChatPopupName));
        for (GuildRecord& g : g_GuildManager.m_Guilds)
            g = GuildRecord{};
        for (int w : {35, 36, 42, 81, 82, 83, 84})
            ui.m_pInterfaceMenu[w] = CInterfaceMenu();
        g_Input.m_pMouse = std::move(m_pSavedMouse);
        std::memset(&g_Pc.m_MyEntry, 0, sizeof(g_Pc.m_MyEntry));
        UiFixture::TearDown();
    }
    static void MoveMouse(int x, int y) {
        g_Input.m_pMouse->m_nCursorX = x;
        g_Input.m_pMouse->m_nCursorY = y;
    }
    static void HoldLeft(bool bHeld) {
        g_Input.m_pMouse->m_State.rgbButtons[CMouse::kLeftButton] = bHeld ? 0x80 : 0;
    }
    // Window n shown; control i at (x0 + 10 i, y0 + 100 (i / 10)).
    CInterfaceMenu& ShowWindow(int n, int nControls, int x0 = 0, int y0 = 0) {
        CInterfaceMenu& w = ui.m_pInterfaceMenu[n];
        w = CInterfaceMenu();
        w.m_Textures[0].m_pTexture = device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
        w.m_nTextureCount = 1;
        w.m_nControlCount = static_cast<uint32_t>(nControls);
        for (int i = 0; i < nControls; ++i)
            w.m_Controls[i] = Ctl(0, 0, 8, 8, static_cast<float>(x0 + 10 * (i % 10)),
                                  static_cast<float>(y0 + 100 * (i / 10)));
        w.m_bShown = 1;
        return w;
    }
    static void Place(CInterfaceMenu& w, int k, int x, int y) {
        w.m_Controls[k].m_fX = static_cast<float>(x);
        w.m_Controls[k].m_fY = static_cast<float>(y);
    }
    // The charm service as the game reaches it: a conversation with an NPC
    // of the kind, then its option's action (-1 none); window n is laid out
    // again for the test.
    void TalkToCharmNpc(int nKind, int nAction, int nWindow) {
        g_NpcTalk.StartTalk(nKind, 9000);
        if (nAction >= 0)
            g_NpcTalk.DoServiceAction(nAction, 0);
        ui.CloseWindow(6);
        ShowWindow(nWindow, 31, 100, 100);
    }
    void Render() {
        device->ClearCallLog();
        device->BeginScene();
        ui.RenderInterface();
        device->EndScene();
    }
    // The texts drawn with their top-left corner at (x, y), in order.
    std::vector<std::string> TextsAt(int x, int y, uint32_t colour = kBlack) const {
        std::vector<std::string> out;
        for (const plat::NullDevice::TextDraw& t : device->TextDraws())
            if (t.rect.left == x && t.rect.top == y && t.colour == colour)
                out.push_back(t.text);
        return out;
    }
    std::string TextAt(int x, int y, uint32_t colour = kBlack) const {
        const std::vector<std::string> t = TextsAt(x, y, colour);
        return t.size() == 1 ? t[0] : "<" + std::to_string(t.size()) + " texts>";
    }
    // An item table: name, code, size kind, job class and explanation.
    struct Item {
        std::string name;
        int32_t code;
        int size;
        int job;
        std::string text3;
    };
    void UseItems(const std::vector<Item>& items, bool bIcons = true) {
        uitest::Members members;
        std::string table = std::to_string(items.size()) + "\r\n";
        for (const Item& it : items) {
            std::string line = it.name + "\t" + std::to_string(it.code) + "\t" + std::to_string(it.size) +
                               "\t0\t" + std::to_string(it.job);
            for (int col = 6; col <= 40; ++col)
                line += "\t0";
            line += "\t" + it.text3 + "\r\n";
            table += line;
            if (!bIcons)
                continue;
            char path[64];
            std::snprintf(path, sizeof(path), "interface\\item\\%09d.tga", it.code);
            members.emplace_back(path, uitest::Tga(2, 2, 0xFF336699u));
        }
        members.emplace_back("interface\\item\\Item_Index.dat", table);
        UseArchive(members);
        ASSERT_TRUE(ui.Open_Item(""));
    }
    static void Goods(int i, int category, int32_t code, int price, int label) {
        ui.m_ListWindows.records[i] = {{1000 + i, category, code, price, label, 0}};
        ui.m_ListWindows.nRecordCount = std::max(ui.m_ListWindows.nRecordCount, i + 1);
    }

    static inline CInterfaceManager& ui = g_InterfaceManager;
    std::unique_ptr<CMouse> m_pSavedMouse;
    std::unique_ptr<InterfaceStrTable> m_SavedStrings;
};

// Window 81 on a catalogue of 24 goods: the category filter and the own-job
// toggle choose the goods, at most 15 rows from the page's first entry, and
// the rows record the scroll starts of the up and down buttons.
TEST_F(CatalogContentsTest, CatalogueWalksTheFilteredGoods) {
    UseItems({{"any", kAnyJob, 0, -1, "0"}, {"five", kJobFive, 0, 5, "0"}, {"one", kJobOne, 0, 1, "0"}});
    // Categories 1, 2, 1, 3, ... ; item codes any, five, one in turn.
    const int32_t codes[3] = {kAnyJob, kJobFive, kJobOne};
    for (int i = 0; i < 24; ++i)
        Goods(i, 1 + i % 4 % 3, codes[i % 3], 100 + i, i % 6);
    ShowWindow(81, 62, 20, 40);
    struct Case {
        int category;
        int ownJob;
        int first;
        std::vector<int> shown; // entries in row order
        int prev, next;         // the recorded starts (-1 not written)
        int hidden57, hidden58;
    };
    // Category of entry i: 1 + (i % 4) % 3 -> 1, 2, 3, 1, 1, 2, 3, 1, ...
    const Case cases[] = {
        {0, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 0, 3, 1, 1},
        {0, 1, 20, {20, 21, 22, 23}, 17, 23, 1, 1}, // the toggle means nothing without a filter
        {1, 0, 0, {0, 3, 4, 7, 8, 11, 12, 15, 16, 19, 20, 23}, 0, 7, 0, 1},
        // Own job 5: "any" (i % 3 == 0) and "five" (i % 3 == 1) stay.
        {1, 1, 0, {0, 3, 4, 7, 12, 15, 16, 19}, 0, 7, 1, 0},
        {1, 0, 11, {11, 12, 15, 16, 19, 20, 23}, 6, 16, 0, 1},
        {3, 1, 0, {2, 6, 10, 14, 18, 22}, 0, 14, 1, 1}, // no job test for category 3
        {2, 1, 30, {1, 9, 13, 21}, 0, 21, 1, 0},        // a page past the list starts at 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("category " + std::to_string(c.category) + " own job " + std::to_string(c.ownJob) +
                     " first " + std::to_string(c.first));
        ui.m_nCashCategory = c.category;
        ui.m_byCashOwnJob = static_cast<uint8_t>(c.ownJob);
        ui.m_nCashServicePage = c.first;
        ui.m_nCashServiceValues[0] = ui.m_nCashServiceValues[1] = -1;
        Render();
        const MenuControl* ctl = ui.m_pInterfaceMenu[81].m_Controls;
        for (int r = 0; r < 15; ++r) {
            const bool bShown = r < static_cast<int>(c.shown.size());
            EXPECT_EQ(ctl[10 + 3 * r].m_bHidden, bShown ? 0 : 1) << "row " << r;
            EXPECT_EQ(ctl[12 + 3 * r].m_bHidden, bShown ? 0 : 1) << "row " << r;
            if (!bShown)
                continue;
            const int i = c.shown[r];
            const int xb = 20 + 10 * ((12 + 3 * r) % 10), yb = 40 + 100 * ((12 + 3 * r) / 10);
            const int xp = 20 + 10 * ((11 + 3 * r) % 10), yp = 40 + 100 * ((11 + 3 * r) / 10);
            const char* names[3] = {"any", "five", "one"};
            EXPECT_EQ(TextAt(xb + 5, yb - 45), names[i % 3]) << "row " << r;
            EXPECT_EQ(TextAt(xb + 5, yb - 21), "L" + std::to_string(i % 6)) << "row " << r;
            EXPECT_EQ(TextAt(xp + 3, yp - 21), std::to_string(100 + i) + "c") << "row " << r;
        }
        EXPECT_EQ(ui.m_nCashLinesDrawn, static_cast<int>(c.shown.size()));
        EXPECT_EQ(ui.m_nCashServiceValues[0], c.shown.size() > 1 ? c.prev : -1);
        EXPECT_EQ(ui.m_nCashServiceValues[1], c.shown.size() > 3 ? c.next : -1);
        EXPECT_EQ(ctl[57].m_bHidden, c.hidden57);
        EXPECT_EQ(ctl[58].m_bHidden, c.hidden58);
        EXPECT_EQ(ctl[61].m_bHidden, 1);
    }
}

// The rows' texts: a label outside the short texts shows none, the page
// number and the balance; a press on a row's buy or gift button chooses the
// goods and opens window 82 (and 83 for a gift), not while 82 is open.
TEST_F(CatalogContentsTest, CatalogueRowsLabelsAndPresses) {
    UseItems({{"any", kAnyJob, 0, -1, "0"}});
    Goods(0, 1, kAnyJob, 50, 3);
    Goods(1, 1, kAnyJob, 60, 20);        // short text 320 does not exist
    Goods(2, 1, kAnyJob, 70, INT32_MAX); // far outside, no overflow
    ui.m_ListWindows.nValue463 = 4321;
    CInterfaceMenu& w = ShowWindow(81, 62, 20, 40);
    w.m_Controls[1] = Ctl(0, 0, 100, 20, 300.0f, 20.0f);
    // Row r: the icon at (20, 100 + 100 r), buy at (200, ...), gift at (300, ...).
    for (int r = 0; r < 3; ++r) {
        Place(w, 10 + 3 * r, 20, 100 + 100 * r);
        Place(w, 11 + 3 * r, 200, 100 + 100 * r);
        Place(w, 12 + 3 * r, 300, 100 + 100 * r);
    }
    ShowWindow(82, 5, 600, 300).m_bShown = 0;
    ShowWindow(83, 8, 600, 500).m_bShown = 0;
    Render();
    EXPECT_EQ(TextAt(305, 55), "any");
    EXPECT_EQ(TextAt(305, 79), "L3");
    EXPECT_EQ(TextAt(203, 79), "50c");
    EXPECT_TRUE(TextsAt(305, 179).empty()) << "no label";
    EXPECT_TRUE(TextsAt(305, 279).empty()) << "no label";
    EXPECT_EQ(TextAt(203, 279), "70c");
    EXPECT_EQ(TextAt(60 - 55, 40 + 3, kWhite), "1");
    EXPECT_EQ(TextAt(304, 23), "4321c");

    struct Press {
        int x, y;
        bool bHeld;
        int entry;
        bool b82, b83;
    };
    const Press presses[] = {
        {253, 216, true, 1, true, false},                                     // row 1's buy button
        {254, 200, true, -1, false, false},  {300, 216, true, 1, true, true}, // row 1's gift button
        {200, 200, false, -1, false, false}, {356, 300, true, 2, true, true},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        ui.CloseWindow(82);
        ui.CloseWindow(83);
        ui.m_nCashChosenEntry = -1;
        ui.m_nCashChosenCode = 0;
        MoveMouse(p.x, p.y);
        HoldLeft(p.bHeld);
        Render();
        EXPECT_EQ(ui.m_nCashChosenEntry, p.entry);
        EXPECT_EQ(ui.m_nCashChosenCode, p.entry >= 0 ? kAnyJob : 0);
        EXPECT_EQ(ui.IsWindowShown(82), p.b82);
        EXPECT_EQ(ui.IsWindowShown(83), p.b83);
    }
    // While window 82 is open a press chooses nothing.
    ui.m_nCashChosenEntry = -1;
    MoveMouse(220, 110);
    HoldLeft(true);
    Render();
    EXPECT_EQ(ui.m_nCashChosenEntry, -1);

    // The mouse over row 0's enlarged icon (35, 111) names the goods for the tooltip.
    HoldLeft(false);
    ui.CloseWindow(82);
    for (auto [x, y, code] : {std::tuple{94, 170, kAnyJob}, {95, 111, -1}, {35, 171, -1}}) {
        MoveMouse(x, y);
        ui.m_nWindow81TooltipCode = -1;
        Render();
        EXPECT_EQ(ui.m_nWindow81TooltipCode, code) << x << "," << y;
    }
}

// Window 82: the chosen goods' line "label : price unit", the buy button pair
// by window 83, and the explanation's lines only for a text sorting after "0".
TEST_F(CatalogContentsTest, ChosenGoodsLines) {
    UseItems({{"any", kAnyJob, 0, -1, "abcdefghij klmnopqrst uvwxyz0123 456789"},
              {"five", kJobFive, 0, 5, "0"},
              {"one", kJobOne, 0, 1, "/below"}});
    Goods(0, 1, kAnyJob, 50, 2);
    CInterfaceMenu& w = ShowWindow(82, 5, 100, 100);
    ShowWindow(83, 8, 600, 500).m_bShown = 0;
    ui.m_nCashChosenEntry = 0;
    struct Case {
        int32_t code;
        bool b83;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {kAnyJob, false, {"abcdefghij klmnopqrst ", "uvwxyz0123 456789"}},
        {kJobFive, true, {}},
        {kJobOne, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ui.m_nCashChosenCode = c.code;
        if (c.b83)
            ui.OpenWindow(83);
        else
            ui.CloseWindow(83);
        Render();
        EXPECT_EQ(TextAt(117, 212), "L2 : 50c");
        EXPECT_EQ(w.m_Controls[3].m_bHidden, c.b83 ? 1 : 0);
        EXPECT_EQ(w.m_Controls[4].m_bHidden, c.b83 ? 0 : 1);
        std::vector<std::string> lines;
        for (int j = 0; j < 4; ++j)
            for (const std::string& t : TextsAt(195, 137 + 13 * j))
                lines.push_back(t);
        EXPECT_EQ(lines.size(), c.lines.size());
        EXPECT_EQ(TextsAt(120, 130).size(), 1u) << "the name";
    }
    // A chosen entry past the list prints no price line.
    ui.m_nCashChosenEntry = 5;
    Render();
    EXPECT_TRUE(TextsAt(117, 212).empty());
}

// Window 83: rows from the first visible friend, at most five; a press
// copies the friend's name and row, and that row is drawn again in red.
TEST_F(CatalogContentsTest, GiftFriendRowsAndPress) {
    CInterfaceMenu& w = ShowWindow(83, 8, 300, 300);
    for (int r = 0; r < 5; ++r)
        Place(w, 3 + r, 300, 300 + 24 * r);
    for (int i = 0; i < 7; ++i)
        std::snprintf(ui.m_FriendRows[i].szName, 12, "friend%d", i);
    std::memcpy(ui.m_FriendRows[5].szName, "twelve_bytes", 12); // no terminator
    ui.m_nFriendCount = 7;
    ui.m_nFriendTop = 3;
    ui.m_nGiftFriend = -1;
    Render();
    const std::vector<std::string> names = {"friend3", "friend4", "twelve_bytes", "friend6"};
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(TextAt(305, 302 + 24 * r), names[r]) << r;
    EXPECT_TRUE(TextsAt(305, 302 + 24 * 4).empty()) << "four rows are left";
    EXPECT_EQ(device->TextDraws().size(), 4u) << "nothing red yet";

    MoveMouse(389, 302 + 48 + 17);
    HoldLeft(true);
    Render();
    EXPECT_EQ(std::string(ui.m_szGiftName, 12), "twelve_bytes");
    EXPECT_EQ(ui.m_nGiftFriend, 2);
    EXPECT_EQ(TextAt(305, 350, 0xFFFF0000u), "twelve_bytes");

    // The chosen row stays red by its number after a scroll.
    HoldLeft(false);
    ui.m_nFriendTop = 2;
    Render();
    EXPECT_EQ(TextAt(305, 350, 0xFFFF0000u), "friend4");
}

// Window 42 closes itself once its deadline passes unless the whole list
// came; it shows four rows from the first visible entry.
TEST_F(CatalogContentsTest, BillingListDeadlineAndRows) {
    UseItems({{"ring", kAnyJob, 1, -1, "worn on a finger"}, {"plain", kJobFive, 4, -1, "0"}});
    std::strcpy(g_Pc.m_MyEntry.szName, "me");
    struct Case {
        int deadlineFromNow;
        uint8_t done;
        bool bOpen;
    };
    const Case cases[] = {{1, 0, true}, {0, 0, true}, {-1, 0, false}, {-1, 1, true}, {-100000, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deadlineFromNow);
        ShowWindow(42, 21, 100, 100);
        ui.m_dwBillingDeadline = kT0 + static_cast<uint32_t>(c.deadlineFromNow);
        ui.m_bBillingListDone = c.done;
        Render();
        EXPECT_EQ(ui.IsWindowShown(42), c.bOpen);
        EXPECT_EQ(TextsAt(130, 113).size(), c.bOpen ? 1u : 0u);
    }
    for (int i = 0; i < 6; ++i)
        ui.m_BillingEntries[i] = {static_cast<uint32_t>(i), static_cast<uint32_t>(i % 2 ? kJobFive : kAnyJob),
                                  0};
    ui.m_nBillingCount = 6;
    ui.m_nBillingTop = 1;
    Render();
    EXPECT_EQ(TextAt(130, 113), "me");
    // Row k at control 2 + k: (120 + 10 k, 100).
    const std::vector<std::string> heads = {"2 [plain]", "3 [ring]", "4 [plain]", "5 [ring]"};
    for (int k = 0; k < 4; ++k) {
        const int rx = 120 + 10 * k, ry = 100;
        EXPECT_EQ(TextAt(rx + 107, ry + 6), heads[k]) << k;
        EXPECT_EQ(TextsAt(rx + 77, ry + 24).size(), k % 2 == 1 ? 1u : 0u) << k;
    }
    EXPECT_TRUE(TextsAt(160 + 107, 106).empty()) << "entry 5 is past the fourth row";
    // The icons: size kind 1 at (rx + 23, ry + 37), kind 4 at (rx + 8, ry + 6).
    int icons = 0;
    for (const plat::GfxSpriteDraw& d : device->SpriteDraws()) {
        if (d.texture == CItemSlot::GetIcon(kAnyJob)) {
            EXPECT_TRUE(d.translation.x == 130 + 23 || d.translation.x == 150 + 23) << d.translation.x;
            EXPECT_EQ(d.translation.y, 137.0f);
            EXPECT_EQ(d.source.right, 2) << "no wider than the picture";
            ++icons;
        } else if (d.texture == CItemSlot::GetIcon(kJobFive)) {
            EXPECT_EQ(d.translation.y, 106.0f);
            ++icons;
        }
    }
    EXPECT_EQ(icons, 4);
}

// Window 84: the twelve labels of the board of message 479 and the reward
// slots' counts; the mouse over a slot names it for the tooltip.
TEST_F(CatalogContentsTest, RewardBoardLabelsAndSlots) {
    UseItems({{"ring", kAnyJob, 0, -1, "0"}});
    ShowWindow(84, 26, 100, 100);
    std::strcpy(ui.m_szChatPopupName, "someone");
    g_GuildManager.m_Guilds[4].nGuildId = 66;
    std::strcpy(g_GuildManager.m_Guilds[4].szName, "Guild66");
    Window84Record& b = ui.m_ListWindows.window84;
    b.bShown = 1;
    b.nValues[0] = 77;
    b.nValues[1] = 66;
    for (int k = 2; k <= 10; ++k)
        b.nValues[k] = 1000 + k;
    b.nFirst[0] = kAnyJob;
    b.nSecond[0] = 3;
    b.nFirst[7] = kAnyJob;
    b.nSecond[7] = 0;
    MoveMouse(195, 105); // over slot 7 and the empty slots 2..6
    Render();
    // Control k at (100 + 10 (k % 10), 100 + 100 (k / 10)).
    auto label = [&](int k) { return TextAt(100 + 10 * (k % 10), 100 + 100 * (k / 10) + 2); };
    EXPECT_EQ(label(14), "someone");
    EXPECT_EQ(label(15), "77");
    EXPECT_EQ(label(16), "Guild66");
    for (int k = 17; k <= 25; ++k)
        EXPECT_EQ(label(k), std::to_string(1000 + k - 15)) << k;
    // Slot 0 at control 2 + (4, 4) = (124, 104): its count twice.
    EXPECT_EQ(TextAt(125, 105), "+3");
    EXPECT_EQ(TextAt(124, 104, kWhite), "+3");
    EXPECT_EQ(TextsAt(190, 200).size(), 0u) << "slot 7 counts none";
    EXPECT_EQ(ui.m_nWindow84TooltipCode, kAnyJob);
    EXPECT_EQ(ui.m_nWindow84TooltipUpgrade, 0);
    MoveMouse(124 + 56, 104 + 56);
    ui.m_nWindow84TooltipCode = -1;
    Render();
    EXPECT_EQ(ui.m_nWindow84TooltipCode, kAnyJob) << "slot 0's square is 57 pixels";
    EXPECT_EQ(ui.m_nWindow84TooltipUpgrade, 3);
    MoveMouse(124 + 57, 104);
    ui.m_nWindow84TooltipCode = -1;
    Render();
    EXPECT_EQ(ui.m_nWindow84TooltipCode, -1);

    // No such guild: an empty label.
    b.nValues[1] = 65;
    Render();
    EXPECT_EQ(label(16), "<0 texts>");
}

// Window 35: the instruction lines and the price by service group and
// sub-mode; the option lines of the known record numbers.
TEST_F(CatalogContentsTest, CharmServiceLinesByModeAndSubMode) {
    ShowWindow(35, 31, 100, 100);
    for (int n = 9; n <= 34; ++n)
        std::snprintf(ui.m_InterfaceStrTable.szLong2[n], 128, "t%d", n);
    struct Case {
        int kind, sub;
        std::vector<int> texts;
        int price;
    };
    const Case cases[] = {
        {137, 31, {9, 10, 11}, 1000},
        {344, 33, {15, 16, 17}, 3000},
        {346, 36, {15, 16, 17}, 3000},
        {138, 34, {18, 19, 20}, 1000},
        {350, 41, {24, 25, 26}, -7},
        {143, 42, {27, 28, 29}, 1000},
        {137, 34, {}, -7},
        {97, 31, {}, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.sub));
        TalkToCharmNpc(c.kind, c.sub, 35);
        ui.m_nCharmFee = -7;
        Render();
        std::vector<std::string> shown;
        for (int k = 0; k < 3; ++k)
            for (const std::string& t : TextsAt(178, 134 + 20 * k))
                shown.push_back(t);
        std::vector<std::string> expected;
        for (int t : c.texts)
            expected.push_back("t" + std::to_string(t));
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(ui.m_nCharmFee, c.price);
    }
}

// Window 36: for the recipe service (97) the three lines without a target
// item, the chosen recipe's line with one; nothing for another service.
TEST_F(CatalogContentsTest, RecipeServiceLines) {
    UseItems({{"ring", kAnyJob, 0, -1, "0"}});
    ShowWindow(36, 31, 100, 100);
    for (int n = 30; n <= 34; ++n)
        std::snprintf(ui.m_InterfaceStrTable.szLong2[n], 128, "t%d", n);
    std::strcpy(ui.m_InterfaceStrTable.szLong1[93], "fee");
    ui.m_Charm.rows[2].charmCode = kAnyJob;
    struct Case {
        int kind;
        bool bTarget;
        int chosen;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {97, false, -1, {"t30", "t31", "t32"}},
        {97, true, 2, {"t33", "ring ( fee + t34)"}},
        {97, true, -1, {}},
        {97, true, CharmBlock::kRows, {}}, // a chosen row past the table
        {98, false, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.chosen));
        TalkToCharmNpc(c.kind, -1, 36);
        ui.m_Charm.groups[1][0].m_Item.nItemCode = c.bTarget ? kAnyJob : 0;
        ui.m_Charm.nChosen = c.chosen;
        Render();
        std::vector<std::string> shown;
        for (int k = 0; k < 3; ++k)
            for (const std::string& t : TextsAt(180, 132 + 14 * k))
                shown.push_back(t);
        EXPECT_EQ(shown, c.lines);
    }
    ui.m_Charm = CharmBlock{};
}

TEST_F(CatalogContentsTest, CharmOptionLinesNameTheKnownRecords) {
    std::vector<Item> items;
    for (int i = 0; i < 620; ++i)
        items.push_back({"r" + std::to_string(i), 0x10100000 + i, 0, -1, "0"});
    UseItems(items, false);
    TalkToCharmNpc(345, 33, 35);
    for (int grade : {0, 1}) {
        ui.m_Service.byCharmPage[0] = static_cast<uint8_t>(grade);
        Render();
        for (int k = 0; k < 10; ++k) {
            const int c = 21 + k;
            const std::vector<std::string> t = TextsAt(100 + 10 * (c % 10) + 4, 100 + 100 * (c / 10) + 1);
            EXPECT_EQ(t, grade == 0 ? std::vector<std::string>{"r" + std::to_string(607 + k)}
                                    : std::vector<std::string>{})
                << k;
        }
    }
    ui.m_Service.byCharmPage[0] = 0;
}

TEST_F(CatalogContentsTest, CharmProductLinesNameTheirProducts) {
    // The charm maker's stones (action 31): the ten lines of the first page
    // name the products they choose, whatever their records' places; the
    // second page names its one known product.
    const int32_t products[10] = {0x10009F1B, 0x10009F1C, 0x10009F1D, 0x10009F1E, 0x10009F1F,
                                  0x10009F20, 0x10009F21, 0x10009F22, 0x10009D08, 0x10009D09};
    std::vector<Item> items = {{"filler", 0x10100000, 0, -1, "0"}, {"seal", 0x10019E3B, 0, -1, "0"}};
    for (int k = 9; k >= 0; --k)
        items.push_back({"p" + std::to_string(k), products[k], 0, -1, "0"});
    UseItems(items, false);
    TalkToCharmNpc(137, 31, 35);
    for (int page : {0, 1}) {
        ui.m_Service.byCharmPage[0] = static_cast<uint8_t>(page);
        Render();
        for (int k = 0; k < 10; ++k) {
            const int c = 21 + k;
            const std::vector<std::string> t = TextsAt(100 + 10 * (c % 10) + 4, 100 + 100 * (c / 10) + 1);
            const std::vector<std::string> expected = page == 0
                                                          ? std::vector<std::string>{"p" + std::to_string(k)}
                                                      : k == 0 ? std::vector<std::string>{"seal"}
                                                               : std::vector<std::string>{};
            EXPECT_EQ(t, expected) << page << " " << k;
        }
    }
    ui.m_Service.byCharmPage[0] = 0;
}

} // namespace catalogcontents
