// The cash shop's catalogue and the reward board against the test server:
// the client (headless, OpenGL, 1024 x 768) enters the world with Aria,
// opens the catalogue from the main bar, filters it, and shows the reward
// board that a zone step sends; screenshots of each.
#include "SampleRoad.h"
#include "Screenshots.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace cataloguee2e {

using e2e::ReadText;
using e2e::WaitForText;

// From the select screen: the catalogue with all its goods, then the worn
// goods for the own job alone; closed, then the reward board.
constexpr const char* kCatalogueScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait log SendMsg : CM_WARP_READY
click 5 50
wait window 81
wait goods 16
frames 5
shot
click 81 6
click 81 57
frames 5
shot
click 81 3
timeout 90000
wait window 84
frames 5
shot
mark done
)";

constexpr uint32_t kLightField = 0xF4F0E4; // the sample's light fields

// The first pixel of the colour, row by row from the top; (-1, -1) none.
std::pair<int, int> FirstPixel(const e2e::Shot& s, uint32_t rgb) {
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            if (s.px[static_cast<size_t>(y * s.w + x)] == rgb)
                return {x, y};
    return {-1, -1};
}

// Near-black pixels (written text) in [x0, x1) x [y0, y1).
int DarkPixels(const e2e::Shot& shot, int x0, int y0, int x1, int y1) {
    return shot.CountIf(x0, y0, x1, y1, [](uint32_t p) {
        return (p >> 16 & 0xFF) < 0x50 && (p >> 8 & 0xFF) < 0x50 && (p & 0xFF) < 0x50;
    });
}

TEST(CatalogueE2eTest, CatalogueAndRewardBoardShowTheServersData) {
    e2e::SampleRoad road{"verholt-e2e-catalogue-client"};
    const std::filesystem::path zone = road.dir.path / "zone.txt";
    // The board: value 77, guild 0, three rewards (the middle one counted).
    std::ofstream(zone) << "map 1 64\npatrol 100000\n"
                        << "step 15000 reward 77 0 0x10024101:1 0x10029D21:5 0x10029E23:0\n";
    ASSERT_TRUE(road.StartServer({"--zone", zone.string()}, {"screen=2"}));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kCatalogueScript));
    ASSERT_TRUE(WaitForText(road.clientLog, "script: mark done", road.client, 4 * e2e::kStartTimeoutMs))
        << ReadText(road.clientLog) << "\n"
        << ReadText(road.serverOut);
    EXPECT_EQ(ReadText(road.clientLog).find("script: line"), std::string::npos) << ReadText(road.clientLog);
    const std::string out = ReadText(road.serverOut);
    EXPECT_NE(out.find("send SM_479"), std::string::npos) << out;

    const std::vector<std::filesystem::path> shots = e2e::Screenshots(road.game / "Capture");
    ASSERT_EQ(shots.size(), 3u);
    const e2e::Shot all = e2e::ReadShot(shots[0]);
    const e2e::Shot mine = e2e::ReadShot(shots[1]);
    const e2e::Shot board = e2e::ReadShot(shots[2]);
    ASSERT_EQ(all.w, 1024);
    ASSERT_EQ(board.h, 768);
    // The catalogue's tiles and the board's label fields are the only
    // pixels of the light field colour: the first one is the inside of the
    // first tile (or field), two pixels within its outline.
    const auto tile = FirstPixel(all, kLightField);
    const int tx = tile.first, ty = tile.second;
    ASSERT_GE(tx, 2) << "no tile";
    auto nameInk = [&](const e2e::Shot& s, int r) {
        const int x = tx - 2 + 206 * (r % 3), y = ty - 2 + 88 * (r / 3);
        return DarkPixels(s, x + 85, y + 17, x + 195, y + 30);
    };
    // A full page: fifteen tiles, each with its goods' name.
    for (int r : {0, 1, 2, 12, 14})
        EXPECT_GT(nameInk(all, r), 20) << r;
    // The worn goods for the own job: two tiles, the others are gone.
    EXPECT_GT(nameInk(mine, 0), 20);
    EXPECT_GT(nameInk(mine, 1), 20);
    EXPECT_EQ(mine.Count(tx + 412, ty, tx + 600, ty + 80, kLightField), 0);
    EXPECT_LT(mine.Count(0, 0, 1024, 768, kLightField) * 4, all.Count(0, 0, 1024, 768, kLightField));
    // The board: the first value (control 15) written in its field, beside
    // the first field (the name, empty here).
    const auto [bx, by] = FirstPixel(board, kLightField);
    ASSERT_GE(bx, 2) << "no board";
    EXPECT_EQ(DarkPixels(board, bx, by, bx + 90, by + 12), 0);
    EXPECT_GT(DarkPixels(board, bx + 99, by, bx + 189, by + 12), 10);

    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace cataloguee2e
