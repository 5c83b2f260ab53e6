// A texture's levels: black until written, written by parts or taken whole.
#include "platform/GfxTexture.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using plat::GfxFormat;
using plat::GfxTexture;

TEST(GfxTexture, LevelsAreBlackUntilWrittenAndALevelIsTakenWhole) {
    GfxTexture t(4, 2, GfxFormat::A8R8G8B8, 2);
    EXPECT_EQ(t.ReadPixels(0), std::vector<uint32_t>(8, 0u));
    EXPECT_EQ(t.ReadPixels(1), std::vector<uint32_t>(2, 0u));

    std::vector<uint32_t> top = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(t.TakeLevel(0, std::vector<uint32_t>(top)), plat::kOk);
    EXPECT_EQ(t.ReadPixels(0), top);

    // A count that is not the level's is refused and changes nothing.
    std::vector<uint32_t> wrong(3, 9u);
    EXPECT_EQ(t.TakeLevel(1, std::move(wrong)), plat::kInvalidArg);
    EXPECT_EQ(t.TakeLevel(2, std::vector<uint32_t>(1, 9u)), plat::kInvalidArg);
    EXPECT_EQ(t.ReadPixels(1), std::vector<uint32_t>(2, 0u));

    // A level never written before takes a part; the rest of it stays black.
    GfxTexture u(2, 2, GfxFormat::A8R8G8B8);
    const uint32_t one = 0xFFFFFFFFu;
    const plat::GfxRect r{1, 1, 2, 2};
    EXPECT_EQ(u.UpdateLevel(0, &one, 1, &r), plat::kOk);
    EXPECT_EQ(u.ReadPixels(0), (std::vector<uint32_t>{0, 0, 0, one}));
}

} // namespace
