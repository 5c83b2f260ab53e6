/*
 * Draws simple pictures into an array of ARGB pixels and returns them as the bytes of a BMP or TGA
 * file. Shapes and the small built-in letters end in Set, which drops whatever falls outside, so
 * callers may draw over the edge. KoreanText instead lets a platform font write straight into the
 * same array. Colours replace what was there without blending, so later calls cover earlier ones.
 * Bmp and Tga only read the pixels and can be called at any time.
 */
#include "SamplePicture.h"

#include "platform/TextEncoding.h"
#include "platform/TextFont.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

namespace {

// 3 x 5 glyphs, one row a number of three bits (the left pixel the high bit).
struct Glyph {
    char c;
    uint8_t rows[5];
};

// The rows run from the top. 'A' is 2, 5, 7, 5, 5: a dot in the middle, two sides, a full bar and
// two sides twice.
constexpr Glyph kGlyphs[] = {
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}}, {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}},
    {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}}, {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}},
    {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}},
    {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}},
    {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}}, {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}},
    {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}}, {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}},
    {'2', {6, 1, 2, 4, 7}}, {'3', {6, 1, 2, 1, 6}}, {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 6, 1, 6}},
    {'6', {3, 4, 7, 5, 7}}, {'7', {7, 1, 2, 2, 2}}, {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 6}},
    {'-', {0, 0, 7, 0, 0}}, {'.', {0, 0, 0, 0, 2}}, {':', {0, 2, 0, 2, 0}},
};

// Lower case finds the upper case glyph. The cast to unsigned char is needed because std::toupper
// is undefined for negative values, which bytes of non-ASCII text can be. A space and other
// characters outside the table give nullptr.
const Glyph* FindGlyph(char c) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& g : kGlyphs)
        if (g.c == c)
            return &g;
    return nullptr;
}

uint8_t Channel(uint32_t argb, int shift) {
    return static_cast<uint8_t>(argb >> shift);
}

} // namespace

// The pixels start at 0, which is transparent black. Neither size may be negative, as the product
// would become a huge count.
SamplePicture::SamplePicture(int width, int height)
    : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * static_cast<size_t>(height)) {}

void SamplePicture::Set(int x, int y, uint32_t argb) {
    if (x >= 0 && y >= 0 && x < m_width && y < m_height)
        m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)] = argb;
}

void SamplePicture::Fill(uint32_t argb) {
    std::fill(m_pixels.begin(), m_pixels.end(), argb);
}

void SamplePicture::Gradient(uint32_t top, uint32_t bottom) {
    for (int y = 0; y < m_height; ++y) {
        // Runs from 0 in the top row to 255 in the last, so both end colours are met exactly. A
        // picture of one row would divide by zero and takes the top colour instead.
        const int t = m_height > 1 ? y * 255 / (m_height - 1) : 0;
        uint32_t argb = 0;
        for (int shift : {0, 8, 16, 24}) {
            // Signed, so that a channel can also fall: from 176 to 32 at t = 131 it is 176 - 73 =
            // 103. Alpha is blended like the colours.
            const int a = Channel(top, shift), b = Channel(bottom, shift);
            argb |= static_cast<uint32_t>(a + (b - a) * t / 255) << shift;
        }
        for (int x = 0; x < m_width; ++x)
            Set(x, y, argb);
    }
}

void SamplePicture::Rect(int x, int y, int w, int h, uint32_t argb) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            Set(i, j, argb);
}

// The four bars lie inside the rectangle, so the outline does not enlarge it.
void SamplePicture::Outline(int x, int y, int w, int h, int thickness, uint32_t argb) {
    Rect(x, y, w, thickness, argb);
    Rect(x, y + h - thickness, w, thickness, argb);
    Rect(x, y, thickness, h, argb);
    Rect(x + w - thickness, y, thickness, h, argb);
}

void SamplePicture::KoreanText(int x, int y, int w, int nPixels, const std::string& text, uint32_t argb) {
    plat::FontDesc desc;
    desc.face = plat::Cp949FromUtf8("굴림");
    desc.height = -nPixels;
    const std::unique_ptr<plat::TextFont> font = plat::TextFont::Open(desc);
    if (font == nullptr) {
        // Without a font the picture simply stays without this text; the caller is not told.
        std::fprintf(stderr, "sampledata: no Korean face for the pictures' texts\n");
        return;
    }
    // The bitmap refers to the picture's own pixels, so Draw needs no copy back. A row is m_width
    // * 4 bytes, without padding.
    plat::TextBitmap bitmap{m_pixels.data(), m_width, m_height, m_width * 4, plat::TextPixels::Argb8888};
    const plat::GfxRect rect{x, y, x + w, y + font->LineHeight()};
    font->Draw(bitmap, rect, plat::Cp949FromUtf8(text),
               plat::kTextCenter | plat::kTextSingleLine | plat::kTextNoPrefix, argb);
}

// Each character moves on by four columns, three for the glyph and one as a gap, and one without a
// glyph leaves a blank of that width. At scale 2 the characters of "O12" start 8 pixels apart.
void SamplePicture::Text(int x, int y, int scale, const std::string& text, uint32_t argb) {
    for (char c : text) {
        if (const Glyph* g = FindGlyph(c))
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (g->rows[row] & (4 >> col))
                        Rect(x + col * scale, y + row * scale, scale, scale, argb);
        x += 4 * scale;
    }
}

std::string SamplePicture::Bmp() const {
    // BMP rows are padded to a multiple of four bytes: a width of 5 has 15 bytes of colour and
    // takes 16.
    const uint32_t nRow = (static_cast<uint32_t>(m_width) * 3 + 3) & ~3u;
    const uint32_t nPixels = nRow * static_cast<uint32_t>(m_height);
    std::string bmp;
    // Writes the low byte first, as BMP wants it on any machine.
    const auto put = [&bmp](uint32_t v, int nBytes) {
        for (int i = 0; i < nBytes; ++i)
            bmp.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    };
    bmp += "BM";
    // The pixels start after 54 bytes, a 14-byte file header and a 40-byte picture header.
    put(54 + nPixels, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<uint32_t>(m_width), 4);
    put(static_cast<uint32_t>(m_height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(nPixels, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    // A positive height in the header means that the bottom row comes first.
    for (int y = m_height - 1; y >= 0; --y) {
        for (int x = 0; x < m_width; ++x) {
            const uint32_t argb = m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + x];
            // Drops alpha and leaves blue, green, red in that order.
            put(argb & 0xFFFFFFu, 3);
        }
        for (uint32_t pad = static_cast<uint32_t>(m_width) * 3; pad < nRow; ++pad)
            bmp.push_back('\0');
    }
    return bmp;
}

// Pixels follow the 18-byte header directly, four bytes each. RunLengthTga in the NPC talk sample
// cuts the result at exactly these sizes, so a longer header would break it. Width and height have
// 16 bits each.
std::string SamplePicture::Tga() const {
    std::string tga(18, '\0');
    tga[2] = 2; // true colour, plain
    tga[12] = static_cast<char>(m_width & 0xFF);
    tga[13] = static_cast<char>(m_width >> 8);
    tga[14] = static_cast<char>(m_height & 0xFF);
    tga[15] = static_cast<char>(m_height >> 8);
    tga[16] = 32;
    tga[17] = 0x28; // 8 alpha bits, rows from the top
    tga.reserve(tga.size() + m_pixels.size() * 4);
    // The array already runs from the top row down, which matches the header, so it is written in
    // order as blue, green, red, alpha.
    for (uint32_t argb : m_pixels) {
        const char px[4] = {static_cast<char>(Channel(argb, 0)), static_cast<char>(Channel(argb, 8)),
                            static_cast<char>(Channel(argb, 16)), static_cast<char>(Channel(argb, 24))};
        tga.append(px, 4);
    }
    return tga;
}
