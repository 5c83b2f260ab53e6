// Text textures: sizes, the key-colour conversion, measuring and every
// drawing operation with an installed face, uploaded on the null device.
#include "ui/TextTexture.h"

#include "platform/GfxDevice.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWhite = TextRgb(255, 255, 255);
constexpr uint32_t kBlack = TextRgb(0, 0, 0);
constexpr uint32_t kYellow = TextRgb(255, 200, 0);

// The drawing steps, open to the test.
class TestTexture : public CTextTexture {
public:
    using CTextTexture::CTextTexture;
    using CTextTexture::DrawBitmapText;
    using CTextTexture::Fill;

    // There is no range check: x and y must lie inside the bitmap, and there must be a bitmap.
    uint16_t At(int x, int y) const { return GetBits()[static_cast<size_t>(y * GetWidth() + x)]; }
    // Pixels of the bitmap by value.
    std::map<uint16_t, int> Histogram() const {
        // The number of keys is the number of different colours, which the tests use to show that
        // no blended edge pixels exist.
        std::map<uint16_t, int> h;
        for (int i = 0; i < GetWidth() * GetHeight(); ++i)
            ++h[GetBits()[i]];
        return h;
    }
    // A copy, because the next drawing of the same size writes into the same buffer and would
    // change what a kept pointer shows.
    std::vector<uint16_t> Bits() const {
        return std::vector<uint16_t>(GetBits(), GetBits() + GetWidth() * GetHeight());
    }
};

// The box of the pixels of one value.
struct Box {
    // The start values make an empty box: the first pixel found replaces all four. A single pixel
    // at (3, 4) gives left 3, top 4, right 4 and bottom 5. If none is found, count is 0 and right
    // stays below left.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1; // right and bottom excluded
    int count = 0;
};

Box BoxOf(const TestTexture& t, uint16_t pixel) {
    Box b;
    for (int y = 0; y < t.GetHeight(); ++y)
        for (int x = 0; x < t.GetWidth(); ++x)
            if (t.At(x, y) == pixel) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x + 1);
                b.bottom = std::max(b.bottom, y + 1);
                ++b.count;
            }
    return b;
}

class TextTextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = plat::CreateGfxDevice(plat::GfxBackend::Null, {800, 600});
        ASSERT_NE(device, nullptr);
        font = plat::TextFont::Open({plat::Cp949FromUtf8("굴림"), 12, plat::kFontNormal});
        ASSERT_NE(font, nullptr);
        tex = std::make_unique<TestTexture>(device.get());
        tex->SetFont(font.get());
    }

    // The texture matches the bitmap: key pixels transparent, others opaque.
    void ExpectUploaded() const {
        const std::vector<uint32_t> texels = tex->GetTexture()->ReadPixels();
        ASSERT_EQ(texels.size(), static_cast<size_t>(tex->GetWidth() * tex->GetHeight()));
        for (size_t i = 0; i < texels.size(); ++i) {
            const uint16_t p = tex->GetBits()[i];
            ASSERT_EQ(texels[i], CTextTexture::TexelToArgb(CTextTexture::ToTexel(p))) << i;
            // The top byte is the alpha: 0 for a key pixel and 255 for every other, with nothing
            // between.
            ASSERT_EQ(texels[i] >> 24, p == CTextTexture::kKeyPixel ? 0u : 0xFFu) << i;
        }
    }

    // The order matters: members are destroyed from the last to the first, so the texture goes
    // before the font and the device whose pointers it was given.
    std::unique_ptr<plat::GfxDevice> device;
    std::unique_ptr<plat::TextFont> font;
    std::unique_ptr<TestTexture> tex;
};

TEST(TextTexturePixels, ConvertWithTheKeyColour) {
    // A pixel has five bits for each channel, red highest. (16, 64, 136) becomes 2, 8 and 17,
    // which is 0x0911. The texel sets the top bit as alpha, except for the key pixel 0x7C1F, which
    // becomes 0. Back in eight bits the upper bits are repeated below: 17 gives 136 + 4 = 0x8C. A
    // green of 8 is one step and enough to differ from the key, while a blue of 1 is lost and
    // gives black.
    struct Case {
        uint32_t colour;
        uint16_t pixel;
        uint16_t texel;
        uint32_t argb;
    } cases[] = {
        {CTextTexture::kKeyColour, 0x7C1F, 0x0000, 0x00000000u},
        {TextRgb(255, 8, 255), 0x7C3F, 0xFC3F, 0xFFFF08FFu},
        {CTextTexture::kRectFillColour, 0x7C3F, 0xFC3F, 0xFFFF08FFu}, // opaque
        {kBlack, 0x0000, 0x8000, 0xFF000000u},
        {kWhite, 0x7FFF, 0xFFFF, 0xFFFFFFFFu},
        {TextRgb(0, 0, 1), 0x0000, 0x8000, 0xFF000000u},
        {TextRgb(255, 200, 0), 0x7F20, 0xFF20, 0xFFFFCE00u},
        {TextRgb(16, 64, 136), 0x0911, 0x8911, 0xFF10428Cu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CTextTexture::ToPixel(c.colour), c.pixel) << std::hex << c.colour;
        EXPECT_EQ(CTextTexture::ToTexel(c.pixel), c.texel) << std::hex << c.colour;
        EXPECT_EQ(CTextTexture::TexelToArgb(c.texel), c.argb) << std::hex << c.colour;
    }
}

TEST_F(TextTextureTest, EnsureSizeRoundsToPowersOfTwo) {
    // Each side is rounded by itself, up to the next power of two and within 8 to 1024: 9 gives
    // 16, 17 gives 32, zero and negative sizes give 8, and 2000 is held at 1024. A size that is
    // already a power of two stays. The same object goes through all cases, so it has to shrink as
    // well as grow.
    struct Case {
        int w, h, width, height;
    } cases[] = {
        {8, 8, 8, 8},  {9, 9, 16, 16}, {128, 32, 128, 32},     {513, 2000, 1024, 1024},
        {0, -5, 8, 8}, {1, 17, 8, 32}, {512, 1024, 512, 1024}, {100, 30, 128, 32},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(tex->EnsureSize(c.w, c.h), plat::kOk);
        EXPECT_EQ(tex->GetWidth(), c.width) << c.w;
        EXPECT_EQ(tex->GetHeight(), c.height) << c.h;
        ASSERT_NE(tex->GetTexture(), nullptr);
        EXPECT_EQ(tex->GetTexture()->Width(), c.width);
        EXPECT_EQ(tex->GetTexture()->Height(), c.height);
    }
}

TEST_F(TextTextureTest, TheSameRoundedSizeKeepsTextureAndPixels) {
    ASSERT_EQ(tex->EnsureSize(100, 30), plat::kOk);
    // The fill marks the pixels, so a bitmap that was cleared or made anew at the same address
    // would be noticed as well.
    tex->Fill(kYellow);
    plat::GfxTexture* first = tex->GetTexture();
    const uint16_t* bits = tex->GetBits();
    // 100 by 30 and 128 by 17 both round to 128 by 32, so the second call must change nothing.
    // Pointers to the texture and its bits therefore stay good only as long as the rounded size
    // does.
    ASSERT_EQ(tex->EnsureSize(128, 17), plat::kOk);
    EXPECT_EQ(tex->GetTexture(), first);
    EXPECT_EQ(tex->GetBits(), bits);
    EXPECT_EQ(tex->At(127, 31), CTextTexture::ToPixel(kYellow));
    // Another size makes both anew, cleared.
    ASSERT_EQ(tex->EnsureSize(129, 17), plat::kOk);
    EXPECT_EQ(tex->GetWidth(), 256);
    // Zero is opaque black and not the key, so a fresh bitmap is not transparent until it is
    // filled with the key colour.
    EXPECT_EQ(tex->At(0, 0), 0);
    // Release forgets everything, the font too; the next size makes a texture again.
    tex->Release();
    EXPECT_EQ(tex->GetTexture(), nullptr);
    EXPECT_EQ(tex->GetBits(), nullptr);
    EXPECT_EQ(tex->GetFont(), nullptr);
    EXPECT_EQ(tex->Upload(), plat::kFail);
    // This works without giving the device again, so Release drops the texture, the bitmap and the
    // font but not the device.
    ASSERT_EQ(tex->EnsureSize(129, 17), plat::kOk);
    EXPECT_NE(tex->GetTexture(), nullptr);
}

TEST_F(TextTextureTest, UploadMakesTheKeyColourTransparent) {
    ASSERT_EQ(tex->EnsureSize(16, 8), plat::kOk);
    tex->Fill(CTextTexture::kKeyColour);
    tex->DrawBitmapText({0, 0, 16, 8}, "", 0, kWhite); // nothing
    ASSERT_EQ(tex->Upload(), plat::kOk);
    for (uint32_t t : tex->GetTexture()->ReadPixels())
        ASSERT_EQ(t, 0u);
    // One step of green away from the key colour: the whole texture must turn from transparent to
    // opaque.
    tex->Fill(TextRgb(255, 8, 255));
    ASSERT_EQ(tex->Upload(), plat::kOk);
    for (uint32_t t : tex->GetTexture()->ReadPixels())
        ASSERT_EQ(t, 0xFFFF08FFu);
}

TEST(TextTextureWithoutDevice, FailsAndDrawsNothing) {
    // No device given and the application has none.
    CTextTexture tex;
    auto font = plat::TextFont::Open({plat::Cp949FromUtf8("굴림"), 12, plat::kFontNormal});
    // The font is valid, so the failures below come from the missing device alone.
    tex.SetFont(font.get());
    EXPECT_EQ(tex.EnsureSize(32, 32), plat::kFail);
    EXPECT_EQ(tex.GetTexture(), nullptr);
    EXPECT_EQ(tex.GetBits(), nullptr);
    // A failed EnsureSize must leave no half-made state: no bitmap without a texture, and a width
    // of 0.
    EXPECT_EQ(tex.GetWidth(), 0);
    EXPECT_EQ(tex.Upload(), plat::kFail);
    EXPECT_EQ(tex.DrawTextLine(kWhite, "name"), plat::kFail);
    EXPECT_EQ(tex.DrawTextInRect({0, 0, 40, 12}, kWhite, 0, "name"), plat::kFail);
    EXPECT_EQ(tex.DrawOutlinedText(kWhite, kBlack, "name"), plat::kFail);
}

TEST_F(TextTextureTest, MeasuresLinesAtLineFeeds) {
    const std::string a = plat::Cp949FromUtf8("전사");
    const std::string b = plat::Cp949FromUtf8("길드 이름이 긴 줄");
    const int h = font->LineHeight();
    const int wa = font->MeasureLine(a).width, wb = font->MeasureLine(b).width;
    // The lines must differ in width, or the cases below could not tell the widest line from the
    // first or the last one.
    ASSERT_GT(wb, wa);
    struct Case {
        // The first line counts its plain height h and each further one h + 2, so three lines give
        // h + 2 * (h + 2). Empty lines add neither height nor gap, wherever they stand, and the
        // width is that of the widest line.
        std::string text;
        int width, height;
    } cases[] = {
        {a, wa, h},
        {a + "\n" + b, wb, h + h + 2},
        {b + "\n" + a, wb, h + h + 2},
        {"\n\n" + a + "\n\n\n" + b + "\n", wb, h + h + 2}, // empty lines vanish
        {a + "\n" + a + "\n" + a, wa, h + 2 * (h + 2)},
        {"", 0, 0},
        {"\n\n", 0, 0},
    };
    for (const Case& c : cases) {
        const plat::TextExtent e = tex->MeasureText(c.text.c_str());
        EXPECT_EQ(e.width, c.width) << c.text;
        EXPECT_EQ(e.height, c.height) << c.text;
    }
    EXPECT_EQ(tex->MeasureText(nullptr).height, 0);
    // Without a font the measured size is 0 and drawing fails, though the device is still there.
    tex->SetFont(nullptr);
    EXPECT_EQ(tex->MeasureText(a.c_str()).width, 0);
    EXPECT_EQ(tex->DrawTextLine(kWhite, a.c_str()), plat::kFail);
}

TEST_F(TextTextureTest, DrawsOneLineInOneColourOnTheKey) {
    const std::string text = plat::Cp949FromUtf8("용사123 Lv.45");
    const plat::TextExtent e = tex->MeasureText(text.c_str());
    ASSERT_EQ(tex->DrawTextLine(kYellow, text.c_str()), plat::kOk);
    // The measured size rounded up to powers of two.
    EXPECT_GE(tex->GetWidth(), e.width);
    // The next power of two is less than twice the size, for example 128 for 70. This holds
    // because the text is larger than the smallest side of 8.
    EXPECT_LT(tex->GetWidth(), 2 * e.width);
    EXPECT_GE(tex->GetHeight(), e.height);
    EXPECT_LT(tex->GetHeight(), 2 * e.height);
    // One bit of alpha: only the key and the colour, no blended edges.
    const std::map<uint16_t, int> h = tex->Histogram();
    ASSERT_EQ(h.size(), 2u);
    const Box ink = BoxOf(*tex, CTextTexture::ToPixel(kYellow));
    EXPECT_GT(ink.count, 60);
    EXPECT_GE(ink.left, 0);
    EXPECT_LE(ink.right, e.width);
    EXPECT_LE(ink.bottom, e.height);
    // The ink must fill most of the measured width, which a text cut off or drawn only in part
    // would not.
    EXPECT_GT(ink.right - ink.left, e.width * 3 / 4);
    ExpectUploaded();
    // A lone empty text has no line.
    EXPECT_EQ(tex->DrawTextLine(kYellow, ""), plat::kFail);
}

TEST_F(TextTextureTest, DrawsInARectangleOnTheOpaqueFill) {
    const plat::GfxRect rect{0, 0, 100, 20};
    const std::string text = plat::Cp949FromUtf8("상점");
    ASSERT_EQ(tex->DrawTextInRect(
                  rect, kWhite, plat::kTextCenter | plat::kTextSingleLine | plat::kTextVCenter, text.c_str()),
              plat::kOk);
    EXPECT_EQ(tex->GetWidth(), 128);
    EXPECT_EQ(tex->GetHeight(), 32);
    const std::map<uint16_t, int> h = tex->Histogram();
    // The fill and the text colour, nothing else: the text has no blended edges here either.
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h.count(CTextTexture::kKeyPixel), 0u); // the fill is not the key
    const Box ink = BoxOf(*tex, CTextTexture::ToPixel(kWhite));
    EXPECT_GT(ink.count, 20);
    // The centre is that of the rectangle, (50, 10), and not that of the 128 by 32 texture, which
    // would be (64, 16).
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 50.0, 3.0);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 10.0, 3.0);
    ExpectUploaded();
    // This includes the texels outside the rectangle: the fill covers the whole texture, not just
    // 100 by 20.
    for (uint32_t t : tex->GetTexture()->ReadPixels())
        ASSERT_EQ(t >> 24, 0xFFu);

    // A single line too wide for the rectangle shows its end.
    const std::string wide = plat::Cp949FromUtf8("아주 긴 상점 이름이 들어갑니다 END");
    // Were the line to fit, the checks below would say nothing about how a wide one is cut.
    ASSERT_GT(font->MeasureLine(wide).width, 100);
    ASSERT_EQ(tex->DrawTextInRect(rect, kWhite, plat::kTextSingleLine, wide.c_str()), plat::kOk);
    const Box end = BoxOf(*tex, CTextTexture::ToPixel(kWhite));
    EXPECT_GE(end.right, 97);
    EXPECT_LE(end.right, 100);
    EXPECT_LE(end.left, 3); // its start is cut off at the left
}

TEST_F(TextTextureTest, DrawsTheShadowOnePixelRightAndDown) {
    const std::string text = plat::Cp949FromUtf8("그림자 Shadow");
    ASSERT_EQ(tex->DrawShadowText(kWhite, kBlack, text.c_str()), plat::kOk);
    const uint16_t white = CTextTexture::ToPixel(kWhite), black = CTextTexture::ToPixel(kBlack);
    const Box main = BoxOf(*tex, white), shadow = BoxOf(*tex, black);
    ASSERT_GT(main.count, 40);
    ASSERT_GT(shadow.count, 10);
    // The shadow is the same text moved by one pixel, so its box ends one further right and down.
    // Its left and top are not compared.
    EXPECT_EQ(shadow.right, main.right + 1);
    EXPECT_EQ(shadow.bottom, main.bottom + 1);
    // Both loops stop one short of the edge, so that x + 1 and y + 1 stay inside the bitmap.
    for (int y = 0; y + 1 < tex->GetHeight(); ++y)
        for (int x = 0; x + 1 < tex->GetWidth(); ++x)
            if (tex->At(x, y) == white) {
                const uint16_t p = tex->At(x + 1, y + 1);
                // Where the shadow meets the text the text wins, so the pixel diagonally below a
                // white one may be white or black, but never the key.
                ASSERT_TRUE(p == white || p == black) << x << "," << y;
            }
    ExpectUploaded();
}

TEST_F(TextTextureTest, TheOutlineSurroundsTheGlyphs) {
    const std::string text = plat::Cp949FromUtf8("테두리 Outline");
    ASSERT_EQ(tex->DrawOutlinedText(kYellow, kBlack, text.c_str()), plat::kOk);
    const uint16_t glyph = CTextTexture::ToPixel(kYellow), outline = CTextTexture::ToPixel(kBlack);
    const std::map<uint16_t, int> h = tex->Histogram();
    // The key, the outline and the glyphs.
    ASSERT_EQ(h.size(), 3u);
    ASSERT_GT(h.at(glyph), 40);
    ASSERT_GT(h.at(outline), h.at(glyph) / 2);
    const int w = tex->GetWidth(), ht = tex->GetHeight();
    for (int y = 0; y < ht; ++y)
        for (int x = 0; x < w; ++x) {
            if (tex->At(x, y) != glyph)
                continue;
            // Only the four direct neighbours are checked, and those beyond the edge of the bitmap
            // are left out. A key pixel directly beside a glyph would be a gap in the outline.
            const int n[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& p : n)
                if (p[0] >= 0 && p[0] < w && p[1] >= 0 && p[1] < ht) {
                    const uint16_t v = tex->At(p[0], p[1]);
                    ASSERT_TRUE(v == glyph || v == outline) << x << "," << y;
                }
        }
    // The glyphs start one pixel in, their outline at the edge.
    EXPECT_EQ(BoxOf(*tex, outline).left, BoxOf(*tex, glyph).left - 1);
    ExpectUploaded();
}

TEST_F(TextTextureTest, FormattedFormsDrawTheFormattedText) {
    const std::string name = plat::Cp949FromUtf8("궁수");
    char expect[256];
    std::snprintf(expect, sizeof(expect), "%s Lv.%d", name.c_str(), 37);
    const plat::GfxRect rect{2, 2, 90, 18};
    // Both ways of drawing get the same colours, flags and rectangle, so only the building of the
    // text differs. Op 3 falls to the default branch, which also gives the lambda a result on
    // every path.
    auto draw = [&](int op, bool bFormatted) {
        switch (op) {
        case 0:
            return bFormatted ? tex->DrawTextLineF(kWhite, "%s Lv.%d", name.c_str(), 37)
                              : tex->DrawTextLine(kWhite, expect);
        case 1:
            return bFormatted ? tex->DrawTextInRectF(rect, kWhite, plat::kTextSingleLine, "%s Lv.%d",
                                                     name.c_str(), 37)
                              : tex->DrawTextInRect(rect, kWhite, plat::kTextSingleLine, expect);
        case 2:
            return bFormatted ? tex->DrawShadowTextF(kWhite, kBlack, "%s Lv.%d", name.c_str(), 37)
                              : tex->DrawShadowText(kWhite, kBlack, expect);
        default:
            return bFormatted ? tex->DrawOutlinedTextF(kWhite, kBlack, "%s Lv.%d", name.c_str(), 37)
                              : tex->DrawOutlinedText(kWhite, kBlack, expect);
        }
    };
    for (int op = 0; op < 4; ++op) {
        ASSERT_EQ(draw(op, false), plat::kOk) << op;
        // Copied before the second drawing, which has the same size and so reuses the bitmap.
        const std::vector<uint16_t> plain = tex->Bits();
        ASSERT_EQ(draw(op, true), plat::kOk) << op;
        EXPECT_EQ(tex->Bits(), plain) << op;
        // Two empty bitmaps would be equal too, so the text must really be there.
        EXPECT_GT(BoxOf(*tex, CTextTexture::ToPixel(kWhite)).count, 30) << op;
    }
}

TEST_F(TextTextureTest, TheFormatterCutsAt255BytesOnACharacterBoundary) {
    // 254 letters and a character whose trail byte would be byte 256: the
    // character goes with its lead byte. Right-aligned, the end shows.
    const std::string head(254, 'x');
    const std::string tail = plat::Cp949FromUtf8("가나");
    const plat::GfxRect rect{0, 0, 200, 16};
    // The expected picture is that of the 254 letters alone. A limit of 255 bytes leaves one byte,
    // too little for the two of the next character, so nothing of the tail may appear.
    ASSERT_EQ(tex->DrawTextInRect(rect, kWhite, plat::kTextSingleLine, head.c_str()), plat::kOk);
    const std::vector<uint16_t> expect = tex->Bits();
    ASSERT_EQ(tex->DrawTextInRectF(rect, kWhite, plat::kTextSingleLine, "%s%s", head.c_str(), tail.c_str()),
              plat::kOk);
    // The line is wider than 200 pixels and shows its end, so a single byte too many would shift
    // the visible letters and change the bitmap.
    EXPECT_EQ(tex->Bits(), expect);
}

} // namespace
