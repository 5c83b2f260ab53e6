// The text field: byte limits with double-byte characters, editing, the
// composition and its messages, digits-only fields, typed text conversion.
#include "platform/ImeEditField.h"
#include "platform/Ime.h"
#include "platform/TextEncoding.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string Cp(const char* utf8) {
    return plat::Cp949FromUtf8(utf8);
}

TEST(ImeEditFieldTest, ADoubleByteCharacterNeverHalfEnters) {
    struct Case {
        int limit;
        const char* before; // UTF-8
        const char* typed;
        const char* after;
    };
    const Case cases[] = {
        {6, "abcd", "한", "abcd한"}, // ends exactly at the limit
        {5, "abcd", "한", "abcd"},   // would end one byte past it: refused whole
        {5, "abcd", "한e", "abcde"}, // a later one-byte character still fits
        {4, "한", "글자", "한글"},   // character by character
        {0, "", "a한", ""},          // a limit of 0 takes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        plat::ImeEditField field;
        field.SetLimit(c.limit);
        field.SetText(Cp(c.before));
        field.OnCommit(Cp(c.typed));
        EXPECT_EQ(field.Text(), Cp(c.after));
    }
}

TEST(ImeEditFieldTest, BackspaceAndCaretMovesStepOverWholeCharacters) {
    // "똠" is 0x8C 0x63: its trail byte reads as the letter 'c'.
    const std::string ddom = Cp("똠");
    ASSERT_EQ(ddom, "\x8C\x63");
    plat::ImeEditField field;
    field.SetText("a" + ddom + Cp("한") + "b");
    field.OnChar(8);
    EXPECT_EQ(field.Text(), "a" + ddom + Cp("한"));
    field.OnChar(8);
    EXPECT_EQ(field.Text(), "a" + ddom);
    field.OnChar(8); // both bytes, though the last one looks like a letter
    EXPECT_EQ(field.Text(), "a");

    field.SetText(Cp("가나") + "x");
    field.OnKeyDown(plat::EditKey::Left);
    field.OnKeyDown(plat::EditKey::Left);
    EXPECT_EQ(field.Caret(), 2u);
    field.OnCommit("-");
    EXPECT_EQ(field.Text(), Cp("가") + "-" + Cp("나") + "x");
    field.OnKeyDown(plat::EditKey::Delete);
    EXPECT_EQ(field.Text(), Cp("가") + "-x");
    field.OnKeyDown(plat::EditKey::Home);
    field.OnKeyDown(plat::EditKey::Right);
    EXPECT_EQ(field.Caret(), 2u);
    field.OnKeyDown(plat::EditKey::End);
    field.OnKeyDown(plat::EditKey::Right);
    EXPECT_EQ(field.Caret(), field.Text().size());
    field.SetCaret(1); // inside a character: back to its start
    EXPECT_EQ(field.Caret(), 0u);
    field.OnChar(8); // nothing before the caret
    EXPECT_EQ(field.Text(), Cp("가") + "-x");
}

TEST(ImeEditFieldTest, TextIsNeverCutInsideACharacter) {
    plat::ImeEditField field;
    field.SetText("ab" + Cp("한"));
    char buf[8];
    EXPECT_EQ(field.GetText(buf, 4), 2);
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(field.GetText(buf, 5), 4);
    EXPECT_EQ(std::string(buf), "ab" + Cp("한"));
    EXPECT_EQ(field.GetText(buf, 0), 0);
    // A lead byte at the end has lost its trail byte; text stops at a zero.
    field.SetText(std::string("ab\xB0", 3));
    EXPECT_EQ(field.Text(), "ab");
    field.SetText(std::string("ab\0cd", 5));
    EXPECT_EQ(field.Text(), "ab");
    EXPECT_EQ(plat::Cp949CutLength(Cp("가나다"), 5), 4u);
}

TEST(ImeEditFieldTest, TheCompositionIsShownThenCommitted) {
    std::vector<plat::EditMessage> seen;
    plat::ImeEditField field;
    field.SetHook([&](plat::EditMessage m, uint32_t) {
        seen.push_back(m);
        return false;
    });
    field.SetText("x");
    field.OnComposition(Cp("ㅎ"));
    field.OnComposition(Cp("하"));
    EXPECT_EQ(field.Composition(), Cp("하"));
    EXPECT_EQ(field.Text(), "x");
    // The input method has the editing keys while it composes.
    field.OnChar(8);
    field.OnKeyDown(plat::EditKey::Home);
    EXPECT_EQ(field.Text(), "x");
    EXPECT_EQ(field.Caret(), 1u);
    field.OnCommit(Cp("한"));
    EXPECT_EQ(field.Composition(), "");
    EXPECT_EQ(field.Text(), "x" + Cp("한"));
    using M = plat::EditMessage;
    EXPECT_EQ(seen, (std::vector<M>{M::ImeStartComposition, M::ImeComposition, M::ImeComposition, M::Char,
                                    M::ImeComposition, M::ImeEndComposition, M::ImeChar}));
    // A composition given up leaves the text as it was.
    seen.clear();
    field.OnComposition(Cp("ㄱ"));
    field.OnComposition("");
    EXPECT_EQ(field.Text(), "x" + Cp("한"));
    EXPECT_EQ(seen, (std::vector<M>{M::ImeStartComposition, M::ImeComposition, M::ImeEndComposition}));
}

TEST(ImeEditFieldTest, TheHookTakesWhatItWants) {
    plat::ImeEditField field;
    std::vector<uint32_t> codes;
    field.SetHook([&](plat::EditMessage m, uint32_t code) {
        codes.push_back(code);
        return m == plat::EditMessage::Char && code == '%';
    });
    field.OnCommit("a%b" + Cp("가"));
    EXPECT_EQ(field.Text(), "ab" + Cp("가"));
    EXPECT_EQ(codes, (std::vector<uint32_t>{'a', '%', 'b', 0xB0A1}));
    // Control codes other than backspace never enter.
    field.OnChar('\t');
    field.OnChar('\r');
    field.OnChar(27);
    field.OnChar(0x7F);
    EXPECT_EQ(field.Text(), "ab" + Cp("가"));
}

TEST(ImeEditFieldTest, DigitsOnlyFieldsTakeDigitsAlone) {
    plat::ImeEditField field(true);
    field.SetLimit(3);
    field.OnCommit("1a2" + Cp("삼") + "-34");
    EXPECT_EQ(field.Text(), "123");
    field.OnChar(8);
    field.OnComposition(Cp("하"));
    EXPECT_EQ(field.Composition(), "");
    field.OnCommit(Cp("하"));
    EXPECT_EQ(field.Text(), "12");
}

TEST(ImeEditFieldTest, TypedTextKeepsWhatCodePage949Has) {
    EXPECT_EQ(plat::Cp949TypedText("ab한글"), "ab" + Cp("한글"));
    EXPECT_EQ(plat::Cp949TypedText("a\xF0\x9F\x98\x80"
                                   "b"),
              "ab");                                   // an emoji
    EXPECT_EQ(plat::Cp949TypedText("a\xC3(b"), "a(b"); // a broken sequence
    EXPECT_EQ(plat::Cp949TypedText("?"), "?");
    EXPECT_EQ(plat::Cp949TypedText("漢"), Cp("漢"));
}

TEST(ImeEditFieldTest, TheFocusGoesToOneFieldAtATime) {
    auto a = std::make_unique<plat::ImeEditField>();
    plat::ImeEditField b;
    plat::SetKeyboardFocus(a.get());
    EXPECT_TRUE(a->HasFocus());
    a->OnComposition(Cp("하"));
    plat::SetKeyboardFocus(&b);
    EXPECT_FALSE(a->HasFocus());
    EXPECT_TRUE(b.HasFocus());
    EXPECT_EQ(a->Composition(), ""); // dropped with the focus
    plat::SetKeyboardFocus(a.get());
    a.reset(); // a field that goes gives the keyboard back to the main window
    EXPECT_EQ(plat::KeyboardFocus(), nullptr);
}

} // namespace
