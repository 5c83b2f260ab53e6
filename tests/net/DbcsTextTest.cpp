/*
 * Checks helpers that search, squeeze, test and cut CP949 text, where a character is one byte or a
 * lead byte plus a second byte. Several texts are built so that a plain byte scan would answer
 * differently, because a second byte equals a letter, a separator or part of the searched pair.
 * Inputs go in with an explicit length, and the cases share no state of their own.
 */
#include "net/DbcsText.h"
#include "net/ClientSession.h"
#include "platform/TextEncoding.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

int Len(const std::string& s) {
    return static_cast<int>(s.size());
}

TEST(Cp949LiteralTest, GivesTheEncoderBytesOnce) {
    const std::string& helper = plat::Cp949Literal("도우미");
    EXPECT_EQ(helper, std::string("\xB5\xB5\xBF\xEC\xB9\xCC"));
    // The same address shows that the second call returns the stored conversion, so a held
    // reference outlives later calls.
    EXPECT_EQ(&plat::Cp949Literal("도우미"), &helper);
    EXPECT_EQ(plat::Cp949Literal("abc"), "abc");
}

TEST(DbcsTextTest, MatchNeverStartsOnASecondByte) {
    // "가나" is B0 A1 B3 AA: "A1 B3" straddles the two characters.
    const std::string text = "\xB0\xA1\xB3\xAA";
    EXPECT_EQ(DbcsFind(text.data(), Len(text), 0, "\xA1\xB3", 2), -1);
    EXPECT_EQ(DbcsFind(text.data(), Len(text), 0, "\xB3\xAA", 2), 2);
    // An ASCII byte behind a lead byte is a second byte, not a letter.
    const std::string mixed = "\x81"
                              "A"
                              "A";
    EXPECT_EQ(DbcsFind(mixed.data(), Len(mixed), 0, "A", 1), 2);
    EXPECT_EQ(DbcsFind(text.data(), Len(text), 0, "", 0), -1);
}

TEST(DbcsTextTest, TokensIgnoreSeparatorBytesInsideCharacters) {
    // 0x5C ('\\') and 0x7C ('|') are valid second bytes of a character.
    const std::string text = std::string("a b") + "\x81\x5C" + "|c";
    char out[32];
    int tokens = 0;
    // The tokens are "a", "b" with the two-byte character, and "c"; joined without separators they
    // take five bytes.
    const int n = DbcsSqueeze(text.data(), Len(text), kNameSeparators, out, sizeof(out), &tokens);
    EXPECT_EQ(tokens, 3);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), std::string("ab\x81\x5C"
                                                                    "c"));
    EXPECT_TRUE(DbcsIsSingleToken("\x81\x5C", 2, kNameSeparators));
    EXPECT_FALSE(DbcsIsSingleToken(" ab", 3, kNameSeparators));
    EXPECT_FALSE(DbcsIsSingleToken("a b", 3, kNameSeparators));
    EXPECT_FALSE(DbcsIsSingleToken("", 0, kNameSeparators));
}

TEST(DbcsTextTest, CutsOnCharacterBoundaries) {
    const std::string text = "a\xB0\xA1\xB3\xAA"; // a가나
    // A cut at 2 would part B0 from A1, so the length falls back to 1.
    EXPECT_EQ(DbcsCutLength(text.data(), Len(text), 2), 1);
    EXPECT_EQ(DbcsCutLength(text.data(), Len(text), 3), 3);
    EXPECT_EQ(DbcsCutLength(text.data(), Len(text), 10), 5);
    EXPECT_EQ(DbcsBoundaryAtOrAfter(text.data(), Len(text), 2), 3);
    EXPECT_EQ(DbcsBoundaryAtOrAfter(text.data(), Len(text), 3), 3);
    // Squeezing into a small buffer never splits a character.
    char out[3];
    // One of the three bytes is for the terminator; after "a" a single byte is left, too little
    // for B0 A1.
    EXPECT_EQ(DbcsSqueeze(text.data(), Len(text), kNameSeparators, out, sizeof(out)), 1);
    EXPECT_STREQ(out, "a");
}

TEST(DbcsTextTest, SeparatorSetHasItsThirtyFourBytes) {
    EXPECT_EQ(std::strlen(kNameSeparators), 34u);
    // This list names 32 characters; the set's other two bytes are covered by the length check
    // alone.
    for (char c : std::string(" \xFF.,<>/?~`!@#$%^&*()-_=+{};:'|\"\\"))
        EXPECT_NE(std::strchr(kNameSeparators, c), nullptr) << static_cast<int>(c);
}

} // namespace
