/*
 * Pastes one texture into a rectangle of another with opaque black as the see-through colour, and
 * rebuilds smaller mip levels from larger ones. Both work on copies from ReadPixels and write back
 * through Update or UpdateLevel, so no texture lock is held during the arithmetic. A paste changes
 * level 0 only; the destination's other levels stay as they were until RebuildMipChain runs.
 */
#include "platform/GfxTextureCopy.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace plat {

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// Area-average resample of a w x h image to dw x dh (each channel weighted by
// the overlap of source and destination texels).
std::vector<uint32_t> Resample(const std::vector<uint32_t>& src, int w, int h, int dw, int dh) {
    std::vector<uint32_t> out(static_cast<size_t>(dw) * static_cast<size_t>(dh));
    for (int y = 0; y < dh; ++y) {
        // Destination texel y covers source rows [y * h / dh, (y + 1) * h / dh)
        // in units of 1 / dh source rows.
        const long long y0 = static_cast<long long>(y) * h, y1 = static_cast<long long>(y + 1) * h;
        for (int x = 0; x < dw; ++x) {
            const long long x0 = static_cast<long long>(x) * w, x1 = static_cast<long long>(x + 1) * w;
            double sum[4] = {};
            double weight = 0.0;
            // Everything is measured in units of 1 / dh row and 1 / dw column, which keeps the
            // overlaps whole numbers. Shrinking 3 columns to 2, destination column 0 spans 0 to 3
            // while source columns span 0 to 2 and 2 to 4, so they weigh 2 and 1.
            for (long long sy = y0 / dh; sy < h && sy * dh < y1; ++sy) {
                const long long oy = std::min(y1, (sy + 1) * dh) - std::max(y0, sy * dh);
                if (oy <= 0)
                    continue;
                for (long long sx = x0 / dw; sx < w && sx * dw < x1; ++sx) {
                    const long long ox = std::min(x1, (sx + 1) * dw) - std::max(x0, sx * dw);
                    if (ox <= 0)
                        continue;
                    // The overlap area is the texel's weight. Alpha is averaged like the other
                    // channels and does not weight the colours.
                    const double a = static_cast<double>(ox * oy);
                    const uint32_t p =
                        src[static_cast<size_t>(sy) * static_cast<size_t>(w) + static_cast<size_t>(sx)];
                    for (int c = 0; c < 4; ++c)
                        sum[c] += a * static_cast<double>((p >> (8 * c)) & 0xFFu);
                    weight += a;
                }
            }
            uint32_t p = 0;
            for (int c = 0; c < 4; ++c)
                p |= static_cast<uint32_t>(sum[c] / weight + 0.5) << (8 * c);
            out[static_cast<size_t>(y) * static_cast<size_t>(dw) + static_cast<size_t>(x)] = p;
        }
    }
    return out;
}

} // namespace

HResult CopyTextureRectKeyBlack(const GfxTexture& source, GfxTexture& destination, const GfxRect& rect) {
    const int dw = rect.right - rect.left, dh = rect.bottom - rect.top;
    if (rect.left < 0 || rect.top < 0 || dw <= 0 || dh <= 0 || rect.right > destination.Width() ||
        rect.bottom > destination.Height())
        return kInvalidArg;
    // Both images are read as copies, so source and destination may be the same texture.
    std::vector<uint32_t> src = source.ReadPixels(0);
    const int sw = source.Width(), sh = source.Height();
    if (sw != dw || sh != dh)
        src = Resample(src, sw, sh, dw, dh);
    std::vector<uint32_t> dst = destination.ReadPixels(0);
    std::vector<uint32_t> block(static_cast<size_t>(dw) * static_cast<size_t>(dh));
    const size_t pitch = static_cast<size_t>(destination.Width());
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(dw) + static_cast<size_t>(x);
            const uint32_t s = src[i];
            // The key is tested after resampling: a texel averaged from black and a brighter
            // neighbour is usually no longer exactly 0xFF000000 and is then copied. Keyed texels
            // take the destination's present pixel, which lets the whole block be written in one
            // Update.
            block[i] =
                s == kOpaqueBlack
                    ? dst[static_cast<size_t>(rect.top + y) * pitch + static_cast<size_t>(rect.left + x)]
                    : s;
        }
    return destination.Update(block.data(), dw, &rect);
}

// Levels must be made in rising order, because each reads the one just written. Level 0 is only
// read, and a texture with a single level is left unchanged.
void RebuildMipChain(GfxTexture& texture) {
    for (int level = 1; level < texture.LevelCount(); ++level) {
        const std::vector<uint32_t> above = texture.ReadPixels(level - 1);
        const int aw = texture.LevelWidth(level - 1), ah = texture.LevelHeight(level - 1);
        const int w = texture.LevelWidth(level), h = texture.LevelHeight(level);
        std::vector<uint32_t> out(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // A level of one texel in a direction takes that texel twice.
                const int xs[2] = {std::min(2 * x, aw - 1), std::min(2 * x + 1, aw - 1)};
                // For a 4 x 1 level, texel 1 of the next level averages columns 2 and 3, and row 0
                // counts twice because both row indices clamp to 0. The divisor can therefore stay
                // 4.
                const int ys[2] = {std::min(2 * y, ah - 1), std::min(2 * y + 1, ah - 1)};
                uint32_t sum[4] = {};
                for (int yy : ys)
                    for (int xx : xs) {
                        const uint32_t p = above[static_cast<size_t>(yy) * static_cast<size_t>(aw) +
                                                 static_cast<size_t>(xx)];
                        for (int c = 0; c < 4; ++c)
                            sum[c] += (p >> (8 * c)) & 0xFFu;
                    }
                uint32_t p = 0;
                for (int c = 0; c < 4; ++c)
                    p |= ((sum[c] + 2) / 4) << (8 * c);
                out[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = p;
            }
        texture.UpdateLevel(level, out.data(), w);
    }
}

} // namespace plat
