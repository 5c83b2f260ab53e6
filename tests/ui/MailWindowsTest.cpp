// The contents of the mail, amount, name, stat-point and quest windows on the null
// device: what each prints where and in which colour, which buttons it
// shows, and the values it keeps in step with its boxes, read from the
// texts the device recorded for one pass of a window's contents.
#include "UiFixture.h"

#include "app/Utilities.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"

#include <cstring>
#include <string>
#include <vector>

namespace mailwindows {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kBlue = 0xFF000096u;
constexpr uint32_t kGreen = 0xFF009600u;

struct Text {
    std::string text;
    int left, top;
    uint32_t colour;
    bool operator==(const Text&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Text& t) {
    return os << "{" << t.text << " " << t.left << "," << t.top << " " << std::hex << t.colour << std::dec
              << "}";
}

class MailWindowsTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        ui.m_pFont = device->CreateFont({"Courier", 12, plat::kFontNormal});
        for (int box : {0, 9, 10, 11, 12}) {
            ASSERT_EQ(ui.m_EditBox[box].CreateFont(device.get()), plat::kOk);
            // The boxes hold more than their windows let type, so the
            // windows' own cuts show.
            m_SavedLimits[box] = ui.m_EditBox[box].m_nLimit;
            ui.m_EditBox[box].SetLimit(CEditBox::kDefaultLimit, true);
            ui.ClearEditBox(ui.m_EditBox[box]);
            ui.m_EditBox[box].m_bFocus = 0;
        }
        ASSERT_EQ(ui.m_MultiLineEditBox.CreateFont(device.get()), plat::kOk);
        ui.m_MultiLineEditBox.StoreText("");
        // Control i of each window at (10 i, 500 + i), screen rectangle
        // (10 i, 500, 10 i + 8, 510); control 0 at (100, 200).
        for (int w : {5, 19, 38, 43, 46, 48, 49, 51, 86}) {
            CInterfaceMenu& m = ui.m_pInterfaceMenu[w];
            m.m_nControlCount = 65;
            for (int c = 0; c < 65; ++c) {
                MenuControl& ctl = m.m_Controls[c];
                ctl.m_fX = 10.0f * static_cast<float>(c);
                ctl.m_fY = 500.0f + static_cast<float>(c);
                const int32_t rc[4] = {10 * c, 500, 10 * c + 8, 510};
                std::memcpy(ctl.m_rcScreen, rc, sizeof(rc));
            }
            m.m_Controls[0].m_fX = 100.0f;
            m.m_Controls[0].m_fY = 200.0f;
        }
        ui.m_pfnMessageObserver = [](const char* pszCall) { s_Messages.push_back(pszCall); };
        s_Messages.clear();
    }
    void TearDown() override {
        ui.m_pfnMessageObserver = nullptr;
        for (int box : {0, 9, 10, 11, 12}) {
            ui.ClearEditBox(ui.m_EditBox[box]);
            ui.m_EditBox[box].SetLimit(m_SavedLimits[box], true);
            ui.m_EditBox[box].ReleaseFont();
        }
        ui.m_MultiLineEditBox.StoreText("");
        ui.m_MultiLineEditBox.ReleaseFont();
        ui.m_ListWindows = ListWindows{};
        ui.m_Service = ServiceWindowState{};
        ui.m_Message461Slot = CItemSlot{};
        UiFixture::TearDown();
    }
    std::vector<Text> Draw(int nWindow) {
        device->ClearCallLog();
        device->BeginScene();
        switch (nWindow) {
        case 38:
            ui.DrawPriceAmountWindow();
            break;
        case 43:
            ui.DrawFriendNameBox();
            break;
        case 46:
            ui.DrawPointAmountWindow();
            break;
        case 48:
            ui.DrawMailWriteContents();
            break;
        case 49:
            ui.DrawMailboxContents();
            break;
        case 51:
            ui.DrawLetterContents();
            break;
        case 86:
            ui.DrawStatSplitContents();
            break;
        case 19:
            ui.DrawQuestWindowContents();
            break;
        default:
            ADD_FAILURE() << "no contents for window " << nWindow;
        }
        device->EndScene();
        std::vector<Text> out;
        for (const auto& t : device->TextDraws())
            out.push_back({t.text, t.rect.left, t.rect.top, t.colour});
        return out;
    }
    static void Letter(int i, int32_t id, const std::string& sender, const std::string& title, int state,
                       int kind, int days) {
        ListWindowEntry& e = ui.m_ListWindows.entries[i];
        e = {};
        e.nId = id;
        std::strncpy(e.szText1, sender.c_str(), sizeof(e.szText1) - 1);
        std::strncpy(e.szText2, title.c_str(), sizeof(e.szText2) - 1);
        e.nValue = state;
        e.byValue1 = static_cast<uint8_t>(kind);
        e.byValue2 = static_cast<uint8_t>(days);
    }
    static int Count(const std::string& call) {
        int n = 0;
        for (const std::string& m : s_Messages)
            n += m == call ? 1 : 0;
        return n;
    }
    static bool Hidden(int nWindow, int nControl) {
        return ui.m_pInterfaceMenu[nWindow].m_Controls[nControl].m_bHidden != 0;
    }

    static inline CInterfaceManager& ui = g_InterfaceManager;
    static inline std::vector<std::string> s_Messages;
    int m_SavedLimits[13] = {};
};

// The amount windows keep their box and value in step: window 46 keeps a
// count of 0..255 and shows what it keeps, window 38 any amount.
TEST_F(MailWindowsTest, AmountWindowsKeepTheBoxAndTheValueInStep) {
    struct Case {
        int window;
        const char* typed;
        const char* shown;
        int kept;
    };
    const Case cases[] = {
        {46, "300", "255", 255}, {46, "42", "42", 42},
        {46, "-5", "", 0},       {46, "", "", 0},
        {46, " 7x", "7", 7},     {38, "300", "300", 300},
        {38, "-5", "", 0},       {38, "99999999999", "2147483647", 2147483647},
    };
    for (const Case& c : cases) {
        const int box = c.window == 46 ? 10 : 0;
        ui.m_EditBox[box].SetText(c.typed);
        const std::vector<Text> texts = Draw(c.window);
        EXPECT_STREQ(ui.m_EditBox[box].GetText(), c.shown) << c.window << " " << c.typed;
        EXPECT_EQ(c.window == 46 ? ui.m_nPointAmount : ui.m_nSecondAmount, c.kept) << c.typed;
        std::vector<Text> expected;
        if (c.shown[0] != '\0') // an empty text draws nothing
            expected.push_back(c.window == 46 ? Text{c.shown, 115, 228, GetMoneyColor(c.kept, 0)}
                                              : Text{c.shown, 111, 231, GetMoneyColor(c.kept, 0)});
        EXPECT_EQ(texts, expected) << c.typed;
    }
}

// Window 43 keeps the typed name in its 20-byte field: 19 bytes at most,
// never half a double-byte character; the box gets the cut name back.
TEST_F(MailWindowsTest, TheFriendNameFieldKeepsWholeCharacters) {
    const std::string ga = plat::Cp949Literal("가");
    struct Case {
        std::string typed;
        std::string kept;
    };
    const Case cases[] = {
        {"Friend", "Friend"},
        {std::string(25, 'a'), std::string(19, 'a')},
        {std::string(18, 'a') + ga, std::string(18, 'a')},
        {std::string(17, 'a') + ga, std::string(17, 'a') + ga},
    };
    for (const Case& c : cases) {
        ui.m_EditBox[9].SetText(c.typed.c_str());
        const std::vector<Text> texts = Draw(43);
        EXPECT_EQ(std::string(ui.m_szEntryField), c.kept);
        EXPECT_EQ(std::string(ui.m_EditBox[9].GetText()), c.kept);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], (Text{c.kept, 114, 248, kBlack}));
    }
}

// The fee of a letter: 10000 and 2 % of the money while the purse covers
// both, 60000 and 2 % with an item whatever the purse; money the purse
// cannot cover is dropped once with message 9.
TEST_F(MailWindowsTest, TheMailFeeFollowsTheMoneyTheItemAndThePurse) {
    struct Case {
        int money;
        bool item;
        uint32_t purse;
        int fee;       // shown in the first frame
        int moneyKept; // after it
        int nextFee;   // shown in the second frame
        int messages;  // message 9 over both frames
    };
    const Case cases[] = {
        {100000, false, 112000, 12000, 100000, 12000, 0},
        {100000, true, 112000, 62000, 100000, 62000, 0},
        {100000, false, 50000, 10000, 0, 10000, 1},
        {100000, true, 50000, 62000, 0, 60000, 1},
        {0, false, 5000, 10000, 0, 10000, 0},
        {0, true, 0, 60000, 0, 60000, 0},
    };
    for (const Case& c : cases) {
        s_Messages.clear();
        ui.m_Service.nMailMoney = c.money;
        ui.m_Status.dwMoney = c.purse;
        CItemSlot& slot = ui.m_Service.MailAttachment;
        slot = CItemSlot{};
        if (c.item) {
            slot.m_Item.nItemCode = 0x10009F07;
            slot.m_nState = 1;
        }
        const std::vector<Text> first = Draw(48);
        EXPECT_EQ(ui.m_Service.nMailMoney, c.moneyKept) << c.money << " " << c.purse;
        const std::vector<Text> second = Draw(48);
        EXPECT_EQ(Count("CInterfaceManager::ShowSystemMessage(9)"), c.messages) << c.money << " " << c.purse;
        ASSERT_GE(first.size(), 2u);
        ASSERT_GE(second.size(), 2u);
        EXPECT_EQ(first[0], (Text{std::to_string(c.moneyKept), 120, 500, kBlack}));
        EXPECT_EQ(first[1], (Text{std::to_string(c.fee), 130, 500, kBlack}));
        EXPECT_EQ(second[0], (Text{std::to_string(c.moneyKept), 120, 500, kBlack}));
        EXPECT_EQ(second[1], (Text{std::to_string(c.nextFee), 130, 500, kBlack}));
    }
}

// The recipient line by its kind: a mailbox sender, a friend, a guild
// member, each only within its list; kind 0 draws the typed box instead.
TEST_F(MailWindowsTest, TheRecipientLineComesFromTheChosenList) {
    for (int i = 0; i < 3; ++i)
        Letter(i, 10 + i, "Sender" + std::to_string(i), "t", 0, 1, 1);
    ui.m_ListWindows.nEntryCount = 3;
    std::strcpy(ui.m_FriendRows[1].szName, "Pal");
    ui.m_nFriendCount = 2;
    std::memcpy(ui.m_GuildMembers[0].szName, "TwelveBytesX", 12); // not terminated
    ui.m_nGuildMemberCount = 1;
    ui.m_EditBox[11].SetText("Typed");
    struct Case {
        uint8_t mode;
        int chosen; // the mail line, friend or member chosen
        int first;  // the mailbox's first row
        const char* line;
    };
    const Case cases[] = {
        {1, 2, 0, "Sender2"}, {1, 2, 1, "Sender1"},      {1, 3, 0, ""}, {1, 0, 1, ""},      {2, 1, 0, "Pal"},
        {2, 2, 0, ""},        {3, 0, 0, "TwelveBytesX"}, {3, 1, 0, ""}, {0, 0, 0, "Typed"},
    };
    for (const Case& c : cases) {
        ui.m_byMailMode = c.mode;
        ui.m_Service.byMailChosen = static_cast<uint8_t>(c.chosen);
        ui.m_nFriendSelected = static_cast<uint8_t>(c.chosen);
        ui.m_nGuildSelected = static_cast<uint8_t>(c.chosen);
        ui.m_nMailFirstRow = c.first;
        const std::vector<Text> texts = Draw(48);
        // Money, fee, then the recipient line at (x + 60, y + 58) or the
        // typed box at (x + 64, y + 58); an empty line draws nothing.
        std::vector<Text> lines;
        for (const Text& t : texts)
            if (t.top == 258)
                lines.push_back(t);
        std::vector<Text> expected;
        if (c.mode == 0)
            expected.push_back({"Typed", 164, 258, kBlack});
        else if (c.line[0] != '\0')
            expected.push_back({c.line, 160, 258, kBlack});
        EXPECT_EQ(lines, expected) << int(c.mode) << " " << c.chosen << " " << c.first;
    }
}

// Twelve letters show the ten newest, newest first, from the first row on;
// each row its sender, its title green while unread or black with the days
// left, and the marks its kind names; rows past the list hide their marks.
TEST_F(MailWindowsTest, TheMailboxShowsTheNewestTenLetters) {
    const std::string day = plat::Cp949Literal("일");
    for (int i = 0; i < 12; ++i)
        Letter(i, 100 + i, "S" + std::to_string(i), "T" + std::to_string(i), i % 2, i % 4, 30 - i);
    ui.m_ListWindows.nEntryCount = 12;
    struct Case {
        int first;
        int kept; // the first row after the pass
        std::vector<int> shown;
    };
    const Case cases[] = {
        {0, 0, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2}},
        {2, 2, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {5, 5, {6, 5, 4, 3, 2, 1, 0}},
        {99, 11, {0}},
        {-3, 0, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2}},
    };
    for (const Case& c : cases) {
        for (int n = 9; n <= 46; ++n)
            ui.m_pInterfaceMenu[49].m_Controls[n].m_bHidden = 0;
        ui.m_nMailFirstRow = c.first;
        const std::vector<Text> texts = Draw(49);
        EXPECT_EQ(ui.m_nMailFirstRow, c.kept);
        std::vector<Text> expected;
        for (size_t r = 0; r < c.shown.size(); ++r) {
            const int i = c.shown[r];
            const int row = static_cast<int>(r);
            const int sx = 10 * (7 + 4 * row), sy = 500 + 7 + 4 * row;
            const int tx = 10 * (8 + 4 * row), ty = 500 + 8 + 4 * row;
            expected.push_back({"S" + std::to_string(i), sx, sy, kBlue});
            if (i % 2 == 0) {
                expected.push_back({"T" + std::to_string(i), tx, ty, kGreen});
            } else {
                expected.push_back({"T" + std::to_string(i), tx, ty, kBlack});
                expected.push_back({std::to_string(30 - i) + day, tx + 132, ty, kBlack});
            }
            const int kind = i % 4;
            EXPECT_EQ(Hidden(49, 9 + 4 * row), !(kind == 1 || kind == 3)) << c.first << " row " << r;
            EXPECT_EQ(Hidden(49, 10 + 4 * row), !(kind == 2 || kind == 3)) << c.first << " row " << r;
        }
        EXPECT_EQ(texts, expected) << "first " << c.first;
        for (int r = static_cast<int>(c.shown.size()); r < 10; ++r) {
            EXPECT_TRUE(Hidden(49, 9 + 4 * r)) << c.first << " row " << r;
            EXPECT_TRUE(Hidden(49, 10 + 4 * r)) << c.first << " row " << r;
        }
    }

    // A count beyond the list's room reads no further than the list: its
    // last (empty) entries come first, with no text and no marks.
    ui.m_ListWindows.nEntryCount = 9999;
    ui.m_nMailFirstRow = 0;
    EXPECT_TRUE(Draw(49).empty());
    EXPECT_TRUE(Hidden(49, 9));
    EXPECT_TRUE(Hidden(49, 10));
    ui.m_nMailFirstRow = 1000;
    Draw(49);
    EXPECT_EQ(ui.m_nMailFirstRow, ListWindows::kMaxEntries - 1);

    // Opening the mailbox sizes its scroll bar (and the thumb's drag) for
    // the letters listed, within the list's room.
    for (const auto& [count, kept] : {std::pair{12, 12}, {9999, ListWindows::kMaxEntries}, {-4, 0}}) {
        ui.CloseWindow(49);
        ui.m_ListWindows.nEntryCount = count;
        ui.OpenWindow(49);
        EXPECT_EQ(ui.m_nMailCount, kept) << count;
    }
}

// The letter read: its sender, title, text and money while its id is in
// the list's count; the main bar's unread mark follows the letters' states.
TEST_F(MailWindowsTest, TheLetterShowsTheEntryOfItsIdAndTheUnreadMark) {
    Letter(0, 500, "Alice", "Hello", 1, 1, 3);
    Letter(1, 501, "Bob", "Hi", 1, 2, 4);
    Letter(2, 502, "Carol", "Hey", 0, 3, 5); // beyond the count below
    ui.m_ListWindows.nEntryCount = 2;
    ListWindows& lists = ui.m_ListWindows;
    const auto read = [&](int32_t id, const char* text, int32_t money) {
        std::memcpy(lists.detail + 8, &id, sizeof(id));
        std::memset(lists.detail + 48, 0, 396);
        std::memcpy(lists.detail + 48, text, std::strlen(text));
        lists.nDetail448 = money;
    };

    read(501, "Dear friend", 2500);
    ui.m_pInterfaceMenu[5].m_Controls[64].m_bHidden = 0;
    EXPECT_EQ(Draw(51), (std::vector<Text>{{"Bob", 163, 255, kBlack},
                                           {"Hi", 163, 276, kBlack},
                                           {"2500", 302, 482, kBlack},
                                           {"Dear friend", 163, 296, kBlack}}));
    EXPECT_TRUE(Hidden(5, 64)) << "every letter read";

    // A letter text filling its whole field is read no further.
    std::memset(lists.detail + 48, 'z', 396);
    std::memset(lists.detail + 444, 'q', 4);
    const std::vector<Text> full = Draw(51);
    std::string drawn;
    for (size_t i = 3; i < full.size(); ++i)
        drawn += full[i].text;
    EXPECT_EQ(drawn, std::string(396, 'z'));

    // The id of an entry past the count finds nothing; an unread letter
    // shows the mark.
    read(502, "x", 1);
    lists.entries[0].nValue = 0;
    EXPECT_TRUE(Draw(51).empty());
    EXPECT_FALSE(Hidden(5, 64));
}

// The stat points: the edited stat's box at its control, the other stats'
// points and the points left centred in their controls.
TEST_F(MailWindowsTest, TheStatSplitShowsTheEditedBoxAndThePointsLeft) {
    ui.m_StatusValues[4] = 20;
    ui.m_nStatSplit[1] = 3;
    ui.m_nStatSplit[3] = 5;
    ui.m_nStatSplit[0] = 2;
    ui.m_EditBox[10].SetText("07");
    EXPECT_EQ(Draw(86), (std::vector<Text>{{"7", 23, 505, kBlack},
                                           {"3", 10, 503, kBlack},
                                           {"5", 30, 505, kBlack},
                                           {"12", 40, 506, kBlack}}));
    ui.m_nStatSplit[0] = 0;
    EXPECT_EQ(Draw(86), (std::vector<Text>{{"3", 10, 503, kBlack},
                                           {"0", 20, 504, kBlack},
                                           {"5", 30, 505, kBlack},
                                           {"12", 40, 506, kBlack}}));
    std::memset(ui.m_nStatSplit, 0, sizeof(ui.m_nStatSplit));
    ui.m_StatusValues[4] = 0;
}

// The quest window's detail view draws the open accepted quest on tab 1
// (only one within the accepted count) and the quest being read on tab 2.
TEST_F(MailWindowsTest, TheQuestDetailShowsTheRecordOfItsTab) {
    for (int i = 0; i < CPcManager::kQuestRecords; ++i) {
        g_Pc.m_QuestRecord[i].Clear();
        std::snprintf(g_Pc.m_QuestRecord[i].m_szTitle, sizeof(g_Pc.m_QuestRecord[i].m_szTitle), "Q%d", i);
    }
    struct Case {
        uint8_t tab, detail, shown, count;
        const char* title; // "" none
    };
    const Case cases[] = {
        {1, 1, 1, 2, "Q1"}, {1, 1, 2, 2, ""}, {1, 1, 4, 3, ""}, {2, 1, 0, 2, "Q4"}, {0, 1, 0, 2, ""},
    };
    for (const Case& c : cases) {
        ui.m_byQuestTab = c.tab;
        ui.m_byQuestDetail = c.detail;
        g_Pc.m_nQuestShown = c.shown;
        g_Pc.m_nQuestCount = c.count;
        std::string title;
        for (const Text& t : Draw(19))
            if (t.left == 45 && t.top == 556) // control 2 + (25, 54)
                title = t.text;
        EXPECT_EQ(title, c.title) << int(c.tab) << " " << int(c.shown) << " " << int(c.count);
    }
    for (QuestRecord& q : g_Pc.m_QuestRecord)
        q.Clear();
    g_Pc.m_nQuestCount = g_Pc.m_nQuestShown = 0;
    ui.m_byQuestTab = ui.m_byQuestDetail = 0;
}

} // namespace mailwindows
