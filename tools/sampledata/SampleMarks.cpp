#include "SampleMarks.h"

#include "SamplePicture.h"

#include <cstdint>

// Black is keyed out: each mark is a coloured square with its number, the
// second frame smaller and brighter, so the two frames differ visibly.
std::string SampleMarkSheet() {
    constexpr int kCell = 64;
    SamplePicture p(16 * kCell, 2 * kCell);
    p.Fill(0xFF000000u);
    for (int kind = 0; kind < 16; ++kind) {
        const uint32_t colour = 0xFF000000u | (static_cast<uint32_t>(60 + kind * 12) << 16) |
                                (static_cast<uint32_t>(200 - kind * 8) << 8) | 0x40u;
        const int x = kind * kCell;
        p.Rect(x + 6, 6, 52, 52, colour);
        p.Outline(x + 6, 6, 52, 52, 3, 0xFFFFFFFFu);
        p.Text(x + 16, 20, 3, std::to_string(kind), 0xFFFFFFFFu);
        p.Rect(x + 14, kCell + 14, 36, 36, 0xFFFFF060u);
        p.Outline(x + 14, kCell + 14, 36, 36, 3, colour);
        p.Text(x + 20, kCell + 22, 3, std::to_string(kind), 0xFF202020u);
    }
    return p.Tga();
}
