#include "SampleArchive.h"

#include <cstdint>

std::string SampleCursorPicture(int kind) {
    constexpr int kSide = 32;
    // TGA header: true colour, 32 bits with 8 alpha bits, rows from the top.
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = kSide;
    tga[14] = kSide;
    tga[16] = 32;
    tga[17] = 0x28;
    // A light colour of its own per kind; pressed forms (odd kinds) darker.
    const uint8_t r = static_cast<uint8_t>(0x80 + (kind * 53) % 0x80);
    const uint8_t g = static_cast<uint8_t>(0x80 + (kind * 97) % 0x80);
    const uint8_t b = static_cast<uint8_t>(0x80 + (kind * 31) % 0x80);
    const int shade = kind % 2 == 1 ? 2 : 1;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // An arrow from the top-left corner: a triangle with a black edge.
            const bool inside = x <= y && x + y / 2 < 18 && y < 22;
            const bool edge = inside && (x == 0 || x == y || x + y / 2 >= 17 || y == 21);
            uint8_t px[4] = {0, 0, 0, 0}; // blue, green, red, alpha
            if (inside) {
                px[3] = 0xFF;
                if (!edge) {
                    px[0] = static_cast<uint8_t>(b / shade);
                    px[1] = static_cast<uint8_t>(g / shade);
                    px[2] = static_cast<uint8_t>(r / shade);
                }
            }
            tga.append(reinterpret_cast<const char*>(px), 4);
        }
    }
    return tga;
}
