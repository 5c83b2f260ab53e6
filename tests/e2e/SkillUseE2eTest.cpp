// Skill use between the client and the test server on sample map 1: the
// client (headless, OpenGL) enters with Aria and uses skill 13 at itself;
// the server's SM_377 starts the skill action and the name strip. Then a
// second player (a scripted connection) leaps, and the client moves it in
// its player table and occupancy grid.
#include "SampleRoad.h"
#include "ScriptedZoneClient.h"

#include <csignal>
#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace skillusee2e {

using e2e::ReadText;
using e2e::WaitForText;

constexpr int W = 64;
constexpr int kLanding = 26 * W + 21;

// From the select screen: start Aria (slot 0), use skill 13, wait for the
// skill action and the strip, then for the other player's leap.
constexpr const char* kSkillUseScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait log SendMsg : CM_WARP_READY
frames 10
use 13
wait action 377
wait strip
mark used
wait pc 1101 1685
frames 5
mark done
)";

TEST(SkillUseE2eTest, TheOwnSkillComesBackAndAnotherPlayerLeaps) {
    static_assert(kLanding == 1685);
    e2e::SampleRoad road{"verholt-e2e-skill-use"};
    const std::filesystem::path zone = road.dir.path / "zone.txt";
    std::ofstream(zone) << "map 1 64\npatrol 100000\n";
    ASSERT_TRUE(road.StartServer({"--zone", zone.string()}));
    ASSERT_TRUE(
        road.StartClient(std::string(e2e::kToCharacterSelect) + kSkillUseScript, "none", {e2e::kNullGfx}));
    ASSERT_TRUE(WaitForText(road.clientLog, "script: mark used", road.client, 2 * e2e::kStartTimeoutMs))
        << ReadText(road.clientLog) << "\n"
        << ReadText(road.serverOut);
    EXPECT_TRUE(
        WaitForText(road.serverOut, "skill 13 on 1001 (-1): played", road.server, e2e::kStartTimeoutMs))
        << ReadText(road.serverOut);

    // The second player enters beside Aria and leaps.
    std::smatch m;
    const std::string banner = ReadText(road.serverOut);
    ASSERT_TRUE(std::regex_search(banner, m, std::regex("login 127\\.0\\.0\\.1:([0-9]+)"))) << banner;
    e2e::ScriptedZoneClient other;
    ASSERT_EQ(other.Enter(static_cast<uint16_t>(std::stoi(m[1].str())), "trio", "trio", 0), 1101)
        << ReadText(road.serverOut);
    ASSERT_TRUE(WaitForText(road.serverOut, "send SM_260", road.server, e2e::kStartTimeoutMs));
    ASSERT_TRUE(other.SendInts(376, 24, {{12, 15}, {16, kLanding}, {20, -1}}));
    ASSERT_TRUE(WaitForText(road.clientLog, "script: done", road.client, 2 * e2e::kStartTimeoutMs))
        << ReadText(road.clientLog) << "\n"
        << ReadText(road.serverOut);
    EXPECT_EQ(ReadText(road.clientLog).find("script: line"), std::string::npos) << ReadText(road.clientLog);

    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace skillusee2e
