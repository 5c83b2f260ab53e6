#include "platform/Cursor.h"
#include "platform/Window.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A TGA header for a w x h picture.
std::string Header(uint8_t type, int w, int h, uint8_t depth, uint8_t descriptor, uint8_t idLength = 0) {
    std::string t(18, '\0');
    t[0] = static_cast<char>(idLength);
    t[2] = static_cast<char>(type);
    t[12] = static_cast<char>(w & 0xFF);
    t[13] = static_cast<char>(w >> 8);
    t[14] = static_cast<char>(h & 0xFF);
    t[15] = static_cast<char>(h >> 8);
    t[16] = static_cast<char>(depth);
    t[17] = static_cast<char>(descriptor);
    return t;
}

std::vector<uint32_t> Decode(const std::string& tga, bool& ok, int maxSide = 256) {
    int w = 0, h = 0;
    std::vector<uint32_t> argb;
    ok = plat::DecodeTga(reinterpret_cast<const uint8_t*>(tga.data()), tga.size(), maxSide, w, h, argb);
    return argb;
}

TEST(TgaPicture, EveryStoredFormGivesTheSamePixels) {
    // The picture, rows top-down: red, green / blue, half-transparent white.
    const std::vector<uint32_t> want = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80FFFFFFu};
    const std::string bgra[4] = {std::string("\x00\x00\xFF\xFF", 4), std::string("\x00\xFF\x00\xFF", 4),
                                 std::string("\xFF\x00\x00\xFF", 4), std::string("\xFF\xFF\xFF\x80", 4)};
    struct Case {
        const char* what;
        std::string tga;
    } cases[] = {
        {"top-down", Header(2, 2, 2, 32, 0x28) + bgra[0] + bgra[1] + bgra[2] + bgra[3]},
        {"bottom-up", Header(2, 2, 2, 32, 0x08) + bgra[2] + bgra[3] + bgra[0] + bgra[1]},
        {"right-to-left", Header(2, 2, 2, 32, 0x38) + bgra[1] + bgra[0] + bgra[3] + bgra[2]},
        {"id text skipped", Header(2, 2, 2, 32, 0x28, 3) + "abc" + bgra[0] + bgra[1] + bgra[2] + bgra[3]},
        // A raw packet of 3, then the fourth pixel as a run of 1.
        {"run-length", Header(10, 2, 2, 32, 0x28) + "\x02" + bgra[0] + bgra[1] + bgra[2] + "\x80" + bgra[3]},
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(Decode(c.tga, ok), want) << c.what;
        EXPECT_TRUE(ok) << c.what;
    }
}

TEST(TgaPicture, OtherDepthsAreOpaqueUnlessTheyCarryAlpha) {
    bool ok = false;
    EXPECT_EQ(Decode(Header(2, 1, 1, 24, 0x20) + std::string("\x10\x20\x30", 3), ok),
              std::vector<uint32_t>{0xFF302010u});
    EXPECT_TRUE(ok);
    // 32 bits without alpha bits in the descriptor: the fourth byte is not alpha.
    EXPECT_EQ(Decode(Header(2, 1, 1, 32, 0x20) + std::string("\x10\x20\x30\x00", 4), ok),
              std::vector<uint32_t>{0xFF302010u});
    EXPECT_EQ(Decode(Header(3, 1, 1, 8, 0x20) + "\x7F", ok), std::vector<uint32_t>{0xFF7F7F7Fu});
    // 16 bits, one alpha bit: 0x7C00 is opaque-less red, 0xFC00 opaque red.
    EXPECT_EQ(Decode(Header(2, 2, 1, 16, 0x21) + std::string("\x00\x7C\x00\xFC", 4), ok),
              (std::vector<uint32_t>{0x00FF0000u, 0xFFFF0000u}));
    // A run longer than the picture stops at its end.
    EXPECT_EQ(Decode(Header(10, 2, 1, 24, 0x20) + std::string("\xFF\x01\x02\x03", 4), ok),
              (std::vector<uint32_t>{0xFF030201u, 0xFF030201u}));
    EXPECT_TRUE(ok);
}

TEST(TgaPicture, DamagedOrForeignPicturesAreRefused) {
    const std::string px(4, '\x11');
    struct Case {
        const char* what;
        std::string tga;
        int maxSide;
    } cases[] = {
        {"shorter than a header", std::string(10, '\0'), 256},
        {"pixels cut short", Header(2, 2, 2, 32, 0x28) + px + px + px, 256},
        {"run-length cut short", Header(10, 2, 2, 32, 0x28) + "\x81" + px + "\x05" + px, 256},
        {"run-length without a packet", Header(10, 2, 2, 32, 0x28), 256},
        {"colour-mapped", Header(1, 1, 1, 8, 0x20) + "\x00", 256},
        {"no pixels", Header(2, 0, 4, 32, 0x28), 256},
        {"too wide", Header(2, 300, 1, 32, 0x28) + std::string(1200, '\0'), 256},
        {"odd depth", Header(2, 1, 1, 12, 0x28) + px, 256},
        {"grey of 16 bits", Header(3, 1, 1, 16, 0x20) + px, 256},
        // The id text claims more bytes than there are.
        {"id text beyond the end", Header(2, 1, 1, 32, 0x28, 200) + px, 256},
    };
    for (const Case& c : cases) {
        bool ok = true;
        Decode(c.tga, ok, c.maxSide);
        EXPECT_FALSE(ok) << c.what;
    }
    EXPECT_EQ(plat::CursorImageFromTga(nullptr, 0), nullptr);
}

TEST(SystemCursor, ImagesBecomeCursorsAndFreeThemWhenGone) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(plat::InitVideo());
    plat::CursorDevice& device = plat::SystemCursorDevice();
    {
        std::string tga = Header(2, 2, 2, 32, 0x28) + std::string(16, '\x7F');
        auto image = plat::CursorImageFromTga(reinterpret_cast<const uint8_t*>(tga.data()), tga.size());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Width(), 2);
        device.SetCursor(image.get(), 5, 5); // hot spot outside: clamped into the picture
        device.SetCursor(image.get(), 1, 1);
        device.SetCursor(nullptr, 0, 0);
        device.ShowCursor(true);
    } // the image goes before the video system: its cursors with it
    auto kept = std::make_unique<plat::CursorImage>(1, 1, std::vector<uint32_t>{0xFFFFFFFFu});
    device.SetCursor(kept.get(), 0, 0);
    plat::QuitVideo(); // frees the cursor of the image still alive
    kept.reset();
    device.SetCursor(nullptr, 0, 0); // without video: nothing
}

} // namespace
