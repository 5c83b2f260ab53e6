// Clicks on players and NPCs in the world on sample map 1: the client
// (headless, OpenGL) enters the world by script and clicks a bot that cannot
// be attacked, a level-30 bot and a rock giant; the player pick finds the bots over
// the ground, the own character walks up to the attackable ones and the test
// server receives the blows. The zone keeps every NPC out of the line of
// sight to the bots: the map's NPC under the cursor takes a click before any
// player.
#include "SampleRoad.h"

#include <csignal>
#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace {

using e2e::ReadText;
using e2e::WaitForText;

constexpr const char* kClicksZone = R"(map 1 64
patrol 100000
npc 5011 11 26,27 900 passive
bot 9020 Duelist 0 0 30 24,23
bot 9021 Pacifist 0 1 20 16,25
)";

// From the select screen: start Aria (slot 0) at 20,24, click the bot that
// cannot be attacked, then the level-30 bot until the blow plays, open ground
// (the walk ends the blows; the camera rests once it is there) and the rock
// giant until that blow plays. Each click goes to the body it means.
constexpr const char* kClicks = R"(frames 5
click 2 0
click 2 9
wait mode 2
frames 20
pc 9021
mark pacifist
pc 9020
wait action 294
mark duelist
cell 22 27
wait at 22 27
npc 11 5011
wait action 294
mark giant
)";

TEST(WorldClicksE2eTest, ClicksOnPlayersAndAMonsterAttackOnlyWhatMayBeAttacked) {
    e2e::SampleRoad road{"verholt-e2e-world-clicks"};
    std::ofstream(road.dir.path / "zone.txt") << kClicksZone;
    ASSERT_TRUE(road.StartServer({"--zone", (road.dir.path / "zone.txt").string()}, {"screen=2"}));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kClicks, "none", {e2e::kNullGfx}));
    auto& client = road.client;
    auto& server = road.server;
    ASSERT_TRUE(WaitForText(road.clientLog, "script: done", client, 2 * e2e::kStartTimeoutMs))
        << ReadText(road.clientLog) << "\nSERVER:\n"
        << ReadText(road.serverOut);
    EXPECT_EQ(ReadText(road.clientLog).find("script: line"), std::string::npos) << ReadText(road.clientLog);
    EXPECT_TRUE(WaitForText(road.serverOut, "attack on npc 5011", server, e2e::kStartTimeoutMs))
        << ReadText(road.serverOut) << ReadText(road.clientLog);

    // The bot without the flag below level 30 (west of the start cell 20,24)
    // is neither struck nor walked to; the level-30 bot is struck before the giant.
    const std::string served = ReadText(road.serverOut);
    EXPECT_EQ(served.find("attack on player 9021"), std::string::npos) << served;
    const size_t duelist = served.find("attack on player 9020");
    ASSERT_NE(duelist, std::string::npos) << served;
    EXPECT_LT(duelist, served.find("attack on npc 5011")) << served;
    const std::regex move("move to cell ([0-9]+)");
    int nMoves = 0;
    for (std::sregex_iterator it(served.begin(), served.end(), move), end; it != end; ++it, ++nMoves)
        EXPECT_GE(std::stoi((*it)[1].str()) % 64, 20) << served;
    EXPECT_GT(nMoves, 0) << served;

    client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace
