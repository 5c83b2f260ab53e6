// Copying between textures with opaque black left out, and the mip chain made
// again from the top level.
#include "platform/GfxTextureCopy.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using plat::GfxFormat;
using plat::GfxRect;
using plat::GfxTexture;

constexpr uint32_t kBlack = 0xFF000000u;
// A grey that no source texel uses, so a texel left alone can be told from one copied.
constexpr uint32_t kBase = 0xFF808080u;

std::unique_ptr<GfxTexture> Filled(int w, int h, uint32_t argb) {
    auto t = std::make_unique<GfxTexture>(w, h, GfxFormat::A8R8G8B8);
    t->Fill(argb);
    return t;
}

TEST(GfxTextureCopy, CopiesTheRectangleLeavingOutOpaqueBlack) {
    const auto dstOwner = Filled(8, 8, kBase);
    GfxTexture& dst = *dstOwner;
    GfxTexture src(2, 2, GfxFormat::A8R8G8B8);
    // Opaque black stays out; transparent black and near-black are copied.
    const std::vector<uint32_t> px = {0xFFFF0000u, kBlack, 0x00000000u, 0xFF000001u};
    ASSERT_EQ(src.Update(px.data(), 2), plat::kOk);
    // Right and bottom are exclusive: this covers x 3 to 4 and y 5 to 6, the same 2 x 2 size as
    // the source, so no resampling comes in.
    ASSERT_EQ(plat::CopyTextureRectKeyBlack(src, dst, GfxRect{3, 5, 5, 7}), plat::kOk);
    const std::vector<uint32_t> out = dst.ReadPixels();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint32_t want = kBase;
            if (x >= 3 && x < 5 && y >= 5 && y < 7) {
                // Take the rectangle's corner off to get the source texel: destination (4, 5) is
                // source (1, 0), which is opaque black, so the base colour must remain there.
                const uint32_t s = px[static_cast<size_t>((y - 5) * 2 + (x - 3))];
                want = s == kBlack ? kBase : s;
            }
            EXPECT_EQ(out[static_cast<size_t>(y * 8 + x)], want) << x << "," << y;
        }
}

TEST(GfxTextureCopy, RefusesRectanglesOutsideTheDestination) {
    const auto dstOwner = Filled(8, 8, kBase);
    GfxTexture& dst = *dstOwner;
    const auto src = Filled(4, 4, 0xFF00FF00u);
    // In turn: past the left edge, past the right, past the bottom, no width, and corners in the
    // wrong order. They are refused, not clipped.
    for (const GfxRect& r : {GfxRect{-1, 0, 3, 4}, GfxRect{6, 0, 10, 4}, GfxRect{0, 6, 4, 10},
                             GfxRect{2, 2, 2, 6}, GfxRect{4, 4, 2, 2}})
        EXPECT_EQ(plat::CopyTextureRectKeyBlack(*src, dst, r), plat::kInvalidArg)
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    // A refused copy must not have written part of the rectangle first.
    for (uint32_t p : dst.ReadPixels())
        ASSERT_EQ(p, kBase);
}

TEST(GfxTextureCopy, ResamplesAnotherSizeToTheRectangle) {
    // 2 x 2 enlarged to 4 x 4: each texel becomes a 2 x 2 block.
    GfxTexture small(2, 2, GfxFormat::A8R8G8B8);
    const std::vector<uint32_t> px = {0xFF102030u, 0xFFFF0000u, 0x80FFFFFFu, 0xFF00FF00u};
    ASSERT_EQ(small.Update(px.data(), 2), plat::kOk);
    const auto dst = Filled(4, 4, kBase);
    ASSERT_EQ(plat::CopyTextureRectKeyBlack(small, *dst, GfxRect{0, 0, 4, 4}), plat::kOk);
    const std::vector<uint32_t> out = dst->ReadPixels();
    // Halving the coordinates finds the source texel, so x 0 and 1 both read column 0. An exact
    // match also shows that enlarging blends nothing.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(out[static_cast<size_t>(y * 4 + x)], px[static_cast<size_t>((y / 2) * 2 + x / 2)]);

    // 4 x 2 shrunk to 2 x 1: the average of each 2 x 2 block.
    GfxTexture wide(4, 2, GfxFormat::A8R8G8B8);
    // The left block holds one black and three blue texels, the right block two white and two
    // black. Black in the source counts in the average here; if it were left out, the left result
    // would be full blue, 0xFF, and not 0xBF.
    const std::vector<uint32_t> w = {0xFF000000u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                     0xFF0000FFu, 0xFF0000FFu, 0xFF000000u, 0xFF000000u};
    ASSERT_EQ(wide.Update(w.data(), 4), plat::kOk);
    const auto two = Filled(2, 1, kBase);
    ASSERT_EQ(plat::CopyTextureRectKeyBlack(wide, *two, GfxRect{0, 0, 2, 1}), plat::kOk);
    const std::vector<uint32_t> shrunk = two->ReadPixels();
    EXPECT_EQ(shrunk[0], 0xFF0000BFu); // 3/4 of 255, rounded
    EXPECT_EQ(shrunk[1], 0xFF808080u); // 1/2 of 255, rounded
}

TEST(GfxTextureCopy, RebuildsEveryLevelFromTheOneAbove) {
    // Three levels: 4 x 2, 2 x 1 and 1 x 1. The height stays at 1 once it gets there.
    GfxTexture t(4, 2, GfxFormat::A8R8G8B8, 3);
    t.Fill(0xFF123456u); // stale lower levels
    const std::vector<uint32_t> top = {0xFF000000u, 0xFF0000FFu, 0xFFFF0000u, 0xFFFF0000u,
                                       0xFF0000FFu, 0xFF0000FFu, 0xFF000000u, 0xFF000000u};
    ASSERT_EQ(t.Update(top.data(), 4), plat::kOk);
    plat::RebuildMipChain(t);
    // Blue on the left is 3 * 255 / 4 = 191.25, so 0xBF; red on the right is 2 * 255 / 4 = 127.5,
    // rounded up to 0x80. The last level starts from these rounded values: red 128 / 2 = 64 is
    // 0x40, and blue 191 / 2 = 95.5 goes up to 0x60.
    EXPECT_EQ(t.ReadPixels(1), (std::vector<uint32_t>{0xFF0000BFu, 0xFF800000u}));
    // The 1 x 1 level averages the two texels of the 2 x 1 level.
    EXPECT_EQ(t.ReadPixels(2), (std::vector<uint32_t>{0xFF400060u}));
    // Rebuilding reads the top level but must not change it.
    EXPECT_EQ(t.ReadPixels(0), top);
}

} // namespace
