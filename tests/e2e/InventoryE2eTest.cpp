// The inventory in the world: the client (headless, OpenGL, 1024 x 768)
// walks the login road by script and starts Aria; once her items lie in
// their containers the inventory key opens window 6 with her items, her
// money and the booster counters; then the character key opens her status
// page. Screenshots before and after each.
#include "SampleRoad.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace inventorye2etest {

using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

constexpr const char* kOpenInventory = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait item inventory 1 100109
wait item equip1 6 100107
frames 20
shot
key I
wait window 6
frames 20
shot
mark opened
key C
wait window 8
frames 5
shot
close
)";

std::vector<fs::path> Shots(const fs::path& game) {
    std::vector<fs::path> shots;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(game / "Capture", ec))
        shots.push_back(entry.path());
    std::sort(shots.begin(), shots.end(), [](const fs::path& a, const fs::path& b) {
        return fs::last_write_time(a) < fs::last_write_time(b) ||
               (fs::last_write_time(a) == fs::last_write_time(b) && a < b);
    });
    return shots;
}

std::string FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t U32At(const std::string& s, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= s.size())
        std::memcpy(&v, s.data() + at, 4);
    return v;
}

TEST(InventoryE2eTest, TheInventoryAndCharacterKeysShowTheItemsMoneyAndValues) {
    e2e::SampleRoad road("verholt-e2e-inventory");
    ASSERT_TRUE(road.StartServer({}, {"screen=2"}));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kOpenInventory));
    e2e::Child& client = road.client;
    const auto& log = road.clientLog;
    ASSERT_TRUE(WaitForText(log, "script: mark opened", client, 3 * e2e::kStartTimeoutMs)) << ReadText(log);
    ASSERT_TRUE(client.WaitForExit(2 * e2e::kStartTimeoutMs)) << "the client did not end\n" << ReadText(log);
    EXPECT_EQ(client.ExitCode(), 0) << ReadText(log);

    // Two pictures of the screen's size; the second shows the window over
    // a large part of the world.
    const std::vector<fs::path> shots = Shots(road.game);
    ASSERT_EQ(shots.size(), 3u) << ReadText(log);
    const std::string before = FileBytes(shots[0]), after = FileBytes(shots[1]);
    ASSERT_GT(before.size(), 54u);
    EXPECT_EQ(before.substr(0, 2), "BM");
    EXPECT_EQ(U32At(before, 18), 1024u);
    EXPECT_EQ(U32At(before, 22), 768u);
    ASSERT_EQ(before.size(), after.size());
    size_t changed = 0;
    for (size_t i = 54; i < before.size(); ++i)
        changed += before[i] != after[i] ? 1 : 0;
    EXPECT_GT(changed, 3u * 200u * 300u / 2u) << "the window covers at least half of 200 x 300 pixels";
    EXPECT_NE(FileBytes(shots[2]), after) << "the character page came up";
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace inventorye2etest
