// The banner and the control help in the world on the sample: the client
// (headless, OpenGL) enters by script; the test server's notice becomes the
// banner across the top of the screen, and the mouse resting on a main-bar
// control brings its help popup. Both show in the client's screenshots.
#include "SampleRoad.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace bannerhelpe2e {

using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

// After e2e::kToCharacterSelect: the banner at full height, then the mouse
// on window 5's control 17 (the health gauge).
constexpr const char* kBannerScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait banner Event tonight
shot
click 5 17
wait help
frames 3
shot
mark done
)";

constexpr const char* kBannerZone = "map 1 64\npatrol 100000\nstep 1000 servernotice /Event tonight\n";

// A 24-bit BMP screenshot: its pixels as 0xRRGGBB, rows top-down.
struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
};

Shot ReadShot(const fs::path& path) {
    const std::string b = ReadText(path);
    Shot s;
    if (b.size() < 54 || b.compare(0, 2, "BM") != 0)
        return s;
    int32_t offset = 0, w = 0, h = 0;
    std::memcpy(&offset, b.data() + 10, 4);
    std::memcpy(&w, b.data() + 18, 4);
    std::memcpy(&h, b.data() + 22, 4);
    const int rows = h < 0 ? -h : h;
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    if (w <= 0 || rows <= 0 || offset < 54 || b.size() < static_cast<size_t>(offset) + stride * rows)
        return s;
    s.w = w;
    s.h = rows;
    s.px.resize(static_cast<size_t>(w) * rows);
    for (int y = 0; y < rows; ++y) {
        const int src = h > 0 ? rows - 1 - y : y;
        const auto* p = reinterpret_cast<const unsigned char*>(b.data() + offset + stride * src);
        for (int x = 0; x < w; ++x)
            s.px[static_cast<size_t>(y * w + x)] = p[3 * x] | p[3 * x + 1] << 8 | p[3 * x + 2] << 16;
    }
    return s;
}

// Pixels of exactly the colour in rows top..bottom - 1.
int CountInRows(const Shot& s, int top, int bottom, uint32_t rgb) {
    int n = 0;
    for (int y = top; y < bottom && y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            n += s.px[static_cast<size_t>(y * s.w + x)] == rgb ? 1 : 0;
    return n;
}

TEST(BannerHelpE2eTest, TheServersBannerShowsAndAMainBarControlBringsItsHelp) {
    e2e::SampleRoad road{"verholt-e2e-banner-help"};
    const fs::path& dir = road.dir.path;
    std::ofstream(dir / "zone.txt") << kBannerZone;
    ASSERT_TRUE(road.StartServer({"--zone", (dir / "zone.txt").string()}, {"screen=2"}));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kBannerScript));
    ASSERT_TRUE(WaitForText(road.clientLog, "script: mark done", road.client, 2 * e2e::kStartTimeoutMs))
        << ReadText(road.clientLog) << "\n"
        << ReadText(road.serverOut);
    EXPECT_EQ(ReadText(road.clientLog).find("script: line"), std::string::npos) << ReadText(road.clientLog);

    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(road.game / "Capture"))
        shots.push_back(entry.path());
    std::sort(shots.begin(), shots.end(), [](const fs::path& a, const fs::path& b) {
        return fs::last_write_time(a) < fs::last_write_time(b);
    });
    ASSERT_EQ(shots.size(), 2u);
    const Shot banner = ReadShot(shots[0]), help = ReadShot(shots[1]);
    ASSERT_EQ(banner.w, 1024);
    ASSERT_EQ(banner.h, 768);
    // The banner's text (0xFFFF32) in the band's rows 8..22; the help
    // popup's title in the same colour below the band.
    EXPECT_GE(CountInRows(banner, 8, 23, 0xFFFF32), 20);
    EXPECT_GE(CountInRows(help, 40, 768, 0xFFFF32) - CountInRows(banner, 40, 768, 0xFFFF32), 20);

    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace bannerhelpe2e
