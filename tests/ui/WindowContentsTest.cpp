// The contents of the status and item windows on the null device: the texts
// the windows print, where and in which colour, and which item slots they
// draw, read from the device's records of one interface pass.
#include "UiFixture.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "app/FrameTime.h"
#include "app/GameRules.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "app/Utilities.h"
#include "net/ClientSession.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ItemIndexRecord.h"
#include "ui/windows/NpcTalkWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using uitest::Ctl;
// This value goes both into the frame clock and into the interface's last frame time, so the first
// pass of a test starts with no time elapsed.
constexpr uint32_t kT0 = 7000000;
constexpr uint32_t kTextBlack = 0xFF000000u;
constexpr uint32_t kTextBlue = 0xFF0000FFu;

// The tests write straight into the global interface, player, session and horse objects, show a
// window with ShowWindow, run one pass with Render and read the device's records. Those globals
// outlive a test. TearDown restores only part of them, so a test that changes anything else has to
// put it back itself.
class WindowContentsTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        CInterfaceManager& ui = g_InterfaceManager;
        // The base SetUp must have run by now, because the font is made on the fixture's device.
        ui.m_pFont = device->CreateFont({"Courier", 12, plat::kFontNormal});
        if (!g_Input.m_pMouse)
            g_Input.m_pMouse = std::make_unique<CMouse>();
        // A cursor at -100, -100 lies outside every control rectangle ShowWindow makes (they start
        // at x 0 and y 500), so the pointer rests on none of them.
        g_Input.m_pMouse->m_nCursorX = g_Input.m_pMouse->m_nCursorY = -100;
        StoreFrameTime(kT0);
        ui.m_dwLastFrameTime = kT0;
        ui.m_nScreenMode = 6;
        // The -1 and the 77 below have to follow this clearing, or they would be wiped to 0. The
        // value 77 turns up again as the target of OnSM_311 and as the horse's owner.
        std::memset(&g_Pc.m_MyEntry, 0, sizeof(g_Pc.m_MyEntry));
        g_Pc.m_MyEntry.nGuild = -1;
        g_Pc.m_MyEntry.nUnique = 77;
    }
    void TearDown() override {
        CInterfaceManager& ui = g_InterfaceManager;
        ui.ReleaseItemTable();
        ui.m_nScreenMode = 0;
        // Textures made on the device are dropped here, while the fixture still owns the device.
        for (auto& tex : ui.m_pInvenTex)
            tex.reset();
        g_Input.m_pMouse.reset();
        std::memset(&g_Pc.m_MyEntry, 0, sizeof(g_Pc.m_MyEntry));
        UiFixture::TearDown();
    }
    // Window n shown, with nControls controls; control i's screen rectangle
    // is (10 i, 500, 10 i + 8, 510) and its position (10 i, 500).
    CInterfaceMenu& ShowWindow(int n, int nControls) {
        CInterfaceMenu& w = g_InterfaceManager.m_pInterfaceMenu[n];
        // A fresh menu replaces the old one, so nothing of an earlier layout remains. The horse
        // test relies on this when it shows window 28 first with 22 controls and then with 19.
        w = CInterfaceMenu();
        w.m_Textures[0].m_pTexture = device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
        w.m_nTextureCount = 1;
        w.m_nControlCount = static_cast<uint32_t>(nControls);
        for (int i = 0; i < nControls; ++i) {
            // The source rectangle is empty because most checks need only the position. A test
            // that measures a picture puts its own control in place afterwards, as the gauge test
            // does with control 17.
            MenuControl c = Ctl(0, 0, 0, 0, 10.0f * static_cast<float>(i), 500.0f);
            const int32_t rc[4] = {10 * i, 500, 10 * i + 8, 510};
            std::memcpy(c.m_rcScreen, rc, sizeof(rc));
            w.m_Controls[i] = c;
        }
        w.m_bShown = 1;
        // The reference points into the interface's own window array, so moving a control through
        // it takes effect in the next pass. Showing the same window again overwrites what it
        // refers to.
        return w;
    }
    void Render() {
        // Clearing first means the records hold this pass alone. A pointer from TextAt belongs to
        // the pass it was taken in and must be fetched again after another Render.
        device->ClearCallLog();
        device->BeginScene();
        g_InterfaceManager.RenderInterface();
        device->EndScene();
    }
    // Text drawn with its left edge at x and top at y; "<none>" when none.
    const plat::NullDevice::TextDraw* TextAt(int x, int y) const {
        // The match is exact and on the rectangle, not on the glyphs, so right-aligned text is
        // also found by its rectangle's left edge. When two texts share a position, the first one
        // drawn is returned.
        for (const plat::NullDevice::TextDraw& t : device->TextDraws())
            if (t.rect.left == x && t.rect.top == y)
                return &t;
        return nullptr;
    }
    // Turning a missing text into a string lets EXPECT_EQ report it as an ordinary mismatch,
    // without a null pointer to follow.
    std::string TextOf(int x, int y) const {
        const plat::NullDevice::TextDraw* t = TextAt(x, y);
        return t != nullptr ? t->text : "<none>";
    }
    // An item table of the codes, each with a 2 x 2 icon.
    void UseItems(const std::vector<int32_t>& codes) {
        uitest::Members members;
        // The table starts with its row count, followed by one tab-separated row for each code.
        std::string table = std::to_string(codes.size()) + "\r\n";
        for (int32_t code : codes) {
            table += "item\t" + std::to_string(code) + "\t0\t0\t-1\r\n";
            char path[64];
            // Icon files are named by the decimal code, padded to nine digits: 0x10009F01 gives
            // 268476161.tga and 0xC005 gives 000049157.tga.
            std::snprintf(path, sizeof(path), "interface\\item\\%09d.tga", code);
            members.emplace_back(path, uitest::Tga(2, 2, 0xFF336699u));
        }
        members.emplace_back("interface\\item\\Item_Index.dat", table);
        UseArchive(members);
        // The archive has to be open before the item table is read from it. A failing ASSERT
        // leaves only this helper, so the calling test would still run on.
        ASSERT_TRUE(g_InterfaceManager.Open_Item(""));
    }
    static void PutItem(CItemSlot& slot, int32_t code, int x, int y) {
        // Emptying the record first keeps fields of an earlier item out of the slot. The x passed
        // in returns as the icon's translation, and that is how the tests tell slots with the same
        // code apart.
        slot.m_Item = {};
        slot.m_Item.nItemCode = code;
        slot.m_Item.nSerial = 1;
        slot.m_nX = x;
        slot.m_nY = y;
    }
    // Icon draws of the item code's picture in the last pass, by position.
    std::vector<plat::GfxSpriteDraw> IconDraws(int32_t code) const {
        std::vector<plat::GfxSpriteDraw> out;
        // Slots with the same code share one picture, so draws are recognised by texture address.
        // A code without an icon gives an empty list, just like an item that was not drawn. The
        // records are copies and stay valid after the next pass.
        const plat::GfxTexture* icon = CItemSlot::GetIcon(code);
        for (const plat::GfxSpriteDraw& d : device->SpriteDraws())
            if (icon != nullptr && d.texture == icon)
                out.push_back(d);
        return out;
    }
};

TEST_F(WindowContentsTest, TheQuickBarPrintsTheGaugesAndTheProgressPercentage) {
    CInterfaceManager& ui = g_InterfaceManager;
    ShowWindow(5, 72);
    // The second gauge has a negative value and a maximum of 0 to show that the pair is printed as
    // it stands, "-5/0", with no clamping.
    ui.m_nGauge1Cur = 30;
    ui.m_nGauge1Max = 120;
    ui.m_nGauge2Cur = -5;
    ui.m_nGauge2Max = 0;
    struct Case {
        int64_t progress, target;
        const char* pszText;
    };
    // Both numbers are halved as integers before the division. 50 of 200 becomes 25 of 100, so
    // 25.00%; 300 of 200 becomes 150 of 100, so 150.00%; 1 of 3 becomes 0 of 1, so 0.00%. A target
    // of 0 or 1 halves to 0 and prints 0.00%.
    const Case cases[] = {
        {50, 200, "25.00%"},   {1, 3, "0.00%"},                    // the halves: 0 of 1
        {300, 200, "150.00%"}, {5, 1, "0.00%"},                    // a target below 2 has no half
        {5, 0, "0.00%"},       {-2, 4, "4611686018427387904.00%"}, // unsigned on the wire
    };
    for (const Case& c : cases) {
        ui.m_nProgress = c.progress;
        ui.m_nProgressNext = c.target;
        Render();
        // Left edges 700 and 710 are those of controls 70 and 71.
        EXPECT_EQ(TextOf(700, 500), "30/120");
        EXPECT_EQ(TextOf(710, 500), "-5/0");
        const plat::NullDevice::TextDraw* pct = TextAt(190 + 18, 500);
        ASSERT_NE(pct, nullptr) << c.progress << "/" << c.target;
        // For the negative progress the text itself is not compared, only that one is printed,
        // with its colour and right edge.
        if (c.progress >= 0) {
            EXPECT_EQ(pct->text, c.pszText);
        }
        EXPECT_EQ(pct->colour, kTextBlack);
        // The right edge is that of control 19, 190 + 8. It lies left of the text's own left edge,
        // 208, because the test's controls are only 8 wide.
        EXPECT_EQ(pct->rect.right, 198);
    }
}

TEST_F(WindowContentsTest, MessagesMoveTheGaugePictures) {
    CInterfaceManager& ui = g_InterfaceManager;
    CInterfaceMenu& bar = ShowWindow(5, 72);
    // The picture is 100 wide at a position no other control has, so its draw can be found by
    // place and its source width reads as a percentage.
    bar.m_Controls[17] = Ctl(0, 0, 100, 10, 400.0f, 40.0f);
    uint8_t m318[64] = {};
    const int32_t max1 = 200;
    // The maximum of 200 sits at byte 44 of the message body. The values sent later with message
    // 311 are measured against it.
    std::memcpy(m318 + 44, &max1, 4);
    ui.OnSM_318(m318);
    // The source rectangle starts at 0, so its right edge is the visible width. The -1 stands for
    // a picture that was not drawn.
    auto gaugeRight = [&] {
        for (const plat::GfxSpriteDraw& d : device->SpriteDraws())
            if (d.translation.x == 400.0f && d.translation.y == 40.0f)
                return d.source.right;
        return -1;
    };
    // The width is 100 x value / 200: 50 gives 25, 200 gives 100 and 150 gives 75. The last case
    // shows that a full gauge shrinks again.
    for (auto [value, right] : {std::pair{50, 25}, {200, 100}, {150, 75}}) {
        ui.OnSM_311(g_Pc.m_MyEntry.nUnique, value, 0);
        Render();
        EXPECT_EQ(gaugeRight(), right) << value;
    }
}

TEST_F(WindowContentsTest, PartyNamesGrowUpwardFromTheBottomLine) {
    CInterfaceManager& ui = g_InterfaceManager;
    ShowWindow(7, 16);
    for (int i = 0; i < InterfaceState::kPartySize; ++i)
        std::memcpy(ui.m_PartyList[i].szName, "twelve_bytes", 12); // no terminator
    std::memcpy(ui.m_PartyList[7].szName, "last\0", 5);
    // The counts 20 and -3 lie outside the list and must be held to 8 and 0 rows, or the window
    // would read past the party list.
    for (int n : {0, 1, 8, 20, -3}) {
        ui.m_nPartyCount = n;
        Render();
        const int shown = std::clamp(n, 0, 8);
        int rows = 0;
        for (const plat::NullDevice::TextDraw& t : device->TextDraws()) {
            if (t.rect.left != 26)
                continue;
            EXPECT_EQ(t.colour, 0xFFFFFFFFu);
            // The last row stays at 500 + 204 - 25 = 679 whatever the count, and each earlier
            // member stands 25 higher. With eight members the first is at 504; a single member
            // stands at 679.
            EXPECT_EQ(t.rect.top, 500 + 204 - 25 * (shown - rows)) << n;
            ++rows;
        }
        EXPECT_EQ(rows, shown) << n;
    }
    ui.m_nPartyCount = 8;
    Render();
    EXPECT_EQ(TextOf(26, 500 + 4), "twelve_bytes");
    EXPECT_EQ(TextOf(26, 500 + 179), "last");
}

TEST_F(WindowContentsTest, TheCharacterPagePrintsEachValueInItsControl) {
    CInterfaceManager& ui = g_InterfaceManager;
    ShowWindow(8, 34);
    PcTableEntry& own = g_Pc.m_MyEntry;
    std::memcpy(own.szName, "Hero", 5);
    own.nJob = 2;
    own.byPkValue = 12;
    own.byVariant = 9; // outside 0..6: title 7
    std::strcpy(ui.m_szJobNames[2], "Archer");
    std::strcpy(ui.m_InterfaceStrTable.szShort[186 + 7], "Wanderer");
    std::strcpy(ui.m_InterfaceStrTable.szShort[264 + 2], "Knight");
    // The first three are the totals, and the first three of the bonus array below are the bases.
    // Controls 19 to 21 print the bases 40, 25 and 20. Total 30 against base 25 gives "+5" in
    // control 23, while 40 against 40 and 20 against 20 leave controls 22 and 24 empty.
    const int32_t values[7] = {40, 30, 20, 5, 3, 1234, 56};
    std::copy(values, values + 7, ui.m_StatusValues);
    ui.m_nGauge1Max = 900;
    ui.m_nGauge2Max = 800;
    ui.m_nProgress = 30;
    ui.m_nProgressNext = 120;
    const int32_t bonus[11] = {40, 25, 20, 4, 0, 6, 7, 0, 1, 10, 11};
    std::copy(bonus, bonus + 11, ui.m_nBonusStat);
    Render();

    struct Row {
        int control;
        std::string text;
        uint32_t colour;
    };
    // From control 25 to 32 a nonzero number is blue and a zero stays black as long as no mark is
    // set. Control 18 is progress 30 of 120, printed here without a percent sign.
    const Row rows[] = {
        {14, "Wanderer", kTextBlack}, {15, "1234", kTextBlack},  {16, "12", GetValueBandColor(12, 0, 1)},
        {17, "56", kTextBlack},       {18, "25.00", kTextBlack}, {33, "3", kTextBlack},
        {19, "40", kTextBlack},       {20, "25", kTextBlack},    {21, "20", kTextBlack},
        {23, "+5", kTextBlue},        {25, "4", kTextBlue},      {26, "10", kTextBlue},
        {27, "11", kTextBlue},        {28, "0", kTextBlack},     {29, "900", kTextBlue}, // bonus 9 is 1
        {30, "800", kTextBlue},       {31, "0", kTextBlack},     {32, "6", kTextBlue},
    };
    for (const Row& r : rows) {
        const plat::NullDevice::TextDraw* t = TextAt(10 * r.control, 500);
        ASSERT_NE(t, nullptr) << r.control;
        EXPECT_EQ(t->text, r.text) << r.control;
        EXPECT_EQ(t->colour, r.colour) << r.control;
    }
    EXPECT_EQ(TextAt(220, 500), nullptr) << "a stat at its base shows no bonus";
    EXPECT_EQ(TextAt(240, 500), nullptr);

    // The own character's marks of raised values colour controls 25..29
    // (value 8 is control 28); control 31 (value 5) takes no mark.
    uint8_t* raised = g_Pc.m_MyCharacter.m_StatusBytes;
    // The byte for value v is at index v - 4, so value 8 is byte 4 and value 5 is byte 1. Control
    // 28 turns blue although its number is still 0.
    raised[8 - 4] = 1;
    raised[5 - 4] = 1;
    Render();
    EXPECT_EQ(TextAt(280, 500)->colour, kTextBlue);
    EXPECT_EQ(TextAt(310, 500)->colour, kTextBlack);
    // TearDown clears the own entry but not the own character, so the marks are removed here.
    std::memset(raised, 0, sizeof(g_Pc.m_MyCharacter.m_StatusBytes));

    // With nIndex 3 and byVariant 2 the title comes from entry 264 + 2; with nIndex 0 and
    // byVariant 9 above it came from 186 + 7.
    own.nIndex = 3;
    own.byVariant = 2;
    Render();
    EXPECT_EQ(TextOf(140, 500), "Knight");
}

TEST_F(WindowContentsTest, TheInventoryDrawsShownPagesTheOverlaidEquipmentAndTheMoney) {
    CInterfaceManager& ui = g_InterfaceManager;
    const int32_t kPageItem = 0x10009F01, kHiddenItem = 0x10009F02, kWorn = 0x10009F03, kOver = 0x10009F04;
    UseItems({kPageItem, kHiddenItem, kWorn, kOver});
    CInterfaceMenu& w = ShowWindow(6, 22);
    // The money text is placed from this control: 270 is 100 + 170, 316 is 50 + 266 and the right
    // edge 330 is 100 + 230. The item icons do not move with it; they use their slots' own
    // coordinates.
    w.m_Controls[0].m_fX = 100.0f;
    w.m_Controls[0].m_fY = 50.0f;
    PutItem(ui.m_Inventory[0].slots[5], kPageItem, 10, 11);
    ui.m_Inventory[0].flag = 1;
    PutItem(ui.m_Inventory[1].slots[5], kHiddenItem, 12, 13);
    for (int i : {3, 8, 9})
        PutItem(ui.m_Equipment[0].slots[i], kWorn, 20 + i, 30);
    PutItem(ui.m_Equipment[1].slots[3], kOver, 40, 30);
    PutItem(ui.m_Equipment[1].slots[8], kOver, 48, 30); // slot 8 shows group 1 always
    ui.m_Status.dwMoney = 0;

    // With both open flags at 0 the shown page still draws its items, at scale 0.903, but the
    // equipment and the money are left out.
    ui.m_bInventoryOpen[0] = ui.m_bInventoryOpen[1] = 0;
    Render();
    ASSERT_EQ(IconDraws(kPageItem).size(), 1u);
    EXPECT_EQ(IconDraws(kPageItem)[0].scaling.x, 0.903f);
    EXPECT_TRUE(IconDraws(kHiddenItem).empty()) << "a page not shown draws none of its slots";
    EXPECT_TRUE(IconDraws(kWorn).empty());
    EXPECT_EQ(TextAt(270, 316), nullptr);

    ui.m_bInventoryOpen[0] = ui.m_bInventoryOpen[1] = 1;
    Render();
    std::vector<float> worn;
    for (const plat::GfxSpriteDraw& d : IconDraws(kWorn))
        worn.push_back(d.translation.x);
    // Slot 3 of group 0 gives way to the overlaid item at x 40. Slot 8 keeps the worn item at 28
    // and ignores the one at 48. Slot 9 has nothing laid over it and is drawn at 29.
    EXPECT_EQ(worn, (std::vector<float>{28.0f, 29.0f}));
    ASSERT_EQ(IconDraws(kOver).size(), 1u);
    EXPECT_EQ(IconDraws(kOver)[0].translation.x, 40.0f);
    EXPECT_EQ(IconDraws(kOver)[0].scaling.x, 1.0f);
    const plat::NullDevice::TextDraw* money = TextAt(270, 316);
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(money->text, "0");
    EXPECT_EQ(money->rect.right, 330);
    EXPECT_EQ(money->colour, GetMoneyColor(0, 0));

    // This amount is above 2147483647, so it would come out negative if it were printed as a
    // signed 32-bit number.
    ui.m_Status.dwMoney = 4000000000u;
    Render();
    EXPECT_EQ(TextOf(270, 316), "4000000000");

    // A worn item whose Pow requirement the own stats miss is marked with
    // the unusable slot picture; the overlaid item shown in slot 3 is not.
    ui.m_pItemIndex[CItemSlot::FindIndex(kWorn)].powRequired = 30;
    ui.m_pInvenTex[1] = device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
    // The mark is drawn half transparent and one pixel left of its slot, so the worn items at 28
    // and 29 have their marks at 27 and 28.
    const auto marks = [&] {
        std::vector<float> out;
        for (const plat::GfxSpriteDraw& d : device->SpriteDraws())
            if (d.texture == ui.m_pInvenTex[1].get() && d.colour == 0x80FFFFFFu)
                out.push_back(d.translation.x);
        return out;
    };
    // A Pow of 10 misses the requirement of 30 and marks both worn items; exactly 30 is enough and
    // leaves none marked.
    for (auto [pow, expected] :
         {std::pair{10, std::vector<float>{27.0f, 28.0f}}, {30, std::vector<float>{}}}) {
        ui.m_StatusValues[0] = pow;
        Render();
        EXPECT_EQ(marks(), expected) << pow;
    }
    ui.m_StatusValues[0] = 0;
}

TEST_F(WindowContentsTest, TradeShowsThePartnerOnlyWhileHeIsInThePlayerTable) {
    CInterfaceManager& ui = g_InterfaceManager;
    const int32_t kOwnItem = 0x10009F05, kTheirItem = 0x10009F06;
    UseItems({kOwnItem, kTheirItem});
    CInterfaceMenu& w = ShowWindow(10, 8);
    // The trade texts are placed from this control: the own name at 50 + 8, the own money at 50 +
    // 203, the partner's name at 50 + 247 and his money at 50 + 442, each at x 100 + 8.
    w.m_Controls[0].m_fX = 100.0f;
    w.m_Controls[0].m_fY = 50.0f;
    std::memcpy(g_Pc.m_MyEntry.szName, "Me", 3);
    PutItem(ui.m_TradeOwn.slots[0], kOwnItem, 1, 1);
    PutItem(ui.m_TradePartner.slots[0], kTheirItem, 2, 2);
    ui.m_TradeOwn.flag = ui.m_TradePartner.flag = 1;
    ui.m_nTradeValues[0] = 1500;
    ui.m_nTradeValues[1] = 70;
    // The row number is unrelated to the partner's unique number 4242, so the window has to search
    // the table by nUnique.
    const int slot = 17;
    g_Pc.m_PcTable[slot].nUnique = 4242;
    std::memcpy(g_Pc.m_PcTable[slot].szName, "Them", 5);

    // 999 is a partner who is not in the table. -1 is also what this row's nUnique is set to when
    // the test frees it, so a trade without a partner must not match a free row.
    for (int partner : {4242, 999, -1}) {
        ui.m_nTradePartner = partner;
        Render();
        EXPECT_EQ(TextOf(108, 58), "Me");
        EXPECT_EQ(TextOf(108, 253), "1500");
        const bool present = partner == 4242;
        EXPECT_EQ(TextOf(108, 492), present ? "70" : "<none>") << partner;
        EXPECT_EQ(TextOf(108, 297), present ? "Them" : "<none>") << partner;
        EXPECT_EQ(IconDraws(kOwnItem).size(), 1u);
        EXPECT_EQ(IconDraws(kTheirItem).size(), 1u) << "the grids stay";
    }
    // The player table is global and TearDown leaves it alone, so the row is freed here.
    g_Pc.m_PcTable[slot].nUnique = -1;
    std::memset(g_Pc.m_PcTable[slot].szName, 0, sizeof(g_Pc.m_PcTable[slot].szName));
    ui.m_TradeOwn = {};
    ui.m_TradePartner = {};
}

TEST_F(WindowContentsTest, TheShopPortraitFollowsTheShopKind) {
    CInterfaceManager& ui = g_InterfaceManager;
    CInterfaceMenu& w = ShowWindow(9, 4);
    w.m_Controls[1].m_fX = 300.0f;
    w.m_Controls[1].m_fY = 400.0f;
    // The portrait sheets as the conversation window loads them.
    uitest::Members members;
    for (int i = 0; i < 12; ++i) {
        char path[64];
        std::snprintf(path, sizeof(path), "interface\\tex\\npchead%d.tga", i);
        members.emplace_back(path, uitest::Tga(4 + i, 4, 0xFFFFFFFFu));
    }
    members.emplace_back("interface\\tex\\npctalk.tga", uitest::Tga(4, 4, 0xFFFFFFFFu));
    // The pictures have to be in the archive before CreateResources loads them.
    UseArchive(members);
    g_NpcTalk.CreateResources(device.get());
    struct Case {
        int shop, sheet, top;
    };
    // Each portrait is a strip 192 high, so the tops are multiples of 192: 576 is the fourth strip
    // and 768 the fifth. Kinds 8 and 24 share a portrait. The last four, negative and too large
    // values among them, fall back to sheet 0, top 384.
    const Case cases[] = {{4, 11, 576}, {8, 7, 192},   {24, 7, 192}, {9, 7, 384},  {10, 7, 0},   {17, 8, 768},
                          {18, 9, 0},   {22, 10, 384}, {5, 0, 384},  {-7, 0, 384}, {25, 0, 384}, {3, 0, 384}};
    for (const Case& c : cases) {
        ui.m_nNpcShopId = c.shop;
        Render();
        const plat::GfxTexture* sheet = g_NpcTalk.PortraitTexture(c.sheet);
        ASSERT_NE(sheet, nullptr);
        int found = 0;
        for (const plat::GfxSpriteDraw& d : device->SpriteDraws()) {
            if (d.texture != sheet)
                continue;
            ++found;
            EXPECT_EQ(d.source.top, c.top) << c.shop;
            // The source rectangle reaches far beyond the 4-pixel-high test pictures. That does no
            // harm here, since only the recorded rectangle is compared.
            EXPECT_EQ(d.source.bottom, c.top + 192) << c.shop;
            EXPECT_EQ(d.source.right, 256);
            // The portrait stands on control 1 at (300, 400): one pixel to the left, and its full
            // height of 192 above, which gives 208.
            EXPECT_EQ(d.translation.x, 299.0f);
            EXPECT_EQ(d.translation.y, 208.0f);
        }
        EXPECT_EQ(found, 1) << c.shop;
    }
    // The portraits were made on this test's device and are held by a global object, so they are
    // released before the fixture goes.
    g_NpcTalk.Release();
}

TEST_F(WindowContentsTest, PrivateShopsPrintTheirTitlesAndWindowThirteenClosesTheStrip) {
    CInterfaceManager& ui = g_InterfaceManager;
    CInterfaceMenu& own = ShowWindow(37, 8);
    own.m_Controls[0].m_fX = 100.0f;
    own.m_Controls[0].m_fY = 50.0f;
    // All 27 bytes are text, so the printing has to stop at the field's length by itself. The
    // first title stands at control 0 plus (10, 28) and the second 14 lower.
    std::memcpy(ui.m_szShopTexts[0], "first line of twenty-seven!", 27); // no terminator
    std::strcpy(ui.m_szShopTexts[1], "second");
    std::memcpy(ui.m_szShopOwnerName, "Merchant", 9);
    ui.m_PrivateShop.m_bShopSetUp = 0;
    Render();
    EXPECT_EQ(TextOf(60, 500), "Merchant");
    EXPECT_EQ(TextOf(110, 78), "first line of twenty-seven!");
    EXPECT_EQ(TextOf(110, 92), "second");

    // Setting up with untouched boxes: their hints.
    std::strcpy(ui.m_InterfaceStrTable.szLong2[36], "hint one");
    std::strcpy(ui.m_InterfaceStrTable.szLong2[37], "hint two");
    // Both flags are needed for the hints: the shop is being set up, and its title boxes have not
    // been edited.
    ui.m_PrivateShop.m_bShopSetUp = 1;
    ui.m_bShopEditPristine = 1;
    Render();
    EXPECT_EQ(TextOf(110, 78), "hint one");
    EXPECT_EQ(TextOf(110, 92), "hint two");
    ui.m_PrivateShop.m_bShopSetUp = 0;
    own.m_bShown = 0;

    // A visited shop prints the titles only while its open flag is on.
    CInterfaceMenu& visit = ShowWindow(39, 8);
    visit.m_Controls[0].m_fX = 200.0f;
    visit.m_Controls[0].m_fY = 60.0f;
    for (uint8_t open : {1, 0}) {
        ui.m_bShopVisit = open;
        Render();
        EXPECT_EQ(TextOf(210, 88), open ? "first line of twenty-seven!" : "<none>");
    }
    visit.m_bShown = 0;

    ShowWindow(13, 1);
    ShowWindow(90, 8);
    // The pass does more than draw: while window 13 is shown it hides window 90, and the test
    // reads that from the shown state afterwards.
    Render();
    EXPECT_FALSE(ui.IsWindowShown(90));
    EXPECT_TRUE(ui.IsWindowShown(13));
}

TEST_F(WindowContentsTest, TheHorseWindowShowsTheCurrentHorse) {
    CInterfaceManager& ui = g_InterfaceManager;
    const int32_t kSaddle = 0x0000C005, kBridle = 0x0000D007, kOtherSaddle = 0x0000C009;
    UseItems({kSaddle, kBridle, kOtherSaddle});
    const char* shortTexts[] = {"calm", "tired", "s257", "s258", "s259", "s260"};
    const int entries[] = {0, 1, 257, 258, 259, 260};
    for (int i = 0; i < 6; ++i)
        std::snprintf(ui.m_InterfaceStrTable.szShort[entries[i]], sizeof(ui.m_InterfaceStrTable.szShort[0]),
                      "%s", shortTexts[i]);
    ShowWindow(28, 22);
    HorseInfo& horse = g_HorseList.m_Horse[3];
    g_HorseList.m_nCurrent = 3;
    std::snprintf(horse.name, sizeof(horse.name), "Brisk");
    horse.ownerId = 77;
    horse.state = 0;
    horse.value28 = 1234;
    // Control i's text has its left edge at 10 i.
    const auto control = [this](int i) { return TextOf(10 * i, 500); };

    // Progress toward the next level; none at the top level, and a level
    // above it shows as the top.
    struct Level {
        uint8_t level;
        std::string shown, progress;
    };
    // Level 39 is the last with a next step, so 40 prints "-" for its progress. The expected
    // numbers come from HorseExpNext and follow its table if that changes.
    const Level levels[] = {
        {12, "12", "1234/" + std::to_string(HorseExpNext(12))},
        {39, "39", "1234/" + std::to_string(HorseExpNext(39))},
        {40, "40", "-"},
        {45, "40", "-"},
    };
    for (const Level& c : levels) {
        horse.level = c.level;
        Render();
        EXPECT_EQ(control(14), "Brisk");
        EXPECT_EQ(control(16), c.shown) << int(c.level);
        EXPECT_EQ(control(19), c.progress) << int(c.level);
    }

    // The state text by horse kind (the look's low five bits) and raw state.
    struct State {
        uint8_t look, state;
        const char* text;
    };
    // Only the low five bits of the look count: 0x21 is kind 1, and 0x2F is kind 15, which prints
    // "?" just as look 15 does. The "?" stands for a kind or state that has no text.
    const State states[] = {
        {0, 0, "calm"},  {0x21, 24, "calm"}, {0, 21, "tired"}, {14, 5, "tired"}, {0, 42, "s257"},
        {0, 66, "s258"}, {0, 80, "s259"},    {0, 106, "s260"}, {0, 7, "?"},      {0, 41, "?"},
        {12, 0, "?"},    {15, 1, "?"},       {0x2F, 0, "?"},
    };
    horse.level = 20;
    for (const State& c : states) {
        horse.look = c.look;
        horse.state = c.state;
        Render();
        EXPECT_EQ(control(15), c.text) << int(c.look) << " " << int(c.state);
    }

    // The bonus lines in dark red by kind: "+" in control 21, "-" in 20.
    struct Bonus {
        uint8_t kind;
        bool plus, minus;
    };
    const Bonus bonuses[] = {
        {3, true, false}, {9, true, false},  {4, true, true},   {11, true, true},  {14, true, true},
        {5, false, true}, {10, false, true}, {0, false, false}, {7, false, false}, {13, false, false},
    };
    horse.state = 0;
    for (const Bonus& c : bonuses) {
        horse.look = c.kind;
        int values[2] = {};
        // The expected numbers are computed from the same kind, state and level the window reads.
        // The first is the "+" value, the second the "-" percentage.
        HorseLevelBonus(c.kind, horse.state, horse.level, values);
        Render();
        const plat::NullDevice::TextDraw* plus = TextAt(210, 500);
        const plat::NullDevice::TextDraw* minus = TextAt(200, 500);
        // Presence is compared before any text is read, so the blocks below use a pointer only
        // when a line was both expected and drawn.
        ASSERT_EQ(plus != nullptr, c.plus) << int(c.kind);
        ASSERT_EQ(minus != nullptr, c.minus) << int(c.kind);
        if (plus != nullptr) {
            EXPECT_EQ(plus->text, "+ " + std::to_string(values[0]));
            EXPECT_EQ(plus->colour, 0xFFB40000u);
        }
        if (minus != nullptr) {
            EXPECT_EQ(minus->text, "- " + std::to_string(values[1]) + "%");
            EXPECT_EQ(minus->colour, 0xFFB40000u);
        }
    }

    // The equipped items at controls 10 and 11: the alternative slot wins.
    horse.look = 0;
    horse.gear[0].m_Item.nItemCode = kSaddle;
    // Gear 2 is the alternative to gear 0, so this saddle is drawn and the first is not. The
    // bridle in gear 1 has no alternative set here and is drawn itself.
    horse.gear[2].m_Item.nItemCode = kOtherSaddle;
    horse.gear[1].m_Item.nItemCode = kBridle;
    Render();
    ASSERT_EQ(IconDraws(kOtherSaddle).size(), 1u);
    EXPECT_FLOAT_EQ(IconDraws(kOtherSaddle)[0].translation.x, 100.0f);
    EXPECT_TRUE(IconDraws(kSaddle).empty());
    ASSERT_EQ(IconDraws(kBridle).size(), 1u);
    EXPECT_FLOAT_EQ(IconDraws(kBridle)[0].translation.x, 110.0f);

    // A held horse item: a 61 x 61 box over its control, green when the
    // horse's level reaches the item's, red below.
    ui.m_pBackTex = device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
    // The horse is still at level 20 from the state cases. The saddle's 20 is just reached and
    // gives green; the bridle's 21 is one above and gives red.
    ui.m_pItemIndex[CItemSlot::FindIndex(kSaddle)].requiredLevel = 20;
    ui.m_pItemIndex[CItemSlot::FindIndex(kBridle)].requiredLevel = 21;
    struct Held {
        int32_t code;
        float x;
        uint32_t colour;
    };
    const Held helds[] = {{kSaddle, 100.0f, 0xFF00FF00u}, {kBridle, 110.0f, 0xFFFF0000u}};
    ui.m_bItemHeld = 1;
    for (const Held& c : helds) {
        ui.m_HeldItem.m_Item = {};
        ui.m_HeldItem.m_Item.nItemCode = c.code;
        Render();
        std::vector<plat::GfxSpriteDraw> boxes;
        for (const plat::GfxSpriteDraw& d : device->SpriteDraws())
            if (d.texture == ui.m_pBackTex.get())
                boxes.push_back(d);
        ASSERT_EQ(boxes.size(), 1u) << c.code;
        EXPECT_FLOAT_EQ(boxes[0].translation.x, c.x);
        EXPECT_FLOAT_EQ(boxes[0].scaling.x, 61.0f);
        EXPECT_EQ(boxes[0].colour, c.colour);
    }

    // A window file without the progress and bonus controls shows neither.
    horse.look = 4;
    // With 19 controls the last is 18, so control 19 for the progress and 20 and 21 for the
    // bonuses do not exist. Kind 4 would otherwise print both bonus lines.
    ShowWindow(28, 19);
    Render();
    // This text proves that the window was drawn at all; without it the search below would also
    // pass on an empty screen.
    EXPECT_NE(control(18), "<none>");
    for (const plat::NullDevice::TextDraw& t : device->TextDraws())
        EXPECT_TRUE(t.text.rfind("1234/", 0) != 0 && t.text.rfind("+ ", 0) != 0 && t.text.rfind("- ", 0) != 0)
            << t.text;

    // Without a current horse nothing is drawn.
    g_HorseList.m_nCurrent = -1;
    Render();
    EXPECT_EQ(control(14), "<none>");

    ui.m_bItemHeld = 0;
    ui.m_HeldItem.m_Item = {};
    ui.m_pBackTex.reset();
    // The horse list and the string table are shared with other tests, so the horse and the six
    // entries are emptied again.
    horse.Reset();
    for (int entry : entries)
        ui.m_InterfaceStrTable.szShort[entry][0] = '\0';
}

} // namespace

namespace {

TEST_F(WindowContentsTest, TheOtherItemWindowsDrawTheirSlotsAndMoney) {
    CInterfaceManager& ui = g_InterfaceManager;
    const int32_t kItem = 0x10009F07;
    UseItems({kItem});
    // Which slots each window draws, at which scale: a slot's x tells it.
    struct Case {
        int window;
        std::vector<float> xs;
        float scale;
    };
    // Page p has its item in slot p at x 100 + p, so an icon's x names its page. Only pages 1 and
    // 3 are flagged as shown, which leaves 101 and 103.
    for (int p = 0; p < 4; ++p)
        PutItem(ui.m_Warehouse[p].slots[p], kItem, 100 + p, 1);
    ui.m_Warehouse[1].flag = ui.m_Warehouse[3].flag = 1;
    PutItem(ui.m_ServiceGrid.slots[95], kItem, 200, 1);
    for (int i = 0; i < 7; ++i)
        PutItem(ui.m_UpgradeWindow.slots[i], kItem, 300 + i, 1);
    for (int i = 0; i < 7; ++i)
        PutItem(ui.m_Equipment[2].slots[i], kItem, 0, 0);
    // Windows 24 and 55 draw all seven upgrade slots, window 54 only the first. Window 90 ignores
    // the slots' positions, which are all 0, and places the items by its controls: control 1 gives
    // 10 + 4 = 14 and control 7 gives 74.
    const Case cases[] = {
        {21, {101.0f, 103.0f}, 1.0f},
        {45, {200.0f}, 1.0f},
        {24, {300, 301, 302, 303, 304, 305, 306}, 1.0f},
        {54, {300.0f}, 1.0f},
        {55, {300, 301, 302, 303, 304, 305, 306}, 1.0f},
        {90, {14, 24, 34, 44, 54, 64, 74}, 0.4f}, // controls 1..7 + 4
    };
    for (const Case& c : cases) {
        CInterfaceMenu& w = ShowWindow(c.window, 10);
        Render();
        std::vector<float> xs;
        for (const plat::GfxSpriteDraw& d : IconDraws(kItem)) {
            xs.push_back(d.translation.x);
            EXPECT_FLOAT_EQ(d.scaling.x, c.scale) << c.window;
        }
        EXPECT_EQ(xs, c.xs) << c.window;
        // Hidden again before the next case, because several windows draw the same upgrade slots
        // and their icons would add up.
        w.m_bShown = 0;
    }

    // The warehouse money in control 9, right-aligned; the service price
    // under its grid.
    ui.m_nStorageMoney = 98765;
    ui.m_dwServicePrice = 0;
    CInterfaceMenu& warehouse = ShowWindow(21, 10);
    Render();
    const plat::NullDevice::TextDraw* money = TextAt(90, 500);
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(money->text, "98765");
    EXPECT_EQ(money->colour, GetMoneyColor(98765, 0));
    EXPECT_TRUE(money->flags & plat::kTextRight);
    warehouse.m_bShown = 0;
    ShowWindow(45, 10);
    Render();
    // A price of 0 is printed, not left out. The place is control 0's position (0, 500) plus (91,
    // 439).
    EXPECT_EQ(TextOf(91, 939), "0");
    for (auto& page : ui.m_Warehouse)
        page = {};
    ui.m_ServiceGrid = {};
    ui.m_UpgradeWindow = {};
    for (auto& group : ui.m_Equipment)
        group = {};
}

} // namespace

namespace {

TEST_F(WindowContentsTest, TheShopSetUpFiltersWhatItsTitleBoxesHold) {
    CInterfaceManager& ui = g_InterfaceManager;
    CInterfaceMenu& own = ShowWindow(37, 8);
    own.m_Controls[0].m_fX = 100.0f;
    own.m_Controls[0].m_fY = 50.0f;
    // The chat filter replaces words from the third of its list on (its
    // result drops the spaces).
    g_Session.m_FilterWords.assign(3, {});
    // Index 2 is the first entry the filter looks at, so the list needs three entries for a single
    // word.
    std::strcpy(g_Session.m_FilterWords[2].data(), "bad");
    g_Session.m_nFilterWordCount = 3;
    std::strcpy(g_Session.m_szReplaceText[1], "***");
    ui.m_PrivateShop.m_bShopSetUp = 1;
    ui.m_bShopEditPristine = 0;
    struct Case {
        const char* typed;
        const char* stored;
    };
    // "so bad" loses its space and has "bad" replaced, which gives "so***"; "bad bad" in the other
    // box becomes "******". Text without a listed word, and empty text, come out unchanged.
    const Case cases[] = {{"so bad", "so***"}, {"fine", "fine"}, {"", ""}};
    for (const Case& c : cases) {
        // The pass writes the filtered text back into the box, so both boxes are filled anew for
        // each case.
        ui.m_EditBox[7].SetText(c.typed);
        ui.m_EditBox[8].SetText("bad bad");
        Render();
        EXPECT_STREQ(ui.m_szShopTexts[2], c.stored) << c.typed;
        EXPECT_STREQ(ui.m_EditBox[7].m_szText, c.stored) << c.typed;
        EXPECT_STREQ(ui.m_szShopTexts[3], "******");
        EXPECT_EQ(ui.m_byShopTitleFilter[0], 1);
    }
    // The filtered titles go to entries 2 and 3; entry 0, printed as the shop's first title, is
    // not touched by the set-up.
    EXPECT_EQ(std::string(ui.m_szShopTexts[0]), "") << "the shop's own titles stay";
    // The session is global and TearDown does not reset it, so a filter left here would change the
    // texts of later tests.
    g_Session.m_FilterWords.clear();
    g_Session.m_nFilterWordCount = 0;
    std::memset(g_Session.m_szReplaceText, 0, sizeof(g_Session.m_szReplaceText));
    for (int box : {7, 8})
        ui.ClearEditBox(ui.m_EditBox[box]);
    ui.m_PrivateShop.m_bShopSetUp = 0;
}

} // namespace
