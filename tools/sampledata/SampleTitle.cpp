#include "SampleTitle.h"

#include "SamplePicture.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// The login and select screens' background: the 1920 x 1080 layout in one
// colour with a frame and its name.
std::string TitleBackground() {
    SamplePicture p(1920, 1080);
    p.Fill(0xFF2E5E3Eu);
    p.Outline(8, 8, 1904, 1064, 6, 0xFFD8C890u);
    p.Text(520, 120, 24, "SAMPLE TITLE", 0xFFF0E6C8u);
    return p.Tga();
}

// The fade overlay: the scene stretches its texel (0, 0) over the screen.
std::string WidePicture() {
    SamplePicture p(4, 4);
    p.Fill(0xFFFFFFFFu);
    return p.Tga();
}

// The centred 512 x 256 picture of the start fade.
std::string GameLogo() {
    SamplePicture p(512, 256);
    p.Fill(0xFFC03030u);
    p.Outline(0, 0, 512, 256, 4, 0xFFF0F0F0u);
    p.Text(64, 160, 10, "SAMPLE LOGO", 0xFFF0F0F0u);
    return p.Tga();
}

// The four animation frames drawn over the logo's top-left corner.
std::string LogoFrame(int n) {
    SamplePicture p(128, 64);
    p.Fill(0xFF3040C0u + static_cast<uint32_t>(n) * 0x00100000u);
    p.Text(12, 20, 5, "FRAME " + std::to_string(n), 0xFFF0F0F0u);
    return p.Tga();
}

struct PathPoint {
    float yaw, pitch, distance, x, y, z;
};

// A path file: the count, then each of the six values for every point.
std::string PathFile(std::initializer_list<PathPoint> points) {
    const int16_t count = static_cast<int16_t>(points.size());
    std::string s(reinterpret_cast<const char*>(&count), sizeof(count));
    for (int field = 0; field < 6; ++field)
        for (const PathPoint& p : points) {
            const float values[6] = {p.yaw, p.pitch, p.distance, p.x, p.y, p.z};
            s.append(reinterpret_cast<const char*>(&values[field]), sizeof(float));
        }
    return s;
}

} // namespace

std::vector<std::pair<std::string, std::string>> SampleTitleMembers() {
    std::vector<std::pair<std::string, std::string>> members = {
        {"Etc\\Wide.tex", WidePicture()},
        {"Etc\\game_logo.tex", GameLogo()},
        {"Etc\\background_00.tex", TitleBackground()},
        // Path 0 ends where the character-select and creation screens look
        // (the camera does not move between them): the three characters (x
        // 2075, 2093, 2111 at z 1908) stand about 300 pixels tall over their
        // slot plates, and the creation preview (2085.5, 1893), 15 units
        // nearer, shows whole between the panel and the class text, over its
        // two turn buttons. 2 to 4 move between the login and select views (5
        // to 7 play them backwards).
        {"AutoCamera_0.dat", PathFile({{5.5f, -0.5f, 120.0f, 2094.0f, 88.0f, 1899.0f},
                                       {5.95f, -0.9f, 114.0f, 2094.0f, 88.0f, 1899.0f}})},
        {"AutoCamera_2.dat",
         PathFile(
             {{5.0f, -0.5f, 120.0f, 0, 0, 0}, {5.3f, -0.4f, 90.0f, 4, 0, 4}, {5.6f, -0.3f, 60.0f, 8, 2, 8}})},
        {"AutoCamera_3.dat", PathFile({{5.9f, -0.2f, 110.0f, 0, 0, 0}, {5.5f, -0.3f, 70.0f, -8, 0, 8}})},
        {"AutoCamera_4.dat", PathFile({{5.2f, -0.8f, 100.0f, 0, 4, 0},
                                       {5.4f, -0.5f, 80.0f, 4, 4, -4},
                                       {5.5f, -0.2f, 50.0f, 8, 4, -8}})},
    };
    for (int n = 0; n < 4; ++n)
        members.emplace_back("Etc\\game_logo_" + std::to_string(n) + ".tex", LogoFrame(n));
    return members;
}
