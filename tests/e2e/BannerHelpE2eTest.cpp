// The banner and the control help in the world on the sample: the client
// (headless, OpenGL) enters by script; the test server's notice becomes the
// banner across the top of the screen, and the mouse resting on a main-bar
// control brings its help popup. Both show in the client's screenshots.
#include "SampleRoad.h"
#include "Screenshots.h"

#include <csignal>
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

// Pixels of exactly the colour in rows top..bottom - 1.
int CountInRows(const e2e::Shot& s, int top, int bottom, uint32_t rgb) {
    return s.Count(0, top, s.w, bottom, rgb);
}

// Pixels of the colour in rows top..bottom - 1 of `now` that were not of it
// in `before` (names of walkers that left the view do not count against it).
int NewInRows(const e2e::Shot& now, const e2e::Shot& before, int top, int bottom, uint32_t rgb) {
    int n = 0;
    for (int y = top; y < bottom && y < now.h && y < before.h; ++y)
        for (int x = 0; x < now.w && x < before.w; ++x)
            n += now.At(x, y) == rgb && before.At(x, y) != rgb ? 1 : 0;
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

    const std::vector<fs::path> shots = e2e::Screenshots(road.game / "Capture");
    ASSERT_EQ(shots.size(), 2u);
    const e2e::Shot banner = e2e::ReadShot(shots[0]), help = e2e::ReadShot(shots[1]);
    ASSERT_EQ(banner.w, 1024);
    ASSERT_EQ(banner.h, 768);
    // The banner's text (0xFFFF32) in the band's rows 8..22; the help
    // popup's title in the same colour below the band.
    EXPECT_GE(CountInRows(banner, 8, 23, 0xFFFF32), 20);
    EXPECT_GE(NewInRows(help, banner, 40, 768, 0xFFFF32), 20);

    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace bannerhelpe2e
