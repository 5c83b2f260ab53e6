// Quests between the client and the test server: the client (headless, on
// the null graphics backend) enters the world with a level-12 apprentice by
// script; on its first frame it asks by itself for the repeatable quest of
// its job and level, which the server accepts; it answers the display-option
// question. Each wolf killed moves the quest panel's count at once.
#include "SampleRoad.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace questse2e {

using e2e::ReadText;
using e2e::WaitForText;

// From the select screen: start Aria (slot 0: job 0, level 12). The sample
// quest list's repeatable quest for job 0 from level 10 is 503.
constexpr const char* kStartAria = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait log CP_Quest : cmd(1), class(3), idx(503)
wait log SP_Quest : cmd(0), reason(0), class(3), index(503)
frames 20
mark accepted
)";

constexpr const char* kQuestZone = "map 1 64\npatrol 100000\nstep 500 notice Market day!\n";

TEST(QuestsE2eTest, TheRepeatableQuestIsAskedForAtWorldEntry) {
    e2e::SampleRoad road{"verholt-e2e-quests-client"};
    const std::filesystem::path zone = road.dir.path / "zone.txt";
    std::ofstream(zone) << kQuestZone;
    ASSERT_TRUE(road.StartServer({"--zone", zone.string()}));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kStartAria, "none", {e2e::kNullGfx}));
    ASSERT_TRUE(WaitForText(road.clientLog, "script: done", road.client, 2 * e2e::kStartTimeoutMs))
        << ReadText(road.clientLog) << "\n"
        << ReadText(road.serverOut);
    EXPECT_EQ(ReadText(road.clientLog).find("script: line"), std::string::npos) << ReadText(road.clientLog);

    // The server took the request and accepted the quest; the client
    // answered the option question with both display options on.
    for (const char* line : {"quest request cmd 1 class 3 quest 503", "quest 503: accepted",
                             "display options sub 0: 0 0", "send SM_419"})
        EXPECT_TRUE(WaitForText(road.serverOut, line, road.server, e2e::kStartTimeoutMs))
            << line << "\n"
            << ReadText(road.serverOut);
    // Asked for once: the accepted repeatable quest is not asked for again.
    const std::string served = ReadText(road.serverOut);
    EXPECT_EQ(served.find("quest request cmd 1 class 3 quest 503"),
              served.rfind("quest request cmd 1 class 3 quest 503"));

    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

// Two wolves beside Aria's start cell, each dying on one blow: every kill's
// progress message (SP_Quest 4) moves the quest panel's count of the
// repeatable quest 503 (two wolves) at once, as drawn.
constexpr const char* kTwoWolvesZone = R"(map 1 64
patrol 100000
npc 5090 0 22,23 20 passive
npc 5091 0 18,23 20 passive
)";

constexpr const char* kKillTwoWolves = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait log SP_Quest : cmd(0), reason(0), class(3), index(503)
wait drawn 늑대 : 0 / 2
npc 0 5090
wait log SP_Quest : cmd(4)
wait drawn 늑대 : 1 / 2
npc 0 5091
wait log SP_Quest : cmd(4)
wait drawn 늑대 : 2 / 2
mark counted
)";

TEST(QuestsE2eTest, TheQuestPanelCountsEachWolfAsItDies) {
    e2e::SampleRoad road{"verholt-e2e-quest-count"};
    const std::filesystem::path zone = road.dir.path / "zone.txt";
    std::ofstream(zone) << kTwoWolvesZone;
    ASSERT_TRUE(road.StartServer({"--zone", zone.string()}));
    ASSERT_TRUE(
        road.StartClient(std::string(e2e::kToCharacterSelect) + kKillTwoWolves, "none", {e2e::kNullGfx}));
    ASSERT_TRUE(WaitForText(road.clientLog, "script: done", road.client, 2 * e2e::kStartTimeoutMs))
        << ReadText(road.clientLog) << "\n"
        << ReadText(road.serverOut);
    EXPECT_EQ(ReadText(road.clientLog).find("script: line"), std::string::npos) << ReadText(road.clientLog);
    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace questse2e
