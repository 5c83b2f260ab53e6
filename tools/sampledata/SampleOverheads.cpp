#include "SampleOverheads.h"

#include "SamplePicture.h"

#include <cstdint>
#include <cstdio>

namespace {

// Width and height of frames 0..11; 12..15 have the sizes of 0..3.
constexpr int kFrameSize[12][2] = {{59, 39},  {87, 39},  {169, 39},  {169, 54},  {63, 53},   {99, 67},
                                   {191, 67}, {185, 75}, {245, 100}, {245, 100}, {245, 100}, {245, 105}};

// A balloon: a filled body with a rim and a tail under its middle, on a
// transparent ground. Signs (frames 8..11) are boards on a post.
std::string FramePicture(int frame) {
    const int n = frame >= 12 ? frame - 12 : frame;
    const int w = kFrameSize[n][0], h = kFrameSize[n][1];
    SamplePicture p(w, h);
    p.Fill(0x00000000u);
    const bool sign = frame >= 8 && frame <= 11;
    if (sign) {
        static const uint32_t boards[4] = {0xF0604020u, 0xF0205080u, 0xF0802060u, 0xF0303030u};
        p.Rect(w / 2 - 3, h - 14, 6, 14, 0xFF503010u);
        p.Rect(4, 40, w - 8, h - 56, boards[frame - 8]);
        p.Outline(4, 40, w - 8, h - 56, 2, 0xFFE0C080u);
        return p.Tga();
    }
    // Normal chat (12..15) is white, other player chat pale blue, NPCs pale yellow.
    const uint32_t body = frame >= 12 ? 0xF0FFFFFFu : frame < 4 ? 0xF0D8E8FFu : 0xF0FFF4C8u;
    const int tail = 8;
    p.Rect(1, 1, w - 2, h - tail - 2, body);
    p.Outline(1, 1, w - 2, h - tail - 2, 1, 0xFF404040u);
    for (int y = 0; y < tail; ++y)
        for (int x = -(tail - y) / 2; x <= (tail - y) / 2; ++x)
            p.Set(w / 2 + x, h - tail - 1 + y, body);
    return p.Tga();
}

// The selection ring's bar sprites: the target frame (rows 1..7), the own
// gauge frame (rows 9..13), the health fill (rows 16..20), the mana fill
// (rows 23..25) and the end cap (x 56..63, rows 15..23).
std::string SelectLifePicture() {
    SamplePicture p(64, 32);
    p.Fill(0x00000000u);
    p.Outline(0, 1, 57, 7, 1, 0xFF202020u);
    p.Outline(0, 9, 56, 5, 1, 0xFF202020u);
    p.Rect(0, 16, 56, 5, 0xFFE02020u);
    p.Rect(0, 23, 56, 3, 0xFF2040E0u);
    p.Rect(56, 15, 8, 9, 0xFFC0A040u);
    return p.Tga();
}

// A red skull-like mark on a dark disc.
std::string PkMarkPicture() {
    SamplePicture p(16, 16);
    p.Fill(0x00000000u);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int dx = 2 * x - 15, dy = 2 * y - 15;
            if (dx * dx + dy * dy <= 15 * 15)
                p.Set(x, y, 0xFF300000u);
        }
    p.Rect(4, 4, 8, 6, 0xFFFF2020u);
    p.Rect(6, 10, 4, 2, 0xFFFF2020u);
    return p.Tga();
}

} // namespace

std::vector<std::pair<std::string, std::string>> SampleOverheadMembers() {
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < 16; ++i) {
        char path[64];
        std::snprintf(path, sizeof(path), "interface\\tex\\Balloon%d.tga", i);
        out.emplace_back(path, FramePicture(i));
    }
    out.emplace_back("interface\\tex\\selectlife.tga", SelectLifePicture());
    out.emplace_back("Etc\\pkmark.tex", PkMarkPicture());
    return out;
}
