// Deaths on sample map 1: the client (headless, OpenGL) enters by script; a
// bot struck by another dies (SM_312) and shows its death after the blow's
// delay; an aggressive giant's blows take the own character's health to 0,
// it dies, and 10 s later the test server warps it back to its start cell.
// Character states, auras and a class change come in between.
#include "SampleRoad.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace {

using e2e::ReadText;
using e2e::WaitForText;

constexpr const char* kStatesZone = R"(map 1 64
patrol 100000
ownhealth 6
npc 5125 11 21,25 900 aggressive
bot 9125 Striker 0 0 30 23,22
bot 9126 Fallen 0 0 30 24,22
botstep 800 strike 9125 9126 5
step 1500 playerdie 9126
step 1600 charstate 0 -1 9125 1 1
step 1700 charstate 1 -1 9125 158 1
step 1800 aura 9125 113 1
step 1900 charstate 3 -1 self 299 1
step 2000 job 1
)";

constexpr const char* kStatesScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait action 312 9126
wait action 312
mark dead
wait log RecvMsg : SM_WARP, MAP_ID(1)
wait mode 2
wait action 0
wait at 20 24
frames 10
close
)";

TEST(StatesE2eTest, PlayersDieAndTheOwnCharacterComesBack) {
    e2e::SampleRoad road{"verholt-e2e-states"};
    std::ofstream(road.dir.path / "zone.txt") << kStatesZone;
    ASSERT_TRUE(road.StartServer({"--zone", (road.dir.path / "zone.txt").string()}, {"screen=2"}));
    ASSERT_TRUE(
        road.StartClient(std::string(e2e::kToCharacterSelect) + kStatesScript, "none", {e2e::kNullGfx}));
    auto& client = road.client;
    auto& server = road.server;
    ASSERT_TRUE(WaitForText(road.clientLog, "script: done", client, 3 * e2e::kStartTimeoutMs))
        << ReadText(road.clientLog) << "\nSERVER:\n"
        << ReadText(road.serverOut);
    const std::string log = ReadText(road.clientLog);
    EXPECT_EQ(log.find("script: line"), std::string::npos) << log;

    // The struck bot's death waits for the blow's delay.
    std::smatch due;
    ASSERT_TRUE(std::regex_search(log, due, std::regex("script: action 312 of 9126 due in (-?[0-9]+) ms")))
        << log;
    EXPECT_GT(std::stoi(due[1]), 0) << log;

    // The own death came from the giant's blows; the warp followed it.
    const std::string served = ReadText(road.serverOut);
    const size_t warp = served.find("warp to map 1 cell 1556");
    ASSERT_NE(warp, std::string::npos) << served;
    const size_t ownDeath = served.rfind("send SM_312", warp);
    ASSERT_NE(ownDeath, std::string::npos) << served;
    int blows = 0;
    for (size_t at = served.find("send SM_302"); at < ownDeath; at = served.find("send SM_302", at + 1))
        ++blows;
    EXPECT_EQ(blows, 2) << "health 6, 3 a blow\n" << served;
    for (const char* sent : {"send SM_335", "send SM_410", "send SM_357"})
        EXPECT_NE(served.find(sent), std::string::npos) << sent << "\n" << served;

    client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace
