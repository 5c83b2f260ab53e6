// Cutting code page 949 text into lines of a byte width.
#include "ui/DbcsWrap.h"
#include "ui/InterfaceManager.h"

#include "platform/TextEncoding.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Turns a UTF-8 literal into code page 949 bytes, so a Korean character takes two bytes of the
// widths used below.
std::string Ko(const char* utf8) {
    return plat::Cp949FromUtf8(utf8);
}

// Wraps the text into a local array and returns the lines up to the last filled one. pCount
// receives the function's own line count before any trimming, so a test can compare the two.
std::vector<std::string> Wrap(int width, const std::string& text, int* pCount = nullptr) {
    char lines[kWrapLineCount][kWrapLineSize];
    std::memset(lines, 'x', sizeof(lines)); // every line must be emptied
    const int count = WrapDbcsLines(width, text.c_str(), lines);
    if (pCount != nullptr)
        *pCount = count;
    std::vector<std::string> out;
    // strnlen stops at the row's size, so a line left without a terminator is not read into the
    // next row.
    for (auto& line : lines)
        out.emplace_back(line, strnlen(line, kWrapLineSize));
    // Only empty lines at the end go; an empty line between two filled ones stays and makes the
    // comparison fail.
    while (!out.empty() && out.back().empty())
        out.pop_back();
    return out;
}

using Lines = std::vector<std::string>;

// Each case checks the lines, their count and the count of WrapDbcsTextCopy. For a character whose
// lead byte falls on byte 9 of a width of 10, the trail byte would be byte 10, so both bytes move
// and the first line keeps nine bytes.
TEST(DbcsWrap, CutsAtTheWidthWithoutSplittingACharacter) {
    const std::string ga = Ko("가"); // B0 A1: both bytes in the lead-byte range
    const std::string ten = "abcdefghij";
    struct Case {
        const char* name;
        int width;
        std::string text;
        Lines lines;
    } cases[] = {
        {"ten letters", 10, ten, {ten}},
        {"eleven letters", 10, ten + "k", {ten, "k"}},
        {"double byte at 8 fits", 10, "abcdefgh" + ga, {"abcdefgh" + ga}},
        {"double byte at 8, more", 10, "abcdefgh" + ga + "x", {"abcdefgh" + ga, "x"}},
        {"double byte at 9 moves", 10, "abcdefghi" + ga, {"abcdefghi", ga}},
        {"trail bytes are not tested", 10, "a" + Ko("가나다라마"), {"a" + Ko("가나다라"), Ko("마")}},
        {"all double byte", 10, Ko("가나다라마바사아자차"), {Ko("가나다라마"), Ko("바사아자차")}},
        {"odd width, all double byte", 9, Ko("가나다라마바"), {Ko("가나다라"), Ko("마바")}},
        {"one blank dropped", 10, ten + " klm", {ten, "klm"}},
        {"second blank kept", 10, ten + "  klm", {ten, " klm"}},
        {"blank after a moved character stays", 10, "abcdefghi" + ga + " z", {"abcdefghi", ga + " z"}},
        {"trailing blank vanishes", 10, ten + " ", {ten}},
        {"0x80 is not a lead byte", 10, "abcdefghi\x80x", {"abcdefghi\x80", "x"}},
        {"0xFF is not a lead byte", 10, "abcdefghi\xFFx", {"abcdefghi\xFF", "x"}},
        {"0x81 is a lead byte", 10, "abcdefghi\x81\x41", {"abcdefghi", "\x81\x41"}},
        {"0xFE is a lead byte", 10, "abcdefghi\xFE\xA1", {"abcdefghi", "\xFE\xA1"}},
        {"skill text at 26",
         26,
         Ko("적에게 강력한 일격을 가하여 큰 피해를 줍니다."),
         {Ko("적에게 강력한 일격을 가하"), Ko("여 큰 피해를 줍니다.")}},
        {"empty", 10, "", {}},
    };
    for (const Case& c : cases) {
        int count = -1;
        EXPECT_EQ(Wrap(c.width, c.text, &count), c.lines) << c.name;
        // The count must leave out a line that would hold only the dropped blank: ten letters and
        // a blank count as 1, not 2.
        EXPECT_EQ(count, static_cast<int>(c.lines.size())) << c.name;
        EXPECT_EQ(WrapDbcsTextCopy(c.width, c.text.c_str()), count) << c.name;
    }
    // A null text counts as no lines.
    EXPECT_EQ(WrapDbcsTextCopy(10, nullptr), 0);
}

// 100 letters at width 10 would need ten lines; letters 80 to 99 are dropped and the count stops
// at 8.
TEST(DbcsWrap, KeepsEightLinesAndDropsTheRest) {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += static_cast<char>('a' + i % 26);
    int count = 0;
    Lines lines = Wrap(10, text, &count);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(count, 8);
    // Line i must hold bytes i * 10 to i * 10 + 9, which shows that no byte is lost or repeated at
    // a cut.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(lines[static_cast<size_t>(i)], text.substr(static_cast<size_t>(i) * 10, 10)) << i;
    EXPECT_EQ(WrapDbcsTextCopy(10, text.c_str()), 8);
}

TEST(DbcsWrap, BoundsTheTextAndTheWidth) {
    // Past 511 bytes the text is cut on a character boundary: 510 letters
    // and a character whose trail byte is byte 512 keep 510 bytes.
    const std::string letters(510, 'a');
    // The 510 bytes kept fill two lines of 255 exactly, so half a character left over would show
    // up as a third line.
    Lines lines = Wrap(255, letters + Ko("가나"));
    EXPECT_EQ(lines, (Lines{std::string(255, 'a'), std::string(255, 'a')}));
    // 600 letters at 64: the eighth line holds bytes 448..510 only.
    lines = Wrap(64, std::string(600, 'b'));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[7], std::string(63, 'b'));
    // Widths outside 1..255 are clamped.
    lines = Wrap(300, std::string(300, 'c'));
    // 300 becomes 255, which leaves 300 - 255 = 45 letters for the second line.
    EXPECT_EQ(lines, (Lines{std::string(255, 'c'), std::string(45, 'c')}));
    // 0 becomes 1, so each letter gets its own line.
    EXPECT_EQ(Wrap(0, "xyz"), (Lines{"x", "y", "z"}));
    // A character never fits one byte: every line stays empty.
    EXPECT_EQ(Wrap(1, Ko("가")), Lines{});
}

TEST(DbcsWrap, TheInterfaceManagerKeepsTheLinesOfTheLastWrap) {
    CInterfaceManager& im = g_InterfaceManager;
    im.WrapDbcsText(10, std::string(35, 'q').c_str());
    EXPECT_STREQ(im.m_szWrapLines[3], "qqqqq");
    im.WrapDbcsText(10, "short");
    EXPECT_STREQ(im.m_szWrapLines[0], "short");
    for (int i = 1; i < kWrapLineCount; ++i)
        EXPECT_STREQ(im.m_szWrapLines[i], "") << i;
    // Counting does not touch them.
    EXPECT_EQ(WrapDbcsTextCopy(4, "a much longer text"), 5);
    EXPECT_STREQ(im.m_szWrapLines[0], "short");
    EXPECT_STREQ(im.m_szWrapLines[1], "");
}

} // namespace
