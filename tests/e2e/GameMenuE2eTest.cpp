// The game menu in the world (the first Escape closes the minimap, the
// second opens the menu): back to the character
// select, where the other character enters; and quit, which logs out with
// the server and ends the client. Screenshots of the menu and of its
// question box.
#include "SampleRoad.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

constexpr const char* kEnterForMenu = R"(frames 5
click 2 0
click 2 9
wait mode 2
frames 20
)";

constexpr const char* kBackToCharacters = R"(key Escape
frames 5
key Escape
wait window 11
frames 5
shot
click 11 3
wait window 12
frames 5
shot
click 12 1
wait screen 2
wait window 2
wait drawnin 2 Brom
mark characters
click 2 1
click 2 9
wait mode 2
mark second
)";

constexpr const char* kQuit = R"(key Escape
frames 5
key Escape
wait window 11
click 11 5
wait window 12
mark asked
click 12 1
frames 600
mark stayed
)";

// The screenshots in the order they were taken.
std::vector<fs::path> MenuShots(const fs::path& game) {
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

TEST(GameMenuE2eTest, BackToTheCharacterSelectLetsTheOtherCharacterEnter) {
    e2e::SampleRoad road{"verholt-e2e-menu"};
    ASSERT_TRUE(road.StartServer());
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kEnterForMenu + kBackToCharacters));
    const auto& log = road.clientLog;
    ASSERT_TRUE(WaitForText(log, "script: mark characters", road.client, 3 * e2e::kStartTimeoutMs))
        << ReadText(log);
    ASSERT_TRUE(WaitForText(log, "script: mark second", road.client, 2 * e2e::kStartTimeoutMs))
        << ReadText(log);
    EXPECT_TRUE(
        WaitForText(road.serverOut, "character 1002 enters the zone", road.server, e2e::kStartTimeoutMs))
        << ReadText(road.serverOut);
    const std::string server = ReadText(road.serverOut);
    EXPECT_LT(server.find("character 1001 enters the zone"), server.find("recv CM_NORMAL_LOGOUT")) << server;

    // The menu, then the question over it: two pictures of the window's size
    // that differ where the box came up.
    const std::vector<fs::path> shots = MenuShots(road.game);
    ASSERT_EQ(shots.size(), 2u) << ReadText(log);
    const std::string menu = FileBytes(shots[0]), question = FileBytes(shots[1]);
    ASSERT_GT(menu.size(), 54u);
    EXPECT_EQ(menu.substr(0, 2), "BM");
    EXPECT_EQ(menu.size(), question.size());
    EXPECT_NE(menu, question);
}

TEST(GameMenuE2eTest, QuitLogsOutWithTheServerAndEndsTheClient) {
    e2e::SampleRoad road{"verholt-e2e-quit"};
    ASSERT_TRUE(road.StartServer());
    // Nothing of this run reads pixels: it draws nothing.
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kEnterForMenu + kQuit, "none",
                                 {e2e::kNullGfx}));
    const auto& log = road.clientLog;
    ASSERT_TRUE(WaitForText(log, "script: mark asked", road.client, 3 * e2e::kStartTimeoutMs))
        << ReadText(log);
    ASSERT_TRUE(road.client.WaitForExit(e2e::kStartTimeoutMs)) << "the client stayed\n" << ReadText(log);
    EXPECT_EQ(road.client.ExitCode(), 0) << ReadText(log);
    EXPECT_EQ(ReadText(log).find("script: mark stayed"), std::string::npos);
    const std::string server = ReadText(road.serverOut);
    EXPECT_NE(server.find("recv CM_NORMAL_LOGOUT"), std::string::npos) << server;
    EXPECT_NE(server.find("SM_KILL_CLIENT"), std::string::npos) << server;
}

} // namespace
