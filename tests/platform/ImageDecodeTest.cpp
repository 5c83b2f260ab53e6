// The image decoders and textures made from image files.
#include "fixtures/ImageFiles.h"
#include "platform/GfxDevice.h"
#include "platform/Image.h"
#include "platform/NullDevice.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

using namespace imagefiles;

namespace {

// Reports a wrong outcome as a non-fatal failure carrying the decoder's error text, and returns
// the image either way. After an unexpected failure its levels may be empty, so callers check the
// level count before they index it.
plat::DecodedImage Decode(const std::string& file, bool bExpectOk = true) {
    plat::DecodedImage image;
    std::string error;
    const bool ok =
        plat::DecodeImage(reinterpret_cast<const uint8_t*>(file.data()), file.size(), image, error);
    EXPECT_EQ(ok, bExpectOk) << error;
    return image;
}

// The green channel alone serves as the grey value, copied into all three channels by the
// multiplication: G = 0x80 gives 0x808080, and the OR makes it 0xFF808080.
uint32_t Grey(uint32_t p) {
    return 0xFF000000u | uint32_t{G(p)} * 0x010101u;
}

// Works on its own copy of the pixels, so the caller's vector stays usable for the other cases.
// The plain function pointer accepts Grey as well as a lambda without captures.
std::vector<uint32_t> Map(std::vector<uint32_t> px, uint32_t (*f)(uint32_t)) {
    for (uint32_t& p : px)
        p = f(p);
    return px;
}

TEST(ImageDecode, EveryLosslessFormatGivesThePixels) {
    const std::vector<uint32_t> px = Pixels4x4(), alpha = Pixels4x4Alpha();
    // format names the layout stored in the file, while expect holds 32-bit pixels with alpha in
    // the top byte. A palette file therefore reports P8 yet must give colours, not indices.
    const struct Case {
        const char* name;
        std::string file;
        plat::ImageFileType type;
        plat::ImagePixelFormat format;
        std::vector<uint32_t> expect;
    } cases[] = {
        {"bmp 24", Bmp(px, 4, 4, BmpKind::Rgb24), plat::ImageFileType::Bmp, plat::ImagePixelFormat::R8G8B8,
         px},
        {"bmp 32 alpha top-down", Bmp(alpha, 4, 4, BmpKind::Alpha32), plat::ImageFileType::Bmp,
         plat::ImagePixelFormat::A8R8G8B8, alpha},
        {"bmp 8 palette", Bmp(px, 4, 4, BmpKind::Palette8), plat::ImageFileType::Bmp,
         plat::ImagePixelFormat::P8, px},
        {"bmp rle8", Bmp(px, 4, 4, BmpKind::Rle8), plat::ImageFileType::Bmp, plat::ImagePixelFormat::P8, px},
        {"bmp 565", Bmp(px, 4, 4, BmpKind::Fields565), plat::ImageFileType::Bmp,
         plat::ImagePixelFormat::R5G6B5, px},
        {"tga 24 bottom", Tga(px, 4, 4, 2, 24, false, 0), plat::ImageFileType::Tga,
         plat::ImagePixelFormat::R8G8B8, px},
        {"tga 32 top", Tga(alpha, 4, 4, 2, 32, true, 8), plat::ImageFileType::Tga,
         plat::ImagePixelFormat::A8R8G8B8, alpha},
        {"tga 32 without alpha bits", Tga(alpha, 4, 4, 2, 32, true, 0), plat::ImageFileType::Tga,
         plat::ImagePixelFormat::X8R8G8B8, Map(alpha, [](uint32_t p) { return p | 0xFF000000u; })},
        {"tga 16", Tga(px, 4, 4, 2, 16, false, 1), plat::ImageFileType::Tga, plat::ImagePixelFormat::A1R5G5B5,
         px},
        {"tga rle 32", Tga(alpha, 4, 4, 10, 32, false, 8), plat::ImageFileType::Tga,
         plat::ImagePixelFormat::A8R8G8B8, alpha},
        {"tga rle 24 top", Tga(px, 4, 4, 10, 24, true, 0), plat::ImageFileType::Tga,
         plat::ImagePixelFormat::R8G8B8, px},
        {"tga grey", Tga(px, 4, 4, 3, 8, false, 0), plat::ImageFileType::Tga, plat::ImagePixelFormat::L8,
         Map(px, Grey)},
        {"tga rle grey", Tga(px, 4, 4, 11, 8, true, 0), plat::ImageFileType::Tga, plat::ImagePixelFormat::L8,
         Map(px, Grey)},
        {"tga colour-mapped", Tga(px, 4, 4, 1, 24, false, 0), plat::ImageFileType::Tga,
         plat::ImagePixelFormat::P8, px},
        {"tga rle colour-mapped 32", Tga(alpha, 4, 4, 9, 32, true, 8), plat::ImageFileType::Tga,
         plat::ImagePixelFormat::P8, alpha},
        {"dds argb", DdsArgb(alpha, 4, 4), plat::ImageFileType::Dds, plat::ImagePixelFormat::A8R8G8B8, alpha},
        {"png rgba", Png(alpha, 4, 4, PNG_COLOR_TYPE_RGBA), plat::ImageFileType::Png,
         plat::ImagePixelFormat::A8R8G8B8, alpha},
        {"png rgb", Png(px, 4, 4, PNG_COLOR_TYPE_RGB), plat::ImageFileType::Png,
         plat::ImagePixelFormat::X8R8G8B8, px},
        {"png palette with transparency", Png(alpha, 4, 4, PNG_COLOR_TYPE_PALETTE), plat::ImageFileType::Png,
         plat::ImagePixelFormat::A8R8G8B8, alpha},
        {"png grey", Png(px, 4, 4, PNG_COLOR_TYPE_GRAY), plat::ImageFileType::Png, plat::ImagePixelFormat::L8,
         Map(px, Grey)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The type is found from the bytes alone; no file name or extension is passed.
        EXPECT_EQ(plat::DetectImageFile(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size()),
                  c.type);
        plat::DecodedImage image = Decode(c.file);
        // Fatal, because the comparison below indexes levels[0]. It also ends the remaining cases,
        // and the trace names the one that stopped the test.
        ASSERT_EQ(image.levels.size(), 1u);
        EXPECT_EQ(image.width, 4);
        EXPECT_EQ(image.height, 4);
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.levels[0], c.expect);
    }
}

TEST(ImageDecode, AnEncodedPngComesBackWithItsColoursOpaque) {
    const std::vector<uint32_t> px = {0x80FF0000u, 0xFF00FF00u, 0x000000FFu,
                                      0xFF123456u, 0xFFFFFFFFu, 0xFF000000u};
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(plat::EncodePngRgb(px.data(), 3, 2, png, error)) << error;
    plat::DecodedImage image;
    ASSERT_TRUE(plat::DecodeImage(png.data(), png.size(), image, error)) << error;
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    // The mask takes alpha out of both sides, so the first pixel, 0x80FF0000, has to come back
    // with colour FF0000. A colour scaled by its alpha would fail, and the third pixel, with alpha
    // 0, must still be full blue.
    for (size_t i = 0; i < px.size(); ++i)
        EXPECT_EQ(image.levels[0][i] & 0x00FFFFFFu, px[i] & 0x00FFFFFFu) << i;
    // A zero width and a null pixel pointer are both reported as a failure through the return
    // value.
    EXPECT_FALSE(plat::EncodePngRgb(px.data(), 0, 2, png, error));
    EXPECT_FALSE(plat::EncodePngRgb(nullptr, 3, 2, png, error));
}

TEST(ImageDecode, JpegComesBackCloseToItsPixels) {
    // A flat colour survives JPEG exactly enough; a varied image within a few steps.
    const std::vector<uint32_t> flat(16, 0xFF3080C0u);
    plat::DecodedImage image = Decode(Jpeg(flat, 4, 4, false));
    ASSERT_EQ(image.levels.size(), 1u);
    EXPECT_EQ(image.format, plat::ImagePixelFormat::X8R8G8B8);
    // Alpha must be exact because JPEG stores none and the decoder fills it in. The colour
    // channels get a margin of 3 for the lossy coding.
    for (uint32_t p : image.levels[0]) {
        EXPECT_EQ(A(p), 0xFF);
        EXPECT_NEAR(R(p), 0x30, 3);
        EXPECT_NEAR(G(p), 0x80, 3);
        EXPECT_NEAR(B(p), 0xC0, 3);
    }
    // The same colour written as a one-channel file. Its grey is the green value 0x80, as in Grey,
    // and red equal to blue shows the single channel was spread over the pixel.
    image = Decode(Jpeg(flat, 4, 4, true));
    EXPECT_EQ(image.format, plat::ImagePixelFormat::L8);
    EXPECT_NEAR(R(image.levels[0][5]), 0x80, 2);
    EXPECT_EQ(R(image.levels[0][5]), B(image.levels[0][5]));
}

// DXT blocks of one 4 x 4 texture: red and blue end points, indices 0..3 in
// the rows; alpha by format.
TEST(ImageDecode, CompressedSurfaces) {
    // The end points are 16-bit 5-6-5 values, low byte first: 00 F8 is 0xF800 (red) and 1F 00 is
    // 0x001F (blue). Each later byte is one row of four 2-bit indices, so 0x55 is index 1 four
    // times and 0xAA is index 2 four times.
    const uint8_t colour[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xFF}; // red > blue: four colours
    const uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu;
    // Indices 2 and 3 blend the end points by thirds: red is 2 * 255 / 3 = 170 = 0xAA and blue is
    // 255 / 3 = 85 = 0x55, then the other way round.
    const uint32_t twoThirdsRed = 0xFFAA0055u, oneThirdRed = 0xFF5500AAu;
    const uint32_t rows[4] = {red, blue, twoThirdsRed, oneThirdRed};
    const uint32_t none[4] = {0, 0, 0, 0};
    // The alpha part has to come before the colour part, which is the order inside DXT3 and DXT5
    // blocks. An empty alpha part leaves the 8-byte DXT1 block.
    auto file = [&](uint32_t fourCc, const std::string& alphaPart) {
        std::string s = DdsHeader(4, 4, 1, 0x4, fourCc, 0, none);
        return s + alphaPart + std::string(reinterpret_cast<const char*>(colour), 8);
    };
    // DXT1 three-colour mode: blue before red gives index 3 = transparent black.
    {
        // As numbers the end points are now 0x001F and 0xF800. The first not being greater selects
        // the three-colour mode, and the 0xFF bytes give every texel index 3.
        const uint8_t three[8] = {0x1F, 0x00, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF};
        std::string s = DdsHeader(4, 4, 1, 0x4, 0x31545844, 0, none) +
                        std::string(reinterpret_cast<const char*>(three), 8);
        plat::DecodedImage image = Decode(s);
        ASSERT_EQ(image.levels.size(), 1u);
        EXPECT_EQ(image.levels[0], std::vector<uint32_t>(16, 0u));
    }
    plat::DecodedImage dxt1 = Decode(file(0x31545844, ""));
    ASSERT_EQ(dxt1.levels.size(), 1u);
    EXPECT_EQ(dxt1.format, plat::ImagePixelFormat::Dxt1);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(dxt1.levels[0][static_cast<size_t>(i)], rows[i / 4]) << i;

    std::string explicitAlpha; // DXT3: texel i gets alpha (i % 16) * 17
    // Each byte holds two 4-bit alphas, the even texel in the low half. For i = 3 the byte is
    // 0x76: texel 6 gets 6 and texel 7 gets 7.
    for (int i = 0; i < 8; ++i)
        explicitAlpha += static_cast<char>(((2 * i + 1) % 16) << 4 | (2 * i) % 16);
    plat::DecodedImage dxt3 = Decode(file(0x33545844, explicitAlpha));
    ASSERT_EQ(dxt3.levels.size(), 1u);
    // The factor 17 widens 4 bits to 8, so 15 becomes 255. Texel 6 lies in row 1, which is blue,
    // and has alpha 6 * 17 = 0x66, so 0x660000FF is expected.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(dxt3.levels[0][static_cast<size_t>(i)], (rows[i / 4] & 0xFFFFFF) | uint32_t(i * 17) << 24)
            << i;

    // DXT5: end points 255 and 0 (eight steps), every texel index 1 (= 0).
    std::string interpolated = {'\xFF', '\0'};
    // Sixteen texels of 3 bits make 48 bits, which are the six bytes written below.
    const uint64_t bits = 0x249249249249ull; // index 1 in every 3-bit field
    // The index bits are stored low byte first, so the bytes are 0x49, 0x92, 0x24 and the same
    // three again. The other order would put different indices into the fields.
    for (int i = 0; i < 6; ++i)
        interpolated += static_cast<char>((bits >> (8 * i)) & 0xFF);
    plat::DecodedImage dxt5 = Decode(file(0x35545844, interpolated));
    ASSERT_EQ(dxt5.levels.size(), 1u);
    // Alpha 0 must not clear the colour: the first row is expected as 0x00FF0000, not as 0.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(dxt5.levels[0][static_cast<size_t>(i)], rows[i / 4] & 0xFFFFFF) << i;
}

TEST(ImageDecode, SurfaceLevelsTheFileHolds) {
    // 4 x 4 with three levels of 32-bit pixels: each level one colour.
    const uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    std::string s = DdsHeader(4, 4, 3, 0x40 | 0x1, 0, 32, masks);
    // The levels follow each other without gaps, largest first, with sides 4, 2 and 1. That is 16
    // + 4 + 1 = 21 pixels, and level n is filled with 0xFF000001 + n, so a wrong offset shows up
    // as another level's colour.
    for (int level = 0, side = 4; level < 3; ++level, side /= 2)
        for (int i = 0; i < side * side; ++i)
            Put32(s, 0xFF000000u | uint32_t(level + 1));
    plat::DecodedImage image = Decode(s);
    ASSERT_EQ(image.levels.size(), 3u);
    EXPECT_EQ(image.levels[1], std::vector<uint32_t>(4, 0xFF000002u));
    EXPECT_EQ(image.levels[2], std::vector<uint32_t>(1, 0xFF000003u));
    // A file cut inside level 2 keeps the two whole levels.
    image = Decode(s.substr(0, s.size() - 2));
    // The cut removes 2 of the 4 bytes of the 1 x 1 level. Decode still expects success here: an
    // incomplete smaller level is dropped rather than failing the whole file.
    EXPECT_EQ(image.levels.size(), 2u);
}

TEST(ImageDecode, BrokenFilesFailCleanly) {
    const std::vector<uint32_t> px = Pixels4x4Alpha();
    const std::string files[] = {
        Bmp(px, 4, 4, BmpKind::Rgb24),
        Bmp(px, 4, 4, BmpKind::Alpha32),
        Bmp(px, 4, 4, BmpKind::Palette8),
        Bmp(px, 4, 4, BmpKind::Rle8),
        Bmp(px, 4, 4, BmpKind::Fields565),
        Tga(px, 4, 4, 2, 32, true, 8),
        Tga(px, 4, 4, 10, 32, false, 8),
        Tga(px, 4, 4, 9, 24, false, 0),
        Tga(px, 4, 4, 11, 8, true, 0),
        DdsArgb(px, 4, 4),
        Png(px, 4, 4, PNG_COLOR_TYPE_RGBA),
        Png(px, 4, 4, PNG_COLOR_TYPE_PALETTE),
        Jpeg(px, 4, 4, false),
    };
    // Every cut of every file decodes or fails, without reading past it (the
    // sanitizer build watches); most cuts fail.
    for (const std::string& file : files) {
        int failed = 0;
        // Starts with an empty input and stops one byte short of the whole file, so the complete
        // file is not among the cuts.
        for (size_t n = 0; n < file.size(); ++n) {
            // The copy is exactly n bytes long. Passing the full string with a smaller size would
            // leave valid memory behind the cut, and the sanitizer could not notice a read past
            // it.
            std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
            plat::DecodedImage image;
            std::string error;
            if (!plat::DecodeImage(cut.data(), cut.size(), image, error)) {
                ++failed;
                // A failure has to leave a reason and no levels, so a caller cannot mistake a
                // half-decoded image for a result.
                EXPECT_FALSE(error.empty());
                EXPECT_TRUE(image.levels.empty());
            } else {
                // Some cuts may still decode, for example when only trailing bytes are gone. Level
                // 0 must then have its full number of pixels.
                EXPECT_EQ(image.width * image.height, static_cast<int>(image.levels[0].size()));
            }
        }
        // Guards against a decoder that accepts nearly everything: for a file of 100 bytes at
        // least 51 cuts have to fail.
        EXPECT_GT(failed, static_cast<int>(file.size()) / 2);
    }
}

// Surface layouts the reader does not decode are refused with the reason,
// never decoded into pixels of no meaning (a luminance or colour channel
// without its bits came out black). Each file holds the pixels its header
// asks for.
TEST(ImageDecode, SurfaceLayoutsNotReadAreRefused) {
    const uint32_t none[4] = {0, 0, 0, 0};
    const struct {
        const char* what;
        uint32_t flags, fourCc, bits;
        uint32_t masks[4];
        // A fragment looked for in the error text. Codes are expected there as eight hex digits,
        // so the numeric code 113 appears as 0x00000071.
        const char* reason;
    } cases[] = {
        {"the extended header", 0x4, 0x30315844, 0, {}, "four-character code 0x30315844"},
        {"two-channel compression", 0x4, 0x32495441, 0, {}, "four-character code 0x32495441"},
        {"floating point", 0x4, 113, 0, {}, "four-character code 0x00000071"},
        {"YUV", 0x200, 0, 16, {0xFF, 0xFF00, 0, 0}, "pixel layout"},
        {"bump map", 0x80000, 0, 16, {0xFF, 0xFF00, 0, 0}, "pixel layout"},
        {"4-bit palette", 0x8, 0, 8, {}, "pixel layout"},
        {"palette of 16 bits without alpha", 0x20, 0, 16, {}, "palette layout"},
        {"luminance without its bits", 0x20000, 0, 8, {0, 0, 0, 0}, "channel masks"},
        {"colour without its bits", 0x40, 0, 16, {0, 0, 0, 0}, "channel masks"},
        {"a mask in two runs", 0x40, 0, 16, {0xF00F, 0x00F0, 0x0F00, 0}, "channel masks"},
        {"a mask past the pixel", 0x40, 0, 16, {0x1F0000, 0x07E0, 0x001F, 0}, "channel masks"},
        {"alpha of 16 bits without its mask", 0x2, 0, 16, {0, 0, 0, 0}, "channel masks"},
        {"12 bits a pixel", 0x40, 0, 12, {0xF00, 0xF0, 0xF, 0}, "pixel layout"},
    };
    for (const auto& c : cases) {
        std::string file = DdsHeader(4, 4, 1, c.flags, c.fourCc, c.bits, c.fourCc != 0 ? none : c.masks);
        // The filler covers 64 bytes, which is 4 x 4 pixels at up to 32 bits, plus 1024 for a
        // palette of 256 four-byte entries. A refusal therefore cannot come from the file being
        // too short.
        file += std::string(4 * 4 * 4 + 1024, '\x5A');
        plat::DecodedImage image;
        std::string error;
        EXPECT_FALSE(
            plat::DecodeImage(reinterpret_cast<const uint8_t*>(file.data()), file.size(), image, error))
            << c.what;
        // Both parts are needed: "unsupported" tells a refused layout from a damaged file, and the
        // reason shows that the intended check refused it.
        EXPECT_NE(error.find("unsupported"), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(image.levels.empty()) << c.what;
    }
}

// The listed layouts that no other tool here reads as their masks say, from
// their bits: 4-bit luminance under 4-bit alpha (the grey steps of 17 its 4
// bits give), 3-3-2 colour under alpha, 8-bit colour with an unused byte,
// 4-bit colour without alpha, two 16-bit channels, palette indices under
// alpha.
TEST(ImageDecode, SurfaceLayoutsNoOtherToolReads) {
    // Entry i is stored as red i, green 255 - i, blue i / 2 and an opaque alpha. The three
    // channels differ, so a swapped channel order or a wrong index changes the result.
    std::string palette;
    for (int i = 0; i < 256; ++i)
        palette += {static_cast<char>(i), static_cast<char>(255 - i), static_cast<char>(i / 2), '\xFF'};
    // Writes each value low byte first, so the cases below can list pixels as the numbers the
    // masks apply to.
    const auto pixels16 = [](std::initializer_list<uint16_t> values) {
        std::string s;
        for (const uint16_t v : values)
            s += {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
        return s;
    };
    // The index has no mask of its own: only the alpha mask is set for a8p8, and the index is the
    // low byte. Pixel 0x4080 is entry 128 under alpha 0x40, giving 0x40807F40, so the pixel's
    // alpha replaces the palette's 0xFF.
    const uint32_t x4r4g4b4[4] = {0x0F00, 0x00F0, 0x000F, 0}, a8p8[4] = {0, 0, 0, 0xFF00};
    // The luminance mask sits in the first slot. For a8r3g3b2 the pixel 0x4049 has red 2, green 2
    // and blue 1; 2 * 255 / 7 rounds to 0x49 and 1 * 255 / 3 is 0x55, giving 0x40494955.
    const uint32_t a4l4[4] = {0x0F, 0, 0, 0xF0}, a8r3g3b2[4] = {0xE0, 0x1C, 0x03, 0xFF00};
    const uint32_t x8r8g8b8[4] = {0xFF0000, 0xFF00, 0xFF, 0};
    std::string x8r8g8b8Pixels;
    // The top byte is outside every mask and varies on purpose of the check: 0x55000000 has to
    // read as opaque black, not as black with alpha 0x55.
    for (const uint32_t v : {0x55000000u, 0xAA123456u, 0x00FFFFFFu, 0xFF000080u})
        for (int b = 0; b < 4; ++b)
            x8r8g8b8Pixels += static_cast<char>(v >> (8 * b));
    // Red is the low half and green the high half, and each keeps its upper 8 bits. 0x12345678
    // gives red 0x56 and green 0x12; blue has no mask and reads as 0, alpha as 0xFF.
    const uint32_t g16r16[4] = {0x0000FFFF, 0xFFFF0000, 0, 0};
    std::string g16r16Pixels;
    for (const uint32_t v : {0x0000FFFFu, 0xFFFF0000u, 0x80008000u, 0x12345678u})
        for (int b = 0; b < 4; ++b)
            g16r16Pixels += static_cast<char>(v >> (8 * b));
    const struct {
        const char* what;
        std::string file;
        std::vector<uint32_t> want;
    } cases[] = {
        {"A4L4",
         DdsHeader(2, 2, 1, 0x20000 | 0x1, 0, 8, a4l4) + std::string("\xF0\x0F\x11\x8C", 4),
         {0xFF000000u, 0x00FFFFFFu, 0x11111111u, 0x88CCCCCCu}},
        {"A8R3G3B2",
         DdsHeader(2, 2, 1, 0x40 | 0x1, 0, 16, a8r3g3b2) + pixels16({0xFFE0, 0x801C, 0x0003, 0x4049}),
         {0xFFFF0000u, 0x8000FF00u, 0x000000FFu, 0x40494955u}},
        {"X8R8G8B8",
         DdsHeader(2, 2, 1, 0x40, 0, 32, x8r8g8b8) + x8r8g8b8Pixels,
         {0xFF000000u, 0xFF123456u, 0xFFFFFFFFu, 0xFF000080u}},
        {"X4R4G4B4",
         DdsHeader(2, 2, 1, 0x40, 0, 16, x4r4g4b4) + pixels16({0xF000, 0x0F00, 0x00F0, 0x0A5F}),
         {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFFAA55FFu}},
        {"G16R16",
         DdsHeader(2, 2, 1, 0x40, 0, 32, g16r16) + g16r16Pixels,
         {0xFFFF0000u, 0xFF00FF00u, 0xFF808000u, 0xFF561200u}},
        {"A8P8",
         DdsHeader(2, 2, 1, 0x20 | 0x1, 0, 16, a8p8) + palette + pixels16({0xFF00, 0x8001, 0x00FE, 0x4080}),
         {0xFF00FF00u, 0x8001FE00u, 0x00FE017Fu, 0x40807F40u}},
    };
    for (const auto& c : cases) {
        plat::DecodedImage image;
        std::string error;
        ASSERT_TRUE(
            plat::DecodeImage(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), image, error))
            << c.what << ": " << error;
        EXPECT_EQ(image.levels[0], c.want) << c.what;
    }
}

TEST(ImageDecode, SizesFromTheHeaderAreCheckedBeforeAnythingIsMade) {
    std::string tga = Tga(Pixels4x4(), 4, 4, 10, 32, false, 8);
    // The product of the two sides, 4294836225, does not fit a signed 32-bit integer, so the size
    // has to be checked in a wider type or side by side.
    tga[12] = tga[13] = tga[14] = tga[15] = '\xFF'; // 65535 x 65535 in a few bytes
    Decode(tga, false);
    std::string bmp = Bmp(Pixels4x4(), 4, 4, BmpKind::Rle8);
    // Bytes 18 to 21 are the width, low byte first. The fourth stays 0, so the number is
    // 0x007F7F7F = 8355711 and still positive.
    bmp[18] = bmp[19] = bmp[20] = '\x7F'; // width 8 million
    Decode(bmp, false);
    std::string dds = DdsArgb(Pixels4x4(), 4, 4);
    // The header now asks for 64 rows of 4 pixels at 4 bytes, 1024 bytes in all, while the file
    // holds 64.
    dds[12] = '\x40'; // height 64: more pixels than the file holds
    Decode(dds, false);
    plat::ImageLimits small;
    // The file is valid, but its 16 pixels exceed this limit. The PNG decoder is called directly
    // below in order to pass the limits.
    small.maxPixels = 8;
    plat::DecodedImage image;
    std::string error;
    const std::string png = Png(Pixels4x4(), 4, 4, PNG_COLOR_TYPE_RGB);
    EXPECT_FALSE(
        plat::DecodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), image, error, small));
    EXPECT_NE(error.find("too large"), std::string::npos);
    Decode("not an image at all", false);
}

// Textures from files on the null device.
class ImageTextureTest : public ::testing::Test {
protected:
    // Checks the result code against the expected one without stopping the test. The texture can
    // be null afterwards, so callers that expect success test the pointer before using it.
    std::unique_ptr<plat::GfxTexture> Make(const std::string& file, const plat::GfxImageLoad& load,
                                           plat::HResult expect = plat::kOk) {
        std::unique_ptr<plat::GfxTexture> texture;
        std::string error;
        EXPECT_EQ(device.CreateTextureFromFileInMemory(file.data(), file.size(), load, texture, &error),
                  expect)
            << error;
        return texture;
    }
    // The framework builds a new fixture for each test, so no textures or state carry over.
    // Textures held by a test body are gone before the device is destroyed.
    plat::NullDevice device{plat::GfxCreateParams{64, 64}};
};

TEST_F(ImageTextureTest, TheColourKeyBecomesTransparentBlackInEveryFormat) {
    const std::vector<uint32_t> px = Pixels4x4();
    const std::string files[] = {Bmp(px, 4, 4, BmpKind::Rgb24),     Bmp(px, 4, 4, BmpKind::Rle8),
                                 Tga(px, 4, 4, 2, 24, false, 0),    Tga(px, 4, 4, 9, 24, true, 0),
                                 Tga(px, 4, 4, 2, 16, false, 0),    DdsArgb(px, 4, 4),
                                 Png(px, 4, 4, PNG_COLOR_TYPE_RGB), Png(px, 4, 4, PNG_COLOR_TYPE_PALETTE)};
    plat::GfxImageLoad load;
    load.mipLevels = 1;
    load.colourKey = kKey;
    for (const std::string& file : files) {
        auto texture = Make(file, load);
        ASSERT_NE(texture, nullptr);
        std::vector<uint32_t> expect = px;
        // Texel 6 is the one expected to match the key. It has to become 0 as a whole, not just
        // lose its alpha, and the other fifteen texels must stay unchanged.
        expect[6] = 0;
        EXPECT_EQ(texture->ReadPixels(), expect);
    }
    // A flat JPEG keyed by its own decoded colour goes transparent.
    const std::string jpeg = Jpeg(std::vector<uint32_t>(16, 0xFF3080C0u), 4, 4, false);
    auto decoded = Make(jpeg, plat::GfxImageLoad{});
    ASSERT_NE(decoded, nullptr);
    // JPEG may move the colour by a few steps, so the key is read back from the first, unkeyed
    // texture. The written colour 0xFF3080C0 might not match any decoded pixel.
    load.colourKey = decoded->ReadPixels()[0];
    EXPECT_EQ(Make(jpeg, load)->ReadPixels()[0], 0u);
}

TEST_F(ImageTextureTest, MipLevelsAndFilters) {
    // 32 x 32: chain of 6; the lower levels average 2 x 2 (box) or take the
    // first texel (point).
    std::vector<uint32_t> px(32 * 32);
    // Columns alternate between black and white, so every 2 x 2 block holds two of each. The box
    // average is 510 / 4 = 127.5, expected as 0x80, while a point filter meets only the black even
    // columns.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            px[static_cast<size_t>(y * 32 + x)] = (x % 2 == 0) ? 0xFF000000u : 0xFFFFFFFFu;
    const std::string file = Tga(px, 32, 32, 2, 32, true, 8);
    // The full chain has the sides 32, 16, 8, 4, 2 and 1, six levels. Both 0 and the default value
    // ask for all of them, smaller counts are taken as given, and 9 is held to 6.
    const struct {
        uint32_t asked;
        int levels;
    } cases[] = {{plat::kGfxDefault, 6}, {0, 6}, {1, 1}, {4, 4}, {5, 5}, {9, 6}};
    for (const auto& c : cases) {
        plat::GfxImageLoad load;
        load.mipLevels = c.asked;
        auto texture = Make(file, load);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->LevelCount(), c.levels) << c.asked;
    }
    plat::GfxImageLoad load;
    // Two levels are enough to have level 1, of 16 x 16 texels, which is the first one the mip
    // filter makes.
    load.mipLevels = 2;
    load.mipFilter = plat::kImageFilterBox;
    auto box = Make(file, load);
    EXPECT_EQ(box->ReadPixels(1), std::vector<uint32_t>(16 * 16, 0xFF808080u));
    load.mipFilter = plat::kImageFilterPoint;
    auto point = Make(file, load);
    EXPECT_EQ(point->ReadPixels(1), std::vector<uint32_t>(16 * 16, 0xFF000000u));
    // A size asked for other than the file's resizes.
    load.width = 8;
    load.height = 16;
    load.filter = plat::kImageFilterPoint;
    auto resized = Make(file, load);
    EXPECT_EQ(resized->Width(), 8);
    EXPECT_EQ(resized->Height(), 16);
}

TEST_F(ImageTextureTest, TheAskedFormatDecidesWhatAlphaSurvives) {
    const std::vector<uint32_t> alpha = Pixels4x4Alpha(); // texel 0 half, 5 clear, 15 quarter
    const std::string file = Tga(alpha, 4, 4, 2, 32, true, 8);
    const struct {
        plat::GfxFormat format;
        // With one alpha bit 0x80 becomes 0xFF and 0x40 becomes 0, and A1R5G5B5 keeps the white
        // under it while Dxt1 turns it into black. With four bits 0x80 rounds to 8 and widens to
        // 0x88, and 0x40 rounds to 4 and gives 0x44.
        uint32_t texel0, texel5, texel15;
    } cases[] = {
        {plat::GfxFormat::Unknown, 0x80FF0000u, 0x00000000u, 0x40FFFFFFu},
        {plat::GfxFormat::Dxt5, 0x80FF0000u, 0x00000000u, 0x40FFFFFFu},
        {plat::GfxFormat::X8R8G8B8, 0xFFFF0000u, 0xFF000000u, 0xFFFFFFFFu},
        {plat::GfxFormat::A1R5G5B5, 0xFFFF0000u, 0x00000000u, 0x00FFFFFFu},
        {plat::GfxFormat::Dxt1, 0xFFFF0000u, 0x00000000u, 0x00000000u},
        {plat::GfxFormat::A4R4G4B4, 0x88FF0000u, 0x00000000u, 0x44FFFFFFu},
    };
    for (const auto& c : cases) {
        plat::GfxImageLoad load;
        // Unknown leaves the choice to the file, whose 32-bit layout keeps every alpha value.
        load.format = c.format;
        auto texture = Make(file, load);
        ASSERT_NE(texture, nullptr);
        const std::vector<uint32_t> p = texture->ReadPixels();
        EXPECT_EQ(p[0], c.texel0) << static_cast<uint32_t>(c.format);
        EXPECT_EQ(p[5], c.texel5) << static_cast<uint32_t>(c.format);
        EXPECT_EQ(p[15], c.texel15) << static_cast<uint32_t>(c.format);
        // Whatever format is asked for, the texture itself is 32-bit. The asked format only limits
        // the values stored in it.
        EXPECT_EQ(texture->Format(), plat::GfxFormat::A8R8G8B8);
    }
    Make("garbage", plat::GfxImageLoad{}, plat::kFail);
    // Empty input counts as a bad argument, unlike bytes that cannot be recognised, which are a
    // plain failure.
    Make("", plat::GfxImageLoad{}, plat::kInvalidArg);
}

} // namespace

namespace {

// Files written by other tools (tests/platform/images, made by its
// make-fixtures.py with ImageMagick and Pillow): every one decodes, and so
// does the texture made in the file's own format, to the pixels the tools
// read, within the listed tolerance per channel.
struct ForeignFile {
    std::string name;
    // The tolerance is the largest difference allowed in a channel, so 0 asks for exact pixels.
    int width = 0, height = 0, tolerance = 0;
};

// A file that cannot be opened gives an empty string and no error, so the callers have to notice
// missing files themselves. Binary mode keeps line-end bytes in image data unchanged.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each line holds a name, width, height and tolerance separated by white space, so a name cannot
// contain a space. A missing list gives an empty vector.
std::vector<ForeignFile> ForeignFiles(const std::string& folder) {
    std::vector<ForeignFile> files;
    std::istringstream list(ReadBytes(folder + "/fixtures.txt"));
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        ForeignFile f;
        std::istringstream(line) >> f.name >> f.width >> f.height >> f.tolerance;
        files.push_back(f);
    }
    return files;
}

// The first pixel that differs by more than the tolerance ("" when none);
// the colour of a pixel transparent in both does not count.
std::string FirstDifference(const std::vector<uint32_t>& got, const std::string& rgba, int width,
                            int tolerance) {
    // Four bytes belong to each pixel. Returning here also keeps the loop from reading past the
    // end of a shorter reference file.
    if (got.size() * 4 != rgba.size())
        return "size " + std::to_string(got.size()) + " for " + std::to_string(rgba.size() / 4);
    for (size_t i = 0; i < got.size(); ++i) {
        const auto* e = reinterpret_cast<const uint8_t*>(rgba.data() + 4 * i);
        // The reference stores red, green, blue, alpha, while pixels are numbers with alpha on
        // top: bytes 12 34 56 FF become 0xFF123456. The unsigned view matters because a plain char
        // can be negative.
        const uint32_t want = uint32_t{e[3]} << 24 | uint32_t{e[0]} << 16 | uint32_t{e[1]} << 8 | e[2];
        // Both alphas must be exactly 0. A pixel with alpha 0 on one side and 1 on the other still
        // has its colour compared.
        if (A(got[i]) == 0 && e[3] == 0)
            continue;
        // The channels are compared one at a time, in the order blue, green, red, alpha. The casts
        // to int let the difference go negative before abs; an unsigned subtraction would wrap to
        // a huge number.
        for (int shift = 0; shift < 32; shift += 8) {
            if (std::abs(static_cast<int>((got[i] >> shift) & 0xFF) -
                         static_cast<int>((want >> shift) & 0xFF)) > tolerance) {
                char text[96];
                // The position is given as column and row: index 9 in an image 4 wide is pixel (1,
                // 2).
                std::snprintf(text, sizeof(text), "pixel (%zu, %zu): %08X for %08X",
                              i % static_cast<size_t>(width), i / static_cast<size_t>(width), got[i], want);
                return text;
            }
        }
    }
    return "";
}

TEST(ImageDecode, FilesOfOtherToolsGiveTheirPixels) {
    // The folder is built from a path fixed at compile time, so the test does not depend on the
    // directory it is started from.
    const std::string folder = std::string(VERHOLT_SOURCE_DIR) + "/tests/platform/images";
    const std::vector<ForeignFile> files = ForeignFiles(folder);
    // Without a minimum, a missing or empty list would make the loop run zero times and the test
    // pass.
    ASSERT_GE(files.size(), 40u);
    plat::NullDevice device{plat::GfxCreateParams{64, 64}};
    for (const ForeignFile& f : files) {
        const std::string file = ReadBytes(folder + "/" + f.name);
        const std::string rgba = ReadBytes(folder + "/" + f.name + ".rgba");
        ASSERT_FALSE(file.empty()) << f.name;
        plat::DecodedImage image;
        std::string error;
        ASSERT_TRUE(
            plat::DecodeImage(reinterpret_cast<const uint8_t*>(file.data()), file.size(), image, error))
            << f.name << ": " << error;
        EXPECT_EQ(image.width, f.width) << f.name;
        EXPECT_EQ(image.height, f.height) << f.name;
        // The helper's text is compared with an empty string so that a failure prints the first
        // differing pixel. A missing reference file shows up here too, as a size difference.
        EXPECT_EQ(FirstDifference(image.levels[0], rgba, f.width, f.tolerance), "") << f.name << " decoded";
        // The texture keeps what its format (the file's) can hold: all of it.
        std::unique_ptr<plat::GfxTexture> texture;
        // The default load names no format, size or key, so the texture is held to the same
        // reference and tolerance as the decoded image.
        ASSERT_EQ(device.CreateTextureFromFileInMemory(file.data(), file.size(), plat::GfxImageLoad{},
                                                       texture, &error),
                  plat::kOk)
            << f.name << ": " << error;
        ASSERT_EQ(texture->LevelWidth(0), f.width) << f.name;
        EXPECT_EQ(FirstDifference(texture->ReadPixels(), rgba, f.width, f.tolerance), "")
            << f.name << " as a texture";
    }
}

} // namespace
