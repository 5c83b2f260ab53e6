// System messages: the tokens of the eight ids that have them, the channel
// a message shows on and the message box its kind raises.
#include "TextTablesFixture.h"

#include "app/GameFunctions.h"
#include "fixtures/ObservedCalls.h"
#include "net/DbcsText.h"
#include "ui/InterfaceManager.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using texttest::Cp;

// The tests share one global interface manager, so the reset runs both before and after a test to
// keep its values from reaching the next.
class SystemMessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        texttest::ResetInterfaceTexts();
        TakeObservedCalls();
    }
    void TearDown() override { texttest::ResetInterfaceTexts(); }

    // Zeroing first and copying at most one byte less than the field keeps the text terminated. A
    // longer text is cut there, even inside a two-byte character. The id is used as an index
    // unchecked, so it must lie in the table.
    static void Set(int id, int kind, const std::string& text) {
        SysMsgEntry& e = ui.m_SysMsgTable[id];
        std::memset(e.szText, 0, sizeof(e.szText));
        std::memcpy(e.szText, text.data(), std::min(text.size(), sizeof(e.szText) - 1));
        e.byKind = static_cast<uint8_t>(kind);
    }
    static void SetShortText(int entry, const std::string& text) {
        std::strcpy(ui.m_InterfaceStrTable.szShort[entry], text.c_str());
    }
    static std::string Shown(int channel) { return ui.m_NoticePanel.Channel(channel).szText; }

    // Being static, it needs no capture, so the setup lambdas below can use it and still convert
    // to plain function pointers.
    static inline CInterfaceManager& ui = g_InterfaceManager;
};

// For 179 the rows expect outer blanks dropped and inner runs cut to one, and a token replaced
// when it is a separate word after the first: "[ruvo]," with its comma stays, and so does a
// leading "[ruvo]".
TEST_F(SystemMessageTest, BlankRunsShrinkOnlyForTheTokenIds) {
    SetShortText(239, Cp("채널"));
    SetShortText(243, Cp("말 가방"));
    SetShortText(244, Cp("창고"));
    const struct {
        const char* name;
        int id;
        std::string text;
        void (*setup)();
        std::string shown;
    } cases[] = {
        {"no tokens: blanks stay", 10, Cp("  세   칸 \r\n"), [] {}, Cp("  세   칸 \r\n")},
        {"179 fee", 179, Cp(" 수수료는   [ruvo] 루보입니다 \r\n"), [] { ui.m_nCharmFee = 2000; },
         Cp("수수료는 2000 루보입니다")},
        {"179 glued token stays", 179, Cp("수수료 [ruvo], 확인"), [] { ui.m_nCharmFee = 1000; },
         Cp("수수료 [ruvo], 확인")},
        {"179 first word is kept", 179, "[ruvo] x", [] { ui.m_nCharmFee = 3000; }, "[ruvo] x"},
        {"186 name and price", 186, Cp("상점 물건 [name] 가격 [rvuo] / [ruvo]"),
         [] { ui.m_nShopBuySerial = 5; }, Cp("상점 물건  가격 0 / 0")},
        {"206 channel 0", 206, Cp("친구는 [channel] 에서 [map] [x] [y]"),
         [] {
             // The channel counts from 0 and shows one higher: 0 gives "1", entry 239 and a blank,
             // and the text's own blank makes two. The empty [map] leaves two blanks before 120.
             ui.m_FriendWhere = {0, 3, 120, 45};
         },
         Cp("친구는 1채널  에서  120 45")},
        {"207 member name", 207, Cp("길드원 [name] 님은 접속 중이 아닙니다"),
         [] {
             std::memcpy(ui.m_GuildMembers[7].szName, "twelvebytesx", 12); // no terminator
             // Top 5 plus selected 2 picks member 7, the one filled above. The next row keeps the
             // reset's 255 and expects an empty name.
             ui.m_nGuildTop = 5;
             ui.m_nGuildSelected = 2;
         },
         Cp("길드원 twelvebytesx 님은 접속 중이 아닙니다")},
        {"207 no member chosen", 207, Cp("길드원 [name] 님"), [] {}, Cp("길드원  님")},
        {"213 row 2", 213, Cp("물건을 [pos] 꺼낼까요?"), [] { ui.m_nBillingRow = 2; },
         Cp("[] 물건을 창고 꺼낼까요?")},
        {"213 row 12", 213, Cp("물건을 [pos] 꺼낼까요?"), [] { ui.m_nBillingRow = 12; },
         Cp("[] 물건을 말 가방 꺼낼까요?")},
        {"213 choice 5 keeps the blank", 213, Cp("물건을   [pos] 꺼낼까요?"), [] { ui.m_nBillingRow = 5; },
         Cp("[] 물건을  꺼낼까요?")},
        {"227 item name first", 227, Cp("사용할까요?  네"),
         [] {
             ui.m_PendingItemUse = {1, 7};
         },
         Cp("[] 사용할까요?  네")},
        {"256 held item", 256, Cp("버릴까요?"), [] {}, Cp("[] 버릴까요?")},
    };
    for (const auto& c : cases) {
        // The reset zeroes the string table and the token values, so the labels go in again and
        // setup runs after it, just before the message is shown.
        texttest::ResetInterfaceTexts();
        SetShortText(239, Cp("채널"));
        SetShortText(243, Cp("말 가방"));
        SetShortText(244, Cp("창고"));
        Set(c.id, 0, c.text);
        c.setup();
        ui.ShowSystemMessage(c.id);
        EXPECT_EQ(Shown(0), c.shown) << c.name;
    }
}

// Kinds 0 to 5 use the channel of the same number, and 9 and 11 fall back to channel 0. Kinds 1 to
// 3 also raise the box. For kind 3 the id chooses the action: 15 gives 3 and 336 gives 24, while
// 16 has none and leaves controls and action alone.
TEST_F(SystemMessageTest, KindsPickTheChannelAndTheMessageBox) {
    const struct {
        const char* name;
        int id;
        int kind;
        int channel;
        bool box;       // window 12 shown
        int buttons[3]; // 1: control shown
        int action;     // m_nMessageBoxAction afterwards (was 99)
        float seconds;  // time left on the channel
    } cases[] = {
        {"plain notice", 30, 0, 0, false, {0, 0, 0}, 99, 4.0f},
        {"kind 1", 30, 1, 1, true, {1, 0, 0}, 0, -1.0f},
        {"kind 2", 30, 2, 2, true, {1, 0, 0}, 1, -1.0f},
        {"kind 3 question 15", 15, 3, 3, true, {0, 1, 1}, 3, -1.0f},
        {"kind 3 question 336", 336, 3, 3, true, {0, 1, 1}, 24, -1.0f},
        {"kind 3 unknown id 16", 16, 3, 3, true, {0, 0, 0}, 99, -1.0f},
        {"mouse channel", 30, 4, 4, false, {0, 0, 0}, 99, 4.0f},
        {"held channel", 30, 5, 5, false, {0, 0, 0}, 99, -1.0f},
        {"long notice", 30, 11, 0, false, {0, 0, 0}, 99, 20.0f},
        {"no such channel", 30, 9, 0, false, {0, 0, 0}, 99, 4.0f},
    };
    for (const auto& c : cases) {
        texttest::ResetInterfaceTexts();
        // The reset leaves the controls shown. Hiding them first means that one found shown was
        // shown by the message.
        ui.SetMessageBoxControlHidden(-1, true);
        // The reset value 0 is also the action of kind 1, so 99 tells an action set to 0 from one
        // left untouched.
        ui.m_nMessageBoxAction = 99;
        Set(c.id, c.kind, Cp("알림"));
        ui.ShowSystemMessage(c.id);
        EXPECT_EQ(Shown(c.channel), Cp("알림")) << c.name;
        EXPECT_FLOAT_EQ(ui.m_NoticePanel.Channel(c.channel).fTimeLeft, c.seconds) << c.name;
        EXPECT_EQ(ui.IsWindowShown(12), c.box) << c.name;
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(!ui.IsMessageBoxControlHidden(b), c.buttons[b] == 1) << c.name << " control " << b;
        EXPECT_EQ(ui.m_nMessageBoxAction, c.action) << c.name;
    }
}

TEST_F(SystemMessageTest, QuestionSixClosesThePasswordWindow) {
    // The reset closes window 18, so without opening it here the check that it is closed would
    // pass for nothing.
    ui.OpenWindow(18);
    Set(6, 3, Cp("비밀번호가 맞습니다. 계속할까요?"));
    ui.ShowSystemMessage(6);
    EXPECT_EQ(ui.m_nMessageBoxAction, 2);
    EXPECT_FALSE(ui.IsWindowShown(18));
    EXPECT_TRUE(ui.IsWindowShown(12));
}

TEST_F(SystemMessageTest, IdsOutsideTheTableShowNothing) {
    // Both end entries hold a text, so an id wrongly clamped to 0 or 511 would show on a channel
    // and fail the test.
    Set(0, 1, "zero");
    Set(511, 0, "last");
    for (int id : {-1, 512, 100000}) {
        ui.ShowSystemMessage(id);
        for (int n = 0; n < CNoticePanel::kChannelCount; ++n)
            EXPECT_FALSE(ui.m_NoticePanel.Channel(n).bActive) << id;
        EXPECT_FALSE(ui.IsWindowShown(12)) << id;
    }
    ui.ShowSystemMessage(511);
    EXPECT_EQ(Shown(0), "last");
}

// True when the text does not end with the first byte of a character.
bool EndsWhole(const std::string& s) {
    // The walk starts at the front because a second byte can look like a lead byte. A text cut
    // after a lead byte steps past the end: with sizes 1 + 1, pos goes 1, then 3, which is not 2.
    // An empty text counts as whole.
    size_t pos = 0;
    while (pos < s.size())
        pos += IsDbcsLeadByte(static_cast<uint8_t>(s[pos])) ? 2 : 1;
    return pos == s.size();
}

TEST_F(SystemMessageTest, ComposedTextsStopAt255BytesOnACharacterBoundary) {
    // A text that fills its entry, with a token value longer than 31 bytes
    // ("1", 30 bytes of name and a blank).
    SetShortText(239, Cp("아주긴채널이름입니다아주긴채널"));
    // Steps of three bytes take the text from 1 to 241. With the 15 bytes put before it that makes
    // 256, and the token value adds more, so the composed text must be cut.
    std::string text = "x";
    while (text.size() < 240)
        text += Cp(" 한");
    Set(206, 0, Cp("위치 [channel] ") + text);
    ui.ShowSystemMessage(206);
    const std::string shown = Shown(0);
    EXPECT_LE(shown.size(), 255u);
    EXPECT_GE(shown.size(), 253u);
    EXPECT_TRUE(EndsWhole(shown));
    // One blank stands before the x, where the 206 row above has two: the value is cut to 31
    // bytes, "1" and 30 of name, which drops its own blank.
    EXPECT_EQ(shown.rfind(Cp("위치 1아주긴채널이름입니다아주긴채널 x 한"), 0), 0u);

    // The same for the names put before a text of ids 227, 256 and 262.
    Set(262, 0, std::string(255, 'y'));
    // The empty name still costs the three bytes of "[] ", so 255 - 3 = 252 bytes of the text
    // remain.
    ui.ShowSystemMessage(262);
    EXPECT_EQ(Shown(0), "[] " + std::string(252, 'y'));
}

TEST_F(SystemMessageTest, PostNoticeShowsABoxWithoutButtonsForChannelsOneToThree) {
    ui.SetMessageBoxControlHidden(-1, false);
    ui.PostNotice(Cp("잠시만 기다려 주세요").c_str(), 2);
    EXPECT_TRUE(ui.IsWindowShown(12));
    for (int b = 0; b < 3; ++b)
        EXPECT_TRUE(ui.IsMessageBoxControlHidden(b));
    EXPECT_EQ(Shown(2), Cp("잠시만 기다려 주세요"));

    // The first notice left the box open, so it has to be closed before the check that channel 0
    // raises none.
    texttest::ResetInterfaceTexts();
    ui.PostNotice("plain", 0);
    EXPECT_FALSE(ui.IsWindowShown(12));
    EXPECT_EQ(Shown(0), "plain");
}

TEST_F(SystemMessageTest, KeyPhrasesAreFoundInTheirOrder) {
    // Entry 48 is contained in entry 1, so the longer phrase must be tried first or it could not
    // be found. When a text holds both 48 and 50, the lower entry wins, although neither position
    // nor length is compared.
    std::strcpy(ui.m_InterfaceStrTable.szLong2[1], Cp("용이 깨어났다").c_str());
    std::strcpy(ui.m_InterfaceStrTable.szLong2[48], Cp("용").c_str());
    std::strcpy(ui.m_InterfaceStrTable.szLong2[50], Cp("폭풍").c_str());
    const struct {
        std::string text;
        int entry;
    } cases[] = {
        {Cp("알림: 용이 깨어났다!"), 1},
        {Cp("용의 둥지에 폭풍"), 48},
        {Cp("폭풍이 온다"), 50},
        {Cp("조용한 하루"), 48}, // "용" inside "조용"
        {Cp("평화"), -1},
        // A phrase byte pair that straddles two characters is no match.
        {"\xB0" + Cp("용") + "\xA1", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindChatKeywordEntry(c.text.c_str()), c.entry) << c.entry;
    // No NPC of the keyword's kind stands on the map: nothing is summoned.
    EXPECT_EQ(NoticeKeywordEvent(Cp("폭풍 경보").c_str()), 256);
}

} // namespace
