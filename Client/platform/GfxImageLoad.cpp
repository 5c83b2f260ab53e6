// Textures from image files held in memory: decode, resize, colour key, mip
// chain and the alpha that the asked-for format keeps.
#include "platform/GfxDevice.h"
#include "platform/Image.h"

#include <algorithm>
#include <string>

namespace plat {
namespace {

// Shifts of 0, 8, 16 and 24 pick blue, green, red and alpha.
uint32_t Channel(uint32_t p, int shift) {
    return (p >> shift) & 0xFF;
}

// Resizes to w x h: filter none copies what overlaps (the rest is transparent
// black), point takes the nearest texel, the others blend the four nearest.
std::vector<uint32_t> Resize(const std::vector<uint32_t>& src, int sw, int sh, int w, int h,
                             uint32_t filter) {
    std::vector<uint32_t> out(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    const uint32_t kind = filter & 0xFF;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t& dst = out[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
            if (kind == kImageFilterNone) {
                if (x < sw && y < sh)
                    dst = src[static_cast<size_t>(y) * static_cast<size_t>(sw) + static_cast<size_t>(x)];
                continue;
            }
            // Texel centres are mapped onto each other, hence the two halves. Shrinking 4 texels
            // to 2 puts target 0 at 0.5 * 4 / 2 - 0.5 = 0.5, midway between source texels 0 and 1,
            // and target 1 at 2.5.
            const float fx =
                (static_cast<float>(x) + 0.5f) * static_cast<float>(sw) / static_cast<float>(w) - 0.5f;
            const float fy =
                (static_cast<float>(y) + 0.5f) * static_cast<float>(sh) / static_cast<float>(h) - 0.5f;
            if (kind == kImageFilterPoint) {
                // Adding the half back and truncating gives the source texel under the target's
                // centre: 0.5 becomes texel 1 and 2.5 becomes texel 3.
                const int nx = std::clamp(static_cast<int>(fx + 0.5f), 0, sw - 1);
                const int ny = std::clamp(static_cast<int>(fy + 0.5f), 0, sh - 1);
                dst = src[static_cast<size_t>(ny) * static_cast<size_t>(sw) + static_cast<size_t>(nx)];
                continue;
            }
            // The cast truncates towards zero, so negative positions are moved down by one first.
            // Enlarging 2 texels to 4 puts target 0 at -0.25, which gives -1 and clamps to 0; ax
            // clamps to 0 as well, so the edge texel is used unblended.
            const int x0 = std::clamp(static_cast<int>(fx < 0 ? fx - 1 : fx), 0, sw - 1);
            const int y0 = std::clamp(static_cast<int>(fy < 0 ? fy - 1 : fy), 0, sh - 1);
            const int x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, sh - 1);
            const float ax = std::clamp(fx - static_cast<float>(x0), 0.0f, 1.0f);
            const float ay = std::clamp(fy - static_cast<float>(y0), 0.0f, 1.0f);
            const auto at = [&](int px, int py) {
                return src[static_cast<size_t>(py) * static_cast<size_t>(sw) + static_cast<size_t>(px)];
            };
            uint32_t p = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const float top = static_cast<float>(Channel(at(x0, y0), shift)) * (1 - ax) +
                                  static_cast<float>(Channel(at(x1, y0), shift)) * ax;
                const float bottom = static_cast<float>(Channel(at(x0, y1), shift)) * (1 - ax) +
                                     static_cast<float>(Channel(at(x1, y1), shift)) * ax;
                // The half rounds to nearest. A full channel gives 255.5, which truncates to 255,
                // so nothing carries into the next channel.
                p |= static_cast<uint32_t>(top * (1 - ay) + bottom * ay + 0.5f) << shift;
            }
            dst = p;
        }
    }
    return out;
}

// The next smaller level: the 2 x 2 texels of each target texel averaged
// (box), or the first of them (none, point).
std::vector<uint32_t> HalfLevel(const std::vector<uint32_t>& src, int sw, int sh, uint32_t filter) {
    // A side of 5 becomes 2 and its last column is not read. A side of 1 stays 1, and the clamped
    // indices below then read the same texel twice, which leaves the average right.
    const int w = std::max(1, sw / 2), h = std::max(1, sh / 2);
    const uint32_t kind = filter & 0xFF;
    const bool bBox = kind != kImageFilterNone && kind != kImageFilterPoint;
    std::vector<uint32_t> out(static_cast<size_t>(w) * static_cast<size_t>(h));
    uint32_t* dst = out.data();
    for (int y = 0; y < h; ++y) {
        const uint32_t* row0 =
            src.data() + static_cast<size_t>(std::min(y * 2, sh - 1)) * static_cast<size_t>(sw);
        const uint32_t* row1 =
            src.data() + static_cast<size_t>(std::min(y * 2 + 1, sh - 1)) * static_cast<size_t>(sw);
        for (int x = 0; x < w; ++x, ++dst) {
            const int x0 = std::min(x * 2, sw - 1), x1 = std::min(x * 2 + 1, sw - 1);
            if (!bBox) {
                *dst = row0[x0];
                continue;
            }
            const uint32_t a = row0[x0], b = row0[x1], c = row1[x0], d = row1[x1];
            // Red and blue, then alpha and green, two channels a sum (each sum fits its 10 bits).
            const uint32_t rb =
                (a & 0x00FF00FFu) + (b & 0x00FF00FFu) + (c & 0x00FF00FFu) + (d & 0x00FF00FFu) + 0x00020002u;
            // Alpha and green are shifted down before adding, since alpha sums would otherwise run
            // off the top of the word. The 2 added to each sum rounds the division by four: 0, 0,
            // 0 and 255 give 257 >> 2 = 64.
            const uint32_t ag = ((a >> 8) & 0x00FF00FFu) + ((b >> 8) & 0x00FF00FFu) +
                                ((c >> 8) & 0x00FF00FFu) + ((d >> 8) & 0x00FF00FFu) + 0x00020002u;
            *dst = ((rb >> 2) & 0x00FF00FFu) | (((ag >> 2) & 0x00FF00FFu) << 8);
        }
    }
    return out;
}

// Clears texels equal to the key to transparent black. All four channels must match, so 0xFFFF00FF
// clears opaque magenta but not a half-transparent one. A key of 0 means no key.
void ApplyColourKey(std::vector<uint32_t>& pixels, uint32_t key) {
    if (key == 0)
        return;
    for (uint32_t *p = pixels.data(), *end = p + pixels.size(); p != end; ++p)
        if (*p == key)
            *p = 0;
}

// What alpha survives in the format the texture was asked for.
void ApplyFormatAlpha(std::vector<uint32_t>& pixels, uint32_t format) {
    uint32_t* const begin = pixels.data();
    uint32_t* const end = begin + pixels.size();
    // The pixels stay 32-bit whatever the format; only the values are reduced to what it could
    // hold. Formats not listed keep their alpha as it is.
    switch (format) {
    case static_cast<uint32_t>(ImagePixelFormat::R8G8B8):
    case static_cast<uint32_t>(ImagePixelFormat::X8R8G8B8):
    case static_cast<uint32_t>(ImagePixelFormat::R5G6B5):
    case static_cast<uint32_t>(ImagePixelFormat::X1R5G5B5):
    case static_cast<uint32_t>(ImagePixelFormat::L8):
        // Alpha is forced opaque, so a texel cleared by the colour key comes out opaque black
        // here.
        for (uint32_t* p = begin; p != end; ++p)
            *p |= 0xFF000000u;
        break;
    case static_cast<uint32_t>(ImagePixelFormat::A1R5G5B5):
        // One bit of alpha, taken from the top bit: 127 becomes 0 and 128 becomes 255. The colour
        // is kept in both cases.
        for (uint32_t* p = begin; p != end; ++p)
            *p = (*p & 0x00FFFFFFu) | ((*p >> 31) ? 0xFF000000u : 0);
        break;
    case static_cast<uint32_t>(ImagePixelFormat::Dxt1): // a transparent texel is transparent black
        for (uint32_t* p = begin; p != end; ++p)
            *p = (*p >> 31) ? (*p | 0xFF000000u) : 0;
        break;
    case static_cast<uint32_t>(ImagePixelFormat::A4R4G4B4):
        // Four bits of alpha, spread back over eight: 0x80 keeps 8, and 8 * 17 = 0x88, while 15 *
        // 17 reaches the full 255.
        for (uint32_t* p = begin; p != end; ++p)
            *p = (*p & 0x00FFFFFFu) | ((*p >> 28) * 17) << 24;
        break;
    case static_cast<uint32_t>(ImagePixelFormat::A8):
        for (uint32_t* p = begin; p != end; ++p)
            *p &= 0xFF000000u;
        break;
    default:
        break;
    }
}

} // namespace

HResult GfxDevice::CreateTextureFromFileInMemory(const void* data, size_t size, const GfxImageLoad& load,
                                                 std::unique_ptr<GfxTexture>& out, std::string* error) {
    // Emptied first and filled only at the very end, so the caller holds no texture after a
    // failure.
    out.reset();
    std::string reason;
    // Copies reason as it stands at the call, so it must be set beforehand, here or by the decoder
    // or size check. On success the caller's error string is left untouched.
    auto fail = [&](HResult hr) {
        if (error != nullptr)
            *error = reason;
        return hr;
    };
    if (data == nullptr || size == 0) {
        reason = "no data";
        return fail(kInvalidArg);
    }
    DecodedImage image;
    if (!DecodeImage(static_cast<const uint8_t*>(data), size, image, reason))
        return fail(kFail);

    const bool bOwnSize =
        (load.width == kGfxDefault || load.width == 0) && (load.height == kGfxDefault || load.height == 0);
    // Sizes stay 64-bit until ImageSizeAllowed has seen them; only then are they narrowed to int.
    const int64_t w = (load.width == kGfxDefault || load.width == 0) ? image.width : int64_t{load.width};
    const int64_t h = (load.height == kGfxDefault || load.height == 0) ? image.height : int64_t{load.height};
    if (!ImageSizeAllowed(w, h, ImageLimits{}, reason))
        return fail(kFail);
    const int width = static_cast<int>(w), height = static_cast<int>(h);
    const bool bSameSize = bOwnSize || (width == image.width && height == image.height);
    // A mip count of 0 or the default asks for the full chain, and a larger request is cut to it:
    // 20 levels on a chain of 9 gives 9.
    const int chain = GfxTexture::FullChainLength(width, height);
    const int levels =
        (load.mipLevels == 0 || load.mipLevels == kGfxDefault)
            ? chain
            : static_cast<int>(std::min<uint32_t>(load.mipLevels, static_cast<uint32_t>(chain)));
    // The file's format, or one with alpha when a colour key asks for it.
    uint32_t format = static_cast<uint32_t>(load.format);
    if (load.format == GfxFormat::Unknown)
        format = load.colourKey != 0 ? static_cast<uint32_t>(GfxFormat::A8R8G8B8)
                                     : static_cast<uint32_t>(image.format);
    const uint32_t filter = load.filter == kGfxDefault ? kImageFilterTriangle : load.filter;
    const uint32_t mipFilter = load.mipFilter == kGfxDefault ? kImageFilterBox : load.mipFilter;

    std::vector<std::vector<uint32_t>> pixels(static_cast<size_t>(levels));
    pixels[0] = bSameSize ? std::move(image.levels[0])
                          : Resize(image.levels[0], image.width, image.height, width, height, filter);
    // The key is applied before smaller levels are derived, because an averaged key colour would
    // no longer match it.
    ApplyColourKey(pixels[0], load.colourKey);
    for (int level = 1; level < levels; ++level) {
        std::vector<uint32_t>& dst = pixels[static_cast<size_t>(level)];
        // The file's own levels fit only when its size is kept. Moving level 0 out did not shrink
        // image.levels, so its size still counts the levels in the file. With 2 in the file and 4
        // wanted, levels 2 and 3 are halved from the file's level 1.
        if (bSameSize && static_cast<size_t>(level) < image.levels.size()) {
            dst = std::move(image.levels[static_cast<size_t>(level)]); // the file's own level
            ApplyColourKey(dst, load.colourKey);
        } else {
            // The shifts give the size of the level above, matching HalfLevel's own rounding: 5 >>
            // 1 and 5 / 2 are both 2.
            dst = HalfLevel(pixels[static_cast<size_t>(level) - 1], std::max(1, width >> (level - 1)),
                            std::max(1, height >> (level - 1)), mipFilter);
        }
    }

    // The texture itself is always A8R8G8B8; the asked-for format only decides what
    // ApplyFormatAlpha does to the pixels.
    std::unique_ptr<GfxTexture> texture = CreateTexture(width, height, GfxFormat::A8R8G8B8, levels);
    if (!texture) {
        reason = "the device cannot make the texture";
        return fail(kFail);
    }
    // Alpha is reduced only now that the whole chain exists, so each derived level was averaged
    // from alpha not yet cut to the format. Reducing it earlier would average values already
    // rounded to 0 or 255.
    for (int level = 0; level < levels; ++level) {
        std::vector<uint32_t>& p = pixels[static_cast<size_t>(level)];
        ApplyFormatAlpha(p, format);
        if (texture->TakeLevel(level, std::move(p)) != kOk) {
            reason = "mip level " + std::to_string(level) + " of the wrong size";
            return fail(kFail);
        }
    }
    out = std::move(texture);
    return kOk;
}

} // namespace plat
