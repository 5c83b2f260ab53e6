// The item tooltip in the world: the client (headless, OpenGL) logs in by
// script, starts Aria, opens the inventory, takes a screenshot, moves the
// mouse onto the slot of her seventh worn item and takes another. The second shows
// the tooltip's box beside the cursor (the picture behind it darkened) with
// light text in it.
#include "SampleRoad.h"
#include "Screenshots.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace itemtooltipe2etest {

namespace fs = std::filesystem;
using e2e::ReadText;

constexpr const char* kTooltipScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait item equip1 0 100101
frames 10
key I
wait window 6
frames 10
shot
hover 6 10
frames 10
shot
frames 2
close
)";

int Channel(uint32_t p, int n) {
    return static_cast<int>(p >> (8 * n) & 0xFF);
}

// The box darkens what lies behind it to about a quarter; what was already
// dark (the worn items' icon edges and letters under it) stays dark.
bool Darkened(uint32_t before, uint32_t after) {
    int sum = 0, sumAfter = 0;
    bool bQuarter = true;
    for (int c = 0; c < 3; ++c) {
        if (Channel(after, c) > Channel(before, c) * 4 / 10 + 8)
            bQuarter = false;
        sum += Channel(before, c);
        sumAfter += Channel(after, c);
    }
    return sum > 60 ? bQuarter : sumAfter <= 60;
}

TEST(ItemTooltipE2eTest, HoveringAWornItemShowsItsTooltip) {
    e2e::SampleRoad road("verholt-e2e-item-tooltip");
    // No NPCs or bots: nothing walks between the two shots.
    std::ofstream(road.dir.path / "zone.txt") << "map 1 64\npatrol 100000\n";
    ASSERT_TRUE(road.StartServer({"--zone", (road.dir.path / "zone.txt").string()}, {"screen=2"}));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kTooltipScript));
    e2e::Child& client = road.client;
    const auto& log = road.clientLog;
    ASSERT_TRUE(client.WaitForExit(2 * e2e::kStartTimeoutMs)) << "the client did not end\n" << ReadText(log);
    EXPECT_EQ(client.ExitCode(), 0) << ReadText(log);
    EXPECT_NE(ReadText(log).find("script: done"), std::string::npos) << ReadText(log);

    const std::vector<fs::path> shots = e2e::Screenshots(road.game / "Capture");
    ASSERT_EQ(shots.size(), 2u);
    fs::create_directories(fs::path(VERHOLT_BINARY_DIR) / "screenshots");
    for (size_t i = 0; i < shots.size(); ++i)
        fs::copy_file(shots[i],
                      fs::path(VERHOLT_BINARY_DIR) / "screenshots" /
                          ("item_tooltip_e2e_" + std::to_string(i) + ".bmp"),
                      fs::copy_options::overwrite_existing);
    const e2e::Shot before = e2e::ReadShot(shots[0]), after = e2e::ReadShot(shots[1]);
    ASSERT_EQ(after.w, 1024);
    ASSERT_EQ(after.h, 768);
    ASSERT_EQ(before.px.size(), after.px.size());

    // The box: a band of rows with at least 140 darkened pixels each, then
    // within those rows a run of about 180 columns darkened over most of
    // them. Only the box's rows are looked at: the scene elsewhere (the own
    // character's idle motion, the map's corner) may darken between the
    // shots in the same columns.
    const auto darkened = [&](int x, int y) { return Darkened(before.At(x, y), after.At(x, y)); };
    const auto longestRun = [](const std::vector<int>& counts, int nAtLeast, int& first) {
        int best = 0;
        for (int i = 0; i < static_cast<int>(counts.size());) {
            if (counts[static_cast<size_t>(i)] < nAtLeast) {
                ++i;
                continue;
            }
            int end = i;
            while (end < static_cast<int>(counts.size()) && counts[static_cast<size_t>(end)] >= nAtLeast)
                ++end;
            if (end - i > best) {
                first = i;
                best = end - i;
            }
            i = end;
        }
        return best;
    };
    std::vector<int> row(static_cast<size_t>(after.h), 0);
    for (int y = 0; y < after.h; ++y)
        for (int x = 0; x < after.w; ++x)
            row[static_cast<size_t>(y)] += darkened(x, y) ? 1 : 0;
    int top = -1;
    const int height = longestRun(row, 140, top);
    ASSERT_GE(height, 20) << "no tooltip box";
    const int bottom = top + height - 1;
    std::vector<int> column(static_cast<size_t>(after.w), 0);
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < after.w; ++x)
            column[static_cast<size_t>(x)] += darkened(x, y) ? 1 : 0;
    int bestLeft = -1;
    // Half the band's rows: the slots' frames and icons under the box break
    // some columns' runs.
    const int bestLength = longestRun(column, height / 2, bestLeft);
    ASSERT_GE(bestLength, 170) << "no tooltip box";
    EXPECT_LE(bestLength, 181);
    ASSERT_GE(bottom - top + 1, 30);
    // Light text inside it that was not there before.
    const auto isLight = [](uint32_t p) {
        return Channel(p, 0) > 0xC0 && Channel(p, 1) > 0xC0 && Channel(p, 2) > 0xC0;
    };
    int light = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = bestLeft; x < bestLeft + bestLength; ++x)
            light += isLight(after.At(x, y)) && !isLight(before.At(x, y)) ? 1 : 0;
    EXPECT_GT(light, 20) << "no text in the box";
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace itemtooltipe2etest
