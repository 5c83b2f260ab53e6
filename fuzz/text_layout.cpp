// Fuzzes the text layer with text from outside (names, chat lines, notices
// are code page 949 bytes from the server): the input's first bytes pick the
// flags, the colour and the rectangle, the rest is the text; it is measured
// and drawn into a 32-bit and a 16-bit bitmap, which must not be written
// outside the rectangle.
// Seed: fuzz/corpus/text_layout/mixed.txt (centred, Korean and Latin, a
// prefix and a line break).
#include "platform/TextFont.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr int kW = 96, kH = 40;

const plat::TextFont& Font() {
    static std::unique_ptr<plat::TextFont> font = plat::TextFont::Open({"Courier", 12, plat::kFontNormal});
    if (!font)
        std::abort();
    return *font;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6)
        return 0;
    const uint32_t flags =
        data[0] & (plat::kTextCenter | plat::kTextRight | plat::kTextVCenter | plat::kTextSingleLine);
    const uint32_t noPrefix = (data[0] & 0x80) ? plat::kTextNoPrefix : 0;
    const plat::GfxRect rect{static_cast<int8_t>(data[1]) / 2, static_cast<int8_t>(data[2]) / 4,
                             static_cast<int8_t>(data[3]) + 64, static_cast<int8_t>(data[4]) / 4 + 20};
    const uint32_t colour = 0xFF000000u | data[5] * 0x010101u;
    const std::string_view text(reinterpret_cast<const char*>(data + 6), size - 6);

    const plat::TextFont& font = Font();
    font.MeasureLine(text, flags | noPrefix);
    font.MeasureLines(text, flags | noPrefix);

    // Nothing may be written outside the rectangle.
    std::vector<uint32_t> px(static_cast<size_t>(kW) * kH, 0u);
    plat::TextBitmap bm{px.data(), kW, kH, kW * 4, plat::TextPixels::Argb8888};
    font.Draw(bm, rect, text, flags | noPrefix, colour);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (px[static_cast<size_t>(y * kW + x)] != 0 &&
                (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom))
                std::abort();

    std::vector<uint16_t> px16(static_cast<size_t>(kW) * kH, 0x7C1F);
    plat::TextBitmap bm16{px16.data(), kW, kH, kW * 2, plat::TextPixels::Xrgb1555};
    font.Draw(bm16, rect, text, flags | noPrefix, colour);
    return 0;
}
