// The text layer with the installed faces: face names, measuring and drawing
// into 32-bit and 16-bit bitmaps.
#include "platform/TextEncoding.h"
#include "platform/TextFont.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The box of the pixels that differ from the background.
struct Ink {
    // The start values lie beyond any bitmap coordinate, so the first ink pixel replaces all four.
    // A box without ink keeps them, with left greater than right, so ask Empty() before using the
    // edges.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1; // right and bottom excluded
    int count = 0;
    bool Empty() const { return count == 0; }
};

template <typename Pixel> Ink FindInk(const std::vector<Pixel>& px, int w, int h, Pixel background) {
    Ink ink;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (px[static_cast<size_t>(y * w + x)] != background) {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                // One is added because the right edge is excluded: a single pixel at x = 5 gives
                // left 5 and right 6, a width of 1.
                ink.right = std::max(ink.right, x + 1);
                ink.bottom = std::max(ink.bottom, y + 1);
                ++ink.count;
            }
    return ink;
}

class TextTest : public ::testing::Test {
protected:
    static constexpr int kW = 320, kH = 80;

    // Takes the face name as UTF-8 and hands it on in code page 949. The result may be null, so
    // the tests assert on it before use.
    std::unique_ptr<plat::TextFont> Open(const char* faceUtf8, int height, int weight = plat::kFontNormal) {
        return plat::TextFont::Open({plat::Cp949FromUtf8(faceUtf8), height, weight});
    }
    // Draws into a cleared 32-bit bitmap and returns the ink box.
    Ink Draw32(const plat::TextFont& font, const std::string& cp949, const plat::GfxRect& rect,
               uint32_t flags) {
        // Cleared on each call, so that ink of an earlier drawing is not counted. The pixels stay
        // in the member afterwards for tests that look at more than the box.
        pixels.assign(kW * kH, 0u);
        // The pitch of a TextBitmap is in bytes, 320 * 4 = 1280 here.
        plat::TextBitmap bm{pixels.data(), kW, kH, kW * 4, plat::TextPixels::Argb8888};
        drawnHeight = font.Draw(bm, rect, cp949, flags, 0xFFFFFFFFu);
        return FindInk<uint32_t>(pixels, kW, kH, 0u);
    }

    std::vector<uint32_t> pixels;
    int drawnHeight = 0;
};

TEST_F(TextTest, TheGameFacesMapToInstalledFaces) {
    struct Case {
        const char* face;
        int weight;
        bool bFixedPitch;
        const char* file; // part of the file name
    } cases[] = {
        {"돋움체", plat::kFontNormal, false, "NanumGothicCoding.ttf"},
        {"굴림", plat::kFontNormal, false, "NanumGothic.ttf"},
        {"HY엽서L", plat::kFontNormal, false, "NanumSquareRound"},
        {"Courier", plat::kFontBold, false, "NanumGothicCodingBold.ttf"},
        {"굴림", plat::kFontHeavy, false, "NanumGothicBold.ttf"},
        // A fixed pitch takes the fixed-pitch Korean face for a proportional or unknown name.
        {"굴림", plat::kFontNormal, true, "NanumGothicCoding.ttf"},
        {"없는글꼴", plat::kFontHeavy, true, "NanumGothicCodingBold.ttf"},
        {"HY엽서L", plat::kFontNormal, true, "NanumSquareRound"},
    };
    for (const Case& c : cases) {
        plat::FontFile file = plat::ResolveFontFace(plat::Cp949FromUtf8(c.face), c.weight, c.bFixedPitch);
        // Only a part of the path is compared, as the folder depends on the system. The extension
        // matters: "NanumGothic.ttf" does not occur in "NanumGothicCoding.ttf", so the
        // proportional and the fixed-pitch file cannot be confused.
        EXPECT_NE(file.path.find(c.file), std::string::npos)
            << c.face << (c.bFixedPitch ? " fixed" : "") << " -> " << file.path;
    }
    // A face nobody has installed still gives a face that draws Korean.
    auto font = Open("없는글꼴", 12);
    ASSERT_NE(font, nullptr);
    Ink ink = Draw32(*font, plat::Cp949FromUtf8("한글"), {0, 0, kW, kH}, plat::kTextLeft);
    EXPECT_GT(ink.count, 20);
}

TEST_F(TextTest, KoreanAndLatinInkLiesInsideTheMeasuredBox) {
    for (const char* faceName : {"돋움체", "굴림", "Courier"}) {
        auto font = Open(faceName, 12);
        ASSERT_NE(font, nullptr) << faceName;
        for (const char* textUtf8 : {"안녕하세요 세계", "Hello, World! (jgpq)"}) {
            const std::string text = plat::Cp949FromUtf8(textUtf8);
            plat::TextExtent e = font->MeasureLine(text);
            EXPECT_GT(e.width, 40) << textUtf8;
            EXPECT_EQ(e.height, font->LineHeight());
            // The height asked for is 12, but the installed face decides the exact line height, so
            // a range is accepted.
            EXPECT_GE(e.height, 11);
            EXPECT_LE(e.height, 16);
            // The text starts at (20, 10) instead of the bitmap's corner, so ink left of or above
            // its origin would show up.
            Ink ink = Draw32(*font, text, {20, 10, kW, kH}, plat::kTextLeft);
            ASSERT_FALSE(ink.Empty()) << textUtf8;
            EXPECT_GE(ink.left, 20) << faceName << " " << textUtf8;
            EXPECT_GE(ink.top, 10);
            EXPECT_LE(ink.right, 20 + e.width);
            EXPECT_LE(ink.bottom, 10 + e.height);
            // The glyphs fill most of the box, they are not a stray pixel.
            EXPECT_GT(ink.right - ink.left, e.width * 3 / 4);
            // Integer division: with a line height of 14 the ink must span more than 7 rows.
            EXPECT_GT(ink.bottom - ink.top, e.height / 2);
            EXPECT_EQ(drawnHeight, e.height);
        }
    }
}

TEST_F(TextTest, RightAndCentreAlignment) {
    auto font = Open("굴림", 12);
    ASSERT_NE(font, nullptr);
    for (const char* textUtf8 : {"오른쪽 정렬", "Centre me"}) {
        const std::string text = plat::Cp949FromUtf8(textUtf8);
        const plat::TextExtent e = font->MeasureLine(text);
        const plat::GfxRect rect{30, 5, 290, 75};

        Ink right = Draw32(*font, text, rect, plat::kTextRight);
        ASSERT_FALSE(right.Empty());
        EXPECT_LE(right.right, rect.right);
        // The last glyph may have a little empty space on its right, so the ink can end up to 3
        // pixels before the edge.
        EXPECT_GE(right.right, rect.right - 3) << textUtf8;
        EXPECT_GE(right.left, rect.right - e.width);

        Ink centre = Draw32(*font, text, rect, plat::kTextCenter);
        ASSERT_FALSE(centre.Empty());
        // The space left over is halved: in this rectangle of 260 pixels a text 100 wide starts at
        // 30 + 160 / 2 = 110.
        const int boxLeft = rect.left + (rect.right - rect.left - e.width) / 2;
        EXPECT_GE(centre.left, boxLeft);
        EXPECT_LE(centre.right, boxLeft + e.width);
        // Dividing by 2.0 keeps half pixels. The measured box is centred, not the ink, and the
        // empty space at its two ends may differ; hence the tolerance.
        EXPECT_NEAR((centre.left + centre.right) / 2.0, (rect.left + rect.right) / 2.0, 3.0) << textUtf8;

        // Vertical centring applies to a single line.
        Ink middle =
            Draw32(*font, text, rect, plat::kTextCenter | plat::kTextVCenter | plat::kTextSingleLine);
        const int lineTop = rect.top + (rect.bottom - rect.top - e.height) / 2;
        EXPECT_GE(middle.top, lineTop);
        EXPECT_LE(middle.bottom, lineTop + e.height);
        // Without kTextSingleLine the vertical centring has no effect and the text stays in the
        // first line at the top.
        Ink top = Draw32(*font, text, rect, plat::kTextCenter | plat::kTextVCenter);
        EXPECT_LE(top.bottom, rect.top + e.height);
    }
}

TEST_F(TextTest, NothingIsDrawnOutsideTheRectangle) {
    auto font = Open("돋움체", 12);
    ASSERT_NE(font, nullptr);
    const std::string text = plat::Cp949FromUtf8("잘리는 아주 긴 문장입니다 clipped text");
    const plat::GfxRect rect{40, 20, 100, 26}; // narrower and lower than the text
    Ink ink = Draw32(*font, text, rect, plat::kTextLeft);
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, rect.left);
    EXPECT_LE(ink.right, rect.right);
    EXPECT_GE(ink.top, rect.top);
    EXPECT_LE(ink.bottom, rect.bottom);
    // A rectangle partly outside the bitmap is cut at its edges.
    ink = Draw32(*font, text, {-30, -5, kW + 50, kH + 9}, plat::kTextLeft);
    // The text starts 30 pixels left of the bitmap and 5 above it. The part that falls inside must
    // still appear, and nothing may be written outside the pixel vector.
    EXPECT_FALSE(ink.Empty());
}

TEST_F(TextTest, LinesAndPrefixes) {
    auto font = Open("굴림", 12);
    ASSERT_NE(font, nullptr);
    const std::string two = plat::Cp949FromUtf8("첫째 줄\r\nsecond line, longer");
    std::vector<plat::TextExtent> lines = font->MeasureLines(two, plat::kTextLeft);
    // The "\r\n" pair counts as one break; two breaks would give a third, empty line between them.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_LT(lines[0].width, lines[1].width);
    EXPECT_EQ(lines[1].width, font->MeasureLine(plat::Cp949FromUtf8("second line, longer")).width);
    lines = font->MeasureLines(two, plat::kTextSingleLine);
    ASSERT_EQ(lines.size(), 1u);
    // With kTextSingleLine the break does not split the text, so the width is that of the whole
    // string, the same as MeasureLine gives for it.
    EXPECT_EQ(lines[0].width, font->MeasureLine(two).width);

    Ink ink = Draw32(*font, two, {0, 0, kW, kH}, plat::kTextLeft);
    EXPECT_EQ(drawnHeight, 2 * font->LineHeight());
    // Ink below the first line shows that the second was really drawn and not only counted in the
    // height.
    EXPECT_GT(ink.bottom, font->LineHeight());

    // "&x" shows x, "&&" shows '&'; with kTextNoPrefix both are drawn as written.
    EXPECT_EQ(font->MeasureLine("&File", 0).width, font->MeasureLine("File", 0).width);
    EXPECT_EQ(font->MeasureLine("a&&b", 0).width, font->MeasureLine("a&b", plat::kTextNoPrefix).width);
    EXPECT_GT(font->MeasureLine("&File", plat::kTextNoPrefix).width, font->MeasureLine("File", 0).width);
    EXPECT_EQ(font->MeasureLine("", 0).width, 0);
    EXPECT_EQ(Draw32(*font, "", {0, 0, kW, kH}, 0).count, 0);
}

TEST_F(TextTest, SixteenBitBitmapsGetSolidTextOnTheKeyColour) {
    auto font = Open("돋움체", 12);
    ASSERT_NE(font, nullptr);
    // Five bits each for red, green and blue: red 31 << 10 is 0x7C00 and blue 31 is 0x001F,
    // together 0x7C1F.
    constexpr uint16_t kKey = 0x7C1F; // RGB(255, 0, 255)
    std::vector<uint16_t> px(kW * kH, kKey);
    // Two bytes a pixel here, so the pitch is 640 bytes.
    plat::TextBitmap bm{px.data(), kW, kH, kW * 2, plat::TextPixels::Xrgb1555};
    const std::string text = plat::Cp949FromUtf8("이름표 Name");
    const plat::GfxRect rect{1, 15, 127, 27};
    font->Draw(bm, rect, text,
               plat::kTextCenter | plat::kTextVCenter | plat::kTextSingleLine | plat::kTextNoPrefix,
               0xFF00FF00u);
    Ink ink = FindInk<uint16_t>(px, kW, kH, kKey);
    ASSERT_GT(ink.count, 30);
    EXPECT_GE(ink.left, rect.left);
    EXPECT_LE(ink.right, rect.right);
    EXPECT_GE(ink.top, rect.top);
    EXPECT_LE(ink.bottom, rect.bottom);
    // Full green is 31 << 5 = 0x03E0. A third value would be a mix of text and key colour, which
    // would no longer match the key and would show as a fringe around the letters.
    for (uint16_t p : px)
        ASSERT_TRUE(p == kKey || p == 0x03E0) << std::hex << p; // key or pure green
}

TEST_F(TextTest, SixteenBitGlyphsKeepTheirThinStrokes) {
    // One-bit glyphs are hinted for one bit: strokes that are less than half
    // a pixel wide in the smooth rendering (descenders, thin stems) still
    // show, so a glyph has at least about the ink of its smooth form.
    auto font = Open("굴림", 12);
    ASSERT_NE(font, nullptr);
    constexpr uint16_t kKey = 0x7C1F;
    for (const char* glyphUtf8 : {"p", "q", "j", "l", "이", "름", "표"}) {
        const std::string text = plat::Cp949FromUtf8(glyphUtf8);
        const Ink smooth = Draw32(*font, text, {4, 4, kW, kH}, plat::kTextLeft);
        // Adds up the coverage of the smooth glyph in whole pixels: an alpha of 0xFF counts 1, and
        // two pixels of about 0x80 together also count about 1.
        double mass = 0;
        // Reads what Draw32 has just left in the member, so it has to come before another call of
        // Draw32.
        for (uint32_t p : pixels)
            mass += (p >> 24) / 255.0;
        std::vector<uint16_t> px(kW * kH, kKey);
        plat::TextBitmap bm{px.data(), kW, kH, kW * 2, plat::TextPixels::Xrgb1555};
        font->Draw(bm, {4, 4, kW, kH}, text, plat::kTextLeft, 0xFFFFFFFFu);
        const Ink solid = FindInk<uint16_t>(px, kW, kH, kKey);
        // A smooth glyph with a mass of 20 needs at least 18 solid pixels.
        EXPECT_GE(solid.count, 0.9 * mass) << glyphUtf8;
        // Faint edge pixels count as ink in the smooth form but may be dropped or filled in the
        // solid one, so each edge may differ by one pixel.
        EXPECT_NEAR(solid.top, smooth.top, 1) << glyphUtf8;
        EXPECT_NEAR(solid.bottom, smooth.bottom, 1) << glyphUtf8;
        EXPECT_NEAR(solid.left, smooth.left, 1) << glyphUtf8;
        EXPECT_NEAR(solid.right, smooth.right, 1) << glyphUtf8;
    }
}

TEST_F(TextTest, TextIsBlendedOverAPicture) {
    auto font = Open("굴림", 16, plat::kFontBold);
    ASSERT_NE(font, nullptr);
    pixels.assign(kW * kH, 0xFF0000FFu); // opaque blue
    plat::TextBitmap bm{pixels.data(), kW, kH, kW * 4, plat::TextPixels::Argb8888};
    font->Draw(bm, {0, 0, kW, kH}, "IIIII", plat::kTextLeft, 0xFFFF0000u);
    int red = 0;
    for (uint32_t p : pixels) {
        ASSERT_EQ(p >> 24, 0xFFu); // stays opaque
        // The comparison adds 1 for each pixel that took the full text colour; partly covered ones
        // are mixed with the blue and do not count.
        red += p == 0xFFFF0000u;
    }
    EXPECT_GT(red, 20);
    // Half-covered texels of a transparent bitmap keep the text colour.
    pixels.assign(kW * kH, 0u);
    // The bitmap still points at the right memory: assigning the same number of pixels does not
    // make the vector move its storage.
    font->Draw(bm, {0, 0, kW, kH}, "o", plat::kTextLeft, 0xFF123456u);
    for (uint32_t p : pixels) {
        if (p != 0) {
            // Coverage goes into the alpha only and the colour is not multiplied by it: a half
            // covered texel is about 0x80123456, not 0x80091A2B.
            ASSERT_EQ(p & 0x00FFFFFFu, 0x123456u);
        }
    }
}

TEST(TextFontOpen, RefusesAZeroHeight) {
    EXPECT_EQ(plat::TextFont::Open({"Courier", 0, plat::kFontNormal}), nullptr);
    // The sign chooses what the height means: -13 sets the em of the letters, 13 the whole cell
    // with the room above and below them. Zero says neither and gives no font.
    auto em = plat::TextFont::Open({"Courier", -13, plat::kFontBold});
    auto cell = plat::TextFont::Open({"Courier", 13, plat::kFontBold});
    ASSERT_NE(em, nullptr);
    ASSERT_NE(cell, nullptr);
    EXPECT_GE(em->LineHeight(), cell->LineHeight()); // an em of 13 has a taller cell
}

} // namespace
