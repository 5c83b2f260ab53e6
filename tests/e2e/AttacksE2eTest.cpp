// Attacks on a monster of sample map 1: the client (headless, OpenGL)
// enters by script; a bot starts a skill motion toward the rock giant and
// hits it (SM_294), the own character clicks the giant, walks up and
// strikes it (293), and the test server reports that hit back with SM_294.
#include "SampleRoad.h"
#include "Screenshots.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

constexpr const char* kAttacksZone = R"(map 1 64
patrol 100000
npc 5011 11 26,27 900 passive
bot 9020 Duelist 0 0 30 24,23
botstep 1000 cast -1 9020 11 5011
botstep 1500 npcblow 9020 5011 26,27 40
)";

// As the clicks road: a click on the giant's body. The shot follows the
// server's answer within the number's life.
constexpr const char* kAttacksScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
frames 20
npc 11 5011
wait action 294
mark struck
frames 30
shot
close
)";

TEST(AttacksE2eTest, AHitOnTheGiantComesBackAsSM294) {
    e2e::SampleRoad road{"verholt-e2e-attacks"};
    std::ofstream(road.dir.path / "zone.txt") << kAttacksZone;
    ASSERT_TRUE(road.StartServer({"--zone", (road.dir.path / "zone.txt").string()}, {"screen=2"}));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kAttacksScript));
    auto& client = road.client;
    auto& server = road.server;
    ASSERT_TRUE(WaitForText(road.clientLog, "script: done", client, 2 * e2e::kStartTimeoutMs))
        << ReadText(road.clientLog) << "\nSERVER:\n"
        << ReadText(road.serverOut);
    EXPECT_EQ(ReadText(road.clientLog).find("script: line"), std::string::npos) << ReadText(road.clientLog);
    EXPECT_TRUE(WaitForText(road.serverOut, "attack on npc 5011: hit", server, e2e::kStartTimeoutMs))
        << ReadText(road.serverOut);
    // The own hit is reported back after it was received.
    const std::string served = ReadText(road.serverOut);
    const size_t hit = served.find("attack on npc 5011: hit");
    ASSERT_NE(hit, std::string::npos) << served;
    EXPECT_NE(served.find("send SM_294", hit), std::string::npos) << served;
    EXPECT_TRUE(WaitForText(road.serverOut, "send SM_341", server, e2e::kStartTimeoutMs))
        << ReadText(road.serverOut);

    const std::vector<fs::path> shots = e2e::Screenshots(road.game / "Capture");
    ASSERT_EQ(shots.size(), 1u);
    const e2e::Shot shot = e2e::ReadShot(shots[0]);
    ASSERT_GT(shot.w, 0) << shots[0];

    client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace
