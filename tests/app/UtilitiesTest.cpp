// The general utilities: the pixel line, the money colour, the file helpers,
// powers of two, the run-time random numbers and the text cut.
#include "app/Utilities.h"
#include "AppFixture.h"
#include "app/PixelLine.h"
#include "platform/Random.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using LinePixel = std::pair<int, int>;

// A buffer of exactly width x height pixels, so that AddressSanitizer sees
// any write beside it.
class PixelBuffer {
public:
    // Creating a buffer makes it the global drawing target, so of several live buffers the newest
    // one is drawn into. The pixels start at 0, which counts as not set, and the tests therefore
    // draw with non-zero colours.
    PixelBuffer(int width, int height)
        : m_width(width), m_pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0u) {
        g_PixelLineTarget = {m_pixels.data(), width, height};
    }
    // The target is reset so that a later draw cannot write into the freed pixels.
    ~PixelBuffer() { g_PixelLineTarget = {}; }
    std::set<LinePixel> Set() const {
        std::set<LinePixel> out;
        // The index is turned back into a position: in a buffer 8 wide, index 10 is x = 2, y = 1.
        for (size_t i = 0; i < m_pixels.size(); ++i)
            if (m_pixels[i] != 0)
                out.insert({static_cast<int>(i) % m_width, static_cast<int>(i) / m_width});
        return out;
    }
    // There is no range check here, so x and y must lie inside the buffer.
    uint32_t At(int x, int y) const { return m_pixels[static_cast<size_t>(y * m_width + x)]; }

private:
    int m_width;
    std::vector<uint32_t> m_pixels;
};

TEST(PixelLineTest, ShortLinesSetTheirPixelsBothEndsIncluded) {
    PixelBuffer buffer(8, 4);
    // The last argument is half the length of a row, 4 for a buffer 8 wide. The ideal heights at x
    // = 0 to 3 are 0, 0.33, 0.67 and 1, which round to 0, 0, 1, 1.
    DrawPixelLine(0, 0, 3, 1, 0xFF112233u, 4);
    EXPECT_EQ(buffer.Set(), (std::set<LinePixel>{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
    EXPECT_EQ(buffer.At(2, 1), 0xFF112233u);

    PixelBuffer point(8, 4);
    // A line of length zero has no major axis to step along, and it must still set its one pixel.
    DrawPixelLine(5, 2, 5, 2, 1u, 4);
    EXPECT_EQ(point.Set(), (std::set<LinePixel>{{5, 2}}));
}

TEST(PixelLineTest, EveryOctantDrawsAConnectedLineOnTheIdealOne) {
    const int cx = 10, cy = 10;
    // The first eight ends lie in the eight octants around (10, 10). They are followed by the four
    // axis directions and two diagonals, where the choice of the major axis is a tie.
    const LinePixel ends[] = {{17, 13}, {13, 17}, {7, 17},  {3, 13}, {3, 7},  {7, 3},   {13, 3},
                              {17, 7},  {17, 10}, {10, 17}, {3, 10}, {10, 3}, {16, 16}, {4, 4}};
    for (const auto& [ex, ey] : ends) {
        SCOPED_TRACE(testing::Message() << "to " << ex << "," << ey);
        PixelBuffer buffer(20, 20);
        DrawPixelLine(cx, cy, ex, ey, 7u, 10);
        const std::set<LinePixel> set = buffer.Set();
        const int dx = ex - cx, dy = ey - cy;
        // The longer axis sets the number of steps: to (17, 13) the distances are 7 and 3, so
        // there are 7 steps and 8 pixels. An exact count rules out gaps and doubled steps.
        const int steps = std::max(std::abs(dx), std::abs(dy));
        ASSERT_EQ(set.size(), static_cast<size_t>(steps + 1));
        EXPECT_TRUE(set.count({cx, cy}));
        EXPECT_TRUE(set.count({ex, ey}));
        for (const auto& [x, y] : set) {
            // One pixel per step of the major axis, within half a pixel of the line.
            if (std::abs(dx) >= std::abs(dy)) {
                // Here dx cannot be 0, since it is at least as long as dy and no end equals the
                // centre. For the end (17, 13) and x = 12 the ideal is 10 + 3 x 2 / 7 = 10.86, so
                // the pixel must be at y = 11.
                const double ideal = cy + static_cast<double>(dy) * (x - cx) / dx;
                EXPECT_LE(std::abs(y - ideal), 0.5) << x << "," << y;
            } else {
                // This branch is reached when dy is the longer one, so the division by it is
                // defined.
                const double ideal = cx + static_cast<double>(dx) * (y - cy) / dy;
                EXPECT_LE(std::abs(x - ideal), 0.5) << x << "," << y;
            }
        }
    }
}

TEST(PixelLineTest, ALineLeavingTheBufferWritesOnlyInsideIt) {
    // The part inside is what the whole line, drawn into a larger buffer,
    // has there.
    const int lines[][4] = {{-30, -20, 60, 40}, {60, 40, -30, -20}, {-7, -50, 25, 70},
                            {25, 70, -7, -50},  {-90, 5, 90, 9},    {3, -150, 17, 150}};
    for (const auto& l : lines) {
        SCOPED_TRACE(testing::Message() << l[0] << "," << l[1] << " to " << l[2] << "," << l[3]);
        std::set<LinePixel> inside;
        {
            // Shifted by 200, the coordinates from -150 to 150 become 50 to 350, so the line fits
            // without clipping. The block ends before the small buffer is made, and with it this
            // buffer's hold on the drawing target.
            PixelBuffer whole(400, 400);
            DrawPixelLine(l[0] + 200, l[1] + 200, l[2] + 200, l[3] + 200, 9u, 200);
            for (const auto& [x, y] : whole.Set())
                if (x >= 200 && x < 220 && y >= 200 && y < 212)
                    inside.insert({x - 200, y - 200});
        }
        PixelBuffer buffer(20, 12);
        DrawPixelLine(l[0], l[1], l[2], l[3], 9u, 10);
        // Two empty sets would compare equal, so this makes sure that each line really crosses the
        // small buffer.
        EXPECT_FALSE(inside.empty());
        // Clipping may not shift the line: a start moved to the buffer's edge with its rounding
        // lost would give other pixels than the whole line has.
        EXPECT_EQ(buffer.Set(), inside);
    }
    {
        // Past the row's end the line does not wrap into the next row.
        PixelBuffer buffer(20, 4);
        // Unclipped, x = 20 in row 2 would be index 2 x 20 + 20 = 60, the first pixel of row 3.
        DrawPixelLine(15, 2, 40, 2, 9u, 10);
        EXPECT_EQ(buffer.Set(), (std::set<LinePixel>{{15, 2}, {16, 2}, {17, 2}, {18, 2}, {19, 2}}));
    }
    {
        // A half row length longer than the buffer's rows stays inside the buffer.
        PixelBuffer buffer(4, 4);
        // A half length of 50 means 100 pixels per row, so the second pixel of this line would be
        // at index 100 in a buffer of 16.
        DrawPixelLine(0, 0, 0, 10, 9u, 50);
        EXPECT_EQ(buffer.Set(), (std::set<LinePixel>{{0, 0}}));
        // The distance of 2,000,000,000 still fits a 32-bit int, but twice that does not. The
        // pixels are not compared here: the call has to finish without a write outside the buffer.
        DrawPixelLine(-1000000000, 3, 1000000000, 3, 9u, 2);
    }
    g_PixelLineTarget = {};
    DrawPixelLine(0, 0, 3, 3, 9u, 2); // no buffer: nothing
}

TEST(MoneyColourTest, EveryBandEdgeInBothPalettes) {
    struct Row {
        int64_t amount;
        uint32_t light, other;
    };
    // Most bands appear with their lowest and highest amount, such as 10000 and 99999. Negative
    // amounts share the lowest band, and the top band is open, with 5000000000 standing for
    // amounts beyond 32 bits.
    const Row rows[] = {
        {-5, 0xFFFFFFFF, 0xFF000000},         {0, 0xFFFFFFFF, 0xFF000000},
        {9999, 0xFFFFFFFF, 0xFF000000},       {10000, 0xFF70FFFF, 0xFF333EFF},
        {99999, 0xFF70FFFF, 0xFF333EFF},      {100000, 0xFF00FF00, 0xFF00AA00},
        {999999, 0xFF00FF00, 0xFF00AA00},     {1000000, 0xFFFFAAFF, 0xFFC300BF},
        {9999999, 0xFFFFAAFF, 0xFFC300BF},    {10000000, 0xFFFF9911, 0xFFCC6011},
        {99999999, 0xFFFF9911, 0xFFCC6011},   {100000000, 0xFFFF0011, 0xFFFF1111},
        {5000000000, 0xFFFF0011, 0xFFFF1111},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.amount);
        EXPECT_EQ(GetMoneyColor(row.amount, 1), row.light);
        EXPECT_EQ(GetMoneyColor(row.amount, 0), row.other);
        // Palette 1 selects the light colours, and another value such as 2 falls back to the same
        // colours as 0.
        EXPECT_EQ(GetMoneyColor(row.amount, 2), row.other);
    }
}

TEST(UtilitiesTest, PowersOfTwo) {
    // Zero counts as a power of two here, so a caller that needs a real size has to exclude it
    // separately.
    const std::pair<uint32_t, bool> isPower[] = {{0, true},           {1, true},           {2, true},
                                                 {3, false},          {64, true},          {96, false},
                                                 {0x80000000u, true}, {0xFFFFFFFFu, false}};
    for (const auto& [n, bPower] : isPower)
        EXPECT_EQ(IsPowerOfTwo(n), bPower) << n;
    // A power of two is returned unchanged, and 65 goes up to 128. Above 0x80000000 no larger
    // power fits into 32 bits and the result is 0, which a caller must not take for a size.
    const std::pair<uint32_t, uint32_t> next[] = {
        {0, 1}, {1, 1}, {2, 2}, {3, 4}, {65, 128}, {256, 256}, {0x80000000u, 0x80000000u}, {0x80000001u, 0}};
    for (const auto& [n, p] : next)
        EXPECT_EQ(NextPowerOfTwo(n), p) << n;
}

TEST(UtilitiesTest, RandomNumbersComeFromTheRunTimeGeneratorBetweenTheBounds) {
    // The same seed repeats the same numbers, so two draws taken directly predict what the
    // functions below must make of them.
    plat::CrtSrand(77);
    const int r1 = plat::CrtRand();
    const int r2 = plat::CrtRand();
    plat::CrtSrand(77);
    // From 3 to 10 there are 8 values, so the draw modulo 8 is added to 3 and both bounds can
    // occur.
    EXPECT_EQ(RandomInt(3, 10), 3 + r1 % 8);
    EXPECT_EQ(RandomInt(10, 3), 3 + r2 % 8); // the lower bound first
    EXPECT_EQ(RandomInt(5, 5), 5);
    // Seeding again makes the checks below independent of whether the call with equal bounds used
    // up a number.
    plat::CrtSrand(77);
    // The draw is divided by its largest value, 32767, which gives 0 to 1 with both ends included,
    // and is then stretched to the span of 2 above the lower bound.
    EXPECT_FLOAT_EQ(RandomFloat(1.0f, 3.0f), 1.0f + static_cast<float>(r1) / 32767.0f * 2.0f);
    EXPECT_FLOAT_EQ(RandomFloat(3.0f, 1.0f), 1.0f + static_cast<float>(r2) / 32767.0f * 2.0f);
    EXPECT_FLOAT_EQ(RandomFloat(2.5f, 2.5f), 2.5f);
    for (int i = 0; i < 200; ++i) {
        const int n = RandomInt(-4, 4);
        EXPECT_TRUE(n >= -4 && n <= 4) << n;
        const float f = RandomFloat(0.5f, -0.5f);
        EXPECT_TRUE(f >= -0.5f && f <= 0.5f) << f;
    }
    // The widest span does not overflow.
    const int wide = RandomInt(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    EXPECT_LE(wide, std::numeric_limits<int>::min() + 32767);
}

TEST(UtilitiesTest, CutAtToken) {
    struct Row {
        std::string text, token;
        // The size includes the closing zero: "abcdef" in 3 bytes leaves "ab". The characters cut
        // off are lost, since the rest still begins behind the token.
        size_t headSize;
        std::string head, rest;
    };
    // The text is parted at the first token, which may be longer than one character. When the
    // token is empty or not found, the head gets the whole text and the text itself stays
    // unchanged, so a loop over the parts cannot wait for it to become empty.
    const Row rows[] = {
        {"abc,def", ",", 16, "abc", "def"},
        {"a--b--c", "--", 16, "a", "b--c"},
        {",x", ",", 16, "", "x"},
        {"abc", "", 16, "abc", "abc"},
        {"abc", ";", 16, "abc", "abc"},
        {"abcdef,xy", ",", 3, "ab", "xy"},
        {"", ",", 4, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text + " / " + row.token);
        std::string text = row.text;
        // The filler shows whether the last byte is really written, which is checked below even
        // for a text much shorter than the head.
        std::vector<char> head(row.headSize, 'Z');
        CutAtToken(text, head.data(), head.size(), row.token);
        EXPECT_EQ(std::string(head.data()), row.head);
        EXPECT_EQ(text, row.rest);
        EXPECT_EQ(head.back(), '\0');
    }
}

TEST(UtilitiesTest, FormatNamesAndScaling) {
    // The DXT1 code is its four letters as bytes, lowest byte first. A code without a name, such
    // as 12345, gets the same answer as 0.
    const std::pair<uint32_t, const char*> names[] = {
        {0, "D3DFMT_UNKNOWN"},   {20, "D3DFMT_R8G8B8"},   {21, "D3DFMT_A8R8G8B8"},
        {22, "D3DFMT_X8R8G8B8"}, {23, "D3DFMT_R5G6B5"},   {0x31545844, "D3DFMT_DXT1"},
        {75, "D3DFMT_D24S8"},    {101, "D3DFMT_INDEX16"}, {12345, "D3DFMT_UNKNOWN"},
    };
    for (const auto& [code, name] : names)
        EXPECT_STREQ(GetFormatName(code), name) << code;

    const struct {
        int x, y, left, top, outX, outY;
    } scales[] = {
        {400, 300, 0, 0, 512, 384},
        {700, 550, 100, 50, 924, 718}, // 924 x 700 / 700, 718 x 550 / 550
        {350, 300, 100, 50, 462, 391},
        {123, 45, 800, 600, 123, 45}, // no scale without room
    };
    // Positions go from an 800 x 600 area to 1024 x 768, with the offset taken off both sizes: 350
    // x (1024 - 100) / (800 - 100) = 462, and 300 x 718 / 550 = 391.6, cut to 391. An offset of
    // 800 or 600 would make the divisor 0, so the point is left alone.
    for (const auto& s : scales) {
        int x = s.x, y = s.y;
        ScaleTo1024(x, y, s.left, s.top);
        EXPECT_EQ(x, s.outX);
        EXPECT_EQ(y, s.outY);
    }

    errno = ENOENT;
    char text[64];
    GetLastErrorText(text, sizeof(text));
    EXPECT_STREQ(text, "No such file or directory");
    char shortText[5] = {'x', 'x', 'x', 'x', 'x'};
    // The code is set again because the calls in between may have changed errno.
    errno = ENOENT;
    GetLastErrorText(shortText, sizeof(shortText));
    // Five bytes hold four characters and the closing zero.
    EXPECT_STREQ(shortText, "No s");
}

class UtilityFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X letters in place, so the template must be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/verholt-util-XXXXXX";
        dir = ::mkdtemp(tmpl);
    }
    void TearDown() override {
        // The fake window list is a local object of a test and is gone by now, so the global
        // pointer to it has to be cleared.
        plat::SetProgramWindows(nullptr);
        std::filesystem::remove_all(dir);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path p = dir / name;
        // The stream is a temporary and closes at the end of this statement, so the bytes are in
        // the file before its path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::filesystem::path dir;
};

TEST_F(UtilityFilesTest, ReadWholeFileReadsPastItsPieceSizeAndFileExistsOpensIt) {
    std::string bytes;
    // The values run through all 256 bytes, zeros included, so a read that stopped at a zero or
    // changed line ends would be noticed.
    for (int i = 0; i < 3000; ++i)
        bytes.push_back(static_cast<char>(i * 7));
    const std::string path = Write("data.bin", bytes);
    std::string text = "old";
    EXPECT_TRUE(ReadWholeFile(path.c_str(), text));
    EXPECT_EQ(text, bytes);
    EXPECT_TRUE(FileExists(path.c_str()));

    const std::string empty = Write("empty.txt", "");
    // An empty file is a success that clears the old text, which sets it apart from a missing
    // file, where the result is false.
    EXPECT_TRUE(ReadWholeFile(empty.c_str(), text));
    EXPECT_TRUE(text.empty());

    const std::string missing = (dir / "none.txt").string();
    EXPECT_FALSE(ReadWholeFile(missing.c_str(), text));
    EXPECT_FALSE(FileExists(missing.c_str()));
    // A folder can be opened on some systems although it cannot be read as a file, so this case
    // has to fail too.
    EXPECT_FALSE(ReadWholeFile(dir.c_str(), text)); // a folder
    EXPECT_FALSE(FileExists(nullptr));

    Write("a.cdm", "1");
    Write("b.cdm", "2");
    Write("c.txt", "3");
    // The folder is given with its closing slash, and the pattern leaves out the .txt and .bin
    // files written above.
    EXPECT_EQ(CountFiles((dir.string() + "/").c_str(), "*.cdm"), 2);
}

TEST_F(UtilityFilesTest, ReplaceFileAfterCloseAsksTheClientToCloseAndMovesTheNewFileIn) {
    FakeWindows windows;
    // The client's window is open at first and accepts the close request, so the replacement can
    // go on.
    windows.open["Verholt"] = 1;
    plat::SetProgramWindows(&windows);
    const std::string target = Write("Verholt.exe", "old program");
    const std::string fresh = Write("Verholt.new", "new program");
    EXPECT_TRUE(ReplaceFileAfterClose(target.c_str(), fresh.c_str()));
    ASSERT_EQ(windows.sent.size(), 1u);
    EXPECT_EQ(windows.sent[0].title, "Verholt");
    EXPECT_EQ(windows.sent[0].msg, 0x0010u);
    EXPECT_EQ(Slurp(target), "new program");
    EXPECT_FALSE(std::filesystem::exists(fresh));

    // Without a new file nothing is asked and the target stays.
    EXPECT_FALSE(ReplaceFileAfterClose(target.c_str(), fresh.c_str()));
    EXPECT_EQ(windows.sent.size(), 1u);
    EXPECT_EQ(Slurp(target), "new program");
}

} // namespace
