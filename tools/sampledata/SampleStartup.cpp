#include "SampleStartup.h"

#include "SamplePicture.h"

namespace {

// The loading screen's background: the 1920 x 1080 layout with a gradient,
// a frame and its name; the loading bar's place is outlined.
std::string LoadingBackground() {
    SamplePicture p(1920, 1080);
    p.Gradient(0xFF10243Cu, 0xFF3C6E8Cu);
    p.Outline(8, 8, 1904, 1064, 6, 0xFFD8C890u);
    p.Text(560, 360, 24, "SAMPLE LOADING", 0xFFF0E6C8u);
    p.Text(700, 560, 8, "LOGO 0: BACKGROUND", 0xFFB0C8D8u);
    p.Outline(715, 858, 490, 30, 2, 0xFFD8C890u); // where the bar grows
    return p.Tga();
}

// The bar's picture: the loading screen stretches the texels (2..3, 2..4).
std::string LoadingBar() {
    SamplePicture p(64, 16);
    p.Gradient(0xFFF0C040u, 0xFFA06010u);
    p.Outline(0, 0, 64, 16, 1, 0xFF402000u);
    p.Rect(2, 2, 2, 3, 0xFFF0D060u);
    return p.Tga();
}

std::string ThirdLogo() {
    SamplePicture p(256, 128);
    p.Gradient(0xFF402040u, 0xFF804080u);
    p.Outline(0, 0, 256, 128, 3, 0xFFF0F0F0u);
    p.Text(44, 44, 8, "LOGO 2", 0xFFF0F0F0u);
    return p.Tga();
}

// The software cursor sheet: 4 x 4 cells of 64 x 64 on opaque black (the
// colour key); each used cell an outlined arrow of its own colour with its
// column and row written under it.
std::string CursorSheet() {
    SamplePicture p(256, 256);
    p.Fill(0xFF000000u);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            const int x = col * 64, y = row * 64;
            const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(0x60 + col * 0x30) << 16 |
                                    static_cast<uint32_t>(0x60 + row * 0x30) << 8 | 0xC0u;
            for (int j = 0; j < 28; ++j)
                for (int i = 0; i <= j / 2 + j % 2 && i < 14; ++i)
                    p.Set(x + 2 + i, y + 2 + j,
                          (i == 0 || i == j / 2 + j % 2 || j == 27) ? 0xFF202020u : colour);
            p.Text(x + 20, y + 46, 2, std::to_string(col) + std::to_string(row), colour);
            p.Outline(x, y, 64, 64, 1, 0xFF303030u);
        }
    }
    return p.Tga();
}

} // namespace

std::vector<std::pair<std::string, std::string>> SampleStartupMembers() {
    return {
        {"Etc\\orl_logo_0.tex", LoadingBackground()},
        {"Etc\\orl_logo_1.tex", LoadingBar()},
        {"Etc\\orl_logo_2.tex", ThirdLogo()},
        {"interface\\tex\\cursor.tga", CursorSheet()},
        // One destination set with one destination.
        {"teleport.dat", "; sample teleport table\r\n-\r\nSample gates\r\n1\t0\t100\tSample Field\t3\r\n"},
        // Page addresses are settings of an installation: the sample's point nowhere.
        {"Etc\\url.dat", "https://localhost/mall\r\nhttps://localhost/gift\r\n"},
        {"Etc\\map.dat", "0\tSample Field\r\n1\tSample Town\r\n// entry texts\r\nSample entry\r\n"},
        {"Etc\\GmWarpCommand.dat", "// map x y word\r\n0\t262\t280\tfield\r\n1\t100\t100\ttown\r\n"},
        {"interface\\item\\item_buff.dat", "0\t30\tSample Boost\r\n"},
        {"leveltips.dat", "1\t0\t0\t0\t0\t0\r\n"},
        {"Interface\\ItfExplan.dat", "// sample control help: no entries\r\n"},
    };
}
