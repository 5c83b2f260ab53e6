// The chat log: appending, senders, the filter, scrolling and the thumb,
// the system lines, and the chat window's name click.
#include "TextTablesFixture.h"
#include "UiFixture.h"

#include "app/ClientApp.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "platform/Clock.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

using texttest::Cp;

class ChatLogTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        SetRows(6, 0);
        g_ChatManager.ResetLog();
        g_InterfaceManager.m_nChatFilter = 0x3F;
        g_InterfaceManager.m_pInterfaceMenu[4].m_Controls[7].m_fY = 200.0f;
        for (PartyMember& m : g_InterfaceManager.m_PartyList)
            m = PartyMember{};
        g_InterfaceManager.m_nPartyCount = 0;
    }
    void TearDown() override {
        SetRows(6, 0);
        g_ChatManager.ResetLog();
        UiFixture::TearDown();
    }
    static void SetRows(int rows, int sizeClass) {
        g_ChatManager.m_nVisibleLines = rows;
        g_ChatManager.m_nSizeClass = sizeClass;
    }
    static const ChatLine& Newest() { return g_ChatManager.FullLine(CChatManager::kLogSize - 1); }
    static float ThumbOffset() {
        const CInterfaceMenu& w = g_InterfaceManager.m_pInterfaceMenu[4];
        return w.m_Controls[8].m_fY - w.m_Controls[7].m_fY;
    }
    static void AddLines(int n, int type = CChatManager::kNormal) {
        for (int i = 0; i < n; ++i)
            g_ChatManager.AddChatLine(("line " + std::to_string(i)).c_str(), type);
    }
};

TEST_F(ChatLogTest, AnEmptyLogDoesNotScroll) {
    CChatManager& chat = g_ChatManager;
    EXPECT_EQ(chat.m_nViewPos, 1018);
    EXPECT_FALSE(chat.ScrollUp());
    EXPECT_FALSE(chat.ScrollDown());
    EXPECT_FALSE(chat.ScrollToThumb(10));
    EXPECT_EQ(chat.m_nViewPos, 1018);
    for (int s = 0; s < CChatManager::kLogSize; ++s) {
        EXPECT_EQ(chat.FullLine(s).type, -1);
        EXPECT_EQ(chat.FullLine(s).noSender, 1);
    }
}

TEST_F(ChatLogTest, LinesFillTheBottomRowsAndKeepTheirOrder) {
    CChatManager& chat = g_ChatManager;
    AddLines(3);
    EXPECT_EQ(chat.m_nShownRows, 3);
    EXPECT_EQ(chat.m_nViewLineCount, 3);
    EXPECT_EQ(chat.m_nViewPos, 1018); // the end stays in view
    EXPECT_STREQ(chat.ViewLine(1021).text, "line 0");
    EXPECT_STREQ(chat.ViewLine(1023).text, "line 2");
    EXPECT_EQ(chat.ViewLine(1020).type, -1);
    // Up to the rows, then the shown rows stop growing.
    AddLines(10);
    EXPECT_EQ(chat.m_nShownRows, 6);
    EXPECT_EQ(chat.m_nViewLineCount, 13);
    // ScrollToThumb needs more lines than rows: with 6 lines and 6 rows it leaves the view.
    chat.ResetLog();
    AddLines(6);
    EXPECT_FALSE(chat.ScrollToThumb(0));
    EXPECT_EQ(chat.m_nViewPos, 1018);
}

TEST_F(ChatLogTest, AFullLogDropsItsOldestLineAndTheFilterSkipsSlotZero) {
    CChatManager& chat = g_ChatManager;
    AddLines(1500);
    // Every slot holds its line in order, oldest first, however often the log filled.
    for (int s = 0; s < CChatManager::kLogSize; ++s)
        ASSERT_EQ(std::string(chat.FullLine(s).text), "line " + std::to_string(476 + s)) << s;
    EXPECT_EQ(chat.m_nViewLineCount, 1024);
    chat.ScrollUp();
    chat.FilterChatLines(0x01);
    EXPECT_EQ(chat.m_nViewLineCount, 1023);
    EXPECT_EQ(chat.m_nShownRows, 6);
    EXPECT_EQ(chat.m_nViewPos, 1018);
    EXPECT_STREQ(chat.ViewLine(1023).text, "line 1499");
    EXPECT_STREQ(chat.ViewLine(1).text, "line 477");
    EXPECT_EQ(chat.ViewLine(0).type, -1);
    // A line after the rebuild still goes last and moves the others up.
    chat.AddChatLine("after", CChatManager::kNormal);
    EXPECT_STREQ(chat.ViewLine(1023).text, "after");
    EXPECT_STREQ(chat.ViewLine(1022).text, "line 1499");
    EXPECT_STREQ(chat.ViewLine(0).text, "line 477");
    EXPECT_STREQ(chat.FullLine(0).text, "line 477");
    chat.ResetLog();
    EXPECT_EQ(chat.FullLine(CChatManager::kLogSize - 1).type, -1);
    chat.AddChatLine("fresh", CChatManager::kNormal);
    EXPECT_STREQ(Newest().text, "fresh");
    EXPECT_EQ(chat.FullLine(CChatManager::kLogSize - 2).type, -1);
}

TEST_F(ChatLogTest, TheFilterByTypeAndTheSystemTypeAlways) {
    struct Case {
        int type;
        uint8_t filter;
        bool shown;
    };
    const Case cases[] = {
        {0, 0x01, true},  {0, 0x3E, false}, {1, 0x04, true},   {1, 0x3B, false}, {2, 0x00, true},
        {3, 0x20, true},  {3, 0x1F, false}, {4, 0x02, true},   {5, 0x08, true},  {6, 0x10, true},
        {6, 0x2F, false}, {7, 0xFF, false}, {-1, 0xFF, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CChatManager::IsChatTypeInFilter(c.type, c.filter), c.shown)
            << c.type << " " << int(c.filter);

    // With everything filtered out a system line still reaches the view and
    // the system lines; other lines stay in the full log only.
    CChatManager& chat = g_ChatManager;
    g_InterfaceManager.m_nChatFilter = 0;
    chat.AddChatLine("Bob : hi", CChatManager::kWhisper);
    chat.AddChatLine("saved", CChatManager::kSystem);
    chat.AddChatLine("odd", 9);
    EXPECT_EQ(chat.m_nViewLineCount, 1);
    EXPECT_STREQ(chat.ViewLine(1023).text, "saved");
    EXPECT_STREQ(chat.SystemLine(5), "saved");
    EXPECT_STREQ(chat.FullLine(1021).text, "Bob : hi");
    EXPECT_STREQ(chat.FullLine(1021).sender, ""); // not shown: no sender kept
    EXPECT_EQ(chat.FullLine(1021).noSender, 1);
    chat.FilterChatLines(0x3F);
    EXPECT_EQ(chat.m_nViewLineCount, 2); // type 9 never enters the view
    EXPECT_STREQ(chat.ViewLine(1022).text, "Bob : hi");
}

TEST_F(ChatLogTest, SendersOfTheAdders) {
    CChatManager& chat = g_ChatManager;
    struct Case {
        std::string text;
        int type;
        const char* sender; // nullptr: none
    };
    const Case cases[] = {
        {"Bob : hi there", CChatManager::kWhisper, "Bob"},
        {"Bob:hi", CChatManager::kGuild, nullptr}, // ": " is not there
        {"gm : maintenance at noon", CChatManager::kSystem, nullptr},
        {"abcdefghijklmnop : x", CChatManager::kShout, "abcdefghijk"},
        {Cp("가나다라마바 : 안녕"), CChatManager::kWhisper, nullptr}, // set below: cut whole at 10 bytes
        {"plain words", CChatManager::kNormal, nullptr},
    };
    for (const Case& c : cases) {
        chat.AddChatLine(c.text.c_str(), c.type);
        const ChatLine& line = Newest();
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.type, c.type);
        if (c.text == Cp("가나다라마바 : 안녕")) {
            EXPECT_EQ(std::string(line.sender), Cp("가나다라마")); // 11 bytes would split the sixth
            EXPECT_EQ(line.noSender, 0);
            continue;
        }
        EXPECT_STREQ(line.sender, c.sender != nullptr ? c.sender : "") << c.text;
        EXPECT_EQ(line.noSender, c.sender != nullptr ? 0 : 1) << c.text;
    }

    // Named lines: "%2s : %s" with the given sender.
    chat.AddNamedChatLine("Al", "hello", CChatManager::kNormal);
    EXPECT_STREQ(Newest().text, "Al : hello");
    EXPECT_STREQ(Newest().sender, "Al");
    EXPECT_EQ(Newest().noSender, 0);
    chat.AddNamedChatLine("A", "hi", CChatManager::kNormal);
    EXPECT_STREQ(Newest().text, " A : hi");

    // Party lines take the member's name and are never clickable.
    PartyMember& member = g_InterfaceManager.m_PartyList[1];
    std::memcpy(member.szName, "Mina", 4);
    member.nId = 77;
    g_InterfaceManager.m_nPartyCount = 2;
    chat.AddPartyChatLine(77, "ready", CChatManager::kParty);
    EXPECT_STREQ(Newest().text, "Mina : ready");
    EXPECT_STREQ(Newest().sender, "");
    EXPECT_EQ(Newest().noSender, 1);
    chat.AddPartyChatLine(78, "who", CChatManager::kParty);
    EXPECT_STREQ(Newest().text, "   : who");
    // A member beyond the count is not looked at.
    g_InterfaceManager.m_nPartyCount = 1;
    chat.AddPartyChatLine(77, "gone", CChatManager::kParty);
    EXPECT_STREQ(Newest().text, "   : gone");
}

TEST_F(ChatLogTest, LongKoreanLinesAreCutOnWholeCharacters) {
    CChatManager& chat = g_ChatManager;
    std::string korean;
    for (int i = 0; i < 70; ++i)
        korean += Cp("가");
    ASSERT_EQ(korean.size(), 140u);
    chat.AddChatLine(korean.c_str(), CChatManager::kSystem);
    EXPECT_EQ(std::string(Newest().text), korean.substr(0, 126));
    EXPECT_EQ(std::string(chat.SystemLine(5)), korean.substr(0, 126));
    // A named line composed past the record is cut the same way: "Al : " and 61 characters.
    chat.AddNamedChatLine("Al", korean.c_str(), CChatManager::kNormal);
    const std::string named = Newest().text;
    EXPECT_EQ(named, "Al : " + korean.substr(0, 122));
    // A cut at byte 127 would leave a lone lead byte: the character goes whole.
    const std::string odd = "xy" + korean;
    chat.AddChatLine(odd.c_str(), CChatManager::kNormal);
    EXPECT_EQ(std::string(Newest().text), odd.substr(0, 126));
}

TEST_F(ChatLogTest, ScrollingAndTheThumbForEachRowCount) {
    struct Case {
        int rows;
        int sizeClass;
        int track;
        int middleViewPos;
        int middleOffset;
    };
    // 100 lines; the thumb dragged to 28 of 56.
    const Case cases[] = {
        {6, 0, 64, 971, 32},
        {8, 1, 90, 969, 45},
        {10, 2, 116, 967, 56},
        {12, 3, 142, 965, 67},
    };
    for (const Case& c : cases) {
        SetRows(c.rows, c.sizeClass);
        CChatManager& chat = g_ChatManager;
        chat.ResetLog();
        AddLines(100);
        chat.ScrollToEnd();
        EXPECT_EQ(chat.m_nViewPos, 1024 - c.rows) << c.rows;
        EXPECT_FLOAT_EQ(ThumbOffset(), static_cast<float>(c.track)) << c.rows;
        EXPECT_FALSE(chat.ScrollDown());
        EXPECT_TRUE(chat.ScrollToThumb(28));
        EXPECT_EQ(chat.m_nViewPos, c.middleViewPos) << c.rows;
        EXPECT_FLOAT_EQ(ThumbOffset(), static_cast<float>(c.middleOffset)) << c.rows;
        // Past the track counts as its end; the top is offset 0.
        EXPECT_TRUE(chat.ScrollToThumb(500));
        EXPECT_EQ(chat.m_nViewPos, 1024 - c.rows) << c.rows;
        EXPECT_TRUE(chat.ScrollToThumb(0));
        EXPECT_FLOAT_EQ(ThumbOffset(), 0.0f) << c.rows;
        // Scrolling up stops once the view is above all lines; down comes back.
        int ups = 0;
        chat.ScrollToEnd();
        while (chat.ScrollUp())
            ++ups;
        EXPECT_EQ(ups, 100) << c.rows;
        EXPECT_EQ(chat.m_nViewPos, 1024 - 100 - c.rows) << c.rows;
        EXPECT_FLOAT_EQ(ThumbOffset(), 0.0f) << c.rows;
        EXPECT_TRUE(chat.ScrollDown());
        EXPECT_EQ(chat.m_nViewPos, 1024 - 100 - c.rows + 1) << c.rows;
        // An appended line leaves a scrolled view where it is.
        const int pos = chat.m_nViewPos;
        AddLines(1);
        EXPECT_EQ(chat.m_nViewPos, pos);
    }
}

TEST_F(ChatLogTest, HeldArrowsAndThumbOfWindowFourScrollTheLog) {
    CInterfaceManager& ui = g_InterfaceManager;
    CChatManager& chat = g_ChatManager;
    AddLines(100);
    chat.ScrollToEnd();
    const int end = chat.m_nViewPos;
    // The arrows repeat only while one of controls 5..8 is pressed.
    ui.OnWindowScroll(4, 5);
    EXPECT_EQ(chat.m_nViewPos, end);
    ui.m_pInterfaceMenu[4].m_Controls[5].m_nPressed = 1;
    ui.OnWindowScroll(4, 5);
    ui.OnWindowScroll(4, 5);
    EXPECT_EQ(chat.m_nViewPos, end - 2);
    ui.OnWindowScroll(4, 6);
    EXPECT_EQ(chat.m_nViewPos, end - 1);
    ui.m_pInterfaceMenu[4].m_Controls[5].m_nPressed = 0;
    // The thumb follows the mouse: its offset below control 7.
    ui.m_ptMouse.y = 200;
    ui.OnWindowScroll(4, 8);
    EXPECT_EQ(ui.m_nChatThumb, 0);
    EXPECT_FLOAT_EQ(ThumbOffset(), 0.0f);
    ui.m_ptMouse.y = 900;
    ui.OnWindowScroll(4, 7);
    EXPECT_EQ(ui.m_nChatThumb, 700);
    EXPECT_EQ(chat.m_nViewPos, end);
}

TEST_F(ChatLogTest, SystemLinesStackAndExpireOneEveryThirtySeconds) {
    CChatManager& chat = g_ChatManager;
    for (int i = 1; i <= 7; ++i)
        chat.AddSystemLine(("system " + std::to_string(i)).c_str());
    EXPECT_EQ(chat.m_nSystemLineCount, 6);
    EXPECT_STREQ(chat.SystemLine(0), "system 2"); // the seventh pushed out the first
    EXPECT_STREQ(chat.SystemLine(5), "system 7");
    EXPECT_FLOAT_EQ(chat.m_fSystemTimer, 30.0f);

    // The frame clock in sixtieths of a second: 30 s keep all six.
    for (int f = 0; f < 30 * 60 - 1; ++f)
        chat.TickSystemLines(1.0f / 60.0f);
    EXPECT_STREQ(chat.SystemLine(0), "system 2");
    chat.TickSystemLines(0.1f);
    EXPECT_STREQ(chat.SystemLine(0), "");
    EXPECT_STREQ(chat.SystemLine(1), "system 3");
    // Then one more every 30 seconds, oldest first; the count stays.
    for (int k = 2; k <= 6; ++k) {
        chat.TickSystemLines(29.0f);
        EXPECT_STREQ(chat.SystemLine(k - 1), ("system " + std::to_string(k + 1)).c_str());
        chat.TickSystemLines(1.0f);
        EXPECT_STREQ(chat.SystemLine(k - 1), "") << k;
    }
    EXPECT_EQ(chat.m_nSystemLineCount, 6);
    EXPECT_FLOAT_EQ(chat.m_fSystemTimer, 30.0f);
    // A new line restarts the timer.
    chat.TickSystemLines(20.0f);
    chat.AddChatLine("again", CChatManager::kSystem);
    EXPECT_FLOAT_EQ(chat.m_fSystemTimer, 30.0f);
    EXPECT_STREQ(chat.SystemLine(5), "again");
}

class ChatNameClickTest : public ChatLogTest {
protected:
    void SetUp() override {
        ChatLogTest::SetUp();
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        CInterfaceManager& ui = g_InterfaceManager;
        ui.m_pInterfaceMenu[5].m_Controls[28].m_fX = 100.0f;
        ui.m_pInterfaceMenu[5].m_Controls[28].m_fY = 500.0f;
        ui.m_pInterfaceMenu[88].m_Controls[2].m_fY = 14.0f;
        m_pSavedMouse = std::move(g_Input.m_pMouse);
        g_Input.m_pMouse = std::make_unique<CMouse>();
        std::memset(g_Pc.m_MyEntry.szName, 0, sizeof(g_Pc.m_MyEntry.szName));
        std::memcpy(g_Pc.m_MyEntry.szName, "Me", 2);
        plat::SetClock(&m_Clock);
    }
    void TearDown() override {
        plat::SetClock(nullptr);
        g_Input.m_pMouse = std::move(m_pSavedMouse);
        g_App.m_nGameMode = m_nSavedMode;
        std::memset(g_Pc.m_MyEntry.szName, 0, sizeof(g_Pc.m_MyEntry.szName));
        ChatLogTest::TearDown();
    }
    // The mouse over the name of the bottom row (y 493: name rectangle
    // 121..124 for two letters, to 129 for three, x 481..492), the left button down or not, at a time.
    void ClickAt(uint32_t ms, bool bDown = true) {
        m_Clock.Advance(uint64_t{ms - plat::TickCount()} * 1000);
        g_InterfaceManager.m_ptMouse = {123, 485};
        g_Input.m_pMouse->m_State.rgbButtons[0] = bDown ? 0x80 : 0;
        g_ChatManager.DrawChatWindow();
    }

    plat::ManualClock m_Clock{0};
    std::unique_ptr<CMouse> m_pSavedMouse;
    int m_nSavedMode = 0;
};

TEST_F(ChatNameClickTest, AClickOnANameOpensAndClosesThePopup) {
    CInterfaceManager& ui = g_InterfaceManager;
    g_ChatManager.AddNamedChatLine("Bob", "hi", CChatManager::kNormal);
    ClickAt(5000, false);
    EXPECT_EQ(ui.m_bMouseOverChatName, 1);
    EXPECT_FALSE(ui.IsWindowShown(88));

    ClickAt(5000);
    ASSERT_TRUE(ui.IsWindowShown(88));
    EXPECT_STREQ(ui.m_szChatPopupName, "Bob");
    EXPECT_EQ(ui.m_pInterfaceMenu[88].m_nOffsetX, 123);
    EXPECT_EQ(ui.m_pInterfaceMenu[88].m_nOffsetY, 485 - 14);
    EXPECT_EQ(ui.m_pInterfaceMenu[88].m_Controls[6].m_bHidden, 1);
    // 199 ms later the held button is no second click; at 200 ms it closes the popup.
    ClickAt(5199);
    EXPECT_TRUE(ui.IsWindowShown(88));
    ClickAt(5200);
    EXPECT_FALSE(ui.IsWindowShown(88));
    // Off the name the flag clears.
    g_InterfaceManager.m_ptMouse = {300, 485};
    g_ChatManager.DrawChatWindow();
    EXPECT_EQ(ui.m_bMouseOverChatName, 0);
}

TEST_F(ChatNameClickTest, OwnNamesSystemLinesAndHeldControlsOpenNothing) {
    CInterfaceManager& ui = g_InterfaceManager;
    g_ChatManager.AddNamedChatLine("Me", "my own line", CChatManager::kNormal);
    ClickAt(5000);
    EXPECT_EQ(ui.m_bMouseOverChatName, 1);
    EXPECT_FALSE(ui.IsWindowShown(88));

    g_ChatManager.AddChatLine("Bob : not clickable", CChatManager::kSystem);
    ClickAt(6000);
    EXPECT_EQ(ui.m_bMouseOverChatName, 0);
    EXPECT_FALSE(ui.IsWindowShown(88));

    g_ChatManager.AddNamedChatLine("Bob", "hi", CChatManager::kNormal);
    ui.m_pInterfaceMenu[5].m_Controls[29].m_nPressed = 1; // the chat is held
    ClickAt(7000);
    EXPECT_EQ(ui.m_bMouseOverChatName, 0);
    EXPECT_FALSE(ui.IsWindowShown(88));
    ui.m_pInterfaceMenu[5].m_Controls[29].m_nPressed = 0;
    ui.m_pInterfaceMenu[88].m_Controls[4].m_nPressed = 1; // a popup button is pressed
    ClickAt(8000);
    EXPECT_FALSE(ui.IsWindowShown(88));
    ui.m_pInterfaceMenu[88].m_Controls[4].m_nPressed = 0;
    // Outside the world nothing is drawn or clicked.
    g_App.m_nGameMode = CClientApp::kModeLogin;
    ClickAt(9000);
    EXPECT_FALSE(ui.IsWindowShown(88));
    g_App.m_nGameMode = CClientApp::kModeWorld;
    ClickAt(10000);
    EXPECT_TRUE(ui.IsWindowShown(88));
}

} // namespace
