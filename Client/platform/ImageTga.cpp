// Truevision images: colour-mapped (8 or 16-bit indices into a 15, 16, 24 or
// 32-bit map), true colour (15, 16, 24, 32 bits) and grey (8 bits, or 16 with
// alpha), each plain or run-length encoded; rows from the bottom or the top,
// pixels from the left or the right.
#include "platform/Image.h"
#include "platform/ImageBytes.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace plat {
namespace {

// One stored colour of `bits` bits (15, 16, 24, 32) as a pixel.
uint32_t TrueColour(const uint8_t* p, int bits, bool bAlpha) {
    // The 15 and 16-bit forms share the layout of five bits per channel with red on top; the
    // others are stored as B, G, R and, at 32 bits, A.
    switch (bits) {
    case 15:
    case 16: {
        const uint32_t v = static_cast<uint32_t>(p[0] | p[1] << 8);
        // Repeats the top bits at the bottom so that 31 becomes 255; 10 becomes 80 | 2 = 82.
        const auto c5 = [](uint32_t x) { return static_cast<uint8_t>((x << 3) | (x >> 2)); };
        // The single alpha bit means fully opaque or fully transparent. It counts only at 16 bits
        // and when the header announces alpha; otherwise the colour is opaque.
        const uint8_t a = (bits == 16 && bAlpha) ? ((v & 0x8000) ? 0xFF : 0) : 0xFF;
        return Argb(a, c5((v >> 10) & 0x1F), c5((v >> 5) & 0x1F), c5(v & 0x1F));
    }
    case 24:
        return Argb(0xFF, p[2], p[1], p[0]);
    default:
        return Argb(bAlpha ? p[3] : 0xFF, p[2], p[1], p[0]);
    }
}

} // namespace

// Checks the header, reads the colour map, decodes the pixels in file order and then turns them
// the right way round. out is written only at the end, so a failure leaves it as it was.
bool DecodeTga(const uint8_t* data, size_t size, DecodedImage& out, std::string& error,
               const ImageLimits& limits) {
    ImageBytes in(data, size);
    // The 18 header bytes are read in file order, and this order must stay. Reads past the end
    // yield zeros, so the single check after the last field is enough.
    const uint8_t idLength = in.U8(), mapType = in.U8(), imageType = in.U8();
    const uint16_t mapFirst = in.U16(), mapLength = in.U16();
    const uint8_t mapBits = in.U8();
    in.Skip(4); // origin
    const int width = in.U16(), height = in.U16();
    const int depth = in.U8();
    const uint8_t descriptor = in.U8();
    if (!in.Ok()) {
        error = "truncated targa header";
        return false;
    }
    // Bit 3 marks run-length encoding and the rest gives the kind: type 10 is encoded true colour,
    // type 2 the same stored plainly.
    const bool bRle = (imageType & 8) != 0;
    const int kind = imageType & ~8; // 1 colour-mapped, 2 true colour, 3 grey
    // Only whether this count is zero matters below, not its size.
    const int alphaBits = descriptor & 0x0F;
    bool bValid = mapType <= 1 && (kind == 1 || kind == 2 || kind == 3) && imageType <= 11;
    if (kind == 1)
        bValid = bValid && mapType == 1 && (depth == 8 || depth == 16);
    if (kind == 2)
        bValid = bValid && (depth == 15 || depth == 16 || depth == 24 || depth == 32);
    if (kind == 3)
        bValid = bValid && (depth == 8 || depth == 16);
    // A map is checked for the other kinds too, because one that is present gets read in order to
    // reach the pixels behind it.
    if (mapType == 1)
        bValid = bValid && (mapBits == 15 || mapBits == 16 || mapBits == 24 || mapBits == 32);
    if (!bValid) {
        error = "unsupported targa image type " + std::to_string(imageType) + " of " + std::to_string(depth) +
                " bits";
        return false;
    }
    if (!ImageSizeAllowed(width, height, limits, error))
        return false;

    // The identification field lies between the header and the map. Should its length reach past
    // the end, the reader fails and the Has checks below refuse the file.
    in.Skip(idLength);
    std::vector<uint32_t> map;
    if (mapType == 1) {
        // Rounds up to whole bytes, so a 15-bit entry takes 2.
        const int entryBytes = (mapBits + 7) / 8;
        if (!in.Has(uint64_t{mapLength} * static_cast<uint64_t>(entryBytes))) {
            error = "truncated targa colour map";
            return false;
        }
        map.resize(mapLength);
        for (uint32_t i = 0; i < mapLength; ++i)
            map[i] = TrueColour(in.Here() + i * static_cast<uint32_t>(entryBytes), mapBits, alphaBits > 0);
        in.Skip(uint64_t{mapLength} * static_cast<uint64_t>(entryBytes));
    }

    const int pixelBytes = (depth + 7) / 8;
    const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // Each stored pixel or packet makes at most 128 pixels: a file too short
    // for its size fails before the image is allocated.
    const uint64_t need = bRle ? (count + 127) / 128 * static_cast<uint64_t>(1 + pixelBytes)
                               : count * static_cast<uint64_t>(pixelBytes);
    // For plain images this is the exact size, so the loops for them need no further checks. For
    // encoded ones it is only a lower bound: 640 by 480 at 24 bits needs at least 2400 packets of
    // 4 bytes, 9600 in all.
    if (!in.Has(need)) {
        error = "truncated targa pixels";
        return false;
    }

    // Converts one stored pixel; the caller must have made sure that pixelBytes bytes can be read
    // at p.
    auto convert = [&](const uint8_t* p) -> uint32_t {
        if (kind == 1) {
            const uint32_t index = depth == 8 ? p[0] : static_cast<uint32_t>(p[0] | p[1] << 8);
            // The map holds only the entries from mapFirst on. With mapFirst 16, index 20 is entry
            // 4, while index 10 gives -6, which needs the signed type. Indices outside the map
            // become opaque black.
            const int64_t entry = static_cast<int64_t>(index) - mapFirst;
            return entry >= 0 && entry < static_cast<int64_t>(map.size()) ? map[static_cast<size_t>(entry)]
                                                                          : 0xFF000000u;
        }
        if (kind == 3)
            return Argb(depth == 16 ? p[1] : 0xFF, p[0], p[0], p[0]);
        // 32 bits keep their alpha when the header counts alpha bits; 16 bits
        // use their top bit then.
        return TrueColour(p, depth, alphaBits > 0);
    };

    // Decoded in file order, then turned into rows top-down, pixels left to
    // right in place.
    std::vector<uint32_t> pixels(count);
    uint32_t* const px = pixels.data();
    if (!bRle) {
        const uint8_t* p = in.Here();
        if (kind == 2 && depth == 32 && std::endian::native == std::endian::little) {
            // Stored as B, G, R, A: the pixel's own little-endian word.
            std::memcpy(px, p, static_cast<size_t>(count) * 4);
            // Without announced alpha bits the fourth byte is not taken as alpha, and the pixels
            // are made opaque.
            if (alphaBits == 0)
                for (uint32_t *q = px, *end = px + count; q != end; ++q)
                    *q |= 0xFF000000u;
        } else if (kind == 2 && depth == 24) {
            for (uint32_t *q = px, *end = px + count; q != end; ++q, p += 3)
                *q = Argb(0xFF, p[2], p[1], p[0]);
        } else {
            for (uint64_t i = 0; i < count; ++i, p += pixelBytes)
                px[i] = convert(p);
        }
    } else {
        uint64_t i = 0;
        while (i < count) {
            // Both kinds of packet hold a header and at least one pixel, so a repeated pixel needs
            // no second check.
            if (!in.Has(1 + static_cast<uint64_t>(pixelBytes))) {
                error = "truncated targa run";
                return false;
            }
            const uint8_t header = in.U8();
            // The low 7 bits store the length less one, so a packet covers 1 to 128 pixels. 0x83
            // repeats one pixel 4 times; 0x03 is followed by 4 separate ones.
            const uint64_t n = (header & 0x7F) + 1u;
            if (header & 0x80) {
                const uint32_t c = convert(in.Here());
                in.Skip(static_cast<uint64_t>(pixelBytes));
                // A last packet may be longer than the image has room for; the excess is cut off.
                // Packets may also run across row ends, since i counts through the whole image.
                const uint64_t end = std::min(count, i + n);
                std::fill(px + i, px + end, c);
                i = end;
            } else {
                // The whole packet must be present, even where its end is then cut off.
                if (!in.Has(n * static_cast<uint64_t>(pixelBytes))) {
                    error = "truncated targa run";
                    return false;
                }
                const uint8_t* p = in.Here();
                const uint64_t end = std::min(count, i + n);
                for (; i < end; ++i, p += pixelBytes)
                    px[i] = convert(p);
                in.Skip(n * static_cast<uint64_t>(pixelBytes));
            }
        }
    }

    const bool bTop = (descriptor & 0x20) != 0, bRightToLeft = (descriptor & 0x10) != 0;
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    // Rows stored from the bottom are swapped in pairs up to the middle; with an odd height the
    // middle row stays in place.
    if (!bTop)
        for (size_t y = 0; y < h / 2; ++y)
            std::swap_ranges(px + y * w, px + (y + 1) * w, px + (h - 1 - y) * w);
    // Mirrors each row by itself, so it doesn't matter whether the rows have been swapped before.
    if (bRightToLeft)
        for (size_t y = 0; y < h; ++y)
            std::reverse(px + y * w, px + (y + 1) * w);

    // Names the layout stored in the file; the pixels themselves are already 32-bit colours, also
    // for P8.
    switch (kind) {
    case 1:
        out.format = ImagePixelFormat::P8;
        break;
    case 3:
        out.format = depth == 16 ? ImagePixelFormat::A8L8 : ImagePixelFormat::L8;
        break;
    default:
        if (depth == 32)
            out.format = alphaBits > 0 ? ImagePixelFormat::A8R8G8B8 : ImagePixelFormat::X8R8G8B8;
        else if (depth == 24)
            out.format = ImagePixelFormat::R8G8B8;
        else
            out.format =
                (depth == 16 && alphaBits > 0) ? ImagePixelFormat::A1R5G5B5 : ImagePixelFormat::X1R5G5B5;
        break;
    }
    out.type = ImageFileType::Tga;
    out.width = width;
    out.height = height;
    out.levels.clear();
    out.levels.push_back(std::move(pixels));
    return true;
}

} // namespace plat
