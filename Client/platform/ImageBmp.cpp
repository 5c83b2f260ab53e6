// Windows bitmaps: core and info headers up to version 5; 1, 4, 8 bits with a
// palette (also RLE4 and RLE8), 16 and 32 bits plain or with bit fields, 24
// bits; bottom-up and top-down rows.
#include "platform/Image.h"
#include "platform/ImageBytes.h"

#include <algorithm>

namespace plat {
namespace {

// The compression numbers of the info header. A core header has no such field, so its bitmaps stay
// at kRgb.
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

// Expands RLE4 or RLE8 data into one palette index per pixel (rows bottom-up
// as stored). Pixels the data skips keep index 0.
bool DecodeRle(ImageBytes& in, int width, int height, bool bFour, std::vector<uint8_t>& indices) {
    indices.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    int64_t x = 0, y = 0;
    auto put = [&](uint8_t index) {
        // Pixels beyond the right edge or the last row are dropped while x still advances, so an
        // overlong run cannot write outside indices. Neither x nor y ever goes negative, so the
        // upper bounds are enough.
        if (x < width && y < height)
            indices[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = index;
        ++x;
    };
    // Each pass consumes at least two bytes or returns, so the loop ends even on hostile data.
    // Reaching the last row's end of line finishes the image without an end of bitmap code.
    while (y < height) {
        if (!in.Has(2))
            return false;
        const uint8_t count = in.U8(), value = in.U8();
        if (count > 0) {
            // In RLE4 the two nibbles of the value alternate, high one first: count 5 with value
            // 0x3A gives 3, A, 3, A, 3.
            for (int i = 0; i < count; ++i)
                put(bFour ? static_cast<uint8_t>(i % 2 == 0 ? value >> 4 : value & 0xF) : value);
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++y;
            break;
        case 1: // end of bitmap
            return true;
        case 2: { // delta
            if (!in.Has(2))
                return false;
            // The two bytes are unsigned distances from the current position, right and then
            // onward in stored rows. Nothing is written on the way, which leaves index 0 there.
            x += in.U8();
            y += in.U8();
            break;
        }
        default: { // a run of literal pixels, padded to a 16-bit boundary
            const int n = value;
            // Five RLE4 pixels take 3 bytes and one of padding, 4 in all; five RLE8 pixels take 5
            // and one, 6 in all. Both the length check and the skip must count the padding, or the
            // next code would be read from the wrong byte.
            const int bytes = bFour ? (n + 1) / 2 : n;
            if (!in.Has(static_cast<uint64_t>(bytes + (bytes & 1))))
                return false;
            for (int i = 0; i < n; ++i) {
                const uint8_t b = in.Here()[bFour ? i / 2 : i];
                put(bFour ? static_cast<uint8_t>(i % 2 == 0 ? b >> 4 : b & 0xF) : b);
            }
            in.Skip(static_cast<uint64_t>(bytes + (bytes & 1)));
            break;
        }
        }
    }
    return true;
}

} // namespace

// Reads the headers, settles size and layout, loads the palette, then fills rows either from
// DecodeRle's indices or straight from the stored rows. Each stage checks its own bytes before
// using them, and out is written only near the end.
bool DecodeBmp(const uint8_t* data, size_t size, DecodedImage& out, std::string& error,
               const ImageLimits& limits) {
    ImageBytes in(data, size);
    // The letters BM read as a little-endian number.
    if (in.U16() != 0x4D42) {
        error = "no bitmap signature";
        return false;
    }
    // Passes the file size and the two reserved fields, which are not used.
    in.Skip(8);
    const uint32_t pixelOffset = in.U32();
    const uint32_t headerSize = in.U32();
    int64_t width = 0, height = 0;
    uint32_t bpp = 0, compression = kRgb, paletteUsed = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    bool bMasks = false;
    if (headerSize == 12) {
        width = in.U16();
        height = static_cast<int16_t>(in.U16());
        in.U16();
        bpp = in.U16();
    } else if (headerSize >= 40 && headerSize <= 124) {
        width = in.I32();
        height = in.I32();
        in.U16();
        bpp = in.U16();
        compression = in.U32();
        in.Skip(12);
        paletteUsed = in.U32();
        in.U32();
        // From 52 bytes on the header holds red, green and blue masks, and from 56 bytes an alpha
        // mask too.
        if (headerSize >= 52) { // the masks are part of the header
            for (int i = 0; i < (headerSize >= 56 ? 4 : 3); ++i)
                masks[i] = in.U32();
            bMasks = true;
        }
        // 14 is the size of the file header. What follows the info header starts here: separate
        // masks for a 40-byte header with bit fields, otherwise the palette if there is one.
        in.Seek(14 + uint64_t{headerSize});
        if (headerSize == 40 && (compression == kBitFields || compression == kAlphaBitFields)) {
            for (int i = 0; i < (compression == kAlphaBitFields ? 4 : 3); ++i)
                masks[i] = in.U32();
            bMasks = true;
        }
    } else {
        error = "unknown bitmap header of " + std::to_string(headerSize) + " bytes";
        return false;
    }
    // One check covers all the header reads above, so no field may be relied on before it.
    if (!in.Ok()) {
        error = "truncated bitmap header";
        return false;
    }
    // A negative height marks rows stored from the top. The value is held in 64 bits, so even the
    // lowest 32-bit height can be negated.
    const bool bTopDown = height < 0;
    if (bTopDown)
        height = -height;
    if (!ImageSizeAllowed(width, height, limits, error))
        return false;
    const bool bPaletted = bpp == 1 || bpp == 4 || bpp == 8;
    const bool bRle = compression == kRle8 || compression == kRle4;
    // Run-length data must match its depth, and bit fields go only with 16 or 32 bits.
    if (!(bPaletted || bpp == 16 || bpp == 24 || bpp == 32) ||
        !(compression == kRgb || (compression == kRle8 && bpp == 8) || (compression == kRle4 && bpp == 4) ||
          ((compression == kBitFields || compression == kAlphaBitFields) && (bpp == 16 || bpp == 32)))) {
        error = "unsupported bitmap of " + std::to_string(bpp) + " bits, compression " +
                std::to_string(compression);
        return false;
    }

    std::vector<uint32_t> palette;
    if (bPaletted) {
        // The table always gets a slot for every index the depth can express, 16 for 4 bits, so
        // the lookups below need no bounds check even when the file supplies fewer colours.
        const uint32_t maxEntries = 1u << bpp;
        const uint32_t entries = paletteUsed == 0 ? maxEntries : std::min(paletteUsed, maxEntries);
        // Core headers store three bytes a colour, the others four, of which the last is read and
        // ignored.
        const uint32_t entrySize = headerSize == 12 ? 3 : 4;
        if (!in.Has(uint64_t{entries} * entrySize)) {
            error = "truncated bitmap palette";
            return false;
        }
        palette.resize(maxEntries, 0xFF000000u); // indices past the palette are black
        for (uint32_t i = 0; i < entries; ++i) {
            const uint8_t b = in.U8(), g = in.U8(), r = in.U8();
            if (entrySize == 4)
                in.U8();
            palette[i] = Argb(0xFF, r, g, b);
        }
    }

    const int w = static_cast<int>(width), h = static_cast<int>(height);
    // The image is allocated only once its data has been found long enough.
    std::vector<uint32_t> pixels;
    // Must run before row is used, since row points into pixels.
    auto allocate = [&] { pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0); };
    auto row = [&](int y) { // stored row y -> image row
        // With h = 3 and rows stored from the bottom, stored row 0 lands in image row 2.
        const int imageRow = bTopDown ? y : h - 1 - y;
        return pixels.data() + static_cast<size_t>(imageRow) * static_cast<size_t>(w);
    };
    if (!in.Seek(pixelOffset)) {
        error = "bitmap pixels lie past the end of the file";
        return false;
    }

    if (bRle) {
        std::vector<uint8_t> indices;
        if (!DecodeRle(in, w, h, compression == kRle4, indices)) {
            error = "truncated bitmap RLE data";
            return false;
        }
        allocate();
        for (int y = 0; y < h; ++y) {
            uint32_t* dst = row(y);
            for (int x = 0; x < w; ++x)
                dst[x] = palette[indices[static_cast<size_t>(y) * static_cast<size_t>(w) +
                                         static_cast<size_t>(x)]];
        }
        out.format = ImagePixelFormat::P8;
    } else {
        // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, so (120 + 31) / 32 = 4
        // words, or 16 bytes, of which 15 hold pixels.
        const uint64_t stride = ((uint64_t{bpp} * static_cast<uint64_t>(w) + 31) / 32) * 4;
        // The last row may lack its padding, so it is counted by its pixel bytes alone: two such
        // rows need 16 + 15 = 31 bytes.
        if (!in.Has(stride * static_cast<uint64_t>(h - 1) +
                    (uint64_t{bpp} * static_cast<uint64_t>(w) + 7) / 8)) {
            error = "truncated bitmap pixels";
            return false;
        }
        allocate();
        // Masks carried by a longer header are ignored when the compression is kRgb.
        if (!bMasks || compression == kRgb) {
            // Plain 16 and 32 bits have fixed layouts without alpha.
            if (bpp == 16) {
                masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F, masks[3] = 0;
            } else if (bpp == 32) {
                masks[0] = 0x00FF0000, masks[1] = 0x0000FF00, masks[2] = 0x000000FF, masks[3] = 0;
            }
        }
        // Built after the defaults are filled in, as they depend on the final masks. Only the 16
        // and 32 bit cases read them.
        const MaskChannel mr(masks[0]), mg(masks[1]), mb(masks[2]), ma(masks[3], 0xFF);
        const uint8_t* base = in.Here();
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = base + stride * static_cast<uint64_t>(y);
            uint32_t* dst = row(y);
            for (int x = 0; x < w; ++x) {
                switch (bpp) {
                case 1:
                    // The leftmost pixel sits in the highest bit: x = 10 reads byte 1, shifted
                    // down by 7 - 2 = 5.
                    dst[x] = palette[(src[x / 8] >> (7 - x % 8)) & 1];
                    break;
                case 4:
                    dst[x] = palette[(src[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF];
                    break;
                case 8:
                    dst[x] = palette[src[x]];
                    break;
                case 24:
                    // Bytes are stored blue, green, red.
                    dst[x] = Argb(0xFF, src[x * 3 + 2], src[x * 3 + 1], src[x * 3]);
                    break;
                case 16: {
                    const uint32_t p = static_cast<uint32_t>(src[x * 2] | src[x * 2 + 1] << 8);
                    dst[x] = Argb(ma.Get(p), mr.Get(p), mg.Get(p), mb.Get(p));
                    break;
                }
                default: {
                    const uint8_t* q = src + x * 4;
                    // Assembled byte by byte, so neither the alignment of src nor the machine's
                    // byte order matters.
                    const uint32_t p =
                        uint32_t{q[0]} | uint32_t{q[1]} << 8 | uint32_t{q[2]} << 16 | uint32_t{q[3]} << 24;
                    dst[x] = Argb(ma.Get(p), mr.Get(p), mg.Get(p), mb.Get(p));
                    break;
                }
                }
            }
        }
        switch (bpp) {
        case 16:
        case 32:
            // The format follows from the masks actually used, including the defaults set above.
            out.format = PackedPixelFormat(bpp, masks);
            break;
        case 24:
            out.format = ImagePixelFormat::R8G8B8;
            break;
        default:
            out.format = ImagePixelFormat::P8;
            break;
        }
    }
    out.type = ImageFileType::Bmp;
    out.width = w;
    out.height = h;
    out.levels.clear();
    out.levels.push_back(std::move(pixels));
    return true;
}

} // namespace plat
