// The interface's text boxes on the null device: limits, swallowed keys,
// focus, the composition, and how the three kinds of box draw.
#include "app/EditBox.h"
#include "app/DebugConsole.h"
#include "app/InputManager.h"
#include "app/MultiLineEditBox.h"
#include "app/NoticeEditBox.h"
#include "platform/GfxDevice.h"
#include "platform/Ime.h"
#include "platform/NullDevice.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The boxes count bytes of code page 949, while the literals here are UTF-8. A Korean character
// takes two bytes after the conversion, and the limits worked out below rest on that.
std::string Cp(const char* utf8) {
    return plat::Cp949FromUtf8(utf8);
}

class EditBoxTest : public ::testing::Test {
protected:
    // The interface manager is a global that keeps its state from one test to the next, so the
    // guild name flag and the focus are reset here. The windows are created before they are laid
    // out on the device.
    void SetUp() override {
        device = plat::CreateGfxDevice(plat::GfxBackend::Null, {800, 600});
        ASSERT_TRUE(device);
        g_InterfaceManager.CreateEditBoxWindows();
        ASSERT_EQ(g_InterfaceManager.LayoutEditBoxes(device.get()), plat::kOk);
        g_InterfaceManager.m_bShowGuildName = 0;
        g_InterfaceManager.ClearEditBoxFocus();
    }
    // The device member is destroyed after this runs, so the fonts are released while their device
    // still exists.
    void TearDown() override {
        g_Input.SetFocusWindow(nullptr);
        g_InterfaceManager.ReleaseEditBoxFonts();
    }

    // The cast holds because SetUp creates the device with the Null backend.
    plat::NullDevice& Null() { return static_cast<plat::NullDevice&>(*device); }
    CEditBox& Box(int i) { return g_InterfaceManager.m_EditBox[i]; }
    // Types committed text (UTF-8) into the box's field as the input method would.
    static void Type(CEditBox& box, const std::string& cp949) { box.m_hWnd->OnCommit(cp949); }
    // What one draw call of the box drew.
    template <typename F> std::vector<plat::NullDevice::TextDraw> Drawn(F draw) {
        // Clearing first keeps the texts of an earlier draw out of the result. The list is
        // returned by value, so it stays usable after the next call clears the log again.
        Null().ClearCallLog();
        device->BeginScene();
        draw();
        device->EndScene();
        return Null().TextDraws();
    }

    std::unique_ptr<plat::GfxDevice> device;
};

TEST_F(EditBoxTest, TabEnterEscapeAndPercentNeverEnterABox) {
    CEditBox& chat = Box(3);
    chat.SetFocus();
    // The percent sign is taken out of the committed text while the characters around it go in.
    Type(chat, "50% off");
    for (uint32_t code : {9u, 13u, 27u})
        chat.m_hWnd->OnChar(code);
    EXPECT_STREQ(chat.GetText(), "50 off");
    // Backspace is the box's own.
    chat.m_hWnd->OnChar(8);
    EXPECT_STREQ(chat.GetText(), "50 of");
}

TEST_F(EditBoxTest, TheLimitCountsBytesAndGetTextGivesBackWhatWasTyped) {
    // Box 0 has the limit 11: it takes 10 bytes, all of which GetText gives back.
    CEditBox& id = Box(0);
    Type(id, "123456789012");
    EXPECT_STREQ(id.GetText(), "1234567890");
    id.ClearText();
    // Nine bytes are in and the character needs two more. 9 + 2 = 11 is over the 10 allowed, so it
    // is refused whole instead of being split.
    Type(id, "123456789" + Cp("한"));
    EXPECT_STREQ(id.GetText(), "123456789");
    id.ClearText();
    // 8 + 2 = 10 bytes just fits.
    Type(id, "12345678" + Cp("한"));
    EXPECT_EQ(std::string(id.GetText()), "12345678" + Cp("한"));
    // The half limit is the limit divided by two and rounded down: 11 gives 5 here, and 5 gives 2
    // after SetLimit below.
    EXPECT_EQ(id.m_nHalfLimit, 5);

    // A text set from code may be longer; GetText still gives back 10 bytes
    // and never half a character.
    id.SetText(("123456789" + Cp("가나")).c_str());
    // The tenth byte is the first half of a Korean character, so the cut moves back to nine bytes.
    EXPECT_STREQ(id.GetText(), "123456789");

    // The limit with the clear flag.
    id.SetLimit(5, true);
    // The clear flag emptied the field. The new limit 5 then leaves room for four bytes, so
    // "abcdef" ends at "abcd".
    EXPECT_STREQ(id.GetText(), "");
    Type(id, "abcdef");
    EXPECT_STREQ(id.GetText(), "abcd");
    EXPECT_EQ(id.m_nHalfLimit, 2);
}

TEST_F(EditBoxTest, DigitsOnlyBoxes) {
    for (int i : {14, 15}) {
        // The letters and the Korean character are dropped without using up room; 1 and 2 fill the
        // two bytes, and the 3 finds the box full.
        Type(Box(i), "a1b2" + Cp("삼") + "3");
        EXPECT_STREQ(Box(i).GetText(), "12") << i; // limit 3
    }
    // The neighbouring box 13 takes letters, so the digit filter must not spread beyond the two
    // boxes above.
    Type(Box(13), "a1");
    EXPECT_STREQ(Box(13).GetText(), "a1");
}

TEST_F(EditBoxTest, SetTextAppendTextAndStoreText) {
    // A box outside the interface manager, as Create leaves it: 49 bytes are the most that GetText
    // gives back until SetLimit is called.
    CEditBox box;
    box.Create(0);
    const std::string sixty(60, 'x');
    box.SetText(sixty.c_str());
    EXPECT_EQ(std::string(box.GetText()), std::string(49, 'x'));
    // 48 bytes and a Korean character across byte 49: the character goes.
    box.SetText((std::string(48, 'y') + Cp("한")).c_str());
    EXPECT_EQ(std::string(box.GetText()), std::string(48, 'y'));
    // A null text empties the box just as an empty string would.
    box.SetText(nullptr);
    EXPECT_STREQ(box.GetText(), "");

    box.SetLimit(11, false);
    box.SetText("abc");
    box.AppendText("defgh");
    EXPECT_STREQ(box.GetText(), "abcdefgh");
    box.AppendText("xyz"); // would reach the limit
    // An append goes in whole or not at all: 8 + 3 = 11 is refused although two of the three bytes
    // would still fit under the limit.
    EXPECT_STREQ(box.GetText(), "abcdefgh");
    // Typed since the last read, then appended: both stay.
    Type(box, "1");
    // AppendText has to start from what the field holds now. Working from the text of the last
    // GetText would lose the typed "1". The result has 8 + 1 + 1 = 10 bytes, the most this limit
    // allows.
    box.AppendText("2");
    EXPECT_STREQ(box.GetText(), "abcdefgh12");
    // The caret follows the appended text.
    Type(box, "");
    // Ten bytes of text, so a caret at 10 stands behind the last one.
    EXPECT_EQ(box.m_hWnd->Caret(), 10u);

    const std::string hundred(100, 'z');
    // The result counts the closing zero: 100 bytes are cut to 51, plus one makes 52, and "ab"
    // gives 3.
    EXPECT_EQ(box.StoreText(hundred.c_str()), 52);
    EXPECT_EQ(std::string(box.m_szText), std::string(51, 'z'));
    EXPECT_EQ(box.StoreText("ab"), 3);
}

TEST_F(EditBoxTest, OneBoxHasTheFocusAndTheKeyboard) {
    Box(2).SetFocus();
    // The focus is recorded in three places, the box's flag, the manager's window pointer and the
    // platform's keyboard focus, and SetFocus has to keep them in agreement.
    EXPECT_EQ(Box(2).m_bFocus, 1);
    EXPECT_EQ(g_InterfaceManager.m_pFocusWindow, Box(2).m_hWnd.get());
    EXPECT_EQ(plat::KeyboardFocus(), Box(2).m_hWnd.get());
    // The multi-line and notice boxes are not in m_EditBox, yet taking the focus must clear the
    // flag of whichever kind of box held it before.
    g_InterfaceManager.m_MultiLineEditBox.SetFocus();
    EXPECT_EQ(Box(2).m_bFocus, 0);
    EXPECT_EQ(g_InterfaceManager.m_MultiLineEditBox.m_bFocus, 1);
    g_InterfaceManager.m_NoticeEditBox.SetFocus();
    EXPECT_EQ(g_InterfaceManager.m_MultiLineEditBox.m_bFocus, 0);
    EXPECT_EQ(g_InterfaceManager.m_NoticeEditBox.m_bFocus, 1);
    int flagged = 0;
    for (CEditBox& box : g_InterfaceManager.m_EditBox)
        flagged += box.m_bFocus;
    EXPECT_EQ(flagged, 0);
    // The keyboard back to the game.
    g_Input.SetFocusWindow(nullptr);
    EXPECT_EQ(plat::KeyboardFocus(), nullptr);
    // Taking the keyboard away also clears the manager's pointer. Tests that need the box flags
    // cleared as well call ClearEditBoxFocus in addition.
    EXPECT_EQ(g_InterfaceManager.m_pFocusWindow, nullptr);
}

TEST_F(EditBoxTest, APasswordOfSixCharactersDrawsIn105Pixels) {
    CEditBox& password = Box(1);
    password.SetText("abcdef");
    password.SetFocus();
    // The box has the focus, so a caret follows the stars and is part of the drawn text.
    auto drawn = Drawn([&] { password.Draw(10, 20, 0xFF000000u, CEditBox::kModePassword); });
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, "******|");
    EXPECT_EQ(drawn[0].rect.left, 10);
    EXPECT_EQ(drawn[0].rect.top, 20);
    EXPECT_EQ(drawn[0].rect.right - drawn[0].rect.left, 105);
    EXPECT_EQ(drawn[0].rect.bottom - drawn[0].rect.top, 15);
    EXPECT_EQ(drawn[0].colour, 0xFF000000u);
    // A Korean character is two stars.
    Type(password, Cp("가"));
    drawn = Drawn([&] { password.Draw(0, 0, 0xFF000000u, CEditBox::kModePassword); });
    // The stars count bytes, not characters: 6 + 2 = 8.
    EXPECT_EQ(drawn[0].text, "********|");
    // Other modes: the text and 20 pixels a character; no caret without the focus.
    g_Input.SetFocusWindow(nullptr);
    g_InterfaceManager.ClearEditBoxFocus();
    password.SetText("abcdef");
    drawn = Drawn([&] { password.Draw(0, 0, 0xFF000000u, 0); });
    EXPECT_EQ(drawn[0].text, "abcdef");
    // Six characters at 20 pixels are 120; DrawPlain below allows 15 for each, which gives 90.
    EXPECT_EQ(drawn[0].rect.right, 120);
    drawn = Drawn([&] { password.DrawPlain(0, 0, 0xFF000000u, 0); });
    EXPECT_EQ(drawn[0].rect.right, 90);
    // Mode 3 remembers the focus flag.
    password.m_bFocusAtDraw = 1;
    Drawn([&] { password.Draw(0, 0, 0xFF000000u, CEditBox::kModeRememberFocus); });
    // The 1 written before the draw was replaced by the box's focus flag, which is 0 since the
    // focus was cleared above.
    EXPECT_EQ(password.m_bFocusAtDraw, 0);
}

TEST_F(EditBoxTest, TheGuildNameBoxShowsTheOwnGuildsRecord) {
    g_Input.SetFocusWindow(nullptr);
    g_InterfaceManager.ClearEditBoxFocus();
    // The record sits in slot 3 but has the id 7, so the name is found only if the lookup compares
    // ids and does not use the guild number as an index.
    GuildRecord& record = g_GuildManager.m_Guilds[3];
    record.nGuildId = 7;
    std::snprintf(record.szName, sizeof(record.szName), "%s", Cp("은빛칼날").c_str());
    // The player's entry is global, so its guild number is put back at the end, and the record is
    // emptied again.
    const int nSavedGuild = g_Pc.m_MyEntry.nGuild;
    g_InterfaceManager.m_bShowGuildName = 1;
    const auto shown = [&] {
        auto drawn = Drawn([&] { Box(0).Draw(0, 0, 0xFFFFFFFFu, 0); });
        return drawn.empty() ? std::string() : drawn[0].text; // nothing is drawn for ""
    };
    g_Pc.m_MyEntry.nGuild = 7;
    EXPECT_EQ(shown(), Cp("은빛칼날"));
    // An id without a record has to give an empty name, not the one shown before.
    g_Pc.m_MyEntry.nGuild = 8; // not in the records
    EXPECT_EQ(shown(), "");
    g_Pc.m_MyEntry.nGuild = nSavedGuild;
    record = GuildRecord{};
}

TEST_F(EditBoxTest, TheCompositionIsShownAtTheCaretUntilCommitted) {
    CEditBox& chat = Box(3);
    chat.SetFocus();
    Type(chat, "ab");
    // Moves the caret between a and b, so that text added at the end instead of at the caret would
    // show up as a wrong order.
    chat.m_hWnd->OnKeyDown(plat::EditKey::Left);
    chat.m_hWnd->OnComposition(Cp("하"));
    auto drawn = Drawn([&] { chat.Draw(0, 0, 0xFFFFFFFFu, 0); });
    EXPECT_EQ(drawn[0].text, "a" + Cp("하") + "|b");
    EXPECT_STREQ(chat.GetText(), "ab"); // not typed yet
    // The finished syllable takes the place of the composed one, and the caret ends up behind it.
    chat.m_hWnd->OnCommit(Cp("한"));
    drawn = Drawn([&] { chat.Draw(0, 0, 0xFFFFFFFFu, 0); });
    EXPECT_EQ(drawn[0].text, "a" + Cp("한") + "|b");
    EXPECT_EQ(std::string(chat.GetText()), "a" + Cp("한") + "b");

    // In a full box the composition is not shown: it could not enter.
    CEditBox& small = Box(10); // limit 4: three bytes
    small.SetFocus();
    Type(small, "ab");
    small.m_hWnd->OnComposition(Cp("하"));
    drawn = Drawn([&] { small.Draw(0, 0, 0xFFFFFFFFu, 0); });
    // Two bytes are in and the syllable needs two: 4 is over the three allowed. The commit below
    // is refused by the same sum.
    EXPECT_EQ(drawn[0].text, "ab|");
    small.m_hWnd->OnCommit(Cp("한"));
    EXPECT_STREQ(small.GetText(), "ab");
}

// What the debug console wrote to standard error while f ran.
template <typename F> std::string ConsoleOutput(F f) {
    // Text still buffered goes to the real standard error now and cannot end up in the capture.
    std::fflush(stderr);
    char path[] = "/tmp/verholt-editbox-XXXXXX";
    const int capture = ::mkstemp(path);
    if (capture < 0)
        return "no capture file";
    ::unlink(path);
    // The file is already unlinked and lives only through its descriptor, so nothing stays on
    // disk. The duplicate keeps the real standard error so that it can be put back after f.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(capture, STDERR_FILENO);
    // The console is global; its earlier setting is restored so that this capture does not change
    // what other tests print.
    const bool bWasEnabled = g_DebugConsole.IsEnabled();
    g_DebugConsole.SetEnabled(true);
    f();
    g_DebugConsole.SetEnabled(bWasEnabled);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::string log;
    char buf[4096];
    ::lseek(capture, 0, SEEK_SET);
    // Standard error shared its file offset with this descriptor, so the writes left it at the
    // end, hence the seek to the start. The loop stops at the end of the file or on a read error.
    for (ssize_t n; (n = ::read(capture, buf, sizeof(buf))) > 0;)
        log.append(buf, static_cast<size_t>(n));
    ::close(capture);
    return log;
}

TEST_F(EditBoxTest, TheInputMethodIsLoggedWithoutTheText) {
    CEditBox& password = Box(1);
    const std::string log = ConsoleOutput([&] {
        password.SetFocus();
        password.m_hWnd->OnComposition(Cp("비"));
        password.m_hWnd->OnCommit(Cp("비") + "q7");
    });
    EXPECT_EQ(std::string(password.GetText()), Cp("비") + "q7");
    // The second WM_IME_COMPOSITION belongs to the commit, which then ends the composition. The
    // whole log is compared, so a single byte of the password in it would fail the test.
    EXPECT_EQ(log, "\nWM_IME_SETCONTEXT\nWM_IME_STARTCOMPOSITION\nWM_IME_COMPOSITION\nWM_IME_COMPOSITION"
                   "\nWM_IME_ENDCOMPOSITION\nWM_IME_CHAR");
}

TEST_F(EditBoxTest, EveryInputMethodMessageIsLoggedByName) {
    using M = plat::EditMessage;
    // Each line begins with its line feed instead of ending in one. For ImeNotify the code picks
    // the name, from 1 to 14; 0 and 15 lie just outside that range and log nothing.
    const struct {
        M message;
        uint32_t code;
        const char* line;
    } rows[] = {
        {M::ImeStartComposition, 0, "\nWM_IME_STARTCOMPOSITION"},
        {M::ImeEndComposition, 0, "\nWM_IME_ENDCOMPOSITION"},
        {M::ImeComposition, 0, "\nWM_IME_COMPOSITION"},
        {M::ImeSetContext, 0, "\nWM_IME_SETCONTEXT"},
        {M::ImeControl, 0, "\nWM_IME_CONTROL"},
        {M::ImeCompositionFull, 0, "\nWM_IME_COMPOSITIONFULL"},
        {M::ImeSelect, 0, "\nWM_IME_SELECT"},
        {M::ImeChar, 0xB0A1, "\nWM_IME_CHAR"},
        {M::ImeKeyDown, 0x1E, "\nWM_IME_KEYDOWN"},
        {M::ImeKeyUp, 0x1E, "\nWM_IME_KEYUP"},
        {M::ImeNotify, 1, "\nIMN_CLOSESTATUSWINDOW"},
        {M::ImeNotify, 2, "\nIMN_OPENSTATUSWINDOW"},
        {M::ImeNotify, 3, "\nIMN_CHANGECANDIDATE"},
        {M::ImeNotify, 4, "\nIMN_CLOSECANDIDATE"},
        {M::ImeNotify, 5, "\nIMN_OPENCANDIDATE"},
        {M::ImeNotify, 6, "\nIMN_SETCONVERSIONMODE"},
        {M::ImeNotify, 7, "\nIMN_SETSENTENCEMODE"},
        {M::ImeNotify, 8, "\nIMN_SETOPENSTATUS"},
        {M::ImeNotify, 9, "\nIMN_SETCANDIDATEPOS"},
        {M::ImeNotify, 10, "\nIMN_SETCOMPOSITIONFONT"},
        {M::ImeNotify, 11, "\nIMN_SETCOMPOSITIONWINDOW"},
        {M::ImeNotify, 12, "\nIMN_SETSTATUSWINDOWPOS"},
        {M::ImeNotify, 13, "\nIMN_GUIDELINE"},
        {M::ImeNotify, 14, "\nIMN_PRIVATE"},
        {M::ImeNotify, 0, ""}, // not a notify number: nothing
        {M::ImeNotify, 15, ""},
        {M::Char, 'a', ""},
    };
    for (const auto& r : rows) {
        // Starts as true, so that a false afterwards must have come from WndProc.
        bool bTaken = true;
        EXPECT_EQ(ConsoleOutput([&] { bTaken = CEditBox::WndProc(r.message, r.code); }), r.line) << r.line;
        EXPECT_FALSE(bTaken) << r.line << ": the field goes on";
    }
}

TEST(EditBoxLines, LinesAreCutAtCarriageReturnsAndBeforeASplitCharacter) {
    struct Case {
        const char* name;
        std::string text;
        size_t maxBytes;
        std::vector<std::string> lines;
    };
    const std::string han = Cp("한");
    // With four bytes a line, "abcd  ef" is cut at 4, one space is skipped and the next line
    // starts at 5 with the other. "abc" and a Korean character would need five bytes, so the
    // character moves down whole.
    const std::vector<Case> cases = {
        {"exact", "abcdefgh", 4, {"abcd", "efgh"}},
        {"one space skipped", "abcd  ef", 4, {"abcd", " ef"}},
        {"carriage return", "ab\r\ncd\rX", 4, {"ab", "cd", "X"}},
        {"character across the end", "abc" + han + "d", 4, {"abc", han + "d"}},
        {"character at the end", "ab" + han + "cd", 4, {"ab" + han, "cd"}},
        // Only a line feed goes with the carriage return.
        {"carriage return before Korean", "a\r" + han + "b", 4, {"a", han + "b"}},
        {"empty lines", "\r\n\r\nz", 4, {"", "", "z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        std::string line;
        // CopyLine returns where the next line begins. It has to move forward on every call, even
        // for an empty line, or this loop would not end.
        for (size_t pos = 0; pos < c.text.size();) {
            pos = CMultiLineEditBox::CopyLine(c.text, pos, c.maxBytes, line);
            lines.push_back(line);
        }
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(EditBoxTest, TheMultiLineBoxDrawsTwelveLinesOfFortyBytes) {
    CMultiLineEditBox& box = g_InterfaceManager.m_MultiLineEditBox;
    const std::string text(700, 'a');
    auto drawn = Drawn([&] { box.Draw(5, 100, 0xFFFFFFFFu, text.c_str()); });
    // 700 bytes would fill 17.5 lines of 40, but the drawing stops after twelve, so 480 bytes are
    // shown.
    ASSERT_EQ(drawn.size(), 12u);
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].text, std::string(40, 'a'));
        EXPECT_EQ(drawn[i].rect.left, 5);
        // The rectangle has the full 502 pixels of the box, whatever the length of the line.
        EXPECT_EQ(drawn[i].rect.right, 5 + 502);
        EXPECT_EQ(drawn[i].rect.top, 100 + 15 * static_cast<int>(i));
        EXPECT_EQ(drawn[i].rect.bottom, 115 + 15 * static_cast<int>(i));
    }
    // A Korean character across byte 40 starts the next line.
    const std::string korean = std::string(39, 'b') + Cp("한글");
    drawn = Drawn([&] { box.Draw(0, 0, 0xFFFFFFFFu, korean.c_str()); });
    ASSERT_EQ(drawn.size(), 2u);
    // 39 + 2 = 41 bytes would not fit into 40, so the first line stays one byte short.
    EXPECT_EQ(drawn[0].text, std::string(39, 'b'));
    EXPECT_EQ(drawn[1].text, Cp("한글"));

    // Its own text with the caret: typing stops at 699 bytes.
    box.SetFocus();
    Type(box, text);
    EXPECT_EQ(std::string(box.GetText()), std::string(699, 'a'));
    // A null text makes the box draw its own. The caret stands behind byte 699, which would be on
    // the eighteenth line, so none of the twelve lines shows it.
    drawn = Drawn([&] { box.Draw(0, 0, 0xFFFFFFFFu, nullptr); });
    ASSERT_EQ(drawn.size(), 12u);
    EXPECT_EQ(drawn[11].text, std::string(40, 'a'));
}

TEST_F(EditBoxTest, TheGuildNoticeDrawsFiveLinesOfThirtyFiveBytes) {
    CNoticeEditBox& notice = g_InterfaceManager.m_NoticeEditBox;
    // 34 bytes, then Korean characters: the one across byte 35 starts the next line.
    std::string text = std::string(34, 'n');
    // 34 bytes and 83 characters of two bytes make exactly 200, more than five lines can show.
    while (text.size() < 200)
        text += Cp("가");
    auto drawn = Drawn([&] { notice.DrawWrapped(20, 40, 0xFF000000u, text.c_str()); });
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn[0].text, std::string(34, 'n'));
    for (size_t i = 1; i < drawn.size(); ++i) {
        // Of 35 bytes only 34 can be used here, since seventeen two-byte characters fit and half
        // of the next would not.
        EXPECT_EQ(drawn[i].text.size(), 34u);
        EXPECT_EQ(drawn[i].rect.right - drawn[i].rect.left, 250);
        EXPECT_EQ(drawn[i].rect.top, 40 + 15 * static_cast<int>(i));
    }
    // The whole notice became the box's text; GetText gives back 127 bytes
    // at most, never half a character.
    EXPECT_EQ(notice.m_hWnd->Text(), text);
    // After the 34 letters, 93 bytes remain up to 127. That is odd, so the last byte would be half
    // a character and the cut falls at 126.
    EXPECT_EQ(std::string(notice.GetText()), text.substr(0, 126));
    EXPECT_EQ(notice.m_nHalfLimit, 127);

    // Typing into the notice stops at 127 bytes.
    notice.SetText("");
    notice.SetFocus();
    Type(notice, std::string(130, 'x'));
    EXPECT_EQ(std::string(notice.GetText()), std::string(127, 'x'));
    drawn = Drawn([&] { notice.DrawWrapped(0, 0, 0xFF000000u, nullptr); });
    // Three lines of 35 take 105 of the 127 bytes; the last 22 and the caret make the fourth.
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[3].text, std::string(22, 'x') + "|");
}

} // namespace
