// DirectDraw surfaces: 2D textures, uncompressed (8, 16, 24 and 32-bit
// colour with or without alpha, luminance of 4 and 8 bits with or without
// alpha, 8-bit alpha, 8-bit palette indices with or without 8-bit alpha) or
// compressed (DXT1, DXT2/3, DXT4/5), with the mip levels the file holds.
// Other layouts (floating point, YUV, bump maps, other compressions, masks
// that are not one run of bits) are refused with the reason.
#include "platform/Image.h"
#include "platform/ImageBytes.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace plat {
namespace {

// Turns a surface file held in memory into 32-bit ARGB pixels, one vector for each mip level.
// DecodeDds reads the header in strict file order through ImageBytes, settles the pixel layout and
// refuses what it can't read before it allocates any pixels. Block-compressed levels then go
// through DecodeBlocks, which builds 4 by 4 tiles with ColourBlock and adds the alpha, while other
// layouts are taken apart pixel by pixel with the palette or the channel masks. The reported
// format names the layout in the file, not that of the decoded pixels.
constexpr uint32_t kCapsMipCount = 0x20000;
constexpr uint32_t kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCc = 0x4, kPfPalette8 = 0x20, kPfRgb = 0x40,
                   kPfLuminance = 0x20000;
constexpr uint32_t kCaps2CubeOrVolume = 0x200 | 0x200000;

// Widens 5 and 6-bit channels to 8 bits by repeating their top bits at the bottom, so that the
// largest value reaches 255: red 31 gives 248 | 7 = 255, and green 32 gives 128 | 2 = 130. A plain
// shift would leave white at 248.
uint32_t Colour565(uint16_t v) {
    const uint32_t r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
    return Argb(0xFF, static_cast<uint8_t>(r << 3 | r >> 2), static_cast<uint8_t>(g << 2 | g >> 4),
                static_cast<uint8_t>(b << 3 | b >> 2));
}

// Blends two colours channel by channel and always returns full alpha; callers replace it where
// the block stores its own. The weights must add up to div, or a channel could spill into the next
// one. Division rounds down: 255 and 0 with weights 2 and 1 over 3 give 170, with equal weights
// over 2 they give 127.
uint32_t Mix(uint32_t a, uint32_t b, int wa, int wb, int div) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= static_cast<uint32_t>((ca * wa + cb * wb) / div) << shift;
    }
    return out;
}

// The 16 colours of a colour block; bThree allows the three-colour mode with
// transparent black (DXT1 only).
void ColourBlock(const uint8_t* p, bool bThree, uint32_t out[16]) {
    const uint16_t c0 = static_cast<uint16_t>(p[0] | p[1] << 8), c1 = static_cast<uint16_t>(p[2] | p[3] << 8);
    uint32_t palette[4] = {Colour565(c0), Colour565(c1), 0, 0};
    // The order of the two stored colours selects the mode. Equal colours count as three-colour
    // mode when bThree is set. The comparison uses the raw 16-bit values, so it has to be made on
    // c0 and c1, not on the widened colours.
    if (c0 > c1 || !bThree) {
        palette[2] = Mix(palette[0], palette[1], 2, 1, 3);
        palette[3] = Mix(palette[0], palette[1], 1, 2, 3);
    } else {
        palette[2] = Mix(palette[0], palette[1], 1, 1, 2);
        palette[3] = 0; // transparent black
    }
    // Two bits select the colour of each pixel, lowest bits first, left to right and top to
    // bottom: pixel 5 (second row, second column) uses bits 10 and 11.
    const uint32_t bits = uint32_t{p[4]} | uint32_t{p[5]} << 8 | uint32_t{p[6]} << 16 | uint32_t{p[7]} << 24;
    for (int i = 0; i < 16; ++i)
        out[i] = palette[(bits >> (2 * i)) & 3];
}

// Overwrites the alpha and keeps the colour. The value must be at most 255, since higher bits
// would be lost in the shift.
void SetAlpha(uint32_t& c, uint32_t a) {
    c = (c & 0x00FFFFFFu) | a << 24;
}

// One level of block-compressed data into pixels.
void DecodeBlocks(const uint8_t* src, int w, int h, ImagePixelFormat format, std::vector<uint32_t>& pixels) {
    // Rounds up to whole blocks, as partly covered blocks are stored in full: a width of 5 takes 2
    // blocks, and a 1 by 1 mip level still takes one.
    const int bw = (w + 3) / 4, bh = (h + 3) / 4;
    const int blockBytes = format == ImagePixelFormat::Dxt1 ? 8 : 16;
    pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    uint32_t block[16];
    for (int by = 0; by < bh; ++by) {
        for (int bx = 0; bx < bw; ++bx) {
            // Blocks lie row by row without gaps. The caller has already checked that all bw * bh
            // of them are present, so nothing is checked here.
            const uint8_t* p =
                src + (static_cast<size_t>(by) * static_cast<size_t>(bw) + static_cast<size_t>(bx)) *
                          static_cast<size_t>(blockBytes);
            if (format == ImagePixelFormat::Dxt1) {
                ColourBlock(p, true, block);
            } else {
                // The first 8 bytes hold alpha and the last 8 colour. Three-colour mode is off
                // here whatever the order of the two colours. The colours of DXT2 and DXT4 are
                // kept as stored; they are not divided by their alpha.
                ColourBlock(p + 8, false, block);
                if (format == ImagePixelFormat::Dxt2 || format == ImagePixelFormat::Dxt3) {
                    for (int i = 0; i < 16; ++i) {
                        // Four bits of alpha per pixel, the low half of each byte first.
                        // Multiplying by 17 maps 0..15 exactly onto 0..255, for example 8 to 136.
                        const uint32_t a = (p[i / 2] >> (i % 2 == 0 ? 0 : 4)) & 0xF;
                        SetAlpha(block[i], a * 17);
                    }
                } else {
                    uint32_t alpha[8] = {p[0], p[1]};
                    // Again the order of the end values selects the mode. When the first is
                    // larger, six steps are put between them: 200 and 60 give (6 * 200 + 60) / 7 =
                    // 180 as entry 2 and 80 as entry 7.
                    if (alpha[0] > alpha[1]) {
                        for (int i = 1; i < 7; ++i)
                            alpha[i + 1] = ((7 - i) * alpha[0] + i * alpha[1]) / 7;
                    } else {
                        // Otherwise there are only four steps between them, and the last two
                        // entries are fixed at fully transparent and fully opaque: 50 and 100 give
                        // 60, 70, 80 and 90 as entries 2 to 5.
                        for (int i = 1; i < 5; ++i)
                            alpha[i + 1] = ((5 - i) * alpha[0] + i * alpha[1]) / 5;
                        alpha[6] = 0;
                        alpha[7] = 255;
                    }
                    // Sixteen 3-bit indices fill 48 bits, and some cross a byte border, so the six
                    // bytes are joined into one word first.
                    uint64_t bits = 0;
                    for (int i = 0; i < 6; ++i)
                        bits |= uint64_t{p[2 + i]} << (8 * i);
                    for (int i = 0; i < 16; ++i)
                        SetAlpha(block[i], alpha[(bits >> (3 * i)) & 7]);
                }
            }
            // Blocks at the right and bottom edges can reach past the image; those pixels are
            // dropped. Without the two tests they would land in the next row or past the end of
            // the vector.
            for (int y = 0; y < 4; ++y) {
                const int py = by * 4 + y;
                if (py >= h)
                    break;
                for (int x = 0; x < 4; ++x) {
                    const int px = bx * 4 + x;
                    if (px < w)
                        pixels[static_cast<size_t>(py) * static_cast<size_t>(w) + static_cast<size_t>(px)] =
                            block[y * 4 + x];
                }
            }
        }
    }
}

} // namespace

// On failure, error holds the reason and out is unfinished: its levels may already have been
// cleared while its other fields keep their old values.
bool DecodeDds(const uint8_t* data, size_t size, DecodedImage& out, std::string& error,
               const ImageLimits& limits) {
    ImageBytes in(data, size);
    // The bytes 'D', 'D', 'S' and a space, read as a little-endian word. An empty file reads as
    // zero and is refused here too.
    if (in.U32() != 0x20534444) {
        error = "no surface signature";
        return false;
    }
    const uint32_t headerSize = in.U32();
    const uint32_t flags = in.U32();
    const uint32_t height = in.U32(), width = in.U32();
    in.Skip(8); // pitch or linear size, depth
    const uint32_t fileMips = in.U32();
    in.Skip(44);
    const uint32_t pfSize = in.U32(), pfFlags = in.U32(), fourCc = in.U32(), bitCount = in.U32();
    // A braced list is evaluated from left to right, so the masks come out in file order: red,
    // green, blue, alpha.
    const uint32_t masks[4] = {in.U32(), in.U32(), in.U32(), in.U32()};
    in.U32(); // caps
    const uint32_t caps2 = in.U32();
    // One check covers all reads above, since the reader stays failed after the first read past
    // the end. The seek then jumps over the rest of the header to byte 128, where the palette or
    // the pixels begin.
    if (!in.Ok() || !in.Seek(4 + 124) || headerSize != 124 || pfSize != 32) {
        error = "truncated or unknown surface header";
        return false;
    }
    if (caps2 & kCaps2CubeOrVolume) {
        error = "cube and volume surfaces are not 2D textures";
        return false;
    }
    if (!ImageSizeAllowed(width, height, limits, error))
        return false;

    ImagePixelFormat format = ImagePixelFormat::A8R8G8B8;
    bool bCompressed = false;
    // A fourth mask counts only when one of these flags announces alpha; otherwise its value is
    // ignored for colour and luminance.
    const bool bAlpha = (pfFlags & (kPfAlphaPixels | kPfAlpha)) != 0;
    const bool bPalette = (pfFlags & kPfPalette8) != 0 && (pfFlags & kPfFourCc) == 0;
    if (pfFlags & kPfFourCc) {
        // This relies on the Dxt enumerators having the four-character codes as their values.
        // Codes without a decoder are refused right below.
        format = static_cast<ImagePixelFormat>(fourCc);
        bCompressed = true;
        if (format != ImagePixelFormat::Dxt1 && format != ImagePixelFormat::Dxt2 &&
            format != ImagePixelFormat::Dxt3 && format != ImagePixelFormat::Dxt4 &&
            format != ImagePixelFormat::Dxt5) {
            char text[64];
            std::snprintf(text, sizeof(text), "unsupported surface format (four-character code 0x%08X)",
                          fourCc);
            error = text;
            return false;
        }
    } else if (bPalette) {
        // Indices into the 256 colours after the header; 16 bits: an alpha byte above.
        if (!(bitCount == 8 || (bitCount == 16 && bAlpha && masks[3] == 0xFF00))) {
            error = "unsupported surface palette layout";
            return false;
        }
        format = ImagePixelFormat::P8;
    } else if ((pfFlags & (kPfRgb | kPfLuminance | kPfAlpha)) == 0 ||
               !(bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32)) {
        char text[80];
        std::snprintf(text, sizeof(text), "unsupported surface pixel layout (flags 0x%X, %u bits)", pfFlags,
                      bitCount);
        error = text;
        return false;
    }
    // Each mask read is one run of bits within the pixel: a channel it
    // reads otherwise would come out wrong.
    const auto fits = [bitCount](uint32_t mask) {
        if (mask == 0)
            return true;
        // Shifted down, a single run is all ones, and adding one clears it: 0x07E0 becomes 0x3F,
        // and 0x3F & 0x40 is 0. A mask of 0x500 becomes 5, and 5 & 6 is 4, so it is refused. The
        // test for 32 bits avoids a shift by the full width, which is undefined.
        const uint32_t run = mask >> std::countr_zero(mask);
        return (run & (run + 1)) == 0 && (bitCount >= 32 || (mask >> bitCount) == 0);
    };
    if (!bCompressed && !bPalette) {
        const bool bRgb = (pfFlags & kPfRgb) != 0, bLuminance = !bRgb && (pfFlags & kPfLuminance) != 0;
        const bool bAlphaOnly = !bRgb && !bLuminance;
        // An alpha-only surface may leave its mask empty at 8 bits, because alphaOnly below then
        // takes the whole byte.
        if (!fits(masks[0]) || !fits(masks[1]) || !fits(masks[2]) || !fits(bAlpha ? masks[3] : 0) ||
            (bRgb && (masks[0] | masks[1] | masks[2]) == 0) || (bLuminance && masks[0] == 0) ||
            (bAlphaOnly && masks[3] == 0 && bitCount != 8)) {
            error = "unsupported surface channel masks";
            return false;
        }
    }
    // Missing colour channels read as 0, but missing alpha reads as 0xFF, so surfaces without
    // alpha come out opaque.
    const MaskChannel mr(masks[0]), mg(masks[1]), mb(masks[2]), ma(bAlpha ? masks[3] : 0, 0xFF);
    const MaskChannel alphaOnly(masks[3] ? masks[3] : 0xFF);
    if (!bCompressed && !bPalette) {
        if (pfFlags & kPfRgb) {
            const uint32_t used[4] = {masks[0], masks[1], masks[2], bAlpha ? masks[3] : 0};
            if (bitCount == 24)
                format = ImagePixelFormat::R8G8B8;
            else if (bitCount == 8 && !ma.Present())
                format = ImagePixelFormat::X8R8G8B8; // packed colour in a byte, kept as decoded
            else
                format = PackedPixelFormat(bitCount, used);
        } else if (pfFlags & kPfLuminance) {
            // Luminance with alpha in 8 bits (4 + 4) keeps its alpha too.
            format = ma.Present() ? ImagePixelFormat::A8L8 : ImagePixelFormat::L8;
        } else {
            format = ImagePixelFormat::A8;
        }
    }
    uint32_t palette[256] = {};
    if (bPalette) {
        if (!in.Has(sizeof(palette))) {
            error = "truncated surface palette";
            return false;
        }
        const uint8_t* p = in.Here();
        for (uint32_t& c : palette) {
            c = Argb(p[3], p[0], p[1], p[2]); // red, green, blue, flags (the alpha)
            p += 4;
        }
        in.Skip(sizeof(palette));
    }

    // As many of the file's levels as it holds, at least the first.
    uint32_t fullChain = 1;
    // Counts the halvings of the longer side down to 1: 256 by 64 has 9 levels. The cap on the
    // file's own count also keeps the level shifts below 32.
    for (uint32_t s = std::max(width, height); s > 1; s >>= 1)
        ++fullChain;
    const uint32_t wanted = (flags & kCapsMipCount) && fileMips > 1 ? std::min(fileMips, fullChain) : 1;
    const uint32_t bytesPerPixel = bitCount / 8;
    out.levels.clear();
    for (uint32_t level = 0; level < wanted; ++level) {
        // The shorter side stays at 1 once it has run out: level 7 of 256 by 64 is 2 by 1, not 2
        // by 0.
        const uint32_t w = std::max(1u, width >> level), h = std::max(1u, height >> level);
        const uint64_t levelBytes =
            bCompressed ? uint64_t{(w + 3) / 4} * ((h + 3) / 4) * (format == ImagePixelFormat::Dxt1 ? 8 : 16)
                        : uint64_t{w} * h * bytesPerPixel;
        // A file that ends early keeps the complete levels read so far; only a missing first level
        // is an error.
        if (!in.Has(levelBytes)) {
            if (level == 0) {
                error = "truncated surface pixels";
                return false;
            }
            break;
        }
        std::vector<uint32_t> pixels;
        if (bCompressed) {
            DecodeBlocks(in.Here(), static_cast<int>(w), static_cast<int>(h), format, pixels);
        } else {
            pixels.resize(static_cast<size_t>(w) * h);
            const uint8_t* p = in.Here();
            for (size_t i = 0; i < pixels.size(); ++i, p += bytesPerPixel) {
                // Joins the pixel's bytes, lowest first, into the word to which the masks apply.
                uint32_t v = 0;
                for (uint32_t b = 0; b < bytesPerPixel; ++b)
                    v |= uint32_t{p[b]} << (8 * b);
                if (bPalette) {
                    const uint32_t c = palette[v & 0xFF];
                    // With 16 bits the upper byte replaces the alpha of the palette entry: 0x8005
                    // is entry 5 with alpha 0x80.
                    pixels[i] = bitCount == 16 ? (c & 0x00FFFFFFu) | (v >> 8) << 24 : c;
                } else if (format == ImagePixelFormat::A8) {
                    pixels[i] = Argb(alphaOnly.Get(v), 0, 0, 0);
                } else if (pfFlags & kPfLuminance) {
                    const uint8_t l = mr.Get(v);
                    pixels[i] = Argb(ma.Get(v), l, l, l);
                } else {
                    pixels[i] = Argb(ma.Get(v), mr.Get(v), mg.Get(v), mb.Get(v));
                }
            }
        }
        out.levels.push_back(std::move(pixels));
        // The levels follow each other without padding, so stepping over this one leaves the
        // reader at the next.
        in.Skip(levelBytes);
    }
    out.type = ImageFileType::Dds;
    out.format = format;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    return true;
}

} // namespace plat
